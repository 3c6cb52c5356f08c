// The meter items in a window: their parts and ids, the bars that Refresh writes from the shared
// values on each kind's scale, the maximum readout and its reset by click (every item) and
// Ctrl+click (that item), the channel menu a right click opens, and the visibility of the bars.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/KTestWidgetWindow.h"
#include "equalizer/KPeakMeter.h"
#include "plugin/KUnitText.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KContentPainter.h"
#include "ui/controls/KScopedDrawer.h"
#include "ui/controls/KStaticAxis.h"
#include "ui/lists/KMenuItem.h"
#include "ui/window/layout/KLayoutClient.h"

namespace
{

using Group = KPeakMeter<4, 8, 1, 1, 0, 32, 32>;
// The float literal is widened to double, so the value is the float nearest 1e-15 and not the
// double 1e-15. The expected bar of the linear reduction meter adds it to the squared level before
// taking the root.
const double Bias = double(1e-15f);

// A test either calls Build for the standard row of three meters or makes its own window and fills
// in the pointers it needs. Positions, sizes and clicks depend on a Relayout having run, and the
// bar values on a refresh.
class PeakMeterItems : public KTestWidgets::Fixture
{
protected:
    // A window with a panel holding "In" (peaks), "Out" (peaks) and "R" (logarithmic gain
    // reduction, -20 dB) side by side, for the channel count.
    void Build(int32_t channels, int32_t width = 200, int32_t height = 160)
    {
        KWindow* window = Window(width, height);
        panel = new KPanel(window, KString("Meters"), false);
        window->SetClientControl(panel);
        // The count is set before the meters are made, and their bars then have the right
        // visibility without further calls. A later change of the count is followed by
        // UpdateAllChannelVisibility in the tests that look at the bars.
        group.SetChannelCount(channels);
        group.ApplySampleRate(48000.0);
        // RefreshAll writes no bar values while the group has no panel, so this has to come before
        // a test feeds peaks and reads the bars back.
        group.SetPanel(panel);
        auto* row = new KLayoutHorizontal(panel);
        in = group.CreatePeakMeter(panel, 0, KString("In"));
        // The numbers 0, 2 and 3 are taken here; 1 stays free for the meter without a caption that
        // the first test adds.
        out = group.CreatePeakMeter(panel, 2, KString("Out"));
        reduction = group.CreateGainReductionMeterLogarithmic(panel, 3, KString("R"), -20.0, 1);
        row->AttachControl(in);
        row->AttachControl(out);
        row->AttachControl(reduction);
        // Gives the controls the positions and sizes that ClickOn and the geometry checks read.
        Relayout();
    }
    // A click at the middle of a control.
    void ClickOn(KControl* control, int button = KTestWidgets::Left, unsigned modifiers = KTestWidgets::NoModifiers)
    {
        // Works in window coordinates, adding half the control's size to its corner, so the
        // control must already be laid out.
        Click(control->GetWindowPositionX() + control->GetEffectiveWidth() / 2,
              control->GetWindowPositionY() + control->GetEffectiveHeight() / 2, button, modifiers);
    }
    // Reads what the button holds at this moment. It does not update the text, so a test that
    // feeds new peaks has to refresh first.
    static std::string ButtonText(Group::Item* item)
    {
        return item->GetMaximumButton()->GetContent().GetText().ToUTF8();
    }

