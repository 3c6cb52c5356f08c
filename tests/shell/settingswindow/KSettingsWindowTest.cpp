// The product's settings window over the real equalizer, opened from the main menu's command and
// driven by posted clicks: the protection boxes against the loaded LFO block size, the online
// exchange switch and the other maker-wide switches as they land in "KPluginConfiguration.xml"
// (written by replacing the file, a damaged file kept and its defaults shown), surround off and
// on with the surround window, the channel-mode boxes with the header's caption, and the window's
// lifecycle: one at a time, replaced, closed, and gone with the editor.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/KTestProductEditor.h"
#include "common/KTestXML.h"
#include "io/KNetWorker.h"
#include "io/KXMLItem.h"
#include "plugin/KMakerServer.h"
#include "plugin/KPluginConfiguration.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "shell/KKelvaneAudioEffectPluginSettingsWindow.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KNetworkJob.h"
#include "ui/controls/KStatic.h"
#include "ui/window/KWindows.h"

namespace
{

using Product = KKelvaneAudioEffectPlugin;
using Settings = KKelvaneAudioEffectPlugin::SettingsWindow;
using Surround = KKelvaneAudioEffectPlugin::SettingsWindow::SurroundSettingsWindow;
using KTestXML::Attr;

// Reads in binary, so that comparisons with ReadAll are byte for byte. A file that cannot be
// opened gives an empty string and no error, so only a non-empty expected text also proves that
// the file exists.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteAll(const std::string& path, const std::string& text)
{
    // The configuration's directory may not exist before the first write. An existing one is
    // accepted, and a real failure throws and fails the test. The unnamed stream below closes at
    // the end of its statement, so the file is complete when a host is opened next.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Counts window objects in the window manager by their id. The host's own pointer only tells which
// window it refers to; this count also finds a window that was left behind after the pointer was
// cleared or moved on.
int32_t RootsNamed(const char* id)
{
    int32_t count = 0;
    // The window manager goes with the last editor, and every window with it.
    KWindows* windows = KGetWindows();
    // No manager counts as no windows, so the check also works once the last host is gone, as in
    // HostGoingWithTheWindowOpen.
    if (windows == nullptr)
        return 0;
    for (KControl* root : windows->GetRootWindows())
        if (root->GetId() == KString(id))
            ++count;
    return count;
}

// The index of the group's checked box; -1 when none is on; -2 when more than one is.
int32_t CheckedIndex(const KRadioGroup& group)
{
    // The first checked box replaces -1 by its index, and each further one gives -2, because found
    // is no longer -1. Boxes 1 and 3 on: -1, then 1, then -2; a third one stays at -2.
    int32_t found = -1;
    const KList<KCheckBox*>& boxes = group.GetBoxes();
    for (int32_t i = 0; i < boxes.Count(); ++i)
        if (boxes[i]->GetState() == KCheckBoxStateOn)
            found = found == -1 ? i : -2;
    return found;
}

class SettingsWindowTest;
// The surround runner is a static function and cannot carry its fixture, so it reaches the running
// test through this pointer. It is set from SetUp to TearDown, and RunSurround uses it without a
// null check.
SettingsWindowTest* current = nullptr;

class SettingsWindowTest : public KTestProductEditor::Fixture
{
protected:
    void SetUp() override
    {
        KTestProductEditor::Fixture::SetUp();
        // The tablet mode is global, not part of a host, and one test switches it on. It is reset
        // before and after each test so that the order of the tests does not matter.
        KSetTabletMode(false);
        current = this;
        // The runner is shared by all settings windows, so the one found here is kept for TearDown
        // to put back.
        previousRunner_ = Settings::SetSurroundWindowRunner(&RunSurround);
        surroundRuns_ = 0;
    }
    void TearDown() override
    {
        // The runner goes back before the base class tears down, and current is cleared only after
        // that, so RunSurround cannot be entered with a null fixture.
        Settings::SetSurroundWindowRunner(previousRunner_);
        KTestProductEditor::Fixture::TearDown();
        current = nullptr;
        KSetTabletMode(false);
    }

    static std::string ConfigurationPath() { return KPluginConfiguration::GetPluginFile().ToUTF8(); }
    // Loads the file anew at each call, so the answer is what is on disk and not what the host
    // holds in memory. A file that does not parse gives a text that no test expects as a value.
    static std::string Configured(const char* key)
    {
        KXMLItem document;
        if (!document.LoadFromFile(KPluginConfiguration::GetPluginFile()))
            return "<unreadable>";
        return Attr(document, key);
    }

    // The main menu's "Settings" command, as the menu runs it.
    Settings* OpenSettings(Product& host)
    {
        host.ExecuteMainMenuCommand(Product::MenuSettings);
        Pump();
        // The host keeps the window; the caller only borrows it. Opening again may replace the
        // window, so tests take the pointer afresh after each call and drop the old one.
        return host.settingsWindow.window;
    }
    // A click on the box's check mark.
    void Toggle(KCheckBox* box)
    {
        // A fatal failure here leaves only this helper, and the calling test runs on. Tests that
        // use the box afterwards therefore assert the pointer themselves.
        ASSERT_NE(box, nullptr);
        // Four units from the left edge, where the mark is, and halfway down: a box 18 high is
        // clicked at (4, 9).
        Click(box, 4, box->GetEffectiveHeight() / 2);
    }
    static std::string Text(KControl* control)
    {
        auto* content = dynamic_cast<KControlContent*>(control);
        return content != nullptr ? content->GetContent().GetText().ToUTF8() : std::string("<none>");
    }

    // The surround window as the settings window runs it: shown over its owner, the test's step,
    // then closed.
    static int32_t RunSurround(Surround& window, KControl* owner)
    {
        ++current->surroundRuns_;
        window.Show(owner);
        current->Pump();
        // The step is optional, and calling an empty std::function would throw. It runs after the
        // pump, so it meets a window whose posted work has been handled.
        if (current->surroundStep_)
            current->surroundStep_(window);
        window.Close(0);
        current->Pump();
        return 0;
    }

    int32_t surroundRuns_ = 0;
    // Steps capture the test's local variables by reference, so a step may only run while that
    // test's body does. It has to be set before the click that opens the surround window.
    std::function<void(Surround&)> surroundStep_;

private:
    Settings::SurroundWindowRunner previousRunner_ = nullptr;
};

// ---------------------------------------------------------------- automation protection

TEST_F(SettingsWindowTest, ProtectionBoxesShowTheLoadedBlockSize)
{
    struct Case
    {
        const char* size;
        int32_t checked;  // -1: none
    };
    // The index follows the order 2048, 256, 32, 8, 1. Sizes without a box of their own check
    // none: 64 lies between 256 and 32 and must not be shown as either of them.
    const Case cases[] = {{"2048", 0}, {"256", 1}, {"32", 2}, {"8", 3}, {"1", 4}, {"100", -1}, {"64", -1}};
    Product& host = Open();
    for (const Case& c : cases)
    {
        auto state = KTestXML::ParseXml(std::string("<settings MaxLFOBlockSize=\"") + c.size + "\"/>");
        host.LoadStateFrom(*state);
        Settings* window = OpenSettings(host);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->GetProtectionGroup().GetBoxes().Count(), Settings::ProtectionLevelCount);
        EXPECT_EQ(CheckedIndex(window->GetProtectionGroup()), c.checked) << c.size;
    }
}

TEST_F(SettingsWindowTest, ProtectionBoxSetsTheBlockSizeFromAnUnknownOne)
{
    Product& host = Open();
    // With 100 loaded no box is on, so the first click has to select a level from nothing instead
    // of moving an existing check.
    auto state = KTestXML::ParseXml("<settings MaxLFOBlockSize=\"100\"/>");
    host.LoadStateFrom(*state);
    Settings* window = OpenSettings(host);
    ASSERT_NE(window, nullptr);
    const int32_t values[Settings::ProtectionLevelCount] = {2048, 256, 32, 8, 1};
    // The levels go both up and down and end at 3, which stands for 8; that is the value the
    // stored state must hold below.
    for (int32_t level : {1, 0, 4, 3})
    {
        Toggle(window->GetProtectionGroup().GetBoxes()[level]);
        EXPECT_EQ(CheckedIndex(window->GetProtectionGroup()), level);
        EXPECT_EQ(host.maxLFOBlockSize, values[level]);
        EXPECT_EQ(host.interpolationBlockSize, values[level]);
    }
    auto saved = std::make_unique<KXMLItem>(KString("settings"));
    // The storage works on the item through a plain pointer, so the item has to outlive it.
    KXMLStorage context(saved.get(), 1);
    host.Store(context);
    EXPECT_EQ(Attr(*saved, "MaxLFOBlockSize"), "8");
}

// ---------------------------------------------------------------- the general switches

TEST_F(SettingsWindowTest, UncheckingTheExchangeEmptiesItsAddressAndWritesZero)
{
    // Written before Open so that the host starts with the exchange on. The assertion on the
    // address shows that the file was read; without it the later check for an empty address would
    // prove nothing.
    WriteAll(ConfigurationPath(), "<Configuration OnlinePresetExchange=\"1\"/>");
    Product& host = Open();
    ASSERT_FALSE(host.presetManager.exchangeURL.IsEmpty());
    Settings* window = OpenSettings(host);
    ASSERT_NE(window, nullptr);
    KCheckBox* box = window->GetExchangeBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetState(), KCheckBoxStateOn);

