// KObject: the root of the framework's polymorphic classes, and the two small
// ownership slots that members use to hold an object they may or may not own.
#pragma once

#include <cstdint>

// The root of every polymorphic framework class: one virtual operation, the destructor.
class KObject
{
public:
    KObject() = default;
    virtual ~KObject();

protected:
    KObject(const KObject&) = default;
    KObject& operator=(const KObject&) = default;
};

// {mode, object}: mode 2 means the slot owns the object.
struct KOwnedObjectSlot
{
    enum : int32_t
    {
        NotOwned = 0,
        Referenced = 1,
        Owned = 2
    };

    int32_t mode = NotOwned;
    KObject* object = nullptr;

    bool OwnsObject() const { return mode == Owned && object != nullptr; }
    // Deletes the object when owned (and forgets it); the mode becomes 0.
    // Any other mode leaves the object alive.
    void Reset() noexcept
    {
        if (mode == Owned && object != nullptr)
        {
            delete object;
            object = nullptr;
        }
        mode = NotOwned;
    }
};

// {object, owned flag}: for members that may or may not own their object.
struct KOwnedPtr
{
    KObject* object = nullptr;
    bool owned = false;

    // Deletes the object when owned and clears the pointer; otherwise nothing.
    void Reset() noexcept
    {
        if (owned && object != nullptr)
        {
            delete object;
            object = nullptr;
        }
    }
};
