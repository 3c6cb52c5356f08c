/*
 * Keeps a check box's state in one byte, its own or an owner's, and changes it on clicks, Enter,
 * descriptions and saved states. User input goes through Toggle to BindState, which writes the
 * byte, repaints and hands the box to its group; the group then writes its members' bytes
 * directly, so the calls do not loop. Numbers handed in are clamped into 0..2, the range that also
 * indexes the picture tables. Box and group point at each other without owning, and each clears
 * the other's pointer when it goes.
 */
#include "ui/controls/KCheckBox.h"

#include "core/KException.h"
#include "core/KFormatter.h"
#include "io/KXMLItem.h"
#include "ui/controls/KControlAttributes.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/window/markup/KSTML.h"
#include "ui/window/style/KBaseStyle.h"

namespace
{
constexpr uint32_t kKeyEnter = 13;
constexpr int32_t kCursorLink = 4;

// The check-mark size of the tree's style; 0 without a style.
int32_t CheckMarkSize(const KControl* control)
{
    KStyle* style = control->GetStyle();
    return style != nullptr ? style->GetMetric(KBaseStyle::MetricCheckBoxIconSize) : 0;
}

// A stored byte read as the signed value that descriptions and owners write.
int32_t SignedByte(uint8_t byte) { return static_cast<int8_t>(byte); }
}  // namespace

// ---------------------------------------------------------------- KCheckBox

KCheckBox::KCheckBox(KControl* parent, const KString& id, const KContentDataRef& content, int32_t state,
                     uint8_t* stateByte, bool set)
    : KControlContent(parent, id, content)
{
    SetControlTypeField(KControlTypeCheckBox);
    SetInteractiveFlag(true);
    SetLayoutRatio(GetLayoutRatioX(), 0);
    if (KStyle* style = GetStyle())
    {
        int32_t width = 0, height = 0;
        style->GetMinimalSize(this, width, height);
        SetSizeFields(width, height);
    }
    SetMinimalSizeFields(0, 0);
    UpdateLayout();

    // The byte is bound first, so with set false the clamp also corrects an owner's byte: 255
    // reads as -1 and becomes 0, 7 becomes 2.
    if (stateByte != nullptr)
        state_ = stateByte;
    // Clamped before it is narrowed to the byte: 5 gives 2 and -3 gives 0.
    const int32_t initial = ClampState(set ? state : SignedByte(*state_));
    *state_ = static_cast<uint8_t>(initial);
    defaultState_ = initial;
}

KCheckBox::~KCheckBox()
{
    if (group_ != nullptr)
        group_->Remove(this);
}

void KCheckBox::BindState(int32_t value, uint8_t* stateByte, bool set)
{
    bool changed = false;
    {
        TreeLock tree(this, TreeLockExclusive);
        if (stateByte != nullptr)
        {
            // Addresses are compared, not values, and the new byte is taken over as it stands,
            // without a clamp.
            changed = state_ != stateByte;
            state_ = stateByte;
        }
        else if (set)
        {
            const uint8_t next = static_cast<uint8_t>(ClampState(value));
            changed = *state_ != next;
            *state_ = next;
        }
        else
        {
            changed = state_ != &ownState_;
            state_ = &ownState_;
        }
        if (!changed)
            return;
        Invalidate();
        // In a group any change ends as on: toggling the selected box writes 0, then Select puts
        // its byte back to 1.
        if (group_ != nullptr)
            group_->Select(this);
    }
}

void KCheckBox::Toggle()
{
    TreeLock tree(this, TreeLockExclusive);
    const int32_t state = *state_;
    // Three states run 0, 1, 2, 0. An ordinary box turns any non-zero state off, so a grayed 2
    // goes to 0, not to 1.
    const int32_t next = IsThreeState() ? (state + 1) % 3 : (state == 0 ? 1 : 0);
    BindState(next, nullptr, true);
    PostNotify();
}

int32_t KCheckBox::GetState() const
{
    TreeLock tree(this, TreeLockShared);
    return *state_;
}

void KCheckBox::SetDefaultState(int32_t state) { defaultState_ = ClampState(state); }

KBitmap* KCheckBox::GetStateImage(int32_t state, uint8_t& alpha) const
{
    TreeLock tree(this, TreeLockShared);
    if (state < 0 || state > 2)
        KRaise(KString::FromLiteral("Invalid checkbox state to get image to."), KException::BadArgument);
    // The tables are in the order off, on, grayed: the state is the index.
    alpha = alphas_[state];
    return images_[state];
}

void KCheckBox::SetStateImage(int32_t state, KBitmap* image, uint8_t alpha)
{
    if (state < 0 || state > 2)
        KRaise(KString::FromLiteral("Invalid checkbox state to get image to."), KException::BadArgument);
    TreeLock tree(this, TreeLockExclusive);
    images_[state] = image;
    alphas_[state] = alpha;
}

void KCheckBox::LoadFromXml(KXMLItem* element)
{
    KControlContent::LoadFromXml(element);
    if (element == nullptr)
        return;
    if (element->FindAttribute(KString::FromLiteral("threestate")) >= 0)
    {
        SetThreeState(KReadIntAttribute(element, "threestate", 0) != 0);
        UpdateLayout();
    }
    // Both keys take the value's low byte as a signed number, clamped into the three states so
    // that no description can leave a state the style cannot draw.
    if (element->FindAttribute(KString::FromLiteral("default")) >= 0)
        defaultState_ = ClampState(SignedByte(uint8_t(KReadIntAttribute(element, "default", 0) & 0xFF)));
    // BindState writes whichever byte is bound and lets a group react. Only the low byte of the
    // value counts: 256 gives 0, and 255 reads as -1 and gives 0 too.
    if (element->FindAttribute(KString::FromLiteral("check")) >= 0)
        BindState(SignedByte(uint8_t(KReadIntAttribute(element, "check", 0) & 0xFF)), nullptr, true);
}

