// The standard icons: simple glyphs on a 16 x 16 grid, drawn with strokes of 1.5 to 2 pixels so
// that they stay clear at their real size.
#include <cmath>

#include "KStyleImages.h"
#include "ui/window/style/KStyleNames.h"

namespace KStyleGen
{

namespace
{

// Icon numbers are turned into a single point test, which DrawIcon paints in one colour on a 16 x
// 16 canvas. IconShape joins strokes, boxes and discs with Union, so overlapping parts are painted
// once and a translucent colour does not darken where they meet. With one colour there is nothing
// to paint a gap with, so gaps between overlapping objects are cut out with Minus before the front
// object is added. The grayed check box alone gets a second paint, because its fill has another
// alpha.
constexpr double Stroke = 1.6;

Shape Triangle(Point a, Point b, Point c) { return Polygon({a, b, c}); }

// The one centre value serves for x and y, so the sign can only sit on the diagonal of the grid,
// as the middle (8, 8) and the magnifier's lens (6.5, 6.5) do.
Shape Plus(double centre, double half, double width)
{
    return Union({Segment({centre - half, centre}, {centre + half, centre}, width),
                  Segment({centre, centre - half}, {centre, centre + half}, width)});
}

Shape Cross(double from, double to, double width)
{
    return Union({Segment({from, from}, {to, to}, width), Segment({from, to}, {to, from}, width)});
}

Shape CheckMark(double scale, double dx, double dy, double width)
{
    // Points are scaled about the origin and then moved. The check box's values 0.7, 2.4 and 2.6
    // give (4.15, 8.55), (6.6, 11) and (11.85, 5.4), which fit inside its frame.
    return PolyLine(
        {{dx + 2.5 * scale, dy + 8.5 * scale}, {dx + 6 * scale, dy + 12 * scale}, {dx + 13.5 * scale, dy + 4 * scale}},
        width);
}

// An arrow with a shaft: the head at (x, tipY), pointing up (direction -1) or down (+1).
Shape ShaftArrow(double x, double tipY, double direction)
{
    // The base lies behind the tip, against the direction. Pointing up from tipY 1.5 gives a base
    // at 7 and a shaft end at 14; pointing down from 14.5 gives 9 and 2.
    const double base = tipY - direction * 5.5;
    return Union(
        {Triangle({x, tipY}, {x - 5, base}, {x + 5, base}), Segment({x, base}, {x, tipY - direction * 12.5}, 2.2)});
}

Shape Page(double left, double top, double right, double bottom)
{
    const double ear = 3.5;
    // The outline ends on its first point, so it closes without the closed flag. The second,
    // thinner line draws the folded corner.
    return Union(
        {PolyLine(
             {{right - ear, top}, {left, top}, {left, bottom}, {right, bottom}, {right, top + ear}, {right - ear, top}},
             Stroke),
         PolyLine({{right - ear, top}, {right - ear, top + ear}, {right, top + ear}}, 1.2)});
}

Shape Folder()
{
    return PolyLine({{1.5, 3.5}, {6, 3.5}, {7.5, 5.5}, {14.5, 5.5}, {14.5, 13.5}, {1.5, 13.5}}, Stroke, true);
}

// The handle starts about 4.95 from the lens centre, at the rim of radius 4.6, so the two parts
// join.
Shape Magnifier() { return Union({Ring({6.5, 6.5}, 4.6, Stroke), Segment({10, 10}, {14.5, 14.5}, 2.6)}); }

Shape Floppy()
{
    return Union({PolyLine({{1.5, 1.5}, {12, 1.5}, {14.5, 4}, {14.5, 14.5}, {1.5, 14.5}}, Stroke, true),
                  Box(4.5, 1.5, 10.5, 5.5), Frame(4, 9, 12, 14.5, 1.5)});
}

Shape Window(double left, double top, double right, double bottom)
{
    return Union({Frame(left, top, right, bottom, 1.3), Box(left, top, right, top + 3)});
}

Shape UpArrowHead(double x, double y) { return Triangle({x, y}, {x - 3.5, y + 3.5}, {x + 3.5, y + 3.5}); }

Shape Gear()
{
    std::vector<Shape> parts = {Minus(Disc({8, 8}, 5.2), Disc({8, 8}, 2.2))};
    for (int i = 0; i < 8; ++i)
    {
        const double a = i * 3.14159265358979323846 / 4;
        // Teeth start at 4.5, inside the body's radius of 5.2, so that they grow out of it without
        // a gap. They end at 7.2, which keeps them on the grid: 8 + 7.2 is 15.2.
        parts.push_back(Segment({8 + 4.5 * std::cos(a), 8 + 4.5 * std::sin(a)},
                                {8 + 7.2 * std::cos(a), 8 + 7.2 * std::sin(a)}, 2.4));
    }
    return Union(parts);
}

Shape IconShape(int32_t icon)
{
    switch (icon)
    {
    case KStdIconLeft: return Triangle({4.5, 8}, {10.5, 2.5}, {10.5, 13.5});
    case KStdIconRight: return Triangle({11.5, 8}, {5.5, 2.5}, {5.5, 13.5});
    case KStdIconUp: return Triangle({8, 4.5}, {2.5, 10.5}, {13.5, 10.5});
    case KStdIconDown: return Triangle({8, 11.5}, {2.5, 5.5}, {13.5, 5.5});
    case KStdIconAdd: return Union({Ring({8, 8}, 6.5, Stroke), Plus(8, 3.5, 2)});
    case KStdIconDelete:
        // A waste bin: lid, handle and body with ribs.
        return Union({Segment({2, 3.5}, {14, 3.5}, 1.6), Box(6, 1, 10, 3.5),
                      PolyLine({{3.5, 4.5}, {4.5, 14.5}, {11.5, 14.5}, {12.5, 4.5}}, Stroke),
                      Segment({6.5, 6.5}, {6.8, 12.5}, 1.2), Segment({9.5, 6.5}, {9.2, 12.5}, 1.2)});
    case KStdIconMoveUp: return ShaftArrow(8, 1.5, -1);
    case KStdIconMoveDown: return ShaftArrow(8, 14.5, 1);
    case KStdIconDuplicate:
        // The rear frame is cut from 5 on while the front one starts at 6, which leaves a clear
        // gap of one pixel between them.
        return Union({Minus(Frame(1, 1, 10, 10, 1.5), Box(5, 5, 16, 16)), Frame(6, 6, 15, 15, 1.5)});
    case KStdIconReport:
        return Union({Page(2.5, 1.5, 13.5, 14.5), Segment({5, 6}, {11, 6}, 1.3), Segment({5, 8.5}, {11, 8.5}, 1.3),
                      Segment({5, 11}, {9, 11}, 1.3)});
    case KStdIconList:
    {
        std::vector<Shape> rows;
        for (double y : {3.5, 8.0, 12.5})
        {
            rows.push_back(Box(1.5, y - 1, 3.5, y + 1));
            rows.push_back(Segment({6, y}, {14.5, y}, 1.8));
        }
        return Union(rows);
    }
    // The pupil's radius of 2.4 stays 1 short of the lid's inner height of 3.4, so that the two
    // remain apart.
    case KStdIconEye: return Union({Minus(Ellipse({8, 8}, 7.5, 4.8), Ellipse({8, 8}, 6, 3.4)), Disc({8, 8}, 2.4)});
    case KStdIconPlus: return Plus(8, 5, 2);
    case KStdIconMinus: return Segment({3, 8}, {13, 8}, 2);
    case KStdIconMul: return Cross(4, 12, 2);
    case KStdIconDiv: return Union({Segment({3, 8}, {13, 8}, 2), Disc({8, 4}, 1.4), Disc({8, 12}, 1.4)});
    case KStdIconClose: return Cross(3.5, 12.5, 2.2);
    case KStdIconMaximize: return Window(2, 2, 14, 14);
    // The rear window is cut by the exact bounds of the front one, or its lines would show through
    // the front window's empty inside.
    case KStdIconUnmaximize: return Union({Window(2, 6, 11, 14), Minus(Window(5, 2, 14, 10), Box(2, 6, 11, 14))});
    case KStdIconMinimize: return Box(3, 11.5, 13, 14);
    case KStdIconHelp:
        // The end angle is 400 rather than 40 so that the arc runs from the left over the top to
        // the lower right. The stem starts at 0.7 radians, about 40 degrees, which is where the
        // arc ends, near (10.7, 7.8).
        return Union({Arc({8, 5.5}, 3.5, 2, 180, 400),
                      Segment({8 + 3.5 * std::cos(0.7), 5.5 + 3.5 * std::sin(0.7)}, {8, 10}, 2), Disc({8, 13.5}, 1.3)});
    case KStdIconCollapse:
        return Union({PolyLine({{3, 8}, {8, 3}, {13, 8}}, 2), PolyLine({{3, 13}, {8, 8}, {13, 13}}, 2)});
    case KStdIconLoad:
        // The folder's back ends at (12.5, 7.5), on the top edge of the open flap, and the flap's
        // line returns to (1.5, 13.5) to close itself.
        return Union({PolyLine({{1.5, 3.5}, {6, 3.5}, {7.5, 5.5}, {12.5, 5.5}, {12.5, 7.5}}, Stroke),
                      PolyLine({{1.5, 3.5}, {1.5, 13.5}, {12, 13.5}, {15, 7.5}, {4.5, 7.5}, {1.5, 13.5}}, Stroke)});
    case KStdIconSave: return Floppy();
    case KStdIconSaveAs:
        // The lower right part is cleared first so that the pencil stands free of the disk's
        // lines.
        return Union({Minus(Floppy(), Box(8, 8, 16, 16)), Segment({9.5, 14.5}, {15, 9}, 2.2),
                      Triangle({8, 16}, {8.2, 13.2}, {10.8, 15.8})});
    case KStdIconDeleteFile: return Union({Minus(Page(2.5, 1.5, 12.5, 14.5), Box(8, 8, 16, 16)), Cross(9, 15, 1.8)});
    case KStdIconDirectory: return Folder();
    case KStdIconDirectoryUp: return Union({Folder(), UpArrowHead(8, 6.8), Segment({8, 9.5}, {8, 12}, 1.6)});
    // The stroke's ends lie 4.6 from the middle on both axes, about 6.5 away, and so meet the
    // ring.
    case KStdIconCancel: return Union({Ring({8, 8}, 6.5, Stroke), Segment({3.4, 12.6}, {12.6, 3.4}, Stroke)});
    case KStdIconOk: return CheckMark(1, 0, 0.5, 2.2);
    case KStdIconDefault:
        // Back to the start: an open circle with an arrow head.
        return Union({Arc({8, 8.5}, 5.5, 1.8, -60, 200), Triangle({1, 7}, {6.5, 7}, {3.5, 11.5})});
    // The angles leave 80 degrees open, from 230 to 310, centred on the top at 270, and the
    // upright stroke passes through that opening.
    case KStdIconEnable: return Union({Arc({8, 8.5}, 5.8, 1.8, -50, 230), Segment({8, 1}, {8, 8}, 2)});
    case KStdIconPencil:
        return Union(
            {Polygon({{11, 2}, {14, 5}, {5.5, 13.5}, {2.5, 10.5}}), Triangle({2.5, 10.5}, {5.5, 13.5}, {1, 15})});
    case KStdIconSelector:
    {
        // A dashed marquee.
        std::vector<Shape> dashes;
        for (double p = 1.5; p < 14; p += 4)
        {
            // p takes 1.5, 5.5, 9.5 and 13.5. The last dash would end at 15.7, past the corner, so
            // it is cut to 14.5.
            const double q = std::min(p + 2.2, 14.5);
            dashes.push_back(Segment({p, 1.5}, {q, 1.5}, 1.4));
            dashes.push_back(Segment({p, 14.5}, {q, 14.5}, 1.4));
            dashes.push_back(Segment({1.5, p}, {1.5, q}, 1.4));
            dashes.push_back(Segment({14.5, p}, {14.5, q}, 1.4));
        }
        return Union(dashes);
    }
    case KStdIconEraser:
        return Union({Polygon({{9, 2}, {15, 8}, {10, 13}, {4, 7}}),
                      PolyLine({{4, 7}, {1.5, 9.5}, {5.5, 13.5}, {10, 13}}, 1.4),
                      Segment({6, 14.5}, {14.5, 14.5}, 1.2)});
    case KStdIconArrow: return Polygon({{3, 1}, {3, 13.5}, {6, 10.8}, {8.3, 15}, {10.3, 14}, {8.2, 9.8}, {12, 9.8}});
    case KStdIconClipboardCopy:
        return Union({Minus(Page(1.5, 1.5, 10.5, 11.5), Box(4.5, 3.5, 16, 16)), Page(5.5, 4.5, 14.5, 14.5)});
    case KStdIconClipboardPaste:
        // The board's outline is left open from x 5 to 11, and the clip's box fills exactly that
        // gap.
        return Union({PolyLine({{5, 2.5}, {2.5, 2.5}, {2.5, 14.5}, {13.5, 14.5}, {13.5, 2.5}, {11, 2.5}}, Stroke),
                      Box(5, 1, 11, 4.5), Segment({5.5, 8}, {10.5, 8}, 1.3), Segment({5.5, 11}, {10.5, 11}, 1.3)});
    case KStdIconProcess: return Gear();
    case KStdIconPlay: return Triangle({4, 2}, {4, 14}, {13, 8});
    case KStdIconPause: return Union({Box(3.5, 2.5, 6.5, 13.5), Box(9.5, 2.5, 12.5, 13.5)});
    case KStdIconZoomIn: return Union({Magnifier(), Plus(6.5, 2.3, 1.5)});
    case KStdIconZoomOut: return Union({Magnifier(), Segment({4.2, 6.5}, {8.8, 6.5}, 1.5)});
    case KStdIconZoomDefault:
        return Union({Magnifier(), Segment({4.4, 5.4}, {8.6, 5.4}, 1.2), Segment({4.4, 7.8}, {8.6, 7.8}, 1.2)});
    case KStdIconBullet1: return Disc({8, 8}, 3);
    case KStdIconBullet2: return Ring({8, 8}, 2.6, 1.5);
    case KStdIconBullet3: return Box(5.5, 5.5, 10.5, 10.5);
    case KStdIconCheckBoxOff: return Frame(1.5, 1.5, 14.5, 14.5, 1.5);
    case KStdIconCheckBoxOn: return Union({Frame(1.5, 1.5, 14.5, 14.5, 1.5), CheckMark(0.7, 2.4, 2.6, 2)});
    // This is the same frame as the off state; DrawIcon adds the fill that tells them apart.
    case KStdIconCheckBoxGrayed: return Frame(1.5, 1.5, 14.5, 14.5, 1.5);
    case KStdIconWww:
        return Union({Ring({8, 8}, 6.5, 1.4), Minus(Ellipse({8, 8}, 3, 6.5), Ellipse({8, 8}, 1.8, 5.3)),
                      Segment({1.5, 8}, {14.5, 8}, 1.2), Segment({3, 4.5}, {13, 4.5}, 1.1),
                      Segment({3, 11.5}, {13, 11.5}, 1.1)});
    case KStdIconMail: return Union({Frame(1, 3, 15, 13, 1.5), PolyLine({{1.5, 3.8}, {8, 9}, {14.5, 3.8}}, 1.4)});
    case KStdIconPhone:
        // A handset: two ear pieces joined by a curved grip.
        return Union({Arc({8, 11}, 7.5, 2.6, 200, 340), Polygon({{0.6, 7.5}, {5.2, 6}, {6, 9.5}, {1.8, 11}}),
                      Polygon({{15.4, 7.5}, {10.8, 6}, {10, 9.5}, {14.2, 11}})});
    // A box whose right and bottom edges come before its left and top holds no point, so an
    // unknown number gives an empty picture. An empty Shape would not do, since calling an empty
    // std::function throws.
    default: return Box(0, 0, -1, -1);
    }
}

}  // namespace

Canvas DrawIcon(int32_t icon, Rgba color)
{
    Canvas canvas(IconSize, IconSize);
    canvas.Paint(IconShape(icon), color);
    if (icon == KStdIconCheckBoxGrayed)
    {
        // Neither on nor off: the inside half filled.
        Rgba half = color;
        // Halving follows the caller's alpha, so an opaque 255 becomes 127 and a translucent
        // colour stays in proportion.
        half.alpha = uint8_t(color.alpha / 2);
        canvas.Paint(Box(4.5, 4.5, 11.5, 11.5), half);
    }
    return canvas;
}

}  // namespace KStyleGen
