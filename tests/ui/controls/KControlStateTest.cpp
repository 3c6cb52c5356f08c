// Enabling, visibility, collapsing, the caption, font and type setters, the base slots, the names
// of the enumerations, windows and the tree lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "common/KTestExceptions.h"
#include "core/KStringList.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KControlTestSupport.h"
#include "ui/controls/KWindow.h"

using namespace KControlTest;

namespace
{

// The fixture's services record what controls ask for, such as repaints, layouts and resizes. The
// tests read those lists instead of looking at a screen.
class KControlStateTest : public ControlFixture
{
};

// ---------------------------------------------------------------- enabling and visibility

TEST_F(KControlStateTest, EffectiveEnablingFollowsTheGatesUpTheTree)
{
    // The gate fields are the child gate flags of the parent and of the root, the latter as
    // grandGate. The field withoutGate is set on the child.
    struct Case
    {
        bool childEnabled, parentEnabled, parentGate, withoutGate, grandGate;
        bool expected;
    };
    // In the fifth row the parent's gate is closed, but the child is marked to do without it and
    // stays enabled. In the sixth the same mark doesn't help, because the parent itself is
    // disabled: the mark lifts the gate and not the parent's state.
    const Case cases[] = {
        {true, true, true, false, true, true},   {false, true, true, false, true, false},
        {true, false, true, false, true, false}, {true, true, false, false, true, false},
        {true, true, false, true, true, true},   {true, false, false, true, true, false},
        {true, true, true, false, false, false},  // the parent itself is gated by the root
    };
    for (const Case& c : cases)
    {
        // A new tree for each row, so no flag carries over from the row before.
        KControl root(nullptr, "root");
        root.SetChildGateFlag(c.grandGate);
        auto* parent = new KControl(&root, "parent");
        auto* child = new KControl(parent, "child");
        parent->SetEnabledFlag(c.parentEnabled);
        parent->SetChildGateFlag(c.parentGate);
        child->SetEnabledFlag(c.childEnabled);
        child->SetEnableWithoutGateFlag(c.withoutGate);
        // The five flags are printed in the order of the fields, so a failure such as 11010 names
        // its row.
        EXPECT_EQ(child->IsEffectivelyEnabled(), c.expected)
            << c.childEnabled << c.parentEnabled << c.parentGate << c.withoutGate << c.grandGate;
    }
}

TEST_F(KControlStateTest, ReallyVisibleNeedsEveryAncestorAndASize)
{
    KControl root(nullptr, "root");
    auto* child = new KControl(&root, "child");
    root.SetSizeFields(10, 10);
    child->SetSizeFields(0, 5);
    EXPECT_FALSE(child->IsReallyVisible()) << "width 0";
    child->SetSizeFields(5, 5);
    EXPECT_TRUE(child->IsReallyVisible());
    // The child's own flag and size don't change here; the hidden root alone makes the answer
    // false.
    root.SetVisibleFlag(false);
    EXPECT_FALSE(child->IsReallyVisible());
    root.SetVisibleFlag(true);
    // Collapsed: the collapsed size counts when it is not 0.
    child->SetCollapsedFlag(true);
    // The fallback works per direction: the collapsed height is 0, so the height 5 of the normal
    // size counts. Once that is 0 too, in the next step, the control is not visible.
    child->SetCollapsedSize(5, 0);
    EXPECT_TRUE(child->IsReallyVisible()) << "a collapsed height of 0 falls back to the size";
    child->SetSizeFields(5, 0);
    EXPECT_FALSE(child->IsReallyVisible());
    child->SetCollapsedSize(5, 3);
    EXPECT_TRUE(child->IsReallyVisible());
    // Rectangles include their last pixel. The collapsed size 5 by 3 therefore gives 4 and 2 as
    // the right and bottom edges.
    EXPECT_EQ(child->GetRect(), (KRect{0, 0, 4, 2}));
}

TEST_F(KControlStateTest, EnableActsOnChangeOnlyAndCarriesTheBuddy)
{
    KControl root(nullptr, "root");
    auto* control = new KControl(&root, "control");
    auto* label = new KControl(&root, "label");
    control->SetBuddyControl(label);
    label->SetBuddyControl(control);  // a buddy pair pointing at each other still ends
    // The control starts enabled, so this call changes nothing and must not ask for a repaint.
    control->Enable(true);
    EXPECT_TRUE(services.invalidations.empty());
    control->Enable(false);
    // The repeated call is the point: the counts below stay at one for the control and one for its
    // buddy.
    control->Enable(false);
    EXPECT_FALSE(control->GetEnabledFlag());
    EXPECT_FALSE(label->GetEnabledFlag());
    EXPECT_EQ(services.InvalidationsOf(control), 1);
    EXPECT_EQ(services.InvalidationsOf(label), 1);
}

// The root never gets its open flag, so hiding updates the flags of both controls but asks for
// neither a repaint nor a layout.
TEST_F(KControlStateTest, SetVisibleOnAClosedTreeOnlyChangesTheFlags)
{
    KControl root(nullptr, "root");
    root.SetSizeFields(50, 50);
    auto* child = new KControl(&root, "child");
    auto* buddy = new KControl(&root, "buddy");
    child->SetSizeFields(10, 10);
    child->SetBuddyControl(buddy);
    child->SetVisible(false);
    EXPECT_FALSE(child->GetVisibleFlag());
    EXPECT_FALSE(buddy->GetVisibleFlag());
    EXPECT_TRUE(services.invalidations.empty());
    EXPECT_TRUE(services.layoutUpdates.empty());
    // The buddy was given no size, so it was not really visible before and doesn't appear in the
    // list.
    ASSERT_EQ(services.hidden.size(), 1u) << "only the control that was really visible is told";
    EXPECT_EQ(services.hidden[0], child);
}

TEST_F(KControlStateTest, SetVisibleOnAnOpenTreeRelaysOrRepaintsTheParent)
{
    KControl root(nullptr, "root");
    root.SetOpenFlag(true);
    // An opened window: the once-per-window steps of its first layout ran.
    root.SetMinimalSizesDetectedFlag(true);
    root.SetSizeFields(50, 50);
    auto* placed = new KControl(&root, "placed");
    // This mark decides the route. Hiding a placed control leads to a layout of the parent, while
    // hiding the unmarked one below repaints its old area in the parent.
    placed->SetLayoutPlacedFlag(true);
    auto* free = new KControl(&root, "free");
    free->SetPosition(5, 6);
    free->SetSizeFields(10, 20);
    auto* inner = new KControl(free, "inner");
    inner->SetSizeFields(4, 4);

    placed->SetVisible(false);
    ASSERT_EQ(services.layoutUpdates.size(), 1u);
    EXPECT_EQ(services.layoutUpdates[0], &root);
    // The root's re-layout is the window's: it repaints the whole root.
    ASSERT_EQ(services.invalidations.size(), 1u);
    EXPECT_EQ(services.invalidations[0].control, &root);
    // Emptied so that the next checks count from zero. The hidden list is not emptied, yet it
    // holds just two entries later, because the placed control added none.
    services.invalidations.clear();

    free->SetVisible(false);
    ASSERT_EQ(services.invalidations.size(), 1u);
    EXPECT_EQ(services.invalidations[0].control, &root);
    // In the parent's coordinates, with the last pixel included: 5 + 10 - 1 = 14 and 6 + 20 - 1 =
    // 25.
    EXPECT_EQ(services.invalidations[0].rect, (KRect{5, 6, 14, 25}));
    // Hiding tells the style about the control and its subtree.
    ASSERT_EQ(services.hidden.size(), 2u) << "the placed control had no size, so it was not really visible";
    EXPECT_EQ(services.hidden[0], free);
    EXPECT_EQ(services.hidden[1], inner);

    free->SetVisible(false);
    EXPECT_EQ(services.invalidations.size(), 1u) << "nothing when the flag is already off";
    root.SetVisible(false);
    // The list was not emptied after the free control was hidden, so the total is 2 and the root's
    // own entry is at index 1.
    ASSERT_EQ(services.invalidations.size(), 2u);
    EXPECT_EQ(services.invalidations[1].control, &root) << "without a parent the control invalidates itself";
}

// ---------------------------------------------------------------- collapsing

TEST_F(KControlStateTest, SetCollapsedCarriesTheFlagAroundTheRing)
{
    KControl root(nullptr, "root");
    auto* a = new CountedControl(&root, "a");
    auto* b = new CountedControl(&root, "b");
    auto* c = new CountedControl(&root, "c");
    KList<KControl*> ring;
    ring.Add(a);
    ring.Add(b);
    ring.Add(c);
    // Links the three in a circle, so a change that starts at one member can reach the other two.
    KControl::LinkCollapseRing(ring);

    // Starts in the middle of the list, which shows that the change goes round the ring and not
    // just forward from the first entry.
    b->SetCollapsed(true);
    EXPECT_TRUE(a->GetCollapsedFlag() && b->GetCollapsedFlag() && c->GetCollapsedFlag());
    EXPECT_EQ(b->collapseNotifications, 1);
    EXPECT_EQ(a->collapseNotifications + c->collapseNotifications, 0) << "the others are not notified";
    b->SetCollapsed(true);
    EXPECT_EQ(b->collapseNotifications, 1) << "no change, no notification";
    // The toggle comes from another member than the one that was collapsed. It starts from that
    // member's own flag, which the ring has kept in step.
    c->ToggleCollapsed();
    EXPECT_FALSE(a->GetCollapsedFlag() || b->GetCollapsedFlag() || c->GetCollapsedFlag());
    EXPECT_TRUE(services.treeLayouts.empty()) << "a closed tree is not laid out";

    // A ring that does not lead back to the control ends all the same.
    a->SetCollapseRing(b);
    b->SetCollapseRing(c);
    c->SetCollapseRing(b);
    a->SetCollapsed(true);
    EXPECT_TRUE(b->GetCollapsedFlag() && c->GetCollapsedFlag());
}

// Two routes are compared: collapsing a child lays out the tree from the root, while collapsing
// the root also gives the system window a new size.
TEST_F(KControlStateTest, SetCollapsedOnAnOpenTreeLaysOut)
{
    KControl root(nullptr, "root");
    root.SetOpenFlag(true);
    root.SetMinimalSizesDetectedFlag(true);
    root.SetSystemWindowFlag(true);
    root.SetSizeFields(200, 100);
    root.SetCollapsedSize(200, 20);
    auto* child = new KControl(&root, "child");
    child->SetCollapsed(true);
    ASSERT_EQ(services.treeLayouts.size(), 1u);
    EXPECT_EQ(services.treeLayouts[0], &root);
    // Collapsing the child leads to one repaint of the root, not one for each control.
    EXPECT_EQ(services.InvalidationsOf(&root), 1);

    root.SetCollapsed(true);
    ASSERT_EQ(services.layoutUpdates.size(), 1u);
    EXPECT_EQ(services.layoutUpdates[0], &root);
    ASSERT_EQ(services.resizes.size(), 1u);
    // The rectangle is the collapsed size 200 by 20, not the 200 by 100 of the open state.
    EXPECT_EQ(services.resizes[0], (KRect{0, 0, 200, 20})) << "the system window takes the collapsed size";
}

// ---------------------------------------------------------------- caption, font and type

TEST_F(KControlStateTest, SettersActAsTheirRulesSay)
{
    KControl root(nullptr, "root");
    // With a closed tree the layout counts below would stay at 0, so the root is opened first.
    root.SetOpenFlag(true);
    auto* control = new KControl(&root, "control");
    // The two numbers are what a step adds to the recorded lists, not the running totals.
    struct Step
    {
        const char* what;
        std::function<void()> call;
        int invalidations;  // added by the step
        int layoutUpdates;
    };
    // The steps build on one another, so their order matters: a same-value step needs the one
    // before it. A caption is compared with regard to case. The caption type setter lays out even
    // when the type is already large, and the font setter repaints even for the same font, while
    // show help acts just on a change.
    const Step steps[] = {
        {"caption", [&] { control->SetCaption("Gain", KCaptionTypeSmall); }, 0, 1},
        {"same caption", [&] { control->SetCaption("Gain", KCaptionTypeSmall); }, 0, 0},
        {"caption in another case", [&] { control->SetCaption("gain", KCaptionTypeSmall); }, 0, 1},
        {"caption type only", [&] { control->SetCaption("gain", KCaptionTypeLarge); }, 0, 1},
        {"caption type setter", [&] { control->SetCaptionType(KCaptionTypeLarge); }, 0, 1},
        {"font", [&] { control->SetFont(3); }, 1, 0},
        {"same font", [&] { control->SetFont(3); }, 1, 0},
        {"type", [&] { control->SetControlType(KControlTypeKnob); }, 1, 0},
        {"button look", [&] { control->SetButtonAppearance(true); }, 0, 0},
        {"show help", [&] { control->SetShowHelp(7); }, 0, 1},
        {"same show help", [&] { control->SetShowHelp(7); }, 0, 0},
        {"help", [&] { control->SetHelp("Turns the gain."); }, 0, 0},
    };
    for (const Step& s : steps)
    {
        // The sizes are taken before the call and subtracted afterwards, so the lists need no
        // clearing between steps.
        const size_t invalidations = services.invalidations.size();
        const size_t updates = services.layoutUpdates.size();
        s.call();
        EXPECT_EQ(services.invalidations.size() - invalidations, static_cast<size_t>(s.invalidations)) << s.what;
        EXPECT_EQ(services.layoutUpdates.size() - updates, static_cast<size_t>(s.layoutUpdates)) << s.what;
    }
    EXPECT_EQ(Text(control->GetCaption()), "gain");
    EXPECT_EQ(control->GetCaptionType(), KCaptionTypeLarge);
    EXPECT_EQ(control->GetFont(), 3);
    // The button look replaced the knob type set two steps earlier.
    EXPECT_EQ(control->GetControlType(), KControlTypeButton);
    EXPECT_EQ(control->GetHelpFlags(), 7);
    EXPECT_EQ(Text(control->GetHelp()), "Turns the gain.");
    control->SetButtonAppearance(false);
    // Taking the button look away gives the type without background. The knob type from before is
    // not brought back.
    EXPECT_EQ(control->GetControlType(), KControlTypeNoBackground);
    EXPECT_TRUE(services.titles.empty()) << "only a root with a system window has a title";
}

TEST_F(KControlStateTest, ACaptionChangeDropsTheCaptionContentAndTitlesTheWindow)
{
    KWindow window(nullptr, "w", "First", 0);
    window.SetSystemWindowFlag(true);
    window.SetCaptionContent(KContentDataRef("shown", 0));
    EXPECT_FALSE(window.GetCaptionContent().IsNull());
    window.SetCaption("First");
    // The content is dropped before the texts are compared, so setting the same caption clears it
    // without giving the window a new title.
    EXPECT_TRUE(window.GetCaptionContent().IsNull()) << "dropped even when the text is the same";
    EXPECT_TRUE(services.titles.empty());
    window.SetCaption("Second");
    ASSERT_EQ(services.titles.size(), 1u);
    EXPECT_EQ(services.titles[0], "Second");
}

// ---------------------------------------------------------------- base slots

class DropTarget : public KControl
{
public:
    using KControl::KControl;
    // Returning true says that the files were taken. The test uses it to see that a child without
    // an override hands the call up to its parent.
    bool OnDropFiles(const KStringList& /*files*/) override
    {
        ++drops;
        return true;
    }
    int drops = 0;
};

// Keeps the senders in the order of the calls, so a test can check both how many events came and
// from whom.
class NotifyListener : public KEventTarget
{
public:
    void OnNotify(KOnNotifyParams* record) { senders.push_back(record->sender); }
    std::vector<KObject*> senders;
};

TEST_F(KControlStateTest, BaseSlotsDoTheirOneLineBehaviour)
{
    DropTarget root(nullptr, "root");
    auto* child = new KControl(&root, "child");
    KControl lone(nullptr, "lone");

    const KException e = KTestExceptions::Raised([&] { child->ComputePlasticSize(0, 10); });
    EXPECT_EQ(Text(e.GetMessage()), "Service \"compute plastic control size\" is not implemented.");
    EXPECT_EQ(e.GetCode(), KException::NotImplemented);

    // The values start away from 0, so the zeros below show that the base version writes both of
    // them.
    int32_t w = 7, h = 9;
    child->GetOptimalSize(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);

    KStringList files;
    EXPECT_TRUE(child->OnDropFiles(files)) << "passed to the parent";
    EXPECT_EQ(root.drops, 1);
    // A control without a parent has nobody to pass the files to, so the call ends with false.
    EXPECT_FALSE(lone.OnDropFiles(files)) << "a root without an override answers false";

    NotifyListener listener;
    // One handler serves both events, so two entries in the list mean that Notify and Closed each
    // fired once.
    child->OnNotify().AddHandler(&listener, &NotifyListener::OnNotify);
    child->OnClose().AddHandler(&listener, &NotifyListener::OnNotify);
    child->Notify();
    child->Closed();
    ASSERT_EQ(listener.senders.size(), 2u);
    EXPECT_EQ(listener.senders[0], child);
    EXPECT_EQ(listener.senders[1], child);

    child->SetSizeFields(8, 4);
    child->Actualise();
    ASSERT_EQ(services.invalidations.size(), 1u);
    // The whole control in its own coordinates: a size of 8 by 4 ends at 7 and 3.
    EXPECT_EQ(services.invalidations[0].rect, (KRect{0, 0, 7, 3}));
    child->Refresh();
    // The list was not cleared, so 2 means that Refresh added one repaint to that of Actualise.
    EXPECT_EQ(services.invalidations.size(), 2u);
    EXPECT_TRUE(services.layoutUpdates.empty()) << "a closed tree is not laid out";
}

TEST_F(KControlStateTest, MaximalSizeFollowsTheStretchFlags)
{
    KControl c(nullptr, "c");
    c.SetMinimalSizeFields(10, 20);
    c.SetMaximalSizeFields(300, 400);
    int32_t w = 0, h = 0;
    c.GetMaximalSize(w, h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 400);
    c.SetStretchYFlag(false);
    c.GetMaximalSize(w, h);
    EXPECT_EQ(w, 300);
    // Without stretching, the largest height is the minimal one, 20, and the 400 is ignored. The
    // width keeps its own flag and stays at 300.
    EXPECT_EQ(h, 20);
}

TEST_F(KControlStateTest, WindowQueriesGoToTheRoot)
{
    KWindow window(nullptr, "w", "", 0);
    // The questions below are put to the child, but the flags are set on the window, so the
    // answers must come from the root.
    auto* child = new KControl(&window, "child");
    EXPECT_FALSE(child->IsOpen());
    window.SetSystemWindowFlag(true);
    EXPECT_TRUE(child->IsOpen());
    window.SetTopLevelFlag(true);
    EXPECT_TRUE(child->IsTopLevelUnhosted());
    // Just the address of this variable is used, as a host to be recognised in the recorded list.
    int host = 0;
    child->SetHostParent(&host, 0);
    EXPECT_TRUE(window.GetHostedFlag());
    EXPECT_FALSE(child->IsTopLevelUnhosted());
    child->SetHostParent(nullptr, 0);
    EXPECT_FALSE(window.GetHostedFlag()) << "detaching clears the hosted mark";
    // Attaching and detaching are both passed to the services, so there are two entries and the
    // first is the host.
    ASSERT_EQ(services.hosts.size(), 2u);
    EXPECT_EQ(services.hosts[0], &host);

    child->StopTimer();
    EXPECT_TRUE(services.stoppedTimers.empty()) << "no timer runs";
    child->SetTimerRunningFlag(true);
    child->StopTimer();
    EXPECT_EQ(services.stoppedTimers.size(), 1u);
    EXPECT_FALSE(child->GetTimerRunningFlag());

    // The focus path leads from the root to the focused control.
    auto* inner = new KControl(child, "inner");
    // The focus takes two kinds of data: the window names the focused control, and each control on
    // the way names its next child. Both are set by hand here.
    window.SetFocusedControl(inner);
    window.SetFocusPathChild(child);
    child->SetFocusPathChild(inner);
    EXPECT_TRUE(inner->HasFocus());
    EXPECT_TRUE(child->HasFocus());
    child->SetFocusPathChild(nullptr);
    // The window still names inner as focused, but the path now stops at child, so inner doesn't
    // count as having the focus.
    EXPECT_FALSE(inner->HasFocus());
    // The pointer owner ends the pointer path.
    window.SetPointerPathChild(child);
    EXPECT_TRUE(child->IsPointerOwner());
    child->SetPointerPathChild(inner);
    // The path now goes on to inner, so child is no longer its last control.
    EXPECT_FALSE(child->IsPointerOwner());
}

// ---------------------------------------------------------------- windows

TEST_F(KControlStateTest, AWindowIsARootThatDrawsAsAWindow)
{
    struct Case
    {
        int32_t type;
        int32_t expected;
    };
    // The three plain types empty, nobackground and control become a window. Panel, menu and
    // window already say how to draw and are kept.
    const Case cases[] = {
        {KControlTypeEmpty, KControlTypeWindow},   {KControlTypeNoBackground, KControlTypeWindow},
        {KControlTypeControl, KControlTypeWindow}, {KControlTypePanel, KControlTypePanel},
        {KControlTypeMenu, KControlTypeMenu},      {KControlTypeWindow, KControlTypeWindow},
    };
    for (const Case& c : cases)
    {
        KWindow window(nullptr, "w", "Caption", 0);
        window.SetControlType(c.type);
        window.InitWindow();
        EXPECT_EQ(window.GetControlType(), c.expected) << c.type;
    }
    KWindow window(nullptr, "w", "Caption", 5);
    EXPECT_TRUE(window.IsRoot());
    EXPECT_NE(window.GetTreeLock(), nullptr);
    EXPECT_EQ(window.GetCaptionType(), KCaptionTypeLarge);
    EXPECT_EQ(Text(window.GetCaption()), "Caption");
    // A new window starts at 1 by 1 and not at 0 by 0.
    EXPECT_EQ(window.GetSizeX(), 1);
    EXPECT_EQ(window.GetSizeY(), 1);
    EXPECT_EQ(window.GetWindowKind(), 5);
    // The two directions have separate factors in this fixture: 10 becomes 15 across and 20 down,
    // so a mix-up of the two would show.
    EXPECT_EQ(window.ScaleX(10), 15);
    EXPECT_EQ(window.ScaleY(10), 20);
    window.SetCaptionType(KCaptionTypeSmall);
    // InitWindow runs after the constructor's large caption was changed, which shows that it
    // doesn't set the caption type back.
    window.InitWindow();
    EXPECT_EQ(window.GetCaptionType(), KCaptionTypeSmall) << "a chosen caption type stays";
}

// ---------------------------------------------------------------- names

TEST(KControlNamesTest, EveryNameRoundTrips)
{
    // The position in the table is the value of the type, so a new type has to be entered at its
    // own place.
    const char* controlTypes[] = {"empty",       "nobackground",  "window",   "panel",    "control",     "static",
                                  "button",      "captionbutton", "checkbox", "tracker",  "rotator",     "knob",
                                  "hscrollbar",  "vscrollbar",    "edit",     "switcher", "progressbar", "listbox",
                                  "treecontrol", "tabset",        "menu",     "menubar"};
    // Stops the build when a type is added without a name here. The loop then checks both
    // directions, from value to name and back.
    static_assert(std::size(controlTypes) == KControlTypeCount);
    for (int i = 0; i < KControlTypeCount; ++i)
    {
        EXPECT_EQ(Text(KControlTypeName(i)), controlTypes[i]);
        EXPECT_EQ(KParseControlType(controlTypes[i]), i);
    }
    const char* captionTypes[] = {"none", "small", "normal", "large"};
    for (int i = 0; i < KCaptionTypeCount; ++i)
    {
        EXPECT_EQ(Text(KCaptionTypeName(i)), captionTypes[i]);
        EXPECT_EQ(KParseCaptionType(captionTypes[i]), i);
    }
    EXPECT_EQ(KParseControlType("MenuBar"), KControlTypeMenuBar) << "without regard to case";
    // An unknown or empty name gives 0, the same value as the first name in the table, so a caller
    // can't tell the two apart by the result.
    EXPECT_EQ(KParseControlType("slider"), 0);
    EXPECT_EQ(KParseControlType(""), 0);
    EXPECT_EQ(KParseCaptionType("huge"), 0);
    // The valid values run from 0 to 21, so 22 is the first one past the end, and -1 below lies
    // before the start. Both give an empty text.
    EXPECT_EQ(Text(KControlTypeName(22)), "");
    EXPECT_EQ(Text(KCaptionTypeName(-1)), "");
}

// ---------------------------------------------------------------- the tree lock

TEST_F(KControlStateTest, AQueryWaitsWhileAnotherThreadChangesTheTree)
{
    KWindow window(nullptr, "w", "", 0);
    auto* child = new KControl(&window, "child");
    std::atomic<bool> aboutToQuery{false};
    // A plain bool is enough, because it is read after join, which puts the reader's write before
    // that read.
    bool open = false;
    // Declared outside the block so that it can be joined after the lock is gone. A join inside
    // would wait for a reader that itself waits for the lock.
    std::thread reader;
    {
        KControl::TreeLock exclusive(&window, KControl::TreeLockExclusive);
        reader = std::thread([&] {
            aboutToQuery = true;
            open = child->IsOpen();  // shared: must wait for the writer
        });
        while (!aboutToQuery)
            std::this_thread::yield();
        // Gives the reader time to reach the lock; the check below does not depend on it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The window was not open when the reader started. An answer of true therefore means that
        // the query saw the change made under the lock.
        window.SetSystemWindowFlag(true);
        // Set as the last step while the lock is still held, so a query that got through earlier
        // would be recorded as coming before the release.
        services.released = true;
    }
    reader.join();
    ASSERT_EQ(services.queriesAfterRelease.size(), 1u);
    EXPECT_TRUE(services.queriesAfterRelease[0]) << "the query ran only after the writer let go";
    EXPECT_TRUE(open);
}

TEST_F(KControlStateTest, OneThreadNestsExclusiveAndSharedHolds)
{
    KWindow window(nullptr, "w", "", 0);
    window.SetOpenFlag(true);
    auto* child = new KControl(&window, "child");
    KERWLock* lock = window.GetTreeLock();
    {
        KControl::TreeLock outer(&window, KControl::TreeLockExclusive);
        // Asked for through the child, but it is the same lock, that of the root. The thread
        // already holds it and must not block itself.
        KControl::TreeLock inner(child, KControl::TreeLockExclusive);
        // The upper 16 bits of the word count this thread's exclusive holds, here outer and inner,
        // which makes 2.
        EXPECT_EQ(lock->GetThreadWord() >> 16, 2u);
        child->SetVisible(false);                    // exclusive again, then the parent's UpdateLayout
        EXPECT_TRUE(child->IsEffectivelyEnabled());  // shared inside exclusive
        child->SetCaption("x");
        // The calls in between took the lock and gave it back, so the count is 2 again.
        EXPECT_EQ(lock->GetThreadWord() >> 16, 2u);
    }
    // The whole word is compared, so neither an exclusive nor a shared hold may be left over.
    EXPECT_EQ(lock->GetThreadWord(), 0u);
    EXPECT_EQ(lock->GetWriters(), 0);
    // Another thread now gets the lock at once.
    bool enabled = false;
    // A hold left behind by this thread would keep the new one waiting, and join would not return.
    std::thread([&] { enabled = child->IsEffectivelyEnabled(); }).join();
    EXPECT_TRUE(enabled);
}

TEST_F(KControlStateTest, DeletingAChildTakesTheTreeLockExclusively)
{
    KWindow window(nullptr, "w", "", 0);
    auto* child = new KControl(&window, "child");
    std::atomic<bool> started{false};
    std::atomic<bool> deleted{false};
    // Outside the block for the same reason as the reader above: the thread can finish just after
    // the shared hold has ended.
    std::thread deleter;
    {
        KControl::TreeLock shared(&window, KControl::TreeLockShared);
        deleter = std::thread([&] {
            started = true;
            // Has to wait here until the shared hold is gone, so the mark after it stays false for
            // that long.
            delete child;
            deleted = true;
        });
        while (!started)
            std::this_thread::yield();
        // Gives a deletion that doesn't wait the time to show itself. A slow thread can't make the
        // check below fail, since deleted then is still false.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(deleted) << "the child stays while a reader holds the tree";
        EXPECT_EQ(window.GetChildCount(), 1);
    }
    // After the join the deletion is complete, so the child count can be read without a race.
    deleter.join();
    EXPECT_EQ(window.GetChildCount(), 0);
}

}  // namespace

