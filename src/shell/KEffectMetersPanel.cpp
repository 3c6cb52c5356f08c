/*
 * Builds the row of meters and passes the adapter's measurements on to them. The adapter asks
 * binding_ for a meter by index, and the Meter it gets forwards peaks and samples to its item in
 * group_. The first shown channel is held twice, in the group and in the adapter, and is copied
 * from the group to the adapter under the processing lock. Binding is the constructor's last step,
 * so the adapter finds the meters complete.
 */
#include "shell/KEffectMetersPanel.h"

#include "core/KLock.h"
#include "ui/window/layout/KLayoutClient.h"

KEffectMetersPanel::KEffectMetersPanel(KControl* parent, KAudioEffectPluginToAudioPluginAdapter& adapter)
    : KPanel(parent, KString(PanelId), false), adapter_(adapter), group_(adapter)
{
    binding_.panel = this;
    // With two channels per group, four input names mean a side-chain and two mean none.
    const bool sidechain = adapter.inputChannelNames.Count() == 2 * adapter.channelsPerGroup;
    const bool reduction = adapter.gainReductionMeter;
    {
        // FollowChannelCount needs this lock. The scope ends before the tree lock is taken, so the
        // two are not held together here and no block waits while the controls are built.
        KScopedLock hold(adapter.processingLock);
        FollowChannelCount();
        group_.ApplySampleRate(adapter.meterSampleRate > 0.0 ? adapter.meterSampleRate : adapter.sampleRate);
    }
    group_.SetPanel(this);

    TreeLock guard(this, TreeLockExclusive);
    auto* row = new KLayoutHorizontal(this);
    leftAxis_ = new Group::AxisdB(this);
    row->AttachControl(leftAxis_);
    row->AttachControl(group_.CreatePeakMeter(this, KAdapterMeterPanel::Input, KString("In")));
    if (sidechain)
        row->AttachControl(group_.CreatePeakMeter(this, KAdapterMeterPanel::Sidechain, KString("Side")));
    row->AttachControl(group_.CreatePeakMeter(this, KAdapterMeterPanel::Output, KString("Out")));
    if (reduction)
    {
        rightAxis_ = new Group::AxisdBLogarithmic(this, ReductionRangeDb);
        row->AttachControl(rightAxis_);
        row->AttachControl(group_.CreateGainReductionMeterLogarithmic(this, KAdapterMeterPanel::GainReduction,
                                                                      KString("R"), ReductionRangeDb, ReductionColor));
    }
    else
    {
        rightAxis_ = new Group::AxisdB(this);
        row->AttachControl(rightAxis_);
    }
    // An item may be null; GetMeter then reports that meter as absent.
    for (int32_t m = 0; m < KAdapterMeterPanel::MeterCount; ++m)
    {
        meters_[m].panel = this;
        meters_[m].item = group_.GetItem(m);
    }
    adapter_.BindMeterPanel(&binding_);
}

KEffectMetersPanel::~KEffectMetersPanel()
{
    // If another panel has been bound since, its binding must stay.
    if (adapter_.GetMeterPanel() == &binding_)
        adapter_.BindMeterPanel(nullptr);
    group_.SetPanel(nullptr);
}

void KEffectMetersPanel::FollowChannelCount()
{
    // The count goes in first, because it can move the group's first channel, which is read back
    // next.
    group_.SetChannelCount(adapter_.meterChannelCount);
    // The group keeps its first channel inside the count; the feeding reads the adapter's.
    adapter_.meterFirstShown = group_.GetFirstShownChannel();
}

// ---------------------------------------------------------------- the group

void KEffectMetersPanel::MeterGroup::OnChannelMenuItem(int32_t command)
{
    // The base class handles the command first, so the comparison sees its result; the lock is
    // taken only if the first channel changed.
    Group::OnChannelMenuItem(command);
    if (adapter_.meterFirstShown == GetFirstShownChannel())
        return;
    KScopedLock hold(adapter_.processingLock);
    adapter_.meterFirstShown = GetFirstShownChannel();
}

// ---------------------------------------------------------------- the adapter's meters

void KEffectMetersPanel::Meter::SetVisibleChannels(int32_t) { panel->FollowChannelCount(); }

// The rate applies to the whole group, whichever meter receives it.
void KEffectMetersPanel::Meter::SetSampleRate(double rate) { panel->group_.ApplySampleRate(rate); }

void KEffectMetersPanel::Meter::ResetHeldValues()
{
    if (item != nullptr)
        item->ResetLevels();
}

void KEffectMetersPanel::Meter::ShowChannels(int32_t)
{
    if (item != nullptr)
        item->UpdateChannelVisibility();
}

void KEffectMetersPanel::Meter::TakePeak(int32_t position, double value, int32_t sampleCount)
{
    if (item != nullptr)
        item->ProcessPeak(position, value, sampleCount);
}

void KEffectMetersPanel::Meter::TakeSamples(int32_t position, const float* samples, int32_t sampleCount)
{
    if (item != nullptr)
        item->ProcessSamples(position, samples, sampleCount);
}

KAdapterMeter* KEffectMetersPanel::Binding::GetMeter(int32_t which)
{
    // The range test comes first, as it guards the array access. The returned meter belongs to the
    // panel and lives no longer than it.
    if (which < 0 || which >= MeterCount || panel->meters_[which].item == nullptr)
        return nullptr;
    return &panel->meters_[which];
}

void KEffectMetersPanel::Binding::Relayout()
{
    // Cleared before the layout, so that minimal sizes are measured again rather than reused.
    panel->SetMinimalSizesDetectedFlag(false);
    panel->UpdateLayout();
    panel->Invalidate();
}

void KEffectMetersPanel::Binding::RefreshFromEditor() { panel->RefreshMeters(); }
