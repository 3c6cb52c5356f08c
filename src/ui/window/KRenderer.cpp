/*
 * Collects the areas of controls that need repainting and later draws them in stages. A request
 * grows the control's pending rectangle and, for a control without a bitmap, that of the nearest
 * buffered ancestor. Rendering sizes the control's bitmap, brings in the ancestor's pixels as
 * background, paints over them and copies the result to the root's window drawer. Ancestors have
 * to be rendered before their descendants, because their bitmaps supply the background. Rectangles
 * are inclusive and relative to the control they belong to.
 */
#include "ui/window/KRenderer.h"

#include <algorithm>

#include "graphics/KBitmap.h"
#include "graphics/KDrawerToKBitmap.h"
#include "ui/window/KWindowSystem.h"
#include "ui/window/KWindows.h"
#include "ui/window/style/KDrawerUsingStyle.h"

namespace
{
// With inclusive edges, left equal to right is still one pixel wide; {0, 0, -1, -1} is empty.
bool IsEmpty(const KRect& r) { return r.right < r.left || r.bottom < r.top; }

KRect Moved(const KRect& r, int64_t dx, int64_t dy)
{
    // The sums are made in 64 bits and clamped, so a far-off rectangle stops at the int32_t limits
    // instead of wrapping to the other side.
    auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return {clamp(r.left + dx), clamp(r.top + dy), clamp(r.right + dx), clamp(r.bottom + dy)};
}

// Where a control stands in its parent's picture: its position moved by its scroll offset (the
// content of a scroller), as its window position counts it.
bool Scrolled(const KControl* c)
{
    // An overlay ignores its scroll offset, and so does a layout-placed control with the no-offset
    // flag; a control not placed by layout follows it even with that flag.
    return !c->GetOverlayFlag() && (!c->GetLayoutPlacedFlag() || !c->GetNoScrollOffsetFlag());
}
int64_t PlaceX(const KControl* c) { return int64_t(c->GetPositionX()) + (Scrolled(c) ? c->GetScrollOffsetX() : 0); }
int64_t PlaceY(const KControl* c) { return int64_t(c->GetPositionY()) + (Scrolled(c) ? c->GetScrollOffsetY() : 0); }
}  // namespace

KRenderer::~KRenderer() = default;

void KRenderer::SetOwner(KStyle* style) { owner = style; }

void KRenderer::Unused(intptr_t) {}

bool KRenderer::AddPendingRect(KControl* control, const KRect& r)
{
    KRect& pending = control->GetPendingInvalidRect();
    if (r.left >= pending.left && r.top >= pending.top && pending.right >= r.right && pending.bottom >= r.bottom)
        return false;
    // An empty pending area is replaced, since a union would stretch from its meaningless edges.
    // Otherwise the bounding box is kept: {0, 0, 9, 9} with {5, 5, 20, 7} gives {0, 0, 20, 9}.
    if (IsEmpty(pending))
        pending = r;
    else if (!IsEmpty(r))
        pending = {std::min(pending.left, r.left), std::min(pending.top, r.top), std::max(pending.right, r.right),
                   std::max(pending.bottom, r.bottom)};
    control->PendingFlag() = 1;
    return true;
}

bool KRenderer::AddRepaintArea(KControl* control, const KRect& rect)
{
    // An area already pending is not passed up again.
    if (!AddPendingRect(control, rect))
        return false;
    if (IsBuffered(control))
        return true;
    // An "empty" control has no picture of its own: the area belongs to the nearest ancestor that
    // has one, moved by the positions in between.
    int64_t dx = PlaceX(control), dy = PlaceY(control);
    for (KControl* a = control->GetParent(); a != nullptr; a = a->GetParent())
    {
        if (IsBuffered(a))
        {
            KRect r = Moved(rect, dx, dy);
            r.left = std::max(r.left, 0);
            r.top = std::max(r.top, 0);
            r.right = std::min(r.right, a->GetEffectiveWidth() - 1);
            r.bottom = std::min(r.bottom, a->GetEffectiveHeight() - 1);
            AddPendingRect(a, r);
            break;
        }
        // An unbuffered ancestor adds its own place and the walk goes on: a control at 10 inside
        // an empty parent at 30 lies at 40 in the grandparent. The buffered ancestor's own place
        // is left out, as its bitmap starts at its own corner.
        dx += PlaceX(a);
        dy += PlaceY(a);
    }
    return true;
}

void KRenderer::DestroyDrawer(KDrawer* drawer) { delete drawer; }

void KRenderer::ReleaseBitmap(KControl* control)
{
    // Removing the entry deletes an owned bitmap; a missing one is nothing to do.
    control->GetTags().Remove(BitmapTag);
}

// ---------------------------------------------------------------- the bitmap renderer

