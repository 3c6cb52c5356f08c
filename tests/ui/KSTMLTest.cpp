/*
 * Parses short markup strings and checks the resulting tree of paragraphs, lines, boxes, images
 * and table rows. A test hands its text to Parse, which returns an owning tree; As then casts a
 * child to the expected node type, and U8 turns its text into a plain string for comparing. The
 * tests go from font and colour runs through paragraphs, inline and block objects to tables and
 * recorded tag sets. The last one inserts random pieces into valid markup and accepts either a
 * tree or one of the known error messages.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "common/KTestExceptions.h"
#include "plugin/KEnumValues.h"
#include "ui/window/markup/KSTML.h"

namespace
{

// The caller owns the tree, and the nodes reached through As live only as long as it does. The
// single-line default is set before the text so that it is in force when the paragraphs are made.
std::unique_ptr<KSTML> Parse(const std::string& text, bool singleLine = false)
{
    auto d = std::make_unique<KSTML>();
    d->singleLineDefault = singleLine;
    d->SetText(KString::FromUTF8(text));
    return d;
}

// Null when the child has another type, so a test that is unsure of the type asserts on the result
// before using it.
template <class T>
T* As(const std::unique_ptr<KSTMLItem>& item)
{
    return dynamic_cast<T*>(item.get());
}

std::string U8(const KString& s) { return s.ToUTF8(); }

TEST(KSTML, APlainWordIsOneJustifiedParagraphOfOneRun)
{
    auto d = Parse("word");
    ASSERT_EQ(d->children.size(), 1u);
    auto* p = As<KSTMLParagraph>(d->children[0]);
    ASSERT_NE(p, nullptr);
    // 3 is justified, as the <justify> case further down shows; <center> gives 1.
    EXPECT_EQ(p->GetAlignment(), 3);
    EXPECT_TRUE(p->IsMultiLine());
    ASSERT_EQ(p->runs.size(), 1u);
    const KSTMLTextRun& r = p->runs[0];
    EXPECT_EQ(U8(r.text), "word");
    // -1 marks a font or colour that no open tag has set. It differs from font 0, which <normal>
    // sets.
    EXPECT_EQ(r.font, -1);
    EXPECT_EQ(r.color, -1);
    EXPECT_EQ(r.alpha, 255);
    EXPECT_FALSE(r.inverted);
    EXPECT_FALSE(Parse("x", true)->IsMultiLine());
}

TEST(KSTML, RunsFollowTheStacks)
{
    const struct
    {
        const char* text;
        std::vector<std::pair<std::string, int>> runs;  // text, font
    } cases[] = {
        {"a<b>b</b>c", {{"a", -1}, {"b", 1}, {"c", -1}}},
        {"<b><i>x", {{"x", 2}}},
        {"</b></b>y", {{"y", -1}}},  // the base entry stays
        {"<s/>z", {{"z", -1}}},      // opens and closes at once
        {"<l4>L<normal>n</normal></l4>", {{"L", 7}, {"n", 0}}},
    };
    for (const auto& c : cases)
    {
        auto d = Parse(c.text);
        ASSERT_EQ(d->children.size(), 1u) << c.text;
        auto* p = As<KSTMLParagraph>(d->children[0]);
        std::vector<std::pair<std::string, int>> got;
        // Runs without text are left out, so the expected lists hold only what is visible and
        // don't depend on how many empty runs the tags leave behind.
        for (const KSTMLTextRun& r : p->runs)
            if (!r.text.IsEmpty())
                got.emplace_back(U8(r.text), r.font);
        EXPECT_EQ(got, c.runs) << c.text;
    }
    auto d = Parse("<cred><alpha value=\"300\"><ci>x</ci></alpha></cred>y");
    auto* p = As<KSTMLParagraph>(d->children[0]);
    ASSERT_GE(p->runs.size(), 2u);
    EXPECT_EQ(p->runs[0].color, 5);
    // The value wraps to a byte and is not clamped: 300 & 0xFF is 44.
    EXPECT_EQ(p->runs[0].alpha, 300 & 0xFF);
    EXPECT_TRUE(p->runs[0].inverted);
    // The last run is taken because the number of runs is only known to be at least two. It must
    // show that the closing tags undid colour and inversion together.
    EXPECT_EQ(p->runs.back().color, -1);
    EXPECT_FALSE(p->runs.back().inverted);
}

TEST(KSTML, ParagraphsAlignmentAndWhiteSpace)
{
    auto d = Parse("<center>a</center>word");
    ASSERT_EQ(d->children.size(), 2u);
    EXPECT_EQ(As<KSTMLParagraph>(d->children[0])->GetAlignment(), 1);
    EXPECT_EQ(As<KSTMLParagraph>(d->children[1])->GetAlignment(), 1);  // the alignment stays
    // The empty <justify> pair has no text of its own but still changes the alignment of what
    // follows. The last child is checked, whatever the pair itself leaves in the tree.
    d = Parse("<center>a</center><justify></justify>b");
    EXPECT_EQ(As<KSTMLParagraph>(d->children.back())->GetAlignment(), 3);

    // Only the leading blanks go; the double space and the line break inside the text stay.
    d = Parse("   two  spaces\nand a line");
    EXPECT_EQ(U8(As<KSTMLParagraph>(d->children[0])->runs[0].text), "two  spaces\nand a line");
    d = Parse("<p singleline=\"1\" fill=\"ff000080\" invert=\"1\">x</p>");
    auto* p = As<KSTMLParagraph>(d->children[0]);
    EXPECT_FALSE(p->IsMultiLine());
    EXPECT_TRUE(p->invert);
    // The markup gives red, green, blue, alpha, while the stored value has alpha on top: ff 00 00
    // 80 becomes 0x80FF0000.
    EXPECT_EQ(p->fillColor, 0x80FF0000u);
    // The temporary tree lives until the end of the full expression, long enough for U8 to copy
    // the text out of it.
    EXPECT_EQ(U8(As<KSTMLParagraph>(Parse("a &amp; b &lt;c&gt;")->children[0])->runs[0].text), "a & b <c>");
}

TEST(KSTML, LinesEndParagraphsAndRectanglesDoNot)
{
    // The line closes the open paragraph, so "a", the line and "b" are three children. Without a
    // width attribute the line spans 100 percent.
    auto d = Parse("<p>a<hline size=\"3\" color=\"red\">b");
    ASSERT_EQ(d->children.size(), 3u);
    auto* line = As<KSTMLLine>(d->children[1]);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->thickness, 3);
    EXPECT_EQ(line->colorIndex, 5);
    EXPECT_EQ(line->width, (KSTMLSize{KSTMLSize::Percent, 100, 0}));
    // The rectangle leaves the paragraph open: "b" joins "a" in the first child, and the rectangle
    // comes second. Six colour digits mean full alpha, hence 0xFF00FF00.
    d = Parse("<p>a<rectangle width=\"50%\" height=\"deflayoutspace\" color=\"00ff00\">b");
    ASSERT_EQ(d->children.size(), 2u);
    EXPECT_EQ(U8(As<KSTMLParagraph>(d->children[0])->runs[0].text), "ab");
    auto* rect = As<KSTMLRectangle>(d->children[1]);
    EXPECT_EQ(rect->color, 0xFF00FF00u);
    EXPECT_EQ(rect->width, (KSTMLSize{KSTMLSize::Percent, 50, 0}));
    EXPECT_EQ(rect->height, (KSTMLSize{KSTMLSize::Metric, 0, 0}));
    d = Parse("<indicator value=\"0.5\" max=\"2\" valign=\"bottom\" align=\"right\">");
    auto* ind = As<KSTMLIndicator>(d->children[0]);
    EXPECT_EQ(ind->value, 0.5);
    EXPECT_EQ(ind->maximum, 2.0);
    EXPECT_EQ(ind->verticalAlignment, 2);
    EXPECT_EQ(ind->horizontalAlignment, 2);
}

TEST(KSTML, ImagesAreInlineRuns)
{
    // A text id is packed with its first character in the lowest byte: "ab" is 0x61 and 0x62,
    // giving 0x6261. A number is used as the key directly, so both forms share one kind of source.
    auto d = Parse("x<img id=\"ab\">y<img number=\"7\"><img icon=\"bullet2\">");
    auto* p = As<KSTMLParagraph>(d->children[0]);
    std::vector<std::pair<int32_t, int32_t>> images;
    for (const KSTMLTextRun& r : p->runs)
        if (r.object)
        {
            EXPECT_EQ(U8(r.text), " ");
            auto* image = dynamic_cast<KSTMLImage*>(r.object.get());
            images.emplace_back(image->source, image->value);
        }
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {KSTMLImage::TableKey, 0x6261},
        {KSTMLImage::TableKey, 7},
        {KSTMLImage::StandardIcon, KEnumLookup<KStdIcon>(KString("bullet2"))}};
    EXPECT_EQ(images, expected);
    // A copy clones the objects.
    auto copy = d->Clone();
    auto* q = dynamic_cast<KSTMLParagraph*>(dynamic_cast<KSTML*>(copy.get())->children[0].get());
    ASSERT_EQ(q->runs.size(), p->runs.size());
    EXPECT_NE(q->runs[1].object.get(), p->runs[1].object.get());
}

TEST(KSTML, TablesAndListItems)
{
    // Text between <tr> and the first <td> belongs to no cell and vanishes, while text after </tr>
    // starts a paragraph beside the row.
    auto d =
        Parse("<tr height=\"20\" border=\"1\">dropped<td width=\"30%\" autosize=\"1\">kept</td><td>two</td></tr>after");
    ASSERT_EQ(d->children.size(), 2u);
    auto* row = As<KSTMLTableRow>(d->children[0]);
    ASSERT_EQ(row->cells.size(), 2u);
    EXPECT_EQ(row->rowHeight.value, 20);
    EXPECT_EQ(row->borderWidth, 1);
    EXPECT_TRUE(row->cells[0]->autosize);
    EXPECT_EQ(row->cells[0]->width, (KSTMLSize{KSTMLSize::Percent, 30, 0}));
    EXPECT_EQ(U8(dynamic_cast<KSTMLParagraph*>(row->cells[0]->children[0].get())->runs[0].text), "kept");
    EXPECT_EQ(U8(As<KSTMLParagraph>(d->children[1])->runs[0].text), "after");

    // A list item is a table row of two cells: the bullet in a cell that sizes itself, then the
    // text.
    d = Parse("<li>word</li>");
    row = As<KSTMLTableRow>(d->children[0]);
    ASSERT_EQ(row->cells.size(), 2u);
    EXPECT_TRUE(row->cells[0]->autosize);
    EXPECT_EQ(row->cells[0]->verticalAlignment, 1);
    auto* bullet = dynamic_cast<KSTMLImage*>(row->cells[0]->children[0].get());
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->value, KEnumLookup<KStdIcon>(KString("bullet2")));
    EXPECT_EQ(U8(dynamic_cast<KSTMLParagraph*>(row->cells[1]->children[0].get())->runs[0].text), "word");

    // A table in a cell nests; "</tr>" goes back to the outer cell.
    d = Parse("<tr><td>a<tr><td>b</td></tr>c</td></tr>");
    row = As<KSTMLTableRow>(d->children[0]);
    // The three children are the paragraph "a", the inner row and the paragraph "c".
    ASSERT_EQ(row->cells[0]->children.size(), 3u);
    EXPECT_NE(dynamic_cast<KSTMLTableRow*>(row->cells[0]->children[1].get()), nullptr);

    KTestExceptions::ExpectException([] { Parse("x</li>"); }, "Index out of range.", 0);
    EXPECT_EQ(Parse("</tr></td><td>y")->children.size(), 1u);  // ignored without a row
}

TEST(KSTML, TagsetsReplayAndStopAtTheirDepth)
{
    // Recording applies nothing, so "A" stays plain. <x> replays both tags although the set never
    // closes them, and </x> takes both back, so "C" is plain again.
    auto d = Parse("<tagset name=\"x\"><b><cred></tagset>A<x>B</x>C");
    auto* p = As<KSTMLParagraph>(d->children[0]);
    std::vector<std::tuple<std::string, int, int>> got;
    for (const KSTMLTextRun& r : p->runs)
        if (!r.text.IsEmpty())
            got.emplace_back(U8(r.text), r.font, r.color);
    const std::vector<std::tuple<std::string, int, int>> expected = {{"A", -1, -1}, {"B", 1, 5}, {"C", -1, -1}};
    EXPECT_EQ(got, expected);
    // A tagset that names itself ends.
    d = Parse("<tagset name=\"loop\"><loop><b></tagset><loop>z</loop>");
    EXPECT_EQ(d->children.size(), 1u);
    // Two sets that name each other must end as well; getting a tree back at all is the real
    // check.
    d = Parse("<tagset name=\"a\"><bb></tagset><tagset name=\"bb\"><a></tagset><a>q");
    EXPECT_EQ(d->children.size(), 1u);
}

TEST(KSTML, FuzzedMarkupGivesItsErrorsOrATree)
{
    const std::string seeds[] = {"<b>x</b><tr><td width=\"50%\">y</td></tr><li size=\"3\">z</li><hline>",
                                 "<tagset name=\"t\"><i><cgreen></tagset><t>a</t><img id=\"abcd\" align=\"center\">",
                                 "<p singleline=1>x <rectangle color=\"ff0000\"> &amp; y</p>"};
    // The fixed seed repeats the same random sequence in later runs, so a failing round can be
    // reproduced.
    std::mt19937 rng(31);
    const std::string pieces[] = {"<", ">", "/", "\"", "=", "<tr>", "<td>", "</li>", "<li>", "&", ";", "<tagset>"};
    for (int round = 0; round < 2000; ++round)
    {
        std::string text = seeds[round % 3];
        // Adding one to the size allows an insertion at the very end. The 12 must match the number
        // of pieces.
        for (int k = 0; k < 4; ++k)
            text.insert(rng() % (text.size() + 1), pieces[rng() % 12]);
        try
        {
            Parse(text);
        }
        catch (const KException& e)
        {
            const std::string m = e.GetMessage().ToUTF8();
            EXPECT_TRUE(m == "Index out of range." || m.rfind("Invalid file contents. ", 0) == 0) << m;
        }
    }
}

}  // namespace
