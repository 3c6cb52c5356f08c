// The multiparameters as the strip drives them, on the product host over the real equalizer in
// a headless window system: the learn menu (items, identifiers, texts, enabled states, learning,
// "Attach MIDI controller", reordering), the editor slots (a second click replaces the window, a
// learning multiparameter's click only stops learning), the parameter selector (folders, the
// current parameter, OK, cancel, an unknown index) and the effect host's notifications (the
// parameter set rebuilt under the plug-in's locks while a host thread sets parameters and an
// audio thread processes).
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestEqualizerDisplay.h"
#include "common/KTestHome.h"
#include "common/KTestModalScript.h"
#include "core/KLock.h"
#include "plugin/KPlugin.h"
#include "shell/KAdapterMultiParameter.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterControllerEditor.h"
#include "shell/KMultiParameterHostParameters.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/lists/KMenu.h"
#include "ui/lists/KStringListBoxWithTree.h"

namespace
{

using Adapter = KAudioEffectPluginToAudioPluginAdapter;

// Editor windows the test factory made and deleted.
struct EditorCount
{
    // Running totals rather than live counts: with 2 made and 1 deleted, one window still exists.
    int made = 0;
    int deleted = 0;
    // Stays -1 until the factory runs after a reset, so index 0 can't be mistaken for "not
    // called".
    int lastIndex = -1;
};
// Global because the factory is installed as a plain function and the window's destructor has no
// link to the fixture. SetUp resets it so that one test's windows don't count in the next.
EditorCount editors;

// Counts its own construction and destruction, so a test can tell a window that was deleted from
// one that was merely hidden.
class TestEditor : public KWindow
{
public:
    TestEditor() : KWindow(nullptr, KString("MultiParameterEditorStandIn"), KString(), 0) { ++editors.made; }
    ~TestEditor() override { ++editors.deleted; }
};

// Stands in for the real editor factory. The returned window is held and later deleted by the
// product, which the tests observe through the deleted count.
KControl* MakeTestEditor(Adapter&, int32_t index)
{
    editors.lastIndex = index;
    auto* window = new TestEditor();
    window->SetCaptionType(KCaptionTypeNone);
    window->SetSizeFields(200, 100);
    return window;
}

// Messages passed to the error dialog handler, in order. Recording them lets a test check a
// failure without a dialog opening and waiting for a user.
std::vector<std::string> errorsShown;
void RecordError(const KString& message, int32_t, KControl*, const KString&)
{
    errorsShown.push_back(message.ToUTF8());
}

// Puts the product in a headless window with one button as the menu's anchor, and swaps two
// process-wide hooks, the editor factory and the error handler, for recording ones while a test
// runs.
class MultiParameterStrip : public KTestEqualizerDisplay::Fixture
{
protected:
    void SetUp() override
    {
        KTestEqualizerDisplay::Fixture::SetUp();
        // Before the windows: a window keeps the procedure it was made with.
        script = std::make_unique<KTestModal::Script>(system, headless);
        // A second, typed view of the plug-in that the base fixture holds; it is not owned here
        // and is valid only after the base SetUp has run.
        product = static_cast<KKelvaneAudioEffectPlugin*>(plugin.get());
        window = Window(400, 200);
        script->SetAnchor(window);
        anchor = new KButton(window, KString("multiparam"), KContentDataRef(KString("Multiparameter"), 0));
        Relayout();
        editors = EditorCount{};
        errorsShown.clear();
        // Both setters hand back what was installed before. Those values are kept so that TearDown
        // can put them back, since the hooks outlive the fixture.
        previousFactory = Adapter::SetMultiParameterEditorFactory(&MakeTestEditor);
        previousErrors = KSetErrorDialogHandler(&RecordError);
    }
    // Undoes SetUp roughly in reverse: the hooks first, then the modal script, then the product's
    // pointers to controls, and the base fixture last, because the steps before it still need the
    // plug-in and the window system.
    void TearDown() override
    {
        KSetErrorDialogHandler(previousErrors);
        Adapter::SetMultiParameterEditorFactory(previousFactory);
        script.reset();
        // A test may have put the fixture's own button into these entries. They are emptied while
        // the product still exists, so that it keeps no pointer to that button during the base
        // teardown.
        for (int32_t i = 0; i < KMultiParameterSet::Count; ++i)
            product->multiParameterControls[i] = {};
        KTestEqualizerDisplay::Fixture::TearDown();
    }

    KAdapterMultiParameter& MP(int32_t i)
    {
        // The set holds its elements by a base type; the cast reaches the shell's additions, such
        // as the learn menu, the editor window and the automation adapter.
        auto* m = dynamic_cast<KAdapterMultiParameter*>(&product->multiParameters[i]);
        EXPECT_NE(m, nullptr);
        return *m;
    }
    // Gives a negative index for an unknown identifier, which is why the tests check the result
    // with ASSERT_GE before they rely on it.
    int32_t IndexOf(const std::string& id) { return product->FindParameterByID(KString::FromUTF8(id)); }
    // A target on the parameter of that identifier, enabled.
    void AddTarget(int32_t i, const std::string& id)
    {
        auto target = std::make_unique<KMultiParameterParameter>();
        // Attach needs the host of the same multiparameter, so the target is bound before its
        // ownership moves into the set. It goes behind the targets already there: the first call
        // on a fresh multiparameter yields index 1, not 0.
        target->Attach(IndexOf(id), *product->multiParameters[i].host);
        MP(i).AddTarget(std::move(target));
    }
    std::vector<std::string> TargetNames(int32_t i)
    {
        std::vector<std::string> names;
        for (int32_t t = 0; t < MP(i).GetTargetCount(); ++t)
            names.push_back(MP(i).GetTarget(t).ParameterName.ToUTF8());
        return names;
    }

