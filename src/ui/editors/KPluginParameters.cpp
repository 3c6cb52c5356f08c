/*
 * Shows a plug-in's parameters as controls and carries changes both ways. SetPlugin collects the
 * descriptors, has the controls built and links the panel to the plug-in; Clear undoes this and
 * runs before each new binding. Changes from the plug-in enter through two static callbacks that
 * only post events, whose handlers then update the controls under the tree lock. A user's change
 * is written to the plug-in's data where needed, dispatched to the plug-in, passed to the hook and
 * posted to listeners. An advanced panel sets no callbacks and is refreshed by its main panel.
 */
#include "ui/editors/KPluginParameters.h"

#include <mutex>

#include "core/KLock.h"
#include "plugin/KParameterInfo.h"
#include "plugin/KPlugin.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KControlValue.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KScroller.h"
#include "ui/editors/KPluginParametersInternal.h"
#include "ui/window/KWindows.h"
#include "ui/window/layout/KLayoutSwitch.h"

namespace
{
constexpr int32_t MakeTag(char a, char b, char c, char d) { return KMakeControlTag(a, b, c, d); }

// Asks the window system to run the queued events soon (any thread).
void RequestForcedExecution()
{
    if (KWindows* windows = KGetWindows())
        windows->RequestEventProcessing();
}

}  // namespace

const int32_t KPluginParameters::ParameterIndexTag = MakeTag('P', 'P', 'I', 'T');
const int32_t KPluginParameters::GroupTag = MakeTag('P', 'A', 'I', 'T');

KPluginParameters::KPluginParameters(KControl* parent, const KString& id, bool scrollable)
    : KPanel(parent, id, false), scrollable_(scrollable)
{
    if (scrollable_)
        scroller_ = new KScroller(this, KString("container"), KScroller::BarVertical, KControlTypeEmpty);
    fillContainer_ = new KContainer(this, KString("fillcontainer"));
    // Holds the scroller, when there is one, and the fill container; SetPlugin then shows one of
    // the two.
    switchLayout_ = new KLayoutSwitch(this);
    if (scroller_ != nullptr)
        switchLayout_->AddControl(scroller_);
    switchLayout_->AddControl(fillContainer_);
    topContainer_ = fillContainer_;
    parameterRefresh_.AddHandler(this, &KPluginParameters::OnParameterRefresh);
    enableRefresh_.AddHandler(this, &KPluginParameters::OnEnableRefresh);
}

KPluginParameters::~KPluginParameters()
{
    Clear();
    // Nothing may reach this panel through an event queued before it went.
    parameterRefresh_.CancelPending();
    enableRefresh_.CancelPending();
}

// ---------------------------------------------------------------- binding

void KPluginParameters::SetPlugin(KPlugin* plugin, bool advanced)
{
    TreeLock guard(this, TreeLockExclusive);
    // The plug-in already shown is not rebuilt, whatever the advanced flag says. Null passes this
    // test and so empties the panel.
    if (plugin != nullptr && plugin == plugin_)
        return;
    Clear();
    // Clear notes in focusWasInside_ that a removed child had the focus. The note is taken over
    // and reset here, so that the focus can go to the new content after the build.
    const bool focusWasInside = focusWasInside_;
    focusWasInside_ = false;
    KControl* root = GetRoot();
    const bool wasOpen = root->GetOpenFlag();
    // The root's open flag is off while the controls are built and gets its former value back
    // afterwards, so a closed window stays closed.
    root->SetOpenFlag(false);
    plugin_ = plugin;
    advanced_ = advanced;
    if (plugin_ != nullptr)
    {
        descriptors_.Clear();
        KParameterList& list = plugin_->parameters;
        if (list.descriptors != nullptr)
            for (int32_t i = 0; i < list.count; ++i)
                descriptors_.Add(&list.descriptors[i]);
        KList<KParameterInfo*> ordered;
        // Build gets a copy, because a parameter's index is its position in descriptors_;
        // reordering that list would break every lookup by index.
        ordered.CopyFrom(descriptors_);
        Build(ordered, plugin_->parameterMode, advanced_);
        {
            // The panel is linked only after its controls have been built, so a callback does not
            // find it half done. The tag borrows the panel; the plug-in does not own it.
            std::lock_guard<KLock> link(plugin_->GetEditorLinkLock());
            plugin_->tags.Attach(KPlugin::EditorTag, this, KPluginTagTable::Borrowed);
        }
        if (!advanced_)
        {
            plugin_->SetChangeCallbacks(&StatesChangedCallback, &ValueChangedCallback);
            plugin_->NotifyEditorAttached(userContainer_);
        }
    }
    root->SetOpenFlag(wasOpen);
    if (focusWasInside && GetContent() != nullptr)
        GetContent()->SetFocus();
    if (ScrollsContent())
    {
        switchLayout_->ShowOnly(scroller_, false);
        scroller_->Actualise();
    }
    else
    {
        switchLayout_->ShowOnly(fillContainer_, false);
        fillContainer_->ComputeMinimalSizeTree();
    }
    UpdateLayout();
}

