// The doors to a manager's presets: opening its preset window, the popup preset menu, and the
// preset bar and "Random" button in a control's caption. Everything runs on the user-interface
// thread, from caption-button clicks and menu results.
#include <memory>

#include "core/KException.h"
#include "core/KStringUtils.h"
#include "io/KXMLItem.h"
#include "presets/KPresetManager.h"
#include "presets/windows/KPresetWindow.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KControl.h"
#include "ui/lists/KMenu.h"
#include "ui/lists/KMenuItem.h"
#include "ui/lists/KMessageDialogWindow.h"
#include "ui/window/style/KStyleNames.h"

namespace
{

const char* const PresetButtonHelp =
    "<name>Presets button</name> displays a window where you can load and manage available presets. Hold "
    "<control>Ctrl</control> to load a random preset instead.";
const char* const PreviousButtonHelp = "<name><img icon=left> button</name> loads previous preset.";
const char* const NextButtonHelp = "<name><img icon=right> button</name> loads next preset.";
const char* const RandomButtonHelp = "<name>Random button</name> generates random settings using existing presets.";
const char* const EditorHelp = "Shows a preset editor providing additional features.";
const char* const CloseHelp = "Closes this menu.";

// Bit 4 of KControl::GetModifierKeys.
constexpr uint8_t CtrlHeld = 0x10;
// The caption's content shows the text and the icon (display value 1).
constexpr int32_t TextAndIcon = 1;

KString Tr(const char* text) { return KTranslate(KString(text)); }

KControl* ClickedControl(const KOnItemParams<KCaptionButton*>* params)
{
    return params != nullptr ? params->sender : nullptr;
}

// A failed action is told to the user over the control it was asked from; the caller's state is
// whatever the failing operation left, which every operation keeps consistent.
template <class F>
void Guarded(KControl* control, F&& action)
{
    try
    {
        action();
    }
    catch (const KException& e)
    {
        KShowErrorDialog(KContentDataRef(e.GetMessage(), KContentData::DefaultTextFormat), control, KString());
    }
}

}  // namespace

// ---------------------------------------------------------------- the preset window

// Only OpenPresetWindow fills the field, always with a preset window.
KPresetWindow* KPresetManagerBase::GetPresetWindow() const { return static_cast<KPresetWindow*>(presetWindow); }

KPresetWindow* KPresetManagerBase::OpenPresetWindow(KControl* control)
{
    // Built first: when the constructor raises, the window shown so far stays the manager's.
    auto window = std::make_unique<KPresetWindow>(*this, control);
    if (ownsWindow && presetWindow != nullptr)
    {
        KObject* old = presetWindow;
        presetWindow = nullptr;
        delete old;
    }
    KPresetWindow* opened = window.release();
    presetWindow = opened;
    // Owned by the control's window but not shown over it: that window (an editor, a modal
    // settings window) keeps taking input beside it.
    opened->SetOwner(control);
    opened->OpenWindow();
    opened->ActivateWindow();
    return opened;
}

// ---------------------------------------------------------------- the preset menu

bool KPresetManagerBase::CreatePresetMenu(KControl* control, const KString& editorHelp, const KString& closeHelp)
{
    // A missing or unreadable file is the full editor's business: it tells the two apart.
    KXMLItem document;
    try
    {
        if (!LoadPresetsFile(document))
            return true;
    }
    catch (const KException&)
    {
        return true;
    }

    KList<KXMLItem*> listed;
    int32_t chosen = CloseCommand;
    {
        auto menu = std::make_unique<KMenu>(control, KString("presetmenu"));
        const KString presetName("preset");
        for (KXMLItem* item : document.GetSubItems())
        {
            // Row ids stay below the command ids, however many presets the file holds.
            if (listed.Count() >= EditCommand)
                break;
            if (item == nullptr || KStringUtils::CompareNoCase(item->GetName(), presetName) != 0)
                continue;
            KContentDataRef content = KContentDataRef::MakeEmpty();
            // A row whose content stayed empty (no "name") is listed all the same.
            GetOwnerPresetName(*item, content, control);
            menu->AddItem(new KMenuItem(content, listed.Count()));
            listed.Add(item);
        }
        menu->AddItem(new KMenuItem(Tr("Add"), editorHelp, KStdIconAdd, AddCommand));
        menu->AddItem(new KMenuItem(Tr("Edit"), editorHelp, KStdIconProcess, EditCommand));
        menu->AddItem(new KMenuItem(Tr("Close"), closeHelp, KStdIconClose, CloseCommand));
        menu->ShowModal(control);
        chosen = menu->GetChosenCommand();
    }

    if (chosen < 0)
        return false;
    if (chosen < listed.Count())
    {
        // The menu applies without making the preset the current one: the arrows step on from
        // where they were.
        ApplyPreset(*listed[chosen], control);
        return false;
    }
    if (chosen == EditCommand)
        return true;
    if (chosen == AddCommand)
        AddPreset();
    return false;
}

