/*
 * Loads a font face, gives it a size and style, and measures and wraps text by the advances of
 * cached glyphs. Both kinds of load end in Opened, which takes over the face and zeroes the
 * metrics, so SetSize has to follow before text is measured. Glyphs depend on the transform and
 * the ascent, which is why SetTransform and SetSize empty the cache first. The list of installed
 * fonts is shared by the whole process behind one mutex.
 */
#include "graphics/KFont.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "core/KException.h"
#include "core/KFormatter.h"
#include "core/KStringUtils.h"
#include "io/KStream.h"
#include "platform/font/KFontEngine.h"

namespace
{

// The installed fonts, scanned once per process (again on request), sorted by Compare.
struct InstalledFonts
{
    std::mutex mutex;
    bool scanned = false;
    std::vector<KFontDescriptor> list;
};

InstalledFonts& Installed()
{
    static InstalledFonts fonts;
    return fonts;
}

// The whole style name has to match: "Bold" is plain, but "Bold Italic" is not, so SetFromFace
// appends it to the family.
bool PlainStyleName(const std::string& style)
{
    static const char* const plain[] = {"regular", "book", "italic", "oblique", "bold"};
    const KString name = KString::FromUTF8(style);
    for (const char* p : plain)
        if (KStringUtils::CompareNoCase(name, KString(p)) == 0)
            return true;
    return false;
}

void ScanLocked(InstalledFonts& fonts)
{
    fonts.list.clear();
    for (const std::string& file : KFontEngine::ListInstalledFontFiles())
    {
        KFontEngine::OpenResult result;
        std::unique_ptr<KFontEngine::Face> face = KFontEngine::Face::OpenFile(file, result);
        if (face == nullptr)
            continue;  // files FreeType cannot open are passed over
        KFontDescriptor d;
        d.file = KString::FromUTF8(file);
        d.SetFromFace(*face);
        if (!d.name.IsEmpty())
            fonts.list.push_back(d);
    }
    std::stable_sort(fonts.list.begin(), fonts.list.end(),
                     [](const KFontDescriptor& a, const KFontDescriptor& b) { return a.Compare(b) < 0; });
    // Set even when no font was found, so that an empty result does not cause a scan on each
    // lookup.
    fonts.scanned = true;
}

[[noreturn]] void RaiseNotFound(const char* format, const KString& name)
{
    KRaiseUntranslated(KFormatterRef(KTranslate(format)).Arg(name).GetText());
}

// Sizes beyond any screen are refused before they reach the engine's integer arithmetic.
constexpr double MaxSize = 10000.0;

}  // namespace

// ---------------------------------------------------------------- descriptors

KFontDescriptor::~KFontDescriptor() = default;

void KFontDescriptor::SetFromFace(const KFontEngine::Face& face)
{
    const KFontEngine::FaceNames names = face.GetNames();
    name = KString::FromUTF8(names.family);
    if (!names.style.empty() && !PlainStyleName(names.style))
    {
        name.Append(KString(" "));
        name.Append(KString::FromUTF8(names.style));
    }
    style = static_cast<uint8_t>((names.italic ? StyleItalic : 0) | (names.bold ? StyleBold : 0));
}

int KFontDescriptor::Compare(const KFontDescriptor& other) const
{
    const int byName = KStringUtils::CompareNoCase(GetName(), other.GetName());
    if (byName != 0)
        return byName;
    // Orders by the number of style bits: plain 0, bold or italic 1, both 2. Bold against italic
    // gives 1 - 1 = 0, so those two tie and the stable sort leaves them in scan order.
    return (int(IsBold()) - int(other.IsBold())) + (int(IsItalic()) - int(other.IsItalic()));
}

// ---------------------------------------------------------------- the font

KFont::KFont() = default;

KFont::~KFont() { Close(); }

void KFont::ClearGlyphCache()
{
    for (auto& bucket : buckets)
        bucket.clear();
    cachedGlyphs = 0;
}

void KFont::Close()
{
    ClearGlyphCache();
    // The face goes before the data, as a face opened from memory still reads those bytes.
    face.reset();
    data.reset();
    transformXX = 0x10000;
    transformXY = 0;
}

// Takes ownership of the face. The result comes as an int because the header only forward-declares
// Face and does not know OpenResult. A null face raises, so the code after it can rely on an open
// one.
void KFont::Opened(std::unique_ptr<KFontEngine::Face> opened, int result)
{
    if (opened == nullptr)
    {
        data.reset();
        KStream::RaiseInvalidContents(static_cast<KFontEngine::OpenResult>(result) ==
                                              KFontEngine::OpenResult::UnknownFormat
                                          ? "Unknown font file format."
                                          : "Invalid font file format.");
    }
    face = std::move(opened);
    SetFromFace(*face);
    ascent = descent = lineHeight = 0;
}

void KFont::LoadFile(const KFontDescriptor& descriptor)
{
    Close();
    KFontEngine::OpenResult result = KFontEngine::OpenResult::InvalidFormat;
    std::unique_ptr<KFontEngine::Face> opened = KFontEngine::Face::OpenFile(descriptor.file.ToUTF8(), result);
    Opened(std::move(opened), static_cast<int>(result));
    file = descriptor.file;
}

