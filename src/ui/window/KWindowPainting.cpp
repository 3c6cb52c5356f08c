// Painting a root window from its back buffer: the buffer follows the window's size, the
// controls with pending areas are rendered into it, and the update rectangle is copied to the
// screen. Also invalidation, immediate update, the window's drawer and copies of its image.
#include <atomic>

#include "core/KException.h"
#include "platform/window/KWin32DC.h"
#include "ui/controls/KControl.h"
#include "ui/window/KRenderer.h"
#include "ui/window/KWindowSystemMSWindows.h"
#include "ui/window/style/KStyle.h"

namespace
{
std::atomic<KWindowSystemMSWindows::RenderFunction> gRenderFunction{nullptr};

// The whole control and every control below it join their pending areas: a parent's new picture
// covers its children's parts of the buffer, so they render again over it.
void InvalidateAll(KControl& control)
{
    for (int32_t i = 0; i < control.GetChildCount(); ++i)
        InvalidateAll(*control.GetChild(i));
    const KRect all{0, 0, control.GetEffectiveWidth() - 1, control.GetEffectiveHeight() - 1};
    if (all.IsEmpty())
        return;
    KRect& pending = control.GetPendingInvalidRect();
    if (control.PendingFlag() == 0 || pending.IsEmpty())
        pending = all;
    else
        pending = KRect{std::min(pending.left, all.left), std::min(pending.top, all.top),
                        std::max(pending.right, all.right), std::max(pending.bottom, all.bottom)};
    control.PendingFlag() = 1;
}
// Every dirty area reaches the controls under it (a parent's new picture covers its children's
// parts of the buffer, so they render again over it), then the tree renders parent first.
void RenderThroughStyle(KControl& root)
{
    KControl::TreeLock shared(&root, KControl::TreeLockShared);
    if (!root.GetFullRepaintFlag())
        root.DistributeDirtyArea(nullptr);
    root.PaintTree();
}
}  // namespace

KWindowSystemMSWindows::RenderFunction KWindowSystemMSWindows::SetRenderFunction(RenderFunction function)
{
    return gRenderFunction.exchange(function);
}

bool KWindowSystemMSWindows::SizeBackBuffer(KControl* control, KMSWindowsWindowDescriptor& descriptor)
{
    const int32_t width = control->GetEffectiveWidth();
    const int32_t height = control->GetEffectiveHeight();
    KBitmap& buffer = descriptor.backBuffer;
    if (buffer.GetWidth() == width && buffer.GetHeight() == height && buffer.GetSystemBitmap() != nullptr)
        return false;
    // The old content is lost: everything is rendered again.
    descriptor.SetTarget(nullptr);
    buffer.Create(width, height, true);
    descriptor.SetTarget(&buffer);
    InvalidateAll(*control);
    return true;
}

void KWindowSystemMSWindows::Render(KControl* control, KMSWindowsWindowDescriptor& descriptor)
{
    if (descriptor.backBuffer.IsEmpty())
        return;
    descriptor.SetClipRect(KRect{0, 0, descriptor.backBuffer.GetWidth() - 1, descriptor.backBuffer.GetHeight() - 1});
    if (RenderFunction render = gRenderFunction.load())
        render(*control, descriptor);
    else
        RenderThroughStyle(*control);
}

void KWindowSystemMSWindows::PaintWindow(KControl* control, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (right <= left && bottom <= top)
        return;
    KMSWindowsWindowDescriptor* d = FindDescriptor(control);
    if (d == nullptr || d->window == 0)
        return;
    SizeBackBuffer(control, *d);
    // A failing control leaves the rest of the paint: what the buffer holds is shown.
    KGuarded("KWindowSystemMSWindows::PaintWindow", [&] { Render(control, *d); });

    const KBitmap& buffer = d->backBuffer;
    if (buffer.IsEmpty() || buffer.GetPixels() == nullptr)
        return;
    const KWin::Rect rect{left, top, right, bottom};
    if (rect.IsEmpty())
        return;
    KWin32DC memory;
    KSysBitmap* previous = memory.SelectBitmap(buffer.GetSystemBitmap());
    d->paintContext = &memory;
    layer->PutImage(d->window, rect, buffer.GetPixels(), buffer.GetWidth(), buffer.GetHeight(), buffer.GetWidth() * 4);
    memory.SelectBitmap(previous);
    d->paintContext = nullptr;
}

void KWindowSystemMSWindows::Invalidate(KControl* root, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                        bool now)
{
    const KWindowHandle window = RootWindowOf(root);
    if (window == 0)
        return;
    if (!now)
    {
        // [any thread] The user-interface thread invalidates the control's whole visible area.
        layer->PostMessage(window, MessageInvalidate, 0, reinterpret_cast<intptr_t>(root));
        return;
    }
    const KWin::Rect rect{left, top, right, bottom};
    layer->InvalidateRect(window, &rect);
}

void KWindowSystemMSWindows::Update(KControl* control)
{
    const KWindowHandle window = RootWindowOf(control);
    if (window == 0)
        return;
    MessageLoopCounter::Guard counted(messageLoopCounter, false);
    layer->UpdateWindow(window);
}

KDrawer* KWindowSystemMSWindows::GetWindowDrawer(KControl* control)
{
    KMSWindowsWindowDescriptor* d = FindDescriptor(control);
    if (d == nullptr)
        return nullptr;
    // Before the first paint the buffer is made here, so the drawer never draws into nothing.
    SizeBackBuffer(control, *d);
    d->SetClipRect(KRect{0, 0, d->backBuffer.GetWidth() - 1, d->backBuffer.GetHeight() - 1});
    return d;
}

bool KWindowSystemMSWindows::CopyWindowBitmap(KControl* control, KBitmap& bitmap)
{
    KMSWindowsWindowDescriptor* d = FindDescriptor(control);
    if (d == nullptr || d->window == 0)
        return false;
    // Painted completely and at once, so the copy shows the current look.
    InvalidateAll(*control);
    layer->InvalidateRect(d->window, nullptr);
    Update(control);
    bitmap.ReleaseStorage();
    bitmap.CopyFrom(d->backBuffer);
    bitmap.SetAlpha(255);
    return true;
}
