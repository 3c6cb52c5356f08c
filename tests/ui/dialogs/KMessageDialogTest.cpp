// The message windows: what each of the three functions shows (caption, picture, buttons), the
// text's format, the answers of the question to keys and clicks, the controls' own questions
// routed to it, and a manager no user sees, which never waits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/KTestModalScript.h"
#include "common/KTestWidgetWindow.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/controls/KStatic.h"
#include "ui/lists/KMessageDialogWindow.h"
#include "ui/window/style/KStyleNames.h"

namespace
{

// What a step saw of the open message window.
struct Seen
{
    // Stays false when the step finds no window or never runs; the other members then keep their
    // defaults, with -1 for "nothing seen".
    bool open = false;
    std::string caption;
    int32_t picture = -1;
    int32_t textFormat = -1;
    // The three lists run in parallel: entry i of each describes button i, and focused is an index
    // into them.
    std::vector<std::string> buttonTexts;
    std::vector<int32_t> buttonIcons;
    std::vector<int32_t> buttonResults;
    int32_t focused = -1;
};

// The functions under test return only when their window is closed, so a test arms its steps first
// and then makes the call. The steps run while the call waits, and the results are checked after
// it returns.
class MessageDialogs : public KTestWidgets::Fixture
{
protected:
    void SetUp() override
    {
        KTestWidgets::Fixture::SetUp();
        // Before the window: a window keeps the procedure it was made with.
        script = std::make_unique<KTestModal::Script>(system, headless);
        main = Window(600, 400);
        script->SetAnchor(main);
    }
    void TearDown() override
    {
        script.reset();
        // The handlers are global, and one test installs the real windows in them. Without this
        // they would stay installed for later tests, and the check that the controls' questions
        // show nothing beforehand would depend on the test order.
        KSetQuestionHandler(nullptr);
        KSetErrorDialogHandler(nullptr);
        KTestWidgets::Fixture::TearDown();
    }

    // Finds the window among the roots, since the functions hand out no pointer to it. One that
    // exists but is not shown does not count, and the result is null when there is none.
    static KMessageDialogWindow* OpenDialog()
    {
        for (KControl* root : KGetWindows()->GetRootWindows())
            if (auto* dialog = dynamic_cast<KMessageDialogWindow*>(root); dialog != nullptr && dialog->GetShownFlag())
                return dialog;
        return nullptr;
    }
    // The steps, then a close of whatever is still open.
    void Arm(std::vector<std::function<void()>> steps)
    {
        // Start takes the steps, the action after the last one and the condition to wait for. The
        // closing action lets a test that merely looks come to an end; for a question it counts as
        // no.
        script->Start(
            std::move(steps),
            [this] {
                if (KMessageDialogWindow* dialog = OpenDialog())
                    headless->PostMessage(system->GetHandle(dialog), KWin::WM_CLOSE, 0, 0);
            },
            [this] { return waitForDialog ? OpenDialog() != nullptr : true; });
    }
    // The step writes through a reference, so the Seen must be declared before the steps are armed
    // and live until they have run.
    std::function<void()> Look(Seen& seen)
    {
        return [&seen] {
            KMessageDialogWindow* dialog = OpenDialog();
            seen.open = dialog != nullptr;
            if (dialog == nullptr)
                return;
            seen.caption = dialog->GetCaption().ToUTF8();
            const KContentDataRef& picture = dialog->GetImage()->GetContent();
            // The number is recorded just for a standard bitmap; another kind of picture reads as
            // -1, so its number cannot be mistaken for a standard one.
            seen.picture = picture->pictureKind == KContentData::PictureStdBitmap ? picture->pictureNumber : -1;
            seen.textFormat = dialog->GetInfo()->GetContent()->textFormat;
            for (int32_t i = 0; i < dialog->GetButtonCount(); ++i)
            {
                KButton* button = dialog->GetButton(i);
                const KContentDataRef& content = button->GetContent();
                seen.buttonTexts.push_back(content.GetText().ToUTF8());
                seen.buttonIcons.push_back(content->pictureKind == KContentData::PictureStdIcon ? content->pictureNumber
                                                                                                : -1);
                seen.buttonResults.push_back(button->GetModalValue());
                if (dialog->GetFocusedControl() == button)
                    seen.focused = i;
            }
        };
    }
    // Press and release go into one step, and the key is copied because the step runs after this
    // function has returned.
    std::function<void()> Key(uint32_t key)
    {
        return [this, key] {
            headless->Key(key, true);
            headless->Key(key, false);
        };
    }