    Group group;
    // These stay null until Build or the test itself assigns them; the two axis tests make their
    // own row and set the pointers they use. The fixture does not delete the objects.
    KPanel* panel = nullptr;
    Group::PeakMeter* in = nullptr;
    Group::PeakMeter* out = nullptr;
    Group::GainReductionMeterLogarithmic* reduction = nullptr;
};

TEST_F(PeakMeterItems, AnItemIsACaptionBarsAndAMaximumButton)
{
    Build(2);
    ASSERT_NE(in->GetCaptionLabel(), nullptr);
    EXPECT_EQ(in->GetCaptionLabel()->GetId().ToUTF8(), "name");
    EXPECT_EQ(in->GetMaximumButton()->GetId().ToUTF8(), "Content");
    // Before the first refresh the readout is a single space. That differs from "silence", which a
    // peak meter shows once its maximum has been reset to 0.
    EXPECT_EQ(ButtonText(in), " ");
    for (int32_t i = 0; i < 8; ++i)
    {
        ASSERT_NE(in->GetBar(i), nullptr);
        EXPECT_EQ(in->GetBar(i)->GetId().ToUTF8(), "Channel" + std::to_string(i));
        // All eight bars exist whatever the channel count; the count decides which are visible.
        // With 2 channels, bars 0 and 1 show and bars 2 to 7 are hidden.
        EXPECT_EQ(in->GetBar(i)->GetVisibleFlag(), i < 2) << i;
    }
    // The caption on top, the bars between, the button at the bottom.
    const int32_t captionBottom =
        in->GetCaptionLabel()->GetWindowPositionY() + in->GetCaptionLabel()->GetEffectiveHeight();
    EXPECT_LE(captionBottom, in->GetBar(0)->GetWindowPositionY());
    EXPECT_LE(in->GetBar(0)->GetWindowPositionY() + in->GetBar(0)->GetEffectiveHeight(),
              in->GetMaximumButton()->GetWindowPositionY());
    EXPECT_LT(in->GetBar(0)->GetWindowPositionX(), in->GetBar(1)->GetWindowPositionX());
    // Without a caption there is no label.
    Group::PeakMeter* bare = group.CreatePeakMeter(panel, 1, KString());
    EXPECT_EQ(bare->GetCaptionLabel(), nullptr);
}

TEST_F(PeakMeterItems, RefreshWritesEachKindsBarValues)
{
    Build(2);
    // At 48 kHz, 480 samples are 10 ms. The peaks go into the ballistics first; the bar values
    // follow in RefreshAll.
    in->ProcessPeak(0, 1.0, 480);
    in->ProcessPeak(1, 0.25, 480);
    std::vector<float> samples(480, 0.0f);
    // One negative sample in a silent block: the meter has to take its magnitude, so the peak is
    // 0.5.
    samples[100] = -0.5f;
    out->ProcessSamples(1, samples.data(), 480);
    reduction->ProcessPeak(0, 0.1, 480);  // -20 dB of gain: the whole height
    reduction->ProcessPeak(1, 1.0, 480);  // no reduction: no bar
    group.RefreshAll();

    EXPECT_NEAR(in->GetBarValue(0), 1.0, 1e-12);
    EXPECT_NEAR(in->GetHoldValue(0), 1.0, 1e-12);
    // Peak bars stand at the square root of the peak, which gives quiet signals more height: 0.25
    // shows at 0.5, and the sample of -0.5 on the other meter at about 0.707.
    EXPECT_NEAR(in->GetBarValue(1), 0.5, 1e-12);
    EXPECT_NEAR(in->GetHoldValue(1), 0.5, 1e-12);
    EXPECT_NEAR(out->GetBarValue(1), std::sqrt(0.5), 1e-12);
    // A tolerance of 0.0 asks for exactly 0.5: the maximum is the plain peak, without the square
    // root of the bar scale.
    EXPECT_NEAR(out->GetBallistics().GetMaximum(), 0.5, 0.0);
    // The logarithmic scale runs from 1 at 0 dB down to 0 at the meter's lower end. A gain of 0.1
    // is -20 dB, the end given in Build, so its bar value is 0; a gain of 1 leaves it at 1.
    EXPECT_NEAR(reduction->GetBarValue(0), 0.0, 1e-7);
    EXPECT_NEAR(reduction->GetBarValue(1), 1.0, 1e-6);

    // The ranges the bars paint are bound to those values.
    auto* bar = dynamic_cast<KBarMeter::RangeBase*>(in->GetBar(1)->GetRanges()[0]);
    // Range 0 is the bar itself and range 1 the hold mark. The mark starts and ends at the same
    // value, so it has no length of its own.
    auto* hold = dynamic_cast<KBarMeter::RangeBase*>(in->GetBar(1)->GetRanges()[1]);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(hold, nullptr);
    // Update copies the current values into from and to. Calling it by hand lets the test read
    // them without painting.
    bar->Update();
    hold->Update();
    EXPECT_EQ(bar->from, 0.0);
    EXPECT_NEAR(bar->to, 0.5, 1e-12);
    EXPECT_NEAR(hold->from, 0.5, 1e-12);
    EXPECT_NEAR(hold->to, 0.5, 1e-12);
    EXPECT_EQ(dynamic_cast<KBarMeter::Range2Colors*>(bar)->split, 0.9);
    // The reduction hangs from the top: its range runs from the bar value to 1, and a bar
    // without reduction paints nothing.
    auto* hanging = dynamic_cast<KBarMeter::RangeColor*>(reduction->GetBar(0)->GetRanges()[0]);
    ASSERT_NE(hanging, nullptr);
    hanging->Update();
    EXPECT_NEAR(hanging->from, 0.0, 1e-7);
    EXPECT_EQ(hanging->to, 1.0);
    // The colour index is the last argument given to CreateGainReductionMeterLogarithmic in Build.
    EXPECT_EQ(hanging->colorIndex, 1);
    EXPECT_TRUE(hanging->enabled);
    EXPECT_FALSE(dynamic_cast<KBarMeter::RangeBase*>(reduction->GetBar(1)->GetRanges()[0])->enabled);
    EXPECT_FALSE(dynamic_cast<KBarMeter::RangeBase*>(reduction->GetBar(1)->GetRanges()[1])->enabled);

    // The readouts: loudest peak, deepest gain.
    EXPECT_EQ(ButtonText(in), "0.00");
    // Readouts are in decibels with three digits: 20·log10(0.5) gives "-6.02", while -20 has room
    // for one decimal only.
    EXPECT_EQ(ButtonText(out), "-6.02");
    EXPECT_EQ(ButtonText(reduction), "-20.0");
}

TEST_F(PeakMeterItems, TheLinearReductionMeterHangsDownToItsSquareRoot)
{
    Build(2);
    // Made directly on the panel and not through the group, so the test refreshes it by itself
    // instead of calling RefreshAll.
    Group::GainReductionMeter linear(panel, KString("L"), 4);
    linear.ProcessPeak(0, 0.1, 100);
    linear.ProcessPeak(1, 1.5, 100);  // gains above 1 are no reduction
    linear.Refresh();
    // A reduction meter measures 1 - gain. A gain of 0.1 gives 0.9, squared 0.81; the root of that
    // brings back 0.9, 1 - 0.9 is 0.1, and its root puts the bar at about 0.316.
    EXPECT_NEAR(linear.GetBarValue(0), std::sqrt(1.0 - std::sqrt(0.81 + Bias)), 1e-12);
    EXPECT_NEAR(linear.GetBarValue(0), 0.316, 1e-3);
    EXPECT_NEAR(linear.GetHoldValue(0), std::sqrt(0.1), 1e-12);
    // The gain of 1.5 counts as a reduction of 0. By the formula above the bias alone then leaves
    // a root of about 3.2e-8, which puts the bar some 1.6e-8 below 1, so the tolerance is wider
    // than for the other channel.
    EXPECT_NEAR(linear.GetBarValue(1), 1.0, 1e-7);
    EXPECT_EQ(dynamic_cast<KBarMeter::RangeColor*>(linear.GetBar(0)->GetRanges()[0])->colorIndex, 4);
    EXPECT_EQ(linear.GetMaximumButton()->GetContent().GetText().ToUTF8(), "-20.0");

    // Resetting the levels keeps a reduction meter's readout and clears a peak meter's.
    in->ProcessPeak(0, 0.5, 100);
    linear.ResetLevels();
    in->ResetLevels();
    EXPECT_EQ(linear.GetBallistics().GetLevel(0), 0.0);
    EXPECT_EQ(linear.GetBallistics().GetHold(0), 0.0);
    // The maximum is stored as the reduction, 1 - 0.1 = 0.9, and the readout turns it back into
    // the gain, which is why the button says "-20.0".
    EXPECT_NEAR(linear.GetMaximum(), 0.9, 1e-15);
    EXPECT_EQ(in->GetBallistics().GetLevel(0), 0.0);
    EXPECT_EQ(in->GetMaximum(), 0.0);
}

TEST_F(PeakMeterItems, BeforeARateTheHoldIs256Samples)
{
    KWindow* window = Window(80, 80);
    Group::PeakMeter loose(window, KString("loose"));
    EXPECT_EQ(loose.GetBallistics().GetHoldTime(0), 256);
    // Without a rate the decay uses the same 256 samples as the hold. Channel 7 is the last one,
    // so the default reaches every channel and not just the first.
    EXPECT_DOUBLE_EQ(loose.GetBallistics().GetDecay(7), std::exp(-1.0 / 256.0));
    const double rate = 44100.0;
    // The meter keeps this address, as the check of GetSampleRate shows, so the rate must stay
    // alive for as long as the meter may read it.
    loose.SetSampleRate(&rate);
    // The hold lasts two seconds: 2 · 44100 = 88200 samples.
    EXPECT_EQ(loose.GetBallistics().GetHoldTime(0), 88200);
    EXPECT_EQ(loose.GetSampleRate(), &rate);
}

TEST_F(PeakMeterItems, AClickResetsEveryMaximumAndCtrlClickOnlyItsOwn)
{
    Build(2);
    // Gives each meter a maximum other than 0, so that a reset can be seen. A gain of 0.5 is also
    // a reduction of 0.5, hence the same expected number for the first and the last meter.
    auto feed = [&] {
        in->ProcessPeak(0, 0.5, 100);
        out->ProcessPeak(0, 0.25, 100);
        reduction->ProcessPeak(0, 0.5, 100);
        group.RefreshAll();
    };
    feed();
    EXPECT_EQ(ButtonText(in), "-6.02");
    EXPECT_EQ(ButtonText(out), "-12.0");

    // The button's text changes with the click itself; no refresh runs between the click and the
    // checks.
    ClickOn(out->GetMaximumButton(), KTestWidgets::Left, KTestWidgets::Ctrl);
    EXPECT_EQ(out->GetMaximum(), 0.0);
    EXPECT_EQ(ButtonText(out), "silence");
    EXPECT_EQ(in->GetMaximum(), 0.5);
    EXPECT_EQ(reduction->GetMaximum(), 0.5);
    EXPECT_EQ(ButtonText(in), "-6.02");

    // The Ctrl+click has emptied this meter's maximum. Feeding again gives all three something to
    // lose before the plain click.
    feed();
    ClickOn(out->GetMaximumButton());
    for (Group::Item* item :
         {static_cast<Group::Item*>(in), static_cast<Group::Item*>(out), static_cast<Group::Item*>(reduction)})
        EXPECT_EQ(item->GetMaximum(), 0.0) << item->GetId().ToUTF8();
    EXPECT_EQ(ButtonText(in), "silence");
    // A maximum of 0 reads differently by kind: no peak is silence, while no reduction is a gain
    // of 1, or 0.00 dB.
    EXPECT_EQ(ButtonText(reduction), "0.00");
    // The levels stay: only the readouts start again.
    EXPECT_GT(in->GetBallistics().GetLevel(0), 0.2);
}

TEST_F(PeakMeterItems, ChannelMenuRowsFollowTheCountAndTheFirstShownChannel)
{
    struct Case
    {
        // Here first counts from 0 and the captions from 1, so first = 1 ticks the row that begins
        // with channel 2. A ticked value of -1 matches no row.
        int32_t count, shown, first;
        std::vector<std::string> captions;
        int32_t ticked;
    };
    const Case cases[] = {
        {2, 2, 0, {}, -1},
        {8, 8, 0, {}, -1},
        {10,
         8,
         1,
         {"Show channels 1 & 2 & 3 & 4 & 5 & 6 & 7 & 8", "Show channels 2 & 3 & 4 & 5 & 6 & 7 & 8 & 9",
          "Show channels 3 & 4 & 5 & 6 & 7 & 8 & 9 & 10"},
         1},
        {3, 2, 0, {"Show channels 1 & 2", "Show channels 2 & 3"}, 0},
    };
    for (const Case& c : cases)
    {
        // There is one row for each possible first channel, count - shown + 1 of them: 10 channels
        // with 8 shown give 3 rows. When all channels fit there is nothing to choose and the list
        // is empty.
        const auto rows = Group::ChannelMenuRows(c.count, c.shown, c.first);
        ASSERT_EQ(rows.size(), c.captions.size()) << c.count;
        for (size_t s = 0; s < rows.size(); ++s)
        {
            EXPECT_EQ(rows[s].caption.ToUTF8(), c.captions[s]);
            // The command of a row is the channel it starts from, counted from 0, and that number
            // becomes the first shown channel when the row is chosen.
            EXPECT_EQ(rows[s].command, int32_t(s));
            EXPECT_EQ(rows[s].icon, int32_t(s) == c.ticked ? KStdIconCheckBoxOn : KStdIconCheckBoxOff);
        }
    }
}

TEST_F(PeakMeterItems, ARightClickOpensTheChannelMenuAndItsChoiceMovesTheChannels)
{
    Build(10, 260, 160);
    // Ten channels, but a meter has eight bars, so the shown count stops at 8.
    EXPECT_EQ(group.GetShownChannels(), 8);
    ClickOn(in->GetBar(3), KTestWidgets::Right);
    KMenu* menu = in->GetChannelMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->GetShownFlag());
    ASSERT_EQ(menu->GetItemCount(), 3);
    for (int32_t s = 0; s < 3; ++s)
        EXPECT_EQ(menu->GetItem(s)->GetCommand(), s);
    // The choice of the third row: channels 3 to 10.
    KeyPress(KWin::VK_END);
    // End moves to the last row and Return chooses it; its command 2 becomes the first shown
    // channel and the menu closes.
    KeyPress(KWin::VK_RETURN);
    EXPECT_EQ(group.GetFirstShownChannel(), 2);
    EXPECT_FALSE(menu->GetShownFlag());
    // Fewer channels keep the first shown one inside the count.
    group.SetChannelCount(9);
    // With 9 channels and 8 shown the highest possible start is 9 - 8 = 1, so the earlier choice
    // of 2 is pulled back.
    EXPECT_EQ(group.GetFirstShownChannel(), 1);
}

