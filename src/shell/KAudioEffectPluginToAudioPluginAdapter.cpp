/*
 * Runs an effect inside the plug-in shell: Initialize loads it, publishes its parameters and
 * restores defaults, and the destructor takes all of that down in reverse dependency. For a host
 * block, BeforeProcessBlock picks the sub-block size, Process runs the effect between the two
 * metering steps, and AfterProcessBlock refreshes the meters. Host state, presets and the
 * clipboard all go through StoreSettings, whose loads end in InitProcessing. The locks are taken
 * in the order settings, editor, processing. Preset steps asked for by a trigger or controller are
 * only noted during a block and loaded later, outside it.
 */
#include "shell/KAudioEffectPluginToAudioPluginAdapter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/KEventProcessor.h"
#include "core/KException.h"
#include "core/KLock.h"
#include "io/KClipboard.h"
#include "io/KFile.h"
#include "io/KMemoryStream.h"
#include "io/KXMLItem.h"
#include "plugin/KStoreContext.h"
#include "presets/KPresetExchange.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterControllerEditor.h"

KAdapterMeter::~KAdapterMeter() = default;

KAdapterMeterPanel::~KAdapterMeterPanel() = default;

namespace
{

constexpr double TriggerThreshold = 2.0 / 3.0;
constexpr double ControllerLow = 1.0 / 3.0;
constexpr double ControllerHigh = 2.0 / 3.0;

// Locks in the fixed order for a scope; the settings lock only when LockSettingsForInit took it,
// and then this scope gives it back. Members go in reverse order: processing, editor, settings.
class ThreeLocks
{
public:
    // The settings lock is already held by the time the editor and processing locks are taken
    // here; the body only adopts it, without locking again. Adopting a lock that was not taken
    // would release one this scope does not own, hence the flag.
    ThreeLocks(KAudioPlugin& plugin, bool settingsTaken)
        : editing_(plugin.editorLock), processing_(plugin.processingLock)
    {
        if (settingsTaken)
            settings_.emplace(plugin.settingsLock, KScopedLock::Adopt);
    }
    ThreeLocks(const ThreeLocks&) = delete;
    ThreeLocks& operator=(const ThreeLocks&) = delete;

private:
    std::optional<KScopedLock> settings_;
    KScopedLock editing_;
    KScopedLock processing_;
};

float PeakOf(const float* samples, int32_t count)
{
    // The largest magnitude counts, so samples 0.2, -0.7 and 0.5 give 0.7. The running peak is the
    // first argument of std::max on purpose: a comparison with NaN is false and keeps the first
    // argument, so a NaN sample does not spoil the result.
    float peak = 0.0f;
    if (samples == nullptr)
        return peak;
    for (int32_t i = 0; i < count; ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

// The adapter whose state this thread loads under the plug-in's locks, and where a strip rebuild
// asked for meanwhile is noted.
thread_local const KAudioEffectPluginToAudioPluginAdapter* lockedLoad = nullptr;
// Points at a local variable of StoreSettings; LoadMark puts the previous pointer back before that
// variable goes.
thread_local bool* lockedLoadPanel = nullptr;

}  // namespace

bool KAudioEffectPluginToAudioPluginAdapter::DeferMultiParameterPanel() const
{
    // True only on the thread that is inside a load of this very adapter; a load of another
    // adapter, or one on another thread, does not count. However many requests arrive during one
    // load, they set the same flag and StoreSettings builds the strip once.
    if (lockedLoad != this || lockedLoadPanel == nullptr)
        return false;
    *lockedLoadPanel = true;
    return true;
}

// ---------------------------------------------------------------- construction

KAudioEffectPluginToAudioPluginAdapter::KAudioEffectPluginToAudioPluginAdapter()
{
    receivesMIDI = true;
    previousPresetTrigger.InitFloat(KString("Preset trigger - previous"), KString("PresetTriggerPrevious"), KString(),
                                    0.0, 1.0, 0.0);
    nextPresetTrigger.InitFloat(KString("Preset trigger - next"), KString("PresetTriggerNext"), KString(), 0.0, 1.0,
                                0.0);
    previousPresetTrigger.flags = TriggerFlags;
    nextPresetTrigger.flags = TriggerFlags;
    presetStepEvent.AddHandler(this, &KAudioEffectPluginToAudioPluginAdapter::OnPresetStep);
    guiInitialisationEvent.AddHandler(this, &KAudioEffectPluginToAudioPluginAdapter::OnGuiInitialisation);
    processState.trailing0 = stateVersion;
    presetManager.owner = this;
}

KAudioEffectPluginToAudioPluginAdapter::~KAudioEffectPluginToAudioPluginAdapter()
{
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::~KAudioEffectPluginToAudioPluginAdapter", [&] {
        BindMeterPanel(nullptr);
        if (effectHost != nullptr)
            DestroyEditor();
        // The host parameters point into the effect's descriptors and the update thread walks
        // them: both go before the effect.
        ClearAutomationAdapters();
        // The effect's MIDI processor goes with the effect.
        if (effectInformation.midiProcessor != nullptr)
        {
            // Initialize added the processor to children without giving up the effect's ownership.
            // It is taken out here so that the list keeps no pointer to an object the effect is
            // about to delete.
            const int found = children.IndexOf(effectInformation.midiProcessor);
            if (found >= 0)
                children.RemoveAt(found);
            effectInformation.midiProcessor = nullptr;
        }
        effect = nullptr;
        // Both members are null before the deletion starts, so a call that comes back into the
        // adapter meanwhile finds no effect: GetTailLength, for one, then answers -1 instead of
        // reaching into a dying object.
        KAudioEffectPluginHost* host = effectHost;
        effectHost = nullptr;
        delete host;  // operation 1: the effect deletes itself
    });
}

