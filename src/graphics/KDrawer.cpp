/*
 * Passes drawing calls to a parent drawer with this drawer's offset added, and hands the parent's
 * sizes and clip back with the offset taken off. The compound operations (tiles, bands, fitted
 * pictures, gradients, nine-patches) are built from simpler virtual calls, so they end in whatever
 * a derived drawer overrides. Their loops read the clip first, in this drawer's own coordinates,
 * and walk only the lines or tiles that can show. Clip, draw state and current point are not
 * stored here but set through the parent, so sub-drawers of one parent share them. With no parent,
 * the forwarding calls do nothing and the queries return neutral values.
 */
#include "graphics/KDrawer.h"

#include <algorithm>
#include <limits>

#include "core/KException.h"
#include "core/KString.h"
#include "graphics/KBitmap.h"

namespace
{
// Coordinates move in 64 bits and are held to int32, so no offset makes a sum undefined.
int32_t Held(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Mixes the four bytes separately, alpha included, for w in 0..255. The weights sum to 255 but the
// shift divides by 256, so even an end colour comes out slightly low: a 255 byte at w = 0 gives
// 255 * 255 >> 8 = 254.
KColor Blend(KColor from, KColor to, int64_t w)
{
    KColor out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const int64_t a = (from >> shift) & 255, b = (to >> shift) & 255;
        out |= KColor(((a * (255 - w) + b * w) >> 8) & 255) << shift;
    }
    return out;
}

// The first line start at or after `first` on the grid origin + k x step (step >= 1), so the
// fall-backs below never walk the lines that the clip rectangle would throw away anyway.
int64_t FirstOnGrid(int64_t origin, int64_t step, int64_t first)
{
    // The division rounds down, so the result is the start of the cell that holds `first`: origin
    // 10, step 8 and first 30 give 26, whose cell 26..33 is partly visible. A step of 0 would
    // divide by zero, so callers check the extent beforehand.
    return first > origin ? origin + (first - origin) / step * step : origin;
}
}  // namespace

KDrawer::KDrawer(KDrawer* parent_, int32_t offsetX_, int32_t offsetY_, int32_t widthOverride_, int32_t heightOverride_)
    : parent(parent_),
      offsetX(offsetX_),
      offsetY(offsetY_),
      widthOverride(widthOverride_),
      heightOverride(heightOverride_)
{
}

KDrawer::~KDrawer() = default;

// Adds one level of offset. In a chain of sub-drawers each parent adds its own in turn, so a call
// must be moved exactly once per level.
KRect KDrawer::Moved(const KRect& r) const
{
    return {Held(int64_t(r.left) + offsetX), Held(int64_t(r.top) + offsetY), Held(int64_t(r.right) + offsetX),
            Held(int64_t(r.bottom) + offsetY)};
}

KPoint KDrawer::Moved(const KPoint& p) const { return {Held(int64_t(p.x) + offsetX), Held(int64_t(p.y) + offsetY)}; }

// ---------------------------------------------------------------- size, style queries and clip

int KDrawer::GetWidth()
{
    // An override of 0 means "follow the parent", so a width of 0 cannot be forced while there is
    // one.
    if (widthOverride != 0 || parent == nullptr)
        return widthOverride;
    // What remains of the parent to the right of the offset: a parent 200 wide and an offset of 30
    // give 170. An offset beyond the parent's width gives a negative number.
    return Held(int64_t(parent->GetWidth()) - offsetX);
}

int KDrawer::GetHeight()
{
    if (heightOverride != 0 || parent == nullptr)
        return heightOverride;
    return Held(int64_t(parent->GetHeight()) - offsetY);
}

// These lookups climb the chain until a drawer answers them itself. At a drawer without a parent
// they end in null, colour 0, the size unscaled or the enabled state, so callers must be ready for
// a null icon, bitmap or font.
KBitmap* KDrawer::GetStdIcon(int index) { return parent ? parent->GetStdIcon(index) : nullptr; }
KBitmap* KDrawer::GetStdBitmap(int index) { return parent ? parent->GetStdBitmap(index) : nullptr; }
KFont* KDrawer::GetStdFont(int index) { return parent ? parent->GetStdFont(index) : nullptr; }
KColor KDrawer::GetControlColor(int index) { return parent ? parent->GetControlColor(index) : 0; }
KColor KDrawer::GetStdColor(int index) { return parent ? parent->GetStdColor(index) : 0; }
KColor KDrawer::GetStateColor() { return parent ? parent->GetStateColor() : 0; }
int KDrawer::ScaleX(int size) { return parent ? parent->ScaleX(size) : size; }
int KDrawer::ScaleY(int size) { return parent ? parent->ScaleY(size) : size; }
uint8_t KDrawer::GetDrawState() { return parent ? parent->GetDrawState() : uint8_t(DrawStateEnabled); }

