/*
 * Turns fetched spectra into screen pixels, either as a curve or as a scrolling sonogram. For the
 * curve, Fetch fills a buffer, Update merges it into the decay hold and post-processes a copy in
 * raw, PrepareDisplay scales raw to display, and Paint samples display once per pixel column, so
 * the calls must come in that order. For the sonogram, OnFrame queues spectra, and Paint moves
 * them into a ring of rows and renders those that are new or outdated. Both share the
 * KAnalyzerPost steps, the sampling rule chosen by ChooseSampling and the five-colour ramp.
 */
#include "equalizer/KAnalyzerGraphs.h"

#include <algorithm>
#include <cmath>

#include "equalizer/KAnalyzerDisplay.h"
#include "graphics/KFont.h"
#include "graphics/KTextLineLayout.h"
#include "platform/signal/KSignalVector.h"
#include "plugin/KUnitText.h"
#include "ui/editors/KGraphEditor.h"

namespace
{
constexpr int32_t P = KAnalyzerPost::Points;
constexpr double LowestLog = 1.3010299956639813;  // log10 20
constexpr double DecadesShown = 3.0;              // 20 Hz .. 20 kHz

// The nearest pixel, halves up, held to a safe range.
int32_t Near(double v)
{
    // Converting a non-finite or out-of-range double to int32_t is undefined, so both cases are
    // dealt with before the cast.
    if (!std::isfinite(v))
        return 0;
    return int32_t(std::clamp(std::floor(v + 0.5), -1e9, 1e9));
}

int32_t Trunc(double v)
{
    if (!std::isfinite(v))
        return 0;
    return int32_t(std::clamp(std::trunc(v), -1e9, 1e9));
}

// The cap at 255 keeps a larger alpha from losing its high bits in the shift and wrapping to a
// lower opacity.
KColor WithAlpha(KColor c, uint32_t alpha) { return (c & 0x00FFFFFFu) | (std::min(alpha, 255u) << 24); }

// The view of a graph: fractions of the full range onto the editor's plot.
template <class G>
void AttachView(G& g, KGraphEditor* editor)
{
    // Without an editor the transform keeps its earlier values; the initial zero scales make Paint
    // return early.
    if (editor == nullptr)
        return;
    const KRect& r = editor->plotRect;
    const double x0 = editor->viewXStart, x1 = editor->viewXEnd;
    const double y0 = editor->viewYStart, y1 = editor->viewYEnd;
    // An empty view or plot gives a ratio of 0 instead of a division by zero, and Paint takes a
    // zero scale as nothing to draw.
    const auto ratio = [](double a, double b) { return b != 0.0 ? a / b : 0.0; };
    // The transform is pixel = (value + offset) * scale + origin, and value = (pixel - origin) *
    // inverse - offset. yScale is negative because pixel rows grow downwards: with a view of 0 ..
    // 1, top 0 and bottom 100 it is -100, so value 1 lands on row 0 and value 0 on row 100.
    g.xOffset = -x0;
    g.xOrigin = r.left;
    g.xScale = ratio(double(r.right - r.left), x1 - x0);
    g.xInverse = ratio(x1 - x0, double(r.right - r.left));
    g.yOffset = -y0;
    g.yOrigin = r.bottom;
    g.yScale = ratio(double(r.top - r.bottom), y1 - y0);
    g.yInverse = -ratio(y1 - y0, double(r.bottom - r.top));
    g.viewXFrom = x0;
    g.viewXTo = x1;
    g.viewYFrom = y0;
    g.viewYTo = y1;
}

// The x axis runs in log10 of the frequency and the y axis in dB, from the given bottom up to 0.
void DisplayRange(double& minX, double& maxX, double& minY, double& maxY, double bottom)
{
    minX = LowestLog;
    maxX = LowestLog + DecadesShown;
    minY = bottom;
    maxY = 0.0;
}
}  // namespace

// ---------------------------------------------------------------- post-processing

