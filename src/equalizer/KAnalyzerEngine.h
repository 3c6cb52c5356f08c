// The spectrum analyser engine. KSpectralAnalyzerT takes the samples of one or
// two channel states, frames them (N samples, a hop of N - overlap), windows,
// transforms and measures each frame, optionally sharpens its peaks, and hands
// the logarithms of the magnitudes to the block processors of the state; the
// display reads their results mapped onto 1024 logarithmic points.
// KSpectralAnalyzerAdvancedT adds what the effect drives: feeding from the
// audio thread with the channel modes, and applying the settings.
//
// Threads. The audio thread feeds (under the effect's plug-in lock, which is
// the analyser's lock); set-up, state loads and the settings reconfigure
// (under the same lock); the user-interface thread reads spectra (under the
// channel state's lock). The audio thread never waits for a channel state's
// lock: a frame that finds it held by a reader is kept and handed to the
// processors with the next frame. Feeding allocates nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "core/KEvent.h"
#include "core/KList.h"
#include "core/KLock.h"
#include "core/KObject.h"
#include "dsp/KAudioFilters.h"
#include "equalizer/KAnalyzerBlockProcessor.h"
#include "equalizer/KAnalyzerRateSetup.h"
#include "equalizer/KAnalyzerSettings.h"

class KAnalyzerChannelState;
class KButton;
class KContentDataRef;
class KControl;
class KLayout;
struct KOnClickParams;

// The kind index (0 .. 3) a comparison copy button carries under control tag 0.
struct KAnalyzerKindTag : KObject
{
    explicit KAnalyzerKindTag(int32_t kind) : kind(kind) {}
    int32_t kind;
};

// Told after every full-rate frame of a channel state (the sonogram), on the
// audio thread with the state's lock held. Must not allocate or wait.
class KAnalyzerListener
{
public:
    KAnalyzerListener() = default;
    KAnalyzerListener(const KAnalyzerListener&) = delete;
    KAnalyzerListener& operator=(const KAnalyzerListener&) = delete;
    // [user-interface] Leaves every channel state it was added to, so none calls a dead listener.
    virtual ~KAnalyzerListener();
    virtual void OnFrame(KAnalyzerChannelState& state) = 0;

    // The channel states whose listener lists hold this listener.
    int32_t GetRegistrationCount() const { return registrations.Count(); }

private:
    friend class KAnalyzerChannelState;
    KList<KAnalyzerChannelState*> registrations;
};

// One resolution level of a channel state: level k runs at the analysis rate
// divided by 2^k.
struct KAnalyzerLevel
{
    static constexpr int32_t SectionCount = KAnalyzerRateSetup::SectionCount;

    KList<float> samples;  // N samples
    int32_t fill = 0;      // samples in the buffer
    KAudioFilters::FilterState halfBand[SectionCount];
    // A frame's row that met the state's lock held by a reader; handed on
    // with the next frame.
    KList<float> pending;
    bool hasPending = false;
};

// What ConfigureChannel makes of the settings.
struct KAnalyzerChannelParams
{
    double averageLength = 0.1;  // seconds
    double overlap = 0.75;       // fraction of a frame kept for the next
    bool superResolution = false;
    bool logarithmic = true;
    bool kinds[KAnalyzerBlockProcessor::KindCount] = {true, false, false, false};
};

// One analysed signal.
class KAnalyzerChannelState
{
public:
    static constexpr int32_t LevelCount = KAnalyzerRateSetup::LevelCount;
    static constexpr int32_t KindCount = KAnalyzerBlockProcessor::KindCount;

    KAnalyzerChannelState() = default;
    // The listeners still registered forget this state.
    ~KAnalyzerChannelState();
    KAnalyzerChannelState(const KAnalyzerChannelState&) = delete;
    KAnalyzerChannelState& operator=(const KAnalyzerChannelState&) = delete;

    // [user-interface] Under the state's lock. A listener is not owned.
    void AddListener(KAnalyzerListener* listener);
    void RemoveListener(KAnalyzerListener* listener);

    KAnalyzerBlockProcessor* Processor(int32_t level, int32_t kind) const { return processors[level][kind]; }

