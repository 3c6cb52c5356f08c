// Top-level windows: becoming a root, owners, showing over an owner (modeless and modal), the close
// sequence and its results, blocking by a dialog, the first layout's centring, frame hit-testing,
// dragging, the maximised state, caption buttons and the placement on the work area.
#include <gtest/gtest.h>

#include "KTopLevelTestSupport.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/window/style/KPlainStyle.h"

using namespace KTopLevelTest;

namespace
{
// A root made by InitWindow from a control of any type, as the classes that are their own window do.
class TypedRoot : public KControl
{
public:
    // Both types are set before InitWindow, because InitWindow decides from them what the root
    // becomes.
    TypedRoot(int32_t type, int32_t captionType) : KControl(nullptr, "typed")
    {
        SetControlTypeField(type);
        SetCaptionTypeField(captionType);
        InitWindow(nullptr, "Typed", 0, KPoint{30, 40}, 120, 80, 0);
    }
};

// The question window's stand-in: records each question and answers as told.
struct Asked
{
    // Keeps the question's arguments in statics, as the handler is a static function without an
    // object, and returns whatever the test put into answer; false stands for no.
    static bool Answer(const KString& text, KControl* owner, int32_t flags, const KString& caption)
    {
        ++count;
        lastText = text;
        lastOwner = owner;
        lastFlags = flags;
        lastCaption = caption;
        return answer;
    }
    static inline int count = 0;
    static inline KString lastText, lastCaption;
    static inline KControl* lastOwner = nullptr;
    static inline int32_t lastFlags = 0;
    static inline bool answer = false;
};

// Sets the kind and the pointer position only; the other fields keep the event's own defaults, so
// no modifier is asked for here.
KSystemEvent Press(uint32_t kind, int32_t x, int32_t y)
{
    KSystemEvent event;
    event.kind = kind;
    event.x = x;
    event.y = y;
    return event;
}
// The frame handling of a root for one pointer event.
int32_t Frame(KControl* window, uint32_t kind, int32_t x, int32_t y)
{
    KSystemEvent event = Press(kind, x, y);
    // The tests read 1 as taken by the frame and 0 as not taken.
    return window->HandleFrameEvent(event);
}
}  // namespace

using TopLevel = Fixture;

// ---------------------------------------------------------------- becoming a root

TEST_F(TopLevel, InitWindowMakesARootWithAHiddenSystemWindowAndWindowTypes)
{
    struct Case
    {
        int32_t type, captionType, expectedType, expectedCaption;
    };
    // The three plain kinds turn into a window with a large caption. A type with a look of its
    // own, such as the panel or the list box, keeps both its type and its caption, even a small
    // one.
    const Case cases[] = {
        {KControlTypeEmpty, KCaptionTypeNone, KControlTypeWindow, KCaptionTypeLarge},
        {KControlTypeNoBackground, KCaptionTypeNone, KControlTypeWindow, KCaptionTypeLarge},
        {KControlTypeControl, KCaptionTypeNone, KControlTypeWindow, KCaptionTypeLarge},
        {KControlTypePanel, KCaptionTypeSmall, KControlTypePanel, KCaptionTypeSmall},
        {KControlTypeListBox, KCaptionTypeLarge, KControlTypeListBox, KCaptionTypeLarge},
    };
    // Later counts are compared with this one, so the test does not depend on what the manager
    // lists already.
    const int32_t listedBefore = windows->GetRootWindowCount();
    for (const Case& c : cases)
    {
        // Lives for one pass of the loop. Its destruction takes it off the list again, which is
        // why the count is one above the start in every pass.
        TypedRoot root(c.type, c.captionType);
        SCOPED_TRACE(c.type);
        EXPECT_EQ(windows->GetRootWindowCount(), listedBefore + 1) << "listed in the window set";
        EXPECT_EQ(root.GetControlType(), c.expectedType);
        EXPECT_EQ(root.GetCaptionType(), c.expectedCaption);
        EXPECT_TRUE(root.IsRoot());
        EXPECT_TRUE(root.GetTopLevelFlag());
        EXPECT_TRUE(root.GetStretchXFlag() && root.GetStretchYFlag());
        EXPECT_FALSE(root.GetTabStopFlag());
        EXPECT_TRUE(root.GetSystemWindowFlag());
        ASSERT_NE(system->GetHandle(&root), 0u);
        EXPECT_FALSE(system->IsVisible(&root)) << "a new window stays hidden until it is opened";
        EXPECT_EQ(root.GetSizeX(), 120);
        EXPECT_EQ(root.GetSizeY(), 80);
        const KRect rect = WindowRect(&root);
        EXPECT_EQ(rect.left, 30);
        EXPECT_EQ(rect.top, 40);
        EXPECT_NE(root.GetTreeLock(), nullptr);
    }
    EXPECT_EQ(windows->GetRootWindowCount(), listedBefore) << "and no longer once it is gone";
}

