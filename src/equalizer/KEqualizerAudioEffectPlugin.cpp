#include "equalizer/KEqualizerAudioEffectPlugin.h"

#include <algorithm>
#include <cmath>

#include "core/KException.h"
#include "core/KStringUtils.h"
#include "equalizer/KEqualizerBandEditor.h"
#include "equalizer/KEqualizerEditor.h"
#include "plugin/KAudioPlugin.h"
#include "plugin/KContentData.h"
#include "plugin/KPluginSystem.h"
#include "plugin/KProcessState.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/editors/KGraphEditor.h"

namespace
{

using ProcessorPlugin = KEqualizerAudioEffectPlugin::ProcessorPlugin;

// Legacy three-band states: a missing frequency key stands for 1 kHz.
const char* const LegacyFrequencyDefault = "3";

double LegacyDouble(const KXMLItem& element, const char* key, const char* fallback)
{
    return KStringUtils::TextToDouble(element.GetAttributeOrDefault(KString(key), KString(fallback)));
}

int64_t LegacyInt(const KXMLItem& element, const char* key, const char* fallback)
{
    return KStringUtils::TextToInt64(element.GetAttributeOrDefault(KString(key), KString(fallback)), 10);
}

}  // namespace

// ---------------------------------------------------------------- processor plugin

ProcessorPlugin::KEqualizerProcessorPlugin(KEqualizerAudioEffectPlugin& effect) : owner(&effect), bandAdapter(*this)
{
    channelRecords = channels;
    channelRecordCount = ChannelCount;
}

ProcessorPlugin::~KEqualizerProcessorPlugin()
{
    channelRecords = nullptr;
    channelRecordCount = 0;
}

double ProcessorPlugin::DescriptorValue(const KParameterInfo& info)
{
    return info.HasFlag(KParameterInfo::FlagInterpolating) ? info.floatValue.interpolated : info.floatValue.current;
}

void ProcessorPlugin::NotifyHost(int32_t value)
{
    KPluginCallArgs record;
    record.SetValue(0, value);
    for (int slot = 1; slot < KPluginCallArgs::SlotCount; ++slot)
        record.SetValue(slot, 0);
    owner->CallHost(KPlugin::RequestNotify3, &record);
}

void ProcessorPlugin::ParametersChanged()
{
    KPluginCallArgs none;
    owner->CallHost(KPlugin::RequestNotify1, &none);
    // Filters exist only once the rate is known: a band automated before the set-up would
    // otherwise be designed for 0 Hz.
    if (sampleRate.load(std::memory_order_relaxed) > 0.0)
        KEqualizerProcessor<8, 1, 0>::RecomputeFilters();
}

void ProcessorPlugin::RecomputeFilters() { ParametersChanged(); }

void ProcessorPlugin::ApplyParameters()
{
    SetLock(owner->lockPointer);
    const double rate = owner->GetSampleRate();
    double wetValue = 1.0;
    int32_t modeValue = mode.load(std::memory_order_relaxed);
    if (descriptors != nullptr)
    {
        if (dryWetIndex >= 0)
            wetValue = DescriptorValue(descriptors[dryWetIndex]);
        if (modeIndex >= 0)
            modeValue = std::clamp(descriptors[modeIndex].enumValue.current, 0, 2);
    }
    sampleRate.store(rate, std::memory_order_relaxed);
    wet.store(std::isfinite(wetValue) ? float(std::clamp(wetValue, 0.0, 1.0)) : 1.0f, std::memory_order_relaxed);
    const int32_t previous = mode.exchange(modeValue, std::memory_order_relaxed);
    if (previous != modeValue)
        modeChanged.store(true, std::memory_order_relaxed);

    // The design runs outside the plug-in lock (unless the caller holds it) and is swapped in
    // under it.
    ParametersChanged();

    KScopedLock hold(GetLock());
    for (Channel& channel : channels)
        PrepareMode(channel);
    modeChanged.store(false, std::memory_order_relaxed);
}