    // Asks for the menu and pumps so that it is really on screen. While the multiparameter is
    // learning the request only stops that, and the pointer returned is then the earlier menu.
    KMenu* OpenMenu(int32_t i)
    {
        product->ShowLearnMenu(i, anchor);
        Pump();
        return MP(i).GetLearnMenu();
    }
    // A click on the menu's row, as the system queues it.
    void ClickRow(KMenu* menu, int32_t row)
    {
        // ASSERT leaves only this helper, not the calling test, so callers check the outcome
        // themselves.
        ASSERT_TRUE(menu->IsMenuOpen());
        headless->AdvanceTime(500);  // a new window takes no pointer input at first
        // The rectangle is relative to the menu, so the menu's position in its window is added
        // before the conversion to screen coordinates. The point taken is 10 units in from the
        // left and halfway down the row.
        const KRect r = menu->GetItemRect(row);
        ASSERT_FALSE(r.IsEmpty()) << row;
        headless->MouseMove(headless->ClientToScreen(system->GetHandle(menu),
                                                     KWin::Point{menu->GetWindowPositionX() + r.left + 10,
                                                                 menu->GetWindowPositionY() + (r.top + r.bottom) / 2}));
        // Move, press and release are pumped one by one, so the menu has handled each event before
        // the next one arrives.
        Pump();
        headless->MouseButton(KTestWidgets::Left, true);
        Pump();
        headless->MouseButton(KTestWidgets::Left, false);
        Pump();
    }
    // The row of the command in the menu, or -1.
    static int32_t RowOf(KMenu* menu, int32_t command)
    {
        // A disabled row counts as not found. This also settles command 0, which the Learn row and
        // the separator share: row 0 is enabled and comes first, row 3 is disabled.
        for (int32_t r = 0; r < menu->GetItemCount(); ++r)
            if (menu->GetItem(r)->GetCommand() == command && menu->GetItem(r)->IsEnabled())
                return r;
        return -1;
    }
    // Runs a command the way a user does: open the menu, find the enabled row, click it. A
    // disabled command fails at the row check instead of clicking on a dead row.
    void Choose(int32_t i, int32_t command)
    {
        KMenu* menu = OpenMenu(i);
        ASSERT_NE(menu, nullptr);
        const int32_t row = RowOf(menu, command);
        ASSERT_GE(row, 0) << command;
        ClickRow(menu, row);
        // Picking a row must close the menu; the object itself still exists here and can be asked.
        EXPECT_FALSE(menu->IsMenuOpen());
    }

