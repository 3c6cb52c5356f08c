// The help of a control: its help description (slot 15) and the help page behind F1 and the
// caption's Help button (slot 17).
#include "ui/controls/KControlHelp.h"

#include <atomic>

#include "core/KException.h"
#include "core/KStringUtils.h"
#include "io/KXMLItem.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KControlContent.h"
#include "ui/controls/KWindow.h"
#include "ui/window/markup/KSTML.h"

namespace
{

// The help window hangs in the root's tag table, so it goes with the root.
constexpr int32_t HelpWindowTag = KMakeControlTag('K', 'H', 'L', 'P');
constexpr const char* HelpContentId = "Page";
// The help window's first size before the style's scaling.
constexpr int32_t HelpWindowWidth = 360;
constexpr int32_t HelpWindowHeight = 240;

// Null selects the built-in behaviour. The users load the pointer once into a local, so the
// handler they test is the one they call even if another is installed in between.
std::atomic<KHelpRequestHandler> HelpRequestHandler{nullptr};
std::atomic<KCaptionHelpHandler> CaptionHelpHandler{nullptr};

// The usage lines mark their mouse and key actions with <control>; the page shows them in bold.
KString MarkActions(KString line)
{
    // Case is ignored and the tags are swapped in place: "<control>Click</control> selects"
    // becomes "<b>Click</b> selects". A line without these tags comes back unchanged.
    line.ReplaceNoCase("<control>", "<b>");
    line.ReplaceNoCase("</control>", "</b>");
    return line;
}

}  // namespace

void KControl::GetHelpText(KXMLItem* element)
{
    // An empty text writes no attribute at all, so when KCollectControlHelp walks on to a parent
    // without help text, the "info" of the inner control stays.
    if (element != nullptr && !help_.IsEmpty())
        element->SetAttribute("info", help_);
}

bool KControl::HasHelp() { return false; }

void KControl::ShowHelp(int32_t mode, KControl* control)
{
    // Climbs to the root before choosing a handler, while the control passed on stays the one help
    // was asked for.
    if (!IsRoot())
    {
        root_->ShowHelp(mode, control);
        return;
    }
    if (KHelpRequestHandler handler = HelpRequestHandler.load())
        handler(mode, control);
    else
        KShowControlHelp(mode, control);
}

KHelpRequestHandler KSetHelpRequestHandler(KHelpRequestHandler handler) { return HelpRequestHandler.exchange(handler); }

KCaptionHelpHandler KSetCaptionHelpHandler(KCaptionHelpHandler handler) { return CaptionHelpHandler.exchange(handler); }

void KRunCaptionHelp(KControl* window)
{
    if (window == nullptr)
        return;
    if (KCaptionHelpHandler handler = CaptionHelpHandler.load())
        handler(window);
    else
        window->ShowHelp(1, window);
}

void KCollectControlHelp(KControl* control, KXMLItem& description)
{
    // The flag is tested after the control has written its part, so the first control contributes
    // even without it. If a button defers and its panel does not, both contribute and the walk
    // ends at the panel.
    for (KControl* c = control; c != nullptr; c = c->GetParent())
    {
        c->GetHelpText(&description);
        if (!c->GetUseParentHelpFlag())
            break;
    }
}

void KAddControlClassHelp(KXMLItem* element, const char* name, const char* description,
                          std::initializer_list<const char*> items)
{
    if (element == nullptr)
        return;
    element->SetAttribute(KString::FromLiteral("controlname"), KTranslate(KString(name)));
    element->SetAttribute(KString::FromLiteral("control"), KTranslate(KString(description)));
    // Each usage text becomes a sub-item of its own, so classes that add theirs in turn extend the
    // list, while the two attributes above hold one value each.
    for (const char* item : items)
        element->AddSubItem(KString::FromLiteral("controlitem"))->SetText(KTranslate(KString(item)));
}

