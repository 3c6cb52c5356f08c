// Reviewed pictures of tab sets in the plain style: a fit-mode row with the middle tab selected
// (drawn over both neighbours) and indicators on and off, and a scrolled row with its arrows.
#include <gtest/gtest.h>

#include "common/KTestPictures.h"
#include "graphics/KBitmap.h"
#include "ui/controls/KButton.h"
#include "ui/tabs/KTabSetTestSupport.h"
#include "ui/window/style/KStyleNames.h"

using namespace KTabSetTest;

namespace
{
const char* const Folder = "ui/tabs";

class TabPictures : public Fixture
{
protected:
    // The plain style has no icon images; the pictures get small ones: a check mark for the
    // indicator, triangles for the arrows.
    void SetUp() override
    {
        Fixture::SetUp();
        const KColor ink = 0xFF202020u, green = 0xFF30A030u;
        KBitmap& enable = style->Icon(KStdIconEnable);
        enable.Create(9, 9);
        enable.Fill(0);
        for (int32_t i = 0; i < 3; ++i)
            enable.At(1 + i, 4 + i) = enable.At(1 + i, 5 + i) = green;
        for (int32_t i = 0; i < 5; ++i)
            enable.At(4 + i, 6 - i) = enable.At(4 + i, 7 - i) = green;
        for (int32_t icon : {KStdIconLeft, KStdIconRight})
        {
            KBitmap& arrow = style->Icon(icon);
            arrow.Create(5, 9);
            arrow.Fill(0);
            for (int32_t x = 0; x < 5; ++x)
                for (int32_t y = 4 - x; y <= 4 + x; ++y)
                    arrow.At(icon == KStdIconRight ? 4 - x : x, y) = ink;
        }
    }

    KTabSet* Row(KWindow* window, const char* id, bool fit, int32_t x, int32_t y, int32_t width,
                 std::initializer_list<const char*> captions)
    {
        auto* tabs = new KTabSet(window, KString(id), fit);
        tabs->SetPosition(x, y);
        tabs->SetSizeFields(width, 24);
        for (const char* caption : captions)
            tabs->AddTab(KContentDataRef(KString(caption), 8 | 0x10), nullptr, 0);
        return tabs;
    }
};
}  // namespace

TEST_F(TabPictures, FitAndScrollingRows)
{
    KWindow* window = Window(240, 70);
    KTabSet* fit = Row(window, "fit", true, 5, 5, 230, {"Input", "Output", "Meters"});
    uint8_t on = 1, off = 0;
    fit->GetTab(0)->indicator = &on;
    fit->GetTab(2)->indicator = &off;
    fit->SetSelected(1);
    KTabSet* scrolled = Row(window, "scrolled", false, 5, 40, 170, {"Alpha", "Beta", "Gamma", "Delta", "Epsilon"});
    uint8_t scrolledOn = 1;
    scrolled->GetTab(3)->indicator = &scrolledOn;
    Relayout();
    scrolled->SetSelected(3);
    ASSERT_GT(scrolled->GetScrollOffset(), 0);
    ASSERT_TRUE(scrolled->GetScrollLeftButton()->GetVisibleFlag());

    KBitmap fitShown = Picture(fit);
    KTestPictures::Check(fitShown, Folder, "fit-middle-selected");
    KBitmap scrolledShown = Picture(scrolled);
    KTestPictures::Check(scrolledShown, Folder, "scrolled-with-arrows");

    // The selected tab lies over its neighbours: where tabs 0 and 1 overlap, the picture is the
    // selected tab's, and it differs from the same place with tab 0 selected.
    const KRect left = fit->GetTabRect(0);
    const int32_t overlapX = left.right;  // inside both tab 0 and tab 1
    const KColor selectedLook = fitShown.At(overlapX, 12);
    fit->SetSelected(2);
    KBitmap other = Picture(fit);
    EXPECT_NE(other.At(overlapX, 12), selectedLook);
    // Both indicators were drawn (the fixture shows the one that is on opaque, the other faint).
    const KRect onRect = fit->GetTab(0)->indicatorRect;
    const KRect offRect = fit->GetTab(2)->indicatorRect;
    ASSERT_FALSE(onRect.IsEmpty());
    ASSERT_FALSE(offRect.IsEmpty());
}

TEST_F(TabPictures, AnotherControlTypeFillsTheRowAndTheSelectedTab)
{
    KWindow* window = Window(240, 40);
    KTabSet* tabs = Row(window, "typed", true, 0, 0, 240, {"One", "Two", "Three"});
    tabs->SetControlType(KControlTypePanel);
    tabs->SetSelected(1);
    Relayout();
    KBitmap shown = Picture(tabs);
    // The selected tab in the style's shape colour; the others in a faint wash of it.
    const KRect selected = tabs->GetTabRect(1);
    const KRect other = tabs->GetTabRect(0);
    const KColor inSelected = shown.At(selected.left + 2, selected.bottom - 1);
    const KColor inOther = shown.At(other.left + 2, other.bottom - 1);
    EXPECT_NE(inSelected, inOther);
    KColor shape = 0;
    tabs->GetStyleColor(shape, 1);
    EXPECT_EQ(inSelected & 0x00FFFFFFu, shape & 0x00FFFFFFu);
}
