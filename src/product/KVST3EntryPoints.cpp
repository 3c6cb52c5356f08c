// The VST3 module's exported functions: GetPluginFactory with the process's one factory and its one
// class, and the Linux module entry and exit that hosts call around it.
#include "core/KException.h"
#include "core/KLock.h"
#include "io/KModule.h"
#include "platform/vst3/PluginFactory.h"
#include "plugin/vst3/KAudioPluginVST3Adapter.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "ui/window/KWindowsEditorHost.h"

using namespace KVst3;

namespace
{

KLock factoryLock;
PluginFactory* processFactory = nullptr;  // no reference of its own: it goes with the host's last one
int moduleEntries = 0;

// [any thread] The host's last reference to the factory may go on any thread.
void FactoryDestroyed(PluginFactory* factory)
{
    KScopedLock hold(factoryLock);
    if (processFactory == factory)
        processFactory = nullptr;
}

// [host set-up] The create function of the class.
FUnknown* KCreateVst3Instance(void*)
{
    return KGuarded("VST3 Plugin main", static_cast<FUnknown*>(nullptr), []() -> FUnknown* {
        // The module stays alive from before the product host until the adapter counts itself.
        KModuleInstanceHold hold(KModuleRoadVST3);
        KWindowsEditorHost::Install();
        KAudioPlugin* host = KCreateProductHost();
        if (host == nullptr)
            return nullptr;
        KAudioPluginVST3Adapter* adapter = nullptr;
        try
        {
            adapter = new KAudioPluginVST3Adapter(host);
        }
        catch (...)
        {
            delete host;
            throw;
        }
        return static_cast<IAudioProcessor*>(adapter);
    });
}

}  // namespace

extern "C"
{
    // [host set-up] One factory per process while the host holds it; each call hands out one reference.
    __attribute__((visibility("default"))) IPluginFactory* GetPluginFactory()
    {
        return KGuarded(KHere(), static_cast<IPluginFactory*>(nullptr), []() -> IPluginFactory* {
            KScopedLock hold(factoryLock);
            if (processFactory != nullptr)
            {
                // A count that comes back as 1 belongs to a factory another thread is destroying.
                if (processFactory->addRef() > 1)
                    return processFactory;
                processFactory = nullptr;
            }
            auto* factory = new PluginFactory(KAudioPluginVST3Adapter::FactoryInfo(), &FactoryDestroyed);
            factory->registerClass(KAudioPluginVST3Adapter::ClassInfo(), &KCreateVst3Instance);
            processFactory = factory;
            return factory;
        });
    }

    // [host set-up] Called by Linux hosts right after loading; nested calls are counted.
    __attribute__((visibility("default"))) bool ModuleEntry(void*)
    {
        KScopedLock hold(factoryLock);
        ++moduleEntries;
        return true;
    }

    // [host set-up] Called before unloading. The module itself goes with its last instance.
    __attribute__((visibility("default"))) bool ModuleExit()
    {
        KScopedLock hold(factoryLock);
        if (moduleEntries <= 0)
            return false;
        --moduleEntries;
        return true;
    }

}  // extern "C"
