#pragma once
// The acceptance suites' fixture: the product made in the test program through its VST 2.4
// adapter (KInProcess::Product), its editor opened by the host's own calls on a parent in memory,
// and every window driven by posted input only: the editor through the parent's input entry (as a
// host hands it over), the windows the editor opens through the window system's layer at their
// places on its screen. The host pumps with effEditIdle; the state is read as the host reads it
// (effGetChunk).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestCertificates.h"
#include "common/KTestFiles.h"
#include "common/KTestHTTPServer.h"
#include "common/KTestModalScript.h"
#include "integration/KProductSupport.h"
#include "integration/editor/KEditorHostSupport.h"
#include "integration/editor/KInProcessProduct.h"
#include "io/KFile.h"
#include "io/KFormSubmission.h"
#include "io/KXMLItem.h"
#include "platform/window/headless/KHeadlessSystem.h"
#include "plugin/KMakerServer.h"
#include "presets/KPresetExchange.h"
#include "presets/KPresetManager.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterMultiParameterEditor.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "testhost/KHeadlessParent.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KProgressWindow.h"
#include "ui/controls/KWindow.h"
#include "ui/lists/KMenu.h"
#include "ui/lists/KMenuItem.h"
#include "ui/window/KWindowSystemMSWindows.h"
#include "ui/window/KWindows.h"

namespace KAcceptance
{

constexpr uint32_t VkEscape = 0x1B;
// The key that carries typed text.
constexpr uint32_t VkPacket = 0xE7;
constexpr uint32_t VkEnter = 13;
// The preset bar's menu row that opens the preset window.
constexpr int32_t MenuEditPresets = 100000;

// New presets are named without the modal prompt: the suites are about the windows.
inline bool NameAcceptancePreset(KXMLItem& preset, int32_t count, KObject*)
{
    preset.SetAttribute(KString("Name"), KString("Acceptance ") + KString::FromUTF8(std::to_string(count + 1)));
    return true;
}

// A file's bytes, empty when it cannot be read.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A file of the product's user folder (its presets files), empty when there is none.
inline std::string UserFile(const std::string& name)
{
    return ReadFile(KFile::GetSystemPath(KFile::UserData).ToUTF8() + "/" + name);
}

// The presets in a presets file's text.
inline size_t PresetCount(const std::string& text)
{
    size_t n = 0;
    for (size_t at = text.find("<preset"); at != std::string::npos; at = text.find("<preset", at + 1))
        ++n;
    return n;
}

// The maker's server played by a https server on 127.0.0.1 whose certificate a test authority
// signed, trusted by the main menu's and the preset exchange's network options only; set as the
// configured server while it lives.
class MakerServer
{
public:
    explicit MakerServer(KTestNet::Handler handler)
    {
        KSubmissionOptions trusted;
        // Generous: a loaded sanitizer run is slow, and the server answers at once.
        trusted.connectTimeoutMs = 30000;
        trusted.transferTimeoutMs = 30000;
        trusted.trustedAuthorityFile = KString::FromUTF8(identity.WriteAuthorityFile(folder.Path()));
        previous = KKelvaneAudioEffectPlugin::SetMainMenuNetworkOptions(trusted);
        // The online preset exchange talks to the same server.
        KPresetExchange::Options exchange = KPresetExchange::GetOptions();
        exchange.trustedAuthorityFile = trusted.trustedAuthorityFile;
        exchange.connectTimeoutMs = trusted.connectTimeoutMs;
        exchange.transferTimeoutMs = trusted.transferTimeoutMs;
        previousExchange = KPresetExchange::SetOptions(exchange);
        KTestNet::HTTPServer::Options tls;
        tls.tls = &identity;
        server = std::make_unique<KTestNet::HTTPServer>(std::move(handler), tls);
        EXPECT_TRUE(KMakerServer::SetAddress(KString::FromUTF8(server->URL("/"))));
    }
    ~MakerServer()
    {
        server.reset();
        KKelvaneAudioEffectPlugin::SetMainMenuNetworkOptions(previous);
        KPresetExchange::SetOptions(previousExchange);
    }
    std::vector<KTestNet::Request> Requests() const { return server->Requests(); }

private:
    KTestFiles::TestFolder folder;
    KTestNet::TLSIdentity identity{{"localhost", "127.0.0.1"}};
    std::unique_ptr<KTestNet::HTTPServer> server;
    KSubmissionOptions previous;
    KPresetExchange::Options previousExchange;
};

// One step of a modal script: `run` queues the user's input once `ready` holds (null: at once).
struct Step
{
    std::function<bool()> ready;
    std::function<void()> run;
};

class Fixture : public KInProcess::Product
{
protected:
    void TearDown() override
    {
        if (script != nullptr)
            script->Stop();
        if (editorOpen)
            CloseEditor();
        anchor.reset();
        script.reset();
        KInProcess::Product::TearDown();
    }