void ProcessorPlugin::ProcessBlock(float** inputs, float** outputs, int32_t n, int32_t count)
{
    if (outputs == nullptr || n <= 0 || count <= 0)
        return;
    Process(inputs, outputs, n, count);
    if (descriptors == nullptr)
        return;
    double gain = 0.0, amount = 0.0;
    const double* gainPointer = nullptr;
    const double* amountPointer = nullptr;
    if (gainIndex >= 0)
    {
        gain = DescriptorValue(descriptors[gainIndex]);
        gainPointer = &gain;
    }
    if (saturationIndex >= 0)
    {
        amount = DescriptorValue(descriptors[saturationIndex]);
        amountPointer = &amount;
    }
    outputStage.Process(outputs, n, count, gainPointer, amountPointer);
}

void ProcessorPlugin::SendBandParameters(int32_t band, int32_t first, int32_t last)
{
    bandAdapter.SendChanged(band, first, last);
}

void ProcessorPlugin::RefreshBand(int32_t band) { owner->RefreshBandControls(band); }

void ProcessorPlugin::RepaintEditor() { owner->RepaintEditor(); }

// ---- shape graphs
void ProcessorPlugin::CopyShapeSnapshot(KEqualizerShapeSnapshot& out)
{
    KScopedLock pluginGuard(GetLock());
    const KEqualizerFilterSet& set = GetActiveSet();
    const int32_t count = std::clamp(set.sectionCount, 0, KEqualizerSectionCapacity);
    std::copy(set.sections, set.sections + count, out.sections);
    out.sectionCount = count;
    out.wet = double(set.wet);
    out.sampleRate = set.sampleRate;
}
// ---- end of the shape graphs

// ---------------------------------------------------------------- effect

KEqualizerAudioEffectPlugin::KEqualizerAudioEffectPlugin() : processorPlugin(*this)
{
    KEqualizerAddGlobalParameters(descriptors, KString());
    parameters.descriptors = descriptors;
    parameters.count = DescriptorCount;

    // ---- the band controls' refresh after a state load
    bandRefreshEvent.AddHandler(this, &KEqualizerAudioEffectPlugin::OnBandRefresh);
    // ---- end of the band controls' refresh
    bandGroup.type = KSpecialParameterInfo::ReadyAdapter;
    bandGroup.name = KString("Bands");
    // No identifier: the band names carry their band already, and hosts see the identifier text
    // in front of every name.
    bandGroup.object = static_cast<KAutomationAdapter*>(&processorPlugin.bandAdapter);
    parameters.specials = &bandGroup;
    parameters.specialCount = 1;

    processorPlugin.descriptors = descriptors;
    processorPlugin.gainIndex = KEqualizerParameterGain;
    processorPlugin.dryWetIndex = KEqualizerParameterDryWet;
    processorPlugin.saturationIndex = KEqualizerParameterSoftSaturation;
    processorPlugin.modeIndex = KEqualizerParameterMode;
    processorPlugin.SetLock(lockPointer);

    analyzer.analyzerLock = lockPointer;
    analyzer.Enabled = 0;
    analyzer.LeftdBScale = 0;
    analyzer.RightdBScale = 1;
}

KEqualizerAudioEffectPlugin::~KEqualizerAudioEffectPlugin()
{
    // ---- equalizer editor
    // An editor whose panel never said it went: its graphs leave the controls now.
    if (editorParts != nullptr)
        KGuarded("KEqualizerAudioEffectPlugin::~KEqualizerAudioEffectPlugin", [&] { DestroyEditor(editor); });
    // ---- end of the equalizer editor
    analyzer.SetDisplay(nullptr);
    parameters.specials = nullptr;
    parameters.specialCount = 0;
    parameters.descriptors = nullptr;
    parameters.count = 0;
}