    KWindow* main = nullptr;
    std::unique_ptr<KTestModal::Script> script;
    // Off where no window is expected to open.
    bool waitForDialog = true;
};

TEST_F(MessageDialogs, EachFunctionShowsItsCaptionPictureAndButtons)
{
    // An empty caption gives the function's own default, and a given one replaces it. A single
    // button has the result 1, while the question's buttons have 3 for yes and 4 for no. An empty
    // text marks a button that shows its icon alone.
    const struct
    {
        const char* name;
        const char* caption;  // given
        const char* shown;
        int32_t picture;
        std::vector<std::string> texts;
        std::vector<int32_t> icons;
        std::vector<int32_t> results;
    } cases[] = {
        {"information", "", "Information", KStdBitmapNotice, {""}, {KStdIconOk}, {1}},
        {"information", "Saved", "Saved", KStdBitmapNotice, {""}, {KStdIconOk}, {1}},
        {"error", "", "Error", KStdBitmapExclamation, {"Close"}, {KStdIconClose}, {1}},
        {"question", "", "Question", KStdBitmapQuestion, {"Yes", "No"}, {KStdIconOk, KStdIconClose}, {3, 4}},
        {"question",
         "Overwrite?",
         "Overwrite?",
         KStdBitmapQuestion,
         {"Yes", "No"},
         {KStdIconOk, KStdIconClose},
         {3, 4}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " '" + c.caption + "'");
        Seen seen;
        // The step closes nothing itself; the closing action of Arm ends the call below.
        Arm({Look(seen)});
        const KContentDataRef text(KString("Something happened."), KContentDataRef::ValueDisplayWord);
        const KString caption = KString::FromUTF8(c.caption);
        if (std::string(c.name) == "information")
            KShowInformationDialog(text, main, caption);
        else if (std::string(c.name) == "error")
            KShowErrorDialog(text, main, caption);
        else
            KAskQuestion(text, main, true, caption);
        // Without an open window the members hold their defaults, and the comparisons below would
        // say nothing useful.
        ASSERT_TRUE(seen.open);
        EXPECT_EQ(seen.caption, c.shown);
        EXPECT_EQ(seen.picture, c.picture);
        EXPECT_EQ(seen.buttonTexts, c.texts);
        EXPECT_EQ(seen.buttonIcons, c.icons);
        EXPECT_EQ(seen.buttonResults, c.results);
        EXPECT_EQ(OpenDialog(), nullptr) << "the window is gone once the function returns";
    }
}

TEST_F(MessageDialogs, AMessageOfTheValueFormatIsShownInTheDefaultFormat)
{
    // Format 24 is shown as 8. The pair with 25 makes sure that the neighbouring format passes
    // unchanged, and the one with 8 that the default stays itself.
    for (const auto& [given, shown] : {std::pair{24, 8}, std::pair{25, 25}, std::pair{8, 8}})
    {
        SCOPED_TRACE(given);
        Seen seen;
        Arm({Look(seen)});
        KShowInformationDialog(KContentDataRef(KString("Done."), given), main, KString());
        EXPECT_EQ(seen.textFormat, shown);
    }
}

TEST_F(MessageDialogs, TheQuestionAnswersYesOnlyForYes)
{
    const struct
    {
        const char* name;
        bool yesIsDefault;
        std::vector<uint32_t> keys;
        bool answer;
        int32_t focused;
    } cases[] = {
        {"Enter with Yes the default", true, {KWin::VK_RETURN}, true, 0},
        {"Enter with No the default", false, {KWin::VK_RETURN}, false, 1},
        // Escape does not close it; the close after the steps then answers no.
        {"Escape", true, {KWin::VK_ESCAPE}, false, 0},
        {"Space on the focused No", false, {KWin::VK_SPACE}, false, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Seen seen, after;
        // The first look is taken before any key, so it records the focus the window opened with:
        // button 0 when yes is the default and button 1 when no is.
        std::vector<std::function<void()>> steps{Look(seen)};
        for (uint32_t key : c.keys)
            steps.push_back(Key(key));
        steps.push_back(Look(after));
        Arm(steps);
        EXPECT_EQ(KAskQuestion(KContentDataRef(KString("Sure?"), 24), main, c.yesIsDefault, KString()), c.answer);
        EXPECT_EQ(seen.focused, c.focused);
        // The second look is checked for Escape alone, as the other keys are meant to close the
        // window.
        if (std::string(c.name) == "Escape")
        {
            EXPECT_TRUE(after.open) << "Escape closed the question";
        }
    }
}

TEST_F(MessageDialogs, AClickOnYesAnswersYes)
{
    KWin::Point at{};
    // Time moves on first, and then move, press and release are separate steps, each carried out
    // on its own while the question is open.
    Arm({[this] { headless->AdvanceTime(500); },
         [this, &at] {
             // The window's pointer-input pause after opening is over: the button takes the click.
             KMessageDialogWindow* dialog = OpenDialog();
             // A failed ASSERT leaves just this step and not the test, which is enough to keep the
             // null pointer from being used below.
             ASSERT_NE(dialog, nullptr);
             KButton* yes = dialog->GetButton(0);
             KRect screen{0, 0, -1, -1};
             system->GetWindowRect(screen, dialog);
             // The button's position is relative to the window, so the window's screen corner is
             // added. With the window at 100 and a button at 20 that is 80 wide, x is 100 + 20 +
             // 40 = 160, the middle of the button.
             at = KWin::Point{screen.left + yes->GetWindowPositionX() + yes->GetEffectiveWidth() / 2,
                              screen.top + yes->GetWindowPositionY() + yes->GetEffectiveHeight() / 2};
             headless->MouseMove(at);
         },
         [this] { headless->MouseButton(KTestWidgets::Left, true); },
         [this] { headless->MouseButton(KTestWidgets::Left, false); }});
    // No is the default here, so a true answer can come only from the click on yes.
    EXPECT_TRUE(KAskQuestion(KContentDataRef(KString("Sure?"), 24), main, false, KString()));
}

TEST_F(MessageDialogs, TheControlsOwnQuestionsAndErrorsReachTheWindowsOnceInstalled)
{
    // Before: the controls' seam answers no and shows nothing.
    waitForDialog = false;
    Seen before;
    Arm({Look(before)});
    // This overload, taking a plain string, goes through the installed handler; with none it
    // returns false at once.
    EXPECT_FALSE(KAskQuestion(KString("Close?"), main, 1, KString()));
    // The call did not wait, so the armed step may not have run yet. Pumping gives it the chance
    // to look before the result is checked.
    Pump();
    EXPECT_FALSE(before.open);

    KInstallMessageDialogs();
    waitForDialog = true;
    Seen asked;
    // The look has to come before Enter, which closes the window. The 1 passed to the call makes
    // yes the default, so Enter answers true.
    Arm({Look(asked), Key(KWin::VK_RETURN)});
    EXPECT_TRUE(KAskQuestion(KString("Close?"), main, 1, KString()));
    EXPECT_EQ(asked.caption, "Question");

    Seen error;
    Arm({Look(error)});
    KShowErrorDialog(KString("It failed."), 8, main, KString());
    EXPECT_EQ(error.caption, "Error");
    EXPECT_EQ(error.buttonTexts, std::vector<std::string>{"Close"});
}

TEST_F(MessageDialogs, AManagerNoUserSeesNeverWaits)
{
    windows->SetUnattended(true);
    waitForDialog = false;
    Seen seen;
    Arm({Look(seen)});
    ::testing::internal::CaptureStderr();
    // Yes is the default and the answer is still false: without a user the question counts as
    // refused, whatever its default button.
    EXPECT_FALSE(KAskQuestion(KContentDataRef(KString("Really?"), 24), main, true, KString()));
    KShowErrorDialog(KContentDataRef(KString("It failed."), 24), main, KString("Load"));
    // Each call writes its caption, a colon and the message to stderr. The empty caption becomes
    // "Question", and the given "Load" replaces the error's default.
    const std::string told = ::testing::internal::GetCapturedStderr();
    Pump();
    EXPECT_FALSE(seen.open);
    EXPECT_NE(told.find("Question: Really?"), std::string::npos) << told;
    EXPECT_NE(told.find("Load: It failed."), std::string::npos) << told;
    // The checks above are all EXPECTs, which do not leave the test when they fail, so the manager
    // is set back even then.
    windows->SetUnattended(false);
}

}  // namespace
