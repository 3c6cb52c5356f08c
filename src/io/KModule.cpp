/*
 * Runs the life of the library's single module object, from attach through creation and resource
 * loading to release at unload. Plug-in instances come in through KAddModuleInstance and leave
 * through KRemoveModuleInstance; a framework host comes in through KLibraryDLLInitializeCore. Both
 * ways create the object under the module lock, publish it in one atomic pointer and then
 * initialise it. KGetModule reads that pointer without the lock. KLibraryDetach sets the detaching
 * flag before it releases the module, because the destructor reads that flag.
 */
#include "io/KModule.h"

#include <atomic>
#include <cstring>

#include "core/KEncoding.h"
#include "core/KException.h"
#include "io/KFile.h"
#include "io/KLibraryHandle.h"
#include "io/KMemoryStream.h"
#include "io/KStartup.h"
#include "platform/os/KOSCpu.h"
#include "platform/os/KOSFiles.h"
#include "platform/os/KOSLibrary.h"

namespace
{
std::atomic<KModule*> gModule{nullptr};
std::atomic<KModuleFactory> gFactory{nullptr};
std::atomic<bool> gDetaching{false};
const void* gLibraryInstance = nullptr;
KProcessorFeatures gFeatures;
std::atomic<bool> gFeaturesDetected{false};
int32_t gInstanceCounts[KModuleRoadCount] = {};  // guarded by the module lock

// Folds only ASCII A to Z, by adding 32 ('K', 75, becomes 'k', 107); other bytes must match
// exactly, so the locale plays no part. Neither pointer may be null.
bool SameNameNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        unsigned char x = static_cast<unsigned char>(*a);
        unsigned char y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y)
            return false;
        // The bytes are equal here, so a zero means both names ended together. For "ab" and "abc"
        // the third step compares 0 with 'c' and has already answered false.
        if (x == 0)
            return true;
    }
}

// The module's resources from the embedded block, not copied (the block lives as long as the library).
void LoadEmbeddedResources(KModule& module)
{
    const uint8_t* data = KGetEmbeddedResourceData();
    const int32_t size = KGetEmbeddedResourceSize();
    if (data == nullptr || size <= 0)
        return;
    KMemoryStream source;
    source.Attach(data, size);
    module.GetResources().LoadFromMemory(source);
}

void ReportFatal() noexcept
{
    KGuarded(KHere(), [] { KShowSystemWarning(KString("Fatal exception occured. Please contact the developer.")); });
}
}  // namespace

// ---------------------------------------------------------------- KModule

// The font library is started by the font engine when the first font is needed, not here: a
// plug-in that never shows its editor never loads it.
KModule::KModule() : documentationFolderName("Doc") {}

KModule::~KModule()
{
    K_GUARD_BEGIN
    // While the library unloads, the codecs may be gone already; their indexes go with them.
    if (!KIsDetaching())
        KEncoding::ClearIndexes();
    KDeleteTranslationDictionary();
    K_GUARD_END("KModule::KModule")
}

// The name comes first because the data-folder name and the pack file's path are both built from
// it. The file is tried only when the embedded block left the resources empty.
void KModule::Initialize()
{
    K_GUARD_BEGIN
    // A framework host may have named the module already.
    if (name.IsEmpty())
        name = KFile::NormalizePath(KString::FromUTF8(KOS::OwnLibraryPath()));
    LoadEmbeddedResources(*this);
    if (dataFolderName.IsEmpty())
        dataFolderName = KFile::GetFileTitle(name);
    if (resources.IsEmpty() && !name.IsEmpty())
    {
        // For a name "/plugins/Synth.so" this looks for "/plugins/Synth.krf".
        const KString packFile = KFile::RemoveExtension(name) + KString(".krf");
        if (KOS::FileExists(packFile.ToUTF8()))
            resources.LoadFile(packFile);
    }
    if (!HasRequiredResources())
        KReportMissingResources();
    K_GUARD_END("KModule::Initialize")
}

void KModule::DLLLoaded(KLibraryHandle& library)
{
    K_GUARD_BEGIN
    KLibraryInitRecord record;
    // The record lives only for this call, so the callee must copy what it wants to keep, as
    // KLibraryDLLInitializeCore does with the function table.
    record.memoryFunctions = KGetMemoryFunctions();
    record.globalLock = KGetGlobalLock();
    record.name = library.GetName();
    auto initialize = reinterpret_cast<KLibraryDLLInitializeFunction>(library.GetFunction("KLibraryDLLInitialize"));
    if (initialize != nullptr)
        library.SetServiceTable(initialize(&record));
    K_GUARD_END("KModule::DLLLoaded")
}