    // Before the product host: its files and the windows' states go to a home of the test's own.
    KTestHome::PrivateHome home{KTestHome::MadeHome | KTestHome::MadeConfig};
    KKelvaneAudioEffectPlugin* product = nullptr;
    KWindow* window = nullptr;
    KButton* anchor = nullptr;
    std::unique_ptr<KTestModal::Script> script;
    Adapter::MultiParameterEditorFactory previousFactory = nullptr;
    KErrorDialogHandler previousErrors = nullptr;
};

// ---------------------------------------------------------------- the learn menu

TEST_F(MultiParameterStrip, TheLearnMenuHasItsItemsInOrderWithTheirTextsAndItsOwnPlaceDisabled)
{
    for (int32_t i = 0; i < KMultiParameterSet::Count; ++i)
    {
        SCOPED_TRACE(i);
        KMenu* menu = OpenMenu(i);
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->IsMenuOpen());
        // Three commands, a separator and four reorder rows. The fixed count also keeps the row
        // indices used below within range.
        ASSERT_EQ(menu->GetItemCount(), 8);
        // Commands by row. For i = 2 the disabled rows are 3, the separator, and 6, whose command
        // 22 would move the multiparameter to the place it already has.
        const int32_t commands[] = {0, 1, 10, 0, 20, 21, 22, 23};
        for (int32_t r = 0; r < 8; ++r)
        {
            EXPECT_EQ(menu->GetItem(r)->GetCommand(), commands[r]) << r;
            // Row 3 is the separator; of the reorder rows only the own position is disabled.
            EXPECT_EQ(menu->GetItem(r)->IsEnabled(), r != 3 && r != 4 + i) << r;
        }
        // It opens below the anchor.
        const KPoint at = menu->GetScreenOrigin();
        EXPECT_EQ(at.y, anchor->GetScreenOrigin().y + anchor->GetEffectiveHeight());

        // The texts: the menu shows what a menu made of the quoted texts shows, pixel for pixel.
        KMenu reference(nullptr, KString("ReferenceMenu"));
        reference.AddItem(
            new KMenuItem(KString("Learn"), KString("Records any parameters including ranges."), KMenuItem::NoIcon, 0));
        reference.AddItem(new KMenuItem(KString("Clear & Learn"),
                                        KString("Clears current parameters and then records parameters."),
                                        KMenuItem::NoIcon, 1));
        reference.AddItem(new KMenuItem(
            KString("Attach MIDI controller"),
            KString("Opens MIDI settings, selects a free parameter and activates MIDI learn."), KMenuItem::NoIcon, 10));
        reference.AddSeparator();
        for (int32_t k = 0; k < 4; ++k)
        {
            // Texts count from 1 while commands count from 0: k = 1 gives "Multiparameter 2" with
            // command 21.
            auto* row = new KMenuItem(KString::FromUTF8("Reorder -> Multiparameter " + std::to_string(k + 1)),
                                      KMenuItem::NoIcon, 20 + k);
            row->SetEnabled(k != i);
            reference.AddItem(row);
        }
        // The picture is taken while the menu is open. It is then cancelled before the reference
        // opens at the same point, so that both are drawn under the same conditions and never
        // overlap.
        const KBitmap shown = Picture(menu);
        menu->Cancel();
        Pump();
        reference.PopUpAt(at.x, at.y, anchor, nullptr);
        Pump();
        const KBitmap expected = Picture(&reference);
        // Equal sizes are asserted first because the loop below reads both pictures with the same
        // coordinates.
        ASSERT_EQ(shown.GetWidth(), expected.GetWidth());
        ASSERT_EQ(shown.GetHeight(), expected.GetHeight());
        // Differences are summed up and checked once, so a mismatch gives one number instead of a
        // failure for each pixel.
        int32_t differing = 0;
        for (int32_t y = 0; y < shown.GetHeight(); ++y)
            for (int32_t x = 0; x < shown.GetWidth(); ++x)
                differing += shown.At(x, y) == expected.At(x, y) ? 0 : 1;
        EXPECT_EQ(differing, 0);
        // Text was drawn: the rows are not one flat colour.
        std::set<uint32_t> colours;
        for (int32_t y = 0; y < shown.GetHeight(); ++y)
            for (int32_t x = 0; x < shown.GetWidth(); ++x)
                colours.insert(shown.At(x, y));
        // Two empty pictures would also compare equal. Smoothed text gives many shades, so more
        // than 8 colours shows that something was really drawn.
        EXPECT_GT(colours.size(), 8u);
        // The reference lives on the stack, so it is closed and the queue drained before it goes
        // out of scope at the end of this round.
        reference.Cancel();
        Pump();
        // Opening and cancelling a menu must not start learning by itself.
        EXPECT_FALSE(MP(i).learning);
    }
    // Each opening makes a new menu.
    KMenu* first = OpenMenu(1);
    first->Cancel();
    Pump();
    KMenu* second = OpenMenu(1);
    EXPECT_TRUE(second->IsMenuOpen());
    second->Cancel();
    Pump();
}

TEST_F(MultiParameterStrip, LearnRecordsWhatTheEditorSendsAndTheNextMenuOpeningOnlyStopsIt)
{
    const int32_t gain = IndexOf("Gain");
    ASSERT_GE(gain, 0);
    Choose(1, KAdapterMultiParameter::CommandLearn);
    ASSERT_TRUE(MP(1).learning);
    // Plain Learn adds to what is there; fromScratch is the mark that tells it apart from Clear &
    // Learn.
    EXPECT_FALSE(MP(1).fromScratch);
    EXPECT_FALSE(MP(0).learning);
    // Values the editor sends to the host are learned with their range.
    for (double v : {0.2, 0.7, 0.4})
        product->SendAutomationToHost(gain, v);
    // Kept so that the next call can be shown to leave the menu alone.
    KMenu* before = MP(1).GetLearnMenu();
    // This opening is used up by ending the learning, which is also the moment when the recorded
    // parameters become targets.
    product->ShowLearnMenu(1, anchor);
    Pump();
    EXPECT_FALSE(MP(1).learning);
    EXPECT_EQ(MP(1).GetLearnMenu(), before) << "no new menu";
    // The old pointer can still be used because the check above showed that it is the menu the
    // multiparameter holds.
    EXPECT_FALSE(before->IsMenuOpen());
    // Learning without clearing keeps the untouched first target; the moved parameter joins it.
    ASSERT_EQ(MP(1).GetTargetCount(), 2);
    const KMultiParameterParameter& t = MP(1).GetTarget(1);
    EXPECT_EQ(t.parameterIndex, gain);
    EXPECT_TRUE(t.parameterEnabled);
    EXPECT_EQ(t.rangeMode, KMultiParameterParameter::Interval);
    // Of the values 0.2, 0.7 and 0.4 the lowest becomes the value and the highest the maximum. The
    // last one, 0.4, lies between them and leaves no trace.
    EXPECT_DOUBLE_EQ(t.GetValue(), 0.2);
    EXPECT_DOUBLE_EQ(t.GetMaxValue(), 0.7);
    // Nothing is learned once it stopped.
    product->SendAutomationToHost(IndexOf("Soft saturation"), 0.3);
    // The moved parameter is a different one, so if it were still recorded it would show up as a
    // third target.
    EXPECT_EQ(MP(1).GetTargetCount(), 2);
}

