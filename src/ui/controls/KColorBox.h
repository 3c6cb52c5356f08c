#pragma once
// KColorBox: a passive box filled with one colour (a style colour or an own one, with an opacity,
// optionally inset and with rounded corners), its content drawn on top.
#include <cstdint>

#include "ui/controls/KControlContent.h"

class KColorBox : public KControlContent
{
public:
    // [user-interface] Colour index 1, opacity 255, no own colour, square, no inset; control type
    // "no background", no tab stop, passive, the style's default size; without stretch a layout
    // gives it no more width than it needs.
    KColorBox(KControl* parent, const KString& id, const KContentDataRef& content, bool stretch);
    // The same with an empty content and stretch.
    KColorBox(KControl* parent, const KString& id);
    ~KColorBox() override;

    // Slot 2: 1 x 1 while the content shows nothing, else the content's minimal size.
    void GetMinimalSize(int32_t& width, int32_t& height) override;
    // Slot 13: the fill, then the content when it shows anything.
    void Paint(KDrawer* drawer) override;

    // The colour the box fills with for the drawer (style colour or own colour, both opacities
    // applied); the fill's arithmetic, kept apart so that it can be checked on its own.
    KColor GetFillColor(KDrawer* drawer) const;
    // alpha x (a + 1) / 256 on the alpha of colour, the colour channels kept.
    static KColor ScaleAlpha(KColor colour, uint32_t alpha);
    // Whether the content shows nothing: no picture, mark-up or custom content and no text.
    static bool IsEmptyContent(const KContentDataRef& content);

    // [any thread] Each setter repaints the box.
    void SetColorIndex(int32_t index);
    void SetOpacity(uint8_t opacity);
    // A colour with alpha 0 goes back to the colour index.
    void SetOwnColor(KColor colour);
    void SetCornerRadius(int32_t radius);
    void SetInset(int32_t inset);
    int32_t GetColorIndex() const { return colorIndex_; }
    uint8_t GetOpacity() const { return opacity_; }
    KColor GetOwnColor() const { return ownColor_; }
    int32_t GetCornerRadius() const { return cornerRadius_; }
    int32_t GetInset() const { return inset_; }

private:
    bool ShowsContent();
    // The field under the tree lock, then a repaint.
    template <class T>
    void SetAndRepaint(T& field, T value);

    int32_t colorIndex_ = 1;
    uint8_t opacity_ = 255;
    KColor ownColor_ = 0;
    int32_t cornerRadius_ = 0;
    int32_t inset_ = 0;
};