TEST_F(TopLevel, OwnersKeepTheirOwnedWindowsInOrderAndNeverFormACycle)
{
    TestWindow* a = MakeWindow(nullptr, "a", 0, 0, 100, 100);
    TestWindow* b = MakeWindow(a, "b", 0, 0, 100, 100);
    auto* inner = new KControl(a, "inner");
    // Given a control inside a as owner, not a window; the owner recorded has to be a itself, the
    // root of that control.
    TestWindow* c = MakeWindow(inner, "c", 0, 0, 100, 100);
    EXPECT_EQ(b->GetOwnerWindow(), a);
    EXPECT_EQ(c->GetOwnerWindow(), a) << "the owner is the given control's root";
    ASSERT_EQ(a->GetOwnedWindows().Count(), 2);
    EXPECT_EQ(a->GetOwnedWindows()[0], b);
    EXPECT_EQ(a->GetOwnedWindows()[1], c);

    // Changing the owner works on both lists: c leaves a's list, which drops from 2 to 1, and
    // enters b's.
    c->SetOwner(b);
    EXPECT_EQ(a->GetOwnedWindows().Count(), 1);
    EXPECT_EQ(b->GetOwnedWindows().Count(), 1);
    // a owns b owns c: making c a's owner would close a loop that every owner walk follows.
    a->SetOwner(c);
    EXPECT_EQ(a->GetOwnerWindow(), nullptr);
    // The refused call must leave no half-made link either: a has no owner, and c does not list a
    // among its owned windows.
    EXPECT_EQ(c->GetOwnedWindows().Count(), 0);
    // The shortest possible cycle, a window that owns itself, is refused in the same way.
    a->SetOwner(a);
    EXPECT_EQ(a->GetOwnerWindow(), nullptr);
}

// ---------------------------------------------------------------- showing and closing

TEST_F(TopLevel, ShowResolvesTheOwnerAndMinusOneKeepsIt)
{
    TestWindow* main = MakeWindow(nullptr, "main", 0, 0, 300, 200);
    TestWindow* other = MakeWindow(nullptr, "other", 400, 0, 300, 200);
    auto* button = new KControl(other, "button");
    TestWindow* dialog = MakeWindow(main, "dialog", 50, 50, 100, 80);

    // KeepOwner leaves the owner given at construction in place, unlike a null owner, which
    // removes it further down.
    dialog->Show(KControl::KeepOwner);
    EXPECT_EQ(dialog->GetOwnerWindow(), main);
    EXPECT_TRUE(dialog->GetShownOverOwnerFlag());
    EXPECT_TRUE(dialog->GetModelessFlag());
    EXPECT_TRUE(dialog->GetShownFlag());
    EXPECT_TRUE(system->IsVisible(dialog));
    // The dialog is closed before each further Show, so that every case starts from a hidden
    // window.
    dialog->Close(1);

    // Showing over a control of another window moves the dialog there, and main's list of owned
    // windows has to become empty.
    dialog->Show(button);
    EXPECT_EQ(dialog->GetOwnerWindow(), other) << "any control means its root";
    EXPECT_EQ(main->GetOwnedWindows().Count(), 0);
    dialog->Close(1);

    dialog->Show(nullptr);
    EXPECT_EQ(dialog->GetOwnerWindow(), nullptr);
    EXPECT_TRUE(main->IsNotBlocked()) << "an unowned window blocks nobody";
    EXPECT_TRUE(other->IsNotBlocked());
    dialog->Close(1);
}

TEST_F(TopLevel, ShowModalKeepsTheOwnerAndReturnsTheResultOfClose)
{
    TestWindow* main = MakeWindow(nullptr, "main", 0, 0, 300, 200);
    TestWindow* dialog = MakeWindow(main, "dialog", 50, 50, 100, 80);
    bool visibleInside = false;
    bool blockedInside = false;
    // Queued before ShowModal, since that call returns only when the loop has ended. Both flags
    // start as false, so they also prove that the step really ran.
    PostStep(dialog, [&] {
        visibleInside = system->IsVisible(dialog);
        blockedInside = !main->IsNotBlocked();
        dialog->Close(7);
    });
    // The fixture asks for a quit once its step list has run dry, so this also shows that the 7
    // given to Close is what comes back, not something made up by the quit.
    EXPECT_EQ(dialog->ShowModal(KControl::KeepOwner), 7);
    EXPECT_TRUE(visibleInside);
    EXPECT_TRUE(blockedInside) << "the modal dialog blocks its owner while it runs";
    EXPECT_EQ(dialog->GetOwnerWindow(), main);
    EXPECT_FALSE(system->IsVisible(dialog));
    EXPECT_FALSE(dialog->GetShownOverOwnerFlag());
    EXPECT_TRUE(main->IsNotBlocked());
    EXPECT_EQ(headless->GetForegroundWindow(), system->GetHandle(main)) << "the owner is active again";
}

TEST_F(TopLevel, EscapeClosesAModelessWindowShownOverItsOwnerWithResultTwo)
{
    // main owns tool and tool owns inner. Closing the tree from the middle has to take inner along
    // and spare main.
    TestWindow* main = MakeWindow(nullptr, "main", 0, 0, 300, 200);
    TestWindow* tool = MakeWindow(main, "tool", 50, 50, 100, 80);
    TestWindow* inner = MakeWindow(tool, "inner", 60, 60, 50, 40);
    main->OpenWindow();
    tool->Show(main);
    inner->Show(tool);
    ASSERT_TRUE(system->IsVisible(tool));
    // No modal run to end: the tree hides, owned windows first, each closing once.
    tool->CloseTree();
    EXPECT_FALSE(system->IsVisible(tool));
    EXPECT_FALSE(system->IsVisible(inner));
    // CloseTree takes no result from its caller; it leaves 2, the same value the modal runs below
    // return for Escape.
    EXPECT_EQ(tool->GetModalResult(), 2);
    EXPECT_EQ(tool->closes, 1);
    EXPECT_EQ(inner->closes, 1);
    EXPECT_TRUE(system->IsVisible(main)) << "the owner stays open";
    // A window that is not open closes nothing again.
    tool->CloseTree();
    EXPECT_EQ(tool->closes, 1);
}

