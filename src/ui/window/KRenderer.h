#pragma once
// KRenderer: turns a request to repaint part of a control into pixels. KRenderer_KBitmap gives
// every control whose type is not "empty" a back-buffer bitmap of its own (attached under
// "KBCP"): it copies the background from the nearest rendered ancestor into it, lets the control
// paint its background and content through a styled drawer, and copies the result into the
// window's back buffer. It also keeps the pending repaint rectangles of controls. Rendering runs
// on the user-interface thread inside the window layer's painting, under the tree lock; the
// renderer and its drawers take no locks.
#include <cstdint>

#include "core/KGeometry.h"
#include "ui/controls/KControl.h"

class KBitmap;
class KDrawer;
class KStyle;

class KRenderer
{
public:
    // The tag of a control's back-buffer bitmap.
    static constexpr int32_t BitmapTag = KMakeControlTag('K', 'B', 'C', 'P');

    virtual ~KRenderer();

    // ---- the operations, in table order
    virtual void SetOwner(KStyle* style);
    virtual void Unused(intptr_t argument);
    // Adds the rectangle (the control's coordinates, inclusive) to the control's pending area and
    // passes it on to the nearest ancestor that renders itself; false when it was already pending.
    virtual bool AddRepaintArea(KControl* control, const KRect& rect);
    virtual void RenderControl(KControl* control, const KRect& rect) = 0;
    // A drawer for queries and measuring (no target bitmap); DestroyDrawer deletes it.
    virtual KDrawer* CreateDrawer(KControl* control) = 0;
    virtual void DestroyDrawer(KDrawer* drawer);
    virtual void UpdateBitmap(KBitmap* bitmap) = 0;
    virtual void CreateBitmap(KBitmap* bitmap, int32_t width, int32_t height) = 0;
    // Removes the control's back-buffer bitmap (deleted when the attachment owns it).
    virtual void ReleaseBitmap(KControl* control);

    // Grows the control's pending rectangle by r; false when r lay within it already.
    static bool AddPendingRect(KControl* control, const KRect& r);
    // Whether the control paints into a back buffer of its own (every type but "empty").
    static bool IsBuffered(const KControl* control) { return control->GetControlType() != KControlTypeEmpty; }

    KStyle* GetOwner() const { return owner; }

protected:
    KStyle* owner = nullptr;
};

class KRenderer_KBitmap : public KRenderer
{
public:
    KRenderer_KBitmap() = default;

    void RenderControl(KControl* control, const KRect& rect) override;
    KDrawer* CreateDrawer(KControl* control) override;
    void UpdateBitmap(KBitmap* bitmap) override;
    void CreateBitmap(KBitmap* bitmap, int32_t width, int32_t height) override;

    // The style a control paints with: its root's own, else the window manager's default.
    static KStyle* StyleFor(const KControl* control);
    // The control's back-buffer bitmap, made or re-made at its current (or collapsed) size.
    static KBitmap& PrepareBitmap(KControl* control);

    // Copied into every styled drawer the renderer paints with: controls never draw curved shapes
    // through the system.
    bool controlShapeFlag = false;
    // A root whose type is not "window" gets its repainted part cleared to opaque black first.
    bool clearRoots = true;

protected:
    // The drawer of the root's window back buffer (the window system's); null draws nowhere.
    virtual KDrawer* GetWindowDrawer(KControl* root);
};
