// Caption bars of window-like controls: the caption text and the panel of caption buttons.
#include <algorithm>
#include <set>

#include "graphics/KDrawer.h"
#include "graphics/KFont.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KContentPainter.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KControlHelp.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/window/KWindowSystem.h"
#include "ui/window/KWindows.h"
#include "ui/window/layout/KLayoutOccupyBorder.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/style/KTexturedStyle.h"

namespace
{
constexpr int32_t InstanceTag = KMakeControlTag('C', 'C', 'D', 'E');
// The click handler of a caption control, owned by the control it serves.
constexpr int32_t ActionTag = KMakeControlTag('C', 'C', 'A', 'H');
// Caption texts: one line, no word wrap, centred vertically, from the left of their rectangle.
constexpr uint8_t CaptionTextFormat = 0x18;
// A content placed from the left and centred vertically in its rectangle.
constexpr uint8_t CaptionContentAlignment = 1;
// The space a separated own button keeps to its right.
constexpr int32_t SeparatorGap = 8;

// Icons of the standard buttons.
constexpr int32_t IconClose = 16;
constexpr int32_t IconMaximize = 17;
constexpr int32_t IconMinimize = 19;
constexpr int32_t IconHelp = 20;
constexpr int32_t IconCollapse = 21;

// The live caption instances, so that a caption button finds the control that shows it.
std::set<KTexturedStyle::ControlCaptionInstance*>& Instances()
{
    static std::set<KTexturedStyle::ControlCaptionInstance*> instances;
    return instances;
}

uint8_t HeldModifiers()
{
    uint32_t bits = 0;
    if (KWindows* windows = KGetWindows())
        if (KWindowSystem* system = windows->GetWindowSystem())
            system->GetModifierKeys(bits);
    return uint8_t(bits);
}

bool AllThreeHeld(uint8_t modifiers)
{
    constexpr uint8_t all = KSystemEvent::ModifierControl | KSystemEvent::ModifierAlt | KSystemEvent::ModifierShift;
    return (modifiers & all) == all;
}

// Maximising needs a window that can grow both ways (the Maximize button's own condition).
bool Resizable(KControl* window) { return window->GetResizableXFlag() && window->GetResizableYFlag(); }

// No window of the owner chain lives inside a host's window.
bool MayMinimize(KControl* window)
{
    for (KControl* w = window; w != nullptr; w = w->GetOwnerWindow() != w ? w->GetOwnerWindow() : nullptr)
        if (w->GetHostedFlag())
            return false;
    return true;
}

void ToggleMaximized(KControl* window)
{
    if (!Resizable(window))
        return;
    if (window->IsMaximized())
        window->Restore();
    else
        window->Maximize();
}

// What one caption control does on its clicks; the panel's own handler runs the double click.
class CaptionActionHandler : public KEventTarget
{
public:
    CaptionActionHandler(KControl* window, KTexturedStyle::CaptionAction action) : window(window), action(action) {}

    void OnClick(KOnClickParams*)
    {
        switch (action)
        {
        case KTexturedStyle::CaptionAction::Close:
            if (window->CanClose())
                window->CloseTree();
            break;
        case KTexturedStyle::CaptionAction::Maximize: ToggleMaximized(window); break;
        case KTexturedStyle::CaptionAction::Minimize:
            if (MayMinimize(window))
                window->Minimize();
            break;
        case KTexturedStyle::CaptionAction::Collapse: window->ToggleCollapsed(); break;
        // With Ctrl+Alt+Shift held the documentation generator writes the window's page.
        case KTexturedStyle::CaptionAction::Help: KRunCaptionHelp(window); break;
        case KTexturedStyle::CaptionAction::Own: break;
        }
    }
    void OnRightClick(KOnClickParams*)
    {
        if (action == KTexturedStyle::CaptionAction::Help && AllThreeHeld(HeldModifiers()))
            window->SaveScreenshot();
    }
    void OnDoubleClick(KOnClickParams*)
    {
        if (KStyle* style = window->GetStyle(); auto* textured = dynamic_cast<KTexturedStyle*>(style))
            textured->OnCaptionDoubleClick(window);
    }

private:
    KControl* window;
    KTexturedStyle::CaptionAction action;
};

// The control of the caption panel that shows the caption button, or null.
KButton* ButtonShowing(KPanel* panel, const KCaptionButton* description)
{
    if (panel == nullptr)
        return nullptr;
    for (KControl* child : panel->GetChildren())
        if (child != nullptr && child->GetTags().Find(KCaptionButton::LinkTag) == description)
            return dynamic_cast<KButton*>(child);
    return nullptr;
}

// The left edge of the leftmost shown button of the panel (the panel's width without one).
int32_t ButtonsLeft(KPanel* panel)
{
    int32_t left = panel->GetEffectiveWidth();
    for (KControl* child : panel->GetChildren())
        if (child != nullptr && child->GetVisibleFlag())
            left = std::min(left, child->GetPositionX());
    return left;
}
}  // namespace

