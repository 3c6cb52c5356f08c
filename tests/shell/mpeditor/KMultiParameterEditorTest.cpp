// The multiparameter editor window on the product host over the real equalizer, in a headless
// window system: opened as a strip click opens it, driven by posted input where the user would
// click, checked against the live multiparameter: the bank highlight, target deletion, the number
// of banks, random banks, sorting, the "KelvaneMultiParameter" clipboard (names kept, bank counts
// clamped, damaged data refused with nothing changed), host gestures of the trackers, one window
// per multiparameter, bank values of a target without a parameter, a bank saved past targets
// without one, and the refused deletion of the last target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestEqualizerDisplay.h"
#include "common/KTestHome.h"
#include "common/KTestStandardError.h"
#include "common/KTestXML.h"
#include "core/KLock.h"
#include "io/KClipboard.h"
#include "io/KStartup.h"
#include "io/KXMLItem.h"
#include "plugin/KUnitText.h"
#include "shell/KAdapterMultiParameter.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterMultiParameterEditor.h"
#include "shell/KMultiParameterHostParameters.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KColorBox.h"
#include "ui/controls/KControlValue.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KSwitcher.h"
#include "ui/controls/KTracker.h"
#include "ui/lists/KMenu.h"
#include "ui/window/KWindows.h"

namespace
{

using Adapter = KAudioEffectPluginToAudioPluginAdapter;
using Editor = Adapter::MultiParameterEditor;
using KTestEqualizerDisplay::HostEdit;

std::vector<std::string> errorsShown;
void RecordError(const KString& message, int32_t, KControl*, const KString&)
{
    errorsShown.push_back(message.ToUTF8());
}

class MultiParameterEditorWindow : public KTestEqualizerDisplay::Fixture
{
protected:
    void SetUp() override
    {
        KTestEqualizerDisplay::Fixture::SetUp();
        product = static_cast<KKelvaneAudioEffectPlugin*>(plugin.get());
        errorsShown.clear();
        previousFactory = Adapter::SetMultiParameterEditorFactory(&Editor::Create);
        previousErrors = KSetErrorDialogHandler(&RecordError);
    }
    void TearDown() override
    {
        product->CloseEditorWindows();
        Pump();
        KSetErrorDialogHandler(previousErrors);
        Adapter::SetMultiParameterEditorFactory(previousFactory);
        KTestEqualizerDisplay::Fixture::TearDown();
    }

