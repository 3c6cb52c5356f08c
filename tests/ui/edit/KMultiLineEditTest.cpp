// The multi-line edit: line records, wrapping, the vertical keys and Enter, the scroll bars, the
// wheel, hit testing, painting over lines, descriptions and the keyboard button's seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/KTestPictures.h"
#include "common/KTestWidgetWindow.h"
#include "common/KTestXML.h"
#include "io/KClipboard.h"
#include "io/KXMLItem.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KMultiLineEdit.h"
#include "ui/controls/KScrollBar.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/window/style/KStyle.h"

namespace
{

using KTestWidgets::Ctrl;
using KTestWidgets::NoModifiers;
using KTestWidgets::Shift;

// VkPacket carries characters rather than a key: the text that is typed comes from the step's
// chars, while the other codes act through the key alone.
constexpr uint32_t VkBack = 8, VkTab = 9, VkEnter = 13, VkPageUp = 33, VkPageDown = 34, VkEnd = 35, VkHome = 36,
                   VkLeft = 37, VkUp = 38, VkRight = 39, VkDown = 40, VkDelete = 46, VkPacket = 0xE7;

using Lines = std::vector<KEdit::Line>;

// One key press for Run. For a command key chars stays empty; Type fills it and uses VkPacket, so
// a table row can mix both kinds in order.
struct Step
{
    uint32_t key;
    unsigned modifiers;
    std::u16string chars;
};
// Letters with Ctrl go through here as well, since the virtual-key code of a letter is its
// capital: Key('A', Ctrl).
Step Key(uint32_t key, unsigned modifiers = NoModifiers) { return Step{key, modifiers, {}}; }
Step Type(const std::u16string& chars) { return Step{VkPacket, NoModifiers, chars}; }

// A multi-line edit whose text rectangle is set by the test: the wrap width (right - left) and a
// number of whole rows, from the client rectangle's top left. A width below 0 keeps the client
// rectangle's width.
class SizedEdit : public KMultiLineEdit
{
public:
    SizedEdit(KControl* parent, const KString& text) : KMultiLineEdit(parent, KString("edit"), text, false) {}
    // Rectangles include their right and bottom edges. The right edge is therefore left +
    // wrapWidth, one pixel more than the text's advances, and the bottom is one less than top +
    // rows * rowHeight. With 3 rows of 12 pixels from top 0 the bottom is 35, which gives exactly
    // three whole rows.
    KRect GetTextRect(const KRect& client) override
    {
        KRect r = client;
        if (wrapWidth >= 0)
            r.right = r.left + wrapWidth;
        // For rows at 0 the client rectangle's bottom stays, so the number of visible lines then
        // depends on the window's height.
        if (rows > 0)
            r.bottom = r.top + rows * rowHeight - 1;
        return r;
    }
    int32_t wrapWidth = -1;
    int32_t rows = 0;
    // MakeEdit replaces this with the font's line height; it has to be set before rows has any
    // useful effect.
    int32_t rowHeight = 1;
};

// Counts an edit's change notifications. Watch has to be called before the action under test, as
// earlier notifications are not counted.
class Listener : public KEventTarget
{
public:
    void Watch(KEdit* edit) { edit->OnNotify().AddHandler(this, &Listener::Notified); }
    void Notified(KOnNotifyParams*) { ++notified; }
    int notified = 0;
};

std::u16string Text(const KEdit* edit) { return edit->GetText().ToU16String(); }
KString S(const std::u16string& text) { return KString::FromUTF16(text.c_str()); }

const std::u16string Grin = u"\U0001F600";  // one character, two code units

// A high surrogate directly before a boundary means that its low half lies behind the boundary, so
// testing this one range is enough to find a parted pair.
bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// The lines cover the text in order, each ends where the text or a break allows, and no line
// starts or ends inside a surrogate pair.
void ExpectWellFormed(const KEdit* edit)
{
    // Holds for an edit in multi-line mode; a single-line edit keeps no line records and would
    // fail the first check.
    const std::u16string text = Text(edit);
    const Lines& lines = edit->GetLines();
    // A failed ASSERT leaves this function only. The calling test goes on with its next statement.
    ASSERT_FALSE(lines.empty());
    // next is the end of the previous line. The gap to the following start is 0 where a long word
    // was cut, as in {0, 3}, {3, 3}, and 1 where a blank or line feed was dropped, as in {0, 3},
    // {4, 3}. A larger gap would mean that text is on no line.
    int32_t next = 0;
    for (const KEdit::Line& line : lines)
    {
        EXPECT_GE(line.start, next);
        EXPECT_LE(line.start - next, 1) << "at most one break unit between lines";
        EXPECT_GE(line.length, 0);
        EXPECT_LE(line.start + line.length, int32_t(text.size()));
        for (int32_t at : {line.start, line.start + line.length})
        {
            // The two ends of the text cannot part a pair, and leaving out 0 also keeps text[at -
            // 1] inside the string.
            if (at > 0 && at < int32_t(text.size()))
            {
                EXPECT_FALSE(IsHigh(text[size_t(at - 1)])) << "a pair is parted at " << at;
            }
        }
        next = line.start + line.length;
    }
}

// Adds the edit's measures and pictures to the shared window fixture. Expected positions are
// computed from the font that the window's style returns, so the tests hold no pixel widths of
// their own.
class MultiLineFixture : public KTestWidgets::Fixture
{
protected:
    KFont* FontOf(KControl* control) { return windowStyle->GetStdFont(control->GetFont(), control, 0); }
    int32_t Width(KControl* control, const std::u16string& text) { return FontOf(control)->GetTextWidth(S(text)); }
    int32_t LineHeight(KControl* control) { return FontOf(control)->GetLineHeight(); }

