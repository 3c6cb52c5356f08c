// The scroller, the viewer and the viewer window: the bars follow the content's minimal size, the
// content moves by the bars' positions and the wheel, the description shows or hides the bars,
// and the viewer sizes its text from the screen's work area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "KContainersTestSupport.h"
#include "common/KTestXML.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KContentPainter.h"
#include "ui/controls/KScopedDrawer.h"
#include "ui/controls/KScrollBar.h"
#include "ui/controls/KScroller.h"
#include "ui/controls/KStatic.h"
#include "ui/controls/KViewer.h"
#include "ui/window/markup/KSTML.h"

namespace
{

// Lays out scrollers and viewers in a test window and compares bar ranges, content positions and
// text sizes with worked numbers. Scroller() makes a panel of a given least size the client
// control of the scroller's container and lets the scroller fill the window. Tests then move a
// bar, turn the wheel, resize or load a description. A position set on a bar is followed by Pump
// before the content is read. Viewer tests that need a particular work area set it before they
// create the viewer, whose sizes are already fixed when its constructor returns.
class Scrollers : public KContainersTest::Fixture
{
protected:
    // A scroller with the bars filling a window of the size, showing a panel of the least size.
    KScroller* Scroller(int32_t width, int32_t height, int32_t bars, int32_t contentWidth, int32_t contentHeight)
    {
        // Each call opens a window and builds a new scroller, so a test may call this in a loop.
        Window(width, height);
        auto* scroller = new KScroller(TheWindow(), KString("scroller"), bars, KControlTypeNoBackground);
        // The panel's parent is the container and not the scroller, because the container is what
        // the bars move.
        content = Content(scroller->GetContainer(), "content", contentWidth, contentHeight);
        scroller->GetContainer()->SetClientControl(content);
        // Fill also lays the window out, so the bars already have their ranges when the caller
        // gets the scroller.
        return Fill(scroller);
    }