void KAudioEffectPluginToAudioPluginAdapter::ClearAutomationAdapters()
{
    // The update thread and the pending editor update stop before the base class drops the
    // adapters they would otherwise still be walking.
    StopAutomationUpdates();
    CancelEditorUpdate();
    KAutomationRegistry::ClearAutomationAdapters();
}

void KAudioEffectPluginToAudioPluginAdapter::Initialize(const KString& product, const KString& maker,
                                                        KPluginInterfaceFunction interfaceFunction, int32_t editorWidth,
                                                        int32_t editorHeight)
{
    // Held in a local until the effect has been checked, so the adapter never shows a host that
    // has no usable effect.
    KAudioEffectPluginHost* host = nullptr;
    if (KLoadEffectHost(pluginSystem, interfaceFunction, product, host, effectInformation) != KPluginSystem::LoadOk)
        KRaise(KString("Error creating plugin."), 0);
    auto* loaded = dynamic_cast<KAudioEffectPlugin*>(host->GetEffect());
    if (loaded == nullptr || host->parameters == nullptr)
    {
        // The host is not yet a member, so the destructor would not find it; it has to be deleted
        // before raising.
        delete host;
        KRaise(KString("Error creating plugin."), 0);
    }
    effectHost = host;
    effect = loaded;

    // From here on the destructor owns the clean-up. Unlike the load above, which raises to the
    // caller, a failure in this part is caught and ends the set-up at the step that failed.
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::Initialize", [&] {
        defaultEditorSize = KEditorSize{editorWidth, editorHeight};
        // No host ever sizes the editor below the product's own size.
        minimalEditorSize = defaultEditorSize;
        productName = product;
        makerName = maker;
        const bool surround = effectInformation.maxChannels >= SurroundChannels && GetSurround();
        MakeChannelNames(effectInformation.maxBuses, surround);
        // The effect's flag can only switch the meter on: a gainReductionMeter that was already
        // true stays true for an effect that does not report its reduction.
        gainReductionMeter =
            gainReductionMeter || (effectInformation.flags1 & KEffectInformation::ReportsGainReduction) != 0;
        processAccumulates = false;
        AttachToEffectHost();
        if (effectInformation.midiProcessor != nullptr)
        {
            effectInformation.midiProcessor->channelMask = 0xFFFFFFFFu;
            children.Add(effectInformation.midiProcessor);
        }
        // An effect that implements the interface gets the address of a member of this adapter,
        // through which FinishProcessing reads its channel gains. The destructor body deletes the
        // effect while that member still exists.
        if (auto* receiver = dynamic_cast<KProcessStateReceiver*>(effect))
            receiver->SetProcessState(&processState);
        CreateParameters();
        presetManager.owner = this;
        presetManager.name = product;
        // The built-in presets start the user's presets file the first time; after that the file
        // is the user's own.
        KGuarded("KAudioEffectPluginToAudioPluginAdapter::Initialize",
                 [&] { presetManager.MergeBuiltInPresets(presetDocument); });
        // The online exchange gets its page from the setting; it only runs when a preset window
        // opens or the user asks for it, never here.
        KGuarded("KAudioEffectPluginToAudioPluginAdapter::Initialize",
                 [&] { KPresetExchange::ApplyConfiguration(presetManager); });
        CreateAdditionalParameters();
        // Runs after both the effect's own and the additional parameters have been made, so that
        // the index covers all of them.
        RebuildAutomationIndex();
        effectEditorMode = GetEditorMode();
        // The result decides how the active presets are loaded: the argument below is true when no
        // default settings were read.
        const bool loadedDefaults = LoadDefaultSettings();
        LoadActivePresets(!loadedDefaults);
        UpdateMaximalBlockSize();
    });
}

void KAudioEffectPluginToAudioPluginAdapter::CreateParameters()
{
    if (effectHost == nullptr || effect == nullptr || effectHost->parameters == nullptr)
        return;
    KParameterList& list = *effectHost->parameters;
    KParameterFactory::CreateParameters(*this, list, effect, parameterIndex, &parameterPanel, KString(),
                                        &processingLock);
    // A rebuild runs this again while the host's audio thread reads the switches outside the
    // plug-in's locks (before each block): they are written only when they change.
    const bool wantsTransport = (list.flags & KEffectInformation::WantsTransport) != 0;
    // The transport switches follow the flag both ways, whereas parameterRebuild and
    // hasTemporaryParameters below are only ever raised: a later list without the flag leaves them
    // true.
    if (transportWantedByEffect != wantsTransport)
        transportWantedByEffect = wantsTransport;
    if (transportWanted != wantsTransport)
        transportWanted = wantsTransport;
    if ((list.flags & KEffectInformation::RebuildsParameters) != 0 && !parameterRebuild)
        parameterRebuild = true;
    if ((list.flags & KParameterList::FlagFurtherLists) != 0 && !hasTemporaryParameters)
        hasTemporaryParameters = true;
}

void KAudioEffectPluginToAudioPluginAdapter::CreateAdditionalParameters()
{
    CreateMultiParameterParameters();
    FollowMultiParameterParameters();
    CreateMIDIControllerParameters();
    KParameterFactory::CreateCustomParameter(*this, previousPresetTrigger, KString(), TriggerFlagWord);
    KParameterFactory::CreateCustomParameter(*this, nextPresetTrigger, KString(), TriggerFlagWord);
}

