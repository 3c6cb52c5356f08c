/*
 * Keeps a list of doubles and finds the entry nearest to a given value. Adding or clearing resets
 * the prepared mark, so sorting is put off until the next Snap on a filled list and then done once
 * for all pending additions.
 */
#include "core/KSortedDoubles.h"

#include <cmath>

#include "core/KSort.h"

namespace
{
constexpr double Equal = 1e-50;

struct CompareWithin
{
    int operator()(double a, double b) const
    {
        const double d = a - b;
        return d > Equal ? 1 : (d < -Equal ? -1 : 0);
    }
};

bool Holds(const KList<double>& values, double v)
{
    for (double value : values)
        if (std::fabs(value - v) <= Equal)
            return true;
    return false;
}
}  // namespace

void KSortedDoubles::Add(double value)
{
    if (!std::isfinite(value))
        return;
    values.Add(value);
    prepared = 0;
}

void KSortedDoubles::Clear()
{
    values.Clear();
    prepared = 0;
}

void KSortedDoubles::QuickSort(int first, int last)
{
    if (first < 0)
        first = 0;
    // On an empty list last becomes -1, so the test below fails and nothing is sorted.
    if (last >= values.Count())
        last = values.Count() - 1;
    if (last > first)
        KQuickSort(values.Items(), first, last, CompareWithin());
}

void KSortedDoubles::Prepare()
{
    if (!Holds(values, 0.0))
        values.Add(0.0);
    if (!Holds(values, 1.0))
        values.Add(1.0);
    QuickSort(0, values.Count() - 1);
    prepared = 1;
}

double KSortedDoubles::Snap(double v)
{
    if (values.IsEmpty() || !std::isfinite(v))
        return v;
    if (prepared == 0)
        Prepare();
    // Prepare leaves both 0 and 1 in the list, so n entries bound at least one interval.
    const int i = KFindIntervalIndex(values.Items(), values.Count() - 1, v);
    const double lower = values[i];
    const double upper = values[i + 1];
    return v - lower < upper - v ? lower : upper;
}
