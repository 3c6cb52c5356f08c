// KLibraryHandle: another dynamic library built on this framework, loaded by
// its owner. The handle finds the library's exports and calls the named
// services of the module object that the library's start-up export returned.
#pragma once

#include <cstdint>

#include "core/KObject.h"
#include "core/KString.h"

class KModule;

class KLibraryHandle : public KObject
{
public:
    KLibraryHandle() = default;
    explicit KLibraryHandle(const KString& name) : name(name) {}
    // Frees the library when a module handle is held.
    ~KLibraryHandle() override;
    KLibraryHandle(const KLibraryHandle&) = delete;
    KLibraryHandle& operator=(const KLibraryHandle&) = delete;

    // Raises "Dynamic link library has not been loaded." (code 0) without a module handle.
    void EnsureLoaded() const;
    // EnsureLoaded, then the export's address; null when the library has none.
    void* GetFunction(const KString& functionName) const;
    // EnsureLoaded; the library module's named-service call. Without a
    // service table raises "The library does not support Kelvane service access." (code 0).
    int32_t CallService(const KString& serviceName, void* record) const;

    // ---- the owner's side
    // Loads the library at an absolute path (never searched for) and takes it
    // as the handle's module; the name becomes the path. Raises "Dynamic link
    // library could not be loaded." with the loader's reason on failure.
    void Load(const KString& absolutePath);
    // Takes a library loaded elsewhere (freed with the handle).
    void Attach(void* libraryHandle) { moduleHandle = libraryHandle; }
    // Frees the library (when held) and forgets the service table.
    void Free() noexcept;

    KString GetName() const { return name; }
    void SetName(const KString& value) { name = value; }
    void* GetModuleHandle() const { return moduleHandle; }
    KModule* GetServiceTable() const { return serviceTable; }
    void SetServiceTable(KModule* module) { serviceTable = module; }

private:
    KString name;
    void* moduleHandle = nullptr;
    KModule* serviceTable = nullptr;
};
