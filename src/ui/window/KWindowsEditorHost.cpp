#include "ui/window/KWindowsEditorHost.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/KEventProcessor.h"
#include "core/KException.h"
#include "core/KGeometry.h"
#include "graphics/KDrawer.h"
#include "graphics/KTextLineLayout.h"
#include "io/KXMLItem.h"
#include "platform/window/headless/KHeadlessSystem.h"
#include "platform/window/x11/KX11System.h"
#include "plugin/KHeadlessParent.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/controls/KWindow.h"
#include "ui/window/KRenderer.h"
#include "ui/window/KWindowSystemMSWindows.h"
#include "ui/window/KWindows.h"
#include "ui/window/style/KPlainStyle.h"
#include "ui/window/style/KStyleSettingsFile.h"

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

KWindowSystemMSWindows* CurrentSystem()
{
    KWindows* windows = KGetWindows();
    return windows != nullptr ? dynamic_cast<KWindowSystemMSWindows*>(windows->GetWindowSystem()) : nullptr;
}

// The editor's root window: a panel with a title and two controls, placed to fill its size.
class EditorRoot : public KWindow
{
public:
    explicit EditorRoot(KAudioPlugin::KEditor* owner) : KWindow(nullptr, KString("editor"), KString(), 0), editor(owner)
    {
        title = new EditorLabel(this, "title", KControlTypeStatic, "KOrvanta");
        gain = new EditorLabel(this, "gain", KControlTypeControl, "Gain");
        bypass = new EditorLabel(this, "bypass", KControlTypeButton, "Bypass");
        Arrange(GetSizeX(), GetSizeY());
    }

    // Whichever side changed the size (the host resizing our window, or our own request granted),
    // the editor's size follows the window's and the whole window is painted again.
    void Resize(int32_t width, int32_t height) override
    {
        Arrange(width, height);
        if (editor != nullptr)
            editor->NoteWindowSize(GetSizeX(), GetSizeY());
        if (KWindowSystemMSWindows* system = CurrentSystem())
            if (const KWindowHandle handle = system->GetHandle(this))
                system->GetLayer().InvalidateRect(handle, nullptr);
    }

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

