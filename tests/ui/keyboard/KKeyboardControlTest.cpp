// The on-screen keyboard: the columns and keys each filter gets, typing by posted clicks (the
// caps modes, the editing keys, the receiver first), the window over the edit (placement in the
// work area, the copy and its way back, one window per edit, the edit going first), the edit's
// "Key" button and the prompt's keyboard, and the picture of the whole keyboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestPictures.h"
#include "common/KTestWidgetWindow.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KColorEditor.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KEditTextDialog.h"
#include "ui/controls/KKeyboardControl.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/window/layout/KLayoutSide.h"

namespace
{

std::u16string Text(const KEdit* edit) { return edit->GetText().ToU16String(); }

// Counts the change notifications of a control.
class NotifyCounter : public KEventTarget
{
public:
    void Changed(KOnNotifyParams*) { ++count; }
    int count = 0;
};

// Records every event it gets, with the target edit's text at that moment.
class Recorder : public KControl
{
public:
    Recorder(KControl* parent, KEdit*& watched) : KControl(parent, KString("recorder")), watched(watched) {}
    int32_t OnEvent(KSystemEvent& event) override
    {
        kinds.push_back(event.kind);
        codes.push_back(event.kind == KSystemEvent::Character ? uint32_t(event.character) : event.key);
        modifiers.push_back(event.modifiers);
        textsSeen.push_back(watched != nullptr ? Text(watched) : std::u16string());
        return 0;
    }
    KEdit*& watched;
    std::vector<uint32_t> kinds;
    std::vector<uint32_t> codes;
    std::vector<uint8_t> modifiers;
    std::vector<std::u16string> textsSeen;
};

class Keyboard : public KTestWidgets::Fixture
{
protected:
    void TearDown() override
    {
        KEdit::SetKeyboardButtonFactory(nullptr);
        KEditTextDialog::SetKeyboardFactory(nullptr);
        KTestWidgets::Fixture::TearDown();
    }

