/*
 * Turns mouse and Enter events into clicks and keeps the on/off state of switchable buttons. The
 * event handlers set the pressed flags first and then call Pressed, Released, KeyPressed or
 * KeyReleased; a plain button reaches Clicked on release, a KRepeaterButton already on the mouse
 * press and again from its timer. Clicked toggles the state, notifies, posts the click and may
 * close the root. The state lives in one byte or, for a group, in an integer shared by a ring of
 * buttons. Where both locks are needed, the tree lock is taken before the content lock.
 */
#include "ui/controls/KButton.h"

#include <iterator>
#include <mutex>

#include "core/KException.h"
#include "graphics/KDrawer.h"
#include "io/KXMLItem.h"
#include "plugin/KEnumValues.h"
#include "ui/controls/KContentPainter.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/window/style/KStyleNames.h"

namespace
{
constexpr uint32_t kKeyEnter = 13;

// Cursor "link".
constexpr int32_t kCursorLink = 4;

// The text is passed through KTranslate before it is shown. A modalValue of 0 means that a click
// closes nothing.
struct StandardButton
{
    const char* text;
    int32_t icon;
    int32_t modalValue;
};

// The kind passed to the constructor is the index into this table, so reordering the rows changes
// what existing callers get: kind 3 is "Yes" with modal value 3.
constexpr StandardButton kStandardButtons[] = {
    {"Ok", KStdIconOk, 1},  {"Cancel", KStdIconCancel, 2}, {"Close", KStdIconCancel, 2},
    {"Yes", KStdIconOk, 3}, {"No", KStdIconCancel, 4},     {"Process", KStdIconProcess, 0},
};

// An attribute of a description as an integer; false when absent.
bool ReadInt(KXMLItem* element, const char* name, int64_t& value)
{
    // The presence test comes first because a default of 0 could not be told from a stored 0. When
    // the attribute is absent, value keeps its old content, so callers must check the result.
    const KString key = KString::FromLiteral(name);
    if (element->FindAttribute(key) < 0)
        return false;
    value = element->GetAttributeInt64OrDefault(key, 0);
    return true;
}

bool IsEnter(const KSystemEvent& event) { return event.key == kKeyEnter; }

// A buttons' switched content and plain content are both centred.
constexpr uint8_t kCentred = 0;
// "left,center".
constexpr uint8_t kLeftCentred = 1;
}  // namespace

// ---------------------------------------------------------------- KButton

KButton::KButton(KControl* parent, const KString& id, const KContentDataRef& content)
    : KControlContent(parent, id, content), switchedContent_(KContentDataRef::MakeEmpty())
{
    SetControlTypeField(KControlTypeButton);
    SetInteractiveFlag(true);
    // An override in this class cannot be reached while the base constructor runs, so the first
    // content is centred here.
    ContentChanged(*KControlContent::GetContentRef());
}

KButton::KButton(KControl* parent, const KString& id, int32_t kind) : KButton(parent, id, KContentDataRef())
{
    // A kind outside the table leaves the button as the delegated constructor made it, without
    // text, icon or modal value from the table.
    if (kind < 0 || kind >= static_cast<int32_t>(std::size(kStandardButtons)))
        return;
    const StandardButton& standard = kStandardButtons[kind];
    KContentDataRef content = KContentDataRef::MakeEmpty();
    content.Edit().SetText(KTranslate(KString::FromLiteral(standard.text)));
    content.Edit().SetIcon(standard.icon);
    modalValue_ = standard.modalValue;
    SetContent(content);
}

KButton::~KButton() = default;

bool KButton::IsSwitched() const
{
    TreeLock tree(this, TreeLockShared);
    // A group value takes precedence over the byte. With switched values 0, 1 and 2 and a shared
    // value of 1, only the second button is on.
    if (groupValue_ != nullptr)
        return *groupValue_ == switchedValue_;
    return *switchState_ != 0;
}

