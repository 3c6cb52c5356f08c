/*
 * Checks the four ways of condensing successive analyser rows into one: moving average, average
 * since reset, falling peak hold and peak since reset, created by the factory as kinds 0 to 3. A
 * processor is first given a frame count, a transform size N and an optional pointer to the frame
 * rate through Configure; Process then takes rows of N/2 values and GetResult reads the outcome.
 * The values are natural logarithms of magnitudes, so one neper is a factor of e. The last two
 * tests depend on the allocation counter and skip where it cannot count.
 */
#include "equalizer/KAnalyzerBlockProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "common/KAllocationCounter.h"

namespace
{

using Processor = std::unique_ptr<KAnalyzerBlockProcessor>;

Processor Make(int kind) { return Processor(KCreateAnalyzerBlockProcessor(kind)); }

KList<float> Row(const std::vector<float>& values)
{
    KList<float> row;
    for (float v : values)
        row.Add(v);
    return row;
}

KList<float> Flat(int m, float value)
{
    KList<float> row;
    row.AddRepeated(m, value);
    return row;
}

// Copies the result list into a vector, so that tests can compare whole rows with one EXPECT_EQ.
std::vector<float> Result(const KAnalyzerBlockProcessor& p)
{
    KList<float> out;
    p.GetResult(&out);
    return std::vector<float>(out.begin(), out.end());
}

}  // namespace

TEST(KAnalyzerBlockProcessor, FactoryMapsKindsAndDefaultsToTheMovingAverage)
{
    struct Case
    {
        int kind;
        const char* expected;
    } cases[] = {{0, "avg"}, {1, "inf"}, {2, "max"}, {3, "maxinf"}, {-1, "avg"}, {4, "avg"}, {1000, "avg"}};
    for (const Case& c : cases)
    {
        Processor p = Make(c.kind);
        ASSERT_NE(p, nullptr);
        // A dynamic_cast to a class also succeeds for objects derived from it. The two infinite
        // classes are therefore asked for before the plain ones, and the answer stays right even
        // where one inherits from the other.
        const char* got = dynamic_cast<KAnalyzerBlockProcessorAverageInfinite*>(p.get())   ? "inf"
                          : dynamic_cast<KAnalyzerBlockProcessorMaximumInfinite*>(p.get()) ? "maxinf"
                          : dynamic_cast<KAnalyzerBlockProcessorMaximum*>(p.get())         ? "max"
                          : dynamic_cast<KAnalyzerBlockProcessorAverage*>(p.get())         ? "avg"
                                                                                           : "?";
        EXPECT_STREQ(got, c.expected) << "kind " << c.kind;
        EXPECT_EQ(p->RowSize(), 0) << "a new processor is empty";
    }
}

TEST(KAnalyzerBlockProcessor, ResultsBeforeAnyRowAreTheFloors)
{
    const double fps = 43.0;
    for (int kind = 0; kind < 4; ++kind)
    {
        Processor p = Make(kind);
        p->Configure(4, 8, &fps);
        const std::vector<float> r = Result(*p);
        ASSERT_EQ(r.size(), 4u) << "N/2 values";
        // Kinds 0 and 1 are the averages, whose floor is ln(1e-10). The peak holds start at -400,
        // far below any row value used here, so the first row replaces it.
        const float floor = kind < 2 ? -23.02585f : -400.0f;
        for (float v : r)
            EXPECT_FLOAT_EQ(v, floor) << "kind " << kind;
    }
    EXPECT_NEAR(KAnalyzerBlockProcessor::AverageFloor, std::log(1e-10), 1e-5);
}

TEST(KAnalyzerBlockProcessor, MovingAverageOfAPartlyFilledHistoryDividesByTheRowsSeen)
{
    auto p = Make(0);
    // N = 4 gives rows of two values, the length of the rows built below.
    p->Configure(4, 4, nullptr);
    KList<float> first = Row({1, 2});
    p->Process(&first);
    KList<float> second = Row({3, -6});
    p->Process(&second);
    const std::vector<float> r = Result(*p);
    EXPECT_FLOAT_EQ(r[0], 2.0f);   // (1 + 3) / 2, not / 4
    EXPECT_FLOAT_EQ(r[1], -2.0f);  // (2 - 6) / 2
}

TEST(KAnalyzerBlockProcessor, MovingAverageForgetsRowsOlderThanItsSpan)
{
    auto p = Make(0);
    p->Configure(3, 2, nullptr);
    const float rows[] = {100, 1, 2, 3, 4, 5};
    for (float v : rows)
    {
        KList<float> row = Flat(1, v);
        p->Process(&row);
    }
    EXPECT_FLOAT_EQ(Result(*p)[0], 4.0f);  // mean of 3, 4, 5
    auto& avg = dynamic_cast<KAnalyzerBlockProcessorAverage&>(*p);
    // The fill count stops at the ring's length, while the position wraps: after 6 rows it is 6
    // mod 3 = 0.
    EXPECT_EQ(avg.Filled(), 3);
    EXPECT_EQ(avg.Position(), 0);  // 6 rows into a ring of 3
}