void KAudioEffectPluginToAudioPluginAdapter::SetAutomationProtection(int32_t choice)
{
    // A choice outside the table answers 0 or less and changes nothing. A valid one sets both
    // sizes, and BeforeProcessBlock uses maxLFOBlockSize from the next host block on.
    const int32_t size = AutomationProtectionBlockSize(choice);
    if (size <= 0)
        return;
    maxLFOBlockSize = size;
    interpolationBlockSize = size;
}

int32_t KAudioEffectPluginToAudioPluginAdapter::GetAutomationProtection() const
{
    // The reverse of SetAutomationProtection: choices are tried from 0 until the table ends, and a
    // block size that belongs to none of them gives -1.
    for (int32_t choice = 0; AutomationProtectionBlockSize(choice) > 0; ++choice)
        if (AutomationProtectionBlockSize(choice) == maxLFOBlockSize)
            return choice;
    return -1;
}

void KAudioEffectPluginToAudioPluginAdapter::UpdateMaximalBlockSize()
{
    // At least 1, even for an effect that reports 0, because this value bounds the sub-blocks a
    // host block is cut into.
    effectMaxBlockLength = std::max(effectInformation.maxBlockLength, 1);
}

// ---------------------------------------------------------------- processing set-up

bool KAudioEffectPluginToAudioPluginAdapter::LockSettingsForInit()
{
    // Runtime paths (channel layout, channel mode) arrive here holding the editor and processing
    // locks. Waiting for the settings lock there would invert the order; a try never waits.
    if (settingsLock.try_lock())
        return true;
    if (!editorLock.try_lock())
    {
        // Another thread holds the editor lock: this thread holds none of ours, so waiting for
        // the settings lock first keeps the order.
        settingsLock.lock();
        return true;
    }
    // The editor lock was free or already this thread's own, so the thread may be holding the
    // later locks. The try is undone and false tells InitProcessing to go on without the settings
    // lock instead of waiting for it in the wrong order.
    editorLock.unlock();
    return false;
}

void KAudioEffectPluginToAudioPluginAdapter::InitProcessing()
{
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::InitProcessing", [&] {
        {
            // LockSettingsForInit runs before the scope takes the other two locks. Callers such as
            // StoreSettings and GenerateRandomSettings hold all three already, so the same thread
            // takes each a second time; the locks must allow that.
            ThreeLocks hold(*this, LockSettingsForInit());
            // Guarded apart from the next call, so that a failure while the effect is set up still
            // leaves the meters matched to the new layout.
            KGuarded("KAudioEffectPluginToAudioPluginAdapter::InitProcessing_LockedPart",
                     [&] { InitProcessing_LockedPart(); });
            KGuarded("KAudioEffectPluginToAudioPluginAdapter::InitProcessingActivePresets",
                     [&] { InitProcessingActivePresets_LockedPart(); });
        }
        // Outside this method's own lock scope, yet not always free of locks: when a load calls
        // InitProcessing, the caller still holds them.
        InitProcessing_UnlockedPart();
        UpdateReportedLatency();
        if (editorReady || editor != nullptr)
        {
            // The editor's share is posted, since this method can run on whichever thread the host
            // loads a state from.
            guiInitialisationEvent.Post(KOnNotifyParams{});
            if (IsWindowSystemAvailable())
                GetEditorHost()->RequestUpdate();
        }
    });
}

void KAudioEffectPluginToAudioPluginAdapter::InitProcessing_LockedPart()
{
    KAudioPlugin::InitProcessing();
    heldNotes = 0;
    // Any of the three mid/side modes sets the flag, and trailing1 carries it to the effect as 1
    // or 0 through the shared process state.
    channelModeFlag = channelMode == ModeMid || channelMode == ModeSide || channelMode == ModeMidSide;
    processState.trailing1 = channelModeFlag ? 1 : 0;
    if (effect != nullptr)
    {
        // The effect learns its channel count and sample rate before UpdateProcessing works from
        // them, and commits its parameters last. The multiparameters get the same rate even when
        // there is no effect.
        effect->SetBlockSizeAndRate(groupProcessedOutputChannels, sampleRate);
        effect->UpdateProcessing();
        effect->CommitParameters();
    }
    SetMultiParametersSampleRate(sampleRate);
}

void KAudioEffectPluginToAudioPluginAdapter::InitProcessingGUI(KOnNotifyParams*)
{
    // StoreSettings raises activePresetsPagesStale after each load. The exchange below reads and
    // clears it in one step, so the pages are refreshed once per load and a load that ends in the
    // meantime is not lost.
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::InitProcessingGUI", [&] {
        if (effect == nullptr)
            return;
        InitProcessingActivePresets();
        // A load from any thread: the edit mode it brought, its named multiparameters and its
        // entry in the selector show.
        if (activePresetsPagesStale.exchange(false))
        {
            ApplyEditMode();
            ShowActivePresetSelection();
        }
    });
}

void KAudioEffectPluginToAudioPluginAdapter::InitProcessingActivePresets_LockedPart()
{
    // Noted here under the locks; InitProcessingActivePresets later derives from it, on the editor
    // side, how many channels each meter shows.
    meterChannelCount = groupProcessedOutputChannels;
    if (std::fabs(sampleRate - meterSampleRate) >= 1e-50)
        meterSampleRate = sampleRate;
    if (KAdapterMeterPanel* panel = GetMeterPanel())
    {
        for (int32_t m = 0; m < KAdapterMeterPanel::MeterCount; ++m)
            if (KAdapterMeter* meter = panel->GetMeter(m))
            {
                meter->SetVisibleChannels(std::min(meterChannelCount, meterVisibleCount));
                meter->SetSampleRate(meterSampleRate);
                // Held peaks stem from the previous layout or rate, so they start afresh.
                meter->ResetHeldValues();
            }
        panel->Invalidate();
    }
}

