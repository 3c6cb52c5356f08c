#include "KStyleBandTypeImages.h"

#include <cmath>

namespace KStyleGen
{

namespace
{

constexpr const char* Ids[BandTypeImageCount] = {"peak",     "lowshelf",  "highshelf", "lowpass", "highpass",
                                                 "lowpass6", "highpass6", "bandpass",  "notch"};

constexpr double Margin = 1.5;
constexpr double Top = 3.0;                           // the highest the curve goes
constexpr double Level = BandTypeImageHeight / 2.0;   // 0 dB
constexpr double Bottom = BandTypeImageHeight - 2.5;  // the lowest the curve goes
constexpr int32_t Steps = 48;

const Rgba CurveColour{32, 92, 168, 255};
const Rgba FillColour{32, 92, 168, 70};
const Rgba LevelColour{128, 128, 128, 110};

double Bell(double u, double centre, double width)
{
    const double d = (u - centre) / width;
    return std::exp(-d * d);
}

// 0 at the far left rising to 1 at the far right, steepest at `at`.
double Step(double u, double at, double steepness) { return 1.0 / (1.0 + std::exp(-(u - at) * steepness)); }

// A pass filter's curve seen from its pass band: flat, a slight bump at the corner, then falling
// towards the bottom at the slope's steepness; u runs from the pass band into the stop band.
double PassCurve(double u, double steepness, double bump)
{
    const double fall = Step(u, 0.62, steepness);
    return Level + (Bottom - Level) * fall - bump * Bell(u, 0.56, 0.07);
}

// The curve's height in pixels at u (0 .. 1 across the picture).
double CurveAt(int32_t type, double u)
{
    switch (type)
    {
    case 0:  // peak
        return Level - (Level - Top) * Bell(u, 0.5, 0.13);
    case 1:  // low shelf
        return Level - (Level - Top) * (1.0 - Step(u, 0.45, 14.0));
    case 2:  // high shelf
        return Level - (Level - Top) * Step(u, 0.55, 14.0);
    case 3:  // low pass
        return PassCurve(u, 22.0, 1.8);
    case 4:  // high pass
        return PassCurve(1.0 - u, 22.0, 1.8);
    case 5:  // low pass, 6 dB
        return PassCurve(u, 9.0, 0.0);
    case 6:  // high pass, 6 dB
        return PassCurve(1.0 - u, 9.0, 0.0);
    case 7:  // band pass
        return Bottom - (Bottom - Level) * Bell(u, 0.5, 0.17);
    case 8:  // notch
        return Level + (Bottom - Level) * Bell(u, 0.5, 0.05);
    default: return Level;
    }
}

}  // namespace

std::string BandTypeImageId(int32_t type)
{
    return type >= 0 && type < BandTypeImageCount ? std::string(Ids[type]) : std::string();
}

Canvas DrawBandTypeImage(int32_t type)
{
    Canvas canvas(BandTypeImageWidth, BandTypeImageHeight);
    if (type < 0 || type >= BandTypeImageCount)
        return canvas;
    const double left = Margin, right = BandTypeImageWidth - Margin;
    std::vector<Point> curve;
    for (int32_t i = 0; i <= Steps; ++i)
    {
        const double u = double(i) / Steps;
        curve.push_back(Point{left + (right - left) * u, CurveAt(type, u)});
    }
    std::vector<Point> area = curve;
    area.push_back(Point{right, BandTypeImageHeight - 1.0});
    area.push_back(Point{left, BandTypeImageHeight - 1.0});
    canvas.Paint(Segment(Point{left, Level}, Point{right, Level}, 1.0), LevelColour);
    canvas.Paint(Polygon(area), FillColour);
    canvas.Paint(PolyLine(curve, 1.6), CurveColour);
    return canvas;
}

std::vector<BandTypeImage> DrawBandTypeImages()
{
    std::vector<BandTypeImage> images;
    for (int32_t type = 0; type < BandTypeImageCount; ++type)
        images.push_back(BandTypeImage{BandTypeImageId(type), DrawBandTypeImage(type)});
    return images;
}

}  // namespace KStyleGen
