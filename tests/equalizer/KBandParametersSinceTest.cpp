// The band adapter's report of a change of many bands at once (the "Bands" panel's Invert and
// Reset): the fields that differ from what the bands held before, no other, and afterwards the
// per-band report knows them as sent.
#include <gtest/gtest.h>

#include <map>

#include "equalizer/KBandParameters.h"

namespace
{

using Band = KEqualizerBase::Band;
constexpr int32_t kFirst = 4;  // the adapter's first host index, after the global parameters

// What reaches the host, by host index: the last value and how often.
class HostValues : public KAutomationRegistry
{
public:
    void SendAutomationToHost(int32_t hostIndex, double value) override
    {
        last[hostIndex] = value;
        ++count[hostIndex];
    }
    std::map<int32_t, double> last;
    std::map<int32_t, int> count;
};

class BandParametersSince : public ::testing::Test
{
protected:
    BandParametersSince()
    {
        adapter.owned = false;
        adapter.plugin = &host;
        adapter.firstIndex = kFirst;
    }
    ~BandParametersSince() override { host.ClearAutomationAdapters(); }

    KEqualizerBase equalizer;
    HostValues host;
    KBandParameters adapter{equalizer};
};

TEST_F(BandParametersSince, SendsExactlyTheFieldsThatDifferFromBefore)
{
    equalizer.EditBand(1, [](Band& b) { b.gainDb = 6.0; });
    equalizer.EditBand(6, [](Band& b) { b.gainDb = -12.0; });
    double before[KBandParameters::ParameterCount];
    adapter.ReadAll(before);
    for (int32_t i = 0; i < KBandParameters::ParameterCount; ++i)
        EXPECT_DOUBLE_EQ(before[i], adapter.GetValue(i)) << i;

    // Nothing changed: nothing sent.
    EXPECT_EQ(adapter.SendChangedSince(before), 0);
    EXPECT_TRUE(host.last.empty());

    for (int32_t b = 0; b < KEqualizerBandCount; ++b)
        equalizer.EditBand(b, [](Band& band) { band.gainDb = -band.gainDb; });
    equalizer.EditBand(3, [](Band& b) { b.enabled = !b.enabled; });
    EXPECT_EQ(adapter.SendChangedSince(before), 3);
    const int32_t gain = KBandParameters::FieldGain, enable = KBandParameters::FieldEnable;
    const std::map<int32_t, double> expected = {
        {kFirst + 1 * KBandParameters::FieldCount + gain, (-6.0 + 24.0) / 48.0},
        {kFirst + 6 * KBandParameters::FieldCount + gain, (12.0 + 24.0) / 48.0},
        {kFirst + 3 * KBandParameters::FieldCount + enable, adapter.GetValue(3 * KBandParameters::FieldCount)},
    };
    EXPECT_EQ(host.last, expected);
    for (const auto& [index, times] : host.count)
        EXPECT_EQ(times, 1) << index;
}

// What the many-band report sent counts as sent for the per-band report that follows an edit.
TEST_F(BandParametersSince, TheBandReportAfterwardsSendsNothingAgain)
{
    for (int32_t b = 0; b < KEqualizerBandCount; ++b)
        adapter.SendChanged(b, 0, KBandParameters::FieldCount - 1);
    equalizer.EditBand(2, [](Band& b) { b.gainDb = 3.0; });
    double before[KBandParameters::ParameterCount];
    adapter.ReadAll(before);
    equalizer.EditBand(2, [](Band& b) { b.gainDb = -3.0; });
    host.last.clear();
    host.count.clear();
    EXPECT_EQ(adapter.SendChangedSince(before), 1);
    host.last.clear();
    adapter.SendChanged(2, 0, KBandParameters::FieldCount - 1);
    EXPECT_TRUE(host.last.empty());
}

}  // namespace