TEST_F(TopLevel, ModalResultsOfEscapeSystemCloseAndASecondClose)
{
    TestWindow* main = MakeWindow(nullptr, "main", 0, 0, 300, 200);
    TestWindow* dialog = MakeWindow(main, "dialog", 50, 50, 100, 80);
    struct Case
    {
        const char* what;
        std::function<void()> step;
        int32_t result;
    };
    // Each step runs inside the dialog's own modal loop. In the second case only the queued close
    // request ends the run, giving 0. In the last one Close(4) runs while that request is still
    // waiting in the queue, so 4 is recorded first and stays.
    const Case cases[] = {
        {"Escape closes the tree", [&] { dialog->CloseTree(); }, 2},
        {"the system's close request", [&] { headless->PostMessage(system->GetHandle(dialog), KWin::WM_CLOSE, 0, 0); },
         0},
        {"a second Close keeps the first result",
         [&] {
             dialog->Close(5);
             dialog->Close(9);
         },
         5},
        {"a Close after the system's close request",
         [&] {
             headless->PostMessage(system->GetHandle(dialog), KWin::WM_CLOSE, 0, 0);
             dialog->Close(4);
         },
         4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The list and its index are reset together. StepProcedure picks the step by the index, so
        // keeping the old list with the index at 0 would run the first case again.
        steps.clear();
        nextStep = 0;
        PostStep(dialog, c.step);
        // The same dialog serves all cases, and the expected results 2, 0, 5 and 4 all differ, so
        // a result left over from the run before would be noticed.
        EXPECT_EQ(dialog->ShowModal(main), c.result);
        EXPECT_FALSE(system->IsVisible(dialog));
        // What the loop left in the queue (an end message it did not need) goes before the next run.
        KWin::Message message;
        while (headless->PeekMessage(message, true))
            headless->DispatchMessage(message);
    }
}

TEST_F(TopLevel, AModelessCloseKeepsTheFirstResultAndFiresOneCloseEvent)
{
    TestWindow* main = MakeWindow(nullptr, "main", 0, 0, 300, 200);
    TestWindow* tool = MakeWindow(main, "tool", 50, 50, 100, 80);
    tool->Show(main);
    // There is no loop to end here: the first Close takes effect at once, and the second meets a
    // window that is already closed, so it changes neither the result nor the event count.
    tool->Close(3);
    tool->Close(4);
    EXPECT_EQ(tool->GetModalResult(), 3);
    EXPECT_EQ(tool->closes, 1) << "a closed window does not close again";
    EXPECT_FALSE(tool->GetShownFlag());
    EXPECT_FALSE(system->IsVisible(tool));
}

TEST_F(TopLevel, OwnedWindowsCloseBeforeTheirOwnerAndReopenWithIt)
{
    TestWindow* main = MakeWindow(nullptr, "main", 0, 0, 300, 200);
    TestWindow* palette = MakeWindow(main, "palette", 310, 0, 100, 80);
    main->OpenWindow();
    palette->OpenWindow();
    // CloseWindow only hides the owned window for as long as its owner is closed. The shown flag
    // remembers that it should come back.
    main->CloseWindow();
    EXPECT_FALSE(system->IsVisible(palette));
    EXPECT_TRUE(palette->GetShownFlag()) << "hidden with its owner, still meant to be shown";
    main->OpenWindow();
    EXPECT_TRUE(system->IsVisible(palette)) << "opened again with its owner";

    // Unlike CloseWindow, this really closes the owned window and clears its shown flag, so
    // opening the owner later does not bring it back.
    main->CloseOwnedAndSelf();
    EXPECT_FALSE(system->IsVisible(palette));
    EXPECT_FALSE(palette->GetShownFlag());
    // A count of 1 here, after both ways of closing, means that the earlier CloseWindow fired no
    // close event for either window.
    EXPECT_EQ(palette->closes, 1);
    EXPECT_EQ(main->closes, 1);
    main->OpenWindow();
    EXPECT_FALSE(system->IsVisible(palette)) << "a closed owned window stays closed";
}

TEST_F(TopLevel, ABlockedWindowTakesNoFrameClickAndPassesActivationToTheDialog)
{
    TestWindow* main = MakeWindow(nullptr, "main", 0, 0, 300, 200);
    TestWindow* dialog = MakeWindow(main, "dialog", 50, 50, 100, 80);
    main->OpenWindow();
    dialog->Show(main);
    // The window is 300 wide with a frame border of 6, so x 298 lies on the right edge.
    KSystemEvent press = Press(KSystemEvent::LeftButtonDown, 298, 100);
    // Shows that the point does hit the frame, so the 0 below comes from the blocking dialog and
    // not from a press that missed.
    ASSERT_NE(main->HitTestFrame(298, 100), 0);
    EXPECT_EQ(main->HandleFrameEvent(press), 0);
    EXPECT_EQ(main->GetResizePart(), 0);
    EXPECT_FALSE(main->GetFrameDragFlag());

    // main is put in front at system level first; ActivateWindow then has to hand the foreground
    // on to the dialog that blocks it.
    headless->SetForegroundWindow(system->GetHandle(main));
    main->ActivateWindow();
    EXPECT_EQ(headless->GetForegroundWindow(), system->GetHandle(dialog));

    dialog->Close(1);
    EXPECT_EQ(main->HandleFrameEvent(press), 1) << "once the dialog is gone the frame takes the press";
    EXPECT_EQ(main->GetResizePart(), KControl::FrameRight);
    // Ends the resize that the press has just begun, so that no drag is still running when the
    // window is taken down.
    main->EndDrag(298, 100);
}

TEST_F(TopLevel, CanCloseAsksOnlyWindowsThatWantConfirmation)
{
    // The handler is set for the whole process, so the previous one is kept and put back at the
    // end.
    KQuestionHandler previous = KSetQuestionHandler(&Asked::Answer);
    TestWindow* main = MakeWindow(nullptr, "main", 0, 0, 300, 200);
    main->OpenWindow();
    // The confirm flag is not set yet, so the answer is yes without a question; the count of 0
    // proves that.
    EXPECT_TRUE(main->CanClose());
    EXPECT_EQ(Asked::count, 0);

    main->SetConfirmCloseFlag(true);
    Asked::answer = false;
    // True means that the button's name was known, not that the window closed: the answer is no
    // here, and the result is true all the same.
    EXPECT_TRUE(main->RunCaptionButton("Close", 0));
    EXPECT_EQ(Asked::count, 1);
    EXPECT_EQ(Asked::lastText, KString("Are you sure you want to close the application?"));
    EXPECT_EQ(Asked::lastOwner, main);
    EXPECT_EQ(Asked::lastFlags, 1);
    EXPECT_EQ(Asked::lastCaption.Length(), 0);
    EXPECT_TRUE(system->IsVisible(main)) << "answered no: the window stays";

    Asked::answer = true;
    main->RunCaptionButton("Close", 0);
    EXPECT_FALSE(system->IsVisible(main));
    EXPECT_EQ(main->closes, 1);
    KSetQuestionHandler(previous);
}

// ---------------------------------------------------------------- the first layout

TEST_F(TopLevel, MoveToScreenCenterActsAtTheFirstLayoutOnly)
{
    // The odd height shows how halves are rounded: 101 / 2 gives 50 and 767 / 2 gives 383, so the
    // top becomes 383 - 50 = 333.
    TestWindow* window = MakeWindow(nullptr, "centred", 5, 5, 200, 101);
    window->SetMoveToScreenCentreFlag(true);
    window->OpenWindow();
    // Work area 0..1023 x 0..767: (1023 / 2) - 100 and (767 / 2) - 50.
    EXPECT_EQ(WindowRect(window).left, 411);
    EXPECT_EQ(WindowRect(window).top, 333);
    // The first layout uses the flag up; this is what keeps later layouts from centring again.
    EXPECT_FALSE(window->GetMoveToScreenCentreFlag());

    // The window is moved away from the centre, then laid out again and reopened. Either step
    // would pull it back if the flag were still set.
    system->SetPosition(window, KPoint{20, 30});
    window->RelayoutWindow();
    window->CloseWindow();
    window->OpenWindow();
    EXPECT_EQ(WindowRect(window).left, 20);
    EXPECT_EQ(WindowRect(window).top, 30);
}

TEST_F(TopLevel, AWindowEmbeddedInAHostWindowIsNeverCentred)
{
    // The host's origin at 100,100 is not where centring would put the window, so a centring by
    // mistake would show in the position.
    const KWindowHandle host = headless->CreateForeignWindow(KWin::Rect{100, 100, 600, 500});
    TestWindow* window = MakeWindow(nullptr, "embedded", 0, 0, 200, 100);
    // Set on purpose, against the fixture's default: being embedded has to win over the request to
    // centre.
    window->SetMoveToScreenCentreFlag(true);
    window->SetHostParent(reinterpret_cast<void*>(host), 0);
    window->OpenWindow();
    EXPECT_EQ(WindowRect(window).left, 100) << "the host's window holds it at its own origin";
    EXPECT_EQ(WindowRect(window).top, 100);
    // A later re-layout of the root (a control asking for one) keeps it there as well.
    window->UpdateLayout();
    EXPECT_EQ(WindowRect(window).left, 100);
}

TEST_F(TopLevel, ALayoutUpdateOfTheRootRunsTheWindowsRelayout)
{
    TestWindow* window = MakeWindow(nullptr, "relaid", 0, 0, 200, 100);
    auto* a = new KControl(window, "a");
    window->OpenWindow();
    // With a single child the ring is window, a, window, so the control after a is the window
    // again.
    ASSERT_EQ(a->GetNextInTabOrder(), window);
    // Adding a child does not touch the ring; the new control is reached by Tab only after the
    // next re-layout.
    auto* b = new KControl(window, "b");
    EXPECT_EQ(a->GetNextInTabOrder(), window) << "the ring was built before b existed";
    window->UpdateLayout();
    EXPECT_EQ(a->GetNextInTabOrder(), b) << "the window's re-layout rebuilds the tab ring";
}

// A style whose captions are 18 pixels high.
class CaptionStyle : public KPlainStyle
{
public:
    // A width of 0 means that the style asks for no width of its own, and the collapsed window
    // then keeps its full width. The height of 18 replaces the full height.
    void GetCaptionExtent(KControl*, int32_t& width, int32_t& height) override
    {
        width = 0;
        height = 18;
    }
};

TEST_F(TopLevel, CollapsedWindowsAndChildrenTakeTheStylesCaptionExtent)
{
    CaptionStyle style;
    TestWindow* window = MakeWindow(nullptr, "captioned", 0, 0, 200, 100);
    // Only the window is given the style. The child has none of its own, yet it has to collapse to
    // the same 18 pixels.
    window->SetOwnStyle(&style);
    auto* child = new KControl(window, "child");
    child->SetVisibleFlag(true);
    child->SetSizeFields(80, 60);
    child->SetCollapsedFlag(true);
    window->SetCollapsedFlag(true);
    window->OpenWindow();
    EXPECT_EQ(window->GetEffectiveHeight(), 18);
    EXPECT_EQ(window->GetEffectiveWidth(), 200) << "no width of its own: the window keeps its width";
    EXPECT_EQ(child->GetEffectiveHeight(), 18);
    window->CloseWindow();
    // The window stays in the fixture's roots until TearDown, while the style dies at the end of
    // this function, so the window has to let go of it here.
    window->SetOwnStyle(nullptr);
}

TEST_F(TopLevel, MoveToScreenCenterLeavesARestoredPositionAlone)
{
    // Centring a window of this size would give 411,333, far enough from 70,80 to tell the two
    // apart.
    TestWindow* window = MakeWindow(nullptr, "restored", 70, 80, 200, 100);
    window->SetMoveToScreenCentreFlag(true);
    window->SetAutoSaveStateFlag(true);
    // What the state file's load leaves when it put the window back where it was.
    window->SetStateRestoredFlag(true);
    window->OpenWindow();
    EXPECT_EQ(WindowRect(window).left, 70);
    EXPECT_EQ(WindowRect(window).top, 80);
    EXPECT_FALSE(window->GetMoveToScreenCentreFlag()) << "consumed all the same";
    EXPECT_TRUE(window->GetStateLoadedFlag());
}

TEST_F(TopLevel, MoveToScreenCenterUsesTheOwnersScreen)
{
    // The owner lies on the second work area, which starts at x 1024, and the dialog on the first.
    // The dialog must go to its owner's screen, not stay on its own.
    TestWindow* main = MakeWindow(nullptr, "main", 1100, 100, 300, 200);
    TestWindow* dialog = MakeWindow(main, "dialog", 0, 0, 100, 50);
    // Called directly, without opening the window. The centre comes out at (3071 / 2) - 50 = 1485
    // and 383 - 25 = 358.
    dialog->MoveToScreenCenter();
    // The second screen: 1024..2047 x 0..767.
    EXPECT_EQ(WindowRect(dialog).left, (1024 + 2047) / 2 - 50);
    EXPECT_EQ(WindowRect(dialog).top, 767 / 2 - 25);
}

TEST_F(TopLevel, TheFirstLayoutBuildsACircularTabRingAndTakesTheResizableAxes)
{
    TestWindow* window = MakeWindow(nullptr, "ring", 0, 0, 200, 100);
    auto* a = new KControl(window, "a");
    // b lies inside a, not beside it. The ring goes into a control before moving on to the next
    // one, so the order is window, a, b, c and back to the window.
    auto* b = new KControl(a, "b");
    auto* c = new KControl(window, "c");
    // Has to be set before OpenWindow, because the first layout turns it into the resizable axes.
    // 2 is the vertical axis alone, 3 is both and 0 is neither.
    window->stretch = 2;
    window->OpenWindow();
    EXPECT_EQ(window->GetNextInTabOrder(), a);
    EXPECT_EQ(a->GetNextInTabOrder(), b);
    EXPECT_EQ(b->GetNextInTabOrder(), c);
    EXPECT_EQ(c->GetNextInTabOrder(), window);
    EXPECT_EQ(window->GetPreviousInTabOrder(), c);
    EXPECT_FALSE(window->GetResizableXFlag());
    EXPECT_TRUE(window->GetResizableYFlag());
    EXPECT_TRUE(window->GetOpenFlag());
}

// ---------------------------------------------------------------- the frame

TEST_F(TopLevel, HitTestFrameAtEdgesAndCorners)
{
    TestWindow* window = MakeWindow(nullptr, "frame", 0, 0, 200, 100);
    // The window is never opened in this test, so no first layout sets the axes and they are set
    // by hand.
    window->SetResizableXFlag(true);
    window->SetResizableYFlag(true);
    using K = KControl;
    struct Case
    {
        int32_t x, y, part;
    };
    // Border 6; within 24 of two edges the corner border is 24.
    const Case cases[] = {
        {100, 50, 0},
        {195, 50, K::FrameRight},
        {194, 50, 0},
        {5, 50, K::FrameLeft},
        {6, 50, 0},
        {100, 5, K::FrameTop},
        {100, 95, K::FrameBottom},
        {100, 94, 0},
        {180, 80, K::FrameRight | K::FrameBottom},
        {20, 20, K::FrameLeft | K::FrameTop},
        {20, 80, K::FrameLeft | K::FrameBottom},
        {30, 3, K::FrameTop},
        {176, 50, 0},
    };
    // The table fixes the limits: 5 is the last x of the left edge and 195 the first of the right
    // one in a width of 200. 20,20 lies more than 6 inside, yet within 24 of two edges, so it
    // counts as a corner. 30,3 is near the top only, and 176,50 is near no edge.
    for (const Case& c : cases)
        EXPECT_EQ(window->HitTestFrame(c.x, c.y), c.part) << c.x << "," << c.y;

    window->SetHostedFlag(true);
    EXPECT_EQ(window->HitTestFrame(20, 20), 0) << "a hosted window has no left or top edge";
    EXPECT_EQ(window->HitTestFrame(195, 95), K::FrameRight | K::FrameBottom);
    window->SetHostedFlag(false);

    window->SetResizableXFlag(false);
    // The same point gave right and bottom before. Only the bottom part is left, as the window can
    // no longer be resized in width.
    EXPECT_EQ(window->HitTestFrame(195, 95), K::FrameBottom);
    window->SetResizableXFlag(true);

    auto* child = new KControl(window, "child");
    child->SetVisibleFlag(true);
    child->SetPosition(190, 40);
    // Without a layout nothing works out the child's place in the window, so that place and the
    // child's own rectangle are set by hand as well. Rectangles include their last pixel: a width
    // of 10 runs from 0 to 9.
    child->SetWindowPosition(190, 40);
    child->SetSizeFields(10, 20);
    child->GetControlRect() = KRect{0, 0, 9, 19};
    // Makes sure that the child really is found at the point, otherwise the next check would prove
    // nothing.
    ASSERT_EQ(window->ChildAt(195, 50), child);
    EXPECT_EQ(window->HitTestFrame(195, 50), 0) << "a child takes precedence over the frame";
    // The child covers y 40 to 59, so at y 30 the edge is free and answers again.
    EXPECT_EQ(window->HitTestFrame(195, 30), K::FrameRight);

    window->SetCollapsedFlag(true);
    EXPECT_EQ(window->HitTestFrame(195, 30), 0);
    window->SetCollapsedFlag(false);

    window->Maximize();
    // Maximising has changed the size, so the rightmost column is taken from the current width
    // rather than from the 200 above.
    EXPECT_EQ(window->HitTestFrame(window->GetSizeX() - 1, 30), 0);
}

TEST_F(TopLevel, ADragRectangleFollowsTheEdgesWithinTheSizeLimits)
{
    TestWindow* window = MakeWindow(nullptr, "drag", 100, 100, 300, 200);
    // Widths are held between 200 and 500 and heights between 150 and 400; several cases go past
    // these limits on purpose.
    window->SetMinimalSizeFields(200, 150);
    window->SetMaximalSizeFields(500, 400);
    using K = KControl;
    struct Case
    {
        uint8_t part;
        bool resizableX, resizableY;
        int32_t x, y;
        int32_t left, top, width, height;
    };
    // The pointer is given in window coordinates. With the left edge at x 150 the width would be
    // 300 - 150 = 150. It is raised to 200, and the left becomes 399 - 200 + 1 = 200, so that the
    // right edge does not move.
    const Case cases[] = {
        // The left edge: the left follows, the right edge stays.
        {K::FrameLeft, true, true, 40, 0, 140, 100, 260, 200},
        {K::FrameLeft, true, true, -50, 0, 50, 100, 350, 200},
        // Beyond the minimal width the right edge still stays at 399.
        {K::FrameLeft, true, true, 150, 0, 200, 100, 200, 200},
        {K::FrameRight, true, true, 250, 0, 100, 100, 250, 200},
        {K::FrameRight, true, true, 900, 0, 100, 100, 500, 200},
        {K::FrameRight, true, true, 20, 0, 100, 100, 200, 200},
        {K::FrameBottom, true, true, 0, 180, 100, 100, 300, 180},
        {K::FrameTop, true, true, 0, 120, 100, 150, 300, 150},
        {K::FrameTop | K::FrameLeft, true, true, 10, 20, 110, 120, 290, 180},
        // An axis that is not resizable keeps its minimal size.
        {K::FrameRight, false, true, 260, 0, 100, 100, 200, 200},
        {K::FrameBottom, true, false, 0, 190, 100, 100, 300, 150},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.part) << " at " << c.x << "," << c.y);
        window->SetResizableXFlag(c.resizableX);
        window->SetResizableYFlag(c.resizableY);
        // The part is set directly and only the rectangle is computed, so the window keeps its
        // place and size and each case starts from 100,100 with 300 by 200.
        window->SetResizePart(c.part);
        window->ComputeDragRect(c.x, c.y);
        // The four numbers are left, top, width and height, not the right and bottom edges that a
        // KRect holds.
        const int32_t* r = window->GetDragRect();
        EXPECT_EQ(r[0], c.left);
        EXPECT_EQ(r[1], c.top);
        EXPECT_EQ(r[2], c.width);
        EXPECT_EQ(r[3], c.height);
    }
    window->SetResizePart(0);
}

