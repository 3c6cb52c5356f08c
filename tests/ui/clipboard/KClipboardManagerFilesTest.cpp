// The clipboard managers' "load" and "save" through the file dialog, driven by posted input: a band
// saved and loaded into another is equal, the dialog's name, caption and filter, a save that fails
// half-way or before the dialog, damaged and oversized files, and Cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/KEventProcessor.h"
#include "equalizer/KEqualizerBandClipboard.h"
#include "platform/os/KOSFiles.h"
#include "ui/clipboard/KBandClipboardTestSupport.h"
#include "ui/filedialog/KFileDialogTestSupport.h"
#include "ui/lists/KClipboardManagerFiles.h"
#include "ui/lists/KFileFilter.h"

using namespace KFileDialogTests;

namespace
{
using Band = KEqualizerBand;
using KBandClipboardTest::Fields;
using KBandClipboardTest::Unusual;

// The equalizer's side of a load: what its change handler reaches, nothing more.
struct QuietEqualizer : KEqualizerBase
{
    void SendBandParameters(int32_t band, int32_t, int32_t) override { sent.push_back(band); }
    void UpdateGlobalFilters() override {}
    void RefreshBand(int32_t) override {}
    std::vector<int32_t> sent;
};

// An object whose element holds a nameless child, which the document writer refuses after it has
// begun writing the file; or whose store routine fails outright.
struct Unwritable : KObject
{
    void Store(KXMLStorage& storage)
    {
        if (failStore)
            KRaise(KString("store failed"));
        KXMLItem* item = storage.GetCurrentItem();
        item->SetAttribute("text", KString::FromUTF8(std::string(20000, 'w')));
        item->AddSubItem(KString());
    }
    bool failStore = false;
};

struct ChangeLog : KEventTarget
{
    void On(KOnNotifyParams* params) { senders.push_back(params->sender); }
    std::vector<KObject*> senders;
};

std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<KOS::DirEntry> entries;
    KOS::ListDirectory(folder, entries);
    std::vector<std::string> names;
    for (const KOS::DirEntry& e : entries)
        names.push_back(e.name);
    return names;
}

class ClipboardManagerFiles : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        KInstallClipboardManagerFiles();
        for (int32_t band : {2, 4, 5})
        {
            clipboards[band] = std::make_unique<KEqualizerBandClipboard>(equalizer, band);
            clipboards[band]->GetManager().AddCaptionButtons(main, false, true);
            clipboards[band]->GetManager().OnChange().AddHandler(&changes, &ChangeLog::On);
        }
    }
    void TearDown() override
    {
        KSetClipboardManagerFileHandler(nullptr);
        Pump();
        for (auto& c : clipboards)
            c.reset();
        Fixture::TearDown();
    }

    KEqualizerBandClipboardManager& Manager(int32_t band) { return clipboards[band]->GetManager(); }

    // The shared run, then the events the command posted.
    void RunCommand(const std::function<void()>& command, std::vector<std::function<void()>> steps)
    {
        Fixture::RunCommand(command, std::move(steps));
        KGetEventProcessor()->ProcessEvents();
        Pump();
    }

    // Steps that enter the test's folder in the open dialog.
    std::function<void()> EnterRoot()
    {
        return [this] { ASSERT_TRUE(OpenDialog()->SetPath(KRoot(), false)); };
    }
    // Steps that type a name into the save dialog and confirm it with Enter.
    std::vector<std::function<void()>> SaveAs(const std::u16string& name)
    {
        // The field starts with the name the dialog remembers from its last use.
        return {EnterRoot(), [this] { ClickCentre(OpenDialog()->GetFileNameEdit()); },
                [this] { OpenDialog()->GetFileNameEdit()->SetText(KString()); }, [this, name] { Type(name); },
                [this] { Key(KWin::VK_RETURN); }};
    }
    // Steps that click the file's row in the open dialog and press "ok".
    std::vector<std::function<void()>> Open(const char* name)
    {
        return {EnterRoot(), Await([this] { return OpenDialog()->GetSelector()->GetFileList()->GetItemCount() > 0; }),
                [this, name] { EXPECT_TRUE(ClickRow(OpenDialog()->GetSelector()->GetFileList(), name)) << name; },
                Pause(), [this] { ClickCentre(OpenDialog()->GetOkButton()); }};
    }
    // The next step waits for the error message (after another message closed).
    std::function<void()> AwaitError()
    {
        return Await([] { return MessageText().rfind("Error", 0) == 0; });
    }
    static std::vector<std::function<void()>> Then(std::vector<std::function<void()>> a,
                                                   const std::vector<std::function<void()>>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    QuietEqualizer equalizer;
    std::unique_ptr<KEqualizerBandClipboard> clipboards[8];
    ChangeLog changes;
};

}  // namespace

