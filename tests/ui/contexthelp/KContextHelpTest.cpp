// The context help: the page's mark-up, the help window with and without its extra button, and
// "View in web browser", which writes the control's page and hands it to the desktop's opener.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/KTestFiles.h"
#include "common/KTestHome.h"
#include "common/KTestModalScript.h"
#include "common/KTestWidgetWindow.h"
#include "common/KTestXML.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSFiles.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KControlHelp.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/editors/KDocumentationWriter.h"
#include "ui/editors/KHelpViewer.h"

namespace
{

// Pages are compared as whole strings, so the order and the spelling of these nine sets matter.
// The page tests put this text in front of what they expect, even for a page without content.
const std::string TagSets = "<tagset name=\"name\"><b><cred></tagset>"
                            "<tagset name=\"shortcut\"><p><cgreen></tagset>"
                            "<tagset name=\"shortcutnop\"><cgreen></tagset>"
                            "<tagset name=\"control\"><cgreen></tagset>"
                            "<tagset name=\"value\"><cgreen></tagset>"
                            "<tagset name=\"reference\"><cred><i></tagset>"
                            "<tagset name=\"symbol\"><cgreen></tagset>"
                            "<tagset name=\"example\"><i></tagset>"
                            "<tagset name=\"range\"><cgreen></tagset>";

// Expected right after the children's help, and absent when there is none: of the five assembly
// cases, just the two with children's text contain it.
const std::string Hint =
    "<p/><p><i><cgreen>Move mouse cursor on a control and press F1 to get detailed info about it. If the F1 key is "
    "captured by another application, try using Ctrl+F1, Shift+F1 or another combination.</cgreen></i></p>";
// This heading appears when the control's own text is joined by children's help or by usage. The
// text alone, or children's help alone, goes without it.
const std::string MeaningHeading = "<center invert=1 singleline=1><l2>Control meaning</l2></center>";
// The row and cell opened at the end stay open here. The test that builds the usage text closes
// them after its last list item.
const std::string UsageHeading =
    "<center invert=1 singleline=1><l2>General control usage</l2></center><tr><td><justify></justify>";

// The list lives in a function so that RecordError, a plain function without captures, can reach
// it. It outlives a single test, so the fixture's SetUp empties it.
std::vector<std::string>& Errors()
{
    static std::vector<std::string> errors;
    return errors;
}
// Takes the place of the error dialog while a ContextHelp test runs. Just the message is kept, and
// the other arguments are ignored.
void RecordError(const KString& message, int32_t, KControl*, const KString&) { Errors().push_back(message.ToUTF8()); }

// A control with a help description of our choosing.
class Helped : public KControl
{
public:
    // The info pointer is stored, not the text, so the string must outlive the control; the tests
    // pass literals. It must not be null, since GetHelpText reads its first character.
    Helped(KControl* parent, const char* id, const char* info, bool usage = false)
        : KControl(parent, KString(id)), info_(info), usage_(usage)
    {
    }
    void GetHelpText(KXMLItem* element) override
    {
        // With an empty text the attribute is left out altogether, which is how the tests make a
        // control that has no help of its own.
        if (info_[0] != 0)
            element->SetAttribute("info", KString(info_));
        if (usage_)
            KAddControlClassHelp(element, "Knob", "Turns.", {"Drag.", "Wheel."});
    }

private:
    const char* info_;
    bool usage_;
};

// The flag is an output of the page maker, handed through by reference. Callers give it a starting
// value opposite to the one they expect.
std::string Page(const KXMLItem& description, const char* children, bool& hasContent)
{
    return KMakeContextHelpPage(description, KString(children), hasContent).ToUTF8();
}

// The plain case: with neither children nor usage the info text follows the tag sets directly,
// without a heading.
TEST(ContextHelpPage, StartsWithTheNineTagSetsInOrder)
{
    EXPECT_EQ(KHelpTagSets().ToUTF8(), TagSets);
    KXMLItem description("help");
    description.SetAttribute("info", KString("<name>Gain</name> sets the gain."));
    bool hasContent = false;
    EXPECT_EQ(Page(description, "", hasContent), TagSets + "<justify><s/></justify><name>Gain</name> sets the gain.");
    EXPECT_TRUE(hasContent);
}

TEST(ContextHelpPage, AssemblesMeaningChildrenAndUsageInOrder)
{
    struct Case
    {
        const char* info;
        const char* children;
        bool usage;
        bool content;
        // Holds what follows the tag sets; the comparison below adds them in front. An empty
        // string therefore means a page of tag sets and nothing else.
        std::string expected;
    };
    // Built from the same description and two lines that the loop passes to KAddControlClassHelp:
    // the description comes first, then one list item for Drag. and one for Wheel.
    const std::string usage = UsageHeading + "Turns.<li>Drag.</li><li>Wheel.</li></td></tr>";
    // The paragraph break before the usage part is a separator. The second case has usage alone
    // and no break, the third puts one between Info. and the usage, and the last puts it after the
    // hint.
    const Case cases[] = {
        {"", "", false, false, ""},
        {"", "", true, true, usage},
        {"Info.", "", true, true, MeaningHeading + "<justify><s/></justify>Info.<p/>" + usage},
        {"", "<justify><s/></justify>Kid.", false, true, "<justify><s/></justify>Kid." + Hint},
        {"Info.", "<justify><s/></justify>Kid.", true, true,
         MeaningHeading + "<justify><s/></justify>Info.<justify><s/></justify>Kid." + Hint + "<p/>" + usage},
    };
    for (const Case& c : cases)
    {
        KXMLItem description("help");
        if (c.info[0] != 0)
            description.SetAttribute("info", KString(c.info));
        if (c.usage)
            KAddControlClassHelp(&description, "Knob", "Turns.", {"Drag.", "Wheel."});
        // Starts as the opposite of the expected value, so a page maker that leaves the flag
        // untouched fails in both directions.
        bool hasContent = !c.content;
        EXPECT_EQ(Page(description, c.children, hasContent), TagSets + c.expected) << c.info << "|" << c.children;
        EXPECT_EQ(hasContent, c.content) << c.info << "|" << c.children;
    }
}

TEST(ContextHelpPage, PageNamesLoseTheMakersNameAndCannotLeaveTheirFolder)
{
    // The maker's name goes, in either case, when a blank follows it, even at the end of a longer
    // word: the third row joins My and Knob. Without the blank it stays, as in the fourth. Slashes
    // and pairs of dots vanish, so a/../b becomes ab, and a name with nothing left becomes
    // control.
    const std::pair<const char*, const char*> cases[] = {
        {"Kelvane Equalizer", "Equalizer"},
        {"KELVANE kelvane Gain", "Gain"},
        {"MyKelvane Knob", "MyKnob"},
        {"KelvaneX", "KelvaneX"},
        {"a/../b", "ab"},
        {"....x", "x"},
        {"", "control"},
        {"Kelvane ", "control"},
        {"../..", "control"},
    };
    for (const auto& [id, expected] : cases)
        EXPECT_EQ(KDocumentationPageName(KString(id)).ToUTF8(), expected) << id;
}

// A stand-in for the desktop's opener, first on PATH: it writes its arguments, one a line, after
// their count.
class StandInOpener
{
public:
    // Must be built before the call that opens a page, because it works through the environment of
    // this process, which the opener inherits.
    StandInOpener()
    {
        const std::string script = folder / "xdg-open";
        // The script writes to args.tmp and then renames it. Arguments waits for the name args, so
        // it can't read a half-written list. The temporary stream is closed at the end of the
        // statement, so the script is complete before it is made executable.
        std::ofstream(script) << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \"" +
                                     (folder / "args.tmp") + "\" && mv \"" + (folder / "args.tmp") + "\" \"" +
                                     (folder / "args") + "\"\n";
        chmod(script.c_str(), 0755);
        const char* path = getenv("PATH");
        oldPath = path != nullptr ? path : "";
        // The old PATH stays behind the folder, since the script itself still has to find mv.
        setenv("PATH", (folder.Path() + ":" + oldPath).c_str(), 1);
        const char* over = getenv("KORVANTA_OPEN_COMMAND");
        if (over != nullptr)
        {
            oldOver = over;
            // A value set outside the tests would otherwise reach the code under test. The
            // destructor puts it back.
            unsetenv("KORVANTA_OPEN_COMMAND");
        }
    }
    ~StandInOpener()
    {
        setenv("PATH", oldPath.c_str(), 1);
        if (!oldOver.empty())
            setenv("KORVANTA_OPEN_COMMAND", oldOver.c_str(), 1);
    }
    // The arguments the opener got; the opener runs detached, so this waits (boundedly) for it.
    std::vector<std::string> Arguments()
    {
        // At most 1000 rounds of 10 ms, so about ten seconds. After that the code goes on without
        // the file.
        for (int i = 0; i < 1000 && !KOS::FileExists(folder / "args"); ++i)
        {
            struct timespec pause = {0, 10 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
        std::vector<std::string> lines;
        // If the file never came, the stream fails to open, the loop reads nothing and the result
        // is empty. The callers' size check then reports it.
        std::ifstream in(folder / "args");
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    // Members are built before the constructor's body runs, so the folder is there when the script
    // is written into it.
    KTestFiles::TestFolder folder;
    std::string oldPath, oldOver;
};

class ContextHelp : public KTestWidgets::Fixture
{
protected:
    void SetUp() override
    {
        KTestWidgets::Fixture::SetUp();
        Errors().clear();
        // The handler that was set before is kept, and TearDown installs it again, so that
        // RecordError doesn't stay behind for other tests.
        previous = KSetErrorDialogHandler(&RecordError);
        script = std::make_unique<KTestModal::Script>(system, headless);
        window = Window(160, 120);
        script->SetAnchor(window);
        // One millisecond past the quiet time. Run ends with the same step, so the next request
        // begins under the same conditions.
        Advance(KWindows::QuietMilliseconds + 1);
    }
    void TearDown() override
    {
        // The script was given the fixture's system and headless, so it goes before the base class
        // takes its own things down.
        script.reset();
        KSetErrorDialogHandler(previous);
        KTestWidgets::Fixture::TearDown();
    }

    // Finds the help window by its id among the shown root windows and gives null when there is
    // none. The page with help and the page that says there is none both carry this id, so the
    // tests tell them apart by the Generate button.
    static KControl* HelpWindow()
    {
        for (KControl* root : KGetWindows()->GetRootWindows())
            if (root->GetId() == KString("help") && root->GetShownFlag())
                return root;
        return nullptr;
    }
    // Searches depth first, a child before that child's own children, and returns null when
    // nothing matches.
    static KButton* FindButton(KControl* parent, const char* id)
    {
        for (int32_t i = 0; i < parent->GetChildCount(); ++i)
        {
            KControl* child = parent->GetChild(i);
            // The first child with this id settles the search below this parent. If it isn't a
            // KButton the cast gives null, so ids are taken to be unique within the window.
            if (child->GetId() == KString(id))
                return dynamic_cast<KButton*>(child);
            if (KButton* inner = FindButton(child, id))
                return inner;
        }
        return nullptr;
    }

    // The fields start false and are set from inside the script's step. When no help window opens
    // they stay false, which is what the tests for a silent request check.
    struct Seen
    {
        bool window = false;
        bool generate = false;
        bool ok = false;
    };
    // Runs the help request; the help window (when one opens) is looked at and closed.
    Seen Run(int32_t flag, KControl* control)
    {
        return Run([&] { KShowContextHelp(flag, control); });
    }
    Seen Run(const std::function<void()>& request)
    {
        Seen seen;
        // Started before the request, because the step has to look at the window while the request
        // is still running. The second function closes a help window that is still up, and the
        // third tells whether one is there.
        script->Start(
            {[&] {
                KControl* help = HelpWindow();
                seen.window = help != nullptr;
                // Leaves before the button searches, which would use the null pointer.
                if (help == nullptr)
                    return;
                KButton* button = FindButton(help, "Generate");
                seen.generate = button != nullptr;
                seen.ok = FindButton(help, "okbutton") != nullptr;
                // The close is posted, not carried out here, so the window is still whole until
                // this step has returned.
                headless->PostMessage(system->GetHandle(help), KWin::WM_CLOSE, 0, 0);
            }},
            [this] {
                if (KControl* help = HelpWindow())
                    headless->PostMessage(system->GetHandle(help), KWin::WM_CLOSE, 0, 0);
            },
            [] { return HelpWindow() != nullptr; });
        request();
        // The step refers to the local result, so the script is stopped before this function
        // returns.
        script->Stop();
        Pump();
        Advance(KWindows::QuietMilliseconds + 1);
        return seen;
    }

    KWindow* window = nullptr;
    std::unique_ptr<KTestModal::Script> script;
    KErrorDialogHandler previous = nullptr;
};

// The same control without help is asked for with three flags. Just flag 1 opens a window, and
// that window has the ok button but no Generate button.
TEST_F(ContextHelp, TheSorryPageShowsOnlyWithFlagOne)
{
    KControl* bare = new Helped(window, "bare", "");
    Seen none = Run(0, bare);
    EXPECT_FALSE(none.window);
    Seen plain = Run(1, bare);
    EXPECT_TRUE(plain.window);
    EXPECT_FALSE(plain.generate);
    EXPECT_TRUE(plain.ok);
    Seen other = Run(2, bare);
    EXPECT_FALSE(other.window);
}

// Once the editors' help is installed, F1 (mode 0) and a caption's Help button (mode 1, and a
// styled caption's button through the documentation generator's entry) reach the context help.
TEST_F(ContextHelp, InstalledHelpServesF1AndTheCaptionsHelpButton)
{
    // Setting null returns the handler in use, so both can be restored at the end, and the
    // installation below starts with neither set.
    const KHelpRequestHandler oldRequest = KSetHelpRequestHandler(nullptr);
    const KCaptionHelpHandler oldCaption = KSetCaptionHelpHandler(nullptr);
    KInstallContextHelp();
    KControl* bare = new Helped(window, "plain", "");
    KControl* gain = new Helped(window, "gain", "<name>Gain</name> sets the gain.");

    Seen f1Bare = Run([&] { bare->ShowHelp(0, bare); });
    EXPECT_FALSE(f1Bare.window) << "F1 over a control without help shows nothing";
    Seen f1Gain = Run([&] { gain->ShowHelp(0, gain); });
    EXPECT_TRUE(f1Gain.window);
    EXPECT_TRUE(f1Gain.generate) << "the context help viewer, not the plain page";
    // The window has no help of its own, so the button leads to the page without Generate, the
    // same result as flag 1 on a bare control.
    Seen button = Run([&] { KRunCaptionHelp(window); });
    EXPECT_TRUE(button.window) << "the Help button says there is no help";
    EXPECT_FALSE(button.generate);
    EXPECT_FALSE(KDocumentationWriter::GetOutputFolder().IsEmpty());

    // The checks above are EXPECTs, which don't leave the test, so the handlers are restored after
    // a failed check as well.
    KSetHelpRequestHandler(oldRequest);
    KSetCaptionHelpHandler(oldCaption);
}

TEST_F(ContextHelp, AControlWithHelpGetsTheWindowWithViewInWebBrowser)
{
    KControl* gain = new Helped(window, "gain", "<name>Gain</name> sets the gain.");
    // The flag matters just for controls without help; with help, both values lead to the same
    // window.
    for (int32_t flag : {0, 1})
    {
        Seen seen = Run(flag, gain);
        EXPECT_TRUE(seen.window) << flag;
        EXPECT_TRUE(seen.generate) << flag;
        EXPECT_TRUE(seen.ok) << flag;
    }
    // Usage lines alone are help too.
    Seen usage = Run(0, new Helped(window, "knob", "", true));
    EXPECT_TRUE(usage.window);
}

TEST_F(ContextHelp, ViewInWebBrowserWritesThePageAndHandsItsPathToTheOpener)
{
    KTestHome::PrivateHome home(KTestHome::MadeAll);
    StandInOpener opener;
    // The maker's name stands in the id twice, in two spellings. Both go, and Gain Knob remains as
    // the name of the folder and of the file.
    KControl* subject = new Helped(window, "Kelvane Gain kelvane Knob", "<name>Gain</name> sets the gain.");
    subject->SetSizeFields(40, 20);
    const std::string page = KViewDocumentationInBrowser(subject).ToUTF8();
    // The text after the assertion is evaluated just when it fails, so front isn't called on an
    // empty list.
    ASSERT_TRUE(Errors().empty()) << Errors().front();
    const std::string expected =
        home.Config() + "/Kelvane/KOrvanta/Documentations/Gain Knob/Gain Knob_documentation.htm";
    EXPECT_EQ(page, expected);
    ASSERT_TRUE(KOS::FileExists(expected));
    const std::vector<std::string> args = opener.Arguments();
    // The first line is the count of arguments, the second the path. The path contains a blank in
    // Gain Knob, so a count of 1 also shows that it arrived in one piece.
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0], "1");
    EXPECT_EQ(args[1], expected);

    // The page reads as XHTML after its first line and documents the control.
    const std::string text = KTestFiles::ReadText(expected);
    KXMLItem root;
    // The first line is cut off before parsing. If there were no line break, find would give npos,
    // adding 1 would wrap to 0, and the whole text would be parsed.
    ASSERT_TRUE(KTestXML::ParseText(root, text.substr(text.find('\n') + 1)));
    EXPECT_EQ(root.GetName().ToUTF8(), "html");
    // The heading is the name marked in the help text, Gain, and not the page name Gain Knob.
    EXPECT_NE(text.find("<h2>Gain</h2>"), std::string::npos) << text;
    EXPECT_TRUE(KOS::FileExists(home.Config() + "/Kelvane/KOrvanta/Documentations/Gain Knob/images"));
}

TEST_F(ContextHelp, PressingViewInWebBrowserOpensTheSubjectsPage)
{
    KTestHome::PrivateHome home(KTestHome::MadeAll);
    StandInOpener opener;
    // The help comes from the parent: the page is the parent's.
    KControl* panel = new Helped(window, "Kelvane Panel", "<name>Panel</name> holds knobs.");
    panel->SetSizeFields(60, 40);
    KControl* knob = new Helped(panel, "knob", "");
    knob->SetUseParentHelpFlag(true);
    // Both start at -1, so the later check for at least 0 also shows that the script's step ran
    // and found the two buttons.
    int32_t generateX = -1, okX = -1;
    script->Start(
        {[&] {
            KControl* help = HelpWindow();
            KButton* generate = help != nullptr ? FindButton(help, "Generate") : nullptr;
            KButton* ok = help != nullptr ? FindButton(help, "okbutton") : nullptr;
            if (generate == nullptr || ok == nullptr)
                return;
            // The checks come after the request has ended, so the positions are copied while the
            // window is up.
            generateX = generate->GetWindowPositionX();
            okX = ok->GetWindowPositionX();
            // The button's own click, as a press and release over it would give.
            generate->Clicked(1, 1);
        }},
        [this] {
            if (KControl* help = HelpWindow())
                headless->PostMessage(system->GetHandle(help), KWin::WM_CLOSE, 0, 0);
        },
        [] { return HelpWindow() != nullptr; });
    KShowContextHelp(0, knob);
    script->Stop();
    Pump();
    ASSERT_TRUE(Errors().empty()) << Errors().front();
    // The extra button comes first in the row.
    EXPECT_GE(generateX, 0);
    EXPECT_LT(generateX, okX);
    const std::string expected = home.Config() + "/Kelvane/KOrvanta/Documentations/Panel/Panel_documentation.htm";
    EXPECT_TRUE(KOS::FileExists(expected));
    const std::vector<std::string> args = opener.Arguments();
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[1], expected);
}

TEST_F(ContextHelp, AFolderThatCannotBeMadeIsReportedAndNothingIsOpened)
{
    KTestHome::PrivateHome home(KTestHome::MadeAll);
    StandInOpener opener;
    // A file where the documentation folder should be.
    KOS::CreateDirectory(home.Config() + "/Kelvane");
    KOS::CreateDirectory(home.Config() + "/Kelvane/KOrvanta");
    // A plain file holds the name, so no folder can be made there. Its two parents are made one
    // after the other, as the file needs them.
    std::ofstream(home.Config() + "/Kelvane/KOrvanta/Documentations") << "in the way";
    KControl* subject = new Helped(window, "gain", "<name>Gain</name> x.");
    // Failure shows in two ways: an empty path as the result and exactly one recorded message.
    EXPECT_TRUE(KViewDocumentationInBrowser(subject).IsEmpty());
    ASSERT_EQ(Errors().size(), 1u);
    Errors().clear();
}

}  // namespace

