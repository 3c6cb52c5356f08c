/*
 * Checks the complete plug-in host that KCreateProductHost builds: its start values, settings
 * slots, saved state, reaction to MIDI program changes, and a creation that fails. A slot change
 * takes two steps: SetRequested names the slot and OnChangePreset carries the switch out. Program
 * changes go another way, through an update that waits until the event processor runs, so those
 * tests call ProcessEvents before they look at the slots. Hosts from Make belong to the fixture
 * and live until its TearDown.
 */
#include <gtest/gtest.h>

#include "core/KEventProcessor.h"
#include "core/KException.h"
#include "io/KModule.h"
#include "plugin/KPluginSystem.h"
#include "shell/KShellTestSupport.h"

using namespace KShellTest;

namespace
{
class ProductHostTest : public HostFixture
{
};

// Answers each call with 0, so the host gets no effect from it and its creation has to throw.
intptr_t NoEffectInterface(KPlugin*, int32_t, KPluginCallArgs*) { return 0; }

class ProductHostWithEditorTest : public HostWithWindowsFixture
{
};
}  // namespace

TEST_F(ProductHostTest, CreatedWithTheProductNamesAndEditorSize)
{
    auto& host = Make();
    EXPECT_EQ(host.productName.ToUTF8(), "KOrvanta");
    EXPECT_EQ(host.makerName.ToUTF8(), "Kelvane");
    EXPECT_EQ(host.GetInitialEditorSize().width, 560);
    EXPECT_EQ(host.GetInitialEditorSize().height, 560);
    ASSERT_NE(host.GetEffect(), nullptr);
    EXPECT_NE(KGetModule(), nullptr);
    EXPECT_EQ(host.upsampling.GetValue(), 1);
    EXPECT_EQ(host.upsampling.format.ToUTF8(), "{0}x");
    EXPECT_EQ(host.oversamplingFactor, 1);
    // No configuration says otherwise: the product's editor mode, and no transport for sub-blocks.
    EXPECT_EQ(host.GetEditorMode(), 1);
    EXPECT_FALSE(host.transportWanted);
}

TEST_F(ProductHostTest, EverySlotStartsWithTheLiveState)
{
    auto& host = Make();
    // Settings without the slot data, because a slot holds just the settings and a full save would
    // not match it.
    auto live = SaveSettingsOnly(host);
    for (int i = 0; i < KSettingsSlots::SlotCount; ++i)
        EXPECT_TRUE(SameTree(host.settingsSlots.GetSlot(i), *live)) << i;
    EXPECT_EQ(host.settingsSlots.GetCurrent(), 0);
    EXPECT_EQ(host.settingsSlots.GetRequested(), 0);
    // -1 means that no slot has been left yet.
    EXPECT_EQ(host.settingsSlots.GetPrevious(), -1);
}

TEST_F(ProductHostTest, SwitchingSlotsComparesTwoSettings)
{
    auto& host = Make();
    host.SetParameter(0, 0.2, true);
    // Read back instead of reusing 0.2, so the later checks compare with the value the host really
    // holds.
    const double a = host.GetParameter(0);
    host.settingsSlots.SetRequested(1);
    host.OnChangePreset();
    EXPECT_EQ(host.settingsSlots.GetCurrent(), 1);
    const double b = host.GetParameter(0);
    EXPECT_NE(a, b);  // B holds the start state
    host.SetParameter(0, 0.7, true);
    const double b2 = host.GetParameter(0);

    // Going to slot 0 and back shows that a switch stores the live state in the slot it leaves: a
    // and b2 were never saved explicitly.
    host.settingsSlots.SetRequested(0);
    host.OnChangePreset();
    EXPECT_NEAR(host.GetParameter(0), a, 1e-9);
    host.settingsSlots.SetRequested(1);
    host.OnChangePreset();
    EXPECT_NEAR(host.GetParameter(0), b2, 1e-9);

    // The whole state carries the slot that is current and the others' contents.
    KMemoryStream stream;
    host.SaveState(stream);
    // Saving leaves the position at the end; loading must start from the beginning.
    stream.Seek(0, KStream::FromStart);
    // The reference to the first host stays valid, as the fixture holds its hosts by pointer.
    auto& other = Make();
    ASSERT_TRUE(other.LoadState(stream));
    EXPECT_EQ(other.settingsSlots.GetCurrent(), 1);
    EXPECT_NEAR(other.GetParameter(0), b2, 1e-9);
    // Slot 0 was not current when saving, so a can come back only from the stored slot contents.
    other.settingsSlots.SetRequested(0);
    other.OnChangePreset();
    EXPECT_NEAR(other.GetParameter(0), a, 1e-9);
}

TEST_F(ProductHostTest, ProgramChangeWithoutAnEditorSwitchesNothing)
{
    auto& host = Make();
    host.ProcessProgramChange(0, 0.0, 1, 10);
    // Runs anything that was queued, so a postponed switch would show here; program 10 would
    // select slot 2.
    KGetEventProcessor()->ProcessEvents();
    EXPECT_EQ(host.settingsSlots.GetCurrent(), 0);
    EXPECT_EQ(host.settingsSlots.GetRequested(), 0);
}

TEST_F(ProductHostTest, FailingEffectLeavesNoInstance)
{
    EXPECT_THROW(KCreateProductHost(&NoEffectInterface), KException);
}

TEST_F(ProductHostTest, ManyInstancesComeAndGoCleanly)
{
    for (int i = 0; i < 4; ++i)
    {
        // Destroyed at the end of each pass, so creation and destruction alternate, and without
        // the InitProcessing call that Make adds.
        std::unique_ptr<KAudioPlugin> made(KCreateProductHost());
        auto* host = dynamic_cast<KKelvaneAudioEffectPlugin*>(made.get());
        ASSERT_NE(host, nullptr);
        host->settingsSlots.SetRequested(i);
        host->OnChangePreset();
        EXPECT_EQ(host->settingsSlots.GetCurrent(), i);
    }
}

TEST_F(ProductHostWithEditorTest, ProgramChangeSelectsTheSlotOfItsNumberModuloEight)
{
    auto& host = Make();
    // Needed because a program change without an editor switches nothing.
    ASSERT_TRUE(host.CreateEditor());
    struct Case
    {
        int32_t program;
        int32_t slot;
    };
    // The slot is the program modulo 8: 127 = 15 * 8 + 7 gives 7. Program 2 follows 10 to cover a
    // request for the slot that is already current; it must still post an update.
    const Case cases[] = {{10, 2}, {2, 2}, {127, 7}, {0, 0}, {13, 5}};
    for (const Case& c : cases)
    {
        // The counter runs on across the cases, so each one compares with its own start value.
        const int updates = windows_.updates.load();
        host.ProcessProgramChange(0, 0.0, 1, c.program);
        // The switch loads settings: it waits for the user-interface thread, never runs in the
        // audio thread's MIDI handling.
        EXPECT_GT(windows_.updates.load(), updates) << c.program;
        KGetEventProcessor()->ProcessEvents();
        EXPECT_EQ(host.settingsSlots.GetCurrent(), c.slot) << c.program;
        EXPECT_EQ(host.settingsSlots.GetRequested(), c.slot) << c.program;
    }
    host.DestroyEditor();
}
