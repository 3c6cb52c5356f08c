#pragma once
// The context help behind F1: the help descriptions of a control (and of the ancestors it takes
// help from) as one mark-up page with the product's tag sets, shown in a modal help window whose
// "View in web browser" writes the control's documentation page and opens it in the browser.
#include <cstdint>

#include "core/KString.h"
#include "plugin/KContentData.h"

class KControl;
class KXMLItem;

class KHelpViewer
{
public:
    // The modal result of the "View in web browser" button.
    static constexpr int32_t GenerateResult = 3;
    // The help window's least client height.
    static constexpr int32_t MinimalClientHeight = 400;

    // [user-interface] Shows the help window modally over the owner with the extra button; true
    // when the user left it with "View in web browser".
    static bool Create(const KContentDataRef& content, KControl* owner, const KString& caption);
    // [user-interface] The same window without the extra button.
    static void CreatePlain(const KContentDataRef& content, KControl* owner, const KString& caption);
};

// [user-interface] Adds the help of the control and, while it has "useparenthelp" and is not its
// root, of its parents to the description; the control where the walk stopped (the subject).
KControl* KCollectContextHelp(KControl* control, KXMLItem& description);
// The nine tag-set definitions every help page starts with.
KString KHelpTagSets();
// [user-interface] The children's help of a control that lists it (SetListsChildrenHelp): the help
// of its enabled caption buttons and of its visible children, through containers, each after a
// justified blank; empty for any other control.
KString KGetChildrenHelp(KControl* control);
void KSetListsChildrenHelp(KControl* control, bool on);
// The help page (tag sets first) from a help description and the children's help; hasContent tells
// whether there was anything to show.
KString KMakeContextHelpPage(const KXMLItem& description, const KString& childrenHelp, bool& hasContent);
// The folder and file name of a control's documentation page: the id without any "Kelvane " (in
// any case), and without "/", "..", control characters and leading dots; "control" when nothing
// is left.
KString KDocumentationPageName(const KString& id);
// The folder the documentation pages go to: "Documentations" in the product's data folder.
KString KDocumentationFolder();
// [user-interface] Writes the subject's documentation page into the documentation folder and opens
// it in the browser; failures are shown over the subject. The page's path (empty on failure).
KString KViewDocumentationInBrowser(KControl* subject);
// [user-interface] The help request: the page of the control in the help window; a control
// without any help shows "Sorry, no help is defined for this control." only with showWhenEmpty 1.
void KShowContextHelp(int32_t showWhenEmpty, KControl* control);
// [user-interface] Window set-up: F1 and the caption Help buttons show the context help (mode 1,
// the buttons, also for a control without help), a styled caption's Help button runs the
// documentation generator (KGenerateDocumentation), and the generator's two folders get their
// defaults when none is set: the sources in the module's documentation folder (the product's data folder
// when the module names none), the pages in KDocumentationFolder().
void KInstallContextHelp();
