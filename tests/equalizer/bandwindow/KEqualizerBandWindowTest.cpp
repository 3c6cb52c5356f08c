// The band settings window and the band list on the equalizer display, driven by posted input:
// which window opens where, the type buttons' texts and enabled controls, "Invert gain", the
// band list's reports to the host, typed values from outside, copy and paste between two bands,
// and the refresh of the controls after automation and after a state loaded on a host thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "core/KLock.h"
#include "dsp/KAudioFilters.h"
#include "equalizer/KEqualizerBandClipboard.h"
#include "equalizer/KEqualizerBandEditor.h"
#include "equalizer/KEqualizerBandWindow.h"
#include "equalizer/bandwindow/KBandWindowFixture.h"
#include "io/KXMLItem.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KControlValue.h"
#include "ui/controls/KPanel.h"

namespace
{
using KTestEqualizerDisplay::HostEdit;

// The tests open a band window or build the band list through the fixture, act on one control,
// command or host-side setter, and then compare the band held by the equalizer with what the
// controls show. Windows and refreshes arrive through the message queue, so a test pumps between a
// request and its check, and fetches Current() anew once another window may have taken its place.
// Band indexes count from 0, while captions and the list's control ids count from 1. The host's
// log is cleared just before the action whose parameter reports matter.
class BandWindow : public KTestBandWindow::Fixture
{
};

TEST_F(BandWindow, CaptionNamesTheBand)
{
    // Index 0 gives "Band 1 settings" and index 7 gives "Band 8 settings". The id is the same for
    // both bands, so it identifies the kind of window and not the band.
    for (int32_t band : {0, 7})
    {
        Equalizer().ShowBandWindow(band, false);
        Pump();
        ASSERT_NE(Current(), nullptr);
        EXPECT_EQ(Current()->GetCaption().ToUTF8(), "Band " + std::to_string(band + 1) + " settings");
        EXPECT_EQ(Current()->GetId().ToUTF8(), "EqBandSettings");
    }
}

TEST_F(BandWindow, SlopesFollowTheOrder)
{
    // The slope is the type's base step times order + 1: LowPass has 24 dB/oct, so order 9 gives
    // 24 * 10 = 240, and LowPass6 has 12, so order 9 gives 120. Peak and Notch show no slope,
    // whatever order is passed.
    struct Case
    {
        int32_t type, order;
        const char* text;
    } cases[] = {
        {KAudioFilters::LowPass, 0, "Low-pass<p><i>(24 dB/oct)"},
        {KAudioFilters::LowPass, 9, "Low-pass<p><i>(240 dB/oct)"},
        {KAudioFilters::LowPass6, 0, "Low-pass<p><i>(12 dB/oct)"},
        {KAudioFilters::LowPass6, 9, "Low-pass<p><i>(120 dB/oct)"},
        {KAudioFilters::Peak, 9, "Peak"},
        {KAudioFilters::Notch, 3, "Notch"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KEqualizerBandWindow::TypeDescription(c.type, c.order).ToUTF8(), c.text) << c.type << " " << c.order;
}

TEST_F(BandWindow, TypeButtonsEnableGainQAndOrder)
{
    Equalizer().ShowBandWindow(2, false);
    Pump();
    KEqualizerBandWindow* window = Current();
    ASSERT_NE(window, nullptr);
    // One window serves all the cases, so their sequence matters: controls must come back on as
    // well as go off. After HighPass6 has left Q off and the order on, BandPass has to enable Q
    // again and disable the order.
    struct Case
    {
        int32_t type;
        bool gain, q, order;
    } cases[] = {
        {KAudioFilters::Peak, true, true, false},       {KAudioFilters::LowShelf, true, true, false},
        {KAudioFilters::LowPass, false, true, true},    {KAudioFilters::LowPass6, false, false, true},
        {KAudioFilters::HighPass6, false, false, true}, {KAudioFilters::BandPass, false, true, false},
        {KAudioFilters::Notch, false, true, false},
    };
    for (const Case& c : cases)
    {
        KButton* button = window->GetTypeButton(c.type);
        ASSERT_NE(button, nullptr);
        const KPoint at = WindowOrigin(button);
        // Clicks go to the band window: it is the active window now.
        system->Activate(window);
        Pump();
        // The click is fired straight at the button's event with the button as sender, so the
        // result does not depend on a mouse position or hit testing.
        KOnClickParams click;
        click.sender = button;
        button->OnButtonClick().Fire(click);
        Pump();
        (void)at;
        EXPECT_EQ(Band(2).type, c.type);
        EXPECT_EQ(window->GetGainControl()->GetEnabledFlag(), c.gain) << c.type;
        EXPECT_EQ(window->GetQControl()->GetEnabledFlag(), c.q) << c.type;
        EXPECT_EQ(window->GetOrderControl()->GetEnabledFlag(), c.order) << c.type;
        // The type buttons act as one group: the chosen type is the single switched button, so the
        // button of the previous case must have been released.
        for (int32_t t = 0; t < KEqualizerBandWindow::TypeCount; ++t)
            EXPECT_EQ(window->GetTypeButton(t)->IsSwitched(), t == c.type);
    }
}

TEST_F(BandWindow, InvertGainNegatesAndKeepsZeroPositive)
{
    // Plain negation would turn 0.0 into -0.0. The two zero cases demand a positive zero from
    // either sign.
    struct Case
    {
        double before, after;
    } cases[] = {{6.0, -6.0}, {-12.5, 12.5}, {0.0, 0.0}, {-0.0, 0.0}};
    Equalizer().ShowBandWindow(1, false);
    Pump();
    KControl* general = Find(Current(), "settings");
    ASSERT_NE(general, nullptr);
    for (const Case& c : cases)
    {
        Equalizer().EditBand(1, [&](KEqualizerBand& b) { b.gainDb = c.before; });
        // Cleared after EditBand and before the command, so the indexes read below can only stem
        // from the inversion.
        host.log.clear();
        // The command is run by name on the "settings" control inside the window, not on the
        // window itself as copy and paste are.
        ASSERT_TRUE(KCaptionButton::Run(general, KString("InvertGain")));
        Pump();
        EXPECT_EQ(Band(1).gainDb, c.after);
        if (c.after == 0.0)
        {
            // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit has to be tested separately.
            EXPECT_FALSE(std::signbit(Band(1).gainDb)) << c.before;
        }
        // Field 2 of a band's parameters is the gain. The loop demands that no other parameter was
        // reported; it does not demand that a report was made, which matters for the cases where
        // the gain stays zero.
        for (int32_t index : SentIndexes())
            EXPECT_EQ(index, BandParameter(1, 2));
    }
}

TEST_F(BandWindow, AnotherBandReplacesTheWindow)
{
    Equalizer().ShowBandWindow(1, true);
    Pump();
    // Used for the null check only: showing band 2 replaces this window, so the pointer must not
    // be followed afterwards.
    KEqualizerBandWindow* first = Current();
    ASSERT_NE(first, nullptr);
    Equalizer().ShowBandWindow(2, true);
    Pump();
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->GetBandIndex(), 2);
    EXPECT_EQ(Current()->GetCaption().ToUTF8(), "Band 3 settings");
    // The editor's own pointer has to move along with the replacement, otherwise it would still
    // name the window of band 1.
    EXPECT_EQ(Editor().ownedBandWindow, Current());
    // Only one band window is left among the display's owned windows.
    int32_t bandWindows = 0;
    // Counted by id, because the caption differs from band to band while the id is shared.
    for (KControl* owned : TheWindow()->GetOwnedWindows())
        bandWindows += owned->GetId() == KString("EqBandSettings") ? 1 : 0;
    EXPECT_EQ(bandWindows, 1);
}

// The same kind of window has two homes. Opened from a point on the display it is owned by the
// display's window; opened from a type button in the list it has no owner and appears as a system
// window of its own.
TEST_F(BandWindow, PointWindowIsAChildListWindowTopLevel)
{
    Equalizer().OnBandPointClick(4);
    Pump();
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->GetCaption().ToUTF8(), "Band 5 settings");
    EXPECT_EQ(Current()->GetOwnerWindow(), TheWindow());

