// KFormatAnalyzerCursorText: the pointer read-out of the analyser's graph editor ("Graph"), whose
// x axis is the base-10 logarithm of the frequency (log10 20 .. log10 20000).
#pragma once

#include "core/KString.h"

class KGraphEditor;

// [user-interface] Three lines: the frequency text of 10^x, its note name, and the editor's text
// for y (empty without an editor).
KString KFormatAnalyzerCursorText(KGraphEditor* editor, double x, double y);
