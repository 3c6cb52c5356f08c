// The colour select button's modal "Select a color" window, driven by a script inside its loop:
// every change shows at once on the button and in a bound colour, OK keeps the new colour, Cancel
// and every other end restore the one shown before.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "common/KTestModalFixture.h"
#include "common/KTestWidgetWindow.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KColorEditor.h"
#include "ui/controls/KColorSelectButton.h"
#include "ui/controls/KTracker.h"
#include "ui/window/KWindows.h"

namespace
{

// Opens the colour select button's modal window and plays a list of steps inside its loop, then
// checks what the button and a bound colour hold once the window has ended. Run passes RunModal
// the steps, a way to find the open window and the click that opens it. The steps store what they
// see in locals of the test, because the window no longer exists when Run returns. NotifyLog
// counts the button's notifications, so a test can tell those sent during the preview from the one
// at the end.
struct NotifyLog : KEventTarget
{
    void On(KOnNotifyParams*) { ++count; }
    int count = 0;
};

class ColorSelect : public KTestModal::Fixture
{
protected:
    KPoint AnchorSize() const override { return KPoint{200, 100}; }
    // Clicks the button and runs the steps in its window; whatever is still open when the steps
    // run dry is asked to close.
    void Run(KColorSelectButton* button, StepList steps)
    {
        // The window is looked up through a lambda because it exists only between the click and
        // the end of the modal loop; before and after that there is no pointer to hand over.
        RunModal(
            std::move(steps), [button] { return static_cast<KControl*>(button->GetSelectionWindow()); },
            [button] {
                // The fixed 0 carries no meaning: Run drops the result, and the tests judge the
                // end by the colours.
                button->Clicked(0, 0);
                return 0;
            });
    }
};

TEST_F(ColorSelect, TheWindowShowsTheColourAndPreviewsEveryChange)
{
    KColor style = 0xFF336699u;
    auto* button = new KColorSelectButton(TheWindow(), KString("maincolor"), 0, &style);
    Relayout();
    NotifyLog log;
    button->OnNotify().AddHandler(&log, &NotifyLog::On);

    KColor shownAtStart = 0, previewed = 0, styleDuring = 0;
    int notifiesDuring = -1;
    // A failing ASSERT inside a step leaves only that lambda, not the test. The flag is set after
    // the null check, so the outer ASSERT_TRUE stops the test if the step never ran or found no
    // window.
    bool checked = false;
    Run(button, {
                    [&] {
                        KColorEditor* w = button->GetSelectionWindow();
                        ASSERT_NE(w, nullptr);
                        checked = true;
                        EXPECT_EQ(w->GetId(), KString("maincolorEditor"));
                        EXPECT_EQ(w->GetCaption(), KString("Select a color"));
                        EXPECT_EQ(w->GetRoot(), w);
                        EXPECT_EQ(w->GetControlType(), 2);
                        EXPECT_EQ(w->GetCaptionType(), 2);
                        EXPECT_NE(Find(w, "buttonok"), nullptr);
                        EXPECT_NE(Find(w, "buttoncancel"), nullptr);
                        // The two modal values must differ, since they tell OK from Cancel when
                        // the window ends.
                        EXPECT_EQ(dynamic_cast<KButton*>(Find(w, "buttonok"))->GetModalValue(), 1);
                        EXPECT_EQ(dynamic_cast<KButton*>(Find(w, "buttoncancel"))->GetModalValue(), 2);
                        shownAtStart = w->GetColor();
                    },
                    // The first swatch (grey) in the window.
                    ClickStep([&]() -> KControl* { return button->GetSelectionWindow()->GetSwatch(0); }),
                    [&] {
                        // Button, bound colour and count are read together while the window is
                        // still open, which proves the preview came before OK.
                        previewed = button->GetColor();
                        styleDuring = style;
                        notifiesDuring = log.count;
                    },
                    ClickStep([&]() -> KControl* { return Find(button->GetSelectionWindow(), "buttonok"); }),
                });
    ASSERT_TRUE(checked);
    EXPECT_EQ(shownAtStart, 0xFF336699u);
    EXPECT_EQ(previewed, 0xFF808080u) << "the button follows at once";
    EXPECT_EQ(styleDuring, 0xFF808080u) << "and writes through";
    // The preview may post more than once, so only a lower bound is checked; the end then has to
    // raise the count further.
    EXPECT_GE(notifiesDuring, 1);
    EXPECT_EQ(style, 0xFF808080u) << "OK keeps it";
    EXPECT_EQ(button->GetColor(), 0xFF808080u);
    EXPECT_GT(log.count, notifiesDuring) << "the end posts once more";
    EXPECT_EQ(button->GetSelectionWindow(), nullptr);
}

TEST_F(ColorSelect, CancelAndEveryOtherEndRestoreTheBoundColour)
{
    // CloseRequest adds no step of its own: the script runs dry with the window open, and the
    // window is then asked to close.
    enum End
    {
        CancelButton,
        EscapeKey,
        CloseRequest
    };
    for (End end : {CancelButton, EscapeKey, CloseRequest})
    {
        KColor style = 0xFF336699u;
        auto* button = new KColorSelectButton(TheWindow(), KString("maincolor"), 0, &style);
        Relayout();
        KColor styleDuring = 0;
        std::vector<std::function<void()>> steps = {
            // The red tracker to 0 through the editor's own handler chain.
            [&] {
                KColorEditor* w = button->GetSelectionWindow();
                ASSERT_NE(w, nullptr);
                // Setting the integer does not stand in for a user's change, so the tracker's
                // notification is posted by hand. The empty step that follows gives the loop a
                // turn before the bound colour is read.
                w->GetComponentValue(KColorEditor::Red).SetValue(0);
                w->GetTracker(KColorEditor::Red)->PostNotify();
            },
            [] {},
            [&] { styleDuring = style; },
        };
        if (end == CancelButton)
            steps.push_back(
                ClickStep([&]() -> KControl* { return Find(button->GetSelectionWindow(), "buttoncancel"); }));
        else if (end == EscapeKey)
            steps.push_back([this] {
                // Press and release go out in the same step, so the key is not left down for the
                // next pass.
                headless->Key(KWin::VK_ESCAPE, true);
                headless->Key(KWin::VK_ESCAPE, false);
            });
        Run(button, std::move(steps));
        // Only red went to 0: 0x336699 becomes 0x006699. Without this check a preview that never
        // happened would pass as a successful restore.
        EXPECT_EQ(styleDuring, 0xFF006699u) << end << ": the preview changed the style colour";
        EXPECT_EQ(style, 0xFF336699u) << end;
        EXPECT_EQ(button->GetColor(), 0xFF336699u) << end;
        // Restoring has to write through the binding, not replace it with an own colour.
        EXPECT_TRUE(button->IsBound()) << end;
        // The button is bound to style, a local of this pass, so it has to go before style does.
        // The next pass then creates its button under the same id.
        delete button;
        Pump();
    }
}

TEST_F(ColorSelect, AnOwnColourIsRestoredToo)
{
    // The colour is passed by value here and no pointer is given, so the button keeps it itself
    // and the restore has no outside variable to write to.
    auto* button = new KColorSelectButton(TheWindow(), KString("own"), 0xFF00FF00u);
    Relayout();
    Run(button, {
                    ClickStep([&]() -> KControl* { return button->GetSelectionWindow()->GetSwatch(1); }),
                    [&] { EXPECT_EQ(button->GetColor(), 0xFFFF0000u); },
                    ClickStep([&]() -> KControl* { return Find(button->GetSelectionWindow(), "buttoncancel"); }),
                });
    EXPECT_EQ(button->GetColor(), 0xFF00FF00u);
    EXPECT_FALSE(button->IsBound());
}

}  // namespace
