#pragma once
// The DejaVu faces the text tests lay out and draw with, loaded straight from their files (no
// font lookup), and the advance a layout gives a character.
#include <gtest/gtest.h>

#include <string>

#include "common/KTestFonts.h"
#include "graphics/KFont.h"

namespace KTextFontsForTests
{

// The face of the DejaVu file at a pixel height.
inline void Load(KFont& font, const std::string& file, int pixels)
{
    KFontDescriptor d;
    d.file = KString::FromUTF8(KTestFonts::DejaVuFile(file).c_str());
    font.LoadFile(d);
    font.SetSize(-pixels, -pixels);
}

inline int Advance(KFont& font, char16_t c) { return font.GetGlyph(c).advanceX + font.GetCharacterSpacing(); }

inline int Width(KFont& font, const char* text)
{
    int w = 0;
    for (const char* p = text; *p; ++p)
        w += Advance(font, char16_t(*p));
    return w;
}

}  // namespace KTextFontsForTests
