/*
 * Carries out the drawing operations on a bitmap instead of passing them to a parent. Each
 * blending call turns its run-time colour operation into a template argument through KWithColorOp
 * and then calls the matching routine of the target, with coordinates taken as they come. The clip
 * and the current points are stored in the target bitmap, so two drawers on the same bitmap share
 * them. Without a target, drawing does nothing and the size reads as 0.
 */
#include "graphics/KDrawerToKBitmap.h"

#include "core/KException.h"
#include "graphics/KBitmap.h"
#include "graphics/KFont.h"

namespace
{
// Puts the opacity into the alpha byte and leaves the colour bytes 0. Only the low eight bits
// count: 255 gives 0xFF000000, but 256 wraps round to 0.
uint32_t AlphaWord(int alpha) { return static_cast<uint32_t>(alpha & 0xFF) << 24; }
}  // namespace

// The base part is built without a parent, so the queries not overridden here, such as icons,
// fonts, style colours and scaling, give the base class's neutral answers. The bitmap is borrowed
// and must outlive the drawer.
KDrawerToKBitmap::KDrawerToKBitmap(KBitmap* bitmap) : target(bitmap) {}

KDrawerToKBitmap::~KDrawerToKBitmap() = default;

// A check only: it changes nothing in the bitmap. The blending blits call it on their source and
// quietly draw nothing when it fails.
bool KDrawerToKBitmap::PrepareBitmap(KBitmap* bitmap)
{
    return KGuarded("KDrawerToKBitmap::PrepareBitmap", false,
                    [&] { return bitmap != nullptr && bitmap->GetWidth() > 0 && bitmap->GetHeight() > 0; });
}

void KDrawerToKBitmap::UpdateBitmap(KBitmap* bitmap)
{
    KGuarded("KDrawerToKBitmap::UpdateBitmap", [&] {
        if (bitmap != nullptr && bitmap->GetWidth() > 0 && bitmap->GetHeight() > 0)
            bitmap->ReleaseAlphaSystemBitmap();
    });
}

void KDrawerToKBitmap::CreateBitmap(KBitmap* bitmap, int width, int height)
{
    KGuarded("KDrawerToKBitmap::CreateBitmap", [&] {
        if (bitmap != nullptr)
            bitmap->Create(width, height, true);
    });
}

int KDrawerToKBitmap::GetWidth() { return target != nullptr ? target->GetWidth() : 0; }
int KDrawerToKBitmap::GetHeight() { return target != nullptr ? target->GetHeight() : 0; }

// Without a target the clip is empty, which also makes the base class's FillGradient walk no
// lines.
KRect KDrawerToKBitmap::GetClipRect() { return target != nullptr ? target->GetClipRect() : KRect{0, 0, -1, -1}; }

void KDrawerToKBitmap::SetClipRect(const KRect& rect)
{
    // The clip is written into the bitmap and stays there after this drawer is gone;
    // KClipRectGuard restores it at the end of a scope.
    if (target != nullptr)
        target->SetClipRect(rect);
}

void KDrawerToKBitmap::PatBlt(KRect dst, KBitmap* src, KRect srcRect, int alpha, KColorOp op)
{
    KGuarded("KDrawerToKBitmap::PatBlt", [&] {
        if (target == nullptr || !PrepareBitmap(src))
            return;
        // The operation becomes a compile-time parameter of the lambda, so the choice is made once
        // per call and not once per pixel. The other drawing methods follow the same pattern.
        KWithColorOp(op, [&]<KColorOp Op>() {
            // dst's corner is passed again at the end, in keeping with the rule that tiling starts
            // from dst's top-left corner.
            target->PatBlt<Op>(dst.left, dst.top, dst.right, dst.bottom, *src, srcRect.left, srcRect.top, srcRect.right,
                               srcRect.bottom, AlphaWord(alpha), dst.left, dst.top);
        });
    });
}

void KDrawerToKBitmap::BitBlt(KRect dst, KBitmap* src, int srcX, int srcY, int alpha, KColorOp op)
{
    KGuarded("KDrawerToKBitmap::BitBlt", [&] {
        if (target == nullptr || src == nullptr || src->IsEmpty())
            return;
        // Copy is a straight copy of whole pixels, the opacity ignored.
        if (op == KColorOp::Copy)
        {
            target->BitBltCopy(dst.left, dst.top, dst.right, dst.bottom, *src, srcX, srcY);
            return;
        }
        if (!PrepareBitmap(src))
            return;
        KWithColorOp(op, [&]<KColorOp Op>() {
            target->BitBlt<Op>(dst.left, dst.top, dst.right, dst.bottom, *src, srcX, srcY, AlphaWord(alpha));
        });
    });
}