void KEqualizerAudioEffectPlugin::SetParameterLock(KSynchronizer* lock)
{
    KPlugin::SetParameterLock(lock);
    processorPlugin.SetLock(lockPointer);
    analyzer.analyzerLock = lockPointer;
}

void KEqualizerAudioEffectPlugin::ParameterChanged(int32_t)
{
    // Only marked: the caller may be a host or audio thread, or hold the processing lock, which
    // painting takes while it holds the window's tree and paint locks.
    editorRepaintPending.store(true, std::memory_order_relaxed);
}

void KEqualizerAudioEffectPlugin::UpdateProcessing()
{
    if (!(GetSampleRate() > 0.0))
        return;
    // Everything a pending update would apply is read now.
    TakePendingUpdate();
    processorPlugin.ApplyParameters();
}

void KEqualizerAudioEffectPlugin::CreateEditor(void* parent)
{
    // The panel hands its user container as a KObject.
    auto* root = dynamic_cast<KControl*>(static_cast<KObject*>(parent));
    if (root == nullptr)
        return;
    // ---- equalizer editor
    if (editorParts != nullptr)
        DestroyEditor(editor);
    try
    {
        editorParts = std::make_unique<KEqualizerEditor>(*this, root);
    }
    catch (...)
    {
        // What was built stays with the parent; nothing here refers to it any more.
        processorPlugin.ReleaseBandEditorReferences();
        editorParts.reset();
        throw;
    }
    KGraphEditor* graph = editorParts->GetGraphEditor();
    {
        KScopedLock hold(lockPointer);
        editor = root;
        editorGraph = graph;
        editorControl = root;
        analyzer.displayControl = graph;
        processorPlugin.SetBandEditorRoot(graph);
    }
    processorPlugin.RefreshAllBands();
    // ---- end of the equalizer editor
}

void KEqualizerAudioEffectPlugin::DestroyEditor(void*)
{
    // ---- band window and band list
    // Before the plug-in lock (the window's tree locks come first): no band control is
    // referenced once the editor's controls go.
    processorPlugin.ReleaseBandEditorReferences();
    // ---- end of the band window
    {
        KScopedLock hold(lockPointer);
        editor = nullptr;
        editorGraph = nullptr;
        editorControl = nullptr;
        analyzer.SetDisplay(nullptr);
        analyzer.displayControl = nullptr;
    }
    // ---- equalizer editor
    // Outside the plug-in lock: detaching takes the analyser's and the controls' locks itself.
    editorParts.reset();
    // ---- end of the equalizer editor
}

void KEqualizerAudioEffectPlugin::RefreshBandControls(int32_t band)
{
    // ---- band window and band list
    processorPlugin.UpdateBandControls(band);
    // ---- end of the band window
}

void KEqualizerAudioEffectPlugin::RepaintEditor()
{
    // ---- band window and band list
    if (KControl* graph = processorPlugin.GetBandEditor().editorRoot)
        graph->Invalidate();
    // ---- end of the band window
}

// ---- the band controls' refresh after a state load
void KEqualizerAudioEffectPlugin::PostBandRefresh()
{
    if (bandRefreshPending.exchange(true))
        return;
    KOnNotifyParams record;
    record.sender = this;
    // Nobody to run it (no event processor): nothing is shown either.
    if (!bandRefreshEvent.Post(record))
        bandRefreshPending.store(false);
}

void KEqualizerAudioEffectPlugin::OnBandRefresh(KOnNotifyParams*)
{
    bandRefreshPending.store(false);
    KGuarded("KEqualizerAudioEffectPlugin::OnBandRefresh", [&] {
        for (int32_t b = 0; b < KEqualizerBase::BandCount; ++b)
            RefreshBandControls(b);
        RepaintEditor();
        // ---- equalizer editor
        if (editorParts != nullptr)
            editorParts->ShowAutoListenState();
        // ---- end of the equalizer editor
    });
}
// ---- end of the band controls' refresh

