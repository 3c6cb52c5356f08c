#pragma once
// KNoteWindow and KNoteWindowWithAttachement: the forms in which the user writes to the maker. The
// note form has an explanation, an "E-mail" field and a multi-line note; the form that goes with
// a submitted preset has an explanation and the fields "Name", "E-mail", "Website" and "Notes".
// They only collect: their callers check and send the texts, and nothing here writes them
// anywhere (no log, and the window state keeps no text of them).
#include "core/KString.h"
#include "plugin/KContentData.h"
#include "ui/controls/KWindow.h"

class KButton;
class KEdit;
class KMultiLineEdit;
class KStatic;

class KNoteWindow : public KWindow
{
public:
    // [user-interface] "Enter your note": the explanation "info" at the top, the labelled edit
    // "email", the multi-line "text" filling the rest and Ok (the default button) and Cancel.
    KNoteWindow(KControl* owner, const KString& id, const KContentDataRef& info);
    ~KNoteWindow() override;

    // [user-interface] Copies of the texts.
    KString GetEmail() const;
    KString GetNote() const;

    KStatic* GetInfo() const { return info_; }
    KEdit* GetEmailEdit() const { return email_; }
    KMultiLineEdit* GetNoteEdit() const { return note_; }
    KButton* GetOkButton() const { return ok_; }
    KButton* GetCancelButton() const { return cancel_; }

private:
    KStatic* info_ = nullptr;
    KEdit* email_ = nullptr;
    KMultiLineEdit* note_ = nullptr;
    KButton* ok_ = nullptr;
    KButton* cancel_ = nullptr;
};

class KNoteWindowWithAttachement : public KWindow
{
public:
    // The explanation the form shows.
    static const char* const InfoText;

    // [user-interface] "Submit preset": the explanation "info" at the top, Ok (the default button)
    // and Cancel, and the labelled edits "name", "email", "www" and "note"; all but the e-mail
    // show the hint "Not required" while empty.
    KNoteWindowWithAttachement(KControl* owner, const KString& id);
    ~KNoteWindowWithAttachement() override;

    // [user-interface] Copies of the texts.
    KString GetName() const;
    KString GetEmail() const;
    KString GetWebsite() const;
    KString GetNotes() const;

    KStatic* GetInfo() const { return info_; }
    KEdit* GetNameEdit() const { return name_; }
    KEdit* GetEmailEdit() const { return email_; }
    KEdit* GetWebsiteEdit() const { return website_; }
    KEdit* GetNotesEdit() const { return notes_; }
    KButton* GetOkButton() const { return ok_; }
    KButton* GetCancelButton() const { return cancel_; }

private:
    KStatic* info_ = nullptr;
    KEdit* name_ = nullptr;
    KEdit* email_ = nullptr;
    KEdit* website_ = nullptr;
    KEdit* notes_ = nullptr;
    KButton* ok_ = nullptr;
    KButton* cancel_ = nullptr;
};
