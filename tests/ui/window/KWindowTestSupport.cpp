/*
 * Runs the window system on a headless layer and records what reaches its controls. DrainQueue
 * dispatches queued messages to TestWindowProc, which looks up the control for the handle and
 * resizes, ticks or paints it; painting comes back through FillPendingAreas, which writes into the
 * back buffer. Both are plain functions without access to the fixture, so they share state through
 * function-local statics. These outlive a test, which is why SetUp resets them before anything is
 * created.
 */
#include "KWindowTestSupport.h"

#include <stdexcept>

namespace KWindowTest
{

KWindowSystemMSWindows*& CurrentSystem()
{
    static KWindowSystemMSWindows* system = nullptr;
    return system;
}

// A handler that returns true takes the message: the procedure answers 0 and skips its own
// handling, though the message is still counted as dispatched.
std::function<bool(KWin::Handle, uint32_t, uintptr_t, intptr_t)>& ExtraHandler()
{
    static std::function<bool(KWin::Handle, uint32_t, uintptr_t, intptr_t)> handler;
    return handler;
}

std::map<KString, int>& RenderCounts()
{
    static std::map<KString, int> counts;
    return counts;
}

void TestControl::Resize(int32_t width, int32_t height)
{
    // Stays all zero when there is no current system or the control has no window.
    KWin::Rect window{};
    if (KWindowSystemMSWindows* system = CurrentSystem())
        if (const KWindowHandle handle = system->GetHandle(this))
            window = system->GetLayer().GetWindowRect(handle);
    TheJournal().resizes.push_back({width, height, window});
    SetSizeFields(width, height);
}

void TestControl::Paint(KDrawer* drawer)
{
    drawer->FillRectangle(KRect{0, 0, GetEffectiveWidth() - 1, GetEffectiveHeight() - 1}, colour, KColorOp::Copy);
}

intptr_t TestWindowProc(KWin::Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    ++TheJournal().dispatched[message];
    if (ExtraHandler() && ExtraHandler()(window, message, wParam, lParam))
        return 0;
    KWindowSystemMSWindows* system = CurrentSystem();
    if (system == nullptr)
        return 0;
    KControl* control = system->GetWindowControl(window);
    switch (message)
    {
    case KWin::WM_PAINT:
    {
        // BeginPaint and EndPaint run even without a control. By the Windows rules an update area
        // that is never validated keeps bringing WM_PAINT, and DrainQueue would not end.
        const KWin::Rect r = system->GetLayer().BeginPaint(window);
        if (control != nullptr)
        {
            KScopedLock hold(system->GetPaintLock());
            system->PaintWindow(control, r.left, r.top, r.right, r.bottom);
        }
        system->GetLayer().EndPaint(window);
        ++TheJournal().paints;
        break;
    }
    case KWin::WM_TIMER:
        if (KControl* target = system->FindTimerControl(wParam))
            target->OnTimer();
        break;
    case KWin::WM_SIZE:
        if (control != nullptr)
            control->Resize(int32_t(lParam & 0xFFFF), int32_t((lParam >> 16) & 0xFFFF));
        break;
    case KWindowSystemMSWindows::MessageShow: system->GetLayer().ShowWindow(window, KWin::SW_SHOWNORMAL); break;
    case KWindowSystemMSWindows::MessageInvalidate:
        TheJournal().invalidated.push_back(reinterpret_cast<KControl*>(lParam));
        break;
    default: break;
    }
    return 0;
}

namespace
{
void FillArea(KBitmap& buffer, const KRect& area, uint32_t colour)
{
    for (int32_t y = std::max(area.top, 0); y <= std::min(area.bottom, buffer.GetHeight() - 1); ++y)
        for (int32_t x = std::max(area.left, 0); x <= std::min(area.right, buffer.GetWidth() - 1); ++x)
            buffer.At(x, y) = colour;
}

// Draws parents before children, so a child covers its parent, and visits children even when the
// parent has nothing pending. The origin adds up the positions on the way down.
void RenderTree(KControl& control, int32_t originX, int32_t originY, KBitmap& buffer)
{
    if (control.PendingFlag() != 0 && !control.GetPendingInvalidRect().IsEmpty())
    {
        KRect area = control.GetPendingInvalidRect();
        // Cleared before the fill and the possible throw, so a failing control is not left
        // pending.
        control.GetPendingInvalidRect() = KRect{0, 0, -1, -1};
        control.PendingFlag() = 0;
        area = KRect{area.left + originX, area.top + originY, area.right + originX, area.bottom + originY};
        auto* test = dynamic_cast<TestControl*>(&control);
        ++RenderCounts()[control.GetId()];
        FillArea(buffer, area, test != nullptr ? test->colour : 0xFF000000u);
        if (test != nullptr && test->failsToPaint)
            throw std::runtime_error("a control failed to paint");
    }
    for (int32_t i = 0; i < control.GetChildCount(); ++i)
    {
        KControl* child = control.GetChild(i);
        RenderTree(*child, originX + child->GetPositionX(), originY + child->GetPositionY(), buffer);
    }
}
}  // namespace

void FillPendingAreas(KControl& root, KMSWindowsWindowDescriptor& target) { RenderTree(root, 0, 0, target.backBuffer); }

void Fixture::SetUp()
{
    TheJournal() = Journal{};
    RenderCounts().clear();
    ExtraHandler() = nullptr;
    auto layer = std::make_unique<KWin::HeadlessSystem>();
    headless = layer.get();
    headless->SetTime(1000);
    system = std::make_unique<KWindowSystemMSWindows>(std::move(layer));
    system->RegisterWindowClass(nullptr);
    system->SetWindowProcedure(&TestWindowProc);
    CurrentSystem() = system.get();
    services = std::make_unique<KWindowsControlServices>(system.get(), nullptr);
    KSetControlServices(services.get());
    KWindowSystemMSWindows::SetRenderFunction(&FillPendingAreas);
}

void Fixture::TearDown()
{
    // Controls go first, while the system and the services still exist.
    roots.clear();
    KSetControlServices(nullptr);
    KWindowSystemMSWindows::SetRenderFunction(nullptr);
    ExtraHandler() = nullptr;
    // Has to be read before the system is reset, because the system owns the layer.
    EXPECT_EQ(headless->GetThreadViolations(), 0);
    CurrentSystem() = nullptr;
    system.reset();
}

TestControl* Fixture::MakeWindow(const KString& id, int32_t x, int32_t y, int32_t width, int32_t height, bool show)
{
    auto* control = new TestControl(nullptr, id);
    roots.emplace_back(control);
    control->SetSizeFields(width, height);
    control->SetSystemWindowFlag(true);
    system->CreateWindow(control, id, true, KPoint{x, y}, width, height, 0);
    if (show)
        system->ShowFromAnyThread(control);
    return control;
}

int Fixture::DrainQueue()
{
    int n = 0;
    KWin::Message message;
    // Messages queued by a handler during the loop are dispatched and counted too.
    while (headless->PeekMessage(message, true))
    {
        headless->DispatchMessage(message);
        ++n;
    }
    return n;
}

}  // namespace KWindowTest
