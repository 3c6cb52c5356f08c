// A knob flooding the plug-in with controller messages while the "MIDI settings" window learns:
// the user-interface thread hears of it once per turn, with the newest arrival, and the host's
// thread allocates nothing for it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "common/KAllocationCounter.h"
#include "common/KTestProductEditor.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterControllerEditor.h"
#include "shell/KKelvaneAudioEffectPlugin.h"

namespace
{

// Counts what an event hands the user-interface thread.
struct ArrivalCounter : KEventTarget
{
    void On(KMIDIArrivalParams* params)
    {
        ++calls;
        channel = params->x;
        number = params->y;
    }
    int calls = 0;
    int32_t channel = 0;
    int32_t number = 0;
};

class MIDIArrivalFlood : public KTestProductEditor::Fixture
{
protected:
    // The window learning row 5, as "Attach MIDI controller" opens it.
    KKelvaneAudioEffectPlugin& OpenLearning()
    {
        KKelvaneAudioEffectPlugin& host = Open();
        host.OpenControllerEditor(5, true);
        Pump();
        Headless()->AdvanceTime(500);
        Pump();
        EXPECT_NE(host.controllerEditor, nullptr);
        if (host.controllerEditor != nullptr)
        {
            EXPECT_TRUE(host.controllerEditor->IsLearning(5));
        }
        return host;
    }
    // The messages from a host thread of its own; answers what that thread allocated.
    static int64_t SendFromHost(KKelvaneAudioEffectPlugin& host, const std::vector<std::vector<uint8_t>>& messages)
    {
        int64_t allocations = -1;
        std::thread audio([&] {
            const int64_t before = KTestAllocations::ThreadCount();
            for (const auto& bytes : messages)
                host.ProcessMIDIEvent(0, bytes.data(), static_cast<int32_t>(bytes.size()));
            allocations = KTestAllocations::ThreadCount() - before;
        });
        audio.join();
        return allocations;
    }
    static std::vector<std::vector<uint8_t>> ControllerFlood(int count)
    {
        std::vector<std::vector<uint8_t>> messages;
        for (int i = 0; i < count; ++i)
            messages.push_back(
                {static_cast<uint8_t>(0xB0 | (i % 16)), static_cast<uint8_t>(i % 120), static_cast<uint8_t>(i % 128)});
        return messages;
    }
};

TEST_F(MIDIArrivalFlood, AFloodCostsOneDeliveryPerTurnCarryingTheNewestArrival)
{
    KKelvaneAudioEffectPlugin& host = OpenLearning();
    ArrivalCounter counter;
    host.midiControllers.onMIDIController.AddHandler(&counter, &ArrivalCounter::On);
    constexpr int Messages = 3000;
    const int64_t allocations = SendFromHost(host, ControllerFlood(Messages));
    EXPECT_EQ(counter.calls, 0) << "nothing reaches the window off the user-interface thread";
    Pump();
    EXPECT_EQ(counter.calls, 1);
    const int last = Messages - 1;
    EXPECT_EQ(counter.channel, last % 16 + 1);
    EXPECT_EQ(counter.number, last % 120);
    // The window learned the newest too.
    EXPECT_EQ(host.midiControllers.controllers[5].channel, last % 16 + 1);
    EXPECT_EQ(host.midiControllers.controllers[5].controller, last % 120);
    if (KTestAllocations::Available())
    {
        EXPECT_EQ(allocations, 0);
    }

    // The next turn hears of the next arrival: nothing stays pending.
    Pump();
    EXPECT_EQ(counter.calls, 1);
    SendFromHost(host, {{0xB2, 21, 5}});
    Pump();
    EXPECT_EQ(counter.calls, 2);
    EXPECT_EQ(counter.channel, 3);
    EXPECT_EQ(counter.number, 21);
    EXPECT_EQ(host.midiControllers.controllers[5].controller, 21);
}

// Controllers and notes keep apart: a flood of one kind never hides the newest of the other.
TEST_F(MIDIArrivalFlood, ControllersAndNotesEachDeliverTheirOwnNewest)
{
    KKelvaneAudioEffectPlugin& host = OpenLearning();
    ArrivalCounter controllers;
    ArrivalCounter notes;
    host.midiControllers.onMIDIController.AddHandler(&controllers, &ArrivalCounter::On);
    host.midiControllers.onMIDINote.AddHandler(&notes, &ArrivalCounter::On);
    struct Case
    {
        std::vector<std::vector<uint8_t>> messages;
        int32_t controllerChannel, controllerNumber;  // 0: no controller delivery
        int32_t noteChannel, note;                    // 0: no note delivery
    };
    const Case cases[] = {
        // A note-on, then the pitch wheel: the controller side ends on the wheel, the note stays.
        {{{0x91, 60, 90}, {0xE4, 0x00, 0x40}}, 5, 129, 2, 60},
        // Notes after a controller: the controller side ends on "Velocity (on)" (131).
        {{{0xB0, 7, 1}, {0x90, 61, 90}, {0x93, 64, 90}}, 4, 131, 4, 64},
        // Controllers alone leave the notes' side silent.
        {{{0xB0, 1, 1}, {0xBF, 2, 2}}, 16, 2, 0, 0},
    };
    for (const Case& c : cases)
    {
        const int controllerCalls = controllers.calls;
        const int noteCalls = notes.calls;
        SendFromHost(host, c.messages);
        Pump();
        EXPECT_EQ(controllers.calls, controllerCalls + 1);
        EXPECT_EQ(controllers.channel, c.controllerChannel);
        EXPECT_EQ(controllers.number, c.controllerNumber);
        EXPECT_EQ(notes.calls, noteCalls + (c.noteChannel != 0 ? 1 : 0));
        if (c.noteChannel != 0)
        {
            EXPECT_EQ(notes.channel, c.noteChannel);
            EXPECT_EQ(notes.number, c.note);
        }
    }
}

// Without a window listening, the host's thread posts nothing at all.
TEST_F(MIDIArrivalFlood, NoWindowNoWakeUps)
{
    KKelvaneAudioEffectPlugin& host = Open();
    ASSERT_EQ(host.controllerEditor, nullptr);
    ArrivalCounter counter;
    SendFromHost(host, ControllerFlood(100));
    // Bound after the flood: a wake-up queued meanwhile would reach it now.
    host.midiControllers.onMIDIController.AddHandler(&counter, &ArrivalCounter::On);
    Pump();
    EXPECT_EQ(counter.calls, 0);
}

}  // namespace
