// KKelvaneAudioEffectPlugin: the product host, the plug-in object both host roads (VST 2.4 and
// VST3) build through KCreateProductHost. On top of the effect shell it keeps what belongs to
// this product: the oversampling and automatic-gain-compensation settings of the state, the
// eight settings slots A to H, the MIDI controller tables and the four multiparameters.
//
// Host parameters, in index order (the registry sorts them by their order word, stable): the
// effect's and the four multiparameter values (0), the multiparameters' first targets and switch
// times (3), their edit copies (71), then the 256 MIDI record values and the two preset triggers
// (73).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/KEvent.h"
#include "core/KString.h"
#include "io/KXMLItem.h"
#include "plugin/KAudioPlugin.h"
#include "plugin/KPlugin.h"
#include "plugin/KPluginSystem.h"
#include "plugin/KUnitValues.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapter.h"
#include "shell/KMIDIControllers.h"
#include "shell/KMultiParameter.h"
#include "shell/KMultiParameterHostParameters.h"
#include "shell/KPluginStateDocument.h"
#include "shell/KSettingsSlots.h"
#include "ui/controls/KParameterControlBinding.h"

class KXMLStorage;
class KControl;
class KProgressWindow;
class KSelector;
class KSwitcher;
class KCaptionButton;
class KButton;
class KMenu;
template <class T>
struct KOnItemParams;
class KKelvaneAudioEffectPlugin;
struct KOnClickParams;
struct KSubmissionOptions;

// The gain levelling batch: what became of the presets it went through.
struct KPresetLevellingResult
{
    int32_t count = 0;    // presets in the file when the batch started
    int32_t stored = 0;   // levelled and stored back
    int32_t skipped = 0;  // left as they were: the measured gain was no finite factor above 0
    bool cancelled = false;
    bool failed = false;  // a KException ended the batch (shown in the error dialog)
};

// [user-interface] What the batch does while the host plays each preset through the AGC meter:
// waits the milliseconds (the progress window, when there is one, kept responsive), then answers
// the gain factor the meter measured. The system's pause unless a test installs its own.
using KPresetLevellingWait = double (*)(KKelvaneAudioEffectPlugin& plugin, KProgressWindow* progress,
                                        uint32_t milliseconds);

// The shell the product host is built on.
using KProductHostShell = KAudioEffectPluginToAudioPluginAdapter;

// The multiparameters' view of the product host: the plug-in's parameters, and the value's
// host parameter re-sending its values.
class KProductMultiParameterHost : public KAudioPluginMultiParameterHost
{
public:
    using KAudioPluginMultiParameterHost::KAudioPluginMultiParameterHost;
    void SendAllAutomation(int32_t multiParameter) override;

    KMultiParameterSet* set = nullptr;
};

