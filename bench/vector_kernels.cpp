// The float-array kernels (KSSEKernels, dispatched on the processor's features) and
// the KSignal vector operations, each next to the plain loop that computes the same,
// at 64, 1024 and 32768 elements: the ratio of each pair is read in one run.
//
// The plain loops are compiled with the project's flags. At -O2 g++ 12 vectorises
// only loops that need no run-time alias check and no scalar epilogue, so with an
// unknown count they run scalar: the ratio is what the kernels buy over the loop one
// would write.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "dsp/KSSEKernels.h"
#include "platform/signal/KSignalVector.h"

namespace
{

// The generator is seeded with n, so a kernel and its plain loop start from identical values at
// the same size, and repeated runs see the same data.
struct Buffers
{
    explicit Buffers(int n) : a(static_cast<size_t>(n)), b(static_cast<size_t>(n)), dst(static_cast<size_t>(n))
    {
        std::mt19937 rng(static_cast<uint32_t>(n));
        std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
        for (float& x : a)
            x = dist(rng);
        for (float& x : b)
            x = dist(rng);
        // dst is filled too, because the in-place and accumulating operations read it before they
        // write it.
        for (float& x : dst)
            x = dist(rng);
    }
    std::vector<float> a, b, dst;
};

// Runs op(buffers, n) per iteration; counts elements.
template <class Op>
void Run(benchmark::State& state, Op op)
{
    const int n = static_cast<int>(state.range(0));
    // Allocation and filling come before the state loop starts the timer, so they stay out of the
    // measured time.
    Buffers buf(n);
    for (auto _ : state)
    {
        // dst is not refilled between iterations: an in-place operation gets its own previous
        // result as input, so a new one must keep the values in the normal float range however
        // many passes run.
        op(buf, n);
        // Lets the address of dst escape, so that ClobberMemory counts as a possible reader of the
        // array; without the two the optimiser could drop stores whose results are not read.
        benchmark::DoNotOptimize(buf.dst.data());
        benchmark::ClobberMemory();
    }
    // Items are elements, not calls: 1000 iterations at n = 64 report 64000 items, which makes the
    // rates of the three sizes comparable.
    state.SetItemsProcessed(state.iterations() * n);
}

// In-place scaling repeated for ever would run into denormals or infinities; a factor
// of -1 keeps the values where they are.
constexpr float kScale = -1.0f;

// ---------------------------------------------------------------- KSSEKernels

void BM_KScaleFloats(benchmark::State& s)
{
    Run(s, [](Buffers& b, int n) { KScaleFloats(b.dst.data(), n, kScale); });
}
void BM_PlainScaleInPlace(benchmark::State& s)
{
    Run(s, [](Buffers& b, int n) {
        float* d = b.dst.data();
        for (int i = 0; i < n; ++i)
            d[i] *= kScale;
    });
}

void BM_KFloatArrayScale(benchmark::State& s)
{
    Run(s, [](Buffers& b, int n) { KFloatArrayScale(b.dst.data(), b.a.data(), n, 0.5f); });
}
void BM_PlainScale(benchmark::State& s)
{
    Run(s, [](Buffers& b, int n) {
        // The raw pointers are taken once, outside the loop, so that the loop holds nothing but
        // element work.
        float* d = b.dst.data();
        const float* a = b.a.data();
        for (int i = 0; i < n; ++i)
            d[i] = a[i] * 0.5f;
    });
}

void BM_KFloatArrayMultiply(benchmark::State& s)
{
    Run(s, [](Buffers& b, int n) { KFloatArrayMultiply(b.dst.data(), b.a.data(), b.b.data(), n); });
}
void BM_PlainMultiply(benchmark::State& s)
{
    Run(s, [](Buffers& b, int n) {
        float* d = b.dst.data();
        const float *x = b.a.data(), *y = b.b.data();
        for (int i = 0; i < n; ++i)
            d[i] = x[i] * y[i];
    });
}

// dst += a·k: the values wander like a random walk over the iterations, far from
// overflow or denormals.
void BM_KFloatArrayMultiplyAdd(benchmark::State& s)
{
    Run(s, [](Buffers& b, int n) { KFloatArrayMultiplyAdd(b.dst.data(), b.a.data(), n, 0.25f); });
}
void BM_PlainMultiplyAdd(benchmark::State& s)
{
    Run(s, [](Buffers& b, int n) {
        float* d = b.dst.data();
        const float* a = b.a.data();
        float k = 0.25f;
        benchmark::DoNotOptimize(k);  // a run-time factor, as the kernel gets
        // a stays the same from pass to pass, so dst[i] moves in equal steps: with a[i] = 0.5 each
        // iteration adds 0.125. Once a step is too small for the precision of the grown value, the
        // addition no longer changes it.
        for (int i = 0; i < n; ++i)
            d[i] += a[i] * k;
    });
}

void BM_KFloatArrayWeightedSum(benchmark::State& s)
{
    // Each weight follows its array: 0.3 belongs to a and 0.7 to b, as in the plain loop, so
    // elements 1.0 and 0.5 should give 0.3 + 0.35 = 0.65.
    Run(s, [](Buffers& b, int n) { KFloatArrayWeightedSum(b.dst.data(), b.a.data(), 0.3f, b.b.data(), 0.7f, n); });
}
void BM_PlainWeightedSum(benchmark::State& s)
{
    Run(s, [](Buffers& b, int n) {
        float* d = b.dst.data();
        const float *x = b.a.data(), *y = b.b.data();
        for (int i = 0; i < n; ++i)
            d[i] = x[i] * 0.3f + y[i] * 0.7f;
    });
}

void BM_KFloatArrayClamp(benchmark::State& s)
{
    Run(s, [](Buffers& b, int n) { KFloatArrayClamp(b.dst.data(), n, -0.5f, 0.5f); });
}
void BM_PlainClamp(benchmark::State& s)
{
    Run(s, [](Buffers& b, int n) {
        // The lower limit is applied first, then the upper: -0.8 becomes -0.5, 0.9 becomes 0.5 and
        // 0.2 stays. From the second pass on the values already lie within the limits, so nearly
        // all passes time a clamp that changes nothing.
        float* d = b.dst.data();
        for (int i = 0; i < n; ++i)
            d[i] = std::min(std::max(d[i], -0.5f), 0.5f);
    });
}

void BM_KFloatArraySum(benchmark::State& s)
{
    Run(s, [](Buffers& b, int n) {
        float r = KFloatArraySum(b.a.data(), n);
        benchmark::DoNotOptimize(r);
    });
}
void BM_PlainSum(benchmark::State& s)
{
    Run(s, [](Buffers& b, int n) {
        float r = 0.0f;
        const float* a = b.a.data();
        // The additions have to keep index order, since floating-point addition is not
        // associative; unless the flags allow reassociation, the loop cannot be split over vector
        // lanes.
        for (int i = 0; i < n; ++i)
            r += a[i];
        // A reduction leaves dst alone, so the barriers in Run do not protect it: without this use
        // of r the whole loop could be removed as dead code.
        benchmark::DoNotOptimize(r);
    });
}

void BM_KMaxAbsFloats(benchmark::State& s)
{
    Run(s, [](Buffers& b, int n) {
        float r = KMaxAbsFloats(b.a.data(), n);
        benchmark::DoNotOptimize(r);
    });
}
void BM_PlainMaxAbs(benchmark::State& s)
{
    Run(s, [](Buffers& b, int n) {
        float r = 0.0f;
        const float* a = b.a.data();
        for (int i = 0; i < n; ++i)
            r = std::max(r, std::fabs(a[i]));
        benchmark::DoNotOptimize(r);
    });
}

// ---------------------------------------------------------------- KSignal vector operations

void BM_KSignalAdd(benchmark::State& s)
{
    // The KSignal operations take their sources first and the destination last, the reverse of the
    // KFloatArray kernels above, so an argument list cannot be carried over from one family to the
    // other.
    Run(s, [](Buffers& b, int n) { KSignal::Add(b.a.data(), b.b.data(), b.dst.data(), n); });
}
void BM_PlainAdd(benchmark::State& s)
{
    Run(s, [](Buffers& b, int n) {
        float* d = b.dst.data();
        const float *x = b.a.data(), *y = b.b.data();
        for (int i = 0; i < n; ++i)
            d[i] = x[i] + y[i];
    });
}

void BM_KSignalMul(benchmark::State& s)
{
    // Has no plain loop of its own: BM_PlainMultiply computes the same product into dst and serves
    // both kernels.
    Run(s, [](Buffers& b, int n) { KSignal::Mul(b.a.data(), b.b.data(), b.dst.data(), n); });
}

void BM_KSignalMulConstInPlace(benchmark::State& s)
{
    Run(s, [](Buffers& b, int n) { KSignal::MulConst(kScale, b.dst.data(), n); });
}

// srcDst += a·b: a random walk too (a·b has mean 0).
void BM_KSignalAddProduct(benchmark::State& s)
{
    Run(s, [](Buffers& b, int n) { KSignal::AddProduct(b.a.data(), b.b.data(), b.dst.data(), n); });
}
void BM_PlainAddProduct(benchmark::State& s)
{
    Run(s, [](Buffers& b, int n) {
        float* d = b.dst.data();
        const float *x = b.a.data(), *y = b.b.data();
        for (int i = 0; i < n; ++i)
            d[i] += x[i] * y[i];
    });
}

void BM_KSignalCopy(benchmark::State& s)
{
    Run(s, [](Buffers& b, int n) { KSignal::Copy(b.a.data(), b.dst.data(), n); });
}
void BM_PlainCopy(benchmark::State& s)
{
    Run(s, [](Buffers& b, int n) {
        float* d = b.dst.data();
        const float* a = b.a.data();
        for (int i = 0; i < n; ++i)
            d[i] = a[i];
    });
}

void BM_KSignalSum(benchmark::State& s)
{
    Run(s, [](Buffers& b, int n) {
        float r = KSignal::Sum(b.a.data(), n);
        benchmark::DoNotOptimize(r);
    });
}

void BM_KSignalDotProduct(benchmark::State& s)
{
    Run(s, [](Buffers& b, int n) {
        float r = KSignal::DotProduct(b.a.data(), b.b.data(), n);
        benchmark::DoNotOptimize(r);
    });
}
void BM_PlainDotProduct(benchmark::State& s)
{
    Run(s, [](Buffers& b, int n) {
        float r = 0.0f;
        const float *x = b.a.data(), *y = b.b.data();
        // The running sum is bound to index order as in BM_PlainSum, here with one product per
        // step.
        for (int i = 0; i < n; ++i)
            r += x[i] * y[i];
        benchmark::DoNotOptimize(r);
    });
}

void BM_KSignalMaxAbs(benchmark::State& s)
{
    Run(s, [](Buffers& b, int n) {
        float r = KSignal::MaxAbs(b.a.data(), n);
        benchmark::DoNotOptimize(r);
    });
}

void BM_KSignalClamp(benchmark::State& s)
{
    Run(s, [](Buffers& b, int n) { KSignal::Clamp(-0.5f, 0.5f, b.dst.data(), n); });
}

}  // namespace