void KAudioEffectPluginToAudioPluginAdapter::InitProcessingActivePresets()
{
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::InitProcessingActivePresets", [&] {
        KAdapterMeterPanel* panel = GetMeterPanel();
        if (panel == nullptr)
            return;
        // The channels left after the scroll position, limited to the rows there are: with 6
        // channels, 4 as the first shown and 8 visible rows this gives 2; with 2 channels it would
        // be -2 and becomes 0.
        const int32_t used = std::clamp(meterChannelCount - meterFirstShown, 0, meterVisibleCount);
        for (int32_t m = 0; m < KAdapterMeterPanel::MeterCount; ++m)
            if (KAdapterMeter* meter = panel->GetMeter(m))
                meter->ShowChannels(used);
        panel->Relayout();
    });
}

void KAudioEffectPluginToAudioPluginAdapter::BindMeterPanel(KAdapterMeterPanel* panel)
{
    // The audio thread reads the panel once per sub-block under the processing lock: after this
    // returns no block uses the old one.
    KScopedLock hold(processingLock);
    meterPanel_.store(panel, std::memory_order_release);
}

// ---------------------------------------------------------------- queries

void KAudioEffectPluginToAudioPluginAdapter::ParametersChanged()
{
    if (effect != nullptr)
        effect->UpdateProcessing();
}

int32_t KAudioEffectPluginToAudioPluginAdapter::GetProcessedInputChannels()
{
    // This query and the three after it answer at least 1 even where the runtime answers 0, so
    // callers can divide by the count or size by it without a test.
    return std::max(KAudioPlugin::GetProcessedInputChannels(), 1);
}

int32_t KAudioEffectPluginToAudioPluginAdapter::GetProcessedOutputChannels()
{
    return std::max(KAudioPlugin::GetProcessedOutputChannels(), 1);
}

int32_t KAudioEffectPluginToAudioPluginAdapter::GetInputChannels()
{
    return std::max(KAudioPlugin::GetInputChannels(), 1);
}

int32_t KAudioEffectPluginToAudioPluginAdapter::GetOutputChannels()
{
    return std::max(KAudioPlugin::GetOutputChannels(), 1);
}

int32_t KAudioEffectPluginToAudioPluginAdapter::GetInputGroupCount()
{
    // The runtime may offer more groups than the effect can take. With two offered and maxBuses 1
    // the answer is 1, so PrepareForProcessing treats the sidechain as not fed; maxBuses 0 counts
    // as 1.
    return std::min(KAudioPlugin::GetInputGroupCount(), std::max(effectInformation.maxBuses, 1));
}

void KAudioEffectPluginToAudioPluginAdapter::RefreshEditor()
{
    if (editor != nullptr)
        editor->Invalidate();
}

int32_t KAudioEffectPluginToAudioPluginAdapter::GetProcessingLatency()
{
    // Without an effect the latency is 0, while the tail below answers -1.
    return effect != nullptr ? effect->GetLatency() : 0;
}

int32_t KAudioEffectPluginToAudioPluginAdapter::GetTailLength() { return effect != nullptr ? effect->GetTail() : -1; }

// ---------------------------------------------------------------- blocks

void KAudioEffectPluginToAudioPluginAdapter::BeforeProcessBlock(float**, float**, int32_t, bool)
{
    // Synchronised once per host block, before it is cut. An exception counts as no switching
    // multiparameter, and the block then runs in full-size pieces.
    switchingMultiParameter = KGuarded(KHere(), false, [&] { return SyncSwitchingMultiParameters(); });
    const int32_t lfo = std::max(maxLFOBlockSize, 1);
    const int32_t whole = std::max(effectMaxBlockLength, 1);
    // Shorter pieces are used only while a multiparameter switches, as AdvanceMultiParameters
    // moves once per piece. With a whole length of 1024 and a protection size of 64 the limit is
    // 64 while switching and 1024 otherwise.
    subBlockLimit = switchingMultiParameter ? std::min(whole, lfo) : whole;
    interpolationBlockSize = lfo;
}

void KAudioEffectPluginToAudioPluginAdapter::Process(float** inputs, float** outputs, int32_t sampleCount)
{
    bool processed = false;
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::Process", [&] {
        if (effect == nullptr || sampleCount <= 0)
        {
            // Without an effect or samples there is nothing to fail, so the silence step below is
            // passed over and the outputs stay as they were.
            processed = true;
            return;
        }
        PrepareForProcessing(inputs, sampleCount);
        // Taken in before Process, so that changes waiting since the last piece are heard in this
        // one.
        effect->ApplyPendingUpdate();
        effect->Process(inputs, outputs, sampleCount, groupProcessedOutputChannels);
        // Set before the metering, so that an error in FinishProcessing cannot make good audio
        // count as a failed block and be silenced.
        processed = true;
        FinishProcessing(outputs, sampleCount);
    });
    // A failed block is silent: the host's buffers would otherwise pass on whatever they held.
    if (!processed && outputs != nullptr)
    {
        // Each group takes GroupStride pointers, whether or not all of them are used: two groups
        // cover 2 * GroupStride entries, of which null ones are skipped. The clamp keeps the count
        // within MaxChannels.
        const int32_t channels = std::clamp(GetOutputGroupCount(), 0, MaxChannels / GroupStride) * GroupStride;
        for (int32_t c = 0; c < channels; ++c)
            if (outputs[c] != nullptr)
                std::fill(outputs[c], outputs[c] + sampleCount, 0.0f);
    }
}

