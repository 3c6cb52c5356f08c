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
#include "integration/editor/KEditorPlaces.h"
#include "integration/editor/KEditorSuites.h"
#include "io/KFile.h"
#include "io/KXMLItem.h"
#include "plugin/KPluginConfiguration.h"
#include "presets/KPresetManager.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterControllerEditor.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterMultiParameterEditor.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "shell/KKelvaneAudioEffectPluginABCDEditor.h"
#include "shell/KKelvaneAudioEffectPluginSettingsWindow.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KEditTextDialog.h"
#include "ui/controls/KMultiLineEdit.h"
#include "ui/controls/KNoteWindow.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KSelector.h"
#include "ui/controls/KStatic.h"
#include "ui/lists/KMessageDialogWindow.h"
#include "ui/lists/KStringListBoxWithTree.h"
#include "ui/window/style/KStyleSettingsFile.h"

using namespace KProduct;

namespace
{

using Product = KKelvaneAudioEffectPlugin;
using MultiParameterEditor = KAudioEffectPluginToAudioPluginAdapter::MultiParameterEditor;
using SettingsWindow = KKelvaneAudioEffectPlugin::SettingsWindow;
using MorphWindow = KKelvaneAudioEffectPlugin::ABCDEditor;
using SurroundWindow = KKelvaneAudioEffectPlugin::SettingsWindow::SurroundSettingsWindow;
using KAcceptance::Step;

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
std::string MessageText() { return Message() != nullptr ? Message()->GetInfo()->GetContent().GetText().ToUTF8() : ""; }
KNoteWindow* Note() { return KTestModal::ShownRoot<KNoteWindow>(); }
KNoteWindowWithAttachement* PresetNote() { return KTestModal::ShownRoot<KNoteWindowWithAttachement>(); }
KStringListBoxWithTreeWindow* Selector() { return KTestModal::ShownRoot<KStringListBoxWithTreeWindow>(); }

// The value of a field of a posted form, "<absent>" without.
std::string Field(const KTestNet::FieldList& fields, const std::string& name)
{
    for (const auto& [key, value] : fields)
        if (key == name)
            return value;
    return "<absent>";
}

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
        Layer()->Key(KAcceptance::VkPacket, true, text);
        Idle(1);
        Layer()->Key(KAcceptance::VkPacket, false);
        Layer()->Key(KAcceptance::VkEnter, true);
        Layer()->Key(KAcceptance::VkEnter, false);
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
    // A message's text read and the message closed by its first button.
    static Step Acknowledge(WindowTable& t, std::string& text)
    {
        return {[] { return Message() != nullptr; },
                [&t, &text] {
                    text = MessageText();
                    t.QueueClick(t.FirstButton(Message()));
                }};
    }
    // The form of the main menu's command filled in and sent by the steps to the maker's server,
    // which answers at once; the message that follows says `answer`. The fields the server got.
    KTestNet::FieldList PostForm(int32_t command, const std::string& answer, std::vector<Step> fill)
    {
        KAcceptance::MakerServer server(KTestNet::Respond(200, ""));
        std::string shown;
        fill.push_back(Acknowledge(*this, shown));
        RunModalSteps([&] { ChooseMainMenu(command); }, std::move(fill), [&] { CloseLeftOpen(); });
        EXPECT_EQ(shown, answer);
        const std::vector<KTestNet::Request> requests = server.Requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? KTestNet::FieldList{} : KTestNet::DecodeForm(requests[0].body);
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
        {"ParameterSelector", [](WindowTable& t) { return t.OpenMultiParameterEditor(1); },
         [](WindowTable& t, KControl* window) {
             // The list's add button asks for the parameter in the selector; OK takes the one it
             // offers, and the multiparameter controls it from then on (so the host stores it).
             const std::string before = t.StateText();
             std::string caption;
             t.RunModalSteps([&] { t.ClickWindow(Find(window, "add")); },
                             {{[] { return Selector() != nullptr && Selector()->GetLaidOutFlag(); },
                               [&] {
                                   caption = Selector()->GetCaption().ToUTF8();
                                   t.QueueClick(Selector()->GetButtons().GetOkButton());
                               }}},
                             [&] { t.CloseLeftOpen(); });
             EXPECT_EQ(caption, "Select parameter");
             EXPECT_EQ(Selector(), nullptr);
             EXPECT_TRUE(t.StateText() != before) << "the target is stored";
         },
         [](WindowTable& t, KControl* window) { t.PressEscape(window); }},
        {"StyleConfiguration", nullptr, nullptr, nullptr,
         [](WindowTable& t) {
             // The horizontal size tracker clicked near its end, then OK: "Style.cfg" holds it.
             bool shown = false;
             const auto style = [] { return ShownWindow("KBaseStyleConfiguration"); };
             t.RunModalSteps([&] { t.ChooseMainMenu(KKelvaneAudioEffectPlugin::MenuStyle); },
                             {{[&] { return style() != nullptr; },
                               [&] {
                                   shown = true;
                                   KControl* tracker = Find(style(), "resizex");
                                   ASSERT_NE(tracker, nullptr);
                                   t.QueueClick(tracker, tracker->GetEffectiveWidth() - 3);
                               }},
                              {[&] { return style() != nullptr; }, [&] { t.QueueClick(Find(style(), "ok")); }}},
                             [&] { t.CloseLeftOpen(); });
             EXPECT_TRUE(shown) << "the style configuration showed";
             KXMLItem settings;
             ASSERT_TRUE(settings.LoadFromFile(KStyleSettingsFile::GetDefaultPath()));
             EXPECT_GT(settings.GetAttributeDoubleOrDefault(KString("ResizeX"), 0.0), 1.0);
         }},
        {"SurroundSettings",
         [](WindowTable& t) {
             // Only an activated surround offers its settings.
             EXPECT_TRUE(KPluginConfiguration::SetSurround(true));
             return t.OpenSettingsWindow();
         },
         [](WindowTable& t, KControl* window) {
             KButton* button = dynamic_cast<SettingsWindow*>(window)->GetSurroundSettingsButton();
             ASSERT_NE(button, nullptr);
             ASSERT_TRUE(t.Host()->surroundRequested[6]);
             bool shown = false;
             const auto surround = [] {
                 auto* shown = KTestModal::ShownRoot<SurroundWindow>();
                 return shown != nullptr && shown->GetLaidOutFlag() ? shown : nullptr;
             };
             t.RunModalSteps(
                 [&] { t.ClickWindow(button); },
                 {{[&] { return surround() != nullptr; },
                   [&] {
                       shown = true;
                       t.QueueClick(surround()->GetChannelBox(7));
                   }},
                  {[&] { return surround() != nullptr; }, [&] { t.QueueKey(surround(), KAcceptance::VkEscape); }}},
                 [&] { t.CloseLeftOpen(); });
             EXPECT_TRUE(shown) << "the surround settings showed";
             EXPECT_EQ(ShownWindow("SurroundSettings"), nullptr);
             EXPECT_FALSE(t.Host()->surroundRequested[6]) << "channel 7 switched off";
         },
         [](WindowTable& t, KControl* window) { t.PressEscape(window); }},
        {"AreaSettings", nullptr, nullptr, nullptr,
         [](WindowTable& t) {
             // The toolbar's "Areas" opens the editor of the areas over the graph; its row height
             // tracker clicked near its end, then Ok: the host's state holds the new height.
             const std::string before = Attribute(StateDocument(t.SaveState()), "Areas", "RowHeight");
             std::string caption;
             const auto areas = [] {
                 KControl* shown = ShownWindow("KBrevantaAreasEditor");
                 return shown != nullptr && shown->GetLaidOutFlag() ? shown : nullptr;
             };
             t.RunModalSteps([&] { t.ClickEditor(t.InEditor("Areas")); },
                             {{[&] { return areas() != nullptr; },
                               [&] {
                                   ASSERT_NE(areas(), nullptr);
                                   caption = areas()->GetCaption().ToUTF8();
                                   KControl* tracker = Find(areas(), "RowHeight");
                                   ASSERT_NE(tracker, nullptr);
                                   t.QueueClick(tracker, tracker->GetEffectiveWidth() - 3);
                               }},
                              {[&] { return areas() != nullptr; },
                               [&] {
                                   ASSERT_NE(areas(), nullptr);
                                   t.QueueClick(Find(areas(), "okbutton"));
                               }}},
                             [&] { t.CloseLeftOpen(); });
             EXPECT_EQ(caption, "Area settings");
             EXPECT_NE(Attribute(StateDocument(t.SaveState()), "Areas", "RowHeight"), before);
         }},
        {"ContactNote", nullptr, nullptr, nullptr,
         [](WindowTable& t) {
             const KTestNet::FieldList fields = t.PostForm(
                 KKelvaneAudioEffectPlugin::MenuContactSupport, "Your note has successfully been posted.",
                 {{[] { return Note() != nullptr; }, [&] { t.QueueType(Note()->GetEmailEdit(), u"ann@example.org"); }},
                  {[] { return Note() != nullptr; }, [&] { t.QueueType(Note()->GetNoteEdit(), u"Lovely EQ"); }},
                  {[] { return Note() != nullptr; }, [&] { t.QueueClick(Note()->GetOkButton()); }}});
             EXPECT_EQ(Field(fields, "subject"), "KORVANTA (PROG)");
             EXPECT_EQ(Field(fields, "email"), "ann@example.org");
             EXPECT_EQ(Field(fields, "text"), "Lovely EQ");
         }},
        {"SendPreset", nullptr, nullptr, nullptr,
         [](WindowTable& t) {
             const KTestNet::FieldList fields = t.PostForm(
                 KKelvaneAudioEffectPlugin::MenuSubmitPreset, "Your preset has successfully been submitted.",
                 {{[] { return PresetNote() != nullptr; }, [&] { t.QueueType(PresetNote()->GetNameEdit(), u"Warm"); }},
                  {[] { return PresetNote() != nullptr; },
                   [&] { t.QueueType(PresetNote()->GetEmailEdit(), u"ann@example.org"); }},
                  {[] { return PresetNote() != nullptr; }, [&] { t.QueueClick(PresetNote()->GetOkButton()); }}});
             EXPECT_EQ(Field(fields, "subject"), "KORVANTA (PRESET)");
             EXPECT_EQ(Field(fields, "email"), "ann@example.org");
             EXPECT_NE(Field(fields, "attachementhex"), "<absent>") << "the current settings go along";
         }},
        {"UpdateCheck", nullptr, nullptr, nullptr,
         [](WindowTable& t) {
             // The server's answer decides the dialog; each is closed by its button (No to the question).
             const struct
             {
                 const char* reply;
                 const char* text;
             } cases[] = {
                 {"OK\n7.10\n", "No new updates have been found."},
                 {"ok\n7.11\n",
                  "There is a newer version 7.11 available. Would you like to proceed to the download page?"},
             };
             for (const auto& c : cases)
             {
                 SCOPED_TRACE(c.reply);
                 KAcceptance::MakerServer server(KTestNet::Respond(200, c.reply));
                 std::string text;
                 t.RunModalSteps([&] { t.ChooseMainMenu(KKelvaneAudioEffectPlugin::MenuCheckForUpdates); },
                                 {{[] { return Message() != nullptr; },
                                   [&] {
                                       text = MessageText();
                                       t.QueueClick(Message()->GetButton(Message()->GetButtonCount() - 1));
                                   }}},
                                 [&] { t.CloseLeftOpen(); });
                 EXPECT_EQ(text, c.text);
                 const std::vector<KTestNet::Request> requests = server.Requests();
                 ASSERT_EQ(requests.size(), 1u);
                 EXPECT_EQ(requests[0].path, "/updatecheck.php");
             }
             // A server that refuses the connection: the error, closed by its button.
             ASSERT_TRUE(KMakerServer::SetAddress(
                 KString::FromUTF8("https://127.0.0.1:" + std::to_string(KTestNet::UnusedPort()) + "/")));
             std::string text;
             t.RunModalSteps([&] { t.ChooseMainMenu(KKelvaneAudioEffectPlugin::MenuCheckForUpdates); },
                             {Acknowledge(t, text)}, [&] { t.CloseLeftOpen(); });
             EXPECT_EQ(text, "Couldn't connect to Kelvane server. Please check your internet connection.");
         }},
        {"FolderPrompt", [](WindowTable& t) { return t.OpenPluginPresets(); },
         [](WindowTable& t, KControl* window) {
             // The tree's add button asks for the new folder's name; Enter takes the typed one.
             std::vector<KControl*> adds;
             FindAll(window, "add", adds);
             ASSERT_EQ(adds.size(), 2u) << "the tree's and the list's";
             const auto prompt = [] { return KTestModal::ShownRoot<KEditTextDialog>(); };
             bool shown = false;
             t.RunModalSteps(
                 [&] { t.ClickWindow(adds.front()); },
                 {{[&] { return prompt() != nullptr; },
                   [&] {
                       shown = true;
                       // The offered name is wholly selected: typing replaces it.
                       t.QueueText(u"Warm pads");
                   }},
                  {[&] { return prompt() != nullptr; }, [&] { t.QueueKey(prompt(), KAcceptance::VkEnter); }}},
                 [&] { t.CloseLeftOpen(); });
             EXPECT_TRUE(shown) << "the folder prompt showed";
             const std::string presets =
                 KAcceptance::ReadFile(KFile::GetSystemPath(KFile::UserData).ToUTF8() + "/KOrvantapresets.xml");
             EXPECT_NE(presets.find("Warm pads"), std::string::npos) << presets;
         },
         [](WindowTable& t, KControl* window) { t.ClickWindow(Find(window, "closebutton")); }},
        {"ResetQuestion", nullptr, nullptr, nullptr,
         [](WindowTable& t) {
             // Yes to the question, then the information closed by its button.
             std::vector<std::string> texts;
             std::string answer;
             t.RunModalSteps([&] { t.ChooseMainMenu(KKelvaneAudioEffectPlugin::MenuResetDefaultSize); },
                             {{[] { return Message() != nullptr; },
                               [&] {
                                   texts.push_back(MessageText());
                                   t.QueueClick(Message()->GetButton(0));
                               }},
                              Acknowledge(t, answer)},
                             [&] { t.CloseLeftOpen(); });
             texts.push_back(answer);
             EXPECT_EQ(texts, (std::vector<std::string>{
                                  "Are you sure you want to reset the default editor size and style?",
                                  "Default editor size and style has successfuly been reverted to original settings. "
                                  "Please restart your host for the changes to take effect."}));
         }},
    };
    return rows;
}