class KKelvaneAudioEffectPlugin : public KProductHostShell,
                                  public KSettingsSlotsOwner,
                                  public KStandardSettingsHooks,
                                  public KMIDIControllerHost,
                                  public KMultiParameterAutomationSink
{
public:
    static constexpr int32_t MinUpsampling = 1;
    static constexpr int32_t MaxUpsampling = 4;

    KKelvaneAudioEffectPlugin();
    ~KKelvaneAudioEffectPlugin() override;
    KKelvaneAudioEffectPlugin(const KKelvaneAudioEffectPlugin&) = delete;
    KKelvaneAudioEffectPlugin& operator=(const KKelvaneAudioEffectPlugin&) = delete;

    // [host set-up] The shell's set-up, then every settings slot holds the state it starts with
    // (after the user's default settings). Raises KException "Error creating plugin." when the
    // effect cannot be made.
    void Initialize(const KString& productName, const KString& makerName, KPluginInterfaceFunction interfaceFunction,
                    int32_t editorWidth, int32_t editorHeight);

    // [any thread] The whole state: oversampling, AGC and the slots, then the shell's nodes and
    // the settings; the settings part takes the locks.
    void Store(KXMLStorage& context) override;
    // [any thread & settings lock held] The shell's part of every settings element (preset, slot,
    // state) after the effect's nodes: MIDI controllers, multiparameters, active-preset state,
    // current preset index.
    void StoreStandardSettings(KXMLStorage& context) override;

    // [any thread] Applies the upsampling value and the high-quality switch to the runtime, under
    // the settings, editor and processing locks.
    void UpdateUpsamplingFactor();

    // [user-interface] Switches to the requested slot (nothing when it is current) and tells the
    // host.
    void OnChangePreset();
    // [audio] A MIDI program selects slot program modulo 8 while the editor exists. Only the slot
    // crosses threads (pendingProgramSlot, the last program wins); the user-interface thread
    // selects it and switches. The audio thread touches no slot field.
    bool ProcessProgramChange(int32_t sampleOffset, double time, int32_t channel, int32_t program) override;

    // [user-interface] The window manager with the product's textured style, chosen in "Style.cfg"
    // (its defaults when the file is missing or damaged); a style file that fails is reported and
    // the built-in pack serves. False, with the system warning, when no window manager can be made.
    bool InitializeKWindows() override;
    // [user-interface & editor lock held] The editor: the shell's frame and the product's header
    // (BuildEditorHeader) in the window the library's own window system made, sized to the default
    // editor size; a stored size applies after it.
    void CreateEditorContents() override;
    // [user-interface & editor lock held] Forgets the header's controls and the channel-mode menu,
    // unbinds the controls (ending their open gestures), then the shell's part.
    void DestroyEditorContents() override;
    // [user-interface] The host closed the editor: besides the shell's windows, the settings
    // window, the equalizer's band window and the plug-in's preset window close with it (a rebuild
    // of an open editor keeps them).
    void CloseEditorWindows() override;

    // ---- MIDI: the base processing first, then the controller tables.
    // [audio]
    bool ProcessMIDIController(int32_t sampleOffset, double time, int32_t channel, int32_t controller,
                               double value) override;
    bool ProcessAftertouch(int32_t sampleOffset, double time, int32_t channel, int32_t note, double value) override;
    bool ProcessPitchBend(int32_t sampleOffset, double time, int32_t channel, double value) override;
    bool ProcessNote(const KMIDINote& note) override;
    // ---- KMIDIControllerHost
    // [audio] From the controller tables' handlers.
    void PresetTriggerController(int32_t channel, int32_t number, double value) override;
    void PresetTriggerVelocity(int32_t channel, bool noteOn) override;
    // [any thread]
    bool HasWindowSystem() override { return IsWindowSystemAvailable(); }
    // [user-interface] Prepares controller rows for the named multiparameters; run after an
    // active preset was loaded.
    void AssignMultiParameterControllers() override;
    // After the plug-in's parameter set changed: the multiparameter targets and the controller
    // records find their parameters again by name.
    void ValidateParameterReferences() override;

    // ---- automatic gain compensation (the editor header's "SetAGC" button)
    static constexpr double LevellingMeasuringTime = 3.0;        // seconds of the AGC window
    static constexpr uint32_t LevellingWaitMilliseconds = 5000;  // per preset
    // [user-interface] The click handler of "SetAGC": with Ctrl, Alt and Shift all held the
    // levelling batch over the presets file, otherwise ComputeOptimalOutputGain. The modifiers are
    // read when the handler runs.
    void OnSetAGC(KOnClickParams* params);
    // [user-interface] The normal "Set": with the AGC on, the measured gain is applied at once;
    // otherwise the AGC is switched on, measures under a progress window, the gain is applied and
    // the AGC switched off again. Raises what the job raises.
    void ComputeOptimalOutputGain(KControl* owner);
    // [user-interface] The levelling batch: AGC on with a 3-second window, then every preset of the
    // file applied, measured, corrected and stored back, under a cancellable progress window over
    // the owner. A preset whose measurement is not valid is skipped (the number is reported at the
    // end); a KException ends the batch in the error dialog. Failures before the loop are raised.
    KPresetLevellingResult LevelPresetGains(KControl* owner);
    // [user-interface] The gain factor the AGC meter measured last.
    double GetMeasuredGain() const { return gainCompensation.GetGain(); }
    // [any thread] Installs the batch's wait (null: the system's pause); the previous one is returned.
    static KPresetLevellingWait SetPresetLevellingWait(KPresetLevellingWait wait);

    // [any thread] Randomises the value of every named multiparameter by amount (0..1) and
    // applies it, under the settings, editor and processing locks; then processing starts again
    // from the new values.
    void GenerateRandomSettingsForMultiParameters(double amount);

    // ---- seams of the shell (each marked where the shell declares it)
    void CreateMultiParameterParameters() override;
    void CreateMIDIControllerParameters() override;
    bool SyncSwitchingMultiParameters() override;
    void AdvanceMultiParameters(int32_t sampleCount) override;
    void SetMultiParametersSampleRate(double rate) override;
    void LearnParameter(int32_t index, double value) override;
    void InitProcessing_LockedPart() override;
    // ---- KStandardSettingsHooks
    // [any thread & settings lock held]
    void StoreControllers(KXMLStorage& context) override;
    void StoreMultiParameters(KXMLStorage& context, KXMLItem& multiParameters) override;
    // ---- KMultiParameterAutomationSink
    // [any thread] The host set a multiparameter's value: its targets follow under the
    // processing lock.
    void OnMultiParameterAutomation(int32_t index) override;

    // The editor shows the product's four multiparameters.
    KMultiParameterSet* GetMultiParameterSet() override { return &multiParameters; }

    // ---- the learn menu's "Attach MIDI controller"
    // [user-interface] The controller tables bind a free record to the parameter, then the MIDI
    // settings window opens at its row with Learn lit; raises KException "Sorry, all controllers
    // are already in use.".
    void AttachMIDIController(const KString& parameterName) override
    {
        const int32_t row = midiControllers.AttachMIDIController(parameterName);
        // The window learns from the posted arrivals on the user-interface thread; the tables'
        // own one-shot learning would write the record from the audio thread.
        midiControllers.StopLearning();
        OpenControllerEditor(row, true);
    }
    KMIDIControllers* GetMIDIControllers() override { return &midiControllers; }

    // ---- the editor header (KKelvaneAudioEffectPluginEditor.cpp)
    class ABCDEditor;  // the A/B/C/D morph window (shell/KKelvaneAudioEffectPluginABCDEditor.h)
    // The settings window (shell/KKelvaneAudioEffectPluginSettingsWindow.h).
    class SettingsWindow;
    // [user-interface] The main menu's "Settings": a new settings window replaces the previous
    // one, RefreshEditorControl runs when it closes; owned by the editor window, which keeps
    // taking input meanwhile (no modal loop).
    // Nothing without an editor window; a window still running its exchange or its surround
    // window stays.
    void OpenSettingsWindow();
    // [user-interface] Deletes the settings window (a busy one hides and waits, see
    // SettingsWindow::IsBusy); its close no longer refreshes the editor. The editor's teardown
    // runs it before the editor's controls go.
    void CloseSettingsWindow();
    // The current settings window (owned; null when there is none), and those that had to wait
    // for their running handler when they went (owned; linked through nextRetired).
    struct SettingsWindowSlot
    {
        SettingsWindow* window = nullptr;
        SettingsWindow* retired = nullptr;
        void Reset();
        ~SettingsWindowSlot();
    } settingsWindow;
    // How OnPresetMorph runs the morph window over its owner: its modal result (1 accepted).
    // ShowModal unless a test installs its own.
    using MorphEditorRunner = int32_t (*)(ABCDEditor& window, KControl* owner);
    // [any thread] Installs the runner (null: ShowModal); the previous one is returned.
    static MorphEditorRunner SetMorphEditorRunner(MorphEditorRunner runner);
    // The text of the morph question ({0}: the slot letter).
    static const char* const MorphQuestion;

    // [user-interface & editor lock held] The shell's frame, then the online-exchange setting,
    // the title, help, the "ChannelMode" and "settings" caption buttons and the bottom strip.
    void BuildEditorHeader();
    // [user-interface] The "ChannelMode" caption button shows the current mode's short name.
    void RefreshEditorControl();
    // [user-interface] The channel-mode menu over the editor window (no modal loop).
    void OnChannelModeButton(KOnItemParams<KCaptionButton*>* params);
    // [user-interface] The menu closed: a chosen mode is applied, then RefreshEditorControl.
    void OnChannelModeChosen(KOnNotifyParams* params);
    // ---- the main menu (KKelvaneAudioEffectPluginMainMenu.cpp)
    // The commands of the main menu's rows.
    enum MainMenuCommand : int32_t
    {
        MenuMIDISettings = 0,
        MenuStyle = 1,
        MenuHome = 10,
        MenuContactSupport = 11,
        MenuMailSupport = 12,
        MenuTutorials = 13,
        MenuSubmitPreset = 14,
        MenuCheckForUpdates = 15,
        MenuSettings = 20,
        MenuSetDefaultSize = 21,
        MenuSetDefaultSettings = 22,
        MenuResetDefaultSize = 23,
        MenuEditorModeFirst = 30,  // 30 "Sliders", 31 "Knobs", 32 "Buttons"
        MenuEditorModeLast = 32,
    };
    // [user-interface] The "settings" caption button: the main menu "MixerModeMenu" over the
    // editor window (a new one replaces the previous one), no modal loop; the chosen row's command
    // runs once the menu has closed (ExecuteMainMenuCommand). A KException shows in the error
    // dialog.
    void BuildMainMenu(KOnItemParams<KCaptionButton*>* params);
    // [user-interface] Runs the command (any other identifier does nothing); a KException shows in
    // the error dialog over the editor window.
    void ExecuteMainMenuCommand(int32_t command);
    // [user-interface] Asks the maker's server for the newest version: the request runs on the
    // network worker under a progress window while the editor keeps handling its messages; then
    // the answer, the question that offers the download page, or the connection message.
    void CheckForUpdates();
    // [user-interface] The note form modally over the editor window, then the note posted to the
    // maker's server (on the network worker, as above) and the success or the error message.
    void ShowNoteForm();
    // [user-interface] The mail composer for the maker's support address.
    void MailSupport();
    // The longest version text an update check's reply may name.
    static constexpr int32_t MaxVersionLength = 64;
    // The most bytes of an update check's reply that are read.
    static constexpr int32_t MaxUpdateReplyBytes = 4096;
    // [any thread] The version line of an update check's reply as it may be shown: blanks trimmed,
    // 1 .. MaxVersionLength ASCII digits, letters and dots with at least one digit; anything else
    // gives an empty text (no usable version).
    static KString ReadableVersion(const std::string& line);
    // [host set-up] How the update check, the note form and the preset submission reach the
    // server from now on (the cancel flag is the network job's); the previous options are returned.
    static KSubmissionOptions SetMainMenuNetworkOptions(const KSubmissionOptions& options);
    // The last main menu (owned; a new one replaces it).
    std::unique_ptr<KMenu> mainMenu;
    // [user-interface] The "Morph" command: the current slot keeps the live state, the morph
    // window runs modally; accepted on A..D the user may move the result to E, anything else
    // brings the settings from before back.
    void OnPresetMorph(KOnClickParams* params);
    // [user-interface] The bottom strip's handlers.
    void OnUpsamplingChange(KOnNotifyParams* params);
    // The AGC button switches the copy it shows (its own state) and the click writes the
    // settings from it.
    void OnAGCChange(KOnClickParams* params);
    void OnSlotSelected(KOnNotifyParams* params);
    void OnSwitchBack(KOnClickParams* params);
    void OnCopySettings(KOnClickParams* params);
    // A paste that took nothing says why in the error dialog.
    void OnPasteSettings(KOnClickParams* params);
    // [user-interface] The editor window the header was built into; null without one.
    KControl* GetEditorWindowControl() const;

    // The header's controls (null while they do not exist; the editor owns them).
    KSelector* slotSelector = nullptr;
    KSwitcher* upsamplingSwitcher = nullptr;
    KCaptionButton* channelModeButton = nullptr;
    KButton* agcButton = nullptr;
    // The last channel-mode menu (owned; a new one replaces it).
    std::unique_ptr<KMenu> channelModeMenu;

    // The loaded effect (null before Initialize).
    KAudioEffectPlugin* GetEffect() const { return effect; }
    // The default editor size handed to Initialize: the contents' size before a stored one applies.
    KEditorSize GetInitialEditorSize() const override { return defaultEditorSize; }

    // ---- KSettingsSlotsOwner
    // [host set-up | user-interface] StoreSettings takes the locks.
    void StoreSlotSettings(KXMLItem& element, bool storing) override;
    // [user-interface]
    void SlotLoaded() override;
    // The shell's fields the state document keeps.
    KShellStateFields StateFields();

    // ---- fields
    KSettingsSlots settingsSlots;
    KShellStateSwitches shellSwitches;
    KValueInt upsampling;
    KEvent<KOnNotifyParams> slotSwitchEvent;
    KMIDIControllers midiControllers;
    KProductMultiParameterHost multiParameterHost;
    KMultiParameterSet multiParameters;
    // Editor controls bound to host parameters by name (unbound before the contents go).
    KParameterControlBindings editorBindings;

    // ---- MIDI program changes (the audio thread hands the slot to the user-interface thread)
    // On while the editor exists: set after its contents were built, off before they go.
    std::atomic<bool> programSelectsSlot{false};
    // The slot the last program asked for and the user-interface thread has not taken yet; -1 none.
    std::atomic<int32_t> pendingProgramSlot{-1};

    // ---- the AGC switch the strip shows
    // [any thread] Posts one refresh of the strip's AGC button (none while one is pending).
    void GainCompensationChanged() override;

private:
    // [user-interface] Takes the pending program's slot and selects it (in the slot selector when
    // the editor has one).
    void OnSlotSwitch(KOnNotifyParams*);
    // [user-interface] The main menu closed: a chosen command is posted, so that it runs outside
    // the menu's own handling (its dialogs and a rebuilt editor never run inside it).
    void OnMainMenuClosed(KOnNotifyParams* params);
    // [user-interface] The posted command runs.
    void OnMainMenuCommand(KOnNotifyParams* params);
    KEvent<KOnNotifyParams> mainMenuCommandEvent;
    int32_t pendingMainMenuCommand = -1;
    bool mainMenuCommandBound = false;
    // [user-interface] The AGC button shows the switch of the settings.
    void OnAGCRefresh(KOnNotifyParams*);
    std::atomic<bool> agcRefreshPending{false};
    KEvent<KOnNotifyParams> agcRefreshEvent;
};

