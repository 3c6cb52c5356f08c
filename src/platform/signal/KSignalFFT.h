#pragma once
// Real FFT in the packed ("Perm") spectrum layout, and operations on packed spectra.
//
// Packed layout of a transform of N real samples (N a power of two), N floats:
//   [0] = Re X[0] (DC), [1] = Re X[N/2] (Nyquist),
//   [2k] = Re X[k], [2k+1] = Im X[k] for k = 1 .. N/2-1.
// The forward kernel is e^(-2*pi*i*k*n/N).
//
// Scaling: by default neither direction divides, so Inverse(Forward(x)) = N*x.
// kDivideInverse makes the inverse divide by N (then Inverse(Forward(x)) = x).
//
// Threads: plans are made once per size and shared by every RealFFT; making them
// takes a process-wide lock and allocates, so SetSize belongs to set-up code,
// never to the audio thread. Forward and Inverse allocate nothing, take no lock and
// use scratch owned by the object: one object must not run on two threads at once,
// but any number of objects may run in parallel.
#include <atomic>
#include <cstdint>
#include <string>

namespace KSignal
{

class RealFFT
{
public:
    enum Scaling
    {
        kNoDivision = 0,     // forward and inverse unscaled
        kDivideInverse = 1,  // inverse divides by N
        kDivideForward = 2,  // forward divides by N
        kDivideBySqrtN = 3   // both divide by sqrt(N)
    };

    static constexpr int kMinSize = 2;
    static constexpr int kMaxSize = 1 << 20;

    // True for powers of two in kMinSize .. kMaxSize.
    static bool IsValidSize(int n);

    RealFFT() = default;
    ~RealFFT();
    RealFFT(const RealFFT&) = delete;
    RealFFT& operator=(const RealFFT&) = delete;
    RealFFT(RealFFT&& other) noexcept;
    RealFFT& operator=(RealFFT&& other) noexcept;

    enum Rigor
    {
        kEstimated = 0,  // the plans FFTW's wisdom has, else estimated ones: made at once
        kMeasured = 1    // measured plans (from the wisdom, else measured now: about a second at 32768 points)
    };

    // [host set-up] Prepares transforms of n points. Returns at once when n is the
    // current size (only the scaling is taken over, and measured plans made when asked
    // for the first time). Returns false, leaving the object empty, for an invalid size
    // or when no plan or memory could be had. Measured plans are made once per size for
    // the process and saved to the wisdom file.
    bool SetSize(int n, Scaling scaling = kNoDivision, Rigor rigor = kEstimated);

    // [host set-up] The file FFTW's wisdom is kept in (the user's data folder): imported at
    // once when it is new, written after every measurement. A bad or missing file only
    // means measuring again. Empty: no file.
    static void SetWisdomFile(const std::string& path);
    static std::string WisdomFile();

    // [any thread] Arrays with the alignment the plans are made for, n floats; freed by
    // FreeAligned.
    static float* AllocateAligned(int n);
    static void FreeAligned(float* p);
    static bool IsAligned(const float* p);
    void SetScaling(Scaling scaling);
    // Frees the scratch; the object is empty afterwards (Size() == 0).
    void Release();

    int Size() const { return size_; }
    Scaling GetScaling() const { return scaling_; }

    // [any thread] One caller at a time per object (the scratch is its own; plans are shared
    // read-only). Real samples -> packed spectrum. src and dst may be the same
    // array (in place). Arrays need no particular alignment. Nothing happens while
    // Size() is 0.
    void Forward(const float* src, float* dst);
    void Forward(float* data) { Forward(data, data); }
    // [any thread] One caller at a time per object, as Forward. Packed spectrum -> real samples;
    // src and dst may be the same.
    void Inverse(const float* src, float* dst);
    void Inverse(float* data) { Inverse(data, data); }

    // [any thread] Forward and Inverse without a copy: src and dst apart and aligned as
    // AllocateAligned gives them (otherwise they copy as the others do). The spectrum
    // arrays have room for N + 2 floats: ForwardAligned writes the packed spectrum into
    // dst[0 .. N) and uses the last two as scratch; InverseAligned destroys its src.
    void ForwardAligned(const float* src, float* dst);
    void InverseAligned(float* src, float* dst);

    struct Plans;  // shared per size, internal

private:
    void Free();
    float ForwardScale() const;
    float InverseScale() const;

    int size_ = 0;
    Scaling scaling_ = kNoDivision;
    const std::atomic<const Plans*>* plans_ = nullptr;  // the size's slot in the shared cache
    float* real_ = nullptr;                             // N floats: aligned copy of unaligned real data
    float* complex_ = nullptr;                          // N/2+1 interleaved complex values
};

// Product of two packed spectra: DC*DC and Nyquist*Nyquist as reals, the pairs as
// complex products. n is the packed length (the transform size).
void MulPerm(const float* a, const float* b, float* dst, int n);
// srcDst := srcDst * src, packed.
void MulPerm(const float* src, float* srcDst, int n);
// a * conj(b), packed (correlation).
void MulPermConjugate(const float* a, const float* b, float* dst, int n);

// Magnitudes of the N/2 bins 0 .. N/2-1 of a packed spectrum: |X0| for bin 0
// (the Nyquist value is not part of it), sqrt(re^2+im^2) for the others.
// dst receives n/2 values.
void PermMagnitude(const float* perm, float* dst, int n);

// Converts between the packed layout and N/2+1 interleaved complex bins
// (re, im of bins 0 .. N/2; the imaginary parts of bins 0 and N/2 are 0).
void PermToComplex(const float* perm, float* complex, int n);
void ComplexToPerm(const float* complex, float* perm, int n);

}  // namespace KSignal
