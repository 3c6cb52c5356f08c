/*
 * Shows one or two value objects as text, with an optional bar behind it, and turns keys, wheel,
 * drags, typed text and menu choices into changes of them. Input reaches Step, SetNormalized or
 * one of their siblings, which alter the value object under the exclusive tree lock, then rebuild
 * the text with Actualise and report with PostNotify. Two flags describe a drag: FlagDragging says
 * that it runs, FlagEditing that its begin event still awaits an end event. SyncEditGesture brings
 * the second into line with the first, so it has to run after each change of the drag state.
 */
#include "ui/controls/KControlValue.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <mutex>

#include "core/KException.h"
#include "graphics/KDrawer.h"
#include "io/KXMLItem.h"
#include "plugin/KValue.h"
#include "ui/controls/KEditTextDialog.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/window/KXmlLoader.h"

namespace
{
constexpr uint8_t CentredOneLine = 25;
constexpr uint8_t LeftOneLine = 24;

KOnNotifyParams SenderOf(KControl* control)
{
    KOnNotifyParams record;
    record.sender = control;
    return record;
}

// Replaces an owned value object by a new one made from the element's child of that name; false
// (and the old one kept) without such a child.
bool ReplaceFromChild(KXMLItem* element, const char* childName, KValue*& slot, bool owned)
{
    KXMLItem* child = element->FindSubItem(KString::FromLiteral(childName));
    if (child == nullptr)
        return false;
    // Made before the old object is deleted, so an exception from CreateValue leaves the slot
    // pointing at a live object. Whatever comes back is stored, null included.
    KValue* made = KControl::KXmlLoader::CreateValue(child);
    if (owned && slot != made)
        delete slot;
    slot = made;
    return true;
}
}  // namespace

int32_t KMouseWheelSteps(const KSystemEvent& event)
{
    const int32_t delta = event.wheelDelta;
    // A delta of 300 gives 2 and -300 gives -2, since integer division drops the remainder. A
    // delta of 40 would divide to 0, so the sign test below makes it one step.
    if (delta >= 120 || delta <= -120)
        return delta / 120;
    return delta > 0 ? 1 : (delta < 0 ? -1 : 0);
}

KControlValue::KControlValue(KControl* parent, const KString& id, KValue* value, bool ownsValue, KValue* maxValue,
                             bool ownsMaxValue)
    : KControlContent(parent, id, KContentDataRef::MakeEmpty()), value_(value), maxValue_(maxValue)
{
    SetFlag(FlagOwnsValue, ownsValue);
    SetFlag(FlagOwnsMaxValue, ownsMaxValue);
    SetFlag(FlagValueMenuEnabled, true);
    SetFlag(FlagValueEntryEnabled, true);
    // Without a value the empty content handed to the base already fits. The call resolves to this
    // class's Actualise, because derived parts do not exist yet during construction.
    if (value_ != nullptr)
        Actualise();
}

KControlValue::~KControlValue()
{
    // A control going away closes no gesture: its owner goes with it.
    SetFlag(FlagEditing, false);
    if (GetFlag(FlagOwnsValue))
        delete value_;
    if (GetFlag(FlagOwnsMaxValue))
        delete maxValue_;
    // The entry dialog and the menu have their ownership in bytes of their own that start at 1.
    // Owned but null is thus the normal state before the first one opens, and deleting null does
    // nothing.
    if (ownsValueEntryDialog_)
        delete valueEntryDialog_;
    if (ownsValueMenu_)
        delete valueMenu_;
}

// ---------------------------------------------------------------- description and state

void KControlValue::LoadFromXml(KXMLItem* element)
{
    TreeLock guard(this, TreeLockExclusive);
    KControlContent::LoadFromXml(element);
    if (element == nullptr)
        return;
    // The flag passed in describes the old object and decides its deletion. It is raised only
    // after a replacement, so a borrowed value without a matching child stays borrowed.
    if (ReplaceFromChild(element, "value", value_, GetFlag(FlagOwnsValue)))
        SetFlag(FlagOwnsValue, true);
    if (ReplaceFromChild(element, "maxvalue", maxValue_, GetFlag(FlagOwnsMaxValue)))
        SetFlag(FlagOwnsMaxValue, true);
    Actualise();
}

bool KControlValue::SaveState(KXMLItem* element)
{
    if (element == nullptr)
        return false;
    TreeLock guard(this, TreeLockShared);
    bool result = KControl::SaveState(element);
    if (value_ != nullptr)
        result = value_->Store(*element);
    // Store stands left of the || so that it runs even when result is already true; the other way
    // round the maximum would often not be written.
    if (maxValue_ != nullptr)
        result = maxValue_->Store(*element->ObtainSubItem(KString::FromLiteral("MaxValue"))) || result;
    return result;
}

