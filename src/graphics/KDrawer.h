#pragma once
// KDrawer: the one drawing interface every control, graph and editor paints through. The base
// class is complete on its own: an offset sub-drawer that forwards every operation to a parent
// drawer with its coordinates moved, so a control can paint its picture into another's. The
// tiled, one-axis-stretched and fitted blits, the gradient and the vertical span are built here
// from the other operations, so every drawer has them. Drawers borrow everything they point at
// and run on the painting thread only.
#include <cstdint>

#include "core/KGeometry.h"
#include "core/KList.h"
#include "core/KObject.h"
#include "graphics/KColorOp.h"

class KAlphaMask;
class KBitmap;
class KFont;
class KString;

// A colour word: bytes blue, green, red, alpha in memory order (alpha 255 is opaque).
using KColor = uint32_t;

class KDrawer : public KObject
{
public:
    // Bits of the draw state of the control being drawn.
    enum : uint8_t
    {
        DrawStateEnabled = 1,
        DrawStateFocused = 2,
        DrawStateHot = 4,
        DrawStatePressed = 8,
    };
    // Flags of DrawBitmapFitted.
    enum : uint8_t
    {
        FitLeft = 0x01,
        FitRight = 0x02,
        FitFullWidth = 0x04,
        FitTop = 0x08,
        FitBottom = 0x10,
        FitFullHeight = 0x20,
    };

    // [user-interface] A sub-drawer over the parent; a size of 0 follows the parent's.
    KDrawer(KDrawer* parent, int32_t offsetX, int32_t offsetY, int32_t widthOverride = 0, int32_t heightOverride = 0);
    ~KDrawer() override;
    KDrawer(const KDrawer&) = delete;
    KDrawer& operator=(const KDrawer&) = delete;

    // ---- the virtual operations, in table order (after the destructor)
    virtual int GetWidth();
    virtual int GetHeight();
    virtual KBitmap* GetStdIcon(int index);
    virtual KBitmap* GetStdBitmap(int index);
    // Index -1 asks for the drawn control's own font.
    virtual KFont* GetStdFont(int index);
    virtual KColor GetControlColor(int index);
    virtual KColor GetStdColor(int index);
    virtual KColor GetStateColor();
    virtual int ScaleX(int size);
    virtual int ScaleY(int size);
    virtual uint8_t GetDrawState();
    virtual void SetDrawState(uint8_t state);
    virtual KRect GetClipRect();
    virtual void SetClipRect(const KRect& rect);
    // Tiles the source rectangle over dst from dst's top-left corner; the last tiles are cut.
    virtual void PatBlt(KRect dst, KBitmap* src, KRect srcRect, int alpha, KColorOp op);
    virtual void BitBlt(KRect dst, KBitmap* src, int srcX, int srcY, int alpha, KColorOp op);
    virtual void DrawAlphaMask(KRect dst, KAlphaMask* mask, int maskX, int maskY, KColor color, KColorOp op);
    virtual void StretchBlt(KRect dst, KBitmap* src, KRect srcRect, int alpha, KColorOp op);
    // Stretched across dst's width, repeated downwards in bands of the source's height.
    virtual void StretchBltH(KRect dst, KBitmap* src, KRect srcRect, int alpha, KColorOp op);
    // Stretched down dst's height, repeated across in columns of the source's width.
    virtual void StretchBltV(KRect dst, KBitmap* src, KRect srcRect, int alpha, KColorOp op);
    // The source shrunk into dst keeping its aspect ratio (never enlarged), placed by the Fit flags.
    virtual void DrawBitmapFitted(const KRect& dst, KBitmap* src, const KRect& srcRect, uint8_t flags, int alpha,
                                  KColorOp op);
    virtual void AlignedTextOut(KFont* font, KRect rect, const KString& text, int flags, KColor color, KColorOp op);
    virtual void MoveTo(const KPoint& point);
    virtual void LineTo(const KPoint& point, KColor color, KColorOp op);
    virtual void MoveToF(const KPointF& point);
    virtual void LineToF(const KPointF& point, KColor color, KColorOp op);
    virtual void Rectangle(KRect rect, KColor color, KColorOp op);
    virtual void FillRectangle(KRect rect, KColor color, KColorOp op);
    virtual void FillRectangleGradient(KRect rect, KColor from, KColor to, int direction, KColorOp op);
    virtual void RoundRectangle(KRect rect, int radius, KColor color, KColorOp op);
    virtual void FillRoundRectangle(KRect rect, int radius, KColor color, KColorOp op);
    virtual void Circle(int centreX, int centreY, int radius, KColor color, KColorOp op);
    virtual void FillCircle(int centreX, int centreY, int radius, KColor color, KColorOp op);
    virtual void PolyLine(const KList<KPoint>& points, KColor color, KColorOp op);
    virtual void FillPolygon(const KList<KPoint>& points, KColor color, KColorOp op);
    virtual KColor GetPixel(const KPoint& point);
    virtual void SetPixel(const KPoint& point, KColor color);
    // The frame and background the style draws for the drawn control, as a control of the given
    // type; a drawer without a style draws nothing.
    virtual void DrawControlFrame(const KRect& rect, int controlType);

