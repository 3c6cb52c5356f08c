/*
 * Keeps a list of class descriptions with their create functions and serves it to the host by
 * index or by class id. Classes are registered first; the host then reads the descriptions in one
 * of three layouts, all filled from the same stored PClassInfo2, and createInstance looks up an
 * id, runs the create function and queries the new object for the wanted interface. Texts are
 * terminated when they are stored, so the later copies and conversions can rely on finding an end.
 */
#include "platform/vst3/PluginFactory.h"

#include <cstring>

#include "platform/vst3/KVST3Text.h"

namespace KVst3
{

namespace
{
// N is deduced from the array, so the last byte is cut whatever the field's length. A text that
// fills its whole field loses its final character.
template <size_t N>
void Terminate(char8 (&text)[N])
{
    text[N - 1] = 0;
}
}  // namespace

PluginFactory::PluginFactory(const PFactoryInfo& info, DestroyHook onDestroy) : factoryInfo(info), onDestroy(onDestroy)
{
    Terminate(factoryInfo.vendor);
    Terminate(factoryInfo.url);
    Terminate(factoryInfo.email);
}

PluginFactory::~PluginFactory()
{
    // This runs in the base destructor, after any derived part has been destroyed, so the hook
    // must treat the pointer as a plain PluginFactory.
    if (onDestroy != nullptr)
        onDestroy(this);
}

bool PluginFactory::registerClass(const PClassInfo2& info, CreateFunction create, void* context)
{
    // Class ids must stay unique because createInstance picks the entry by id alone.
    if (create == nullptr || isClassRegistered(FUID::fromTUID(info.cid)))
        return false;
    // The texts are terminated in this copy; the caller's structure is left as it was.
    ClassEntry entry{info, create, context};
    Terminate(entry.info.category);
    Terminate(entry.info.name);
    Terminate(entry.info.subCategories);
    Terminate(entry.info.vendor);
    Terminate(entry.info.version);
    Terminate(entry.info.sdkVersion);
    classes.push_back(entry);
    return true;
}

bool PluginFactory::registerClass(const PClassInfo& info, CreateFunction create, void* context)
{
    // Value-initialised, so the fields that PClassInfo lacks, such as classFlags, subCategories
    // and vendor, are zero or empty.
    PClassInfo2 info2{};
    std::memcpy(info2.cid, info.cid, sizeof info2.cid);
    info2.cardinality = info.cardinality;
    CopyString8(info2.category, sizeof info2.category, info.category);
    CopyString8(info2.name, sizeof info2.name, info.name);
    return registerClass(info2, create, context);
}

bool PluginFactory::isClassRegistered(const FUID& cid) const
{
    for (const ClassEntry& c : classes)
        if (cid.matches(c.info.cid))
            return true;
    return false;
}

const PluginFactory::ClassEntry* PluginFactory::entryAt(int32 index) const
{
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (index < 0 || static_cast<size_t>(index) >= classes.size())
        return nullptr;
    // Points into the vector, so it is good only until the next registerClass, which may move the
    // entries.
    return &classes[static_cast<size_t>(index)];
}

tresult PluginFactory::queryInterface(const TUID _iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (OfferInterface<IPluginFactory3>(_iid, this, obj) || OfferInterface<IPluginFactory2>(_iid, this, obj) ||
        OfferInterface<IPluginFactory>(_iid, this, obj) || OfferInterface<FUnknown>(_iid, this, obj))
        return kResultOk;
    *obj = nullptr;
    return kNoInterface;
}

uint32 PluginFactory::release()
{
    uint32 count = refCount.remove();
    if (count == 0)
        delete this;
    return count;
}

tresult PluginFactory::getFactoryInfo(PFactoryInfo* info)
{
    if (info == nullptr)
        return kInvalidArgument;
    *info = factoryInfo;
    return kResultOk;
}

tresult PluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
    const ClassEntry* entry = entryAt(index);
    if (entry == nullptr || info == nullptr)
        return kInvalidArgument;
    // The id is raw bytes that may include zeros, so it cannot be copied as a string.
    std::memcpy(info->cid, entry->info.cid, sizeof info->cid);
    info->cardinality = entry->info.cardinality;
    CopyString8(info->category, sizeof info->category, entry->info.category);
    CopyString8(info->name, sizeof info->name, entry->info.name);
    return kResultOk;
}

tresult PluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
    const ClassEntry* entry = entryAt(index);
    if (entry == nullptr || info == nullptr)
        return kInvalidArgument;
    *info = entry->info;
    return kResultOk;
}

tresult PluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
    const ClassEntry* entry = entryAt(index);
    if (entry == nullptr || info == nullptr)
        return kInvalidArgument;
    std::memcpy(info->cid, entry->info.cid, sizeof info->cid);
    info->cardinality = entry->info.cardinality;
    CopyString8(info->category, sizeof info->category, entry->info.category);
    // The UTF-16 fields take their capacity in characters, while the CopyString8 calls pass a size
    // in bytes.
    Utf8ToUtf16(info->name, kNameSize, entry->info.name);
    info->classFlags = entry->info.classFlags;
    CopyString8(info->subCategories, sizeof info->subCategories, entry->info.subCategories);
    Utf8ToUtf16(info->vendor, kVendorSize, entry->info.vendor);
    Utf8ToUtf16(info->version, kVersionSize, entry->info.version);
    Utf8ToUtf16(info->sdkVersion, kVersionSize, entry->info.sdkVersion);
    return kResultOk;
}

tresult PluginFactory::createInstance(FIDString cid, FIDString _iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (cid == nullptr || _iid == nullptr)
        return kInvalidArgument;
    const ClassEntry* entry = nullptr;
    // `cid` has a string type but is compared as 16 raw bytes. At most one entry matches, as
    // registerClass refuses duplicates.
    for (const ClassEntry& c : classes)
        if (std::memcmp(c.info.cid, cid, 16) == 0)
            entry = &c;
    if (entry == nullptr)
        return kInvalidArgument;

    FUnknown* instance = nullptr;
    // An exception must not cross the interface into the host, so a create function that throws is
    // treated like one that returns null: both end in kOutOfMemory.
    try
    {
        instance = entry->create(entry->context);
    }
    catch (...)
    {
        instance = nullptr;
    }
    if (instance == nullptr)
        return kOutOfMemory;
    // The new object arrives with one reference and a successful query adds a second. The release
    // must come after the query, since dropping the first reference earlier would destroy the
    // object.
    tresult result = instance->queryInterface(_iid, obj);
    instance->release();  // the query's reference is the caller's now
    if (result != kResultOk || *obj == nullptr)
    {
        *obj = nullptr;
        return kNoInterface;
    }
    return kResultOk;
}

tresult PluginFactory::setHostContext(FUnknown* context)
{
    // Replaces the context held before; null just drops it.
    hostContext = IPtr<FUnknown>(context);
    return kResultOk;
}

}  // namespace KVst3
