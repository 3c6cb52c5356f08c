// KSortedDoubles: grid positions in normalised units (0..1), kept ascending,
// that a graph snaps values to, one list per axis.
#pragma once

#include <cstdint>

#include "core/KList.h"

class KSortedDoubles
{
public:
    // Appends a position; values that are not finite are ignored. The list is
    // prepared again at the next Snap.
    void Add(double value);
    void Clear();
    int Count() const { return values.Count(); }
    double operator[](int index) const { return values[index]; }
    bool IsPrepared() const { return prepared != 0; }

    // Ascending order of first..last (inclusive); values within 1e-50 count as
    // equal. Runs of 8 or more split around a median of three, shorter ones are
    // finished by repeated selection.
    void QuickSort(int first, int last);
    // The nearest grid position to v, the upper one on a tie; v itself when the
    // list is empty or v is not finite. The first use adds 0 and 1 (when missing)
    // and sorts the list.
    double Snap(double v);

    KList<double> values;
    uint8_t prepared = 0;

private:
    void Prepare();
};
