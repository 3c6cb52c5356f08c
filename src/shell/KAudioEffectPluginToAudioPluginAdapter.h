// KAudioEffectPluginToAudioPluginAdapter: the host-facing plug-in object of an audio effect.
// The effect lives behind its interface function and knows nothing of hosts; the adapter loads
// it through a KPluginSystem, turns its descriptors into host parameters (plus the two
// preset-trigger parameters), runs it per sub-block with the editor's level meters fed around
// it, applies the output-gain correction, randomises settings and tears it down in order.
//
// The multiparameters, MIDI controllers, active presets and the full state document are built
// on top of this class by the product host; they reach it through the virtual hooks marked
// "seam" below, which do nothing here.
//
// Lock order, without exception: settingsLock -> editorLock -> processingLock -> effect lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/KEvent.h"
#include "core/KString.h"
#include "plugin/KAudioPlugin.h"
#include "plugin/KParameter.h"
#include "plugin/KParameterInfo.h"
#include "plugin/KPlugin.h"
#include "plugin/KPluginSystem.h"
#include "plugin/KProcessState.h"
#include "presets/KPresetManager.h"
#include "shell/KPluginHostObject.h"

class KXMLStorage;
class KXMLItem;
class KControl;
class KMultiParameterSet;
class KMIDIControllers;
class KBitmap;
class KCaptionButton;
class KScroller;
struct KOnClickParams;

// One level meter of the editor's meter group (input, sidechain, output, gain reduction). The
// meter controls keep their own values; these calls come from the audio thread while the group
// is bound, from InitProcessing for set-up and from the user-interface thread for the layout.
class KAdapterMeter
{
public:
    virtual ~KAdapterMeter();
    // [any thread & editor and processing locks held] Set-up from InitProcessing.
    virtual void SetVisibleChannels(int32_t count) = 0;
    virtual void SetSampleRate(double rate) = 0;
    virtual void ResetHeldValues() = 0;
    // [user-interface] Shows the bars of the channels in use, hides the others.
    virtual void ShowChannels(int32_t used) = 0;
    // [audio & processing lock held] The block's levels.
    virtual void TakePeak(int32_t position, double value, int32_t sampleCount) = 0;
    virtual void TakeSamples(int32_t position, const float* samples, int32_t sampleCount) = 0;
    virtual void RefreshValues() = 0;
};

// The meters panel that the editor binds to the adapter's meter group.
class KAdapterMeterPanel
{
public:
    enum Meter : int32_t
    {
        Input = 0,
        Sidechain = 1,
        Output = 2,
        GainReduction = 3,
        MeterCount = 4,
    };
    virtual ~KAdapterMeterPanel();
    // [any thread] Null for a meter the panel does not show.
    virtual KAdapterMeter* GetMeter(int32_t which) = 0;
    // [any thread] Asks for a repaint; blocks call it too, so it must not wait.
    virtual void Invalidate() {}
    // [user-interface]
    virtual void Relayout() {}
    // [user-interface] The periodic refresh of the bars and readouts (the adapter's ProcessUpdate).
    virtual void RefreshFromEditor() {}
};

class KAudioEffectPluginToAudioPluginAdapter;

// The plug-in as the owner of its presets: a refused load counts as not applied, and a new
// preset asks for its name first (unless the name is kept).
template <>
struct KPresetOwnerTraits<KAudioEffectPluginToAudioPluginAdapter>
{
    static constexpr bool LoadCounts = true;
    static bool Load(KAudioEffectPluginToAudioPluginAdapter& owner, KXMLItem& preset, KObject* control);
    static bool Store(KAudioEffectPluginToAudioPluginAdapter& owner, KXMLItem& preset, int32_t count, KObject* control,
                      bool keepName);
};

// The record of a posted preset step.
struct KPresetStepParams : KOnNotifyParams
{
    int32_t step = 0;
};

class KAudioEffectPluginToAudioPluginAdapter : public KEventTarget, public KAudioPlugin
{
public:
    static constexpr int32_t StateVersion = 0x70A00;
    static constexpr int32_t DefaultMaxLFOBlockSize = 32;
    // Flag bytes of the trigger descriptors: 0x61 without the randomisable bit, 0x05, 0x04.
    static constexpr uint32_t TriggerFlags = 0x21u | (0x05u << 8) | (0x04u << 16);
    static constexpr int32_t TriggerFlagWord = 73;

