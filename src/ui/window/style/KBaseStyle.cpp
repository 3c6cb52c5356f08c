/*
 * Holds the tables a user interface style draws from (icons, bitmaps, fonts, cursors, colours,
 * metrics and sizes per control type) and answers questions about a control's colours, borders and
 * hit areas from them. Reads and writes with an index outside a table are tolerated: readers fall
 * back to a neutral result and setters ignore the call. The geometry methods share GetFrameBorders
 * and the caption height, so control and client sizes convert consistently. Colours depend on the
 * inherited invert flag that UpdateInversion stores in a control, so that has to be up to date
 * before GetControlColor is asked. The style owns its resource pack, and GetResources throws until
 * one is set.
 */
#include "ui/window/style/KBaseStyle.h"

#include <algorithm>
#include <cmath>

#include "core/KException.h"
#include "graphics/KColorRGB.h"
#include "io/KResourcePack.h"
#include "ui/controls/KControl.h"
#include "ui/window/KCursor.h"

namespace
{

// Guards every table indexed by control type; a control may report a type outside the range.
bool IsControlType(int32_t type) { return type >= 0 && type < KBaseStyle::ControlTypeCount; }

// A product of a size and a resize factor, truncated toward zero; saturated instead of overflowing
// for factors a definition could make absurd.
int32_t Scaled(int32_t value, double factor)
{
    const double scaled = std::trunc(double(value) * factor);
    // Only a NaN differs from itself. It must be caught here because clamp would let it through to
    // the integer cast.
    if (!(scaled == scaled))
        return 0;
    return int32_t(std::clamp(scaled, double(INT32_MIN), double(INT32_MAX)));
}

KColor WithValue(KColor color, uint8_t value)
{
    uint8_t hue = 0, saturation = 0, oldValue = 0;
    KColorRGB rgb = KColorRGB::FromWord(color);
    rgb.ToHSV(hue, saturation, oldValue);
    rgb.FromHSV(hue, saturation, value);
    return rgb.ToWord(color);
}

// The largest channel is the value of the HSV model, so this matches what WithValue sets without a
// full conversion.
uint8_t ValueOf(KColor color)
{
    const KColorRGB rgb = KColorRGB::FromWord(color);
    return std::max({rgb.r, rgb.g, rgb.b});
}

}  // namespace

// Fills every slot with a placeholder cursor. As SetCursor refuses null, GetStdCursor can always
// return a usable pointer.
KBaseStyle::KBaseStyle()
{
    for (auto& cursor : cursors)
        cursor = std::make_unique<KCursor>(nullptr, int16_t(0), int16_t(0), uint8_t(0));
}

KBaseStyle::~KBaseStyle() { SetResources(nullptr); }

void KBaseStyle::LoadResource(KStream& stream)
{
    // The new pack is loaded completely before it replaces the current one. If Load throws, the
    // unique_ptr frees the new pack and the style keeps the old one.
    auto pack = std::make_unique<KResourcePack>();
    pack->Load(stream);
    SetResources(pack.release());
}

void KBaseStyle::SaveResource(KStream& stream) { GetResources()->Save(stream); }

KResourcePack* KBaseStyle::GetResources()
{
    if (!resources)
        throw KException("Style resources have not been loaded.");
    return resources;
}

// Takes ownership of the pack; null just releases the current one, as the destructor does.
void KBaseStyle::SetResources(KResourcePack* pack)
{
    // Setting the same pack again must do nothing, otherwise it would be deleted and then kept as
    // a dangling pointer.
    if (pack == resources)
        return;
    if (resources)
    {
        resources->Clear();
        delete resources;
    }
    resources = pack;
}

// ---------------------------------------------------------------- standard objects

KBitmap* KBaseStyle::GetStdIcon(int32_t index, KControl*, uint8_t)
{
    // The pointer leads into the style's own table, so the caller must not delete it. An unknown
    // index gives null, which callers have to expect.
    return index >= 0 && index < KStdIconCount ? &icons[index] : nullptr;
}

KBitmap* KBaseStyle::GetStdBitmap(int32_t index, KControl*, uint8_t)
{
    return index >= 0 && index < KStdBitmapCount ? &bitmaps[index] : nullptr;
}

// Unlike icons and bitmaps, a font is returned for every index, so the result is never null.
KFont* KBaseStyle::GetStdFont(int32_t index, KControl*, uint8_t) { return &fonts[Clamped(index, KStdFontCount)]; }

KCursor* KBaseStyle::GetStdCursor(int32_t index, KControl*, uint8_t)
{
    // A control that names no cursor of the table gets the arrow.
    return cursors[index >= 0 && index < KStdCursorCount ? index : 0].get();
}