void KAudioEffectPluginToAudioPluginAdapter::PrepareForProcessing(float** inputs, int32_t sampleCount)
{
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::PrepareForProcessing", [&] {
        // Transport and multiparameters come before the panel test because the effect needs them
        // with the editor closed too; only the metering below depends on a panel.
        if (transportWantedByEffect)
            KGetTransport(*this, transport);
        if (switchingMultiParameter)
            AdvanceMultiParameters(sampleCount);
        KAdapterMeterPanel* panel = GetMeterPanel();
        if (panel == nullptr || inputs == nullptr)
            return;
        const int32_t used = std::clamp(groupProcessedInputChannels, 0, GroupStride);
        if (KAdapterMeter* meter = panel->GetMeter(KAdapterMeterPanel::Input))
            for (int32_t i = 0; i < used; ++i)
            {
                // Meter rows begin at meterFirstShown: when that is 2, channel 3 feeds row 1,
                // while channels 0 and 1 come out negative and are skipped.
                const int32_t position = i - meterFirstShown;
                if (position >= 0 && position < meterVisibleCount)
                    meter->TakePeak(position, PeakOf(inputs[i], sampleCount), sampleCount);
            }
        // Twice the channel names of one group means that the layout has a sidechain group;
        // otherwise its meter gets nothing.
        if (inputChannelNames.Count() != 2 * channelsPerGroup)
            return;
        KAdapterMeter* sidechain = panel->GetMeter(KAdapterMeterPanel::Sidechain);
        if (sidechain == nullptr)
            return;
        // A layout can have a sidechain that the host does not feed. Its meter then still gets a
        // peak of 0 for the piece, and the second group's pointers, GroupStride further on, are
        // not read.
        const bool fed = GetInputGroupCount() == 2;
        for (int32_t i = 0; i < used; ++i)
        {
            const int32_t position = i - meterFirstShown;
            if (position < 0 || position >= meterVisibleCount)
                continue;
            sidechain->TakePeak(position, fed ? PeakOf(inputs[i + GroupStride], sampleCount) : 0.0, sampleCount);
        }
    });
}

void KAudioEffectPluginToAudioPluginAdapter::FinishProcessing(float** outputs, int32_t sampleCount)
{
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::PrepareForProcessing", [&] {
        KAdapterMeterPanel* panel = GetMeterPanel();
        if (panel == nullptr || outputs == nullptr)
            return;
        const int32_t used = std::clamp(groupProcessedInputChannels, 0, GroupStride);
        KAdapterMeter* output = panel->GetMeter(KAdapterMeterPanel::Output);
        KAdapterMeter* reduction = gainReductionMeter ? panel->GetMeter(KAdapterMeterPanel::GainReduction) : nullptr;
        for (int32_t i = 0; i < used; ++i)
        {
            const int32_t position = i - meterFirstShown;
            if (position < 0 || position >= meterVisibleCount)
                continue;
            // The output meter takes the samples themselves, where the input meters get a peak
            // worked out beforehand. The reduction comes from processState, which the effect
            // shares, so this has to run after the effect's Process.
            if (output != nullptr && outputs[i] != nullptr)
                output->TakeSamples(position, outputs[i], sampleCount);
            if (reduction != nullptr)
                reduction->TakePeak(position, processState.channelGains[i], sampleCount);
        }
    });
}

void KAudioEffectPluginToAudioPluginAdapter::AfterProcessBlock(float**, float**, int32_t, bool)
{
    KAdapterMeterPanel* panel = GetMeterPanel();
    if (panel == nullptr)
        return;
    // Once per host block, after its last piece, so the pieces only collect values. The gains are
    // reset at the end because FinishProcessing needs them until the last piece is metered.
    for (int32_t m = 0; m < KAdapterMeterPanel::MeterCount; ++m)
        if (KAdapterMeter* meter = panel->GetMeter(m))
            meter->RefreshValues();
    panel->Invalidate();
    processState.ResetChannelGains();
}

void KAudioEffectPluginToAudioPluginAdapter::ProcessUpdate()
{
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::ProcessUpdate", [&] {
        // Carries out a step that RequestPresetStep could only keep. This is the place for it
        // because no block is running in this call, so loading may take the locks.
        ApplyPendingPresetStep();
        if (editor != nullptr && effect != nullptr)
            effect->ProcessUpdate();
        // The meters' bars and readouts are refreshed here, on the editor side, never by a block.
        if (KAdapterMeterPanel* panel = GetMeterPanel())
            panel->RefreshFromEditor();
        // Host edits of the MIDI records (states, host parameters) show in an open MIDI settings window.
        if (controllerEditor != nullptr)
            controllerEditor->RefreshFromRecords();
    });
}

// ---------------------------------------------------------------- preset triggers

void KAudioEffectPluginToAudioPluginAdapter::CheckTrigger(KParameterInfo& trigger, int32_t step)
{
    // Fires on a rise through two thirds and not on a level: 0.5 to 0.7 asks for one step, 0.7 to
    // 0.9 for none. The value must fall below the threshold before it can fire again, which is why
    // committed is updated on every call.
    if (trigger.type != KParameterInfo::TypeFloat)
        return;
    if (trigger.floatValue.committed < TriggerThreshold && trigger.floatValue.current >= TriggerThreshold)
        RequestPresetStep(step);
    trigger.floatValue.committed = trigger.floatValue.current;
}

void KAudioEffectPluginToAudioPluginAdapter::PrepareForProcessingOnce(float**, float**, int32_t)
{
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::PrepareForProcessingOnce", [&] {
        CheckTrigger(previousPresetTrigger, -1);
        CheckTrigger(nextPresetTrigger, +1);
        // A kept step is not applied here: loading a preset takes the editor lock and
        // re-initialises the effect, neither of which may happen inside the running block.
    });
}

