// The equalizer's host parameters as a host sees them through either interface: names, value texts
// and labels in order, and the texts following the values a host sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "integration/KProductSupport.h"

namespace
{

using namespace KProduct;

class ProductParameters : public BothInterfaces
{
};

struct Expected
{
    std::string name;
    std::string display;
};

// The list at the defaults: three globals, then 7 parameters per band (only band 5 is on, band 1 is a
// low shelf and band 8 a high shelf, all at 0 dB).
std::vector<Expected> DefaultList()
{
    std::vector<Expected> list = {{"Dry/wet", "100.0%"}, {"Gain", "0.00 dB"}, {"Soft saturation", "0.00%"}};
    const char* const frequencies[kBands] = {"43.1 Hz", "92.8 Hz", "200 Hz",  "431 Hz",
                                             "928 Hz",  "2000 Hz", "4309 Hz", "9283 Hz"};
    for (int b = 0; b < kBands; ++b)
    {
        const char* type = b == 0 ? "Low-shelf" : b == 7 ? "High-shelf" : "Peak";
        const std::string texts[kFieldsPerBand] = {
            b == 4 ? "On" : "Off", frequencies[b], "0.00 dB", "0.707107", type, "0.00%", "12.00"};
        for (int k = 0; k < kFieldsPerBand; ++k)
            list.push_back({BandParameterName(b, static_cast<BandField>(k)), texts[k]});
    }
    return list;
}

TEST_P(ProductParameters, NamesTextsAndLabelsAtTheDefaults)
{
    auto host = Open(kind());
    const auto own = OwnParameters(*host);
    const std::vector<Expected> expected = DefaultList();
    ASSERT_GE(own.size(), expected.size() + 2);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(own[i].id, i);
        EXPECT_EQ(own[i].name, Shown(kind(), expected[i].name));
        EXPECT_EQ(own[i].display, expected[i].display);
        EXPECT_EQ(own[i].label, "");
    }
    // The processing mode is kept in the state only, never offered for automation.
    for (const auto& p : host->parameters())
        EXPECT_NE(p.name, "Mode");

    // The preset triggers follow the effect's parameters (further shell parameters may sit between),
    // "previous" first; they rest at 0.
    const uint32_t previous = FindParameter(kind(), *host, "Preset trigger - previous");
    const uint32_t next = FindParameter(kind(), *host, "Preset trigger - next");
    EXPECT_GE(previous, kBandParameterEnd);
    EXPECT_GT(next, previous);
    EXPECT_EQ(host->getParameter(previous), 0.0);
    EXPECT_EQ(host->getParameter(next), 0.0);
    EXPECT_EQ(Describe(*host, next).label, "");
}

TEST_P(ProductParameters, TextsFollowTheValuesTheHostSets)
{
    auto host = Open(kind());
    struct Case
    {
        uint32_t id;
        double value;
        const char* display;
        double back = -1.0;  // the value read back, when the parameter is stepped
    };
    const int b = 2;  // band 3
    const Case cases[] = {
        {kDryWet, 0.5, "50.0%"},
        {kDryWet, 0.0, "0.00%"},
        {kGain, OutputGainValue(6.0), "+6.00 dB"},
        {kGain, OutputGainValue(-12.0), "-12.00 dB"},
        {kGain, 0.0, "-24.00 dB"},
        {kSoftSaturation, 0.25, "25.0%"},
        {BandParameter(b, FieldEnable), 1.0, "On"},
        {BandParameter(b, FieldEnable), 0.49, "Off", 0.0},
        {BandParameter(b, FieldEnable), 0.5, "On", 1.0},
        {BandParameter(b, FieldFrequency), FrequencyValue(1000.0), "1000 Hz"},
        {BandParameter(b, FieldFrequency), 0.0, "20.0 Hz"},
        {BandParameter(b, FieldFrequency), 1.0, "20.0 kHz"},
        {BandParameter(b, FieldGain), BandGainValue(6.0), "+6.00 dB"},
        {BandParameter(b, FieldGain), 0.0, "-24.00 dB"},
        {BandParameter(b, FieldQ), 0.0, "10.000000"},
        {BandParameter(b, FieldQ), 1.0, "0.050000"},
        {BandParameter(b, FieldType), TypeValue(TypeLowPass), "Low-pass (24 dB/oct)"},
        {BandParameter(b, FieldType), 0.0625, "Low-shelf", 0.125},  // 8v = 0.5 rounds up
        {BandParameter(b, FieldType), 0.75, "High-pass (12 dB/oct)"},
        {BandParameter(b, FieldType), 1.0, "Notch"},
        {BandParameter(b, FieldHarmonics), 1.0, "100.0%"},
        {BandParameter(b, FieldHarmonics), 0.0, "-100.0%"},
        {BandParameter(b, FieldSemitones), 1.0, "48.00"},
        {BandParameter(b, FieldSemitones), 0.0, "1.00"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.id) + " = " + std::to_string(c.value));
        host->setParameter(c.id, c.value);
        const auto p = Describe(*host, c.id);
        EXPECT_EQ(p.display, c.display);
        EXPECT_NEAR(p.value, c.back >= 0.0 ? c.back : c.value, 1e-6);
    }
    // A Q typed as a value reads back through the same mapping.
    host->setParameter(BandParameter(b, FieldQ), QValue(2.0));
    EXPECT_EQ(Describe(*host, BandParameter(b, FieldQ)).display, "2.000000");
    // A band setting leaves the other bands alone.
    EXPECT_EQ(Describe(*host, BandParameter(b + 1, FieldType)).display, "Peak");
    EXPECT_EQ(Describe(*host, BandParameter(b + 1, FieldEnable)).display, "Off");
}

INSTANTIATE_TEST_SUITE_P(BothInterfaces, ProductParameters, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3),
                         KindTestName);

}  // namespace