    KAdapterMultiParameter& MP(int32_t i)
    {
        auto* m = dynamic_cast<KAdapterMultiParameter*>(&product->multiParameters[i]);
        EXPECT_NE(m, nullptr);
        return *m;
    }
    int32_t IndexOf(const std::string& id) { return product->FindParameterByID(KString::FromUTF8(id)); }
    // The parameters the tests attach targets to: the bands' gains (continuous, so a value set
    // reads back as it was).
    int32_t P(int32_t n) { return BandParameter(n, 2); }
    std::string ParameterId(int32_t index) { return product->GetParameterID(index).ToUTF8(); }
    // Multiparameter i with targets on the parameters, each enabled, with its banks given.
    void MakeTargets(int32_t i, const std::vector<int32_t>& parameters,
                     const std::vector<std::vector<float>>& banks = {})
    {
        KMultiParameter& m = MP(i);
        // Attaching reads the parameter: the processing lock goes first, as everywhere.
        KScopedLock processing(product->processingLock);
        KScopedLock hold(KGetMultiParameterLock());
        for (size_t t = 0; t < parameters.size(); ++t)
        {
            KMultiParameterParameter* target = nullptr;
            if (t == 0)
                target = m.targets[0].get();
            else
            {
                m.AddTarget(std::make_unique<KMultiParameterParameter>());
                target = m.targets.back().get();
            }
            target->Attach(parameters[t], *m.host);
            target->parameterEnabled = true;
            if (t < banks.size())
                for (size_t b = 0; b < banks[t].size(); ++b)
                    target->banks[b] = banks[t][b];
        }
    }
    std::vector<std::string> TargetNames(int32_t i)
    {
        std::vector<std::string> names;
        for (int32_t t = 0; t < MP(i).GetTargetCount(); ++t)
            names.push_back(MP(i).GetTarget(t).ParameterName.ToUTF8());
        return names;
    }
    Editor* Open(int32_t i)
    {
        product->OpenMultiParameterEditor(i);
        Pump();
        auto* editor = dynamic_cast<Editor*>(product->GetOpenMultiParameterEditor(i));
        EXPECT_NE(editor, nullptr);
        if (editor != nullptr)
        {
            system->SetBounds(editor, KRect{0, 0, 899, 699});
            editor->RelayoutWindow();
            system->Activate(editor);
            // A new window takes no pointer input at first.
            headless->AdvanceTime(500);
            Pump();
        }
        return editor;
    }
    static int EditorsShown()
    {
        int n = 0;
        for (KControl* root : KGetWindows()->GetRootWindows())
            if (dynamic_cast<Editor*>(root) != nullptr && root->GetShownFlag())
                ++n;
        return n;
    }
    static KControl* Find(KControl* from, const std::string& id)
    {
        if (from == nullptr)
            return nullptr;
        if (from->GetId().ToUTF8() == id)
            return from;
        for (int32_t i = 0; i < from->GetChildCount(); ++i)
            if (KControl* found = Find(from->GetChild(i), id))
                return found;
        return nullptr;
    }
    // The caption's button made for a caption button description.
    static KControl* CaptionButtonOf(KControl* from, KCaptionButton* description)
    {
        if (from == nullptr)
            return nullptr;
        if (from->GetTags().FindAs<KCaptionButton>(KCaptionButton::LinkTag) == description)
            return from;
        for (int32_t i = 0; i < from->GetChildCount(); ++i)
            if (KControl* found = CaptionButtonOf(from->GetChild(i), description))
                return found;
        return nullptr;
    }
    // A click on a caption button: on the button the style made for it, or, with the tests' plain
    // style that draws no caption buttons, what that button's click fires.
    void ClickCaptionButton(KControl* window, KCaptionButton* description)
    {
        ASSERT_NE(description, nullptr);
        if (KControl* button = CaptionButtonOf(window, description))
        {
            ClickControl(button);
            return;
        }
        KOnItemParams<KCaptionButton*> record;
        record.item = description;
        record.sender = window;
        description->OnClick().Fire(record);
        Pump();
    }
    // A posted click in the middle of a control of an editor window.
    void ClickControl(KControl* control)
    {
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->IsReallyVisible()) << control->GetId().ToUTF8();
        const KWin::Point at{control->GetWindowPositionX() + control->GetEffectiveWidth() / 2,
                             control->GetWindowPositionY() + control->GetEffectiveHeight() / 2};
        headless->MouseMove(headless->ClientToScreen(system->GetHandle(control->GetRoot()), at));
        Pump();
        headless->MouseButton(KTestWidgets::Left, true);
        Pump();
        headless->MouseButton(KTestWidgets::Left, false);
        Pump();
    }
    // The button of a bank column ("Load", "Save", "Random", "Process").
    static KControl* BankButton(Editor* editor, int32_t bank, const std::string& id)
    {
        return Find(editor->GetBankColumn(bank), id);
    }
    void SetBanksMode(int32_t i, int32_t count)
    {
        MP(i).mode = KMultiParameter::BanksMode;
        MP(i).bankCount = count;
    }
    // The stored form of a multiparameter, to compare before and after.
    std::string Stored(int32_t i)
    {
        KXMLItem element(KString("MultiParameter"));
        KXMLStorage context(&element, 1);
        MP(i).Store(context);
        return KTestXML::Dump(element);
    }
    void PutClipboardText(const std::string& text)
    {
        KByteBufferRef bytes = KByteBufferRef::Create();
        bytes.Resize(static_cast<int32_t>(text.size()));
        std::copy(text.begin(), text.end(), bytes.Data());
        KClipboardPutData(KRegisterClipboardFormat(KString(KClipboardMultiParameter)), bytes);
    }
    // Hexadecimal text of n single-precision values.
    static std::string BankText(int32_t n, float value)
    {
        std::string text;
        uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        static const char digits[] = "0123456789ABCDEF";
        for (int32_t i = 0; i < n; ++i)
            for (int b = 0; b < 4; ++b)
            {
                const uint8_t byte = static_cast<uint8_t>(bits >> (8 * b));
                text += digits[byte >> 4];
                text += digits[byte & 15];
            }
        return text;
    }

    // Before the product host: its files and the windows' states go to a home of the test's own.
    KTestHome::PrivateHome home{KTestHome::MadeHome | KTestHome::MadeConfig};
    KKelvaneAudioEffectPlugin* product = nullptr;
    Adapter::MultiParameterEditorFactory previousFactory = nullptr;
    KErrorDialogHandler previousErrors = nullptr;
};

// ---------------------------------------------------------------- the window and its slot

