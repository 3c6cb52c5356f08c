#pragma once
// KContentPainter: measures and paints a content description (plugin/KContentData.h) through a
// drawer, which also answers the style questions: fonts, colours, the margins (metrics 4 and 5),
// the gap between picture and text (metrics 2 and 3), standard icons and bitmaps. The record
// stays in the plug-in layer; these operations need fonts and the drawer, so they live here.
// Everything runs on the user-interface thread.
#include <cstdint>

#include "core/KGeometry.h"
#include "graphics/KColorOp.h"
#include "plugin/KContentData.h"

class KBitmap;
class KDrawer;
class KFont;
class KString;

class KContentPainter
{
public:
    // The text layout's height for the bounded rectangle (a text always takes one line at
    // least); a large height so that no text is cut.
    static constexpr int32_t LayoutHeight = 2147483646;
    static constexpr int32_t Unlimited = 2147483646;

    // The content's minimal size, margins included; an empty handle measures 0 x 0.
    static void GetMinimalSize(const KContentDataRef& content, KDrawer* drawer, int32_t& width, int32_t& height);
    static int32_t GetWidthForHeight(const KContentDataRef& content, KDrawer* drawer, int32_t height);
    // outWidth (may be null) gets the width the content takes in that width.
    static int32_t GetHeightForWidth(const KContentDataRef& content, KDrawer* drawer, int32_t width, int32_t* outWidth);
    static int32_t GetMinimalHeight(const KContentDataRef& content, KDrawer* drawer);
    // The narrowest width the content can take.
    static int32_t GetMinimalWidth(const KContentDataRef& content, KDrawer* drawer);
    // Whether the content's height depends on its width: mark-up, a custom object, or a text
    // that may wrap (no single-line format).
    static bool DependsOnWidth(const KContentDataRef& content);
    // The larger of the content's own gap and the style's metric 2 (beside) or 3 (above, below).
    static int32_t GetTextPictureSpacing(const KContentData& content, KDrawer* drawer);
    // The bitmap the picture kind names; null for none.
    static KBitmap* ResolvePicture(const KContentDataRef& content, KDrawer* drawer);
    static void Paint(const KContentDataRef& content, KDrawer* drawer, const KRect& rect);
    // The whole bitmap fitted into the rectangle (never enlarged) by the format; a tinted picture
    // (kind 1) as its shape filled with the tint colour.
    static void DrawPicture(const KContentData& content, KDrawer* drawer, const KRect& rect, KBitmap* bitmap,
                            uint8_t format, int32_t opacity, KColorOp op);

    // ---- text measuring with the content's text format
    // The height of the text laid out in the width (one line at least) and its widest line.
    static int32_t TextHeightForWidth(KFont* font, const KString& text, int32_t format, int32_t width, int32_t* widest);
    // Format bit 0x10: the single line's width; otherwise the widest word.
    static int32_t TextWidth(KFont* font, const KString& text, int32_t format);
    // The narrowest width at which the text fits into the height (by bisection).
    static int32_t TextWidthForHeight(KFont* font, const KString& text, int32_t height, int32_t format);

    // The margins: the own spacing with the own-spacing flag, else the style's metrics 4 and 5.
    static void GetMargins(const KContentData& content, KDrawer* drawer, int32_t& x, int32_t& y);
};
