// KWindow: a root of a control tree. It creates and owns the tree's lock; the system window,
// showing and closing come with the window manager.
#pragma once

#include "ui/controls/KControl.h"

class KWindow : public KControl
{
public:
    // [user-interface] A root at 0, 0 of size 1 x 1 with its own tree lock, owned by the owner's
    // root when one is given. kind is handed to the window layer with the system window.
    KWindow(KControl* owner, const KString& id, const KString& caption, int32_t kind);
    ~KWindow() override;

    int32_t GetWindowKind() const { return windowKind_; }

    // A window draws as a window and shows a caption bar: control types 0, 1 and 4 become 2, caption
    // type 0 becomes 3.
    void InitWindow();
    // The owner becomes the given control's root (none for none); the old owner lets this one go.
    void SetOwner(KControl* owner);

    // The style's resize factors (the tree's style, else the window system's default).
    int32_t ScaleX(int32_t size);
    int32_t ScaleY(int32_t size);

private:
    int32_t windowKind_;
};
