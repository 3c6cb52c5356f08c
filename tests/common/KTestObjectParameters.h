// What tests of the special (object) parameters share: a registry that records what it sends to
// the host (or sends nowhere), an effect with its own parameter lock, and the set-up of one
// special parameter's adapters: the description with the editor in its slot, the adapters made
// and the automation index rebuilt.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/KLock.h"
#include "core/KString.h"
#include "graphics/KBitmap.h"
#include "plugin/KAutomationAdapter.h"
#include "plugin/KObjectParameters.h"
#include "plugin/KParameter.h"
#include "plugin/KParameterInfo.h"

namespace KTestObjectParameters
{

// Records every value sent to the host, in order.
class RecordingRegistry : public KAutomationRegistry
{
public:
    void SendAutomationToHost(int32_t hostIndex, double value) override { sent.emplace_back(hostIndex, value); }
    // The host indices sent, in order.
    std::vector<int32_t> Indices() const
    {
        std::vector<int32_t> indices;
        for (const auto& s : sent)
            indices.push_back(s.first);
        return indices;
    }
    std::vector<std::pair<int32_t, double>> sent;
};

// Sends nowhere (for threads that must not share a record).
class NullRegistry : public KAutomationRegistry
{
public:
    void SendAutomationToHost(int32_t, double) override {}
};

// An effect with its own parameter lock that counts its parameter changes.
class LockedEffect : public KParameterEffect
{
public:
    LockedEffect() { SetParameterLock(&lock); }
    void ParameterChanged(int32_t) override { ++changed; }
    KLock lock;
    std::atomic<int> changed{0};
};

// One special parameter as a test describes it; empty identifiers stay unset.
struct Special
{
    int32_t type = KSpecialParameterInfo::ADSR;
    void* object = nullptr;
    KObject* editor = nullptr;
    const char* name = "";
    const char* identifier1 = "";
    const char* identifier2 = "";
};

// Fills the description (the editor goes into editorSlot, which the description points at),
// makes the parameter's adapters in the registry over the effect with the prefix "P" and rebuilds
// the automation index. How many adapters were made.
inline int32_t MakeAdapters(KAutomationRegistry& registry, KParameterEffect& effect, KSpecialParameterInfo& info,
                            KObject*& editorSlot, const Special& special)
{
    info.type = special.type;
    info.name = KString(special.name);
    if (special.identifier1[0] != '\0')
        info.identifier1 = KString(special.identifier1);
    if (special.identifier2[0] != '\0')
        info.identifier2 = KString(special.identifier2);
    info.object = special.object;
    editorSlot = special.editor;
    info.editor = &editorSlot;
    const int32_t made = KSpecialParameterFactory::CreateAdapters(registry, info, &effect, "P", false);
    registry.RebuildAutomationIndex();
    return made;
}

// The pixels whose colours (alpha ignored) differ; -1 when the sizes differ.
inline int32_t Differences(const KBitmap& a, const KBitmap& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return -1;
    int32_t count = 0;
    for (int32_t y = 0; y < a.GetHeight(); ++y)
        for (int32_t x = 0; x < a.GetWidth(); ++x)
            if ((a.At(x, y) | 0xFF000000u) != (b.At(x, y) | 0xFF000000u))
                ++count;
    return count;
}

}  // namespace KTestObjectParameters
