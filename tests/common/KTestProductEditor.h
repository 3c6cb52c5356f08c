// The product's editor opened as a host opens it, in memory: the library's own window system
// (KWindowsEditorHost) without a display, product hosts made by KCreateProductHost in a private
// home, each editor made through the plug-in's editor path (CreateEditor, the window prepared,
// opened and shown). Input goes to the headless layer at the controls' screen places; Pump() runs
// the queued messages and the posted events.
//
//     class MyEditor : public KTestProductEditor::Fixture {};
//     TEST_F(MyEditor, ClickSwitches)
//     {
//         KKelvaneAudioEffectPlugin& host = Open();
//         Click(Find(host, "AH"));
//     }
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestHome.h"
#include "core/KEventProcessor.h"
#include "platform/window/headless/KHeadlessSystem.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "ui/controls/KControl.h"
#include "ui/window/KWindowSystemMSWindows.h"
#include "ui/window/KWindowsEditorHost.h"

namespace KTestProductEditor
{

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv("DISPLAY"))
        {
            hadDisplay_ = true;
            display_ = old;
        }
        unsetenv("DISPLAY");
        previous_ = KSetAudioPluginEditorHost(&editorHost_);
    }
    void TearDown() override
    {
        Pump();
        for (auto& host : hosts_)
            if (host->editor != nullptr)
            {
                host->SetEditorOpen(false);
                host->DestroyEditor();
            }
        hosts_.clear();
        if (KEventProcessor* processor = KGetEventProcessor())
            processor->ProcessEvents();
        KSetAudioPluginEditorHost(previous_);
        if (hadDisplay_)
            setenv("DISPLAY", display_.c_str(), 1);
    }

    // A product host (over the equalizer, or the effect of the interface function).
    KKelvaneAudioEffectPlugin& Make(KPluginInterfaceFunction interfaceFunction = nullptr)
    {
        KAudioPlugin* made =
            interfaceFunction != nullptr ? KCreateProductHost(interfaceFunction) : KCreateProductHost();
        auto* host = dynamic_cast<KKelvaneAudioEffectPlugin*>(made);
        EXPECT_NE(host, nullptr);
        hosts_.emplace_back(host);
        host->InitProcessing();
        return *host;
    }
    // A product host with its editor open and shown.
    KKelvaneAudioEffectPlugin& Open(KPluginInterfaceFunction interfaceFunction = nullptr)
    {
        KKelvaneAudioEffectPlugin& host = Make(interfaceFunction);
        OpenEditor(host);
        return host;
    }
    void OpenEditor(KKelvaneAudioEffectPlugin& host)
    {
        EXPECT_TRUE(host.CreateEditor());
        if (host.editor == nullptr)
            return;
        host.PrepareEditorWindow();
        host.SetEditorOpen(true);
        host.editor->OpenWindow();
        editorHost_.ShowWindow(host.editor->GetWindow(), true);
        if (KWindowSystemMSWindows* system = System())
            system->Activate(Root(host));
        Pump();
    }

    KWindowSystemMSWindows* System() const { return editorHost_.GetWindowSystem(); }
    KWin::HeadlessSystem* Headless() const
    {
        KWindowSystemMSWindows* system = System();
        return system != nullptr ? dynamic_cast<KWin::HeadlessSystem*>(&system->GetLayer()) : nullptr;
    }
    static KControl* Root(KKelvaneAudioEffectPlugin& host)
    {
        return host.editor != nullptr ? static_cast<KControl*>(host.editor->GetWindow()) : nullptr;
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
    static KControl* Find(KKelvaneAudioEffectPlugin& host, const char* id) { return Find(Root(host), id); }

    // Dispatches every queued message, then the posted events, until neither has anything left.
    void Pump()
    {
        KWin::HeadlessSystem* headless = Headless();
        for (int round = 0; round < 1000; ++round)
        {
            KWin::Message message;
            int handled = 0;
            while (headless != nullptr && handled < 100000 && headless->PeekMessage(message, true))
            {
                headless->DispatchMessage(message);
                ++handled;
            }
            if (KEventProcessor* processor = KGetEventProcessor())
                processor->ProcessEvents();
            KWin::Message next;
            if (headless == nullptr || !headless->PeekMessage(next, false))
                return;
        }
        ADD_FAILURE() << "the queue never ran dry";
    }

    // ---- input at a control's own coordinates (each step ends with Pump())
    static KWin::Point ScreenPoint(KControl* control, int32_t x, int32_t y)
    {
        const KPoint origin = control->GetScreenOrigin();
        return KWin::Point{origin.x + x, origin.y + y};
    }
    void Move(KControl* control, int32_t x, int32_t y)
    {
        Headless()->MouseMove(ScreenPoint(control, x, y));
        Pump();
    }
    void Press(KControl* control, int32_t x, int32_t y, int button = 0)
    {
        Headless()->MouseMove(ScreenPoint(control, x, y));
        Headless()->MouseButton(button, true);
        Pump();
    }
    void Release(int button = 0)
    {
        Headless()->MouseButton(button, false);
        Pump();
    }
    void Click(KControl* control, int32_t x, int32_t y, int button = 0)
    {
        Press(control, x, y, button);
        Release(button);
    }
    // In the middle of the control.
    void Click(KControl* control)
    {
        ASSERT_NE(control, nullptr);
        Click(control, control->GetEffectiveWidth() / 2, control->GetEffectiveHeight() / 2);
    }

    KTestHome::PrivateHome home_{KTestHome::MadeHome | KTestHome::MadeConfig};
    KWindowsEditorHost editorHost_;
    std::vector<std::unique_ptr<KKelvaneAudioEffectPlugin>> hosts_;

private:
    KAudioPluginEditorHost* previous_ = nullptr;
    bool hadDisplay_ = false;
    std::string display_;
};

}  // namespace KTestProductEditor
