// The multiparameter editor's target list and the selected target's controls: what they show, the
// list's commands and the handlers of the controls that edit the selected target.
#include <array>
#include <vector>

#include "plugin/KEnumValues.h"
#include "presets/KEnvelopeEditor.h"
#include "shell/KAdapterMultiParameter.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterMultiParameterEditor.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterMultiParameterEditorSupport.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KControlValue.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KScroller.h"
#include "ui/controls/KSwitcher.h"
#include "ui/controls/KValueButton.h"
#include "ui/lists/KMessageDialogWindow.h"
#include "ui/window/layout/KLayoutClient.h"

using namespace KMultiParameterEditorSupport;
using Adapter = KAudioEffectPluginToAudioPluginAdapter;

// ---------------------------------------------------------------- the values the controls show

// The selected target's Value or MaxValue, in the texts of the target's parameter.
class Editor::TargetValue : public KValueDouble
{
public:
    // The parameter index is fixed when the value is made, so a target attached to another
    // parameter needs a new TargetValue. RefreshTargets makes one each time it fills the trackers.
    TargetValue(double value, KMultiParameterHost* host, int32_t parameterIndex)
        : KValueDouble(KValueVariable<double>::WithValue(value), 0.0, 1.0), host_(host), parameterIndex_(parameterIndex)
    {
        defaultValue = 0.5;
    }
    KString FormatValue() const override { return ParameterText(host_, parameterIndex_, variable.Value()); }
    KContentDataRef GetContentFrom01(double x) const override
    {
        // The position is clamped before it reaches the host, so a caller's 1.2 shows the text of
        // 1.0.
        return KContentDataRef(ParameterText(host_, parameterIndex_, std::clamp(x, 0.0, 1.0)),
                               KContentData::DefaultTextFormat);
    }
    bool ParseValue(const KString& text) override
    {
        double value = 0.0;
        // A text that does not read as a finite number returns false before the variable is
        // touched, so the old value stays. Without a valid parameter the text is percents: "25"
        // gives 0.25, and "150" gives 1.5, which is clamped to 1.0.
        if (!ParseParameterText(host_, parameterIndex_, text, value))
            return false;
        variable.Set(value);
        return true;
    }

private:
    KMultiParameterHost* host_;
    int32_t parameterIndex_;
};

// ---------------------------------------------------------------- refreshing

KMultiParameterParameter* Editor::SelectedTargetRecord()
{
    KMultiParameter& multi = *multiParameter_;
    // The selection can lie outside the list, because a load may have shortened it since the last
    // refresh. The pointer returned belongs to the multiparameter and holds good until the targets
    // change, so callers that write through it take the multiparameter lock first and keep it for
    // the write.
    if (selectedTarget_ < 0 || selectedTarget_ >= multi.GetTargetCount())
        return nullptr;
    return multi.targets[selectedTarget_].get();
}

// The selected target, provided it is still the record the controls were filled from.
// RefreshTargets notes the address of each record it showed; if a load or a reorder has put
// another record at that place, the addresses differ and the result is null. Handlers then drop
// the edit instead of writing a value meant for the old target into the new one. The noted
// addresses are compared and not followed.
KMultiParameterParameter* Editor::ShownSelectedTarget()
{
    KMultiParameter& multi = *multiParameter_;
    if (selectedTarget_ < 0 || selectedTarget_ >= multi.GetTargetCount() ||
        selectedTarget_ >= static_cast<int32_t>(shownTargets_.size()) ||
        shownTargets_[selectedTarget_] != multi.targets[selectedTarget_].get())
        return nullptr;
    return multi.targets[selectedTarget_].get();
}

// The parameter the host sees for one field of the selected target: component 0 is Value, 1 is
// MaxValue, 2 is Range. The first target answers with its own fields. Later ones go through the
// edit slots, which start at the second target: target 1 uses slot 0, and target EditSlots uses
// the last slot, EditSlots - 1. A target past that has no slot and gives null, as does a component
// outside 0 to 2.
KParameterInfo* Editor::EditDescriptor(int32_t component)
{
    KMultiParameter& multi = *multiParameter_;
    if (component < 0 || component > 2 || selectedTarget_ < 0 || selectedTarget_ > KMultiParameter::EditSlots ||
        selectedTarget_ >= multi.GetTargetCount())
        return nullptr;
    if (selectedTarget_ == 0)
    {
        KMultiParameterParameter& first = *multi.targets[0];
        return component == 0 ? &first.Value : component == 1 ? &first.MaxValue : &first.Range;
    }
    return &multi.EditValue(selectedTarget_ - 1, component);
}

