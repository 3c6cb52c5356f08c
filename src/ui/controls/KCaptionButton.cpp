/*
 * Turns the descriptions of a control's extra caption buttons into working KButtons and carries
 * clicks back to them. A description gets its owner when it is added to a control; the button
 * built from it later holds a copy of the switch state and a tagged link back. A click first
 * copies the button's state into the description and then fires the description's event, so
 * handlers read the new state there. A new content or size reaches the screen by laying the owner
 * out again, and named switching buttons keep their state in XML.
 */
#include "ui/controls/KCaptionButton.h"

#include "io/KXMLItem.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KControl.h"

// The first character sits in the lowest byte: 'C' 0x43, 'C' 0x43, 'B' 0x42 and 'I' 0x49 give
// 0x49424343.
static_assert(KCaptionButton::LinkTag == KMakeControlTag('C', 'C', 'B', 'I'), "the link tag reads \"CCBI\"");

// Caption buttons are owned by their control's list; the window layer has no data of its own
// for them, so deleting the description is all there is to do.
void KControlServices::DeleteCaptionButton(KCaptionButton* button) { delete button; }

KCaptionButton::KCaptionButton(const KString& name, const KContentDataRef& content, bool switchable, uint8_t* state,
                               uint8_t value, bool set)
    : content_(content), secondContent_(KContentDataRef::MakeEmpty()), name_(name)
{
    SetFlag(FlagSwitchable, switchable);
    BindSwitched(state, value, set);
}

KCaptionButton::~KCaptionButton() = default;

void KCaptionButton::BindSwitched(uint8_t* state, uint8_t value, bool set)
{
    // The result is dropped: rebinding neither lays out the owner nor marks the state as set.
    KBindButtonState(switchState_, &ownSwitchState_, state, value, set);
}

void KCaptionButton::SetSwitched(bool on)
{
    *switchState_ = on ? 1 : 0;
    set_ = 1;
}

void KCaptionButton::SetContent(const KContentDataRef& content)
{
    content_ = content;
    RelayoutOwner();
}

void KCaptionButton::SetSize(int32_t width, int32_t height)
{
    if (width == width_ && height == height_)
        return;
    width_ = width;
    height_ = height;
    RelayoutOwner();
}

// The caption rebuilds its buttons from their descriptions whenever the owner is laid out: an
// open owner lays out itself (and so its caption) again; a closed one does so when it opens.
void KCaptionButton::RelayoutOwner()
{
    KControl* owner = ownerControl_;
    if (owner == nullptr)
        return;
    KControl::TreeLock guard(owner, KControl::TreeLockExclusive);
    if (owner->GetRoot() == nullptr || !owner->GetRoot()->GetOpenFlag())
        return;
    owner->Layout();
    owner->Invalidate();
}

void KCaptionButton::FireClick()
{
    KOnItemParams<KCaptionButton*> record;
    record.item = this;
    record.sender = ownerControl_;
    clickEvent_.Fire(record);
}

void KCaptionButton::OnButtonClicked(KOnClickParams* params)
{
    // A sender that is no KButton, or one without the link, ends the handler before any state is
    // touched.
    auto* button = params != nullptr ? dynamic_cast<KButton*>(params->sender) : nullptr;
    if (button == nullptr)
        return;
    KCaptionButton* linked = button->GetTags().FindAs<KCaptionButton>(LinkTag);
    if (linked == nullptr)
        return;
    linked->SetSwitched(button->IsSwitched());
    linked->FireClick();
}

KButton* KCaptionButton::CreateButton(KControl* parent)
{
    auto* button = new KButton(parent, name_, content_);
    button->SetControlType(KControlTypeCaptionButton);
    button->SetVisible(GetFlag(FlagShown));
    button->Enable(GetFlag(FlagEnabled));
    const bool switches = Switches();
    button->SetSwitchableFlag(switches);
    // FlagUnswitchable is on by default, so it is masked here; a plain button would otherwise get
    // it too.
    button->SetUnswitchableFlag(switches && GetFlag(FlagUnswitchable));
    // The button keeps a state of its own (it may outlive the description until the caption is
    // rebuilt); OnButtonClicked copies it back on every click.
    button->BindSwitched(nullptr, IsSwitched() ? 1 : 0, true);
    if (switches)
    {
        if (GetFlag(FlagSecondContent))
            button->SetSwitchedContent(GetSecondContent());
        else
            button->ClearSwitchedContent();
    }
    button->GetTags().Attach(LinkTag, this, false);
    button->OnButtonClick().AddHandler(this, &KCaptionButton::OnButtonClicked);
    return button;
}

KCaptionButton* KCaptionButton::Find(KControl* control, const KString& name)
{
    if (control == nullptr)
        return nullptr;
    // The first match wins, so a later button of the same name cannot be reached through Find or
    // Run.
    for (KCaptionButton* button : control->GetCaptionButtons())
        if (button != nullptr && button->name_ == name)
            return button;
    return nullptr;
}

bool KCaptionButton::Run(KControl* control, const KString& name)
{
    KCaptionButton* button = Find(control, name);
    if (button == nullptr)
        return false;
    if (button->Switches())
    {
        button->SetSwitched(!button->IsSwitched());
        control->Invalidate();
    }
    button->FireClick();
    return true;
}

void KCaptionButton::SaveStates(KControl* control, KXMLItem* element)
{
    // The name serves as the attribute key, so unnamed buttons are passed over and two buttons of
    // one name share a key.
    for (KCaptionButton* button : control->GetCaptionButtons())
        if (button != nullptr && button->Switches() && !button->name_.IsEmpty())
            element->SetAttributeInt(button->name_, button->IsSwitched() ? 1 : 0);
}

void KCaptionButton::LoadStates(KControl* control, KXMLItem* element)
{
    // A missing key falls back to the current state, yet SetSwitched still runs and marks the
    // button as set. Any non-zero number counts as on.
    for (KCaptionButton* button : control->GetCaptionButtons())
        if (button != nullptr && button->Switches() && !button->name_.IsEmpty())
            button->SetSwitched(element->GetAttributeInt64OrDefault(button->name_, button->IsSwitched() ? 1 : 0) != 0);
}

void KControl::AddCaptionButton(KCaptionButton* button)
{
    if (button == nullptr)
        return;
    TreeLock guard(this, TreeLockExclusive);
    // Without an owner RelayoutOwner returns at once and click records carry a null sender. No
    // layout is started here, so adding a button does not by itself build its KButton.
    button->SetOwnerControl(this);
    GetCaptionButtons().Add(button);
}
