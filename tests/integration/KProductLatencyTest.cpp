// A latency change reaches the host: oversampling divides the equalizer's delay (counted at the
// oversampled rate) by the factor and adds the resampler's own, and each interface announces it
// its own way (VST 2.4 ioChanged after setInitialDelay, VST3 restartComponent(kLatencyChanged)).
#include <gtest/gtest.h>

#include <vector>

#include "integration/KProductSupport.h"

namespace
{

using namespace KProduct;

class ProductLatency : public BothInterfaces
{
protected:
    static bool SetUpsampling(PluginHost& host, int factor, bool highQuality)
    {
        XmlNode root = StateDocument(host.saveState());
        root.set("upsampling", std::to_string(factor));
        root.set("hqupsampling", highQuality ? "1" : "0");
        return host.loadState(CompressedState(XmlText(root)));
    }
    static void RunBlock(PluginHost& host)
    {
        std::vector<float> l(256), r(256);
        const float* in[2] = {l.data(), r.data()};
        float* out[2] = {l.data(), r.data()};
        host.process(in, out, 256);
    }
};

TEST_P(ProductLatency, OversamplingChangesTheLatencyAndTheHostIsTold)
{
    auto host = Open(kind());
    host->prepare(48000.0, 256);
    RunBlock(*host);
    ASSERT_EQ(host->latency(), kLatency);
    const size_t before = host->latencyReports().size();

    struct Case
    {
        int factor;
        bool highQuality;
        int latency;
    };
    // 96 kHz and 192 kHz oversampled rates take the small resampling filter (1536 samples at
    // the oversampled rate); without high quality the resampler adds nothing.
    const Case cases[] = {
        {2, true, kLatency / 2 + 1536 / 2},
        {4, true, kLatency / 4 + 1536 / 4},
        {2, false, kLatency / 2},
        {1, true, kLatency},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "upsampling " << c.factor << (c.highQuality ? " hq" : ""));
        ASSERT_TRUE(SetUpsampling(*host, c.factor, c.highQuality));
        RunBlock(*host);
        EXPECT_EQ(host->latency(), c.latency);
        const std::vector<int> reports = host->latencyReports();
        ASSERT_GT(reports.size(), before);
        EXPECT_EQ(reports.back(), c.latency);
    }

    // Loading the same settings again changes nothing the host has to hear about.
    const size_t settled = host->latencyReports().size();
    ASSERT_TRUE(SetUpsampling(*host, 1, true));
    RunBlock(*host);
    EXPECT_EQ(host->latencyReports().size(), settled);
}

INSTANTIATE_TEST_SUITE_P(BothInterfaces, ProductLatency, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3),
                         KindTestName);

}  // namespace
