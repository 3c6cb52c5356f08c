#pragma once
// KValueButton: a small field that shows the value's text over a faint value bar. It is dragged
// vertically like a knob; over a value with few steps a left click opens the menu of all values
// instead, and in step-on-click mode each left click moves to the next value (right click back).
// Only code makes it (labelled value controls, the parameter panel); no description element does.
#include <cstdint>

#include "ui/controls/KControlValue.h"

class KValueButton : public KControlValue
{
public:
    // Values with this many steps or fewer (and at least one) open the menu on a left click.
    static constexpr int32_t MenuStepLimit = 19;
    static constexpr uint8_t DefaultBarAlpha = 50;

    // [user-interface] Control type "edit", repainted on presses, stretching horizontally, the
    // style's size for the type; menu-on-click (class flag A) from the value's step count.
    KValueButton(KControl* parent, const KString& id, KValue* value, bool ownsValue);
    ~KValueButton() override;

    // Slot 4: horizontal only.
    int32_t GetStretchFlags() override;
    void GetHelpText(KXMLItem* element) override;
    bool HasHelp() override;
    int32_t OnEvent(KSystemEvent& event) override;
    int32_t GetCursor(int32_t x, int32_t y, void** handle) override;

    // Class flag A: a left click opens the value menu (no left drag).
    bool GetMenuOnClick() const { return GetClassFlagA(); }
    void SetMenuOnClick(bool on) { SetClassFlagA(on); }
    // Class flag B: a left click steps to the next value, a right click back (no left drag).
    bool GetStepOnClick() const { return GetClassFlagB(); }
    void SetStepOnClick(bool on) { SetClassFlagB(on); }

private:
    // Dragging on, the reference at the event's point, the edit gesture opened.
    void StartDrag(const KSystemEvent& event);
    void EndDrag();

    int32_t referenceX_ = 0;
    int32_t referenceY_ = 0;
};

// The help page of a value button ("Value button" and its gesture lines); the entry line only with
// the value entry on.
void KAddValueButtonHelp(KXMLItem* element, bool valueEntry);
