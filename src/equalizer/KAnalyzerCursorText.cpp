/*
 * Turns a pointer position into text; x = 3 reads as 10^3 = 1000 Hz, while y goes through the
 * editor's own formatter.
 */
#include "equalizer/KAnalyzerCursorText.h"

#include <cmath>

#include "plugin/KUnitText.h"
#include "ui/editors/KGraphEditor.h"

KString KFormatAnalyzerCursorText(KGraphEditor* editor, double x, double y)
{
    const double frequency = std::pow(10.0, x);
    const KString lineBreak("\n");
    KString text = KFormatFrequency(frequency);
    text += lineBreak;
    text += KFormatNoteFromFrequency(frequency);
    text += lineBreak;
    if (editor != nullptr)
        text += editor->FormatY(y);
    return text;
}
