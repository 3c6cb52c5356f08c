// The mouse cursors: black shapes with a white outline on 32 x 32, each with the pixel its hot
// spot points at.
#include <cmath>

#include "KStyleImages.h"
#include "ui/window/style/KStyleNames.h"

namespace KStyleGen
{

namespace
{

// Cursors are put together from point tests and painted on a 32 x 32 canvas. DrawCursor makes the
// canvas and hands it by reference to Draw, which paints the case for the number and sets the hot
// spot. Cases that return have set their own hot spot, while those that break out of the switch
// share the middle one; a new case must follow one of these two ways. Later paints cover earlier
// ones, so white details come after the black body.
constexpr Rgba Black{0, 0, 0, 255};
constexpr Rgba White{255, 255, 255, 255};
// The outline grows past the shape's edge, so shapes need about this much room to the canvas
// border: the pen's tip at y 30.5 reaches 31.8 of 32.
constexpr double Outline = 1.3;
// The middle of pixel 15, the hot spot of the symmetric cursors.
constexpr double Mid = 15.5;

// The points of the shape that lie at least `by` inside it.
Shape Shrink(const Shape& shape, double by)
{
    return [=](double x, double y) {
        // The centre needs its own test, since a point in a hole smaller than the ring can have
        // all 16 ring points inside the shape.
        if (!shape(x, y))
            return false;
        for (int i = 0; i < 16; ++i)
        {
            const double a = i * 3.14159265358979323846 / 8;
            if (!shape(x + by * std::cos(a), y + by * std::sin(a)))
                return false;
        }
        return true;
    };
}

// The tip is the origin of the point list, so scaling leaves it in place and the shift of 1.2 puts
// it in pixel (1, 1) at any scale, where the callers set the hot spot.
Shape Pointer(double scale)
{
    std::vector<Point> points = {{0, 0}, {0, 19}, {4.5, 15}, {7.8, 22}, {10.6, 20.8}, {7.4, 14}, {13.4, 14}};
    for (Point& p : points)
        p = Point{1.2 + p.x * scale, 1.2 + p.y * scale};
    return Polygon(points);
}

Shape Head(Point tip, double dx, double dy)
{
    // A head 9 long and 10 wide pointing along (dx, dy), a unit vector.
    const Point base{tip.x - dx * 7, tip.y - dy * 7};
    // The base corners lie 5 to each side, at right angles to the direction. For the tip (28.5,
    // 15.5) and direction (1, 0) they are (21.5, 20.5) and (21.5, 10.5).
    return Polygon({tip, {base.x - dy * 5, base.y + dx * 5}, {base.x + dy * 5, base.y - dx * 5}});
}

// A double arrow through the middle along the unit vector (dx, dy), reaching `reach` each way.
Shape DoubleArrow(double dx, double dy, double reach)
{
    const Point a{Mid + dx * reach, Mid + dy * reach};
    const Point b{Mid - dx * reach, Mid - dy * reach};
    // The shaft stops 5 before each tip but the head bases lie 7 before it, so the parts overlap
    // by 2 and no gap shows.
    return Union({Segment({Mid + dx * (reach - 5), Mid + dy * (reach - 5)},
                          {Mid - dx * (reach - 5), Mid - dy * (reach - 5)}, 2.4),
                  Head(a, dx, dy), Head(b, -dx, -dy)});
}

Shape Hand()
{
    return Union({Segment({12.5, 4}, {12.5, 17}, 4.4), Segment({16.8, 13}, {16.8, 18}, 4),
                  Segment({20.8, 14}, {20.8, 19}, 4), Segment({24.6, 15.5}, {24.6, 20}, 3.6),
                  Segment({6.5, 17}, {10.5, 22.5}, 4),
                  Polygon({{10.3, 15}, {26.4, 17}, {25, 25}, {21, 29}, {14, 29}, {9.5, 24}}), Disc({18, 23}, 6.2)});
}

void Draw(int32_t cursor, CursorImage& out)
{
    Canvas& canvas = out.image;
    const double r = Outline;
    switch (cursor)
    {
    case KStdCursorArrow:
        canvas.PaintOutlined(Pointer(1), r, Black, White);
        out.hotX = 1;
        out.hotY = 1;
        return;
    case KStdCursorWait:
        canvas.PaintOutlined(Union({Box(7, 3, 24, 6), Box(7, 25, 24, 28), Polygon({{9, 6}, {22, 6}, {15.5, 15.5}}),
                                    Polygon({{15.5, 15.5}, {22, 25}, {9, 25}})}),
                             r, Black, White);
        // Sand left in the top bulb, shown white.
        canvas.Paint(Polygon({{12, 8.5}, {19, 8.5}, {15.5, 13}}), White);
        break;
    case KStdCursorCross:
        canvas.PaintOutlined(Union({Segment({Mid, 3}, {Mid, 28}, 2), Segment({3, Mid}, {28, Mid}, 2)}), r, Black,
                             White);
        break;
    case KStdCursorIBeam:
        canvas.PaintOutlined(Union({Segment({Mid, 5}, {Mid, 26}, 2), Segment({11, 4.5}, {20, 4.5}, 2),
                                    Segment({11, 26.5}, {20, 26.5}, 2)}),
                             r, Black, White);
        break;
    case KStdCursorLink:
        canvas.PaintOutlined(Hand(), r, Black, White);
        out.hotX = 12;
        out.hotY = 2;
        return;
    case KStdCursorNo:
        canvas.PaintOutlined(Union({Ring({Mid, Mid}, 10, 3.4), Segment({8.4, 22.6}, {22.6, 8.4}, 3.4)}), r, Black,
                             White);
        break;
    case KStdCursorPen:
        // Body and point share the edge from (5, 21) to (11, 27); as one union they get no white
        // line between them.
        canvas.PaintOutlined(
            Union({Polygon({{23, 3}, {29, 9}, {11, 27}, {5, 21}}), Polygon({{5, 21}, {11, 27}, {1.5, 30.5}})}), r,
            Black, White);
        canvas.Paint(Segment({21.5, 6.5}, {25.5, 10.5}, 1.2), White);
        out.hotX = 1;
        out.hotY = 30;
        return;
    case KStdCursorEraser:
        canvas.PaintOutlined(Polygon({{19, 4}, {29, 14}, {15, 28}, {5, 18}}), r, Black, White);
        canvas.Paint(Polygon({{5, 18}, {10, 13}, {20, 23}, {15, 28}}), White);
        // Without this line the white lower half would run into the white outline and lose its
        // edge.
        canvas.Paint(PolyLine({{5, 18}, {10, 13}, {20, 23}, {15, 28}}, 1.2, true), Black);
        // The lowest corner rubs.
        out.hotX = 15;
        out.hotY = 27;
        return;
    case KStdCursorSelection:
    {
        std::vector<Shape> dashes;
        // p takes 16, 20, 24 and 28, giving dashes of 2 at steps of 4, with the last one ending at
        // 30.
        for (double p = 16; p < 30; p += 4)
        {
            dashes.push_back(Segment({p, 16.5}, {p + 2, 16.5}, 1.6));
            dashes.push_back(Segment({p, 29.5}, {p + 2, 29.5}, 1.6));
            dashes.push_back(Segment({16.5, p}, {16.5, p + 2}, 1.6));
            dashes.push_back(Segment({29.5, p}, {29.5, p + 2}, 1.6));
        }
        canvas.PaintOutlined(Union(dashes), 1, Black, White);
        canvas.PaintOutlined(Pointer(0.72), r, Black, White);
        out.hotX = 1;
        out.hotY = 1;
        return;
    }
    case KStdCursorMove:
        canvas.PaintOutlined(Union({DoubleArrow(1, 0, 13), DoubleArrow(0, 1, 13)}), r, Black, White);
        break;
    case KStdCursorSize: canvas.PaintOutlined(DoubleArrow(0.70710678, 0.70710678, 13), r, Black, White); break;
    case KStdCursorArrowUpDown: canvas.PaintOutlined(DoubleArrow(0, 1, 13), r, Black, White); break;
    case KStdCursorArrowLeftRight: canvas.PaintOutlined(DoubleArrow(1, 0, 13), r, Black, White); break;
    case KStdCursorHollow:
    {
        const Shape pointer = Pointer(1);
        // Only a wall 1.6 thick stays black. Its outline also grows inwards, so points deeper than
        // about 2.9 (1.6 + 1.3) are left unpainted.
        canvas.PaintOutlined(Minus(pointer, Shrink(pointer, 1.6)), r, Black, White);
        out.hotX = 1;
        out.hotY = 1;
        return;
    }
    // An unknown number paints nothing and still gets the middle hot spot.
    default: break;
    }
    out.hotX = 15;
    out.hotY = 15;
}

}  // namespace

CursorImage DrawCursor(int32_t cursor)
{
    CursorImage out{Canvas(CursorSize, CursorSize), 0, 0};
    Draw(cursor, out);
    return out;
}

}  // namespace KStyleGen
