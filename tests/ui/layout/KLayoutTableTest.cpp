// Whole descriptions laid out for a window size: where every control lands, the owner's minimal
// size and its stretch flags, each worked out by hand in the comment of its row.
#include <gtest/gtest.h>

#include "KLayoutTestSupport.h"

namespace
{

using namespace KLayoutTest;

struct Case
{
    const char* name;
    int32_t spacing;
    const char* xml;
    int32_t width;
    int32_t height;
    const char* ids;
    const char* places;
    int32_t minimalWidth;
    int32_t minimalHeight;
    int32_t stretch;
};

const Case Cases[] = {
    // Ratios 1, 1, 1 share 10 spare pixels: 10 / 3 = 3, 7 / 2 = 3, then the last takes 4. The size
    // pass keeps the proportions: 3 x a's 4 = 12; the widest minimal width is 7.
    {"ratios share spare room", 0,
     R"(<w><vertical><b id="a" sizex="7" miny="4" layoutratioy="1"/><b id="b" layoutratioy="1"/>
        <b id="c" layoutratioy="1"/></vertical></w>)",
     20, 10, "a b c", "a 0,0 20x3  b 0,3 20x3  c 0,6 20x4", 7, 12, 3},
    // s = 4: the strip counts 30 + 4, but the 4 is trailing space with nothing beyond it.
    {"lone left strip", 4, R"(<w><left><b id="a" sizex="30" sizey="20" layoutratiox="0" layoutratioy="0"/></left></w>)",
     100, 50, "a", "a 0,0 30x20", 30, 20, 0},
    // In a column a collapsed control with a ratio is fixed at its collapsed height 6 (its stored
    // height 5 stays); b takes the 24 left. Minimal: the collapsed control counts 0, b its 5.
    {"collapsed control in a column", 0,
     R"(<w><vertical><b id="a" sizex="9" sizey="5" layoutratioy="1" collapsed="1" collapsedy="6"/>
        <b id="b" sizex="7" sizey="5" layoutratioy="1"/></vertical></w>)",
     20, 30, "a b", "a 0,0 20x5  b 0,6 20x24", 9, 5, 3},
    // In a row the collapsed control keeps its ratio and takes half of 30. Minimal: 2 x 5 = 10.
    {"collapsed control in a row", 0,
     R"(<w><horizontal><b id="a" sizex="5" sizey="8" layoutratiox="1" collapsed="1" collapsedx="6"/>
        <b id="b" sizex="5" sizey="4" layoutratiox="1"/></horizontal></w>)",
     30, 20, "a b", "a 0,0 15x8  b 15,0 15x20", 10, 4, 3},
    // A top strip, then a left strip, around a client control, s = 2: minimal width
    // max(50, 20 + 2 + 40) = 62, height 10 + 2 + max(30, 25) = 42.
    {"top and left strips around a client", 2,
     R"(<w><top><b id="t" sizex="50" sizey="10" layoutratiox="0" layoutratioy="0"/></top>
        <left><b id="l" sizex="20" sizey="30" layoutratiox="0" layoutratioy="0"/></left>
        <b id="c" clientlayout="1" sizex="40" sizey="25"/></w>)",
     100, 60, "t l c", "t 0,0 50x10  l 0,12 20x30  c 22,12 78x48", 62, 42, 3},
    // Right and bottom strips take from the far edges, each control in a cell of its own extent;
    // the client gets what is left before them. Minimal: width 10 + 3 and the row's 12; height
    // 6 + 3 over the column's 8 (the bottom strip resets the right strip's trailing space).
    {"right and bottom strips", 3,
     R"(<w><right><b id="r" sizex="10" sizey="8" layoutratiox="0" layoutratioy="0"/></right>
        <bottom><b id="d" sizex="12" sizey="6" layoutratiox="0" layoutratioy="0"/></bottom>
        <b id="c" clientlayout="1"/></w>)",
     50, 40, "r d c", "r 40,0 10x8  d 0,34 12x6  c 0,0 37x31", 25, 9, 3},
    // A fixed control keeps its cell; "space" adds 5 after it, s = 1 more; the ratio control takes
    // the rest (20 - 4 - 5 - 1 = 10). Minimal width: 11 fixed + b's 2 - the last spacing.
    {"space after a control", 1,
     R"(<w><horizontal><b id="a" sizex="4" sizey="3" layoutratiox="0" layoutratioy="0" space="5"/>
        <b id="b" sizex="2" sizey="3"/></horizontal></w>)",
     20, 3, "a b", "a 0,0 4x3  b 10,0 10x3", 12, 4, 3},
    // Period 2 over column ratios 0, 1, 0, 0: column 1 loses its ratio and takes column 3's
    // width 8 instead of the spare 44. Minimal: 10 + 8 + 30 + 8.
    {"column period", 0,
     R"(<w><grid columns="4" columnspancount="2">
        <b id="a" sizex="10" sizey="20" layoutratiox="0" layoutratioy="0"/>
        <b id="b" sizex="5" sizey="20" layoutratiox="1" layoutratioy="0"/>
        <b id="c" sizex="30" sizey="20" layoutratiox="0" layoutratioy="0"/>
        <b id="d" sizex="8" sizey="20" layoutratiox="0" layoutratioy="0"/></grid></w>)",
     100, 20, "a b c d", "a 0,0 10x20  b 10,0 8x20  c 18,0 30x20  d 48,0 8x20", 56, 20, 1},
    // Vertical fill, s = 0, rows with ratios 1 and 3 in 100 pixels: 25 and 75.
    {"vertical fill", 0,
     R"(<w><grid verticalfill="1"><b id="a" sizex="6" sizey="10" layoutratioy="1"/>
        <b id="b" sizex="6" sizey="10" layoutratioy="3"/></grid></w>)",
     40, 100, "a b", "a 0,0 40x25  b 0,25 40x75", 6, 20, 3},
    // "hspan" 2 on the first child of three columns: column 0 only starts a span, so it gets
    // ratio 100 and the spare 90; b lands in column 2. Minimal: the span's 30 split 15 + 15, + 10.
    {"horizontal span", 0,
     R"(<w><grid columns="3"><b id="a" sizex="30" sizey="10" layoutratiox="0" layoutratioy="0" hspan="2"/>
        <b id="b" sizex="10" sizey="10" layoutratiox="0" layoutratioy="0"/></grid></w>)",
     100, 10, "a b", "a 0,0 30x10  b 90,0 10x10", 40, 10, 0},
    // An empty column after a filled one becomes a filler with ratio 100; s = 2 between columns.
    {"filler column", 2,
     R"(<w><grid columns="2" rows="1"><b id="a" sizex="10" sizey="5" layoutratiox="0" layoutratioy="0"/></grid>
        <b id="c" clientlayout="1"/></w>)",
     50, 30, "a c", "a 0,0 10x5  c 0,7 50x23", 12, 7, 3},
    // A top-left corner control of minimal size 20 x 10, s = 3: the client starts at (23, 13) and
    // the top edge's control 3 beyond the corner.
    {"top-left corner", 3,
     R"(<w><corner><b id="k" target="corner0" sizex="20" sizey="10"/>
        <b id="e" target="top" sizex="15" sizey="4" layoutratiox="0" layoutratioy="0" layoutplacement="left,top"/>
        </corner><b id="c" clientlayout="1"/></w>)",
     100, 80, "k e c", "k 0,0 20x10  e 23,0 15x4  c 23,13 77x67", 38, 13, 3},
    // Only a left edge: L = its strip 12 + 3; the client starts at 15 + 3 and the edge spans the
    // full height.
    {"corner with a left edge", 3,
     R"(<w><corner><b id="e" target="LEFT" sizex="12" sizey="5" layoutratiox="0"/></corner>
        <b id="c" clientlayout="1"/></w>)",
     60, 40, "e c", "e 0,0 12x40  c 18,0 42x40", 15, 5, 3},
    // "corner2" written with capitals goes bottom-left.
    {"bottom-left corner", 0,
     R"(<w><corner><b id="k" target="Corner2" sizex="8" sizey="6"/></corner><b id="c" clientlayout="1"/></w>)", 40, 30,
     "k c", "k 0,24 8x6  c 8,0 32x24", 8, 6, 3},
    // The overlay shows its first visible control b; the minimal size counts all three (50 x 60),
    // and so do the stretch flags (only the hidden a stretches).
    {"overlay", 0,
     R"(<w><overlay><b id="a" visible="0" sizex="50" sizey="40" layoutratiox="0" layoutratioy="0" stretch="1"/>
        <b id="b" sizex="30" sizey="20" layoutratiox="0" layoutratioy="0" stretch="0"/>
        <b id="c" sizex="10" sizey="60" layoutratiox="0" layoutratioy="0" stretch="0"/></overlay></w>)",
     100, 100, "b", "b 0,0 30x20", 50, 60, 1},
    // x1 4, y1 2, x2 6: {l + 4, t + 2, r - 6, b - 2}; the bottom margin follows the top one.
    {"occupy border", 0, R"(<w><occupyborder x1="4" y1="2" x2="6"/><b id="c" clientlayout="1"/></w>)", 100, 50, "c",
     "c 4,2 90x46", 10, 8, 3},
    // "y2" gives the bottom margin of its own.
    {"occupy border with y2", 0, R"(<w><occupyborder x1="4" y1="2" x2="6" y2="9"/><b id="c" clientlayout="1"/></w>)",
     100, 50, "c", "c 4,2 90x39", 10, 22, 3},
    // A single plastic control in a top strip is sized for the width: ceil(200 / 50) = 4 high;
    // for the minimal size, for the minimum client width 40: 5 high.
    {"single plastic control", 0,
     R"(<w minclientx="40"><top><b id="p" plastic="1" area="200"/></top><b id="c" clientlayout="1"/></w>)", 50, 30,
     "p c", "p 0,0 50x4  c 0,4 50x26", 40, 5, 3},
    // A plastic control with a ratio beside a fixed one: the side strip's size pass leaves the
    // plastic height (10 for the width 10) out of the column height, the client layout counts it.
    // Placed, the plastic control takes the 25 spare pixels either way.
    {"plastic with a ratio in a side strip", 0,
     R"(<w><left><b id="p" plastic="1" area="100"/><b id="b" sizex="10" sizey="5" layoutratiox="0" layoutratioy="0"/>
        </left></w>)",
     40, 30, "p b", "p 0,0 10x25  b 0,25 10x5", 10, 5, 2},
    {"plastic with a ratio in a client layout", 0,
     R"(<w><vertical><b id="p" plastic="1" area="100"/>
        <b id="b" sizex="10" sizey="5" layoutratiox="0" layoutratioy="0"/></vertical></w>)",
     40, 30, "p b", "p 0,0 40x25  b 0,25 10x5", 10, 15, 3},
};

