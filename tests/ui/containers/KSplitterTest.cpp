// The splitter in a widget window: extents shared by weight and minimums, drags that stop at both
// neighbours' minimums, cursors, the description, the persisted extents and pressed separators.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "KContainersTestSupport.h"
#include "common/KTestPictures.h"
#include "common/KTestXML.h"
#include "ui/controls/KSplitter.h"
#include "ui/window/style/KStyleNames.h"

namespace
{

using KContainersTest::Added;

// Checks a splitter through a real widget window: most tests build a grid, drive it with resizes,
// mouse events or loaded state, then read back track extents and cell positions. Grid() opens the
// window, creates the splitter in it and records its panels in the shared vector cells, row by
// row, so cells[3] of a 2 x 2 grid is column 1, row 1. The space to share is the client size less
// 3 pixels for each separator, which is where the expected numbers come from. Changes made by
// loading or deleting show in the layout after Relayout(). Two tests hand plain track lists to the
// splitter to check the arithmetic without a layout.
class Splitters : public KContainersTest::Fixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because style belongs to the base fixture and the lines
        // below change it. The metrics must be set before a test opens its grid, as every expected
        // position counts on 3 pixels.
        KContainersTest::Fixture::SetUp();
        // Separators of 3 pixels both ways.
        style->SetMetric(KSplitter::MetricVerticalSeparator, 3);
        style->SetMetric(KSplitter::MetricHorizontalSeparator, 3);
    }
    // A splitter of columns x rows filling a window of the size, each cell a panel of the least
    // size given (in row order; missing sizes give empty cells).
    KSplitter* Grid(int32_t width, int32_t height, int32_t columns, int32_t rows,
                    const std::vector<KPoint>& minimums = {})
    {
        // The window has to exist before the splitter, whose constructor takes TheWindow() as its
        // parent.
        Window(width, height);
        auto* splitter = new KSplitter(TheWindow(), KString("splitter"), false);
        splitter->SetDimensions(columns, rows);
        // Index to cell in row order: with 2 columns, index 3 gives column 3 % 2 = 1 and row 3 / 2
        // = 1. A list of minimums therefore needs at least one column, or the division fails.
        for (size_t i = 0; i < minimums.size(); ++i)
        {
            KPanel* panel = Content(splitter, "cell", minimums[i].x, minimums[i].y);
            cells.push_back(panel);
            splitter->SetCell(int32_t(i) % columns, int32_t(i) / columns, panel);
        }
        return Fill(splitter);
    }
    // Copies the extents out so that a whole row or column list can be compared in one
    // expectation. The comparison is exact, so it suits results that a double holds exactly, such
    // as 100 or 151.5.
    static std::vector<double> Extents(const KSplitter::Tracks& tracks)
    {
        std::vector<double> out;
        for (const KSplitter::Track& t : tracks)
            out.push_back(t.extent);
        return out;
    }

    std::vector<KPanel*> cells;
};

TEST_F(Splitters, TwoEqualWeightsShareTheClientAndGrowTogether)
{
    // 203 - 3 leaves 200 pixels, so equal weights get 100 each and the second cell starts at 100 +
    // 3 = 103.
    KSplitter* splitter = Grid(203, 40, 2, 1, {{10, 10}, {10, 10}});
    EXPECT_EQ(Extents(splitter->GetColumns()), (std::vector<double>{100, 100}));
    EXPECT_EQ(cells[0]->GetWindowPositionX(), 0);
    EXPECT_EQ(cells[0]->GetEffectiveWidth(), 100);
    EXPECT_EQ(cells[1]->GetWindowPositionX(), 103) << "after the 3-pixel separator";
    EXPECT_EQ(cells[1]->GetEffectiveWidth(), 100);
    EXPECT_EQ(cells[1]->GetEffectiveHeight(), 40);

    Resize(403, 40);
    EXPECT_EQ(Extents(splitter->GetColumns()), (std::vector<double>{200, 200}));
    EXPECT_EQ(cells[1]->GetWindowPositionX(), 203);
    EXPECT_EQ(cells[1]->GetEffectiveWidth(), 200);

    // The cells are where the splitter put them, yet the splitter may shrink again.
    Resize(203, 40);
    EXPECT_EQ(Extents(splitter->GetColumns()), (std::vector<double>{100, 100}));
    // Each panel needs 10 pixels plus one, so the least width is 11 + 3 + 11 = 25. Were the
    // laid-out widths of 100 taken as minimums instead, the window could grow but not shrink back.
    EXPECT_LT(splitter->GetMinimalWidth(), 100);
}

