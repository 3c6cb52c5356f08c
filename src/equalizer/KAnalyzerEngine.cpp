/*
 * Turns audio blocks into averaged spectrum curves of N display points. Samples are decimated,
 * gathered into overlapping frames per channel state and analysed into rows of magnitudes. The
 * block processors of a level average these rows until GetSpectrum reads them back. With super
 * resolution a frame also feeds the next level at half the rate, and GetSpectrum crossfades the
 * levels into one curve. Reconfigure sizes the buffers and must run before feeding has any effect.
 * The analyzer lock guards settings and the scratch rows used for reading, while each state's own
 * lock guards its processors, listeners and pending rows.
 */
#include "equalizer/KAnalyzerEngine.h"

#include <algorithm>
#include <cmath>

#include "core/KException.h"
#include "dsp/KEnvelopeComputer.h"
#include "equalizer/KAnalyzerFloatArrays.h"
#include "io/KClipboard.h"
#include "io/KXMLItem.h"
#include "platform/signal/KSignalMath.h"
#include "platform/signal/KSignalVector.h"
#include "ui/controls/KControl.h"

// ---------------------------------------------------------------- channel state

KAnalyzerListener::~KAnalyzerListener()
{
    // Takes the listener out of each state it registered with, one state's lock at a time.
    // Dropping the first registration on every pass, found in the state or not, is what ends the
    // loop.
    while (registrations.Count() > 0)
    {
        KAnalyzerChannelState* state = registrations[0];
        {
            KScopedLock hold(state->lock);
            const int index = state->listeners.IndexOf(this);
            if (index >= 0)
                state->listeners.RemoveAt(index);
        }
        registrations.RemoveAt(0);
    }
}

// Clears the back references in the listeners, so that their destructors do not reach for a dead
// state, and frees the processors it owns. No lock is taken: feeding must have ended before.
KAnalyzerChannelState::~KAnalyzerChannelState()
{
    for (KAnalyzerListener* listener : listeners)
    {
        const int index = listener->registrations.IndexOf(this);
        if (index >= 0)
            listener->registrations.RemoveAt(index);
    }
    for (auto& level : processors)
        for (KAnalyzerBlockProcessor*& p : level)
        {
            delete p;
            p = nullptr;
        }
}

// The link is kept on both sides, so that whichever object dies first can undo it. Null and a
// second registration of the same listener are ignored, so a frame is reported once per listener.
void KAnalyzerChannelState::AddListener(KAnalyzerListener* listener)
{
    KScopedLock hold(lock);
    if (listener && listeners.IndexOf(listener) < 0)
    {
        listeners.Add(listener);
        listener->registrations.Add(this);
    }
}

// HandOver walks the listeners under the same lock, so once this returns to another thread, no
// call from this state to the listener is still running. A listener that is not registered changes
// nothing.
void KAnalyzerChannelState::RemoveListener(KAnalyzerListener* listener)
{
    KScopedLock hold(lock);
    const int index = listeners.IndexOf(listener);
    if (index < 0)
        return;
    listeners.RemoveAt(index);
    const int registration = listener->registrations.IndexOf(this);
    if (registration >= 0)
        listener->registrations.RemoveAt(registration);
}

// ---------------------------------------------------------------- engine

template <class T, int N>
KSpectralAnalyzerT<T, N>::KSpectralAnalyzerT()
{
    KSignal::Zero(levelPoints, N);
}

template <class T, int N>
KSpectralAnalyzerT<T, N>::~KSpectralAnalyzerT() = default;

// The channel state owns the processor made here: ConfigureChannel, ReleaseLevel or the state's
// destructor deletes it.
template <class T, int N>
KAnalyzerBlockProcessor* KSpectralAnalyzerT<T, N>::CreateBlockProcessor(int32_t kind)
{
    return KCreateAnalyzerBlockProcessor(kind);
}

// Rows are at least ChunkSize long because FeedChannel works in chunks of that size, and at least
// n long because ProcessFrame filters up to a whole frame through levelScratch.
template <class T, int N>
void KSpectralAnalyzerT<T, N>::PrepareScratch(int32_t n)
{
    const int32_t size = std::max(ChunkSize, n);
    KAnalyzerSizeRow(decimationScratch, size);
    KAnalyzerSizeRow(levelScratch, size);
    KAnalyzerSizeRow(silence, ChunkSize);
    KSignal::Zero(silence.Items(), ChunkSize);
}

