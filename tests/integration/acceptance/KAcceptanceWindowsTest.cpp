// The windows the product's editor opens, as a user reaches them: opened by posted input in the
// editor (the analyser toolbar, the main menu, the preset bars, the band list, the strip, "Morph"),
// used once (a change that the host then reads in the parameters or the state, or that the product
// stores in its files), and closed by posted input (Escape, a close or Cancel button, a dialog's
// button): the window is gone and the editor goes on. One table row per window; the product is
// driven through its VST 2.4 adapter as a host drives it. Modal windows run their loops inside the
// host's idle call that opened them: what the user does there are steps inside the loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "integration/acceptance/KAcceptanceSupport.h"
#include "io/KFile.h"
#include "io/KXMLItem.h"
#include "presets/KPresetManager.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterControllerEditor.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterMultiParameterEditor.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "shell/KKelvaneAudioEffectPluginABCDEditor.h"
#include "shell/KKelvaneAudioEffectPluginSettingsWindow.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KSelector.h"
#include "ui/controls/KStatic.h"
#include "ui/lists/KMessageDialogWindow.h"

using namespace KProduct;

namespace
{

using Product = KKelvaneAudioEffectPlugin;
using MultiParameterEditor = KAudioEffectPluginToAudioPluginAdapter::MultiParameterEditor;
using SettingsWindow = KKelvaneAudioEffectPlugin::SettingsWindow;
using MorphWindow = KKelvaneAudioEffectPlugin::ABCDEditor;

constexpr uint32_t VkPacket = 0xE7;
constexpr uint32_t VkEnter = 13;

// The value of an attribute on the first element of that name in the state, "(missing)" without.
std::string Attribute(const XmlNode& node, const std::string& element, const std::string& key)
{
    if (node.name == element)
        if (const std::string* v = node.attribute(key))
            return *v;
    for (const XmlNode& child : node.children)
        if (std::string v = Attribute(child, element, key); v != "(missing)")
            return v;
    return "(missing)";
}

class WindowTable;

// One window: how the user opens it, one use of it and what the product then shows or stores,
// and how the user closes it. `open` answers the window once it shows (null when it did not).
struct Row
{
    const char* name;
    std::function<KControl*(WindowTable&)> open;
    std::function<void(WindowTable&, KControl* window)> use;
    std::function<void(WindowTable&, KControl* window)> close;
    // A modal window: opened, used and closed in one, its use and close as steps inside its loop.
    std::function<void(WindowTable&)> modal = nullptr;
};

// The first value of the attribute anywhere in the state (depth first), "(missing)" without.
std::string AnyAttribute(const XmlNode& node, const std::string& key)
{
    if (const std::string* v = node.attribute(key))
        return *v;
    for (const XmlNode& child : node.children)
        if (std::string v = AnyAttribute(child, key); v != "(missing)")
            return v;
    return "(missing)";
}

KMessageDialogWindow* Message() { return KTestModal::ShownRoot<KMessageDialogWindow>(); }

class WindowTable : public KAcceptance::Fixture, public ::testing::WithParamInterface<int>
{
public:
    static const std::vector<Row>& Rows();

protected:
    void SetUp() override
    {
        KAcceptance::Fixture::SetUp();
        if (HasFatalFailure())
            return;
        // Band 3 as a peak of +6 dB at 1 kHz, so that its window has something to change.
        for (const auto& [field, value] : {std::pair<BandField, double>{FieldType, TypeValue(TypePeak)},
                                           {FieldFrequency, FrequencyValue(1000.0)},
                                           {FieldGain, BandGainValue(6.0)},
                                           {FieldQ, QValue(1.0)},
                                           {FieldEnable, 1.0}})
            SetParameter(BandParameter(2, field), value);
        ASSERT_TRUE(OpenEditor());
        previousPrompt = KSetPresetNamePrompt(&KAcceptance::NameAcceptancePreset);
        Settle();
    }
    void TearDown() override
    {
        KSetPresetNamePrompt(previousPrompt);
        KAcceptance::Fixture::TearDown();
    }