// ---- analyser display
void KEqualizerAudioEffectPlugin::InvalidateAnalyzerDisplay()
{
    // The display fetches and post-processes when it paints, at the editor timer's rate.
    if (KControl* display = analyzer.displayControl)
        display->Invalidate();
}
// ---- end of the analyser display

// ---------------------------------------------------------------- band actions

template <class Change>
void KEqualizerAudioEffectPlugin::ChangeBands(Change&& change)
{
    // The host learns of every value the command changed, as of a user's edit (its display, its
    // automation recording, a VST3 host's own values), and of nothing else.
    double before[KBandParameters::ParameterCount];
    processorPlugin.bandAdapter.ReadAll(before);
    try
    {
        change();
        processorPlugin.RefreshBandControls();
        UpdateProcessing();
    }
    catch (const KException& failure)
    {
        KShowErrorDialog(failure.GetMessage(), KContentDataRef::ValueDisplayWord, editorControl, KString());
    }
    // Also after a failure: the bands stay as far as the command got.
    processorPlugin.bandAdapter.SendChangedSince(before);
}

void KEqualizerAudioEffectPlugin::OnInvertGains(KOnClickParams*)
{
    ChangeBands([this] {
        for (int32_t band = 0; band < processorPlugin.GetBandCount(); ++band)
            processorPlugin.EditBand(band, [](KEqualizerBand& record) {
                // No "-0" in the saved state: a flat band stays exactly 0 dB.
                record.gainDb = record.gainDb == 0.0 ? 0.0 : -record.gainDb;
            });
    });
}

void KEqualizerAudioEffectPlugin::OnResetBands(KOnClickParams*)
{
    ChangeBands([this] { processorPlugin.ResetBands(true); });
}

void KEqualizerAudioEffectPlugin::OnReset(KOnItemParams<KCaptionButton*>*) { OnResetBands(); }

void KEqualizerAudioEffectPlugin::OnInvert(KOnItemParams<KCaptionButton*>*) { OnInvertGains(); }

// ---------------------------------------------------------------- settings

void KEqualizerAudioEffectPlugin::StoreEditorState(KXMLStorage& storage)
{
    KXMLItem* element = storage.GetCurrentItem();
    if (element == nullptr)
        return;
    const bool storing = storage.IsStoring();
    if (!storing)
        processorPlugin.ResetBands(true);

    // StoreBands loads every band reset and disabled, then the "point" elements.
    KXMLItem* graphElement = element->ObtainSubItem(KString("Graph"));
    // Stored into an element saved before (a slot, a host reusing its chunk): one "point" per
    // band, not the earlier ones as well.
    if (storing)
        graphElement->RemoveAllSubItems();
    KXMLStorage graph(graphElement, storage.storing);
    processorPlugin.StoreBands(graph);

    KXMLStorage areas(element->ObtainSubItem(KString("Areas")), storage.storing);
    processorPlugin.StoreAreas(areas);

    processorPlugin.ResetBands(false);

    const KString autoListen("AutoListenEnabled");
    if (storing)
    {
        if (processorPlugin.autoListenEnabled.load())
            element->SetAttributeInt(autoListen, 1);
        else
            element->RemoveAttribute(autoListen);
    }
    else
        processorPlugin.autoListenEnabled.store(element->GetAttributeInt64OrDefault(autoListen, 0) != 0);
}

bool KEqualizerAudioEffectPlugin::SaveSettings(KXMLItem* element)
{
    if (element == nullptr)
        return false;
    KScopedLock hold(lockPointer);
    KPlugin::SaveSettings(element);
    KXMLStorage storage(element, 1);
    StoreEditorState(storage);
    analyzer.StoreSettings(true, *element->ObtainSubItem(KString("Analyzer")));
    element->SetAttribute(KString("halfgain"), KString("0"));
    return false;
}