template <class T, int N>
void KSpectralAnalyzerT<T, N>::FeedChannel(KAnalyzerChannelState& state, const T* samples, int32_t count)
{
    // Before PrepareScratch has run the scratch is too short for a chunk, so blocks are ignored
    // until the analyser is configured.
    if (!samples || count <= 0 || decimationScratch.Count() < ChunkSize)
        return;
    while (count > 0)
    {
        const int32_t chunk = std::min(count, ChunkSize);
        if (decimationFactor > 1)
        {
            float* scratch = decimationScratch.Items();
            // The phase runs on across blocks, so blocks of any length decimate as one stream.
            const int32_t kept = Decimate(state.decimator, state.decimationPhase, samples, chunk, scratch, scratch);
            AppendToLevel0(state, scratch, kept);
        }
        else
            AppendToLevel0(state, samples, chunk);
        samples += chunk;
        count -= chunk;
    }
}

template <class T, int N>
void KSpectralAnalyzerT<T, N>::FeedChannelSilence(KAnalyzerChannelState& state, int32_t count)
{
    if (silence.Count() < ChunkSize)
        return;
    // Zeros take the same path as samples, so decimation keeps the time scale
    // and the decimation filter rings out as after a silent block.
    while (count > 0)
    {
        const int32_t chunk = std::min(count, ChunkSize);
        FeedChannel(state, silence.Items(), chunk);
        count -= chunk;
    }
}

// Fills the frame and analyses it each time it is full. ProcessFrame leaves the overlap in the
// buffer: with n = 2048 and an overlap of 1536 the first frame needs 2048 samples and each later
// one 512.
template <class T, int N>
void KSpectralAnalyzerT<T, N>::AppendToLevel0(KAnalyzerChannelState& state, const T* samples, int32_t count)
{
    KAnalyzerLevel& level = state.levels[0];
    const int32_t n = fftSize;
    if (n <= 0 || level.samples.Count() != n)
        return;  // not configured for this frame size
    while (count > 0)
    {
        // Never past the end of the frame; the rest of the block goes into the next one.
        const int32_t take = std::min(count, n - level.fill);
        KSignal::Copy(samples, level.samples.Items() + level.fill, take);
        level.fill += take;
        samples += take;
        count -= take;
        if (level.fill >= n)
            ProcessFrame(state, 0);
    }
}

// Scales down every bin that is not a clear peak. A peak lies above the threshold, with two rising
// bins before it and two falling after it: of 1, 2, 5, 3, 1 only the 5 is kept. Works on linear
// magnitudes, so it must run before the logarithm.
template <class T, int N>
void KSpectralAnalyzerT<T, N>::EmphasizePeaks(T* v, int32_t m) const
{
    if (m <= 0)
        return;
    const float top = KSignal::Max(v, m);
    // The threshold is relative to the row's largest bin: -40 dB gives 0.01 of it.
    const double threshold = double(top) * std::pow(10.0, peakDetectionThreshold / 20.0);
    // An amount of 0 gives a factor of 1, 0.5 gives 0.001 (-60 dB) and 1 gives 0.000001 (-120 dB).
    const float g = float(std::pow(1e-6, peakDetection));
    // Neighbours are compared as they were before scaling.
    float before2 = 0.0f, before1 = 0.0f;
    for (int32_t i = 0; i < m; ++i)
    {
        const float value = v[i];
        bool peak = false;
        // The first two and last two bins lack the neighbours for the test and are never peaks.
        // The bins to the right are still unscaled here; those to the left come from before1 and
        // before2.
        if (i >= 2 && i <= m - 3)
            peak = value > threshold && before2 < before1 && before1 < value && value > v[i + 1] && v[i + 1] > v[i + 2];
        if (!peak)
            v[i] = value * g;
        before2 = before1;
        before1 = value;
    }
}

// The caller must hold the state's lock. The processors take the row before the listeners are
// told, so a listener that reads an average finds this frame in it.
template <class T, int N>
void KSpectralAnalyzerT<T, N>::HandOver(KAnalyzerChannelState& state, int32_t k, const KList<float>& row)
{
    for (KAnalyzerBlockProcessor* p : state.processors[k])
        if (p)
            p->Process(&row);
    // Listeners follow level 0 only; the deeper levels run at their own, slower frame rates.
    if (k == 0)
        for (KAnalyzerListener* listener : state.listeners)
            listener->OnFrame(state);
}

