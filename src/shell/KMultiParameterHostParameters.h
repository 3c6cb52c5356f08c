// KMultiParameterHostParameters: the host parameters of the four multiparameters, 14 each, in
// this order per multiparameter N (1..4):
//   "MultiParameter N"                       the value; a host change applies the targets
//   the first target's Value, MaxValue, Range and the switch time   (group "MultiParameter N")
//   "Parameter k Value/MaxValue/Range" for k = 2..4, the edit copies of the next three targets
// Identifiers are the group and the name joined by " - " ("MultiParameter 1 - Range").
#pragma once

#include <cstdint>

#include "core/KString.h"
#include "plugin/KParameter.h"

class KAutomationRegistry;
class KMultiParameter;
class KMultiParameterSet;

// Who hears that the host set a multiparameter's value.
class KMultiParameterAutomationSink
{
public:
    virtual ~KMultiParameterAutomationSink() = default;
    // [any thread] The value is stored already.
    virtual void OnMultiParameterAutomation(int32_t index) = 0;
};

// The host parameter of a multiparameter's value: its texts are the multiparameter's own.
class KMultiParameterValueParameter : public ParameterFloatT<ParameterBaseCustom>
{
public:
    KMultiParameterValueParameter(KMultiParameter& multiParameter, int32_t index, KMultiParameterAutomationSink* sink)
        : multiParameter(multiParameter), index(index), sink(sink)
    {
    }

    // [any thread] The host's value; the sink applies it.
    void SetValue(int32_t local, double x, bool silent) override;
    // [any thread] The host's queries.
    KString GetValueName(int32_t local) const override;
    KString GetValueNameFrom01(int32_t local, double x) const override;
    // Reads the text as the strip would, without applying it.
    double ParseValueName(int32_t local, const KString& text) const override;

    KMultiParameter& multiParameter;
    const int32_t index;  // the tag: 0..3
    KMultiParameterAutomationSink* sink;
};

// The host parameter of a descriptor of a multiparameter's targets (the first target's Value,
// MaxValue and Range, the switch time, the edit copies): learning and the target edits change
// these descriptors under the multiparameter lock, so the host's reads and writes of them take it
// too (after the processing lock the host roads hold, as the lock order has it).
class KMultiParameterTargetParameter : public ParameterFloatT<ParameterBaseCustom>
{
public:
    // [any thread] Each under the multiparameter lock; the change events run after it.
    void SetValue(int32_t local, double x, bool silent) override;
    double GetValue(int32_t local) const override;
    KString GetValueName(int32_t local) const override;
    KString GetValueNameFrom01(int32_t local, double x) const override;
    double ParseValueName(int32_t local, const KString& text) const override;
    bool IsInterpolated(int32_t local) const override;
    // [audio & processing lock held]
    void SetInterpolating(int32_t local, bool on) override;
};

namespace KMultiParameterHostParameters
{
constexpr int32_t PerMultiParameter = 14;
constexpr int32_t TotalCount = 4 * PerMultiParameter;
constexpr int32_t FirstTargetFlagWord = 3;
constexpr int32_t EditSlotFlagWord = 71;

// "MultiParameter " and the number 1..4.
KString GroupText(int32_t index);

// Makes the 56 parameters in order and registers them with the plug-in. Run once.
void Create(KAutomationRegistry& plugin, KMultiParameterSet& set, KMultiParameterAutomationSink* sink);
}  // namespace KMultiParameterHostParameters
