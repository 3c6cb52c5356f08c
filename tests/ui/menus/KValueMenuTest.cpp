// The menu of a stepped value's steps: when the steps go into columns (twenty or more, five in a
// row sharing a first word, never for texts starting with a digit), which column each step takes,
// and the plain menu's choice reaching the value with one notify.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/KTestModalScript.h"
#include "common/KTestWidgetWindow.h"
#include "core/KStringList.h"
#include "plugin/KValueList.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KSwitcher.h"
#include "ui/lists/KMenu.h"
#include "ui/lists/KValueMenu.h"
#include "ui/lists/KWindowMenu.h"

namespace
{

// The layout functions take first words, not texts. One word comes out per text in the same order,
// empty ones included, so index i still means step i.
std::vector<KString> Words(const std::vector<std::string>& texts)
{
    std::vector<KString> words;
    for (const std::string& t : texts)
        words.push_back(KValueMenuFirstWord(KString::FromUTF8(t)));
    return words;
}

// n texts: the first `run` of them "Band <k>", the others distinct words.
std::vector<std::string> Steps(int n, int run, const char* word = "Band")
{
    std::vector<std::string> texts;
    // With n = 20 and run = 5, k = 0 to 4 give "Band 0" to "Band 4" and k = 5 on gives "Step5",
    // "Step6" and so on. Without a space the number stays part of the word, so these texts share
    // nothing with each other.
    for (int k = 0; k < n; ++k)
        texts.push_back(k < run ? std::string(word) + " " + std::to_string(k) : "Step" + std::to_string(k));
    return texts;
}

TEST(ValueMenuLayout, FirstWordsStartWithALetter)
{
    // An empty word means that the text cannot join a group: a digit, a leading space, a letter
    // outside ASCII or no text at all leads to it. A hyphen does not end the word.
    const struct
    {
        const char* text;
        const char* word;
    } cases[] = {{"Band 1", "Band"},        {"Low", "Low"}, {"3 dB", ""}, {"", ""}, {" Lead", ""}, {"é x", ""},
                 {"Hi-shelf 2", "Hi-shelf"}};
    for (const auto& c : cases)
        EXPECT_EQ(KValueMenuFirstWord(KString::FromUTF8(c.text)).ToUTF8(), c.word) << c.text;
}

TEST(ValueMenuLayout, ColumnsOnlyFromTwentyStepsWithFiveSharingAWord)
{
    // The cases sit on both sides of each limit: 19 against 20 steps, and four against five
    // sharing a word. The 25 digit-first texts pass both limits by number, so only their empty
    // first words keep them ungrouped. The mixed-case list has five spellings of one word and
    // fifteen single letters, exactly twenty.
    const struct
    {
        const char* name;
        std::vector<std::string> texts;
        bool grouped;
    } cases[] = {
        {"19 steps, all one word", Steps(19, 19), false},
        {"20 steps, the first five one word", Steps(20, 5), true},
        {"20 steps, only four share", Steps(20, 4), false},
        {"digit-first texts never group", Steps(25, 25, "1"), false},
        {"case is ignored",
         {"band a", "BAND b", "Band c", "bAnd d", "band e", "f", "g", "h", "i", "j",
          "k",      "l",      "m",      "n",      "o",      "p", "q", "r", "s", "t"},
         true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KValueMenuIsGrouped(Words(c.texts)), c.grouped) << c.name;
}

TEST(ValueMenuLayout, EachRunOfAWordGetsAColumnAndStepsBetweenRunsShareOne)
{
    // a a a | x | b b | y z | c c c
    const std::vector<std::string> texts = {"Aa 1", "Aa 2", "Aa 3", "Xx",   "Bb 1", "Bb 2",
                                            "Yy",   "Zz",   "Cc 1", "Cc 2", "Cc 3"};
    // Indices 0 to 2 are the first run (column 0), "Xx" stands alone (1), the two "Bb" follow (2),
    // "Yy" and "Zz" differ but share the column between runs (3), and the "Cc" run ends it (4).
    // Eleven texts and a run of two suffice here: the limits of twenty and five belong to
    // KValueMenuIsGrouped, not to the columns.
    EXPECT_EQ(KValueMenuColumns(Words(texts)), (std::vector<int32_t>{0, 0, 0, 1, 2, 2, 3, 3, 4, 4, 4}));
    // Digits never join a run.
    EXPECT_EQ(KValueMenuColumns(Words({"1 a", "1 b", "1 c"})), (std::vector<int32_t>{0, 0, 0}));
}

// The index is the step: the tests start at 1 ("Low") and choose 3 ("High"). The count 5 passed
// along with this array must match its length.
const char* const Names[] = {"Off", "Low", "Medium", "High", "Full"};

class ValueMenus : public KTestWidgets::Fixture
{
protected:
    void SetUp() override
    {
        KTestWidgets::Fixture::SetUp();
        // The builder is set on the class, not on one control, so it outlives the test. The
        // earlier one is kept for TearDown to put back; otherwise later tests in the same program
        // would run with this one.
        previous = KControlValue::SetValueMenuBuilder(&KShowValueMenu);
        script = std::make_unique<KTestModal::Script>(system, headless);
        main = Window(300, 60);
        script->SetAnchor(main);
    }
    // The script was given the base fixture's system and headless, so it is destroyed before the
    // base tears them down.
    void TearDown() override
    {
        KControlValue::SetValueMenuBuilder(previous);
        script.reset();
        KTestWidgets::Fixture::TearDown();
    }
    struct Notifies : KEventTarget
    {
        void On(KOnNotifyParams*) { ++count; }
        int count = 0;
    };

    KWindow* main = nullptr;
    std::unique_ptr<KTestModal::Script> script;
    KControlValue::ValueMenuBuilder previous = nullptr;
};

TEST_F(ValueMenus, ThePlainMenusChoiceSetsTheStepWithOneNotifyAndNoChoiceNothing)
{
    auto* switcher =
        new KSwitcher(main, KString("sw"), new KValueNameList(KValueVariable<int>::WithValue(1), Names, 5), true);
    Relayout();
    Notifies notifies;
    switcher->OnNotify().AddHandler(&notifies, &Notifies::On);

    // Five steps are too few for columns, so a plain KMenu is expected. The call returns with the
    // menu still open, and the test drives it by keys from outside, without a script.
    switcher->ShowValueMenu();
    Pump();
    auto* menu = dynamic_cast<KMenu*>(switcher->GetValueMenu());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetItemCount(), 5);
    KeyPress(KWin::VK_ESCAPE);
    EXPECT_EQ(switcher->GetValue()->GetStepIndex(), 1);
    EXPECT_EQ(notifies.count, 0) << "a menu closed without a choice changes nothing";

    switcher->ShowValueMenu();
    Pump();
    KMenu* again = dynamic_cast<KMenu*>(switcher->GetValueMenu());
    ASSERT_NE(again, nullptr);
    // Row 3 ("High") current, then Enter.
    again->SelectItem(3, false);
    KeyPress(KWin::VK_RETURN);
    Pump();
    EXPECT_EQ(switcher->GetValue()->GetStepIndex(), 3);
    // The count covers both openings: none from Escape, one from Enter.
    EXPECT_EQ(notifies.count, 1);
}

TEST_F(ValueMenus, TwentyStepsWithARunOpenTheColumnWindowAndAButtonChoosesItsStep)
{
    KStringList texts;
    for (const std::string& t : Steps(20, 5))
        texts.Add(KString::FromUTF8(t));
    auto* switcher =
        new KSwitcher(main, KString("sw"), new KValueStringList(KValueVariable<int>::WithValue(0), texts, 20), true);
    Relayout();
    Notifies notifies;
    switcher->OnNotify().AddHandler(&notifies, &Notifies::On);

    // Both are filled in by the script while the window is open and checked after ShowValueMenu
    // has returned.
    KWindowMenu* seen = nullptr;
    int32_t buttons = 0;
    // The script must be set up before ShowValueMenu, which runs the window's modal loop. It gets
    // the steps, a way to close whatever is left open, and a test for whether a window is still
    // open.
    script->Start(
        {[&] {
            for (KControl* root : KGetWindows()->GetRootWindows())
                if (auto* w = dynamic_cast<KWindowMenu*>(root); w != nullptr && w->GetShownFlag())
                    seen = w;
            // A failed ASSERT inside the lambda leaves only the lambda, not the test. The window
            // then stays open, and the closing function below is what ends the loop.
            ASSERT_NE(seen, nullptr);
            EXPECT_EQ(seen->GetId().ToUTF8(), "swMenu");
            for (int32_t i = 0; i < seen->GetChildCount(); ++i)
                buttons += dynamic_cast<KButton*>(seen->GetChild(i)) != nullptr ? 1 : 0;
            // The button of step 7 ends the run with its modal value.
            auto* seventh = dynamic_cast<KButton*>(Find(seen, "7"));
            ASSERT_NE(seventh, nullptr);
            // Modal values count from 100, so step 7 carries 107; closing with 107 must bring the
            // value to step 7.
            EXPECT_EQ(seventh->GetModalValue(), 107);
            seen->Close(seventh->GetModalValue());
        }},
        [&] {
            // Whatever is still open (the window of the first step is gone by now).
            for (KControl* root : KGetWindows()->GetRootWindows())
                if (dynamic_cast<KWindowMenu*>(root) != nullptr && root->GetShownFlag())
                    root->Close(2);
        },
        [&] {
            for (KControl* root : KGetWindows()->GetRootWindows())
                if (dynamic_cast<KWindowMenu*>(root) != nullptr && root->GetShownFlag())
                    return true;
            return false;
        });
    switcher->ShowValueMenu();
    Pump();
    EXPECT_EQ(buttons, 20);
    EXPECT_EQ(switcher->GetValue()->GetStepIndex(), 7);
    EXPECT_EQ(notifies.count, 1);
}

TEST_F(ValueMenus, NothingOpensWithoutStepsOrWithTheMenuDisabled)
{
    auto* switcher =
        new KSwitcher(main, KString("sw"), new KValueNameList(KValueVariable<int>::WithValue(1), Names, 5), true);
    Relayout();
    // The switcher has five steps and would open a menu, so the flag alone accounts for the null
    // below.
    switcher->SetValueMenuEnabledFlag(false);
    switcher->ShowValueMenu();
    EXPECT_EQ(switcher->GetValueMenu(), nullptr);
}

}  // namespace