void KControlValue::LoadState(KXMLItem* element)
{
    if (element == nullptr)
        return;
    {
        // This scope gives its lock back before the state-loaded handlers run below, so they are
        // not called under it.
        TreeLock guard(this, TreeLockExclusive);
        KControl::LoadState(element);
        if (value_ != nullptr)
            value_->Load(*element);
        if (maxValue_ != nullptr)
            if (KXMLItem* sub = element->FindSubItem(KString::FromLiteral("MaxValue")))
                maxValue_->Load(*sub);
        Actualise();
    }
    OnStateLoaded().Fire(SenderOf(this));
}

// ---------------------------------------------------------------- layout, text and painting

void KControlValue::Layout()
{
    KControl::Layout();
    Actualise();
}

void KControlValue::Actualise()
{
    {
        // Step and others call in here while they hold this lock already, so the code relies on
        // the same thread being able to take it again.
        TreeLock guard(this, TreeLockExclusive);
        if (value_ == nullptr)
        {
            SetContentQuiet(KContentDataRef(KString(), LeftOneLine));
        }
        else
        {
            KContentDataRef content;
            if (maxValue_ != nullptr)
            {
                const double low = value_->GetNormalized();
                const double high = maxValue_->GetNormalized();
                // With the value at 0.7 and the maximum at 0.3, the value becomes 0.3 and the
                // maximum 0.7. Both positions were read beforehand, so the first write does not
                // spoil the second, and the text is built afterwards from the ordered ends.
                if (high < low)
                {
                    value_->SetNormalized(high);
                    maxValue_->SetNormalized(low);
                }
                KString text = value_->GetValueName();
                text.Append(KString::FromLiteral(" .. "));
                text.Append(maxValue_->GetValueName());
                // Starts from the current content, so that what it holds besides text, mark-up and
                // format carries over.
                content = GetContent();
                KContentData& data = content.Edit();
                // The joined text is plain: a mark-up document of the description would hide it.
                if (data.flags & KContentData::Markup)
                {
                    // Pointer and flag are cleared together; a flag left standing would announce a
                    // document that has been deleted.
                    delete data.markup;
                    data.markup = nullptr;
                    data.flags = uint16_t(data.flags & ~KContentData::Markup);
                }
                data.SetText(text);
            }
            else
                content = value_->GetContent();
            content.Edit().textFormat = CentredOneLine;
            SetContentQuiet(content);
        }
    }
    Invalidate();
}

void KControlValue::Paint(KDrawer* drawer)
{
    if (drawer != nullptr && barAlpha_ > 0)
    {
        TreeLock guard(this, TreeLockShared);
        if (value_ != nullptr)
        {
            const KRect& r = GetControlRect();
            // Our rectangles are inclusive: the bar covers the value's share of the width.
            const double width = double(r.Width());
            // With left 10, a width of 100 and position 0.375, d is 37.5 and whole rounds up to
            // 38. The end is then 48, one past the last column, and columns 10 to 47 are filled.
            const double d = value_->GetNormalized() * width;
            double whole = std::floor(d);
            if (d - whole >= 0.5)
                whole += 1.0;
            const double end = std::clamp(double(r.left) + whole, double(r.left), double(r.right) + 1.0);
            const KColor colour = drawer->GetControlColor(1);
            // Scales the bar's alpha by the colour's own. Adding 1 lets a full 255 pass it
            // unchanged: 200 * 256 >> 8 is 200, while a colour alpha of 127 gives 200 * 128 >> 8 =
            // 100.
            const uint32_t alpha = (uint32_t(barAlpha_) * ((colour >> 24) + 1)) >> 8;
            // With nothing to show, the inclusive rectangle would have its right edge left of its
            // left edge, so the call is skipped.
            if (end > double(r.left))
                drawer->FillRectangle(KRect{r.left, r.top, int32_t(end) - 1, r.bottom},
                                      (colour & 0x00FFFFFFu) | (alpha << 24), KColorOp::Alphablend);
        }
    }
    // Drawn after the bar, so the text lies on top of it.
    KControlContent::Paint(drawer);
    // A control disabled in mid-drag may get no further input; its next paint closes the gesture
    // instead.
    EndDragIfUnusable();
}

// ---------------------------------------------------------------- value changes

KValue* KControlValue::Chosen(bool onMaxValue) const { return onMaxValue && maxValue_ != nullptr ? maxValue_ : value_; }

void KControlValue::Changed()
{
    // The text is refreshed first, so it is already current when a handler hears of the change.
    Actualise();
    PostNotify();
}

