// The windows the product's editor opens, as a user reaches them: opened by posted input in the
// editor (the analyser toolbar, the main menu, the preset bars, the band list, the strip, "Morph"),
// used once (a change that the host then reads in the parameters or the state, or that the product
// stores in its files), and closed by posted input (Escape, a close or Cancel button, a dialog's
// button): the window is gone and the editor goes on. One table row per window; the product is
// driven through its VST 2.4 adapter as a host drives it. Modal windows run their loops inside the
// host's idle call that opened them: what the user does there are steps inside the loop. The
// preset windows' prompts, questions and file dialogs and the progress windows (the batch
// levelling, the exchange, the update check) are rows too; hostile preset directories given to
// "Import" are refused with nothing changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "integration/acceptance/KAcceptanceSupport.h"
#include "integration/editor/KEditorPlaces.h"
#include "integration/editor/KEditorSuites.h"
#include "io/KFile.h"
#include "io/KMemoryStream.h"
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
#include "ui/controls/KProgressWindow.h"
#include "ui/controls/KSelector.h"
#include "ui/controls/KStatic.h"
#include "ui/lists/KFileDialog.h"
#include "ui/lists/KFileListBox.h"
#include "ui/lists/KFileSelector.h"
#include "ui/lists/KListBox.h"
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

using KAcceptance::PresetCount;
using KAcceptance::UserFile;

// The batch levelling's measurement as a test plays it: a factor of 2 at once, the progress
// window kept alive; while the second preset is measured the user's input is taken until the user
// has confirmed Cancel.
struct Levelling
{
    static inline int calls = 0;
    static double Wait(KKelvaneAudioEffectPlugin&, KProgressWindow* progress, uint32_t)
    {
        ++calls;
        if (progress == nullptr)
            return 2.0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        do
            progress->PumpMessages();
        while (calls == 2 && !progress->IsCancelRequested() && std::chrono::steady_clock::now() < end);
        return 2.0;
    }
};

