// Folder decorations from the folders themselves: the font of ".dirsettings" and the picture of
// ".directoryicon", with outside files that are hostile, huge or broken.
#include <gtest/gtest.h>

#include <string>

#include "common/KTestFiles.h"
#include "graphics/KBitmap.h"
#include "io/KFileEnumerator.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSFiles.h"
#include "ui/lists/KDirectorySettings.h"
#include "ui/window/style/KStyleNames.h"

using KTestFiles::TestFolder;
using KTestFiles::WriteText;

namespace
{
KString K(const std::string& path) { return KFileNameFromSystem(path); }

// One flat colour fills the whole picture, so the single pixel that IconColour reads tells which
// file an icon came from, even after scaling.
void WritePicture(const std::string& path, int32_t width, int32_t height, uint32_t color)
{
    KBitmap picture(width, height);
    picture.Fill(color);
    picture.SavePNGFile(K(path));
}

// The colour of the picture found for a folder, 0 for none.
uint32_t IconColour(const std::string& folder)
{
    // The colours written by these tests all have a full alpha byte (0xFF......), so a found
    // picture cannot be mistaken for the 0 that stands for none.
    KBitmap icon;
    if (!KLoadPathIcon(K(folder), icon, 16))
        return 0;
    EXPECT_FALSE(icon.IsEmpty());
    return icon.At(0, 0);
}

// Found icons are remembered beyond a single KLoadPathIcon call, in a memory that belongs to no
// object. It is cleared before and after each test, so that neither an earlier test's answers nor
// this one's can decide a later result.
class DirectoryIcons : public ::testing::Test
{
protected:
    void SetUp() override { KDirectorySettings::ForgetIcons(); }
    void TearDown() override { KDirectorySettings::ForgetIcons(); }
    TestFolder dir;
};
}  // namespace

