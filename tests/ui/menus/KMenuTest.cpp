// Menus driven through posted input on the headless window system: results of the modal run,
// choosing by keys and pointer, separators, cascades, deactivation, clicks outside, the wheel.
#include <gtest/gtest.h>

#include "ui/lists/KComboEdit.h"
#include "ui/menus/KMenuTestSupport.h"

using namespace KMenuTest;
using KTestWidgets::Left;

namespace
{
constexpr uint32_t kEnter = KWin::VK_RETURN;
constexpr uint32_t kEscape = KWin::VK_ESCAPE;
constexpr uint32_t kSpace = KWin::VK_SPACE;
constexpr uint32_t kDown = KWin::VK_DOWN;
constexpr uint32_t kLeftKey = KWin::VK_LEFT;
constexpr uint32_t kRightKey = KWin::VK_RIGHT;
}  // namespace

class Menus : public Fixture
{
};

// ---------------------------------------------------------------- results of the modal run

TEST_F(Menus, ShowModalAnswersOneForAChosenCommandAndTwoOtherwise)
{
    struct Case
    {
        // The result, the chosen command and the number of events are expected separately, because
        // they do not always agree: a row can be chosen and send its event while the run still
        // answers 2.
        const char* what;
        int32_t command;  // of the one row
        uint32_t key;
        int32_t result;
        int32_t chosen;
        int posted;  // chosen events
    };
    // Command 0 is a real choice, so code must compare with -1 and not test for zero. A row whose
    // own command is -1 cannot be told from a cancelled run by result or command, but its event is
    // sent.
    const Case cases[] = {
        {"Escape cancels", 5, kEscape, 2, -1, 0},
        {"Enter chooses command 0", 0, kEnter, 1, 0, 1},
        {"Space chooses too", 7, kSpace, 1, 7, 1},
        {"a row of command -1 reads as nothing chosen", -1, kEnter, 2, -1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        KMenu* menu = MakeMenu();
        KMenuItem* row = Row(menu, "Only", c.command);
        ChosenListener listener;
        listener.Listen(row);
        const int32_t result = RunModal(menu, {[&] { QueueKey(c.key); }});
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(menu->GetChosenCommand(), c.chosen);
        // The chosen item follows the event and not the result: for the row of command -1 the run
        // answers 2, yet GetChosenItem still returns the row.
        EXPECT_EQ(menu->GetChosenItem(), c.posted != 0 ? row : nullptr);
        EXPECT_EQ(static_cast<int>(listener.senders.size()), c.posted);
        if (c.posted != 0)
        {
            EXPECT_EQ(listener.senders[0], row) << "the row is the sender of its event";
        }
        EXPECT_FALSE(Shown(menu));
        EXPECT_TRUE(Active(main)) << "the owner is active again";
        EXPECT_EQ(headless->GetCapture(), 0u) << "the grab is released";
    }
}

TEST_F(Menus, AClickOnARowChoosesItAndTheMenuOpensAtThePointer)
{
    KMenu* menu = MakeMenu();
    Row(menu, "First", 10);
    Row(menu, "Second", 20);
    Row(menu, "Third", 30);
    KRect placed{0, 0, -1, -1};
    const int32_t result = RunModal(menu, {[&] {
                                        // The rectangle has to be read before the click is queued,
                                        // because the click ends the run and closes the window it
                                        // is read from.
                                        placed = ScreenRect(menu);
                                        QueueClick(RowPoint(menu, 1));
                                    }},
                                    KPoint{40, 30});
    EXPECT_EQ(result, 1);
    EXPECT_EQ(menu->GetChosenCommand(), 20);
    // The run was given 40, 30 in the main window's client coordinates while placed is in screen
    // coordinates, so the same point is converted before the two are compared.
    const KWin::Point at = headless->ClientToScreen(system->GetHandle(main), KWin::Point{40, 30});
    EXPECT_EQ(placed.left, at.x);
    EXPECT_EQ(placed.top, at.y);
    EXPECT_EQ(menu->GetItemCount(), 3);
}

TEST_F(Menus, ASeparatorIsNeverChosenByClickOrKeys)
{
    KMenu* menu = MakeMenu();
    Row(menu, "Open", 1);
    menu->AddSeparator();
    Row(menu, "Close", 2);
    // The separator is an item like the others and takes an index: Open is 0, the separator 1 and
    // Close 2. The later row points and index checks rely on this.
    ASSERT_EQ(menu->GetItemCount(), 3);
    KMenuItem* separator = menu->GetItem(1);
    EXPECT_FALSE(separator->IsEnabled());
    // A separator's command is 0, which ordinary rows may use too, so the command does not
    // identify it. What keeps it from being chosen is that it is disabled.
    EXPECT_EQ(separator->GetCommand(), 0);
    bool openAfterClick = false;
    int32_t currentAfterHover = -1;
    // Input is queued in one step and its effect is read in the next. Row 0 is hovered first so
    // that there is a known current row for the separator at index 1 to leave alone.
    const int32_t result = RunModal(menu, {[&] { QueueMove(RowPoint(menu, 0)); }, [&] { QueueMove(RowPoint(menu, 1)); },
                                           [&] {
                                               currentAfterHover = menu->GetCurrentIndex();
                                               QueueClick(RowPoint(menu, 1));
                                           },
                                           [&] {
                                               openAfterClick = Shown(menu);
                                               QueueKey(kEscape);
                                           }});
    EXPECT_EQ(currentAfterHover, 0) << "hovering a separator keeps the current row";
    EXPECT_TRUE(openAfterClick) << "a click on the separator does nothing";
    EXPECT_EQ(result, 2);
    EXPECT_EQ(menu->GetChosenCommand(), -1);

    // The keys step over it: Down from the first row lands on the last, Up comes back.
    struct Case
    {
        std::vector<uint32_t> keys;
        int32_t chosen;
    };
    // The first case starts with row 0 current: Down passes the disabled row 1 and reaches row 2,
    // whose command is 2. In the third, Up has nowhere to go and Enter takes row 0, so the
    // selection does not wrap round to the last row.
    const Case cases[] = {
        {{kDown, kEnter}, 2},
        {{kDown, KWin::VK_UP, kEnter}, 1},
        {{KWin::VK_UP, kEnter}, 1},  // nothing enabled above the first row
        {{KWin::VK_END, KWin::VK_HOME, kEnter}, 1},
    };
    for (const Case& c : cases)
    {
        std::vector<std::function<void()>> script;
        // One step for each key lets a key take effect before the next is queued. The key is
        // captured by value, because the steps run after this loop has ended and its variable is
        // gone.
        for (uint32_t key : c.keys)
            script.push_back([this, key] { QueueKey(key); });
        EXPECT_EQ(RunModal(menu, script), 1);
        EXPECT_EQ(menu->GetChosenCommand(), c.chosen);
    }
}

TEST_F(Menus, TheWheelChangesNothing)
{
    KMenu* menu = MakeMenu();
    for (int i = 0; i < 5; ++i)
        Row(menu, "Row", i);
    int32_t before = -1, after = -2;
    bool open = false;
    RunModal(menu, {[&] { QueueMove(RowPoint(menu, 2)); },
                    [&] {
                        before = menu->GetCurrentIndex();
                        // The two turns differ on purpose in size, 2 notches down and 3 up at 120
                        // each. A menu that moved one row per notch would go from 2 to 4 and then
                        // to 1, so a reaction could not cancel itself out.
                        headless->MouseWheel(-240);
                        headless->MouseWheel(360);
                    },
                    [&] {
                        after = menu->GetCurrentIndex();
                        open = Shown(menu);
                    }});
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 2);
    EXPECT_TRUE(open);
}

