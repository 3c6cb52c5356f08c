#pragma once
// The drawer that draws into one bitmap: every operation runs the bitmap's raster kernel for its
// colour operation (there is no system drawing path, so pixels are the same on every back end).
// The window's back buffer and every control's picture are drawn through one. The clip and the
// current points live in the target bitmap; a colour operation outside 1..16 draws nothing.
#include "graphics/KDrawer.h"

class KDrawerToKBitmap : public KDrawer
{
public:
    explicit KDrawerToKBitmap(KBitmap* target = nullptr);
    ~KDrawerToKBitmap() override;

    KBitmap* GetTarget() const { return target; }
    void SetTarget(KBitmap* bitmap) { target = bitmap; }
    // Shapes drawn by the system: kept for the window's drawer, never taken here.
    bool allowSystemShapes = false;

    // A source fit for blitting: false for a missing or empty bitmap.
    static bool PrepareBitmap(KBitmap* bitmap);
    // After pixels were written directly: drops the bitmap's premultiplied copy.
    static void UpdateBitmap(KBitmap* bitmap);
    // (Re)creates the bitmap at the size with a system bitmap over its pixels.
    static void CreateBitmap(KBitmap* bitmap, int width, int height);

    int GetWidth() override;
    int GetHeight() override;
    KRect GetClipRect() override;
    void SetClipRect(const KRect& rect) override;
    void PatBlt(KRect dst, KBitmap* src, KRect srcRect, int alpha, KColorOp op) override;
    void BitBlt(KRect dst, KBitmap* src, int srcX, int srcY, int alpha, KColorOp op) override;
    void DrawAlphaMask(KRect dst, KAlphaMask* mask, int maskX, int maskY, KColor color, KColorOp op) override;
    void StretchBlt(KRect dst, KBitmap* src, KRect srcRect, int alpha, KColorOp op) override;
    void StretchBltH(KRect dst, KBitmap* src, KRect srcRect, int alpha, KColorOp op) override;
    void StretchBltV(KRect dst, KBitmap* src, KRect srcRect, int alpha, KColorOp op) override;
    // A shadow in the inverted colour at one pixel right and down first, for fonts higher than
    // 10 pixels when the shadow alpha is not 0.
    void AlignedTextOut(KFont* font, KRect rect, const KString& text, int flags, KColor color, KColorOp op) override;
    void MoveTo(const KPoint& point) override;
    void LineTo(const KPoint& point, KColor color, KColorOp op) override;
    void MoveToF(const KPointF& point) override;
    void LineToF(const KPointF& point, KColor color, KColorOp op) override;
    void Rectangle(KRect rect, KColor color, KColorOp op) override;
    // Copy, and Alphablend of an opaque colour, write the colour word as it is.
    void FillRectangle(KRect rect, KColor color, KColorOp op) override;
    void FillRectangleGradient(KRect rect, KColor from, KColor to, int direction, KColorOp op) override;
    void RoundRectangle(KRect rect, int radius, KColor color, KColorOp op) override;
    void FillRoundRectangle(KRect rect, int radius, KColor color, KColorOp op) override;
    void Circle(int centreX, int centreY, int radius, KColor color, KColorOp op) override;
    void FillCircle(int centreX, int centreY, int radius, KColor color, KColorOp op) override;
    void PolyLine(const KList<KPoint>& points, KColor color, KColorOp op) override;
    void FillPolygon(const KList<KPoint>& points, KColor color, KColorOp op) override;
    // Opaque black outside the clip rectangle.
    KColor GetPixel(const KPoint& point) override;
    // The colour word itself, inside the clip rectangle only.
    void SetPixel(const KPoint& point, KColor color) override;

private:
    KBitmap* target = nullptr;
};