void KAudioEffectPluginToAudioPluginAdapter::ProcessPresetTriggerController(int32_t channel, int32_t controller,
                                                                            double value)
{
    if (!presetTrigger.enabled)
        return;
    // A configured channel of 0 accepts every channel. Messages that fail one of these tests leave
    // lastValue alone, so other controllers cannot fake a crossing.
    if (presetTrigger.channel != 0 && presetTrigger.channel != channel)
        return;
    if (controller != presetTrigger.controller)
        return;
    // The middle third is a rest position: 0.5 to 0.2 steps back, 0.5 to 0.8 steps forward, and
    // the return to 0.5 does nothing. A jump across it counts once, in its direction: 0.9 to 0.1
    // steps back, 0.1 to 0.9 forward.
    const double last = presetTrigger.lastValue;
    if (last >= ControllerLow && value < ControllerLow)
        RequestPresetStep(-1);
    else if (last < ControllerHigh && value >= ControllerHigh)
        RequestPresetStep(+1);
    presetTrigger.lastValue = value;
}

void KAudioEffectPluginToAudioPluginAdapter::RequestPresetStep(int32_t step)
{
    // With a window system each request is posted on its own and reaches OnPresetStep.
    if (IsWindowSystemAvailable())
    {
        KPresetStepParams record;
        record.step = step;
        presetStepEvent.Post(record);
        GetEditorHost()->RequestUpdate();
        return;
    }
    // One slot, not a queue: a request for -1 followed by +1 before the next ProcessUpdate leaves
    // only +1.
    pendingPresetStep.store(step);
}

bool KAudioEffectPluginToAudioPluginAdapter::ApplyPendingPresetStep()
{
    // The slot is read and emptied in one step, so a kept step is tried once at most, even if
    // loading the preset then fails.
    const int32_t step = pendingPresetStep.exchange(0);
    if (step == 0)
        return false;
    return KGuarded("KAudioEffectPluginToAudioPluginAdapter::PrepareForProcessingOnce", false,
                    [&] { return StepPreset(step); });
}

void KAudioEffectPluginToAudioPluginAdapter::ProcessHostBlock(float** inputs, float** outputs, int32_t sampleCount,
                                                              bool replacing)
{
    // A kept preset step is not applied around the host's block; it waits for ProcessUpdate.
    ProcessBlock(inputs, outputs, sampleCount, replacing);
}

void KAudioEffectPluginToAudioPluginAdapter::OnPresetStep(KPresetStepParams* params)
{
    if (params == nullptr || params->step == 0)
        return;
    KGuarded(KHere(), [&] { StepPreset(params->step); });
}

bool KAudioEffectPluginToAudioPluginAdapter::StepPreset(int32_t step)
{
    // The state keeps the index as the plug-in's own; the manager steps from it and the index
    // stepped to holds over one that the loaded preset carries.
    presetManager.currentPresetIndex = currentPresetIndex;
    const bool stepped = presetManager.StepPreset(nullptr, step);
    currentPresetIndex = presetManager.currentPresetIndex;
    return stepped;
}

int32_t KAudioEffectPluginToAudioPluginAdapter::RandomizeFromPresets() { return presetManager.Randomize(); }

bool KPresetOwnerTraits<KAudioEffectPluginToAudioPluginAdapter>::Load(KAudioEffectPluginToAudioPluginAdapter& owner,
                                                                      KXMLItem& preset, KObject*)
{
    // The way back from the preset manager: StepPreset asks the manager, which loads the chosen
    // preset into its owner through here.
    return owner.LoadPreset(preset);
}

bool KPresetOwnerTraits<KAudioEffectPluginToAudioPluginAdapter>::Store(KAudioEffectPluginToAudioPluginAdapter& owner,
                                                                       KXMLItem& preset, int32_t count,
                                                                       KObject* control, bool keepName)
{
    // A false answer from the name prompt ends the store before any setting is written.
    if (!KPromptNewPresetName(preset, count, control, keepName))
        return false;
    return owner.StorePreset(preset);
}

// ---------------------------------------------------------------- state and presets

void KAudioEffectPluginToAudioPluginAdapter::Store(KXMLStorage& context)
{
    // A state read brings other targets: the multiparameter windows go (posted, as the host may
    // read it on any thread).
    if (!context.IsStoring())
        PostCloseMultiParameterEditors();
    StoreSettings(context);
}