TEST_F(MultiParameterStrip, ClearAndLearnStartsFromOnePlaceholderAndClosesTheEditor)
{
    AddTarget(2, "Gain");
    AddTarget(2, "Dry/wet");
    // Three, because a multiparameter starts with one target of its own and the two added ones
    // follow it.
    ASSERT_EQ(MP(2).GetTargetCount(), 3);
    product->OpenMultiParameterEditor(2);
    ASSERT_NE(product->GetOpenMultiParameterEditor(2), nullptr);
    Choose(2, KAdapterMultiParameter::CommandClearAndLearn);
    EXPECT_TRUE(MP(2).learning);
    EXPECT_TRUE(MP(2).fromScratch);
    ASSERT_EQ(MP(2).GetTargetCount(), 1);
    // The placeholder keeps the target list from being empty while nothing has been recorded yet.
    EXPECT_TRUE(MP(2).GetTarget(0).placeholder);
    // Starting to learn deleted the editor window.
    EXPECT_EQ(product->GetOpenMultiParameterEditor(2), nullptr);
    EXPECT_EQ(MP(2).GetEditorWindow(), nullptr);
    // The count proves that the window was destroyed; the two null pointers alone would also fit a
    // window that was only let go.
    EXPECT_EQ(editors.deleted, 1);
    // Nothing moved: one disabled target is left.
    product->OpenMultiParameterEditor(2);
    // The open request was spent on stopping the learning, just as in the menu's case.
    EXPECT_FALSE(MP(2).learning);
    ASSERT_EQ(MP(2).GetTargetCount(), 1);
    EXPECT_FALSE(MP(2).GetTarget(0).parameterEnabled);
    EXPECT_EQ(editors.made, 1) << "the click that stopped learning opened no window";
}

TEST_F(MultiParameterStrip, AttachMIDIControllerArmsARecordForTheMultiparametersHostParameter)
{
    Choose(1, KAdapterMultiParameter::CommandAttachMIDIController);
    KMIDIControllers& tables = product->midiControllers;
    EXPECT_TRUE(tables.controllersEnabled);
    // The MIDI settings window learns for the row (the tables themselves do not).
    ASSERT_NE(product->controllerEditor, nullptr);
    // Record 0 is taken because it is the first free one in a fresh product.
    EXPECT_TRUE(product->controllerEditor->IsLearning(0));
    EXPECT_FALSE(tables.IsLearning());
    // Index 1 appears to the user as number 2, in the host parameter's name as well as in the
    // menu.
    EXPECT_EQ(tables.controllers[0].ParameterName.ToUTF8(), "MultiParameter 2");
    // It drives the multiparameter's value.
    EXPECT_EQ(tables.controllers[0].parameterIndex, IndexOf("MultiParameter 2"));
    // Ties the three views together: the record's index, looked up in the product, leads to the
    // very adapter that multiparameter 1 owns.
    EXPECT_EQ(product->FindAutomationAdapter(tables.controllers[0].parameterIndex), MP(1).automationAdapter);
    EXPECT_TRUE(errorsShown.empty());

    // With every record in use the failure is shown, and nothing else changes.
    tables.StopLearning();
    for (KController& c : tables.controllers)
    {
        // A record with a name and the enabled flag counts as in use. Once all of them are filled,
        // the search for a free one must fail.
        c.ParameterName = KString("Gain");
        c.SetEnabled(true);
    }
    Choose(2, KAdapterMultiParameter::CommandAttachMIDIController);
    // Exactly one message: the failure is reported once, and the earlier successful attach
    // reported none.
    ASSERT_EQ(errorsShown.size(), 1u);
    EXPECT_EQ(errorsShown[0], "Sorry, all controllers are already in use.");
    EXPECT_FALSE(tables.IsLearning());
}

TEST_F(MultiParameterStrip, TheStripShowsRecWhileLearningAndFollowsAHostThreadsLoadThroughTheQueue)
{
    // The strip's button of multiparameter 2 (the frame builds the real one).
    product->multiParameterControls[1].button = anchor;
    product->multiParameterStripBuilt = true;
    // Reads the button afresh on each call, so the same lambda serves before and after every
    // change.
    auto caption = [&] { return anchor->GetContent().GetText().ToUTF8(); };
    Choose(1, KAdapterMultiParameter::CommandLearn);
    EXPECT_EQ(caption(), "REC");
    product->OpenMultiParameterEditor(1);
    EXPECT_EQ(caption(), "Multiparameter 2");

    // The name and the enabled target are the state that goes into the settings below. The caption
    // is not refreshed by writing the field directly.
    MP(1).Name = KString("Sweep");
    MP(1).GetTarget(0).parameterEnabled = true;
    KXMLItem settings(KString("settings"));
    {
        // The storage is opened with 1 to write and, further down, with 0 to read. StoreSettings
        // handles both directions.
        KXMLStorage context(&settings, 1);
        product->StoreSettings(context);
    }
    // The name is cleared so that a later "Sweep" can come only from the load. Without a name the
    // caption falls back to the numbered default.
    MP(1).Name = KString();
    product->BuildMultiParameterPanel();
    ASSERT_EQ(caption(), "Multiparameter 2");
    // A host loads the state on its own thread: no control is touched there.
    std::thread host([&] {
        KXMLStorage context(&settings, 0);
        product->StoreSettings(context);
    });
    // After the join the load is complete and the name can be read here without a lock. The
    // caption is still the old one because the thread only left a request for this one.
    host.join();
    EXPECT_EQ(MP(1).Name.ToUTF8(), "Sweep");
    EXPECT_EQ(caption(), "Multiparameter 2");
    // The queued refresh runs here, on the thread that owns the controls, and only now does the
    // button change.
    Pump();
    KGetEventProcessor()->ProcessEvents();
    EXPECT_EQ(caption(), "Sweep");
}

// ---------------------------------------------------------------- reordering

