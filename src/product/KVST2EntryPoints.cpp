// The library's VST 2.4 entries and the exports both roads share: the framework's library
// initialisation and the equalizer effect's interface function. Only the names in KOrvanta.map
// leave the library; nothing may throw across any of them.
#include <cstdint>

#include "core/KException.h"
#include "equalizer/KEqualizerAudioEffectPlugin.h"
#include "io/KModule.h"
#include "platform/vst2/KVST2Abi.h"
#include "plugin/KPlugin.h"
#include "plugin/vst2/KAudioPluginVSTAdapter.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "ui/window/KWindowsEditorHost.h"

#define KORVANTA_EXPORT extern "C" __attribute__((visibility("default")))

KORVANTA_EXPORT intptr_t KEqualizerAudioEffectPluginInterface(KPlugin* effect, int32_t operation,
                                                              KPluginCallArgs* args);

namespace
{

// [host set-up] Builds the VST 2.4 adapter over a new product host; none when it cannot be made.
KVst2::AEffect* KCreateVst2Plugin(KVst2::audioMasterCallback host)
{
    KVst2::AEffect* result = nullptr;
    K_GUARD_BEGIN
    KEnsureModule();
    // Counted from the start, so that an instance closing on another thread cannot release the
    // module while this one is being built.
    KModuleInstanceHold hold(KModuleRoadVST2);
    KWindowsEditorHost::Install();
    KAudioPlugin* plugin = KCreateProductHost(&KEqualizerAudioEffectPluginInterface);
    KAudioPluginVSTAdapter* adapter = nullptr;
    try
    {
        adapter = new KAudioPluginVSTAdapter(host, plugin);
    }
    catch (...)
    {
        delete plugin;
        throw;
    }
    if (adapter == nullptr)
        KRaise(KString("Error creating Vst plugin object."));
    result = adapter->getAeffect();
    K_GUARD_END("VST Plugin main")
    return result;
}

// [host set-up] Both VST 2.4 entries: asks the host's version first.
KVst2::AEffect* EnterVst2(KVst2::audioMasterCallback host) noexcept
{
    if (host == nullptr)
        return nullptr;
    // A host that answers 0 cannot serve VST 2 plug-ins.
    KVst2::VstIntPtr version = 0;
    try
    {
        version = host(nullptr, KVst2::audioMasterVersion, 0, 0, nullptr, 0.0f);
    }
    catch (...)
    {
        return nullptr;
    }
    if (version == 0)
        return nullptr;
    return KCreateVst2Plugin(host);
}

}  // namespace

// [host set-up] The VST 2.4 entry.
KORVANTA_EXPORT KVst2::AEffect* VSTPluginMain(KVst2::audioMasterCallback host) { return EnterVst2(host); }

// [host set-up] The same entry under the legacy name that some Linux hosts ask for first. C++ cannot
// define a function called main with this signature, so the symbol name is given to the assembler.
KORVANTA_EXPORT KVst2::AEffect* KVst2LegacyMain(KVst2::audioMasterCallback host) __asm__("main");
KVst2::AEffect* KVst2LegacyMain(KVst2::audioMasterCallback host) { return EnterVst2(host); }

// [host set-up] Kept for hosts that look for them; there is nothing to do.
KORVANTA_EXPORT bool InitDll() { return true; }
KORVANTA_EXPORT bool ExitDll() { return true; }

// [any thread] A framework host that loaded this library hands over its memory functions and lock.
KORVANTA_EXPORT KModule* KLibraryDLLInitialize(const KLibraryInitRecord* record)
{
    return KGuarded("KLibraryDLLInitialize", static_cast<KModule*>(nullptr),
                    [&] { return KLibraryDLLInitializeCore(record); });
}

// [any thread] The equalizer effect's interface function: creates the effect when none is given,
// answers it for operation 7 and hands every other operation to its dispatcher.
KORVANTA_EXPORT intptr_t KEqualizerAudioEffectPluginInterface(KPlugin* effect, int32_t operation, KPluginCallArgs* args)
{
    // Operations 0 and 7 answer the effect itself: a failure must read as none, not as an address.
    const intptr_t neutral = operation == KPlugin::OpSetHost || operation == KPlugin::OpGetEffect ? 0 : -1;
    return KGuarded("KEqualizerAudioEffectPluginInterface", neutral,
                    [&] { return KEqualizerAudioEffectInterface(effect, operation, args); });
}
