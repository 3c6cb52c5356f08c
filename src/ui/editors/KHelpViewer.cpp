// The context help: the page, the help window and the documentation page in the browser.
#include "ui/editors/KHelpViewer.h"

#include "core/KException.h"
#include "io/KFile.h"
#include "io/KModule.h"
#include "io/KXMLItem.h"
#include "platform/shell/KShellOS.h"
#include "plugin/KPluginConfiguration.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KControlHelp.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/controls/KViewer.h"
#include "ui/editors/KDocumentationWriter.h"
#include "ui/window/KWindows.h"
#include "ui/window/layout/KLayout.h"
#include "ui/window/markup/KSTML.h"

namespace
{

constexpr int32_t ListsChildrenHelpTag = KMakeControlTag('K', 'L', 'C', 'H');
// The display value of the help window's texts.
constexpr int32_t TextDisplay = 24;
// Goes in front of each help block, the first one included, so that blocks can be joined by plain
// concatenation.
constexpr const char* JustifiedBlank = "<justify><s/></justify>";

// Carries no data: the tag's presence on a control is the whole state, and the tag table only
// needs some object to hold.
class Mark : public KObject
{
};

struct TagSet
{
    const char* name;
    const char* tags;
};

// KHelpTagSets copies the tags as they stand into each definition. "shortcut" and "shortcutnop"
// share a colour, but only the first also starts a paragraph, so the second suits a shortcut
// inside a running sentence.
constexpr TagSet TagSets[] = {
    {"name", "<b><cred>"},   {"shortcut", "<p><cgreen>"}, {"shortcutnop", "<cgreen>"},
    {"control", "<cgreen>"}, {"value", "<cgreen>"},       {"reference", "<cred><i>"},
    {"symbol", "<cgreen>"},  {"example", "<i>"},          {"range", "<cgreen>"},
};

KContentDataRef MarkupContent(const KString& text)
{
    KSTML::InstallAsContentMarkup();
    KContentDataRef content = KContentDataRef::MakeEmpty();
    try
    {
        content.Edit().SetMarkupText(text);
    }
    catch (const KException&)
    {
        // A help text whose mark-up does not parse is still shown, as plain text.
        content.Edit().SetText(text);
    }
    // Set after the try block, so that parsed mark-up and the plain fallback both get the same
    // display value.
    content.Edit().textFormat = TextDisplay;
    return content;
}

// Returns the window's modal result, which is GenerateResult (3) when the extra button closed it.
// Create compares against that value; CreatePlain has no such button and drops the result.
int32_t RunHelpWindow(const KContentDataRef& content, KControl* owner, const KString& caption, bool withGenerate)
{
    KPointerTrackingScope tracking;
    KViewerWindow window(owner, KString::FromLiteral("help"), content, caption, 0);
    {
        KControl::TreeLock guard(&window, KControl::TreeLockExclusive);
        window.SetMoveToScreenCentreFlag(false);
        window.SetMinimalClientSize(window.GetMinimalClientWidth(), KHelpViewer::MinimalClientHeight);
    }
    if (withGenerate)
    {
        KContentDataRef text(KTranslate(KString("View in web browser")), TextDisplay);
        auto* button = new KButton(&window, KString::FromLiteral("Generate"), text);
        button->SetModalValue(KHelpViewer::GenerateResult);
        button->SetHelp(KTranslate(KString(
            "<name>View in web browser button</name> generates the documentation as HTML and opens it in your web "
            "browser. This has a few advantages. First you can control the layout, font sizes etc., the same way "
            "you are used to in your browser. Second, you can browse it offline, thus without having the software "
            "open, on your mobile for instance.")));
        // The extra button goes first in the button row.
        if (KLayout* row = window.GetButtons().GetLayout())
        {
            // A control added to the row goes to its end, so the OK button is taken out and added
            // again behind the new one. Without an OK button the new one is simply appended.
            KButton* ok = window.GetButtons().GetOkButton();
            if (ok != nullptr)
                row->RemoveControl(ok);
            row->AddControl(button);
            if (ok != nullptr)
                row->AddControl(ok);
        }
    }
    return window.ShowModal(KControl::KeepOwner);
}

// Appends the texts depth first: the control's caption buttons, then its visible children in index
// order. A child with "info" of its own ends the descent there, so its caption buttons and
// children are not listed. A panel holding one described knob and a plain frame with two described
// buttons yields three texts.
void CollectChildrenHelp(KControl* control, KString& text)
{
    auto& buttons = control->GetCaptionButtons();
    for (int32_t i = 0; i < buttons.Count(); ++i)
    {
        KCaptionButton* button = buttons[i];
        if (button != nullptr && button->GetFlag(KCaptionButton::FlagEnabled) && !button->GetHelp().IsEmpty())
            text += KString(JustifiedBlank) + button->GetHelp();
    }
    for (int32_t i = 0; i < control->GetChildCount(); ++i)
    {
        KControl* child = control->GetChild(i);
        if (child == nullptr || !child->GetVisibleFlag())
            continue;
        // Each child gets a fresh description, so that one child's text cannot be taken for the
        // next one's. Only "info" is read; usage texts stay out of the list.
        KXMLItem description("help");
        child->GetHelpText(&description);
        const KString info = description.GetAttributeOrDefault("info", KString());
        if (!info.IsEmpty())
            text += KString(JustifiedBlank) + info;
        else
            CollectChildrenHelp(child, text);  // a container without help of its own
    }
}

}  // namespace

