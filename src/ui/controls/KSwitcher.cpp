/*
 * Lets the user change a KValue by arrow buttons, keys, mouse wheel or a menu of its values. Arrow
 * clicks and the Up and Down keys meet in StepBy, while the wheel steps the value directly; both
 * report a change through Changed. The menu, the Enter key and the link cursor all depend on
 * HasSteps, and input that is not used here goes on to KControlValue.
 */
#include "ui/controls/KSwitcher.h"

#include "core/KException.h"
#include "io/KXMLItem.h"
#include "plugin/KValue.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/style/KStyleNames.h"

namespace
{
constexpr uint32_t KeyEnter = 13;

void AddItem(KXMLItem* element, const char* text)
{
    element->AddSubItem(KString::FromLiteral("controlitem"))->SetText(KTranslate(KString(text)));
}
}  // namespace

void KAddSwitcherHelp(KXMLItem* element)
{
    if (element == nullptr)
        return;
    element->SetAttribute(KString::FromLiteral("controlname"), KTranslate(KString("Switcher")));
    element->SetAttribute(KString::FromLiteral("control"),
                          KTranslate(KString("Switcher is an alternative to tracker or knob controls, but it has only "
                                             "a limited set of values.")));
    AddItem(element, "<control>Left mouse button</control> shows a menu with list of all possible values. This "
                     "function might be unavailable in certain cases when the number of possible values is too high.");
    AddItem(element, "<control>Up</control> and <control>down</control> arrow keys, <control>buttons</control> in the "
                     "control and <control>mouse-wheel</control> increase or decrease the value.");
}

KSwitcher::KSwitcher(KControl* parent, const KString& id, KValue* value, bool ownsValue)
    : KControlValue(parent, id, value, ownsValue, nullptr, false)
{
    SetControlTypeField(KControlTypeSwitcher);
    SetBarAlpha(0);
    SetTabStopFlag(true);
    // Ratio y of 0 keeps a layout from stretching the control in height, in line with
    // GetStretchFlags, which reports horizontal stretch only.
    SetLayoutRatio(GetLayoutRatioX(), 0);
    ResetSizeToStyle();
    // In list order the first right-side layout takes the right edge: the up arrow sits there.
    up_ = MakeArrow("Up", KStdIconRight);
    up_->OnButtonClick().AddHandler(this, &KSwitcher::OnUpClicked);
    down_ = MakeArrow("Down", KStdIconLeft);
    down_->OnButtonClick().AddHandler(this, &KSwitcher::OnDownClicked);
}

KSwitcher::~KSwitcher() = default;

KRepeaterButton* KSwitcher::MakeArrow(const char* id, int32_t icon)
{
    auto* arrow = new KRepeaterButton(this, KString(id), KContentDataRef::FromIcon(icon));
    arrow->SetControlType(KControlTypeNoBackground);
    arrow->SetUseParentHelpFlag(true);
    // The switcher is one stop of the tab ring and keeps the focus when an arrow is pressed, so
    // that its Up and Down keys reach it; an arrow with the focus would move it on instead.
    arrow->SetTabStopFlag(false);
    auto* layout = new KLayoutRight(this);
    layout->AttachControl(arrow);
    return arrow;
}

int32_t KSwitcher::GetStretchFlags() { return 1; }

void KSwitcher::GetHelpText(KXMLItem* element)
{
    KControlValue::GetHelpText(element);
    KAddSwitcherHelp(element);
}

bool KSwitcher::HasHelp() { return true; }

void KSwitcher::StepBy(int32_t direction)
{
    // The exclusive lock spans both the step and the report. Changed runs only when the value says
    // it moved, so a step that has no effect raises no change.
    TreeLock guard(this, TreeLockExclusive);
    KValue* value = GetValue();
    if (value != nullptr && value->StepAccelerated(direction, 0))
        Changed();
}

void KSwitcher::OnUpClicked(KOnClickParams*) { StepBy(1); }

void KSwitcher::OnDownClicked(KOnClickParams*) { StepBy(-1); }

int32_t KSwitcher::PreviewEvent(KControl* child, KSystemEvent& event)
{
    // Pressing an enabled arrow brings the focus to the switcher itself. The event is not consumed
    // here, so it still takes the base class's path.
    if (event.kind == KSystemEvent::LeftButtonDown && child != nullptr && (child == up_ || child == down_) &&
        child->IsEffectivelyEnabled())
        SetFocus();
    return KControlValue::PreviewEvent(child, event);
}

int32_t KSwitcher::OnEvent(KSystemEvent& event)
{
    switch (event.kind)
    {
    case KSystemEvent::LeftButtonUp:
        // The menu opens on release, and only if the pointer is still inside the control, so
        // dragging out before releasing avoids it.
        if (GetControlRect().Contains(LocalX(event), LocalY(event)) && HasSteps())
        {
            ShowValueMenu();
            return 1;
        }
        break;
    case KSystemEvent::MouseWheel:
    {
        TreeLock guard(this, TreeLockExclusive);
        KValue* value = GetValue();
        if (value != nullptr && value->Step(KMouseWheelSteps(event)))
            Changed();
        // The wheel event is consumed even when the value did not move or there is none.
        return 1;
    }
    case KSystemEvent::KeyDown:
        switch (event.key)
        {
        case KeyEnter:
            // This break leaves only the inner switch; the one after it leaves the outer, so Enter
            // reaches the base class when there are no steps to show.
            if (!HasSteps())
                break;
            ShowValueMenu();
            return 1;
        case KeyUp: StepBy(1); return 1;
        case KeyDown: StepBy(-1); return 1;
        default: break;
        }
        break;
    // This is the release of a key, while the KeyUp case inside is the up arrow. The releases
    // consumed are those whose presses were handled above, so the base class does not see half of
    // a key stroke.
    case KSystemEvent::KeyUp:
        switch (event.key)
        {
        case KeyEnter:
            if (!HasSteps())
                break;
            return 1;
        case KeyUp:
        case KeyDown: return 1;
        default: break;
        }
        break;
    default: break;
    }
    return KControlValue::OnEvent(event);
}

int32_t KSwitcher::GetCursor(int32_t x, int32_t y, void** handle)
{
    // The link cursor appears under the same condition that lets a click open the menu. A standard
    // cursor needs no handle, so the caller's is cleared.
    if (HasSteps())
    {
        if (handle != nullptr)
            *handle = nullptr;
        return KStdCursorLink;
    }
    return KControlValue::GetCursor(x, y, handle);
}
