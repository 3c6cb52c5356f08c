// What the built library's editor shows in a host's parent in memory, through both interfaces: the
// caption bar, the analyser toolbar and the bottom strip against reviewed pictures (one picture for
// both interfaces: it is the same editor), and the analyser over a 1 kHz tone. The places come from
// the product's own classes (KEditorPlaces).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestPictures.h"
#include "graphics/KBitmap.h"
#include "integration/KEditorX11Support.h"
#include "integration/editor/KEditorHostSupport.h"
#include "integration/editor/KEditorPlaces.h"

using namespace KProduct;
using KEditorPlaces::Rect;
using KTestHost::EditorOutcome;

namespace
{

class EditorPictures : public KEditorHost::ToneSuite
{
protected:
    void SetUp() override
    {
        ToneSuite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        places = KEditorPlaces::Measured();
        ASSERT_TRUE(places.measured) << "the editor's places could not be measured";
        host = Prepared();
        ASSERT_EQ(host->openEditor(), EditorOutcome::Captured);
        host->pumpEditor(3);
        ASSERT_NE(host->editorParent(), nullptr);
        ASSERT_TRUE(host->editorParent()->hasPicture());
        ASSERT_EQ(host->editorParent()->width(), places.width);
        ASSERT_EQ(host->editorParent()->height(), places.height);
    }
    void TearDown() override
    {
        host.reset();
        ToneSuite::TearDown();
    }

    // The pixel of the last picture, as a screen shows it.
    uint32_t At(int32_t x, int32_t y) const
    {
        const KTestHost::HeadlessParent* parent = host->editorParent();
        return parent->pixels()[size_t(y) * size_t(parent->width()) + size_t(x)] | 0xFF000000u;
    }
    void CheckCrop(const Rect& r, const char* name)
    {
        ASSERT_TRUE(r.Valid()) << name;
        ASSERT_LT(r.right, places.width) << name;
        ASSERT_LT(r.bottom, places.height) << name;
        KBitmap crop(r.right - r.left + 1, r.bottom - r.top + 1);
        for (int32_t y = r.top; y <= r.bottom; ++y)
            for (int32_t x = r.left; x <= r.right; ++x)
                crop.At(x - r.left, y - r.top) = At(x, y);
        KTestPictures::Check(crop, "integration/editor", name);
    }
    // How many pixels of the plot's column differ from the silent picture's: the height of what the
    // analyser drew there (the curve's fill reaches down to the plot's bottom), plus what a label
    // it shows over the column covers.
    int32_t Lift(const std::vector<uint32_t>& silent, int32_t x) const
    {
        int32_t changed = 0;
        for (int32_t y = places.plot.top; y <= places.plot.bottom; ++y)
            changed += At(x, y) != silent[size_t(y) * size_t(places.width) + size_t(x)] ? 1 : 0;
        return changed;
    }

    KEditorPlaces::Places places;
    std::unique_ptr<PluginHost> host;
};

INSTANTIATE_TEST_SUITE_P(Product, EditorPictures, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3), KindTestName);

// "KOrvanta (7.10)", the preset bar, "Bypass", "!", "L+R" and "Settings".
TEST_P(EditorPictures, TheCaptionLooksAsReviewed) { CheckCrop(places.caption, "caption"); }

// The whole row: Areas, Auto-listen, Analyzer, Fill, Sonogram, Settings, Pre, Pause, Normalize,
// Reset, Copy and Paste.
TEST_P(EditorPictures, TheToolbarLooksAsReviewed) { CheckCrop(places.toolbar, "toolbar"); }

// The whole row: "Upsampling" with "1x", AGC, Set, the slots A to H, A/B, Morph, copy and paste.
TEST_P(EditorPictures, TheBottomStripLooksAsReviewed) { CheckCrop(places.strip, "strip"); }

// The analyser switched on through a click on its toolbar switch: the tone's column rises above
// the columns an octave away on either side once blocks of it ran.
TEST_P(EditorPictures, A1kHzToneLiftsTheAnalyserAt1kHz)
{
    ASSERT_TRUE(places.plot.Valid());
    ASSERT_TRUE(places.column500 < places.column1k && places.column1k < places.column2k);
    for (const int32_t kind : {KHeadlessMouseDown, KHeadlessMouseUp})
    {
        ASSERT_TRUE(host->sendInput(KHeadlessInputEvent{kind, places.analyzer.x, places.analyzer.y, 0, 0, 0}));
        host->pumpEditor(1);
    }
    host->pumpEditor(2);
    // The analyser on, before any tone: what it shows of silence.
    std::vector<uint32_t> silent(size_t(places.width) * size_t(places.height));
    for (int32_t y = 0; y < places.height; ++y)
        for (int32_t x = 0; x < places.width; ++x)
            silent[size_t(y) * size_t(places.width) + size_t(x)] = At(x, y);

    const std::vector<std::vector<float>> tone = Tone();
    std::vector<float> outL(kFrames), outR(kFrames);
    float* outputs[2] = {outL.data(), outR.data()};
    size_t at = 0;
    auto lifted = [&] {
        const int32_t lift = Lift(silent, places.column1k);
        return lift > (places.plot.bottom - places.plot.top) / 4 && lift > Lift(silent, places.column500) &&
               lift > Lift(silent, places.column2k);
    };
    // Blocks and idle rounds as a host runs them, until the column rose (the editor's update
    // thread posts at most every 100 ms; bounded at three seconds).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!lifted() && std::chrono::steady_clock::now() < end)
    {
        for (int block = 0; block < 4; ++block)
        {
            if (at + kFrames > tone[0].size())
                at = 0;
            const float* inputs[2] = {tone[0].data() + at, tone[1].data() + at};
            host->process(inputs, outputs, kFrames);
            at += kFrames;
        }
        host->pumpEditor(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The tone at -6 dB full scale stands over a quarter of the plot's height; an octave away on
    // either side the analyser shows less (at 2 kHz the tone's label may cover the top).
    const int32_t lift1k = Lift(silent, places.column1k);
    EXPECT_GT(lift1k, (places.plot.bottom - places.plot.top) / 4) << "the analyser drew at 1 kHz";
    EXPECT_GT(lift1k, Lift(silent, places.column500)) << "above 500 Hz";
    EXPECT_GT(lift1k, Lift(silent, places.column2k)) << "above 2 kHz";
}

}  // namespace
