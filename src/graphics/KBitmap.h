#pragma once
// KBitmap: the one raster image of the system, 32-bit pixels (bytes blue, green, red, alpha; rows
// of exactly width pixels from the top) or 8-bit indices with a 256-entry palette, an inclusive
// clip rectangle that every kernel respects, and optionally a system bitmap that shares the
// pixel memory. KBaseBitmap is what it shares with KAlphaMask: size, clip and attachments.
//
// The raster kernels are member templates over the colour operation (HSpan<KColorOp::Add> ...),
// defined in graphics/raster/ and instantiated for the sixteen drawing operations; they clip,
// raise nothing, allocate nothing and touch no pixel outside the clip rectangle. Everything here
// runs on the thread that owns the bitmap.
#include <cstdint>

#include "core/KGeometry.h"
#include "core/KHashSlotTable.h"
#include "core/KList.h"
#include "core/KObject.h"
#include "graphics/KColorOp.h"

class KAlphaMask;
class KFont;
class KResource;
class KStream;
class KString;
class KSysBitmap;
struct KSysIcon;
struct KTextLineLayout;

class KBaseBitmap : public KObject
{
public:
    KBaseBitmap() = default;
    ~KBaseBitmap() override;
    KBaseBitmap(const KBaseBitmap&) = delete;
    KBaseBitmap& operator=(const KBaseBitmap&) = delete;

    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    bool IsEmpty() const { return width <= 0 || height <= 0; }
    const KRect& GetClipRect() const { return clip; }
    // Objects callers hang on the bitmap under four-character tags.
    KHashSlotTable8& GetAttachments() { return attachments; }

protected:
    int32_t width = 0;
    int32_t height = 0;
    KRect clip{0, 0, -1, -1};
    KHashSlotTable8 attachments;
};

class KBitmap : public KBaseBitmap
{
public:
    // Bitmaps hold fewer than 2^30 pixels; a larger request fails as an allocation.
    static constexpr int64_t MaxPixels = int64_t(1) << 30;

    KBitmap() = default;
    KBitmap(int32_t width, int32_t height, bool withSystemBitmap = false);
    KBitmap(const KBitmap& other);
    KBitmap& operator=(const KBitmap& other);
    ~KBitmap() override;

    // ---- the virtual operations, in table order
    // A deep copy of the other's pixels (indexed: palette and index rows); no system bitmaps.
    // What this bitmap held before is released first.
    virtual void CopyFrom(const KBitmap& other);
    // The mask of the bitmap's size with every pixel's alpha as coverage.
    virtual void ExtractAlphaMask(KAlphaMask& mask) const;
    // A system bitmap over the pixels (replacing an existing one), or null when none can be made
    // (the bitmap then keeps what it had).
    virtual KSysBitmap* CreateSystemBitmap();
    // A separate surface with premultiplied pixels (each colour byte (c x alpha) >> 8), replacing
    // an existing one; null when the buffer cannot be had, "Could not create system bitmap with
    // alpha." when the surface cannot.
    virtual KSysBitmap* CreateAlphaSystemBitmap();
    virtual void ReleaseAlphaSystemBitmap();

    // ---- creation
    // Nothing when the size is the current one and the bitmap is 32-bit (the pixels stay).
    // Otherwise the storage is released; a non-positive size leaves the bitmap empty. New heap
    // pixels are not cleared, system-bitmap pixels start zeroed. On failure the bitmap is empty:
    // "Could not create system bitmap with direct access." (code 0) for the surface,
    // std::bad_alloc for heap pixels (also for 2^30 pixels or more).
    void Create(int32_t newWidth, int32_t newHeight, bool withSystemBitmap = false);
    // An indexed bitmap over an 8-bit system bitmap with the 256 palette words (null: zeros).
    void CreateIndexed(int32_t newWidth, int32_t newHeight, const uint32_t* palette);
    // This bitmap becomes the source scaled to the size (bilinear, opaque); at the source's own
    // size it becomes an unscaled copy.
    void StretchFrom(const KBitmap& source, int32_t newWidth, int32_t newHeight);
    // Scales this bitmap to the size in place; nothing when the size is the current one.
    void Resize(int32_t newWidth, int32_t newHeight);

    // ---- whole-bitmap operations (indexed bitmaps: the 256 palette words only)
    void Fill(uint32_t color);
    void SetAlpha(uint8_t alpha);
    // Blue, green and red become 255 minus themselves; alpha kept.
    void InvertColors();
    void Invert() { InvertColors(); }
    // Swaps row i with row height - 1 - i (index rows when indexed).
    void FlipVertical();
    // Blends every inner pixel with the mean of its four neighbours by amount (0..1), in place in
    // raster order; 32-bit only, nothing for a height or width of 2 or less.
    void Soften(float amount);

