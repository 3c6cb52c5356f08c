/*
 * Moves an equalizer band between memory and the attributes of an XML element, and converts its
 * width between the normalised q and the filter's Q. Loading runs from the point part to the
 * remaining fields and ends in Clamp, so the readers only have to reject text that is no number.
 * The readers leave their target untouched on failure, and the load code relies on that by setting
 * a default first and ignoring the result. The Q control at the end uses the same conversion pair
 * for display and typed input.
 */
#include "equalizer/KEqualizerBand.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "core/KFormatter.h"
#include "dsp/KAudioFilters.h"
#include "io/KXMLItem.h"
#include "plugin/KStoreContext.h"
#include "plugin/KUnitText.h"

// About 1.30103 and 4.30103, so the range spans three decades. The extern declarations in the
// header give these const objects external linkage; without that include they would be local to
// this file.
const double KLogFrequencyMin = std::log10(20.0);
const double KLogFrequencyMax = std::log10(20000.0);

namespace
{

// The ASCII text of an attribute without surrounding blanks; false when it
// holds anything else.
bool AsciiText(const KString& text, std::string& out)
{
    out.clear();
    for (int i = 0; i < text.Length(); ++i)
    {
        const char16_t c = text.CharAt(i);
        if (c >= 0x80)
            return false;
        out.push_back(char(c));
    }
    // Blank text counts as success with an empty result, which is why both parsers test for empty
    // separately. For " 12 " the first kept index is 1 and the last is 2, giving a length of 2.
    const auto first = out.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
    {
        out.clear();
        return true;
    }
    out = out.substr(first, out.find_last_not_of(" \t\r\n") - first + 1);
    return true;
}

// A finite decimal number that fills the whole text.
bool ParseNumber(const KString& text, double& value)
{
    std::string s;
    if (!AsciiText(text, s) || s.empty())
        return false;
    const char* begin = s.data();
    // std::from_chars does not accept a leading plus sign, so it is stepped over here.
    if (*begin == '+')
        ++begin;
    double v = 0.0;
    const auto [end, error] = std::from_chars(begin, s.data() + s.size(), v);
    // The end test rejects trailing text: "1,5" stops at the comma and fails. The finite test is
    // needed because from_chars also accepts "inf" and "nan".
    if (error != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// A decimal integer that fills the whole text (within int32).
bool ParseInteger(const KString& text, int32_t& value)
{
    std::string s;
    if (!AsciiText(text, s) || s.empty())
        return false;
    const char* begin = s.data();
    if (*begin == '+')
        ++begin;
    // Parsed in 64 bits so the int32 limits can be tested afterwards: 2147483648 parses but is
    // refused. "3.0" fails because parsing stops at the dot.
    int64_t v = 0;
    const auto [end, error] = std::from_chars(begin, s.data() + s.size(), v);
    if (error != std::errc() || end != s.data() + s.size() || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = int32_t(v);
    return true;
}

// The attribute as a number, or false when it is absent or unreadable.
bool ReadNumber(KXMLItem& item, const char* name, double& value)
{
    const int index = item.FindAttribute(name);
    return index >= 0 && ParseNumber(item.GetAttributeAt(index).value, value);
}

bool ReadInteger(KXMLItem& item, const char* name, int32_t& value)
{
    const int index = item.FindAttribute(name);
    return index >= 0 && ParseInteger(item.GetAttributeAt(index).value, value);
}

// A switch stored as "0" when off and absent when on.
bool ReadSwitch(KXMLItem& item, const char* name, bool defaultValue)
{
    // Any non-zero integer means on; an absent or unreadable value gives the caller's default.
    int32_t v = 0;
    if (!ReadInteger(item, name, v))
        return defaultValue;
    return v != 0;
}

void StoreSwitchOffOnly(KXMLItem& item, const char* name, bool on)
{
    // Removing the attribute matters when the element already holds a "0" from an earlier store,
    // which would otherwise load as off.
    if (on)
        item.RemoveAttribute(name);
    else
        item.SetAttribute(name, "0");
}

double ClampOrDefault(double v, double lo, double hi, double fallback)
{
    // The NaN test comes first because std::clamp returns a NaN unchanged. Infinities need no
    // special case and end at the nearer bound.
    return std::isnan(v) ? fallback : std::clamp(v, lo, hi);
}

}  // namespace

double KEqualizerQFromNorm(double q)
{
    if (std::isnan(q))
        q = KEqualizerDefaultQNorm;
    // The clamp must come before the power, since a negative base with exponent 0.25 gives NaN.
    // With q = 0.0625 the root is 0.5 and Q is 10 - 4.975 = 5.025.
    return 10.0 - 9.95 * std::pow(std::clamp(q, 0.0, 1.0), 0.25);
}

double KEqualizerNormFromQ(double Q)
{
    if (std::isnan(Q))
        Q = KEqualizerMinQ;
    // Squaring twice gives the fourth power. Q = 5.025 gives t = 0.5, t2 = 0.25 and q = 0.0625,
    // the inverse of KEqualizerQFromNorm. The last clamp catches rounding that could push Q = 0.05
    // just above 1.
    const double t = (std::clamp(Q, KEqualizerMinQ, KEqualizerMaxQ) - 10.0) * (-1.0 / 9.95);
    const double t2 = t * t;
    return std::clamp(t2 * t2, 0.0, 1.0);
}

// ---------------------------------------------------------------- the point

void KEqualizerBandPoint::Store(KXMLStorage& storage)
{
    KXMLItem* item = storage.GetCurrentItem();
    if (!item)
        return;
    if (storage.IsStoring())
    {
        item->SetAttributeDouble("x", logFrequency);
        item->SetAttributeDouble("y", gainDb);
        StoreSwitchOffOnly(*item, "enabled", enabled);
        // The element holds Q and not q, so both directions pass through the conversion, and the
        // rounded text can bring q back very slightly changed.
        item->SetAttribute("q", KDoubleToString(KEqualizerQFromNorm(q), 6));
        return;
    }
    ReadNumber(*item, "x", logFrequency);
    ReadNumber(*item, "y", gainDb);
    enabled = ReadSwitch(*item, "enabled", true);
    double Q = 0.0;  // a missing Q reads as 0, which the range makes 0.05
    ReadNumber(*item, "q", Q);
    q = KEqualizerNormFromQ(Q);
}

// ---------------------------------------------------------------- the band

void KEqualizerBand::Reset(int32_t index)
{
    *this = KEqualizerBand();
    if (index < 0 || index >= KEqualizerBandCount)
        return;
    // Dividing by 9 for eight bands leaves one step free at each end of the range. Index 0 lands
    // at 1.6344 (about 43 Hz), index 4 at 2.9677 (about 928 Hz) and index 7 at 3.9677 (about 9.3
    // kHz).
    logFrequency = KLogFrequencyMin + (KLogFrequencyMax - KLogFrequencyMin) * double(index + 1) / 9.0;
    enabled = index == 4;
    if (index == 0)
        type = KAudioFilters::LowShelf;
    else if (index == KEqualizerBandCount - 1)
        type = KAudioFilters::HighShelf;
}

void KEqualizerBand::Clamp()
{
    // A frequency that is NaN becomes 3.0, which is 1 kHz, whatever the band's index; Clamp does
    // not know the index.
    const KEqualizerBand defaults;
    logFrequency = ClampOrDefault(logFrequency, KLogFrequencyMin, KLogFrequencyMax, defaults.logFrequency);
    gainDb = ClampOrDefault(gainDb, -KEqualizerMaxGainDb, KEqualizerMaxGainDb, 0.0);
    q = ClampOrDefault(q, 0.0, 1.0, KEqualizerDefaultQNorm);
    type = std::clamp(type, 0, KAudioFilters::BandFilterTypeCount - 1);
    order = std::clamp(order, 0, KEqualizerMaxOrder);
    harmonicsDepth = ClampOrDefault(harmonicsDepth, -1.0, 1.0, 0.0);
    harmonicsMaxCount = std::clamp(harmonicsMaxCount, 1, KEqualizerHarmonicCount);
    harmonicsSemitones = ClampOrDefault(harmonicsSemitones, KEqualizerMinSemitones, KEqualizerMaxSemitones, 12.0);
    for (uint8_t& h : harmonicEnabled)
        h = h ? 1 : 0;
}

void KEqualizerBand::Store(KXMLStorage& storage)
{
    // The qualified name is required: this Store hides the base one, so a plain call would
    // recurse.
    KEqualizerBandPoint::Store(storage);
    KXMLItem* item = storage.GetCurrentItem();
    if (!item)
        return;
    if (storage.IsStoring())
    {
        item->SetAttribute("type", KFilterTypeId(type));
        if (order != 0)
            item->SetAttributeInt("Order", order);
        else
            item->RemoveAttribute("Order");
        if (std::fabs(harmonicsDepth) >= 1e-50)
            item->SetAttributeDouble("Harmonics.Depth", harmonicsDepth);
        else
            item->RemoveAttribute("Harmonics.Depth");
        if (harmonicsMaxCount != 16)
            item->SetAttributeInt("Harmonics.MaxCount", harmonicsMaxCount);
        else
            item->RemoveAttribute("Harmonics.MaxCount");
        // Distinct doubles near 12 differ by far more than 1e-50, so this amounts to an exact
        // comparison with the default.
        if (std::fabs(harmonicsSemitones - 12.0) >= 1e-50)
            item->SetAttributeDouble("Harmonics.Semitones", harmonicsSemitones);
        else
            item->RemoveAttribute("Harmonics.Semitones");
        // Off is the default here, so the stored value is "1" for on, the reverse of the "L" and
        // "R" switches.
        if (harmonicsLinear)
            item->SetAttribute("Harmonics.Linear", "1");
        else
            item->RemoveAttribute("Harmonics.Linear");
        StoreSwitchOffOnly(*item, "L", left);
        StoreSwitchOffOnly(*item, "R", right);
        KXMLItem* harmonics = item->ObtainSubItem("Harmonics");
        for (int i = 0; i < KEqualizerHarmonicCount; ++i)
        {
            const KString name = KStoreEntryName("Item", i);
            if (harmonicEnabled[i])
                harmonics->RemoveAttribute(name);
            else
                harmonics->SetAttribute(name, "0");
        }
        return;
    }

    const int typeIndex = item->FindAttribute("type");
    if (typeIndex >= 0)
        type = KFilterTypeFromName(item->GetAttributeAt(typeIndex).value);
    // Each field is set to its default before reading, because a failed read leaves the variable
    // as it was and a reused band would keep its old value.
    order = 0;
    ReadInteger(*item, "Order", order);
    harmonicsDepth = 0.0;
    ReadNumber(*item, "Harmonics.Depth", harmonicsDepth);
    harmonicsMaxCount = 16;
    ReadInteger(*item, "Harmonics.MaxCount", harmonicsMaxCount);
    harmonicsSemitones = 12.0;
    ReadNumber(*item, "Harmonics.Semitones", harmonicsSemitones);
    harmonicsLinear = ReadSwitch(*item, "Harmonics.Linear", false);
    left = ReadSwitch(*item, "L", true);
    right = ReadSwitch(*item, "R", true);
    if (KXMLItem* harmonics = item->FindSubItem("Harmonics"))
    {
        for (int i = 0; i < KEqualizerHarmonicCount; ++i)
        {
            int32_t v = 1;
            const int index = harmonics->FindAttribute(KStoreEntryName("Item", i));
            if (index >= 0 && !ParseInteger(harmonics->GetAttributeAt(index).value, v))
                v = 1;
            // An absent or unreadable entry counts as on, matching the store branch, which writes
            // only the "0" entries.
            harmonicEnabled[i] = v != 0 ? 1 : 0;
        }
    }
    Clamp();
}

// ---------------------------------------------------------------- the Q value

KEqualizerValueQ::KEqualizerValueQ(KEqualizerBand& band)
    : KValueDouble(KValueVariable<double>(band.q), 0.0, 1.0), band(&band)
{
    // The value works on band.q itself and keeps a pointer to the band, so the band must outlive
    // it.
    defaultValue = KEqualizerDefaultQNorm;
}

KString KEqualizerValueQ::FormatNorm(double value) const
{
    // The type is looked up on each call, so the text follows a later change of filter type.
    if (KFilterTypeQInPercent(band->type))
        return KFormatPercents(value);
    return KFormatterRef("{0;.2}").ArgDouble(KEqualizerQFromNorm(value)).GetText();
}

KString KEqualizerValueQ::FormatValue() const { return FormatNorm(variable.Value()); }

KContentDataRef KEqualizerValueQ::GetContentFrom01(double x) const { return MakeContent(FormatNorm(ValueAt01(x))); }

bool KEqualizerValueQ::ParseValue(const KString& text)
{
    const double before = variable.Value();
    double Q = KStringUtils::TextToDouble(text);
    variable.Set(KEqualizerNormFromQ(Q));
    Validate();
    // Compared after Validate, so input that ends at the same q reports no change: with q at 0, a
    // typed Q of 20 clamps to 10 and gives q = 0 again.
    return variable.Value() != before;
}