void KFont::LoadMemory(const void* bytes, int32_t size)
{
    Close();
    KFontEngine::OpenResult result = KFontEngine::OpenResult::UnknownFormat;
    std::unique_ptr<KFontEngine::Face> opened;
    if (bytes != nullptr && size > 0)
    {
        // The face reads the bytes while it is open: keep a copy of our own.
        data = std::make_unique<uint8_t[]>(static_cast<size_t>(size));
        std::memcpy(data.get(), bytes, static_cast<size_t>(size));
        opened = KFontEngine::Face::OpenMemory(data.get(), static_cast<size_t>(size), result);
    }
    Opened(std::move(opened), static_cast<int>(result));
    file = KString();
}

void KFont::LoadByName(const KString& fontName, bool bold, bool italic, bool anyStyle)
{
    const KFontDescriptor descriptor = FindInstalledFont(fontName, bold, italic, anyStyle);
    LoadFile(descriptor);
    // Runs after the load because it compares the wanted style with the bits just read from the
    // face.
    SetTransform(bold, italic);
}

// Adds only what is missing; a false flag removes nothing. For a plain face, bold and italic
// together give xx = 0x14000 (81920 / 65536 = 1.25) and xy = 0x4000 (0.25), so a point 8 pixels
// above the base line moves 2 pixels right for the slant.
void KFont::SetTransform(bool bold, bool italic)
{
    ClearGlyphCache();
    if (face == nullptr)
        return;
    long xx = 0, xy = 0;
    if (italic && !IsItalic())
    {
        style |= StyleItalic;
        xx = 0x10000;
        if (bold && !IsBold())
        {
            style |= StyleBold;
            xx = 0x14000;
        }
        xy = 0x4000;
    }
    else if (bold && !IsBold())
    {
        style |= StyleBold;
        xx = 0x14000;
    }
    else
        return;
    face->SetTransform(xx, xy, 0, 0x10000);
    transformXX = xx;
    transformXY = xy;
}

void KFont::SetSize(double height, double width)
{
    ClearGlyphCache();
    const bool usable = face != nullptr && std::isfinite(height) && std::isfinite(width) &&
                        std::fabs(height) <= MaxSize && std::fabs(width) <= MaxSize;
    bool done = false;
    if (usable)
    {
        // The engine takes 64ths, so a height of 12.5 is passed as 800. One negative value
        // switches both to pixels: (-16, 0) asks for 16 pixels, and a positive width beside a
        // negative height is clamped to 0.
        if (height >= 0.0 && width >= 0.0)
            done = face->SetCharSize(static_cast<long>(width * 64.0), static_cast<long>(height * 64.0));
        else
            done = face->SetPixelSizes(static_cast<uint32_t>(std::max(0.0, std::trunc(-width))),
                                       static_cast<uint32_t>(std::max(0.0, std::trunc(-height))));
    }
    const KFontEngine::SizeMetrics metrics = done ? face->GetSizeMetrics() : KFontEngine::SizeMetrics();
    if (!done || metrics.height <= 0)
        KRaise("Unable to accept required font size.");
    // Metrics are in 64ths of a pixel, the descender negative below the base line. Ascender 832,
    // descender -200 and height 960 give 13, 3 and 15; the line height is then raised to 16 to
    // hold both parts.
    ascent = static_cast<int32_t>(metrics.ascender / 64);
    descent = static_cast<int32_t>(-(metrics.descender / 64));
    lineHeight = std::max(static_cast<int32_t>(metrics.height / 64), ascent + descent);
    requestedHeight = height;
    requestedWidth = width;
}

void KFont::RenderGlyph(char16_t character, KGlyph& glyph)
{
    glyph.advanceX = glyph.advanceY = glyph.left = glyph.top = 0;
    glyph.mask.reset();
    KFontEngine::GlyphImage image;
    if (face != nullptr && face->LoadChar(character, image))
    {
        if (image.width > 0 && image.rows > 0 && image.buffer != nullptr)
        {
            auto mask = std::make_unique<KAlphaMask>();
            mask->Create(image.width, image.rows);
            for (int32_t y = 0; y < image.rows; ++y)
            {
                const uint8_t* row = image.buffer + static_cast<ptrdiff_t>(y) * image.pitch;
                for (int32_t x = 0; x < image.width; ++x)
                    if (row[x] != 0)
                        mask->SetValue(x, y, row[x]);
            }
            mask->BuildRuns();
            glyph.mask = std::move(mask);
        }
        glyph.advanceX = static_cast<int32_t>(image.advanceX / 64);
        glyph.advanceY = static_cast<int32_t>(image.advanceY / 64);
        glyph.left = image.left;
        // Turns a distance above the base line into one below the line's top: ascent 13 and image
        // top 9 give 4.
        glyph.top = ascent - image.top;
    }
    glyph.valid = true;
}

