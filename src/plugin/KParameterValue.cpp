/*
 * Turns the gestures of a value control into changes of one host parameter, and has controls
 * repainted when the host changes one. Resets, steps and parsed texts all end in SetNormalized,
 * which clamps, snaps to the choices and drops writes that change nothing before it calls the
 * plug-in. The second half keeps a process-wide list of plug-in and target pairs behind one mutex.
 * A refresh walks a copy of the matching targets with the mutex released, so a target may register
 * or remove targets while it is being refreshed.
 */
#include "plugin/KParameterValue.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "plugin/KAudioPlugin.h"

KParameterValue::KParameterValue(KAudioPlugin* plugin, int32_t index) : plugin_(plugin), index_(index) {}

bool KParameterValue::SetDefault()
{
    // The result is dropped on purpose of the contract: the answer is true even when the parameter
    // already stood at its default.
    SetNormalized(GetDefaultNormalized());
    return true;
}

KString KParameterValue::FormatValue() const
{
    return plugin_ != nullptr ? plugin_->GetParameterValueName(index_) : KString();
}

KContentDataRef KParameterValue::GetContentFrom01(double x) const
{
    return MakeContent(plugin_ != nullptr ? plugin_->GetParameterValueNameFrom01(index_, std::clamp(x, 0.0, 1.0))
                                          : KString());
}

bool KParameterValue::ParseValue(const KString& text)
{
    if (plugin_ == nullptr)
        return false;
    return SetNormalized(plugin_->ParseParameterValueName(index_, text));
}

bool KParameterValue::StepAccelerated(int direction, int speed)
{
    if (direction == 0)
        return false;
    // Speed 3 gives 1 << 3 = 8 steps, and from speed 5 on it stays at 32. The clamp also keeps a
    // negative speed from becoming a negative shift count, which is undefined.
    const int shift = std::clamp(speed, 0, 5);
    const int steps = std::min(1 << shift, static_cast<int>(LargestAcceleratedSteps));
    return Step(direction < 0 ? -steps : steps);
}

bool KParameterValue::Step(int amount)
{
    if (amount == 0)
        return false;
    // A move past an end lands on the end: with 5 choices the increment is 0.25, so 3 steps up
    // from 0.5 give 1.25, which becomes 1.
    return SetNormalized(std::clamp(GetNormalized() + amount * GetIncrement(), 0.0, 1.0));
}

double KParameterValue::GetNormalized() const
{
    if (plugin_ == nullptr)
        return 0.0;
    const double x = plugin_->GetParameter(index_);
    // std::clamp lets NaN through, so a non-finite value has to be replaced before the step
    // arithmetic uses it.
    return std::isfinite(x) ? std::clamp(x, 0.0, 1.0) : 0.0;
}

bool KParameterValue::SetNormalized(double x)
{
    if (plugin_ == nullptr || !std::isfinite(x) || index_ < 0 || index_ >= plugin_->GetParameterCount())
        return false;
    x = std::clamp(x, 0.0, 1.0);
    const int n = GetStepCount();
    // Snaps to the nearest of n evenly spaced positions: with n = 5, an x of 0.6 becomes
    // round(2.4) / 4 = 0.5.
    if (n > 1)
        x = std::round(x * (n - 1)) / (n - 1);
    // The host sees a parameter as a 32-bit float in places: closer than that is no change.
    if (std::fabs(x - GetNormalized()) < 1e-7)
        return false;
    plugin_->SetParameter(index_, x, false);
    return true;
}

int KParameterValue::GetStepCount() const
{
    if (plugin_ == nullptr)
        return 0;
    const int32_t steps = plugin_->GetParameterStepCount(index_);
    // The plug-in counts the intervals between choices, this class the choices themselves: 1
    // becomes 2 for a switch.
    return steps > 0 ? steps + 1 : 0;
}

double KParameterValue::GetDefaultNormalized() const
{
    if (plugin_ == nullptr)
        return 0.0;
    const double x = plugin_->GetParameterDefaultValue(index_);
    return std::isfinite(x) ? std::clamp(x, 0.0, 1.0) : 0.0;
}

double KParameterValue::GetIncrement() const
{
    const int n = GetStepCount();
    return n > 1 ? 1.0 / (n - 1) : 1.0 / ContinuousSteps;
}

// ---------------------------------------------------------------- refresh targets

KParameterRefreshTarget::~KParameterRefreshTarget() = default;

namespace
{

struct TargetEntry
{
    KAutomationRegistry* plugin;
    KParameterRefreshTarget* target;
};

std::mutex& TargetLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<TargetEntry>& Targets()
{
    static std::vector<TargetEntry> targets;
    return targets;
}

}  // namespace

void KRegisterParameterTarget(KAutomationRegistry* plugin, KParameterRefreshTarget* target)
{
    if (plugin == nullptr || target == nullptr)
        return;
    std::lock_guard<std::mutex> hold(TargetLock());
    // A pair is kept once however often it is registered, so one removal is enough.
    for (const TargetEntry& e : Targets())
        if (e.plugin == plugin && e.target == target)
            return;
    Targets().push_back({plugin, target});
}

void KUnregisterParameterTarget(KAutomationRegistry* plugin, KParameterRefreshTarget* target)
{
    std::lock_guard<std::mutex> hold(TargetLock());
    auto& targets = Targets();
    targets.erase(std::remove_if(targets.begin(), targets.end(),
                                 [&](const TargetEntry& e) { return e.plugin == plugin && e.target == target; }),
                  targets.end());
}

void KRefreshParameterControls(KAutomationRegistry* plugin, int32_t first, int32_t count)
{
    if (plugin == nullptr || count <= 0)
        return;
    // Taken out first: a refresh may register or remove targets.
    std::vector<KParameterRefreshTarget*> due;
    {
        std::lock_guard<std::mutex> hold(TargetLock());
        for (const TargetEntry& e : Targets())
            if (e.plugin == plugin)
                due.push_back(e.target);
    }
    for (KParameterRefreshTarget* target : due)
    {
        {
            // Still registered (an earlier refresh may have removed it)?
            std::lock_guard<std::mutex> hold(TargetLock());
            // Compares pointers without following them, so a target that is already gone is
            // skipped untouched. The mutex is not recursive and must be free again before the
            // target is called.
            const auto& targets = Targets();
            if (std::none_of(targets.begin(), targets.end(),
                             [&](const TargetEntry& e) { return e.plugin == plugin && e.target == target; }))
                continue;
        }
        const int32_t index = target->GetParameterIndex();
        // Comparing the difference avoids first + count, which could overflow for a large count.
        // First 4 and count 2 take the indices 4 and 5.
        if (index >= first && index - first < count)
            target->RefreshParameter();
    }
}

int32_t KCountParameterTargets(KAutomationRegistry* plugin)
{
    std::lock_guard<std::mutex> hold(TargetLock());
    return static_cast<int32_t>(
        std::count_if(Targets().begin(), Targets().end(), [&](const TargetEntry& e) { return e.plugin == plugin; }));
}