// Analyses the full frame of level k, hands the row on and keeps the overlap for the next frame.
// It calls itself for the next level whenever the halved samples fill that level's frame.
template <class T, int N>
void KSpectralAnalyzerT<T, N>::ProcessFrame(KAnalyzerChannelState& state, int32_t k)
{
    KAnalyzerLevel& level = state.levels[k];
    const int32_t n = fftSize;
    const int32_t m = n / 2;
    // The fill must drop below n here too, or the loops that append samples would find no room and
    // never advance.
    if (n <= 0 || level.samples.Count() != n || magnitudes.Count() < m)
    {
        level.fill = 0;
        return;
    }
    // At least four samples of each frame are new, so every frame makes progress and the next
    // level gets at least two.
    const int32_t overlap = std::clamp(state.overlap, 0, n - 4);
    float* frame = level.samples.Items();

    // The new samples of this frame, at half the rate, feed the next level.
    if (state.superResolution && k < KAnalyzerChannelState::LevelCount - 1)
    {
        KAnalyzerLevel& next = state.levels[k + 1];
        if (next.samples.Count() == n && levelScratch.Count() >= n)
        {
            // After the first frame, the samples before the overlap's end went down with earlier
            // frames, so only the new ones are sent. With n = 2048 and an overlap of 1536, 512 new
            // samples become 256 for the next level, which so completes frames half as often.
            const int32_t h = (n - overlap) / 2;
            const float* source = frame + overlap;
            for (int32_t produced = 0; produced < h;)
            {
                const int32_t t = std::min(h - produced, n - next.fill);
                HalfBandDecimate(level.halfBand, source, 2 * t, levelScratch.Items(), next.samples.Items() + next.fill);
                next.fill += t;
                source += 2 * t;
                produced += t;
                // This must stay ahead of AnalyzeFrame below: the deeper level writes its result
                // into the same magnitudes row and has to be done with it before this level uses
                // it.
                if (next.fill >= n)
                    ProcessFrame(state, k + 1);
            }
        }
    }

    AnalyzeFrame(frame);
    float* v = magnitudes.Items();
    if (peakDetection > 1e-20)
        EmphasizePeaks(v, m);
    if (state.logarithmic)
    {
        // The floor keeps an empty bin finite at ln(1e-10), about -23, as a single -inf would
        // spoil an average of logarithms.
        KSignal::ThresholdLT(1e-10f, v, m);
        KSignal::Ln(v, m);
    }

    // Never wait for a reader: a row that meets the lock held waits for the next frame.
    if (state.lock.Lock(0) == 0)
    {
        // The row that had to wait goes first, so the processors get the frames in time order.
        if (level.hasPending)
        {
            level.hasPending = false;
            HandOver(state, k, level.pending);
        }
        HandOver(state, k, magnitudes);
        state.lock.Unlock();
    }
    else if (level.pending.Count() == m)
    {
        // There is room for one waiting row, and a newer one replaces it. Three frames in a row
        // that meet a held lock count as three deferred and two dropped.
        if (level.hasPending)
            ++state.framesDropped;
        KSignal::Copy(v, level.pending.Items(), m);
        level.hasPending = true;
        ++state.framesDeferred;
    }
    ++state.framesAnalysed[k];

    // Source and target overlap as soon as the overlap exceeds half a frame, hence a move and not
    // a copy.
    KSignal::Move(frame + n - overlap, frame, overlap);
    level.fill = overlap;
}

// Restarts a level: samples, filter states and the waiting row belong to the old frame size or
// rate and must not run into the new analysis. ConfigureChannel already holds this lock when it
// calls, so the lock has to be re-entrant.
template <class T, int N>
void KSpectralAnalyzerT<T, N>::ConfigureLevel(KAnalyzerChannelState& state, int32_t k, int32_t frames, int32_t n,
                                              const double* framesPerSecond)
{
    KScopedLock hold(state.lock);
    KAnalyzerLevel& level = state.levels[k];
    KAnalyzerSizeRow(level.samples, n);
    level.fill = 0;
    KAudioFilters::ReleaseStates(level.halfBand, KAnalyzerLevel::SectionCount);
    KAnalyzerSizeRow(level.pending, n / 2);
    level.hasPending = false;
    for (KAnalyzerBlockProcessor* p : state.processors[k])
        if (p)
            p->Configure(frames, n, framesPerSecond);
}

// With its sample row empty the level fails the size checks in ProcessFrame, and without
// processors GetSpectrum skips it.
template <class T, int N>
void KSpectralAnalyzerT<T, N>::ReleaseLevel(KAnalyzerChannelState& state, int32_t k)
{
    KScopedLock hold(state.lock);
    KAnalyzerLevel& level = state.levels[k];
    level.samples.Clear();
    level.fill = 0;
    level.pending.Clear();
    level.hasPending = false;
    for (KAnalyzerBlockProcessor*& p : state.processors[k])
    {
        delete p;
        p = nullptr;
    }
}

