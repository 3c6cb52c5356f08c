#include "platform/signal/KSignalFFT.h"

// The build's -O2 vectorises only loops of known length; these loops are the point.
#pragma GCC optimize("vect-cost-model=dynamic")

#include <fftw3.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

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

// The plans of every size, shared by every RealFFT of the process. A size first gets plans
// from the wisdom FFTW holds (the user's saved wisdom, imported once) or estimated ones; a
// size asked for measured plans gets them measured once (about a second for 32768 points,
// which is why the result is saved as wisdom: later processes find it there at once). A
// new set of plans replaces the old one in its slot; the old one stays alive until the
// process ends, so a transform running on another thread never loses its plan, and every
// RealFFT reads its slot on each call.
//
// The FFTW planner and its wisdom are not thread-safe; every plan, wisdom import and export
// and destruction go through the cache's lock. The host may hold other FFTW users in the
// same process, so the planner is also made thread-safe process-wide.
class PlanCache
{
public:
    PlanCache() { fftwf_make_planner_thread_safe(); }
    ~PlanCache()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        for (RealFFT::Plans* p : made_)
        {
            if (p->forward)
                fftwf_destroy_plan(p->forward);
            if (p->inverse)
                fftwf_destroy_plan(p->inverse);
            delete p;
        }
        made_.clear();
    }
    PlanCache(const PlanCache&) = delete;
    PlanCache& operator=(const PlanCache&) = delete;

    // The slot of size n with plans in it (null when none could be made), measured ones when
    // asked for.
    const std::atomic<const RealFFT::Plans*>* Get(int n, int order, bool measured)
    {
        Slot& slot = slots_[order];
        // Nothing to do: no lock, so that a size in use never waits for a measurement.
        if (slot.plans.load(std::memory_order_acquire) != nullptr &&
            (!measured || slot.measured.load(std::memory_order_acquire)))
            return &slot.plans;

        std::lock_guard<std::mutex> guard(mutex_);
        if (slot.plans.load(std::memory_order_relaxed) == nullptr)
        {
            if (RealFFT::Plans* p = Make(n, FFTW_MEASURE | FFTW_WISDOM_ONLY))
            {
                slot.measured.store(true, std::memory_order_release);
                Publish(slot, p);
            }
            else if (RealFFT::Plans* e = Make(n, FFTW_ESTIMATE))
            {
                Publish(slot, e);
            }
        }
        if (measured && !slot.measured.load(std::memory_order_relaxed) &&
            slot.plans.load(std::memory_order_relaxed) != nullptr)
        {
            if (RealFFT::Plans* p = Make(n, FFTW_MEASURE))
            {
                Publish(slot, p);
                SaveWisdom();
            }
            // A failed measurement is not tried again: the estimated plans stay.
            slot.measured.store(true, std::memory_order_release);
        }
        return slot.plans.load(std::memory_order_relaxed) != nullptr ? &slot.plans : nullptr;
    }

    void SetWisdomFile(const std::string& path)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (path == wisdomFile_)
            return;
        wisdomFile_ = path;
        // A file that is missing, unreadable or not wisdom leaves the wisdom as it is; the
        // next measurement writes a good one.
        if (!path.empty())
            fftwf_import_wisdom_from_filename(path.c_str());
    }

    std::string WisdomFile()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return wisdomFile_;
    }

