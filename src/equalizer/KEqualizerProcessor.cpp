/*
 * Turns one snapshot of the parameters into a complete filter set and passes it to block
 * processing. Three preallocated sets rotate through the roles spare, ready and active, so handing
 * over a design exchanges pointers and copies no coefficients. A recompute refreshes the base
 * model, designs into the spare set, marks it ready, then makes it active under both locks. The
 * mode decides which section lists or gain table a set carries, and the bands append to those
 * lists through a shared running count.
 */
#include "equalizer/KEqualizerProcessor.h"

#include <algorithm>
#include <cmath>
#include <utility>

using KAudioFilters::Filter;

namespace
{

using Processor = KEqualizerProcessor<8, 1, 0>;

constexpr int32_t Capacity = KEqualizerSectionCapacity;

bool Append(Filter<double>* sections, int32_t& count, int32_t type, double gainDb, double frequency, double sampleRate,
            double q)
{
    // A full list is left as it is; the false result lets the harmonic loop in DesignBand stop
    // early.
    if (count >= Capacity)
        return false;
    sections[count++].SetParameters(type, gainDb, frequency, sampleRate, q);
    return true;
}

// An identical copy of the last section; its magnitude is applied twice.
void Duplicate(Filter<double>* sections, int32_t& count)
{
    // With a count of zero the copy would read in front of the array.
    if (count <= 0 || count >= Capacity)
        return;
    sections[count] = sections[count - 1];
    ++count;
}

// Both conditions matter: a negative band means nothing is soloed even while the option is on.
bool IsSolo(const Processor::DesignInputs& in) { return in.autoListenEnabled && in.autoListenBand >= 0; }

int32_t SoloBand(const Processor::DesignInputs& in)
{
    return std::clamp(in.autoListenBand, 0, KEqualizerBandCount - 1);
}

// The band-pass of the held auto-listen pointer.
void DesignAutoListen(const Processor::DesignInputs& in, Filter<double>* sections, int32_t& count)
{
    count = 0;
    Append(sections, count, KAudioFilters::BandPass, 0.0, in.autoListenFrequency, in.sampleRate,
           KEqualizerQFromNorm(in.autoListenWidth));
}

void DesignBands(const Processor::DesignInputs& in, Filter<double>* sections, int32_t& count, bool linearPhase)
{
    const bool solo = IsSolo(in);
    for (int32_t b = 0; b < KEqualizerBandCount; ++b)
    {
        // Solo only narrows the choice; the soloed band must still be enabled to produce sections.
        if (solo && b != SoloBand(in))
            continue;
        if (in.bands[b].enabled)
            Processor::DesignBand(in, b, in.bands[b], sections, count, linearPhase);
    }
}

}  // namespace

KEqualizerProcessor<8, 1, 0>::KEqualizerProcessor()
{
    for (auto& set : store)
        set = std::make_unique<KEqualizerFilterSet>();
    active = store[0].get();
    ready = store[1].get();
    spare = store[2].get();
    crossfadeWindow.Generate(2 * KEqualizerFilterSet::Crossfade, KSignalWindowHann, true);
}

KEqualizerProcessor<8, 1, 0>::~KEqualizerProcessor() = default;

void KEqualizerProcessor<8, 1, 0>::SetLock(KSynchronizer* pluginLock)
{
    // The release store pairs with the acquire load in GetLock. Null selects the processor's own
    // lock, so the pointer is never null.
    lock.store(pluginLock ? pluginLock : &ownLock, std::memory_order_release);
}

// ---------------------------------------------------------------- design

void KEqualizerProcessor<8, 1, 0>::NotifyHost(int32_t) {}

void KEqualizerProcessor<8, 1, 0>::UpdateGlobalFilters() { RecomputeFilters(); }

void KEqualizerProcessor<8, 1, 0>::RecomputeFilters()
{
    // The qualified call is essential: the virtual one would come straight back here and recurse
    // without end.
    KEqualizerBase::UpdateGlobalFilters();
    DesignFilters();
    InstallFilters();
}