namespace
{

// A control whose help is one "info" text and one usage line of its own, so that the walk's
// order shows in the description.
class Layered : public KControl
{
public:
    Layered(KControl* parent, const char* id, const char* line) : KControl(parent, KString(id)), line_(line) {}
    // Each call appends one item, so the items in the description tell which controls were visited
    // and in what order.
    void GetHelpText(KXMLItem* element) override
    {
        element->SetAttribute("info", KString(line_));
        element->AddSubItem(KString("controlitem"))->SetText(KString(line_));
    }

private:
    const char* line_;
};

// Ends every item with a semicolon, the last one included, so two visits read as inner;middle; in
// the expected texts.
std::string Lines(const KXMLItem& description)
{
    std::string text;
    for (int32_t i = 0; i < description.GetSubItemCount(); ++i)
        text += description.GetSubItemAt(i)->GetText().ToUTF8() + ";";
    return text;
}

class ContextHelpWalk : public KTestWidgets::Fixture
{
};

TEST_F(ContextHelpWalk, ParentHelpIsTakenWhileTheOptionHoldsAndStopsAtTheRoot)
{
    KWindow* window = Window(100, 80);
    auto* outer = new Layered(window, "outer", "outer");
    auto* middle = new Layered(outer, "middle", "middle");
    auto* inner = new Layered(middle, "inner", "inner");
    struct Case
    {
        bool innerUses, middleUses, outerUses;
        KControl* subject;
        const char* lines;
    };
    // The subject is the last control the walk reached. In the second row inner passes on to
    // middle, which doesn't, so the result is middle with two lines. In the fourth, inner itself
    // doesn't pass on, and the flags above it have no effect.
    const Case cases[] = {
        {false, false, false, inner, "inner;"},
        {true, false, false, middle, "inner;middle;"},
        {true, true, false, outer, "inner;middle;outer;"},
        {false, true, true, inner, "inner;"},
        // The root window ends the walk even when the last control asks for its parent's help.
        {true, true, true, window, "inner;middle;outer;"},
    };
    for (const Case& c : cases)
    {
        // The controls are shared by the rows, so all three flags are written for each one.
        inner->SetUseParentHelpFlag(c.innerUses);
        middle->SetUseParentHelpFlag(c.middleUses);
        outer->SetUseParentHelpFlag(c.outerUses);
        KXMLItem description("help");
        KControl* subject = KCollectContextHelp(inner, description);
        EXPECT_EQ(subject, c.subject) << c.lines;
        // The window may add items of its own after the three expected ones, so this row checks
        // just the beginning: rfind from position 0 gives 0 when the text starts with the expected
        // lines.
        if (subject != window)
            EXPECT_EQ(Lines(description), c.lines);
        else
            EXPECT_EQ(Lines(description).rfind(c.lines, 0), 0u) << Lines(description);
    }
}

}  // namespace