TEST_F(Splitters, MinimumsAreMetOnlyWhenAllFit)
{
    struct Case
    {
        const char* what;
        int32_t available;
        std::vector<double> extents;
        std::vector<int32_t> minimums;
        std::vector<double> want;
    };
    // Extents go in as weights and come out as pixels. In "several give in order" the last track
    // lacks 150: the first gives 98 and stops at its minimum 2, the second gives the other 52 and
    // ends at 48. In "weights below 1 count as 1" the total is 4, so the last track gets 100 / 4 =
    // 25, while the zero weights end at 1 each; the extents need not add up to the available room.
    const Case cases[] = {
        {"no minimum bites", 300, {100, 100, 100}, {2, 2, 2}, {100, 100, 100}},
        {"the first column with room gives", 300, {100, 100, 100}, {150, 2, 2}, {150, 50, 100}},
        {"several give in order", 300, {100, 100, 100}, {2, 2, 250}, {2, 48, 250}},
        {"weights are scaled first", 200, {1, 3}, {2, 2}, {50, 150}},
        {"too little room: the scaled extents stay",
         200,
         {100, 100, 100},
         {150, 150, 2},
         {200.0 / 3, 200.0 / 3, 200.0 / 3}},
        {"exactly enough", 300, {100, 100, 100}, {150, 150, 0}, {150, 150, 0}},
        {"no room at all", 0, {100, 100}, {2, 2}, {1, 1}},
        {"negative room", -50, {100, 100}, {1, 1}, {1, 1}},
        {"weights below 1 count as 1", 100, {0, 0, 0, 1}, {0, 0, 0, 0}, {1, 1, 1, 25}},
    };
    for (const Case& c : cases)
    {
        // A fresh list for each case, because DistributeExtents() overwrites the extents in place
        // and a second case would otherwise start from the results of the first.
        KSplitter::Tracks tracks;
        for (size_t i = 0; i < c.extents.size(); ++i)
            tracks.push_back(KSplitter::Track{c.extents[i], c.minimums[i]});
        KSplitter::DistributeExtents(c.available, tracks);
        // Stops the test on a wrong count, since the loop below indexes c.want by track. The
        // tolerance there is for values such as 200 / 3 that have no exact double.
        ASSERT_EQ(tracks.size(), c.want.size()) << c.what;
        for (size_t i = 0; i < tracks.size(); ++i)
            EXPECT_NEAR(tracks[i].extent, c.want[i], 1e-9) << c.what << ", track " << i;
    }
}

TEST_F(Splitters, AMinimumTakesSpaceFromTheFirstColumnsWithRoomInTheWindow)
{
    // 306 - 2 x 3 leaves 300, or 100 per column. The first needs 149 + 1 = 150 and the next column
    // has room, so it gives all 50 and the last keeps 100. The positions follow: 150 + 3 = 153 and
    // 153 + 50 + 3 = 206.
    KSplitter* splitter = Grid(306, 30, 3, 1, {{149, 10}, {10, 10}, {10, 10}});
    EXPECT_EQ(splitter->GetColumns()[0].minimal, 150) << "the cell's minimum plus one";
    EXPECT_EQ(Extents(splitter->GetColumns()), (std::vector<double>{150, 50, 100}));
    EXPECT_EQ(cells[1]->GetWindowPositionX(), 153);
    EXPECT_EQ(cells[2]->GetWindowPositionX(), 206);
}

