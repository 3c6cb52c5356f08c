// The value entry of the value controls: Shift and a click on a knob bound to a host parameter
// open a prompt with the value's text; the typed text sets the parameter in one edit, a text that
// does not parse keeps it and still notifies once; the maximum value's entry; one prompt at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/KAudioPluginTestDoubles.h"
#include "plugin/KParameterValue.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KKnob.h"
#include "ui/controls/KParameterControlBinding.h"
#include "ui/controls/KStatic.h"
#include "ui/prompts/KPromptsTestSupport.h"
#include "ui/values/KValuesTestSupport.h"
#include "ui/window/KWindows.h"

namespace
{

using namespace KPromptsTest;
using KAudioPluginTest::TestShell;

constexpr int32_t Gain = 0;  // the test effect's Float parameter, -24 .. 24 dB

// Records the host's gestures and values in arrival order: "begin 0", "perform 0", "end 0".
class GestureHost : public KAudioPluginTest::FakeHostAdapter
{
public:
    void SendAutomation(int32_t index, double value) override
    {
        FakeHostAdapter::SendAutomation(index, value);
        log.push_back("perform " + std::to_string(index));
    }
    void BeginEdit(int32_t index) override { log.push_back("begin " + std::to_string(index)); }
    void EndEdit(int32_t index) override { log.push_back("end " + std::to_string(index)); }
    std::vector<std::string> log;
};

class ValueEntry : public KPromptsTest::Fixture
{
protected:
    void SetUp() override
    {
        KPromptsTest::Fixture::SetUp();
        plugin.hostAdapter = &host;
        Load(R"(<w><top><knob id="gain"/></top></w>)");
        knob = dynamic_cast<KKnob*>(Find("gain"));
        ASSERT_NE(knob, nullptr);
        ASSERT_NE(bindings.Bind(knob, &plugin, Gain), nullptr);
        Relayout();
        recorder.Listen(knob);
    }
    void TearDown() override
    {
        bindings.Clear();
        plugin.hostAdapter = nullptr;
        KPromptsTest::Fixture::TearDown();
    }
    // Shift and a click on the knob's dial open its entry.
    void OpenEntry()
    {
        Click(knob->GetWindowPositionX() + knob->GetEffectiveWidth() / 4,
              knob->GetWindowPositionY() + knob->GetEffectiveHeight() / 2, KTestWidgets::Left, KTestWidgets::Shift);
    }