// Makes or deletes processors to match the wanted kinds and restarts the levels in use. Processors
// that stay are configured again rather than replaced. Nothing happens before the frame size is
// set.
template <class T, int N>
void KSpectralAnalyzerT<T, N>::ConfigureChannel(KAnalyzerChannelState& state, const KAnalyzerChannelParams& p)
{
    KScopedLock hold(state.lock);
    const int32_t n = fftSize;
    if (n <= 0)
        return;
    PrepareScratch(n);
    // Staying below 1 by 1/n keeps the divisor of the frame rate above zero; a value that is not
    // finite counts as no overlap.
    const double overlapFraction = std::isfinite(p.overlap) ? std::clamp(p.overlap, 0.0, 1.0 - 1.0 / n) : 0.0;
    state.averageLength = std::isfinite(p.averageLength) ? std::max(p.averageLength, 0.0) : 0.0;
    // Rounded down to a multiple of four, so the new part of a frame halves without a remainder.
    // For n = 2048 a fraction of 0.75 gives 1536.
    state.overlap = std::clamp(int32_t(std::trunc(n * overlapFraction)) & ~3, 0, n - 4);
    state.superResolution = p.superResolution;
    state.logarithmic = p.logarithmic;
    KAudioFilters::ReleaseStates(state.decimator, KAnalyzerLevel::SectionCount);
    state.decimationPhase = 0;

    const int32_t levels = p.superResolution ? KAnalyzerChannelState::LevelCount : 1;
    double rate = analysisRate;
    for (int32_t k = 0; k < levels; ++k)
    {
        for (int32_t kind = 0; kind < KAnalyzerChannelState::KindCount; ++kind)
        {
            KAnalyzerBlockProcessor*& processor = state.processors[k][kind];
            if (p.kinds[kind] && !processor)
                processor = CreateBlockProcessor(kind);
            else if (!p.kinds[kind] && processor)
            {
                delete processor;
                processor = nullptr;
            }
        }
        // At a rate of 48000, n = 2048 and an overlap of 0.75 this is 93.75 frames a second, so
        // 0.5 s of averaging spans 46 frames. The next level has half the rate and gets 23, which
        // covers about the same time.
        const double fps = rate / ((1.0 - overlapFraction) * n);
        const double spanned = std::trunc(fps * state.averageLength);
        // At least one frame even without averaging; the upper bound keeps the conversion to an
        // integer in range.
        const int32_t frames = int32_t(std::clamp(spanned, 1.0, 1e6));
        ConfigureLevel(state, k, frames, n, &fps);
        rate /= 2.0;
    }
    // Levels left over from an earlier super resolution setup are freed.
    for (int32_t k = levels; k < KAnalyzerChannelState::LevelCount; ++k)
        ReleaseLevel(state, k);
}

// Weights each bin by the original magnitudes at about two, three and four times its position, so
// bins with strong harmonics stand out against the harmonics themselves. Needs linear magnitudes;
// the row's maximum is restored at the end.
template <class T, int N>
void KSpectralAnalyzerT<T, N>::Deharmonize(T* v, int32_t n, double amount)
{
    if (!(amount > 1e-10) || n <= 0)
        return;
    const float m0 = KSignal::Max(v, n);
    // A nearly silent row stays as it is.
    if (!(m0 > 1e-5f))
        return;
    KAnalyzerSizeRow(deharmonizeScratch, n);
    const float* r = deharmonizeScratch.Items();
    KSignal::Copy(v, deharmonizeScratch.Items(), n);
    // The share of a bin that survives without harmonics, per pass: an amount of 0.1 leaves
    // 0.9^16, about 0.19, and 1 leaves nothing.
    const float e = float(std::pow(1.0 - std::min(amount, 1.0), 16.0));
    for (int32_t h = 2; h <= 4; ++h)
    {
        // Bin 1 is the base of the mapping: for h = 2, bins 1, 2 and 3 read bins 1, 3 and 5 of the
        // untouched copy. With n = 1024 this reaches bin 512; the bins above have no partner
        // inside the row and keep only the share e.
        int32_t j = 1;
        for (; 1 + int64_t(j - 1) * h < n && j < n; ++j)
            v[j] *= e + (1.0f - e) * r[1 + (j - 1) * h];
        v[0] *= e;
        for (; j < n; ++j)
            v[j] *= e;
    }
    // Skipped when the passes left nothing, as the division would have no usable divisor.
    const float m1 = KSignal::Max(v, n);
    if (m1 > 1e-20f)
        KSignal::MulConst(m0 / m1, v, n);
}

