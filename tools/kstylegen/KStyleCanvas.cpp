/*
 * Draws antialiased pictures from shapes, which are functions telling whether a point lies inside.
 * Builders such as Segment or Polygon return closures holding copies of their arguments, and
 * Union, Minus and Grow wrap those into new shapes. A Canvas samples a shape within each pixel and
 * blends the colour over what is there, so the order of Paint calls matters. Pixels stay fractions
 * from 0 to 1, with colour not multiplied by alpha, and are rounded to bytes only when read out.
 */
#include "KStyleCanvas.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace KStyleGen
{

namespace
{

constexpr int Samples = 4;
constexpr double Pi = 3.14159265358979323846;

double SegmentDistance(Point p, Point a, Point b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = dx * dx + dy * dy;
    // A segment of zero length keeps t at 0, which gives the distance to a; clamping t is what
    // makes the ends of thick lines round.
    double t = length > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x + t * dx - p.x;
    const double ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

uint8_t Byte(double value) { return uint8_t(std::lround(std::clamp(value, 0.0, 1.0) * 255.0)); }

}  // namespace

// Alpha sits in the top byte, then red, green and blue, the layout Words writes: 0xFF2050A0 gives
// red 32, green 80, blue 160, alpha 255.
Rgba FromWord(uint32_t word)
{
    return Rgba{uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word), uint8_t(word >> 24)};
}

Shape Segment(Point a, Point b, double width)
{
    return [=](double x, double y) { return SegmentDistance(Point{x, y}, a, b) <= width / 2; };
}

Shape PolyLine(const std::vector<Point>& points, double width, bool closed)
{
    return [=](double x, double y) {
        const size_t n = points.size();
        // Three points give two segments, or three when closed, the modulo leading the last back
        // to point 0. Adding 1 to i instead of subtracting from n keeps an empty list from
        // wrapping around.
        for (size_t i = 0; i + 1 < n + (closed ? 1 : 0); ++i)
            if (SegmentDistance(Point{x, y}, points[i], points[(i + 1) % n]) <= width / 2)
                return true;
        return false;
    };
}

Shape Polygon(const std::vector<Point>& points)
{
    return [=](double x, double y) {
        bool inside = false;
        const size_t n = points.size();
        for (size_t i = 0, j = n - 1; i < n; j = i++)
        {
            const Point& a = points[i];
            const Point& b = points[j];
            // An edge counts when exactly one end lies below y, so a shared corner is not counted
            // twice and a horizontal edge never reaches the division. An odd number of crossings
            // to the right means inside.
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }
        return inside;
    };
}

Shape Box(double left, double top, double right, double bottom)
{
    return [=](double x, double y) { return x >= left && x <= right && y >= top && y <= bottom; };
}

Shape Frame(double left, double top, double right, double bottom, double width)
{
    return Minus(Box(left, top, right, bottom), Box(left + width, top + width, right - width, bottom - width));
}

Shape Disc(Point centre, double radius) { return Ellipse(centre, radius, radius); }

Shape Ellipse(Point centre, double rx, double ry)
{
    return [=](double x, double y) {
        const double u = (x - centre.x) / rx;
        const double v = (y - centre.y) / ry;
        return u * u + v * v <= 1.0;
    };
}

Shape Ring(Point centre, double radius, double width)
{
    return [=](double x, double y) {
        const double d = std::hypot(x - centre.x, y - centre.y);
        return std::fabs(d - radius) <= width / 2;
    };
}

Shape Arc(Point centre, double radius, double width, double from, double to)
{
    return [=](double x, double y) {
        const double d = std::hypot(x - centre.x, y - centre.y);
        if (std::fabs(d - radius) > width / 2)
            return false;
        // atan2 yields -180 to 180, so the angle is shifted into the full turn beginning at from.
        // For 180 to 395, a point at 20 degrees becomes 380 and is inside, while 40 becomes 400
        // and is not.
        double angle = std::atan2(y - centre.y, x - centre.x) * 180.0 / Pi;
        while (angle < from)
            angle += 360.0;
        while (angle >= from + 360.0)
            angle -= 360.0;
        return angle <= to;
    };
}

Shape Union(std::vector<Shape> shapes)
{
    return [shapes = std::move(shapes)](double x, double y) {
        for (const Shape& shape : shapes)
            if (shape(x, y))
                return true;
        return false;
    };
}

Shape Minus(Shape shape, Shape cut)
{
    return [=](double x, double y) { return shape(x, y) && !cut(x, y); };
}

Shape Grow(const Shape& shape, double by)
{
    return [=](double x, double y) {
        if (shape(x, y))
            return true;
        // Tries 16 points on a circle of radius by around the sample. Nothing between centre and
        // circle is tested, so the shape should not be small compared with by.
        for (int i = 0; i < 16; ++i)
        {
            const double a = i * Pi / 8;
            if (shape(x + by * std::cos(a), y + by * std::sin(a)))
                return true;
        }
        return false;
    };
}

// The planes start at zero, a transparent picture. The other planes take their size from red, so
// red has to be declared before them.
Canvas::Canvas(int32_t width, int32_t height)
    : width(width), height(height), red(size_t(width) * height), green(red.size()), blue(red.size()), alpha(red.size())
{
}

// Returns the share of 16 sample points, centred in a 4 by 4 grid, that the shape contains; 8 hits
// give 0.5.
double Canvas::Coverage(const Shape& shape, int32_t x, int32_t y) const
{
    int inside = 0;
    for (int sy = 0; sy < Samples; ++sy)
        for (int sx = 0; sx < Samples; ++sx)
            if (shape(x + (sx + 0.5) / Samples, y + (sy + 0.5) / Samples))
                ++inside;
    return double(inside) / (Samples * Samples);
}

void Canvas::Paint(const Shape& shape, Rgba color)
{
    const double a = color.alpha / 255.0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const double coverage = Coverage(shape, x, y) * a;
            // Skipping untouched pixels also keeps total above zero for the divisions below.
            if (coverage <= 0)
                continue;
            const size_t i = size_t(y) * width + x;
            // With alpha 0.5 below and coverage 0.5, below is 0.25 and total 0.75, so the new
            // colour weighs two thirds.
            const double below = alpha[i] * (1 - coverage);
            const double total = coverage + below;
            red[i] = (color.red / 255.0 * coverage + red[i] * below) / total;
            green[i] = (color.green / 255.0 * coverage + green[i] * below) / total;
            blue[i] = (color.blue / 255.0 * coverage + blue[i] * below) / total;
            alpha[i] = total;
        }
}