void KCheckBox::GetMinimalSize(int32_t& width, int32_t& height)
{
    KControlContent::GetMinimalSize(width, height);
    // AdjustContentSize takes the same mark size off the left, so the two must stay in step: with
    // a mark of 16, content 100 wide asks for 116 and has 100 left after the mark.
    width += CheckMarkSize(this);
}

void KCheckBox::AdjustContentSize(KRect& controlRect, KRect& clientRect)
{
    const int32_t mark = CheckMarkSize(this);
    controlRect.left += mark;
    clientRect.left += mark;
}

int32_t KCheckBox::OnEvent(KSystemEvent& event)
{
    switch (event.kind)
    {
    case KSystemEvent::LeftButtonDown:
    {
        // The box changes on the press, and only where the style draws it.
        TreeLock tree(this, TreeLockExclusive);
        // A press that misses the drawn box still returns 1, so the base class does not see it.
        if (HitTest(event.x, event.y))
            Toggle();
        return 1;
    }
    case KSystemEvent::KeyDown:
        if (event.key != kKeyEnter)
            break;
        Toggle();
        return 1;
    case KSystemEvent::KeyUp:
        if (event.key != kKeyEnter)
            break;
        return 1;
    default: break;
    }
    return KControlContent::OnEvent(event);
}

int32_t KCheckBox::GetCursor(int32_t /*x*/, int32_t /*y*/, void** handle)
{
    if (handle != nullptr)
        *handle = nullptr;
    return kCursorLink;
}

bool KCheckBox::SaveState(KXMLItem* element)
{
    if (element == nullptr)
        return false;
    TreeLock tree(this, TreeLockShared);
    KControlContent::SaveState(element);
    element->SetAttributeInt(KString::FromLiteral("check"), *state_);
    return true;
}

// The value is clamped whole, not cut to its low byte as in LoadFromXml: 256 gives 2 here and 0
// there.
void KCheckBox::LoadState(KXMLItem* element)
{
    if (element == nullptr)
        return;
    TreeLock tree(this, TreeLockExclusive);
    KControlContent::LoadState(element);
    // A state file is outside input: a value beyond the three states is clamped, or the style
    // would fail on it at the next paint.
    *state_ = static_cast<uint8_t>(ClampState(KReadIntAttribute(element, "check", defaultState_)));
}

// ---------------------------------------------------------------- KCheckBoxGroup

KCheckBoxGroup::~KCheckBoxGroup()
{
    for (KCheckBox* box : boxes_)
        box->group_ = nullptr;
}

KCheckBox* KCheckBoxGroup::Add(KCheckBox* box)
{
    if (box == nullptr || boxes_.IndexOf(box) >= 0)
        return box;
    // A box has a single group_ pointer, so it leaves its old group first; if it was selected
    // there, that group is left without a selection.
    if (box->group_ != nullptr)
        box->group_->Remove(box);
    boxes_.Add(box);
    box->group_ = this;
    KControl::TreeLock tree(box, KControl::TreeLockExclusive);
    // Adding A (1) and then B (1) to an empty group selects A and sets B to 0. Boxes that are all
    // off leave selected_ null, and a first box at 2 is selected with its byte still 2.
    if (selected_ != nullptr)
    {
        if (*box->state_ != 0)
        {
            *box->state_ = 0;
            box->Invalidate();
        }
    }
    else if (*box->state_ != 0)
        selected_ = box;
    return box;
}

void KCheckBoxGroup::Remove(KCheckBox* box)
{
    const int index = boxes_.IndexOf(box);
    if (index < 0)
        return;
    boxes_.RemoveAt(index);
    box->group_ = nullptr;
    // No other member takes over; the group has no selection until Select runs or Add brings a box
    // that is on.
    if (selected_ == box)
        selected_ = nullptr;
}

void KCheckBoxGroup::Select(KCheckBox* box)
{
    // With bytes 1, 0, 0, selecting the third box gives 0, 0, 1 and repaints two boxes. A null box
    // turns every member off and clears selected_.
    for (KCheckBox* member : boxes_)
    {
        KControl::TreeLock tree(member, KControl::TreeLockExclusive);
        const uint8_t next = member == box ? 1 : 0;
        if (*member->state_ == next)
            continue;
        *member->state_ = next;
        member->Invalidate();
    }
    selected_ = box;
}

// ---------------------------------------------------------------- KCheckBoxWithInfo

KCheckBoxWithInfo::KCheckBoxWithInfo(KControl* parent, const KString& id, const KString& title, const KString& info,
                                     int32_t state, uint8_t* stateByte, bool set)
    : KCheckBox(parent, id, KContentDataRef(KString(), KContentData::DefaultTextFormat), state, stateByte, set)
{
    auto* markup = new KSTML();
    // The mark-up hangs on a raw pointer until it is passed to FromSTML, so a throw while
    // formatting or setting the text has to delete it here.
    try
    {
        markup->SetText(KFormatterRef("<b>{0}</b><p>{1}").Arg(title).Arg(info).GetText());
    }
    catch (...)
    {
        delete markup;
        throw;
    }
    KContentDataRef content = KContentDataRef::FromSTML(markup);
    content.Edit().alignment = 1;  // "left,center"
    SetContentQuiet(content);
}