// Hands back the service's own result, so a service that returns -1 looks the same to the caller
// as an unknown name.
int32_t KModule::CallService(const char* serviceName, void* record)
{
    if (serviceName == nullptr)
        return -1;
    // Registering plug-ins would load libraries named at run time: not offered.
    if (SameNameNoCase(serviceName, "KRegisterAllPlugins"))
        return -1;
    for (int32_t i = 0; i < serviceCount; ++i)
        if (SameNameNoCase(services[i].name, serviceName))
            return services[i].function(this, record);
    return -1;
}

int32_t KModule::CallService(const KString& serviceName, void* record)
{
    return CallService(serviceName.ToUTF8().c_str(), record);
}

bool KModule::AddService(const char* serviceName, KModuleService function)
{
    // 63 characters plus the terminating zero just fill the 64-byte name array, which makes the
    // strcpy below fit; 64 characters are refused.
    if (serviceName == nullptr || function == nullptr || std::strlen(serviceName) > MaxServiceNameLength)
        return false;
    // Looking for the name first lets a full table still replace an existing service, and keeps
    // names unique without regard to case, so CallService has at most one match.
    for (int32_t i = 0; i < serviceCount; ++i)
    {
        if (SameNameNoCase(services[i].name, serviceName))
        {
            services[i].function = function;
            return true;
        }
    }
    if (serviceCount >= MaxServices)
        return false;
    Service& entry = services[serviceCount++];
    std::strcpy(entry.name, serviceName);
    entry.function = function;
    return true;
}

bool KModule::HasRequiredResources()
{
    return resources.FindResource(KString("kstyle")) != nullptr &&
           resources.FindResource(KString("kpresets")) != nullptr;
}

void KReportMissingResources()
{
    KShowSystemWarning(KTranslate(KString("Could not load required resources. The software hasn't been installed "
                                          "correctly. Please reinstall the software and contact our support if it "
                                          "won't help.")));
}

bool KModule::LoadBuiltInPack(const KString& packName, KResourcePack& pack)
{
    // The module's resources, and the read positions of their streams, are shared by
    // every instance; instances are created on any host thread.
    static KLock readLock;
    KScopedLock hold(readLock);
    KResource* entry = resources.FindResource(packName);
    if (entry == nullptr)
        return false;
    if (entry->IsCompressed())
    {
        KStream& source = entry->OpenStream();
        pack.Load(source);
        // The zlib stream belongs to the shared entry and outlives this call, so it is ended here,
        // still under readLock, before another caller of this method can open the entry.
        entry->GetZlibStream().End();
    }
    else
    {
        pack.LoadFromMemory(entry->GetMemoryStream());
    }
    return true;
}

// ---------------------------------------------------------------- the global module

KModule* KGetModule() { return gModule.load(std::memory_order_acquire); }

KLock& KGetModuleLock()
{
    static KLock lock;
    return lock;
}

KModuleFactory KSetModuleFactory(KModuleFactory factory) { return gFactory.exchange(factory); }

void KCreateModuleInstance()
{
    K_GUARD_BEGIN
    KModuleFactory factory = gFactory.load();
    KModule* module = factory != nullptr ? factory() : new KModule;
    if (module == nullptr)
        return;
    gModule.store(module, std::memory_order_release);
    // When the attach step never ran, the address of KGetModule stands in: it too lies inside this
    // library.
    module->SetInstance(gLibraryInstance != nullptr ? gLibraryInstance : reinterpret_cast<const void*>(&KGetModule));
    K_GUARD_END("KCreateModuleInstance")
}

void KReleaseModuleInstance()
{
    // The global is cleared before the object dies, so KGetModule answers null while the
    // destructor runs, and a second call gets null, whose deletion does nothing.
    KModule* module = gModule.exchange(nullptr, std::memory_order_acq_rel);
    delete module;
}

void KLoadGlobalResources()
{
    K_GUARD_BEGIN
    if (KModule* module = KGetModule())
        LoadEmbeddedResources(*module);
    K_GUARD_END("KLoadGlobalResources")
}

void KEnsureModule()
{
    KScopedLock lock(KGetModuleLock());
    if (KGetModule() != nullptr)
        return;
    KCreateModuleInstance();
    KLoadGlobalResources();
    if (KModule* module = KGetModule())
        module->Initialize();
}