bool KPluginParameters::ScrollsContent() const
{
    if (scroller_ == nullptr)
        return false;
    // Without a plug-in the scroller is used; with one, bit 0x04 of the list's flags turns
    // scrolling off. The answer can therefore change whenever plugin_ does.
    return plugin_ == nullptr || (plugin_->parameters.flags & 0x04) == 0;
}

KControl* KPluginParameters::GetContent() const
{
    if (ScrollsContent())
        return scroller_->GetContainer();
    return fillContainer_;
}

bool KPluginParameters::Clear()
{
    TreeLock guard(this, TreeLockExclusive);
    if (advancedPanel_ != nullptr)
    {
        // The member is emptied before the delete, so that nothing reaches the advanced panel
        // through it while it goes. A panel that is not owned is only let go.
        KPluginParameters* advanced = advancedPanel_;
        advancedPanel_ = nullptr;
        if (ownsAdvanced_)
            delete advanced;
    }
    EmptyTables();
    bool removed = false;
    if (plugin_ != nullptr)
    {
        KPlugin* plugin = plugin_;
        // Nothing posts to this panel any more once the link lock is given back.
        {
            std::lock_guard<KLock> link(plugin->GetEditorLinkLock());
            // The tag may name another panel by now, and that one must stay linked.
            if (plugin->tags.Find(KPlugin::EditorTag) == this)
                plugin->tags.Remove(KPlugin::EditorTag);
        }
        if (!advanced_)
        {
            plugin->SetChangeCallbacks(nullptr, nullptr);
            plugin->NotifyEditorDetached(userContainer_);
        }
        // No descriptor keeps a pointer to a control that is about to go.
        for (int32_t i = 0; i < descriptors_.Count(); ++i)
            descriptors_[i]->ControlSlot(advanced_) = nullptr;
        // Fetched while plugin_ is still set. With bit 0x04 the content is the fill container, but
        // once plugin_ is null a scrollable panel would get the scroller's container instead.
        KControl* content = GetContent();
        const bool hadChildren = content != nullptr && content->GetChildCount() > 0;
        if (content != nullptr && content->RemoveAllChildren())
            focusWasInside_ = true;
        if (fillContainer_ != content && fillContainer_->RemoveAllChildren())
            focusWasInside_ = true;
        if (content != nullptr)
        {
            content->RemoveLayouts();
            fillContainer_->RemoveLayouts();
        }
        removed = hadChildren;
        plugin_ = nullptr;
    }
    descriptors_.Clear();
    mirrors_.clear();
    topContainer_ = fillContainer_;
    userContainer_ = nullptr;
    rightContainer_ = nullptr;
    // With the tag gone no callback posts to this panel again, so cancelling now leaves nothing
    // behind.
    parameterRefresh_.CancelPending();
    enableRefresh_.CancelPending();
    return removed;
}

void KPluginParameters::EmptyTables()
{
    for (auto& bucket : controls_)
        bucket.Clear();
    controlCount_ = 0;
    for (auto& bucket : captionButtons_)
        bucket.Clear();
    captionButtonCount_ = 0;
    groupEnables_.Clear();
}