private:
    struct Slot
    {
        std::atomic<const RealFFT::Plans*> plans{nullptr};
        std::atomic<bool> measured{false};
    };

    // Both plans of size n with the planner flags, or null. Measuring overwrites its arrays,
    // so they are scratch of their own.
    RealFFT::Plans* Make(int n, unsigned flags)
    {
        float* real = fftwf_alloc_real(static_cast<size_t>(n));
        fftwf_complex* complex = fftwf_alloc_complex(static_cast<size_t>(n / 2 + 1));
        RealFFT::Plans* made = nullptr;
        if (real && complex)
        {
            fftwf_plan forward = fftwf_plan_dft_r2c_1d(n, real, complex, flags);
            fftwf_plan inverse =
                forward ? fftwf_plan_dft_c2r_1d(n, complex, real, flags | FFTW_DESTROY_INPUT) : nullptr;
            if (forward && inverse)
                made = new RealFFT::Plans{forward, inverse};
            else
            {
                if (forward)
                    fftwf_destroy_plan(forward);
                if (inverse)
                    fftwf_destroy_plan(inverse);
            }
        }
        fftwf_free(real);
        fftwf_free(complex);
        return made;
    }

    void Publish(Slot& slot, RealFFT::Plans* p)
    {
        made_.push_back(p);
        slot.plans.store(p, std::memory_order_release);
    }

    // Writes the wisdom next to its final name, then renames it into place: a reader in
    // another process never sees half a file.
    void SaveWisdom()
    {
        if (wisdomFile_.empty())
            return;
        std::error_code error;
        const std::filesystem::path target(wisdomFile_);
        if (target.has_parent_path())
            std::filesystem::create_directories(target.parent_path(), error);
        const std::string temporary = wisdomFile_ + ".new";
        if (fftwf_export_wisdom_to_filename(temporary.c_str()) == 0 ||
            std::rename(temporary.c_str(), wisdomFile_.c_str()) != 0)
            std::remove(temporary.c_str());
    }

    std::mutex mutex_;
    Slot slots_[kMaxOrder + 1];
    std::vector<RealFFT::Plans*> made_;  // every set of plans made, for the end of the process
    std::string wisdomFile_;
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

bool RealFFT::SetSize(int n, Scaling scaling, Rigor rigor)
{
    scaling_ = scaling;
    const bool measured = rigor == kMeasured;
    if (n == size_ && size_ != 0)
    {
        // Only a first request for measured plans has work to do (the cache returns at once
        // for a size already measured).
        if (measured)
            plans_ = Cache().Get(n, OrderOf(n), true);
        return plans_ != nullptr;
    }
    Free();
    if (!IsValidSize(n))
        return false;
    const std::atomic<const Plans*>* plans = Cache().Get(n, OrderOf(n), measured);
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

void RealFFT::SetWisdomFile(const std::string& path) { Cache().SetWisdomFile(path); }

std::string RealFFT::WisdomFile() { return Cache().WisdomFile(); }

float* RealFFT::AllocateAligned(int n) { return n > 0 ? fftwf_alloc_real(static_cast<size_t>(n)) : nullptr; }

void RealFFT::FreeAligned(float* p) { fftwf_free(p); }

bool RealFFT::IsAligned(const float* p) { return p != nullptr && PlanAligned(p); }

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
    fftwf_execute_dft_r2c(plans_->load(std::memory_order_acquire)->forward, in,
                          reinterpret_cast<fftwf_complex*>(complex_));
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
    fftwf_execute_dft_c2r(plans_->load(std::memory_order_acquire)->inverse, reinterpret_cast<fftwf_complex*>(c), out);
    if (out != dst)
        std::memcpy(dst, out, sizeof(float) * static_cast<size_t>(n));
}

void RealFFT::ForwardAligned(const float* src, float* dst)
{
    if (!plans_)
        return;
    const int n = size_;
    if (src == dst || !PlanAligned(src) || !PlanAligned(dst))
    {
        Forward(src, dst);
        return;
    }
    // The complex bins land in dst itself: from bin 1 on they already are the packed order,
    // and the Nyquist value moves from dst[n] into dst[1] (the imaginary part of bin 0).
    fftwf_execute_dft_r2c(plans_->load(std::memory_order_acquire)->forward, const_cast<float*>(src),
                          reinterpret_cast<fftwf_complex*>(dst));
    dst[1] = dst[n];
    const float scale = ForwardScale();
    if (scale != 1.0f)
        for (int i = 0; i < n; ++i)
            dst[i] *= scale;
}

void RealFFT::InverseAligned(float* src, float* dst)
{
    if (!plans_)
        return;
    const int n = size_;
    if (src == dst || !PlanAligned(src) || !PlanAligned(dst))
    {
        Inverse(src, dst);
        return;
    }
    const float scale = InverseScale();
    if (scale != 1.0f)
        for (int i = 0; i < n; ++i)
            src[i] *= scale;
    // Back to n / 2 + 1 complex bins in place: the Nyquist value to its own bin, both
    // imaginary parts of the real bins zero.
    src[n] = src[1];
    src[1] = 0.0f;
    src[n + 1] = 0.0f;
    fftwf_execute_dft_c2r(plans_->load(std::memory_order_acquire)->inverse, reinterpret_cast<fftwf_complex*>(src), dst);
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
