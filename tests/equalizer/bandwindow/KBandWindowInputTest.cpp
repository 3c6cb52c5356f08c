// The band window and the band list driven only by posted mouse and key messages: the type
// buttons, the Order arrows and the slopes they show, typed values, the list's trackers and
// switches and which window opens where.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dsp/KAudioFilters.h"
#include "equalizer/bandwindow/KBandWindowFixture.h"
#include "ui/controls/KSwitcher.h"

namespace
{

// Drives the band window and the band list by posted input, then compares what the band holds,
// what the controls show and what the host received. The host log is cleared just before a
// gesture, so SentIndexes() returns that gesture's values alone. Control ids and captions count
// bands from 1 while Band() and GetBandIndex() count from 0: "q6" belongs to band 5. ClickOn moves
// the clock past the double-click time before it presses, so successive clicks stay single ones.
class BandWindowInput : public KTestBandWindow::Fixture
{
protected:
    // Uses EXPECT_NE because gtest's ASSERT macros return without a value and need a void
    // function. The caller therefore asserts the returned pointer before using it.
    KEqualizerBandWindow* OpenTopLevel(int32_t band)
    {
        Equalizer().ShowBandWindow(band, false);
        Pump();
        EXPECT_NE(Current(), nullptr);
        return Current();
    }
    // Needs an open window, since Current() is dereferenced. The result is null if the order
    // control is not a KSwitcher, which the caller checks.
    KSwitcher* Order() { return dynamic_cast<KSwitcher*>(Current()->GetOrderControl()); }
};

TEST_F(BandWindowInput, TypeButtonClicksSetTheTypeAndTheEnabledControls)
{
    KEqualizerBandWindow* window = OpenTopLevel(2);
    ASSERT_NE(window, nullptr);
    struct Case
    {
        int32_t type;
        // Which value controls the type leaves enabled: gain for the peak and the shelves, order
        // for the low-pass and high-pass types, and q for all but the two types ending in 6.
        bool gain, q, order;
    } cases[] = {
        {KAudioFilters::LowPass, false, true, true},    {KAudioFilters::Peak, true, true, false},
        {KAudioFilters::LowPass6, false, false, true},  {KAudioFilters::LowShelf, true, true, false},
        {KAudioFilters::HighPass, false, true, true},   {KAudioFilters::HighShelf, true, true, false},
        {KAudioFilters::HighPass6, false, false, true}, {KAudioFilters::BandPass, false, true, false},
        {KAudioFilters::Notch, false, true, false},
    };
    // Neighbouring rows name different types, so from the second row on each click is a real
    // change and must send something.
    for (const Case& c : cases)
    {
        host.log.clear();
        ClickOn(window->GetTypeButton(c.type));
        ASSERT_EQ(Current(), window) << "a single click keeps the window open";
        EXPECT_EQ(Band(2).type, c.type);
        EXPECT_EQ(window->GetGainControl()->GetEnabledFlag(), c.gain) << c.type;
        EXPECT_EQ(window->GetQControl()->GetEnabledFlag(), c.q) << c.type;
        EXPECT_EQ(window->GetOrderControl()->GetEnabledFlag(), c.order) << c.type;
        // One button is pressed at a time: the chosen type's button reads switched and the others
        // do not.
        for (int32_t t = 0; t < KEqualizerBandWindow::TypeCount; ++t)
            EXPECT_EQ(window->GetTypeButton(t)->IsSwitched(), t == c.type) << c.type << " " << t;
        // Only the band's type went to the host.
        for (int32_t index : SentIndexes())
            EXPECT_EQ(index, BandParameter(2, 4));
        // The loop above also passes on an empty list, so this makes sure the change was reported
        // at all.
        EXPECT_FALSE(SentIndexes().empty());
    }
}

TEST_F(BandWindowInput, OrderArrowsChangeTheSlopesTheTypeButtonsRead)
{
    KEqualizerBandWindow* window = OpenTopLevel(2);
    ASSERT_NE(window, nullptr);
    // Order is enabled for low-pass and high-pass types only, so the type is chosen before the
    // arrows are used.
    ClickOn(window->GetTypeButton(KAudioFilters::LowPass));
    ASSERT_EQ(Band(2).order, 0);
    // The slope grows with the order: 24 dB/oct times (order + 1) for LowPass and HighPass, 12
    // times (order + 1) for the types ending in 6. Order 0 reads 24 and 12, order 9 reads 240 and
    // 120, order 8 reads 216.
    EXPECT_EQ(window->GetTypeText(KAudioFilters::LowPass).ToUTF8(), "Low-pass<p><i>(24 dB/oct)");
    EXPECT_EQ(window->GetTypeText(KAudioFilters::LowPass6).ToUTF8(), "Low-pass<p><i>(12 dB/oct)");
    EXPECT_EQ(window->GetTypeText(KAudioFilters::Peak).ToUTF8(), "Peak");
    ASSERT_NE(Order(), nullptr);
    ASSERT_TRUE(Order()->GetEnabledFlag());
    // Nine steps up reach the last entry; a tenth stays there.
    for (int32_t step = 1; step <= 10; ++step)
    {
        ClickOn(Order()->GetUpButton());
        EXPECT_EQ(Band(2).order, std::min(step, 9)) << step;
    }
    EXPECT_EQ(window->GetTypeText(KAudioFilters::LowPass).ToUTF8(), "Low-pass<p><i>(240 dB/oct)");
    // The buttons of types that are not selected follow the order too.
    EXPECT_EQ(window->GetTypeText(KAudioFilters::HighPass).ToUTF8(), "High-pass<p><i>(240 dB/oct)");
    EXPECT_EQ(window->GetTypeText(KAudioFilters::LowPass6).ToUTF8(), "Low-pass<p><i>(120 dB/oct)");
    EXPECT_EQ(window->GetTypeText(KAudioFilters::Notch).ToUTF8(), "Notch");
    ClickOn(Order()->GetDownButton());
    EXPECT_EQ(Band(2).order, 8);
    EXPECT_EQ(window->GetTypeText(KAudioFilters::LowPass).ToUTF8(), "Low-pass<p><i>(216 dB/oct)");
}

TEST_F(BandWindowInput, TypedValuesClampToTheirRanges)
{
    KEqualizerBandWindow* window = OpenTopLevel(3);
    ASSERT_NE(window, nullptr);
    // A peak band has both Gain and Q enabled, so every row below can be typed into.
    ClickOn(window->GetTypeButton(KAudioFilters::Peak));
    struct Case
    {
        const char* id;
        const char16_t* text;
        // The band's stored value, which can differ from the typed unit: a typed Q of 1000 is held
        // to Q 10, stored as q 0.0.
        double KEqualizerBand::*field;
        double expected;  // NAN: only finite and in range
    } cases[] = {
        {"freq", u"0", &KEqualizerBand::logFrequency, KLogFrequencyMin},
        {"freq", u"99999", &KEqualizerBand::logFrequency, KLogFrequencyMax},
        {"Gain", u"100", &KEqualizerBand::gainDb, 24.0},
        {"Gain", u"-100", &KEqualizerBand::gainDb, -24.0},
        {"Q", u"1000", &KEqualizerBand::q, 0.0},  // Q 10, the narrowest there is
        {"freq", u"nan", &KEqualizerBand::logFrequency, NAN},
        {"Q", u"nan", &KEqualizerBand::q, NAN},
        {"Gain", u"nan", &KEqualizerBand::gainDb, NAN},
    };
    for (const Case& c : cases)
    {
        KControlValue* control = ValueControl(window, c.id);
        ASSERT_NE(control, nullptr) << c.id;
        TypeInto(control, c.text);
        const KEqualizerBand b = Band(3);
        const double value = b.*(c.field);
        // NAN marks the rows without an exact expectation. It has to be tested with isnan, as a
        // comparison with NAN is false even for NAN itself.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isfinite(value)) << c.id;
        else
            EXPECT_NEAR(value, c.expected, 1e-9) << c.id;
        // These range checks run after every row, so an entry that disturbed another field of the
        // band would show here as well.
        EXPECT_TRUE(b.logFrequency >= KLogFrequencyMin - 1e-12 && b.logFrequency <= KLogFrequencyMax + 1e-12);
        EXPECT_TRUE(b.q >= 0.0 && b.q <= 1.0) << b.q;
        EXPECT_TRUE(std::fabs(b.gainDb) <= 24.0) << b.gainDb;
    }
    // The "nan" typed into Q came after the 1000, so the band must still end at Q 10.
    EXPECT_NEAR(Band(3).GetQ(), 10.0, 1e-9);
}

TEST_F(BandWindowInput, ListQChangesReportOnlyParameterThreeOfTheirBand)
{
    KControl* list = MakeList();
    KControlValue* q = ValueControl(list, "q6");
    ASSERT_NE(q, nullptr);
    ASSERT_TRUE(q->GetEnabledFlag());
    struct Gesture
    {
        const char* name;
        std::u16string typed;  // empty: a drag along the tracker
    } gestures[] = {{"typed", u"2"}, {"drag", u""}};
    for (const Gesture& g : gestures)
    {
        // Read anew for each gesture, because the drag starts from the Q typed before it.
        const double before = Band(5).q;
        host.log.clear();
        if (!g.typed.empty())
            TypeInto(q, g.typed);
        else
        {
            // The drag does not go through ClickOn, so it moves the clock itself; otherwise its
            // press could count as the second half of a double click.
            headless->AdvanceTime(KWin::HeadlessSystem::DoubleClickTime + 1);
            const int32_t width = q->GetEffectiveWidth();
            // From a quarter to three quarters of the control: at a width of 200 the pointer goes
            // from 50 to 150. Each message is pumped before the next is posted.
            headless->MouseMove(ScreenAt(q, width / 4));
            Pump();
            headless->MouseButton(KTestWidgets::Left, true);
            Pump();
            headless->MouseMove(ScreenAt(q, width * 3 / 4));
            Pump();
            headless->MouseButton(KTestWidgets::Left, false);
            Pump();
        }
        EXPECT_NE(Band(5).q, before) << g.name;
        const std::vector<int32_t> sent = SentIndexes();
        ASSERT_FALSE(sent.empty()) << g.name;
        for (int32_t index : sent)
            EXPECT_EQ(index, BandParameter(5, 3)) << g.name;
    }
    EXPECT_NE(Band(5).GetQ(), 2.0);  // the drag moved it on from the typed Q
}

TEST_F(BandWindowInput, ListSwitchClickTogglesItsBandAndReportsItsEnable)
{
    KControl* list = MakeList();
    KButton* first = ButtonIn(list, "enable1");
    ASSERT_NE(first, nullptr);
    const bool before = Band(0).enabled;
    host.log.clear();
    ClickOn(first);
    EXPECT_EQ(Band(0).enabled, !before);
    EXPECT_EQ(first->IsSwitched(), !before);
    ASSERT_FALSE(SentIndexes().empty());
    for (int32_t index : SentIndexes())
        EXPECT_EQ(index, BandParameter(0, 0));
    // A band that was on is now off and its picture is drawn at 60; one that was off is now on and
    // drawn at 255.
    EXPECT_EQ(first->GetContent()->pictureOpacity, before ? 60 : 255);
}

TEST_F(BandWindowInput, ListButtonsOpenTopLevelWindows)
{
    KControl* list = MakeList();
    const bool fifthEnabled = Band(4).enabled;
    struct Case
    {
        const char* id;
        int button;
        int32_t band;
    } cases[] = {
        {"type3", KTestWidgets::Left, 2}, {"enable5", KTestWidgets::Right, 4}, {"type8", KTestWidgets::Left, 7}};
    for (const Case& c : cases)
    {
        // The type buttons open the window with the left button, the switch with the right one,
        // since a left click there toggles the band.
        ClickOn(ButtonIn(list, c.id), c.button);
        ASSERT_NE(Current(), nullptr) << c.id;
        EXPECT_EQ(Current()->GetBandIndex(), c.band) << c.id;
        // No owner means a top-level window, unlike those opened from a point in the display.
        EXPECT_EQ(Current()->GetOwnerWindow(), nullptr) << c.id;
        EXPECT_TRUE(Current()->IsSystemWindowVisible()) << c.id;
        // Each window replaces the one before, so the count stays at one through all three rows.
        EXPECT_EQ(BandWindowCount(), 1) << c.id;
    }
    // A right click on a switch does not toggle it.
    EXPECT_EQ(Band(4).enabled, fifthEnabled);
}

TEST_F(BandWindowInput, PointRightClicksOpenChildWindowsThatReplaceEachOther)
{
    // Leaves just the two placed points in the display, far enough apart that each click can hit
    // only its own.
    DisableAllBands();
    PlaceBand(1, 2.0, 6.0);
    PlaceBand(2, 3.5, -6.0);
    const KPoint second = BandPixel(1), third = BandPixel(2);
    Press(second, KTestWidgets::Right);
    Release(KTestWidgets::Right);
    KEqualizerBandWindow* first = Current();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetCaption().ToUTF8(), "Band 2 settings");
    EXPECT_EQ(first->GetOwnerWindow(), TheWindow());
    // Out of the way of the points.
    const int32_t w = first->GetEffectiveWidth(), h = first->GetEffectiveHeight();
    // The right and bottom edges are inclusive, hence the - 1: a width of 300 covers 2000 to 2299.
    system->SetBounds(first, KRect{2000, 0, 2000 + w - 1, h - 1});
    Pump();

