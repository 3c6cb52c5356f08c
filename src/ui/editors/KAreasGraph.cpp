#include "ui/editors/KAreasGraph.h"

#include "core/KStringUtils.h"
#include "graphics/KFont.h"
#include "ui/editors/KGraphEditor.h"

namespace
{
// Centred in both directions, one line.
constexpr int TextFlags = 0x01 | 0x08 | 0x10;
constexpr int32_t LabelFont = 3;

int32_t PixelOf(double value)
{
    if (!std::isfinite(value))
        return 0;
    return int32_t(std::clamp(std::floor(value + 0.5), -1e9, 1e9));
}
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

void KAreasGraphBase::PaintShapes(KGraphEditor* editor, KDrawer* drawer, Shape* shapes, int32_t count, const Rows& rows,
                                  KColor textColour)
{
    const KRect plot = editor->plotRect;
    if (count <= 0 || plot.right < plot.left || plot.bottom < plot.top)
        return;
    int32_t total = 1;
    for (int32_t i = 0; i < count; ++i)
        total = std::max(total, shapes[i].row + shapes[i].rows);
    const double plotHeight = double(plot.Height());
    const double rowPixels =
        rows.maximize
            ? plotHeight / double(total)
            : double(drawer->ScaleY(int32_t(std::clamp<uint32_t>(rows.rowHeight, MinimalRowHeight, MaximalRowHeight))));
    const double view = editor->viewXEnd - editor->viewXStart;
    const double width = double(int64_t(plot.right) - plot.left);
    const double opacity = std::clamp(std::isfinite(rows.alpha) ? rows.alpha : DefaultAlpha, 0.0, 1.0);
    KFont* font = drawer->GetStdFont(LabelFont);
    const KRect clip = drawer->GetClipRect();
    drawer->SetClipRect(KRect{std::max(clip.left, plot.left), std::max(clip.top, plot.top),
                              std::min(clip.right, plot.right), std::min(clip.bottom, plot.bottom)});
    for (int32_t i = 0; i < count; ++i)
    {
        Shape& shape = shapes[i];
        if (rows.invert)
            shape.row = total - shape.row - shape.rows;
        double a = shape.from, b = shape.to;
        if (a > b)
            std::swap(a, b);
        const int32_t x1 = view > 0.0 ? PixelOf(plot.left + (a - editor->viewXStart) / view * width) : plot.left;
        const int32_t x2 = view > 0.0 ? PixelOf(plot.left + (b - editor->viewXStart) / view * width) : plot.left;
        const double near = double(shape.row) * rowPixels, far = double(shape.row + shape.rows) * rowPixels;
        KRect box;
        if (rows.fromTop)
            box = KRect{x1, PixelOf(plot.top + near), x2, PixelOf(plot.top + far) - 1};
        else
            box = KRect{x1, PixelOf(plot.bottom + 1 - far), x2, PixelOf(plot.bottom + 1 - near) - 1};
        if (box.right < box.left || box.bottom < box.top)
            continue;
        const uint32_t alpha = uint32_t(double(shape.colour >> 24) * opacity);
        drawer->FillRectangle(box, (shape.colour & 0x00FFFFFFu) | (alpha << 24), KColorOp::Alphablend);
        if (font != nullptr && shape.name.Length() > 0)
            drawer->AlignedTextOut(font, box, shape.name, TextFlags, textColour, KColorOp::Alphablend);
    }
    drawer->SetClipRect(clip);
}