namespace
{

class ChildrenHelp : public KTestWidgets::Fixture
{
};

TEST_F(ChildrenHelp, ListsEnabledCaptionButtonsAndVisibleChildrenThroughContainers)
{
    KWindow* window = Window(100, 80);
    auto* panel = new Helped(window, "panel", "Panel.");
    auto* button = new KCaptionButton(KString("lock"), KContentDataRef::FromText("L"), false);
    button->SetHelp(KString("Lock."));
    button->SetFlag(KCaptionButton::FlagEnabled, true);
    panel->AddCaptionButton(button);
    auto* disabled = new KCaptionButton(KString("off"), KContentDataRef::FromText("O"), false);
    disabled->SetHelp(KString("Off."));
    // Its help text is set like that of the other button, so being disabled is what keeps Off. out
    // of the list.
    disabled->SetFlag(KCaptionButton::FlagEnabled, false);
    panel->AddCaptionButton(disabled);
    new Helped(panel, "a", "A.");
    auto* hidden = new Helped(panel, "h", "Hidden.");
    hidden->SetVisibleFlag(false);
    // A container without help of its own passes its children's on.
    auto* box = new Helped(panel, "box", "");
    new Helped(box, "b", "B.");

    // The option is still off, so the result is empty although several children have help.
    EXPECT_TRUE(KGetChildrenHelp(panel).IsEmpty());
    KSetListsChildrenHelp(panel, true);
    // Caption buttons come first, then the children in the order they were made. The panel's own
    // text isn't part of the list, and B. comes through the box, which adds nothing itself.
    EXPECT_EQ(KGetChildrenHelp(panel).ToUTF8(),
              "<justify><s/></justify>Lock.<justify><s/></justify>A.<justify><s/></justify>B.");
    KSetListsChildrenHelp(panel, false);
    EXPECT_TRUE(KGetChildrenHelp(panel).IsEmpty());
}

}  // namespace
