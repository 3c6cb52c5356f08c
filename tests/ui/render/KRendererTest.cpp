// The control renderer: back-buffer bitmaps per control, backgrounds copied from the nearest
// rendered ancestor, roots cleared or not, collapsed sizes, the copy into the window's back
// buffer, and the pending repaint areas.
#include <gtest/gtest.h>

#include <stdexcept>

#include "graphics/KBitmap.h"
#include "graphics/KDrawerToKBitmap.h"
#include "ui/controls/KControl.h"
#include "ui/window/KRenderer.h"

namespace
{
// A control that paints nothing of its own background and fills its content with one colour
// (none when the colour is 0), counting both calls.
class TestControl : public KControl
{
public:
    TestControl(KControl* parent, const char* id, int32_t type, uint32_t ink = 0)
        : KControl(parent, KString(id)), ink(ink)
    {
        SetControlType(type);
    }
    void PaintBackground(KDrawer*) override { ++backgrounds; }
    void Paint(KDrawer* drawer) override
    {
        ++paints;
        if (throwInPaint)
            throw std::runtime_error("paint failed");
        if (ink != 0)
            drawer->FillRectangle({0, 0, GetSizeX() - 1, GetSizeY() - 1}, ink, KColorOp::Copy);
    }
    uint32_t ink;
    int backgrounds = 0;
    int paints = 0;
    bool throwInPaint = false;
};

class Root : public TestControl
{
public:
    Root(int32_t type, int w, int h, uint32_t ink = 0) : TestControl(nullptr, "root", type, ink)
    {
        CreateTreeLock();
        SetSizeFields(w, h);
    }
};

// The renderer with a window back buffer of its own.
class TestRenderer : public KRenderer_KBitmap
{
public:
    TestRenderer(int w, int h) : window(w, h), windowDrawer(&window) { window.Fill(0xFF0000FFu); }
    KDrawer* GetWindowDrawer(KControl*) override { return &windowDrawer; }
    KBitmap window;
    KDrawerToKBitmap windowDrawer;
};

KBitmap* BitmapOf(KControl& c) { return c.GetTags().FindAs<KBitmap>(KRenderer::BitmapTag); }

void Place(KControl& c, int x, int y, int w, int h, int windowX, int windowY)
{
    c.SetPosition(x, y);
    c.SetSizeFields(w, h);
    c.SetWindowPosition(windowX, windowY);
}

TEST(KRenderer, APanelRootIsClearedToBlackAWindowRootIsNot)
{
    for (int32_t type : {KControlTypePanel, KControlTypeWindow})
    {
        Root root(type, 10, 8);
        TestRenderer renderer(10, 8);
        KBitmap* white = new KBitmap(10, 8);
        white->Fill(0xFFFFFFFFu);
        root.GetTags().Attach(KRenderer::BitmapTag, white, true);
        renderer.RenderControl(&root, {2, 1, 5, 3});
        ASSERT_EQ(BitmapOf(root), white);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x)
            {
                const bool inside = x >= 2 && x <= 5 && y >= 1 && y <= 3;
                const uint32_t expected = inside && type == KControlTypePanel ? 0xFF000000u : 0xFFFFFFFFu;
                EXPECT_EQ(white->At(x, y), expected) << type << " at " << x << ", " << y;
                // The window receives exactly the repainted part.
                EXPECT_EQ(renderer.window.At(x, y), inside ? expected : 0xFF0000FFu) << x << ", " << y;
            }
        EXPECT_EQ(root.backgrounds, 1);
        EXPECT_EQ(root.paints, 1);
    }
}

TEST(KRenderer, BackgroundComesFromTheGreatGrandparentPastTwoEmptyAncestors)
{
    Root root(KControlTypePanel, 64, 64);
    TestRenderer renderer(64, 64);
    KBitmap* picture = new KBitmap(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            picture->At(x, y) = 0xFF000000u | uint32_t(y) << 8 | uint32_t(x);
    root.GetTags().Attach(KRenderer::BitmapTag, picture, true);
    TestControl a(&root, "a", KControlTypeEmpty);
    TestControl b(&a, "b", KControlTypeEmpty);
    TestControl c(&b, "c", KControlTypeControl);
    Place(a, 5, 6, 40, 40, 5, 6);
    Place(b, 7, 8, 30, 30, 12, 14);
    Place(c, 9, 10, 12, 12, 21, 24);

    // "empty" controls have no picture and are not rendered.
    renderer.RenderControl(&a, {0, 0, 39, 39});
    EXPECT_EQ(BitmapOf(a), nullptr);
    EXPECT_EQ(a.backgrounds, 0);

    renderer.RenderControl(&c, {1, 2, 4, 5});
    KBitmap* own = BitmapOf(c);
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(own->GetWidth(), 12);
    for (int y = 2; y <= 5; ++y)
        for (int x = 1; x <= 4; ++x)
        {
            const uint32_t expected = 0xFF000000u | uint32_t(6 + 8 + 10 + y) << 8 | uint32_t(5 + 7 + 9 + x);
            EXPECT_EQ(own->At(x, y), expected) << x << ", " << y;
            // Into the window at the control's window position.
            EXPECT_EQ(renderer.window.At(21 + x, 24 + y), expected);
        }
    // Outside the rectangle the new bitmap keeps its opaque black; the clip is the whole bitmap again.
    EXPECT_EQ(own->At(0, 0), 0xFF000000u);
    EXPECT_EQ(own->GetClipRect(), (KRect{0, 0, 11, 11}));
}

TEST(KRenderer, ACollapsedControlGetsItsCollapsedSizeAndOnlyItsBackground)
{
    Root root(KControlTypeWindow, 200, 200);
    TestRenderer renderer(200, 200);
    TestControl c(&root, "c", KControlTypeControl, 0xFF00FF00u);
    Place(c, 0, 0, 100, 80, 0, 0);
    c.SetCollapsedSize(0, 20);
    c.SetCollapsedFlag(true);
    renderer.RenderControl(&c, {0, 0, 99, 19});
    KBitmap* own = BitmapOf(c);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetWidth(), 100);
    EXPECT_EQ(own->GetHeight(), 20);
    EXPECT_EQ(c.backgrounds, 1);
    EXPECT_EQ(c.paints, 0);

    // Expanded again, the next rendering re-makes the bitmap at the full size and paints.
    c.SetCollapsedFlag(false);
    renderer.RenderControl(&c, {0, 0, 99, 79});
    EXPECT_EQ(BitmapOf(c)->GetHeight(), 80);
    EXPECT_EQ(c.paints, 1);
    EXPECT_EQ(renderer.window.At(50, 70), 0xFF00FF00u);
}

