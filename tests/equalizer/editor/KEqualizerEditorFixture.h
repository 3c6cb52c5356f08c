// The equalizer editor suites' fixture: the product host of KTestEqualizerDisplay with its
// equalizer, and the product's parameter panel over the effect in a test window, so that binding
// the panel builds the editor into the panel's user container (the effect's create-editor
// operation) and deleting it tears the editor down, as the editor frame does. A modal step
// script is installed before any window, for the windows the toolbar opens.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/KTestEqualizerDisplay.h"
#include "common/KTestHome.h"
#include "common/KTestModalScript.h"
#include "equalizer/KAnalyzerDisplay.h"
#include "equalizer/KEqualizerBandEditor.h"
#include "equalizer/KEqualizerEditor.h"
#include "shell/KPluginParametersExt.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KPanel.h"
#include "ui/window/KWindows.h"

namespace KTestEqualizerEditor
{

using Panel = KAudioEffectPluginToAudioPluginAdapter::PluginParametersExt;

template <class Base>
class FixtureT : public Base
{
protected:
    static constexpr int32_t Width = 900, Height = 640;

    void SetUp() override
    {
        Base::SetUp();
        script = std::make_unique<KTestModal::Script>(this->system, this->headless);
        window = this->Window(Width, Height);
        script->SetAnchor(window);
        this->effect->SetBlockSizeAndRate(2, 44100.0);
        this->effect->UpdateProcessing();
        Open();
    }
    void TearDown() override
    {
        Close();
        script.reset();
        Base::TearDown();
    }

    // The panel over the effect in the window: the editor is built into its user container.
    void Open()
    {
        panel = new Panel(window, KString("Parameters"), false, Shell());
        window->SetClientControl(panel);
        panel->Bind();
        this->Relayout();
    }
    // The panel goes, and with it the editor.
    void Close()
    {
        if (panel == nullptr)
            return;
        this->Pump();
        delete panel;
        panel = nullptr;
        this->Pump();
    }

    KAudioEffectPluginToAudioPluginAdapter* Shell()
    {
        return static_cast<KAudioEffectPluginToAudioPluginAdapter*>(this->plugin.get());
    }
    KEqualizerEditor* Parts() { return this->effect->GetEditorParts(); }
    KGraphEditor* Graph() { return Parts() != nullptr ? Parts()->GetGraphEditor() : nullptr; }
    KPanel* Bands() { return Parts() != nullptr ? Parts()->GetBandsPanel() : nullptr; }
    KButton* Button(const char* id) { return dynamic_cast<KButton*>(this->Find(window, id)); }
    KEqualizerBandEditor& BandEditor() { return this->Equalizer().GetBandEditor(); }

    // ---- posted input at a control: its middle; clicks lie further apart than a double click.
    KWin::Point Centre(KControl* control)
    {
        return this->headless->ClientToScreen(
            this->system->GetHandle(control->GetRoot()),
            KWin::Point{control->GetWindowPositionX() + control->GetEffectiveWidth() / 2,
                        control->GetWindowPositionY() + control->GetEffectiveHeight() / 2});
    }
    // Queued, not pumped (a step of a modal script).
    void QueueClick(KControl* control)
    {
        this->headless->AdvanceTime(KWin::HeadlessSystem::DoubleClickTime + 1);
        this->headless->MouseMove(Centre(control));
        this->headless->MouseButton(KTestWidgets::Left, true);
        this->headless->MouseButton(KTestWidgets::Left, false);
    }
    void ClickOn(KControl* control)
    {
        ASSERT_NE(control, nullptr);
        QueueClick(control);
        this->Pump();
    }
    // A click on the control that opens a modal window: the steps run inside its loop; whatever
    // is still open when they run dry is closed. The window system's quiet period is waited out.
    template <class Window>
    void ClickIntoModal(KControl* control, std::vector<std::function<void()>> steps)
    {
        ASSERT_NE(control, nullptr);
        script->Start(
            std::move(steps),
            [this] {
                if (Window* open = KTestModal::ShownRoot<Window>())
                    this->headless->PostMessage(this->system->GetHandle(open), KWin::WM_CLOSE, 0, 0);
            },
            [] { return KTestModal::ShownRoot<Window>() != nullptr; });
        ClickOn(control);
        script->Stop();
        this->Pump();
        this->Advance(KWindows::QuietMilliseconds + 1);
    }

    // Window states and presets live in folders of the test's own.
    KTestHome::PrivateHome home{KTestHome::MadeAll};
    std::unique_ptr<KTestModal::Script> script;
    KWindow* window = nullptr;
    Panel* panel = nullptr;
};

using Fixture = FixtureT<KTestEqualizerDisplay::Fixture>;

}  // namespace KTestEqualizerEditor
