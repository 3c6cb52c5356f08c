#include "platform/font/KFontEngine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <mutex>

namespace KFontEngine
{

namespace
{

// One FreeType library for the module; opening and closing faces is serialised on it, since a
// face may be made on one thread and dropped on another.
std::mutex& LibraryMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The library goes when the module is unloaded (a plug-in is loaded and unloaded many times in
// one host), or with the last face when a face outlives that. Under LibraryMutex, which is made
// before it and so outlives it.
struct LibraryHolder
{
    FT_Library library = nullptr;
    int32_t faces = 0;
    bool closing = false;
    LibraryHolder()
    {
        if (FT_Init_FreeType(&library) != 0)
            library = nullptr;
    }
    ~LibraryHolder()
    {
        std::lock_guard<std::mutex> lock(LibraryMutex());
        closing = true;
        CloseIfDone();
    }
    void CloseIfDone()
    {
        if (closing && faces == 0 && library != nullptr)
        {
            FT_Done_FreeType(library);
            library = nullptr;
        }
    }
};

LibraryHolder& Holder()
{
    static LibraryHolder holder;
    return holder;
}

FT_Library Library() { return Holder().library; }

OpenResult FromError(FT_Error error)
{
    if (error == 0)
        return OpenResult::Ok;
    return error == FT_Err_Unknown_File_Format ? OpenResult::UnknownFormat : OpenResult::InvalidFormat;
}

}  // namespace

struct Face::State
{
    FT_Face face = nullptr;
};

Face::Face(State* s) : state(s) {}

Face::~Face()
{
    if (state->face != nullptr)
    {
        std::lock_guard<std::mutex> lock(LibraryMutex());
        FT_Done_Face(state->face);
        --Holder().faces;
        Holder().CloseIfDone();
    }
    delete state;
}

std::unique_ptr<Face> Face::OpenFile(const std::string& path, OpenResult& result)
{
    std::lock_guard<std::mutex> lock(LibraryMutex());
    FT_Library library = Library();
    if (library == nullptr)
    {
        result = OpenResult::InvalidFormat;
        return nullptr;
    }
    FT_Face face = nullptr;
    result = FromError(FT_New_Face(library, path.c_str(), 0, &face));
    if (result != OpenResult::Ok)
        return nullptr;
    auto* state = new State;
    state->face = face;
    ++Holder().faces;
    return std::unique_ptr<Face>(new Face(state));
}

std::unique_ptr<Face> Face::OpenMemory(const uint8_t* data, size_t size, OpenResult& result)
{
    std::lock_guard<std::mutex> lock(LibraryMutex());
    FT_Library library = Library();
    if (library == nullptr || data == nullptr || size == 0 || size > static_cast<size_t>(FT_LONG_MAX))
    {
        result = data == nullptr || size == 0 ? OpenResult::UnknownFormat : OpenResult::InvalidFormat;
        return nullptr;
    }
    FT_Face face = nullptr;
    result = FromError(FT_New_Memory_Face(library, data, static_cast<FT_Long>(size), 0, &face));
    if (result != OpenResult::Ok)
        return nullptr;
    auto* state = new State;
    state->face = face;
    ++Holder().faces;
    return std::unique_ptr<Face>(new Face(state));
}

FaceNames Face::GetNames() const
{
    FaceNames names;
    const FT_Face f = state->face;
    if (f->family_name != nullptr)
        names.family = f->family_name;
    if (f->style_name != nullptr)
        names.style = f->style_name;
    names.italic = (f->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    names.bold = (f->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    return names;
}

bool Face::SetCharSize(long width26, long height26)
{
    return FT_Set_Char_Size(state->face, width26, height26, 0, 0) == 0;
}

bool Face::SetPixelSizes(uint32_t width, uint32_t height)
{
    return FT_Set_Pixel_Sizes(state->face, width, height) == 0;
}

SizeMetrics Face::GetSizeMetrics() const
{
    SizeMetrics m;
    if (state->face->size != nullptr)
    {
        m.ascender = state->face->size->metrics.ascender;
        m.descender = state->face->size->metrics.descender;
        m.height = state->face->size->metrics.height;
    }
    return m;
}

void Face::SetTransform(long xx, long xy, long yx, long yy)
{
    FT_Matrix matrix;
    matrix.xx = xx;
    matrix.xy = xy;
    matrix.yx = yx;
    matrix.yy = yy;
    FT_Set_Transform(state->face, &matrix, nullptr);
}

bool Face::LoadChar(uint32_t character, GlyphImage& glyph)
{
    glyph = GlyphImage();
    if (FT_Load_Char(state->face, character, FT_LOAD_RENDER | FT_LOAD_FORCE_AUTOHINT) != 0)
        return false;
    const FT_GlyphSlot slot = state->face->glyph;
    // Only 8-bit coverage is handed on; a bitmap of another pixel mode counts as empty.
    if (slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && slot->bitmap.buffer != nullptr)
    {
        glyph.width = static_cast<int32_t>(slot->bitmap.width);
        glyph.rows = static_cast<int32_t>(slot->bitmap.rows);
        glyph.pitch = slot->bitmap.pitch;
        glyph.buffer = slot->bitmap.pitch >= 0
                           ? slot->bitmap.buffer
                           : slot->bitmap.buffer + static_cast<ptrdiff_t>(-slot->bitmap.pitch) * (glyph.rows - 1);
    }
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.advanceX = slot->advance.x;
    glyph.advanceY = slot->advance.y;
    return true;
}

std::vector<std::string> ListInstalledFontFiles()
{
    std::vector<std::string> files;
    // A configuration of its own, read now: the library's global one would stay fixed at the
    // first use, and the host may use fontconfig itself.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr)
        return files;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
    FcFontSet* set = pattern != nullptr && objects != nullptr ? FcFontList(config, pattern, objects) : nullptr;
    if (set != nullptr)
    {
        for (int i = 0; i < set->nfont; ++i)
        {
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || file == nullptr)
                continue;
            if (FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index) == FcResultMatch && index != 0)
                continue;  // the faces are opened as face 0 of their file
            files.emplace_back(reinterpret_cast<const char*>(file));
        }
        FcFontSetDestroy(set);
    }
    if (objects != nullptr)
        FcObjectSetDestroy(objects);
    if (pattern != nullptr)
        FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

}  // namespace KFontEngine
