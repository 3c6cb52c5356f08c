/*
 * Exercises the storage of plug-in settings in two XML documents, one shared by the maker's
 * products and one per product, first through the static Config functions and then through a small
 * plug-in. The fixture gives each test a private folder tree and collects system exception
 * reports, so a test can seed a file as raw text, call a getter or setter, and check the result,
 * the bytes on disk and the reports. Two rules run through the tests: a missing file quietly means
 * defaults, while an unreadable one means defaults in memory, a report, a refused change and an
 * untouched file. Tests that write a file directly and then call a getter also rely on the getter
 * reading the disk at that moment.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/KTestFiles.h"
#include "common/KTestHome.h"
#include "common/KTestText.h"
#include "core/KException.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSEnvironment.h"
#include "platform/os/KOSFiles.h"
#include "plugin/KAudioPlugin.h"
#include "plugin/KPluginConfiguration.h"

using KOS::ScopedEnvironmentVariable;
using KTestFiles::ReadText;
using KTestFiles::WriteText;
using Config = KPluginConfiguration;

namespace
{

using KTestText::U8;

// The sink is a plain function with no object to carry state, so the reports live in a
// function-local static. It outlasts a single test, which is why SetUp clears it.
std::vector<std::string>& Reports()
{
    static std::vector<std::string> reports;
    return reports;
}

void CollectReport(const KString& text) { Reports().push_back(U8(text)); }

// Every test runs with a private home and configuration folder.
class KPluginConfigurationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Checked first, because without a private root the paths built below would not point into
        // a test folder.
        ASSERT_FALSE(root_.Path().empty());
        Reports().clear();
        // The sink is global to the process. The previous one is kept so that TearDown can put it
        // back and later tests do not report into this list.
        previousSink_ = KSetSystemExceptionSink(CollectReport);
    }
    void TearDown() override { KSetSystemExceptionSink(previousSink_); }

    std::string MakerFolder() const { return root_ / "config/Kelvane"; }
    std::string PluginFile() const { return MakerFolder() + "/KPluginConfiguration.xml"; }
    std::string ProductFolder() const { return MakerFolder() + "/KOrvanta"; }
    std::string ProductFile() const { return ProductFolder() + "/GlobalConfiguration.xml"; }

    // Creates the parents one level at a time, then writes the text as given, without the XML
    // classes, so damaged content can be planted. Tests call it repeatedly, so CreateDirectory has
    // to succeed for a folder that already exists.
    void WritePluginFile(const std::string& text)
    {
        ASSERT_TRUE(KOS::CreateDirectory(root_ / "config"));
        ASSERT_TRUE(KOS::CreateDirectory(MakerFolder()));
        WriteText(PluginFile(), text);
    }
    void WriteProductFile(const std::string& text)
    {
        ASSERT_TRUE(KOS::CreateDirectory(root_ / "config"));
        ASSERT_TRUE(KOS::CreateDirectory(MakerFolder()));
        ASSERT_TRUE(KOS::CreateDirectory(ProductFolder()));
        WriteText(ProductFile(), text);
    }

    // Reads a written file back as a tree.
    static void Parse(const std::string& path, KXMLItem& item)
    {
        ASSERT_TRUE(item.LoadFromFile(KString::FromUTF8(path))) << path;
    }

    KTestHome::PrivateHome root_;
    KSystemExceptionSink previousSink_ = nullptr;
};

TEST_F(KPluginConfigurationTest, FilesLieInTheMakerAndProductFolders)
{
    EXPECT_EQ(U8(Config::GetPluginFile()), PluginFile());
    EXPECT_EQ(U8(Config::GetProductFile()), ProductFile());
}

TEST_F(KPluginConfigurationTest, WithoutXdgConfigHomeTheHomeConfigFolderServes)
{
    // Unset until the end of the scope, so the path has to be worked out from the home folder
    // while the test runs.
    ScopedEnvironmentVariable noConfig("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(U8(Config::GetPluginFile()), root_ / "home/.config/Kelvane/KPluginConfiguration.xml");
    ASSERT_TRUE(Config::SetSurround(true));
    EXPECT_TRUE(KOS::FileExists(root_ / "home/.config/Kelvane/KPluginConfiguration.xml"));
    EXPECT_TRUE(Config::GetSurround());
}

TEST_F(KPluginConfigurationTest, WithoutFilesTheDefaultsApplyAndNothingIsCreated)
{
    EXPECT_TRUE(Config::GetConfirmationEnabled());
    EXPECT_FALSE(Config::GetSurround());
    // Starts as true, the opposite of a cleared flag, so a read that wrote false for an absent
    // entry would show up.
    bool tablet = true;
    EXPECT_FALSE(Config::ReadTabletMode(tablet));
    EXPECT_TRUE(tablet) << "an absent entry leaves the switch alone";
    const KEditorSize size = Config::GetDefaultSize("KOrvanta");
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);
    // The argument is the mode to fall back on. With nothing stored, 2 goes in and 2 comes out.
    EXPECT_EQ(Config::GetEditorMode(2), 2);
    KXMLItem settings("Untouched");
    EXPECT_FALSE(Config::GetDefaultSettings(settings));
    EXPECT_EQ(U8(settings.GetName()), "Untouched");

    // Even the parent folder must be absent: reading may not prepare the place for a later write.
    EXPECT_FALSE(KOS::FileExists(root_ / "config"));
    EXPECT_TRUE(Reports().empty()) << "a missing file is not a failure";
}

TEST_F(KPluginConfigurationTest, SetSurroundCreatesTheSharedFileWithRootConfiguration)
{
    // No folder exists yet at this point, so the setter has to create the configuration and maker
    // folders as well as the file.
    ASSERT_TRUE(Config::SetSurround(true));
    KXMLItem written;
    Parse(PluginFile(), written);
    EXPECT_EQ(U8(written.GetName()), "Configuration");
    EXPECT_EQ(U8(written.GetAttributeOrDefault("Surround", "")), "1");
    EXPECT_NE(ReadText(PluginFile()).find("utf-8"), std::string::npos);
    EXPECT_TRUE(Config::GetSurround());

    ASSERT_TRUE(Config::SetSurround(false));
    EXPECT_FALSE(Config::GetSurround());
    KXMLItem rewritten;
    Parse(PluginFile(), rewritten);
    // False is stored as an explicit "0"; the entry is not removed.
    EXPECT_EQ(U8(rewritten.GetAttributeOrDefault("Surround", "")), "0");
}

TEST_F(KPluginConfigurationTest, SharedEntriesRoundTrip)
{
    ASSERT_TRUE(Config::SetConfirmationEnabled(false));
    ASSERT_TRUE(Config::WriteTabletMode(true));
    EXPECT_FALSE(Config::GetConfirmationEnabled());
    // Set to the opposite of the stored value before the first read. The second read then reuses
    // the variable while it holds true, so both reads have to assign it.
    bool tablet = false;
    ASSERT_TRUE(Config::ReadTabletMode(tablet));
    EXPECT_TRUE(tablet);
    ASSERT_TRUE(Config::WriteTabletMode(false));
    ASSERT_TRUE(Config::ReadTabletMode(tablet));
    EXPECT_FALSE(tablet);
    EXPECT_FALSE(Config::GetConfirmationEnabled()) << "one change keeps the other entries";
}

TEST_F(KPluginConfigurationTest, OtherEntriesOfADocumentSurviveARewrite)
{
    // Seeds an attribute and a child element that the setter under test does not touch. Setting
    // Surround has to load the whole document, change one attribute and write the rest back.
    WritePluginFile("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                    "<Configuration Server=\"https://example.invalid\" ConfirmationEnabled=\"0\">"
                    "<Other Name=\"kept\"/></Configuration>\n");
    ASSERT_TRUE(Config::SetSurround(true));
    KXMLItem written;
    Parse(PluginFile(), written);
    EXPECT_EQ(U8(written.GetAttributeOrDefault("Server", "")), "https://example.invalid");
    EXPECT_EQ(U8(written.GetAttributeOrDefault("ConfirmationEnabled", "")), "0");
    EXPECT_EQ(U8(written.GetAttributeOrDefault("Surround", "")), "1");
    const KXMLItem* other = written.FindSubItem("Other");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(U8(other->GetAttributeOrDefault("Name", "")), "kept");
}

TEST_F(KPluginConfigurationTest, AFileWithAnotherRootIsReadAndWrittenBackAsConfiguration)
{
    // The root's name is not a condition for reading, so Surround counts here. The next write
    // keeps the attributes and renames the root.
    WritePluginFile("<Settings Surround=\"1\"/>");
    EXPECT_TRUE(Config::GetSurround());
    ASSERT_TRUE(Config::SetConfirmationEnabled(false));
    KXMLItem written;
    Parse(PluginFile(), written);
    EXPECT_EQ(U8(written.GetName()), "Configuration");
    EXPECT_EQ(U8(written.GetAttributeOrDefault("Surround", "")), "1");
}

TEST_F(KPluginConfigurationTest, DefaultSizeIsKeyedByTheCompactName)
{
    ASSERT_TRUE(Config::SetDefaultSize("KOrvanta", 820, 560));
    KXMLItem written;
    Parse(ProductFile(), written);
    EXPECT_EQ(U8(written.GetName()), "Configuration");
    // The attribute name is "DefaultSize" followed by the product's compact name, and the value is
    // width, comma, height. Several products can thus keep sizes in one document, and asking for
    // another name gives 0 by 0.
    EXPECT_EQ(U8(written.GetAttributeOrDefault("DefaultSizeKOrvanta", "")), "820,560");

    KEditorSize size = Config::GetDefaultSize("KOrvanta");
    EXPECT_EQ(size.width, 820);
    EXPECT_EQ(size.height, 560);
    size = Config::GetDefaultSize("OtherProduct");
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);

    ASSERT_TRUE(Config::ResetDefaultSize("KOrvanta"));
    size = Config::GetDefaultSize("KOrvanta");
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);
    KXMLItem reset;
    Parse(ProductFile(), reset);
    // A negative index means the attribute is absent. Reset removes the entry instead of storing
    // "0,0", although the getter returns 0 by 0 in both situations.
    EXPECT_LT(reset.FindAttribute("DefaultSizeKOrvanta"), 0);
}

TEST_F(KPluginConfigurationTest, StoredSizeTextsReadWithCommaOrSemicolon)
{
    struct Case
    {
        const char* text;
        int32_t width;
        int32_t height;
    };
    // Each number is judged separately once a separator is found: "640;-20" keeps the width 640
    // and turns the height into 0. Without a comma or semicolon, as in "800" or "800x600", neither
    // number is taken, so "800" does not give a width of 800.
    const Case cases[] = {
        {"800,600", 800, 600}, {"800;600", 800, 600},
        {"640;-20", 640, 0},  // negative: none
        {"800", 0, 0},         {"", 0, 0},
        {"800x600", 0, 0},
    };
    for (const Case& c : cases)
    {
        // The file is replaced for each case within one test, so a size remembered from the case
        // before would fail the checks.
        WriteProductFile(std::string("<Configuration DefaultSizeKOrvanta=\"") + c.text + "\"/>");
        const KEditorSize size = Config::GetDefaultSize("KOrvanta");
        EXPECT_EQ(size.width, c.width) << c.text;
        EXPECT_EQ(size.height, c.height) << c.text;
    }
}

TEST_F(KPluginConfigurationTest, EditorModeByName)
{
    // The file holds the mode as a name while callers use an index: "Knobs" is 1 and "Buttons" is
    // 2. The fallback passed in differs from the expected index, so a pass cannot come from the
    // fallback.
    WriteProductFile("<Configuration EditorMode=\"Knobs\"/>");
    EXPECT_EQ(Config::GetEditorMode(0), 1);
    WriteProductFile("<Configuration EditorMode=\"Dials\"/>");
    EXPECT_EQ(Config::GetEditorMode(2), 2) << "an unknown name gives the current mode";
    WriteProductFile("<Configuration/>");
    EXPECT_EQ(Config::GetEditorMode(1), 1);

    ASSERT_TRUE(Config::SetEditorMode(2));
    KXMLItem written;
    Parse(ProductFile(), written);
    EXPECT_EQ(U8(written.GetAttributeOrDefault("EditorMode", "")), "Buttons");
    EXPECT_EQ(Config::GetEditorMode(0), 2);
    // Valid indexes are 0 to 2. A refused index must leave the stored mode alone, so the next read
    // still gives 2.
    EXPECT_FALSE(Config::SetEditorMode(3)) << "there is no fourth mode";
    EXPECT_EQ(Config::GetEditorMode(0), 2);
    EXPECT_EQ(Config::FindEditorMode("sliders"), 0);
}

TEST_F(KPluginConfigurationTest, DefaultSettingsAreEmbeddedCompressedAndReadBack)
{
    KXMLItem settings("Settings");
    settings.SetAttribute("Version", "3");
    KXMLItem* band = settings.AddSubItem("Band");
    // -3.5 has an exact binary form, which lets the check after loading compare with plain
    // equality.
    band->SetAttributeDouble("Gain", -3.5);
    // These characters have a meaning in XML. They must survive being escaped inside the settings,
    // compressed, written as hexadecimal text and unpacked again.
    band->SetText("text & <markup>");
    // Written first so that the same document already holds an entry which saving the settings
    // could lose.
    ASSERT_TRUE(Config::SetDefaultSize("KOrvanta", 700, 500));
    ASSERT_TRUE(Config::SetDefaultSettings(settings));

    KXMLItem written;
    Parse(ProductFile(), written);
    const KXMLItem* stored = written.FindSubItem("DefaultSettings");
    ASSERT_NE(stored, nullptr);
    const std::string hex = U8(stored->GetText());
    ASSERT_GE(hex.size(), 4u);
    EXPECT_EQ(hex.substr(0, 2), "78") << "a zlib stream in hexadecimal";
    // Only digits and upper-case letters are accepted, so a change to lower-case hexadecimal would
    // fail here.
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(U8(written.GetAttributeOrDefault("DefaultSizeKOrvanta", "")), "700,500") << "the size survives";

    // Named differently from the saved tree, because loading must replace the root's name along
    // with its content.
    KXMLItem loaded("Other");
    ASSERT_TRUE(Config::GetDefaultSettings(loaded));
    EXPECT_EQ(U8(loaded.GetName()), "Settings");
    EXPECT_EQ(U8(loaded.GetAttributeOrDefault("Version", "")), "3");
    const KXMLItem* loadedBand = loaded.FindSubItem("Band");
    ASSERT_NE(loadedBand, nullptr);
    EXPECT_EQ(loadedBand->GetAttributeDoubleOrDefault("Gain", 0), -3.5);
    EXPECT_EQ(U8(loadedBand->GetText()), "text & <markup>");

    // Saving again replaces the stored settings instead of adding a second copy.
    settings.SetAttribute("Version", "4");
    ASSERT_TRUE(Config::SetDefaultSettings(settings));
    KXMLItem rewritten;
    Parse(ProductFile(), rewritten);
    // Counts the children of that name directly; FindSubItem returns a single item and could not
    // reveal a duplicate.
    int count = 0;
    for (const KXMLItem* child : rewritten.GetSubItems())
        count += U8(child->GetName()) == "DefaultSettings";
    EXPECT_EQ(count, 1);
    ASSERT_TRUE(Config::GetDefaultSettings(loaded));
    EXPECT_EQ(U8(loaded.GetAttributeOrDefault("Version", "")), "4");
}

TEST_F(KPluginConfigurationTest, DamagedDefaultSettingsLeaveTheTargetAlone)
{
    // All three documents are well-formed XML, so the failure lies in the payload: hexadecimal
    // digits that give no settings, text that is not hexadecimal, and an empty element.
    const char* damaged[] = {
        "<Configuration><DefaultSettings>789C00FF</DefaultSettings></Configuration>",
        "<Configuration><DefaultSettings>not hexadecimal</DefaultSettings></Configuration>",
        "<Configuration><DefaultSettings/></Configuration>",
    };
    for (const char* text : damaged)
    {
        WriteProductFile(text);
        // The name and the attribute act as markers. Decoding has to succeed completely before the
        // caller's tree is touched, otherwise a plug-in could be left with half of its settings.
        KXMLItem target("Untouched");
        target.SetAttribute("Keep", "yes");
        EXPECT_FALSE(Config::GetDefaultSettings(target)) << text;
        EXPECT_EQ(U8(target.GetName()), "Untouched") << text;
        EXPECT_EQ(U8(target.GetAttributeOrDefault("Keep", "")), "yes") << text;
    }
}

TEST_F(KPluginConfigurationTest, LoadKeepsTheElementAndNamesItConfigurationOnFailure)
{
    KXMLItem element("Anything");
    element.SetAttribute("Before", "1");
    // Missing and Unreadable are separate results because callers treat them differently: a
    // missing file may be created, an unreadable one must not be replaced. In both cases the
    // element keeps its attributes and only its name changes.
    EXPECT_EQ(Config::Load(KString::FromUTF8(PluginFile()), element), Config::Status::Missing);
    EXPECT_EQ(U8(element.GetName()), "Configuration");
    EXPECT_EQ(U8(element.GetAttributeOrDefault("Before", "")), "1");

    // The text breaks off after a complete Surround attribute. A loader that filled the target
    // while parsing would leave that attribute behind.
    WritePluginFile("<Configuration Surround=\"1\"><Half");
    KXMLItem damaged("Anything");
    damaged.SetAttribute("Before", "1");
    KString reason;
    EXPECT_EQ(Config::Load(KString::FromUTF8(PluginFile()), damaged, &reason), Config::Status::Unreadable);
    EXPECT_EQ(U8(damaged.GetName()), "Configuration");
    EXPECT_EQ(U8(damaged.GetAttributeOrDefault("Before", "")), "1");
    EXPECT_LT(damaged.FindAttribute("Surround"), 0) << "nothing of the half-read file is taken";
    EXPECT_FALSE(reason.IsEmpty());
}

// A damaged or unreadable file: defaults in memory, a report, the file kept
// byte for byte, and the other file unaffected.
TEST_F(KPluginConfigurationTest, UnreadableSharedFileIsKeptReportedAndDefaulted)
{
    // The binary entry passes its length of 8 because it contains a zero byte; built from the
    // pointer alone, the string would end after six bytes.
    const std::string contents[] = {
        "<Configuration Surround=\"1\" ConfirmationEnabled=\"0\"",                     // cut short
        "this is not XML at all", std::string("\x78\xDA\x01\x02\x03\xFF\x00\x10", 8),  // binary junk
        "<Configuration><A></B></Configuration>",                                      // mismatched tags
    };
    for (const std::string& text : contents)
    {
        WritePluginFile(text);
        Reports().clear();

        // The first text contains Surround="1" and ConfirmationEnabled="0", yet the results are
        // the defaults false and true. Nothing may be salvaged from the part before the damage.
        EXPECT_FALSE(Config::GetSurround());
        EXPECT_TRUE(Config::GetConfirmationEnabled());
        ASSERT_FALSE(Reports().empty()) << "the failure is reported";
        // The report has to contain the full path, so that the user can find the damaged file.
        EXPECT_NE(Reports().front().find(PluginFile()), std::string::npos) << Reports().front();

        // A setter loads before it saves. If it went on with defaults after a failed load, the
        // write would wipe out whatever could still be repaired by hand.
        EXPECT_FALSE(Config::SetSurround(true)) << "the change is refused";
        EXPECT_FALSE(Config::WriteTabletMode(true));
        EXPECT_EQ(ReadText(PluginFile()), text) << "the file is never overwritten";

        // The product's file is a separate matter.
        ASSERT_TRUE(Config::SetEditorMode(1));
        EXPECT_EQ(Config::GetEditorMode(0), 1);
        EXPECT_EQ(ReadText(PluginFile()), text);
    }
}

TEST_F(KPluginConfigurationTest, UnreadableProductFileNeverCostsTheSharedFile)
{
    // Both values differ from their defaults, so a shared file that was reset or ignored would be
    // noticed at the end.
    ASSERT_TRUE(Config::SetSurround(true));
    ASSERT_TRUE(Config::SetConfirmationEnabled(false));
    const std::string shared = ReadText(PluginFile());

    const std::string damaged = "<Configuration EditorMode=\"Knobs\"><DefaultSettings>78</Other></Configuration>";
    WriteProductFile(damaged);
    Reports().clear();
    // "Knobs" would be 1 and stands before the mismatched tag, but the whole document is rejected,
    // so the fallback 2 comes back.
    EXPECT_EQ(Config::GetEditorMode(2), 2);
    KXMLItem settings("Untouched");
    EXPECT_FALSE(Config::GetDefaultSettings(settings)) << "start-up goes on without default settings";
    EXPECT_EQ(U8(settings.GetName()), "Untouched");
    EXPECT_EQ(Config::GetDefaultSize("KOrvanta").width, 0);
    EXPECT_FALSE(Reports().empty());

    EXPECT_FALSE(Config::SetDefaultSize("KOrvanta", 10, 10));
    EXPECT_FALSE(Config::SetDefaultSettings(KXMLItem("Settings")));
    EXPECT_FALSE(Config::ResetDefaultSize("KOrvanta"));
    EXPECT_EQ(ReadText(ProductFile()), damaged);

    EXPECT_EQ(ReadText(PluginFile()), shared);
    EXPECT_TRUE(Config::GetSurround());
    EXPECT_FALSE(Config::GetConfirmationEnabled());
}

TEST_F(KPluginConfigurationTest, AFolderInPlaceOfTheFileIsUnreadableAndKept)
{
    ASSERT_TRUE(KOS::CreateDirectory(root_ / "config"));
    ASSERT_TRUE(KOS::CreateDirectory(MakerFolder()));
    // The path exists but cannot be read as a file. It must count as unreadable, not missing, or
    // the setter would try to put a file in its place.
    ASSERT_TRUE(KOS::CreateDirectory(PluginFile()));
    WriteText(PluginFile() + "/inside", "x");

    EXPECT_FALSE(Config::GetSurround());
    EXPECT_FALSE(Reports().empty());
    EXPECT_FALSE(Config::SetSurround(true));
    EXPECT_TRUE(KOS::IsDirectory(PluginFile()));
    EXPECT_EQ(ReadText(PluginFile() + "/inside"), "x");
}

TEST_F(KPluginConfigurationTest, SaveRefusesToReplaceAnUnreadableFileWhateverTheCallerLoaded)
{
    WritePluginFile("<Configuration");
    KXMLItem element("Configuration");
    element.SetAttribute("Surround", "1");
    try
    {
        // Save looks at the file on disk itself and does not rely on the caller having loaded it.
        // It raises a KException where the setters return false; the try block is used so that the
        // message can be checked too.
        Config::Save(KString::FromUTF8(PluginFile()), element);
        ADD_FAILURE() << "nothing raised";
    }
    catch (const KException& e)
    {
        EXPECT_NE(U8(e.GetMessage()).find("kept unchanged"), std::string::npos) << U8(e.GetMessage());
    }
    EXPECT_EQ(ReadText(PluginFile()), "<Configuration");
}

TEST_F(KPluginConfigurationTest, AnEmptyFileHoldsNothingAndIsReplaced)
{
    // A file of zero length counts as holding nothing, not as damaged: no report is made and the
    // setter may write over it.
    WritePluginFile("");
    EXPECT_FALSE(Config::GetSurround());
    EXPECT_TRUE(Reports().empty());
    ASSERT_TRUE(Config::SetSurround(true));
    EXPECT_TRUE(Config::GetSurround());
}

TEST_F(KPluginConfigurationTest, SavingLeavesNoTemporaryFilesBehind)
{
    // The saves alternate between the two documents and replace existing files. Surround goes 1,
    // 0, 1, 0, 1 and the mode 0, 1, 2, 0, 1.
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_TRUE(Config::SetSurround(i % 2 == 0));
        ASSERT_TRUE(Config::SetEditorMode(i % 3));
    }
    std::vector<KOS::DirEntry> entries;
    ASSERT_TRUE(KOS::ListDirectory(MakerFolder(), entries));
    // The exact count catches leftovers under any name. The indexes below also depend on the
    // listing order, with the folder KOrvanta before the file.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "KOrvanta");
    EXPECT_EQ(entries[1].name, "KPluginConfiguration.xml");
    ASSERT_TRUE(KOS::ListDirectory(ProductFolder(), entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "GlobalConfiguration.xml");
}

TEST_F(KPluginConfigurationTest, AWriteFailureIsReportedAndKeepsTheOldFile)
{
    // This also creates the maker folder, which the blocking file below needs.
    ASSERT_TRUE(Config::SetSurround(true));
    const std::string before = ReadText(PluginFile());
    // A plain file where the product folder belongs: the product file cannot be made.
    WriteText(ProductFolder(), "in the way");
    Reports().clear();
    EXPECT_FALSE(Config::SetEditorMode(1));
    EXPECT_FALSE(Reports().empty()) << "the failure is reported";
    EXPECT_EQ(ReadText(ProductFolder()), "in the way");
    // The mode 1 was not stored, so the fallback 0 is returned; the failed change must not linger
    // in memory.
    EXPECT_EQ(Config::GetEditorMode(0), 0);
    EXPECT_EQ(ReadText(PluginFile()), before);
    EXPECT_TRUE(Config::GetSurround());
}

// ---------------------------------------------------------------- the plug-in's operations

// A window system that only knows its desktop.
class DesktopOnly : public KAudioPluginEditorHost
{
public:
    explicit DesktopOnly(int32_t width) : width_(width) {}
    bool IsAvailable() const override { return true; }
    bool Initialize() override { return true; }
    void* CreateWindow(KAudioPlugin::KEditor&) override { return nullptr; }
    void AttachWindow(void*, void*) override {}
    void ShowWindow(void*, bool) override {}
    void ResizeWindow(void*, int32_t, int32_t) override {}
    void DestroyWindow(void*) noexcept override {}
    void RequestUpdate() override {}
    int32_t GetDesktopWidth() const override { return width_; }

private:
    int32_t width_;
};

// A plug-in whose whole state is one number.
class StatePlugin : public KAudioPlugin
{
public:
    StatePlugin() { productName = "KOr vanta"; }  // compact name "KOrvanta"
    // Serves both directions: the context tells whether gain is written to the current item or
    // read from it. When reading, an absent attribute keeps the present gain. The counter lets a
    // test prove that a failed load did not get this far.
    void Store(KXMLStorage& context) override
    {
        KXMLItem* item = context.GetCurrentItem();
        if (context.IsStoring())
            item->SetAttributeDouble("Gain", gain);
        else
            gain = item->GetAttributeDoubleOrDefault("Gain", gain);
        ++stores;
        KAudioPlugin::Store(context);
    }
    double gain = 0.0;
    int stores = 0;
};

TEST_F(KPluginConfigurationTest, TheDefaultSizeIsLimitedToTheDesktop)
{
    StatePlugin plugin;
    // The size is stored as given and limited when read. That is why the same stored 5000 first
    // comes back whole and then, with a desktop 1920 wide, as 1888, which is 32 less than the
    // desktop.
    plugin.SetDefaultSize(5000, 800);
    EXPECT_EQ(plugin.GetDefaultSize(), (KEditorSize{5000, 800})) << "no window system: no limit";
    DesktopOnly desktop(1920);
    plugin.editorHost = &desktop;
    EXPECT_EQ(plugin.GetDefaultSize(), (KEditorSize{1888, 800}));
    plugin.SetDefaultSize(700, 3000);
    EXPECT_EQ(plugin.GetDefaultSize(), (KEditorSize{700, 3000})) << "the height is not limited";
    plugin.ResetDefaultSize();
    EXPECT_EQ(plugin.GetDefaultSize(), (KEditorSize{0, 0}));
    // The plug-in does not get to keep a pointer to the local host: desktop is declared later and
    // so is destroyed before plugin.
    plugin.editorHost = nullptr;
}

TEST_F(KPluginConfigurationTest, TabletModeSetsTheFrameworkSwitchOnlyWhenStored)
{
    StatePlugin plugin;
    // The switch is global to the process, so its value is saved here and restored at the end to
    // keep other tests independent.
    const bool before = KGetTabletMode();
    KSetTabletMode(true);
    plugin.GetTabletMode();
    EXPECT_TRUE(KGetTabletMode()) << "an absent entry keeps the switch";
    // Stores the switch's current value, true. Clearing the switch afterwards shows that the next
    // read really brings the value back from the file.
    plugin.SetTabletMode();
    KSetTabletMode(false);
    plugin.GetTabletMode();
    EXPECT_TRUE(KGetTabletMode()) << "the stored value comes back";
    WritePluginFile("<Configuration TabletMode=\"0\"/>");
    plugin.GetTabletMode();
    EXPECT_FALSE(KGetTabletMode());
    KSetTabletMode(before);
}

TEST_F(KPluginConfigurationTest, EditorModeOfThePlugin)
{
    StatePlugin plugin;
    plugin.editorMode = 2;
    // Nothing is stored yet, so the plug-in's own editorMode serves as the fallback. Once 1 is
    // stored, the file wins over the member, which stays 2.
    EXPECT_EQ(plugin.GetEditorMode(), 2);
    plugin.SetEditorMode(1);
    EXPECT_EQ(plugin.GetEditorMode(), 1);
    EXPECT_EQ(plugin.editorMode, 2) << "writing the file does not switch the editor";
}

TEST_F(KPluginConfigurationTest, DefaultSettingsOfThePluginRoundTrip)
{
    StatePlugin plugin;
    EXPECT_FALSE(plugin.LoadDefaultSettings()) << "none stored yet";
    EXPECT_EQ(plugin.stores, 0) << "the plug-in is left unchanged";

    plugin.gain = -6.5;
    // Runs the plug-in's Store in the writing direction into a tree named "Settings" and saves
    // that tree as the product's default settings.
    plugin.SetDefaultSettingsToCurrent();
    KXMLItem stored;
    ASSERT_TRUE(Config::GetDefaultSettings(stored));
    EXPECT_EQ(U8(stored.GetName()), "Settings");

    // A second instance starts with gain 0, so -6.5 can only have come from the file.
    StatePlugin fresh;
    EXPECT_TRUE(fresh.LoadDefaultSettings());
    EXPECT_EQ(fresh.gain, -6.5);
}

TEST_F(KPluginConfigurationTest, ADamagedProductFileNeverStopsAnInstanceFromStarting)
{
    const std::string damaged = "<Configuration><DefaultSettings>78DA</Wrong>";
    WriteProductFile(damaged);
    StatePlugin plugin;
    plugin.gain = 1.5;
    // Loading returns false before Store could change gain, so the instance carries on with the
    // values it already has.
    EXPECT_FALSE(plugin.LoadDefaultSettings());
    EXPECT_EQ(plugin.gain, 1.5);
    EXPECT_EQ(plugin.GetEditorMode(), 0);
    plugin.SetDefaultSettingsToCurrent();  // refused, reported, file kept
    plugin.SetDefaultSize(10, 10);
    // The file's bytes are the proof that both changes above were refused.
    EXPECT_EQ(ReadText(ProductFile()), damaged);
    EXPECT_FALSE(Reports().empty());
}

TEST_F(KPluginConfigurationTest, LoadAndSaveTheDocumentsThroughThePlugin)
{
    StatePlugin plugin;
    KXMLItem element("Whatever");
    element.SetAttribute("Surround", "1");
    // The element is passed by reference and renamed to the fixed root name, which the caller sees
    // after the call.
    plugin.SavePluginConfiguration(element);
    EXPECT_EQ(U8(element.GetName()), "Configuration");
    EXPECT_TRUE(plugin.GetSurround());
    // Adds to the document just saved, so the load below has to find an entry the element never
    // contained.
    plugin.SetConfirmationEnabled(false);

    KXMLItem loaded("Other");
    plugin.LoadPluginConfiguration(loaded);
    EXPECT_EQ(U8(loaded.GetAttributeOrDefault("ConfirmationEnabled", "")), "0");
    EXPECT_FALSE(plugin.GetConfirmationEnabled());

    KXMLItem product("Configuration");
    product.SetAttribute("EditorMode", "Knobs");
    plugin.SaveProductConfiguration(product);
    EXPECT_EQ(plugin.GetEditorMode(), 1);
    KXMLItem back;
    plugin.LoadProductConfiguration(back);
    EXPECT_EQ(U8(back.GetAttributeOrDefault("EditorMode", "")), "Knobs");
}

TEST_F(KPluginConfigurationTest, APresetListReplacesTheBuiltInOneOnlyWhenReadable)
{
    StatePlugin plugin;
    ASSERT_TRUE(KOS::CreateDirectory(root_ / "presets"));
    const std::string good = root_ / "presets/list.xml";
    // Three children, of which the one named "other" is skipped, so the list ends up with two
    // presets in document order.
    WriteText(good, "<presets><preset name=\"A\"/><other/><preset name=\"B\"/></presets>");
    plugin.LoadPresetList(KString::FromUTF8(good));
    // Fatal on a mismatch, because the lines below index into the list.
    ASSERT_EQ(plugin.presetList.Count(), 2);
    EXPECT_EQ(U8(plugin.presetList[0]->GetAttributeOrDefault("name", "")), "A");
    EXPECT_EQ(U8(plugin.presetList[1]->GetAttributeOrDefault("name", "")), "B");

    const std::string bad = root_ / "presets/bad.xml";
    // Cut off inside the first preset. The old list may be given up only once the new file has
    // been parsed, so neither this file nor a missing one changes it.
    WriteText(bad, "<presets><preset name=");
    plugin.LoadPresetList(KString::FromUTF8(bad));
    plugin.LoadPresetList(KString::FromUTF8(root_ / "presets/missing.xml"));
    ASSERT_EQ(plugin.presetList.Count(), 2) << "the list stays as it was";
    EXPECT_EQ(U8(plugin.presetList[1]->GetAttributeOrDefault("name", "")), "B");
}

}  // namespace