namespace KAnalyzerPost
{
void ApplySlope(float* v, int32_t n, double slope)
{
    // Written as a negated comparison so that a NaN slope also leaves the curve alone.
    if (!(std::fabs(slope) > 0.0001))
        return;
    // The factor between neighbouring points. At 6 dB per octave a point adds about 0.058 dB,
    // which comes to about 59.7 dB at point 1023.
    const double k = std::pow(10.0, slope * OctavesPerPoint / 20.0);
    // Starts at 1 because point 0 is the pivot and its factor would be 1.
    for (int32_t i = 1; i < n; ++i)
        v[i] = float(double(v[i]) * std::pow(k, double(i)));
}

void ApplyGain(float* v, int32_t n, double gain)
{
    // A gain of 0 dB would multiply by 1, so the pass is skipped; a NaN gain fails the test too.
    if (std::fabs(gain) > 1e-20)
        KSignal::MulConst(float(std::pow(10.0, gain / 20.0)), v, n);
}

void ApplySmoothing(float* v, int32_t n, KGaussianKernel& kernel, bool maximized, KList<float>& scratch)
{
    // The weight count must be 2h + 1, since the maximum loop below indexes the weights from 0 to
    // 2h. An empty curve has no end values to pad with.
    const int32_t h = kernel.HalfWidth();
    if (h <= 1 || n <= 0 || kernel.WeightCount() != 2 * h + 1)
        return;
    const int32_t length = n + 2 * h;
    KAnalyzerSizeRow(scratch, length);
    float* padded = scratch.Items();
    // Repeating the end values keeps the curve's edges level; padding with zeros would pull them
    // down.
    std::fill(padded, padded + h, v[0]);
    std::copy(v, v + n, padded + h);
    std::fill(padded + h + n, padded + length, v[n - 1]);
    if (maximized)
    {
        const float* w = kernel.Weights();
        const float total = float(kernel.Total());
        for (int32_t i = 0; i < n; ++i)
        {
            // Starting from 0 suits linear magnitudes, which are not negative. Results go straight
            // into v because the loop reads the padded copy, so points already written do not feed
            // into later ones.
            float m = 0.0f;
            for (int32_t k = 0; k <= 2 * h; ++k)
                m = std::max(m, w[k] * padded[i + k]);
            v[i] = total * m;
        }
        return;
    }
    // The padded block smoothed as one period: the kept points never reach round its ends.
    kernel.Apply(padded, padded, length, true);
    // Drops the h padding points on each side, so that kept point i lines up with input point i.
    std::copy(padded + h, padded + h + n, v);
}

void ApplyBands(float* v, int32_t n, int32_t viewType)
{
    // Any other view type leaves the curve as it is.
    const int32_t bands = viewType == 1 ? 30 : viewType == 2 ? 10 : 0;
    if (bands == 0)
        return;
    for (int32_t b = 0; b < bands; ++b)
    {
        // The bands tile the curve without gap or overlap, since each ends just before the next
        // begins. With 1024 points and 30 bands the first covers 0 .. 33 and the second 34 .. 67.
        // If n is smaller than the number of bands, some are empty and their loops do nothing.
        const int32_t from = int32_t(int64_t(n) * b / bands);
        const int32_t to = int32_t(int64_t(n) * (b + 1) / bands) - 1;
        float m = 0.0f;
        for (int32_t i = from; i <= to; ++i)
            m = std::max(m, v[i]);
        for (int32_t i = from; i <= to; ++i)
            v[i] = m;
    }
}

void ScaleToDisplay(const float* values, float* display, int32_t n, double bottom, float factor)
{
    const double span = 0.0 - bottom;
    for (int32_t i = 0; i < n; ++i)
    {
        // The factor is applied to the linear value, before the logarithm, so it shifts the whole
        // curve by a constant number of dB.
        const double x = double(values[i]) * factor;
        // 8.685889 is 20 / ln 10, which turns a natural logarithm into dB. Zero, negative and NaN
        // values have no usable logarithm and take the floor.
        double db = x > 0.0 ? std::log(x) * 8.685889 : -200.0;
        if (!(db >= -200.0))
            db = -200.0;
        // With a bottom of -90, a value of 0.001 is -60 dB and gives 30 / 90 = 0.33. Values under
        // the bottom come out negative and values over 0 dB exceed 1; the curve painter and the
        // colour ramp do the limiting. A bottom of 0 leaves no span, so everything becomes 0.
        display[i] = span != 0.0 ? float((db - bottom) / span) : 0.0f;
    }
}

// Points are evenly spaced in log frequency: index 0 is 20 Hz, 1023 is 20 kHz and the midpoint
// 511.5 is about 632 Hz. Fractional indices are valid.
double PointFrequency(double index) { return std::pow(10.0, LowestLog + DecadesShown * index / double(P - 1)); }
}  // namespace KAnalyzerPost

