// The combo edit through a real window: the button and the arrow keys open the drop-down, a chosen
// row's text enters the edit, descriptions replace the rows (or fail whole), help and a picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/KTestExceptions.h"
#include "common/KTestPictures.h"
#include "common/KTestWidgetWindow.h"
#include "common/KTestXML.h"
#include "io/KXMLItem.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KControlHelp.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/lists/KComboEdit.h"
#include "ui/texturedpack/KTexturedPackSupport.h"
#include "ui/window/style/KStyleNames.h"

using KTestExceptions::MessageOf;

namespace
{

// Drives a KComboEdit in a headless window with simulated mouse and key events and compares its
// text, rows and menu state with what the action should leave. Most tests start in MakeCombo, open
// the drop-down with ClickButton or an arrow key, and pick a row by clicking the point RowPoint
// computes or by keys sent to the open menu. Events take effect when the queue is pumped, so the
// helpers pump between steps and the checks come after. Texts and List convert rows to and from
// UTF-8, and Listener counts change notifications.
class Listener : public KEventTarget
{
public:
    void Watch(KEdit* edit) { edit->OnNotify().AddHandler(this, &Listener::Notified); }
    void Notified(KOnNotifyParams*) { ++notified; }
    int notified = 0;
};

// The cast lets GetItems be called from a const pointer; the loop reads the rows and changes
// nothing. Rows come back in their stored order, so a comparison with a vector checks order as
// well as content.
std::vector<std::string> Texts(const KComboEdit* combo)
{
    std::vector<std::string> texts;
    for (const KString& text : const_cast<KComboEdit*>(combo)->GetItems())
        texts.push_back(text.ToUTF8());
    return texts;
}

// Keeps the given order, and an empty initializer gives an empty list, which is how the help and
// layout tests get a combo without rows.
KStringList List(std::initializer_list<const char*> texts)
{
    KStringList list;
    for (const char* text : texts)
        list.Add(KString::FromUTF8(text));
    return list;
}

class ComboFixture : public KTestWidgets::Fixture
{
protected:
    // A focused combo edit filling a window of the size, with the rows.
    KComboEdit* MakeCombo(const char* text, std::initializer_list<const char*> rows, int32_t width = 160,
                          int32_t height = 24)
    {
        // The rows are set before the layout and the focus is given after it, because the key
        // tests send their keys to the focused control and the mouse tests need final positions.
        // The tests hold the combo as a raw pointer under its parent window;
        // DestroyedWhileItsMenuIsOpen is the one that deletes it itself.
        KWindow* window = Window(width, height);
        auto* combo = new KComboEdit(window, KString("combo"), KString::FromUTF8(text));
        combo->SetItems(List(rows));
        Relayout();
        combo->SetFocus();
        Pump();
        return combo;
    }
    // A left click at a screen point (the open menu holds the pointer grab).
    void ClickScreen(KWin::Point screen)
    {
        // The move, the press and the release are pumped separately, so the menu has handled one
        // before the next arrives and the pointer already stands on the row when the button goes
        // down.
        headless->MouseMove(screen);
        Pump();
        headless->MouseButton(KTestWidgets::Left, true);
        Pump();
        headless->MouseButton(KTestWidgets::Left, false);
        Pump();
    }
    // Takes the centre of the row's rectangle in the menu's client area and converts it through
    // the menu's own window handle, as the drop-down is a separate window. A rectangle from 0 to
    // 100 across and 20 to 40 down gives (50, 30) before the conversion. The check is an EXPECT
    // because an ASSERT cannot be used in a function that returns a value.
    KWin::Point RowPoint(KComboEdit::Menu& menu, int32_t row)
    {
        const KRect r = menu.GetItemRect(row);
        EXPECT_FALSE(r.IsEmpty()) << "row " << row << " is not shown";
        return headless->ClientToScreen(system->GetHandle(&menu),
                                        KWin::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    void ClickButton(KComboEdit* combo)
    {
        // Clicks the middle of the button in window coordinates: a button at (140, 0), 20 wide and
        // 24 high, is hit at (150, 12). The layout must have run before, or the size and position
        // are not yet meaningful.
        KButton* button = combo->GetMenuButton();
        const KPoint at = WindowOrigin(button);
        Click(at.x + button->GetEffectiveWidth() / 2, at.y + button->GetEffectiveHeight() / 2);
    }
};

std::string Text(const KEdit* edit) { return edit->GetText().ToUTF8(); }

TEST_F(ComboFixture, TheButtonOpensTheMenuAndAClickedRowBecomesTheText)
{
    // The starting text is not among the rows, so "48000" can only come from the click on row 1,
    // counted from 0.
    KComboEdit* combo = MakeCombo("22050", {"44100", "48000", "96000"});
    Listener listener;
    listener.Watch(combo);
    // The reference is taken while the menu is closed and used after it has opened and closed
    // again, so GetMenu has to give the same object throughout.
    KComboEdit::Menu& menu = combo->GetMenu();
    EXPECT_FALSE(menu.IsMenuOpen());
    ClickButton(combo);
    ASSERT_TRUE(menu.IsMenuOpen());
    EXPECT_TRUE(system->IsVisible(&menu));
    EXPECT_EQ(menu.GetItemCount(), 3);
    ClickScreen(RowPoint(menu, 1));
    EXPECT_FALSE(menu.IsMenuOpen());
    EXPECT_EQ(Text(combo), "48000");
    // A choice is a programmatic text: no change notification.
    EXPECT_EQ(listener.notified, 0);
}

TEST_F(ComboFixture, UpAndDownOpenTheMenuInsteadOfMovingTheCursor)
{
    for (const uint32_t key : {uint32_t(KWin::VK_UP), uint32_t(KWin::VK_DOWN)})
    {
        SCOPED_TRACE(key);
        KComboEdit* combo = MakeCombo("abc", {"first", "second"});
        // Position 1 of "abc" is neither the start nor the end, so a cursor move in either
        // direction would show in the check below.
        combo->SetCursorPos(1);
        KComboEdit::Menu& menu = combo->GetMenu();
        // Only the press is sent here, so the checks show that the menu opens on the key going
        // down and does not wait for its release.
        KeyDown(key);
        ASSERT_TRUE(menu.IsMenuOpen());
        EXPECT_EQ(combo->GetCursorPos(), 1);
        // The keys go to the open menu now: End and Enter choose the last row.
        KeyUp(key);
        // End makes the choice independent of the row that is marked when the menu opens.
        KeyPress(KWin::VK_END);
        KeyPress(KWin::VK_RETURN);
        EXPECT_FALSE(menu.IsMenuOpen());
        EXPECT_EQ(Text(combo), "second");
        // The window of this pass goes, and its events are handled, before the next pass makes its
        // own; the combo pointer is dead from here on.
        windowsMade.clear();
        Pump();
    }
}

TEST_F(ComboFixture, TheArrowKeysReleaseIsConsumedAndOpensNothing)
{
    KComboEdit* combo = MakeCombo("abc", {"x"});
    for (const uint32_t key : {uint32_t(KWin::VK_UP), uint32_t(KWin::VK_DOWN)})
    {
        // The release is handed straight to OnEvent without a press before it. A nonzero answer
        // means the event was taken, and the closed menu shows that the release alone does not
        // open it.
        KSystemEvent up;
        up.kind = KSystemEvent::KeyUp;
        up.key = key;
        EXPECT_NE(combo->OnEvent(up), 0) << key;
    }
    EXPECT_FALSE(combo->GetMenu().IsMenuOpen());
}

TEST_F(ComboFixture, SpaceTypesABlankAndEscapeChoosesNothing)
{
    KComboEdit* combo = MakeCombo("ab", {"row"});
    combo->SetCursorPos(1);
    // The key press carries its character, which enters at the cursor: "ab" with the cursor at 1
    // becomes "a b".
    KeyPress(KWin::VK_SPACE, KTestWidgets::NoModifiers, u" ");
    EXPECT_EQ(Text(combo), "a b");
    EXPECT_FALSE(combo->GetMenu().IsMenuOpen());
    KeyPress(KWin::VK_UP);
    ASSERT_TRUE(combo->GetMenu().IsMenuOpen());
    KeyPress(KWin::VK_ESCAPE);
    EXPECT_FALSE(combo->GetMenu().IsMenuOpen());
    EXPECT_EQ(Text(combo), "a b");
}

TEST_F(ComboFixture, AChoiceInAnotherLetterCaseIsApplied)
{
    // The old text and the chosen row differ only in the case of one letter, so a comparison that
    // ignores case would wrongly treat the choice as no change.
    KComboEdit* combo = MakeCombo("stereo", {"Mono", "Stereo"});
    ClickButton(combo);
    ClickScreen(RowPoint(combo->GetMenu(), 1));
    EXPECT_EQ(Text(combo), "Stereo");
}

TEST_F(ComboFixture, AChoiceIsHeldToTheMaximumLength)
{
    KComboEdit* combo = MakeCombo("", {"abcdef"});
    // A programmatic text obeys the limit too: the six letters of the row are cut to the first
    // three.
    combo->SetMaxLength(3);
    ClickButton(combo);
    ClickScreen(RowPoint(combo->GetMenu(), 0));
    EXPECT_EQ(Text(combo), "abc");
}

TEST_F(ComboFixture, TheLoaderMakesAComboEditWithItsRows)
{
    Window(160, 24);
    // The upper-case ITEM counts as a row while the element named other is passed over, so two
    // rows are expected from three children.
    Load("<w><comboedit id='rate' text='44100' maxlength='6'><items><item text='44100'/><ITEM text='48000'/>"
         "<other text='no'/></items></comboedit></w>");
    auto* combo = dynamic_cast<KComboEdit*>(Find("rate"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(Text(combo), "44100");
    EXPECT_EQ(combo->GetMaxLength(), 6);
    EXPECT_EQ(Texts(combo), (std::vector<std::string>{"44100", "48000"}));
    EXPECT_FALSE(combo->IsMultiLine());
}

TEST_F(ComboFixture, LoadingAgainReplacesTheRows)
{
    KComboEdit* combo = MakeCombo("", {"old"});
    // The loads run one after another on the same combo, so each starts with the rows of the one
    // before: fewer rows, the same rows again, an empty list, a refill, and a description without
    // an items element, which clears the rows as well.
    const struct
    {
        const char* xml;
        std::vector<std::string> rows;
    } loads[] = {
        {"<comboedit><items><item text='a'/><item text='b'/><item text='c'/></items></comboedit>", {"a", "b", "c"}},
        {"<comboedit><items><item text='d'/><item text='e'/></items></comboedit>", {"d", "e"}},
        {"<comboedit><items><item text='d'/><item text='e'/></items></comboedit>", {"d", "e"}},
        {"<comboedit><items/></comboedit>", {}},
        {"<comboedit><items><item text='f'/></items></comboedit>", {"f"}},
        {"<comboedit text='no rows'/>", {}},
    };
    for (const auto& load : loads)
    {
        SCOPED_TRACE(load.xml);
        std::unique_ptr<KXMLItem> element = KTestXML::ParseXml(load.xml);
        combo->LoadFromXml(element.get());
        EXPECT_EQ(Texts(combo), load.rows);
        // The menu must follow the list, or it would still offer rows that GetItems no longer has.
        EXPECT_EQ(combo->GetMenu().GetItemCount(), int32_t(load.rows.size()));
    }
    EXPECT_EQ(Text(combo), "no rows");
}

TEST_F(ComboFixture, ARowWithoutTextFailsTheWholeDescription)
{
    KComboEdit* combo = MakeCombo("before", {"x", "y"});
    // The first description has a valid text, limit and row ahead of the bad row, so applying
    // values while still reading the rows would show up in the checks. In the second the last row
    // has a value attribute but no text.
    const char* bad[] = {
        "<comboedit text='after' maxlength='3'><items><item text='a'/><item/></items></comboedit>",
        "<comboedit text='after'><items><item TEXT=''/><item value='b'/></items></comboedit>",
    };
    for (const char* xml : bad)
    {
        SCOPED_TRACE(xml);
        std::unique_ptr<KXMLItem> element = KTestXML::ParseXml(xml);
        KTestExceptions::ExpectException([&] { combo->LoadFromXml(element.get()); },
                                         "Could not find required attribute (text).", 0);
        EXPECT_EQ(Text(combo), "before") << "nothing of a failed description is applied";
        EXPECT_EQ(combo->GetMaxLength(), KEdit::NoLimit);
        EXPECT_EQ(Texts(combo), (std::vector<std::string>{"x", "y"}));
    }
    // Through the loader the error reaches the caller as well.
    std::unique_ptr<KXMLItem> description = KTestXML::ParseXml("<w><comboedit><items><item/></items></comboedit></w>");
    KControl::KXmlLoader::Install();
    EXPECT_EQ(MessageOf([&] { KControl::KXmlLoader::CreateChildren(TheWindow(), description.get(), false); }),
              "Could not find required attribute (text).");
}

TEST_F(ComboFixture, HelpIsTheEditsPageUnderItsOwnTitle)
{
    KComboEdit* combo = MakeCombo("", {});
    EXPECT_TRUE(combo->HasHelp());
    KXMLItem help(KString("help"));
    combo->GetHelpText(&help);
    EXPECT_EQ(KTestXML::Attr(help, "controlname"), "Combo-edit");
    EXPECT_EQ(KTestXML::Attr(help, "control"),
              "Combo-edit control is editable like normal editor, however you can use button located on the right "
              "side to show a menu containing predefined values ");
    std::vector<std::string> lines;
    for (const KXMLItem* item : help.GetSubItems())
        if (item->GetName() == KString("controlitem"))
            lines.push_back(item->GetText().ToUTF8());
    // The edit's own lines come first and the combo's is added after them, so index 5 is the
    // combo's.
    ASSERT_EQ(lines.size(), 6u) << "the edit's five lines and the combo's";
    EXPECT_EQ(lines[0], "<control>Shift+arrows/home/end</control> modifies selection.");
    EXPECT_EQ(lines[5], "<control>Up, Down or Space key</control> or a click on the button shows the menu.");

    // The button shows its parent's page.
    KButton* button = combo->GetMenuButton();
    EXPECT_TRUE(button->GetUseParentHelpFlag());
    // A fresh item keeps this page apart from the one above; collection starts at the button and
    // must arrive at the combo's title.
    KXMLItem collected(KString("help"));
    KCollectControlHelp(button, collected);
    EXPECT_EQ(KTestXML::Attr(collected, "controlname"), "Combo-edit");
}

TEST_F(ComboFixture, TheButtonIsTheDownArrowOnTheRightAndTheTextStaysLeftOfIt)
{
    KComboEdit* combo = MakeCombo("text", {});
    KButton* button = combo->GetMenuButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetId(), KString("Menu"));
    EXPECT_EQ(button->GetParent(), combo);
    const KContentDataRef content = button->GetContent();
    ASSERT_FALSE(content.IsNull());
    EXPECT_EQ(content->pictureNumber, KStdIconDown);
    // Subtracting the window positions gives the button's place within the combo. The right edge
    // is inclusive: a button at 140 with a width of 20 ends at 159, the last column of a combo 160
    // wide.
    const int32_t buttonLeft = button->GetWindowPositionX() - combo->GetWindowPositionX();
    const int32_t buttonRight = buttonLeft + button->GetEffectiveWidth() - 1;
    EXPECT_GT(button->GetEffectiveWidth(), 0);
    EXPECT_GE(buttonLeft, combo->GetEffectiveWidth() / 2) << "docked at the right";
    EXPECT_LE(buttonRight, combo->GetEffectiveWidth() - 1);
    EXPECT_LT(combo->GetClientRect().right, buttonLeft) << "the text area ends before the button";
}

TEST_F(ComboFixture, Picture)
{
    KComboEdit* combo = MakeCombo("44100", {"44100", "48000"}, 120, 22);
    // The caret off, so that the picture does not depend on the blink phase.
    Advance(KEdit::BlinkPeriodMs);
    KBitmap shown = Picture(combo);
    KTestPictures::Check(shown, "edit", "combo");
}

// With the built-in pack the button shows its arrow.
class ComboPack : public KTexturedPack::PackFixture
{
};

TEST_F(ComboPack, PictureWithTheBuiltInStyle)
{
    KWindow* window = Window(120, 24);
    auto* combo = new KComboEdit(window, KString("combo"), KString("44100"));
    Relayout();
    KBitmap shown = Picture(combo);
    KTestPictures::Check(shown, "edit", "combo-pack");
}

TEST_F(ComboFixture, DestroyedWhileItsMenuIsOpen)
{
    KComboEdit* combo = MakeCombo("", {"a", "b"});
    ClickButton(combo);
    ASSERT_TRUE(combo->GetMenu().IsMenuOpen());
    // Counted while the drop-down is open, so it includes the menu's own root window; after the
    // delete the count must fall by exactly that one.
    const int32_t roots = windows->GetRootWindowCount();
    delete combo;
    Pump();
    EXPECT_EQ(windows->GetRootWindowCount(), roots - 1) << "the drop-down went with it";
    // The window goes on taking input.
    system->Activate(TheWindow());
    // A new edit in the same window shows that layout, focus and key input still work once the
    // combo is gone and the menu no longer holds the pointer.
    auto* other = new KEdit(TheWindow(), KString("other"), KString(), false);
    Relayout();
    other->SetFocus();
    KeyPress(0xE7, KTestWidgets::NoModifiers, u"z");
    EXPECT_EQ(Text(other), "z");
}

TEST_F(ComboFixture, RowsReplacedWhileTheMenuIsOpenAreTheOnesChosenFrom)
{
    KComboEdit* combo = MakeCombo("", {"a", "b"});
    ClickButton(combo);
    ASSERT_TRUE(combo->GetMenu().IsMenuOpen());
    // The old list had rows 0 and 1, so clicking row 2 can only hit the new list. The pump before
    // the click lets the open menu settle before RowPoint asks for the rectangle.
    combo->SetItems(List({"c", "d", "e"}));
    Pump();
    ClickScreen(RowPoint(combo->GetMenu(), 2));
    EXPECT_EQ(Text(combo), "e");
}

}  // namespace
