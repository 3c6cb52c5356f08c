#pragma once
// KColorEditorField: the colour field of the colour editor. One of hue, saturation and value is
// fixed; a 256 x 256 plane shows the other two (the first across, the second upwards) and a
// 24 x 256 bar beside it shows the fixed one from 0 at the bottom to 255 at the top. A marker
// circle sits on the current colour, two ticks beside the bar on the fixed component.
#include <cstdint>

#include "graphics/KBitmap.h"
#include "ui/controls/KControl.h"

class KColorEditorField : public KControl
{
public:
    enum Component : int32_t
    {
        FixedHue = 0,
        FixedSaturation = 1,
        FixedValue = 2
    };
    static constexpr int32_t PlaneSize = 256;
    static constexpr int32_t BarWidth = 24;
    // The bar's left edge lies this far right of the plane's left edge.
    static constexpr int32_t BarLeft = PlaneSize + 16;
    // Presses and drags right of this column (the plane and an 8-pixel gap) set the bar's component.
    static constexpr int32_t BarHitLeft = PlaneSize + 8;

    // [user-interface] Hue 0, saturation 128, value 128, hue fixed; both bitmaps rendered. Control
    // type "no background", no tab stop.
    KColorEditorField(KControl* parent, const KString& id);
    ~KColorEditorField() override;

    // Slot 2: the plane, the bar and the ticks right of it (305 x 256 pixels, not scaled: the
    // bitmaps have that size).
    void GetMinimalSize(int32_t& width, int32_t& height) override;
    // Slot 13: [user-interface] the plane, the marker, the bar and its ticks.
    void Paint(KDrawer* drawer) override;
    // Slot 22: [user-interface] a left press, or a move with the left button down, sets the fixed
    // component from the row in the bar (x above BarHitLeft - 1) or the other two from the point in
    // the plane, clamped to 0..255; then the notify event is posted. A move without the button is
    // consumed. Tree lock exclusive.
    int32_t OnEvent(KSystemEvent& event) override;

    // [any thread] The colour's hue, saturation and value: V always, S only when V is not 0, H only
    // when S is not 0 too (black keeps H and S, a grey keeps H); both bitmaps rendered again and the
    // field repainted. Tree lock exclusive.
    void SetColor(KColor colour);
    // [any thread] FromHSV(H, S, V), opaque. Tree lock shared.
    KColor GetColor() const;
    // [any thread] The fixed component (0 hue, 1 saturation, 2 value; others are ignored); both
    // bitmaps rendered again and the field repainted. Tree lock exclusive.
    void SetFixedComponent(int32_t component);
    int32_t GetFixedComponent() const { return component_; }
    // [any thread] Hue, saturation and value without conversion; both bitmaps rendered again and
    // the field repainted. Tree lock exclusive.
    void SetHSV(uint8_t hue, uint8_t saturation, uint8_t value);
    uint8_t GetHue() const { return hue_; }
    uint8_t GetSaturation() const { return saturation_; }
    uint8_t GetValue() const { return value_; }

    // [any thread] The plane for the fixed component at its current value; then the pixels are
    // marked changed for the drawers. Tree lock shared.
    void RenderColorField();
    // [any thread] The bar of the fixed component. Tree lock shared.
    void RenderComponentBar();

    const KBitmap& GetPlane() const { return plane_; }
    const KBitmap& GetBar() const { return bar_; }

    // The opaque colour of hue, saturation and value.
    static KColor ColorFromHSV(uint8_t hue, uint8_t saturation, uint8_t value);
    // Black on a light pixel, white on a dark one, both opaque: luminance
    // (19595 R + 38469 G + 7471 B) >> 16 from 128 up is light.
    static KColor MarkerColorOn(KColor pixel);

private:
    // The plane pixel (a, 255 - b) of the current colour: (S, V) with the hue fixed, (H, V) with
    // the saturation fixed, (H, S) with the value fixed.
    void GetMarker(int32_t& a, int32_t& b) const;
    uint8_t FixedComponentValue() const;

    uint8_t hue_ = 0;
    uint8_t saturation_ = 128;
    uint8_t value_ = 128;
    int32_t component_ = FixedHue;
    KBitmap plane_;
    KBitmap bar_;
};
