// The editor's lifecycle on the plug-in's side and the thread that brings
// automation changes made on other threads to the editor.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <memory>

#include "core/KEventProcessor.h"
#include "core/KException.h"
#include "core/KScanner.h"
#include "core/KStringUtils.h"
#include "io/KModule.h"
#include "plugin/KAudioPlugin.h"

// ---------------------------------------------------------------- globals

namespace
{
// A plain pointer with no ownership: replacing it deletes nothing, so whoever installs a host has
// to keep it alive while it is in use. It is the fallback for plug-ins that have no editor host of
// their own.
std::atomic<KAudioPluginEditorHost*> installedEditorHost{nullptr};
std::atomic<bool> tabletMode{false};
}  // namespace

KAudioPluginEditorHost::~KAudioPluginEditorHost() = default;

KAudioPluginEditorHost* KGetAudioPluginEditorHost() { return installedEditorHost.load(); }

// Returns the host that was installed before, swapped in one atomic step, so a caller can put it
// back later. Null uninstalls.
KAudioPluginEditorHost* KSetAudioPluginEditorHost(KAudioPluginEditorHost* host)
{
    return installedEditorHost.exchange(host);
}

bool KGetTabletMode() { return tabletMode.load(); }

void KSetTabletMode(bool on) { tabletMode.store(on); }

// ---------------------------------------------------------------- editor size

static bool IsWholeInteger(const KString& text)
{
    KString trimmed = text;
    trimmed.Trim();
    int used = 0;
    KStringUtils::TextToInt64(trimmed, 10, &used);
    return used > 0 && used == trimmed.Length() && trimmed[used - 1] >= u'0' && trimmed[used - 1] <= u'9';
}

KString KEditorSize::ToText() const
{
    char buffer[32];
    // A 32-bit number takes at most 11 characters with its sign, so the limit of 12 always leaves
    // room for the comma. The longest result is 11 + 1 + 11 = 23 of the 32 characters; 640 by 480
    // gives "640,480", 7 characters.
    auto r = std::to_chars(buffer, buffer + 12, width);
    *r.ptr++ = ',';
    r = std::to_chars(r.ptr, buffer + sizeof buffer, height);
    return KString::FromAscii(buffer, static_cast<int>(r.ptr - buffer));
}

bool KEditorSize::FromText(const KString& text, KEditorSize& size)
{
    // The comma form is tried first, then the semicolon form, so "800;600" fails the first pattern
    // and is read by the second. A KException from one pattern only moves on to the next.
    for (const char* pattern : {"{0},{1}", "{0};{1}"})
    {
        try
        {
            int32_t w = 0;
            int32_t h = 0;
            KScannerRef scan(KString(pattern), text);
            const KScanner* scanner = scan.Get();
            if (scanner == nullptr || scanner->Found() < 2)
                continue;
            if (!IsWholeInteger(scanner->GetSlot(0).text) || !IsWholeInteger(scanner->GetSlot(1).text))
                continue;
            // Both numbers go into locals first, so `size` keeps its old value whenever the result
            // is false. No range is checked here; GetMinimalEditorSize, for one, raises negative
            // values to 0 itself.
            scan.ExtractInt(w).ExtractInt(h);
            size.width = w;
            size.height = h;
            return true;
        }
        catch (const KException&)
        {
        }
    }
    return false;
}

// ---------------------------------------------------------------- the editor root

KAudioPlugin::KEditor::KEditor(KControl* parentControl, const KString& editorName, KAudioPlugin* owner)
    : plugin(owner), parent(parentControl), name(editorName)
{
}

KAudioPlugin::KEditor::~KEditor()
{
    // The window goes back to the host that created it, which is why windowHost is remembered: the
    // plug-in's current host may be a different one by now.
    if (window != nullptr && windowHost != nullptr)
        windowHost->DestroyWindow(window);
    window = nullptr;
}

void KAudioPlugin::KEditor::Layout() { StartTimer(50); }

// Takes a size the window already has and passes it on to the plug-in's host. SetSize works the
// other way: it resizes the window and does not tell the host adapter.
void KAudioPlugin::KEditor::WindowSizeChanged(int32_t newWidth, int32_t newHeight)
{
    width = newWidth;
    height = newHeight;
    if (plugin != nullptr && plugin->hostAdapter != nullptr)
        plugin->hostAdapter->ChangeEditorSize(KEditorSize{newWidth, newHeight});
}