// ---------------------------------------------------------------- interpolator

void KAnalyzerInterpolator::ChooseSampling(double xFrom, double xTo, int32_t widthPixels)
{
    // Points per pixel. The full view over 2048 pixels gives 0.5 and interpolates, over 500 pixels
    // 2.05 and takes the larger neighbour, over 200 pixels 5.12 and searches a window. A width of
    // 0 counts as 1 and ends up linear.
    const double density = widthPixels > 0 ? (xTo - xFrom) * P / double(widthPixels) : 1.0;
    if (!(density > 1.0))
        rule = Linear;
    else if (density <= 3.0)
        rule = LargerNeighbour;
    else
    {
        rule = WindowMaximum;
        // A density of 5.12 gives a half width of 2, a window of five points, so that a narrow
        // peak between two pixel columns still shows. The other rules do not read half.
        half = std::clamp(Trunc(density) / 2, 0, P - 1);
    }
}

float KAnalyzerInterpolator::Sample(double fraction) const
{
    double position = fraction * (P - 1);
    if (!std::isfinite(position))
        position = 0.0;
    // The inner clamp keeps the value within int range before the cast. The outer one stops at P -
    // 2 so that i + 1 is always a valid point; fraction 1 therefore gives i = 1022 with t = 1,
    // which is the last point.
    const int32_t i = std::clamp(int32_t(std::clamp(std::floor(position), -1.0, double(P))), 0, P - 2);
    switch (rule)
    {
    case Linear:
    {
        // Fractions outside 0 .. 1 hold the end values rather than extrapolating.
        const double t = std::clamp(position - i, 0.0, 1.0);
        return float(display[i] * (1.0 - t) + display[i + 1] * t);
    }
    case LargerNeighbour: return std::max(display[i], display[i + 1]);
    case WindowMaximum:
    default:
    {
        // Near the ends the window is cut off at the curve's limits, so it holds fewer points
        // there.
        const int32_t from = std::clamp(i - half, 0, P - 1), to = std::clamp(i + half, 0, P - 1);
        float m = display[from];
        for (int32_t k = from + 1; k <= to; ++k)
            m = std::max(m, display[k]);
        return m;
    }
    }
}

// ---------------------------------------------------------------- colour ramp

KColor KAnalyzerRampColor(const uint32_t* c, float value)
{
    // The five colours sit at the values 0, 0.2, 0.4, 0.6 and 0.8; everything above 0.8 takes the
    // last one.
    double y = 5.0 * double(value);
    // The negated test also sends NaN to the first colour, before the cast to int.
    if (!(y >= 0.0))
        y = 0.0;
    y = std::min(y, 4.0);
    // Held to 3 so that c[b + 1] stays within the five colours; at y = 4 the weight t is 255 and
    // the upper colour is used in full.
    const int32_t b = std::min(int32_t(y), 3);
    const uint32_t t = uint32_t((y - b) * 255.0);
    uint32_t out = 0;
    // Blends all four bytes, alpha included. A value of 0.3 gives y = 1.5, hence b = 1 and t =
    // 127, about halfway between the second and third colours.
    for (int32_t shift = 0; shift < 32; shift += 8)
    {
        const uint32_t lo = (c[b] >> shift) & 255u, hi = (c[b + 1] >> shift) & 255u;
        out |= (((hi * t + lo * (255u - t)) >> 8) & 255u) << shift;
    }
    return out;
}

// ---------------------------------------------------------------- curve graph

KAnalyzerCurveGraph::KAnalyzerCurveGraph(KAnalyzerDisplay* owner, int32_t channel, int32_t kind)
    : owner(owner), channel(channel), kind(kind)
{
    flags = 0;  // shown once the settings say so; takes no pointer events
}

KAnalyzerCurveGraph::~KAnalyzerCurveGraph() = default;

void KAnalyzerCurveGraph::GetRange(double& minX, double& maxX, double& minY, double& maxY)
{
    DisplayRange(minX, maxX, minY, maxY, post.bottomLevel);
}