void KControlValue::Step(int32_t count, bool onMaxValue)
{
    TreeLock guard(this, TreeLockExclusive);
    // The test is on value_ even for the maximum. After it Chosen cannot return null, because it
    // falls back to value_.
    if (value_ == nullptr || count == 0)
        return;
    if (Chosen(onMaxValue)->Step(count))
        Changed();
}

void KControlValue::SetNormalized(double position, bool onMaxValue)
{
    TreeLock guard(this, TreeLockExclusive);
    if (value_ == nullptr)
        return;
    // NaN goes to 0 as well: a position from outside never leaves the range.
    position = position >= 0.0 ? std::min(position, 1.0) : 0.0;
    if (Chosen(onMaxValue)->SetNormalized(position))
        Changed();
}

void KControlValue::ResetToDefault()
{
    TreeLock guard(this, TreeLockExclusive);
    if (value_ == nullptr)
        return;
    bool changed = value_->SetDefault();
    // SetDefault comes first in the || so that the maximum is reset even when the value has
    // already changed.
    if (maxValue_ != nullptr)
        changed = maxValue_->SetDefault() || changed;
    if (changed)
        Changed();
}

bool KControlValue::HasSteps() const
{
    TreeLock guard(this, TreeLockShared);
    // A range answers false, because with two ends there is no single current step to cycle or to
    // pick from a menu.
    return value_ != nullptr && maxValue_ == nullptr && value_->GetStepCount() > 0;
}

void KControlValue::CycleStep(int32_t delta)
{
    {
        TreeLock guard(this, TreeLockExclusive);
        // Tested under the exclusive lock, so the step count cannot change before its use. It also
        // guarantees n above 0, which the modulo needs.
        if (!HasSteps())
            return;
        const int64_t n = value_->GetStepCount();
        // With n = 5, i = 1 and delta = -8, delta % n is -3, the sum is 1 - 3 + 5 = 3, and step 3
        // is chosen.
        const int64_t i = value_->GetStepIndex();
        // The modulo of a non-negative sum: a delta of any size wraps without overflow.
        int64_t next = (i + delta % n + n) % n;
        value_->SetStepIndex(int32_t(next));
        // The text follows at once too, also while the window is not open to lay it out.
        Actualise();
        PostNotify();
    }
    UpdateLayout();
}

double KControlValue::GetNormalized(bool onMaxValue) const
{
    TreeLock guard(this, TreeLockShared);
    const KValue* chosen = Chosen(onMaxValue);
    return chosen != nullptr ? chosen->GetNormalized() : 0.0;
}

void KControlValue::Replace(KValue*& slot, int32_t ownsFlag, KValue* value, bool owns)
{
    {
        TreeLock guard(this, TreeLockExclusive);
        // Passing the object already held only changes its ownership: SetValue(GetValue(), false)
        // hands it back to the caller undeleted.
        if (GetFlag(ownsFlag) && slot != value)
            delete slot;
        slot = value;
        SetFlag(ownsFlag, owns);
    }
    Actualise();
}

void KControlValue::SetValue(KValue* value, bool ownsValue) { Replace(value_, FlagOwnsValue, value, ownsValue); }

void KControlValue::SetMaxValue(KValue* maxValue, bool ownsMaxValue)
{
    Replace(maxValue_, FlagOwnsMaxValue, maxValue, ownsMaxValue);
}

void KControlValue::OpenValueEntry(bool forMaxValue)
{
    KValue* value = forMaxValue ? maxValue_ : value_;
    if (value == nullptr)
        return;
    const KString prompt =
        KTranslate(KString::FromLiteral(forMaxValue ? "Enter new maximum value" : "Enter new value"));
    // The previous prompt goes before the new one opens, so its closing cannot take the
    // activation from the new one.
    if (valueEntryDialog_ != nullptr)
    {
        // The member is cleared before the deletion, so code that runs while the old prompt closes
        // finds no pointer to it.
        KControl* previous = valueEntryDialog_;
        valueEntryDialog_ = nullptr;
        if (ownsValueEntryDialog_)
            delete previous;
    }
    const KContentDataRef info(prompt, LeftOneLine);
    valueEntryDialog_ =
        forMaxValue
            ? KEditTextDialog::ShowTextPrompt(info, value->GetValueName(), this, &KControlValue::OnMaxValueEntered,
                                              true, this, KString(), value->GetCharFilter(), false)
            : KEditTextDialog::ShowTextPrompt(info, value->GetValueName(), this, &KControlValue::OnValueEntered, true,
                                              this, KString(), value->GetCharFilter(), false);
}

