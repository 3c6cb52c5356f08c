#include "shell/KKelvaneAudioEffectPlugin.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "core/KException.h"
#include "core/KModule.h"
#include "plugin/KParameter.h"
#include "plugin/KStoreContext.h"

// ---------------------------------------------------------------- the minimal shell

KMinimalEffectShell::KMinimalEffectShell()
{
    channelsPerGroup = 2;
    inputChannelNames.Add(KString("Input L"));
    inputChannelNames.Add(KString("Input R"));
    outputChannelNames.Add(KString("Output L"));
    outputChannelNames.Add(KString("Output R"));
}

KMinimalEffectShell::~KMinimalEffectShell()
{
    StopAutomationUpdates();
    DestroyEditor();
    // The host parameters point into the effect's descriptors: they go before the effect.
    ClearAutomationAdapters();
    effect = nullptr;
    delete effectHost;  // operation 1: the effect deletes itself
    effectHost = nullptr;
}

void KMinimalEffectShell::Initialize(const KString& product, const KString& maker,
                                     KPluginInterfaceFunction interfaceFunction, int32_t editorWidth,
                                     int32_t editorHeight)
{
    productName = product;
    makerName = maker;
    defaultEditorSize = KEditorSize{editorWidth, editorHeight};

    KAudioEffectPluginHost* host = nullptr;
    if (pluginSystem.Load(interfaceFunction, product, host) != KPluginSystem::LoadOk || host == nullptr)
        KRaise(KString("Error creating plugin."));
    effectHost = host;
    effect = dynamic_cast<KAudioEffectPlugin*>(host->GetEffect());
    if (effect == nullptr || host->parameters == nullptr)
        KRaise(KString("Error creating plugin."));

    KParameterFactory::IndexMap map;
    KParameterFactory::CreateParameters(*this, *host->parameters, effect, map, &effectEditor, KString(),
                                        &processingLock);
    hasTemporaryParameters = (host->parameters->flags & KParameterList::FlagFurtherLists) != 0;
    RebuildAutomationIndex();
    LoadDefaultSettings();
}

void KMinimalEffectShell::Store(KXMLStorage& context)
{
    StoreSettings(context);
    KAudioPlugin::Store(context);
}

void KMinimalEffectShell::StoreSettings(KXMLStorage& context)
{
    KXMLItem* item = context.GetCurrentItem();
    if (effect == nullptr || item == nullptr)
        return;
    std::lock_guard<KLock> settings(settingsLock);
    if (context.IsStoring())
    {
        effect->SaveSettings(item);
        return;
    }
    struct Reinit
    {
        KMinimalEffectShell& self;
        ~Reinit() { self.InitProcessing(); }
    };
    std::lock_guard<KLock> editing(editorLock);
    std::lock_guard<KLock> processing(processingLock);
    Reinit reinit{*this};
    effect->LoadSettings(item);
}

void KMinimalEffectShell::InitProcessing()
{
    KScopedLock editing(editorLock);
    KScopedLock processing(processingLock);
    if (effect != nullptr)
        effect->SetBlockSizeAndRate(interpolationBlockSize, std::max(oversamplingFactor, 1) * hostSampleRate);
    KAudioPlugin::InitProcessing();
}

void KMinimalEffectShell::Process(float** inputs, float** outputs, int32_t sampleCount)
{
    if (effect != nullptr)
        effect->Process(inputs, outputs, sampleCount, groupProcessedOutputChannels);
}

void KMinimalEffectShell::BeforeProcessBlock(float**, float**, int32_t, bool)
{
    if (effect != nullptr)
        effect->ApplyPendingUpdate();
}

void KMinimalEffectShell::ProcessUpdate()
{
    if (effectHost != nullptr)
        effectHost->ProcessUpdate();
}

void KMinimalEffectShell::ParametersChanged()
{
    if (effect != nullptr)
        effect->UpdateProcessing();
}

int32_t KMinimalEffectShell::GetProcessingLatency() { return effect != nullptr ? effect->GetLatency() : 0; }

int32_t KMinimalEffectShell::GetTailLength() { return effect != nullptr ? effect->GetTail() : -1; }

// ---------------------------------------------------------------- the product host

KKelvaneAudioEffectPlugin::KKelvaneAudioEffectPlugin()
    : upsampling(KValueVariable<int>::WithValue(1), MinUpsampling, MaxUpsampling)
{
    upsampling.defaultValue = 1;
    upsampling.increment = 1;
    upsampling.largestIncrement = 1;
    upsampling.format = KString("{0}x");
    oversamplingFactor = upsampling.GetValue();
    slotSwitchEvent.AddHandler(this, &KKelvaneAudioEffectPlugin::OnSlotSwitch);
}

// The slot-switch event goes first (it drops a switch still queued), then the adapter.
KKelvaneAudioEffectPlugin::~KKelvaneAudioEffectPlugin() = default;

void KKelvaneAudioEffectPlugin::Initialize(const KString& product, const KString& maker,
                                           KPluginInterfaceFunction interfaceFunction, int32_t editorWidth,
                                           int32_t editorHeight)
{
    KProductHostShell::Initialize(product, maker, interfaceFunction, editorWidth, editorHeight);
    KGuarded("KKelvaneAudioEffectPlugin::Initialize", [&] { settingsSlots.Fill(*this); });
}

