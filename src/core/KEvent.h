// Typed events: handlers (a target object and one of its methods) bound to an event, fired at
// once in the calling thread or posted to an event processor that runs them later in the
// user-interface thread. Targets and events know each other, so destroying either one unbinds
// the other. Handler lists, queues and connections change under the global lock; handlers
// always run without it. Each event's queue is reserved when its first handler is bound, so a post
// from the audio thread never allocates: there a post that finds no room is dropped and counted.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/KEventProcessor.h"
#include "core/KLock.h"

class KThread;
class KEventBase;

// ---------------------------------------------------------------- parameter records

// Every parameter record begins with the processor through which it was posted (null when the
// event is fired directly); derive each record class from it.
struct KEventParams
{
    KEventProcessor* processor = nullptr;
};

struct KOnNotifyParams : KEventParams
{
    KObject* sender = nullptr;  // the object that raises the notification
};

struct KOnThreadNotifyParams : KEventParams
{
    KThread* sender = nullptr;  // the thread that finished
};

// ---------------------------------------------------------------- targets

// An object that handlers can be bound to. It keeps the events that have at least one handler
// bound to it, each once, and unbinds itself from all of them when it dies: no handler of a dead
// target is ever called, also not for records queued before it died.
class KEventTarget : public KObject
{
public:
    KEventTarget() = default;
    // A copy is a new target: it has no bindings of its own.
    KEventTarget(const KEventTarget&) noexcept : KObject() {}
    KEventTarget& operator=(const KEventTarget&) noexcept { return *this; }
    ~KEventTarget() override;

    void AddEvent(KEventBase* event);     // unless it is there already
    void RemoveEvent(KEventBase* event);  // the first occurrence
    int32_t GetConnectionCount() const;

private:
    std::vector<KEventBase*> connections_;
};

// The part of every event that the processor and the targets use.
class KEventBase : public KEventTarget
{
public:
    KEventBase() = default;
    KEventBase(const KEventBase&) = delete;
    KEventBase& operator=(const KEventBase&) = delete;
    ~KEventBase() override;

    // [user-interface] Delivers the oldest queued record to every handler; an empty queue raises
    // KException "Index out of range." (code 0).
    virtual void DeliverOne() = 0;
    // [any thread] Drops every queued record and takes the event out of the processors' queues.
    virtual void CancelPending() = 0;
    // [any thread] Removes every handler bound to the target.
    virtual void DetachTarget(KEventTarget* target) = 0;

protected:
    friend class KEventProcessor;
    // Entered with the global lock held through hold (the processor's queue entry already
    // taken); handlers run with it given back; returns with it held again.
    virtual void DeliverOneHeld(KGlobalLockHold& hold) = 0;
    // The processor goes away: drop the records posted through it. Global lock held.
    virtual void ForgetProcessor(KEventProcessor* processor) = 0;

    static void RemoveOneOccurrence(KEventProcessor* processor, KEventBase* event);
    [[noreturn]] static void RaiseQueueEmpty();
};

// ---------------------------------------------------------------- handler entries

// Handler kind without additional data.
struct KHandlerNoAdditionals
{
};

// Handler kind of keyboard-shortcut events: each entry carries a key and its modifiers.
struct KKeyboardShortcut
{
    int32_t keyCode = 0;
    uint8_t modifiers = 0;
    uint8_t subset = 0;      // set: the entry's modifiers need only be among the given ones
    uint8_t secondFlag = 0;  // chooses between Matches and MatchesFlagged

    bool MatchesKey(int32_t key, uint8_t modifierBits) const
    {
        if (keyCode != key)
            return false;
        if (subset)
            return (modifiers & ~modifierBits) == 0;
        return modifiers == modifierBits;
    }
};

template <class P, class H>
struct KHandlerEntry : H
{
    KEventTarget* target = nullptr;
    void* object = nullptr;  // the target as the class that declares the method
    alignas(void*) unsigned char method[2 * sizeof(void*)] = {};
    void (*call)(void* object, const unsigned char* method, P* record) = nullptr;
    uint64_t serial = 0;  // tells entries apart while a delivery runs
};

// What all handler lists share: the deliveries in progress, so that a handler that destroys
// the list's owner (or unbinds handlers) stops the delivery safely.
class KHandlerListCore
{
public:
    KHandlerListCore() = default;
    KHandlerListCore(const KHandlerListCore&) = delete;
    KHandlerListCore& operator=(const KHandlerListCore&) = delete;
    ~KHandlerListCore();

    // The owner is being destroyed: deliveries in progress stop before their next handler.
    // Called by the owner's destructor under the global lock, before the entries go.
    void MarkGone();