TEST_F(Splitters, DragsStopAtBothNeighboursMinimumsAndLeaveTheOtherColumns)
{
    // 309 - 6 leaves 303, so 101 per column, and the second separator starts at 101 + 3 + 101 =
    // 205. The assertion guards the drag numbers below, which depend on this start.
    KSplitter* splitter = Grid(309, 30, 3, 1, {{10, 10}, {39, 10}, {59, 10}});
    ASSERT_EQ(Extents(splitter->GetColumns()), (std::vector<double>{101, 101, 101}));
    // Separator 1 spans 205..207; grabbed one pixel into it.
    const int32_t grab = 206;
    struct Case
    {
        int32_t to;
        double middle, last;
    };
    // The two neighbours share 202 pixels throughout, so what one loses the other gains. Each row
    // is measured from the press, not from the row before: after the stops at 0 and 300, moving to
    // 230 gives 101 + (230 - 206) = 125 and 202 - 125 = 77.
    const Case cases[] = {
        {186, 81, 121},  // moved 20 to the left
        {110, 40, 162},  // stopped at the middle column's minimum (39 + 1)
        {0, 40, 162},    // far beyond it, still there
        {300, 142, 60},  // stopped at the last column's minimum (59 + 1)
        {230, 125, 77},  // back inside
    };
    // One press serves all the cases, so the button stays down over the whole loop. Drag column 1
    // is the separator after column 1, and -1 for the row means that no row separator was hit.
    Press(grab, 15);
    EXPECT_EQ(splitter->GetDragColumn(), 1);
    EXPECT_EQ(splitter->GetDragRow(), -1);
    for (const Case& c : cases)
    {
        Move(c.to, 15);
        EXPECT_EQ(Extents(splitter->GetColumns()), (std::vector<double>{101, c.middle, c.last})) << "to " << c.to;
    }
    EXPECT_EQ(cells[2]->GetWindowPositionX(), 101 + 3 + 125 + 3);
    Release();
    EXPECT_EQ(splitter->GetDragColumn(), -1);
    Move(100, 15);
    EXPECT_EQ(splitter->GetColumns()[1].extent, 125) << "no drag after the release";
}

TEST_F(Splitters, WhenBothMinimumsCannotBeMetTheLeadingTrackKeepsItsOwn)
{
    KSplitter* splitter = Grid(103, 30, 2, 1, {{10, 10}, {10, 10}});
    // The two tracks hold 100 pixels but ask for 70 each. The leading one is raised to its 70 and
    // the other gets the remaining 30, below its own minimum, so that the sum stays 100. The list
    // is local; the grid's own columns play no part.
    KSplitter::Tracks tracks{{40, 70}, {60, 70}};
    splitter->MoveSeparator(10, 0, 3, tracks);
    EXPECT_EQ(tracks[0].extent, 70);
    EXPECT_EQ(tracks[1].extent, 30);
    // A separator index without a following track moves nothing.
    splitter->MoveSeparator(10, 1, 3, tracks);
    splitter->MoveSeparator(10, -1, 3, tracks);
    EXPECT_EQ(tracks[0].extent, 70);
    EXPECT_EQ(tracks[1].extent, 30);
}

TEST_F(Splitters, ACrossingDragsBothSeparatorsAndShowsTheSizeCursor)
{
    // Columns get (203 - 3) / 2 = 100 and rows (103 - 3) / 2 = 50, so the separators cover x
    // 100..102 and y 50..52. A point within both spans is the crossing.
    KSplitter* splitter = Grid(203, 103, 2, 2, {{10, 10}, {10, 10}, {10, 10}, {10, 10}});
    struct Case
    {
        int32_t x, y, cursor;
    };
    const Case cursors[] = {
        {101, 51, KStdCursorSize},            // the crossing
        {101, 20, KStdCursorArrowLeftRight},  // the column separator
        {20, 52, KStdCursorArrowUpDown},      // the row separator
        {20, 20, KStdCursorArrow},            // nothing: the base cursor
    };
    for (const Case& c : cursors)
        EXPECT_EQ(splitter->GetCursor(c.x, c.y, nullptr), c.cursor) << c.x << ", " << c.y;

    Press(101, 51);
    EXPECT_EQ(splitter->GetDragColumn(), 0);
    EXPECT_EQ(splitter->GetDragRow(), 0);
    // The same point gave the plain arrow a moment ago. While a drag runs, the cursor follows what
    // was grabbed and not what lies under the mouse.
    EXPECT_EQ(splitter->GetCursor(20, 20, nullptr), KStdCursorSize) << "during the drag";
    // Both axes move at once: 61 - 101 = -40 makes the columns 60 and 140, and 71 - 51 = 20 makes
    // the rows 70 and 30. The last cell then starts at 60 + 3 and 70 + 3.
    Move(61, 71);
    EXPECT_EQ(Extents(splitter->GetColumns()), (std::vector<double>{60, 140}));
    EXPECT_EQ(Extents(splitter->GetRows()), (std::vector<double>{70, 30}));
    EXPECT_EQ(cells[3]->GetWindowPositionX(), 63);
    EXPECT_EQ(cells[3]->GetWindowPositionY(), 73);
    Release();
}

