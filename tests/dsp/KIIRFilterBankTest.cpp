/*
 * Checks that releasing filter states clears their memory, and that a two-section cascade gives
 * the same output as its sections run one after the other. The release tests share one path:
 * Excite fills a state through the low-pass, the container frees its states, and Ringing feeds a
 * single zero, so that a large output can come only from memory left behind.
 */
#include "dsp/KIIRFilterBank.h"

#include <gtest/gtest.h>

#include <vector>

#include "dsp/KGainCompensation.h"

namespace
{

// Runs a loud block through a low-pass with state s, so that s holds memory.
void Excite(const KAudioFilters::Filter<double>& f, KAudioFilters::FilterState& s)
{
    std::vector<float> x(64, 1.0f);
    f.Process(s, x.data(), x.data(), 64);
}

// The first output sample for an input of zeros: 0 (well, the 1e-15 offset) for a
// released state, the ringing of the old memory otherwise.
float Ringing(const KAudioFilters::Filter<double>& f, KAudioFilters::FilterState& s)
{
    float y = 0.0f;
    const float x = 0.0f;
    // Probing also advances s by one sample, so afterwards it no longer holds exactly what Excite
    // left.
    f.Process(s, &x, &y, 1);
    return y;
}

KAudioFilters::Filter<double> LowPass()
{
    KAudioFilters::Filter<double> f;
    f.SetParameters(KAudioFilters::LowPass, 0.0, 1000.0, 48000.0, 0.7071);
    return f;
}

}  // namespace

TEST(KIIRFilterBank, ReleaseForgetsTheMemoryOfEveryChannel)
{
    const auto f = LowPass();
    KIIRFilterBank bank;
    for (int c = 0; c < KIIRFilterBank::ChannelCount; ++c)
        for (auto& s : bank[c].states)
            Excite(f, s);
    // Proves that Excite leaves something to forget: after 64 ones the low-pass is near 1, so a
    // zero still gives more than 0.5. Without this the check after Release could pass on states
    // that were never filled.
    EXPECT_GT(Ringing(f, bank[7].states[1]), 0.5f);
    for (int c = 0; c < KIIRFilterBank::ChannelCount; ++c)
        for (auto& s : bank[c].states)
            Excite(f, s);
    bank.Release();
    for (int c = 0; c < KIIRFilterBank::ChannelCount; ++c)
        for (auto& s : bank[c].states)
            ASSERT_LT(Ringing(f, s), 1e-12f) << c;
}

TEST(KIIRFilterBank, SetsReleaseAllTheirStates)
{
    const auto f = LowPass();
    KIIRFilterSet10 ten;
    for (auto& s : ten.states)
        Excite(f, s);
    ten.FreeStates();
    for (auto& s : ten.states)
        EXPECT_LT(Ringing(f, s), 1e-12f);

    KIIRFilterSet4 four;
    for (auto& slot : four.slots)
    {
        for (auto& s : slot.states)
            Excite(f, s);
        // Nonzero markers, since the slot's delays and a state's own delay must be cleared as well
        // as the filter memory.
        slot.delay[0] = 5;
        slot.delay[1] = 6;
        slot.states[2].delay[3] = 9;
    }
    four.FreeStates();
    for (auto& slot : four.slots)
    {
        EXPECT_EQ(slot.delay[0], 0);
        EXPECT_EQ(slot.delay[1], 0);
        EXPECT_EQ(slot.states[2].delay[3], 0);
        for (auto& s : slot.states)
            EXPECT_LT(Ringing(f, s), 1e-12f);
    }

    KIIRFilter two;
    for (auto& s : two.states)
        Excite(f, s);
    two.FreeStates();
    for (auto& s : two.states)
        EXPECT_LT(Ringing(f, s), 1e-12f);
}

TEST(KIIRFilterBank, CascadeOfTwoRunsBothSections)
{
    KAudioFilters::FilterCascade2 c;
    c.sections[0] = LowPass();
    c.sections[1].SetParameters(KAudioFilters::HighPass, 0.0, 100.0, 48000.0, 0.7071);
    KAudioFilters::FilterState cs[2], s0, s1;
    std::vector<float> x(512), a(512), b(512);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (i % 7 == 0) ? 1.0f : -0.2f;
    c.Process(cs, x.data(), a.data(), 512);
    c.sections[0].Process(s0, x.data(), b.data(), 512);
    // Runs in place on the first section's output; the comparison below is exact, with no
    // tolerance.
    c.sections[1].Process(s1, b.data(), b.data(), 512);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << i;

    // No sections: a copy.
    c.count = 0;
    // cs still holds memory from the first run, so an exact copy also shows that old states do not
    // reach the output.
    c.Process(cs, x.data(), a.data(), 512);
    EXPECT_EQ(a, x);
}
