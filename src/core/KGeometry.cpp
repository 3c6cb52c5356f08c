#include "core/KGeometry.h"

// The grid with the default cell, compiled once here so that its code is
// checked with the library.
template class KCellGrid<KGridCell>;
