// The clipboard manager over an object of the test's own: its buttons with both groups, what a
// failing store routine leaves behind, the file seam of "load" and "save", and a manager without
// an owner.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/KTestText.h"
#include "core/KEventProcessor.h"
#include "core/KException.h"
#include "io/KClipboard.h"
#include "platform/os/KOSClipboard.h"
#include "ui/controls/KClipboardManager.h"
#include "ui/window/style/KStyleNames.h"

namespace
{
using KTestText::U8;

// An object with one text; its load fails on an element that has a "fail" attribute, after it
// changed its text (so a manager that went on would show the change).
struct Note : KObject
{
    // One routine serves both directions, and IsStoring() picks the branch. The storing branch
    // throws before it sets the attribute, so a failed store leaves the element without the text.
    void Store(KXMLStorage& storage)
    {
        KXMLItem* item = storage.GetCurrentItem();
        if (storage.IsStoring())
        {
            if (failStore)
                KRaise(KString("store failed"));
            item->SetAttribute("text", text);
            return;
        }
        // An element without the attribute gives an empty text and no error.
        text = item->GetAttributeOrDefault("text", KString());
        // Counted before the fail check, so a load that ran and then threw shows as 1, while data
        // refused before it reached the object leaves 0.
        ++loads;
        if (item->FindAttribute("fail") >= 0)
            KRaise(KString("load failed"));
    }
    KString text;
    int loads = 0;
    bool failStore = false;
};

using Manager = KClipboardManagerT<Note>;

struct ChangeLog : KEventTarget
{
    void On(KOnNotifyParams* params) { senders.push_back(params->sender); }
    std::vector<KObject*> senders;
};

// The file dialog's stand-in: records the requests and answers as told.
struct FileDialog
{
    // Static, because the handler is installed as a plain function pointer; it reaches the
    // fixture's dialog through current, which SetUp sets before a test can install it.
    static bool Handle(KClipboardManagerFileRequest& request)
    {
        FileDialog& d = *current;
        // The stored request is a copy, but its element still points at the manager's item. The
        // tests therefore read only the plain fields from the list and take the content from
        // saved.
        d.requests.push_back(request);
        if (request.save)
        {
            d.saved = std::make_unique<KXMLItem>();
            d.saved->Assign(*request.element);
        }
        else if (d.file != nullptr)
            request.element->Assign(*d.file);
        // The element is already filled when a load is refused, so with answer false the manager
        // holds new data that it must drop.
        return d.answer;
    }
    static inline FileDialog* current = nullptr;
    std::vector<KClipboardManagerFileRequest> requests;
    std::unique_ptr<KXMLItem> saved;
    std::unique_ptr<KXMLItem> file;
    bool answer = true;
};

class ClipboardManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets an empty clipboard inside the process and never touches the desktop's;
        // the backend found here goes back in TearDown.
        previousClipboard = KOS::SetClipboardBackend(&clipboard);
        owner = std::make_unique<KControl>(nullptr, KString("owner"));
        owner->CreateTreeLock();
        // The first name does several jobs in the tests below: it is the clipboard format's name,
        // the name of the stored element and, with "io" appended, the dialog's name.
        manager.Configure(&note, KString("TestNote"), KString("Test notes"), "tnote;txt", KString("Open a note"),
                          KString("Keep the note"), true);
        manager.OnChange().AddHandler(&changes, &ChangeLog::On);
        FileDialog::current = &dialog;
    }
    void TearDown() override
    {
        // The handler is shared by the whole process, so it is taken out before the next test.
        // Events still waiting are then run while the note, the manager and the log exist, and the
        // backend is swapped back before the clipboard member is destroyed.
        KSetClipboardManagerFileHandler(nullptr);
        KGetEventProcessor()->ProcessEvents();
        KOS::SetClipboardBackend(previousClipboard);
    }
    // Runs the button's command by its name and then delivers what it posted. When the command
    // throws, the second step is skipped, so tests that expect an exception call ProcessEvents
    // themselves.
    void Run(const char* button)
    {
        ASSERT_TRUE(KCaptionButton::Run(owner.get(), KString(button))) << button;
        KGetEventProcessor()->ProcessEvents();
    }

    KOS::InProcessClipboard clipboard;
    KOS::ClipboardBackend* previousClipboard = nullptr;
    std::unique_ptr<KControl> owner;
    Note note;
    // Declared after the note and the owner, hence destroyed before both of them.
    Manager manager;
    ChangeLog changes;
    FileDialog dialog;
};

}  // namespace

TEST_F(ClipboardManager, AFreshManagerHoldsNothing)
{
    Manager fresh;
    EXPECT_EQ(fresh.GetObject(), nullptr);
    EXPECT_EQ(fresh.GetOwner(), nullptr);
    EXPECT_EQ(fresh.GetFormat(), 0u);
    EXPECT_TRUE(fresh.GetName().IsEmpty());
    EXPECT_EQ(fresh.GetCopyButton(), nullptr);
    EXPECT_EQ(fresh.GetSaveButton(), nullptr);
    // Without an object the commands do nothing, and register nothing.
    fresh.OnCopyClicked(nullptr);
    // The calls pass nullptr for the notification, so the handlers have to work without a sender.
    fresh.OnPasteClicked(nullptr);
    EXPECT_EQ(fresh.GetFormat(), 0u);
}