TEST_F(Splitters, PressedSeparatorsInThePlainStyle)
{
    KSplitter* splitter = Grid(60, 40, 2, 2, {{5, 5}, {5, 5}, {5, 5}, {5, 5}});
    // The tracks are 57 / 2 = 28.5 wide and 37 / 2 = 18.5 high, so this point falls on the
    // crossing. The assertions make sure of it before a picture is compared; without a move the
    // layout stays put and the two pictures differ in the pressed state alone.
    Press(29, 19);
    ASSERT_EQ(splitter->GetDragColumn(), 0);
    ASSERT_EQ(splitter->GetDragRow(), 0);
    KBitmap pressed = Picture();
    KTestPictures::Check(pressed, "ui/containers", "splitter-pressed");
    Release();
    KBitmap released = Picture();
    KTestPictures::Check(released, "ui/containers", "splitter-released");
}

TEST_F(Splitters, StateWritesOneKeyPerRowAndColumnAndNothingElse)
{
    KSplitter* splitter = Grid(306, 103, 3, 2);
    KXMLItem base(KString("ControlState"));
    // The qualified call skips the splitter's override and writes what a plain panel saves.
    // Added() then leaves just the keys that the splitter contributes.
    splitter->KPanel::SaveState(&base);
    KXMLItem saved(KString("ControlState"));
    ASSERT_TRUE(splitter->SaveState(&saved));
    EXPECT_EQ(Added(base, saved), (std::set<std::string>{"columns0", "columns1", "columns2", "row0", "row1"}));
    EXPECT_EQ(KTestXML::Attr(saved, "columns1"), "100");
    EXPECT_EQ(KTestXML::Attr(saved, "row0"), "50");

    // The prefixes differ in number, "row" but "columns", and both are part of the stored format.
    // The grid has two rows, so row2 has no track to go to and is ignored.
    auto state = KTestXML::ParseXml("<s row0='10.5' row1='30' columns0='1' columns1='2' columns2='3' row2='99'/>");
    splitter->LoadState(state.get());
    EXPECT_EQ(Extents(splitter->GetRows()), (std::vector<double>{10.5, 30}));
    EXPECT_EQ(Extents(splitter->GetColumns()), (std::vector<double>{1, 2, 3})) << "loading lays nothing out";
    // The loaded 1, 2 and 3 act as weights once the layout runs: 300 pixels over a total of 6
    // gives 50, 100 and 150.
    Relayout();
    EXPECT_EQ(Extents(splitter->GetColumns()), (std::vector<double>{50, 100, 150}));
}

TEST_F(Splitters, StateValuesAreKeptFiniteAndMissingKeysKeepSixDecimals)
{
    KSplitter* splitter = Grid(100, 100, 2, 2);
    // Row 0 gets no key in the state below, so its present extent is what remains, rounded on the
    // way. Row 1 is a round number, which shows that "nan" leaves the old value as it was.
    splitter->GetRows()[0].extent = 12.345678912;
    splitter->GetRows()[1].extent = 40;
    auto state = KTestXML::ParseXml("<s row1='nan' columns0='inf' columns1='-7'/>");
    splitter->LoadState(state.get());
    EXPECT_EQ(splitter->GetRows()[0].extent, 12.345679) << "missing: six decimals";
    EXPECT_EQ(splitter->GetRows()[1].extent, 40) << "not a number: kept";
    EXPECT_EQ(splitter->GetColumns()[0].extent, KSplitter::MaxExtent);
    EXPECT_EQ(splitter->GetColumns()[1].extent, 0);
    // Loading bounds the values, from 0 to MaxExtent, and the layout then turns them into pixels
    // within the 100 - 3 = 97 available. Even the column loaded as 0 comes out with at least 1.
    Relayout();
    for (const KSplitter::Track& t : splitter->GetColumns())
        EXPECT_TRUE(std::isfinite(t.extent) && t.extent >= 1 && t.extent <= 97);
}

TEST_F(Splitters, DescriptionsFillTheCellsRowByRow)
{
    Window(203, 103);
    // Three panels for four cells: the fourth cell keeps a null object and a least size of 1 x 1,
    // while a column outside the grid gives no cell at all. Callers have to tell these two answers
    // apart.
    Load("<w><splitter id='s' columns='2' rows='2' background='1'>"
         "<panel id='a'/><panel id='b'/><panel id='c'/></splitter></w>");
    auto* splitter = dynamic_cast<KSplitter*>(Find("s"));
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->GetControlType(), KControlTypeControl);
    ASSERT_EQ(splitter->GetColumnCount(), 2);
    ASSERT_EQ(splitter->GetRowCount(), 2);
    EXPECT_EQ(splitter->GetCell(0, 0)->object, Find("a"));
    EXPECT_EQ(splitter->GetCell(1, 0)->object, Find("b"));
    EXPECT_EQ(splitter->GetCell(0, 1)->object, Find("c"));
    const KSplitter::Cell* empty = splitter->GetCell(1, 1);
    EXPECT_EQ(empty->object, nullptr);
    EXPECT_EQ(empty->minWidth, 1);
    EXPECT_EQ(empty->minHeight, 1);
    EXPECT_EQ(splitter->GetCell(2, 0), nullptr);
}

