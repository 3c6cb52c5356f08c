// The four multiparameters of the built plug-in through both interfaces: set up by a state, their
// host parameters drive the targets in Normal and Banks mode, Switch and Trigger ramps advance with
// the processed samples, a state's bank count outside the range is clamped, and the "settings"
// document keeps them across instances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "integration/KProductSupport.h"

namespace
{

using namespace KProduct;

// "MultiParameter 1" .. "MultiParameter 4" follow the effect's parameters under both interfaces.
constexpr uint32_t kMultiParameter1 = 59;
constexpr double kRate = 48000.0;
constexpr int kBlock = 480;

class MultiParameters : public BothInterfaces
{
protected:
    // Loads the host's own state with multiparameter `index` replaced by the element given.
    static bool Configure(PluginHost& host, int index, XmlNode element)
    {
        XmlNode root = StateDocument(host.saveState());
        element.name = "MultiParameter" + std::to_string(index);
        for (XmlNode& child : root.children)
            if (child.name == "MultiParameters")
            {
                child.children.push_back(element);
                return host.loadState(CompressedState(XmlText(root)));
            }
        root.children.push_back(XmlNode{"MultiParameters", {}, {element}});
        return host.loadState(CompressedState(XmlText(root)));
    }

    // A target on the named parameter, Interval low .. high.
    static XmlNode Target(const std::string& parameter, const std::string& low = "0", const std::string& high = "1")
    {
        return XmlNode{
            "Parameter", {{"ParameterName", parameter}, {"FullRange", "4"}, {"Value", low}, {"MaxValue", high}}, {}};
    }

    // The same with the element written out as text (for element text, which XmlNode does not keep).
    static bool ConfigureText(PluginHost& host, const std::string& element)
    {
        const std::vector<uint8_t> state = StateWithMultiParameters(host.saveState(), element);
        return !state.empty() && host.loadState(state);
    }

    // Multiparameter `index` in a saved state document; null when it stored nothing.
    static const XmlNode* Stored(const XmlNode& root, int index)
    {
        const XmlNode* list = root.child("MultiParameters");
        return list != nullptr ? list->child("MultiParameter" + std::to_string(index)) : nullptr;
    }

