// KAudioPlugin: the one object that both host adapters drive. It holds what a host
// sees of the plug-in: the flat list of automatable parameters (through the
// automation registry), the channel layout and mode, the sample rate, oversampling,
// bypass and latency, the editor, the state, the built-in presets and the transport.
// MIDI input arrives as calls on the plug-in itself (it is a KMIDIProcessor).
//
// The product shell derives from it and fills the empty virtual operations
// (processing, editor contents, state nodes).
//
// Threads (core/KThreadMarks.h): [audio] for blocks and automation, [user-interface] for the
// editor and texts, [host set-up] for rate, block size and channel layout, [any thread] for
// parameters and state, [worker] for the automation-update thread. Lock order, without exception:
//   settingsLock -> editorLock -> processingLock
// The update-list lock (in the registry) and the look-up cache lock are taken alone.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/KEvent.h"
#include "core/KList.h"
#include "core/KLock.h"
#include "core/KNameDictionary.h"
#include "core/KString.h"
#include "core/KThread.h"
#include "dsp/KArrayQueue.h"
#include "dsp/KGainCompensation.h"
#include "io/KXMLItem.h"
#include "plugin/KAutomationAdapter.h"
#include "plugin/KMIDIProcessor.h"

class KAudioChannelProcessor;
class KAudioPlugin;
// The window system's control (ui/controls, a higher layer): the plug-in only passes it on, and the
// editor's own controls live behind KAudioPluginEditorHost.
class KControl;
class KStream;

// ---------------------------------------------------------------- editor size

// A width and a height in pixels.
struct KEditorSize
{
    int32_t width = 0;
    int32_t height = 0;

    // "width,height" (two decimal integers).
    KString ToText() const;
    // Reads "{0},{1}", else "{0};{1}". False (size untouched) unless two integers came.
    static bool FromText(const KString& text, KEditorSize& size);

    friend bool operator==(const KEditorSize&, const KEditorSize&) = default;
};

// ---------------------------------------------------------------- the host side

// The host-side callback interface of a plug-in, implemented by both host adapters.
// Operations in slot order.
class KAudioPluginAdapter
{
public:
    virtual ~KAudioPluginAdapter();
    // [any thread] A value the user changed in the editor, for the host to record.
    virtual void SendAutomation(int32_t index, double value) = 0;
    // [any thread] The bypass switch, for the host to record.
    virtual void SendBypassAutomation(bool on) = 0;
    // [any thread] A MIDI event the plug-in generated (usually inside a block); sent after the
    // block.
    virtual void GenerateMIDIEvent(int32_t deltaFrames, const uint8_t bytes[4]) = 0;
    // [any thread] Tell the host the plug-in's current latency (KAudioPlugin::GetLatency).
    virtual void ReportLatency() = 0;
    // [user-interface] Ask the host to resize the editor's window; true when granted.
    virtual bool ChangeEditorSize(const KEditorSize& size) = 0;
    // [user-interface] Whether a granted request means the host has resized the window already,
    // so the plug-in sets the editor's size itself. A host that tells the new size later (through
    // the view's own size call) answers false, and the size changes only then.
    virtual bool IsEditorResizedWhenGranted() const { return true; }
    // [user-interface] The user starts or stops changing a parameter (a host gesture); the values
    // sent in between belong to it. KAudioPlugin pairs them; a host without gestures ignores them.
    virtual void BeginEdit(int32_t /*index*/) {}
    virtual void EndEdit(int32_t /*index*/) {}
};

class KAudioPluginEditorHost;  // the window system seam, below
struct KHeadlessParentRecord;  // plugin/KHeadlessParent.h

// ---------------------------------------------------------------- the plug-in

class KAudioPlugin : public KAudioPluginAutomation<KMIDIProcessor>, public KAutomationRegistry
{
public:
    using AutomationAdapter = KAutomationAdapter;

    // Channel slots: 16 groups of 8; group g, channel c is index 8g + c.
    static constexpr int32_t MaxChannels = 128;
    static constexpr int32_t GroupStride = 8;
    static constexpr int32_t SurroundChannels = 8;

    enum ChannelMode : int32_t
    {
        ModeLeftRight = 0,
        ModeLeft = 1,
        ModeRight = 2,
        ModeMid = 3,
        ModeSide = 4,
        ModeMidSide = 5,
        ModeLeftRightNegative = 6,
        ModeSurround = 7,
        ChannelModeCount = 8,
    };

