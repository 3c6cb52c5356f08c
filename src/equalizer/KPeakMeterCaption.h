// KPeakMeterCaption: what a peak meter item puts above itself when it is built:
// a label with the id "name" showing the caption, docked at the top of the
// parent; an empty caption puts nothing there. The meter control creates the
// label from this record, so the decision and the texts live in one place.
#pragma once

#include "core/KString.h"

struct KPeakMeterCaption
{
    static constexpr const char* LabelId = "name";

    bool createLabel = false;  // false: no "name" label at all
    KString id;                // "name" when a label is made
    KString text;              // the caption, shown as given
    bool dockTop = false;      // docked with a top-side layout

    static KPeakMeterCaption For(const KString& caption);
};