void KControlValue::OnValueEntered(KOnStringParams* params)
{
    TreeLock guard(this, TreeLockExclusive);
    // A text the value cannot read leaves it as it was; the control reports all the same.
    if (value_ != nullptr && params != nullptr)
        value_->ParseValueName(params->text);
    Changed();
}

void KControlValue::OnMaxValueEntered(KOnStringParams* params)
{
    TreeLock guard(this, TreeLockExclusive);
    // A text the value cannot read leaves it as it was; the control reports all the same.
    if (maxValue_ != nullptr && params != nullptr)
        maxValue_->ParseValueName(params->text);
    Changed();
}

namespace
{
std::atomic<KControlValue::ValueMenuBuilder> gValueMenuBuilder{nullptr};
}

KControlValue::ValueMenuBuilder KControlValue::SetValueMenuBuilder(ValueMenuBuilder builder)
{
    // Swapping in one atomic step returns exactly the builder that was replaced, so a caller can
    // put it back later.
    return gValueMenuBuilder.exchange(builder);
}

void KControlValue::ShowValueMenu()
{
    if (!HasSteps() || !GetValueMenuEnabledFlag())
        return;
    // Loaded once into a local, so the pointer tested is the one called even if another thread
    // installs a different builder meanwhile.
    if (ValueMenuBuilder builder = gValueMenuBuilder.load())
        builder(*this);
}

void KControlValue::SetValueMenu(KControl* menu, bool owns)
{
    // Without this case an owned menu set a second time would be deleted below while valueMenu_
    // still pointed at it.
    if (menu == valueMenu_)
    {
        ownsValueMenu_ = owns ? 1 : 0;
        return;
    }
    KControl* previous = valueMenu_;
    const bool ownedPrevious = ownsValueMenu_ != 0;
    // The new menu and its ownership are stored before the old one is deleted, so anything its
    // destruction triggers sees the new state.
    valueMenu_ = menu;
    ownsValueMenu_ = owns ? 1 : 0;
    if (ownedPrevious)
        delete previous;
}

void KControlValue::ChooseStep(int32_t step)
{
    {
        TreeLock guard(this, TreeLockExclusive);
        if (value_ == nullptr)
            return;
        // Unlike CycleStep, this passes the step on without wrapping it, and choosing the current
        // step again is reported too.
        value_->SetStepIndex(step);
        Actualise();
        PostNotify();
    }
    UpdateLayout();
}

// ---------------------------------------------------------------- drags and edit gestures

bool KControlValue::IsDragRunning() const { return GetFlag(FlagDragging); }

void KControlValue::StopDrags() { SetFlag(FlagDragging, false); }

void KControlValue::SyncEditGesture()
{
    // Asked through the virtual method, so drags added by derived classes count. When both states
    // agree nothing is posted, which makes repeated calls harmless.
    const bool running = IsDragRunning();
    if (running && !GetFlag(FlagEditing))
    {
        SetFlag(FlagEditing, true);
        onEditBegin_.Post(SenderOf(this));
    }
    else if (!running && GetFlag(FlagEditing))
    {
        SetFlag(FlagEditing, false);
        onEditEnd_.Post(SenderOf(this));
    }
}

void KControlValue::EndDragIfUnusable()
{
    // Keeps the enabled and visible queries out of ordinary paints and events. FlagEditing is
    // tested as well, so a gesture left open after its drag flag was cleared still gets its end
    // event.
    if (!IsDragRunning() && !GetFlag(FlagEditing))
        return;
    if (IsEffectivelyEnabled() && IsReallyVisible())
        return;
    StopDrags();
    SyncEditGesture();
}

int32_t KControlValue::OnEvent(KSystemEvent& event)
{
    switch (event.kind)
    {
    case KSystemEvent::Hidden:
        StopDrags();
        SyncEditGesture();
        break;
    // Losing the focus alone does not end a drag; it only prompts the check whether the control is
    // still enabled and visible. Hiding ends it outright.
    case KSystemEvent::FocusLost: EndDragIfUnusable(); break;
    default: break;
    }
    return KControl::OnEvent(event);
}

void KControlValue::CancelHover()
{
    KControlContent::CancelHover();
    if (IsDragRunning() || GetFlag(FlagEditing))
    {
        StopDrags();
        SyncEditGesture();
    }
}

int32_t KControlValue::LocalX(const KSystemEvent& event) const { return event.x - GetWindowPositionX(); }

int32_t KControlValue::LocalY(const KSystemEvent& event) const { return event.y - GetWindowPositionY(); }