// ---------------------------------------------------------------- the tables

namespace
{
// Puts {index, item} into its bucket in index order, or replaces the item of an index already
// there; true when the entry is new.
template <class Entry, class Item>
bool InsertSorted(KList<Entry>& bucket, int32_t index, Item item)
{
    // FindSorted's binary search relies on this order. In a bucket with 5 and 69, index 37 goes
    // between them; a second 37 replaces the first and returns false, so the caller's count stays
    // right.
    int32_t at = 0;
    while (at < bucket.Count() && bucket[at].index < index)
        ++at;
    if (at < bucket.Count() && bucket[at].index == index)
    {
        bucket[at] = Entry{index, item};
        return false;
    }
    bucket.Insert(at, Entry{index, item});
    return true;
}

// The entry of the index in its bucket, or null.
template <class Entry>
const Entry* FindSorted(const KList<Entry>& bucket, int32_t index)
{
    const int32_t at = bucket.BinarySearch(index, false, [](const Entry& e) { return e.index; });
    // The position found is checked against the index, so one that belongs to another entry gives
    // null.
    return at >= 0 && at < bucket.Count() && bucket[at].index == index ? &bucket[at] : nullptr;
}
}  // namespace

void KPluginParameters::AddControlEntry(int32_t index, KControl* control)
{
    // The low five bits choose one of 32 buckets: 5, 37 and 69 all land in bucket 5.
    if (InsertSorted(controls_[index & 31], index, control))
        ++controlCount_;
}

void KPluginParameters::AddCaptionEntry(int32_t index, KCaptionButton* button)
{
    if (InsertSorted(captionButtons_[index & 7], index, button))
        ++captionButtonCount_;
}

KControl* KPluginParameters::GetParameterControl(int32_t index) const
{
    // A negative index is turned away first; -1 & 31 would otherwise search bucket 31.
    const ControlEntry* entry = index >= 0 ? FindSorted(controls_[index & 31], index) : nullptr;
    return entry != nullptr ? entry->control : nullptr;
}

KCaptionButton* KPluginParameters::GetCaptionButton(int32_t index) const
{
    const CaptionEntry* entry = index >= 0 ? FindSorted(captionButtons_[index & 7], index) : nullptr;
    return entry != nullptr ? entry->button : nullptr;
}

KParameterInfo* KPluginParameters::DescriptorOf(int32_t index) const
{
    // Handlers count on null for -1, the index of a control without a tag.
    return index >= 0 && index < descriptors_.Count() ? descriptors_[index] : nullptr;
}

int32_t KPluginParameters::IndexOfDescriptor(const KParameterInfo* info) const
{
    for (int32_t i = 0; i < descriptors_.Count(); ++i)
        if (descriptors_[i] == info)
            return i;
    return -1;
}

// ---------------------------------------------------------------- the byte copies

uint8_t* KPluginParameters::MirrorFor(int32_t index, uint8_t* source)
{
    // There is one copy per index and source, so users of the same byte share it. The returned
    // address holds only while mirrors_ keeps the element in place, and at the latest until Clear
    // empties it.
    for (BoolMirror& m : mirrors_)
        if (m.index == index && m.source == source)
            return &m.shown;
    BoolMirror& m = mirrors_.emplace_back();
    m.index = index;
    m.source = source;
    if (source != nullptr)
    {
        KScopedLock hold(KPluginParameterLockOf(plugin_));
        // The plug-in's byte is read and written under the parameter lock, while the controls work
        // on the copy.
        m.shown = *source;
    }
    return &m.shown;
}

void KPluginParameters::ReadMirrors(int32_t index)
{
    KScopedLock hold(KPluginParameterLockOf(plugin_));
    for (BoolMirror& m : mirrors_)
        if ((index < 0 || m.index == index) && m.source != nullptr)
            m.shown = *m.source;
}

// Takes a user's change back to the plug-in. Unlike in ReadMirrors, a negative index does not
// stand for all copies.
void KPluginParameters::WriteMirrors(int32_t index)
{
    KScopedLock hold(KPluginParameterLockOf(plugin_));
    for (BoolMirror& m : mirrors_)
        if (m.index == index && m.source != nullptr)
            *m.source = m.shown;
}