    Toggle(box);
    EXPECT_EQ(box->GetState(), KCheckBoxStateOff);
    EXPECT_TRUE(host.presetManager.exchangeURL.IsEmpty());
    EXPECT_EQ(Configured("OnlinePresetExchange"), "0");

    Toggle(box);
    EXPECT_EQ(host.presetManager.exchangeURL.ToUTF8(), KMakerServer::GetExchangePageURL().ToUTF8());
    EXPECT_EQ(Configured("OnlinePresetExchange"), "1");

    // A new window shows the switch as it is now.
    Toggle(box);
    window = OpenSettings(host);
    EXPECT_EQ(window->GetExchangeBox()->GetState(), KCheckBoxStateOff);
}

TEST_F(SettingsWindowTest, SwitchesStartFromTheSettingsAndWriteTheirKeys)
{
    Product& host = Open();
    Settings* window = OpenSettings(host);
    ASSERT_NE(window, nullptr);
    struct Case
    {
        const char* id;
        int32_t initial;
        // Without a key the switch is judged by its live setting and by the box in the next window
        // only.
        const char* key;  // null: not in the configuration
        const char* toggled;
        // Returns true once the setting has its new value, so switches that start on are negated
        // and those that start off are not.
        std::function<bool()> live;  // the setting after the click
    };
    const std::vector<Case> cases = {
        {"showconfirmations", KCheckBoxStateOn, KPluginConfiguration::ConfirmationKey, "0",
         [&] { return !host.GetConfirmationEnabled(); }},
        {"TabletMode", KCheckBoxStateOff, KPluginConfiguration::TabletModeKey, "1", [] { return KGetTabletMode(); }},
        {"SurroundActivated", KCheckBoxStateOff, KPluginConfiguration::SurroundKey, "1",
         [&] { return host.GetSurround(); }},
        {"hqupsampling", KCheckBoxStateOn, nullptr, nullptr, [&] { return !host.highQualityResampling; }},
    };
    for (const Case& c : cases)
    {
        // A missing control and one of another type both give null here, so the assertion covers
        // both.
        auto* box = dynamic_cast<KCheckBox*>(Find(window, c.id));
        ASSERT_NE(box, nullptr) << c.id;
        EXPECT_EQ(box->GetState(), c.initial) << c.id;
        Toggle(box);
        EXPECT_NE(box->GetState(), c.initial) << c.id;
        EXPECT_TRUE(c.live()) << c.id;
        if (c.key != nullptr)
        {
            EXPECT_EQ(Configured(c.key), c.toggled) << c.id;
        }
    }
    // Every change kept the others.
    EXPECT_EQ(Configured(KPluginConfiguration::ConfirmationKey), "0");
    EXPECT_EQ(Configured(KPluginConfiguration::TabletModeKey), "1");
    // The exchange box is not clicked in this test, yet its key is expected in the file too, as
    // "0".
    EXPECT_EQ(Configured(KPluginConfiguration::OnlinePresetExchangeKey), "0");

    // A new window reads them back.
    window = OpenSettings(host);
    // These two started on and were clicked once, so they must be off now; the next two went the
    // other way.
    for (const char* id : {"showconfirmations", "hqupsampling"})
        EXPECT_EQ(dynamic_cast<KCheckBox*>(Find(window, id))->GetState(), KCheckBoxStateOff) << id;
    for (const char* id : {"TabletMode", "SurroundActivated"})
        EXPECT_EQ(dynamic_cast<KCheckBox*>(Find(window, id))->GetState(), KCheckBoxStateOn) << id;
}

