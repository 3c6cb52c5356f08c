#include "shell/KKelvaneAudioEffectPlugin.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "core/KException.h"
#include "core/KModule.h"
#include "io/KXmlElement.h"
#include "plugin/KParameter.h"

KKelvaneAudioEffectPlugin::KKelvaneAudioEffectPlugin()
{
    channelsPerGroup = 2;
    inputChannelNames.Add(KString("Input L"));
    inputChannelNames.Add(KString("Input R"));
    outputChannelNames.Add(KString("Output L"));
    outputChannelNames.Add(KString("Output R"));
}

KKelvaneAudioEffectPlugin::~KKelvaneAudioEffectPlugin()
{
    StopAutomationUpdates();
    DestroyEditor();
    // The host parameters point into the effect's descriptors: they go before the effect.
    ClearAutomationAdapters();
    effect_ = nullptr;
    delete effectHost_;  // operation 1: the effect deletes itself
    effectHost_ = nullptr;
}

void KKelvaneAudioEffectPlugin::Initialize(const KString& product, const KString& maker,
                                           KPluginInterfaceFunction interfaceFunction, int32_t editorWidth,
                                           int32_t editorHeight)
{
    productName = product;
    makerName = maker;
    initialEditorSize_ = KEditorSize{editorWidth, editorHeight};

    KAudioEffectPluginHost* host = nullptr;
    if (pluginSystem_.Load(interfaceFunction, product, host) != KPluginSystem::LoadOk || host == nullptr)
        KRaise(KString("Error creating plugin."));
    effectHost_ = host;
    effect_ = dynamic_cast<KAudioEffectPlugin*>(host->GetEffect());
    if (effect_ == nullptr || host->parameters == nullptr)
        KRaise(KString("Error creating plugin."));

    KParameterFactory::IndexMap map;
    KParameterFactory::CreateParameters(*this, *host->parameters, effect_, map, &effectEditor_, KString(),
                                        &processingLock);
    hasTemporaryParameters = (host->parameters->flags & KParameterList::FlagFurtherLists) != 0;
    RebuildAutomationIndex();
    LoadDefaultSettings();
}

void KKelvaneAudioEffectPlugin::Store(KXMLStorage& context)
{
    if (effect_ != nullptr)
    {
        KXMLItem* item = context.GetCurrentItem();
        if (context.IsStoring())
        {
            effect_->SaveSettings(item);
        }
        else
        {
            KScopedLock editing(editorLock);
            effect_->LoadSettings(item);
        }
    }
    KAudioPlugin::Store(context);
}

void KKelvaneAudioEffectPlugin::CreateEditorContents()
{
    if (editor != nullptr)
        editor->SetSize(initialEditorSize_.width, initialEditorSize_.height);
}

void KKelvaneAudioEffectPlugin::InitProcessing()
{
    KScopedLock editing(editorLock);
    KScopedLock processing(processingLock);
    if (effect_ != nullptr)
        effect_->SetBlockSizeAndRate(interpolationBlockSize, std::max(oversamplingFactor, 1) * hostSampleRate);
    KAudioPlugin::InitProcessing();
}

void KKelvaneAudioEffectPlugin::Process(float** inputs, float** outputs, int32_t sampleCount)
{
    if (effect_ != nullptr)
        effect_->Process(inputs, outputs, sampleCount, groupProcessedOutputChannels);
}

void KKelvaneAudioEffectPlugin::BeforeProcessBlock(float**, float**, int32_t, bool)
{
    if (effect_ != nullptr)
        effect_->ApplyPendingUpdate();
}

void KKelvaneAudioEffectPlugin::ProcessUpdate()
{
    if (effectHost_ != nullptr)
        effectHost_->ProcessUpdate();
}

void KKelvaneAudioEffectPlugin::ParametersChanged()
{
    if (effect_ != nullptr)
        effect_->UpdateProcessing();
}

int32_t KKelvaneAudioEffectPlugin::GetProcessingLatency() { return effect_ != nullptr ? effect_->GetLatency() : 0; }

int32_t KKelvaneAudioEffectPlugin::GetTailLength() { return effect_ != nullptr ? effect_->GetTail() : -1; }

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
