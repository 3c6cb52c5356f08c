// On a virtual X server: a width-handle drag moves the real X pointer back to where the drag
// measures from (the X11 back end warps it), and the width follows the relative motion.
#include <gtest/gtest.h>

#include "equalizer/KEqualizerBandGraph.h"
#include "equalizer/KEqualizerBase.h"
#include "ui/editors/KGraphEditor.h"
#include "ui/x11/KX11TestSupport.h"

namespace
{

using namespace KX11Test;

class X11BandWarp : public X11Controls
{
protected:
    void SetUp() override
    {
        X11Controls::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        root = MakeRoot(KString("bands"), 100, 100, 420, 260);
        root->passOn = true;
        editor = new KGraphEditor(root, KString("graph"));
        root->SetClientControl(editor);
        root->SetMinimalSizesDetectedFlag(false);
        root->RelayoutWindow();
        editor->AddGraph(&equalizer.GetBandGraph(), true);
        root->Invalidate();
        Pump(50);
        ASSERT_FALSE(editor->plotRect.IsEmpty());
    }
    void TearDown() override
    {
        if (editor != nullptr)
            editor->RemoveGraph(&equalizer.GetBandGraph());
        X11Controls::TearDown();
    }

    KEqualizerBase equalizer;
    RecordingControl* root = nullptr;
    KGraphEditor* editor = nullptr;
};

TEST_F(X11BandWarp, AWidthDragPutsTheXPointerBack)
{
    for (int32_t i = 0; i < KEqualizerBandCount; ++i)
        equalizer.EditBand(i, [](KEqualizerBand& b) {
            b.enabled = false;
            b.logFrequency = 1.0;
            b.gainDb = -24.0;
        });
    equalizer.EditBand(4, [](KEqualizerBand& b) {
        b.enabled = true;
        b.logFrequency = 3.0;
        b.gainDb = 0.0;
        b.type = 0;
        b.q = 0.5;
    });
    KEqualizerBandGraph& graph = equalizer.GetBandGraph();
    const KPoint at = graph.PixelOf(equalizer.BandRecord(4));
    // Root-window coordinates of the press on the right handle and of the move.
    const KPoint press{editor->GetWindowPositionX() + at.x + 30, editor->GetWindowPositionY() + at.y};
    const KPoint moved{press.x + 12, press.y + 2};
    const KWin::Handle window = system->GetHandle(root);
    auto post = [&](uint32_t message, uintptr_t wParam, KPoint p) {
        const intptr_t lParam = intptr_t((uint32_t(uint16_t(p.y)) << 16) | uint16_t(p.x));
        ASSERT_TRUE(x11->PostMessage(window, message, wParam, lParam));
    };
    post(KWin::WM_MOUSEMOVE, 0, press);
    post(KWin::WM_LBUTTONDOWN, KWin::MK_LBUTTON, press);
    ASSERT_TRUE(PumpUntil([&] { return graph.draggingWidth; }));
    post(KWin::WM_MOUSEMOVE, KWin::MK_LBUTTON, moved);
    ASSERT_TRUE(PumpUntil([&] { return equalizer.GetBand(4).q != 0.5; }));
    // The X server's own pointer is at the press position again.
    const KWin::Rect r = x11->GetWindowRect(window);
    const KWin::Point pointer = x11->GetCursorPos();
    EXPECT_EQ(pointer.x, r.left + press.x);
    EXPECT_EQ(pointer.y, r.top + press.y);
    EXPECT_NEAR(equalizer.GetBand(4).q, 0.5 + 12 * 0.005, 1e-12);
    post(KWin::WM_LBUTTONUP, 0, press);
    ASSERT_TRUE(PumpUntil([&] { return !graph.draggingWidth; }));
}

}  // namespace