void KDrawerToKBitmap::DrawAlphaMask(KRect dst, KAlphaMask* mask, int maskX, int maskY, KColor color, KColorOp op)
{
    if (target == nullptr || mask == nullptr)
        return;
    KWithColorOp(op, [&]<KColorOp Op>() {
        target->DrawAlphaMask<Op>(dst.left, dst.top, dst.right, dst.bottom, *mask, maskX, maskY, color, false);
    });
}

void KDrawerToKBitmap::StretchBlt(KRect dst, KBitmap* src, KRect srcRect, int alpha, KColorOp op)
{
    KGuarded("KDrawerToKBitmap::StretchBlt", [&] {
        if (target == nullptr || !PrepareBitmap(src))
            return;
        KWithColorOp(op, [&]<KColorOp Op>() {
            target->StretchBlt<Op>(dst.left, dst.top, dst.right, dst.bottom, *src, float(srcRect.left),
                                   float(srcRect.top), float(srcRect.right), float(srcRect.bottom), AlphaWord(alpha));
        });
    });
}

void KDrawerToKBitmap::StretchBltH(KRect dst, KBitmap* src, KRect srcRect, int alpha, KColorOp op)
{
    KGuarded("KDrawerToKBitmap::StretchBltH", [&] {
        if (target == nullptr || !PrepareBitmap(src))
            return;
        KWithColorOp(op, [&]<KColorOp Op>() {
            // Only the horizontal source edges become real numbers, since that is the stretched
            // axis; rows are repeated whole and stay integers. StretchBltV has it the other way
            // round.
            target->StretchBltH<Op>(dst.left, dst.top, dst.right, dst.bottom, *src, float(srcRect.left), srcRect.top,
                                    float(srcRect.right), srcRect.bottom, AlphaWord(alpha));
        });
    });
}

void KDrawerToKBitmap::StretchBltV(KRect dst, KBitmap* src, KRect srcRect, int alpha, KColorOp op)
{
    KGuarded("KDrawerToKBitmap::StretchBltV", [&] {
        if (target == nullptr || !PrepareBitmap(src))
            return;
        KWithColorOp(op, [&]<KColorOp Op>() {
            target->StretchBltV<Op>(dst.left, dst.top, dst.right, dst.bottom, *src, srcRect.left, float(srcRect.top),
                                    srcRect.right, float(srcRect.bottom), AlphaWord(alpha));
        });
    });
}

void KDrawerToKBitmap::AlignedTextOut(KFont* font, KRect rect, const KString& text, int flags, KColor color,
                                      KColorOp op)
{
    KGuarded("KDrawerToKBitmap::AlignedTextOut", [&] {
        if (target == nullptr || font == nullptr)
            return;
        // The shadow fades with the text. Adding 1 makes opaque text keep the full setting (256 *
        // s >> 8 = s); text alpha 127 with a setting of 100 gives 128 * 100 >> 8 = 50. Fully
        // transparent text always gets 0 and so no shadow.
        const uint32_t shadowAlpha = (((color >> 24) + 1) * textShadowAlpha) >> 8;
        // The shadow takes the inverted colour, so white text gets a black shadow and black text a
        // white one.
        const KColor shadow = ((~color) & 0x00FFFFFFu) | (shadowAlpha << 24);
        KWithColorOp(op, [&]<KColorOp Op>() {
            // The shadow lies one pixel right and down and is drawn first, so that the text covers
            // it. Fonts with a line height of 10 or less get none.
            if (font->GetLineHeight() > 10 && shadowAlpha != 0)
                target->AlignedTextOut<Op>(KRect{rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1}, text,
                                           *font, flags, shadow);
            if ((color >> 24) != 0)
                target->AlignedTextOut<Op>(rect, text, *font, flags, color);
        });
    });
}

void KDrawerToKBitmap::MoveTo(const KPoint& point)
{
    // Sets only the integer point. The real-valued one is separate, so a LineToF needs its own
    // MoveToF beforehand.
    if (target != nullptr)
        target->currentPoint = point;
}

void KDrawerToKBitmap::LineTo(const KPoint& point, KColor color, KColorOp op)
{
    if (target != nullptr)
        KWithColorOp(op, [&]<KColorOp Op>() { target->LineTo<Op>(point, color); });
}

void KDrawerToKBitmap::MoveToF(const KPointF& point)
{
    if (target != nullptr)
        target->currentPointF = point;
}

void KDrawerToKBitmap::LineToF(const KPointF& point, KColor color, KColorOp op)
{
    if (target != nullptr)
        KWithColorOp(op, [&]<KColorOp Op>() { target->LineToAA<Op>(point, color); });
}

