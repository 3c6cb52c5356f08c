// The vertical line graph: drawn as one column of its colour across the plot at its position, and
// moved by a left drag that stores the position held to 0..1 and fires the change event.
#include <gtest/gtest.h>

#include "common/KTestWidgetWindow.h"
#include "ui/editors/KGraphEditor.h"
#include "ui/editors/KLineGraphVertical.h"

namespace
{

// Keeps the sender of each notification in order, so a test can check both how many events fired
// and who sent the last one.
struct ChangeLog : KEventTarget
{
    void On(KOnNotifyParams* params) { senders.push_back(params->sender); }
    std::vector<KObject*> senders;
};

class LineGraph : public KTestWidgets::Fixture
{
protected:
    void SetUp() override
    {
        KTestWidgets::Fixture::SetUp();
        KWindow* window = Window(320, 200);
        editor = new KGraphEditor(window, KString("graph"));
        editor->SetOption(KGraphEditor::OptionShowZoomerX, false);
        editor->SetOption(KGraphEditor::OptionShowZoomerY, false);
        {
            // The exclusive tree lock is held only while the client control is exchanged; the rest
            // of the setup runs outside it.
            KControl::TreeLock guard(window, KControl::TreeLockExclusive);
            window->SetClientControl(editor);
        }
        line.colorIndex = 5;
        // The line is bound to the address of position, so a test moves the line by writing the
        // variable and repainting, and a drag writes back into the same variable.
        line.SetValue(&position);
        line.changeEvent.AddHandler(&changes, &ChangeLog::On);
        editor->AddGraph(&line, true);
        Relayout();
    }
    void TearDown() override
    {
        // The line is a member of the fixture and the editor was only handed its address, so it is
        // taken out before the base class tears the window down.
        editor->RemoveGraph(&line);
        KTestWidgets::Fixture::TearDown();
    }

    KGraphEditor* editor = nullptr;
    KLineGraphVertical line;
    double position = 0.3;
    ChangeLog changes;
};

}  // namespace

TEST_F(LineGraph, TheLineIsOneColumnOfItsColourAcrossThePlot)
{
    for (double at : {0.3, 0.0, 1.0, 0.777})
    {
        SCOPED_TRACE(at);
        position = at;
        editor->Invalidate();
        Pump();
        const KBitmap with = Picture(editor);
        // With no value bound the line is not drawn, so this second picture is the plain
        // background. Comparing the two isolates the line's pixels without knowing what else the
        // editor paints.
        line.SetValue(nullptr);
        editor->Invalidate();
        Pump();
        const KBitmap without = Picture(editor);
        line.SetValue(&position);

        const KRect plot = editor->plotRect;
        const int32_t x = KLineGraphVertical::XFromPosition(editor, at);
        // The position is rounded to the nearest column. Over a span of 100 pixels, 0.777 gives
        // floor(77.7 + 0.5) = 78.
        EXPECT_EQ(x, plot.left + int32_t(std::floor(at * (plot.right - plot.left) + 0.5)));
        KColor colour = 0;
        line.GetDrawColor(colour, editor, nullptr);
        ASSERT_EQ(with.GetWidth(), without.GetWidth());
        int32_t changed = 0;
        for (int32_t py = 0; py < with.GetHeight(); ++py)
            for (int32_t px = 0; px < with.GetWidth(); ++px)
                if (with.At(px, py) != without.At(px, py))
                {
                    ++changed;
                    EXPECT_EQ(px, x) << "only the line's column changes";
                    EXPECT_GE(py, plot.top);
                    EXPECT_LE(py, plot.bottom);
                    // Only an opaque colour reaches the picture unchanged; a translucent one is
                    // mixed with the background and cannot be compared directly.
                    if ((colour >> 24) == 255)
                    {
                        EXPECT_EQ(with.At(px, py), colour) << px << ", " << py;
                    }
                }
        // Only pixels that differ are counted, so a row whose background already has the line's
        // colour is missed. Half the plot's height is therefore enough.
        EXPECT_GE(changed, (plot.bottom - plot.top + 1) / 2) << "the column runs across the plot";
    }
}

TEST_F(LineGraph, ALeftDragMovesTheLineAndFiresTheChangeHeldToTheRange)
{
    const KRect plot = editor->plotRect;
    const int32_t y = (plot.top + plot.bottom) / 2;
    // Plot coordinates are relative to the editor while input goes to the window, so the editor's
    // origin is added to each point.
    const KPoint origin = WindowOrigin(editor);
    const struct
    {
        int32_t x;
        double expected;
    } moves[] = {{plot.left + (plot.right - plot.left) / 4, 0.25},
                 {plot.right - (plot.right - plot.left) / 10, 0.9},
                 {plot.right + 3, 1.0},
                 {plot.left - 20, 0.0}};
    Press(origin.x + KLineGraphVertical::XFromPosition(editor, position), origin.y + y);
    EXPECT_EQ(changes.senders.size(), 1u) << "the press itself places the line";
    for (const auto& m : moves)
    {
        SCOPED_TRACE(m.x);
        const size_t before = changes.senders.size();
        Move(origin.x + m.x, origin.y + y, KTestWidgets::NoModifiers);
        // The target columns come from integer divisions and the position from whole pixels, so a
        // deviation of one and a half pixels is allowed.
        EXPECT_NEAR(position, m.expected, 1.5 / (plot.right - plot.left));
        EXPECT_GE(position, 0.0);
        EXPECT_LE(position, 1.0);
        // Each move fires exactly one event, including the two whose pointer is outside the plot
        // and whose position is held at 1 or 0. The sender is the editor, not the line.
        ASSERT_EQ(changes.senders.size(), before + 1);
        EXPECT_EQ(changes.senders.back(), editor);
    }
    Release();
    // The last drag step left the position at 0, so a move or press wrongly taken at plot.left +
    // 40 would show as a different value.
    const double left = position;
    const size_t fired = changes.senders.size();
    Move(origin.x + plot.left + 40, origin.y + y);
    EXPECT_EQ(position, left) << "moves after the release leave the line";
    EXPECT_EQ(changes.senders.size(), fired);
    // A press outside the plot does not take the line.
    Press(origin.x + plot.left + 40, origin.y + plot.bottom + 3);
    Release();
    EXPECT_EQ(position, left);
}

TEST(LineGraphPositions, WithoutAnEditorEveryPositionIsTheStart)
{
    // Both conversions need the editor's plot, so a null editor gives 0 whatever the input.
    EXPECT_EQ(KLineGraphVertical::PositionFromX(nullptr, 10), 0.0);
    EXPECT_EQ(KLineGraphVertical::XFromPosition(nullptr, 0.5), 0);
}