TEST(KDirectorySettings, TheFontComesFromTheRootAttributeOnly)
{
    TestFolder dir;
    // Two kinds of failure are kept apart: -1 means that no font was given (no file, no readable
    // XML, or no attribute on the root), while a font attribute with an unknown or empty name
    // gives KStdFontNormal. The root's tag name does not matter, as "anything" and "s" both work.
    // The binary case passes its length because its first byte is zero and would end a C string at
    // once.
    const struct
    {
        const char* label;
        std::string text;  // empty: no file
        int32_t font;
    } cases[] = {
        {"bold", "<?xml version=\"1.0\"?><anything font=\"bold\"/>", KStdFontBold},
        {"upper case", "<s font='LARGE3'/>", KStdFontLarge3},
        {"unknown name", "<s font=\"heavy\"/>", KStdFontNormal},
        {"empty name", "<s font=\"\"/>", KStdFontNormal},
        {"no font", "<s size=\"3\"><font>bold</font></s>", -1},
        {"a child's font", "<s><x font=\"bold\"/></s>", -1},
        {"no file", "", -1},
        {"no XML", "font=bold", -1},
        {"broken XML", "<s font=\"bold", -1},
        {"binary", std::string("\x00\x01\x02\xFF", 4), -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // A new folder for each case, so that no ".dirsettings" of the case before is left. The
        // "no file" case depends on this.
        TestFolder folder(dir.Path());
        if (!c.text.empty())
            WriteText(folder / ".dirsettings", c.text);
        EXPECT_EQ(KDirectorySettings::LoadFont(K(folder.Path())), c.font);
    }
    // A folder that does not exist and an empty path give the same -1 as a folder without
    // settings.
    EXPECT_EQ(KDirectorySettings::LoadFont(K(dir / "missing")), -1);
    EXPECT_EQ(KDirectorySettings::LoadFont(KString()), -1);
}

TEST(KDirectorySettings, ACompressedFileIsReadAndAnInflatingBombIsNot)
{
    TestFolder dir;
    KXMLItem settings(KString("dirsettings"));
    settings.SetAttribute(KString("font"), KString("italic"));
    // The file keeps its usual name, and LoadFont gets no hint that it is compressed, so the
    // loader has to find that out from the content.
    settings.SaveCompressedFile(K(dir / ".dirsettings"), KString("utf-8"));
    EXPECT_EQ(KDirectorySettings::LoadFont(K(dir.Path())), KStdFontItalic);

    // A few kilobytes that would inflate to megabytes before the attribute is seen.
    KXMLItem bomb(KString("s"));
    // 4 << 20 is 4,194,304 characters. A run of one letter packs extremely well, which keeps the
    // file on the disk small.
    bomb.SetAttribute(KString("a"), KString(std::string(4 << 20, 'a').c_str(), KString::CopyText));
    bomb.SetAttribute(KString("font"), KString("bold"));
    // This replaces the italic file at the same path. If the font were still read, the result
    // would be KStdFontBold; a stale answer would be KStdFontItalic.
    bomb.SaveCompressedFile(K(dir / ".dirsettings"), KString("utf-8"));
    // The file on the disk has to be below the size limit. Otherwise the -1 that follows could
    // come from the plain check of the file size and would say nothing about the inflated size.
    ASSERT_LT(KOS::FileSize(dir / ".dirsettings"), KDirectorySettings::MaxSettingsFileSize);
    EXPECT_EQ(KDirectorySettings::LoadFont(K(dir.Path())), -1);
}

TEST(KDirectorySettings, AFileTooLargeOrNoPlainFileIsNotRead)
{
    TestFolder dir;
    {
        TestFolder large(dir.Path());
        // The valid element comes first and the blanks after it, so a loader that read just the
        // start of the file would answer bold. The element has 16 characters, which puts the file
        // 16 bytes over the limit.
        WriteText(large / ".dirsettings",
                  "<s font=\"bold\"/>" + std::string(size_t(KDirectorySettings::MaxSettingsFileSize), ' '));
        EXPECT_EQ(KDirectorySettings::LoadFont(K(large.Path())), -1);
    }
    {
        TestFolder folder(dir.Path());
        // The name exists here but belongs to a folder, so a check for mere existence would not be
        // enough.
        ASSERT_TRUE(KOS::CreateDirectory(folder / ".dirsettings"));
        EXPECT_EQ(KDirectorySettings::LoadFont(K(folder.Path())), -1);
    }
    {
        // A device that never ends is never read.
        TestFolder device(dir.Path());
        ASSERT_TRUE(KOS::CreateSymbolicLink("/dev/zero", device / ".dirsettings"));
        EXPECT_EQ(KDirectorySettings::LoadFont(K(device.Path())), -1);
    }
}

TEST_F(DirectoryIcons, AParentsPictureReachesSubfoldersAndASubfoldersOwnWins)
{
    ASSERT_TRUE(KOS::CreateDirectory(dir / "a"));
    ASSERT_TRUE(KOS::CreateDirectory(dir / "a/b"));
    ASSERT_TRUE(KOS::CreateDirectory(dir / "a/b/c"));
    ASSERT_TRUE(KOS::CreateDirectory(dir / "a/own"));
    ASSERT_TRUE(KOS::CreateDirectory(dir / "other"));
    // Red for "a" and blue for "a/own": the colour shows which of the two pictures a folder was
    // given.
    WritePicture(dir / "a/.directoryicon", 16, 16, 0xFFFF0000u);
    WritePicture(dir / "a/own/.directoryicon", 16, 16, 0xFF0000FFu);
    WriteText(dir / "a/b/file.wav", "");

    EXPECT_EQ(IconColour(dir / "a"), 0xFFFF0000u);
    EXPECT_EQ(IconColour(dir / "a/b"), 0xFFFF0000u);
    // "a/b/c" has to pass "a/b", which has no picture either, before it reaches the one in "a".
    // The search therefore climbs more than one level.
    EXPECT_EQ(IconColour(dir / "a/b/c"), 0xFFFF0000u);
    EXPECT_EQ(IconColour(dir / "a/own"), 0xFF0000FFu);
    EXPECT_EQ(IconColour(dir / "other"), 0u);
    EXPECT_EQ(IconColour(dir / "a/b/file.wav"), 0u) << "files take the style's file icon";
    EXPECT_EQ(IconColour(dir / "missing"), 0u);

    // The size 3 x 3 and the colour differ from anything the loader would produce for a side of
    // 16, so any write to the bitmap would show in the checks below.
    KBitmap kept(3, 3);
    kept.Fill(0xFF123456u);
    EXPECT_FALSE(KLoadPathIcon(K(dir / "other"), kept, 16));
    EXPECT_EQ(kept.GetWidth(), 3) << "without an icon the bitmap stays as it was";
    EXPECT_EQ(kept.At(1, 1), 0xFF123456u);
    EXPECT_EQ(KPathStdIcon(true), KStdIconDirectory);
}

TEST_F(DirectoryIcons, EachFolderIsLookedAtOnce)
{
    ASSERT_TRUE(KOS::CreateDirectory(dir / "a"));
    std::vector<std::string> subfolders;
    for (int i = 0; i < 20; ++i)
    {
        subfolders.push_back(dir / ("a/s" + std::to_string(i)));
        ASSERT_TRUE(KOS::CreateDirectory(subfolders.back()));
    }
    WritePicture(dir / "a/.directoryicon", 16, 16, 0xFF00FF00u);
    // The counter runs on across calls and tests, so only the difference from this value counts.
    const uint64_t before = KDirectorySettings::GetIconFileLookups();
    // Three rounds over 20 folders make 60 questions. The first round does the 20 + 1 lookups, and
    // the other 40 questions are answered from memory.
    for (int round = 0; round < 3; ++round)
        for (const std::string& folder : subfolders)
            EXPECT_EQ(IconColour(folder), 0xFF00FF00u);
    // Each subfolder once, and "a" once; nothing above "a" is looked at, since "a" has a picture.
    EXPECT_EQ(KDirectorySettings::GetIconFileLookups() - before, 21u);

    // A picture added later is seen once the memory is cleared.
    WritePicture(subfolders[0] + "/.directoryicon", 16, 16, 0xFF0000FFu);
    // The blue file is already on the disk, but the remembered answer for this folder is still the
    // green picture of "a".
    EXPECT_EQ(IconColour(subfolders[0]), 0xFF00FF00u);
    KDirectorySettings::ForgetIcons();
    EXPECT_EQ(IconColour(subfolders[0]), 0xFF0000FFu);
}

TEST_F(DirectoryIcons, HostileOrHugePicturesGiveNoIcon)
{
    // Each row makes its file in one of three ways, chosen below in this order: a width above 0
    // draws a picture, a link text makes a symbolic link, and anything else writes the bytes. A
    // row with none of them, such as "empty", gives a file of length 0. The byte strings pass
    // their length because they contain zeros.
    const struct
    {
        const char* label;
        int32_t width, height;  // a picture of this size, or
        std::string bytes;      // these bytes
        std::string link;       // or a link to this
        bool found;
    } cases[] = {
        {"16 x 16", 16, 16, "", "", true},
        {"32 x 32 scaled to fit", 32, 32, "", "", true},
        {"wider than allowed", KDirectorySettings::MaxIconSide + 1, 4, "", "", false},
        {"not a picture", 0, 0, "GIF89a", "", false},
        {"a PNG cut short", 0, 0, std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x10\0\0\0\x10\x08\x06", 26), "",
         false},
        {"a header announcing 2^31 pixels a side", 0, 0,
         std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\x7F\xFF\xFF\xFF\x7F\xFF\xFF\xFF\x08\x06\0\0\0", 29), "", false},
        {"empty", 0, 0, "", "", false},
        {"a device", 0, 0, "", "/dev/zero", false},
        {"too large a file", 0, 0, std::string(size_t(KDirectorySettings::MaxIconFileSize) + 1, 'x'), "", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        KDirectorySettings::ForgetIcons();
        // The folder lies inside dir, which has no ".directoryicon" during the loop. A search that
        // climbs on from a rejected picture finds nothing there, so `found` depends on the file of
        // this case alone.
        TestFolder folder(dir.Path());
        const std::string file = folder / ".directoryicon";
        if (c.width > 0)
            WritePicture(file, c.width, c.height, 0xFF808080u);
        else if (!c.link.empty())
            ASSERT_TRUE(KOS::CreateSymbolicLink(c.link, file));
        else
            WriteText(file, c.bytes);
        KBitmap icon;
        EXPECT_EQ(KLoadPathIcon(K(folder.Path()), icon, 16), c.found);
        if (c.found)
        {
            // The icon has the side that was asked for, not that of the file: the 32 x 32 picture
            // arrives as 16 x 16.
            EXPECT_EQ(icon.GetWidth(), 16);
            EXPECT_EQ(icon.GetHeight(), 16);
        }
    }
    // A folder that is a picture's name is no picture.
    KDirectorySettings::ForgetIcons();
    // dir is the parent of all folders asked about in the loop, so an answer for it may already be
    // remembered. That is why the memory is cleared before this question.
    ASSERT_TRUE(KOS::CreateDirectory(dir / ".directoryicon"));
    EXPECT_EQ(IconColour(dir.Path()), 0u);
}