KTexturedStyle::ControlCaptionInstance::ControlCaptionInstance(KControl* window, KTexturedStyle*) : window(window)
{
    panel = new KPanel(window, KString("CaptionPanel"), false);
    panel->SetOverlayFlag(true);
    panel->SetTabStopFlag(false);
    panel->SetKeptOnClearFlag(true);
    panel->SetUseParentHelpFlag(true);
    auto* handler = new CaptionActionHandler(window, CaptionAction::Own);
    panel->GetTags().Attach(ActionTag, handler, true);
    panel->OnDoubleClick().AddHandler(handler, &CaptionActionHandler::OnDoubleClick);
    Instances().insert(this);
}

KTexturedStyle::ControlCaptionInstance::~ControlCaptionInstance() { Instances().erase(this); }

void KTexturedStyle::ControlCaptionInstance::Update(KTexturedStyle* style, KControl* w)
{
    if (panel == nullptr || w == nullptr)
        return;
    CaptionTexture* caption = style->GetControlTexture(w->GetControlType(), w->GetCaptionType());
    if (caption == nullptr)
    {
        panel->SetVisible(false);
        return;
    }
    panel->SetPosition(caption->contentleftborder, caption->contenttopborder);
    panel->SetSizeFields(
        std::max(0, w->GetEffectiveWidth() - caption->contentrightborder - caption->contentleftborder),
        std::max(0, caption->captionimageheight - caption->contentbottomborder - caption->contenttopborder));
    // Input finds the buttons by their window positions, which the layouts take from the panel's.
    panel->UpdateScreenPosition();
    panel->RemoveLayouts();
    buttonCount = 0;

    const bool root = w->IsRoot();
    const uint8_t flags = w->GetHelpFlags();
    const auto icon = [](int32_t index) { return KContentDataRef::FromIcon(index); };
    const bool wantClose = (flags & KControl::HelpClose) != 0 && root;
    const bool wantMaximize = (flags & KControl::HelpMaximize) != 0 && root && !w->GetCollapsedFlag() &&
                              w->GetResizableXFlag() && w->GetResizableYFlag();
    const bool wantMinimize = (flags & KControl::HelpMinimize) != 0 && root && MayMinimize(w);
    const bool wantCollapse = w->GetCollapsableFlag();
    const bool wantHelp = (flags & KControl::HelpButton) != 0;
    KContentDataRef content = icon(IconClose);
    SetButton(buttons[SlotClose], wantClose, style, KString("Close"), &content, CaptionAction::Close, false, 0, 0);
    content = icon(IconMaximize);
    SetButton(buttons[SlotMaximize], wantMaximize, style, KString("Maximize"), &content, CaptionAction::Maximize, false,
              0, 0);
    if (buttons[SlotMaximize] != nullptr)
    {
        buttons[SlotMaximize]->SetSwitchableFlag(true);
        buttons[SlotMaximize]->SetSwitched(w->IsMaximized());
    }
    content = icon(IconMinimize);
    SetButton(buttons[SlotMinimize], wantMinimize, style, KString("Minimize"), &content, CaptionAction::Minimize, false,
              0, 0);
    content = icon(IconCollapse);
    SetButton(buttons[SlotCollapse], wantCollapse, style, KString("Collapse"), &content, CaptionAction::Collapse, false,
              0, 0);
    content = icon(IconHelp);
    SetButton(buttons[SlotHelp], wantHelp, style, KString("Help"), &content, CaptionAction::Help, false, 0, 0);

    // The window's own buttons, from the last to the first, left of the standard ones.
    KList<KCaptionButton*>& own = w->GetCaptionButtons();
    for (int32_t i = own.Count() - 1; i >= 0; --i)
    {
        KCaptionButton* description = own[i];
        if (description == nullptr)
            continue;
        KButton* shown = ButtonShowing(panel, description);
        if (shown == nullptr)
            shown = description->CreateButton(panel);
        shown->SetContent(description->GetContent());
        shown->SetTabStopFlag(false);
        shown->SetHelp(description->GetHelp());
        shown->Enable(description->GetFlag(KCaptionButton::FlagEnabled));
        const bool switches = description->Switches();
        shown->SetSwitchableFlag(switches);
        if (switches)
        {
            shown->SetSwitched(description->IsSwitched());
            if (description->GetFlag(KCaptionButton::FlagSecondContent))
                shown->SetSwitchedContent(description->GetSecondContent());
            else
                shown->ClearSwitchedContent();
        }
        const bool visible = description->GetFlag(KCaptionButton::FlagShown);
        shown->SetVisible(visible);
        if (!visible)
            continue;
        if (buttonCount != 0 && description->GetFlag(KCaptionButton::FlagLast))
            new KLayoutOccupyBorder(panel, 0, 0, SeparatorGap, 0);
        shown->SetMinimalClientSize(description->GetWidth(), description->GetHeight());
        shown->ComputeMinimalSize();
        (new KLayoutRight(panel))->AttachControl(shown);
        ++buttonCount;
    }
    panel->SetVisible(true);
    panel->Layout();
    // Each button's own areas, which its hit test and painting read.
    for (KControl* child : panel->GetChildren())
        if (child != nullptr && child->GetVisibleFlag())
            child->Layout();
}

