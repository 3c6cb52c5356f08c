/*
 * Keeps names in hash buckets, each sorted without regard to case. The hash picks the bucket,
 * LowerBound bisects it, and one comparison at the index found tells whether the name is there.
 */
#include "presets/KPresetNameSet.h"

#include "core/KStringUtils.h"

// ---------------------------------------------------------------- KPresetNameSet

int32_t KPresetNameSet::LowerBound(const KList<KString>& bucket, const KString& name)
{
    int32_t low = 0;
    int32_t high = bucket.Count();
    while (low < high)
    {
        // Looking for "Bass" in alpha, bass, lead: middle 1 is not below it, so high becomes 1;
        // middle 0 is below, so low becomes 1, the result.
        const int32_t middle = low + (high - low) / 2;
        if (KStringUtils::CompareNoCase(bucket[middle], name) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

bool KPresetNameSet::Add(const KString& name)
{
    KList<KString>& bucket = buckets_[BucketOf(name)];
    const int32_t at = LowerBound(bucket, name);
    // The index equals the count when each entry sorts below the name, so the bound must be tested
    // before the entry is read.
    if (at < bucket.Count() && KStringUtils::CompareNoCase(bucket[at], name) == 0)
        return false;
    bucket.Insert(at, name);
    return true;
}

bool KPresetNameSet::Contains(const KString& name) const
{
    const KList<KString>& bucket = buckets_[BucketOf(name)];
    const int32_t at = LowerBound(bucket, name);
    return at < bucket.Count() && KStringUtils::CompareNoCase(bucket[at], name) == 0;
}

int32_t KPresetNameSet::Count() const
{
    int32_t count = 0;
    for (const KList<KString>& bucket : buckets_)
        count += bucket.Count();
    return count;
}

// ---------------------------------------------------------------- KPresetNameMap

int32_t KPresetNameMap::LowerBound(const KList<Entry>& bucket, const KString& name)
{
    int32_t low = 0;
    int32_t high = bucket.Count();
    while (low < high)
    {
        const int32_t middle = low + (high - low) / 2;
        if (KStringUtils::CompareNoCase(bucket[middle].name, name) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void KPresetNameMap::Add(const KString& name, KXMLItem* element)
{
    KList<Entry>& bucket = buckets_[BucketOf(name)];
    // Equal names are not refused here; the older pair stays behind the new one, where Find does
    // not reach it.
    bucket.Insert(LowerBound(bucket, name), Entry{name, element});
}

KXMLItem* KPresetNameMap::Find(const KString& name) const
{
    const KList<Entry>& bucket = buckets_[BucketOf(name)];
    const int32_t at = LowerBound(bucket, name);
    if (at < bucket.Count() && KStringUtils::CompareNoCase(bucket[at].name, name) == 0)
        return bucket[at].element;
    return nullptr;
}
