/*
 * Carries calls both ways between a host object and one effect: CallHost sends operations through
 * the interface function, and Callback brings the effect's requests back into HostDispatch.
 * KPluginSystem::Load runs a fixed sequence: attach, ask for the parameters, Prepare, then the
 * attached notice. A unique_ptr owns the new host until that sequence has passed, so a failing
 * step releases the effect through the host's destructor.
 */
#include "plugin/KPluginSystem.h"

#include <memory>

#include "core/KException.h"
#include "io/KLibraryHandle.h"

// ---------------------------------------------------------------- KPluginHost

KPluginHost::KPluginHost(KPluginInterfaceFunction function) : interfaceFunction(function) {}

KPluginHost::~KPluginHost()
{
    // The effect must be deleted before the library goes, because its code may live there. The
    // guard keeps a raise in the effect from leaving the destructor and skipping the delete below.
    KGuarded(KHere(), [&] { ReleasePlugin(); });
    delete library;
    library = nullptr;
}

bool KPluginHost::Attach() { return AttachPlugin(&KPluginHost::Callback); }

intptr_t KPluginHost::HostDispatch(int32_t request, KPluginCallArgs* args)
{
    const intptr_t slot0 = args ? args->GetValue(0) : 0;
    if (request == KPlugin::RequestHook0)
        return OnRequest0(slot0);
    if (request >= 1 && request <= NotificationCount)
    {
        // Requests count from 1 and slots from 0, so request 3 reaches notifications[2].
        Notification& notify = notifications[request - 1];
        if (notify)
            notify(*this, request == KPlugin::RequestNotify3 ? slot0 : 0);
        // A known request answers 0 even when no handler is set; -1 is left for requests outside
        // the range.
        return 0;
    }
    return -1;
}

intptr_t KPluginHost::CallHost(int32_t operation, KPluginCallArgs* args)
{
    // Without a plug-in the interface function would make a new effect that nobody owns.
    if (interfaceFunction == nullptr || plugin == nullptr)
        return -1;
    // Gives the effect an empty record to read when the caller passed none. It lives only for the
    // duration of this call.
    KPluginCallArgs none;
    return interfaceFunction(plugin, operation, args ? args : &none);
}

bool KPluginHost::AttachPlugin(KPluginHostCallback callback)
{
    // True means failure here, so a host without an interface function reports that it could not
    // attach.
    if (interfaceFunction == nullptr)
        return true;
    // Attaching again would overwrite the only pointer to the old effect, so that one is released
    // first.
    if (plugin != nullptr)
        ReleasePlugin();
    KPluginCallArgs args;
    // Callback casts slot 0 straight back to KPluginHost*, so the pointer has to go in as exactly
    // that type, not as a derived one.
    args.SetPointer(0, static_cast<KPluginHost*>(this));
    args.SetValue(1, reinterpret_cast<intptr_t>(callback));
    args.SetValue(2, 0);
    args.SetValue(3, 0);
    plugin = reinterpret_cast<KPlugin*>(interfaceFunction(nullptr, KPlugin::OpSetHost, &args));
    return plugin == nullptr;
}

void KPluginHost::ReleasePlugin()
{
    if (interfaceFunction == nullptr || plugin == nullptr)
        return;
    // The members are cleared before the effect is deleted, so a CallHost made while it shuts down
    // answers -1 and a second release does nothing.
    KPlugin* gone = plugin;
    plugin = nullptr;
    parameters = nullptr;
    KPluginCallArgs none;
    interfaceFunction(gone, KPlugin::OpDelete, &none);
}

KPlugin* KPluginHost::GetEffect()
{
    const intptr_t answer = CallHost(KPlugin::OpGetEffect);
    return answer == -1 ? nullptr : reinterpret_cast<KPlugin*>(answer);
}

intptr_t KPluginHost::Callback(void* hostObject, int32_t request, KPluginCallArgs* args)
{
    if (hostObject == nullptr)
        return -1;
    return static_cast<KPluginHost*>(hostObject)->HostDispatch(request, args);
}

// ---------------------------------------------------------------- KAudioEffectPluginHost

KAudioEffectPluginHost::~KAudioEffectPluginHost() = default;

// Callback is static but ends in the virtual HostDispatch, so an override in a derived host is
// still reached.
bool KAudioEffectPluginHost::Attach() { return AttachPlugin(&KPluginHost::Callback); }

intptr_t KAudioEffectPluginHost::GetTail() { return CallHost(KAudioEffectPlugin::OpGetTail); }

void KAudioEffectPluginHost::ProcessUpdate() { CallHost(KAudioEffectPlugin::OpProcessUpdate); }

// ---------------------------------------------------------------- KPluginSystem

KPluginSystem::~KPluginSystem() = default;

int32_t KPluginSystem::Load(KPluginInterfaceFunction interfaceFunction, const KString& pluginName,
                            KAudioEffectPluginHost*& host)
{
    host = nullptr;
    if (interfaceFunction == nullptr)
        return LoadNoInterface;

    auto made = std::make_unique<KAudioEffectPluginHost>(interfaceFunction);
    // The fallback value is true, so an effect that raises counts as failed, just like one that
    // returns nothing.
    bool failed = KGuarded(KHere(), true, [&] { return made->Attach(); });
    if (failed)
        return LoadAttachFailed;

    // Both 0 and -1 must be ruled out before the answer is cast to a pointer: -1 is what CallHost
    // gives when it cannot ask.
    const intptr_t list = KGuarded(KHere(), intptr_t(0), [&] { return made->CallHost(KPlugin::OpGetParameters); });
    if (list == 0 || list == -1)
        return LoadNoParameters;
    made->parameters = reinterpret_cast<KParameterList*>(list);

    // Only a raise fails this step; the effect's answer to OpAttached is ignored. Prepare runs
    // first and can already use parameters.
    failed = KGuarded(KHere(), true, [&] {
        made->Prepare();
        made->CallHost(KPlugin::OpAttached);
        return false;
    });
    if (failed)
        return LoadNoParameters;

    // These are set after Prepare and OpAttached, so code run by those two still sees a null
    // system and empty names.
    made->system = this;
    made->pluginName = pluginName;
    made->name = pluginName;
    host = made.release();
    return LoadOk;
}
