// KModule: the library's one module object, created lazily by the first
// plug-in instance (KEnsureModule) and deleted when the last one ends or the
// library is unloaded. It owns the library's name, its data-folder name, its
// built-in resource pack and its table of named services.
//
// Also: the process-attach and detach steps of the library, the processor
// features read by the signal kernels, and the instance counting of the host
// adapters (always changed under the module lock).
#pragma once

#include <cstdint>

#include "core/KLock.h"
#include "core/KMemory.h"
#include "core/KObject.h"
#include "core/KString.h"
#include "io/KConsoleStream.h"
#include "io/KResourcePack.h"

class KLibraryHandle;
class KModule;

// A named service: (module, argument record) -> result.
using KModuleService = int32_t (*)(KModule* module, void* record);

// What a framework host hands a framework library it loaded.
struct KLibraryInitRecord
{
    KMemoryFunctions memoryFunctions;  // five entries
    KSynchronizer* globalLock = nullptr;
    KString name;
};

class KModule : public KObject
{
public:
    static constexpr int32_t MaxServices = 64;
    static constexpr int32_t MaxServiceNameLength = 63;

    // [host set-up] Under the module lock. Empty name, data-folder name and resources;
    // documentation folder "Doc".
    KModule();
    // [any thread] Under the module lock, or at unload. Empties the codec indexes, deletes the
    // translation dictionary.
    ~KModule() override;
    KModule(const KModule&) = delete;
    KModule& operator=(const KModule&) = delete;

    // [host set-up] A framework library was loaded: calls its "KLibraryDLLInitialize" with
    // this library's memory functions, global lock and the library's name,
    // and keeps the module it returns in the handle. Guarded.
    virtual void DLLLoaded(KLibraryHandle& library);
    // [host set-up] Called once after construction: name (the library's normalised path,
    // unless already set), built-in resources, data-folder name (the file
    // title), and a "krf" file next to the library when no resources came. Guarded.
    virtual void Initialize();

    // "KRegisterAllPlugins" (any case) is not supported: -1, nothing is loaded.
    // Any other name is looked up without regard to case; -1 when unknown.
    int32_t CallService(const KString& serviceName, void* record);
    int32_t CallService(const char* serviceName, void* record);
    // Adds or replaces a service; false when the table is full or the name too long.
    bool AddService(const char* serviceName, KModuleService function);
    int32_t GetServiceCount() const { return serviceCount; }

    KString GetName() const { return name; }
    void SetName(const KString& value) { name = value; }
    KString GetDataFolderName() const { return dataFolderName; }
    void SetDataFolderName(const KString& value) { dataFolderName = value; }
    KString GetDocumentationFolderName() const { return documentationFolderName; }
    void SetDocumentationFolderName(const KString& value) { documentationFolderName = value; }
    KResourcePack& GetResources() { return resources; }
    KConsoleStream& GetConsole() { return console; }
    const void* GetInstance() const { return instance; }
    void SetInstance(const void* value) { instance = value; }

    // True when the resources hold the built-in style pack "kstyle" and presets "kpresets".
    bool HasRequiredResources();

    // [any thread] Loads a pack stored in the module's resources (the style "kstyle") from
    // memory into pack. False when there is no such entry.
    bool LoadBuiltInPack(const KString& packName, KResourcePack& pack);

protected:
    struct Service
    {
        char name[MaxServiceNameLength + 1];
        KModuleService function;
    };

    KString name;
    KString dataFolderName;
    KResourcePack resources;
    Service services[MaxServices] = {};
    int32_t serviceCount = 0;
    KConsoleStream console;
    KString documentationFolderName;
    const void* instance = nullptr;
};

// ---------------------------------------------------------------- the global module

// [any thread] The module, or null while there is none.
KModule* KGetModule();
// [host set-up] Creates and initialises the module unless it exists (under the module lock).
void KEnsureModule();
// [host set-up] Under the module lock: creates the module (through the factory), stores it and
// sets its instance. Guarded.
void KCreateModuleInstance();
// [any thread] Under the module lock, or at unload: deletes the module and clears the global;
// nothing when there is none.
void KReleaseModuleInstance();
// [host set-up] Under the module lock: loads the module's resources from the embedded resource
// block, when one is registered. Guarded.
void KLoadGlobalResources();
// Tells the user that the built-in resources are missing (a system warning:
// standard error when no editor can show it).
void KReportMissingResources();
// [any thread] The core of the exported "KLibraryDLLInitialize": takes the host's memory
// functions and global lock, creates the module unless it exists (named after
// the record), and returns it; null on failure. A record whose allocate, free
// or reallocate entry is missing changes nothing and answers null.
KModule* KLibraryDLLInitializeCore(const KLibraryInitRecord* record);
// The signature of that export.
using KLibraryDLLInitializeFunction = KModule* (*)(const KLibraryInitRecord* record);

// [any thread] The lock of KEnsureModule; the adapters' instance counters change under it.
KLock& KGetModuleLock();

// [host set-up] What KCreateModuleInstance creates: the product installs its module class
// before the first instance (null puts the plain KModule back). Returns the previous one.
using KModuleFactory = KModule* (*)();
KModuleFactory KSetModuleFactory(KModuleFactory factory);

// ---------------------------------------------------------------- instance counting

// The host roads whose instances keep the module alive.
enum KModuleRoad : int32_t
{
    KModuleRoadVST2 = 0,
    KModuleRoadVST3 = 1,
    KModuleRoadCount = 2,
};
// [host set-up] Under the module lock: ensures the module, then counts one instance of the road.
void KAddModuleInstance(int32_t road);
// [any thread] Under the module lock: one instance fewer (the host's last reference to an instance
// may go on any thread); when no road has any left, the module is released.
void KRemoveModuleInstance(int32_t road);
int32_t KGetModuleInstanceCount(int32_t road);  // [any thread] under the module lock

// ---------------------------------------------------------------- process attach and detach

// The six processor-feature flags, set at process attach.
struct KProcessorFeatures
{
    bool sse = false;
    bool sse2 = false;
    bool sse3 = false;
    bool ssse3 = false;
    bool sse41 = false;
    bool sse42 = false;
};
const KProcessorFeatures& KGetProcessorFeatures();  // [any thread]
// [any thread] Reads the processor's features into the flags, once, under a lock of its own.
void KDetectCPUFeatures();

// [any thread] The library's instance (an address inside the loaded library), set at process attach.
const void* KGetLibraryInstance();

// [any thread] Set once when the library is being unloaded; never cleared.
bool KIsDetaching();

// [host set-up] The process attach step: processor features, library instance. Never raises;
// a failure is reported as "Fatal exception occured. Please contact the
// developer." and answers false.
bool KLibraryAttach();
// [host set-up] The process detach step: sets the detaching flag, releases the module.
void KLibraryDetach();
