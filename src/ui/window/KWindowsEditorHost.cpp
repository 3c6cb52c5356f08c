#include "ui/window/KWindowsEditorHost.h"

#include <algorithm>
#include <cstdlib>

#include "core/KEventProcessor.h"
#include "core/KException.h"
#include "core/KGeometry.h"
#include "graphics/KDrawer.h"
#include "graphics/KTextLineLayout.h"
#include "platform/window/headless/KHeadlessSystem.h"
#include "platform/window/x11/KX11System.h"
#include "ui/controls/KWindow.h"
#include "ui/window/KWindowSystemMSWindows.h"
#include "ui/window/KWindows.h"

namespace
{

// A child of the editor that writes its text centred over what the style draws for its type.
class EditorLabel : public KControl
{
public:
    EditorLabel(KControl* parent, const char* id, int32_t type, const char* text)
        : KControl(parent, KString(id)), text(KString::FromUTF8(text))
    {
        SetControlType(type);
    }
    void Paint(KDrawer* drawer) override
    {
        if (drawer == nullptr || text.IsEmpty())
            return;
        drawer->AlignedTextOut(drawer->GetStdFont(-1), {0, 0, GetSizeX() - 1, GetSizeY() - 1}, text,
                               KTextLineLayout::AlignCenter | KTextLineLayout::BlockCenter, 0xFF101820u,
                               KColorOp::Alphablend);
    }

private:
    KString text;
};

// Marks the control and everything in it to be rendered whole.
void MarkPending(KControl& control)
{
    control.GetPendingInvalidRect() = KRect{0, 0, control.GetSizeX() - 1, control.GetSizeY() - 1};
    control.PendingFlag() = 1;
    for (int32_t i = 0; i < control.GetChildCount(); ++i)
        MarkPending(*control.GetChild(i));
}

// The editor's root window: a panel with a title and two controls, placed to fill its size.
class EditorRoot : public KWindow
{
public:
    EditorRoot() : KWindow(nullptr, KString("editor"), KString(), 0)
    {
        title = new EditorLabel(this, "title", KControlTypeStatic, "KOrvanta");
        gain = new EditorLabel(this, "gain", KControlTypeControl, "Gain");
        bypass = new EditorLabel(this, "bypass", KControlTypeButton, "Bypass");
        Arrange(GetSizeX(), GetSizeY());
    }

    void Resize(int32_t width, int32_t height) override { Arrange(width, height); }

    void Arrange(int32_t width, int32_t height)
    {
        {
            TreeLock guard(this, TreeLockExclusive);
            width = std::max(width, 1);
            height = std::max(height, 1);
            SetSizeFields(width, height);
            const int32_t column = std::max((width - 24) / 2, 1);
            Place(*title, 8, 8, std::max(width - 16, 1), 24);
            Place(*gain, 8, 40, column, std::max(height - 48, 1));
            Place(*bypass, 16 + column, 40, column, 28);
        }
        MarkPending(*this);
    }

private:
    static void Place(KControl& control, int32_t x, int32_t y, int32_t width, int32_t height)
    {
        control.SetPosition(x, y);
        control.SetSizeFields(width, height);
        control.SetWindowPosition(x, y);
    }

    EditorLabel* title = nullptr;
    EditorLabel* gain = nullptr;
    EditorLabel* bypass = nullptr;
};

KControl* RootOf(void* window) { return static_cast<KControl*>(window); }

// An idle connection that reads as closed went with its server.
bool IsConnectionAlive(const KWin::X11System& x11) { return x11.IsConnectionAlive(); }

}  // namespace

// ---------------------------------------------------------------- the library's one

KWindowsEditorHost::~KWindowsEditorHost() { TearDown(); }

KWindowsEditorHost& KWindowsEditorHost::Instance()
{
    static KWindowsEditorHost host;
    return host;
}

void KWindowsEditorHost::Install()
{
    if (KGetAudioPluginEditorHost() == nullptr)
        KSetAudioPluginEditorHost(&Instance());
}