TEST_F(SettingsWindowTest, ExchangeNowRunsTheExchangeAndTellsItsFailure)
{
    // Nothing listens on the port: the connection is refused at once.
    ASSERT_TRUE(KMakerServer::SetAddress(KString("http://127.0.0.1:1")));
    KNetWorker worker;
    // Network jobs share one worker. This one is a local variable while the host lives on in the
    // fixture, so the previous worker has to be back in place before the test returns.
    KNetWorker* previous = KNetworkJob::SetWorker(&worker);
    Product& host = Open();
    Settings* window = OpenSettings(host);
    ASSERT_NE(window, nullptr);
    KButton* now = window->GetExchangeNowButton();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->GetContent().GetText().ToUTF8(), "Exchange now!");
    // The box and the button share a row.
    EXPECT_EQ(now->GetParent(), window->GetExchangeBox()->GetParent());
    KCheckBox* box = window->GetExchangeBox();
    EXPECT_GT(now->GetPositionX(), box->GetPositionX());
    // Together with the next line this tests that the vertical ranges overlap, without asking for
    // equal tops. A box from 10 to 28 and a button from 8 to 32 pass, as 8 < 28 and 10 < 32.
    EXPECT_LT(now->GetPositionY(), box->GetPositionY() + box->GetEffectiveHeight());
    EXPECT_LT(box->GetPositionY(), now->GetPositionY() + now->GetEffectiveHeight());

    // Unattended, the failure message goes to standard error, where the capture finds it. This has
    // to be set before the click.
    KGetWindows()->SetUnattended(true);
    ::testing::internal::CaptureStderr();
    Click(now);
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("Could not access the preset exchange server."), std::string::npos) << told;
    // The window is still there and usable.
    EXPECT_EQ(host.settingsWindow.window, window);
    EXPECT_TRUE(window->GetShownFlag());
    worker.Stop();
    KNetworkJob::SetWorker(previous);
}