    struct ChannelModeInfo
    {
        const char* displayName;    // as the editor shows it
        int32_t processedChannels;  // P
        int32_t ioChannels;         // IO
        bool matrixed;
        const char* shortName;    // on the caption button ("L+R" .. "7.1")
        const char* description;  // the help line under the name
    };
    // Index = channel mode.
    static const ChannelModeInfo ChannelModes[ChannelModeCount];
    // The name shown in the editor ("Left + Right" .. "Surround"); empty outside 0..7.
    static KString ChannelModeDisplayName(int32_t mode);
    // The caption-button form ("L+R", "M+S", "7.1"); empty outside 0..7.
    static KString ChannelModeShortName(int32_t mode);
    // The help of menus and the settings window: "<p><b>" name "</b><p>" and the translated
    // description; empty outside 0..7.
    static KString ChannelModeHelp(int32_t mode);
    // The name kept in stored state (KChannelModeName: "Mono", "Stereo", ...).
    static KString ChannelModeStoredName(int32_t mode);
    // A stored (or shown) name back to its mode; -1 when unknown.
    static int32_t ParseChannelModeName(const KString& name);

    // ------------------------------------------------------------ the editor root
    // [user-interface] The root control of the editor. Until the window system's controls
    // exist it carries the few control operations the plug-in, the configuration and the
    // adapters use; the window itself lives behind KAudioPluginEditorHost.
    class KEditor : public KObject
    {
    public:
        KEditor(KControl* parent, const KString& name, KAudioPlugin* plugin);
        // Destroys the root window, if any.
        ~KEditor() override;
        KEditor(const KEditor&) = delete;
        KEditor& operator=(const KEditor&) = delete;

        // ---- overrides of the control (in slot order)
        // [user-interface] Lays the children out, then starts the 50 ms timer.
        virtual void Layout();
        // [user-interface] The window layer resized the root window to its content: tell the host.
        virtual void WindowSizeChanged(int32_t width, int32_t height);
        // [user-interface] While the editor is open: the plug-in's ProcessUpdate.
        virtual void OnTimer();

        // ---- control operations used by the plug-in, configuration and adapters
        // [user-interface] Each of them, like every operation of the root control.
        virtual void UpdateLayout();
        virtual void RemoveAllChildren();
        virtual void FindInitialFocus();
        virtual void ComputeMinimalSizeTree();
        virtual void Invalidate();
        // Stores the size and resizes the root window when there is one.
        virtual void SetSize(int32_t width, int32_t height);
        void SetPosition(int32_t x, int32_t y);
        void SetMinimalSize(int32_t width, int32_t height);
        // The root window has this size now (the host resized it, or a request was granted):
        // stored only, nothing is asked of the host or the window.
        void NoteWindowSize(int32_t newWidth, int32_t newHeight)
        {
            width = newWidth;
            height = newHeight;
        }
        void StartTimer(int32_t intervalMs);
        // Lays the window out again (an editor narrower than 4 before the host shows it).
        void RelayoutWindow() { Layout(); }

        // ---- the root window (through the window system)
        // Makes the root window: no parent, empty caption, (0, 0), 1 x 1.
        void InitWindow();
        void SetHostParent(void* hostWindow);
        void OpenWindow();
        void CloseWindow();
        bool HasWindow() const { return window != nullptr; }
        void* GetWindow() const { return window; }

        int32_t GetX() const { return x; }
        int32_t GetY() const { return y; }
        int32_t GetWidth() const { return width; }
        int32_t GetHeight() const { return height; }
        KEditorSize GetSize() const { return {width, height}; }
        int32_t GetMinimalWidth() const { return minimalWidth; }
        int32_t GetMinimalHeight() const { return minimalHeight; }
        int32_t GetTimerInterval() const { return timerInterval; }
        bool IsWindowOpen() const { return windowOpen; }
        const KString& GetName() const { return name; }

        KAudioPlugin* plugin;
        KControl* parent;
        KString name;
        uint8_t flags2 = 0x80;   // bit 7 set by the constructor
        uint8_t stateFlags = 0;  // three state flags the configuration clears
        bool helpMarker = false;
        bool sized = false;

    protected:
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t minimalWidth = 0;
        int32_t minimalHeight = 0;
        int32_t timerInterval = 0;  // 0: no timer
        void* window = nullptr;
        KAudioPluginEditorHost* windowHost = nullptr;  // the one that made the window
        void* hostParent = nullptr;
        bool windowOpen = false;
    };

