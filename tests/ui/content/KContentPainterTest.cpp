// Measuring and painting contents: the text measures in DejaVu Sans, pictures beside, above and
// below the text with the style's gaps and margins, the alignment of the measured box, the tint,
// the opacities, mark-up, and reviewed pictures of the four positions.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "common/KTestPictures.h"
#include "io/KXMLItem.h"
#include "plugin/KEnumValues.h"
#include "ui/content/KContentTestSupport.h"
#include "ui/controls/KContentPainter.h"
#include "ui/window/markup/KSTML.h"

using KContentTest::FixedObject;
using KContentTest::GapAbove;
using KContentTest::GapBeside;
using KContentTest::MarginX;
using KContentTest::MarginY;
using KContentTest::TestDrawer;

namespace
{
// Kept below 100, because the test drawer stores standard bitmaps in the same map from key 100
// upwards, and an overlap would make one picture replace the other.
constexpr int IconIndex = 7;

KContentDataRef TextAndIcon(const char* text, int position)
{
    return KContentDataRef::FromTextAndIcon(KString(text), IconIndex, position);
}

// Wraps an object that the calling test holds on its stack, so the object has to be declared
// before the reference that points to it. With the spacing at 0 the painted rectangle follows from
// the box and the alignment alone, without margins in the sums.
KContentDataRef WithObject(FixedObject* object, uint8_t alignment)
{
    KContentDataRef r = KContentDataRef::MakeEmpty();
    r.Edit().SetCustomObject(object, false);
    r.Edit().SetSpacing(0, 0);
    r.Edit().alignment = alignment;
    return r;
}

// Builds an element with a single attribute. The tests pass the temporary's raw pointer straight
// into LoadFromXml; the element lives until that full expression ends, so the pointer must not be
// kept beyond the call.
std::unique_ptr<KXMLItem> Element(const char* name, const char* value)
{
    auto element = std::make_unique<KXMLItem>(KString("static"));
    element->SetAttribute(KString(name), KString(value));
    return element;
}
}  // namespace

