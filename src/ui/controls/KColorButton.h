#pragma once
// KColorButton: a button that shows a colour, framed in the style's colour 1. The colour is the
// button's own or one bound from outside (the colour editors feed it).
#include "graphics/KDrawer.h"
#include "ui/controls/KButton.h"

class KColorButton : public KButton
{
public:
    KColorButton(KControl* parent, const KString& id, KColor colour = 0xFF000000u);

    // Slot 2: the style's scaling of 32 x 16.
    void GetMinimalSize(int32_t& width, int32_t& height) override;
    // Slot 13: a frame 4 pixels inside the content rectangle, filled with the colour.
    void Paint(KDrawer* drawer) override;

    // [any thread] A non-null colour binds the button to it; else with set the value is written
    // into the current colour; else the button goes back to its own colour. Invalidates on a change.
    void SetColor(KColor* colour, KColor value, bool set);
    // [any thread] The shown colour.
    KColor GetColor() const;

private:
    KColor ownColor_ = 0;
    KColor* color_ = &ownColor_;
    uint8_t colorSet_ = 0;
};