TEST_F(MultiParameterEditorWindow, EachMultiParameterHasAtMostOneWindowAndClosingTheEditorClosesThemAll)
{
    Editor* first = Open(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetId().ToUTF8(), "MultiParameterEditor1");
    EXPECT_EQ(first->GetCaption().ToUTF8(), "Multiparameter 1");
    EXPECT_EQ(EditorsShown(), 1);
    // A second click replaces the window.
    Editor* second = Open(0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(EditorsShown(), 1);
    Open(2);
    EXPECT_EQ(EditorsShown(), 2);
    EXPECT_EQ(product->GetOpenMultiParameterEditor(2)->GetId().ToUTF8(), "MultiParameterEditor3");

    product->CloseEditorWindows();
    Pump();
    EXPECT_EQ(EditorsShown(), 0);
    for (int32_t i = 0; i < KMultiParameterSet::Count; ++i)
        EXPECT_EQ(product->GetOpenMultiParameterEditor(i), nullptr) << i;
}

// ---------------------------------------------------------------- the bank highlight

TEST_F(MultiParameterEditorWindow, TheBankBoxesAroundTheValueAreHighlightedByTheirShare)
{
    struct Case
    {
        int32_t banks;
        double value;
        std::vector<int32_t> levels;  // of boxes 0, 1, 2, 3
    } cases[] = {
        {3, 0.75, {0, 127, 128, 0}},                                 // x = 1.5: the half rounds up towards box 2
        {4, 1.0 / 3.0, {0, 255, 0, 0}}, {3, 1.0, {0, 0, 255, 0}},    // the last box alone: no box after it
        {2, 0.0, {255, 0, 0, 0}},       {4, 0.5, {0, 127, 128, 0}},  // x = 1.5 again
    };
    MakeTargets(0, {P(0)});
    SetBanksMode(0, 3);
    Editor* editor = Open(0);
    ASSERT_NE(editor, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.banks << " banks at " << c.value);
        MP(0).bankCount = c.banks;
        MP(0).SetValue(c.value);
        editor->ApplyMode();
        for (int32_t b = 0; b < 4; ++b)
            EXPECT_EQ(editor->GetHighlightLevel(b), c.levels[b]) << b;
        for (int32_t b = 4; b < KMultiParameter::MaxBankCount; ++b)
            EXPECT_EQ(editor->GetHighlightLevel(b), 0) << b;
        // An unlit box is plain black; lit ones show their level.
        for (int32_t b = 0; b < 4; ++b)
            EXPECT_EQ(editor->GetBankBox(b)->GetOwnColor() == 0xFF000000u, c.levels[b] == 0) << b;
    }
}

TEST_F(MultiParameterEditorWindow, TheHighlightFollowsTheHostAndATargetListReplacedBehindTheWindow)
{
    MakeTargets(0, {P(0)});
    SetBanksMode(0, 3);
    Editor* editor = Open(0);
    ASSERT_NE(editor, nullptr);
    const int32_t value = IndexOf("MultiParameter 1");
    ASSERT_GE(value, 0);
    product->SetParameter(value, 0.75, false);
    // What the plug-in's automation update thread posts.
    product->UpdateEditorParameters();
    Pump();
    EXPECT_EQ(editor->GetHighlightLevel(1), 127);
    EXPECT_EQ(editor->GetHighlightLevel(2), 128);

    // A reorder loads every multiparameter anew: the window shows the new records.
    MakeTargets(1, {P(4), P(5)});
    product->ReorderMultiParameter(1, 0);
    Pump();
    ASSERT_EQ(editor->GetTargetList()->GetItemCount(), 2);
    EXPECT_EQ(editor->GetTargetList()->GetItemText(1).ToUTF8(), ParameterId(P(5)));
}

TEST_F(MultiParameterEditorWindow, TargetRecordsReplacedBehindTheWindowAreNeverTouchedThroughItsControls)
{
    MakeTargets(0, {P(1), P(2), P(3)}, {{0.1f}, {0.2f}, {0.3f}});
    SetBanksMode(0, 4);
    Editor* editor = Open(0);
    ASSERT_NE(editor, nullptr);
    editor->SelectTarget(2);
    // A load as a host's state load makes it on the host's thread: every target record but the
    // first is new, and the window hears of it through the user-interface thread.
    KXMLItem element(KString("MultiParameter"));
    std::thread hostThread([&] {
        KXMLStorage store(&element, 1);
        MP(0).Store(store);
        KXMLStorage load(&element, 0);
        MP(0).Store(load);
    });
    hostThread.join();
    // Painted and edited before the window noticed: the old records are gone (ASan would see).
    Picture(editor);
    auto* invert = dynamic_cast<KCheckBox*>(Find(editor, "Invert"));
    ASSERT_NE(invert, nullptr);
    invert->Toggle();
    Pump();
    EXPECT_FALSE(MP(0).GetTarget(2).invert);
    editor->EnterBankValueText(2, 0, product->GetParameterValueNameFrom01(P(3), 0.9));
    Pump();
    EXPECT_NEAR(MP(0).GetTarget(2).banks[0], 0.9, 1e-2);  // by index, into the live record
    // The window reads the new records once the posted work ran.
    Pump();
    EXPECT_EQ(editor->GetTargetList()->GetItemCount(), 3);
    EXPECT_EQ(editor->GetSelectedTarget(), 2);
    invert->Toggle();
    Pump();
    EXPECT_TRUE(MP(0).GetTarget(2).invert);
}