// ---------------------------------------------------------------- the configuration file

TEST_F(SettingsWindowTest, ConfigurationIsReplacedNotRewrittenInPlace)
{
    const std::string path = ConfigurationPath();
    WriteAll(path, "<Configuration OnlinePresetExchange=\"1\" Other=\"kept\"/>");
    Product& host = Open();
    // Taken after Open, so that only the write caused by the click below is compared.
    const std::string before = ReadAll(path);
    // A second name of the old file keeps the old bytes only when the new file replaced it.
    const std::string keep = path + ".old";
    // A hard link is a second name for the same file, not a copy. The call fails if the name is
    // already taken, so the result also shows that the link is new.
    ASSERT_EQ(::link(path.c_str(), keep.c_str()), 0);
    struct stat old = {};
    ASSERT_EQ(::stat(path.c_str(), &old), 0);

    Settings* window = OpenSettings(host);
    ASSERT_NE(window, nullptr);
    Toggle(window->GetExchangeBox());

    EXPECT_EQ(Configured("OnlinePresetExchange"), "0");
    // An attribute the settings window does not know has to survive the rewriting.
    EXPECT_EQ(Configured("Other"), "kept");
    EXPECT_EQ(ReadAll(keep), before);
    struct stat now = {};
    ASSERT_EQ(::stat(path.c_str(), &now), 0);
    // The inode number can be relied on because the link still holds the old file: its number is
    // in use and cannot be given to the new one.
    EXPECT_NE(now.st_ino, old.st_ino);
    // Nothing of the write is left beside it (beside the presets file the instance seeded with the
    // built-in presets when it was made).
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        if (entry.is_regular_file() && entry.path().filename() != "KOrvantapresets.xml")
            names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"KPluginConfiguration.xml", "KPluginConfiguration.xml.old"}));
}

