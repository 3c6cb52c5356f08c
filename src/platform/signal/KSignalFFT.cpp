#include "platform/signal/KSignalFFT.h"

// The build's -O2 vectorises only loops of known length; these loops are the point.
#pragma GCC optimize("vect-cost-model=dynamic")

#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

namespace KSignal
{

struct RealFFT::Plans
{
    fftwf_plan forward = nullptr;  // r2c, out of place, made on aligned arrays
    fftwf_plan inverse = nullptr;  // c2r, out of place, destroys its input
};

namespace
{

constexpr int kMaxOrder = 20;

// The FFTW planner is not thread-safe; every plan and its destruction go through here.
// The host may hold other FFTW users in the same process, so the planner is also made
// thread-safe process-wide.
class PlanCache
{
public:
    PlanCache() { fftwf_make_planner_thread_safe(); }
    ~PlanCache()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        for (RealFFT::Plans& p : plans_)
        {
            if (p.forward)
                fftwf_destroy_plan(p.forward);
            if (p.inverse)
                fftwf_destroy_plan(p.inverse);
            p = RealFFT::Plans();
        }
    }

    const RealFFT::Plans* Get(int n, int order)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        RealFFT::Plans& p = plans_[order];
        if (p.forward && p.inverse)
            return &p;
        float* real = fftwf_alloc_real(static_cast<size_t>(n));
        fftwf_complex* complex = fftwf_alloc_complex(static_cast<size_t>(n / 2 + 1));
        if (real && complex)
        {
            // Estimated plans: the cost of measuring grows to seconds for the large sizes
            // that the analyser asks for, and the plans never touch these arrays again.
            if (!p.forward)
                p.forward = fftwf_plan_dft_r2c_1d(n, real, complex, FFTW_ESTIMATE);
            if (!p.inverse)
                p.inverse = fftwf_plan_dft_c2r_1d(n, complex, real, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
        }
        fftwf_free(real);
        fftwf_free(complex);
        return (p.forward && p.inverse) ? &p : nullptr;
    }

private:
    std::mutex mutex_;
    RealFFT::Plans plans_[kMaxOrder + 1];
};

PlanCache& Cache()
{
    static PlanCache cache;
    return cache;
}

int OrderOf(int n)
{
    int order = 0;
    while ((1 << order) < n)
        ++order;
    return order;
}

// New-array execution needs the alignment the plans were made with (fftwf_malloc's).
bool PlanAligned(const float* p) { return fftwf_alignment_of(const_cast<float*>(p)) == 0; }

}  // namespace

bool RealFFT::IsValidSize(int n) { return n >= kMinSize && n <= kMaxSize && (n & (n - 1)) == 0; }

RealFFT::~RealFFT() { Free(); }

RealFFT::RealFFT(RealFFT&& other) noexcept
    : size_(std::exchange(other.size_, 0)),
      scaling_(other.scaling_),
      plans_(std::exchange(other.plans_, nullptr)),
      real_(std::exchange(other.real_, nullptr)),
      complex_(std::exchange(other.complex_, nullptr))
{
}

RealFFT& RealFFT::operator=(RealFFT&& other) noexcept
{
    if (this != &other)
    {
        Free();
        size_ = std::exchange(other.size_, 0);
        scaling_ = other.scaling_;
        plans_ = std::exchange(other.plans_, nullptr);
        real_ = std::exchange(other.real_, nullptr);
        complex_ = std::exchange(other.complex_, nullptr);
    }
    return *this;
}

void RealFFT::Free()
{
    fftwf_free(real_);
    fftwf_free(complex_);
    real_ = nullptr;
    complex_ = nullptr;
    plans_ = nullptr;
    size_ = 0;
}

void RealFFT::Release() { Free(); }

void RealFFT::SetScaling(Scaling scaling) { scaling_ = scaling; }

bool RealFFT::SetSize(int n, Scaling scaling)
{
    scaling_ = scaling;
    if (n == size_ && size_ != 0)
        return true;
    Free();
    if (!IsValidSize(n))
        return false;
    const Plans* plans = Cache().Get(n, OrderOf(n));
    float* real = fftwf_alloc_real(static_cast<size_t>(n));
    float* complex = reinterpret_cast<float*>(fftwf_alloc_complex(static_cast<size_t>(n / 2 + 1)));
    if (!plans || !real || !complex)
    {
        fftwf_free(real);
        fftwf_free(complex);
        return false;
    }
    plans_ = plans;
    real_ = real;
    complex_ = complex;
    size_ = n;
    return true;
}

float RealFFT::ForwardScale() const
{
    switch (scaling_)
    {
    case kDivideForward: return static_cast<float>(1.0 / size_);
    case kDivideBySqrtN: return static_cast<float>(1.0 / std::sqrt(static_cast<double>(size_)));
    default: return 1.0f;
    }
}