// ---------------------------------------------------------------- the window manager

bool KWindowsEditorHost::IsAvailable() const { return ownsManager && KGetWindows() != nullptr; }

KWindowSystemMSWindows* KWindowsEditorHost::GetWindowSystem() const
{
    if (!IsAvailable())
        return nullptr;
    return dynamic_cast<KWindowSystemMSWindows*>(KGetWindows()->GetWindowSystem());
}

bool KWindowsEditorHost::CanOpenEditors() const
{
    if (KWindowSystemMSWindows* system = GetWindowSystem())
    {
        const auto* x11 = dynamic_cast<const KWin::X11System*>(&system->GetLayer());
        return x11 != nullptr && IsConnectionAlive(*x11);
    }
    KScopedLock hold(spareLock);
    if (auto* spare = dynamic_cast<KWin::X11System*>(spareLayer.get()); spare != nullptr && IsConnectionAlive(*spare))
        return true;
    spareLayer.reset();
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == 0)
        return false;
    spareLayer = KWin::X11System::Open();
    return spareLayer != nullptr;
}

bool KWindowsEditorHost::Initialize()
{
    return KGuarded("KWindowsEditorHost::Initialize", false, [&] {
        if (IsAvailable())
            return true;
        // Another window manager of the process is not ours to use or take down.
        if (KGetWindows() != nullptr)
            return false;
        std::unique_ptr<KWin::System> layer;
        {
            KScopedLock hold(spareLock);
            layer = std::move(spareLayer);
        }
        if (auto* x11 = dynamic_cast<KWin::X11System*>(layer.get()); x11 != nullptr && !IsConnectionAlive(*x11))
            layer.reset();
        if (layer == nullptr)
            layer = KWin::X11System::Open();
        if (layer == nullptr)
            layer = std::make_unique<KWin::HeadlessSystem>();
        // The window system's own procedure paints, runs timers and delivers input.
        auto* system = new KWindowSystemMSWindows(std::move(layer));
        KWindows::CreateGlobal(nullptr, nullptr, system);
        ownsManager = true;
        return true;
    });
}

void KWindowsEditorHost::TearDown() noexcept
{
    if (!ownsManager)
        return;
    KWindows* windows = nullptr;
    {
        KScopedLock hold(managerLock);
        ownsManager = false;
        windows = KGetWindows();
        KSetWindows(nullptr);
    }
    KGuarded("KWindowsEditorHost::TearDown", [&] { delete windows; });
}

// ---------------------------------------------------------------- editor windows

void* KWindowsEditorHost::CreateWindow(KAudioPlugin::KEditor& editor)
{
    KWindowSystemMSWindows* system = GetWindowSystem();
    if (system == nullptr)
        KRaise(KString("Could not create window."));
    auto* root = new EditorRoot();
    root->SetOwnStyle(KGetWindows()->GetDefaultStyle());
    root->SetSystemWindowFlag(true);
    root->Arrange(DefaultWidth, DefaultHeight);
    if (system->CreateWindow(root, KString(), false, KPoint{0, 0}, DefaultWidth, DefaultHeight, 0) == 0 ||
        system->GetHandle(root) == 0)
    {
        system->DestroyWindow(root);
        delete root;
        if (windowCount == 0)
            TearDown();
        KRaise(KString("Could not create window."));
    }
    KGetWindows()->AddRootWindow(root);
    // The system window exists: layout and painting are active for the tree.
    root->SetOpenFlag(true);
    ++windowCount;
    // The size hosts are told until the editor's content asks for its own.
    editor.SetSize(DefaultWidth, DefaultHeight);
    return root;
}

void KWindowsEditorHost::AttachWindow(void* window, void* hostParent)
{
    KWindowSystemMSWindows* system = GetWindowSystem();
    if (system == nullptr || window == nullptr)
        return;
    KControl* root = RootOf(window);
    system->SetHostParent(root, static_cast<KWindowHandle>(reinterpret_cast<uintptr_t>(hostParent)));
    if (hostParent != nullptr)
        system->SetPosition(root, KPoint{0, 0});
}