    // Entered with the global lock held through hold; returns with it held. Waits until no other
    // thread is inside one of the list's handlers, giving the lock back while it waits (a handler
    // may need it). A handler of this thread (one that destroys its own owner) is not waited for.
    // The caller unbinds the handlers first, so that no new call begins meanwhile.
    void WaitForOtherThreads(KGlobalLockHold& hold);

protected:
    struct Frame
    {
        bool gone = false;
        // Set while the delivery runs a handler with the global lock given back.
        std::atomic<bool> inHandler{false};
        std::thread::id thread = std::this_thread::get_id();
        Frame* next = nullptr;
    };
    // Both under the global lock.
    void PushFrame(Frame& frame);
    void PopFrame(Frame& frame);

    Frame* frames_ = nullptr;
    uint64_t lastSerial_ = 0;
};

template <class P, class H>
class KHandlerListBase : public KHandlerListCore
{
public:
    using Entry = KHandlerEntry<P, H>;

    // Read under the global lock, or in the thread that owns the handlers.
    const std::vector<Entry>& Entries() const { return entries_; }
    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }

    // The rest: the caller holds the global lock.
    template <class T, class C, class R>
    void Add(T* target, R (C::*method)(P*), const H& additionals)
    {
        using Method = R (C::*)(P*);
        static_assert(sizeof(Method) <= sizeof(Entry::method), "member function pointer too large");
        Entry entry;
        static_cast<H&>(entry) = additionals;
        entry.target = target;
        entry.object = static_cast<C*>(target);
        std::memcpy(entry.method, &method, sizeof(Method));
        entry.call = [](void* object, const unsigned char* stored, P* record) {
            Method m;
            std::memcpy(&m, stored, sizeof(Method));
            (static_cast<C*>(object)->*m)(record);
        };
        entry.serial = ++lastSerial_;
        entries_.push_back(entry);
    }

    int32_t RemoveTarget(const KEventTarget* target)
    {
        const size_t before = entries_.size();
        std::erase_if(entries_, [&](const Entry& e) { return e.target == target; });
        return static_cast<int32_t>(before - entries_.size());
    }

    bool HasTarget(const KEventTarget* target) const
    {
        for (const Entry& e : entries_)
            if (e.target == target)
                return true;
        return false;
    }

    void Clear() { entries_.clear(); }

    // Calls every entry bound when the call began and still bound when its turn comes, in
    // binding order. Entered with the global lock held through hold; each handler runs with it
    // given back; returns with it held. Stops when the list dies meanwhile (and then never
    // touches it again). Answers whether a handler was called.
    static bool Call(KHandlerListBase* list, P* record, KGlobalLockHold& hold)
    {
        std::vector<Entry> snapshot(list->entries_);
        Frame frame;
        list->PushFrame(frame);
        bool called = false;
        try
        {
            for (const Entry& entry : snapshot)
            {
                if (frame.gone)
                    break;
                if (!list->IsBound(entry.serial))
                    continue;
                frame.inHandler.store(true, std::memory_order_relaxed);
                hold.Unlock();
                entry.call(entry.object, entry.method, record);
                called = true;
                // Once this is seen, the list's owner may go: the frame is only read again
                // under the global lock.
                frame.inHandler.store(false, std::memory_order_release);
                hold.Lock();
            }
        }
        catch (...)
        {
            frame.inHandler.store(false, std::memory_order_release);
            hold.Lock();
            if (!frame.gone)
                list->PopFrame(frame);
            throw;
        }
        if (!frame.gone)
            list->PopFrame(frame);
        return called;
    }

protected:
    bool IsBound(uint64_t serial) const
    {
        for (const Entry& e : entries_)
            if (e.serial == serial)
                return true;
        return false;
    }

    std::vector<Entry> entries_;
};

template <class P, class H>
class KHandlerList : public KHandlerListBase<P, H>
{
};

// The handler list of keyboard-shortcut events.
template <class P>
class KHandlerList<P, KKeyboardShortcut> : public KHandlerListBase<P, KKeyboardShortcut>
{
public:
    // Whether an entry with a clear second flag matches the key and modifiers.
    bool Matches(int32_t keyCode, uint8_t modifierBits) const { return Find(keyCode, modifierBits, false); }
    // The same among the entries whose second flag is set.
    bool MatchesFlagged(int32_t keyCode, uint8_t modifierBits) const { return Find(keyCode, modifierBits, true); }

private:
    bool Find(int32_t keyCode, uint8_t modifierBits, bool flagged) const
    {
        KGlobalLockGuard guard;
        for (const auto& e : this->entries_)
            if ((e.secondFlag != 0) == flagged && e.MatchesKey(keyCode, modifierBits))
                return true;
        return false;
    }
};

