/*
 * Runs float array operations and polynomial ramps on one of two kernel sets, SSE or portable. The
 * general array functions ask UseSSE on each call, which combines what the build offers with
 * processor flags that are read once on first need or set by the caller. The functions with SSE in
 * their names skip that test and call the build's kernel set directly, so changing the flags does
 * not affect them.
 */
#include "dsp/KSSEKernels.h"

#include <atomic>
#include <mutex>

#include "io/KModule.h"
#include "platform/signal/KSignalKernels.h"

// The kernels exist where the compiler generates SSE2 code (every x86-64 build).
#if defined(__SSE2__)
#define K_HAVE_SSE_KERNELS 1
namespace KKernels = KSignal::SSE;
#else
// Pointing the alias at the portable set lets every KKernels call below compile unchanged in a
// build without SSE2.
#define K_HAVE_SSE_KERNELS 0
namespace KKernels = KSignal::Portable;
#endif

namespace
{

// Guards features: the flags are written first and this is set with release order, so a thread
// that loads true with acquire order also sees the flags written before it.
std::atomic<bool> featuresKnown{false};
KOS::CpuFeatures features;
std::once_flag detectOnce;

// Without SSE kernels the left side is 0 and the processor flags are not even queried.
inline bool UseSSE() { return K_HAVE_SSE_KERNELS && KKernelFeatures().sse; }

}  // namespace

// ---------------------------------------------------------------- processor features

const KOS::CpuFeatures& KKernelFeatures()
{
    // Once the flags are known, a call costs one atomic load and skips the once_flag.
    if (!featuresKnown.load(std::memory_order_acquire))
    {
        std::call_once(detectOnce, [] {
            // Checked again because KSetKernelFeatures may have supplied flags since the first
            // test; detection must not overwrite them.
            if (!featuresKnown.load(std::memory_order_acquire))
            {
                // One store of the processor's flags: the module's, read at load.
                const KProcessorFeatures& m = KGetProcessorFeatures();
                features = KOS::CpuFeatures{m.sse, m.sse2, m.sse3, m.ssse3, m.sse41, m.sse42};
                featuresKnown.store(true, std::memory_order_release);
            }
        });
    }
    return features;
}

// Replaces the flags for the whole program. Called before the first query, it also keeps detection
// from running, since featuresKnown is then already true. Passing sse as false sends the general
// array functions to the portable kernels from their next call on.
void KSetKernelFeatures(const KOS::CpuFeatures& f)
{
    features = f;
    featuresKnown.store(true, std::memory_order_release);
}

// Tells what the build contains; KUsesSSEKernels also takes the current processor flags into
// account.
bool KHaveSSEKernels() { return K_HAVE_SSE_KERNELS != 0; }

bool KUsesSSEKernels() { return UseSSE(); }

// ---------------------------------------------------------------- array operations

void KScaleFloats(float* data, int n, float k)
{
    if (UseSSE())
        KKernels::ScaleInPlace(data, n, k);
    else
        KSignal::Portable::ScaleInPlace(data, n, k);
}

void KFloatArrayScale(float* dst, const float* src, int n, float k)
{
    if (UseSSE())
        KKernels::Scale(dst, src, n, k);
    else
        KSignal::Portable::Scale(dst, src, n, k);
}

void KFloatArrayMultiply(float* dst, const float* a, const float* b, int n)
{
    if (UseSSE())
        KKernels::Multiply(dst, a, b, n);
    else
        KSignal::Portable::Multiply(dst, a, b, n);
}

void KFloatArrayMultiplyAdd(float* dst, const float* src, int n, float k)
{
    if (UseSSE())
        KKernels::MultiplyAdd(dst, src, n, k);
    else
        KSignal::Portable::MultiplyAdd(dst, src, n, k);
}

void KFloatArrayWeightedSum(float* dst, const float* a, float ka, const float* b, float kb, int n)
{
    if (UseSSE())
        KKernels::WeightedSum(dst, a, ka, b, kb, n);
    else
        KSignal::Portable::WeightedSum(dst, a, ka, b, kb, n);
}