void KBaseStyle::SetCursor(int32_t index, std::unique_ptr<KCursor> cursor)
{
    if (index < 0 || index >= KStdCursorCount || !cursor)
        return;
    cursors[index] = std::move(cursor);
}

// ---------------------------------------------------------------- colours

KColor KBaseStyle::GetControlColor(KColor& color, int32_t index, KControl* control, uint8_t drawState)
{
    // The result is delivered twice, through the reference and as the return value. Without a
    // control there is no state to apply, and the table colour is returned as it is.
    color = GetColor(index);
    if (!control || index < 0 || index >= KStdColorCount)
        return color;

    float factor = 1.0f;
    // Bit 0 means enabled, so its absence applies the disabled factor. The other bits multiply on
    // top and can combine.
    if (!(drawState & 1))
        factor = stateFactors[FactorDisabled];
    if (drawState & 2)
        factor *= stateFactors[FactorFocused];
    if (drawState & 4)
        factor *= stateFactors[FactorHighlighted];
    if (drawState & 8)
        factor *= stateFactors[FactorClicked];
    // The state changes only the alpha. An alpha of 200 with factors 1.2 and 1.5 reaches 360 and
    // is capped at 255 below.
    float alpha = float(color >> 24) * factor;
    // A factor that is not a number (a damaged definition) counts as transparent.
    if (!(alpha >= 0.0f))
        alpha = 0.0f;
    color = (color & 0x00FFFFFFu) | (uint32_t(std::min(alpha, 255.0f)) << 24);

    // The two flags cancel each other: a temporary inversion on a control that is already inverted
    // shows it normally.
    const bool inverted = control->GetTemporaryInvertFlag() != control->GetInheritedInvertFlag();
    if (index <= KStdColorDark)
    {
        // Mirrors the brightness and keeps the hue, so a text value of 30 becomes 225.
        if (inverted)
            color = WithValue(color, uint8_t(255 - ValueOf(color)));
        return color;
    }
    // "red", "green" and "blue" keep to the brightness of the text they stand beside.
    int32_t text = ValueOf(colors[KStdColorText]);
    if (inverted)
        text = 255 - text;
    // Two thirds of the colour's own brightness plus one third of the text's. A red of 255 beside
    // text of 30 gets 170 + 10 = 180, or 245 once the text is inverted to 225. The sum can't
    // exceed 170 + 85 = 255, so the cast loses nothing.
    color = WithValue(color, uint8_t((2 * ValueOf(color)) / 3 + text / 3));
    return color;
}

KColor KBaseStyle::GetColor(int32_t index) const { return index >= 0 && index < KStdColorCount ? colors[index] : 0; }

void KBaseStyle::SetColor(int32_t index, KColor color)
{
    if (index >= 0 && index < KStdColorCount)
        colors[index] = color;
}

float KBaseStyle::GetStateFactor(int32_t index) const
{
    // 1.0 is the neutral factor, so an unknown index leaves an alpha unchanged when multiplied in.
    return index >= 0 && index < FactorCount ? stateFactors[index] : 1.0f;
}

void KBaseStyle::SetStateFactor(int32_t index, float factor)
{
    if (index >= 0 && index < FactorCount)
        stateFactors[index] = factor;
}

KColor KBaseStyle::GetMainColor(int32_t index) const { return index >= 0 && index < 4 ? mainColors[index] : 0; }

void KBaseStyle::SetMainColor(int32_t index, KColor color)
{
    if (index >= 0 && index < 4)
        mainColors[index] = color;
}

// ---------------------------------------------------------------- metrics and per-type tables

int32_t KBaseStyle::GetMetric(int32_t index) { return index >= 0 && index < MetricCount ? metrics[index] : 0; }

void KBaseStyle::SetMetric(int32_t index, int32_t value)
{
    if (index >= 0 && index < MetricCount)
        metrics[index] = value;
}

uint8_t KBaseStyle::GetTextShadowAlpha(KControl* control)
{
    if (!control || !IsControlType(control->GetControlType()))
        return 0;
    return contentRendering[control->GetControlType()].textShadowAlpha;
}

// Only stores the factors. Stored sizes and metrics are not rescaled; the factors take effect in
// ScaleX and ScaleY.
void KBaseStyle::SetResize(double x, double y)
{
    resizeX = x;
    resizeY = y;
}

KBaseStyle::Size KBaseStyle::GetDefaultSize(int32_t controlType) const
{
    // An unknown type yields a default-constructed Size, so callers need no check of their own.
    return IsControlType(controlType) ? defaultSizes[controlType] : Size{};
}

