// The text prompts: what the window holds, the modal question's answers to keys, clicks and the
// frame's close, the modeless prompts' handlers, the password mask, the window state that never
// brings a text back, the keyboard seam, nested modal loops and a manager no user sees.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/KTestPictures.h"
#include "core/KEventProcessor.h"
#include "io/KClipboard.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KMultiLineEdit.h"
#include "ui/controls/KStatic.h"
#include "ui/prompts/KPromptsTestSupport.h"
#include "ui/window/style/KStyleNames.h"

namespace
{

using namespace KPromptsTest;

// Adds nothing to the shared fixture; main, headless, script, system and windows, which the tests
// below use, are inherited from it.
class Prompts : public KPromptsTest::Fixture
{
};

KContentDataRef Info(const char* text) { return KContentDataRef(KString::FromUTF8(text), 24); }

// Counts the text events it gets and keeps their texts.
class TextListener : public KEventTarget
{
public:
    // The three vectors grow together, so the same index in each describes the same event.
    void Entered(KOnStringParams* params)
    {
        texts.push_back(params->text.ToU16String());
        codes.push_back(params->code);
        senders.push_back(params->sender);
    }
    std::vector<std::u16string> texts;
    std::vector<int32_t> codes;
    std::vector<KControl*> senders;
};

// A file that cannot be opened gives an empty string. Tests that look for the absence of a text
// therefore assert first that the file exists, or they would pass without having read anything.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST_F(Prompts, AskTextAnswersOnOkAndLeavesTheTextOtherwise)
{
    const struct
    {
        const char* name;
        // The steps are prepared before AskText is called, because the call blocks until the
        // prompt is closed. For the same reason ClickSteps takes a function that looks the button
        // up: no prompt exists yet when this table is built.
        std::vector<std::function<void()>> steps;
        bool answer;
        std::u16string text;
    } cases[] = {
        {"Enter in the edit presses Ok", {Type(u"new"), Key(VkEnter)}, true, u"new"},
        {"a click on Ok", Steps({{Type(u"clicked")}, ClickSteps([] { return OpenPrompt()->GetOkButton(); })}), true,
         u"clicked"},
        {"a click on Cancel", Steps({{Type(u"lost")}, ClickSteps([] { return OpenPrompt()->GetCancelButton(); })}),
         false, u"old"},
        {"Escape", {Type(u"lost"), Key(VkEscape)}, false, u"old"},
        // The steps run dry: the frame's close request.
        {"the frame's close", {Type(u"lost")}, false, u"old"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Arm(c.steps);
        // The string is both the starting text and the place for the answer. Only Ok writes to it,
        // so the cases that end otherwise expect "old" even after something was typed.
        KString text("old");
        EXPECT_EQ(KEditTextDialog::AskText(Info("Name:"), text, true, main, KString(), nullptr, false), c.answer);
        EXPECT_EQ(U16(text), c.text);
        EXPECT_EQ(CountPrompts(), 0) << "the modal prompt lives only inside AskText";
    }
}

TEST_F(Prompts, ThePromptHoldsWhatItWasAskedFor)
{
    const struct
    {
        const char* name;
        const char* info;
        const char* caption;
        bool cancel;
        bool multiLine;
        const char* id;
        bool hasInfo;
        int32_t captionType;
    } cases[] = {
        {"single line", "Enter name of the new preset", "New preset", true, false, "EditDialog", true,
         KCaptionTypeLarge},
        {"no info, no caption", "", "", true, false, "EditDialog", false, KCaptionTypeNone},
        {"no Cancel", "Value:", "", false, false, "EditDialog", true, KCaptionTypeNone},
        {"multi-line", "Notes:", "Notes", true, true, "EditDialogMultiLine", true, KCaptionTypeLarge},
        {"multi-line without info", "", "Notes", false, true, "EditDialogMultiLine", false, KCaptionTypeLarge},
    };
    KRect work = KControl::GetScreenWorkArea(main);
    ASSERT_FALSE(work.IsEmpty());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TextListener listener;
        const KString caption = KString::FromUTF8(c.caption);
        // Both calls return at once with the prompt open, and the caller has to delete it, which
        // the unique_ptr below does even when an assertion leaves the loop body early.
        KEditTextDialog* made =
            c.multiLine
                ? KEditTextDialog::ShowMultiLineTextPrompt(Info(c.info), KString("start"), &listener,
                                                           &TextListener::Entered, c.cancel, main, caption,
                                                           KCharFilter::FloatFilter, false)
                : KEditTextDialog::ShowTextPrompt(Info(c.info), KString("start"), &listener, &TextListener::Entered,
                                                  c.cancel, main, caption, KCharFilter::FloatFilter, false);
        std::unique_ptr<KEditTextDialog> dialog(made);
        ASSERT_NE(dialog, nullptr);
        Pump();
        EXPECT_EQ(OpenPrompt(), dialog.get());
        EXPECT_EQ(dialog->GetId().ToUTF8(), c.id);
        EXPECT_EQ(dialog->GetOwnerWindow(), main);
        EXPECT_EQ(dialog->GetCaption().ToUTF8(), c.caption);
        // An empty caption removes the caption bar altogether instead of showing a blank one.
        EXPECT_EQ(dialog->GetCaptionType(), c.captionType);
        // Without an info text the control is not created at all, so GetInfo returns null and has
        // to be checked before use.
        EXPECT_EQ(dialog->GetInfo() != nullptr, c.hasInfo);
        EXPECT_EQ(Find(dialog.get(), "Info") != nullptr, c.hasInfo);
        if (c.hasInfo)
        {
            EXPECT_EQ(dialog->GetInfo()->GetContent().GetText().ToUTF8(), c.info);
            EXPECT_EQ(dialog->GetInfo()->GetLayoutBorderX(), 5);
            EXPECT_EQ(dialog->GetInfo()->GetLayoutBorderY(), 10);
        }
        KEdit* editor = dialog->GetEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(Find(dialog.get(), "Editor"), editor);
        EXPECT_EQ(dynamic_cast<KMultiLineEdit*>(editor) != nullptr, c.multiLine);
        EXPECT_EQ(editor->GetFilter(), KCharFilter::FloatFilter);
        // Zero means that no mask is set: the last argument, which asks for a password, was false.
        EXPECT_EQ(editor->GetMaskChar(), 0);
        EXPECT_EQ(editor->GetLayoutBorderX(), 5);
        EXPECT_EQ(editor->GetLayoutBorderY(), 5);
        EXPECT_TRUE(editor->HasFocus()) << "the edit takes the keys";
        if (c.multiLine)
        {
            EXPECT_EQ(editor->GetMinimalClientWidth(), 200);
            EXPECT_EQ(editor->GetMinimalClientHeight(), 200);
        }
        // Ok closes with 1 and answers Enter; Cancel closes with 2.
        KButton* ok = dialog->GetOkButton();
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(U16(ok->GetContent().GetText()), u"Ok");
        EXPECT_EQ(ok->GetContent()->pictureNumber, KStdIconOk);
        EXPECT_EQ(ok->GetModalValue(), 1);
        EXPECT_TRUE(ok->GetDefaultButtonFlag());
        EXPECT_EQ(dialog->GetCancelButton() != nullptr, c.cancel);
        if (KButton* cancel = dialog->GetCancelButton())
        {
            EXPECT_EQ(U16(cancel->GetContent().GetText()), u"Cancel");
            EXPECT_EQ(cancel->GetContent()->pictureNumber, KStdIconCancel);
            EXPECT_EQ(cancel->GetModalValue(), 2);
            EXPECT_FALSE(cancel->GetDefaultButtonFlag());
        }
        // Nothing installed: no keyboard.
        EXPECT_EQ(dialog->GetKeyboard(), nullptr);
        EXPECT_EQ(Find(dialog.get(), "Keyboard"), nullptr);
        // A quarter of the work area wide at least, and tall enough for what it holds.
        EXPECT_GE(dialog->GetSizeX(), (work.right - work.left + 1) / 4);
        EXPECT_GE(dialog->GetSizeY(), dialog->GetMinimalHeight());
        EXPECT_GT(editor->GetEffectiveHeight(), 0);
        EXPECT_GE(editor->GetWindowPositionY(), c.hasInfo ? dialog->GetInfo()->GetWindowPositionY() : 0);
        // The + 1 allows the two to touch: an edit at 40 with a height of 20 ends at 60, and a
        // button starting at exactly 60 passes, since 60 < 61.
        EXPECT_LT(editor->GetWindowPositionY() + editor->GetEffectiveHeight(), ok->GetWindowPositionY() + 1)
            << "the buttons sit below the edit";
        // The prompt is closed without Ok: no text event.
        dialog->Close(2);
        Pump();
        EXPECT_TRUE(listener.texts.empty());
    }
}

TEST_F(Prompts, TheWholeTextIsSelectedSoTypingReplacesIt)
{
    int32_t first = -1, last = -1;
    bool selected = false;
    // The selection is read in a step of its own before Type, since typing replaces the selected
    // text and leaves nothing of the opening state to look at.
    Arm({[&] { selected = OpenPrompt()->GetEditor()->GetSelectionRange(first, last); }, Type(u"42"), Key(VkEnter)});
    KString text("1234.5");
    EXPECT_TRUE(KEditTextDialog::AskText(Info("Value:"), text, true, main, KString(), KCharFilter::FloatFilter, false));
    EXPECT_TRUE(selected);
    EXPECT_EQ(first, 0);
    // The end of the range is the index of the last selected character: "1234.5" has six
    // characters, so the whole text is 0 to 5.
    EXPECT_EQ(last, 5);
    EXPECT_EQ(U16(text), u"42");

    // The filter holds while typing: letters do not enter a number.
    Arm({Type(u"7x.5"), Key(VkEnter)});
    EXPECT_TRUE(KEditTextDialog::AskText(Info("Value:"), text, true, main, KString(), KCharFilter::FloatFilter, false));
    EXPECT_EQ(U16(text), u"7.5");

    // An empty answer is an answer.
    Arm({Key(8), Key(VkEnter)});
    EXPECT_TRUE(KEditTextDialog::AskText(Info("Value:"), text, false, main, KString(), nullptr, false));
    EXPECT_EQ(U16(text), u"");
}

TEST_F(Prompts, AModelessPromptHandsTheTextOverOnceOnOkOnly)
{
    // Enter presses Ok: the handler runs once, with the dialog as sender and the code 0.
    {
        // The listener is declared before the dialog, so it is destroyed after it and the dialog
        // never holds a handler of a dead object.
        TextListener listener;
        std::unique_ptr<KEditTextDialog> dialog(KEditTextDialog::ShowTextPrompt(
            Info("Name:"), KString("first"), &listener, &TextListener::Entered, true, main, KString(), nullptr, false));
        ASSERT_NE(dialog, nullptr);
        Pump();
        // A modeless prompt runs no loop of its own, so the test types directly with TypeNow and
        // KeyPress instead of preparing steps for a script.
        TypeNow(u"second");
        KeyPress(VkEnter);
        EXPECT_EQ(listener.texts, std::vector<std::u16string>{u"second"});
        EXPECT_EQ(listener.codes, std::vector<int32_t>{0});
        EXPECT_EQ(listener.senders, std::vector<KControl*>{dialog.get()});
        EXPECT_FALSE(dialog->GetShownFlag());
        // Closed windows take no keys, and a second close reports nothing more.
        KeyPress(VkEnter);
        // Close(1) carries the value of the Ok button, the one that would report the text if the
        // window were still open. The count staying at 1 shows that it takes the closing of an
        // open prompt to fire the event.
        dialog->Close(1);
        Pump();
        EXPECT_EQ(listener.texts.size(), 1u);
    }
    // A click on Ok of a multi-line prompt.
    {
        TextListener listener;
        std::unique_ptr<KEditTextDialog> dialog(KEditTextDialog::ShowMultiLineTextPrompt(
            Info("Notes:"), KString("line"), &listener, &TextListener::Entered, true, main, KString(), nullptr, false));
        ASSERT_NE(dialog, nullptr);
        Pump();
        ClickNow(dialog->GetOkButton());
        EXPECT_EQ(listener.texts, std::vector<std::u16string>{u"line"});
    }
    // Cancel and Escape call no handler.
    for (const char* how : {"Cancel", "Escape"})
    {
        SCOPED_TRACE(how);
        TextListener listener;
        std::unique_ptr<KEditTextDialog> dialog(KEditTextDialog::ShowTextPrompt(
            Info("Name:"), KString("kept"), &listener, &TextListener::Entered, true, main, KString(), nullptr, false));
        ASSERT_NE(dialog, nullptr);
        Pump();
        TypeNow(u"typed");
        // The std::string makes this a comparison of characters; two const char pointers would be
        // compared by address.
        if (std::string(how) == "Cancel")
            ClickNow(dialog->GetCancelButton());
        else
            KeyPress(VkEscape);
        EXPECT_FALSE(dialog->GetShownFlag());
        EXPECT_TRUE(listener.texts.empty());
    }
}

TEST_F(Prompts, APasswordShowsCirclesAndAnswersTheRealTextWithoutCopyingOrStoringIt)
{
    // Each prompt as it opens (the whole text selected), pictured.
    auto picture = [this](const char16_t* text, bool password) {
        KBitmap shown;
        Arm({[this, &shown] { shown = Shown(OpenPrompt()); }});
        KString value = KString::FromUTF16(text);
        KEditTextDialog::AskText(Info("Password:"), value, true, main, KString(), nullptr, password);
        return shown;
    };
    KBitmap masked = picture(u"abc", true);
    // The reference picture: an ordinary, unmasked prompt that really contains three U+25CF. If
    // the password prompt paints its "abc" as circles, the two pictures match pixel for pixel.
    KBitmap circles = picture(u"\u25CF\u25CF\u25CF", false);
    KBitmap plain = picture(u"abc", false);
    // An empty bitmap would let the loops below run zero times and leave sameAsCircles true, so a
    // picture has to exist before it is compared.
    ASSERT_GT(masked.GetWidth(), 0);
    ASSERT_EQ(masked.GetWidth(), circles.GetWidth());
    ASSERT_EQ(masked.GetHeight(), circles.GetHeight());
    // Only the circles must have the same size as the masked picture. A plain picture of another
    // width already counts as different, and in the loop the height check keeps At within its
    // rows.
    bool sameAsCircles = true, sameAsPlain = masked.GetWidth() == plain.GetWidth();
    for (int y = 0; y < masked.GetHeight(); ++y)
        for (int x = 0; x < masked.GetWidth(); ++x)
        {
            sameAsCircles = sameAsCircles && masked.At(x, y) == circles.At(x, y);
            if (sameAsPlain && y < plain.GetHeight())
                sameAsPlain = masked.At(x, y) == plain.At(x, y);
        }
    EXPECT_TRUE(sameAsCircles) << "a masked character is painted as U+25CF";
    EXPECT_FALSE(sameAsPlain) << "the real characters are not painted";

    // The real text comes back; Ctrl+C and Ctrl+X copy nothing; the state file keeps no text.
    KClipboardPutText(KString("before"));
    std::string stateFile;
    char16_t mask = 0;
    Arm({[&] {
             // The file name and the mask are fetched in the first step, because the dialog no
             // longer exists once AskText has returned.
             stateFile = OpenPrompt()->GetStateFileName().ToUTF8();
             mask = OpenPrompt()->GetEditor()->GetMaskChar();
         },
         Type(u"s3cret"),
         [this] {
             // Ctrl+A comes first because typing leaves no selection, and without one Ctrl+C and
             // Ctrl+X would have nothing to take. The modifiers are reset before the next step, or
             // the Enter would arrive as Ctrl+Enter.
             SetModifiers(KTestWidgets::Ctrl);
             headless->Key('A', true);
             headless->Key('A', false);
             headless->Key('C', true);
             headless->Key('C', false);
             headless->Key('X', true);
             headless->Key('X', false);
             SetModifiers(KTestWidgets::NoModifiers);
         },
         Key(VkEnter)});
    KString password("x");
    EXPECT_TRUE(KEditTextDialog::AskText(Info("Password:"), password, true, main, KString(), nullptr, true));
    EXPECT_EQ(mask, char16_t(0x25CF));
    // This also covers Ctrl+X: had it cut the selected text, the answer would have come back
    // empty.
    EXPECT_EQ(U16(password), u"s3cret");
    EXPECT_EQ(U16(KClipboardGetText()), u"before");
    ASSERT_FALSE(stateFile.empty());
    ASSERT_TRUE(std::filesystem::exists(stateFile)) << stateFile;
    const std::string stored = ReadFile(stateFile);
    EXPECT_EQ(stored.find("s3cret"), std::string::npos) << stored;
    // Stricter than the check before it: no text attribute may be stored at all, not even an empty
    // or masked one.
    EXPECT_EQ(stored.find("text="), std::string::npos) << stored;
}

TEST_F(Prompts, TheWindowStateNeverBringsATextBack)
{
    // A prompt answered once saves its window; the next one still starts from the caller's text.
    std::string stateFile;
    Arm({[&] { stateFile = OpenPrompt()->GetStateFileName().ToUTF8(); }, Type(u"typed before"), Key(VkEnter)});
    KString text("first");
    ASSERT_TRUE(KEditTextDialog::AskText(Info("Name:"), text, true, main, KString(), nullptr, false));
    ASSERT_TRUE(std::filesystem::exists(stateFile));
    EXPECT_EQ(ReadFile(stateFile).find("typed before"), std::string::npos);

    // A state file with a text for the edit (an older program wrote it, or a user) changes nothing.
    {
        // Truncating replaces what the first prompt saved. The stream is closed at the end of the
        // block, so the content is on disk before the next prompt opens.
        std::ofstream out(stateFile, std::ios::binary | std::ios::trunc);
        out << R"(<?xml version="1.0" encoding="utf-8"?><ControlState><Editor text="stale"/></ControlState>)";
    }
    std::u16string shown;
    int32_t first = -1, last = -1;
    Arm({[&] {
             // Read as the first step, when the prompt is open and nothing has been typed, so
             // "stale" would show up here if the stored text were applied.
             shown = U16(OpenPrompt()->GetEditor()->GetText());
             OpenPrompt()->GetEditor()->GetSelectionRange(first, last);
         },
         Key(VkEnter)});
    KString callers("caller's");
    ASSERT_TRUE(KEditTextDialog::AskText(Info("Name:"), callers, true, main, KString(), nullptr, false));
    EXPECT_EQ(shown, u"caller's");
    EXPECT_EQ(first, 0);
    // "caller's" has eight characters, so the last selected index is 7.
    EXPECT_EQ(last, 7) << "still wholly selected";
    EXPECT_EQ(U16(callers), u"caller's");
}

// ---------------------------------------------------------------- the keyboard seam

struct KeyboardCall
{
    KControl* parent = nullptr;
    std::string id;
    KEdit* edit = nullptr;
    const KCharFilter::Interface* filter = nullptr;
    bool multiLine = false;
};
// Global because the factory is installed as a plain function pointer, which has no place for an
// object of the test's.
std::vector<KeyboardCall> gKeyboardCalls;

// Stands in for a real keyboard with a static control. It is created as a child of the given
// parent under the given id, which is how Find can reach it in the dialog later.
KControl* MakeKeyboard(KControl* parent, const KString& id, KEdit* edit, const KCharFilter::Interface* filter,
                       bool multiLine)
{
    gKeyboardCalls.push_back({parent, id.ToUTF8(), edit, filter, multiLine});
    auto* keyboard = new KStatic(parent, id, KContentDataRef(KString("keys"), 24), true);
    // The height of 30 is what the test's lower bound on the keyboard's effective height relies
    // on.
    keyboard->SetMinimalClientSize(100, 30);
    return keyboard;
}

TEST_F(Prompts, AnInstalledKeyboardSitsBetweenTheEditAndTheButtons)
{
    // SetKeyboardFactory returns the factory it replaces: null here shows that none was installed
    // before, and the call at the end of the test checks that ours was still in place while
    // removing it. Other tests expect prompts without a keyboard.
    ASSERT_EQ(KEditTextDialog::SetKeyboardFactory(&MakeKeyboard), nullptr);
    for (bool multiLine : {false, true})
    {
        SCOPED_TRACE(multiLine ? "multi-line" : "single line");
        // Emptied for each prompt, so a size of 1 means that this very dialog called the factory
        // exactly once.
        gKeyboardCalls.clear();
        TextListener listener;
        std::unique_ptr<KEditTextDialog> dialog(
            multiLine
                ? KEditTextDialog::ShowMultiLineTextPrompt(Info("Text:"), KString(), &listener, &TextListener::Entered,
                                                           true, main, KString(), KCharFilter::IntegerFilter, false)
                : KEditTextDialog::ShowTextPrompt(Info("Text:"), KString(), &listener, &TextListener::Entered, true,
                                                  main, KString(), KCharFilter::IntegerFilter, false));
        ASSERT_NE(dialog, nullptr);
        Pump();
        ASSERT_EQ(gKeyboardCalls.size(), 1u);
        const KeyboardCall& call = gKeyboardCalls[0];
        EXPECT_EQ(call.parent, dialog.get());
        EXPECT_EQ(call.id, "Keyboard");
        EXPECT_EQ(call.edit, dialog->GetEditor());
        EXPECT_EQ(call.filter, KCharFilter::IntegerFilter);
        EXPECT_EQ(call.multiLine, multiLine);
        KControl* keyboard = dialog->GetKeyboard();
        ASSERT_NE(keyboard, nullptr);
        EXPECT_EQ(Find(dialog.get(), "Keyboard"), keyboard);
        KEdit* editor = dialog->GetEditor();
        // Together the two position checks fix the order from top to bottom: the edit ends at or
        // above the keyboard's top, and the keyboard ends at or above the Ok button's top.
        EXPECT_GE(keyboard->GetWindowPositionY(), editor->GetWindowPositionY() + editor->GetEffectiveHeight());
        EXPECT_LE(keyboard->GetWindowPositionY() + keyboard->GetEffectiveHeight(),
                  dialog->GetOkButton()->GetWindowPositionY());
        EXPECT_GE(keyboard->GetEffectiveHeight(), 30);
        if (multiLine)
        {
            EXPECT_EQ(keyboard->GetLayoutRatioY(), 0);
        }
        dialog->Close(2);
        Pump();
    }
    EXPECT_EQ(KEditTextDialog::SetKeyboardFactory(nullptr), &MakeKeyboard);
}

// ---------------------------------------------------------------- nested modal loops

// A window control whose timer's ticks run a handler.
class Ticking : public KControl
{
public:
    using KControl::KControl;
    void OnTimer() override
    {
        // Counted before the handler runs, so the first tick is number 1 and 0 can mean "no tick
        // yet" in the test. The handler is optional, and calling an empty std::function would
        // throw.
        ++ticks;
        if (onTick)
            onTick(ticks);
    }
    int ticks = 0;
    std::function<void(int)> onTick;
};

// Asks from inside the click handler of a modal window's button, and keeps the order of returns.
class Asker : public KEventTarget
{
public:
    void Clicked(KOnClickParams*)
    {
        KString text("inner");
        // The call blocks inside the click handler until the prompt is closed. The entry below is
        // therefore written when the inner loop has ended, while the outer window's loop is still
        // waiting for this handler to return.
        const bool answered = KEditTextDialog::AskText(Info("Inner:"), text, true, owner, KString(), nullptr, false);
        order.push_back(std::string("prompt returned ") + (answered ? "true " : "false ") + text.ToUTF8());
    }
    void Posted(KOnNotifyParams*) { ++posted; }
    KControl* owner = nullptr;
    std::vector<std::string> order;
    int posted = 0;
};

TEST_F(Prompts, APromptOpenedInsideAnotherModalWindowEndsFirstAndServesTheRest)
{
    // The timer belongs to the main window, which is neither the prompt nor its owner, so a tick
    // proves that the running modal loop serves windows outside its own.
    auto* ticking = new Ticking(main, KString("ticking"));
    Relayout();

    KWindow outer(main, KString("Outer"), KString("Outer"), 1);
    auto* ask = new KButton(&outer, KString("ask"), KContentDataRef(KString("Ask"), 24));
    // Makes Enter in the outer window press this button, which is how the script opens the prompt.
    ask->SetDefault();
    Asker asker;
    asker.owner = &outer;
    ask->OnButtonClick().AddHandler(&asker, &Asker::Clicked);
    KEvent<KOnNotifyParams> posted;
    posted.AddHandler(&asker, &Asker::Posted);

    // The script opens the prompt from the outer window and posts an event inside the inner
    // loop; from then on the main window's timer drives: a timer message comes only when nothing
    // else is queued, so each tick is proof that the loop then running serves other windows.
    KControl* promptOwner = nullptr;
    bool outerOpenDuring = false;
    int postedAtFirstTick = -1, tickInPrompt = 0, tickInOuter = 0;
    // Works in two phases, each acting once. The first tick with a prompt open types the text and
    // presses Enter; the first tick after the prompt has gone, with the outer window still shown,
    // presses Escape. tickInPrompt and tickInOuter record those ticks and keep the keys from being
    // sent twice.
    ticking->onTick = [&](int tick) {
        headless->AdvanceTime(10);  // the next tick falls due
        if (KEditTextDialog* prompt = OpenPrompt())
        {
            if (tickInPrompt == 0)
            {
                tickInPrompt = tick;
                // Taken before the keys go out, so it tells whether the posted event had already
                // run inside the prompt's loop and not after it.
                postedAtFirstTick = asker.posted;
                headless->Key(VkPacket, true, u"typed inside");
                headless->Key(VkPacket, false);
                headless->Key(VkEnter, true);
                headless->Key(VkEnter, false);
            }
            else if (tick > 20)
                headless->PostMessage(system->GetHandle(prompt), KWin::WM_CLOSE, 0, 0);
        }
        else if (outer.GetShownFlag())
        {
            if (tickInOuter == 0)
            {
                tickInOuter = tick;
                asker.order.push_back("outer still open");
                headless->Key(VkEscape, true);
                headless->Key(VkEscape, false);
            }
            else if (tick > 40)
                headless->PostMessage(system->GetHandle(&outer), KWin::WM_CLOSE, 0, 0);
        }
    };
    bool promptWanted = false;
    script->Start({[&] {
                       // Enter in the outer window clicks its default button, whose handler asks.
                       headless->Key(VkEnter, true);
                       headless->Key(VkEnter, false);
                       // Switches the condition given to the script below. Up to here it holds
                       // when the outer window is shown without a prompt; from now on it holds
                       // when a prompt is open, which the next step needs because it uses
                       // OpenPrompt() without a check.
                       promptWanted = true;
                   },
                   [&] {
                       promptOwner = OpenPrompt()->GetOwnerWindow();
                       outerOpenDuring = outer.GetShownFlag();
                       KOnNotifyParams record;
                       // Posted while the prompt's loop is running, so that loop has to deliver
                       // it; the count seen at the first tick shows whether it did.
                       posted.Post(KGetEventProcessor(), record);
                       ticking->StartTimer(10);
                       // 20 ms go past the timer's 10 ms period, so the first tick is due at once.
                       // After that each tick moves the clock on by another 10 ms to bring about
                       // the next one.
                       headless->AdvanceTime(20);
                   }},
                  nullptr, [&] {
                      return promptWanted ? OpenPrompt() != nullptr : outer.GetShownFlag() && OpenPrompt() == nullptr;
                  });
    const int32_t result = outer.ShowModal(main);
    // The tick handler refers to local variables of this test, while the control hangs on the main
    // window, so the ticks must end before those variables do.
    ticking->StopTimer();
    asker.order.push_back("outer returned " + std::to_string(result));

    // The nesting in three entries: the prompt answers first, then the outer window is found still
    // open, and last it returns 2, the result of the Escape.
    const std::vector<std::string> expected = {"prompt returned true typed inside", "outer still open",
                                               "outer returned 2"};
    EXPECT_EQ(asker.order, expected);
    EXPECT_EQ(promptOwner, &outer);
    EXPECT_TRUE(outerOpenDuring);
    // The very first tick arrived with the prompt still open.
    EXPECT_EQ(tickInPrompt, 1) << "the inner loop serves the timers of other windows";
    EXPECT_EQ(postedAtFirstTick, 1) << "and the events posted meanwhile";
    EXPECT_GT(tickInOuter, tickInPrompt) << "the outer loop takes over again";
}

// ---------------------------------------------------------------- nobody sees the windows

TEST_F(Prompts, AManagerNoUserSeesNeverWaits)
{
    windows->SetUnattended(true);
    // Nothing may open; a prompt that did would be closed by the script and the test fail.
    bool opened = false;
    Arm({[&] { opened = OpenPrompt() != nullptr; }}, [] { return true; });
    ::testing::internal::CaptureStderr();
    KString text("secret text");
    EXPECT_FALSE(
        KEditTextDialog::AskText(Info("Password of the account:"), text, true, main, KString(), nullptr, true));
    TextListener listener;
    // Kept as a plain pointer because null is the expected result: the modeless call creates no
    // dialog that would have to be deleted.
    KEditTextDialog* prompt =
        KEditTextDialog::ShowTextPrompt(Info("New value:"), KString("typed"), &listener, &TextListener::Entered, true,
                                        main, KString("Value"), nullptr, false);
    const std::string told = ::testing::internal::GetCapturedStderr();
    Pump();
    EXPECT_EQ(U16(text), u"secret text");
    EXPECT_EQ(prompt, nullptr);
    EXPECT_EQ(CountPrompts(), 0);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(listener.texts.empty());
    EXPECT_NE(told.find("Password of the account:"), std::string::npos) << told;
    // The caption, when there is one, comes before the info text. The first prompt had none, so
    // only its info is looked for.
    EXPECT_NE(told.find("Value: New value:"), std::string::npos) << told;
    // The two starting texts, "secret text" and "typed", share no word with the infos or the
    // caption, so finding one of them could only mean that a prompt's content was written out.
    EXPECT_EQ(told.find("secret"), std::string::npos) << "the text is never told: " << told;
    EXPECT_EQ(told.find("typed"), std::string::npos) << told;
}

// ---------------------------------------------------------------- what it looks like

TEST_F(Prompts, Picture)
{
    // The prompt as it first opens, placed by no saved state (earlier tests of the program may
    // have left one).
    {
        // This prompt is constructed only to learn the name of its state file and is never shown.
        // It is gone at the end of the block, before the pictured one is created. Removing a file
        // that does not exist is no error.
        KEditTextDialog probe(main, KContentDataRef(), KString(), false, KString(), nullptr, false, false);
        std::filesystem::remove(probe.GetStateFileName().ToUTF8());
    }
    TextListener listener;
    std::unique_ptr<KEditTextDialog> dialog(KEditTextDialog::ShowTextPrompt(Info("Enter new value"), KString("12.5"),
                                                                            &listener, &TextListener::Entered, true,
                                                                            main, KString(), nullptr, false));
    ASSERT_NE(dialog, nullptr);
    Pump();
    // The caret's blink phase is off after one period: the picture is the same on every run.
    Advance(KEdit::BlinkPeriodMs);
    KBitmap shown = Shown(dialog.get());
    KTestPictures::Check(shown, "prompts", "value-prompt");
}

}  // namespace
