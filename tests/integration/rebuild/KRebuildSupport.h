#pragma once
// What the rebuild tests share: state documents that rebuild the multiparameters when a host loads
// them (targets added and dropped, modes and value modes changed, names), made by the product
// itself in this process, and a host's other thread that asks for names, labels, texts and counts
// through either interface until it is stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "integration/KProductSupport.h"
#include "io/KMemoryStream.h"
#include "io/KModule.h"
#include "platform/vst2/KVST2Abi.h"
#include "platform/vst3/KVST3Abi.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "shell/KMultiParameter.h"

namespace KRebuild
{

// A target of multiparameter i on the parameter with that identifier.
inline void AddTarget(KKelvaneAudioEffectPlugin& product, int32_t i, const std::string& id, bool first = false)
{
    KMultiParameter& m = product.multiParameters[i];
    const int32_t index = product.FindParameterByID(KString::FromUTF8(id));
    EXPECT_GE(index, 0) << id;
    if (first)
    {
        m.GetTarget(0).Attach(index, *m.host);
        m.GetTarget(0).parameterEnabled = true;
        return;
    }
    auto target = std::make_unique<KMultiParameterParameter>();
    target->Attach(index, *m.host);
    m.AddTarget(std::move(target));
}

inline std::vector<uint8_t> Saved(KAudioPlugin& plugin)
{
    KMemoryStream stream;
    plugin.SaveState(stream);
    std::vector<uint8_t> bytes(static_cast<size_t>(stream.GetSize()));
    stream.Seek(0, KStream::FromStart);
    stream.Read(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
}

// Three states a host might load in turn: multiparameters with targets shown by their first
// parameter, in banks and as switches; others with other targets; and a fresh instance's.
inline std::vector<std::vector<uint8_t>> MultiParameterStates()
{
    KEnsureModule();
    std::vector<std::vector<uint8_t>> states;
    KModuleInstanceHold hold(KModuleRoadVST2);
    for (int variant = 0; variant < 3; ++variant)
    {
        std::unique_ptr<KAudioPlugin> plugin(KCreateProductHost());
        auto* product = dynamic_cast<KKelvaneAudioEffectPlugin*>(plugin.get());
        EXPECT_NE(product, nullptr);
        if (product == nullptr)
            return states;
        if (variant == 0)
        {
            KMultiParameter& sweep = product->multiParameters[0];
            sweep.Name = KString("Sweep");
            sweep.valueMode = KMultiParameter::ByFirstParameter;
            AddTarget(*product, 0, KProduct::BandParameterName(0, KProduct::FieldGain), true);
            AddTarget(*product, 0, KProduct::BandParameterName(1, KProduct::FieldGain));
            AddTarget(*product, 0, KProduct::BandParameterName(2, KProduct::FieldFrequency));
            KMultiParameter& banks = product->multiParameters[1];
            banks.mode = KMultiParameter::BanksMode;
            banks.valueMode = KMultiParameter::ByFirstParameter;
            AddTarget(*product, 1, KProduct::BandParameterName(3, KProduct::FieldQ), true);
            AddTarget(*product, 1, "Gain");
        }
        else if (variant == 1)
        {
            AddTarget(*product, 0, KProduct::BandParameterName(4, KProduct::FieldQ), true);
            KMultiParameter& toggle = product->multiParameters[2];
            toggle.Name = KString("Toggle");
            toggle.mode = KMultiParameter::SwitchMode;
            AddTarget(*product, 2, KProduct::BandParameterName(0, KProduct::FieldEnable), true);
            KMultiParameter& gain = product->multiParameters[3];
            gain.valueMode = KMultiParameter::ByFirstParameter;
            AddTarget(*product, 3, "Gain", true);
            AddTarget(*product, 3, "Dry/wet");
        }
        states.push_back(Saved(*plugin));
    }
    return states;
}

// A host's other thread asking what hosts ask of parameters, round and round over all of them,
// until Stop. Rounds() counts the calls made.
class QueryThread
{
public:
    template <class Ask>
    explicit QueryThread(Ask ask)
    {
        thread = std::thread([this, ask]() mutable {
            for (int64_t k = 0; !stop.load(); ++k)
            {
                ask(k);
                rounds.fetch_add(1);
            }
        });
    }
    ~QueryThread() { Stop(); }
    QueryThread(const QueryThread&) = delete;
    QueryThread& operator=(const QueryThread&) = delete;
    void Stop()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
    int64_t Rounds() const { return rounds.load(); }

private:
    std::atomic<bool> stop{false};
    std::atomic<int64_t> rounds{0};
    std::thread thread;
};

// What a VST 2.4 host asks of parameter `index`: name, label, display, a parse of the display, the
// value. True when the name came back non-empty.
inline bool AskVst2(KVst2::AEffect* effect, int32_t index)
{
    char name[256] = {};
    char text[256] = {};
    effect->dispatcher(effect, KVst2::effGetParamName, index, 0, name, 0.0f);
    effect->dispatcher(effect, KVst2::effGetParamLabel, index, 0, text, 0.0f);
    effect->dispatcher(effect, KVst2::effGetParamDisplay, index, 0, text, 0.0f);
    effect->dispatcher(effect, KVst2::effString2Parameter, index, 0, text, 0.0f);
    effect->getParameter(effect, index);
    return name[0] != 0;
}

// What a VST3 host asks of the parameter at position `position`: the count, its information, the
// text of a value, the value of that text, the value. True when the title came back non-empty.
inline bool AskVst3(KVst3::IEditController* controller, int32_t position, double value)
{
    const int32_t count = controller->getParameterCount();
    if (count <= 0)
        return false;
    KVst3::ParameterInfo info{};
    if (controller->getParameterInfo(position % count, info) != KVst3::kResultOk)
        return false;
    KVst3::String128 text{};
    controller->getParamStringByValue(info.id, value, text);
    KVst3::ParamValue parsed = 0.0;
    controller->getParamValueByString(info.id, text, parsed);
    controller->getParamNormalized(info.id);
    return info.title[0] != 0;
}

}  // namespace KRebuild
