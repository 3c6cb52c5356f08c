// The corner, switch and occupy-border layouts: targets, corner slots, margins and their errors.
#include <gtest/gtest.h>

#include "KLayoutTestSupport.h"
#include "common/KTestExceptions.h"
#include "common/KTestXML.h"
#include "ui/window/layout/KLayoutCorner.h"
#include "ui/window/layout/KLayoutOccupyBorder.h"
#include "ui/window/layout/KLayoutSwitch.h"

namespace
{

using namespace KLayoutTest;

// The "target" attribute decides between two kinds of place. A corner name puts the control into a
// slot of the corner layout itself, while an edge name hands it to a separate layout for that
// edge, which keeps its own list.
TEST_F(LayoutFixture, CornerTargetsAreCaseInsensitive)
{
    struct Row
    {
        const char* target;
        int32_t corner;  // -1: an edge
    };
    const Row rows[] = {{"corner0", 0}, {"CORNER1", 1}, {"Corner2", 2}, {"cOrNeR3", 3},
                        {"left", -1},   {"Top", -1},    {"RIGHT", -1},  {"bottom", -1}};
    for (const Row& row : rows)
    {
        Box owner(nullptr);
        KLayoutCorner* corner = new KLayoutCorner(&owner);
        Box* c = new Box(&owner);
        // The placement starts as right, so the 0 expected further down proves that taking a
        // corner slot resets it.
        c->SetPlacement(KControl::PlaceRight);
        auto element = KTestXML::ParseXml(std::string("<b target=\"") + row.target + "\" space=\"6\"/>");
        corner->AttachControl(c);
        EXPECT_EQ(corner->GetControlCount(), 0) << "attaching alone does nothing";
        // Attaching cannot place the control yet, because the target is only known from its
        // element. This call does the real work, so a control that is attached without it stays
        // out of the layout.
        corner->LoadChildAttributes(c, element.get());
        if (row.corner >= 0)
        {
            EXPECT_EQ(corner->GetCorner(row.corner), c) << row.target;
            EXPECT_EQ(c->GetPlacement(), 0) << "a corner control is centred";
            EXPECT_EQ(c->GetPlacingLayout(), corner);
        }
        else
        {
            // The edge attached it and read its "space".
            EXPECT_EQ(corner->GetControlCount(), 0) << row.target;
            // The control is placed by the edge's layout, so anything that looks for its layout
            // gets the edge and not the corner layout around it.
            EXPECT_NE(c->GetPlacingLayout(), corner);
            EXPECT_EQ(c->GetLayoutSlotValue(), 6);
        }
    }
}

// One control serves all three attempts. That works because each error is raised before anything
// is placed, which the last check confirms.
TEST_F(LayoutFixture, CornerTargetErrors)
{
    Box owner(nullptr);
    KLayoutCorner* corner = new KLayoutCorner(&owner);
    Box* c = new Box(&owner);
    auto wrong = KTestXML::ParseXml(R"(<b target="middle"/>)");
    KTestExceptions::ExpectException([&] { corner->LoadChildAttributes(c, wrong.get()); },
                                     "Invalid target for corner layout.", 0);
    // An empty target counts as present, so it fails as an invalid value. Only a missing attribute
    // gives the other message.
    auto empty = KTestXML::ParseXml(R"(<b target=""/>)");
    KTestExceptions::ExpectException([&] { corner->LoadChildAttributes(c, empty.get()); },
                                     "Invalid target for corner layout.", 0);
    auto missing = KTestXML::ParseXml(R"(<b/>)");
    KTestExceptions::ExpectException([&] { corner->LoadChildAttributes(c, missing.get()); },
                                     "Could not find required attribute (target).", 0);
    EXPECT_FALSE(c->GetLayoutPlacedFlag());
}

TEST_F(LayoutFixture, ACornerSlotHoldsOneControl)
{
    Box owner(nullptr);
    KLayoutCorner* corner = new KLayoutCorner(&owner);
    Box* a = new Box(&owner);
    Box* b = new Box(&owner);
    corner->SetCorner(KLayoutCorner::BottomRight, a);
    // The slot is already taken, so the old control has to leave the layout completely, flag and
    // list entry included. Otherwise the count would be 2, with one control that no slot refers
    // to.
    corner->SetCorner(KLayoutCorner::BottomRight, b);
    EXPECT_EQ(corner->GetCorner(KLayoutCorner::BottomRight), b);
    EXPECT_FALSE(a->GetLayoutPlacedFlag());
    EXPECT_EQ(corner->GetControlCount(), 1);
    // The general removal must clear the slot too, because slots and control list both refer to
    // the control and have to agree.
    corner->RemoveControl(b);
    EXPECT_EQ(corner->GetCorner(KLayoutCorner::BottomRight), nullptr);
    // A deleted corner control leaves its slot as well.
    corner->SetCorner(KLayoutCorner::TopLeft, a);
    // The slot holds a plain pointer, so the destruction of the control has to reset it. After
    // this line only the slot and the count may be looked at, not the control.
    delete a;
    EXPECT_EQ(corner->GetCorner(KLayoutCorner::TopLeft), nullptr);
    EXPECT_EQ(corner->GetControlCount(), 0);
}

// Each strip is the larger of its edge plus spacing and the corners that touch it. The top strip
// is max(5, 4 + 2) = 6 and the bottom strip max(8, 3 + 2) = 8. A corner control is then stretched
// to the full crossing of its two strips, so the 12 x 5 one becomes 12 x 6.
TEST_F(LayoutFixture, CornerFramesTheRectangle)
{
    SetSpacing(2);
    // Edges: left 10 wide, right 6, top 4 high, bottom 3; corners 12 x 5 top-left and 4 x 8
    // bottom-right. The strips: L = 12 (the corner is wider than 10 + 2), R = 8, T = 6, B = 8.
    auto root = Build(R"(<w><corner>
        <b id="tl" target="corner0" sizex="12" sizey="5"/><b id="br" target="corner3" sizex="4" sizey="8"/>
        <b id="l" target="left" sizex="10" sizey="3" layoutratiox="0" layoutratioy="0"/>
        <b id="r" target="right" sizex="6" sizey="3" layoutratiox="0" layoutratioy="0"/>
        <b id="t" target="top" sizex="5" sizey="4" layoutratiox="0" layoutratioy="0"/>
        <b id="d" target="bottom" sizex="5" sizey="3" layoutratiox="0" layoutratioy="0"/>
        </corner><b id="c" clientlayout="1"/></w>)");
    LayOut(root.get(), 100, 50);
    EXPECT_EQ(Places(root.get(), "tl br"), "tl 0,0 12x6  br 92,42 8x8");
    // Left edge {0, 6 + 2, 11, 41}; top edge {12 + 2, 0, 91, 5}; right edge {92, 6, 99, 41 - 2};
    // bottom edge {12, 42, 91 - 2, 49}; each places its control at the start of its rectangle.
    EXPECT_EQ(Places(root.get(), "l t r d"), "l 0,8 10x3  t 14,1 5x4  r 92,6 6x3  d 12,44 5x3");
    // The client gets what the strips leave, less one spacing on each side: from 12 + 2 = 14 to 91
    // - 2 = 89 is 76 wide, and from 6 + 2 = 8 to 41 - 2 = 39 is 32 high.
    EXPECT_EQ(Places(root.get(), "c"), "c 14,8 76x32");
    // Size pass: X = 12 + 8 + 1 x 2, Y = 6 + 8 + 1 x 2; the edges' inner needs are 5 and 3.
    EXPECT_EQ(root->GetMinimalWidth(), 22 + 5);
    EXPECT_EQ(root->GetMinimalHeight(), 16 + 3);
}

TEST_F(LayoutFixture, OccupyBorderRefusesControls)
{
    Box owner(nullptr);
    KLayoutOccupyBorder* border = new KLayoutOccupyBorder(&owner, 1, 2, 3, 4);
    Box* c = new Box(&owner);
    // This layout only reserves margins and has no use for controls. It must refuse before it
    // touches the control, so that the control can still go into another layout.
    KTestExceptions::ExpectException([&] { border->AttachControl(c); },
                                     "Service \"add control to occupy-space layout\" is not implemented.", 1);
    EXPECT_FALSE(c->GetLayoutPlacedFlag());
    EXPECT_EQ(border->GetControlCount(), 0);
    EXPECT_EQ(border->GetStretchFlags(), 0);
}

// The margins move the inclusive ends inwards: {10, 20, 109, 209} with 4, 2, 6, 2 gives 14, 22,
// 103, 207. A missing "y2" takes the value of "y1", while an explicit 0 stays 0. In the last row
// 109 - 80 = 29 lies left of 90, so the right end is raised to 90 and a cell of 1 x 1 remains.
TEST_F(LayoutFixture, OccupyBorderMargins)
{
    struct Row
    {
        const char* xml;
        int32_t left, top, right, bottom;
        const char* area;
    };
    const Row rows[] = {
        {R"(<occupyborder x1="4" y1="2" x2="6"/>)", 4, 2, 6, 2, "{14, 22, 103, 207}"},
        {R"(<occupyborder x1="4" y1="2" x2="6" y2="0"/>)", 4, 2, 6, 0, "{14, 22, 103, 209}"},
        {R"(<occupyborder y2="5"/>)", 0, 0, 0, 5, "{10, 20, 109, 204}"},
        // Margins larger than the rectangle: the right and bottom never pass the left and top.
        {R"(<occupyborder x1="80" x2="80" y1="150" y2="150"/>)", 80, 150, 80, 150, "{90, 170, 90, 170}"},
    };
    for (const Row& row : rows)
    {
        Box owner(nullptr);
        KLayoutOccupyBorder* border = new KLayoutOccupyBorder(&owner, 0, 0, 0, 0);
        auto element = KTestXML::ParseXml(row.xml);
        border->LoadFromXml(element.get());
        EXPECT_EQ(border->GetLeftMargin(), row.left) << row.xml;
        EXPECT_EQ(border->GetTopMargin(), row.top) << row.xml;
        EXPECT_EQ(border->GetRightMargin(), row.right) << row.xml;
        EXPECT_EQ(border->GetBottomMargin(), row.bottom) << row.xml;
        EXPECT_EQ(Text(border->GetClientArea(&owner, KRect{10, 20, 109, 209})), row.area) << row.xml;
    }
    // The constructor's margins are the defaults of the attributes.
    Box owner(nullptr);
    KLayoutOccupyBorder* border = new KLayoutOccupyBorder(&owner, 0, 0, 8, 0);
    auto element = KTestXML::ParseXml(R"(<occupyborder y1="3"/>)");
    border->LoadFromXml(element.get());
    // The right margin does not follow the left one: "x2" is missing and the left margin is 0, yet
    // the 8 from the constructor stays. The bottom margin does follow "y1" and becomes 3.
    EXPECT_EQ(border->GetRightMargin(), 8);
    EXPECT_EQ(border->GetBottomMargin(), 3);
}

TEST_F(LayoutFixture, SwitchWithoutVisibleControlsLeavesTheRectangle)
{
    Box owner(nullptr);
    KLayoutSwitch* overlay = new KLayoutSwitch(&owner);
    Box* a = new Box(&owner);
    a->SetVisibleFlag(false);
    overlay->AttachControl(a);
    EXPECT_EQ(Text(overlay->GetClientArea(&owner, KRect{3, 4, 50, 60})), "{3, 4, 50, 60}");
    // A control wider than the rectangle: the cell and the rest stop at the right edge.
    a->SetVisibleFlag(true);
    // The rest would start at 3 + 80 = 83, beyond the right end, so it is cut to 50. The control
    // itself keeps its fixed width of 80 and sticks out, while its height fills 60 - 4 + 1 = 57.
    a->SetSizeFields(80, 10);
    a->SetLayoutRatio(0, 100);
    EXPECT_EQ(Text(overlay->GetClientArea(&owner, KRect{3, 4, 50, 60})), "{50, 4, 50, 60}");
    EXPECT_EQ(a->GetSizeX(), 80);
    EXPECT_EQ(a->GetSizeY(), 57);
}

}  // namespace
