// The base style's configuration window (run by KBaseStyle::Configure over the textured style,
// which is a base style too): its controls and its style definition files through the file
// dialog.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <string>

#include "common/KTestFiles.h"
#include "io/KFile.h"
#include "ui/styleconfiguration/KStyleConfigurationTestSupport.h"
#include "ui/window/style/KStyleSources.h"

namespace
{

using namespace KStyleConfigurationTests;

// Drives the window that loads and saves a style's definition file, using scripted steps. A test
// builds a list of steps and RunBase hands them to the fixture's RunWindow, which opens the window
// modally, so the steps run while Configure has not yet returned. Steps store what they see in
// locals of the test, which are checked once the window has closed. ChooseFile and Then assemble
// step lists from smaller ones. The order of steps matters: each wait for a dialog or message must
// come before the step that uses it.
class BaseConfiguration : public Fixture
{
protected:
    // The qualified call skips virtual dispatch, so the base version of Configure runs even though
    // the object is a textured style. RunWindow returns only after the command has finished, so
    // the step list may write to the caller's locals by reference and the result is set by the
    // time it is returned.
    bool RunBase(std::vector<std::function<void()>> steps)
    {
        bool changed = false;
        RunWindow([&] { changed = textured->KBaseStyle::Configure(main); }, std::move(steps));
        return changed;
    }
    // The steps that choose the file of that name in the dialog's root folder and press its OK.
    std::vector<std::function<void()>> ChooseFile(const char* name)
    {
        // The dialog opens some time after the click that asks for it, and its list fills after
        // the path is set, so both are awaited. The name is kept as a bare pointer and must
        // outlive the steps; the callers pass string literals. A failed ASSERT inside a step
        // leaves that step only, and the following steps still run.
        return {Await([] { return OpenDialog() != nullptr; }),
                [this] { ASSERT_TRUE(OpenDialog()->SetPath(KRoot(), false)); },
                Await([] { return OpenDialog()->GetSelector()->GetFileList()->GetItemCount() > 0; }),
                [this, name] {
                    KFileListBox* list = OpenDialog()->GetSelector()->GetFileList();
                    std::string rows;
                    // The rows are joined only for the failure message, so that a missing file can
                    // be told from a list showing another folder.
                    for (const std::string& row : KFileDialogTests::Rows(list))
                        rows += row + " ";
                    EXPECT_TRUE(ClickRow(list, name)) << name << " among " << rows;
                },
                Pause(),
                [this] { ClickCentre(OpenDialog()->GetOkButton()); }};
    }
    static std::vector<std::function<void()>> Then(std::vector<std::function<void()>> first,
                                                   const std::vector<std::function<void()>>& more)
    {
        // The first list is taken by value, so a caller can move its own list in and assign the
        // result back to it.
        first.insert(first.end(), more.begin(), more.end());
        return first;
    }
};

TEST_F(BaseConfiguration, ShowsTheColoursAndTheDefinitionButtons)
{
    // Expectations inside a step count for nothing if the step never runs. The flag is set after
    // the window was found, so the check at the end fails when the step was skipped or stopped
    // early.
    bool checked = false;
    RunBase({[&] {
                 KBaseStyleConfiguration* window = Configuration();
                 ASSERT_NE(window, nullptr);
                 checked = true;
                 // The object is a textured style, so this shows that the base window was opened
                 // and not the textured one. The missing "styles" and "size" controls below
                 // confirm it, since those belong to the textured window.
                 EXPECT_EQ(dynamic_cast<KTexturedStyleConfiguration*>(window), nullptr);
                 EXPECT_EQ(window->GetId(), KString("KBaseStyleConfiguration"));
                 EXPECT_EQ(window->GetCaption(), KString("Style configuration"));
                 for (const char* id : {"loaddef", "savedef", "ok", "cancel", "maincoloreditor0", "maincoloreditor3",
                                        "maincoloreditor2Label"})
                     EXPECT_NE(Find(window, id), nullptr) << id;
                 EXPECT_EQ(Find(window, "styles"), nullptr);
                 EXPECT_EQ(Find(window, "size"), nullptr);
             },
             ClickId("ok")});
    EXPECT_TRUE(checked);
}

// A file that is no style pack shows the error and changes nothing; a good one replaces the
// style's resources.
TEST_F(BaseConfiguration, LoadingADefinitionReplacesTheResourcesOrShowsTheError)
{
    KTestFiles::WriteText(Root() + "/broken.krf", "this is not a resource pack");
    // The length is given because the text holds zero bytes: without it the string would end at
    // the first one and the file would have a single byte instead of eight.
    KTestFiles::WriteText(Root() + "/truncated.krf", std::string("\x10\x00\x00\x00\xff\xff\x00\x00", 8));
    WritePack(Root() + "/good.krf", "good");
    const struct
    {
        const char* file;
        bool loads;
    } cases[] = {{"broken.krf", false}, {"truncated.krf", false}, {"good.krf", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        KResourcePack* before = textured->GetResources();
        const std::string settings = SettingsText(*SettingsOf(*textured));
        std::string shown, markerAfter;
        KResourcePack* after = nullptr;
        std::vector<std::function<void()>> steps = Then({ClickId("loaddef")}, ChooseFile(c.file));
        // A rejected file brings up a message that must be read and answered before the script can
        // reach the window again. An accepted one shows none, so waiting for a message there would
        // never end; the closing of the dialog is awaited instead.
        if (!c.loads)
            steps =
                Then(std::move(steps), {AwaitMessage(), [&] { shown = MessageText(); }, Answer(0), AwaitNoMessage()});
        else
            steps.push_back(Await([] { return OpenDialog() == nullptr; }));
        // The state is read while the configuration window is still open, so the result is that of
        // the load and not of the later click on "ok".
        steps.push_back([&] {
            after = textured->GetResources();
            markerAfter = Marker();
            EXPECT_NE(Configuration(), nullptr) << "the window stays open";
        });
        steps.push_back(ClickId("ok"));
        const bool changed = RunBase(std::move(steps));
        if (c.loads)
        {
            EXPECT_TRUE(shown.empty()) << shown;
            EXPECT_NE(after, before);
            EXPECT_EQ(markerAfter, "good");
            EXPECT_TRUE(changed);
        }
        else
        {
            EXPECT_EQ(shown, "Error loading specified style definition.");
            EXPECT_EQ(after, before) << "the resources stay";
            EXPECT_EQ(markerAfter, "<none>");
            EXPECT_EQ(SettingsText(*SettingsOf(*textured)), settings);
            EXPECT_FALSE(changed);
        }
    }
}

// Only the file dialog is cancelled; the configuration window itself is closed with "ok". A change
// reported here could therefore come only from the dialog.
TEST_F(BaseConfiguration, CancellingTheDialogChangesNothing)
{
    KResourcePack* before = textured->GetResources();
    const bool changed = RunBase({ClickId("loaddef"), Await([] { return OpenDialog() != nullptr; }),
                                  [this] { ClickCentre(OpenDialog()->GetCancelButton()); },
                                  Await([] { return OpenDialog() == nullptr; }), ClickId("ok")});
    EXPECT_FALSE(changed);
    EXPECT_EQ(textured->GetResources(), before);
}

// Saving writes the current pack, with the main colours the window has put into the definition,
// under the typed name with the extension added once.
TEST_F(BaseConfiguration, SavingWritesTheCurrentDefinition)
{
    // The colour is set on the style and then applied, which puts it into the definition that is
    // saved. The number has its alpha byte first and the text has it last, so 0xFF0000FF is
    // expected as "0000FFFF" in the saved file.
    textured->SetMainColor(3, 0xFF0000FFu);
    bool accepted = false;
    KApplyStyleMainColors(windows.get(), *textured, accepted);
    for (const char* typed : {"saved", "again.krf"})
    {
        SCOPED_TRACE(typed);
        // "saved" gains the extension and "again.krf" keeps the one it has. The later check for
        // name plus ".krf" would find "again.krf.krf" if the extension were added without looking.
        const std::string name = std::string(typed) == "saved" ? "saved.krf" : "again.krf";
        RunBase({ClickId("savedef"), Await([] { return OpenDialog() != nullptr; }),
                 [this] { ASSERT_TRUE(OpenDialog()->SetPath(KRoot(), false)); }, Pause(),
                 [this, typed] {
                     // A name remembered from the round before goes first.
                     OpenDialog()->GetFileNameEdit()->SetText(KString());
                     ClickCentre(OpenDialog()->GetFileNameEdit());
                     const std::string text(typed);
                     // Each char is widened to one UTF-16 unit, which is right for plain ASCII
                     // names such as these.
                     Type(std::u16string(text.begin(), text.end()));
                 },
                 [this] { ClickCentre(OpenDialog()->GetOkButton()); }, Await([] { return OpenDialog() == nullptr; }),
                 ClickId("ok")});
        ASSERT_TRUE(KOS::FileExists(Root() + "/" + name)) << name;
        EXPECT_FALSE(KOS::FileExists(Root() + "/" + name + ".krf")) << "the extension once";
        KResourcePack saved;
        // Reading the file back into a fresh pack shows that it is complete enough to load and
        // that the colour came from the disk, not from the live style.
        saved.LoadFile(K(Root() + "/" + name));
        EXPECT_EQ(Attribute(saved.GetTable(), "maincolor3"), "0000FFFF");
    }
}

// A definition that cannot be written whole (the disk takes only a few kilobytes) shows the
// error over the window, which stays open, and leaves no file behind.
TEST_F(BaseConfiguration, AFailedSaveShowsTheErrorAndLeavesNoFile)
{
    struct sigaction ignore = {};
    struct sigaction saved = {};
    // Writing past the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write fails with an error instead, and the save can report it.
    ignore.sa_handler = SIG_IGN;
    rlimit limit = {}, savedLimit = {};
    getrlimit(RLIMIT_FSIZE, &savedLimit);
    limit.rlim_cur = 4096;
    // The hard limit stays as it was, because a process without privileges cannot raise it again
    // once lowered.
    limit.rlim_max = savedLimit.rlim_max;
    std::string shown;
    bool openAfter = false;
    RunBase({ClickId("savedef"), Await([] { return OpenDialog() != nullptr; }),
             [this] { ASSERT_TRUE(OpenDialog()->SetPath(KRoot(), false)); }, Pause(),
             [this] {
                 OpenDialog()->GetFileNameEdit()->SetText(KString());
                 ClickCentre(OpenDialog()->GetFileNameEdit());
                 Type(u"full");
             },
             [&] {
                 // The limit holds for the whole process, so it is set just before the click on OK
                 // and lifted as soon as the message is up. Files written earlier or later are not
                 // affected.
                 sigaction(SIGXFSZ, &ignore, &saved);
                 setrlimit(RLIMIT_FSIZE, &limit);
                 ClickCentre(OpenDialog()->GetOkButton());
             },
             AwaitMessage(),
             [&] {
                 setrlimit(RLIMIT_FSIZE, &savedLimit);
                 sigaction(SIGXFSZ, &saved, nullptr);
                 shown = MessageText();
             },
             Answer(0), AwaitNoMessage(), [&] { openAfter = Configuration() != nullptr; }, ClickId("ok")});
    // Restored a second time in case the message step never ran; otherwise the small limit would
    // stay for the tests that follow. After a normal run this sets the same values again.
    setrlimit(RLIMIT_FSIZE, &savedLimit);
    sigaction(SIGXFSZ, &saved, nullptr);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // the message may go on after this sentence.
    EXPECT_EQ(shown.rfind("Error saving style definition.", 0), 0u) << "shown: " << shown;
    EXPECT_TRUE(openAfter);
    EXPECT_FALSE(KOS::FileExists(Root() + "/full.krf"));
}

}  // namespace
