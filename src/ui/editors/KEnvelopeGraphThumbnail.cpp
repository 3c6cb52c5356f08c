// The picture of an envelope preset: its curve drawn into a small bitmap for the preset windows.
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/KException.h"
#include "core/KStringUtils.h"
#include "dsp/KEnvelopeComputer.h"
#include "graphics/KBitmap.h"
#include "graphics/KDrawerToKBitmap.h"
#include "io/KXMLItem.h"
#include "plugin/KContentData.h"
#include "ui/controls/KScopedDrawer.h"
#include "ui/editors/KEnvelopeGraph.h"

namespace
{

constexpr int32_t ThumbnailSize = 48;
constexpr int32_t BackgroundColour = 7;
constexpr int32_t CurveColour = 1;
constexpr double RangeTolerance = 1e-50;

// A preset's range value; an absent one reads as the current value written with 6 decimals, so a
// current value with more decimals never matches a preset that does not name it.
double PresetRange(const KXMLItem& preset, const char* name, double current)
{
    char text[512];
    std::snprintf(text, sizeof text, "%.6f", current);
    return KStringUtils::TextToDouble(preset.GetAttributeOrDefault(KString(name), KString(text)));
}

bool SameRange(const KXMLItem& preset, const char* name, double current)
{
    // A NaN on either side never matches.
    return std::fabs(PresetRange(preset, name, current) - current) < RangeTolerance;
}

// The curve across the bitmap inside its outline: one value per inner column, the first at the
// minimum x and the last at the maximum, the y range over the inner rows (a flat or damaged range
// draws along the bottom).
void DrawCurve(const KEnvelope& envelope, KDrawer& drawer, KColor colour)
{
    const int32_t width = drawer.GetWidth(), height = drawer.GetHeight();
    const int32_t count = width - 2;
    if (count <= 0 || height < 3)
        return;
    std::vector<double> values(static_cast<size_t>(count));
    KEnvelopeComputer computer(envelope);
    const double step = count > 1 ? (envelope.xMax - envelope.xMin) / (count - 1) : 1.0;
    computer.FillBlock(values.data(), envelope.xMin, step, count);
    const double range = envelope.yMax - envelope.yMin;
    const double scale = std::isfinite(range) && range != 0.0 ? (height - 3) / range : 0.0;
    auto row = [&](double v) {
        const double y = (height - 2) - (v - envelope.yMin) * scale;
        return std::isfinite(y) ? y : double(height - 2);
    };
    drawer.MoveToF(KPointF{1.0, row(values[0])});
    for (int32_t i = 0; i < count; ++i)
        drawer.LineToF(KPointF{double(i + 1), row(values[static_cast<size_t>(i)])}, colour, KColorOp::Overlay);
}

}  // namespace

bool KEnvelopeGraph::MakePresetThumbnail(KXMLItem* preset, KContentDataRef& content, KControl* window)
{
    if (preset == nullptr)
        return false;
    KScopedLock hold(GetLock());
    KEnvelope* current = GetEnvelope();
    if (current == nullptr)
        return false;
    if (!SameRange(*preset, "minx", current->xMin) || !SameRange(*preset, "maxx", current->xMax) ||
        !SameRange(*preset, "miny", current->yMin) || !SameRange(*preset, "maxy", current->yMax))
        return false;

    KScopedDrawer style(window);
    if (style.Get() == nullptr)
        return false;  // no style to size and colour the picture with

    std::unique_ptr<KBitmap> bitmap;
    try
    {
        KEnvelope shown;
        shown.xMin = current->xMin;
        shown.xMax = current->xMax;
        shown.yMin = current->yMin;
        shown.yMax = current->yMax;
        KXMLStorage context(preset, 0);
        shown.Store(context);

        const int32_t width = style->ScaleX(ThumbnailSize), height = style->ScaleY(ThumbnailSize);
        if (width <= 0 || height <= 0)
            return false;
        bitmap = std::make_unique<KBitmap>(width, height);
        KDrawerToKBitmap drawer(bitmap.get());
        const KColor c = style->GetControlColor(BackgroundColour);
        const KColor rgb = c & 0x00FFFFFFu;
        const KColor alpha = ((((c >> 24) & 0xFFu) + 1u) * 32u) >> 8;
        drawer.FillRectangle(KRect{0, 0, width - 1, height - 1}, rgb, KColorOp::Copy);
        drawer.Rectangle(KRect{0, 0, width - 1, height - 1}, rgb | (alpha << 24), KColorOp::Copy);
        DrawCurve(shown, drawer, style->GetControlColor(CurveColour));
        KDrawerToKBitmap::UpdateBitmap(bitmap.get());
    }
    catch (const KException&)
    {
        // A damaged preset gets no picture; the list goes on with the next one.
        return false;
    }

    KContentData& data = content.Edit();
    KBitmap* picture = bitmap.release();
    data.SetAttached(picture, KContentData::AttachedOwned);
    data.SetBitmap(picture);
    return true;
}