// Fills the list, the bank columns and the selected target's controls from the multiparameter in
// two passes: copy under the lock, then build from the copies. It takes the multiparameter lock
// itself and works on controls, so the commands here call it after their own locks are released.
void Editor::RefreshTargets()
{
    KMultiParameter& multi = *multiParameter_;
    KMultiParameterHost* host = multi.host;
    // What the controls show is copied under the multiparameter lock; the controls are made after
    // it: painting takes the window's lock before the value texts take the processing and the
    // multiparameter locks, so no control work may run under either of them.
    struct Row
    {
        KString name;
        bool enabled = false;
        std::array<float, KMultiParameterParameter::BankSlots> banks{};
    };
    std::vector<Row> rows;
    KMultiParameterParameter selected;
    {
        KScopedLock hold(KGetMultiParameterLock());
        // Rebuilt together with the rows, under one hold of the lock, so that the entry at an
        // index names the record whose copy is shown at that index. ShownSelectedTarget depends on
        // this.
        shownTargets_.clear();
        for (int32_t t = 0; t < multi.GetTargetCount(); ++t)
        {
            KMultiParameterParameter& target = *multi.targets[t];
            shownTargets_.push_back(&target);
            // A record without a name takes its parameter's identifier. It is stored in the record
            // itself, so later refreshes find it there.
            if (target.ParameterName.IsEmpty() && ValidParameter(host, target.parameterIndex))
                target.ParameterName = host->GetParameterID(target.parameterIndex);
            Row row;
            row.name = target.ParameterName;
            row.enabled = target.parameterEnabled;
            std::copy(target.banks.begin(), target.banks.end(), row.banks.begin());
            rows.push_back(std::move(row));
        }
        // The selection is brought back into the list, which may have shrunk: with 3 targets left,
        // a selection of 5 becomes 2. The outer max comes last, so an empty list, where the upper
        // bound is -1, gives 0.
        selectedTarget_ = std::max(0, std::min(selectedTarget_, multi.GetTargetCount() - 1));
        if (KMultiParameterParameter* record = SelectedTargetRecord())
            selected.AssignAll(*record);
    }

    // The value columns and the list are made anew.
    for (KContainer* panel : bankValuePanels_)
    {
        panel->RemoveAllChildren();
        panel->RemoveLayouts();
        // The old layouts were just removed, so this one is at index 0, where the loop below looks
        // for it when it adds the buttons.
        new KLayoutVertical(panel);
    }
    targetList_->RemoveAllItems();
    for (int32_t t = 0; t < static_cast<int32_t>(rows.size()); ++t)
    {
        const Row& row = rows[t];
        uint8_t flags = KListBoxItemBaseWithFeatures::ItemDefaultFlags;
        if (row.enabled)
            flags |= KCheckBoxStateOn;
        targetList_->AddItem(new KStringListBoxItem(row.name, flags));
        for (int32_t b = 0; b < BankCount; ++b)
        {
            KContainer* panel = bankValuePanels_[b];
            // Each button is made with its target and bank numbers. Those numbers go stale when
            // targets are inserted or removed, which is one reason the columns are made anew and
            // not updated in place.
            auto* button = new KValueButton(panel, Number(b), new BankValue(this, t, b, row.banks[b]), true);
            button->SetMinimalClientSize(BankValueWidth, 0);
            button->OnNotify().AddHandler(this, &Editor::OnBankValueChanged);
            panel->GetLayouts()[0]->AddControl(button);
        }
    }
    bankScroller_->Actualise();
    // Without targets there is no selected record to show, so the controls below are left as they
    // were.
    if (rows.empty())
        return;
    targetList_->SelectItem(selectedTarget_, false);

    const int32_t parameter = selected.parameterIndex;
    // The controls keep copies of the selected target's fields and write changes back under the
    // lock: a load from the host may replace the record while the window shows it.
    valueTracker_->SetValue(new TargetValue(selected.GetValue(), host, parameter), true);
    maxValueTracker_->SetValue(new TargetValue(selected.GetMaxValue(), host, parameter), true);
    auto* depth = new KValuePercents(KValueVariable<double>::WithValue(selected.GetRange()), 0.0, 1.0);
    depth->defaultValue = 1.0;
    depthTracker_->SetValue(depth, true);
    rangeModeSwitcher_->SetValue(
        new KValueEnum<KEnumTag::RangeMode>(KValueVariable<int>::WithValue(selected.rangeMode)), true);
    invertCheck_->BindState(selected.invert ? 1 : 0, nullptr, true);
    useFirstRangeCheck_->BindState(selected.useFirstRange ? 1 : 0, nullptr, true);
    interpolateCheck_->BindState(selected.interpolate ? 1 : 0, nullptr, true);
    // The shape editor works on the window's own copy of the points. The copy is filled before the
    // graph is given its address, and OnShapeEdited carries changes from it back to the record.
    shape_ = selected.shape;
    shapeEditor_->GetGraph().SetPointList(&shape_, false);
    shapeEnabledButton_->SetSwitched(selected.shapeEnabled);
    parameterButton_->SetContent(KContentDataRef(selected.ParameterName, KContentData::DefaultTextFormat));

    // A target that takes the first one's range has none of its own to edit.
    useFirstRangeCheck_->Enable(selectedTarget_ > 0);
    // The first target has a range of its own even if its useFirstRange is set, as there is no
    // earlier one to take it from. Target 2 with the flag set gets the mode switcher and all three
    // trackers disabled.
    const bool own = !(selectedTarget_ > 0 && selected.useFirstRange);
    const bool interval = selected.rangeMode == KMultiParameterParameter::Interval;
    rangeModeSwitcher_->Enable(own);
    valueTracker_->Enable(own);
    // The mode decides which tracker counts beside the value: the maximum in Interval mode, the
    // depth in the others. One of the two is therefore disabled at any time.
    maxValueTracker_->Enable(own && interval);
    depthTracker_->Enable(own && !interval);

    parametersPanel_->UpdateLayout();
    HighlightBanks();
}

