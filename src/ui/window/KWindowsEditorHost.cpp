#include "ui/window/KWindowsEditorHost.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <utility>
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
        // The host's window carries the title: an embedded editor draws no caption bar of its own.
        SetCaptionTypeField(KCaptionTypeNone);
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
            if (title != nullptr)
            {
                const int32_t column = std::max((width - 24) / 2, 1);
                Place(*title, 8, 8, std::max(width - 16, 1), 24);
                Place(*gain, 8, 40, column, std::max(height - 48, 1));
                Place(*bypass, 16 + column, 40, column, 28);
            }
        }
        // Contents of the editor's own are placed by their layouts, from their minimal sizes.
        if (title == nullptr)
        {
            for (int32_t i = 0; i < GetChildCount(); ++i)
                GetChild(i)->ComputeMinimalSizeTree();
            LayoutTree();
        }
        MarkPending(*this);
        StartEditorTimer();
    }

    // The editor's layout step, once the window exists: from then on the window's timer ticks at
    // the editor's interval (50 ms), and every tick is the editor's.
    void StartEditorTimer()
    {
        KWindowSystemMSWindows* system = CurrentSystem();
        if (editor == nullptr || system == nullptr || system->GetHandle(this) == 0)
            return;
        editor->Layout();
        if (editor->GetTimerInterval() > 0)
            StartTimer(editor->GetTimerInterval());
    }

    // [user-interface] The editor's idle update while the host has it open.
    void OnTimer() override
    {
        if (editor != nullptr)
            editor->OnTimer();
    }

    // The editor builds contents of its own: the stand-ins go.
    void DropStandIns()
    {
        TreeLock guard(this, TreeLockExclusive);
        delete title;
        delete gain;
        delete bypass;
        title = nullptr;
        gain = nullptr;
        bypass = nullptr;
    }

    KAudioPlugin::KEditor* editor;
    // The host that made the window (woken when the host's input arrives).
    KWindowsEditorHost* maker = nullptr;
    // The host's parent in memory this window presents to; null when it has none.
    KHeadlessParentRecord* headlessParent = nullptr;
    // Its input entry, filled in while attached (a record of version 2 or later).
    KHeadlessParentRecord2* inputRecord = nullptr;
    // Its windows entry, filled in while attached (a record of version 3 or later).
    KHeadlessParentRecord3* windowsRecord = nullptr;
    // Its modal-round entry, read while attached (a record of version 4 or later).
    KHeadlessParentRecord4* modalRecord = nullptr;
    // When it was attached, among all attachments of the host.
    uint64_t attachment = 0;
    // The host's input, queued by the entry until the next pump handles it.
    std::deque<KHeadlessInputEvent> input;
    KLock inputLock;
    // The foreign window the host asked us to embed into (0: none).
    KWindowHandle requestedParent = 0;
    // The last picture handed to the headless parent, opaque.
    std::vector<uint32_t> picture;
    // The host's pointer in a window, as its input told it.
    struct HostPointer
    {
        // The buttons held (bit 0 left, 1 right, 2 middle).
        uint32_t buttons = 0;
        // The last press that may start a double click (button -1: none), on the layer's clock.
        int32_t lastPressButton = -1;
        uint32_t lastPressTime = 0;
        KPoint lastPressPoint{0, 0};
    };
    // In the editor's own window.
    HostPointer pointer;
    // The host's input for the other windows (the windows entry), by window, under inputLock, and
    // its pointer in each.
    std::deque<std::pair<KWindowHandle, KHeadlessInputEvent>> windowInput;
    std::map<KWindowHandle, HostPointer> windowPointers;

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

EditorRoot* RootOf(void* window) { return static_cast<EditorRoot*>(static_cast<KControl*>(window)); }

// An idle connection that reads as closed went with its server.
bool IsConnectionAlive(const KWin::X11System& x11) { return x11.IsConnectionAlive(); }

// More queued input than this between two pumps is refused: a host that never pumps must not
// grow the queue without bound.
constexpr size_t MaxQueuedInput = 4096;