void KButton::SetSwitched(bool on)
{
    // Exclusive: the call may come from any thread and writes the shared state.
    TreeLock tree(this, TreeLockExclusive);
    if (groupValue_ == nullptr)
    {
        const uint8_t value = on ? 1 : 0;
        if (*switchState_ != value)
        {
            *switchState_ = value;
            Invalidate();
        }
        return;
    }
    if (*groupValue_ != switchedValue_)
    {
        // The old value must be kept before it is overwritten, as it is the only way to find the
        // member that has to repaint. Writing the shared integer then switches that member off
        // without changing any of its own fields.
        const int32_t old = *groupValue_;
        // The member that showed switched repaints as off. A broken (open) ring ends at null.
        for (KButton* other = nextInGroup_; other != nullptr && other != this; other = other->nextInGroup_)
            if (other->switchedValue_ == old)
                other->Invalidate();
        *groupValue_ = switchedValue_;
        Invalidate();
    }
    else if (GetUnswitchableFlag())
    {
        *groupValue_ = unswitchedValue_;
        Invalidate();
    }
}

void KButton::BindSwitched(uint8_t* state, uint8_t value, bool set)
{
    TreeLock tree(this, TreeLockExclusive);
    // IsSwitched reads the bound byte only while no group value is set.
    if (KBindButtonState(switchState_, &ownSwitchState_, state, value, set))
        Invalidate();
}

void KButton::SetSwitchedValue(int32_t value)
{
    TreeLock tree(this, TreeLockExclusive);
    switchedValue_ = value;
    Invalidate();
}

void KButton::SetUnswitchedValue(int32_t value)
{
    TreeLock tree(this, TreeLockExclusive);
    unswitchedValue_ = value;
    Invalidate();
}

void KButton::SetGroupValue(int32_t* value)
{
    TreeLock tree(this, TreeLockExclusive);
    // The pointer is kept, not the number, so the integer must outlive its use by the button. Null
    // returns the button to its state byte.
    groupValue_ = value;
    Invalidate();
}

// Links the buttons into a ring: with three, 0 leads to 1, 1 to 2 and 2 back to 0. A firstValue of
// 5 gives them the switched values 5, 6 and 7; a negative one keeps the values they have. The
// shared integer is not written, so its present value decides which button starts switched on. A
// count of 0 never reaches the modulo, and a single button links to itself, which ends the walk in
// SetSwitched at once.
void KButton::MakeGroup(KButton* const* buttons, int32_t count, int32_t* groupValue, int32_t firstValue)
{
    for (int32_t i = 0; i < count; ++i)
    {
        KButton* button = buttons[i];
        button->SetGroupValue(groupValue);
        if (firstValue >= 0)
            button->SetSwitchedValue(firstValue + i);
        button->SetSwitchableFlag(true);
        button->SetNextInGroup(buttons[(i + 1) % count]);
    }
}

void KButton::SetSwitchedContent(const KContentDataRef& content)
{
    {
        TreeLock tree(this, TreeLockExclusive);
        std::lock_guard<KLock> guard(GetContentLock());
        // Null is replaced by an empty content, since ContentChanged leaves null alone and would
        // not set the alignment.
        switchedContent_ = content.IsNull() ? KContentDataRef::MakeEmpty() : content;
        ContentChanged(switchedContent_);
        SetHasSwitchedContentFlag(true);
    }
    Invalidate();
}

void KButton::ClearSwitchedContent()
{
    TreeLock tree(this, TreeLockShared);
    // Only the flag is dropped; the stored content stays until it is replaced, but GetContent no
    // longer returns it.
    SetHasSwitchedContentFlag(false);
    Invalidate();
}

void KButton::SetDefault()
{
    TreeLock tree(this, TreeLockExclusive);
    // A second call ends here, so the window key handler is not registered twice.
    if (GetDefaultButtonFlag())
        return;
    SetDefaultButtonFlag(true);
    SetFont(1);
    RegisterWindowKeyHandler();
}

// ---------------------------------------------------------------- slots

void KButton::LoadFromXml(KXMLItem* element)
{
    KControlContent::LoadFromXml(element);
    if (element == nullptr)
        return;
    // An attribute that is absent leaves its property as it was.
    int64_t value = 0;
    if (ReadInt(element, "switchable", value))
        SetSwitchableFlag(value != 0);
    if (ReadInt(element, "unswitchable", value))
        SetUnswitchableFlag(value != 0);
    if (ReadInt(element, "switched", value))
        SetSwitched(value != 0);
    if (ReadInt(element, "switchedvalue", value))
        SetSwitchedValue(static_cast<int32_t>(value));
    if (ReadInt(element, "unswitchedvalue", value))
        SetUnswitchedValue(static_cast<int32_t>(value));
    const KString modal = KString::FromLiteral("modalvalue");
    if (element->FindAttribute(modal) >= 0)
        modalValue_ = KEnumLookup<KModalValue>(element->GetAttributeOrDefault(modal, KString()));
    // Given as a yes/no value but kept as the control type, which PaintBackground tests to choose
    // between the base background and the highlight.
    if (ReadInt(element, "showbackground", value))
        SetControlType(value != 0 ? KControlTypeButton : KControlTypeNoBackground);
    // A value of 0 does not take the default role away again; it is simply ignored.
    if (ReadInt(element, DefaultButtonKey, value) && value != 0)
        SetDefault();
}