void KTexturedStyle::ControlCaptionInstance::SetButton(KButton*& slot, bool wanted, KTexturedStyle*,
                                                       const KString& name, const KContentDataRef* content,
                                                       CaptionAction action, bool gap, int32_t width, int32_t height)
{
    if (!wanted)
    {
        if (slot != nullptr)
            slot->SetVisible(false);
        return;
    }
    if (gap)
        new KLayoutOccupyBorder(panel, 0, 0, SeparatorGap, 0);
    const KContentDataRef shown = content != nullptr ? *content : KContentDataRef::MakeEmpty();
    if (slot != nullptr)
    {
        slot->SetContent(shown);
        slot->SetVisible(true);
    }
    else
    {
        auto* button = new KButton(panel, name, shown);
        button->SetControlType(KControlTypeCaptionButton);
        button->SetMinimalClientSize(width, height);
        button->SetTabStopFlag(false);
        auto* handler = new CaptionActionHandler(window, action);
        button->GetTags().Attach(ActionTag, handler, true);
        button->OnButtonClick().AddHandler(handler, &CaptionActionHandler::OnClick);
        button->OnRightClick().AddHandler(handler, &CaptionActionHandler::OnRightClick);
        slot = button;
    }
    slot->ComputeMinimalSize();
    (new KLayoutRight(panel))->AttachControl(slot);
    ++buttonCount;
}

KTexturedStyle::SpecialCaptionButtonTag::~SpecialCaptionButtonTag() { delete button; }

KTexturedStyle::CaptionTexture* KTexturedStyle::GetControlTexture(int32_t controlType, int32_t captionType)
{
    if (captionType < 1 || captionType > 3)
        return nullptr;
    switch (controlType)
    {
    case KControlTypeWindow: return &window.Caption(captionType);
    case KControlTypePanel: return &panel.Caption(captionType);
    case KControlTypeControl:
    case KControlTypeListBox:
    case KControlTypeTreeControl: return &control.Caption(captionType);
    case KControlTypeEdit:
    case KControlTypeSwitcher: return &edit.Caption(captionType);
    case KControlTypeMenu: return &menu.Caption(captionType);
    default: return nullptr;
    }
}

int32_t KTexturedStyle::GetCaptionHeight(int32_t controlType, int32_t captionType, bool windowBorder)
{
    // A switcher draws the edit caption but reserves no height for it.
    if (controlType == KControlTypeSwitcher)
        return 0;
    const CaptionTexture* caption = GetControlTexture(controlType, captionType);
    if (caption == nullptr)
        return 0;
    return windowBorder ? caption->captionheight : caption->captionheight + caption->topborder;
}

void KTexturedStyle::GetCaptionExtent(KControl* control, int32_t& width, int32_t& height)
{
    width = 0;
    if (control == nullptr)
    {
        height = 0;
        return;
    }
    const ControlTypeRow& row = GetControlTypeRow(control->GetControlType());
    const CaptionTexture* caption = GetControlTexture(control->GetControlType(), control->GetCaptionType());
    height = caption != nullptr ? caption->captionheight + row.bordery : 2 * row.bordery;
}

KControl* KTexturedStyle::GetCaptionButtonControl(KControl*, KCaptionButton* button)
{
    if (button == nullptr)
        return nullptr;
    for (ControlCaptionInstance* instance : Instances())
        if (KButton* shown = ButtonShowing(instance->panel, button))
            return shown;
    return nullptr;
}

void KTexturedStyle::UpdateInversion(KControl* control)
{
    KBaseStyle::UpdateInversion(control);
    if (control == nullptr)
        return;
    auto* instance = control->GetTags().FindAs<ControlCaptionInstance>(InstanceTag);
    if (GetControlTexture(control->GetControlType(), control->GetCaptionType()) != nullptr && instance == nullptr)
    {
        instance = new ControlCaptionInstance(control, this);
        control->GetTags().Attach(InstanceTag, instance, true);
        // The control then gives the style its ReleaseControl before its children go.
        control->SetStyleDataAttachedFlag(true);
    }
    if (instance != nullptr)
        instance->Update(this, control);
}