    KAudioPlugin::KEditor* editor;
    // The host's parent in memory this window presents to; null when it has none.
    KHeadlessParentRecord* headlessParent = nullptr;
    // The foreign window the host asked us to embed into (0: none).
    KWindowHandle requestedParent = 0;
    // The last picture handed to the headless parent, opaque.
    std::vector<uint32_t> picture;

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

// A factor of the user's file that is zero, negative or no number would size every control to
// nothing or worse: it is dropped (reported), and the style's factor becomes 1.
void DropUnusableFactors(KXMLItem& settings)
{
    for (const char* name : {"ResizeX", "ResizeY"})
    {
        const KString key(name);
        if (!settings.HasAttribute(key))
            continue;
        const double factor = settings.GetAttributeDoubleOrDefault(key, 0.0);
        if (std::isfinite(factor) && factor > 0.0)
            continue;
        KString text("Style settings: the factor ");
        text.Append(key);
        text.Append(KString(" cannot be used; 1 stands for it."));
        KReportSystemException(text);
        settings.RemoveAttribute(key);
    }
}

EditorRoot* RootOf(void* window) { return static_cast<EditorRoot*>(static_cast<KControl*>(window)); }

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
        std::unique_ptr<KStyle> style(CreateStyle(KStyleSettingsFile::GetDefaultPath()));
        // The window system's own procedure paints, runs timers and delivers input.
        auto* system = new KWindowSystemMSWindows(std::move(layer));
        KWindows::CreateGlobal(nullptr, style.release(), system);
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

// ---------------------------------------------------------------- the style and its settings

KStyle* KWindowsEditorHost::CreateStyle(const KString& settingsPath)
{
    auto style = std::make_unique<KPlainStyle>();
    style->SetRenderer(new KRenderer_KBitmap());
    KGuarded("KWindowsEditorHost::CreateStyle", [&] {
        KXMLItem settings;
        KStyleSettingsFile::Load(settingsPath, settings);
        DropUnusableFactors(settings);
        // Without a pack to write them into, the definition the window manager reads is the
        // style's own, and so are its settings.
        style->LoadSettings(settings);
    });
    return style.release();
}

bool KWindowsEditorHost::SaveStyleSettings(const KString& settingsPath)
{
    return KGuarded("KWindowsEditorHost::SaveStyleSettings", false, [&] {
        KWindows* windows = KGetWindows();
        KStyle* style = windows != nullptr ? windows->GetDefaultStyle() : nullptr;
        if (style == nullptr)
            return false;
        KXMLItem settings{KString(KStyleSettingsFile::RootName)};
        style->SaveSettings(settings);
        KStyleSettingsFile::Save(settingsPath, settings);
        return true;
    });
}

// ---------------------------------------------------------------- editor windows

void* KWindowsEditorHost::CreateWindow(KAudioPlugin::KEditor& editor)
{
    KWindowSystemMSWindows* system = GetWindowSystem();
    if (system == nullptr)
        KRaise(KString("Could not create window."));
    auto* root = new EditorRoot(&editor);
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
    // Listed once, whether or not the window's own set-up listed it already.
    KGetWindows()->RemoveRootWindow(root);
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
    EditorRoot* root = RootOf(window);
    // Attaching anywhere, or detaching, ends a headless parent: its record is valid only until then.
    root->headlessParent = nullptr;
    headlessWindows.erase(window);
    root->requestedParent = static_cast<KWindowHandle>(reinterpret_cast<uintptr_t>(hostParent));
    system->SetHostParent(root, root->requestedParent);
    if (hostParent != nullptr)
        system->SetPosition(root, KPoint{0, 0});
}

bool KWindowsEditorHost::AttachHeadlessParent(void* window, KHeadlessParentRecord* parent)
{
    KWindowSystemMSWindows* system = GetWindowSystem();
    if (system == nullptr || window == nullptr || KAsHeadlessParent(parent) == nullptr)
        return false;
    EditorRoot* root = RootOf(window);
    // The window stays out of any screen's window tree (on a display it would show as a window of
    // its own); its pictures go to the record instead.
    system->SetHostParent(root, 0);
    root->requestedParent = 0;
    root->headlessParent = parent;
    headlessWindows.insert(window);
    return true;
}

bool KWindowsEditorHost::IsAttached(void* window) const
{
    KWindowSystemMSWindows* system = GetWindowSystem();
    if (system == nullptr || window == nullptr)
        return false;
    EditorRoot* root = RootOf(window);
    if (root->headlessParent != nullptr)
        return true;
    const KWindowHandle handle = system->GetHandle(root);
    // The layer leaves a window whose parent does not exist (a destroyed window) at the top level.
    return handle != 0 && system->GetLayer().GetParent(handle) == root->requestedParent;
}

void KWindowsEditorHost::PresentHeadless(void* window, bool always)
{
    KWindowSystemMSWindows* system = GetWindowSystem();
    if (system == nullptr || window == nullptr)
        return;
    EditorRoot* root = RootOf(window);
    KHeadlessParentRecord* parent = root->headlessParent;
    const KWindowHandle handle = system->GetHandle(root);
    if (parent == nullptr || handle == 0)
        return;
    KWin::System& layer = system->GetLayer();
    if (!always && layer.GetUpdateRect(handle).IsEmpty())
        return;
    // The window is never shown on a screen, so nothing sends it WM_PAINT: it is painted whole
    // here, as the window procedure would, and its update region is validated.
    layer.BeginPaint(handle);
    layer.EndPaint(handle);
    MarkPending(*root);
    const int32_t width = root->GetSizeX();
    const int32_t height = root->GetSizeY();
    {
        KScopedLock hold(system->GetPaintLock());
        system->PaintWindow(root, 0, 0, width, height);
    }
    KMSWindowsWindowDescriptor* d = KWindowSystemMSWindows::FindDescriptor(root);
    if (d == nullptr || d->backBuffer.IsEmpty() || d->backBuffer.GetPixels() == nullptr)
        return;
    const KBitmap& buffer = d->backBuffer;
    const int32_t w = std::min<int32_t>(buffer.GetWidth(), width);
    const int32_t h = std::min<int32_t>(buffer.GetHeight(), height);
    if (w <= 0 || h <= 0)
        return;
    // A window on a screen is opaque: so is the picture the host gets of it.
    root->picture.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    const uint32_t* pixels = buffer.GetPixels();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            root->picture[static_cast<size_t>(y) * w + x] =
                pixels[static_cast<size_t>(y) * buffer.GetWidth() + x] | 0xFF000000u;
    parent->present(parent, root->picture.data(), w, h, w * 4);
}

void KWindowsEditorHost::ShowWindow(void* window, bool show)
{
    KWindowSystemMSWindows* system = GetWindowSystem();
    if (system == nullptr || window == nullptr)
        return;
    EditorRoot* root = RootOf(window);
    if (show && root->headlessParent != nullptr)
    {
        // Shown to its host at once: the first picture comes with the opening.
        PresentHeadless(window, true);
    }
    else if (show)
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
    if (window == nullptr)
        return;
    EditorRoot* root = RootOf(window);
    root->ComputeMinimalSizeTree();
    // What the content needs is the least the host may size the editor to.
    if (root->editor != nullptr)
        root->editor->SetMinimalSize(std::max(root->GetMinimalWidth(), 0), std::max(root->GetMinimalHeight(), 0));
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
        headlessWindows.erase(window);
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
        // Windows on a headless parent are painted and handed over here, after what came in.
        for (void* window : std::vector<void*>(headlessWindows.begin(), headlessWindows.end()))
            PresentHeadless(window, false);
    });
}

bool KWindowsEditorHost::DeliverKeyEvent(void* window, int32_t kind, int32_t code)
{
    if (window == nullptr || kind < KSystemEvent::KeyDown || kind > KSystemEvent::Character)
        return false;
    auto* root = static_cast<KControl*>(window);
    KSystemEvent event;
    event.kind = static_cast<uint32_t>(kind);
    if (kind == KSystemEvent::Character)
        event.character = static_cast<char16_t>(code);
    else
        event.key = static_cast<uint32_t>(code);
    // Under the window system's lock, as every message of the window procedure.
    KScopedLock hold(GetWindowLock());
    root->GetWindowMousePosition(event.x, event.y);
    event.modifiers = KControl::GetModifierKeys();
    return root->DispatchEvent(event) != 0;
}
