// KStringPairList: {name, text} pairs kept in case-insensitive name order, and the bisection that
// finds a name among them. A table of texts by name (KNameHashTable: 32 buckets, the bucket of a
// name its HashNoCase masked to five bits) keeps its buckets in this shape, so the same search
// serves it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/KList.h"
#include "core/KNameDictionary.h"
#include "core/KString.h"
#include "core/KStringUtils.h"

// The name first, the text second (as `value`).
using KStringPair = KNameEntry<KString>;

class KStringPairList : public KList<KStringPair>
{
public:
    // Inserts the pair before the first pair whose name compares greater or equal (a second equal
    // name goes in front of the first), or at the end; the index it took.
    int AddSorted(const KString& name, const KString& text) { return InsertSorted(KStringPair{name, text}); }

    // The index in lo..hi (inclusive) of a pair whose name equals the name without regard to
    // case, or -1. Bisection on the lower middle of the range, so a list of four pairs is first
    // compared at index 1, one of five at index 2; an empty range compares nothing. The range is
    // cut to the list, so a caller's stale bounds never read past it.
    static int FindNoCase(int lo, int hi, const KList<KStringPair>& list, const KString& name);

    // The same with the comparison supplied: compare(the pair's name, the name) answers below,
    // at or above 0 as KStringUtils::CompareNoCase does over the whole texts.
    template <class Compare>
    static int FindNoCase(int lo, int hi, const KList<KStringPair>& list, const KString& name, Compare&& compare)
    {
        lo = std::max(lo, 0);
        hi = std::min(hi, list.Count() - 1);
        while (lo <= hi)
        {
            // lo + (n - 1) / 2 with n = hi - lo + 1: the lower middle when n is even.
            const int mid = lo + (hi - lo) / 2;
            const int c = compare(list[mid].name, name);
            if (c == 0)
                return mid;
            if (c > 0)
                hi = mid - 1;
            else
                lo = mid + 1;
        }
        return -1;
    }

    // The text stored under the name in a table of texts by name, or null: the name's bucket
    // searched with FindNoCase over its whole length.
    static const KString* FindText(const KNameHashTable& table, const KString& name);
};