TEST_F(TopLevel, ALeftEdgeResizeKeepsTheRightEdge)
{
    TestWindow* window = MakeWindow(nullptr, "left", 100, 100, 300, 200);
    window->OpenWindow();
    window->SetMinimalSizeFields(200, 150);
    window->SetResizableXFlag(true);
    window->SetResizableYFlag(true);
    // x 2 is within the border of 6, and y 100 is far from both corners, so the press takes the
    // left edge alone.
    ASSERT_EQ(Frame(window, KSystemEvent::LeftButtonDown, 2, 100), 1);
    EXPECT_EQ(window->GetResizePart(), KControl::FrameLeft);
    EXPECT_TRUE(window->GetFrameDragFlag());

    EXPECT_EQ(Frame(window, KSystemEvent::MouseMove, 52, 100), 1);
    // The edge goes to the pointer itself: 100 + 52 = 152. The 2 pixels between the edge and the
    // press are not kept.
    EXPECT_EQ(WindowRect(window).left, 152);
    EXPECT_EQ(WindowRect(window).right, 399);

    // Far past the minimal width, in the window's new coordinates.
    Frame(window, KSystemEvent::MouseMove, 200, 100);
    // The window now starts at 152, so x 200 means 352 on the screen. That would leave a width of
    // 48, so the minimal 200 holds and the left stops at 200.
    EXPECT_EQ(WindowRect(window).left, 200);
    EXPECT_EQ(WindowRect(window).right, 399);
    EXPECT_EQ(window->GetSizeX(), 200);

    // The pointer is released at x 0 of the window, right on the edge it has been dragging, so the
    // release asks for no further change.
    KSystemEvent release = Press(KSystemEvent::LeftButtonUp, 0, 100);
    EXPECT_EQ(window->HandleFrameEvent(release), 1);
    EXPECT_EQ(WindowRect(window).right, 399);
    EXPECT_EQ(window->GetResizePart(), 0);
    EXPECT_FALSE(window->GetFrameDragFlag());
    EXPECT_EQ(window->HandleFrameEvent(release), 0) << "no drag runs any more";
}

