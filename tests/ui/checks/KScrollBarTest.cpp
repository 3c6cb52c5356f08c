// Scroll bars without a window: clamping, steps, the wheel and keys, the thumb's geometry, the
// mouse through the plain style, cursors, the description and the persisted state.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "KChecksTestSupport.h"
#include "ui/controls/KScrollBar.h"

using namespace KChecksTest;

namespace
{

constexpr int32_t A = KPlainStyle::ScrollBarEndZone;
constexpr int32_t M = KPlainStyle::ScrollBarMinimalThumb;

class ScrollBars : public Headless
{
protected:
    // A bar of the given length at (20, 30) in the window.
    KScrollBar* Bar(int32_t orientation, int32_t minimum, int32_t maximum, int32_t position, int32_t page,
                    int32_t increase = 1, int32_t length = 128)
    {
        auto* bar = new KScrollBar(root.get(), KString("bar"), orientation, minimum, maximum, position, page, increase);
        if (orientation == KScrollBar::Horizontal)
            Place(bar, 20, 30, length, 14);
        else
            Place(bar, 20, 30, 14, length);
        Listen(bar);
        return bar;
    }
    // A left-button event at p pixels along the bar from its leading edge, through the control's
    // own handling (the style's mouse handler, as a window would route it).
    static void Mouse(KScrollBar* bar, uint32_t kind, int32_t p)
    {
        const int32_t x = bar->GetWindowPositionX() + (bar->IsVertical() ? 3 : p);
        const int32_t y = bar->GetWindowPositionY() + (bar->IsVertical() ? p : 3);
        KSystemEvent event = Event(kind, x, y);
        bar->SetFlag(KControl::FlagLeftPressed, kind != KSystemEvent::LeftButtonUp);
        bar->OnEvent(event);
    }
    int Notifies(KScrollBar* bar)
    {
        Pump();
        const int n = notified.Of(bar);
        notified.counts.clear();
        return n;
    }
};

TEST_F(ScrollBars, SetParametersClampsAndEnablesExactlyWhenThePageIsSmaller)
{
    struct Case
    {
        int32_t minimum, maximum, position, page;
        int32_t wantPage, wantPosition;
        bool enabled;
    };
    const Case cases[] = {
        {0, 99, 50, 10, 10, 50, true},
        {0, 99, 95, 10, 10, 90, true},    // the last page stays visible
        {0, 99, -5, 10, 10, 0, true},     // below the minimum
        {0, 99, 50, 500, 100, 0, false},  // a page beyond the range becomes the range
        {0, 99, 50, 100, 100, 0, false},
        {0, 99, 50, 99, 99, 1, true},
        {10, 19, 0, -4, 0, 10, true},   // a negative page is empty
        {20, 10, 15, 5, 0, 20, false},  // maximum below minimum: nothing to show
        {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 0, 10, 10, 0, true},
    };
    KScrollBar* bar = Bar(KScrollBar::Vertical, 0, 100, 0, 10);
    for (const Case& c : cases)
    {
        bar->SetParameters(c.minimum, c.maximum, c.position, c.page, true);
        const std::string label = std::to_string(c.minimum) + ".." + std::to_string(c.maximum) + " at " +
                                  std::to_string(c.position) + " page " + std::to_string(c.page);
        EXPECT_EQ(bar->GetPageSize(), c.wantPage) << label;
        EXPECT_EQ(bar->GetPosition(), c.wantPosition) << label;
        EXPECT_EQ(bar->GetEnabledFlag(), c.enabled) << label;
        EXPECT_EQ(Notifies(bar), 1) << label;
    }
    bar->SetParameters(0, 99, 50, 10, false);
    EXPECT_EQ(Notifies(bar), 0);
    bar->ResetAndDisable(true);
    EXPECT_EQ(bar->GetMaximum(), 100);
    EXPECT_EQ(bar->GetPageSize(), 100);
    EXPECT_FALSE(bar->GetEnabledFlag());
    EXPECT_EQ(Notifies(bar), 1);
}

TEST_F(ScrollBars, SetPositionClampsAndOnlyAChangeRepaintsAndNotifies)
{
    KScrollBar* bar = Bar(KScrollBar::Horizontal, 0, 99, 0, 10);
    struct Case
    {
        int32_t to, position;
        int notifies;
    };
    const Case cases[] = {{40, 40, 1}, {40, 40, 0}, {1000, 90, 1},
                          {95, 90, 0}, {-3, 0, 1},  {std::numeric_limits<int32_t>::max(), 90, 1}};
    for (const Case& c : cases)
    {
        services.invalidations.clear();
        bar->SetPosition(c.to, true);
        EXPECT_EQ(bar->GetPosition(), c.position) << c.to;
        EXPECT_EQ(Notifies(bar), c.notifies) << c.to;
        EXPECT_EQ(services.invalidations[bar] > 0, c.notifies > 0) << c.to;
    }
}

TEST_F(ScrollBars, AnUnclampedPageNeverPutsThePositionBeforeTheMinimum)
{
    // The constructor stores the page as given; the last page would begin before the minimum.
    KScrollBar* bar = Bar(KScrollBar::Vertical, 5, 14, 8, 50);
    EXPECT_EQ(bar->GetPosition(), 5);
    bar->PageForward(false);
    EXPECT_EQ(bar->GetPosition(), 5);
}

TEST_F(ScrollBars, StepsPagesAndEnds)
{
    KScrollBar* bar = Bar(KScrollBar::Vertical, 10, 109, 50, 20, 3);
    struct Step
    {
        void (KScrollBar::*move)(bool);
        int32_t position;
    };
    const Step steps[] = {{&KScrollBar::StepForward, 53},     {&KScrollBar::StepBack, 50},
                          {&KScrollBar::PageForward, 70},     {&KScrollBar::PageForward, 90},
                          {&KScrollBar::PageBack, 70},        {&KScrollBar::ScrollToMaximum, 90},
                          {&KScrollBar::ScrollToMinimum, 10}, {&KScrollBar::StepBack, 10}};
    int i = 0;
    for (const Step& s : steps)
    {
        (bar->*s.move)(true);
        EXPECT_EQ(bar->GetPosition(), s.position) << "step " << i++;
    }
    EXPECT_EQ(Notifies(bar), 7) << "the last step moved nothing";
}

TEST_F(ScrollBars, TheWheelMovesWholeIncrementsRoundedHalfUp)
{
    struct Case
    {
        int32_t orientation, delta, increase, moved;
    };
    const Case cases[] = {
        {KScrollBar::Vertical, 60, 3, -3},   {KScrollBar::Vertical, 240, 3, -6},
        {KScrollBar::Vertical, 180, 3, -5},  {KScrollBar::Vertical, -180, 3, 4},
        {KScrollBar::Vertical, -10, 3, 3},   {KScrollBar::Vertical, 0, 3, 0},
        {KScrollBar::Horizontal, 60, 3, 3},  {KScrollBar::Horizontal, 240, 3, 6},
        {KScrollBar::Horizontal, 180, 3, 5}, {KScrollBar::Horizontal, -120, 7, -7},
        {KScrollBar::Horizontal, 180, 1, 2}, {KScrollBar::Horizontal, -180, 1, -1},
    };
    for (const Case& c : cases)
    {
        KScrollBar* bar = Bar(c.orientation, 0, 999, 500, 10, c.increase);
        KSystemEvent wheel = Wheel(c.delta);
        EXPECT_EQ(bar->OnEvent(wheel), 1);
        EXPECT_EQ(bar->GetPosition() - 500, c.moved)
            << (c.orientation == KScrollBar::Vertical ? "vertical " : "horizontal ") << c.delta << " x " << c.increase;
        EXPECT_EQ(Notifies(bar), c.moved != 0 ? 1 : 0);
        delete bar;
    }
}

TEST_F(ScrollBars, KeysMoveTheSameWayInBothOrientations)
{
    struct Case
    {
        uint32_t key;
        int32_t position;
    };
    const Case cases[] = {{33, 30}, {34, 70}, {35, 80}, {36, 0}, {37, 52}, {38, 48}, {39, 48}, {40, 52}};
    for (int32_t orientation : {KScrollBar::Horizontal, KScrollBar::Vertical})
        for (const Case& c : cases)
        {
            KScrollBar* bar = Bar(orientation, 0, 99, 50, 20, 2);
            KSystemEvent down = Key(KSystemEvent::KeyDown, c.key);
            KSystemEvent up = Key(KSystemEvent::KeyUp, c.key);
            EXPECT_EQ(bar->OnEvent(down), 1);
            EXPECT_EQ(bar->OnEvent(up), 1);
            EXPECT_EQ(bar->GetPosition(), c.position) << "key " << c.key << " orientation " << orientation;
            delete bar;
        }
    KScrollBar* bar = Bar(KScrollBar::Vertical, 0, 99, 50, 20, 2);
    KSystemEvent other = Key(KSystemEvent::KeyUp, 65);
    EXPECT_EQ(bar->OnEvent(other), 0);
}

TEST_F(ScrollBars, TheThumbFollowsRangeAndPage)
{
    struct Case
    {
        int32_t minimum, maximum, position, page, length, minimalThumb;
        int32_t start, end;
    };
    // Track of 100 pixels between two end zones of 14 (length 128).
    const Case cases[] = {
        {0, 99, 0, 10, 128, 5, 14, 24},    {0, 99, 45, 10, 128, 5, 59, 69},
        {50, 149, 95, 10, 128, 5, 59, 69},  // the minimum is not 0
        {0, 99, 50, 2, 128, 20, 56, 75},    // 2 units are 3 pixels: grown 8.5 both sides
        {0, 99, 0, 2, 128, 20, 14, 33},     // pushed back inside at the start
        {0, 99, 98, 2, 128, 20, 95, 114},   // and at the end
        {0, 99, 0, 100, 128, 5, 14, 114},   // the whole range
        {10, 5, 0, 0, 128, 5, 14, 114},     // no range: the thumb fills the track
        {0, 99, 50, 10, 28, 10, 14, 14},    // no track at all
        {0, 99, 50, 10, 20, 10, 14, 6},     // shorter than both end zones
    };
    for (const Case& c : cases)
    {
        KScrollBar* bar = Bar(KScrollBar::Horizontal, 0, 100, 0, 10, 1, c.length);
        bar->SetParameters(c.minimum, c.maximum, c.position, c.page, false);
        bar->ComputeThumb(A, c.minimalThumb);
        const std::string label = std::to_string(c.minimum) + ".." + std::to_string(c.maximum) + " at " +
                                  std::to_string(c.position) + " page " + std::to_string(c.page) + " length " +
                                  std::to_string(c.length);
        EXPECT_EQ(bar->GetThumbStart(), c.start) << label;
        EXPECT_EQ(bar->GetThumbEnd(), c.end) << label;
        delete bar;
    }
}

TEST_F(ScrollBars, EndZonesStepAndThePageZonePagesOnPressAndRelease)
{
    KScrollBar* bar = Bar(KScrollBar::Vertical, 0, 99, 40, 10, 1);
    // Thumb at 54..64 of a bar of 128 with end zones of 14.
    struct Case
    {
        int32_t at, position;
    };
    const Case cases[] = {{3, 39}, {125, 41}, {20, 30}, {100, 50}};
    for (const Case& c : cases)
    {
        const int32_t before = bar->GetPosition();
        Mouse(bar, KSystemEvent::LeftButtonDown, c.at);
        EXPECT_EQ(bar->GetPosition(), c.position) << "press at " << c.at << " from " << before;
        Mouse(bar, KSystemEvent::LeftButtonUp, c.at);
        EXPECT_EQ(bar->GetPosition() - c.position, c.position - before) << "the release acts once more at " << c.at;
        bar->SetPosition(40, false);
        EXPECT_FALSE(bar->IsDragging());
    }
    // A move with the button held over an end zone keeps stepping; without it nothing happens.
    Mouse(bar, KSystemEvent::MouseMove, 3);
    EXPECT_EQ(bar->GetPosition(), 39);
    bar->SetFlag(KControl::FlagLeftPressed, false);
    KSystemEvent loose = Event(KSystemEvent::MouseMove, 23, 33);
    bar->OnEvent(loose);
    EXPECT_EQ(bar->GetPosition(), 39);
}

TEST_F(ScrollBars, DraggingKeepsTheThumbUnderThePointer)
{
    for (int32_t orientation : {KScrollBar::Horizontal, KScrollBar::Vertical})
    {
        KScrollBar* bar = Bar(orientation, 50, 149, 60, 10, 1);
        bar->ComputeThumb(A, M);
        const int32_t grab = bar->GetThumbStart() + 4;
        const int32_t offset = grab - bar->GetThumbStart();
        Mouse(bar, KSystemEvent::LeftButtonDown, grab);
        EXPECT_TRUE(bar->IsDragging());
        EXPECT_EQ(bar->GetPosition(), 60);
        for (int32_t to : {grab + 20, grab + 37, grab - 11, 2, 127})
        {
            Mouse(bar, KSystemEvent::MouseMove, to);
            bar->ComputeThumb(A, M);
            const int32_t want = std::clamp(to - offset, A, A + 90);
            EXPECT_EQ(bar->GetThumbStart(), want) << "pointer at " << to << " orientation " << orientation;
            EXPECT_GE(bar->GetPosition(), 50);
            EXPECT_LE(bar->GetPosition(), 140);
        }
        // During the drag the end zones do not step: the pointer at 2 dragged to the start.
        Mouse(bar, KSystemEvent::LeftButtonUp, 127);
        EXPECT_FALSE(bar->IsDragging());
        EXPECT_EQ(bar->GetDragOffset(), -1);
        EXPECT_EQ(bar->GetPosition(), 140);
        delete bar;
    }
}

TEST_F(ScrollBars, ATrackWithoutRoomMovesNothingOnADrag)
{
    // Exactly the two end zones: the thumb is the one pixel between them, and it can be grabbed.
    KScrollBar* bar = Bar(KScrollBar::Horizontal, 0, 99, 50, 10, 1, 2 * A);
    bar->ComputeThumb(A, M);
    EXPECT_EQ(bar->GetThumbStart(), A);
    EXPECT_EQ(bar->GetThumbEnd(), A);
    Mouse(bar, KSystemEvent::LeftButtonDown, A);
    ASSERT_TRUE(bar->IsDragging());
    for (int32_t to : {0, A, A + 5, 2 * A - 1})
    {
        Mouse(bar, KSystemEvent::MouseMove, to);
        EXPECT_EQ(bar->GetPosition(), 50) << to;
    }
    Mouse(bar, KSystemEvent::LeftButtonUp, A);
    EXPECT_FALSE(bar->IsDragging());
    EXPECT_EQ(Notifies(bar), 0);
    // Shorter still: every point is an end zone, and the bar only steps.
    for (int32_t length : {2 * A - 8, 1})
    {
        KScrollBar* shorter = Bar(KScrollBar::Horizontal, 0, 99, 50, 10, 1, length);
        for (int32_t at : {0, length - 1})
        {
            Mouse(shorter, KSystemEvent::LeftButtonDown, at);
            Mouse(shorter, KSystemEvent::MouseMove, at);
            Mouse(shorter, KSystemEvent::LeftButtonUp, at);
            EXPECT_FALSE(shorter->IsDragging()) << length << " at " << at;
        }
        EXPECT_GE(shorter->GetPosition(), 0);
        EXPECT_LE(shorter->GetPosition(), 90);
        delete shorter;
    }
}

TEST_F(ScrollBars, DraggingAHugeRangeDoesNotWrap)
{
    KScrollBar* bar = Bar(KScrollBar::Horizontal, 0, 1073741823, 0, 1 << 20, 1, 128);
    bar->ComputeThumb(A, M);
    Mouse(bar, KSystemEvent::LeftButtonDown, bar->GetThumbStart());
    Mouse(bar, KSystemEvent::MouseMove, bar->GetThumbStart() + 50);
    EXPECT_EQ(bar->GetPosition(), int32_t(int64_t(1073741824) * 50 / 100));
}

TEST_F(ScrollBars, CursorsTellZonesThumbAndDrag)
{
    KScrollBar* bar = Bar(KScrollBar::Horizontal, 0, 99, 40, 10);
    struct Case
    {
        int32_t x, cursor;
    };
    // Thumb at 54..64.
    for (const Case& c : {Case{0, 4}, Case{13, 4}, Case{14, 0}, Case{53, 0}, Case{54, 9}, Case{64, 9}, Case{65, 0},
                          Case{114, 0}, Case{115, 4}, Case{127, 4}})
    {
        void* handle = &bar;
        EXPECT_EQ(bar->GetCursor(c.x, 5, &handle), c.cursor) << c.x;
        EXPECT_EQ(handle, nullptr);
    }
    Mouse(bar, KSystemEvent::LeftButtonDown, 58);
    EXPECT_EQ(bar->GetCursor(0, 5, nullptr), 9) << "a drag shows move everywhere";
}

TEST_F(ScrollBars, OrientationSetsTypeRatiosAndTheStylesSize)
{
    struct Case
    {
        int32_t orientation, type, ratioX, ratioY;
    };
    for (const Case& c : {Case{1, KControlTypeHScrollBar, 100, 0}, Case{2, KControlTypeVScrollBar, 0, 100},
                          Case{0, KControlTypeVScrollBar, 0, 100}})
    {
        KScrollBar bar(root.get(), KString("b"), c.orientation, 0, 10, 0, 1, 1);
        EXPECT_EQ(bar.GetControlType(), c.type);
        EXPECT_EQ(bar.GetLayoutRatioX(), c.ratioX);
        EXPECT_EQ(bar.GetLayoutRatioY(), c.ratioY);
        int32_t w = 0, h = 0;
        static_cast<KStyle&>(style).GetMinimalSize(&bar, w, h);
        EXPECT_EQ(bar.GetSizeX(), w);
        EXPECT_EQ(bar.GetSizeY(), h);
    }
}

TEST_F(ScrollBars, DescriptionsStoreValuesUnclamped)
{
    KScrollBar bar(root.get(), KString("b"), 2, 0, 100, 0, 10, 1);
    const bool enabled = bar.GetEnabledFlag();
    KXMLItem element(KString("scrollbar"));
    element.SetAttribute(KString("vertical"), KString("0"));
    element.SetAttribute(KString("sizex"), KString("77"));
    element.SetAttribute(KString("layoutratioy"), KString("30"));
    element.SetAttribute(KString("mmin"), KString("5"));
    element.SetAttribute(KString("mmax"), KString("9"));
    element.SetAttribute(KString("pagesize"), KString("50"));
    element.SetAttribute(KString("increase"), KString("4"));
    element.SetAttribute(KString("position"), KString("300"));
    bar.LoadFromXml(&element);
    EXPECT_FALSE(bar.IsVertical());
    EXPECT_EQ(bar.GetSizeX(), 77) << "the element's size stays";
    EXPECT_EQ(bar.GetSizeY(), 14) << "the other side is the style's";
    EXPECT_EQ(bar.GetLayoutRatioX(), 100);
    EXPECT_EQ(bar.GetLayoutRatioY(), 30) << "the element's stretch stays";
    EXPECT_EQ(bar.GetMinimum(), 5);
    EXPECT_EQ(bar.GetMaximum(), 9);
    EXPECT_EQ(bar.GetPageSize(), 50);
    EXPECT_EQ(bar.GetIncrease(), 4);
    EXPECT_EQ(bar.GetPosition(), 300);
    EXPECT_EQ(bar.GetEnabledFlag(), enabled);

    KScrollBar absent(root.get(), KString("c"), 1, 0, 100, 0, 10, 1);
    KXMLItem plain(KString("scrollbar"));
    absent.LoadFromXml(&plain);
    EXPECT_TRUE(absent.IsVertical()) << "an absent \"vertical\" makes the bar vertical";
}

TEST_F(ScrollBars, TheStateLoadsClampedAndSavesWhatItGot)
{
    KScrollBar* bar = Bar(KScrollBar::Vertical, 0, 100, 0, 10);
    KXMLItem state(KString("bar"));
    state.SetAttribute(KString("mmin"), KString("0"));
    state.SetAttribute(KString("mmax"), KString("49"));
    state.SetAttribute(KString("pos"), KString("1000"));
    state.SetAttribute(KString("pagesize"), KString("5"));
    bar->LoadState(&state);
    EXPECT_EQ(bar->GetPosition(), 45);
    EXPECT_EQ(Notifies(bar), 0);
    KXMLItem saved(KString("bar"));
    EXPECT_TRUE(bar->SaveState(&saved));
    EXPECT_EQ(saved.GetAttributeOrDefault(KString("pos"), KString()).ToUTF8(), "45");
    EXPECT_EQ(saved.GetAttributeOrDefault(KString("mmax"), KString()).ToUTF8(), "49");
    EXPECT_EQ(saved.GetAttributeOrDefault(KString("pagesize"), KString()).ToUTF8(), "5");
    EXPECT_EQ(saved.GetAttributeOrDefault(KString("mmin"), KString()).ToUTF8(), "0");

    // Missing keys keep the current values; hostile numbers saturate and are clamped.
    KXMLItem partial(KString("bar"));
    partial.SetAttribute(KString("pos"), KString("-99999999999999999999"));
    partial.SetAttribute(KString("pagesize"), KString("99999999999999999999"));
    bar->LoadState(&partial);
    EXPECT_EQ(bar->GetMaximum(), 49);
    EXPECT_EQ(bar->GetPageSize(), 50);
    EXPECT_EQ(bar->GetPosition(), 0);
    EXPECT_FALSE(bar->GetEnabledFlag());
}

}  // namespace
