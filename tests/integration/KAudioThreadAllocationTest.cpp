// The audio thread allocates nothing, from the first block on: after set-up, after a state load of any
// kind, after the largest block the host announced and after a sample-rate change. Hosts load states
// while the transport runs (project load, undo, preset change), so every allocation here would be a
// potential drop-out. The counter counts only inside the plug-in's block calls, from the first block
// after the event, with no warm-up.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/KAllocationCounter.h"
#include "integration/KProductSupport.h"

using namespace KProduct;

namespace
{

constexpr double kRate = 48000.0;
constexpr int kMaxBlock = 8192;
// Fuzzed states that must load, each followed by counted blocks; fewer under the address sanitizer,
// whose checks make each load several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kFuzzedLoads = 200;
#else
constexpr int kFuzzedLoads = 1000;
#endif

class AudioThreadAllocation : public BothInterfaces
{
protected:
    void SetUp() override
    {
        if (!KTestAllocations::Available())
            GTEST_SKIP() << "this build cannot count allocations";
    }

    // A host with eight bands switched on at +4.8 dB, prepared as a host starts a transport.
    std::unique_ptr<PluginHost> Prepared(double rate = kRate)
    {
        auto host = Open(kind());
        for (int b = 0; b < kBands; ++b)
            SetPeak(*host, b, 60.0 * std::pow(2.0, b * 1.2), 4.8, 1.5);
        host->prepare(rate, kMaxBlock);
        host->countPluginAllocations(&KTestAllocations::Count);
        return host;
    }

    // Blocks of 512 (the first four after the event matter most), one of the largest size, then a few of
    // other sizes.
    static void Run(PluginHost& host, uint32_t seed = 1, bool largestFirst = false)
    {
        static const std::vector<std::vector<float>> input = KBadInput::Signal(kMaxBlock);
        static std::vector<std::vector<float>> output(2, std::vector<float>(kMaxBlock));
        const float* in[2] = {input[0].data(), input[1].data()};
        float* out[2] = {output[0].data(), output[1].data()};
        std::mt19937 random(seed);
        std::vector<int> sizes = {512, 512, 512, 512, kMaxBlock, 1, 64};
        if (largestFirst)
            sizes.insert(sizes.begin(), kMaxBlock);
        for (int i = 0; i < 4; ++i)
            sizes.push_back(1 + static_cast<int>(random() % kMaxBlock));
        for (int frames : sizes)
            host.process(in, out, frames);
    }
};

// The saved state of `host` with some attributes changed ("" removes one).
std::vector<uint8_t> Changed(PluginHost& host, const std::vector<std::pair<std::string, std::string>>& changes)
{
    XmlNode root = StateDocument(host.saveState());
    for (const auto& [key, value] : changes)
    {
        if (value.empty())
            root.remove(key);
        else
            root.set(key, value);
    }
    return CompressedState(XmlText(root));
}

// A state whose values are changed at random but whose form is whole, so that most of them load:
// numbers far out of range, negative, fractional or not numbers at all, in any attribute of any element.
std::vector<uint8_t> WithRandomValues(const XmlNode& good, std::mt19937& random)
{
    XmlNode root = good;
    std::vector<XmlNode*> elements;
    std::vector<XmlNode*> pending = {&root};
    while (!pending.empty())
    {
        XmlNode* node = pending.back();
        pending.pop_back();
        elements.push_back(node);
        for (XmlNode& child : node->children)
            pending.push_back(&child);
    }
    static const char* const values[] = {
        "0",     "1",       "2",          "3",   "4",    "8",        "16",     "32",
        "-1",    "-7",      "0.5",        "1e9", "-1e9", "nan",      "inf",    "",
        "x",     "100000",  "2147483647", "On",  "Mono", "Surround", "Normal", "Linear-phase FFT based",
        "65536", "0.000001"};
    for (int i = 0, n = 1 + static_cast<int>(random() % 12); i < n; ++i)
    {
        XmlNode& element = *elements[random() % elements.size()];
        if (element.attributes.empty())
            continue;
        auto& attribute = element.attributes[random() % element.attributes.size()];
        attribute.second = values[random() % std::size(values)];
    }
    return random() % 2 == 0 ? CompressedState(XmlText(root)) : PlainState(XmlText(root));
}

}  // namespace

TEST_P(AudioThreadAllocation, FirstBlocksAfterSetUpAllocateNothing)
{
    auto host = Prepared();
    Run(*host);
    EXPECT_EQ(host->pluginAllocations(), 0);
}

TEST_P(AudioThreadAllocation, AFirstBlockOfTheLargestSizeAllocatesNothing)
{
    auto host = Prepared();
    Run(*host, 1, true);
    EXPECT_EQ(host->pluginAllocations(), 0);
    ASSERT_TRUE(host->loadState(Changed(*host, {{"upsampling", "4"}, {"AGC", "1"}})));
    host->resetPluginAllocations();
    Run(*host, 2, true);
    EXPECT_EQ(host->pluginAllocations(), 0);
}