TEST_F(TopLevel, MovingByTheCaptionFollowsThePointer)
{
    TestWindow* window = MakeWindow(nullptr, "move", 100, 100, 300, 200);
    window->OpenWindow();
    window->SetCaptionDragFlag(false);  // the whole window drags
    ASSERT_EQ(Frame(window, KSystemEvent::LeftButtonDown, 50, 50), 1);
    EXPECT_TRUE(window->GetMovingFlag());
    // The pointer goes 20 to the right and 5 up from where it was pressed, and the window follows
    // by the same amounts: 100 + 20 and 100 - 5.
    Frame(window, KSystemEvent::MouseMove, 70, 45);
    EXPECT_EQ(WindowRect(window).left, 120);
    EXPECT_EQ(WindowRect(window).top, 95);
    EXPECT_EQ(window->GetSizeX(), 300);
    // In the moved window's coordinates the pointer is over the grabbed point 50,50 again, because
    // 120 + 50 equals 100 + 70.
    EXPECT_EQ(Frame(window, KSystemEvent::LeftButtonUp, 50, 50), 1);
    EXPECT_FALSE(window->GetMovingFlag());
    EXPECT_FALSE(window->GetFrameDragFlag());
}

TEST_F(TopLevel, AMaximisedWindowDoesNotDrag)
{
    TestWindow* window = MakeWindow(nullptr, "max", 100, 100, 300, 200);
    window->OpenWindow();
    window->SetCaptionDragFlag(false);
    window->Maximize();
    ASSERT_TRUE(window->IsMaximized());
    const KRect maximised = WindowRect(window);
    EXPECT_EQ(maximised.left, 0);
    EXPECT_EQ(maximised.right, 1023);

    // The two calls that start a drag are tried directly first and the pointer events after them,
    // so a maximised window has to refuse both ways in.
    window->BeginMove(50, 50);
    EXPECT_FALSE(window->GetMovingFlag());
    window->BeginResize(2, 100, KControl::FrameLeft);
    EXPECT_EQ(window->GetResizePart(), 0);
    KSystemEvent press = Press(KSystemEvent::LeftButtonDown, 50, 50);
    EXPECT_EQ(window->HandleFrameEvent(press), 0);
    KSystemEvent move = Press(KSystemEvent::MouseMove, 90, 90);
    EXPECT_EQ(window->HandleFrameEvent(move), 0);
    EXPECT_EQ(WindowRect(window).left, maximised.left);
    EXPECT_EQ(WindowRect(window).top, maximised.top);

    // The same button name works both ways: on a maximised window it restores the bounds from
    // before, 100 to 399.
    window->RunCaptionButton("Maximize", 0);
    EXPECT_FALSE(window->IsMaximized());
    EXPECT_EQ(WindowRect(window).left, 100);
    EXPECT_EQ(WindowRect(window).right, 399);
}