void KAudioPlugin::KEditor::OnTimer()
{
    // Ticks do nothing until SetEditorOpen(true), and again after DestroyEditor has cleared the
    // flag.
    if (plugin != nullptr && plugin->editorOpen)
        plugin->ProcessUpdate();
}

void KAudioPlugin::KEditor::UpdateLayout() { Layout(); }

// The root holds no controls of its own: the contents live in the window behind the editor host,
// which takes them out when the next contents are built (KWindowsEditorHost::PrepareContentRoot),
// and the window gives the focus to its first control when it is shown.
void KAudioPlugin::KEditor::RemoveAllChildren() {}
void KAudioPlugin::KEditor::FindInitialFocus() {}
void KAudioPlugin::KEditor::ComputeMinimalSizeTree()
{
    if (window != nullptr && windowHost != nullptr)
        windowHost->ComputeMinimalSizes(window);
}

void KAudioPlugin::KEditor::Invalidate()
{
    if (window != nullptr && windowHost != nullptr)
        windowHost->InvalidateWindow(window);
}

void KAudioPlugin::KEditor::SetSize(int32_t newWidth, int32_t newHeight)
{
    width = newWidth;
    height = newHeight;
    if (window != nullptr && windowHost != nullptr)
        windowHost->ResizeWindow(window, newWidth, newHeight);
}

void KAudioPlugin::KEditor::SetPosition(int32_t newX, int32_t newY)
{
    x = newX;
    y = newY;
}

void KAudioPlugin::KEditor::SetMinimalSize(int32_t newWidth, int32_t newHeight)
{
    minimalWidth = newWidth;
    minimalHeight = newHeight;
}

// Only stores the interval; the ticks themselves arrive through OnTimer.
void KAudioPlugin::KEditor::StartTimer(int32_t intervalMs) { timerInterval = intervalMs; }

void KAudioPlugin::KEditor::InitWindow()
{
    // A second call keeps the existing window, as creating another would lose track of the first.
    if (window != nullptr)
        return;
    KAudioPluginEditorHost* host = plugin != nullptr ? plugin->GetEditorHost() : nullptr;
    if (host == nullptr)
        KRaise(KString("Could not create window."));
    // The editor starts at 1 by 1 before the host sees it in CreateWindow. The real size comes
    // later through SetSize or WindowSizeChanged.
    x = 0;
    y = 0;
    width = 1;
    height = 1;
    window = host->CreateWindow(*this);
    if (window == nullptr)
        KRaise(KString("Could not create window."));
    // Set only once a window exists. Until then the other methods find no window and skip their
    // calls to the host.
    windowHost = host;
}

void KAudioPlugin::KEditor::SetHostParent(void* hostWindow)
{
    // The parent is remembered even when there is no window to attach yet.
    hostParent = hostWindow;
    if (window != nullptr && windowHost != nullptr)
        windowHost->AttachWindow(window, hostWindow);
}

void KAudioPlugin::KEditor::OpenWindow()
{
    if (window != nullptr && windowHost != nullptr)
        windowHost->ShowWindow(window, true);
    windowOpen = true;
}

void KAudioPlugin::KEditor::CloseWindow()
{
    if (window != nullptr && windowHost != nullptr)
        windowHost->ShowWindow(window, false);
    windowOpen = false;
}

// ---------------------------------------------------------------- the update thread

KAudioPlugin::AutomationUpdateRequestThread::AutomationUpdateRequestThread()
{
    editorUpdateEvent.AddHandler(this, &AutomationUpdateRequestThread::OnEditorUpdate);
}

KAudioPlugin::AutomationUpdateRequestThread::~AutomationUpdateRequestThread()
{
    // The thread must end before the event is cancelled, or it could post again afterwards. The
    // cancel then keeps a queued event from calling OnEditorUpdate on a destroyed object.
    StopAndWait();
    editorUpdateEvent.CancelPending();
}

// Returns true only if this call queued an event. With no changes waiting or no available host it
// does nothing, and the changes stay counted for a later round.
bool KAudioPlugin::AutomationUpdateRequestThread::PostIfNeeded()
{
    KAudioPlugin* plugin = owner;
    if (plugin == nullptr || plugin->GetEditorUpdateCount() == 0)
        return false;
    KAudioPluginEditorHost* host = plugin->GetEditorHost();
    if (host == nullptr || !host->IsAvailable())
        return false;
    // One queued event takes the whole list: while one waits, another adds nothing.
    bool posted = false;
    if (editorUpdateEvent.GetQueuedCount() == 0)
    {
        KOnNotifyParams params;
        params.sender = static_cast<KThread*>(this);
        posted = editorUpdateEvent.Post(KGetEventProcessor(), params);
    }
    // Asked for even when an event was already queued, so the host hears of waiting changes on
    // every round.
    host->RequestUpdate();
    return posted;
}

