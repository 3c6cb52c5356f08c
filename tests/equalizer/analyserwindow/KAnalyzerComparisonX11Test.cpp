// The comparison curve between two analysers over the CLIPBOARD selection of a virtual X server:
// each analyser talks through its own connection, as two plug-in instances in two hosts would;
// another program on the display reads the copy under "KAnalyzerResults".
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestXvfb.h"
#include "equalizer/KAnalyzerEngine.h"
#include "io/KClipboard.h"
#include "platform/os/KOSClipboard.h"
#include "platform/window/x11/KX11Clipboard.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KControl.h"

// Xlib's macros last: they would rename the framework's names.
#include "common/KTestX11Client.h"

namespace
{
using KWin::X11Clipboard;

class ComparisonX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!KTestXvfb::Server::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server.Start());
        first = KTestX11::OpenTestClipboard(server.Name());
        second = KTestX11::OpenTestClipboard(server.Name());
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        before = KOS::SetClipboardBackend(first.get());
    }
    void TearDown() override
    {
        if (first != nullptr)
            KOS::SetClipboardBackend(before);
        first.reset();
        second.reset();
        server.Stop();
    }

    KTestXvfb::Server server;
    std::unique_ptr<X11Clipboard> first, second;
    KOS::ClipboardBackend* before = nullptr;
};

}  // namespace

TEST_F(ComparisonX11, ACopyInOneInstancePastesInAnother)
{
    KSpectralAnalyzerAdvanced source;
    source.Kinds[0].Enabled = 1;
    source.SetDisplay(&source);
    source.Reconfigure(48000.0, true);
    std::vector<float> block(8192);
    for (int round = 0; round < 8; ++round)
    {
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = 0.5f * float(std::sin(2.0 * M_PI * 440.0 * double(round * 8192 + int(i)) / 48000.0));
        float* channels[2] = {block.data(), block.data()};
        source.FeedAnalyzer(channels, int32_t(block.size()), 2);
    }
    std::vector<float> raw(1024, 0.0f);
    source.GetSpectrum(source.ChannelState(0), raw.data(), 0, 0.0);

    KControl root(nullptr, KString("root"));
    root.CreateTreeLock();
    auto* button = new KButton(&root, KString("comparecopy"), KContentDataRef::MakeEmpty());
    button->GetTags().Attach(0, new KAnalyzerKindTag(0), true);
    KOnClickParams click;
    click.sender = button;
    source.OnCompareCopy(&click);

    {
        KTestX11::OtherClient other(server.Name());
        ASSERT_TRUE(other.Ok());
        const auto answer = other.Read("KAnalyzerResults");
        ASSERT_TRUE(answer.has_value());
        EXPECT_NE(answer->bytes.find("<KAnalyzerSpectrum"), std::string::npos);
    }

    // The other instance reads through its own connection.
    KOS::SetClipboardBackend(second.get());
    KSpectralAnalyzerAdvanced target;
    target.Reconfigure(44100.0, true);
    target.OnComparePaste();
    KOS::SetClipboardBackend(first.get());
    EXPECT_TRUE(target.ComparisonEnable);
    EXPECT_EQ(std::memcmp(target.ComparisonData, raw.data(), raw.size() * sizeof(float)), 0);
}
