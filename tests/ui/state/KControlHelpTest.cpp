// The help of a control: the description it writes, the parents it defers to, the page made of
// it, the way F1 and the caption's Help button reach the root, and the help window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/KTestXML.h"
#include "io/KXMLItem.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KControlContent.h"
#include "ui/controls/KControlHelp.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/controls/KWindow.h"
#include "ui/state/KStateTestSupport.h"

using namespace KStateTest;
using KTestXML::Attr;

namespace
{

// A class with a page of its own, as the widgets write it.
class KnobLike : public KControl
{
public:
    using KControl::KControl;
    void GetHelpText(KXMLItem* element) override
    {
        // The base writes info only for a non-empty help text, so a knob without SetHelp adds just
        // its two attributes and the controlitem. That leaves info free for a parent when the
        // descriptions are collected into one element.
        KControl::GetHelpText(element);
        element->SetAttribute("controlname", "Knob");
        element->SetAttribute("control", "Turns a value.");
        // The control tags are part of the item's text, not child elements. The page maker turns
        // them into bold, as the "a class page" case further down expects.
        element->AddSubItem("controlitem")->SetText("<control>Drag</control> up or down changes the value.");
    }
    bool HasHelp() override { return true; }
};

// A root that records the help requests that reach it.
class RecordingRoot : public KControl
{
public:
    using KControl::KControl;
    void ShowHelp(int32_t mode, KControl* control) override
    {
        // ASSERT_TRUE leaves only this function, so a request that arrives at an instance with a
        // parent fails the test and is not recorded.
        ASSERT_TRUE(IsRoot());
        requests.push_back({mode, control});
    }
    struct Request
    {
        int32_t mode;
        // Borrowed and compared by address only. The list outlives the child controls of a test,
        // so nothing may dereference these pointers during teardown.
        KControl* control;
    };
    std::vector<Request> requests;
};

std::string Collected(KControl* control)
{
    // Each call starts from a new element, so nothing carries over between cases. The whole dump
    // is compared, and an unexpected key or item therefore fails as well as a missing one.
    KXMLItem description("help");
    KCollectControlHelp(control, description);
    return KTestXML::Dump(description);
}

TEST(KControlHelp, InfoIsWrittenOnlyForANonEmptyHelpText)
{
    KControl control(nullptr, "c");
    KXMLItem empty("help");
    control.GetHelpText(&empty);
    EXPECT_EQ(empty.GetAttributeCount(), 0);
    EXPECT_FALSE(control.HasHelp());

    control.SetHelp("Sets the <b>gain</b>.");
    KXMLItem written("help");
    control.GetHelpText(&written);
    EXPECT_EQ(Attr(written, "info"), "Sets the <b>gain</b>.");
    control.GetHelpText(nullptr);  // no element: nothing happens
}

TEST(KControlHelp, UseParentHelpCollectsTheParentsUpToTheFirstThatDoesNotDefer)
{
    KControl root(nullptr, "root");
    root.SetHelp("The window.");
    KControl panel(&root, "panel");
    panel.SetHelp("The panel.");
    KnobLike knob(&panel, "knob");
    KControl label(&knob, "label");

    struct Case
    {
        const char* what;
        bool labelDefers, knobDefers, panelDefers;
        const char* collected;
    };
    // The label has no help text, so without deferring the element stays empty. The knob supplies
    // control, controlname and the item, while the panel and the root can only supply info. When
    // the walk reaches both, the root's "The window." is what remains instead of "The panel.". In
    // the gap case the panel's own flag has no effect, because the walk has already ended at the
    // knob.
    const Case cases[] = {
        {"no deferring", false, false, false, "<help></help>"},
        {"label to knob", true, false, false,
         "<help control=\"Turns a value.\" controlname=\"Knob\"><controlitem><control>Drag</control> up or down "
         "changes the value.</controlitem></help>"},
        {"label to knob to panel", true, true, false,
         "<help control=\"Turns a value.\" controlname=\"Knob\" info=\"The panel.\"><controlitem><control>Drag"
         "</control> up or down changes the value.</controlitem></help>"},
        {"up to the root", true, true, true,
         "<help control=\"Turns a value.\" controlname=\"Knob\" info=\"The window.\"><controlitem><control>Drag"
         "</control> up or down changes the value.</controlitem></help>"},
        {"a gap stops the walk", true, false, true,
         "<help control=\"Turns a value.\" controlname=\"Knob\"><controlitem><control>Drag</control> up or down "
         "changes the value.</controlitem></help>"},
    };
    for (const Case& c : cases)
    {
        // The four controls are shared by all cases, so each pass sets every flag again instead of
        // relying on the previous one.
        label.SetUseParentHelpFlag(c.labelDefers);
        knob.SetUseParentHelpFlag(c.knobDefers);
        panel.SetUseParentHelpFlag(c.panelDefers);
        root.SetUseParentHelpFlag(true);  // a root has no parent to defer to
        EXPECT_EQ(Collected(&label), c.collected) << c.what;
    }
}

TEST(KControlHelp, ThePageShowsTheCollectedKeysOrSaysThatThereIsNoHelp)
{
    const std::string none = KNoControlHelpText;
    EXPECT_EQ(none, "Sorry, no help is defined for this control.");
    struct Case
    {
        const char* what;
        const char* xml;
        // Fragments that must occur somewhere in the page, so the markup around them may change.
        // The list is empty where the whole page must equal the no-help text.
        std::vector<std::string> shown;
        bool noHelp;
    };
    const Case cases[] = {
        {"nothing", "<help/>", {}, true},
        {"an empty controlitem", "<help><controlitem/></help>", {}, true},
        {"info only", "<help info=\"Sets the gain.\"/>", {"Sets the gain."}, false},
        {"a class page",
         "<help controlname=\"Knob\" control=\"Turns a value.\"><controlitem>A &lt;control&gt;click&lt;/control&gt;"
         "</controlitem></help>",
         {"Knob", "Turns a value.", "<li>A <b>click</b></li>"},
         false},
    };
    for (const Case& c : cases)
    {
        KXMLItem description;
        // Ends the test on a parse failure, because a page made from a half-filled description
        // would say nothing about the page maker.
        ASSERT_TRUE(KTestXML::ParseText(description, c.xml)) << c.what;
        const std::string page = KMakeControlHelpPage(description).ToUTF8();
        EXPECT_EQ(page == none, c.noHelp) << c.what << ": " << page;
        for (const std::string& s : c.shown)
            EXPECT_NE(page.find(s), std::string::npos) << c.what << ": " << page;
    }
}

TEST(KControlHelp, HelpRequestsTravelToTheRootWithTheirModeAndControl)
{
    RecordingRoot root(nullptr, "root");
    KControl panel(&root, "panel");
    KControl button(&panel, "button");
    button.ShowHelp(0, &button);  // F1 over the button
    root.ShowHelp(1, &root);      // the caption's Help button
    // The call starts at the panel but names the button. The root must receive the button, so the
    // control argument travels unchanged and is not replaced by the control that passes the
    // request on.
    panel.ShowHelp(0, &button);
    ASSERT_EQ(root.requests.size(), 3u);
    EXPECT_EQ(root.requests[0].mode, 0);
    EXPECT_EQ(root.requests[0].control, &button);
    EXPECT_EQ(root.requests[1].mode, 1);
    EXPECT_EQ(root.requests[1].control, &root);
    EXPECT_EQ(root.requests[2].control, &button);
}

class KControlHelpWindowTest : public ServicesFixture
{
};

TEST_F(KControlHelpWindowTest, TheRootShowsThePageInOneHelpWindowThatItOwns)
{
    KWindow root(nullptr, "main", "Main", 0);
    KControl panel(&root, "panel");
    KControl plain(&panel, "plain");
    // This control has no help text of its own, yet the request must still open the window.
    plain.ShowHelp(0, &plain);
    KControl* help = nullptr;
    // ShowHelp returns nothing, so the window is looked up by its id among the windows the root
    // owns.
    for (KControl* owned : root.GetOwnedWindows())
        if (owned->GetId() == KString(KControlHelpWindowId))
            help = owned;
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->GetOwnerWindow(), &root);
    ASSERT_EQ(help->GetChildCount(), 1);
    auto* content = dynamic_cast<KControlContent*>(help->GetChild(0));
    ASSERT_NE(content, nullptr);
    EXPECT_NE(content->GetContent()->markup, nullptr);

