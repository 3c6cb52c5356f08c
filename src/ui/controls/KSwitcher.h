#pragma once
// KSwitcher: the value's text with two small repeating arrow buttons at its right end. A click on
// the text (or Enter) opens the menu of all values; the arrows, the Up and Down keys and the wheel
// step through them. Each of these is a short change of its own: no edit gesture is opened.
#include <cstdint>

#include "ui/controls/KControlValue.h"

class KRepeaterButton;
struct KOnClickParams;

class KSwitcher : public KControlValue
{
public:
    // [user-interface] Control type "switcher", a tab stop, stretching horizontally, the style's
    // size for the type; the arrow "Up" (right arrow) at the right edge, "Down" (left arrow) left
    // of it, each placed by a right-side layout of its own.
    KSwitcher(KControl* parent, const KString& id, KValue* value, bool ownsValue);
    ~KSwitcher() override;

    // Slot 4: horizontal only.
    int32_t GetStretchFlags() override;
    void GetHelpText(KXMLItem* element) override;
    bool HasHelp() override;
    // Slot 20: a press on an arrow keeps the focus on the switcher, so its keys keep working.
    int32_t PreviewEvent(KControl* child, KSystemEvent& event) override;
    int32_t OnEvent(KSystemEvent& event) override;
    int32_t GetCursor(int32_t x, int32_t y, void** handle) override;

    // The arrows' click handlers: one step up or down (tree lock exclusive), notified when the
    // value changed. A held arrow repeats its click.
    void OnUpClicked(KOnClickParams* params);
    void OnDownClicked(KOnClickParams* params);

    KRepeaterButton* GetUpButton() const { return up_; }
    KRepeaterButton* GetDownButton() const { return down_; }

private:
    // One scaled step (exponent 0) in the direction, with the change rule.
    void StepBy(int32_t direction);
    KRepeaterButton* MakeArrow(const char* id, int32_t icon);

    KRepeaterButton* up_ = nullptr;
    KRepeaterButton* down_ = nullptr;
};

// The help page of a switcher ("Switcher" and its two gesture lines).
void KAddSwitcherHelp(KXMLItem* element);
