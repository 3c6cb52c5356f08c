/*
 * Turns mouse, wheel and key events into changes of one value, or of either end of an interval
 * when a maximum value is present. Two flags carry a gesture between events: the dragging flag
 * marks a relative drag and class flag A an absolute one. Button presses set them, mouse moves act
 * on them and releases clear them, with SyncEditGesture called after the change. Value entry sets
 * no flag on the press and opens on the release. The style supplies the geometry, so pointer
 * positions go through it. The labelled-control factory at the end builds a tracker, a knob or a
 * value button.
 */
#include "ui/controls/KTracker.h"

#include "core/KException.h"
#include "io/KXMLItem.h"
#include "ui/controls/KKnob.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/controls/KValueButton.h"
#include "ui/window/layout/KLayoutGrid.h"
#include "ui/window/style/KStyle.h"
#include "ui/window/style/KStyleNames.h"

namespace
{
// Appends one "controlitem" child for each call, so the order of calls is the order of the help
// lines.
void AddItem(KXMLItem* element, const char* text)
{
    element->AddSubItem(KString::FromLiteral("controlitem"))->SetText(KTranslate(KString(text)));
}

constexpr const char* Description =
    "Tracker (also known an slider) is an alternative to common knob control. However the tracker is typically "
    "quite small, easy to use and capable of quite high precision and in most cases provides immediate text or "
    "similar representation of value you are editing.";
constexpr const char* AccurateValueLine =
    "<control>Mouse wheel</control>, <control>arrow keys</control> and vertical drag using <control>middle mouse "
    "button</control> or using <control>left mouse button while holding Ctrl</control> modifies the value more "
    "accurately.";
constexpr const char* AccurateBottomLine =
    "<control>Mouse wheel</control>, <control>arrow keys</control> and vertical drag using <control>middle mouse "
    "button</control> or using <control>left mouse button while holding Ctrl</control> modifies the bottom limit "
    "more accurately.";
constexpr const char* RestoreLine =
    "<control>Esc or Backspace keys</control> restore the original value when hit during dragging.";
}  // namespace

KTracker::KTracker(KControl* parent, const KString& id, KValue* value, bool ownsValue, KValue* maxValue,
                   bool ownsMaxValue)
    : KControlValue(parent, id, value, ownsValue, maxValue, ownsMaxValue)
{
    SetControlTypeField(KControlTypeTracker);
    SetDraggingFlag(false);
    SetClassFlagA(false);
    SetClassFlagB(true);
    SetLayoutRatio(GetLayoutRatioX(), 0);
    SetInteractiveFlag(true);
    // Has to follow SetControlTypeField, because the style's size is looked up for the control
    // type.
    ResetSizeToStyle();
}

KTracker::~KTracker() = default;

int32_t KTracker::GetStretchFlags() { return 1; }

bool KTracker::HasHelp() { return true; }

void KTracker::GetHelpText(KXMLItem* element)
{
    KControlValue::GetHelpText(element);
    if (element == nullptr)
        return;
    const bool entry = GetValueEntryEnabledFlag();
    // The presence of a maximum value alone decides between the two sets of help lines, as it
    // decides the behaviour in OnEvent.
    const bool interval = GetMaxValue() != nullptr;
    element->SetAttribute(KString::FromLiteral("controlname"),
                          KTranslate(KString(interval ? "Interval tracker" : "Tracker")));
    element->SetAttribute(KString::FromLiteral("control"), KTranslate(KString(Description)));
    if (!interval)
    {
        AddItem(element, "<control>Click/drag using left mouse button</control> to change the value.");
        AddItem(element, "<control>Right mouse button</control> selects default value.");
        AddItem(element, AccurateValueLine);
        AddItem(element, "<control>Home key</control> configures minimal possible value, conversely <control>end "
                         "key</control> setups a maximal one.");
        AddItem(element, RestoreLine);
        if (entry)
            AddItem(element, "<control>Shift + left mouse button</control> lets you edit the value as text.");
        // Leaves here so that the interval lines below are not added to a plain tracker's help.
        return;
    }
    AddItem(element, "<control>Click/drag using left mouse button</control> to change the bottom limit.");
    if (entry)
        AddItem(element, "<control>Shift + left mouse button</control> lets you edit the bottom value as text.");
    AddItem(element, "<control>Click/drag using right mouse button</control> to change the top limit.");
    if (entry)
        AddItem(element, "<control>Shift + right mouse button</control> lets you edit the top value as text.");
    AddItem(element, AccurateBottomLine);
    AddItem(element, RestoreLine);
    AddItem(element, "<control>Home key</control> configures minimal possible value, conversely <control>End "
                     "key</control> setups maximal one to the bottom limit. Hold <control>Alt key</control> to "
                     "apply remarked tasks to the top limit.");
}