TEST_F(TopLevel, AWindowResizableOnNoAxisNeitherMaximisesNorHasAFrame)
{
    TestWindow* window = MakeWindow(nullptr, "fixed", 100, 100, 300, 200);
    // Set before the window is opened, since the first layout reads it; afterwards neither axis
    // can be resized.
    window->stretch = 0;
    window->OpenWindow();
    window->Maximize();
    EXPECT_FALSE(window->IsMaximized());
    // 299,199 is the last pixel of the bottom right corner, which would be the surest hit if the
    // window had a frame.
    EXPECT_EQ(window->HitTestFrame(299, 199), 0);
}

TEST_F(TopLevel, MinimiseTakesTheOwnerChainUnlessAWindowIsHosted)
{
    TestWindow* main = MakeWindow(nullptr, "main", 0, 0, 300, 200);
    TestWindow* dialog = MakeWindow(main, "dialog", 50, 50, 100, 80);
    main->OpenWindow();
    dialog->Show(main);
    // Only the owner is hosted, not the dialog. That is enough to stop the whole chain, and
    // neither window becomes an icon.
    main->SetHostedFlag(true);
    dialog->RunCaptionButton("Minimize", 0);
    EXPECT_FALSE(system->IsIconic(dialog));
    EXPECT_FALSE(system->IsIconic(main));
    main->SetHostedFlag(false);
    // With no hosted window in the chain, minimising the dialog takes its owner along.
    dialog->Minimize();
    EXPECT_TRUE(system->IsIconic(dialog));
    EXPECT_TRUE(system->IsIconic(main));
}