void KAnalyzerCurveGraph::Attach(KGraphEditor* editor) { AttachView(*this, editor); }

void KAnalyzerCurveGraph::Fetch(KSpectralAnalyzerAdvanced& analyzer)
{
    if (kind < 0)
        std::copy(analyzer.ComparisonData, analyzer.ComparisonData + P, fetched);
    else
        analyzer.GetSpectrum(analyzer.ChannelState(channel), fetched, kind, analyzer.KAnalyzerSettings::Deharmonize);
    // Applied to the stored comparison as well as to live spectra. Only the fetch buffer is
    // written here; the decay hold is left for Update, which does not need the analyser.
    analyzer.ApplyPrefilterCompensation(fetched);
}

float KAnalyzerCurveGraph::Update()
{
    // The comparison is a stored curve: it has no decay.
    const double d = kind < 0 ? 0.0 : std::clamp(post.decay, 0.0, 1.0);
    // The hold shrinks by sqrt(decay) on each call, so how fast it falls depends on how often
    // Update runs. Decay 0.81 keeps 0.9 of the old value, 0 leaves just the newest curve, and 1
    // lets the hold only rise.
    KSignal::MulConst(float(std::sqrt(d)), release, P);
    KSignal::MaxEvery(fetched, release, P);
    // Post-processing works on a copy, because slope and gain applied to the hold itself would
    // pile up with each update.
    std::copy(release, release + P, raw);
    KAnalyzerPost::ApplySlope(raw, P, post.slope);
    KAnalyzerPost::ApplyGain(raw, P, post.gain);
    smoother.SetRadius(post.smoothingRadius);
    KAnalyzerPost::ApplySmoothing(raw, P, smoother, post.maximizedSmoothing, smoothingScratch);
    // Comes after smoothing, so each band shows the maximum of the smoothed curve and stays flat.
    KAnalyzerPost::ApplyBands(raw, P, post.viewType);
    return KSignal::Max(raw, P);
}

void KAnalyzerCurveGraph::PrepareDisplay(float level)
{
    float factor = 1.0f;
    if (post.normalize)
    {
        // A positive level is used as the reference, and one level passed to several graphs keeps
        // their relative heights. Without one the curve's own maximum goes to 0 dB.
        const float m = level > 0.0f ? level : KSignal::Max(raw, P);
        // A nearly silent curve keeps factor 1; otherwise its residue would be blown up to full
        // height.
        if (m > 1e-6f)
            factor = 1.0f / m;
    }
    KAnalyzerPost::ScaleToDisplay(raw, display, P, hasAnalyzer ? post.bottomLevel : -90.0, factor);
}

std::vector<int32_t> KAnalyzerCurveGraph::FindPeaks(const float* r, int32_t n)
{
    std::vector<int32_t> found;
    // A silent curve has no peaks, and the threshold below is relative to this maximum.
    const float m = KSignal::Max(r, n);
    if (!(m > 1e-10f))
        return found;
    // A peak must exceed a tenth of the maximum, which is 20 dB down, and be strictly above two
    // neighbours on each side. Flat tops therefore yield none, nor do the level bands of view
    // types 1 and 2. The loop limits keep i - 2 and i + 2 inside the curve.
    for (int32_t i = 2; i <= n - 3; ++i)
        if (r[i] > 0.1f * m && r[i] > r[i - 2] && r[i] > r[i - 1] && r[i] > r[i + 1] && r[i] > r[i + 2])
            found.push_back(i);
    // The sort is stable, so peaks of equal height stay in rising frequency order.
    std::stable_sort(found.begin(), found.end(), [&](int32_t a, int32_t b) { return r[a] > r[b] + 1e-20f; });
    if (found.size() > 4)
        found.resize(4);
    return found;
}

