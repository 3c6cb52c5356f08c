// Which band the pointer finds (enabled first, then the lower index; among disabled ones the
// higher), the width handles' reach, the hit radius before any paint, double clicks, the right
// button, the cursors, the help lines and the "point" list form of the band graph.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "common/KTestEqualizerDisplay.h"
#include "core/KEvent.h"
#include "io/KXMLItem.h"

namespace
{

using KTestWidgets::Right;

// Band frequencies are kept as log10 of Hz, so the axis runs from about 1.301 to 4.301, a span of
// three decades, and a value of 3.0 is 1 kHz.
const double LogMin = std::log10(20.0), LogMax = std::log10(20000.0);

class BandHits : public KTestEqualizerDisplay::Fixture
{
protected:
    // Disabled bands can still be hit, so switching them off is not enough; they are also moved to
    // the bottom left corner. Call this before placing the bands under test, since it moves all of
    // them.
    void Isolate()
    {
        for (int32_t i = 0; i < KEqualizerBandCount; ++i)
            PlaceBand(i, LogMin, -24.0, false);
    }
    // Editor coordinates of a plot point.
    int32_t EX(int32_t x) const { return editor->plotRect.left + x; }
    // Direct calls to the graph take editor coordinates, while BandPixel and the pointer helpers
    // work in plot coordinates. Only the former need this offset.
    int32_t EY(int32_t y) const { return editor->plotRect.top + y; }
};

// Records the items of an event.
class ItemLog : public KEventTarget
{
public:
    void On(KOnPointParams* params) { items.push_back(params->item); }
    std::vector<int32_t> items;
};

// ---------------------------------------------------------------- hits

struct HitCase
{
    const char* name;
    bool enabled[3];  // bands 2, 3 and 6, all at one place
    // The band index expected back, not the slot in the enabled array.
    int32_t want;
};

TEST_F(BandHits, OverlappingPointsFindEnabledFirstThenTheLowerIndexElseTheHigherDisabled)
{
    const HitCase cases[] = {
        {"enabled beats disabled", {false, true, false}, 3},
        {"the lower enabled", {true, true, true}, 2},
        {"the lower enabled of two", {false, true, true}, 3},
        {"the higher disabled", {false, false, false}, 6},
    };
    MakeDisplay(600, 480);
    Isolate();
    const int32_t bands[3] = {2, 3, 6};
    for (const HitCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int k = 0; k < 3; ++k)
            PlaceBand(bands[k], 3.0, 6.0, c.enabled[k]);
        // One pixel apart: all within the radius of the pointer.
        Equalizer().EditBand(6, [](KEqualizerBand& b) { b.gainDb = 6.1; });
        // With 480 pixels for 48 dB, the extra 0.1 dB lifts band 6 by one pixel. Probing at band
        // 3's pixel keeps all three within reach, so the enabled state and the index decide.
        const KPoint at = BandPixel(3);
        EXPECT_EQ(Graph().FindPoint(EX(at.x), EY(at.y)), c.want);
        // The three bands share one frequency, so a single pixel past the radius to the right
        // misses them all.
        EXPECT_EQ(Graph().FindPoint(EX(at.x + Graph().hitRadius + 1), EY(at.y)), -1);
    }
}

TEST_F(BandHits, TheRadiusIsFiveBeforeAnyPaint)
{
    KEqualizerBase equalizer;
    EXPECT_EQ(equalizer.GetBandGraph().hitRadius, 5);
    // Hit tests before a paint use it: a graph attached to nothing maps every point to (0, 0).
    KEqualizerBandGraph& graph = equalizer.GetBandGraph();
    const KPoint at = graph.PixelOf(equalizer.BandRecord(4));
    // The radius is inclusive: 5 pixels away still hits and 6 misses. As all bands share this
    // pixel, the 4 comes from the rule for overlapping points and not from distance.
    EXPECT_EQ(graph.FindPoint(at.x + 5, at.y), 4);
    EXPECT_EQ(graph.FindPoint(at.x + 6, at.y), -1);
}