TEST(KAnalyzerBlockProcessor, MovingAverageStaysExactOverALongRun)
{
    // The running sum subtracts what it added: after many rows it still equals the
    // mean of the last rows.
    auto p = Make(0);
    const int frames = 7;
    p->Configure(frames, 2, nullptr);
    std::vector<float> seen;
    uint32_t x = 12345;
    for (int i = 0; i < 20000; ++i)
    {
        x = x * 214013u + 2531011u;
        // Takes 15 bits of the generator, 0 to 32767, and maps them to -23 to 0, about the range
        // from the average floor up to full scale. The fixed seed makes each run see the same
        // rows.
        const float v = -23.0f + 23.0f * float((x >> 16) & 0x7FFF) / 32767.0f;
        seen.push_back(v);
        KList<float> row = Flat(1, v);
        p->Process(&row);
    }
    // The reference is summed afresh in double from the last 7 values, so it shares no rounding
    // with the processor's running sum. The tolerance of 2e-3 covers what 20000 single-precision
    // updates may leave behind.
    double mean = 0;
    for (int i = 0; i < frames; ++i)
        mean += seen[seen.size() - 1 - i];
    mean /= frames;
    EXPECT_NEAR(Result(*p)[0], mean, 2e-3);
}

TEST(KAnalyzerBlockProcessor, AveragingLengthBelowOneStillAveragesOneRow)
{
    // Lengths 0 and -5 act as 1, so the second row replaces the first entirely: 5 and 7 come out,
    // not the means 3 and 4.5.
    for (int frames : {0, -5})
    {
        auto p = Make(0);
        p->Configure(frames, 4, nullptr);
        KList<float> a = Row({1, 2}), b = Row({5, 7});
        p->Process(&a);
        p->Process(&b);
        EXPECT_EQ(Result(*p), (std::vector<float>{5, 7})) << "frames " << frames;
    }
}

TEST(KAnalyzerBlockProcessor, MovingAverageHistoryIsBoundedInMemory)
{
    // One second at 96 kHz with a hop of 16 samples and N = 2^18 would be 6000 rows
    // of 131072 values (3 GB): the history keeps at most 2^24 values.
    auto p = Make(0);
    p->Configure(6000, 1 << 18, nullptr);
    auto& avg = dynamic_cast<KAnalyzerBlockProcessorAverage&>(*p);
    // Rows of 2^17 values leave room for 2^24 / 2^17 = 128 of them.
    EXPECT_EQ(avg.HistoryLength(), 128);
    EXPECT_EQ(avg.RowSize(), 1 << 17);
    p->Configure(6000, 4096, nullptr);  // small rows keep their span
    // 6000 rows of 2048 values are 12288000, below the limit of 16777216, so the requested length
    // is kept.
    EXPECT_EQ(avg.HistoryLength(), 6000);
}

TEST(KAnalyzerBlockProcessor, ReconfiguringWithTheSameSizesKeepsTheHistory)
{
    const double fps = 10.0, otherFps = 20.0;
    auto avg = Make(0);
    avg->Configure(4, 4, &fps);
    KList<float> row = Row({2, 4});
    avg->Process(&row);
    // Only the frame rate differs here. The moving average counts in rows, so its history must
    // survive the call.
    avg->Configure(4, 4, &otherFps);
    EXPECT_EQ(Result(*avg), (std::vector<float>{2, 4}));
    avg->Configure(5, 4, &fps);  // another length starts afresh
    EXPECT_FLOAT_EQ(Result(*avg)[0], KAnalyzerBlockProcessor::AverageFloor);

    auto inf = Make(1);
    inf->Configure(1, 4, nullptr);
    inf->Process(&row);
    inf->Configure(99, 4, nullptr);  // frames do not matter here
    EXPECT_EQ(Result(*inf), (std::vector<float>{2, 4}));
    inf->Configure(1, 8, nullptr);
    EXPECT_FLOAT_EQ(Result(*inf)[0], KAnalyzerBlockProcessor::AverageFloor);

    auto max = Make(2);
    max->Configure(1, 4, &fps);
    max->Process(&row);
    max->Configure(1, 4, &otherFps);  // the held values stay, the fall follows the rate
    // The fall per row is -1 / rate: at 20 rows per second that is -0.05 neper.
    EXPECT_FLOAT_EQ(dynamic_cast<KAnalyzerBlockProcessorMaximum&>(*max).Fall(), -0.05f);
    EXPECT_FLOAT_EQ(Result(*max)[1], 4.0f);
}

TEST(KAnalyzerBlockProcessor, AverageSinceResetIsTheMeanOfEveryRow)
{
    auto p = Make(1);
    p->Configure(1, 2, nullptr);
    for (float v : {1.0f, 2.0f, 3.0f, 10.0f})
    {
        KList<float> row = Flat(1, v);
        p->Process(&row);
    }
    EXPECT_FLOAT_EQ(Result(*p)[0], 4.0f);
    p->Reset();
    EXPECT_FLOAT_EQ(Result(*p)[0], KAnalyzerBlockProcessor::AverageFloor);
    KList<float> row = Flat(1, -3);
    p->Process(&row);
    EXPECT_FLOAT_EQ(Result(*p)[0], -3.0f);
}

