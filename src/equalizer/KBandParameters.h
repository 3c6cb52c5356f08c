// The equalizer's host parameters: the four global descriptors (Mode, Dry/wet,
// Gain, Soft saturation) and the band adapter, which shows the eight bands to the
// host as 56 normalised values, seven per band (Enable, Frequency, Gain, Q, Type,
// Harmonics, Harmonics semitones), with their names, value texts and parsing.
#pragma once

#include <cstdint>

#include "core/KString.h"
#include "equalizer/KEqualizerBase.h"
#include "plugin/KAutomationAdapter.h"
#include "plugin/KParameterInfo.h"

// Descriptor indices of the global parameters.
enum KEqualizerGlobalParameter : int32_t
{
    KEqualizerParameterMode = 0,
    KEqualizerParameterDryWet = 1,
    KEqualizerParameterGain = 2,
    KEqualizerParameterSoftSaturation = 3,
    KEqualizerGlobalParameterCount = 4,
};

// "Normal", "Linear-phase", "Linear-phase FFT based".
extern const char* const KEqualizerModeNames[3];

// [host set-up] Writes the four global descriptors into descriptors[0 .. 3];
// every key is its word followed by suffix.
void KEqualizerAddGlobalParameters(KParameterInfo* descriptors, const KString& suffix);

// The text conversion of the percent descriptors: the value times 100 as
// KFormatPercents shows it; a typed text is read as percent (divided by 100).
KString KEqualizerPercentConversion(KParameterInfo& descriptor, const KString& text);

// The band adapter.
class KBandParameters : public KAutomationAdapter
{
public:
    static constexpr int32_t FieldCount = KEqualizerBase::BandParameterCount;
    static constexpr int32_t ParameterCount = KEqualizerBandCount * FieldCount;

    enum Field : int32_t
    {
        FieldEnable = 0,
        FieldFrequency = 1,
        FieldGain = 2,
        FieldQ = 3,
        FieldType = 4,
        FieldHarmonics = 5,
        FieldSemitones = 6,
    };

    // Reports 56 parameters over the equalizer's bands (the equalizer outlives it).
    explicit KBandParameters(KEqualizerBase& equalizer);
    ~KBandParameters() override;

    // [any thread] Writes the field of v (clamped to 0 .. 1); unless silent, runs
    // the equalizer's filter update and asks the plug-in to refresh the editor.
    void SetValue(int32_t index, double v, bool silent) override;
    // [any thread] The host's queries.
    double GetValue(int32_t index) const override;
    // Under one band lock for all of them.
    void GetValues(const int32_t* indexes, int32_t count, double* values) const override;
    // "Equalizer band 2 - Frequency 2".
    KString GetName(int32_t index) const override;
    KString GetValueName(int32_t index) const override;
    KString GetValueNameFrom01(int32_t index, double v) const override;
    double ParseValueName(int32_t index, const KString& text) const override;
    KString GetUnitsName(int32_t index) const override;
    // Frequency, Gain, Q, Harmonics and semitones are continuous; Enable and
    // Type are steps.
    bool IsInterpolated(int32_t index) const override;
    int32_t GetType(int32_t index) const override;
    double GetDefaultValue(int32_t index) const override;
    // Enable is a switch and Type a list of its nine slopes; the rest are continuous.
    int32_t GetStepCount(int32_t index) const override;
    bool IsList(int32_t index) const override;
    // [user-interface] Refreshes the band controls and graphs.
    void UpdateEditor() override;
    bool IsRandomizable() const override;

    // [user-interface] Sends the fields first .. last of band whose normalised
    // value differs from what was last sent (every field the first time).
    void SendChanged(int32_t band, int32_t first, int32_t last);
    // [any thread] Every field's normalised value, by local index, under one band lock.
    void ReadAll(double (&values)[ParameterCount]) const;
    // [user-interface] Sends every field whose normalised value differs from before (what
    // ReadAll gave ahead of a change of many bands), each in a gesture of its own unless the
    // editor has one open; the number sent.
    int32_t SendChangedSince(const double (&before)[ParameterCount]);

    // The mappings of one field, also for tests and the editor.
    static bool IsContinuous(int32_t field);
    static double ToNormalized(const KEqualizerBand& band, int32_t field);
    // Writes v (0 .. 1) into the band's field.
    static void FromNormalized(KEqualizerBand& band, int32_t field, double v);
    // The text of the band's field.
    static KString FieldText(const KEqualizerBand& band, int32_t field);
    // v of a typed text; 0 .. 1 for every field.
    static double ParseField(int32_t field, const KString& text);
    static KString FieldName(int32_t band, int32_t field);

private:
    KEqualizerBase* equalizer;
    double sent[ParameterCount];
    bool hasSent[ParameterCount];
};