// OnEvent passes this result to HandleValueKey, so both kinds of drag count for the Escape
// restore.
bool KTracker::IsDragRunning() const { return GetDraggingFlag() || GetClassFlagA(); }

// Drops both flags and nothing else; unlike the release cases in OnEvent, it does not call
// SyncEditGesture itself.
void KTracker::StopDrags()
{
    SetDraggingFlag(false);
    SetClassFlagA(false);
}

// Without a style the answer is 0.0, so an absolute press or drag then asks for normalized
// position 0.
double KTracker::PositionAt(int32_t x)
{
    KStyle* style = GetStyle();
    return style != nullptr ? style->GetTrackerPosition(this, x) : 0.0;
}

// Without a style no point counts as text, and value entry can then be reached only with Shift
// held.
bool KTracker::InText(int32_t x, int32_t y)
{
    KStyle* style = GetStyle();
    return style != nullptr && style->GetTrackerValueRect(this).Contains(x, y);
}

void KTracker::StartRelativeDrag(int32_t x, int32_t y)
{
    SetDraggingFlag(true);
    // This point is the origin for the steps: MouseMove measures the vertical distance from it and
    // hands it to ReturnPointer.
    referenceX_ = x;
    referenceY_ = y;
    SyncEditGesture();
}

int32_t KTracker::OnEvent(KSystemEvent& event)
{
    // Runs before any case reads the flags, so a drag ended here is not continued by the same
    // event.
    EndDragIfUnusable();
    const int32_t x = LocalX(event), y = LocalY(event);
    const bool ctrl = (event.modifiers & KSystemEvent::ModifierControl) != 0;
    // The Alt range: the keys, the wheel and relative drags edit the upper end.
    const bool alt = GetMaxValue() != nullptr && (event.modifiers & KSystemEvent::ModifierAlt) != 0;
    // Value entry needs the enabling flag plus either Shift or a pointer over the value text. As a
    // lambda it asks the style for the text rectangle only in the branches that need it.
    const auto entry = [&] {
        return GetValueEntryEnabledFlag() && ((event.modifiers & KSystemEvent::ModifierShift) != 0 || InText(x, y));
    };
    switch (event.kind)
    {
    case KSystemEvent::LeftButtonDown:
    case KSystemEvent::LeftDoubleClick:
        // Must be read before SetNormalized below changes the value; the key cases hand it to
        // HandleValueKey as the position to restore.
        savedPosition_ = GetNormalized(alt);
        // Ctrl is tested before value entry, so Ctrl with Shift, or Ctrl over the text, still
        // starts a relative drag. A press meant for entry sets no flag, which is how the release
        // recognises it.
        if (ctrl)
            StartRelativeDrag(x, y);
        else if (!entry())
        {
            SetClassFlagA(true);
            // The gesture is synced before the first SetNormalized, so that the jump to the
            // pointer already belongs to the edit.
            SyncEditGesture();
            SetNormalized(PositionAt(x), false);
        }
        return 1;
    case KSystemEvent::RightButtonDown:
        if (ctrl)
            StartRelativeDrag(x, y);
        else if (entry())
        {
        }
        else if (GetMaxValue() == nullptr)
            ResetToDefault();
        else
        {
            SetClassFlagA(true);
            SyncEditGesture();
            SetNormalized(PositionAt(x), true);
        }
        return 1;
    case KSystemEvent::MiddleButtonDown: StartRelativeDrag(x, y); return 1;
    case KSystemEvent::LeftButtonUp:
        // A release whose press this control did not register is consumed without touching flags
        // or opening the entry.
        if (!GetLeftPressedFlag())
            return 1;
        if (GetClassFlagA())
        {
            SetClassFlagA(false);
            SetDraggingFlag(false);
        }
        else
        {
            // The dragging flag is tested before it is cleared: after a Ctrl drag that ends over
            // the text or with Shift held, the entry must stay closed.
            if (!GetDraggingFlag() && entry())
                OpenValueEntry(false);
            SetDraggingFlag(false);
        }
        SyncEditGesture();
        return 1;
    case KSystemEvent::RightButtonUp:
        // On a plain tracker the right button has no drag to finish, so its release goes on to the
        // base class.
        if (!GetRightPressedFlag() || GetMaxValue() == nullptr)
            break;
        SetDraggingFlag(false);
        if (GetClassFlagA())
            SetClassFlagA(false);
        else if (entry())
            OpenValueEntry(true);
        SyncEditGesture();
        return 1;
    case KSystemEvent::MiddleButtonUp:
        SetDraggingFlag(false);
        SyncEditGesture();
        return 1;
    case KSystemEvent::MouseMove:
        if (GetDraggingFlag())
        {
            // Screen y grows downwards, so moving up gives a positive step: with the reference at
            // y 100 and the pointer at 97, this is Step(3).
            Step(referenceY_ - y, alt);
            ReturnPointer(referenceX_, referenceY_, x, y);
            return 1;
        }
        if (GetClassFlagA())
        {
            // The held button picks the end. The left is tested first, so with both held the lower
            // end moves; the right does nothing without a maximum value.
            if (event.modifiers & KSystemEvent::ModifierLeftButton)
                SetNormalized(PositionAt(x), false);
            else if ((event.modifiers & KSystemEvent::ModifierRightButton) && GetMaxValue() != nullptr)
                SetNormalized(PositionAt(x), true);
            return 1;
        }
        break;
    // One wheel step counts as much as four pixels of relative drag: two wheel steps give Step(8).
    case KSystemEvent::MouseWheel: Step(4 * KMouseWheelSteps(event), alt); return 1;
    case KSystemEvent::KeyDown:
    case KSystemEvent::KeyUp:
        // Escape restores during either drag; its release is claimed during a relative one.
        if (HandleValueKey(event, alt, IsDragRunning(), GetDraggingFlag(), savedPosition_))
            return 1;
        break;
    default: break;
    }
    return KControlValue::OnEvent(event);
}

