// What the window-system tests share: a headless window system with a small window procedure of
// their own (the real one comes with the event dispatch), test controls that record what reaches
// them, and a renderer seam that fills each pending area with the control's colour.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/window/headless/KHeadlessSystem.h"
#include "ui/controls/KControl.h"
#include "ui/window/KWindowSystemMSWindows.h"
#include "ui/window/KWindowsControlServices.h"

namespace KWindowTest
{

// Every OnTimer and Resize any test control received, also of controls already deleted.
struct Journal
{
    std::map<KString, int> timerTicks;  // by control id
    struct Resize
    {
        int32_t width, height;    // asked for
        KWin::Rect windowAtCall;  // the system window's rectangle at that moment
    };
    std::vector<Resize> resizes;
    std::map<uint32_t, int> dispatched;  // by message
    std::vector<KControl*> invalidated;  // lParam of the posted invalidations
    int paints = 0;
};

inline Journal& TheJournal()
{
    static Journal journal;
    return journal;
}

class TestControl : public KControl
{
public:
    TestControl(KControl* parent, const KString& id, uint32_t colour = 0xFF000000u)
        : KControl(parent, id), colour(colour)
    {
    }
    void OnTimer() override { ++TheJournal().timerTicks[GetId()]; }
    void Resize(int32_t width, int32_t height) override;
    // Through the style's renderer: fills the whole control with its colour.
    void Paint(KDrawer* drawer) override;

    uint32_t colour;
    // The renderer seam raises inside this control's rendering when set.
    bool failsToPaint = false;
};

// The system under test, its headless layer and the procedure's view of it.
class Fixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A root control with a system window at (x, y), width x height, shown.
    TestControl* MakeWindow(const KString& id, int32_t x, int32_t y, int32_t width, int32_t height, bool show = true);
    // Dispatches what is queued (paint and due timers included) until nothing is left.
    int DrainQueue();

    KWin::HeadlessSystem* headless = nullptr;  // owned by the system
    std::unique_ptr<KWindowSystemMSWindows> system;
    std::unique_ptr<KWindowsControlServices> services;
    std::vector<std::unique_ptr<KControl>> roots;
};

// The window system the procedure works for.
KWindowSystemMSWindows*& CurrentSystem();
// Hooks a test may set for messages of its own (called before the standard handling).
std::function<bool(KWin::Handle, uint32_t, uintptr_t, intptr_t)>& ExtraHandler();

// The procedure the tests register for the class: paints on WM_PAINT, forwards WM_TIMER to the
// timer's control and WM_SIZE to the control, shows on the posted show request.
intptr_t TestWindowProc(KWin::Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// The renderer seam: fills each pending area of the root and its children (in root coordinates)
// with the control's colour, counts the controls rendered and clears the pending areas.
void FillPendingAreas(KControl& root, KMSWindowsWindowDescriptor& target);
std::map<KString, int>& RenderCounts();

}  // namespace KWindowTest
