// Painting from the back buffer: the buffer follows the window's size and is rendered in full
// when it is made, only pending areas are rendered otherwise, an uncovered window is restored by
// the copy alone, and a copy of the window's image is opaque.
#include <gtest/gtest.h>

#include "KWindowTestSupport.h"
#include "core/KException.h"
#include "graphics/KBitmap.h"

using namespace KWindowTest;

namespace
{

constexpr uint32_t Red = 0x80FF0000u;  // half alpha, so copies show the alpha they get
constexpr uint32_t Blue = 0xFF0000FFu;

class WindowPainting : public Fixture
{
protected:
    // A 40 x 30 red root with a 10 x 10 blue child at (5, 5), shown and painted once.
    void MakeTree()
    {
        root = MakeWindow("root", 100, 100, 40, 30);
        root->colour = Red;
        child = new TestControl(root, "child", Blue);
        child->SetPosition(5, 5);
        child->SetSizeFields(10, 10);
        window = system->GetHandle(root);
    }
    const std::vector<uint32_t>& Screen() { return headless->GetScreenImage(window); }
    // The row length is fixed at 40, so this only fits a window that still has its first width:
    // (30, 20) reads index 20 * 40 + 30 = 830. After a resize the image has to be indexed with the
    // new width.
    uint32_t ScreenAt(int32_t x, int32_t y) { return Screen()[size_t(y) * 40 + size_t(x)]; }
    // Marks an area by hand, in the control's own coordinates with right and bottom inclusive, so
    // {0, 0, 9, 9} is the whole 10 x 10 child. Both the rectangle and the flag are needed, because
    // RenderTree skips a control that lacks either. Nothing is queued here: a paint still has to
    // be asked for separately.
    void Pending(KControl* control, const KRect& rect)
    {
        control->GetPendingInvalidRect() = rect;
        control->PendingFlag() = 1;
    }

    TestControl* root = nullptr;
    TestControl* child = nullptr;
    KWindowHandle window = 0;
};

TEST_F(WindowPainting, TheFirstPaintSizesTheBufferAndRendersEverything)
{
    MakeTree();
    Pending(child, KRect{0, 0, 9, 9});
    headless->InvalidateRect(window, nullptr);
    DrainQueue();
    EXPECT_EQ(TheJournal().paints, 1);
    // Only the child was marked pending, so a count of one for the root shows that making the
    // buffer extended the render to the whole tree.
    EXPECT_EQ(RenderCounts()["root"], 1);
    EXPECT_EQ(RenderCounts()["child"], 1);
    KMSWindowsWindowDescriptor* d = KWindowSystemMSWindows::FindDescriptor(root);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->backBuffer.GetWidth(), 40);
    EXPECT_EQ(d->backBuffer.GetHeight(), 30);
    EXPECT_NE(d->backBuffer.GetSystemBitmap(), nullptr);
    EXPECT_EQ(d->GetTarget(), &d->backBuffer);
    EXPECT_EQ(d->paintContext, nullptr);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
        {
            const bool inChild = x >= 5 && x < 15 && y >= 5 && y < 15;
            ASSERT_EQ(ScreenAt(x, y), inChild ? Blue : Red) << x << "," << y;
        }
}

TEST_F(WindowPainting, AResizeRecreatesTheBufferAndRendersAllAgain)
{
    MakeTree();
    headless->InvalidateRect(window, nullptr);
    DrainQueue();
    system->SetSize(root, 60, 20);
    DrainQueue();
    KMSWindowsWindowDescriptor* d = KWindowSystemMSWindows::FindDescriptor(root);
    EXPECT_EQ(d->backBuffer.GetWidth(), 60);
    EXPECT_EQ(d->backBuffer.GetHeight(), 20);
    EXPECT_EQ(RenderCounts()["root"], 2) << "areas no control invalidated are rendered too";
    const std::vector<uint32_t>& screen = headless->GetScreenImage(window);
    ASSERT_EQ(screen.size(), 60u * 20u);
    // The last pixel, (59, 19), lies to the right of the old 40 pixel width, so its colour can
    // only come from a render made after the resize.
    EXPECT_EQ(screen[19 * 60 + 59], Red);
}

