/*
 * Looks up both enumerations' names through the shared KEnumName tables.
 */
#include "ui/controls/KControlNames.h"

KString KControlTypeName(int type) { return KEnumName<KControlType>(type); }

KString KCaptionTypeName(int type) { return KEnumName<KCaptionType>(type); }
