#include "ui/window/style/KStyleNames.h"

namespace
{
const char* const FontDisplayNames[KStdFontCount] = {"Normal",  "Bold",    "Italic",  "Small",
                                                     "Large 1", "Large 2", "Large 3", "Large 4"};
}

KString KStdFontDisplayName(int32_t font) { return KNameOfValue(FontDisplayNames, KStdFontCount, font); }
