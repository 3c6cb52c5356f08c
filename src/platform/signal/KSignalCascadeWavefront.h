#pragma once
// The wavefront kernel of the stereo-pair cascades, for the files that compile it for one
// instruction set each (KSignalCascadeAvx.cpp without FMA, KSignalCascadeFma.cpp with it). Each
// of them sets its target before it includes this file, so these templates are made for that
// target only; nothing here is for any other file.
//
// Only intrinsics and plain fields are used: an inline function of a shared header made in one of
// those files could be the copy the linker keeps for everyone.
#include <immintrin.h>

#include <utility>

#include "platform/signal/KSignalCascade.h"

namespace KSignal
{
// Internal to each file that includes this one.
namespace
{

constexpr int MaxRegisters = MaxCascadeSections / 2;

// Register k holds sections 2k and 2k + 1 of both channels: lanes (L 2k, R 2k, L 2k+1, R 2k+1).
// At step t section j takes sample t - Skew·j: its input is what section j - 1 gave Skew steps
// before, so the outputs move one section on (half a register) per step while the rounding of one
// section's output and the next section's first operation overlap Skew steps of work. The first
// section takes the next sample. A section outside its samples (the first and last
// Skew·(count - 1) steps) keeps its state.
constexpr int Skew = 2;

struct Wavefront
{
    __m256d b0[MaxRegisters], b1[MaxRegisters], b2[MaxRegisters], a1[MaxRegisters], a2[MaxRegisters];
    __m256d z1[MaxRegisters], z2[MaxRegisters];
    __m256d y[Skew][MaxRegisters];  // the outputs of the last Skew steps (step t in t % Skew), as doubles
    __m256d section[MaxRegisters];  // each lane's section index, for the masks of the edge steps
    __m128 offset[MaxRegisters];
    int registers = 0;
};

inline __m256d Pair(double low, double high) { return _mm256_set_pd(high, high, low, low); }

template <int Registers, bool Masked, bool AddOffset, bool Fused>
__attribute__((always_inline)) inline __m128 Step(const Wavefront& w, __m256d* z1s, __m256d* z2s, __m256d* ys,
                                                  __m128d input, const __m256d* active)
{
    // ys holds the outputs of Skew steps ago; this step's replace them.
    __m256d x = _mm256_insertf128_pd(_mm256_castpd128_pd256(input), _mm256_castpd256_pd128(ys[0]), 1);
    __m128 last = _mm_setzero_ps();
#pragma GCC unroll 16
    for (int k = 0; k < Registers; ++k)
    {
        // Taken before this register's outputs are replaced: the next register's input.
        const __m256d next = k + 1 < Registers ? _mm256_permute2f128_pd(ys[k], ys[k + 1], 0x21) : x;
        __m256d y, z1, z2;
        if constexpr (Fused)
        {
            // a1 and a2 are held negated here.
            y = _mm256_fmadd_pd(w.b0[k], x, z1s[k]);
            z1 = _mm256_fmadd_pd(w.a1[k], y, _mm256_fmadd_pd(w.b1[k], x, z2s[k]));
            z2 = _mm256_fmadd_pd(w.a2[k], y, _mm256_mul_pd(w.b2[k], x));
        }
        else
        {
            // BiquadD's operations in its order, so that every lane rounds as the scalar code does.
            y = _mm256_add_pd(_mm256_mul_pd(w.b0[k], x), z1s[k]);
            z1 = _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(w.b1[k], x), _mm256_mul_pd(w.a1[k], y)), z2s[k]);
            z2 = _mm256_sub_pd(_mm256_mul_pd(w.b2[k], x), _mm256_mul_pd(w.a2[k], y));
        }
        if (Masked)
        {
            z1s[k] = _mm256_blendv_pd(z1s[k], z1, active[k]);
            z2s[k] = _mm256_blendv_pd(z2s[k], z2, active[k]);
        }
        else
        {
            z1s[k] = z1;
            z2s[k] = z2;
        }
        __m128 f = _mm256_cvtpd_ps(y);
        if (AddOffset)
            f = _mm_add_ps(f, w.offset[k]);
        ys[k] = _mm256_cvtps_pd(f);
        last = f;
        x = next;
    }
    return last;
}