TEST(KAnalyzerBlockProcessor, PeakHoldFallsOneNeperPerSecond)
{
    const double fps = 43.06640625;  // 44100 / 1024
    auto p = Make(2);
    p->Configure(1, 2, &fps);
    const float peak = -2.0f, floor = -23.02585f;
    // The quiet row sits at the floor, below the held value until the very end, so what the result
    // shows in between is the fall alone. Each row takes off 1 / 43.07 = 0.0232 neper, and 43 rows
    // take off just under one.
    KList<float> loud = Flat(1, peak), quiet = Flat(1, floor);
    p->Process(&loud);
    EXPECT_FLOAT_EQ(Result(*p)[0], peak);
    for (int i = 1; i <= 43; ++i)
    {
        p->Process(&quiet);
        EXPECT_NEAR(Result(*p)[0], peak - i / fps, 1e-4) << "row " << i;
    }
    // (peak - floor) nepers take that many seconds; then the silence floor holds.
    const int rowsToFloor = int(std::ceil((peak - floor) * fps));
    // From -2 to -23.02585 at 43.07 rows per second takes 905.5 rows, rounded up to 906. Five more
    // rows show that the held value stops at the incoming row and does not sink below it.
    for (int i = 44; i <= rowsToFloor + 5; ++i)
        p->Process(&quiet);
    EXPECT_FLOAT_EQ(Result(*p)[0], floor);
}

TEST(KAnalyzerBlockProcessor, PeakHoldWithoutARateDoesNotFall)
{
    // A rate of zero or less has no usable reciprocal and must mean no fall at all. A null rate
    // pointer, checked at the end, gives the same.
    for (double fps : {0.0, -1.0})
    {
        auto p = Make(2);
        p->Configure(1, 2, &fps);
        KList<float> loud = Flat(1, -1), quiet = Flat(1, -20);
        p->Process(&loud);
        p->Process(&quiet);
        EXPECT_FLOAT_EQ(Result(*p)[0], -1.0f);
    }
    auto p = Make(2);
    p->Configure(1, 2, nullptr);
    EXPECT_FLOAT_EQ(dynamic_cast<KAnalyzerBlockProcessorMaximum&>(*p).Fall(), 0.0f);
}

TEST(KAnalyzerBlockProcessor, PeakSinceResetHoldsEachBinsLargestValue)
{
    auto p = Make(3);
    // N = 6 gives three values, each held on its own: the first comes from row a, the other two
    // from row b.
    p->Configure(1, 6, nullptr);
    KList<float> a = Row({1, -5, 0}), b = Row({-1, 3, 0.5f});
    p->Process(&a);
    p->Process(&b);
    EXPECT_EQ(Result(*p), (std::vector<float>{1, 3, 0.5f}));
    p->Reset();
    for (float v : Result(*p))
        EXPECT_FLOAT_EQ(v, -400.0f);
}

TEST(KAnalyzerBlockProcessor, RowsOfTheWrongLengthTouchOnlyTheirOwnValues)
{
    // A short row must not be read past its end (the sanitizer build checks), a
    // long one not written past the processor's rows.
    for (int kind = 0; kind < 4; ++kind)
    {
        const double fps = 10;
        auto p = Make(kind);
        p->Configure(2, 8, &fps);
        KList<float> shortRow = Row({1, 2}), longRow = Flat(64, 0.5f);
        p->Process(&shortRow);
        p->Process(&longRow);
        // A null row must be accepted as well. The check afterwards asks only that the result
        // still has N/2 = 4 values.
        p->Process(nullptr);
        EXPECT_EQ(Result(*p).size(), 4u);
    }
}

TEST(KAnalyzerBlockProcessor, ProcessAndResultAllocateNothingOnceConfigured)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "allocations cannot be counted in this build";
    const double fps = 43.0;
    for (int kind = 0; kind < 4; ++kind)
    {
        auto p = Make(kind);
        p->Configure(4, 4096, &fps);
        // Both lists get their full 2048 values before the scope opens, so their own storage is
        // not counted and GetResult finds the output already at its final size.
        KList<float> row = Flat(2048, -3.0f), out = Flat(2048, 0.0f);
        KTestAllocations::Scope scope;
        for (int i = 0; i < 20; ++i)
        {
            p->Process(&row);
            p->GetResult(&out);
        }
        p->Reset();
        // Part of the measured stretch: a repeated Configure with the same sizes must reuse the
        // existing storage.
        p->Configure(4, 4096, &fps);  // unchanged sizes
        EXPECT_EQ(scope.Made(), 0) << "kind " << kind;
    }
}

TEST(KAnalyzerBlockProcessor, AllocationCounterSeesConfigure)
{
    // The no-allocation tests mean something only if the counter counts.
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "allocations cannot be counted in this build";
    auto p = Make(0);
    KTestAllocations::Scope scope;
    p->Configure(3, 64, nullptr);
    // A lower bound, because Configure may allocate more than these four blocks.
    EXPECT_GE(scope.Made(), 4) << "the accumulator and three history rows";
}