    static void Blocks(PluginHost& host, int count, int frames = kBlock)
    {
        std::vector<float> l(static_cast<size_t>(frames), 0.0f), r(static_cast<size_t>(frames), 0.0f);
        const float* in[2] = {l.data(), r.data()};
        float* out[2] = {l.data(), r.data()};
        for (int k = 0; k < count; ++k)
            host.process(in, out, frames);
    }
};

TEST_P(MultiParameters, NormalModeMapsTheValueOntoEveryTarget)
{
    auto host = Open(kind());
    host->prepare(kRate, kBlock);
    XmlNode element{
        "", {{"Mode", "Normal"}, {"Value", "0.5"}}, {Target("Gain", "0.2", "0.6"), Target("Dry/wet", "1", "0")}};
    ASSERT_TRUE(Configure(*host, 2, element));
    for (double x : {0.0, 0.25, 0.5, 1.0})
    {
        host->setParameter(kMultiParameter1 + 2, x);
        Blocks(*host, 1);
        EXPECT_NEAR(host->getParameter(kMultiParameter1 + 2), x, 1e-6);
        EXPECT_NEAR(host->getParameter(kGain), 0.2 + 0.4 * x, 1e-6) << x;
        EXPECT_NEAR(host->getParameter(kDryWet), 1.0 - x, 1e-6) << x;
    }
    // The other three drive nothing.
    const double gain = host->getParameter(kGain);
    for (uint32_t other : {0u, 1u, 3u})
        host->setParameter(kMultiParameter1 + other, 0.9);
    Blocks(*host, 1);
    EXPECT_NEAR(host->getParameter(kGain), gain, 1e-9);
}

TEST_P(MultiParameters, BanksModeTakesTheStoredSnapshots)
{
    auto host = Open(kind());
    host->prepare(kRate, kBlock);
    // Four banks 0, 0.25, 0.5 and 1 as little-endian single floats.
    ASSERT_TRUE(ConfigureText(*host, "<MultiParameter0 Mode=\"Banks\" Value=\"0\">"
                                     "<Parameter ParameterName=\"Gain\" FullRange=\"4\">"
                                     "000000000000803E0000003F0000803F</Parameter></MultiParameter0>"));
    // (A VST3 host change to the value it already has is no change: start away from the loaded 0.)
    for (auto [x, expected] :
         {std::pair{1.0, 1.0}, {0.0, 0.0}, {1.0 / 3.0, 0.25}, {0.5, 0.375}, {2.0 / 3.0, 0.5}, {1.0, 1.0}})
    {
        host->setParameter(kMultiParameter1, x);
        Blocks(*host, 1);
        EXPECT_NEAR(host->getParameter(kGain), expected, 1e-6) << x;
    }
    EXPECT_EQ(Describe(*host, kMultiParameter1).display, "4.00") << "the bank position";
}

TEST_P(MultiParameters, ABankCountOutsideTheRangeInAStateIsClampedBeforeTheBanksAreRead)
{
    // 33 banks b / 32 as little-endian single floats: more than any count reads.
    std::string banks;
    for (int b = 0; b <= 32; ++b)
    {
        const float value = static_cast<float>(b) / 32.0f;
        uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        char byte[3];
        for (int k = 0; k < 4; ++k)
        {
            std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned>((bits >> (8 * k)) & 0xFF));
            banks += byte;
        }
    }
    struct Case
    {
        const char* count;
        int expected;
    } cases[] = {{"1", 2}, {"0", 2}, {"-5", 2}, {"-2147483649", 2}, {"33", 32}, {"99999999999", 32}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        auto host = Open(kind());
        host->prepare(kRate, kBlock);
        ASSERT_TRUE(ConfigureText(*host, std::string("<MultiParameter0 Mode=\"Banks\" BankCount=\"") + c.count +
                                             "\" Value=\"0\"><Parameter ParameterName=\"Gain\" FullRange=\"4\">" +
                                             banks + "</Parameter></MultiParameter0>"));
        // The top of the value is the last bank of the clamped count, the middle between its
        // neighbours.
        host->setParameter(kMultiParameter1, 1.0);
        Blocks(*host, 1);
        EXPECT_NEAR(host->getParameter(kGain), (c.expected - 1) / 32.0, 1e-6);
        EXPECT_EQ(Describe(*host, kMultiParameter1).display, std::to_string(c.expected) + ".00");
        host->setParameter(kMultiParameter1, 0.5);
        Blocks(*host, 1);
        EXPECT_NEAR(host->getParameter(kGain), (c.expected - 1) / 64.0, 1e-6);
        EXPECT_TRUE(KBadInput::AllFinite(KBadInput::Render(*host, KBadInput::Signal(2048), {kBlock})));

        // The instance saves the count it uses, and a second one loads the same.
        const std::vector<uint8_t> saved = host->saveState();
        const XmlNode root = StateDocument(saved);
        const XmlNode* stored = Stored(root, 0);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->value("BankCount"), std::to_string(c.expected));
        auto other = Open(kind());
        other->prepare(kRate, kBlock);
        ASSERT_TRUE(other->loadState(saved));
        EXPECT_EQ(other->saveState(), saved);
    }
}

TEST_P(MultiParameters, SwitchRampsWithTheProcessedSamples)
{
    auto host = Open(kind());
    host->prepare(kRate, kBlock);
    // 0.1 s: 4800 samples, ten blocks.
    XmlNode element{"", {{"Mode", "Switch"}, {"SwitchTime", "0.1"}, {"Value", "0"}}, {Target("Gain")}};
    ASSERT_TRUE(Configure(*host, 1, element));
    // A load applies nothing: the target keeps its loaded value while the switch rests.
    const double loaded = host->getParameter(kGain);
    Blocks(*host, 2);
    EXPECT_EQ(host->getParameter(kGain), loaded) << "resting at the bottom";

    host->setParameter(kMultiParameter1 + 1, 1.0);
    for (int k = 1; k <= 12; ++k)
    {
        Blocks(*host, 1);
        ASSERT_NEAR(host->getParameter(kGain), std::min(1.0, k * kBlock / 4800.0), 1e-6) << k;
        EXPECT_NEAR(host->getParameter(kMultiParameter1 + 1), 1.0, 1e-9);
    }
    // Halfway down, then a block of 7 samples moves it by exactly 7 samples.
    host->setParameter(kMultiParameter1 + 1, 0.0);
    Blocks(*host, 5);
    EXPECT_NEAR(host->getParameter(kGain), 0.5, 1e-6);
    Blocks(*host, 1, 7);
    EXPECT_NEAR(host->getParameter(kGain), 0.5 - 7.0 / 4800.0, 1e-6);
}