bool KEqualizerAudioEffectPlugin::LoadSettings(KXMLItem* element)
{
    if (element == nullptr)
        return false;
    {
        KScopedLock hold(lockPointer);
        KXMLStorage storage(element, 0);
        StoreEditorState(storage);

        analyzer.StoreSettings(false, *element->ObtainSubItem(KString("Analyzer")));
        analyzer.toolbarSwitchesStale.store(true);
        // Loaded analyser settings take effect at once, not only at the next set-up.
        if (GetSampleRate() > 0.0)
            analyzer.Reconfigure(GetSampleRate(), true);

        if (element->HasAttribute(KString("parameterhighfreq")))
        {
            const auto legacyBand = [&](int32_t index, int32_t type, const char* freq, const char* gain,
                                        const char* q) {
                processorPlugin.EditBand(index, [&](KEqualizerBand& band) {
                    band.type = type;
                    band.logFrequency = LegacyDouble(*element, freq, LegacyFrequencyDefault);
                    band.gainDb = LegacyDouble(*element, gain, "0");
                    band.q = KEqualizerNormFromQ(LegacyDouble(*element, q, "1"));
                    band.enabled = true;
                });
            };
            legacyBand(
                0, LegacyInt(*element, "parameterlowshelf", "0") != 0 ? KAudioFilters::LowShelf : KAudioFilters::Peak,
                "parameterlowfreq", "parameterlowgain", "parameterlowq");
            legacyBand(
                7, LegacyInt(*element, "parameterhighshelf", "0") != 0 ? KAudioFilters::HighShelf : KAudioFilters::Peak,
                "parameterhighfreq", "parameterhighgain", "parameterhighq");
            legacyBand(4, KAudioFilters::Peak, "parametermidfreq", "parametermiddlegain", "parametermiddleq");
        }

        if (LegacyInt(*element, "halfgain", "1") != 0)
            for (int32_t b = 0; b < KEqualizerBase::BandCount; ++b)
                processorPlugin.EditBand(b, [](KEqualizerBand& band) { band.gainDb *= 2.0; });

        KPlugin::LoadSettings(element);
    }
    // Outside the plug-in lock, and never here: the controls belong to the user-interface thread,
    // whose handlers hold the editor's lock while they take the plug-in lock.
    PostBandRefresh();
    analyzer.PostSettingsRefresh();
    return false;
}

intptr_t KEqualizerAudioEffectPlugin::Randomize(double amount)
{
    KPlugin::Randomize(amount);
    processorPlugin.RandomizeBands(amount);
    // The randomised bands are designed and reported like an edit.
    for (int32_t b = 0; b < KEqualizerBase::BandCount; ++b)
        processorPlugin.SendBandParameters(b, 0, KEqualizerBase::BandParameterCount - 1);
    if (GetSampleRate() > 0.0)
        processorPlugin.UpdateGlobalFilters();
    return 0;
}

// ---------------------------------------------------------------- audio

int32_t KEqualizerAudioEffectPlugin::SetBlockSizeAndRate(int32_t channels, double rate)
{
    KScopedLock hold(lockPointer);
    sampleRate.store(std::isfinite(rate) && rate > 0.0 ? rate : 0.0, std::memory_order_relaxed);
    channelCount.store(std::clamp(channels, 0, ProcessorPlugin::ChannelCount), std::memory_order_relaxed);
    // Every record is prepared: the processed channel count may come with each block.
    for (ProcessorPlugin::Channel& channel : processorPlugin.channels)
        processorPlugin.ResetChannel(channel);
    processorPlugin.outputStage.ResetGain(ProcessorPlugin::DescriptorValue(descriptors[KEqualizerParameterGain]));
    processorPlugin.SetLock(lockPointer);
    // Painting reads the pointer without a lock: written only when it changes.
    if (analyzer.analyzerLock != lockPointer)
        analyzer.analyzerLock = lockPointer;
    if (GetSampleRate() > 0.0)
        analyzer.Reconfigure(GetSampleRate(), true);
    // A host that sets up without the update of request 100 gets it before its next block.
    MarkPendingUpdate();
    return 0;
}

