// A VST 2.4 host automates the MIDI records' host parameters and sends MIDI on its audio thread
// while other threads hold the plug-in's settings lock (a state load, the MIDI settings window).
// The audio thread never waits for it: a value or an event that finds it taken is held back and
// handed on by the next call that gets it, so none is lost; suspending the plug-in forgets the
// held events but not the values. Built for the thread sanitizer as well.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "common/KTestControllerState.h"
#include "common/KTestHeldLock.h"
#include "common/KTestProductEditor.h"
#include "common/KTestVST2Events.h"
#include "platform/vst2/KVST2Abi.h"
#include "plugin/vst2/KAudioPluginVSTAdapter.h"
#include "shell/KKelvaneAudioEffectPlugin.h"

namespace
{

using namespace KVst2;

VstIntPtr QuietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

using KTestVST2::Midi;

// The product host behind a VST 2.4 adapter, with a stereo block of its own.
class Vst2Product
{
public:
    Vst2Product() : adapter(std::make_unique<KAudioPluginVSTAdapter>(&QuietHost, KCreateProductHost()))
    {
        host = dynamic_cast<KKelvaneAudioEffectPlugin*>(adapter->GetPlugin());
        EXPECT_NE(host, nullptr);
        effect = adapter->getAeffect();
        for (int32_t c = 0; c < 2; ++c)
        {
            in[c].assign(Frames, 0.0f);
            out[c].assign(Frames, 0.0f);
            inPointers[c] = in[c].data();
            outPointers[c] = out[c].data();
        }
    }

    // [audio]
    void Block() { effect->processReplacing(effect, inPointers, outPointers, Frames); }
    void Events(std::vector<VstMidiEvent> events)
    {
        KTestVST2::EventList list(std::move(events));
        effect->dispatcher(effect, effProcessEvents, 0, 0, list.get(), 0.0f);
    }
    void Set(int32_t index, float value) { effect->setParameter(effect, index, value); }
    void Mains(bool on) { effect->dispatcher(effect, effMainsChanged, 0, on ? 1 : 0, nullptr, 0.0f); }
    int32_t Index(const char* identifier) const
    {
        const int32_t index = host->FindParameterByID(KString::FromUTF8(identifier));
        EXPECT_GE(index, 0) << identifier;
        return index;
    }

    static constexpr int32_t Frames = 64;
    std::unique_ptr<KAudioPluginVSTAdapter> adapter;
    KKelvaneAudioEffectPlugin* host = nullptr;
    AEffect* effect = nullptr;

private:
    std::vector<float> in[2];
    std::vector<float> out[2];
    float* inPointers[2] = {};
    float* outPointers[2] = {};
};

// Controller 7 (any channel) drives parameter 0 over its whole range; note 60 (any channel)
// switches parameter 1 between 0 and NoteOnValue.
class VSTHeldInput : public KTestProductEditor::Fixture
{
protected:
    static constexpr double NoteOnValue = 0.75;
    void SetUp() override
    {
        KTestProductEditor::Fixture::SetUp();
        product_ = std::make_unique<Vst2Product>();
        ASSERT_NE(product_->host, nullptr);
        KMIDIControllers& tables = product_->host->midiControllers;
        KTestControllerState::BindController(tables, 0, 7, 0);
        KScopedLock lock(tables.GetLock());
        tables.noteControllersEnabled = true;
        KNoteController& n = tables.noteControllers[0];
        n.SetEnabled(true);
        n.mode = KNoteOnOff;
        n.note = 60;
        n.channel = 0;
        n.parameterIndex = 1;
        n.Value.floatValue.current = 0.0;
        n.MaxValue.floatValue.current = NoteOnValue;
        value3_ = product_->Index("MIDI controllers - Controller 3 Value");
    }
    void TearDown() override
    {
        product_.reset();
        KTestProductEditor::Fixture::TearDown();
    }
    double Value3() const { return product_->host->midiControllers.controllers[2].Value.floatValue.current; }
    // On an audio thread of its own while another thread holds the settings lock: a block, the
    // host's value of record 3's own parameter, controller 7 at 100 and note 60 on, another
    // block. All of it comes back at once and reaches nothing yet.
    void HoldBack()
    {
        Vst2Product& product = *product_;
        KKelvaneAudioEffectPlugin& host = *product.host;
        const double before[2] = {host.GetParameter(0), host.GetParameter(1)};
        KTestHeldLock::RunWhileHeld(
            host.settingsLock,
            [&] {
                product.Block();
                product.Set(value3_, 0.25f);
                product.Events({Midi(0xB0, 7, 100, 3), Midi(0x90, 60, 100, 9)});
                product.Block();
            },
            [&] {
                EXPECT_DOUBLE_EQ(Value3(), 0.0);
                EXPECT_DOUBLE_EQ(host.GetParameter(0), before[0]);
                EXPECT_DOUBLE_EQ(host.GetParameter(1), before[1]);
                EXPECT_EQ(product.adapter->GetHeldChangeCount(), 1);
                EXPECT_EQ(product.adapter->GetHeldEventCount(), 2);
            });
    }

