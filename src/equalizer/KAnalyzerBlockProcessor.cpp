/*
 * Reduces a sequence of analyser rows to one row per curve, by averaging or by holding peaks.
 * Configure sizes the shared accumulator to N/2 values, Process folds a row into it, and GetResult
 * writes the current outcome to the caller's row without changing the state. Before Configure the
 * accumulator is empty, so Process ignores its rows and GetResult yields an empty one. The moving
 * average also keeps the rows themselves, since it must subtract each one again when it leaves the
 * span.
 */
#include "equalizer/KAnalyzerBlockProcessor.h"

#include <algorithm>
#include <new>

#include "platform/signal/KSignalVector.h"

void KAnalyzerSizeRow(KList<float>& row, int32_t n)
{
    // A negative size counts as 0.
    if (n < 0)
        n = 0;
    if (row.Count() > n)
        row.Truncate(n);
    else if (row.Count() < n)
        row.AddRepeated(n - row.Count(), 0.0f);
}

namespace
{

int32_t HalfSize(int32_t n) { return n > 0 ? n / 2 : 0; }

// Values of row that a processor of m values may use.
int32_t UsableCount(const KList<float>* row, int32_t m) { return std::min(row->Count(), m); }

// Gives an average a full-length row to return while it has seen no data, where dividing by the
// row count would divide by 0.
void WriteConstant(KList<float>* out, int32_t m, float value)
{
    KAnalyzerSizeRow(*out, m);
    KSignal::Set(value, out->Items(), m);
}

}  // namespace

// ---------------------------------------------------------------- Average

void KAnalyzerBlockProcessorAverage::Configure(int32_t frames, int32_t n, const double*)
{
    const int32_t m = HalfSize(n);
    frames = std::max(frames, 1);  // position wraps modulo frames
    // With n = 65536, m is 32768 and at most 2^24 / 32768 = 512 rows fit, so a request for 1000
    // becomes 512. The inner max keeps one row even when a single row exceeds the limit.
    if (m > 0)
        frames = int32_t(std::min<int64_t>(frames, std::max<int64_t>(1, MaxHistoryValues / m)));
    // Compared after the limit is applied; otherwise a span cut from 1000 to 512 rows would never
    // match and each call would discard the history.
    if (m == accumulator.Count() && frames == history.Count())
        return;
    KAnalyzerSizeRow(accumulator, m);
    // KAnalyzerSizeRow keeps the old values, which belong to the previous configuration, so they
    // are cleared here.
    KSignal::Zero(accumulator.Items(), m);
    filled = 0;
    position = 0;
    history.Clear();
    for (int32_t i = 0; i < frames; ++i)
    {
        auto* row = new KList<float>();
        // Added to the list before it is filled, so a failed allocation in AddRepeated does not
        // leave the row without an owner.
        history.Add(row);
        row->AddRepeated(m, 0.0f);
    }
}

void KAnalyzerBlockProcessorAverage::Reset()
{
    KSignal::Zero(accumulator.Items(), accumulator.Count());
    for (KList<float>* row : history)
        KSignal::Zero(row->Items(), row->Count());
    filled = 0;
    position = 0;
}

void KAnalyzerBlockProcessorAverage::Process(const KList<float>* row)
{
    const int32_t frames = history.Count();
    if (row == nullptr || frames == 0 || accumulator.Count() == 0)
        return;
    const int32_t m = accumulator.Count();
    const int32_t used = UsableCount(row, m);
    // position is the slot written longest ago, or a row of zeros until the history has filled, so
    // subtracting it is correct in both cases.
    KList<float>& oldest = *history[position];
    // The old row must leave the sum before its slot is overwritten. With a span of 3, the values
    // 1, 2, 3 sum to 6; a following 4 makes it 6 - 1 + 4 = 9, a mean of 3.
    KSignal::Sub(oldest.Items(), accumulator.Items(), m);
    KSignal::Add(row->Items(), accumulator.Items(), used);
    position = (position + 1) % frames;
    KSignal::Copy(row->Items(), oldest.Items(), used);
    // A short row leaves the rest of its bins at 0 in both places.
    KSignal::Zero(oldest.Items() + used, m - used);
    filled = std::min(filled + 1, frames);
}

void KAnalyzerBlockProcessorAverage::GetResult(KList<float>* out) const
{
    const int32_t m = accumulator.Count();
    if (filled <= 0)
    {
        WriteConstant(out, m, AverageFloor);
        return;
    }
    KAnalyzerSizeRow(*out, m);
    // Divides by the rows received, not by the span, so after 2 of 10 rows the result is the mean
    // of those 2.
    KSignal::MulConst(accumulator.Items(), 1.0f / float(filled), out->Items(), m);
}

// ---------------------------------------------------------------- AverageInfinite

