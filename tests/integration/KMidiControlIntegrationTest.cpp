// MIDI control of the built plug-in through both interfaces: a controller record bound to a
// parameter moves it for every controller message with the record's mapping (VST 2.4 as MIDI
// events, VST3 as changes of the parameters 10000 + n and 10129 that the plug-in's MIDI mapping
// names); the record values are host parameters; damaged MIDI moves nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "integration/KProductSupport.h"

namespace
{

using namespace KProduct;
using KTestHost::MidiMessage;

class MidiControl : public BothInterfaces
{
protected:
    // The host's state with the controller table switched on and record 0 as given.
    static bool Bind(PluginHost& host, std::vector<std::pair<std::string, std::string>> record)
    {
        XmlNode root = StateDocument(host.saveState());
        root.set("ControllersEnabled", "1");
        XmlNode controller{"Controller0", std::move(record), {}};
        for (XmlNode& child : root.children)
            if (child.name == "Controllers")
            {
                child.children.erase(std::remove_if(child.children.begin(), child.children.end(),
                                                    [](const XmlNode& c) { return c.name == "Controller0"; }),
                                     child.children.end());
                child.children.push_back(controller);
                return host.loadState(CompressedState(XmlText(root)));
            }
        root.children.push_back(XmlNode{"Controllers", {}, {controller}});
        return host.loadState(CompressedState(XmlText(root)));
    }

    // One short block carrying the messages.
    static void Deliver(PluginHost& host, const std::vector<MidiMessage>& messages)
    {
        for (const MidiMessage& m : messages)
            host.queueMidi(m);
        std::vector<float> l(32, 0.0f), r(32, 0.0f);
        const float* in[2] = {l.data(), r.data()};
        float* out[2] = {l.data(), r.data()};
        host.process(in, out, 32);
    }

    static std::vector<double> Values(PluginHost& host)
    {
        std::vector<double> values;
        for (const auto& p : OwnParameters(host))
            values.push_back(p.value);
        return values;
    }
};

// The index of a plug-in parameter is its identifier under both interfaces.
constexpr uint32_t kMultiParameter1 = 59;
constexpr uint32_t kController1MaxValue = 117;
constexpr uint32_t kController1Enabled = 115;

TEST_P(MidiControl, BoundControllerMovesTheParameterForEveryValue)
{
    auto host = Open(kind());
    host->prepare(48000.0, 512);
    ASSERT_TRUE(Bind(*host, {{"Enabled", "1"},
                             {"ParameterName", "Gain"},
                             {"Controller", "74"},
                             {"FullRange", "4"},
                             {"Value", "0.2"},
                             {"MaxValue", "0.7"}}));
    for (int data = 0; data <= 127; ++data)
    {
        Deliver(*host, {{3, {0xB6, 74, static_cast<uint8_t>(data)}}});
        ASSERT_NEAR(host->getParameter(kGain), 0.2 + 0.5 * data / 127.0, 1e-6) << data;
    }
    // Another controller leaves it alone.
    Deliver(*host, {{0, {0xB0, 75, 0}}});
    EXPECT_NEAR(host->getParameter(kGain), 0.7, 1e-6);

    // The host's record parameters change the mapping at once.
    host->setParameter(kController1MaxValue, 0.4);
    Deliver(*host, {{0, {0xB0, 74, 127}}});
    EXPECT_NEAR(host->getParameter(kGain), 0.4, 1e-6);
    host->setParameter(kController1Enabled, 0.0);
    Deliver(*host, {{0, {0xB0, 74, 0}}});
    EXPECT_NEAR(host->getParameter(kGain), 0.4, 1e-6) << "the record is off";
}

TEST_P(MidiControl, PitchBendAndPressureAreSources)
{
    auto host = Open(kind());
    host->prepare(48000.0, 512);
    ASSERT_TRUE(Bind(*host, {{"Enabled", "1"},
                             {"ParameterName", "Dry/wet"},
                             {"Controller", "129"},
                             {"FullRange", "4"},
                             {"Value", "0"},
                             {"MaxValue", "1"}}));
    for (int value : {0, 1, 4096, 8192, 12000, 16383})
    {
        Deliver(*host, {{0, {0xE0, static_cast<uint8_t>(value & 0x7F), static_cast<uint8_t>(value >> 7)}}});
        EXPECT_NEAR(host->getParameter(kDryWet), value / 16383.0, 1e-6) << value;
    }
    ASSERT_TRUE(Bind(*host, {{"Enabled", "1"},
                             {"ParameterName", "Dry/wet"},
                             {"Controller", "128"},
                             {"FullRange", "4"},
                             {"Value", "0"},
                             {"MaxValue", "1"}}));
    Deliver(*host, {{0, {0xD3, 127, 0}}});
    EXPECT_NEAR(host->getParameter(kDryWet), 1.0, 1e-6);
    Deliver(*host, {{0, {0xD3, 0, 0}}});
    EXPECT_NEAR(host->getParameter(kDryWet), 0.0, 1e-6);
}

TEST_P(MidiControl, ControllerDrivesAMultiParameterThatDrivesItsTarget)
{
    auto host = Open(kind());
    host->prepare(48000.0, 512);
    XmlNode root = StateDocument(host->saveState());
    for (XmlNode& child : root.children)
        if (child.name == "MultiParameters")
            child.children.push_back(
                XmlNode{"MultiParameter0",
                        {{"Mode", "Normal"}, {"Value", "0.5"}},
                        {XmlNode{"Parameter", {{"ParameterName", "Gain"}, {"FullRange", "4"}, {"Value", "0"}}, {}}}});
    ASSERT_TRUE(host->loadState(CompressedState(XmlText(root))));
    ASSERT_TRUE(Bind(*host, {{"Enabled", "1"},
                             {"ParameterName", "MultiParameter 1"},
                             {"Controller", "21"},
                             {"FullRange", "4"},
                             {"Value", "0"},
                             {"MaxValue", "1"}}));
    Deliver(*host, {{0, {0xB0, 21, 127}}});
    EXPECT_NEAR(host->getParameter(kMultiParameter1), 1.0, 1e-6);
    EXPECT_NEAR(host->getParameter(kGain), 1.0, 1e-6);
    Deliver(*host, {{0, {0xB0, 21, 0}}});
    EXPECT_NEAR(host->getParameter(kGain), 0.0, 1e-6);
}

TEST_P(MidiControl, DamagedMidiChangesNothing)
{
    auto host = Open(kind());
    host->prepare(48000.0, 512);
    // The gain follows controller 1; bend and pressure sources stand by on other rows.
    ASSERT_TRUE(Bind(*host, {{"Enabled", "1"},
                             {"ParameterName", "Gain"},
                             {"Controller", "1"},
                             {"FullRange", "4"},
                             {"Value", "0"},
                             {"MaxValue", "1"}}));
    Deliver(*host, {{0, {0xB0, 1, 64}}});
    const std::vector<double> before = Values(*host);
    const std::vector<MidiMessage> damaged = {
        {0, {0x01, 1, 127}},                     // a data byte as status
        {0, {0xF0, 1, 127}},                     // system exclusive start
        {0, {0xF7, 1, 127}}, {0, {0xF8, 0, 0}},  // clock
        {0, {0xFF, 1, 127}},                     // reset
        {0, {0xB0, 2, 127}},                     // a controller nobody listens to
        {0, {0xC0, 1, 0}},                       // a program change without an editor
    };
    Deliver(*host, damaged);
    EXPECT_EQ(Values(*host), before);
    // Bytes with the top bit set where data belongs keep the value inside its range.
    Deliver(*host, {{0, {0xB0, 1, 0xFF}}});
    for (const double v : Values(*host))
    {
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 1.0);
    }
    // Audio still flows.
    const auto output = KBadInput::Render(*host, KBadInput::Signal(4096), {512});
    EXPECT_TRUE(KBadInput::AllFinite(output));
}