void KKelvaneAudioEffectPlugin::Store(KXMLStorage& context)
{
    KXMLItem* item = context.GetCurrentItem();
    if (item == nullptr)
        return;
    const bool storing = context.IsStoring();
    KGuarded("Store", [&] {
        const KString upsamplingName("upsampling");
        if (storing)
        {
            item->SetAttributeInt(upsamplingName, upsampling.GetValue());
        }
        else if (item->FindAttribute(upsamplingName) >= 0)
        {
            // Host data: a factor outside 1..4 would divide by zero or size huge buffers.
            const int32_t factor = KPluginStateDocument::ReadInt(*item, upsamplingName, 1);
            upsampling.SetValue(std::clamp(factor, MinUpsampling, MaxUpsampling));
        }

        const KString hqName("hqupsampling");
        if (storing)
        {
            item->SetAttributeInt(hqName, highQualityResampling ? 1 : 0);
        }
        else
        {
            highQualityResampling = KPluginStateDocument::ReadInt(*item, hqName, 1) != 0;
            UpdateUpsamplingFactor();
        }

        int32_t agc = gainCompensationRequested ? 1 : 0;
        KPluginStateDocument::StoreIntAlways(*item, storing, KString("AGC"), agc);
        gainCompensationRequested = agc != 0;

        settingsSlots.Store(context);
    });
    KPluginStateDocument::StoreAdapterNodes(StateFields(), shellSwitches, context);
    KProductHostShell::Store(context);
}

void KKelvaneAudioEffectPlugin::StoreSettings(KXMLStorage& context)
{
    KXMLItem* item = context.GetCurrentItem();
    if (item == nullptr)
        return;
    std::lock_guard<KLock> settings(settingsLock);
    // The effect's failure reaches the caller, but the shell's own parts are still read so that
    // a damaged effect part does not leave them from another state.
    struct Standard
    {
        KKelvaneAudioEffectPlugin& self;
        KXMLStorage& context;
        ~Standard()
        {
            KPluginStateDocument::StoreStandardSettings(self.StateFields(), self.shellSwitches, self, context);
        }
    } standard{*this, context};
    KProductHostShell::StoreSettings(context);
}

void KKelvaneAudioEffectPlugin::UpdateUpsamplingFactor()
{
    std::lock_guard<KLock> settings(settingsLock);
    std::lock_guard<KLock> editing(editorLock);
    std::lock_guard<KLock> processing(processingLock);
    const int32_t factor = std::clamp(upsampling.GetValue(), MinUpsampling, MaxUpsampling);
    if (factor != oversamplingFactor)
        SetOversamplingFactor(factor);
    else
        InitProcessing();
    UpdateReportedLatency();
}

void KKelvaneAudioEffectPlugin::OnChangePreset()
{
    KGuarded("OnChangePreset", [&] { settingsSlots.Switch(*this); });
}

bool KKelvaneAudioEffectPlugin::ProcessProgramChange(int32_t sampleOffset, double time, int32_t channel,
                                                     int32_t program)
{
    const bool handled = KProductHostShell::ProcessProgramChange(sampleOffset, time, channel,
                                                                                      program);
    // The slots are chosen in the editor; without one a program change switches nothing. The
    // switch loads settings and re-initialises processing, which must not run inside a block.
    if (editor != nullptr && IsWindowSystemAvailable())
    {
        settingsSlots.SetRequested(((program % KSettingsSlots::SlotCount) + KSettingsSlots::SlotCount) %
                                   KSettingsSlots::SlotCount);
        slotSwitchEvent.Post(KOnNotifyParams{});
        GetEditorHost()->RequestUpdate();
    }
    return handled;
}

void KKelvaneAudioEffectPlugin::CreateEditorContents()
{
    KProductHostShell::CreateEditorContents();
    if (editor != nullptr)
        editor->SetSize(defaultEditorSize.width, defaultEditorSize.height);
}

void KKelvaneAudioEffectPlugin::StoreSlotSettings(KXMLItem& element, bool storing)
{
    if (storing)
        element.Clear();
    KXMLStorage context(&element, storing ? 1 : 0);
    StoreSettings(context);
}

KShellStateFields KKelvaneAudioEffectPlugin::StateFields()
{
    return KShellStateFields{*this,
                             stateVersion,
                             presetTrigger.enabled,
                             presetTrigger.controller,
                             presetTrigger.channel,
                             maxLFOBlockSize,
                             currentPresetIndex};
}

void KKelvaneAudioEffectPlugin::SlotLoaded() { SendAllParametersToHost(); }

// ---------------------------------------------------------------- shared by both host roads

KAudioPlugin* KCreateProductHost(KPluginInterfaceFunction interfaceFunction)
{
    // Hosts may create instances on several threads at once; building a plug-in reads the module's
    // shared resource streams, which are not made for concurrent readers. Never taken under the
    // module lock.
    static std::mutex creation;
    std::lock_guard<std::mutex> serial(creation);
    KEnsureModule();
    auto host = std::make_unique<KKelvaneAudioEffectPlugin>();
    host->Initialize(KString(KProductName), KString(KMakerName), interfaceFunction, KDefaultEditorWidth,
                     KDefaultEditorHeight);
    return host.release();
}

KAudioPlugin* KCreateProductHost() { return KCreateProductHost(&KEqualizerEffectInterface); }

KModuleInstanceHold::KModuleInstanceHold(int32_t road) : road_(road) { KAddModuleInstance(road_); }

KModuleInstanceHold::~KModuleInstanceHold() { KRemoveModuleInstance(road_); }