uint8_t KButton::GetDrawState(uint8_t& state)
{
    KControlContent::GetDrawState(state);
    // Switched on, held by the mouse and held by Enter all look the same. The bit is cleared as
    // well as set, so whatever the base class put there does not count.
    const bool pressed = IsSwitched() || GetMousePressedFlag() || GetKeyPressedFlag();
    state = pressed ? (state | 8) : (state & ~8);
    return state;
}

void KButton::PaintBackground(KDrawer* drawer)
{
    if (GetControlType() != KControlTypeNoBackground)
    {
        KControlContent::PaintBackground(drawer);
        return;
    }
    if (drawer == nullptr || GetNoHighlightFlag())
        return;
    uint8_t state = 0;
    GetDrawState(state);
    const bool pressed = (state & 8) != 0;
    SetHighlightPressedFlag(pressed);
    // Without a background only a translucent highlight is drawn. Pressed wins over state bit 4,
    // which wins over the faint highlight; with none of them nothing is painted.
    KColor colour = drawer->GetControlColor(highlightColorIndex_);
    uint32_t alpha = colour >> 24;
    if (pressed)
    {
        colour ^= 0x00FFFFFFu;  // 255 minus each of red, green and blue
        // Scales by a fraction of 256: a style alpha of 255 gives 256 * 230 >> 8 = 230 here, and
        // 30 or 10 in the weaker cases below.
        alpha = ((alpha + 1) * 230) >> 8;
    }
    else if ((state & 4) != 0)
        alpha = ((alpha + 1) * 30) >> 8;
    else if (GetFaintHighlightFlag())
        alpha = ((alpha + 1) * 10) >> 8;
    else
        return;
    // The low byte of the state colour dims the highlight further. An alpha of 230 stays 230 at
    // opacity 255 and becomes 128 * 231 >> 8 = 115 at opacity 128.
    const uint32_t opacity = drawer->GetStateColor() & 0xFF;
    alpha = (opacity * (alpha + 1)) >> 8;
    // The right and bottom edges belong to the rectangle, hence the size minus 1.
    drawer->FillRectangle(KRect{0, 0, GetEffectiveWidth() - 1, GetEffectiveHeight() - 1},
                          (colour & 0x00FFFFFFu) | (alpha << 24), KColorOp::Alphablend);
}

void KButton::Paint(KDrawer* drawer)
{
    // The switched content replaces the content while it is shown.
    const KContentDataRef shown = GetContent();
    TreeLock tree(this, TreeLockShared);
    KContentPainter::Paint(shown, drawer, GetContentRect());
}

int32_t KButton::OnUnhandledEvent(KSystemEvent& event)
{
    if (IsEnter(event) && (event.kind == KSystemEvent::KeyDown || event.kind == KSystemEvent::KeyUp))
    {
        // A disabled or hidden default button is not pressed from afar.
        if (!IsEffectivelyEnabled() || !IsReallyVisible())
            return 0;
        TreeLock tree(this, TreeLockExclusive);
        if (event.kind == KSystemEvent::KeyDown)
        {
            SetKeyPressedFlag(true);
            Invalidate();
            KeyPressed(event.x, event.y);
            return 1;
        }
        // Only the release of a press this button saw clicks: a control that took the press
        // took the key, and a release left over from another window clicks nothing.
        const bool pressed = GetKeyPressedFlag();
        // Cleared before KeyReleased, so code reached from the click already sees the key as up.
        SetKeyPressedFlag(false);
        Invalidate();
        if (pressed)
            KeyReleased(event.x, event.y);
        // An unmatched release is reported as not handled here, unlike in OnEvent, which claims
        // it.
        return pressed ? 1 : 0;
    }
    return KControlContent::OnUnhandledEvent(event);
}