// An event of a kind the record knows, with a button where it needs one.
bool IsValidHostEvent(const KHeadlessInputEvent* event)
{
    if (event == nullptr || event->kind < KHeadlessMouseMove || event->kind > KHeadlessCharacter)
        return false;
    return !((event->kind == KHeadlessMouseDown || event->kind == KHeadlessMouseUp) &&
             (event->button < 0 || event->button > 2));
}

// The record's input entry: queues the event for the next pump.
int32_t QueueHostInput(void* context, const KHeadlessInputEvent* event)
{
    if (context == nullptr || !IsValidHostEvent(event))
        return 0;
    auto* root = static_cast<EditorRoot*>(context);
    {
        KScopedLock hold(root->inputLock);
        if (root->input.size() >= MaxQueuedInput)
            return 0;
        root->input.push_back(*event);
    }
    if (root->maker != nullptr)
        root->maker->RequestUpdate();
    return 1;
}

// ---- the record's windows entry: the other windows of the editor's window system

// The top-level windows the entry lists: shown on the window system, of ours, neither the
// editor's own window nor another editor's. On the window system in memory they come in its
// stacking order, bottom to top; on a display in the window manager's order.
std::vector<KControl*> ListedWindows(KWindowSystemMSWindows& system)
{
    std::vector<std::pair<size_t, KControl*>> listed;
    KWin::System& layer = system.GetLayer();
    auto* inMemory = dynamic_cast<KWin::HeadlessSystem*>(&layer);
    const std::vector<KWin::Handle> stacking =
        inMemory != nullptr ? inMemory->GetShownTopLevelWindows() : std::vector<KWin::Handle>();
    const std::vector<KControl*> roots = KGetWindows()->GetRootWindows();
    for (size_t i = 0; i < roots.size(); ++i)
    {
        KControl* control = roots[i];
        const KWindowHandle handle = control != nullptr ? system.GetHandle(control) : 0;
        if (handle == 0 || handle > static_cast<KWindowHandle>(INT32_MAX) || dynamic_cast<EditorRoot*>(control) ||
            !control->GetShownFlag() || !layer.IsWindowVisible(handle))
            continue;
        size_t place = i;
        if (inMemory != nullptr)
        {
            const auto at = std::find(stacking.begin(), stacking.end(), handle);
            if (at == stacking.end())
                continue;
            place = static_cast<size_t>(at - stacking.begin());
        }
        listed.emplace_back(place, control);
    }
    std::sort(listed.begin(), listed.end());
    std::vector<KControl*> out;
    for (const auto& entry : listed)
        out.push_back(entry.second);
    return out;
}

// The listed window of that id; null for none.
KControl* ListedWindow(KWindowSystemMSWindows& system, int32_t id)
{
    if (id <= 0)
        return nullptr;
    for (KControl* control : ListedWindows(system))
        if (system.GetHandle(control) == static_cast<KWindowHandle>(id))
            return control;
    return nullptr;
}

// The text cut to fit `size` bytes with its NUL, at a character boundary; the rest zeroed.
void CopyText(char* to, size_t size, const std::string& text)
{
    size_t n = std::min(text.size(), size - 1);
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0u) == 0x80u)
        --n;
    std::memcpy(to, text.data(), n);
    std::memset(to + n, 0, size - n);
}

int32_t ListHostWindows(void* context, KHeadlessWindowInfo* windows, int32_t capacity)
{
    KWindowSystemMSWindows* system = context != nullptr ? CurrentSystem() : nullptr;
    if (system == nullptr)
        return 0;
    int32_t count = 0;
    for (KControl* control : ListedWindows(*system))
    {
        if (windows != nullptr && count < capacity)
        {
            KHeadlessWindowInfo& info = windows[count];
            info.id = static_cast<int32_t>(system->GetHandle(control));
            info.width = control->GetSizeX();
            info.height = control->GetSizeY();
            info.reserved = 0;
            CopyText(info.name, sizeof info.name, control->GetId().ToUTF8());
            CopyText(info.caption, sizeof info.caption, control->GetCaption().ToUTF8());
        }
        ++count;
    }
    return count;
}

