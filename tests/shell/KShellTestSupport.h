// Shared by the product host, state document and settings slot tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/KTestHome.h"
#include "common/KTestWindowSystem.h"
#include "common/KTestXML.h"
#include "core/KEventProcessor.h"
#include "io/KXMLItem.h"
#include "shell/KKelvaneAudioEffectPlugin.h"

namespace KShellTest
{
using KTestXML::Attr;
using KTestXML::ParseXml;
using KTestXML::SameTree;

// The host side of a plug-in that only records the automation it is sent.
class RecordingHostAdapter : public KAudioPluginAdapter
{
public:
    void SendAutomation(int32_t index, double value) override { sent.push_back({index, value}); }
    void SendBypassAutomation(bool) override {}
    void GenerateMIDIEvent(int32_t, const uint8_t[4]) override {}
    void ReportLatency() override {}
    bool ChangeEditorSize(const KEditorSize&) override { return true; }
    std::vector<std::pair<int32_t, double>> sent;
};

// A product host over the equalizer in a private home.
class HostFixture : public ::testing::Test
{
protected:
    void TearDown() override { hosts_.clear(); }

    KKelvaneAudioEffectPlugin& Make()
    {
        KAudioPlugin* made = KCreateProductHost();
        auto* host = dynamic_cast<KKelvaneAudioEffectPlugin*>(made);
        EXPECT_NE(host, nullptr);
        hosts_.emplace_back(host);
        host->InitProcessing();
        return *host;
    }

    static std::unique_ptr<KXMLItem> Save(KKelvaneAudioEffectPlugin& host)
    {
        auto settings = std::make_unique<KXMLItem>(KString("settings"));
        KXMLStorage context(settings.get(), 1);
        host.Store(context);
        return settings;
    }

    static std::unique_ptr<KXMLItem> SaveSettingsOnly(KKelvaneAudioEffectPlugin& host)
    {
        auto settings = std::make_unique<KXMLItem>(KString("settings"));
        KXMLStorage context(settings.get(), 1);
        host.StoreSettings(context);
        return settings;
    }

    KTestHome::PrivateHome home_{KTestHome::MadeHome | KTestHome::MadeConfig};
    std::vector<std::unique_ptr<KKelvaneAudioEffectPlugin>> hosts_;
};

// The same with a window system in memory installed for every plug-in.
class HostWithWindowsFixture : public HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        previous_ = KSetAudioPluginEditorHost(&windows_);
    }
    void TearDown() override
    {
        HostFixture::TearDown();
        KGetEventProcessor()->ProcessEvents();
        KSetAudioPluginEditorHost(previous_);
    }
    KTestWindows::Recording windows_;
    KAudioPluginEditorHost* previous_ = nullptr;
};
}  // namespace KShellTest
