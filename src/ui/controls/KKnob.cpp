/*
 * Implements two value controls that hand every system event to TurnEvent, inherited from
 * KControlValue, together with their own drag fields (reference point and saved position). What
 * each class decides itself is whether an event may open the text entry, and GetCursor repeats
 * that decision so the pointer announces it. The knob also keeps a label, guarded by the tree lock
 * and then the content lock, which it measures and paints along with the value text. Both controls
 * append the same help lines after those of the base class.
 */
#include "ui/controls/KKnob.h"

#include <algorithm>
#include <mutex>

#include "core/KException.h"
#include "io/KXMLItem.h"
#include "ui/controls/KContentPainter.h"
#include "ui/controls/KScopedDrawer.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/window/style/KStyleNames.h"

namespace
{
constexpr uint8_t CentredOneLine = 25;

// The whole string, markup included, goes through KTranslate, so rewording a line here also
// changes the text that is looked up.
void AddItem(KXMLItem* element, const char* text)
{
    element->AddSubItem(KString::FromLiteral("controlitem"))->SetText(KTranslate(KString(text)));
}

// Asks for the current key state because GetCursor gets no event; the OnEvent methods read the
// modifiers stored in the event instead.
bool ShiftHeld() { return (KControl::GetModifierKeys() & KSystemEvent::ModifierShift) != 0; }
}  // namespace

void KAddKnobHelp(KXMLItem* element, bool valueEntry)
{
    if (element == nullptr)
        return;
    element->SetAttribute(KString::FromLiteral("controlname"), KTranslate(KString("Knob")));
    element->SetAttribute(KString::FromLiteral("control"),
                          KTranslate(KString("Knob is an alternative to trackers, which simulates physical knobs.")));
    AddItem(element, "<control>Click/drag using left mouse button</control> to change the value.");
    AddItem(element, "<control>Right mouse button</control> selects default value.");
    AddItem(element, "<control>Mouse wheel</control>, <control>arrow keys</control> and vertical drag using "
                     "<control>middle mouse button</control> or using <control>left mouse button while holding "
                     "Ctrl</control> modifies the value more accurately.");
    AddItem(element, "<control>Home key</control> configures minimal possible value, conversely <control>end "
                     "key</control> setups a maximal one.");
    AddItem(element, "<control>Esc or Backspace keys</control> restore the original value when hit during dragging.");
    if (valueEntry)
        AddItem(element, "<control>Shift + left mouse button</control> lets you edit the value as text.");
}

// ---------------------------------------------------------------- KKnob

KKnob::KKnob(KControl* parent, const KString& id, KValue* value, bool ownsValue)
    : KControlValue(parent, id, value, ownsValue, nullptr, false), label_(KContentDataRef::MakeEmpty())
{
    // The type must be set before ResetSizeToStyle, which takes the style's size for that type.
    SetControlTypeField(KControlTypeKnob);
    SetDraggingFlag(false);
    SetLayoutRatio(100, 0);
    ResetSizeToStyle();
}

KKnob::~KKnob() = default;

void KKnob::SetLabel(const KContentDataRef& label)
{
    {
        // The tree lock comes before the content lock here, in GetLabel and in Paint; keep that
        // order, since taking them the other way round in one place could deadlock.
        TreeLock guard(this, TreeLockExclusive);
        std::lock_guard<KLock> content(GetContentLock());
        // A null label becomes an empty one, so label_ can be edited, measured and painted without
        // a null check.
        label_ = label.IsNull() ? KContentDataRef::MakeEmpty() : label;
        // Edit copies a shared block first, so the caller's content keeps its own format.
        label_.Edit().textFormat = CentredOneLine;
    }
    Invalidate();
}

KContentDataRef KKnob::GetLabel()
{
    TreeLock guard(this, TreeLockShared);
    std::lock_guard<KLock> content(GetContentLock());
    return label_;
}

