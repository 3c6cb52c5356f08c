// Name tables: a fixed number of buckets (32 in most tables), each a list of
// {name, value} entries kept in case-insensitive name order. The bucket of a
// name is its case-insensitive hash masked to the bucket count.
#pragma once

#include <cstdint>

#include "core/KList.h"
#include "core/KObjectList.h"
#include "core/KString.h"
#include "core/KStringUtils.h"

template <class V>
struct KNameEntry
{
    KString name;
    V value{};
};

// Index of the entry of bucket[first..last] whose name equals name without
// regard to case, or -1.
template <class V>
int KBinarySearchName(const KList<KNameEntry<V>>& bucket, int first, int last, const KString& name)
{
    int lo = first;
    int hi = last;
    while (lo <= hi)
    {
        const int m = lo + (hi - lo) / 2;
        const int c = KStringUtils::CompareNoCase(bucket[m].name, name);
        if (c < 0)
            lo = m + 1;
        else if (c > 0)
            hi = m - 1;
        else
            return m;
    }
    return -1;
}

template <class V, int Buckets = 32>
class KNameDictionaryT
{
    static_assert(Buckets > 0 && (Buckets & (Buckets - 1)) == 0, "the bucket count is a power of two");

public:
    using Entry = KNameEntry<V>;
    using Bucket = KList<Entry>;
    static constexpr int BucketCount = Buckets;

    KNameDictionaryT() = default;
    KNameDictionaryT(const KNameDictionaryT&) = delete;
    KNameDictionaryT& operator=(const KNameDictionaryT&) = delete;
    ~KNameDictionaryT() { Clear(); }

    static int BucketOf(const KString& name) { return name.HashNoCase() & (Buckets - 1); }

    // Inserts {shared copy of name, value} into the name's bucket before the
    // first entry whose name compares >= it (a second equal name goes before
    // the first), or at the end; returns the index in the bucket.
    int Insert(const KString& name, const V& value) { return InsertIntoBucket(BucketOf(name), name, value); }
    int InsertIntoBucket(int bucket, const KString& name, const V& value)
    {
        Bucket& list = buckets_[bucket];
        int index = 0;
        while (index < list.Count() && KStringUtils::CompareNoCase(list[index].name, name) < 0)
            ++index;
        list.Insert(index, Entry{name, value});
        ++count_;
        return index;
    }

    // The entry of an equal name (without regard to case), or null.
    const Entry* Find(const KString& name) const
    {
        const Bucket& list = buckets_[BucketOf(name)];
        const int i = KBinarySearchName(list, 0, list.Count() - 1, name);
        return i < 0 ? nullptr : &list[i];
    }
    Entry* Find(const KString& name)
    {
        return const_cast<Entry*>(static_cast<const KNameDictionaryT*>(this)->Find(name));
    }
    // True and the value when the name is known.
    bool Lookup(const KString& name, V& value) const
    {
        const Entry* e = Find(name);
        if (e == nullptr)
            return false;
        value = e->value;
        return true;
    }

    int32_t Count() const { return count_; }
    const Bucket& GetBucket(int bucket) const { return buckets_[bucket]; }
    KOwnedObjectSlot& OwnedObject() { return slot_; }
    const KOwnedObjectSlot& OwnedObject() const { return slot_; }

    // Every bucket emptied and its array freed, count 0, the owned object
    // deleted when the slot owns it.
    void Clear() noexcept
    {
        for (Bucket& b : buckets_)
            b.Clear();
        count_ = 0;
        slot_.Reset();
    }

private:
    Bucket buckets_[Buckets];
    int32_t count_ = 0;
    KOwnedObjectSlot slot_;
};

// {name, 32-bit value}: the codec names, parameter names.
using KNameDictionary = KNameDictionaryT<int32_t, 32>;
// The same shape whose entries hold a string each.
using KNameHashTable = KNameDictionaryT<KString, 32>;
