#pragma once
// KWindows: the one window manager of the process. It owns the window system, the default style
// of root windows without one and the list of root windows, starts and stops the control
// invalidator thread, and runs the force-execute thread that wakes the user-interface thread
// when work was queued for it from elsewhere. KWindowsModule is the module that makes it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/KList.h"
#include "core/KLock.h"
#include "core/KString.h"
#include "core/KThread.h"
#include "io/KLibraryHandle.h"
#include "io/KModule.h"

class KControl;
class KControlServices;
class KPluginCallArgs;
class KStyle;
class KWindowSystem;
class KWindowsModule;

class KWindows : public KObject
{
public:
    // The force-execute thread: every 10 ms it looks whether work was queued and wakes the
    // user-interface thread for it.
    class KForceExecuteEventsThread : public KThread
    {
    public:
        static constexpr int32_t PollMilliseconds = 10;

        KForceExecuteEventsThread() = default;
        ~KForceExecuteEventsThread() override;

        // [worker]
        int32_t Thread() override;
        // [worker] Nothing to do.
        void OnFinished() override {}

        void SetWindowManager(KWindows* manager) { windowManager.store(manager); }
        KWindows* GetWindowManager() const { return windowManager.load(); }
        // [any thread]
        void SetEventsPending() { eventsPending.store(true, std::memory_order_release); }
        bool AreEventsPending() const { return eventsPending.load(std::memory_order_acquire); }

    private:
        std::atomic<KWindows*> windowManager{nullptr};
        std::atomic<bool> eventsPending{false};
    };

    static constexpr uint32_t QuietMilliseconds = 100;

    // [user-interface] Takes the style and the window system (either may be null: a default is
    // made). Raises what thread creation or the style raise; what was built is undone.
    KWindows(KWindowsModule* owner, KStyle* style, KWindowSystem* windowSystem);
    // [user-interface] Stops both threads, then deletes the style and the window system. Root
    // windows belong to their owners and are not deleted.
    ~KWindows() override;
    KWindows(const KWindows&) = delete;
    KWindows& operator=(const KWindows&) = delete;

    // [user-interface] Makes the global window manager unless one exists; the module then owns it.
    static void CreateGlobal(KWindowsModule* module, KStyle* style, KWindowSystem* windowSystem);

    // [any thread] One atomic store; the force-execute thread wakes the user-interface thread.
    void RequestEventProcessing() noexcept { forceExecuteThread.SetEventsPending(); }
    // [user-interface] False while a quiet period runs; once it is over it is cleared.
    bool IsQuietPeriodOver();
    // [user-interface] Starts a quiet period of 100 ms from now (after hiding a window).
    void StartQuietPeriod();
    // [user-interface] The control of the foreground window re-evaluates the control under the pointer.
    void RefreshHover();
    // What RefreshHover asks of the foreground control (KControl::RefreshHover once it exists).
    using HoverRefresh = void (*)(KControl* control);
    static HoverRefresh SetHoverRefresh(HoverRefresh refresh);

    KWindowsModule* GetOwner() const { return owner; }
    KStyle* GetDefaultStyle() const { return defaultStyle; }
    KWindowSystem* GetWindowSystem() const { return windowSystem; }
    KLibraryHandle& GetLibrary() { return library; }
    int32_t GetForcedCursor() const { return forcedCursor.load(); }
    void SetForcedCursor(int32_t cursor) { forcedCursor.store(cursor); }
    // The window-system time at which the quiet period ends (wrapping); 0: none.
    uint64_t GetQuietUntil() const { return quietActive ? uint64_t(quietStart) + QuietMilliseconds : 0; }
    KForceExecuteEventsThread& GetForceExecuteThread() { return forceExecuteThread; }
    // [user-interface] No user can see this manager's windows (a host without a display, whose
    // editor lives in memory): dialogs then tell the user on standard error and answer no instead
    // of waiting for input that never comes.
    bool IsUnattended() const { return unattended; }
    void SetUnattended(bool on) { unattended = on; }

