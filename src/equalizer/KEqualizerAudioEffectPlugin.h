// KEqualizerAudioEffectPlugin: the equalizer as the effect the plug-in framework loads. It owns
// the equalizer processor (wrapped as KEqualizerProcessorPlugin, which adds the effect's channel
// records, the output stage and the band automation adapter), the spectrum analyser and the
// four global parameter descriptors, and answers the effect interface's operations.
//
// Locks: one recursive plug-in lock (KPlugin::lockPointer; the shell's processing lock once the
// shell hosts the effect) serves the effect, the processor and the analyser. Process holds it for
// the whole block; parameter updates design a fresh filter set outside it and swap the set in
// under it, so a block never sees half a design and the audio thread waits only for the swap.
// Order: plug-in lock, design lock, band lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/KEvent.h"
#include "equalizer/KAnalyzerEngine.h"
#include "equalizer/KBandParameters.h"
#include "equalizer/KEqualizerOutputStage.h"
#include "equalizer/KEqualizerProcessing.h"
#include "equalizer/KEqualizerProcessor.h"
#include "io/KXMLItem.h"
#include "plugin/KParameterInfo.h"
#include "plugin/KPlugin.h"

class KCaptionButton;
class KControl;
class KEqualizerEditor;
class KProcessState;
struct KOnClickParams;
template <class T>
struct KOnItemParams;

template <class Owner, int32_t BandCount, int32_t ChannelGroups, int32_t Variant>
class KEqualizerProcessorPlugin;

class KEqualizerAudioEffectPlugin;

// The processor as the effect drives it.
template <>
class KEqualizerProcessorPlugin<KEqualizerAudioEffectPlugin, 8, 1, 0> : public KEqualizerProcessor<8, 1, 0>
{
public:
    static constexpr int32_t ChannelCount = 8;

    explicit KEqualizerProcessorPlugin(KEqualizerAudioEffectPlugin& owner);
    ~KEqualizerProcessorPlugin() override;

    // [any thread] Host request 3 with the value in slot 0 and three empty value slots.
    void NotifyHost(int32_t value) override;
    // [any thread] ParametersChanged.
    void RecomputeFilters() override;
    // [any thread] Host request 1 with an empty record, then the redesign once the rate is known.
    void ParametersChanged();

    // [any thread] The effect's parameter update: the processor's lock becomes the effect's,
    // the rate, Dry/wet and Mode are taken over, the filters redesigned and every prepared
    // channel set up for the mode. Designs outside the plug-in lock; the mode set-up holds it.
    void ApplyParameters();

    // [audio & plug-in lock held] The three modes over channelCount channels, then the output
    // gain and the soft saturation. Allocates nothing.
    void ProcessBlock(float** inputs, float** outputs, int32_t n, int32_t channelCount);

    // [user-interface] Band changes from the editor reach the host through the band adapter.
    void SendBandParameters(int32_t band, int32_t first, int32_t last) override;
    // [any thread] To the effect's editor hooks.
    void RefreshBand(int32_t band) override;
    void RepaintEditor() override;
    // ---- shape graphs
    // [user-interface] The active set's minimum-phase sections, their wet and rate, copied under
    // the plug-in lock (only the sections in use).
    void CopyShapeSnapshot(KEqualizerShapeSnapshot& out) override;
    // ---- end of the shape graphs
    // ---- band point graph
    // [user-interface] A band drag's host gesture: BeginEdit / EndEdit of the band's seven host
    // parameters on the plug-in the band adapter reports to (none before the host set-up).
    void BeginBandGesture(int32_t band) override;
    void EndBandGesture(int32_t band) override;
    // ---- end of the band point graph

    // The value a descriptor holds for processing (the interpolated one while it is set).
    static double DescriptorValue(const KParameterInfo& info);

    KEqualizerAudioEffectPlugin* owner;
    KParameterInfo* descriptors = nullptr;
    // Descriptor indices; -1 when the owner has no such parameter.
    int32_t gainIndex = -1;
    int32_t dryWetIndex = -1;
    int32_t saturationIndex = -1;
    int32_t modeIndex = -1;
    int32_t furtherIndex1 = -1;
    int32_t furtherIndex2 = -1;

