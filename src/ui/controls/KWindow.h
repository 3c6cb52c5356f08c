// KWindow: the plain top-level window, a root of a control tree with its own tree lock and a
// system window of the window layer (hidden until it is opened).
#pragma once

#include "ui/controls/KControl.h"

class KWindow : public KControl
{
public:
    // [user-interface] A root at 0, 0 of size 1 x 1 with its own tree lock and system window,
    // owned by the owner's root when one is given. kind is handed to the window layer.
    KWindow(KControl* owner, const KString& id, const KString& caption, int32_t kind);
    ~KWindow() override;

    int32_t GetWindowKind() const { return windowKind_; }

    using KControl::InitWindow;
    // The looks of a root without a new system window: control types 0, 1 and 4 become 2,
    // caption type 0 becomes 3, and the root is no tab stop.
    void InitWindow();

    // [user-interface] The window layer keeps the system window at the size it was made with:
    // measures the tree once and gives the window and its system window the size the content
    // needs, at least minimumWidth wide and 1 pixel tall.
    void FitToContent(int32_t minimumWidth = 1);

    // The style's resize factors (the tree's style, else the window system's default).
    int32_t ScaleX(int32_t size);
    int32_t ScaleY(int32_t size);

private:
    int32_t windowKind_;
};