KStyle* KRenderer_KBitmap::StyleFor(const KControl* control)
{
    if (KStyle* own = control->GetRoot()->GetOwnStyle())
        return own;
    KWindows* windows = KGetWindows();
    return windows != nullptr ? windows->GetDefaultStyle() : nullptr;
}

KBitmap& KRenderer_KBitmap::PrepareBitmap(KControl* control)
{
    // Per axis the collapsed size while collapsed and not 0 there, else the size.
    const bool collapsed = control->GetCollapsedFlag();
    // The axes are chosen separately: a 200 by 100 control with collapsed size 0 by 20 gets a 200
    // by 20 bitmap.
    const int32_t w =
        collapsed && control->GetCollapsedWidth() != 0 ? control->GetCollapsedWidth() : control->GetSizeX();
    const int32_t h =
        collapsed && control->GetCollapsedHeight() != 0 ? control->GetCollapsedHeight() : control->GetSizeY();
    if (KBitmap* existing = control->GetTags().FindAs<KBitmap>(BitmapTag))
    {
        existing->Create(w, h, true);
        return *existing;
    }
    KBitmap* bitmap = new KBitmap;
    control->GetTags().Attach(BitmapTag, bitmap, true);
    bitmap->Create(w, h, true);
    bitmap->Fill(0xFF000000u);
    return *bitmap;
}

void KRenderer_KBitmap::RenderControl(KControl* control, const KRect& rect)
{
    if (!IsBuffered(control))
        return;
    KBitmap& b = PrepareBitmap(control);
    b.SetClipRect(rect);

    if (KControl* parent = control->GetParent())
    {
        // The source point is the rectangle's corner in the ancestor's bitmap. With rect.left 5,
        // the control at 10 and an empty parent at 30, copying starts at x 45.
        int64_t x = PlaceX(control) + rect.left;
        int64_t y = PlaceY(control) + rect.top;
        KControl* a = parent;
        while (a->GetParent() != nullptr && !IsBuffered(a))
        {
            x += PlaceX(a);
            y += PlaceY(a);
            a = a->GetParent();
        }
        // The walk can also end at an unbuffered root; without a bitmap there, no background is
        // copied.
        if (const KBitmap* background = a->GetTags().FindAs<KBitmap>(BitmapTag))
            b.BitBltCopy(rect.left, rect.top, rect.right, rect.bottom, *background,
                         int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)),
                         int32_t(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX)));
    }
    else if (control->GetControlType() != KControlTypeWindow && clearRoots)
    {
        b.FillRectangleSolid(rect.left, rect.top, rect.right, rect.bottom, 0xFF000000u);
    }

    {
        // The block destroys the drawer before the clip is reset and the bitmap is copied to the
        // window.
        KDrawerUsingStyle<KDrawerToKBitmap> drawer(control, StyleFor(control));
        drawer.SetTarget(&b);
        drawer.allowSystemShapes = controlShapeFlag;
        b.SetClipRect(rect);
        control->PaintBackground(&drawer);
        // A collapsed control shows its background alone.
        if (!control->GetCollapsedFlag())
            control->Paint(&drawer);
    }
    b.ResetClipRect();

    // A control's window position is where it stands in its root's buffer; the root's own is its
    // place on the screen, and its picture always starts at the buffer's corner.
    const bool root = control->IsRoot();
    // Without a window drawer the control's bitmap is still up to date. Otherwise {5, 5, 14, 14}
    // of a child at window position (100, 50) lands at {105, 55, 114, 64}.
    if (KDrawer* window = GetWindowDrawer(control->GetRoot()))
        window->BitBlt(Moved(rect, root ? 0 : control->GetWindowPositionX(), root ? 0 : control->GetWindowPositionY()),
                       &b, rect.left, rect.top, 255, KColorOp::Copy);
}

KDrawer* KRenderer_KBitmap::GetWindowDrawer(KControl* root)
{
    KWindows* windows = KGetWindows();
    KWindowSystem* system = windows != nullptr ? windows->GetWindowSystem() : nullptr;
    return system != nullptr ? system->GetWindowDrawer(root) : nullptr;
}

KDrawer* KRenderer_KBitmap::CreateDrawer(KControl* control)
{
    // Uses the same style choice as RenderControl, so measurements follow the style used for
    // painting.
    return new KDrawerUsingStyle<KDrawerToKBitmap>(control, StyleFor(control));
}

void KRenderer_KBitmap::UpdateBitmap(KBitmap* bitmap) { KDrawerToKBitmap::UpdateBitmap(bitmap); }

void KRenderer_KBitmap::CreateBitmap(KBitmap* bitmap, int32_t width, int32_t height)
{
    KDrawerToKBitmap::CreateBitmap(bitmap, width, height);
}
