/*
 * Evaluates a cascade of second-order filter sections on the unit circle and draws the resulting
 * level curve column by column. Attach fixes the mapping between pixels and log10 Hz or dB, and
 * Paint relies on it: it refreshes the snapshot, turns each clipped column into a frequency, asks
 * Response for the level and maps that back to a pixel. Response reads nothing but the snapshot,
 * so all columns of one paint share the same coefficients. The dB range is read from the owner in
 * both Attach and Paint.
 */
#include "equalizer/KEqualizerShapeGraph.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/KComplex.h"
#include "core/KException.h"
#include "ui/editors/KGraphEditor.h"

namespace
{
constexpr double Pi = 3.14159265358979323846;

// The nearest pixel, halves up, held to the int32 range.
int32_t RoundHalfUp(double value)
{
    if (!std::isfinite(value))
        return value > 0.0 ? INT32_MAX : (value < 0.0 ? INT32_MIN : 0);
    // The clamp comes before the cast because converting an out-of-range double to int32_t is
    // undefined. Halves go up for negatives too: -2.5 gives floor(-2.0) = -2.
    return int32_t(std::clamp(std::floor(value + 0.5), double(INT32_MIN), double(INT32_MAX)));
}
}  // namespace

// ---------------------------------------------------------------- EqShapeGraph

KEqualizerShapeGraph::KEqualizerShapeGraph(KEqualizerBase* owner) : owner(owner) {}

KEqualizerShapeGraph::~KEqualizerShapeGraph() = default;

void KEqualizerShapeGraph::Paint(KGraphEditor* /*editor*/, KDrawer* /*drawer*/) { TakeSnapshot(); }

void KEqualizerShapeGraph::TakeSnapshot()
{
    if (owner == nullptr)
        return;
    try
    {
        owner->CopyShapeSnapshot(snapshot);
    }
    catch (const KException&)
    {
    }
    catch (...)
    {
        KReportGuardFailure(KGuardLabel("EqShapeGraph::Paint"));
    }
}

double KEqualizerShapeGraph::Response(double x) const
{
    double m = 1.0;
    const int32_t count = std::clamp(snapshot.sectionCount, 0, KEqualizerSectionCapacity);
    if (count > 0 && snapshot.sampleRate > 0.0 && std::isfinite(snapshot.sampleRate))
    {
        // Angular frequency in radians per sample; x = 3 is 1000 Hz, which at a rate of 48000
        // gives about 0.131.
        const double w = 2.0 * Pi * std::pow(10.0, x) / snapshot.sampleRate;
        const KComplex e(std::cos(w), std::sin(w));
        KComplex z1(1.0, 0.0);
        z1 /= e;
        KComplex z2(1.0, 0.0);
        // The divisor is e squared, written out as real and imaginary parts, so z1 and z2 are the
        // one- and two-sample delays. They depend on the frequency alone and serve every section.
        z2 /= KComplex(e.re * e.re - e.im * e.im, 2.0 * e.re * e.im);
        for (int32_t i = 0; i < count; ++i)
        {
            const KAudioFilters::Filter<double>& s = snapshot.sections[i];
            KComplex h = KComplex(s.b0, 0.0) + s.b1 * z1 + s.b2 * z2;
            // The feedback coefficients are stored negated, hence the subtractions in the
            // denominator.
            h /= KComplex(1.0, 0.0) - s.negA1 * z1 - s.negA2 * z2;
            m *= std::sqrt(h.re * h.re + h.im * h.im);
        }
    }
    const double wet = snapshot.wet;
    // The blend works on magnitudes and ignores phase. With wet 0.5 and m = 2 the result is 1.5,
    // about 3.5 dB; with wet 0 it is 1, a flat 0 dB.
    m = 1.0 - wet + wet * m;
    return 20.0 * std::log10(m);
}

double KEqualizerShapeGraph::GetRangeDb() const
{
    if (owner != nullptr && owner->displayRange != nullptr && std::isfinite(*owner->displayRange) &&
        *owner->displayRange > 0.0)
        return *owner->displayRange;
    return KEqualizerMaxGainDb;
}

// ---------------------------------------------------------------- KFunctionGraphT

KFunctionGraphT<KEqualizerShapeGraph>::KFunctionGraphT(KEqualizerBase* owner) : KEqualizerShapeGraph(owner) {}

KFunctionGraphT<KEqualizerShapeGraph>::~KFunctionGraphT() = default;

void KFunctionGraphT<KEqualizerShapeGraph>::GetRange(double& minX, double& maxX, double& minY, double& maxY)
{
    const double r = GetRangeDb();
    minX = KLogFrequencyMin;
    maxX = KLogFrequencyMax;
    minY = -r;
    maxY = r;
}

void KFunctionGraphT<KEqualizerShapeGraph>::Attach(KGraphEditor* editor)
{
    if (editor == nullptr)
        return;
    const KRect& plot = editor->plotRect;
    const double r = GetRangeDb();
    mapping.Attach(plot.left, plot.top, plot.right, plot.bottom, editor->viewXStart, editor->viewXEnd,
                   editor->viewYStart, editor->viewYEnd, &r);
}

void KFunctionGraphT<KEqualizerShapeGraph>::Paint(KGraphEditor* editor, KDrawer* drawer)
{
    if (editor == nullptr || drawer == nullptr)
        return;
    KClipRectGuard clip(*drawer, editor->plotRect, true);
    TakeSnapshot();
    // A view of no extent maps every value onto one pixel: nothing to draw.
    if (mapping.xScale == 0.0 || mapping.yScale == 0.0)
        return;
    KColor colour = 0;
    GetDrawColor(colour, editor, drawer);
    const uint32_t alpha = colour >> 24;
    // Scales the fill opacity by the line colour's alpha. Adding 1 lets full alpha keep the
    // opacity exactly: 100 * 256 >> 8 = 100, while alpha 128 gives 50.
    const KColor fill = (colour & 0x00FFFFFFu) | (((uint32_t(fillOpacity) * (alpha + 1)) >> 8) << 24);
    const double r = GetRangeDb();
    const int32_t base = RoundHalfUp(mapping.YToPixel(fillBase));
    const KRect area = drawer->GetClipRect();
    double previousY = 0.0;
    for (int32_t i = area.left; i <= area.right; ++i)
    {
        double v = Response(mapping.PixelToX(double(i)));
        // The clamp also turns the minus infinity of a response zero into -r, so the pixel
        // arithmetic below gets a finite level.
        v = std::isnan(v) ? 0.0 : std::clamp(v, -r, r);
        const double y = mapping.YToPixel(v);
        if (drawFill)
        {
            const int32_t at = RoundHalfUp(y);
            // The curve may lie on either side of the base, so the two rows are sorted into top
            // and bottom.
            drawer->FillRectangle(KRect{i, std::min(base, at), i, std::max(base, at)}, fill, KColorOp::Alphablend);
        }
        // The first column has no predecessor; previousY is not yet a point of the curve there.
        if (drawLine && i > area.left)
        {
            drawer->MoveToF(KPointF{double(i - 1), previousY});
            drawer->LineToF(KPointF{double(i), y}, colour, KColorOp::Alphablend);
        }
        previousY = y;
    }
}
