// The commands of the multiparameter editor's bank panel that work on all banks at once:
// "Auto-gain" levels the banks' loudness with the plug-in's automatic gain compensation, "Move to
// bank" reorders the banks and "Set current value as defaut" makes the value the default.
#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>

#include "core/KException.h"
#include "core/KLock.h"
#include "core/KThread.h"
#include "io/KStartup.h"
#include "plugin/KContentData.h"
#include "shell/KAdapterMultiParameter.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapter.h"
#include "ui/controls/KOutputGainJob.h"
#include "ui/controls/KProgressWindow.h"
#include "ui/window/KWindows.h"
#include "ui/window/style/KStyleNames.h"

namespace
{
std::atomic<KAdapterMultiParameter::BankGainWait> gBankGainWait{nullptr};

void Pause(KAudioEffectPluginToAudioPluginAdapter& adapter, KProgressWindow* progress, int32_t milliseconds)
{
    if (KAdapterMultiParameter::BankGainWait wait = gBankGainWait.load())
        wait(adapter, progress, milliseconds);
    else
        KSleep(milliseconds);
}

// The window system's busy state: the wait cursor over every window until the scope ends, then
// the cursor that was forced before.
class BusyScope
{
public:
    BusyScope()
    {
        if (KWindows* windows = KGetWindows())
        {
            saved_ = windows->GetForcedCursor();
            windows->SetForcedCursor(KStdCursorWait);
            windows->RefreshHover();
        }
    }
    ~BusyScope()
    {
        if (KWindows* windows = KGetWindows())
        {
            windows->SetForcedCursor(saved_);
            windows->RefreshHover();
        }
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    int32_t saved_ = -1;
};

// Runs step and keeps the first failure, so that every step of a clean-up runs.
template <typename Step>
void RunKeepingFirstFailure(std::exception_ptr& first, Step&& step) noexcept
{
    try
    {
        step();
    }
    catch (...)
    {
        if (!first)
            first = std::current_exception();
    }
}
}  // namespace

KAdapterMultiParameter::BankGainWait KAdapterMultiParameter::SetBankGainWait(BankGainWait wait)
{
    return gBankGainWait.exchange(wait);
}

int32_t KAdapterMultiParameter::TakeBankCount() const
{
    // A host's load writes it under the processing lock; a count outside 2..32 never comes from a
    // load, and the divisions by the count less one need two.
    KScopedLock processing(adapter_.processingLock);
    return std::clamp(bankCount, MinBankCount, MaxBankCount);
}

void KAdapterMultiParameter::AutoGain(KControl* owner)
{
    // The progress window handles the queued messages, so the button can be clicked again.
    if (autoGainRunning_)
        return;
    autoGainRunning_ = true;
    autoGainOwner_ = owner;
    autoGainStop_ = false;
    // Its editor window closed meanwhile (DeleteEditorWindow) is deleted once this returned.
    struct Running
    {
        KAdapterMultiParameter& self;
        ~Running() { self.FinishAutoGain(); }
    } running{*this};
    KAudioEffectPluginToAudioPluginAdapter& plugin = adapter_;
    const bool compensationBefore = plugin.IsGainCompensationRequested();
    std::exception_ptr failure;
    RunKeepingFirstFailure(failure, [&] { plugin.RequestGainCompensation(true); });
    {
        std::unique_ptr<BusyScope> busy;
        std::unique_ptr<KProgressWindow> progress;
        if (!failure)
            RunKeepingFirstFailure(failure, [&] {
                busy = std::make_unique<BusyScope>();
                // The run keeps the count it starts with: a host's load may change it between the
                // steps, which hold no lock through their pauses.
                const int32_t banks = TakeBankCount();
                progress = std::make_unique<KProgressWindow>(
                    KContentDataRef(KTranslate(KString(KOutputGainJob::InfoText)), KContentDataRef::ValueDisplayWord),
                    owner, 0.0, double(AutoGainStepsPerBank * banks), 0.0, true, 1, KString());
                // The user's Cancel and a closing editor window both stop the run at its next step.
                progress->SetCancelFlag(&autoGainStop_);
                progress->Show(owner);
                for (int32_t bank = 0; bank < banks; ++bank)
                {
                    {
                        KScopedLock processing(plugin.processingLock);
                        SetValue(double(bank) / double(banks - 1));
                        Apply(false);
                    }
                    for (int32_t step = 0; step < AutoGainStepsPerBank; ++step)
                    {
                        progress->AddProgress(1.0, 0);
                        Pause(plugin, progress.get(), AutoGainStepMilliseconds);
                    }
                    double factor = 0.0;
                    {
                        KScopedLock processing(plugin.processingLock);  // the audio thread writes it
                        factor = plugin.gainCompensation.GetGain();
                    }
                    // A measurement over silence is no factor: the gain stays as it is.
                    plugin.ApplyOutputGain(factor);
                    // The processing lock first: reading a parameter takes it, and it must never
                    // be waited for under the multiparameter lock.
                    KScopedLock processing(plugin.processingLock);
                    SaveBank(bank);
                }
            });
        // Also after a cancel: the AGC as it was, the strip, then the window and the cursor.
        RunKeepingFirstFailure(failure, [&] { plugin.RequestGainCompensation(compensationBefore); });
        // The strip's controls take the window's lock, which painting holds while it reads values
        // under the processing and multiparameter locks: they are refreshed with neither held.
        RunKeepingFirstFailure(failure, [&] { plugin.UpdateMultiParameterControls(index); });
        RunKeepingFirstFailure(failure, [&] { progress.reset(); });
    }
    if (failure)
        std::rethrow_exception(failure);
}

void KAdapterMultiParameter::MoveToBank(int32_t bank, int32_t target)
{
    // The banks stay in place while "Auto-gain" records them.
    if (target < 0 || target >= MoveToBankCommandEnd || autoGainRunning_)
        return;
    const int32_t last = KMultiParameterParameter::BankSlots - 1;
    const int32_t from = std::clamp(bank, 0, last);
    const int32_t to = std::clamp(target, 0, last);
    KAudioEffectPluginToAudioPluginAdapter& plugin = adapter_;
    {
        KScopedLock processing(plugin.processingLock);
        KScopedLock hold(KGetMultiParameterLock());
        for (auto& t : targets)
        {
            float* const banks = t->banks.data();
            if (from < to)
                std::rotate(banks + from, banks + from + 1, banks + to + 1);
            else if (to < from)
                std::rotate(banks + to, banks + from, banks + from + 1);
        }
    }
    {
        KScopedLock processing(plugin.processingLock);
        SetValue(double(to) / double(TakeBankCount() - 1));
        Apply(false);
    }
    // With no lock held, as in AutoGain.
    plugin.UpdateMultiParameterControls(index);
}

void KAdapterMultiParameter::SetCurrentValueAsDefault()
{
    KAudioEffectPluginToAudioPluginAdapter& plugin = adapter_;
    {
        KScopedLock processing(plugin.processingLock);
        KScopedLock hold(KGetMultiParameterLock());
        Value.floatValue.defaultValue = GetValue();
    }
    plugin.UpdateMultiParameterControls(index);
}