    class PluginParametersExt;  // the editor's parameter panel (shell/KPluginParametersExt.h)

    KAudioEffectPluginToAudioPluginAdapter();
    // Editor first, then the update thread and the host parameters, then the effect.
    ~KAudioEffectPluginToAudioPluginAdapter() override;
    KAudioEffectPluginToAudioPluginAdapter(const KAudioEffectPluginToAudioPluginAdapter&) = delete;
    KAudioEffectPluginToAudioPluginAdapter& operator=(const KAudioEffectPluginToAudioPluginAdapter&) = delete;

    // [host set-up] Loads the effect and builds the plug-in around it. Raises KException "Error
    // creating plugin." when the effect cannot be made (nothing of it is kept then); every later
    // failure of the set-up is swallowed and leaves a working instance.
    void Initialize(const KString& productName, const KString& makerName, KPluginInterfaceFunction interfaceFunction,
                    int32_t editorWidth, int32_t editorHeight);

    // ------------------------------------------------------------ own operations
    virtual void CreateParameters();
    // [any thread & editor and processing locks held] The part of InitProcessing under its locks.
    virtual void InitProcessing_LockedPart();
    // [any thread] The part of InitProcessing after its locks are given back: nothing in the product,
    // whose set-up all needs the locks; an effect shell with slow set-up of its own would put it here.
    virtual void InitProcessing_UnlockedPart() {}
    // [user-interface]
    virtual void InitProcessingGUI(KOnNotifyParams* params = nullptr);
    virtual void UpdateMaximalBlockSize();
    // [audio & processing lock held] The output side of a sub-block: output and gain-reduction
    // meters.
    virtual void FinishProcessing(float** outputs, int32_t sampleCount);
    // [any thread] Store mode writes the effect's settings, then the standard settings, into the
    // context's item under the settings lock. Load mode reads them under all three locks, also the
    // standard settings when the effect's part raised, then re-initialises the processing
    // whatever happened (the effect's failure still reaches the caller) and updates the editor.
    virtual void StoreSettings(KXMLStorage& context);
    // The preset's name: "name", "Unnamed preset" when empty; false without the attribute.
    virtual bool GetPresetName(const KXMLItem& preset, KString& name);
    // [any thread] The settings into the element (the window layer asks for the name first).
    virtual bool StorePreset(KXMLItem& preset);
    // [any thread] StoreSettings in load mode, then every parameter to the host.
    virtual bool LoadPreset(KXMLItem& preset);
    // [any thread & editor and processing locks held] The meters follow the processed channels.
    virtual void InitProcessingActivePresets_LockedPart();
    // [user-interface]
    virtual void InitProcessingActivePresets();
    // [any thread] Randomises every host parameter by amount under the three locks.
    virtual void GenerateRandomSettings(double amount);
    // [any thread] A random preset from the randomiser presets, under the three locks; the number
    // of presets used.
    virtual int32_t GenerateRandomSettingsSmart();

    // ------------------------------------------------------------ the AGC switch of the settings
    // gainCompensationRequested is written under the settings and the processing locks (a state
    // load holds the settings lock) and read under either; an editor shows a copy of its own.
    // [any thread] The switch, read under the processing lock.
    bool IsGainCompensationRequested()
    {
        KScopedLock processing(processingLock);
        return gainCompensationRequested;
    }
    // [any thread] Switches the AGC under the settings, editor and processing locks and
    // re-initialises the processing; then GainCompensationChanged.
    void RequestGainCompensation(bool on)
    {
        {
            KScopedLock settings(settingsLock);
            KScopedLock editing(editorLock);
            KScopedLock processing(processingLock);
            gainCompensationRequested = on;
            InitProcessing();
        }
        GainCompensationChanged();
    }
    // [any thread] The switch changed (a load, a command): an editor showing it refreshes its copy
    // on the user-interface thread.
    virtual void GainCompensationChanged() {}