double KAnalyzerCurveGraph::EstimateFrequency(int32_t i, float d, float f, float e)
{
    // The vertex of the parabola through the three points, between the neighbours.
    const double denominator = double(d) - 2.0 * f + e;
    // With values 0.4, 0.5 and 0.46 the denominator is -0.14 and delta is 0.5 * -0.06 / -0.14 =
    // 0.21, a shift towards the higher neighbour. Three points on a straight line have no vertex
    // and keep the centre.
    double delta = std::fabs(denominator) > 1e-20 ? 0.5 * (double(d) - e) / denominator : 0.0;
    delta = std::clamp(delta, -0.5, 0.5);
    const double fc = KAnalyzerPost::PointFrequency(i);
    const double side = KAnalyzerPost::PointFrequency(delta < 0.0 ? i - 1 : i + 1);
    // Interpolates between the two frequencies as a ratio, because the points are spaced
    // logarithmically.
    return fc * std::pow(side / fc, std::fabs(delta));
}

void KAnalyzerCurveGraph::PaintPeakLabels(KGraphEditor* editor, KDrawer* drawer, const KRect& area, KColor colour)
{
    // Cleared first, so that a paint that returns early leaves no labels from the one before.
    lastLabels.clear();
    if (!peaks || !hasAnalyzer)
        return;
    // Peaks are searched in the linear raw curve, but placed and refined with the display curve,
    // so both must stem from the same Update and PrepareDisplay.
    const std::vector<int32_t> found = FindPeaks(raw, P);
    KFont* font = drawer->GetStdFont(0);
    const uint32_t r = (colour >> 16) & 255u, g = (colour >> 8) & 255u, b = colour & 255u;
    // The luma of the curve's colour, with weights in 65536ths: dark curves get white labels with
    // black text, bright ones the reverse.
    const bool dark = (19595u * r + 38469u * g + 7471u * b) / 65536u < 128u;
    const KColor c = dark ? 0x00FFFFFFu : 0x00000000u;
    const uint32_t drawAlpha = colour >> 24;
    const double spanX = viewXTo - viewXFrom, spanY = viewYTo - viewYFrom;
    if (spanX == 0.0 || spanY == 0.0)
        return;
    std::vector<PeakLabel> labels;
    for (int32_t i : found)
    {
        // FindPeaks returns points from 2 to P - 3, so both neighbours exist.
        const double f = EstimateFrequency(i, display[i - 1], display[i], display[i + 1]);
        const int32_t x = Trunc(area.left + (area.right - area.left) *
                                                ((std::log10(f) - LowestLog) / DecadesShown - viewXFrom) / spanX);
        const int32_t y = Trunc(area.bottom - (area.bottom - area.top) * (display[i] - viewYFrom) / spanY);
        // Until it is drawn, a label's box is just the peak's own pixel.
        labels.push_back({i, f, KRect{x, y, x, y}, KString()});
    }
    // The fourth first, the highest last, so the highest is on top.
    for (int32_t rank = int32_t(labels.size()) - 1; rank >= 0; --rank)
    {
        PeakLabel& label = labels[size_t(rank)];
        const int32_t px = label.box.left, py = label.box.top;
        // A peak outside the plot is not drawn but still goes into lastLabels, with its one-pixel
        // box and an empty text.
        if (!area.Contains(px, py))
            continue;
        const KString frequencyText = KFormatFrequency(label.frequency);
        const KString noteText = KFormatNoteName(label.frequency);
        KString text = frequencyText;
        text += "\n";
        text += noteText;
        label.text = text;
        int32_t tw = 0, th = 0;
        if (font != nullptr)
        {
            tw = std::max(font->GetTextWidth(frequencyText), font->GetTextWidth(noteText));
            th = 2 * font->GetLineHeight();
        }
        const int32_t w = tw + 8, h = th + 8;
        // The box stands 20 pixels right of the peak, or flips to the left where it would cross
        // the edge. With px 400, width 60 and a right edge at 450, it would end at 479, so it
        // covers 321 .. 380 instead.
        int32_t left = px + 20;
        if (left + w - 1 > area.right)
            left = px - 20 - w + 1;
        // The inner max keeps the upper limit from falling below the lower one, which std::clamp
        // forbids, when the plot is shorter than the label.
        int32_t top = std::clamp(py - 20 - h / 2, area.top, std::max(area.top, area.bottom - h + 1));
        const KRect box{left, top, left + w - 1, top + h - 1};
        // Lower ranks fade: from a full curve alpha the four labels get 255, 224, 193 and 162.
        const uint32_t a = ((drawAlpha + 1) * (255u - 31u * uint32_t(rank))) >> 8;
        drawer->FillCircle(px, py, 2, WithAlpha(c, a), KColorOp::Alphablend);
        // The leader line starts at the side of the box that faces the peak, runs level to the
        // halfway column and then slants to the peak.
        const bool rightOfPeak = box.left > px;
        const int32_t sideX = rightOfPeak ? box.left : box.right;
        const int32_t sideY = (box.top + box.bottom) / 2;
        const int32_t midX = (sideX + px) / 2;
        drawer->MoveTo(KPoint{sideX, sideY});
        drawer->LineTo(KPoint{midX, sideY}, WithAlpha(c, a), KColorOp::Alphablend);
        drawer->LineTo(KPoint{px, py}, WithAlpha(c, a), KColorOp::Alphablend);
        // The background is fainter than the frame, so the curve shows through: alpha 255 becomes
        // 100.
        drawer->FillRectangle(box, WithAlpha(c, (a * 100 + 100) >> 8), KColorOp::Alphablend);
        drawer->Rectangle(box, WithAlpha(c, a), KColorOp::Alphablend);
        if (font != nullptr)
            drawer->AlignedTextOut(font, KRect{box.left + 4, box.top + 4, box.right - 4, box.bottom - 4}, text,
                                   KTextLineLayout::AlignCenter, WithAlpha(c ^ 0x00FFFFFFu, a), KColorOp::Alphablend);
        label.box = box;
        (void)editor;
    }
    lastLabels = labels;
}

