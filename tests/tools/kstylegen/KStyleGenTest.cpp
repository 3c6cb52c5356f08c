// The built-in style as the build makes it: kstylegen paints the folder, kpack packs it, and the
// module carries it. The definition must say exactly what the plain style's tables say.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "KBuiltInStylePack.h"
#include "common/KTestFiles.h"
#include "common/KTestHome.h"
#include "common/KTestTools.h"
#include "core/KNumeric.h"
#include "graphics/KBitmap.h"
#include "graphics/KFont.h"
#include "graphics/KKeywordParsers.h"
#include "io/KModule.h"
#include "io/KResourcePack.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSFiles.h"
#include "ui/window/style/KPlainStyleTables.h"

#if defined(KORVANTA_KSTYLEGEN)

namespace
{

namespace T = KPlainStyleTables;

// The single quotes make the shell take a path with blanks or other special characters as one
// word. The text must not hold a single quote itself, since that would end the word early.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Gives back the raw result of std::system, which callers compare with 0 for success and nothing
// finer. The generator's error output stays visible here, so a failed run explains itself in the
// test log.
int RunGenerator(const std::string& folder)
{
    const std::string command = Quoted(KORVANTA_KSTYLEGEN) + " --output " + Quoted(folder) + " --font " +
                                Quoted(KORVANTA_STYLE_FONT) + " --bold-font " + Quoted(KORVANTA_STYLE_BOLD_FONT);
    return std::system(command.c_str());
}

// Asks for two outputs: the binary pack at the given path and a source file beside it, so
// "out.krf" also brings "out.krf.cpp". The folder goes in under the name "kstyle", which makes the
// binary an outer pack with the folder's pack as a resource inside.
int RunPacker(const std::string& folder, const std::string& binary)
{
    const std::string command = Quoted(KORVANTA_KPACK) + " --output " + Quoted(binary + ".cpp") + " --binary " +
                                Quoted(binary) + " --pack kstyle=" + Quoted(folder) + " 2>/dev/null";
    return std::system(command.c_str());
}

// The folder's files (dot-files too) by name, in name order.
std::vector<std::string> FileNames(const std::string& folder)
{
    std::vector<KOS::DirEntry> entries;
    // A fatal assertion cannot be used in a function that returns a value, so a folder that cannot
    // be listed is recorded as a failure and the caller goes on with whatever names there are.
    EXPECT_TRUE(KOS::ListDirectory(folder, entries)) << folder;
    std::vector<std::string> names;
    for (const KOS::DirEntry& e : entries)
        if (!e.isDirectory)
            names.push_back(e.name);
    // A directory listing has no promised order. Without the sort, two equal folders could differ
    // when ExpectSameFolders compares the name lists as wholes.
    std::sort(names.begin(), names.end());
    return names;
}

void ExpectSameFolders(const std::string& a, const std::string& b)
{
    const std::vector<std::string> names = FileNames(a);
    // The names must agree before any contents are read, as the loop looks up every name of the
    // first folder in the second. The fatal assertion leaves just this helper; the calling test
    // runs on.
    ASSERT_EQ(names, FileNames(b));
    for (const std::string& name : names)
        EXPECT_EQ(KTestTools::ReadFileBytes(a + "/" + name), KTestTools::ReadFileBytes(b + "/" + name)) << name;
}

// Alpha is the top byte of a pixel: 0xFF202020 shifted right by 24 gives 255. The match is exact,
// so a half-covered edge pixel with alpha 128 counts neither as opaque (255) nor as clear (0).
int32_t PixelsWithAlpha(const KBitmap& bitmap, uint32_t alpha)
{
    int32_t count = 0;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
            count += (bitmap.At(x, y) >> 24) == alpha ? 1 : 0;
    return count;
}

// The built-in style pack from the module's embedded resources.
class KBuiltInStyleTest : public KBuiltInStylePackTest
{
protected:
    // Looks up each image by prefix plus name, so "icon" and "left" ask for "iconleft". The names
    // array must hold at least count entries. Its fatal assertions end the helper at the first
    // missing resource, not the test that called it.
    void ExpectImages(const char* prefix, const char* const* names, int32_t count, int32_t side)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            const std::string id = std::string(prefix) + names[i];
            SCOPED_TRACE(id);
            KResource* resource = pack.FindResource(KString::FromUTF8(id));
            ASSERT_NE(resource, nullptr);
            KBitmap image;
            image.LoadFromResource(*resource, false);
            EXPECT_EQ(image.GetWidth(), side);
            EXPECT_EQ(image.GetHeight(), side);
            // A glyph on a transparent ground: something is drawn, and not everything.
            EXPECT_GT(PixelsWithAlpha(image, 255), side * side / 40);
            // For a side of 16 the limits are 256 / 40 = 6 and 256 / 8 = 32, so at least 7 opaque
            // and 33 clear pixels are needed. For a side of 32 they are 25 and 128, so at least 26
            // and 129.
            EXPECT_GT(PixelsWithAlpha(image, 0), side * side / 8);
        }
    }
};

}  // namespace

