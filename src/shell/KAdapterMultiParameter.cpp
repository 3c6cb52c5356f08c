/*
 * Gives one multiparameter its editor window, its learn menu and the rebuild of the strip, on
 * behalf of the adapter it belongs to. Work that may not touch controls at the place where it is
 * asked for goes through three posted events: a strip rebuild, a window deletion and the clearing
 * of retired windows. A menu choice enters at OnLearnMenuClosed, passes OnLearnMenuItem and ends
 * in OnMenuItem or in learning. The slot owns its window while openEditor_ merely points at it; a
 * window whose "Auto-gain" still runs moves to retiredWindows_ until FinishAutoGain posts its
 * deletion.
 */
#include "shell/KAdapterMultiParameter.h"

#include "core/KException.h"
#include "core/KStringUtils.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapter.h"
#include "shell/KMultiParameterHostParameters.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/lists/KMenu.h"
#include "ui/window/KWindowSystemMSWindows.h"

const char* const KAdapterMultiParameter::LearnText = "Learn";
const char* const KAdapterMultiParameter::LearnHelp = "Records any parameters including ranges.";
const char* const KAdapterMultiParameter::ClearAndLearnText = "Clear & Learn";
const char* const KAdapterMultiParameter::ClearAndLearnHelp = "Clears current parameters and then records parameters.";
const char* const KAdapterMultiParameter::AttachMIDIControllerText = "Attach MIDI controller";
const char* const KAdapterMultiParameter::AttachMIDIControllerHelp =
    "Opens MIDI settings, selects a free parameter and activates MIDI learn.";

namespace
{
// Whether this thread runs the window system's messages (false without a window system).
bool OnUserInterfaceThread()
{
    // A null window system, or one of another kind, makes the cast give null; OnTargetsRebuilt
    // then takes its posting branch.
    auto* system = dynamic_cast<KWindowSystemMSWindows*>(KGetControlServices().GetWindowSystem());
    return system != nullptr && system->IsUserInterfaceThread();
}

// The number of RebuildDeferral scopes alive on this thread.
thread_local int32_t rebuildDeferrals = 0;
}  // namespace

// A count rather than a flag, so that scopes can nest: with two alive, the end of the inner one
// leaves 1 and rebuilds stay posted. The count belongs to the thread, so a scope must end on the
// thread that began it.
KAdapterMultiParameter::RebuildDeferral::RebuildDeferral() { ++rebuildDeferrals; }

KAdapterMultiParameter::RebuildDeferral::~RebuildDeferral() { --rebuildDeferrals; }

bool KAdapterMultiParameter::RebuildDeferral::IsActive() { return rebuildDeferrals > 0; }

KAdapterMultiParameter::KAdapterMultiParameter(KAudioEffectPluginToAudioPluginAdapter& adapter,
                                               KMultiParameterHost* host, int32_t index)
    : KMultiParameter(host, index), adapter_(adapter)
{
    rebuildEvent_.AddHandler(this, &KAdapterMultiParameter::OnRebuildPosted);
    deleteEvent_.AddHandler(this, &KAdapterMultiParameter::OnDeletePosted);
    retiredEvent_.AddHandler(this, &KAdapterMultiParameter::OnRetiredPosted);
}

KAdapterMultiParameter::~KAdapterMultiParameter()
{
    // Cancelled first, so that no posted message reaches a handler of an object that is being
    // destroyed. DeleteEditorWindow may move the window into retiredWindows_, which is why the
    // vector is cleared after that call and not before.
    rebuildEvent_.CancelPending();
    deleteEvent_.CancelPending();
    retiredEvent_.CancelPending();
    DeleteEditorWindow();
    retiredWindows_.clear();
    learnMenu_.reset();
}

void KAdapterMultiParameter::CloseEditor() { adapter_.CloseMultiParameterEditor(index); }

void KAdapterMultiParameter::OnTargetsRebuilt()
{
    const bool here = OnUserInterfaceThread();
    // True means that this thread is loading the adapter's state under the plug-in's locks.
    // StoreSettings then builds the strip itself once they are released, so there is nothing to
    // build or post here.
    if (here && adapter_.DeferMultiParameterPanel())
        return;
    if (here && !RebuildDeferral::IsActive())
        adapter_.BuildMultiParameterPanel();
    else
        rebuildEvent_.Post(KOnNotifyParams{});
}

void KAdapterMultiParameter::OnRebuildPosted(KOnNotifyParams*)
{
    KGuarded(KHere(), [&] { adapter_.BuildMultiParameterPanel(); });
}

KString KAdapterMultiParameter::ReorderText(int32_t position)
{
    // Positions count from 0 and the text from 1: position 2 reads "Multiparameter 3".
    return KTranslate(KString("Reorder -> Multiparameter ")) + KInt32ToString(position + 1);
}

void KAdapterMultiParameter::AddMenuItems(KMenu& menu)
{
    menu.AddItem(new KMenuItem(KTranslate(KString(AttachMIDIControllerText)),
                               KTranslate(KString(AttachMIDIControllerHelp)), KMenuItem::NoIcon,
                               CommandAttachMIDIController));
    menu.AddSeparator();
    for (int32_t k = 0; k < KMultiParameterSet::Count; ++k)
    {
        auto* item = new KMenuItem(ReorderText(k), KMenuItem::NoIcon, CommandReorder + k);
        item->SetEnabled(k != index);
        menu.AddItem(item);
    }
}

