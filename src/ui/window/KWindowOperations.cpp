// The window system's message loops, the modal loop, waking the user-interface thread, capture,
// the pointer and its cursor, mouse-leave tracking, the modifier keys and the controls' timers.
#include <algorithm>
#include <atomic>

#include "core/KEventProcessor.h"
#include "ui/controls/KControl.h"
#include "ui/window/KWindowSystemMSWindows.h"
#include "ui/window/KWindows.h"

namespace
{
void RunEventQueue()
{
    if (KEventProcessor* processor = KGetEventProcessor())
        processor->ProcessEvents();
}

// EndModal may come from any thread while the modal loop reads the result.
std::atomic_ref<int32_t> ModalResultOf(KControl& control)
{
    return std::atomic_ref<int32_t>(control.ModalResultField());
}
}  // namespace

// ---------------------------------------------------------------- message loops

int32_t KWindowSystemMSWindows::PumpMessages(intptr_t)
{
    const int32_t dispatched = PumpHostMessages();
    // A loop of the library's own (a job that pumps between its steps) holds the host's call.
    if (modalRoundHook != nullptr)
    {
        ++heldLoops;
        struct Held
        {
            size_t& count;
            ~Held() { --count; }
        } held{heldLoops};
        RunModalRound();
    }
    return dispatched;
}

int32_t KWindowSystemMSWindows::PumpHostMessages()
{
    int32_t dispatched = 0;
    {
        MessageLoopCounter::Guard counted(messageLoopCounter, false);
        int32_t run = 0;
        KWin::Message message;
        while (dispatched < PumpLimit && layer->PeekMessage(message, true))
        {
            layer->DispatchMessage(message);
            ++dispatched;
            // Paint, timer and wake messages can come without end; after 11 in a row the host
            // gets its thread back.
            if (message.message == KWin::WM_PAINT || message.message == KWin::WM_TIMER ||
                message.message == MessageWake)
            {
                if (++run > PumpRunLimit)
                    break;
            }
            else
                run = 0;
        }
    }
    RunEventQueue();
    return dispatched;
}

// ---------------------------------------------------------------- modal loops

KWindowSystemMSWindows::ModalWait::ModalWait(KWindowSystemMSWindows& system, KWindowHandle window)
    : system(system),
      window(system.modalRoundHook != nullptr ? window : 0),
      lastRound(system.layer->GetTickCount()),
      generation(system.endGeneration)
{
    ++system.heldLoops;
    if (this->window != 0)
        system.layer->SetTimer(this->window, ModalRoundTimerId, ModalRoundPeriodMs);
}

KWindowSystemMSWindows::ModalWait::~ModalWait()
{
    --system.heldLoops;
    if (window != 0)
        system.layer->KillTimer(window, ModalRoundTimerId);
}

bool KWindowSystemMSWindows::ModalWait::GetMessage(KWin::Message& message)
{
    KWin::System& layer = *system.layer;
    for (;;)
    {
        // A round once what is queued was handled, or when a stream of messages keeps the queue
        // full for a whole period.
        if (system.modalRoundHook != nullptr &&
            (!layer.PeekMessage(message, false) || layer.GetTickCount() - lastRound >= ModalRoundPeriodMs))
        {
            system.RunModalRound();
            lastRound = layer.GetTickCount();
        }
        if (!layer.GetMessage(message))
            return false;
        // The round timer only wakes the wait.
        if (message.message != KWin::WM_TIMER || message.wParam != ModalRoundTimerId)
            return true;
    }
}

int32_t KWindowSystemMSWindows::RunModal(KControl* control)
{
    if (control == nullptr)
        return 0;
    modalControls.push_back(control);
    struct Popped
    {
        std::vector<const KControl*>& stack;
        ~Popped() { stack.pop_back(); }
    } popped{modalControls};
    ModalWait wait(*this, WindowOf(control));
    KWin::Message message;
    // The result is looked at before a message is taken, so none is taken and then dropped.
    while (ModalResultOf(*control).load() == 0 && !wait.Ended())
    {
        if (!wait.GetMessage(message))
        {
            // The quit request belongs to the outermost loop: hand it on.
            layer->PostQuitMessage(0);
            return 0;
        }
        // A loop that ended on its result leaves its end message queued; a later window made at
        // the same address must not take it for its own, so the window has to match as well.
        if (message.message == MessageEndModal && message.lParam == reinterpret_cast<intptr_t>(control) &&
            message.window == WindowOf(control))
            return 0;
        layer->DispatchMessage(message);
        RunEventQueue();
    }
    return 0;
}

