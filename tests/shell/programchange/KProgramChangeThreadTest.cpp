// MIDI program changes arrive on the host's audio thread while the user-interface thread runs the
// editor: the slot selector, the requested and the current slot are only touched on the
// user-interface thread; the last program wins; a program pending when the editor closes switches
// nothing, and the next editor takes programs again. Built for the thread sanitizer as well.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/KTestProductEditor.h"
#include "ui/controls/KSelector.h"

namespace
{

class ProgramChangeThreads : public KTestProductEditor::Fixture
{
protected:
    // Programs first .. last (inclusive) from a thread of their own, as a host's audio thread
    // hands them over; the caller's loop runs while they arrive and once more after the last.
    template <class WhileArriving>
    void SendFromAudioThread(KKelvaneAudioEffectPlugin& host, int32_t first, int32_t last, WhileArriving&& loop)
    {
        std::atomic<bool> done{false};
        std::thread audio([&] {
            for (int32_t program = first; program <= last; ++program)
                host.ProcessProgramChange(0, 0.0, 0, program);
            done.store(true);
        });
        while (!done.load())
            loop();
        audio.join();
        loop();
    }
};

TEST_F(ProgramChangeThreads, TheLastProgramFromTheAudioThreadSelectsItsSlot)
{
    KKelvaneAudioEffectPlugin& host = Open();
    ASSERT_NE(host.slotSelector, nullptr);
    // 0 .. 202: the last one is 202 modulo 8 = 2, slot C.
    SendFromAudioThread(host, 0, 202, [&] {
        Pump();
        // Between switches the selector shows the slot that is current.
        EXPECT_EQ(host.slotSelector->GetSelectedIndex(), host.settingsSlots.GetCurrent());
    });
    EXPECT_EQ(host.settingsSlots.GetCurrent(), 2);
    EXPECT_EQ(host.settingsSlots.GetRequested(), 2);
    EXPECT_EQ(host.slotSelector->GetSelectedIndex(), 2);
    EXPECT_EQ(host.pendingProgramSlot.load(), -1);
}

TEST_F(ProgramChangeThreads, AProgramPendingWhenTheEditorClosesSwitchesNothingAndTheNextEditorTakesPrograms)
{
    KKelvaneAudioEffectPlugin& host = Open();
    // Handed over, not yet taken by the user-interface thread.
    SendFromAudioThread(host, 3, 3, [] {});
    EXPECT_EQ(host.settingsSlots.GetCurrent(), 0);
    host.SetEditorOpen(false);
    host.DestroyEditor();
    Pump();
    EXPECT_EQ(host.settingsSlots.GetCurrent(), 0);
    EXPECT_EQ(host.settingsSlots.GetRequested(), 0);

    // Without an editor a program is not even kept.
    SendFromAudioThread(host, 5, 5, [] {});
    EXPECT_EQ(host.pendingProgramSlot.load(), -1);
    Pump();
    EXPECT_EQ(host.settingsSlots.GetCurrent(), 0);

    OpenEditor(host);
    ASSERT_NE(host.slotSelector, nullptr);
    SendFromAudioThread(host, 14, 14, [&] { Pump(); });
    EXPECT_EQ(host.settingsSlots.GetCurrent(), 6);
    EXPECT_EQ(host.slotSelector->GetSelectedIndex(), 6);
}

}  // namespace
