// The reader of a style definition: the root element of the style pack's table, its control
// sizes, metrics, fonts and colours, and the pack's icon, bitmap and cursor images. The steps run
// in a fixed order without rollback: what was read before a failing step stays in the style.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

#include "core/KException.h"
#include "core/KNumeric.h"
#include "core/KStringUtils.h"
#include "io/KMemoryStream.h"
#include "io/KResourcePack.h"
#include "io/KXMLItem.h"
#include "plugin/KEnumValues.h"
#include "ui/controls/KControlNames.h"
#include "ui/window/KCursor.h"
#include "ui/window/style/KBaseStyle.h"
#include "ui/window/style/KStyleSources.h"

namespace
{

// Set before the first scan, so that the list of installed fonts is built once per process.
std::atomic<bool> gSystemFontsScanned{false};

constexpr int32_t MetricCheckBoxIconSize = 18;
// The metrics that follow the horizontal and the vertical resize factor; the others stay as read.
constexpr int32_t MetricsScaledX[] = {24, 2, 4, 25, 19, 21};
constexpr int32_t MetricsScaledY[] = {6, 8, 23, 20, 22};

KString Numbered(const char* prefix, int32_t digit)
{
    return KString::FromUTF8((std::string(prefix) + char('0' + digit)).c_str());
}

KString Joined(const char* prefix, const char* name) { return KString::FromUTF8((std::string(prefix) + name).c_str()); }

// An integer attribute held to 32 bits: a definition is outside data.
int32_t IntAttribute(const KXMLItem& item, const KString& name, int32_t absent)
{
    const int64_t value = item.GetAttributeInt64OrDefault(name, absent);
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int32_t Truncated(double value)
{
    const double t = std::trunc(value);
    if (!(t == t))
        return 0;
    return int32_t(std::clamp(t, double(INT32_MIN), double(INT32_MAX)));
}

bool IsPNG(const KByteBufferRef& bytes)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.Size() >= 8 && std::equal(signature, signature + 8, bytes.Data());
}

}  // namespace