bool KEqualizerAudioEffectPlugin::AnalysisWanted() const
{
    const bool analysis = processState == nullptr || processState->trailing2 != 0;
    return analysis || analyzer.EnableWhenHidden != 0;
}

void KEqualizerAudioEffectPlugin::Process(float** inputs, float** outputs, int32_t n, intptr_t fourth)
{
    if (outputs == nullptr || n <= 0)
        return;
    KScopedLock hold(lockPointer);
    const int32_t count = fourth >= 1 && fourth <= ProcessorPlugin::ChannelCount ? int32_t(fourth) : GetChannelCount();
    const bool feed = AnalysisWanted();
    if (feed && analyzer.Pre != 0 && inputs != nullptr)
        analyzer.FeedAnalyzer(inputs, n, count);
    processorPlugin.ProcessBlock(inputs, outputs, n, count);
    if (feed && analyzer.Pre == 0)
        analyzer.FeedAnalyzer(outputs, n, count);
}

void KEqualizerAudioEffectPlugin::ProcessUpdate()
{
    KGuarded("KEqualizerAudioEffectPlugin::ProcessUpdate", [&] {
        if (editorRepaintPending.exchange(false, std::memory_order_relaxed))
            RepaintEditor();
        // A load rewrote the analyser's flags: the toolbar shows them.
        if (analyzer.toolbarSwitchesStale.exchange(false))
            analyzer.RefreshToolbarSwitches(static_cast<KGraphEditor*>(editorGraph));
        bool running = false;
        {
            KScopedLock hold(lockPointer);
            running = analyzer.Enabled != 0 || analyzer.SonogramEnabled != 0;
        }
        if ((editorGraph != nullptr || analyzer.displayControl != nullptr) && running)
            InvalidateAnalyzerDisplay();
    });
}

int32_t KEqualizerAudioEffectPlugin::GetLatency() { return processorPlugin.channels[0].spectral->GetLatency(); }

int32_t KEqualizerAudioEffectPlugin::GetTail()
{
    KScopedLock hold(lockPointer);
    return (processorPlugin.GetActiveSet().sectionCount + 1) * TailPerSection;
}

void KEqualizerAudioEffectPlugin::AdvanceAnalyzer(int32_t count)
{
    KScopedLock hold(lockPointer);
    analyzer.FeedSilence(count);
}

// ---------------------------------------------------------------- interface

intptr_t KEqualizerAudioEffectInterface(KPlugin* effect, int32_t operation, KPluginCallArgs* args)
{
    return KPluginInterfaceDispatch<KEqualizerAudioEffectPlugin>(effect, operation, args);
}

// ---------------------------------------------------------------- band point graph

namespace
{
template <class Edit>
void ForBandParameters(KBandParameters& adapter, int32_t band, Edit&& edit)
{
    auto* plugin = dynamic_cast<KAudioPlugin*>(adapter.plugin);
    if (plugin == nullptr || band < 0 || band >= KEqualizerBandCount)
        return;
    const int32_t first = adapter.GetFirstIndex() + band * KBandParameters::FieldCount;
    for (int32_t k = 0; k < KBandParameters::FieldCount; ++k)
        edit(*plugin, first + k);
}
}  // namespace

void KEqualizerAudioEffectPlugin::ProcessorPlugin::BeginBandGesture(int32_t band)
{
    ForBandParameters(bandAdapter, band, [](KAudioPlugin& plugin, int32_t index) { plugin.BeginEdit(index); });
}

void KEqualizerAudioEffectPlugin::ProcessorPlugin::EndBandGesture(int32_t band)
{
    ForBandParameters(bandAdapter, band, [](KAudioPlugin& plugin, int32_t index) { plugin.EndEdit(index); });
}

// ---------------------------------------------------------------- end of the band point graph