void KDrawer::SetDrawState(uint8_t state)
{
    // The state is kept further up the chain, so setting it through a sub-drawer changes it for
    // the parent as well.
    if (parent)
        parent->SetDrawState(state);
}

KRect KDrawer::GetClipRect()
{
    // Edges are inclusive, so a right edge of -1 with a left edge of 0 is an empty rectangle, and
    // the clipped loops below draw nothing.
    if (parent == nullptr)
        return {0, 0, -1, -1};
    // The inverse of Moved: a parent clip of 50..99 with an offset of 30 reads as 20..69.
    // SetClipRect adds the offset back, and the save and restore in KClipRectGuard depends on the
    // two staying opposite.
    const KRect c = parent->GetClipRect();
    return {Held(int64_t(c.left) - offsetX), Held(int64_t(c.top) - offsetY), Held(int64_t(c.right) - offsetX),
            Held(int64_t(c.bottom) - offsetY)};
}

void KDrawer::SetClipRect(const KRect& rect)
{
    // Replaces the parent's clip without cutting it to the old one; a caller that only wants to
    // narrow it must intersect first, as KClipRectGuard can.
    if (parent)
        parent->SetClipRect(Moved(rect));
}

// ---------------------------------------------------------------- blits

void KDrawer::PatBlt(KRect dst, KBitmap* src, KRect srcRect, int alpha, KColorOp op)
{
    if (src == nullptr || src->IsEmpty())
        return;
    // A reversed source rectangle (from a style file) would step by zero or less: nothing.
    const int64_t tw = srcRect.Width(), th = srcRect.Height();
    if (tw < 1 || th < 1 || dst.IsEmpty())
        return;
    const KRect clip = GetClipRect();
    if (clip.IsEmpty())
        return;
    const int64_t lastY = std::min(dst.bottom, clip.bottom), lastX = std::min(dst.right, clip.right);
    // The start stays on the grid that begins at dst.left, so the pattern does not shift with the
    // clip: tiles 16 wide from 0 with the clip starting at 40 begin at 32.
    const int64_t firstX = FirstOnGrid(dst.left, tw, clip.left);
    // Both counters are 64-bit, so adding a tile size near the int32 limit cannot overflow. The
    // casts below are in range because x and y never pass lastX and lastY. Tiles are cut at dst's
    // edges, not at the clip's.
    for (int64_t y = FirstOnGrid(dst.top, th, clip.top); y <= lastY; y += th)
        for (int64_t x = firstX; x <= lastX; x += tw)
            BitBlt({int32_t(x), int32_t(y), int32_t(std::min<int64_t>(x + tw - 1, dst.right)),
                    int32_t(std::min<int64_t>(y + th - 1, dst.bottom))},
                   src, srcRect.left, srcRect.top, alpha, op);
}

void KDrawer::BitBlt(KRect dst, KBitmap* src, int srcX, int srcY, int alpha, KColorOp op)
{
    // Only the destination moves. srcX and srcY are positions inside the bitmap and have nothing
    // to do with this drawer's offset; the same holds for the mask and the source rectangle below.
    if (parent)
        parent->BitBlt(Moved(dst), src, srcX, srcY, alpha, op);
}

void KDrawer::DrawAlphaMask(KRect dst, KAlphaMask* mask, int maskX, int maskY, KColor color, KColorOp op)
{
    if (parent)
        parent->DrawAlphaMask(Moved(dst), mask, maskX, maskY, color, op);
}

void KDrawer::StretchBlt(KRect dst, KBitmap* src, KRect srcRect, int alpha, KColorOp op)
{
    if (parent)
        parent->StretchBlt(Moved(dst), src, srcRect, alpha, op);
}

void KDrawer::StretchBltH(KRect dst, KBitmap* src, KRect srcRect, int alpha, KColorOp op)
{
    StretchRepeated(dst, src, srcRect, alpha, op, true);
}

