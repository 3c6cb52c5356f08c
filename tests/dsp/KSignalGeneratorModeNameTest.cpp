/*
 * Checks the name KSignalGeneratorModeName returns for mode indexes 0 and 1, and for indexes
 * outside that pair up to the int32 limits.
 */
#include <gtest/gtest.h>

#include "dsp/KSignalGenerator.h"

namespace
{

TEST(KSignalGeneratorModeName, NamesTheTwoModesAndNothingElse)
{
    const struct
    {
        int32_t index;
        const char* name;
    } cases[] = {{0, "Normal"}, {1, "Harmonics"}, {2, ""}, {-1, ""}, {INT32_MAX, ""}, {INT32_MIN, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(KSignalGeneratorModeName(c.index).ToUTF8(), c.name) << c.index;
}

}  // namespace