// Weights a level's logarithmic values where it meets its neighbours. The range in which level k
// fades out is the one in which level k - 1 fades in, and both ramps use the same count, so the
// weights add up to 1: for five points 0, 0.2, 0.4 and so on against 1, 0.8, 0.6.
template <class T, int N>
void KSpectralAnalyzerT<T, N>::CrossfadeLevel(T* values, int32_t k) const
{
    const int32_t* b = Breakpoints;
    if (k < LevelCount - 1)
    {
        const int32_t from = b[k + 2], to = b[k + 1];
        const int32_t count = to - from + 1;
        KFloatArrayRamp(values + from, values + from, count, 0.0f, 1.0f / float(count));
    }
    if (k >= 1)
    {
        const int32_t from = b[k + 1], to = b[k];
        const int32_t count = to - from + 1;
        KFloatArrayRamp(values + from, values + from, count, 1.0f, -1.0f / float(count));
    }
}

// Reads one kind's average as linear magnitudes on the N display points; without a usable result
// the output stays zero. The row and point buffers are shared by both channels, so calls must not
// overlap: OnCompareCopy holds the analyzer lock around it. Frames that finish meanwhile are
// deferred, not blocked.
template <class T, int N>
void KSpectralAnalyzerT<T, N>::GetSpectrum(KAnalyzerChannelState& state, T* out, int32_t kind, double deharmonize)
{
    KSignal::Zero(out, N);
    if (kind < 0 || kind >= KAnalyzerChannelState::KindCount)
        return;
    KScopedLock hold(state.lock);
    const int32_t m = fftSize / 2;
    if (m <= 0)
        return;
    auto readLevel = [&](int32_t k) -> bool {
        KAnalyzerBlockProcessor* p = state.processors[k][kind];
        // A processor still set up for another frame size counts as having no result.
        if (!p || p->RowSize() != m)
            return false;
        p->GetResult(&resultRow);
        if (resultRow.Count() < m)
            return false;
        // The average was taken over logarithms; the harmonic weighting and the mapping need
        // linear values.
        if (state.logarithmic)
            KSignal::Exp(resultRow.Items(), m);
        Deharmonize(resultRow.Items(), m, deharmonize);
        return true;
    };

    if (!state.superResolution)
    {
        if (readLevel(0))
            mainMapper.MapToDisplay(resultRow.Items(), out, true);
        return;
    }
    bool any = false;
    for (int32_t k = 0; k < LevelCount; ++k)
    {
        if (!readLevel(k))
            continue;
        any = true;
        KSignal::Zero(levelPoints, N);
        const int32_t start = SegmentStarts[k], end = SegmentEnds[k];
        levelMappers[k].MapToDisplay(resultRow.Items(), levelPoints + start, true);
        KSignal::ThresholdLT(1e-10f, levelPoints, N);  // ln of 0 would be -inf
        KSignal::Ln(levelPoints, N);
        KSignal::ThresholdLT(LogFloor, levelPoints, N);
        CrossfadeLevel(levelPoints, k);
        // Weighted logarithms are added, so the blend is geometric: 0.1 and 0.4 at equal weights
        // give 0.2, not 0.25.
        KSignal::Add(levelPoints + start, out + start, end - start + 1);
    }
    // Without any level the output is still zero, and the exponential would turn that into a line
    // at 1.
    if (any)
        KSignal::Exp(out, N);
}

// The plain analyser leaves the values alone; the advanced one multiplies in its compensation
// curve.
template <class T, int N>
void KSpectralAnalyzerT<T, N>::ApplyPrefilterCompensation(T*)
{
}

// ---------------------------------------------------------------- advanced

template <class T, int N>
KSpectralAnalyzerAdvancedT<T, N>::KSpectralAnalyzerAdvancedT()
{
    KSignal::Set(1.0f, compensation, N);
    KAnalyzerSizeRow(mixScratch, Base::ChunkSize);
}

template <class T, int N>
KSpectralAnalyzerAdvancedT<T, N>::~KSpectralAnalyzerAdvancedT() = default;

// Looks at the applied switches, not the settings, so a switch that has just been changed counts
// only after Reconfigure has prepared the channels. Freeze works at once and keeps the averages as
// they are.
template <class T, int N>
bool KSpectralAnalyzerAdvancedT<T, N>::Gate() const
{
    return (appliedEnabled || appliedSonogram) && GetDisplay() != nullptr && !Freeze;
}

