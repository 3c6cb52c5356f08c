// Descriptions with hostile numbers: every one gives a clamped layout or a clear error, never a
// crash, an endless loop, a huge allocation or a cell outside the grid's 32 columns.
#include <gtest/gtest.h>

#include <string>

#include "KLayoutTestSupport.h"
#include "common/KTestXML.h"
#include "ui/window/layout/KLayoutGrid.h"
#include "ui/window/layout/KLayoutOccupyBorder.h"

namespace
{

using namespace KLayoutTest;

KLayoutGrid* GridOf(KControl* root) { return dynamic_cast<KLayoutGrid*>(root->GetLayouts()[0]); }

TEST_F(LayoutFixture, GridColumnsAndRowsAreClamped)
{
    struct Row
    {
        const char* attributes;
        int32_t columns, rows;
    };
    const Row rows[] = {
        {R"(columns="0")", 1, 0},
        {R"(columns="-5")", 1, 0},
        {R"(columns="2147483648")", 32, 0},
        {R"(columns="33")", 32, 0},
        {R"(columns="3px")", 3, 0},
        {R"(columns="abc")", 1, 0},
        {R"(rows="-5")", 1, 0},
        {R"(rows="2147483648")", 1, KLayoutGrid::MaxRows},
        {R"(rows="99999999999999999999999")", 1, KLayoutGrid::MaxRows},
    };
    for (const Row& row : rows)
    {
        auto root = Build(std::string("<w><grid ") + row.attributes + "/></w>");
        EXPECT_EQ(GridOf(root.get())->GetColumnCount(), row.columns) << row.attributes;
        EXPECT_EQ(GridOf(root.get())->GetRowCount(), row.rows) << row.attributes;
    }
}

TEST_F(LayoutFixture, HugeGridStaysWithinItsCells)
{
    SetSpacing(2147483647);
    std::string xml = R"(<w><grid columns="2147483648" columnspancount="-7" verticalfill="1">)";
    for (int i = 0; i < 70; ++i)
        xml += R"(<b sizex="2147483647" sizey="-2147483648" layoutratiox="-1" layoutratioy="2147483647" hspan="40"/>)";
    xml += "</grid></w>";
    auto root = Build(xml);
    KLayoutGrid* grid = GridOf(root.get());
    EXPECT_EQ(grid->GetColumnCount(), 32);
    // Every span is cut to one row's cells, so 70 children need 70 rows, no more.
    EXPECT_EQ(grid->GetRowCount(), 70);
    EXPECT_LE(grid->GetCursorRow(), grid->GetRowCount());
    EXPECT_LT(grid->GetCursorColumn(), 32);
    LayOut(root.get(), 2147483647, 2147483647);
    for (int32_t i = 0; i < grid->GetRowCount(); ++i)
        EXPECT_NE(grid->GetCell(0, i), nullptr);
}

TEST_F(LayoutFixture, HostileSpansAndRatios)
{
    struct Row
    {
        const char* xml;
        const char* places;
    };
    const Row rows[] = {
        // Spans of 0 and below count as one cell; "vspan" past the last row is cut there.
        {R"(<w><grid columns="2"><b id="a" sizex="5" sizey="4" layoutratiox="0" layoutratioy="0" hspan="0" vspan="-5"/>
            <b id="b" sizex="6" sizey="4" layoutratiox="0" layoutratioy="0" hspan="-5" vspan="2147483648"/></grid></w>)",
         "a 0,0 5x4  b 5,0 6x4"},
        // A ratio of -1 next to a ratio of 1: -1 counts as fixed, no division by a zero sum.
        {R"(<w><vertical><b id="a" sizey="7" layoutratioy="-1"/><b id="b" layoutratioy="1"/></vertical></w>)",
         "a 0,0 20x7  b 0,7 20x13"},
        {R"(<w><horizontal><b id="a" sizex="3" layoutratiox="-1"/><b id="b" layoutratiox="1"/></horizontal></w>)",
         "a 0,0 3x20  b 3,0 17x20"},
        {R"(<w><grid columns="2" verticalfill="1"><b id="a" sizex="4" sizey="5" layoutratiox="-1" layoutratioy="-1"/>
            <b id="b" sizex="4" sizey="5" layoutratiox="1" layoutratioy="0"/></grid></w>)",
         "a 0,0 4x5  b 4,0 16x5"},
        // Numbers with letters read up to the first letter.
        {R"(<w><left layoutspace="3px"><b id="a" sizex="5x" sizey="4" layoutratiox="0" layoutratioy="0" space="q"/></left>
            <b id="c" clientlayout="1"/></w>)",
         "a 0,0 5x4  c 8,0 12x20"},
        // Negative and huge margins and spaces are kept within 2^24; the client's cell is
        // {-2^24, 2^24, max(-2^24, 19 + 3), max(2^24, 19 + 9)}.
        {R"(<w><occupyborder x1="-2147483648" y1="2147483648" x2="-3" y2="-9"/><b id="c" clientlayout="1"/></w>)",
         "c -16777216,16777216 16777239x1"},
        // The spacing -2^24 and the space 2^24 cancel out: two halves of 20.
        {R"(<w><top layoutspace="-2147483648"><b id="a" sizex="5" sizey="4" space="2147483647"/><b id="b" sizex="5" sizey="4"/></top></w>)",
         "a 0,0 10x4  b 10,0 10x4"},
    };
    for (const Row& row : rows)
    {
        auto root = Build(row.xml);
        LayOut(root.get(), 20, 20);
        std::string ids;
        for (const char* id : {"a", "b", "c"})
            if (Find(root.get(), id))
                ids += std::string(id) + " ";
        EXPECT_EQ(Places(root.get(), ids), row.places) << row.xml;
    }
}

TEST_F(LayoutFixture, DeepNestingLaysOut)
{
    std::string xml = "<w>";
    // The XML reader itself refuses more than 256 levels; two per layout level here.
    const int depth = 120;
    for (int i = 0; i < depth; ++i)
        xml += R"(<vertical><b layoutborderx="1" layoutbordery="1">)";
    xml += R"(<vertical><b id="leaf" sizex="3" sizey="2"/></vertical>)";
    for (int i = 0; i < depth; ++i)
        xml += "</b></vertical>";
    xml += "</w>";
    auto root = Build(xml);
    ComputeMinimalSizes(root.get());
    // Every level adds its border on both sides.
    EXPECT_EQ(root->GetMinimalWidth(), 3 + 2 * depth);
    EXPECT_EQ(root->GetMinimalHeight(), 2 + 2 * depth);
    LayOut(root.get(), 1000, 1000);
    KControl* leaf = Find(root.get(), "leaf");
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->GetWindowPositionX(), depth);
    EXPECT_EQ(leaf->GetSizeX(), 1000 - 2 * depth);
}

}  // namespace