TEST_F(WindowPainting, ACollapsedRootUsesItsCollapsedSize)
{
    MakeTree();
    // The width equals the full one on purpose or not, so the height decides: 12 rows mean the
    // collapsed size was used, 30 the full one.
    root->SetCollapsedSize(40, 12);
    root->SetCollapsedFlag(true);
    headless->InvalidateRect(window, nullptr);
    DrainQueue();
    KMSWindowsWindowDescriptor* d = KWindowSystemMSWindows::FindDescriptor(root);
    EXPECT_EQ(d->backBuffer.GetWidth(), 40);
    EXPECT_EQ(d->backBuffer.GetHeight(), 12);
}

TEST_F(WindowPainting, UncoveringWithoutPendingAreasOnlyCopies)
{
    MakeTree();
    headless->InvalidateRect(window, nullptr);
    DrainQueue();
    // Mark the buffer so the copy can be told from a render.
    KDrawer* drawer = system->GetWindowDrawer(root);
    ASSERT_NE(drawer, nullptr);
    KMSWindowsWindowDescriptor* d = KWindowSystemMSWindows::FindDescriptor(root);
    d->backBuffer.At(30, 20) = 0xFF123456u;
    d->backBuffer.At(2, 2) = 0xFF654321u;
    // Unlike KRect, this rectangle excludes its right and bottom edges: it covers x 25 to 39 and y
    // 15 to 29. The mark at (30, 20) is inside it and the one at (2, 2) outside.
    const KWin::Rect uncovered{25, 15, 40, 30};
    headless->InvalidateRect(window, &uncovered);
    DrainQueue();
    EXPECT_EQ(RenderCounts()["root"], 1) << "nothing was rendered again";
    EXPECT_EQ(ScreenAt(30, 20), 0xFF123456u);
    EXPECT_EQ(ScreenAt(2, 2), Red) << "only the update rectangle was copied";
}

TEST_F(WindowPainting, PendingAreasAloneAreRendered)
{
    MakeTree();
    headless->InvalidateRect(window, nullptr);
    DrainQueue();
    child->colour = 0xFF00FF00u;
    Pending(child, KRect{0, 0, 4, 4});
    // Pending only wrote the two fields, so this call is what brings the paint. The child's area
    // {0, 0, 4, 4} lies at (5, 5) to (9, 9) in the root, and the invalidated area must cover it
    // for the new colour to reach the screen.
    system->Invalidate(root, 5, 5, 10, 10, true);
    DrainQueue();
    // Once with the first paint (which renders the whole tree), once for its pending area.
    EXPECT_EQ(RenderCounts()["child"], 2);
    EXPECT_EQ(RenderCounts()["root"], 1) << "the root had nothing pending";
    EXPECT_EQ(ScreenAt(5, 5), 0xFF00FF00u);
    EXPECT_EQ(ScreenAt(9, 9), 0xFF00FF00u);
    EXPECT_EQ(ScreenAt(10, 10), Blue) << "the rest of the child keeps its first picture";
    EXPECT_EQ(ScreenAt(15, 15), Red);
}

TEST_F(WindowPainting, CopyWindowBitmapIsTheCurrentLookAndOpaque)
{
    MakeTree();
    headless->InvalidateRect(window, nullptr);
    DrainQueue();
    child->colour = 0x400000FFu;
    Pending(child, KRect{0, 0, 9, 9});  // pending, not yet painted
    // Starts at a size that differs from the window's, so the checks below prove that the copy
    // resizes its target.
    KBitmap copy(3, 3);
    ASSERT_TRUE(system->CopyWindowBitmap(root, copy));
    ASSERT_EQ(copy.GetWidth(), 40);
    ASSERT_EQ(copy.GetHeight(), 30);
    EXPECT_EQ(copy.GetSystemBitmap(), nullptr);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
        {
            const bool inChild = x >= 5 && x < 15 && y >= 5 && y < 15;
            // Only the alpha byte is forced: 0x400000FF becomes 0xFF0000FF and 0x80FF0000 becomes
            // 0xFFFF0000, with the colour channels not blended or scaled.
            ASSERT_EQ(copy.At(x, y), (inChild ? 0x400000FFu : Red) | 0xFF000000u) << x << "," << y;
        }
}

