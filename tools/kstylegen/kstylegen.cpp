// kstylegen: writes the built-in style's folder, which tools/kpack then packs as "kstyle".
//
//   kstylegen --output <folder> --font <file> --bold-font <file> [--preview <folder>]
//
// The folder receives the style definition as ".table.xml" (kpack makes it the root of the pack's
// table; the "resources" entries there give the cursors their hot spots and minimum alpha), the
// 53 icons "icon<name>.tga", the 5 bitmaps "bitmap<name>.tga", the 14 cursors "cursor<name>.tga"
// (uncompressed 32-bit TGA with alpha, which every image reader of the style takes) and the two
// font files the definition falls back on, and the texture images "tx<name>.tga" of the textured
// elements (KStyleTextures.h). Every value of the base part comes from the plain style's tables,
// so the pack and the plain style agree, but for the button widths (WriteSizes). Files that the folder held before are removed first, and
// nothing depends on the time or the machine: two runs give the same bytes.
// --preview also writes every image as PNG there, to look at.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "KStyleBandTypeImages.h"
#include "KStyleImages.h"
#include "KStylePointImages.h"
#include "KStyleTextures.h"
#include "core/KException.h"
#include "graphics/KBitmap.h"
#include "graphics/KKeywordParsers.h"
#include "io/KXMLItem.h"
#include "ui/window/style/KPlainStyleTables.h"

