#include "ui/controls/KEditTextDialog.h"

#include <algorithm>
#include <atomic>

#include "core/KException.h"
#include "io/KFile.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KDialogButtons.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KMultiLineEdit.h"
#include "ui/controls/KStatic.h"
#include "ui/window/KWindows.h"
#include "ui/window/layout/KLayoutClient.h"
#include "ui/window/layout/KLayoutSide.h"

namespace
{
std::atomic<KEditTextDialog::KeyboardFactory> gKeyboardFactory{nullptr};

// Window kind of the window layer: a tool window, not one of the application.
constexpr int32_t DialogWindowKind = 1;

// The window layer's forced cursor is set aside while a prompt opens (and, for the modal one,
// runs), and the control under the pointer looked at again before and after.
class PointerStateGuard
{
public:
    PointerStateGuard()
    {
        if (KWindows* windows = KGetWindows())
        {
            saved = windows->GetForcedCursor();
            windows->SetForcedCursor(-1);
            windows->RefreshHover();
        }
    }
    ~PointerStateGuard() { Restore(); }
    PointerStateGuard(const PointerStateGuard&) = delete;
    PointerStateGuard& operator=(const PointerStateGuard&) = delete;

    void Restore()
    {
        if (restored)
            return;
        restored = true;
        if (KWindows* windows = KGetWindows())
        {
            windows->SetForcedCursor(saved);
            windows->RefreshHover();
        }
    }

private:
    int32_t saved = -1;
    bool restored = false;
};
}  // namespace

KEditTextDialog::KeyboardFactory KEditTextDialog::SetKeyboardFactory(KeyboardFactory factory)
{
    return gKeyboardFactory.exchange(factory);
}

bool KEditTextDialog::IsEmptyContent(const KContentDataRef& content)
{
    const KContentData* data = content.Get();
    if (data == nullptr)
        return true;
    if ((data->flags & (KContentData::HasPicture | KContentData::Markup | KContentData::Custom)) != 0)
        return false;
    return (data->flags & KContentData::HasText) == 0 || content.GetText().IsEmpty();
}

