// The standard bitmaps of message boxes: a coloured sign with a white mark, 32 x 32.
#include "KStyleImages.h"
#include "ui/window/style/KStyleNames.h"

namespace KStyleGen
{

namespace
{

constexpr Point Centre{16, 16};
constexpr Rgba White{255, 255, 255, 255};
constexpr Rgba Warning{232, 168, 32, 255};
constexpr Rgba Ink{32, 32, 32, 255};

Shape Sign(int32_t bitmap)
{
    switch (bitmap)
    {
    case KStdBitmapYes: return PolyLine({{8.5, 16.5}, {14, 22}, {24, 10.5}}, 3.6);
    case KStdBitmapNo: return Union({Segment({10, 10}, {22, 22}, 3.6), Segment({10, 22}, {22, 10}, 3.6)});
    case KStdBitmapNotice: return Union({Disc({16, 9}, 2.2), Segment({16, 14}, {16, 24}, 3.6)});
    case KStdBitmapQuestion:
        // With y pointing down, angles run clockwise: the arc starts at the left, passes over the
        // top and stops 35 degrees past the right. Its end exceeds 360 because Arc counts upwards
        // from its start.
        return Union({Arc({16, 12}, 5, 3.2, 180, 395), Segment({20.7, 13.7}, {16, 17.5}, 3.2),
                      Segment({16, 17.5}, {16, 19.5}, 3.2), Disc({16, 24.5}, 2.1)});
    case KStdBitmapExclamation: return Union({Segment({16, 11}, {16, 20}, 3.4), Disc({16, 25}, 2.1)});
    // Right lies below left here, so the box contains no point and an unknown value gets a disc
    // without a mark.
    default: return Box(0, 0, -1, -1);
    }
}

}  // namespace

Canvas DrawBitmap(int32_t bitmap, const uint32_t* palette)
{
    Canvas canvas(BitmapSize, BitmapSize);
    if (bitmap == KStdBitmapExclamation)
    {
        // A warning triangle with rounded corners and a dark mark.
        const Shape triangle = Polygon({{16, 4.5}, {28.5, 27}, {3.5, 27}});
        // Growing rounds the corners and moves the base from 27 to 29.2, which still fits the 32
        // rows.
        canvas.Paint(Grow(triangle, 2.2), Warning);
        canvas.Paint(Sign(bitmap), Ink);
        return canvas;
    }
    // The triangle has already returned, so palette is read only for discs; values besides Yes and
    // No turn blue.
    const int32_t colour = bitmap == KStdBitmapYes  ? KStdColorGreen
                           : bitmap == KStdBitmapNo ? KStdColorRed
                                                    : KStdColorBlue;
    canvas.Paint(Disc(Centre, 15), FromWord(palette[colour]));
    canvas.Paint(Sign(bitmap), White);
    return canvas;
}

}  // namespace KStyleGen