int32_t KButton::OnEvent(KSystemEvent& event)
{
    switch (event.kind)
    {
    case KSystemEvent::LeftButtonDown:
    {
        TreeLock tree(this, TreeLockExclusive);
        // The flag must be set before Pressed runs, because KRepeaterButton::Pressed reads it.
        SetMousePressedFlag(true);
        Invalidate();
        Pressed(event.x, event.y);
        return 1;
    }
    case KSystemEvent::LeftButtonUp:
    {
        TreeLock tree(this, TreeLockExclusive);
        SetMousePressedFlag(false);
        // The repaint is due even if the pointer has left the button and Released makes no click
        // of it.
        Invalidate();
        Released(event.x, event.y);
        return 1;
    }
    case KSystemEvent::KeyDown:
        if (!IsEnter(event))
            break;
        {
            TreeLock tree(this, TreeLockExclusive);
            SetKeyPressedFlag(true);
            Invalidate();
            KeyPressed(event.x, event.y);
            return 1;
        }
    case KSystemEvent::KeyUp:
        if (!IsEnter(event))
            break;
        {
            TreeLock tree(this, TreeLockExclusive);
            // A release without the press (the press went to another control or window) is
            // claimed but clicks nothing.
            if (GetKeyPressedFlag())
            {
                SetKeyPressedFlag(false);
                Invalidate();
                KeyReleased(event.x, event.y);
            }
            return 1;
        }
    default: break;
    }
    return KControlContent::OnEvent(event);
}

int32_t KButton::GetCursor(int32_t /*x*/, int32_t /*y*/, void** handle)
{
    // Callers that need no handle may pass null.
    if (handle != nullptr)
        *handle = nullptr;
    return kCursorLink;
}

bool KButton::SaveState(KXMLItem* element)
{
    if (element == nullptr)
        return false;
    TreeLock tree(this, TreeLockShared);
    const bool wrote = KControlContent::SaveState(element);
    // A button that is neither in a group nor switchable has no state of its own to add, so the
    // base class's answer stands.
    if (groupValue_ == nullptr && !GetSwitchableFlag())
        return wrote;
    element->SetAttributeInt(KString::FromLiteral("switched"), IsSwitched() ? 1 : 0);
    return true;
}

void KButton::LoadState(KXMLItem* element)
{
    if (element == nullptr)
        return;
    // IsSwitched and SetSwitched take the tree lock again below, so this relies on one thread
    // being able to hold it more than once.
    TreeLock tree(this, TreeLockExclusive);
    KControlContent::LoadState(element);
    const KString key = KString::FromLiteral("switched");
    if (groupValue_ != nullptr)
    {
        // Only a saved 1 acts in a group. Members saved as 0 leave the shared value alone, so a
        // state without a switched member keeps the present choice. An ungrouped button without
        // the attribute falls back to its current state, which changes nothing.
        if (element->GetAttributeInt64OrDefault(key, 0) != 0)
            SetSwitched(true);
    }
    else if (GetSwitchableFlag())
        SetSwitched(element->GetAttributeInt64OrDefault(key, IsSwitched() ? 1 : 0) != 0);
}

// The content is recognised by its address, not its value: any argument other than the
// switchedContent_ member itself, even a copy of it, makes this centre the plain content.
void KButton::ContentChanged(const KContentDataRef& content)
{
    // Both references are the button's own; the one told about is made private and centred.
    KContentDataRef& target = &content == &switchedContent_ ? switchedContent_ : *KControlContent::GetContentRef();
    if (target.IsNull())
        return;
    target.Edit().alignment = kCentred;
}

KContentDataRef KButton::GetContent()
{
    TreeLock tree(this, TreeLockShared);
    if (GetHasSwitchedContentFlag() && StateByteOn())
    {
        // The reference is copied under the lock, so the caller can go on using its own copy after
        // SetSwitchedContent has replaced the member.
        std::lock_guard<KLock> guard(GetContentLock());
        return switchedContent_;
    }
    return KControlContent::GetContent();
}