TEST_F(BandHits, WidthHandlesAnswerWithinRadiusPlusFiftyAndOnlyOnEnabledBandsWithAWidth)
{
    MakeDisplay(600, 480);
    Isolate();
    PlaceBand(4, 3.0, 0.0);
    // Type 0 has a width, and q at its lowest value shows that the handles' reach doesn't shrink
    // with q.
    Equalizer().EditBand(4, [](KEqualizerBand& b) {
        b.type = 0;
        b.q = 0.0;
    });
    const KPoint at = BandPixel(4);
    // The handle zone is a box around the point: this far to either side, but only R up or down.
    // With a radius of 5 the sideways limit is 55 pixels.
    const int32_t R = Graph().hitRadius, reach = R + KPullPointGraph::HandleReach;
    struct
    {
        int32_t dx, dy;
        int32_t want;
        bool left;
    } cases[] = {
        {reach, 0, 4, false}, {-reach, 0, 4, true}, {reach + 1, 0, -1, false}, {-reach - 1, 0, -1, false},
        {20, R, 4, false},    {20, -R, 4, false},   {20, R + 1, -1, false},    {-20, -R - 1, -1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        // Preset to the wrong side, so the check below passes only if the hit test itself wrote
        // the right one.
        Graph().widthHandleLeft = !c.left;
        EXPECT_EQ(Graph().FindWidthHandle(EX(at.x + c.dx), EY(at.y + c.dy), true), c.want);
        // The side has a meaning only when a handle was found; after a miss its value is left
        // unchecked.
        if (c.want >= 0)
        {
            EXPECT_EQ(Graph().widthHandleLeft, c.left);
        }
    }
    // A disabled band has no handles.
    Equalizer().EditBand(4, [](KEqualizerBand& b) { b.enabled = false; });
    EXPECT_EQ(Graph().FindWidthHandle(EX(at.x + 20), EY(at.y), false), -1);
}

// ---------------------------------------------------------------- double clicks

TEST_F(BandHits, DoubleClickOnEmptySpaceEnablesTheNearestDisabledBandThere)
{
    MakeDisplay(600, 480);
    for (int32_t i = 0; i < KEqualizerBandCount; ++i)
        PlaceBand(i, 3.0, 0.0, true);
    // On this plot band 1 sits near pixel (20, 40) and band 6 near (580, 440). The double click at
    // (560, 420) is therefore 20 pixels off band 6 on each axis, which makes it the nearer of the
    // two.
    PlaceBand(1, LogMin + 0.1, 20.0, false);
    PlaceBand(6, LogMax - 0.1, -20.0, false);
    // Values other than the defaults, so that the reset of type, order and q can be seen when the
    // band comes back.
    Equalizer().EditBand(6, [](KEqualizerBand& b) {
        b.type = 5;
        b.q = 0.2;
        b.order = 3;
    });
    // Near band 6's place: band 6 comes back at the pointer with the band defaults.
    DoubleClick(560, 420);
    const KEqualizerBand b = Band(6);
    EXPECT_TRUE(b.enabled);
    // 560 of 600 pixels gives 1.301 + 2.8 = 4.101, and 420 of 480 gives 24 - 42 = -18 dB. The band
    // lands at the pointer and not at its former place.
    EXPECT_NEAR(b.logFrequency, LogMin + (LogMax - LogMin) * 560.0 / 600.0, 1e-9);
    EXPECT_NEAR(b.gainDb, 24.0 - 48.0 * 420.0 / 480.0, 1e-9);
    EXPECT_EQ(b.type, 0);
    EXPECT_EQ(b.order, 0);
    EXPECT_DOUBLE_EQ(b.q, KEqualizerDefaultQNorm);
    EXPECT_FALSE(Band(1).enabled);
    EXPECT_EQ(Equalizer().autoListenBand.load(), -1) << "the release ends the drag it started";
}

TEST_F(BandHits, TheBandADoubleClickBringsBackFollowsThePointerUntilTheRelease)
{
    MakeDisplay(600, 480);
    Isolate();
    // No time is advanced after this click, so the press that follows at the same spot counts as
    // the second of a pair.
    Click(300, 240);
    // The second press is the double click: band 0 (the lowest of the equally near) comes back
    // there and is dragged on.
    Press(300, 240);
    EXPECT_TRUE(Band(0).enabled);
    // The band's index is held here while it is dragged, and it goes back to -1 on release.
    EXPECT_EQ(Equalizer().autoListenBand.load(), 0);
    Move(450, 120);
    Release();
    // Pixel 450 of 600 is three quarters along the range, and 120 of 480 is a quarter down, so 24
    // - 12 = 12 dB.
    EXPECT_NEAR(Band(0).logFrequency, LogMin + (LogMax - LogMin) * 0.75, 1e-9);
    EXPECT_NEAR(Band(0).gainDb, 12.0, 1e-9);
    EXPECT_EQ(Equalizer().autoListenBand.load(), -1);
}

TEST_F(BandHits, DoubleClickWithEveryBandEnabledChangesNothingAndTiesGoToTheLowerIndex)
{
    MakeDisplay(600, 480);
    // All bands are enabled and far from the click in the middle, so it hits no point and finds no
    // disabled band to bring back.
    for (int32_t i = 0; i < KEqualizerBandCount; ++i)
        PlaceBand(i, LogMin, -24.0, true);
    KEqualizerBand before[KEqualizerBandCount];
    Equalizer().GetBands(before);
    DoubleClick(300, 240);
    for (int32_t i = 0; i < KEqualizerBandCount; ++i)
    {
        EXPECT_TRUE(Band(i).enabled);
        // Compared exactly, because an untouched band must keep the very same value.
        EXPECT_EQ(Band(i).logFrequency, before[i].logFrequency);
    }
    // Two disabled bands at one place: the lower index comes back.
    Advance(1000);
    // Band 5 is placed before band 2, so the result can't come from the order of placing.
    PlaceBand(5, LogMax, 24.0, false);
    PlaceBand(2, LogMax, 24.0, false);
    DoubleClick(300, 240);
    EXPECT_TRUE(Band(2).enabled);
    EXPECT_FALSE(Band(5).enabled);
}

TEST_F(BandHits, DoubleClickOnAPointTogglesItAndOnAHandleResetsQ)
{
    MakeDisplay(600, 480);
    Isolate();
    PlaceBand(3, 3.0, 6.0);
    Equalizer().EditBand(3, [](KEqualizerBand& b) {
        b.type = 0;
        b.q = 0.1;
    });
    const KPoint at = BandPixel(3);
    // 30 pixels to the side is past the point's radius but within its handle's reach, so only q is
    // reset and the band stays enabled.
    DoubleClick(at.x + 30, at.y);
    EXPECT_DOUBLE_EQ(Band(3).q, KEqualizerDefaultQNorm);
    EXPECT_TRUE(Band(3).enabled);
    // Without this pause the next clicks could be counted together with the pair before them.
    Advance(1000);
    DoubleClick(at.x, at.y);
    EXPECT_FALSE(Band(3).enabled);
    Advance(1000);
    // A disabled point still answers the pointer, which is what lets a second double click switch
    // it on again.
    DoubleClick(at.x, at.y);
    EXPECT_TRUE(Band(3).enabled);
}

// ---------------------------------------------------------------- the right button

TEST_F(BandHits, RightClickOnAPointAsksForItsSettings)
{
    MakeDisplay(600, 480);
    Isolate();
    PlaceBand(4, 3.0, 0.0);
    Equalizer().EditBand(4, [](KEqualizerBand& b) {
        b.type = 0;
        b.q = 0.3;
    });
    ItemLog clicks;
    Graph().OnPointClick.AddHandler(&clicks, &ItemLog::On);
    const KPoint at = BandPixel(4);

    Click(at.x, at.y, Right);
    // The event's item is the band index, and one click raises it once.
    EXPECT_EQ(clicks.items, std::vector<int32_t>{4});

    // Pressed on the point, released elsewhere: nothing.
    Advance(1000);
    Press(at.x, at.y, Right);
    Release(at.x + 120, at.y + 80, Right);
    EXPECT_EQ(clicks.items.size(), 1u);
    EXPECT_DOUBLE_EQ(Band(4).q, 0.3);

    // Pressed on the point, released on its handle: only q goes back to its default.
    Advance(1000);
    // A copy taken before the gesture, to show that frequency, gain and type survive the reset of
    // q.
    const KEqualizerBand before = Band(4);
    Press(at.x, at.y, Right);
    Release(at.x + 30, at.y, Right);
    EXPECT_EQ(clicks.items.size(), 1u);
    EXPECT_DOUBLE_EQ(Band(4).q, KEqualizerDefaultQNorm);
    EXPECT_EQ(Band(4).logFrequency, before.logFrequency);
    EXPECT_EQ(Band(4).gainDb, before.gainDb);
    EXPECT_EQ(Band(4).type, before.type);

    // Pressed outside the plot, released over the point: nothing.
    Advance(1000);
    // A negative x lies left of the plot. The graph must see the press as well as the release
    // before it raises the event.
    Press(-20, at.y, Right);
    Release(at.x, at.y, Right);
    EXPECT_EQ(clicks.items.size(), 1u);
}

// ---------------------------------------------------------------- cursors and help

TEST_F(BandHits, CursorsMoveOverPointsArrowsOverHandles)
{
    MakeDisplay(600, 480);
    Isolate();
    PlaceBand(4, 3.0, 0.0);
    Equalizer().EditBand(4, [](KEqualizerBand& b) { b.type = 0; });
    const KPoint at = BandPixel(4);
    EXPECT_EQ(Graph().GetCursor(editor, EX(at.x), EY(at.y), 0), KPullPointGraph::CursorMove);
    EXPECT_EQ(Graph().GetCursor(editor, EX(at.x + 30), EY(at.y), 0), KPullPointGraph::CursorArrowLR);
    EXPECT_EQ(Graph().GetCursor(editor, EX(at.x), EY(at.y + 60), 0), -1);
    // While a point is dragged the move cursor stays wherever the pointer is.
    Press(at.x, at.y);
    // The press alone starts the drag. This spot is empty, so without a drag the answer would be
    // -1, as in the check above.
    EXPECT_EQ(Graph().GetCursor(editor, EX(20), EY(20), 0), KPullPointGraph::CursorMove);
    Release();
}

TEST_F(BandHits, HelpHasTheThreeGraphLinesAndTheBandLine)
{
    KEqualizerBase equalizer;
    KXMLItem help{KString("help")};
    equalizer.GetBandGraph().GetHelpText(&help);
    ASSERT_EQ(help.GetSubItemCount(), 4);
    // rfind with position 0 matches only at the start of the text, so this tests the opening words
    // and leaves the rest of the line free.
    EXPECT_EQ(help.GetSubItemAt(0)->GetText().ToUTF8().rfind("<control>Left mouse button</control> can be used", 0),
              0u);
    EXPECT_EQ(help.GetSubItemAt(1)->GetText(),
              KString("<control>Left mouse button double-click</control> enables or disables the point."));
    EXPECT_EQ(help.GetSubItemAt(3)->GetText(),
              KString("<control>Right mouse button</control> can be used to change filter type of a band."));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(help.GetSubItemAt(i)->GetName(), KString("controlitem"));
}

// ---------------------------------------------------------------- the "point" list

// A "Graph" element with n "point" children at 100 Hz, +3 dB, enabled.
std::unique_ptr<KXMLItem> PointsElement(int n)
{
    // Attribute values are text, and x is the log10 frequency, so "2" means 100 Hz.
    auto element = std::make_unique<KXMLItem>(KString("Graph"));
    for (int i = 0; i < n; ++i)
    {
        KXMLItem* p = element->AddSubItem(KString("point"));
        p->SetAttribute(KString("x"), KString("2"));
        p->SetAttribute(KString("y"), KString("3"));
        p->SetAttribute(KString("enabled"), KString("1"));
    }
    return element;
}

TEST_F(BandHits, LoadingAlwaysKeepsEightBandsWhateverTheDocumentHolds)
{
    // No points, too few, exactly enough and too many.
    for (int n : {0, 3, 8, 12})
    {
        SCOPED_TRACE(n);
        KEqualizerBase equalizer;
        auto element = PointsElement(n);
        equalizer.GetBandGraph().Load(element.get());
        EXPECT_EQ(equalizer.GetBandGraph().list.Count(), 8);
        for (int32_t i = 0; i < 8; ++i)
        {
            const KEqualizerBand b = equalizer.GetBand(i);
            // A band without a point of its own ends up disabled: with 3 points, bands 0 to 2 are
            // on and 3 to 7 off. Points past the eighth are ignored.
            EXPECT_EQ(b.enabled, i < n) << i;
            if (i < n)
            {
                EXPECT_EQ(b.logFrequency, 2.0);
            }
        }
        // Storing appends eight points, whatever was there.
        KXMLItem out{KString("Graph")};
        out.AddSubItem(KString("keep"));
        equalizer.GetBandGraph().Store(&out);
        // The child that was already there plus eight points; Store doesn't clear the element
        // first.
        EXPECT_EQ(out.GetSubItemCount(), 9);
    }
}

TEST_F(BandHits, LoadedPointsAreBroughtIntoRange)
{
    KEqualizerBase equalizer;
    auto element = PointsElement(2);
    element->GetSubItemAt(0)->SetAttribute(KString("x"), KString("1000"));
    element->GetSubItemAt(0)->SetAttribute(KString("y"), KString("-99"));
    element->GetSubItemAt(1)->SetAttribute(KString("type"), KString("77"));
    element->GetSubItemAt(1)->SetAttribute(KString("q"), KString("-5"));
    equalizer.GetBandGraph().Load(element.get());
    EXPECT_DOUBLE_EQ(equalizer.GetBand(0).logFrequency, LogMax);
    EXPECT_DOUBLE_EQ(equalizer.GetBand(0).gainDb, -24.0);
    // For type and q only the range is required, not which value inside it the bad input becomes.
    EXPECT_GE(equalizer.GetBand(1).type, 0);
    EXPECT_LE(equalizer.GetBand(1).type, 8);
    EXPECT_GE(equalizer.GetBand(1).q, 0.0);
    EXPECT_LE(equalizer.GetBand(1).q, 1.0);
}

TEST_F(BandHits, InPlaceKeepsTheBandsTheDocumentDoesNotName)
{
    KEqualizerBase equalizer;
    equalizer.EditBand(5, [](KEqualizerBand& b) {
        b.enabled = true;
        b.gainDb = 7.0;
    });
    auto element = PointsElement(2);
    // The second argument picks the direction: 0 reads from the element, 1 writes to it.
    KXMLStorage load(element.get(), 0);
    equalizer.GetBandGraph().SerializePointsInPlace(load);
    EXPECT_EQ(equalizer.GetBand(0).logFrequency, 2.0);
    EXPECT_EQ(equalizer.GetBand(1).logFrequency, 2.0);
    // Band 5 has no point among the two in the element. Load would have switched it off, but the
    // in-place form leaves it alone.
    EXPECT_TRUE(equalizer.GetBand(5).enabled);
    EXPECT_EQ(equalizer.GetBand(5).gainDb, 7.0);
    // Storing replaces every child with the eight points; a round trip gives the same bands.
    KXMLItem out{KString("Graph")};
    out.AddSubItem(KString("old"));
    KXMLStorage store(&out, 1);
    equalizer.GetBandGraph().SerializePointsInPlace(store);
    // An assert, because the loop below indexes the children and needs all eight. The "old" child
    // is gone, or there would be nine.
    ASSERT_EQ(out.GetSubItemCount(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out.GetSubItemAt(i)->GetName(), KString("point"));
    KEqualizerBase copy;
    KXMLStorage back(&out, 0);
    copy.GetBandGraph().SerializePointsInPlace(back);
    for (int32_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(copy.GetBand(i).enabled, equalizer.GetBand(i).enabled) << i;
        // Frequency and gain are compared with a tolerance since they pass through the stored
        // form; the enabled flag must match exactly.
        EXPECT_NEAR(copy.GetBand(i).logFrequency, equalizer.GetBand(i).logFrequency, 1e-6) << i;
        EXPECT_NEAR(copy.GetBand(i).gainDb, equalizer.GetBand(i).gainDb, 1e-6) << i;
    }
}

}  // namespace