    // ---- storage and clipping
    // (max(0, L), max(0, T), min(width - 1, R), min(height - 1, B)); the system bitmap gets the
    // rectangle as given.
    void SetClipRect(const KRect& rect);
    void ResetClipRect();
    // Forgets the storage without freeing it (for an owner that took it over).
    void ResetToEmpty();
    // Frees the storage and both system bitmaps; the bitmap is empty afterwards.
    void ReleaseStorage();
    // Takes over the other's storage and system bitmaps without copying; what this bitmap held
    // is released first and the other is left empty, so the storage has one owner.
    void TakeOver(KBitmap& other);
    void TakeStorage(KBitmap& other) { TakeOver(other); }
    // The pixels of a 32-bit system bitmap (any rows) as this bitmap's heap pixels; when every
    // alpha byte is 0 they become 255. False (and empty) when it is not a readable 32-bit surface.
    bool ReadFromSystemBitmap(const KSysBitmap& system);
    bool LoadFromSystemBitmap(const KSysBitmap& system) { return ReadFromSystemBitmap(system); }
    // The colour surface of an icon, with the pixels its mask marks made fully transparent. False
    // (and empty) without an icon or a readable colour surface; a mask that is missing or of
    // another size leaves the colours' own alpha.
    bool LoadFromIcon(const KSysIcon* icon);

    // ---- access
    bool IsIndexed() const { return indexed; }
    // 32-bit form: width x height words. Indexed form: the 256 palette words.
    uint32_t* GetPixels() { return pixels; }
    const uint32_t* GetPixels() const { return pixels; }
    uint32_t* GetPalette() { return indexed ? pixels : nullptr; }
    const uint32_t* GetPalette() const { return indexed ? pixels : nullptr; }
    // Indexed form: the index bytes, rows GetIndexStride() bytes apart.
    uint8_t* GetIndices() { return indices; }
    const uint8_t* GetIndices() const { return indices; }
    int32_t GetIndexStride() const { return indexStride; }
    KSysBitmap* GetSystemBitmap() const { return systemBitmap; }
    KSysBitmap* GetAlphaSystemBitmap() const { return alphaSystemBitmap; }
    // Unchecked: 0 <= x < width, 0 <= y < height, 32-bit form.
    uint32_t& At(int32_t x, int32_t y) { return pixels[int64_t(y) * width + x]; }
    const uint32_t& At(int32_t x, int32_t y) const { return pixels[int64_t(y) * width + x]; }

    // The pen positions of integer and antialiased line drawing.
    KPoint currentPoint;
    KPointF currentPointF;

    // ---- routines the kernels share
    // Cuts the destination rectangle to the clip rectangle and to a source of the given size,
    // moving the source origin (the source pixel that lands on the rectangle's top-left) along;
    // true when nothing is left to draw. Any int32 input is safe.
    bool ClipBlitRect(KRect& rect, int32_t sourceWidth, int32_t sourceHeight, KPoint& origin) const;
    bool ClipBlitRect(KRect& rect, const KBaseBitmap& source, KPoint& origin) const
    {
        return ClipBlitRect(rect, source.GetWidth(), source.GetHeight(), origin);
    }
    // The bilinear sample of a 32-bit bitmap at (x, y), weights in 8-bit steps divided by 256 (an
    // exact pixel of 255 comes back as 253). Positions are held to 0..width - 1, 0..height - 1.
    static uint32_t SampleBilinear(const KBitmap& source, float x, float y);

