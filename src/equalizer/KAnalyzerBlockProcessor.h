// The analyser's block processors: each turns the stream of analysed rows (N/2
// bin magnitudes as natural logarithms) into the one row a curve shows. Kinds:
// 0 moving average over a time span, 1 average since the last reset, 2 peak hold
// falling 1 neper per second, 3 peak hold since the last reset. Averaging
// logarithms is a geometric mean of the magnitudes, so the fall is linear in dB.
//
// [any thread & channel state's lock held] No processor locks.
// Configure allocates; Process, GetResult and Reset allocate nothing once the
// result row has the capacity of N/2 values.
#pragma once

#include <cstdint>

#include "core/KList.h"

class KAnalyzerBlockProcessor
{
public:
    // GetResult of an average before any row: ln(1e-10), the display floor.
    static constexpr float AverageFloor = -23.02585f;
    // GetResult of a maximum before any row: e^-400, effectively zero.
    static constexpr float MaximumFloor = -400.0f;

    enum Kind : int32_t
    {
        Average = 0,
        AverageInfinite = 1,
        Maximum = 2,
        MaximumInfinite = 3,
    };
    static constexpr int32_t KindCount = 4;

    virtual ~KAnalyzerBlockProcessor() = default;

    // [any thread & channel state's lock held] Prepares for rows of N/2 values;
    // frames is the number of rows the averaging time spans (values below 1
    // count as 1), framesPerSecond the rows per second of the level (null or
    // not positive: the peak hold does not fall). Reconfiguring with the same
    // sizes keeps what was accumulated.
    virtual void Configure(int32_t frames, int32_t n, const double* framesPerSecond) = 0;
    // Forgets the history.
    virtual void Reset() = 0;
    // Takes one row; only its first min(count, N/2) values are used.
    virtual void Process(const KList<float>* row) = 0;
    // out becomes the current result, N/2 values.
    virtual void GetResult(KList<float>* out) const = 0;

    // Values per row (N/2 after Configure, 0 before).
    int32_t RowSize() const { return accumulator.Count(); }

protected:
    KAnalyzerBlockProcessor() = default;

    KList<float> accumulator;
};

// Kind 0: the mean of the last `frames` rows, at a cost independent of frames.
// The history holds at most MaxHistoryValues values (64 MB): a span of more rows
// (long averaging at a high overlap and a large FFT) averages over fewer of them
// rather than exhausting memory.
class KAnalyzerBlockProcessorAverage final : public KAnalyzerBlockProcessor
{
public:
    static constexpr int64_t MaxHistoryValues = int64_t(1) << 24;

    void Configure(int32_t frames, int32_t n, const double* framesPerSecond) override;
    void Reset() override;
    void Process(const KList<float>* row) override;
    void GetResult(KList<float>* out) const override;

    int32_t HistoryLength() const { return history.Count(); }
    int32_t Filled() const { return filled; }
    int32_t Position() const { return position; }

private:
    KOwnedList<KList<float>> history;
    int32_t filled = 0;
    int32_t position = 0;
};

// Kind 1: the mean of every row since the last reset.
class KAnalyzerBlockProcessorAverageInfinite final : public KAnalyzerBlockProcessor
{
public:
    void Configure(int32_t frames, int32_t n, const double* framesPerSecond) override;
    void Reset() override;
    void Process(const KList<float>* row) override;
    void GetResult(KList<float>* out) const override;

    int32_t RowCount() const { return count; }

private:
    int32_t count = 0;
};

// Kind 2: peak hold; held values sink by `fall` per row.
class KAnalyzerBlockProcessorMaximum final : public KAnalyzerBlockProcessor
{
public:
    void Configure(int32_t frames, int32_t n, const double* framesPerSecond) override;
    void Reset() override;
    void Process(const KList<float>* row) override;
    void GetResult(KList<float>* out) const override;

    float Fall() const { return fall; }

private:
    float fall = 0.0f;
};

// Kind 3: the largest value of each bin since the last reset.
class KAnalyzerBlockProcessorMaximumInfinite final : public KAnalyzerBlockProcessor
{
public:
    void Configure(int32_t frames, int32_t n, const double* framesPerSecond) override;
    void Reset() override;
    void Process(const KList<float>* row) override;
    void GetResult(KList<float>* out) const override;
};

// A new, empty processor of kind (1, 2 or 3; any other value gives the moving
// average), owned by the caller; null when it cannot be allocated.
KAnalyzerBlockProcessor* KCreateAnalyzerBlockProcessor(int32_t kind);

// Sets the count of a float row to n (values kept, new ones 0); allocates only
// when the capacity is too small, or when the row shrinks.
void KAnalyzerSizeRow(KList<float>& row, int32_t n);