    // Guards the processors, the listeners and the pending rows against the GUI thread.
    KLock lock;
    double averageLength = 0.1;
    int32_t overlap = 0;  // a multiple of 4
    bool superResolution = false;
    bool logarithmic = true;
    KAnalyzerLevel levels[LevelCount];
    KAnalyzerBlockProcessor* processors[LevelCount][KindCount] = {};
    KList<KAnalyzerListener*> listeners;
    KAudioFilters::FilterState decimator[KAnalyzerLevel::SectionCount];
    int32_t decimationPhase = 0;

    // Counts kept by the audio thread: frames analysed per level, frames whose
    // hand-over waited for the next frame, and waiting frames replaced by a newer one.
    int64_t framesAnalysed[LevelCount] = {};
    int64_t framesDeferred = 0;
    int64_t framesDropped = 0;
};

template <class T, int N>
class KSpectralAnalyzerT : public KEventTarget, public KAnalyzerRateSetup
{
    static_assert(std::is_same_v<T, float>, "the analyser works in single precision");
    static_assert(N == KAnalyzerRateSetup::PointCount, "the mappers serve 1024 display points");

public:
    using BlockProcessor = KAnalyzerBlockProcessor;
    using Listener = KAnalyzerListener;

    static constexpr int32_t DisplayPoints = N;
    // Feeding works through blocks of at most this many samples.
    static constexpr int32_t ChunkSize = 2048;
    static constexpr float LogFloor = -23.02585f;  // ln(1e-10)

    KSpectralAnalyzerT();
    ~KSpectralAnalyzerT() override;

    // A new, empty block processor of a kind (Average for unknown kinds); null
    // when it cannot be allocated.
    static BlockProcessor* CreateBlockProcessor(int32_t kind);

    // [any thread & analyser lock held] The feed side, mostly from blocks:
    // decimates when needed and appends to level 0; analyses each full frame.
    // Nothing happens until the state is configured. Allocates nothing.
    void FeedChannel(KAnalyzerChannelState& state, const T* samples, int32_t count);
    // [any thread & analyser lock held] count zero samples, through the same intake.
    void FeedChannelSilence(KAnalyzerChannelState& state, int32_t count);
    // [any thread & analyser lock held] Analyses the full frame of a level and
    // hands it over only when the state's lock is free (a try, never a wait).
    void ProcessFrame(KAnalyzerChannelState& state, int32_t level);

    // [any thread & analyser lock held] Under the state's lock; allocates, so
    // never from a block.
    void ConfigureChannel(KAnalyzerChannelState& state, const KAnalyzerChannelParams& params);
    void ConfigureLevel(KAnalyzerChannelState& state, int32_t level, int32_t frames, int32_t n,
                        const double* framesPerSecond);
    void ReleaseLevel(KAnalyzerChannelState& state, int32_t level);

    // [user-interface] The read side, under the state's lock: the current
    // result of a kind as N linear magnitudes (all 0 when the kind has no
    // processor), deharmonized.
    virtual void GetSpectrum(KAnalyzerChannelState& state, T* out, int32_t kind, double deharmonize);
    // [user-interface] The read side: multiplies by the prefilter
    // compensation; nothing here.
    virtual void ApplyPrefilterCompensation(T* values);

    // Suppresses what is not the base of a harmonic series (amount 0..1),
    // keeping the maximum. Uses a scratch row of the analyser.
    void Deharmonize(T* values, int32_t n, double amount);

    // Peak emphasis amount 0..1 and its threshold in dB below the frame maximum.
    double peakDetection = 0.0;
    double peakDetectionThreshold = -40.0;
    // dB at the bottom of the display.
    double bottomLevel = -120.0;

protected:
    // Sizes the feeding scratch rows for frames of n samples.
    void PrepareScratch(int32_t n);
    void AppendToLevel0(KAnalyzerChannelState& state, const T* samples, int32_t count);
    void EmphasizePeaks(T* magnitudes, int32_t count) const;
    void HandOver(KAnalyzerChannelState& state, int32_t level, const KList<float>& row);
    void CrossfadeLevel(T* values, int32_t level) const;

    KList<float> decimationScratch;
    KList<float> levelScratch;
    KList<float> silence;
    // GUI-side rows of GetSpectrum.
    KList<float> resultRow;
    KList<float> deharmonizeScratch;
    float levelPoints[N];
};