// The VST3 side of the mapping: 130 entries named "Controller 1" .. "Controller 130" and the
// program change's "Program change", not part of the state; the host's controller numbers reach
// them at 10000 + n.
class MidiControlVst3 : public KBadInput::PrivateHome
{
};

TEST_F(MidiControlVst3, MappingEntriesAreTheControllerTablesSources)
{
    auto host = Open(PluginKind::Vst3);
    auto* vst3 = dynamic_cast<KTestHost::Vst3Host*>(host.get());
    ASSERT_NE(vst3, nullptr);
    for (KVst3::CtrlNumber n : {0, 1, 74, 127})
    {
        KVst3::ParamID id = 0;
        ASSERT_TRUE(vst3->midiControllerParameter(0, n, id));
        EXPECT_EQ(id, 10000u + static_cast<uint32_t>(n));
    }
    KVst3::ParamID id = 0;
    ASSERT_TRUE(vst3->midiControllerParameter(3, KVst3::kAfterTouch, id));
    EXPECT_EQ(id, 10128u);
    ASSERT_TRUE(vst3->midiControllerParameter(15, KVst3::kPitchBend, id));
    EXPECT_EQ(id, 10129u);
    ASSERT_TRUE(vst3->midiControllerParameter(7, KVst3::kCtrlProgramChange, id));
    EXPECT_EQ(id, 10130u);
    // Poly pressure is not taken.
    EXPECT_FALSE(vst3->midiControllerParameter(0, 131, id));
    int entries = 0;
    for (const auto& p : host->parameters())
        if (p.id >= 10000 && p.id <= 10130)
        {
            ++entries;
            EXPECT_FALSE(p.stateful);
            const std::string name =
                p.id == 10130 ? std::string("Program change") : "Controller " + std::to_string(p.id - 9999);
            EXPECT_EQ(p.name, name);
        }
    EXPECT_EQ(entries, 131);
}

INSTANTIATE_TEST_SUITE_P(BothInterfaces, MidiControl, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3),
                         KindTestName);

}  // namespace
