#include "ui/window/KWindows.h"

#include "core/KControlInvalidator.h"
#include "core/KException.h"
#include "io/KFile.h"
#include "io/KStdFileStream.h"
#include "plugin/KPlugin.h"
#include "ui/controls/KControl.h"
#include "ui/window/KRenderer.h"
#include "ui/window/KWindowSystemMSWindows.h"
#include "ui/window/KWindowsControlServices.h"
#include "ui/window/KXmlLoader.h"
#include "ui/window/style/KPlainStyle.h"
#include "ui/window/style/KStyle.h"

namespace
{
std::atomic<KWindows*> gWindows{nullptr};
std::atomic<KWindows::HoverRefresh> gHoverRefresh{nullptr};
// The manager that runs the invalidator thread (the global one, once it is stored).
std::atomic<KWindows*> gInvalidatorOwner{nullptr};

// The invalidator thread's wake hook: it asks the window manager for forced execution.
void WakeFromInvalidator()
{
    if (KWindows* windows = gInvalidatorOwner.load())
        windows->RequestEventProcessing();
}
}  // namespace

KWindows* KGetWindows() { return gWindows.load(); }

void KSetWindows(KWindows* windows) { gWindows.store(windows); }

// ---------------------------------------------------------------- the force-execute thread

KWindows::KForceExecuteEventsThread::~KForceExecuteEventsThread() { StopAndWait(); }

int32_t KWindows::KForceExecuteEventsThread::Thread()
{
    while (!IsStopRequested())
    {
        if (AreEventsPending())
        {
            KWindows* manager = windowManager.load();
            if (manager != nullptr && manager->GetWindowSystem() != nullptr)
                manager->GetWindowSystem()->WakeGUI();
            // A request between the wake and this clear is lost harmlessly: the user-interface
            // thread was just woken and runs the whole queue.
            eventsPending.store(false, std::memory_order_release);
        }
        WaitForWakeUp(PollMilliseconds);
    }
    return 0;
}

// ---------------------------------------------------------------- the window manager

KWindows::KWindows(KWindowsModule* ownerModule, KStyle* style, KWindowSystem* system) : owner(ownerModule)
{
    try
    {
        Build(style, system);
    }
    catch (...)
    {
        Release();
        throw;
    }
}

void KWindows::Build(KStyle* style, KWindowSystem* system)
{
    // Take both before anything can raise, so a failure deletes what was handed over.
    windowSystem = system;
    defaultStyle = style;
    if (windowSystem == nullptr)
        windowSystem = new KWindowSystemMSWindows();
    windowSystem->RegisterWindowClass(this);
    previousServices = &KGetControlServices();
    controlServices = std::make_unique<KWindowsControlServices>(windowSystem, this);
    KSetControlServices(controlServices.get());
    // Descriptions loaded from now on build their child controls and layouts.
    KControl::KXmlLoader::Install();

    // Until the textured style packs exist, a manager given no style paints with the plain one.
    if (defaultStyle == nullptr)
    {
        defaultStyle = new KPlainStyle();
        defaultStyle->SetRenderer(new KRenderer_KBitmap());
    }
    defaultStyle->ReadDefinition(this);

    KControlInvalidatorThread& invalidator = KControlInvalidatorThread::Global();
    gInvalidatorOwner.store(this);
    KControlInvalidatorThread::SetWakeHook(&WakeFromInvalidator);
    invalidator.Start();
    invalidator.SetPriority(KThread::Idle);

    forceExecuteThread.SetWindowManager(this);
    forceExecuteThread.SetPriority(KThread::Low);
    forceExecuteThread.Start();
    quietActive = false;
}

void KWindows::RestoreServices() noexcept
{
    if (controlServices != nullptr && &KGetControlServices() == controlServices.get())
        KSetControlServices(previousServices);
    controlServices.reset();
}

void KWindows::StopThreads() noexcept
{
    KGuarded("Destroying invalidator thread", [] {
        KControlInvalidatorThread& invalidator = KControlInvalidatorThread::Global();
        invalidator.StopAndWait();
    });
    KGuarded("Destroying force execute thread", [this] { forceExecuteThread.StopAndWait(); });
}

void KWindows::Release() noexcept
{
    StopThreads();
    KWindows* self = this;
    gInvalidatorOwner.compare_exchange_strong(self, nullptr);
    RestoreServices();
    delete defaultStyle;
    defaultStyle = nullptr;
    delete windowSystem;
    windowSystem = nullptr;
}

KWindows::~KWindows()
{
    Release();
    forceExecuteThread.SetWindowManager(nullptr);
    if (gWindows.load() == this)
        gWindows.store(nullptr);
}

void KWindows::CreateGlobal(KWindowsModule* module, KStyle* style, KWindowSystem* system)
{
    if (gWindows.load() != nullptr)
    {
        // The caller handed them over: they are not needed.
        delete style;
        delete system;
        return;
    }
    KWindows* windows = new KWindows(module, style, system);
    gWindows.store(windows);
    if (module != nullptr)
        module->SetOwnsWindowManager(true);
}

void KWindows::StartQuietPeriod()
{
    quietStart = windowSystem != nullptr ? windowSystem->GetTime() : 0;
    quietActive = true;
}

bool KWindows::IsQuietPeriodOver()
{
    if (!quietActive)
        return true;
    const uint32_t now = windowSystem != nullptr ? windowSystem->GetTime() : 0;
    // Unsigned difference: a wrap of the 32-bit clock inside the period cannot stretch it.
    if (uint32_t(now - quietStart) < QuietMilliseconds)
        return false;
    quietActive = false;
    return true;
}

