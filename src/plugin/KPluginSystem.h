// The host side of the effect interface: KPluginHost wraps one effect reached through its
// interface function, serves the effect's requests and releases it again; KPluginSystem
// loads an effect into a KAudioEffectPluginHost.
#pragma once

#include <cstdint>
#include <functional>

#include "core/KEvent.h"
#include "core/KList.h"
#include "core/KObject.h"
#include "core/KString.h"
#include "io/KXMLItem.h"
#include "plugin/KPlugin.h"

class KLibraryHandle;
class KPluginSystem;

class KPluginHost : public KEventTarget
{
public:
    static constexpr int NotificationCount = 7;
    // A notification of the effect (requests 1 to 7); argument is slot 0 for request 3 and 0
    // for the others.
    using Notification = std::function<void(KPluginHost& host, intptr_t argument)>;

    // [host set-up]
    explicit KPluginHost(KPluginInterfaceFunction interfaceFunction = nullptr);
    // [host set-up] Releases the plug-in (operation 1), then frees the library the host loaded.
    ~KPluginHost() override;
    KPluginHost(const KPluginHost&) = delete;
    KPluginHost& operator=(const KPluginHost&) = delete;

    // ---- the virtual operations, in slot order
    // [host set-up] Creates the plug-in; true on failure (no plug-in came back).
    virtual bool Attach();
    // [host set-up] Runs once the plug-in is attached and its parameters are known.
    virtual void Prepare() {}
    // [any thread] A request of the plug-in through its callback (the effect may ask from
    // inside a block).
    virtual intptr_t HostDispatch(int32_t request, KPluginCallArgs* args);
    // [any thread] Request 0.
    virtual intptr_t OnRequest0(intptr_t /*value*/) { return -1; }

    // [any thread] The interface function called with the plug-in, the operation and the
    // record; -1 without an interface function or before a plug-in is attached.
    intptr_t CallHost(int32_t operation, KPluginCallArgs* args = nullptr);
    // [host set-up] Operation 0 with no plug-in; the host object in slot 0, the callback in
    // slot 1. Keeps the answer as the plug-in; true when none came back.
    bool AttachPlugin(KPluginHostCallback callback);
    // [host set-up] Operation 1 with an empty record; the plug-in is gone afterwards.
    void ReleasePlugin();
    // [host set-up] Operation 7: the effect object itself.
    KPlugin* GetEffect();

    // [any thread] The callback handed to the plug-in: forwards to the host's HostDispatch.
    static intptr_t Callback(void* hostObject, int32_t request, KPluginCallArgs* args);

    KPluginInterfaceFunction interfaceFunction = nullptr;
    KPlugin* plugin = nullptr;  // as the interface function answered it
    KString name;
    KLibraryHandle* library = nullptr;  // owned
    Notification notifications[NotificationCount];
    KParameterList* parameters = nullptr;  // the plug-in's, from operation 2
    KPluginSystem* system = nullptr;
    KString pluginName;
};

class KAudioEffectPluginHost : public KPluginHost
{
public:
    using KPluginHost::KPluginHost;
    ~KAudioEffectPluginHost() override;

    // [host set-up] AttachPlugin with the host's own dispatcher as the callback.
    bool Attach() override;
    // [any thread] Operation 105; -1 when it cannot be asked.
    virtual intptr_t GetTail();
    // [user-interface] Operation 106.
    virtual void ProcessUpdate();
};

class KPluginSystem : public KObject
{
public:
    enum LoadResult : int32_t
    {
        LoadOk = 0,
        LoadNoInterface = 4,
        LoadAttachFailed = 5,
        LoadNoParameters = 6,
    };

    KPluginSystem() = default;
    ~KPluginSystem() override;
    KPluginSystem(const KPluginSystem&) = delete;
    KPluginSystem& operator=(const KPluginSystem&) = delete;

    // [host set-up] Loads an effect through its interface function into a new host, handed out
    // in host (the caller owns it) on LoadOk; host is null on every other result. An effect
    // that raises while it is attached or asked for its parameters fails the load like one
    // that answers nothing.
    int32_t Load(KPluginInterfaceFunction interfaceFunction, const KString& name, KAudioEffectPluginHost*& host);

    KString path;
    KString name;
    KXMLItem settings;
    KList<KPluginHost*> hosts;  // not owned
};

// The body of an effect's interface function: with no effect a new Effect is made, operation
// 7 answers the effect, every other operation goes to its dispatcher.
template <class Effect>
intptr_t KPluginInterfaceDispatch(KPlugin* effect, int32_t operation, KPluginCallArgs* args)
{
    if (effect == nullptr)
        effect = new Effect();
    if (operation == KPlugin::OpGetEffect)
        return reinterpret_cast<intptr_t>(effect);
    return effect->Dispatch(operation, args);
}