// Format 8 lets the text wrap, so its narrowest width is that of its widest word; 0x18 is the same
// format plus 0x10 and asks for the whole line. The row with a tab and a newline shows that both
// separate words just as a space does.
TEST(KContentPainter, TextWidthIsTheWidestWordOrWithBit0x10TheLine)
{
    TestDrawer d(10, 10);
    struct Case
    {
        const char* text;
        int format;
        int spacing;
        int expected;
    };
    // The expected widths are measured with the same font the painter gets, so the table holds no
    // pixel numbers that would depend on the font file.
    const Case cases[] = {
        {"", 8, 0, 0},
        {"Hello", 8, 0, d.Width("Hello")},
        {"It was a wonderful day", 8, 0, d.Width("wonderful")},
        {"ab\tWWW\nx", 8, 0, d.Width("WWW")},
        {"It was a wonderful day", 0x18, 0, d.Width("It was a wonderful day")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KContentPainter::TextWidth(&d.Font(), KString(c.text), c.format), c.expected) << c.text;
    // The font's extra spacing counts with every character of the word.
    d.Font().SetCharacterSpacing(2);
    // Both sides are measured after the spacing was set to 2. An expected width taken earlier
    // would lack the extra pixels of the four letters.
    EXPECT_EQ(KContentPainter::TextWidth(&d.Font(), KString("ab cdef"), 8), d.Width("cdef"));
    EXPECT_EQ(d.Width("cdef"), KTextFontsForTests::Width(d.Font(), "cdef"));
    d.Font().SetCharacterSpacing(0);
}

// Checks the width search against a plain linear walk. With 50 lines the seven words fit even one
// to a line, so the widest word decides; with one line the whole sentence has to fit.
TEST(KContentPainter, TextWidthForHeightIsTheNarrowestWidthThatFits)
{
    TestDrawer d(10, 10);
    const KString text("one two three four five six seven");
    const int line = d.LineHeight();
    for (int lines : {1, 2, 3, 5, 50})
    {
        const int h = lines * line;
        // The narrowest fitting width found by walking every width.
        int expected = -1;
        // The walk starts at the widest word, the least width wrapping text can have, and stops at
        // the first width whose height fits. If nothing below 1000 fits, expected stays -1 and the
        // comparison fails instead of looping on.
        for (int w = KContentPainter::TextWidth(&d.Font(), text, 8); w < 1000 && expected < 0; ++w)
            if (KContentPainter::TextHeightForWidth(&d.Font(), text, 8, w, nullptr) <= h)
                expected = w;
        EXPECT_EQ(KContentPainter::TextWidthForHeight(&d.Font(), text, h, 8), expected) << lines;
    }
    // Single-line text answers its line whatever the height.
    EXPECT_EQ(KContentPainter::TextWidthForHeight(&d.Font(), text, line * 3, 0x18),
              d.Width("one two three four five six seven"));
    // A height below one line cannot fit: the one-line width.
    EXPECT_EQ(KContentPainter::TextWidthForHeight(&d.Font(), text, line / 2, 8),
              d.Width("one two three four five six seven"));
}

// An empty text still takes part in the layout: the gap is added although no letter follows, and
// one line of height is reserved. The width is 8 + 3 + 0 + 4 = 15.
TEST(KContentPainter, AnEmptyTextBesideAPictureMeasuresThePictureTheGapAndOneLine)
{
    TestDrawer d(10, 10);
    d.MakeIcon(IconIndex, 8, 6, 0xFF00FF00u);
    // The line has to be taller than the 6 pixel icon; otherwise the height below would come from
    // the picture and prove nothing about the empty line.
    ASSERT_GT(d.LineHeight(), 6);
    int w = 0, h = 0;
    KContentPainter::GetMinimalSize(TextAndIcon("", KContentData::PictureLeft), &d, w, h);
    EXPECT_EQ(w, 8 + GapBeside + 0 + 2 * MarginX);
    EXPECT_EQ(h, d.LineHeight() + 2 * MarginY);
}

// Beside the text, widths add up with the gap and the larger height counts; above or below it,
// heights add up and the larger width counts. With the 10 x 30 icon, a picture at the left gives a
// width of 10 + 3 + tw + 4, and one above gives a height of 30 + 5 + lh + 2.
TEST(KContentPainter, PicturePositionsMeasure)
{
    TestDrawer d(10, 10);
    d.MakeIcon(IconIndex, 10, 30, 0xFF00FF00u);
    const int lh = d.LineHeight();
    const int tw = d.Width("Hello world");
    // Wrapped as far as it goes, the text is as wide as the wider of its two words, which is what
    // the minimal width has to leave room for.
    const int word = std::max(d.Width("Hello"), d.Width("world"));
    struct Case
    {
        int position;
        int width, height;  // minimal size
        int narrowest;      // minimal width
    };
    const Case cases[] = {
        {KContentData::PictureRight, 10 + GapBeside + tw, std::max(30, lh), 10 + GapBeside + word},
        {KContentData::PictureLeft, 10 + GapBeside + tw, std::max(30, lh), 10 + GapBeside + word},
        {KContentData::PictureBelow, std::max(10, tw), 30 + GapAbove + lh, std::max(10, word)},
        {KContentData::PictureAbove, std::max(10, tw), 30 + GapAbove + lh, std::max(10, word)},
    };
    for (const Case& c : cases)
    {
        const KContentDataRef content = TextAndIcon("Hello world", c.position);
        int w = 0, h = 0;
        KContentPainter::GetMinimalSize(content, &d, w, h);
        EXPECT_EQ(w, c.width + 2 * MarginX) << c.position;
        EXPECT_EQ(h, c.height + 2 * MarginY) << c.position;
        EXPECT_EQ(KContentPainter::GetMinimalHeight(content, &d), c.height + 2 * MarginY) << c.position;
        EXPECT_EQ(KContentPainter::GetMinimalWidth(content, &d), c.narrowest + 2 * MarginX) << c.position;
        // The minimal width's content is laid out in it without growing wider.
        int out = 0;
        // Feeding the minimal width back in must return the minimal height and the same width. A
        // margin or gap counted in one direction but not in the other would break this round trip.
        const int tall = KContentPainter::GetHeightForWidth(content, &d, w, &out);
        EXPECT_EQ(tall, h) << c.position;
        // Relies on the order of the position values: right is 0 and left is 1, with below and
        // above after them.
        EXPECT_EQ(out, w) << c.position;
        // For the height of the picture a text beside it may wrap into fewer columns.
        const bool beside = c.position <= KContentData::PictureLeft;
        // 30 is what remains of h once the two vertical margins are taken off, as long as a text
        // line is no taller than the icon. In that height the two words may stand on separate
        // lines.
        const int textWidth =
            beside ? KContentPainter::TextWidthForHeight(&d.Font(), KString("Hello world"), 30, 8) : 0;
        // With the picture above or below, h leaves the text exactly one line after icon and gap,
        // so the text cannot wrap and the answer is the full minimal width w.
        EXPECT_EQ(KContentPainter::GetWidthForHeight(content, &d, h),
                  beside ? 10 + GapBeside + textWidth + 2 * MarginX : w)
            << c.position;
    }
    // Beside the picture the text wraps into what the picture leaves of the width.
    const KContentDataRef beside = TextAndIcon("Hello world", KContentData::PictureLeft);
    // Margins 4, picture 10 and gap 3 leave the text exactly the width of its wider word, which
    // forces two lines. One pixel less would no longer hold that word.
    const int narrow = 2 * MarginX + 10 + GapBeside + word;
    int out = 0;
    EXPECT_EQ(KContentPainter::GetHeightForWidth(beside, &d, narrow, &out), std::max(30, 2 * lh) + 2 * MarginY);
    EXPECT_EQ(out, narrow);
}

// The gap depends on the position: 3 from the style beside the text, 5 above it. The content's own
// 9 then replaces the 5 because it is larger; the first two checks also need the default own gap
// to be no more than 3.
TEST(KContentPainter, TheContentsOwnGapAndTheStylesLargerOneWins)
{
    TestDrawer d(10, 10);
    KContentData content;
    content.picturePosition = KContentData::PictureLeft;
    EXPECT_EQ(KContentPainter::GetTextPictureSpacing(content, &d), GapBeside);
    content.picturePosition = KContentData::PictureAbove;
    EXPECT_EQ(KContentPainter::GetTextPictureSpacing(content, &d), GapAbove);
    content.textPictureSpacing = 9;
    EXPECT_EQ(KContentPainter::GetTextPictureSpacing(content, &d), 9);
}

// One block is switched from kind to kind, so each setter must also displace the picture set
// before it. The checks compare addresses, which shows that the painter hands out the very bitmap
// and not a copy.
TEST(KContentPainter, ResolvePictureByKind)
{
    TestDrawer d(10, 10);
    KBitmap* icon = d.MakeIcon(IconIndex, 4, 4, 0xFF000000u);
    // Standard bitmap 2 is stored under 102, the key the test drawer looks up when asked for it.
    KBitmap* stdBitmap = d.MakeIcon(100 + 2, 5, 5, 0xFF000000u);
    KBitmap own(3, 3);
    // Static so that the supplier below can return its address without capturing anything.
    static KBitmap supplied(2, 2);
    KContentDataRef r = KContentDataRef::MakeEmpty();
    r.Edit().SetBitmap(&own);
    EXPECT_EQ(KContentPainter::ResolvePicture(r, &d), &own);
    r.Edit().SetTintedBitmap(&own);
    EXPECT_EQ(KContentPainter::ResolvePicture(r, &d), &own);
    r.Edit().SetIcon(IconIndex);
    EXPECT_EQ(KContentPainter::ResolvePicture(r, &d), icon);
    r.Edit().SetStdBitmap(2);
    EXPECT_EQ(KContentPainter::ResolvePicture(r, &d), stdBitmap);
    r.Edit().SetPictureSupplier([](const KContentDataRef&) { return &supplied; });
    EXPECT_EQ(KContentPainter::ResolvePicture(r, &d), &supplied);
    // The kind is written past the setters to reach a value the painter has no picture for; the
    // answer has to be null and not the picture supplied just before.
    r.Edit().pictureKind = 9;
    EXPECT_EQ(KContentPainter::ResolvePicture(r, &d), nullptr);
}

// A paint callback has no size to offer, so what is left is spacing: the margins show up in the
// height of GetMinimalSize (2) and in GetMinimalWidth (4), while the other answers are 0 even when
// 50 is offered.
TEST(KContentPainter, CustomPaintersMeasureAsEmptyPlusTheirSpacing)
{
    TestDrawer d(10, 10);
    KContentDataRef r = KContentDataRef::MakeEmpty();
    r.Edit().SetCustomPaint([](const KContentDataRef&, KDrawer*, const KRect&) {});
    // Starting at -1 shows that both outputs are really written, since 0 is one of the expected
    // results.
    int w = -1, h = -1;
    KContentPainter::GetMinimalSize(r, &d, w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 2 * MarginY);
    EXPECT_EQ(KContentPainter::GetWidthForHeight(r, &d, 50), 0);
    EXPECT_EQ(KContentPainter::GetHeightForWidth(r, &d, 50, nullptr), 0);
    EXPECT_EQ(KContentPainter::GetMinimalHeight(r, &d), 0);
    EXPECT_EQ(KContentPainter::GetMinimalWidth(r, &d), 2 * MarginX);
}

// Rectangle ends are inclusive, so 10 to 109 is 100 wide. Centring the box of 20 leaves (100 - 20)
// / 2 = 40 on each side and starts it at 50; aligned right it starts at 90 and ends at 109. The
// pair of left and top is missing here because the next test covers it.
TEST(KContentPainter, AlignmentPlacesTheMeasuredBox)
{
    struct Case
    {
        const char* name;
        int left, top;
    };
    // A 20 x 10 box in a 100 x 50 rectangle at (10, 20).
    const Case cases[] = {
        {"center,center", 10 + 40, 20 + 20}, {"left,center", 10, 20 + 20},       {"right,center", 10 + 80, 20 + 20},
        {"center,top", 10 + 40, 20},         {"right,top", 10 + 80, 20},         {"center,bottom", 10 + 40, 20 + 40},
        {"left,bottom", 10, 20 + 40},        {"right,bottom", 10 + 80, 20 + 40},
    };
    for (const Case& c : cases)
    {
        TestDrawer d(200, 100);
        FixedObject object(20, 10);
        KContentDataRef r = WithObject(&object, 0);
        r.LoadFromXml(Element("alignment", c.name).get());
        KContentPainter::Paint(r, &d, KRect{10, 20, 109, 69});
        ASSERT_EQ(object.painted.size(), 1u) << c.name;
        EXPECT_EQ(object.painted[0], (KRect{c.left, c.top, c.left + 19, c.top + 9})) << c.name;
        // Placing a box needs its size, so at least one measuring call must have reached the
        // object.
        EXPECT_GT(object.measured, 0) << c.name;
    }
    // A box larger than the rectangle is cut to it; odd room centres with the division truncating.
    TestDrawer d(200, 100);
    FixedObject large(300, 7);
    // The height is 51 rows; the box of 7 leaves 44, so 22 rows stay free above it and it covers
    // rows 22 to 28. The width of 300 is cut to columns 0 to 99.
    KContentPainter::Paint(WithObject(&large, 0), &d, KRect{0, 0, 99, 50});
    EXPECT_EQ(large.painted.at(0), (KRect{0, 22, 99, 28}));
}

// Alignment 5 is the default and needs no size: the object gets the rectangle less the margins,
// here (12, 21, 107, 68), and its own 20 x 10 is ignored.
TEST(KContentPainter, TopLeftAlignmentFillsTheRectangleWithoutMeasuring)
{
    TestDrawer d(200, 100);
    FixedObject object(20, 10);
    KContentDataRef r = KContentDataRef::MakeEmpty();
    r.Edit().SetCustomObject(&object, false);
    ASSERT_EQ(r->alignment, 5);
    KContentPainter::Paint(r, &d, KRect{10, 20, 109, 69});
    EXPECT_EQ(object.measured, 0);
    ASSERT_EQ(object.painted.size(), 1u);
    EXPECT_EQ(object.painted[0], (KRect{10 + MarginX, 20 + MarginY, 109 - MarginX, 69 - MarginY}));
    // The clip is the content's rectangle while it paints, and the old one afterwards.
    EXPECT_EQ(d.GetClipRect(), (KRect{0, 0, 199, 99}));
}

// Loading the attribute stores the border but does not switch it on; the flag does. Sizes and
// pixels are compared, so a border that leaks into measuring or into painting alone is caught too.
TEST(KContentPainter, BorderXAloneChangesNothingUntilTheOwnSpacingFlagIsOn)
{
    // Each run gets a fresh drawer, so no ink carries over, and the pixels are copied out because
    // the bitmap dies with the drawer on return.
    auto picture = [](const KContentDataRef& content, int& w, int& h) {
        TestDrawer d(60, 24);
        KContentPainter::GetMinimalSize(content, &d, w, h);
        KContentPainter::Paint(content, &d, KRect{0, 0, 59, 23});
        return std::vector<uint32_t>(d.target.GetPixels(), d.target.GetPixels() + 60 * 24);
    };
    const KContentDataRef plain(KString("Ab"), 8);
    KContentDataRef bordered(KString("Ab"), 8);
    bordered.LoadFromXml(Element("borderx", "9").get());
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    const auto a = picture(plain, w1, h1);
    const auto b = picture(bordered, w2, h2);
    EXPECT_EQ(w1, w2);
    EXPECT_EQ(h1, h2);
    EXPECT_EQ(a, b);
    // Only the flag changes; the 9 loaded earlier is still in the block. The width then loses the
    // style's 4 and gains 18, so it grows by 14.
    bordered.Edit().flags |= KContentData::OwnSpacing;
    const auto c = picture(bordered, w2, h2);
    EXPECT_EQ(w2, w1 - 2 * MarginX + 2 * 9);
    EXPECT_NE(a, c);
}

// The picture takes its own size along the axis it shares with the text and the full inner extent
// across it. At the right it covers columns 88 to 97, and the text ends at 87 - 3 = 84; above it
// covers rows 1 to 12, and the text starts at 13 + 5 = 18.
TEST(KContentPainter, TextAndPictureShareTheRectangleByPosition)
{
    struct Case
    {
        int position;
        KRect picture;
        KRect text;
    };
    // The inner rectangle of (0, 0, 99, 39) is (2, 1, 97, 38); the picture is 10 x 12.
    const Case cases[] = {
        {KContentData::PictureRight, {88, 1, 97, 38}, {2, 1, 87 - GapBeside, 38}},
        {KContentData::PictureLeft, {2, 1, 11, 38}, {12 + GapBeside, 1, 97, 38}},
        {KContentData::PictureBelow, {2, 27, 97, 38}, {2, 1, 97, 26 - GapAbove}},
        {KContentData::PictureAbove, {2, 1, 97, 12}, {2, 13 + GapAbove, 97, 38}},
    };
    for (const Case& c : cases)
    {
        TestDrawer d(100, 40);
        KBitmap* icon = d.MakeIcon(IconIndex, 10, 12, 0xFF00A000u);
        KContentPainter::Paint(TextAndIcon("Ab", c.position), &d, KRect{0, 0, 99, 39});
        ASSERT_EQ(d.texts.size(), 1u);
        EXPECT_EQ(d.texts[0].rect, c.text) << c.position;
        EXPECT_EQ(d.texts[0].flags, 8);
        EXPECT_EQ(d.texts[0].color, d.palette[0]);
        ASSERT_EQ(d.bitmaps.size(), 1u);
        EXPECT_EQ(d.bitmaps[0].rect, c.picture) << c.position;
        EXPECT_EQ(d.bitmaps[0].bitmap, icon);
        EXPECT_EQ(d.bitmaps[0].alpha, 255);
    }
}

// The colour's alpha 0xC0 is 192, and (127 * 193) >> 8 is 95, so the text is drawn in 0x5F112233:
// the factor 127 enters once, although the text opacity and the state opacity both hold it. The
// picture gets (200 * 128) >> 8 = 100.
TEST(KContentPainter, OpacitiesScaleTheTextColourAndThePicture)
{
    TestDrawer d(100, 40);
    d.MakeIcon(IconIndex, 10, 12, 0xFF00A000u);
    d.metrics[10] = 127;  // the drawer's state opacity
    KContentDataRef r = TextAndIcon("Ab", KContentData::PictureLeft);
    // An index of -1 makes the painter take textColor itself instead of a palette entry.
    r.Edit().textColorIndex = -1;
    r.Edit().textColor = 0xC0112233u;
    r.Edit().textOpacity = 127;
    r.Edit().pictureOpacity = 200;
    KContentPainter::Paint(r, &d, KRect{0, 0, 99, 39});
    ASSERT_EQ(d.texts.size(), 1u);
    EXPECT_EQ(d.texts[0].color, (uint32_t((127 * (0xC0 + 1)) >> 8) << 24) | 0x112233u);
    ASSERT_EQ(d.bitmaps.size(), 1u);
    EXPECT_EQ(d.bitmaps[0].alpha, (200 * 128) >> 8);
}

// The shape lends its alpha and nothing else. Its two visible pixels have colours other than red,
// so either of them showing through would miss the bounds below.
TEST(KContentPainter, ATintedPictureIsItsShapeInTheTintColour)
{
    TestDrawer d(20, 20);
    KBitmap shape(4, 4);
    shape.Fill(0x00000000u);
    shape.At(1, 1) = 0xFF123456u;
    shape.At(2, 2) = 0x80FFFFFFu;
    KContentDataRef r = KContentDataRef::MakeEmpty();
    r.Edit().SetTintedBitmap(&shape);
    r.Edit().SetSpacing(0, 0);
    r.Edit().tintColorIndex = 5;  // opaque red
    // Fitted to the top left with no spacing, pixel (x, y) of the shape lands on pixel (x, y) of
    // the target, which the lookups below depend on.
    r.Edit().pictureFormat = KDrawer::FitLeft | KDrawer::FitTop;
    KContentPainter::Paint(r, &d, KRect{0, 0, 19, 19});
    ASSERT_EQ(d.bitmaps.size(), 1u);
    EXPECT_EQ(d.bitmaps[0].alpha, 255);
    // What is drawn is a different bitmap from the one handed in.
    EXPECT_NE(d.bitmaps[0].bitmap, &shape);
    // The blends shift by 8, so full channels may come out one below 255.
    auto channels = [](uint32_t c) { return std::array<int, 3>{int(c >> 16) & 255, int(c >> 8) & 255, int(c) & 255}; };
    const auto opaque = channels(d.target.At(1, 1));
    EXPECT_GE(opaque[0], 254);
    EXPECT_LE(opaque[1], 1);
    EXPECT_LE(opaque[2], 1);
    for (int v : channels(d.target.At(0, 0)))
        EXPECT_GE(v, 254) << "a transparent pixel leaves the white";
    const auto half = channels(d.target.At(2, 2));
    EXPECT_GE(half[0], 254);
    // Half red over white leaves blue near 127. The shape's own white at that pixel would leave it
    // near 255.
    EXPECT_GT(half[2], 100) << "half red over white";
    EXPECT_LT(half[2], 160);
}

// The painter's sizes must agree with the document's own: first its minimal height, then the width
// fitted to that height, each with the margins added.
TEST(KContentPainter, MarkupMeasuresAndPaintsThroughTheDocument)
{
    TestDrawer d(120, 40);
    KContentDataRef r = KContentDataRef::MakeEmpty();
    r.LoadFromXml(Element("stml", "<b>Bold</b> and plain words").get());
    ASSERT_EQ(r->flags, KContentData::Markup);
    auto* document = dynamic_cast<KSTML*>(r->markup);
    ASSERT_NE(document, nullptr);
    const int height = document->MeasureMinimalHeight(d, -1);
    int w = 0, h = 0;
    KContentPainter::GetMinimalSize(r, &d, w, h);
    EXPECT_EQ(h, height + 2 * MarginY);
    EXPECT_EQ(w, document->FitWidthToHeight(d, height, -1) + 2 * MarginX);
    EXPECT_GT(w, 2 * MarginX);
    KContentPainter::Paint(r, &d, KRect{0, 0, 119, 39});
    // Counts the changed pixels instead of comparing a picture, so the check shows that the
    // document drew something without fixing its layout.
    int inked = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            inked += d.target.At(x, y) != KContentTest::White;
    EXPECT_GT(inked, 20);
    // A copy of the block gets its own document.
    const KContentData copy(*r.Get());
    EXPECT_NE(copy.markup, r->markup);
    EXPECT_NE(dynamic_cast<KSTML*>(copy.markup), nullptr);
}

// The positions 0 to 3 stand for right, left, below and above, as the names say. The name also
// becomes part of the reviewed picture's name, so renaming a case means providing its picture
// again.
TEST(KContentPainter, PicturesOfTextPictureAndBoth)
{
    struct Case
    {
        const char* name;
        const char* text;
        bool picture;
        int position;
    };
    const Case cases[] = {
        {"text", "Text", false, 0}, {"picture", nullptr, true, 0}, {"right", "Text", true, 0},
        {"left", "Text", true, 1},  {"below", "Text", true, 2},    {"above", "Text", true, 3},
    };
    for (const Case& c : cases)
    {
        TestDrawer d(64, 48);
        d.MakeIcon(IconIndex, 12, 12, 0xFFC02020u);
        KContentDataRef r = KContentDataRef::MakeEmpty();
        // A null text skips SetText altogether. An empty one would not be the same, since beside a
        // picture it still takes a gap and a line.
        if (c.text)
            r.Edit().SetText(KString(c.text));
        if (c.picture)
            r.Edit().SetIcon(IconIndex);
        r.Edit().picturePosition = c.position;
        r.Edit().alignment = 0;  // centred
        KContentPainter::Paint(r, &d, KRect{0, 0, 63, 47});
        KTestPictures::Check(d.target, "ui/content", std::string("content-") + c.name);
    }
}