void KDrawer::StretchBltV(KRect dst, KBitmap* src, KRect srcRect, int alpha, KColorOp op)
{
    StretchRepeated(dst, src, srcRect, alpha, op, false);
}

void KDrawer::StretchRepeated(const KRect& dst, KBitmap* src, const KRect& srcRect, int alpha, KColorOp op,
                              bool downwards)
{
    if (src == nullptr || src->IsEmpty())
        return;
    // The source's extent along the repeat: rows for bands that go down, columns for columns.
    const int64_t step = downwards ? srcRect.Height() : srcRect.Width();
    // Both extents are checked, not just the one along the repeat: a step below 1 would divide by
    // zero in FirstOnGrid or keep the loop from advancing.
    if (srcRect.Width() < 1 || srcRect.Height() < 1 || dst.IsEmpty())
        return;
    const KRect clip = GetClipRect();
    if (clip.IsEmpty())
        return;
    const int64_t start = downwards ? dst.top : dst.left, end = downwards ? dst.bottom : dst.right;
    const int64_t last = std::min<int64_t>(end, downwards ? clip.bottom : clip.right);
    // With a source 10 rows high and dst rows 0..24, the bands are 0..9, 10..19 and 20..24. Bands
    // wholly before the clip are skipped without changing where the others start.
    for (int64_t v = FirstOnGrid(start, step, downwards ? clip.top : clip.left); v <= last; v += step)
    {
        // The last band takes only as many source lines as it has.
        const int32_t v1 = int32_t(v), v2 = int32_t(std::min<int64_t>(v + step - 1, end));
        // The source is shortened by the same number of lines as the band, so nothing is scaled
        // along the repeat; only the other axis is stretched.
        if (downwards)
            StretchBlt({dst.left, v1, dst.right, v2}, src,
                       {srcRect.left, srcRect.top, srcRect.right, srcRect.top + (v2 - v1)}, alpha, op);
        else
            StretchBlt({v1, dst.top, v2, dst.bottom}, src,
                       {srcRect.left, srcRect.top, srcRect.left + (v2 - v1), srcRect.bottom}, alpha, op);
    }
}

void KDrawer::DrawBitmapFitted(const KRect& dst, KBitmap* src, const KRect& srcRect, uint8_t flags, int alpha,
                               KColorOp op)
{
    if (src == nullptr)
        return;
    // Extents, one less than the pixel counts; products in 64 bits.
    const int64_t dw = int64_t(dst.right) - dst.left, dh = int64_t(dst.bottom) - dst.top;
    const int64_t sw = int64_t(srcRect.right) - srcRect.left, sh = int64_t(srcRect.bottom) - srcRect.top;
    // An extent of 0 is a single pixel, so a source or destination one pixel wide or high is not
    // drawn. This also keeps the divisions below from dividing by zero.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
    int64_t w = sw, h = sh;
    if (sw > dw || sh > dh)
    {
        // Compares dw / sw with dh / sh by cross-multiplying, to find the tighter side without
        // rounding. Source extents 200 x 100 into 100 x 80 give 16000 >= 10000, so the width
        // decides: w = 100 and h = 100 * 100 / 200 = 50.
        if (dh * sw >= dw * sh)
        {
            w = dw;
            h = dw * sh / sw;
        }
        else
        {
            h = dh;
            w = dh * sw / sh;
        }
    }
    int64_t x, y;
    // The full flag wins over left, and left over right; with none set the picture is centred.
    // Full width replaces only w after the aspect ratio was worked out, so it can distort the
    // picture and also enlarge it. The vertical flags work the same way.
    if (flags & FitFullWidth)
    {
        x = dst.left;
        w = dw;
    }
    else if (flags & FitLeft)
        x = dst.left;
    else if (flags & FitRight)
        x = dst.right - w;
    else
        x = dst.left + (dw - w) / 2;
    if (flags & FitFullHeight)
    {
        y = dst.top;
        h = dh;
    }
    else if (flags & FitTop)
        y = dst.top;
    else if (flags & FitBottom)
        y = dst.bottom - h;
    else
        y = dst.top + (dh - h) / 2;
    const KRect to{int32_t(x), int32_t(y), int32_t(x + w), int32_t(y + h)};
    // At its original size the picture is copied pixel for pixel and needs no scaling pass.
    if (w == sw && h == sh)
        BitBlt(to, src, srcRect.left, srcRect.top, alpha, op);
    else
        StretchBlt(to, src, srcRect, alpha, op);
}