    // ---- raster kernels: colour form (coverage 255), see graphics/raster/KBitmapSpans.cpp
    // One row, the ends in any order.
    template <KColorOp Op>
    void HSpan(int32_t x1, int32_t y, int32_t x2, uint32_t color);
    // One column, the ends in any order.
    template <KColorOp Op>
    void VSpan(int32_t x, int32_t y1, int32_t y2, uint32_t color);
    // The one-pixel outline; every pixel of it once, the corners with the horizontal edges.
    template <KColorOp Op>
    void Rectangle(const KRect& rect, uint32_t color);
    // Every pixel of the rectangle; the corners are not reordered (x1 > x2 draws nothing).
    template <KColorOp Op>
    void FillRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color);
    // Every pixel of the clipped rectangle set to the colour word.
    void FillRectangleSolid(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color);
    // Tiles the source rectangle (sx1, sy1)-(sx2, sy2) over the destination with its top-left
    // on (ox, oy) and every whole number of tiles from it; the operation alpha is the top byte
    // of `alpha`. A tile that is empty or not wholly inside the source draws nothing.
    template <KColorOp Op>
    void PatBlt(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const KBitmap& source, int32_t sx1, int32_t sy1,
                int32_t sx2, int32_t sy2, uint32_t alpha, int32_t ox, int32_t oy);

    // ---- raster kernels: blits and masks, see graphics/raster/KBitmapBlits.cpp
    // The source pixels from (sx, sy) on combined into the rectangle; the operation alpha is the
    // top byte of `alpha`. Copy copies whole pixels and ignores it.
    template <KColorOp Op>
    void BitBlt(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const KBitmap& source, int32_t sx, int32_t sy,
                uint32_t alpha);
    // Whole pixels, all four bytes; a bitmap blitted onto itself moves correctly.
    void BitBltCopy(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const KBitmap& source, int32_t sx, int32_t sy);
    // Source blue, green and red with alpha (G x (sA + 1)) >> 8, G the top byte of `alpha`.
    void BitBltCopyAlpha(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const KBitmap& source, int32_t sx, int32_t sy,
                         uint32_t alpha);
    // The colour through the mask's coverage from (mx, my) on (255 minus it when invert). A mask
    // with a run list (glyphs) is visited along its runs only, unless inverted; any other mask at
    // every pixel of the clipped rectangle.
    template <KColorOp Op>
    void DrawAlphaMask(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const KAlphaMask& mask, int32_t mx, int32_t my,
                       uint32_t color, bool invert = false);
    // The source rectangle (pixel centres, inclusive) scaled onto the destination rectangle with
    // bilinear samples, written unblended with alpha (G x (sA + 1)) >> 8.
    void StretchBltCopy(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const KBitmap& source, float sx1, float sy1,
                        float sx2, float sy2, uint32_t alpha);

    // ---- text kernels, see graphics/raster/KBitmapText.cpp
    // The text laid out in the rectangle by the flags (KTextLineLayout) and drawn as glyph runs.
    template <KColorOp Op>
    void AlignedTextOut(const KRect& rect, const KString& text, KFont& font, int32_t flags, uint32_t color);
    // Draws every line of the layout, each glyph's mask through DrawAlphaMask<Op>; further lines
    // are measured and placed on the way and stop once one would start below the rectangle.
    template <KColorOp Op>
    void GlyphRun(KTextLineLayout layout, const uint32_t& color);

    // ---- raster kernels: shapes, see graphics/raster/KBitmapLines.cpp, KBitmapCircles.cpp,
    // KBitmapPolygons.cpp, KBitmapRoundRects.cpp and KBitmapStretch.cpp
    // The antialiased integer line, both end pixels included; each step shares its coverage
    // between the pixel on the walk and its neighbour toward the ideal line.
    template <KColorOp Op>
    void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color);
    // The same pixels in the two-colour checker (c0 where x + y is even), coverage ignored.
    void LineChecker(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c0, uint32_t c1);
    // The same pixels written whole as the colour with alpha ((alpha + 1) x coverage) >> 8.
    void LineBlend(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color, uint32_t alpha);
    // LineBlend from the integer current point to the point, which becomes the current point;
    // nothing when they are equal.
    void LineBlendTo(const KPoint& point, uint32_t color, uint32_t alpha)
    {
        if (point == currentPoint)
            return;
        LineBlend(currentPoint.x, currentPoint.y, point.x, point.y, color, alpha);
        currentPoint = point;
    }
    // The real-valued line: bilinear splats one unit apart. A clip one pixel wide or high draws
    // nothing; non-finite ends draw nothing.
    template <KColorOp Op>
    void LineAA(double x0, double y0, double x1, double y1, uint32_t color);
    // From the real current point, which then becomes the point; nothing (and the point stays)
    // when both coordinates differ by less than 1e-50.
    template <KColorOp Op>
    void LineToAA(const KPointF& point, uint32_t color);
    // From the integer current point, which then becomes the point; nothing when they are equal.
    template <KColorOp Op>
    void LineTo(const KPoint& point, uint32_t color);
    // Lines through the points (repeats passed over); the current point ends on the last one.
    template <KColorOp Op>
    void PolyLine(const KList<KPoint>& points, uint32_t color);
    // The one-pixel antialiased ring; a negative radius draws nothing.
    template <KColorOp Op>
    void Circle(const KPoint& centre, int32_t radius, uint32_t color);
    // The antialiased disc, row by row; a radius below 1 draws nothing.
    template <KColorOp Op>
    void FillCircle(const KPoint& centre, int32_t radius, uint32_t color);
    // The closed polygon's inside by scan lines, coverage 255.
    template <KColorOp Op>
    void FillPolygon(const KList<KPoint>& points, uint32_t color);
    // The outline with antialiased quarter-circle corners; the radius is cut to half the smaller
    // side (a negative one counts as 0); an inverted rectangle draws nothing.
    template <KColorOp Op>
    void RoundRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t radius, uint32_t color);
    // The filled shape of the same outline.
    template <KColorOp Op>
    void FillRoundRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t radius, uint32_t color);
    // The source rectangle (pixel centres, inclusive) scaled onto the destination, bilinear; the
    // operation alpha is the top byte of `alpha`.
    template <KColorOp Op>
    void StretchBlt(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const KBitmap& source, float sx1, float sy1,
                    float sx2, float sy2, uint32_t alpha);
    // Scaled across, the source rows sy1..sy2 repeated downwards from the unclipped top.
    template <KColorOp Op>
    void StretchBltH(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const KBitmap& source, float sx1, int32_t sy1,
                     float sx2, int32_t sy2, uint32_t alpha);
    // Scaled down, the source columns sx1..sx2 repeated rightwards from the unclipped left.
    template <KColorOp Op>
    void StretchBltV(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const KBitmap& source, int32_t sx1, float sy1,
                     int32_t sx2, float sy2, uint32_t alpha);

    // ---- colour adjustments, see graphics/raster/KBitmapAdjust.cpp (indexed: the palette)
    // Hue of the colour, saturation and value kept, blended by the colour's alpha.
    void Colorize(uint32_t color);
    // Hue and saturation of the colour, value max(b, g, r) of the pixel, blended likewise.
    void ColorizeWithSaturation(uint32_t color);
    // Saturation becomes offset + trunc(s x factor), held to 0..255.
    void AdjustSaturation(int32_t offset, float factor);
    // Each colour channel c of the clip rectangle becomes T(factor x (c - 127), 255) + offset + 127
    // held to 0..255 (factor 255 and offset 0 change nothing); indexed bitmaps are left alone.
    void ChangeContrastBrightness(int32_t factor, int32_t offset);
    // Modulate spans (coverage 255) that then set each pixel's alpha to the low byte of alpha.
    void HSpanModulateSetAlpha(int32_t x1, int32_t y, int32_t x2, uint32_t color, uint32_t alpha);
    void VSpanModulateSetAlpha(int32_t x, int32_t y1, int32_t y2, uint32_t color, uint32_t alpha);

    // The span ends ordered and cut to the clip rectangle; false when nothing is left.
    bool ClipHSpan(int32_t& x1, int32_t y, int32_t& x2) const;
    bool ClipVSpan(int32_t x, int32_t& y1, int32_t& y2) const;
    // The corners cut to the clip rectangle, not reordered; false when nothing is left.
    bool ClipFillRect(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) const;

    // ---- image files, see graphics/KBitmapImageFiles.cpp; every loader releases the bitmap first
    // and leaves it empty when it fails.
    // A PNG image: palette and grey images become indexed, any other one 32-bit with a system
    // bitmap. Raises "Could not initialize libpng.", "Could not initialize libpng info
    // structure.", "Error loading PNG palette." or "Error loading a PNG file." (code 0).
    void LoadPNG(KStream& stream);
    void LoadPNGFile(const KString& path);
    // An indexed bitmap as a palette image with all 256 entries (their alphas only when one is not
    // opaque), a 32-bit one as RGB with alpha; "Empty image cannot be saved to PNG." for none.
    void SavePNG(KStream& stream);
    // Writes a temporary file and renames it over the path once it is whole.
    void SavePNGFile(const KString& path);
    // A TGA image: colour-mapped ones indexed, the others 32-bit (with a system bitmap on request).
    // Raises "Invalid file contents. " with "No TGA header present." or "Invalid TGA header."
    // and "Could not read required data from stream." (code 256); an image of no pixels loads
    // empty without an error.
    void LoadTGA(KStream& stream, bool withSystemBitmap);
    // The TGA image of a resource entry, read from the entry's start (inflated when compressed).
    void LoadFromResource(KResource& resource, bool withSystemBitmap);

private:
    // The palette block: 256 words, then (for a heap copy) the index rows of width bytes.
    static constexpr int32_t PaletteBytes = 1024;
    void SetSize(int32_t newWidth, int32_t newHeight);
    // The colour words a whole-bitmap operation walks, and their count.
    uint32_t* WholeWords(int64_t& count);
    // Colorize (the pixel's saturation) and ColorizeWithSaturation (the colour's).
    void Recolor(uint32_t color, bool colorSaturation);

    bool indexed = false;
    uint32_t* pixels = nullptr;
    uint8_t* indices = nullptr;
    int32_t indexStride = 0;
    KSysBitmap* systemBitmap = nullptr;
    KSysBitmap* alphaSystemBitmap = nullptr;
};
