// Reading the texture records from a style definition. Style files are exchanged between users,
// so every number read here is outside input: sizes and corners are held to ranges the drawing
// kernels and the control sizes can take, and huge adjustment factors are held before the cast.
#include "ui/window/style/KTextureSet.h"

#include <algorithm>
#include <cmath>

#include "core/KNumeric.h"
#include "core/KStringUtils.h"
#include "graphics/KColorRGB.h"
#include "graphics/KKeywordParsers.h"
#include "io/KXMLItem.h"
#include "ui/window/KRenderer.h"
#include "ui/window/style/KTexturedStyle.h"

namespace
{
// No texture size, corner or inset beyond the largest image a style may hold.
constexpr int64_t MaxExtent = KBaseStyle::MaxStyleImageSide;

// Leaves text untouched when the attribute is absent, and returns true for one that is present but
// empty. Callers for which an empty value means "not given" therefore test IsEmpty themselves.
bool FindText(const KXMLItem& element, const char* name, KString& text)
{
    const int index = element.FindAttribute(KString(name));
    if (index < 0)
        return false;
    text = element.GetAttributeAt(index).value;
    return true;
}

int64_t ReadInt(const KXMLItem& element, const char* name, int64_t defaultValue)
{
    KString text;
    return FindText(element, name, text) ? KStringUtils::TextToInt64(text, 10) : defaultValue;
}

// The range is applied in 64 bits before the narrowing cast, and to the default as well as to a
// written value. The lower bound is negative unless the caller passes another, so offsets and
// borders may point outwards while corners and state sizes pass 0.
int32_t ReadExtent(const KXMLItem& element, const char* name, int32_t defaultValue, int64_t low = -MaxExtent)
{
    return int32_t(std::clamp<int64_t>(ReadInt(element, name, defaultValue), low, MaxExtent));
}

// Wraps instead of saturating: 256 reads as 0 and -1 as 255.
uint8_t ReadByte(const KXMLItem& element, const char* name, uint8_t defaultValue)
{
    return uint8_t(ReadInt(element, name, defaultValue) & 0xFF);
}

// A real as the float the adjustments are computed in.
float ReadFloat(const KXMLItem& element, const char* name, float defaultValue)
{
    KString text;
    if (!FindText(element, name, text))
        return defaultValue;
    const double value = KStringUtils::TextToDouble(text);
    // NaN has to be caught before the clamp, because its comparisons are all false and std::clamp
    // would hand it through to the integer casts.
    if (std::isnan(value))
        return defaultValue;
    return float(std::clamp(value, -1e9, 1e9));
}

// A float times a scale truncated into int32, saturating instead of overflowing.
int32_t TruncScaled(float value, float scale)
{
    const double product = double(value) * scale;
    // Both limits are exact in a double, so the cast stays in range. A factor of 0.5 at scale 255
    // gives 127.5 and is cut to 127; 1e9 at the same scale ends at INT32_MAX.
    return int32_t(std::clamp(product, double(INT32_MIN), double(INT32_MAX)));
}

// A main colour whose alpha is scaled by a tint strength.
KColor TintColor(KTexturedStyle& style, int32_t index, uint8_t strength)
{
    const KColor main = style.GetMainColor(index);
    // Adding 1 to the main alpha lets an opaque colour keep the whole strength: 128 * 256 >> 8 is
    // 128. With a main alpha of 0 the result is 0 for every strength.
    const uint32_t alpha = (uint32_t(strength) * ((main >> 24) + 1)) >> 8;
    return (main & 0x00FFFFFFu) | (alpha << 24);
}

// Moves a colour to the hue of the tint, then blends between the old and the new colour by the
// tint's alpha. With saturation, the tint also supplies the saturation and only the strongest
// channel of the colour survives as brightness; without it the colour keeps its own saturation and
// value.
KColor TintTowards(KColor color, KColor tint, bool withSaturation)
{
    uint8_t h = 0, s = 0, v = 0;
    KColorRGB::FromWord(tint).ToHSV(h, s, v);
    KColorRGB source = KColorRGB::FromWord(color);
    KColorRGB target;
    if (withSaturation)
    {
        target.FromHSV(h, s, std::max({source.r, source.g, source.b}));
    }
    else
    {
        uint8_t ch = 0, cs = 0, cv = 0;
        source.ToHSV(ch, cs, cv);
        target.FromHSV(h, cs, cv);
    }
    const uint32_t a = tint >> 24;
    // The weights add up to 255 but the shift divides by 256, so blending two equal non-zero
    // channels gives one less: 255 with 255 becomes 254. The sum is at most 65025, so the result
    // fits a byte.
    auto mix = [a](uint8_t t, uint8_t c) { return uint8_t((t * a + c * (255 - a)) >> 8); };
    KColorRGB mixed{mix(target.b, source.b), mix(target.g, source.g), mix(target.r, source.r)};
    return mixed.ToWord(color);
}
}  // namespace