void KKnob::GetMinimalSize(int32_t& width, int32_t& height)
{
    Actualise();
    KControlValue::GetMinimalSize(width, height);
    // The drawer before the content lock (its making reads the draw state under the tree lock).
    KScopedDrawer drawer(this);
    const int32_t font = GetFont();
    // Paint draws the label in bold under the same condition, so it has to be measured in bold
    // too, or a wide label would get too little room.
    if (font == KStdFontNormal)
        SetFontField(KStdFontBold);
    int32_t labelWidth = 0, labelHeight = 0;
    {
        std::lock_guard<KLock> content(GetContentLock());
        KContentPainter::GetMinimalSize(label_, drawer.Get(), labelWidth, labelHeight);
    }
    // The control's own font is put back before the value text is measured, as Paint draws the
    // value in that font.
    SetFontField(font);
    int32_t valueWidth = 0, valueHeight = 0;
    {
        std::lock_guard<KLock> content(GetContentLock());
        if (const KContentDataRef* value = GetContentRef(); value != nullptr && !value->IsNull())
            KContentPainter::GetMinimalSize(*value, drawer.Get(), valueWidth, valueHeight);
    }
    // For the height below, a label 14 high and a value 18 high ask for 2 * 18 = 36 rather than
    // 32, because an even split of 32 would leave the value only 16.
    width = std::max(width, labelWidth);
    // The label takes the upper half and the value the lower (see Paint): each half holds the
    // taller of the two lines whole.
    height = std::max(height, 2 * std::max(labelHeight, valueHeight));
}

int32_t KKnob::GetStretchFlags() { return 1; }

void KKnob::Paint(KDrawer* drawer)
{
    {
        TreeLock guard(this, TreeLockShared);
        std::lock_guard<KLock> content(GetContentLock());
        const KRect r = GetContentRect();
        // With top 10 and bottom 31 the middle is 20: the label gets 10 to 20 and the value 21 to
        // 31.
        const int32_t middle = (r.top + r.bottom) / 2;
        const int32_t font = GetFont();
        // The label reads in bold while the knob's font is the normal one.
        if (font == KStdFontNormal)
            SetFontField(KStdFontBold);
        KContentPainter::Paint(label_, drawer, KRect{r.left, r.top, r.right, middle});
        SetFontField(font);
        KContentPainter::Paint(*GetContentRef(), drawer, KRect{r.left, middle + 1, r.right, r.bottom});
    }
    // Stands outside the block above, so both locks taken there are already released when it runs.
    EndDragIfUnusable();
}

void KKnob::GetHelpText(KXMLItem* element)
{
    KControlValue::GetHelpText(element);
    KAddKnobHelp(element, GetValueEntryEnabledFlag());
}

bool KKnob::HasHelp() { return true; }

// At a height of 40, x = 40 still belongs to the knob and x = 41 is the first position in the
// text.
bool KKnob::InText(int32_t x) const { return x > GetEffectiveHeight(); }

int32_t KKnob::OnEvent(KSystemEvent& event)
{
    // With value entry enabled, Shift asks for it anywhere on the control, while without Shift
    // only the text area does; with it disabled neither counts.
    const bool entry =
        GetValueEntryEnabledFlag() && ((event.modifiers & KSystemEvent::ModifierShift) != 0 || InText(LocalX(event)));
    return TurnEvent(event, entry, referenceX_, referenceY_, savedPosition_);
}

int32_t KKnob::GetCursor(int32_t x, int32_t y, void** handle)
{
    if (handle != nullptr)
        *handle = nullptr;
    // Must stay in step with the entry test in OnEvent. It comes before the dragging test, so the
    // link cursor wins even during a drag.
    if (GetValueEntryEnabledFlag() && (ShiftHeld() || InText(x)))
        return KStdCursorLink;
    (void)y;
    return GetDraggingFlag() ? KStdCursorHollow : KStdCursorArrowUpDown;
}

// ---------------------------------------------------------------- KRotator

KRotator::KRotator(KControl* parent, const KString& id, KValue* value, bool ownsValue)
    : KControlValue(parent, id, value, ownsValue, nullptr, false)
{
    SetControlTypeField(KControlTypeRotator);
    SetDraggingFlag(false);
    SetLayoutRatio(0, 0);
    ResetSizeToStyle();
}

KRotator::~KRotator() = default;

void KRotator::GetHelpText(KXMLItem* element)
{
    KControlValue::GetHelpText(element);
    KAddKnobHelp(element, GetValueEntryEnabledFlag());
}

bool KRotator::HasHelp() { return true; }

int32_t KRotator::OnEvent(KSystemEvent& event)
{
    // There is no label or separate text area to test here, so Shift alone selects the entry.
    const bool entry = GetValueEntryEnabledFlag() && (event.modifiers & KSystemEvent::ModifierShift) != 0;
    return TurnEvent(event, entry, referenceX_, referenceY_, savedPosition_);
}

int32_t KRotator::GetCursor(int32_t, int32_t, void** handle)
{
    if (handle != nullptr)
        *handle = nullptr;
    if (GetValueEntryEnabledFlag() && ShiftHeld())
        return KStdCursorLink;
    return GetDraggingFlag() ? KStdCursorHollow : KStdCursorArrowUpDown;
}