    // ---- the host's side
    // Opens the editor as a host without a display does, and lets it lay out and draw.
    bool OpenEditor()
    {
        if (!KInProcess::Product::OpenEditor(parent))
            return false;
        editorOpen = true;
        Idle(3);
        return Root() != nullptr;
    }
    void CloseEditor()
    {
        editorOpen = false;
        Dispatch(KVst2::effEditClose);
        Idle(1);
    }
    std::string StateText() { return KProduct::StateText(SaveState()); }
    double Parameter(uint32_t index) { return effect->getParameter(effect, static_cast<KVst2::VstInt32>(index)); }
    void SetParameter(uint32_t index, double value)
    {
        effect->setParameter(effect, static_cast<KVst2::VstInt32>(index), static_cast<float>(value));
    }

    // ---- the window system
    KWindowSystemMSWindows* System() const { return editorHost.GetWindowSystem(); }
    KWin::HeadlessSystem* Layer() const
    {
        KWindowSystemMSWindows* system = System();
        return system != nullptr ? dynamic_cast<KWin::HeadlessSystem*>(&system->GetLayer()) : nullptr;
    }
    KControl* Root() const
    {
        return plugin != nullptr && plugin->editor != nullptr ? static_cast<KControl*>(plugin->editor->GetWindow())
                                                              : nullptr;
    }
    // The first control of the id below from (depth first), or null.
    static KControl* Find(KControl* from, const char* id)
    {
        if (from == nullptr)
            return nullptr;
        if (from->GetId() == KString::FromUTF8(id))
            return from;
        for (int32_t i = 0; i < from->GetChildCount(); ++i)
            if (KControl* found = Find(from->GetChild(i), id))
                return found;
        return nullptr;
    }
    KControl* InEditor(const char* id) const { return Find(Root(), id); }
    // Every control of the id below from, depth first.
    static void FindAll(KControl* from, const char* id, std::vector<KControl*>& found)
    {
        if (from == nullptr)
            return;
        if (from->GetId() == KString::FromUTF8(id))
            found.push_back(from);
        for (int32_t i = 0; i < from->GetChildCount(); ++i)
            FindAll(from->GetChild(i), id, found);
    }
    // The top-level windows of the window system that pass the test, shown or not.
    template <class Test>
    static std::vector<KControl*> Windows(Test&& test)
    {
        std::vector<KControl*> found;
        if (KWindows* windows = KGetWindows())
            for (KControl* root : windows->GetRootWindows())
                if (test(root))
                    found.push_back(root);
        return found;
    }
    // The first shown top-level window of that id, or null.
    static KControl* ShownWindow(const char* id)
    {
        const auto shown =
            Windows([&](KControl* root) { return root->GetShownFlag() && root->GetId() == KString(id); });
        return shown.empty() ? nullptr : shown.front();
    }
    static KControl* AnyWindow(const char* id)
    {
        const auto all = Windows([&](KControl* root) { return root->GetId() == KString(id); });
        return all.empty() ? nullptr : all.front();
    }
    // Lets a window that opened take pointer input: a new window drops the first moments' presses,
    // and so does the editor for a moment after a window closed (the layer's clock is the test's).
    void Settle()
    {
        Idle(2);
        if (KWin::HeadlessSystem* layer = Layer())
            layer->AdvanceTime(500);
        Idle(2);
    }

