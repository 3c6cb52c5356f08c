// The marks each axis renderer makes: their labels, positions and minor positions, and the empty
// list for a step of 0 or less and for an empty or reversed range.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/KAxisRenderers.h"

namespace
{

struct Mark
{
    std::string label;
    double value;
    // The compact label's text, "-" when the mark has none.
    std::string compact;
};

std::vector<Mark> MarksOf(const KAxisRendererList& renderer)
{
    std::vector<Mark> out;
    for (const KAxisMark* mark : renderer.GetMarks())
        out.push_back(Mark{mark->content->text.ToUTF8(), mark->value,
                           mark->compactContent.IsNull() ? std::string("-") : mark->compactContent->text.ToUTF8()});
    return out;
}

size_t MinorCount(const KAxisRendererList& renderer)
{
    size_t n = 0;
    for (const KAxisMark* mark : renderer.GetMarks())
        n += mark->subValues.size();
    return n;
}

TEST(AxisRenderers, VolumedBMarksSilenceThenEverySixdBOnASquareRootScale)
{
    KAxisRendererVolumedB renderer(0);
    const auto marks = MarksOf(renderer);
    ASSERT_EQ(marks.size(), 22u);
    EXPECT_EQ(marks[0].label, "silence");
    EXPECT_EQ(marks[0].value, 0.0);
    EXPECT_EQ(marks[1].label, "-120 dB");
    EXPECT_NEAR(marks[1].value, 0.001, 1e-15);
    EXPECT_EQ(marks[20].label, "-6 dB");
    EXPECT_NEAR(marks[20].value, std::sqrt(std::pow(10.0, -6.0 / 20.0)), 1e-15);
    EXPECT_NEAR(marks[20].value, 0.708, 0.001);
    EXPECT_EQ(marks[21].label, "0 dB");
    EXPECT_EQ(marks[21].value, 1.0);
    // The marks shorten to their numbers for a narrow axis, "silence" to minus infinity.
    EXPECT_EQ(marks[0].compact, "-\xE2\x88\x9E");
    EXPECT_EQ(marks[1].compact, "-120");
    EXPECT_EQ(marks[20].compact, "-6");
    EXPECT_EQ(marks[21].compact, "0");
    EXPECT_TRUE(renderer.GetGridForHidden());
    for (const KAxisMark* mark : renderer.GetMarks())
        EXPECT_EQ(mark->content->textFormat, KContentDataRef::ValueDisplayWord);

    // Relative to a higher top: 0 dB of a +12 dB scale sits at sqrt(10^(-12/20)).
    KAxisRendererVolumedB raised(12);
    const auto up = MarksOf(raised);
    ASSERT_EQ(up.size(), 24u);
    EXPECT_EQ(up[21].label, "0 dB");
    EXPECT_NEAR(up[21].value, std::sqrt(std::pow(10.0, -12.0 / 20.0)), 1e-15);
    EXPECT_EQ(up.back().label, "12 dB");
    EXPECT_NEAR(up.back().value, 1.0, 1e-15);

    // A top below -120 dB leaves only "silence"; a top off the 6 dB grid stops below it.
    EXPECT_EQ(MarksOf(KAxisRendererVolumedB(-121)).size(), 1u);
    const auto odd = MarksOf(KAxisRendererVolumedB(-1));
    EXPECT_EQ(odd.back().label, "-6 dB");
    EXPECT_NEAR(odd.back().value, std::sqrt(std::pow(10.0, -5.0 / 20.0)), 1e-15);
}

TEST(AxisRenderers, VolumedBValuesRunsThroughZeroAndEndsAtOne)
{
    struct Case
    {
        const char* name;
        double a, b;
        int32_t step;
        bool unit;
        std::vector<std::string> labels;
    };
    const std::vector<Case> cases = {
        {"-24.4 to 12, step 6", -24.4, 12, 6, true, {"-24 dB", "-18 dB", "-12 dB", "-6 dB", "0 dB", "6 dB", "12 dB"}},
        {"-25 starts on -24", -25, 0, 6, false, {"-24", "-18", "-12", "-6", "0"}},
        {"halves go up", -3.5, 2.5, 1, false, {"-3", "-2", "-1", "0", "1", "2", "3"}},
        {"above zero, not moved", 3.4, 10, 3, false, {"3", "6", "9"}},
        {"below zero, not moved", -20, -2, 8, false, {"-20", "-12", "-4"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KAxisRendererVolumedBValues renderer(c.a, c.b, c.step, c.unit);
        const auto marks = MarksOf(renderer);
        ASSERT_EQ(marks.size(), c.labels.size());
        for (size_t i = 0; i < marks.size(); ++i)
        {
            EXPECT_EQ(marks[i].label, c.labels[i]);
            // With the unit the compact label is the number alone; without it there is none.
            const std::string number = c.labels[i].substr(0, c.labels[i].find(' '));
            EXPECT_EQ(marks[i].compact, c.unit ? number : std::string("-"));
        }
        EXPECT_FALSE(renderer.GetGridForHidden());
    }
    KAxisRendererVolumedBValues renderer(-24.4, 12, 6, true);
    const auto marks = MarksOf(renderer);
    EXPECT_EQ(marks.back().value, 1.0);
    EXPECT_DOUBLE_EQ(marks[0].value, (-24 + 24.4) / 36.4);
    EXPECT_DOUBLE_EQ(marks[4].value, 24.4 / 36.4);

    // A new range replaces the marks.
    renderer.SetRange(0, 10, 5, false);
    const auto replaced = MarksOf(renderer);
    ASSERT_EQ(replaced.size(), 3u);
    EXPECT_EQ(replaced[1].label, "5");
    EXPECT_DOUBLE_EQ(replaced[1].value, 0.5);
    // The last step's own position when the maximum is off the step: 10 of 0..11 is not 1.
    renderer.SetRange(0, 11, 5, false);
    EXPECT_DOUBLE_EQ(MarksOf(renderer).back().value, 10.0 / 11.0);
}

TEST(AxisRenderers, FrequencyLogMarksTheMainFrequenciesWithMinorSubdivisions)
{
    KAxisRendererFrequencyLog renderer(std::log10(20.0), std::log10(20000.0));
    const auto marks = MarksOf(renderer);
    const std::vector<std::string> labels = {"20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"};
    ASSERT_EQ(marks.size(), labels.size());
    for (size_t i = 0; i < marks.size(); ++i)
        EXPECT_EQ(marks[i].label, labels[i]);
    EXPECT_NEAR(marks.front().value, 0.0, 1e-12);
    EXPECT_NEAR(marks.back().value, 1.0, 1e-12);
    EXPECT_NEAR(marks[5].value, (3.0 - std::log10(20.0)) / 3.0, 1e-12);
    EXPECT_EQ(MinorCount(renderer), 18u);
    EXPECT_TRUE(renderer.GetGridForHidden());
    // 30 and 40 Hz after 20 Hz; 60 to 90 Hz after 50 Hz; none after 100 Hz and none after 20 kHz.
    const auto& m = renderer.GetMarks();
    auto at = [](double f) { return (std::log10(f) - std::log10(20.0)) / 3.0; };
    ASSERT_EQ(m[0]->subValues.size(), 2u);
    EXPECT_NEAR(m[0]->subValues[0], at(30), 1e-12);
    EXPECT_NEAR(m[0]->subValues[1], at(40), 1e-12);
    ASSERT_EQ(m[1]->subValues.size(), 4u);
    EXPECT_NEAR(m[1]->subValues[3], at(90), 1e-12);
    EXPECT_TRUE(m[2]->subValues.empty());
    EXPECT_TRUE(m[9]->subValues.empty());

    // A narrower range keeps the main frequencies inside it; their minor positions may pass its
    // end (90 Hz beyond 60 Hz), those of frequencies outside it do not come.
    KAxisRendererFrequencyLog narrow(std::log10(30.0), std::log10(60.0));
    ASSERT_EQ(narrow.GetMarks().Count(), 1);
    EXPECT_EQ(narrow.GetMarks()[0]->content->text.ToUTF8(), "50");
    ASSERT_EQ(narrow.GetMarks()[0]->subValues.size(), 4u);
    EXPECT_GT(narrow.GetMarks()[0]->subValues[3], 1.0);
}

TEST(AxisRenderers, PercentsAndIntegersLabelEveryStep)
{
    KAxisRendererPercents percents(0, 100, 25);
    const auto p = MarksOf(percents);
    const std::vector<std::string> labels = {"0%", "25%", "50%", "75%", "100%"};
    ASSERT_EQ(p.size(), labels.size());
    for (size_t i = 0; i < p.size(); ++i)
    {
        EXPECT_EQ(p[i].label, labels[i]);
        EXPECT_DOUBLE_EQ(p[i].value, 0.25 * double(i));
    }
    KAxisRendererIntegers integers(3, 10, 3);
    const auto n = MarksOf(integers);
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n[0].label, "3");
    EXPECT_EQ(n[2].label, "9");
    EXPECT_DOUBLE_EQ(n[2].value, 6.0 / 7.0);
    integers.SetRange(-2, 2, 2);
    const auto again = MarksOf(integers);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[0].label, "-2");
    EXPECT_DOUBLE_EQ(again[1].value, 0.5);
    // Steps at the very top of the range end without wrapping round.
    KAxisRendererIntegers top(2147483640, 2147483647, 5);
    EXPECT_EQ(top.GetMarks().Count(), 2);
}

TEST(AxisRenderers, NoStepOrNoRangeGivesNoMarks)
{
    const double nan = std::nan("");
    std::vector<std::pair<const char*, std::unique_ptr<KAxisRendererList>>> cases;
    cases.emplace_back("percents, step 0", std::make_unique<KAxisRendererPercents>(0, 100, 0));
    cases.emplace_back("percents, step -5", std::make_unique<KAxisRendererPercents>(0, 100, -5));
    cases.emplace_back("percents, empty range", std::make_unique<KAxisRendererPercents>(50, 50, 10));
    cases.emplace_back("integers, reversed", std::make_unique<KAxisRendererIntegers>(10, 0, 1));
    cases.emplace_back("integers, step 0", std::make_unique<KAxisRendererIntegers>(0, 10, 0));
    cases.emplace_back("dB values, step 0", std::make_unique<KAxisRendererVolumedBValues>(-24, 12, 0, true));
    cases.emplace_back("dB values, empty", std::make_unique<KAxisRendererVolumedBValues>(6, 6, 6, true));
    cases.emplace_back("dB values, reversed", std::make_unique<KAxisRendererVolumedBValues>(12, -24, 6, true));
    cases.emplace_back("dB values, not a number", std::make_unique<KAxisRendererVolumedBValues>(nan, 12, 6, true));
    cases.emplace_back("dB values, beyond 32 bits",
                       std::make_unique<KAxisRendererVolumedBValues>(-1e300, 1e300, 1, true));
    cases.emplace_back("frequencies, empty", std::make_unique<KAxisRendererFrequencyLog>(2.0, 2.0));
    cases.emplace_back("frequencies, reversed", std::make_unique<KAxisRendererFrequencyLog>(4.0, 1.0));
    for (const auto& [name, renderer] : cases)
        EXPECT_EQ(renderer->GetMarks().Count(), 0) << name;

    // Refilling an existing renderer with a bad range empties it.
    KAxisRendererPercents percents(0, 100, 25);
    percents.SetRange(0, 100, 0);
    EXPECT_EQ(percents.GetMarks().Count(), 0);
}

}  // namespace
