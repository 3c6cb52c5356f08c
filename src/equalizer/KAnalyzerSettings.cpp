/*
 * Moves the analyser's options between KAnalyzerSettings and XML, and brings loaded values into
 * range. One store flag selects the direction, so each routine holds the writing and the reading
 * side of the same keys. Many attributes are left out at their default and filled in again on
 * loading, so the omitted value and the load fallback have to stay equal. Loading ends with
 * ClampSettings and then SetFractionLength, which derives the smoothing radius and kernel from the
 * limited Smoothness. Prefilter points take a separate path, through KStoreAnalyzerEnvelope and
 * NormalizeEnvelope.
 */
#include "equalizer/KAnalyzerSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/KException.h"
#include "core/KNumeric.h"
#include "core/KStringUtils.h"
#include "dsp/KEnvelopeComputer.h"
#include "dsp/KEnvelopeStore.h"
#include "io/KMemoryStream.h"
#include "io/KXMLItem.h"
#include "plugin/KEnumValues.h"

namespace
{

// So small that it amounts to exact comparison for ordinary settings: doubles next to 3.0 are
// about 4e-16 apart, so even the smallest change of Slope is written.
constexpr double Same = 1e-50;

// A NaN on either side compares as not different, so WriteDoubleUnless removes the attribute and
// the next load yields the default.
bool Differs(double a, double b) { return std::fabs(a - b) > Same; }

// ---------------------------------------------------------------- attribute forms

bool FindText(const KXMLItem& item, const KString& name, KString& text)
{
    const int index = item.FindAttribute(name);
    if (index < 0)
        return false;
    text = item.GetAttributeAt(index).value;
    return true;
}

// The value is touched only when the attribute exists. The result reports presence, not whether
// the text was a sensible number, and the Load and Read helpers build on that.
bool ReadInt64(const KXMLItem& item, const KString& name, int64_t& value)
{
    KString text;
    if (!FindText(item, name, text))
        return false;
    value = KStringUtils::TextToInt64(text, 10);
    return true;
}

// Saturates instead of wrapping: 4294967297 would turn into 1 in a plain cast, but becomes
// 2147483647 here, which ClampSettings then brings down to the setting's upper limit.
int32_t ToInt32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

bool ReadInt(const KXMLItem& item, const KString& name, int32_t& value)
{
    int64_t v = 0;
    if (!ReadInt64(item, name, v))
        return false;
    value = ToInt32(v);
    return true;
}

// Any non-zero number gives 1, so "2" and "-1" both read as set. A missing attribute leaves the
// flag as it was.
bool ReadFlag(const KXMLItem& item, const KString& name, uint8_t& flag)
{
    int64_t v = 0;
    if (!ReadInt64(item, name, v))
        return false;
    flag = v != 0 ? 1 : 0;
    return true;
}

bool ReadDouble(const KXMLItem& item, const KString& name, double& value)
{
    KString text;
    if (!FindText(item, name, text))
        return false;
    value = KStringUtils::TextToDouble(text);
    return true;
}

bool ReadColor(const KXMLItem& item, const KString& name, uint32_t& color)
{
    KString text;
    if (!FindText(item, name, text))
        return false;
    color = KColorFromHexText(text);
    return true;
}

// Written for both states, because these flags are loaded with ReadFlag, which keeps the current
// member when the attribute is missing; omitting a 0 would let an old 1 survive.
void WriteFlag(KXMLItem& item, const KString& name, uint8_t flag) { item.SetAttributeInt(name, flag ? 1 : 0); }

// Written when the condition holds, removed otherwise.
void WriteIntIf(KXMLItem& item, const KString& name, int32_t value, bool write)
{
    // Removing matters when an element is saved into again: an attribute left from the previous
    // save would otherwise be loaded in place of the default.
    if (write)
        item.SetAttributeInt(name, value);
    else
        item.RemoveAttribute(name);
}

// The omitted value must be the same number that the matching LoadDouble call passes as its absent
// value, or a default setting changes on a save and load.
void WriteDoubleUnless(KXMLItem& item, const KString& name, double value, double omitted)
{
    if (Differs(value, omitted))
        item.SetAttributeDouble(name, value);
    else
        item.RemoveAttribute(name);
}

// Loading: the value, or the default when the attribute is missing.
void LoadDouble(const KXMLItem& item, const KString& name, double& value, double absent)
{
    // The number is taken as it stands, NaN and out-of-range values included; limiting is left to
    // ClampSettings or, for envelope ranges, NormalizeEnvelope.
    if (!ReadDouble(item, name, value))
        value = absent;
}

void LoadInt(const KXMLItem& item, const KString& name, int32_t& value, int32_t absent)
{
    if (!ReadInt(item, name, value))
        value = absent;
}

void LoadFlag(const KXMLItem& item, const KString& name, uint8_t& flag, uint8_t absent)
{
    if (!ReadFlag(item, name, flag))
        flag = absent;
}

// Halving down to 1: floor(log2(v)), 0 below 2.
int32_t FloorLog2(int64_t v)
{
    // 4096 gives 12, and 5000 gives 12 too, since the integer halving drops remainders. Zero and
    // negative values skip the loop and give 0.
    int32_t p = 0;
    while (v >= 2)
    {
        v /= 2;
        ++p;
    }
    return p;
}

// The children a store routine reads from: a missing child reads as an empty one.
const KXMLItem& ChildOrEmpty(const KXMLItem& element, const KString& name)
{
    // One shared item stands in for every missing child, so callers must only read from it. Its
    // static lifetime keeps the returned reference valid.
    static const KXMLItem empty;
    const KXMLItem* child = element.FindSubItem(name);
    return child ? *child : empty;
}

// withEnabled is false for the comparison curve, whose on state is kept as ComparisonEnable on the
// parent element. When loading, each missing attribute leaves its member unchanged.
void StoreCurve(bool store, KXMLItem& item, KAnalyzerCurveSettings& curve, bool withEnabled)
{
    if (store)
    {
        if (withEnabled)
            WriteFlag(item, "Enabled", curve.Enabled);
        WriteFlag(item, "Fill", curve.Fill);
        WriteFlag(item, "Peaks", curve.Peaks);
        WriteFlag(item, "ShowColorValues", curve.ShowColorValues);
        WriteFlag(item, "ShowColorValuesFill", curve.ShowColorValuesFill);
        WriteFlag(item, "OverrideColor", curve.OverrideColor);
        item.SetAttribute("Color", KAnalyzerColorToHexText(curve.Color));
        return;
    }
    if (withEnabled)
        ReadFlag(item, "Enabled", curve.Enabled);
    ReadFlag(item, "Fill", curve.Fill);
    ReadFlag(item, "Peaks", curve.Peaks);
    ReadFlag(item, "ShowColorValues", curve.ShowColorValues);
    ReadFlag(item, "ShowColorValuesFill", curve.ShowColorValuesFill);
    ReadFlag(item, "OverrideColor", curve.OverrideColor);
    ReadColor(item, "Color", curve.Color);
}

// The comparison spectrum: 1024 little-endian floats as hexadecimal text. Any
// other length, and any value that is not a finite magnitude, reads as 0.
void StoreComparisonData(bool store, KXMLItem& item, float* data, int32_t count)
{
    const int32_t bytes = count * int32_t(sizeof(float));
    if (store)
    {
        item.WriteBinary(data, bytes, false);
        return;
    }
    // Cleared before anything can fail, so each early return leaves a complete curve of zeros and
    // not the values of an earlier one.
    std::fill(data, data + count, 0.0f);
    KMemoryStream stream;
    try
    {
        item.ReadBinary(stream, false);
    }
    catch (const KException&)
    {
        // Text that is no hexadecimal form is a curve of another length: zeros.
        return;
    }
    // Checked before any copying: 1024 points need exactly 4096 bytes, and a shorter or longer
    // block is rejected whole, not padded or cut.
    if (stream.GetSize() != bytes)
        return;
    stream.Seek(0, 0);
    if (stream.Read(data, bytes) != bytes)
    {
        // A short read may already have overwritten the start of the array, so it is cleared a
        // second time.
        std::fill(data, data + count, 0.0f);
        return;
    }
    // A bad value costs only its own point; the rest of the curve is kept.
    for (int32_t i = 0; i < count; ++i)
        if (!std::isfinite(data[i]) || data[i] < 0.0f)
            data[i] = 0.0f;
}

}  // namespace