void KAnalyzerCurveGraph::PaintColorStrips(KDrawer* drawer, const KRect& area, KColor colour)
{
    if (!colorValues)
        return;
    const int32_t height = drawer->ScaleY(10);
    // Strips of several curves stack upwards by index. With a height of 10 and the area's bottom
    // at 199, index 0 covers 190 .. 199 and index 1 covers 180 .. 189.
    const int32_t bottom = area.bottom - height * stripIndex;
    const int32_t top = colorValuesFill ? area.top : bottom - height + 1;
    // A strip that fills everything above its bottom edge is drawn at half the alpha.
    const uint32_t drawAlpha = colorValuesFill ? (colour >> 24) / 2 : colour >> 24;
    for (int32_t x = area.left; x <= area.right; ++x)
    {
        // Maps the pixel column back to a fraction of the range. Sample relies on the rule that
        // Paint chose just before.
        const double p = (double(x) - xOrigin) * xInverse - xOffset;
        const KColor ramped = KAnalyzerRampColor(ramp, Sample(p));
        // Multiplies the two alphas; the + 1 lets two full alphas of 255 give 255 again.
        const uint32_t a = (((ramped >> 24) + 1) * drawAlpha) >> 8;
        drawer->FillRectangle(KRect{x, top, x, bottom}, WithAlpha(ramped, a), KColorOp::Alphablend);
    }
}

void KAnalyzerCurveGraph::Paint(KGraphEditor* editor, KDrawer* drawer)
{
    if (editor == nullptr || drawer == nullptr)
        return;
    KClipRectGuard clip(*drawer, editor->plotRect, true);
    // The graph has not been attached, or its view or plot is empty, so there is no transform to
    // paint with.
    if (xScale == 0.0 || yScale == 0.0)
        return;
    const KRect area = editor->plotRect;
    // Must come before the strips and the curve, as both call Sample. The width is measured as
    // right - left, as in the transform.
    ChooseSampling(viewXFrom, viewXTo, area.right - area.left);
    KColor colour = 0;
    GetDrawColor(colour, editor, drawer);
    // Strips and labels go first, so the curve lies on top of them.
    PaintColorStrips(drawer, area, colour);
    PaintPeakLabels(editor, drawer, area, colour);

    const uint32_t alpha = colour >> 24;
    const KColor fillColour = WithAlpha(colour, ((alpha + 1) * uint32_t(fillOpacity)) >> 8);
    // The row of the floor value, from which each column's fill extends.
    const int32_t base = Near((floorValue + yOffset) * yScale + yOrigin);
    // Visits just the columns that need repainting, not the whole plot.
    const KRect columns = drawer->GetClipRect();
    double previousY = 0.0;
    for (int32_t x = columns.left; x <= columns.right; ++x)
    {
        const double p = (double(x) - xOrigin) * xInverse - xOffset;
        const double v = std::clamp(double(Sample(p)), 0.0, 1.0);
        const double y = (v + yOffset) * yScale + yOrigin;
        if (fill)
        {
            // The curve can lie on either side of the base row, so the two rows are put in order
            // before the fill.
            const int32_t at = Near(y);
            drawer->FillRectangle(KRect{x, std::min(base, at), x, std::max(base, at)}, fillColour,
                                  KColorOp::Alphablend);
        }
        // Each segment joins this column to the one before, and the first column has none before
        // it.
        if (drawLine && x > columns.left)
        {
            drawer->MoveToF(KPointF{double(x - 1), previousY});
            drawer->LineToF(KPointF{double(x), y}, colour, KColorOp::Alphablend);
        }
        previousY = y;
    }
}

