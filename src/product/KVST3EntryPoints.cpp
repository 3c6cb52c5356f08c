// The VST3 module's exported functions: GetPluginFactory with the process's one factory and its one
// class, and the Linux module entry and exit that hosts call around it.
#include <mutex>

#include "core/KException.h"
#include "io/KModule.h"
#include "plugin/vst3/KAudioPluginVST3Adapter.h"
#include "platform/vst3/PluginFactory.h"
#include "shell/KKelvaneAudioEffectPlugin.h"

using namespace KVst3;

namespace
{

std::mutex factoryMutex;
PluginFactory* processFactory = nullptr;  // no reference of its own: it goes with the host's last one
int moduleEntries = 0;

void FactoryDestroyed(PluginFactory* factory)
{
    std::lock_guard<std::mutex> hold(factoryMutex);
    if (processFactory == factory)
        processFactory = nullptr;
}

// The create function of the class. [main-thread]
FUnknown* KCreateVst3Instance(void*)
{
    return KGuarded("VST3 Plugin main", static_cast<FUnknown*>(nullptr), []() -> FUnknown* {
        // The module stays alive from before the product host until the adapter counts itself.
        KModuleInstanceHold hold(KModuleRoadVST3);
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

extern "C" {

// [main-thread] One factory per process while the host holds it; each call hands out one reference.
__attribute__((visibility("default"))) IPluginFactory* GetPluginFactory()
{
    return KGuarded("GetPluginFactory", static_cast<IPluginFactory*>(nullptr), []() -> IPluginFactory* {
        std::lock_guard<std::mutex> hold(factoryMutex);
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

// [main-thread] Called by Linux hosts right after loading; nested calls are counted.
__attribute__((visibility("default"))) bool ModuleEntry(void*)
{
    std::lock_guard<std::mutex> hold(factoryMutex);
    ++moduleEntries;
    return true;
}

// [main-thread] Called before unloading. The module itself goes with its last instance.
__attribute__((visibility("default"))) bool ModuleExit()
{
    std::lock_guard<std::mutex> hold(factoryMutex);
    if (moduleEntries <= 0)
        return false;
    --moduleEntries;
    return true;
}

}  // extern "C"