TEST_F(TopLevel, CaptionButtonsCollapseAndIgnoreUnknownNames)
{
    TestWindow* window = MakeWindow(nullptr, "caption", 0, 0, 300, 200);
    window->OpenWindow();
    EXPECT_TRUE(window->RunCaptionButton("Collapse", 0));
    EXPECT_TRUE(window->GetCollapsedFlag());
    // The button switches back and forth, so a second press expands the window again.
    window->RunCaptionButton("Collapse", 0);
    EXPECT_FALSE(window->GetCollapsedFlag());
    // An unknown name gives false, so a caller can tell it from a button that ran.
    EXPECT_FALSE(window->RunCaptionButton("Shrink", 0));
}

// ---------------------------------------------------------------- placement

TEST_F(TopLevel, MoveToScreenPositionKeepsTheWindowOnTheWorkArea)
{
    TestWindow* menu = MakeWindow(nullptr, "menu", 0, 0, 100, 50);
    struct Case
    {
        int32_t x, y, left, top;
    };
    // The point picks the work area, and the window of 100 by 50 is then pushed back into it: 740
    // + 50 - 1 = 789 passes 767, so the top becomes 718. On the second screen the last column is
    // 2047, so the left is at most 1948. A point outside both areas, such as -30,-5, still lands
    // on the first.
    const Case cases[] = {
        {10, 20, 10, 20},       {980, 20, 924, 20},  // pushed left: 980 + 100 - 1 passes 1023
        {10, 740, 10, 718},                          // pushed up
        {-30, -5, 0, 0},                             // pushed right and down
        {1030, 10, 1030, 10},                        // the second screen
        {2040, 760, 1948, 718},                      // its corner
    };
    for (const Case& c : cases)
    {
        // One window goes through all cases without being put back in between, so the result may
        // depend only on the point given.
        menu->MoveToScreenPosition(KPoint{c.x, c.y});
        EXPECT_EQ(WindowRect(menu).left, c.left) << c.x << "," << c.y;
        EXPECT_EQ(WindowRect(menu).top, c.top) << c.x << "," << c.y;
    }
}

