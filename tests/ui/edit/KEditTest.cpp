// The edit control: keys and characters posted through a real window, the clipboard, the
// persisted state, descriptions, pictures and fuzzed input.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/KTestPictures.h"
#include "common/KTestWidgetWindow.h"
#include "common/KTestXML.h"
#include "io/KClipboard.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSClipboard.h"
#include "ui/controls/KControlHelp.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/lists/KEditMenu.h"
#include "ui/lists/KMenu.h"
#include "ui/lists/KMenuItem.h"

namespace
{

using KTestWidgets::Ctrl;
using KTestWidgets::NoModifiers;
using KTestWidgets::Shift;

constexpr uint32_t VkBack = 8, VkTab = 9, VkEnter = 13, VkEnd = 35, VkHome = 36, VkLeft = 37, VkUp = 38, VkRight = 39,
                   VkDelete = 46, VkPacket = 0xE7;

class Listener : public KEventTarget
{
public:
    void Watch(KEdit* edit) { edit->OnNotify().AddHandler(this, &Listener::Notified); }
    void WatchEnter(KEdit* edit) { edit->OnEnter().AddHandler(this, &Listener::Entered); }
    void Notified(KOnNotifyParams*) { ++notified; }
    void Entered(KOnNotifyParams*) { ++entered; }
    int notified = 0;
    int entered = 0;
};

// One input step: a key press (with its modifiers) and the character units it types.
struct Step
{
    uint32_t key;
    unsigned modifiers;
    std::u16string chars;
};
// Characters typed without a key of their own.
Step Type(const std::u16string& chars) { return Step{VkPacket, NoModifiers, chars}; }
Step Key(uint32_t key, unsigned modifiers = NoModifiers) { return Step{key, modifiers, {}}; }

class EditFixture : public KTestWidgets::Fixture
{
protected:
    // A focused edit filling a window of the size.
    KEdit* MakeEdit(const std::u16string& text, int32_t width = 160, int32_t height = 24)
    {
        KWindow* window = Window(width, height);
        auto* edit = new KEdit(window, KString("edit"), KString::FromUTF16(text.c_str()), false);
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
};

std::u16string Text(const KEdit* edit) { return edit->GetText().ToU16String(); }

const std::u16string Grin = u"\U0001F600";  // one character, two code units

TEST_F(EditFixture, KeysAndCharactersEditAsTheTableSays)
{
    struct Case
    {
        const char* name;
        std::u16string text;
        int32_t cursor, anchor, end;
        int32_t maxLength;
        const KCharFilter::Interface* filter;
        bool readOnly;
        char16_t mask;
        std::vector<Step> steps;
        std::u16string wantText;
        int32_t wantCursor, wantAnchor, wantEnd;
        int wantNotified;
    };
    const KCharFilter::Interface* all = KCharFilter::AllFilter;
    const int32_t none = KEdit::NoLimit;
    const Case cases[] = {
        {"typing", u"", 0, 0, -1, none, all, false, 0, {Type(u"ab"), Type(u"c")}, u"abc", 3, 3, -1, 3},
        {"typing at the cursor", u"ad", 1, 1, -1, none, all, false, 0, {Type(u"bc")}, u"abcd", 3, 3, -1, 2},
        {"typing replaces the selection", u"hello", 4, 1, 4, none, all, false, 0, {Type(u"X")}, u"hXo", 2, 2, -1, 1},
        {"control characters do not enter",
         u"a",
         1,
         1,
         -1,
         none,
         all,
         false,
         0,
         {Type(u"\x01\n\t")},
         u"a",
         1,
         1,
         -1,
         0},
        {"maximum length stops typing", u"ab", 2, 2, -1, 3, all, false, 0, {Type(u"cde")}, u"abc", 3, 3, -1, 1},
        {"filter rejects",
         u"",
         0,
         0,
         -1,
         none,
         KCharFilter::IntegerFilter,
         false,
         0,
         {Type(u"1a-2.")},
         u"1-2",
         3,
         3,
         -1,
         3},
        {"read-only types nothing",
         u"ab",
         1,
         1,
         -1,
         none,
         all,
         true,
         0,
         {Type(u"x"), Key(VkBack), Key(VkDelete)},
         u"ab",
         1,
         1,
         -1,
         0},
        {"read-only still moves", u"ab", 0, 0, -1, none, all, true, 0, {Key(VkEnd)}, u"ab", 2, 2, -1, 0},
        {"backspace", u"abc", 2, 2, -1, none, all, false, 0, {Key(VkBack)}, u"ac", 1, 1, -1, 1},
        {"backspace at 0 still notifies", u"abc", 0, 0, -1, none, all, false, 0, {Key(VkBack)}, u"abc", 0, 0, -1, 1},
        {"backspace deletes the selection", u"abcd", 3, 1, 3, none, all, false, 0, {Key(VkBack)}, u"ad", 1, 1, -1, 1},
        {"delete", u"abc", 1, 1, -1, none, all, false, 0, {Key(VkDelete)}, u"ac", 1, 1, -1, 1},
        {"delete at the end", u"abc", 3, 3, -1, none, all, false, 0, {Key(VkDelete)}, u"abc", 3, 3, -1, 1},
        {"home and end", u"abc", 1, 1, -1, none, all, false, 0, {Key(VkHome)}, u"abc", 0, 0, -1, 0},
        {"shift+end selects", u"abc", 1, 1, -1, none, all, false, 0, {Key(VkEnd, Shift)}, u"abc", 3, 1, 3, 0},
        {"shift+home selects", u"abc", 2, 2, -1, none, all, false, 0, {Key(VkHome, Shift)}, u"abc", 0, 2, 0, 0},
        {"left and right",
         u"abc",
         1,
         1,
         -1,
         none,
         all,
         false,
         0,
         {Key(VkRight), Key(VkRight), Key(VkLeft)},
         u"abc",
         2,
         2,
         -1,
         0},
        {"left stops at 0", u"abc", 0, 0, -1, none, all, false, 0, {Key(VkLeft)}, u"abc", 0, 0, -1, 0},
        {"right stops at the end", u"abc", 3, 3, -1, none, all, false, 0, {Key(VkRight)}, u"abc", 3, 3, -1, 0},
        {"shift+right extends",
         u"abcd",
         1,
         1,
         -1,
         none,
         all,
         false,
         0,
         {Key(VkRight, Shift), Key(VkRight, Shift)},
         u"abcd",
         3,
         1,
         3,
         0},
        {"left collapses to the left edge", u"abcd", 3, 1, 3, none, all, false, 0, {Key(VkLeft)}, u"abcd", 1, 1, -1, 0},
        {"right collapses to the right edge",
         u"abcd",
         1,
         3,
         1,
         none,
         all,
         false,
         0,
         {Key(VkRight)},
         u"abcd",
         3,
         3,
         -1,
         0},
        {"ctrl+left by words",
         u"one two  three",
         14,
         14,
         -1,
         none,
         all,
         false,
         0,
         {Key(VkLeft, Ctrl), Key(VkLeft, Ctrl)},
         u"one two  three",
         4,
         4,
         -1,
         0},
        {"ctrl+right by words",
         u"one, two",
         0,
         0,
         -1,
         none,
         all,
         false,
         0,
         {Key(VkRight, Ctrl)},
         u"one, two",
         5,
         5,
         -1,
         0},
        {"ctrl+shift+right selects a word",
         u"one two",
         0,
         0,
         -1,
         none,
         all,
         false,
         0,
         {Key(VkRight, Ctrl | Shift)},
         u"one two",
         4,
         0,
         4,
         0},
        {"ctrl+a", u"abc", 1, 1, -1, none, all, false, 0, {Key('A', Ctrl)}, u"abc", 3, 0, 3, 0},
        {"ctrl+tab inserts a tab", u"ab", 1, 1, -1, none, all, false, 0, {Key(VkTab, Ctrl)}, u"a\tb", 2, 2, -1, 1},
        {"ctrl+tab keeps the maximum length",
         u"ab",
         1,
         1,
         -1,
         2,
         all,
         false,
         0,
         {Key(VkTab, Ctrl)},
         u"ab",
         1,
         1,
         -1,
         0},
        {"enter inserts nothing", u"ab", 1, 1, -1, none, all, false, 0, {Key(VkEnter)}, u"ab", 1, 1, -1, 0},
        {"up does nothing in one line", u"ab", 1, 1, -1, none, all, false, 0, {Key(VkUp)}, u"ab", 1, 1, -1, 0},
        // Surrogate pairs stay whole.
        {"pair typed", u"a", 1, 1, -1, none, all, false, 0, {Type(Grin)}, u"a" + Grin, 3, 3, -1, 1},
        {"pair does not fit", u"ab", 2, 2, -1, 3, all, false, 0, {Type(Grin)}, u"ab", 2, 2, -1, 0},
        {"lone low half dropped", u"a", 1, 1, -1, none, all, false, 0, {Type(u"\xDC00")}, u"a", 1, 1, -1, 0},
        {"lone high half dropped",
         u"a",
         1,
         1,
         -1,
         none,
         all,
         false,
         0,
         {Type(u"\xD83D"), Type(u"b")},
         u"ab",
         2,
         2,
         -1,
         1},
        {"backspace removes the pair", u"a" + Grin, 3, 3, -1, none, all, false, 0, {Key(VkBack)}, u"a", 1, 1, -1, 1},
        {"delete removes the pair", Grin + u"b", 0, 0, -1, none, all, false, 0, {Key(VkDelete)}, u"b", 0, 0, -1, 1},
        {"left jumps over the pair",
         u"a" + Grin,
         3,
         3,
         -1,
         none,
         all,
         false,
         0,
         {Key(VkLeft)},
         u"a" + Grin,
         1,
         1,
         -1,
         0},
        {"right jumps over the pair",
         Grin + u"b",
         0,
         0,
         -1,
         none,
         all,
         false,
         0,
         {Key(VkRight)},
         Grin + u"b",
         2,
         2,
         -1,
         0},
        {"shift+left selects the pair",
         u"a" + Grin,
         3,
         3,
         -1,
         none,
         all,
         false,
         0,
         {Key(VkLeft, Shift), Key(VkBack)},
         u"a",
         1,
         1,
         -1,
         1},
        {"masked edit types as usual", u"", 0, 0, -1, none, all, false, u'*', {Type(u"pw")}, u"pw", 2, 2, -1, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KEdit* edit = MakeEdit(c.text);
        edit->SetMaxLength(c.maxLength);
        edit->SetFilter(c.filter);
        edit->SetReadOnly(c.readOnly);
        edit->SetMaskChar(c.mask);
        edit->SetCursorPos(c.cursor);
        edit->SetSelection(c.anchor, c.end);
        Listener listener;
        listener.Watch(edit);
        Run(c.steps);
        EXPECT_EQ(Text(edit), c.wantText);
        EXPECT_EQ(edit->GetCursorPos(), c.wantCursor);
        EXPECT_EQ(edit->GetSelectionAnchor(), c.wantAnchor);
        EXPECT_EQ(edit->GetSelectionEnd(), c.wantEnd);
        EXPECT_EQ(listener.notified, c.wantNotified);
        windowsMade.clear();
        Pump();
    }
}

TEST_F(EditFixture, EnterPostsOnEnterOnlyToItsHandlers)
{
    KEdit* edit = MakeEdit(u"abc");
    Listener listener;
    listener.WatchEnter(edit);
    KeyPress(VkEnter);
    EXPECT_EQ(listener.entered, 1);
    EXPECT_EQ(Text(edit), u"abc");
}

TEST_F(EditFixture, CopyAndPasteRoundTripThroughTheClipboard)
{
    KEdit* edit = MakeEdit(u"hello world");
    Listener listener;
    listener.Watch(edit);
    edit->SetCursorPos(11);
    edit->SetSelection(6, 11);
    KeyPress('C', Ctrl);
    EXPECT_EQ(KClipboardGetText().ToU16String(), u"world");
    KeyPress(VkHome);
    KeyPress('V', Ctrl);
    EXPECT_EQ(Text(edit), u"worldhello world");
    EXPECT_EQ(edit->GetCursorPos(), 5);
    EXPECT_EQ(listener.notified, 1);

    // Cut: on the clipboard and out of the text.
    edit->SetSelection(0, 5);
    KeyPress('X', Ctrl);
    EXPECT_EQ(Text(edit), u"hello world");
    EXPECT_EQ(KClipboardGetText().ToU16String(), u"world");
}

TEST_F(EditFixture, PastedTextIsOneFilteredLineWithinTheMaximumLength)
{
    const struct
    {
        const char* name;
        std::u16string before, clipboard;
        int32_t maxLength;
        const KCharFilter::Interface* filter;
        std::u16string want;
    } cases[] = {
        {"line feeds and tabs become blanks", u"", u"a\nb\tc\r", KEdit::NoLimit, KCharFilter::AllFilter, u"a b c "},
        {"filter removes", u"", u"-12.5e3", KEdit::NoLimit, KCharFilter::IntegerFilter, u"-1253"},
        {"cut to the room left", u"ab", u"cdef", 4, KCharFilter::AllFilter, u"abcd"},
        {"full edit takes nothing", u"abcd", u"x", 4, KCharFilter::AllFilter, u"abcd"},
        {"a pair that does not fit is left out", u"ab", u"c" + Grin, 4, KCharFilter::AllFilter, u"abc"},
        {"lone halves and NULs are dropped", u"",
         std::u16string(u"a\xDC00"
                        u"b\xD800",
                        4),
         KEdit::NoLimit, KCharFilter::AllFilter, u"ab"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KEdit* edit = MakeEdit(c.before);
        edit->SetMaxLength(c.maxLength);
        edit->SetFilter(c.filter);
        edit->SetCursorPos(int32_t(c.before.size()));
        KClipboardPutText(KString::FromUTF16(c.clipboard.c_str(), int(c.clipboard.size())));
        KeyPress('V', Ctrl);
        EXPECT_EQ(Text(edit), c.want);
        EXPECT_EQ(edit->GetCursorPos(), int32_t(c.want.size()));
        windowsMade.clear();
        Pump();
    }
}

TEST_F(EditFixture, MaskedEditCopiesNothingAndKeepsItsTextOutOfTheState)
{
    KClipboardPutText(KString("before"));
    KEdit* edit = MakeEdit(u"secret");
    edit->SetMaskChar(0x25CF);
    KeyPress('A', Ctrl);
    KeyPress('C', Ctrl);
    KeyPress('X', Ctrl);
    EXPECT_EQ(KClipboardGetText().ToU16String(), u"before");
    EXPECT_EQ(Text(edit), u"secret");

    KXMLItem state(KString("state"));
    ASSERT_TRUE(edit->SaveState(&state));
    EXPECT_LT(state.FindAttribute(KString("text")), 0);
    KXMLItem stored(KString("state"));
    stored.SetAttribute(KString("text"), KString("other"));
    edit->LoadState(&stored);
    EXPECT_EQ(Text(edit), u"secret");

    // Paste stays allowed.
    KeyPress('V', Ctrl);
    EXPECT_EQ(Text(edit), u"before");
}

TEST_F(EditFixture, StateRoundTripsThePlainText)
{
    KEdit* edit = MakeEdit(u"kept");
    KXMLItem state(KString("state"));
    ASSERT_TRUE(edit->SaveState(&state));
    EXPECT_EQ(state.GetAttributeOrDefault(KString("text"), KString()).ToU16String(), u"kept");
    edit->SetText(KString("gone"));
    Listener listener;
    listener.Watch(edit);
    edit->LoadState(&state);
    EXPECT_EQ(Text(edit), u"kept");
    Pump();
    EXPECT_EQ(listener.notified, 0);
}

TEST_F(EditFixture, SetTextComparesLetterCase)
{
    KEdit* edit = MakeEdit(u"abc");
    edit->SetText(KString("ABC"));
    EXPECT_EQ(Text(edit), u"ABC");
    edit->SetMaxLength(2);
    EXPECT_EQ(Text(edit), u"AB");
    edit->SetText(KString("xyz"));
    EXPECT_EQ(Text(edit), u"xy");
    // A cut never splits a pair.
    edit->SetMaxLength(10);
    edit->SetText(KString::FromUTF16((u"a" + Grin).c_str()));
    edit->SetMaxLength(2);
    EXPECT_EQ(Text(edit), u"a");
}

TEST_F(EditFixture, DescriptionSetsTheMembers)
{
    Window(160, 24);
    Load("<w><edit id='e' text='hello' maxlength='4' cursorpos='2' selectionstart='1' selectionend='3' "
         "readonly='1' centertext='1' showchar='*' filter='INT' multiline='1' wraplines='0'/></w>");
    auto* edit = dynamic_cast<KEdit*>(Find("e"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(Text(edit), u"hell");
    EXPECT_EQ(edit->GetMaxLength(), 4);
    EXPECT_EQ(edit->GetCursorPos(), 2);
    EXPECT_EQ(edit->GetSelectionAnchor(), 1);
    EXPECT_EQ(edit->GetSelectionEnd(), 3);
    EXPECT_TRUE(edit->IsReadOnly());
    EXPECT_TRUE(edit->IsCenterText());
    EXPECT_TRUE(edit->IsMultiLine());
    EXPECT_FALSE(edit->IsWrapLines());
    EXPECT_EQ(edit->GetMaskChar(), u'*');
    EXPECT_EQ(edit->GetFilter(), KCharFilter::IntegerFilter);

    const struct
    {
        const char* value;
        const KCharFilter::Interface* filter;
    } filters[] = {{"int", KCharFilter::IntegerFilter},
                   {"Float", KCharFilter::FloatFilter},
                   {"hex", KCharFilter::AllFilter},
                   {"", KCharFilter::AllFilter}};
    for (const auto& f : filters)
    {
        auto* other = new KEdit(TheWindow(), KString("f"), KString(), false);
        std::unique_ptr<KXMLItem> element = KTestXML::ParseXml(std::string("<edit filter='") + f.value + "'/>");
        other->LoadFromXml(element.get());
        EXPECT_EQ(other->GetFilter(), f.filter) << f.value;
        delete other;
    }
}

TEST_F(EditFixture, HelpNamesTheClass)
{
    KEdit* edit = MakeEdit(u"");
    EXPECT_TRUE(edit->HasHelp());
    KXMLItem help(KString("help"));
    edit->GetHelpText(&help);
    const std::string page = KMakeControlHelpPage(help).ToUTF8();
    EXPECT_NE(page.find("Edit"), std::string::npos);
    EXPECT_NE(page.find("Ctrl+Tab"), std::string::npos);
}

TEST_F(EditFixture, MousePlacesSelectsAndDoubleClickTakesAWord)
{
    KEdit* edit = MakeEdit(u"one two, three");
    const KPoint origin = WindowOrigin(edit);
    const int32_t left = origin.x + edit->GetClientRect().left;
    const int32_t y = origin.y + 10;
    // Past the text's end, inside the control.
    const int32_t far = origin.x + edit->GetEffectiveWidth() - 2;
    Click(left + 1, y);
    EXPECT_EQ(edit->GetCursorPos(), 0);
    Click(far, y);
    EXPECT_EQ(edit->GetCursorPos(), 14);
    // Dragging from the start to the end selects everything.
    Press(left + 1, y);
    Move(far, y);
    Release();
    EXPECT_EQ(edit->GetSelectionAnchor(), 0);
    EXPECT_EQ(edit->GetSelectionEnd(), 14);
    EXPECT_EQ(edit->GetCursorPos(), 14);

    // Double click in "two" (positions from the hit test itself, whatever the font).
    int32_t x = left;
    while (edit->PositionFromPoint(x - origin.x, 5) < 5 && x < far)
        ++x;
    Click(x, y);
    headless->MouseButton(KTestWidgets::Left, true);
    headless->MouseButton(KTestWidgets::Left, false);
    Pump();
    EXPECT_EQ(edit->GetSelectionAnchor(), 4);
    EXPECT_EQ(edit->GetSelectionEnd(), 7);

    // Between ',' and the blank there is no word: nothing is selected.
    headless->AdvanceTime(2000);
    Pump();
    x = left;
    while (edit->PositionFromPoint(x - origin.x, 5) < 8 && x < far)
        ++x;
    ASSERT_EQ(edit->PositionFromPoint(x - origin.x, 5), 8);
    Click(x, y);
    headless->MouseButton(KTestWidgets::Left, true);
    headless->MouseButton(KTestWidgets::Left, false);
    Pump();
    EXPECT_EQ(edit->GetCursorPos(), 8);
    EXPECT_EQ(edit->GetSelectionAnchor(), 8);
    EXPECT_EQ(edit->GetSelectionEnd(), 8);
}

TEST_F(EditFixture, CentredEditIgnoresClicks)
{
    KEdit* edit = MakeEdit(u"abcdef");
    edit->SetCenterText(true);
    edit->SetCursorPos(3);
    Click(WindowOrigin(edit).x + 2, WindowOrigin(edit).y + 10);
    EXPECT_EQ(edit->GetCursorPos(), 3);
}

TEST_F(EditFixture, CaretBlinksWhileFocused)
{
    KEdit* edit = MakeEdit(u"ab");
    EXPECT_TRUE(edit->GetCaretPhase());
    Advance(KEdit::BlinkPeriodMs);
    EXPECT_FALSE(edit->GetCaretPhase());
    Advance(KEdit::BlinkPeriodMs);
    EXPECT_TRUE(edit->GetCaretPhase());
}

// Reviewed pictures in the plain style: each edit in a 100 x 20 window, the caret off unless
// the case shows it.
TEST_F(EditFixture, Pictures)
{
    const struct
    {
        const char* name;
        std::u16string text;
        int32_t cursor, anchor, end;
        char16_t mask;
        const char* hint;
        bool caret;
    } cases[] = {
        {"caret", u"Caret here", 5, 5, -1, 0, "", true},
        {"selection", u"Selected", 8, 2, 6, 0, "", false},
        {"mask", u"secret", 6, 6, -1, 0x25CF, "", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KEdit* edit = MakeEdit(c.text, 100, 20);
        edit->SetMaskChar(c.mask);
        edit->SetCursorPos(c.cursor);
        edit->SetSelection(c.anchor, c.end);
        if (!c.caret)
            Advance(KEdit::BlinkPeriodMs);
        KBitmap shown = Picture(edit);
        KTestPictures::Check(shown, "edit", c.name);
        windowsMade.clear();
        Pump();
    }
    // The hint shows on an empty edit without the focus.
    KWindow* window = Window(100, 20);
    auto* edit = new KEdit(window, KString("edit"), KString(), false);
    edit->SetHintText(KString("Not required"));
    Relayout();
    KBitmap shown = Picture(edit);
    KTestPictures::Check(shown, "edit", "hint");
}

// Descriptions and states of random attributes: the edit stays consistent and never crashes.
TEST_F(EditFixture, FuzzedDescriptionsAndStatesLeaveACleanText)
{
    KEdit* edit = MakeEdit(u"start");
    std::mt19937 generator(1234);
    const auto below = [&](size_t n) { return size_t(generator() % n); };
    const char16_t units[] = {0, u'a', u'Z', u' ', u'\n', 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0x25CF, u'-', u'9'};
    const char* numbers[] = {"-1", "0", "3", "99999999999999", "-99999999999999", "2147483647", "x", ""};
    for (int round = 0; round < 300; ++round)
    {
        std::u16string text;
        const int n = int(below(12));
        for (int i = 0; i < n; ++i)
            text += units[below(sizeof(units) / sizeof(units[0]))];
        KXMLItem element(KString("edit"));
        const KString value = KString::FromUTF16(text.data(), int(text.size()));
        for (const char* name : {"maxlength", "cursorpos", "selectionstart", "selectionend"})
            if (below(2) == 0)
                element.SetAttribute(KString(name), KString(numbers[below(8)]));
        element.SetAttribute(KString("text"), value);
        if (below(4) == 0)
            element.SetAttribute(KString("showchar"), value);
        if (below(2) == 0)
            edit->LoadFromXml(&element);
        else
            edit->LoadState(&element);
        const std::u16string now = Text(edit);
        for (size_t i = 0; i < now.size(); ++i)
        {
            const char16_t c = now[i];
            ASSERT_NE(c, 0);
            if (c >= 0xD800 && c <= 0xDBFF)
            {
                ASSERT_LT(i + 1, now.size());
                ASSERT_TRUE(now[i + 1] >= 0xDC00 && now[i + 1] <= 0xDFFF);
                ++i;
            }
            else
                ASSERT_FALSE(c >= 0xDC00 && c <= 0xDFFF);
        }
        ASSERT_LE(int64_t(now.size()), int64_t(edit->GetMaxLength()));
        ASSERT_GE(edit->GetCursorPos(), 0);
        ASSERT_LE(edit->GetCursorPos(), int32_t(now.size()));
        int32_t first = 0, last = 0;
        if (edit->GetSelectionRange(first, last))
        {
            ASSERT_GE(first, 0);
            ASSERT_LT(last, int32_t(now.size()));
        }
        // Painting and typing on whatever came out.
        Picture(edit);
        KeyPress(VkLeft, Shift);
        KeyPress(VkBack);
        KeyPress(VkPacket, NoModifiers, u"q");
        KeyPress(VkRight);
        edit->SetMaxLength(KEdit::NoLimit);
    }
}

// A clipboard that fails every call.
class BrokenClipboard : public KOS::ClipboardBackend
{
public:
    KOS::ClipboardResult Put(uint32_t, const void*, size_t) override
    {
        return KOS::ClipboardResult{KOS::ClipboardStatus::OpenFailed, 0};
    }
    KOS::ClipboardResult Get(uint32_t, std::vector<uint8_t>&) override
    {
        return KOS::ClipboardResult{KOS::ClipboardStatus::OpenFailed, 0};
    }
};
std::vector<std::string> errorsShown;
void RecordError(const KString& message, int32_t, KControl*, const KString&)
{
    errorsShown.push_back(message.ToUTF8());
}

TEST_F(EditFixture, ClipboardFailuresAreReportedAndChangeNothing)
{
    BrokenClipboard broken;
    KOS::ClipboardBackend* previous = KOS::SetClipboardBackend(&broken);
    KErrorDialogHandler before = KSetErrorDialogHandler(&RecordError);
    errorsShown.clear();
    KEdit* edit = MakeEdit(u"abcd");
    Listener listener;
    listener.Watch(edit);
    edit->SetCursorPos(3);
    edit->SetSelection(1, 3);
    KeyPress('C', Ctrl);
    KeyPress('V', Ctrl);
    KeyPress('X', Ctrl);
    KOS::SetClipboardBackend(previous);
    KSetErrorDialogHandler(before);
    // Each reported its failure; the cut whose copy failed keeps the selected text.
    ASSERT_EQ(errorsShown.size(), 3u);
    for (const std::string& message : errorsShown)
        EXPECT_NE(message.find(" clipboard. "), std::string::npos) << message;
    EXPECT_EQ(Text(edit), u"abcd");
    EXPECT_EQ(edit->GetSelectionAnchor(), 1);
    EXPECT_EQ(edit->GetSelectionEnd(), 3);
    EXPECT_EQ(listener.notified, 0);
}

// The rows the right button last handed to the builder.
std::vector<KEdit::ContextItem> offered;
int offers = 0;
void Capture(KEdit&, const std::vector<KEdit::ContextItem>& items)
{
    offered = items;
    ++offers;
}

TEST_F(EditFixture, ContextMenuRowsFollowTheEditsState)
{
    const struct
    {
        const char* name;
        bool selection, readOnly, clipboard;
        char16_t mask;
        std::u16string text;
        bool copy, paste, cut, clear;
    } cases[] = {
        {"plain, no selection", false, false, true, 0, u"ab", false, true, false, true},
        {"plain, selection", true, false, true, 0, u"ab", true, true, true, true},
        {"read-only", true, true, true, 0, u"ab", true, false, false, false},
        {"clipboard off", true, false, false, 0, u"ab", false, false, true, true},
        {"masked", true, false, true, u'*', u"ab", false, true, false, true},
        {"empty", false, false, true, 0, u"", false, true, false, false},
    };
    KEdit::ContextMenuBuilder before = KEdit::SetContextMenuBuilder(&Capture);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KEdit* edit = MakeEdit(c.text);
        if (c.selection)
            edit->SetSelection(0, 1);
        edit->SetReadOnly(c.readOnly);
        edit->SetClipboardEnabled(c.clipboard);
        edit->SetMaskChar(c.mask);
        offers = 0;
        // Well after the last case's click: this one is no double click.
        headless->AdvanceTime(2000);
        Pump();
        const KPoint at = WindowOrigin(edit);
        Click(at.x + 3, at.y + 5, KTestWidgets::Right);
        ASSERT_EQ(offers, 1);
        ASSERT_EQ(offered.size(), 4u);
        const char* names[] = {"Copy", "Paste", "Cut", "Clear"};
        const bool enabled[] = {c.copy, c.paste, c.cut, c.clear};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_STREQ(offered[size_t(i)].text, names[i]);
            EXPECT_EQ(offered[size_t(i)].command, i);
            EXPECT_EQ(offered[size_t(i)].enabled, enabled[i]) << names[i];
        }
        windowsMade.clear();
        Pump();
    }
    KEdit::SetContextMenuBuilder(before);
}

TEST_F(EditFixture, ContextCommandsCutAndClearWithoutTheClipboard)
{
    KClipboardPutText(KString("kept"));
    KEdit* edit = MakeEdit(u"hello world");
    Listener listener;
    listener.Watch(edit);
    edit->SetCursorPos(5);
    edit->SetSelection(0, 5);
    edit->OnContextMenuCommand(KEdit::CommandCut);
    Pump();
    EXPECT_EQ(Text(edit), u" world");
    EXPECT_EQ(edit->GetCursorPos(), 0);
    EXPECT_EQ(KClipboardGetText().ToU16String(), u"kept");
    EXPECT_EQ(listener.notified, 1);
    edit->OnContextMenuCommand(KEdit::CommandPaste);
    EXPECT_EQ(Text(edit), u"kept world");
    edit->OnContextMenuCommand(KEdit::CommandClear);
    Pump();
    EXPECT_EQ(Text(edit), u"");
    EXPECT_EQ(edit->GetCursorPos(), 0);
    EXPECT_EQ(listener.notified, 3);
    // A row disabled by now does nothing (no selection left to cut, nothing to clear).
    edit->OnContextMenuCommand(KEdit::CommandCut);
    edit->OnContextMenuCommand(KEdit::CommandClear);
    edit->OnContextMenuCommand(99);
    Pump();
    EXPECT_EQ(listener.notified, 3);
}

TEST_F(EditFixture, RightButtonOpensTheMenuOfTheRowsAndReplacesTheLastOne)
{
    KEdit::ContextMenuBuilder before = KEdit::SetContextMenuBuilder(nullptr);
    KInstallEditMenus();
    KEdit* edit = MakeEdit(u"text");
    const KPoint at = WindowOrigin(edit);
    Click(at.x + 3, at.y + 5, KTestWidgets::Right);
    auto* first = dynamic_cast<KMenu*>(edit->GetContextMenu());
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->GetItemCount(), 4);
    EXPECT_FALSE(first->GetItem(0)->IsEnabled());  // no selection to copy
    EXPECT_TRUE(first->GetItem(3)->IsEnabled());
    Click(at.x + 3, at.y + 5, KTestWidgets::Right);
    EXPECT_NE(edit->GetContextMenu(), nullptr);
    KEdit::SetContextMenuBuilder(before);
}

}  // namespace

// A cursor placed by the program carries the anchor along while nothing is selected, so Shift and an
// arrow select from the cursor, not from where the anchor was before.
TEST_F(EditFixture, AProgramPlacedCursorIsWhereShiftSelectsFrom)
{
    KEdit* edit = MakeEdit(u"hello");
    edit->SetCursorPos(5);
    edit->SetCursorPos(2);
    EXPECT_EQ(edit->GetSelectionAnchor(), 2);
    Run({Key(VkRight, Shift)});
    int32_t first = -1, last = -1;
    ASSERT_TRUE(edit->GetSelectionRange(first, last));
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 2);
    // With a selection standing, placing the cursor leaves the anchor alone.
    edit->SetSelection(1, 3);
    edit->SetCursorPos(4);
    EXPECT_EQ(edit->GetSelectionAnchor(), 1);
}

// The first visible character follows a cursor at the end of a long text in one walk back from
// the cursor: the cursor ends on the right edge and the text before it fills the box.
TEST_F(EditFixture, AtTheEndOfALongTextTheCursorShowsAtTheRightEdge)
{
    KEdit* edit = MakeEdit(std::u16string(20000, u'w'), 160);
    edit->SetCursorPos(20000);
    Picture();
    const int32_t first = edit->GetFirstVisible();
    EXPECT_GT(first, 19000);
    EXPECT_LT(first, 20000);
}
