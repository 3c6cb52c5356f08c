#pragma once
// Repaint requests from any thread: a request only grows the invalidator's rectangle under a
// small lock; the invalidator thread turns waiting rectangles into posted events every 50 ms, and
// the user-interface thread repaints that area of the control once, however many requests came.
#include <atomic>
#include <vector>

#include "core/KEvent.h"
#include "core/KGeometry.h"
#include "core/KLock.h"
#include "core/KThread.h"

// What an invalidator repaints; the controls implement it.
class KInvalidationTarget
{
public:
    virtual ~KInvalidationTarget() = default;
    // [user-interface] Repaints the area (inclusive control coordinates).
    virtual void InvalidateRect(const KRect& rect) = 0;
    // [any thread] The whole area (inclusive); empty while there is nothing to repaint it on.
    virtual KRect GetWholeArea() const { return KRect{0, 0, -1, -1}; }
};

class KControlInvalidator : public KEventTarget
{
public:
    // Registers with the invalidator thread.
    explicit KControlInvalidator(KInvalidationTarget* control);
    // Leaves the thread's registry first, so no pass reaches it afterwards.
    ~KControlInvalidator() override;
    KControlInvalidator(const KControlInvalidator&) = delete;
    KControlInvalidator& operator=(const KControlInvalidator&) = delete;

    // [any thread] Adds the area (inclusive) to the waiting rectangle; an empty one adds nothing.
    void Add(const KRect& rect);
    // [any thread] The waiting rectangle; (0, 0, -1, -1) when nothing waits.
    KRect GetRectangle() const;
    // [any thread] The waiting rectangle becomes the control's whole area; nothing without a
    // control or while the control has nothing to repaint on.
    void InvalidateAll();
    bool IsBound() const { return control != nullptr; }

    // [invalidator thread] Posts the notify event when something waits, and wakes the
    // user-interface thread.
    void Process();
    // [user-interface] Takes the waiting rectangle and has the control repaint it.
    void OnInvalidateHandler(KOnNotifyParams* record);

private:
    KInvalidationTarget* control;
    KEvent<KOnNotifyParams> notify;
    KRect rectangle{0, 0, -1, -1};
    mutable KLock lock;
};

class KControlInvalidatorThread : public KThread
{
public:
    static constexpr int32_t PassMilliseconds = 50;

    // The one invalidator thread of the library, built at load and started by the window system.
    static KControlInvalidatorThread& Global();

    KControlInvalidatorThread();
    ~KControlInvalidatorThread() override;

    // [worker] Every 50 ms: Process of each registered invalidator, in registration order.
    int32_t Thread() override;

    void Register(KControlInvalidator* invalidator);    // [any thread]
    void Unregister(KControlInvalidator* invalidator);  // [any thread]
    int32_t GetRegisteredCount() const;                 // [any thread]

    // [host set-up] What wakes the user-interface thread after a post (the window layer's
    // events-pending flag); none until the window layer exists.
    static void SetWakeHook(void (*hook)());
    static void Wake();  // [any thread]

private:
    mutable KLock registryLock;
    std::vector<KControlInvalidator*> registry;
};