// Routes a block to the channel states by the applied mode. State B is fed only in the left and
// right mode, the one for which Reconfigure sets it up.
template <class T, int N>
void KSpectralAnalyzerAdvancedT<T, N>::FeedAnalyzer(T** channels, int32_t count, int32_t channelCount)
{
    if (!Gate() || !channels || count <= 0 || channelCount <= 0)
        return;
    // One missing channel drops the whole block.
    for (int32_t c = 0; c < channelCount; ++c)
        if (!channels[c])
            return;
    // Peak detection takes effect at the next frame.
    this->peakDetection = PeakDetection;
    this->peakDetectionThreshold = PeakDetectionThreshold;

    // A single channel goes to state A in every mode, as there is no second one to choose or mix.
    if (channelCount == 1)
    {
        this->FeedChannel(stateA, channels[0], count);
        return;
    }
    switch (appliedChannelMode)
    {
    case KAnalyzerChannelLeft: this->FeedChannel(stateA, channels[0], count); break;
    case KAnalyzerChannelRight: this->FeedChannel(stateA, channels[1], count); break;
    case KAnalyzerChannelMix:
    {
        if (mixScratch.Count() < Base::ChunkSize)
            return;
        float* mix = mixScratch.Items();
        // The mix is the mean of all channels, so six equal channels give the level of one.
        const float k = channelCount == 2 ? 0.5f : 1.0f / float(channelCount);
        for (int32_t done = 0; done < count;)
        {
            const int32_t chunk = std::min(count - done, Base::ChunkSize);
            KSignal::MulConst(channels[0] + done, k, mix, chunk);
            for (int32_t c = 1; c < channelCount; ++c)
                KSignal::AddProductConst(channels[c] + done, k, mix, chunk);
            this->FeedChannel(stateA, mix, chunk);
            done += chunk;
        }
        break;
    }
    case KAnalyzerChannelLeftAndRight:
        this->FeedChannel(stateA, channels[0], count);
        this->FeedChannel(stateB, channels[1], count);
        break;
    default: break;
    }
}

// Passes the same gate as audio, so silence does not move a frozen or switched off analysis.
template <class T, int N>
void KSpectralAnalyzerAdvancedT<T, N>::FeedSilence(int32_t count)
{
    if (!Gate() || count <= 0)
        return;
    this->FeedChannelSilence(stateA, count);
    if (appliedChannelMode == KAnalyzerChannelLeftAndRight)
        this->FeedChannelSilence(stateB, count);
}

// Turns the prefilter curve in dB into one factor per display point. The active flag is set last,
// so each early return leaves a neutral curve that is not applied.
template <class T, int N>
void KSpectralAnalyzerAdvancedT<T, N>::BuildCompensation()
{
    compensationActive = false;
    KSignal::Set(1.0f, compensation, N);
    if (!(Depth > 1e-20) || Prefilter.AllValuesEqual(0.0))
        return;
    const double x0 = Prefilter.xMin, x1 = Prefilter.xMax;
    try
    {
        KEnvelopeComputer computer(Prefilter);
        // Samples N points from x0 in steps of 1/N of the range; the last lies one step before x1.
        computer.FillBlockFloat(compensation, x0, (x1 - x0) / N, N);
    }
    catch (const KException&)
    {
        // The failed computation may have filled part of the row.
        KSignal::Set(1.0f, compensation, N);
        return;
    }
    // 10^(-Depth · dB / 20).
    KNegateFloats(compensation, N);
    // The constant is ln(10) / 20. At a depth of 1 a prefilter value of +6 dB gives exp(-0.69),
    // about 0.5.
    KSignal::MulConst(float(Depth * 0.115129255), compensation, N);
    KSignal::Exp(compensation, N);
    compensationActive = true;
}

template <class T, int N>
void KSpectralAnalyzerAdvancedT<T, N>::ApplyPrefilterCompensation(T* values)
{
    if ((appliedEnabled || appliedSonogram) && compensationActive)
        KSignal::Mul(compensation, values, N);
}

