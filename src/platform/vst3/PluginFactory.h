#pragma once
// The module's class factory: a list of registered classes, each with a create function.
// It answers IPluginFactory, IPluginFactory2 and IPluginFactory3. The factory starts with one
// reference and deletes itself when the last one goes; the entry point that keeps the process's
// factory clears its pointer in a derived destructor (or an onDestroy hook).
#include <vector>

#include "platform/vst3/KVST3Abi.h"
#include "platform/vst3/KVST3Ref.h"

namespace KVst3
{

class PluginFactory : public IPluginFactory3
{
public:
    // Makes an object with one reference (the caller's), or null.
    using CreateFunction = FUnknown* (*)(void* context);
    using DestroyHook = void (*)(PluginFactory* factory);

    // [host set-up] Inside GetPluginFactory.
    explicit PluginFactory(const PFactoryInfo& info, DestroyHook onDestroy = nullptr);
    virtual ~PluginFactory();
    PluginFactory(const PluginFactory&) = delete;
    PluginFactory& operator=(const PluginFactory&) = delete;

    // [host set-up] False when the class id is registered already or create is null.
    bool registerClass(const PClassInfo2& info, CreateFunction create, void* context = nullptr);
    // [host set-up] As above.
    bool registerClass(const PClassInfo& info, CreateFunction create, void* context = nullptr);
    bool isClassRegistered(const FUID& cid) const;

    // ---- FUnknown
    tresult queryInterface(const TUID _iid, void** obj) override;  // [any thread]
    uint32 addRef() override { return refCount.add(); }            // [any thread]
    // [any thread] The last reference deletes the factory, whose destructor calls the destroy hook.
    uint32 release() override;

    // ---- IPluginFactory, IPluginFactory2, IPluginFactory3
    // [host set-up] All of them.
    tresult getFactoryInfo(PFactoryInfo* info) override;
    int32 countClasses() override { return static_cast<int32>(classes.size()); }
    tresult getClassInfo(int32 index, PClassInfo* info) override;
    // kInvalidArgument for null arguments or an unknown class, kNoInterface when the new object does
    // not answer the interface (it is then released again); *obj is null on every failure.
    tresult createInstance(FIDString cid, FIDString _iid, void** obj) override;
    tresult getClassInfo2(int32 index, PClassInfo2* info) override;
    tresult getClassInfoUnicode(int32 index, PClassInfoW* info) override;  // texts converted to UTF-16
    tresult setHostContext(FUnknown* context) override;                    // holds one reference

    FUnknown* getHostContext() const { return hostContext.get(); }
    uint32 getRefCount() const { return refCount.get(); }

private:
    struct ClassEntry
    {
        PClassInfo2 info;
        CreateFunction create;
        void* context;
    };
    const ClassEntry* entryAt(int32 index) const;

    PFactoryInfo factoryInfo;
    std::vector<ClassEntry> classes;
    IPtr<FUnknown> hostContext;
    DestroyHook onDestroy;
    RefCount refCount;
};

}  // namespace KVst3
