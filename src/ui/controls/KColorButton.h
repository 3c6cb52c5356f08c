#pragma once
// KColorButton: a button that shows a colour, framed in the style's colour 1. The colour is the
// button's own or one bound from outside (the colour editors feed it). KColorReference carries
// the choice between the two.
#include "graphics/KDrawer.h"
#include "ui/controls/KButton.h"

// A colour a control shows or edits: a bound outside colour (pointer), or the control's own
// storage (pointer null), which takes value when hasValue is set.
struct KColorReference
{
    KColor value = 0;
    KColor* pointer = nullptr;
    bool hasValue = false;

    // The control's own storage holding the colour.
    static KColorReference Own(KColor colour) { return KColorReference{colour, nullptr, true}; }
    // The control's own storage, left as it is.
    static KColorReference OwnUnchanged() { return KColorReference{}; }
    // The caller's colour, read for painting and written when the colour is set.
    static KColorReference Bound(KColor* colour) { return KColorReference{0, colour, false}; }
};

class KColorButton : public KButton
{
public:
    // [user-interface] Own storage holding the colour unless bound is given (then the button
    // shows and writes *bound). An empty content.
    KColorButton(KControl* parent, const KString& id, KColor colour = 0xFF000000u, KColor* bound = nullptr);

    // Slot 1: [user-interface] the button's attributes, then "color" (hexadecimal text) when
    // present, which is set as the shown colour (written through to a bound colour).
    void LoadFromXml(KXMLItem* element) override;
    // Slot 2: the style's scaling of 32 x 16.
    void GetMinimalSize(int32_t& width, int32_t& height) override;
    // Slot 13: a frame 4 pixels inside the content rectangle, filled with the colour.
    void Paint(KDrawer* drawer) override;
    // Slots 38 and 39: [user-interface] the button's state and "color", the shown colour as
    // hexadecimal text.
    bool SaveState(KXMLItem* element) override;
    void LoadState(KXMLItem* element) override;

    // [any thread] A non-null colour binds the button to it; else with set the value is written
    // into the current colour; else the button goes back to its own colour. Invalidates on a change.
    void SetColor(KColor* colour, KColor value, bool set);
    // [any thread] The same rule for a reference.
    void SetColor(const KColorReference& reference)
    {
        SetColor(reference.pointer, reference.value, reference.hasValue);
    }
    // [any thread] Writes the colour into the shown storage (own or bound).
    void SetColorValue(KColor value) { SetColor(nullptr, value, true); }
    // [any thread] The shown colour.
    KColor GetColor() const;
    // Whether the button shows a bound outside colour.
    bool IsBound() const { return color_ != &ownColor_; }

private:
    KColor ownColor_ = 0;
    KColor* color_ = &ownColor_;
    uint8_t colorSet_ = 0;
};
