/*
 * Collects repaint requests and hands them from any thread to the user-interface thread. Add and
 * InvalidateAll only change the waiting rectangle; a pass of the worker thread calls Process,
 * which posts an event, and OnInvalidateHandler then takes the rectangle and repaints. During a
 * pass registryLock is held while each invalidator's own lock is taken, so code holding the latter
 * must not go for the registry.
 */
#include "core/KControlInvalidator.h"

#include <algorithm>

#include "core/KEventProcessor.h"
#include "core/KException.h"

namespace
{
std::atomic<void (*)()> gWakeHook{nullptr};
}

// ---------------------------------------------------------------- the invalidator

KControlInvalidator::KControlInvalidator(KInvalidationTarget* target) : control(target)
{
    KControlInvalidatorThread::Global().Register(this);
    notify.AddHandler(this, &KControlInvalidator::OnInvalidateHandler);
}

KControlInvalidator::~KControlInvalidator()
{
    // The worker holds registryLock for a whole pass, so this call waits until a running pass has
    // finished with the object.
    KControlInvalidatorThread::Global().Unregister(this);
    // The user-interface thread may be inside the handler, which uses the lock and the rectangle.
    notify.Close();
}

void KControlInvalidator::Add(const KRect& rect)
{
    if (rect.IsEmpty())
        return;
    KScopedLock hold(lock);
    // The union is one bounding box: (0, 0, 9, 9) and (20, 5, 29, 14) give (0, 0, 29, 14), gap
    // included.
    if (rectangle.IsEmpty())
        rectangle = rect;
    else
        rectangle = KRect{std::min(rectangle.left, rect.left), std::min(rectangle.top, rect.top),
                          std::max(rectangle.right, rect.right), std::max(rectangle.bottom, rect.bottom)};
}

KRect KControlInvalidator::GetRectangle() const
{
    KScopedLock hold(lock);
    return rectangle;
}

void KControlInvalidator::InvalidateAll()
{
    if (!IsBound())
        return;
    const KRect whole = control->GetWholeArea();
    if (whole.IsEmpty())
        return;
    KScopedLock hold(lock);
    rectangle = whole;
}

void KControlInvalidator::Process()
{
    KGuarded("KControlInvalidator::Process", [&] {
        if (GetRectangle().IsEmpty())
            return;
        // Process leaves the rectangle in place, so later passes may post again until the handler
        // takes it; a handler that finds it empty does nothing.
        notify.Post(KOnNotifyParams{});
        KControlInvalidatorThread::Wake();
    });
}

void KControlInvalidator::OnInvalidateHandler(KOnNotifyParams*)
{
    KGuarded("KControlInvalidator::OnInvalidateHandler", [&] {
        if (control == nullptr)
            return;
        KRect taken;
        {
            KScopedLock hold(lock);
            taken = rectangle;
            rectangle = KRect{0, 0, -1, -1};
        }
        // Repainting happens outside the lock, so a request arriving meanwhile does not wait and
        // starts a new rectangle.
        if (!taken.IsEmpty())
            control->InvalidateRect(taken);
    });
}

// ---------------------------------------------------------------- the thread

KControlInvalidatorThread& KControlInvalidatorThread::Global()
{
    static KControlInvalidatorThread thread;
    return thread;
}

KControlInvalidatorThread::KControlInvalidatorThread() = default;

// The worker must end here, while the registry it walks still exists.
KControlInvalidatorThread::~KControlInvalidatorThread() { StopAndWait(); }

int32_t KControlInvalidatorThread::Thread()
{
    KGuarded("KControlInvalidatorThread::Thread", [&] {
        while (!IsStopRequested())
        {
            {
                KScopedLock hold(registryLock);
                for (KControlInvalidator* invalidator : registry)
                    invalidator->Process();
            }
            WaitForWakeUp(PassMilliseconds);
        }
    });
    return 0;
}

void KControlInvalidatorThread::Register(KControlInvalidator* invalidator)
{
    KScopedLock hold(registryLock);
    registry.push_back(invalidator);
}

void KControlInvalidatorThread::Unregister(KControlInvalidator* invalidator)
{
    KScopedLock hold(registryLock);
    auto it = std::find(registry.begin(), registry.end(), invalidator);
    if (it != registry.end())
        registry.erase(it);
}

int32_t KControlInvalidatorThread::GetRegisteredCount() const
{
    KScopedLock hold(registryLock);
    return static_cast<int32_t>(registry.size());
}

void KControlInvalidatorThread::SetWakeHook(void (*hook)()) { gWakeHook.store(hook); }

void KControlInvalidatorThread::Wake()
{
    // One load serves both the test and the call, so a hook cleared in between cannot lead to a
    // null call.
    if (void (*hook)() = gWakeHook.load())
        hook();
}