// ---- the comparison curve's form
void KAnalyzerStoreCurve(float* values, bool store, KXMLItem& element)
{
    // The caller's array must hold ComparisonPointCount floats; there is no length argument to
    // check it against.
    StoreComparisonData(store, element, values, KAnalyzerSettings::ComparisonPointCount);
}
// ---- end of the comparison curve's form

namespace
{

// ---------------------------------------------------------------- envelope form

void StorePoint(bool store, KXMLItem& item, KEnvelopePoint& p)
{
    KXMLStorage context(&item, store ? 1 : 0);
    KStoreEnvelopePoint(context, p);
}

// The test for finite values comes first because std::clamp hands a NaN back unchanged. Both
// infinities also go to lo: in a range of -90 to 20, +infinity becomes -90 and not 20.
double ClampFinite(double v, double lo, double hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : lo; }

// Loaded points are kept inside the ranges and in ascending order of x.
void NormalizeEnvelope(KEnvelope& e)
{
    // The negated comparison also catches NaN and an empty range such as 5 to 5. Ranges are
    // repaired before the points, since the points are clamped to them and std::clamp needs lo not
    // above hi.
    if (!(e.xMin < e.xMax) || !std::isfinite(e.xMin) || !std::isfinite(e.xMax))
    {
        e.xMin = 0.0;
        e.xMax = 1.0;
    }
    if (!(e.yMin < e.yMax) || !std::isfinite(e.yMin) || !std::isfinite(e.yMax))
    {
        e.yMin = 0.0;
        e.yMax = 1.0;
    }
    for (int i = 0; i < e.Count(); ++i)
    {
        KEnvelopePoint& p = e.Point(i);
        p.x = ClampFinite(p.x, e.xMin, e.xMax);
        p.y = ClampFinite(p.y, e.yMin, e.yMax);
        p.smoothX1 = ClampFinite(p.smoothX1, 0.0, 1.0);
        p.smoothX2 = ClampFinite(p.smoothX2, 0.0, 1.0);
    }
    // Stable, so points sharing an x keep their loaded order and a vertical step is not reversed.
    // The clamping above has removed NaN from x, which the comparison needs for a consistent
    // order. Only pointers move.
    std::stable_sort(e.points.begin(), e.points.end(),
                     [](const KEnvelopePoint* a, const KEnvelopePoint* b) { return a->x < b->x; });
}

}  // namespace

