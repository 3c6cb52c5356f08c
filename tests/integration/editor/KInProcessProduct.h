#pragma once
// The product made inside the test program through its VST 2.4 adapter, with the library's own
// window system in memory (no display), for the tests that must reach the product's objects while
// a host drives it: its locks, its editor's root window, its meters. The effect is prepared for
// blocks of kFrames at 44.1 kHz and resumed.
#include <gtest/gtest.h>

#include <vector>

#include "integration/KProductSupport.h"
#include "io/KModule.h"
#include "platform/vst2/KVST2Abi.h"
#include "plugin/vst2/KAudioPluginVSTAdapter.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "testhost/KHeadlessParent.h"
#include "ui/window/KWindowSystemMSWindows.h"  // completes the editor host's window layer
#include "ui/window/KWindowsEditorHost.h"

namespace KInProcess
{

class Product : public KBadInput::PrivateHome
{
protected:
    static constexpr int kFrames = 64;

    void SetUp() override
    {
        KBadInput::PrivateHome::SetUp();
        BeforeProduct();
        previousHost = KSetAudioPluginEditorHost(&editorHost);
        KEnsureModule();
        {
            KModuleInstanceHold hold(KModuleRoadVST2);
            plugin = KCreateProductHost();
            ASSERT_NE(plugin, nullptr);
            auto* adapter = new KAudioPluginVSTAdapter(&QuietHost, plugin);
            effect = adapter->getAeffect();
        }
        Dispatch(KVst2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
        Dispatch(KVst2::effSetBlockSize, 0, kFrames);
        Dispatch(KVst2::effMainsChanged, 0, 1);
    }
    void TearDown() override
    {
        if (effect != nullptr)
        {
            Dispatch(KVst2::effMainsChanged, 0, 0);
            Dispatch(KVst2::effClose);  // the adapter deletes itself
        }
        KSetAudioPluginEditorHost(previousHost);
        KBadInput::PrivateHome::TearDown();
    }
    // What a suite prepares in the private home before the product is made (its files).
    virtual void BeforeProduct() {}
    KVst2::VstIntPtr Dispatch(KVst2::VstInt32 opcode, KVst2::VstInt32 index = 0, KVst2::VstIntPtr value = 0,
                              void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    // One block of the input channels.
    void Process()
    {
        float* in[2] = {input[0].data(), input[1].data()};
        float* out[2] = {output[0].data(), output[1].data()};
        effect->processReplacing(effect, in, out, kFrames);
    }
    // Opens the editor on the parent as a VST 2.4 host without a display does (the record announced,
    // the size asked for, effEditOpen); true when it opened.
    bool OpenEditor(KTestHost::HeadlessParent& parent)
    {
        KVst2::ERect* rect = nullptr;
        return Dispatch(KVst2::effVendorSpecific, KTestHost::kHeadlessVendorIndex, 0, parent.record()) == 1 &&
               Dispatch(KVst2::effEditGetRect, 0, 0, &rect) != 0 &&
               Dispatch(KVst2::effEditOpen, 0, 0, parent.record()) != 0;
    }
    // The host's idle rounds: messages, posted events, the editor's pictures.
    void Idle(int rounds = 1)
    {
        for (int i = 0; i < rounds; ++i)
            Dispatch(KVst2::effEditIdle);
    }
    // The state as the host stores it (the chunk's bytes), and a state handed back to the product.
    std::vector<uint8_t> SaveState()
    {
        void* data = nullptr;
        const auto size = Dispatch(KVst2::effGetChunk, 0, 0, &data);
        if (size <= 0 || data == nullptr)
            return {};
        const auto* bytes = static_cast<const uint8_t*>(data);
        return std::vector<uint8_t>(bytes, bytes + size);
    }
    bool LoadState(std::vector<uint8_t> bytes)
    {
        return Dispatch(KVst2::effSetChunk, 0, static_cast<KVst2::VstIntPtr>(bytes.size()), bytes.data()) != 0;
    }
    // The product host behind the adapter.
    KKelvaneAudioEffectPlugin* Host() const { return dynamic_cast<KKelvaneAudioEffectPlugin*>(plugin); }

    KProduct::DisplayVariable display{true};  // a window system in memory: no display is needed
    KWindowsEditorHost editorHost;
    KAudioPluginEditorHost* previousHost = nullptr;
    KVst2::AEffect* effect = nullptr;
    KAudioPlugin* plugin = nullptr;
    std::vector<float> input[2] = {std::vector<float>(kFrames, 0.25f), std::vector<float>(kFrames, -0.25f)};
    std::vector<float> output[2] = {std::vector<float>(kFrames), std::vector<float>(kFrames)};

private:
    static KVst2::VstIntPtr QuietHost(KVst2::AEffect*, KVst2::VstInt32 opcode, KVst2::VstInt32, KVst2::VstIntPtr, void*,
                                      float)
    {
        switch (opcode)
        {
        case KVst2::audioMasterVersion: return 2400;
        case KVst2::audioMasterIOChanged: return 1;
        default: return 0;
        }
    }
};

}  // namespace KInProcess