TEST_F(MultiParameterStrip, ReorderingMovesNamesAndTargetsWhileTheHostParametersStay)
{
    // One distinct parameter for each position, so that a target that ended up with the wrong name
    // is noticed.
    const char* targets[] = {"Gain", "Dry/wet", "Soft saturation", "Equalizer band 1 - Gain 1"};
    for (const char* id : targets)
        ASSERT_GE(IndexOf(id), 0) << id;
    struct Case
    {
        int32_t from;
        int32_t to;
        std::vector<std::string> order;
    };
    // Moves in both directions and between neighbours. From 3 to 0, D goes to the front and A, B
    // and C each shift one place back; from 0 to 3 the others shift forward.
    const Case cases[] = {{3, 0, {"D", "A", "B", "C"}}, {0, 3, {"B", "C", "D", "A"}}, {1, 2, {"A", "C", "B", "D"}}};
    for (const Case& c : cases)
    {
        // Packs both positions into the trace number: 30 is the move from 3 to 0, 12 the one from
        // 1 to 2.
        SCOPED_TRACE(c.from * 10 + c.to);
        std::vector<KAutomationAdapter*> hostParameters;
        std::map<std::string, std::string> targetOf;
        for (int32_t i = 0; i < 4; ++i)
        {
            // Each case starts again from A, B, C, D, since the case before left the order
            // changed.
            MP(i).Reset();
            MP(i).targets.resize(1);
            MP(i).Name = KString::FromUTF8(std::string(1, char('A' + i)));
            MP(i).GetTarget(0).Attach(IndexOf(targets[i]), *product->multiParameters[i].host);
            MP(i).GetTarget(0).parameterEnabled = true;
            // Values 0.1 to 0.4 follow the names, so a value can later be traced back to the
            // letter it belongs to.
            MP(i).SetValue(0.1 * (i + 1));
            hostParameters.push_back(MP(i).automationAdapter);
            // Remembers the pairing by name, because after the move the position no longer tells
            // which target belongs where.
            targetOf[MP(i).Name.ToUTF8()] = targets[i];
        }
        // Through the menu of the multiparameter that moves.
        Choose(c.from, KAdapterMultiParameter::CommandReorder + c.to);
        for (int32_t i = 0; i < 4; ++i)
        {
            const std::string name = MP(i).Name.ToUTF8();
            EXPECT_EQ(name, c.order[i]) << i;
            EXPECT_EQ(TargetNames(i), std::vector<std::string>{targetOf[name]}) << i;
            // The expected value comes from the name, not the position: D expects 0.4 wherever it
            // lands.
            EXPECT_NEAR(MP(i).GetValue(), 0.1 * (name[0] - 'A' + 1), 1e-12) << i;
            // The host parameter of position i is the same object, still named after the position.
            EXPECT_EQ(MP(i).automationAdapter, hostParameters[i]) << i;
            // Hosts address parameters by index, so a reorder may move the contents but not what
            // stands at an index.
            EXPECT_EQ(IndexOf("MultiParameter " + std::to_string(i + 1)), hostParameters[i]->GetFirstIndex()) << i;
        }
    }
}

// ---------------------------------------------------------------- editor windows

TEST_F(MultiParameterStrip, ASecondClickReplacesTheEditorWindowAndClosingItKeepsTheSlot)
{
    product->OpenMultiParameterEditor(3);
    Pump();
    KControl* first = product->GetOpenMultiParameterEditor(3);
    ASSERT_NE(first, nullptr);
    // The factory was asked for the index that was clicked.
    EXPECT_EQ(editors.lastIndex, 3);
    EXPECT_TRUE(first->GetShownFlag());
    product->OpenMultiParameterEditor(3);
    Pump();
    // The first window is deleted by now, so its old pointer is not used again; the counters show
    // the replacement instead.
    KControl* second = product->GetOpenMultiParameterEditor(3);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(editors.made, 2);
    EXPECT_EQ(editors.deleted, 1) << "one editor per multiparameter";
    EXPECT_EQ(MP(3).GetEditorWindow(), second);
    EXPECT_EQ(product->GetOpenMultiParameterEditor(2), nullptr);

    // The user closes it: no longer open, still owned by the slot.
    headless->PostMessage(system->GetHandle(second), KWin::WM_CLOSE, 0, 0);
    Pump();
    // The two getters differ on purpose: one gives only a window that is open, the other also one
    // that was closed but is still held.
    EXPECT_EQ(product->GetOpenMultiParameterEditor(3), nullptr);
    EXPECT_EQ(MP(3).GetEditorWindow(), second);
    EXPECT_EQ(editors.deleted, 1);
    product->CloseMultiParameterEditor(3);
    EXPECT_EQ(MP(3).GetEditorWindow(), nullptr);
    EXPECT_EQ(editors.deleted, 2);

    // Hiding the plug-in's editor closes the open ones and the learn menus.
    product->OpenMultiParameterEditor(0);
    ASSERT_NE(OpenMenu(2), nullptr);
    // One editor and one menu of different multiparameters are open, which shows that the call
    // goes through all of them.
    product->SetEditorOpen(false);
    Pump();
    EXPECT_EQ(MP(0).GetEditorWindow(), nullptr);
    EXPECT_EQ(MP(2).GetLearnMenu(), nullptr);
    EXPECT_EQ(editors.deleted, 3);

    // Without a factory a click opens nothing.
    Adapter::SetMultiParameterEditorFactory(nullptr);
    product->OpenMultiParameterEditor(1);
    EXPECT_EQ(MP(1).GetEditorWindow(), nullptr);
    EXPECT_EQ(editors.made, 3);
}

