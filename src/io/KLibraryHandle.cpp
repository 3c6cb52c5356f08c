/*
 * Holds one dynamic library and, once its owner has set it, the service table through which
 * CallService reaches that library's module.
 */
#include "io/KLibraryHandle.h"

#include "core/KException.h"
#include "io/KModule.h"
#include "platform/os/KOSLibrary.h"

KLibraryHandle::~KLibraryHandle() { Free(); }

void KLibraryHandle::Free() noexcept
{
    if (moduleHandle != nullptr)
    {
        KOS::FreeLibrary(moduleHandle);
        moduleHandle = nullptr;
    }
    // Cleared even without a module handle; after Load the owner must set the table again before
    // CallService works.
    serviceTable = nullptr;
}

void KLibraryHandle::EnsureLoaded() const
{
    if (moduleHandle == nullptr)
        KRaise("Dynamic link library has not been loaded.");
}

void* KLibraryHandle::GetFunction(const KString& functionName) const
{
    EnsureLoaded();
    return KOS::FindSymbol(moduleHandle, functionName.ToUTF8());
}

int32_t KLibraryHandle::CallService(const KString& serviceName, void* record) const
{
    EnsureLoaded();
    if (serviceTable == nullptr)
        KRaise("The library does not support Kelvane service access.");
    return serviceTable->CallService(serviceName, record);
}

void KLibraryHandle::Load(const KString& absolutePath)
{
    // The new library is loaded before the held one is freed, so a failure leaves the handle as it
    // was.
    void* library = KOS::LoadLibrary(absolutePath.ToUTF8());
    if (library == nullptr)
    {
        KString message = KTranslate("Dynamic link library could not be loaded.");
        message.Append(" ");
        message.Append(KString::FromUTF8(KOS::LastLibraryError()));
        KRaiseUntranslated(message);
    }
    Free();
    moduleHandle = library;
    name = absolutePath;
}
