// Auto-listen on the whole equalizer display (every graph attached in the equalizer's order): a
// Shift drag away from the band points listens with the switch off, and its release puts back the
// filters as they were.
#include <gtest/gtest.h>

#include "common/KTestEqualizerDisplay.h"
#include "equalizer/KAutoListenGraph.h"
#include "equalizer/KEqualizerShapeGraph.h"

namespace
{
class DisplayAutoListen : public KTestEqualizerDisplay::Fixture
{
};
}  // namespace

TEST_F(DisplayAutoListen, AShiftDragInTheMiddleListensAt632HzAndTheReleaseRestoresTheSets)
{
    MakeDisplay(600, 480);
    auto& eq = effect->processorPlugin;
    eq.autoListenEnabled = false;
    KEqualizerFilterSet before;
    eq.CopyActiveSet(before);
    // Band 5 sits at 1 kHz, 0 dB by default: listen below the middle row, away from it.
    Press(300, 420, KTestWidgets::Left, KTestWidgets::Shift);
    EXPECT_TRUE(eq.autoListenActive.load());
    EXPECT_NEAR(eq.autoListenFrequency.load(), 632.46, 0.005);
    EXPECT_NEAR(eq.autoListenWidth.load(), 60.0 / 480.0, 1e-12);
    KBitmap listening = PlotPicture();
    (void)listening;
    Move(450, 470, KTestWidgets::Shift);
    EXPECT_NEAR(eq.autoListenFrequency.load(), 20.0 * std::pow(1000.0, 0.75), 1e-9);
    Release(KTestWidgets::Left, KTestWidgets::Shift);
    EXPECT_FALSE(eq.autoListenActive.load());
    KEqualizerFilterSet after;
    eq.CopyActiveSet(after);
    ASSERT_EQ(after.sectionCount, before.sectionCount);
    for (int32_t i = 0; i < before.sectionCount; ++i)
    {
        EXPECT_EQ(after.sections[i].b0, before.sections[i].b0) << i;
        EXPECT_EQ(after.sections[i].b1, before.sections[i].b1) << i;
        EXPECT_EQ(after.sections[i].b2, before.sections[i].b2) << i;
        EXPECT_EQ(after.sections[i].negA1, before.sections[i].negA1) << i;
        EXPECT_EQ(after.sections[i].negA2, before.sections[i].negA2) << i;
    }
    EXPECT_EQ(after.wet, before.wet);
    for (int32_t b = 0; b < KEqualizerBandCount; ++b)
        EXPECT_EQ(Band(b).gainDb, 0.0) << "the drag moved no band";
}
