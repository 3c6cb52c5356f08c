/*
 * Escapes the two characters that start a tag or an entity and copies the stretches between them
 * whole.
 */
#include "ui/window/markup/KMarkupEscape.h"

KString KMarkupEscaped(const KString& text)
{
    if (text.IndexOf('<') < 0 && text.IndexOf('&') < 0)
        return text;
    KString escaped;
    int32_t start = 0;
    for (int32_t i = 0; i < text.Length(); ++i)
    {
        const char16_t c = text[i];
        if (c != '<' && c != '&')
            continue;
        // The stretch is empty when two escaped characters are neighbours.
        escaped.Append(text.Mid(start, i - start));
        escaped.Append(c == '<' ? "&lt;" : "&amp;");
        start = i + 1;
    }
    escaped.Append(text.Mid(start, text.Length() - start));
    return escaped;
}