int32_t KTracker::GetCursor(int32_t x, int32_t y, void** handle)
{
    const bool shift = (GetModifierKeys() & KSystemEvent::ModifierShift) != 0;
    // Tested before the drag flags, so the link cursor also shows during a drag when Shift is held
    // or the pointer is over the text.
    if (GetValueEntryEnabledFlag() && (shift || InText(x, y)))
    {
        if (handle != nullptr)
            *handle = nullptr;
        return KStdCursorLink;
    }
    if (GetDraggingFlag())
    {
        if (handle != nullptr)
            *handle = nullptr;
        return KStdCursorHollow;
    }
    if (GetClassFlagA())
    {
        if (handle != nullptr)
            *handle = nullptr;
        return KStdCursorArrow;
    }
    return KControlValue::GetCursor(x, y, handle);
}

// ---------------------------------------------------------------- labelled value controls

KControl* KControl::AddLabelledTracker(int32_t kind, const KContentDataRef& label, const KString& id, KValue* value,
                                       bool ownsValue)
{
    // Kind 0 makes a tracker, 1 a knob and 2 a value button, each a child of this control and
    // created under the exclusive tree lock. An unknown kind returns null, which callers have to
    // expect.
    switch (kind)
    {
    case 0:
    {
        TreeLock guard(this, TreeLockExclusive);
        auto* tracker = new KTracker(this, id, value, ownsValue, nullptr, false);
        AddLabel(label, tracker);
        return tracker;
    }
    case 1:
    {
        TreeLock guard(this, TreeLockExclusive);
        auto* knob = new KKnob(this, id, value, ownsValue);
        // The knob carries its label itself, so this case does not use AddLabel and must place the
        // control in a layout on its own.
        knob->SetLabel(label);
        // Takes the last layout of this control; with none yet, a new two-column grid is made
        // below.
        KLayout* layout = GetLayouts().IsEmpty() ? nullptr : GetLayouts()[GetLayouts().Count() - 1];
        if (layout == nullptr)
            layout = new KLayoutGrid(this, 2, 0);  // joins this control's layouts, which own it
        layout->AttachControl(knob);
        if (auto* grid = dynamic_cast<KLayoutGrid*>(layout))
        {
            // Only a grid gets the span and the extra cell. For another kind of layout the cast
            // gives null and attaching the knob is all that happens.
            grid->SetHorizontalSpan(knob, 2, false);
            grid->AppendCells(1);
        }
        return knob;
    }
    case 2:
    {
        TreeLock guard(this, TreeLockExclusive);
        auto* button = new KValueButton(this, id, value, ownsValue);
        AddLabel(label, button);
        return button;
    }
    default:
        // Nothing takes the value: an owned one would be lost.
        if (ownsValue)
            delete value;
        return nullptr;
    }
}