    // Shown over the display, the window takes its input: band 3's point opens nothing yet.
    headless->AdvanceTime(KWin::HeadlessSystem::DoubleClickTime + 1);
    Press(third, KTestWidgets::Right);
    Release(KTestWidgets::Right);
    EXPECT_EQ(Current(), first);

    // Closed with OK, then band 3's point: its window replaces band 2's.
    ClickOn(first->GetOkButton());
    // OK clears the current window but keeps the object, so the pointer can still be compared.
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(Editor().ownedBandWindow, first);
    system->Activate(TheWindow());
    Pump();
    headless->AdvanceTime(KWin::HeadlessSystem::DoubleClickTime + 1);
    Press(third, KTestWidgets::Right);
    Release(KTestWidgets::Right);
    ASSERT_NE(Current(), nullptr);
    // The new window is recognised by its band and caption; the old pointer is not used from here
    // on, as its window may be gone.
    EXPECT_EQ(Current()->GetBandIndex(), 2);
    EXPECT_EQ(Current()->GetCaption().ToUTF8(), "Band 3 settings");
    EXPECT_EQ(Current()->GetOwnerWindow(), TheWindow());
    EXPECT_EQ(Editor().ownedBandWindow, Current());
    EXPECT_EQ(BandWindowCount(), 1);
    int32_t owned = 0;
    // Counted among the display's owned windows too, so a replaced window that was merely hidden
    // would be found.
    for (KControl* window : TheWindow()->GetOwnedWindows())
        owned += window->GetId() == KString("EqBandSettings") ? 1 : 0;
    EXPECT_EQ(owned, 1);
}