TEST_F(Splitters, DescribedCountsAreBounded)
{
    struct Case
    {
        const char* columns;
        int32_t want;
    };
    // Described counts end up between 1 and MaxTracks, and text that is no number counts as 1. The
    // last entry is too large even for 64 bits and must end at the upper bound, not wrap round to
    // some small or negative count.
    const Case cases[] = {{"3", 3},
                          {"0", 1},
                          {"-5", 1},
                          {"abc", 1},
                          {"100000", KSplitter::MaxTracks},
                          {"99999999999999999999", KSplitter::MaxTracks}};
    Window(100, 100);
    for (const Case& c : cases)
    {
        auto* splitter = new KSplitter(TheWindow(), KString("s"), false);
        auto element = KTestXML::ParseXml(std::string("<splitter columns='") + c.columns + "' rows='" + c.columns +
                                          "' background='0'/>");
        splitter->LoadFromXml(element.get());
        EXPECT_EQ(splitter->GetColumnCount(), c.want) << c.columns;
        EXPECT_EQ(splitter->GetRowCount(), c.want) << c.columns;
        EXPECT_EQ(splitter->GetControlType(), KControlTypeNoBackground);
        int32_t w = 0, h = 0;
        splitter->GetMinimalSize(w, h);
        // An empty column needs its cell's 1 plus one more pixel, and separators stand just
        // between columns: for 3 columns that is 3 x 2 + 2 x 3 = 12.
        EXPECT_EQ(w, c.want * 2 + (c.want - 1) * 3) << c.columns;
        delete splitter;
    }
    auto* splitter = new KSplitter(TheWindow(), KString("s"), false);
    // Set from code, a negative count becomes 0, where a description gives at least 1. With no
    // columns the least width must be 0; the formula used above would give -3.
    splitter->SetDimensions(-1, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(splitter->GetColumnCount(), 0);
    EXPECT_EQ(splitter->GetRowCount(), KSplitter::MaxTracks);
    int32_t w = -1, h = -1;
    splitter->GetMinimalSize(w, h);
    EXPECT_EQ(w, 0);
    delete splitter;
}

TEST_F(Splitters, NewDimensionsOfAnOpenSplitterAreLaidOutAtOnce)
{
    KSplitter* splitter = Grid(306, 40, 2, 1, {{10, 10}, {10, 10}});
    ASSERT_EQ(Extents(splitter->GetColumns()), (std::vector<double>{151.5, 151.5}));
    // The present extents carry on as weights and a new column joins with 100, so the total is
    // 403. Two separators now leave 306 - 6 = 300 pixels to share.
    splitter->SetDimensions(3, 1);
    Pump();
    EXPECT_EQ(splitter->GetCell(2, 0)->object, nullptr);
    EXPECT_EQ(splitter->GetCell(2, 0)->minWidth, 1);
    // 151.5, 151.5 and the new weight 100 share 300 pixels.
    const std::vector<double> extents = Extents(splitter->GetColumns());
    ASSERT_EQ(extents.size(), 3u);
    EXPECT_NEAR(extents[0], 300 * 151.5 / 403, 1e-9);
    // Written as 403.0 because the other operands are integers: 300 * 100 / 403 would be cut to 74
    // instead of about 74.44.
    EXPECT_NEAR(extents[2], 300 * 100 / 403.0, 1e-9);
    EXPECT_EQ(splitter->GetCell(1, 0)->object, cells[1]) << "the old cells stay";
}

TEST_F(Splitters, RandomGridsStatesAndDragsKeepEveryExtentFiniteAndInside)
{
    // Texts for stored extents: not finite, huge, negative, empty or no number at all. The calls
    // pick(11) below rely on the number of entries here, so the two must change together.
    const char* texts[] = {"nan", "inf", "-inf", "1e308", "-1e308", "0", "-3", "17.25", "1e9", "", "x"};
    // A fixed seed makes a run repeatable, and the step number in the failure messages tells how
    // far to go.
    std::mt19937 rng(20261229);
    auto pick = [&rng](int32_t n) { return int32_t(rng() % uint32_t(n)); };
    KSplitter* splitter = Grid(200, 150, 2, 2, {{10, 10}, {30, 5}, {5, 40}, {10, 10}});
    for (int step = 0; step < 200; ++step)
    {
        switch (pick(4))
        {
        // Counts run from 0 to 5, so grids without rows or columns come up too, and later steps
        // have to cope with them.
        case 0: splitter->SetDimensions(pick(6), pick(6)); break;
        case 1:
        {
            std::string xml = "<s";
            // Six keys for each direction are at least as many as the tracks that SetDimensions()
            // can make here, so some states name tracks that do not exist.
            for (int i = 0; i < 6; ++i)
                xml += " row" + std::to_string(i) + "='" + texts[pick(11)] + "' columns" + std::to_string(i) + "='" +
                       texts[pick(11)] + "'";
            auto state = KTestXML::ParseXml(xml + "/>");
            splitter->LoadState(state.get());
            break;
        }
        case 2:
            Press(pick(200), pick(150));
            // The targets run from -30 to 229 across and -30 to 179 down, which takes some drags
            // outside the window.
            Move(pick(260) - 30, pick(210) - 30);
            Release();
            break;
        default: Resize(1 + pick(300), 1 + pick(300)); break;
        }
        Relayout();
        const int32_t width = splitter->GetEffectiveWidth(), height = splitter->GetEffectiveHeight();
        // Checks each extent by itself, not their sum. The bound is at least 1 because a track may
        // keep 1 pixel even where the splitter has no room left.
        for (const KSplitter::Track& t : splitter->GetColumns())
            ASSERT_TRUE(std::isfinite(t.extent) && t.extent >= 0 && t.extent <= std::max(width, 1))
                << "step " << step << ": " << t.extent;
        for (const KSplitter::Track& t : splitter->GetRows())
            ASSERT_TRUE(std::isfinite(t.extent) && t.extent >= 0 && t.extent <= std::max(height, 1))
                << "step " << step << ": " << t.extent;
    }
}

TEST_F(Splitters, ADeletedCellControlIsForgotten)
{
    KSplitter* splitter = Grid(203, 40, 2, 1, {{10, 10}, {10, 10}});
    // The panel is deleted behind the splitter's back. The cell must drop its pointer and fall
    // back to the least size of an empty cell, or the next layout would use a dead control. From
    // here on cells[1] dangles and is not used again.
    delete cells[1];
    Relayout();
    EXPECT_EQ(splitter->GetCell(1, 0)->object, nullptr);
    EXPECT_EQ(splitter->GetCell(1, 0)->minWidth, 1);
}

TEST_F(Splitters, StretchFollowsTheVisibleCellControls)
{
    KSplitter* splitter = Grid(203, 40, 2, 1, {{10, 10}, {10, 10}});
    EXPECT_EQ(splitter->GetStretchFlags(), 3);
    // The flags combine what the visible cells want. A first ratio of 0 in both cells clears the 1
    // of the initial 3, and the 2 remains through the second ratio of the first cell alone; hiding
    // that cell leaves nothing that stretches.
    cells[0]->SetLayoutRatio(0, 100);
    cells[1]->SetLayoutRatio(0, 0);
    EXPECT_EQ(splitter->GetStretchFlags(), 2);
    cells[0]->SetVisibleFlag(false);
    EXPECT_EQ(splitter->GetStretchFlags(), 0);
}

TEST_F(Splitters, HelpNamesTheControlAndItsTwoGestures)
{
    // One cell has no separators, yet the help is the same, as it describes the control and not
    // its present state. Texts are compared whole, including the trailing space and the markup.
    KSplitter* splitter = Grid(100, 100, 1, 1);
    EXPECT_TRUE(splitter->HasHelp());
    KXMLItem help(KString("help"));
    splitter->GetHelpText(&help);
    EXPECT_EQ(KTestXML::Attr(help, "controlname"), "Splitter");
    EXPECT_EQ(KTestXML::Attr(help, "control"),
              "Splitter is typically used to subdivide an area between multiple editors. ");
    ASSERT_EQ(help.GetSubItemCount(), 2);
    EXPECT_EQ(help.GetSubItemAt(0)->GetText().ToUTF8(),
              "<control>Drag a separator</control> to resize a row or column.");
    EXPECT_EQ(help.GetSubItemAt(1)->GetText().ToUTF8(),
              "<control>Drag a crossing of two separators</control> to resize all affected rows and columns.");
}

}  // namespace