TEST_F(PeakMeterItems, WithEveryChannelShownARightClickShowsNothing)
{
    Build(2);
    ClickOn(in->GetBar(0), KTestWidgets::Right);
    // The menu object is made by the click even when it has no rows; it is just not shown.
    ASSERT_NE(in->GetChannelMenu(), nullptr);
    EXPECT_EQ(in->GetChannelMenu()->GetItemCount(), 0);
    EXPECT_FALSE(in->GetChannelMenu()->GetShownFlag());
}

TEST_F(PeakMeterItems, TheChannelCountShowsItsBarsOnly)
{
    Build(8, 300, 160);
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_TRUE(in->GetBar(i)->GetVisibleFlag());
    group.SetChannelCount(3);
    group.UpdateAllChannelVisibility();
    // Lets the pending layout work run before the width of a remaining bar is read.
    Pump();
    for (Group::Item* item : {static_cast<Group::Item*>(in), static_cast<Group::Item*>(reduction)})
        for (int32_t i = 0; i < 8; ++i)
            EXPECT_EQ(item->GetBar(i)->GetVisibleFlag(), i < 3) << i;
    EXPECT_GT(in->GetBar(2)->GetEffectiveWidth(), 0);
    // Not shown: a hidden panel is neither refreshed nor laid out.
    group.SetPanel(nullptr);
    group.SetChannelCount(5);
    group.UpdateAllChannelVisibility();
    EXPECT_FALSE(in->GetBar(4)->GetVisibleFlag());
    in->ProcessPeak(0, 1.0, 10);
    group.RefreshAll();
    // The peak of 1.0 would have put the bar at 1; the value is still 0 because RefreshAll passed
    // the meter over.
    EXPECT_EQ(in->GetBarValue(0), 0.0);
}

