// Sorting and searching on arrays and lists: the quicksort every list sorts
// with (median of three, selection sort for small ranges), the cocktail sort,
// and the binary searches over sorted arrays.
#pragma once

#include <cstdint>
#include <utility>

#include "core/KString.h"

// ---------------------------------------------------------------- sorting

// Comparisons are three-way: cmp(a, b) < 0, 0 or > 0. Only "greater" (> 0)
// drives the sorts, so two elements that compare 0 are never swapped for
// being in the wrong order.

// Finishes a range lo..hi (inclusive): for end from hi down to lo + 1 the
// first of the greatest elements of lo..end is swapped to end.
template <class T, class Cmp>
void KSelectionSort(T* items, int lo, int hi, Cmp&& cmp)
{
    using std::swap;
    for (int end = hi; end > lo; --end)
    {
        int best = lo;
        for (int k = lo + 1; k <= end; ++k)
            if (cmp(items[k], items[best]) > 0)
                best = k;
        if (best != end)
            swap(items[best], items[end]);
    }
}

// Quicksort of lo..hi (inclusive). Not stable. Ranges of 8 or more elements
// are split around the median of the first, middle and last element; elements
// equal to the pivot next to the split join neither part. The smaller part is
// sorted by recursion and the larger one by the loop, so the depth stays
// logarithmic whatever the data; the result is the same either way.
template <class T, class Cmp>
void KQuickSort(T* items, int lo, int hi, Cmp&& cmp)
{
    using std::swap;
    while (hi - lo + 1 >= 8)
    {
        const int mid = lo + (hi - lo) / 2;  // (lo + hi) / 2 without the overflow
        if (cmp(items[lo], items[hi]) > 0)
            swap(items[lo], items[hi]);
        if (cmp(items[lo], items[mid]) > 0)
            swap(items[lo], items[mid]);
        if (cmp(items[mid], items[hi]) > 0)
            swap(items[mid], items[hi]);

        // items[lo] <= pivot <= items[hi], so both scans stop inside the range.
        int pivot = mid;
        int i = lo;
        int j = hi;
        for (;;)
        {
            while (i <= hi && !(cmp(items[i], items[pivot]) > 0))
                ++i;
            while (j >= lo && cmp(items[j], items[pivot]) > 0)
                --j;
            if (i >= j)
                break;
            swap(items[i], items[j]);
            if (pivot == i)
                pivot = j;
            else if (pivot == j)
                pivot = i;
        }
        // lo..j holds the elements not greater than the pivot, j + 1..hi the greater ones.
        int leftEnd = j;
        while (leftEnd >= lo && cmp(items[leftEnd], items[pivot]) == 0)
            --leftEnd;
        int rightStart = j + 1;
        while (rightStart <= hi && cmp(items[rightStart], items[pivot]) == 0)
            ++rightStart;
        // Only a comparison that is not a consistent order can leave a part as
        // large as the range; finish such a range without splitting it.
        if (leftEnd >= hi || rightStart <= lo)
            break;

        if (leftEnd - lo < hi - rightStart)
        {
            KQuickSort(items, lo, leftEnd, cmp);
            lo = rightStart;
        }
        else
        {
            KQuickSort(items, rightStart, hi, cmp);
            hi = leftEnd;
        }
    }
    KSelectionSort(items, lo, hi, cmp);
}

// Cocktail sort of count elements: forward and backward passes of neighbour
// swaps (only when the earlier compares greater, so equal elements keep their
// order) until a pass swaps nothing.
template <class T, class Cmp>
void KCocktailSort(T* items, int count, Cmp&& cmp)
{
    using std::swap;
    if (count < 2)
        return;
    for (;;)
    {
        bool swapped = false;
        for (int i = 1; i < count; ++i)
            if (cmp(items[i - 1], items[i]) > 0)
            {
                swap(items[i - 1], items[i]);
                swapped = true;
            }
        if (!swapped)
            return;
        swapped = false;
        for (int i = count - 1; i >= 1; --i)
            if (cmp(items[i - 1], items[i]) > 0)
            {
                swap(items[i - 1], items[i]);
                swapped = true;
            }
        if (!swapped)
            return;
    }
}

// Three-way comparison by the < and > of a type.
struct KDefaultCompare
{
    template <class A, class B>
    int operator()(const A& a, const B& b) const
    {
        return (b < a) - (a < b);
    }
};

// Case-insensitive comparison of whole texts (KStringUtils::CompareNoCase).
struct KCompareNoCase
{
    int operator()(const KString& a, const KString& b) const;
};

// ---------------------------------------------------------------- binary searches
// The middle of lo..hi is always lo + (hi - lo) / 2.

// Nearest search over items[0..last], sorted ascending by an integer key:
// the index of an equal key; for a key between two elements the lower one's
// index, or the upper one's with takeUpper; a key at or below the first gives
// 0, at or above the last gives last; -1 when last < 0.
template <class T, class Key, class KeyOf>
int KBinarySearchNearest(const T* items, int last, Key key, bool takeUpper, KeyOf&& keyOf)
{
    if (last < 0)
        return -1;
    if (!(keyOf(items[0]) < key))
        return 0;
    if (!(key < keyOf(items[last])))
        return last;
    int lo = 0;
    int hi = last;
    while (hi > lo + 1)
    {
        const int m = lo + (hi - lo) / 2;
        const auto k = keyOf(items[m]);
        if (k < key)
            lo = m;
        else if (key < k)
            hi = m;
        else
            return m;
    }
    return takeUpper ? hi : lo;
}

// Exact search over items[first..last] sorted ascending by key: the index of
// an equal key or -1.
template <class T, class Key, class KeyOf>
int KBinarySearchExact(const T* items, int first, int last, Key key, KeyOf&& keyOf)
{
    int lo = first;
    int hi = last;
    while (lo <= hi)
    {
        const int m = lo + (hi - lo) / 2;
        const auto k = keyOf(items[m]);
        if (k < key)
            lo = m + 1;
        else if (key < k)
            hi = m - 1;
        else
            return m;
    }
    return -1;
}

// Records that begin with a 16-bit key (code-page reverse pairs, glyph cache
// entries): the key is read by keyOf, compared as an unsigned 16-bit value.
template <class R, class KeyOf>
int KBinarySearch16(const R* records, int first, int last, uint16_t key, KeyOf&& keyOf)
{
    return KBinarySearchExact(records, first, last, key, [&](const R& r) { return static_cast<uint16_t>(keyOf(r)); });
}

// {32-bit key, 32-bit value} entries sorted by key.
struct KKeyValue32
{
    int32_t key;
    int32_t value;
};
int KBinarySearch32(const KKeyValue32* entries, int first, int last, int32_t key);

// Sorted strings (KStringUtils::CompareNoCase order): the index of a string
// equal to text without regard to case, or -1.
int KBinarySearchString(const KString* strings, int first, int last, const KString& text);

// Values v[0..last] sorted ascending; values within 1e-50 count as equal.
// -1 for last < 0, 0 for a single value; 0 for x at or before v[0], last for x
// at or after v[last]; otherwise the index of a value equal to x, or of the
// lower (takeUpper: upper) neighbour of x.
int KFindIntervalIndexRange(const double* values, int last, double x, bool takeUpper);
// The interval i with v[i] <= x < v[i + 1] of at least two values; the first
// interval for x before v[0], the last one (last - 1) for x at or after v[last];
// -1 for last <= 0.
int KFindIntervalIndex(const double* values, int last, double x);