TEST_F(ClipboardManagerFiles, ABandSavedAndLoadedIntoAnotherIsEqual)
{
    equalizer.SetBand(2, Unusual());
    ASSERT_NE(Fields(equalizer.GetBand(5)), Fields(Unusual()));
    std::vector<std::string> expected = Entries(Root());
    expected.push_back("band.keqb");
    std::sort(expected.begin(), expected.end());

    RunCommand([&] { Manager(2).OnSaveClicked(nullptr); }, SaveAs(u"band"));
    const std::string file = Root() + "/band.keqb";
    ASSERT_TRUE(KOS::FileExists(file));
    const std::string text = KTestFiles::ReadText(file);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << text;
    EXPECT_NE(text.find("<EqBand "), std::string::npos) << text;
    EXPECT_TRUE(changes.senders.empty()) << "a save posts nothing";
    // Only the file itself is new: no temporary file stays beside it.
    EXPECT_EQ(Entries(Root()), expected);

    RunCommand([&] { Manager(5).OnLoadClicked(nullptr); }, Open("band.keqb"));
    EXPECT_EQ(Fields(equalizer.GetBand(5)), Fields(Unusual()));
    EXPECT_EQ(Fields(equalizer.GetBand(2)), Fields(Unusual()));
    ASSERT_EQ(changes.senders.size(), 1u);
    EXPECT_EQ(changes.senders[0], &clipboards[5]->GetItem());
    EXPECT_EQ(equalizer.sent, std::vector<int32_t>{5});
    EXPECT_EQ(OpenMessage(), nullptr);
}

TEST_F(ClipboardManagerFiles, TheDialogIsNamedAfterTheManagerAndOffersItsOneFileType)
{
    for (bool save : {true, false})
    {
        SCOPED_TRACE(save ? "save" : "load");
        std::string id, caption, filter;
        int32_t filters = 0;
        bool saveDialog = !save;
        RunCommand(
            [&] {
                if (save)
                    Manager(2).OnSaveClicked(nullptr);
                else
                    Manager(2).OnLoadClicked(nullptr);
            },
            {[&] {
                 KFileDialog* dialog = OpenDialog();
                 id = dialog->GetId().ToUTF8();
                 caption = dialog->GetCaption().ToUTF8();
                 filters = dialog->GetFilters() != nullptr ? dialog->GetFilters()->Count() : 0;
                 filter = dialog->GetFilterCaption(0).ToUTF8();
                 saveDialog = dialog->IsSaveDialog();
             },
             [&] { ClickCentre(OpenDialog()->GetCancelButton()); }});
        EXPECT_EQ(id, "EqBandio");
        EXPECT_EQ(caption, save ? "Save" : "Load") << "the band's titles are empty";
        EXPECT_EQ(filters, 1);
        EXPECT_EQ(filter, "Equalizer band (keqb)");
        EXPECT_EQ(saveDialog, save);
    }
}

TEST_F(ClipboardManagerFiles, CancelChangesNothing)
{
    equalizer.SetBand(4, Unusual());
    const std::vector<std::string> before = Entries(Root());
    // Cancel after a name was typed, and after a file was clicked.
    RunCommand([&] { Manager(4).OnSaveClicked(nullptr); },
               {EnterRoot(), [this] { ClickCentre(OpenDialog()->GetFileNameEdit()); }, [this] { Type(u"kept"); },
                Pause(), [this] { ClickCentre(OpenDialog()->GetCancelButton()); }});
    EXPECT_EQ(Entries(Root()), before);

    KTestFiles::WriteText(Root() + "/other.keqb", "<EqBand x=\"2.5\" y=\"3\"/>");
    RunCommand([&] { Manager(4).OnLoadClicked(nullptr); },
               {EnterRoot(), Await([this] { return OpenDialog()->GetSelector()->GetFileList()->GetItemCount() > 0; }),
                [this] { ClickRow(OpenDialog()->GetSelector()->GetFileList(), "other.keqb"); }, Pause(),
                [this] { ClickCentre(OpenDialog()->GetCancelButton()); }});
    EXPECT_EQ(Fields(equalizer.GetBand(4)), Fields(Unusual()));
    EXPECT_TRUE(changes.senders.empty());
    EXPECT_TRUE(equalizer.sent.empty());
    EXPECT_EQ(OpenMessage(), nullptr);
}

