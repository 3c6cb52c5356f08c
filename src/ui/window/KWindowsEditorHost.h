#pragma once
// KWindowsEditorHost: the plug-in layer's window seam over the window manager. It makes the
// window manager on first use (over the X11 layer when a display opens, else headless), gives
// each editor a root window of its own embedded in the host's window, pumps the window system
// for hosts that drive the editor from their idle calls or run loop, and takes the window
// manager down again when the last editor window goes, so that no thread of it outlives the
// library. A host without a display may hand a parent in memory instead of a window
// (plugin/KHeadlessParent.h): the root window then stays off every screen and its pictures go to
// the host through the record.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>

#include "core/KLock.h"
#include "plugin/KAudioPlugin.h"

class KControl;
class KStyle;
struct KHeadlessInputEvent;
class KWindowSystemMSWindows;
namespace KWin
{
class System;
}

class KWindowsEditorHost : public KAudioPluginEditorHost
{
public:
    KWindowsEditorHost() = default;
    // Takes the window manager down when this host made it.
    ~KWindowsEditorHost() override;
    KWindowsEditorHost(const KWindowsEditorHost&) = delete;
    KWindowsEditorHost& operator=(const KWindowsEditorHost&) = delete;

    // The one of the library.
    static KWindowsEditorHost& Instance();
    // [host set-up] Installs the library's one as the plug-ins' window system unless one is
    // installed already.
    static void Install();

    bool IsAvailable() const override;
    // A display can be reached: a window manager over X11 whose connection lives, or a display
    // that opens now (kept for the window manager that comes next).
    bool CanOpenEditors() const override;
    bool Initialize() override;
    // [user-interface] Initialize with the style that makeStyle makes (owned by the window manager
    // from then on), asked for only when a window manager is made now; a null maker, or one
    // answering null, gives the framework's own style of "Style.cfg" (CreateStyle).
    bool Initialize(const std::function<KStyle*()>& makeStyle);

    void* CreateWindow(KAudioPlugin::KEditor& editor) override;
    void AttachWindow(void* window, void* hostParent) override;
    // The window stays off every screen and presents its pictures through the record after
    // each paint (when shown, and in PumpEvents when something changed).
    bool AttachHeadlessParent(void* window, KHeadlessParentRecord* parent) override;
    // A headless parent, or the foreign window asked for is the window's parent in the layer.
    bool IsAttached(void* window) const override;
    // Any window system serves a headless parent: one without a display is made headless.
    bool CanOpenHeadlessEditors() const override { return true; }
    // The key goes to the root window's control tree as the window procedure would send it.
    bool DeliverKeyEvent(void* window, int32_t kind, int32_t code) override;
    void ShowWindow(void* window, bool show) override;
    void ResizeWindow(void* window, int32_t width, int32_t height) override;
    void DestroyWindow(void* window) noexcept override;
    void RequestUpdate() override;
    int32_t GetDesktopWidth() const override;
    // GetWindowLock stays null: this window system has no global lock; every control tree guards
    // itself with its tree lock and painting with the paint lock.

    int32_t GetEventDescriptors(int* fds, int32_t capacity) override;
    void PumpEvents() override;
    void ComputeMinimalSizes(void* window) override;
    void InvalidateWindow(void* window) override;

    // [user-interface] The root control of an editor window (CreateWindow's answer) with the stand-in
    // content and any contents built before taken out, for the editor's own contents to be built in;
    // null for none. From then on the root's layouts place its children.
    static KControl* PrepareContentRoot(void* window);
    // [user-interface] Lays the root's contents out again at its size (after they were built).
    static void ArrangeContent(void* window);

    // [user-interface] The window system under the window manager this host made; null without one.
    KWindowSystemMSWindows* GetWindowSystem() const;

    // [user-interface] The editor's style, made before the window manager that reads its
    // definition: the user's settings of the file settingsPath ("Style.cfg") are written into the
    // definition first. A missing file gives the default settings; a file that cannot be read is
    // kept and ignored, and so are settings the style's pack cannot take: the editor still opens.
    static KStyle* CreateStyle(const KString& settingsPath);
    // [user-interface] Stores the settings of the window manager's default style in the file
    // settingsPath: the call the style configuration makes once the user has changed the style.
    // False, reported, without a window manager or when the file cannot be written (a file that
    // cannot be read is kept, never replaced).
    static bool SaveStyleSettings(const KString& settingsPath);
    // Root windows this host made that still exist.
    int32_t GetWindowCount() const { return windowCount; }

    // The editor's stand-in content: the size it asks for until the real editor exists.
    static constexpr int32_t DefaultWidth = 360;
    static constexpr int32_t DefaultHeight = 160;

private:
    // [user-interface] Hands the input a headless parent's host queued for the window to its tree,
    // one event at a time, as the window procedure gets the system's input (PumpEvents).
    void DeliverHostInput(void* window);
    // One event for `target`: the editor's own root window, or another top-level window of the
    // window system that the record's windows entry named (version 3).
    void DeliverOneHostInput(KWindowSystemMSWindows& system, void* window, KControl* target,
                             const KHeadlessInputEvent& event);
    // [user-interface] One round of a modal loop of the window system: the host input queued for
    // the windows on headless parents is handed on and their pictures presented, then each attached
    // record's modal-round callback (version 4) is called, in the order the windows were attached;
    // never from within one of those calls. When the last editor window went meanwhile, every
    // modal loop ends.
    void RunModalRound();
    // Deletes the window manager this host made (none left when it returns). While modal loops of
    // its window system run, it is left until they have ended (TearDownIfPending).
    void TearDown() noexcept;
    // [user-interface] The tear-down put off while modal loops ran, once none runs.
    void TearDownIfPending() noexcept;
    // [user-interface] A host that answers modal windows from its rounds (a record of version 4
    // with a callback attached) sees the windows: the window manager is attended while one is
    // attached, and as the display made it otherwise.
    void UpdateUnattended();
    // [user-interface] Paints a window on a headless parent whole and hands the picture to the
    // record; unless `always`, only when its update region is not empty.
    void PresentHeadless(void* window, bool always);

    std::atomic<bool> ownsManager{false};
    // Held while the manager goes and while another thread wakes it, so a wake never reaches a
    // manager being deleted.
    mutable KLock managerLock;
    int32_t windowCount = 0;
    // The windows on a headless parent now.
    std::set<void*> headlessWindows;
    // Counts the attachments to headless parents: a window's number orders the modal rounds.
    uint64_t attachments = 0;
    // A modal-round callback runs.
    bool inModalCallback = false;
    // No display was reached when the window manager was made: nobody sees its windows unless a
    // host answers them from its rounds.
    bool unattendedWithoutHost = false;
    // The last editor window went while modal loops ran: the window manager goes once they end.
    bool tearDownPending = false;
    // A layer opened to learn whether a display can be reached, used by the next Initialize.
    mutable std::unique_ptr<KWin::System> spareLayer;
    mutable KLock spareLock;
};