TEST_F(SettingsWindowTest, DamagedConfigurationShowsDefaultsAndIsKept)
{
    const std::string path = ConfigurationPath();
    // The readable part says the opposite of the defaults, surround on and confirmations off.
    // Boxes that show the defaults therefore prove that nothing was taken from the broken
    // document.
    const std::string damaged = "<Configuration Surround=\"1\" ConfirmationEnabled=\"0\"><unclosed";
    WriteAll(path, damaged);
    Product& host = Open();
    Settings* window = OpenSettings(host);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetExchangeBox()->GetState(), KCheckBoxStateOff);
    EXPECT_EQ(window->GetConfirmationsBox()->GetState(), KCheckBoxStateOn);
    EXPECT_EQ(window->GetSurroundBox()->GetState(), KCheckBoxStateOff);
    EXPECT_EQ(window->GetTabletModeBox()->GetState(), KCheckBoxStateOff);
    EXPECT_EQ(window->GetSurroundSettingsButton(), nullptr);

    // Changes apply to this session; the file the user may still mend stays as it was.
    Toggle(window->GetExchangeBox());
    // The switch works in memory although the file is not written.
    EXPECT_EQ(host.presetManager.exchangeURL.ToUTF8(), KMakerServer::GetExchangePageURL().ToUTF8());
    Toggle(window->GetConfirmationsBox());
    Toggle(window->GetSurroundBox());
    EXPECT_EQ(ReadAll(path), damaged);
}

// ---------------------------------------------------------------- surround

TEST_F(SettingsWindowTest, SurroundOffDisablesTheSurroundModeWithoutItsSettings)
{
    Product& host = Open();
    Settings* window = OpenSettings(host);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetChannelModeGroup().GetBoxes().Count(), KAudioPlugin::ChannelModeCount);
    KCheckBox* surround = window->GetChannelModeBox(KAudioPlugin::ModeSurround);
    ASSERT_NE(surround, nullptr);
    EXPECT_EQ(surround, window->GetChannelModeGroup().GetBoxes()[KAudioPlugin::ChannelModeCount - 1]);
    EXPECT_FALSE(surround->GetEnabledFlag());
    // Counts on surround being the last mode, as checked above, so the loop covers all the others.
    for (int32_t mode = 0; mode < KAudioPlugin::ModeSurround; ++mode)
        EXPECT_TRUE(window->GetChannelModeBox(mode)->GetEnabledFlag()) << mode;
    EXPECT_EQ(window->GetSurroundSettingsButton(), nullptr);
    EXPECT_EQ(Find(window, "SurroundSettings"), nullptr);

    const int32_t mode = host.channelModeRequested;
    // The click on a disabled box has to change neither the requested mode nor the check.
    Toggle(surround);
    EXPECT_EQ(host.channelModeRequested, mode);
    EXPECT_EQ(surround->GetState(), KCheckBoxStateOff);
    EXPECT_EQ(surroundRuns_, 0);
}

TEST_F(SettingsWindowTest, SurroundModeFromAStateShowsCheckedButDisabled)
{
    Product& host = Open();
    // Set on the field before the window opens, as a state made with surround on would leave it.
    // The box must show the mode even though it cannot be chosen here.
    host.channelModeRequested = KAudioPlugin::ModeSurround;
    Settings* window = OpenSettings(host);
    ASSERT_NE(window, nullptr);
    KCheckBox* surround = window->GetChannelModeBox(KAudioPlugin::ModeSurround);
    EXPECT_EQ(surround->GetState(), KCheckBoxStateOn);
    EXPECT_FALSE(surround->GetEnabledFlag());
    EXPECT_EQ(CheckedIndex(window->GetChannelModeGroup()), KAudioPlugin::ChannelModeCount - 1);
}