// Carries the settings into the analysis under the analyzer lock. With rebuild the channels are
// configured anew, which restarts their frames; without it only the setup, the compensation and
// the display flags follow.
template <class T, int N>
void KSpectralAnalyzerAdvancedT<T, N>::Reconfigure(double inputRate, bool rebuild)
{
    KScopedLock hold(analyzerLock);
    ++reconfigureCount[rebuild ? 1 : 0];
    ClampSettings();
    // Super resolution has a fixed frame size because its levels supply the finer low end.
    // Otherwise a power of 11 gives 2048. The settings must be clamped before this shift.
    const int32_t n = SuperResolution ? 2048 : int32_t(1) << FFTSizePow;
    if (WindowType != this->windowType)
        this->SetWindowType(WindowType);
    this->SetupAnalysis(inputRate, n, KAnalyzerRateSetup::DefaultHighestFrequency, TimeResolution);
    this->PrepareScratch(n);
    const bool on = Enabled || SonogramEnabled;
    if (on)
        BuildCompensation();

    if (rebuild)
    {
        KAnalyzerChannelParams params;
        params.averageLength = AverageLength;
        // A power of 0 means no overlap, 1 means half a frame and 2 means 0.75.
        params.overlap = 1.0 - 1.0 / double(int64_t(1) << OverlapPow);
        params.superResolution = SuperResolution != 0;
        params.logarithmic = true;
        for (int32_t kind = 0; kind < KindCount; ++kind)
        {
            params.kinds[kind] = Enabled && Kinds[kind].Enabled;
            appliedKinds[kind] = params.kinds[kind];
        }
        // The sonogram draws on kind 0. This comes after appliedKinds is stored, so the processor
        // runs without its curve counting as switched on.
        if (SonogramEnabled)
            params.kinds[0] = true;
        appliedChannelMode = AnalyzerChannelMode;
        if (on)
        {
            this->ConfigureChannel(stateA, params);
            if (appliedChannelMode == KAnalyzerChannelLeftAndRight)
                this->ConfigureChannel(stateB, params);
        }
        for (int32_t kind = 0; kind < KindCount; ++kind)
        {
            curveVisible[0][kind] = Enabled && Kinds[kind].Enabled;
            curveVisible[1][kind] = curveVisible[0][kind] && appliedChannelMode == KAnalyzerChannelLeftAndRight;
        }
        sonogramVisible = SonogramEnabled != 0;
    }
    // Set after the channels are configured, so the gate opens on buffers that already fit.
    appliedEnabled = Enabled != 0;
    appliedSonogram = SonogramEnabled != 0;
    comparisonVisible = ComparisonEnable != 0;
    ApplyDisplaySettings();
}

// Changes only the bottom of the shown range, so it needs no rebuild of the channels.
template <class T, int N>
void KSpectralAnalyzerAdvancedT<T, N>::ApplyDisplaySettings()
{
    this->bottomLevel = double(std::clamp(ResolutiondB, MinResolutiondB, MaxResolutiondB));
}

template <class T, int N>
void KSpectralAnalyzerAdvancedT<T, N>::OnReset(KOnClickParams*)
{
    KGuarded("OnReset", [&] { ResetAnalysis(); });
}

template <class T, int N>
void KSpectralAnalyzerAdvancedT<T, N>::OnTimeResolutionChanged()
{
    KGuarded("OnTimeResolutionChanged", [&] {
        KScopedLock hold(analyzerLock);
        this->SetTimeResolution(TimeResolution);
    });
}

// Empties the averages but keeps buffers and settings. The analyzer lock comes before the state
// lock, as in Reconfigure and OnCompareCopy; another order could deadlock with them.
template <class T, int N>
void KSpectralAnalyzerAdvancedT<T, N>::ResetAnalysis()
{
    try
    {
        KScopedLock hold(analyzerLock);
        for (KAnalyzerChannelState* state : {&stateA, &stateB})
        {
            KScopedLock holdState(state->lock);
            for (auto& level : state->processors)
                for (KAnalyzerBlockProcessor* p : level)
                    if (p)
                        p->Reset();
            // A waiting row from before the reset would otherwise enter the fresh averages with
            // the next frame.
            for (KAnalyzerLevel& level : state->levels)
                level.hasPending = false;
        }
    }
    catch (const KException&)
    {
        // A reset that cannot take the lock leaves the averages as they are.
    }
}

// ---------------------------------------------------------------- comparison clipboard, handlers

template <class T, int N>
void KSpectralAnalyzerAdvancedT<T, N>::CopyCurveToClipboard(const T* values)
{
    // KAnalyzerStoreCurve serves both directions, writing here and reading in PasteComparison, and
    // so takes an array it may change.
    T copy[N];
    std::copy(values, values + N, copy);
    KXMLItem root{KString(KClipboardAnalyzerSpectrum)};
    KAnalyzerStoreCurve(copy, true, root);
    KClipboardPutXML(KRegisterClipboardFormat(KString(KClipboardAnalyzerResults)), root);
}

template <class T, int N>
void KSpectralAnalyzerAdvancedT<T, N>::PasteComparison(T* destination)
{
    // The clipboard is outside input: only a payload of exactly N values counts; a clipboard
    // without the format or with data that does not parse gives the flat zero curve.
    KXMLItem element{KString(KClipboardAnalyzerSpectrum)};
    bool read = false;
    try
    {
        read = KClipboardGetXML(KRegisterClipboardFormat(KString(KClipboardAnalyzerResults)), element);
    }
    catch (const KException&)
    {
        read = false;
    }
    KXMLItem empty{KString(KClipboardAnalyzerSpectrum)};
    T curve[N];
    KAnalyzerStoreCurve(curve, false, read ? element : empty);
    {
        // The display reads the curve under the lock: it never sees half a paste.
        KScopedLock hold(analyzerLock);
        std::copy(curve, curve + N, destination);
        ComparisonEnable = 1;
    }
    // No rebuild: the comparison curve needs its visibility flag only, and the running averages go
    // on.
    Reconfigure(this->InputRate(), false);
}