// ---------------------------------------------------------------- shared by both host roads

// The product's names and the default editor size.
inline constexpr const char* KProductName = "KOrvanta";
// The version the update check compares the server's newest with.
inline constexpr const char* KProductVersion = "7.10";
inline constexpr const char* KMakerName = "Kelvane";
inline constexpr int32_t KDefaultEditorWidth = 560;
inline constexpr int32_t KDefaultEditorHeight = 560;

// [any thread] Builds one product host: makes sure the module exists, creates a
// KKelvaneAudioEffectPlugin and runs its Initialize with "KOrvanta", "Kelvane", the interface
// function and 560 x 560. One creation runs at a time. Answers its KAudioPlugin part (the caller
// owns it: delete it, or hand it to an adapter that owns it). Raises KException when the host
// cannot be made; nothing is left behind then.
KAudioPlugin* KCreateProductHost(KPluginInterfaceFunction interfaceFunction);
// The same with the equalizer effect's interface function.
KAudioPlugin* KCreateProductHost();

// Keeps the module alive while an instance of a road is being made: counts one provisional
// instance of the road (KAddModuleInstance, which also ensures the module) and takes it back when
// it goes (KRemoveModuleInstance). Hold it from before KCreateProductHost until the adapter has
// counted itself, so a host closing another instance on another thread meanwhile cannot release
// the module under the new one.
class KModuleInstanceHold
{
public:
    explicit KModuleInstanceHold(int32_t road);
    ~KModuleInstanceHold();
    KModuleInstanceHold(const KModuleInstanceHold&) = delete;
    KModuleInstanceHold& operator=(const KModuleInstanceHold&) = delete;

private:
    int32_t road_;
};