// ---------------------------------------------------------------- commands

void Editor::SelectTarget(int32_t target)
{
    // The number is taken unchecked: RefreshTargets clamps it to the list before it is used.
    selectedTarget_ = target;
    RefreshTargets();
}

void Editor::AddTargetAfterSelection(int32_t parameterIndex)
{
    KMultiParameter& multi = *multiParameter_;
    if (!ValidParameter(multi.host, parameterIndex))
        return;
    {
        // Attaching reads the parameter (processing lock): it goes before the multiparameter lock.
        KScopedLock processing(adapter_->processingLock);
        KScopedLock hold(KGetMultiParameterLock());
        // The new target goes right after the selected one: with target 1 of 4 selected it becomes
        // target 2. The min covers a selection that is past the end, and an empty list, where the
        // position is 0.
        const int32_t position = std::min(selectedTarget_ + 1, multi.GetTargetCount());
        auto target = std::make_unique<KMultiParameterParameter>();
        // The target is attached while it is still outside the list, so it is complete when
        // InsertTarget hands it over.
        target->Attach(parameterIndex, *multi.host);
        // Enabled is held at 0 while the list changes and then gets its former value back, so a
        // multiparameter that was off stays off.
        const uint8_t enabled = multi.Enabled.boolValue.current;
        multi.Enabled.boolValue.current = 0;
        multi.InsertTarget(std::move(target), position);
        multi.Enabled.boolValue.current = enabled;
        // The new target becomes the selected one, so the refresh below shows its values.
        selectedTarget_ = position;
    }
    RefreshTargets();
}