KControl* KCollectContextHelp(KControl* control, KXMLItem& description)
{
    KControl* subject = control;
    // The controls on the way write into the same description, nearest first. If a knob takes its
    // parent's help and the parent does not, the knob writes, then the parent, and the parent is
    // returned. The control must not be null.
    while (!subject->IsRoot() && subject->GetUseParentHelpFlag() && subject->GetParent() != nullptr)
    {
        subject->GetHelpText(&description);
        subject = subject->GetParent();
    }
    subject->GetHelpText(&description);
    return subject;
}

KString KHelpTagSets()
{
    KString text;
    for (const TagSet& set : TagSets)
        text += KString("<tagset name=\"") + set.name + "\">" + set.tags + "</tagset>";
    return text;
}

void KSetListsChildrenHelp(KControl* control, bool on)
{
    if (control == nullptr)
        return;
    auto& tags = control->GetTags();
    // Looking first keeps a repeated call from attaching a second mark or removing one that is not
    // there.
    const bool has = tags.Find(ListsChildrenHelpTag) != nullptr;
    if (on && !has)
        tags.Attach(ListsChildrenHelpTag, new Mark, true);
    else if (!on && has)
        tags.Remove(ListsChildrenHelpTag);
}

KString KGetChildrenHelp(KControl* control)
{
    KString text;
    if (control != nullptr && control->GetTags().Find(ListsChildrenHelpTag) != nullptr)
        CollectChildrenHelp(control, text);
    return text;
}

// Joins up to two parts: the meaning (info and children's help) and the general usage ("control"
// text and "controlitem" entries). Callers must test hasContent, not the returned text, because
// the tag sets are in it even when there is nothing to show.
KString KMakeContextHelpPage(const KXMLItem& description, const KString& childrenHelp, bool& hasContent)
{
    const KString info = description.GetAttributeOrDefault("info", KString());
    KString page;
    hasContent = false;
    if (!info.IsEmpty() || !childrenHelp.IsEmpty())
        hasContent = true;
    if (!info.IsEmpty())
        page += KString(JustifiedBlank) + info;
    page += childrenHelp;
    if (!childrenHelp.IsEmpty())
        page += "<p/><p><i><cgreen>" +
                KTranslate(KString("Move mouse cursor on a control and press F1 to get detailed info about it. If the "
                                   "F1 key is captured by another application, try using Ctrl+F1, Shift+F1 or "
                                   "another combination.")) +
                "</cgreen></i></p>";
    const KString usage = description.GetAttributeOrDefault("control", KString());
    bool hasItems = false;
    // Items are looked for beforehand, so that a description with neither usage text nor items
    // gets no empty usage section.
    for (int32_t i = 0; i < description.GetSubItemCount(); ++i)
        hasItems = hasItems || description.GetSubItemAt(i)->GetName() == KString("controlitem");
    if (!usage.IsEmpty() || hasItems)
    {
        // The "Control meaning" heading is put in front only now that a second part is known to
        // follow. With info "A" and usage "B" the page reads heading, A, gap, usage heading, B;
        // with info alone it is A without a heading.
        if (!page.IsEmpty())
            page =
                "<center invert=1 singleline=1><l2>" + KTranslate(KString("Control meaning")) + "</l2></center>" + page;
        if (hasContent)
            page += "<p/>";
        hasContent = true;
        page += "<center invert=1 singleline=1><l2>" + KTranslate(KString("General control usage")) +
                "</l2></center><tr><td><justify></justify>";
        page += usage;
        for (int32_t i = 0; i < description.GetSubItemCount(); ++i)
        {
            const KXMLItem* item = description.GetSubItemAt(i);
            if (item->GetName() == KString("controlitem"))
                page += "<li>" + item->GetText() + "</li>";
        }
        page += "</td></tr>";
    }
    return KHelpTagSets() + page;
}

