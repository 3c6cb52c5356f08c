/*
 * Draws a colour picker from two cached bitmaps and turns left presses and drags into hue,
 * saturation and value bytes. Those three bytes and the choice of fixed component are the state;
 * the plane and the bar are derived from them, so a change has to render again whichever bitmap
 * depends on it before the repaint. Painting copies the bitmaps under the shared tree lock and
 * draws the markers on top, while changes hold the exclusive one. Setters called from code only
 * repaint; mouse input also posts the notify event.
 */
#include "ui/controls/KColorEditorField.h"

#include <algorithm>

#include "graphics/KColorRGB.h"
#include "graphics/KDrawer.h"
#include "graphics/KDrawerToKBitmap.h"
#include "ui/controls/KControlNames.h"
#include "ui/controls/KSystemEvent.h"

KColorEditorField::KColorEditorField(KControl* parent, const KString& id)
    : KControl(parent, id), plane_(PlaneSize, PlaneSize), bar_(BarWidth, PlaneSize)
{
    SetControlTypeField(KControlTypeNoBackground);
    SetTabStopFlag(false);
    // Heap pixels start undefined: the field shows its colour from the first paint on.
    RenderComponentBar();
    RenderColorField();
}

KColorEditorField::~KColorEditorField() = default;

KColor KColorEditorField::ColorFromHSV(uint8_t hue, uint8_t saturation, uint8_t value)
{
    KColorRGB rgb;
    rgb.FromHSV(hue, saturation, value);
    return rgb.ToWord(0xFF000000u);
}

KColor KColorEditorField::MarkerColorOn(KColor pixel)
{
    const KColorRGB rgb = KColorRGB::FromWord(pixel);
    // The weights add up to 65535, so the shift brings the sum back to 0..254. Pure green gives
    // 38469 * 255 >> 16 = 149 and gets a black marker; pure red gives 76 and gets a white one.
    const uint32_t luminance = (19595u * rgb.r + 38469u * rgb.g + 7471u * rgb.b) >> 16;
    return luminance >= 128 ? 0xFF000000u : 0xFFFFFFFFu;
}

void KColorEditorField::GetMinimalSize(int32_t& width, int32_t& height)
{
    // The right-hand tick ends 32 columns past the bar's left edge and the 1 counts that end
    // column: 272 + 32 + 1 = 305.
    width = BarLeft + 32 + 1;
    height = PlaneSize;
}

void KColorEditorField::RenderColorField()
{
    // The bitmaps are written here and read by painting: exclusive, so no paint sees half a plane.
    TreeLock tree(this, TreeLockExclusive);
    for (int32_t y = 0; y < PlaneSize; ++y)
    {
        // Row 0 stands for 255 and row 255 for 0. The byte casts here and for x lose nothing only
        // while PlaneSize is 256, one pixel per byte value.
        const uint8_t u = uint8_t(255 - y);
        for (int32_t x = 0; x < PlaneSize; ++x)
        {
            const uint8_t a = uint8_t(x);
            KColor colour;
            switch (component_)
            {
            case FixedSaturation: colour = ColorFromHSV(a, saturation_, u); break;
            case FixedValue: colour = ColorFromHSV(a, u, value_); break;
            default: colour = ColorFromHSV(hue_, a, u); break;
            }
            plane_.At(x, y) = colour;
        }
    }
    KDrawerToKBitmap::UpdateBitmap(&plane_);
}

void KColorEditorField::RenderComponentBar()
{
    TreeLock tree(this, TreeLockExclusive);
    for (int32_t y = 0; y < PlaneSize; ++y)
    {
        const uint8_t j = uint8_t(255 - y);
        KColor colour;
        switch (component_)
        {
        case FixedSaturation: colour = ColorFromHSV(hue_, j, value_); break;
        case FixedValue: colour = ColorFromHSV(hue_, saturation_, j); break;
        // The hue scale ignores the current saturation and value; with them, a black or grey
        // colour would turn the whole bar black or grey.
        default: colour = ColorFromHSV(j, 255, 255); break;
        }
        for (int32_t x = 0; x < BarWidth; ++x)
            bar_.At(x, y) = colour;
    }
    KDrawerToKBitmap::UpdateBitmap(&bar_);
}

void KColorEditorField::GetMarker(int32_t& a, int32_t& b) const
{
    // The pairs have to match the axes of RenderColorField, or the circle would sit on a pixel of
    // another colour. A new field has saturation and value 128, so its marker lands on plane pixel
    // (128, 127).
    switch (component_)
    {
    case FixedSaturation:
        a = hue_;
        b = value_;
        break;
    case FixedValue:
        a = hue_;
        b = saturation_;
        break;
    default:
        a = saturation_;
        b = value_;
        break;
    }
}

uint8_t KColorEditorField::FixedComponentValue() const
{
    switch (component_)
    {
    case FixedSaturation: return saturation_;
    case FixedValue: return value_;
    default: return hue_;
    }
}

