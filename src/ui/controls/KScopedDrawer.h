#pragma once
// KScopedDrawer: a drawer for one control outside a repaint (to measure text or draw into a
// bitmap of its own), taken from the renderer of the tree's style and given back to the same
// renderer when the scope ends. Without a style or renderer there is no drawer (Get answers null).
#include "ui/controls/KControl.h"
#include "ui/window/KRenderer.h"
#include "ui/window/style/KStyle.h"

class KScopedDrawer
{
public:
    explicit KScopedDrawer(KControl* control)
    {
        KStyle* style = control != nullptr ? control->GetStyle() : nullptr;
        renderer = style != nullptr ? style->GetRenderer(control) : nullptr;
        drawer = renderer != nullptr ? renderer->CreateDrawer(control) : nullptr;
    }
    ~KScopedDrawer()
    {
        if (drawer != nullptr)
            renderer->DestroyDrawer(drawer);
    }
    KScopedDrawer(const KScopedDrawer&) = delete;
    KScopedDrawer& operator=(const KScopedDrawer&) = delete;

    KDrawer* Get() const { return drawer; }
    KDrawer* operator->() const { return drawer; }

private:
    KRenderer* renderer = nullptr;
    KDrawer* drawer = nullptr;
};
