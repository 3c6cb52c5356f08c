#pragma once
// The MIDI events a VST 2.4 host hands to effProcessEvents: one event, and a list of them in the
// host's layout (the count, then a pointer per event), with a sysex record among them if asked.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/vst2/KVST2Abi.h"

namespace KTestVST2
{

inline KVst2::VstMidiEvent Midi(uint8_t status, uint8_t data1, uint8_t data2, KVst2::VstInt32 delta = 0)
{
    KVst2::VstMidiEvent e{};
    e.type = KVst2::kVstMidiType;
    e.byteSize = sizeof(KVst2::VstMidiEvent);
    e.deltaFrames = delta;
    e.midiData[0] = static_cast<char>(status);
    e.midiData[1] = static_cast<char>(data1);
    e.midiData[2] = static_cast<char>(data2);
    return e;
}

class EventList
{
public:
    // withSysEx: a sysex record goes second.
    explicit EventList(std::vector<KVst2::VstMidiEvent> midi, bool withSysEx = false) : midi_(std::move(midi))
    {
        sysEx_.type = KVst2::kVstSysExType;
        for (KVst2::VstMidiEvent& e : midi_)
        {
            if (withSysEx && pointers_.size() == 1)
                pointers_.push_back(&sysEx_);
            pointers_.push_back(reinterpret_cast<KVst2::VstEvent*>(&e));
        }
        // The list's header, then its pointers.
        const size_t header = offsetof(KVst2::VstEventsArray<1>, events);
        bytes_.assign(header + pointers_.size() * sizeof(KVst2::VstEvent*), 0);
        const auto count = static_cast<KVst2::VstInt32>(pointers_.size());
        std::memcpy(bytes_.data(), &count, sizeof(count));
        std::memcpy(bytes_.data() + header, pointers_.data(), pointers_.size() * sizeof(KVst2::VstEvent*));
    }
    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;
    KVst2::VstEvents* get() { return reinterpret_cast<KVst2::VstEvents*>(bytes_.data()); }

private:
    std::vector<KVst2::VstMidiEvent> midi_;
    KVst2::VstEvent sysEx_{};
    std::vector<KVst2::VstEvent*> pointers_;
    std::vector<uint8_t> bytes_;  // from operator new: aligned for the pointers
};

}  // namespace KTestVST2
