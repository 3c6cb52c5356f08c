#pragma once
// The equalizer's band-type pictures, one per filter type a band can take, named by the type's
// lower-case id ("peak", "lowshelf", "highshelf", "lowpass", "highpass", "lowpass6", "highpass6",
// "bandpass", "notch"): the type's magnitude response as a small curve over a faint 0 dB line,
// the area under the curve lightly filled, on transparent.
#include <cstdint>
#include <string>
#include <vector>

#include "KStyleCanvas.h"

namespace KStyleGen
{

constexpr int32_t BandTypeImageWidth = 30;
constexpr int32_t BandTypeImageHeight = 20;
constexpr int32_t BandTypeImageCount = 9;

// The resource id of band type 0 .. 8 (empty outside).
std::string BandTypeImageId(int32_t type);

// The picture of band type 0 .. 8 (an empty canvas of the same size outside).
Canvas DrawBandTypeImage(int32_t type);

struct BandTypeImage
{
    std::string id;
    Canvas image;
};

// The nine pictures in type order, each under its resource id (the generator writes "<id>.tga").
std::vector<BandTypeImage> DrawBandTypeImages();

}  // namespace KStyleGen
