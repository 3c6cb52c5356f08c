/*
 * Translates between the equalizer's band records and the flat list of normalised values that the
 * host addresses by index. An index splits into a band (index / FieldCount) and a field (index %
 * FieldCount), and ToNormalized and FromNormalized convert the one field. Host writes enter
 * through SetValue; edits made on the plug-in's side leave through SendChanged or
 * SendChangedSince, which share a record of the values last sent. The bands themselves stay in the
 * equalizer and are reached through its access methods, so nothing here caches them.
 */
#include "equalizer/KBandParameters.h"

#include <algorithm>
#include <cmath>

#include "core/KException.h"
#include "core/KFormatter.h"
#include "core/KStringUtils.h"
#include "dsp/KAudioFilters.h"
#include "plugin/KUnitText.h"

const char* const KEqualizerModeNames[3] = {"Normal", "Linear-phase", "Linear-phase FFT based"};

namespace
{

// log10 20 and log10 20000.
constexpr double L = 1.3010299956639813;
constexpr double H = 4.301029995663981;

// Indexed by Field, so the order must follow that enum. Each word ends in a space because
// FieldName appends the band number directly.
const char* const fieldWords[KBandParameters::FieldCount] = {
    "Enable ", "Frequency ", "Gain ", "Q ", "Type ", "Harmonics ", "Harmonics semitones ",
};

double Clamp01(double v) { return KClampNormalized(v); }

bool ValidIndex(int32_t index) { return index >= 0 && index < KBandParameters::ParameterCount; }

}  // namespace

// ---------------------------------------------------------------- global parameters

KString KEqualizerPercentConversion(KParameterInfo& descriptor, const KString& text)
{
    // Empty text only asks for the current value's text. Otherwise the typed value is stored
    // first, 50 becoming 0.5, and the text returned is formatted from what was stored.
    if (!text.IsEmpty())
        descriptor.floatValue.current = KStringUtils::TextToDouble(text) / 100.0;
    return KFormatPercents(descriptor.floatValue.current);
}

// The descriptors are indexed by the KEqualizerGlobalParameter values, so d must have room for
// KEqualizerGlobalParameterCount entries.
void KEqualizerAddGlobalParameters(KParameterInfo* d, const KString& suffix)
{
    using F = KParameterInfo;

    KParameterInfo& mode = d[KEqualizerParameterMode];
    mode.InitEnum("Mode", KString("mode") + suffix, "<name>Mode</name> defines equalizer type.", KEqualizerModeNames, 3,
                  KEqualizerModeLinearPhase);
    mode.flags &= ~uint32_t(F::FlagExported | F::FlagRandomizable);
    mode.flags |= F::FlagOption1;

    KParameterInfo& dryWet = d[KEqualizerParameterDryWet];
    dryWet.InitFloat("Dry/wet", KString("depth") + suffix,
                     "<name>Dry/wet</name> defines ratio between dry and wet signals. 100% means fully processed, 0% "
                     "means no processing at all. In normal mode only peak and shelf filters are affected correctly, "
                     "other filters are left at 100% unless the ratio is set to 0%, in which case the equalizer is "
                     "bypassed.",
                     0.0, 1.0, 1.0, KString(), KEqualizerPercentConversion);
    dryWet.flags |= F::FlagOption1;

    // A gain change is applied per block and never redesigns the filters.
    KParameterInfo& gain = d[KEqualizerParameterGain];
    gain.InitFloat("Gain", KString("gain") + suffix,
                   "<name>Gain</name> defines output gain applied after the equalization.", -24.0, 24.0, 0.0,
                   "{+0.2} dB");
    gain.flags &= ~uint32_t(F::FlagDeferredUpdate | F::FlagRandomizable);
    gain.flags |= F::FlagMainOutputGain;

    KParameterInfo& saturation = d[KEqualizerParameterSoftSaturation];
    saturation.InitFloat("Soft saturation", KString("SoftSaturation") + suffix,
                         "<name>Soft saturation</name> defines amount of saturation simulating analog equalizers.", 0.0,
                         1.0, 0.0, KString(), KEqualizerPercentConversion);
}

