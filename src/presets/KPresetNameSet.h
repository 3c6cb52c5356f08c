// KPresetNameSet: the name sets that merging presets uses. Names are compared without regard to
// case, so "Bass", "bass" and "BASS" are one name.
#pragma once

#include <cstdint>

#include "core/KList.h"
#include "core/KString.h"

class KXMLItem;

// A set of names: 32 buckets chosen by the case-blind hash, each kept sorted and searched by
// bisection.
class KPresetNameSet
{
public:
    static constexpr int32_t BucketCount = 32;

    // True when the name was not in the set yet.
    bool Add(const KString& name);
    bool Contains(const KString& name) const;
    int32_t Count() const;

private:
    static int32_t BucketOf(const KString& name) { return static_cast<int32_t>(name.HashNoCase() & (BucketCount - 1)); }
    // The index of the first entry that does not sort below the name.
    static int32_t LowerBound(const KList<KString>& bucket, const KString& name);

    KList<KString> buckets_[BucketCount];
};

// A map from name to element (not owned): 8 buckets, each a sorted list of pairs; a new pair goes
// before the first pair whose name does not sort below it, so the last added of equal names is
// found.
class KPresetNameMap
{
public:
    static constexpr int32_t BucketCount = 8;

    void Add(const KString& name, KXMLItem* element);
    // The element of the first pair with the name; none when absent.
    KXMLItem* Find(const KString& name) const;

private:
    struct Entry
    {
        KString name;
        KXMLItem* element = nullptr;
    };
    static int32_t BucketOf(const KString& name) { return static_cast<int32_t>(name.HashNoCase() & (BucketCount - 1)); }
    static int32_t LowerBound(const KList<Entry>& bucket, const KString& name);

    KList<Entry> buckets_[BucketCount];
};
