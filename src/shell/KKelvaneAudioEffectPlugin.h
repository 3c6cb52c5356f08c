// KKelvaneAudioEffectPlugin: the product host, the plug-in object both host roads (VST 2.4 and
// VST3) build through KCreateProductHost. On top of the effect shell it keeps what belongs to
// this product: the oversampling and automatic-gain-compensation settings of the state, and the
// eight settings slots A to H.
#pragma once

#include <cstdint>

#include "core/KEvent.h"
#include "core/KString.h"
#include "io/KXmlElement.h"
#include "plugin/KAudioPlugin.h"
#include "plugin/KPlugin.h"
#include "plugin/KPluginSystem.h"
#include "plugin/KUnitValues.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapter.h"
#include "shell/KPluginStateDocument.h"
#include "shell/KSettingsSlots.h"

class KXMLStorage;

// The smallest effect shell: it loads the effect, makes its host parameters, runs it per block
// and stores its settings, with the few fields of the full shell that the state document keeps.
// It stands in for KAudioEffectPluginToAudioPluginAdapter until the host roads' expectations
// (parameter count, MIDI input, trigger parameters) follow the full shell.
class KMinimalEffectShell : public KEventTarget, public KAudioPlugin
{
public:
    KMinimalEffectShell();
    ~KMinimalEffectShell() override;
    KMinimalEffectShell(const KMinimalEffectShell&) = delete;
    KMinimalEffectShell& operator=(const KMinimalEffectShell&) = delete;

    // Raises KException "Error creating plugin." when the effect cannot be made.
    void Initialize(const KString& productName, const KString& makerName, KPluginInterfaceFunction interfaceFunction,
                    int32_t editorWidth, int32_t editorHeight);
    // The settings, then the runtime's Store.
    void Store(KXMLStorage& context) override;
    // The effect's nodes; loading runs under the editor and processing locks and re-initialises
    // the processing whatever happens.
    virtual void StoreSettings(KXMLStorage& context);

    void InitProcessing() override;
    void Process(float** inputs, float** outputs, int32_t sampleCount) override;
    void BeforeProcessBlock(float** inputs, float** outputs, int32_t sampleCount, bool replacing) override;
    void ProcessUpdate() override;
    void ParametersChanged() override;
    int32_t GetProcessingLatency() override;
    int32_t GetTailLength() override;

    struct PresetTriggerController
    {
        bool enabled = false;
        int32_t controller = 0;
        int32_t channel = 0;
    } presetTrigger;
    int32_t stateVersion = 0x70A00;
    int32_t maxLFOBlockSize = 32;
    int32_t currentPresetIndex = 0;
    KEditorSize defaultEditorSize;
    KPluginSystem pluginSystem;
    KAudioEffectPluginHost* effectHost = nullptr;  // owned; deletes the effect
    KAudioEffectPlugin* effect = nullptr;
    KObject* effectEditor = nullptr;
};

// The shell the product host is built on.
using KProductHostShell = KMinimalEffectShell;

class KKelvaneAudioEffectPlugin : public KProductHostShell,
                                  public KSettingsSlotsOwner,
                                  public KStandardSettingsHooks
{
public:
    static constexpr int32_t MinUpsampling = 1;
    static constexpr int32_t MaxUpsampling = 4;

    KKelvaneAudioEffectPlugin();
    ~KKelvaneAudioEffectPlugin() override;
    KKelvaneAudioEffectPlugin(const KKelvaneAudioEffectPlugin&) = delete;
    KKelvaneAudioEffectPlugin& operator=(const KKelvaneAudioEffectPlugin&) = delete;

    // The shell's set-up, then every settings slot holds the state it starts with (after the
    // user's default settings). Raises KException "Error creating plugin." when the effect
    // cannot be made. [main-thread]
    void Initialize(const KString& productName, const KString& makerName, KPluginInterfaceFunction interfaceFunction,
                    int32_t editorWidth, int32_t editorHeight);

    // The whole state: oversampling, AGC and the slots, then the shell's nodes and the settings.
    void Store(KXMLStorage& context) override;
    // The settings of a preset or slot: the effect's nodes, then the shell's standard settings.
    void StoreSettings(KXMLStorage& context) override;

    // Applies the upsampling value and the high-quality switch to the runtime.
    void UpdateUpsamplingFactor();

    // Switches to the requested slot (nothing when it is current) and tells the host.
    void OnChangePreset();
    // A MIDI program selects slot program modulo 8 while the editor exists; the switch itself
    // runs on the user-interface thread.
    bool ProcessProgramChange(int32_t sampleOffset, double time, int32_t channel, int32_t program) override;

    // Sizes the new editor to the default editor size; a stored size applies after it.
    void CreateEditorContents() override;

    // The loaded effect (null before Initialize).
    KAudioEffectPlugin* GetEffect() const { return effect; }
    // The default editor size handed to Initialize.
    KEditorSize GetInitialEditorSize() const { return defaultEditorSize; }

    // ---- KSettingsSlotsOwner
    void StoreSlotSettings(KXMLItem& element, bool storing) override;
    void SlotLoaded() override;
    // The shell's fields the state document keeps.
    KShellStateFields StateFields();

    // ---- fields
    KSettingsSlots settingsSlots;
    KShellStateSwitches shellSwitches;
    KValueInt upsampling;
    KEvent<KOnNotifyParams> slotSwitchEvent;

private:
    void OnSlotSwitch(KOnNotifyParams*) { OnChangePreset(); }
};

// ---------------------------------------------------------------- shared by both host roads

// The product's names and the default editor size.
inline constexpr const char* KProductName = "KOrvanta";
inline constexpr const char* KMakerName = "Kelvane";
inline constexpr int32_t KDefaultEditorWidth = 560;
inline constexpr int32_t KDefaultEditorHeight = 560;

// The interface function of the equalizer effect inside the library. The exported
// KEqualizerAudioEffectPluginInterface forwards to it.
intptr_t KEqualizerEffectInterface(KPlugin* effect, int32_t operation, KPluginCallArgs* args);

// Builds one product host: makes sure the module exists, creates a KKelvaneAudioEffectPlugin and
// runs its Initialize with "KOrvanta", "Kelvane", the interface function and 560 x 560. Answers its
// KAudioPlugin part (the caller owns it: delete it, or hand it to an adapter that owns it). Raises
// KException when the host cannot be made; nothing is left behind then. [any host thread: one
// creation runs at a time]
KAudioPlugin* KCreateProductHost(KPluginInterfaceFunction interfaceFunction);
// The same with KEqualizerEffectInterface.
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