template <class T, int N>
class KSpectralAnalyzerAdvancedT : public KSpectralAnalyzerT<T, N>, public KAnalyzerSettings
{
public:
    using Base = KSpectralAnalyzerT<T, N>;
    static constexpr int32_t KindCount = KAnalyzerBlockProcessor::KindCount;
    // The settings' names win over the rate set-up's accessors of the same name.
    using KAnalyzerSettings::TimeResolution;
    using KAnalyzerSettings::WindowType;

    KSpectralAnalyzerAdvancedT();
    ~KSpectralAnalyzerAdvancedT() override;

    // [audio & analyser lock held] The feed side: one block of channelCount
    // channels. Nothing happens unless the applied Enabled or sonogram flag is
    // set, a display is attached and Freeze is off.
    void FeedAnalyzer(T** channels, int32_t count, int32_t channelCount);
    // [any thread & analyser lock held] count zero samples, under the same gate.
    void FeedSilence(int32_t count);

    // [any thread] Brings the engine in line with the settings under the
    // analyser's lock; rebuild also reconfigures the channel states. Allocates,
    // so never from a block.
    void Reconfigure(double inputRate, bool rebuild);
    // [any thread & analyser lock held] Copies the display options (the bottom
    // of the dB scale).
    void ApplyDisplaySettings();
    // [user-interface] Under the analyser's lock: every block processor forgets its history.
    void ResetAnalysis();
    // [user-interface] The "Reset" button of the analyser's button row: ResetAnalysis inside the
    // standard guard.
    void OnReset(KOnClickParams* params = nullptr);
    // [user-interface] The "TimeResolution" control changed: the analysis window's length
    // follows the settings' TimeResolution, under the analyser's lock.
    void OnTimeResolutionChanged();

    void ApplyPrefilterCompensation(T* values) override;

    // [user-interface] The editor's analyser display; frames are analysed only
    // while one is attached.
    void SetDisplay(void* display) { this->display.store(display, std::memory_order_release); }
    // [any thread]
    void* GetDisplay() const { return display.load(std::memory_order_acquire); }

    // [user-interface] The read side: the spectrum of channel state 0 (A) or 1 (B).
    KAnalyzerChannelState& ChannelState(int32_t index) { return index == 1 ? stateB : stateA; }
    void GetChannelSpectrum(int32_t index, T* out, int32_t kind)
    {
        Base::GetSpectrum(ChannelState(index), out, kind, KAnalyzerSettings::Deharmonize);
        ApplyPrefilterCompensation(out);
    }

    bool AppliedEnabled() const { return appliedEnabled; }
    bool AppliedSonogram() const { return appliedSonogram; }
    int32_t AppliedChannelMode() const { return appliedChannelMode; }
    bool AppliedKind(int32_t kind) const { return appliedKinds[kind]; }
    bool CompensationActive() const { return compensationActive; }
    const float* Compensation() const { return compensation; }
    // Curve visibility: channel state (0 A, 1 B) and kind.
    bool CurveVisible(int32_t channel, int32_t kind) const { return curveVisible[channel][kind]; }
    bool SonogramVisible() const { return sonogramVisible; }
    bool ComparisonVisible() const { return comparisonVisible; }

    // ---- comparison clipboard, the settings window's handlers
    // [user-interface] The curve as a "KAnalyzerSpectrum" document on the clipboard under the
    // format "KAnalyzerResults".
    static void CopyCurveToClipboard(const T* values);
    // [user-interface] The clipboard's "KAnalyzerResults" curve into destination (all zero for a
    // clipboard without the format or with another length; the root's name is not compared), then
    // ComparisonEnable on and a reconfigure without rebuild. Clipboard failures raise.
    void PasteComparison(T* destination);
    // [user-interface] A copy button: the kind of its KAnalyzerKindTag (tag 0), or without one the
    // first enabled kind; an enabled kind's raw spectrum of channel state A goes to the clipboard,
    // under the analyser's lock. Otherwise the clipboard keeps its content.
    void OnCompareCopy(KOnClickParams* params);
    // [user-interface] The paste button: PasteComparison into the comparison curve.
    void OnComparePaste(KOnClickParams* params = nullptr);
    // [user-interface] Reconfigure with rebuild after Enabled changed.
    void OnEnable(KOnClickParams* params = nullptr);
    // [user-interface] Enabled on, then reconfigure with rebuild.
    void OnEnableMicroSonogram(KOnClickParams* params = nullptr);
    // [user-interface] Reconfigure with rebuild after the sonogram switch changed.
    void OnSonogramEnable(KOnClickParams* params = nullptr);

