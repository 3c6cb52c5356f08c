// How hosts hand over their audio buffers: many process in place (each output is its input's buffer),
// some share one buffer between input channels. The product must give the same audio as with
// separate buffers, through either interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "integration/KProductSupport.h"

namespace
{

using namespace KProduct;

class HostBuffers : public BothInterfaces
{
};

constexpr int kBlock = 512;
constexpr size_t kFrames = kLatency + 8 * kBlock + 100;

enum class Layout
{
    Separate,           // inputs and outputs all distinct
    InPlace,            // output c is input c's buffer
    LeftInPlace,        // only the left output is its input's buffer
    SharedInput,        // both inputs read one buffer; outputs distinct
    SharedInputInPlace  // both inputs read one buffer, which is also the left output
};

struct LayoutCase
{
    const char* name;
    Layout layout;
};

// Runs `left` and `right` (the right one is ignored for the shared layouts, which feed `left` to
// both inputs) through a freshly opened instance with a Peak band and an output gain set.
std::vector<std::vector<float>> Render(PluginKind kind, Layout layout, const std::vector<float>& left,
                                       const std::vector<float>& right)
{
    auto host = Open(kind);
    EXPECT_TRUE(host);
    if (!host)
        return {};
    SetPeak(*host, 2, 900.0, 9.0, 2.0);
    host->setParameter(kGain, OutputGainValue(-3.0));
    host->prepare(44100.0, kBlock);

    std::vector<std::vector<float>> result(2, std::vector<float>(kFrames));
    std::vector<float> in[2], out[2];
    for (size_t offset = 0; offset < kFrames; offset += kBlock)
    {
        const int n = static_cast<int>(std::min<size_t>(kBlock, kFrames - offset));
        for (int c = 0; c < 2; ++c)
        {
            const std::vector<float>& source = c == 0 ? left : right;
            in[c].assign(source.begin() + static_cast<long>(offset), source.begin() + static_cast<long>(offset) + n);
            out[c].assign(static_cast<size_t>(n), 0.0f);
        }
        const float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {out[0].data(), out[1].data()};
        switch (layout)
        {
        case Layout::Separate: break;
        case Layout::InPlace:
            outputs[0] = in[0].data();
            outputs[1] = in[1].data();
            break;
        case Layout::LeftInPlace: outputs[0] = in[0].data(); break;
        case Layout::SharedInput: inputs[1] = in[0].data(); break;
        case Layout::SharedInputInPlace:
            inputs[1] = in[0].data();
            outputs[0] = in[0].data();
            break;
        }
        host->process(inputs, outputs, n);
        for (int c = 0; c < 2; ++c)
            std::copy(outputs[c], outputs[c] + n, result[static_cast<size_t>(c)].begin() + static_cast<long>(offset));
    }
    return result;
}

TEST_P(HostBuffers, AliasedBuffersGiveTheOutputOfSeparateOnes)
{
    const auto signal = KBadInput::Signal(kFrames, 23);
    const std::vector<float>& left = signal[0];
    const std::vector<float>& right = signal[1];
    const auto separate = Render(kind(), Layout::Separate, left, right);
    const auto sharedReference = Render(kind(), Layout::Separate, left, left);
    ASSERT_EQ(separate.size(), 2u);
    // The setting is heard, so that a copy of the input could not pass for the right output.
    double moved = 0.0;
    for (size_t i = kLatency; i < kFrames; ++i)
        moved = std::max(moved, static_cast<double>(std::fabs(separate[0][i] - left[i - kLatency])));
    EXPECT_GT(moved, 1e-2);

    const LayoutCase cases[] = {
        {"in place", Layout::InPlace},
        {"left in place", Layout::LeftInPlace},
        {"one buffer for both inputs", Layout::SharedInput},
        {"one buffer for both inputs and the left output", Layout::SharedInputInPlace},
    };
    for (const LayoutCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool shared = c.layout == Layout::SharedInput || c.layout == Layout::SharedInputInPlace;
        const auto output = Render(kind(), c.layout, left, shared ? left : right);
        const auto& expected = shared ? sharedReference : separate;
        ASSERT_EQ(output.size(), 2u);
        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < kFrames; ++i)
                ASSERT_EQ(output[ch][i], expected[ch][i]) << "channel " << ch << " sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(BothInterfaces, HostBuffers, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3),
                         KindTestName);

}  // namespace