    // ------------------------------------------------------------ the update thread
    // Posts the editor-update event at most every 100 ms while the editor-update list
    // holds entries and the window system exists. Runs at priority index 1 (-2).
    class AutomationUpdateRequestThread : public KEventTarget, public KThread
    {
    public:
        AutomationUpdateRequestThread();
        // Stops and joins the body.
        ~AutomationUpdateRequestThread() override;

        // [worker] The body: PostIfNeeded every 100 ms until a stop is requested.
        int32_t Thread() override;
        // [worker] One pass of the body's loop without the wait: posts the event when the
        // owner's list holds entries and the window system exists. True when posted.
        bool PostIfNeeded();

        static constexpr int32_t IntervalMs = 100;

        KAudioPlugin* owner = nullptr;
        KEvent<KOnNotifyParams> editorUpdateEvent;

    private:
        // [user-interface] The posted event: the owner's UpdateEditorParameters.
        void OnEditorUpdate(KOnNotifyParams* params);
    };

    // ------------------------------------------------------------ construction
    KAudioPlugin();
    ~KAudioPlugin() override;
    KAudioPlugin(const KAudioPlugin&) = delete;
    KAudioPlugin& operator=(const KAudioPlugin&) = delete;
    // The deleting destructor.
    void Delete() { delete this; }

    // ------------------------------------------------------------ virtual operations (slot order)
    // [any thread] Forwards to the host adapter (usually from a block's MIDI processing).
    void GenerateMIDIEvent(int32_t deltaFrames, const uint8_t bytes[4]) override;

    // [any thread] The shared automation interface, by host index. Every per-index operation
    // is guarded; an index no adapter covers is refused without effect and the getters
    // answer their neutral result. None takes a lock: the adapters lock where they need to.
    virtual int32_t GetParameterCount();  // visible count
    // [any thread] Parameters moved (interpolation inside a block, the shell's own changes).
    virtual void ParametersChanged() {}
    // [any thread]
    void SetParameter(int32_t index, double value, bool silent) override;
    // [any thread] Sets only when |current - value| > 1e-7.
    void SetParameterIfChanged(int32_t index, double value, bool silent) override;
    // [any thread] The getters below answer the neutral result noted beside them. Those of
    // values and texts take processingLock.
    double GetParameter(int32_t index) override;       // 0
    KString GetParameterName(int32_t index) override;  // ""
    // [any thread] Adapter prefix + identifier + name; "" on failure.
    virtual KString GetParameterID(int32_t index);
    // [any thread]
    virtual KString GetParameterExtraText(int32_t index);  // ""
    KString GetParameterValueName(int32_t index) override;
    KString GetParameterValueNameFrom01(int32_t index, double value) override;
    double ParseParameterValueName(int32_t index, const KString& text) override;
    KString GetParameterUnitsName(int32_t index) override;
    virtual bool IsParameterInterpolated(int32_t index);             // false
    virtual void SetParameterInterpolating(int32_t index, bool on);  // nothing
    int32_t GetParameterType(int32_t index) override;                // 1
    double GetParameterDefaultValue(int32_t index) override;         // 0.5

    // [any thread] Both directions of the host state; the shell's override takes the settings
    // lock (and, to load, the editor and processing locks), stores the plug-in's nodes and
    // calls this base. Load mode: updates the editor's layout (editorLock). Writes nothing.
    virtual void Store(KXMLStorage& context);