// ---------------------------------------------------------------- sonogram

KAnalyzerSonogramGraph::KAnalyzerSonogramGraph(KAnalyzerDisplay* owner) : owner(owner) { flags = 0; }

KAnalyzerSonogramGraph::~KAnalyzerSonogramGraph() = default;

void KAnalyzerSonogramGraph::GetRange(double& minX, double& maxX, double& minY, double& maxY)
{
    DisplayRange(minX, maxX, minY, maxY, post.bottomLevel);
}

void KAnalyzerSonogramGraph::PreparePending()
{
    KScopedLock hold(lock);
    // Calling this again with the queue in place keeps the rows waiting in it. Allocating here
    // spares OnFrame from doing so on the audio thread.
    if (pending.Count() != PendingCapacity * P)
    {
        KAnalyzerSizeRow(pending, PendingCapacity * P);
        KSignal::Zero(pending.Items(), PendingCapacity * P);
    }
}

void KAnalyzerSonogramGraph::Clear()
{
    KScopedLock hold(lock);
    // With no rows, OnFrame ignores frames until a paint sizes the ring again.
    rows.clear();
    bitmaps.clear();
    pending.Clear();
    pendingCount = 0;
    writePosition = 0;
    unrendered = 0;
    // The default height of -1 matches no real area, so the next paint renders every row.
    cache = Cache{};
}