    std::unique_ptr<Vst2Product> product_;
    int32_t value3_ = -1;
};

TEST_F(VSTHeldInput, WhatABusySettingsLockHeldBackArrivesWithTheNextBlock)
{
    Vst2Product& product = *product_;
    KKelvaneAudioEffectPlugin& host = *product.host;
    ASSERT_NE(host.GetParameter(1), NoteOnValue);
    HoldBack();

    // The next block brings nothing of its own.
    product.Block();
    EXPECT_DOUBLE_EQ(Value3(), 0.25) << "the parameter";
    EXPECT_NEAR(host.GetParameter(0), 100.0 / 127.0, 1e-6) << "the controller";
    EXPECT_NEAR(host.GetParameter(1), NoteOnValue, 1e-6) << "the note";
    EXPECT_EQ(product.adapter->GetHeldChangeCount(), 0);
    EXPECT_EQ(product.adapter->GetHeldEventCount(), 0);

    // Handed on once: a later value of the parameter is not undone by the held one.
    product.Set(value3_, 0.5f);
    product.Block();
    product.Block();
    EXPECT_DOUBLE_EQ(Value3(), 0.5);
}

TEST_F(VSTHeldInput, SuspendingForgetsHeldEventsButNotHeldValues)
{
    Vst2Product& product = *product_;
    KKelvaneAudioEffectPlugin& host = *product.host;
    const double before[2] = {host.GetParameter(0), host.GetParameter(1)};
    HoldBack();

    product.Mains(false);
    EXPECT_EQ(product.adapter->GetHeldEventCount(), 0);
    EXPECT_EQ(product.adapter->GetHeldChangeCount(), 1);
    product.Mains(true);
    product.Block();
    EXPECT_DOUBLE_EQ(Value3(), 0.25) << "the held value arrives";
    EXPECT_DOUBLE_EQ(host.GetParameter(0), before[0]) << "the held controller was forgotten";
    EXPECT_DOUBLE_EQ(host.GetParameter(1), before[1]) << "the held note was forgotten";
}

// A host thread loads states while the audio thread automates record parameters and sends
// controllers and notes; once the loads are over the audio thread's newest value is the one that
// counts.
TEST_F(VSTHeldInput, AudioThreadValuesAndEventsDoNotRaceStateLoads)
{
    Vst2Product& product = *product_;
    KKelvaneAudioEffectPlugin& host = *product.host;
    const int32_t max2 = product.Index("MIDI controllers - Controller 2 MaxValue");

    constexpr int32_t Loads = 200;
    std::atomic<bool> loading{true};
    std::atomic<int32_t> blocks{0};
    std::thread audio([&] {
        for (int32_t b = 0; loading.load() || b < 50; ++b)
        {
            const float x = static_cast<float>(b % 97) / 96.0f;
            product.Set(value3_, x);
            product.Set(max2, 1.0f - x);
            const uint8_t note = static_cast<uint8_t>(40 + b % 40);
            product.Events({Midi(0xB0, static_cast<uint8_t>(b % 120), 64, 1),
                            b % 2 == 0 ? Midi(0x90, note, 90, 2) : Midi(0x80, note, 0, 2)});
            product.Block();
            blocks.store(b + 1);
        }
        // The loads are over: the newest value arrives with the next block.
        product.Set(value3_, 0.625f);
        product.Block();
    });
    for (int32_t n = 0; n < Loads; ++n)
    {
        KTestControllerState::Rows rows;
        rows.channel = 1 + n % 16;
        rows.controller = n % 120;
        rows.value = (n % 100) / 100.0;
        rows.note = n % 128;
        KTestControllerState::Load(host, rows);
    }
    loading.store(false);
    audio.join();
    EXPECT_GE(blocks.load(), 50);
    EXPECT_DOUBLE_EQ(Value3(), 0.625);
    EXPECT_EQ(product.adapter->GetHeldChangeCount(), 0);
    EXPECT_EQ(product.adapter->GetHeldEventCount(), 0);
}

}  // namespace