KModule* KLibraryDLLInitializeCore(const KLibraryInitRecord* record)
{
    // A table without its three working entries would fail at the first allocation.
    if (record == nullptr || record->memoryFunctions.Allocate == nullptr || record->memoryFunctions.Free == nullptr ||
        record->memoryFunctions.Reallocate == nullptr)
        return nullptr;
    KGetMemoryFunctions() = record->memoryFunctions;
    // The two hooks may be null in the record, unlike the three entries checked above; an empty
    // slot gets the default hook.
    if (KGetMemoryFunctions().FirstHook == nullptr)
        KGetMemoryFunctions().FirstHook = &KDefaultMemoryHook;
    if (KGetMemoryFunctions().SecondHook == nullptr)
        KGetMemoryFunctions().SecondHook = &KDefaultMemoryHook;
    KSetGlobalLock(record->globalLock);
    // Exceptions are kept from crossing into the library that called the export: a KException ends
    // quietly in null, while other exceptions are reported first.
    try
    {
        KScopedLock lock(KGetModuleLock());
        if (KGetModule() == nullptr)
        {
            KCreateModuleInstance();
            KModule* module = KGetModule();
            if (module == nullptr)
                return nullptr;
            // Set before Initialize, which looks up the library's own path only for an empty name.
            // When the module already exists, the record's name is ignored.
            module->SetName(record->name);
            module->Initialize();
        }
        return KGetModule();
    }
    catch (const KException&)
    {
    }
    catch (...)
    {
        KReportGuardFailure("KLibraryDLLInitialize");
    }
    return nullptr;
}

// ---------------------------------------------------------------- instance counting

void KAddModuleInstance(int32_t road)
{
    if (road < 0 || road >= KModuleRoadCount)
        KRaise("Invalid argument.", KException::BadArgument);
    // KEnsureModule takes this same lock again on the same thread, so KLock has to be re-entrant.
    // Holding it across both steps keeps KRemoveModuleInstance from releasing the module before
    // the new instance is counted.
    KScopedLock lock(KGetModuleLock());
    KEnsureModule();
    ++gInstanceCounts[road];
}

void KRemoveModuleInstance(int32_t road)
{
    if (road < 0 || road >= KModuleRoadCount)
        KRaise("Invalid argument.", KException::BadArgument);
    KScopedLock lock(KGetModuleLock());
    if (gInstanceCounts[road] > 0)
        --gInstanceCounts[road];
    // Counts {1, 1} become {0, 1} when the VST2 instance goes, and the 1 keeps the module; when
    // the VST3 instance goes too, {0, 0} falls through to the release.
    for (int32_t count : gInstanceCounts)
        if (count > 0)
            return;
    KReleaseModuleInstance();
}

int32_t KGetModuleInstanceCount(int32_t road)
{
    if (road < 0 || road >= KModuleRoadCount)
        return 0;
    KScopedLock lock(KGetModuleLock());
    return gInstanceCounts[road];
}

// ---------------------------------------------------------------- attach and detach

const KProcessorFeatures& KGetProcessorFeatures()
{
    // A program that links the framework without the load hook still gets real flags.
    if (!gFeaturesDetected.load(std::memory_order_acquire))
        KDetectCPUFeatures();
    return gFeatures;
}

void KDetectCPUFeatures()
{
    static KLock detectLock;
    KScopedLock hold(detectLock);
    // Checked again under the lock, since another thread may have finished while this one waited;
    // the lock already orders the two, so relaxed is enough.
    if (gFeaturesDetected.load(std::memory_order_relaxed))
        return;
    const KOS::CpuFeatures f = KOS::DetectCpuFeatures();
    gFeatures.sse = f.sse;
    gFeatures.sse2 = f.sse2;
    gFeatures.sse3 = f.sse3;
    gFeatures.ssse3 = f.ssse3;
    gFeatures.sse41 = f.sse41;
    gFeatures.sse42 = f.sse42;
    gFeaturesDetected.store(true, std::memory_order_release);
}

const void* KGetLibraryInstance() { return gLibraryInstance; }

bool KIsDetaching() { return gDetaching.load(std::memory_order_acquire); }

bool KLibraryAttach()
{
    try
    {
        KDetectCPUFeatures();
        // Built now, so that it outlives the detach step that may still release the module.
        (void)KGetModuleLock();
        gLibraryInstance = reinterpret_cast<const void*>(&KLibraryAttach);
        return true;
    }
    catch (...)
    {
        ReportFatal();
        return false;
    }
}

void KLibraryDetach()
{
    // Set before the release, so that the module's destructor leaves the codec indexes alone; in
    // the other order it would try to clear them during unload.
    gDetaching.store(true, std::memory_order_release);
    try
    {
        KGuarded("KCreateModuleInstance", [] { KReleaseModuleInstance(); });
    }
    catch (...)
    {
        ReportFatal();
    }
}