// The two runs write to different temporary folders, so a path, a time or a random value that
// finds its way into a file shows up as a byte difference. The packs are compared only after both
// folders were.
TEST(KStyleGenTest, TwoRunsGiveTheSameFilesAndTheSamePack)
{
    KTestFiles::TestFolder first;
    KTestFiles::TestFolder second;
    ASSERT_EQ(RunGenerator(first / "style"), 0);
    ASSERT_EQ(RunGenerator(second / "style"), 0);
    // 53 icons, 5 bitmaps, 14 cursors, the 8 equalizer point images, the 9 band-type pictures, 2
    // fonts and the definition, beside the texture images "tx..." (KStyleGenTexturesTest.cpp checks
    // those against the definition).
    const std::vector<std::string> names = FileNames(first / "style");
    // Textures are counted apart by their "tx" prefix, so that adding one does not upset the fixed
    // sum below, which comes to 92 files.
    const auto textures =
        std::count_if(names.begin(), names.end(), [](const std::string& name) { return name.rfind("tx", 0) == 0; });
    EXPECT_EQ(names.size() - size_t(textures), 53u + 5u + 14u + 8u + 9u + 2u + 1u);
    EXPECT_GT(textures, 0);
    ExpectSameFolders(first / "style", second / "style");

    ASSERT_EQ(RunPacker(first / "style", first / "kstyle.krf"), 0);
    ASSERT_EQ(RunPacker(second / "style", second / "kstyle.krf"), 0);
    const std::vector<uint8_t> packed = KTestTools::ReadFileBytes(first / "kstyle.krf");
    // Two results that are both empty would pass the comparison that follows, so the pack must
    // first have a plausible size.
    EXPECT_GT(packed.size(), 1000u);
    EXPECT_EQ(packed, KTestTools::ReadFileBytes(second / "kstyle.krf"));

    // The build's own folder is what the current generator writes.
    ExpectSameFolders(first / "style", std::string(KORVANTA_BINARY_DIR) + "/generated/kstyle");
}

// The folder exists before the generator runs and holds a file named like one of its own icons,
// which the packer would otherwise take in as a resource.
TEST(KStyleGenTest, FilesOfAnEarlierRunDoNotStayInTheFolder)
{
    KTestFiles::TestFolder folder;
    ASSERT_TRUE(KOS::CreateDirectory(folder / "style"));
    KTestFiles::WriteText(folder / "style/iconold.tga", "stale");
    ASSERT_EQ(RunGenerator(folder / "style"), 0);
    const std::vector<std::string> names = FileNames(folder / "style");
    EXPECT_EQ(std::count(names.begin(), names.end(), "iconold.tga"), 0);
    // Finding a fresh icon shows that the generator really wrote here; an empty folder would
    // satisfy the check for the stale file too.
    EXPECT_EQ(std::count(names.begin(), names.end(), "iconleft.tga"), 1);
}