    KControl* list = MakeList();
    // List ids count from 1, so "type3" belongs to band index 2, which is checked below.
    auto* type = dynamic_cast<KButton*>(Find(list, "type3"));
    ASSERT_NE(type, nullptr);
    const KPoint at = WindowOrigin(type);
    KOnClickParams click;
    click.sender = type;
    type->OnButtonClick().Fire(click);
    Pump();
    (void)at;
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->GetBandIndex(), 2);
    EXPECT_EQ(Current()->GetOwnerWindow(), nullptr);
    EXPECT_TRUE(Current()->IsSystemWindowVisible());
}

TEST_F(BandWindow, ListQChangeReportsOnlyItsParameter)
{
    KControl* list = MakeList();
    KControlValue* q = ValueControl(list, "q6");
    ASSERT_NE(q, nullptr);
    const double before = Band(5).q;
    // Building the list comes before this, so anything reported meanwhile does not count against
    // the step.
    host.log.clear();
    q->Step(3);
    Pump();
    EXPECT_NE(Band(5).q, before);
    const std::vector<int32_t> sent = SentIndexes();
    // Without this check an empty log would pass the loop below unnoticed.
    ASSERT_FALSE(sent.empty());
    // "q6" is the row of band index 5, and field 3 is its Q. A row that wrote back the whole band
    // would show up here as further indexes.
    for (int32_t index : sent)
        EXPECT_EQ(index, BandParameter(5, 3));
}

