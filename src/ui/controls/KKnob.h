#pragma once
// KKnob and KRotator: value controls turned by a vertical relative drag, 4 steps per pixel (1 with
// Ctrl or the middle button), the pointer put back at the press point after each move. The knob
// shows a label in its upper half and the value text in its lower half, beside the body the style
// draws; the rotator shows only the value text.
#include <cstdint>

#include "ui/controls/KControlValue.h"

class KKnob : public KControlValue
{
public:
    // [user-interface] Control type "knob", stretching horizontally, the style's size for the type.
    KKnob(KControl* parent, const KString& id, KValue* value, bool ownsValue);
    ~KKnob() override;

    // [any thread] Shares the content as the label (made private when shared, one line, centred).
    void SetLabel(const KContentDataRef& label);
    KContentDataRef GetLabel();

    // Slot 2: the larger per axis of the value text's and the label's minimal sizes.
    void GetMinimalSize(int32_t& width, int32_t& height) override;
    int32_t GetStretchFlags() override;
    // Slot 13: the label in bold into the upper half, the value text into the lower half.
    void Paint(KDrawer* drawer) override;
    void GetHelpText(KXMLItem* element) override;
    bool HasHelp() override;
    int32_t OnEvent(KSystemEvent& event) override;
    int32_t GetCursor(int32_t x, int32_t y, void** handle) override;

private:
    // Right of the knob's square: x beyond the control's current height.
    bool InText(int32_t x) const;

    int32_t referenceX_ = 0;
    int32_t referenceY_ = 0;
    KContentDataRef label_;
    double savedPosition_ = 0.0;
};

class KRotator : public KControlValue
{
public:
    // [user-interface] Control type "rotator", the style's size for the type.
    KRotator(KControl* parent, const KString& id, KValue* value, bool ownsValue);
    ~KRotator() override;

    void GetHelpText(KXMLItem* element) override;
    bool HasHelp() override;
    int32_t OnEvent(KSystemEvent& event) override;
    int32_t GetCursor(int32_t x, int32_t y, void** handle) override;

private:
    int32_t referenceX_ = 0;
    int32_t referenceY_ = 0;
    double savedPosition_ = 0.0;
};

// The help page of a knob or rotator ("Knob" and its gesture lines); the entry line only with
// the value entry on.
void KAddKnobHelp(KXMLItem* element, bool valueEntry);