    // A second request (the caption's button) reuses the window.
    root.ShowHelp(1, &root);
    // The windows are counted here, because a search for the id would also succeed if the second
    // request had opened another window with the same id.
    int helpWindows = 0;
    for (KControl* owned : root.GetOwnedWindows())
        helpWindows += owned->GetId() == KString(KControlHelpWindowId) ? 1 : 0;
    EXPECT_EQ(helpWindows, 1);
}

}  // namespace

namespace
{

TEST(KShownCaptionButtons, TheHelpFlagsLessWhatTheWindowDoesNotAllow)
{
    constexpr uint8_t All =
        KControl::HelpClose | KControl::HelpMaximize | KControl::HelpMinimize | KControl::HelpButton;
    struct Case
    {
        const char* what;
        // Receives both controls because one case changes the owner instead of the root. The
        // lambdas capture nothing, which is what lets them convert to a plain function pointer.
        void (*set)(KControl& root, KControl& owner);
        uint8_t shown;
    };
    // Each condition takes away one button: a missing vertical stretch or a collapsed window costs
    // Maximize, a hosted root or a hosted owner costs Minimize, and deferring to the parent's help
    // costs Help. Close stays in every case. The masks are constant expressions with bits from All
    // only, so they fit uint8_t without a narrowing error.
    const Case cases[] = {
        {"a plain root", [](KControl&, KControl&) {}, All},
        {"no vertical stretch", [](KControl& r, KControl&) { r.SetStretchYFlag(false); },
         All & ~KControl::HelpMaximize},
        {"collapsed", [](KControl& r, KControl&) { r.SetCollapsedFlag(true); }, All & ~KControl::HelpMaximize},
        {"hosted", [](KControl& r, KControl&) { r.SetHostedFlag(true); }, All & ~KControl::HelpMinimize},
        {"owner hosted", [](KControl&, KControl& o) { o.SetHostedFlag(true); }, All & ~KControl::HelpMinimize},
        {"use parent help", [](KControl& r, KControl&) { r.SetUseParentHelpFlag(true); }, All & ~KControl::HelpButton},
        {"help flags close only", [](KControl& r, KControl&) { r.SetShowHelp(KControl::HelpClose); },
         KControl::HelpClose},
    };
    for (const Case& c : cases)
    {
        KControl owner(nullptr, "owner");
        KControl root(nullptr, "root");
        // Both directions start out stretchable so that Maximize is allowed. The case that
        // switches off only the vertical one then shows that a single missing direction is enough
        // to lose the button.
        root.SetStretchXFlag(true);
        root.SetStretchYFlag(true);
        root.SetOwnerWindow(&owner);
        c.set(root, owner);
        EXPECT_EQ(KShownCaptionButtons(&root), c.shown) << c.what;
        root.SetOwnerWindow(nullptr);
    }
    // A child shows at most the Help button.
    KControl root(nullptr, "root");
    KControl child(&root, "child");
    EXPECT_EQ(KShownCaptionButtons(&child), KControl::HelpButton);
    child.SetUseParentHelpFlag(true);
    EXPECT_EQ(KShownCaptionButtons(&child), 0);
}

}  // namespace