template <class P>
using KKeyboardShortcutList = KHandlerList<P, KKeyboardShortcut>;

// ---------------------------------------------------------------- events

template <class P, class H = KHandlerNoAdditionals>
class KEvent : public KEventBase
{
    static_assert(std::is_base_of_v<KEventParams, P>, "parameter records derive from KEventParams");

public:
    using HandlerList = KHandlerList<P, H>;
    // The records an event holds from its first binding on; a thread that is not real-time lets
    // the queue grow beyond, and the drops of real-time posts let it grow up to the limit.
    static constexpr size_t InitialCapacity = 16;
    static constexpr size_t RealtimeGrowthLimit = 1024;

    KEvent() = default;
    ~KEvent() override { Close(); }

    // [any thread] Ends the event's deliveries: drops what is queued, unbinds every handler and
    // waits until a handler running on another thread has returned. An owner whose handlers use
    // its other members calls this first in its destructor, before those members go. Calling it
    // again does nothing; handlers bound afterwards work as before.
    void Close()
    {
        KGlobalLockHold hold;
        DropQueue();
        for (const auto& entry : handlers_.Entries())
            entry.target->RemoveEvent(this);
        handlers_.Clear();
        handlers_.WaitForOtherThreads(hold);
        handlers_.MarkGone();
    }

    // [any thread] Binds target->method (a method of the target's class or one of its bases).
    // Binding the same target and method twice calls it twice. A null target or method binds nothing.
    template <class T, class C, class R>
    void AddHandler(T* target, R (C::*method)(P*), const H& additionals = H())
    {
        static_assert(std::is_base_of_v<C, T>, "the method belongs to the target's class");
        static_assert(std::is_convertible_v<T*, KEventTarget*>, "handler targets are event targets");
        if (!target || !method)
            return;
        KEventTarget* asTarget = target;
        KGlobalLockGuard guard;
        asTarget->AddEvent(this);
        try
        {
            queue_.Reserve(InitialCapacity);
            handlers_.Add(target, method, additionals);
        }
        catch (...)
        {
            if (!handlers_.HasTarget(asTarget))
                asTarget->RemoveEvent(this);
            throw;
        }
    }

    // [any thread] The thread that owns the handlers: calls every handler at once, in this thread,
    // with a pointer to the caller's record. Answers true when at least one handler was called.
    bool Fire(P& record)
    {
        KGlobalLockHold hold;
        return HandlerList::Call(&handlers_, &record, hold);
    }
    bool Fire(P&& record) { return Fire(record); }

    // [any thread] Queues a copy of the record (its processor word set) for the processor. Without
    // handlers (or without a processor) nothing is queued and the answer is false. On a real-time
    // thread (KEventProcessor::MarkRealtimeThread) it never allocates: when this event's queue or
    // the processor's is full, the record is dropped, counted, and the answer is false. Records
    // carry data of their own (an index, a controller number), so they are never merged; posters
    // that need only one wake-up pending check GetQueuedCount themselves.
    bool Post(KEventProcessor* processor, const P& record)
    {
        if (!processor)
            return false;
        KGlobalLockGuard guard;
        if (handlers_.Count() == 0)
            return false;
        if (!KEventProcessor::MakeRoom(queue_, InitialCapacity, growWanted_))
        {
            ++dropped_;
            return false;
        }
        P copy(record);
        copy.processor = processor;
        queue_.TryPush(copy);
        bool queued = false;
        try
        {
            queued = processor->PostEvent(this);
        }
        catch (...)
        {
            queue_.PopBack();
            throw;
        }
        if (!queued)
        {
            queue_.PopBack();
            ++dropped_;
            return false;
        }
        processor_ = processor;
        return true;
    }
    bool Post(const P& record) { return Post(KGetEventProcessor(), record); }  // [any thread]

    // [any thread] A handler that forwards another event's record to this one (bound with this
    // event as the target): a record posted through a processor is posted on through the same
    // processor, one fired directly is fired at once. True when a record was queued or a handler
    // called; false without handlers (nothing is queued then).
    bool OnRelay(P* record)
    {
        if (record == nullptr)
            return false;
        P copy(*record);
        if (KEventProcessor* processor = record->processor)
            return Post(processor, copy);
        copy.processor = nullptr;
        return Fire(copy);
    }

    void DeliverOne() override
    {
        KGlobalLockHold hold;
        if (queue_.Empty())
            RaiseQueueEmpty();
        // Called directly, not by the processor: its queue entry for this record goes too.
        RemoveOneOccurrence(queue_.Front().processor, this);
        DeliverOneHeld(hold);
    }

