#include "core/KSort.h"

#include "core/KStringUtils.h"

int KCompareNoCase::operator()(const KString& a, const KString& b) const { return KStringUtils::CompareNoCase(a, b); }

int KBinarySearch32(const KKeyValue32* entries, int first, int last, int32_t key)
{
    return KBinarySearchExact(entries, first, last, key, [](const KKeyValue32& e) { return e.key; });
}

int KBinarySearchString(const KString* strings, int first, int last, const KString& text)
{
    int lo = first;
    int hi = last;
    while (lo <= hi)
    {
        const int m = lo + (hi - lo) / 2;
        const int c = KStringUtils::CompareNoCase(strings[m], text);
        if (c < 0)
            lo = m + 1;
        else if (c > 0)
            hi = m - 1;
        else
            return m;
    }
    return -1;
}

namespace
{
constexpr double IntervalTolerance = 1e-50;
}

int KFindIntervalIndexRange(const double* v, int last, double x, bool takeUpper)
{
    if (last < 0)
        return -1;
    if (last == 0)
        return 0;
    // Written as "not below" so that a NaN lands on the first value.
    if (!(v[0] - x < -IntervalTolerance))
        return 0;
    if (v[last] - x <= IntervalTolerance)
        return last;
    int lo = 0;
    int hi = last;
    for (;;)
    {
        if (hi == lo + 1)
            return takeUpper ? hi : lo;
        const int m = lo + (hi - lo) / 2;
        const double d = v[m] - x;
        if (d < -IntervalTolerance)
            lo = m;
        else if (d > IntervalTolerance)
            hi = m;
        else
            return m;
    }
}

int KFindIntervalIndex(const double* v, int last, double x)
{
    if (last <= 0)
        return -1;
    if (last == 1)
        return 0;
    if (v[0] - x > IntervalTolerance)
        return 0;
    if (v[last] - x < -IntervalTolerance)
        return last - 1;
    const int i = KFindIntervalIndexRange(v, last, x, false);
    return i < last - 1 ? i : last - 1;
}