TEST_F(MultiParameterStrip, AClickOnALearningMultiparameterStopsLearningAndOpensNoWindow)
{
    const int32_t gain = IndexOf("Gain");
    // Starts learning directly with the clear flag, so no menu is involved and the target count
    // begins at the single placeholder.
    MP(0).StartLearning(true);
    product->SendAutomationToHost(gain, 0.25);
    product->SendAutomationToHost(gain, 0.75);
    product->OpenMultiParameterEditor(0);
    EXPECT_FALSE(MP(0).learning);
    EXPECT_EQ(editors.made, 0);
    EXPECT_EQ(product->GetOpenMultiParameterEditor(0), nullptr);
    // The recorded parameter takes the place of the placeholder, which leaves one target and not
    // two.
    ASSERT_EQ(MP(0).GetTargetCount(), 1);
    EXPECT_TRUE(MP(0).GetTarget(0).parameterEnabled);
    EXPECT_EQ(MP(0).GetTarget(0).parameterIndex, gain);
    // The next click opens it.
    product->OpenMultiParameterEditor(0);
    EXPECT_EQ(editors.made, 1);
}

// ---------------------------------------------------------------- the parameter selector

class ParameterSelector : public MultiParameterStrip
{
protected:
    // The selector over the window, the steps run inside its modal loop; whatever is still open
    // when they ran dry is closed.
    int32_t Run(int32_t current, std::vector<std::function<void(KStringListBoxWithTreeWindow*)>> steps)
    {
        // Runs first, because a new window ignores pointer input until some time has passed.
        std::vector<std::function<void()>> wrapped{[this] { headless->AdvanceTime(500); }};
        for (auto& step : steps)
            wrapped.push_back([step] {
                // Looks the window up at each step, as it doesn't exist yet when the steps are put
                // together.
                auto* shown = KTestModal::ShownRoot<KStringListBoxWithTreeWindow>();
                ASSERT_NE(shown, nullptr);
                step(shown);
            });
        script->Start(
            std::move(wrapped),
            [this] {
                // If no step closed the selector, this does. Otherwise its modal loop would keep
                // running and the call below would not return.
                if (auto* shown = KTestModal::ShownRoot<KStringListBoxWithTreeWindow>())
                    headless->PostMessage(system->GetHandle(shown), KWin::WM_CLOSE, 0, 0);
            },
            [] {
                // Steps wait until the window is laid out; before that, button positions taken
                // from it would mean nothing.
                auto* shown = KTestModal::ShownRoot<KStringListBoxWithTreeWindow>();
                return shown != nullptr && shown->GetLaidOutFlag();
            });
        // Blocks in the modal loop until the selector closes, so the script has to be started
        // before. That is also why steps may capture the test's locals by reference.
        const int32_t result = product->ShowParameterSelector(window, current);
        script->Stop();
        return result;
    }
    // Does no pumping, unlike ClickRow: it is called from inside the selector's loop, which
    // handles the queued input itself.
    void ClickButton(KStringListBoxWithTreeWindow* w, KControl* button)
    {
        headless->MouseMove(headless->ClientToScreen(
            system->GetHandle(w), KWin::Point{button->GetWindowPositionX() + button->GetEffectiveWidth() / 2,
                                              button->GetWindowPositionY() + button->GetEffectiveHeight() / 2}));
        headless->MouseButton(KTestWidgets::Left, true);
        headless->MouseButton(KTestWidgets::Left, false);
    }
    static std::string PathOf(const KTreeControlItem* item)
    {
        std::string path;
        // Climbs towards the root and puts each text in front. The root has no parent and is left
        // out, so an item directly in "Global" has an empty path.
        for (const KTreeControlItem* i = item; i != nullptr && i->GetParent() != nullptr; i = i->GetParent())
            path = i->GetText().ToUTF8() + (path.empty() ? "" : "/" + path);
        return path;
    }
};

TEST_F(ParameterSelector, EveryParameterLiesInTheFoldersOfItsIdentifiersPartsUnderGlobal)
{
    const int32_t count = product->GetParameterCount();
    // Guards against a check that passes because there was next to nothing to compare.
    ASSERT_GT(count, 100);
    const int32_t current = IndexOf("MultiParameter 2 - Value");
    ASSERT_GE(current, 0);
    const int32_t result =
        Run(current, {[&](KStringListBoxWithTreeWindow* w) {
                          EXPECT_EQ(w->GetId().ToUTF8(), "ParameterSelector");
                          EXPECT_EQ(w->GetCaption().ToUTF8(), "Select parameter");
                          EXPECT_EQ(w->GetTree()->GetRootItem()->GetText().ToUTF8(), "Global");
                          // Asserted because the loop asks for an entry at every index below
                          // count.
                          ASSERT_EQ(w->GetEntryCount(), count);
                          for (int32_t k = 0; k < count; ++k)
                          {
                              const KStringListBoxWithTree::Entry* e = w->GetEntry(k);
                              EXPECT_EQ(e->value, k);
                              std::string id = product->GetParameterID(k).ToUTF8();
                              // The last separator splits folder from name: "Equalizer band 1 -
                              // Gain 1" gives the folder "Equalizer band 1" and the name "Gain 1".
                              // An identifier without one has no folder and is its own name.
                              const size_t cut = id.rfind(" - ");
                              const std::string folder = cut == std::string::npos ? std::string() : id.substr(0, cut);
                              std::string expected = folder;
                              // Separators left in the folder part become path steps, so "A - B"
                              // is expected as "A/B", the form PathOf returns.
                              for (size_t at; (at = expected.find(" - ")) != std::string::npos;)
                                  expected.replace(at, 3, "/");
                              EXPECT_EQ(PathOf(e->folder), expected) << id;
                              EXPECT_EQ(e->name.ToUTF8(), cut == std::string::npos ? id : id.substr(cut + 3)) << id;
                          }
                          // The current parameter's folder is open and its item selected.
                          EXPECT_EQ(PathOf(w->GetTree()->GetSelectedItem()), "MultiParameter 2");
                          EXPECT_EQ(w->GetSelectedValue(), current);
                      },
                      [&](KStringListBoxWithTreeWindow* w) { ClickButton(w, w->GetButtons().GetOkButton()); }});
    // OK without touching the list gives back the parameter that the selector was opened with.
    EXPECT_EQ(result, current);
}