void KBaseStyle::ReadDefinition(KWindows* windowManager)
{
    // 1. The window manager, and the built-in pack when the style has none.
    KStyle::ReadDefinition(windowManager);
    if (!HasResources())
        KLoadStyleResource(*this);

    // 2.-5. The root's colours and resize factors.
    KXMLItem& root = GetResources()->GetTable();
    for (int32_t i = 0; i < 4; ++i)
        mainColors[i] = KColorFromHexText(root.GetAttributeOrDefault(Numbered("maincolor", i), KString("FFFFFFFF")));
    iconColor = KColorFromHexText(root.GetRequiredAttribute(KString("iconcolor")));
    resizeX = root.GetAttributeDoubleOrDefault(KString("ResizeX"), 1.0);
    resizeY = root.GetAttributeDoubleOrDefault(KString("ResizeY"), 1.0);

    // 6.-7. Sizes. The fallbacks cross: a type's minimal size falls back on the general size of
    // "defaultcontrolsizes", its default size on that of "minimalcontrolsizes"; only default sizes
    // follow the resize factors.
    const KXMLItem* defaults = root.GetRequiredSubItem(KString("defaultcontrolsizes"));
    const KXMLItem* minimals = root.GetRequiredSubItem(KString("minimalcontrolsizes"));
    for (int32_t type = 0; type < 3; ++type)
    {
        defaultSizes[type] = Size{};
        minimalSizes[type] = Size{};
    }
    const int32_t gdx = IntAttribute(*defaults, KString("x"), 12);
    const int32_t gdy = IntAttribute(*defaults, KString("y"), 12);
    const int32_t gmx = IntAttribute(*minimals, KString("x"), 12);
    const int32_t gmy = IntAttribute(*minimals, KString("y"), 12);
    for (int32_t type = 3; type < ControlTypeCount; ++type)
    {
        const std::string name = KControlTypeName(type).ToUTF8();
        const KString nameX = Joined(name.c_str(), "x");
        const KString nameY = Joined(name.c_str(), "y");
        Size minimal{IntAttribute(*minimals, nameX, gdx), IntAttribute(*minimals, nameY, gdy)};
        minimalSizes[type] = minimal;
        defaultSizes[type].width =
            Truncated(double(IntAttribute(*defaults, nameX, std::max(gmx, minimal.width))) * resizeX);
        defaultSizes[type].height =
            Truncated(double(IntAttribute(*defaults, nameY, std::max(gmy, minimal.height))) * resizeY);
    }

    // 8.-10. Metrics, the check box's room for its icon, then the scaled metrics.
    for (int32_t i = 0; i < MetricCount; ++i)
        metrics[i] = IntAttribute(root, KStyleMetricName(i), 0);
    Size& checkDefault = defaultSizes[KControlTypeCheckBox];
    Size& checkMinimal = minimalSizes[KControlTypeCheckBox];
    checkDefault.width = std::max(checkDefault.width, metrics[MetricCheckBoxIconSize]);
    checkDefault.height = std::max(checkDefault.height, 0);
    checkMinimal.width = std::max(checkMinimal.width, metrics[MetricCheckBoxIconSize]);
    checkMinimal.height = std::max(checkMinimal.height, 0);
    for (int32_t index : MetricsScaledX)
        metrics[index] = Truncated(double(metrics[index]) * resizeX);
    for (int32_t index : MetricsScaledY)
        metrics[index] = Truncated(double(metrics[index]) * resizeY);

    // 11.-12. Icons and bitmaps.
    const bool invertIcons = root.GetAttributeInt64OrDefault(KString("inverticons"), 0) != 0;
    for (int32_t i = 0; i < KStdIconCount; ++i)
    {
        LoadStyleBitmap(icons[i], Joined("icon", KEnumNames<KStdIcon>::Names[i]), true);
        if (invertIcons)
            icons[i].Invert();
    }
    const bool invertBitmaps = root.GetAttributeInt64OrDefault(KString("invertbitmaps"), 0) != 0;
    for (int32_t i = 0; i < KStdBitmapCount; ++i)
    {
        LoadStyleBitmap(bitmaps[i], Joined("bitmap", KEnumNames<KStdBitmap>::Names[i]), true);
        if (invertBitmaps)
            bitmaps[i].Invert();
    }

    // 13. Fonts.
    const KXMLItem* fontsItem = root.GetRequiredSubItem(KString("fonts"));
    for (int32_t i = 0; i < KStdFontCount; ++i)
    {
        float f = 1.0f;
        const KString fontName(KEnumNames<KStdFont>::Names[i]);
        const KXMLItem* element = fontsItem->FindSubItem(fontName);
        if (element == nullptr && i == KStdFontLarge4)
        {
            element = fontsItem->GetRequiredSubItem(KString(KEnumNames<KStdFont>::Names[KStdFontLarge3]));
            f = 3.0f;
        }
        if (element == nullptr)
            element = fontsItem->GetRequiredSubItem(fontName);

        float h = float(element->GetAttributeDoubleOrDefault(KString("height"), 12.0 * f) * f * resizeY);
        float w = float(element->GetAttributeDoubleOrDefault(KString("width"), 0.0) * f * resizeX);
        KFont& font = fonts[i];
        bool loaded = false;
        for (const KXMLItem* face : element->GetSubItems())
        {
            if (KStringUtils::CompareNoCase(face->GetName(), KString("face")) != 0)
                continue;
            const KString faceName = face->GetAttributeOrDefault(KString("name"), KString());
            if (faceName.IsEmpty())
                continue;
            if (!gSystemFontsScanned.exchange(true))
                KFont::ReScanSystemFonts();
            try
            {
                font.LoadByName(faceName, face->GetAttributeInt64OrDefault(KString("bold"), 0) != 0,
                                face->GetAttributeInt64OrDefault(KString("italic"), 0) != 0, true);
            }
            catch (const KException&)
            {
                continue;
            }
            // A face without its own height or width keeps the element's size, which is already
            // scaled: scaling it once more would size the text by the square of the factors.
            if (face->FindAttribute(KString("height")) >= 0)
                h = float(face->GetAttributeDoubleOrDefault(KString("height"), 0.0) * f * resizeY);
            if (face->FindAttribute(KString("width")) >= 0)
                w = float(face->GetAttributeDoubleOrDefault(KString("width"), 0.0) * f * resizeX);
            loaded = true;
            break;
        }
        if (!loaded)
        {
            KResource* resource = GetResources()->GetResource(element->GetRequiredAttribute(KString("id")));
            const KByteBufferRef bytes = resource->ReadAll();
            font.LoadMemory(bytes.Data(), bytes.Size());
            font.SetTransform(element->GetAttributeInt64OrDefault(KString("bold"), 0) != 0,
                              element->GetAttributeInt64OrDefault(KString("italic"), 0) != 0);
        }
        // A refused size is retried 10 % smaller while the height stays at 1 or more, a bounded
        // number of times; a font that refuses them all keeps the size it had.
        if (h >= 1.0f || w >= 1.0f)
        {
            for (int32_t attempt = 0; attempt < MaxFontSizeAttempts; ++attempt)
            {
                try
                {
                    font.SetSize(h, w);
                    break;
                }
                catch (const KException&)
                {
                    h *= 0.9f;
                    if (!(h >= 1.0f))
                        break;
                }
            }
        }
        font.SetCharacterSpacing(IntAttribute(*element, KString("spacebetweenchars"), 0));
    }

    // 14. Cursors: TGA images whose hot spot and alpha threshold stand in their pack entry.
    for (int32_t i = 0; i < KStdCursorCount; ++i)
    {
        KResource* resource = GetResources()->GetResource(Joined("cursor", KEnumNames<KStdCursor>::Names[i]));
        const KXMLItem* entry = resource->GetElement();
        int32_t hotX = 0, hotY = 0, minAlpha = 50;
        if (entry != nullptr)
        {
            hotX = IntAttribute(*entry, KString("hotx"), 0);
            hotY = IntAttribute(*entry, KString("hoty"), 0);
            minAlpha = IntAttribute(*entry, KString("minalpha"), 50);
        }
        auto image = std::make_unique<KBitmap>();
        image->LoadFromResource(*resource, false);
        // Reset in place: the window layer may hold the cursor object.
        cursors[i]->Load(image.release(), int16_t(hotX), int16_t(hotY), uint8_t(minAlpha));
    }

    // 15. Colours and state factors; a missing element is added (and saved with the pack later).
    KXMLItem* colorsItem = root.ObtainSubItem(KString("colors"));
    for (int32_t i = 0; i < KStdColorCount; ++i)
        colors[i] = KColorFromHexText(colorsItem->GetRequiredAttribute(KString(KEnumNames<KStdColor>::Names[i])));
    static const char* const factorNames[FactorCount] = {"disabledalpha", "focusedalpha", "highlightedalpha",
                                                         "clickedalpha"};
    for (int32_t i = 0; i < FactorCount; ++i)
        stateFactors[i] = float(colorsItem->GetAttributeDoubleOrDefault(KString(factorNames[i]), 1.0));

    // 16. Content rendering per control type.
    KXMLItem* renderingItem = root.ObtainSubItem(KString("contentrendering"));
    for (int32_t type = 0; type < ControlTypeCount; ++type)
    {
        KXMLItem* typeItem = renderingItem->ObtainSubItem(KControlTypeName(type));
        contentRendering[type].invert = int8_t(uint8_t(typeItem->GetAttributeInt64OrDefault(KString("invert"), -1)));
        contentRendering[type].textShadowAlpha =
            uint8_t(typeItem->GetAttributeInt64OrDefault(KString("textshadowalpha"), 100));
    }
}

