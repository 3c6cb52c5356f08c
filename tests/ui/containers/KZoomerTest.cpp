// The zoomer: the window clamped into the range, mirrored onto the scroll bar's 0 .. 2^30 - 1,
// zoom steps with their buttons' states, the owner's targets and linked control, the
// description and the persisted window, and hostile values that must stay finite.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "KContainersTestSupport.h"
#include "common/KTestXML.h"
#include "core/KEvent.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KScrollBar.h"
#include "ui/controls/KZoomer.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/style/KStyleNames.h"

namespace
{

// Tests a zoomer whose visible window, a position and a page size in doubles, is mirrored onto a
// scroll bar that counts in integers. Zoomer() opens a window shaped to the orientation, creates
// the control and connects the shared listener. Tests then change the window through setters, zoom
// steps, clicks, the bar or loaded text, and compare both sides of the mirror. Notifications are
// counted after the message queue has been pumped, so Notifies() has to be called to see them. N
// is the bar's maximum, 1073741823.
constexpr int32_t N = KZoomer::BarRange;

// Counts the zoomer's notifications.
struct Listener : KEventTarget
{
    // The parameters go unused: the tests care about how often the owner is told, and read the new
    // window from the zoomer itself.
    void Notified(KOnNotifyParams*) { ++count; }
    int count = 0;
};

class Zoomers : public KContainersTest::Fixture
{
protected:
    // The long side of the window, 300 pixels, follows the orientation, so the bar and its buttons
    // have room in a row. The handler is attached after construction, so nothing the constructor
    // does is counted.
    KZoomer* Zoomer(int32_t orientation, double minimum, double maximum, double minimalPage,
                    int32_t buttons = KZoomer::AllButtons)
    {
        Window(orientation == KZoomer::Horizontal ? 300 : 40, orientation == KZoomer::Horizontal ? 40 : 300);
        auto* zoomer = new KZoomer(TheWindow(), KString("zoomer"), orientation, minimum, maximum, buttons, minimalPage);
        zoomer->OnNotify().AddHandler(&listener, &Listener::Notified);
        return Fill(zoomer);
    }
    // Reads and clears the count, so each call reports the notifications since the previous one.
    // Without the pump a notification still waiting would be missed here and counted by the next
    // call.
    int Notifies()
    {
        Pump();
        const int n = listener.count;
        listener.count = 0;
        return n;
    }
    static bool Enabled(KButton* button) { return button->GetEnabledFlag(); }
    // The rules that must hold whatever was loaded: finite numbers, an ordered range, a window
    // that starts inside it, and a bar that keeps its fixed range with a page of at least 1. The
    // text names the input in a failure.
    static void ExpectFinite(const KZoomer* zoomer, const std::string& what)
    {
        EXPECT_TRUE(std::isfinite(zoomer->GetMinimum()) && std::isfinite(zoomer->GetMaximum()) &&
                    std::isfinite(zoomer->GetPosition()) && std::isfinite(zoomer->GetPageSize()))
            << what;
        EXPECT_LE(zoomer->GetMinimum(), zoomer->GetMaximum()) << what;
        EXPECT_GE(zoomer->GetPosition(), zoomer->GetMinimum()) << what;
        const KScrollBar* bar = zoomer->GetScrollBar();
        EXPECT_EQ(bar->GetMinimum(), 0) << what;
        EXPECT_EQ(bar->GetMaximum(), N) << what;
        EXPECT_GE(bar->GetPageSize(), 1) << what;
        EXPECT_GE(bar->GetPosition(), 0) << what;
    }

