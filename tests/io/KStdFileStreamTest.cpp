/*
 * Exercises KStdFileStream and KSafeFileStream on real files in a test folder. A test usually lays
 * out files with Put, works through a stream, and then compares the disk with Get, which reads
 * through a handle of its own. Because written bytes may still sit in the stream's buffer, the
 * stream is closed, committed or destroyed before its result is read back. Failures go through
 * ExpectException, which checks both the message and the code.
 */
#include "io/KStdFileStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/KTestExceptions.h"
#include "common/KTestFiles.h"
#include "core/KException.h"
#include "platform/os/KOSFiles.h"

namespace
{

using KTestExceptions::ExpectException;
// Googletest builds a new fixture, and with it a new TestFolder, for each test. Tests that compare
// Names() with a full list rely on that folder starting empty.
class KStdFileStreamTest : public testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test builds paths on an
    // empty folder name.
    void SetUp() override { ASSERT_FALSE(folder.Path().empty()); }

    std::string PathOf(const std::string& name) const { return folder / name; }
    // Same path as PathOf, as a KString for the streams; the std::string form serves the KOS calls
    // and the expected messages.
    KString KPathOf(const std::string& name) const { return KString::FromUTF8(PathOf(name)); }

    // Replaces any earlier contents. The fatal check leaves only this helper: a caller goes on
    // after it, with the test already marked as failed.
    void Put(const std::string& name, const std::string& text) const
    {
        std::FILE* f = KOS::OpenFile(PathOf(name), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // An absent file is reported as "<missing>", so a table row can expect absence in the same way
    // as contents; an empty file gives "".
    std::string Get(const std::string& name) const
    {
        std::FILE* f = KOS::OpenFile(PathOf(name), "rb");
        if (f == nullptr)
            return "<missing>";
        std::string text;
        char b[256];
        size_t n;
        // Appends exactly the count that was read, so zero bytes in a file survive into the text.
        while ((n = std::fread(b, 1, sizeof b, f)) > 0)
            text.append(b, n);
        std::fclose(f);
        return text;
    }
    // The names in the folder.
    std::vector<std::string> Names() const
    {
        std::vector<KOS::DirEntry> entries;
        KOS::ListDirectory(folder.Path(), entries);
        // Names keep the order of the listing, which is why whole lists are compared only where a
        // single name is expected.
        std::vector<std::string> names;
        for (const auto& e : entries)
            names.push_back(e.name);
        return names;
    }

    // Streams are locals of the test bodies, so they are gone before the folder is destroyed.
    KTestFiles::TestFolder folder;
};

std::string OpenError(const std::string& path)
{
    return "File \"" + path + "\" could not be open. Make sure it exists.";
}
// Expected when the flags contain 4 and from KSafeFileStream; other failed openings give the
// OpenError text.
std::string CreateError(const std::string& path)
{
    return "File \"" + path + "\" could not be created. Make sure there is no write-protected file already existing.";
}
}  // namespace

TEST_F(KStdFileStreamTest, OpenFlags)
{
    // Bit 4 works only together with 2: 6 creates a missing file and empties an existing one,
    // while 5 leaves "old" alone. 0 and 4 have neither 1 nor 2 and open nothing.
    const struct
    {
        uint8_t flags;
        bool existing;
        bool opens;
        const char* contentsAfter;  // the file's text after opening (and closing)
    } cases[] = {
        {1, true, true, "old"},
        {2, true, true, "old"},
        {6, true, true, ""},
        {5, true, true, "old"},
        {7, true, true, ""},
        {1, false, false, "<missing>"},
        {2, false, false, "<missing>"},
        {5, false, false, "<missing>"},  // 4 without 2 does not create
        {6, false, true, ""},
        {0, true, false, "old"},
        {4, true, false, "old"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "flags " << int(c.flags) << (c.existing ? " existing" : " missing"));
        // The file of the previous row would otherwise still be there, and a "missing" row would
        // find it.
        KOS::DeleteFile(PathOf("f"));
        if (c.existing)
            Put("f", "old");
        KStdFileStream s;
        if (c.opens)
        {
            s.Open(KPathOf("f"), c.flags);
            EXPECT_TRUE(s.IsOpen());
            // The size is the one after opening: 3 for "old", 0 where the flags emptied the file.
            EXPECT_EQ(s.GetOpenedSize(), static_cast<int64_t>(std::string(c.contentsAfter).size()));
            s.Close();
        }
        else
        {
            // Bit 4 alone selects the message, so flags 5 on a missing file report a failed
            // creation although they would not have created it.
            ExpectException([&] { s.Open(KPathOf("f"), c.flags); },
                            (c.flags & 4) ? CreateError(PathOf("f")) : OpenError(PathOf("f")), KException::StreamOpen);
            EXPECT_FALSE(s.IsOpen());
        }
        // Checked after failures too: a refused opening must neither create the file nor touch its
        // text.
        EXPECT_EQ(Get("f"), c.contentsAfter);
    }
}

TEST_F(KStdFileStreamTest, ReadOnlyStreamCannotWrite)
{
    Put("r", "abc");
    KStdFileStream s(KPathOf("r"), KStdFileStream::ReadOnly);
    ExpectException([&] { s.Write("x", 1); }, "Error writing to file \"" + PathOf("r") + "\". Probably disk full.",
                    KException::StreamData);
    char b[4] = {};
    // The refused write leaves the stream usable and its position at 0.
    EXPECT_EQ(s.Read(b, 3), 3);
    EXPECT_EQ(Get("r"), "abc");
}

TEST_F(KStdFileStreamTest, CreateInAMissingFolderOrOnAFolder)
{
    const std::string missing = PathOf("no/such/file");
    ExpectException([&] { KStdFileStream s(KString::FromUTF8(missing), KStdFileStream::CreateNew); },
                    CreateError(missing), KException::StreamOpen);
    ASSERT_TRUE(KOS::CreateDirectory(PathOf("dir")));
    // POSIX systems can let a folder be opened for reading and fail only at the first read, so the
    // refusal has to come from the opening itself.
    ExpectException([&] { KStdFileStream s(KPathOf("dir"), KStdFileStream::ReadOnly); }, OpenError(PathOf("dir")),
                    KException::StreamOpen);
    EXPECT_TRUE(KOS::IsDirectory(PathOf("dir")));
}

TEST_F(KStdFileStreamTest, EmptyPathKeepsTheStoredOne)
{
    // With no path stored yet, the empty one is used as it is and shows up between the quotes of
    // the message.
    ExpectException([] { KStdFileStream s(KString(), 1); }, OpenError(""), KException::StreamOpen);
    Put("a", "1234");
    KStdFileStream s(KPathOf("a"), 1);
    s.Open(KString(), 1);  // reopens the same file
    EXPECT_TRUE(s.IsOpen());
    EXPECT_EQ(s.GetPath().ToUTF8(), PathOf("a"));
    EXPECT_EQ(s.GetSize(), 4);
}

TEST_F(KStdFileStreamTest, ServicesOfAClosedStreamRaise)
{
    KStdFileStream s;
    char b[4];
    // Queries such as GetPosition and GetSize raise as well, so a caller unsure of the state has
    // to ask IsOpen, which answers without raising.
    const std::function<void()> calls[] = {
        [&] { s.Write("x", 1); }, [&] { s.Read(b, 1); },      [&] { s.Seek(0, 0); }, [&] { s.GetPosition(); },
        [&] { s.Flush(); },       [&] { s.IsEndOfStream(); }, [&] { s.Truncate(); }, [&] { s.GetSize(); },
        [&] { s.WriteZeros(4); }, [&] { s.ReadLine(b, 4); },
    };
    for (const auto& call : calls)
        ExpectException(call, "File stream is not initialized.", KException::StreamState);
    EXPECT_FALSE(s.IsOpen());
}

TEST_F(KStdFileStreamTest, WriteReadSeekAndSize)
{
    KStdFileStream s(KPathOf("data"), KStdFileStream::CreateNew);
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_TRUE(s.IsEndOfStream());
    s.WriteLine("first");
    s.WriteString("second");
    s.WriteZeros(3);
    // "first" with its newline is 6 bytes, "second" is 6 and the zeros are 3.
    EXPECT_EQ(s.GetPosition(), 15);
    EXPECT_EQ(s.GetSize(), 15);
    EXPECT_EQ(s.GetPosition(), 15);  // GetSize puts the position back

    s.Seek(0, KStream::FromStart);
    char line[32];
    EXPECT_EQ(s.ReadLine(line, sizeof line), 0);
    EXPECT_STREQ(line, "first");
    // 15 - 3 = 12, the first zero byte. Four bytes are asked for and three remain.
    s.Seek(-3, KStream::FromEnd);
    char z[4] = {1, 1, 1, 1};
    EXPECT_EQ(s.Read(z, 4), 3);
    // The buffer was preset to ones, so the OR is 0 only if Read stored all three zeros.
    EXPECT_EQ(z[0] | z[1] | z[2], 0);
    EXPECT_EQ(s.Read(z, 4), 0);
    // From the end at 15, nine back is 6, the start of "second".
    s.Seek(-9, KStream::FromCurrent);
    EXPECT_EQ(s.GetPosition(), 6);
    s.Close();
    // The explicit length of 15 is needed, as a plain literal would stop at the first zero byte.
    EXPECT_EQ(Get("data"), std::string("first\nsecond\0\0\0", 15));
}

TEST_F(KStdFileStreamTest, ReadThenWriteOnOneHandle)
{
    // Reading and writing alternate on one C run-time handle; both must land where the position says.
    Put("rw", "0123456789");
    // C requires a positioning call between reading and writing on one handle, a flush sufficing
    // after a write, so the stream has to see to it at each change of direction.
    KStdFileStream s(KPathOf("rw"), KStdFileStream::FlagWrite);
    char b[4] = {};
    EXPECT_EQ(s.Read(b, 3), 3);
    s.Write("ab", 2);
    EXPECT_EQ(s.GetPosition(), 5);
    EXPECT_EQ(s.Read(b, 2), 2);
    EXPECT_EQ(std::string(b, 2), "56");
    s.Write("X", 1);
    s.Close();
    // 012 was read, "ab" replaced 34, 56 was read, X replaced 7, and 89 was never reached.
    EXPECT_EQ(Get("rw"), "012ab56X89");
}

TEST_F(KStdFileStreamTest, IsEndOfStreamComparesWithTheSizeAtOpening)
{
    Put("e", "abc");
    KStdFileStream s(KPathOf("e"), KStdFileStream::FlagWrite);
    EXPECT_FALSE(s.IsEndOfStream());
    s.Seek(0, KStream::FromEnd);
    // No read has hit the end yet, so C's feof would still say no; the answer comes from the
    // position.
    EXPECT_TRUE(s.IsEndOfStream());
    s.Seek(1, KStream::FromStart);
    EXPECT_FALSE(s.IsEndOfStream());
}

TEST_F(KStdFileStreamTest, TruncateCutsAtThePosition)
{
    Put("t", "abcdefgh");
    KStdFileStream s(KPathOf("t"), KStdFileStream::FlagWrite);
    s.Seek(3, KStream::FromStart);
    s.Write("Z", 1);
    // The position is 4 after writing Z at 3. The cut must count that byte even if it is still
    // buffered, which gives "abcZ".
    s.Truncate();
    EXPECT_EQ(s.GetSize(), 4);
    s.Close();
    EXPECT_EQ(Get("t"), "abcZ");
}

TEST_F(KStdFileStreamTest, SeekErrors)
{
    Put("s", "abc");
    KStdFileStream s(KPathOf("s"), 1);
    ExpectException([&] { s.Seek(-10, KStream::FromStart); }, "Could not perform file seek.", KException::StreamData);
    ExpectException([&] { s.Seek(0, 3); }, "Could not perform file seek.", KException::StreamData);
    EXPECT_TRUE(s.IsOpen());
    // Neither refused seek moves the position.
    EXPECT_EQ(s.GetPosition(), 0);
}

TEST_F(KStdFileStreamTest, LargeOffsetsAre64Bit)
{
    KStdFileStream s(KPathOf("big"), KStdFileStream::CreateNew);
    // The low 32 bits of this offset are 5, so an offset cut to 32 bits would put the byte near
    // the start and give a size of 6 instead of 4294967302.
    const int64_t far = (int64_t(1) << 32) + 5;  // a sparse file: no real disk use
    s.Seek(far, KStream::FromStart);
    s.Write("x", 1);
    EXPECT_EQ(s.GetPosition(), far + 1);
    EXPECT_EQ(s.GetSize(), far + 1);
    s.Seek(0, KStream::FromStart);
    s.Truncate();
    EXPECT_EQ(s.GetSize(), 0);
}

TEST_F(KStdFileStreamTest, NonAsciiPath)
{
    const std::string name = "pr\xC3\xA9set \xE2\x82\xAC.xml";
    {
        // The inner scope closes the stream, so "ok" is on disk before Get opens the file.
        KStdFileStream s(KPathOf(name), KStdFileStream::CreateNew);
        s.WriteString("ok");
    }
    EXPECT_EQ(Get(name), "ok");
    KStdFileStream r(KPathOf(name), KStdFileStream::ReadOnly);
    EXPECT_EQ(r.GetSize(), 2);
}

TEST_F(KStdFileStreamTest, FlushReportsALostWrite)
{
    // This Linux device accepts an opening but fails each write that reaches it with "no space
    // left".
    if (!KOS::FileExists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    KStdFileStream s("/dev/full", KStdFileStream::FlagWrite);
    s.Write("abc", 3);  // buffered
    // The loss surfaces only here, so a caller who must know that data arrived has to flush and
    // not rely on Write.
    ExpectException([&] { s.Flush(); }, "Error writing to file \"/dev/full\". Probably disk full.",
                    KException::StreamData);
}

TEST_F(KStdFileStreamTest, OpenAgainClosesTheFirstFile)
{
    Put("one", "1");
    Put("two", "22");
    KStdFileStream s(KPathOf("one"), 1);
    s.Open(KPathOf("two"), 1);
    EXPECT_EQ(s.GetSize(), 2);
    // A failing open leaves it closed, with the new path.
    ExpectException([&] { s.Open(KPathOf("three"), 1); }, OpenError(PathOf("three")), KException::StreamOpen);
    EXPECT_FALSE(s.IsOpen());
}

// ---------------------------------------------------------------- safe saving

TEST_F(KStdFileStreamTest, SafeStreamReplacesOnlyOnCommit)
{
    Put("preset.xml", "old contents");
    {
        KSafeFileStream s(KPathOf("preset.xml"));
        s.WriteString("new");
        EXPECT_EQ(Get("preset.xml"), "old contents");  // untouched while writing
        // The target and one temporary file beside it.
        EXPECT_EQ(Names().size(), 2u);
        s.Commit();
        EXPECT_FALSE(s.IsOpen());
    }
    EXPECT_EQ(Get("preset.xml"), "new");
    EXPECT_EQ(Names(), std::vector<std::string>{"preset.xml"});
}

TEST_F(KStdFileStreamTest, SafeStreamCreatesAMissingFile)
{
    KSafeFileStream s(KPathOf("fresh"));
    s.WriteLine("x");
    s.Commit();
    EXPECT_EQ(Get("fresh"), "x\n");
}

TEST_F(KStdFileStreamTest, SafeStreamAbandonedLeavesTheOldFile)
{
    Put("config", "keep me");
    try
    {
        KSafeFileStream s(KPathOf("config"));
        s.WriteString("half a new fi");
        // Unwinding destroys the stream without a Commit, which must have the effect of Discard.
        throw std::runtime_error("interrupted");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ(Get("config"), "keep me");
    EXPECT_EQ(Names(), std::vector<std::string>{"config"});  // no temporary left over

    KSafeFileStream d(KPathOf("config"));
    d.WriteString("no");
    d.Discard();
    EXPECT_FALSE(d.IsOpen());
    EXPECT_EQ(Get("config"), "keep me");
    EXPECT_EQ(Names(), std::vector<std::string>{"config"});
    // Discard is final: the stream is closed, so a late Commit raises and cannot replace the file.
    ExpectException([&] { d.Commit(); }, "File stream is not initialized.", KException::StreamState);
}

TEST_F(KStdFileStreamTest, SafeStreamInAMissingFolderRaises)
{
    const std::string target = PathOf("missing/x.cfg");
    // The error names the target the caller asked for and comes from the constructor, before any
    // text is written.
    ExpectException([&] { KSafeFileStream s(KString::FromUTF8(target)); }, CreateError(target), KException::StreamOpen);
}

TEST_F(KStdFileStreamTest, SafeStreamOntoAFolderKeepsIt)
{
    ASSERT_TRUE(KOS::CreateDirectory(PathOf("d")));
    // Refused at construction rather than at Commit, when the work of writing would already be
    // done.
    ExpectException([&] { KSafeFileStream s(KPathOf("d")); }, CreateError(PathOf("d")), KException::StreamOpen);
    EXPECT_TRUE(KOS::IsDirectory(PathOf("d")));
}

TEST_F(KStdFileStreamTest, SafeStreamCanBeReadBackBeforeCommit)
{
    KSafeFileStream s(KPathOf("r"));
    s.WriteString("abc");
    // The temporary file is open for reading too, so the new text can be checked before it
    // replaces anything.
    s.Seek(0, KStream::FromStart);
    char b[4] = {};
    EXPECT_EQ(s.Read(b, 3), 3);
    EXPECT_STREQ(b, "abc");
    s.Commit();
    EXPECT_EQ(Get("r"), "abc");
}