// The bold font is the valid one of the build, so the missing regular font is the only thing wrong
// with this command. Its error output is dropped because the failure is expected.
TEST(KStyleGenTest, GeneratorRefusesAMissingFont)
{
    KTestFiles::TestFolder folder;
    const std::string command = Quoted(KORVANTA_KSTYLEGEN) + " --output " + Quoted(folder / "style") + " --font " +
                                Quoted(folder / "none.ttf") + " --bold-font " + Quoted(KORVANTA_STYLE_BOLD_FONT) +
                                " 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
}

// Compares the definition's root element with the code tables entry by entry. The tables are
// indexed by the same numbers as the name lists, so a name moved in an enumeration without its
// table row fails here.
TEST_F(KBuiltInStyleTest, RootHoldsTheColoursAndMetricsOfTheTables)
{
    const KXMLItem& root = Root();
    EXPECT_EQ(KColorFromHexText(root.GetRequiredAttribute("iconcolor")), T::IconColor);
    EXPECT_EQ(KColorFromHexText(root.GetRequiredAttribute("maincolor0")), T::MainColor0);
    EXPECT_EQ(root.GetRequiredAttributeDouble("ResizeX"), 1.0);
    EXPECT_EQ(root.GetRequiredAttributeDouble("ResizeY"), 1.0);
    for (int32_t i = 0; i < T::MetricCount; ++i)
    {
        SCOPED_TRACE(KStyleMetricName(i).ToUTF8());
        EXPECT_EQ(root.GetRequiredAttributeInt64(KStyleMetricName(i)), T::Metrics[i]);
    }

    const KXMLItem* colors = root.GetRequiredSubItem("colors");
    for (int32_t i = 0; i < KStdColorCount; ++i)
        EXPECT_EQ(KColorFromHexText(colors->GetRequiredAttribute(KEnumNames<KStdColor>::Names[i])), T::Palette[i])
            << KEnumNames<KStdColor>::Names[i];
    // The order must be that of T::StateFactors, because the index is all that ties a name to its
    // value.
    const char* const factors[4] = {"disabledalpha", "focusedalpha", "highlightedalpha", "clickedalpha"};
    // The attribute is read as a double and narrowed before the comparison: 0.3 as a double is not
    // equal to 0.3 as a float, though both come from the same text.
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(float(colors->GetRequiredAttributeDouble(factors[i])), T::StateFactors[i]) << factors[i];

    const KXMLItem* rendering = root.GetRequiredSubItem("contentrendering");
    // The tables hold one invert value and one shadow alpha for all control types, yet the
    // definition must spell them out in an element for each type.
    for (int32_t type = 0; type < KControlTypeCount; ++type)
    {
        const KXMLItem* element = rendering->GetRequiredSubItem(KEnumNames<KControlType>::Names[type]);
        EXPECT_EQ(element->GetRequiredAttributeInt64("invert"), T::ContentInvert);
        EXPECT_EQ(element->GetRequiredAttributeInt64("textshadowalpha"), T::TextShadowAlpha);
    }
}

