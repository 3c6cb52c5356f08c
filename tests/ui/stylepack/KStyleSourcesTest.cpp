/*
 * Follows a style pack from its source to the values a style hands out. The tests cover settings
 * written into and read from the pack's table, saving and loading packs, the search in the module
 * and beside the library, the plain style's fallback to its own tables, and the apply functions.
 * Many of them rest on two stages: a change to the table has no effect on getters such as
 * GetMainColor until the definition is read again. Whether a module exists is shared by the whole
 * process, so tests that depend on it check KGetModule first and skip or leave out that part.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "common/KTestExceptions.h"
#include "common/KTestFiles.h"
#include "common/KTestHome.h"
#include "common/KTestTools.h"
#include "core/KNumeric.h"
#include "graphics/KKeywordParsers.h"
#include "io/KFile.h"
#include "io/KModule.h"
#include "platform/os/KOSFiles.h"
#include "ui/stylepack/KStylePackBuilder.h"
#include "ui/window/KCursor.h"
#include "ui/window/style/KPlainStyleTables.h"
#include "ui/window/style/KStyleSources.h"

using namespace KStylePackBuilder;
using KTestExceptions::MessageOf;

namespace
{

// ASSERT_NE needs a function returning void and leaves just this helper, so after a failed open
// the calling test runs on with the failure recorded.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// Runs the body with the current folder moved into the folder, and back.
class InFolder
{
public:
    // The current folder belongs to the whole process, so the old one is remembered as a path and
    // set again by the destructor. Declare this object after the TestFolder it enters: locals are
    // destroyed in reverse order, so the process has left the folder before that object goes.
    explicit InFolder(const std::string& folder)
    {
        char buffer[4096];
        previous = getcwd(buffer, sizeof buffer) ? buffer : "/";
        EXPECT_EQ(chdir(folder.c_str()), 0);
    }
    // The negation uses the result, which quiets the unused-result warning; a destructor has no
    // good way to report a failure here.
    ~InFolder() { (void)!chdir(previous.c_str()); }

private:
    std::string previous;
};

// ---------------------------------------------------------------- settings

TEST(StyleSettings, LoadSettingsTakesTheColoursGivenAndResetsTheFactors)
{
    Definition definition;
    for (int i = 0; i < 4; ++i)
        definition.Root().SetAttribute(Text("maincolor" + std::to_string(i)), Text("0000000" + std::to_string(i)));
    definition.Root().SetAttribute(Text("ResizeX"), Text("2"));
    definition.Root().SetAttribute(Text("ResizeY"), Text("3"));
    ReaderStyle style;
    style.Use(definition);
    KXMLItem settings(Text("StyleConfiguration"));
    // Just one colour is given and no factor. The other three colours must keep their values,
    // while ResizeX and ResizeY must fall from 2 and 3 to 1.
    settings.SetAttribute(Text("maincolor2"), Text("ABCDEF12"));
    style.LoadSettings(settings);
    KXMLItem& root = style.Table();
    EXPECT_EQ(root.GetAttributeOrDefault(Text("maincolor0"), KString()), Text("00000000"));
    EXPECT_EQ(root.GetAttributeOrDefault(Text("maincolor1"), KString()), Text("00000001"));
    EXPECT_EQ(root.GetAttributeOrDefault(Text("maincolor2"), KString()), Text("ABCDEF12"));
    EXPECT_EQ(root.GetAttributeOrDefault(Text("maincolor3"), KString()), Text("00000003"));
    EXPECT_EQ(root.GetAttributeDoubleOrDefault(Text("ResizeX"), 0), 1.0);
    EXPECT_EQ(root.GetAttributeDoubleOrDefault(Text("ResizeY"), 0), 1.0);
    // Loading settings does not read the definition.
    EXPECT_EQ(style.GetMainColor(2), 0u);
}

TEST(StyleSettings, SaveThenLoadLeavesTheDefinitionAsItWas)
{
    Definition definition;
    definition.Set({{"maincolor0", "11223344"},
                    {"maincolor1", "55667788"},
                    {"maincolor2", "99AABBCC"},
                    {"maincolor3", "DDEEFF00"},
                    {"ResizeX", "1.25"},
                    {"ResizeY", "1.75"}});
    ReaderStyle style;
    style.Use(definition);
    style.ReadBase();
    KXMLItem settings(Text("StyleConfiguration"));
    style.SaveSettings(settings);
    EXPECT_EQ(settings.GetAttributeOrDefault(Text("maincolor3"), KString()), Text("DDEEFF00"));
    // LoadSettings sets factors absent from the settings to 1, so reading 1.25 and 1.75 afterwards
    // shows that SaveSettings had written them.
    style.LoadSettings(settings);
    style.ReadBase();
    EXPECT_EQ(style.GetMainColor(0), KColorFromHexText(Text("11223344")));
    EXPECT_EQ(style.GetMainColor(3), KColorFromHexText(Text("DDEEFF00")));
    EXPECT_EQ(style.GetResizeX(), 1.25);
    EXPECT_EQ(style.GetResizeY(), 1.75);
}

TEST(StyleSettings, SaveSettingsNeedsTheFourMainColoursAndAPack)
{
    Definition definition;
    // Sets maincolor0 to maincolor2 and leaves out maincolor3, the name expected in the last
    // message.
    for (int i = 0; i < 3; ++i)
        definition.Root().SetAttribute(Text("maincolor" + std::to_string(i)), Text("FFFFFFFF"));
    ReaderStyle style;
    KXMLItem settings(Text("StyleConfiguration"));
    EXPECT_EQ(MessageOf([&] { style.SaveSettings(settings); }), "Style resources have not been loaded.");
    // A style without a pack looks for one when settings are loaded. With a module present its
    // built-in pack might be found, so the message is checked just when there is none.
    if (KGetModule() == nullptr)
    {
        EXPECT_EQ(MessageOf([&] { style.LoadSettings(settings); }), "No style definition has been found.");
    }
    style.Use(definition);
    EXPECT_EQ(MessageOf([&] { style.SaveSettings(settings); }), "Could not find required attribute (maincolor3).");
}

// ---------------------------------------------------------------- packs

TEST(StyleResources, SaveWithoutPackRaises)
{
    ReaderStyle style;
    KMemoryStream stream;
    EXPECT_EQ(MessageOf([&] { style.SaveResource(stream); }), "Style resources have not been loaded.");
}

TEST(StyleResources, SaveAndLoadRoundTripWithTheAddedElements)
{
    Definition definition;
    definition.Root().RemoveSubItems(Text("colors"));
    ReaderStyle style;
    style.Use(definition);
    // The read fails, yet it has already added an empty colors element to the table. The saved
    // pack carries that element, which is why the copy below has it although the definition
    // dropped it.
    EXPECT_EQ(MessageOf([&] { style.ReadBase(); }), "Could not find required attribute (text).");
    KMemoryStream stream;
    style.SaveResource(stream);
    const KByteBufferRef saved = stream.GetBuffer();
    ReaderStyle copy;
    LoadBytes(copy, std::vector<uint8_t>(saved.Data(), saved.Data() + stream.GetSize()));
    EXPECT_NE(copy.Table().FindSubItem(Text("colors")), nullptr);
    // The entry was added as cursor in lower case; asking with CURSOR shows that the lookup
    // ignores case after a round trip too.
    EXPECT_TRUE(copy.GetResources()->HasResource(Text("CURSOR") + Text(KEnumNames<KStdCursor>::Names[0])));
}

TEST(StyleResources, DamagedStreamKeepsTheOldPack)
{
    Definition definition;
    definition.Root().SetAttribute(Text("marker"), Text("old"));
    ReaderStyle style;
    LoadBytes(style, definition.Bytes());
    // The pointer is kept to show that the very same pack object stays in place after a failed
    // load, not merely one with equal content.
    KResourcePack* old = style.GetResources();
    std::vector<uint8_t> bytes = definition.Bytes();
    // The lengths run from an empty stream to a pack short of just its last byte, so even the
    // smallest cut must be refused.
    for (const size_t keep : {size_t(0), size_t(7), size_t(13), bytes.size() / 2, bytes.size() - 1})
    {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(keep));
        EXPECT_NE(MessageOf([&] { LoadBytes(style, cut); }), "") << keep;
        EXPECT_EQ(style.GetResources(), old) << keep;
        EXPECT_EQ(style.Table().GetAttributeOrDefault(Text("marker"), KString()), Text("old")) << keep;
    }
}

TEST(StyleResources, HasResourceIgnoresCase)
{
    Definition definition;
    definition.AddResource("IconLeft", Tga(1, 1, 0));
    // Pack gives up ownership of what it returns. No style takes it over here, so the unique_ptr
    // has to free it.
    std::unique_ptr<KResourcePack> pack(definition.Pack());
    EXPECT_TRUE(pack->HasResource(Text("iconleft")));
    EXPECT_TRUE(pack->HasResource(Text("ICONLEFT")));
    // One name is a character too short and the next a character too long, so a comparison of
    // prefixes would fail here.
    EXPECT_FALSE(pack->HasResource(Text("iconlef")));
    EXPECT_FALSE(pack->HasResource(Text("iconleft2")));
}

TEST(StyleResources, StyleFolder)
{
    ReaderStyle style;
    EXPECT_EQ(style.GetStyleFolder(), KFile::JoinPath(KFile::GetSystemPath(KFile::Data), Text("KStyles")));
    style.SetStyleFolder(Text("/somewhere/else"));
    EXPECT_EQ(style.GetStyleFolder(), Text("/somewhere/else"));
}

TEST(StyleResources, ConfigureAcceptsNothingWithoutAWindow)
{
    ReaderStyle style;
    EXPECT_FALSE(style.Configure(nullptr));
}

// ---------------------------------------------------------------- where the pack comes from

TEST(StyleFile, FoundBesideTheLibraryOnly)
{
    if (KGetModule() != nullptr)
        GTEST_SKIP() << "a module exists; its built-in pack would be read first";
    KTestFiles::TestFolder folder;
    Definition definition;
    definition.Root().SetAttribute(Text("marker"), Text("beside"));
    WriteBytes(folder / KStyleFileName, definition.Bytes());

    ReaderStyle beside;
    KFindStyleFileIn(beside, Text(folder.Path()));
    EXPECT_EQ(beside.Table().GetAttributeOrDefault(Text("marker"), KString()), Text("beside"));

    // The same file in the current folder is never read; without a file beside the library there
    // is no definition.
    ASSERT_FALSE(KOS::FileExists(KExtractFilePath(KStyleModuleFile(beside)).ToUTF8() + KStyleFileName));
    // From here on the current folder holds a valid pack, so a search that used relative paths
    // would find it and raise no message.
    InFolder inside(folder.Path());
    for (void (*load)(KStyle&) : {&KFindStyleFile, &KLoadStyleResource})
    {
        ReaderStyle style;
        EXPECT_EQ(MessageOf([&] { load(style); }), "No style definition has been found.");
        EXPECT_FALSE(style.HasResources());
    }
    // The current folder is still the one with the pack, so an empty folder name must not be taken
    // to mean the current folder.
    ReaderStyle empty;
    EXPECT_EQ(MessageOf([&] { KFindStyleFileIn(empty, KString()); }), "No style definition has been found.");
}

TEST(StyleFile, DamagedFileBesideTheLibraryPassesItsError)
{
    KTestFiles::TestFolder folder;
    WriteBytes(folder / KStyleFileName, {1, 2, 3, 4, 5});
    ReaderStyle style;
    const std::string message = MessageOf([&] { KFindStyleFileIn(style, Text(folder.Path())); });
    EXPECT_NE(message, "");
    // The message must differ from the one for a missing file: a damaged pack is reported as such
    // and not passed over as if nothing had been found.
    EXPECT_NE(message, "No style definition has been found.");
    EXPECT_FALSE(style.HasResources());
}

TEST(StyleFile, ReadDefinitionWithoutAnyPack)
{
    if (KGetModule() != nullptr)
        GTEST_SKIP() << "a module exists; its built-in pack would be read";
    ReaderStyle style;
    EXPECT_EQ(MessageOf([&] { style.ReadBase(); }), "No style definition has been found.");
}

// ---------------------------------------------------------------- the plain style's fallback

TEST(PlainStyleFallback, KeepsItsTablesWhenNoPackCanBeRead)
{
    namespace T = KPlainStyleTables;
    struct Case
    {
        const char* what;
        bool withPack;
    };
    for (const Case c : {Case{"no pack", false}, Case{"pack failing half-way", true}})
    {
        // This is KPlainStyle itself and not ReaderStyle, since the fallback lies in its own
        // ReadDefinition, which ReaderStyle bypasses.
        KPlainStyle style;
        if (c.withPack)
        {
            // Read as far as the fonts, then the colours are missing.
            Definition definition;
            definition.Root().RemoveSubItems(Text("colors"));
            // These values are valid and differ from the tables. If the failed read left any of
            // them behind, the checks below would see 01020304, 2 or 77.
            definition.Root().SetAttribute(Text("maincolor0"), Text("01020304"));
            definition.Root().SetAttribute(Text("ResizeX"), Text("2"));
            definition.Root().SetAttribute(Text("deflayoutspace"), Text("77"));
            style.SetResources(definition.Pack());
        }
        style.ReadDefinition(nullptr);
        EXPECT_EQ(style.GetMainColor(0), T::MainColor0) << c.what;
        EXPECT_EQ(style.GetMainColor(1), 0u) << c.what;
        EXPECT_EQ(style.GetResizeX(), 1.0) << c.what;
        EXPECT_EQ(style.GetMetric(0), T::Metrics[0]) << c.what;
        EXPECT_EQ(style.GetColor(KStdColorText), T::Palette[KStdColorText]) << c.what;
        EXPECT_EQ(style.GetDefaultSize(KControlTypeButton).width, 80) << c.what;
        // The cursor object exists even without a pack and merely has no image; likewise the icon
        // below is an object of width 1 and not null.
        EXPECT_EQ(style.GetStdCursor(0, nullptr, 0)->GetImage(), nullptr) << c.what;
        EXPECT_EQ(style.GetStdIcon(0, nullptr, 0)->GetWidth(), 1) << c.what;
        EXPECT_TRUE(style.Font(KStdFontNormal).IsOpen()) << c.what;
        EXPECT_NEAR(style.Font(KStdFontLarge4).GetRequestedHeight(), T::Fonts[KStdFontLarge4].height, 1e-9);
    }
}

TEST(PlainStyleFallback, ReadsAUsablePack)
{
    Definition definition;
    definition.Root().SetAttribute(Text("maincolor0"), Text("01020304"));
    definition.Root().SetAttribute(Text("deflayoutspace"), Text("77"));
    KPlainStyle style;
    style.SetResources(definition.Pack());
    style.ReadDefinition(nullptr);
    EXPECT_EQ(style.GetMainColor(0), KColorFromHexText(Text("01020304")));
    // The same value 77 that the failing pack had to lose arrives here, because this definition is
    // complete and the read reaches its end.
    EXPECT_EQ(style.GetMetric(0), 77);
    EXPECT_EQ(style.GetColor(KStdColorText), KColorFromHexText(Text("0A0B0C0D")));
    EXPECT_NE(style.GetStdCursor(0, nullptr, 0)->GetImage(), nullptr);
}

// ---------------------------------------------------------------- apply actions

TEST(StyleApply, BaseSettingsReachTheTables)
{
    Definition definition;
    ReaderStyle style;
    style.Use(definition);
    style.ReadBase();
    KXMLItem settings(Text("StyleConfiguration"));
    settings.SetAttribute(Text("maincolor1"), Text("10203040"));
    settings.SetAttributeDouble(Text("ResizeX"), 2.0);
    bool accepted = false;
    KApplyBaseStyleSettings(nullptr, style, settings, accepted);
    EXPECT_TRUE(accepted);
    // No ReadBase call comes in between, so the apply function itself must read the definition
    // again after storing the settings.
    EXPECT_EQ(style.GetMainColor(1), KColorFromHexText(Text("10203040")));
    EXPECT_EQ(style.GetResizeX(), 2.0);
    EXPECT_EQ(style.GetDefaultSize(KControlTypePanel).width, 24);
}

TEST(StyleApply, FailingReadLeavesAcceptedClear)
{
    Definition definition;
    // Without iconcolor the definition cannot be read, so the apply function fails after it has
    // been given valid settings.
    definition.Root().RemoveAttribute(Text("iconcolor"));
    ReaderStyle style;
    style.Use(definition);
    KXMLItem settings(Text("StyleConfiguration"));
    bool accepted = false;
    EXPECT_EQ(MessageOf([&] { KApplyBaseStyleSettings(nullptr, style, settings, accepted); }),
              "Could not find required attribute (iconcolor).");
    // The flag started as false and must remain so: a caller may take true to mean that the new
    // settings were read completely.
    EXPECT_FALSE(accepted);
}

TEST(StyleApply, MainColoursGoIntoTheDefinition)
{
    Definition definition;
    ReaderStyle style;
    style.Use(definition);
    style.ReadBase();
    // This changes the colour held by the style; the table receives it as hex text when
    // KApplyStyleMainColors runs.
    style.SetMainColor(3, KColorFromHexText(Text("12345678")));
    bool accepted = false;
    KApplyStyleMainColors(nullptr, style, accepted);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(style.Table().GetAttributeOrDefault(Text("maincolor3"), KString()), Text("12345678"));
    // The builder sets no main colours, so this FFFFFFFF does not come from the definition as it
    // was built.
    EXPECT_EQ(style.Table().GetAttributeOrDefault(Text("maincolor0"), KString()), Text("FFFFFFFF"));
    EXPECT_EQ(style.GetMainColor(3), KColorFromHexText(Text("12345678")));
}

TEST(StyleApply, RepaintWithoutStyleOrManagerDoesNothing)
{
    KRepaintControlsOfStyle(nullptr, nullptr);
    // The list holds one null control, so the loop has to cope with null entries. There is nothing
    // to compare; the test passes if both calls return.
    KRepaintControlsOfStyle(std::vector<KControl*>{nullptr}, nullptr, nullptr);
}

}  // namespace

namespace
{

TEST(StyleFile, BuiltInPackOfTheModuleComesFirst)
{
    if (KGetModule() != nullptr)
        GTEST_SKIP() << "a module exists already";
    KEnsureModule();
    ASSERT_NE(KGetModule(), nullptr);
    // Asked while the module still exists, since it is released before the result is used.
    const bool builtIn = KGetModule()->GetResources().HasResource(Text("kstyle"));
    // A file beside the library must not be what answers.
    KTestFiles::TestFolder folder;
    // The new folder is empty, so no pack can come from the current folder either.
    InFolder inside(folder.Path());
    ReaderStyle style;
    const std::string message = MessageOf([&] { KLoadStyleResource(style); });
    const bool loaded = style.HasResources();
    // Released before the skip and the checks, so that no way out of the test below leaves a
    // module behind, which would make other tests in this process skip.
    KReleaseModuleInstance();
    if (!builtIn)
        GTEST_SKIP() << "this build embeds no style pack";
    EXPECT_EQ(message, "");
    EXPECT_TRUE(loaded);
}

}  // namespace
