// The note forms: their captions, fields, labels and hints, the texts the getters hand over, the
// default button, and a window state that keeps none of what the user wrote.
#include <gtest/gtest.h>

#include <string>

#include "common/KTestXML.h"
#include "io/KXMLItem.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KControlContent.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KMultiLineEdit.h"
#include "ui/controls/KNoteWindow.h"
#include "ui/controls/KStatic.h"
#include "ui/prompts/KPromptsTestSupport.h"

namespace
{

using namespace KPromptsTest;

// The base fixture's SetUp makes `script` before `main`, and each test here builds its forms on
// the stack after that, so the forms are destroyed before TearDown resets the script.
class NoteWindows : public KPromptsTest::Fixture
{
protected:
    // The text of the label AddLabel made for the control.
    static std::string LabelOf(KControl* control)
    {
        auto* label = dynamic_cast<KControlContent*>(control->GetBuddyControl());
        return label != nullptr ? label->GetContent().GetText().ToUTF8() : std::string("<none>");
    }
};

TEST_F(NoteWindows, TheNoteFormHasItsFields)
{
    // Kept in a variable because the block itself, not just its text, is compared further down.
    const KContentDataRef info(KString("You can use this form to contact Kelvane directly."), 8);
    KNoteWindow window(main, KString("NoteWindow"), info);
    EXPECT_EQ(window.GetId().ToUTF8(), "NoteWindow");
    EXPECT_EQ(window.GetCaption().ToUTF8(), "Enter your note");
    EXPECT_EQ(window.GetOwnerWindow(), main);

    // ASSERT leaves the test on null, because the lines after it dereference the pointer; the same
    // holds for the other fields and the buttons.
    ASSERT_NE(window.GetInfo(), nullptr);
    EXPECT_EQ(Find(&window, "info"), window.GetInfo());
    EXPECT_TRUE(window.GetInfo()->GetContent().SameBlock(info));
    EXPECT_EQ(window.GetInfo()->GetLayoutRatioX(), 100);
    EXPECT_EQ(window.GetInfo()->GetLayoutRatioY(), 100);

    KEdit* email = window.GetEmailEdit();
    ASSERT_NE(email, nullptr);
    EXPECT_EQ(Find(&window, "email"), email);
    EXPECT_FALSE(email->IsMultiLine());
    EXPECT_EQ(LabelOf(email), "E-mail");
    EXPECT_EQ(Find(&window, "emailLabel"), email->GetBuddyControl());

    KMultiLineEdit* note = window.GetNoteEdit();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(Find(&window, "text"), note);
    EXPECT_EQ(window.GetClientControl(), note);

    ASSERT_NE(window.GetOkButton(), nullptr);
    ASSERT_NE(window.GetCancelButton(), nullptr);
    EXPECT_TRUE(window.GetOkButton()->GetDefaultButtonFlag());
    // These values are what ShowModal hands back: the modal tests below take 1 as Ok and anything
    // else as not Ok.
    EXPECT_EQ(window.GetOkButton()->GetModalValue(), 1);
    EXPECT_EQ(window.GetCancelButton()->GetModalValue(), 2);

    // The form was never opened, so the getters have to read the edits directly and not a copy
    // made on Ok.
    email->SetText(KString("me@example.org"));
    note->SetText(KString("A note."));
    EXPECT_EQ(window.GetEmail().ToUTF8(), "me@example.org");
    EXPECT_EQ(window.GetNote().ToUTF8(), "A note.");
}

TEST_F(NoteWindows, TheNoteFormAnswersOkWithTheTypedTexts)
{
    KNoteWindow window(main, KString("NoteWindow"), KContentDataRef(KString("Write to us."), 8));
    std::string focusedId;
    // ShowModal does not return until the form ends, so the script has to be started before it.
    // The three arguments are the steps, what to do when they run dry, and the test for being
    // ready. The first step notes the focus before any key can move it.
    script->Start(
        {[&] { focusedId = window.GetFocusedControl() != nullptr ? window.GetFocusedControl()->GetId().ToUTF8() : ""; },
         Type(u"me@example.org"),
         [this, &window] {
             // The focus moves before the keys are sent, otherwise "Hello" would land in the
             // e-mail field. The characters travel with the key-down; the key-up carries none.
             window.GetNoteEdit()->SetFocus();
             headless->Key(VkPacket, true, u"Hello");
             headless->Key(VkPacket, false);
         },
         [&window] { window.GetOkButton()->SetFocus(); }, Key(VkEnter)},
        [this, &window] {
            // Reached with the form still open only if Enter on Ok did not end it; the close
            // request then lets ShowModal return, so the test fails instead of hanging.
            if (window.GetShownFlag())
                headless->PostMessage(system->GetHandle(&window), KWin::WM_CLOSE, 0, 0);
        },
        [&window] { return window.GetShownFlag(); });
    EXPECT_EQ(window.ShowModal(main), 1);
    EXPECT_EQ(focusedId, "email") << "the first field takes the keys";
    // Read after the modal loop has ended: the form must keep its texts once it is closed.
    EXPECT_EQ(window.GetEmail().ToUTF8(), "me@example.org");
    EXPECT_EQ(window.GetNote().ToUTF8(), "Hello");
}

TEST_F(NoteWindows, ThePresetFormHasItsFieldsLabelsAndHints)
{
    // Unlike KNoteWindow, this form is given no info content and supplies its own text.
    KNoteWindowWithAttachement window(main, KString("SubmitPreset"));
    EXPECT_EQ(window.GetCaption().ToUTF8(), "Submit preset");
    ASSERT_NE(window.GetInfo(), nullptr);
    EXPECT_EQ(Find(&window, "info"), window.GetInfo());
    EXPECT_EQ(window.GetInfo()->GetContent().GetText().ToUTF8(),
              "If you click Ok, current settings will be sent to Kelvane. We can then make it public in the next "
              "version or even create a template from it. You can specify info about you, which may be seen by all "
              "users of the preset. Creators of good presets may be also awarded by software for free.");
    EXPECT_EQ(window.GetInfo()->GetLayoutRatioX(), 100);
    EXPECT_EQ(window.GetInfo()->GetLayoutRatioY(), 100);
    EXPECT_EQ(window.GetInfo()->GetMinimalClientWidth(), 300);
    EXPECT_TRUE(window.GetOkButton()->GetDefaultButtonFlag());
    EXPECT_NE(window.GetCancelButton(), nullptr);

    const struct
    {
        const char* id;
        KEdit* edit;
        const char* label;
        const char* hint;
    } fields[] = {
        {"name", window.GetNameEdit(), "Name", "Not required"},
        {"email", window.GetEmailEdit(), "E-mail", ""},
        {"www", window.GetWebsiteEdit(), "Website", "Not required"},
        {"note", window.GetNotesEdit(), "Notes", "Not required"},
    };
    // Laid out in this order, one row each.
    window.OpenWindow();
    Pump();
    // Starting at -1 lets a first row at 0 pass. The comparison is strict, so two fields on the
    // same row fail.
    int32_t previousY = -1;
    for (const auto& f : fields)
    {
        SCOPED_TRACE(f.id);
        ASSERT_NE(f.edit, nullptr);
        EXPECT_EQ(Find(&window, f.id), f.edit);
        EXPECT_EQ(LabelOf(f.edit), f.label);
        EXPECT_EQ(f.edit->GetHintText().ToUTF8(), f.hint);
        EXPECT_FALSE(f.edit->IsMultiLine());
        EXPECT_GT(f.edit->GetWindowPositionY(), previousY);
        previousY = f.edit->GetWindowPositionY();
    }
    window.CloseWindow();

    window.GetNameEdit()->SetText(KString("Ann"));
    window.GetEmailEdit()->SetText(KString("ann@example.org"));
    window.GetWebsiteEdit()->SetText(KString("example.org"));
    window.GetNotesEdit()->SetText(KString("Warm."));
    EXPECT_EQ(window.GetName().ToUTF8(), "Ann");
    EXPECT_EQ(window.GetEmail().ToUTF8(), "ann@example.org");
    EXPECT_EQ(window.GetWebsite().ToUTF8(), "example.org");
    EXPECT_EQ(window.GetNotes().ToUTF8(), "Warm.");
}

TEST_F(NoteWindows, TheWindowStateKeepsNothingTheUserWrote)
{
    KNoteWindow note(main, KString("NoteWindow"), KContentDataRef(KString("Write to us."), 8));
    note.GetEmailEdit()->SetText(KString("me@example.org"));
    note.GetNoteEdit()->SetText(KString("private words"));
    KNoteWindowWithAttachement preset(main, KString("SubmitPreset"));
    preset.GetNameEdit()->SetText(KString("Ann"));
    preset.GetEmailEdit()->SetText(KString("ann@example.org"));
    preset.GetWebsiteEdit()->SetText(KString("example.org"));
    preset.GetNotesEdit()->SetText(KString("Warm."));
    // The casts give both pointers one type; a braced list of two different pointer types would
    // not compile here.
    for (KControl* window : {static_cast<KControl*>(&note), static_cast<KControl*>(&preset)})
    {
        // A fresh item for each form, so a text found in the dump can only come from that form.
        KXMLItem state(KString("ControlState"));
        window->SaveState(&state);
        const std::string dump = KTestXML::Dump(state);
        SCOPED_TRACE(dump);
        // "example.org" is part of both e-mail addresses and is the website too, so one search
        // covers three fields.
        for (const char* secret : {"example.org", "private words", "Ann", "Warm."})
            EXPECT_EQ(dump.find(secret), std::string::npos) << secret;
    }
}

// A form that never sets its size opens at its minimal size at least (a system window is made
// 1 x 1), so a real click reaches its buttons.
TEST_F(NoteWindows, AFormOpensAtItsSizeAndTakesClicks)
{
    KNoteWindowWithAttachement window(main, KString("SendPreset"));
    // An empty rectangle: edges are inclusive, so the width is -1 - 0 + 1 = 0. If the first step
    // never runs, the size checks at the end fail.
    KRect shown{0, 0, -1, -1};
    Pump();
    // The size is read inside the modal loop, while the form is up. The click adds three more
    // steps: the pause, the press and the release.
    script->Start(
        Steps({{[&] { system->GetWindowRect(shown, &window); }},
               ClickSteps([&]() -> KControl* { return window.GetCancelButton(); })}),
        [&] {
            // Runs when the steps are used up; the failure is recorded first, then the close
            // request frees ShowModal.
            ADD_FAILURE() << "the click did not close the form";
            headless->PostMessage(system->GetHandle(&window), KWin::WM_CLOSE, 0, 0);
        },
        [&] { return window.GetShownFlag(); });
    const int32_t result = window.ShowModal(main);
    EXPECT_NE(result, 1) << "the click on Cancel ended the form, not Ok";
    EXPECT_GE(shown.Width(), window.GetMinimalWidth());
    EXPECT_GE(shown.Height(), window.GetMinimalHeight());
    // Needed beside the minimal height check, which a 1 x 1 window would pass if that minimum were
    // 1 or less.
    EXPECT_GT(shown.Height(), 1);
}

}  // namespace
