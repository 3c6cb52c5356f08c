// Check boxes and scroll bars in a real window in memory: built from descriptions, driven by the
// input the system would queue, and painted by the plain style (pictures in
// tests/fixtures/ui/checks).
#include <gtest/gtest.h>

#include <string>

#include "common/KTestPictures.h"
#include "common/KTestWidgetWindow.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KScrollBar.h"

namespace
{

constexpr int32_t A = KPlainStyle::ScrollBarEndZone;

class CountNotifies : public KEventTarget
{
public:
    void OnNotify(KOnNotifyParams*) { ++count; }
    int count = 0;
};

class ChecksInAWindow : public KTestWidgets::Fixture
{
protected:
    template <class T>
    T* Get(const char* id)
    {
        T* control = dynamic_cast<T*>(Find(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    // The centre of the control in window coordinates, moved by (dx, dy).
    static KPoint At(const KControl* control, int32_t dx = 0, int32_t dy = 0)
    {
        return KPoint{control->GetWindowPositionX() + dx, control->GetWindowPositionY() + dy};
    }
};

TEST_F(ChecksInAWindow, DescriptionsBuildBothControlsWithTheirArguments)
{
    Window(200, 120);
    Load("<w><top><checkbox id=\"plain\" text=\"Plain\"/>"
         "<checkbox id=\"three\" text=\"Three\" threestate=\"1\" check=\"2\"/>"
         "<Scrollbar id=\"bar\"/></top></w>");
    auto* plain = Get<KCheckBox>("plain");
    auto* three = Get<KCheckBox>("three");
    auto* bar = Get<KScrollBar>("bar");
    ASSERT_TRUE(plain && three && bar);
    EXPECT_EQ(plain->GetState(), 0);
    EXPECT_FALSE(plain->IsThreeState());
    EXPECT_EQ(three->GetState(), 2);
    EXPECT_TRUE(three->IsThreeState());
    EXPECT_TRUE(bar->IsVertical());
    EXPECT_EQ(bar->GetMinimum(), 0);
    EXPECT_EQ(bar->GetMaximum(), 100);
    EXPECT_EQ(bar->GetPosition(), 0);
    EXPECT_EQ(bar->GetPageSize(), 10);
    EXPECT_EQ(bar->GetIncrease(), 1);
}

TEST_F(ChecksInAWindow, APressTogglesBeforeTheReleaseOnMarkAndContent)
{
    KWindow* window = Window(200, 60);
    auto* box = new KCheckBox(window, KString("box"), KContentDataRef::FromText("Check"), 0);
    box->SetThreeState(true);
    CountNotifies notifies;
    box->OnNotify().AddHandler(&notifies, &CountNotifies::OnNotify);
    Relayout();
    ASSERT_GT(box->GetEffectiveWidth(), 20);
    const int32_t middle = box->GetEffectiveHeight() / 2;
    struct Case
    {
        int32_t x;  // along the box: on the mark, then on the content
        int32_t after;
    };
    for (const Case& c : {Case{4, 1}, Case{30, 2}, Case{8, 0}})
    {
        const KPoint p = At(box, c.x, middle);
        Press(p.x, p.y);
        EXPECT_EQ(box->GetState(), c.after) << "after the press at " << c.x;
        Release();
        EXPECT_EQ(box->GetState(), c.after) << "after the release at " << c.x;
    }
    EXPECT_EQ(notifies.count, 3);
    // Beside the box, in the window: nothing changes.
    const KPoint beside = At(box, box->GetEffectiveWidth() + 5, middle);
    ASSERT_LT(beside.x, 200);
    Click(beside.x, beside.y);
    EXPECT_EQ(box->GetState(), 0);
    EXPECT_EQ(notifies.count, 3);
}

TEST_F(ChecksInAWindow, ADisabledBoxIgnoresClicksAndEnter)
{
    KWindow* window = Window(200, 60);
    auto* box = new KCheckBox(window, KString("box"), KContentDataRef::FromText("Check"), 1);
    box->Enable(false);
    Relayout();
    const KPoint p = At(box, 4, box->GetEffectiveHeight() / 2);
    Click(p.x, p.y);
    KeyPress(KWin::VK_RETURN);
    EXPECT_EQ(box->GetState(), 1);
    box->Enable(true);
    Click(p.x, p.y);
    EXPECT_EQ(box->GetState(), 0);
    KeyPress(KWin::VK_RETURN);
    EXPECT_EQ(box->GetState(), 1) << "the click gave it the focus";
}

TEST_F(ChecksInAWindow, ClickingTheSecondOfAGroupSwitchesTheFirstOff)
{
    KWindow* window = Window(200, 80);
    Load("<w><top><checkbox id=\"one\" text=\"One\" check=\"1\"/><checkbox id=\"two\" text=\"Two\"/></top></w>",
         window);
    auto* one = Get<KCheckBox>("one");
    auto* two = Get<KCheckBox>("two");
    ASSERT_TRUE(one && two);
    KCheckBoxGroup group;
    group.Add(one);
    group.Add(two);
    CountNotifies notifies;
    two->OnNotify().AddHandler(&notifies, &CountNotifies::OnNotify);
    const KPoint p = At(two, 4, two->GetEffectiveHeight() / 2);
    Click(p.x, p.y);
    EXPECT_EQ(one->GetState(), 0);
    EXPECT_EQ(two->GetState(), 1);
    Click(p.x, p.y);
    EXPECT_EQ(two->GetState(), 1);
    EXPECT_EQ(notifies.count, 2);
}

TEST_F(ChecksInAWindow, TheBarFollowsWheelKeysAndADrag)
{
    KWindow* window = Window(200, 140);
    Load("<w><left><scrollbar id=\"bar\" mmin=\"50\" mmax=\"149\" pagesize=\"10\" increase=\"3\"/></left></w>", window);
    auto* bar = Get<KScrollBar>("bar");
    ASSERT_NE(bar, nullptr);
    bar->SetParameters(50, 149, 50, 10, false);
    const int32_t length = bar->GetLength();
    ASSERT_GT(length, 2 * A + 20) << "the bar stretches along the window";
    CountNotifies notifies;
    bar->OnNotify().AddHandler(&notifies, &CountNotifies::OnNotify);

    const KPoint middle = At(bar, bar->GetEffectiveWidth() / 2, length / 2);
    Wheel(middle.x, middle.y, -180);
    EXPECT_EQ(bar->GetPosition(), 54) << "-1.5 increases of 3 rounded half up, forward for a negative delta";

    // The thumb grabbed 3 pixels into it stays 3 pixels ahead of the pointer (within the pixel
    // that the conversion to whole units may lose: the track is not 100 pixels here).
    Pump();
    Picture();  // paints, and so computes the thumb
    const int32_t grab = bar->GetThumbStart() + 3;
    const KPoint press = At(bar, 5, grab);
    Press(press.x, press.y);
    EXPECT_TRUE(bar->IsDragging());
    for (int32_t by : {20, 41, 10})
    {
        Move(press.x, press.y + by);
        Picture();
        EXPECT_NEAR(bar->GetThumbStart(), grab + by - 3, 1) << by;
    }
    Release();
    EXPECT_FALSE(bar->IsDragging());
    const int32_t dragged = bar->GetPosition();
    EXPECT_GT(dragged, 54);

    // Keys reach the bar that has the focus (the press gave it).
    KeyPress(KWin::VK_HOME);
    EXPECT_EQ(bar->GetPosition(), 50);
    KeyPress(KWin::VK_END);
    EXPECT_EQ(bar->GetPosition(), 140);
    KeyPress(KWin::VK_RIGHT);
    EXPECT_EQ(bar->GetPosition(), 137);
    Pump();
    EXPECT_GE(notifies.count, 7);
}

// ---------------------------------------------------------------- pictures

TEST_F(ChecksInAWindow, PicturesOfTheThreeStatesEnabledAndDisabled)
{
    KWindow* window = Window(150, 120);
    Load(
        "<w><vertical>"
        "<checkbox id=\"off\" text=\"Off\"/><checkbox id=\"on\" text=\"On\" check=\"1\"/>"
        "<checkbox id=\"grayed\" text=\"Grayed\" check=\"2\"/>"
        "<checkbox id=\"offd\" text=\"Off\" enabled=\"0\"/><checkbox id=\"ond\" text=\"On\" check=\"1\" enabled=\"0\"/>"
        "<checkbox id=\"grayedd\" text=\"Grayed\" check=\"2\" enabled=\"0\"/>"
        "</vertical></w>",
        window);
    KBitmap shown = Picture();
    KTestPictures::Check(shown, "ui/checks", "checkboxes");
}

TEST_F(ChecksInAWindow, PicturesOfARadioGroup)
{
    KWindow* window = Window(90, 60);
    Load("<w><vertical><checkbox id=\"a\" text=\"First\"/><checkbox id=\"b\" text=\"Second\" check=\"1\"/>"
         "<checkbox id=\"c\" text=\"Third\"/></vertical></w>",
         window);
    KCheckBoxGroup group;
    for (const char* id : {"a", "b", "c"})
        group.Add(Get<KCheckBox>(id));
    TheWindow()->Invalidate();
    Pump();
    KBitmap shown = Picture();
    KTestPictures::Check(shown, "ui/checks", "radiogroup");
}

TEST_F(ChecksInAWindow, StateImagesReplaceTheMark)
{
    KWindow* window = Window(100, 24);
    auto* box = new KCheckBox(window, KString("box"), KContentDataRef::FromText("Image"), 1);
    KBitmap on(8, 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            on.At(x, y) = (x + y) % 2 == 0 ? 0xFFD03030u : 0xFF30A030u;
    box->SetStateImage(1, &on, 255);
    Relayout();
    KBitmap shown = Picture(box);
    // The picture, fitted into the mark, shows its warm colours there; the plain mark has none.
    const auto warmPixels = [&](const KBitmap& picture) {
        int warm = 0;
        for (int32_t y = 0; y < picture.GetHeight(); ++y)
            for (int32_t x = 0; x < style->GetMetric(18); ++x)
            {
                const KColor c = picture.At(x, y);
                warm += ((c >> 16) & 0xFF) > 0x60 && (c & 0xFF) < 0x40 ? 1 : 0;
            }
        return warm;
    };
    EXPECT_GT(warmPixels(shown), 30);
    box->SetStateImage(1, nullptr, 255);
    box->Invalidate();
    EXPECT_EQ(warmPixels(Picture(box)), 0);
}

TEST_F(ChecksInAWindow, PicturesOfAHorizontalAndAVerticalBar)
{
    KWindow* window = Window(120, 90);
    auto* horizontal = new KScrollBar(window, KString("h"), 1, 0, 99, 30, 25, 1);
    auto* vertical = new KScrollBar(window, KString("v"), 2, 0, 9, 0, 10, 1);
    auto* small = new KScrollBar(window, KString("s"), 2, 0, 999, 990, 1, 1);
    horizontal->KControl::SetPosition(2, 2);
    horizontal->SetSizeFields(116, 14);
    vertical->KControl::SetPosition(4, 20);
    vertical->SetSizeFields(14, 66);
    small->KControl::SetPosition(40, 20);
    small->SetSizeFields(14, 66);
    // The second bar shows the whole range: disabled, its thumb fills the track.
    vertical->SetParameters(0, 9, 0, 10, false);
    Relayout();
    KBitmap shown = Picture();
    KTestPictures::Check(shown, "ui/checks", "scrollbars");
}

}  // namespace