namespace
{

namespace T = KPlainStyleTables;
namespace fs = std::filesystem;
using namespace KStyleGen;

constexpr const char* RegularFontId = "fontdejavusans";
constexpr const char* BoldFontId = "fontdejavusansbold";
// The reader's own default for a cursor without one; written out so that every entry says it.
constexpr int32_t CursorMinimumAlpha = 50;

KString K(const std::string& text) { return KString::FromUTF8(text); }

int Usage()
{
    std::fprintf(stderr, "usage: kstylegen --output <folder> --font <file> --bold-font <file> [--preview <folder>]\n");
    return 2;
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out.good())
        KRaise(K("Cannot write " + path.string()));
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        KRaise(K("Font file not found: " + path));
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WritePreview(const fs::path& folder, const std::string& name, const Canvas& canvas)
{
    if (folder.empty())
        return;
    KBitmap bitmap(canvas.Width(), canvas.Height());
    const std::vector<uint32_t> words = canvas.Words();
    std::copy(words.begin(), words.end(), bitmap.GetPixels());
    bitmap.SavePNGFile(K((folder / (name + ".png")).string()));
}

// The root attributes: main and icon colours, resize factors and the 27 metrics.
void WriteRoot(KXMLItem& root)
{
    root.SetAttribute("maincolor0", KColorToHexText(T::MainColor0));
    // The other main colours are the reader's default.
    for (const char* name : {"maincolor1", "maincolor2", "maincolor3"})
        root.SetAttribute(name, KColorToHexText(0xFFFFFFFFu));
    root.SetAttribute("iconcolor", KColorToHexText(T::IconColor));
    root.SetAttributeFloat("ResizeX", 1.0f);
    root.SetAttributeFloat("ResizeY", 1.0f);
    for (int32_t i = 0; i < T::MetricCount; ++i)
        root.SetAttributeInt(KStyleMetricName(i), T::Metrics[i]);
}

// The pack's smallest button width: an icon's. A control's client never falls below its type's
// default size, so with the plain style's width a small icon or a short word would get more room
// than it needs beside its frame, and a compact row of them would not fit where it should.
constexpr int32_t PackButtonMinimalWidth = 16;

// The pack's minimal size of a type: the plain style's, except a button's width.
T::Size PackMinimalSize(const T::TypeSizes& sizes)
{
    if (sizes.type == KControlTypeButton)
        return T::Size{PackButtonMinimalWidth, sizes.minimal.height};
    return sizes.minimal;
}

// The pack's default size of a type: the plain style's, except that a button is no wider by
// default than at least: a control's minimal size never falls below its type's default size, so a
// default width would make every button (an icon's as a word's) that wide. A button is as wide as
// its content and frame need; a row of buttons that should share a width sets it itself.
T::Size PackDefaultSize(const T::TypeSizes& sizes)
{
    if (sizes.type == KControlTypeButton)
        return T::Size{PackMinimalSize(sizes).width, sizes.preferred.height};
    return sizes.preferred;
}

// Every type from "panel" up names its own size, so no fallback of the reader comes into play.
void WriteSizes(KXMLItem& root)
{
    KXMLItem* preferred = root.AddSubItem("defaultcontrolsizes");
    KXMLItem* minimal = root.AddSubItem("minimalcontrolsizes");
    for (KXMLItem* element : {preferred, minimal})
    {
        element->SetAttributeInt("x", 12);
        element->SetAttributeInt("y", 12);
    }
    for (const T::TypeSizes& sizes : T::Sizes)
    {
        const std::string name = KEnumNames<KControlType>::Names[sizes.type];
        const T::Size size = PackDefaultSize(sizes);
        const T::Size least = PackMinimalSize(sizes);
        preferred->SetAttributeInt(K(name + "x"), size.width);
        preferred->SetAttributeInt(K(name + "y"), size.height);
        minimal->SetAttributeInt(K(name + "x"), least.width);
        minimal->SetAttributeInt(K(name + "y"), least.height);
    }
}

// Each font by the installed family first, else from the pack's own copy of it.
void WriteFonts(KXMLItem& root)
{
    KXMLItem* fonts = root.AddSubItem("fonts");
    for (int32_t i = 0; i < KStdFontCount; ++i)
    {
        const T::Font& font = T::Fonts[i];
        KXMLItem* element = fonts->AddSubItem(KEnumNames<KStdFont>::Names[i]);
        element->SetAttributeDouble("height", font.height);
        // The fallback file of a bold font is the bold cut, which the reader does not embolden again.
        element->SetAttributeInt("bold", font.bold ? 1 : 0);
        element->SetAttributeInt("italic", font.italic ? 1 : 0);
        element->SetAttribute("id", KString(font.bold ? BoldFontId : RegularFontId));
        KXMLItem* face = element->AddSubItem("face");
        face->SetAttribute("name", KString(T::FontFamily));
        face->SetAttributeInt("bold", font.bold ? 1 : 0);
        face->SetAttributeInt("italic", font.italic ? 1 : 0);
    }
}

void WriteColors(KXMLItem& root)
{
    KXMLItem* colors = root.AddSubItem("colors");
    for (int32_t i = 0; i < KStdColorCount; ++i)
        colors->SetAttribute(KEnumNames<KStdColor>::Names[i], KColorToHexText(T::Palette[i]));
    static const char* const factors[4] = {"disabledalpha", "focusedalpha", "highlightedalpha", "clickedalpha"};
    for (int32_t i = 0; i < 4; ++i)
        colors->SetAttributeFloat(factors[i], T::StateFactors[i]);

    KXMLItem* rendering = root.AddSubItem("contentrendering");
    for (int32_t type = 0; type < KControlTypeCount; ++type)
    {
        KXMLItem* element = rendering->AddSubItem(KEnumNames<KControlType>::Names[type]);
        element->SetAttributeInt("invert", T::ContentInvert);
        element->SetAttributeInt("textshadowalpha", T::TextShadowAlpha);
    }
}

void WriteImages(const fs::path& folder, const fs::path& preview, KXMLItem& entries)
{
    const Rgba iconColor = FromWord(T::IconColor);
    for (int32_t i = 0; i < KStdIconCount; ++i)
    {
        const std::string name = std::string("icon") + KEnumNames<KStdIcon>::Names[i];
        const Canvas icon = DrawIcon(i, iconColor);
        WriteBytes(folder / (name + ".tga"), icon.EncodeTGA());
        WritePreview(preview, name, icon);
    }
    for (int32_t i = 0; i < KStdBitmapCount; ++i)
    {
        const std::string name = std::string("bitmap") + KEnumNames<KStdBitmap>::Names[i];
        const Canvas bitmap = DrawBitmap(i, T::Palette);
        WriteBytes(folder / (name + ".tga"), bitmap.EncodeTGA());
        WritePreview(preview, name, bitmap);
    }
    for (int32_t i = 0; i < KStdCursorCount; ++i)
    {
        const std::string name = std::string("cursor") + KEnumNames<KStdCursor>::Names[i];
        const CursorImage cursor = DrawCursor(i);
        WriteBytes(folder / (name + ".tga"), cursor.image.EncodeTGA());
        WritePreview(preview, name, cursor.image);
        KXMLItem* entry = entries.AddSubItem("resource");
        entry->SetAttribute("id", K(name));
        entry->SetAttributeInt("hotx", cursor.hotX);
        entry->SetAttributeInt("hoty", cursor.hotY);
        entry->SetAttributeInt("minalpha", CursorMinimumAlpha);
    }
}

void Generate(const fs::path& folder, const std::string& regularFont, const std::string& boldFont,
              const fs::path& preview)
{
    fs::create_directories(folder);
    // Only what this run writes: a file of an earlier run would become a resource of the pack.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            fs::remove(entry.path());
    if (!preview.empty())
        fs::create_directories(preview);

    KXMLItem root("style");
    root.SetAttribute("name", "kstyle");
    WriteRoot(root);
    WriteSizes(root);
    WriteFonts(root);
    WriteColors(root);
    for (const TextureImage& texture : WriteTextures(root))
    {
        WriteBytes(folder / (texture.id + ".tga"), texture.image.EncodeTGA());
        WritePreview(preview, texture.id, texture.image);
    }
    KXMLItem* entries = root.AddSubItem("resources");
    WriteImages(folder, preview, *entries);
    WritePointImages(folder, preview);
    for (const BandTypeImage& image : DrawBandTypeImages())
    {
        WriteBytes(folder / (image.id + ".tga"), image.image.EncodeTGA());
        WritePreview(preview, image.id, image.image);
    }
    WriteBytes(folder / (std::string(RegularFontId) + ".ttf"), ReadBytes(regularFont));
    WriteBytes(folder / (std::string(BoldFontId) + ".ttf"), ReadBytes(boldFont));
    root.SaveToFile(K((folder / ".table.xml").string()), false, "utf-8");
}

}  // namespace

int main(int argc, char** argv)
{
    std::string output;
    std::string regularFont;
    std::string boldFont;
    std::string preview;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const std::string value = argv[++i];
        if (arg == "--output")
            output = value;
        else if (arg == "--font")
            regularFont = value;
        else if (arg == "--bold-font")
            boldFont = value;
        else if (arg == "--preview")
            preview = value;
        else
            return Usage();
    }
    if (output.empty() || regularFont.empty() || boldFont.empty())
        return Usage();
    try
    {
        Generate(output, regularFont, boldFont, preview);
    }
    catch (const KException& e)
    {
        std::fprintf(stderr, "kstylegen: %s\n", e.GetMessage().ToUTF8().c_str());
        return 1;
    }
    catch (const fs::filesystem_error& e)
    {
        std::fprintf(stderr, "kstylegen: %s\n", e.what());
        return 1;
    }
    return 0;
}