TEST_F(WindowPainting, AFailingControlLeavesTheRestOfThePaint)
{
    // Static so that the sink, a lambda without captures, can reach it. It therefore outlives the
    // test body and is cleared for the case that the test runs again in the same process.
    static std::vector<std::string> reports;
    reports.clear();
    KSystemExceptionSink previous =
        KSetSystemExceptionSink([](const KString& text) { reports.push_back(text.ToUTF8()); });
    MakeTree();
    child->failsToPaint = true;
    Pending(child, KRect{0, 0, 9, 9});
    headless->InvalidateRect(window, nullptr);
    DrainQueue();
    // The earlier sink goes back before the first ASSERT, since a failing ASSERT returns at once
    // and would leave this test's sink installed for later tests.
    KSetSystemExceptionSink(previous);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "SYSTEM EXCEPTION! KWindowSystemMSWindows::PaintWindow");
    // The root was rendered before the child failed, and the copy still ran.
    EXPECT_EQ(ScreenAt(0, 0), Red);
    // RenderTree fills the child's area before it throws, so the blue is already in the buffer
    // when the copy runs.
    EXPECT_EQ(ScreenAt(5, 5), Blue);
    EXPECT_EQ(TheJournal().paints, 1);
}

TEST_F(WindowPainting, TheWindowDrawerExistsBeforeTheFirstPaint)
{
    MakeTree();
    KDrawer* drawer = system->GetWindowDrawer(root);
    ASSERT_NE(drawer, nullptr);
    KMSWindowsWindowDescriptor* d = KWindowSystemMSWindows::FindDescriptor(root);
    EXPECT_EQ(d->GetTarget(), &d->backBuffer);
    EXPECT_EQ(d->backBuffer.GetWidth(), 40);
    // The clip rectangle is inclusive, so a 40 x 30 buffer ends at 39 and 29.
    EXPECT_EQ(d->backBuffer.GetClipRect(), (KRect{0, 0, 39, 29}));
    drawer->FillRectangle(KRect{0, 0, 3, 3}, 0xFF00FF00u, KColorOp::Copy);
    // Making the buffer there asked for a full render, so the first paint still renders all.
    headless->InvalidateRect(window, nullptr);
    DrainQueue();
    EXPECT_EQ(RenderCounts()["root"], 1);
}

TEST_F(WindowPainting, PostedInvalidationsNameTheControl)
{
    MakeTree();
    // Handles what making and showing the window queued. The journal is not cleared afterwards, so
    // the single entry expected below also means that the set-up posted no invalidation of its
    // own.
    DrainQueue();
    system->Invalidate(child, 0, 0, 1, 1, false);
    DrainQueue();
    ASSERT_EQ(TheJournal().invalidated.size(), 1u);
    EXPECT_EQ(TheJournal().invalidated[0], child);
}

TEST_F(WindowPainting, AnEmptyRectangleDoesNotPaint)
{
    MakeTree();
    // Left equals right and top equals bottom, which is an area of no pixels. The queue was not
    // drained before, so no earlier paint can have made the buffer, and it must still be empty
    // afterwards.
    system->PaintWindow(root, 10, 10, 10, 10);
    EXPECT_TRUE(KWindowSystemMSWindows::FindDescriptor(root)->backBuffer.IsEmpty());
    EXPECT_EQ(RenderCounts()["root"], 0);
}

}  // namespace
