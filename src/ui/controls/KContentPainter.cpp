/*
 * Works out how large a content record wants to be and paints it into a rectangle. The size
 * queries take a Parts snapshot of margins, font, text, picture and gap, then branch in one order:
 * custom content, mark-up, then plain text and picture. Custom objects and mark-up measure
 * themselves; plain content goes through the text helpers, which lay the text out at a trial
 * width. Paint reuses the size queries to align the content, takes the margins off, sets a clip
 * and branches in the same order. Measuring and painting must agree on margins, gap and picture
 * size, or aligned content is cut off or misplaced.
 */
#include "ui/controls/KContentPainter.h"

#include <algorithm>

#include "graphics/KBitmap.h"
#include "graphics/KDrawer.h"
#include "graphics/KFont.h"
#include "graphics/KTextLineLayout.h"

namespace
{
// With this bit set the width of a text is that of its whole line, and DependsOnWidth treats the
// height as fixed.
constexpr int32_t SingleLineFormat = 0x10;

// Sums are formed in 64 bits and saturated here instead of wrapping. Unlimited (2147483646) plus
// two margins of 4 becomes 2147483647 and not a negative size.
int32_t Held(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Any value other than below or above counts as beside, including one that is not known. This
// matches the default branch in Paint, which puts the picture on the left.
bool Beside(int32_t position)
{
    return position != KContentData::PictureBelow && position != KContentData::PictureAbove;
}

// What every measuring operation starts from.
struct Parts
{
    // Borrowed from the content handle, so a Parts object must not outlive the handle it was built
    // from.
    const KContentData* data = nullptr;
    // Stays null without text or without a drawer; the text helpers then measure 0.
    KFont* font = nullptr;
    KString text;
    bool hasText = false;
    bool hasPicture = false;
    int32_t pictureWidth = 0;
    int32_t pictureHeight = 0;
    int32_t marginX = 0;
    int32_t marginY = 0;
    // Stays 0 unless both text and picture are flagged, so a picture on its own can subtract it
    // without harm.
    int32_t gap = 0;
    bool beside = true;

    Parts(const KContentDataRef& content, KDrawer* drawer) : data(content.Get())
    {
        if (data == nullptr)
            return;
        // Read before the early return below, because custom and mark-up content get margins added
        // as well.
        KContentPainter::GetMargins(*data, drawer, marginX, marginY);
        // These kinds measure themselves, so hasText and hasPicture stay false for them even if
        // the flags are set in the record.
        if (data->flags & (KContentData::Custom | KContentData::Markup))
            return;
        hasText = (data->flags & KContentData::HasText) != 0;
        hasPicture = (data->flags & KContentData::HasPicture) != 0;
        if (hasText)
        {
            text = content.GetText();
            font = drawer != nullptr ? drawer->GetStdFont(data->font) : nullptr;
        }
        if (hasPicture)
        {
            // A picture that cannot be resolved keeps hasPicture set with size 0 x 0, and the gap
            // still counts: a text 50 wide with a gap of 4 needs 54. Paint lays out a missing
            // picture the same way, so the two stay in step.
            if (KBitmap* bitmap = KContentPainter::ResolvePicture(content, drawer))
            {
                pictureWidth = bitmap->GetWidth();
                pictureHeight = bitmap->GetHeight();
            }
            if (hasText)
                gap = KContentPainter::GetTextPictureSpacing(*data, drawer);
        }
        beside = Beside(data->picturePosition);
    }

    int32_t Format() const { return data->textFormat; }
    int32_t LineHeight() const { return font != nullptr ? font->GetLineHeight() : 0; }
    // The text's narrowest width combined with the picture as the minimal size combines them.
    int32_t Combine(int32_t textWidth) const
    {
        if (!hasPicture)
            return textWidth;
        if (!hasText)
            return pictureWidth;
        // With a picture 16 wide, a gap of 4 and a text 50 wide, beside gives 70 and stacked gives
        // 50.
        return beside ? Held(int64_t(pictureWidth) + gap + textWidth) : std::max(pictureWidth, textWidth);
    }
};

KContentObject* CustomObject(const KContentData& d)
{
    // A paint callback takes precedence over the object, as in Paint, and has no measuring side.
    // Null therefore means that the content has no size of its own.
    return (d.flags & KContentData::Custom) && d.customPaint == nullptr ? d.customObject : nullptr;
}

KColor WithAlphaTimes(KColor color, int32_t factor)
{
    // Adding 1 to the colour's alpha lets full strength survive the shift: 255 * 256 >> 8 is 255,
    // and a factor of 128 on an opaque colour gives 128. An alpha of 0 stays 0 for every factor.
    const uint32_t alpha = (uint32_t(std::clamp(factor, 0, 255)) * ((color >> 24) + 1)) >> 8;
    return (color & 0x00FFFFFFu) | (alpha << 24);
}
}  // namespace

void KContentPainter::GetMargins(const KContentData& content, KDrawer* drawer, int32_t& x, int32_t& y)
{
    // Own spacing replaces the style's margins entirely and needs no drawer.
    if (content.flags & KContentData::OwnSpacing)
    {
        x = content.ownSpacingX;
        y = content.ownSpacingY;
        return;
    }
    // The style's metrics come through the colour getter, and the value is read as a signed pixel
    // count.
    x = drawer != nullptr ? static_cast<int32_t>(drawer->GetStdColor(4)) : 0;
    y = drawer != nullptr ? static_cast<int32_t>(drawer->GetStdColor(5)) : 0;
}

int32_t KContentPainter::GetTextPictureSpacing(const KContentData& content, KDrawer* drawer)
{
    const int32_t metric =
        drawer != nullptr ? static_cast<int32_t>(drawer->GetStdColor(Beside(content.picturePosition) ? 2 : 3)) : 0;
    // The record can widen the style's gap but not narrow it: an own gap of 2 against a metric of
    // 4 gives 4.
    return std::max(content.textPictureSpacing, metric);
}

KBitmap* KContentPainter::ResolvePicture(const KContentDataRef& content, KDrawer* drawer)
{
    const KContentData* d = content.Get();
    if (d == nullptr)
        return nullptr;
    // The two bitmap kinds work without a drawer, while the standard kinds give null. The supplier
    // function is called afresh each time: aligned painting resolves the picture twice while
    // measuring and once more to draw it, so a supplier whose size changes between calls upsets
    // the layout. The callers here do not delete the result.
    switch (d->pictureKind)
    {
    case KContentData::PictureBitmap:
    case KContentData::PictureTinted: return d->bitmap;
    case KContentData::PictureStdIcon: return drawer != nullptr ? drawer->GetStdIcon(d->pictureNumber) : nullptr;
    case KContentData::PictureStdBitmap: return drawer != nullptr ? drawer->GetStdBitmap(d->pictureNumber) : nullptr;
    case KContentData::PictureFunction: return d->pictureSupplier != nullptr ? d->pictureSupplier(content) : nullptr;
    default: return nullptr;
    }
}

// ---------------------------------------------------------------- text measuring

int32_t KContentPainter::TextHeightForWidth(KFont* font, const KString& text, int32_t format, int32_t width,
                                            int32_t* widest)
{
    // Cleared first, so that the exit for a null font does not leave the caller's old value in
    // place.
    if (widest != nullptr)
        *widest = 0;
    if (font == nullptr)
        return 0;
    KTextSource source;
    source.text = text;
    source.font = font;
    // Rectangle edges are inclusive, so a width of 100 ends at 99.
    const int32_t right = Held(int64_t(width) - 1);
    const KTextLineLayout layout = KTextLineLayout::Begin(0, 0, right, LayoutHeight - 1, &source, format);
    if (widest != nullptr)
        *widest = layout.widestLine;
    return std::max(layout.textHeight, font->GetLineHeight());
}

int32_t KContentPainter::TextWidth(KFont* font, const KString& text, int32_t format)
{
    if (font == nullptr)
        return 0;
    if (format & SingleLineFormat)
    {
        int32_t widest = 0;
        // Laid out without a width limit, the widest line reported is the full width of the text.
        TextHeightForWidth(font, text, format, Unlimited, &widest);
        return widest;
    }
    return KMeasureTextWidth(text, *font);
}

int32_t KContentPainter::TextWidthForHeight(KFont* font, const KString& text, int32_t height, int32_t format)
{
    if (font == nullptr)
        return 0;
    // The height has no say in a single line, so there is nothing to search for.
    if (format & SingleLineFormat)
        return TextWidth(font, text, format);
    // The search runs between the widest word and the widest line of the unwrapped text. With
    // bounds 40 and 200 the first trial is 120; if the text fits and its widest line is 110, the
    // upper bound drops to 110 and the next trial is 75. If no trial fits the height, just the
    // lower bound moves and the unwrapped width comes back.
    int32_t lower = KMeasureTextWidth(text, *font);
    int32_t upper = 0;
    TextHeightForWidth(font, text, format, Unlimited, &upper);
    // Each round either raises the lower bound to the middle or drops the upper bound to the
    // widest line found at the middle (below the old upper bound), so the search ends.
    while (int64_t(upper) - lower > 1)
    {
        // The bounds are at least 2 apart here, so the middle lies strictly between them and each
        // round makes progress.
        const int32_t middle = Held(lower + (int64_t(upper) - lower) / 2);
        int32_t widest = 0;
        if (TextHeightForWidth(font, text, format, middle, &widest) <= height)
            upper = std::min(widest, middle);
        else
            lower = middle;
    }
    return upper;
}

// ---------------------------------------------------------------- measuring

void KContentPainter::GetMinimalSize(const KContentDataRef& content, KDrawer* drawer, int32_t& width, int32_t& height)
{
    width = height = 0;
    const Parts p(content, drawer);
    if (p.data == nullptr)
        return;
    const KContentData& d = *p.data;
    int64_t w = 0, h = 0;
    if (d.flags & KContentData::Custom)
    {
        // Without an object both sizes stay 0, and the vertical margins alone make up the result.
        if (KContentObject* object = CustomObject(d))
        {
            int32_t ow = 0, oh = 0;
            object->GetContentMinimalSize(content, drawer, ow, oh);
            w = ow;
            h = oh;
        }
    }
    else if ((d.flags & KContentData::Markup) && d.markup != nullptr)
    {
        int32_t ow = 0, oh = 0;
        d.markup->GetContentMinimalSize(content, drawer, ow, oh);
        w = ow;
        h = oh;
    }
    else
    {
        int32_t textWidth = 0, textHeight = 0;
        if (p.hasText)
            textHeight = TextHeightForWidth(p.font, p.text, p.Format(), Unlimited, &textWidth);
        // With a picture of 16 x 16, a gap of 4, a text of 50 x 13 and margins of 2, beside gives
        // 70 x 16 and finally 74 x 20; stacked gives 50 x 33 and finally 54 x 37.
        if (p.hasPicture && p.hasText)
        {
            if (p.beside)
            {
                w = int64_t(p.pictureWidth) + p.gap + textWidth;
                h = std::max(p.pictureHeight, textHeight);
            }
            else
            {
                w = std::max(p.pictureWidth, textWidth);
                h = int64_t(p.pictureHeight) + p.gap + textHeight;
            }
        }
        else if (p.hasPicture)
        {
            w = p.pictureWidth;
            h = p.pictureHeight;
        }
        else
        {
            w = textWidth;
            h = textHeight;
        }
    }
    // Content of width 0 gets no horizontal margins and stays at 0, while the height gains its
    // margins in either case.
    if (w > 0)
        w += 2 * int64_t(p.marginX);
    h += 2 * int64_t(p.marginY);
    width = Held(w);
    height = Held(h);
}

int32_t KContentPainter::GetWidthForHeight(const KContentDataRef& content, KDrawer* drawer, int32_t height)
{
    const Parts p(content, drawer);
    if (p.data == nullptr)
        return 0;
    const KContentData& d = *p.data;
    // The margins come off before the content is asked and go back on at the end, so the objects
    // and the text helpers see just the inner size.
    const int32_t inner = Held(int64_t(height) - 2 * int64_t(p.marginY));
    int64_t w = 0;
    if (d.flags & KContentData::Custom)
    {
        KContentObject* object = CustomObject(d);
        if (object == nullptr)
            return 0;
        w = object->GetContentWidthForHeight(content, drawer, inner);
    }
    else if (d.flags & KContentData::Markup)
        w = d.markup != nullptr ? d.markup->GetContentWidthForHeight(content, drawer, inner) : 0;
    else
    {
        int32_t textHeight = inner;
        // A stacked picture and the gap use up height: of 60 with margins of 2, 56 remain, and a
        // picture 16 high with a gap of 4 leaves 36 for the text. Beside the picture, the text has
        // the whole inner height.
        if (p.hasPicture && !p.beside)
            textHeight = Held(int64_t(inner) - p.pictureHeight - p.gap);
        const int32_t textWidth = p.hasText ? TextWidthForHeight(p.font, p.text, textHeight, p.Format()) : 0;
        w = p.Combine(textWidth);
    }
    return Held(w + 2 * int64_t(p.marginX));
}

int32_t KContentPainter::GetHeightForWidth(const KContentDataRef& content, KDrawer* drawer, int32_t width,
                                           int32_t* outWidth)
{
    // Set before the early returns, so the caller reads 0 for an empty handle or for custom
    // content without an object.
    if (outWidth != nullptr)
        *outWidth = 0;
    const Parts p(content, drawer);
    if (p.data == nullptr)
        return 0;
    const KContentData& d = *p.data;
    const int32_t inner = Held(int64_t(width) - 2 * int64_t(p.marginX));
    int32_t w = 0;
    int64_t h = 0;
    if (d.flags & KContentData::Custom)
    {
        KContentObject* object = CustomObject(d);
        if (object == nullptr)
            return 0;
        h = object->GetContentHeightForWidth(content, drawer, inner, &w);
    }
    else if (d.flags & KContentData::Markup)
        h = d.markup != nullptr ? d.markup->GetContentHeightForWidth(content, drawer, inner, &w) : 0;
    else
    {
        int32_t textWidth = 0, textHeight = 0;
        if (p.hasPicture && p.hasText && p.beside)
        {
            // The text wraps in what the picture and gap leave: a width of 120 with margins of 2,
            // a picture of 16 and a gap of 4 leaves 96. The width reported is built from the
            // widest line actually laid out, so it can be smaller than the width offered.
            textHeight = TextHeightForWidth(p.font, p.text, p.Format(), Held(int64_t(inner) - p.pictureWidth - p.gap),
                                            &textWidth);
            h = std::max(textHeight, p.pictureHeight);
            w = Held(int64_t(p.pictureWidth) + p.gap + textWidth);
        }
        else
        {
            // This branch serves text alone, picture alone and the stacked pair; in each, the text
            // may use the full inner width.
            if (p.hasText)
                textHeight = TextHeightForWidth(p.font, p.text, p.Format(), inner, &textWidth);
            if (p.hasPicture && p.hasText)
                h = int64_t(p.pictureHeight) + p.gap + textHeight;
            else
                h = p.hasPicture ? p.pictureHeight : textHeight;
            w = p.hasPicture ? std::max(p.pictureWidth, textWidth) : textWidth;
        }
    }
    if (outWidth != nullptr)
        *outWidth = Held(int64_t(w) + 2 * int64_t(p.marginX));
    return Held(h + 2 * int64_t(p.marginY));
}

int32_t KContentPainter::GetMinimalHeight(const KContentDataRef& content, KDrawer* drawer)
{
    const Parts p(content, drawer);
    if (p.data == nullptr)
        return 0;
    const KContentData& d = *p.data;
    if (d.flags & KContentData::Custom)
    {
        KContentObject* object = CustomObject(d);
        return object != nullptr ? object->GetContentMinimalHeight(content, drawer) : 0;
    }
    int64_t h = 0;
    if (d.flags & KContentData::Markup)
        h = d.markup != nullptr ? d.markup->GetContentMinimalHeight(content, drawer) : 0;
    else
    {
        // Without a width limit no line wraps for lack of room, which gives the text its lowest
        // height.
        const int32_t textHeight = p.hasText ? TextHeightForWidth(p.font, p.text, p.Format(), Unlimited, nullptr) : 0;
        if (p.hasPicture && p.hasText)
            h = p.beside ? std::max<int64_t>(p.pictureHeight, textHeight)
                         : int64_t(p.pictureHeight) + p.gap + textHeight;
        else
            h = p.hasPicture ? p.pictureHeight : textHeight;
    }
    return Held(h + 2 * int64_t(p.marginY));
}

bool KContentPainter::DependsOnWidth(const KContentDataRef& content)
{
    const KContentData* d = content.Get();
    if (d == nullptr)
        return false;
    // The branch order must match the measuring methods. A paint callback measures a constant 0,
    // so it does not depend on the width.
    if (d->flags & KContentData::Custom)
        return CustomObject(*d) != nullptr;
    if (d->flags & KContentData::Markup)
        return d->markup != nullptr;
    return (d->flags & KContentData::HasText) != 0 && (d->textFormat & SingleLineFormat) == 0;
}

int32_t KContentPainter::GetMinimalWidth(const KContentDataRef& content, KDrawer* drawer)
{
    // Wrapping text counts here with its widest word, where GetMinimalSize takes the widest
    // unwrapped line: for words 20, 45 and 30 wide this method uses 45.
    const Parts p(content, drawer);
    if (p.data == nullptr)
        return 0;
    const KContentData& d = *p.data;
    int64_t w = 0;
    if (d.flags & KContentData::Custom)
    {
        if (KContentObject* object = CustomObject(d))
            w = object->GetContentMinimalWidth(content, drawer);
    }
    else if (d.flags & KContentData::Markup)
        w = d.markup != nullptr ? d.markup->GetContentMinimalWidth(content, drawer) : 0;
    else
        w = p.Combine(p.hasText ? TextWidth(p.font, p.text, p.Format()) : 0);
    return Held(w + 2 * int64_t(p.marginX));
}

// ---------------------------------------------------------------- painting

void KContentPainter::DrawPicture(const KContentData& content, KDrawer* drawer, const KRect& rect, KBitmap* bitmap,
                                  uint8_t format, int32_t opacity, KColorOp op)
{
    if (drawer == nullptr || bitmap == nullptr || bitmap->IsEmpty())
        return;
    // Inclusive edges again: a bitmap 16 wide covers 0 to 15.
    const KRect source{0, 0, bitmap->GetWidth() - 1, bitmap->GetHeight() - 1};
    // Tinting works on the alpha of each pixel; an indexed bitmap is drawn unchanged even if its
    // kind asks for a tint.
    if (content.pictureKind == KContentData::PictureTinted && !bitmap->IsIndexed())
    {
        // The picture's shape in the tint colour: each pixel keeps its alpha, scaled by the tint's.
        const KColor tint = WithAlphaTimes(drawer->GetControlColor(content.tintColorIndex), opacity);
        // A pixel alpha of 200 under a tint alpha of 128 becomes 200 * 128 / 255 = 100.
        const uint32_t tintAlpha = tint >> 24;
        // A temporary that ends with this block, so the drawer must have finished with it when the
        // draw call returns.
        KBitmap shape(bitmap->GetWidth(), bitmap->GetHeight());
        for (int32_t y = 0; y < bitmap->GetHeight(); ++y)
            for (int32_t x = 0; x < bitmap->GetWidth(); ++x)
                shape.At(x, y) = (tint & 0x00FFFFFFu) | (((bitmap->At(x, y) >> 24) * tintAlpha / 255) << 24);
        // The opacity is already part of the tint's alpha, so 255 is passed here; passing the
        // opacity again would apply it twice.
        drawer->DrawBitmapFitted(rect, &shape, source, format, 255, op);
        return;
    }
    drawer->DrawBitmapFitted(rect, bitmap, source, format, std::clamp(opacity, 0, 255), op);
}

void KContentPainter::Paint(const KContentDataRef& content, KDrawer* drawer, const KRect& rectangle)
{
    const KContentData* data = content.Get();
    // Unlike the size queries, which manage with a null drawer, painting has nothing to do without
    // one.
    if (data == nullptr || drawer == nullptr)
        return;
    const KContentData& d = *data;
    int32_t marginX = 0, marginY = 0;
    GetMargins(d, drawer, marginX, marginY);
    // Index -1 selects the record's own colour; other values are looked up through the drawer.
    KColor textColor = d.textColorIndex == -1 ? d.textColor : drawer->GetControlColor(d.textColorIndex);
    textColor = WithAlphaTimes(textColor, d.textOpacity);
    const int32_t state = static_cast<int32_t>(drawer->GetStateColor() & 0xFF);
    // The low byte of the state colour dims the picture: 255 leaves an opacity of 255 as it is,
    // 127 turns it into 127, and 0 hides the picture. The text colour does not take part in this.
    const int32_t pictureOpacity = (int32_t(d.pictureOpacity) * (state + 1)) >> 8;

    KRect r = rectangle;
    // Top-left content keeps the whole rectangle and skips measuring; the other alignments shrink
    // the rectangle to the content's size.
    if (d.alignment != KContentData::AlignmentTopLeft)
    {
        const int32_t rw = Held(int64_t(r.right) - r.left + 1), rh = Held(int64_t(r.bottom) - r.top + 1);
        // The height at full width comes first, and then the narrowest width that still keeps that
        // height. The upper limits are raised to 0 because std::clamp is undefined when its upper
        // limit lies below the lower one, as it would for an inverted rectangle.
        const int32_t h = std::clamp(GetHeightForWidth(content, drawer, rw, nullptr), 0, std::max(rh, 0));
        const int32_t w = std::clamp(GetWidthForHeight(content, drawer, h), 0, std::max(rw, 0));
        int64_t x = r.left, y = r.top;
        // Bit 2 aligns right, bit 1 left, and neither centres; bits 8 and 4 do the same for bottom
        // and top. In a rectangle from 10 to 109, content 40 wide lands on 70 to 109 when
        // right-aligned and on 40 to 79 when centred.
        if (d.alignment & 2)
            x = int64_t(r.right) + 1 - w;
        else if (!(d.alignment & 1))
            x = r.left + (int64_t(rw) - w) / 2;
        if (d.alignment & 8)
            y = int64_t(r.bottom) + 1 - h;
        else if (!(d.alignment & 4))
            y = r.top + (int64_t(rh) - h) / 2;
        r = KRect{Held(x), Held(y), Held(x + w - 1), Held(y + h - 1)};
    }
    // The margins come off after the alignment because the measured sizes include them.
    r = KRect{Held(int64_t(r.left) + marginX), Held(int64_t(r.top) + marginY), Held(int64_t(r.right) - marginX),
              Held(int64_t(r.bottom) - marginY)};
    // Nothing paints outside the content's rectangle, nor outside the clip it was given.
    KClipRectGuard clip(*drawer, r, true);

    if (d.flags & KContentData::Custom)
    {
        // The callback goes before the object, in line with CustomObject, and is not given the
        // text colour.
        if (d.customPaint != nullptr)
            d.customPaint(content, drawer, r);
        else if (d.customObject != nullptr)
            d.customObject->PaintContent(content, drawer, r, textColor);
        return;
    }
    if (d.flags & KContentData::Markup)
    {
        if (d.markup != nullptr)
            d.markup->PaintContent(content, drawer, r, textColor);
        return;
    }
    const bool hasText = (d.flags & KContentData::HasText) != 0;
    const bool hasPicture = (d.flags & KContentData::HasPicture) != 0;
    KFont* font = hasText ? drawer->GetStdFont(d.font) : nullptr;
    KBitmap* picture = hasPicture ? ResolvePicture(content, drawer) : nullptr;
    if (hasText && hasPicture)
    {
        const int32_t gap = GetTextPictureSpacing(d, drawer);
        // A missing picture takes no room, but the gap is still kept, as in Parts.
        const int32_t pw = picture != nullptr ? picture->GetWidth() : 0;
        const int32_t ph = picture != nullptr ? picture->GetHeight() : 0;
        KRect pictureRect = r, textRect = r;
        // Just the edges along the split move; across it both rectangles keep the full extent of
        // r. For r from 0 to 99, a picture 16 wide and a gap of 4, a picture on the right covers
        // 84 to 99 with the text on 0 to 79, and one on the left covers 0 to 15 with the text from
        // 20.
        switch (d.picturePosition)
        {
        case KContentData::PictureRight:
            pictureRect.left = Held(int64_t(r.right) - pw + 1);
            textRect.right = Held(int64_t(pictureRect.left) - 1 - gap);
            break;
        case KContentData::PictureBelow:
            pictureRect.top = Held(int64_t(r.bottom) - ph + 1);
            textRect.bottom = Held(int64_t(pictureRect.top) - 1 - gap);
            break;
        case KContentData::PictureAbove:
            pictureRect.bottom = Held(int64_t(r.top) + ph - 1);
            textRect.top = Held(int64_t(pictureRect.bottom) + 1 + gap);
            break;
        default:
            pictureRect.right = Held(int64_t(r.left) + pw - 1);
            textRect.left = Held(int64_t(pictureRect.right) + 1 + gap);
            break;
        }
        if (font != nullptr)
            drawer->AlignedTextOut(font, textRect, content.GetText(), d.textFormat, textColor, KColorOp::Alphablend);
        // Drawn after the text, so the picture lies on top where a small rectangle makes the two
        // overlap. A null picture is ignored there.
        DrawPicture(d, drawer, pictureRect, picture, d.pictureFormat, pictureOpacity, KColorOp::Alphablend);
    }
    else if (hasText)
    {
        if (font != nullptr)
            drawer->AlignedTextOut(font, r, content.GetText(), d.textFormat, textColor, KColorOp::Alphablend);
    }
    else if (hasPicture)
        DrawPicture(d, drawer, r, picture, d.pictureFormat, pictureOpacity, KColorOp::Alphablend);
}