    // ------------------------------------------------------------ KAudioPlugin overrides
    // [audio & processing lock held | user-interface] The effect recomputes from its parameters.
    void ParametersChanged() override;
    // [any thread] The whole state; StoreSettings takes the locks.
    void Store(KXMLStorage& context) override;
    // [any thread] The channel counts, at least 1 each.
    int32_t GetProcessedInputChannels() override;
    int32_t GetProcessedOutputChannels() override;
    int32_t GetInputChannels() override;
    int32_t GetOutputChannels() override;
    // [any thread] Capped by the effect's maximal bus count.
    int32_t GetInputGroupCount() override;
    void RefreshEditor() override;
    // [any thread] Takes the settings lock (unless that would invert the order), the editor lock
    // and the processing lock.
    void InitProcessing() override;
    // [any thread] The effect's latency and tail.
    int32_t GetProcessingLatency() override;
    int32_t GetTailLength() override;
    // [audio & processing lock held] One sub-block through the effect, meters around it.
    void Process(float** inputs, float** outputs, int32_t sampleCount) override;
    // [user-interface]
    void ProcessUpdate() override;
    // [audio & processing lock held] The sub-block limits for this block.
    void BeforeProcessBlock(float** inputs, float** outputs, int32_t sampleCount, bool replacing) override;
    // [audio & processing lock held] Meters refresh.
    void AfterProcessBlock(float** inputs, float** outputs, int32_t sampleCount, bool replacing) override;
    // [audio & processing lock held] The trigger parameters.
    void PrepareForProcessingOnce(float** inputs, float** outputs, int32_t sampleCount) override;
    // [user-interface] ApplyOutputGain with *gain.
    bool ApplyOutputGainCompensation(double* gain) override;
    // [user-interface & editor lock held] The meters are unbound before the controls go.
    void DestroyEditorContents() override;
    // [user-interface]
    void SetEditorOpen(bool open) override;
    // [any thread] To the host, then to the multiparameters that learn.
    void SendAutomationToHost(int32_t index, double value) override;

    // ------------------------------------------------------------ used by other parts
    // [user-interface] Adds 20 log10(factor) dB to the effect's main output gain under the
    // processing lock; false when the effect has none or the factor is not a finite number above 0.
    bool ApplyOutputGain(double factor);
    // [audio & processing lock held] The input side of a sub-block: transport, multiparameters,
    // input meters.
    void PrepareForProcessing(float** inputs, int32_t sampleCount);
    // [audio] channel counted from 1; value 0..1.
    void ProcessPresetTriggerController(int32_t channel, int32_t controller, double value);
    // [any thread] Posts the step to the user-interface thread, or keeps it for the next
    // ProcessUpdate or host block.
    void RequestPresetStep(int32_t step);
    // [user-interface] Applies a step kept while no window system existed; true when one ran.
    bool ApplyPendingPresetStep();
    // [audio] Runs the block like ProcessBlock. A kept preset step waits for ProcessUpdate: the
    // presets file is never read on the audio thread.
    void ProcessHostBlock(float** inputs, float** outputs, int32_t sampleCount, bool replacing) override;
    void CreateAdditionalParameters();
    // The automation protection (0..4: 2048, 256, 32, 8, 1 samples) sets the maximal LFO block
    // size, which bounds the sub-blocks while parameters move; another choice changes nothing.
    void SetAutomationProtection(int32_t choice);
    // The choice of the current size; -1 when it is none of the five.
    int32_t GetAutomationProtection() const;
    // Stops the update thread, then deletes the host parameters, last first.
    void ClearAutomationAdapters();

    // ------------------------------------------------------------ the settings clipboard
    // The element and the clipboard format of copied settings.
    static constexpr const char* ClipboardSettingsName = "KAudioPluginSettings";
    // The most bytes of clipboard data a paste reads as settings.
    static constexpr int32_t MaxPastedSettingsBytes = 4 << 20;
    // [user-interface] The current settings (StoreSettings) as an element "KAudioPluginSettings"
    // on the clipboard under the format of that name. A failure is swallowed: false.
    bool CopySettingsToClipboard();
    // [user-interface] Loads the settings the clipboard holds under "KAudioPluginSettings" and
    // sends every parameter to the host. Only one complete element "KAudioPluginSettings" of at
    // most MaxPastedSettingsBytes is taken; anything else (no data, another format, damaged or
    // oversized data, another root) changes nothing, and a load that fails part-way puts the
    // settings from before the paste back. False then, with the reason in *failure (may be
    // null); no message is shown here.
    bool PasteSettingsFromClipboard(KString* failure = nullptr);

