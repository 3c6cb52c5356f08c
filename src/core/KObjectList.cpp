#include "core/KObjectList.h"

KObjectList::~KObjectList() = default;