// ---------------------------------------------------------------- attributes

void KTextureAttributes::ReadImageAttributes(KXMLItem& element, const KTextureAttributes& defaults)
{
    minw = ReadExtent(element, "minw", defaults.minw);
    minh = ReadExtent(element, "minh", defaults.minh);
    hcorner = ReadExtent(element, "hcorner", defaults.hcorner, 0);
    vcorner = ReadExtent(element, "vcorner", defaults.vcorner, 0);
    KString text;
    // An empty attribute counts as absent here. The lambda writes into the shared text buffer,
    // which is refilled by FindText before each use.
    const auto readFill = [&](const char* name, uint8_t fallback) {
        if (FindText(element, name, text) && !text.IsEmpty())
            return uint8_t(KParseBitmapFill(text));
        return fallback;
    };
    vfill = readFill("vfill", defaults.vfill);
    hfill = readFill("hfill", defaults.hfill);
    fill = readFill("fill", defaults.fill);
    static const char* const tintNames[4] = {"changecolortomain0", "changecolortomain1", "changecolortomain2",
                                             "changecolortomain3"};
    // Each byte is the tint strength for the main colour of the same index; 0 leaves that tint out
    // later.
    for (int i = 0; i < 4; ++i)
        changecolortomain[i] = ReadByte(element, tintNames[i], defaults.changecolortomain[i]);
    colorizewithsaturation = ReadByte(element, "colorizewithsaturation", defaults.colorizewithsaturation);
}

void KTextureAttributes::ReadStateAttributes(KXMLItem& element, const KTextureAttributes& defaults)
{
    width = ReadExtent(element, "width", defaults.width, 0);
    height = ReadExtent(element, "height", defaults.height, 0);
    minimalsizebycorners = ReadByte(element, "minimalsizebycorners", defaults.minimalsizebycorners);
    // May stay negative, unlike the image corners: drawing takes the rounded path only from 1
    // upwards and treats everything below as square.
    cornersize = ReadExtent(element, "cornersize", defaults.cornersize);
    KString text;
    op = (FindText(element, "op", text) && !text.IsEmpty()) ? int32_t(KParseColorOp(text)) : defaults.op;
    alpha = ReadByte(element, "alpha", defaults.alpha);
    color = (FindText(element, "color", text) && !text.IsEmpty()) ? KColorFromHexText(text) : defaults.color;
    rectanglecolor = (FindText(element, "rectanglecolor", text) && !text.IsEmpty()) ? KColorFromHexText(text)
                                                                                    : defaults.rectanglecolor;
    rectangleborderx = ReadExtent(element, "rectangleborderx", defaults.rectangleborderx);
    rectanglebordery = ReadExtent(element, "rectanglebordery", defaults.rectanglebordery);
    // Only the low byte of the gradient steps the colour; a huge value keeps that byte so the
    // drawing arithmetic cannot overflow.
    const int64_t gradient = ReadInt(element, "Gradient", 16);
    // 65536 is kept as it is, while 65537 is outside the range and becomes 1.
    Gradient = int32_t(gradient >= -65536 && gradient <= 65536 ? gradient : (gradient & 0xFF));
}

// ---------------------------------------------------------------- image

void KTextureImage::ApplyCornerMinimum()
{
    // Corners are at most MaxExtent, so the doubled values fit.
    if (2 * hcorner >= minw)
        minw = 2 * hcorner + 1;
    // With vcorner 10 a minh of 20 becomes 21, and 21 stays. With no corner, a zero or negative
    // minh becomes 1.
    if (2 * vcorner >= minh)
        minh = 2 * vcorner + 1;
}