// ---------------------------------------------------------------- free routines

KString KAnalyzerColorToHexText(uint32_t color)
{
    static const char digits[] = "0123456789ABCDEF";
    // The pixel word has alpha on top, while the text puts it last: 0xFF0000AC gives the bytes 00,
    // 00, AC, FF and the text "0000ACFF".
    const uint32_t bytes[4] = {(color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF, color >> 24};
    char text[9];
    for (int i = 0; i < 4; ++i)
    {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 15];
    }
    text[8] = 0;
    return KString(text, KString::CopyText);
}

void KStoreAnalyzerEnvelope(bool store, KXMLItem& element, KEnvelope& e)
{
    if (store)
    {
        WriteIntIf(element, "DrawingMode", e.drawingMode, e.drawingMode != 0);
        WriteIntIf(element, "SnapToGridX", e.snapToGridX, e.snapToGridX != 0);
        WriteIntIf(element, "SnapToGridY", e.snapToGridY, e.snapToGridY != 0);
        WriteIntIf(element, "OverrideUnitsX", e.overrideUnitsX, e.overrideUnitsX != 0);
        WriteIntIf(element, "OverrideUnitsY", e.overrideUnitsY, e.overrideUnitsY != 0);
        // storeRange itself is not saved, so the envelope must carry the same flag when loading.
        // When it is 0, as for the prefilter, the range already in the envelope stays and the
        // loaded points are clamped to it.
        if (e.storeRange)
        {
            WriteDoubleUnless(element, "MinX", e.xMin, 0.0);
            WriteDoubleUnless(element, "MinY", e.yMin, 0.0);
            WriteDoubleUnless(element, "MaxX", e.xMax, 1.0);
            WriteDoubleUnless(element, "MaxY", e.yMax, 1.0);
        }
        // Without this, a second save into the same element would append the points to those
        // already there.
        element.RemoveSubItems("Point");
        for (int i = 0; i < e.Count(); ++i)
            StorePoint(true, *element.AddSubItem("Point"), e.Point(i));
        return;
    }
    int32_t v = 0;
    LoadInt(element, "DrawingMode", v, 0);
    e.drawingMode = uint8_t(v);
    LoadInt(element, "SnapToGridX", v, 0);
    e.snapToGridX = uint8_t(v);
    LoadInt(element, "SnapToGridY", v, 0);
    e.snapToGridY = uint8_t(v);
    LoadInt(element, "OverrideUnitsX", e.overrideUnitsX, 0);
    LoadInt(element, "OverrideUnitsY", e.overrideUnitsY, 0);
    if (e.storeRange)
    {
        LoadDouble(element, "MinX", e.xMin, 0.0);
        LoadDouble(element, "MinY", e.yMin, 0.0);
        LoadDouble(element, "MaxX", e.xMax, 1.0);
        LoadDouble(element, "MaxY", e.yMax, 1.0);
    }
    // Happens even when the element has no "Point" child, so the envelope can end up empty;
    // StoreSettings checks for that after loading the prefilter.
    e.ClearPoints();
    KXMLItem::Iterator points(&element, "Point");
    while (KXMLItem* item = points.Next())
    {
        KEnvelopePoint point;
        StorePoint(false, *item, point);
        // The point is added at a placeholder position and then overwritten whole, so ascending x
        // is only guaranteed after NormalizeEnvelope.
        e.AddPoint(0.0, 0.0) = point;
    }
    NormalizeEnvelope(e);
}

