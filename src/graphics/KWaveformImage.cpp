/*
 * Draws the channels one over another into the bitmap and softens the result once at the end. T
 * counts the pixels along time and A those along amplitude, so both orientations share the
 * arithmetic and swap axes only at the draw calls. Each value passes through the scale's transform
 * to a pixel position; a channel with no more frames than T becomes a chain of lines, a longer one
 * a span per pixel.
 */
#include "graphics/KWaveformImage.h"

#include <algorithm>
#include <cmath>

#include "core/KException.h"
#include "dsp/KAudioSample.h"
#include "graphics/KBitmap.h"

namespace
{
constexpr uint32_t kOpacity = 240;
constexpr uint32_t kMonoColour = 0xF0000000u;  // black at alpha 240

// A position from a real, held far outside any bitmap (NaN at the edge) so the cast is defined;
// the line and span kernels clip what lies outside.
int32_t Held(double v)
{
    if (!(v == v))
        return 0;
    return int32_t(std::clamp(v, -1073741824.0, 1073741824.0));
}
}  // namespace

void KRenderWaveform(const KAudioSample& sample, KBitmap* bitmap, bool vertical, int32_t first, int32_t last, float low,
                     float high, uint32_t colourOdd, uint32_t colourEven, int32_t scale)
{
    if (bitmap == nullptr || bitmap->GetWidth() <= 0 || bitmap->GetHeight() <= 0)
        throw KException(KString("Bitmap is not initialized."));
    const int32_t frames = sample.GetFrames();
    // With high = low every amplitude position would divide by zero: nothing is drawn.
    if (frames <= 0 || !(std::fabs(double(high) - double(low)) >= 1e-20))
        return;
    const int64_t T = vertical ? bitmap->GetHeight() : bitmap->GetWidth();
    const int64_t A = vertical ? bitmap->GetWidth() : bitmap->GetHeight();
    const int32_t centre = int32_t(A / 2);
    const KAmplitudeTransform f = KGetAmplitudeTransform(scale);
    // high maps to 0 and low to A, one past the last pixel: with high 1, low -1 and A 200, a
    // transformed value of 0.5 gives 50.
    auto position = [&](double v) { return Held((double(high) - f(v)) * double(A) / (double(high) - double(low))); };
    // The caller keeps the range inside the sample; a range outside it is cut to it.
    first = std::max(first, 0);
    last = std::min(last, frames - 1);
    // A range wholly outside the sample gives 0: no channel is drawn, but Soften still runs.
    const int64_t count = std::max<int64_t>(0, int64_t(last) - first + 1);
    const int32_t channels = sample.GetChannels();
    for (int32_t c = 0; count > 0 && c < channels; ++c)
    {
        const float* data = sample.GetChannelData(c);
        if (data == nullptr)
            continue;
        data += first;
        const uint32_t colour = channels == 1 ? kMonoColour : (c % 2 == 0 ? colourEven : colourOdd);
        // Time and amplitude positions as a bitmap point.
        auto line = [&](int64_t t0, int32_t p0, int64_t t1, int32_t p1) {
            if (vertical)
                bitmap->LineBlend(p0, int32_t(t0), p1, int32_t(t1), colour, kOpacity);
            else
                bitmap->LineBlend(int32_t(t0), p0, int32_t(t1), p1, colour, kOpacity);
        };
        if (count <= T)
        {
            // A lone frame would make the step below divide by zero, so it becomes a flat line
            // along the whole time axis.
            if (count == 1)
            {
                const int32_t p = position(data[0]);
                line(0, p, T, p);
                continue;
            }
            const double step = double(T) / double(count - 1);
            // The chain starts at the centre, so its first line joins the centre to the first
            // value.
            int64_t t = vertical ? T - 1 : 0;
            int32_t p = centre;
            for (int64_t i = 0; i < count; ++i)
            {
                const int64_t ti = int64_t(double(vertical ? count - 1 - i : i) * step);
                const int32_t pi = position(data[i]);
                line(t, p, ti, pi);
                t = ti;
                p = pi;
            }
            continue;
        }
        float prevMin = 0.0f, prevMax = 0.0f;
        for (int64_t k = 1; k <= T; ++k)
        {
            int64_t from = 0, to = 0;
            // With count above T each pixel gets at least one frame and none is skipped or shared:
            // 10 frames on 4 pixels give [0,2), [2,5), [5,7) and [7,10).
            KWaveformPixelFrames(k, count, T, from, to);
            float mn = data[from], mx = data[from];
            for (int64_t i = from + 1; i < to; ++i)
            {
                mn = std::min(mn, data[i]);
                mx = std::max(mx, data[i]);
            }
            mn = std::max(mn, -1.0f);
            mx = std::min(mx, 1.0f);
            // A gap to the previous span is closed by stretching this one: after 0.1 to 0.3, a
            // span of 0.5 to 0.7 becomes 0.3 to 0.7. The first pixel joins to 0.
            if (prevMax <= mn)
                mn = prevMax;
            if (prevMin >= mx)
                mx = prevMin;
            int32_t p0 = 0, p1 = 0;
            if (scale == 0 || mn >= 0.0f || mx <= 0.0f)
            {
                p0 = position(mx);
                p1 = position(mn);
            }
            else
            {
                // On a non-linear scale a span across zero runs from its larger magnitude to the
                // low edge: -0.6 to 0.4 starts at the position of 0.6.
                p0 = position(std::max(-mn, mx));
                p1 = int32_t(A - 1);
            }
            if (vertical)
                bitmap->HSpanModulateSetAlpha(p0, int32_t(T - k), p1, colour, kOpacity);
            else
                bitmap->VSpanModulateSetAlpha(int32_t(k - 1), p0, p1, colour, kOpacity);
            prevMin = mn;
            prevMax = mx;
        }
    }
    bitmap->Soften(0.2f);
}