void KAudioEffectPluginToAudioPluginAdapter::StoreSettings(KXMLStorage& context)
{
    // Nothing is stored or loaded without an effect or without an item to work on.
    KXMLItem* item = context.GetCurrentItem();
    if (effect == nullptr || item == nullptr)
        return;
    const bool loading = !context.IsStoring();
    bool panelPending = false;  // a strip rebuild the load asked for under the locks
    // Runs when the effect's part is done or raised: a damaged effect part must not leave the
    // shell's parts from another state, and whatever was read is processed. Destroyed before
    // the locks are released, so all of it happens under them.
    struct Finish
    {
        KAudioEffectPluginToAudioPluginAdapter& self;
        KXMLStorage& context;
        bool loading;
        ~Finish()
        {
            // Guarded because this is a destructor: when LoadSettings has raised, a second
            // exception leaving here during unwinding would end the process.
            KGuarded("KAudioEffectPluginToAudioPluginAdapter::StoreStandardSettings",
                     [&] { self.StoreStandardSettings(context); });
            if (loading)
            {
                // Both flags are raised before InitProcessing, which posts the editor's share;
                // that share has to find the pages marked stale.
                self.parametersChangedFlag.store(true);
                self.activePresetsPagesStale.store(true);
                self.InitProcessing();
            }
        }
    };
    {
        // Saving needs this lock alone, so a host that stores its project does not hold up the
        // audio thread, which works under the processing lock.
        KScopedLock settings(settingsLock);
        if (!loading)
        {
            // Writes the shell's part after the effect's when the scope ends; with loading false
            // nothing is processed anew.
            Finish finish{*this, context, false};
            effect->SaveSettings(item);
            return;
        }
        KScopedLock editing(editorLock);
        KScopedLock processing(processingLock);
        struct LoadMark
        {
            // The former values are kept so that a load started inside another one gives the outer
            // load its mark back.
            const KAudioEffectPluginToAudioPluginAdapter* previous = lockedLoad;
            bool* previousPanel = lockedLoadPanel;
            LoadMark(const KAudioEffectPluginToAudioPluginAdapter* self, bool* panel)
            {
                lockedLoad = self;
                lockedLoadPanel = panel;
            }
            ~LoadMark()
            {
                lockedLoad = previous;
                lockedLoadPanel = previousPanel;
            }
        } mark{this, &panelPending};
        // Declared last and therefore destroyed first: the shell's part is read and InitProcessing
        // runs while the mark and all three locks are still in place, so a strip rebuild asked for
        // there is noted too.
        Finish finish{*this, context, true};
        effect->LoadSettings(item);
    }
    // Built only now that the locks are released: the strip's controls take the window's locks,
    // which painting takes before the plug-in's. Building under the locks would turn that order
    // round.
    if (panelPending)
        KGuarded("KAudioEffectPluginToAudioPluginAdapter::BuildMultiParameterPanel",
                 [&] { BuildMultiParameterPanel(); });
    // The runtime's part: the editor follows the loaded settings.
    KAudioPlugin::Store(context);
}

bool KAudioEffectPluginToAudioPluginAdapter::GetPresetName(const KXMLItem& preset, KString& name)
{
    const int found = preset.FindAttribute(KString("name"));
    if (found < 0)
        return false;
    name = preset.GetAttributeAt(found).value;
    if (name.IsEmpty())
        name = KString("Unnamed preset");
    return true;
}

bool KAudioEffectPluginToAudioPluginAdapter::StorePreset(KXMLItem& preset)
{
    // The second argument selects the direction: 1 stores into the item, 0 in LoadPreset reads
    // from it.
    KXMLStorage context(&preset, 1);
    StoreSettings(context);
    return true;
}

bool KAudioEffectPluginToAudioPluginAdapter::LoadPreset(KXMLItem& preset)
{
    KXMLStorage context(&preset, 0);
    StoreSettings(context);
    // The host did not bring these values, so it has to be told. Store leaves this out, as there
    // the state comes from the host itself.
    SendAllParametersToHost();
    return true;
}

// ---------------------------------------------------------------- output gain

KParameterInfo* KAudioEffectPluginToAudioPluginAdapter::FindOutputGainDescriptor()
{
    if (effect == nullptr)
        return nullptr;
    // The first float descriptor with the flag wins; ApplyOutputGain changes nothing when there is
    // none.
    const int32_t count = effect->GetDescriptorCount();
    for (int32_t i = 0; i < count; ++i)
    {
        KParameterInfo* info = effect->GetDescriptor(i);
        if (info != nullptr && info->type == KParameterInfo::TypeFloat &&
            info->HasFlag(KParameterInfo::FlagMainOutputGain))
            return info;
    }
    return nullptr;
}

bool KAudioEffectPluginToAudioPluginAdapter::ApplyOutputGain(double factor)
{
    KParameterInfo* info = FindOutputGainDescriptor();
    if (info == nullptr)
        return false;
    // A measurement over silence gives 0, infinity or NaN: such a factor changes nothing.
    if (!std::isfinite(factor) || factor <= 0.0)
        return false;
    {
        KScopedLock hold(processingLock);
        // The parameter is in decibels, so a linear factor becomes an addition: factor 2 adds
        // about 6.02, factor 0.5 takes about 6.02 away and 1 changes nothing. ClampValue then
        // keeps the sum within the parameter's range.
        info->floatValue.current += 20.0 * std::log10(factor);
        info->ClampValue();
        // The effect is told of the change by index and not by pointer, so the descriptor's place
        // is looked up. The same index finds the host parameter, whose display is marked for an
        // update if there is one.
        const int32_t count = effect->GetDescriptorCount();
        for (int32_t i = 0; i < count; ++i)
            if (effect->GetDescriptor(i) == info)
            {
                KPluginCallArgs args;
                args.SetValue(0, i);
                effect->Dispatch(KPlugin::OpParameterChanged, &args);
                auto found = parameterIndex.find(i);
                if (found != parameterIndex.end() && found->second != nullptr)
                    NeedUpdateEditor(found->second);
                break;
            }
    }
    // After the processing lock is released, because laying out controls takes the window's locks
    // and those come first in the order.
    if (editor != nullptr)
        editor->UpdateLayout();
    return true;
}

bool KAudioEffectPluginToAudioPluginAdapter::ApplyOutputGainCompensation(double* gain)
{
    if (gain == nullptr)
        return false;
    return ApplyOutputGain(*gain);
}

// ---------------------------------------------------------------- random settings

void KAudioEffectPluginToAudioPluginAdapter::GenerateRandomSettings(double amount)
{
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::GenerateRandomSettings", [&] {
        // All three locks are held from the first value to the end of InitProcessing, so no block
        // runs on a half-randomized set.
        KScopedLock settings(settingsLock);
        KScopedLock editing(editorLock);
        KScopedLock processing(processingLock);
        const int32_t count = GetAdapterCount();
        for (int32_t i = 0; i < count; ++i)
            if (KAutomationAdapter* adapter = GetAdapter(i))
                adapter->Randomize(amount);
        InitProcessing();
        parametersChangedFlag.store(true);
    });
}