TEST_F(MultiParameterEditorWindow, LoadingABankByItsButtonMovesTheValueAndTheHighlight)
{
    MakeTargets(0, {P(0)}, {{0.1f, 0.2f, 0.3f, 0.4f}});
    SetBanksMode(0, 4);
    Editor* editor = Open(0);
    ASSERT_NE(editor, nullptr);
    ClickControl(BankButton(editor, 2, "Load"));
    EXPECT_DOUBLE_EQ(MP(0).GetValue(), 2.0 / 3.0);
    EXPECT_EQ(editor->GetHighlightLevel(2), 255);
    EXPECT_NEAR(product->GetParameter(P(0)), 0.3, 1e-6);
}

TEST_F(MultiParameterEditorWindow, SavingABankByItsButtonSkipsTargetsWithoutAParameterAndKeepsTheirValues)
{
    // The middle target has no parameter: loaded with a name none has, or an index past the end
    // (a state of a build with more parameters). Its bank keeps what it held; the others take
    // their parameters' values.
    const int32_t missing[] = {-1, product->GetParameterCount(), 1 << 30};
    for (int32_t i = 0; i < 3; ++i)
    {
        const int32_t index = missing[i];
        SCOPED_TRACE(index);
        MakeTargets(i, {P(1), P(2), P(3)}, {{0.1f, 0.2f, 0.3f}, {0.4f, 0.45f, 0.5f}, {0.6f, 0.65f, 0.7f}});
        MP(i).GetTarget(1).parameterIndex = index;
        SetBanksMode(i, 4);
        product->SetParameter(P(1), 0.8, false);
        product->SetParameter(P(3), 0.15, false);
        const double first = product->GetParameter(P(1)), third = product->GetParameter(P(3));
        Editor* editor = Open(i);
        ASSERT_NE(editor, nullptr);
        ClickControl(BankButton(editor, 1, "Save"));

        ASSERT_EQ(MP(i).GetTargetCount(), 3);
        EXPECT_FLOAT_EQ(MP(i).GetTarget(0).banks[1], static_cast<float>(first));
        EXPECT_FLOAT_EQ(MP(i).GetTarget(1).banks[1], 0.45f);
        EXPECT_FLOAT_EQ(MP(i).GetTarget(2).banks[1], static_cast<float>(third));
        EXPECT_EQ(MP(i).GetTarget(1).parameterIndex, index);
        // Only the saved bank changed.
        EXPECT_FLOAT_EQ(MP(i).GetTarget(0).banks[0], 0.1f);
        EXPECT_FLOAT_EQ(MP(i).GetTarget(2).banks[2], 0.7f);
        // The columns show what was saved.
        EXPECT_EQ(editor->GetBankValueText(0, 1).ToUTF8(), product->GetParameterValueNameFrom01(P(1), first).ToUTF8());
        EXPECT_EQ(editor->GetBankValueText(1, 1).ToUTF8(), KFormatPercents(0.45f).ToUTF8());
        EXPECT_TRUE(errorsShown.empty());
        product->CloseEditorWindows();
        Pump();
    }
}

// ---------------------------------------------------------------- targets

TEST_F(MultiParameterEditorWindow, DeletingTheFirstOfThreeTargetsKeepsTheOtherTwoInOrderWithTheirBanks)
{
    const std::vector<int32_t> parameters = {P(1), P(2), P(3)};
    MakeTargets(0, parameters, {{0.1f, 0.11f}, {0.2f, 0.22f}, {0.3f, 0.33f}});
    const std::vector<std::string> before = TargetNames(0);
    Editor* editor = Open(0);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->GetSelectedTarget(), 0);
    ClickControl(Find(editor, "delete"));
    EXPECT_EQ(TargetNames(0), (std::vector<std::string>{before[1], before[2]}));
    EXPECT_FLOAT_EQ(MP(0).GetTarget(0).banks[0], 0.2f);
    EXPECT_FLOAT_EQ(MP(0).GetTarget(0).banks[1], 0.22f);
    EXPECT_FLOAT_EQ(MP(0).GetTarget(1).banks[1], 0.33f);
    // The list shows the same.
    ASSERT_EQ(editor->GetTargetList()->GetItemCount(), 2);
    EXPECT_EQ(editor->GetTargetList()->GetItemText(0).ToUTF8(), before[1]);
    EXPECT_EQ(editor->GetTargetList()->GetItemText(1).ToUTF8(), before[2]);

    // Deleting the selected later target removes just that one; the last one is refused.
    editor->SelectTarget(1);
    EXPECT_TRUE(editor->DeleteSelectedTarget());
    EXPECT_EQ(TargetNames(0), (std::vector<std::string>{before[1]}));
    EXPECT_EQ(editor->GetSelectedTarget(), 0);
    EXPECT_FALSE(editor->DeleteSelectedTarget());
    EXPECT_EQ(MP(0).GetTargetCount(), 1);
}