KEditTextDialog::KEditTextDialog(KControl* owner, const KContentDataRef& info, const KString& text, bool withCancel,
                                 const KString& caption, const KCharFilter::Interface* filter, bool password,
                                 bool multiLine)
    : KControl(nullptr, KString::FromLiteral(multiLine ? "EditDialogMultiLine" : "EditDialog"))
{
    if (owner == KeepOwner)
        owner = nullptr;
    const KRect work = GetScreenWorkArea(owner);
    const int32_t width = work.IsEmpty() ? 1 : std::max<int32_t>((work.right - work.left + 1) / 4, 1);
    InitWindow(owner, caption, DialogWindowKind, KPoint{0, 0}, width, 1, 0);
    if (caption.IsEmpty())
        SetCaptionType(KCaptionTypeNone);

    // The buttons' row is the first layout: it takes the bottom edge before the edit.
    KDialogButtons buttons;
    buttons.CreateOkCancel(this, withCancel);
    ok_ = buttons.GetOkButton();
    cancel_ = buttons.GetCancelButton();

    const bool hasInfo = !IsEmptyContent(info);
    const KeyboardFactory factory = gKeyboardFactory.load();
    if (!multiLine)
    {
        if (hasInfo)
        {
            info_ = new KStatic(this, KString::FromLiteral("Info"), info, true);
            TreeLock guard(this, TreeLockExclusive);
            info_->SetLayoutBorder(5, 10);
            SetClientControl(info_);
        }
        editor_ = new KEdit(this, KString::FromLiteral("Editor"), text, false);
        if (factory != nullptr)
        {
            auto* keyboardRow = new KLayoutBottom(this);
            keyboard_ = factory(this, KString::FromLiteral("Keyboard"), editor_, filter, false);
            if (keyboard_ != nullptr)
                keyboardRow->AttachControl(keyboard_);
        }
        auto* editRow = new KLayoutBottom(this);
        editRow->AttachControl(editor_);
    }
    else
    {
        auto* column = new KLayoutVertical(this);
        if (hasInfo)
        {
            info_ = new KStatic(this, KString::FromLiteral("Info"), info, true);
            info_->SetLayoutRatio(info_->GetLayoutRatioX(), 0);
            info_->SetLayoutBorder(5, 10);
            column->AttachControl(info_);
        }
        editor_ = new KMultiLineEdit(this, KString::FromLiteral("Editor"), text, false);
        editor_->SetMinimalClientSize(200, 200);
        column->AttachControl(editor_);
        if (factory != nullptr)
        {
            keyboard_ = factory(this, KString::FromLiteral("Keyboard"), editor_, filter, true);
            if (keyboard_ != nullptr)
            {
                keyboard_->SetLayoutRatio(keyboard_->GetLayoutRatioX(), 0);
                column->AttachControl(keyboard_);
            }
        }
    }

    {
        TreeLock guard(this, TreeLockExclusive);
        editor_->SetLayoutBorder(5, 5);
        // The window's state keeps its place on the screen, never the text: the caller's text is
        // what the prompt edits, and a password must not reach a file.
        editor_->SetSaveStateEnabledFlag(false);
    }
    editor_->SetFilter(filter);
    if (password)
        editor_->SetMaskChar(PasswordMask);
    // The whole text selected, the cursor at its end: typing replaces it.
    editor_->SetCursorPos(editor_->GetText().Length());
    editor_->SetSelection(0, KEdit::NoLimit);
    editor_->SetFocus();

    // The window layer keeps the system window at the size it was made with, so the window is
    // measured here, once, and the system window given the size its content needs (a quarter of
    // the work area wide at least); otherwise it would open one pixel tall.
    {
        TreeLock guard(this, TreeLockExclusive);
        ApplyStyleDefaultSizes();
        ComputeMinimalSizeTree();
    }
    const int32_t w = std::max(width, GetMinimalWidth()), h = std::max(GetMinimalHeight(), 1);
    SetSize(w, h);
    SetWindowRect(KRect{0, 0, w - 1, h - 1});
}

KEditTextDialog::~KEditTextDialog() = default;

KString KEditTextDialog::GetText() const { return editor_->GetText(); }

void KEditTextDialog::Closed()
{
    KControl::Closed();
    if (GetModalResult() != 1)
        return;
    KOnStringParams record;
    record.code = 0;
    record.sender = this;
    record.text = GetText();
    textEvent_.Fire(record);
}

bool KEditTextDialog::TellUnattended(const KContentDataRef& info, const KString& caption)
{
    KWindows* windows = KGetWindows();
    if (windows != nullptr && !windows->IsUnattended())
        return false;
    // The explanation only: the text may be a password.
    KString line = caption.IsEmpty() ? KTranslate(KString::FromLiteral("Text entry")) : caption;
    line += KString::FromLiteral(": ");
    line += info.GetText();
    line += KString::FromLiteral(" (not shown: no user can answer it)");
    KShowSystemWarning(line);
    return true;
}

void KEditTextDialog::OpenModeless()
{
    PointerStateGuard guard;
    Show(KeepOwner);
}

bool KEditTextDialog::AskText(const KContentDataRef& info, KString& text, bool withCancel, KControl* owner,
                              const KString& caption, const KCharFilter::Interface* filter, bool password)
{
    if (TellUnattended(info, caption))
        return false;
    PointerStateGuard guard;
    int32_t result = 0;
    KString entered;
    {
        KEditTextDialog dialog(owner, info, text, withCancel, caption, filter, password, false);
        result = dialog.ShowModal(KeepOwner);
        entered = dialog.GetText();
    }
    guard.Restore();
    if (result != 1)
        return false;
    text = entered;
    return true;
}
