#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "common/KTestFonts.h"
#include "graphics/KBitmap.h"
#include "graphics/KDrawerToKBitmap.h"
#include "graphics/KFont.h"
#include "ui/window/markup/KSTML.h"

namespace
{

// A drawer whose every font is DejaVu Sans Mono at 13 pixels and whose icons are 16 x 16.
class MonoDrawer : public KDrawerToKBitmap
{
public:
    MonoDrawer() : KDrawerToKBitmap(&target), icon(16, 16)
    {
        KFontDescriptor d;
        d.file = KString::FromUTF8(KTestFonts::DejaVuFile("DejaVuSansMono.ttf"));
        font.LoadFile(d);
        font.SetSize(-13, -13);
    }
    KFont* GetStdFont(int) override { return &font; }
    KBitmap* GetStdIcon(int) override { return &icon; }
    KColor GetControlColor(int) override { return 0xFF000000u; }

    int Advance() { return font.GetGlyph(u'a').advanceX; }
    int Height() const { return font.GetLineHeight(); }

    KBitmap target;
    KBitmap icon;
    KFont font;
};

std::unique_ptr<KSTML> Doc(const std::string& text)
{
    auto d = std::make_unique<KSTML>();
    d->SetText(KString::FromUTF8(text));
    return d;
}

TEST(KSTMLLayout, ParagraphsWrapAtWordsAndMeasureTheirWidestWord)
{
    MonoDrawer drawer;
    const int a = drawer.Advance(), h = drawer.Height();
    ASSERT_GT(a, 3);
    EXPECT_EQ(Doc("")->MeasureHeight(drawer, 100, nullptr, -1), 0);
    EXPECT_EQ(Doc("")->MeasureMinimalWidth(drawer, -1), 0);

    auto d = Doc("ab cd");
    int widest = 0;
    EXPECT_EQ(d->MeasureHeight(drawer, 100 * a, &widest, -1), h);
    EXPECT_EQ(widest, 5 * a);
    EXPECT_EQ(d->MeasureMinimalWidth(drawer, -1), 2 * a);
    EXPECT_EQ(d->MeasureHeight(drawer, 4 * a, &widest, -1), 2 * h);  // "ab " and "cd"
    EXPECT_EQ(widest, 2 * a);
    EXPECT_EQ(d->MeasureMinimalHeight(drawer, -1), h);
    // An object inside a word widens the word.
    EXPECT_EQ(Doc("ab<img icon=\"bullet1\">cd ef")->MeasureMinimalWidth(drawer, -1), 4 * a + 16);
    // A word wider than the width breaks inside; a character wider than the width ends it.
    EXPECT_EQ(Doc("abcdefgh")->MeasureHeight(drawer, 3 * a, nullptr, -1), 3 * h);
    EXPECT_EQ(Doc("abcdefgh")->MeasureHeight(drawer, a - 1, nullptr, -1), h);  // no line: the font height
    // Line feeds break lines; a single-line paragraph does not wrap.
    EXPECT_EQ(Doc("ab\ncd")->MeasureHeight(drawer, 100 * a, nullptr, -1), 2 * h);
    EXPECT_EQ(Doc("<p singleline=\"1\">ab cd ef</p>")->MeasureHeight(drawer, a, &widest, -1), h);
    EXPECT_EQ(widest, 8 * a);
}

TEST(KSTMLLayout, CellsShareTheRow)
{
    MonoDrawer drawer;
    const struct
    {
        const char* text;
        std::vector<int> widths;
    } cases[] = {
        {"<tr><td>a</td><td>b</td></tr>", {50, 50}},
        {"<tr><td width=\"30%\">a</td><td>b</td></tr>", {30, 70}},
        {"<tr><td>a</td><td>b</td><td>c</td></tr>", {33, 33, 34}},
    };
    for (const auto& c : cases)
    {
        auto d = Doc(c.text);
        KSTMLDrawContext context;
        context.document = d.get();
        context.drawer = &drawer;
        auto* row = dynamic_cast<KSTMLTableRow*>(d->children[0].get());
        ASSERT_NE(row, nullptr);
        row->Layout(context, 100, 1000);
        ASSERT_EQ(row->cells.size(), c.widths.size());
        for (size_t i = 0; i < c.widths.size(); ++i)
            EXPECT_EQ(row->cells[i]->columnWidth, c.widths[i]) << c.text << " " << i;
    }
}

TEST(KSTMLLayout, AutosizedCellsAndRowHeights)
{
    MonoDrawer drawer;
    auto d = Doc("<li>word</li>");
    KSTMLDrawContext context;
    context.document = d.get();
    context.drawer = &drawer;
    auto* row = dynamic_cast<KSTMLTableRow*>(d->children[0].get());
    row->Layout(context, 200, 1000);
    EXPECT_EQ(row->cells[0]->columnWidth, 24);  // 16 + 4 from its own measuring + 4 from the row

    const int h = drawer.Height();
    auto tall = Doc("<tr height=\"20\"><td>x</td></tr>");
    auto* r = dynamic_cast<KSTMLTableRow*>(tall->children[0].get());
    context.document = tall.get();
    auto cell = std::make_unique<KSTMLTableCell>();
    // Cells 30 high: the row is 30; cells 10 high: the row is the given 20 when there is room.
    cell->padding = 15;
    r->cells.clear();
    r->cells.push_back(std::move(cell));
    EXPECT_EQ(r->Layout(context, 100, 1000), std::max(30, 20));
    r->cells[0]->padding = 5;
    EXPECT_EQ(r->Layout(context, 100, 1000), 20);
    EXPECT_EQ(r->Layout(context, 100, 15), 15);  // limited by the room, at least the cells
    (void)h;
}

TEST(KSTMLLayout, FitWidthToHeightIsTheNarrowestThatFits)
{
    MonoDrawer drawer;
    auto d = Doc("one two three four five six seven eight nine ten");
    const int h = drawer.Height();
    for (const int lines : {1, 2, 3, 5})
    {
        const int fit = d->FitWidthToHeight(drawer, lines * h, -1);
        int narrowest = d->MeasureMinimalWidth(drawer, -1);
        while (d->MeasureHeight(drawer, narrowest, nullptr, -1) > lines * h)
            ++narrowest;
        EXPECT_LE(std::abs(fit - narrowest), 1) << lines;
        EXPECT_LE(d->MeasureHeight(drawer, fit, nullptr, -1), lines * h) << lines;
    }
}

}  // namespace