// The payloads of the presets in the root folder of the plug-in's presets file, in order.
std::vector<std::string> PresetPayloads()
{
    KXMLItem presets;
    std::vector<std::string> payloads;
    if (!presets.LoadFromFile(KFile::GetSystemPath(KFile::UserData) + KString("/KOrvantapresets.xml")))
        return payloads;
    for (int32_t i = 0; i < presets.GetSubItemCount(); ++i)
        if (presets.GetSubItemAt(i)->GetName() == KString("preset"))
            payloads.push_back(presets.GetSubItemAt(i)->GetText().ToUTF8());
    return payloads;
}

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
    // holds one preset more, named by the prompt (the built-in presets a first start writes may be
    // there already).
    void AddPresetThroughWindow(KControl* window, const std::string& fileName)
    {
        std::vector<KControl*> adds;
        FindAll(window, "add", adds);
        ASSERT_EQ(adds.size(), 2u) << "the tree's and the list's";
        const size_t before = PresetCount(UserFile(fileName));
        ClickWindow(adds.back());
        const std::string after = UserFile(fileName);
        EXPECT_EQ(PresetCount(after), before + 1) << fileName << ":\n" << after;
        EXPECT_NE(after.find("name=\"Acceptance "), std::string::npos) << fileName << ":\n" << after;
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
    // ---- the preset windows
    static std::string PluginPresetsFile() { return UserFile("KOrvantapresets.xml"); }
    // The button of that id under the preset window's folder tree, or under its presets list
    // ("add" and "delete" are under both).
    static KControl* TreeButton(KControl* window, const char* id)
    {
        std::vector<KControl*> found;
        FindAll(window, id, found);
        return found.empty() ? nullptr : found.front();
    }
    static KControl* ListButton(KControl* window, const char* id)
    {
        std::vector<KControl*> found;
        FindAll(window, id, found);
        return found.size() < 2 ? nullptr : found.back();
    }
    // A folder made by the tree's "Add", its name typed into the prompt (which offers a name wholly
    // selected: typing replaces it); the new folder is then the selected one.
    void AddFolderThroughPrompt(KControl* window, const std::u16string& name)
    {
        const auto prompt = [] { return KTestModal::ShownRoot<KEditTextDialog>(); };
        bool shown = false;
        RunModalSteps([&] { ClickWindow(TreeButton(window, "add")); },
                      {{[&] { return prompt() != nullptr; },
                        [&] {
                            shown = true;
                            QueueText(name);
                        }},
                       {[&] { return prompt() != nullptr; }, [&] { QueueKey(prompt(), KAcceptance::VkEnter); }}},
                      [&] { CloseLeftOpen(); });
        EXPECT_TRUE(shown) << "the folder prompt showed";
    }
    // The plug-in's preset window with one preset, "Acceptance 1", in its root folder, and
    // nothing else in its presets file (the list's "Add" closes the window: it is opened again).
    KControl* OpenPluginPresetsWithAPreset()
    {
        std::filesystem::remove(KFile::GetSystemPath(KFile::UserData).ToUTF8() + "/KOrvantapresets.xml");
        KControl* window = OpenPluginPresets();
        if (window == nullptr)
            return nullptr;
        AddPresetThroughWindow(window, "KOrvantapresets.xml");
        Settle();
        if (window->GetShownFlag())
            ClickWindow(Find(window, "closebutton"));
        Settle();
        return OpenPluginPresets();
    }
    // A question's (or a message's) text read and its button pressed (Yes 0, No 1).
    static Step Answer(WindowTable& t, int32_t button, std::string& text)
    {
        return {[] { return Message() != nullptr; },
                [&t, button, &text] {
                    ASSERT_NE(Message(), nullptr) << "no message came";
                    text = MessageText();
                    t.QueueClick(Message()->GetButton(std::min(button, Message()->GetButtonCount() - 1)));
                }};
    }
    // A preset directory file of the test's folder.
    void WriteDirectory(const std::string& name, const std::string& body)
    {
        std::ofstream(files.Path() + "/" + name, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                                                   << body << "\n";
    }
    // The steps of the preset directory dialog: the test's folder entered, the file named (save)
    // or its row clicked (open), then OK. The dialog's title is noted.
    std::vector<Step> ChooseInFileDialog(const std::string& name, std::string* title)
    {
        const auto dialog = [] {
            KFileDialog* shown = KTestModal::ShownRoot<KFileDialog>();
            return shown != nullptr && shown->GetLaidOutFlag() ? shown : nullptr;
        };
        return {{[dialog] { return dialog() != nullptr; },
                 [this, dialog, title] {
                     *title = dialog()->GetCaption().ToUTF8();
                     ASSERT_TRUE(dialog()->SetPath(KString::FromUTF8(files.Path()), false));
                 }},
                {[dialog] {
                     return dialog() != nullptr &&
                            (dialog()->IsSaveDialog() || dialog()->GetSelector()->GetFileList()->GetItemCount() > 0);
                 },
                 [this, dialog, name] {
                     if (dialog()->IsSaveDialog())
                     {
                         QueueType(dialog()->GetFileNameEdit(), std::u16string(name.begin(), name.end()));
                         return;
                     }
                     KFileListBox* list = dialog()->GetSelector()->GetFileList();
                     const int32_t row = list->FindItem(KString::FromUTF8(name));
                     ASSERT_GE(row, 0) << name;
                     const KRect r = list->GetItemRect(row);
                     QueueClick(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
                 }},
                {[dialog] { return dialog() != nullptr; }, [this, dialog] { QueueClick(dialog()->GetOkButton()); }}};
    }

    // The strip selector's slot clicked.
    void ClickSlot(KSelector* slots, int32_t slot)
    {
        const KRect r = slots->GetItemRect(slot);
        ClickEditor(slots, 0, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    KPresetNamePrompt previousPrompt = nullptr;

public:
    // Where the preset directories of a row are written and chosen.
    KTestFiles::TestFolder files;
};

const char* const ImportQuestion =
    "This function will replace remove all presets in selected directory and replace them with presets loaded from "
    "the file. Are you sure you want to continue?";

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
             t.AddFolderThroughPrompt(window, u"Warm pads");
             EXPECT_NE(PluginPresetsFile().find("Warm pads"), std::string::npos) << PluginPresetsFile();
         },
         [](WindowTable& t, KControl* window) { t.ClickWindow(Find(window, "closebutton")); }},
        {"RenameFolderPrompt", [](WindowTable& t) { return t.OpenPluginPresets(); },
         [](WindowTable& t, KControl* window) {
             // The new folder is the selected one; the tree's "Rename" offers its name, and the
             // typed one replaces it in the presets file.
             t.AddFolderThroughPrompt(window, u"Rename me");
             const auto prompt = [] { return KTestModal::ShownRoot<KEditTextDialog>(); };
             std::string asked, offered;
             t.RunModalSteps(
                 [&] { t.ClickWindow(TreeButton(window, "rename")); },
                 {{[&] { return prompt() != nullptr; },
                   [&] {
                       asked = prompt()->GetInfo()->GetContent().GetText().ToUTF8();
                       offered = prompt()->GetText().ToUTF8();
                       t.QueueText(u"Renamed");
                   }},
                  {[&] { return prompt() != nullptr; }, [&] { t.QueueKey(prompt(), KAcceptance::VkEnter); }}},
                 [&] { t.CloseLeftOpen(); });
             EXPECT_EQ(asked, "Enter new name of the folder");
             EXPECT_EQ(offered, "Rename me");
             const std::string presets = PluginPresetsFile();
             EXPECT_NE(presets.find("\"Renamed\""), std::string::npos) << presets;
             EXPECT_EQ(presets.find("Rename me"), std::string::npos) << presets;
         },
         [](WindowTable& t, KControl* window) { t.ClickWindow(Find(window, "closebutton")); }},
        {"DeleteFolderQuestion", [](WindowTable& t) { return t.OpenPluginPresets(); },
         [](WindowTable& t, KControl* window) {
             // Yes to the tree's "Delete" takes the selected (new) folder out of the presets file.
             t.AddFolderThroughPrompt(window, u"Old pads");
             ASSERT_NE(PluginPresetsFile().find("Old pads"), std::string::npos);
             std::string question;
             t.RunModalSteps([&] { t.ClickWindow(TreeButton(window, "delete")); }, {Answer(t, 0, question)},
                             [&] { t.CloseLeftOpen(); });
             EXPECT_EQ(question,
                       "Are you sure you want to delete selected folder including all presets and subfolders?");
             EXPECT_EQ(PluginPresetsFile().find("Old pads"), std::string::npos) << PluginPresetsFile();
         },
         [](WindowTable& t, KControl* window) { t.ClickWindow(Find(window, "closebutton")); }},
        {"DeletePresetQuestion", [](WindowTable& t) { return t.OpenPluginPresetsWithAPreset(); },
         [](WindowTable& t, KControl* window) {
             // Its row clicked, the list's "Delete": No keeps the preset, Yes takes it out of the file.
             auto* list = dynamic_cast<KListBox*>(Find(window, "listbox"));
             ASSERT_NE(list, nullptr);
             ASSERT_EQ(list->GetItemCount(), 1);
             const KRect r = list->GetItemRect(0);
             t.ClickWindow(list, 0, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
             for (const bool yes : {false, true})
             {
                 SCOPED_TRACE(yes ? "Yes" : "No");
                 std::string question;
                 t.RunModalSteps([&] { t.ClickWindow(ListButton(window, "delete")); },
                                 {Answer(t, yes ? 0 : 1, question)}, [&] { t.CloseLeftOpen(); });
                 EXPECT_EQ(question, "Are you sure you want to delete selected preset?");
                 EXPECT_EQ(PluginPresetsFile().find("Acceptance 1") == std::string::npos, yes) << PluginPresetsFile();
             }
             EXPECT_EQ(list->GetItemCount(), 0);
         },
         [](WindowTable& t, KControl* window) { t.ClickWindow(Find(window, "closebutton")); }},
        {"ExportDialog", [](WindowTable& t) { return t.OpenPluginPresetsWithAPreset(); },
         [](WindowTable& t, KControl* window) {
             // The root folder written to a preset directory named in the save dialog; the
             // presets file is only read.
             const std::string before = PluginPresetsFile();
             std::string title;
             std::vector<Step> steps = t.ChooseInFileDialog("mine", &title);
             t.RunModalSteps([&] { t.ClickWindow(TreeButton(window, "export")); }, std::move(steps),
                             [&] { t.CloseLeftOpen(); });
             EXPECT_EQ(title, "Export preset directory");
             const std::string exported = KAcceptance::ReadFile(t.files.Path() + "/mine.kpresets");
             EXPECT_NE(exported.find("name=\"Acceptance 1\""), std::string::npos) << exported;
             EXPECT_EQ(PluginPresetsFile(), before);
         },
         [](WindowTable& t, KControl* window) { t.ClickWindow(Find(window, "closebutton")); }},
        {"ImportDialog", [](WindowTable& t) { return t.OpenPluginPresetsWithAPreset(); },
         [](WindowTable& t, KControl* window) {
             // A preset directory chosen in the open dialog and Yes to the question: it replaces
             // what the root folder held.
             t.WriteDirectory("shared.kpresets", "<Directory Name=\"Shared\"><preset name=\"Imported\"><band/></preset>"
                                                 "<Directory Name=\"Inner\"/></Directory>");
             std::string title, question;
             std::vector<Step> steps = t.ChooseInFileDialog("shared.kpresets", &title);
             steps.push_back(Answer(t, 0, question));
             t.RunModalSteps([&] { t.ClickWindow(TreeButton(window, "import")); }, std::move(steps),
                             [&] { t.CloseLeftOpen(); });
             EXPECT_EQ(title, "Import preset directory");
             EXPECT_EQ(question, ImportQuestion);
             const std::string presets = PluginPresetsFile();
             EXPECT_NE(presets.find("Imported"), std::string::npos) << presets;
             EXPECT_NE(presets.find("Inner"), std::string::npos) << presets;
             EXPECT_EQ(presets.find("Acceptance 1"), std::string::npos) << presets;
         },
         [](WindowTable& t, KControl* window) { t.ClickWindow(Find(window, "closebutton")); }},
        {"LevellingProgress", nullptr, nullptr, nullptr,
         [](WindowTable& t) {
             // Three presets in the plug-in's presets file; "Set" clicked with Ctrl, Alt and Shift
             // held levels one after the other behind a progress window (each measurement here
             // answers a factor of 2). Cancel, and Yes to its question, while the second one is
             // measured: the first two are stored levelled, the third is untouched.
             ASSERT_NE(t.OpenPluginPresetsWithAPreset(), nullptr);
             for (const char* name : {"Acceptance 2", "Acceptance 3"})
             {
                 KControl* window = t.ShownWindow("KOrvantapresets");
                 ASSERT_NE(window, nullptr);
                 t.AddPresetThroughWindow(window, "KOrvantapresets.xml");
                 t.Settle();
                 ASSERT_NE(PluginPresetsFile().find(name), std::string::npos);
                 if (t.ShownWindow("KOrvantapresets") == nullptr)
                     t.OpenPluginPresets();
             }
             t.ClickWindow(Find(t.ShownWindow("KOrvantapresets"), "closebutton"));
             t.Settle();
             const std::vector<std::string> before = PresetPayloads();
             ASSERT_EQ(before.size(), 3u);
             const auto progress = [] { return KTestModal::ShownRoot<KProgressWindow>(); };
             std::string caption, question;
             const KPresetLevellingWait previous = KKelvaneAudioEffectPlugin::SetPresetLevellingWait(&Levelling::Wait);
             Levelling::calls = 0;
             t.RunModalSteps(
                 [&] {
                     t.ClickEditor(t.InEditor("SetAGC"), 0, -1, -1, KHeadlessControl | KHeadlessAlt | KHeadlessShift);
                 },
                 {{[&] { return Levelling::calls == 2 && progress() != nullptr; },
                   [&] {
                       caption = progress()->GetInfo(0)->GetContent().GetText().ToUTF8();
                       t.QueueClick(progress()->GetCancelButton());
                   }},
                  Answer(t, 0, question)},
                 [&] {
                     if (Message() != nullptr)
                         t.QueueClick(Message()->GetButton(Message()->GetButtonCount() - 1));
                 });
             KKelvaneAudioEffectPlugin::SetPresetLevellingWait(previous);
             EXPECT_EQ(caption, "Processing presets");
             EXPECT_FALSE(question.empty()) << "Cancel asks first";
             EXPECT_EQ(Levelling::calls, 2) << "the batch stops before the third preset";
             EXPECT_EQ(progress(), nullptr) << "the progress window went";
             const std::vector<std::string> after = PresetPayloads();
             ASSERT_EQ(after.size(), 3u);
             EXPECT_NE(after[0], before[0]) << "levelled and stored";
             EXPECT_NE(after[1], before[1]) << "levelled and stored";
             EXPECT_EQ(after[2], before[2]) << "untouched";
         }},
        {"AreasPresets", nullptr, nullptr, nullptr,
         [](WindowTable& t) {
             // The areas editor's preset bar opens its owner's preset window over the modal
             // editor; the list's "Add" stores one preset more in that owner's presets file and
             // closes the window; Ok closes the areas editor.
             const auto areas = [] {
                 KControl* shown = ShownWindow("KBrevantaAreasEditor");
                 return shown != nullptr && shown->GetLaidOutFlag() ? shown : nullptr;
             };
             const auto presets = [] {
                 const auto found = Windows([](KControl* root) {
                     const std::string id = root->GetId().ToUTF8();
                     return root->GetShownFlag() && root->GetLaidOutFlag() && id != "KOrvantapresets" &&
                            id.size() > 7 && id.compare(id.size() - 7, 7, "presets") == 0;
                 });
                 return found.empty() ? nullptr : found.front();
             };
             std::string id;
             size_t before = 0;
             t.RunModalSteps([&] { t.ClickEditor(t.InEditor("Areas")); },
                             {{[&] { return areas() != nullptr; },
                               [&] {
                                   KControl* bar = Find(areas(), "presetbutton");
                                   ASSERT_NE(bar, nullptr) << "the areas editor's preset bar";
                                   t.QueueClick(bar);
                               }},
                              {[&] { return ShownMenu() != nullptr || presets() != nullptr; },
                               [&] {
                                   // Without a presets file of its owner's the bar opens the window at once.
                                   if (presets() == nullptr)
                                       t.QueueRow(ShownMenu(), KAcceptance::MenuEditPresets);
                               }},
                              {[&] { return presets() != nullptr; },
                               [&] {
                                   id = presets()->GetId().ToUTF8();
                                   before = PresetCount(UserFile(id + ".xml"));
                                   t.QueueClick(ListButton(presets(), "add"));
                               }},
                              {[&] { return presets() == nullptr && areas() != nullptr; },
                               [&] { t.QueueClick(Find(areas(), "okbutton")); }}},
                             [&] { t.CloseLeftOpen(); });
             ASSERT_FALSE(id.empty()) << "the areas editor's preset window showed";
             EXPECT_EQ(PresetCount(UserFile(id + ".xml")), before + 1) << UserFile(id + ".xml");
             EXPECT_EQ(areas(), nullptr);
         }},
        {"ExchangeNowProgress",
         [](WindowTable& t) {
             // "Exchange now!" is offered while the exchange is on.
             EXPECT_TRUE(KPluginConfiguration::SetOnlinePresetExchange(true));
             return t.OpenSettingsWindow();
         },
         [](WindowTable& t, KControl* window) {
             // The maker's server holds the exchange's answer back until the progress window
             // showed, then sends one new preset: the message counts it and the presets file
             // holds it.
             auto* settings = dynamic_cast<SettingsWindow*>(window);
             ASSERT_NE(settings, nullptr);
             KXMLItem reply(KString("presets"));
             KXMLItem* shared = reply.AddSubItem(KString("preset"));
             shared->SetAttribute(KString("name"), KString("Shared warmth"));
             shared->SetAttribute(KString("value"), KString("1"));
             shared->SetAttribute(KString("ExchangeIndex"), KString("5"));
             KMemoryStream packed;
             reply.SaveCompressed(packed, KString("utf-8"));
             const std::string body = packed.ReadHex(true).ToUTF8();
             std::atomic<bool> release{false};
             KAcceptance::MakerServer server([&](KTestNet::Connection& connection) {
                 if (Field(KTestNet::DecodeForm(connection.GetRequest().body), "cmd") != "receive")
                 {
                     connection.Send(KTestNet::Reply(200, "OK\r\n"));
                     return;
                 }
                 while (!release.load() && !connection.Stopping())
                     std::this_thread::sleep_for(std::chrono::milliseconds(5));
                 connection.Send(KTestNet::Reply(200, body));
             });
             const auto progress = [] { return KTestModal::ShownRoot<KProgressWindow>(); };
             bool progressShown = false;
             std::string text;
             t.RunModalSteps([&] { t.ClickWindow(settings->GetExchangeNowButton()); },
                             {{[&] { return progress() != nullptr; },
                               [&] {
                                   progressShown = progress() != nullptr;
                                   release = true;
                               }},
                              Acknowledge(t, text)},
                             [&] {
                                 release = true;
                                 t.CloseLeftOpen();
                             });
             release = true;
             EXPECT_TRUE(progressShown) << "the exchange waited behind its progress window";
             EXPECT_EQ(text, "1 presets have been added.");
             EXPECT_NE(PluginPresetsFile().find("Shared warmth"), std::string::npos) << PluginPresetsFile();
             EXPECT_TRUE(KPluginConfiguration::SetOnlinePresetExchange(false));
         },
         [](WindowTable& t, KControl* window) { t.PressEscape(window); }},
        {"RestartNotice", [](WindowTable& t) { return t.OpenSettingsWindow(); },
         [](WindowTable& t, KControl* window) {
             // "Activate surround" stores the choice and tells the user to restart the host.
             auto* settings = dynamic_cast<SettingsWindow*>(window);
             ASSERT_NE(settings, nullptr);
             const bool before = KPluginConfiguration::GetSurround();
             std::string text;
             // The notice has no owner: its loop may take the last step message before the click
             // that closes it, so what is left open is only that notice.
             t.RunModalSteps([&] { t.ClickWindow(settings->GetSurroundBox()); }, {Acknowledge(t, text)},
                             [&] {
                                 if (Message() != nullptr)
                                     t.QueueClick(t.FirstButton(Message()));
                             });
             EXPECT_EQ(text, "Please restart your host for the settings to take effect. You may also need to make your "
                             "host rescan the plugins.");
             EXPECT_NE(KPluginConfiguration::GetSurround(), before);
             EXPECT_TRUE(KPluginConfiguration::SetSurround(before));
         },
         [](WindowTable& t, KControl* window) { t.PressEscape(window); }},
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

// A hostile preset directory chosen for the preset window's "Import" is refused before the
// question, with the reader's or the folder check's message in the error dialog (closed by its
// button): the presets file, the list and the window are as before, and the window closes by input.
struct HostileDirectory
{
    const char* name;
    std::function<void(const std::string& path)> write;
    const char* message;
};

void WriteText(const std::string& path, const std::string& body)
{
    std::ofstream(path, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" << body << "\n";
}

std::function<void(const std::string&)> Text(std::string body)
{
    return [body](const std::string& path) { WriteText(path, body); };
}

const char* const RefusedName = "A name may not contain \"..\", \"/\", \"\\\" or control characters.";

const std::vector<HostileDirectory>& HostileDirectories()
{
    static const std::vector<HostileDirectory> cases = {
        {"DeepNesting",
         [](const std::string& path) {
             std::string body;
             for (int i = 0; i < 5000; ++i)
                 body += "<Directory Name=\"a\">";
             for (int i = 0; i < 5000; ++i)
                 body += "</Directory>";
             WriteText(path, body);
         },
         "Invalid file contents. Elements are nested too deeply."},
        {"HugeFile",
         [](const std::string& path) {
             // Far beyond any real collection; sparse, so nothing is written.
             WriteText(path, "<Directory Name=\"a\"/>");
             std::filesystem::resize_file(path, (std::uintmax_t(256) << 20) + 1);
         },
         "The preset directory file is too large."},
        {"CutShort", Text("<Directory Name=\"a\"><preset name=\"b\">"),
         "Invalid file contents. The document is incomplete."},
        {"FolderWithoutName", Text("<Directory Name=\"a\"><Directory><preset name=\"b\"/></Directory></Directory>"),
         "Could not find required attribute (Name)."},
        {"FolderNameWithSlash", Text("<Directory Name=\"a\"><Directory Name=\"b/c\"/></Directory>"), RefusedName},
        {"FolderNameWithDots", Text("<Directory Name=\"a\"><Directory Name=\"..\"/></Directory>"), RefusedName},
        {"PresetNameWithDots", Text("<Directory Name=\"a\"><preset name=\"../../b\"/></Directory>"), RefusedName},
        {"PresetNameWithBackslash", Text("<Directory Name=\"a\"><preset name=\"b\\c\"/></Directory>"), RefusedName},
        {"ControlCharacterInAName",
         Text("<Directory Name=\"a\"><Directory Name=\"b\"><preset name=\"c\x1b"
              "d\"/></Directory></Directory>"),
         RefusedName},
    };
    return cases;
}

class HostileImport : public WindowTable
{
};

INSTANTIATE_TEST_SUITE_P(Product, HostileImport, ::testing::Range(0, int(HostileDirectories().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(HostileDirectories()[size_t(info.param)].name);
                         });

TEST_P(HostileImport, IsRefusedBeforeTheQuestionAndChangesNothing)
{
    const HostileDirectory& hostile = HostileDirectories()[size_t(GetParam())];
    PrepareModal();
    KControl* window = OpenPluginPresetsWithAPreset();
    ASSERT_NE(window, nullptr);
    const std::string before = PluginPresetsFile();
    ASSERT_NE(before.find("Acceptance 1"), std::string::npos);
    hostile.write(files.Path() + "/hostile.kpresets");
    std::string title, shown;
    std::vector<Step> steps = ChooseInFileDialog("hostile.kpresets", &title);
    // The error's only button; No, should the question come instead.
    steps.push_back(Answer(*this, 1, shown));
    RunModalSteps([&] { ClickWindow(TreeButton(window, "import")); }, std::move(steps), [&] { CloseLeftOpen(); });
    EXPECT_EQ(shown, hostile.message);
    EXPECT_EQ(PluginPresetsFile(), before);
    auto* list = dynamic_cast<KListBox*>(Find(window, "listbox"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetItemCount(), 1) << "the folder's preset is still listed";
    ClickWindow(Find(window, "closebutton"));
    Settle();
    EXPECT_EQ(ShownWindow("KOrvantapresets"), nullptr);
}

// The host closes the editor while the update check waits for the server's answer (a host that
// handles its window's close inside the loop the check waits in): the answer that comes after
// shows nothing and touches nothing of the closed editor, and the editor opens again.
TEST_F(WindowTable, ClosingTheEditorWhileTheUpdateCheckWaitsShowsNothingAfterwards)
{
    std::atomic<bool> release{false};
    KAcceptance::MakerServer server([&](KTestNet::Connection& connection) {
        while (!release.load() && !connection.Stopping())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        connection.Send(KTestNet::Reply(200, "ok\n7.11\n"));
    });
    const auto progress = [] { return KTestModal::ShownRoot<KProgressWindow>(); };
    bool closedWhileWaiting = false;
    std::string shownAfter;
    RunModalSteps([&] { ChooseMainMenu(KKelvaneAudioEffectPlugin::MenuCheckForUpdates); },
                  {{[&] { return progress() != nullptr && !server.Requests().empty(); },
                    [&] {
                        closedWhileWaiting = true;
                        editorOpen = false;
                        Dispatch(KVst2::effEditClose);
                        release = true;
                    }},
                   {[&] { return progress() == nullptr || Message() != nullptr; },
                    [&] {
                        if (Message() != nullptr)
                        {
                            shownAfter = MessageText();
                            QueueClick(Message()->GetButton(Message()->GetButtonCount() - 1));
                        }
                    }}},
                  [&] {
                      if (Message() != nullptr)
                      {
                          shownAfter = MessageText();
                          QueueClick(Message()->GetButton(Message()->GetButtonCount() - 1));
                      }
                  });
    release = true;
    EXPECT_TRUE(closedWhileWaiting) << "the check waited behind its progress window";
    EXPECT_EQ(shownAfter, "") << "the answer after the close showed a window";
    EXPECT_EQ(progress(), nullptr);
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(Windows([&](KControl* root) { return root->GetShownFlag() && root != anchor.get(); }).empty());
    // The host goes on: the editor opens again and takes input.
    ASSERT_TRUE(OpenEditor());
    Settle();
    EXPECT_NE(OpenSettingsWindow(), nullptr);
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