TEST(KRenderer, TwoRendersChangeOnlyTheirRectanglesOfTheWindow)
{
    Root root(KControlTypeWindow, 40, 30);
    TestRenderer renderer(40, 30);
    TestControl c(&root, "c", KControlTypeControl, 0xFFFF0000u);
    Place(c, 4, 3, 20, 20, 4, 3);
    renderer.RenderControl(&c, {0, 0, 4, 4});
    renderer.RenderControl(&c, {10, 12, 19, 19});
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const int cx = x - 4, cy = y - 3;
            const bool first = cx >= 0 && cx <= 4 && cy >= 0 && cy <= 4;
            const bool second = cx >= 10 && cx <= 19 && cy >= 12 && cy <= 19;
            EXPECT_EQ(renderer.window.At(x, y), first || second ? 0xFFFF0000u : 0xFF0000FFu) << x << ", " << y;
        }
}

TEST(KRenderer, APaintThatRaisesLeavesTheClipAtTheRectangle)
{
    Root root(KControlTypeWindow, 20, 20);
    TestRenderer renderer(20, 20);
    TestControl c(&root, "c", KControlTypeControl, 0xFFFF0000u);
    Place(c, 0, 0, 10, 10, 0, 0);
    c.throwInPaint = true;
    EXPECT_THROW(renderer.RenderControl(&c, {2, 2, 5, 5}), std::runtime_error);
    EXPECT_EQ(BitmapOf(c)->GetClipRect(), (KRect{2, 2, 5, 5}));
    EXPECT_EQ(renderer.window.At(3, 3), 0xFF0000FFu);
    c.throwInPaint = false;
    renderer.RenderControl(&c, {0, 0, 9, 9});
    EXPECT_EQ(renderer.window.At(3, 3), 0xFFFF0000u);
}

TEST(KRenderer, PendingRectanglesGrowOnlyWhenTheyMust)
{
    Root root(KControlTypeWindow, 100, 100);
    TestControl c(&root, "c", KControlTypeControl);
    EXPECT_TRUE(KRenderer::AddPendingRect(&c, {10, 10, 20, 20}));
    EXPECT_EQ(c.PendingFlag(), 1);
    EXPECT_FALSE(KRenderer::AddPendingRect(&c, {12, 12, 20, 18}));
    EXPECT_TRUE(KRenderer::AddPendingRect(&c, {5, 15, 12, 30}));
    EXPECT_EQ(c.GetPendingInvalidRect(), (KRect{5, 10, 20, 30}));
    // An empty rectangle outside marks the control but does not widen the area.
    EXPECT_TRUE(KRenderer::AddPendingRect(&c, {50, 50, 40, 40}));
    EXPECT_EQ(c.GetPendingInvalidRect(), (KRect{5, 10, 20, 30}));
}

TEST(KRenderer, AnEmptyControlsAreaGoesToTheNearestRenderedAncestorMovedAndCut)
{
    Root root(KControlTypeWindow, 50, 40);
    TestRenderer renderer(50, 40);
    TestControl a(&root, "a", KControlTypeEmpty);
    TestControl b(&a, "b", KControlTypeEmpty);
    Place(a, 10, 5, 30, 30, 10, 5);
    Place(b, 3, 4, 20, 20, 13, 9);
    EXPECT_TRUE(renderer.AddRepaintArea(&b, {0, 0, 60, 2}));
    EXPECT_EQ(root.PendingFlag(), 1);
    EXPECT_EQ(root.GetPendingInvalidRect(), (KRect{13, 9, 49, 11}));
    EXPECT_EQ(a.PendingFlag(), 0);
    // The same area again is already pending and goes nowhere.
    EXPECT_FALSE(renderer.AddRepaintArea(&b, {0, 0, 60, 2}));

    // A rendered control keeps its area to itself.
    TestControl c(&root, "c", KControlTypeControl);
    Place(c, 1, 1, 5, 5, 1, 1);
    root.GetPendingInvalidRect() = {0, 0, -1, -1};
    EXPECT_TRUE(renderer.AddRepaintArea(&c, {0, 0, 4, 4}));
    EXPECT_EQ(root.GetPendingInvalidRect(), (KRect{0, 0, -1, -1}));
}

TEST(KRenderer, ReleaseBitmapDropsTheBackBuffer)
{
    Root root(KControlTypeWindow, 8, 8);
    TestRenderer renderer(8, 8);
    renderer.RenderControl(&root, {0, 0, 7, 7});
    ASSERT_NE(BitmapOf(root), nullptr);
    renderer.ReleaseBitmap(&root);
    EXPECT_EQ(BitmapOf(root), nullptr);
    renderer.ReleaseBitmap(&root);  // nothing there: nothing to do
    EXPECT_EQ(root.GetTags().UsedCount(), 0);
}
}  // namespace
