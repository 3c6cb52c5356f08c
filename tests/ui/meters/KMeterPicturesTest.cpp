// Bar meters and static axes in a real window of the plain style: reviewed pictures of meters at
// pitch 2, 4 and 8 in both orientations and of horizontal and vertical axes (tests/fixtures/
// ui/meters), the axis orientation and settings the static axis hands its renderer, and the bar
// meter's text button.
#include <gtest/gtest.h>

#include "common/KTestPictures.h"
#include "common/KTestWidgetWindow.h"
#include "ui/controls/KAxisRenderers.h"
#include "ui/controls/KBarMeter.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KStaticAxis.h"
#include "ui/window/layout/KLayoutGrid.h"
#include "ui/window/style/KStyleNames.h"

namespace
{

class MeterPictures : public KTestWidgets::Fixture
{
protected:
    template <class T>
    T* Add(T* control, int32_t width, int32_t height)
    {
        control->SetMinimalClientSize(width, height);
        grid->AttachControl(control);
        return control;
    }
    void Check(KControl* control, const char* name)
    {
        ASSERT_TRUE(control->IsReallyVisible()) << name;
        KBitmap picture = Picture(control);
        KTestPictures::Check(picture, "ui/meters", name);
    }
    // A level meter's look: a two-colour bar from 0 to the level and a one-cell hold marker.
    KBarMeter* LevelMeter(const char* id, int32_t pitch, double level, double hold)
    {
        auto* meter = new KBarMeter(window, KString(id));
        meter->SetPitch(pitch);
        auto* bar = static_cast<KBarMeter::Range2Colors*>(meter->AddRange(new KBarMeter::Range2Colors));
        bar->firstColor = 0xFF30C040u;   // green below the split
        bar->secondColor = 0xFFE0A020u;  // amber above it
        bar->split = 0.7;
        bar->SetOwnBounds(0.0, level);
        auto* marker = static_cast<KBarMeter::RangeColor*>(meter->AddRange(new KBarMeter::RangeColor));
        marker->color = 0xFFFF3030u;
        marker->SetOwnBounds(hold, hold);
        return meter;
    }

    // A window of the size whose one grid cell the next control fills.
    void Alone(int32_t width, int32_t height)
    {
        window = Window(width, height);
        grid = new KLayoutGrid(window, 1, 1);
    }

