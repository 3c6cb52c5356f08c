#pragma once
// The guard band of the raster kernels: a random bitmap whose clip rectangle leaves a canary
// margin inside the pixel block (and the sanitizer's red zones outside it), a call runner that
// checks the margin and counts allocations, and the coordinates worth trying, from INT32_MIN to
// INT32_MAX.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>

#include "common/KAllocationCounter.h"
#include "graphics/KRasterReference.h"

namespace KRasterReference
{

inline const int32_t kGuardCoords[] = {INT32_MIN, INT32_MIN + 1, -1000000,      -17,      -1, 0, 1, 6, 20, 37, 38, 47,
                                       48,        1000000,       INT32_MAX - 1, INT32_MAX};

inline int32_t PickGuardCoord(Random& rnd) { return kGuardCoords[rnd.Int(0, int(std::size(kGuardCoords)) - 1)]; }

class Guarded
{
public:
    explicit Guarded(uint32_t seed) : bitmap(48, 40)
    {
        Random rnd(seed);
        rnd.Fill(bitmap);
        bitmap.SetClipRect({6, 5, 37, 30});
        before = Image::Of(bitmap);
    }

    // Runs the call, counting its allocations (unless it may allocate), then checks the margin.
    void Run(const std::function<void(KBitmap&)>& call, const char* what, bool allocates = false)
    {
        KTestAllocations::Scope scope;
        call(bitmap);
        const int64_t made = scope.Made();
        if (KTestAllocations::Available() && !allocates)
        {
            ASSERT_EQ(made, 0) << what;
        }
        const KRect& c = bitmap.GetClipRect();
        for (int y = 0; y < bitmap.GetHeight(); ++y)
            for (int x = 0; x < bitmap.GetWidth(); ++x)
            {
                if (!c.Contains(x, y))
                {
                    ASSERT_EQ(bitmap.At(x, y), before.get(x, y)) << what << " changed (" << x << ", " << y << ")";
                }
            }
    }

    KBitmap bitmap;
    Image before;
};

}  // namespace KRasterReference