int32_t KAudioEffectPluginToAudioPluginAdapter::GenerateRandomSettingsSmart()
{
    return KGuarded("KAudioEffectPluginToAudioPluginAdapter::GenerateRandomSettingsSmart", int32_t(0), [&] {
        KScopedLock settings(settingsLock);
        KScopedLock editing(editorLock);
        KScopedLock processing(processingLock);
        // The count of presets used. At 0 the processing is not set up again and the changed flag
        // stays as it was; an exception also answers 0.
        const int32_t used = RandomizeFromPresets();
        if (used > 0 && effect != nullptr)
        {
            effect->RandomizeSubPresets();
            effect->RefreshEditorWindow();
            InitProcessing();
            parametersChangedFlag.store(true);
        }
        return used;
    });
}

// ---------------------------------------------------------------- editor

void KAudioEffectPluginToAudioPluginAdapter::DestroyEditorContents()
{
    // The meters go first and under the processing lock: the audio thread never sees a
    // control that is about to be deleted.
    BindMeterPanel(nullptr);
    // CreateParameters hands the address of this pointer to the factory, so a rebuild after the
    // editor has gone must find null here and not a deleted panel.
    parameterPanel = nullptr;
    // The multiparameter windows and menus anchored in the contents go with them.
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::DestroyEditorContents", [&] { CloseEditorWindows(); });
    ForgetEditorFrameControls();
}

void KAudioEffectPluginToAudioPluginAdapter::SetEditorOpen(bool open)
{
    KAudioPlugin::SetEditorOpen(open);
    editorOpenFlag.store(open);
    // The effect sees the editor's state through the shared process state, as 1 or 0.
    processState.trailing2 = open ? 1 : 0;
    if (!open)
        CloseEditorWindows();
}

void KAudioEffectPluginToAudioPluginAdapter::SendAutomationToHost(int32_t index, double value)
{
    KAudioPlugin::SendAutomationToHost(index, value);
    // Every value sent to the host is offered to learning as well; this is how a learning
    // multiparameter gets the controls the user moves.
    LearnParameter(index, value);
}

// ---------------------------------------------------------------- the settings clipboard

namespace
{
constexpr const char* NotSettingsMessage = "The clipboard does not hold plug-in settings.";
constexpr const char* TooLargeMessage = "The clipboard holds more data than plug-in settings can have.";

// The reason into *failure; false.
bool PasteFailed(KString* failure, const KString& reason)
{
    // The reason is optional: a caller that passes null just gets false.
    if (failure != nullptr)
        *failure = reason;
    return false;
}
}  // namespace

bool KAudioEffectPluginToAudioPluginAdapter::CopySettingsToClipboard()
{
    try
    {
        // One name serves twice, as the clipboard format and as the root of the XML; pasting
        // checks the root against it.
        const KString name(ClipboardSettingsName);
        KXMLStorage context(name);
        StoreSettings(context);
        KClipboardPutXML(KRegisterClipboardFormat(name), context.GetRoot());
        return true;
    }
    catch (const KException&)
    {
        return false;
    }
}

bool KAudioEffectPluginToAudioPluginAdapter::PasteSettingsFromClipboard(KString* failure)
{
    const KString name(ClipboardSettingsName);
    // Clipboard data comes from any program: read it whole and check it before anything changes.
    KXMLItem pasted;
    try
    {
        KByteBufferRef bytes = KByteBufferRef::Create();
        KClipboardGetData(KRegisterClipboardFormat(name), bytes);
        // Tested before parsing, so oversized data costs no parse.
        if (bytes.Size() > MaxPastedSettingsBytes)
            return PasteFailed(failure, KTranslate(KString(TooLargeMessage)));
        // Some programs hand text over with its terminating zeros.
        int32_t size = bytes.Size();
        // With 100 bytes of which the last two are zero, 98 remain; zeros further inside are left
        // for the parser to judge.
        while (size > 0 && bytes.Data()[size - 1] == 0)
            --size;
        bytes.Resize(size);
        KMemoryStream stream;
        stream.ShareBuffer(bytes);
        // Well-formed XML is not enough: a root with another name belongs to something else and is
        // refused while the settings are still untouched.
        if (!pasted.Parse(stream, true) || pasted.GetName() != name)
            return PasteFailed(failure, KTranslate(KString(NotSettingsMessage)));
    }
    catch (const KException& e)
    {
        return PasteFailed(failure, e.GetMessage());
    }

    // The settings from before, to put back should the load fail part-way.
    KXMLStorage previous(name);
    try
    {
        // If the present settings cannot be saved there would be no way back, so the paste ends
        // here with nothing changed.
        StoreSettings(previous);
    }
    catch (const KException& e)
    {
        return PasteFailed(failure, e.GetMessage());
    }
    try
    {
        KXMLStorage context(&pasted, 0);
        StoreSettings(context);
    }
    catch (const KException& e)
    {
        // Guarded, so that trouble while restoring does not replace the first error, which is the
        // one the caller gets.
        KGuarded(KHere(), [&] {
            KXMLStorage restore(&previous.GetRoot(), 0);
            StoreSettings(restore);
        });
        return PasteFailed(failure, e.GetMessage());
    }
    // Reached only after a complete load: the host does not hear of values from a paste that was
    // taken back.
    SendAllParametersToHost();
    return true;
}