// Only alpha shrinks; the colour left in a fully erased pixel has no weight in a later Paint.
void Canvas::Erase(const Shape& shape)
{
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            alpha[size_t(y) * width + x] *= 1 - Coverage(shape, x, y);
}

void Canvas::PaintOutlined(const Shape& shape, double outlineWidth, Rgba fill, Rgba outline)
{
    // The grown shape covers the inside too, so the fill must come second, and a translucent fill
    // lets the outline show through.
    Paint(Grow(shape, outlineWidth), outline);
    Paint(shape, fill);
}

// There is no range check: x and y must lie within the canvas.
Rgba Canvas::At(int32_t x, int32_t y) const
{
    const size_t i = size_t(y) * width + x;
    return Rgba{Byte(red[i]), Byte(green[i]), Byte(blue[i]), Byte(alpha[i])};
}

std::vector<uint8_t> Canvas::EncodeTGA() const
{
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = 2;  // true colour, not run-length encoded
    // Sizes are stored low byte first in 16 bits: 300 becomes 44, 1.
    bytes[12] = uint8_t(width);
    bytes[13] = uint8_t(width >> 8);
    bytes[14] = uint8_t(height);
    bytes[15] = uint8_t(height >> 8);
    bytes[16] = 32;
    bytes[17] = 0x28;  // 8 alpha bits, first row at the top
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const Rgba p = At(x, y);
            bytes.insert(bytes.end(), {p.blue, p.green, p.red, p.alpha});
        }
    return bytes;
}

std::vector<uint32_t> Canvas::Words() const
{
    std::vector<uint32_t> words;
    words.reserve(size_t(width) * height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const Rgba p = At(x, y);
            words.push_back(uint32_t(p.blue) | uint32_t(p.green) << 8 | uint32_t(p.red) << 16 |
                            uint32_t(p.alpha) << 24);
        }
    return words;
}

}  // namespace KStyleGen
