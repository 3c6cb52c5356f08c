/*
 * Raises the two errors with which KHashSlotTable's Insert refuses a key.
 */
#include "core/KHashSlotTable.h"

void KRaiseHashSlotTableFull() { KRaise("Hash slot table is full."); }

void KRaiseHashSlotKeyInvalid() { KRaise("Invalid hash slot key."); }
