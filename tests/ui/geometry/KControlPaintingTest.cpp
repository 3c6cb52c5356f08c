// Dirty areas: merging per control, the window-layer requests, the hand-down before a repaint,
// the paint walk and the lock order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "KGeometryTestSupport.h"
#include "ui/controls/KScopedDrawer.h"

namespace
{
using namespace KGeometryTest;
using KLayoutTest::Text;

// Builds small control trees, marks parts of them dirty and compares what each stage records.
// Invalidate and InvalidateRect grow a control's pending rectangle and may ask the window layer
// for a repaint, which the shared services object logs in windowRequests. DistributeDirtyArea then
// turns pending rectangles into painted ones and hands them to covered children, and PaintTree
// sends those to the renderer, which logs them in renders. A tree has to be laid out before its
// areas are marked, because requests are cut to the visible rectangle. The last two tests stand
// apart and cover the scoped drawer and the draw state.
class KControlPaintingTest : public PaintFixture
{
protected:
    // A root of 60 x 60 with free children at (x, y) of w x h, laid out.
    KControl* AddChild(KControl* parent, const char* id, int32_t x, int32_t y, int32_t w, int32_t h)
    {
        // The parent passed to the constructor is what links the child into the tree. Callers keep
        // the bare pointer and never delete it.
        auto* c = new KControl(parent, id);
        c->SetPosition(x, y);
        c->SetSizeFields(w, h);
        return c;
    }
    // The order matters: PaintTree works from the painted rectangles, and DistributeDirtyArea is
    // what fills them from the pending ones.
    void Repaint(KControl* root)
    {
        root->DistributeDirtyArea(nullptr);
        root->PaintTree();
    }
};

class PaintListener : public KEventTarget
{
public:
    // Senders are kept in call order, so a test can check the order of notifications as well as
    // their number.
    void OnPaint(KOnNotifyParams* record) { senders.push_back(record->sender); }
    std::vector<KObject*> senders;
};

TEST_F(KControlPaintingTest, RequestsMergeIntoOnePendingRectangle)
{
    auto root = MakeRoot(50, 50);
    root->LayoutTree();
    root->InvalidateRect(KRect{0, 0, 9, 9});
    // KRect edges are inclusive, so 0..9 is ten pixels. Merging gives the bounding box 0..19,
    // which also takes in corners that neither request named, such as (15, 0).
    root->InvalidateRect(KRect{5, 5, 19, 19});
    EXPECT_EQ(Text(root->GetPendingInvalidRect()), Text(KRect{0, 0, 19, 19}));
    ASSERT_EQ(services.windowRequests.size(), 2u);
    EXPECT_EQ(Text(services.windowRequests[0]), Text(KRect{0, 0, 10, 10})) << "right and bottom exclusive";
    // Each request carries only its own area and not the merged one: 5..19 becomes 5..20 with the
    // far edges exclusive.
    EXPECT_EQ(Text(services.windowRequests[1]), Text(KRect{5, 5, 20, 20}));
    root->InvalidateRect(KRect{2, 2, 3, 3});
    EXPECT_EQ(services.windowRequests.size(), 2u) << "inside the pending area nothing is asked";
    // The root is 50 wide, so its last pixel is 49. The request 45..80 is cut to 45..49 and sent
    // as 45..50.
    root->InvalidateRect(KRect{45, 45, 80, 80});
    ASSERT_EQ(services.windowRequests.size(), 3u);
    EXPECT_EQ(Text(services.windowRequests[2]), Text(KRect{45, 45, 50, 50})) << "cut to the visible rectangle";
    root->InvalidateRect(KRect{60, 60, 70, 70});
    EXPECT_EQ(services.windowRequests.size(), 3u) << "nothing of it visible";
}

TEST_F(KControlPaintingTest, AChildsRequestIsInWindowCoordinates)
{
    auto root = MakeRoot(60, 60);
    KControl* a = AddChild(root.get(), "a", 10, 20, 30, 30);
    KControl* b = AddChild(a, "b", 5, 5, 10, 10);
    root->LayoutTree();
    // The window origin of b is the sum up the tree: 10 + 5 = 15 across and 20 + 5 = 25 down. Its
    // ten pixels then end at 25 and 35, exclusive. The pending rectangle stays in b's own
    // coordinates.
    b->Invalidate();
    ASSERT_EQ(services.windowRequests.size(), 1u);
    EXPECT_EQ(Text(services.windowRequests[0]), Text(KRect{15, 25, 25, 35}));
    EXPECT_EQ(Text(b->GetPendingInvalidRect()), Text(KRect{0, 0, 9, 9}));
}

TEST_F(KControlPaintingTest, NothingIsRecordedWhenTheRootIsClosedOrTheControlIsNotShown)
{
    struct Row
    {
        const char* what;
        bool open, visible, fullRepaint;
        int32_t width;
    };
    // Each row spoils one condition and leaves the others normal, so a failure points at a single
    // check.
    const Row rows[] = {
        {"closed root", false, true, false, 10},
        {"hidden control", true, false, false, 10},
        {"width 0", true, true, false, 0},
        {"full repaint", true, true, true, 10},
    };
    for (const Row& row : rows)
    {
        // The services object is shared by all rows, so requests logged for an earlier row must go
        // first.
        services.windowRequests.clear();
        auto root = MakeRoot(60, 60);
        KControl* c = AddChild(root.get(), "c", 5, 5, 10, 10);
        // Layout runs while the child still has its normal size. The empty result below therefore
        // comes from the row's change and not from a control that was never laid out.
        root->LayoutTree();
        c->SetSizeFields(row.width, 10);
        c->SetVisibleFlag(row.visible);
        root->SetOpenFlag(row.open);
        root->SetFullRepaintFlag(row.fullRepaint);
        c->Invalidate();
        c->InvalidateRect(KRect{0, 0, 3, 3});
        EXPECT_TRUE(services.windowRequests.empty()) << row.what;
        EXPECT_TRUE(c->GetPendingInvalidRect().IsEmpty()) << row.what;
        EXPECT_EQ(c->PendingFlag(), 0) << row.what;
    }
    // A control without a parent is its own root, so its own full-repaint flag governs it.
    // MarkDirty reports through its result whether anything was recorded.
    KControl lone(nullptr, "lone");
    lone.SetSizeFields(10, 10);
    lone.SetFullRepaintFlag(true);
    EXPECT_FALSE(lone.MarkDirty(KRect{0, 0, 3, 3})) << "a full-repaint tree records nothing";
    EXPECT_FALSE(lone.MarkDirty(KRect{3, 3, 2, 2})) << "an empty area records nothing";
}

TEST_F(KControlPaintingTest, AnEmptyChildAlsoDirtiesItsParent)
{
    auto root = MakeRoot(60, 60);
    KControl* panel = AddChild(root.get(), "panel", 10, 10, 40, 40);
    KControl* empty = AddChild(panel, "empty", 5, 6, 10, 10);
    empty->SetControlType(KControlTypeEmpty);
    root->LayoutTree();
    // The child's 0..9 moved by its position (5, 6) becomes 5..14 by 6..15 in the panel.
    empty->Invalidate();
    EXPECT_EQ(Text(empty->GetPendingInvalidRect()), Text(KRect{0, 0, 9, 9}));
    EXPECT_EQ(Text(panel->GetPendingInvalidRect()), Text(KRect{5, 6, 14, 15}))
        << "the parent repaints the background behind it";
    EXPECT_TRUE(root->GetPendingInvalidRect().IsEmpty()) << "only the nearest painted ancestor";
}

TEST_F(KControlPaintingTest, AParentsAreaReachesTheChildrenItCovers)
{
    auto root = MakeRoot(60, 60);
    KControl* a = AddChild(root.get(), "a", 20, 20, 20, 20);
    KControl* inner = AddChild(a, "inner", 2, 3, 4, 4);
    KControl* b = AddChild(root.get(), "b", 45, 45, 10, 10);
    root->LayoutTree();
    // The area ends at 29 and a starts at 20, so a receives 20..29 less 20, which is 0..9. The
    // control inner covers 22..25 by 23..26 of the root, wholly inside, and receives all its
    // pixels. The control b starts at 45 and gets nothing from the root.
    root->InvalidateRect(KRect{0, 0, 29, 29});
    b->InvalidateRect(KRect{1, 1, 2, 2});
    root->DistributeDirtyArea(nullptr);
    EXPECT_EQ(Text(root->GetPaintedInvalidRect()), Text(KRect{0, 0, 29, 29}));
    EXPECT_EQ(Text(a->GetPaintedInvalidRect()), Text(KRect{0, 0, 9, 9})) << "moved into the child";
    EXPECT_EQ(a->SnapshotFlag(), 1);
    EXPECT_EQ(Text(inner->GetPaintedInvalidRect()), Text(KRect{0, 0, 3, 3})) << "and on down";
    EXPECT_EQ(Text(b->GetPaintedInvalidRect()), Text(KRect{1, 1, 2, 2})) << "its own area only";
    for (KControl* c : {root.get(), a, inner, b})
    {
        EXPECT_TRUE(c->GetPendingInvalidRect().IsEmpty()) << Text(c->GetPendingInvalidRect());
        EXPECT_EQ(c->PendingFlag(), 0);
    }

    PaintListener listener;
    // Only root and a have a listener, so four renders lead to two notifications. Rendering goes
    // from parent to child, while the after-paint events come back from child to parent.
    root->OnAfterPaint().AddHandler(&listener, &PaintListener::OnPaint);
    a->OnAfterPaint().AddHandler(&listener, &PaintListener::OnPaint);
    root->PaintTree();
    ASSERT_EQ(renderer->renders.size(), 4u);
    EXPECT_EQ(renderer->renders[0].control, root.get()) << "parent first";
    EXPECT_EQ(renderer->renders[1].control, a);
    EXPECT_EQ(renderer->renders[2].control, inner);
    EXPECT_EQ(renderer->renders[3].control, b);
    EXPECT_EQ(Text(renderer->renders[3].rect), Text(KRect{1, 1, 2, 2}));
    ASSERT_EQ(listener.senders.size(), 2u);
    EXPECT_EQ(listener.senders[0], a) << "after its children";
    EXPECT_EQ(listener.senders[1], root.get());
}

TEST_F(KControlPaintingTest, AHiddenChildsAreaIsDropped)
{
    auto root = MakeRoot(60, 60);
    KControl* c = AddChild(root.get(), "c", 5, 5, 10, 10);
    root->LayoutTree();
    c->Invalidate();
    ASSERT_EQ(c->PendingFlag(), 1);
    // The area is already pending when the control is hidden. The hand-down has to clear it, or it
    // would show up once the control is visible again.
    c->SetVisibleFlag(false);
    Repaint(root.get());
    EXPECT_TRUE(c->GetPendingInvalidRect().IsEmpty());
    EXPECT_TRUE(c->GetPaintedInvalidRect().IsEmpty());
    EXPECT_EQ(c->PendingFlag() + c->SnapshotFlag(), 0);
    EXPECT_EQ(RendersOf(c), 0);
    // Setting the flag alone marks nothing dirty, so a render after this could only come from a
    // leftover area.
    c->SetVisibleFlag(true);
    Repaint(root.get());
    EXPECT_EQ(RendersOf(c), 0) << "the old area does not come back";
}

TEST_F(KControlPaintingTest, AfterOneChangeOnlyThatControlRenders)
{
    auto root = MakeRoot(60, 60);
    KControl* a = AddChild(root.get(), "a", 0, 0, 30, 30);
    KControl* b = AddChild(root.get(), "b", 30, 30, 30, 30);
    KControl* onB = AddChild(b, "onB", 0, 0, 5, 5);
    root->LayoutTree();
    root->MarkWholeDirty();
    Repaint(root.get());
    EXPECT_EQ(renderer->renders.size(), 4u) << "the first paint renders everything";
    renderer->renders.clear();

    // Invalidating b must reach onB, since b's background is drawn over the same pixels. The
    // controls root and a have no dirty area and stay out of the walk.
    b->Invalidate();
    Repaint(root.get());
    EXPECT_EQ(RendersOf(root.get()), 0);
    EXPECT_EQ(RendersOf(a), 0);
    EXPECT_EQ(RendersOf(b), 1);
    EXPECT_EQ(RendersOf(onB), 1) << "what lies on the changed control renders over it";
    EXPECT_EQ(Text(LastRenderOf(onB)), Text(KRect{0, 0, 4, 4}));
    renderer->renders.clear();
    // The second pass has to replace the painted rectangles of the first one too, otherwise b
    // would render again.
    Repaint(root.get());
    EXPECT_TRUE(renderer->renders.empty()) << "nothing dirty, nothing rendered";
}

TEST_F(KControlPaintingTest, FullRepaintRendersEveryShownControlWhole)
{
    auto root = MakeRoot(60, 60);
    KControl* a = AddChild(root.get(), "a", 50, 50, 30, 30);
    KControl* hidden = AddChild(root.get(), "hidden", 0, 0, 5, 5);
    root->LayoutTree();
    hidden->SetVisibleFlag(false);
    root->SetFullRepaintFlag(true);
    // No hand-down is needed here: in full-repaint mode the walk uses the visible rectangles. The
    // child at 50 is 30 wide, but the root ends at 59, which leaves 0..9.
    root->PaintTree();
    EXPECT_EQ(Text(LastRenderOf(root.get())), Text(KRect{0, 0, 59, 59}));
    EXPECT_EQ(Text(LastRenderOf(a)), Text(KRect{0, 0, 9, 9})) << "its visible part";
    EXPECT_EQ(RendersOf(hidden), 0);
}

TEST_F(KControlPaintingTest, MarkDirtyTakesTheTreeLockBeforeThePaintLock)
{
    auto root = MakeRoot(60, 60);
    KControl* c = AddChild(root.get(), "c", 5, 5, 10, 10);
    root->LayoutTree();
    KERWLock* treeLock = root->GetTreeLock();
    ASSERT_NE(treeLock, nullptr);

    // Holding the paint lock here stops the other thread midway, so the locks it already owns can
    // be observed.
    services.paintLock.lock();
    std::atomic<bool> done{false};
    std::thread other([&] {
        c->Invalidate();
        done = true;
    });
    // The other thread waits for the paint lock while it holds the tree lock shared.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // With the opposite lock order the reader count would stay 0. The deadline turns that into a
    // failed check instead of an endless loop.
    while (treeLock->GetReaders() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    // These checks must not leave the function: destroying a thread that is still joinable ends
    // the program.
    EXPECT_EQ(treeLock->GetReaders(), 1);
    EXPECT_FALSE(done.load());
    // The lock has to be released before join, because the other thread cannot finish without it.
    services.paintLock.unlock();
    other.join();
    EXPECT_TRUE(done.load());
    ASSERT_EQ(services.readersAtRequest.size(), 1u);
    EXPECT_EQ(services.readersAtRequest[0], 1) << "the window request is made inside the tree lock";
    EXPECT_EQ(treeLock->GetReaders(), 0);
}

TEST_F(KControlPaintingTest, TheScopedDrawerComesFromTheRendererAndGoesBack)
{
    auto root = MakeRoot(20, 20);
    {
        // The inner block ends the drawer's life, so the count of destroyed drawers can be checked
        // right after it.
        KScopedDrawer drawer(root.get());
        EXPECT_NE(drawer.Get(), nullptr);
        EXPECT_EQ(renderer->drawersCreated, 1);
        EXPECT_EQ(renderer->drawersDestroyed, 0);
    }
    EXPECT_EQ(renderer->drawersDestroyed, 1);
    KSetControlServices(nullptr);
    {
        KScopedDrawer none(root.get());
        EXPECT_EQ(none.Get(), nullptr) << "no style, no drawer";
    }
    // The services pointer is global, so it is put back for whatever uses it after this block.
    KSetControlServices(&services);
}

TEST_F(KControlPaintingTest, TheDrawStateBits)
{
    auto root = MakeRoot(20, 20);
    KControl* c = AddChild(root.get(), "c", 0, 0, 5, 5);
    root->SetFocusedControl(c);
    // Starting from 0xFF shows that the call writes the output itself, since the last check
    // expects 0.
    uint8_t state = 0xFF;
    EXPECT_EQ(c->GetDrawState(state), 3) << "enabled and focused";
    root->SetFocusedControl(nullptr);
    c->SetEnabledFlag(false);
    EXPECT_EQ(c->GetDrawState(state), 0);
    EXPECT_EQ(state, 0);
}

}  // namespace