// ---------------------------------------------------------------- KAnalyzerSettings

KAnalyzerSettings::KAnalyzerSettings()
{
    // (alpha, red, green, blue): blue, green, red, purple.
    const uint32_t kindColors[KindCount] = {0xFF0000ACu, 0xFF00AC00u, 0xFFAC0000u, 0xFFAC00ACu};
    // Only kind 0 starts enabled, with fill, peaks and colour values. The other kinds start off,
    // with their own colour overriding.
    for (int32_t i = 0; i < KindCount; ++i)
    {
        KAnalyzerCurveSettings& k = Kinds[i];
        k.Enabled = k.Fill = k.Peaks = k.ShowColorValues = i == 0 ? 1 : 0;
        k.OverrideColor = i == 0 ? 0 : 1;
        k.ShowColorValuesFill = 0;
        k.Color = kindColors[i];
    }
    Comparison.Enabled = 0;
    Comparison.OverrideColor = 1;
    Comparison.Color = 0xFFAC0000u;
    // Transparent, half-transparent black, blue, green, red.
    const uint32_t ramp[SonogramColorCount] = {0x00000000u, 0x80000000u, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
    std::memcpy(SonogramColors, ramp, sizeof(ramp));
    ResetPrefilter();
    // analyzerLock is still null here, so nothing is locked. 0.01 gives floor(10.24 + 0.5) = 10 as
    // the first radius.
    SetFractionLength(0.01);
}

KAnalyzerSettings::~KAnalyzerSettings() = default;

// The x axis is log10 of the frequency, about 1.301 to 4.301. With storeRange at 0 these limits
// never reach the XML, so they have to be set here before any points are loaded; the constructor
// sees to that.
void KAnalyzerSettings::ResetPrefilter()
{
    Prefilter.ClearPoints();
    Prefilter.xMin = std::log10(20.0);
    Prefilter.xMax = std::log10(20000.0);
    Prefilter.yMin = -90.0;
    Prefilter.yMax = 20.0;
    Prefilter.storeRange = 0;
    Prefilter.AddEndPoints(0.0, 0.0);
}

// Radii jump from 1 to 3, as a rounded 2 still means no smoothing: 0.002 rounds to 2 and gives 1,
// 0.0025 rounds to 3 and gives 3, 0.2 gives 205. Negative input also gives 1, and everything from
// 1.0 up gives 1024.
double KAnalyzerSettings::SmoothingRadiusFor(double x)
{
    const double scaled = std::floor(double(SmoothingPointCount) * x + 0.5);
    if (!(scaled > 2.0))  // NaN as well
        return 1.0;
    return std::min(scaled, double(SmoothingPointCount));
}

// The lock covers all three assignments, so a reader holding it never sees a radius or kernel that
// belongs to another Smoothness. StoreSettings calls this with the lock already held, so the lock
// must allow the same thread to take it again. x is stored unclamped; only the radius is limited.
void KAnalyzerSettings::SetFractionLength(double x)
{
    KScopedLock hold(analyzerLock);
    Smoothness = x;
    SmoothingRadius = SmoothingRadiusFor(x);
    SmoothingKernel.SetRadius(SmoothingRadius);
}

void KAnalyzerSettings::ClampSettings()
{
    // Unlike ClampFinite, a value that is not finite goes to the setting's default and not to an
    // end of the range: Slope 12 becomes 9, but an infinite Slope becomes 3. The fallbacks repeat
    // the defaults used in StoreSettings and must change together with them.
    auto fraction = [](double& v, double lo, double hi, double fallback) {
        v = std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
    };
    ViewType = std::clamp(ViewType, 0, 2);
    ResolutiondB = std::clamp(ResolutiondB, MinResolutiondB, MaxResolutiondB);
    FFTSizePow = std::clamp(FFTSizePow, MinFFTSizePow, MaxFFTSizePow);
    OverlapPow = std::clamp(OverlapPow, 0, MaxOverlapPow);
    WindowType = std::clamp(WindowType, 0, int32_t(KSignalWindowTypeCount) - 1);
    AnalyzerChannelMode = std::clamp(AnalyzerChannelMode, 0, 3);
    fraction(Slope, -9.0, 9.0, 3.0);
    fraction(Gain, -48.0, 48.0, 0.0);
    fraction(Deharmonize, 0.0, 1.0, 0.0);
    fraction(Decay, 0.0, 1.0, 0.0);
    fraction(AverageLength, 0.0, 1.0, 0.1);
    fraction(Smoothness, 0.0, 0.2, 0.01);
    fraction(TimeResolution, 0.0, 1.0, 0.0);
    fraction(PeakDetection, 0.0, 1.0, 0.0);
    fraction(PeakDetectionThreshold, -100.0, 0.0, -40.0);
    fraction(Depth, 0.0, 1.0, 1.0);
    fraction(Alpha, 0.0, 1.0, 1.0);
    fraction(SonogramAlpha, 0.0, 1.0, 0.5);
}

void KAnalyzerSettings::StoreSettings(bool store, KXMLItem& e)
{
    if (store)
    {
        WriteFlag(e, "Enabled", Enabled);
        WriteFlag(e, "UseSideChain", UseSideChain);
        WriteFlag(e, "Pre", Pre);
        WriteDoubleUnless(e, "Slope", Slope, 3.0);
        WriteDoubleUnless(e, "Gain", Gain, 0.0);
        WriteDoubleUnless(e, "Deharmonize", Deharmonize, 0.0);
        WriteDoubleUnless(e, "Decay", Decay, 0.0);
        e.SetAttribute("AnalyzerChannelMode", KEnumName<KSpectralAnalyzerChannelMode>(AnalyzerChannelMode));
        // Normalize is on by default, so only its off state is written, as 0. The flags after it
        // are off by default and are written only as 1.
        WriteIntIf(e, "Normalize", 0, !Normalize);
        WriteIntIf(e, "Freeze", 1, Freeze != 0);
        WriteIntIf(e, "SuperResolution", 1, SuperResolution != 0);
        WriteIntIf(e, "ViewType", ViewType, ViewType != 0);
        WriteDoubleUnless(e, "Alpha", Alpha, 1.0);
        WriteDoubleUnless(e, "AverageLength", AverageLength, 0.1);
        WriteDoubleUnless(e, "Smoothness", Smoothness, 0.01);
        WriteDoubleUnless(e, "TimeResolution", TimeResolution, 0.0);
        WriteDoubleUnless(e, "PeakDetection", PeakDetection, 0.0);
        WriteDoubleUnless(e, "PeakDetectionThreshold", PeakDetectionThreshold, -40.0);
        WriteIntIf(e, "MaximizedSmoothing", 1, MaximizedSmoothing != 0);
        WriteFlag(e, "EnableWhenHidden", EnableWhenHidden);
        WriteIntIf(e, "ResolutiondB", ResolutiondB, ResolutiondB != -60);
        WriteIntIf(e, "FFTSizePow", FFTSizePow, FFTSizePow != 12);
        // Loading lets "FFTSize" override "FFTSizePow", so a leftover one would undo the value
        // just written. "Overlap" and "ShowComparison" are removed below for the same reason.
        e.RemoveAttribute("FFTSize");
        WriteIntIf(e, "OverlapPow", OverlapPow, OverlapPow != 2);
        e.RemoveAttribute("Overlap");
        e.SetAttribute("WindowType", KEnumName<KSignalWindowType>(WindowType));

        KXMLItem& prefiltering = *e.ObtainSubItem("Prefiltering");
        KStoreAnalyzerEnvelope(true, prefiltering, Prefilter);
        // Depth sits in the same element as the envelope but is not part of it, so it is written
        // and read here and not by KStoreAnalyzerEnvelope.
        WriteDoubleUnless(prefiltering, "Depth", Depth, 1.0);

        for (int32_t i = 0; i < KindCount; ++i)
            StoreCurve(true, *e.ObtainSubItem(KString("Processor") + KIntegerToString(i)), Kinds[i], true);

        WriteIntIf(e, "ComparisonEnable", 1, ComparisonEnable != 0);
        e.RemoveAttribute("ShowComparison");
        // Turning the comparison off drops its curve from the XML, while the values in memory
        // stay. Loading such an element leaves ComparisonData and Comparison untouched.
        if (ComparisonEnable)
        {
            KXMLItem& comparison = *e.ObtainSubItem("Comparison");
            StoreComparisonData(true, comparison, ComparisonData, ComparisonPointCount);
            StoreCurve(true, comparison, Comparison, false);
        }
        else
            e.RemoveSubItems("Comparison");

        KXMLItem& sonogram = *e.ObtainSubItem("Sonogram");
        WriteFlag(sonogram, "Enabled", SonogramEnabled);
        WriteDoubleUnless(sonogram, "Alpha", SonogramAlpha, 0.5);

        KXMLItem& colors = *e.ObtainSubItem("Colors");
        for (int32_t i = 0; i < SonogramColorCount; ++i)
            colors.SetAttribute(KString("Color") + KIntegerToString(i), KAnalyzerColorToHexText(SonogramColors[i]));
        return;
    }

    // Two policies apply from here on: Read calls keep the current member when the attribute is
    // missing, Load calls reset it to the default. Loading an empty element into a changed object
    // therefore keeps Pre but returns Slope to 3.
    ReadFlag(e, "Enabled", Enabled);
    ReadFlag(e, "UseSideChain", UseSideChain);
    ReadFlag(e, "Pre", Pre);
    LoadDouble(e, "Slope", Slope, 3.0);
    LoadDouble(e, "Gain", Gain, 0.0);
    LoadDouble(e, "Deharmonize", Deharmonize, 0.0);
    LoadDouble(e, "Decay", Decay, 0.0);
    KString text;
    AnalyzerChannelMode = FindText(e, "AnalyzerChannelMode", text) ? KEnumLookup<KSpectralAnalyzerChannelMode>(text)
                                                                   : int32_t(KAnalyzerChannelMix);
    LoadFlag(e, "Normalize", Normalize, 1);
    LoadFlag(e, "Freeze", Freeze, 0);
    LoadFlag(e, "SuperResolution", SuperResolution, 0);
    LoadInt(e, "ViewType", ViewType, 0);
    LoadDouble(e, "Alpha", Alpha, 1.0);
    LoadDouble(e, "AverageLength", AverageLength, 0.1);
    LoadDouble(e, "Smoothness", Smoothness, 0.01);
    LoadDouble(e, "TimeResolution", TimeResolution, 0.0);
    LoadDouble(e, "PeakDetection", PeakDetection, 0.0);
    LoadDouble(e, "PeakDetectionThreshold", PeakDetectionThreshold, -40.0);
    LoadFlag(e, "MaximizedSmoothing", MaximizedSmoothing, 0);
    ReadFlag(e, "EnableWhenHidden", EnableWhenHidden);
    LoadInt(e, "ResolutiondB", ResolutiondB, -60);
    LoadInt(e, "FFTSizePow", FFTSizePow, 12);
    int64_t legacy = 0;
    // "FFTSize" holds the size itself, not its power, and wins when both are present: 8192 gives
    // 13. A size of 512 gives 9, which ClampSettings raises to 10. "Overlap" works alike, 4 giving
    // 2.
    if (ReadInt64(e, "FFTSize", legacy))
        FFTSizePow = FloorLog2(legacy);
    LoadInt(e, "OverlapPow", OverlapPow, 2);
    if (ReadInt64(e, "Overlap", legacy))
        OverlapPow = FloorLog2(legacy);
    WindowType = FindText(e, "WindowType", text) ? KEnumLookup<KSignalWindowType>(text) : int32_t(KSignalWindowHann);

    if (const KXMLItem* prefiltering = e.FindSubItem("Prefiltering"))
    {
        KStoreAnalyzerEnvelope(false, const_cast<KXMLItem&>(*prefiltering), Prefilter);
        // An element without points would leave no curve at all, so the flat one takes its place.
        if (Prefilter.Count() == 0)
            ResetPrefilter();
        LoadDouble(*prefiltering, "Depth", Depth, 1.0);
    }
    else
    {
        ResetPrefilter();
        Depth = 1.0;
    }

    // A missing "Processor" child leaves that kind's options as they are.
    for (int32_t i = 0; i < KindCount; ++i)
        if (KXMLItem* kind = e.FindSubItem(KString("Processor") + KIntegerToString(i)))
            StoreCurve(false, *kind, Kinds[i], true);

    LoadFlag(e, "ComparisonEnable", ComparisonEnable, 0);
    uint8_t shown = 0;
    // Read after "ComparisonEnable" so that it wins when present, and before the test below, which
    // decides whether the curve is loaded.
    if (ReadFlag(e, "ShowComparison", shown))
        ComparisonEnable = shown;
    if (ComparisonEnable)
    {
        // The cast only satisfies the shared store and load signature. The item may be the static
        // empty one, so the loading side must not modify it. With the child missing, the data
        // become zeros while the curve's display options are kept.
        KXMLItem& comparison = const_cast<KXMLItem&>(ChildOrEmpty(e, "Comparison"));
        StoreComparisonData(false, comparison, ComparisonData, ComparisonPointCount);
        StoreCurve(false, comparison, Comparison, false);
    }

    const KXMLItem& sonogram = ChildOrEmpty(e, "Sonogram");
    ReadFlag(sonogram, "Enabled", SonogramEnabled);
    LoadDouble(sonogram, "Alpha", SonogramAlpha, 0.5);

    const KXMLItem& colors = ChildOrEmpty(e, "Colors");
    for (int32_t i = 0; i < SonogramColorCount; ++i)
        ReadColor(colors, KString("Color") + KIntegerToString(i), SonogramColors[i]);

    // Clamping has to come first because the radius is computed from Smoothness: a loaded 0.5
    // would give a radius of 512, but is limited to 0.2 and gives 205.
    ClampSettings();
    SetFractionLength(Smoothness);
}
