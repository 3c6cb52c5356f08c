// The documentation page: its fixed head, well-formed XHTML after the first line, the picture
// names, the images folder that only the writer's own runs empty, and the per-type section.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/KTestFiles.h"
#include "common/KTestModalScript.h"
#include "common/KTestWidgetWindow.h"
#include "common/KTestXML.h"
#include "graphics/KBitmap.h"
#include "io/KMemoryStream.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSFiles.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KControlHelp.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/editors/KDocumentationWriter.h"

namespace
{

// The error handler is a plain function without any state of its own, so the messages go into this
// static list. It lasts beyond a single test and has to be cleared in SetUp.
std::vector<std::string>& Errors()
{
    static std::vector<std::string> errors;
    return errors;
}

// Only the message is kept, and no dialog opens that would stop the test.
void RecordError(const KString& message, int32_t, KControl*, const KString&) { Errors().push_back(message.ToUTF8()); }

// A control with a help description of our choosing.
class Documented : public KControl
{
public:
    // The texts are kept as pointers and not copied, so callers pass string literals or other
    // strings that outlive the control.
    Documented(KControl* parent, const char* id, const char* info, const char* typeName = nullptr)
        : KControl(parent, KString(id)), info_(info), typeName_(typeName)
    {
    }
    void GetHelpText(KXMLItem* element) override
    {
        // An empty text leaves the attribute out altogether, which makes the control count as
        // undocumented.
        if (info_ != nullptr && info_[0] != 0)
            element->SetAttribute("info", KString(info_));
        // With a type name the control also describes its class. The second line contains a tag,
        // so the writer has markup to deal with there too.
        if (typeName_ != nullptr)
            KAddControlClassHelp(element, typeName_, "What a knob does.", {"Drag it.", "Wheel <control>it</control>."});
    }

private:
    const char* info_;
    const char* typeName_;
};

// Splits at line feeds and keeps empty lines in between, but a final line feed starts no further
// line: "a\nb\n" gives a and b. There the last search starts at the end of the text, finds nothing
// and adds nothing.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t from = 0;
    while (from <= text.size())
    {
        const size_t end = text.find('\n', from);
        if (end == std::string::npos)
        {
            if (from < text.size())
                lines.push_back(text.substr(from));
            break;
        }
        lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

// The search goes on one character after each hit, so overlapping matches count as well: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class DocumentationPage : public KTestWidgets::Fixture
{
protected:
    void SetUp() override
    {
        KTestWidgets::Fixture::SetUp();
        // The list is static, so messages of an earlier test would otherwise be counted here.
        Errors().clear();
        // The handler is global to the program. The previous one is kept and put back in TearDown,
        // so that other tests get their own behavior back.
        previous = KSetErrorDialogHandler(&RecordError);
        window = Window(120, 90);
    }
    void TearDown() override
    {
        KSetErrorDialogHandler(previous);
        KTestWidgets::Fixture::TearDown();
    }

    KControl* Place(KControl* control, int32_t x, int32_t y, int32_t w, int32_t h)
    {
        // Coordinates count from the window and not from the parent: a child at 52, 6 in a parent
        // at 50, 4 lies two pixels inside it. The control is returned so that the call can wrap
        // its creation.
        control->SetSizeFields(w, h);
        control->SetWindowPosition(x, y);
        return control;
    }

    std::string Write(const std::string& page, KControl* control = nullptr)
    {
        // Writes the page for the test window unless another control is given, and returns the
        // file's text. Any recorded error fails the test here, so a test that expects an error has
        // to call WritePage itself.
        KDocumentationWriter::WritePage(control != nullptr ? control : window, KString::FromUTF8(page));
        EXPECT_TRUE(Errors().empty()) << (Errors().empty() ? "" : Errors().front());
        return KTestFiles::ReadText(page);
    }

    KTestFiles::TestFolder folder;
    KWindow* window = nullptr;
    KErrorDialogHandler previous = nullptr;
};

TEST_F(DocumentationPage, StartsWithTheFixedHeadAndParsesAsXhtmlFromTheSecondLine)
{
    // The help text opens a paragraph and never closes it. The page is parsed as XML further down,
    // so the writer has to make well-formed markup out of this.
    Place(new Documented(window, "gain", "<name>Gain knob</name> sets the <value>gain</value>.<p>More."), 4, 4, 30, 20);
    const std::string text = Write(folder / "page.htm");
    const std::vector<std::string> lines = Lines(text);
    // The lines are read by index below, up to lines[7], so a page that is too short must stop the
    // test here.
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[0], "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">");
    // An XML declaration is allowed only at the very start of a document, and here it stands on
    // the second line. That is why the parser is given the text after the first line feed.
    EXPECT_EQ(lines[1], "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><html xmlns=\"http://www.w3.org/1999/xhtml\">");
    EXPECT_EQ(lines[2], "<head>");
    EXPECT_EQ(lines[3].rfind("<title>", 0), 0u);
    // Eight is the length of the closing title tag, so this compares the end of the line.
    EXPECT_EQ(lines[3].substr(lines[3].size() - 8), "</title>");
    EXPECT_EQ(lines[5], "<link rel=\"stylesheet\" href=\"styles.css\" type=\"text/css\" />");
    EXPECT_EQ(lines[6], "</head>");
    EXPECT_EQ(lines[7], "<body>");
    EXPECT_EQ(lines.back(), "</html>");
    EXPECT_NE(text.find("<br /><h1>Control specification</h1><br />"), std::string::npos);

    // Everything after the DOCTYPE line is one XML document with the html root.
    const std::string body = text.substr(text.find('\n') + 1);
    KXMLItem root;
    ASSERT_TRUE(KTestXML::ParseText(root, body)) << body;
    EXPECT_EQ(root.GetName().ToUTF8(), "html");
    // The control's block: its heading, its picture and its converted text.
    EXPECT_NE(body.find("<h2>Gain knob</h2>\n<img src=\"images/widgets_gain.png\" align=\"center\" />"),
              std::string::npos)
        << body;
    // The name element has become the heading, and nothing of the raw tag may be left in the page.
    EXPECT_EQ(body.find("<name>"), std::string::npos);
}

TEST_F(DocumentationPage, PicturesOfOneIdPathAreNamedPlainThenZeroThenOne)
{
    KControl* controls[3];
    // The controls start at 4, 34 and 64 and are 24 wide, so they stand side by side without
    // overlapping and all fit into the window of 120. They share one id on purpose.
    for (int i = 0; i < 3; ++i)
        controls[i] = Place(new Documented(window, "knob", "<name>Knob</name> turns."), 4 + 30 * i, 10, 24, 16);
    const std::string text = Write(folder / "page.htm");
    for (const char* name : {"widgets_knob.png", "widgets_knob0.png", "widgets_knob1.png"})
    {
        EXPECT_TRUE(KOS::FileExists(folder / ("images/" + std::string(name)))) << name;
        // Each name must stand in the page exactly once, so the three controls do not share a
        // picture.
        EXPECT_EQ(Count(text, std::string("images/") + name + "\""), 1u) << name;
    }
    // Three controls use up the plain name, 0 and 1, so no file 2 may appear.
    EXPECT_FALSE(KOS::FileExists(folder / "images/widgets_knob2.png"));
    // Each picture is the control's own rectangle of the window as it was shown.
    const char* names[] = {"widgets_knob.png", "widgets_knob0.png", "widgets_knob1.png"};
    for (int i = 0; i < 3; ++i)
    {
        KBitmap saved;
        saved.LoadPNGFile(KString::FromUTF8(folder / ("images/" + std::string(names[i]))));
        KBitmap shown = Picture(controls[i]);
        ASSERT_EQ(saved.GetWidth(), 24);
        ASSERT_EQ(saved.GetHeight(), 16);
        ASSERT_EQ(shown.GetWidth(), 24);
        // Compares 24 * 16 pixels of 4 bytes, 1536 bytes in all. The picture must match exactly.
        EXPECT_EQ(std::memcmp(saved.GetPixels(), shown.GetPixels(), 24 * 16 * 4), 0) << names[i];
    }
}

TEST_F(DocumentationPage, AnImagesFolderOfTheUsersSurvivesAndItsFilesAreNotOverwritten)
{
    // The folder is made by the test and has no marker file, which is how the writer can tell it
    // from one of its own.
    ASSERT_TRUE(KOS::CreateDirectory(folder / "images"));
    KTestFiles::WriteText(folder / "images/holiday.jpg", "mine");
    KTestFiles::WriteText(folder / "images/widgets_knob.png", "also mine");
    Place(new Documented(window, "knob", "<name>Knob</name> turns."), 4, 10, 24, 16);
    // The plain name is taken by the user's file, so run 0 writes knob0. Nothing is emptied in
    // between, so run 1 finds that name taken too and writes knob1.
    for (int run = 0; run < 2; ++run)
    {
        const std::string text = Write(folder / "page.htm");
        EXPECT_EQ(KTestFiles::ReadText(folder / "images/holiday.jpg"), "mine") << run;
        EXPECT_EQ(KTestFiles::ReadText(folder / "images/widgets_knob.png"), "also mine") << run;
        EXPECT_NE(text.find("images/widgets_knob" + std::to_string(run) + ".png"), std::string::npos) << run;
        // The marker must not be put into a folder the writer did not make, or the next run would
        // empty it and the user's files would be gone.
        EXPECT_FALSE(KOS::FileExists(folder / ("images/" + std::string(KDocumentationWriter::ImagesMarkerFile))));
    }
}

TEST_F(DocumentationPage, TheWritersOwnImagesFolderIsEmptiedOnEveryRun)
{
    Place(new Documented(window, "knob", "<name>Knob</name> turns."), 4, 10, 24, 16);
    Write(folder / "page.htm");
    // The first run made the folder and left its marker there. This is what allows the second run
    // to empty it.
    ASSERT_TRUE(KOS::FileExists(folder / ("images/" + std::string(KDocumentationWriter::ImagesMarkerFile))));
    KTestFiles::WriteText(folder / "images/stale.png", "old");
    const std::string text = Write(folder / "page.htm");
    EXPECT_FALSE(KOS::FileExists(folder / "images/stale.png"));
    // The run starts from an empty folder, so the plain name is free again.
    EXPECT_NE(text.find("images/widgets_knob.png"), std::string::npos);
    EXPECT_FALSE(KOS::FileExists(folder / "images/widgets_knob0.png"));
}

TEST_F(DocumentationPage, HiddenSubtreesAndUndocumentedControlsAreLeftOutButTheirChildrenStay)
{
    KControl* hidden = Place(new Documented(window, "hidden", "<name>Hidden panel</name> x."), 4, 4, 40, 30);
    Place(new Documented(hidden, "inner", "<name>Inner knob</name> y."), 6, 6, 20, 20);
    // The mark on the panel takes out everything below it as well, so inner is missing from the
    // page although it has help of its own.
    KDocumentationWriter::SetDocumented(hidden, false);
    // Not a window, panel or control, and without help: no block, but its child is written.
    KControl* plain = Place(new Documented(window, "plain", ""), 50, 4, 60, 40);
    // With the type changed and no help text, nothing about this control calls for a block.
    plain->SetControlType(KControlTypeStatic);
    Place(new Documented(plain, "child", "<name>Child knob</name> z."), 52, 6, 20, 20);
    const std::string text = Write(folder / "page.htm");
    EXPECT_EQ(text.find("Hidden panel"), std::string::npos);
    EXPECT_EQ(text.find("Inner knob"), std::string::npos);
    EXPECT_NE(text.find("Child knob"), std::string::npos);
    EXPECT_EQ(text.find("widgets_plain.png"), std::string::npos);
    // The parent has no block of its own, but its id remains part of the child's picture name.
    EXPECT_NE(text.find("widgets_plain_child.png"), std::string::npos);
}

TEST_F(DocumentationPage, HeadingsFollowTheControlsKindAndSizeAndIconTagsBecomePictures)
{
    struct Case
    {
        int32_t type;
        int32_t w, h;
        const char* info;
        const char* expected;
    };
    // The first two cases differ in size: a control of 20 by 12 gets a large heading with its
    // picture below, one of 7 by 7 a small heading with the picture inside it. The third has the
    // size of the first but is a button, so its kind alone gives the small heading. Its picture
    // takes the place of the icon tag in the name.
    const Case cases[] = {
        {KControlTypeControl, 20, 12, "<name>Big</name> a.",
         "\n\n<h2>Big</h2>\n<img src=\"images/widgets_c.png\" align=\"center\" />\n\n<p>\n"},
        {KControlTypeControl, 7, 7, "<name>Tiny</name> a.",
         "\n\n<h3><img src=\"images/widgets_c.png\" />\nTiny</h3>\n<p>\n"},
        {KControlTypeButton, 20, 12, "<name><img icon=ok> button</name> b <img icon=x>.",
         "\n\n<h3><img src=\"images/widgets_c.png\" /> button</h3>\n<p>\n"},
    };
    for (const Case& c : cases)
    {
        KControl* control = Place(new Documented(window, "c", c.info), 4, 4, c.w, c.h);
        control->SetControlType(c.type);
        // Each case writes into a folder of its own, so the picture gets the plain name
        // widgets_c.png every time.
        KTestFiles::TestFolder out;
        const std::string text = Write(out / "page.htm");
        EXPECT_NE(text.find(c.expected), std::string::npos) << c.info << "\n" << text;
        EXPECT_EQ(text.find("<img icon"), std::string::npos) << c.info;
        // The control is removed before the next case, because two with the same id would give the
        // second a numbered picture name.
        delete control;
    }
}

TEST_F(DocumentationPage, OneTypeBlockPerTypeNameOnAMainWindowAndNoneOnADialog)
{
    // The first two type names differ only in case and must share one block. It is headed by the
    // spelling met first, and its picture shows the first control, a.
    Place(new Documented(window, "a", "<name>A</name> a.", "Knob"), 4, 4, 20, 20);
    Place(new Documented(window, "b", "<name>B</name> b.", "KNOB"), 30, 4, 20, 20);
    Place(new Documented(window, "c", "<name>C</name> c.", "Edit"), 60, 4, 20, 20);
    const std::string text = Write(folder / "page.htm");
    EXPECT_EQ(Count(text, "<h2>Knob</h2>"), 1u);
    EXPECT_EQ(Count(text, "<h2>KNOB</h2>"), 0u);
    EXPECT_EQ(Count(text, "<h2>Edit</h2>"), 1u);
    EXPECT_NE(text.find("<img src=\"images/controls/widgets_a.png\" align=\"center\" />"), std::string::npos);
    EXPECT_NE(text.find("<div class=\"controltypeinfo\">What a knob does.</div>"), std::string::npos);
    EXPECT_NE(text.find("<ul><li>Drag it.</li>\n"), std::string::npos);
    EXPECT_TRUE(KOS::FileExists(folder / "images/controls/widgets_a.png"));

    // The same controls in a window opened over another: no "Control specification" section.
    auto* dialog = new KWindow(window, KString("dialog"), KString(), 0);
    Place(new Documented(dialog, "a", "<name>A</name> a.", "Knob"), 4, 4, 20, 20);
    // A separate folder, so that the type pictures of the first page cannot be mistaken for output
    // of this one.
    KTestFiles::TestFolder other;
    const std::string dialogText = Write(other / "page.htm", dialog);
    EXPECT_EQ(dialogText.find("Control specification"), std::string::npos);
    EXPECT_EQ(dialogText.find("<h2>Knob</h2>"), std::string::npos);
    // Without the section not even the folder for the type pictures is made.
    EXPECT_FALSE(KOS::FileExists(other / "images/controls"));
    delete dialog;
}

TEST_F(DocumentationPage, CaptionButtonsWithHelpGetBlocksOfTheirOwn)
{
    KControl* panel = Place(new Documented(window, "panel", "<name>Panel</name> p."), 4, 4, 80, 60);
    // The panel gets a caption, the place where its caption buttons are shown.
    panel->SetCaption(KString("Panel"));
    auto* shown = new KCaptionButton(KString("lock"), KContentDataRef::FromText("L"), false);
    shown->SetHelp(KString("<name>Lock button</name> locks."));
    // The two buttons are alike, both with help. Only this flag differs, so it decides which of
    // them gets a block.
    shown->SetFlag(KCaptionButton::FlagShown, true);
    panel->AddCaptionButton(shown);
    auto* hiddenButton = new KCaptionButton(KString("gone"), KContentDataRef::FromText("G"), false);
    hiddenButton->SetHelp(KString("<name>Gone button</name> hidden."));
    hiddenButton->SetFlag(KCaptionButton::FlagShown, false);
    panel->AddCaptionButton(hiddenButton);
    const std::string text = Write(folder / "page.htm");
    // The button's id is added to the id path of its panel, and its heading has the small form
    // with the picture inside.
    EXPECT_NE(text.find("\n\n<h3><img src=\"images/widgets_panel_lock.png\" />\nLock button</h3>\n<p>\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(KOS::FileExists(folder / "images/widgets_panel_lock.png"));
    EXPECT_EQ(text.find("Gone button"), std::string::npos);
}

TEST_F(DocumentationPage, AFailureIsShownAndTheRunEnds)
{
    // WritePage is called directly, because Write would take the expected error for a failure. The
    // folder in the path does not exist, so the page file cannot be made.
    KDocumentationWriter::WritePage(window, KString::FromUTF8(folder / "missing/folder/page.htm"));
    // Exactly one message: the run stops at the first failure and does not go on to report
    // follow-up errors.
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("could not be created"), std::string::npos) << Errors()[0];
    Errors().clear();
}

TEST_F(DocumentationPage, TheTypeMapKeepsBucketOrderAndIgnoresCase)
{
    KDocumentationWriter::TypeMap map;
    map.Insert(KString("Knob"), KString("1"));
    // This name equals the first except for case. It adds no entry and does not replace the value
    // "1" either, so the count below is 2.
    map.Insert(KString("kNOB"), KString("2"));
    map.Insert(KString("Edit"), KString("3"));
    EXPECT_EQ(map.Count(), 2);
    EXPECT_TRUE(map.Contains(KString("KNOB")));
    const auto entries = map.Entries();
    ASSERT_EQ(entries.size(), 2u);
    // The low five bits of the hash, which ignores case, give one of 32 buckets. Entries must come
    // in rising bucket order. Equal numbers are allowed, since two names can fall into one bucket.
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_LE(entries[i - 1].first.HashNoCase() & 31, entries[i].first.HashNoCase() & 31);
    for (const auto& entry : entries)
        if (entry.first == KString("Knob"))
        {
            EXPECT_EQ(entry.second.ToUTF8(), "1");
        }
}

}  // namespace

namespace
{

// Clicks the help tool with different modifier keys and looks at which window comes up. The file
// dialog is modal and would block the test, so a script has to be ready to cancel it.
class GenerateDocumentation : public KTestWidgets::Fixture
{
protected:
    void SetUp() override
    {
        KTestWidgets::Fixture::SetUp();
        script = std::make_unique<KTestModal::Script>(system, headless);
        window = Window(120, 90);
        script->SetAnchor(window);
        // The clock is moved past the quiet time here and again at the end of each Run, so that
        // every click starts from the same state.
        Advance(KWindows::QuietMilliseconds + 1);
    }
    void TearDown() override
    {
        // The script was built on the base's objects, so it goes before them.
        script.reset();
        KTestWidgets::Fixture::TearDown();
    }
    static KControl* Shown(const char* id)
    {
        // Looks for a root window by its id. One that exists but is hidden does not count.
        for (KControl* root : KGetWindows()->GetRootWindows())
            if (root->GetId() == KString(id) && root->GetShownFlag())
                return root;
        return nullptr;
    }
    // Clicks the tool with the modifiers held; whether the file dialog opened (it is cancelled).
    bool Run(unsigned modifiers)
    {
        // Stays false unless a modal loop opens and the script's step runs inside it.
        bool dialog = false;
        // The keys are set and the messages handled before the click, so that the tool already
        // finds the modifiers held.
        SetModifiers(modifiers);
        Pump();
        script->Start(
            {[&] { dialog = Shown("generatedocumentation") != nullptr; }},
            [this] {
                // Closing the dialog cancels it, so no page is written. If it never opened, there
                // is nothing to do.
                if (KControl* d = Shown("generatedocumentation"))
                    headless->PostMessage(system->GetHandle(d), KWin::WM_CLOSE, 0, 0);
            },
            [] { return Shown("generatedocumentation") != nullptr; });
        // With the file dialog this call returns only after the script has closed it, so the
        // script must be running by now.
        KGenerateDocumentation(window);
        // After a click that opened no dialog the script still has its step waiting. It is stopped
        // so that the step cannot run in a later modal loop.
        script->Stop();
        // The keys are released again, so that the next call starts with none held.
        SetModifiers(KTestWidgets::NoModifiers);
        Pump();
        Advance(KWindows::QuietMilliseconds + 1);
        return dialog;
    }

    KWindow* window = nullptr;
    std::unique_ptr<KTestModal::Script> script;
};

TEST_F(GenerateDocumentation, OnlyCtrlAltAndShiftTogetherAskForAPageOtherClicksShowTheHelp)
{
    using namespace KTestWidgets;
    // No key at all and each pair of two: every pair lacks exactly one of the three keys, so all
    // three are shown to be needed.
    for (unsigned modifiers :
         {unsigned(NoModifiers), unsigned(Ctrl | Alt), unsigned(Ctrl | Shift), unsigned(Alt | Shift)})
    {
        EXPECT_FALSE(Run(modifiers)) << modifiers;
        EXPECT_NE(Shown(KControlHelpWindowId), nullptr) << modifiers;
    }
    // The full combination comes last and is the one case where the file dialog must open.
    EXPECT_TRUE(Run(Ctrl | Alt | Shift));
}

}  // namespace