template <class T, int N>
void KSpectralAnalyzerAdvancedT<T, N>::OnCompareCopy(KOnClickParams* params)
{
    KGuarded("OnCompareCopy", [&] {
        T buffer[N];
        {
            KScopedLock hold(analyzerLock);
            int32_t kind = -1;
            // The kind comes from the sender's tag; a sender without one copies the first kind
            // that is switched on.
            const KAnalyzerKindTag* tag = nullptr;
            if (params != nullptr && params->sender != nullptr)
                tag = params->sender->GetTags().template FindAs<KAnalyzerKindTag>(0);
            if (tag != nullptr)
                kind = tag->kind;
            else
                for (int32_t k = 0; k < KindCount && kind < 0; ++k)
                    if (Kinds[k].Enabled)
                        kind = k;
            // Leaves the whole handler, so the clipboard keeps its old content.
            if (kind < 0 || kind >= KindCount || !Kinds[kind].Enabled)
                return;
            std::fill(buffer, buffer + N, T(0));
            // State A only, in every channel mode.
            this->GetSpectrum(stateA, buffer, kind, KAnalyzerSettings::Deharmonize);
        }
        // The clipboard is served outside the lock, so audio blocks never wait for it.
        CopyCurveToClipboard(buffer);
    });
}

template <class T, int N>
void KSpectralAnalyzerAdvancedT<T, N>::OnComparePaste(KOnClickParams*)
{
    KGuarded("OnComparePaste", [&] { PasteComparison(ComparisonData); });
}

template <class T, int N>
void KSpectralAnalyzerAdvancedT<T, N>::OnEnable(KOnClickParams*)
{
    KGuarded("OnEnable", [&] { Reconfigure(this->InputRate(), true); });
}

template <class T, int N>
void KSpectralAnalyzerAdvancedT<T, N>::OnEnableMicroSonogram(KOnClickParams* params)
{
    KGuarded("OnEnableMicroSonogram", [&] {
        {
            // Reconfigure takes the lock itself, so this one is held just for the flag.
            KScopedLock hold(analyzerLock);
            Enabled = 1;
        }
        Reconfigure(this->InputRate(), true);
        // The "Analyzer" switch shows the flag just set.
        RefreshToolbarSwitches(params != nullptr && params->sender != nullptr ? params->sender->GetParent() : nullptr);
    });
}

template <class T, int N>
void KSpectralAnalyzerAdvancedT<T, N>::OnSonogramEnable(KOnClickParams*)
{
    KGuarded("OnSonogramEnable", [&] { Reconfigure(this->InputRate(), true); });
}

template <class T, int N>
void KSpectralAnalyzerAdvancedT<T, N>::PostSettingsRefresh()
{
    // Only the caller that finds the flag clear posts, so repeated requests collapse into one
    // waiting event.
    if (settingsRefreshPending.exchange(true))
        return;
    KOnNotifyParams record;
    // Nobody to run it (no event processor): no window shows the settings either.
    if (!settingsRefreshEvent.Post(record))
        settingsRefreshPending.store(false);
}

template <class T, int N>
void KSpectralAnalyzerAdvancedT<T, N>::SetSettingsWindowOpener(SettingsWindowOpener opener)
{
    settingsWindowOpener = opener;
}

// Does nothing until an opener has been set.
template <class T, int N>
void KSpectralAnalyzerAdvancedT<T, N>::ShowSettingsWindow(KControl* owner, bool full)
{
    if (settingsWindowOpener != nullptr)
        settingsWindowOpener(*this, owner, full);
}

template <class T, int N>
void KSpectralAnalyzerAdvancedT<T, N>::OnShowSettings(KOnClickParams* params)
{
    KGuarded("OnShowSettings", [&] {
        ShowSettingsWindow(nullptr, false);
        // The window changed the flags themselves.
        RefreshToolbarSwitches(params != nullptr && params->sender != nullptr ? params->sender->GetParent() : nullptr);
    });
}

template <class T, int N>
void KSpectralAnalyzerAdvancedT<T, N>::OnShowSettingsFull(KOnClickParams* params)
{
    KGuarded("OnShowSettingsFull", [&] {
        ShowSettingsWindow(nullptr, true);
        RefreshToolbarSwitches(params != nullptr && params->sender != nullptr ? params->sender->GetParent() : nullptr);
    });
}

// The member definitions live in this source file, so another sample type or point count needs its
// own pair of lines here to link.
template class KSpectralAnalyzerT<float, 1024>;
template class KSpectralAnalyzerAdvancedT<float, 1024>;