void KWindowsEditorHost::ShowWindow(void* window, bool show)
{
    KWindowSystemMSWindows* system = GetWindowSystem();
    if (system == nullptr || window == nullptr)
        return;
    KControl* root = RootOf(window);
    if (show)
    {
        MarkPending(*root);
        system->ShowFromAnyThread(root);
        if (const KWindowHandle handle = system->GetHandle(root))
            system->GetLayer().InvalidateRect(handle, nullptr);
    }
    else
    {
        system->Hide(root);
    }
}

void KWindowsEditorHost::ResizeWindow(void* window, int32_t width, int32_t height)
{
    KWindowSystemMSWindows* system = GetWindowSystem();
    if (system == nullptr || window == nullptr || width <= 0 || height <= 0)
        return;
    KControl* root = RootOf(window);
    system->SetSize(root, std::min(width, 32767), std::min(height, 32767));
    if (const KWindowHandle handle = system->GetHandle(root))
        system->GetLayer().InvalidateRect(handle, nullptr);
}

void KWindowsEditorHost::ComputeMinimalSizes(void* window)
{
    if (window != nullptr)
        RootOf(window)->ComputeMinimalSizeTree();
}

void KWindowsEditorHost::InvalidateWindow(void* window)
{
    if (window != nullptr)
        RootOf(window)->Invalidate();
}

void KWindowsEditorHost::DestroyWindow(void* window) noexcept
{
    if (window == nullptr)
        return;
    KGuarded("KWindowsEditorHost::DestroyWindow", [&] {
        KControl* root = RootOf(window);
        if (KWindowSystemMSWindows* system = GetWindowSystem())
        {
            KGetWindows()->RemoveRootWindow(root);
            system->DestroyWindow(root);
        }
        delete root;
        if (windowCount > 0 && --windowCount == 0)
            TearDown();
    });
}

void KWindowsEditorHost::RequestUpdate()
{
    KScopedLock hold(managerLock);
    if (KWindows* windows = KGetWindows(); windows != nullptr && ownsManager)
        windows->RequestEventProcessing();
}

int32_t KWindowsEditorHost::GetDesktopWidth() const
{
    KWindowSystemMSWindows* system = GetWindowSystem();
    if (system == nullptr)
        return 0;
    KRect area{0, 0, -1, -1};
    system->GetWorkArea(area, nullptr);
    return std::max<int32_t>(static_cast<int32_t>(area.Width()), 0);
}

// ---------------------------------------------------------------- pumping

int32_t KWindowsEditorHost::GetEventDescriptors(int* fds, int32_t capacity)
{
    KWindowSystemMSWindows* system = GetWindowSystem();
    if (system == nullptr || fds == nullptr)
        return 0;
    auto* x11 = dynamic_cast<KWin::X11System*>(&system->GetLayer());
    if (x11 == nullptr || x11->IsBroken())
        return 0;
    int32_t n = 0;
    for (const int fd : {x11->GetConnectionFd(), x11->GetWakeFd()})
        if (fd >= 0 && n < capacity)
            fds[n++] = fd;
    return n;
}

void KWindowsEditorHost::PumpEvents()
{
    KGuarded("KWindowsEditorHost::PumpEvents", [&] {
        KWindowSystemMSWindows* system = GetWindowSystem();
        if (system == nullptr)
        {
            if (KEventProcessor* events = KGetEventProcessor())
                events->ProcessEvents();
            return;
        }
        // The wake-up descriptor only says that something was queued: it is emptied here, where
        // the queue is run, so that a run loop watching it is not woken again for nothing.
        if (auto* x11 = dynamic_cast<KWin::X11System*>(&system->GetLayer()))
            x11->DrainWake();
        system->PumpMessages(0);
        if (KEventProcessor* events = KGetEventProcessor())
            events->ProcessEvents();
    });
}
