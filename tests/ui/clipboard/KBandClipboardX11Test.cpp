// The band's copy and paste over the CLIPBOARD selection of a virtual X server, against another
// program on the display (plain Xlib): our copy is read there under the target "EqBand" as the
// XML document with its declaration, and text is no longer offered; what the other program offers
// under "EqBand" pastes into the band.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestXvfb.h"
#include "core/KEventProcessor.h"
#include "equalizer/KEqualizerBandClipboard.h"
#include "io/KClipboard.h"
#include "platform/os/KOSClipboard.h"
#include "platform/window/x11/KX11Clipboard.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KControl.h"

// Xlib's macros last: they would rename the framework's names.
#include "common/KTestX11Client.h"

namespace
{
using KTestX11::OtherClient;
using KWin::X11Clipboard;

bool Has(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Each test gets its own X server, and the framework's global clipboard backend is swapped for one
// connected to it. The tests work on band 2 of a local equalizer, through the same caption buttons
// a user would click.
class BandClipboardX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip or a failed assertion leaves SetUp early, but googletest still calls TearDown, so
        // the later members may be null there.
        if (!KTestXvfb::Server::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server.Start());
        x11 = KTestX11::OpenTestClipboard(server.Name());
        ASSERT_NE(x11, nullptr);
        before = KOS::SetClipboardBackend(x11.get());
        other = std::make_unique<OtherClient>(server.Name());
        ASSERT_TRUE(other->Ok());
        window = std::make_unique<KControl>(nullptr, KString("band"));
        window->CreateTreeLock();
        clipboard = std::make_unique<KEqualizerBandClipboard>(equalizer, 2);
        clipboard->AddCaptionButtons(window.get());
    }
    void TearDown() override
    {
        // Posted events run first, while the clipboard and window they may concern still exist.
        KGetEventProcessor()->ProcessEvents();
        clipboard.reset();
        window.reset();
        other.reset();
        // A null x11 means the backend was never swapped; restoring then would install the null in
        // "before". The restore comes ahead of x11.reset() so that the global backend never points
        // at a destroyed object, and the server stops last, after its clients are gone.
        if (x11 != nullptr)
            KOS::SetClipboardBackend(before);
        x11.reset();
        server.Stop();
    }
    // When the command throws, ProcessEvents is not reached, and the caller has to run the posted
    // events itself.
    void Click(const char* name)
    {
        ASSERT_TRUE(KCaptionButton::Run(window.get(), KString(name)));
        KGetEventProcessor()->ProcessEvents();
    }

    KTestXvfb::Server server;
    std::unique_ptr<X11Clipboard> x11;
    KOS::ClipboardBackend* before = nullptr;
    std::unique_ptr<OtherClient> other;
    KEqualizerBase equalizer;
    std::unique_ptr<KControl> window;
    std::unique_ptr<KEqualizerBandClipboard> clipboard;
};

}  // namespace

TEST_F(BandClipboardX11, OurCopyIsReadUnderEqBandAndTextIsGone)
{
    // Text is put up first so that its absence after the copy shows the old offer was replaced,
    // not that there was none.
    KClipboardPutText(KString("text copied before"));
    ASSERT_TRUE(Has(other->Targets(), "UTF8_STRING"));

    equalizer.EditBand(2, [](KEqualizerBand& b) {
        b.logFrequency = 3.5;
        b.gainDb = 4.5;
        b.enabled = true;
    });
    Click("copy");
    const std::vector<std::string> targets = other->Targets();
    EXPECT_TRUE(Has(targets, "EqBand"));
    EXPECT_FALSE(Has(targets, "UTF8_STRING"));
    EXPECT_FALSE(Has(targets, "STRING"));
    const auto answer = other->Read("EqBand");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->type, "EqBand");
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(answer->bytes.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << answer->bytes;
    EXPECT_NE(answer->bytes.find("<EqBand "), std::string::npos) << answer->bytes;
    EXPECT_NE(answer->bytes.find("x=\"3.5\""), std::string::npos) << answer->bytes;
    EXPECT_NE(answer->bytes.find("y=\"4.5\""), std::string::npos) << answer->bytes;
    EXPECT_FALSE(other->Read("UTF8_STRING").has_value());
}

TEST_F(BandClipboardX11, WhatAnotherProgramOffersUnderEqBandPastes)
{
    struct Log : KEventTarget
    {
        void On(KOnNotifyParams*) { ++count; }
        int count = 0;
    } log;
    clipboard->GetManager().OnChange().AddHandler(&log, &Log::On);
    const std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                            "<Band x=\"2.75\" y=\"-30\" type=\"HighPass\" Order=\"3\"/>";
    // The text offered alongside carries y="1": had the paste taken it, the gain would be 1
    // instead of the clamped -30.
    other->Own(OtherClient::With({{"EqBand", xml}, {"UTF8_STRING", "<EqBand y=\"1\"/>"}}));
    Click("paste");
    const KEqualizerBand band = equalizer.GetBand(2);
    // 2.75 has an exact binary form, so comparing for equality is sound.
    EXPECT_EQ(band.logFrequency, 2.75);
    EXPECT_EQ(band.gainDb, -KEqualizerMaxGainDb) << "clamped";
    EXPECT_EQ(band.type, KAudioFilters::HighPass);
    EXPECT_EQ(band.order, 3);
    EXPECT_EQ(log.count, 1);

    // Text alone is no band.
    other->Own(OtherClient::With({{"UTF8_STRING", "<EqBand y=\"1\"/>"}}));
    EXPECT_THROW(Click("paste"), KException);
    // The throw skipped the event run in Click; without this one, a notification posted by the
    // failed paste would escape the count below.
    KGetEventProcessor()->ProcessEvents();
    EXPECT_EQ(equalizer.GetBand(2).gainDb, -KEqualizerMaxGainDb);
    EXPECT_EQ(log.count, 1);
    other->StopServing();
}