    // ---- posted input: in the editor through the host's parent, elsewhere through the layer.
    // (dx, dy) from the control's top-left corner, its middle by default.
    void ClickEditor(KControl* control, int button = 0, int32_t dx = -1, int32_t dy = -1, int32_t modifiers = 0)
    {
        ASSERT_NE(control, nullptr);
        ASSERT_NE(Root(), nullptr);
        ASSERT_EQ(control->GetRoot(), Root()) << "the control lies in the editor";
        const int32_t x = control->GetWindowPositionX() + (dx >= 0 ? dx : control->GetEffectiveWidth() / 2);
        const int32_t y = control->GetWindowPositionY() + (dy >= 0 ? dy : control->GetEffectiveHeight() / 2);
        if (KWin::HeadlessSystem* layer = Layer())
            layer->AdvanceTime(KWin::HeadlessSystem::DoubleClickTime + 1);
        for (const int32_t kind : {KHeadlessMouseMove, KHeadlessMouseDown, KHeadlessMouseUp})
        {
            ASSERT_TRUE(parent.sendInput(KHeadlessInputEvent{kind, x, y, button, modifiers, 0}));
            Idle(1);
        }
    }
    // Two clicks within the double-click time.
    void DoubleClickEditor(KControl* control, int32_t dx = -1, int32_t dy = -1)
    {
        ASSERT_NE(control, nullptr);
        const int32_t x = control->GetWindowPositionX() + (dx >= 0 ? dx : control->GetEffectiveWidth() / 2);
        const int32_t y = control->GetWindowPositionY() + (dy >= 0 ? dy : control->GetEffectiveHeight() / 2);
        if (KWin::HeadlessSystem* layer = Layer())
            layer->AdvanceTime(KWin::HeadlessSystem::DoubleClickTime + 1);
        for (const int32_t kind :
             {KHeadlessMouseMove, KHeadlessMouseDown, KHeadlessMouseUp, KHeadlessMouseDown, KHeadlessMouseUp})
        {
            ASSERT_TRUE(parent.sendInput(KHeadlessInputEvent{kind, x, y, 0, 0, 0}));
            Idle(1);
        }
    }
    KWin::Point ScreenAt(KControl* control, int32_t dx, int32_t dy) const
    {
        const int32_t x = control->GetWindowPositionX() + (dx >= 0 ? dx : control->GetEffectiveWidth() / 2);
        const int32_t y = control->GetWindowPositionY() + (dy >= 0 ? dy : control->GetEffectiveHeight() / 2);
        return Layer()->ClientToScreen(System()->GetHandle(control->GetRoot()), KWin::Point{x, y});
    }
    // A click on a control of a top-level window the editor opened.
    void ClickWindow(KControl* control, int button = 0, int32_t dx = -1, int32_t dy = -1)
    {
        ASSERT_NE(control, nullptr);
        ASSERT_NE(Layer(), nullptr);
        ASSERT_NE(control->GetRoot(), Root()) << "the control lies in a window of its own";
        Layer()->AdvanceTime(KWin::HeadlessSystem::DoubleClickTime + 1);
        Layer()->MouseMove(ScreenAt(control, dx, dy));
        Idle(1);
        Layer()->MouseButton(button, true);
        Idle(1);
        Layer()->MouseButton(button, false);
        Idle(1);
    }
    // A key pressed and released in the window (which gets the focus first, as a click would give it).
    void KeyInWindow(KControl* window, uint32_t key)
    {
        ASSERT_NE(window, nullptr);
        System()->Activate(window);
        Idle(1);
        Layer()->Key(key, true);
        Idle(1);
        Layer()->Key(key, false);
        Idle(1);
    }
    // The row of a shown menu whose command is `command` clicked; false when it has none.
    bool ChooseRow(KMenu* menu, int32_t command)
    {
        if (menu == nullptr || !menu->GetShownFlag())
            return false;
        for (int32_t row = 0; row < menu->GetItemCount(); ++row)
            if (menu->GetItem(row)->IsEnabled() && menu->GetItem(row)->GetCommand() == command)
            {
                const KRect r = menu->GetItemRect(row);
                Layer()->AdvanceTime(KWin::HeadlessSystem::DoubleClickTime + 1);
                Layer()->MouseMove(Layer()->ClientToScreen(System()->GetHandle(menu),
                                                           KWin::Point{r.left + 10, (r.top + r.bottom) / 2}));
                Idle(1);
                Layer()->MouseButton(0, true);
                Idle(1);
                Layer()->MouseButton(0, false);
                Idle(3);
                return true;
            }
        return false;
    }