    // [user-interface] Binds or (null) unbinds the editor's meters panel. Unbinding waits for a
    // running block, so the panel can be deleted right after.
    void BindMeterPanel(KAdapterMeterPanel* panel);
    // [any thread]
    KAdapterMeterPanel* GetMeterPanel() const { return meterPanel_.load(std::memory_order_acquire); }

    // ------------------------------------------------------------ seams for the product host
    // [host set-up] The effect host's notifications (parameter set changed and the like), and the
    // multiparameters of GetMultiParameterSet made the editor's kind (before their host parameters).
    virtual void AttachToEffectHost();
    // [any thread & settings lock held] The parts of a settings element that follow the effect's
    // nodes (MIDI controllers, multiparameters, active presets, preset index), both directions.
    // Runs under the locks StoreSettings holds, before a load re-initialises the processing.
    virtual void StoreStandardSettings(KXMLStorage& /*context*/) {}
    virtual void CreateMultiParameterParameters() {}
    virtual void CreateMIDIControllerParameters() {}
    // The active-presets file; applyFirst when no default settings were loaded.
    virtual void LoadActivePresets(bool applyFirst) { LoadActivePresetsFile(applyFirst); }
    // [audio & processing lock held] Synchronises the switching multiparameters; true when one
    // of them switches.
    virtual bool SyncSwitchingMultiParameters() { return false; }
    // [audio & processing lock held] The moving multiparameters by one sub-block.
    virtual void AdvanceMultiParameters(int32_t /*sampleCount*/) {}
    // [any thread & editor and processing locks held]
    virtual void SetMultiParametersSampleRate(double /*rate*/) {}
    // [any thread] A value sent to the host, offered to the multiparameters that learn.
    virtual void LearnParameter(int32_t /*index*/, double /*value*/) {}
    // [user-interface] Closing the editor: the multiparameter and MIDI settings windows go.
    virtual void CloseEditorWindows();
    // [user-interface] Applies the preset at current + step of the presets file through the
    // preset manager, wrapping; true when the file holds a preset.
    virtual bool StepPreset(int32_t step);
    // [user-interface & settings, editor and processing locks held] Random settings mixed from
    // the presets file (Randomize of the preset manager); 0 when none were applied, else the
    // number of presets that were candidates (squared for the "Randomizer Multi" folder).
    virtual int32_t RandomizeFromPresets();

    // ------------------------------------------------------------ the editor frame
    // [user-interface & editor lock held] The editor's standard contents (the frame's CreateEditor):
    // caption with the preset bar, "Bypass" and "Panic", the active-presets pages, "UserControls",
    // the parameter panel and the multiparameter strip. Guarded: a partial editor stays as built.
    void CreateEditorContents() override;
    // [user-interface] The caption, preset bar and caption buttons; the container the contents go
    // into (the active-presets editor page, or the editor window).
    KControl* BuildEditorFrame();
    // [user-interface] The four multiparameter buttons in parent ("MultiParameters").
    void CreateMultiParameterStrip(KControl* parent);
    // [user-interface] Rebuilds the named-multiparameter page in "Editors".
    void BuildActivePresetControls();
    // [user-interface] Shows the page or the full editor by the edit mode.
    void ApplyEditMode();
    void OnEditButton(KOnClickParams* params);             // [user-interface]
    void OnActivePresetSelected(KOnNotifyParams* params);  // [user-interface]
    void OnBypassButton(KOnClickParams* params);           // [user-interface]
    void OnPanicButton(KOnClickParams* params);            // [user-interface]
    void OnMultiParameterSwitch(KOnClickParams* params);   // [user-interface]
    // [user-interface] A strip tracker or page knob wrote its multiparameter's value.
    void OnMultiParameterControlChanged(KOnNotifyParams* params);
    // [user-interface] A drag of a strip tracker or page knob began or ended: the host's edits of
    // its multiparameter's value parameter are bracketed as one gesture.
    void OnMultiParameterEditBegin(KOnNotifyParams* params);
    void OnMultiParameterEditEnd(KOnNotifyParams* params);
    // [user-interface] The strip's captions and visible controls, then every multiparameter's
    // controls; nothing before the strip exists.
    void BuildMultiParameterPanel();
    // [user-interface] True while this thread loads a state into the adapter under its locks: the
    // strip is then rebuilt once the locks are released (its controls take the window's lock, which
    // painting holds while it reads values under the processing lock), and the caller does nothing.
    bool DeferMultiParameterPanel() const;
    // [user-interface] One multiparameter's strip and page controls follow its value and switch.
    void UpdateMultiParameterControls(int32_t index);
    // The multiparameters the editor shows; none in the plain shell.
    virtual KMultiParameterSet* GetMultiParameterSet() { return nullptr; }