    Channel channels[ChannelCount];
    KEqualizerOutputStage outputStage;
    KBandParameters bandAdapter;
};

class KEqualizerAudioEffectPlugin : public KAudioEffectPlugin
{
public:
    using ProcessorPlugin = KEqualizerProcessorPlugin<KEqualizerAudioEffectPlugin, 8, 1, 0>;

    static constexpr int32_t DescriptorCount = KEqualizerGlobalParameterCount;
    // The samples every mode delays by, and the tail per designed section.
    static constexpr int32_t Latency = KEqualizerLatency;
    static constexpr int32_t TailPerSection = 1024;

    // [host set-up] Descriptors, the "Bands" group, the processor and the analyser (switched
    // off, its dB scale on the right). No filters exist before the first set-up.
    KEqualizerAudioEffectPlugin();
    ~KEqualizerAudioEffectPlugin() override;

    // ---- KPlugin operations
    // [any thread] Marks the open editor for repainting; the user-interface thread repaints it at
    // its next ProcessUpdate. Callers may hold the plug-in's locks (a state load, the output-gain
    // correction, a block's multiparameters), which painting takes inside the window's tree and
    // paint locks: this never reaches a control.
    void ParameterChanged(int32_t index) override;
    // [any thread] With a known sample rate: ApplyParameters.
    void UpdateProcessing() override;
    // [user-interface & editor lock held] parent: the parameter panel's user container (a KControl).
    // The analyser's display with the equalizer's graphs and the toolbar, the "Bands" panel, then
    // under the plug-in lock the editor pointers; every band shown. A second call first destroys
    // the editor of the first.
    void CreateEditor(void* parent) override;
    // [user-interface] The band window and the band list references go, then under the lock: forgets
    // the editor and the analyser display; then the graphs leave the editor's controls, which the
    // caller deletes afterwards. No pointer into them is left.
    void DestroyEditor(void* editor) override;
    // [any thread & settings lock held] Under the plug-in lock: the four parameters, the editor
    // state ("Graph", "Areas", "AutoListenEnabled"), the "Analyzer" child and "halfgain" = "0".
    // Answers false.
    bool SaveSettings(KXMLItem* element) override;
    // [any thread & settings lock held] Under the plug-in lock: bands, analyser, the legacy
    // three-band keys, "halfgain", then the parameters and the update. Every loaded value is
    // brought into its range. Answers false.
    bool LoadSettings(KXMLItem* element) override;
    // [user-interface] The descriptors, then the bands by the same amount; the filters follow.
    intptr_t Randomize(double amount) override;
    // [host set-up] Points the processor and the analyser at the same lock.
    void SetParameterLock(KSynchronizer* lock) override;

    // ---- KAudioEffectPlugin operations
    // [any thread & processing lock held] channels: the channel count (clamped to 0 .. 8; the
    // product host passes its block size here, so all eight records are prepared either way).
    // Allocates, so never from a block. Answers 0.
    int32_t SetBlockSizeAndRate(int32_t channels, double sampleRate) override;
    // [audio & processing lock held] One block under the plug-in lock. fourth: the channels to
    // process when it lies in 1 .. 8 (the product host's processed channels per group), else the
    // set-up's count.
    void Process(float** inputs, float** outputs, int32_t sampleCount, intptr_t fourth) override;
    // [user-interface] Repaints the editor a parameter change marked, and asks the analyser display
    // to repaint while the analyser runs.
    void ProcessUpdate() override;
    int32_t GetProperty() override { return 1; }
    // [any thread] The spectral processor size of channel 0: 32768.
    int32_t GetLatency() override;
    // [any thread] (sections of set 1 + 1) · 1024, under the plug-in lock.
    int32_t GetTail() override;
    // [any thread] count zero samples into the analyser, under the plug-in lock.
    void SetOption(int32_t count) override { AdvanceAnalyzer(count); }
    void AdvanceAnalyzer(int32_t count);

