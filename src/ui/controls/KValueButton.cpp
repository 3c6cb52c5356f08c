/*
 * Runs a compact value field whose left click has three meanings: vertical drag, value menu or
 * step to the next value. Class flags A and B choose between them, and the press does no more than
 * start a drag where one is allowed. The release does the rest: it ends a drag if one runs,
 * otherwise it steps, opens the menu or opens the text entry. StartDrag and EndDrag are the pair
 * that moves the dragging flag and the edit gesture together.
 */
#include "ui/controls/KValueButton.h"

#include "core/KException.h"
#include "io/KXMLItem.h"
#include "plugin/KValue.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/window/style/KStyleNames.h"

namespace
{
void AddItem(KXMLItem* element, const char* text)
{
    element->AddSubItem(KString::FromLiteral("controlitem"))->SetText(KTranslate(KString(text)));
}

bool Held(const KSystemEvent& event, uint8_t modifier) { return (event.modifiers & modifier) != 0; }
}  // namespace

// Takes the entry setting as an argument and needs no button, so it can describe the gestures for
// callers that have none. A null element is ignored.
void KAddValueButtonHelp(KXMLItem* element, bool valueEntry)
{
    if (element == nullptr)
        return;
    element->SetAttribute(KString::FromLiteral("controlname"), KTranslate(KString("Value button")));
    element->SetAttribute(
        KString::FromLiteral("control"),
        KTranslate(KString("Value button is an alternative to the tracker and its main advantage is that it is very "
                           "small. In some cases the button simply serves as a clickable item and a menu is shown "
                           "when clicked. However mouse wheel and other controls still do work.")));
    AddItem(element, "<control>Click/drag using left mouse button</control> to change the value.");
    AddItem(element, "<control>Right mouse button</control> selects default value.");
    AddItem(element, "<control>Mouse wheel</control>, <control>arrow keys</control> and vertical drag using "
                     "<control>middle mouse button</control> or using <control>left mouse button while holding "
                     "Ctrl</control> modifies the value more accurately.");
    AddItem(element, "<control>Home key</control> configures minimal possible value, conversely <control>end "
                     "key</control> setups a maximal one.");
    if (valueEntry)
        AddItem(element, "<control>Shift + left mouse button</control> or <control>double-click using left mouse "
                         "button</control> lets you edit the value as text.");
}

KValueButton::KValueButton(KControl* parent, const KString& id, KValue* value, bool ownsValue)
    : KControlValue(parent, id, value, ownsValue, nullptr, false)
{
    SetControlTypeField(KControlTypeEdit);
    SetDraggingFlag(false);
    // A missing value counts as having no steps, which leaves the menu mode off.
    const int32_t steps = value != nullptr ? value->GetStepCount() : 0;
    // Both ends are included: 1 and 19 steps give the menu, while 0 and 20 leave the left button
    // for dragging.
    SetClassFlagA(steps >= 1 && steps <= MenuStepLimit);
    SetClassFlagB(false);
    SetBarAlpha(DefaultBarAlpha);
    SetInteractiveFlag(true);
    SetLayoutRatio(GetLayoutRatioX(), 0);
    // Needs the control type set above, since the style's size depends on it.
    ResetSizeToStyle();
}

KValueButton::~KValueButton() = default;

int32_t KValueButton::GetStretchFlags() { return 1; }

void KValueButton::GetHelpText(KXMLItem* element)
{
    KControlValue::GetHelpText(element);
    KAddValueButtonHelp(element, GetValueEntryEnabledFlag());
}

bool KValueButton::HasHelp() { return true; }

void KValueButton::StartDrag(const KSystemEvent& event)
{
    // SyncEditGesture takes no argument and goes by the control's state, so the flag has to change
    // before the call, here and in EndDrag.
    SetDraggingFlag(true);
    referenceX_ = LocalX(event);
    referenceY_ = LocalY(event);
    SyncEditGesture();
}

void KValueButton::EndDrag()
{
    SetDraggingFlag(false);
    SyncEditGesture();
}

int32_t KValueButton::OnEvent(KSystemEvent& event)
{
    EndDragIfUnusable();
    const bool ctrl = Held(event, KSystemEvent::ModifierControl);
    const bool entry = GetValueEntryEnabledFlag() && Held(event, KSystemEvent::ModifierShift);
    switch (event.kind)
    {
    case KSystemEvent::LeftButtonDown:
        // In menu or step mode, or with Shift for the entry, the press is only consumed and the
        // release picks the action.
        if (!GetClassFlagA() && !GetClassFlagB() && !entry)
            StartDrag(event);
        return 1;
    // The middle button drags in every mode, so a menu or step button can still be changed
    // vertically.
    case KSystemEvent::MiddleButtonDown: StartDrag(event); return 1;
    case KSystemEvent::RightButtonDown:
        // In step mode a plain right click goes one step back, and Ctrl is needed to reach the
        // default value.
        if (GetClassFlagB() && !ctrl)
            CycleStep(-1);
        else
            ResetToDefault();
        return 1;
    case KSystemEvent::LeftButtonUp:
        if (!GetLeftPressedFlag())
            return 1;
        // An active drag is checked first, so releasing the left button during a middle drag ends
        // the drag and opens nothing. After that, stepping wins over the menu if both flags are
        // on, unless Ctrl is held.
        if (GetDraggingFlag())
            EndDrag();
        else if (GetClassFlagB() && !ctrl)
            CycleStep(1);
        else if (GetClassFlagA())
        {
            // Asked again here because SetMenuOnClick can turn the flag on for a value without
            // steps, which has no menu to show.
            if (HasSteps())
                ShowValueMenu();
        }
        else if (entry)
            OpenValueEntry(false);
        return 1;
    case KSystemEvent::MiddleButtonUp: EndDrag(); return 1;
    case KSystemEvent::LeftDoubleClick:
        // With the entry off, the double-click is left to the base class instead of being
        // consumed.
        if (!GetValueEntryEnabledFlag())
            break;
        OpenValueEntry(false);
        return 1;
    case KSystemEvent::MouseMove:
        if (!GetDraggingFlag())
            break;
        TurnStep(event, referenceX_, referenceY_);
        return 1;
    case KSystemEvent::MouseLeave:
        // Only a lost capture takes the pointer from a dragging control, and its pressed marks go
        // with it: the release will not come, so the drag ends here.
        if (GetDraggingFlag())
            EndDrag();
        break;
    // The wheel steps go in unscaled, so one wheel step is Step(1), a quarter of what the tracker
    // uses.
    case KSystemEvent::MouseWheel: Step(KMouseWheelSteps(event)); return 1;
    case KSystemEvent::KeyDown:
    case KSystemEvent::KeyUp:
        // End, Home and the arrows; no Escape restore.
        if (HandleValueKey(event, false, false, false, 0.0) != 0)
            return 1;
        break;
    default: break;
    }
    return KControlValue::OnEvent(event);
}

int32_t KValueButton::GetCursor(int32_t, int32_t, void** handle)
{
    if (handle != nullptr)
        *handle = nullptr;
    const bool shift = (GetModifierKeys() & KSystemEvent::ModifierShift) != 0;
    // The click modes come first, so their link cursor stays even during a middle drag. Otherwise
    // the cursor is hollow while dragging and an up-down arrow at rest.
    if (GetClassFlagA() || GetClassFlagB() || (GetValueEntryEnabledFlag() && shift))
        return KStdCursorLink;
    return GetDraggingFlag() ? KStdCursorHollow : KStdCursorArrowUpDown;
}
