#pragma once
// The host's audio thread of the fuzzing suites: blocks with MIDI controllers, notes and the pitch
// wheel through the plug-in's VST 2.4 entry (effProcessEvents, then processReplacing) on a thread
// of the test's own, about one block a millisecond, its own allocations counted inside every block
// from its first block on.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "common/KAllocationCounter.h"
#include "platform/vst2/KVST2Abi.h"

namespace KHostile
{

class AudioWithMidi
{
public:
    AudioWithMidi(KVst2::AEffect* effect, int frames) : effect(effect), frames(frames), thread([this] { Run(); }) {}
    ~AudioWithMidi() { Stop(); }
    AudioWithMidi(const AudioWithMidi&) = delete;
    AudioWithMidi& operator=(const AudioWithMidi&) = delete;

    void Stop()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
    // Blocks completed so far, and the allocations made inside them.
    int64_t Blocks() const { return blocks.load(); }
    int64_t Allocations() const { return allocations.load(); }
    // Waits until `count` blocks are done; false when the deadline passed first.
    bool WaitFor(int64_t count, std::chrono::seconds deadline = std::chrono::seconds(60)) const
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (blocks.load() < count)
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

private:
    void Run()
    {
        const auto size = static_cast<size_t>(frames);
        std::vector<float> in[2] = {std::vector<float>(size, 0.2f), std::vector<float>(size, -0.2f)};
        std::vector<float> out[2] = {std::vector<float>(size), std::vector<float>(size)};
        KVst2::VstMidiEvent midi[6] = {};
        KVst2::VstEventsArray<6> events;
        for (int64_t block = 0; !stop; ++block)
        {
            const int64_t before = KTestAllocations::ThreadCount();
            static const unsigned char messages[6][3] = {{0xB0, 1, 0},  {0xB3, 7, 0}, {0x90, 60, 100},
                                                         {0x80, 60, 0}, {0xE0, 0, 0}, {0xBF, 74, 0}};
            for (int i = 0; i < 6; ++i)
            {
                midi[i].type = KVst2::kVstMidiType;
                midi[i].byteSize = sizeof(KVst2::VstMidiEvent);
                midi[i].deltaFrames = i * 8;
                midi[i].midiData[0] = static_cast<char>(messages[i][0]);
                midi[i].midiData[1] = static_cast<char>(messages[i][1]);
                midi[i].midiData[2] = static_cast<char>(i == 4 ? (block * 7) & 0x7F : (block * 13 + i) & 0x7F);
                events.events[i] = reinterpret_cast<KVst2::VstEvent*>(&midi[i]);
            }
            // A burst every eighth block, each block about its own length apart, as a host plays.
            events.numEvents = block % 8 == 0 ? 6 : 0;
            effect->dispatcher(effect, KVst2::effProcessEvents, 0, 0, events.get(), 0.0f);
            float* inputs[2] = {in[0].data(), in[1].data()};
            float* outputs[2] = {out[0].data(), out[1].data()};
            effect->processReplacing(effect, inputs, outputs, frames);
            allocations.fetch_add(KTestAllocations::ThreadCount() - before);
            blocks.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    KVst2::AEffect* effect;
    int frames;
    std::atomic<bool> stop{false};
    std::atomic<int64_t> blocks{0};
    std::atomic<int64_t> allocations{0};
    std::thread thread;
};

}  // namespace KHostile