// The sizes as the definition reader takes them at resize 1, with its crossed fallbacks: a
// type's minimal size falls back on the general default size, its default size on the larger of
// the general minimal size and its own minimal size.
TEST_F(KBuiltInStyleTest, SizesReadBackAsTheTables)
{
    const KXMLItem* preferred = Root().GetRequiredSubItem("defaultcontrolsizes");
    const KXMLItem* minimal = Root().GetRequiredSubItem("minimalcontrolsizes");
    // 12 stands in when the definition gives no general size.
    const int64_t gdx = preferred->GetAttributeInt64OrDefault("x", 12);
    const int64_t gdy = preferred->GetAttributeInt64OrDefault("y", 12);
    const int64_t gmx = minimal->GetAttributeInt64OrDefault("x", 12);
    const int64_t gmy = minimal->GetAttributeInt64OrDefault("y", 12);
    int32_t seen = 0;
    for (const T::TypeSizes& sizes : T::Sizes)
    {
        const std::string name = KEnumNames<KControlType>::Names[sizes.type];
        SCOPED_TRACE(name);
        // With a general default of 12, a general minimum of 20 and nothing for the type itself,
        // mx becomes 12 and dx becomes max(20, 12) = 20. If the type states a minimum of 30, mx is
        // 30 and dx is max(20, 30) = 30. The minimal sizes must therefore be worked out before the
        // default ones.
        const int64_t mx = minimal->GetAttributeInt64OrDefault(KString::FromUTF8(name + "x"), gdx);
        const int64_t my = minimal->GetAttributeInt64OrDefault(KString::FromUTF8(name + "y"), gdy);
        const int64_t dx = preferred->GetAttributeInt64OrDefault(KString::FromUTF8(name + "x"), std::max(gmx, mx));
        const int64_t dy = preferred->GetAttributeInt64OrDefault(KString::FromUTF8(name + "y"), std::max(gmy, my));
        const int64_t least = sizes.type == KControlTypeButton ? KPackButtonMinimalWidth : sizes.minimal.width;
        EXPECT_EQ(mx, least);
        EXPECT_EQ(my, sizes.minimal.height);
        // A button is no wider by default than at least: its content decides its width.
        EXPECT_EQ(dx, sizes.type == KControlTypeButton ? least : sizes.preferred.width);
        EXPECT_EQ(dy, sizes.preferred.height);
        ++seen;
    }
    // The size table has as many rows as there are types from KControlTypePanel to the last. A
    // type added to the enumeration without a row makes the count fall short, which the loop alone
    // would not notice.
    EXPECT_EQ(seen, KControlTypeCount - KControlTypePanel);
}

TEST_F(KBuiltInStyleTest, EveryIconAndBitmapDecodes)
{
    ExpectImages("icon", KEnumNames<KStdIcon>::Names, KStdIconCount, 16);
    ExpectImages("bitmap", KEnumNames<KStdBitmap>::Names, KStdBitmapCount, 32);
}

TEST_F(KBuiltInStyleTest, IconsAreDrawnInTheIconColour)
{
    const uint32_t rgb = T::IconColor & 0xFFFFFF;
    for (int32_t i = 0; i < KStdIconCount; ++i)
    {
        KResource* resource = pack.FindResource(KString("icon") + KString(KEnumNames<KStdIcon>::Names[i]));
        ASSERT_NE(resource, nullptr);
        KBitmap image;
        image.LoadFromResource(*resource, false);
        for (int32_t y = 0; y < image.GetHeight(); ++y)
            for (int32_t x = 0; x < image.GetWidth(); ++x)
            {
                // Only fully opaque pixels are held to the colour; partly and fully transparent
                // ones are passed over. The mask 0xFFFFFF removes the alpha byte, which leaves the
                // three colour bytes to compare.
                if ((image.At(x, y) >> 24) == 255)
                {
                    ASSERT_EQ(image.At(x, y) & 0xFFFFFF, rgb) << KEnumNames<KStdIcon>::Names[i] << " " << x << "," << y;
                }
            }
    }
}