    // [any thread] The channel counts; InitProcessing, the adapters and every block read them.
    virtual int32_t GetProcessedInputChannels();
    virtual int32_t GetProcessedOutputChannels();
    virtual int32_t GetInputChannels();
    virtual int32_t GetOutputChannels();
    virtual int32_t GetInputGroupCount();   // input channel count / channels per group
    virtual int32_t GetOutputGroupCount();  // output channel count / channels per group
    // [user-interface] The editor refresh hook.
    virtual void RefreshEditor() {}
    // [any thread] Prepares everything ProcessBlock reads (set-up, the editor, state loads);
    // takes editorLock, then processingLock (a caller that needs settingsLock takes it first).
    virtual void InitProcessing();
    // [any thread] Samples at the processing rate.
    virtual int32_t GetProcessingLatency() { return 0; }
    // [any thread] Samples at the processing rate; negative: unknown or endless.
    virtual int32_t GetTailLength() { return -1; }
    // [any thread] Tells the host adapter when the latency changed since it was last reported
    // (after InitProcessing).
    virtual void UpdateReportedLatency();
    // [audio & processing lock held] -1: no clipping.
    virtual double GetOutputClipLevel() { return -1.0; }
    // [audio & processing lock held] A channel the channel mode leaves unprocessed.
    virtual void ProcessPassThroughChannel(float* /*channel*/, int32_t /*sampleCount*/, int32_t /*flag*/) {}
    // [audio & processing lock held] The shell runs the effect here.
    virtual void Process(float** /*inputs*/, float** /*outputs*/, int32_t /*sampleCount*/) {}
    // [user-interface] Idle-time work of the shell.
    virtual void ProcessUpdate() {}
    // [audio & processing lock held] Around the block processing.
    virtual void BeforeProcessBlock(float** /*inputs*/, float** /*outputs*/, int32_t /*sampleCount*/,
                                    bool /*replacing*/)
    {
    }
    // [audio & processing lock held]
    virtual void AfterProcessBlock(float** /*inputs*/, float** /*outputs*/, int32_t /*sampleCount*/, bool /*replacing*/)
    {
    }
    // [audio & processing lock held] Once per host block, at the host or the oversampled rate.
    virtual void PrepareForProcessingOnce(float** /*inputs*/, float** /*outputs*/, int32_t /*sampleCount*/) {}
    // [user-interface] Applies a measured gain to the output-gain parameter.
    virtual bool ApplyOutputGainCompensation(double* /*gain*/) { return false; }
    // [user-interface & editor lock held] Creates the window system (through the editor host);
    // true on success.
    virtual bool InitializeKWindows();
    // [user-interface & editor lock held] Allocates the editor root; the shell makes its own
    // editor class.
    virtual KEditor* CreateEditorControl(KControl* parent, const KString& name);
    // [user-interface & editor lock held] The shell fills the editor.
    virtual void CreateEditorContents() {}
    // [user-interface & editor lock held] The shell clears it.
    virtual void DestroyEditorContents() {}
    // [user-interface] Makes the editor (false when one exists or the window system cannot be
    // made) and starts the automation-update thread once. Takes editorLock.
    virtual bool CreateEditor();
    // [user-interface] Asks the host for the size; sets it when granted, unless the host sets it
    // later itself (KAudioPluginAdapter::IsEditorResizedWhenGranted).
    virtual bool ResizeEditor(const KEditorSize& size);
    // [user-interface] The host opened or closed the editor window.
    virtual void SetEditorOpen(bool open);
    // [any thread] Forwards to the host adapter.
    void SendAutomationToHost(int32_t index, double value) override;
    // [any thread]
    virtual bool IsParameterUsable(int32_t /*index*/) { return true; }

    // ------------------------------------------------------------ look-ups
    // [any thread] The host index of an identifier, else of "Band 1 " + identifier; -1 when
    // neither is known; 0 for an empty text. The caches are built under their own lock.
    int32_t FindParameterByID(const KString& identifier);
    // [any thread] The host index of a (display) name: by identifier, by normalized name, with
    // the "Band 1 " prefix, and last by word overlap (0 when nothing overlaps). foundID
    // receives the identifier of the answer (not for an identifier match).
    int32_t FindParameterByName(const KString& name, KString* foundID = nullptr);
    // Moves each parenthesized part in front of the word before it: "Gain (Band 1)"
    // becomes "Band 1 Gain".
    static KString NormalizeParameterName(const KString& name);
    // "- Shape - Shape" -> "Shape", then " - " -> " ".
    static KString NormalizeParameterID(const KString& identifier);

    // ------------------------------------------------------------ edit gestures
    // [user-interface] The editor starts changing a parameter (a press on its control). Nested
    // begins on one parameter are counted: the host sees one begin and, at the last end, one end.
    // A value sent while its parameter is being edited goes to the host alone; any other value
    // is sent as a gesture of its own. False for an index outside the parameters or when too
    // many parameters are being edited at once (their values then go one by one).
    bool BeginEdit(int32_t index);
    // [user-interface] Ends one begin; the host hears of it at the last one. False when the
    // parameter was not being edited.
    bool EndEdit(int32_t index);
    // [any thread]
    bool IsEditing(int32_t index) const;
    // [user-interface] Ends every open gesture (the editor closes or loses the pointer).
    void EndAllEdits();

    // ------------------------------------------------------------ others
    // [any thread] Sends every visible parameter's value through the host adapter, in index
    // order (after a preset or state load).
    void SendAllParametersToHost();
    // The product name without characters at or below ' '.
    KString GetCompactName() const;
    // [host set-up] The largest block the host will hand over (VST 2.4 effSetBlockSize, VST3
    // setupProcessing), kept within 1 .. LargestBlockSize. Every buffer and delay line of the
    // block path is sized for it here and by each InitProcessing, so that the audio thread
    // never allocates for blocks up to that length. Takes editorLock, then processingLock.
    void SetMaximumBlockSize(int32_t frames);
    int32_t GetMaximumBlockSize() const { return maximumBlockSize; }
    static constexpr int32_t DefaultMaximumBlockSize = 4096;
    static constexpr int32_t LargestBlockSize = 1 << 20;