namespace
{

TEST(KControlHelp, F1OverAControlAsksTheRootForThatControlsPageInModeZero)
{
    RecordingRoot root(nullptr, "root");
    root.SetSizeFields(200, 100);
    KControl panel(&root, "panel");
    panel.SetPosition(10, 10);
    panel.SetSizeFields(50, 40);
    KSystemEvent f1;
    f1.kind = KSystemEvent::KeyDown;
    f1.key = 0x70;  // F1
    // The point must fall on the panel, which starts at 10,10 and is 50 by 40, so it covers x from
    // 10 to 59 and y from 10 to 49. Outside it, the request would not name the panel.
    f1.x = 20;
    f1.y = 20;
    root.DispatchEvent(f1);
    ASSERT_EQ(root.requests.size(), 1u);
    EXPECT_EQ(root.requests[0].mode, 0);
    EXPECT_EQ(root.requests[0].control, &panel);

    // Without the F1-help flag the key is only a key.
    root.SetF1HelpFlag(false);
    // The same event is sent again and the panel under the point is unchanged, so the root's flag
    // alone stops the request and the count stays at 1.
    root.DispatchEvent(f1);
    EXPECT_EQ(root.requests.size(), 1u);
}

}  // namespace

namespace
{

TEST(KControlHelp, TheCaptionsHelpButtonAsksForTheWindowsPageInModeOne)
{
    RecordingRoot root(nullptr, "root");
    // The answer true means that the button's name was recognised. The root names itself as the
    // control, and mode 1 tells this request from F1, which uses mode 0.
    EXPECT_TRUE(root.RunCaptionButton("Help", 0));
    ASSERT_EQ(root.requests.size(), 1u);
    EXPECT_EQ(root.requests[0].mode, 1);
    EXPECT_EQ(root.requests[0].control, &root);
}

}  // namespace
