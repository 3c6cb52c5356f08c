// The product's whole audio path, host record to equalizer and back, on the audio thread: once
// the host has set it up, a block allocates nothing, also while the host automates the plug-in.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "common/KAllocationCounter.h"
#include "platform/vst2/KVST2Abi.h"
#include "plugin/vst2/KAudioPluginVSTAdapter.h"
#include "shell/KShellTestSupport.h"

namespace
{

using namespace KVst2;

// The adapter can ask this host anything, but only the version query gets an answer: 2400, which
// means VST 2.4. Other opcodes return 0.
VstIntPtr QuietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

class ProductAudioPath : public KShellTest::HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        adapter_ = std::make_unique<KAudioPluginVSTAdapter>(&QuietHost, KCreateProductHost());
        effect_ = adapter_->getAeffect();
        // The order matters: rate and block size are set while the plug-in is off, and switching
        // the mains on comes last, so processing starts with both known.
        Dispatch(effSetSampleRate, 0, 0, 48000.0f);
        Dispatch(effSetBlockSize, 0, Frames);
        Dispatch(effMainsChanged, 0, 1);
        for (int c = 0; c < 2; ++c)
        {
            in_[c].assign(Frames, 0.0f);
            out_[c].assign(Frames, 0.0f);
            inPointers_[c] = in_[c].data();
            outPointers_[c] = out_[c].data();
        }
    }
    void TearDown() override
    {
        // The adapter goes before the base fixture is torn down; effect_ is a plain pointer
        // obtained from it and must not be used afterwards.
        adapter_.reset();
        HostFixture::TearDown();
    }

    VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, float opt = 0.0f)
    {
        return effect_->dispatcher(effect_, opcode, index, value, nullptr, opt);
    }

    void Block()
    {
        // A sine with peak 0.5, the second channel at twice the frequency: 0.01 radians per sample
        // is about 76 Hz at 48 kHz, so 76 and 153 Hz. Because phase_ carries over, the signal has
        // no jump between blocks.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < Frames; ++i)
                in_[c][i] = static_cast<float>(0.5 * std::sin(0.01 * (phase_ + i) * (c + 1)));
        phase_ += Frames;
        effect_->processReplacing(effect_, inPointers_, outPointers_, Frames);
    }

    static constexpr int Frames = 512;
    std::unique_ptr<KAudioPluginVSTAdapter> adapter_;
    AEffect* effect_ = nullptr;
    std::vector<float> in_[2], out_[2];
    float* inPointers_[2] = {};
    float* outPointers_[2] = {};
    int phase_ = 0;
};

TEST_F(ProductAudioPath, BlocksAllocateNothing)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "allocations cannot be counted in this build";
    // Warm-up: whatever the first blocks still set up happens before counting starts.
    for (int i = 0; i < 8; ++i)
        Block();
    KTestAllocations::Scope scope;
    for (int i = 0; i < 100; ++i)
        Block();
    EXPECT_EQ(scope.Made(), 0);
    for (float sample : out_[0])
        ASSERT_TRUE(std::isfinite(sample));
}

// Hosts send automation on the audio thread between blocks: the output gain is applied per block
// and needs no new filters.
TEST_F(ProductAudioPath, GainAutomationBetweenBlocksAllocatesNothing)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "allocations cannot be counted in this build";
    const int gain = 1;
    // Guards the hard-coded index: if the order of parameters changed, the loops below would
    // automate something else and prove nothing.
    ASSERT_EQ(adapter_->GetPlugin()->GetParameterName(gain).ToUTF8(), "Gain");
    for (int i = 0; i < 8; ++i)
    {
        effect_->setParameter(effect_, gain, 0.5f + 0.01f * static_cast<float>(i));
        Block();
    }
    KTestAllocations::Scope scope;
    for (int i = 0; i < 50; ++i)
    {
        // Each block gets a new gain, from 0.4 up to 0.4 + 0.004 * 49 = 0.596, so no call repeats
        // the previous value.
        effect_->setParameter(effect_, gain, 0.4f + 0.004f * static_cast<float>(i));
        Block();
    }
    EXPECT_EQ(scope.Made(), 0);
}

}  // namespace