// ---------------------------------------------------------------- refreshing

void KPluginParameters::ParameterChanged(int32_t index)
{
    TreeLock guard(this, TreeLockExclusive);
    // The byte copies are renewed before the control is refreshed, which could otherwise show the
    // old state.
    ReadMirrors(index);
    if (KControl* control = GetParameterControl(index))
    {
        if (auto* edit = dynamic_cast<KEdit*>(control))
        {
            if (KParameterInfo* info = DescriptorOf(index))
            {
                KString text;
                {
                    // The text is copied under the lock and set after its release, so no control
                    // code runs while the parameter lock is held.
                    KScopedLock hold(KPluginParameterLockOf(plugin_));
                    text = info->stringValue;
                }
                edit->SetText(text);
            }
        }
        control->Actualise();
    }
    else if (GetCaptionButton(index) != nullptr)
        Invalidate();
}

void KPluginParameters::ParameterChangedHook(int32_t index)
{
    if (ownerPanel_ != nullptr)
        ownerPanel_->ParameterChangedHook(index);
}

void KPluginParameters::ParameterGestureHook(int32_t index, bool begin)
{
    if (ownerPanel_ != nullptr)
        ownerPanel_->ParameterGestureHook(index, begin);
}

void KPluginParameters::Layout()
{
    KPanel::Layout();
    ApplyGroupEnables();
}

void KPluginParameters::ApplyGroupEnables()
{
    // A switched group is enabled while its byte is on and its descriptor is enabled, so that
    // neither refresh undoes the other.
    for (int32_t i = 0; i < groupEnables_.Count(); ++i)
    {
        const GroupEnable& entry = groupEnables_[i];
        bool enabled = *entry.enable != 0;
        // If no descriptor belongs to the index, the byte alone decides. A byte of 1 with the
        // enabled flag cleared gives a disabled group.
        if (KParameterInfo* info = DescriptorOf(entry.index))
        {
            KScopedLock hold(KPluginParameterLockOf(plugin_));
            enabled = enabled && info->HasFlag(KParameterInfo::FlagEnabled);
        }
        entry.group->SetEnabledFlag(enabled);
    }
}

void KPluginParameters::RefreshEnables()
{
    if (plugin_ == nullptr)
        return;
    if (ScrollsContent())
        scroller_->Actualise();
    // -1 reads every copy, because the enable event does not say which parameters changed.
    ReadMirrors(-1);
    for (int32_t i = 0; i < descriptors_.Count(); ++i)
    {
        bool enabled = false;
        {
            KScopedLock hold(KPluginParameterLockOf(plugin_));
            enabled = descriptors_[i]->HasFlag(KParameterInfo::FlagEnabled);
        }
        if (KControl* control = GetParameterControl(i))
            control->Enable(enabled);
        else if (KCaptionButton* button = GetCaptionButton(i))
            button->SetFlag(KCaptionButton::FlagEnabled, enabled);
    }
    ApplyGroupEnables();
    Invalidate();
}

void KPluginParameters::RefreshParameter(int32_t index)
{
    // A negative index stands for the panel as a whole: its top container is laid out anew and no
    // hook runs.
    if (index < 0)
    {
        TreeLock guard(this, TreeLockExclusive);
        if (topContainer_ != nullptr)
            topContainer_->UpdateLayout();
    }
    else
    {
        ParameterChanged(index);
        // The owner of an advanced panel has run its own hook for this refresh already.
        if (ownerPanel_ == nullptr)
            ParameterChangedHook(index);
    }
}

void KPluginParameters::OnParameterRefresh(KOnParameterIndexParams* params)
{
    // The hooks tell a change from the plug-in from the user's own (IsRefreshing).
    struct Refreshing
    {
        bool& flag;
        bool before;
        explicit Refreshing(bool& f) : flag(f), before(f) { flag = true; }
        // Restores the earlier value instead of false, so that a refresh nested in another leaves
        // the flag set for the outer one.
        ~Refreshing() { flag = before; }
    } refreshing(refreshing_);
    RefreshParameter(params->index);
    if (advancedPanel_ != nullptr)
        advancedPanel_->RefreshParameter(params->index);
}