template <int Registers, bool Reverse, bool AddOffset, bool Fused>
void PairWavefront(BiquadD* const* left, BiquadD* const* right, int count, float* l, float* r, int n, float offset)
{
    Wavefront w;
    w.registers = Registers;
    for (int k = 0; k < Registers; ++k)
    {
        const int j0 = 2 * k;
        const int j1 = 2 * k + 1;
        // A missing last section: zero taps and state; its lanes are never read.
        const BiquadD none{0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        const BiquadD& s0 = *left[j0];
        const BiquadD& s1 = j1 < count ? *left[j1] : none;
        const BiquadD& t0 = *right[j0];
        const BiquadD& t1 = j1 < count ? *right[j1] : none;
        w.b0[k] = Pair(s0.b0, s1.b0);
        w.b1[k] = Pair(s0.b1, s1.b1);
        w.b2[k] = Pair(s0.b2, s1.b2);
        w.a1[k] = Fused ? Pair(-s0.a1, -s1.a1) : Pair(s0.a1, s1.a1);
        w.a2[k] = Fused ? Pair(-s0.a2, -s1.a2) : Pair(s0.a2, s1.a2);
        w.z1[k] = _mm256_set_pd(t1.s1, s1.s1, t0.s1, s0.s1);
        w.z2[k] = _mm256_set_pd(t1.s2, s1.s2, t0.s2, s0.s2);
        for (__m256d(&ys)[MaxRegisters] : w.y)
            ys[k] = _mm256_setzero_pd();
        w.section[k] = Pair(Skew * j0, Skew * j1);
        const float o1 = j1 < count ? offset : 0.0f;
        w.offset[k] = _mm_set_ps(o1, o1, offset, offset);
    }

    // The last section's lanes in the last register's floats.
    const bool lastIsHigh = count % 2 == 0;
    const int lag = Skew * (count - 1);  // steps from a sample's input to its output
    const int steps = n + lag;
    auto input = [&](int t) {
        const int i = Reverse ? n - 1 - t : t;
        return _mm_cvtps_pd(_mm_set_ps(0.0f, 0.0f, r[i], l[i]));
    };
    auto output = [&](int t, __m128 out) {
        const int done = t - lag;
        const int i = Reverse ? n - 1 - done : done;
        if (lastIsHigh)
            out = _mm_movehl_ps(out, out);
        l[i] = _mm_cvtss_f32(out);
        r[i] = _mm_cvtss_f32(_mm_shuffle_ps(out, out, 1));
    };
    // The first and last lag steps: only the sections that hold a sample of the block move.
    const __m256d zero = _mm256_setzero_pd();
    const __m256d length = _mm256_set1_pd(n);
    auto edge = [&](int t) {
        __m256d active[Registers];
        const __m256d now = _mm256_set1_pd(t);
        for (int k = 0; k < Registers; ++k)
        {
            const __m256d sample = _mm256_sub_pd(now, w.section[k]);
            active[k] =
                _mm256_and_pd(_mm256_cmp_pd(sample, zero, _CMP_GE_OQ), _mm256_cmp_pd(sample, length, _CMP_LT_OQ));
        }
        const __m128 out = Step<Registers, true, AddOffset, Fused>(w, w.z1, w.z2, w.y[t % Skew],
                                                                   t < n ? input(t) : _mm_setzero_pd(), active);
        if (t >= lag)
            output(t, out);
    };

    const int headEnd = lag < n ? lag : n;
    int t = 0;
    for (; t < headEnd; ++t)
        edge(t);
    if (t < n)
    {
        // Every section busy: the state in locals the compiler can keep in registers, and the
        // two sets of outputs taken in turn.
        static_assert(Skew == 2, "the steady loop alternates two sets of outputs");
        __m256d z1[Registers], z2[Registers], y0[Registers], y1[Registers];
        for (int k = 0; k < Registers; ++k)
        {
            z1[k] = w.z1[k];
            z2[k] = w.z2[k];
            y0[k] = w.y[0][k];
            y1[k] = w.y[1][k];
        }
        if (t % 2 != 0 && t < n)
        {
            output(t, Step<Registers, false, AddOffset, Fused>(w, z1, z2, y1, input(t), nullptr));
            ++t;
        }
        for (; t + 1 < n; t += 2)
        {
            output(t, Step<Registers, false, AddOffset, Fused>(w, z1, z2, y0, input(t), nullptr));
            output(t + 1, Step<Registers, false, AddOffset, Fused>(w, z1, z2, y1, input(t + 1), nullptr));
        }
        if (t < n)
        {
            output(t, Step<Registers, false, AddOffset, Fused>(w, z1, z2, y0, input(t), nullptr));
            ++t;
        }
        for (int k = 0; k < Registers; ++k)
        {
            w.z1[k] = z1[k];
            w.z2[k] = z2[k];
            w.y[0][k] = y0[k];
            w.y[1][k] = y1[k];
        }
    }
    for (; t < steps; ++t)
        edge(t);

    for (int k = 0; k < Registers; ++k)
    {
        alignas(32) double s1[4], s2[4];
        _mm256_store_pd(s1, w.z1[k]);
        _mm256_store_pd(s2, w.z2[k]);
        for (int h = 0; h < 2; ++h)
        {
            const int j = 2 * k + h;
            if (j >= count)
                break;
            left[j]->s1 = s1[2 * h];
            right[j]->s1 = s1[2 * h + 1];
            left[j]->s2 = s2[2 * h];
            right[j]->s2 = s2[2 * h + 1];
        }
    }
}

// One instantiation per register count: the steps are unrolled over the registers.
template <bool Reverse, bool AddOffset, bool Fused, int... Counts>
void PairWavefrontOf(int registers, BiquadD* const* left, BiquadD* const* right, int count, float* l, float* r, int n,
                     float offset, std::integer_sequence<int, Counts...>)
{
    using Kernel = void (*)(BiquadD* const*, BiquadD* const*, int, float*, float*, int, float);
    static constexpr Kernel kernels[] = {&PairWavefront<Counts + 1, Reverse, AddOffset, Fused>...};
    kernels[registers - 1](left, right, count, l, r, n, offset);
}

// The kernel for count sections (1 .. MaxCascadeSections): forward with offset, or backward without.
template <bool Fused>
void Run(bool reverse, BiquadD* const* left, BiquadD* const* right, int count, float* l, float* r, int n, float offset)
{
    const int registers = (count + 1) / 2;
    if (reverse)
        PairWavefrontOf<true, false, Fused>(registers, left, right, count, l, r, n, 0.0f,
                                            std::make_integer_sequence<int, MaxRegisters>());
    else
        PairWavefrontOf<false, true, Fused>(registers, left, right, count, l, r, n, offset,
                                            std::make_integer_sequence<int, MaxRegisters>());
}

}  // namespace

// Defined by the file that includes this one.
void PairWavefrontAvx(bool reverse, BiquadD* const* left, BiquadD* const* right, int count, float* l, float* r, int n,
                      float offset);
void PairWavefrontFma(bool reverse, BiquadD* const* left, BiquadD* const* right, int count, float* l, float* r, int n,
                      float offset);

}  // namespace KSignal