    // ---- modal windows: their loops run inside the host's idle call that delivered the opening
    // input, so what the user does there runs as steps inside the loop (KTestModal::Script). A
    // step only queues input, as the system would; the next step follows that input. What is left
    // open when the steps run dry is closed by `dry`. The script goes in before the first modal
    // window is made (windows keep the procedure they were made with).
    void PrepareModal()
    {
        if (script != nullptr)
            return;
        // Without a display the window manager tells the user nothing in windows; here the steps
        // play the user who sees them.
        KGetWindows()->SetUnattended(false);
        script = std::make_unique<KTestModal::Script>(System(), Layer());
        anchor = std::make_unique<KWindow>(nullptr, KString("anchor"), KString(), 0);
        anchor->SetCaptionType(KCaptionTypeNone);
        anchor->SetMoveToScreenCentreFlag(false);
        anchor->SetFixedRootSizeFlag(true);
        anchor->SetSizeFields(4, 4);
        System()->SetBounds(anchor.get(), KRect{900, 900, 903, 903});
        anchor->OpenWindow();
        script->SetAnchor(anchor.get());
        Idle(1);
    }
    // `open` delivers the input that opens the window; the steps run once `ready` holds.
    void RunModal(const std::function<void()>& open, std::vector<std::function<void()>> steps,
                  std::function<bool()> ready, std::function<void()> dry)
    {
        PrepareModal();
        script->Start(std::move(steps), std::move(dry), std::move(ready));
        open();
        script->Stop();
        Settle();
    }
    // As RunModal, each step waiting for a readiness of its own (a window that a job opens late).
    void RunModalSteps(const std::function<void()>& open, std::vector<Step> steps, std::function<void()> dry)
    {
        auto readiness = std::make_shared<std::vector<std::function<bool()>>>();
        std::vector<std::function<void()>> runs;
        for (Step& step : steps)
        {
            readiness->push_back(std::move(step.ready));
            runs.push_back(std::move(step.run));
        }
        PrepareModal();
        RunModal(
            open, std::move(runs),
            [this, readiness] {
                const size_t next = script->StepsRun();
                if (next >= readiness->size() || !(*readiness)[next] || (*readiness)[next]())
                    return true;
                // While a job runs on the worker (its progress window is up) the test looks again
                // a moment later: the waits the script allows would otherwise run out at once.
                if (!Windows([](KControl* root) { return dynamic_cast<KProgressWindow*>(root) != nullptr; }).empty())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return false;
            },
            std::move(dry));
    }
    // Queued input for the steps (nothing is pumped: the modal loop takes it).
    void QueueClick(KControl* control, int32_t dx = -1, int32_t dy = -1)
    {
        ASSERT_NE(control, nullptr);
        // Past the double-click time and the moment in which a new window takes no presses.
        Layer()->AdvanceTime(500);
        Layer()->MouseMove(ScreenAt(control, dx, dy));
        Layer()->MouseButton(0, true);
        Layer()->MouseButton(0, false);
    }
    // The menu row of the command.
    void QueueRow(KMenu* menu, int32_t command)
    {
        ASSERT_NE(menu, nullptr);
        for (int32_t row = 0; row < menu->GetItemCount(); ++row)
            if (menu->GetItem(row)->GetCommand() == command)
            {
                const KRect r = menu->GetItemRect(row);
                QueueClick(menu, r.left + 10, (r.top + r.bottom) / 2);
                return;
            }
        ADD_FAILURE() << "no row " << command;
    }
    // Text typed into the focus window.
    void QueueText(const std::u16string& text)
    {
        Layer()->Key(VkPacket, true, text);
        Layer()->Key(VkPacket, false);
    }
    // A click that gives the edit the focus, then the text typed.
    void QueueType(KControl* edit, const std::u16string& text)
    {
        QueueClick(edit);
        QueueText(text);
    }
    void QueueKey(KControl* window, uint32_t key)
    {
        ASSERT_NE(window, nullptr);
        System()->Activate(window);
        Layer()->Key(key, true);
        Layer()->Key(key, false);
    }