// ---------------------------------------------------------------- text, lines and shapes

void KDrawer::AlignedTextOut(KFont* font, KRect rect, const KString& text, int flags, KColor color, KColorOp op)
{
    if (parent)
        parent->AlignedTextOut(font, Moved(rect), text, flags, color, op);
}

void KDrawer::MoveTo(const KPoint& point)
{
    // The current point is set on the parent, so a MoveTo through another sub-drawer of that
    // parent, made between this call and its LineTo, changes where the line starts.
    if (parent)
        parent->MoveTo(Moved(point));
}

void KDrawer::LineTo(const KPoint& point, KColor color, KColorOp op)
{
    if (parent)
        parent->LineTo(Moved(point), color, op);
}

void KDrawer::MoveToF(const KPointF& point)
{
    // Real sums have no integer overflow to guard against, so these are not passed through Held.
    if (parent)
        parent->MoveToF({point.x + offsetX, point.y + offsetY});
}

void KDrawer::LineToF(const KPointF& point, KColor color, KColorOp op)
{
    if (parent)
        parent->LineToF({point.x + offsetX, point.y + offsetY}, color, op);
}

void KDrawer::Rectangle(KRect rect, KColor color, KColorOp op)
{
    if (parent)
        parent->Rectangle(Moved(rect), color, op);
}

void KDrawer::FillRectangle(KRect rect, KColor color, KColorOp op)
{
    if (parent)
        parent->FillRectangle(Moved(rect), color, op);
}

void KDrawer::FillRectangleGradient(KRect rect, KColor from, KColor to, int direction, KColorOp op)
{
    if (parent)
        parent->FillRectangleGradient(Moved(rect), from, to, direction, op);
}

void KDrawer::RoundRectangle(KRect rect, int radius, KColor color, KColorOp op)
{
    if (parent)
        parent->RoundRectangle(Moved(rect), radius, color, op);
}

void KDrawer::FillRoundRectangle(KRect rect, int radius, KColor color, KColorOp op)
{
    if (parent)
        parent->FillRoundRectangle(Moved(rect), radius, color, op);
}

void KDrawer::Circle(int centreX, int centreY, int radius, KColor color, KColorOp op)
{
    if (parent)
    {
        // The centre is a position and moves; the radius is a length and goes on unchanged.
        const KPoint c = Moved(KPoint{centreX, centreY});
        parent->Circle(c.x, c.y, radius, color, op);
    }
}

void KDrawer::FillCircle(int centreX, int centreY, int radius, KColor color, KColorOp op)
{
    if (parent)
    {
        const KPoint c = Moved(KPoint{centreX, centreY});
        parent->FillCircle(c.x, c.y, radius, color, op);
    }
}

void KDrawer::PolyLine(const KList<KPoint>& points, KColor color, KColorOp op)
{
    if (parent == nullptr)
        return;
    // Without an offset the caller's list can go on as it is, which spares a copy of the points.
    if (offsetX == 0 && offsetY == 0)
    {
        parent->PolyLine(points, color, op);
        return;
    }
    // The caller's list is const, so the offset is applied to a local one. FillPolygon does the
    // same.
    KList<KPoint> moved(points);
    for (KPoint& p : moved)
        p = Moved(p);
    parent->PolyLine(moved, color, op);
}

void KDrawer::FillPolygon(const KList<KPoint>& points, KColor color, KColorOp op)
{
    if (parent == nullptr)
        return;
    if (offsetX == 0 && offsetY == 0)
    {
        parent->FillPolygon(points, color, op);
        return;
    }
    KList<KPoint> moved(points);
    for (KPoint& p : moved)
        p = Moved(p);
    parent->FillPolygon(moved, color, op);
}

// Without a parent the answer is opaque black, not the 0 that the colour queries give.
KColor KDrawer::GetPixel(const KPoint& point) { return parent ? parent->GetPixel(Moved(point)) : 0xFF000000u; }

void KDrawer::SetPixel(const KPoint& point, KColor color)
{
    if (parent)
        parent->SetPixel(Moved(point), color);
}

// The rectangle moves with the offset like every other destination.
void KDrawer::DrawControlFrame(const KRect& rect, int controlType)
{
    if (parent)
        parent->DrawControlFrame(Moved(rect), controlType);
}