TEST_F(KBuiltInStyleTest, EveryCursorHasItsHotSpotOnTheDrawing)
{
    for (int32_t i = 0; i < KStdCursorCount; ++i)
    {
        const std::string id = std::string("cursor") + KEnumNames<KStdCursor>::Names[i];
        SCOPED_TRACE(id);
        KResource* resource = pack.FindResource(KString::FromUTF8(id));
        ASSERT_NE(resource, nullptr);
        const KXMLItem* entry = resource->GetElement();
        // With "" as the fallback, an absent hot spot attribute and an empty one both fail here,
        // before the values are read as numbers.
        ASSERT_TRUE(entry->GetAttributeOrDefault("hotx", "").Length() > 0);
        ASSERT_TRUE(entry->GetAttributeOrDefault("hoty", "").Length() > 0);
        EXPECT_EQ(entry->GetRequiredAttributeInt64("minalpha"), 50);
        const int64_t hotX = entry->GetRequiredAttributeInt64("hotx");
        const int64_t hotY = entry->GetRequiredAttributeInt64("hoty");

        KBitmap image;
        image.LoadTGA(resource->OpenStream(100), false);
        ASSERT_EQ(image.GetWidth(), 32);
        ASSERT_EQ(image.GetHeight(), 32);
        // The hot spot must lie within 0 to 31 on both axes, or it would point outside the image.
        // The search around it below relies on this as well.
        ASSERT_GE(hotX, 0);
        ASSERT_GE(hotY, 0);
        ASSERT_LT(hotX, image.GetWidth());
        ASSERT_LT(hotY, image.GetHeight());
        EXPECT_GT(PixelsWithAlpha(image, 255), 20);
        // The pixel the cursor points with is part of the drawing (or touches it).
        uint32_t alpha = 0;
        // Looks at the 3 by 3 pixels around the hot spot, cut off at the image's edge: a hot spot
        // at 0 searches 0 to 1, one at 31 searches 30 to 31. The strongest alpha found must be at
        // least 128, about half covered.
        for (int32_t y = int32_t(std::max<int64_t>(hotY - 1, 0)); y <= std::min<int64_t>(hotY + 1, 31); ++y)
            for (int32_t x = int32_t(std::max<int64_t>(hotX - 1, 0)); x <= std::min<int64_t>(hotX + 1, 31); ++x)
                alpha = std::max(alpha, image.At(x, y) >> 24);
        EXPECT_GE(alpha, 128u);
    }
}

TEST_F(KBuiltInStyleTest, EveryFontNamesTheFamilyAndALoadableFile)
{
    const KXMLItem* fonts = Root().GetRequiredSubItem("fonts");
    for (int32_t i = 0; i < KStdFontCount; ++i)
    {
        SCOPED_TRACE(KEnumNames<KStdFont>::Names[i]);
        const KXMLItem* element = fonts->GetRequiredSubItem(KEnumNames<KStdFont>::Names[i]);
        EXPECT_EQ(element->GetRequiredAttributeDouble("height"), T::Fonts[i].height);
        const KXMLItem* face = element->GetRequiredSubItem("face");
        EXPECT_EQ(face->GetRequiredAttribute("name").ToUTF8(), T::FontFamily);
        EXPECT_EQ(face->GetRequiredAttributeInt64("bold") != 0, T::Fonts[i].bold);
        // Bold and italic are stated twice, on the face and on the font element. The face must
        // have both attributes, while on the element a missing one counts as 0, so a regular font
        // may leave them out there.
        EXPECT_EQ(face->GetRequiredAttributeInt64("italic") != 0, T::Fonts[i].italic);
        EXPECT_EQ(element->GetAttributeInt64OrDefault("italic", 0) != 0, T::Fonts[i].italic);
        EXPECT_EQ(element->GetAttributeInt64OrDefault("bold", 0) != 0, T::Fonts[i].bold);

        // The element's id is the link from the definition to the font file, which is a resource
        // of the same pack.
        KResource* file = pack.FindResource(element->GetRequiredAttribute("id"));
        ASSERT_NE(file, nullptr);
        // The buffer is declared before the font and so is destroyed after it, which keeps the
        // bytes alive for as long as the font may refer to them.
        const KByteBufferRef bytes = file->ReadAll();
        KFont font;
        font.LoadMemory(bytes.Data(), bytes.Size());
        ASSERT_TRUE(font.IsOpen());
        // A bold font's own file is the bold cut; the others are the regular one.
        EXPECT_EQ(font.IsBold(), T::Fonts[i].bold);
    }
}

