// The processing core's resizable windows and per-channel delay lines, under the names the
// plug-in's processing uses for them.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "common/KAllocationCounter.h"
#include "common/KTestRandom.h"
#include "dsp/KFloatRingBuffer.h"
#include "dsp/KGainCompensation.h"

namespace
{

using Samples = std::vector<float>;

TEST(KResizableFloatArray, SetLengthTruncatesKeepsAtLeastOneAndStartsAfresh)
{
    struct Case
    {
        double x;
        int32_t length;
    };
    const Case cases[] = {
        {0.9, 1}, {0.0, 1},   {-3.0, 1},        {-0.5, 1},        {std::nan(""), 1},
        {1.0, 1}, {2.999, 2}, {17640.7, 17640}, {17640.0, 17640},
    };
    for (const Case& c : cases)
    {
        KResizableFloatArray window;
        // Some history first: SetLength must leave none of it behind.
        window.SetLength(5.0);
        const Samples loud(5, 3.0f);
        window.Add(loud.data(), 2);
        window.SetLength(c.x);
        EXPECT_EQ(window.Length(), c.length) << c.x;
        EXPECT_EQ(window.index, 0) << c.x;
        EXPECT_EQ(window.sum, 0.0) << c.x;
        EXPECT_DOUBLE_EQ(window.scale, 1.0 / c.length) << c.x;
        // A zeroed window: one value v gives the mean v / L, whatever slot it replaces.
        const float v = 2.0f;
        window.Add(&v, 1);
        EXPECT_DOUBLE_EQ(window.Mean(), 2.0 / c.length) << c.x;
    }
}

TEST(KResizableFloatArray, TheSameLengthAgainZeroesWithoutAllocating)
{
    KResizableFloatArray window;
    window.SetLength(0.4 * 44100.0);
    const Samples values = KTestRandom::Random(3000, 1, 0.0f, 1.0f);
    window.Add(values.data(), int32_t(values.size()));
    ASSERT_GT(window.Mean(), 0.0);
    KTestAllocations::Scope scope;
    window.SetLength(0.4 * 44100.0);
    const int64_t made = scope.Made();
    EXPECT_EQ(window.Length(), 17640);
    EXPECT_EQ(window.Mean(), 0.0);
    if (KTestAllocations::Available())
    {
        EXPECT_EQ(made, 0);
    }
}

// A ring of length m whose storage holds storage[] with the position at k, made through the
// public operations only.
KAudioFilters::Delay<float> RingHolding(const Samples& storage, int32_t k)
{
    const int32_t m = int32_t(storage.size());
    KAudioFilters::Delay<float> ring;
    ring.SetLength(m);
    Samples first = storage;
    ring.Push(first.data(), m);  // position 0 again
    ring.Push(storage.data(), k);
    return ring;
}

Samples Contents(const KAudioFilters::Delay<float>& ring) { return Samples(ring.Data(), ring.Data() + ring.Length()); }

Samples Peeked(const KAudioFilters::Delay<float>& ring)
{
    Samples out(size_t(ring.Length()));
    ring.Peek(out.data(), ring.Length());
    return out;
}

TEST(KAudioFiltersDelay, LinearizePutsTheOldestSampleFirst)
{
    struct Case
    {
        Samples storage;
        int32_t position;
        Samples linear;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, 1, {2, 3, 4, 1}},       {{1, 2, 3, 4}, 3, {4, 1, 2, 3}},
        {{1, 2, 3, 4}, 0, {1, 2, 3, 4}},  // already linear: nothing happens
        {{1, 2, 3, 4, 5}, 2, {3, 4, 5, 1, 2}}, {{9}, 0, {9}},
    };
    for (const Case& c : cases)
    {
        KAudioFilters::Delay<float> ring = RingHolding(c.storage, c.position);
        ASSERT_EQ(Contents(ring), c.storage);
        ASSERT_EQ(ring.Position(), c.position);
        ring.Linearize();
        EXPECT_EQ(Contents(ring), c.linear) << "position " << c.position;
        EXPECT_EQ(ring.Position(), 0);
        EXPECT_EQ(ring.Length(), int32_t(c.storage.size()));
    }
}

TEST(KAudioFiltersDelay, LinearizeKeepsWhatTheLineDelivers)
{
    // For every length and position: the samples in time order are the same before and
    // after, and the line goes on delaying exactly as an untouched twin does.
    for (int32_t m = 1; m <= 9; ++m)
        for (int32_t k = 0; k < m; ++k)
        {
            const Samples history = KTestRandom::Random(size_t(m), uint32_t(10 * m + k));
            KAudioFilters::Delay<float> ring = RingHolding(history, k);
            KAudioFilters::Delay<float> twin = RingHolding(history, k);
            const Samples before = Peeked(ring);
            ring.Linearize();
            EXPECT_EQ(Contents(ring), before) << m << "/" << k;
            EXPECT_EQ(Peeked(ring), before);
            Samples a = KTestRandom::Random(size_t(2 * m + 3), uint32_t(k + 1)), b = a;
            ring.Delay(a.data(), a.data(), int32_t(a.size()));
            twin.Delay(b.data(), b.data(), int32_t(b.size()));
            EXPECT_EQ(a, b) << m << "/" << k;
        }
}

TEST(KAudioFiltersDelay, LinearizeOfAnEmptyOrRepeatedLineIsHarmless)
{
    KAudioFilters::Delay<float> empty;
    empty.Linearize();
    EXPECT_EQ(empty.Length(), 0);
    EXPECT_EQ(empty.Position(), 0);

    KAudioFilters::Delay<float> ring = RingHolding({1, 2, 3, 4, 5, 6}, 4);
    ring.Linearize();
    const Samples once = Contents(ring);
    ring.Linearize();  // at position 0 now: nothing moves
    EXPECT_EQ(Contents(ring), once);
    // Grown once for its length, the storage serves the next linearisation without allocating.
    const Samples more = {7, 8, 9};
    ring.Push(more.data(), 3);
    KTestAllocations::Scope scope;
    ring.Linearize();
    const int64_t made = scope.Made();
    EXPECT_EQ(Contents(ring), (Samples{2, 3, 4, 7, 8, 9}));
    if (KTestAllocations::Available())
    {
        EXPECT_EQ(made, 0);
    }
}

}  // namespace
