#pragma once
// Fonts: one FreeType face per KFont, sized, optionally slanted or widened where the face lacks a
// wanted style, and rendered character by character into alpha masks kept in a glyph cache of 64
// sorted buckets. The installed fonts are fontconfig's files, scanned once per process and found
// by family name and style. Everything here runs on the user-interface thread.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/KObject.h"
#include "core/KString.h"
#include "graphics/KAlphaMask.h"

namespace KFontEngine
{
class Face;
}

// One installed font: its file, its name (the family, with the face's style name appended when
// that is not a plain "Regular", "Book", "Italic", "Oblique" or "Bold") and its style bits.
class KFontDescriptor : public KObject
{
public:
    enum : uint8_t
    {
        StyleItalic = 1,
        StyleBold = 2,
    };

    KFontDescriptor() = default;
    KFontDescriptor(const KFontDescriptor&) = default;
    KFontDescriptor& operator=(const KFontDescriptor&) = default;
    ~KFontDescriptor() override;

    // Name and style bits from an open face.
    virtual void SetFromFace(const KFontEngine::Face& face);

    KString GetName() const { return name; }
    // The names without regard to case; for equal names the bold and italic bits (each 0 or 1) of
    // this one minus those of the other, summed.
    int Compare(const KFontDescriptor& other) const;
    bool IsBold() const { return (style & StyleBold) != 0; }
    bool IsItalic() const { return (style & StyleItalic) != 0; }

    KString file;
    KString name;
    uint8_t style = 0;
};

// A rendered character. The mask is null for a glyph without pixels (a space) and for a
// character the face could not render (which also has no advance).
struct KGlyph
{
    bool valid = false;
    int32_t advanceX = 0;
    int32_t advanceY = 0;
    int32_t left = 0;  // from the pen to the mask's left edge
    int32_t top = 0;   // from the top of the line box (ascent above the base line) to the mask's first row
    std::unique_ptr<KAlphaMask> mask;
};

class KFont : public KFontDescriptor
{
public:
    static constexpr int BucketCount = 64;

    KFont();
    ~KFont() override;
    KFont(const KFont&) = delete;
    KFont& operator=(const KFont&) = delete;

    // ---- the virtual operations, in table order
    virtual void ClearGlyphCache();
    // Clears the cache, closes the face and frees the font data.
    virtual void Close();
    // The installed font of that name and style (FindInstalledFont), loaded and given the
    // missing style by SetTransform.
    virtual void LoadByName(const KString& fontName, bool bold, bool italic, bool anyStyle);
    // Face 0 of the descriptor's file. Raises "Invalid file contents. " followed by "Unknown font
    // file format." or "Invalid font file format." (code 256); the font is then closed.
    virtual void LoadFile(const KFontDescriptor& descriptor);
    // The same from a copy of the bytes, which the font keeps while the face is open.
    virtual void LoadMemory(const void* data, int32_t size);
    // A style the face lacks is synthesised: italic by a slant of 0.25, bold by a widening of 1.25.
    virtual void SetTransform(bool bold, bool italic);
    // Both values 0 or more: points at 72 dpi (= pixels), a width of 0 being the height; otherwise
    // pixel sizes from the negated values. Raises "Unable to accept required font size.".
    virtual void SetSize(double height, double width);
    // Renders one character into the glyph (marked valid in every case).
    virtual void RenderGlyph(char16_t character, KGlyph& glyph);
    // The cached glyph of the character, rendered on first use; valid until the cache is cleared.
    virtual const KGlyph& GetGlyph(char16_t character);

    // ---- measuring (every glyph's advance plus the character spacing)
    int32_t GetTextWidth(const KString& text);
    // The code units of the text's first line that fit into limit pixels: a line feed stops,
    // other control characters but the tab are skipped without width.
    int32_t GetLineWidth(const KString& text, int32_t limit, int32_t* width = nullptr);
    // The length of the text's first line wrapped at limit pixels: up to and with its last blank
    // or line feed when one was met, else what fits; width excludes that blank.
    int32_t GetWrapLength(const KString& text, int32_t limit, int32_t* width = nullptr);

    // ---- the installed fonts
    // Scans fontconfig's font files again (once happens on the first lookup by name).
    static void ReScanSystemFonts();
    // The installed descriptor of that name (without regard to case) and style; with anyStyle the
    // first of that name when none has the style. Raises "Font {0} was not found in the system."
    // or "Font {0} was not found in the system with correct styles.".
    static const KFontDescriptor& FindInstalledFont(const KString& fontName, bool bold, bool italic, bool anyStyle);
    // A copy of the installed fonts, sorted.
    static std::vector<KFontDescriptor> GetInstalledFonts();

    bool IsOpen() const { return face != nullptr; }
    int32_t GetAscent() const { return ascent; }
    int32_t GetDescent() const { return descent; }
    int32_t GetLineHeight() const { return lineHeight; }
    int32_t GetCachedGlyphCount() const { return cachedGlyphs; }
    double GetRequestedHeight() const { return requestedHeight; }
    double GetRequestedWidth() const { return requestedWidth; }
    int32_t GetCharacterSpacing() const { return characterSpacing; }
    void SetCharacterSpacing(int32_t spacing) { characterSpacing = spacing; }
    // The transform SetTransform applied last, in 16.16 fixed point (xx, xy); (0x10000, 0) for none.
    std::pair<long, long> GetTransform() const { return {transformXX, transformXY}; }

private:
    void Opened(std::unique_ptr<KFontEngine::Face> opened, int result);

    std::unique_ptr<KFontEngine::Face> face;
    std::unique_ptr<uint8_t[]> data;
    double requestedHeight = 0.0;
    double requestedWidth = 0.0;
    std::vector<std::pair<char16_t, std::unique_ptr<KGlyph>>> buckets[BucketCount];
    int32_t cachedGlyphs = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t lineHeight = 0;
    int32_t characterSpacing = 0;
    long transformXX = 0x10000;
    long transformXY = 0;
};

// The width of the text's widest word (characters above 32; anything up to 32 ends a word).
int32_t KMeasureTextWidth(const KString& text, KFont& font);