TEST_F(MultiParameterEditorWindow, DeletingTheOnlyTargetIsRefusedWithItsMessage)
{
    MakeTargets(0, {P(4)}, {{0.3f, 0.6f}});
    const std::string stored = Stored(0);
    Editor* editor = Open(0);
    ASSERT_NE(editor, nullptr);
    // Nobody sees the windows: the message goes to standard error, caption first.
    windows->SetUnattended(true);
    KTestStandardError::Capture standardError;
    ClickControl(Find(editor, "delete"));
    EXPECT_EQ(standardError.Take(), "Information: There must be at least one parameter for each modulator.\n");
    windows->SetUnattended(false);
    EXPECT_EQ(Stored(0), stored) << "the target and its banks stay";
    EXPECT_EQ(editor->GetTargetList()->GetItemCount(), 1);
    EXPECT_TRUE(errorsShown.empty());
}

TEST_F(MultiParameterEditorWindow, AnAddedTargetFollowsTheSelectionAndTheEnablingFollowsTheRangeRules)
{
    MakeTargets(0, {P(1), P(2)});
    Editor* editor = Open(0);
    ASSERT_NE(editor, nullptr);
    editor->AddTargetAfterSelection(P(5));
    EXPECT_EQ(TargetNames(0), (std::vector<std::string>{ParameterId(P(1)), ParameterId(P(5)), ParameterId(P(2))}));
    EXPECT_EQ(editor->GetSelectedTarget(), 1);
    EXPECT_FLOAT_EQ(MP(0).GetTarget(1).banks[7], 0.5f);

    struct Case
    {
        int32_t target;
        bool useFirst;
        int32_t rangeMode;
        bool mode, value, maxValue, depth, useFirstBox;
    } cases[] = {
        {0, true, 0, true, true, false, true, false},  // the flag means nothing on the first target
        {1, true, 0, false, false, false, false, true},
        {1, false, KMultiParameterParameter::Interval, true, true, true, false, true},
        {1, false, KMultiParameterParameter::UpOnly, true, true, false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.target);
        MP(0).GetTarget(c.target).useFirstRange = c.useFirst;
        MP(0).GetTarget(c.target).rangeMode = c.rangeMode;
        editor->SelectTarget(c.target);
        EXPECT_EQ(editor->GetRangeModeSwitcher()->IsEffectivelyEnabled(), c.mode);
        EXPECT_EQ(editor->GetValueTracker()->IsEffectivelyEnabled(), c.value);
        EXPECT_EQ(editor->GetMaxValueTracker()->IsEffectivelyEnabled(), c.maxValue);
        EXPECT_EQ(editor->GetDepthTracker()->IsEffectivelyEnabled(), c.depth);
        EXPECT_EQ(editor->GetUseFirstRangeCheck()->IsEffectivelyEnabled(), c.useFirstBox);
    }
}

TEST_F(MultiParameterEditorWindow, ATargetWithoutAParameterShowsAndReadsItsBankValuesAsPercents)
{
    MakeTargets(0, {P(1), P(2)}, {{0.25f}, {0.25f}});
    MP(0).GetTarget(1).parameterIndex = -1;  // loaded with a name no parameter has
    SetBanksMode(0, 4);
    Editor* editor = Open(0);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetBankValueText(1, 0).ToUTF8(), KFormatPercents(0.25).ToUTF8());
    editor->EnterBankValueText(1, 0, KString("80"));
    Pump();
    EXPECT_FLOAT_EQ(MP(0).GetTarget(1).banks[0], 0.8f);
    editor->EnterBankValueText(1, 0, KString("250"));
    Pump();
    EXPECT_FLOAT_EQ(MP(0).GetTarget(1).banks[0], 1.0f);
    // The first target's values are its parameter's texts.
    EXPECT_EQ(editor->GetBankValueText(0, 0).ToUTF8(), product->GetParameterValueNameFrom01(P(1), 0.25f).ToUTF8());
}

// ---------------------------------------------------------------- banks

TEST_F(MultiParameterEditorWindow, FewerBanksHideTheirColumnsButKeepTheirValues)
{
    MakeTargets(0, {P(0)}, {{0.1f, 0.2f, 0.3f, 0.4f}});
    SetBanksMode(0, 4);
    Editor* editor = Open(0);
    ASSERT_NE(editor, nullptr);
    auto* count = dynamic_cast<KTracker*>(Find(Find(editor, "BankCount"), "Banks"));
    ASSERT_NE(count, nullptr);
    const auto visible = [&] {
        std::vector<bool> shown;
        for (int32_t b = 0; b < 6; ++b)
            shown.push_back(editor->GetBankColumn(b)->IsReallyVisible());
        return shown;
    };
    EXPECT_EQ(visible(), (std::vector<bool>{true, true, true, true, false, false}));
    count->SetNormalized(0.0);  // 2 banks
    Pump();
    EXPECT_EQ(MP(0).bankCount, 2);
    EXPECT_EQ(visible(), (std::vector<bool>{true, true, false, false, false, false}));
    EXPECT_FLOAT_EQ(MP(0).GetTarget(0).banks[2], 0.3f);
    EXPECT_FLOAT_EQ(MP(0).GetTarget(0).banks[3], 0.4f);
    count->SetNormalized(2.0 / 30.0);  // 4 banks again
    Pump();
    EXPECT_EQ(MP(0).bankCount, 4);
    EXPECT_EQ(visible(), (std::vector<bool>{true, true, true, true, false, false}));
    EXPECT_FLOAT_EQ(MP(0).GetTarget(0).banks[3], 0.4f);
}

