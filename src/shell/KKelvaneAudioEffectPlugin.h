// KKelvaneAudioEffectPlugin: the product host that joins the equalizer effect to the plug-in
// model. Both host roads (VST 2.4 and VST3) build it through KCreateProductHost and drive its
// KAudioPlugin part.
//
// This is the minimal host: it loads the effect through its interface function, makes the host
// parameters, runs the effect on each block and stores its settings. The full shell (oversampling
// and AGC settings, settings slots, multiparameters, MIDI controllers, the editor) replaces the
// inside of this class; the functions below keep their form.
#pragma once

#include <cstdint>

#include "core/KString.h"
#include "plugin/KAudioPlugin.h"
#include "plugin/KPlugin.h"
#include "plugin/KPluginSystem.h"

class KXMLStorage;

class KKelvaneAudioEffectPlugin : public KAudioPlugin
{
public:
    KKelvaneAudioEffectPlugin();
    // Destroys the editor, then deletes the effect (operation 1).
    ~KKelvaneAudioEffectPlugin() override;
    KKelvaneAudioEffectPlugin(const KKelvaneAudioEffectPlugin&) = delete;
    KKelvaneAudioEffectPlugin& operator=(const KKelvaneAudioEffectPlugin&) = delete;

    // Loads the effect through a KPluginSystem (raises KException "Error creating plugin." when
    // that fails), builds the host parameters, loads the default settings. [main-thread]
    void Initialize(const KString& productName, const KString& makerName, KPluginInterfaceFunction interfaceFunction,
                    int32_t editorWidth, int32_t editorHeight);

    // The effect's nodes inside the "settings" element, then the base.
    void Store(KXMLStorage& context) override;

    // The loaded effect (null before Initialize).
    KAudioEffectPlugin* GetEffect() const { return effect_; }
    // The default editor size handed to Initialize.
    KEditorSize GetInitialEditorSize() const { return initialEditorSize_; }

    // Sizes the new editor to the default editor size; a stored size applies after it.
    void CreateEditorContents() override;

    // ---- the effect on the block path
    void InitProcessing() override;
    void Process(float** inputs, float** outputs, int32_t sampleCount) override;
    void BeforeProcessBlock(float** inputs, float** outputs, int32_t sampleCount, bool replacing) override;
    void ProcessUpdate() override;
    void ParametersChanged() override;
    int32_t GetProcessingLatency() override;
    int32_t GetTailLength() override;

private:
    KPluginSystem pluginSystem_;
    KAudioEffectPluginHost* effectHost_ = nullptr;  // owned; deletes the effect
    KAudioEffectPlugin* effect_ = nullptr;
    KObject* effectEditor_ = nullptr;               // the effect's editor pointer
    KEditorSize initialEditorSize_;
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