// ---------------------------------------------------------------- built on the operations

void KDrawer::FillVerticalSpan(int x, int y1, int y2, KColor color, KColorOp op)
{
    FillRectangle({x, std::min(y1, y2), x, std::max(y1, y2)}, color, op);
}

void KDrawer::FillGradient(KRect rect, KColor from, KColor to, int direction, KColorOp op)
{
    if (rect.IsEmpty())
        return;
    const KRect clip = GetClipRect();
    const bool across = direction == 1;
    const int64_t first = across ? rect.left : rect.top, last = across ? rect.right : rect.bottom;
    // A single line would make the divisor 0; with 1 it gets weight 0 and so the `from` colour.
    const int64_t n = std::max<int64_t>(last - first, 1);
    // Lines outside the clip draw nothing; only those inside are walked.
    const int64_t from0 = std::max<int64_t>(first, across ? clip.left : clip.top);
    const int64_t to0 = std::min<int64_t>(last, across ? clip.right : clip.bottom);
    for (int64_t v = from0; v <= to0; ++v)
    {
        // The weight counts from the rectangle's own first line, not the first visible one, so
        // colours stay put when only the clip changes. For rows 0..100, row 50 gets 255 * 50 / 100
        // = 127.
        const KColor c = Blend(from, to, 255 * (v - first) / n);
        if (across)
            FillRectangle({int32_t(v), rect.top, int32_t(v), rect.bottom}, c, op);
        else
            FillRectangle({rect.left, int32_t(v), rect.right, int32_t(v)}, c, op);
    }
}

void KDrawer::FillRectangleGradientMirrored(KRect rect, KColor from, KColor to, int direction, KColorOp op)
{
    if (direction == 2)
    {
        // The middle row belongs to the first half: rows 0..10 split into 0..5 and 6..10. The sum
        // is taken in 64 bits because two large coordinates can overflow int32.
        const int32_t middle = int32_t((int64_t(rect.top) + rect.bottom) / 2);
        FillRectangleGradient({rect.left, rect.top, rect.right, middle}, from, to, direction, op);
        // A rectangle of one row is already finished by the first half.
        if (middle < rect.bottom)
            FillRectangleGradient({rect.left, middle + 1, rect.right, rect.bottom}, to, from, direction, op);
        return;
    }
    const int32_t middle = int32_t((int64_t(rect.left) + rect.right) / 2);
    FillRectangleGradient({rect.left, rect.top, middle, rect.bottom}, from, to, direction, op);
    if (middle < rect.right)
        FillRectangleGradient({middle + 1, rect.top, rect.right, rect.bottom}, to, from, direction, op);
}

// ---------------------------------------------------------------- clip guard

KClipRectGuard::KClipRectGuard(KDrawer& drawer_, const KRect& rect, bool intersect)
    : drawer(&drawer_), saved(drawer_.GetClipRect())
{
    // The old clip was read in the initialiser list, before this call replaces it; the
    // intersection needs that saved value too.
    drawer->SetClipRect(intersect ? KRect::Intersection(rect, saved) : rect);
}

// Puts back the rectangle saved at the start, whatever the clip is by now. Guards on one drawer
// must therefore end in reverse order, and the drawer must outlive them.
KClipRectGuard::~KClipRectGuard() { drawer->SetClipRect(saved); }

// ---------------------------------------------------------------- selections, curves and textures

void KDrawer::DrawTranslucentRectangle(int x1, int y1, int x2, int y2, KColor color)
{
    const KRect rect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    // Opaque colours get (255 * 50 + 50) / 256 = 50, half-transparent ones (128) get 25, and alpha
    // 0 stays 0.
    const uint32_t alpha = ((color >> 24) * 50u + 50u) / 256u;
    const KColor rgb = color & 0x00FFFFFFu;
    // The fill covers the border pixels as well, so the frame has to come second or it would be
    // tinted.
    FillRectangle(rect, rgb | (alpha << 24), KColorOp::Alphablend);
    Rectangle(rect, rgb | 0xFF000000u, KColorOp::Alphablend);
}

void KDrawer::DrawPolylineF(const KList<KPointF>& points, KColor color, KColorOp op)
{
    if (points.Count() < 2)
        return;
    // Each line starts where the one before it ended, so only the first point needs a move, and
    // nothing else may move the current point during the loop.
    MoveToF(points[0]);
    for (int i = 1; i < points.Count(); ++i)
        LineToF(points[i], color, op);
}