void KButton::Clicked(int32_t x, int32_t y)
{
    // The toggle comes first, so the state is already the new one when the notification and the
    // click are posted. In a group, clicking the chosen member changes nothing unless it is
    // unswitchable, but the notification is still posted.
    if (GetSwitchableFlag())
    {
        SetSwitched(!IsSwitched());
        PostNotify();
    }
    KOnClickParams record;
    record.sender = this;
    record.x = x;
    record.y = y;
    // Posted before the root is asked to close, so the click is already on its way when closing
    // begins.
    clickEvent_.Post(record);
    if (modalValue_ != 0)
        GetRoot()->Close(modalValue_);
}

// Empty because a plain button acts on release; KRepeaterButton puts its first click here.
void KButton::Pressed(int32_t /*x*/, int32_t /*y*/) {}

void KButton::Released(int32_t x, int32_t y)
{
    // Letting go outside the button cancels the click. KeyReleased has no such test, since a key
    // press is not tied to the pointer's position.
    if (HitTest(x, y))
        Clicked(x, y);
}

void KButton::KeyPressed(int32_t /*x*/, int32_t /*y*/) {}

void KButton::KeyReleased(int32_t x, int32_t y) { Clicked(x, y); }

// ---------------------------------------------------------------- KRepeaterButton

KRepeaterButton::KRepeaterButton(KControl* parent, const KString& id, const KContentDataRef& content)
    : KButton(parent, id, content)
{
}

int32_t KRepeaterButton::NextInterval(int32_t interval, int32_t minimal)
{
    // The cast drops the fraction: 500 gives 450, then 405, then 364. With a minimum of 100, an
    // interval of 105 would become 94 and is raised to 100, where it stays.
    const auto next = static_cast<int32_t>(interval * 0.9);
    return next < minimal ? minimal : next;
}

void KRepeaterButton::Pressed(int32_t x, int32_t y)
{
    TreeLock tree(this, TreeLockShared);
    // The mouse flag is already set on arrival from OnEvent, so both flags together mean that
    // Enter is holding the button down too; no extra click or timer start follows.
    if (GetMousePressedFlag() && GetKeyPressedFlag())
        return;
    Clicked(x, y);
    // Each new press starts again at the slow initial interval, whatever speed the last one
    // reached.
    currentInterval_ = initialInterval_;
    StartTimer(currentInterval_);
}

void KRepeaterButton::OnTimer()
{
    TreeLock tree(this, TreeLockExclusive);
    int32_t x = 0;
    int32_t y = 0;
    // A timer tick carries no position, so the pointer is asked for one. It only fills the click
    // record and is not hit-tested.
    GetWindowMousePosition(x, y);
    Clicked(x, y);
    currentInterval_ = NextInterval(currentInterval_, minimalInterval_);
    // Started anew at every tick, because the interval shrinks from one click to the next.
    StartTimer(currentInterval_);
}

// Makes no click, unlike the plain button, since the press has already made one.
void KRepeaterButton::Released(int32_t /*x*/, int32_t /*y*/)
{
    TreeLock tree(this, TreeLockShared);
    if (GetMousePressedFlag() && GetKeyPressedFlag())
        return;
    StopTimer();
}

// ---------------------------------------------------------------- KButtonWithInfo

KString KButtonWithInfo::MakeMarkup(const KString& title, const KString& info, int32_t icon)
{
    // A negative icon leaves this text empty, but the table cell around it remains with its fixed
    // width, so titles line up with those of buttons that have an icon.
    KString iconCell;
    if (icon >= 0)
        iconCell = KString("<img icon=") + KEnumName<KStdIcon>(icon) + KString(" align=center valign=center>");
    return KString("<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX padding=3>") +
           iconCell + KString("</td><td valign=center autosize=1><p><b>") + title + KString("</b><p>") + info +
           KString("</td></tr>");
}

KButtonWithInfo::KButtonWithInfo(KControl* parent, const KString& id, const KString& title, const KString& info,
                                 int32_t icon)
    : KButton(parent, id, KContentDataRef(KString(), KContentData::DefaultTextFormat))
{
    KContentDataRef content = KContentDataRef::MakeEmpty();
    content.Edit().SetMarkupText(MakeMarkup(title, info, icon));
    SetContent(content);
    // After the button's centring: the row starts at the left edge.
    TreeLock tree(this, TreeLockExclusive);
    // GetContentRef gives access to the member itself and not to a copy, so the edit is made under
    // both locks.
    std::lock_guard<KLock> guard(GetContentLock());
    GetContentRef()->Edit().alignment = kLeftCentred;
}
