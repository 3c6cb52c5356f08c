// KObjectList: an object that owns a list of polymorphic objects and deletes
// them with itself.
#pragma once

#include "core/KList.h"
#include "core/KObject.h"

// ---------------------------------------------------------------- object list

class KObjectList : public KObject, public KOwnedList<KObject>
{
public:
    KObjectList() = default;
    // Objects cannot be copied through their root, so neither can the list.
    KObjectList(const KObjectList&) = delete;
    KObjectList& operator=(const KObjectList&) = delete;
    ~KObjectList() override;
};