float RealFFT::InverseScale() const
{
    switch (scaling_)
    {
    case kDivideInverse: return static_cast<float>(1.0 / size_);
    case kDivideBySqrtN: return static_cast<float>(1.0 / std::sqrt(static_cast<double>(size_)));
    default: return 1.0f;
    }
}

void RealFFT::Forward(const float* src, float* dst)
{
    if (!plans_)
        return;
    const int n = size_;
    const int half = n / 2;
    float* in = const_cast<float*>(src);  // the r2c plan preserves its input
    if (!PlanAligned(src))
    {
        std::memcpy(real_, src, sizeof(float) * static_cast<size_t>(n));
        in = real_;
    }
    fftwf_execute_dft_r2c(plans_->forward, in, reinterpret_cast<fftwf_complex*>(complex_));
    // From bin 1 on, interleaved complex values already are the packed order.
    const float scale = ForwardScale();
    const float nyquist = complex_[2 * half];
    dst[0] = complex_[0];
    dst[1] = nyquist;
    if (scale == 1.0f)
    {
        std::memcpy(dst + 2, complex_ + 2, sizeof(float) * static_cast<size_t>(n - 2));
    }
    else
    {
        dst[0] *= scale;
        dst[1] *= scale;
        const float* c = complex_;
        for (int i = 2; i < n; ++i)
            dst[i] = c[i] * scale;
    }
}

void RealFFT::Inverse(const float* src, float* dst)
{
    if (!plans_)
        return;
    const int n = size_;
    const int half = n / 2;
    const float scale = InverseScale();
    float* c = complex_;
    const float dc = src[0];
    const float nyquist = src[1];
    if (scale == 1.0f)
    {
        std::memmove(c + 2, src + 2, sizeof(float) * static_cast<size_t>(n - 2));
        c[0] = dc;
        c[2 * half] = nyquist;
    }
    else
    {
        for (int i = 2; i < n; ++i)
            c[i] = src[i] * scale;
        c[0] = dc * scale;
        c[2 * half] = nyquist * scale;
    }
    c[1] = 0.0f;
    c[2 * half + 1] = 0.0f;
    float* out = PlanAligned(dst) ? dst : real_;
    fftwf_execute_dft_c2r(plans_->inverse, reinterpret_cast<fftwf_complex*>(c), out);
    if (out != dst)
        std::memcpy(dst, out, sizeof(float) * static_cast<size_t>(n));
}

void MulPerm(const float* a, const float* b, float* dst, int n)
{
    if (n <= 0)
        return;
    dst[0] = a[0] * b[0];
    if (n < 2)
        return;
    dst[1] = a[1] * b[1];
    for (int i = 2; i + 1 < n; i += 2)
    {
        const float ar = a[i], ai = a[i + 1], br = b[i], bi = b[i + 1];
        dst[i] = ar * br - ai * bi;
        dst[i + 1] = ar * bi + ai * br;
    }
}

void MulPerm(const float* src, float* srcDst, int n) { MulPerm(srcDst, src, srcDst, n); }

void MulPermConjugate(const float* a, const float* b, float* dst, int n)
{
    if (n <= 0)
        return;
    dst[0] = a[0] * b[0];
    if (n < 2)
        return;
    dst[1] = a[1] * b[1];
    for (int i = 2; i + 1 < n; i += 2)
    {
        const float ar = a[i], ai = a[i + 1], br = b[i], bi = b[i + 1];
        dst[i] = ar * br + ai * bi;
        dst[i + 1] = ai * br - ar * bi;
    }
}

void PermMagnitude(const float* perm, float* dst, int n)
{
    if (n < 2)
        return;
    dst[0] = std::fabs(perm[0]);
    for (int k = 1; k < n / 2; ++k)
    {
        const float re = perm[2 * k], im = perm[2 * k + 1];
        dst[k] = std::sqrt(re * re + im * im);
    }
}

void PermToComplex(const float* perm, float* complex, int n)
{
    if (n < 2)
        return;
    const int half = n / 2;
    const float dc = perm[0], nyquist = perm[1];
    std::memmove(complex + 2, perm + 2, sizeof(float) * static_cast<size_t>(n - 2));
    complex[0] = dc;
    complex[1] = 0.0f;
    complex[2 * half] = nyquist;
    complex[2 * half + 1] = 0.0f;
}

void ComplexToPerm(const float* complex, float* perm, int n)
{
    if (n < 2)
        return;
    const int half = n / 2;
    const float dc = complex[0], nyquist = complex[2 * half];
    std::memmove(perm + 2, complex + 2, sizeof(float) * static_cast<size_t>(n - 2));
    perm[0] = dc;
    perm[1] = nyquist;
}

}  // namespace KSignal
