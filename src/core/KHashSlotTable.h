// Fixed-size tables keyed by 32-bit integers (-1 marks a free entry), probed
// linearly from a slot folded out of the key's four bytes. The GUI keys
// controls, sub-windows, cursors and cached bitmaps by identifiers in them.
#pragma once

#include <cstdint>

#include "core/KException.h"
#include "core/KObjectList.h"

class KBitmap;

// Payload of the 16-entry table.
struct KObjectValueSlot
{
    KObject* object = nullptr;
    int32_t value = 0;
};

// Payload of the 64-entry table.
struct KBitmapValueSlot
{
    int32_t value = 0;
    KBitmap* bitmap = nullptr;
};

// Raised by Insert: "Hash slot table is full." / "Invalid hash slot key." (code 0).
[[noreturn]] void KRaiseHashSlotTableFull();
[[noreturn]] void KRaiseHashSlotKeyInvalid();

template <int Size, class Payload>
class KHashSlotTable
{
    static_assert(Size > 0 && (Size & (Size - 1)) == 0, "the size is a power of two");
    static constexpr bool OwningPayload = requires(Payload p) { p.Reset(); };

public:
    enum : int32_t
    {
        FreeKey = -1
    };
    static constexpr int SlotCount = Size;

    struct Entry
    {
        int32_t key = FreeKey;
        Payload payload{};
        bool IsUsed() const { return key != FreeKey; }
    };

    KHashSlotTable() = default;
    // Tables whose payloads own objects cannot be copied.
    KHashSlotTable(const KHashSlotTable&) requires(!OwningPayload) = default;
    KHashSlotTable& operator=(const KHashSlotTable&) requires(!OwningPayload) = default;
    ~KHashSlotTable() { Clear(); }

    // The first slot probed for a key: its four bytes folded by XOR.
    static int HomeSlot(int32_t key)
    {
        const uint32_t k = static_cast<uint32_t>(key);
        return static_cast<int>((k ^ (k >> 8) ^ (k >> 16) ^ (k >> 24)) & (Size - 1));
    }

    // Stores {key, payload} in the first free entry from the key's slot on and
    // returns it. Keys are not made unique. A full table (or the free key -1)
    // raises; the payload's owned object is then deleted, as the table was
    // given it.
    Entry& Insert(int32_t key, const Payload& payload)
    {
        if (key == FreeKey)
        {
            Drop(payload);
            KRaiseHashSlotKeyInvalid();
        }
        int index = HomeSlot(key);
        for (int step = 0; step < Size; ++step)
        {
            Entry& e = entries_[index];
            if (!e.IsUsed())
            {
                e.key = key;
                e.payload = payload;
                return e;
            }
            index = (index + 1) & (Size - 1);
        }
        Drop(payload);
        KRaiseHashSlotTableFull();
    }

    // The first entry with the key on its probe path, or null.
    Entry* Find(int32_t key)
    {
        if (key == FreeKey)
            return nullptr;
        int index = HomeSlot(key);
        for (int step = 0; step < Size; ++step)
        {
            if (entries_[index].key == key)
                return &entries_[index];
            index = (index + 1) & (Size - 1);
        }
        return nullptr;
    }
    const Entry* Find(int32_t key) const { return const_cast<KHashSlotTable*>(this)->Find(key); }

    int UsedCount() const
    {
        int n = 0;
        for (const Entry& e : entries_)
            n += e.IsUsed() ? 1 : 0;
        return n;
    }
    Entry& operator[](int index) { return entries_[index]; }
    const Entry& operator[](int index) const { return entries_[index]; }

    // Frees every used entry; owned objects are deleted.
    void Clear() noexcept
    {
        for (Entry& e : entries_)
        {
            if (!e.IsUsed())
                continue;
            e.key = FreeKey;
            if constexpr (OwningPayload)
                e.payload.Reset();
            else
                e.payload = Payload{};
        }
    }

private:
    static void Drop(const Payload& payload) noexcept
    {
        if constexpr (OwningPayload)
        {
            Payload p = payload;
            p.Reset();
        }
        else
            (void)payload;
    }

    Entry entries_[Size];
};

using KHashSlotTable8 = KHashSlotTable<8, KOwnedObjectSlot>;
using KHashSlotTable16 = KHashSlotTable<16, KObjectValueSlot>;
using KHashSlotTable64 = KHashSlotTable<64, KBitmapValueSlot>;