// The window's last picture is what the window system painted into its back buffer, opaque as a
// screen shows it.
int32_t CopyHostWindowPicture(void* context, int32_t id, uint32_t* pixels, int32_t capacity, int32_t* width,
                              int32_t* height)
{
    KWindowSystemMSWindows* system = context != nullptr ? CurrentSystem() : nullptr;
    KControl* control = system != nullptr ? ListedWindow(*system, id) : nullptr;
    if (control == nullptr)
        return 0;
    KMSWindowsWindowDescriptor* d = KWindowSystemMSWindows::FindDescriptor(control);
    const KBitmap* buffer = d != nullptr && !d->backBuffer.IsEmpty() ? &d->backBuffer : nullptr;
    const int32_t w = buffer != nullptr && buffer->GetPixels() != nullptr
                          ? std::min<int32_t>(buffer->GetWidth(), control->GetSizeX())
                          : 0;
    const int32_t h = w > 0 ? std::min<int32_t>(buffer->GetHeight(), control->GetSizeY()) : 0;
    if (width != nullptr)
        *width = std::max(w, 0);
    if (height != nullptr)
        *height = std::max(h, 0);
    if (w <= 0 || h <= 0 || pixels == nullptr || capacity < 0 ||
        static_cast<int64_t>(w) * h > static_cast<int64_t>(capacity))
        return -1;
    const uint32_t* from = buffer->GetPixels();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            pixels[static_cast<size_t>(y) * w + x] =
                from[static_cast<size_t>(y) * buffer->GetWidth() + x] | 0xFF000000u;
    return 1;
}

// Queues the event for the window's next pump, as the editor's own input entry does.
int32_t QueueHostWindowInput(void* context, int32_t id, const KHeadlessInputEvent* event)
{
    if (context == nullptr || !IsValidHostEvent(event))
        return 0;
    // One UTF-16 unit a character, a virtual-key code a key.
    if (event->kind == KHeadlessCharacter && (event->value < 0 || event->value > 0xFFFF))
        return 0;
    if ((event->kind == KHeadlessKeyDown || event->kind == KHeadlessKeyUp) &&
        (event->value <= 0 || event->value > 0xFF))
        return 0;
    KWindowSystemMSWindows* system = CurrentSystem();
    KControl* control = system != nullptr ? ListedWindow(*system, id) : nullptr;
    if (control == nullptr)
        return 0;
    auto* root = static_cast<EditorRoot*>(context);
    {
        KScopedLock hold(root->inputLock);
        if (root->windowInput.size() >= MaxQueuedInput)
            return 0;
        root->windowInput.emplace_back(system->GetHandle(control), *event);
    }
    if (root->maker != nullptr)
        root->maker->RequestUpdate();
    return 1;
}

// The record no longer reaches the window: its entry is cleared and what was queued is dropped.
// A press the host's pointer still held ends as a lost capture would end it (a drag stops), so
// that no control waits for a release that can no longer come.
void DetachInput(EditorRoot& root, KSynchronizer* windowLock, bool endPointer = true)
{
    if (endPointer && root.pointer.buttons != 0)
    {
        root.pointer.buttons = 0;
        KScopedLock hold(windowLock);
        root.CancelCapture();
    }
    if (root.inputRecord != nullptr)
    {
        root.inputRecord->input = nullptr;
        root.inputRecord->inputContext = nullptr;
        root.inputRecord = nullptr;
    }
    if (root.windowsRecord != nullptr)
    {
        root.windowsRecord->windows = nullptr;
        root.windowsRecord->windowPicture = nullptr;
        root.windowsRecord->windowInput = nullptr;
        root.windowsRecord->windowsContext = nullptr;
        root.windowsRecord = nullptr;
    }
    root.modalRecord = nullptr;
    KScopedLock hold(root.inputLock);
    root.input.clear();
    root.windowInput.clear();
    root.windowPointers.clear();
}