    // The editor's controls of one multiparameter (null while they do not exist).
    struct MultiParameterControls
    {
        KControl* button = nullptr;        // the strip's button
        KControl* tracker = nullptr;       // the strip's "value" tracker
        KControl* switchButton = nullptr;  // the strip's "switch" button
        KControl* pageKnob = nullptr;      // the named-multiparameter page's knob
        KControl* pageSwitch = nullptr;    // the page's switch button
    };
    MultiParameterControls multiParameterControls[4];
    bool multiParameterStripBuilt = false;

    // ------------------------------------------------------------ editor frame: own members
    // The multiparameter index a strip or page control carries under tag 0, or -1.
    static constexpr int32_t MultiParameterTag = 0;
    static int32_t MultiParameterIndexOf(const KObject* control);
    static void SetMultiParameterIndex(KControl* control, int32_t index);
    // [user-interface & editor lock held] Forgets every control of the frame (the contents are
    // going); the meters are unbound by the caller first.
    void ForgetEditorFrameControls();
    // The click handlers as the controls call them.
    void OnBypassCaptionButton(KOnItemParams<KCaptionButton*>* params);  // [user-interface]
    void OnPanicCaptionButton(KOnItemParams<KCaptionButton*>* params);   // [user-interface]
    void OnEditCaptionButton(KOnItemParams<KCaptionButton*>* params);    // [user-interface]
    void OnStripButton(KOnClickParams* params);                          // [user-interface]
    void OnStripRightClick(KOnClickParams* params);                      // [user-interface]
    void OnStripMenuButton(KOnClickParams* params);                      // [user-interface]

    KControl* editorContentRoot = nullptr;           // the editor window the frame fills
    KControl* userControlsPanel = nullptr;           // "UserControls"
    PluginParametersExt* parametersPanel = nullptr;  // "MainPluginParameters"
    KCaptionButton* bypassButton = nullptr;
    KCaptionButton* panicButton = nullptr;
    // [user-interface] Lays the editor window out again (after an applied preset, a new page).
    void RelayoutEditorWindow();
    // What the preset manager re-lays out after an applied preset: the editor window.
    struct EditorLayoutTarget : KPresetLayoutTarget
    {
        KAudioEffectPluginToAudioPluginAdapter* owner = nullptr;
        void UpdateLayout() override;
    } editorLayoutTarget;

    // ------------------------------------------------------------ active presets
    // One entry of the active-presets file: its shown name (prefix + "Name") and its settings
    // (hexadecimal digits of a settings element, plain or zlib-compressed XML).
    struct ActivePreset
    {
        KString name;
        KString settings;
    };
    // The file is outside input: more entries, a longer file or a longer settings text than
    // these are not read.
    static constexpr int32_t MaxActivePresets = 1024;
    static constexpr int64_t MaxActivePresetsFileBytes = int64_t(16) << 20;
    static constexpr int32_t MaxActivePresetSettingsDigits = 8 << 20;
    // The file "<product>presets.active" in the user's maker folder.
    KString GetActivePresetsFilePath() const;
    // [host set-up] Appends the file's entries (the seam LoadActivePresets runs this); with
    // applyFirst the first entry is applied and the edit mode is off.
    void LoadActivePresetsFile(bool applyFirst);
    // [user-interface | host set-up] Applies the current entry; an index outside the list, or a
    // settings text that cannot be read, changes nothing.
    void LoadActivePreset();
    // [user-interface] The two pages in the editor window, or null without entries.
    KControl* CreateActivePresetsArea();
    // [any thread & settings lock held] After a state load: an index outside a non-empty list
    // becomes 0.
    void ValidateActivePresetIndex();
    // [user-interface] The selector shows the current entry (after a state load or a built page)
    // and its list scrolls so that the entry is in view.
    void ShowActivePresetSelection();
    // [user-interface] Prepares the MIDI controller rows of the named multiparameters after an
    // entry was applied (the product host's).
    virtual void AssignMultiParameterControllers() {}