TEST_F(PeakMeterItems, AxesLineTheirScaleUpWithTheBars)
{
    KWindow* window = Window(200, 160);
    auto* row = new KPanel(window, KString("Meters"), false);
    window->SetClientControl(row);
    auto* layout = new KLayoutHorizontal(row);
    group.SetChannelCount(2);
    auto* axis = new Group::AxisdB(row);
    layout->AttachControl(axis);
    in = group.CreatePeakMeter(row, 0, KString("In"));
    layout->AttachControl(in);
    auto* logAxis = new Group::AxisdBLogarithmic(row, -20.0, true);
    layout->AttachControl(logAxis);
    Relayout();
    EXPECT_EQ(axis->GetTopLabel()->GetId().ToUTF8(), "name");
    EXPECT_EQ(axis->GetBottomLabel()->GetId().ToUTF8(), "Content");
    // The axis has labels where a meter has its caption and button. The scale lines up with the
    // bars only if those parts are equally high.
    EXPECT_EQ(axis->GetBottomLabel()->GetEffectiveHeight(), in->GetMaximumButton()->GetEffectiveHeight());
    for (Group::AxisBase* a : {static_cast<Group::AxisBase*>(axis), static_cast<Group::AxisBase*>(logAxis)})
    {
        EXPECT_EQ(a->GetScale()->GetWindowPositionY(), in->GetBar(0)->GetWindowPositionY());
        EXPECT_EQ(a->GetScale()->GetEffectiveHeight(), in->GetBar(0)->GetEffectiveHeight());
    }
    EXPECT_EQ(logAxis->GetTopLabel()->GetMinimalClientWidth(), 21);
    EXPECT_EQ(axis->GetTopLabel()->GetMinimalClientWidth(), 32);
    // A quarter of the 20 dB range.
    EXPECT_EQ(Group::AxisdBLogarithmic::StepFor(-20.0), 5);
}