    Listener listener;
};

TEST_F(Zoomers, TheWindowIsMirroredOntoTheScrollBar)
{
    KZoomer* zoomer = Zoomer(KZoomer::Horizontal, 0, 1, 0.01);
    // The exact products are 0.25 x 1073741823 = 268435455.75 for the page and 0.5 x 1073741823 =
    // 536870911.5 for the position. The page is rounded and the position truncated, so swapping
    // the two rules would put either value off by one.
    zoomer->SetParameters(0, 1, 0.5, 0.25, false);
    const KScrollBar* bar = zoomer->GetScrollBar();
    EXPECT_EQ(bar->GetMinimum(), 0);
    EXPECT_EQ(bar->GetMaximum(), 1073741823);
    EXPECT_EQ(bar->GetPageSize(), 268435456) << "0.25 x (2^30 - 1) rounded half up";
    EXPECT_EQ(bar->GetPosition(), 536870911) << "0.5 x (2^30 - 1) truncated";
    EXPECT_EQ(bar->GetIncrease(), 40265318) << "0.15 of the page, truncated";
    EXPECT_FALSE(bar->IsVertical());
    EXPECT_EQ(zoomer->GetControlType(), KControlTypeEmpty);
    EXPECT_EQ(zoomer->GetClientControl(), bar);
    EXPECT_EQ(Notifies(), 0) << "nothing notifies without being asked to";
}

TEST_F(Zoomers, UpdatesClampThePageAndThePosition)
{
    struct Case
    {
        const char* what;
        double minimum, maximum, position, page;
        double wantPosition, wantPage;
    };
    // The page is bounded first and the position after it, because the last possible position
    // depends on the page: 9 with a page of 3 would end at 12, so it goes back to 10 - 3 = 7.
    // Where the minimal page 1 exceeds the range 0.5, the end limit would be -0.5, and the start
    // of the range wins with 0. A range given upside down is read as 0 .. 10.
    const Case cases[] = {
        {"inside", 0, 10, 2, 3, 2, 3},
        {"page beyond the range", 0, 10, 2, 30, 0, 10},
        {"page below the minimum", 0, 10, 2, 0.5, 2, 1},
        {"window past the end", 0, 10, 9, 3, 7, 3},
        {"window before the start", 0, 10, -4, 3, 0, 3},
        {"minimal page beyond the range wins", 0, 0.5, 0.2, 0.3, 0, 1},
        {"another minimum", -20, -10, -30, 4, -20, 4},
        {"range given upside down", 10, 0, 2, 3, 2, 3},
    };
    // One zoomer serves all the cases, since each call replaces the range and the window together.
    // What stays is the minimal page of 1 from the constructor.
    KZoomer* zoomer = Zoomer(KZoomer::Horizontal, 0, 10, 1);
    for (const Case& c : cases)
    {
        zoomer->SetParameters(c.minimum, c.maximum, c.position, c.page, false);
        EXPECT_DOUBLE_EQ(zoomer->GetPosition(), c.wantPosition) << c.what;
        EXPECT_DOUBLE_EQ(zoomer->GetPageSize(), c.wantPage) << c.what;
        EXPECT_LE(zoomer->GetMinimum(), zoomer->GetMaximum()) << c.what;
    }
}

TEST_F(Zoomers, ButtonsAreDisabledAtTheMinimalPageAndAtTheWholeRange)
{
    KZoomer* zoomer = Zoomer(KZoomer::Horizontal, 0, 1, 0.1);
    KButton* in = zoomer->GetZoomInButton();
    KButton* out = zoomer->GetZoomOutButton();
    KButton* whole = zoomer->GetZoomDefaultButton();
    // A new zoomer shows its whole range, so zooming in is the one thing left to do.
    EXPECT_TRUE(Enabled(in));
    EXPECT_FALSE(Enabled(out)) << "the whole range is visible";
    EXPECT_FALSE(Enabled(whole));

    // A step multiplies the page by 0.8. Ten steps give about 0.107 and the eleventh would give
    // 0.086, so the limit 0.1 is reached there and the remaining steps must change nothing.
    for (int i = 0; i < 40; ++i)
        zoomer->ZoomIn(false);
    EXPECT_DOUBLE_EQ(zoomer->GetPageSize(), 0.1) << "repeated zoom-in stops at the minimal page";
    EXPECT_FALSE(Enabled(in));
    EXPECT_TRUE(Enabled(out));
    EXPECT_TRUE(Enabled(whole));

    // Going back to the default has to restore the window and all three button states, not just
    // the page size.
    zoomer->ZoomToDefault(false);
    EXPECT_DOUBLE_EQ(zoomer->GetPageSize(), 1);
    EXPECT_DOUBLE_EQ(zoomer->GetPosition(), 0);
    EXPECT_TRUE(Enabled(in));
    EXPECT_FALSE(Enabled(out));
    EXPECT_FALSE(Enabled(whole));
}

TEST_F(Zoomers, TheButtonsSitAtTheFarEndInTheirOrder)
{
    KZoomer* horizontal = Zoomer(KZoomer::Horizontal, 0, 1, 0.1);
    EXPECT_EQ(horizontal->GetZoomDefaultButton()->GetContent()->pictureNumber, KStdIconZoomDefault);
    EXPECT_EQ(horizontal->GetZoomOutButton()->GetContent()->pictureNumber, KStdIconZoomOut);
    EXPECT_EQ(horizontal->GetZoomInButton()->GetContent()->pictureNumber, KStdIconZoomIn);
    EXPECT_EQ(horizontal->GetZoomInButton()->GetControlType(), KControlTypeNoBackground);
    // The positions along the bar are read to check the order scroll bar, in, out, default from
    // left to right. The buttons are docked to the right side, so the order in which they are
    // added decides it.
    const int32_t in = horizontal->GetZoomInButton()->GetWindowPositionX();
    const int32_t out = horizontal->GetZoomOutButton()->GetWindowPositionX();
    const int32_t whole = horizontal->GetZoomDefaultButton()->GetWindowPositionX();
    EXPECT_LT(horizontal->GetScrollBar()->GetWindowPositionX(), in);
    EXPECT_LT(in, out);
    EXPECT_LT(out, whole);
    for (KLayout* layout : horizontal->GetLayouts())
        EXPECT_EQ(dynamic_cast<KLayoutSide*>(layout)->GetSide(), KLayoutSide::SideRight);

    // This opens the window anew for the vertical case, so the horizontal zoomer is not used past
    // this point. A button that was not asked for is a null pointer, which callers of the getters
    // must expect.
    KZoomer* vertical = Zoomer(KZoomer::Vertical, 0, 1, 0.1, KZoomer::ButtonZoomIn);
    EXPECT_EQ(vertical->GetZoomOutButton(), nullptr);
    EXPECT_EQ(vertical->GetZoomDefaultButton(), nullptr);
    ASSERT_EQ(vertical->GetLayouts().Count(), 1);
    EXPECT_EQ(dynamic_cast<KLayoutSide*>(vertical->GetLayouts()[0])->GetSide(), KLayoutSide::SideBottom);
    EXPECT_TRUE(vertical->GetScrollBar()->IsVertical());
    EXPECT_LT(vertical->GetScrollBar()->GetWindowPositionY(), vertical->GetZoomInButton()->GetWindowPositionY());
    // The step also updates button states, and two of the three buttons do not exist here. The
    // page still goes from 1 to 0.8.
    vertical->ZoomIn(false);
    EXPECT_DOUBLE_EQ(vertical->GetPageSize(), 0.8) << "missing buttons are skipped";
}

TEST_F(Zoomers, ZoomStepsKeepTheCentreOrThePoint)
{
    KZoomer* zoomer = Zoomer(KZoomer::Horizontal, 0, 100, 1);
    // The window 20 .. 70 has its centre at 45. Zooming in makes the page 50 x 0.8 = 40 and the
    // start 45 - 20 = 25; zooming out divides by 0.8 and arrives at 50 and 20 again.
    zoomer->SetParameters(0, 100, 20, 50, false);
    zoomer->ZoomIn(false);
    EXPECT_DOUBLE_EQ(zoomer->GetPageSize(), 40);
    EXPECT_DOUBLE_EQ(zoomer->GetPosition(), 25) << "the centre 45 stays";
    zoomer->ZoomOut(false);
    EXPECT_DOUBLE_EQ(zoomer->GetPageSize(), 50);
    EXPECT_DOUBLE_EQ(zoomer->GetPosition(), 20);

    // x = 30 lies at 20% of the window 20 .. 70 before and after.
    zoomer->ZoomInAt(30, false);
    EXPECT_DOUBLE_EQ(zoomer->GetPageSize(), 40);
    EXPECT_DOUBLE_EQ((30 - zoomer->GetPosition()) / zoomer->GetPageSize(), 0.2);
    zoomer->ZoomOutAt(30, false);
    EXPECT_DOUBLE_EQ(zoomer->GetPageSize(), 50);
    EXPECT_DOUBLE_EQ(zoomer->GetPosition(), 20);

    // The zoom is a share of the whole range: 0.1 of 100 is a page of 10, placed around the centre
    // 45, hence the start at 40.
    zoomer->SetZoom(0.1, false);
    EXPECT_DOUBLE_EQ(zoomer->GetPageSize(), 10);
    EXPECT_DOUBLE_EQ(zoomer->GetPosition(), 40);

    // Out at the start: the window would leave the range and is clamped.
    zoomer->SetParameters(0, 100, 0, 50, false);
    // The page grows to 50 / 0.8 = 62.5 around the centre 25, which would start the window at
    // -6.25. The clamp moves it to 0 and keeps the page.
    zoomer->ZoomOut(false);
    EXPECT_DOUBLE_EQ(zoomer->GetPageSize(), 62.5);
    EXPECT_DOUBLE_EQ(zoomer->GetPosition(), 0);
}

TEST_F(Zoomers, TheScrollBarMovesTheWindowAndNotifiesTheOwner)
{
    KZoomer* zoomer = Zoomer(KZoomer::Horizontal, 10, 20, 0.5);
    double start = -1, end = -1;
    // The zoomer writes the window's start and end through these pointers when it changes, here
    // 12.5 and 12.5 + 2 = 14.5, whether or not a notification was asked for.
    zoomer->SetPositionTarget(&start);
    zoomer->SetEndTarget(&end);
    zoomer->SetParameters(10, 20, 12.5, 2, false);
    EXPECT_DOUBLE_EQ(start, 12.5);
    EXPECT_DOUBLE_EQ(end, 14.5);
    EXPECT_EQ(Notifies(), 0);

    KScrollBar* bar = zoomer->GetScrollBar();
    const int32_t before = bar->GetPosition();
    // Asks for a notification at the position the bar already has. The owner must hear nothing, or
    // setting the same value again would look like a move.
    bar->SetPosition(before, true);
    EXPECT_EQ(Notifies(), 0) << "the bar did not move";
    bar->SetPosition(N / 2, true);
    EXPECT_EQ(Notifies(), 1);
    // N / 2 is cut to 536870911, half a step short of the middle, so the window starts about 5e-9
    // below 15. The tolerance covers that.
    EXPECT_NEAR(zoomer->GetPosition(), 15, 1e-8);
    EXPECT_NEAR(start, 15, 1e-8);
    EXPECT_NEAR(end, 17, 1e-8);
    // Moving the bar and reading the window back gives the bar's own position again.
    for (int32_t position : {1, 12345, 348966092, N / 3, N / 2 + 7})
    {
        bar->SetPosition(position, true);
        Pump();
        EXPECT_EQ(bar->GetPosition(), position);
        EXPECT_DOUBLE_EQ(zoomer->GetPosition(), 10 + double(position) * 10 / N);
    }
    // The bar's last position lies a fraction past the range's end: the window ends there.
    bar->ScrollToMaximum(true);
    Pump();
    // The page of 2 is 214748365 steps after rounding, slightly more than a fifth of the bar. The
    // bar's end therefore reads as a little over 18, and the clamp brings the start back to
    // exactly 20 - 2.
    EXPECT_DOUBLE_EQ(zoomer->GetPosition(), 18);
    EXPECT_DOUBLE_EQ(end, 20);
}

TEST_F(Zoomers, SettersNotifyOnlyChanges)
{
    KZoomer* zoomer = Zoomer(KZoomer::Horizontal, 0, 1, 0.1);
    auto* linked = Content(TheWindow(), "graph", 10, 10);
    zoomer->SetLinkedControl(linked);
    // The last argument asks for the notification, and a change is needed as well: the page goes
    // from 1 to 0.5, then the start from 0 to 0.25, one notification each. The linked control does
    // not add to the count.
    zoomer->SetPageSize(0.5, true);
    EXPECT_EQ(Notifies(), 1);
    zoomer->SetPosition(0.25, true);
    EXPECT_EQ(Notifies(), 1);
    zoomer->SetPosition(0.25, true);
    zoomer->SetPageSize(0.5, true);
    EXPECT_EQ(Notifies(), 0) << "same values: nothing";
    // A change without notification is still a change: the owner is not told, but the window
    // moves.
    zoomer->SetPosition(0.3, false);
    EXPECT_EQ(Notifies(), 0);
    EXPECT_DOUBLE_EQ(zoomer->GetPosition(), 0.3);
}

TEST_F(Zoomers, ClickingTheButtonsZoomsWithNotification)
{
    KZoomer* zoomer = Zoomer(KZoomer::Horizontal, 0, 1, 0.1);
    // Gives the middle of a control in window coordinates, as Click() takes them, so the test does
    // not depend on button sizes or the style.
    auto center = [](KControl* c) {
        return KPoint{c->GetWindowPositionX() + c->GetEffectiveWidth() / 2,
                      c->GetWindowPositionY() + c->GetEffectiveHeight() / 2};
    };
    const KPoint in = center(zoomer->GetZoomInButton());
    Click(in.x, in.y);
    EXPECT_DOUBLE_EQ(zoomer->GetPageSize(), 0.8);
    EXPECT_EQ(Notifies(), 1);
    // This button is disabled while the whole range is visible. The zoom step before it is what
    // makes the second click count.
    const KPoint whole = center(zoomer->GetZoomDefaultButton());
    Click(whole.x, whole.y);
    EXPECT_DOUBLE_EQ(zoomer->GetPageSize(), 1);
    EXPECT_EQ(Notifies(), 1);
}

TEST_F(Zoomers, DescriptionsBuildTheScrollBarAndAllButtons)
{
    Window(300, 40);
    // The description calls the start "position", while the saved state uses "pos". Of the second
    // zoomer just the id is given, to show the defaults.
    Load("<w><zoomer id='z' vertical='0' mmin='-1' mmax='3' minpagesize='0.5' pagesize='2' position='0.5'/>"
         "<zoomer id='v'/></w>");
    auto* zoomer = dynamic_cast<KZoomer*>(Find("z"));
    ASSERT_NE(zoomer, nullptr);
    EXPECT_FALSE(zoomer->GetScrollBar()->IsVertical());
    EXPECT_EQ(zoomer->GetScrollBar()->GetId().ToUTF8(), "ScrollBar");
    EXPECT_EQ(zoomer->GetMinimum(), -1);
    EXPECT_EQ(zoomer->GetMaximum(), 3);
    EXPECT_EQ(zoomer->GetMinimalPageSize(), 0.5);
    EXPECT_EQ(zoomer->GetPageSize(), 2);
    EXPECT_EQ(zoomer->GetPosition(), 0.5);
    ASSERT_NE(zoomer->GetZoomInButton(), nullptr);
    EXPECT_EQ(zoomer->GetZoomInButton()->GetId().ToUTF8(), "ZoomIn");
    EXPECT_EQ(zoomer->GetZoomOutButton()->GetId().ToUTF8(), "ZoomOut");
    EXPECT_EQ(zoomer->GetZoomDefaultButton()->GetId().ToUTF8(), "ZoomDefault");
    // The page 2 is half of the range -1 .. 3. Half of N is 536870911.5, which rounds up, while
    // the integer division N / 2 rounds down, hence the + 1.
    EXPECT_EQ(zoomer->GetScrollBar()->GetPageSize(), N / 2 + 1);

    auto* defaults = dynamic_cast<KZoomer*>(Find("v"));
    ASSERT_NE(defaults, nullptr);
    EXPECT_TRUE(defaults->GetScrollBar()->IsVertical()) << "vertical unless told otherwise";
    EXPECT_EQ(defaults->GetPageSize(), 1);
    EXPECT_EQ(defaults->GetMinimalPageSize(), 0.1);

    // Read again, nothing is made twice.
    const int32_t children = zoomer->GetChildCount();
    auto again = KTestXML::ParseXml("<zoomer vertical='0' pagesize='1'/>");
    zoomer->LoadFromXml(again.get());
    EXPECT_EQ(zoomer->GetChildCount(), children);
}

TEST_F(Zoomers, StateKeepsTwelveDigitsAndAMissingPositionSixDecimals)
{
    KZoomer* zoomer = Zoomer(KZoomer::Horizontal, 0, 1, 0.01);
    zoomer->SetParameters(0, 1, 0.1234567891234, 0.5, false);
    KXMLItem base(KString("ControlState"));
    // Saves what the base control alone would write, so that the comparison leaves the zoomer's
    // four keys.
    zoomer->KControl::SaveState(&base);
    KXMLItem saved(KString("ControlState"));
    ASSERT_TRUE(zoomer->SaveState(&saved));
    EXPECT_EQ(KContainersTest::Added(base, saved), (std::set<std::string>{"mmax", "mmin", "pagesize", "pos"}));
    EXPECT_EQ(KTestXML::Attr(saved, "pos"), "0.123456789123");
    EXPECT_EQ(KTestXML::Attr(saved, "pagesize"), "0.5");

    // No "pos" here, so the present 0.1234567891234 stays, but rounded to 0.123457. Saving writes
    // twelve digits and is finer than that, so a state without the key loses precision.
    auto partial = KTestXML::ParseXml("<s mmin='0' mmax='1' pagesize='0.25'/>");
    zoomer->LoadState(partial.get());
    EXPECT_EQ(zoomer->GetPosition(), 0.123457);
    EXPECT_EQ(zoomer->GetPageSize(), 0.25);

    // All values differ from the present ones, yet loading stays silent: the count further down
    // covers both loads and the SetParameters() call.
    auto full = KTestXML::ParseXml("<s mmin='2' mmax='6' pos='3.5' pagesize='1.5'/>");
    zoomer->LoadState(full.get());
    EXPECT_EQ(zoomer->GetMinimum(), 2);
    EXPECT_EQ(zoomer->GetMaximum(), 6);
    EXPECT_EQ(zoomer->GetPosition(), 3.5);
    EXPECT_EQ(zoomer->GetPageSize(), 1.5);
    EXPECT_EQ(Notifies(), 0) << "loading notifies nobody";
}

TEST_F(Zoomers, HostileDescriptionsAndStatesStayFinite)
{
    const char* values[] = {"nan", "inf", "-inf", "1e308", "-1e308", "1e-320", "0", "-5", "abc", ""};
    Window(300, 40);
    // Every pair of values is tried. The description uses a for the lower end and b for the upper,
    // and the state swaps them, so both orders of a range reach the same zoomer one after the
    // other.
    for (const char* a : values)
        for (const char* b : values)
        {
            const std::string what = std::string(a) + " / " + b;
            // This constructor gets no range or orientation; both come from the description. The
            // bar that ExpectFinite() reads exists once LoadFromXml() has run, so that check must
            // come after it.
            auto* zoomer = new KZoomer(TheWindow(), KString("z"));
            auto description =
                KTestXML::ParseXml(std::string("<zoomer vertical='0' mmin='") + a + "' mmax='" + b + "' minpagesize='" +
                                   a + "' pagesize='" + b + "' position='" + a + "'/>");
            zoomer->LoadFromXml(description.get());
            ExpectFinite(zoomer, "description " + what);
            auto state = KTestXML::ParseXml(std::string("<s mmin='") + b + "' mmax='" + a + "' pos='" + b +
                                            "' pagesize='" + a + "'/>");
            zoomer->LoadState(state.get());
            ExpectFinite(zoomer, "state " + what);
            zoomer->ZoomOut(false);
            // Numbers passed from code need the same care as text: a point that is not a number
            // would spread into the position, and an infinite zoom into the page, if they were
            // used as they are.
            zoomer->ZoomInAt(std::numeric_limits<double>::quiet_NaN(), false);
            zoomer->SetZoom(std::numeric_limits<double>::infinity(), false);
            ExpectFinite(zoomer, "zoomed " + what);
            delete zoomer;
        }
}

TEST_F(Zoomers, AnEmptyRangeCountsAsOneForTheMirror)
{
    // The range has no length, so its share of the bar cannot be found by division. Counting the
    // length as 1 gives 0.25 x N, rounded to 268435456, and the start 5 - 5 = 0. The page is the
    // minimal one, larger than the range itself.
    KZoomer* zoomer = Zoomer(KZoomer::Horizontal, 5, 5, 0.25);
    EXPECT_DOUBLE_EQ(zoomer->GetPageSize(), 0.25);
    EXPECT_DOUBLE_EQ(zoomer->GetPosition(), 5);
    EXPECT_EQ(zoomer->GetScrollBar()->GetPageSize(), 268435456);
    EXPECT_EQ(zoomer->GetScrollBar()->GetPosition(), 0);
}

TEST_F(Zoomers, HelpNamesTheControlAndItsButtons)
{
    KZoomer* zoomer = Zoomer(KZoomer::Horizontal, 0, 1, 0.1);
    EXPECT_TRUE(zoomer->HasHelp());
    KXMLItem help(KString("help"));
    zoomer->GetHelpText(&help);
    EXPECT_EQ(KTestXML::Attr(help, "controlname"), "Zoomer");
    EXPECT_EQ(KTestXML::Attr(help, "control"),
              "Zoomer provides a simple way to zoom and move in an enlargeable view. ");
    // The count is asserted first because the lines below fetch items by index. The order of the
    // items, in, out, default, is part of what is checked.
    ASSERT_EQ(help.GetSubItemCount(), 3);
    EXPECT_EQ(help.GetSubItemAt(0)->GetText().ToUTF8(), "<control>Plus (+) button</control> zooms-in.");
    EXPECT_EQ(help.GetSubItemAt(1)->GetText().ToUTF8(), "<control>Minus (-) button</control> zooms-out.");
    EXPECT_EQ(help.GetSubItemAt(2)->GetText().ToUTF8(),
              "<control>Slash (/) button</control> zooms to default ratio, which typically means full zoom-out.");
}

}  // namespace