// kpack's table file: its root becomes the pack's table root, its "resources" entries add
// attributes to the entries of the named resources.
TEST(KPackTableTest, TableFileGivesTheRootAndEntryAttributes)
{
    KTestFiles::TestFolder folder;
    ASSERT_TRUE(KOS::CreateDirectory(folder / "pack"));
    KTestFiles::WriteText(folder / "pack/cursorarrow.tga", "pixels");
    KTestFiles::WriteText(folder / "pack/other.txt", "text");
    KTestFiles::WriteText(folder / "pack/.table.xml",
                          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<style iconcolor=\"202020FF\"><fonts><normal height=\"12\"/></fonts>"
                          "<resources><resource id=\"cursorarrow\" hotx=\"3\" hoty=\"4\"/></resources></style>");
    ASSERT_EQ(RunPacker(folder / "pack", folder / "out.krf"), 0);

    KResourcePack outer;
    outer.LoadFile(KString::FromUTF8(folder / "out.krf"));
    // The packer wraps the folder, so the file is read in two stages: the outer pack yields the
    // resource "kstyle", whose bytes are themselves a pack. Those bytes must outlive the inner
    // pack and are declared ahead of it for that.
    KResource* inner = outer.FindResource("kstyle");
    ASSERT_NE(inner, nullptr);
    const KByteBufferRef bytes = inner->ReadAll();
    KResourcePack pack;
    pack.LoadFromMemory(bytes.Data(), bytes.Size());

    EXPECT_EQ(pack.GetTable().GetName().ToUTF8(), "style");
    EXPECT_EQ(pack.GetTable().GetRequiredAttribute("iconcolor").ToUTF8(), "202020FF");
    EXPECT_EQ(pack.GetTable()
                  .GetRequiredSubItem("fonts")
                  ->GetRequiredSubItem("normal")
                  ->GetRequiredAttribute("height")
                  .ToUTF8(),
              "12");
    // Three files were written but only two are resources: the table file becomes the root and is
    // not listed. A resource's id is its file name without the extension.
    EXPECT_EQ(pack.GetResourceCount(), 2);
    KResource* cursor = pack.FindResource("cursorarrow");
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->GetElement()->GetRequiredAttributeInt64("hotx"), 3);
    EXPECT_EQ(cursor->GetElement()->GetRequiredAttributeInt64("hoty"), 4);
    // The packer carries contents through unread, so plain text can stand in for an image here.
    const KByteBufferRef content = cursor->ReadAll();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(content.Data()), size_t(content.Size())), "pixels");
    // Attributes belong to the entry whose id they name and must not spill over to its neighbours.
    EXPECT_FALSE(pack.FindResource("other")->GetElement()->HasAttribute("hotx"));
}

TEST(KPackTableTest, TableFileWithABadEntryIsRefused)
{
    struct Case
    {
        const char* what;
        const char* entry;
    };
    // Each entry has a single thing wrong with it. The ones for reserved attributes name the
    // resource that does exist, so the attribute alone causes the refusal, and "Size" shows that
    // the check ignores case.
    const Case cases[] = {
        {"a resource the folder does not hold", "<resource id=\"cursorwait\" hotx=\"1\"/>"},
        {"a reserved attribute", "<resource id=\"cursorarrow\" offset=\"0\"/>"},
        {"a reserved attribute in other case", "<resource id=\"cursorarrow\" Size=\"9\"/>"},
        {"an entry without an id", "<resource hotx=\"1\"/>"},
        {"a table that is not XML", "<resource id="},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that no output of one case can be mistaken for that of
        // the next.
        KTestFiles::TestFolder folder;
        ASSERT_TRUE(KOS::CreateDirectory(folder / "pack"));
        KTestFiles::WriteText(folder / "pack/cursorarrow.tga", "pixels");
        KTestFiles::WriteText(folder / "pack/.table.xml",
                              std::string("<style><resources>") + c.entry + "</resources></style>");
        EXPECT_NE(RunPacker(folder / "pack", folder / "out.krf"), 0);
        // A non-zero result is not enough: a refused table must not leave a partly written pack
        // that a later build step could pick up.
        EXPECT_TRUE(KTestTools::ReadFileBytes(folder / "out.krf").empty());
    }
}

#else

// Without the generator's path all the tests above are compiled out, those of the packer included.
// The skipped test keeps that visible in the results.
TEST(KStyleGenTest, NeedsTheGenerator) { GTEST_SKIP() << "this build has no kstylegen"; }

#endif