TEST_F(SettingsWindowTest, SurroundSettingsNameTheChannelsAndSwitchThem)
{
    WriteAll(ConfigurationPath(), "<Configuration Surround=\"1\"/>");
    Product& host = Open();
    Settings* window = OpenSettings(host);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->GetChannelModeBox(KAudioPlugin::ModeSurround)->GetEnabledFlag());
    KButton* button = window->GetSurroundSettingsButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetContent().GetText().ToUTF8(), "Surround settings");

    std::vector<std::string> names;
    bool shown = false;
    // Runs inside the click on the button further down. The surround window is gone when that
    // click returns, so its texts are copied into names and compared afterwards.
    surroundStep_ = [&](Surround& surround) {
        shown = surround.GetShownFlag();
        EXPECT_EQ(surround.GetId().ToUTF8(), "SurroundSettings");
        EXPECT_EQ(Text(Find(&surround, "Number")), "Channel");
        for (int32_t n = 1; n <= KAudioPlugin::SurroundChannels; ++n)
        {
            const std::string number = std::to_string(n);
            EXPECT_EQ(Text(Find(&surround, ("index" + number).c_str())), number);
            std::string row;
            for (const char* layout : {"51", "61", "71"})
            {
                KControl* cell = Find(&surround, (layout + number).c_str());
                // The id is the layout followed by the channel number, and a missing cell is
                // written as "-". For channel 7, "517" is missing, "617" reads "C surround" and
                // "717" reads "L center", which gives "-|C surround|L center|".
                row += (cell != nullptr ? Text(cell) : std::string("-")) + "|";
            }
            names.push_back(row);
        }
        // Channel 7 off, then on again: each click reaches the host's flag.
        KCheckBox* seventh = surround.GetChannelBox(7);
        ASSERT_NE(seventh, nullptr);
        EXPECT_EQ(seventh->GetState(), KCheckBoxStateOn);
        Toggle(seventh);
        // Channels count from 1 and the host's flags from 0, so channel 7 is flag 6. It stays off
        // from here, which the check after the window has closed relies on; channel 8 goes off and
        // on again.
        EXPECT_FALSE(host.surroundRequested[6]);
        Toggle(surround.GetChannelBox(8));
        EXPECT_FALSE(host.surroundRequested[7]);
        Toggle(surround.GetChannelBox(8));
        EXPECT_TRUE(host.surroundRequested[7]);
    };
    Click(button);
    EXPECT_EQ(surroundRuns_, 1);
    EXPECT_TRUE(shown);
    EXPECT_EQ(names, (std::vector<std::string>{"L|L|L|", "R|R|R|", "C|C|C|", "LFe|LFe|LFe|", "L surr|L surr|L surr|",
                                               "R surr|R surr|R surr|", "-|C surround|L center|", "-|-|R center|"}));
    EXPECT_FALSE(host.surroundRequested[6]);
    // The surround window lives only while it is shown.
    EXPECT_EQ(RootsNamed("SurroundSettings"), 0);
    EXPECT_EQ(RootsNamed("Settings"), 1);
}

// ---------------------------------------------------------------- channel mode

TEST_F(SettingsWindowTest, ChannelModeBoxReinitialisesAndUpdatesTheState)
{
    Product& host = Open();
    auto* caption = dynamic_cast<KCaptionButton*>(host.channelModeButton);
    ASSERT_NE(caption, nullptr);
    Settings* window = OpenSettings(host);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(CheckedIndex(window->GetChannelModeGroup()), host.channelModeRequested);

    for (int32_t mode : {KAudioPlugin::ModeMidSide, KAudioPlugin::ModeLeft, KAudioPlugin::ModeLeftRight})
    {
        Toggle(window->GetChannelModeBox(mode));
        EXPECT_EQ(CheckedIndex(window->GetChannelModeGroup()), mode);
        EXPECT_EQ(host.channelModeRequested, mode);
        // Processing runs in the mode now.
        EXPECT_EQ(host.channelMode, mode);
        auto saved = std::make_unique<KXMLItem>(KString("settings"));
        KXMLStorage context(saved.get(), 1);
        host.Store(context);
        // The state holds the stored name and the header shows the short name, so the two are
        // compared with different functions.
        EXPECT_EQ(Attr(*saved, "ChannelMode"), KAudioPlugin::ChannelModeStoredName(mode).ToUTF8());
        EXPECT_EQ(caption->GetContent().GetText().ToUTF8(), KAudioPlugin::ChannelModeShortName(mode).ToUTF8());
    }

    // A change the header did not see yet shows once the window closes.
    host.SetChannelMode(KAudioPlugin::ModeMid);
    // The mode was changed past the window's boxes, so only closing the window can bring the
    // caption up to date here. The pump lets posted work finish first.
    window->Close(0);
    Pump();
    EXPECT_EQ(caption->GetContent().GetText().ToUTF8(),
              KAudioPlugin::ChannelModeShortName(KAudioPlugin::ModeMid).ToUTF8());
}