TEST_F(BandWindowInput, DoubleClickOnATypeButtonSetsTheTypeAndClosesTheWindow)
{
    KEqualizerBandWindow* window = OpenTopLevel(6);
    ASSERT_NE(window, nullptr);
    KButton* notch = window->GetTypeButton(KAudioFilters::Notch);
    ClickOn(notch);
    // Pressed again at the same place without moving the clock, which makes this the second click
    // of a double click. ClickOn would have kept the two apart.
    headless->MouseButton(KTestWidgets::Left, true);
    Pump();
    headless->MouseButton(KTestWidgets::Left, false);
    Pump();
    EXPECT_EQ(Band(6).type, KAudioFilters::Notch);
    EXPECT_EQ(Current(), nullptr);
    // Closed, not deleted: the equalizer still owns it until the next window.
    EXPECT_EQ(Editor().ownedBandWindow, window);
    EXPECT_FALSE(window->IsSystemWindowVisible());
}

TEST_F(BandWindowInput, SavedWindowStatesNeverPutValuesBackOverTheBands)
{
    // The band window: values typed, its state saved, the band changed elsewhere, the window again.
    KEqualizerBandWindow* window = OpenTopLevel(4);
    ASSERT_NE(window, nullptr);
    ClickOn(window->GetTypeButton(KAudioFilters::Peak));
    TypeInto(ValueControl(window, "freq"), u"5000");
    TypeInto(ValueControl(window, "Gain"), u"9");
    // The saved state must really hold 9 dB, or the check after reopening would prove nothing.
    ASSERT_NEAR(Band(4).gainDb, 9.0, 1e-9);
    window->SaveStateFile();
    ClickOn(window->GetOkButton());
    // Changed while the window is closed, so the band and the saved state now disagree: -3 dB
    // against 9 dB.
    Equalizer().EditBand(4, [](KEqualizerBand& b) {
        b.logFrequency = 2.0;
        b.gainDb = -3.0;
    });
    // The pointer is taken again, since opening a window replaces the closed one.
    window = OpenTopLevel(4);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Band(4).logFrequency, 2.0);
    EXPECT_EQ(Band(4).gainDb, -3.0);
    EXPECT_EQ(ValueControl(window, "Gain")->GetContent().GetText().ToUTF8(), "-3.00 dB");

    // The band list likewise.
    MakeList();
    TypeInto(ValueControl(listWindow, "gain3"), u"7");
    ASSERT_NEAR(Band(2).gainDb, 7.0, 1e-9);
    listWindow->SaveStateFile();
    // The editor keeps pointers to the list's controls, so they are released before the window
    // that holds them is deleted. TearDown keeps the same order.
    Equalizer().ReleaseBandEditorReferences();
    delete listWindow;
    listWindow = nullptr;
    Equalizer().EditBand(2, [](KEqualizerBand& b) { b.gainDb = -5.0; });
    MakeList();
    EXPECT_EQ(Band(2).gainDb, -5.0);
    // The text is checked as well as the band, because a restored state could alter the shown
    // value alone.
    EXPECT_EQ(ValueControl(listWindow, "gain3")->GetContent().GetText().ToUTF8(), "-5.00 dB");
}

}  // namespace
