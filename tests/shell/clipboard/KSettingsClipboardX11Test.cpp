// The plug-in settings clipboard over the CLIPBOARD selection of a virtual X server: two instances,
// each with a clipboard of its own connection (as two plug-in processes have), copy and paste
// through the server; another program reads our copy under the target "KAudioPluginSettings", and
// what it offers there pastes only when it is one complete settings element of at most 4 MB.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestXML.h"
#include "common/KTestXvfb.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSClipboard.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapter.h"
#include "shell/KShellTestSupport.h"
#include "shell/clipboard/KSettingsClipboardTestSupport.h"

// Xlib's macros last: they would rename the framework's names.
#include "common/KTestX11Client.h"

namespace
{

using KSettingsClipboardTest::Change;
using KTestX11::OtherClient;
using KTestXML::SameTree;
using KWin::X11Clipboard;

class SettingsClipboardX11 : public KShellTest::HostFixture
{
protected:
    void SetUp() override
    {
        KShellTest::HostFixture::SetUp();
        if (!KTestXvfb::Server::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server.Start());
        first = KTestX11::OpenTestClipboard(server.Name());
        second = KTestX11::OpenTestClipboard(server.Name());
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        before = KOS::SetClipboardBackend(first.get());
        installed = true;
        other = std::make_unique<OtherClient>(server.Name());
        ASSERT_TRUE(other->Ok());
    }
    void TearDown() override
    {
        if (installed)
            KOS::SetClipboardBackend(before);
        other.reset();
        second.reset();
        first.reset();
        server.Stop();
        KShellTest::HostFixture::TearDown();
    }
    // The clipboard the instance works with from now on.
    static void Use(X11Clipboard& clipboard) { KOS::SetClipboardBackend(&clipboard); }

    // What our copy of the host's settings looks like on the wire.
    std::string CopiedText(KKelvaneAudioEffectPlugin& host)
    {
        Use(*first);
        EXPECT_TRUE(host.CopySettingsToClipboard());
        const auto answer = other->Read("KAudioPluginSettings");
        EXPECT_TRUE(answer.has_value());
        return answer ? answer->bytes : std::string();
    }

    KTestXvfb::Server server;
    std::unique_ptr<X11Clipboard> first;
    std::unique_ptr<X11Clipboard> second;
    KOS::ClipboardBackend* before = nullptr;
    bool installed = false;
    std::unique_ptr<OtherClient> other;
};

TEST_F(SettingsClipboardX11, CopiedInOneInstanceAndPastedInAnotherThroughTheSelection)
{
    KKelvaneAudioEffectPlugin& source = Make();
    KKelvaneAudioEffectPlugin& target = Make();
    Change(source);
    const std::unique_ptr<KXMLItem> copied = SaveSettingsOnly(source);
    ASSERT_FALSE(SameTree(*copied, *SaveSettingsOnly(target)));

    Use(*first);
    ASSERT_TRUE(source.CopySettingsToClipboard());
    // The other connection owns nothing: its read goes to the first one through the server.
    Use(*second);
    KString failure;
    ASSERT_TRUE(target.PasteSettingsFromClipboard(&failure)) << failure.ToUTF8();
    EXPECT_TRUE(SameTree(*copied, *SaveSettingsOnly(target)));

    // And back the other way, after the second connection took the selection.
    KKelvaneAudioEffectPlugin& third = Make();
    Change(target);
    ASSERT_TRUE(target.CopySettingsToClipboard());
    Use(*first);
    ASSERT_TRUE(third.PasteSettingsFromClipboard(&failure)) << failure.ToUTF8();
    EXPECT_TRUE(SameTree(*SaveSettingsOnly(target), *SaveSettingsOnly(third)));
}

TEST_F(SettingsClipboardX11, AnotherProgramReadsOurCopyUnderItsFormatName)
{
    KKelvaneAudioEffectPlugin& source = Make();
    Change(source);
    const std::string text = CopiedText(source);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << text.substr(0, 80);
    const std::unique_ptr<KXMLItem> parsed = KTestXML::ParseXml(text);
    EXPECT_EQ(parsed->GetName().ToUTF8(), "KAudioPluginSettings");
    parsed->SetName(KString("settings"));
    EXPECT_TRUE(SameTree(*SaveSettingsOnly(source), *parsed));
}

TEST_F(SettingsClipboardX11, WhatAnotherProgramOffersPastesOnlyWhenItIsSettings)
{
    KKelvaneAudioEffectPlugin& source = Make();
    KKelvaneAudioEffectPlugin& target = Make();
    Change(source);
    const std::string good = CopiedText(source);
    const std::string tooLarge(size_t(KAudioEffectPluginToAudioPluginAdapter::MaxPastedSettingsBytes) + 1, ' ');
    struct Case
    {
        const char* what;
        std::map<std::string, std::string> offer;
        bool pastes;
    };
    const std::vector<Case> cases = {
        {"only text", {{"UTF8_STRING", good}, {"STRING", good}}, false},
        {"another root", {{"KAudioPluginSettings", "<settings/>"}}, false},
        {"damaged", {{"KAudioPluginSettings", good.substr(0, good.size() - 40)}}, false},
        {"more than 4 MB, in pieces", {{"KAudioPluginSettings", good + tooLarge}}, false},
        {"the settings", {{"KAudioPluginSettings", good}}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<KXMLItem> before = SaveSettingsOnly(target);
        other->Own(OtherClient::With(c.offer));
        Use(*second);
        KString failure;
        EXPECT_EQ(target.PasteSettingsFromClipboard(&failure), c.pastes) << failure.ToUTF8();
        if (c.pastes)
            EXPECT_TRUE(SameTree(*SaveSettingsOnly(source), *SaveSettingsOnly(target)));
        else
        {
            EXPECT_FALSE(failure.IsEmpty());
            EXPECT_TRUE(SameTree(*before, *SaveSettingsOnly(target)));
        }
        other->StopServing();
    }
}

}  // namespace