TEST_F(MultiParameterEditorWindow, RandomChangesOnlyItsBankAndLeavesTheOtherParametersAsTheyWere)
{
    const int32_t a = P(1), b = P(2);
    MakeTargets(0, {a, b}, {{0.1f, 0.2f, 0.3f, 0.4f}, {0.6f, 0.7f, 0.8f, 0.9f}});
    SetBanksMode(0, 4);
    std::vector<double> others;
    for (int32_t p = 0; p < 12; ++p)
        others.push_back(product->GetParameter(p));
    Editor* editor = Open(0);
    ASSERT_NE(editor, nullptr);
    ClickControl(BankButton(editor, 2, "Random"));

    const KMultiParameterParameter& first = MP(0).GetTarget(0);
    const KMultiParameterParameter& second = MP(0).GetTarget(1);
    EXPECT_EQ(MP(0).GetTargetCount(), 2);
    EXPECT_FLOAT_EQ(first.banks[0], 0.1f);
    EXPECT_FLOAT_EQ(first.banks[1], 0.2f);
    EXPECT_FLOAT_EQ(first.banks[3], 0.4f);
    EXPECT_FLOAT_EQ(second.banks[0], 0.6f);
    EXPECT_FLOAT_EQ(second.banks[3], 0.9f);
    EXPECT_TRUE(first.banks[2] != 0.3f || second.banks[2] != 0.8f) << "bank 3 took random values";
    // The value sits on the bank, so the targets show its values.
    EXPECT_DOUBLE_EQ(MP(0).GetValue(), 2.0 / 3.0);
    EXPECT_NEAR(product->GetParameter(a), first.banks[2], 1e-6);
    EXPECT_NEAR(product->GetParameter(b), second.banks[2], 1e-6);
    for (int32_t p = 0; p < 12; ++p)
    {
        if (p != a && p != b)
        {
            EXPECT_NEAR(product->GetParameter(p), others[p], 1e-6) << ParameterId(p);
        }
    }
    EXPECT_EQ(editor->GetBankValueText(0, 2).ToUTF8(),
              product->GetParameterValueNameFrom01(a, first.banks[2]).ToUTF8());
}

TEST_F(MultiParameterEditorWindow, SortingOrdersTheBanksByTheSelectedTargetAndMovesTheOthersWithThem)
{
    MakeTargets(0, {P(1), P(2)}, {{0.5f, 0.2f, 0.9f}, {0.05f, 0.02f, 0.09f}});
    SetBanksMode(0, 3);
    Editor* editor = Open(0);
    ASSERT_NE(editor, nullptr);
    ClickControl(Find(editor, "SortUp"));
    const auto banks = [&](int32_t t) {
        const auto& v = MP(0).GetTarget(t).banks;
        return std::vector<float>{v[0], v[1], v[2]};
    };
    EXPECT_EQ(banks(0), (std::vector<float>{0.2f, 0.5f, 0.9f}));
    EXPECT_EQ(banks(1), (std::vector<float>{0.02f, 0.05f, 0.09f}));
    ClickControl(Find(editor, "SortDown"));
    EXPECT_EQ(banks(0), (std::vector<float>{0.9f, 0.5f, 0.2f}));
    ClickControl(Find(editor, "Reverse"));
    EXPECT_EQ(banks(0), (std::vector<float>{0.2f, 0.5f, 0.9f}));
    EXPECT_EQ(banks(1), (std::vector<float>{0.02f, 0.05f, 0.09f}));
    // Bank 4 and beyond are not among the banks.
    EXPECT_FLOAT_EQ(MP(0).GetTarget(0).banks[3], 0.5f);
}