    // ---- the windows as a user opens them, each answered once it shows (null when it did not)
    // Band 3's window, by the band list's type button (the list numbers the bands from 1).
    KControl* OpenBandWindow()
    {
        // The "Bands" panel starts collapsed: its caption's collapse button opens it.
        KControl* bands = InEditor("editors");
        EXPECT_NE(bands, nullptr);
        if (bands != nullptr && bands->GetCollapsedFlag())
        {
            ClickEditor(Find(bands, "Collapse"));
            Settle();
        }
        ClickEditor(InEditor("type3"));
        Settle();
        return ShownWindow("EqBandSettings");
    }
    // The main menu opened by the caption's "settings" button, and the row of the command chosen.
    void ChooseMainMenu(int32_t command)
    {
        ClickEditor(InEditor("settings"));
        ASSERT_NE(Host()->mainMenu, nullptr) << "the main menu opened";
        ASSERT_TRUE(ChooseRow(Host()->mainMenu.get(), command)) << "row " << command;
        Settle();
    }
    KControl* OpenMIDISettings()
    {
        ChooseMainMenu(KKelvaneAudioEffectPlugin::MenuMIDISettings);
        return ShownWindow("MIDISettings");
    }
    KControl* OpenSettingsWindow()
    {
        ChooseMainMenu(KKelvaneAudioEffectPlugin::MenuSettings);
        return ShownWindow("Settings");
    }
    // The strip's button of multiparameter `index`, above its value tracker and left of its menu button.
    KControl* OpenMultiParameterEditor(int32_t index)
    {
        KControl* button = InEditor(("multiparam" + std::to_string(index)).c_str());
        EXPECT_NE(button, nullptr);
        if (button == nullptr)
            return nullptr;
        ClickEditor(button, 0, button->GetEffectiveWidth() / 3, 3);
        Settle();
        return Host()->GetOpenMultiParameterEditor(index);
    }
    // The shown pop-up menu, or null.
    static KMenu* ShownMenu()
    {
        const auto menus = Windows([](KControl* root) { return root->GetShownFlag() && dynamic_cast<KMenu*>(root); });
        return menus.empty() ? nullptr : static_cast<KMenu*>(menus.front());
    }
    // A preset bar's "presetbutton" below `from` (in the editor or in a window of its own), its
    // menu, and "Edit" in it: the owner's preset window of that id.
    KControl* OpenPresetWindow(KControl* from, const char* windowId)
    {
        KControl* button = Find(from, "presetbutton");
        EXPECT_NE(button, nullptr) << "a preset bar";
        if (button == nullptr)
            return nullptr;
        if (button->GetRoot() == Root())
            ClickEditor(button);
        else
            ClickWindow(button);
        // Without a presets file of the owner's the bar opens the window at once; else its menu does.
        if (KMenu* menu = ShownMenu())
        {
            EXPECT_TRUE(ChooseRow(menu, MenuEditPresets)) << "the preset menu's Edit";
            Settle();
        }
        return ShownWindow(windowId);
    }
    KControl* OpenPluginPresets() { return OpenPresetWindow(Root(), "KOrvantapresets"); }

    KTestHost::HeadlessParent parent;
    bool editorOpen = false;
    std::unique_ptr<KTestModal::Script> script;
    std::unique_ptr<KWindow> anchor;
};

}  // namespace KAcceptance
