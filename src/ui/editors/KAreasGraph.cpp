/*
 * Reads numbers from XML attributes and paints a graph's areas as framed, named boxes. The readers
 * write their result only on success, so a default the caller put there survives a missing or bad
 * attribute. Painting first settles the display rows and the row height, then turns each shape
 * into a pixel box. The first step changes the caller's array in place, so painting the same
 * inverted array again would turn it back.
 */
#include "ui/editors/KAreasGraph.h"

#include "core/KStringUtils.h"
#include "graphics/KColorRGB.h"
#include "graphics/KFont.h"
#include "ui/editors/KGraphEditor.h"

namespace
{
// The names' alignment inside their areas.
constexpr int TextFlags = 9;
constexpr int32_t LabelFont = 3;

}  // namespace

bool KAreasGraphBase::ReadInteger(const KXMLItem& element, const char* name, int64_t low, int64_t high, int64_t& result)
{
    const int found = element.FindAttribute(KString::FromLiteral(name));
    if (found < 0)
        return false;
    KString text = element.GetAttributeAt(found).value;
    text.Trim();
    int used = 0;
    const int64_t value = KStringUtils::TextToInt64(text, 10, &used);
    if (used == 0 || (used == 1 && text.Length() >= 1 && (text[0] == u'-' || text[0] == u'+')))
        return false;
    // Digits beyond the 64-bit range saturate rather than wrap.
    const double magnitude = KStringUtils::TextToDouble(text);
    // With the range 0..16, a text of twenty nines gives 16 and its negative gives 0, whatever the
    // 64-bit parse made of the digits.
    if (std::isfinite(magnitude) && std::fabs(magnitude) > 1e15)
        result = magnitude < 0.0 ? low : high;
    else
        result = std::clamp(value, low, high);
    return true;
}

bool KAreasGraphBase::ReadDouble(const KXMLItem& element, const char* name, double& result)
{
    const int found = element.FindAttribute(KString::FromLiteral(name));
    if (found < 0)
        return false;
    const double value = KStringUtils::TextToDouble(element.GetAttributeAt(found).value);
    if (!std::isfinite(value))
        return false;
    result = value;
    return true;
}

KColor KAreasGraphBase::BorderColour(KColor colour, uint8_t alpha)
{
    KColorRGB rgb = KColorRGB::FromWord(colour);
    uint8_t hue = 0, saturation = 0, value = 0;
    rgb.ToHSV(hue, saturation, value);
    // The sum is an int, so it can pass 255 before being capped: 60 becomes 240, 100 becomes 255,
    // 200 becomes 20 and 150 becomes 0.
    value = value < 128 ? uint8_t(std::min(value + 180, 255)) : uint8_t(std::max(value - 180, 0));
    rgb.FromHSV(hue, saturation, value);
    return rgb.ToWord(uint32_t(alpha) << 24);
}

void KAreasGraphBase::PaintShapes(KGraphEditor* editor, KDrawer* drawer, Shape* shapes, int32_t count, const Rows& rows)
{
    const KRect plot = editor->plotRect;
    if (count <= 0 || plot.right < plot.left || plot.bottom < plot.top)
        return;
    const double view = editor->viewXEnd - editor->viewXStart;
    // The view's width is the divisor for both x ends. A negative width passes and mirrors the
    // areas, one reason the ends may need swapping.
    if (!(view != 0.0) || !std::isfinite(view))
        return;
    KClipRectGuard clip(*drawer, plot, true);
    KFont* font = drawer->GetStdFont(LabelFont);
    double h =
        double(drawer->ScaleY(int32_t(std::clamp<uint32_t>(rows.rowHeight, MinimalRowHeight, MaximalRowHeight))));
    const double g = double(drawer->ScaleY(0));
    // NaN would pass through the clamp, and its conversion to an integer is undefined, so a
    // non-finite opacity becomes the default first.
    const double opacity = std::clamp(std::isfinite(rows.alpha) ? rows.alpha : DefaultAlpha, 0.0, 1.0);
    const uint32_t a = uint32_t(opacity * 255.0);
    // An area that spans no row has nothing to show and takes no part in the layout.
    if (rows.invert || rows.maximize)
    {
        int32_t m = INT32_MAX, M = INT32_MIN;
        for (int32_t i = 0; i < count; ++i)
            if (shapes[i].rows > 0)
            {
                m = std::min(m, shapes[i].row);
                M = std::max(M, shapes[i].row + shapes[i].rows);
            }
        // No rows to share out.
        if (M == INT32_MIN || int64_t(M) - m <= 0)
            return;
        for (int32_t i = 0; i < count; ++i)
        {
            Shape& shape = shapes[i];
            // M is one past the highest row. With m = 0 and M = 3, a one-row area at row 0 moves
            // to row 2. The extent stays m..M, so the shift by m still holds afterwards.
            if (rows.invert)
                shape.row = M + m - shape.row - shape.rows;
            if (rows.maximize)
                shape.row -= m;
        }
        if (rows.maximize)
            h = (double(plot.bottom) - plot.top - g * double(M - m - 1)) / double(M - m);
    }
    // Rows count upwards from the bottom edge, or downwards from the top edge.
    const double step = rows.fromTop ? g - h : h + g;
    // With h = 20 and g = 0, row 0 covers 20 pixels above the bottom edge, or, as the step is then
    // negative, 20 below the top edge.
    const double origin = rows.fromTop ? plot.top : plot.bottom;
    const double width = double(plot.right) - plot.left;
    for (int32_t i = 0; i < count; ++i)
    {
        const Shape& shape = shapes[i];
        if (shape.rows <= 0)
            continue;
        int32_t xa = KTruncPixel(plot.left + width * (shape.from - editor->viewXStart) / view);
        int32_t xb = KTruncPixel(plot.left + width * (shape.to - editor->viewXStart) / view);
        int32_t ya = KTruncPixel(origin - std::floor(double(shape.row + shape.rows) * step + 0.5));
        int32_t yb = KTruncPixel(origin - std::floor(double(shape.row) * step + 0.5));
        if (xa > xb)
            std::swap(xa, xb);
        if (ya > yb)
            std::swap(ya, yb);
        const KRect box{xa, ya, xb, yb};
        // The + 1 lets a fully opaque colour keep the whole opacity. At opacity 0.5, a is 127, and
        // a colour alpha of 100 gives (127 * 101) >> 8 = 50.
        const uint32_t fillAlpha = (a * ((shape.colour >> 24) + 1)) >> 8;
        drawer->FillRectangle(box, (shape.colour & 0x00FFFFFFu) | (fillAlpha << 24), KColorOp::Alphablend);
        const KColor border = BorderColour(shape.colour, uint8_t(a));
        drawer->Rectangle(box, border, KColorOp::Alphablend);
        if (font != nullptr && shape.name.Length() > 0)
            drawer->AlignedTextOut(font, KRect{xa + 1, ya + 1, xb - 1, yb - 1}, shape.name, TextFlags, border,
                                   KColorOp::Alphablend);
    }
}
