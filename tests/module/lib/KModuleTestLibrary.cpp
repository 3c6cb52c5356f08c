// A small library built from the framework like the plug-in, which the module
// tests load and unload: it exports the framework-library entry and a few
// probes into its own copy of the framework's static objects and module.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/KException.h"
#include "graphics/KStaticGraphics.h"
#include "io/KFormSubmission.h"
#include "io/KModule.h"
#include "io/KNetWorker.h"
#include "io/KResourcePack.h"
#include "io/KStartup.h"

#define KTESTLIB_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
// Answers the integer the record points at, plus one.
int32_t Echo(KModule*, void* record) { return record != nullptr ? *static_cast<int32_t*>(record) + 1 : -2; }

KModule* CreateTestModule()
{
    KModule* module = new KModule;
    module->AddService("KTestEcho", &Echo);
    return module;
}

void InstallFactory() { KSetModuleFactory(&CreateTestModule); }

int32_t CopyOut(const std::string& text, char* buffer, int32_t size)
{
    if (buffer == nullptr || size <= 0)
        return -1;
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return static_cast<int32_t>(text.size());
}
}  // namespace

KTESTLIB_EXPORT KModule* KLibraryDLLInitialize(const KLibraryInitRecord* record)
{
    InstallFactory();
    return KLibraryDLLInitializeCore(record);
}

// The load steps, one per line.
KTESTLIB_EXPORT int32_t KTestLibStartupLog(char* buffer, int32_t size)
{
    std::string text;
    for (int32_t i = 0; i < KGetStartupLogCount(); ++i)
    {
        text += KGetStartupLogEntry(i);
        text += '\n';
    }
    return CopyOut(text, buffer, size);
}

KTESTLIB_EXPORT void KTestLibSetTraceSink(KStartupTraceSink sink) { KSetStartupTraceSink(sink); }

// A plug-in instance of a road begins or ends; 0, or -1 when that raised.
KTESTLIB_EXPORT int32_t KTestLibAddInstance(int32_t road)
{
    InstallFactory();
    return KGuarded("KTestLibAddInstance", -1, [road] {
        KAddModuleInstance(road);
        return 0;
    });
}

KTESTLIB_EXPORT int32_t KTestLibRemoveInstance(int32_t road)
{
    return KGuarded("KTestLibRemoveInstance", -1, [road] {
        KRemoveModuleInstance(road);
        return 0;
    });
}

KTESTLIB_EXPORT int32_t KTestLibHasModule() { return KGetModule() != nullptr ? 1 : 0; }

KTESTLIB_EXPORT const void* KTestLibModuleAddress() { return KGetModule(); }

// The module's name and data-folder name; -1 without a module.
KTESTLIB_EXPORT int32_t KTestLibModuleName(char* buffer, int32_t size)
{
    KModule* module = KGetModule();
    return module != nullptr ? CopyOut(module->GetName().ToUTF8(), buffer, size) : -1;
}

KTESTLIB_EXPORT int32_t KTestLibDataFolderName(char* buffer, int32_t size)
{
    KModule* module = KGetModule();
    return module != nullptr ? CopyOut(module->GetDataFolderName().ToUTF8(), buffer, size) : -1;
}

// The number of resources of a built-in pack of the module; -1 when it has no such pack.
KTESTLIB_EXPORT int32_t KTestLibBuiltInPackCount(const char* name)
{
    return KGuarded("KTestLibBuiltInPackCount", -1, [name] {
        KModule* module = KGetModule();
        KResourcePack pack;
        if (module == nullptr || !module->LoadBuiltInPack(KString::FromUTF8(name), pack))
            return -1;
        return pack.GetResourceCount();
    });
}

KTESTLIB_EXPORT double KTestLibReferenceFrequency() { return KGetReferenceFrequency(); }

KTESTLIB_EXPORT int32_t KTestLibIsDetaching() { return KIsDetaching() ? 1 : 0; }

// Posts a note to url on the library's network worker, as a form window of the library would;
// the request runs until the server answers or the worker stops. 0, or -1 when the worker has
// stopped.
KTESTLIB_EXPORT int32_t KTestLibStartSubmission(const char* url)
{
    const KString target = KString::FromUTF8(url);
    return KGetNetWorker().Post([target](const std::atomic<bool>& stop) {
        KSubmissionOptions options;
        options.cancel = &stop;
        KGuarded("KTestLibStartSubmission", [&] {
            KSubmitNote(target, KString("KOrvanta (prog)"), KString("1"), KString("hello"), KString(), options);
        });
    })
               ? 0
               : -1;
}

KTESTLIB_EXPORT int32_t KTestLibNetWorkerRunning() { return KGetNetWorker().HasThread() ? 1 : 0; }

// The palette word at an index, which also links the graphics layer's static objects in.
KTESTLIB_EXPORT uint32_t KTestLibPaletteColor(int32_t index)
{
    (void)KGetStaticBitmapArray();
    return index >= 0 && index < KGraphPaletteSize ? KGetGraphPalette()[index] : 0;
}