TEST_F(PeakMeterItems, ScalesAndReadoutsAreWideEnoughForTheirTexts)
{
    // A window narrower than the row: every part gets its minimal width.
    KWindow* window = Window(40, 200);
    auto* row = new KPanel(window, KString("Meters"), false);
    window->SetClientControl(row);
    auto* layout = new KLayoutHorizontal(row);
    group.SetChannelCount(1);
    auto* axis = new Group::AxisdB(row);
    layout->AttachControl(axis);
    in = group.CreatePeakMeter(row, 0, KString("In"));
    layout->AttachControl(in);
    reduction = group.CreateGainReductionMeterLogarithmic(row, 3, KString("R"), -20.0, 1);
    layout->AttachControl(reduction);
    auto* logAxis = new Group::AxisdBLogarithmic(row, -20.0, true);
    layout->AttachControl(logAxis);
    Relayout();

    // Each scale shows every label it places whole: the full labels where they fit, else the
    // compact ones (the numbers, and minus infinity for silence).
    for (Group::AxisBase* a : {static_cast<Group::AxisBase*>(axis), static_cast<Group::AxisBase*>(logAxis)})
    {
        KStaticAxis* scale = a->GetScale();
        KScopedDrawer drawer(scale);
        ASSERT_NE(drawer.Get(), nullptr);
        const KRect client = scale->GetClientRect();
        KAxisPlacement placement;
        // Place works out the marks without painting them, so the test can measure the texts that
        // would be shown.
        a->GetRenderer()->Place(drawer.Get(), client, KStaticAxis::OrientationOf(client), placement, 10, 0.0, 1.0);
        ASSERT_GT(placement.marks.Count(), 1);
        for (KAxisMark* mark : placement.marks)
        {
            int32_t w = 0, h = 0;
            KContentPainter::GetMinimalSize(mark->Shown(), drawer.Get(), w, h);
            // The right edge of the rectangle belongs to it, so the width is the difference plus
            // one.
            EXPECT_LE(w, client.right - client.left + 1) << mark->Shown().GetText().ToUTF8();
        }
        EXPECT_TRUE(placement.marks[0]->compact) << "this narrow scale has no room for \"-12 dB\"";
    }

    // The readouts show whole whatever their value: as written where that fits, else compact.
    auto fits = [](KControl* button, const std::string& text) {
        // The text is measured with a drawer made for the button itself.
        KScopedDrawer drawer(button);
        int32_t w = 0, h = 0;
        KContentPainter::GetMinimalSize(KContentDataRef(KString::FromUTF8(text), KContentDataRef::ValueDisplayWord),
                                        drawer.Get(), w, h);
        return w <= button->GetEffectiveWidth();
    };
    // A level of 1e-3 reads -60 dB and 0.9 about -0.92 dB. The null entry feeds nothing, so the
    // readout of a meter that has just been reset is tested as well.
    std::vector<float> quiet(256, 1e-3f);
    std::vector<float> loud(256, 0.9f);
    for (const std::vector<float>* samples :
         {static_cast<const std::vector<float>*>(&quiet), static_cast<const std::vector<float>*>(&loud),
          static_cast<const std::vector<float>*>(nullptr)})
        for (Group::Item* item : {static_cast<Group::Item*>(in), static_cast<Group::Item*>(reduction)})
        {
            // The maximum only grows while samples come in. Without the reset, the case without
            // samples would show the value left by the loud block.
            item->ResetMaximum();
            if (samples != nullptr)
                item->ProcessSamples(0, samples->data(), int32_t(samples->size()));
            item->UpdateText();
            const std::string shown = ButtonText(item);
            const KString full = item->FormatValue(item->GetMaximum());
            EXPECT_TRUE(fits(item->GetMaximumButton(), shown)) << shown;
            // Three forms are allowed: the full text, the text with one decimal and the text with
            // none.
            EXPECT_TRUE(shown == full.ToUTF8() || shown == Group::Item::CompactReadout(full, 1).ToUTF8() ||
                        shown == Group::Item::CompactReadout(full, 0).ToUTF8())
                << shown;
        }
}

