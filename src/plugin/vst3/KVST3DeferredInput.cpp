/*
 * Collects what a block could not apply into vectors reserved once, up to the capacities that
 * KeepChange and KeepEvent check before they grow anything. Data event bytes go into one shared
 * buffer, which HandOn reads back by offset.
 */
#include "plugin/vst3/KVST3DeferredInput.h"

KVST3DeferredInput::KVST3DeferredInput()
{
    changes_.reserve(ChangeCapacity);
    events_.reserve(EventCapacity);
    data_.reserve(DataCapacity);
}

void KVST3DeferredInput::KeepChange(KVst3::ParamID id, double value)
{
    for (Change& c : changes_)
        if (c.id == id)
        {
            c.value = value;
            return;
        }
    if (static_cast<int32_t>(changes_.size()) < ChangeCapacity)
        changes_.push_back(Change{id, value});
}

bool KVST3DeferredInput::KeepEvent(const KVst3::Event& event)
{
    if (static_cast<int32_t>(events_.size()) >= EventCapacity)
        return false;
    Kept kept{event, 0};
    kept.event.sampleOffset = 0;
    if (event.type == KVst3::kDataEvent)
    {
        const size_t size = event.data.bytes != nullptr ? event.data.size : 0;
        // Subtracting from the capacity avoids overflow in a sum: with 16000 bytes held, 384 more
        // fit and 385 are refused. A data event without bytes is refused too.
        if (size == 0 || size > static_cast<size_t>(DataCapacity) - data_.size())
            return false;
        kept.dataOffset = data_.size();
        data_.insert(data_.end(), event.data.bytes, event.data.bytes + size);
        kept.event.data.bytes = nullptr;
    }
    events_.push_back(kept);
    return true;
}

void KVST3DeferredInput::Clear()
{
    changes_.clear();
    ForgetEvents();
}

void KVST3DeferredInput::ForgetEvents()
{
    events_.clear();
    data_.clear();
}