TEST_F(BandWindow, DisabledBandSwitchIsFaint)
{
    KControl* list = MakeList();
    for (int32_t band = 0; band < KEqualizerBandCount; ++band)
    {
        auto* button = dynamic_cast<KButton*>(Find(list, ("enable" + std::to_string(band + 1)).c_str()));
        ASSERT_NE(button, nullptr);
        // A switched button shows its switched content: the image at full strength.
        const KContentDataRef content = button->GetContent();
        // Picture and text fade together: 255 for an enabled band, 60 for a disabled one.
        const int expected = Band(band).enabled ? 255 : 60;
        EXPECT_EQ(content->pictureOpacity, expected) << band;
        EXPECT_EQ(content->textOpacity, expected) << band;
        EXPECT_EQ(button->IsSwitched(), Band(band).enabled) << band;
    }
    // Enabled from the host: the switch follows at the refresh.
    Equalizer().EditBand(0, [](KEqualizerBand& b) { b.enabled = true; });
    // The test asks for the refresh itself after editing the band, and the pump then lets it reach
    // the list.
    Equalizer().RefreshAllBands();
    Pump();
    auto* first = dynamic_cast<KButton*>(Find(list, "enable1"));
    EXPECT_TRUE(first->IsSwitched());
    EXPECT_EQ(first->GetContent()->pictureOpacity, 255);
}

TEST_F(BandWindow, TypedValuesFromOutsideClamp)
{
    Equalizer().ShowBandWindow(3, false);
    Pump();
    // The cases run one after another on the same band, and after each one all five fields are
    // checked, so a bad entry in one control may not spoil another field either. Zero and negative
    // frequencies are included because they have no finite logarithm.
    struct Case
    {
        const char* id;
        const char* text;
    } cases[] = {{"freq", "0"}, {"freq", "-5"},  {"freq", "nan"},   {"Q", "1000"},         {"Q", "nan"},
                 {"Q", "-3"},   {"Gain", "nan"}, {"Gain", "1e300"}, {"Semitones", "1000"}, {"Depth", "inf"}};
    for (const Case& c : cases)
    {
        KControlValue* control = ValueControl(Current(), c.id);
        ASSERT_NE(control, nullptr) << c.id;
        // Parsing only changes the control's value object; PostNotify and the pump carry it into
        // the band, where the limits are checked.
        control->GetValue()->ParseValueName(KString::FromUTF8(c.text));
        control->PostNotify();
        Pump();
        const KEqualizerBand b = Band(3);
        EXPECT_TRUE(std::isfinite(b.logFrequency) && b.logFrequency >= KLogFrequencyMin - 1e-12 &&
                    b.logFrequency <= KLogFrequencyMax + 1e-12)
            << c.id << " " << c.text << " " << b.logFrequency;
        // Written as positive range tests on purpose of NaN: every comparison with NaN is false,
        // so a NaN that got through fails here without a separate check.
        EXPECT_TRUE(b.q >= 0.0 && b.q <= 1.0) << c.id << " " << c.text << " " << b.q;
        EXPECT_TRUE(std::fabs(b.gainDb) <= 24.0) << c.id << " " << c.text << " " << b.gainDb;
        EXPECT_TRUE(b.harmonicsSemitones >= 1.0 && b.harmonicsSemitones <= 48.0) << c.text;
        EXPECT_TRUE(b.harmonicsDepth >= -1.0 && b.harmonicsDepth <= 1.0) << c.text;
    }
    // Q 1000 is the narrowest band there is: Q 10.
    ValueControl(Current(), "Q")->GetValue()->ParseValueName(KString("1000"));
    // The control's change notice writes it into the band.
    ValueControl(Current(), "Q")->PostNotify();
    Pump();
    // The field q holds a position from 0 to 1, while GetQ returns the actual Q, hence a tolerance
    // instead of an exact match.
    EXPECT_NEAR(Band(3).GetQ(), 10.0, 1e-9);
}