TEST_P(AudioThreadAllocation, BlocksAfterAStateLoadAllocateNothing)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> changes;
    };
    const Case cases[] = {
        {"the same state", {}},
        {"AGC on", {{"AGC", "1"}}},
        {"upsampling 2", {{"upsampling", "2"}, {"hqupsampling", "1"}}},
        {"upsampling 2 without high quality", {{"upsampling", "2"}, {"hqupsampling", "0"}}},
        {"upsampling 4", {{"upsampling", "4"}, {"hqupsampling", "1"}}},
        {"upsampling 4 without high quality", {{"upsampling", "4"}, {"hqupsampling", "0"}}},
        {"upsampling 4 and AGC", {{"upsampling", "4"}, {"AGC", "1"}}},
        {"Normal", {{"parametermodeEnum", kModeNames[0]}}},
        {"Linear-phase", {{"parametermodeEnum", kModeNames[1]}}},
        {"Linear-phase FFT based", {{"parametermodeEnum", kModeNames[2]}}},
        {"Normal, upsampling 2 and AGC", {{"parametermodeEnum", kModeNames[0]}, {"upsampling", "2"}, {"AGC", "1"}}},
        {"bypass", {{"Bypass", "1"}}},
        {"mono", {{"ChannelMode", "Mono"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto host = Prepared();
        Run(*host);
        const std::vector<uint8_t> state = Changed(*host, c.changes);
        ASSERT_TRUE(host->loadState(state));
        host->resetPluginAllocations();
        Run(*host, 2);
        EXPECT_EQ(host->pluginAllocations(), 0);
        // And back to where it came from.
        ASSERT_TRUE(host->loadState(Changed(*host, {{"upsampling", "1"}, {"AGC", "0"}, {"Bypass", "0"}})));
        host->resetPluginAllocations();
        Run(*host, 3);
        EXPECT_EQ(host->pluginAllocations(), 0);
    }
}

TEST_P(AudioThreadAllocation, BlocksAfterAnOlderThreeBandDocumentAllocateNothing)
{
    auto host = Prepared();
    Run(*host);
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><settings parameterlowshelf=\"1\" parameterlowfreq=\"2\" "
        "parameterlowgain=\"3\" parameterlowq=\"5\" parameterhighshelf=\"0\" parameterhighfreq=\"3.9\" "
        "parameterhighgain=\"-4\" parameterhighq=\"3\" parametermidfreq=\"3\" parametermiddlegain=\"2.5\" "
        "parametermiddleq=\"2\"/>";
    ASSERT_TRUE(host->loadState(PlainState(text)));
    host->resetPluginAllocations();
    Run(*host);
    EXPECT_EQ(host->pluginAllocations(), 0);
}

TEST_P(AudioThreadAllocation, BlocksAfterFuzzedStatesThatLoadAllocateNothing)
{
    auto host = Prepared();
    Run(*host);
    // Good states of several shapes to mutate from, so that the damage reaches every switch.
    const std::vector<std::vector<uint8_t>> seeds = {
        host->saveState(),
        Changed(*host, {{"upsampling", "4"}, {"AGC", "1"}}),
        Changed(*host, {{"parametermodeEnum", kModeNames[0]}, {"upsampling", "2"}, {"hqupsampling", "0"}}),
    };
    std::vector<XmlNode> documents;
    for (const auto& seed : seeds)
        documents.push_back(StateDocument(seed));
    std::mt19937 random(17);
    int loaded = 0;
    for (int round = 0; round < 5 * kFuzzedLoads && loaded < kFuzzedLoads; ++round)
    {
        const size_t which = static_cast<size_t>(round) % seeds.size();
        // Mostly values that a damaged or foreign document could hold; now and then damaged bytes.
        const std::vector<uint8_t> bytes =
            round % 4 == 3 ? KBadInput::Mutate(seeds[which], random) : WithRandomValues(documents[which], random);
        if (!host->loadState(bytes))
            continue;
        ++loaded;
        host->resetPluginAllocations();
        static const std::vector<std::vector<float>> input = KBadInput::Signal(kMaxBlock);
        static std::vector<std::vector<float>> output(2, std::vector<float>(kMaxBlock));
        const float* in[2] = {input[0].data(), input[1].data()};
        float* out[2] = {output[0].data(), output[1].data()};
        for (int frames : {512, kMaxBlock, 1 + static_cast<int>(random() % kMaxBlock)})
            host->process(in, out, frames);
        ASSERT_EQ(host->pluginAllocations(), 0) << "round " << round << ", " << bytes.size() << " bytes";
    }
    EXPECT_GE(loaded, kFuzzedLoads);
}

TEST_P(AudioThreadAllocation, BlocksAfterASampleRateChangeAllocateNothing)
{
    for (double rate : {44100.0, 96000.0, 192000.0, 22050.0})
    {
        SCOPED_TRACE(rate);
        auto host = Prepared();
        Run(*host);
        // With oversampling on, so that the resamplers are made anew too.
        ASSERT_TRUE(host->loadState(Changed(*host, {{"upsampling", "2"}, {"AGC", "1"}})));
        host->prepare(rate, kMaxBlock);
        host->resetPluginAllocations();
        Run(*host);
        EXPECT_EQ(host->pluginAllocations(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(BothInterfaces, AudioThreadAllocation, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3),
                         KindTestName);