// ---------------------------------------------------------------- field mappings

bool KBandParameters::IsContinuous(int32_t field)
{
    return field == FieldFrequency || field == FieldGain || field == FieldQ || field == FieldHarmonics ||
           field == FieldSemitones;
}

// Each range is mapped linearly onto 0 .. 1, frequency by its logarithm: 1000 Hz is log 3, giving
// (3 - 1.301) / 3 = 0.566. A gain of 0 dB and a harmonics depth of 0 both sit at 0.5, and 12
// semitones give 11 / 47 = 0.234. Values outside a range are clamped, so a record beyond it does
// not survive a round trip.
double KBandParameters::ToNormalized(const KEqualizerBand& band, int32_t field)
{
    switch (field)
    {
    case FieldEnable: return band.enabled ? 1.0 : 0.0;
    case FieldFrequency: return Clamp01((band.logFrequency - L) / (H - L));
    case FieldGain: return Clamp01((band.gainDb + 24.0) / 48.0);
    case FieldQ: return Clamp01(band.q);
    case FieldType: return Clamp01(double(band.type) / 8.0);
    case FieldHarmonics: return Clamp01((band.harmonicsDepth + 1.0) / 2.0);
    case FieldSemitones: return Clamp01((band.harmonicsSemitones - 1.0) / 47.0);
    default: return 0.0;
    }
}

// The inverse of ToNormalized; a range changed in one must be changed in the other, and in
// ParseField too. An unknown field leaves the band untouched.
void KBandParameters::FromNormalized(KEqualizerBand& band, int32_t field, double v)
{
    v = Clamp01(v);
    switch (field)
    {
    case FieldEnable: band.enabled = v >= 0.5; break;
    case FieldFrequency: band.logFrequency = L + (H - L) * v; break;
    case FieldGain: band.gainDb = 48.0 * v - 24.0; break;
    case FieldQ: band.q = v; break;
    case FieldType:
    {
        const double x = 8.0 * v;
        const double whole = std::floor(x);
        // Rounds to the nearest type, halves upwards: v = 0.3 gives x = 2.4 and type 2, v = 0.44
        // gives 3.52 and type 4. The eighths that ToNormalized produces are exact in binary, so
        // types 0 to 8 come back unchanged.
        band.type = std::clamp(int32_t(whole) + (x - whole >= 0.5 ? 1 : 0), 0, 8);
        break;
    }
    case FieldHarmonics: band.harmonicsDepth = 2.0 * v - 1.0; break;
    case FieldSemitones: band.harmonicsSemitones = 47.0 * v + 1.0; break;
    default: break;
    }
}

KString KBandParameters::FieldText(const KEqualizerBand& band, int32_t field)
{
    switch (field)
    {
    case FieldEnable: return KString(band.enabled ? "On" : "Off");
    case FieldFrequency: return KFormatFrequencyFromLog(band.logFrequency);
    case FieldGain: return KFormatterRef("{+0.2} dB").ArgDouble(band.gainDb).GetText();
    // The record holds Q as its normalised value, so it is converted to the real Q before it is
    // shown.
    case FieldQ: return KDoubleToString(KEqualizerQFromNorm(band.q), 6);
    // The slope text depends on the band's order as well as its type, so a type value alone is not
    // enough to name it.
    case FieldType: return KFormatFilterSlope(band.type, 0, 2 * (band.order + 1), KString(" "));
    case FieldHarmonics: return KFormatPercents(band.harmonicsDepth);
    case FieldSemitones: return KFormatterRef("{0.02}").ArgDouble(band.harmonicsSemitones).GetText();
    default: return KString();
    }
}

