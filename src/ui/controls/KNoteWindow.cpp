/*
 * Builds two dialog forms out of child controls and hands the typed texts back through getters.
 * Each constructor lays out an explanation, labelled edits and the Ok and Cancel buttons, and
 * keeps plain pointers that the getters read later. Labels go through LabelContent and each edit
 * goes through KeepOutOfState. No handler is attached to either button here, so reacting to Ok is
 * up to the caller, who has to read the texts while the window still exists.
 */
#include "ui/controls/KNoteWindow.h"

#include "core/KException.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KDialogButtons.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KMultiLineEdit.h"
#include "ui/controls/KStatic.h"
#include "ui/window/layout/KLayoutGrid.h"
#include "ui/window/layout/KLayoutSide.h"

namespace
{
// Window kind of the window layer: a tool window, not one of the application.
constexpr int32_t FormWindowKind = 1;

// Translates the word itself, so callers pass the English literal and not an already translated
// string.
KContentDataRef LabelContent(const char* text)
{
    return KContentDataRef(KTranslate(KString::FromLiteral(text)), KContentDataRef::ValueDisplayWord);
}

// What the user writes to the maker stays out of the window's state file.
void KeepOutOfState(KControl* edit)
{
    // The guard lives to the end of the function, so the flag changes under the exclusive tree
    // lock.
    KControl::TreeLock guard(edit, KControl::TreeLockExclusive);
    edit->SetSaveStateEnabledFlag(false);
}
}  // namespace

// ---------------------------------------------------------------- KNoteWindow

KNoteWindow::KNoteWindow(KControl* owner, const KString& id, const KContentDataRef& info)
    : KWindow(owner, id, KTranslate(KString::FromLiteral("Enter your note")), FormWindowKind)
{
    InitWindow();
    info_ = new KStatic(this, KString::FromLiteral("info"), info, true);
    info_->SetLayoutRatio(100, 100);
    auto* top = new KLayoutTop(this);
    top->AttachControl(info_);

    new KLayoutGrid(this, 2, 0);
    email_ = new KEdit(this, KString::FromLiteral("email"), KString(), true);
    AddLabel(LabelContent("E-mail"), email_);

    note_ = new KMultiLineEdit(this, KString::FromLiteral("text"), KString(), true);
    {
        // The inner block releases this lock before KeepOutOfState takes a lock of its own through
        // each edit.
        TreeLock guard(this, TreeLockExclusive);
        SetClientControl(note_);
    }
    KeepOutOfState(email_);
    KeepOutOfState(note_);

    KDialogButtons buttons;
    buttons.CreateOkCancel(this, true);
    // The helper is a local that ends with the constructor, so the button pointers are copied out,
    // and only after CreateOkCancel has run.
    ok_ = buttons.GetOkButton();
    cancel_ = buttons.GetCancelButton();
}

// The members are raw pointers kept for access; nothing is deleted through them here.
KNoteWindow::~KNoteWindow() = default;

KString KNoteWindow::GetEmail() const { return email_->GetText(); }

KString KNoteWindow::GetNote() const { return note_->GetText(); }

// ---------------------------------------------------------------- KNoteWindowWithAttachement

const char* const KNoteWindowWithAttachement::InfoText =
    "If you click Ok, current settings will be sent to Kelvane. We can then make it public in the next version or "
    "even create a template from it. You can specify info about you, which may be seen by all users of the preset. "
    "Creators of good presets may be also awarded by software for free.";

// Has the same parts as KNoteWindow, but the buttons are made before the grid and the edits come
// from a table.
KNoteWindowWithAttachement::KNoteWindowWithAttachement(KControl* owner, const KString& id)
    : KWindow(owner, id, KTranslate(KString::FromLiteral("Submit preset")), FormWindowKind)
{
    InitWindow();
    info_ = new KStaticMultiLine(this, KString::FromLiteral("info"), KTranslate(KString::FromLiteral(InfoText)),
                                 KContentData::DefaultTextFormat);
    info_->SetLayoutRatio(100, 100);
    // Only the least width is set, to 300; the height passed is the one the control already has.
    info_->SetMinimalClientSize(300, info_->GetMinimalClientHeight());
    auto* top = new KLayoutTop(this);
    top->AttachControl(info_);

    KDialogButtons buttons;
    buttons.CreateOkCancel(this, true);
    ok_ = buttons.GetOkButton();
    cancel_ = buttons.GetCancelButton();

    new KLayoutGrid(this, 2, 0);
    // One row makes one edit, in the order of the table. The "www" row, for example, creates an
    // edit with the id "www", stores it in website_, gives it the hint and labels it "Website".
    const struct
    {
        const char* id;
        const char* label;
        const char* hint;  // nullptr: none
        KEdit* KNoteWindowWithAttachement::*edit;
    } fields[] = {
        {"name", "Name", "Not required", &KNoteWindowWithAttachement::name_},
        {"email", "E-mail", nullptr, &KNoteWindowWithAttachement::email_},
        {"www", "Website", "Not required", &KNoteWindowWithAttachement::website_},
        {"note", "Notes", "Not required", &KNoteWindowWithAttachement::notes_},
    };
    for (const auto& field : fields)
    {
        auto* edit = new KEdit(this, KString::FromLiteral(field.id), KString(), true);
        // Each of the four edit members needs a row: one without would stay null, and its getter
        // dereferences it unchecked.
        this->*field.edit = edit;
        if (field.hint != nullptr)
            edit->SetHintText(KTranslate(KString::FromLiteral(field.hint)));
        AddLabel(LabelContent(field.label), edit);
        KeepOutOfState(edit);
    }
}

KNoteWindowWithAttachement::~KNoteWindowWithAttachement() = default;

KString KNoteWindowWithAttachement::GetName() const { return name_->GetText(); }

KString KNoteWindowWithAttachement::GetEmail() const { return email_->GetText(); }

KString KNoteWindowWithAttachement::GetWebsite() const { return website_->GetText(); }

KString KNoteWindowWithAttachement::GetNotes() const { return notes_->GetText(); }
