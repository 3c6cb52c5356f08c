#include "equalizer/KAnalyzerFrequencyMapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "common/KAllocationCounter.h"

namespace
{

// The mapper is large (three fixed tables); keep it off the stack.
std::unique_ptr<KAnalyzerFrequencyMapper> Mapper(int n, double rate, double low, double high, int count)
{
    auto m = std::make_unique<KAnalyzerFrequencyMapper>();
    m->SetupMapper(n, rate, low, high, count);
    return m;
}

// First point more than one bin beyond its predecessor.
int FirstWidePoint(const KAnalyzerFrequencyMapper& m)
{
    for (int i = 1; i < m.PointCount(); ++i)
        if (m.BinPosition(i) - 1.0f > m.BinPosition(i - 1))
            return i;
    return m.PointCount();
}

}  // namespace

TEST(KAnalyzerFrequencyMapper, BinPositionsFollowTheGridAndStopBelowNyquist)
{
    auto m = Mapper(4096, 44100, 20, 20000, 1024);
    EXPECT_EQ(m->FFTSize(), 4096);
    EXPECT_EQ(m->Rate(), 44100.0);
    EXPECT_EQ(m->Scratch().Count(), 2048);
    for (int i : {0, 1, 500, 1023})
        EXPECT_NEAR(m->BinPosition(i), m->Frequency(i) * 4096 / 44100.0, 1e-3) << i;
    // Bins are 10.77 Hz apart: the lowest points (about 20.07 Hz) fall between bins 1 and 2.
    EXPECT_GT(m->BinPosition(0), 1.0f);
    EXPECT_LT(m->BinPosition(0), 2.0f);
    // A range above Nyquist is held at (rate - 2) / 2.
    auto wide = Mapper(4096, 44100, 20, 30000, 1024);
    EXPECT_NEAR(wide->BinPosition(1023), (44100 - 2) / 2.0 * 4096 / 44100, 1e-3);
}

TEST(KAnalyzerFrequencyMapper, LowPointsInterpolateGeometricallyHighPointsTakeTheMaximum)
{
    auto m = Mapper(4096, 44100, 20, 20000, 1024);
    // bins[k] = e^(c·k): geometric interpolation gives e^(c·position) exactly.
    const float c = 0.002f;
    std::vector<float> bins(2048);
    for (int k = 0; k < 2048; ++k)
        bins[k] = std::exp(c * k);
    std::vector<float> out(1024, -1.0f);
    m->MapToDisplay(bins.data(), out.data(), true);
    const int wide = FirstWidePoint(*m);
    EXPECT_NEAR(m->Frequency(wide), 1591, 30) << "bins one display step apart at 10.77 / 0.00677 Hz";
    for (int i = 0; i < wide; ++i)
        ASSERT_NEAR(out[i], std::exp(c * m->BinPosition(i)), 2e-4 * out[i]) << i;
    for (int i = wide; i < 1024; ++i)
    {
        const int hi = int(m->BinPosition(i));
        ASSERT_FLOAT_EQ(out[i], bins[hi - 1]) << i;  // rising bins: the last one is the largest
    }
}

TEST(KAnalyzerFrequencyMapper, WithoutMaximumTheWidePointsTakeTheMean)
{
    auto m = Mapper(4096, 44100, 20, 20000, 1024);
    std::vector<float> bins(2048);
    for (int k = 0; k < 2048; ++k)
        bins[k] = float(k % 3);  // 0, 1, 2, ...
    std::vector<float> out(1024);
    m->MapToDisplay(bins.data(), out.data(), false);
    for (int i = FirstWidePoint(*m); i < 1024; ++i)
    {
        const int lo = int(m->BinPosition(i - 1)), hi = int(m->BinPosition(i));
        double sum = 0;
        for (int k = lo; k < hi; ++k)
            sum += bins[k];
        ASSERT_NEAR(out[i], sum / (hi - lo), 1e-5) << i;
    }
}

TEST(KAnalyzerFrequencyMapper, PointsOnTheSameBinAsTheirPredecessorEndInZeros)
{
    // Above Nyquist every position is the same: the first repeat and all later
    // points are 0.
    auto m = Mapper(4096, 44100, 20, 40000, 1024);
    std::vector<float> bins(2048, 1.0f);
    std::vector<float> out(1024, -1.0f);
    m->MapToDisplay(bins.data(), out.data(), true);
    int firstZero = -1;
    for (int i = 1; i < 1024; ++i)
        if (int(m->BinPosition(i)) == int(m->BinPosition(i - 1)) && i >= FirstWidePoint(*m))
        {
            firstZero = i;
            break;
        }
    ASSERT_GT(firstZero, 0);
    for (int i = 0; i < firstZero; ++i)
        EXPECT_EQ(out[i], 1.0f) << i;
    for (int i = firstZero; i < 1024; ++i)
        EXPECT_EQ(out[i], 0.0f) << i;
}

TEST(KAnalyzerFrequencyMapper, InterpolationAtTheTopBinStaysInsideTheBins)
{
    // A tiny FFT: every point is within one bin of the last, up to the highest bin.
    const int n = 16;
    auto m = Mapper(n, 44100, 20, 22050, 1024);
    ASSERT_GT(m->BinPosition(1023), 7.0f);
    std::vector<float> bins(n / 2);  // exactly N/2: the sanitizer catches a read of bins[8]
    for (int k = 0; k < n / 2; ++k)
        bins[k] = float(k + 1);
    std::vector<float> out(1024);
    m->MapToDisplay(bins.data(), out.data(), true);
    EXPECT_NEAR(out[1023], 8.0f, 1e-4);
    for (float v : out)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(KAnalyzerFrequencyMapper, PositionsFollowANewRangeAtTheSameRate)
{
    auto m = Mapper(4096, 48000, 20, 20000, 400);
    m->SetupMapper(4096, 48000, 100, 1000, 400);
    EXPECT_NEAR(m->BinPosition(0), m->Frequency(0) * 4096 / 48000.0, 1e-3);
    EXPECT_GT(m->Frequency(0), 100.0f);
}

TEST(KAnalyzerFrequencyMapper, MappingAllocatesNothing)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "allocations cannot be counted in this build";
    auto m = Mapper(8192, 96000, 20, 20000, 1024);
    std::vector<float> bins(4096, 0.25f), out(1024);
    KTestAllocations::Scope scope;
    m->MapToDisplay(bins.data(), out.data(), true);
    m->MapToDisplay(bins.data(), out.data(), false);
    EXPECT_EQ(scope.Made(), 0);
}