TEST_F(ClipboardManager, BothGroupsGiveFourButtonsAndTheLastIsMarked)
{
    manager.AddCaptionButtons(owner.get(), true, true);
    ASSERT_EQ(owner->GetCaptionButtons().Count(), 4);
    const struct
    {
        const char* name;
        int32_t icon;
        KCaptionButton* button;
    } expected[] = {{"copy", KStdIconClipboardCopy, manager.GetCopyButton()},
                    {"paste", KStdIconClipboardPaste, manager.GetPasteButton()},
                    {"load", KStdIconLoad, manager.GetLoadButton()},
                    {"save", KStdIconSave, manager.GetSaveButton()}};
    for (int i = 0; i < 4; ++i)
    {
        KCaptionButton* b = owner->GetCaptionButtons()[i];
        // Comparing pointers ties each getter to its place in the caption, so a swapped pair of
        // getters fails even if names and icons are right.
        EXPECT_EQ(b, expected[i].button);
        EXPECT_EQ(b->GetName(), KString(expected[i].name));
        EXPECT_EQ(b->GetContent()->pictureNumber, expected[i].icon);
        EXPECT_FALSE(b->Switches());
        // Checks both sides: the mark is on button 3 and is absent from 0, 1 and 2.
        EXPECT_EQ(b->GetFlag(KCaptionButton::FlagLast), i == 3) << expected[i].name;
    }

    // Load and save only.
    auto other = std::make_unique<KControl>(nullptr, KString("other"));
    // This manager is never configured: making buttons needs only the owner control, not an
    // object.
    Manager files;
    files.AddCaptionButtons(other.get(), false, true);
    ASSERT_EQ(other->GetCaptionButtons().Count(), 2);
    EXPECT_EQ(files.GetCopyButton(), nullptr);
    EXPECT_TRUE(other->GetCaptionButtons()[1]->GetFlag(KCaptionButton::FlagLast));
}

TEST_F(ClipboardManager, CopyAndPasteCarryTheObjectUnderItsName)
{
    manager.AddCaptionButtons(owner.get(), true, false);
    note.text = KString::FromUTF8("Grüße");
    Run("copy");
    // Registering the same name again gives the same number, which is how the test finds the
    // format the copy used.
    EXPECT_EQ(manager.GetFormat(), KRegisterClipboardFormat(KString("TestNote")));
    KXMLItem held;
    ASSERT_TRUE(KClipboardGetXML(manager.GetFormat(), held));
    EXPECT_EQ(held.GetName(), KString("TestNote"));
    EXPECT_EQ(U8(held.GetAttributeOrDefault("text", KString())), "Grüße");
    EXPECT_TRUE(changes.senders.empty());

    // Overwritten first, so that the old text can only come back through the clipboard.
    note.text = KString("changed");
    Run("paste");
    EXPECT_EQ(U8(note.text), "Grüße");
    ASSERT_EQ(changes.senders.size(), 1u);
    // The notification names the edited object as its sender, not the manager.
    EXPECT_EQ(changes.senders[0], &note);
}

TEST_F(ClipboardManager, AFailingStoreRoutineLeavesNoTraceButItsOwn)
{
    manager.AddCaptionButtons(owner.get(), true, false);
    // A copy that fails leaves the clipboard as it was.
    KClipboardPutText(KString("kept"));
    // The note throws inside Store, before any data exists to put, so the text placed above has to
    // survive.
    note.failStore = true;
    EXPECT_THROW(Run("copy"), KException);
    KGetEventProcessor()->ProcessEvents();
    EXPECT_EQ(U8(KClipboardGetText()), "kept");
    note.failStore = false;

    // A paste whose load fails posts nothing.
    const std::string xml = "<TestNote text=\"half\" fail=\"1\"/>";
    // The bytes are put directly, since the note itself never writes a "fail" attribute. Loading
    // them sets the text to "half", counts one load and then throws.
    KClipboardPutData(KRegisterClipboardFormat(KString("TestNote")),
                      KByteBufferRef::Copy(xml.data(), int32_t(xml.size())));
    EXPECT_THROW(Run("paste"), KException);
    KGetEventProcessor()->ProcessEvents();
    // One load proves that the data did reach the object, so the missing notification is due to
    // the exception and not to an earlier refusal.
    EXPECT_EQ(note.loads, 1);
    EXPECT_TRUE(changes.senders.empty());
}