int32_t KAudioPlugin::AutomationUpdateRequestThread::Thread()
{
    if (IsStopRequested())
        return 0;
    for (;;)
    {
        // Posting comes before the wait, so changes already waiting at the start go out at once.
        // The guard keeps a failed round from ending the loop.
        KGuarded(KHere(), [&] { PostIfNeeded(); });
        WaitForWakeUp(IntervalMs);
        // Tested right after the wait, so a stop request ends the thread without another post.
        if (IsStopRequested())
            return 0;
    }
}

// Runs when the event processor delivers the event, not inside the Thread loop, which only posts
// it.
void KAudioPlugin::AutomationUpdateRequestThread::OnEditorUpdate(KOnNotifyParams*)
{
    if (owner != nullptr)
        owner->UpdateEditorParameters();
}

// ---------------------------------------------------------------- the plug-in's editor operations

KAudioPluginEditorHost* KAudioPlugin::GetEditorHost() const
{
    // The plug-in's own host wins over the globally installed one; the result is null if neither
    // is set.
    return editorHost != nullptr ? editorHost : KGetAudioPluginEditorHost();
}

bool KAudioPlugin::IsWindowSystemAvailable() const
{
    KAudioPluginEditorHost* host = GetEditorHost();
    return host != nullptr && host->IsAvailable();
}

bool KAudioPlugin::CanOpenEditor() const
{
    // After one failed start the answer stays false without asking the host. The flag is atomic,
    // so this can be read without taking editorLock.
    if (windowSystemFailed_.load(std::memory_order_acquire))
        return false;
    KAudioPluginEditorHost* host = GetEditorHost();
    return host != nullptr && host->CanOpenEditors();
}

KEditorSize KAudioPlugin::GetMinimalEditorSize() const
{
    // Each dimension is settled separately. A set minimum of 400 by -1 and an editor minimum of
    // 300 by 200 give 400 by 200.
    KEditorSize size{std::max(minimalEditorSize.width, 0), std::max(minimalEditorSize.height, 0)};
    if (editor != nullptr)
    {
        size.width = std::max(size.width, editor->GetMinimalWidth());
        size.height = std::max(size.height, editor->GetMinimalHeight());
    }
    return size;
}

KEditorSize KAudioPlugin::GetHostEditorSize() const
{
    // The editor's own size counts only where it exceeds the minimum: a fresh 1 by 1 editor with a
    // minimum of 400 by 300 reports 400 by 300.
    KEditorSize size = GetMinimalEditorSize();
    if (editor != nullptr)
    {
        size.width = std::max(size.width, editor->GetWidth());
        size.height = std::max(size.height, editor->GetHeight());
    }
    return size;
}

KEditorSize KAudioPlugin::GetOpeningEditorSize()
{
    if (editor != nullptr)
        return GetHostEditorSize();
    // What PrepareEditorWindow makes of the contents' size: the same while the contents fit the
    // minimal size (they are laid out for the product's own size).
    KEditorSize size = GetInitialEditorSize();
    // An empty size means the opening size is unknown; a stored size is not consulted in that
    // case.
    if (size.width <= 0 || size.height <= 0)
        return {};
    const KEditorSize stored = GetDefaultSize();
    // A stored size replaces both dimensions, then the minimum is applied to each. Initial 800 by
    // 600, stored 1000 by 500 and minimum 640 by 520 open at 1000 by 520.
    if (stored.width > 0)
        size = stored;
    const KEditorSize minimal = GetMinimalEditorSize();
    return {std::max(size.width, minimal.width), std::max(size.height, minimal.height)};
}

bool KAudioPlugin::StartWindowSystem()
{
    return KGuarded("KAudioPlugin::StartWindowSystem", false, [&] {
        KScopedLock hold(editorLock);
        return StartWindowSystemLocked();
    });
}

// Expects the caller to hold editorLock. Initialization is attempted only if the window system is
// not available yet.
bool KAudioPlugin::StartWindowSystemLocked()
{
    if (IsWindowSystemAvailable() || InitializeKWindows())
        return true;
    // Hosts asking again are told there is no editor (no window they could not size).
    windowSystemFailed_.store(true, std::memory_order_release);
    return false;
}