TEST_F(ClipboardManagerFiles, ADamagedFileIsReportedAndTheBandStays)
{
    const struct
    {
        const char* name;
        std::string content;
    } cases[] = {
        {"empty", ""},
        {"text", "just some words"},
        {"cut", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<EqBand x=\"2.5\" y=\"3\">\n\t<Harmonics Item0=\"0\">"},
        {"unclosed", "<EqBand x=\"2.5\" y=\"3\""},
        {"garbage", std::string("\x1f\x8b\x08\x00\xff\xfe<<>>&&", 12)},
        {"trailing", "<EqBand x=\"2.5\"/><EqBand x=\"1\"/>"},
        {"huge", "<EqBand x=\"2.5\" y=\"3\"/>" + std::string(size_t(KClipboardManagerFiles::MaxFileSize), ' ')},
    };
    equalizer.SetBand(4, Unusual());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(c.name) + ".keqb";
        KTestFiles::WriteText(Root() + "/" + file, c.content);
        std::string message;
        RunCommand([&] { Manager(4).OnLoadClicked(nullptr); },
                   Then(Open(file.c_str()), {AwaitMessage(), [&] { message = MessageText(); }, Answer(0)}));
        EXPECT_EQ(message, "Error loading file \"" + Root() + "/" + file + "\".");
        EXPECT_EQ(Fields(equalizer.GetBand(4)), Fields(Unusual()));
        EXPECT_TRUE(changes.senders.empty());
        EXPECT_TRUE(equalizer.sent.empty());
        EXPECT_EQ(KTestFiles::ReadText(Root() + "/" + file), c.content) << "a file that failed is never rewritten";
    }
}

TEST_F(ClipboardManagerFiles, ASaveThatFailsKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    Unwritable object;
    KClipboardManagerT<Unwritable> manager;
    manager.Configure(&object, KString("Unwritable"), KString("Unwritable things"), "keqb", KString(), KString(),
                      false);
    manager.AddCaptionButtons(main, false, true);
    const std::vector<std::string> before = Entries(Root());
    const std::string old = KTestFiles::ReadText(Root() + "/b.keqb");

    // The writer gives up after it began the temporary file.
    std::string message;
    RunCommand([&] { manager.OnSaveClicked(nullptr); },
               Then(SaveAs(u"b"), {AwaitMessage(), Answer(0) /* rewrite: Yes */, AwaitError(),
                                   [&] { message = MessageText(); }, Answer(0)}));
    EXPECT_EQ(message, "Error saving file \"" + Root() + "/b.keqb\".");
    EXPECT_EQ(KTestFiles::ReadText(Root() + "/b.keqb"), old);
    EXPECT_EQ(Entries(Root()), before);

    // A new file that fails is not made at all.
    message.clear();
    RunCommand([&] { manager.OnSaveClicked(nullptr); },
               Then(SaveAs(u"fresh"), {AwaitMessage(), [&] { message = MessageText(); }, Answer(0)}));
    EXPECT_EQ(message, "Error saving file \"" + Root() + "/fresh.keqb\".");
    EXPECT_EQ(Entries(Root()), before);

    // A store routine that fails stops the command before any dialog opens.
    object.failStore = true;
    bool dialogOpened = false;
    script->Start({[&] { dialogOpened = OpenDialog() != nullptr; }}, nullptr);
    EXPECT_THROW(manager.OnSaveClicked(nullptr), KException);
    Pump();
    EXPECT_FALSE(dialogOpened);
    EXPECT_EQ(KTestFiles::ReadText(Root() + "/b.keqb"), old);
    EXPECT_EQ(Entries(Root()), before);
}

TEST_F(ClipboardManagerFiles, TheFileFunctionsRefuseWhatTheyCannotUse)
{
    KXMLItem element(KString("EqBand"));
    element.SetAttribute("x", KString("2.5"));
    // A relative path would count from the current folder, which nothing here may use.
    EXPECT_THROW(KClipboardManagerFiles::SaveElement(KString("relative.keqb"), element), KException);
    EXPECT_THROW(KClipboardManagerFiles::SaveElement(KRoot() + KString("/missing/x.keqb"), element), KException);
    EXPECT_THROW(KClipboardManagerFiles::SaveElement(KRoot() + KString("/sub"), element), KException);
    EXPECT_TRUE(KOS::IsDirectory(Root() + "/sub"));

    KClipboardManagerFiles::SaveElement(KRoot() + KString("/ok.keqb"), element);
    KXMLItem read;
    KClipboardManagerFiles::LoadElement(KRoot() + KString("/ok.keqb"), read);
    EXPECT_EQ(read.GetName(), KString("EqBand"));
    EXPECT_EQ(read.GetAttributeOrDefault("x", KString()), KString("2.5"));

    // The bound is the caller's; what fails leaves the element as it was.
    const int64_t size = int64_t(KTestFiles::ReadText(Root() + "/ok.keqb").size());
    KXMLItem bounded(KString("before"));
    EXPECT_THROW(KClipboardManagerFiles::LoadElement(KRoot() + KString("/ok.keqb"), bounded, size - 1), KException);
    EXPECT_EQ(bounded.GetName(), KString("before"));
    KClipboardManagerFiles::LoadElement(KRoot() + KString("/ok.keqb"), bounded, size);
    EXPECT_EQ(bounded.GetName(), KString("EqBand"));
    EXPECT_THROW(KClipboardManagerFiles::LoadElement(KString("relative.keqb"), bounded), KException);
    EXPECT_THROW(KClipboardManagerFiles::LoadElement(KRoot() + KString("/nothing.keqb"), bounded), KException);
    EXPECT_THROW(KClipboardManagerFiles::LoadElement(KRoot() + KString("/sub"), bounded), KException);
}