KBaseStyle::Size KBaseStyle::GetMinimalSize(int32_t controlType) const
{
    return IsControlType(controlType) ? minimalSizes[controlType] : Size{};
}

void KBaseStyle::SetDefaultSize(int32_t controlType, Size size)
{
    if (IsControlType(controlType))
        defaultSizes[controlType] = size;
}

void KBaseStyle::SetMinimalSize(int32_t controlType, Size size)
{
    if (IsControlType(controlType))
        minimalSizes[controlType] = size;
}

KBaseStyle::ContentRendering KBaseStyle::GetContentRendering(int32_t controlType) const
{
    return IsControlType(controlType) ? contentRendering[controlType] : ContentRendering{};
}

void KBaseStyle::SetContentRendering(int32_t controlType, ContentRendering rendering)
{
    if (IsControlType(controlType))
        contentRendering[controlType] = rendering;
}

// Truncates toward zero: 10 at a factor of 1.25 gives 12, and -10 gives -12.
int32_t KBaseStyle::ScaleX(int32_t x) { return Scaled(x, resizeX); }

int32_t KBaseStyle::ScaleY(int32_t y) { return Scaled(y, resizeY); }

// ---------------------------------------------------------------- geometry

bool KBaseStyle::HasCaption(KControl* control) { return control->GetCaptionType() != KCaptionTypeNone; }

// The single source of border widths. A window border comes from the metrics and ignores
// borderMode; otherwise the control's type and the mode decide.
void KBaseStyle::GetFrameBorders(KControl* control, int32_t borderMode, int32_t& x, int32_t& y)
{
    if (control->GetWindowBorderFlag())
    {
        x = metrics[MetricWindowBorderSizeX];
        y = metrics[MetricWindowBorderSizeY];
        return;
    }
    // Cleared first, so that a GetControlBorders that leaves them alone yields no border.
    x = 0;
    y = 0;
    GetControlBorders(control->GetControlType(), borderMode, x, y);
}

void KBaseStyle::AdjustClientRectForCaption(KControl* control, KRect& rect)
{
    // The caption height replaces the top border and isn't added to it; the other three edges stay
    // as they are.
    if (HasCaption(control))
        rect.top =
            GetCaptionHeight(control->GetControlType(), control->GetCaptionType(), control->GetWindowBorderFlag());
}

// Adds the border on both sides, and ControlToClient1D is its exact inverse: with a border of 4,
// 100 becomes 108 and back. Neither takes a caption into account.
int32_t KBaseStyle::ClientToControl1D(KControl* control, bool vertical, int32_t extent)
{
    int32_t x = 0, y = 0;
    GetFrameBorders(control, 0, x, y);
    return extent + 2 * (vertical ? y : x);
}

int32_t KBaseStyle::ControlToClient1D(KControl* control, bool vertical, int32_t extent)
{
    int32_t x = 0, y = 0;
    GetFrameBorders(control, 0, x, y);
    return extent - 2 * (vertical ? y : x);
}

// Both rectangles are relative to the control and have inclusive edges: a width of 100 with a
// border of 4 gives 4..95. The client area uses border mode 0 and the content area mode 1, so x
// and y are fetched again in between.
void KBaseStyle::GetClientRect(KControl* control, KRect& client, KRect& content)
{
    const int32_t w = control->GetEffectiveWidth();
    const int32_t h = control->GetEffectiveHeight();
    int32_t x = 0, y = 0;
    GetFrameBorders(control, 0, x, y);
    client = KRect{x, y, w - 1 - x, h - 1 - y};
    AdjustClientRectForCaption(control, client);
    GetFrameBorders(control, 1, x, y);
    content = KRect{x, y, w - 1 - x, h - 1 - y};
    AdjustClientRectForCaption(control, content);
}

bool KBaseStyle::HitTest(KControl* control, int32_t x, int32_t y)
{
    const KRect& rect = control->GetControlRect();
    // A check box's control rectangle begins after its mark, which is drawn before it and must
    // take the click too.
    const int32_t left =
        control->GetControlType() == KControlTypeCheckBox ? rect.left - GetMetric(MetricCheckBoxIconSize) : rect.left;
    if (left <= x && x <= rect.right && rect.top <= y && y <= rect.bottom)
        return true;
    // The control rectangle ends where the control's side layouts begin; the children they place
    // there (a switcher's arrows, a tab set's buttons) lie on the control all the same, and so do
    // the overlays over its frame (the caption bar of a group with its buttons).
    for (const KControl* child : control->GetChildren())
    {
        // Only visible children placed by the layout or lying over the frame extend the hit area;
        // ordinary children don't.
        if (!child->GetVisibleFlag() || !(child->GetLayoutPlacedFlag() || child->GetOverlayFlag()))
            continue;
        // Turns the point into the child's coordinates through the difference of the two window
        // positions. The range is half open here, unlike the inclusive control rectangle above.
        const int32_t cx = x - (child->GetWindowPositionX() - control->GetWindowPositionX());
        const int32_t cy = y - (child->GetWindowPositionY() - control->GetWindowPositionY());
        if (cx >= 0 && cy >= 0 && cx < child->GetEffectiveWidth() && cy < child->GetEffectiveHeight())
            return true;
    }
    return false;
}

