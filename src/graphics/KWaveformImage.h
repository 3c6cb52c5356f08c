#pragma once
// The waveform image of an audio sample: channel over channel, along the width (time left to
// right) or along the height (time bottom to top), on one of five amplitude scales. Fewer frames
// than pixels are joined by blended lines; more frames than pixels give each pixel a span from
// the smallest to the largest value of its frames, joined to its neighbour. The image is softened
// afterwards. (The sample lives a layer below the bitmap, so this is a free function over both.)
#include <cstdint>

class KAudioSample;
class KBitmap;

// Draws frames first..last of the sample into the bitmap over what it holds; high is shown at the
// top (the left when vertical), low at the bottom (the right). Colours: even channels colourEven,
// odd ones colourOdd, a mono sample near-black; all at opacity 240. Scale 0 linear, 1 magnitude,
// 2 power, 3 and 4 decibels down to -90 and -120 dB. Raises "Bitmap is not initialized." when the
// bitmap has no pixels. A sample without frames, or high equal to low, leaves the bitmap as it is.
// [user-interface]
void KRenderWaveform(const KAudioSample& sample, KBitmap* bitmap, bool vertical, int32_t first, int32_t last, float low,
                     float high, uint32_t colourOdd, uint32_t colourEven, int32_t scale);

// The frames of pixel k (1..pixels) when count frames fall on the pixels: [from, to).
inline void KWaveformPixelFrames(int64_t k, int64_t count, int64_t pixels, int64_t& from, int64_t& to)
{
    from = (k - 1) * count / pixels;
    to = k * count / pixels;
}