// The event's modifiers as the window system's bits, with the buttons held.
uint32_t HostModifierBits(const KHeadlessInputEvent& event, uint32_t buttons)
{
    uint32_t bits = buttons;
    bits |= (event.modifiers & KHeadlessShift) != 0 ? uint32_t(KModifierShift) : 0u;
    bits |= (event.modifiers & KHeadlessControl) != 0 ? uint32_t(KModifierControl) : 0u;
    bits |= (event.modifiers & KHeadlessAlt) != 0 ? uint32_t(KModifierAlt) : 0u;
    return bits;
}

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

bool KWindowsEditorHost::Initialize() { return Initialize(nullptr); }

bool KWindowsEditorHost::Initialize(const std::function<KStyle*()>& makeStyle)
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
        const bool unattended = layer == nullptr;
        if (layer == nullptr)
            layer = std::make_unique<KWin::HeadlessSystem>();
        std::unique_ptr<KStyle> style(makeStyle ? makeStyle() : nullptr);
        if (style == nullptr)
            style.reset(CreateStyle(KStyleSettingsFile::GetDefaultPath()));
        // The window system's own procedure paints, runs timers and delivers input.
        auto* system = new KWindowSystemMSWindows(std::move(layer));
        system->SetModalRoundHook([this] { RunModalRound(); });
        KWindows::CreateGlobal(nullptr, style.release(), system);
        KGetWindows()->SetUnattended(unattended);
        unattendedWithoutHost = unattended;
        ownsManager = true;
        return true;
    });
}

void KWindowsEditorHost::TearDown() noexcept
{
    if (!ownsManager)
        return;
    // A modal loop of the window system is on the stack (the host closed the last editor from a
    // modal round): the loops end first, and the manager goes once the host's call is back.
    if (KWindowSystemMSWindows* system = GetWindowSystem(); system != nullptr && system->GetModalDepth() > 0)
    {
        tearDownPending = true;
        system->EndAllModal();
        return;
    }
    tearDownPending = false;
    KWindows* windows = nullptr;
    {
        KScopedLock hold(managerLock);
        ownsManager = false;
        windows = KGetWindows();
        KSetWindows(nullptr);
    }
    KGuarded("KWindowsEditorHost::TearDown", [&] { delete windows; });
}

void KWindowsEditorHost::TearDownIfPending() noexcept
{
    if (!tearDownPending || windowCount > 0)
    {
        tearDownPending = false;
        return;
    }
    KWindowSystemMSWindows* system = GetWindowSystem();
    if (system == nullptr || system->GetModalDepth() == 0)
        TearDown();
}

// ---------------------------------------------------------------- the style and its settings