void KWindowSystemMSWindows::RunModalRound()
{
    if (modalRoundHook == nullptr)
        return;
    // A copy: the hook may set another or none while it runs.
    const std::function<void()> hook = modalRoundHook;
    hook();
}

void KWindowSystemMSWindows::EndAllModal()
{
    // Each loop looks at its wait once it has the thread again (a message posted to end an outer
    // loop could be taken by an inner one); the wake makes the innermost look now.
    ++endGeneration;
    layer->PostThreadMessage(MessageWake, 0, 0);
}

bool KWindowSystemMSWindows::IsRunningModal(const KControl* control) const
{
    return std::find(modalControls.begin(), modalControls.end(), control) != modalControls.end();
}

void KWindowSystemMSWindows::EndModal(KControl* control, int32_t result)
{
    if (control == nullptr)
        return;
    // The first result stays; a result of 0 ends the loop and leaves the result open.
    int32_t expected = 0;
    if (!ModalResultOf(*control).compare_exchange_strong(expected, result))
        return;
    if (const KWindowHandle window = WindowOf(control))
        layer->PostMessage(window, MessageEndModal, 0, reinterpret_cast<intptr_t>(control));
}

void KWindowSystemMSWindows::MessageLoop()
{
    MessageLoopCounter::Guard counted(messageLoopCounter, false);
    KWin::Message message;
    while (layer->GetMessage(message))
    {
        layer->DispatchMessage(message);
        RunEventQueue();
    }
}

void KWindowSystemMSWindows::PostQuit() { layer->PostQuitMessage(0); }

void KWindowSystemMSWindows::WakeGUI()
{
    KControl* first = windowManager != nullptr ? windowManager->GetFirstRootWindow() : nullptr;
    if (const KWindowHandle window = WindowOf(first))
        if (layer->PostMessage(window, MessageWake, 0, 0))
            return;
    layer->PostThreadMessage(MessageWake, 0, 0);
}

void KWindowSystemMSWindows::DrawDragFrame(KControl*, int32_t, int32_t, int32_t, int32_t, intptr_t)
{
    // Windows move and resize live here (capability bit 1), so no frame is ever asked for; an
    // inverted frame on the screen would not survive a compositing desktop anyway.
}

// ---------------------------------------------------------------- pointer and keyboard

void KWindowSystemMSWindows::SetCapture(KControl* control, bool on)
{
    KMSWindowsWindowDescriptor* d = FindDescriptor(control);
    if (d == nullptr || d->window == 0)
        return;
    MessageLoopCounter::Guard counted(messageLoopCounter, false);
    if (on)
        layer->SetCapture(d->window);
    else
        layer->ReleaseCapture();
}

void KWindowSystemMSWindows::SetCursor(KControl*, KCursor* cursor, int32_t)
{
    if (cursor == nullptr || cursor->GetImage() == nullptr)
        return;
    MessageLoopCounter::Guard counted(messageLoopCounter, false);
    KHashSlotTable8::Entry* entry = cursor->GetAttachments().Find(KCursor::SystemCursorTag);
    if (entry == nullptr)
    {
        // One system cursor per KCursor, living as long as it does.
        auto* system = new KWin32Cursor(*layer, *cursor->GetImage(), cursor->GetHotX(), cursor->GetHotY(),
                                        cursor->GetAlphaThreshold());
        KOwnedObjectSlot slot;
        slot.mode = KOwnedObjectSlot::Owned;
        slot.object = system;
        entry = &cursor->GetAttachments().Insert(KCursor::SystemCursorTag, slot);
    }
    auto* system = static_cast<KWin32Cursor*>(entry->payload.object);
    layer->SetCursor(system->GetHandle());
}

