#pragma once
// The product host over the real equalizer on the headless window system, processing, with a
// window of the test's and a private home, every question it asks answered "yes"; the strip's
// controls, which look at the multiparameters, go before the host does. BankFixture adds the
// first multiparameter, whose bank commands pause in the test's function.
#include <gtest/gtest.h>

#include <memory>

#include "common/KTestHome.h"
#include "common/KTestWidgetWindow.h"
#include "shell/KAdapterMultiParameter.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "ui/controls/KFrameworkDialogs.h"

namespace KTestProductHost
{

class Fixture : public KTestWidgets::Fixture
{
protected:
    void SetUp() override
    {
        KTestWidgets::Fixture::SetUp();
        host_.reset(dynamic_cast<KKelvaneAudioEffectPlugin*>(KCreateProductHost()));
        ASSERT_NE(host_, nullptr);
        BeforeProcessing(*host_);
        host_->InitProcessing();
        window_ = Window(300, 200);
        previousQuestion_ = KSetQuestionHandler(&AnswerYes);
    }
    // What a suite sets on the host before it starts processing.
    virtual void BeforeProcessing(KKelvaneAudioEffectPlugin&) {}
    void TearDown() override
    {
        KSetQuestionHandler(previousQuestion_);
        if (host_ != nullptr)
        {
            for (int32_t i = 0; i < KMultiParameterSet::Count; ++i)
                host_->multiParameterControls[i] = {};
            host_->multiParameterStripBuilt = false;
        }
        windowsMade.clear();
        host_.reset();
        KTestWidgets::Fixture::TearDown();
    }

    KTestHome::PrivateHome home_{KTestHome::MadeHome | KTestHome::MadeConfig};
    std::unique_ptr<KKelvaneAudioEffectPlugin> host_;
    KWindow* window_ = nullptr;

private:
    static bool AnswerYes(const KString&, KControl*, int32_t, const KString&) { return true; }
    KQuestionHandler previousQuestion_ = nullptr;
};

class BankFixture : public Fixture
{
protected:
    explicit BankFixture(KAdapterMultiParameter::BankGainWait pause) : pause_(pause) {}
    void SetUp() override
    {
        Fixture::SetUp();
        if (HasFatalFailure())
            return;
        multi_ = dynamic_cast<KAdapterMultiParameter*>(&host_->multiParameters[0]);
        ASSERT_NE(multi_, nullptr);
        previousPause_ = KAdapterMultiParameter::SetBankGainWait(pause_);
    }
    void TearDown() override
    {
        KAdapterMultiParameter::SetBankGainWait(previousPause_);
        multi_ = nullptr;
        Fixture::TearDown();
    }

    KAdapterMultiParameter* multi_ = nullptr;

private:
    KAdapterMultiParameter::BankGainWait pause_;
    KAdapterMultiParameter::BankGainWait previousPause_ = nullptr;
};

}  // namespace KTestProductHost