TEST_F(ParameterSelector, OkGivesTheSelectedIndexAndCancelMinusOne)
{
    const int32_t gain = IndexOf("Gain");
    const int32_t wet = IndexOf("Dry/wet");
    ASSERT_GE(gain, 0);
    ASSERT_GE(wet, 0);
    // An identifier without " - " lies in the top folder.
    EXPECT_EQ(Run(gain, {[&](KStringListBoxWithTreeWindow* w) {
                             EXPECT_EQ(PathOf(w->GetTree()->GetSelectedItem()), "");
                             // The preselection is checked first, so the result of the next step
                             // can only come from the new selection.
                             EXPECT_EQ(w->GetSelectedValue(), gain);
                             // Another row of the same folder.
                             KStringListBoxWithTree::StringListBox* list = w->GetShownList();
                             // Rows are compared by the parameter index they carry, since their
                             // order in the list need not follow the indices.
                             for (int32_t r = 0; r < list->GetItemCount(); ++r)
                                 if (KStringListBoxWithTree::EntryOf(list->GetItem(r))->value == wet)
                                     list->SelectItem(r, true);
                         },
                         [&](KStringListBoxWithTreeWindow* w) { ClickButton(w, w->GetButtons().GetOkButton()); }}),
              wet);
    EXPECT_EQ(Run(gain, {[&](KStringListBoxWithTreeWindow* w) { ClickButton(w, w->GetButtons().GetCancelButton()); }}),
              -1);
    // Closed without a choice.
    EXPECT_EQ(Run(wet, {}), -1);
}

TEST_F(ParameterSelector, AnIndexNoParameterHasRaisesBeforeAnyWindowOpens)
{
    // Just below the range, the first index past its end, and one far outside.
    for (int32_t current : {-1, product->GetParameterCount(), 1 << 30})
    {
        SCOPED_TRACE(current);
        // Counted before the call, so a window that was created and left behind by the failing
        // path would show up as one more.
        const size_t roots = KGetWindows()->GetRootWindows().size();
        try
        {
            product->ShowParameterSelector(window, current);
            // Reached only when nothing was thrown; without it a selector that accepted the index
            // would pass unnoticed.
            ADD_FAILURE() << "no exception";
        }
        catch (const KException& e)
        {
            EXPECT_EQ(e.GetMessage().ToUTF8(), "Unknown item to set.");
        }
        EXPECT_EQ(KGetWindows()->GetRootWindows().size(), roots);
    }
}

// ---------------------------------------------------------------- the effect host's notifications

class Notifications : public MultiParameterStrip
{
protected:
    // Sends the request the way the effect does, through its host's dispatcher and with no data
    // attached.
    void Notify(int32_t request) { product->effectHost->HostDispatch(request, nullptr); }
    // All identifiers in index order, so comparing two such lists checks the names and their
    // positions at once.
    std::vector<std::string> Identifiers()
    {
        std::vector<std::string> ids;
        for (int32_t k = 0; k < product->GetParameterCount(); ++k)
            ids.push_back(product->GetParameterID(k).ToUTF8());
        return ids;
    }
    // Multiparameter 0 with a target whose parameter is gone, a controller record that lost its
    // index.
    void StaleReferences()
    {
        // The healthy counterpart: this target must survive a validation with its index unchanged.
        MP(0).GetTarget(0).Attach(IndexOf("Gain"), *product->multiParameters[0].host);
        MP(0).GetTarget(0).parameterEnabled = true;
        AddTarget(0, "Gain");
        MP(0).GetTarget(1).ParameterName = KString("No such parameter");
        // Neither index nor name leads to a parameter any more, so validation has nothing to go by
        // and drops the target.
        MP(0).GetTarget(1).parameterIndex = -1;
        product->midiControllers.controllers[5].ParameterName = KString("Dry/wet");
        // Only the index is lost here. The name is still known, so validation can find the
        // parameter again and fill the index in.
        product->midiControllers.controllers[5].parameterIndex = -1;
    }
};

