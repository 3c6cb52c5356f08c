/*
 * Checks the axis texts, scale ranges and painted marks that the analyser's display gives its
 * graph editor. Each test goes through MakeWith(), which applies the analyser settings, builds a
 * display with the chosen options and puts its editor into a window. The tests then read the
 * editor's formatters and the axis marks, or compare pictures. Changed settings reach the
 * secondary scale through Apply() followed by a paint.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "KAnalyzerDisplayHost.h"
#include "common/KTestAxes.h"
#include "plugin/KUnitText.h"

namespace
{
using KTestAnalyzerDisplay::Fixture;

// log10 of 20 and of 20000, three decades apart; the position of the 1 kHz mark below is divided
// by that span.
constexpr double LowestLog = 1.3010299956639813;
constexpr double HighestLog = 4.301029995663981;

class AnalyzerDisplayAxes : public Fixture
{
protected:
    // The display with the options, in a window of its own (no equalizer graphs).
    void MakeWith(uint32_t options)
    {
        // The analyser is configured before the display is built over it, and the options are set
        // before CreateCustomGraphEditor() so that they are in place when the editor is made.
        SetUpEffect();
        Apply();
        display = std::make_unique<KAnalyzerDisplay>(effect->analyzer);
        display->options = options;
        KWindow* window = Window(400, 300);
        editor = display->CreateCustomGraphEditor(window);
        window->SetClientControl(editor);
        Relayout();
    }
    std::string Text(const KString& s) { return s.ToUTF8(); }
};

TEST_F(AnalyzerDisplayAxes, OwnAxesShowFrequenciesAndLevels)
{
    MakeWith(KAnalyzerDisplay::OptionOwnAxes);
    EXPECT_DOUBLE_EQ(editor->minX, LowestLog);
    EXPECT_DOUBLE_EQ(editor->maxX, HighestLog);
    EXPECT_DOUBLE_EQ(editor->minY, effect->analyzer.bottomLevel);
    EXPECT_DOUBLE_EQ(editor->maxY, 0.0);
    EXPECT_EQ(Text(editor->FormatX(3.0)), Text(KFormatFrequencyFromLog(3.0)));
    EXPECT_EQ(Text(editor->FormatY(-12.5)), "-12.50 dB");
    EXPECT_EQ(Text(editor->FormatY(3.0)), "+3.00 dB");
    // Three lines: the frequency, its note, the level.
    EXPECT_EQ(Text(editor->FormatPoint(std::log10(440.0), -6.0)),
              Text(KFormatFrequency(440.0)) + "\n" + Text(KFormatNoteFromFrequency(440.0)) + "\n-6.00 dB");
    EXPECT_FALSE(editor->HasOption(KGraphEditor::OptionRightLabels));
    // The frequency axis marks 20 Hz at 0, 1 kHz at its place and 20 kHz at 1.
    const std::string marks = KTestAxes::Marks(display->FrequencyAxis());
    // rfind() with start 0 finds the text only at the very beginning. A mark is written as its
    // label, an @ and its position from 0 to 1.
    EXPECT_EQ(marks.rfind("20@0 ", 0), 0u) << marks;
    char kilo[64];
    // 1 kHz lies at (3 - 1.30103) / 3 = 0.566323 of the axis; %g prints six significant digits.
    std::snprintf(kilo, sizeof kilo, "1k@%g", (3.0 - LowestLog) / 3.0);
    EXPECT_NE(marks.find(kilo), std::string::npos) << marks;
    EXPECT_NE(marks.find("20k@1"), std::string::npos) << marks;
}

TEST_F(AnalyzerDisplayAxes, TheSecondaryScaleRunsFromTheResolutionToZeroDb)
{
    MakeWith(KAnalyzerDisplay::OptionSecondaryScale);
    EXPECT_TRUE(editor->HasOption(KGraphEditor::OptionRightLabels));
    EXPECT_EQ(Text(editor->FormatRightY(-30.0)), "-30.00 dB");
    // The x texts stay the editor's own.
    EXPECT_NE(Text(editor->FormatX(3.0)), Text(KFormatFrequencyFromLog(3.0)));
    struct Case
    {
        int32_t resolutiondB;
        // Marks stand on multiples of 10 dB, at (level - resolution) / -resolution. For -95 the
        // lowest is -90 dB at 5 / 95 = 0.0526316, and the end of the scale itself has no mark.
        const char* marks;
    } cases[] = {{-60, "-60 dB@0 -50 dB@0.166667 -40 dB@0.333333 -30 dB@0.5 -20 dB@0.666667 -10 dB@0.833333 0 dB@1"},
                 {-30, "-30 dB@0 -20 dB@0.333333 -10 dB@0.666667 0 dB@1"},
                 {-95, "-90 dB@0.0526316 -80 dB@0.157895 -70 dB@0.263158 -60 dB@0.368421 -50 dB@0.473684 "
                       "-40 dB@0.578947 -30 dB@0.684211 -20 dB@0.789474 -10 dB@0.894737 0 dB@1"}};
    for (const Case& c : cases)
    {
        effect->analyzer.ResolutiondB = c.resolutiondB;
        Apply();
        Picture();  // the paint brings the scale up to date
        EXPECT_DOUBLE_EQ(editor->minY2, double(c.resolutiondB)) << c.resolutiondB;
        EXPECT_DOUBLE_EQ(editor->maxY2, 0.0) << c.resolutiondB;
        EXPECT_EQ(KTestAxes::Marks(display->LevelAxis()), c.marks) << c.resolutiondB;
    }
}

TEST_F(AnalyzerDisplayAxes, TheEditorKeepsNoRendererOfADisplayThatLeft)
{
    MakeWith(KAnalyzerDisplay::OptionOwnAxes | KAnalyzerDisplay::OptionSecondaryScale);
    const KBitmap with = Picture();
    // The display still exists for this picture, which serves as the reference for the one taken
    // after its destruction.
    display->Detach();
    const KBitmap without = Picture();
    // Another picture with the display gone: the editor paints its plain grid, not freed marks.
    display.reset();
    const KBitmap gone = Picture();
    ASSERT_EQ(without.GetWidth(), gone.GetWidth());
    bool same = true, differs = false;
    for (int32_t y = 0; y < gone.GetHeight(); ++y)
        for (int32_t x = 0; x < gone.GetWidth(); ++x)
        {
            // Both results are needed: equal pictures after Detach() would prove little if the
            // axes had not been painted before it.
            same = same && without.At(x, y) == gone.At(x, y);
            differs = differs || with.At(x, y) != without.At(x, y);
        }
    EXPECT_TRUE(same);
    EXPECT_TRUE(differs) << "the display's axes were on screen";
}

}  // namespace