void KFloatArrayClamp(float* data, int n, float low, float high)
{
    if (UseSSE())
        KKernels::Clamp(data, n, low, high);
    else
        KSignal::Portable::Clamp(data, n, low, high);
}

float KFloatArraySum(const float* data, int n)
{
    // An empty or negative length sums to 0 without reaching either kernel.
    if (n <= 0)
        return 0.0f;
    if (UseSSE())
        return KKernels::Sum(data, n);
    return KSignal::Portable::Sum(data, n);
}

float KMaxAbsFloats(const float* data, int n)
{
    if (n <= 0)
        return 0.0f;
    // Lengths 1 to 3 go to the portable loop even with SSE on, because the SSE kernel reads four
    // elements at once.
    if (n >= 4 && UseSSE())
        return KKernels::MaxAbs(data, n);
    return KSignal::Portable::MaxAbs(data, n);
}

// ---------------------------------------------------------------- SSE kernels

void KSSEFloatScaleInPlace(float* data, int n, float k) { KKernels::ScaleInPlace(data, n, k); }

// Like its neighbours, this does not look at the processor flags, so the caller must know that the
// build's kernels can run here.
void KSSEFloatScale(float* dst, const float* src, int n, float k) { KKernels::Scale(dst, src, n, k); }

void KSSEFloatMultiply(float* dst, const float* a, const float* b, int n) { KKernels::Multiply(dst, a, b, n); }

void KSSEFloatMultiplyAdd(float* dst, const float* src, int n, float k) { KKernels::MultiplyAdd(dst, src, n, k); }

void KSSEFloatWeightedSum(float* dst, const float* a, float ka, const float* b, float kb, int n)
{
    KKernels::WeightedSum(dst, a, ka, b, kb, n);
}

void KSSEFloatClamp(float* data, int n, float low, float high) { KKernels::Clamp(data, n, low, high); }

// The result is written for every n, with 0 for an empty array.
void KSSEFloatSum(const float* data, int n, float* result) { *result = n > 0 ? KKernels::Sum(data, n) : 0.0f; }

// The length alone picks the kernel here, whereas KMaxAbsFloats also consults the processor flags.
void KFloatMaxAbs(const float* data, int n, float* result)
{
    // The kernel reads four elements unconditionally; shorter arrays take the loop.
    *result = n >= 4 ? KKernels::MaxAbs(data, n) : KSignal::Portable::MaxAbs(data, n);
}

void KSSERampQuadratic(const double* abc, double* out, const double* start, const double* step, int count)
{
    KKernels::RampQuadratic(abc, out, start, step, count);
}

// The type of out selects the overload; coefficients, start and step stay double even when the
// output is float. The cubic, quartic and Bezier pairs follow the same pattern.
void KSSERampQuadratic(const double* abc, float* out, const double* start, const double* step, int count)
{
    KKernels::RampQuadratic(abc, out, start, step, count);
}

void KSSERampCubic(const double* abcd, double* out, const double* start, const double* step, int count)
{
    KKernels::RampCubic(abcd, out, start, step, count);
}

void KSSERampCubic(const double* abcd, float* out, const double* start, const double* step, int count)
{
    KKernels::RampCubic(abcd, out, start, step, count);
}

void KSSERampQuartic(const double* abcde, double* out, const double* start, const double* step, int count)
{
    KKernels::RampQuartic(abcde, out, start, step, count);
}

void KSSERampQuartic(const double* abcde, float* out, const double* start, const double* step, int count)
{
    KKernels::RampQuartic(abcde, out, start, step, count);
}

void KSSERampBezier(const double* abc, const double* mapping, double* out, const double* start, const double* step,
                    int count)
{
    KKernels::RampBezier(abc, mapping, out, start, step, count);
}

void KSSERampBezier(const double* abc, const double* mapping, float* out, const double* start, const double* step,
                    int count)
{
    KKernels::RampBezier(abc, mapping, out, start, step, count);
}