// ---------------------------------------------------------------- clicks outside and deactivation

TEST_F(Menus, AClickOutsideCancelsWithTwoAndReleasesTheGrab)
{
    struct Case
    {
        const char* what;
        KPoint screen;  // relative to the main window's origin on the screen
    };
    const Case cases[] = {
        {"on the owner window", KPoint{500, 350}},
        {"on the bare screen", KPoint{900, 700}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new menu for each case, so that the -1 expected below cannot be left over from the
        // case before.
        KMenu* menu = MakeMenu();
        Row(menu, "One", 1);
        Row(menu, "Two", 2);
        KWin::Handle grabbed = 0;
        const KWin::Point origin = headless->ClientToScreen(system->GetHandle(main), KWin::Point{0, 0});
        const int32_t result = RunModal(menu, {[&] {
                                            // The capture is read before the click, as the run
                                            // gives it up when it ends. It is also what brings a
                                            // click outside the menu's window to the menu at all.
                                            grabbed = headless->GetCapture();
                                            QueueClick(KWin::Point{origin.x + c.screen.x, origin.y + c.screen.y});
                                        }});
        EXPECT_EQ(grabbed, system->GetHandle(menu)) << "the open menu holds the pointer";
        EXPECT_EQ(result, 2);
        EXPECT_EQ(menu->GetChosenCommand(), -1);
        EXPECT_FALSE(Shown(menu));
        EXPECT_EQ(headless->GetCapture(), 0u);
        // Without this the next case would open its menu within the quiet period of the one just
        // closed.
        Advance(200);  // the quiet period after a pop-up closed
    }
}

TEST_F(Menus, AnotherWindowBecomingActiveCancelsButTheOwnSubmenuDoesNot)
{
    KMenu* menu = MakeMenu();
    KMenu* submenu = Cascade(menu, "More");
    Row(submenu, "Inner", 3);
    Row(menu, "Plain", 4);
    // Created without an owner, so it belongs neither to the main window nor to the menu.
    // Activating it takes the activation out of the cascade, unlike activating the submenu.
    auto other = std::make_unique<KWindow>(nullptr, KString("other"), KString(), 0);
    other->SetCaptionType(KCaptionTypeNone);
    other->SetMoveToScreenCentreFlag(false);
    system->SetBounds(other.get(), KRect{700, 500, 799, 599});
    other->OpenWindow();
    // The main window is made active again before the run, so that the later activation of the
    // other window is a real change.
    main->ActivateWindow();
    Pump();
    bool openWhileSubmenuActive = false;
    // The cascade row is the first one, so Right acts on it at once. The state is recorded before
    // the other window is activated: that proves the menu outlived losing the activation to its
    // submenu.
    const int32_t result = RunModal(menu, {[&] { QueueKey(kRightKey); },
                                           [&] {
                                               // Right opened the submenu and moved the keyboard there.
                                               openWhileSubmenuActive =
                                                   Shown(menu) && Shown(submenu) && Active(submenu);
                                               system->Activate(other.get());
                                           }});
    EXPECT_TRUE(openWhileSubmenuActive);
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(Shown(menu));
    EXPECT_FALSE(Shown(submenu));
}

// ---------------------------------------------------------------- cascades

TEST_F(Menus, AChoiceInASubmenuClosesTheCascadeAndOnlyTheTopMenuHoldsIt)
{
    KMenu* menu = MakeMenu();
    Row(menu, "Plain", 1);
    KMenu* submenu = Cascade(menu, "More");
    Row(submenu, "Inner one", 11);
    KMenuItem* inner = Row(submenu, "Inner two", 12);
    ChosenListener listener;
    listener.Listen(inner);
    bool cascadeOpen = false;
    // Hovering row 1 of the menu opens the submenu, and the click then goes to row 1 of the
    // submenu, which has command 12. Both indexes are 1 but belong to different menus.
    const int32_t result = RunModal(menu, {[&] { QueueMove(RowPoint(menu, 1)); },
                                           [&] {
                                               // The links between the two menus exist while the
                                               // submenu is open, in both directions. Both are
                                               // expected to be null again after the run, so
                                               // neither menu keeps a pointer to the other.
                                               cascadeOpen = Shown(submenu) && menu->GetOpenSubmenu() == submenu &&
                                                             submenu->GetParentMenu() == menu;
                                               QueueClick(RowPoint(submenu, 1));
                                           }});
    EXPECT_TRUE(cascadeOpen) << "hovering the row opens its submenu";
    EXPECT_EQ(result, 1);
    // The choice is stored in the menu that was run, so a caller asks that one and need not know
    // which level of the cascade the row came from.
    EXPECT_EQ(menu->GetChosenCommand(), 12);
    EXPECT_EQ(menu->GetChosenItem(), inner);
    EXPECT_EQ(submenu->GetChosenCommand(), -1) << "the submenu keeps nothing";
    EXPECT_EQ(submenu->GetChosenItem(), nullptr);
    EXPECT_FALSE(Shown(submenu));
    EXPECT_EQ(menu->GetOpenSubmenu(), nullptr);
    EXPECT_EQ(submenu->GetParentMenu(), nullptr);
    ASSERT_EQ(listener.senders.size(), 1u);
    EXPECT_EQ(headless->GetCapture(), 0u);
}

TEST_F(Menus, EnterOpensASubmenuKeepingTheKeysRightMovesInAndLeftReturns)
{
    KMenu* menu = MakeMenu();
    Row(menu, "Plain", 1);
    KMenu* submenu = Cascade(menu, "More");
    Row(submenu, "Inner one", 11);
    Row(submenu, "Inner two", 12);
    struct Seen
    {
        bool submenuShown = false, parentActive = false, submenuActive = false;
        int32_t parentCurrent = -1;
    };
    Seen afterEnter, afterRight, afterLeft;
    // Takes a snapshot within a step, because the windows are closed and the activation is back
    // with the owner by the time the expectations are checked.
    auto look = [&](Seen& seen) {
        seen.submenuShown = Shown(submenu);
        seen.parentActive = Active(menu);
        seen.submenuActive = Active(submenu);
        seen.parentCurrent = menu->GetCurrentIndex();
    };
    // The first three keys prepare the test: Down opens the submenu, Right enters it and Left
    // closes it, with row 1 still current. Enter therefore starts from a closed submenu, and what
    // is seen after it is its own doing.
    const int32_t result = RunModal(menu, {[&] { QueueKey(kDown); },
                                           [&] {
                                               // Down made the cascade row current, which opens it as hovering does;
                                               // Left closes it again.
                                               QueueKey(kRightKey);
                                           },
                                           [&] { QueueKey(kLeftKey); }, [&] { QueueKey(kEnter); },
                                           [&] {
                                               look(afterEnter);
                                               QueueKey(kRightKey);
                                           },
                                           [&] {
                                               look(afterRight);
                                               QueueKey(kLeftKey);
                                           },
                                           [&] {
                                               look(afterLeft);
                                               QueueKey(kEscape);
                                           }});
    EXPECT_TRUE(afterEnter.submenuShown) << "Enter opens the submenu";
    EXPECT_TRUE(afterEnter.parentActive) << "and leaves the keys with the parent";
    EXPECT_TRUE(afterRight.submenuShown);
    EXPECT_TRUE(afterRight.submenuActive) << "Right moves the keys into the submenu";
    EXPECT_FALSE(afterLeft.submenuShown) << "Left closes the submenu";
    EXPECT_TRUE(afterLeft.parentActive);
    EXPECT_EQ(afterLeft.parentCurrent, 1) << "the parent keeps its current row";
    EXPECT_EQ(result, 2);
}

TEST_F(Menus, EscapeInASubmenuCancelsTheWholeCascade)
{
    KMenu* menu = MakeMenu();
    KMenu* submenu = Cascade(menu, "More");
    Row(submenu, "Inner", 11);
    bool inside = false;
    // No Down is needed here, as the cascade row is the first. Escape is sent while the submenu
    // has the keys, and unlike Left it does not go back one level but ends the run for both menus.
    const int32_t result = RunModal(menu, {[&] { QueueKey(kRightKey); },
                                           [&] {
                                               inside = Active(submenu);
                                               QueueKey(kEscape);
                                           }});
    EXPECT_TRUE(inside);
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(Shown(menu));
    EXPECT_FALSE(Shown(submenu));
}

TEST_F(Menus, ADisabledRowOpensNoSubmenuByHoverEnterOrRight)
{
    struct Case
    {
        const char* what;
        // The value 0 can stand for hovering because neither of the two key codes used here is 0.
        int input;  // 0 hover, else the key
    };
    const Case cases[] = {
        {"hover", 0},
        {"Enter", int(kEnter)},
        {"Right", int(kRightKey)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        KMenu* menu = MakeMenu();
        Row(menu, "Plain", 1);
        KMenuItem* row = nullptr;
        // The third argument hands back the row that carries the submenu, which is needed here to
        // disable the row rather than the submenu itself.
        KMenu* submenu = Cascade(menu, "More", &row);
        Row(submenu, "Inner", 11);
        row->SetEnabled(false);
        menu->SelectItem(1, false);
        // Both start with the values that fail the test, so a step that did not run could not pass
        // unnoticed.
        bool opened = true, open = false;
        RunModal(menu, {[&] {
                            // Hover starts from the plain row; the keys from the disabled row itself.
                            if (c.input == 0)
                                QueueMove(RowPoint(menu, 1));
                            else
                            {
                                // The row is selected again while the menu is open, so that the
                                // key acts on the disabled row 1 and not on the plain row 0. Enter
                                // on row 0 would choose it and close the menu.
                                menu->SelectItem(1, false);
                                QueueKey(uint32_t(c.input));
                            }
                        },
                        [&] {
                            opened = Shown(submenu) || menu->GetOpenSubmenu() != nullptr;
                            open = Shown(menu);
                        }});
        EXPECT_FALSE(opened);
        EXPECT_TRUE(open) << "nothing was chosen either";
        EXPECT_EQ(menu->GetChosenCommand(), -1);
    }
}

// ---------------------------------------------------------------- the combo edit's instance

TEST_F(Menus, TheComboEditDropDownIsAMenuOfValueTexts)
{
    KComboEdit::Menu dropDown(main, KString("drop"));
    auto* a = new KComboEdit::MenuItem(KString("44100"));
    auto* b = new KComboEdit::MenuItem(KString("48000"));
    dropDown.AddItem(a);
    dropDown.AddItem(b);
    dropDown.AddSeparator();
    EXPECT_EQ(a->GetText(), KString("44100"));
    // The rows are built from a text alone and have command 0, so the command cannot tell 44100
    // from 48000. The chosen item is what identifies the value.
    EXPECT_EQ(a->GetCommand(), 0);
    EXPECT_EQ(a->GetContent()->textFormat, KContentDataRef::ValueDisplayWord);
    EXPECT_EQ(a->GetContent().GetText(), KString("44100"));
    // Down moves from row 0 to row 1 and Enter chooses it; the separator behind them at index 2 is
    // not reached.
    const int32_t result = RunModal(&dropDown, {[&] { QueueKey(kDown); }, [&] { QueueKey(kEnter); }});
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dropDown.GetChosenItem(), b) << "the chosen row comes back as the drop-down's own row type";
    EXPECT_EQ(dropDown.GetChosenCommand(), 0);
}

TEST_F(Menus, TheGrabComesBackAfterAReleaseInsideSoALaterClickOutsideStillCancels)
{
    KMenu* menu = MakeMenu();
    Row(menu, "One", 1);
    menu->AddSeparator();
    Row(menu, "Two", 2);
    KWin::Handle afterRelease = 0;
    const KWin::Point origin = headless->ClientToScreen(system->GetHandle(main), KWin::Point{0, 0});
    // The separator is clicked because that chooses nothing: the button goes down and up inside
    // the menu and the menu stays open, which leaves time to look at the grab.
    const int32_t result = RunModal(menu, {[&] { QueueClick(RowPoint(menu, 1)); },
                                           [&] {
                                               // If the release had left the capture at 0, the next
                                               // click would go to the window under it and the menu
                                               // would not hear of it.
                                               afterRelease = headless->GetCapture();
                                               QueueClick(KWin::Point{origin.x + 550, origin.y + 380});
                                           }});
    EXPECT_EQ(afterRelease, system->GetHandle(menu));
    EXPECT_EQ(result, 2);
    EXPECT_EQ(headless->GetCapture(), 0u);
}

TEST_F(Menus, TheCursorIsTheLinkOverARowAndNoElsewhere)
{
    KMenu* menu = MakeMenu();
    Row(menu, "One", 1);
    Row(menu, "Two", 2);
    // The menu is opened without a modal loop, so the test can ask for row rectangles and cursors
    // directly. For the same reason it must close the window itself at the end.
    menu->PrepareToOpen(main);
    menu->OpenWindow();
    const KRect row = menu->GetItemRect(1);
    // Starts as a non-null dummy so that the check for null shows the call has written to it. The
    // pointer is compared and not dereferenced.
    void* handle = reinterpret_cast<void*>(1);
    EXPECT_EQ(menu->GetCursor((row.left + row.right) / 2, row.top + 1, &handle), 4);
    EXPECT_EQ(handle, nullptr);
    // Row 1 is the last row, so a point below and to the right of it lies on no row: 4 is the
    // answer over a row and 5 outside.
    EXPECT_EQ(menu->GetCursor(row.right + 5, row.bottom + 50, &handle), 5);
    menu->CloseWindow();
}

// ---------------------------------------------------------------- a menu bar's menus

namespace
{
// Records what a menu bar would receive from its menus.
class BarStandIn : public KControl
{
public:
    using KControl::KControl;
    // Stores a copy of the event, since the reference belongs to the sender, and answers 1 for
    // each kind. The checks read the copies after the input has been handled.
    int32_t OnEvent(KSystemEvent& event) override
    {
        events.push_back(event);
        return 1;
    }
    std::vector<KSystemEvent> events;
};
}  // namespace

TEST_F(Menus, AMenuPoppedUpForATargetReportsItsClosingAndHandsOnTheKeysItDoesNotUse)
{
    auto* bar = new BarStandIn(main, KString("bar"));
    Relayout();
    KMenu* menu = MakeMenu();
    Row(menu, "One", 1);
    KMenuItem* two = Row(menu, "Two", 2);
    const KWin::Point at = headless->ClientToScreen(system->GetHandle(main), KWin::Point{30, 60});
    // Unlike RunModal, this returns with the menu still open, so the test pumps messages and
    // presses keys itself. The bar passed last becomes the target of the menu's reports.
    menu->PopUpAt(at.x, at.y, main, bar);
    Pump();
    EXPECT_TRUE(Shown(menu));
    EXPECT_TRUE(Active(menu));
    EXPECT_EQ(menu->GetNotifyTarget(), bar);
    const KRect rect = ScreenRect(menu);
    EXPECT_EQ(rect.left, at.x);
    EXPECT_EQ(rect.top, at.y);

    // The current row has no submenu, so the menu has no use for Left and Right and passes them
    // on. A bar can use them to change to the neighbouring menu.
    KeyPress(KWin::VK_LEFT);
    KeyPress(KWin::VK_RIGHT);
    ASSERT_EQ(bar->events.size(), 2u) << "Left and Right go on to the bar";
    EXPECT_EQ(bar->events[0].key, uint32_t(KWin::VK_LEFT));
    EXPECT_EQ(bar->events[1].key, uint32_t(KWin::VK_RIGHT));
    bar->events.clear();

    KeyPress(KWin::VK_DOWN);
    KeyPress(KWin::VK_RETURN);
    // Two keys but one event: the menu uses Down itself, and Enter arrives as a window result with
    // code 1 instead of as a key.
    ASSERT_EQ(bar->events.size(), 1u);
    EXPECT_EQ(bar->events[0].kind, uint32_t(KSystemEvent::WindowResult));
    EXPECT_EQ(KWindowResultSender(bar->events[0]), menu);
    EXPECT_EQ(KWindowResultCode(bar->events[0]), 1);
    EXPECT_EQ(menu->GetChosenItem(), two);
    EXPECT_TRUE(Shown(menu)) << "the window is left to the bar";
    bar->events.clear();

    // Deactivation leaves a bar's menu to the bar; Escape reports 2.
    main->ActivateWindow();
    Pump();
    EXPECT_TRUE(Shown(menu));
    EXPECT_TRUE(bar->events.empty());
    // The menu must be active again for Escape to reach it, as the main window was activated just
    // before.
    menu->ActivateWindow();
    KeyPress(KWin::VK_ESCAPE);
    ASSERT_EQ(bar->events.size(), 1u);
    EXPECT_EQ(KWindowResultCode(bar->events[0]), 2);
    // Neither a choice nor Escape hides a menu that reports to a target. The target has to call
    // CloseMenu after it has received the result, or the window stays on the screen.
    EXPECT_TRUE(Shown(menu));
    // The bar closes the menus left to it.
    bar->events.clear();
    menu->CloseMenu();
    Pump();
    EXPECT_FALSE(Shown(menu));
    EXPECT_FALSE(menu->IsMenuOpen());
    EXPECT_TRUE(bar->events.empty()) << "closing it so reports nothing";
    EXPECT_EQ(headless->GetCapture(), 0u);
}

TEST_F(Menus, ASystemCloseRequestEndsTheRunWithTwoAndClosesTheOpenSubmenusToo)
{
    KMenu* menu = MakeMenu();
    KMenu* submenu = Cascade(menu, "More");
    Row(submenu, "Inner", 11);
    bool cascadeOpen = false;
    const int32_t result = RunModal(menu, {[&] { QueueKey(kRightKey); },
                                           [&] {
                                               cascadeOpen = Shown(submenu);
                                               // The request goes to the top menu's window although
                                               // the submenu has the keys at that moment, so the
                                               // parent itself has to close what it has opened.
                                               headless->PostMessage(system->GetHandle(menu), KWin::WM_CLOSE, 0, 0);
                                           }});
    EXPECT_TRUE(cascadeOpen);
    EXPECT_EQ(result, 2);
    // RunModal still answers 2, because a run without a choice reads as 2. A caller that must tell
    // Escape from a close request can look at the modal result: 2 is not stored here.
    EXPECT_EQ(menu->GetModalResult(), 0) << "a close request leaves no result";
    EXPECT_FALSE(Shown(submenu)) << "no submenu stays open behind its closed menu";
    EXPECT_EQ(menu->GetOpenSubmenu(), nullptr);
    EXPECT_FALSE(submenu->IsMenuOpen());
    EXPECT_EQ(headless->GetCapture(), 0u);
}

TEST_F(Menus, ASubmenuThatLoopsBackToItsParentIsNeverOpened)
{
    KMenu* menu = MakeMenu();
    KMenuItem* self = Row(menu, "Itself", 1);
    self->SetSubmenu(menu, false);
    KMenu* submenu = Cascade(menu, "More");
    KMenuItem* back = Row(submenu, "Back", 2);
    back->SetSubmenu(menu, false);
    bool selfOpened = true, backOpened = true, submenuOpened = false;
    // Enter on row 0 would open the menu as its own submenu; it does nothing, and the run goes on.
    // Down and Right then enter the real submenu, where a second Right tries to open the parent
    // again, a loop over two levels.
    const int32_t result = RunModal(menu, {[&] { QueueKey(kEnter); },
                                           [&] {
                                               selfOpened = menu->GetOpenSubmenu() != nullptr;
                                               QueueKey(kDown);
                                           },
                                           [&] { QueueKey(kRightKey); },
                                           [&] {
                                               submenuOpened = Active(submenu);
                                               QueueKey(kRightKey);
                                           },
                                           [&] {
                                               backOpened = submenu->GetOpenSubmenu() != nullptr;
                                               QueueKey(kEscape);
                                           }});
    EXPECT_FALSE(selfOpened) << "a menu is not its own submenu";
    EXPECT_TRUE(submenuOpened);
    EXPECT_FALSE(backOpened) << "nor the submenu of its own submenu";
    EXPECT_EQ(result, 2);
    // Takes the loop apart before the menus are destroyed, so that no row still points to the menu
    // that contains it, directly or through the submenu.
    self->SetSubmenu(nullptr, false);
    back->SetSubmenu(nullptr, false);
}

TEST_F(Menus, PointerEventsPassedToAnotherWindowArriveInItsCoordinates)
{
    KMenu* menu = MakeMenu();
    Row(menu, "One", 1);
    system->SetBounds(menu, KRect{300, 200, 399, 239});
    struct Recorder : KControl
    {
        using KControl::KControl;
        int32_t OnEvent(KSystemEvent& event) override
        {
            seen.push_back(event);
            return 1;
        }
        std::vector<KSystemEvent> seen;
    };
    auto* recorder = new Recorder(main, KString("recorder"));
    recorder->SetSizeFields(50, 50);
    Relayout();
    // Placed away from the corner after the layout has run. If the recorder's own position were
    // taken into account, the expected x and y would be off by 30 and 40.
    recorder->SetWindowPosition(30, 40);
    KSystemEvent move;
    move.kind = KSystemEvent::MouseMove;
    move.x = 5;
    move.y = 7;
    const KRect mainRect = ScreenRect(main);
    // The event is handed over directly, so the recorder has it when the call returns and no
    // pumping is needed. With the main window's left edge at 100, x would arrive as 300 + 5 - 100
    // = 205.
    KSendEventTo(menu, recorder, move);
    ASSERT_EQ(recorder->seen.size(), 1u);
    // Into the coordinates of the target's window (where the target itself lies does not count).
    EXPECT_EQ(recorder->seen[0].x, 300 + 5 - mainRect.left);
    EXPECT_EQ(recorder->seen[0].y, 200 + 7 - mainRect.top);
    KSystemEvent key;
    key.kind = KSystemEvent::KeyDown;
    key.key = 65;
    // A key event with x set shows that the conversion depends on the kind: treated like a mouse
    // move, the 1 would become 301 less the main window's left edge.
    key.x = 1;
    KSendEventTo(menu, recorder, key);
    ASSERT_EQ(recorder->seen.size(), 2u);
    EXPECT_EQ(recorder->seen[1].x, 1) << "keys keep their fields";
}

TEST_F(Menus, HoveringARowOpensItsSubmenuAndHoveringAnotherClosesItKeepingTheGrab)
{
    KMenu* menu = MakeMenu();
    Row(menu, "Plain", 1);
    KMenu* submenu = Cascade(menu, "More");
    Row(submenu, "Inner", 11);
    bool openedByHover = false, closedByHover = false;
    KWin::Handle grabAfterClose = 0;
    int32_t currentAfterClose = -1;
    const int32_t result = RunModal(menu, {[&] { QueueMove(RowPoint(menu, 1)); },
                                           [&] {
                                               openedByHover = Shown(submenu);
                                               QueueMove(RowPoint(menu, 0));
                                           },
                                           [&] {
                                               // Both the window and the link are checked, since
                                               // the menu could hide the submenu and still count it
                                               // as open.
                                               closedByHover = !Shown(submenu) && menu->GetOpenSubmenu() == nullptr;
                                               currentAfterClose = menu->GetCurrentIndex();
                                               grabAfterClose = headless->GetCapture();
                                               QueueKey(kEscape);
                                           }});
    EXPECT_TRUE(openedByHover);
    EXPECT_TRUE(closedByHover);
    EXPECT_EQ(currentAfterClose, 0);
    EXPECT_EQ(grabAfterClose, system->GetHandle(menu)) << "closing the submenu leaves the grab with the menu";
    EXPECT_EQ(result, 2);
}

TEST_F(Menus, AMenuShownWithoutALoopReportsThroughItsCloseEvent)
{
    struct CloseListener : KEventTarget
    {
        // Records the sender each time, so the size of the list is the number of close events and
        // a repeated report would show.
        void OnClose(KOnNotifyParams* params) { senders.push_back(params->sender); }
        std::vector<KObject*> senders;
    };
    KMenu* menu = MakeMenu();
    Row(menu, "One", 1);
    Row(menu, "Two", 2);
    CloseListener listener;
    menu->OnClose().AddHandler(&listener, &CloseListener::OnClose);
    // Show is given no point, so the pointer is put in a known place first.
    Move(20, 20);
    // Returns without waiting for a choice, which is why the result is read from the menu
    // afterwards and the close event is needed to learn that it has ended.
    menu->Show(main);
    Pump();
    EXPECT_TRUE(Shown(menu));
    EXPECT_TRUE(menu->GetModelessFlag());
    KeyPress(KWin::VK_DOWN);
    KeyPress(KWin::VK_RETURN);
    EXPECT_FALSE(Shown(menu));
    ASSERT_EQ(listener.senders.size(), 1u);
    EXPECT_EQ(listener.senders[0], menu);
    EXPECT_EQ(menu->GetChosenCommand(), 2) << "read by the close event's handler";
    EXPECT_EQ(menu->GetModalResult(), 1);

    // Opening again clears the last choice.
    Advance(200);
    // The last choice is cleared here, on opening, and not on closing; otherwise a handler of the
    // close event would find -1. Code that needs the choice must read it before showing the menu
    // again.
    menu->Show(main);
    Pump();
    EXPECT_EQ(menu->GetChosenCommand(), -1);
    EXPECT_EQ(menu->GetChosenItem(), nullptr);
    KeyPress(KWin::VK_ESCAPE);
    EXPECT_FALSE(Shown(menu));
    // Escape sends the close event as well, so a handler cannot take the event for a choice. It
    // has to look at the chosen command, which is -1 this time.
    EXPECT_EQ(listener.senders.size(), 2u);
    EXPECT_EQ(menu->GetChosenCommand(), -1);
}