// Pairs side by side: kernel, then its plain loop.
#define KORVANTA_SIZES ->Arg(64)->Arg(1024)->Arg(32768)
// A benchmark runs through its registration here, and the order of these lines is the order of the
// results. The size macro begins with an arrow because it chains on to what BENCHMARK yields, so
// it has to follow that call directly.
BENCHMARK(BM_KScaleFloats) KORVANTA_SIZES;
BENCHMARK(BM_KSignalMulConstInPlace) KORVANTA_SIZES;
BENCHMARK(BM_PlainScaleInPlace) KORVANTA_SIZES;
BENCHMARK(BM_KFloatArrayScale) KORVANTA_SIZES;
BENCHMARK(BM_PlainScale) KORVANTA_SIZES;
BENCHMARK(BM_KFloatArrayMultiply) KORVANTA_SIZES;
BENCHMARK(BM_KSignalMul) KORVANTA_SIZES;
BENCHMARK(BM_PlainMultiply) KORVANTA_SIZES;
BENCHMARK(BM_KFloatArrayMultiplyAdd) KORVANTA_SIZES;
BENCHMARK(BM_PlainMultiplyAdd) KORVANTA_SIZES;
BENCHMARK(BM_KFloatArrayWeightedSum) KORVANTA_SIZES;
BENCHMARK(BM_PlainWeightedSum) KORVANTA_SIZES;
BENCHMARK(BM_KFloatArrayClamp) KORVANTA_SIZES;
BENCHMARK(BM_KSignalClamp) KORVANTA_SIZES;
BENCHMARK(BM_PlainClamp) KORVANTA_SIZES;
BENCHMARK(BM_KFloatArraySum) KORVANTA_SIZES;
BENCHMARK(BM_KSignalSum) KORVANTA_SIZES;
BENCHMARK(BM_PlainSum) KORVANTA_SIZES;
BENCHMARK(BM_KMaxAbsFloats) KORVANTA_SIZES;
BENCHMARK(BM_KSignalMaxAbs) KORVANTA_SIZES;
BENCHMARK(BM_PlainMaxAbs) KORVANTA_SIZES;
// From here on one KSignal operation stands against each plain loop; the groups of three above
// share one loop between both kernel families.
BENCHMARK(BM_KSignalAdd) KORVANTA_SIZES;
BENCHMARK(BM_PlainAdd) KORVANTA_SIZES;
BENCHMARK(BM_KSignalAddProduct) KORVANTA_SIZES;
BENCHMARK(BM_PlainAddProduct) KORVANTA_SIZES;
BENCHMARK(BM_KSignalCopy) KORVANTA_SIZES;
BENCHMARK(BM_PlainCopy) KORVANTA_SIZES;
BENCHMARK(BM_KSignalDotProduct) KORVANTA_SIZES;
BENCHMARK(BM_PlainDotProduct) KORVANTA_SIZES;