void KTexturedStyle::ReleaseControl(KControl* control)
{
    if (control != nullptr)
        if (auto* instance = control->GetTags().FindAs<ControlCaptionInstance>(InstanceTag))
        {
            // The panel (with its buttons) belongs to the window's tree; it goes first so that no
            // button outlives the instance that placed it.
            KPanel* captionPanel = instance->panel;
            instance->panel = nullptr;
            delete captionPanel;
            control->GetTags().Remove(InstanceTag);
        }
    KBaseStyle::ReleaseControl(control);
}

void KTexturedStyle::DrawCaption(KControl* w, KDrawer* drawer)
{
    if (w == nullptr || drawer == nullptr)
        return;
    CaptionTexture* caption = GetControlTexture(w->GetControlType(), w->GetCaptionType());
    auto* instance = w->GetTags().FindAs<ControlCaptionInstance>(InstanceTag);
    if (caption == nullptr || instance == nullptr || instance->panel == nullptr)
        return;
    KPanel* p = instance->panel;
    const int32_t dx = p->GetPositionX(), dy = p->GetPositionY() + caption->captiontextoffset;
    const int32_t pw = p->GetEffectiveWidth(), ph = p->GetEffectiveHeight();
    const KRect B{dx, dy, dx + pw - 1, dy + ph - 1};
    const KRect T{dx, dy, dx + ButtonsLeft(p) - 1, dy + ph - 1};
    uint8_t state = 0;
    const uint8_t d = w->GetDrawState(state);
    const float f = StateAlphaFactor(d);
    const float scaled = float(caption->captiontextcolor >> 24) * f;
    const uint32_t alpha = scaled <= 0.0f ? 0u : (scaled >= 255.0f ? 255u : uint32_t(scaled));
    const KColor color = (caption->captiontextcolor & 0x00FFFFFFu) | (alpha << 24);

    // A mark-up caption paints a private copy of the window's caption content in the caption's
    // font and colour; a plain caption is its text.
    KContentDataRef content;
    {
        KControl::TreeLock guard(w, KControl::TreeLockShared);
        content = w->GetCaptionContent();
    }
    KFont* font = nullptr;
    KString text;
    int32_t s = 0;
    if (!content.IsNull())
    {
        KContentData& data = content.Edit();
        data.font = caption->captionfont;
        data.textColorIndex = -1;
        data.textColor = color;
        data.textOpacity = 255;
        // Laid out as the plain caption text is: one line, from the left, centred vertically, with
        // no margins of its own.
        data.textFormat = CaptionTextFormat;
        data.alignment = CaptionContentAlignment;
        data.flags |= KContentData::OwnSpacing;
        data.ownSpacingX = 0;
        data.ownSpacingY = 0;
        if (caption->centertext != 0)
        {
            int32_t h = 0;
            KContentPainter::GetMinimalSize(content, drawer, s, h);
        }
    }
    else
    {
        font = GetStdFont(caption->captionfont, w, d);
        text = w->GetCaption();
        if (font == nullptr || text.IsEmpty())
            return;
        if (caption->centertext != 0)
            s = font->GetTextWidth(text);
    }

    KRect rect = T;
    if (caption->centertext != 0 && B.right - B.left + 1 - s > 0)
    {
        const int32_t g = (B.right - B.left - s + 1) / 2;
        const KRect centred{B.left + g, B.top, B.right - g, B.bottom};
        if (centred.left >= T.left && centred.right <= T.right)
            rect = centred;
        else if (T.right - T.left + 1 - s > 0)
        {
            const int32_t narrow = (T.right - T.left - s + 1) / 2;
            rect = KRect{T.left + narrow, T.top, T.right - narrow, T.bottom};
        }
        else
            // A text wider than the room left of the buttons starts at its left edge, laid out
            // at its full width: its beginning, the name, stays readable.
            rect = KRect{T.left, T.top, T.left + s - 1, T.bottom};
    }
    if (!content.IsNull())
        KContentPainter::Paint(content, drawer, rect);
    else
        drawer->AlignedTextOut(font, rect, text, CaptionTextFormat, color,
                               static_cast<KColorOp>(caption->captiontextop));
}

void KTexturedStyle::OnCaptionDoubleClick(KControl* w)
{
    if (w == nullptr)
        return;
    if (w->GetCollapsableFlag())
        w->ToggleCollapsed();
    else if (w->IsRoot() && (w->GetHelpFlags() & KControl::HelpMaximize) != 0)
        ToggleMaximized(w);
}
