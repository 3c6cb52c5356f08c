/*
 * Samples an envelope in one block, one value for each column inside the frame, and joins the
 * values with line segments.
 */
#include "graphics/KEnvelopePreview.h"

#include <cmath>
#include <vector>

#include "core/KEnvelope.h"
#include "dsp/KEnvelopeComputer.h"

void KEnvelopePreview::Draw(const KEnvelope& envelope, KDrawer& drawer, KColor color)
{
    const int w = drawer.GetWidth() - 2;
    const int h = drawer.GetHeight() - 2;
    if (w <= 0 || h <= 0)
        return;
    drawer.DrawControlFrame(KRect{0, 0, w + 1, h + 1}, 1);

    // A zero or non-finite range would put every point at infinity.
    const double range = envelope.yMax - envelope.yMin;
    const double yScale = std::isfinite(range) && range != 0.0 ? h / range : 0.0;
    std::vector<double> values(static_cast<size_t>(w));
    KEnvelopeComputer computer(envelope);
    computer.FillBlock(values.data(), envelope.xMin, (envelope.xMax - envelope.xMin) / w, w);

    // Flips the y axis, as rows grow downwards: with h = 100 and a range of 0 to 2, the value 0.5
    // lands at 75.
    auto y = [&](double v) { return h - (v - envelope.yMin) * yScale; };
    drawer.MoveToF(KPointF{1.0, y(values[0])});
    for (int i = 0; i < w; ++i)
        drawer.LineToF(KPointF{double(i + 1), y(values[i])}, color, KColorOp::Alphablend);
}
