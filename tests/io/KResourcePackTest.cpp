/*
 * Builds resource packs in memory, through the writer or byte by byte, and checks what the pack
 * loaders make of them. A pack here is three little-endian words, then the table text, then the
 * data block that entry offsets count from. Sound packs are loaded and their entries read back;
 * damaged ones go through Raised, which turns a KException into a message and code to compare.
 * Many cases run both through LoadFromMemory, which borrows the caller's bytes, and through Load,
 * which copies from a stream. Borrowed bytes must outlive the pack, so tests declare them before
 * it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestHome.h"
#include "common/KTestText.h"
#include "core/KException.h"
#include "io/KMemoryStream.h"
#include "io/KResourcePack.h"
#include "io/KResourcePackWriter.h"
#include "io/KStdFileStream.h"
#include "platform/os/KOSFiles.h"

namespace
{
using Bytes = std::vector<uint8_t>;

using KTestText::K;

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// An empty buffer gives an empty vector without its Data() being touched, so no pointer arithmetic
// is done on an address that may not exist.
Bytes ToBytes(const KByteBufferRef& buffer)
{
    return buffer.Size() > 0 ? Bytes(buffer.Data(), buffer.Data() + buffer.Size()) : Bytes();
}

// Least significant byte first, whatever the byte order of the machine: 0x12345678 is appended as
// 78 56 34 12.
void PutWord(Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The reverse of PutWord. It checks no bounds, so offset + 3 must lie inside bytes; tests assert a
// size of at least 12 before they read the header. Widening each byte before the shift keeps a top
// byte of 0x80 or more out of the sign bit of an int.
uint32_t WordAt(const Bytes& bytes, size_t offset)
{
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
           uint32_t(bytes[offset + 3]) << 24;
}

// A pack with a plain-text table and the given data block.
Bytes PlainPack(const std::string& table, const std::string& data, uint32_t firstWord = 0)
{
    // Both length words come from the strings themselves, so they are correct here; tests that
    // need wrong lengths put their words together by hand. The data block starts at 12 +
    // table.size(), an address that other tests compute again.
    Bytes out;
    PutWord(out, firstWord);
    PutWord(out, static_cast<uint32_t>(table.size()));
    PutWord(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// The items go in as they are, without escaping. An empty string gives a resources element with no
// children, which is a valid pack without entries.
std::string Table(const std::string& items)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<solution><resources>" + items + "</resources></solution>";
}

// Writes no compressed attribute, so the entry counts as plain. The id is not escaped and must
// hold no quotes or markup characters.
std::string Item(const std::string& element, const std::string& id, int64_t offset, int64_t size)
{
    return "<" + element + " id=\"" + id + "\" offset=\"" + std::to_string(offset) + "\" size=\"" +
           std::to_string(size) + "\"/>";
}

Bytes ReadResource(KResource& resource) { return ToBytes(resource.ReadAll()); }

// Reads on from the current position, so the caller has to rewind first. The chunk of 7 bytes is
// small on purpose of coverage: an 18-byte text needs at least three reads, and the loop ends at
// the first result of zero or less.
Bytes ReadStream(KStream& stream)
{
    Bytes out;
    uint8_t chunk[7];
    int32_t n;
    while ((n = stream.Read(chunk, sizeof chunk)) > 0)
        out.insert(out.end(), chunk, chunk + n);
    return out;
}

// The message and code of the KException that body raises.
template <class F>
std::pair<std::string, int32_t> Raised(F&& body)
{
    // Only KException is caught. An exception of another type passes through and fails the test,
    // so a loader that lets a standard exception escape is not mistaken for one that refuses a
    // pack.
    try
    {
        body();
    }
    catch (const KException& e)
    {
        return {e.GetMessage().ToUTF8(), e.GetCode()};
    }
    // Reached when body returns normally. Tests compare with this text to prove that nothing was
    // raised, or that something was when the exact message does not matter.
    return {"(nothing raised)", -1};
}

// Gives at most one byte per read, to show that the loader keeps reading.
class TrickleStream : public KStream
{
public:
    // Inside the initializer's brackets the name means the parameter, so the caller's copy is
    // moved into the member. The stream therefore stays valid even if the caller's vector changes.
    explicit TrickleStream(Bytes bytes) : bytes(std::move(bytes)) {}
    int32_t Read(void* buffer, int32_t count) override
    {
        // Zero means the end of the data or a request for nothing; the position moves only when a
        // byte is handed out, so it never passes bytes.size().
        if (count <= 0 || position >= bytes.size())
            return 0;
        *static_cast<uint8_t*>(buffer) = bytes[position++];
        return 1;
    }
    // True as soon as the last byte has been given, before any read has returned 0.
    bool IsEndOfStream() override { return position >= bytes.size(); }

private:
    Bytes bytes;
    size_t position = 0;
};

// Names come in index order, so a comparison checks both which entries a pack holds and their
// sequence. It also works on a pack whose load failed part-way.
std::vector<std::string> Names(const KResourcePack& pack)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < pack.GetResourceCount(); ++i)
        names.push_back(pack.GetResourceAt(i)->GetName().ToUTF8());
    return names;
}

// One entry to write and to expect back. The content is a std::string with its own length, so it
// may hold zero bytes.
struct Sample
{
    std::string id;
    std::string content;
    bool compressed;
};

// Shared by the writing and the reading side, and its order counts: tests match entry i of a pack
// with sample i, and one takes index 1 to be "style". New samples belong at the end.
const std::vector<Sample>& Samples()
{
    // The length 11 is given because the text starts with a zero byte, where a plain C string
    // would end: 4 escaped bytes plus the 7 of " binary". The two empty samples cover zero length
    // with and without compression.
    static const std::vector<Sample> samples = {
        {"logo", std::string("\x00\x01\x02\xff binary", 11), false},
        {"style", std::string(2000, 'x') + "<style/>", true},
        {"empty", "", false},
        {"emptyCompressed", "", true},
        {"Eqpeak", "peak bytes", false},
    };
    return samples;
}

KResourcePackWriter& FillWriter(KResourcePackWriter& writer)
{
    for (const Sample& s : Samples())
        writer.Add(K(s.id), s.content.data(), static_cast<int32_t>(s.content.size()), s.compressed);
    return writer;
}

}  // namespace

// ---------------------------------------------------------------- writing and reading back

TEST(KResourcePack, SavedPackReadsBackWithBothLoaders)
{
    KResourcePackWriter writer;
    FillWriter(writer);
    const Bytes packed = ToBytes(writer.SaveToBuffer());

    ASSERT_GE(packed.size(), 12u);
    EXPECT_EQ(WordAt(packed, 0), 0u);
    const uint32_t t = WordAt(packed, 4);
    const uint32_t d = WordAt(packed, 8);
    // Nothing lies between or after the parts: three words of 4 bytes, t bytes of table and d
    // bytes of data make up the whole pack.
    EXPECT_EQ(12u + t + d, packed.size());
    EXPECT_EQ(static_cast<int32_t>(d), writer.GetDataSize());
    // The table is stored compressed (a zlib header follows the three words).
    EXPECT_EQ(packed[12] & 0x0F, 8);

    // Loading in place leaves the source just behind the table, at the first data byte, and the
    // pack points into packed instead of owning a copy.
    KResourcePack fromMemory;
    KMemoryStream source;
    source.Attach(packed.data(), static_cast<int32_t>(packed.size()));
    fromMemory.LoadFromMemory(source);
    EXPECT_EQ(source.Position(), static_cast<int32_t>(12 + t));
    EXPECT_FALSE(fromMemory.OwnsData());
    EXPECT_EQ(fromMemory.GetData(), packed.data() + 12 + t);

    KResourcePack copied;
    KMemoryStream stream;
    stream.Write(packed.data(), static_cast<int32_t>(packed.size()));
    // Writing filled the stream from its start, so it is rewound for Load to begin at the first
    // header word.
    stream.Seek(0, KStream::FromStart);
    copied.Load(stream);
    EXPECT_TRUE(copied.OwnsData());

    for (KResourcePack* pack : {&fromMemory, &copied})
    {
        ASSERT_EQ(pack->GetResourceCount(), static_cast<int32_t>(Samples().size()));
        for (size_t i = 0; i < Samples().size(); ++i)
        {
            const Sample& s = Samples()[i];
            // Lookup by name and by index must give the same object, which shows that the loaders
            // keep the order in which the entries were added.
            KResource* r = pack->GetResource(K(s.id));
            ASSERT_EQ(r, pack->GetResourceAt(static_cast<int32_t>(i)));
            EXPECT_EQ(r->IsCompressed(), s.compressed) << s.id;
            EXPECT_EQ(ReadResource(*r), ToBytes(s.content)) << s.id;
        }
    }
}

// The first pack comes from Build and has not been through a file or stream, so this checks that
// Save writes a table and data block that Load can take apart again.
TEST(KResourcePack, SavingALoadedPackGivesTheSameResources)
{
    KResourcePackWriter writer;
    FillWriter(writer);
    KResourcePack first;
    writer.Build(first);

    KMemoryStream saved;
    first.Save(saved);
    saved.Seek(0, KStream::FromStart);
    KResourcePack second;
    second.Load(saved);

    EXPECT_EQ(Names(second), Names(first));
    for (int32_t i = 0; i < first.GetResourceCount(); ++i)
        EXPECT_EQ(ReadResource(*second.GetResourceAt(i)), ReadResource(*first.GetResourceAt(i)));
}

// With nothing added the third word is 0 and the pack ends right behind its table; loading it must
// succeed and give no entries.
TEST(KResourcePack, EmptyDataBlockWritesOnlyTheTable)
{
    KResourcePackWriter writer;
    const Bytes packed = ToBytes(writer.SaveToBuffer());
    ASSERT_GE(packed.size(), 12u);
    EXPECT_EQ(WordAt(packed, 0), 0u);
    EXPECT_EQ(WordAt(packed, 8), 0u);
    EXPECT_EQ(packed.size(), 12u + WordAt(packed, 4));

    KResourcePack pack;
    pack.LoadFromMemory(packed.data(), static_cast<int32_t>(packed.size()));
    EXPECT_TRUE(pack.IsEmpty());
    EXPECT_EQ(pack.GetDataSize(), 0);
}

// The same pack is loaded with four different first words and must give the same entries. Offsets
// count from the data block: "b" at offset 3 with size 3 is "def".
TEST(KResourcePack, LoadsAPlainTableAndIgnoresTheFirstWord)
{
    const std::string data = "abcdef";
    for (uint32_t first : {0u, 1u, 0xFFFFFFFFu, 0x12345678u})
    {
        const Bytes packed = PlainPack(Table(Item("resource", "a", 0, 3) + Item("resource", "b", 3, 3)), data, first);
        KResourcePack pack;
        pack.LoadFromMemory(packed.data(), static_cast<int32_t>(packed.size()));
        ASSERT_EQ(pack.GetResourceCount(), 2) << first;
        EXPECT_EQ(ReadResource(*pack.GetResource("a")), ToBytes("abc"));
        EXPECT_EQ(ReadResource(*pack.GetResource("b")), ToBytes("def"));
    }
}

TEST(KResourcePack, LoadFileReadsAPackFile)
{
    KTestHome::PrivateHome folder;

    KResourcePackWriter writer;
    FillWriter(writer);
    const std::string path = folder / "Eq.krf";
    {
        // The braces destroy the file stream before LoadFile opens the same path.
        KStdFileStream file(K(path), KStdFileStream::CreateNew);
        writer.Save(file);
    }
    KResourcePack pack;
    pack.LoadFile(K(path));
    EXPECT_EQ(ReadResource(*pack.GetResource("style")), ToBytes(Samples()[1].content));

    // Only the fact that a KException comes is checked, since the wording for a file that cannot
    // be opened is left open here.
    const auto missing = Raised([&] { pack.LoadFile(K(folder / "none.krf")); });
    EXPECT_NE(missing.first, "(nothing raised)");
}

// ---------------------------------------------------------------- the table

TEST(KResourcePack, ResourceElementsAreThoseWhoseNamesBeginWithResource)
{
    // The prefix is compared without regard to case, so "RESOURCE" counts, while "xresource" has
    // it in the wrong place and "resourc" is a letter short. The skipped items have valid ranges
    // too, so only their element name can keep them out.
    const std::string items = Item("resourceEq", "eq", 0, 1) + Item("resources", "plural", 1, 1) +
                              Item("RESOURCE", "capitals", 2, 1) + Item("xresource", "style file", 0, 1) +
                              Item("resourc", "short", 0, 1) + Item("image", "other", 0, 1) +
                              Item("resourceMultiBand", "multi", 3, 1);
    const Bytes packed = PlainPack(Table(items), "abcd");
    KResourcePack pack;
    pack.LoadFromMemory(packed.data(), static_cast<int32_t>(packed.size()));
    EXPECT_EQ(Names(pack), (std::vector<std::string>{"eq", "plural", "capitals", "multi"}));
    EXPECT_EQ(pack.FindResource("style file"), nullptr);
    EXPECT_EQ(ReadResource(*pack.GetResource("capitals")), ToBytes("c"));
}

TEST(KResourcePack, EmptyPackRaisesForEveryName)
{
    // Two ways to have no entries: a resources element without children, and a solution without a
    // resources element. Both load without an error.
    for (const std::string& table :
         {Table(""), std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<solution><other/></solution>")})
    {
        const Bytes packed = PlainPack(table, "");
        KResourcePack pack;
        pack.LoadFromMemory(packed.data(), static_cast<int32_t>(packed.size()));
        EXPECT_TRUE(pack.IsEmpty());
        for (const char* name : {"logo", "", "kstyle"})
        {
            // The name is put into the message even when it is empty, which gives "()" there. The
            // code is 0, unlike the 256 checked for damaged packs.
            const auto raised = Raised([&] { pack.GetResource(name); });
            EXPECT_EQ(raised.first, std::string("Cannot find requested resource (") + name + ").");
            EXPECT_EQ(raised.second, 0);
        }
    }
}

TEST(KResourcePack, LookupIgnoresCaseAndTheFirstDuplicateWins)
{
    const Bytes packed = PlainPack(Table(Item("resource", "logo", 0, 2) + Item("resource", "LOGO", 2, 2)), "ABCD");
    KResourcePack pack;
    pack.LoadFromMemory(packed.data(), static_cast<int32_t>(packed.size()));
    // Both entries match "Logo" and the one with the lower index is returned, so the bytes are
    // "AB" and not "CD". Names match only as a whole: neither a longer nor a shorter one is found,
    // and FindResource answers with null where GetResource raises.
    KResource* found = pack.GetResource("Logo");
    EXPECT_EQ(found, pack.GetResourceAt(0));
    EXPECT_EQ(pack.GetResource("LOGO"), found);
    EXPECT_EQ(ReadResource(*found), ToBytes("AB"));
    EXPECT_EQ(pack.FindResource("logo2"), nullptr);
    EXPECT_EQ(pack.FindResource("log"), nullptr);
}

TEST(KResourcePack, GetResourceRewindsSoEveryReadGivesTheSameBytes)
{
    const Bytes packed = PlainPack(Table(Item("resource", "logo", 0, 5)), "hello");
    KResourcePack pack;
    pack.LoadFromMemory(packed.data(), static_cast<int32_t>(packed.size()));
    for (int round = 0; round < 3; ++round)
    {
        // Each read drains the entry to its end, so later rounds depend on being rewound. The
        // second read follows no new lookup, so GetMemoryStream has to hand out the entry from its
        // start.
        KResource* r = pack.GetResource("logo");
        EXPECT_EQ(ReadStream(r->GetStoredStream()), ToBytes("hello")) << round;
        EXPECT_EQ(ReadStream(r->GetMemoryStream()), ToBytes("hello")) << round;
    }
}

TEST(KResourcePack, CompressedResourceHasNoMemoryStream)
{
    KResourcePackWriter writer;
    const std::string text = "compressed content";
    writer.Add("c", text.data(), static_cast<int32_t>(text.size()), true);
    KResourcePack pack;
    writer.Build(pack);
    KResource* r = pack.GetResource("c");
    const auto raised = Raised([&] { r->GetMemoryStream(); });
    EXPECT_EQ(raised.first, "Attempt to attach compressed resource using memory-stream.");
    EXPECT_EQ(raised.second, 0);

    // Readers start the entry's own zlib stream over its memory stream.
    KMemoryStream& stored = r->GetStoredStream();
    stored.Seek(0, KStream::FromStart);
    // Init with false reads compressed data, where true, as used elsewhere in this file, writes
    // it. After End the entry must still be usable: OpenStream gives the whole text once more.
    KZLibStream& inflater = r->GetZlibStream();
    inflater.Init(&stored, false, 100);
    EXPECT_EQ(ReadStream(inflater), ToBytes(text));
    inflater.End();
    EXPECT_EQ(ReadStream(r->OpenStream()), ToBytes(text));
}

TEST(KResourcePack, CompressedFlagIsAnyValueButZero)
{
    KMemoryStream deflated;
    {
        // The inner scope finishes and destroys the compressor before deflated is read; without
        // Finish the compressed data would not be complete.
        KZLibStream z(&deflated, true, 100);
        z.Write("zz", 2);
        z.Finish();
        z.End();
    }
    // The length is passed because compressed bytes may contain zeros.
    const std::string stored(reinterpret_cast<const char*>(deflated.GetData()), deflated.Size());
    const std::string n = std::to_string(stored.size());
    // All three entries name the same bytes, so only the flag can make a difference: "b" is
    // inflated to "zz", while "a" and "c", with 0 and with no flag, count as plain. It also shows
    // that entries may overlap.
    const std::string table = Table("<resource id=\"a\" compressed=\"0\" offset=\"0\" size=\"" + n + "\"/>" +
                                    "<resource id=\"b\" compressed=\"7\" offset=\"0\" size=\"" + n + "\"/>" +
                                    "<resource id=\"c\" offset=\"0\" size=\"" + n + "\"/>");
    const Bytes packed = PlainPack(table, stored);
    KResourcePack pack;
    pack.LoadFromMemory(packed.data(), static_cast<int32_t>(packed.size()));
    EXPECT_FALSE(pack.GetResource("a")->IsCompressed());
    EXPECT_TRUE(pack.GetResource("b")->IsCompressed());
    EXPECT_FALSE(pack.GetResource("c")->IsCompressed());
    EXPECT_EQ(ReadResource(*pack.GetResource("b")), ToBytes("zz"));
    EXPECT_EQ(ReadResource(*pack.GetResource("a")), ToBytes(stored));
}

TEST(KResourcePack, MissingAttributesAreNamedSizeBeforeOffset)
{
    struct Case
    {
        std::string element;
        std::string missing;
    };
    // The second case lacks both numbers and must name the size, which fixes the order of the two
    // checks.
    const std::vector<Case> cases = {
        {"<resource offset=\"0\" size=\"1\"/>", "id"},
        {"<resource id=\"a\"/>", "size"},
        {"<resource id=\"a\" offset=\"0\"/>", "size"},
        {"<resource id=\"a\" size=\"1\"/>", "offset"},
    };
    for (const Case& c : cases)
    {
        // The good entry stands before the broken one, to show that a failed load is not rolled
        // back: entries built up to that point remain in the pack.
        const Bytes packed = PlainPack(Table(Item("resource", "good", 0, 1) + c.element), "x");
        KResourcePack pack;
        const auto raised = Raised([&] { pack.LoadFromMemory(packed.data(), static_cast<int32_t>(packed.size())); });
        EXPECT_EQ(raised.first, "Could not find required attribute (" + c.missing + ").") << c.element;
        // What was built before the failure stays.
        EXPECT_EQ(Names(pack), std::vector<std::string>{"good"}) << c.element;
    }
}

// ---------------------------------------------------------------- damaged packs

TEST(KResourcePack, ShortHeaderRaisesTheReadError)
{
    // These lengths end the input before the first word, inside it, after one word, after two, and
    // one byte short of the 12-byte header. For length 0 the data pointer may be null, and the
    // read error must come all the same.
    for (size_t length : {0u, 1u, 4u, 8u, 11u})
    {
        const Bytes packed(length, 0);
        KResourcePack viaMemory;
        auto raised = Raised([&] { viaMemory.LoadFromMemory(packed.data(), static_cast<int32_t>(packed.size())); });
        EXPECT_EQ(raised.first, "Could not read required data from stream.") << length;
        EXPECT_EQ(raised.second, 256);

        KResourcePack viaStream;
        TrickleStream stream(packed);
        raised = Raised([&] { viaStream.Load(stream); });
        EXPECT_EQ(raised.first, "Could not read required data from stream.") << length;
        EXPECT_EQ(raised.second, 256);
    }
}

TEST(KResourcePack, LengthsBeyondTheDataAreRefused)
{
    const std::string table = Table(Item("resource", "a", 0, 2));
    const std::string data = "ab";
    struct Case
    {
        uint32_t t;
        uint32_t d;
        std::string message;
    };
    const std::string readError = "Could not read required data from stream.";
    // The table is followed by 2 data bytes, so a table length 3 too large runs one byte past the
    // end. With 0x7FFFFFFF, adding the 12 header bytes would overflow 32 bits, so a wrapped sum
    // must not pass the check. From 0x80000000 on, the word is negative as a signed 32-bit number
    // and has its own message.
    const std::vector<Case> cases = {
        {static_cast<uint32_t>(table.size() + 3), 0, readError},  // the table runs past the end
        {static_cast<uint32_t>(table.size()), 3, readError},      // the data block runs past the end
        {static_cast<uint32_t>(table.size()), 0x7FFFFFFF, readError},
        {0x7FFFFFFF, 2, readError},
        {0x80000000u, 2, "Resource pack is damaged: negative table length."},
        {static_cast<uint32_t>(table.size()), 0xFFFFFFFFu, "Resource pack is damaged: negative data length."},
    };
    for (const Case& c : cases)
    {
        Bytes packed;
        PutWord(packed, 0);
        PutWord(packed, c.t);
        PutWord(packed, c.d);
        packed.insert(packed.end(), table.begin(), table.end());
        packed.insert(packed.end(), data.begin(), data.end());

        KResourcePack viaMemory;
        auto raised = Raised([&] { viaMemory.LoadFromMemory(packed.data(), static_cast<int32_t>(packed.size())); });
        EXPECT_EQ(raised.first, c.message) << c.t << " " << c.d;
        EXPECT_EQ(raised.second, 256);
        // Unlike a bad entry, a bad length leaves nothing behind, for either loader.
        EXPECT_TRUE(viaMemory.IsEmpty());

        KResourcePack viaStream;
        TrickleStream stream(packed);
        raised = Raised([&] { viaStream.Load(stream); });
        EXPECT_EQ(raised.first, c.message) << c.t << " " << c.d;
        EXPECT_TRUE(viaStream.IsEmpty());
    }
}

TEST(KResourcePack, ResourcesOutsideTheDataBlockAreRefused)
{
    struct Case
    {
        std::string offset;
        std::string size;
        bool accepted;
    };
    // The block has 4 bytes, so an entry may end at 4 at the latest. An empty one may start at 4
    // but not at 5. The sum 2147483647 + 2147483647 is -2 in 32 bits, and -1 + 1 is 0; a check of
    // the wrapped sum, or of the end alone, would let these through.
    const std::vector<Case> cases = {
        {"0", "4", true},
        {"4", "0", true},
        {"3", "1", true},
        {"0", "0", true},
        {"0", "5", false},
        {"4", "1", false},
        {"5", "0", false},
        {"-1", "1", false},
        {"1", "-1", false},
        {"2147483647", "2147483647", false},
        {"1", "4294967295", false},  // a size that is -1 in 32 bits
        {"-9223372036854775808", "1", false},
    };
    for (const Case& c : cases)
    {
        const std::string table = Table(Item("resource", "first", 0, 1) + "<resource id=\"bad\" offset=\"" + c.offset +
                                        "\" size=\"" + c.size + "\"/>");
        // An exact-size heap copy, so that a read past the block would be caught.
        const Bytes packed = PlainPack(table, "wxyz");
        auto copy = std::make_unique<uint8_t[]>(packed.size());
        std::memcpy(copy.get(), packed.data(), packed.size());
        KResourcePack pack;
        const auto raised = Raised([&] { pack.LoadFromMemory(copy.get(), static_cast<int32_t>(packed.size())); });
        if (c.accepted)
        {
            EXPECT_EQ(raised.first, "(nothing raised)") << c.offset << "+" << c.size;
            ASSERT_EQ(pack.GetResourceCount(), 2);
            // The expected bytes are taken straight from the input: the block starts behind the
            // header and the table, so offset 3 with size 1 is "z". The text is converted to
            // numbers only for accepted cases.
            const Bytes expected(copy.get() + 12 + table.size() + std::stoll(c.offset),
                                 copy.get() + 12 + table.size() + std::stoll(c.offset) + std::stoll(c.size));
            EXPECT_EQ(ReadResource(*pack.GetResource("bad")), expected);
        }
        else
        {
            EXPECT_EQ(raised.first, "Resource (bad) does not lie inside the data block of its pack.")
                << c.offset << "+" << c.size;
            EXPECT_EQ(raised.second, 256);
            // The valid entry ahead of the refused one stays in the pack.
            EXPECT_EQ(Names(pack), std::vector<std::string>{"first"});
        }
    }
}

TEST(KResourcePack, StreamLoaderCopiesTheDataAndReadsByteByByte)
{
    Bytes packed = PlainPack(Table(Item("resource", "a", 0, 3)), "abc");
    KResourcePack pack;
    // Header, table and data arrive one byte per read, so a loader that took a short read for the
    // end of the stream would raise here.
    TrickleStream stream(packed);
    pack.Load(stream);
    std::fill(packed.begin(), packed.end(), 0);  // the pack holds its own copy
    EXPECT_EQ(ReadResource(*pack.GetResource("a")), ToBytes("abc"));
}

TEST(KResourcePack, ALargePromiseWithLittleDataFailsAtTheEndOfTheStream)
{
    // Claims almost 2 GiB of data but brings four bytes: refused without waiting for the promise.
    const std::string table = Table("");
    Bytes packed;
    PutWord(packed, 0);
    PutWord(packed, static_cast<uint32_t>(table.size()));
    // Still positive as a signed 32-bit number, so the check for negative lengths does not stop
    // it; the refusal has to come from the missing bytes.
    PutWord(packed, 0x7FFFFFF0u);
    packed.insert(packed.end(), table.begin(), table.end());
    packed.insert(packed.end(), {1, 2, 3, 4});
    KMemoryStream source;
    source.Write(packed.data(), static_cast<int32_t>(packed.size()));
    source.Seek(0, KStream::FromStart);
    KResourcePack pack;
    const auto raised = Raised([&] { pack.Load(source); });
    EXPECT_EQ(raised.first, "Could not read required data from stream.");
}

TEST(KResourcePack, DamagedCompressedResourceRaisesWhenRead)
{
    KResourcePackWriter writer;
    const std::string text(500, 'q');
    writer.Add("c", text.data(), static_cast<int32_t>(text.size()), true);
    Bytes packed = ToBytes(writer.SaveToBuffer());
    // Cut the compressed bytes in half by shrinking the data block.
    KResourcePack whole;
    // Loaded only to learn how many bytes the compressed entry takes up in the block.
    whole.LoadFromMemory(packed.data(), static_cast<int32_t>(packed.size()));
    const int32_t stored = whole.GetResource("c")->GetStoredSize();
    // Ensures that the two positions changed below differ and lie inside the entry: with 5 stored
    // bytes they would be 2 and 4.
    ASSERT_GT(stored, 4);
    // The only entry fills the data block, which begins behind the header and the table. Inverting
    // all bits guarantees a different value, and the length words stay as they were.
    packed[12 + WordAt(packed, 4) + stored / 2] ^= 0xFF;
    packed[12 + WordAt(packed, 4) + stored - 1] ^= 0xFF;  // the check sum, at least, is wrong now

    KResourcePack pack;
    // Stands outside Raised on purpose: the table and ranges are still valid, so loading must
    // succeed, and the damage shows only when ReadAll inflates the entry.
    pack.LoadFromMemory(packed.data(), static_cast<int32_t>(packed.size()));
    const auto raised = Raised([&] { pack.GetResource("c")->ReadAll(); });
    EXPECT_NE(raised.first, "(nothing raised)");
}

TEST(KResourcePack, ClearEmptiesEverythingAndLeavesBorrowedMemoryAlone)
{
    const Bytes packed = PlainPack(Table(Item("resource", "a", 0, 1)), "z");
    KResourcePack pack;
    pack.LoadFromMemory(packed.data(), static_cast<int32_t>(packed.size()));
    ASSERT_EQ(pack.GetResourceCount(), 1);
    // Clear drops the entries, the table and the pointer to the data, but the pack only borrowed
    // packed, so its last byte must still be "z" and the same bytes can be loaded again.
    pack.Clear();
    EXPECT_TRUE(pack.IsEmpty());
    EXPECT_EQ(pack.GetData(), nullptr);
    EXPECT_EQ(pack.GetDataSize(), 0);
    EXPECT_EQ(pack.GetTable().GetSubItemCount(), 0);
    EXPECT_EQ(pack.GetTable().GetAttributeCount(), 0);
    EXPECT_EQ(packed.back(), 'z');
    // A pack can be loaded again after Clear.
    pack.LoadFromMemory(packed.data(), static_cast<int32_t>(packed.size()));
    EXPECT_EQ(ReadResource(*pack.GetResource("a")), ToBytes("z"));
}
