/*
 * Tests the adapter that shows the equalizer's eight bands to a host as 56 parameters between 0
 * and 1, seven per band. Parameter index = band · 7 + field, and the host index adds the adapter's
 * firstIndex, 4 here. A Rig connects the adapter to an equalizer that counts update requests and
 * to a registry that records what is sent, so both directions can be followed: SetValue from the
 * host into a band, and SendChanged from a band to the host. Further tests cover the value texts,
 * and the descriptors of the four global parameters that come before the bands.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/KTestText.h"
#include "equalizer/KBandParameters.h"
#include "plugin/KParameterInfo.h"

namespace
{

using Band = KEqualizerBase::Band;

// The ends of the frequency range as log10 of Hz: L is 20 Hz and H is 20000 Hz, so H - L is 3
// decades.
constexpr double L = 1.3010299956639813;
constexpr double H = 4.301029995663981;

using KTestText::U8;

// The equalizer as the adapter sees it, counting the updates it is asked for.
class CountingEqualizer : public KEqualizerBase
{
public:
    // The overrides only count, so a test sees that an update was requested without any filter or
    // editor being involved.
    void UpdateGlobalFilters() override { ++updates; }
    void RefreshAllBands() override { ++refreshes; }
    void RepaintEditor() override { ++repaints; }
    int updates = 0, refreshes = 0, repaints = 0;
};

// The plug-in side: records what reaches the host.
class RecordingRegistry : public KAutomationRegistry
{
public:
    // Keeps every send in order, repeats included. Tests clear the list between steps to look at
    // one step alone.
    void SendAutomationToHost(int32_t hostIndex, double value) override { sent.emplace_back(hostIndex, value); }
    std::vector<std::pair<int32_t, double>> sent;
};

// The adapter holds a reference to eq, so eq must be declared before it: members are destroyed in
// reverse order and the adapter goes first.
struct Rig
{
    CountingEqualizer eq;
    RecordingRegistry registry;
    KBandParameters adapter{eq};

    Rig()
    {
        // The adapter is a member with the Rig's lifetime, so the registry must not delete it.
        adapter.owned = false;
        adapter.plugin = &registry;
        adapter.firstIndex = 4;  // after the four global parameters
    }
    // The destructor body runs before any member is destroyed. The registry lets go of the adapter
    // while it is still alive; otherwise it would hold a dangling pointer, because the adapter is
    // destroyed before the registry.
    ~Rig() { registry.ClearAutomationAdapters(); }
};

// ---------------------------------------------------------------- names

TEST(KBandParameters, ReportsSevenNamedParametersPerBand)
{
    Rig rig;
    EXPECT_EQ(rig.adapter.GetCount(), 56);
    // The indices rise by 8, one band plus one field, so each step checks the next field on the
    // next band: 40 = 5 · 7 + 5 is Harmonics of band 6. Bands count from 0 in the index and from 1
    // in the name.
    EXPECT_EQ(U8(rig.adapter.GetName(0)), "Equalizer band 1 - Enable 1");
    EXPECT_EQ(U8(rig.adapter.GetName(8)), "Equalizer band 2 - Frequency 2");
    EXPECT_EQ(U8(rig.adapter.GetName(16)), "Equalizer band 3 - Gain 3");
    EXPECT_EQ(U8(rig.adapter.GetName(24)), "Equalizer band 4 - Q 4");
    EXPECT_EQ(U8(rig.adapter.GetName(32)), "Equalizer band 5 - Type 5");
    EXPECT_EQ(U8(rig.adapter.GetName(40)), "Equalizer band 6 - Harmonics 6");
    EXPECT_EQ(U8(rig.adapter.GetName(55)), "Equalizer band 8 - Harmonics semitones 8");
    EXPECT_EQ(U8(rig.adapter.GetShortName(55)), "Equalizer band 8 - Harmonics semitones 8");
    // A set drops duplicates, so 56 entries prove that no two parameters share a name.
    std::set<std::string> names;
    for (int32_t i = 0; i < 56; ++i)
        names.insert(U8(rig.adapter.GetName(i)));
    EXPECT_EQ(names.size(), 56u);
    EXPECT_TRUE(rig.adapter.GetName(-1).IsEmpty());
    EXPECT_TRUE(rig.adapter.GetName(56).IsEmpty());
    EXPECT_TRUE(rig.adapter.GetUnitsName(3).IsEmpty());
}

TEST(KBandParameters, KindsAndDefaults)
{
    Rig rig;
    for (int32_t i = 0; i < 56; ++i)
    {
        const int32_t k = i % 7;
        // Enable (0) and Type (4) have discrete steps, and a value between two steps would mean
        // nothing; the other five are continuous.
        EXPECT_EQ(rig.adapter.IsInterpolated(i), k != 0 && k != 4) << i;
        EXPECT_EQ(rig.adapter.GetType(i), 1);
        // 0.5 is reported for every field and is not derived from the band's own initial settings.
        EXPECT_EQ(rig.adapter.GetDefaultValue(i), 0.5);
    }
    EXPECT_TRUE(rig.adapter.IsRandomizable());
}

// ---------------------------------------------------------------- mappings

TEST(KBandParameters, NormalisedValuesMapOntoTheBandFields)
{
    Rig rig;
    struct Case
    {
        int32_t field;
        double v;
        double (*read)(const Band&);
        double expected;
    };
    // Gain is -24 + 48 · v, so 0.625 gives 6 dB. Depth is 2 · v - 1 and semitones are 1 + 47 · v,
    // so 11/47 gives 12. Frequency is linear in its logarithm, while q is stored as it comes. Type
    // is 8 · v rounded: 0.0625 is 0.5 and goes up to 1, whereas 0.06 is 0.48 and goes down to 0.
    // Enable switches at 0.5.
    const Case cases[] = {
        {0, 0.49, [](const Band& b) { return b.enabled ? 1.0 : 0.0; }, 0.0},
        {0, 0.5, [](const Band& b) { return b.enabled ? 1.0 : 0.0; }, 1.0},
        {1, 0.0, [](const Band& b) { return b.logFrequency; }, L},
        {1, 1.0, [](const Band& b) { return b.logFrequency; }, H},
        {1, 0.5, [](const Band& b) { return b.logFrequency; }, (L + H) / 2},
        {2, 0.0, [](const Band& b) { return b.gainDb; }, -24.0},
        {2, 0.625, [](const Band& b) { return b.gainDb; }, 6.0},
        {2, 1.0, [](const Band& b) { return b.gainDb; }, 24.0},
        {3, 0.3, [](const Band& b) { return b.q; }, 0.3},
        {4, 0.06, [](const Band& b) { return double(b.type); }, 0.0},
        {4, 0.0625, [](const Band& b) { return double(b.type); }, 1.0},
        {4, 0.25, [](const Band& b) { return double(b.type); }, 2.0},
        {4, 1.0, [](const Band& b) { return double(b.type); }, 8.0},
        {5, 0.0, [](const Band& b) { return b.harmonicsDepth; }, -1.0},
        {5, 0.75, [](const Band& b) { return b.harmonicsDepth; }, 0.5},
        {6, 0.0, [](const Band& b) { return b.harmonicsSemitones; }, 1.0},
        {6, 1.0, [](const Band& b) { return b.harmonicsSemitones; }, 48.0},
        {6, 11.0 / 47.0, [](const Band& b) { return b.harmonicsSemitones; }, 12.0},
    };
    for (const Case& c : cases)
    {
        const int32_t index = 3 * 7 + c.field;  // band 4
        // The third argument makes the change silent: the band is written, but neither filters nor
        // editor are asked to update.
        rig.adapter.SetValue(index, c.v, true);
        EXPECT_NEAR(c.read(rig.eq.GetBand(3)), c.expected, 1e-12) << "field " << c.field << " v " << c.v;
        // Only band 4 moved.
        EXPECT_EQ(rig.eq.GetBand(2).gainDb, Band().gainDb);
    }
}

TEST(KBandParameters, ValueReadsBackWhatWasSet)
{
    Rig rig;
    // Enable and Type are left out because they snap to steps: 0.9 written to either would not
    // read back as 0.9. They are checked below with values that lie on a step.
    for (int32_t k : {1, 2, 3, 5, 6})
        for (double v : {0.0, 0.125, 0.5, 0.9, 1.0})
        {
            rig.adapter.SetValue(7 + k, v, true);
            EXPECT_NEAR(rig.adapter.GetValue(7 + k), v, 1e-12) << k << " " << v;
        }
    for (int32_t type = 0; type <= 8; ++type)
    {
        rig.adapter.SetValue(7 + 4, type / 8.0, true);
        EXPECT_EQ(rig.eq.GetBand(1).type, type);
        // Eighths are exact in binary, so no wider tolerance is needed.
        EXPECT_DOUBLE_EQ(rig.adapter.GetValue(7 + 4), type / 8.0);
    }
    rig.adapter.SetValue(7, 1.0, true);
    EXPECT_EQ(rig.adapter.GetValue(7), 1.0);
    rig.adapter.SetValue(7, 0.0, true);
    EXPECT_EQ(rig.adapter.GetValue(7), 0.0);
}

TEST(KBandParameters, OutOfRangeAndNotANumberAreClamped)
{
    Rig rig;
    rig.adapter.SetValue(2, 7.0, true);
    EXPECT_EQ(rig.eq.GetBand(0).gainDb, 24.0);
    rig.adapter.SetValue(2, -3.0, true);
    EXPECT_EQ(rig.eq.GetBand(0).gainDb, -24.0);
    // NaN goes to the low end of the range. Were it let through, it would fail every later range
    // comparison and end up in the filter design.
    rig.adapter.SetValue(1, std::nan(""), true);
    EXPECT_EQ(rig.eq.GetBand(0).logFrequency, L);
    rig.adapter.SetValue(4, 2.0, true);
    EXPECT_EQ(rig.eq.GetBand(0).type, 8);
    // Indices outside the adapter change nothing and read 0.
    const Band before = rig.eq.GetBand(7);
    // These calls are not silent, so an update count still at 0 shows that an index outside the
    // adapter is rejected before anything else happens. Index 56 is the first one after band 8.
    rig.adapter.SetValue(56, 0.9, false);
    rig.adapter.SetValue(-1, 0.9, false);
    EXPECT_EQ(rig.eq.GetBand(7).gainDb, before.gainDb);
    EXPECT_EQ(rig.eq.updates, 0);
    EXPECT_EQ(rig.adapter.GetValue(56), 0.0);
}

// ---------------------------------------------------------------- texts

TEST(KBandParameters, ValueTexts)
{
    Rig rig;
    rig.eq.EditBand(0, [](Band& b) {
        b.enabled = true;
        b.logFrequency = 3.0;
        b.gainDb = 6.0;
        // The band keeps q normalised, so a real Q of 2 is converted first; the text below shows
        // the real Q again.
        b.q = KEqualizerNormFromQ(2.0);
        b.type = KAudioFilters::LowPass;
        b.order = 1;
        b.harmonicsDepth = 0.5;
        b.harmonicsSemitones = 7.0;
    });
    EXPECT_EQ(U8(rig.adapter.GetValueName(0)), "On");
    EXPECT_EQ(U8(rig.adapter.GetValueName(1)), "1000 Hz");
    EXPECT_EQ(U8(rig.adapter.GetValueName(2)), "+6.00 dB");
    EXPECT_EQ(U8(rig.adapter.GetValueName(3)), "2.000000");
    EXPECT_EQ(U8(rig.adapter.GetValueName(4)), "Low-pass (48 dB/oct)");
    EXPECT_EQ(U8(rig.adapter.GetValueName(5)), "50.0%");
    EXPECT_EQ(U8(rig.adapter.GetValueName(6)), "7.00");

    // Only the fields named here change. The order is still 1 from the first edit, yet the Peak
    // text carries no slope, since only some types show one. The frequency text changes its unit
    // from Hz to kHz between 1000 and 15000.
    rig.eq.EditBand(0, [](Band& b) {
        b.enabled = false;
        b.type = KAudioFilters::Peak;
        b.gainDb = -3.5;
        b.logFrequency = std::log10(15000.0);
    });
    EXPECT_EQ(U8(rig.adapter.GetValueName(0)), "Off");
    EXPECT_EQ(U8(rig.adapter.GetValueName(1)), "15.0 kHz");
    EXPECT_EQ(U8(rig.adapter.GetValueName(2)), "-3.50 dB");
    EXPECT_EQ(U8(rig.adapter.GetValueName(4)), "Peak");
}

TEST(KBandParameters, TextOfAGivenValueLeavesTheBandAlone)
{
    Rig rig;
    // Kept to prove that formatting a hypothetical value neither stores it in the band nor leaves
    // it there afterwards.
    const Band before = rig.eq.GetBand(2);
    EXPECT_EQ(U8(rig.adapter.GetValueNameFrom01(14 + 2, 0.625)), "+6.00 dB");
    EXPECT_EQ(U8(rig.adapter.GetValueNameFrom01(14 + 0, 0.7)), "On");
    EXPECT_EQ(U8(rig.adapter.GetValueNameFrom01(14 + 1, 0.0)), "20.0 Hz");
    // 8 · 0.375 = 3 is the low-pass type. The slope in the text comes from the band's own order,
    // which is why the previous test shows 48 dB/oct with order 1.
    EXPECT_EQ(U8(rig.adapter.GetValueNameFrom01(14 + 4, 0.375)), "Low-pass (24 dB/oct)");
    const Band after = rig.eq.GetBand(2);
    EXPECT_EQ(after.gainDb, before.gainDb);
    EXPECT_EQ(after.enabled, before.enabled);
    EXPECT_EQ(after.logFrequency, before.logFrequency);
    EXPECT_EQ(after.type, before.type);
}

TEST(KBandParameters, TypedTextsParseToNormalisedValues)
{
    Rig rig;
    struct Case
    {
        int32_t field;
        const char* text;
        double expected;
    };
    // Texts are in the units the user sees and clamp at the ends of the range. 1000 Hz gives (3 -
    // 1.301) / 3 = 0.566; zero and negative frequencies, which have no logarithm, give 0. A depth
    // of 50 means 50%, so (0.5 + 1) / 2 = 0.75. Q runs backwards through ((10 - Q) / 9.95)^4, so Q
    // 10 is 0 and Q 0.05 is 1.
    const Case cases[] = {
        {0, "1", 1.0},          {0, "0", 0.0},
        {0, "7", 1.0},          {1, "10", 0.0},
        {1, "0", 0.0},          {1, "-50", 0.0},
        {1, "20", 0.0},         {1, "1000", (3.0 - L) / (H - L)},
        {1, "20000", 1.0},      {1, "96000", 1.0},
        {2, "6", 0.625},        {2, "-30", 0.0},
        {2, "24", 1.0},         {3, "0.7071", std::pow((10.0 - 0.7071) / 9.95, 4.0)},
        {3, "10", 0.0},         {3, "25", 0.0},  // beyond the range: the near end (Q 10), not past q = 1
        {3, "0.01", 1.0},                        // Q 0.05
        {4, "Low-pass", 0.0},   {5, "50", 0.75},
        {5, "-100", 0.0},       {5, "300", 1.0},
        {6, "12", 11.0 / 47.0}, {6, "0", 0.0},
        {6, "100", 1.0},
    };
    // 35 is the first index of band 6; the result does not depend on which band is asked.
    for (const Case& c : cases)
        EXPECT_NEAR(rig.adapter.ParseValueName(35 + c.field, KString(c.text)), c.expected, 1e-12)
            << "field " << c.field << " text " << c.text;
    // The same Q as in the table, on band 1 and as a plain number: (9.2929 / 9.95)^4 = 0.7609.
    // This guards against an error shared by the formula in the table and the code.
    EXPECT_NEAR(rig.adapter.ParseValueName(3, KString("0.7071")), 0.7609, 1e-4);
}

// ---------------------------------------------------------------- both directions

TEST(KBandParameters, HostChangeUpdatesFiltersAndEditorUnlessSilent)
{
    Rig rig;
    // Index 9 is the gain of band 2, as 9 = 1 · 7 + 2.
    rig.adapter.SetValue(9, 0.5, true);
    EXPECT_EQ(rig.eq.updates, 0);
    EXPECT_EQ(rig.registry.GetEditorUpdateCount(), 0);
    rig.adapter.SetValue(9, 0.6, false);
    EXPECT_EQ(rig.eq.updates, 1);
    EXPECT_EQ(rig.registry.GetEditorUpdateCount(), 1);
    // SetValueIfChanged with the same value does nothing.
    rig.adapter.SetValueIfChanged(9, rig.adapter.GetValue(9), false);
    EXPECT_EQ(rig.eq.updates, 1);
    rig.adapter.SetValueIfChanged(9, 0.7, false);
    EXPECT_EQ(rig.eq.updates, 2);
    // The automation-update thread's refresh reaches the band controls.
    rig.registry.UpdateEditorParameters();
    // One refresh serves both changes that were not silent; they are gathered until the registry
    // updates the editor.
    EXPECT_EQ(rig.eq.refreshes, 1);
    // The number of repaints is left open; only that at least one happens matters.
    EXPECT_GE(rig.eq.repaints, 1);
}

TEST(KBandParameters, EditorChangeSendsOnlyTheFieldsThatMoved)
{
    Rig rig;
    // The cache starts unset: the first report sends all seven.
    rig.adapter.SendChanged(2, 0, 6);
    // ASSERT, because the loop below indexes the list and would read past its end if fewer values
    // had been sent.
    ASSERT_EQ(rig.registry.sent.size(), 7u);
    for (int32_t k = 0; k < 7; ++k)
        EXPECT_EQ(rig.registry.sent[size_t(k)].first, 4 + 14 + k);
    rig.registry.sent.clear();

    // The first report stored what it sent, so an unchanged band has nothing new to tell.
    rig.adapter.SendChanged(2, 0, 6);
    EXPECT_TRUE(rig.registry.sent.empty());

    rig.eq.EditBand(2, [](Band& b) { b.gainDb = 6.0; });
    rig.adapter.SendChanged(2, 0, 6);
    ASSERT_EQ(rig.registry.sent.size(), 1u);
    // Host index 20 = 4 for the global parameters + 2 · 7 for band 3 + 2 for gain.
    EXPECT_EQ(rig.registry.sent[0].first, 4 + 16);
    EXPECT_DOUBLE_EQ(rig.registry.sent[0].second, 0.625);
    rig.registry.sent.clear();

    // A range outside the fields is cut to them; a band outside 0 .. 7 sends nothing.
    rig.adapter.SendChanged(5, -3, 20);
    // Band 6 has not been reported yet, so all its fields count as changed, and -3 .. 20 is cut to
    // 0 .. 6.
    EXPECT_EQ(rig.registry.sent.size(), 7u);
    rig.registry.sent.clear();
    rig.adapter.SendChanged(8, 0, 6);
    rig.adapter.SendChanged(-1, 0, 6);
    EXPECT_TRUE(rig.registry.sent.empty());
}

// ---------------------------------------------------------------- global parameters

TEST(KEqualizerGlobalParameters, DescriptorsAsTheHostSeesThem)
{
    KParameterInfo d[KEqualizerGlobalParameterCount];
    // The suffix goes onto the keys but not onto the visible names, so several equalizers can have
    // distinct keys and still look alike to the user.
    KEqualizerAddGlobalParameters(d, KString("X"));
    using F = KParameterInfo;

    EXPECT_EQ(U8(d[0].name), "Mode");
    EXPECT_EQ(U8(d[0].key), "modeX");
    EXPECT_EQ(d[0].type, F::TypeEnum);
    EXPECT_EQ(d[0].enumValue.count, 3);
    EXPECT_EQ(d[0].enumValue.defaultIndex, 1);
    EXPECT_EQ(d[0].enumValue.current, 1);
    EXPECT_EQ(U8(d[0].EnumName(0)), "Normal");
    EXPECT_EQ(U8(d[0].EnumName(1)), "Linear-phase");
    EXPECT_EQ(U8(d[0].EnumName(2)), "Linear-phase FFT based");
    EXPECT_EQ(U8(d[0].help), "<name>Mode</name> defines equalizer type.");

    EXPECT_EQ(U8(d[1].name), "Dry/wet");
    EXPECT_EQ(U8(d[1].key), "depthX");
    EXPECT_EQ(d[1].type, F::TypeFloat);
    EXPECT_EQ(d[1].floatValue.minimum, 0.0);
    EXPECT_EQ(d[1].floatValue.maximum, 1.0);
    EXPECT_EQ(d[1].floatValue.defaultValue, 1.0);
    EXPECT_EQ(U8(d[1].help),
              "<name>Dry/wet</name> defines ratio between dry and wet signals. 100% means fully processed, 0% means "
              "no processing at all. In normal mode only peak and shelf filters are affected correctly, other filters "
              "are left at 100% unless the ratio is set to 0%, in which case the equalizer is bypassed.");

    EXPECT_EQ(U8(d[2].name), "Gain");
    EXPECT_EQ(U8(d[2].key), "gainX");
    EXPECT_EQ(d[2].floatValue.minimum, -24.0);
    EXPECT_EQ(d[2].floatValue.maximum, 24.0);
    EXPECT_EQ(d[2].floatValue.defaultValue, 0.0);
    EXPECT_EQ(U8(d[2].format), "{+0.2} dB");
    EXPECT_EQ(U8(d[2].help), "<name>Gain</name> defines output gain applied after the equalization.");

    EXPECT_EQ(U8(d[3].name), "Soft saturation");
    EXPECT_EQ(U8(d[3].key), "SoftSaturationX");
    EXPECT_EQ(d[3].floatValue.minimum, 0.0);
    EXPECT_EQ(d[3].floatValue.maximum, 1.0);
    EXPECT_EQ(d[3].floatValue.defaultValue, 0.0);
    EXPECT_EQ(U8(d[3].help), "<name>Soft saturation</name> defines amount of saturation simulating analog equalizers.");
}

TEST(KEqualizerGlobalParameters, FlagsDecideWhatRedesignsAndWhatTheHostSees)
{
    KParameterInfo d[KEqualizerGlobalParameterCount];
    KEqualizerAddGlobalParameters(d, KString());
    using F = KParameterInfo;
    EXPECT_EQ(U8(d[0].key), "mode");
    // Only Gain skips the processing update.
    EXPECT_FALSE(d[2].HasFlag(F::FlagDeferredUpdate));
    // A change to one of these three has to reach the processing; Gain is applied after the
    // equalization.
    for (int i : {0, 1, 3})
        EXPECT_TRUE(d[i].HasFlag(F::FlagDeferredUpdate)) << i;
    // Gain: not randomised, the main output gain.
    EXPECT_FALSE(d[2].HasFlag(F::FlagRandomizable));
    EXPECT_TRUE(d[2].HasFlag(F::FlagMainOutputGain));
    // Mode: not exported, not randomised, option 1; Dry/wet: option 1.
    EXPECT_FALSE(d[0].HasFlag(F::FlagExported));
    EXPECT_FALSE(d[0].HasFlag(F::FlagRandomizable));
    EXPECT_TRUE(d[0].HasFlag(F::FlagOption1));
    EXPECT_TRUE(d[1].HasFlag(F::FlagOption1));
    EXPECT_TRUE(d[1].HasFlag(F::FlagExported));
    // Soft saturation keeps the default flags.
    EXPECT_EQ(d[3].flags, F::DefaultFlags);
    EXPECT_EQ(d[1].flags, F::DefaultFlags | F::FlagOption1);
}

TEST(KEqualizerGlobalParameters, PercentTextsBothWays)
{
    KParameterInfo d[KEqualizerGlobalParameterCount];
    KEqualizerAddGlobalParameters(d, KString());
    // The calls below go through this function pointer, so a null one has to end the test here
    // instead of crashing it.
    ASSERT_NE(d[1].conversion, nullptr);
    // One function serves both directions: given no text it formats the current value, given a
    // text it parses it into floatValue.current.
    EXPECT_EQ(U8(d[1].conversion(d[1], KString())), "100.0%");
    // Small percentages get a second decimal: 0.005 shows as 0.50%, where the full value above
    // shows as 100.0%.
    d[3].floatValue.current = 0.005;
    EXPECT_EQ(U8(d[3].conversion(d[3], KString())), "0.50%");
    // Parsing writes into the descriptor it is handed, so a copy keeps the array as it was.
    KParameterInfo copy(d[1]);
    copy.conversion(copy, KString("40"));
    EXPECT_DOUBLE_EQ(copy.floatValue.current, 0.4);
}

}  // namespace

// The block's interpolation reads many values at once under one band lock: the same values
// GetValue gives one by one, for any indexes, and 0 for indexes the adapter does not have.
TEST(KBandParameters, ValuesReadTogetherEqualThoseReadOneByOne)
{
    Rig rig;
    // Gives every band its own values, all within range (gain runs from -20 to 15 dB), so a value
    // read from the wrong band or field does not match by chance.
    for (int32_t b = 0; b < KEqualizerBandCount; ++b)
        rig.eq.EditBand(b, [&](Band& band) {
            band.enabled = b % 2 == 0;
            band.type = b % 9;
            band.logFrequency = L + 0.3 * b;
            band.gainDb = -20.0 + 5.0 * b;
            band.q = 0.1 * b;
            band.harmonicsDepth = 0.25 * b - 1.0;
            band.harmonicsSemitones = 1.0 + 5.0 * b;
        });
    std::vector<int32_t> indexes;
    // A step of 3 shares no factor with the 7 fields, so the indices pass through every field: 0,
    // 3, 6, then 2, 5, 1 and 4.
    for (int32_t i = 0; i < rig.adapter.GetCount(); i += 3)
        indexes.push_back(i);
    indexes.push_back(-1);
    indexes.push_back(rig.adapter.GetCount());
    // -1 is no possible normalised value, so a slot that GetValues failed to write cannot pass for
    // a 0.
    std::vector<double> together(indexes.size(), -1.0);
    rig.adapter.GetValues(indexes.data(), static_cast<int32_t>(indexes.size()), together.data());
    for (size_t k = 0; k < indexes.size(); ++k)
        EXPECT_EQ(together[k], rig.adapter.GetValue(indexes[k])) << "index " << indexes[k];
    EXPECT_EQ(together[indexes.size() - 1], 0.0);
}
