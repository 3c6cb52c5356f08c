/*
 * Runs a colour editor as a modal window from a button click and previews its colour on the button
 * meanwhile. The click saves the current colour, builds and sizes the editor, then blocks in
 * ShowModal; the editor's notify events arrive during that time and copy its colour to the button.
 * The modal result finally decides between the editor's colour and the saved one.
 */
#include "ui/controls/KColorSelectButton.h"

#include <algorithm>
#include <memory>

#include "ui/controls/KColorEditor.h"
#include "ui/controls/KControlNames.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/style/KStyleNames.h"

KLayout* KAddOkCancelButtons(KControl* window, bool noDefault)
{
    if (window == nullptr)
        return nullptr;
    KControl::TreeLock tree(window, KControl::TreeLockExclusive);
    auto* row = new KLayoutBottom(window);  // joins the window's layouts, which own it
    // First in the list: the row takes the bottom edge before the content fills the rest.
    KList<KLayout*>& layouts = window->GetLayouts();
    const int index = layouts.IndexOf(row);
    // Index 0 means the row is already in front and needs no move.
    if (index > 0)
        layouts.Insert(0, layouts.Take(index));
    const auto make = [&](const char* id, int32_t icon, int32_t result) {
        auto* button = new KButton(window, KString::FromLiteral(id), KContentDataRef::FromIcon(icon));
        button->SetModalValue(result);
        row->AttachControl(button);
        if (!noDefault)
            button->SetDefault();
        return button;
    };
    make("buttonok", KStdIconOk, 1);
    make("buttoncancel", KStdIconCancel, 2);
    return row;
}

KColorSelectButton::KColorSelectButton(KControl* parent, const KString& id, KColor colour, KColor* bound)
    : KColorButton(parent, id, colour, bound)
{
}

void KColorSelectButton::Clicked(int32_t x, int32_t y)
{
    KColorButton::Clicked(x, y);
    // The pointer doubles as the guard against a second window: a click during the modal run still
    // performs the plain button click, then stops here.
    if (selection_ != nullptr)
        return;
    // Saved before the handler is attached, because each preview overwrites the button's colour.
    const KColor before = GetColor();

    std::unique_ptr<KColorEditor> editor(new KColorEditor(nullptr, GetId() + KString::FromLiteral("Editor")));
    KAddOkCancelButtons(editor.get(), false);
    editor->InitWindow(this, KTranslate(KString::FromLiteral("Select a color")), 1, KPoint{0, 0}, 1, 1, 0);
    editor->SetControlType(KControlTypeWindow);
    editor->SetCaptionType(KCaptionTypeNormal);
    {
        TreeLock tree(editor.get(), TreeLockExclusive);
        editor->ApplyStyleDefaultSizes();
        editor->ComputeMinimalSizeTree();
    }
    // At least 1, so that the inclusive rectangle below never has a right or bottom edge of -1.
    const int32_t w = std::max(editor->GetMinimalWidth(), 1), h = std::max(editor->GetMinimalHeight(), 1);
    editor->SetSize(w, h);
    editor->SetWindowRect(KRect{0, 0, w - 1, h - 1});
    editor->SetColor(before, true);

    selection_ = editor.get();
    editor->OnNotify().AddHandler(this, &KColorSelectButton::OnSelectionChanged);
    const int32_t result = editor->ShowModal(this);
    // Changes still queued describe the preview; the end decides the colour.
    editor->OnNotify().CancelPending();
    editor->OnNotify().DetachTarget(this);
    // Reading the editor directly keeps a last change whose notify was just cancelled. Any result
    // but 1 restores the saved colour.
    SetColorValue(result == 1 ? editor->GetColor() : before);
    // Cleared before the editor is destroyed, so GetSelectionWindow never hands out a dangling
    // pointer.
    selection_ = nullptr;
    editor.reset();
    PostNotify();
}

void KColorSelectButton::OnSelectionChanged(KOnNotifyParams* /*params*/)
{
    if (selection_ == nullptr)
        return;
    SetColorValue(selection_->GetColor());
    PostNotify();
}