void KBaseStyle::LoadStyleBitmap(KBitmap& bitmap, const KString& id, bool rescale)
{
    KResourcePack* pack = GetResources();
    if (pack->HasResource(id))
    {
        KResource* resource = pack->GetResource(id);
        const KByteBufferRef bytes = resource->ReadAll();
        if (IsPNG(bytes))
        {
            // Style files are outside input: a header promising a huge image is refused before
            // the decoder allocates for it (its first chunk is IHDR, width and height big-endian).
            const uint8_t* d = bytes.Data();
            const auto be32 = [d](int at) {
                return int64_t(d[at]) << 24 | int64_t(d[at + 1]) << 16 | int64_t(d[at + 2]) << 8 | d[at + 3];
            };
            if (bytes.Size() >= 24 && (be32(16) > MaxStyleImageSide || be32(20) > MaxStyleImageSide ||
                                       be32(16) * be32(20) > MaxStyleImagePixels))
            {
                KString message("Style image is too large (");
                message.Append(id);
                message.Append(").");
                KRaiseUntranslated(message, KException::StreamData);
            }
            KMemoryStream stream;
            stream.Attach(bytes.Data(), bytes.Size());
            bitmap.LoadPNG(stream);
        }
        else
        {
            bitmap.LoadFromResource(*resource, false);
        }
    }
    else
    {
        bitmap.Create(1, 1);
        bitmap.Fill(0);
    }
    if (!rescale)
        return;
    const double low = std::min(resizeX, resizeY);
    const double high = std::max(resizeX, resizeY);
    if (!(low < 1.0 || high + 1e-50 >= 1.5))
        return;
    const int32_t width = std::max(0, Truncated(double(bitmap.GetWidth()) * resizeX));
    const int32_t height = std::max(0, Truncated(double(bitmap.GetHeight()) * resizeY));
    // The factors come from a user-editable definition: an image they would blow up past any
    // sensible size is refused instead of allocated.
    if (width > MaxStyleImageSide || height > MaxStyleImageSide || int64_t(width) * height > MaxStyleImagePixels)
    {
        KString message("Style image is too large after resizing (");
        message.Append(id);
        message.Append(").");
        KRaiseUntranslated(message, KException::StreamData);
    }
    bitmap.Resize(width, height);
}
