#pragma once
// Reference counting for our VST3 objects and for the host's interfaces we hold.
#include <atomic>
#include <utility>

#include "platform/vst3/KVST3Abi.h"

namespace KVst3
{

// The count of one object. A new object starts at 1 (the creator's reference).
class RefCount
{
public:
    // [any thread]
    uint32 add() { return count.fetch_add(1, std::memory_order_relaxed) + 1; }
    // [any thread] The new count; the owner deletes itself when it is 0.
    uint32 remove() { return count.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    uint32 get() const { return count.load(std::memory_order_relaxed); }  // [any thread]

private:
    std::atomic<uint32> count{1};
};

// Holds one reference to an interface.
template <class T>
class IPtr
{
public:
    IPtr() = default;
    // Shares: adds a reference of its own.
    explicit IPtr(T* object) : p(object)
    {
        if (p != nullptr)
            p->addRef();
    }
    // Takes over a reference the caller already owns (what createInstance, createView and
    // queryInterface hand out).
    static IPtr adopt(T* object)
    {
        IPtr result;
        result.p = object;
        return result;
    }
    IPtr(const IPtr& other) : IPtr(other.p) {}
    IPtr(IPtr&& other) noexcept : p(std::exchange(other.p, nullptr)) {}
    IPtr& operator=(IPtr other) noexcept
    {
        std::swap(p, other.p);
        return *this;
    }
    ~IPtr() { reset(); }

    void reset()
    {
        if (T* old = std::exchange(p, nullptr))
            old->release();
    }
    // Gives the reference to the caller.
    T* take() { return std::exchange(p, nullptr); }
    T* get() const { return p; }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }

private:
    T* p = nullptr;
};

// Asks `unknown` for interface I; empty when it has none.
template <class I>
IPtr<I> QueryInterface(FUnknown* unknown)
{
    if (unknown == nullptr)
        return IPtr<I>();
    void* obj = nullptr;
    if (unknown->queryInterface(I::iid.data(), &obj) != kResultOk || obj == nullptr)
        return IPtr<I>();
    return IPtr<I>::adopt(static_cast<I*>(obj));
}

// For queryInterface tables: when `_iid` names I, stores `object` as an I with one added reference.
// Pass the object already cast to an unambiguous base, e.g. OfferInterface<FUnknown>(_iid,
// static_cast<IComponent*>(this), obj).
template <class I, class Object>
bool OfferInterface(const char8* _iid, Object* object, void** obj)
{
    if (!I::iid.matches(_iid))
        return false;
    I* p = static_cast<I*>(object);
    p->addRef();
    *obj = p;
    return true;
}

}  // namespace KVst3