    std::vector<ActivePreset> activePresets;
    bool activePresetsEdit = false;  // "Edit" of the state: the full editor shows
    bool appliedEditMode = false;
    // [any thread] Set by every settings load: the pages show another edit mode or other named
    // multiparameters, and the editor's next set-up on its thread applies them (ApplyEditMode).
    std::atomic<bool> activePresetsPagesStale{false};
    int32_t currentActivePreset = 0;              // "CurrentActivePreset" of the state
    int32_t activePresetSelection = 0;            // the selector's index (inside the list)
    KControl* activePresetsPage = nullptr;        // "ActivePresets"
    KControl* activePresetsEditorPage = nullptr;  // "ActivePresetsEditor"
    KControl* activePresetsSelector = nullptr;    // "Selector"
    KControl* activePresetsEditors = nullptr;     // "Editors"
    KControl* activePresetsImageBg = nullptr;     // "ImageBg"
    KControl* activePresetsImage = nullptr;       // "Image"
    KControl* activePresetsMeters = nullptr;      // "Meters"
    KCaptionButton* editCaptionButton = nullptr;  // "EditButton"
    KBitmap* frameBitmap = nullptr;               // the page's picture (none in the product)
    // "SelectorScroller": the list of entries scrolls when they are taller than the page.
    KScroller* activePresetsSelectorScroller = nullptr;

    // ------------------------------------------------------------ multiparameter editing
    // [user-interface] A click on multiparameter index's strip button: stops its learning, or
    // opens (replaces) its editor window.
    void OpenMultiParameterEditor(int32_t index);
    // [user-interface] Closes and deletes multiparameter index's editor window.
    void CloseMultiParameterEditor(int32_t index);
    // [any thread] A state read: the four multiparameter editor windows are closed and deleted on
    // the user-interface thread (posted).
    void PostCloseMultiParameterEditors();
    // [host set-up] After the multiparameters' host parameters were made: a host change of a
    // value refreshes its strip controls and editor highlight, a change of any other of them makes
    // the open editor windows re-read their controls (both on the user-interface thread).
    void FollowMultiParameterParameters();
    void OnMultiParameterValueChanged(KOnNotifyParams* params);    // [user-interface]
    void OnMultiParameterSettingChanged(KOnNotifyParams* params);  // [user-interface]
    // [user-interface] The learn menu of multiparameter index at the anchor (while it learns: stops
    // learning, no menu).
    void ShowLearnMenu(int32_t index, KControl* anchor);
    // [user-interface] The modal parameter selector over parent; the chosen parameter index, or -1.
    // Raises KException "Unknown item to set." when no parameter has the index current.
    int32_t ShowParameterSelector(KControl* parent, int32_t current);
    class MultiParameterEditor;  // shell/KAudioEffectPluginToAudioPluginAdapterMultiParameterEditor.h
    // Makes the editor window of multiparameter index (the multiparameter editor installs it);
    // null makes none. The window belongs to the multiparameter's editor slot.
    using MultiParameterEditorFactory = KControl* (*)(KAudioEffectPluginToAudioPluginAdapter& adapter, int32_t index);
    // [host set-up] Installs the factory (null: strip clicks open no window); the previous one is
    // returned.
    static MultiParameterEditorFactory SetMultiParameterEditorFactory(MultiParameterEditorFactory factory);
    // [user-interface] The editor window of multiparameter index while it is open, else null.
    KControl* GetOpenMultiParameterEditor(int32_t index);
    // [user-interface] Moves multiparameter index to position (0..3) through their stored form; the
    // ones between shift by one. The host parameters stay in place: each drives whichever
    // multiparameter holds its position. Then the strip is rebuilt.
    void ReorderMultiParameter(int32_t index, int32_t position);
    // [user-interface] The "MIDI settings" window (shell/KAudioEffectPluginToAudioPluginAdapterControllerEditor.h):
    // opens it, or brings the open one forward; row >= 0 selects that controller row and learn arms
    // its Learn.
    class ControllerEditor;
    void OpenControllerEditor(int32_t row, bool learn);
    // [user-interface] Deletes the MIDI settings window (the editor is going).
    void CloseControllerEditor();
    // The MIDI assignments the MIDI settings window edits; none in the plain shell (no window).
    virtual KMIDIControllers* GetMIDIControllers() { return nullptr; }
    // The MIDI settings window while it is open (null once the user closed it), and the window
    // the adapter owns until a new one replaces it or the editor goes.
    ControllerEditor* controllerEditor = nullptr;
    struct ControllerEditorSlot
    {
        ControllerEditor* window = nullptr;
        ~ControllerEditorSlot();
        void Reset();
    } ownedWindow;
    // [user-interface] The learn menu's "Attach MIDI controller": a free controller record for the
    // named parameter, armed for MIDI learn. Raises KException when none is free; nothing in the
    // plain shell, which has no controller tables.
    virtual void AttachMIDIController(const KString& /*parameterName*/) {}
    // [any thread & settings, editor and processing locks held] After the parameter set was
    // rebuilt: the multiparameter targets and the controller records find their parameters again
    // by name. Nothing in the plain shell.
    virtual void ValidateParameterReferences() {}
    // The effect host's notifications 1 to 4 (5 to 7 have no handler). Request 1 comes after every
    // filter recompute, from any thread and from inside blocks: it only marks the temporary host
    // parameters for the next rebuild. [user-interface, holding none of the plug-in's locks or all
    // three] Request 2, the parameter set changed: rebuilt under the settings, editor and
    // processing locks. Request 3: every host parameter binds to the editor again. Request 4 (any
    // thread): the channel layout changed. 1 to 3 act only once the host parameters exist and
    // while the effect rebuilds its parameter set.
    void OnTemporaryParametersChanged();
    void OnParameterSetChanged();
    void OnEditorParametersChanged();
    void OnChannelLayoutChanged();
    // Request 1 came since the last rebuild.
    std::atomic<bool> temporaryParametersStale{false};