TEST_F(TopLevel, SyncRectFromSystemTakesThePositionAndClampsTheSize)
{
    TestWindow* window = MakeWindow(nullptr, "sync", 0, 0, 300, 200);
    window->SetMinimalSizeFields(250, 150);
    // The new width of 100 is below the minimal 250, while the height of 400 is above the minimal
    // 150, so only the width will need to be corrected.
    headless->SetWindowPos(system->GetHandle(window), 40, 50, 100, 400, true, true);
    // Whatever the size report did with it, the control starts from its own size here.
    window->SetSizeFields(300, 200);
    window->SyncRectFromSystem(false);
    EXPECT_EQ(window->GetWindowPositionX(), 40);
    EXPECT_EQ(window->GetWindowPositionY(), 50);
    EXPECT_EQ(window->GetSizeX(), 300) << "the size only when asked";

    // Now the size is taken over too: 100 is raised to 250, and 400 is used as it is.
    window->SyncRectFromSystem(true);
    EXPECT_EQ(window->GetSizeX(), 250) << "never below the minimal width";
    EXPECT_EQ(window->GetSizeY(), 400);

    // While collapsed the system's size is the collapsed size; the full size stays.
    window->SetCollapsedFlag(true);
    // 120 by 20 is below both minimal sizes, yet it is kept as it is: the limits hold for the full
    // size, not for the collapsed one.
    headless->SetWindowPos(system->GetHandle(window), 40, 50, 120, 20, true, true);
    window->SyncRectFromSystem(true);
    EXPECT_EQ(window->GetCollapsedWidth(), 120);
    EXPECT_EQ(window->GetCollapsedHeight(), 20);
    // The full size has to survive the collapsed state, or the window could not go back to 250 by
    // 400 when it is expanded.
    EXPECT_EQ(window->GetSizeX(), 250);
    EXPECT_EQ(window->GetSizeY(), 400);
}

TEST_F(TopLevel, TheEscapeKeyEndsAModalRunWithTwoWhenTheWindowClosesOnEscape)
{
    TestWindow* main = MakeWindow(nullptr, "main", 0, 0, 300, 200);
    TestWindow* dialog = MakeWindow(main, "dialog", 50, 50, 100, 80);
    main->OpenWindow();
    // Closing on Escape is something a window has to ask for, so the flag is set before the modal
    // run starts.
    dialog->SetCloseOnEscapeFlag(true);
    // The key is sent from a step so that the modal loop is already running when it arrives. The
    // fixture asks for its quit only after the step has returned, so the key comes first and the
    // run ends with 2.
    PostStep(dialog, [&] {
        headless->Key(KWin::VK_ESCAPE, true);
        headless->Key(KWin::VK_ESCAPE, false);
    });
    EXPECT_EQ(dialog->ShowModal(main), 2);
    EXPECT_FALSE(system->IsVisible(dialog));
}
