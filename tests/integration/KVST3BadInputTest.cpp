// The built plug-in through its VST3 interfaces under unusual and hostile input: empty and ragged
// blocks, odd events, corrupt component states, unknown parameter ids and null pointers. None of it
// may crash the host, let an exception out of an interface call, or disturb the instance's settings.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "integration/KBadInputSupport.h"
#include "integration/KProductSupport.h"
#include "platform/vst3/EventList.h"
#include "platform/vst3/KVST3Abi.h"
#include "platform/vst3/MemoryStream.h"
#include "platform/vst3/ParameterChanges.h"
#include "testhost/KTestHostVST3.h"

namespace
{

using namespace KVst3;
using KTestHost::Vst3Host;
using namespace KBadInput;

class Vst3BadInput : public PrivateHome
{
protected:
    static std::unique_ptr<Vst3Host> Open() { return std::make_unique<Vst3Host>(kPlugin); }
};

// The ids of the parameters a state carries (the momentary preset triggers are not among them).
std::vector<ParamID> StatefulIds(Vst3Host& host)
{
    std::vector<ParamID> ids;
    for (const auto& p : host.parameters())
        if (p.stateful && p.name.rfind("Preset trigger", 0) != 0)
            ids.push_back(p.id);
    return ids;
}

std::vector<double> Values(Vst3Host& host, const std::vector<ParamID>& ids)
{
    std::vector<double> values;
    for (ParamID id : ids)
        values.push_back(host.getParameter(id));
    return values;
}

// Settings away from the defaults, so that a reset would show.
void MoveSettings(Vst3Host& host)
{
    const auto ids = StatefulIds(host);
    for (size_t i = 0; i < ids.size(); ++i)
        host.setParameter(ids[i], i % 2 == 0 ? 0.6 : 1.0);
    host.flushParameters();
}

// ---------------------------------------------------------------- blocks

TEST_F(Vst3BadInput, EmptyBlocksAreHarmlessAndCarryTheirParameterChanges)
{
    auto plain = Open(), flushed = Open();
    for (Vst3Host* h : {plain.get(), flushed.get()})
        h->prepare(44100.0, 512);
    const auto ids = StatefulIds(*plain);
    ASSERT_FALSE(ids.empty());
    // The output gain: on a flat equalizer it is what changes the audio most plainly.
    const ParamID first = KProduct::kGain;

    // The usual way: the change rides on the first block of audio.
    plain->setParameter(first, 0.6);
    // Hosts also send changes on their own, in a block of no samples and often no buffers at all.
    flushed->getController()->setParamNormalized(first, 0.6);
    ParameterChanges changes(8, 4);
    int32 index = 0;
    ASSERT_EQ(changes.addParameterData(first, index)->addPoint(0, 0.6, index), kResultOk);
    EventList events(4);
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = 0;
    data.inputParameterChanges = &changes;
    data.inputEvents = &events;
    tresult result = kResultFalse;
    EXPECT_NO_THROW(result = flushed->getProcessor()->process(data));
    EXPECT_EQ(result, kResultOk);
    // Empty blocks with buffers but no samples, and with a negative count.
    std::vector<float> l(16, 0.5f), r(16, 0.5f);
    Sample32* channels[2] = {l.data(), r.data()};
    AudioBusBuffers in{2, 0, {channels}}, out{2, 0, {channels}};
    data = ProcessData{};
    data.symbolicSampleSize = kSample32;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &in;
    data.outputs = &out;
    for (int32 n : {0, -1, INT_MIN})
    {
        data.numSamples = n;
        EXPECT_NO_THROW(flushed->getProcessor()->process(data));
    }
    EXPECT_EQ(l, std::vector<float>(16, 0.5f)) << "an empty block wrote output";

    const auto input = Signal(KProduct::kLatency + 4096);
    const auto a = Render(*plain, input, {512});
    const auto b = Render(*flushed, input, {512});
    EXPECT_EQ(LargestDifference(a, b), 0.0);
    // The same blocks without the change give the input back one latency later; with it they do not.
    auto unchanged = Open();
    unchanged->prepare(44100.0, 512);
    const auto c = Render(*unchanged, input, {512});
    EXPECT_GT(LargestDifference(a, c), 1e-3) << "the setting changed nothing";
    EXPECT_NEAR(c[0][KProduct::kLatency + 10], input[0][10], 1e-6);
}

TEST_F(Vst3BadInput, RandomBlockSizesGiveTheOutputOfOneFixedSize)
{
    const auto input = Signal(60000);
    const std::vector<int> blocks = RandomBlocks(77, 200);
    auto fixed = Open(), varying = Open();
    for (Vst3Host* h : {fixed.get(), varying.get()})
    {
        MoveSettings(*h);
        h->prepare(44100.0, 8192);
    }
    const auto a = Render(*fixed, input, {1024});
    const auto b = Render(*varying, input, blocks);
    ASSERT_TRUE(AllFinite(a));
    EXPECT_LE(LargestDifference(a, b), 1e-6);
}

// ---------------------------------------------------------------- events

TEST_F(Vst3BadInput, OddEventsAreHarmless)
{
    auto host = Open();
    MoveSettings(*host);
    host->prepare(44100.0, 256);
    const auto ids = StatefulIds(*host);
    const auto settings = Values(*host, ids);

    std::vector<Event> odd;
    auto add = [&](uint16 type, int32 bus, int32 offset) -> Event& {
        Event e{};
        e.type = type;
        e.busIndex = bus;
        e.sampleOffset = offset;
        odd.push_back(e);
        return odd.back();
    };
    add(kNoteOnEvent, 0, 0).noteOn = NoteOnEvent{0, 60, 0.0f, 0.8f, 0, -1};
    add(kNoteOnEvent, 0, -40).noteOn = NoteOnEvent{-3, 300, NAN, 7.0f, -1, 5};
    add(kNoteOffEvent, 9, 100000).noteOff = NoteOffEvent{99, -1, -1.0f, 5, INFINITY};
    add(kDataEvent, 0, 3).data = DataEvent{100, kMidiSysEx, nullptr};  // a size with no bytes
    add(kPolyPressureEvent, 0, 4).polyPressure = PolyPressureEvent{0, 61, 2.0f, -1};
    add(kNoteExpressionTextEvent, 0, 5).noteExpressionText = NoteExpressionTextEvent{0, 1, 50, nullptr};
    add(kChordEvent, 0, 6).chord = ChordEvent{0, 0, 0, 40, nullptr};
    add(kLegacyMIDICCOutEvent, 0, 7).midiCCOut = LegacyMIDICCOutEvent{200, -1, -1, -1};
    add(999, 0, 8);
    for (const Event& e : odd)
        host->queueEvent(e);
    for (int i = 0; i < 1500; ++i)  // more than the host's input list takes: the rest is dropped
        host->queueEvent(odd[static_cast<size_t>(i) % 3]);

    const auto input = Signal(1024);
    std::vector<std::vector<float>> output;
    EXPECT_NO_THROW(output = Render(*host, input, {256}));
    EXPECT_TRUE(AllFinite(output));
    EXPECT_EQ(Values(*host, ids), settings);
}

// ---------------------------------------------------------------- states

TEST_F(Vst3BadInput, ThousandsOfMutatedStatesLeaveTheInstanceAsItWas)
{
    auto fuzzed = Open(), twin = Open();
    for (Vst3Host* h : {fuzzed.get(), twin.get()})
    {
        MoveSettings(*h);
        // As a state document gives them back: an instance that puts its previous state back after a
        // refused load has exactly these (the document keeps some values with fewer digits).
        ASSERT_TRUE(h->loadState(h->saveState()));
        h->prepare(44100.0, 256);
    }
    const auto ids = StatefulIds(*fuzzed);
    const std::vector<uint8_t> good = fuzzed->saveState();
    const auto settings = Values(*fuzzed, ids);
    const auto input = Signal(256, 11);

    std::mt19937 random(4242);
    int refused = 0;
    for (int round = 0; round < kFuzzRounds; ++round)
    {
        const std::vector<uint8_t> bytes = Mutate(good, random);
        bool accepted = false;
        EXPECT_NO_THROW(accepted = fuzzed->loadState(bytes));
        if (accepted)
        {
            // A mutation that still reads as a state may change the settings: put them back.
            ASSERT_TRUE(fuzzed->loadState(good));
            ASSERT_TRUE(twin->loadState(good));
        }
        else
        {
            ++refused;
            ASSERT_EQ(Values(*fuzzed, ids), settings) << "round " << round << ", " << bytes.size() << " bytes";
        }
        if (round % 25 == 0)
        {
            ASSERT_EQ(fuzzed->saveState(), good) << "round " << round;
            const auto a = Render(*fuzzed, input, {256});
            const auto b = Render(*twin, input, {256});
            ASSERT_TRUE(AllFinite(a));
            ASSERT_EQ(LargestDifference(a, b), 0.0) << "round " << round;
        }
    }
    RecordProperty("refused", refused);
    EXPECT_GT(refused, kFuzzRounds / 2);
    EXPECT_EQ(fuzzed->saveState(), good);
}

// ---------------------------------------------------------------- ids, indices and pointers

TEST_F(Vst3BadInput, UnknownParameterIdsAndIndicesAreHarmless)
{
    auto host = Open();
    MoveSettings(*host);
    host->prepare(44100.0, 256);
    const auto ids = StatefulIds(*host);
    const auto settings = Values(*host, ids);
    IEditController* controller = host->getController();
    IComponent* component = host->getComponent();

    for (int32 index : {-1, INT_MIN, controller->getParameterCount(), INT_MAX})
    {
        ParameterInfo info{};
        EXPECT_NO_THROW(EXPECT_NE(controller->getParameterInfo(index, info), kResultOk)) << index;
        BusInfo bus{};
        EXPECT_NO_THROW(EXPECT_NE(component->getBusInfo(kAudio, kInput, index, bus), kResultOk)) << index;
        EXPECT_NO_THROW(EXPECT_NE(component->getBusInfo(kEvent, kOutput, index, bus), kResultOk)) << index;
        EXPECT_NO_THROW(component->activateBus(kAudio, kOutput, index, 1));
        EXPECT_NO_THROW(component->getBusInfo(static_cast<MediaType>(index), kInput, 0, bus));
    }
    // 10131 is the first identifier past the MIDI entries (10130 is the program change).
    const ParamID unknown[] = {5000, 9999, 10131, 20000, 32766, 0x7FFFFFFF, 0xFFFFFFFF};
    for (ParamID id : unknown)
    {
        SCOPED_TRACE(id);
        EXPECT_NO_THROW(controller->setParamNormalized(id, 0.3));
        EXPECT_NO_THROW(controller->getParamNormalized(id));
        String128 text = {};
        EXPECT_NO_THROW(controller->getParamStringByValue(id, 0.5, text));
        EXPECT_NE(std::find(std::begin(text), std::end(text), char16{0}), std::end(text));
        char16 number[] = u"0.5";
        ParamValue value = 0.0;
        EXPECT_NO_THROW(controller->getParamValueByString(id, number, value));
        EXPECT_NO_THROW(controller->normalizedParamToPlain(id, 0.5));
        EXPECT_NO_THROW(controller->plainParamToNormalized(id, 0.5));
        host->setParameter(id, 0.3);  // to the processor too
    }
    // Values outside 0..1 for known ids reach the processor as a host might send them.
    if (!ids.empty())
    {
        const auto before = Values(*host, ids);
        for (double v : {-1.0, 2.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        {
            SCOPED_TRACE(v);
            EXPECT_NO_THROW(host->setParameter(ids[0], v));
            const auto output = Render(*host, Signal(256), {256});
            EXPECT_TRUE(AllFinite(output));
        }
        host->setParameter(ids[0], before[0]);
        host->flushParameters();
    }
    ParamID mapped = kNoParamId;
    auto mapping = QueryInterface<IMidiMapping>(controller);
    ASSERT_TRUE(mapping);
    for (int32 bus : {-1, 1, 1000})
        EXPECT_NO_THROW(mapping->getMidiControllerAssignment(bus, 0, kCtrlVolume, mapped));
    for (int16 channel : {int16{-1}, int16{16}, int16{SHRT_MAX}})
        EXPECT_NO_THROW(mapping->getMidiControllerAssignment(0, channel, kCtrlVolume, mapped));
    for (CtrlNumber number : {CtrlNumber{-1}, CtrlNumber{kCtrlQuarterFrame + 1}, CtrlNumber{SHRT_MAX}})
        EXPECT_NE(mapping->getMidiControllerAssignment(0, 0, number, mapped), kResultOk) << number;

    const auto output = Render(*host, Signal(1024), {256});
    EXPECT_TRUE(AllFinite(output));
    EXPECT_EQ(Values(*host, ids), settings);
}

TEST_F(Vst3BadInput, NullPointersWhereTheInterfaceAllowsNone)
{
    auto host = Open();
    MoveSettings(*host);
    host->prepare(44100.0, 256);
    const auto ids = StatefulIds(*host);
    const auto settings = Values(*host, ids);
    const std::vector<uint8_t> state = host->saveState();
    IEditController* controller = host->getController();
    IComponent* component = host->getComponent();
    IAudioProcessor* processor = host->getProcessor();

    EXPECT_NO_THROW(EXPECT_NE(component->setState(nullptr), kResultOk));
    EXPECT_NO_THROW(EXPECT_NE(component->getState(nullptr), kResultOk));
    EXPECT_NO_THROW(EXPECT_NE(controller->setComponentState(nullptr), kResultOk));
    EXPECT_NO_THROW(controller->setState(nullptr));
    EXPECT_NO_THROW(controller->getState(nullptr));
    EXPECT_NO_THROW(EXPECT_NE(component->getControllerClassId(nullptr), kResultOk));
    EXPECT_NO_THROW(EXPECT_NE(component->queryInterface(IComponent::iid.data(), nullptr), kResultOk));
    EXPECT_NO_THROW(EXPECT_NE(component->queryInterface(nullptr, nullptr), kResultOk));
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_NO_THROW(EXPECT_NE(component->queryInterface(nullptr, &obj), kResultOk));
    if (!ids.empty())
    {
        EXPECT_NO_THROW(EXPECT_NE(controller->getParamStringByValue(ids[0], 0.5, nullptr), kResultOk));
        ParamValue value = 0.25;
        EXPECT_NO_THROW(EXPECT_NE(controller->getParamValueByString(ids[0], nullptr, value), kResultOk));
    }
    EXPECT_NO_THROW(EXPECT_EQ(controller->createView(nullptr), nullptr));
    EXPECT_NO_THROW(EXPECT_NE(processor->setBusArrangements(nullptr, 1, nullptr, 1), kResultOk));

    // A block whose buffer records or channel pointers are missing.
    ProcessData data{};
    data.symbolicSampleSize = kSample32;
    data.numSamples = 64;
    data.numInputs = 1;
    data.numOutputs = 1;
    EXPECT_NO_THROW(processor->process(data));  // counts, but no records
    Sample32* none[2] = {nullptr, nullptr};
    AudioBusBuffers in{2, 0, {none}}, out{2, 0, {none}};
    data.inputs = &in;
    data.outputs = &out;
    EXPECT_NO_THROW(processor->process(data));  // records, but no channels
    AudioBusBuffers noList{2, 0, {nullptr}};
    data.inputs = &noList;
    data.outputs = &noList;
    EXPECT_NO_THROW(processor->process(data));  // no channel list at all

    EXPECT_EQ(Values(*host, ids), settings);
    EXPECT_EQ(host->saveState(), state);
    const auto output = Render(*host, Signal(1024), {256});
    EXPECT_TRUE(AllFinite(output));
}

}  // namespace