    // [any thread] When the factor changes: under settingsLock, editorLock, processingLock
    // stores it and runs InitProcessing (the editor's choice, a state load).
    void SetOversamplingFactor(int32_t factor);
    // [host set-up] Bus arrangements: stores both widths under editorLock and processingLock;
    // when the larger changes, keeps it and runs InitProcessing.
    void SetChannelLayout(int32_t inputWidth, int32_t outputWidth);
    // [user-interface] The channel mode the editor chose: stored as requested (editorLock,
    // processingLock), then InitProcessing.
    void SetChannelMode(int32_t mode);
    // [host set-up] Names the channels as the product shell does at start-up (it passes the
    // maker-wide surround choice): "In L", "In R", "Out L", "Out R" and the
    // side-chain pairs, or eight channels per group "In 0".."In 7", ... in surround.
    // Sets the channels per group (2 or 8). At most 16 input buses.
    void MakeChannelNames(int32_t inputBusCount, bool surround);
    // [any thread] The latency the host is told: processing latency / factor, plus the
    // resampler's latency when oversampling.
    int32_t GetLatency();
    // The channel processor of a slot, made when missing; with update it takes over
    // the plug-in's factor, quality switch and host rate (under processingLock).
    // Null for an index outside 0..127.
    KAudioChannelProcessor* CreateChannelProcessor(int32_t index, bool update);
    KAudioChannelProcessor* GetChannelProcessor(int32_t index) const;
    // [user-interface] Gives every existing processor the normal-resampling switch
    // (reconfiguring those that change), under processingLock.
    void SetChannelProcessorsNormalResampling(bool on);
    // The interpolation block size for an automation-protection choice (0..4:
    // 2048, 256, 32, 8, 1); another index keeps the current size.
    void SetAutomationProtection(int32_t choice);
    static int32_t AutomationProtectionBlockSize(int32_t choice);  // -1 outside 0..4

    // ------------------------------------------------------------ host state
    // [any thread] The "settings" document of the plug-in's Store, as compact "utf-8" XML
    // through a zlib compressing stream.
    void SaveState(KStream& stream);
    // [any thread] Reads a compressed or plain document (any root name) into a temporary tree;
    // only when that succeeded, loads it through Store under settingsLock. False (state
    // unchanged) for data that cannot be read.
    bool LoadState(KStream& stream);
    // [any thread] The same over a tree the caller parsed.
    void LoadStateFrom(KXMLItem& settings);

    // ------------------------------------------------------------ editor lifecycle
    // [user-interface] Under editorLock: the contents go, then the editor.
    void DestroyEditor();
    // [user-interface] Rebuilds the contents (or creates the editor), under editorLock.
    bool RebuildEditor();
    // [any thread] The window system the plug-in uses: its own, else the installed one.
    KAudioPluginEditorHost* GetEditorHost() const;
    // [any thread]
    bool IsWindowSystemAvailable() const;
    // [any thread] Whether an editor can be shown: a window system is there, can serve editors
    // now (a display, for instance) and did not fail to start. The host adapters claim an editor
    // (VST 2.4 effFlagsHasEditor, VST3 createView) only while this holds, so that hosts show their
    // own controls instead of an empty or unsizeable window.
    bool CanOpenEditor() const;
    // [user-interface] The smallest editor hosts may size: the product's floor
    // (minimalEditorSize), raised to the editor's own minimal size once it has one.
    KEditorSize GetMinimalEditorSize() const;
    // [user-interface] The editor's size as hosts are told it: the editor's current size,
    // never below the minimal size (before the editor is made, the minimal size).
    KEditorSize GetHostEditorSize() const;
    // [user-interface] Starts the window system unless it runs (as CreateEditor does first); false,
    // and no editor claimed from then on, when it cannot start. Takes editorLock.
    bool StartWindowSystem();
    // [user-interface] The size the editor opens at, for hosts that ask before they open it (at
    // every scan and before every opening), without making the editor: the size of the made editor
    // as GetHostEditorSize tells it; before, the initial size of the contents, or the stored default
    // size when there is one, never below the minimal size. 0 x 0 when only a made editor can tell
    // (no initial size): the caller makes it then.
    KEditorSize GetOpeningEditorSize();
    // [user-interface] The size the editor's contents take when they are made, before a stored
    // default size applies (PrepareEditorWindow); 0 x 0 when it is known only once they are made.
    virtual KEditorSize GetInitialEditorSize() const { return {}; }
    // [host set-up] Stops and joins the automation-update thread (the shell and the VST3
    // adapter call it before the adapters go).
    void StopAutomationUpdates();
    // [any thread] Cancels a posted editor-update event that has not run yet.
    void CancelEditorUpdate();