void KPresetManagerBase::OnPresetMenuButton(KOnItemParams<KCaptionButton*>* params)
{
    KControl* control = ClickedControl(params);
    Guarded(control, [&] {
        // The modifiers are not looked at: Ctrl+click shows the menu too.
        if (CreatePresetMenu(control, Tr(EditorHelp), Tr(CloseHelp)))
            OpenPresetWindow(control);
    });
}

// ---------------------------------------------------------------- the preset bar

KCaptionButton* KPresetManagerBase::CreatePresetBar(KControl* control, bool full, bool withMenu)
{
    if (control == nullptr)
        return nullptr;
    const KContentDataRef content = full ? KContentDataRef::FromTextAndIcon(Tr("Presets"), KStdIconProcess, TextAndIcon)
                                         : KContentDataRef::FromIcon(KStdIconProcess, 0);
    auto* presets = new KCaptionButton(KString("presetbutton"), content, false);
    if (withMenu)
        presets->OnClick().AddHandler(this, &KPresetManagerBase::OnPresetMenuButton);
    else
        presets->OnClick().AddHandler(this, &KPresetManagerBase::OnPresetButton);
    control->AddCaptionButton(presets);
    presets->SetHelp(Tr(PresetButtonHelp));
    KCaptionButton* last = presets;

    if (full)
    {
        auto* previous =
            new KCaptionButton(KString("presetprevious"), KContentDataRef::FromIcon(KStdIconLeft, 0), false);
        previous->OnClick().AddHandler(this, &KPresetManagerBase::OnPreviousPreset);
        control->AddCaptionButton(previous);
        previous->SetHelp(Tr(PreviousButtonHelp));

        auto* next = new KCaptionButton(KString("presetnext"), KContentDataRef::FromIcon(KStdIconRight, 0), false);
        next->OnClick().AddHandler(this, &KPresetManagerBase::OnNextPreset);
        control->AddCaptionButton(next);
        next->SetHelp(Tr(NextButtonHelp));
        last = next;
    }
    // The style sets the group apart from the caption buttons before it.
    last->SetFlag(KCaptionButton::FlagLast, true);
    presetButton = presets;
    return presets;
}

KCaptionButton* KPresetManagerBase::CreateRandomButton(KControl* control)
{
    if (control == nullptr)
        return nullptr;
    auto* random =
        new KCaptionButton(KString("Random"), KContentDataRef(Tr("Random"), KContentData::DefaultTextFormat), false);
    randomButton = random;
    random->OnClick().AddHandler(this, &KPresetManagerBase::OnRandomButton);
    control->AddCaptionButton(random);
    random->SetHelp(Tr(RandomButtonHelp));
    random->SetFlag(KCaptionButton::FlagLast, true);
    return random;
}

void KPresetManagerBase::OnPresetButton(KOnItemParams<KCaptionButton*>* params)
{
    KControl* control = ClickedControl(params);
    // The keys held now, not those of the click's message; only Ctrl counts.
    const bool random = (KControl::GetModifierKeys() & CtrlHeld) != 0;
    Guarded(control, [&] {
        if (random)
            LoadRandomPreset(control);
        else
            OpenPresetWindow(control);
    });
}

void KPresetManagerBase::OnPreviousPreset(KOnItemParams<KCaptionButton*>* params)
{
    KControl* control = ClickedControl(params);
    Guarded(control, [&] { StepPreset(control, -1); });
}

void KPresetManagerBase::OnNextPreset(KOnItemParams<KCaptionButton*>* params)
{
    KControl* control = ClickedControl(params);
    Guarded(control, [&] { StepPreset(control, +1); });
}

void KPresetManagerBase::OnRandomButton(KOnItemParams<KCaptionButton*>* params)
{
    KControl* control = ClickedControl(params);
    Guarded(control, [&] { Randomize(); });
}