// The inherited attributes are only read, so what one image element sets does not reach its
// siblings. The bitmap must be loaded before the corner limits and the colour adjustments, which
// work on its size and pixels.
void KTextureImage::Read(KXMLItem& element, KTexturedStyle& style, const KTextureAttributes& inherited)
{
    KTextureAttributes attributes = inherited;
    attributes.ReadImageAttributes(element, inherited);
    static_cast<KTextureImageAttributes&>(*this) = attributes;
    ApplyCornerMinimum();

    style.LoadStyleBitmap(bitmap, element.GetRequiredAttribute(KString("id")), false);
    // Corners wider than half the image would leave the edges a negative source span.
    hcorner = std::min(hcorner, bitmap.GetWidth() / 2);
    // minh and minw were set from the corners as written and are not lowered here: a vcorner of 40
    // on a bitmap 50 high is cut to 25, while minh stays at 81 or more.
    vcorner = std::min(vcorner, bitmap.GetHeight() / 2);

    bool adjusted = false;
    const float contrast = ReadFloat(element, "changecontrast", 1.0f);
    const float brightness = ReadFloat(element, "changebrightness", 0.0f);
    // The tolerance is far below the spacing of floats near 1, so every contrast that differs from
    // 1 at all counts as a change. The neutral pair 1 and 0 leaves the pixels alone.
    if (std::fabs(contrast - 1.0f) >= 1e-20f || std::fabs(brightness) >= 1e-20f)
    {
        bitmap.ChangeContrastBrightness(TruncScaled(contrast, 255.0f), TruncScaled(brightness, 255.0f));
        adjusted = true;
    }
    const float saturationOffset = ReadFloat(element, "changesaturation", 0.0f);
    const float saturationFactor = ReadFloat(element, "multiplysaturation", 1.0f);
    if (std::fabs(saturationOffset) >= 1e-20f || std::fabs(saturationFactor - 1.0f) >= 1e-20f)
    {
        // The offset is in whole units, so 0.5 is cut to 0, while the factor is passed on as a
        // real number.
        bitmap.AdjustSaturation(TruncScaled(saturationOffset, 1.0f), saturationFactor);
        adjusted = true;
    }
    // The tints are applied in place and in index order, each one working on the result of the one
    // before.
    for (int32_t i = 0; i < 4; ++i)
    {
        if (changecolortomain[i] == 0)
            continue;
        const KColor tint = TintColor(style, i, changecolortomain[i]);
        if (colorizewithsaturation != 0)
            bitmap.ColorizeWithSaturation(tint);
        else
            bitmap.Colorize(tint);
        adjusted = true;
    }
    if (adjusted)
    {
        // One refresh after all adjustments is enough, since they all change the same bitmap. A
        // style without a renderer skips it.
        if (KRenderer* renderer = style.GetRenderer(nullptr))
            renderer->UpdateBitmap(&bitmap);
    }
}

// ---------------------------------------------------------------- state

KTextureState::~KTextureState() = default;

KTextureState::KTextureState(const KTextureState& other) { *this = other; }

KTextureState& KTextureState::operator=(const KTextureState& other)
{
    // Needed because clearing images would otherwise destroy the source before it is copied.
    if (this == &other)
        return *this;
    static_cast<KTextureStateAttributes&>(*this) = other;
    defined = other.defined;
    images.clear();
    images.reserve(other.images.size());
    for (const auto& image : other.images)
        images.push_back(std::make_unique<KTextureImage>(*image));
    return *this;
}

// Colours and sizes keep their former values. SelectState checks defined before choosing any state
// but normal, so an undefined one is passed over.
void KTextureState::Undefine()
{
    images.clear();
    defined = 0;
}