void KDrawerToKBitmap::Rectangle(KRect rect, KColor color, KColorOp op)
{
    KGuarded("KDrawerToKBitmap::Rectangle", [&] {
        if (target != nullptr)
            KWithColorOp(op, [&]<KColorOp Op>() { target->Rectangle<Op>(rect, color); });
    });
}

void KDrawerToKBitmap::FillRectangle(KRect rect, KColor color, KColorOp op)
{
    if (target == nullptr)
        return;
    // Blending an opaque colour leaves nothing of the old pixel, so it can share the plain fill
    // with Copy. Copy stores the colour with whatever alpha it has.
    if (op == KColorOp::Copy || (op == KColorOp::Alphablend && (color >> 24) == 255))
    {
        target->FillRectangleSolid(rect.left, rect.top, rect.right, rect.bottom, color);
        return;
    }
    KWithColorOp(
        op, [&]<KColorOp Op>() { target->FillRectangle<Op>(rect.left, rect.top, rect.right, rect.bottom, color); });
}

void KDrawerToKBitmap::FillRectangleGradient(KRect rect, KColor from, KColor to, int direction, KColorOp op)
{
    // The base version would forward to a parent, and there is none here. FillGradient instead
    // draws line by line through FillRectangle above, which brings the clip and the colour
    // operation with it.
    KGuarded("KDrawerToKBitmap::FillRectangleGradient", [&] { FillGradient(rect, from, to, direction, op); });
}

void KDrawerToKBitmap::RoundRectangle(KRect rect, int radius, KColor color, KColorOp op)
{
    KGuarded("KDrawerToKBitmap::RoundRectangle", [&] {
        if (target != nullptr)
            KWithColorOp(op, [&]<KColorOp Op>() {
                target->RoundRectangle<Op>(rect.left, rect.top, rect.right, rect.bottom, radius, color);
            });
    });
}

void KDrawerToKBitmap::FillRoundRectangle(KRect rect, int radius, KColor color, KColorOp op)
{
    KGuarded("KDrawerToKBitmap::FillRoundRectangle", [&] {
        if (target != nullptr)
            KWithColorOp(op, [&]<KColorOp Op>() {
                target->FillRoundRectangle<Op>(rect.left, rect.top, rect.right, rect.bottom, radius, color);
            });
    });
}

void KDrawerToKBitmap::Circle(int centreX, int centreY, int radius, KColor color, KColorOp op)
{
    KGuarded("KDrawerToKBitmap::Circle", [&] {
        if (target != nullptr)
            KWithColorOp(op, [&]<KColorOp Op>() { target->Circle<Op>(KPoint{centreX, centreY}, radius, color); });
    });
}

void KDrawerToKBitmap::FillCircle(int centreX, int centreY, int radius, KColor color, KColorOp op)
{
    KGuarded("KDrawerToKBitmap::FillCircle", [&] {
        if (target != nullptr)
            KWithColorOp(op, [&]<KColorOp Op>() { target->FillCircle<Op>(KPoint{centreX, centreY}, radius, color); });
    });
}

void KDrawerToKBitmap::PolyLine(const KList<KPoint>& points, KColor color, KColorOp op)
{
    KGuarded("KDrawerToKBitmap::PolyLine", [&] {
        if (target != nullptr)
            KWithColorOp(op, [&]<KColorOp Op>() { target->PolyLine<Op>(points, color); });
    });
}

void KDrawerToKBitmap::FillPolygon(const KList<KPoint>& points, KColor color, KColorOp op)
{
    KGuarded("KDrawerToKBitmap::FillPolygon", [&] {
        if (target != nullptr)
            KWithColorOp(op, [&]<KColorOp Op>() { target->FillPolygon<Op>(points, color); });
    });
}

KColor KDrawerToKBitmap::GetPixel(const KPoint& point)
{
    // An indexed bitmap holds no colour words to return, and the clip test comes before At is
    // used. A pixel outside the clip therefore reads as opaque black even if it lies within the
    // bitmap.
    if (target == nullptr || target->IsIndexed() || target->GetPixels() == nullptr ||
        !target->GetClipRect().Contains(point))
        return 0xFF000000u;
    return target->At(point.x, point.y);
}

void KDrawerToKBitmap::SetPixel(const KPoint& point, KColor color)
{
    // The same conditions as for GetPixel; when one fails the call is ignored. The word is stored
    // as it is, alpha included, with no blending.
    if (target != nullptr && !target->IsIndexed() && target->GetPixels() != nullptr &&
        target->GetClipRect().Contains(point))
        target->At(point.x, point.y) = color;
}
