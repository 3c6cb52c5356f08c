/*
 * Finds the text stored under a name by bisecting the one hash bucket the name belongs to.
 */
#include "core/KStringPairList.h"

int KStringPairList::FindNoCase(int lo, int hi, const KList<KStringPair>& list, const KString& name)
{
    return FindNoCase(lo, hi, list, name,
                      [](const KString& a, const KString& b) { return KStringUtils::CompareNoCase(a, b); });
}

const KString* KStringPairList::FindText(const KNameHashTable& table, const KString& name)
{
    const KNameHashTable::Bucket& bucket = table.GetBucket(KNameHashTable::BucketOf(name));
    const int index = FindNoCase(0, bucket.Count() - 1, bucket, name);
    // The pointer leads into the bucket itself, so it must not outlive the entry.
    return index < 0 ? nullptr : &bucket[index].value;
}