    // Adds a preset by the list's "Add" (the tree's adds a folder): the owner's presets file then
    // holds it.
    void AddPresetThroughWindow(KControl* window, const std::string& fileName)
    {
        std::vector<KControl*> adds;
        FindAll(window, "add", adds);
        ASSERT_EQ(adds.size(), 2u) << "the tree's and the list's";
        ClickWindow(adds.back());
        const std::string path = KFile::GetSystemPath(KFile::UserData).ToUTF8() + "/" + fileName;
        EXPECT_NE(KAcceptance::ReadFile(path).find("Acceptance 1"), std::string::npos) << path;
    }
    // Types a text into an edit of a window: a click gives it the focus, Enter ends the entry.
    void TypeInto(KControl* edit, const std::u16string& text)
    {
        ClickWindow(edit);
        Layer()->Key(VkPacket, true, text);
        Idle(1);
        Layer()->Key(VkPacket, false);
        Layer()->Key(VkEnter, true);
        Layer()->Key(VkEnter, false);
        Idle(2);
    }
    void PressEscape(KControl* window) { KeyInWindow(window, KAcceptance::VkEscape); }
    // What a failing script left open goes: Escape to every shown window, a click on a message's
    // button. (The loop may take its last step message while the window it closed goes.)
    void CloseLeftOpen()
    {
        const auto open = Windows([&](KControl* root) { return root->GetShownFlag() && root != anchor.get(); });
        if (open.empty())
            return;
        ADD_FAILURE() << "a window was still open when the steps ran dry";
        if (KMessageDialogWindow* message = Message())
        {
            QueueClick(FirstButton(message));
            return;
        }
        for (KControl* window : open)
            QueueKey(window, KAcceptance::VkEscape);
    }
    static KControl* FirstButton(KControl* from)
    {
        if (from == nullptr)
            return nullptr;
        if (dynamic_cast<KButton*>(from) != nullptr && from->GetVisibleFlag())
            return from;
        for (int32_t i = 0; i < from->GetChildCount(); ++i)
            if (KControl* found = FirstButton(from->GetChild(i)))
                return found;
        return nullptr;
    }
    // The strip selector's slot clicked.
    void ClickSlot(KSelector* slots, int32_t slot)
    {
        const KRect r = slots->GetItemRect(slot);
        ClickEditor(slots, 0, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    KPresetNamePrompt previousPrompt = nullptr;
};

const std::vector<Row>& WindowTable::Rows()
{
    static const std::vector<Row> rows = {
        {"BandSettings", [](WindowTable& t) { return t.OpenBandWindow(); },
         [](WindowTable& t, KControl* window) {
             EXPECT_EQ(window->GetCaption().ToUTF8(), "Band 3 settings");
             t.ClickWindow(Find(window, "InvertGain"));
             EXPECT_NEAR(t.Parameter(BandParameter(2, FieldGain)), BandGainValue(-6.0), 1e-6);
         },
         [](WindowTable& t, KControl* window) { t.PressEscape(window); }},
        {"AnalyzerSettings", nullptr, nullptr, nullptr,
         [](WindowTable& t) {
             const std::string before = AnyAttribute(StateDocument(t.SaveState()), "Normalize");
             bool shown = false;
             t.RunModal([&] { t.ClickEditor(t.InEditor("Settings")); },
                        {[&] {
                             shown = true;
                             t.QueueClick(Find(t.ShownWindow("AnalyzerSettings"), "normalize"));
                         },
                         [&] { t.QueueKey(t.ShownWindow("AnalyzerSettings"), KAcceptance::VkEscape); }},
                        [] { return ShownWindow("AnalyzerSettings") != nullptr; }, [&] { t.CloseLeftOpen(); });
             EXPECT_TRUE(shown) << "the analyser settings showed";
             EXPECT_NE(AnyAttribute(StateDocument(t.SaveState()), "Normalize"), before) << "the host stores the change";
         }},
        {"MIDISettings", [](WindowTable& t) { return t.OpenMIDISettings(); },
         [](WindowTable& t, KControl* window) {
             auto* editor = dynamic_cast<KAudioEffectPluginToAudioPluginAdapter::ControllerEditor*>(window);
             ASSERT_NE(editor, nullptr);
             const std::string before = Attribute(StateDocument(t.SaveState()), "settings", "ControllersEnabled");
             t.ClickWindow(Find(editor->GetControllersPanel(), "Enable"));
             EXPECT_NE(Attribute(StateDocument(t.SaveState()), "settings", "ControllersEnabled"), before);
         },
         [](WindowTable& t, KControl* window) { t.PressEscape(window); }},
        {"MIDISettingsPresets",
         [](WindowTable& t) {
             KControl* midi = t.OpenMIDISettings();
             EXPECT_NE(midi, nullptr);
             return midi != nullptr ? t.OpenPresetWindow(midi, "KOrvantaControllerspresets") : nullptr;
         },
         [](WindowTable& t, KControl* window) { t.AddPresetThroughWindow(window, "KOrvantaControllerspresets.xml"); },
         [](WindowTable& t, KControl* window) {
             t.ClickWindow(Find(window, "closebutton"));
             t.Settle();
             t.PressEscape(t.ShownWindow("MIDISettings"));
         }},
        {"MultiParameterEditor", [](WindowTable& t) { return t.OpenMultiParameterEditor(1); },
         [](WindowTable& t, KControl* window) {
             auto* editor = dynamic_cast<MultiParameterEditor*>(window);
             ASSERT_NE(editor, nullptr);
             EXPECT_EQ(editor->GetCaption().ToUTF8(), "Multiparameter 2");
             t.TypeInto(editor->GetNameEdit(), u"Sweep");
             // The strip's button shows the name (a multiparameter without targets is not stored).
             auto* strip = dynamic_cast<KButton*>(t.InEditor("multiparam1"));
             ASSERT_NE(strip, nullptr);
             EXPECT_EQ(strip->GetContent().GetText().ToUTF8(), "Sweep");
         },
         [](WindowTable& t, KControl* window) { t.PressEscape(window); }},
        {"Settings", [](WindowTable& t) { return t.OpenSettingsWindow(); },
         [](WindowTable& t, KControl* window) {
             auto* settings = dynamic_cast<SettingsWindow*>(window);
             ASSERT_NE(settings, nullptr);
             // The least protection: blocks of one sample.
             t.ClickWindow(settings->GetProtectionGroup().GetBoxes()[SettingsWindow::ProtectionLevelCount - 1]);
             EXPECT_EQ(Attribute(StateDocument(t.SaveState()), "settings", "MaxLFOBlockSize"), "1");
         },
         [](WindowTable& t, KControl* window) { t.PressEscape(window); }},
        {"PluginPresets", [](WindowTable& t) { return t.OpenPluginPresets(); },
         [](WindowTable& t, KControl* window) { t.AddPresetThroughWindow(window, "KOrvantapresets.xml"); },
         [](WindowTable& t, KControl* window) { t.ClickWindow(Find(window, "closebutton")); }},
        {"Morph", nullptr, nullptr, nullptr,
         [](WindowTable& t) {
             // Slot D gets a band 3 of its own through the strip's selector; A is current again.
             auto* slots = dynamic_cast<KSelector*>(t.InEditor("presets"));
             ASSERT_NE(slots, nullptr);
             const uint32_t gain3 = BandParameter(2, FieldGain);
             const double a = t.Parameter(gain3);
             t.ClickSlot(slots, 3);
             t.SetParameter(gain3, BandGainValue(-12.0));
             t.ClickSlot(slots, 0);
             ASSERT_NEAR(t.Parameter(gain3), a, 1e-6);
             double atD = -1.0;
             t.RunModal([&] { t.ClickEditor(t.InEditor("Morph")); },
                        {[&] {
                             // The handle to the field's bottom right corner: D.
                             auto* morph = KTestModal::ShownRoot<MorphWindow>();
                             KControl* field = morph->GetField();
                             const MorphWindow::Geometry g(field->GetClientRect());
                             t.QueueClick(field, g.right, g.bottom);
                         },
                         [&] {
                             atD = t.Parameter(gain3);
                             t.QueueClick(KTestModal::ShownRoot<MorphWindow>()->GetCancelButton());
                         }},
                        [] { return KTestModal::ShownRoot<MorphWindow>() != nullptr; }, [&] { t.CloseLeftOpen(); });
             EXPECT_NEAR(atD, BandGainValue(-12.0), 0.01) << "the handle at D gives D's settings";
             EXPECT_NEAR(t.Parameter(gain3), a, 1e-6) << "Cancel gives the settings back";
         }},
        {"InformationDialog", nullptr, nullptr, nullptr,
         [](WindowTable& t) {
             std::string text;
             t.RunModal([&] { t.ChooseMainMenu(KKelvaneAudioEffectPlugin::MenuSetDefaultSettings); }, {[&] {
                            text = Message()->GetInfo()->GetContent().GetText().ToUTF8();
                            t.QueueClick(t.FirstButton(Message()));
                        }},
                        [] { return Message() != nullptr; }, [&] { t.CloseLeftOpen(); });
             EXPECT_EQ(text, "Default settings have successfuly been set.");
             // The product's configuration file (in the folder named after the module) holds them.
             std::string configuration;
             for (const auto& entry :
                  std::filesystem::recursive_directory_iterator(KFile::GetSystemPath(KFile::UserData).ToUTF8()))
                 if (entry.path().filename() == "GlobalConfiguration.xml")
                     configuration = KAcceptance::ReadFile(entry.path().string());
             EXPECT_NE(configuration.find("<DefaultSettings>"), std::string::npos) << configuration;
         }},
    };
    return rows;
}

std::string RowName(const ::testing::TestParamInfo<int>& info) { return WindowTable::Rows()[size_t(info.param)].name; }

INSTANTIATE_TEST_SUITE_P(Product, WindowTable, ::testing::Range(0, int(WindowTable::Rows().size())), RowName);

TEST_P(WindowTable, OpensByInputIsUsedAndClosesByInput)
{
    const Row& row = Rows()[size_t(GetParam())];
    if (row.modal)
        PrepareModal();
    const size_t windowsBefore = Windows([](KControl* root) { return root->GetShownFlag(); }).size();
    if (row.modal)
    {
        row.modal(*this);
        EXPECT_EQ(Windows([](KControl* root) { return root->GetShownFlag(); }).size(), windowsBefore)
            << "every window the row opened went";
        EXPECT_FALSE(SaveState().empty());
        return;
    }
    KControl* window = row.open(*this);
    ASSERT_NE(window, nullptr) << row.name << " did not open";
    ASSERT_TRUE(window->GetShownFlag());
    const KString id = window->GetId();
    row.use(*this, window);
    row.close(*this, window);
    Settle();
    EXPECT_TRUE(Windows([&](KControl* root) { return root->GetShownFlag() && root->GetId() == id; }).empty())
        << row.name << " is still shown";
    EXPECT_EQ(Windows([](KControl* root) { return root->GetShownFlag(); }).size(), windowsBefore)
        << "every window the row opened went";
    // The editor goes on: it still takes input and the host still reads a state.
    EXPECT_NE(Root(), nullptr);
    EXPECT_FALSE(SaveState().empty());
}

// While the settings window is open beside the editor, the editor's main menu opened by the
// host's input stays open (a window shown without a modal loop blocks nothing).
TEST_F(WindowTable, TheMainMenuOpensWhileTheSettingsWindowIsOpen)
{
    ASSERT_NE(OpenSettingsWindow(), nullptr);
    ClickEditor(InEditor("settings"));
    ASSERT_NE(Host()->mainMenu, nullptr);
    EXPECT_TRUE(Host()->mainMenu->GetShownFlag());
}

}  // namespace
