// The control's enumerations that the style and the descriptions name: how the style draws a
// control (KControlType) and the size of its caption bar (KCaptionType). The names live with the
// other enumeration tables (plugin/KEnumValues); these are the values and the two-way lookups.
#pragma once

#include "graphics/KKeywordParsers.h"
#include <cstdint>

#include "core/KString.h"
#include "plugin/KEnumValues.h"

enum KControlType : int32_t
{
    KControlTypeEmpty = 0,
    KControlTypeNoBackground = 1,
    KControlTypeWindow = 2,
    KControlTypePanel = 3,
    KControlTypeControl = 4,
    KControlTypeStatic = 5,
    KControlTypeButton = 6,
    KControlTypeCaptionButton = 7,
    KControlTypeCheckBox = 8,
    KControlTypeTracker = 9,
    KControlTypeRotator = 10,
    KControlTypeKnob = 11,
    KControlTypeHScrollBar = 12,
    KControlTypeVScrollBar = 13,
    KControlTypeEdit = 14,
    KControlTypeSwitcher = 15,
    KControlTypeProgressBar = 16,
    KControlTypeListBox = 17,
    KControlTypeTreeControl = 18,
    KControlTypeTabSet = 19,
    KControlTypeMenu = 20,
    KControlTypeMenuBar = 21,
    KControlTypeCount = 22
};

enum KCaptionType : int32_t
{
    KCaptionTypeNone = 0,
    KCaptionTypeSmall = 1,
    KCaptionTypeNormal = 2,
    KCaptionTypeLarge = 3,
    KCaptionTypeCount = 4
};

// The name of a type ("empty" .. "menubar"); the empty text outside 0..21.
KString KControlTypeName(int type);
// The parsers of both names (0 for an empty or unknown name) are the keyword parsers':
// KParseControlType and KParseCaptionType of graphics/KKeywordParsers.h.
// "none", "small", "normal", "large"; the empty text outside 0..3.
KString KCaptionTypeName(int type);
