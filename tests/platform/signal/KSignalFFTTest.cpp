/*
 * Checks RealFFT and the packed-spectrum helpers against slow references computed in double: a
 * direct DFT, a direct synthesis and a direct circular convolution. A packed spectrum holds the
 * n/2 + 1 bins of a real signal in n floats: the real DC and Nyquist values share elements 0 and
 * 1, and bin k between them sits at 2k and 2k + 1. PackedBin and Unpack translate that layout for
 * the comparisons. SetSize has to succeed before a transform does anything, and its scaling mode
 * decides which factor a round trip leaves. The later tests cover buffer alignment, moves, threads
 * and the wisdom file, whose path is shared by the whole class.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestFiles.h"
#include "common/KTestRandom.h"
#include "platform/signal/KSignalFFT.h"

namespace
{

using KSignal::RealFFT;
using Complex = std::complex<double>;

using KTestRandom::Random;

// Bin k of the DFT with kernel e^(-2 pi i k n / N), in double.
Complex DftBin(const std::vector<float>& x, int k)
{
    const int n = static_cast<int>(x.size());
    Complex sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        // Reducing k * i modulo n keeps the angle below one turn, where cos and sin lose no
        // accuracy to a large argument. The product needs 64 bits: bin 12345 of a 262144-point
        // input reaches 12345 * 262143 = 3236155335, beyond a 32-bit int.
        const long long idx = (static_cast<long long>(k) * i) % n;
        const double angle = -2.0 * std::numbers::pi * static_cast<double>(idx) / n;
        sum += static_cast<double>(x[static_cast<size_t>(i)]) * Complex(std::cos(angle), std::sin(angle));
    }
    return sum;
}

// Allowed absolute error of an undivided transform. The root of n follows the size of the bins of
// a noise input and the logarithm follows the number of butterfly stages; n = 1024 gives 3e-6 * 32
// * 11, about 1.06e-3.
double Tolerance(int n) { return 3e-6 * std::sqrt(static_cast<double>(n)) * std::log2(2.0 * n); }

// Every bin for small sizes, a fixed random choice (with both ends) for large ones.
std::vector<int> BinsToCheck(int n, uint32_t seed)
{
    std::vector<int> bins;
    // A direct bin costs n steps, so checking all bins is quadratic. At 2048 that is 1025 bins;
    // from 4096 on only 44 are checked.
    if (n <= 2048)
    {
        for (int k = 0; k <= n / 2; ++k)
            bins.push_back(k);
    }
    else
    {
        std::mt19937 rng(seed);
        // The range leaves out 0 and n/2, which the fixed list below already holds. A bin drawn
        // twice is merely checked twice.
        std::uniform_int_distribution<int> dist(1, n / 2 - 1);
        bins = {0, 1, n / 2 - 1, n / 2};
        for (int i = 0; i < 40; ++i)
            bins.push_back(dist(rng));
    }
    return bins;
}

// Reads bin k out of a packed spectrum.
Complex PackedBin(const std::vector<float>& p, int k)
{
    const int n = static_cast<int>(p.size());
    // DC and Nyquist have no imaginary part in a real signal's spectrum, so their two real values
    // fill the first pair. Without the test for n/2 the general case would read p[n], one past the
    // end.
    if (k == 0)
        return {p[0], 0.0};
    if (k == n / 2)
        return {p[1], 0.0};
    return {p[static_cast<size_t>(2 * k)], p[static_cast<size_t>(2 * k + 1)]};
}

// The parameter is the transform size n. Seeds are built from a base per test plus n, so a failure
// can be repeated with the same data.
class FFTSizes : public ::testing::TestWithParam<int>
{
};

TEST_P(FFTSizes, ForwardMatchesDirectDft)
{
    const int n = GetParam();
    RealFFT fft;
    ASSERT_TRUE(fft.SetSize(n));
    const std::vector<float> x = Random(n, 1000u + static_cast<uint32_t>(n));
    // Forward works in place, so x is kept apart as the input for the direct DFT.
    std::vector<float> p = x;
    fft.Forward(p.data());
    const double tol = Tolerance(n);
    for (int k : BinsToCheck(n, static_cast<uint32_t>(n)))
    {
        const Complex ref = DftBin(x, k);
        const Complex got = PackedBin(p, k);
        EXPECT_NEAR(got.real(), ref.real(), tol) << "n=" << n << " bin " << k;
        EXPECT_NEAR(got.imag(), ref.imag(), tol) << "n=" << n << " bin " << k;
    }
}

TEST_P(FFTSizes, InverseOfForwardIsNTimesInputWithoutDivision)
{
    const int n = GetParam();
    RealFFT fft;
    ASSERT_TRUE(fft.SetSize(n));
    EXPECT_EQ(fft.GetScaling(), RealFFT::kNoDivision);
    const std::vector<float> x = Random(n, 2000u + static_cast<uint32_t>(n));
    std::vector<float> y = x;
    fft.Forward(y.data());
    fft.Inverse(y.data());
    // The error bound carries a factor n because the undivided round trip returns values n times
    // as large as the input. The divided round trip in the next test uses the same bound without
    // that factor.
    const double tol = 4e-7 * n * std::log2(2.0 * n);
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR(y[static_cast<size_t>(i)], n * x[static_cast<size_t>(i)], tol) << i;
}

TEST_P(FFTSizes, DivideInverseRestoresInput)
{
    const int n = GetParam();
    RealFFT fft;
    ASSERT_TRUE(fft.SetSize(n, RealFFT::kDivideInverse));
    const std::vector<float> x = Random(n, 3000u + static_cast<uint32_t>(n));
    std::vector<float> y = x;
    fft.Forward(y.data());
    fft.Inverse(y.data());
    const double tol = 4e-7 * std::log2(2.0 * n);
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR(y[static_cast<size_t>(i)], x[static_cast<size_t>(i)], tol) << i;
}

TEST_P(FFTSizes, InverseMatchesDirectSynthesis)
{
    // A packed spectrum with random bins; the inverse must be sum_k X[k] e^(+2 pi i k n/N)
    // over the full Hermitian spectrum, unscaled.
    const int n = GetParam();
    RealFFT fft;
    ASSERT_TRUE(fft.SetSize(n));
    const std::vector<float> p = Random(n, 4000u + static_cast<uint32_t>(n));
    std::vector<float> x = p;
    fft.Inverse(x.data());
    const double tol = Tolerance(n) * 2.0;
    // The strides above 1 are all odd (7, or for example 8192 / 16 + 1 = 513), so the samples
    // visited alternate between even and odd and both signs of the Nyquist term are exercised. At
    // 32768 the stride is 2049, which leaves 16 samples.
    const int stride = n <= 256 ? 1 : (n <= 4096 ? 7 : n / 16 + 1);  // direct synthesis is quadratic
    for (int i = 0; i < n; i += stride)
    {
        // DC and Nyquist occur once in the full spectrum, so they enter without the factor 2. The
        // Nyquist term is e^(i pi n) at sample n, which is +1 on even samples and -1 on odd ones.
        double ref = p[0] + p[1] * ((i % 2) ? -1.0 : 1.0);
        for (int k = 1; k < n / 2; ++k)
        {
            const long long idx = (static_cast<long long>(k) * i) % n;
            const double angle = 2.0 * std::numbers::pi * static_cast<double>(idx) / n;
            // Bin n - k is the conjugate of bin k, so the two together add twice the real part of
            // X[k] e^(+i angle), that is 2 (Re cos - Im sin). The loop therefore stops before n/2.
            ref += 2.0 * (p[static_cast<size_t>(2 * k)] * std::cos(angle) -
                          p[static_cast<size_t>(2 * k + 1)] * std::sin(angle));
        }
        ASSERT_NEAR(x[static_cast<size_t>(i)], ref, tol) << "n=" << n << " sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, FFTSizes,
                         ::testing::Values(2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768));

// Feeds single tones and checks all 64 elements, so a value in the wrong place fails as well as a
// missing one. Inner bins pin the pair order: the cosine at bin 5 must appear at element 10 and
// the sine at element 11.
TEST(KSignalFFT, PackingOfPureTones)
{
    const int n = 64;
    RealFFT fft;
    ASSERT_TRUE(fft.SetSize(n));
    struct Case
    {
        const char* name;
        int bin;
        bool sine;
        int element;
        float value;
    };
    // A cosine at bin k lands on Re(k) with N/2; a sine on Im(k) with -N/2 (forward kernel
    // e^(-i...)); DC and Nyquist land in elements 0 and 1 with N.
    const Case cases[] = {
        {"dc", 0, false, 0, static_cast<float>(n)},
        {"nyquist", n / 2, false, 1, static_cast<float>(n)},
        {"cos1", 1, false, 2, n / 2.0f},
        {"cos5", 5, false, 10, n / 2.0f},
        {"sin5", 5, true, 11, -n / 2.0f},
        {"cos31", 31, false, 62, n / 2.0f},
        {"sin31", 31, true, 63, -n / 2.0f},
    };
    for (const Case& c : cases)
    {
        std::vector<float> x(n);
        for (int i = 0; i < n; ++i)
        {
            const double a = 2.0 * std::numbers::pi * c.bin * i / n;
            x[static_cast<size_t>(i)] = static_cast<float>(c.sine ? std::sin(a) : std::cos(a));
        }
        fft.Forward(x.data());
        for (int e = 0; e < n; ++e)
        {
            const float expected = e == c.element ? c.value : 0.0f;
            EXPECT_NEAR(x[static_cast<size_t>(e)], expected, 1e-4) << c.name << " element " << e;
        }
    }
}

// The smallest size has no inner bins, only the two real values. For {3, 1} DC is 3 + 1 = 4 and
// Nyquist is 3 - 1 = 2; the undivided inverse then gives 4 + 2 = 6 and 4 - 2 = 2, twice the input.
TEST(KSignalFFT, SizeTwoPacksDcAndNyquist)
{
    RealFFT fft;
    ASSERT_TRUE(fft.SetSize(2));
    float x[2] = {3.0f, 1.0f};
    fft.Forward(x);
    EXPECT_FLOAT_EQ(x[0], 4.0f);
    EXPECT_FLOAT_EQ(x[1], 2.0f);
    fft.Inverse(x);
    EXPECT_FLOAT_EQ(x[0], 6.0f);
    EXPECT_FLOAT_EQ(x[1], 2.0f);
}

// Compares the forward output of each mode with that of an undivided transform, then checks the
// factor left after the inverse. With n = 256 the square-root mode multiplies by 1/16 in both
// directions, so the round trip gives 1/256 of the undivided one and restores the input.
TEST(KSignalFFT, ScalingModes)
{
    const int n = 256;
    const std::vector<float> x = Random(n, 77);
    RealFFT plain;
    ASSERT_TRUE(plain.SetSize(n));
    std::vector<float> reference = x;
    plain.Forward(reference.data());

    struct Case
    {
        RealFFT::Scaling scaling;
        double forwardFactor;
        double roundTripFactor;
    };
    const Case cases[] = {
        {RealFFT::kNoDivision, 1.0, n},
        {RealFFT::kDivideInverse, 1.0, 1.0},
        {RealFFT::kDivideForward, 1.0 / n, 1.0},
        {RealFFT::kDivideBySqrtN, 1.0 / std::sqrt(double(n)), 1.0},
    };
    for (const Case& c : cases)
    {
        RealFFT fft;
        ASSERT_TRUE(fft.SetSize(n, c.scaling));
        std::vector<float> y = x;
        fft.Forward(y.data());
        // The bound is relative to the reference element plus a fixed floor, since an element near
        // zero would otherwise leave almost no room for rounding.
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(y[static_cast<size_t>(i)], reference[static_cast<size_t>(i)] * c.forwardFactor,
                        1e-5 * std::fabs(reference[static_cast<size_t>(i)]) + 1e-5)
                << c.scaling << " element " << i;
        fft.Inverse(y.data());
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(y[static_cast<size_t>(i)], x[static_cast<size_t>(i)] * c.roundTripFactor,
                        1e-5 * c.roundTripFactor)
                << c.scaling << " sample " << i;
    }
}

// A second SetSize with the same size must still take over the new scaling. If it returned early
// because the size had not changed, the round trip would come back 16 times too large.
TEST(KSignalFFT, ScalingChangesWithoutNewSize)
{
    RealFFT fft;
    ASSERT_TRUE(fft.SetSize(16));
    ASSERT_TRUE(fft.SetSize(16, RealFFT::kDivideInverse));
    EXPECT_EQ(fft.GetScaling(), RealFFT::kDivideInverse);
    std::vector<float> x = Random(16, 5), y = x;
    fft.Forward(y.data());
    fft.Inverse(y.data());
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(y[static_cast<size_t>(i)], x[static_cast<size_t>(i)], 1e-6);
}

TEST(KSignalFFT, RejectsSizesThatAreNotPowersOfTwo)
{
    // Being a power of two is not enough: 1 is refused as too small and 1 << 21 as too large,
    // while 1 << 20 is a valid size that the threaded test below runs.
    for (int n : {-8, 0, 1, 3, 6, 12, 1000, (1 << 20) + 1, 1 << 21})
    {
        RealFFT fft;
        EXPECT_FALSE(fft.SetSize(n)) << n;
        EXPECT_EQ(fft.Size(), 0) << n;
        EXPECT_FALSE(RealFFT::IsValidSize(n)) << n;
    }
    RealFFT fft;
    ASSERT_TRUE(fft.SetSize(64));
    EXPECT_FALSE(fft.SetSize(100));
    EXPECT_EQ(fft.Size(), 0);  // a failed resize leaves it empty, never half-made
    // Only four floats are passed, far fewer than either size tried above, so the calls rely on
    // the size being 0.
    float data[4] = {1, 2, 3, 4};
    fft.Forward(data);  // an empty transform leaves the data alone
    fft.Inverse(data);
    EXPECT_EQ(data[3], 4.0f);
}

// Bin 12345 is an inner bin for both sizes and is read directly from elements 24690 and 24691. A
// single bin is compared because each direct one takes n steps; the round trip then samples every
// 101st value.
TEST(KSignalFFT, LargeSizesUsedByTheAnalyser)
{
    for (int n : {65536, 262144})
    {
        RealFFT fft;
        ASSERT_TRUE(fft.SetSize(n, RealFFT::kDivideInverse));
        std::vector<float> x = Random(n, static_cast<uint32_t>(n)), y = x;
        fft.Forward(y.data());
        const Complex ref = DftBin(x, 12345);
        EXPECT_NEAR(y[2 * 12345], ref.real(), Tolerance(n));
        EXPECT_NEAR(y[2 * 12345 + 1], ref.imag(), Tolerance(n));
        fft.Inverse(y.data());
        for (int i = 0; i < n; i += 101)
            ASSERT_NEAR(y[static_cast<size_t>(i)], x[static_cast<size_t>(i)], 1e-5);
    }
}

TEST(KSignalFFT, UnalignedAndOutOfPlaceBuffersGiveTheSameResult)
{
    const int n = 1024;
    RealFFT fft;
    ASSERT_TRUE(fft.SetSize(n));
    const std::vector<float> x = Random(n, 9);
    std::vector<float> expected = x;
    fft.Forward(expected.data());

    // The spare floats leave room for the start to shift by up to 3 without running past the end.
    std::vector<float> storage(n + 8);
    for (int offset = 0; offset < 4; ++offset)
    {
        float* buf = storage.data() + offset;
        std::copy(x.begin(), x.end(), buf);
        fft.Forward(buf);
        // Equality is exact: the result must not depend on where the buffer starts, not even in
        // the last bit.
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(buf[i], expected[static_cast<size_t>(i)]) << "offset " << offset;

        // Out of place: the source stays as it was.
        std::vector<float> srcStore(n + 4), dstStore(n + 4);
        // The source offset is one ahead of the destination's, wrapping from 3 to 0, so the two
        // arrays do not start at the same offset.
        float* src = srcStore.data() + (offset + 1) % 4;
        float* dst = dstStore.data() + offset;
        std::copy(x.begin(), x.end(), src);
        fft.Forward(src, dst);
        for (int i = 0; i < n; ++i)
        {
            ASSERT_EQ(dst[i], expected[static_cast<size_t>(i)]);
            ASSERT_EQ(src[i], x[static_cast<size_t>(i)]);
        }
        // The roles are swapped here: the spectrum in dst is the input and src is overwritten with
        // n times the signal. The bound of 2e-3 applies to those values scaled by 1024.
        fft.Inverse(dst, src);
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(src[i], n * x[static_cast<size_t>(i)], 2e-3);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(dst[i], expected[static_cast<size_t>(i)]);  // inverse source kept
    }
}

// The moved-to object must take over the scaling as well as the size, which the round trip shows:
// without the division the result would be 32 times the input. The moved-from objects must report
// size 0.
TEST(KSignalFFT, MoveTransfersTheTransform)
{
    RealFFT a;
    ASSERT_TRUE(a.SetSize(32, RealFFT::kDivideInverse));
    RealFFT b(std::move(a));
    EXPECT_EQ(a.Size(), 0);
    EXPECT_EQ(b.Size(), 32);
    std::vector<float> x = Random(32, 3), y = x;
    b.Forward(y.data());
    b.Inverse(y.data());
    for (int i = 0; i < 32; ++i)
        EXPECT_NEAR(y[static_cast<size_t>(i)], x[static_cast<size_t>(i)], 1e-6);
    RealFFT c;
    // The target already holds a transform of size 8, so the assignment has to replace an existing
    // one and not just fill an empty object.
    ASSERT_TRUE(c.SetSize(8));
    c = std::move(b);
    EXPECT_EQ(c.Size(), 32);
    EXPECT_EQ(b.Size(), 0);
    c.Release();
    EXPECT_EQ(c.Size(), 0);
}

TEST(KSignalFFT, ParallelObjectsPlanAndRunIndependently)
{
    // Several threads size and run their own objects at once, with sizes no other test
    // plans: the shared planning must be serialised and the scratch must be per object.
    const int sizes[] = {1 << 17, 1 << 19, 1 << 20, 1 << 17, 1 << 19, 1 << 20};
    // Thread t writes only results[t] and failures[t], and the main thread reads them after the
    // joins, so the vectors need no lock. Both are sized before the first thread starts and do not
    // grow.
    std::vector<std::vector<float>> results(std::size(sizes));
    std::vector<int> failures(std::size(sizes), 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < std::size(sizes); ++t)
    {
        threads.emplace_back([&, t] {
            const int n = sizes[t];
            // Round 0 stores its spectrum and round 1 must reproduce it bit for bit with a newly
            // planned object. A failed SetSize is counted, and the count is checked after the
            // join.
            for (int round = 0; round < 2; ++round)
            {
                RealFFT fft;
                if (!fft.SetSize(n))
                {
                    ++failures[t];
                    continue;
                }
                std::vector<float> y = Random(n, static_cast<uint32_t>(n) + 11u);
                fft.Forward(y.data());
                if (round > 0 && y != results[t])
                    ++failures[t];
                results[t] = std::move(y);
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    // Repeats the work on one thread with the same seed, n + 11, and demands identical floats, so
    // a result disturbed by another thread in both rounds is still found.
    for (size_t t = 0; t < std::size(sizes); ++t)
    {
        EXPECT_EQ(failures[t], 0) << "thread " << t;
        const int n = sizes[t];
        RealFFT fft;
        ASSERT_TRUE(fft.SetSize(n));
        std::vector<float> y = Random(n, static_cast<uint32_t>(n) + 11u);
        fft.Forward(y.data());
        EXPECT_TRUE(y == results[t]) << "thread " << t;
    }
}

// ---- packed spectrum operations

std::vector<Complex> Unpack(const std::vector<float>& p)
{
    const int n = static_cast<int>(p.size());
    std::vector<Complex> bins;
    // The upper end is included, giving n/2 + 1 bins: 33 for n = 64, and just DC and Nyquist for n
    // = 2.
    for (int k = 0; k <= n / 2; ++k)
        bins.push_back(PackedBin(p, k));
    return bins;
}

// Checks both products bin by bin against std::complex. Size 2 is the extreme case: it has only
// the two real bins, so the product is simply {a[0] * b[0], a[1] * b[1]}.
TEST(KSignalFFT, MulPermIsTheComplexProductPerBin)
{
    for (int n : {2, 4, 16, 1024})
    {
        const std::vector<float> a = Random(n, 21), b = Random(n, 22);
        std::vector<float> product(static_cast<size_t>(n)), conjugate(static_cast<size_t>(n));
        KSignal::MulPerm(a.data(), b.data(), product.data(), n);
        KSignal::MulPermConjugate(a.data(), b.data(), conjugate.data(), n);
        const std::vector<Complex> ua = Unpack(a), ub = Unpack(b), up = Unpack(product), uc = Unpack(conjugate);
        for (int k = 0; k <= n / 2; ++k)
        {
            Complex ref = ua[static_cast<size_t>(k)] * ub[static_cast<size_t>(k)];
            // The second argument is the one conjugated; swapping a and b would flip the sign of
            // the imaginary parts.
            Complex refConj = ua[static_cast<size_t>(k)] * std::conj(ub[static_cast<size_t>(k)]);
            if (k == 0 || k == n / 2)
            {
                // DC and Nyquist are reals: their product is the product of the reals.
                ref = refConj = Complex(ua[static_cast<size_t>(k)].real() * ub[static_cast<size_t>(k)].real(), 0.0);
            }
            EXPECT_NEAR(up[static_cast<size_t>(k)].real(), ref.real(), 1e-6) << n << " bin " << k;
            EXPECT_NEAR(up[static_cast<size_t>(k)].imag(), ref.imag(), 1e-6) << n << " bin " << k;
            EXPECT_NEAR(uc[static_cast<size_t>(k)].real(), refConj.real(), 1e-6) << n << " bin " << k;
            EXPECT_NEAR(uc[static_cast<size_t>(k)].imag(), refConj.imag(), 1e-6) << n << " bin " << k;
        }
        // The three-argument form writes over its second array, so b is copied first. It must
        // agree with the four-argument form exactly.
        std::vector<float> inPlace = b;
        KSignal::MulPerm(a.data(), inPlace.data(), n);
        EXPECT_EQ(inPlace, product);
    }
}

TEST(KSignalFFT, SpectrumProductGivesCircularConvolution)
{
    // The fast-convolution chain: forward both, MulPerm, inverse dividing by N.
    const int n = 512;
    std::vector<float> x = Random(n, 31), h(static_cast<size_t>(n), 0.0f);
    const std::vector<float> taps = Random(33, 32);
    std::copy(taps.begin(), taps.end(), h.begin());
    std::vector<double> ref(static_cast<size_t>(n), 0.0);
    // The modulo wraps the tail round to the start: input sample 500 with tap 20 lands on output
    // 520 % 512 = 8. A product of spectra has this wrap built in, which a linear convolution would
    // lack.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < 33; ++j)
            ref[static_cast<size_t>((i + j) % n)] += double(x[static_cast<size_t>(i)]) * taps[static_cast<size_t>(j)];
    RealFFT fft;
    ASSERT_TRUE(fft.SetSize(n, RealFFT::kDivideInverse));
    fft.Forward(x.data());
    fft.Forward(h.data());
    // The product replaces the spectrum in x, which the inverse then turns back into samples. Both
    // forward transforms are undivided, so the single division by n in the inverse leaves the
    // plain convolution.
    KSignal::MulPerm(h.data(), x.data(), n);
    fft.Inverse(x.data());
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(x[static_cast<size_t>(i)], ref[static_cast<size_t>(i)], 2e-5) << i;
}

TEST(KSignalFFT, PermMagnitudeAndComplexConversion)
{
    const int n = 64;
    const std::vector<float> x = Random(n, 41);
    RealFFT fft;
    ASSERT_TRUE(fft.SetSize(n));
    std::vector<float> p = x;
    fft.Forward(p.data());
    std::vector<float> mag(n / 2);
    KSignal::PermMagnitude(p.data(), mag.data(), n);
    EXPECT_FLOAT_EQ(mag[0], std::fabs(p[0]));  // the Nyquist value is not folded in
    for (int k = 1; k < n / 2; ++k)
        EXPECT_NEAR(mag[static_cast<size_t>(k)], std::abs(DftBin(x, k)), 1e-4) << k;

    // The unpacked form needs n + 2 floats, here 66, because DC and Nyquist get full pairs.
    // Filling with -1 shows up an element left unwritten, above all the zero imaginary parts at 1
    // and 65.
    std::vector<float> complex(n + 2, -1.0f);
    KSignal::PermToComplex(p.data(), complex.data(), n);
    for (int k = 0; k <= n / 2; ++k)
    {
        const Complex ref = PackedBin(p, k);
        EXPECT_EQ(complex[static_cast<size_t>(2 * k)], static_cast<float>(ref.real())) << k;
        EXPECT_EQ(complex[static_cast<size_t>(2 * k + 1)], static_cast<float>(ref.imag())) << k;
    }
    std::vector<float> back(n);
    KSignal::ComplexToPerm(complex.data(), back.data(), n);
    EXPECT_EQ(back, p);

    // In place in a buffer of n + 2 floats.
    std::vector<float> shared(p);
    // In place, Nyquist has to move from element 1 to element 64 before element 1 is cleared to be
    // DC's imaginary part; the two added floats hold its pair.
    shared.resize(n + 2);
    KSignal::PermToComplex(shared.data(), shared.data(), n);
    EXPECT_EQ(shared, complex);
    KSignal::ComplexToPerm(shared.data(), shared.data(), n);
    shared.resize(n);
    EXPECT_EQ(shared, p);
}

}  // namespace

namespace
{

// Owns an array from AllocateAligned.
struct Aligned
{
    explicit Aligned(int n) : p(RealFFT::AllocateAligned(n)), n(n) {}
    ~Aligned() { RealFFT::FreeAligned(p); }
    // The destructor frees p, so a copy would free the same array twice.
    Aligned(const Aligned&) = delete;
    Aligned& operator=(const Aligned&) = delete;
    float* p;
    int n;
};

// Returns the whole file as bytes, or an empty string if it cannot be opened, so a search for
// expected text then fails instead of the read.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// The copy-free forms give the copying forms' results bit for bit, with and without scaling, and
// fall back to the copying ones for arrays without the alignment or for one array.
TEST(KSignalFFT, AlignedTransformsEqualTheCopyingOnes)
{
    for (const int n : {2, 64, 4096, 32768})
        for (const RealFFT::Scaling scaling : {RealFFT::kNoDivision, RealFFT::kDivideBySqrtN})
        {
            SCOPED_TRACE("n " + std::to_string(n) + " scaling " + std::to_string(scaling));
            RealFFT fft;
            ASSERT_TRUE(fft.SetSize(n, scaling));
            const std::vector<float> x = Random(n, 11);
            Aligned src(n), spectrum(n + 2), back(n);
            std::copy(x.begin(), x.end(), src.p);
            fft.ForwardAligned(src.p, spectrum.p);
            std::vector<float> expected(x);
            fft.Forward(expected.data());
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(spectrum.p[i], expected[static_cast<size_t>(i)]) << "bin value " << i;
            EXPECT_EQ(std::vector<float>(src.p, src.p + n), x) << "the input is kept";

            // The spectrum is not read again after this call, so the test asks nothing of its
            // contents afterwards, unlike the forward input checked above.
            fft.InverseAligned(spectrum.p, back.p);
            fft.Inverse(expected.data());
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(back.p[i], expected[static_cast<size_t>(i)]) << "sample " << i;

            // Off the alignment by one float, and one array for both: the copying forms.
            std::vector<float> unaligned(static_cast<size_t>(n) + 3);
            std::copy(x.begin(), x.end(), unaligned.begin() + 1);
            fft.ForwardAligned(unaligned.data() + 1, unaligned.data() + 1);
            std::vector<float> again(x);
            fft.Forward(again.data());
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(unaligned[static_cast<size_t>(i) + 1], again[static_cast<size_t>(i)]);
        }
}

// Measured plans compute the same transform (to rounding), are written to the wisdom file, and a
// file that is not wisdom is survived and replaced by good wisdom at the next measurement.
TEST(KSignalFFT, MeasuredPlansAreSavedAsWisdomAndBadWisdomIsReplaced)
{
    KTestFiles::TestFolder folder;
    const std::string path = folder / "sub/FFTWWisdom";
    // The path is set on the class and not on an object, so it holds for later plans in the whole
    // program until it is replaced, which the last line of this test does.
    RealFFT::SetWisdomFile(path);
    EXPECT_EQ(RealFFT::WisdomFile(), path);

    const int n = 256;  // no other test of this program measures it
    RealFFT estimated, measured;
    ASSERT_TRUE(estimated.SetSize(n));
    ASSERT_TRUE(measured.SetSize(n, RealFFT::kNoDivision, RealFFT::kMeasured));
    const std::vector<float> x = Random(n, 3);
    std::vector<float> a(x), b(x);
    estimated.Forward(a.data());
    measured.Forward(b.data());
    // A measured plan may pick a different algorithm from an estimated one, so the two agree to
    // rounding and not bit for bit.
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(a[static_cast<size_t>(i)], b[static_cast<size_t>(i)], Tolerance(n));
    EXPECT_NE(ReadAll(path).find("fftw"), std::string::npos) << "the folder is made and the wisdom written";

    // Garbage where the wisdom was: read without harm, then a measurement writes good wisdom.
    const std::string bad = folder / "bad";
    std::ofstream(bad) << "(fftw-3.3.10 fftwf_wisdom #x0 (garbage";
    RealFFT::SetWisdomFile(bad);
    RealFFT other;
    // A size not measured earlier in this test, so that planning has something new to measure and
    // save to the second path.
    ASSERT_TRUE(other.SetSize(512, RealFFT::kNoDivision, RealFFT::kMeasured));
    std::vector<float> c = Random(512, 4), d(c);
    other.Forward(c.data());
    other.Inverse(c.data());
    for (size_t i = 0; i < d.size(); ++i)
        EXPECT_NEAR(c[i] / 512.0f, d[i], 1e-5f);
    // Neither check is enough alone: a missing file would pass this one, and the garbage itself
    // contains the text the next one looks for.
    EXPECT_EQ(ReadAll(bad).find("garbage"), std::string::npos);
    EXPECT_NE(ReadAll(bad).find("fftw"), std::string::npos);
    RealFFT::SetWisdomFile("");
}
