// The built plug-in through its VST 2.4 entries under unusual and hostile input: events, block
// sizes, corrupt chunks, out-of-range indices and null pointers. None of it may crash the host, let
// an exception out of an entry, or disturb the settings the instance had.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "integration/KBadInputSupport.h"
#include "integration/KProductSupport.h"
#include "platform/vst2/KVST2Abi.h"
#include "testhost/KHeadlessParent.h"
#include "testhost/KTestHostVST2.h"

namespace
{

using namespace KVst2;
using KTestHost::Vst2Host;
using namespace KBadInput;

class Vst2BadInput : public PrivateHome
{
};

std::vector<float> ParameterValues(Vst2Host& host)
{
    std::vector<float> values;
    AEffect* e = host.getEffect();
    for (VstInt32 i = 0; i < e->numParams; ++i)
        values.push_back(e->getParameter(e, i));
    return values;
}

// Settings away from the defaults, so that a reset would show. The preset triggers stay at rest: a
// step to another preset is not a setting.
void MoveSettings(Vst2Host& host)
{
    AEffect* e = host.getEffect();
    char name[256];
    for (VstInt32 i = 0; i < e->numParams; ++i)
    {
        name[0] = 0;
        host.dispatch(effGetParamName, i, 0, name);
        if (std::strncmp(name, "Preset trigger", 14) != 0)
            e->setParameter(e, i, i % 2 == 0 ? 0.6f : 1.0f);
    }
}

// Moved settings as a state document gives them back: the document keeps some values with fewer
// digits than a host's float, and an instance that puts its previous state back after a refused
// load has exactly these.
void MoveSettingsThroughAState(Vst2Host& host)
{
    MoveSettings(host);
    ASSERT_TRUE(host.loadState(host.saveState()));
}

// ---------------------------------------------------------------- blocks

TEST_F(Vst2BadInput, ZeroFrameBlocksChangeNothing)
{
    const auto input = Signal(KProduct::kLatency + 6000);
    Vst2Host plain(kPlugin), interrupted(kPlugin);
    for (Vst2Host* h : {&plain, &interrupted})
    {
        MoveSettings(*h);
        h->prepare(44100.0, 512);
    }
    const auto expected = Render(plain, input, {512});

    // The same blocks with empty ones between them, straight into both process entries.
    AEffect* e = interrupted.getEffect();
    std::vector<std::vector<float>> output(2, std::vector<float>(input[0].size(), 0.0f));
    for (size_t at = 0; at < input[0].size(); at += 512)
    {
        float* ins[2] = {const_cast<float*>(input[0].data() + at), const_cast<float*>(input[1].data() + at)};
        float* outs[2] = {output[0].data() + at, output[1].data() + at};
        const float before = outs[0][0];
        e->processReplacing(e, ins, outs, 0);
        e->process(e, ins, outs, 0);
        EXPECT_EQ(outs[0][0], before) << "an empty block wrote output";
        const int n = static_cast<int>(std::min<size_t>(512, input[0].size() - at));
        e->processReplacing(e, ins, outs, n);
        e->processReplacing(e, ins, outs + 0, -7);  // a negative count is as empty
    }
    EXPECT_EQ(LargestDifference(expected, output), 0.0);
    EXPECT_GT(LargestDifference(expected, std::vector<std::vector<float>>(2, std::vector<float>(input[0].size()))),
              1e-3)
        << "nothing came out";
}

TEST_F(Vst2BadInput, RandomBlockSizesGiveTheOutputOfOneFixedSize)
{
    const auto input = Signal(60000);
    const std::vector<int> blocks = RandomBlocks(2024, 200);
    Vst2Host fixed(kPlugin), varying(kPlugin);
    for (Vst2Host* h : {&fixed, &varying})
    {
        MoveSettings(*h);
        h->prepare(44100.0, 8192);
    }
    const auto a = Render(fixed, input, {1024});
    const auto b = Render(varying, input, blocks);
    ASSERT_TRUE(AllFinite(a));
    EXPECT_LE(LargestDifference(a, b), 1e-6);
}

// ---------------------------------------------------------------- events

TEST_F(Vst2BadInput, OddEventBlocksAreHarmless)
{
    Vst2Host host(kPlugin);
    MoveSettings(host);
    host.prepare(44100.0, 256);
    const std::vector<float> settings = ParameterValues(host);

    std::vector<VstMidiEvent> midi(8);
    for (size_t i = 0; i < midi.size(); ++i)
    {
        midi[i] = VstMidiEvent{};
        midi[i].type = kVstMidiType;
        midi[i].byteSize = sizeof(VstMidiEvent);
    }
    const char messages[8][3] = {{char(0x90), 60, 100},
                                 {char(0xB0), 7, 127},
                                 {char(0xE0), 0x7F, 0x7F},
                                 {char(0xF0), char(0xF7), 0},
                                 {char(0xFF), char(0xFF), char(0xFF)},
                                 {0, 0, 0},
                                 {char(0xC0), 127, 0},
                                 {char(0xB5), 120, 0}};
    for (size_t i = 0; i < midi.size(); ++i)
        std::memcpy(midi[i].midiData, messages[i], 3);
    midi[1].deltaFrames = -50;     // before the block
    midi[2].deltaFrames = 100000;  // far behind it
    midi[3].byteSize = 0;
    midi[4].type = 0x7777;  // no known type
    // A sysex record with no dump behind it.
    VstEvent sysex{};
    sysex.type = kVstSysExType;
    sysex.byteSize = sizeof(VstEvent);

    VstEventsArray<12> events;
    events.numEvents = 12;
    for (size_t i = 0; i < 8; ++i)
        events.events[i] = reinterpret_cast<VstEvent*>(&midi[i]);
    events.events[8] = &sysex;
    events.events[9] = nullptr;  // a hole
    events.events[10] = reinterpret_cast<VstEvent*>(&midi[0]);
    events.events[11] = reinterpret_cast<VstEvent*>(&midi[6]);
    EXPECT_NO_THROW(EXPECT_EQ(host.sendEvents(events.get()), 1));

    // Many more than one block usually carries.
    std::vector<VstMidiEvent> flood(4000);
    std::vector<VstIntPtr> big(2 + flood.size(), 0);
    VstEvents* many = reinterpret_cast<VstEvents*>(big.data());
    many->numEvents = static_cast<VstInt32>(flood.size());
    for (size_t i = 0; i < flood.size(); ++i)
    {
        flood[i] = midi[i % 3];
        flood[i].deltaFrames = static_cast<VstInt32>(i % 256);
        big[2 + i] = reinterpret_cast<VstIntPtr>(&flood[i]);  // the pointers from offset 16 on
    }
    EXPECT_NO_THROW(EXPECT_EQ(host.sendEvents(many), 1));

    const auto input = Signal(2048);
    const auto output = Render(host, input, {256});
    EXPECT_TRUE(AllFinite(output));
    EXPECT_EQ(ParameterValues(host), settings);
}

// ---------------------------------------------------------------- chunks

TEST_F(Vst2BadInput, ThousandsOfMutatedChunksLeaveTheInstanceAsItWas)
{
    Vst2Host fuzzed(kPlugin), twin(kPlugin);
    ASSERT_NE(fuzzed.getEffect()->flags & effFlagsProgramChunks, 0);
    for (Vst2Host* h : {&fuzzed, &twin})
    {
        MoveSettingsThroughAState(*h);
        h->prepare(44100.0, 256);
    }
    const std::vector<uint8_t> good = fuzzed.saveState();
    const std::vector<float> settings = ParameterValues(fuzzed);
    const auto input = Signal(256, 11);

    std::mt19937 random(90210);
    int refused = 0;
    for (int round = 0; round < kFuzzRounds; ++round)
    {
        std::vector<uint8_t> bytes = Mutate(good, random);
        VstIntPtr accepted = 0;
        if (bytes.empty())
        {
            // The host class never hands an empty chunk: give one straight to the dispatcher.
            uint8_t none = 0;
            EXPECT_NO_THROW(accepted = fuzzed.dispatch(effSetChunk, 0, 0, &none));
        }
        else
        {
            EXPECT_NO_THROW(
                accepted = fuzzed.dispatch(effSetChunk, round % 2, static_cast<VstIntPtr>(bytes.size()), bytes.data()));
        }
        if (accepted != 0)
        {
            // A mutation that still reads as a state may change the settings: put them back.
            ASSERT_NE(
                fuzzed.dispatch(effSetChunk, 0, static_cast<VstIntPtr>(good.size()), std::vector<uint8_t>(good).data()),
                0);
            ASSERT_NE(
                twin.dispatch(effSetChunk, 0, static_cast<VstIntPtr>(good.size()), std::vector<uint8_t>(good).data()),
                0);
        }
        else
        {
            ++refused;
            ASSERT_EQ(ParameterValues(fuzzed), settings) << "round " << round << ", " << bytes.size() << " bytes";
        }
        if (round % 25 == 0)
        {
            ASSERT_EQ(fuzzed.saveState(), good) << "round " << round;
            const auto a = Render(fuzzed, {input[0], input[1]}, {256});
            const auto b = Render(twin, {input[0], input[1]}, {256});
            ASSERT_TRUE(AllFinite(a));
            ASSERT_EQ(LargestDifference(a, b), 0.0) << "round " << round;
        }
    }
    RecordProperty("refused", refused);
    EXPECT_GT(refused, kFuzzRounds / 2);
    EXPECT_EQ(fuzzed.saveState(), good);
}

// ---------------------------------------------------------------- indices and pointers

TEST_F(Vst2BadInput, ParameterIndicesOutOfRangeAreHarmless)
{
    Vst2Host host(kPlugin);
    MoveSettings(host);
    AEffect* e = host.getEffect();
    const std::vector<float> settings = ParameterValues(host);
    for (VstInt32 index : {-1, INT_MIN, e->numParams, e->numParams + 1, 10000, INT_MAX})
    {
        SCOPED_TRACE(index);
        EXPECT_NO_THROW(e->setParameter(e, index, 0.25f));
        float value = -1.0f;
        EXPECT_NO_THROW(value = e->getParameter(e, index));
        EXPECT_EQ(value, 0.0f);
        for (VstInt32 opcode : {effGetParamLabel, effGetParamDisplay, effGetParamName})
        {
            char buffer[256];
            std::memset(buffer, 'x', sizeof buffer);
            buffer[0] = 0;
            EXPECT_NO_THROW(host.dispatch(opcode, index, 0, buffer));
            EXPECT_NE(std::memchr(buffer, 0, 64), nullptr) << "opcode " << opcode << " left no terminator";
        }
        EXPECT_NO_THROW(EXPECT_EQ(host.dispatch(effCanBeAutomated, index), 0));
        char text[] = "0.5";
        EXPECT_NO_THROW(EXPECT_EQ(host.dispatch(effString2Parameter, index, 0, text), 0));
        VstParameterProperties properties{};
        EXPECT_NO_THROW(EXPECT_EQ(host.dispatch(effGetParameterProperties, index, 0, &properties), 0));
        VstPinProperties pin{};
        EXPECT_NO_THROW(EXPECT_EQ(host.dispatch(effGetInputProperties, index, 0, &pin), 0));
        EXPECT_NO_THROW(EXPECT_EQ(host.dispatch(effGetOutputProperties, index, 0, &pin), 0));
        char name[64] = {};
        EXPECT_NO_THROW(host.dispatch(effGetProgramNameIndexed, index, 0, name));
        EXPECT_NE(std::memchr(name, 0, sizeof name), nullptr);
        EXPECT_NO_THROW(host.dispatch(effSetProgram, 0, index));
    }
    EXPECT_EQ(ParameterValues(host), settings);
}

TEST_F(Vst2BadInput, NullPointersWhereTheInterfaceAllowsNone)
{
    Vst2Host host(kPlugin);
    MoveSettings(host);
    host.prepare(44100.0, 256);
    const std::vector<float> settings = ParameterValues(host);
    const std::vector<uint8_t> state = host.saveState();

    // Every opcode but the ones that end the instance, or that would open a window without a
    // parent, with a null pointer and then with the pointer in `value` null too.
    for (VstInt32 opcode = 0; opcode <= 80; ++opcode)
    {
        if (opcode == effOpen || opcode == effClose || opcode == effEditOpen || opcode == effMainsChanged ||
            opcode == effStartProcess || opcode == effStopProcess || opcode == effSetSampleRate ||
            opcode == effSetBlockSize || opcode == effSetProgram || opcode == effBeginSetProgram ||
            opcode == effEndSetProgram)
            continue;
        SCOPED_TRACE(opcode);
        EXPECT_NO_THROW(host.dispatch(opcode, 0, 0, nullptr, 0.0f));
        EXPECT_NO_THROW(host.dispatch(opcode, 1, 0, nullptr, 0.5f));
        // A size with no data; the speaker opcodes take a pointer in `value`, which only null may stand for.
        if (opcode != effSetSpeakerArrangement && opcode != effGetSpeakerArrangement)
        {
            EXPECT_NO_THROW(host.dispatch(opcode, 0, 64, nullptr, 0.0f));
        }
    }
    EXPECT_NO_THROW(host.dispatch(effVendorSpecific, KTestHost::kHeadlessVendorIndex, 0, nullptr));
    EXPECT_NO_THROW(host.dispatch(effEditClose));  // no editor open

    EXPECT_EQ(ParameterValues(host), settings);
    EXPECT_EQ(host.saveState(), state);
    EXPECT_EQ(host.name(), "KOrvanta");
    const auto output = Render(host, Signal(1024), {256});
    EXPECT_TRUE(AllFinite(output));
}

}  // namespace