void KPluginParameters::OnEnableRefresh(KOnNotifyParams* /*params*/)
{
    {
        // This lock is given back before the advanced panel's is taken, so this method does not
        // hold both at once.
        TreeLock guard(this, TreeLockExclusive);
        RefreshEnables();
    }
    if (advancedPanel_ != nullptr)
    {
        TreeLock guard(advancedPanel_, TreeLockExclusive);
        advancedPanel_->RefreshEnables();
    }
}

// ---------------------------------------------------------------- the plug-in's callbacks

void KPluginParameters::StatesChangedCallback(KPlugin* plugin)
{
    // Runs under the plug-in's link lock: the panel cannot go while it posts.
    auto* panel = dynamic_cast<KPluginParameters*>(plugin->tags.Find(KPlugin::EditorTag));
    // Null once Clear has taken the tag away. The change can then be dropped, as a later SetPlugin
    // builds the controls anew.
    if (panel == nullptr)
        return;
    KOnNotifyParams record;
    record.sender = panel;
    // The controls are left alone here and updated when the event runs. The window system is asked
    // to hurry only when Post returns true.
    if (panel->enableRefresh_.Post(KGetEventProcessor(), record))
        RequestForcedExecution();
}

void KPluginParameters::ValueChangedCallback(KPlugin* plugin, int32_t index)
{
    auto* panel = dynamic_cast<KPluginParameters*>(plugin->tags.Find(KPlugin::EditorTag));
    if (panel == nullptr)
        return;
    KOnParameterIndexParams record;
    record.sender = panel;
    record.index = index;
    if (panel->parameterRefresh_.Post(KGetEventProcessor(), record))
        RequestForcedExecution();
}

// ---------------------------------------------------------------- user changes

void KPluginParameters::ReportUserChange(KControl* control, int32_t index)
{
    // The plug-in comes first, so the hook and the listeners run after it has handled the change.
    // Only the index is passed, so a value the plug-in reads from its own data must be written
    // there before this call.
    if (plugin_ != nullptr)
    {
        KPluginCallArgs args;
        args.SetValue(0, index);
        plugin_->Dispatch(KPlugin::OpParameterChanged, &args);
    }
    ParameterChangedHook(index);
    KOnPluginParameterChangeParams record;
    record.panel = this;
    record.control = control;
    record.index = index;
    // Posted rather than fired, so listeners run from the event queue and not inside the control's
    // handler.
    parameterChange_.Post(KGetEventProcessor(), record);
    RequestForcedExecution();
}

namespace
{
// The index a control or group carries under "PPIT", or -1.
struct IndexTag : KObject
{
    int32_t index = -1;
};
}  // namespace

void KPluginParametersAttachIndex(KControl* control, int32_t index)
{
    auto* tag = new IndexTag;
    tag->index = index;
    control->GetTags().Attach(KPluginParameters::ParameterIndexTag, tag, true);
}

int32_t KPluginParametersIndexOf(const KControl* control)
{
    if (control == nullptr)
        return -1;
    // A missing tag gives -1, which DescriptorOf and the gesture handlers turn away.
    auto* tag = dynamic_cast<IndexTag*>(control->GetTags().Find(KPluginParameters::ParameterIndexTag));
    return tag != nullptr ? tag->index : -1;
}

