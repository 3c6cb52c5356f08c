// Shared by the product host, state document and settings slot tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/KTestWindowSystem.h"
#include "core/KEventProcessor.h"
#include "io/KMemoryStream.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSEnvironment.h"
#include "platform/os/KOSTestFolder.h"
#include "shell/KKelvaneAudioEffectPlugin.h"

namespace KShellTest
{
// Deep equality: name, text, attributes in order, children in order.
inline ::testing::AssertionResult SameTree(const KXMLItem& a, const KXMLItem& b, const std::string& path = "")
{
    const std::string here = path + "/" + a.GetName().ToUTF8();
    if (a.GetName().ToUTF8() != b.GetName().ToUTF8())
        return ::testing::AssertionFailure() << here << ": name " << b.GetName().ToUTF8();
    if (a.GetText().ToUTF8() != b.GetText().ToUTF8())
        return ::testing::AssertionFailure() << here << ": text differs";
    if (a.GetAttributeCount() != b.GetAttributeCount())
        return ::testing::AssertionFailure() << here << ": " << a.GetAttributeCount() << " vs "
                                             << b.GetAttributeCount() << " attributes";
    for (int i = 0; i < a.GetAttributeCount(); ++i)
    {
        const KAttribute& x = a.GetAttributeAt(i);
        const KAttribute& y = b.GetAttributeAt(i);
        if (x.name.ToUTF8() != y.name.ToUTF8() || x.value.ToUTF8() != y.value.ToUTF8())
            return ::testing::AssertionFailure() << here << ": " << x.name.ToUTF8() << "=" << x.value.ToUTF8()
                                                 << " vs " << y.name.ToUTF8() << "=" << y.value.ToUTF8();
    }
    if (a.GetSubItemCount() != b.GetSubItemCount())
        return ::testing::AssertionFailure() << here << ": child count differs";
    for (int i = 0; i < a.GetSubItemCount(); ++i)
    {
        auto r = SameTree(*a.GetSubItemAt(i), *b.GetSubItemAt(i), here);
        if (!r)
            return r;
    }
    return ::testing::AssertionSuccess();
}

inline std::unique_ptr<KXMLItem> ParseXml(const std::string& text)
{
    KMemoryStream stream;
    stream.Write(text.data(), static_cast<int32_t>(text.size()));
    stream.Seek(0, KStream::FromStart);
    auto item = std::make_unique<KXMLItem>();
    EXPECT_TRUE(item->Parse(stream)) << text;
    return item;
}

inline std::string Attr(const KXMLItem& item, const char* name)
{
    const int found = item.FindAttribute(KString::FromUTF8(name));
    return found < 0 ? std::string("<none>") : item.GetAttributeAt(found).value.ToUTF8();
}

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

// A product host over the equalizer with HOME and the configuration in a temporary
// folder.
class HostFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(KOS::CreateDirectory(root_ / "home"));
        ASSERT_TRUE(KOS::CreateDirectory(root_ / "config"));
        home_ = std::make_unique<KOS::ScopedEnvironmentVariable>("HOME", root_ / "home");
        config_ = std::make_unique<KOS::ScopedEnvironmentVariable>("XDG_CONFIG_HOME", root_ / "config");
    }
    void TearDown() override
    {
        hosts_.clear();
        config_.reset();
        home_.reset();
    }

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

    KOSTest::TestFolder root_;
    std::unique_ptr<KOS::ScopedEnvironmentVariable> home_;
    std::unique_ptr<KOS::ScopedEnvironmentVariable> config_;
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