// Turns an id into one path component that serves as folder and file name. "/../Gain" becomes
// "..Gain" and then "Gain"; "..." shrinks to ".", loses that leading dot too and ends as
// "control".
KString KDocumentationPageName(const KString& id)
{
    KString name = id;
    name.ReplaceNoCase("Kelvane ", "");
    name.ReplaceNoCase("/", "");
    // Control characters go before the dot pairs, since two dots split by one form a pair only
    // once it is removed.
    name.RemoveControlChars();
    while (name.ReplaceNoCase("..", "") > 0)
    {
    }
    while (!name.IsEmpty() && (name[0] == '.' || name[0] == '-'))
        name.Delete(0, 1);
    if (name.IsEmpty())
        name = "control";
    return name;
}

KString KDocumentationFolder() { return KFile::JoinPath(KPluginConfiguration::GetProductFolder(), "Documentations"); }

KString KViewDocumentationInBrowser(KControl* subject)
{
    if (subject == nullptr)
        return KString();
    try
    {
        const KString name = KDocumentationPageName(subject->GetId());
        const KString folder = KFile::JoinPath(KDocumentationFolder(), name);
        KFile::CreatePath(folder);
        const KString page = KFile::JoinPath(folder, name + "_documentation.htm");
        // The folder has to exist by now. For the id "Gain" the page is
        // Gain/Gain_documentation.htm below the documentation folder.
        KDocumentationWriter::WritePage(subject, page);
        // A local page is handed to the desktop's opener as one argument, never through a shell.
        if (!KOS::OpenWithDesktop(page.ToUTF8()))
            KRaise(KString("Could not open the web browser."));
        return page;
    }
    catch (const KException& e)
    {
        // The failure raised above when the browser does not open lands here too, so the caller
        // gets an empty path although the page has been written.
        KShowErrorDialog(e.GetMessage(), TextDisplay, subject, KString());
        return KString();
    }
}

bool KHelpViewer::Create(const KContentDataRef& content, KControl* owner, const KString& caption)
{
    return RunHelpWindow(content, owner, caption, true) == GenerateResult;
}

void KHelpViewer::CreatePlain(const KContentDataRef& content, KControl* owner, const KString& caption)
{
    RunHelpWindow(content, owner, caption, false);
}

void KShowContextHelp(int32_t showWhenEmpty, KControl* control)
{
    if (control == nullptr)
        return;
    KXMLItem description("help");
    KControl* subject = nullptr;
    KString childrenHelp;
    {
        // Held only while the control tree is read. The page is built and the modal window runs
        // after its release, from the collected texts.
        KControl::TreeLock guard(control, KControl::TreeLockShared);
        subject = KCollectContextHelp(control, description);
        childrenHelp = KGetChildrenHelp(subject);
    }
    bool hasContent = false;
    const KString page = KMakeContextHelpPage(description, childrenHelp, hasContent);
    KControl* owner = subject->GetRoot();
    if (hasContent)
    {
        // Create returns once the window is closed, so the browser opens after it. The page is the
        // subject's, which can be a parent of the control the help was asked for.
        if (KHelpViewer::Create(MarkupContent(page), owner, KString()))
            KViewDocumentationInBrowser(subject);
    }
    else if (showWhenEmpty == 1)
        KHelpViewer::CreatePlain(MarkupContent(KTranslate(KString(KNoControlHelpText))), owner, KString());
}

namespace
{
// Only mode 1 is passed on as it is; a mode such as 2 becomes 0, so a control without help then
// shows nothing.
void ShowRequestedHelp(int32_t mode, KControl* control) { KShowContextHelp(mode == 1 ? 1 : 0, control); }
}  // namespace

void KInstallContextHelp()
{
    KSetHelpRequestHandler(&ShowRequestedHelp);
    KSetCaptionHelpHandler(&KGenerateDocumentation);
    KGuarded("KInstallContextHelp", [] {
        // A folder that was set earlier is kept; only an empty one gets a default.
        if (KDocumentationWriter::GetSourceFolder().IsEmpty())
        {
            // The installed documentation folder when the module names one, else the product's own.
            KModule* module = KGetModule();
            KDocumentationWriter::SetSourceFolder(
                module != nullptr && !module->GetDocumentationFolderName().IsEmpty()
                    ? KFile::JoinPath(KFile::GetSystemPath(KFile::Data), module->GetDocumentationFolderName())
                    : KPluginConfiguration::GetProductFolder());
        }
        if (KDocumentationWriter::GetOutputFolder().IsEmpty())
            KDocumentationWriter::SetOutputFolder(KDocumentationFolder());
    });
}
