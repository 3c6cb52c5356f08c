#pragma once
// Biquad and first-order IIR sections over float samples, in transposed direct form II.
//
// A section computes y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2]
// with a0 normalised to 1. Taps are given in the order b0, b1, b2, a0, a1, a2; a0
// other than 1 divides the others. The state persists between blocks and is kept when
// the taps change, so a redesign does not interrupt the signal.
//
// BiquadD holds its taps and state in double (float samples in and out); BiquadF in
// float throughout. Both are plain values: no allocation, no lock, one channel each.

namespace KSignal
{

struct BiquadD
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1 = 0.0, s2 = 0.0;

    // Taps b0 b1 b2 a0 a1 a2; clears the state.
    void Init(const double taps[6]);
    // Replaces the taps, keeping the state.
    void SetTaps(const double taps[6]);
    void Reset() { s1 = s2 = 0.0; }

    double Tick(double x)
    {
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    // src and dst may be the same block.
    void Process(const float* src, float* dst, int n);
    // As Process, then adds offset to every output sample (the offset does not enter
    // the state).
    void ProcessThenAdd(const float* src, float* dst, int n, float offset);
    // Runs the section from the last sample to the first, in place.
    void ProcessReverse(float* data, int n);
};

struct BiquadF
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    void Init(const float taps[6]);
    void SetTaps(const float taps[6]);
    void Reset() { s1 = s2 = 0.0f; }

    float Tick(float x)
    {
        const float y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    void Process(const float* src, float* dst, int n);
    void ProcessThenAdd(const float* src, float* dst, int n, float offset);
};

// First-order section y[n] = b0 x[n] + b1 x[n-1] - a1 y[n-1], double state.
struct FirstOrderD
{
    double b0 = 1.0, b1 = 0.0, a1 = 0.0;
    double s1 = 0.0;

    // Taps b0 b1 a0 a1; clears the state.
    void Init(const double taps[4]);
    void SetTaps(const double taps[4]);
    void Reset() { s1 = 0.0; }

    double Tick(double x)
    {
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y;
        return y;
    }

    void Process(const float* src, float* dst, int n);
};

// Runs count sections one after another: the first from src to dst, the others in
// place on dst; offset (often 0) is added to the output of every section. With no
// sections dst receives a copy of src.
void ProcessCascade(BiquadD* sections, int count, const float* src, float* dst, int n, float offset = 0.0f);
void ProcessCascade(BiquadF* sections, int count, const float* src, float* dst, int n, float offset = 0.0f);

}  // namespace KSignal