    // ---- root windows, in creation order; [any thread] reads, [user-interface] changes
    void AddRootWindow(KControl* window);
    void RemoveRootWindow(KControl* window);
    int32_t GetRootWindowCount() const;
    // Null when there is none.
    KControl* GetFirstRootWindow() const;
    // A copy of the list, so that the caller may change it while walking the copy.
    std::vector<KControl*> GetRootWindows() const;

private:
    void Build(KStyle* style, KWindowSystem* system);
    void StopThreads() noexcept;
    void RestoreServices() noexcept;
    // Both threads stopped, then the style and the window system deleted.
    void Release() noexcept;

    KWindowsModule* owner = nullptr;
    KStyle* defaultStyle = nullptr;
    KWindowSystem* windowSystem = nullptr;
    KList<KControl*> rootWindows;
    mutable KLock rootWindowsLock;  // the force-execute thread reads the first entry
    KLibraryHandle library;
    KString secondText;
    bool unattended = false;
    std::atomic<int32_t> forcedCursor{-1};
    // The quiet period as its start on the 32-bit clock, so a wrap inside it cannot stretch it.
    uint32_t quietStart = 0;
    bool quietActive = false;
    KForceExecuteEventsThread forceExecuteThread;
    // What the controls ask of the window layer, installed for the manager's lifetime.
    std::unique_ptr<KControlServices> controlServices;
    KControlServices* previousServices = nullptr;
};

// [any thread] The global window manager, or null.
KWindows* KGetWindows();
// [user-interface] Sets the global window manager (a loaded library adopting its host's).
void KSetWindows(KWindows* windows);
// [user-interface] Forced cursor -1, then RefreshHover of the global window manager.
void ResetAfterModal();

// [user-interface] While a modal window runs, the pointer's forced cursor is set aside and the
// control under the pointer re-evaluated before and after.
class KPointerTrackingScope
{
public:
    KPointerTrackingScope()
    {
        if (KWindows* windows = KGetWindows())
        {
            saved = windows->GetForcedCursor();
            windows->SetForcedCursor(-1);
            windows->RefreshHover();
        }
    }
    ~KPointerTrackingScope()
    {
        if (KWindows* windows = KGetWindows())
        {
            windows->SetForcedCursor(saved);
            windows->RefreshHover();
        }
    }
    KPointerTrackingScope(const KPointerTrackingScope&) = delete;
    KPointerTrackingScope& operator=(const KPointerTrackingScope&) = delete;

private:
    int32_t saved = -1;
};

// The module of a program with windows: it makes and deletes the global window manager.
class KWindowsModule : public KModule
{
public:
    KWindowsModule() = default;
    // Deletes the window manager when this module made it.
    ~KWindowsModule() override;

    void DLLLoaded(KLibraryHandle& library) override;
    // KModule's, then the three window services.
    void Initialize() override;
    virtual int32_t QueryWindowService(intptr_t /*argument*/) { return 0; }
    virtual void NotifyWindowService(intptr_t /*argument*/) {}

    // The text of the documentation file "<name>.txt" in the documentation folder of the shared
    // data folder; empty when there is none or the name is not a plain file name (no folders,
    // no "..", no leading "."), so a name cannot reach outside that folder.
    KString LoadDocumentation(const KString& name);

    bool OwnsWindowManager() const { return ownsWindowManager; }
    void SetOwnsWindowManager(bool owns) { ownsWindowManager = owns; }

    // What the window services raise until the style registry exists.
    static int32_t ServiceConfiguration(KModule* module, void* record);

private:
    bool ownsWindowManager = false;
};

// The argument record that hands a window manager to a loaded library: the manager first, three
// empty values after it.
struct KWindowsNotification
{
    static void Set(KPluginCallArgs& args, KWindows* windows);
};

// [user-interface] KWindows::CreateGlobal on the global module (a KWindowsModule) with no style
// and no window system; false when that fails or the module is not a window module.
bool InitializeKWindows();

// The path of the global configuration: the module's own data folder and "GlobalConfiguration.xml".
KString KGlobalConfigurationFileName();
