/*
 * Checks how KAnalyzerSettings travels to and from an XML element. StoreSettings(true, item)
 * writes and StoreSettings(false, item) reads, so most tests fill one object, store it, load the
 * element into a fresh object and compare the two. Other tests build elements by hand to pin down
 * what a load does with missing, malformed, out-of-range and legacy keys. The rest cover state
 * derived from the settings, namely the smoothing radius and kernel, the lock taken while they
 * change, and the enum wrappers that work directly on the members.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/KTestText.h"
#include "common/KTestXML.h"
#include "core/KStringUtils.h"
#include "equalizer/KAnalyzerSettings.h"
#include "io/KXMLItem.h"
#include "plugin/KEnumValues.h"

namespace
{

using KTestText::U8;

// Returns a set, so a comparison ignores the order of the attributes but still fails on a key too
// many or too few.
std::set<std::string> AttributeNames(const KXMLItem& item)
{
    std::set<std::string> names;
    for (int i = 0; i < item.GetAttributeCount(); ++i)
        names.insert(U8(item.GetAttributeAt(i).name));
    return names;
}

// Returns a vector, unlike AttributeNames, so the order of the children and any duplicates count
// in a comparison.
std::vector<std::string> ChildNames(const KXMLItem& item)
{
    std::vector<std::string> names;
    for (int i = 0; i < item.GetSubItemCount(); ++i)
        names.push_back(U8(item.GetSubItemAt(i)->GetName()));
    return names;
}

using KTestXML::Attr;

// Pass withEnabled as false for the Comparison curve: its on/off state is compared through
// ComparisonEnable, and ChangeEverything leaves the curve's own Enabled alone.
void ExpectCurveEq(const KAnalyzerCurveSettings& a, const KAnalyzerCurveSettings& b, bool withEnabled)
{
    if (withEnabled)
    {
        EXPECT_EQ(a.Enabled, b.Enabled);
    }
    EXPECT_EQ(a.Fill, b.Fill);
    EXPECT_EQ(a.OverrideColor, b.OverrideColor);
    EXPECT_EQ(a.Peaks, b.Peaks);
    EXPECT_EQ(a.ShowColorValues, b.ShowColorValues);
    EXPECT_EQ(a.ShowColorValuesFill, b.ShowColorValuesFill);
    EXPECT_EQ(a.Color, b.Color);
}

// Compares stored members only. SmoothingRadius is derived from Smoothness and left out, so a test
// that cares about it has to check it separately. A new stored setting belongs both here and in
// ChangeEverything, otherwise losing it in a round trip goes unnoticed.
void ExpectSettingsEq(const KAnalyzerSettings& a, const KAnalyzerSettings& b)
{
    EXPECT_EQ(a.Enabled, b.Enabled);
    EXPECT_EQ(a.UseSideChain, b.UseSideChain);
    EXPECT_EQ(a.Pre, b.Pre);
    EXPECT_EQ(a.SuperResolution, b.SuperResolution);
    EXPECT_EQ(a.ViewType, b.ViewType);
    EXPECT_EQ(a.ResolutiondB, b.ResolutiondB);
    EXPECT_EQ(a.FFTSizePow, b.FFTSizePow);
    EXPECT_EQ(a.OverlapPow, b.OverlapPow);
    EXPECT_EQ(a.WindowType, b.WindowType);
    EXPECT_DOUBLE_EQ(a.Slope, b.Slope);
    EXPECT_DOUBLE_EQ(a.Gain, b.Gain);
    EXPECT_DOUBLE_EQ(a.Deharmonize, b.Deharmonize);
    EXPECT_DOUBLE_EQ(a.Decay, b.Decay);
    EXPECT_DOUBLE_EQ(a.AverageLength, b.AverageLength);
    EXPECT_DOUBLE_EQ(a.Smoothness, b.Smoothness);
    EXPECT_DOUBLE_EQ(a.TimeResolution, b.TimeResolution);
    EXPECT_EQ(a.AnalyzerChannelMode, b.AnalyzerChannelMode);
    EXPECT_DOUBLE_EQ(a.PeakDetection, b.PeakDetection);
    EXPECT_DOUBLE_EQ(a.PeakDetectionThreshold, b.PeakDetectionThreshold);
    EXPECT_EQ(a.Freeze, b.Freeze);
    EXPECT_EQ(a.Normalize, b.Normalize);
    EXPECT_EQ(a.MaximizedSmoothing, b.MaximizedSmoothing);
    EXPECT_EQ(a.EnableWhenHidden, b.EnableWhenHidden);
    EXPECT_DOUBLE_EQ(a.Depth, b.Depth);
    // The loop below indexes both curves with one counter, so unequal counts must stop here.
    // ASSERT_EQ returns from this helper only: the later comparisons are skipped, while the
    // calling test runs on.
    ASSERT_EQ(a.Prefilter.Count(), b.Prefilter.Count());
    for (int i = 0; i < a.Prefilter.Count(); ++i)
    {
        const KEnvelopePoint& p = a.Prefilter.Point(i);
        const KEnvelopePoint& q = b.Prefilter.Point(i);
        EXPECT_NEAR(p.x, q.x, 1e-10);  // doubles are stored with 12 significant digits
        EXPECT_NEAR(p.y, q.y, 1e-10);
        // The curvature and smoothing values used by the tests, such as 0.5 and 0.2, are short
        // decimals that 12 digits hold in full. The x of an end point, log10(20) =
        // 1.3010299956639813, is not, hence the tolerance above.
        EXPECT_DOUBLE_EQ(p.c, q.c);
        EXPECT_EQ(p.type, q.type);
        EXPECT_EQ(p.flags, q.flags);
        EXPECT_DOUBLE_EQ(p.smoothX1, q.smoothX1);
        EXPECT_DOUBLE_EQ(p.smoothX2, q.smoothX2);
    }
    for (int k = 0; k < KAnalyzerSettings::KindCount; ++k)
        ExpectCurveEq(a.Kinds[k], b.Kinds[k], true);
    EXPECT_DOUBLE_EQ(a.Alpha, b.Alpha);
    EXPECT_EQ(a.ComparisonEnable, b.ComparisonEnable);
    ExpectCurveEq(a.Comparison, b.Comparison, false);
    // Compares bit patterns, so each float has to come back exactly, without a rounding step
    // through decimal text.
    EXPECT_EQ(0, std::memcmp(a.ComparisonData, b.ComparisonData, sizeof(a.ComparisonData)));
    EXPECT_EQ(a.SonogramEnabled, b.SonogramEnabled);
    EXPECT_DOUBLE_EQ(a.SonogramAlpha, b.SonogramAlpha);
    for (int i = 0; i < KAnalyzerSettings::SonogramColorCount; ++i)
        EXPECT_EQ(a.SonogramColors[i], b.SonogramColors[i]);
}

// Every stored setting moved off its default.
void ChangeEverything(KAnalyzerSettings& s)
{
    // Every value here must lie inside the range that a load enforces, or the round trip would
    // return the clamped value. For example ResolutiondB may run from -180 to -30 and Smoothness
    // may not exceed 0.2.
    s.Enabled = 0;
    s.UseSideChain = 1;
    s.Pre = 1;
    s.SuperResolution = 1;
    s.ViewType = 2;
    s.ResolutiondB = -90;
    s.FFTSizePow = 14;
    s.OverlapPow = 3;
    s.WindowType = 8;
    s.Slope = -4.5;
    s.Gain = 12.25;
    s.Deharmonize = 0.3;
    s.Decay = 0.7;
    s.AverageLength = 0.55;
    // Plain assignment: unlike SetFractionLength it does not recompute SmoothingRadius, which
    // follows only when the value is loaded.
    s.Smoothness = 0.05;
    s.TimeResolution = 0.25;
    s.AnalyzerChannelMode = KAnalyzerChannelLeftAndRight;
    s.PeakDetection = 0.4;
    s.PeakDetectionThreshold = -55.5;
    s.Freeze = 1;
    s.Normalize = 0;
    s.MaximizedSmoothing = 1;
    s.EnableWhenHidden = 0;
    s.Depth = 0.6;
    s.Prefilter.ClearPoints();
    s.Prefilter.AddPoint(std::log10(20.0), -10.0);
    // The x of a point is the log10 of a frequency, so 3.0 is 1000 Hz. The reference is used up
    // before the next AddPoint, so nothing relies on it surviving a change of the curve.
    KEnvelopePoint& mid = s.Prefilter.AddPoint(3.0, 12.5, 0.5);
    // A point with curvature implies type 2 when no type is stored, and missing flags load with
    // 0x0C set. Type 7 and flags 0x08 differ from both, so they return only if they were really
    // written.
    mid.type = 7;
    mid.flags = 0x08;
    mid.smoothX1 = 0.2;
    mid.smoothX2 = 0.4;
    s.Prefilter.AddPoint(std::log10(20000.0), -30.0);
    for (int k = 0; k < KAnalyzerSettings::KindCount; ++k)
    {
        KAnalyzerCurveSettings& c = s.Kinds[k];
        // Negating moves each switch off its default whatever that default is, as the kinds need
        // not start out alike.
        c.Enabled = !c.Enabled;
        c.Fill = !c.Fill;
        c.OverrideColor = !c.OverrideColor;
        c.Peaks = !c.Peaks;
        c.ShowColorValues = !c.ShowColorValues;
        c.ShowColorValuesFill = !c.ShowColorValuesFill;
        // Adding k gives each kind its own colour, so kinds swapped on loading would show. Kind 1
        // gets 0x12345679.
        c.Color = 0x12345678u + uint32_t(k);
    }
    s.Alpha = 0.75;
    s.ComparisonEnable = 1;
    s.Comparison.Fill = 1;
    s.Comparison.Peaks = 1;
    s.Comparison.ShowColorValues = 1;
    s.Comparison.ShowColorValuesFill = 1;
    s.Comparison.OverrideColor = 0;
    s.Comparison.Color = 0x80FF8040u;
    // A ramp makes every point different, so shifted or reordered data is noticed. Point 1000
    // holds 1.0, which a later test reads back.
    for (int i = 0; i < KAnalyzerSettings::ComparisonPointCount; ++i)
        s.ComparisonData[i] = 0.001f * float(i);
    s.SonogramEnabled = 1;
    s.SonogramAlpha = 0.3;
    // The four bytes differ within a colour and between colours: entry 2 is 0x01020304 · 3 =
    // 0x0306090C.
    for (int i = 0; i < KAnalyzerSettings::SonogramColorCount; ++i)
        s.SonogramColors[i] = 0x01020304u * uint32_t(i + 1);
}

TEST(KAnalyzerSettings, DefaultsStoreExactlyTheAlwaysWrittenKeys)
{
    KAnalyzerSettings s;
    KXMLItem e("Analyzer");
    s.StoreSettings(true, e);

    // The six keys are written even at their defaults. Any other attribute appears only when its
    // value differs from what a load assumes for a missing key, as Normalize shows below.
    EXPECT_EQ(AttributeNames(e), (std::set<std::string>{"Enabled", "UseSideChain", "Pre", "AnalyzerChannelMode",
                                                        "EnableWhenHidden", "WindowType"}));
    EXPECT_EQ(Attr(e, "AnalyzerChannelMode"), "Mix");
    EXPECT_EQ(Attr(e, "WindowType"), "Hann");
    EXPECT_EQ(Attr(e, "Enabled"), "1");
    EXPECT_EQ(Attr(e, "Normalize"), "<absent>");
    // Comparison is not in the list because a new object has it switched off.
    EXPECT_EQ(ChildNames(e), (std::vector<std::string>{"Prefiltering", "Processor0", "Processor1", "Processor2",
                                                       "Processor3", "Sonogram", "Colors"}));

    KXMLItem* sonogram = e.FindSubItem("Sonogram");
    // Alpha has to be written here: if it were left out, a new analyser would come back at 0.5
    // after a store and load.
    EXPECT_EQ(AttributeNames(*sonogram), (std::set<std::string>{"Enabled", "Alpha"}));
    EXPECT_EQ(Attr(*sonogram, "Alpha"), "1");  // a new analyser starts at 1, not at the load default 0.5

    KXMLItem* prefiltering = e.FindSubItem("Prefiltering");
    EXPECT_EQ(prefiltering->GetSubItemCount(), 2);  // the two flat end points
    // Depth belongs to the Prefiltering child, not to the root element, and is left out at its
    // default of 1.
    EXPECT_EQ(Attr(*prefiltering, "Depth"), "<absent>");

    KXMLItem* blue = e.FindSubItem("Processor0");
    EXPECT_EQ(AttributeNames(*blue), (std::set<std::string>{"Enabled", "Fill", "Peaks", "ShowColorValues",
                                                            "ShowColorValuesFill", "OverrideColor", "Color"}));
    EXPECT_EQ(Attr(*blue, "Color"), "0000ACFF");
    EXPECT_EQ(Attr(*e.FindSubItem("Processor3"), "Color"), "AC00ACFF");
    KXMLItem* colors = e.FindSubItem("Colors");
    EXPECT_EQ(Attr(*colors, "Color0"), "00000000");
    EXPECT_EQ(Attr(*colors, "Color1"), "00000080");
    EXPECT_EQ(Attr(*colors, "Color4"), "FF0000FF");
}

TEST(KAnalyzerSettings, StoredSettingsLoadBackEqual)
{
    KAnalyzerSettings original;
    ChangeEverything(original);
    KXMLItem e("Analyzer");
    original.StoreSettings(true, e);

    KAnalyzerSettings loaded;
    // Loads into a fresh object, so a setting that was never written stays at its default and
    // fails the comparison.
    loaded.StoreSettings(false, e);
    ExpectSettingsEq(original, loaded);
    EXPECT_DOUBLE_EQ(loaded.SmoothingRadius, 51.0);  // round(1024 · 0.05)

    // Storing twice into the same element changes nothing.
    original.StoreSettings(true, e);
    KAnalyzerSettings again;
    again.StoreSettings(false, e);
    ExpectSettingsEq(original, again);
    // The seven children of a default store plus Comparison, which is on here. A store that
    // appended children instead of reusing them would leave more.
    EXPECT_EQ(e.GetSubItemCount(), 8);
}

TEST(KAnalyzerSettings, MissingKeysResetDefaultsAndKeepTheOthers)
{
    KAnalyzerSettings s;
    ChangeEverything(s);
    KXMLItem empty("Analyzer");
    // The object starts with nothing at its default and the element has no keys. What still holds
    // a changed value afterwards was kept; what holds a default was reset by the load.
    s.StoreSettings(false, empty);

    KAnalyzerSettings defaults;
    // Keys that keep their member when absent.
    EXPECT_EQ(s.Enabled, 0);
    EXPECT_EQ(s.UseSideChain, 1);
    EXPECT_EQ(s.Pre, 1);
    EXPECT_EQ(s.EnableWhenHidden, 0);
    EXPECT_EQ(s.Kinds[0].Enabled, 0);
    EXPECT_EQ(s.Kinds[1].Color, 0x12345679u);
    EXPECT_EQ(s.SonogramEnabled, 1);
    EXPECT_EQ(s.SonogramColors[2], 0x0306090Cu);
    // Keys with a default when absent.
    EXPECT_DOUBLE_EQ(s.Slope, 3.0);
    EXPECT_DOUBLE_EQ(s.Gain, 0.0);
    EXPECT_EQ(s.AnalyzerChannelMode, KAnalyzerChannelMix);
    EXPECT_EQ(s.Normalize, 1);
    EXPECT_EQ(s.Freeze, 0);
    EXPECT_EQ(s.SuperResolution, 0);
    EXPECT_EQ(s.FFTSizePow, 12);
    EXPECT_EQ(s.OverlapPow, 2);
    EXPECT_EQ(s.WindowType, 2);
    EXPECT_EQ(s.ResolutiondB, -60);
    EXPECT_DOUBLE_EQ(s.AverageLength, 0.1);
    EXPECT_DOUBLE_EQ(s.Smoothness, 0.01);
    // The radius follows the reset Smoothness: 1024 · 0.01 = 10.24, rounded to 10.
    EXPECT_DOUBLE_EQ(s.SmoothingRadius, 10.0);
    EXPECT_DOUBLE_EQ(s.PeakDetectionThreshold, -40.0);
    EXPECT_EQ(s.ComparisonEnable, 0);
    // This is the default for a missing key, not the constructor's 1, so a fresh object and one
    // loaded from an empty element differ here.
    EXPECT_DOUBLE_EQ(s.SonogramAlpha, 0.5);
    EXPECT_DOUBLE_EQ(s.Depth, 1.0);
    // A missing prefilter curve is the flat default one.
    ASSERT_EQ(s.Prefilter.Count(), 2);
    EXPECT_TRUE(s.Prefilter.AllValuesEqual(0.0));
    EXPECT_DOUBLE_EQ(s.Prefilter.xMin, std::log10(20.0));
}

TEST(KAnalyzerSettings, MalformedValuesLoadInsideTheirRanges)
{
    struct Check
    {
        const char* key;
        const char* text;
        double expected;
        // Reads the member back as a double whatever its type, so one table serves integer, enum
        // and floating-point settings. The lambdas capture nothing, which lets them convert to a
        // plain function pointer.
        double (*read)(const KAnalyzerSettings&);
    };
    // Integers take the leading digits, or 0 if there are none, and are then clamped: "13xyz"
    // gives 13, while "abc" gives 0 and so the minimum 10. A number too large for the type ends at
    // the limit instead of wrapping. Non-finite text falls back to the key's default, but an empty
    // Slope reads as 0, not as the default 3. Names match without regard to case; an unknown
    // window becomes 0 and an unknown channel mode 2. Switches become 0 or 1, so "-7" is 1.
    const Check cases[] = {
        {"FFTSizePow", "abc", 10, [](const KAnalyzerSettings& s) { return double(s.FFTSizePow); }},
        {"FFTSizePow", "30", 18, [](const KAnalyzerSettings& s) { return double(s.FFTSizePow); }},
        {"FFTSizePow", "13xyz", 13, [](const KAnalyzerSettings& s) { return double(s.FFTSizePow); }},
        {"OverlapPow", "99", 12, [](const KAnalyzerSettings& s) { return double(s.OverlapPow); }},
        {"OverlapPow", "-3", 0, [](const KAnalyzerSettings& s) { return double(s.OverlapPow); }},
        {"ResolutiondB", "0", -30, [](const KAnalyzerSettings& s) { return double(s.ResolutiondB); }},
        {"ResolutiondB", "-99999999999999999999", -180,
         [](const KAnalyzerSettings& s) { return double(s.ResolutiondB); }},
        {"AverageLength", "-5", 0, [](const KAnalyzerSettings& s) { return s.AverageLength; }},
        {"AverageLength", "nan", 0.1, [](const KAnalyzerSettings& s) { return s.AverageLength; }},
        {"Slope", "inf", 3, [](const KAnalyzerSettings& s) { return s.Slope; }},
        {"Slope", "", 0, [](const KAnalyzerSettings& s) { return s.Slope; }},
        {"Smoothness", "7", 0.2, [](const KAnalyzerSettings& s) { return s.Smoothness; }},
        {"ViewType", "5", 2, [](const KAnalyzerSettings& s) { return double(s.ViewType); }},
        {"PeakDetectionThreshold", "20", 0, [](const KAnalyzerSettings& s) { return s.PeakDetectionThreshold; }},
        {"WindowType", "Bogus", 0, [](const KAnalyzerSettings& s) { return double(s.WindowType); }},
        {"WindowType", "kaiser", 8, [](const KAnalyzerSettings& s) { return double(s.WindowType); }},
        {"AnalyzerChannelMode", "Bogus", 2, [](const KAnalyzerSettings& s) { return double(s.AnalyzerChannelMode); }},
        {"AnalyzerChannelMode", "", 2, [](const KAnalyzerSettings& s) { return double(s.AnalyzerChannelMode); }},
        {"AnalyzerChannelMode", "Left and right", 3,
         [](const KAnalyzerSettings& s) { return double(s.AnalyzerChannelMode); }},
        {"Enabled", "junk", 0, [](const KAnalyzerSettings& s) { return double(s.Enabled); }},
        {"Enabled", "-7", 1, [](const KAnalyzerSettings& s) { return double(s.Enabled); }},
    };
    for (const Check& c : cases)
    {
        // A new element and a new object for each row, so that only the one key under test can
        // influence the result.
        KXMLItem e("Analyzer");
        e.SetAttribute(c.key, c.text);
        KAnalyzerSettings s;
        s.StoreSettings(false, e);
        EXPECT_DOUBLE_EQ(c.read(s), c.expected) << c.key << "=\"" << c.text << "\"";
    }
}

TEST(KAnalyzerSettings, LegacySizeKeysCountDownByHalving)
{
    // The old keys hold sizes, the members hold powers of two. The power is the number of halvings
    // until 1 is reached, which rounds down: 5000 takes 12 halvings, like 4096. Zero and negative
    // sizes give 0. The usual range applies afterwards, so an FFT size of 1 becomes 10.
    const struct
    {
        const char* fftSize;
        const char* overlap;
        int fftPow;
        int overlapPow;
    } cases[] = {
        {"8192", "4096", 13, 12}, {"4096", "3", 12, 1}, {"5000", "1", 12, 0},
        {"262144", "0", 18, 0},   {"1", "-8", 10, 0},  // 0 is below the smallest FFT size
    };
    for (const auto& c : cases)
    {
        KXMLItem e("Analyzer");
        e.SetAttribute("FFTSize", c.fftSize);
        e.SetAttribute("Overlap", c.overlap);
        KAnalyzerSettings s;
        s.StoreSettings(false, e);
        EXPECT_EQ(s.FFTSizePow, c.fftPow) << c.fftSize;
        EXPECT_EQ(s.OverlapPow, c.overlapPow) << c.overlap;
    }
    // The legacy key wins over the current one, and is never written.
    KXMLItem e("Analyzer");
    // The two keys disagree on purpose: 11 directly against 65536, which is 2 to the 16th.
    e.SetAttribute("FFTSizePow", "11");
    e.SetAttribute("FFTSize", "65536");
    KAnalyzerSettings s;
    s.StoreSettings(false, e);
    EXPECT_EQ(s.FFTSizePow, 16);
    KXMLItem out("Analyzer");
    s.StoreSettings(true, out);
    EXPECT_EQ(Attr(out, "FFTSize"), "<absent>");
    // 16 differs from the load default of 12, so the current key is written and the old setting
    // survives in the new form.
    EXPECT_EQ(Attr(out, "FFTSizePow"), "16");
}

TEST(KAnalyzerSettings, ComparisonIsOnlyStoredAndReadWhileEnabled)
{
    KAnalyzerSettings s;
    ChangeEverything(s);
    KXMLItem e("Analyzer");
    s.StoreSettings(true, e);
    KXMLItem* comparison = e.FindSubItem("Comparison");
    ASSERT_NE(comparison, nullptr);
    // 1024 floats of 4 bytes each, with two digits per byte.
    EXPECT_EQ(comparison->GetText().Length(), 8192);

    // Legacy "ShowComparison" turns it on and reads the child.
    e.RemoveAttribute("ComparisonEnable");
    // With ComparisonEnable removed, only the legacy key can switch the comparison on.
    e.SetAttribute("ShowComparison", "1");
    KAnalyzerSettings legacy;
    legacy.StoreSettings(false, e);
    EXPECT_EQ(legacy.ComparisonEnable, 1);
    EXPECT_FLOAT_EQ(legacy.ComparisonData[1000], 1.0f);
    EXPECT_EQ(legacy.Comparison.Color, 0x80FF8040u);

    // Off: the child is neither read nor written.
    e.RemoveAttribute("ShowComparison");
    KAnalyzerSettings off;
    // The element still holds the Comparison child with its data and colour, so the defaults found
    // below show that the child was skipped, not that it was missing.
    off.StoreSettings(false, e);
    EXPECT_EQ(off.ComparisonEnable, 0);
    EXPECT_FLOAT_EQ(off.ComparisonData[1000], 0.0f);
    EXPECT_EQ(off.Comparison.Color, 0xFFAC0000u);
    KXMLItem out("Analyzer");
    off.StoreSettings(true, out);
    EXPECT_EQ(out.FindSubItem("Comparison"), nullptr);
}

TEST(KAnalyzerSettings, ComparisonDataOfAnotherLengthLoadsAsZeros)
{
    KAnalyzerSettings s;
    ChangeEverything(s);
    KXMLItem e("Analyzer");
    s.StoreSettings(true, e);
    KXMLItem* comparison = e.FindSubItem("Comparison");
    const std::string full = U8(comparison->GetText());

    // One byte short, one byte too long and empty. Data of a wrong length is dropped as a whole;
    // no prefix of it is used.
    for (size_t digits : {size_t(8190), size_t(8194), size_t(0)})
    {
        std::string text = full.substr(0, std::min(digits, full.size()));
        // Only the 8194 case gets here, as the full text has 8192 digits; one extra pair is added.
        while (text.size() < digits)
            text += "00";
        comparison->SetText(KString(text.c_str(), KString::CopyText));
        KAnalyzerSettings loaded;
        // A nonzero start value shows that the load clears the array, rather than leaving it
        // untouched when it rejects the text.
        loaded.ComparisonData[5] = 7.0f;
        loaded.StoreSettings(false, e);
        for (int i = 0; i < KAnalyzerSettings::ComparisonPointCount; ++i)
            ASSERT_EQ(loaded.ComparisonData[i], 0.0f) << digits << " digits, point " << i;
    }
    // Values that are no magnitudes (NaN, negative) read as 0; the rest stays.
    float values[1024];
    for (int i = 0; i < 1024; ++i)
        values[i] = 0.5f;
    values[3] = std::nanf("");
    values[4] = -1.0f;
    // Replaces the text with data of the right length, so the length check passes and the values
    // are judged one by one.
    comparison->WriteBinary(values, sizeof(values), false);
    KAnalyzerSettings loaded;
    loaded.StoreSettings(false, e);
    EXPECT_EQ(loaded.ComparisonData[3], 0.0f);
    EXPECT_EQ(loaded.ComparisonData[4], 0.0f);
    EXPECT_EQ(loaded.ComparisonData[5], 0.5f);
}

TEST(KAnalyzerSettings, FractionLengthGivesTheSmoothingRadius)
{
    // The radius is 1024 · x, rounded and kept within 1 to 1024: 0.0025 gives 2.56 and so 3, and
    // 2.0 stops at 1024. Very small fractions drop straight to 1, as 0.002 does although 2.048
    // would round to 2. Negative input and NaN also give 1.
    const struct
    {
        double x;
        double radius;
    } cases[] = {{0.0, 1}, {0.002, 1}, {0.0025, 3}, {0.01, 10}, {0.5, 512}, {2.0, 1024}, {-1.0, 1}, {NAN, 1}};
    for (const auto& c : cases)
    {
        KAnalyzerSettings s;
        s.SetFractionLength(c.x);
        EXPECT_DOUBLE_EQ(s.SmoothingRadius, c.radius) << c.x;
        // The kernel has the radius on both sides plus the centre: a radius of 10 needs 2 · 10 + 1
        // = 21 weights.
        EXPECT_EQ(s.SmoothingKernel.WeightCount(), 2 * int(std::ceil(c.radius)) + 1) << c.x;
    }
    // The constructor's 0.01.
    KAnalyzerSettings fresh;
    EXPECT_DOUBLE_EQ(fresh.SmoothingRadius, 10.0);
    EXPECT_EQ(fresh.SmoothingKernel.WeightCount(), 21);
}

TEST(KAnalyzerSettings, SetFractionLengthTakesTheAnalyzerLock)
{
    // Declared before the settings that point to it, so it is destroyed after them.
    KLock lock;
    KAnalyzerSettings s;
    s.analyzerLock = &lock;
    s.SetFractionLength(0.5);  // a re-entrant lock, free: taken and given back
    EXPECT_DOUBLE_EQ(s.SmoothingRadius, 512.0);
    // A result of 0 means the lock was obtained, so the Unlock below has to pair with it.
    EXPECT_EQ(lock.Lock(0), 0);
    lock.Unlock();
}

TEST(KAnalyzerSettings, PrefilterPointsKeepTheirShapeAndStayInRange)
{
    KAnalyzerSettings s;
    s.Prefilter.ClearPoints();
    // The points are added in descending x, and the element keeps that order: child 1 is the
    // curved point. Sorting and clamping are checked on the loaded object.
    s.Prefilter.AddPoint(5.0, 0.0);           // beyond log10 20000
    s.Prefilter.AddPoint(2.0, -500.0, 0.25);  // below -90 dB
    KXMLItem e("Analyzer");
    s.StoreSettings(true, e);
    KXMLItem* points = e.FindSubItem("Prefiltering");
    ASSERT_EQ(points->GetSubItemCount(), 2);
    // A point with curvature implies type 2; its stored type 1 differs and is written by name.
    EXPECT_EQ(Attr(*points->GetSubItemAt(1), "Type"), U8(KString("Mode 2")));
    EXPECT_EQ(Attr(*points->GetSubItemAt(0), "Type"), "<absent>");

    KAnalyzerSettings loaded;
    loaded.StoreSettings(false, e);
    ASSERT_EQ(loaded.Prefilter.Count(), 2);
    EXPECT_DOUBLE_EQ(loaded.Prefilter.Point(0).x, 2.0);  // sorted
    // -500 is raised to the lower limit of -90, just as x = 5 below comes down to log10(20000).
    EXPECT_DOUBLE_EQ(loaded.Prefilter.Point(0).y, -90.0);
    EXPECT_EQ(loaded.Prefilter.Point(0).type, 1);
    EXPECT_DOUBLE_EQ(loaded.Prefilter.Point(1).x, std::log10(20000.0));

    // A point without "Flags" takes the older "fixed" plus 0x0C; one without
    // "Type" takes the implied type.
    KXMLItem raw("Analyzer");
    // An element as older data may hold it: c is beyond its range and ends at 1, and fixed = 1
    // combined with 0x0C gives flags 0x0D. The curvature then implies type 2.
    KXMLItem* pre = raw.AddSubItem("Prefiltering");
    KXMLItem* p = pre->AddSubItem("Point");
    p->SetAttribute("x", "3");
    p->SetAttribute("y", "5");
    p->SetAttribute("c", "9");
    p->SetAttribute("fixed", "1");
    pre->SetAttribute("Depth", "0.25");
    KAnalyzerSettings old;
    old.StoreSettings(false, raw);
    // A curve that is present is taken as it stands; the two flat end points are filled in only
    // when the whole child is missing.
    ASSERT_EQ(old.Prefilter.Count(), 1);
    EXPECT_EQ(old.Prefilter.Point(0).flags, 0x0Du);
    EXPECT_DOUBLE_EQ(old.Prefilter.Point(0).c, 1.0);
    EXPECT_EQ(old.Prefilter.Point(0).type, 2);
    EXPECT_DOUBLE_EQ(old.Depth, 0.25);
}

TEST(KAnalyzerSettings, ValueEnumsOverTheMembers)
{
    KAnalyzerSettings s;
    // The wrapper refers to the member itself, so parsing a name changes the settings object
    // directly, as the check on s shows.
    KValueEnum<KSpectralAnalyzerChannelMode> mode{KValueVariable<int>(s.AnalyzerChannelMode)};
    EXPECT_EQ(U8(mode.FormatValue()), "Mix");
    EXPECT_TRUE(mode.ParseValueName("left and right"));
    EXPECT_EQ(s.AnalyzerChannelMode, 3);
    EXPECT_EQ(U8(mode.GetContentFrom01(0.4).GetText()), "Right");  // trunc(3·0.4 + 0.5) = 1

    KValueEnum<KSignalWindowType> window{KValueVariable<int>(s.WindowType)};
    // A new object has window 2 (Hann), and the nine windows 0 to 8 lie an eighth apart: 2 · 0.125
    // = 0.25.
    EXPECT_DOUBLE_EQ(window.GetNormalized(), 0.25);  // value · 0.125
    EXPECT_TRUE(window.SetNormalized(1.0));
    EXPECT_EQ(s.WindowType, 8);
    EXPECT_EQ(U8(window.FormatValue()), "Kaiser");
    // An unknown name selects window 0 instead of keeping Kaiser, the same result as an unknown
    // name in a loaded element.
    window.ParseValueName("no such window");
    EXPECT_EQ(s.WindowType, 0);
}

}  // namespace
