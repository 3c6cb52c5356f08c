// The product host's automatic gain compensation actions: the normal "Set" of the editor header
// and the batch that levels the output gain of every preset of the presets file.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

#include "core/KException.h"
#include "core/KFormatter.h"
#include "platform/os/KOSTime.h"
#include "plugin/KContentData.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/controls/KOutputGainJob.h"
#include "ui/controls/KProgressWindow.h"
#include "ui/window/KWindowSystem.h"

namespace
{
std::atomic<KPresetLevellingWait> gLevellingWait{nullptr};

// The system's pause in slices, so that the progress window (and its Cancel button) stays alive
// while the host plays audio through the AGC meter.
double SystemWait(KKelvaneAudioEffectPlugin& plugin, KProgressWindow* progress, uint32_t milliseconds)
{
    constexpr uint32_t Slice = 100;
    for (uint32_t waited = 0; waited < milliseconds; waited += Slice)
    {
        KOS::SleepMilliseconds(std::min(Slice, milliseconds - waited));
        if (progress != nullptr)
            progress->PumpMessages();
    }
    return plugin.GetMeasuredGain();
}

bool IsValidGainFactor(double factor) { return std::isfinite(factor) && factor > 0.0; }

// The product host as the output gain job sees it: the AGC flag is the plug-in's, the running
// flag lives as long as one job.
class GainJobHost : public KOutputGainJobHost
{
public:
    GainJobHost(KKelvaneAudioEffectPlugin& plugin, KControl* owner) : plugin_(plugin), owner_(owner) {}

    bool IsAGCRunning() const override { return running_ || plugin_.IsGainCompensationRequested(); }
    void SetAGCRunning(bool running) override { running_ = running; }
    void ToggleAGC() override { plugin_.RequestGainCompensation(!plugin_.IsGainCompensationRequested()); }
    void StepAGC() override { plugin_.ApplyOutputGain(plugin_.GetMeasuredGain()); }
    KControl* GetEditorControl() override { return owner_; }

private:
    KKelvaneAudioEffectPlugin& plugin_;
    KControl* owner_;
    bool running_ = false;
};
}  // namespace

KPresetLevellingWait KKelvaneAudioEffectPlugin::SetPresetLevellingWait(KPresetLevellingWait wait)
{
    return gLevellingWait.exchange(wait);
}

void KKelvaneAudioEffectPlugin::OnSetAGC(KOnClickParams* params)
{
    KControl* owner = params != nullptr ? params->sender : nullptr;
    constexpr uint32_t batchKeys = KModifierControl | KModifierAlt | KModifierShift;
    if ((KControl::GetModifierKeys() & batchKeys) != batchKeys)
    {
        ComputeOptimalOutputGain(owner);
        return;
    }
    LevelPresetGains(owner);
}

void KKelvaneAudioEffectPlugin::ComputeOptimalOutputGain(KControl* owner)
{
    GainJobHost host(*this, owner);
    RunOutputGainJob(host);
}

KPresetLevellingResult KKelvaneAudioEffectPlugin::LevelPresetGains(KControl* owner)
{
    KPresetLevellingResult result;
    // The AGC stays on with the longer window afterwards: the next plain "Set" applies what it
    // measured since.
    gainCompensation.window = LevellingMeasuringTime;
    RequestGainCompensation(true);

    result.count = presetManager.CountPresets();
    bool cancelled = false;
    auto progress = std::make_unique<KProgressWindow>(
        KContentDataRef(KTranslate(KString("Processing presets")), KContentDataRef::ValueDisplayWord), owner, 0.0,
        double(result.count - 1), 0.0, true, 1, KString());
    progress->SetCancelFlag(&cancelled);
    progress->Show(owner);

    const KPresetLevellingWait wait = gLevellingWait.load();
    try
    {
        for (int32_t i = 0; i < result.count && !cancelled; ++i)
        {
            if (!presetManager.ApplyPresetByIndex(nullptr, i))
            {
                ++result.skipped;
                continue;
            }
            const double measured = wait != nullptr ? wait(*this, progress.get(), LevellingWaitMilliseconds)
                                                    : SystemWait(*this, progress.get(), LevellingWaitMilliseconds);
            // A measurement over silence (the host stopped) must not reach the library.
            if (!IsValidGainFactor(measured) || !ApplyOutputGain(measured))
                ++result.skipped;
            else if (presetManager.StoreCurrentPreset(nullptr))
                ++result.stored;
            else
                ++result.skipped;
            if (!cancelled)
                progress->SetProgress(double(i), 0);
        }
    }
    catch (const KException& failure)
    {
        result.failed = true;
        KShowErrorDialog(failure.GetMessage(), KContentDataRef::ValueDisplayWord, owner, KString());
    }
    result.cancelled = cancelled;
    currentPresetIndex = presetManager.currentPresetIndex;
    progress.reset();

    if (!result.failed && result.skipped > 0)
        KShowErrorDialog(KFormatterRef(KTranslate(KString("The output gain of {0} presets could not be measured; "
                                                          "they were left unchanged.")))
                             .ArgInt(result.skipped)
                             .GetText(),
                         KContentDataRef::ValueDisplayWord, owner, KString());
    return result;
}