void KWindowSystemMSWindows::GetCursorPos(KPoint& point)
{
    MessageLoopCounter::Guard counted(messageLoopCounter, false);
    const KWin::Point p = layer->GetCursorPos();
    point = KPoint{p.x, p.y};
}

void KWindowSystemMSWindows::GetClientCursorPos(KControl* control, KPoint& point)
{
    KMSWindowsWindowDescriptor* d = FindDescriptor(control);
    if (d == nullptr || d->window == 0)
        return;
    if (d->hostPointer)
    {
        point = d->hostPointerPosition;
        return;
    }
    MessageLoopCounter::Guard counted(messageLoopCounter, false);
    const KWin::Point p = layer->ScreenToClient(d->window, layer->GetCursorPos());
    point = KPoint{p.x, p.y};
}

bool KWindowSystemMSWindows::SetCursorPos(KControl* control, int32_t x, int32_t y)
{
    KMSWindowsWindowDescriptor* d = FindDescriptor(control);
    if (d == nullptr || d->window == 0 || d->hostPointer)
        return false;
    MessageLoopCounter::Guard counted(messageLoopCounter, false);
    return layer->SetCursorPos(layer->ClientToScreen(d->window, KWin::Point{x, y}));
}

void KWindowSystemMSWindows::TrackMouseLeave(KControl* control, bool on)
{
    KMSWindowsWindowDescriptor* d = FindDescriptor(control);
    // Off: the tracking ends by itself with the one WM_MOUSELEAVE.
    if (!on || d == nullptr || d->window == 0)
        return;
    layer->TrackMouseLeave(d->window);
}

void KWindowSystemMSWindows::GetModifierKeys(uint32_t& bits)
{
    if (hostModifiers >= 0)
    {
        bits = static_cast<uint32_t>(hostModifiers);
        return;
    }
    bits = 0;
    struct Key
    {
        uint32_t virtualKey;
        uint32_t bit;
    };
    static constexpr Key keys[] = {
        {KWin::VK_LBUTTON, KModifierLeftButton},
        {KWin::VK_MBUTTON, KModifierMiddleButton},
        {KWin::VK_RBUTTON, KModifierRightButton},
        {KWin::VK_CONTROL, KModifierControl},
        {KWin::VK_MENU, KModifierAlt},
        {KWin::VK_SHIFT, KModifierShift},
    };
    for (const Key& key : keys)
        if (layer->IsKeyDown(key.virtualKey))
            bits |= key.bit;
}

// ---------------------------------------------------------------- timers

void KWindowSystemMSWindows::SetTimer(KControl* control, int32_t periodMs)
{
    if (control == nullptr)
        return;
    auto known = timerIds.find(control);
    if (periodMs <= 0)
    {
        if (known == timerIds.end())
            return;
        auto timer = timers.find(known->second);
        if (timer != timers.end())
        {
            layer->KillTimer(timer->second.window, timer->first);
            timers.erase(timer);
        }
        timerIds.erase(known);
        control->SetTimerRunningFlag(false);
        return;
    }
    const KWindowHandle window = RootWindowOf(control);
    if (window == 0)
        return;
    uintptr_t id = 0;
    if (known != timerIds.end())
    {
        id = known->second;
        Timer& timer = timers[id];
        // The root's window may have changed since (a new system window): the old timer goes.
        if (timer.window != window)
            layer->KillTimer(timer.window, id);
        timer.window = window;
    }
    else
    {
        id = nextTimerId++;
        timerIds[control] = id;
        timers[id] = Timer{control, window};
    }
    layer->SetTimer(window, id, static_cast<uint32_t>(periodMs));
    control->SetTimerRunningFlag(true);
}

KControl* KWindowSystemMSWindows::FindTimerControl(uintptr_t id) const
{
    auto it = timers.find(id);
    return it != timers.end() ? it->second.control : nullptr;
}

void KWindowSystemMSWindows::ForgetTimers(KWindowHandle window)
{
    for (auto it = timers.begin(); it != timers.end();)
    {
        if (it->second.window == window)
        {
            // The control may be gone already: only the registry is touched.
            timerIds.erase(it->second.control);
            it = timers.erase(it);
        }
        else
            ++it;
    }
}