    // ------------------------------------------------------------ configuration
    // [host set-up | user-interface] Implemented with KPluginConfiguration: the product host
    // reads the configuration as it is made, the editor changes it.
    void LoadProductConfiguration(KXMLItem& element);
    void SaveProductConfiguration(KXMLItem& element);
    void LoadPluginConfiguration(KXMLItem& element);
    void SavePluginConfiguration(KXMLItem& element);
    bool GetSurround();
    void SetSurround(bool on);
    bool GetConfirmationEnabled();
    void SetConfirmationEnabled(bool on);
    void GetTabletMode();
    void SetTabletMode();
    KEditorSize GetDefaultSize();
    void SetDefaultSize(int32_t width, int32_t height);
    void SetDefaultSizeToCurrent();
    void ResetDefaultSize();
    int32_t GetEditorMode();
    void SetEditorMode(int32_t mode);
    void SetDefaultSettingsToCurrent();
    bool LoadDefaultSettings();
    // [user-interface] Positions and sizes a new editor (editorLock).
    void PrepareEditorWindow();
    void LoadPresetList(const KString& path);

    // ------------------------------------------------------------ block processing
    // [audio] inputs and outputs: 128 channel pointers in groups of 8. Only tries settingsLock
    // (a block that finds it taken plays silence), then waits for processingLock.
    void ProcessBlock(float** inputs, float** outputs, int32_t sampleCount, bool replacing);
    // [audio] What the host adapters call for a block: work that must not run inside the
    // block's locks comes first, then ProcessBlock.
    virtual void ProcessHostBlock(float** inputs, float** outputs, int32_t sampleCount, bool replacing)
    {
        ProcessBlock(inputs, outputs, sampleCount, replacing);
    }
    // [audio & processing lock held] The block in sub-blocks with parameter interpolation.
    void ProcessSubBlocks(float** inputs, float** outputs, int32_t sampleCount);
    bool InterpolationPrepare(int32_t sampleCount);
    void InterpolationProcess(int32_t sampleCount);
    void InterpolationFinish();
    void FillMissingChannels(float** channels, int32_t hostWidth, int32_t groupCount, bool isInput,
                             int32_t sampleCount);
    void PrepareScratchBuffers(int32_t sampleCount);

    // ------------------------------------------------------------ fields
    // Identity and presets
    KString productName;
    KString makerName;
    KXMLItem presetDocument;      // the built-in presets ("kpresets")
    KList<KXMLItem*> presetList;  // its "preset" children, in order

    // Parameters (the adapter list, counts, interpolation table: the registry)
    bool interpolationFirstBlock = true;

    // Channels
    KList<KString> inputChannelNames;
    KList<KString> outputChannelNames;
    int32_t channelsPerGroup = 2;
    int32_t hostInputWidth = -1;  // -1: not reported
    int32_t hostOutputWidth = -1;
    int32_t hostWidth = -1;  // the larger of the two
    // Per group, set by InitProcessing.
    int32_t groupInputChannels = 0;
    int32_t groupOutputChannels = 0;
    int32_t groupProcessedInputChannels = 0;
    int32_t groupProcessedOutputChannels = 0;
    int32_t channelModeRequested = 0;
    int32_t channelMode = 0;       // in effect
    int32_t modeProcessedMax = 2;  // P of the mode in effect
    int32_t modeIOMax = 2;         // IO of the mode in effect
    bool surroundRequested[SurroundChannels] = {true, true, true, true, true, true, true, true};
    bool surroundActive[SurroundChannels] = {true, true, true, true, true, true, true, true};
    int32_t surroundActiveCount = SurroundChannels;