// ---------------------------------------------------------------- lifecycle

TEST_F(SettingsWindowTest, OneWindowAtATimeShownOverTheEditor)
{
    Product& host = Open();
    EXPECT_EQ(RootsNamed("Settings"), 0);
    for (int round = 0; round < 10; ++round)
    {
        Settings* window = OpenSettings(host);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->GetShownFlag());
        EXPECT_EQ(window->GetCaption().ToUTF8(), "Settings");
        EXPECT_EQ(window->GetWindowKind(), 1);
        EXPECT_EQ(window->GetOwnerWindow(), host.GetEditorWindowControl()->GetRoot());
        EXPECT_EQ(RootsNamed("Settings"), 1);
        // Only odd rounds close the window, so the next opening meets an open window and a closed
        // one in turn: round 1 replaces an open one, round 2 a closed one.
        if (round % 2 == 1)
        {
            // A closed window stays until the next one replaces it.
            window->Close(0);
            Pump();
            EXPECT_FALSE(window->GetShownFlag());
            EXPECT_EQ(host.settingsWindow.window, window);
        }
    }
}

TEST_F(SettingsWindowTest, EditorClosingWhileItIsOpenTakesItAlong)
{
    Product& host = Open();
    for (int round = 0; round < 3; ++round)
    {
        Settings* window = OpenSettings(host);
        ASSERT_NE(window, nullptr);
        Toggle(window->GetChannelModeBox(KAudioPlugin::ModeMid));
        host.SetEditorOpen(false);
        host.DestroyEditor();
        // Checked before the pump: the window has to go together with the editor, not with some
        // later posted work.
        EXPECT_EQ(host.settingsWindow.window, nullptr);
        EXPECT_EQ(RootsNamed("Settings"), 0);
        Pump();
        OpenEditor(host);
    }
    // Without an editor there is nothing to show it over.
    host.SetEditorOpen(false);
    host.DestroyEditor();
    host.OpenSettingsWindow();
    EXPECT_EQ(host.settingsWindow.window, nullptr);
}

TEST_F(SettingsWindowTest, WindowRunningItsSurroundWindowWaitsForIt)
{
    WriteAll(ConfigurationPath(), "<Configuration Surround=\"1\"/>");
    Product& host = Open();
    Settings* window = OpenSettings(host);
    ASSERT_NE(window, nullptr);
    // Starts as true so that a step that never ran fails the check at the end.
    bool replaced = true;
    surroundStep_ = [&](Surround&) {
        // The menu's "Settings" meanwhile keeps the window whose handler runs.
        host.ExecuteMainMenuCommand(Product::MenuSettings);
        Pump();
        replaced = host.settingsWindow.window != window;
        // The editor rebuilt meanwhile (an editor mode from the menu): the window hides and waits.
        EXPECT_TRUE(host.RebuildEditor());
        Pump();
        EXPECT_EQ(host.settingsWindow.window, nullptr);
        // The window's click handler is still on the call stack here, so deleting the window now
        // would pull it away from under its own code. The host sets it aside as retired instead.
        EXPECT_EQ(host.settingsWindow.retired, window);
        EXPECT_FALSE(window->GetShownFlag());
    };
    Click(window->GetSurroundSettingsButton());
    EXPECT_EQ(surroundRuns_, 1);
    EXPECT_FALSE(replaced);
    // The step refers to the window that is deleted next, so it is dropped first.
    surroundStep_ = nullptr;
    // The next window finds the old one idle and deletes it.
    Settings* next = OpenSettings(host);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(host.settingsWindow.retired, nullptr);
    EXPECT_EQ(RootsNamed("Settings"), 1);
}

TEST_F(SettingsWindowTest, HostGoingWithTheWindowOpen)
{
    Product& host = Open();
    ASSERT_NE(OpenSettings(host), nullptr);
    // Destroys the host with its settings window still open; the host reference must not be used
    // after this.
    hosts_.clear();
    EXPECT_EQ(RootsNamed("Settings"), 0);
}

}  // namespace
