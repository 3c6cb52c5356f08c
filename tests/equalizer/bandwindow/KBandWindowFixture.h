// The band window suites' fixture: the equalizer display of KTestEqualizerDisplay with the band
// editor's root set, a band list built into a window of its own, and posted input at any
// control of any window (band windows are top-level windows or windows owned by the display).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/KTestEqualizerDisplay.h"
#include "common/KTestHome.h"
#include "equalizer/KEqualizerBandEditor.h"
#include "equalizer/KEqualizerBandWindow.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KControlValue.h"
#include "ui/controls/KPanel.h"
#include "ui/window/KWindows.h"

namespace KTestBandWindow
{

using KTestEqualizerDisplay::HostEdit;

// The prompt's keys: a packet of typed text and Enter.
constexpr uint32_t VkPacket = 0xE7;
constexpr uint32_t VkEnter = 13;

class Fixture : public KTestEqualizerDisplay::Fixture
{
protected:
    static constexpr int32_t ListWidth = 900, ListHeight = 250;

    void SetUp() override
    {
        KTestEqualizerDisplay::Fixture::SetUp();
        MakeDisplay(400, 300);
        Equalizer().SetBandEditorRoot(editor);
    }
    void TearDown() override
    {
        Equalizer().ReleaseBandEditorReferences();
        delete listWindow;
        listWindow = nullptr;
        KTestEqualizerDisplay::Fixture::TearDown();
    }
    KEqualizerBandEditor& Editor() { return Equalizer().GetBandEditor(); }
    KEqualizerBandWindow* Current() { return Editor().currentBandWindow; }
    // The band list in a panel of a window of its own.
    KControl* MakeList()
    {
        listWindow = new KWindow(nullptr, KString("list"), KString(), 0);
        listWindow->SetCaptionType(KCaptionTypeNone);
        listWindow->SetMoveToScreenCentreFlag(false);
        listWindow->SetFixedRootSizeFlag(true);
        listWindow->SetSizeFields(ListWidth, ListHeight);
        system->SetBounds(listWindow, KRect{0, 0, ListWidth - 1, ListHeight - 1});
        auto* panel = new KPanel(listWindow, KString("Bands"), false);
        listWindow->SetClientControl(panel);
        Equalizer().BuildBandList(panel);
        listWindow->OpenWindow();
        system->Activate(listWindow);
        Pump();
        listWindow->SetMinimalSizesDetectedFlag(false);
        listWindow->RelayoutWindow();
        Pump();
        return panel;
    }
    static KControlValue* ValueControl(KControl* root, const char* id)
    {
        return dynamic_cast<KControlValue*>(Find(root, id));
    }
    static KButton* ButtonIn(KControl* root, const std::string& id)
    {
        return dynamic_cast<KButton*>(Find(root, id.c_str()));
    }
    // The band windows that exist, shown or not.
    static int32_t BandWindowCount()
    {
        int32_t count = 0;
        for (KControl* root : KGetWindows()->GetRootWindows())
            count += root->GetId() == KString("EqBandSettings") ? 1 : 0;
        return count;
    }
    // The host indexes of the values the plug-in sent, in order.
    std::vector<int32_t> SentIndexes() const
    {
        std::vector<int32_t> out;
        for (const HostEdit& e : host.log)
            if (e.kind == HostEdit::Value)
                out.push_back(e.index);
        return out;
    }

    // ---- posted input at a control of any window: (dx, dy) from the control's top-left corner,
    // its middle by default. Clicks lie further apart in time than a double click.
    KWin::Point ScreenAt(KControl* control, int32_t dx = -1, int32_t dy = -1)
    {
        const int32_t x = control->GetWindowPositionX() + (dx >= 0 ? dx : control->GetEffectiveWidth() / 2);
        const int32_t y = control->GetWindowPositionY() + (dy >= 0 ? dy : control->GetEffectiveHeight() / 2);
        return headless->ClientToScreen(system->GetHandle(control->GetRoot()), KWin::Point{x, y});
    }
    void ClickOn(KControl* control, int button = KTestWidgets::Left, unsigned modifiers = KTestWidgets::NoModifiers,
                 int32_t dx = -1, int32_t dy = -1)
    {
        ASSERT_NE(control, nullptr);
        if (modifiers != KTestWidgets::NoModifiers)
            SetModifiers(modifiers);
        headless->AdvanceTime(KWin::HeadlessSystem::DoubleClickTime + 1);
        headless->MouseMove(ScreenAt(control, dx, dy));
        Pump();
        headless->MouseButton(button, true);
        Pump();
        headless->MouseButton(button, false);
        Pump();
        if (modifiers != KTestWidgets::NoModifiers)
            SetModifiers(KTestWidgets::NoModifiers);
    }
    // Shift and a click on a value control open its text entry; the text typed and Enter.
    void TypeInto(KControl* control, const std::u16string& text)
    {
        ClickOn(control, KTestWidgets::Left, KTestWidgets::Shift);
        KeyPress(VkPacket, KTestWidgets::NoModifiers, text);
        KeyPress(VkEnter);
    }

    // Windows keep their states in the user's folders: each test gets folders of its own, so no
    // test sees a state another one saved.
    KTestHome::PrivateHome home{KTestHome::MadeAll};
    KWindow* listWindow = nullptr;
};

}  // namespace KTestBandWindow