    // The settings window lives in a higher layer, which installs how to open it; without one the
    // open handlers do nothing. owner null: over the display control. full: every control.
    using SettingsWindowOpener = void (*)(KSpectralAnalyzerAdvancedT& analyzer, KControl* owner, bool full);
    static void SetSettingsWindowOpener(SettingsWindowOpener opener);
    // [user-interface] Opens the settings window modally (through the installed opener).
    void ShowSettingsWindow(KControl* owner, bool full);
    // [user-interface] The toolbar's handlers: basic and full mode, each inside the standard guard.
    void OnShowSettings(KOnClickParams* params = nullptr);
    void OnShowSettingsFull(KOnClickParams* params = nullptr);
    // The display control the settings window is shown over when no owner is given (null: none).
    KControl* displayControl = nullptr;
    // The "EditorMode" of the plug-in for the settings window's value controls (-1: none).
    int32_t editorMode = -1;

    // Reconfigure calls since construction, without (0) and with (1) rebuild.
    int64_t reconfigureCount[2] = {};

    // ---- the settings window's refresh
    // [any thread, analyser lock not held] A load rewrote the settings: an open settings window
    // takes its shown copy again on the user-interface thread. Posts coalesce until the window's
    // handler (bound to settingsRefreshEvent) runs and clears settingsRefreshPending.
    void PostSettingsRefresh();
    KEvent<KOnNotifyParams> settingsRefreshEvent;
    std::atomic<bool> settingsRefreshPending{false};
    // ---- end of the settings window's refresh

    // ---- toolbar
    // [user-interface] The analyser's buttons into a side layout of parent, in this order:
    // "Analyzer", "Fill", "Sonogram", "Settings" (full: the settings window in full mode),
    // "Side-chain" (only with sideChain), "Pre" (only with pre), then the icon buttons "Pause",
    // "Normalize", "Reset", "Copy", "Paste". The switches show copies of the analyser's flags (a
    // state load rewrites the flags under the analyser's lock while painting reads the buttons): a
    // click writes its flag from its button under the lock, RefreshToolbarSwitches shows the flags.
    void BuildToolbar(KControl* parent, KLayout* layout, bool full, bool sideChain, bool pre);
    // [user-interface] The toolbar's switches under parent (null: none) show the flags, read under
    // the analyser's lock.
    void RefreshToolbarSwitches(KControl* parent);
    // [any thread] Set when a load rewrote the flags; the editor's next turn refreshes the toolbar.
    std::atomic<bool> toolbarSwitchesStale{false};
    // [user-interface] One toolbar button: id, content, placed left in its cell, standard font 1 and
    // the (translated) help text, appended to the layout. Every toolbar over the analyser uses it.
    static KButton* AddToolbarButton(KControl* parent, KLayout* layout, const char* id, const KContentDataRef& content,
                                     const char* help);
    // The content of a text button of the toolbar: the translated text on one line (a label with
    // a hyphen never wraps into a button's height).
    static KContentDataRef ToolbarText(const char* text);
    // [user-interface] A toolbar switch's click: its flag follows the button.
    void OnToolbarSwitch(KOnClickParams* params);
    // The flag a toolbar switch of the id shows; null for another id.
    uint8_t* ToolbarFlag(const KString& id);
    // ---- end of the toolbar

private:
    static inline SettingsWindowOpener settingsWindowOpener = nullptr;

public:
    // ---- end of comparison clipboard, the settings window's handlers

protected:
    void BuildCompensation();
    bool Gate() const;

    KAnalyzerChannelState stateA;
    KAnalyzerChannelState stateB;
    KList<float> mixScratch;
    std::atomic<void*> display{nullptr};

    bool appliedEnabled = false;
    bool appliedSonogram = false;
    int32_t appliedChannelMode = KAnalyzerChannelMix;
    bool appliedKinds[KindCount] = {};
    bool compensationActive = false;
    float compensation[N];
    bool curveVisible[2][KindCount] = {};
    bool sonogramVisible = false;
    bool comparisonVisible = false;
};

extern template class KSpectralAnalyzerT<float, 1024>;
extern template class KSpectralAnalyzerAdvancedT<float, 1024>;

using KSpectralAnalyzer = KSpectralAnalyzerT<float, 1024>;
using KSpectralAnalyzerAdvanced = KSpectralAnalyzerAdvancedT<float, 1024>;