double KBandParameters::ParseField(int32_t field, const KString& text)
{
    switch (field)
    {
    case FieldEnable: return Clamp01(double(KStringUtils::TextToInt64(text, 10)));
    case FieldFrequency:
    {
        const double hz = KStringUtils::TextToDouble(text);
        // No frequency at or below 0 Hz: the bottom of the range.
        if (!(hz > 0.0))
            return 0.0;
        return Clamp01((std::log10(hz) - L) / (H - L));
    }
    case FieldGain: return Clamp01((KStringUtils::TextToDouble(text) + 24.0) / 48.0);
    // A typed Q outside 0.05 .. 10 lands on the nearer end.
    case FieldQ: return Clamp01(KEqualizerNormFromQ(KStringUtils::TextToDouble(text)));
    case FieldType: return 0.0;
    case FieldHarmonics: return Clamp01((KStringUtils::TextToDouble(text) / 100.0 + 1.0) / 2.0);
    case FieldSemitones: return Clamp01((KStringUtils::TextToDouble(text) - 1.0) / 47.0);
    default: return 0.0;
    }
}

// The band is counted from 0 here but from 1 in the text, and its number appears twice. An index
// out of range gives an empty name.
KString KBandParameters::FieldName(int32_t band, int32_t field)
{
    if (band < 0 || band >= KEqualizerBandCount || field < 0 || field >= FieldCount)
        return KString();
    const KString number = KIntegerToString(band + 1);
    return KString("Equalizer band ") + number + KString(" - ") + KString(fieldWords[field]) + number;
}

// ---------------------------------------------------------------- adapter

KBandParameters::KBandParameters(KEqualizerBase& eq) : equalizer(&eq)
{
    count = ParameterCount;
    std::fill(std::begin(sent), std::end(sent), 0.0);
    // Marks every value as never sent; without it the initial zeros in sent would hide a first
    // value that really is 0.
    std::fill(std::begin(hasSent), std::end(hasSent), false);
}

KBandParameters::~KBandParameters() = default;

void KBandParameters::SetValue(int32_t index, double v, bool silent)
{
    if (!ValidIndex(index))
        return;
    const int32_t field = index % FieldCount;
    // With seven fields per band, index 10 is band 1, field 3, its Q. The write does not touch the
    // sent record, so after a host change that record may differ from what the band holds.
    equalizer->EditBand(index / FieldCount, [&](KEqualizerBand& band) { FromNormalized(band, field, v); });
    if (silent)
        return;
    // A silent write has returned before this point, so a caller setting many values silently has
    // to run the filter update itself afterwards.
    equalizer->UpdateGlobalFilters();
    if (plugin != nullptr)
        plugin->NeedUpdateEditor(this);
}

double KBandParameters::GetValue(int32_t index) const
{
    if (!ValidIndex(index))
        return 0.0;
    return ToNormalized(equalizer->GetBand(index / FieldCount), index % FieldCount);
}

void KBandParameters::GetValues(const int32_t* indexes, int32_t count, double* values) const
{
    // Reading everything in one callback gives the host values from a single state of the bands.
    // Results keep the order of indexes, and an invalid index yields 0 in its own slot without
    // disturbing the rest.
    equalizer->ReadBands([&](const KEqualizerBand(&bands)[KEqualizerBandCount]) {
        for (int32_t k = 0; k < count; ++k)
        {
            const int32_t index = indexes[k];
            values[k] = ValidIndex(index) ? ToNormalized(bands[index / FieldCount], index % FieldCount) : 0.0;
        }
    });
}

KString KBandParameters::GetName(int32_t index) const
{
    if (!ValidIndex(index))
        return KString();
    return FieldName(index / FieldCount, index % FieldCount);
}

KString KBandParameters::GetValueName(int32_t index) const
{
    if (!ValidIndex(index))
        return KString();
    return FieldText(equalizer->GetBand(index / FieldCount), index % FieldCount);
}

