#pragma once
// Help texts as XHTML for the documentation pages: the help tags become spans of their class,
// paragraphs line breaks and the large fonts headings; everything else passes unchanged.
#include "core/KString.h"

// [any thread] Changes the text in place; only the exact tags match (no attributes, no blanks
// inside the brackets), without regard to case.
void KConvertHelpToXhtml(KString& text);