void KPluginParameters::OnControlChanged(KOnNotifyParams* params)
{
    auto* control = dynamic_cast<KControl*>(params->sender);
    const int32_t index = KPluginParametersIndexOf(control);
    KParameterInfo* info = DescriptorOf(index);
    if (info == nullptr || plugin_ == nullptr)
        return;
    if (info->type == KParameterInfo::TypeString)
    {
        if (auto* edit = dynamic_cast<KEdit*>(control))
        {
            const KString text = edit->GetText();
            KScopedLock hold(KPluginParameterLockOf(plugin_));
            info->stringValue = text;
        }
    }
    else if (info->type == KParameterInfo::TypeBool)
        WriteMirrors(index);
    ReportUserChange(control, index);
    // Both bits have to be set. The slot for !advanced_ holds the same parameter's control in the
    // other panel, so a change in the main panel lays out the advanced one's control and the other
    // way round.
    const uint32_t twinBits = KParameterInfo::FlagHidden | KParameterInfo::FlagRelayoutTwin;
    if ((info->flags & twinBits) == twinBits)
        if (auto* twin = dynamic_cast<KControl*>(info->GetControlSlot(!advanced_)))
            twin->UpdateLayout();
}

void KPluginParameters::OnCaptionSwitchClicked(KOnItemParams<KCaptionButton*>* params)
{
    // The table is keyed by index, so finding a button's index takes a pass over all buckets.
    int32_t index = -1;
    for (const auto& bucket : captionButtons_)
        for (int32_t i = 0; i < bucket.Count(); ++i)
            if (bucket[i].button == params->item)
                index = bucket[i].index;
    if (index < 0 || plugin_ == nullptr)
        return;
    WriteMirrors(index);
    if (plugin_ != nullptr)
    {
        KPluginCallArgs args;
        args.SetValue(0, index);
        plugin_->Dispatch(KPlugin::OpParameterChanged, &args);
    }
    ParameterChangedHook(index);
    KOnPluginParameterChangeParams record;
    record.panel = this;
    record.index = index;
    parameterChange_.Post(KGetEventProcessor(), record);
    RequestForcedExecution();
}

void KPluginParameters::OnGroupEnableClicked(KOnItemParams<KCaptionButton*>* params)
{
    // The entry is copied, so the tree lock need not be held while the plug-in and the hook run. A
    // click on a button that is not in the table leaves the group null and ends here.
    GroupEnable found;
    {
        TreeLock guard(this, TreeLockShared);
        for (int32_t i = 0; i < groupEnables_.Count(); ++i)
            if (groupEnables_[i].button == params->item)
                found = groupEnables_[i];
    }
    if (found.group == nullptr || plugin_ == nullptr)
        return;
    ApplyGroupEnables();
    found.group->UpdateLayout();
    found.group->Invalidate();
    WriteMirrors(found.index);
    {
        KPluginCallArgs args;
        args.SetValue(0, found.index);
        plugin_->Dispatch(KPlugin::OpParameterChanged, &args);
    }
    ParameterChangedHook(found.index);
    KOnPluginParameterChangeParams record;
    record.panel = this;
    record.control = found.group;
    record.index = found.index;
    parameterChange_.Post(KGetEventProcessor(), record);
    RequestForcedExecution();
}

void KPluginParameters::OnCommandClicked(KOnClickParams* params)
{
    // Stays held while the command runs. SetPlugin and Clear need the lock exclusively, so neither
    // can take the descriptor away from another thread in the meantime.
    TreeLock guard(this, TreeLockShared);
    if (plugin_ == nullptr)
        return;
    const int32_t index = KPluginParametersIndexOf(params->sender);
    KParameterInfo* info = DescriptorOf(index);
    if (info != nullptr && info->command != nullptr)
        info->command(*info, index);
}

void KPluginParameters::OnAdvancedClicked(KOnClickParams* /*params*/)
{
    if (advancedPanel_ != nullptr)
        advancedPanel_->OpenWindow();
}

void KPluginParameters::OnEditBegin(KOnNotifyParams* params)
{
    // OnEditEnd looks the index up in the same way, so the hook gets the begin and the end of a
    // gesture under one index. A sender without an index reports nothing.
    const int32_t index = KPluginParametersIndexOf(dynamic_cast<KControl*>(params->sender));
    if (index >= 0)
        ParameterGestureHook(index, true);
}

void KPluginParameters::OnEditEnd(KOnNotifyParams* params)
{
    const int32_t index = KPluginParametersIndexOf(dynamic_cast<KControl*>(params->sender));
    if (index >= 0)
        ParameterGestureHook(index, false);
}