KString KBandParameters::GetValueNameFrom01(int32_t index, double v) const
{
    if (!ValidIndex(index))
        return KString();
    // Works on a local copy of the band, so asking for the text of a possible value does not alter
    // the equalizer. The copy supplies the other fields the text may need, such as the order in a
    // slope's name.
    KEqualizerBand band = equalizer->GetBand(index / FieldCount);
    FromNormalized(band, index % FieldCount, v);
    return FieldText(band, index % FieldCount);
}

double KBandParameters::ParseValueName(int32_t index, const KString& text) const
{
    if (!ValidIndex(index))
        return 0.0;
    return ParseField(index % FieldCount, text);
}

KString KBandParameters::GetUnitsName(int32_t) const { return KString(); }

bool KBandParameters::IsInterpolated(int32_t index) const
{
    return ValidIndex(index) && IsContinuous(index % FieldCount);
}

int32_t KBandParameters::GetType(int32_t) const { return 1; }

double KBandParameters::GetDefaultValue(int32_t) const { return 0.5; }

int32_t KBandParameters::GetStepCount(int32_t index) const
{
    if (!ValidIndex(index))
        return 0;
    // Type runs 0 .. 8 over the normalized range (see FromNormalized).
    const int32_t field = index % FieldCount;
    // Counts steps, not positions: one step gives Enable two states, eight steps give Type nine.
    // Zero stands for a continuous field.
    return field == FieldEnable ? 1 : field == FieldType ? 8 : 0;
}

bool KBandParameters::IsList(int32_t index) const { return ValidIndex(index) && index % FieldCount == FieldType; }

void KBandParameters::UpdateEditor()
{
    KGuarded(KHere(), [&] {
        equalizer->RefreshAllBands();
        equalizer->RepaintEditor();
    });
}

bool KBandParameters::IsRandomizable() const { return true; }

void KBandParameters::SendChanged(int32_t band, int32_t first, int32_t last)
{
    if (band < 0 || band >= KEqualizerBandCount)
        return;
    // The range is trimmed to the existing fields, so an oversized one means the whole band and
    // one with first beyond last sends nothing.
    first = std::max(first, 0);
    last = std::min(last, FieldCount - 1);
    // One copy serves the whole loop, so the values sent belong to the same state of the band.
    const KEqualizerBand record = equalizer->GetBand(band);
    for (int32_t k = first; k <= last; ++k)
    {
        const int32_t i = band * FieldCount + k;
        const double v = ToNormalized(record, k);
        // The tolerance is far below the spacing of doubles at ordinary values in 0 .. 1, so this
        // is in effect a test for equality and even the smallest edit is sent.
        if (hasSent[i] && std::fabs(v - sent[i]) < 1e-50)
            continue;
        // Recorded before the send, so a nested call during it would find the value already sent.
        sent[i] = v;
        hasSent[i] = true;
        SendAutomationValue(i, v);
    }
}

void KBandParameters::ReadAll(double (&values)[ParameterCount]) const
{
    equalizer->ReadBands([&](const KEqualizerBand(&bands)[KEqualizerBandCount]) {
        for (int32_t i = 0; i < ParameterCount; ++i)
            values[i] = ToNormalized(bands[i / FieldCount], i % FieldCount);
    });
}

// Call ReadAll first, change the bands, then pass its result here.
int32_t KBandParameters::SendChangedSince(const double (&before)[ParameterCount])
{
    double now[ParameterCount];
    // The snapshot is complete before the first send, so automation is not sent from inside the
    // ReadBands callback.
    ReadAll(now);
    int32_t count = 0;
    for (int32_t i = 0; i < ParameterCount; ++i)
    {
        // Against what the bands held, not against what was last sent: the host may have moved a
        // value since, and an unchanged one is not the user's edit.
        if (now[i] == before[i])
            continue;
        // Keeps the shared record current, so a later SendChanged does not repeat this value.
        sent[i] = now[i];
        hasSent[i] = true;
        SendAutomationValue(i, now[i]);
        ++count;
    }
    return count;
}
