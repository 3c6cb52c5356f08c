// The marks of an axis renderer as one text, for comparing axes in tests.
#pragma once

#include <cstdio>
#include <string>

#include "ui/controls/KAxisRendererList.h"

namespace KTestAxes
{

// The labels of a renderer's marks with their values ("0%@0 20%@0.2 ...").
inline std::string Marks(const KAxisRendererList& axis)
{
    std::string text;
    for (int i = 0; i < axis.GetMarks().Count(); ++i)
    {
        const KAxisMark* mark = axis.GetMarks()[i];
        if (!text.empty())
            text += " ";
        text += mark->content.GetText().ToUTF8();
        char value[32];
        std::snprintf(value, sizeof value, "@%g", mark->value);
        text += value;
    }
    return text;
}

}  // namespace KTestAxes