    KWindow* window = nullptr;
    KLayoutGrid* grid = nullptr;
};

TEST_F(MeterPictures, BarMetersAtPitchTwoFourAndEight)
{
    struct Case
    {
        const char* name;
        int32_t pitch, width, height;
        double level, hold;
    };
    const Case cases[] = {
        {"vertical-pitch2", 2, 12, 60, 0.8, 0.9},     {"vertical-pitch4", 4, 12, 60, 0.8, 0.9},
        {"vertical-pitch8", 8, 12, 60, 0.8, 0.9},     {"horizontal-pitch2", 2, 64, 12, 0.85, 0.95},
        {"horizontal-pitch4", 4, 64, 12, 0.85, 0.95}, {"horizontal-pitch8", 8, 64, 12, 0.85, 0.95},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Alone(c.width, c.height);
        KBarMeter* meter = Add(LevelMeter(c.name, c.pitch, c.level, c.hold), c.width, c.height);
        Relayout();
        EXPECT_EQ(meter->GetSizeX(), c.width);
        EXPECT_EQ(meter->GetSizeY(), c.height);
        Check(meter, c.name);
    }
}

TEST_F(MeterPictures, StaticAxesInTheSmallFont)
{
    KAxisRendererPercents percents(0, 100, 25);
    KAxisRendererVolumedB volume(0);
    Alone(160, 14);
    auto* across = Add(new KStaticAxis(window, KString("across"), &percents), 160, 14);
    EXPECT_EQ(across->GetFont(), int32_t(KStdFontSmall));
    Relayout();
    Check(across, "axis-percents");
    Alone(48, 110);
    auto* up = Add(new KStaticAxis(window, KString("up"), &volume), 48, 110);
    Relayout();
    Check(up, "axis-volume");
    // The axes borrow their renderers: none may be left pointing at them.
    across->SetRenderer(nullptr);
    up->SetRenderer(nullptr);
}

// A renderer that records how it was asked to paint.
class RecordingRenderer : public KAxisRendererList
{
public:
    void Place(KDrawer*, const KRect& rect, int32_t orientation, KAxisPlacement& result, int32_t gap, double from,
               double to) override
    {
        ++calls;
        placedRect = rect;
        placedOrientation = orientation;
        placedGap = gap;
        viewFrom = from;
        viewTo = to;
        result.marks.Clear();
    }
    int calls = 0;
    KRect placedRect{0, 0, -1, -1};
    int32_t placedOrientation = 0, placedGap = 0;
    double viewFrom = -1, viewTo = -1;
};

TEST_F(MeterPictures, TheStaticAxisPaintsItsRendererAcrossOrUpwards)
{
    RecordingRenderer wide, tall;
    Alone(100, 20);
    auto* across = Add(new KStaticAxis(window, KString("across"), &wide), 100, 20);
    Relayout();
    Alone(20, 100);
    auto* up = Add(new KStaticAxis(window, KString("up"), &tall), 20, 100);
    up->GetAxisSettings().minimumGap = 4;
    EXPECT_EQ(across->GetAxisSettings().minimumGap, 10);
    EXPECT_TRUE(across->GetAxisSettings().drawTicks);
    EXPECT_FALSE(across->GetAxisSettings().ticksOnOtherSide);
    EXPECT_EQ(across->GetAxisSettings().tickLength, 2);
    Relayout();
    ASSERT_GE(wide.calls, 1);
    ASSERT_GE(tall.calls, 1);
    EXPECT_EQ(wide.placedOrientation, KAxisRendererList::Horizontal);
    EXPECT_EQ(tall.placedOrientation, KAxisRendererList::Vertical);
    EXPECT_EQ(wide.placedGap, 10);
    EXPECT_EQ(tall.placedGap, 4);
    EXPECT_EQ(wide.viewFrom, 0.0);
    EXPECT_EQ(wide.viewTo, 1.0);
    const KRect& client = across->GetClientRect();
    EXPECT_EQ(wide.placedRect.left, client.left);
    EXPECT_EQ(wide.placedRect.right, client.right);
    EXPECT_EQ(wide.placedRect.bottom, client.bottom);
    // A square client counts as upright.
    EXPECT_EQ(KStaticAxis::OrientationOf(KRect{0, 0, 9, 9}), KAxisRendererList::Vertical);
    EXPECT_EQ(KStaticAxis::OrientationOf(KRect{0, 0, 10, 9}), KAxisRendererList::Horizontal);
    across->SetRenderer(nullptr);
    up->SetRenderer(nullptr);
}

struct ButtonClicks : KEventTarget
{
    void OnButton(KOnNotifyParams* params)
    {
        ++count;
        sender = params->sender;
    }
    int count = 0;
    KObject* sender = nullptr;
};

TEST_F(MeterPictures, TheTextButtonSitsBesideTheBarAndFiresTheButtonEvent)
{
    window = Window(120, 120);
    grid = new KLayoutGrid(window, 2, 1);
    auto* right = Add(new KBarMeter(window, KString("right"), true, true, KStdFontSmall, 30, 12), 80, 10);
    auto* below = Add(new KBarMeter(window, KString("below"), true, false, KStdFontNormal, 20, 16), 10, 80);
    ButtonClicks clicks;
    right->OnButton().AddHandler(&clicks, &ButtonClicks::OnButton);
    Relayout();
    KButton* button = right->GetButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetId().ToUTF8(), "text");
    EXPECT_EQ(button->GetFont(), int32_t(KStdFontSmall));
    EXPECT_EQ(button->GetControlType(), 1);
    EXPECT_EQ(button->GetMinimalClientWidth(), 30);
    // Docked at the right edge of the meter; the other one's at the bottom.
    EXPECT_GT(button->GetPositionX(), right->GetSizeX() / 2);
    EXPECT_LT(button->GetPositionY(), right->GetSizeY() / 2);
    EXPECT_EQ(below->GetButton()->GetMinimalClientHeight(), 16);
    EXPECT_GT(below->GetButton()->GetPositionY(), below->GetSizeY() / 2);
    EXPECT_LT(below->GetButton()->GetPositionX(), below->GetSizeX() / 2);

    const int32_t x = right->GetWindowX() + button->GetPositionX() + button->GetSizeX() / 2;
    const int32_t y = right->GetWindowY() + button->GetPositionY() + button->GetSizeY() / 2;
    Click(x, y);
    EXPECT_EQ(clicks.count, 1);
    EXPECT_EQ(clicks.sender, right);
    // Clicking the bar itself is no button click.
    Click(right->GetWindowX() + 2, right->GetWindowY() + 2);
    EXPECT_EQ(clicks.count, 1);
}

}  // namespace
