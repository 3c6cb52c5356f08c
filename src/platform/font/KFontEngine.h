// Font faces over Debian's FreeType and the installed font files that fontconfig knows. Faces
// are opened from a file or from memory, sized, transformed and asked for rendered glyphs of
// 8-bit coverage; no FreeType or fontconfig type shows here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace KFontEngine
{

enum class OpenResult
{
    Ok,
    UnknownFormat,  // not a font file FreeType knows
    InvalidFormat,  // a known format, but broken, or the file could not be read
};

struct FaceNames
{
    std::string family;  // UTF-8 as the face gives it; may be empty
    std::string style;
    bool italic = false;
    bool bold = false;
};

// The size's metrics in 26.6 fixed point (1/64 pixel).
struct SizeMetrics
{
    long ascender = 0;
    long descender = 0;  // negative below the base line
    long height = 0;
};

// A rendered glyph; the buffer belongs to the face and lives until its next LoadChar.
struct GlyphImage
{
    int32_t width = 0;
    int32_t rows = 0;
    int32_t pitch = 0;                // row y starts at buffer + y x pitch
    const uint8_t* buffer = nullptr;  // the top row
    int32_t left = 0;                 // pixels from the pen to the bitmap's left edge
    int32_t top = 0;                  // pixels from the base line up to the bitmap's first row
    long advanceX = 0;                // 26.6
    long advanceY = 0;
};

class Face
{
public:
    // [GUI] Face 0 of a font file; null with the reason when it cannot be opened.
    static std::unique_ptr<Face> OpenFile(const std::string& path, OpenResult& result);
    // [GUI] Face 0 of a font file's bytes, which must stay valid while the face is open.
    static std::unique_ptr<Face> OpenMemory(const uint8_t* data, size_t size, OpenResult& result);
    ~Face();
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    FaceNames GetNames() const;
    // [GUI] FreeType's character size in 26.6 points at 72 dpi (a width of 0 is the height).
    bool SetCharSize(long width26, long height26);
    // [GUI] A size in whole pixels (a width of 0 is the height).
    bool SetPixelSizes(uint32_t width, uint32_t height);
    SizeMetrics GetSizeMetrics() const;
    // [GUI] The matrix (16.16 fixed point) every later glyph is transformed by.
    void SetTransform(long xx, long xy, long yx, long yy);
    // [GUI] Renders one character (autohinted, 8-bit coverage); false when the face has none or
    // it cannot be rendered.
    bool LoadChar(uint32_t character, GlyphImage& glyph);

private:
    struct State;
    explicit Face(State* state);
    State* state;
};

// [GUI] The font files of the fonts fontconfig has installed (system and user folders, as its
// configuration at the time of the call says), each once, in a stable order.
std::vector<std::string> ListInstalledFontFiles();

}  // namespace KFontEngine
