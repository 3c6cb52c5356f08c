#include "core/KObject.h"

KObject::~KObject() = default;