void KControlValue::ReturnPointer(int32_t& referenceX, int32_t& referenceY, int32_t x, int32_t y)
{
    // Distances are measured from the reference. With the pointer put back it stays valid;
    // otherwise it must follow the pointer, or the next move would count the distance already used
    // again.
    if (!SetMousePosition(referenceX, referenceY))
    {
        referenceX = x;
        referenceY = y;
    }
}

void KControlValue::TurnStep(const KSystemEvent& event, int32_t& referenceX, int32_t& referenceY)
{
    const int32_t x = LocalX(event), y = LocalY(event);
    const bool fine = (event.modifiers & KSystemEvent::ModifierControl) != 0 || GetMiddlePressedFlag();
    // Moving up raises the value, as y grows downwards: from reference 50 to y 47 makes 4 * 3 = 12
    // steps, or 3 in fine mode. The 64-bit product cannot overflow, and the clamp makes the
    // narrowing below well defined.
    const int64_t count = int64_t(fine ? 1 : 4) * (int64_t(referenceY) - y);
    Step(int32_t(std::clamp<int64_t>(count, INT32_MIN, INT32_MAX)));
    ReturnPointer(referenceX, referenceY, x, y);
}

void KControlValue::RestorePosition(double savedPosition, bool onMaxValue)
{
    TreeLock guard(this, TreeLockExclusive);
    KValue* chosen = Chosen(onMaxValue);
    if (chosen == nullptr)
        return;
    chosen->SetNormalized(savedPosition);
    Changed();
}

int32_t KControlValue::HandleValueKey(const KSystemEvent& event, bool onMaxValue, bool restoreOnDown,
                                      bool claimRestoreUp, double savedPosition)
{
    const bool down = event.kind == KSystemEvent::KeyDown;
    if (!down && event.kind != KSystemEvent::KeyUp)
        return 0;
    switch (event.key)
    {
    case KeyBackspace:
    case KeyEscape:
        // While neither restoring nor claiming is asked for, both keys return 0 and remain
        // available to other handlers.
        if (down && restoreOnDown)
        {
            RestorePosition(savedPosition, onMaxValue);
            return 1;
        }
        return !down && claimRestoreUp ? 1 : 0;
    case KeyEnd:
    case KeyHome:
        if (down)
            SetNormalized(event.key == KeyEnd ? 1.0 : 0.0, onMaxValue);
        return 1;
    case KeyLeft:
    case KeyDown:
    case KeyUp:
    case KeyRight:
        if (down)
            Step(event.key == KeyUp || event.key == KeyRight ? 1 : -1, onMaxValue);
        return 1;
    default: return 0;
    }
}

int32_t KControlValue::TurnEvent(KSystemEvent& event, bool entry, int32_t& referenceX, int32_t& referenceY,
                                 double& savedPosition)
{
    // Runs before the event is looked at, so a move that arrives after the control was disabled no
    // longer turns the value.
    EndDragIfUnusable();
    switch (event.kind)
    {
    case KSystemEvent::LeftButtonDown:
    case KSystemEvent::LeftDoubleClick:
        // An entry press is claimed but starts no drag; the prompt opens on the release.
        if (!entry)
        {
            SetFlag(FlagDragging, true);
            referenceX = LocalX(event);
            referenceY = LocalY(event);
            // Kept from before the first step, so Escape or Backspace can return to it.
            savedPosition = GetNormalized();
            SyncEditGesture();
        }
        return 1;
    case KSystemEvent::RightButtonDown: ResetToDefault(); return 1;
    case KSystemEvent::LeftButtonUp:
        if (GetLeftPressedFlag())
        {
            // Tested before the drag flag is cleared below. In the other order, ending a drag in
            // an entry position would open the prompt.
            if (!GetFlag(FlagDragging) && GetFlag(FlagValueEntryEnabled) && entry)
                OpenValueEntry(false);
            SetFlag(FlagDragging, false);
            SyncEditGesture();
        }
        return 1;
    case KSystemEvent::MouseMove:
        if (!GetFlag(FlagDragging))
            break;
        TurnStep(event, referenceX, referenceY);
        return 1;
    case KSystemEvent::MouseWheel: Step(KMouseWheelSteps(event)); return 1;
    case KSystemEvent::KeyDown:
    case KSystemEvent::KeyUp:
    {
        // Escape during a drag restores the saved position but leaves the drag running, so the
        // next move steps on from there.
        const bool dragging = GetFlag(FlagDragging);
        if (HandleValueKey(event, false, dragging, dragging, savedPosition))
            return 1;
        break;
    }
    default: break;
    }
    // The qualified name bypasses virtual dispatch; a virtual call would reach the derived
    // override that called TurnEvent and recurse without end.
    return KControlValue::OnEvent(event);
}