void Editor::AttachSelectedTarget(int32_t parameterIndex)
{
    KMultiParameter& multi = *multiParameter_;
    if (!ValidParameter(multi.host, parameterIndex))
        return;
    {
        // The same order of locks as in AddTargetAfterSelection: processing first, then the
        // multiparameter. Taking them in opposite orders in two places could deadlock.
        KScopedLock processing(adapter_->processingLock);
        KScopedLock hold(KGetMultiParameterLock());
        KMultiParameterParameter* target = SelectedTargetRecord();
        if (target == nullptr)
            return;
        const uint8_t enabled = multi.Enabled.boolValue.current;
        multi.Enabled.boolValue.current = 0;
        target->Attach(parameterIndex, *multi.host);
        multi.Enabled.boolValue.current = enabled;
    }
    valueTracker_->Actualise();
    maxValueTracker_->Actualise();
    RefreshTargets();
}

bool Editor::DeleteSelectedTarget()
{
    KMultiParameter& multi = *multiParameter_;
    {
        KScopedLock hold(KGetMultiParameterLock());
        // The last remaining target stays; the false tells OnDelete to show its message.
        if (multi.GetTargetCount() <= 1)
            return false;
        const uint8_t enabled = multi.Enabled.boolValue.current;
        multi.Enabled.boolValue.current = 0;
        // The first target is never deleted: the second one takes its place.
        multi.RemoveTarget(std::clamp(selectedTarget_, 0, multi.GetTargetCount() - 1));
        multi.Enabled.boolValue.current = enabled;
    }
    // The selected index is kept, so the target that moved up is shown next. After the last of 3
    // is removed, index 2 no longer exists and the refresh clamps it to 1.
    RefreshTargets();
    return true;
}

// ---------------------------------------------------------------- handlers

void Editor::OnListSelection(KOnNotifyParams*)
{
    const int32_t selection = targetList_->GetCurrentIndex();
    // A negative index means that no item is selected; the window then keeps its current target.
    if (selection >= 0)
        SelectTarget(selection);
}

void Editor::OnListCheck(KOnItemParams<KStringListBoxItem*>* params)
{
    if (params == nullptr || targetList_->GetItemList() == nullptr)
        return;
    const int32_t item = targetList_->GetItemList()->IndexOf(params->item);
    KMultiParameter& multi = *multiParameter_;
    if (item >= 0 && item < multi.GetTargetCount())
        multi.targets[item]->parameterEnabled = KListBoxItemBaseWithFeatures::CheckOf(params->item->GetFlags()) != 0;
}

void Editor::OnListActivated(KOnClickParams* params) { OnParameterButton(params); }

void Editor::OnParameterButton(KOnClickParams*)
{
    Guard([&] {
        KMultiParameterParameter* target = SelectedTargetRecord();
        if (target == nullptr)
            return;
        // No lock is held while the selector is open, so the targets may change meanwhile. The
        // record is not used after this call: AttachSelectedTarget looks it up again under the
        // lock. A negative result leaves the target as it is.
        const int32_t chosen = adapter_->ShowParameterSelector(this, target->parameterIndex);
        if (chosen >= 0)
            AttachSelectedTarget(chosen);
    });
}

void Editor::OnAdd(KOnClickParams*)
{
    Guard([&] {
        const int32_t chosen = adapter_->ShowParameterSelector(this, 0);
        if (chosen >= 0)
            AddTargetAfterSelection(chosen);
    });
}

void Editor::OnDelete(KOnClickParams*)
{
    Guard([&] {
        if (!DeleteSelectedTarget())
            KShowInformationDialog(Label(LastTargetMessage), this, KString());
    });
}

void Editor::OnShapeEnabled(KOnItemParams<KCaptionButton*>*)
{
    Guard([&] {
        {
            KScopedLock hold(KGetMultiParameterLock());
            if (KMultiParameterParameter* target = SelectedTargetRecord())
                target->shapeEnabled = shapeEnabledButton_->IsSwitched();
        }
        // Called after the inner block has released the multiparameter lock, because the refresh
        // makes controls.
        RefreshTargets();
    });
}