    // Processing settings (the processing rate is the MIDI state's sampleRate)
    double hostSampleRate;
    int32_t oversamplingFactor = 1;
    bool highQualityResampling = true;
    bool gainCompensationRequested = false;
    bool gainCompensationActive = false;
    bool bypass = false;
    int32_t bypassLatency = 0;    // host samples
    int32_t reportedLatency = 0;  // last told to the host
    bool receivesMIDI = false;
    bool sendsMIDI = false;
    bool processAccumulates = false;
    bool separateInputs = true;
    bool transportWanted = true;
    bool outputMinusInput = false;
    int32_t maximumBlockSize = DefaultMaximumBlockSize;  // host samples
    int32_t subBlockLimit = 2147483647;
    int32_t interpolationBlockSize = 256;
    // Transport flags the host adapters set before each block.
    bool transportPlaying = false;
    bool transportPositionJump = false;
    bool transportPlayStateChanged = false;
    double lastPlayingPosition = 0.0;

    // Processing storage
    struct ChannelProcessorSlot
    {
        KAudioChannelProcessor* processor = nullptr;
        bool owned = false;
    };
    KArrayQueue<float> bypassQueues[MaxChannels];
    KArrayQueue<float> surroundPassThroughQueues[MaxChannels];
    KArrayQueue<float> passThroughQueue;
    int32_t passThroughLatency = 0;
    KList<float> scratchBuffers[MaxChannels];
    KList<float> silenceBuffer;
    KList<float> discardBuffer;
    float* processingInputs[MaxChannels] = {};
    float* processingOutputs[MaxChannels] = {};
    float* packedInputs[MaxChannels] = {};
    float* packedOutputs[MaxChannels] = {};
    ChannelProcessorSlot channelProcessors[MaxChannels];
    KGainCompensation gainCompensation;
    int32_t gainCompensationLatency = 0;

    // Host, editor, threads, locks
    KAudioPluginAdapter* hostAdapter = nullptr;
    KString hostInterfaceName;                     // "VST" or "VST3"
    KAudioPluginEditorHost* editorHost = nullptr;  // none: the installed one
    KEditor* editor = nullptr;
    // The floor of every editor size a host is told (the product's default editor size).
    KEditorSize minimalEditorSize;
    bool editorReady = false;
    bool editorOpen = false;
    int32_t editorX = 0;  // stored editor position
    int32_t editorY = 0;
    int32_t editorMode = 0;
    AutomationUpdateRequestThread automationUpdateThread;
    KLock settingsLock;
    KLock processingLock;
    KLock editorLock;

protected:
    // [any thread & settings lock held] Cancels the posted editor update and drops both
    // look-up caches before the registry removes the temporary adapters.
    void PrepareDestroyTemporaryAdapters() override;

    // The larger host width, or the channels per group while the host reported none.
    int32_t EffectiveWidth() const;

private:
    void LoadBuiltInPresets();
    void BuildIdentifierCache();
    void BuildNameCache();
    int32_t LookUp(const KNameDictionary& cache, const KString& key) const;
    bool CreateEditorLocked();
    bool StartWindowSystemLocked();
    // A value for the host inside the open gesture of its parameter, else inside one of its own.
    void SendValueToHost(int32_t index, double value);

    // Parameters being edited from the editor, with their begin count; a fixed table, so that a
    // gesture never allocates. Taken alone; the host is never called under it.
    struct OpenEdit
    {
        int32_t index = -1;
        int32_t depth = 0;
    };
    static constexpr int32_t MaxOpenEdits = 16;
    OpenEdit openEdits_[MaxOpenEdits];
    int32_t openEditCount_ = 0;
    mutable KLock editLock_;

    // The window system refused to start: no editor is claimed any more.
    std::atomic<bool> windowSystemFailed_{false};

    // Look-up caches: {identifier, host index} in 32 buckets; built on first use
    // under cacheLock_.
    KNameDictionary idCache_;
    bool idCacheBuilt_ = false;
    KNameDictionary nameCache_;
    bool nameCacheBuilt_ = false;
    KLock cacheLock_;

    // ---- block processing (a2)
    static constexpr int32_t MaxGroups = MaxChannels / GroupStride;

    // The host's input buffers are only read: every block is copied (with the
    // anti-denormal offset) into these, and the processing works on the copies.
    KList<float> inputCopies_[MaxChannels];
    float* inputTable_[MaxChannels] = {};
    // Pass-through delay lines of the single-channel modes, one per output group
    // (group 0 uses passThroughQueue), so that groups never mix.
    KArrayQueue<float> groupPassThroughQueues_[MaxGroups - 1];
    // Output channels of group 0 that a skipped block silences; read without the
    // processing lock.
    std::atomic<int32_t> silencedChannels_{2};