TEST_F(Notifications, AParameterSetChangeRebuildsTheEffectsHostParametersAndRevalidates)
{
    const std::vector<std::string> before = Identifiers();
    std::vector<KAutomationAdapter*> shell;
    // These four adapters belong to the shell, not to the effect, and have to come through a
    // rebuild as the same objects.
    for (int32_t i = 0; i < 4; ++i)
        shell.push_back(MP(i).automationAdapter);
    const int32_t gain = IndexOf("Gain");
    // A value that is not a round default, set before the rebuild, so that its survival can be
    // told from a reset.
    product->SetParameter(gain, 0.625, false);
    StaleReferences();

    // An effect that keeps its parameter set sends request 2 after every group load: nothing.
    ASSERT_FALSE(product->parameterRebuild);
    Notify(KPlugin::RequestGroupLoaded);
    // Still 2: the stale target is there, which shows that no validation took place.
    EXPECT_EQ(MP(0).GetTargetCount(), 2);

    product->parameterRebuild = true;
    Notify(KPlugin::RequestGroupLoaded);
    EXPECT_EQ(Identifiers(), before) << "every parameter keeps its index";
    EXPECT_NEAR(product->GetParameter(gain), 0.625, 1e-9) << "values live in the effect's descriptors";
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(MP(i).automationAdapter, shell[i]) << i;
        // Looks the adapter up by its index as well, since keeping the object is of little use if
        // the index leads elsewhere.
        EXPECT_EQ(product->FindAutomationAdapter(IndexOf("MultiParameter " + std::to_string(i + 1))), shell[i]) << i;
    }
    ASSERT_EQ(MP(0).GetTargetCount(), 1) << "the target of a parameter that is gone was dropped";
    EXPECT_EQ(MP(0).GetTarget(0).parameterIndex, gain);
    EXPECT_EQ(product->midiControllers.controllers[5].parameterIndex, IndexOf("Dry/wet"));
    // The rebuilt parameters work.
    product->SetParameter(gain, 0.25, false);
    // Uses the index from before the rebuild, which must now reach the new host parameter.
    EXPECT_NEAR(product->GetParameter(gain), 0.25, 1e-9);
}

TEST_F(Notifications, RequestsOneThreeAndFourChangeNoParameterAndFourFollowsTheLayout)
{
    // The flag is on, so a request wrongly taken for a parameter change would really rebuild and
    // drop the stale target.
    product->parameterRebuild = true;
    StaleReferences();
    const std::vector<std::string> before = Identifiers();
    for (int32_t request : {1, 3, 5, 6, 7})
        Notify(request);
    EXPECT_EQ(Identifiers(), before);
    EXPECT_EQ(MP(0).GetTargetCount(), 2) << "only a parameter-set change validates";
    EXPECT_FALSE(product->temporaryParametersStale.load()) << "the equalizer has no temporary parameters";
    // Set to zero so that a value of at least 1 afterwards can come only from request 4 reading
    // the layout again.
    product->effectMaxBlockLength = 0;
    Notify(4);
    EXPECT_GE(product->effectMaxBlockLength, 1);
}

TEST_F(Notifications, ARebuildWhileAudioRunsAndAHostThreadSetsParametersIsRaceFree)
{
    // Set, together with the sample rate and the processing setup, before any thread starts, so
    // the threads see finished state.
    product->parameterRebuild = true;
    product->hostSampleRate = 48000.0;
    product->InitProcessing();
    const int32_t gain = IndexOf("Gain");
    const int32_t wet = IndexOf("Dry/wet");
    std::atomic<bool> stop{false};
    // Counters let the main thread know that each worker has really done some rounds.
    std::atomic<int> blocks{0}, sets{0};
    std::thread audio([&] {
        // The buffers belong to the audio thread alone, so the plug-in is all that the threads
        // share besides the atomics.
        std::vector<float> l(256, 0.1f), r(256, 0.1f), ol(256), orr(256);
        float* in[2] = {l.data(), r.data()};
        float* out[2] = {ol.data(), orr.data()};
        while (!stop.load())
        {
            product->ProcessBlock(in, out, 256, true);
            ++blocks;
        }
    });
    std::thread hostThread([&] {
        double v = 0.0;
        while (!stop.load())
        {
            // As both host roads set a value: under the settings and processing locks.
            KScopedLock settings(product->settingsLock);
            // Taken after the settings lock and, as both are scoped, released before it in every
            // round, which gives the rebuild a chance to get in.
            KScopedLock processing(product->processingLock);
            product->SetParameter(gain, v, false);
            product->SetParameter(wet, 1.0 - v, false);
            // Sweeps upwards in steps of 0.01 and starts over past 0.9, so both parameters keep
            // changing and stay within 0 to 1.
            v = v > 0.9 ? 0.0 : v + 0.01;
            ++sets;
        }
    });
    const std::vector<std::string> before = Identifiers();
    // The rebuilds run on this thread while the other two keep using the parameters that are being
    // replaced.
    for (int round = 0; round < 20; ++round)
        Notify(KPlugin::RequestGroupLoaded);
    // Both threads ran alongside the rebuilds.
    while (blocks.load() < 4 || sets.load() < 4)
        std::this_thread::yield();
    // The first 20 may be over before the workers get going; these five are certain to start after
    // both have done some rounds.
    for (int round = 0; round < 5; ++round)
        Notify(KPlugin::RequestGroupLoaded);
    // The threads end after their current round and are joined before the final comparison, which
    // then reads a plug-in that nobody else is using.
    stop.store(true);
    audio.join();
    hostThread.join();
    EXPECT_EQ(Identifiers(), before);
}

}  // namespace
