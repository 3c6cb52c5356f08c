// "Auto-gain" and "Move to bank" run on the user-interface thread while a host thread loads states
// that change the multiparameter's bank count and banks: the commands read what a load writes only
// under the processing lock, and run on one consistent copy of the bank count (the one taken when
// they start) across their steps, never holding a lock through a pause. Built for the thread
// sanitizer as well.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "common/KTestProductHost.h"
#include "core/KThread.h"
#include "io/KMemoryStream.h"
#include "shell/KAdapterMultiParameter.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/controls/KProgressBar.h"
#include "ui/controls/KProgressWindow.h"

namespace
{

using Adapter = KAudioEffectPluginToAudioPluginAdapter;

constexpr int32_t DryWet = 0;  // plug-in parameter indices of the equalizer
constexpr int32_t Gain = 1;

std::atomic<int32_t> gPauses{0};
std::atomic<double> gMaximum{0.0};

// A real pause, short; the bar's maximum tells the bank count the run took.
void ShortPause(Adapter&, KProgressWindow* progress, int32_t)
{
    if (progress != nullptr)
        gMaximum.store(progress->GetBar(0)->GetMaximum());
    gPauses.fetch_add(1);
    KSleep(1);
}

class BankCommandHostLoad : public KTestProductHost::BankFixture
{
protected:
    BankCommandHostLoad() : BankFixture(&ShortPause) {}
    void SetUp() override
    {
        gPauses = 0;
        KTestProductHost::BankFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Two states in Banks mode driving the output gain and the mix: 3 and 5 banks.
        KMultiParameter& m = *multi_;
        m.mode = KMultiParameter::BanksMode;
        m.GetTarget(0).Attach(Gain, host_->multiParameterHost);
        m.GetTarget(0).parameterEnabled = true;
        auto second = std::make_unique<KMultiParameterParameter>();
        second->Attach(DryWet, host_->multiParameterHost);
        m.AddTarget(std::move(second));
        for (int32_t count : {3, 5})
        {
            m.bankCount = count;
            for (int32_t k = 0; k < count; ++k)
            {
                m.GetTarget(0).banks[size_t(k)] = float(0.4 + 0.05 * k);
                m.GetTarget(1).banks[size_t(k)] = float(0.1 * k + 0.05);
            }
            states_.emplace_back(std::make_unique<KMemoryStream>());
            host_->SaveState(*states_.back());
        }
        Load(0);
    }
    void TearDown() override { KTestProductHost::BankFixture::TearDown(); }
    // [any thread] Loads state k (0: 3 banks, 1: 5 banks).
    void Load(size_t k)
    {
        KMemoryStream& stream = *states_[k];
        stream.Seek(0, KStream::FromStart);
        EXPECT_TRUE(host_->LoadState(stream));
    }
    // Runs command on this thread while a host thread loads both states in turn.
    template <class Command>
    void WhileLoading(Command&& command)
    {
        std::atomic<bool> running{true};
        std::atomic<int32_t> loads{0};
        std::thread hostThread([&] {
            for (size_t n = 1; running.load() || loads.load() < 4; ++n)
            {
                Load(n % 2);
                loads.fetch_add(1);
            }
        });
        command();
        running = false;
        hostThread.join();
        EXPECT_GE(loads.load(), 4);
    }

    std::vector<std::unique_ptr<KMemoryStream>> states_;
};

TEST_F(BankCommandHostLoad, AutoGainRunsItsStepsForTheBankCountItStartedWith)
{
    for (int round = 0; round < 4; ++round)
    {
        gPauses = 0;
        int32_t banksAtStart = 0;
        WhileLoading([&] {
            {
                KScopedLock processing(host_->processingLock);
                banksAtStart = multi_->bankCount;
            }
            // A load between this read and the command's own is possible; the run's count is one
            // of the two states'.
            multi_->AutoGain(window_);
        });
        const int32_t pauses = gPauses.load();
        EXPECT_TRUE(pauses == 3 * KAdapterMultiParameter::AutoGainStepsPerBank ||
                    pauses == 5 * KAdapterMultiParameter::AutoGainStepsPerBank)
            << pauses << " (" << banksAtStart << " banks at the start)";
        EXPECT_DOUBLE_EQ(gMaximum.load(), double(pauses)) << "the bar counted the run's own steps";
        EXPECT_FALSE(multi_->IsAutoGainRunning());
    }
}

TEST_F(BankCommandHostLoad, MoveToBankWhileStatesLoadLeavesEveryBankCountInRange)
{
    WhileLoading([&] {
        for (int32_t n = 0; n < 200; ++n)
            multi_->MoveToBank(n % 5, (n * 3) % 5);
    });
    KScopedLock processing(host_->processingLock);
    EXPECT_GE(multi_->bankCount, KMultiParameter::MinBankCount);
    EXPECT_LE(multi_->bankCount, KMultiParameter::MaxBankCount);
    EXPECT_GE(multi_->GetValue(), 0.0);
    EXPECT_LE(multi_->GetValue(), 1.0);
}

}  // namespace