KEqualizerProcessor<8, 1, 0>::DesignInputs KEqualizerProcessor<8, 1, 0>::GatherInputs() const
{
    DesignInputs in;
    GetBands(in.bands);
    in.sampleRate = sampleRate.load(std::memory_order_relaxed);
    in.mode = mode.load(std::memory_order_relaxed);
    const float w = wet.load(std::memory_order_relaxed);
    // NaN passes through clamp unchanged, so it is caught first and treated as fully wet.
    in.wet = std::isnan(w) ? 1.0f : std::clamp(w, 0.0f, 1.0f);
    in.upsampling = std::max(1, upsampling.load(std::memory_order_relaxed));
    in.autoListenEnabled = autoListenEnabled.load(std::memory_order_relaxed);
    in.autoListenBand = autoListenBand.load(std::memory_order_relaxed);
    in.autoListenActive = autoListenActive.load(std::memory_order_relaxed);
    in.autoListenFrequency = autoListenFrequency.load(std::memory_order_relaxed);
    in.autoListenWidth = autoListenWidth.load(std::memory_order_relaxed);
    return in;
}

void KEqualizerProcessor<8, 1, 0>::DesignFilters()
{
    // Inputs are gathered inside the lock, so a higher generation number also means a later
    // snapshot.
    KScopedLock design(designLock);
    const DesignInputs in = GatherInputs();
    DesignSet(in, *spare);
    spare->generation = ++designGeneration;
    // Serials unique across both sets and all designs: a channel's filter
    // state takes new taps whenever its section was redesigned, also when
    // the mode switches between the sets.
    for (int32_t j = 0; j < spare->sectionCount; ++j)
        spare->sections[j].serial = int32_t(++serialCounter);
    for (int32_t j = 0; j < spare->zeroPhaseCount; ++j)
        spare->zeroPhaseSections[j].serial = int32_t(++serialCounter);
    // A waiting design that was never installed becomes the spare here and is overwritten next
    // time. The active set takes no part, so blocks can go on using it.
    std::swap(spare, ready);
    readyPending = true;
}

void KEqualizerProcessor<8, 1, 0>::InstallFilters()
{
    // Plug-in lock first, then design lock; taking them the other way round could deadlock against
    // a caller already holding the plug-in lock.
    KScopedLock pluginGuard(GetLock());
    KScopedLock design(designLock);
    // After the swap, ready holds the older set: with active 4 and ready 5, active becomes 5 and
    // ready 4. If another thread has already installed the newest design, nothing is swapped.
    if (readyPending && ready->generation > active->generation)
        std::swap(active, ready);
    readyPending = false;
    changed.store(true, std::memory_order_relaxed);
}

void KEqualizerProcessor<8, 1, 0>::CopyActiveSet(KEqualizerFilterSet& out) const
{
    KScopedLock pluginGuard(GetLock());
    out = *active;
}

void KEqualizerProcessor<8, 1, 0>::DesignSet(const DesignInputs& in, KEqualizerFilterSet& set)
{
    set.Clear();
    set.sampleRate = in.sampleRate;
    set.mode = in.mode;
    set.fftSize = KEqualizerFilterSet::FFTSize;
    set.blockPrefix = KEqualizerFilterSet::BlockPrefix;
    set.crossfade = KEqualizerFilterSet::Crossfade;
    set.wet = in.wet;

    // Set 1 is built in every mode, because the FFT mode derives its gain table from it below.
    if (in.autoListenActive)
        DesignAutoListen(in, set.sections, set.sectionCount);
    else
        DesignBands(in, set.sections, set.sectionCount, false);

    switch (in.mode)
    {
    case KEqualizerModeNormal:
        // The ratio is already folded into the band gains.
        set.wet = 1.0f;
        break;
    case KEqualizerModeLinearPhase:
        if (in.autoListenActive)
            DesignAutoListen(in, set.zeroPhaseSections, set.zeroPhaseCount);
        else
            DesignBands(in, set.zeroPhaseSections, set.zeroPhaseCount, true);
        // The cutoff follows the rate before upsampling: 88200 Hz at factor 2 gives 44100 *
        // 0.4535, about 20 kHz.
        if (in.upsampling > 1)
            Append(set.zeroPhaseSections, set.zeroPhaseCount, KAudioFilters::LowPass, 0.0,
                   in.sampleRate / double(in.upsampling) * AntiAliasFraction, in.sampleRate, AntiAliasQ);
        break;
    case KEqualizerModeLinearPhaseFFT:
        KEqualizerComputeGainTable(set.sections, set.sectionCount, set.wet, set.gainTable.get());
        set.hasGainTable = true;
        break;
    default: break;
    }
}

void KEqualizerProcessor<8, 1, 0>::DesignBand(int32_t index, Filter* sections, int32_t& count, bool linearPhase) const
{
    const DesignInputs in = GatherInputs();
    // Must precede the access to in.bands; a bad index leaves the sections and count untouched.
    if (index < 0 || index >= KEqualizerBandCount)
        return;
    DesignBand(in, index, in.bands[index], sections, count, linearPhase);
}