TEST_F(ClipboardManager, SaveAndLoadGoThroughTheInstalledFileHandler)
{
    manager.AddCaptionButtons(owner.get(), false, true);
    note.text = KString("to file");
    // Without a handler the buttons do nothing.
    Run("save");
    Run("load");
    EXPECT_TRUE(dialog.requests.empty());
    EXPECT_TRUE(changes.senders.empty());

    // The setter returns the handler it replaces; nullptr confirms that the two runs above had
    // none.
    EXPECT_EQ(KSetClipboardManagerFileHandler(&FileDialog::Handle), nullptr);
    Run("save");
    ASSERT_EQ(dialog.requests.size(), 1u);
    // A reference into the vector: the next request may move the elements, so it is not used after
    // the load below.
    const KClipboardManagerFileRequest& save = dialog.requests[0];
    EXPECT_TRUE(save.save);
    EXPECT_EQ(save.owner, owner.get());
    EXPECT_EQ(save.dialogName, KString("TestNoteio"));
    EXPECT_EQ(save.fileTypeName, KString("Test notes"));
    EXPECT_STREQ(save.extensions, "tnote;txt");
    EXPECT_EQ(save.title, KString("Keep the note"));
    ASSERT_NE(dialog.saved, nullptr);
    EXPECT_EQ(dialog.saved->GetName(), KString("TestNote"));
    EXPECT_EQ(U8(dialog.saved->GetAttributeOrDefault("text", KString())), "to file");
    EXPECT_EQ(manager.GetFormat(), 0u) << "files need no clipboard format";
    EXPECT_TRUE(changes.senders.empty());

    // A cancelled load changes nothing.
    dialog.file = std::make_unique<KXMLItem>(KString("anything"));
    // The element is called "anything" and not "TestNote"; the later load accepts it, so the name
    // is not checked for files.
    dialog.file->SetAttribute("text", KString("from file"));
    dialog.answer = false;
    Run("load");
    EXPECT_EQ(U8(note.text), "to file");
    EXPECT_TRUE(changes.senders.empty());

    dialog.answer = true;
    Run("load");
    // Three in all: the save, the cancelled load and this load, which is therefore number 2.
    ASSERT_EQ(dialog.requests.size(), 3u);
    EXPECT_FALSE(dialog.requests[2].save);
    EXPECT_EQ(dialog.requests[2].title, KString("Open a note"));
    EXPECT_EQ(U8(note.text), "from file");
    ASSERT_EQ(changes.senders.size(), 1u);
    EXPECT_EQ(changes.senders[0], &note);
}

TEST_F(ClipboardManager, AManagerWithoutOwnerStillCopiesAndPastes)
{
    note.text = KString("alone");
    manager.OnCopyClicked(nullptr);
    note.text = KString();
    manager.OnPasteClicked(nullptr);
    // The change is posted and not sent at once, so it arrives only when the events are run.
    KGetEventProcessor()->ProcessEvents();
    EXPECT_EQ(U8(note.text), "alone");
    EXPECT_EQ(changes.senders.size(), 1u);
}

TEST_F(ClipboardManager, TheDataLimitIsTheManagers)
{
    manager.AddCaptionButtons(owner.get(), true, false);
    const std::string xml = "<TestNote text=\"" + std::string(300, 'z') + "\"/>";
    KClipboardPutData(KRegisterClipboardFormat(KString("TestNote")),
                      KByteBufferRef::Copy(xml.data(), int32_t(xml.size())));
    // The document has 16 bytes before the text, 300 letters and 3 bytes after it, 319 in all. A
    // limit of 318 refuses it and 319 takes it, so the limit itself is still allowed.
    manager.SetMaxDataSize(int64_t(xml.size()) - 1);
    EXPECT_THROW(Run("paste"), KException);
    KGetEventProcessor()->ProcessEvents();
    // The refusal comes before Store is called, so the note is untouched.
    EXPECT_EQ(note.loads, 0);
    manager.SetMaxDataSize(int64_t(xml.size()));
    Run("paste");
    EXPECT_EQ(note.text.Length(), 300);
}

namespace
{

// CreateButtons, the band settings window's name: each choice of groups, in the caption's order,
// with the group mark on the last button made.
TEST(ClipboardManagerButtons, EachChoiceOfGroupsMakesItsButtonsAndMarksTheLast)
{
    struct Case
    {
        bool copyAndPaste;
        bool loadAndSave;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {true, false, {"copy", "paste"}},
        {false, true, {"load", "save"}},
        {true, true, {"copy", "paste", "load", "save"}},
        {false, false, {}},
    };
    for (const Case& c : cases)
    {
        auto control = std::make_unique<KControl>(nullptr, KString("band"));
        Manager manager;
        manager.CreateButtons(control.get(), c.copyAndPaste, c.loadAndSave);
        const auto& buttons = control->GetCaptionButtons();
        ASSERT_EQ(buttons.Count(), int32_t(c.names.size()));
        for (int32_t i = 0; i < buttons.Count(); ++i)
        {
            EXPECT_EQ(buttons[i]->GetName().ToUTF8(), c.names[size_t(i)]);
            // With neither group the count is 0 and the loop does not run, so no button is
            // expected to carry the mark.
            EXPECT_EQ(buttons[i]->GetFlag(KCaptionButton::FlagLast), i == buttons.Count() - 1) << c.names[size_t(i)];
        }
        // The getters of a group that was not asked for stay null.
        EXPECT_EQ(manager.GetPasteButton() != nullptr, c.copyAndPaste);
        EXPECT_EQ(manager.GetSaveButton() != nullptr, c.loadAndSave);
    }
}

}  // namespace
