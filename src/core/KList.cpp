/*
 * Raises the list errors through plain functions that KList instantiations share.
 */
#include "core/KList.h"

void KRaiseIndexOutOfRange() { KRaise("Index out of range."); }

void KRaiseListOutOfMemory() { KRaise("Out of memory."); }