    // The panel of the latest Scroller() call, null before the first one. A further call replaces
    // the pointer.
    KPanel* content = nullptr;
};

TEST_F(Scrollers, TheVerticalBarSpansTheContentAndMovesIt)
{
    KScroller* scroller = Scroller(300, 200, KScroller::BarVertical, 100, 500);
    KScrollBar* bar = scroller->GetVerticalScrollBar();
    EXPECT_EQ(bar->GetMinimum(), 0);
    // The maximum is the full content height of 500, not 500 - 200; the visible part is carried by
    // the page size.
    EXPECT_EQ(bar->GetMaximum(), 500);
    EXPECT_EQ(bar->GetPageSize(), 200);
    EXPECT_TRUE(bar->IsEffectivelyEnabled());
    EXPECT_EQ(bar->GetIncrease(), KScroller::ScrollIncrease);
    // A bar that was not asked for still exists and is merely hidden, so the getter can be used
    // without a null check.
    EXPECT_FALSE(scroller->GetHorizontalScrollBar()->GetVisibleFlag());
    EXPECT_EQ(content->GetWindowPositionY(), 0);
    EXPECT_EQ(content->GetEffectiveHeight(), 500);

    bar->SetPosition(120, true);
    Pump();
    // Scrolling down by 120 moves the container up, hence the negative sign, and the panel goes
    // with it.
    EXPECT_EQ(scroller->GetContainer()->GetWindowPositionY(), -120);
    EXPECT_EQ(content->GetWindowPositionY(), -120);
    // Without a horizontal bar the content is as wide as the client area beside the bar.
    EXPECT_EQ(scroller->GetContainer()->GetEffectiveWidth(), scroller->GetClientRect().Width());
    // The client area ends before the bar begins, so the content never lies underneath it.
    EXPECT_LT(scroller->GetClientRect().right, bar->GetWindowPositionX());
}

TEST_F(Scrollers, AScrollerTallerThanItsContentDisablesTheBarAndShowsTheTop)
{
    KScroller* scroller = Scroller(300, 200, KScroller::BarVertical, 100, 500);
    // Scrolling away from the top first gives the later check for position 0 something to prove.
    scroller->GetVerticalScrollBar()->SetPosition(120, true);
    Pump();
    Resize(300, 600);
    KScrollBar* bar = scroller->GetVerticalScrollBar();
    EXPECT_FALSE(bar->IsEffectivelyEnabled());
    // At 600 the window is taller than the 500 of content. The bar then gets 100 for both range
    // and page, not the real sizes, so there is nothing left to scroll.
    EXPECT_EQ(bar->GetMaximum(), 100);
    EXPECT_EQ(bar->GetPageSize(), 100);
    EXPECT_EQ(content->GetWindowPositionY(), 0);
    EXPECT_EQ(scroller->GetContainer()->GetEffectiveHeight(), 600) << "the content fills the client area";
}

TEST_F(Scrollers, EachWheelNotchMovesSixteenPixels)
{
    KScroller* scroller = Scroller(300, 200, KScroller::BarVertical, 100, 500);
    KScrollBar* bar = scroller->GetVerticalScrollBar();
    bar->SetPosition(120, true);
    Pump();
    struct Case
    {
        int32_t delta, position;
    };
    // The cases build on each other, starting from 120. A notch is a delta of 120 and moves 16:
    // 120 - 16 = 104, 104 - 32 = 72, 72 + 16 = 88, 88 + 48 = 136. Reordering them changes the
    // expected positions.
    const Case cases[] = {{120, 104}, {240, 72}, {-120, 88}, {-360, 136}};
    for (const Case& c : cases)
    {
        // The point (50, 50) lies over the content, so the wheel has to reach the bar through the
        // scroller.
        Wheel(50, 50, c.delta);
        EXPECT_EQ(bar->GetPosition(), c.position) << c.delta;
        EXPECT_EQ(content->GetWindowPositionY(), -c.position) << c.delta;
    }
}

TEST_F(Scrollers, BothBarsMoveTheContentOnBothAxes)
{
    KScroller* scroller = Scroller(200, 150, KScroller::BarVertical | KScroller::BarHorizontal, 400, 300);
    KScrollBar* h = scroller->GetHorizontalScrollBar();
    KScrollBar* v = scroller->GetVerticalScrollBar();
    const KRect client = scroller->GetClientRect();
    EXPECT_EQ(h->GetMaximum(), 400);
    // Each bar takes room from the other axis, so the page sizes are compared with the client
    // rectangle and not with the window's 200 x 150.
    EXPECT_EQ(h->GetPageSize(), client.Width());
    EXPECT_EQ(v->GetMaximum(), 300);
    EXPECT_EQ(v->GetPageSize(), client.Height());
    EXPECT_LT(client.bottom, h->GetWindowPositionY()) << "the horizontal bar lies below the content";
    h->SetPosition(30, true);
    v->SetPosition(40, true);
    Pump();
    EXPECT_EQ(content->GetWindowPositionX(), -30);
    EXPECT_EQ(content->GetWindowPositionY(), -40);
}

TEST_F(Scrollers, MinimalSizeAsksForTheContentOnlyWhereNoBarShows)
{
    struct Case
    {
        int32_t bars, width, height;
    };
    // Along an axis with a bar the content can be scrolled, so the scroller asks for 0 there.
    // Without a bar it has to ask for the content's full 120 or 340.
    const Case cases[] = {
        {0, 120, 340},
        {KScroller::BarVertical, 120, 0},
        {KScroller::BarHorizontal, 0, 340},
        {KScroller::BarVertical | KScroller::BarHorizontal, 0, 0},
    };
    for (const Case& c : cases)
    {
        KScroller* scroller = Scroller(300, 200, c.bars, 120, 340);
        // Starting at -1 makes an output that is never written fail, even where 0 is expected.
        int32_t w = -1, h = -1;
        scroller->GetMinimalSize(w, h);
        EXPECT_EQ(w, c.width) << c.bars;
        EXPECT_EQ(h, c.height) << c.bars;
        EXPECT_EQ(scroller->GetStretchFlags(), 3);
    }
}

TEST_F(Scrollers, DescriptionsShowAndHideTheBars)
{
    KScroller* scroller = Scroller(300, 200, KScroller::BarVertical, 100, 100);
    auto both = KTestXML::ParseXml("<scroller hscrollbar='1'/>");
    // Only hscrollbar is given, so the vertical bar keeps the state it got from the constructor.
    scroller->LoadFromXml(both.get());
    EXPECT_TRUE(scroller->GetHorizontalScrollBar()->GetVisibleFlag());
    EXPECT_TRUE(scroller->GetVerticalScrollBar()->GetVisibleFlag()) << "an absent attribute leaves the bar";
    auto none = KTestXML::ParseXml("<scroller hscrollbar='0' vscrollbar='0'/>");
    scroller->LoadFromXml(none.get());
    EXPECT_FALSE(scroller->GetHorizontalScrollBar()->GetVisibleFlag());
    EXPECT_FALSE(scroller->GetVerticalScrollBar()->GetVisibleFlag());
    // The flags change as soon as the description is loaded, but the sizes read below need a new
    // layout.
    Relayout();
    // Without bars the content fills the client area and the wheel moves nothing.
    EXPECT_EQ(scroller->GetContainer()->GetEffectiveWidth(), 300);
    EXPECT_EQ(scroller->GetContainer()->GetEffectiveHeight(), 200);
    Wheel(50, 50, -120);
    EXPECT_EQ(content->GetWindowPositionY(), 0);
}

TEST_F(Scrollers, ActualiseMeasuresTheContentAgain)
{
    // 150 of content fits into the 200 of the window, so the bar starts out disabled.
    KScroller* scroller = Scroller(300, 200, KScroller::BarVertical, 100, 150);
    EXPECT_FALSE(scroller->GetVerticalScrollBar()->IsEffectivelyEnabled());
    content->SetMinimalClientSize(100, 800);
    // Actualise and Pump have to be enough here: the test does not call Relayout after changing
    // the least size.
    scroller->Actualise();
    Pump();
    EXPECT_TRUE(scroller->GetVerticalScrollBar()->IsEffectivelyEnabled());
    EXPECT_EQ(scroller->GetVerticalScrollBar()->GetMaximum(), 800);
}

// ---------------------------------------------------------------- the viewer

class Viewers : public KContainersTest::Fixture
{
protected:
    static KContentDataRef Markup(const std::string& text)
    {
        // Installed on every call and before the markup text is set, so each test can run alone
        // and in any order.
        KSTML::InstallAsContentMarkup();
        KContentDataRef content = KContentDataRef::MakeEmpty();
        content.Edit().SetMarkupText(KString::FromUTF8(text.c_str()));
        return content;
    }
};

TEST_F(Viewers, AShortTextGetsAtLeastAnEighthOfTheWorkAreaWidth)
{
    struct Case
    {
        int32_t areaWidth, areaHeight;
    };
    // An eighth of these widths is 240, 125 and 500.
    const Case cases[] = {{1920, 1040}, {1000, 400}, {4000, 300}};
    for (const Case& c : cases)
    {
        // The work area comes first because the viewer sizes its text from it while it is being
        // constructed.
        headless->SetWorkAreas({KWin::Rect{0, 0, c.areaWidth, c.areaHeight}});
        Window(600, 400);
        auto* viewer = new KViewer(TheWindow(), KString("viewer"), KContentDataRef(KString("Done."), 24), true);
        Fill(viewer);
        const int32_t eighth = c.areaWidth / 8;
        // A lower bound only, since the text itself may need more than the eighth.
        EXPECT_GE(viewer->GetStatic()->GetMinimalClientWidth(), eighth) << c.areaWidth;
        EXPECT_EQ(viewer->GetMinimalClientWidth(), viewer->GetStatic()->GetMinimalClientWidth());
        // The border counts twice, once for each side.
        EXPECT_GE(viewer->GetMinimalWidth(), eighth + 2 * KViewer::Border);
        EXPECT_EQ(viewer->GetStatic()->GetId().ToUTF8(), "static");
        EXPECT_EQ(viewer->GetContainer()->GetClientControl(), viewer->GetStatic());
    }
}

TEST_F(Viewers, ALongTallTextGetsHalfTheWorkAreaAndScrolls)
{
    // Half of this area is 200 x 100, which sixty sentences exceed in both directions, so both
    // limits apply.
    headless->SetWorkAreas({KWin::Rect{0, 0, 400, 200}});
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "Many words make a long paragraph. ";
    Window(300, 200);
    auto* viewer = new KViewer(TheWindow(), KString("viewer"), Markup(text), true);
    // Checked before Fill, so these sizes come from the constructor and not from a layout.
    EXPECT_EQ(viewer->GetStatic()->GetMinimalClientWidth(), 200);
    EXPECT_EQ(viewer->GetStatic()->GetMinimalClientHeight(), 100);
    EXPECT_EQ(viewer->GetMinimalClientWidth(), 200);
    EXPECT_EQ(viewer->GetMinimalClientHeight(), 100);
    Fill(viewer);
    EXPECT_TRUE(viewer->GetVerticalScrollBar()->GetVisibleFlag());
    EXPECT_FALSE(viewer->GetHorizontalScrollBar()->GetVisibleFlag());
}

TEST_F(Viewers, AutoSizeFollowsTheWorkAreasAspect)
{
    Window(100, 100);
    // The probe only supplies a control for the drawer, which is used for measuring and not for
    // painting.
    auto* probe = new KStatic(TheWindow(), KString("probe"), KContentDataRef::MakeEmpty(), false);
    KScopedDrawer drawer(probe);
    const KContentDataRef text = Markup("A few words that make one line of text, not too long");
    int32_t w = 0, h = 0;
    KContentPainter::GetMinimalSize(text, drawer.Get(), w, h);
    // These bounds guard the formula below: the unwrapped text must be neither tiny nor wider than
    // half the work area of 2000.
    ASSERT_GT(w, 100);
    ASSERT_LT(w, 1000);
    // Wide enough: the square root of the area stretched to the aspect.
    const KPoint size = KViewer::ComputeAutoSize(text, drawer.Get(), 2000, 1000);
    // The factor 1000 / 500 is the aspect of half the work area, and 250 is an eighth of its
    // width. A line of 400 x 20 gives the square root of 16000, cut to 126, so 250 wins; 800 x 80
    // gives 357, which is used as it is.
    const int32_t want = std::max(int32_t(std::sqrt(double(h) * w * 1000 / 500)), 250);
    EXPECT_EQ(size.x, want);
    // The height is measured again for the chosen width, since wrapping changes it.
    EXPECT_EQ(size.y, KContentPainter::GetHeightForWidth(text, drawer.Get(), want, nullptr));
    // An unknown work area divides by nothing: the content keeps its own size.
    const KPoint unknown = KViewer::ComputeAutoSize(text, drawer.Get(), 0, 0);
    EXPECT_EQ(unknown.x, w);
    EXPECT_EQ(unknown.y, h);
}

TEST_F(Viewers, AViewerWithoutAutosizeKeepsTheLeastTextWidth)
{
    Window(400, 300);
    auto* viewer = new KViewer(TheWindow(), KString("viewer"), KContentDataRef(KString("Done."), 24), false);
    EXPECT_EQ(viewer->GetStatic()->GetMinimalClientWidth(), KViewer::MinimalTextWidth);
    // Without autosize only the inner text has a least width; the viewer asks for none itself.
    EXPECT_EQ(viewer->GetMinimalClientWidth(), 0);
    EXPECT_EQ(viewer->GetControlType(), KControlTypePanel);
    EXPECT_EQ(viewer->GetStatic()->GetContent().GetText().ToUTF8(), "Done.");
}

TEST_F(Viewers, TheViewerWindowShowsTheViewerAndAnOkButton)
{
    struct Case
    {
        const char* caption;
        const char* want;
    };
    // An empty caption falls back to "Information", while a given one is kept.
    const Case cases[] = {{"", "Information"}, {"About", "About"}};
    for (const Case& c : cases)
    {
        // The window is never opened in this test, so everything checked below has to exist after
        // construction alone.
        KViewerWindow window(nullptr, KString("info"), KContentDataRef(KString("Saved."), 24), KString(c.caption), 0);
        EXPECT_EQ(window.GetCaption().ToUTF8(), c.want);
        KViewer* viewer = window.GetViewer();
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->GetId().ToUTF8(), "viewer");
        EXPECT_EQ(window.GetClientControl(), viewer);
        EXPECT_EQ(viewer->GetControlType(), KControlTypeNoBackground);
        KButton* ok = window.GetButtons().GetOkButton();
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->GetId().ToUTF8(), "okbutton");
        EXPECT_EQ(ok->GetParent(), &window);
        EXPECT_EQ(window.GetButtons().GetCancelButton(), nullptr);
        EXPECT_GE(viewer->GetMinimalClientWidth(), 1920 / 8);
    }
}

TEST_F(Viewers, AnOpenViewerWindowShowsTheTextAboveTheButton)
{
    KViewerWindow window(nullptr, KString("info"), KContentDataRef(KString("Saved."), 24), KString(), 0);
    // OpenWindow returns without waiting for the user, so the test goes on and lets Pump handle
    // what is pending before it reads positions.
    window.OpenWindow();
    Pump();
    KViewer* viewer = window.GetViewer();
    KButton* ok = window.GetButtons().GetOkButton();
    EXPECT_TRUE(viewer->IsReallyVisible());
    EXPECT_TRUE(ok->IsReallyVisible());
    EXPECT_GE(window.GetEffectiveWidth(), 1920 / 8 + 2 * KViewer::Border);
    // The button must start below the viewer's last row: a viewer at 10 with height 50 ends in row
    // 59, so 60 is the first position that passes.
    EXPECT_GT(ok->GetWindowPositionY(), viewer->GetWindowPositionY() + viewer->GetEffectiveHeight() - 1);
    // The window is closed and the queue pumped while the object still exists, as it is destroyed
    // at the end of the test.
    window.CloseWindow();
    Pump();
}

}  // namespace