void KAnalyzerBlockProcessorAverageInfinite::Configure(int32_t, int32_t n, const double*)
{
    const int32_t m = HalfSize(n);
    // The frame count is ignored, so a change of averaging time does not restart this average.
    if (m == accumulator.Count())
        return;
    KAnalyzerSizeRow(accumulator, m);
    KSignal::Zero(accumulator.Items(), m);
    count = 0;
}

void KAnalyzerBlockProcessorAverageInfinite::Reset()
{
    KSignal::Zero(accumulator.Items(), accumulator.Count());
    count = 0;
}

void KAnalyzerBlockProcessorAverageInfinite::Process(const KList<float>* row)
{
    if (row == nullptr || accumulator.Count() == 0)
        return;
    KSignal::Add(row->Items(), accumulator.Items(), UsableCount(row, accumulator.Count()));
    ++count;
}

void KAnalyzerBlockProcessorAverageInfinite::GetResult(KList<float>* out) const
{
    const int32_t m = accumulator.Count();
    if (count <= 0)
    {
        WriteConstant(out, m, AverageFloor);
        return;
    }
    KAnalyzerSizeRow(*out, m);
    KSignal::MulConst(accumulator.Items(), 1.0f / float(count), out->Items(), m);
}

// ---------------------------------------------------------------- Maximum

void KAnalyzerBlockProcessorMaximum::Configure(int32_t, int32_t n, const double* framesPerSecond)
{
    const int32_t m = HalfSize(n);
    if (m != accumulator.Count())
    {
        KAnalyzerSizeRow(accumulator, m);
        KSignal::Set(MaximumFloor, accumulator.Items(), m);
    }
    // One neper per second whatever the frame rate; without a rate nothing falls.
    const double fps = framesPerSecond != nullptr ? *framesPerSecond : 0.0;
    // Recomputed even when the size is unchanged, because the row rate can change alone. At 20
    // rows per second each row lowers the held values by 0.05. The comparison also sends negative
    // rates and not a number to 0.
    fall = fps > 1e-20 ? float(-1.0 / fps) : 0.0f;
}

void KAnalyzerBlockProcessorMaximum::Reset() { KSignal::Set(MaximumFloor, accumulator.Items(), accumulator.Count()); }

void KAnalyzerBlockProcessorMaximum::Process(const KList<float>* row)
{
    const int32_t m = accumulator.Count();
    if (row == nullptr || m == 0)
        return;
    // The fall is applied before the comparison so that a new peak enters at full height: a held
    // -2 falling by 0.05 becomes -2.05, which a new -3 leaves alone and a new -1 replaces.
    KSignal::AddConst(fall, accumulator.Items(), m);
    KSignal::MaxEvery(row->Items(), accumulator.Items(), UsableCount(row, m));
}

void KAnalyzerBlockProcessorMaximum::GetResult(KList<float>* out) const
{
    KAnalyzerSizeRow(*out, accumulator.Count());
    KSignal::Copy(accumulator.Items(), out->Items(), accumulator.Count());
}

// ---------------------------------------------------------------- MaximumInfinite

void KAnalyzerBlockProcessorMaximumInfinite::Configure(int32_t, int32_t n, const double*)
{
    const int32_t m = HalfSize(n);
    if (m == accumulator.Count())
        return;
    KAnalyzerSizeRow(accumulator, m);
    // Starts from the floor and not from 0, because 0 is the logarithm of magnitude 1 and would
    // hide quieter bins.
    KSignal::Set(MaximumFloor, accumulator.Items(), m);
}

void KAnalyzerBlockProcessorMaximumInfinite::Reset()
{
    KSignal::Set(MaximumFloor, accumulator.Items(), accumulator.Count());
}

void KAnalyzerBlockProcessorMaximumInfinite::Process(const KList<float>* row)
{
    const int32_t m = accumulator.Count();
    if (row == nullptr || m == 0)
        return;
    KSignal::MaxEvery(row->Items(), accumulator.Items(), UsableCount(row, m));
}

void KAnalyzerBlockProcessorMaximumInfinite::GetResult(KList<float>* out) const
{
    KAnalyzerSizeRow(*out, accumulator.Count());
    KSignal::Copy(accumulator.Items(), out->Items(), accumulator.Count());
}

// ---------------------------------------------------------------- factory

KAnalyzerBlockProcessor* KCreateAnalyzerBlockProcessor(int32_t kind)
{
    // The processor returned has no rows yet; Configure must run before it accumulates anything.
    switch (kind)
    {
    case KAnalyzerBlockProcessor::AverageInfinite: return new (std::nothrow) KAnalyzerBlockProcessorAverageInfinite();
    case KAnalyzerBlockProcessor::Maximum: return new (std::nothrow) KAnalyzerBlockProcessorMaximum();
    case KAnalyzerBlockProcessor::MaximumInfinite: return new (std::nothrow) KAnalyzerBlockProcessorMaximumInfinite();
    default: return new (std::nothrow) KAnalyzerBlockProcessorAverage();
    }
}