void KEqualizerProcessor<8, 1, 0>::DesignBand(const DesignInputs& in, int32_t index, const Band& band, Filter* sections,
                                              int32_t& count, bool linearPhase)
{
    using namespace KAudioFilters;
    count = std::clamp(count, 0, Capacity);
    const int32_t type = band.type;
    const double fs = in.sampleRate;
    const double f0 = std::pow(10.0, band.logFrequency);
    double q = KEqualizerQFromNorm(band.q);
    double g = band.gainDb;
    // These gains take effect twice, through the backward and forward passes or through Duplicate,
    // so each section gets half the decibels. A peak outside linear phase is a single section and
    // keeps its full gain.
    if ((type == Peak && linearPhase) || type == LowShelf || type == HighShelf)
        g /= 2.0;
    if (in.mode == KEqualizerModeNormal)
    {
        const double w = std::clamp(double(in.wet), 0.0, 1.0);
        // Mixes dry and wet as amplitudes, not decibels: 6.02 dB at ratio 0.5 is 2 * 0.5 + 0.5 =
        // 1.5, or 3.52 dB. Ratio 0 gives 0 dB.
        g = 20.0 * std::log10(std::pow(10.0, g / 20.0) * w + (1.0 - w));
    }
    const bool harmonicType = type >= Peak && type <= HighShelf;
    // The added one is the band itself, so zero harmonics or order 0 still yields one section.
    const int32_t n = harmonicType ? std::clamp(band.harmonicsMaxCount, 0, KEqualizerHarmonicCount) + 1
                                   : std::clamp(band.order, 0, KEqualizerMaxOrder) + 1;

    if (IsSolo(in) && SoloBand(in) == index)
    {
        if (type >= LowPass && type <= BandPass)
        {
            for (int32_t i = 0; i < n; ++i)
                Append(sections, count, type, std::fabs(g), f0, fs, q);
        }
        else if (harmonicType || type == Notch || type == AllPass)
        {
            // H - 1: only what the band adds or removes is heard.
            const double G = 20.0 * std::log10(1.0 + std::pow(10.0, g / 20.0));
            if (Append(sections, count, type, G, f0, fs, q))
            {
                KAudioFilters::Filter<double>& s = sections[count - 1];
                // Subtracts the denominator from the numerator, giving H - 1 over the same poles.
                // The feedback terms are stored negated, hence the additions. With g at 6.02 dB
                // the peak is designed at amplitude 3 and ends at 2.
                s.b0 -= 1.0;
                s.b1 += s.negA1;
                s.b2 += s.negA2;
            }
        }
        return;
    }

    if (type < Peak || type > AllPass)
        return;
    double f = f0, gi = g;
    const double semitones = band.harmonicsSemitones;
    const bool octaves = std::fabs(semitones - 12.0) < 1e-50;
    for (int32_t i = 0; i < n; ++i)
    {
        // A disabled harmonic adds no section, yet gain and frequency still advance below, so
        // later harmonics keep their places.
        if (i == 0 || band.harmonicEnabled[i - 1])
        {
            if (!Append(sections, count, type, gi, f, fs, q))
                return;
            // Stands in for the second pass that set 2 gets from being run backward and forward.
            if (!linearPhase && type >= LowShelf)
                Duplicate(sections, count);
        }
        if (!harmonicType)
            continue;  // the order cascade: identical sections
        // Scales decibels: 6 dB at depth 0.5 continues with 3, then 1.5. Once the gain is
        // negligible the series ends.
        gi *= band.harmonicsDepth;
        if (std::fabs(gi) < 0.001)
            break;
        if (band.harmonicsLinear)
        {
            // Multiples of the base: 100 Hz continues at 200, 300, 400. Other spacings bend the
            // exponent, which is exactly 1 at 12 semitones. Q moves a tenth of the way to 20 each
            // step: 1, 2.9, 4.61.
            f = octaves ? f0 * double(i + 2) : f0 * std::pow(double(i + 2), std::pow(2.0, semitones / 12.0) - 1.0);
            q = q + (20.0 - q) * 0.1;
        }
        else
            f = octaves ? 2.0 * f : f * std::pow(2.0, semitones / 12.0);
        // Ends the series at half the sample rate; the negated form also stops on NaN.
        if (!(f < fs / 2.0))
            break;
    }
}