void KColorEditorField::Paint(KDrawer* drawer)
{
    if (drawer == nullptr)
        return;
    TreeLock tree(this, TreeLockShared);
    const KRect& c = GetClientRect();
    const int32_t L = c.left, T = c.top;
    // The rectangle's right and bottom edges are inclusive, hence the - 1 for 256 columns and
    // rows.
    drawer->BitBlt(KRect{L, T, L + PlaneSize - 1, T + PlaneSize - 1}, &plane_, 0, 0, 255, KColorOp::Copy);

    int32_t a = 0, b = 0;
    GetMarker(a, b);
    const int32_t row = 255 - b;
    // The contrast is taken from the plane pixel under the centre. Both indexes come from bytes,
    // so they stay within 0..255 and need no check.
    drawer->Circle(L + a, T + row, 4, MarkerColorOn(plane_.At(a, row)), KColorOp::Alphablend);

    const int32_t barX = L + BarLeft;
    drawer->BitBlt(KRect{barX, T, barX + BarWidth - 1, T + PlaneSize - 1}, &bar_, 0, 0, 255, KColorOp::Copy);

    const KColor tick = drawer->GetControlColor(1);
    const int32_t y = T + 255 - FixedComponentValue();
    drawer->MoveTo(KPoint{barX - 8, y});
    drawer->LineTo(KPoint{barX - 1, y}, tick, KColorOp::Alphablend);
    drawer->MoveTo(KPoint{barX + 24, y});
    drawer->LineTo(KPoint{barX + 32, y}, tick, KColorOp::Alphablend);
}

void KColorEditorField::SetColor(KColor colour)
{
    {
        // The lock spans the bytes and both renderings, so a paint cannot pair new markers with
        // old bitmaps. The renderers take it again inside, which relies on nesting within one
        // thread.
        TreeLock tree(this, TreeLockExclusive);
        uint8_t h = 0, s = 0, v = 0;
        KColorRGB::FromWord(colour).ToHSV(h, s, v);
        value_ = v;
        // Black has no meaningful saturation or hue and a grey has no hue. Keeping the old bytes
        // lets the user darken a colour to black and raise it again without losing its tint.
        if (v > 0)
        {
            saturation_ = s;
            if (s > 0)
                hue_ = h;
        }
        RenderComponentBar();
        RenderColorField();
    }
    Invalidate();
}

KColor KColorEditorField::GetColor() const
{
    TreeLock tree(this, TreeLockShared);
    return ColorFromHSV(hue_, saturation_, value_);
}

void KColorEditorField::SetFixedComponent(int32_t component)
{
    // The switches treat an unknown component as fixed hue, so storing one would make
    // GetFixedComponent disagree with what is drawn.
    if (component < FixedHue || component > FixedValue)
        return;
    {
        TreeLock tree(this, TreeLockExclusive);
        component_ = component;
        RenderComponentBar();
        RenderColorField();
    }
    Invalidate();
}

void KColorEditorField::SetHSV(uint8_t hue, uint8_t saturation, uint8_t value)
{
    {
        TreeLock tree(this, TreeLockExclusive);
        hue_ = hue;
        saturation_ = saturation;
        value_ = value;
        RenderComponentBar();
        RenderColorField();
    }
    Invalidate();
}

int32_t KColorEditorField::OnEvent(KSystemEvent& event)
{
    if (event.kind != KSystemEvent::LeftButtonDown && event.kind != KSystemEvent::MouseMove)
        return KControl::OnEvent(event);
    {
        TreeLock tree(this, TreeLockExclusive);
        if (event.kind == KSystemEvent::MouseMove && !GetLeftPressedFlag())
            return 1;
        const KRect& c = GetClientRect();
        const int32_t x = event.x - GetWindowPositionX() - c.left;
        const int32_t y = event.y - GetWindowPositionY() - c.top;
        // Clamping lets a drag go on outside the field: y = -10 gives 255 and y = 300 gives 0.
        const uint8_t up = uint8_t(255 - std::clamp(y, 0, 255));
        // The side is chosen anew for each event, by x alone. x = 260, in the gap, still counts as
        // the plane and clamps to 255; x = 264 already sets the bar's component.
        if (x >= BarHitLeft)
        {
            switch (component_)
            {
            case FixedSaturation: saturation_ = up; break;
            case FixedValue: value_ = up; break;
            default: hue_ = up; break;
            }
            // The plane depends only on the fixed component, and the bar does not depend on it, so
            // the bar's pixels stay valid.
            RenderColorField();
        }
        else
        {
            const uint8_t across = uint8_t(std::clamp(x, 0, 255));
            switch (component_)
            {
            case FixedSaturation:
                hue_ = across;
                value_ = up;
                break;
            case FixedValue:
                hue_ = across;
                saturation_ = up;
                break;
            default:
                saturation_ = across;
                value_ = up;
                break;
            }
            // The reverse case: the fixed component is unchanged, so the plane stays valid and
            // only the bar can differ.
            RenderComponentBar();
        }
    }
    Invalidate();
    PostNotify();
    return 1;
}