bool KBaseStyle::HitTestCaption(KControl* control, int32_t, int32_t y)
{
    if (HasCaption(control))
        return y < GetCaptionHeight(control->GetControlType(), control->GetCaptionType(), false);
    // Without a caption, the top border takes its place as the caption area.
    int32_t bx = 0, by = 0;
    GetFrameBorders(control, 1, bx, by);
    return y < by;
}

void KBaseStyle::GetMinimalClientSize(KControl* control, int32_t& width, int32_t& height)
{
    const int32_t type = control->GetControlType();
    if (!IsControlType(type))
    {
        width = 0;
        height = 0;
        return;
    }
    int32_t x = 0, y = 0;
    GetFrameBorders(control, 0, x, y);
    // The table holds outer sizes, so both borders come off: a minimum of 60 with a border of 4
    // leaves 52 for the client.
    width = minimalSizes[type].width - 2 * x;
    height = minimalSizes[type].height - 2 * y;
}

void KBaseStyle::GetDefaultControlSize(KControl* control, int32_t& width, int32_t& height)
{
    const int32_t type = control->GetControlType();
    if (!IsControlType(type))
    {
        width = 0;
        height = 0;
        return;
    }
    // The minimum wins over a smaller default, so a new control never starts below its own limit.
    width = std::max(defaultSizes[type].width, minimalSizes[type].width);
    height = std::max(defaultSizes[type].height, minimalSizes[type].height);
}

void KBaseStyle::GetCaptionExtent(KControl* control, int32_t& width, int32_t& height)
{
    // A caption takes up no width; only the height is reported. Without a caption that is the top
    // and bottom border of mode 1 together.
    width = 0;
    if (HasCaption(control))
    {
        height = GetCaptionHeight(control->GetControlType(), control->GetCaptionType(), control->GetWindowBorderFlag());
        return;
    }
    int32_t x = 0, y = 0;
    GetFrameBorders(control, 1, x, y);
    height = 2 * y;
}

// The base style has no controls for caption buttons, so callers must be ready for null.
KControl* KBaseStyle::GetCaptionButtonControl(KControl*, KCaptionButton*) { return nullptr; }

void KBaseStyle::ClientToControlSize(KControl* control, int32_t clientWidth, int32_t clientHeight, int32_t& width,
                                     int32_t& height, int32_t borderMode)
{
    int32_t x = 0, y = 0;
    GetFrameBorders(control, borderMode, x, y);
    width = clientWidth + 2 * x;
    // A caption stands in for the top border, so only the bottom one is added to it, matching
    // AdjustClientRectForCaption. A client height of 100 with a border of 4 becomes 124 under a
    // caption of 20, and 108 without one.
    if (HasCaption(control))
        height = clientHeight + y +
                 GetCaptionHeight(control->GetControlType(), control->GetCaptionType(), control->GetWindowBorderFlag());
    else
        height = clientHeight + 2 * y;
}

void KBaseStyle::UpdateInversion(KControl* control)
{
    if (!control)
        return;
    // Starts at the control itself and climbs until a type settles the question with 0 or 1. Any
    // other setting, or an unknown type, defers to the parent.
    for (KControl* c = control; c; c = c->GetParent())
    {
        const int32_t type = c->GetControlType();
        const int32_t invert = IsControlType(type) ? contentRendering[type].invert : -1;
        if (invert == 0 || invert == 1)
        {
            control->SetInheritedInvertFlag(invert == 1);
            return;
        }
    }
    // Nobody up to the root decided, so the flag is cleared; otherwise it would keep a value from
    // an earlier call.
    control->SetInheritedInvertFlag(false);
}

// The base style ignores both arguments and reports 0 for every event.
int32_t KBaseStyle::PreviewEvent(KControl*, const KSystemEvent&) { return 0; }

void KBaseStyle::ReleaseControl(KControl*) {}
