// The control's own sizes and layout: the cell rule, the tree walk of LayoutTree with its
// rectangles and window positions, the minimal-size passes and the re-layout triggers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "KGeometryTestSupport.h"
#include "common/KTestExceptions.h"

namespace
{
using namespace KLayoutTest;
using KGeometryTest::WindowPlaces;

// Drives the size and position code of controls, on trees built by hand and on trees built from
// short XML descriptions. Sizes flow upward first, when ComputeMinimalSizeTree gathers what the
// content needs, and then downward, when LayoutTree gives each control its place, window position
// and visible rectangle. The root's open flag must be set before LayoutTree or UpdateLayout has
// any effect. SetSizeFields only stores a size, while SetSize also starts a new layout of the
// parent.
class KControlSizesTest : public LayoutFixture
{
};

TEST_F(KControlSizesTest, PlaceInRectFollowsTheAxisRule)
{
    struct Row
    {
        const char* what;
        int32_t ratio;
        uint8_t placement;
        int32_t width;
        int32_t x;
        int32_t expectedWidth;
    };
    // The cell runs from 10 to 109 with a border of 5 on each side.
    const Row rows[] = {
        {"a ratio fills the cell less the borders", 100, KControl::PlaceLeft, 20, 15, 90},
        {"a ratio ignores the old width", 1, KControl::PlaceRight, 300, 15, 90},
        {"left sits after the border", 0, KControl::PlaceLeft, 20, 15, 20},
        // The layouts end a control at the cell's last pixel less the border: 109 - 5 - 20 + 1.
        {"right ends before the border", 0, KControl::PlaceRight, 20, 85, 20},
        {"centred ignores the border", 0, 0, 20, 50, 20},
        {"centred rounds towards zero", 0, 0, 21, 49, 21},
    };
    for (const Row& row : rows)
    {
        KControl root(nullptr, "root");
        auto* c = new KControl(&root, "c");
        c->SetLayoutRatio(row.ratio, 0);
        c->SetLayoutBorder(5, 0);
        // The vertical axis is kept plain, with ratio 0, no border and top placement, so the
        // height of 7 has to survive in every row.
        c->SetPlacement(uint8_t(row.placement | KControl::PlaceTop));
        c->SetSizeFields(row.width, 7);
        c->PlaceInRect(KRect{10, 0, 109, 49});
        EXPECT_EQ(c->GetPositionX(), row.x) << row.what;
        EXPECT_EQ(c->GetSizeX(), row.expectedWidth) << row.what;
        EXPECT_EQ(c->GetSizeY(), 7) << row.what;
        EXPECT_EQ(c->GetWindowPositionX(), row.x) << row.what << ": the window position follows";
    }
}

TEST_F(KControlSizesTest, ACollapsedControlKeepsItsHeightButTakesTheWidth)
{
    KControl root(nullptr, "root");
    auto* c = new KControl(&root, "c");
    // The vertical ratio would normally stretch the height to the cell's 100 pixels. Collapsing
    // suspends that: neither 100 nor the collapsed height of 6 replaces the stored 30.
    c->SetLayoutRatio(0, 100);
    c->SetPlacement(KControl::PlaceLeft | KControl::PlaceTop);
    c->SetSizeFields(40, 30);
    c->SetCollapsedSize(12, 6);
    c->SetCollapsedFlag(true);
    c->PlaceInRect(KRect{0, 0, 99, 99});
    EXPECT_EQ(c->GetSizeX(), 12) << "the width computed from the collapsed width";
    EXPECT_EQ(c->GetSizeY(), 30) << "the stored height stays";
}

TEST_F(KControlSizesTest, PositionsInTheParentFollowThePlacementKind)
{
    KControl root(nullptr, "root");
    // GetClientRect hands out a reference, so the assignment changes the root itself. Its origin
    // (3, 4) is the offset that only free children add.
    root.GetClientRect() = KRect{3, 4, 50, 50};
    root.SetWindowPosition(0, 0);
    struct Row
    {
        const char* what;
        bool placed, overlay, noScroll;
        int32_t x, y;
    };
    // The first row sums to 15 and 25. Being layout-placed drops the client origin, and the
    // no-scroll flag drops the scroll offset (2, 1) as well. An overlay drops both without needing
    // that flag.
    const Row rows[] = {
        {"free: position, scroll offset and the parent's client origin", false, false, false, 10 + 2 + 3, 20 + 1 + 4},
        {"layout-placed: position and scroll offset", true, false, false, 12, 21},
        {"layout-placed without scroll offset", true, false, true, 10, 20},
        {"overlay: the position alone", false, true, false, 10, 20},
    };
    for (const Row& row : rows)
    {
        auto* c = new KControl(&root, "c");
        c->SetPosition(10, 20);
        c->SetScrollOffset(2, 1);
        c->SetLayoutPlacedFlag(row.placed);
        c->SetOverlayFlag(row.overlay);
        c->SetNoScrollOffsetFlag(row.noScroll);
        // GetWindowX and GetWindowY already give the new place at this point. The stored window
        // position is compared only after UpdateScreenPosition has run.
        EXPECT_EQ(c->GetWindowX(), row.x) << row.what;
        EXPECT_EQ(c->GetWindowY(), row.y) << row.what;
        c->UpdateScreenPosition();
        EXPECT_EQ(c->GetWindowPositionX(), row.x) << row.what;
        EXPECT_EQ(c->GetWindowPositionY(), row.y) << row.what;
    }
}

// The tree's own passes give what the layouts' reference walk gives, and every window position is
// the sum of the positions up the tree.
TEST_F(KControlSizesTest, LayoutTreeArrangesTablesOfTrees)
{
    struct Row
    {
        const char* xml;
        int32_t width, height;
        const char* ids;
        const char* places;   // positions in the parent and sizes
        const char* windows;  // window positions
    };
    // In the first row the top strip takes 5 of 20 pixels and the client control gets the other
    // 15. In the second, d loses its border of 1 on both sides, 50 - 2 = 48, and its window x is
    // 10 + 1 = 11. In the third, the bottom strip comes first and takes the full width, so the
    // right strip is left with 40 - 6 = 34 in height. In the fourth, 80 pixels are split one to
    // three, 20 and 60.
    const Row rows[] = {
        {R"(<w><top><b id="a" sizex="10" sizey="5"/></top><b id="c" clientlayout="1" sizex="4" sizey="4"/></w>)", 40,
         20, "a c", "a 0,0 40x5  c 0,5 40x15", "a 0,0  c 0,5"},
        {R"(<w><left><b id="a" sizex="10" sizey="5"/></left><b id="c" clientlayout="1"><top><b id="d" sizex="3" sizey="2" layoutborderx="1" layoutbordery="1"/></top></b></w>)",
         60, 30, "a c d", "a 0,0 10x30  c 10,0 50x30  d 1,1 48x2", "a 0,0  c 10,0  d 11,1"},
        {R"(<w><bottom><b id="a" sizex="8" sizey="6"/></bottom><right><b id="r" sizex="7" sizey="3"/></right></w>)", 50,
         40, "a r", "a 0,34 50x6  r 43,0 7x34", "a 0,34  r 43,0"},
        {R"(<w><horizontal><b id="a" sizex="10" sizey="5"/><b id="b" sizex="10" sizey="5" layoutratiox="300"/></horizontal></w>)",
         80, 10, "a b", "a 0,0 20x10  b 20,0 60x10", "a 0,0  b 20,0"},
    };
    for (const Row& row : rows)
    {
        auto root = Build(row.xml);
        root->SetOpenFlag(true);
        root->ComputeMinimalSizeTree();
        // The size is set after the minimal-size pass, because that pass may itself change the
        // root's size on an axis that cannot stretch.
        root->SetSizeFields(row.width, row.height);
        root->LayoutTree();
        EXPECT_EQ(Places(root.get(), row.ids), row.places) << row.xml;
        EXPECT_EQ(WindowPlaces(root.get(), row.ids), row.windows) << row.xml;
        EXPECT_TRUE(root->GetLaidOutFlag());

        // The layouts' reference walk of the same description agrees.
        auto twin = Build(row.xml);
        // The twin is a fresh tree, so nothing left by the first layout can make the two results
        // agree.
        LayOut(twin.get(), row.width, row.height);
        EXPECT_EQ(Places(twin.get(), row.ids), row.places) << row.xml;
    }
}

TEST_F(KControlSizesTest, TheVisibleRectangleIsCutByTheAncestors)
{
    auto root = Build(R"(<w><b id="free" sizex="30" sizey="30"/></w>)");
    KControl* free = Find(root.get(), "free");
    // The root's last pixel is 39, so the child can be seen up to 39 - 20 = 19 across and 39 - 25
    // = 14 down. The layout rectangle keeps the full 30 pixels.
    free->SetPosition(20, 25);
    root->SetOpenFlag(true);
    root->SetSizeFields(40, 40);
    root->LayoutTree();
    EXPECT_EQ(Text(root->GetVisibleRect()), Text(KRect{0, 0, 39, 39}));
    EXPECT_EQ(Text(free->GetVisibleRect()), Text(KRect{0, 0, 19, 14})) << "what lies outside the root is cut";
    EXPECT_EQ(Text(free->GetLayoutRect()), Text(KRect{0, 0, 29, 29}));
}

TEST_F(KControlSizesTest, NothingIsLaidOutWhileTheRootIsClosedOrTheControlHidden)
{
    auto root = Build(R"(<w><top><b id="a" sizex="10" sizey="5"/></top></w>)");
    root->SetSizeFields(40, 20);
    KControl* a = Find(root.get(), "a");
    // All three calls have to leave the tree alone while the root is closed. An active layout
    // would have widened a from 10 to the root's 40.
    root->LayoutTree();
    root->UpdateLayout();
    a->UpdateLayout();
    EXPECT_EQ(Places(root.get(), "a"), "a 0,0 10x5") << "a closed tree keeps its sizes";
    EXPECT_FALSE(root->GetLaidOutFlag());

    root->SetOpenFlag(true);
    a->SetVisibleFlag(false);
    a->UpdateLayout();
    EXPECT_FALSE(a->GetLaidOutFlag()) << "a hidden control does nothing";
    a->SetVisibleFlag(true);
    // UpdateLayout works on a directly here; its root has not been laid out before.
    a->UpdateLayout();
    EXPECT_TRUE(a->GetLaidOutFlag());
}

TEST_F(KControlSizesTest, SetSizeOfAPlacedControlLaysItsParentOutAgain)
{
    auto root =
        Build(R"(<w><top><b id="a" sizex="10" sizey="5"/></top><top><b id="b" sizex="10" sizey="5"/></top></w>)");
    root->SetOpenFlag(true);
    root->SetSizeFields(40, 30);
    root->LayoutTree();
    KControl* a = Find(root.get(), "a");
    KControl* b = Find(root.get(), "b");
    const int32_t before = b->GetPositionY();
    // The strip already made a 40 wide, so only the height changes, from 5 to 9. That is the shift
    // of 4 expected for b.
    a->SetSize(40, 9);
    EXPECT_EQ(b->GetPositionY(), before + 4) << "the next control moved down";
    EXPECT_EQ(b->GetWindowPositionY(), before + 4);
}

TEST_F(KControlSizesTest, MinimalSizeFlagsDecideTheSize)
{
    struct Row
    {
        const char* what;
        bool sizeIsMinimal, keep, detect, ratio;
        int32_t width, height;        // the size afterwards
        int32_t minWidth, minHeight;  // the minimal size afterwards
    };
    // The content needs 10 x 5 below a strip; the control starts at 30 x 20 with a stored 1 x 1.
    const Row rows[] = {
        {"larger than minimal keeps its size", false, false, true, false, 30, 20, 10, 5},
        {"size is minimal size shrinks", true, false, true, false, 10, 5, 10, 5},
        {"keep minimal size uses the stored one", true, true, true, false, 1, 1, 1, 1},
        {"without detection the fields stay", true, false, false, false, 10, 5, 1, 1},
        {"ratio from minimal size", false, false, true, true, 30, 20, 10, 5},
    };
    for (const Row& row : rows)
    {
        KControl root(nullptr, "root");
        auto* c = new Box(&root);
        auto* layout = CreateLayout(KString::FromLiteral("top"), c);
        auto* leaf = new Box(c);
        leaf->SetSizeFields(10, 5);
        leaf->SetLayoutRatio(0, 0);  // counts with its size
        // A child counts as part of the strip only once it is attached; being created under c does
        // not put it there.
        layout->AttachControl(leaf);
        c->SetSizeFields(30, 20);
        c->SetMinimalSizeFields(1, 1);
        c->SetSizeIsMinimalSizeFlag(row.sizeIsMinimal);
        c->SetKeepMinimalSizeFlag(row.keep);
        c->SetDetectMinimalSizeFlag(row.detect);
        c->SetRatioFromMinimalSizeFlag(row.ratio);
        c->ComputeMinimalSizeTree();
        EXPECT_EQ(c->GetSizeX(), row.width) << row.what;
        EXPECT_EQ(c->GetSizeY(), row.height) << row.what;
        EXPECT_EQ(c->GetMinimalWidth(), row.minWidth) << row.what;
        EXPECT_EQ(c->GetMinimalHeight(), row.minHeight) << row.what;
        // The ratios are compared only for the row that sets the flag, as the other rows make no
        // promise about them.
        if (row.ratio)
        {
            EXPECT_EQ(c->GetLayoutRatioX(), 10) << row.what;
            EXPECT_EQ(c->GetLayoutRatioY(), 5) << row.what;
        }
    }
}

TEST_F(KControlSizesTest, FreeChildrenAndTheClientControlWidenTheMinimalSize)
{
    KControl root(nullptr, "root");
    auto* c = new Box(&root);
    auto* free = new Box(c);
    free->SetPosition(7, 3);
    free->SetSizeFields(10, 4);
    auto* overlay = new Box(c);
    overlay->SetOverlayFlag(true);
    overlay->SetSizeFields(500, 500);
    // A free child needs its position plus its size: 7 + 10 = 17 across and 3 + 4 = 7 down. The
    // overlay's 500 x 500 would swamp both if it counted.
    c->ComputeMinimalSize();
    EXPECT_EQ(c->GetMinimalWidth(), 17);
    EXPECT_EQ(c->GetMinimalHeight(), 7) << "overlays do not count";

    free->SetVisibleFlag(false);
    auto* client = new Box(c);
    client->SetSizeFields(20, 6);
    client->SetLayoutBorder(2, 1);
    // The border counts on both sides: 20 + 2 * 2 = 24 and 6 + 2 * 1 = 8. The second call works
    // the minimal size out anew from the changed children.
    c->SetClientControl(client);
    c->ComputeMinimalSize();
    EXPECT_EQ(c->GetMinimalWidth(), 24) << "the client's width and twice its border";
    EXPECT_EQ(c->GetMinimalHeight(), 8);
}

TEST_F(KControlSizesTest, ARootThatCannotStretchTakesItsMinimalSize)
{
    const char* xml =
        R"(<w><top><b id="a" sizex="10" sizey="5" stretch="0" layoutratiox="0" layoutratioy="0"/></top></w>)";
    auto root = Build(xml);
    root->SetSizeFields(80, 60);
    ASSERT_EQ(root->GetStretchFlags() & 2, 0) << "the strip cannot use more height";
    // Bit 1 of the stretch flags stands for the width and bit 2 for the height. The width flag is
    // read before the pass, and the expected width follows from it: 80 if the root can stretch
    // across, otherwise the content's 10.
    const bool acrossStretches = (root->GetStretchFlags() & 1) != 0;
    root->ComputeMinimalSizeTree();
    EXPECT_EQ(root->GetMinimalHeight(), 5);
    EXPECT_EQ(root->GetSizeY(), 5) << "an axis the root cannot stretch takes the minimal size";
    EXPECT_EQ(root->GetSizeX(), acrossStretches ? 80 : 10);

    // The same description is built again because the pass above has already shrunk the first root
    // to its minimal height.
    auto fixed = Build(xml);
    fixed->SetSizeFields(80, 60);
    fixed->SetFixedRootSizeFlag(true);
    fixed->ComputeMinimalSizeTree();
    EXPECT_EQ(fixed->GetSizeX(), 80) << "a fixed root size keeps the computed size";
    EXPECT_EQ(fixed->GetSizeY(), 60);
}

// A screen of 1600 x 900 for the aspect search.
class ScreenServices : public LayoutServices
{
public:
    // The edges are inclusive, so 1599 and 899 are the last pixels of a 1600 x 900 area. The
    // control passed in makes no difference.
    void GetWorkArea(KControl* /*root*/, KRect& area) override { area = KRect{0, 0, 1599, 899}; }
};

TEST_F(KControlSizesTest, PlasticAdaptSizeSeeksTheScreensAspect)
{
    // The aspect search asks the services for the work area, so this object stands in for the
    // fixture's own. It needs the fixture's style too, and it lives only as long as this test,
    // which is why the global pointer is set back at the end.
    ScreenServices screen;
    screen.style = &style;
    KSetControlServices(&screen);
    Box c(nullptr);
    c.area = 3600;  // the content needs ceil(3600 / width) rows for a width
    // Both values go in as the size to start from and come out as the result. Zeros put no lower
    // limit on the search.
    int32_t width = 0, height = 0;
    c.PlasticAdaptSize(width, height);
    EXPECT_FALSE(c.GetPlasticFlag()) << "the plastic flag is put back";
    ASSERT_GT(width, 0);
    EXPECT_EQ(height, (3600 + width - 1) / width) << "a size the content can take";
    // A ratio of 1 would match the screen's aspect exactly. Above 1 the control is too wide, below
    // 1 too narrow.
    const double ratio = double(width) / double(height) / (1600.0 / 900.0);
    // Four halvings of 1 .. 1600 (801, 401, 201, 101) leave 101 x 36, the nearer end.
    EXPECT_EQ(width, 101);
    EXPECT_EQ(height, 36);
    // Taking the larger of the ratio and its inverse treats both directions alike. Here 101 / 36
    // is about 2.81, or 1.58 times the screen's 1.78. One more halving would give 51 x 71, about
    // 2.5 times too narrow, so 101 is nearer.
    EXPECT_LT(std::max(ratio, 1.0 / ratio), 1.6);

    // The given width already exceeds the screen's 1600 and must not be reduced. At 2000 the
    // content needs only 2 rows, so a height of 3 is enough.
    int32_t wide = 2000, tall = 3;
    c.PlasticAdaptSize(wide, tall);
    EXPECT_EQ(wide, 2000) << "the given size is only ever widened";
    EXPECT_GE(tall, 3);
    KSetControlServices(&services);
}

TEST_F(KControlSizesTest, ThePlasticSizeOfTheBaseIsNotImplemented)
{
    KControl c(nullptr, "c");
    // The call is wrapped in a lambda so that the exception is raised inside the helper, which
    // compares its text. A plain KControl is used because the message belongs to the base class.
    KTestExceptions::ExpectException([&] { c.ComputePlasticSize(1, 10); },
                                     "Service \"compute plastic control size\" is not implemented.", 1);
}

}  // namespace
