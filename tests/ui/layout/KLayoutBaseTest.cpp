// The layout base: adding and removing controls, default borders, spacing, the size computers,
// the placement of a control in its cell and the plastic extent.
#include <gtest/gtest.h>

#include "KLayoutTestSupport.h"
#include "common/KTestExceptions.h"
#include "common/KTestXML.h"
#include "ui/window/layout/KLayoutClient.h"
#include "ui/window/layout/KLayoutSide.h"

namespace
{

using namespace KLayoutTest;

// The stranger is a child of the same owner that the layout never received. It shows that
// membership is decided by the layout's own list and not by the parent the two boxes share.
TEST_F(LayoutFixture, AddAndRemoveKeepTheControlsFlags)
{
    Box owner(nullptr);
    Box* a = new Box(&owner);
    Box* stranger = new Box(&owner);
    KLayout* layout = new KLayoutTop(&owner);
    ASSERT_EQ(owner.GetLayouts().Count(), 1);
    EXPECT_EQ(owner.GetLayouts()[0], layout);
    layout->AddControl(a);
    EXPECT_TRUE(a->GetLayoutPlacedFlag());
    EXPECT_EQ(a->GetPlacingLayout(), layout);

    // A control the layout does not hold: the list's error, and its flags stay as they were.
    stranger->SetLayoutPlacedFlag(true);
    // The flag is set by hand just before, so a removal that cleared it before looking the control
    // up would fail the next check. The count of 1 then shows that the failed call left the real
    // member in the list.
    KTestExceptions::ExpectException([&] { layout->RemoveControl(stranger); }, "Index out of range.", 0);
    EXPECT_TRUE(stranger->GetLayoutPlacedFlag());
    EXPECT_EQ(layout->GetControlCount(), 1);

    layout->RemoveControl(a);
    EXPECT_FALSE(a->GetLayoutPlacedFlag());
    EXPECT_EQ(a->GetPlacingLayout(), nullptr);
    EXPECT_EQ(layout->GetControlCount(), 0);
}

TEST_F(LayoutFixture, AttachClearsTheLayoutSpace)
{
    Box owner(nullptr);
    Box* a = new Box(&owner);
    // The value 77 is there only to be overwritten. Without it, a zero after attaching could just
    // as well be the initial value.
    a->SetLayoutSlotValue(77);
    KLayout* layout = new KLayoutLeft(&owner);
    layout->AttachControl(a);
    EXPECT_EQ(a->GetLayoutSlotValue(), 0);
    layout->DetachControl(a);
    EXPECT_FALSE(a->GetLayoutPlacedFlag());
}

// The default borders replace the control's own 3 and 4 per axis. Any value from 0 up counts as
// given, so 0 really clears a border, while -1 leaves that axis alone: {5, -1} gives 5 and 4.
TEST_F(LayoutFixture, DefaultBordersApplyOnlyWhenNotNegative)
{
    struct Row
    {
        int32_t defaultX, defaultY, expectedX, expectedY;
    };
    for (const Row& row : {Row{-1, -1, 3, 4}, Row{0, 0, 0, 0}, Row{5, -1, 5, 4}, Row{-1, 2, 3, 2}})
    {
        Box owner(nullptr);
        Box* a = new Box(&owner);
        a->SetLayoutBorder(3, 4);
        KLayout* layout = new KLayoutVertical(&owner);
        // The defaults are set before the control is added, because adding is the step that is
        // expected to apply them.
        layout->SetDefaultBorders(row.defaultX, row.defaultY);
        layout->AddControl(a);
        EXPECT_EQ(a->GetLayoutBorderX(), row.expectedX) << row.defaultX;
        EXPECT_EQ(a->GetLayoutBorderY(), row.expectedY) << row.defaultY;
    }
}

TEST_F(LayoutFixture, BaseAttributesAreReadOnlyWhenPresent)
{
    Box owner(nullptr);
    KLayout* layout = new KLayout(&owner);
    // The 9 has no matching attribute in the first description, so it has to survive that load. An
    // unconditional read would overwrite it with some default.
    layout->SetSpace(9);
    auto element = KTestXML::ParseXml(R"(<top deflayoutborderx="2"/>)");
    layout->LoadFromXml(element.get());
    EXPECT_EQ(layout->GetSpace(), 9);
    EXPECT_EQ(layout->GetDefaultBorderX(), 2);
    EXPECT_EQ(layout->GetDefaultBorderY(), -1);
    // The second load runs on the same layout, so it also shows that present attributes replace
    // earlier values. A negative space is kept as it is, and 0 counts as a given border.
    auto all = KTestXML::ParseXml(R"(<top layoutspace="-3" deflayoutborderx="0" deflayoutbordery="7"/>)");
    layout->LoadFromXml(all.get());
    EXPECT_EQ(layout->GetSpace(), -3);
    EXPECT_EQ(layout->GetDefaultBorderX(), 0);
    EXPECT_EQ(layout->GetDefaultBorderY(), 7);
    // The base layout places nothing and leaves the rectangle as it is.
    EXPECT_EQ(Text(layout->GetClientArea(&owner, KRect{1, 2, 3, 4})), "{1, 2, 3, 4}");
    EXPECT_EQ(layout->GetStretchFlags(), 0);
}

TEST_F(LayoutFixture, SpacingComesFromTheFirstControlsStyle)
{
    // The spacing is the sum of the style's metric and the layout's own space. Both parts differ
    // from zero here, so leaving either one out changes the result.
    SetSpacing(4);
    Box owner(nullptr);
    KLayout* layout = new KLayoutTop(&owner);
    layout->SetSpace(3);
    EXPECT_EQ(layout->GetSpacing(), 0) << "a layout without controls";
    layout->AddControl(new Box(&owner));
    EXPECT_EQ(layout->GetSpacing(), 7) << "the default style's 4 + 3";
    // The root's own style wins over the default style.
    FramedStyle own;
    own.SetMetric(0, 10);
    owner.SetOwnStyle(&own);
    EXPECT_EQ(layout->GetSpacing(), 13);
    // The local style is destroyed before the owner, since locals go in reverse order of
    // declaration. The owner must therefore let go of it here, or its destructor would run while
    // it still refers to a dead style.
    owner.SetOwnStyle(nullptr);
}

// Each computer adds the border on both sides, so 30 becomes 30 + 2 x 2 = 34 and 20 becomes 20 + 2
// x 1 = 22. The rows differ in the size that goes in. The minimal computer takes 12 x 8 with a
// ratio but the full size without one, and a plastic control uses its minimal size in both
// computers. Collapsed, the current size is 6 + 4 = 10 by 5 + 2 = 7, while the minimal height
// drops to 0 without any border.
TEST_F(LayoutFixture, SizeComputers)
{
    struct Row
    {
        const char* name;
        bool plastic, collapsed;
        int32_t ratio;
        int32_t currentWidth, currentHeight, minimalWidth, minimalHeight;
    };
    // Control: size 30 x 20, minimal 12 x 8, collapsed size 6 x 5, borders 2 and 1.
    const Row rows[] = {
        {"plain with ratio", false, false, 100, 34, 22, 16, 10},
        {"plain fixed", false, false, 0, 34, 22, 34, 22},
        {"plastic", true, false, 0, 16, 10, 16, 10},
        {"collapsed fixed", false, true, 0, 10, 7, 16, 0},
        {"collapsed with ratio", false, true, 100, 10, 7, 16, 0},
    };
    Box owner(nullptr);
    for (const Row& row : rows)
    {
        // A new control for each row keeps the plastic and collapsed flags of one row from
        // reaching the next.
        Box* c = new Box(&owner);
        c->SetSizeFields(30, 20);
        c->SetMinimalSizeFields(12, 8);
        c->SetCollapsedSize(6, 5);
        c->SetLayoutBorder(2, 1);
        c->SetLayoutRatio(row.ratio, row.ratio);
        c->SetPlasticFlag(row.plastic);
        c->SetCollapsedFlag(row.collapsed);
        const KLayout::CurrentSizeComputer current;
        const KLayout::MinimalSizeComputer minimal;
        EXPECT_EQ(current.GetWidth(c), row.currentWidth) << row.name;
        EXPECT_EQ(current.GetHeight(c), row.currentHeight) << row.name;
        EXPECT_EQ(minimal.GetWidth(c), row.minimalWidth) << row.name;
        EXPECT_EQ(minimal.GetHeight(c), row.minimalHeight) << row.name;
    }
}

// Cell ends are inclusive, so 10 to 109 is 100 wide. Filling gives 10 + 5 = 15 and 100 - 2 x 5 =
// 90, the end position is 109 - 5 - 20 + 1 = 85, and the centre is 10 + (100 - 20) / 2 = 50. In
// the last row the cell is 9 wide: (9 - 30) / 2 is -10 when truncated, which gives 0, whereas
// rounding down would give -1.
TEST_F(LayoutFixture, AlignInCell)
{
    struct Row
    {
        const char* name;
        int32_t ratio, border, start, end;
        bool alignStart, alignEnd, plastic;
        int32_t extent, position, resultExtent;
    };
    const Row rows[] = {
        {"ratio fills less the borders", 100, 5, 10, 109, false, false, false, 20, 15, 90},
        {"plastic fills as well", 0, 5, 10, 109, true, false, true, 20, 15, 90},
        {"start", 0, 5, 10, 109, true, false, false, 20, 15, 20},
        {"end", 0, 5, 10, 109, false, true, false, 20, 85, 20},
        {"start wins over end", 0, 5, 10, 109, true, true, false, 20, 15, 20},
        {"centred, the border does not count", 0, 5, 10, 109, false, false, false, 20, 50, 20},
        {"centred in a narrower cell moves before it", 0, 0, 10, 19, false, false, false, 30, 0, 30},
        {"the division truncates towards zero", 0, 0, 10, 18, false, false, false, 30, 0, 30},
    };
    for (const Row& row : rows)
    {
        // The extent goes in as the wanted size and comes back as the placed one, so each row
        // works on its own copy.
        int32_t extent = row.extent;
        const int32_t position = KLayout::AlignInCell(row.ratio, row.border, row.start, row.end, row.alignStart,
                                                      row.alignEnd, row.plastic, extent);
        EXPECT_EQ(position, row.position) << row.name;
        EXPECT_EQ(extent, row.resultExtent) << row.name;
    }
}

TEST_F(LayoutFixture, PlaceInRectStoresPositionSizeAndWindowPosition)
{
    Box root(nullptr);
    Box* panel = new Box(&root);
    Box* c = new Box(panel);
    // The panel's window position is set directly, with no layout pass, so the window position
    // checked below has a known starting point.
    panel->SetWindowPosition(100, 200);
    c->SetLayoutPlacedFlag(true);
    c->SetScrollOffset(1, 2);
    c->SetSizeFields(20, 10);
    c->SetLayoutRatio(100, 0);
    c->SetLayoutBorder(5, 0);
    c->SetPlacement(KControl::PlaceBottom);
    KLayout::PlaceInRect(c, KRect{10, 0, 109, 49});
    EXPECT_EQ(c->GetPositionX(), 15);
    EXPECT_EQ(c->GetSizeX(), 90);
    EXPECT_EQ(c->GetPositionY(), 40);
    EXPECT_EQ(c->GetSizeY(), 10);
    // The window position is the parent's window position plus the control's position plus its own
    // scroll offset: 100 + 15 + 1 = 116 and 200 + 40 + 2 = 242.
    EXPECT_EQ(c->GetWindowPositionX(), 116);
    EXPECT_EQ(c->GetWindowPositionY(), 242);

    // A negative ratio counts as fixed: the control keeps its width and is aligned.
    c->SetLayoutRatio(-1, 0);
    // The previous placement stretched the stored width to 90. It has to be put back to 20,
    // because a fixed control is aligned by its stored size: 109 - 5 - 20 + 1 = 85.
    c->SetSizeFields(20, 10);
    c->SetPlacement(KControl::PlaceRight);
    KLayout::PlaceInRect(c, KRect{10, 0, 109, 49});
    EXPECT_EQ(c->GetPositionX(), 85);
    EXPECT_EQ(c->GetSizeX(), 20);

    // Collapsed: the width follows the cell, the stored height stays, the position is centred on
    // the collapsed height.
    c->SetLayoutRatio(100, 100);
    c->SetLayoutBorder(0, 0);
    c->SetCollapsedFlag(true);
    c->SetCollapsedSize(0, 4);
    KLayout::PlaceInRect(c, KRect{0, 0, 29, 19});
    EXPECT_EQ(c->GetSizeX(), 30);
    EXPECT_EQ(c->GetSizeY(), 10);
    EXPECT_EQ(c->GetPositionY(), 0);
}

TEST_F(LayoutFixture, PlasticExtentTakesTheFrameOffAndPutsItBack)
{
    // The two frame sizes differ, so mixing up the axes would show in the results. Each counts on
    // both sides: 24 - 2 x 2 = 20 inside, and 5 + 2 x 3 = 11 outside.
    style.frameX = 2;
    style.frameY = 3;
    Box root(nullptr);
    Box* p = new Box(&root);
    p->area = 100;
    // Given a width of 24: 20 inside, ceil(100 / 20) = 5 high inside, 11 with the frame.
    EXPECT_EQ(KLayout::ComputePlasticExtent(p, 0, 24), 11);
    // Given a height of 13: 7 inside, ceil(100 / 7) = 15 wide inside, 19 with the frame.
    EXPECT_EQ(KLayout::ComputePlasticExtent(p, 1, 13), 19);
    // A control that is no plastic kind: the base's error reaches the caller.
    KControl plain(&root, KString());
    // The second argument tells which extent is given: 0 passes a width and asks for the height, 1
    // the other way round. The plain control is declared after its parent and so is destroyed
    // first, while the parent still exists.
    KTestExceptions::ExpectException([&] { KLayout::ComputePlasticExtent(&plain, 0, 10); },
                                     "Service \"compute plastic control size\" is not implemented.", 1);
}

TEST_F(LayoutFixture, InvalidSideRaisesInBothPasses)
{
    Box owner(nullptr);
    // The constructor takes the side 4 without complaint. The value is only looked at once a pass
    // has a control to place, so the error appears there and not at creation.
    KLayoutSide* layout = new KLayoutSide(&owner, 4);
    // Without controls nothing is looked at.
    EXPECT_EQ(Text(layout->GetClientArea(&owner, KRect{0, 0, 9, 9})), "{0, 0, 9, 9}");
    layout->AttachControl(new Box(&owner));
    KTestExceptions::ExpectException(
        [&] {
            layout->GetClientArea(&owner, KRect{0, 0, 9, 9});
        },
        "Invalid side-layout direction.", 0);
    // The size pass has to check the side for itself, since it can run without any placement
    // before it.
    KLayoutSizes sizes;
    KTestExceptions::ExpectException([&] { layout->ComputeMinimalSize(&owner, sizes); },
                                     "Invalid side-layout direction.", 0);
}

TEST_F(LayoutFixture, InvisibleControlsTakeNoPart)
{
    auto root = Build(R"(<w><left><b id="a" visible="0" sizex="30" sizey="10"/></left>
        <vertical><b id="v" visible="0" sizex="30" sizey="10"/></vertical></w>)");
    KLayoutSizes sizes;
    KLayout::ComputeLayoutSizes(root.get(), sizes, true);
    EXPECT_EQ(sizes.usedWidth, 0);
    EXPECT_EQ(sizes.usedHeight, 0);
    EXPECT_EQ(sizes.innerWidth, 0);
    EXPECT_EQ(sizes.innerHeight, 0);
    // The left strip leaves the rectangle alone; the client layout still takes all of it.
    EXPECT_EQ(Text(root->GetLayouts()[0]->GetClientArea(root.get(), KRect{0, 0, 49, 49})), "{0, 0, 49, 49}");
    // Rectangle ends are inclusive, so a right end of -1 with a left of 0 means a width of 0:
    // nothing is left over for later layouts.
    EXPECT_EQ(Text(root->GetLayouts()[1]->GetClientArea(root.get(), KRect{0, 0, 49, 49})), "{0, 0, -1, -1}");
}

TEST_F(LayoutFixture, DeletingAControlTakesItOutOfItsLayout)
{
    auto root = Build(R"(<w><top><b id="a" sizex="10" sizey="5"/><b id="b" sizex="10" sizey="5"/></top></w>)");
    KLayout* layout = root->GetLayouts()[0];
    // Destroying the control has to take it out of the layout's list. Otherwise the layout would
    // keep a dangling pointer, and the layout pass below would read it.
    delete Find(root.get(), "a");
    ASSERT_EQ(layout->GetControlCount(), 1);
    EXPECT_EQ(layout->GetControls()[0], Find(root.get(), "b"));
    LayOut(root.get(), 40, 20);
    // Controls in a top strip share its width. That b starts at 0 and gets all 40 shows that no
    // share is still reserved for a.
    EXPECT_EQ(Places(root.get(), "b"), "b 0,0 40x5");
}

// The flags form a mask, 1 for horizontal and 2 for vertical. A top layout lets only the 1 through
// and a left layout only the 2, so a stretch of 3 becomes 1 or 2. The ratio of the same axis must
// be positive as well: in the horizontal row the second control has no horizontal ratio, yet it
// still adds its 2. A grid passes the vertical flag on only with "verticalfill".
TEST_F(LayoutFixture, StretchFlagsNeedARatioAndTheControlsOwnFlag)
{
    struct Row
    {
        const char* xml;
        int32_t flags;
    };
    const Row rows[] = {
        {R"(<w><top><b stretch="3"/></top></w>)", 1},
        {R"(<w><top><b stretch="2"/></top></w>)", 0},
        {R"(<w><top><b stretch="3" layoutratiox="0"/></top></w>)", 0},
        {R"(<w><top><b stretch="3" visible="0"/></top></w>)", 0},
        {R"(<w><left><b stretch="3"/></left></w>)", 2},
        {R"(<w><left><b stretch="1"/></left></w>)", 0},
        {R"(<w><horizontal><b stretch="1"/><b stretch="2" layoutratiox="0"/></horizontal></w>)", 3},
        {R"(<w><vertical><b stretch="3" layoutratioy="-1" layoutratiox="0"/></vertical></w>)", 0},
        {R"(<w><grid><b stretch="3"/></grid></w>)", 1},
        {R"(<w><grid verticalfill="1"><b stretch="3"/></grid></w>)", 3},
        {R"(<w><corner><b target="left" stretch="3"/><b target="corner1" stretch="3"/></corner></w>)", 3},
        {R"(<w><top><b stretch="1"/></top><b clientlayout="1" stretch="2"/></w>)", 3},
    };
    for (const Row& row : rows)
    {
        auto root = Build(row.xml);
        // The root joins the flags of its layouts: in the last row the top strip gives 1 and the
        // client layout 2, together 3.
        EXPECT_EQ(root->GetStretchFlags(), row.flags) << row.xml;
    }
}

}  // namespace
