// The equalizer's frequency lines: log10 Hz placed on the 20 Hz .. 20 kHz axis, a press within
// 3 pixels takes the line (4 does not), drags store the value under the pointer held to the range
// and post the change, the cursor is the left-right arrow near the line.
#include <gtest/gtest.h>

#include "common/KTestPictures.h"
#include "equalizer/shapes/KShapesHost.h"

using namespace KShapesTests;

namespace
{

// Keeps the sender of each notification in arrival order, so the list's length counts the changes
// and its last entry tells who sent the latest.
struct ChangeLog : KEventTarget
{
    void On(KOnNotifyParams* params) { senders.push_back(params->sender); }
    std::vector<KObject*> senders;
};

class FrequencyLine : public Host
{
protected:
    void SetUp() override
    {
        Host::SetUp();
        MakeEditor(320, 160);
        line.SetValue(&value);
        line.changeEvent.AddHandler(&changes, &ChangeLog::On);
        Show(line);
        // Show lays the window out again, so the plot rectangle and the window origin are read
        // only after it; read earlier they could be stale.
        plot = editor->plotRect;
        origin = WindowOrigin(editor);
    }
    int32_t Column(double v) const
    {
        // Nearest column, halves up. The press test truncates the same quotient, so this may lie
        // one column further right; the drag test's press at Column(value) + 2 is thus at most 3
        // from the truncated column and still takes the line.
        return plot.left + int32_t(std::floor((v - LogMin) / 3.0 * double(plot.right - plot.left) + 0.5));
    }

    KLineGraphVerticalLogFrequency line;
    // log10 of 1000 Hz, which lies (3 - 1.301) / 3, about 0.566, of the way along the axis.
    double value = 3.0;
    ChangeLog changes;
    KRect plot;
    KPoint origin;
};

}  // namespace

TEST(FrequencyLinePositions, LogFrequencyMapsOntoTheUnitAxisAndBackHeld)
{
    KLineGraphVerticalLogFrequency line;
    const struct
    {
        // The last two values lie off the axis and must be held to its ends instead of giving
        // positions below 0 or above 1.
        double value, position;
    } table[] = {{LogMin, 0.0}, {4.301029995663981, 1.0}, {LogMin + 1.5, 0.5}, {0.0, 0.0}, {9.0, 1.0}};
    for (const auto& t : table)
        EXPECT_NEAR(line.ValueToPosition(t.value), t.position, 1e-15) << t.value;
    EXPECT_NEAR(line.PositionToValue(0.5), LogMin + 1.5, 1e-15);
    EXPECT_EQ(line.PositionToValue(-1.0), LogMin);
    EXPECT_EQ(line.PositionToValue(2.0), 4.301029995663981);
    KLineGraphBase plain;
    EXPECT_EQ(plain.ValueToPosition(0.25), 0.25);
    EXPECT_EQ(plain.PositionToValue(0.75), 0.75);
}

TEST_F(FrequencyLine, APressWithinThreePixelsTakesTheLineAndFourDoesNot)
{
    // The hit test takes the line's column truncated.
    const int32_t x = int32_t((value - LogMin) / 3.0 * double(plot.right - plot.left)) + plot.left;
    const int32_t y = (plot.top + plot.bottom) / 2;
    const struct
    {
        int32_t dx;
        bool takes;
    } presses[] = {{4, false}, {-4, false}, {3, true}, {-3, true}, {0, true}};
    for (const auto& p : presses)
    {
        SCOPED_TRACE(p.dx);
        EXPECT_EQ(line.GetCursor(editor, x + p.dx, y, 0), p.takes ? 12 : -1);
        Press(origin.x + x + p.dx, origin.y + y);
        EXPECT_EQ(line.IsDragging(), p.takes);
        Release();
        EXPECT_FALSE(line.IsDragging());
        EXPECT_EQ(value, 3.0) << "a press alone moves nothing";
    }
}

TEST_F(FrequencyLine, DragsStoreTheValueUnderThePointerHeldToTheRange)
{
    const int32_t y = (plot.top + plot.bottom) / 2;
    const double width = double(plot.right - plot.left);
    Press(origin.x + Column(value) + 2, origin.y + y);
    ASSERT_TRUE(line.IsDragging());
    // The steps jump between the ends, so each one changes the value and must post once; a pointer
    // 3 pixels outside the plot gives the same value as the edge itself.
    const struct
    {
        int32_t x;
        double value;
    } moves[] = {
        {plot.left + (plot.right - plot.left) / 4, LogMin + 3.0 * double((plot.right - plot.left) / 4) / width},
        {plot.right + 3, 4.301029995663981},
        {plot.left - 3, LogMin},
        {plot.right, 4.301029995663981},
        {plot.left, LogMin}};
    for (const auto& m : moves)
    {
        SCOPED_TRACE(m.x);
        const size_t before = changes.senders.size();
        EXPECT_EQ(line.GetCursor(editor, m.x + 100, y, 0), 12) << "the drag keeps its cursor";
        Move(origin.x + m.x, origin.y + y);
        EXPECT_NEAR(value, m.value, 1e-12);
        Pump();
        ASSERT_EQ(changes.senders.size(), before + 1) << "one posted change per step";
        EXPECT_EQ(changes.senders.back(), editor);
    }
    Release();
    // After the release a move must store nothing, so the value stays at the last step's left end.
    Move(origin.x + plot.left + 60, origin.y + y);
    Pump();
    EXPECT_EQ(value, LogMin);
}

TEST_F(FrequencyLine, LinesAtBothEdgesPicture)
{
    KLineGraphVerticalLogFrequency right;
    double top = 4.301029995663981;
    right.SetValue(&top);
    right.SetHighlighted(true);
    // Own opaque colours, so the picture shows the lines well.
    line.color = 0xFFD02020u;
    right.color = 0xFF2040D0u;
    Show(right);
    value = LogMin;
    KBitmap picture = Repaint();
    // Each line lies in its edge column; the highlighted one also on the column inside it.
    const int32_t y = (plot.top + plot.bottom) / 2;
    // Without a value neither line should be drawn, which gives the bare plot to compare the
    // columns against.
    line.SetValue(nullptr);
    right.SetValue(nullptr);
    const KBitmap empty = Repaint();
    EXPECT_NE(picture.At(plot.left, y), empty.At(plot.left, y));
    EXPECT_EQ(picture.At(plot.left + 1, y), empty.At(plot.left + 1, y));
    EXPECT_NE(picture.At(plot.right, y), empty.At(plot.right, y));
    EXPECT_NE(picture.At(plot.right - 1, y), empty.At(plot.right - 1, y));
    EXPECT_EQ(picture.At(plot.right - 2, y), empty.At(plot.right - 2, y));
    KTestPictures::Check(picture, "equalizer/shapes", "lines-at-both-edges");
    // The graph is a local that dies before TearDown runs, and the editor still lists it until it
    // is removed here.
    editor->RemoveGraph(&right);
}
