// MIDI program changes through the VST3 interface of the built library: a VST3 host delivers them
// as changes of the parameter its MIDI mapping gives for the program change (10130, the value
// program / 127) in a process call, and they select the settings slot program modulo 8 once the
// editor runs what the block handed over, as a VST 2.4 host's program change events do.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestXvfb.h"
#include "integration/KProductSupport.h"
#include "integration/editor/KEditorHostSupport.h"
#include "testhost/KTestHostVST3.h"

using namespace KProduct;
using KEditorHost::SlotOf;
using KTestHost::MidiMessage;

namespace
{

constexpr uint32_t kProgramChange = 10130;
constexpr int kFrames = 512;

class Vst3ProgramChange : public KBadInput::PrivateHome
{
protected:
    // A VST3 host gets a view only where a display is: the editor runs on a server of the test's own.
    void SetUp() override
    {
        if (!KTestXvfb::Server::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server.Start());
        Start();
    }
    void TearDown() override
    {
        Stop();
        server.Stop();
    }

    // A fresh instance, processing.
    void Start()
    {
        host = Open(PluginKind::Vst3);
        ASSERT_TRUE(host);
        vst3 = dynamic_cast<KTestHost::Vst3Host*>(host.get());
        ASSERT_NE(vst3, nullptr);
        host->prepare(44100.0, kFrames);
    }
    void Stop()
    {
        if (host && host->isEditorOpen())
            host->closeEditor();
        vst3 = nullptr;
        host.reset();
    }

    void OpenEditor()
    {
        ASSERT_EQ(host->openEditor(), KTestHost::EditorOutcome::Captured);
        host->pumpEditor(3);
    }
    // One silent block: the changes queued for the processor arrive in it.
    void Block()
    {
        std::vector<float> in(kFrames), outL(kFrames), outR(kFrames);
        const float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        host->process(inputs, outputs, kFrames);
    }
    bool PumpUntilSlot(const std::string& slot)
    {
        return KEditorHost::PumpUntil([this] { host->pumpEditor(1); }, [&] { return SlotOf(*host) == slot; });
    }

    KProduct::DisplayVariable display;  // before the server, which sets it
    KTestXvfb::Server server;
    std::unique_ptr<KTestHost::PluginHost> host;
    KTestHost::Vst3Host* vst3 = nullptr;
};

// The two ways a host sends it: the parameter change itself, and the MIDI message the test host
// turns into that change through the plug-in's MIDI mapping.
using Send = std::function<void(KTestHost::PluginHost&, uint8_t program)>;
struct Road
{
    const char* name;
    Send send;
};
const Road kRoads[] = {
    {"parameter change",
     [](KTestHost::PluginHost& host, uint8_t program) { host.setParameter(kProgramChange, program / 127.0); }},
    {"mapped MIDI message",
     [](KTestHost::PluginHost& host, uint8_t program) {
         MidiMessage change;
         change.bytes[0] = 0xC5;
         change.bytes[1] = program;
         host.queueMidi(change);
     }},
};

TEST_F(Vst3ProgramChange, TheMappingGivesTheProgramChangeEntry)
{
    KVst3::ParamID id = 0;
    for (KVst3::int16 channel : {KVst3::int16{0}, KVst3::int16{15}})
    {
        ASSERT_TRUE(vst3->midiControllerParameter(channel, KVst3::kCtrlProgramChange, id));
        EXPECT_EQ(id, kProgramChange);
    }
    const KTestHost::ParameterDescription entry = Describe(*host, kProgramChange);
    EXPECT_EQ(entry.name, "Program change");
    EXPECT_FALSE(entry.stateful);
}

TEST_F(Vst3ProgramChange, Program10SelectsSlotCAnd3SelectsD)
{
    for (const Road& road : kRoads)
    {
        SCOPED_TRACE(road.name);
        Stop();
        Start();
        // Band 3 in A; C still holds the settings the instance started with.
        SetPeak(*host, 2, 1000.0, 6.0, 2.0);
        Block();
        OpenEditor();
        ASSERT_EQ(SlotOf(*host), "0");
        ASSERT_NEAR(host->getParameter(BandParameter(2, FieldEnable)), 1.0, 1e-9);

        road.send(*host, 10);
        Block();
        EXPECT_TRUE(PumpUntilSlot("2")) << "slot " << SlotOf(*host);
        EXPECT_NEAR(host->getParameter(BandParameter(2, FieldEnable)), 0.0, 1e-9) << "C holds the start's settings";
        for (const auto& [program, slot] : {std::pair<uint8_t, const char*>{3, "3"}, {8, "0"}, {127, "7"}})
        {
            road.send(*host, program);
            Block();
            EXPECT_TRUE(PumpUntilSlot(slot)) << int(program) << ": slot " << SlotOf(*host);
        }
        road.send(*host, 0);
        Block();
        EXPECT_TRUE(PumpUntilSlot("0")) << "slot " << SlotOf(*host);
        EXPECT_NEAR(host->getParameter(BandParameter(2, FieldGain)), BandGainValue(6.0), 1e-6) << "A kept band 3";
    }
}

// The controller's own value of the entry is no program change: a host that syncs its controller
// (after a state load, say) switches nothing, and a block without the change switches nothing.
TEST_F(Vst3ProgramChange, OnlyAChangeInABlockSwitches)
{
    OpenEditor();
    ASSERT_EQ(SlotOf(*host), "0");
    ASSERT_EQ(vst3->getController()->setParamNormalized(kProgramChange, 10 / 127.0), KVst3::kResultOk);
    host->pumpEditor(5);
    Block();
    host->pumpEditor(5);
    EXPECT_EQ(SlotOf(*host), "0");
}

}  // namespace
