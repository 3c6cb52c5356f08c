#pragma once
// A small image that the style generator paints its icons, bitmaps and cursors into: shapes are
// tests "is this point inside", sampled 4 x 4 times per pixel for smooth edges. Pure arithmetic on
// doubles, so the same program paints the same pixels on every run.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace KStyleGen
{

// A colour as red, green, blue, alpha bytes.
struct Rgba
{
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t alpha;
};

// Builds a colour from a pixel word (alpha in the top byte, blue in the lowest).
Rgba FromWord(uint32_t word);

struct Point
{
    double x;
    double y;
};

using Shape = std::function<bool(double x, double y)>;

// Shapes in pixel coordinates: (0, 0) is the top left corner of the first pixel.
Shape Segment(Point a, Point b, double width);
Shape PolyLine(const std::vector<Point>& points, double width, bool closed = false);
Shape Polygon(const std::vector<Point>& points);
Shape Box(double left, double top, double right, double bottom);
Shape Frame(double left, double top, double right, double bottom, double width);
Shape Disc(Point centre, double radius);
Shape Ellipse(Point centre, double rx, double ry);
Shape Ring(Point centre, double radius, double width);
// An arc of a ring from angle `from` to `to` in degrees, clockwise from "east" on screen.
Shape Arc(Point centre, double radius, double width, double from, double to);
Shape Union(std::vector<Shape> shapes);
Shape Minus(Shape shape, Shape cut);

class Canvas
{
public:
    Canvas(int32_t width, int32_t height);

    int32_t Width() const { return width; }
    int32_t Height() const { return height; }
    // Paints the colour over the image where the shape lies.
    void Paint(const Shape& shape, Rgba color);
    // Clears the image where the shape lies.
    void Erase(const Shape& shape);
    // Paints the shape in `fill` with an outline of `outline` around it (a cursor's look).
    void PaintOutlined(const Shape& shape, double outlineWidth, Rgba fill, Rgba outline);

    Rgba At(int32_t x, int32_t y) const;
    // The image as an uncompressed 32-bit TGA with alpha, first row at the top.
    std::vector<uint8_t> EncodeTGA() const;
    // Pixel words, row by row from the top (alpha in the top byte, blue in the lowest).
    std::vector<uint32_t> Words() const;

private:
    double Coverage(const Shape& shape, int32_t x, int32_t y) const;

    int32_t width;
    int32_t height;
    // Straight (not premultiplied) colour channels in 0..1.
    std::vector<double> red, green, blue, alpha;
};

// A shape grown by `by` pixels in every direction (sampled on a ring of points).
Shape Grow(const Shape& shape, double by);

}  // namespace KStyleGen