// Carries a tracker's edit first into the target's record and then to the host. The sender's tag
// says which of the three fields it edits; a sender without a tag gives -1 and is ignored.
void Editor::OnTrackerChanged(KOnNotifyParams* params)
{
    const int32_t component = TagOf(params != nullptr ? params->sender : nullptr, ComponentTag);
    auto* control = dynamic_cast<KControlValue*>(params != nullptr ? params->sender : nullptr);
    auto* edited = control != nullptr ? dynamic_cast<KValueDouble*>(control->GetValue()) : nullptr;
    if (edited == nullptr || component < 0 || component > 2)
        return;
    {
        KScopedLock hold(KGetMultiParameterLock());
        KMultiParameterParameter* target = ShownSelectedTarget();
        if (target == nullptr)
            return;
        KParameterInfo& field = component == 0 ? target->Value : component == 1 ? target->MaxValue : target->Range;
        field.floatValue.current = std::clamp(edited->GetValue(), 0.0, 1.0);
    }
    KParameterInfo* descriptor = EditDescriptor(component);
    // A target past the edit slots has no host parameter: its record has the new value by now, and
    // there is nothing more to send.
    if (descriptor == nullptr)
        return;
    // For the first target the descriptor is the record's own field, written above, so there is
    // nothing to copy.
    if (selectedTarget_ > 0)
    {
        // The host's copy of a later target takes the edited value, so what the host records is
        // what the window shows (and the next copy towards the targets changes nothing).
        KScopedLock hold(KGetMultiParameterLock());
        KMultiParameterParameter& target = *multiParameter_->targets[selectedTarget_];
        const double value = component == 0   ? target.GetValue()
                             : component == 1 ? target.GetMaxValue()
                                              : target.GetRange();
        descriptor->floatValue.current = value;
        // lastEditValues is set along with the slot so that the two agree; a difference between
        // them would look like a change made by the host.
        multiParameter_->lastEditValues[selectedTarget_ - 1][component] = value;
    }
    // Sent after the multiparameter lock is released. A field that is not tied to a host parameter
    // sends nothing.
    if (descriptor->customParameter != nullptr)
        descriptor->customParameter->SendAllAutomation();
}

void Editor::OnTrackerEditBegin(KOnNotifyParams* params)
{
    KParameterInfo* descriptor = EditDescriptor(TagOf(params != nullptr ? params->sender : nullptr, ComponentTag));
    if (descriptor == nullptr || descriptor->customParameter == nullptr)
        return;
    const int32_t host = descriptor->customParameter->GetFirstIndex();
    // An index is noted if BeginEdit accepted it, so that each EndEdit has a begin to match.
    if (adapter_->BeginEdit(host))
        openGestures_.push_back(host);
}

void Editor::OnTrackerEditEnd(KOnNotifyParams*)
{
    // The edits are ended by the noted indices and not by the current selection, which may have
    // changed since the drag began; asking EditDescriptor again could end an edit on another
    // parameter.
    for (int32_t host : openGestures_)
        adapter_->EndEdit(host);
    openGestures_.clear();
}

void Editor::OnShapeEdited(KOnNotifyParams*)
{
    KScopedLock hold(KGetMultiParameterLock());
    if (KMultiParameterParameter* target = ShownSelectedTarget())
    {
        target->shape = shape_;
        // The points alone are not enough: what the target derives from them is rebuilt under the
        // same hold of the lock, so code that takes the lock does not see new points with the old
        // result.
        target->RebuildShape();
    }
}

// One handler serves the three boxes and the range mode switcher, and tells them apart by
// comparing the sender's address.
void Editor::OnTargetFieldChanged(KOnNotifyParams* params)
{
    KObject* sender = params != nullptr ? params->sender : nullptr;
    {
        KScopedLock hold(KGetMultiParameterLock());
        KMultiParameterParameter* target = ShownSelectedTarget();
        if (target == nullptr)
            return;
        if (sender == static_cast<KObject*>(invertCheck_))
            target->invert = invertCheck_->GetState() != 0;
        else if (sender == static_cast<KObject*>(useFirstRangeCheck_))
            target->useFirstRange = useFirstRangeCheck_->GetState() != 0;
        else if (sender == static_cast<KObject*>(interpolateCheck_))
            target->interpolate = interpolateCheck_->GetState() != 0;
        else if (sender == static_cast<KObject*>(rangeModeSwitcher_))
        {
            if (auto* value = dynamic_cast<KValueEnum<KEnumTag::RangeMode>*>(rangeModeSwitcher_->GetValue()))
                target->rangeMode = value->variable.Value();
        }
    }
    // The invert box changes nothing else the window shows.
    if (sender != static_cast<KObject*>(invertCheck_))
        Guard([&] { RefreshTargets(); });
}