class LayoutTable : public LayoutFixture, public ::testing::WithParamInterface<Case>
{
};

TEST_P(LayoutTable, PlacesSizesAndStretches)
{
    const Case& c = GetParam();
    SetSpacing(c.spacing);
    auto root = Build(c.xml);
    ComputeMinimalSizes(root.get());
    EXPECT_EQ(root->GetMinimalWidth(), c.minimalWidth);
    EXPECT_EQ(root->GetMinimalHeight(), c.minimalHeight);
    EXPECT_EQ(root->GetStretchFlags(), c.stretch);
    LayOut(root.get(), c.width, c.height);
    EXPECT_EQ(Places(root.get(), c.ids), c.places);
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        name += (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Descriptions, LayoutTable, ::testing::ValuesIn(Cases), CaseName);

// The single plastic control of a strip is sized for the owner's minimum client width scaled by
// the style: 40 x 1.5 = 60 gives ceil(200 / 60) = 4.
TEST_F(LayoutFixture, SinglePlasticControlUsesTheScaledMinimumClientWidth)
{
    style.SetResize(1.5, 1.0);
    auto root = Build(R"(<w minclientx="40"><bottom><b id="p" plastic="1" area="200"/></bottom></w>)");
    ComputeMinimalSizes(root.get());
    EXPECT_EQ(Find(root.get(), "p")->GetMinimalHeight(), 4);
    EXPECT_EQ(root->GetMinimalHeight(), 4);
    LayOut(root.get(), 100, 20);
    EXPECT_EQ(Places(root.get(), "p"), "p 0,18 100x2");
}

// Hiding the shown control and showing another needs no new minimal size.
TEST_F(LayoutFixture, OverlaySwitchesWithoutNewMinimalSize)
{
    auto root = Build(R"(<w><overlay>
        <b id="a" sizex="50" sizey="40" layoutratiox="0" layoutratioy="0" visible="0"/>
        <b id="b" sizex="30" sizey="20" layoutratiox="0" layoutratioy="0"/>
        <b id="c" sizex="10" sizey="60" layoutratiox="0" layoutratioy="0" visible="0"/></overlay></w>)");
    LayOut(root.get(), 100, 100);
    EXPECT_EQ(root->GetMinimalWidth(), 50);
    EXPECT_EQ(root->GetMinimalHeight(), 60);
    Find(root.get(), "b")->SetVisibleFlag(false);
    Find(root.get(), "c")->SetVisibleFlag(true);
    LayOut(root.get(), 100, 100);
    EXPECT_EQ(root->GetMinimalWidth(), 50);
    EXPECT_EQ(root->GetMinimalHeight(), 60);
    EXPECT_EQ(Places(root.get(), "c"), "c 0,0 10x60");
    // A shown control with both ratios fills the rectangle and leaves nothing.
    KControl* c = Find(root.get(), "c");
    c->SetLayoutRatio(1, 1);
    const KRect rest = KLayout::ArrangeLayouts(root.get(), KRect{0, 0, 99, 99});
    EXPECT_EQ(Text(rest), Text(KLayout::EmptyRect));
    EXPECT_EQ(Places(root.get(), "c"), "c 0,0 100x100");
}

// The spacing after the last strip counts only when something lies beyond it.
TEST_F(LayoutFixture, TrailingSpaceCountsOnlyWithSomethingBeyond)
{
    SetSpacing(4);
    const char* xml = R"(<w><top><b sizex="10" sizey="6" layoutratiox="0" layoutratioy="0"/></top>
        <left><b sizex="8" sizey="5" layoutratiox="0" layoutratioy="0"/></left>%s</w>)";
    char alone[512];
    char beyond[512];
    std::snprintf(alone, sizeof alone, xml, "");
    std::snprintf(beyond, sizeof beyond, xml, R"(<b clientlayout="1" sizex="3" sizey="2"/>)");
    auto a = Build(alone);
    ComputeMinimalSizes(a.get());
    // Width: the left strip's 8 + 4 trails; the row needs 10. Height: 6 + 4 + the column's 5.
    EXPECT_EQ(a->GetMinimalWidth(), 10);
    EXPECT_EQ(a->GetMinimalHeight(), 15);
    auto b = Build(beyond);
    ComputeMinimalSizes(b.get());
    EXPECT_EQ(b->GetMinimalWidth(), 15);
    EXPECT_EQ(b->GetMinimalHeight(), 15);
}

}  // namespace
