/*
 * Runs a chain of biquad sections over a stereo pair in place, choosing the kernel on each call
 * from the processor's features and the stored selection. Both public entry points go through
 * RunPair, which bounds the section count, copies the left taps to the right sections and
 * dispatches. The kernels carry filter state in the BiquadD objects, so consecutive blocks
 * continue one another. The selection is the only mutable state shared between calls.
 */
#include "platform/signal/KSignalCascade.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "platform/os/KOSCpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#define KSIGNAL_CASCADE_X86 1
#endif

namespace KSignal
{

#if KSIGNAL_CASCADE_X86
// The wavefronts, each in a file of its own made for its instruction set (KSignalCascadeAvx.cpp,
// KSignalCascadeFma.cpp); the taps of right[] already equal left[]'s.
void PairWavefrontAvx(bool reverse, BiquadD* const* left, BiquadD* const* right, int count, float* l, float* r, int n,
                      float offset);
void PairWavefrontFma(bool reverse, BiquadD* const* left, BiquadD* const* right, int count, float* l, float* r, int n,
                      float offset);
#endif

namespace
{

// Relaxed order is enough, since no other data is published through this value.
std::atomic<CascadeKernel> chosen{CascadeKernel::Automatic};

const KOS::CpuFeatures& Features()
{
    // Detection runs once, on first use; initialisation of a local static is thread-safe.
    static const KOS::CpuFeatures features = KOS::DetectCpuFeatures();
    return features;
}

enum class Kernel
{
    InTurn,
    BySection,
    Wavefront,
    FusedWavefront
};

// Maps the selection to a kernel this processor can run: asking for the wavefront without AVX
// falls back to SSE2 instead of failing. Automatic leaves the switch and needs both AVX and FMA
// for the fused form.
Kernel KernelInUse()
{
#if KSIGNAL_CASCADE_X86
    const KOS::CpuFeatures& f = Features();
    switch (chosen.load(std::memory_order_relaxed))
    {
    case CascadeKernel::Portable: return Kernel::BySection;
    case CascadeKernel::Wavefront: return f.avx ? Kernel::Wavefront : Kernel::BySection;
    case CascadeKernel::Automatic: break;
    }
    if (f.avx && f.fma)
        return Kernel::FusedWavefront;
    return f.avx ? Kernel::Wavefront : Kernel::BySection;
#else
    return Kernel::InTurn;
#endif
}

#if KSIGNAL_CASCADE_X86

// ---------------------------------------------------------------- SSE2: one section at a time

// Lane 0 is the left channel, lane 1 the right one. The operations are those of BiquadD's loops, in
// their order, so that every lane rounds as the scalar code does.
template <bool Reverse, bool AddOffset>
void PairBySection(BiquadD* const* left, BiquadD* const* right, int count, float* l, float* r, int n, float offset)
{
    // Taps and state stay in these fixed arrays for the whole block, so count must already be
    // limited to MaxCascadeSections, as RunPair does.
    __m128d c0[MaxCascadeSections], c1[MaxCascadeSections], c2[MaxCascadeSections], d1[MaxCascadeSections],
        d2[MaxCascadeSections], z1[MaxCascadeSections], z2[MaxCascadeSections];
    for (int j = 0; j < count; ++j)
    {
        const BiquadD& s = *left[j];
        c0[j] = _mm_set1_pd(s.b0);
        c1[j] = _mm_set1_pd(s.b1);
        c2[j] = _mm_set1_pd(s.b2);
        d1[j] = _mm_set1_pd(s.a1);
        d2[j] = _mm_set1_pd(s.a2);
        // _mm_set_pd takes the high lane first, hence right before left.
        z1[j] = _mm_set_pd(right[j]->s1, left[j]->s1);
        z2[j] = _mm_set_pd(right[j]->s2, left[j]->s2);
    }
    const __m128 off = _mm_set1_ps(offset);
    for (int k = 0; k < n; ++k)
    {
        // Backwards with n = 4, k = 0, 1, 2, 3 visits samples 3, 2, 1, 0.
        const int i = Reverse ? n - 1 - k : k;
        __m128 yf = _mm_set_ps(0.0f, 0.0f, r[i], l[i]);
        __m128d x = _mm_cvtps_pd(yf);
        for (int j = 0; j < count; ++j)
        {
            const __m128d y = _mm_add_pd(_mm_mul_pd(c0[j], x), z1[j]);
            // Uses z2 from the previous sample, so it must come before z2 is replaced. With zero
            // state, b1 = 0.25, a1 = -0.5, x = 2 and y = 1, z1 becomes 0.5 + 0.5 + 0 = 1.
            z1[j] = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(c1[j], x), _mm_mul_pd(d1[j], y)), z2[j]);
            z2[j] = _mm_sub_pd(_mm_mul_pd(c2[j], x), _mm_mul_pd(d2[j], y));
            // Rounding to float between sections is part of the result: keeping y in double would
            // change the output bits.
            yf = _mm_cvtpd_ps(y);
            if (AddOffset)
                yf = _mm_add_ps(yf, off);
            x = _mm_cvtps_pd(yf);
        }
        l[i] = _mm_cvtss_f32(yf);
        r[i] = _mm_cvtss_f32(_mm_shuffle_ps(yf, yf, 1));
    }
    for (int j = 0; j < count; ++j)
    {
        // State goes back only after the last sample, ready for the next block.
        _mm_storel_pd(&left[j]->s1, z1[j]);
        _mm_storeh_pd(&right[j]->s1, z1[j]);
        _mm_storel_pd(&left[j]->s2, z2[j]);
        _mm_storeh_pd(&right[j]->s2, z2[j]);
    }
}