void KTextureState::Read(KXMLItem& element, KTexturedStyle& style, KTextureAttributes& inherited)
{
    KTextureAttributes stateAttributes = inherited;
    stateAttributes.ReadStateAttributes(element, inherited);
    static_cast<KTextureStateAttributes&>(*this) = stateAttributes;
    {
        // What the state element says about images becomes the default for its image children.
        // This overwrites the caller's object, so each state has to be given its own copy.
        const KTextureAttributes defaults = inherited;
        inherited.ReadImageAttributes(element, defaults);
    }

    images.clear();
    for (KXMLItem* child : element.GetSubItems())
    {
        if (KStringUtils::CompareNoCase(child->GetName(), KString("image")) != 0)
            continue;
        images.push_back(std::make_unique<KTextureImage>());
        images.back()->Read(*child, style, inherited);
    }
    if (!images.empty())
    {
        // The first image decides the size, so the width and height attributes count only for a
        // state without images. DrawTop uses this height for its band.
        width = images.front()->bitmap.GetWidth();
        height = images.front()->bitmap.GetHeight();
    }
    defined = 1;

    // Uses the strengths from the texture and state elements; a strength written on a single image
    // tints that bitmap only, not the fill and outline colours.
    for (int32_t i = 0; i < 4; ++i)
    {
        if (inherited.changecolortomain[i] == 0)
            continue;
        const KColor tint = TintColor(style, i, inherited.changecolortomain[i]);
        color = TintTowards(color, tint, inherited.colorizewithsaturation != 0);
        rectanglecolor = TintTowards(rectanglecolor, tint, inherited.colorizewithsaturation != 0);
    }
}

// ---------------------------------------------------------------- set

void KTextureSet::Read(KXMLItem& element, KTexturedStyle& style)
{
    KTextureAttributes attributes;
    {
        const KTextureAttributes defaults = attributes;
        attributes.ReadImageAttributes(element, defaults);
    }
    {
        const KTextureAttributes defaults = attributes;
        attributes.ReadStateAttributes(element, defaults);
    }

    {
        KTextureAttributes copy = attributes;
        // SelectState falls back to the normal state without checking defined, which is why this
        // element is required and the others are not.
        states[StateNormal].Read(*element.GetRequiredSubItem(KString("normal")), style, copy);
    }
    alphas[StateNormal] = ReadByte(element, "normalalpha", 255);

    // Both name tables are indexed by the State enum, so their order must follow it.
    static const char* const stateNames[StateCount] = {"normal",  "focused",   "hl",      "focusedhl",
                                                       "clicked", "clickedhl", "disabled"};
    static const char* const alphaNames[StateCount] = {
        "normalalpha", "Focusedalpha", "HLalpha", "FocusedHLalpha", "Clickedalpha", "ClickedHLalpha", "Disabledalpha"};
    for (int32_t i = StateFocused; i < StateCount; ++i)
    {
        KXMLItem* child = element.FindSubItem(KString(stateNames[i]));
        if (child != nullptr)
        {
            KTextureAttributes copy = attributes;
            states[i].Read(*child, style, copy);
        }
        else
        {
            // Clears what an earlier Read may have left, so a set that is read again does not keep
            // an old state.
            states[i].Undefine();
        }
        // Read even for an absent state: SelectAlpha goes by the draw state alone, so this alpha
        // applies to the fallback image too.
        alphas[i] = ReadByte(element, alphaNames[i], 255);
    }

    borderx = ReadExtent(element, "borderx", 0);
    bordery = ReadExtent(element, "bordery", 0);
    contentoffsetx = ReadExtent(element, "contentoffsetx", 0);
    contentoffsety = ReadExtent(element, "contentoffsety", 0);
}

void KTextureSet::GetSize(int32_t& width, int32_t& height) const
{
    const KTextureState& normal = states[StateNormal];
    if (normal.images.empty())
    {
        width = normal.width;
        height = normal.height;
    }
    else if (normal.minimalsizebycorners == 0)
    {
        // Takes the last image, whereas the state's own width and height come from the first.
        width = normal.images.back()->bitmap.GetWidth();
        height = normal.images.back()->bitmap.GetHeight();
    }
    else
    {
        width = 0;
        height = 0;
        for (const auto& image : normal.images)
        {
            // The sides are maximised separately, so minimums of 21 x 9 and 11 x 15 give 21 x 15,
            // which lets every alternative fit.
            width = std::max(width, image->minw);
            height = std::max(height, image->minh);
        }
    }
}