KString KMakeControlHelpPage(const KXMLItem& description)
{
    const KString title = description.GetAttributeOrDefault("controlname", KString());
    const KString about = description.GetAttributeOrDefault("control", KString());
    const KString info = description.GetAttributeOrDefault("info", KString());
    KString page;
    if (!title.IsEmpty())
        page += "<p><l1>" + title + "</l1></p>";
    if (!about.IsEmpty())
        page += "<p>" + about + "</p>";
    // Sub-items with another name or without text are skipped. The page order is fixed here:
    // title, description, usage lines, then the control's own text.
    for (int32_t i = 0; i < description.GetSubItemCount(); ++i)
    {
        const KXMLItem* item = description.GetSubItemAt(i);
        if (KStringUtils::CompareNoCase(item->GetName(), KString("controlitem")) == 0 && !item->GetText().IsEmpty())
            page += "<li>" + MarkActions(item->GetText()) + "</li>";
    }
    if (!info.IsEmpty())
        page += "<p>" + info + "</p>";
    // Tests the built page, not the description, so a description holding only an empty
    // "controlitem" also gives the fallback text.
    return page.IsEmpty() ? KTranslate(KNoControlHelpText) : page;
}

void KShowControlHelp(int32_t /*mode*/, KControl* control)
{
    if (control == nullptr)
        return;
    KXMLItem description("help");
    {
        // The shared lock spans only the walk up the parents; the page is then built from the
        // collected description alone.
        KControl::TreeLock guard(control, KControl::TreeLockShared);
        KCollectControlHelp(control, description);
    }
    const KString page = KMakeControlHelpPage(description);
    KControl* root = control->GetRoot();
    auto* window = root->GetTags().FindAs<KWindow>(HelpWindowTag);
    KControlContent* content = nullptr;
    if (window == nullptr)
    {
        window = new KWindow(root, KControlHelpWindowId, KTranslate("Help"), 0);
        // The first size stays (the page alone would shrink the window to its narrowest word).
        const int32_t width = window->ScaleX(HelpWindowWidth), height = window->ScaleY(HelpWindowHeight);
        window->SetSizeFields(width, height);
        // Rectangles are inclusive, hence the minus one: a scaled width of 360 ends at column 359.
        window->SetWindowRect(KRect{0, 0, width - 1, height - 1});
        // Without this flag ComputeMinimalSizeTree sets a root to its minimal size on each axis it
        // does not stretch.
        window->SetFixedRootSizeFlag(true);
        content = new KControlContent(window, HelpContentId, KContentDataRef::MakeEmpty());
        // The page wraps to the window's width.
        content->SetPlasticFlag(true);
        window->SetClientControl(content);
        root->GetTags().Attach(HelpWindowTag, window, true);
    }
    else if (window->GetChildCount() > 0)
        content = dynamic_cast<KControlContent*>(window->GetChild(0));
    // A reused window whose first child is missing or of another type has nowhere to put the page,
    // so the call ends without showing it.
    if (content == nullptr)
        return;
    KSTML::InstallAsContentMarkup();
    KContentDataRef text = KContentDataRef::MakeEmpty();
    try
    {
        text.Edit().SetMarkupText(page);
    }
    catch (const KException&)
    {
        // Help texts come from descriptions: a page whose mark-up does not parse is shown as text.
        text.Edit().SetText(page);
    }
    // Runs for a new and a reused window alike, so the page always belongs to the latest control.
    content->SetContent(text);
    window->Show(root);
}

uint8_t KShownCaptionButtons(const KControl* control)
{
    if (control == nullptr)
        return 0;
    // Help is the one button a non-root control can have; the others are added for roots below.
    uint8_t allowed = KControl::HelpButton;
    if (control->IsRoot())
    {
        allowed |= KControl::HelpClose | KControl::HelpMinimize;
        if (control->GetStretchXFlag() && control->GetStretchYFlag() && !control->GetCollapsedFlag() &&
            control->GetBackgroundBitmap() == nullptr)
            allowed |= KControl::HelpMaximize;
        // Owner chains are short; the bound only guards against a cycle.
        int steps = 0;
        // The walk starts at the control itself, so its own hosted flag also removes Minimize.
        for (const KControl* w = control; w != nullptr && steps < 256; w = w->GetOwnerWindow(), ++steps)
            if (w->GetHostedFlag())
            {
                allowed &= ~KControl::HelpMinimize;
                break;
            }
    }
    if (control->GetUseParentHelpFlag())
        allowed &= ~KControl::HelpButton;
    // The mask only removes bits: a non-root control with Help and Close set gets Help alone, and
    // one with neither gets 0.
    return control->GetHelpFlags() & allowed;
}