TEST_F(MultiParameterEditorWindow, TheProcessMenuOfABankMovesItToTheChosenBank)
{
    MakeTargets(0, {P(1)}, {{0.0f, 0.1f, 0.2f, 0.3f, 0.4f}});
    SetBanksMode(0, 5);
    Editor* editor = Open(0);
    ASSERT_NE(editor, nullptr);
    ClickControl(BankButton(editor, 0, "Process"));
    KMenu* menu = editor->GetProcessMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->IsMenuOpen());
    ASSERT_EQ(menu->GetItemCount(), 5);
    for (int32_t k = 0; k < 5; ++k)
    {
        EXPECT_EQ(menu->GetItem(k)->GetCommand(), k);
        EXPECT_EQ(menu->GetItem(k)->IsEnabled(), k != 0) << k;
    }
    // A click on "Move to bank 4", as the system queues it.
    headless->AdvanceTime(500);
    const KRect r = menu->GetItemRect(3);
    headless->MouseMove(headless->ClientToScreen(
        system->GetHandle(menu),
        KWin::Point{menu->GetWindowPositionX() + r.left + 10, menu->GetWindowPositionY() + (r.top + r.bottom) / 2}));
    Pump();
    headless->MouseButton(KTestWidgets::Left, true);
    Pump();
    headless->MouseButton(KTestWidgets::Left, false);
    Pump();
    const auto& banks = MP(0).GetTarget(0).banks;
    EXPECT_EQ((std::vector<float>{banks[0], banks[1], banks[2], banks[3], banks[4]}),
              (std::vector<float>{0.1f, 0.2f, 0.3f, 0.0f, 0.4f}));
    EXPECT_DOUBLE_EQ(MP(0).GetValue(), 0.75);
    EXPECT_EQ(editor->GetBankValueText(0, 3).ToUTF8(), product->GetParameterValueNameFrom01(P(1), 0.0).ToUTF8());
}

// ---------------------------------------------------------------- the clipboard

TEST_F(MultiParameterEditorWindow, APasteThroughTheCaptionButtonsKeepsThePastedNameAndGroup)
{
    MakeTargets(1, {P(3), P(4)}, {{0.3f, 0.6f}, {0.7f, 0.1f}});
    MP(1).Name = KString("Low shelf");
    MP(1).Group = KString("Tone");
    SetBanksMode(1, 5);
    Editor* source = Open(1);
    ASSERT_NE(source, nullptr);
    ClickCaptionButton(source, source->GetCopyButton());
    const std::string copied = Stored(1);

    MakeTargets(0, {P(1)});
    MP(0).Name = KString("Other");
    Editor* target = Open(0);
    ASSERT_NE(target, nullptr);
    ClickCaptionButton(target, target->GetPasteButton());
    EXPECT_TRUE(errorsShown.empty()) << errorsShown.front();
    EXPECT_EQ(Stored(0), copied);
    EXPECT_EQ(target->GetNameEdit()->GetText().ToUTF8(), "Low shelf");
    EXPECT_EQ(target->GetGroupEdit()->GetText().ToUTF8(), "Tone");
    EXPECT_EQ(target->GetTargetList()->GetItemCount(), 2);
    EXPECT_TRUE(target->GetBankColumn(4)->IsReallyVisible());
    EXPECT_FALSE(target->GetBankColumn(5)->IsReallyVisible());
}

TEST_F(MultiParameterEditorWindow, APastedBankCountOutsideTheRangeIsClampedBeforeTheBanksAreRead)
{
    const std::string name = ParameterId(P(2));
    struct Case
    {
        const char* count;
        int32_t expected;
    } cases[] = {{"1000", 32}, {"1", 2}, {"0", 2}, {"-7", 2}, {"99999999999", 32}};
    Editor* editor = Open(0);
    ASSERT_NE(editor, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        errorsShown.clear();
        // Enough values for the largest count: a count read as it stands would run past them.
        PutClipboardText(std::string("<MultiParameter Mode=\"Banks\" BankCount=\"") + c.count +
                         "\"><Parameter ParameterName=\"" + name + "\">" + BankText(40, 0.25f) +
                         "</Parameter></MultiParameter>");
        KString failure;
        EXPECT_TRUE(editor->PasteFromClipboard(&failure)) << failure.ToUTF8();
        EXPECT_EQ(MP(0).bankCount, c.expected);
        EXPECT_FLOAT_EQ(MP(0).GetTarget(0).banks[c.expected - 1], 0.25f);
        EXPECT_EQ(editor->GetBankColumn(c.expected - 1)->IsReallyVisible(), true);
        if (c.expected < 32)
        {
            EXPECT_FALSE(editor->GetBankColumn(c.expected)->IsReallyVisible());
        }
    }
}