void KDrawer::DrawBitmapFill(const KRect& dst, KBitmap* bitmap, const KRect& srcRect, int fillMode, int alpha,
                             KColorOp op)
{
    if (bitmap == nullptr || bitmap->GetWidth() < 1 || bitmap->GetHeight() < 1)
        return;
    switch (fillMode)
    {
    case FillStretch: StretchBlt(dst, bitmap, srcRect, alpha, op); break;
    // The two pattern names cross over to the other letter: FillHPattern repeats columns across
    // and stretches them down, which is StretchBltV; FillVPattern repeats bands downwards, which
    // is StretchBltH.
    case FillHPattern: StretchBltV(dst, bitmap, srcRect, alpha, op); break;
    case FillVPattern: StretchBltH(dst, bitmap, srcRect, alpha, op); break;
    case FillPattern: PatBlt(dst, bitmap, srcRect, alpha, op); break;
    default:
        throw KException(KString(), KString::FromLiteral("Invalid bitmap layout flags specified for processing."), 0);
    }
}

void KDrawer::DrawBitmapNinePatch(const KRect& d, KBitmap* bitmap, const KRect& s, int bx, int by, int centreMode,
                                  int edgeMode, int sideMode, int alpha, KColorOp op)
{
    if (bitmap == nullptr || bitmap->GetWidth() < 1 || bitmap->GetHeight() < 1)
        return;
    // Both sides are extents, so the missing + 1 cancels out. At equal size the slices would only
    // reassemble the source, so the modes are not consulted here.
    if (d.right - d.left == s.right - s.left && d.bottom - d.top == s.bottom - s.top)
    {
        BitBlt(d, bitmap, s.left, s.top, alpha, op);
        return;
    }
    // The top and bottom edges run between the corners. For columns 0..99 and bx = 10, the left
    // corner takes 0..9, the edge 10..89 and the right corner 90..99. With bx = 0 the edges span
    // the full width and there are no corners.
    if (by > 0)
    {
        DrawBitmapFill(KRect{d.left + bx, d.top, d.right - bx, d.top + by - 1}, bitmap,
                       KRect{s.left + bx, s.top, s.right - bx, s.top + by - 1}, edgeMode, alpha, op);
        DrawBitmapFill(KRect{d.left + bx, d.bottom - by + 1, d.right - bx, d.bottom}, bitmap,
                       KRect{s.left + bx, s.bottom - by + 1, s.right - bx, s.bottom}, edgeMode, alpha, op);
        if (bx > 0)
        {
            BitBlt(KRect{d.left, d.top, d.left + bx - 1, d.top + by - 1}, bitmap, s.left, s.top, alpha, op);
            BitBlt(KRect{d.left, d.bottom - by + 1, d.left + bx - 1, d.bottom}, bitmap, s.left, s.bottom - by + 1,
                   alpha, op);
            BitBlt(KRect{d.right - bx + 1, d.top, d.right, d.top + by - 1}, bitmap, s.right - bx + 1, s.top, alpha, op);
            BitBlt(KRect{d.right - bx + 1, d.bottom - by + 1, d.right, d.bottom}, bitmap, s.right - bx + 1,
                   s.bottom - by + 1, alpha, op);
        }
    }
    // The sides take the rows between the top and bottom edges, or the full height when by is 0.
    if (bx > 0)
    {
        DrawBitmapFill(KRect{d.left, d.top + by, d.left + bx - 1, d.bottom - by}, bitmap,
                       KRect{s.left, s.top + by, s.left + bx - 1, s.bottom - by}, sideMode, alpha, op);
        DrawBitmapFill(KRect{d.right - bx + 1, d.top + by, d.right, d.bottom - by}, bitmap,
                       KRect{s.right - bx + 1, s.top + by, s.right, s.bottom - by}, sideMode, alpha, op);
    }
    // The centre comes last, so an invalid centreMode raises only after any edges, corners and
    // sides have been painted.
    DrawBitmapFill(KRect{d.left + bx, d.top + by, d.right - bx, d.bottom - by}, bitmap,
                   KRect{s.left + bx, s.top + by, s.right - bx, s.bottom - by}, centreMode, alpha, op);
}