    void CancelPending() override
    {
        KGlobalLockGuard guard;
        DropQueue();
    }

    void DetachTarget(KEventTarget* target) override
    {
        KGlobalLockGuard guard;
        if (handlers_.RemoveTarget(target) > 0)
            target->RemoveEvent(this);
    }

    // [any thread]
    int32_t GetHandlerCount() const
    {
        KGlobalLockGuard guard;
        return handlers_.Count();
    }
    // [any thread]
    int32_t GetQueuedCount() const
    {
        KGlobalLockGuard guard;
        return static_cast<int32_t>(queue_.Size());
    }
    // [any thread] The records posts could not queue (real-time posts that found no room).
    int64_t GetDroppedCount() const
    {
        KGlobalLockGuard guard;
        return dropped_;
    }
    // [any thread] The records the queue holds without growing.
    int32_t GetQueueCapacity() const
    {
        KGlobalLockGuard guard;
        return static_cast<int32_t>(queue_.Capacity());
    }
    // [any thread] The processor of the last post; null until the first one.
    KEventProcessor* GetProcessor() const
    {
        KGlobalLockGuard guard;
        return processor_;
    }
    const HandlerList& GetHandlers() const { return handlers_; }

protected:
    void DeliverOneHeld(KGlobalLockHold& hold) override
    {
        if (queue_.Empty())
            RaiseQueueEmpty();
        KEventProcessor::GrowIfWanted(queue_, RealtimeGrowthLimit, growWanted_);
        P record = queue_.Front();
        queue_.PopFront();
        HandlerList::Call(&handlers_, &record, hold);
    }

    void ForgetProcessor(KEventProcessor* processor) override
    {
        queue_.EraseIf([&](const P& r) { return r.processor == processor; });
        if (processor_ == processor)
            processor_ = nullptr;
    }

private:
    // Global lock held.
    void DropQueue()
    {
        KEventProcessor* done[4] = {};
        int doneCount = 0;
        for (size_t i = 0; i < queue_.Size(); ++i)
        {
            const P& r = queue_.At(i);
            bool seen = false;
            for (int i = 0; i < doneCount; ++i)
                seen = seen || done[i] == r.processor;
            if (seen || !r.processor)
                continue;
            r.processor->RemoveEvent(this);
            if (doneCount < 4)
                done[doneCount++] = r.processor;
        }
        queue_.Clear();
    }

    KEventProcessor* processor_ = nullptr;
    HandlerList handlers_;
    KEventRing<P> queue_;  // reserved at the first binding
    int64_t dropped_ = 0;
    bool growWanted_ = false;  // a real-time post found the queue half full or more
};

// ---------------------------------------------------------------- callbacks

// A plain list of handlers, fired at once only: no queue and no connections, so its owner
// removes the handlers of a target before the target dies.
template <class P, class H = KHandlerNoAdditionals>
class KCallback : public KObject
{
public:
    using HandlerList = KHandlerList<P, H>;

    KCallback() = default;
    KCallback(const KCallback&) = delete;
    KCallback& operator=(const KCallback&) = delete;
    ~KCallback() override
    {
        KGlobalLockGuard guard;
        handlers_.MarkGone();
        handlers_.Clear();
    }

    // [any thread]
    virtual void RemoveHandlersOf(KEventTarget* target)
    {
        KGlobalLockGuard guard;
        handlers_.RemoveTarget(target);
    }

    // [any thread]
    template <class T, class C, class R>
    void AddHandler(T* target, R (C::*method)(P*), const H& additionals = H())
    {
        static_assert(std::is_base_of_v<C, T>, "the method belongs to the target's class");
        static_assert(std::is_convertible_v<T*, KEventTarget*>, "handler targets are event targets");
        if (!target || !method)
            return;
        KGlobalLockGuard guard;
        handlers_.Add(target, method, additionals);
    }

    // [any thread] The thread that owns the handlers: calls every entry at once, in order.
    bool Fire(P& record)
    {
        KGlobalLockHold hold;
        return HandlerList::Call(&handlers_, &record, hold);
    }
    bool Fire(P&& record) { return Fire(record); }

    // [any thread]
    int32_t GetHandlerCount() const
    {
        KGlobalLockGuard guard;
        return handlers_.Count();
    }
    const HandlerList& GetHandlers() const { return handlers_; }

private:
    HandlerList handlers_;
};

// Owns one notification event (the equalizer and the graph editors keep theirs in one).
class KNotifyEventHolder : public KObject
{
public:
    KNotifyEventHolder() = default;
    ~KNotifyEventHolder() override;
    KEvent<KOnNotifyParams>& GetEvent() { return event_; }

private:
    KEvent<KOnNotifyParams> event_;
};