bool KAudioPlugin::InitializeKWindows()
{
    KAudioPluginEditorHost* host = GetEditorHost();
    return host != nullptr && host->Initialize();
}

KAudioPlugin::KEditor* KAudioPlugin::CreateEditorControl(KControl* parentControl, const KString& name)
{
    return new KEditor(parentControl, name, this);
}

bool KAudioPlugin::CreateEditor()
{
    return KGuarded("KAudioPlugin::CreateEditor", false, [&] {
        GetTabletMode();
        KScopedLock hold(editorLock);
        return CreateEditorLocked();
    });
}

// Expects editorLock to be held. False also means that an editor already exists, which is then
// left untouched.
bool KAudioPlugin::CreateEditorLocked()
{
    if (editor != nullptr)
        return false;
    if (!StartWindowSystemLocked())
        return false;

    KModule* module = KGetModule();
    const KString name = module != nullptr ? module->GetDataFolderName() : KString();
    editor = CreateEditorControl(nullptr, name);
    if (editor == nullptr)
        return false;
    try
    {
        // The window has to come first, because the contents are built into it.
        editor->InitWindow();
        CreateEditorContents();
    }
    catch (...)
    {
        // A half-made editor would block every later attempt: it goes.
        KGuarded("KAudioPlugin::CreateEditor", [&] { DestroyEditorContents(); });
        KEditor* doomed = editor;
        // Cleared before the delete, so code that runs during the teardown finds no editor on the
        // plug-in.
        editor = nullptr;
        delete doomed;
        throw;
    }

    // DestroyEditor leaves this thread running, so a later editor finds it and does not start it
    // again. The owner is set before Start, since the first round already reads it.
    if (!automationUpdateThread.HasSystemThread())
    {
        automationUpdateThread.owner = this;
        automationUpdateThread.SetPriority(KThread::Lowest);
        automationUpdateThread.Start();
    }
    return true;
}

void KAudioPlugin::DestroyEditor()
{
    KGuarded("KAudioPlugin::DestroyEditor", [&] {
        KScopedLock hold(editorLock);
        if (editor == nullptr)
            return;
        // Declared before the contents are destroyed, so its destructor removes the editor even if
        // DestroyEditorContents throws. The lock was taken earlier still and is therefore released
        // last.
        struct Release
        {
            KAudioPlugin& plugin;
            ~Release()
            {
                KEditor* doomed = plugin.editor;
                plugin.editor = nullptr;
                plugin.editorReady = false;
                plugin.editorOpen = false;
                delete doomed;
            }
        } release{*this};
        DestroyEditorContents();
    });
}

bool KAudioPlugin::RebuildEditor()
{
    return KGuarded("KAudioPlugin::CreateEditor", false, [&] {
        KScopedLock hold(editorLock);
        if (editor == nullptr)
            return CreateEditor();
        // Only the contents are replaced; the editor object and its window stay, so the host's
        // parent window remains attached.
        DestroyEditorContents();
        editor->RemoveAllChildren();
        editor->FindInitialFocus();
        CreateEditorContents();
        // The old sizes are cleared before measuring, because GetMinimalEditorSize and
        // GetHostEditorSize take the editor's values as lower bounds, and those of the previous
        // contents would still count.
        editor->SetMinimalSize(0, 0);
        editor->SetSize(0, 0);
        editor->ComputeMinimalSizeTree();
        PrepareEditorWindow();
        return true;
    });
}

bool KAudioPlugin::ResizeEditor(const KEditorSize& size)
{
    return KGuarded(KHere(), false, [&] {
        KScopedLock hold(editorLock);
        if (hostAdapter == nullptr || editor == nullptr)
            return false;
        // The host is asked first, and a refusal leaves the editor's size as it was.
        if (!hostAdapter->ChangeEditorSize(size))
            return false;
        // Setting it here would size the editor ahead of the host's window, or undo what the
        // host settled on (never below the minimal size) when it answered within the request.
        if (hostAdapter->IsEditorResizedWhenGranted())
            editor->SetSize(size.width, size.height);
        return true;
    });
}

void KAudioPlugin::SetEditorOpen(bool open) { editorOpen = open; }

// Waits for the thread to end. Calling this before CancelEditorUpdate matters, as a running thread
// could queue a new event after the cancel.
void KAudioPlugin::StopAutomationUpdates() { automationUpdateThread.StopAndWait(); }

void KAudioPlugin::CancelEditorUpdate() { automationUpdateThread.editorUpdateEvent.CancelPending(); }
