// The auto-listen graph: a Shift press listens even with the switch off, a plain press only with
// it on; the pointer picks 20·1000^t Hz across and the width upwards, held to their ranges; the
// release puts back exactly the filters that were there before.
#include <gtest/gtest.h>

#include "equalizer/shapes/KShapesHost.h"

using namespace KShapesTests;

namespace
{

// The pointer positions are worked out from the plot and shifted by the editor's origin, because
// Press and Move take window coordinates.
class AutoListen : public Host
{
protected:
    void SetUp() override
    {
        Host::SetUp();
        MakeEditor(320, 220);
        Show(effect->processorPlugin.GetAutoListenGraph());
        plot = editor->plotRect;
        origin = WindowOrigin(editor);
    }
    KEqualizerAudioEffectPlugin::ProcessorPlugin& Eq() { return effect->processorPlugin; }
    int32_t MidX() const { return plot.left + (plot.right - plot.left) / 2; }
    // 20·1000^t at the fraction of the plot across column x.
    double HzAt(int32_t x) const
    {
        // The middle gives 20·1000^0.5, about 632.46 Hz, the left edge 20 Hz and the right edge 20
        // kHz. This holds for the whole view; the zoom test uses its own numbers.
        return 20.0 * std::pow(1000.0, double(x - plot.left) / double(plot.right - plot.left));
    }
    static void ExpectSameSets(const KEqualizerFilterSet& a, const KEqualizerFilterSet& b)
    {
        // The counts come first because they bound the loops below. Coefficients are compared with
        // ==, as the release must bring back the same bits of design and not a near match; the
        // generation is left out, since redesigning changes it.
        ASSERT_EQ(a.sectionCount, b.sectionCount);
        ASSERT_EQ(a.zeroPhaseCount, b.zeroPhaseCount);
        EXPECT_EQ(a.wet, b.wet);
        EXPECT_EQ(a.mode, b.mode);
        const auto same = [](const KAudioFilters::Filter<double>& x, const KAudioFilters::Filter<double>& y) {
            return x.b0 == y.b0 && x.b1 == y.b1 && x.b2 == y.b2 && x.negA1 == y.negA1 && x.negA2 == y.negA2;
        };
        for (int32_t i = 0; i < a.sectionCount; ++i)
            EXPECT_TRUE(same(a.sections[i], b.sections[i])) << "section " << i;
        for (int32_t i = 0; i < a.zeroPhaseCount; ++i)
            EXPECT_TRUE(same(a.zeroPhaseSections[i], b.zeroPhaseSections[i])) << "zero-phase section " << i;
        ASSERT_EQ(a.hasGainTable, b.hasGainTable);
        // The table is compared only when both sets have one.
        if (a.hasGainTable)
        {
            for (int32_t i = 0; i < KEqualizerFilterSet::FFTSize; ++i)
                ASSERT_EQ(a.gainTable[i], b.gainTable[i]) << "gain table entry " << i;
        }
    }

    KRect plot;
    KPoint origin;
};

}  // namespace

TEST_F(AutoListen, AShiftDragListensWithTheSwitchOffAndTheReleaseRestoresTheFiltersExactly)
{
    // Every mode is tried, with its own check that the filters return.
    for (int32_t mode : {0, 1, 2})
    {
        SCOPED_TRACE(mode);
        SetModeAndWet(mode, 0.8);
        // A band with gain makes the set differ from a flat one, so a release that lost the band
        // would be noticed.
        Eq().EditBand(3, [](KEqualizerBand& band) {
            band.enabled = true;
            band.gainDb = 7.5;
        });
        Eq().RecomputeFilters();
        ASSERT_FALSE(Eq().autoListenEnabled.load());
        // A copy held by value, which the redesign on the press cannot change.
        const KEqualizerFilterSet before = ActiveSet();

        Press(origin.x + MidX(), origin.y + plot.bottom, KTestWidgets::Left, KTestWidgets::Shift);
        EXPECT_TRUE(Eq().autoListenActive.load());
        EXPECT_NEAR(Eq().autoListenFrequency.load(), HzAt(MidX()), 1e-9);
        // The bottom of the plot is width 0 and the top is width 1.
        EXPECT_NEAR(Eq().autoListenWidth.load(), 0.0, 1e-12);
        const KEqualizerFilterSet listening = ActiveSet();
        EXPECT_GT(listening.generation, before.generation) << "the press redesigns";
        // At 20 Hz the response has to be at least 6 dB below that at the listening frequency.
        EXPECT_LT(ReferenceDb(listening, std::log10(20.0)), ReferenceDb(listening, std::log10(HzAt(MidX()))) - 6.0)
            << "a band-pass round the listening frequency";

        // A quarter of the way across is close to 20·1000^0.25, about 112 Hz, give or take the
        // rounding to a whole column.
        Move(origin.x + plot.left + (plot.right - plot.left) / 4, origin.y + plot.top, KTestWidgets::Shift);
        EXPECT_TRUE(Eq().autoListenActive.load());
        EXPECT_NEAR(Eq().autoListenFrequency.load(), HzAt(plot.left + (plot.right - plot.left) / 4), 1e-9);
        EXPECT_NEAR(Eq().autoListenWidth.load(), 1.0, 1e-12);

        Release(KTestWidgets::Left, KTestWidgets::Shift);
        EXPECT_FALSE(Eq().autoListenActive.load());
        ExpectSameSets(before, ActiveSet());
    }
}