// The low six bits pick the bucket, so 0x41 and 0x81 share bucket 1. Glyphs are held by pointer,
// so a returned reference survives later insertions. A character that failed to render is cached
// too and not tried again.
const KGlyph& KFont::GetGlyph(char16_t character)
{
    auto& bucket = buckets[character & (BucketCount - 1)];
    auto at = std::lower_bound(bucket.begin(), bucket.end(), character,
                               [](const auto& entry, char16_t c) { return entry.first < c; });
    if (at != bucket.end() && at->first == character)
        return *at->second;
    auto glyph = std::make_unique<KGlyph>();
    RenderGlyph(character, *glyph);
    at = bucket.emplace(at, character, std::move(glyph));
    ++cachedGlyphs;
    return *at->second;
}

// ---------------------------------------------------------------- measuring

int32_t KFont::GetTextWidth(const KString& text)
{
    // The spacing follows the last character as well: three advances of 7 with spacing 1 give 24.
    int32_t width = 0;
    for (int i = 0; i < text.Length(); ++i)
        width += GetGlyph(text[i]).advanceX + characterSpacing;
    return width;
}

// A width equal to the limit still fits: with advances of 7 and a limit of 20 the result is 2, the
// width 14. If even the first character is too wide the result is 0, so a caller that loops must
// ensure progress itself.
int32_t KFont::GetLineWidth(const KString& text, int32_t limit, int32_t* widthOut)
{
    int32_t width = 0;
    int i = 0;
    for (; i < text.Length(); ++i)
    {
        const char16_t c = text[i];
        if (c == 10)
            break;
        if (c < 32 && c != 9)
            continue;
        const int32_t w = GetGlyph(c).advanceX + characterSpacing;
        if (width + w > limit)
            break;
        width += w;
    }
    if (widthOut != nullptr)
        *widthOut = width;
    return i;
}

// For "ab cd" with advances of 7 and a limit of 30, the blank sets breakAt to 3 and breakWidth to
// 14; "d" would reach 35, so the result is 3 and the width 14.
int32_t KFont::GetWrapLength(const KString& text, int32_t limit, int32_t* widthOut)
{
    int32_t width = 0, breakWidth = 0;
    int count = 0, breakAt = 0;
    const int length = text.Length();
    while (count < length)
    {
        const char16_t c = text[count];
        if (c <= 32)
        {
            // Noted before the width test, so a blank that no longer fits still ends the line and
            // is consumed with it.
            breakAt = count + 1;
            breakWidth = width;
            if (c == 10)
                break;
            if (c < 32 && c != 9)
            {
                ++count;
                continue;
            }
        }
        const int32_t w = GetGlyph(c).advanceX + characterSpacing;
        if (width + w > limit)
            break;
        width += w;
        ++count;
    }
    int32_t result = breakAt;
    // Text that fits whole needs no break, and a word with no blank before it is cut where it
    // overflows.
    if (count == length || breakAt == 0)
    {
        result = count;
        breakWidth = width;
    }
    if (widthOut != nullptr)
        *widthOut = breakWidth;
    return result;
}

// Used as the limit of GetWrapLength, the result is wide enough that no word is cut.
int32_t KMeasureTextWidth(const KString& text, KFont& font)
{
    int32_t widest = 0, word = 0;
    for (int i = 0; i < text.Length(); ++i)
    {
        const char16_t c = text[i];
        if (c <= 32)
        {
            word = 0;
            continue;
        }
        word += font.GetGlyph(c).advanceX + font.GetCharacterSpacing();
        widest = std::max(widest, word);
    }
    return widest;
}

// ---------------------------------------------------------------- the installed fonts

void KFont::ReScanSystemFonts()
{
    InstalledFonts& fonts = Installed();
    std::lock_guard<std::mutex> lock(fonts.mutex);
    ScanLocked(fonts);
}

std::vector<KFontDescriptor> KFont::GetInstalledFonts()
{
    InstalledFonts& fonts = Installed();
    std::lock_guard<std::mutex> lock(fonts.mutex);
    if (!fonts.scanned)
        ScanLocked(fonts);
    return fonts.list;
}

// The reference points into the shared list and holds until the next scan, so LoadByName copies
// the descriptor at once.
const KFontDescriptor& KFont::FindInstalledFont(const KString& fontName, bool bold, bool italic, bool anyStyle)
{
    InstalledFonts& fonts = Installed();
    std::lock_guard<std::mutex> lock(fonts.mutex);
    if (!fonts.scanned)
        ScanLocked(fonts);
    const auto byName = [](const KFontDescriptor& d, const KString& n) {
        return KStringUtils::CompareNoCase(d.GetName(), n) < 0;
    };
    auto first = std::lower_bound(fonts.list.begin(), fonts.list.end(), fontName, byName);
    if (first == fonts.list.end() || KStringUtils::CompareNoCase(first->GetName(), fontName) != 0)
        RaiseNotFound("Font {0} was not found in the system.", fontName);
    for (auto it = first; it != fonts.list.end() && KStringUtils::CompareNoCase(it->GetName(), fontName) == 0; ++it)
        if (it->IsBold() == bold && it->IsItalic() == italic)
            return *it;
    // The sort has put the entry with the fewest style bits first.
    if (anyStyle)
        return *first;
    RaiseNotFound("Font {0} was not found in the system with correct styles.", fontName);
}