KStyle* KWindowsEditorHost::CreateStyle(const KString& settingsPath)
{
    auto style = std::make_unique<KPlainStyle>();
    style->SetRenderer(new KRenderer_KBitmap());
    KGuarded("KWindowsEditorHost::CreateStyle", [&] {
        KXMLItem settings;
        KStyleSettingsFile::Load(settingsPath, settings);
        KStyleSettingsFile::DropUnusableFactors(settings);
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
    root->maker = this;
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
    // The manager stays for the new window.
    tearDownPending = false;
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
    DetachInput(*root, GetWindowLock());
    // The pointer is the screen's again.
    if (KMSWindowsWindowDescriptor* d = KWindowSystemMSWindows::FindDescriptor(root))
        d->hostPointer = false;
    root->headlessParent = nullptr;
    const bool wasHeadless = headlessWindows.erase(window) != 0;
    UpdateUnattended();
    // Taken off its headless parent while loops of the window system hold the host's call (the
    // host closed the editor from a round): they all end, so that the host's call returns.
    if (wasHeadless && system->GetModalDepth() > 0)
        system->EndAllModal();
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
    DetachInput(*root, GetWindowLock());
    root->headlessParent = parent;
    if (KHeadlessParentRecord2* entry = KHeadlessInputOf(parent))
    {
        entry->input = &QueueHostInput;
        entry->inputContext = root;
        root->inputRecord = entry;
    }
    if (KHeadlessParentRecord3* entry = KHeadlessWindowsOf(parent))
    {
        entry->windows = &ListHostWindows;
        entry->windowPicture = &CopyHostWindowPicture;
        entry->windowInput = &QueueHostWindowInput;
        entry->windowsContext = root;
        root->windowsRecord = entry;
    }
    root->modalRecord = KHeadlessModalOf(parent);
    root->attachment = ++attachments;
    headlessWindows.insert(window);
    UpdateUnattended();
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
    else if (root->headlessParent == nullptr)
    {
        system->Hide(root);
    }
    // A window on a headless parent stays as it was: it is off every screen anyway, and hidden it
    // would take no input from the host once the editor is opened again.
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

KControl* KWindowsEditorHost::PrepareContentRoot(void* window)
{
    if (window == nullptr)
        return nullptr;
    EditorRoot* root = RootOf(window);
    root->DropStandIns();
    // Contents built before (the editor is being rebuilt) go with their layouts.
    root->RemoveAllChildren(0);
    return root;
}

void KWindowsEditorHost::ArrangeContent(void* window)
{
    if (window == nullptr)
        return;
    EditorRoot* root = RootOf(window);
    root->Arrange(root->GetSizeX(), root->GetSizeY());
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
        DetachInput(*RootOf(window), nullptr, false);
        UpdateUnattended();
        // Closed while loops of the window system hold the host's call: they all end, so that the
        // host's call returns.
        if (KWindowSystemMSWindows* system = GetWindowSystem(); system != nullptr && system->GetModalDepth() > 0)
            system->EndAllModal();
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
        system->PumpHostMessages();
        if (KEventProcessor* events = KGetEventProcessor())
            events->ProcessEvents();
        for (void* window : std::vector<void*>(headlessWindows.begin(), headlessWindows.end()))
            DeliverHostInput(window);
        // Windows on a headless parent are painted and handed over here, after what came in.
        for (void* window : std::vector<void*>(headlessWindows.begin(), headlessWindows.end()))
            PresentHeadless(window, false);
    });
    TearDownIfPending();
}

void KWindowsEditorHost::UpdateUnattended()
{
    KWindows* windows = IsAvailable() ? KGetWindows() : nullptr;
    if (windows == nullptr)
        return;
    bool answered = false;
    for (void* window : headlessWindows)
        if (const KHeadlessParentRecord4* record = RootOf(window)->modalRecord;
            record != nullptr && record->modalRound != nullptr)
            answered = true;
    windows->SetUnattended(unattendedWithoutHost && !answered);
}

void KWindowsEditorHost::RunModalRound()
{
    KGuarded("KWindowsEditorHost::RunModalRound", [&] {
        // What the hosts queued reaches the windows, as a pump would hand it on (a loop that a
        // click starts here has rounds of its own).
        for (void* window : std::vector<void*>(headlessWindows.begin(), headlessWindows.end()))
            DeliverHostInput(window);
        for (void* window : std::vector<void*>(headlessWindows.begin(), headlessWindows.end()))
            PresentHeadless(window, false);
        if (inModalCallback)
            return;
        std::vector<std::pair<uint64_t, void*>> called;
        for (void* window : headlessWindows)
            if (const KHeadlessParentRecord4* record = RootOf(window)->modalRecord;
                record != nullptr && record->modalRound != nullptr)
                called.emplace_back(RootOf(window)->attachment, window);
        std::sort(called.begin(), called.end());
        inModalCallback = true;
        struct Reset
        {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{inModalCallback};
        for (const auto& [attachment, window] : called)
        {
            // A callback before may have closed this editor, or closed it and opened another
            // (which may be at the same address): only the attachment seen here is called.
            if (headlessWindows.count(window) == 0 || RootOf(window)->attachment != attachment ||
                RootOf(window)->modalRecord == nullptr)
                continue;
            KHeadlessParentRecord4* record = RootOf(window)->modalRecord;
            if (record->modalRound != nullptr)
                record->modalRound(&record->base.base.base, record->modalContext);
        }
    });
}

bool KWindowsEditorHost::DeliverKeyEvent(void* window, int32_t kind, int32_t code)
{
    if (window == nullptr || kind < int32_t(KSystemEvent::KeyDown) || kind > int32_t(KSystemEvent::Character))
        return false;
    auto* root = static_cast<KControl*>(window);
    KSystemEvent event;
    event.kind = static_cast<uint32_t>(kind);
    // A character beyond the basic plane arrives as a whole code point: it goes on as its two
    // halves, high first, as the edits expect them.
    if (kind == KSystemEvent::Character && code >= 0x10000 && code <= 0x10FFFF)
    {
        const int32_t high = 0xD800 + ((code - 0x10000) >> 10);
        const int32_t low = 0xDC00 + ((code - 0x10000) & 0x3FF);
        const bool used = DeliverKeyEvent(window, kind, high);
        return DeliverKeyEvent(window, kind, low) || used;
    }
    if (kind == KSystemEvent::Character)
    {
        if (code < 0 || code > 0xFFFF)
            return false;
        event.character = static_cast<char16_t>(code);
    }
    else
        event.key = static_cast<uint32_t>(code);
    // Under the window system's lock where one exists (none here: the dispatch takes the tree locks).
    KScopedLock hold(GetWindowLock());
    root->GetWindowMousePosition(event.x, event.y);
    event.modifiers = KControl::GetModifierKeys();
    return root->DispatchEvent(event) != 0;
}

// ---------------------------------------------------------------- input from a headless parent

void KWindowsEditorHost::DeliverHostInput(void* window)
{
    KWindowSystemMSWindows* system = GetWindowSystem();
    if (system == nullptr || window == nullptr || headlessWindows.count(window) == 0)
        return;
    EditorRoot* root = RootOf(window);
    for (;;)
    {
        KHeadlessInputEvent event{};
        {
            KScopedLock hold(root->inputLock);
            if (root->input.empty())
                break;
            event = root->input.front();
            root->input.pop_front();
        }
        // Each event as its own message, with the handlers it posts run before the next one, so
        // that what a press posts comes before what the following move changes.
        DeliverOneHostInput(*system, window, root, event);
        if (KEventProcessor* events = KGetEventProcessor())
            events->ProcessEvents();
        // A handler may have closed the editor.
        if (headlessWindows.count(window) == 0)
            return;
    }
    // Then what came for the other windows; one that went meanwhile takes nothing.
    for (;;)
    {
        std::pair<KWindowHandle, KHeadlessInputEvent> next;
        {
            KScopedLock hold(root->inputLock);
            if (root->windowInput.empty())
                return;
            next = root->windowInput.front();
            root->windowInput.pop_front();
        }
        if (KControl* target = ListedWindow(*system, static_cast<int32_t>(next.first)))
            DeliverOneHostInput(*system, window, target, next.second);
        if (KEventProcessor* events = KGetEventProcessor())
            events->ProcessEvents();
        if (headlessWindows.count(window) == 0)
            return;
    }
}

void KWindowsEditorHost::DeliverOneHostInput(KWindowSystemMSWindows& system, void* window, KControl* target,
                                             const KHeadlessInputEvent& event)
{
    EditorRoot* root = RootOf(window);
    const KWindowHandle handle = system.GetHandle(target);
    KMSWindowsWindowDescriptor* d = KWindowSystemMSWindows::FindDescriptor(target);
    if (handle == 0 || d == nullptr)
        return;
    EditorRoot::HostPointer& pointer = target == root ? root->pointer : root->windowPointers[handle];
    if (event.kind >= KHeadlessKeyDown)
    {
        static constexpr int32_t kinds[] = {KSystemEvent::KeyDown, KSystemEvent::KeyUp, KSystemEvent::Character};
        system.SetHostModifiers(static_cast<int32_t>(HostModifierBits(event, 0)));
        DeliverKeyEvent(target, kinds[event.kind - KHeadlessKeyDown], event.value);
        system.SetHostModifiers(-1);
        return;
    }
    // The host's window has the focus while its pointer acts in it: the window is the active one.
    if (!target->GetWindowActiveFlag())
    {
        KSystemEvent activation;
        activation.kind = KSystemEvent::Activation;
        activation.activated = true;
        KScopedLock hold(GetWindowLock());
        target->DispatchEvent(activation);
    }
    static constexpr uint32_t buttonKeys[] = {KWin::MK_LBUTTON, KWin::MK_RBUTTON, KWin::MK_MBUTTON};
    static constexpr uint32_t buttonBits[] = {KModifierLeftButton, KModifierRightButton, KModifierMiddleButton};
    if (event.kind == KHeadlessMouseDown)
        pointer.buttons |= 1u << event.button;
    uint32_t held = 0;
    uintptr_t keys = 0;
    for (int b = 0; b < 3; ++b)
        if ((pointer.buttons & (1u << b)) != 0)
        {
            held |= buttonBits[b];
            keys |= buttonKeys[b];
        }
    if (event.kind == KHeadlessMouseUp)
        pointer.buttons &= ~(1u << event.button);
    keys |= (event.modifiers & KHeadlessShift) != 0 ? uint32_t(KWin::MK_SHIFT) : 0u;
    keys |= (event.modifiers & KHeadlessControl) != 0 ? uint32_t(KWin::MK_CONTROL) : 0u;
    const int32_t x = std::clamp(event.x, -32768, 32767);
    const int32_t y = std::clamp(event.y, -32768, 32767);
    d->hostPointer = true;
    d->hostPointerPosition = KPoint{x, y};
    KWin::Message message;
    message.window = handle;
    message.lParam =
        static_cast<intptr_t>((static_cast<uint32_t>(y) & 0xFFFFu) << 16 | (static_cast<uint32_t>(x) & 0xFFFFu));
    switch (event.kind)
    {
    case KHeadlessMouseMove: message.message = KWin::WM_MOUSEMOVE; break;
    case KHeadlessMouseDown:
    {
        // A second press of the same button within the double-click time and distance arrives as
        // a double click, as the window system's own input gives it; a third starts over.
        static_assert(KWin::HeadlessSystem::DoubleClickTime == KWin::X11System::DoubleClickTime &&
                      KWin::HeadlessSystem::DoubleClickDistance == KWin::X11System::DoubleClickDistance);
        const uint32_t now = system.GetLayer().GetTickCount();
        const bool isDouble = pointer.lastPressButton == event.button &&
                              now - pointer.lastPressTime <= KWin::HeadlessSystem::DoubleClickTime &&
                              std::abs(x - pointer.lastPressPoint.x) <= KWin::HeadlessSystem::DoubleClickDistance &&
                              std::abs(y - pointer.lastPressPoint.y) <= KWin::HeadlessSystem::DoubleClickDistance;
        pointer.lastPressButton = isDouble ? -1 : event.button;
        pointer.lastPressTime = now;
        pointer.lastPressPoint = KPoint{x, y};
        message.message =
            (isDouble ? KWin::WM_LBUTTONDBLCLK : KWin::WM_LBUTTONDOWN) + 3 * static_cast<uint32_t>(event.button);
        break;
    }
    case KHeadlessMouseUp: message.message = KWin::WM_LBUTTONUP + 3 * static_cast<uint32_t>(event.button); break;
    default:
        message.message = KWin::WM_MOUSEWHEEL;
        keys |= (static_cast<uintptr_t>(static_cast<uint16_t>(std::clamp(event.value, -32768, 32767)))) << 16;
        break;
    }
    message.wParam = keys;
    message.point = system.GetLayer().ClientToScreen(handle, KWin::Point{x, y});
    system.SetHostModifiers(static_cast<int32_t>(HostModifierBits(event, held)));
    system.GetLayer().DispatchMessage(message);
    system.SetHostModifiers(-1);
}
