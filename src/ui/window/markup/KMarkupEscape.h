#pragma once
// Outside text (file, preset and server names, addresses) placed into mark-up: escaped, it shows
// as the characters it holds and never adds tags of its own.
#include "core/KString.h"

// [any thread] The text with "<" as "&lt;" and "&" as "&amp;", everything else as it is.
KString KMarkupEscaped(const KString& text);
