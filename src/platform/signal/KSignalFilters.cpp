/*
 * Runs biquad and first-order recurrences over blocks of float samples. Init sets the taps and
 * clears the state, while SetTaps alone changes the coefficients in mid-signal. The block loops
 * work on local copies of taps and state and store the state back at the end, so consecutive calls
 * continue one signal. ProcessCascade chains biquads by letting the sections after the first work
 * in place on dst.
 */
#include "platform/signal/KSignalFilters.h"

#include <cstring>

namespace KSignal
{

namespace
{

template <typename Section, typename T>
void AssignTaps(Section& s, const T taps[6])
{
    const T a0 = taps[3];
    // An a0 of 1 needs no division, so the taps are copied as they are. Otherwise a0 must not be
    // zero: taps 2, 0, 0, 2, 1, 0 become b0 = 1 and a1 = 0.5.
    if (a0 == T(1))
    {
        s.b0 = taps[0];
        s.b1 = taps[1];
        s.b2 = taps[2];
        s.a1 = taps[4];
        s.a2 = taps[5];
    }
    else
    {
        s.b0 = taps[0] / a0;
        s.b1 = taps[1] / a0;
        s.b2 = taps[2] / a0;
        s.a1 = taps[4] / a0;
        s.a2 = taps[5] / a0;
    }
}

}  // namespace

void BiquadD::Init(const double taps[6])
{
    SetTaps(taps);
    Reset();
}

void BiquadD::SetTaps(const double taps[6]) { AssignTaps(*this, taps); }

void BiquadD::Process(const float* src, float* dst, int n)
{
    // Local copies keep the loop in registers (dst may alias the section's memory in
    // the compiler's view).
    const double c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;
    double z1 = s1, z2 = s2;
    for (int i = 0; i < n; ++i)
    {
        const double x = src[i];
        const double y = c0 * x + z1;
        // z1 has to be updated before z2, because it takes the z2 left by the previous sample.
        // With b0 = b1 = 0.5 and the other taps 0, inputs 1, 1 give 0.5, then 1.
        z1 = c1 * x - d1 * y + z2;
        z2 = c2 * x - d2 * y;
        dst[i] = static_cast<float>(y);
    }
    s1 = z1;
    s2 = z2;
}

void BiquadD::ProcessThenAdd(const float* src, float* dst, int n, float offset)
{
    const double c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;
    double z1 = s1, z2 = s2;
    for (int i = 0; i < n; ++i)
    {
        const double x = src[i];
        const double y = c0 * x + z1;
        z1 = c1 * x - d1 * y + z2;
        z2 = c2 * x - d2 * y;
        dst[i] = static_cast<float>(y) + offset;
    }
    s1 = z1;
    s2 = z2;
}

// Starts from whatever state the previous call left and leaves its own behind, so call Reset first
// when the reversed pass must not depend on earlier samples.
void BiquadD::ProcessReverse(float* data, int n)
{
    const double c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;
    double z1 = s1, z2 = s2;
    for (int i = n - 1; i >= 0; --i)
    {
        const double x = data[i];
        const double y = c0 * x + z1;
        z1 = c1 * x - d1 * y + z2;
        z2 = c2 * x - d2 * y;
        data[i] = static_cast<float>(y);
    }
    s1 = z1;
    s2 = z2;
}

void BiquadF::Init(const float taps[6])
{
    SetTaps(taps);
    Reset();
}

void BiquadF::SetTaps(const float taps[6]) { AssignTaps(*this, taps); }

// Same recurrence as BiquadD::Process, but the intermediate results and the state are kept in
// float.
void BiquadF::Process(const float* src, float* dst, int n)
{
    const float c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;
    float z1 = s1, z2 = s2;
    for (int i = 0; i < n; ++i)
    {
        const float x = src[i];
        const float y = c0 * x + z1;
        z1 = c1 * x - d1 * y + z2;
        z2 = c2 * x - d2 * y;
        dst[i] = y;
    }
    s1 = z1;
    s2 = z2;
}

void BiquadF::ProcessThenAdd(const float* src, float* dst, int n, float offset)
{
    const float c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;
    float z1 = s1, z2 = s2;
    for (int i = 0; i < n; ++i)
    {
        const float x = src[i];
        const float y = c0 * x + z1;
        z1 = c1 * x - d1 * y + z2;
        z2 = c2 * x - d2 * y;
        dst[i] = y + offset;
    }
    s1 = z1;
    s2 = z2;
}

void FirstOrderD::Init(const double taps[4])
{
    SetTaps(taps);
    Reset();
}

// a0 sits at index 2 here and divides unconditionally, so it must be nonzero: taps 1, 1, 2, -1
// become b0 = 0.5, b1 = 0.5, a1 = -0.5.
void FirstOrderD::SetTaps(const double taps[4])
{
    const double a0 = taps[2];
    b0 = taps[0] / a0;
    b1 = taps[1] / a0;
    a1 = taps[3] / a0;
}

void FirstOrderD::Process(const float* src, float* dst, int n)
{
    const double c0 = b0, c1 = b1, d1 = a1;
    double z1 = s1;
    for (int i = 0; i < n; ++i)
    {
        const double x = src[i];
        const double y = c0 * x + z1;
        z1 = c1 * x - d1 * y;
        dst[i] = static_cast<float>(y);
    }
    s1 = z1;
}

void ProcessCascade(BiquadD* sections, int count, const float* src, float* dst, int n, float offset)
{
    if (count <= 0)
    {
        // memmove allows src and dst to overlap; the n > 0 test keeps a negative count from
        // turning into a huge size_t.
        if (src != dst && n > 0)
            std::memmove(dst, src, sizeof(float) * static_cast<size_t>(n));
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        const float* in = i == 0 ? src : dst;
        if (offset != 0.0f)
            sections[i].ProcessThenAdd(in, dst, n, offset);
        else
            sections[i].Process(in, dst, n);
    }
}

void ProcessCascade(BiquadF* sections, int count, const float* src, float* dst, int n, float offset)
{
    if (count <= 0)
    {
        if (src != dst && n > 0)
            std::memmove(dst, src, sizeof(float) * static_cast<size_t>(n));
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        const float* in = i == 0 ? src : dst;
        // Later sections filter the offset added by earlier ones: two pass-through sections with
        // offset 0.5 turn 0 into 1.
        if (offset != 0.0f)
            sections[i].ProcessThenAdd(in, dst, n, offset);
        else
            sections[i].Process(in, dst, n);
    }
}

}  // namespace KSignal
