// KVST3DeferredInput: what a VST3 block brought while the plug-in's settings lock was taken (a
// state load, the MIDI settings window reading or editing the records), kept for a later block.
// The audio thread never waits for that lock: the block's parameter changes and MIDI events go
// here instead, and the next block that gets the lock hands them on first, in order.
//
// Parameter changes keep the newest value per identifier; events keep their order (at sample
// offset 0 of the block that hands them on), with the bytes of data events copied. The storage is
// made at construction: nothing here allocates afterwards. What finds it full is left out (the
// newest event, or a change of an identifier not kept yet).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/vst3/KVST3Abi.h"

class KVST3DeferredInput
{
public:
    static constexpr int32_t ChangeCapacity = 1024;
    static constexpr int32_t EventCapacity = 512;
    static constexpr int32_t DataCapacity = 16384;

    struct Change
    {
        KVst3::ParamID id;
        double value;
    };

    KVST3DeferredInput();

    // [audio] A parameter change to hand on later (the newest per identifier counts).
    void KeepChange(KVst3::ParamID id, double value);
    // [audio] An event to hand on later; false when it was left out.
    bool KeepEvent(const KVst3::Event& event);
    bool IsEmpty() const { return changes_.empty() && events_.empty(); }

    // [audio] Calls apply(id, value) for every kept change, then handle(event) for every kept
    // event (a data event's bytes point into this store while handle runs), and forgets them.
    template <class Apply, class Handle>
    void HandOn(Apply&& apply, Handle&& handle)
    {
        for (const Change& c : changes_)
            apply(c.id, c.value);
        for (const Kept& k : events_)
        {
            KVst3::Event e = k.event;
            if (e.type == KVst3::kDataEvent)
                e.data.bytes = data_.data() + k.dataOffset;
            handle(static_cast<const KVst3::Event&>(e));
        }
        Clear();
    }
    void Clear();
    // [user-interface, processing stopped] Forgets the kept events and keeps the changes: notes
    // held back while the plug-in was switched off must not sound when it is switched on again,
    // while the newest parameter values still count.
    void ForgetEvents();

    const std::vector<Change>& GetChanges() const { return changes_; }
    int32_t GetEventCount() const { return static_cast<int32_t>(events_.size()); }

private:
    struct Kept
    {
        KVst3::Event event;
        size_t dataOffset;  // a data event's bytes, in data_
    };
    std::vector<Change> changes_;
    std::vector<Kept> events_;
    std::vector<uint8_t> data_;
};
