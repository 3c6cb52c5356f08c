// KDeferredInput: what a host brought for a block while the plug-in's settings lock was taken (a
// state load, the MIDI settings window reading or editing the records), kept for a later call.
// The audio thread never waits for that lock: the parameter changes and MIDI events go here
// instead, and the next call of the audio thread that gets the lock hands them on first, in order.
//
// Parameter changes keep the newest value per identifier; events keep their order, each with a
// copy of the bytes it points to (its payload: a VST3 data event's bytes). The storage is made at
// construction: nothing here allocates afterwards. What finds it full is left out (the newest
// event, or a change of an identifier not kept yet).
//
// The store takes no lock of its own: its owner says which threads may reach it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The changes part, the same for every kind of event.
class KDeferredChanges
{
public:
    static constexpr int32_t ChangeCapacity = 1024;

    struct Change
    {
        uint32_t id;
        double value;
    };

    KDeferredChanges();

    // A parameter change to hand on later (the newest per identifier counts).
    void KeepChange(uint32_t id, double value);
    // Leaves out the kept change of the identifier: the parameter took a newer value meanwhile.
    void ForgetChange(uint32_t id);
    const std::vector<Change>& GetChanges() const { return changes_; }

protected:
    std::vector<Change> changes_;
};

// Event: a trivially copyable record of the host's event (its payload pointer, if any, is the
// caller's to rebuild from the payload handed on). DataBytes: the room for the payloads (0 for
// events that carry none).
template <class Event, int32_t DataBytes = 16384>
class KDeferredInput : public KDeferredChanges
{
public:
    static constexpr int32_t EventCapacity = 512;
    static constexpr int32_t DataCapacity = DataBytes;

    KDeferredInput()
    {
        events_.reserve(EventCapacity);
        data_.reserve(DataCapacity);
    }

    // An event to hand on later, with a copy of its payload (size bytes at payload); false when
    // it was left out (the store full).
    bool KeepEvent(const Event& event, const uint8_t* payload = nullptr, size_t size = 0)
    {
        if (static_cast<int32_t>(events_.size()) >= EventCapacity)
            return false;
        if (payload == nullptr)
            size = 0;
        if (size > static_cast<size_t>(DataCapacity) - data_.size())
            return false;
        events_.push_back(Kept{event, data_.size(), size});
        data_.insert(data_.end(), payload, payload + size);
        return true;
    }
    bool IsEmpty() const { return changes_.empty() && events_.empty(); }

    // Calls apply(id, value) for every kept change, then handle(event, payload, size) for every
    // kept event in order (the payload points into this store while handle runs, null without
    // one), and forgets them.
    template <class Apply, class Handle>
    void HandOn(Apply&& apply, Handle&& handle)
    {
        for (const Change& c : changes_)
            apply(c.id, c.value);
        for (const Kept& k : events_)
            handle(static_cast<const Event&>(k.event), k.size != 0 ? data_.data() + k.offset : nullptr, k.size);
        Clear();
    }
    void Clear()
    {
        changes_.clear();
        ForgetEvents();
    }
    // Forgets the kept events and keeps the changes: notes held back while the plug-in was
    // switched off must not sound when it is switched on again, while the newest parameter values
    // still count.
    void ForgetEvents()
    {
        events_.clear();
        data_.clear();
    }

    int32_t GetEventCount() const { return static_cast<int32_t>(events_.size()); }

    // Exchanges the contents (and the storage) with another store: allocates nothing.
    void Swap(KDeferredInput& other) noexcept
    {
        changes_.swap(other.changes_);
        events_.swap(other.events_);
        data_.swap(other.data_);
    }

private:
    struct Kept
    {
        Event event;
        size_t offset;  // the payload, in data_
        size_t size;
    };
    std::vector<Kept> events_;
    std::vector<uint8_t> data_;
};