TEST_F(MultiParameterEditorWindow, DamagedClipboardDataChangesNothingAndIsReported)
{
    MakeTargets(0, {P(1), P(2)}, {{0.3f, 0.6f}, {0.7f, 0.1f}});
    MP(0).Name = KString("Kept");
    SetBanksMode(0, 4);
    const std::string name = ParameterId(P(3));
    const std::string cases[] = {
        "<MultiParameter Name=\"x\" Mode=\"Banks\"",                // cut short
        "not a document at all",                                    // no tag
        "<MultiParameter Name=\"x\"><Parameter></MultiParameter>",  // mismatched
        // Parsed, but the banks are shorter than the count: the load fails part-way.
        "<MultiParameter Name=\"x\" Group=\"y\" Mode=\"Banks\" BankCount=\"8\"><Parameter ParameterName=\"" + name +
            "\">" + BankText(8, 0.5f) + "</Parameter><Parameter ParameterName=\"" + name + "\">" + BankText(3, 0.5f) +
            "</Parameter></MultiParameter>",
        std::string(5 << 20, ' ') + "<MultiParameter Name=\"x\"/>",  // more than a multiparameter has
    };
    Editor* editor = Open(0);
    ASSERT_NE(editor, nullptr);
    const std::string before = Stored(0);
    for (const std::string& text : cases)
    {
        SCOPED_TRACE(text.substr(0, 60));
        errorsShown.clear();
        PutClipboardText(text);
        ClickCaptionButton(editor, editor->GetPasteButton());
        EXPECT_EQ(Stored(0), before);
        EXPECT_EQ(errorsShown.size(), 1u);
        EXPECT_EQ(editor->GetNameEdit()->GetText().ToUTF8(), "Kept");
        EXPECT_EQ(editor->GetTargetList()->GetItemCount(), 2);
    }
    // Outside Banks mode the number of banks is not stored: a failed paste still puts it back.
    MP(0).mode = KMultiParameter::NormalMode;
    editor->ApplyMode();
    PutClipboardText(cases[3]);
    EXPECT_FALSE(editor->PasteFromClipboard());
    EXPECT_EQ(MP(0).mode, KMultiParameter::NormalMode);
    EXPECT_EQ(MP(0).bankCount, 4);
}

// ---------------------------------------------------------------- the host

TEST_F(MultiParameterEditorWindow, ATrackerDragReachesTheHostAsOneGestureOfItsHostParameter)
{
    MakeTargets(0, {P(1), P(2)});
    Editor* editor = Open(0);
    ASSERT_NE(editor, nullptr);
    struct Case
    {
        int32_t target;
        const char* parameter;
    } cases[] = {{0, "MultiParameter 1 - Value"}, {1, "MultiParameter 1 - Parameter 2 Value"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.parameter);
        editor->SelectTarget(c.target);
        Pump();
        const int32_t index = IndexOf(c.parameter);
        ASSERT_GE(index, 0);
        KControlValue* tracker = editor->GetValueTracker();
        ASSERT_TRUE(tracker->IsReallyVisible());
        host.log.clear();
        // A relative drag (Ctrl held): each move upwards steps the value, whatever the style draws.
        const KWin::Point start{tracker->GetWindowPositionX() + 4,
                                tracker->GetWindowPositionY() + tracker->GetEffectiveHeight() / 2};
        const auto screen = [&](int32_t dy) {
            return headless->ClientToScreen(system->GetHandle(editor), KWin::Point{start.x, start.y + dy});
        };
        SetModifiers(KTestWidgets::Ctrl);
        headless->MouseMove(screen(0));
        Pump();
        headless->MouseButton(KTestWidgets::Left, true);
        Pump();
        for (int32_t step = 0; step < 4; ++step)
        {
            headless->MouseMove(screen(-3));
            Pump();
        }
        headless->MouseButton(KTestWidgets::Left, false);
        Pump();
        SetModifiers(KTestWidgets::NoModifiers);
        Pump();

        // Every value the host heard lies inside one begin and end of that parameter.
        EXPECT_NE(MP(0).GetTarget(c.target).GetValue(), 0.5) << "the drag moved the value";
        ASSERT_GE(host.log.size(), 3u);
        EXPECT_EQ(host.log.front().kind, HostEdit::Begin);
        EXPECT_EQ(host.log.front().index, index);
        EXPECT_EQ(host.log.back().kind, HostEdit::End);
        EXPECT_EQ(host.log.back().index, index);
        EXPECT_EQ(host.Count(HostEdit::Begin), 1);
        EXPECT_EQ(host.Count(HostEdit::End), 1);
        EXPECT_GE(host.Count(HostEdit::Value), 1);
        for (const HostEdit& e : host.log)
            EXPECT_EQ(e.index, index);
        // What the host recorded last is what the target holds.
        const HostEdit& last = host.log[host.log.size() - 2];
        ASSERT_EQ(last.kind, HostEdit::Value);
        EXPECT_NEAR(last.value, MP(0).GetTarget(c.target).GetValue(), 1e-9);
        EXPECT_NE(MP(0).GetTarget(c.target).GetValue(), 0.5);
    }
}

TEST_F(MultiParameterEditorWindow, ANameTypedInTheEditReachesTheStrip)
{
    Editor* editor = Open(3);
    ASSERT_NE(editor, nullptr);
    editor->GetNameEdit()->SetText(KString("Sweep"));
    editor->GetNameEdit()->PostNotify();
    Pump();
    EXPECT_EQ(MP(3).Name.ToUTF8(), "Sweep");
}

}  // namespace
