// KSoftSaturation: a soft limiter whose knee is one of seven smooth curves.
//
// Inputs below the threshold t pass linearly (scaled by norm), inputs from t to 1
// follow the curve, and inputs from 1 on are held at ±1. Configure derives the
// constants so that the transfer is continuous with slope norm at t and reaches
// exactly 1 at input 1. The owner mixes the shaped value y of a sample x as
//   out = (y + even·(y - x)²)·wet + x·dry,
// the even term adding the second-order colour of an analog stage.
#pragma once

#include <cstdint>

class KSoftSaturation
{
public:
    // The knee curve at knee input u >= 0 (|x| - t), with the drive p and scale q.
    using CurveFunction = double (*)(const KSoftSaturation& s, double u);

    // Curve types; any other value gives the identity knee.
    enum CurveType : uint32_t
    {
        CurveSine = 0,
        CurvePolynomial = 1,
        CurveParabola = 2,
        CurveRational = 3,
        CurveTanh = 4,
        CurveTanhApproximation = 5,
        CurveArcTangent = 6,
    };

    // Type 0 with threshold 0, wet 1, even 0.
    KSoftSaturation();

    // [host set-up] Picks the curve and derives drive, scale and norm for the
    // threshold. A threshold outside 0 .. 1 is clamped (not a number gives 0).
    void Configure(uint32_t type, double threshold);

    // The shaped value of an input: linear below t, the curve up to 1, ±1 beyond;
    // not a number gives 0.
    double Shape(double x) const;
    // The whole per-sample transfer with the wet, dry and even weights.
    double Transfer(double x) const;

    // [audio] Transfer on n samples in place.
    void Process(float* data, int32_t n) const;

    uint32_t GetType() const { return type; }

    double threshold = 0.0;
    double norm = 1.0;
    double drive = 1.0;  // p
    double scale = 1.0;  // q
    CurveFunction curve = nullptr;
    double wet = 1.0;
    double dry = 0.0;
    double even = 0.0;

private:
    uint32_t type = CurveSine;
};