    KArrayQueue<float>& PassThroughQueue(int32_t group);
    void InitProcessingLocked();
    // Sizes the block path's buffers for maximumBlockSize (under processingLock).
    void ReserveBlockBuffersLocked();
    void ProcessBlockLocked(float** inputs, float** outputs, int32_t n, bool replacing);
    void CopyInputs(float** inputs, int32_t n, int32_t gIn, int32_t groups, int32_t nIn, int32_t channels);
    void ProcessOversampled(float** outputs, int32_t n, bool replacing, int32_t groups, int32_t gOut, int32_t nOut);
    void SilenceFirstGroup(float** outputs, int32_t n) noexcept;
};

// ---------------------------------------------------------------- the window system seam

// What the editor lifecycle needs of the window system: its creation, the root
// window of an editor (create, attach to the host's window, show, resize, destroy)
// and waking the user-interface thread to run queued events. The window subsystem
// implements it; tests use a double. All operations but RequestUpdate run on the
// user-interface thread under the plug-in's editor lock.
class KAudioPluginEditorHost
{
public:
    virtual ~KAudioPluginEditorHost();

    // [any thread] Whether the window system exists.
    virtual bool IsAvailable() const = 0;
    // [any thread] Whether it can show editors now (for instance: a display can be reached).
    virtual bool CanOpenEditors() const { return true; }
    // [user-interface] Creates the window system; false when it cannot be made.
    virtual bool Initialize() = 0;

    // [user-interface] Makes the editor's root window: no parent, empty caption, at (0, 0),
    // 1 x 1; answers its handle. Raises KException when the window cannot be made.
    virtual void* CreateWindow(KAudioPlugin::KEditor& editor) = 0;
    // [user-interface] Embeds the root window into the host's window (null detaches it).
    virtual void AttachWindow(void* window, void* hostParent) = 0;
    // [user-interface] Embeds the root window into a host's parent in memory (plugin/KHeadlessParent.h)
    // instead of a window; AttachWindow with null ends it. False when it cannot be used.
    virtual bool AttachHeadlessParent(void* /*window*/, KHeadlessParentRecord* /*parent*/) { return false; }
    // [user-interface] Whether the root window is in the parent it was last attached to (false for
    // a host window that does not exist).
    virtual bool IsAttached(void* /*window*/) const { return true; }
    // [any thread] Whether editors can be shown on a host's parent in memory, display or not.
    virtual bool CanOpenHeadlessEditors() const { return false; }
    // [user-interface]
    virtual void ShowWindow(void* window, bool show) = 0;
    // [user-interface]
    virtual void ResizeWindow(void* window, int32_t width, int32_t height) = 0;
    // [user-interface]
    virtual void DestroyWindow(void* window) noexcept = 0;

    // [any thread] Wakes the user-interface thread so that it runs the queued events
    // (the window system's force-execute flag).
    virtual void RequestUpdate() = 0;

    // [user-interface] The desktop's width in pixels; 0 when unknown.
    virtual int32_t GetDesktopWidth() const { return 0; }
    // [user-interface] The window system's exclusive lock (adapters hold it around window
    // operations from the host); null when it has none.
    virtual KSynchronizer* GetWindowLock() { return nullptr; }

    // ---- for hosts that pump the editor from their own loop
    // [user-interface] The descriptors a host's run loop watches for the window system (its
    // display connection, its wake-up descriptor): up to `capacity` of them into `fds`; answers
    // how many. None by default.
    virtual int32_t GetEventDescriptors(int* /*fds*/, int32_t /*capacity*/) { return 0; }
    // [user-interface] Handles what is pending without waiting: display events, queued messages,
    // due timers, then the queued events. Nothing by default.
    virtual void PumpEvents() {}
    // [user-interface] The editor's root window computes the minimal sizes of its tree; nothing by
    // default.
    virtual void ComputeMinimalSizes(void* /*window*/) {}
    // [user-interface] The editor's root window repaints whole; nothing by default.
    virtual void InvalidateWindow(void* /*window*/) {}

    // [user-interface] A key the host forwards to the editor's root window: kind 13 key down or 14
    // key up with a virtual-key code, or 15 a character with its UTF-16 unit; true when a control
    // used it. None is used by default.
    virtual bool DeliverKeyEvent(void* /*window*/, int32_t /*kind*/, int32_t /*code*/) { return false; }
};

// The window system the plug-ins use when they have none of their own; null until
// the window subsystem (or a test) installs one. Returns the previous one.
KAudioPluginEditorHost* KGetAudioPluginEditorHost();
KAudioPluginEditorHost* KSetAudioPluginEditorHost(KAudioPluginEditorHost* host);

// The framework-wide tablet-mode switch (off at load).
bool KGetTabletMode();
void KSetTabletMode(bool on);