    // A window at the screen point holding just the edit (so the edit's origin is the window's).
    KEdit* ServedEdit(int32_t x, int32_t y, int32_t width, const char* text = "", bool keyButton = false)
    {
        KWindow* window = Window(width, 24);
        system->SetBounds(window, KRect{x, y, x + width - 1, y + 23});
        auto* edit = new KEdit(window, KString("Served"), KString::FromUTF8(text), keyButton);
        window->SetClientControl(edit);
        Relayout();
        return edit;
    }
    // The keyboard window over the edit, opened, past the pointer pause that follows an opening.
    KKeyboardControl* Open(KEdit* edit)
    {
        KKeyboardControl* keyboard = KKeyboardControl::ShowDialog(*edit);
        Pump();
        Advance(500);
        return keyboard;
    }
    static std::vector<KKeyboardControl*> KeyboardWindows()
    {
        std::vector<KKeyboardControl*> found;
        for (KControl* root : KGetWindows()->GetRootWindows())
            if (auto* keyboard = dynamic_cast<KKeyboardControl*>(root))
                found.push_back(keyboard);
        return found;
    }
    KRect ScreenRect(KControl* root)
    {
        KRect rect{0, 0, -1, -1};
        system->GetWindowRect(rect, root);
        return rect;
    }
    // A left click in the middle of a control of any window (dx from its left edge when given).
    void ClickOn(KControl* control, int32_t dx = -1)
    {
        ASSERT_NE(control, nullptr);
        const KRect screen = ScreenRect(control->GetRoot());
        const int32_t x = dx >= 0 ? dx : control->GetEffectiveWidth() / 2;
        headless->MouseMove(
            KWin::Point{screen.left + control->GetWindowPositionX() + x,
                        screen.top + control->GetWindowPositionY() + control->GetEffectiveHeight() / 2});
        headless->MouseButton(KTestWidgets::Left, true);
        Pump();
        headless->MouseButton(KTestWidgets::Left, false);
        Pump();
    }
    void ClickKeys(KControl* keyboard, const std::vector<const char*>& ids)
    {
        for (const char* id : ids)
        {
            SCOPED_TRACE(id);
            ClickOn(Find(keyboard, id));
        }
    }
};

const char* const AllLetters = "QWERTYUIOPASDFGHJKLZXCVBNM";

TEST_F(Keyboard, EachFilterGetsItsColumnsAndOnlyTheKeysItTakes)
{
    const struct
    {
        const char* name;
        const KCharFilter::Interface* filter;
        bool letters;
        bool digits;
        bool special;
        const char* enabledLetters;
        bool pointKey;
        bool minusKey;
        bool spaceBar;
    } cases[] = {
        {"all", KCharFilter::AllFilter, true, true, true, AllLetters, true, true, true},
        {"letters", KCharFilter::LettersFilter, true, false, false, AllLetters, false, false, false},
        {"alpha", KCharFilter::AlphaFilter, true, true, false, AllLetters, true, true, true},
        {"alpha strict", KCharFilter::AlphaStrictFilter, true, true, false, AllLetters, false, false, false},
        {"hexadecimal", KCharFilter::IntegerHexaFilter, true, true, false, "ABCDEF", false, false, false},
        {"integer", KCharFilter::IntegerFilter, false, true, false, "", false, true, false},
        {"float", KCharFilter::FloatFilter, false, true, false, "", true, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KEdit* edit = ServedEdit(400, 300, 200);
        edit->SetFilter(c.filter);
        KKeyboardControl* keyboard = Open(edit);
        EXPECT_EQ(Find(keyboard, "SpecKeys1") != nullptr, c.letters);
        EXPECT_EQ(Find(keyboard, "Letters") != nullptr, c.letters);
        EXPECT_EQ(Find(keyboard, "Spacebar") != nullptr, c.letters);
        EXPECT_EQ(Find(keyboard, "Numbers") != nullptr, c.digits);
        EXPECT_EQ(Find(keyboard, "SpecChar") != nullptr, c.special);
        // The editing keys are always there.
        ASSERT_NE(Find(keyboard, "BackSpace"), nullptr);
        ASSERT_NE(Find(keyboard, "Delete"), nullptr);
        if (c.letters)
        {
            const std::string enabled = c.enabledLetters;
            for (const char* l = AllLetters; *l != 0; ++l)
            {
                const char id[2] = {*l, 0};
                KControl* key = Find(Find(keyboard, "Letters"), id);
                ASSERT_NE(key, nullptr) << id;
                EXPECT_EQ(key->GetEnabledFlag(), enabled.find(*l) != std::string::npos) << id;
                EXPECT_FALSE(key->GetTabStopFlag()) << id;
            }
            EXPECT_EQ(Find(keyboard, "Spacebar")->GetEnabledFlag(), c.spaceBar);
        }
        if (c.digits)
        {
            KControl* numbers = Find(keyboard, "Numbers");
            for (const char* d : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"})
                EXPECT_TRUE(Find(numbers, d)->GetEnabledFlag()) << d;
            EXPECT_EQ(Find(numbers, ".")->GetEnabledFlag(), c.pointKey);
            EXPECT_EQ(Find(numbers, "-")->GetEnabledFlag(), c.minusKey);
            if (!c.letters)
            {
                EXPECT_GE(numbers->GetEffectiveWidth(), KKeyboardControl::NumbersOnlyWidth);
            }
        }
        windowsMade.clear();
        Pump();
    }
}

TEST_F(Keyboard, KeysCarryTheirCodes)
{
    KEdit* edit = ServedEdit(400, 300, 200);
    edit->SetMultiLine(true);
    KKeyboardControl* keyboard = Open(edit);
    const struct
    {
        const char* id;
        int32_t code;
    } keys[] = {{"Q", 'Q'},       {"M", 'M'},       {"7", '7'},     {"`", '`'}, {"~", '~'},
                {"Spacebar", 32}, {"BackSpace", 8}, {"Delete", 46}, {"Tab", 9}, {"Enter", 13}};
    for (const auto& k : keys)
    {
        KControl* key = Find(keyboard, k.id);
        ASSERT_NE(key, nullptr) << k.id;
        int32_t code = -1;
        EXPECT_TRUE(KControlTagNumber::Find(key, KKeyboardControl::KeyCodeTag, code)) << k.id;
        EXPECT_EQ(code, k.code) << k.id;
    }
}

TEST_F(Keyboard, AutoCapsTypesHiFullStopSpaceT)
{
    KEdit* edit = ServedEdit(400, 300, 200);
    KKeyboardControl* keyboard = Open(edit);
    ASSERT_TRUE(keyboard->GetShownFlag());
    ClickKeys(keyboard, {"H", "I", ".", "Spacebar", "T"});
    EXPECT_EQ(Text(keyboard->GetTargetEdit()), u"Hi. T");
    EXPECT_EQ(Text(edit), u"") << "the served edit gets the text when the window closes";
}

TEST_F(Keyboard, TheCapsModesDecideTheLetterCase)
{
    const struct
    {
        const char* mode;
        std::u16string text;
        bool autoCaps;
        bool capsLock;
    } cases[] = {
        {"AutoCapsLock", u"Hi. T!A", true, false},
        {"CapsLock", u"HI. T!A", false, true},
        {"NoCapsLock", u"hi. t!a", false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        KEdit* edit = ServedEdit(400, 300, 200);
        KKeyboardControl* keyboard = Open(edit);
        // Another mode first, so that every case changes the mode by its click.
        ClickOn(Find(keyboard, c.mode == std::string("NoCapsLock") ? "CapsLock" : "NoCapsLock"), 6);
        ClickOn(Find(keyboard, c.mode), 6);
        EXPECT_EQ(keyboard->GetAutoCaps(), c.autoCaps);
        EXPECT_EQ(keyboard->GetCapsLock(), c.capsLock);
        EXPECT_EQ(keyboard->GetCapsModeGroup().GetSelected(), Find(keyboard, c.mode));
        ClickKeys(keyboard, {"H", "I", ".", "Spacebar", "T", "!", "A"});
        EXPECT_EQ(Text(keyboard->GetTargetEdit()), c.text);
        windowsMade.clear();
        Pump();
    }
}

TEST_F(Keyboard, AutoCapsLooksBeforeTheCaretOrTheSelection)
{
    const struct
    {
        const char* name;
        KCharFilter::Interface const* filter;
        const char* text;
        int32_t cursor;
        int32_t anchor;
        int32_t end;
        char16_t typed;
    } cases[] = {
        {"empty", nullptr, "", 0, 0, -1, u'K'},
        {"after a letter", nullptr, "ab", 2, 0, -1, u'k'},
        {"after a digit and blanks", nullptr, "4  ", 3, 0, -1, u'k'},
        {"after a question mark and a comma", nullptr, "?,", 2, 0, -1, u'K'},
        {"after an exclamation mark", nullptr, "x!", 2, 0, -1, u'K'},
        {"the caret after the full stop, a letter after it", nullptr, "a.b", 2, 0, -1, u'K'},
        {"the caret at the start of a text", nullptr, "word", 0, 0, -1, u'K'},
        {"a selection after a full stop", nullptr, "a.bc", 4, 2, 4, u'K'},
        {"a selection after a letter", nullptr, "ab.", 3, 3, 1, u'k'},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KEdit* edit = ServedEdit(400, 300, 200, c.text);
        edit->SetCursorPos(c.cursor);
        if (c.end >= 0)
            edit->SetSelection(c.anchor, c.end);
        KKeyboardControl* keyboard = Open(edit);
        KEdit* copy = keyboard->GetTargetEdit();
        EXPECT_EQ(copy->GetCursorPos(), c.cursor);
        ClickOn(Find(keyboard, "K"));
        const std::u16string text = Text(copy);
        EXPECT_NE(text.find(c.typed), std::u16string::npos) << "typed into " << edit->GetText().ToUTF8();
        windowsMade.clear();
        Pump();
    }
}

TEST_F(Keyboard, TheCaseRuleByItself)
{
    const KString text("Go. x ");
    // After the blank: the letter x counts.
    EXPECT_EQ(KKeyboardControl::CaseOfKey(u'A', true, false, &text, 6), u'a');
    // Before "x": the blank and then the full stop.
    EXPECT_EQ(KKeyboardControl::CaseOfKey(u'A', true, false, &text, 4), u'A');
    EXPECT_EQ(KKeyboardControl::CaseOfKey(u'A', true, false, &text, 0), u'A');
    // Auto caps without a text to look at follows the caps lock.
    EXPECT_EQ(KKeyboardControl::CaseOfKey(u'A', true, true, nullptr, 0), u'A');
    EXPECT_EQ(KKeyboardControl::CaseOfKey(u'A', false, false, &text, 6), u'a');
    EXPECT_EQ(KKeyboardControl::CaseOfKey(u'A', false, true, &text, 6), u'A');
    // Not a letter: as it is.
    EXPECT_EQ(KKeyboardControl::CaseOfKey(u'7', false, false, nullptr, 0), u'7');
    EXPECT_EQ(KKeyboardControl::CaseOfKey(u'@', true, true, &text, 6), u'@');
    // A position past the end looks from the end.
    EXPECT_EQ(KKeyboardControl::CaseOfKey(u'A', true, false, &text, 99), u'a');
}

TEST_F(Keyboard, ASingleLineEditGetsNoTabAndNoEnter)
{
    for (bool multiLine : {false, true})
    {
        SCOPED_TRACE(multiLine ? "multi-line" : "single line");
        KEdit* edit = ServedEdit(400, 300, 200);
        edit->SetMultiLine(multiLine);
        KKeyboardControl* keyboard = Open(edit);
        EXPECT_EQ(Find(keyboard, "Tab") != nullptr, multiLine);
        EXPECT_EQ(Find(keyboard, "Enter") != nullptr, multiLine);
        EXPECT_EQ(keyboard->GetTargetEdit()->IsMultiLine(), multiLine);
        windowsMade.clear();
        Pump();
    }
}

TEST_F(Keyboard, TheEditingKeysActAsThePhysicalKeys)
{
    const struct
    {
        const char* name;
        bool multiLine;
        const char* text;
        int32_t cursor;
        std::vector<const char*> keys;
        std::u16string result;
    } cases[] = {
        {"Backspace", false, "abc", 2, {"BackSpace"}, u"ac"},
        {"Delete", false, "abc", 1, {"Delete"}, u"ac"},
        {"Backspace on an empty text", false, "", 0, {"BackSpace", "A"}, u"A"},
        {"Tab types a TAB", true, "", 0, {"A", "Tab", "B"}, u"A\tb"},
        {"Enter breaks the line", true, "", 0, {"A", "Enter", "B"}, u"A\nb"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KEdit* edit = ServedEdit(400, 300, 200, c.text);
        edit->SetMultiLine(c.multiLine);
        edit->SetCursorPos(c.cursor);
        KKeyboardControl* keyboard = Open(edit);
        ClickKeys(keyboard, c.keys);
        EXPECT_EQ(Text(keyboard->GetTargetEdit()), c.result);
        windowsMade.clear();
        Pump();
    }
}

TEST_F(Keyboard, TheReceiverSeesEveryKeyBeforeTheEdit)
{
    KWindow* window = Window(1900, 300);
    auto* edit = new KEdit(window, KString("Target"), KString(), false);
    edit->SetMultiLine(true);
    KEdit* watched = edit;
    auto* recorder = new Recorder(window, watched);
    recorder->SetVisible(false);
    (new KLayoutTop(window))->AttachControl(edit);
    KKeyboardControl* keyboard = KKeyboardControl::CreateForEdit(edit, window);
    ASSERT_EQ(keyboard->GetParent(), window);
    EXPECT_EQ(keyboard->GetTargetEdit(), edit);
    EXPECT_EQ(keyboard->GetServedEdit(), nullptr);
    EXPECT_NE(Find(keyboard, "Enter"), nullptr) << "the edit's multi-line flag";
    window->SetClientControl(keyboard);
    keyboard->SetKeyReceiver(recorder);
    Relayout();
    Advance(500);

    ClickKeys(keyboard, {"W", "Tab", "BackSpace"});
    EXPECT_EQ(Text(edit), u"W");
    const std::vector<uint32_t> kinds = {KSystemEvent::Character, KSystemEvent::KeyDown, KSystemEvent::KeyUp,
                                         KSystemEvent::KeyDown, KSystemEvent::KeyUp};
    EXPECT_EQ(recorder->kinds, kinds);
    EXPECT_EQ(recorder->codes, (std::vector<uint32_t>{'W', 9, 9, 8, 8}));
    // Each event reached the receiver before the edit acted on it.
    EXPECT_EQ(recorder->textsSeen, (std::vector<std::u16string>{u"", u"W", u"W\t", u"W\t", u"W"}));
    ASSERT_EQ(recorder->modifiers.size(), 5u);
    EXPECT_NE(recorder->modifiers[1] & KSystemEvent::ModifierControl, 0) << "Tab comes with Ctrl";
    EXPECT_EQ(recorder->modifiers[3] & KSystemEvent::ModifierControl, 0) << "Backspace does not";

    // Without a target only the receiver hears the keys.
    keyboard->SetTargetEdit(nullptr);
    ClickOn(Find(keyboard, "Q"));
    EXPECT_EQ(Text(edit), u"W");
    EXPECT_EQ(recorder->codes.back(), uint32_t('q')) << "no text to look at: lower case without caps lock";
}

TEST_F(Keyboard, TheWindowLiesOverTheEditInsideTheWorkArea)
{
    const struct
    {
        const char* name;
        int32_t x, y, width;
        KWin::Rect area;  // right and bottom exclusive
        bool moved;       // whether the work area moves the keyboard off its place over the edit
    } cases[] = {
        {"in the middle", 700, 300, 300, {0, 0, 1920, 1040}, false},
        {"near the right edge", 1780, 300, 140, {0, 0, 1920, 1040}, true},
        {"near the left edge", 0, 300, 130, {0, 0, 1920, 1040}, true},
        {"near the bottom", 700, 1000, 300, {0, 0, 1920, 1040}, true},
        {"an area away from the origin", 100, 10, 140, {200, 50, 1600, 900}, true},
        {"an area narrower than the keyboard", 700, 300, 300, {650, 0, 700, 1040}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        headless->SetWorkAreas({c.area});
        KEdit* edit = ServedEdit(c.x, c.y, c.width);
        // The digits alone: a keyboard narrower than the screen.
        edit->SetFilter(KCharFilter::IntegerFilter);
        KKeyboardControl* keyboard = Open(edit);
        const KRect shown = ScreenRect(keyboard);
        const int32_t w = shown.right - shown.left + 1, h = shown.bottom - shown.top + 1;
        EXPECT_EQ(w, keyboard->GetEffectiveWidth());
        EXPECT_EQ(h, keyboard->GetEffectiveHeight());
        ASSERT_GT(w, 150);
        ASSERT_LT(w, 700);
        ASSERT_GT(h, 50);
        const KRect window = ScreenRect(edit->GetRoot());
        const int32_t editLeft = window.left + edit->GetWindowPositionX();
        const int32_t editTop = window.top + edit->GetWindowPositionY();
        const int32_t overLeft = editLeft + edit->GetEffectiveWidth() / 2 - w / 2;
        // Right and bottom first, then left and top.
        int32_t left = std::min(overLeft, c.area.right - w);
        int32_t top = std::min(editTop, c.area.bottom - h);
        left = std::max(left, c.area.left);
        top = std::max(top, c.area.top);
        EXPECT_EQ(shown.left, left);
        EXPECT_EQ(shown.top, top);
        EXPECT_EQ(left != overLeft || top != editTop, c.moved);
        windowsMade.clear();
        Pump();
    }
}

TEST_F(Keyboard, TheCopyGoesBackWhenTheWindowCloses)
{
    KEdit* edit = ServedEdit(400, 300, 200, "abc");
    edit->SetFilter(KCharFilter::AlphaFilter);
    edit->SetMaxLength(5);
    edit->SetCursorPos(3);
    NotifyCounter counter;
    edit->OnNotify().AddHandler(&counter, &NotifyCounter::Changed);
    KKeyboardControl* keyboard = Open(edit);
    KEdit* copy = keyboard->GetTargetEdit();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetId(), KString("Edit"));
    EXPECT_EQ(copy->GetFilter(), KCharFilter::AlphaFilter);
    EXPECT_EQ(copy->GetMaxLength(), 5);
    EXPECT_EQ(copy->GetCursorPos(), 3);
    EXPECT_TRUE(copy->HasFocus());
    EXPECT_EQ(keyboard->GetServedEdit(), edit);
    EXPECT_EQ(keyboard->GetOwnerWindow(), edit->GetRoot());
    EXPECT_EQ(keyboard->GetCaption(), KString("Keyboard"));
    EXPECT_EQ(keyboard->GetCaptionType(), KCaptionTypeNone);
    EXPECT_TRUE(keyboard->GetClosesOnDeactivationFlag());

    // The filter and the maximum length hold for the keys: "f" does not fit, "_" is rejected.
    ClickKeys(keyboard, {"D", "E", "F"});
    EXPECT_EQ(Text(copy), u"abcde");
    EXPECT_EQ(counter.count, 0);
    ClickOn(Find(keyboard, "Close"));
    EXPECT_FALSE(keyboard->GetShownFlag());
    EXPECT_EQ(Text(edit), u"abcde");
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(edit->GetMaxLength(), 5);
    EXPECT_EQ(edit->GetFilter(), KCharFilter::AlphaFilter);
}

TEST_F(Keyboard, ActivatingAnotherWindowClosesAndCopiesBack)
{
    KEdit* edit = ServedEdit(400, 300, 200, "");
    NotifyCounter counter;
    edit->OnNotify().AddHandler(&counter, &NotifyCounter::Changed);
    KKeyboardControl* keyboard = Open(edit);
    ClickKeys(keyboard, {"O", "K"});
    system->Activate(edit->GetRoot());
    Pump();
    EXPECT_FALSE(keyboard->GetShownFlag());
    EXPECT_EQ(Text(edit), u"Ok");
    EXPECT_EQ(counter.count, 1);
}

TEST_F(Keyboard, AnEditKeepsOneKeyboardWindowAndTakesItAlong)
{
    KEdit* edit = ServedEdit(400, 300, 200);
    KKeyboardControl* first = Open(edit);
    ASSERT_EQ(KeyboardWindows(), std::vector<KKeyboardControl*>{first});
    system->Activate(edit->GetRoot());
    Pump();
    KKeyboardControl* second = Open(edit);
    EXPECT_EQ(KeyboardWindows(), std::vector<KKeyboardControl*>{second}) << "the first window was deleted";
    ClickOn(Find(second, "Z"));
    // The edit goes while its keyboard is open: the window goes with it, nothing is copied.
    delete edit;
    Pump();
    EXPECT_TRUE(KeyboardWindows().empty());
}

TEST_F(Keyboard, TheEditsKeyButtonOpensTheKeyboard)
{
    KInstallOnScreenKeyboard();
    KEdit* edit = ServedEdit(400, 300, 240, "x", true);
    KControl* button = edit->GetKeyboardButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetId(), KString("Key"));
    EXPECT_FALSE(button->GetTabStopFlag());
    EXPECT_TRUE(KeyboardWindows().empty());
    KBitmap shown = Picture(edit->GetRoot());
    KTestPictures::Check(shown, "ui/keyboard", "edit-with-key-button");
    Advance(500);
    ClickOn(button);
    const std::vector<KKeyboardControl*> open = KeyboardWindows();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_TRUE(open[0]->GetShownFlag());
    EXPECT_EQ(open[0]->GetServedEdit(), edit);
    EXPECT_EQ(Text(open[0]->GetTargetEdit()), u"x");
    EXPECT_EQ(open[0]->GetTargetEdit()->GetKeyboardButton(), nullptr) << "no keyboard inside the keyboard";
}

TEST_F(Keyboard, APromptTypesThroughItsKeyboard)
{
    KInstallOnScreenKeyboard();
    KWindow* main = Window(600, 400);
    struct Listener : KEventTarget
    {
        void Entered(KOnStringParams* params) { texts.push_back(params->text.ToU16String()); }
        std::vector<std::u16string> texts;
    } listener;
    std::unique_ptr<KEditTextDialog> dialog(
        KEditTextDialog::ShowTextPrompt(KContentDataRef(KString("Value:"), 24), KString(), &listener,
                                        &Listener::Entered, true, main, KString(), KCharFilter::IntegerFilter, false));
    ASSERT_NE(dialog, nullptr);
    Pump();
    Advance(500);
    auto* keyboard = dynamic_cast<KKeyboardControl*>(dialog->GetKeyboard());
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->GetTargetEdit(), dialog->GetEditor());
    EXPECT_EQ(Find(keyboard, "Letters"), nullptr) << "the prompt's filter decides the keys";
    ClickKeys(keyboard, {"4", "2"});
    EXPECT_EQ(Text(dialog->GetEditor()), u"42");
    ClickOn(dialog->GetOkButton());
    EXPECT_EQ(listener.texts, std::vector<std::u16string>{u"42"});
}

TEST_F(Keyboard, TheKeyPicturesAreWholeMasks)
{
    for (const uint8_t* file : {KKeyboardControl::EnterMaskFile(), KKeyboardControl::BackspaceMaskFile(),
                                KKeyboardControl::KeyIconMaskFile()})
    {
        KAlphaMask mask;
        mask.LoadFromMemory(file, KKeyboardControl::MaskFileBytes);
        EXPECT_EQ(mask.GetWidth(), 32);
        EXPECT_EQ(mask.GetHeight(), 16);
        int covered = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x)
                covered += mask.GetValue(x, y) != 0 ? 1 : 0;
        EXPECT_GT(covered, 20);
    }
}

TEST_F(Keyboard, LooksAsReviewed)
{
    KEdit* edit = ServedEdit(400, 300, 200, "Text");
    edit->SetMultiLine(true);
    KKeyboardControl* keyboard = Open(edit);
    KBitmap picture;
    ASSERT_TRUE(system->CopyWindowBitmap(keyboard, picture));
    KTestPictures::Check(picture, "ui/keyboard", "keyboard-multi-line");

    KEdit* integer = ServedEdit(400, 300, 200, "12");
    integer->SetFilter(KCharFilter::IntegerFilter);
    KKeyboardControl* digits = Open(integer);
    ASSERT_TRUE(system->CopyWindowBitmap(digits, picture));
    KTestPictures::Check(picture, "ui/keyboard", "keyboard-integer");
}

}  // namespace