    // ------------------------------------------------------------ fields
    KEvent<KOnNotifyParams> guiInitialisationEvent;
    KEvent<KPresetStepParams> presetStepEvent;
    KObject* parameterPanel = nullptr;  // the editor's parameter panel
    KParameterFactory::IndexMap parameterIndex;
    int32_t effectEditorMode = 0;
    KTransportInfo transport;
    bool transportWantedByEffect = false;
    int32_t effectMaxBlockLength = 0;
    bool switchingMultiParameter = false;
    int32_t maxLFOBlockSize = DefaultMaxLFOBlockSize;
    int32_t heldNotes = 0;
    bool parameterRebuild = false;
    bool gainReductionMeter = false;

    struct PresetTriggerController
    {
        bool enabled = false;
        int32_t controller = 0;
        int32_t channel = 0;  // 0: any
        double lastValue = 0.5;
    } presetTrigger;
    KParameterInfo previousPresetTrigger;
    KParameterInfo nextPresetTrigger;
    std::atomic<int32_t> pendingPresetStep{0};
    int32_t currentPresetIndex = 0;

    // Meter group geometry.
    int32_t meterVisibleCount = 8;
    int32_t meterChannelCount = 8;
    int32_t meterFirstShown = 0;
    double meterSampleRate = 0.0;

    // Shared with the effect; its version is 0x70A00 after construction.
    KProcessState processState;
    int32_t stateVersion = StateVersion;
    bool channelModeFlag = false;
    std::atomic<bool> editorOpenFlag{true};

    KEditorSize defaultEditorSize;
    KPluginSystem pluginSystem;  // outlives the host it loaded
    KAudioEffectPluginHost* effectHost = nullptr;
    KAudioEffectPlugin* effect = nullptr;
    KEffectInformation effectInformation;
    KPresetManagerT<KAudioEffectPluginToAudioPluginAdapter> presetManager;

    // The parameters-changed flag: set after random settings.
    std::atomic<bool> parametersChangedFlag{false};

protected:
    // [user-interface] The handlers of the posted preset step and GUI initialisation.
    void OnPresetStep(KPresetStepParams* params);
    void OnGuiInitialisation(KOnNotifyParams* params) { InitProcessingGUI(params); }

private:
    KParameterInfo* FindOutputGainDescriptor();
    void CheckTrigger(KParameterInfo& trigger, int32_t step);
    // [any thread] Takes settingsLock unless the thread would invert the order doing so (a
    // runtime path that holds the editor and processing locks already and another thread holds
    // settings). True when it took it: the caller gives it back.
    bool LockSettingsForInit();

    std::atomic<KAdapterMeterPanel*> meterPanel_{nullptr};
};