void KWindows::RefreshHover()
{
    if (windowSystem == nullptr)
        return;
    // The control's own re-evaluation of the control under the pointer comes with the hover
    // dispatch, which installs it here.
    if (KControl* control = windowSystem->GetForegroundControl())
        if (HoverRefresh refresh = gHoverRefresh.load())
            refresh(control);
}

KWindows::HoverRefresh KWindows::SetHoverRefresh(HoverRefresh refresh) { return gHoverRefresh.exchange(refresh); }

void KWindows::AddRootWindow(KControl* window)
{
    KScopedLock hold(rootWindowsLock);
    rootWindows.Add(window);
}

void KWindows::RemoveRootWindow(KControl* window)
{
    KScopedLock hold(rootWindowsLock);
    for (int32_t i = rootWindows.Count() - 1; i >= 0; --i)
        if (rootWindows[i] == window)
            rootWindows.RemoveAt(i);
}

int32_t KWindows::GetRootWindowCount() const
{
    KScopedLock hold(rootWindowsLock);
    return rootWindows.Count();
}

KControl* KWindows::GetFirstRootWindow() const
{
    KScopedLock hold(rootWindowsLock);
    return rootWindows.Count() > 0 ? rootWindows[0] : nullptr;
}

std::vector<KControl*> KWindows::GetRootWindows() const
{
    KScopedLock hold(rootWindowsLock);
    std::vector<KControl*> copy;
    copy.reserve(size_t(rootWindows.Count()));
    for (int32_t i = 0; i < rootWindows.Count(); ++i)
        copy.push_back(rootWindows[i]);
    return copy;
}

void ResetAfterModal()
{
    if (KWindows* windows = KGetWindows())
    {
        windows->SetForcedCursor(-1);
        windows->RefreshHover();
    }
}

// ---------------------------------------------------------------- the module

KWindowsModule::~KWindowsModule()
{
    if (ownsWindowManager)
    {
        ownsWindowManager = false;
        KWindows* windows = gWindows.load();
        if (windows != nullptr && windows->GetOwner() == this)
            delete windows;
        gWindows.store(nullptr);
    }
}

int32_t KWindowsModule::ServiceConfiguration(KModule*, void* record)
{
    // A library loaded by a framework host adopts the host's window manager.
    auto* args = static_cast<KPluginCallArgs*>(record);
    if (args == nullptr)
        return -1;
    KWindows* windows = reinterpret_cast<KWindows*>(args->GetValue(0));
    if (windows == nullptr)
        return -1;
    gWindows.store(windows);
    return 0;
}

namespace
{
// The style hooks of this library: no style is created from a name and none is registered.
int32_t CreateStyleHook(const KString&) { return 0; }
void RegisterStyleHook(bool) {}

// Slot 0: an 8-bit style name, or none (read as the empty name).
int32_t ServiceCreateStyle(KModule*, void* record)
{
    auto* args = static_cast<KPluginCallArgs*>(record);
    const char* text = args != nullptr ? args->GetPointer<const char>(0) : nullptr;
    return CreateStyleHook(text != nullptr ? KString::FromUTF8(std::string(text)) : KString());
}

int32_t ServiceRegisterStyle(KModule*, void* record)
{
    auto* args = static_cast<KPluginCallArgs*>(record);
    RegisterStyleHook(args != nullptr && args->GetKind(0) != KPluginCallArgs::KindEmpty);
    return 0;
}
}  // namespace

void KWindowsModule::Initialize()
{
    KModule::Initialize();
    AddService("KWindowsConfiguration", &KWindowsModule::ServiceConfiguration);
    AddService("KWindowsCreateStyle", &ServiceCreateStyle);
    AddService("KWindowsRegisterStyle", &ServiceRegisterStyle);
}

void KWindowsModule::DLLLoaded(KLibraryHandle& loaded)
{
    KModule::DLLLoaded(loaded);
    KGuarded("KWindowsModule::DLLLoaded", [&] {
        KWindows* windows = gWindows.load();
        if (windows == nullptr)
            return;
        KPluginCallArgs args;
        KWindowsNotification::Set(args, windows);
        loaded.CallService(KString("KWindowsConfiguration"), &args);
    });
}

void KWindowsNotification::Set(KPluginCallArgs& args, KWindows* windows)
{
    args.Clear();
    args.SetPointer(0, windows);
}

namespace
{
bool IsPlainFileName(const KString& name)
{
    if (name.IsEmpty() || name[0] == u'.')
        return false;
    for (int i = 0; i < name.Length(); ++i)
        if (name[i] == u'/' || name[i] == u'\\' || name[i] == 0)
            return false;
    return true;
}
}  // namespace

KString KWindowsModule::LoadDocumentation(const KString& name)
{
    return KGuarded("KModule::LoadDocumentation", KString(), [&] {
        if (!IsPlainFileName(name))
            return KString();
        KString file = name;
        file += ".txt";
        const KString folder = KFile::JoinPath(KFile::GetSystemPath(KFile::Data), GetDocumentationFolderName());
        // A missing file fails to open: the guard answers the empty text.
        KStdFileStream stream(KFile::JoinPath(folder, file), KStdFileStream::ReadOnly);
        return stream.ReadText(true);
    });
}

bool InitializeKWindows()
{
    return KGuarded("InitializeKWindows", false, [] {
        auto* module = dynamic_cast<KWindowsModule*>(KGetModule());
        if (module == nullptr)
            return false;
        KWindows::CreateGlobal(module, nullptr, nullptr);
        return true;
    });
}

KString KGlobalConfigurationFileName()
{
    KString folder = KFile::GetSystemPath(KFile::UserData);
    if (KModule* module = KGetModule())
        if (module->GetDataFolderName().Length() > 0)
            folder = KFile::JoinPath(folder, module->GetDataFolderName());
    return KFile::JoinPath(folder, "GlobalConfiguration.xml");
}