    // ---- built on the operations above
    // A one-pixel-wide column between two rows in either order, both end rows included.
    void FillVerticalSpan(int x, int y1, int y2, KColor color, KColorOp op);
    // Two-colour linear gradient by lines of FillRectangle: direction 1 left to right, any other
    // top to bottom; each channel of line i is (from x (255 - w) + to x w) >> 8, w = 255 i / n.
    void FillGradient(KRect rect, KColor from, KColor to, int direction, KColorOp op);
    // Two FillRectangleGradient halves, from `from` to `to` and back: direction 2 the upper half
    // (top to the middle row) and the lower half, any other the left half and the right half.
    void FillRectangleGradientMirrored(KRect rect, KColor from, KColor to, int direction, KColorOp op);
    // A selection look: filled with the colour at about a fifth of its alpha, framed opaque.
    void DrawTranslucentRectangle(int x1, int y1, int x2, int y2, KColor color);
    // Antialiased lines through the real-valued points; fewer than two draw nothing.
    void DrawPolylineF(const KList<KPointF>& points, KColor color, KColorOp op);
    // The fill modes of bitmap textures.
    enum BitmapFill : int
    {
        FillStretch = 0,
        FillHPattern = 1,
        FillVPattern = 2,
        FillPattern = 3
    };
    // The source rectangle of the bitmap into dst in the fill mode; another mode raises
    // KException "Invalid bitmap layout flags specified for processing.". An empty bitmap draws
    // nothing (and raises nothing).
    void DrawBitmapFill(const KRect& dst, KBitmap* bitmap, const KRect& srcRect, int fillMode, int alpha, KColorOp op);
    // A framed picture: corners of borderX x borderY unscaled, the edges, sides and centre filled in
    // their modes. A destination of the source's size gets the source in one unscaled piece.
    void DrawBitmapNinePatch(const KRect& dst, KBitmap* bitmap, const KRect& srcRect, int borderX, int borderY,
                             int centreMode, int edgeMode, int sideMode, int alpha, KColorOp op);

    KDrawer* GetParent() const { return parent; }
    int32_t GetOffsetX() const { return offsetX; }
    int32_t GetOffsetY() const { return offsetY; }
    uint8_t GetTextShadowAlpha() const { return textShadowAlpha; }
    void SetTextShadowAlpha(uint8_t alpha) { textShadowAlpha = alpha; }

protected:
    // For the drawers that draw themselves: no parent, no offset.
    KDrawer() = default;

    KRect Moved(const KRect& rect) const;
    KPoint Moved(const KPoint& point) const;
    // StretchBltH (downwards) and StretchBltV: bands of the source's extent along the repeat.
    void StretchRepeated(const KRect& dst, KBitmap* src, const KRect& srcRect, int alpha, KColorOp op, bool downwards);

    KDrawer* parent = nullptr;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t widthOverride = 0;
    int32_t heightOverride = 0;
    uint8_t textShadowAlpha = 0;
};

// Narrows the drawer's clip for a scope and puts the old one back at its end.
class KClipRectGuard
{
public:
    // With intersect, the clip becomes rect cut to the current clip (an empty result is set too).
    KClipRectGuard(KDrawer& drawer, const KRect& rect, bool intersect);
    ~KClipRectGuard();
    KClipRectGuard(const KClipRectGuard&) = delete;
    KClipRectGuard& operator=(const KClipRectGuard&) = delete;

    const KRect& GetSaved() const { return saved; }

private:
    KDrawer* drawer;
    KRect saved;
};