    TestShell plugin;
    GestureHost host;
    KParameterControlBindings bindings;
    KKnob* knob = nullptr;
    KValuesTest::Recorder recorder;
};

TEST_F(ValueEntry, TheEntryShowsTheValuesTextAndFilter)
{
    const std::u16string before = U16(plugin.GetParameterValueName(Gain));
    OpenEntry();
    KEditTextDialog* prompt = OpenPrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(knob->GetValueEntryDialog(), prompt);
    EXPECT_EQ(prompt->GetOwnerWindow(), main);
    ASSERT_NE(prompt->GetInfo(), nullptr);
    EXPECT_EQ(U16(prompt->GetInfo()->GetContent().GetText()), u"Enter new value");
    EXPECT_EQ(prompt->GetInfo()->GetContent()->textFormat, 24);
    EXPECT_EQ(U16(prompt->GetEditor()->GetText()), before);
    EXPECT_EQ(prompt->GetEditor()->GetFilter(), knob->GetValue()->GetCharFilter());
    EXPECT_EQ(prompt->GetEditor()->GetMaskChar(), 0);
    EXPECT_NE(prompt->GetCancelButton(), nullptr);
    EXPECT_EQ(prompt->GetCaptionType(), KCaptionTypeNone);
    EXPECT_TRUE(host.log.empty()) << "opening changes nothing";
}

TEST_F(ValueEntry, ATypedNumberSetsTheParameterInOneEdit)
{
    OpenEntry();
    ASSERT_NE(OpenPrompt(), nullptr);
    recorder.Take();
    TypeNow(u"3.5");
    KeyPress(VkEnter);
    EXPECT_EQ(OpenPrompt(), nullptr);
    EXPECT_NEAR(plugin.GetParameter(Gain), (3.5 + 24.0) / 48.0, 1e-9);
    const std::vector<std::string> edit = {"begin 0", "perform 0", "end 0"};
    EXPECT_EQ(host.log, edit);
    EXPECT_EQ(recorder.Take(), std::vector<std::string>{"notify"});
    EXPECT_EQ(U16(knob->GetContent().GetText()), U16(plugin.GetParameterValueName(Gain)));
    // The prompt stays with the knob until the next one replaces it.
    EXPECT_NE(knob->GetValueEntryDialog(), nullptr);
}

TEST_F(ValueEntry, AnUnreadableTextKeepsTheValueAndNotifiesOnce)
{
    const double before = plugin.GetParameter(Gain);
    OpenEntry();
    ASSERT_NE(OpenPrompt(), nullptr);
    recorder.Take();
    KeyPress(8);  // the selected text goes
    TypeNow(u"abc");
    KeyPress(VkEnter);
    EXPECT_EQ(plugin.GetParameter(Gain), before);
    EXPECT_EQ(recorder.Take(), std::vector<std::string>{"notify"});
}

TEST_F(ValueEntry, CancelChangesNothing)
{
    const double before = plugin.GetParameter(Gain);
    OpenEntry();
    ASSERT_NE(OpenPrompt(), nullptr);
    recorder.Take();
    TypeNow(u"12");
    KeyPress(VkEscape);
    EXPECT_EQ(OpenPrompt(), nullptr);
    EXPECT_EQ(plugin.GetParameter(Gain), before);
    EXPECT_TRUE(recorder.Take().empty());
    EXPECT_TRUE(host.log.empty());
}

TEST_F(ValueEntry, OnlyTheLastPromptStays)
{
    OpenEntry();
    KControl* first = knob->GetValueEntryDialog();
    ASSERT_NE(first, nullptr);
    // Window handles are never reused (the new prompt may take the old one's memory).
    const KWindowHandle firstWindow = system->GetHandle(first);
    KeyPress(VkEscape);
    // The pointer rests for a moment after a window was hidden.
    Advance(KWindows::QuietMilliseconds);
    OpenEntry();
    KControl* second = knob->GetValueEntryDialog();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(system->GetHandle(second), firstWindow);
    EXPECT_EQ(CountPrompts(), 1) << "the previous prompt was deleted";
    EXPECT_EQ(OpenPrompt(), second);
    // A second entry opened while the first is still open replaces it too.
    knob->OpenValueEntry(false);
    Pump();
    EXPECT_EQ(CountPrompts(), 1);
    EXPECT_EQ(OpenPrompt(), knob->GetValueEntryDialog());
    KeyPress(VkEscape);
}

TEST_F(ValueEntry, WithoutADisplayNothingOpens)
{
    windows->SetUnattended(true);
    ::testing::internal::CaptureStderr();
    OpenEntry();
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(CountPrompts(), 0);
    EXPECT_EQ(knob->GetValueEntryDialog(), nullptr);
    EXPECT_NE(told.find("Enter new value"), std::string::npos) << told;
}

// A range control over plain values: its maximum has an entry of its own.
class RangeEntry : public KPromptsTest::Fixture
{
protected:
    KControlValue* Make(bool withMaximum)
    {
        auto* control = new KControlValue(main, KString("range"), KValuesTest::MakeDouble(200), true,
                                          withMaximum ? KValuesTest::MakeDouble(400) : nullptr, true);
        Relayout();
        recorder.Listen(control);
        return control;
    }
    KValuesTest::Recorder recorder;
};

TEST_F(RangeEntry, TheMaximumValueHasAnEntryOfItsOwn)
{
    KControlValue* control = Make(true);
    control->OpenValueEntry(true);
    Pump();
    KEditTextDialog* prompt = OpenPrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(U16(prompt->GetInfo()->GetContent().GetText()), u"Enter new maximum value");
    EXPECT_EQ(U16(prompt->GetEditor()->GetText()), u"400");
    TypeNow(u"700");
    KeyPress(VkEnter);
    EXPECT_EQ(KValuesTest::ValueOf(control->GetMaxValue()), 700);
    EXPECT_EQ(KValuesTest::ValueOf(control->GetValue()), 200);
    EXPECT_EQ(recorder.Take(), std::vector<std::string>{"notify"});

    // The value's own entry sets the value alone.
    control->OpenValueEntry(false);
    Pump();
    ASSERT_NE(OpenPrompt(), nullptr);
    EXPECT_EQ(U16(OpenPrompt()->GetInfo()->GetContent().GetText()), u"Enter new value");
    EXPECT_EQ(U16(OpenPrompt()->GetEditor()->GetText()), u"200");
    TypeNow(u"300");
    KeyPress(VkEnter);
    EXPECT_EQ(KValuesTest::ValueOf(control->GetValue()), 300);
    EXPECT_EQ(KValuesTest::ValueOf(control->GetMaxValue()), 700);
    EXPECT_EQ(recorder.Take(), std::vector<std::string>{"notify"});
}

TEST_F(RangeEntry, AnEnteredValueBeyondTheRangeIsClamped)
{
    KControlValue* control = Make(false);
    for (const auto& [typed, kept] : {std::pair{u"5000", 1000.0}, std::pair{u"-3", 0.0}, std::pair{u"12.7", 12.7}})
    {
        control->OpenValueEntry(false);
        Pump();
        ASSERT_NE(OpenPrompt(), nullptr);
        TypeNow(typed);
        KeyPress(VkEnter);
        EXPECT_NEAR(KValuesTest::ValueOf(control->GetValue()), kept, 1e-9);
        EXPECT_EQ(recorder.Take(), std::vector<std::string>{"notify"});
    }
}

TEST_F(RangeEntry, WithoutAMaximumValueTheMaximumsEntryOpensNothing)
{
    KControlValue* control = Make(false);
    control->OpenValueEntry(true);
    Pump();
    EXPECT_EQ(CountPrompts(), 0);
    EXPECT_EQ(control->GetValueEntryDialog(), nullptr);
    // The value's entry still opens.
    control->OpenValueEntry(false);
    Pump();
    EXPECT_NE(OpenPrompt(), nullptr);
    KeyPress(VkEscape);
}

}  // namespace