    // ---- the editor's hooks (the editor fills them; nothing while there is none)
    // [user-interface] From the editor, the editor update after host changes and the refresh
    // posted after loads; other threads only mark or post (ParameterChanged, PostBandRefresh).
    virtual void RefreshBandControls(int32_t band);
    virtual void RepaintEditor();
    // [user-interface]
    virtual void InvalidateAnalyzerDisplay();

    // ---- the band controls' refresh after a state load
    // [any thread] Posts one refresh of every band's controls and a repaint to the user-interface
    // thread (a refresh already pending is not posted again). LoadSettings runs it after releasing
    // the plug-in lock, so a host thread never takes the editor's lock.
    void PostBandRefresh();
    // [user-interface] The posted refresh.
    void OnBandRefresh(KOnNotifyParams* params);
    KEvent<KOnNotifyParams> bandRefreshEvent;
    // ---- end of the band controls' refresh

    // ---- the actions of the editor's "Bands" panel; then the band controls and the filters follow,
    // and the host is sent every band parameter the action changed (each in a gesture)
    // [user-interface] "Invert": every band's gain negated (0 dB stays 0 dB); nothing else of a
    // band changes.
    void OnInvertGains(KOnClickParams* params = nullptr);
    // [user-interface] "Reset": the eight bands at their initial settings.
    void OnResetBands(KOnClickParams* params = nullptr);
    // [user-interface] The "Bands" panel's caption buttons "Reset" and "Invert" (the two above).
    void OnReset(KOnItemParams<KCaptionButton*>* params = nullptr);
    void OnInvert(KOnItemParams<KCaptionButton*>* params = nullptr);
    // ---- end of the actions

    // ---- equalizer editor
    // [user-interface] What the editor holds while it exists (null without one).
    KEqualizerEditor* GetEditorParts() const { return editorParts.get(); }
    // ---- end of the equalizer editor

    // [any thread & plug-in lock held] The editor node of the saved state, both directions.
    void StoreEditorState(KXMLStorage& storage);

    // [any thread] The channel count of the last set-up and its rate (0 before it).
    int32_t GetChannelCount() const { return channelCount.load(std::memory_order_relaxed); }
    double GetSampleRate() const { return sampleRate.load(std::memory_order_relaxed); }
    KSynchronizer& GetLock() { return *lockPointer; }

    KParameterInfo descriptors[DescriptorCount];
    KSpecialParameterInfo bandGroup;
    // The host side's processing-state record (not owned); none reads as analysis on.
    KProcessState* processState = nullptr;
    void* editor = nullptr;
    void* editorGraph = nullptr;
    // The editor's root control while the editor exists: the owner of the actions' error dialog.
    KControl* editorControl = nullptr;

    ProcessorPlugin processorPlugin;
    KSpectralAnalyzerAdvanced analyzer;

private:
    // The analysis flag of the processing state, or the analyser's EnableWhenHidden.
    bool AnalysisWanted() const;
    // Runs a change of the bands, then the band controls and the filters follow; a KException
    // is shown in the error dialog over the editor. Every band parameter it changed is sent to
    // the host.
    template <class Change>
    void ChangeBands(Change&& change);

    std::atomic<int32_t> channelCount{0};
    std::atomic<double> sampleRate{0.0};
    // ---- equalizer editor
    std::unique_ptr<KEqualizerEditor> editorParts;
    // ---- end of the equalizer editor
    // A parameter changed since the editor was last repainted for one (ParameterChanged).
    std::atomic<bool> editorRepaintPending{false};
    // ---- the band controls' refresh after a state load
    std::atomic<bool> bandRefreshPending{false};
    // ---- end of the band controls' refresh
};

// The body of the effect's interface function: with no effect a new one is made, operation 7
// answers the effect, every other operation goes to its dispatcher.
intptr_t KEqualizerAudioEffectInterface(KPlugin* effect, int32_t operation, KPluginCallArgs* args);