TEST_F(BandWindow, CopyAndPasteThroughTheWindow)
{
    Equalizer().EditBand(1, [](KEqualizerBand& b) {
        b.type = KAudioFilters::HighShelf;
        b.gainDb = 7.5;
        b.logFrequency = 3.3;
        b.harmonicsDepth = 0.25;
        b.order = 4;
    });
    Equalizer().ShowBandWindow(1, false);
    Pump();
    // The copy must outlive its window: showing band 4 replaces the window of band 1 before the
    // paste is run.
    ASSERT_TRUE(KCaptionButton::Run(Current(), KString("copy")));
    Pump();
    Equalizer().ShowBandWindow(4, false);
    Pump();
    ASSERT_TRUE(KCaptionButton::Run(Current(), KString("paste")));
    Pump();
    // The fields are compared exactly, so copy and paste may not round values such as 3.3.
    const KEqualizerBand pasted = Band(4), source = Band(1);
    EXPECT_EQ(pasted.type, source.type);
    EXPECT_EQ(pasted.gainDb, source.gainDb);
    EXPECT_EQ(pasted.logFrequency, source.logFrequency);
    EXPECT_EQ(pasted.harmonicsDepth, source.harmonicsDepth);
    EXPECT_EQ(pasted.order, source.order);
    // The window shows the pasted type.
    EXPECT_TRUE(Current()->GetTypeButton(KAudioFilters::HighShelf)->IsSwitched());
}

TEST_F(BandWindow, AutomationRefreshesRowAndWindow)
{
    KControl* list = MakeList();
    Equalizer().ShowBandWindow(2, false);
    Pump();
    KControlValue* rowGain = ValueControl(list, "gain3");
    KControlValue* windowGain = ValueControl(Current(), "Gain");
    ASSERT_NE(rowGain, nullptr);
    ASSERT_NE(windowGain, nullptr);
    const KString rowBefore = rowGain->GetContent().GetText();
    const KString windowBefore = windowGain->GetContent().GetText();
    auto& adapter = effect->processorPlugin.bandAdapter;
    // BandParameter gives the index among all of the plug-in's parameters, while the adapter
    // counts from its own first one, hence the subtraction. The value is normalised: 1.0 is the
    // top of the gain range, 24 dB.
    adapter.SetValue(BandParameter(2, 2) - adapter.GetFirstIndex(), 1.0, false);
    // The editor's refresh tick.
    adapter.UpdateEditor();
    Pump();
    EXPECT_EQ(Band(2).gainDb, 24.0);
    EXPECT_NE(rowGain->GetContent().GetText(), rowBefore);
    EXPECT_NE(windowGain->GetContent().GetText(), windowBefore);
    // Row and window must also agree with each other, so both have to format the same gain in the
    // same way.
    EXPECT_EQ(rowGain->GetContent().GetText(), windowGain->GetContent().GetText());
}

TEST_F(BandWindow, StateLoadedOnAHostThreadPostsTheRefresh)
{
    KControl* list = MakeList();
    KControlValue* rowFrequency = ValueControl(list, "freq6");
    ASSERT_NE(rowFrequency, nullptr);
    Equalizer().EditBand(5, [](KEqualizerBand& b) { b.logFrequency = 2.5; });
    KXMLItem state(KString("Effect"));
    effect->SaveSettings(&state);
    // The band is moved away from the saved 2.5 to 4.0 and shown, so that the load has a visible
    // change to make.
    Equalizer().EditBand(5, [](KEqualizerBand& b) { b.logFrequency = 4.0; });
    Equalizer().RefreshAllBands();
    Pump();
    const KString shownBefore = rowFrequency->GetContent().GetText();

    std::atomic<int> loads{0};
    {
        // A user-interface handler holds the editor's lock and takes the plug-in lock, as the
        // band controls' handlers do, while the host loads states on its own thread.
        KControl::TreeLock editorLock(listWindow, KControl::TreeLockExclusive);
        // All the loads take place while this thread holds the tree lock. If LoadSettings waited
        // for that lock, the join below would never return; if it did so while holding the plug-in
        // lock, the loop below would block as well.
        std::thread hostThread([&] {
            for (int i = 0; i < 1000; ++i)
            {
                effect->LoadSettings(&state);
                ++loads;
            }
        });
        for (int i = 0; i < 1000; ++i)
        {
            KScopedLock plugin(effect->GetLock());
        }
        // The join has to stay inside the scope: it keeps the editor's lock held until the last
        // load is done, and it makes the band and the state readable here without a race.
        hostThread.join();
    }
    EXPECT_EQ(loads.load(), 1000);
    EXPECT_EQ(Band(5).logFrequency, 2.5);
    // Nothing was touched yet: the refresh is posted.
    EXPECT_EQ(rowFrequency->GetContent().GetText(), shownBefore);
    // Runs after the scope has released the tree lock; only now may the row change from the text
    // for 4.0.
    Pump();
    EXPECT_NE(rowFrequency->GetContent().GetText(), shownBefore);
}

}  // namespace