TEST(PeakMeterReadout, TheCompactFormIsMinusInfinityOrAShorterNumber)
{
    const struct
    {
        const char* text;
        int32_t decimals;
        // Halves round away from zero, so +12.5 becomes +13, and a plus sign is kept. Text that is
        // not a number comes back unchanged.
        const char* compact;
    } cases[] = {{"-6.02", 1, "-6.0"},  {"-6.02", 0, "-6"},  {"-100.4", 0, "-100"}, {"-100.6", 0, "-101"},
                 {"-60.2", 1, "-60.2"}, {"+12.5", 0, "+13"}, {"+3.25", 1, "+3.3"},  {"0.00", 0, "0"},
                 {"-120", 0, "-120"},   {"abc", 0, "abc"}};
    for (const auto& c : cases)
        EXPECT_EQ(Group::Item::CompactReadout(KString::FromUTF8(c.text), c.decimals).ToUTF8(), c.compact)
            << c.text << " " << c.decimals;
    EXPECT_EQ(Group::Item::CompactReadout(KFormatDecibelsNoUnit(0.0), 1).ToUTF8(), "-\xE2\x88\x9E");
}

TEST_F(PeakMeterItems, TheMaximumButtonsRightClickOpensTheMenuToo)
{
    Build(10, 260, 160);
    // Moves the first shown channel to 1 without a menu, so the check after Escape can tell a kept
    // choice from a start at 0.
    group.OnChannelMenuItem(1);
    ClickOn(out->GetMaximumButton(), KTestWidgets::Right);
    ASSERT_NE(out->GetChannelMenu(), nullptr);
    EXPECT_TRUE(out->GetChannelMenu()->GetShownFlag());
    EXPECT_EQ(out->GetChannelMenu()->GetItemCount(), 3);
    // A right click is no left click: the maximum stays.
    out->ProcessPeak(0, 0.5, 10);
    // Escape closes the menu without choosing a row.
    KeyPress(KWin::VK_ESCAPE);
    EXPECT_FALSE(out->GetChannelMenu()->GetShownFlag());
    EXPECT_EQ(group.GetFirstShownChannel(), 1);
    EXPECT_EQ(out->GetMaximum(), 0.5);
}

}  // namespace