std::string RowName(const ::testing::TestParamInfo<int>& info) { return WindowTable::Rows()[size_t(info.param)].name; }

INSTANTIATE_TEST_SUITE_P(Product, WindowTable, ::testing::Range(0, int(WindowTable::Rows().size())), RowName);

TEST_P(WindowTable, OpensByInputIsUsedAndClosesByInput)
{
    const Row& row = Rows()[size_t(GetParam())];
    // The steps' anchor window before the count: a row may open a modal window over its own.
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
    std::string shown;
    for (KControl* root : Windows([](KControl* root) { return root->GetShownFlag(); }))
        shown += root->GetId().ToUTF8() + " ";
    EXPECT_EQ(Windows([](KControl* root) { return root->GetShownFlag(); }).size(), windowsBefore)
        << "every window the row opened went; still shown: " << shown;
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

// With active presets the editor's area shows them, and the "Edit" switch turns it into the full
// editor: opened by the switch, used (the toolbar's auto-listen, which the host's state holds),
// and closed by the caption's edit button, which brings the active presets back.
class ActivePresetsEditor : public WindowTable
{
protected:
    void BeforeProduct() override { KEditorHost::WriteActivePresets(KEditorHost::kActivePresetsText); }
};

TEST_F(ActivePresetsEditor, OpensByInputIsUsedAndClosesByInput)
{
    KControl* simple = InEditor("ActivePresets");
    KControl* full = InEditor("ActivePresetsEditor");
    ASSERT_NE(simple, nullptr);
    ASSERT_NE(full, nullptr);
    ASSERT_FALSE(full->GetVisibleFlag());
    ClickEditor(InEditor("Edit"));
    Settle();
    ASSERT_TRUE(full->GetVisibleFlag());
    EXPECT_FALSE(simple->GetVisibleFlag());
    EXPECT_EQ(Attribute(StateDocument(SaveState()), "ActivePreset", "Edit"), "1");

    KControl* autoListen = Find(full, "AutoListen");
    ASSERT_NE(autoListen, nullptr) << "the full editor's toolbar";
    const std::string before = AnyAttribute(StateDocument(SaveState()), "AutoListenEnabled");
    ClickEditor(autoListen);
    EXPECT_NE(AnyAttribute(StateDocument(SaveState()), "AutoListenEnabled"), before);

    ClickEditor(KEditorPlaces::PageProbe::CaptionButton(Root(), "EditButton"));
    Settle();
    EXPECT_FALSE(full->GetVisibleFlag());
    EXPECT_TRUE(simple->GetVisibleFlag());
    EXPECT_EQ(Attribute(StateDocument(SaveState()), "ActivePreset", "Edit"), "(missing)");
}

}  // namespace
