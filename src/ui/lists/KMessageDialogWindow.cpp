#include "ui/lists/KMessageDialogWindow.h"

#include <algorithm>

#include "core/KException.h"
#include "io/KFile.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/controls/KStatic.h"
#include "ui/window/KWindows.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/style/KStyleNames.h"

namespace
{
// The text format callers give message texts, shown as the default format.
constexpr int32_t MessageTextFormat = KContentDataRef::ValueDisplayWord;

// Button results of the question.
constexpr int32_t ResultYes = 3;
constexpr int32_t ResultNo = 4;

struct ButtonSpec
{
    const char* text;  // nullptr: the icon alone
    int32_t icon;
    int32_t textFormat;
    int32_t result;
};

KContentDataRef ButtonContent(const ButtonSpec& spec)
{
    KContentDataRef content = spec.text != nullptr
                                  ? KContentDataRef::FromTextAndIcon(KTranslate(KString(spec.text), KString()),
                                                                     spec.icon, KContentData::PictureLeft)
                                  : KContentDataRef::FromIcon(spec.icon);
    content.Edit().textFormat = uint8_t(spec.textFormat);
    return content;
}

// No user sees the windows (or there is no window manager at all): the text goes to standard
// error and nobody waits for an answer.
bool TellUnattended(const KContentDataRef& text, const KString& caption)
{
    KWindows* windows = KGetWindows();
    if (windows != nullptr && !windows->IsUnattended())
        return false;
    KString line = caption;
    line += KString(": ");
    line += text.GetText();
    KShowSystemWarning(line);
    return true;
}

// The common frame of the three functions: the answer is the modal result (0 when unattended).
int32_t Run(const KContentDataRef& text, KControl* owner, const KString& caption, const char* defaultCaption,
            int32_t stdBitmap, std::initializer_list<ButtonSpec> specs, int32_t defaultButton, bool closeOnEscape)
{
    const KString shownCaption = caption.IsEmpty() ? KTranslate(KString(defaultCaption), KString()) : caption;
    if (TellUnattended(text, shownCaption))
        return 0;
    KPointerTrackingScope tracking;
    KMessageDialogWindow window(owner, shownCaption, text.AddRef(), KContentDataRef::FromStdBitmap(stdBitmap, 0),
                                int32_t(specs.size()), defaultButton);
    int32_t i = 0;
    for (const ButtonSpec& spec : specs)
    {
        KButton* button = window.GetButton(i++);
        button->SetContent(ButtonContent(spec));
        button->SetModalValue(spec.result);
    }
    if (!closeOnEscape)
    {
        KControl::TreeLock guard(&window, KControl::TreeLockExclusive);
        window.SetCloseOnEscapeFlag(false);
    }
    return window.ShowModal(KControl::KeepOwner);
}

// The controls' seam: texts in a text format.
bool AskFromControls(const KString& text, KControl* owner, int32_t flags, const KString& caption)
{
    return KAskQuestion(KContentDataRef(text, MessageTextFormat), owner, (flags & 1) != 0, caption);
}

void ErrorFromControls(const KString& message, int32_t textFormat, KControl* owner, const KString& caption)
{
    KShowErrorDialog(KContentDataRef(message, textFormat), owner, caption);
}
}  // namespace

KMessageDialogWindow::KMessageDialogWindow(KControl* owner, const KString& caption, const KContentDataRef& text,
                                           const KContentDataRef& picture, int32_t buttonCount, int32_t defaultButton)
    : KWindow(owner, KString(), caption, 1)
{
    const KRect work = GetScreenWorkArea(owner);
    const int32_t width = work.IsEmpty() ? 1 : std::max<int32_t>((work.right - work.left + 1) / 4, 1);
    // A window's looks: its frame and caption bar.
    InitWindow();
    {
        TreeLock guard(this, TreeLockExclusive);
        // The window keeps the size its layout computes, saves nothing and stays open when
        // another window is activated.
        SetResizableXFlag(false);
        SetResizableYFlag(false);
        SetDetectMinimalSizeFlag(false);
        SetAutoSaveStateFlag(false);
        SetClosesOnDeactivationFlag(false);
    }
    image = new KStatic(this, KString("Image"), picture, false);

    KContentDataRef message = text.AddRef();
    KContentData& data = message.Edit();
    data.textPictureSpacing = 0;
    if (data.textFormat == MessageTextFormat)
        data.textFormat = KContentData::DefaultTextFormat;
    info = new KStatic(this, KString("Info"), message, false);
    {
        TreeLock guard(this, TreeLockExclusive);
        info->SetPlasticAdaptSizeFlag(true);
        info->SetLayoutRatio(100, 100);
        info->SetLayoutBorder(10, 10);
        SetClientControl(info);
    }

    count = std::clamp<int32_t>(buttonCount, 1, MaxButtons);
    auto* bottom = new KLayoutBottom(this);
    for (int32_t i = 0; i < count; ++i)
    {
        KContentDataRef empty = KContentDataRef::MakeEmpty();
        empty.Edit().textFormat = uint8_t(MessageTextFormat);
        buttons[i] = new KButton(this, KString(), empty);
        buttons[i]->SetModalValue(1);
        bottom->AttachControl(buttons[i]);
    }
    if (defaultButton >= 0 && defaultButton < count)
    {
        buttons[defaultButton]->SetDefault();
        buttons[defaultButton]->SetFocus();
    }
    extraBottom = new KLayoutBottom(this);
    auto* left = new KLayoutLeft(this);
    left->AttachControl(image);

    // The automatic detection stays off (it would make the window resizable again when it opens),
    // so the window measures its content here, once: the text wrapped at a quarter of the work
    // area decides the height. Without it the window would open one pixel tall.
    {
        TreeLock guard(this, TreeLockExclusive);
        SetDetectMinimalSizeFlag(true);
        ComputeMinimalSizeTree();
        SetDetectMinimalSizeFlag(false);
    }
    const int32_t w = std::max(width, GetMinimalWidth()), h = std::max(GetMinimalHeight(), 1);
    SetSize(w, h);
    SetWindowRect(KRect{0, 0, w - 1, h - 1});
}

KMessageDialogWindow::~KMessageDialogWindow() = default;

KButton* KMessageDialogWindow::GetButton(int32_t index) const
{
    return index >= 0 && index < count ? buttons[index] : nullptr;
}

void KShowInformationDialog(const KContentDataRef& text, KControl* owner, const KString& caption)
{
    Run(text, owner, caption, "Information", KStdBitmapNotice, {{nullptr, KStdIconOk, 0, 1}}, 0, true);
}

void KShowErrorDialog(const KContentDataRef& text, KControl* owner, const KString& caption)
{
    Run(text, owner, caption, "Error", KStdBitmapExclamation, {{"Close", KStdIconClose, 1, 1}}, 0, true);
}

bool KAskQuestion(const KContentDataRef& text, KControl* owner, bool yesIsDefault, const KString& caption)
{
    const int32_t result =
        Run(text, owner, caption, "Question", KStdBitmapQuestion,
            {{"Yes", KStdIconOk, 1, ResultYes}, {"No", KStdIconClose, 1, ResultNo}}, yesIsDefault ? 0 : 1, false);
    return result == ResultYes;
}

void KInstallMessageDialogs()
{
    KSetQuestionHandler(&AskFromControls);
    KSetErrorDialogHandler(&ErrorFromControls);
}