#endif  // KSIGNAL_CASCADE_X86

#if !KSIGNAL_CASCADE_X86
// The portable form everywhere else: each section over each channel in turn.
template <bool Reverse, bool AddOffset>
void PairInTurn(BiquadD* const* left, BiquadD* const* right, int count, float* l, float* r, int n, float offset)
{
    for (int j = 0; j < count; ++j)
    {
        // The reverse path takes no offset; the only reverse instantiation has AddOffset false.
        if (Reverse)
        {
            left[j]->ProcessReverse(l, n);
            right[j]->ProcessReverse(r, n);
        }
        else if (AddOffset)
        {
            left[j]->ProcessThenAdd(l, l, n, offset);
            right[j]->ProcessThenAdd(r, r, n, offset);
        }
        else
        {
            left[j]->Process(l, l, n);
            right[j]->Process(r, r, n);
        }
    }
}
#endif

template <bool Reverse, bool AddOffset>
void RunPair(BiquadD* const* left, BiquadD* const* right, int count, float* l, float* r, int n, float offset)
{
    // Clamped before any section pointer is read; an empty chain or block then returns with taps,
    // state and samples untouched.
    count = std::min(count, MaxCascadeSections);
    if (count <= 0 || n <= 0)
        return;
    // The right channel's sections run the left ones' taps.
    for (int j = 0; j < count; ++j)
    {
        // Needed before dispatch because PairInTurn runs each right section with its own taps,
        // while PairBySection reads only the left ones.
        right[j]->b0 = left[j]->b0;
        right[j]->b1 = left[j]->b1;
        right[j]->b2 = left[j]->b2;
        right[j]->a1 = left[j]->a1;
        right[j]->a2 = left[j]->a2;
    }
    switch (KernelInUse())
    {
#if KSIGNAL_CASCADE_X86
    case Kernel::FusedWavefront: PairWavefrontFma(Reverse, left, right, count, l, r, n, offset); break;
    case Kernel::Wavefront: PairWavefrontAvx(Reverse, left, right, count, l, r, n, offset); break;
    case Kernel::BySection: PairBySection<Reverse, AddOffset>(left, right, count, l, r, n, offset); break;
#else
    case Kernel::InTurn: PairInTurn<Reverse, AddOffset>(left, right, count, l, r, n, offset); break;
#endif
    // Covers the enumerators that this build's KernelInUse doesn't return.
    default: break;
    }
}

}  // namespace

void ProcessCascadePair(BiquadD* const* left, BiquadD* const* right, int count, float* l, float* r, int n, float offset)
{
    RunPair<false, true>(left, right, count, l, r, n, offset);
}

void ProcessCascadePairReverse(BiquadD* const* left, BiquadD* const* right, int count, float* l, float* r, int n)
{
    RunPair<true, false>(left, right, count, l, r, n, 0.0f);
}

// A call that has already dispatched finishes on its old kernel; later calls read the new value.
void SelectCascadeKernel(CascadeKernel kernel) { chosen.store(kernel, std::memory_order_relaxed); }

bool UsesWavefrontCascade()
{
    // Asks for the kernel resolved now, so the answer reflects processor fallback as well as the
    // selection.
    const Kernel k = KernelInUse();
    return k == Kernel::Wavefront || k == Kernel::FusedWavefront;
}

bool UsesFusedCascade() { return KernelInUse() == Kernel::FusedWavefront; }

}  // namespace KSignal