TEST_P(MultiParameters, TriggerRunsUpAndBackLikeAReleasedButton)
{
    auto host = Open(kind());
    host->prepare(kRate, kBlock);
    // 0.02 s: 960 samples up, 960 down.
    XmlNode element{"", {{"Mode", "Trigger"}, {"SwitchTime", "0.02"}, {"Value", "0"}}, {Target("Dry/wet")}};
    ASSERT_TRUE(Configure(*host, 3, element));
    const double loaded = host->getParameter(kDryWet);
    Blocks(*host, 1);
    EXPECT_EQ(host->getParameter(kDryWet), loaded) << "resting";
    host->setParameter(kMultiParameter1 + 3, 1.0);
    Blocks(*host, 1);
    EXPECT_NEAR(host->getParameter(kDryWet), 0.5, 1e-6);
    EXPECT_NEAR(host->getParameter(kMultiParameter1 + 3), 0.0, 1e-9) << "the value falls back at once";
    Blocks(*host, 1);
    EXPECT_NEAR(host->getParameter(kDryWet), 1.0, 1e-6);
    Blocks(*host, 2);
    EXPECT_LT(host->getParameter(kDryWet), 0.6) << "on its way back";
    Blocks(*host, 3);
    EXPECT_NEAR(host->getParameter(kDryWet), 0.0, 1e-9);
    Blocks(*host, 3);
    EXPECT_NEAR(host->getParameter(kDryWet), 0.0, 1e-9) << "and it stays there";
}

TEST_P(MultiParameters, TheSettingsDocumentKeepsThemAcrossInstances)
{
    auto host = Open(kind());
    host->prepare(kRate, kBlock);
    XmlNode element{"",
                    {{"Name", "Drive"}, {"Mode", "Switch"}, {"SwitchTime", "0.1"}, {"Value", "1"}},
                    {Target("Gain", "0.2", "1"), Target("Dry/wet", "0.4", "0.6")}};
    ASSERT_TRUE(Configure(*host, 0, element));
    const std::vector<uint8_t> saved = host->saveState();
    const XmlNode root = StateDocument(saved);
    const XmlNode* list = root.child("MultiParameters");
    ASSERT_NE(list, nullptr);
    const XmlNode* stored = list->child("MultiParameter0");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->value("Name"), "Drive");
    EXPECT_EQ(stored->value("Mode"), "Switch");
    EXPECT_EQ(stored->value("SwitchTime"), "0.1");
    EXPECT_EQ(stored->count("Parameter"), 2u);
    EXPECT_EQ(list->child("MultiParameter1"), nullptr) << "an unused multiparameter stores nothing";

    auto other = Open(kind());
    other->prepare(kRate, kBlock);
    ASSERT_TRUE(other->loadState(saved));
    EXPECT_EQ(other->saveState(), saved);
    // Loaded with the value at 1, the switch rests at the top: switched off, it ramps down from there.
    const double loaded = other->getParameter(kGain);
    Blocks(*other, 1);
    EXPECT_EQ(other->getParameter(kGain), loaded) << "no ramp after the load";
    other->setParameter(kMultiParameter1, 0.0);
    Blocks(*other, 2);
    EXPECT_NEAR(other->getParameter(kGain), 0.2 + 0.8 * 0.8, 1e-6);
    EXPECT_NEAR(other->getParameter(kDryWet), 0.4 + 0.2 * 0.8, 1e-6);
}

TEST_P(MultiParameters, DamagedElementsReachNoParameter)
{
    auto host = Open(kind());
    host->prepare(kRate, kBlock);
    const auto before = OwnParameters(*host);
    XmlNode element{"",
                    {{"Mode", "Banks"}, {"BankCount", "99999"}, {"Value", "0.7"}, {"SwitchTime", "-5"}},
                    {Target("No such parameter", "7", "-3")}};
    host->loadState(CompressedState(XmlText(XmlNode{"settings", {}, {XmlNode{"MultiParameters", {}, {}}}})));
    Configure(*host, 0, element);
    for (double x : {0.0, 0.5, 1.0})
    {
        host->setParameter(kMultiParameter1, x);
        Blocks(*host, 1);
    }
    for (const auto& p : OwnParameters(*host))
    {
        EXPECT_GE(p.value, 0.0) << p.name;
        EXPECT_LE(p.value, 1.0) << p.name;
    }
    EXPECT_TRUE(KBadInput::AllFinite(KBadInput::Render(*host, KBadInput::Signal(2048), {kBlock})));
    (void)before;
}

INSTANTIATE_TEST_SUITE_P(BothInterfaces, MultiParameters, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3),
                         KindTestName);

}  // namespace
