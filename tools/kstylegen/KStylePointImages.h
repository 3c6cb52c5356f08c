#pragma once
// The equalizer's band point images "eqeqpoint1" .. "eqeqpoint8": a shaded disc on transparent,
// painted in one saturated hue; the equalizer recolours each with its band's colour when it loads
// them (hue and saturation from the band, the painted value kept).
#include <cstdint>
#include <filesystem>

#include "KStyleCanvas.h"

namespace KStyleGen
{

constexpr int32_t PointImageSize = 15;
constexpr int32_t PointImageCount = 8;

// The image of band n (1 .. 8); the same picture for every band.
Canvas DrawPointImage(int32_t band);

// Writes "eqeqpoint<n>.tga" for n = 1 .. 8 into the folder (and a PNG preview when asked).
void WritePointImages(const std::filesystem::path& folder, const std::filesystem::path& preview);

}  // namespace KStyleGen