    // A focused edit in a window of the size, its text rectangle as wide as the advances of
    // fitting (all of the client width when empty) and rows high (the client height for 0).
    SizedEdit* MakeEdit(const std::u16string& text, const std::u16string& fitting, int32_t rows = 0,
                        int32_t width = 240, int32_t height = 160)
    {
        // The sizes must be on the edit before Relayout, because layout is what wraps the text
        // against GetTextRect. Focus comes after that, and Pump runs the pending work, so that a
        // test starts with a settled edit.
        KWindow* window = Window(width, height);
        auto* edit = new SizedEdit(window, S(text));
        // At least 1, so that a font reporting no height still leaves the text rectangle one pixel
        // per row.
        edit->rowHeight = std::max(LineHeight(edit), 1);
        // Callers name the text that must just fit instead of a number of pixels. An empty string
        // gives -1 and so the client width, not a width of zero.
        edit->wrapWidth = fitting.empty() ? -1 : Width(edit, fitting);
        edit->rows = rows;
        Relayout();
        edit->SetFocus();
        Pump();
        return edit;
    }
    void Run(const std::vector<Step>& steps)
    {
        for (const Step& s : steps)
            KeyPress(s.key, s.modifiers, s.chars);
    }
    // Window coordinates of a point in the edit's text rectangle.
    KPoint InText(KEdit* edit, int32_t x, int32_t y)
    {
        // The text rectangle is relative to the edit, while the mouse helpers take window
        // coordinates; adding the edit's position in the window converts between them.
        const KRect area = edit->GetTextRect(edit->GetClientRect());
        return KPoint{edit->GetWindowPositionX() + area.left + x, edit->GetWindowPositionY() + area.top + y};
    }
    void Close()
    {
        // Ends one table case, so that the next one starts with a window of its own. The case's
        // edit pointer must not be used after this call.
        windowsMade.clear();
        Pump();
    }
    static uint32_t StyleColour(KControl* control)
    {
        // The expected pictures are inverted with this colour, read from the control's style so
        // that they follow the style in use.
        KColor colour = 0;
        control->GetStyleColor(colour, 0);
        return uint32_t(colour);
    }
    static bool Same(KBitmap& a, KBitmap& b)
    {
        // Sizes are compared first, so the loops below read inside both bitmaps.
        if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
            return false;
        for (int32_t y = 0; y < a.GetHeight(); ++y)
            for (int32_t x = 0; x < a.GetWidth(); ++x)
                if (a.At(x, y) != b.At(x, y))
                    return false;
        return true;
    }
    // The ASSERT in the loop stops at the first pixel that differs and names its place; an EXPECT
    // there could report thousands of pixels for one shifted line.
    static void ExpectSame(KBitmap& shown, KBitmap& want)
    {
        ASSERT_EQ(shown.GetWidth(), want.GetWidth());
        ASSERT_EQ(shown.GetHeight(), want.GetHeight());
        for (int32_t y = 0; y < shown.GetHeight(); ++y)
            for (int32_t x = 0; x < shown.GetWidth(); ++x)
                ASSERT_EQ(shown.At(x, y), want.At(x, y)) << x << ", " << y;
    }
};

// Each row gives the start and length of its lines in code units. For "12 34 56" at the width of
// "12 34" the last blank that allows a break is at 5: the first line is {0, 5}, the blank at 5
// belongs to no line, and the second starts at 6.
TEST_F(MultiLineFixture, LinesWrapAtBlanksAtTheWidthAndAtLineFeeds)
{
    // Digits have one advance in the test font, so the widths below are counts of digits.
    const struct
    {
        const char* name;
        std::u16string text;
        // The text whose width becomes the wrap width. An empty one marks the rows in which not
        // even one character fits.
        std::u16string fitting;
        // In "123 456  789" at four advances, "456 " fills the second line as {4, 4}, the blank at
        // 8 is dropped and the third line starts at 9. At the end of the text nothing is dropped:
        // "123 456  " gives {4, 5}, although those five characters are wider than the line.
        Lines want;
    } cases[] = {
        {"empty text", u"", u"123", {{0, 0}}},
        {"fits whole", u"12 34", u"12 34", {{0, 5}}},
        {"break at the last blank that fits", u"12 34 56", u"12 34", {{0, 5}, {6, 2}}},
        {"the blank that ends a line is on none", u"123 456", u"123", {{0, 3}, {4, 3}}},
        {"word longer than the width is cut", u"12345678", u"123", {{0, 3}, {3, 3}, {6, 2}}},
        {"a cut word goes on after a blank", u"1 2345678", u"123", {{0, 1}, {2, 3}, {5, 3}, {8, 1}}},
        {"trailing blanks stay on the last line", u"123 456  ", u"123 ", {{0, 3}, {4, 5}}},
        {"a second blank is the break", u"123 456  789", u"123 ", {{0, 3}, {4, 4}, {9, 3}}},
        {"line feed", u"12\n34", u"123456", {{0, 2}, {3, 2}}},
        {"line feed at the end gives an empty line", u"12\n", u"123456", {{0, 2}, {3, 0}}},
        {"only line feeds", u"\n\n", u"123456", {{0, 0}, {1, 0}, {2, 0}}},
        {"line feed inside a wrapped paragraph", u"12 34\n5", u"12 3", {{0, 2}, {3, 2}, {6, 1}}},
        {"characters wider than the width take a line each", u"123", u"", {{0, 1}, {1, 1}, {2, 1}}},
        {"a pair wider than the width stays whole", Grin + Grin, u"", {{0, 2}, {2, 2}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SizedEdit* edit = MakeEdit(c.text, c.fitting);
        if (c.fitting.empty())
        {
            // One pixel: nothing fits.
            edit->wrapWidth = 1;
            // Changing wrapWidth alone tells the edit nothing. The lines made by MakeEdit used the
            // full client width, so they have to be wrapped again here.
            edit->WrapLines();
        }
        EXPECT_EQ(edit->GetLines(), c.want);
        ExpectWellFormed(edit);
        Close();
    }
}

// Positions count code units: "12" is 0 and 1, the pair is 2 and 3, "4" is 4, the blank 5 and "5"
// 6. Position 3 is thus the one place where neither the cursor nor a line may stand.
TEST_F(MultiLineFixture, NoSurrogatePairIsPartedAtAWrapPoint)
{
    // The width ends between the pair's halves: the pair goes to the next line.
    const std::u16string text = u"12" + Grin + u"4 5";
    // substr(0, 3) cuts the pair on purpose, so the width is that of two digits and a lone half.
    SizedEdit* edit = MakeEdit(text, text.substr(0, 3));
    // An ASSERT, because the next checks index the second line.
    ASSERT_GE(edit->GetLines().size(), 2u);
    EXPECT_EQ(edit->GetLines()[0], (KEdit::Line{0, 2}));
    EXPECT_EQ(edit->GetLines()[1].start, 2);
    ExpectWellFormed(edit);

    // Moving down and deleting there never leaves half a pair.
    edit->SetCursorPos(1);
    KeyPress(VkDown);
    EXPECT_NE(edit->GetCursorPos(), 3);
    edit->SetCursorPos(2);
    // One key press removes units 2 and 3 together, which leaves "124 5".
    KeyPress(VkDelete);
    EXPECT_EQ(Text(edit), u"124 5");
    ExpectWellFormed(edit);
    edit->SetText(S(text));
    // The text is whole again, and 4 is just behind the pair. Backspace has to take both halves
    // and so moves the cursor by two, to 2.
    edit->SetCursorPos(4);
    KeyPress(VkBack);
    EXPECT_EQ(Text(edit), u"124 5");
    EXPECT_EQ(edit->GetCursorPos(), 2);
}

// Each row sets up an edit, presses its keys and compares text, cursor, selection and lines
// together, so a key that edits correctly but leaves stale line records still fails.
TEST_F(MultiLineFixture, KeysMoveOverLinesAndEditAsTheTableSays)
{
    const struct
    {
        const char* name;
        std::u16string text;
        // An empty string gives the full client width, so these rows divide at line feeds only.
        // With "12" the text "12 34 56" has lines starting at 0, 3 and 6, and two steps down from
        // position 1 end at 7.
        std::u16string fitting;
        int32_t rows;
        // An end of -1 means no selection, and the anchor then equals the cursor. Where a row
        // starts with a selection, the cursor stands at its end.
        int32_t cursor, anchor, end;
        // The limit counts the line feed and the tab too: with "1234" and a limit of 4, Enter has
        // no room and must change neither the text nor the cursor.
        int32_t maxLength;
        bool readOnly;
        std::vector<Step> steps;
        std::u16string wantText;
        // A vertical move uses the column of the current line only. In "12345\n12\n12345" the
        // first step down from 4 is held at 8, the end of the short line; the second carries on
        // with column 2 and reaches 9 + 2 = 11, not 13.
        int32_t wantCursor, wantAnchor, wantEnd;
        // Checked after the keys, so this shows that an edit rewraps. Typing 5 behind "12 34"
        // makes six characters for a width of five, and the break moves to the blank: {0, 2}, {3,
        // 3}.
        Lines wantLines;
    } cases[] = {
        {"down keeps the column",
         u"12345\n123\n12345",
         u"",
         0,
         2,
         2,
         -1,
         KEdit::NoLimit,
         false,
         {Key(VkDown)},
         u"12345\n123\n12345",
         8,
         8,
         -1,
         {{0, 5}, {6, 3}, {10, 5}}},
        {"down onto a shorter line stops at its end",
         u"12345\n12\n12345",
         u"",
         0,
         4,
         4,
         -1,
         KEdit::NoLimit,
         false,
         {Key(VkDown)},
         u"12345\n12\n12345",
         8,
         8,
         -1,
         {{0, 5}, {6, 2}, {9, 5}}},
        {"the column is measured afresh on each line",
         u"12345\n12\n12345",
         u"",
         0,
         4,
         4,
         -1,
         KEdit::NoLimit,
         false,
         {Key(VkDown), Key(VkDown)},
         u"12345\n12\n12345",
         11,
         11,
         -1,
         {{0, 5}, {6, 2}, {9, 5}}},
        {"up",
         u"123\n12345",
         u"",
         0,
         7,
         7,
         -1,
         KEdit::NoLimit,
         false,
         {Key(VkUp)},
         u"123\n12345",
         3,
         3,
         -1,
         {{0, 3}, {4, 5}}},
        {"up on the first line stays",
         u"123\n45",
         u"",
         0,
         1,
         1,
         -1,
         KEdit::NoLimit,
         false,
         {Key(VkUp)},
         u"123\n45",
         1,
         1,
         -1,
         {{0, 3}, {4, 2}}},
        {"down on the last line stays",
         u"123\n45",
         u"",
         0,
         5,
         5,
         -1,
         KEdit::NoLimit,
         false,
         {Key(VkDown)},
         u"123\n45",
         5,
         5,
         -1,
         {{0, 3}, {4, 2}}},
        {"shift+down extends the selection",
         u"123\n456",
         u"",
         0,
         1,
         1,
         -1,
         KEdit::NoLimit,
         false,
         {Key(VkDown, Shift)},
         u"123\n456",
         5,
         1,
         5,
         {{0, 3}, {4, 3}}},
        {"down without shift clears the selection",
         u"123\n456",
         u"",
         0,
         2,
         0,
         2,
         KEdit::NoLimit,
         false,
         {Key(VkDown)},
         u"123\n456",
         6,
         6,
         -1,
         {{0, 3}, {4, 3}}},
        {"down over wrapped lines",
         u"12 34 56",
         u"12",
         0,
         1,
         1,
         -1,
         KEdit::NoLimit,
         false,
         {Key(VkDown), Key(VkDown)},
         u"12 34 56",
         7,
         7,
         -1,
         {{0, 2}, {3, 2}, {6, 2}}},
        {"page down by the visible lines",
         u"1\n2\n3\n4\n5",
         u"",
         2,
         0,
         0,
         -1,
         KEdit::NoLimit,
         false,
         {Key(VkPageDown)},
         u"1\n2\n3\n4\n5",
         4,
         4,
         -1,
         {{0, 1}, {2, 1}, {4, 1}, {6, 1}, {8, 1}}},
        {"page down stops at the last line",
         u"1\n2\n3\n4\n5",
         u"",
         3,
         5,
         5,
         -1,
         KEdit::NoLimit,
         false,
         {Key(VkPageDown), Key(VkPageDown)},
         u"1\n2\n3\n4\n5",
         9,
         9,
         -1,
         {{0, 1}, {2, 1}, {4, 1}, {6, 1}, {8, 1}}},
        {"page up stops at the first line",
         u"1\n2\n3\n4\n5",
         u"",
         3,
         7,
         7,
         -1,
         KEdit::NoLimit,
         false,
         {Key(VkPageUp)},
         u"1\n2\n3\n4\n5",
         1,
         1,
         -1,
         {{0, 1}, {2, 1}, {4, 1}, {6, 1}, {8, 1}}},
        {"shift+page up selects",
         u"1\n2\n3",
         u"",
         1,
         4,
         4,
         -1,
         KEdit::NoLimit,
         false,
         {Key(VkPageUp, Shift)},
         u"1\n2\n3",
         2,
         4,
         2,
         {{0, 1}, {2, 1}, {4, 1}}},
        {"home and end stay in the line",
         u"123\n4567\n89",
         u"",
         0,
         6,
         6,
         -1,
         KEdit::NoLimit,
         false,
         {Key(VkHome)},
         u"123\n4567\n89",
         4,
         4,
         -1,
         {{0, 3}, {4, 4}, {9, 2}}},
        {"end stops before the line feed",
         u"123\n4567\n89",
         u"",
         0,
         5,
         5,
         -1,
         KEdit::NoLimit,
         false,
         {Key(VkEnd)},
         u"123\n4567\n89",
         8,
         8,
         -1,
         {{0, 3}, {4, 4}, {9, 2}}},
        {"end of a wrapped line stops before its blank",
         u"12 34",
         u"12",
         0,
         0,
         0,
         -1,
         KEdit::NoLimit,
         false,
         {Key(VkEnd)},
         u"12 34",
         2,
         2,
         -1,
         {{0, 2}, {3, 2}}},
        {"shift+end selects to the line's end",
         u"12\n34",
         u"",
         0,
         0,
         0,
         -1,
         KEdit::NoLimit,
         false,
         {Key(VkEnd, Shift)},
         u"12\n34",
         2,
         0,
         2,
         {{0, 2}, {3, 2}}},
        {"end on the empty last line is the text's end",
         u"12\n",
         u"",
         0,
         0,
         0,
         -1,
         KEdit::NoLimit,
         false,
         {Key(VkDown), Key(VkEnd)},
         u"12\n",
         3,
         3,
         -1,
         {{0, 2}, {3, 0}}},
        {"enter inserts a line feed",
         u"1234",
         u"",
         0,
         2,
         2,
         -1,
         KEdit::NoLimit,
         false,
         {Key(VkEnter)},
         u"12\n34",
         3,
         3,
         -1,
         {{0, 2}, {3, 2}}},
        {"enter replaces the selection",
         u"1234",
         u"",
         0,
         3,
         1,
         3,
         KEdit::NoLimit,
         false,
         {Key(VkEnter)},
         u"1\n4",
         2,
         2,
         -1,
         {{0, 1}, {2, 1}}},
        {"enter at the end opens an empty line",
         u"12",
         u"",
         0,
         2,
         2,
         -1,
         KEdit::NoLimit,
         false,
         {Key(VkEnter)},
         u"12\n",
         3,
         3,
         -1,
         {{0, 2}, {3, 0}}},
        {"enter honours the maximum length",
         u"1234",
         u"",
         0,
         2,
         2,
         -1,
         4,
         false,
         {Key(VkEnter)},
         u"1234",
         2,
         2,
         -1,
         {{0, 4}}},
        {"enter in a read-only edit inserts nothing",
         u"1234",
         u"",
         0,
         2,
         2,
         -1,
         KEdit::NoLimit,
         true,
         {Key(VkEnter)},
         u"1234",
         2,
         2,
         -1,
         {{0, 4}}},
        {"ctrl+tab inserts a tab",
         u"12",
         u"",
         0,
         1,
         1,
         -1,
         KEdit::NoLimit,
         false,
         {Key(VkTab, Ctrl)},
         u"1\t2",
         2,
         2,
         -1,
         {{0, 3}}},
        {"ctrl+tab honours the maximum length",
         u"12",
         u"",
         0,
         1,
         1,
         -1,
         2,
         false,
         {Key(VkTab, Ctrl)},
         u"12",
         1,
         1,
         -1,
         {{0, 2}}},
        {"backspace joins two lines",
         u"12\n34",
         u"",
         0,
         3,
         3,
         -1,
         KEdit::NoLimit,
         false,
         {Key(VkBack)},
         u"1234",
         2,
         2,
         -1,
         {{0, 4}}},
        {"delete joins two lines",
         u"12\n34",
         u"",
         0,
         2,
         2,
         -1,
         KEdit::NoLimit,
         false,
         {Key(VkDelete)},
         u"1234",
         2,
         2,
         -1,
         {{0, 4}}},
        {"typing rewraps",
         u"12 34",
         u"12 34",
         0,
         5,
         5,
         -1,
         KEdit::NoLimit,
         false,
         {Type(u"5")},
         u"12 345",
         6,
         6,
         -1,
         {{0, 2}, {3, 3}}},
        {"right over a line feed reaches the next line",
         u"1\n2",
         u"",
         0,
         1,
         1,
         -1,
         KEdit::NoLimit,
         false,
         {Key(VkRight), Key(VkRight)},
         u"1\n2",
         3,
         3,
         -1,
         {{0, 1}, {2, 1}}},
        {"left keeps a pair whole",
         u"1\n" + Grin,
         u"",
         0,
         4,
         4,
         -1,
         KEdit::NoLimit,
         false,
         {Key(VkLeft)},
         u"1\n" + Grin,
         2,
         2,
         -1,
         {{0, 1}, {2, 2}}},
        {"ctrl+a selects every line",
         u"1\n2",
         u"",
         0,
         1,
         1,
         -1,
         KEdit::NoLimit,
         false,
         {Key('A', Ctrl)},
         u"1\n2",
         3,
         0,
         3,
         {{0, 1}, {2, 1}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SizedEdit* edit = MakeEdit(c.text, c.fitting, c.rows);
        edit->SetMaxLength(c.maxLength);
        edit->SetReadOnly(c.readOnly);
        // The start state is set directly and not with keys, so a failure points to the row's own
        // steps.
        edit->SetCursorPos(c.cursor);
        edit->SetSelection(c.anchor, c.end);
        Run(c.steps);
        EXPECT_EQ(Text(edit), c.wantText);
        EXPECT_EQ(edit->GetCursorPos(), c.wantCursor);
        EXPECT_EQ(edit->GetSelectionAnchor(), c.wantAnchor);
        EXPECT_EQ(edit->GetSelectionEnd(), c.wantEnd);
        EXPECT_EQ(edit->GetLines(), c.wantLines);
        ExpectWellFormed(edit);
        Close();
    }
}

TEST_F(MultiLineFixture, UpAndDownKeepThePixelColumnNotTheCharacterCount)
{
    // Two fonts' worth of letter widths in one text: with equal advances the pixel column and the
    // character count would agree and the test could not tell them apart.
    SizedEdit* edit = MakeEdit(u"MMMM\niiiiiiiiiiiiiiii", u"");
    const int32_t m = Width(edit, u"M"), i = Width(edit, u"i");
    // Without this the expected values below would prove nothing about pixels.
    ASSERT_GT(m, i);
    edit->SetCursorPos(2);
    KeyPress(VkDown);
    // As many narrow letters as fit under the two wide ones.
    EXPECT_EQ(edit->GetCursorPos(), 5 + 2 * m / i);
    KeyPress(VkUp);
    // Both divisions round down, so going back up may end one letter to the left. With M 10 and i
    // 3 pixels wide, down covers 20 / 3 = 6 letters, which is 18 pixels, and up gives 18 / 10 = 1
    // instead of 2.
    EXPECT_EQ(edit->GetCursorPos(), (2 * m / i) * i / m);
}

TEST_F(MultiLineFixture, KeysThatASingleLineEditPassesOnAreItsOwn)
{
    SizedEdit* edit = MakeEdit(u"12\n34", u"");
    const struct
    {
        uint32_t key;
        bool consumed;
    } keys[] = {{VkUp, true}, {VkDown, true}, {VkPageUp, true}, {VkPageDown, true}, {VkEnter, true}};
    for (const auto& k : keys)
    {
        // The events go straight to OnEvent because its result is what is tested: 1 means that the
        // edit used the key, 0 that it is left to the parent.
        KSystemEvent down;
        down.kind = KSystemEvent::KeyDown;
        down.key = k.key;
        EXPECT_EQ(edit->OnEvent(down), k.consumed ? 1 : 0) << k.key;
        KSystemEvent up;
        up.kind = KSystemEvent::KeyUp;
        up.key = k.key;
        // Page Up and Page Down release to the parent.
        const bool upConsumed = k.key != VkPageUp && k.key != VkPageDown;
        EXPECT_EQ(edit->OnEvent(up) != 0, upConsumed) << k.key;
    }
    // A read-only multi-line edit leaves Enter to the window.
    edit->SetReadOnly(true);
    KSystemEvent enter;
    enter.kind = KSystemEvent::KeyDown;
    enter.key = VkEnter;
    EXPECT_EQ(edit->OnEvent(enter), 0);
}

TEST_F(MultiLineFixture, EnterPostsTheChangeNotBecauseOfAHandlerOnEnter)
{
    SizedEdit* edit = MakeEdit(u"ab", u"");
    Listener listener;
    listener.Watch(edit);
    int entered = 0;
    // A second event target beside the listener, so that change notifications and OnEnter calls
    // are counted apart.
    struct EnterCount : KEventTarget
    {
        int* count;
        void Entered(KOnNotifyParams*) { ++*count; }
    } target;
    target.count = &entered;
    edit->OnEnter().AddHandler(&target, &EnterCount::Entered);
    edit->SetCursorPos(1);
    KeyPress(VkEnter);
    EXPECT_EQ(Text(edit), u"a\nb");
    // Exactly one: moving the cursor beforehand posts no change, and the inserted line feed posts
    // a single one.
    EXPECT_EQ(listener.notified, 1);
    // In an editable multi-line edit Enter is text input, so a handler on OnEnter is not called.
    EXPECT_EQ(entered, 0);
}

TEST_F(MultiLineFixture, PasteKeepsLineFeedsAndTabs)
{
    const struct
    {
        const char* name;
        // In the last row the literal is split after \x01, because a hex escape takes every hex
        // digit that follows and would read the b as part of the number.
        std::u16string clipboard;
        // A carriage return with its line feed counts as one break: the six characters of
        // "a\r\nb\rc" become five, and the cursor ends at 5.
        std::u16string want;
    } cases[] = {
        {"line feeds and tabs stay", u"a\nb\tc", u"a\nb\tc"},
        {"carriage returns become line feeds", u"a\r\nb\rc", u"a\nb\nc"},
        {"other control characters become blanks",
         u"a\x01"
         u"b",
         u"a b"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SizedEdit* edit = MakeEdit(u"", u"");
        // The clipboard outlives the window, so each case puts its own text there before it
        // pastes.
        KClipboardPutText(S(c.clipboard));
        KeyPress('V', Ctrl);
        EXPECT_EQ(Text(edit), c.want);
        EXPECT_EQ(edit->GetCursorPos(), int32_t(c.want.size()));
        // The edit is wide enough for these texts, so line feeds alone divide them: two line feeds
        // give three lines.
        EXPECT_EQ(int32_t(edit->GetLines().size()), 1 + int32_t(std::count(c.want.begin(), c.want.end(), u'\n')));
        Close();
    }
}

// ---------------------------------------------------------------- scroll bars and the wheel

TEST_F(MultiLineFixture, ANewMultiLineEditShowsTheVerticalBarOnly)
{
    KWindow* window = Window(160, 80);
    // The class itself and not SizedEdit, since the text rectangle that leaves room for the bar is
    // part of what is tested.
    auto* edit = new KMultiLineEdit(window, KString("m"), KString("text"), false);
    Relayout();
    EXPECT_TRUE(edit->IsMultiLine());
    EXPECT_TRUE(edit->IsWrapLines());
    ASSERT_NE(edit->GetVerticalScrollBar(), nullptr);
    // Both bars exist from the start and are only shown or hidden, so a later change of mode or
    // wrapping needs no new controls.
    ASSERT_NE(edit->GetHorizontalScrollBar(), nullptr);
    EXPECT_EQ(edit->GetVerticalScrollBar()->GetId(), KString("VScrollBar"));
    EXPECT_EQ(edit->GetHorizontalScrollBar()->GetId(), KString("HScrollBar"));
    EXPECT_TRUE(edit->GetVerticalScrollBar()->IsReallyVisible());
    EXPECT_FALSE(edit->GetHorizontalScrollBar()->IsReallyVisible());
    EXPECT_EQ(edit->GetLayoutRatioY(), 100);
    EXPECT_EQ(edit->GetStretchFlags(), 3);
    // The text stops where the bar begins.
    const KRect client = edit->GetClientRect();
    EXPECT_LT(client.right, edit->GetVerticalScrollBar()->GetRect().left);

    // A single-line edit keeps both bars hidden and stretches across only.
    auto* single = new KEdit(window, KString("s"), KString("text"), false);
    Relayout();
    EXPECT_FALSE(single->GetVerticalScrollBar()->IsReallyVisible());
    EXPECT_FALSE(single->GetHorizontalScrollBar()->IsReallyVisible());
    EXPECT_EQ(single->GetStretchFlags(), 1);
    EXPECT_EQ(single->GetLayoutRatioY(), 0);
    // Line records belong to multi-line mode; code that reads GetLines must expect none from a
    // single-line edit.
    EXPECT_TRUE(single->GetLines().empty());
}

TEST_F(MultiLineFixture, AnEditMadeBeforeItsWindowOpensWrapsAtItsFirstLayout)
{
    // The window is put together by hand so that the edit can be made and read while the window
    // has not been opened yet.
    auto* window = new KWindow(nullptr, KString("widgets"), KString(), 0);
    // Hands the window to the fixture's list, as this test never closes it itself.
    windowsMade.emplace_back(window);
    window->SetCaptionType(KCaptionTypeNone);
    window->SetMoveToScreenCentreFlag(false);
    window->SetFixedRootSizeFlag(true);
    window->SetSizeFields(80, 80);
    const KString text("one two three four five six seven\neight");
    auto* edit = new KMultiLineEdit(window, KString("m"), text, false);
    // Not laid out: the line feeds alone divide the text.
    EXPECT_EQ(edit->GetLines(), (Lines{{0, 33}, {34, 5}}));
    // The edges are inclusive, so 0 to 79 is the 80 pixels set above.
    system->SetBounds(window, KRect{0, 0, 79, 79});
    window->OpenWindow();
    system->Activate(window);
    Pump();
    // Two lines come from the line feed alone, so only a third proves that the width was used.
    ASSERT_GT(edit->GetLines().size(), 2u);
    ExpectWellFormed(edit);
    // Every word is on one line: the records match the text.
    std::u16string joined;
    // A bar is put behind each line, so a cut inside a word shows up in the joined string as
    // "on|e".
    for (const KEdit::Line& line : edit->GetLines())
        joined += text.Mid(line.start, line.length).ToU16String() + u"|";
    EXPECT_EQ(joined.find(u"on|e"), std::u16string::npos);
    EXPECT_NE(joined.find(u"eight|"), std::u16string::npos);
    // The bar counts lines from 0, so its maximum is the index of the last line and not the number
    // of lines.
    EXPECT_EQ(edit->GetVerticalScrollBar()->GetMaximum(), int32_t(edit->GetLines().size()) - 1);
}

TEST_F(MultiLineFixture, TheVerticalBarFollowsTheLinesAndTheCursor)
{
    SizedEdit* edit = MakeEdit(u"1\n2\n3\n4\n5\n6\n7\n8\n9\n10", u"", 3);
    KScrollBar* bar = edit->GetVerticalScrollBar();
    EXPECT_EQ(edit->GetVisibleLines(), 3);
    EXPECT_EQ(bar->GetMinimum(), 0);
    EXPECT_EQ(bar->GetMaximum(), 9);
    EXPECT_EQ(bar->GetPageSize(), 3);
    EXPECT_EQ(bar->GetPosition(), 0);
    EXPECT_TRUE(bar->IsEffectivelyEnabled());

    // The cursor at the end scrolls its line to the bottom row.
    KeyPress(VkPageDown);
    KeyPress(VkPageDown);
    KeyPress(VkPageDown);
    KeyPress(VkPageDown);
    EXPECT_EQ(edit->GetCursorPos(), 18);
    EXPECT_EQ(edit->GetFirstVisibleLine(), 7);
    EXPECT_EQ(bar->GetPosition(), 7);
    // Enter adds a line and keeps the cursor in view.
    KeyPress(VkEnd);
    KeyPress(VkEnter);
    EXPECT_EQ(bar->GetMaximum(), 10);
    // The new line has index 10, so the top line becomes 10 - 3 + 1 = 8.
    EXPECT_EQ(edit->GetFirstVisibleLine(), 8);
    // Up to the top again.
    edit->SetCursorPos(0);
    KeyPress(VkUp);
    KeyPress(VkDown);
    KeyPress(VkUp);
    EXPECT_EQ(edit->GetFirstVisibleLine(), 0);

    // A shorter text pulls the first visible line back into the range.
    edit->SetCursorPos(20);
    KeyPress(VkEnd);
    EXPECT_EQ(edit->GetFirstVisibleLine(), 7);
    edit->SetText(KString("a\nb"));
    EXPECT_EQ(bar->GetMaximum(), 1);
    EXPECT_EQ(edit->GetFirstVisibleLine(), 0);
    // Two lines fit in three rows, so nothing can be scrolled and the bar is disabled, though its
    // maximum is still 1.
    EXPECT_FALSE(bar->IsEffectivelyEnabled());
}

TEST_F(MultiLineFixture, MovingTheBarScrollsTheLines)
{
    SizedEdit* edit = MakeEdit(u"1\n2\n3\n4\n5\n6", u"", 2);
    KScrollBar* bar = edit->GetVerticalScrollBar();
    bar->SetPosition(3, true);
    // The first visible line is read after Pump, when the work caused by the bar's change has run.
    Pump();
    EXPECT_EQ(edit->GetFirstVisibleLine(), 3);
    // Past the end: the last page.
    bar->SetPosition(100, true);
    Pump();
    EXPECT_EQ(edit->GetFirstVisibleLine(), 4);
}

TEST_F(MultiLineFixture, TheWheelScrollsTheVerticalBar)
{
    SizedEdit* edit = MakeEdit(u"1\n2\n3\n4\n5\n6\n7\n8", u"", 2);
    // A point inside the text, so that the wheel goes to the edit and not to one of its bars.
    const KPoint at = InText(edit, 2, 2);
    // 120 is one notch of the wheel and a negative value turns it towards the user. Each notch
    // moves one line, so -240 goes from 1 to 3, and the ten notches of 1200 stop at the first
    // line.
    Wheel(at.x, at.y, -120);
    EXPECT_EQ(edit->GetFirstVisibleLine(), 1);
    Wheel(at.x, at.y, -240);
    EXPECT_EQ(edit->GetFirstVisibleLine(), 3);
    Wheel(at.x, at.y, 120);
    EXPECT_EQ(edit->GetFirstVisibleLine(), 2);
    Wheel(at.x, at.y, 1200);
    EXPECT_EQ(edit->GetFirstVisibleLine(), 0);
    // The wheel moves the view, not the cursor.
    EXPECT_EQ(edit->GetCursorPos(), 0);
}

TEST_F(MultiLineFixture, WithoutWrappingTheHorizontalBarCoversTheWidestLine)
{
    SizedEdit* edit = MakeEdit(u"12\n12345678901234567890\n123", u"12345");
    std::unique_ptr<KXMLItem> element = KTestXML::ParseXml("<e wraplines='0'/>");
    // Only the attribute that is present changes; the edit keeps its text and stays multi-line.
    edit->LoadFromXml(element.get());
    Relayout();
    EXPECT_FALSE(edit->IsWrapLines());
    // Lines run past the right edge.
    EXPECT_EQ(edit->GetLines(), (Lines{{0, 2}, {3, 20}, {24, 3}}));
    KScrollBar* bar = edit->GetHorizontalScrollBar();
    EXPECT_TRUE(bar->IsReallyVisible());
    EXPECT_TRUE(edit->GetVerticalScrollBar()->IsReallyVisible());
    const int32_t widest = Width(edit, u"12345678901234567890");
    // One more than the advances, because the text rectangle includes its right edge.
    const int32_t page = Width(edit, u"12345") + 1;
    EXPECT_EQ(edit->GetWidestLine(), widest);
    EXPECT_EQ(bar->GetMinimum(), 0);
    EXPECT_EQ(bar->GetMaximum(), widest);
    EXPECT_EQ(bar->GetPageSize(), page);

    // The cursor at the end of the long line scrolls it into view.
    edit->SetCursorPos(3);
    KeyPress(VkEnd);
    EXPECT_EQ(edit->GetCursorPos(), 23);
    // The caret behind the last digit stands at x = widest and must still be visible. With digits
    // 8 pixels wide, widest is 160 and the page 41, so the offset is 120 and the last visible
    // pixel is 120 + 41 - 1 = 160.
    EXPECT_EQ(edit->GetHorizontalOffset(), widest - page + 1);
    EXPECT_EQ(bar->GetPosition(), edit->GetHorizontalOffset());
    KeyPress(VkHome);
    EXPECT_EQ(edit->GetHorizontalOffset(), 0);
    // The bar moves the view.
    bar->SetPosition(Width(edit, u"1234"), true);
    Pump();
    EXPECT_EQ(edit->GetHorizontalOffset(), Width(edit, u"1234"));

    // Wrapping again hides the bar and rewraps.
    element = KTestXML::ParseXml("<e wraplines='1'/>");
    edit->LoadFromXml(element.get());
    Relayout();
    EXPECT_FALSE(bar->IsReallyVisible());
    // Wrapped lines fit the width, so an offset left over from the scrolled view would hide their
    // beginnings.
    EXPECT_EQ(edit->GetHorizontalOffset(), 0);
    // The twenty digits are now cut at five a line, which alone makes four lines of the one.
    EXPECT_GT(edit->GetLines().size(), 3u);
    ExpectWellFormed(edit);
}

// ---------------------------------------------------------------- the mouse

TEST_F(MultiLineFixture, ClickingOnALinePlacesTheCursor)
{
    // The lines start at 0, 4 and 11, and two of the three are visible, which leaves one line
    // below the view for the hit tests.
    SizedEdit* edit = MakeEdit(u"123\n456789\n12", u"", 2);
    const int32_t h = LineHeight(edit);
    const int32_t two = Width(edit, u"12");
    struct
    {
        const char* name;
        // Relative to the text rectangle. One pixel is added to the measured widths and row edges
        // so that the point lies clearly behind the boundary: two + 1 on the second row is
        // position 4 + 2 = 6.
        int32_t x, y;
        int32_t want;
    } const cases[] = {
        {"first row, left", 0, 1, 0},
        {"second row after two digits", two + 1, h + 1, 6},
        {"past the line's end", 200, h + 2, 10},
        {"below the last visible row counts on", two, 2 * h + 1, 13},
        {"far below: the last line", two, 40 * h, 13},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const KPoint at = InText(edit, c.x, c.y);
        // InText adds the edit's place in the window, but PositionFromPoint wants coordinates
        // relative to the edit, so it is taken off again.
        EXPECT_EQ(edit->PositionFromPoint(at.x - edit->GetWindowPositionX(), at.y - edit->GetWindowPositionY()),
                  c.want);
    }
    // A real click, then a drag over two lines selects across them.
    KPoint at = InText(edit, two + 1, 1);
    Press(at.x, at.y);
    at = InText(edit, 1, h + 1);
    Move(at.x, at.y);
    Release();
    EXPECT_EQ(edit->GetSelectionAnchor(), 2);
    EXPECT_EQ(edit->GetSelectionEnd(), 4);
    EXPECT_EQ(edit->GetCursorPos(), 4);

    // Scrolled down one line, the top row is the second line.
    edit->GetVerticalScrollBar()->SetPosition(1, true);
    Pump();
    at = InText(edit, two + 1, 1);
    Click(at.x, at.y);
    // The same point gave position 2 before. The row under the mouse is counted from the first
    // visible line, which now starts at 4.
    EXPECT_EQ(edit->GetCursorPos(), 6);
}

// ---------------------------------------------------------------- descriptions

TEST_F(MultiLineFixture, DescriptionsSwitchTheModeAndTheLoaderMakesMultiLineEdits)
{
    Window(200, 200);
    // The line feed is written as a character reference because an XML parser turns a plain one in
    // an attribute value into a blank.
    Load("<w><multilineedit id='m' text='a&#10;b'/><edit id='e' multiline='1' text='c'/>"
         "<multilineedit id='off' multiline='0'/></w>");
    // The cast proves the class that the loader made. The other two are cast to KEdit only, as
    // their mode comes from the multiline attribute.
    auto* made = dynamic_cast<KMultiLineEdit*>(Find("m"));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsMultiLine());
    EXPECT_EQ(made->GetLines(), (Lines{{0, 1}, {2, 1}}));
    EXPECT_TRUE(made->GetVerticalScrollBar()->IsReallyVisible());

    auto* edit = dynamic_cast<KEdit*>(Find("e"));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->IsMultiLine());
    EXPECT_TRUE(edit->GetVerticalScrollBar()->IsReallyVisible());
    EXPECT_EQ(edit->GetStretchFlags(), 3);

    auto* off = dynamic_cast<KEdit*>(Find("off"));
    ASSERT_NE(off, nullptr);
    EXPECT_FALSE(off->IsMultiLine());
    EXPECT_FALSE(off->GetVerticalScrollBar()->IsReallyVisible());
    // The attribute overrides the element's name: a multilineedit with multiline='0' has neither a
    // visible bar nor line records.
    EXPECT_TRUE(off->GetLines().empty());
}

TEST_F(MultiLineFixture, MinimalHeightIsTheMinimumRows)
{
    SizedEdit* edit = MakeEdit(u"", u"");
    // Both values go in and out. The edit leaves the width as it was given and sets the height
    // from its font and minimum rows.
    int32_t width = 77, height = 0;
    edit->GetMinimalSize(width, height);
    EXPECT_EQ(width, 77);
    EXPECT_EQ(height, LineHeight(edit));
    edit->SetMinimumRows(3);
    edit->GetMinimalSize(width, height);
    EXPECT_EQ(height, 3 * LineHeight(edit));
    // Values below one row are raised to 1, so the minimal height never becomes zero or negative.
    edit->SetMinimumRows(-4);
    EXPECT_EQ(edit->GetMinimumRows(), 1);
}

// ---------------------------------------------------------------- the keyboard button

int factoryCalls = 0;
// A free function, so the count of its calls lives beside it at namespace level. The button gets
// the edit as its parent.
KControl* MakeKeyButton(KEdit& edit)
{
    ++factoryCalls;
    auto* button = new KButton(&edit, KString("Key"), KContentDataRef());
    button->SetSizeFields(14, 14);
    return button;
}

TEST_F(MultiLineFixture, AnInstalledFactoryMakesTheKeyButtonAtTheRight)
{
    // The counter is shared by the whole program run, so it is reset for the exact counts below.
    factoryCalls = 0;
    // Nothing installed: no button and the same text rectangle as without the flag.
    KWindow* window = Window(120, 24);
    auto* plain = new KEdit(window, KString("plain"), KString("x"), true);
    Relayout();
    EXPECT_EQ(plain->GetKeyboardButton(), nullptr);
    // The two scroll bars. They are children even of a single-line edit, where both are hidden.
    EXPECT_EQ(plain->GetChildCount(), 2);
    // Copied before the window closes. The later windows have the same 120 by 24, so this right
    // edge can be compared with theirs.
    const KRect plainClient = plain->GetClientRect();
    Close();

    // The factory is shared by all edits in the process. The one set before is kept and put back
    // at the end, so that other tests see no change.
    const KEdit::KeyboardButtonFactory before = KEdit::SetKeyboardButtonFactory(&MakeKeyButton);
    window = Window(120, 24);
    auto* none = new KEdit(window, KString("none"), KString("x"), false);
    // Asking for no button must not even call the factory.
    EXPECT_EQ(factoryCalls, 0);
    EXPECT_EQ(none->GetKeyboardButton(), nullptr);
    Close();

    window = Window(120, 24);
    auto* edit = new KEdit(window, KString("edit"), KString("x"), true);
    Relayout();
    EXPECT_EQ(factoryCalls, 1);
    KControl* button = edit->GetKeyboardButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetId(), KString("Key"));
    EXPECT_TRUE(button->IsReallyVisible());
    // At the edit's right, and the text stops before it.
    const KRect shape = button->GetRect();
    EXPECT_EQ(shape.right, plainClient.right);
    EXPECT_LT(edit->GetClientRect().right, shape.left);
    // Hidden while read-only, and the text takes the room again.
    edit->SetReadOnly(true);
    Relayout();
    EXPECT_FALSE(button->IsReallyVisible());
    EXPECT_EQ(edit->GetClientRect().right, plainClient.right);
    // Switches back through a description instead of the setter, so both ways of changing
    // read-only have to update the button and the layout.
    std::unique_ptr<KXMLItem> element = KTestXML::ParseXml("<e readonly='0'/>");
    edit->LoadFromXml(element.get());
    Relayout();
    EXPECT_TRUE(button->IsReallyVisible());
    Close();

    // A multi-line edit has it beside its vertical bar.
    window = Window(120, 60);
    auto* lines = new KMultiLineEdit(window, KString("lines"), KString("x"), true);
    Relayout();
    ASSERT_NE(lines->GetKeyboardButton(), nullptr);
    EXPECT_LT(lines->GetKeyboardButton()->GetRect().right, lines->GetVerticalScrollBar()->GetRect().left);
    // One call for the edit above and one for this one, so hiding and showing the button made no
    // second one.
    EXPECT_EQ(factoryCalls, 2);
    Close();
    KEdit::SetKeyboardButtonFactory(before);
}

// ---------------------------------------------------------------- painting

TEST_F(MultiLineFixture, SelectionIsInvertedOnEveryLineItCovers)
{
    SizedEdit* edit = MakeEdit(u"12 34 56\n7", u"12 34", 0, 120, 80);
    ASSERT_EQ(edit->GetLines(), (Lines{{0, 5}, {6, 2}, {9, 1}}));
    // A caret is painted by inversion too and would disturb the comparison, so both pictures are
    // taken while it is off.
    Advance(KEdit::BlinkPeriodMs);  // caret off
    ASSERT_FALSE(edit->GetCaretPhase());
    KBitmap plain = Picture(edit);
    // From "4" on the first line to "5" on the second.
    edit->SetSelection(4, 7);
    KBitmap selected = Picture(edit);
    const KRect area = edit->GetTextRect(edit->GetClientRect());
    const int32_t h = LineHeight(edit);
    // The first strip runs from behind "12 3" to the end of "12 34", the second from the left edge
    // over "5". The -1 is there because the edges are inclusive.
    const KRect inverted[] = {
        {area.left + Width(edit, u"12 3"), area.top, area.left + Width(edit, u"12 34") - 1, area.top + h - 1},
        {area.left, area.top + h, area.left + Width(edit, u"5") - 1, area.top + 2 * h - 1},
    };
    // The expected picture is the unselected one with the strips inverted, so any change outside
    // them fails as well.
    KBitmap want = plain;
    for (const KRect& r : inverted)
        want.FillRectangle<KColorOp::Invert>(r.left, r.top, r.right, r.bottom, StyleColour(edit));
    ExpectSame(selected, want);
    // Guards against an inversion that leaves the pixels as they are, with which the comparison
    // above would pass without a visible selection.
    EXPECT_FALSE(Same(selected, plain));
}

TEST_F(MultiLineFixture, TheCaretStandsOnTheCursorsLine)
{
    SizedEdit* edit = MakeEdit(u"12\n345", u"", 0, 120, 80);
    // Position 5 is two digits into the second line, which starts at 3.
    edit->SetCursorPos(5);
    // The phase after moving the cursor is not assumed: one period is advanced, and one more if
    // the caret is showing then.
    Advance(KEdit::BlinkPeriodMs);
    if (edit->GetCaretPhase())
        Advance(KEdit::BlinkPeriodMs);
    ASSERT_FALSE(edit->GetCaretPhase());
    KBitmap off = Picture(edit);
    Advance(KEdit::BlinkPeriodMs);
    ASSERT_TRUE(edit->GetCaretPhase());
    KBitmap on = Picture(edit);
    const KRect area = edit->GetTextRect(edit->GetClientRect());
    const int32_t h = LineHeight(edit);
    const int32_t cx = area.left + Width(edit, u"34");
    KBitmap want = off;
    // The caret is one pixel wide and one row high, from the top of the second row to the pixel
    // above the third.
    want.FillRectangle<KColorOp::Invert>(cx, area.top + h, cx, area.top + 2 * h - 1, StyleColour(edit));
    ExpectSame(on, want);
}

// Reviewed pictures in the plain style.
TEST_F(MultiLineFixture, Pictures)
{
    // The windows are as small as the style allows; the edit fills each.
    {
        // A short paragraph wrapped in a narrow edit, a selection across two lines and the caret.
        KWindow* window = Window(120, 100);
        auto* edit = new KMultiLineEdit(window, KString("m"), KString("The quick brown fox jumps over it."), false);
        Relayout();
        edit->SetFocus();
        Pump();
        // "brown" on the first line and "fox" on the second.
        edit->SetCursorPos(19);
        edit->SetSelection(10, 19);
        // These checks keep the picture meaningful: if the wrap moved, the selection would no
        // longer cross a line end, and that should fail here and not as an unexplained pixel
        // difference.
        ASSERT_EQ(edit->LineOfIndex(10), 0);
        ASSERT_EQ(edit->LineOfIndex(19), 1);
        ASSERT_TRUE(edit->GetCaretPhase());
        KBitmap shown = Picture(edit);
        KTestPictures::Check(shown, "edit", "wrapped");
        Close();
    }
    {
        // Scrolled down: the vertical bar's thumb below its top.
        KWindow* window = Window(120, 100);
        auto* edit = new KMultiLineEdit(
            window, KString("m"), KString("one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\nten\neleven\ntwelve"),
            false);
        Relayout();
        ASSERT_LT(edit->GetVisibleLines(), 9);
        edit->GetVerticalScrollBar()->SetPosition(3, true);
        Pump();
        KBitmap shown = Picture(edit);
        KTestPictures::Check(shown, "edit", "scrolled");
        Close();
    }
    {
        // Without wrapping: the horizontal bar and a long line running past the edge.
        KWindow* window = Window(120, 100);
        auto* edit =
            new KMultiLineEdit(window, KString("m"), KString("short\na line much longer than the edit\nend"), false);
        std::unique_ptr<KXMLItem> element = KTestXML::ParseXml("<e wraplines='0'/>");
        edit->LoadFromXml(element.get());
        Relayout();
        // Twenty pixels, so the lines begin partly cut off at the left as well.
        edit->GetHorizontalScrollBar()->SetPosition(20, true);
        Pump();
        KBitmap shown = Picture(edit);
        KTestPictures::Check(shown, "edit", "unwrapped");
        Close();
    }
}

}  // namespace