namespace
{

TEST_F(KControlStateTest, DrawStateShowsEnablingFocusAndHover)
{
    KWindow window(nullptr, "w", "", 0);
    auto* control = new KControl(&window, "control");
    // Starts with all bits set, so the 1 read back shows that the whole byte is written and not
    // just added to.
    uint8_t state = 0xFF;
    EXPECT_EQ(control->GetDrawState(state), 1);
    EXPECT_EQ(state, 1);
    window.SetFocusedControl(control);
    // The states add up as bits: 1 for enabled, 2 for the focus and 4 for hover, so 3 is enabled
    // with focus and 7 is all three.
    EXPECT_EQ(control->GetDrawState(state), 3);
    control->SetHoveredFlag(true);
    EXPECT_EQ(control->GetDrawState(state), 3) << "hover shows only on interactive controls";
    control->SetInteractiveFlag(true);
    EXPECT_EQ(control->GetDrawState(state), 7);
    // Focus, hover and enabling are taken away together, while the control stays interactive; that
    // flag alone adds nothing to the state.
    window.SetFocusedControl(nullptr);
    control->SetHoveredFlag(false);
    control->SetEnabledFlag(false);
    EXPECT_EQ(control->GetDrawState(state), 0);
}

TEST_F(KControlStateTest, PointerAndClientAreaComeFromTheServices)
{
    KWindow window(nullptr, "w", "", 0);
    auto* control = new KControl(&window, "control");
    control->SetWindowPosition(10, 20);
    int32_t x = 0, y = 0;
    control->GetWindowMousePosition(x, y);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 50);
    control->GetMousePosition(x, y);
    // The position in the window less that of the control: 40 - 10 = 30 and 50 - 20 = 30.
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 30);

    control->UpdateClientRect();
    // The control was given no size in this test, so both rectangles are those the fixture's
    // services hand out.
    EXPECT_EQ(control->GetControlRect(), (KRect{1, 1, 20, 10}));
    EXPECT_EQ(control->GetClientRect(), (KRect{2, 3, 19, 9}));
}

TEST_F(KControlStateTest, PostNotifyQueuesForTheEventProcessor)
{
    KControl control(nullptr, "c");
    NotifyListener listener;
    // Without a handler Post answers false and queues nothing, so the count of 1 further down
    // comes from PostNotify alone.
    EXPECT_FALSE(control.OnNotify().Post(KGetEventProcessor(), KOnNotifyParams{})) << "no handler, nothing queued";
    control.OnNotify().AddHandler(&listener, &NotifyListener::OnNotify);
    control.PostNotify();
    EXPECT_TRUE(listener.senders.empty()) << "posted, not fired";
    EXPECT_EQ(control.OnNotify().GetQueuedCount(), 1);
    // Delivers the one queued entry by hand, which takes the place of the event processor here and
    // keeps the moment of the call under the test's control.
    control.OnNotify().DeliverOne();
    ASSERT_EQ(listener.senders.size(), 1u);
    EXPECT_EQ(listener.senders[0], &control);
}

}  // namespace