void KAnalyzerSonogramGraph::OnFrame(KAnalyzerChannelState& state)
{
    // Never wait for a paint: a frame that meets the lock held, or a full queue, is dropped.
    if (lock.Lock(0) != 0)
    {
        // Relaxed order is enough, since the counter guards no other data.
        framesDropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // Frames that arrive before the first paint, without an analyser or without a queue are
    // ignored and not counted as dropped.
    if (!rows.empty() && analyzer != nullptr && pending.Count() == PendingCapacity * P)
    {
        // A full queue keeps its older rows and refuses the new one.
        if (pendingCount < PendingCapacity)
        {
            analyzer->GetSpectrum(state, pending.Items() + int64_t(pendingCount) * P, 0, deharmonize);
            ++pendingCount;
        }
        else
            framesDropped.fetch_add(1, std::memory_order_relaxed);
    }
    lock.Unlock();
}

void KAnalyzerSonogramGraph::Resize(int32_t n)
{
    KScopedLock hold(lock);
    n = std::max(n, 0);
    writePosition = 0;
    unrendered = 0;
    rows.resize(size_t(n));
    // A change of height empties the whole history, as every row is reset to silence. Rows still
    // in the queue are kept.
    for (std::vector<float>& row : rows)
        row.assign(size_t(P), 0.0f);
    bitmaps.resize(size_t(n));
    // The bitmaps no longer match the rows, so this forces a full render.
    cache.height = -1;
}

void KAnalyzerSonogramGraph::TakePending()
{
    KScopedLock hold(lock);
    const int32_t n = RingSize();
    // Each row goes to the write position, which then moves on to the oldest row. With an empty
    // ring the rows are discarded, because the count is reset below either way.
    for (int32_t k = 0; k < pendingCount && n > 0; ++k)
    {
        const float* from = pending.Items() + int64_t(k) * P;
        std::copy(from, from + P, rows[size_t(writePosition)].begin());
        writePosition = (writePosition + 1) % n;
    }
    // If more rows arrive than the ring holds, the later ones overwrite the earlier: 256 pending
    // rows in a ring of 100 leave the last 100, all unrendered.
    unrendered = std::min(unrendered + pendingCount, n);
    pendingCount = 0;
}

void KAnalyzerSonogramGraph::RenderRow(int32_t index, int32_t width, double xFrom, double xTo)
{
    KBitmap& bitmap = bitmaps[size_t(index)];
    bitmap.Create(width, 1);
    // The ring keeps the spectra unprocessed, so a change of slope, gain or view type can render
    // old rows anew. The work happens in raw and display, which each row overwrites.
    std::copy(rows[size_t(index)].begin(), rows[size_t(index)].end(), raw);
    if (compensate)
        KSignal::Mul(compensation, raw, P);
    KAnalyzerPost::ApplySlope(raw, P, post.slope);
    KAnalyzerPost::ApplyGain(raw, P, post.gain);
    KAnalyzerPost::ApplyBands(raw, P, post.viewType);
    KAnalyzerPost::ScaleToDisplay(raw, display, P, post.bottomLevel);
    // The last column must land on xTo, so the steps number width - 1; a width of 1 would
    // otherwise divide by zero.
    const int32_t span = std::max(width - 1, 1);
    ChooseSampling(xFrom, xTo, span);
    for (int32_t x = 0; x < width; ++x)
        bitmap.At(x, 0) = KAnalyzerRampColor(colours, Sample(xFrom + x * (xTo - xFrom) / span));
    ++rowsRendered;
}

void KAnalyzerSonogramGraph::Paint(KGraphEditor* editor, KDrawer* drawer)
{
    if (editor == nullptr || drawer == nullptr)
        return;
    const KRect area = editor->plotRect;
    if (area.IsEmpty())
        return;
    KClipRectGuard clip(*drawer, area, true);
    // The plot's edges are inclusive, hence the + 1. The ring holds one row for each pixel row.
    const int32_t n = area.bottom - area.top + 1;
    const int32_t width = area.right - area.left + 1;
    if (n != RingSize())
        Resize(n);
    // Runs after Resize, so the queued rows land in a ring of the right size and the newest rows
    // survive a change of height.
    TakePending();
    const double xFrom = editor->viewXStart, xTo = editor->viewXEnd;
    const auto same = [](double a, double b) { return std::fabs(a - b) <= 1e-50; };
    const bool changed = cache.height != n || cache.width != width || !same(cache.slope, post.slope) ||
                         !same(cache.gain, post.gain) || !same(cache.bottom, post.bottomLevel) ||
                         cache.viewType != post.viewType || !same(cache.xFrom, xFrom) || !same(cache.xTo, xTo) ||
                         !std::equal(colours, colours + KAnalyzerSettings::SonogramColorCount, cache.colours);
    // A change in size, view, colours or settings renders the whole ring, which covers the
    // unrendered rows too. Otherwise just the newest rows are rendered: with 100 rows, write
    // position 2 and three unrendered, these are 99, 0 and 1.
    if (changed)
    {
        for (int32_t r = 0; r < n; ++r)
            RenderRow(r, width, xFrom, xTo);
        unrendered = 0;
        cache.height = n;
        cache.width = width;
        cache.slope = post.slope;
        cache.gain = post.gain;
        cache.bottom = post.bottomLevel;
        cache.viewType = post.viewType;
        cache.xFrom = xFrom;
        cache.xTo = xTo;
        std::copy(colours, colours + KAnalyzerSettings::SonogramColorCount, cache.colours);
    }
    else
        for (; unrendered > 0; --unrendered)
            RenderRow((writePosition - unrendered + n) % n, width, xFrom, xTo);
    const int32_t alpha = std::clamp(int32_t(opacity * 255.0f), 0, 255);
    for (int32_t j = 0; j < n; ++j)
    {
        // The write position points at the oldest row, so counting from there puts the oldest at
        // the top and the newest at the bottom.
        const int32_t r = (writePosition + j) % n;
        KBitmap& bitmap = bitmaps[size_t(r)];
        if (bitmap.GetWidth() <= 0)
            continue;
        drawer->BitBlt(KRect{area.left, area.top + j, area.left + width - 1, area.top + j}, &bitmap, 0, 0, alpha,
                       KColorOp::Alphablend);
    }
}