TEST_F(AutoListen, APlainPressListensOnlyWithTheSwitchOn)
{
    const int32_t y = (plot.top + plot.bottom) / 2;
    // Remembered so that the test can show that neither the press nor the drag touched them.
    const double frequency = Eq().autoListenFrequency.load();
    const uint64_t generation = ActiveSet().generation;
    Press(origin.x + MidX(), origin.y + y);
    Move(origin.x + MidX() + 30, origin.y + y);
    EXPECT_FALSE(Eq().autoListenActive.load());
    EXPECT_EQ(Eq().autoListenFrequency.load(), frequency);
    Release();
    EXPECT_EQ(ActiveSet().generation, generation) << "nothing redesigned";

    Eq().autoListenEnabled = true;
    Press(origin.x + MidX(), origin.y + y);
    EXPECT_TRUE(Eq().autoListenActive.load());
    EXPECT_NEAR(Eq().autoListenFrequency.load(), HzAt(MidX()), 1e-9);
    // The height above the bottom edge as a fraction of the plot.
    EXPECT_NEAR(Eq().autoListenWidth.load(), double(plot.bottom - y) / double(plot.bottom - plot.top), 1e-12);
    Release();
    EXPECT_FALSE(Eq().autoListenActive.load());
    // A press outside the plot does not listen.
    Press(origin.x + plot.right + 2, origin.y + y);
    EXPECT_FALSE(Eq().autoListenActive.load());
    Release();
}

TEST_F(AutoListen, ThePointerBeyondThePlotIsHeldToTheRanges)
{
    // The drag starts inside, since a press outside the plot does not listen; after that the
    // pointer may leave the plot and listening goes on at the limits.
    Press(origin.x + MidX(), origin.y + plot.bottom - 5, KTestWidgets::Left, KTestWidgets::Shift);
    const struct
    {
        int32_t x, y;
        double hz, width;
    } moves[] = {{plot.right + 3, plot.top - 3, 20000.0, 1.0},
                 {plot.left - 3, plot.bottom + 3, 20.0, 0.0},
                 {plot.right, plot.bottom, 20000.0, 0.0},
                 {plot.left, plot.top, 20.0, 1.0}};
    for (const auto& m : moves)
    {
        SCOPED_TRACE(m.x);
        Move(origin.x + m.x, origin.y + m.y, KTestWidgets::Shift);
        // The tolerance grows with the frequency: 2e-8 at 20 kHz, 2e-11 at 20 Hz.
        EXPECT_NEAR(Eq().autoListenFrequency.load(), m.hz, m.hz * 1e-12);
        EXPECT_NEAR(Eq().autoListenWidth.load(), m.width, 1e-12);
    }
    Release(KTestWidgets::Left, KTestWidgets::Shift);
}

TEST_F(AutoListen, AZoomedViewListensWithinTheVisiblePart)
{
    // The plot now shows the upper half of the frequency axis and the middle half of the width
    // axis, so its left edge is t = 0.5 and its bottom is 0.25.
    editor->viewXStart = 0.5;
    editor->viewXEnd = 1.0;
    editor->viewYStart = 0.25;
    editor->viewYEnd = 0.75;
    Eq().autoListenEnabled = true;
    Press(origin.x + plot.left, origin.y + plot.bottom);
    // 20·1000^0.5, the frequency at the middle of the whole range, now found at the left edge.
    EXPECT_NEAR(Eq().autoListenFrequency.load(), 632.4555320336759, 1e-9);
    EXPECT_NEAR(Eq().autoListenWidth.load(), 0.25, 1e-12);
    Move(origin.x + plot.right, origin.y + plot.top);
    EXPECT_NEAR(Eq().autoListenFrequency.load(), 20000.0, 1e-8);
    EXPECT_NEAR(Eq().autoListenWidth.load(), 0.75, 1e-12);
    Release();
}