void KAdapterMultiParameter::OnMenuItem(int32_t command)
{
    if (command == CommandAttachMIDIController)
    {
        // The controller drives the multiparameter's host parameter, so it takes that parameter's
        // identifier ("MultiParameter N"), as the prepared controller rows of active presets do.
        try
        {
            adapter_.AttachMIDIController(KMultiParameterHostParameters::GroupText(index));
        }
        catch (const KException& e)
        {
            // The button can be null; the error window then opens without a parent.
            KControl* button = adapter_.multiParameterControls[index].button;
            KShowErrorDialog(e.GetMessage(), 0, button != nullptr ? button->GetRoot() : nullptr, KString());
        }
        return;
    }
    // With four positions the commands 20 to 23 pass: 22 moves this multiparameter to position 2,
    // while 24 does nothing.
    if (command >= CommandReorder && command < CommandReorder + KMultiParameterSet::Count)
        adapter_.ReorderMultiParameter(index, command - CommandReorder);
}

void KAdapterMultiParameter::OnLearnMenuItem(int32_t command)
{
    if (command == CommandLearn)
        StartLearning(false);
    else if (command == CommandClearAndLearn)
        StartLearning(true);
    else
        OnMenuItem(command);
}

void KAdapterMultiParameter::ShowLearnMenu(KControl* anchor)
{
    auto menu = std::make_unique<KMenu>(nullptr, KString("MultiParameterLearnMenu"));
    menu->AddItem(
        new KMenuItem(KTranslate(KString(LearnText)), KTranslate(KString(LearnHelp)), KMenuItem::NoIcon, CommandLearn));
    menu->AddItem(new KMenuItem(KTranslate(KString(ClearAndLearnText)), KTranslate(KString(ClearAndLearnHelp)),
                                KMenuItem::NoIcon, CommandClearAndLearn));
    AddMenuItems(*menu);
    menu->OnClose().AddHandler(this, &KAdapterMultiParameter::OnLearnMenuClosed);
    // The menu becomes the member before it is shown, because OnLearnMenuClosed ignores any sender
    // other than learnMenu_.
    learnMenu_ = std::move(menu);
    if (anchor != nullptr)
    {
        const KPoint origin = anchor->GetScreenOrigin();
        learnMenu_->PopUpAt(origin.x, origin.y + anchor->GetEffectiveHeight(), anchor, nullptr);
    }
    else
        learnMenu_->Show(nullptr);
}

void KAdapterMultiParameter::DeleteLearnMenu() { learnMenu_.reset(); }

void KAdapterMultiParameter::OnLearnMenuClosed(KOnNotifyParams* params)
{
    // Only the menu shown last answers.
    if (learnMenu_ == nullptr ||
        (params != nullptr && params->sender != nullptr && params->sender != static_cast<KObject*>(learnMenu_.get())))
        return;
    // Copied out before it runs, so nothing below depends on the menu still existing.
    const int32_t command = learnMenu_->GetChosenCommand();
    if (command != KMenuCore::NoCommand)
        KGuarded(KHere(), [&] { OnLearnMenuItem(command); });
}

void KAdapterMultiParameter::SetEditorWindow(KControl* window)
{
    // Owned from the first line, so an exception on the way cannot leak it. Null just empties the
    // slot. The window must not be the one the slot already holds, as that one is deleted next.
    std::unique_ptr<KControl> made(window);
    DeleteEditorWindow();
    editorWindow_ = std::move(made);
    openEditor_ = editorWindow_.get();
    if (openEditor_ != nullptr)
        openEditor_->OnClose().AddHandler(this, &KAdapterMultiParameter::OnEditorClosed);
}

void KAdapterMultiParameter::DeleteEditorWindow()
{
    // Cleared before the window goes, so OnEditorClosed finds no match when the closing reports
    // back.
    openEditor_ = nullptr;
    if (autoGainRunning_ && editorWindow_ != nullptr && editorWindow_.get() == autoGainOwner_)
    {
        // Its "Auto-gain" handler is further up the stack: the window only closes now.
        autoGainStop_ = true;
        // The window leaves the slot before it is closed: a close handler that comes back here
        // finds the slot empty instead of the same window again.
        retiredWindows_.push_back(std::move(editorWindow_));
        KControl* window = retiredWindows_.back().get();
        KGuarded(KHere(), [&] { window->CloseOwnedAndSelf(); });
        return;
    }
    editorWindow_.reset();
}

void KAdapterMultiParameter::PostDeleteEditorWindow() { deleteEvent_.Post(KOnNotifyParams{}); }

void KAdapterMultiParameter::OnDeletePosted(KOnNotifyParams*)
{
    KGuarded(KHere(), [&] { DeleteEditorWindow(); });
}

void KAdapterMultiParameter::FinishAutoGain()
{
    // The run's marks are cleared before the post, so OnRetiredPosted no longer spares this run's
    // window. Deletion is posted because that window's handler has yet to return.
    autoGainRunning_ = false;
    autoGainOwner_ = nullptr;
    autoGainStop_ = false;
    if (!retiredWindows_.empty())
        retiredEvent_.Post(KOnNotifyParams{});
}

void KAdapterMultiParameter::OnRetiredPosted(KOnNotifyParams*)
{
    // A run that started since keeps its own window.
    KControl* running = autoGainRunning_ ? autoGainOwner_ : nullptr;
    // With no run, running is null and matches no entry, so the whole vector empties.
    std::erase_if(retiredWindows_, [&](const std::unique_ptr<KControl>& w) { return w.get() != running; });
}

void KAdapterMultiParameter::OnEditorClosed(KOnNotifyParams* params)
{
    // Only the pointer is cleared; the closed window stays in the slot until it is replaced or
    // deleted.
    if (params != nullptr && params->sender != nullptr && params->sender == static_cast<KObject*>(openEditor_))
        openEditor_ = nullptr;
}
