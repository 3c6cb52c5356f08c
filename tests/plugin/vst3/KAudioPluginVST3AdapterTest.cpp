// The VST3 adapter against a small test effect, driven as a host would drive it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestHome.h"
#include "common/KTestText.h"
#include "common/KTestWindowSystem.h"
#include "io/KModule.h"
#include "io/KXMLDocument.h"
#include "platform/vst3/EventList.h"
#include "platform/vst3/KVST3Text.h"
#include "platform/vst3/ParameterChanges.h"
#include "plugin/KStoreContext.h"
#include "plugin/vst3/KAudioPluginVST3Adapter.h"
#include "plugin/vst3/KVST3AdapterDoubles.h"

using namespace KVst3AdapterTest;
using KAudioPluginTest::FakeWindowSystem;

namespace
{

// The editor's set-up reads the configuration: never the user's own.
::testing::Environment* const configuration = ::testing::AddGlobalTestEnvironment(new KTestHome::Environment);

using KTestText::U8;

class AdapterTest : public ::testing::Test
{
protected:
    // Builds the pair without initializing it, for tests that set switches on the shell first or
    // look at the bare lifetime. The adapter starts with one reference, which the test or TearDown
    // must release. The shell is never deleted here: it goes with the adapter and reports that
    // through shellDestroyed.
    void Make(int inputGroups = 1, int outputGroups = 1, int perGroup = 2, KAudioPluginEditorHost* windows = nullptr)
    {
        shell = new Vst3Shell(windows, inputGroups, outputGroups, perGroup);
        shell->destroyed = &shellDestroyed;
        adapter = new KAudioPluginVST3Adapter(shell);
    }
    // Keeps the host's order: initialize comes first, then the component handler. A failed ASSERT
    // here leaves only this helper, not the test that called it.
    void Init(int inputGroups = 1, int outputGroups = 1, int perGroup = 2, KAudioPluginEditorHost* windows = nullptr)
    {
        Make(inputGroups, outputGroups, perGroup, windows);
        ASSERT_EQ(adapter->initialize(&application), kResultOk);
        ASSERT_EQ(adapter->setComponentHandler(&handler), kResultOk);
    }
    void TearDown() override
    {
        // A test that releases the adapter itself must set the pointer to null, or it would be
        // released twice here. The reference checks further down run either way, so a leaked host
        // application or handler shows up in every test of this fixture.
        if (adapter != nullptr)
        {
            adapter->terminate();
            EXPECT_EQ(adapter->release(), 0u);
            EXPECT_TRUE(shellDestroyed);
        }
        EXPECT_EQ(application.heldByPlugin(), 0u);
        EXPECT_EQ(handler.heldByPlugin(), 0u);
    }

    // One block over the adapter's own buses; the main input carries `signal` (or silence).
    tresult Run(int frames, IParameterChanges* changes = nullptr, IEventList* inEvents = nullptr,
                IEventList* outEvents = nullptr, ProcessContext* context = nullptr, const float* signal = nullptr)
    {
        // The buses are asked for on each call instead of being remembered, so the buffers follow
        // a changed arrangement or a differently grouped shell without any change here.
        const int32 nIn = adapter->getBusCount(kAudio, kInput);
        const int32 nOut = adapter->getBusCount(kAudio, kOutput);
        // The sample data lives in members so that a test can read it after the call. The pointer
        // tables and bus records are locals, because process needs them only while it runs.
        inputs.assign(static_cast<size_t>(nIn), {});
        outputs.assign(static_cast<size_t>(nOut), {});
        std::vector<std::vector<float*>> inPtrs(static_cast<size_t>(nIn)), outPtrs(static_cast<size_t>(nOut));
        std::vector<AudioBusBuffers> inBuses(static_cast<size_t>(nIn)), outBuses(static_cast<size_t>(nOut));
        for (int32 b = 0; b < nIn; ++b)
        {
            BusInfo info{};
            adapter->getBusInfo(kAudio, kInput, b, info);
            for (int32 c = 0; c < info.channelCount; ++c)
            {
                inputs[b].emplace_back(static_cast<size_t>(frames), 0.0f);
                if (signal != nullptr && b == 0)
                    std::memcpy(inputs[b].back().data(), signal, sizeof(float) * static_cast<size_t>(frames));
            }
            for (auto& ch : inputs[b])
                inPtrs[b].push_back(ch.data());
            inBuses[b].numChannels = info.channelCount;
            // Taken after the last push_back, since a growing vector moves its pointer table and
            // would leave an earlier address dangling.
            inBuses[b].channelBuffers32 = inPtrs[b].data();
        }
        for (int32 b = 0; b < nOut; ++b)
        {
            BusInfo info{};
            adapter->getBusInfo(kAudio, kOutput, b, info);
            // Filled with 9 instead of zero, so that a channel the adapter never wrote can be told
            // from one it filled with silence.
            for (int32 c = 0; c < info.channelCount; ++c)
                outputs[b].emplace_back(static_cast<size_t>(frames), 9.0f);
            for (auto& ch : outputs[b])
                outPtrs[b].push_back(ch.data());
            outBuses[b].numChannels = info.channelCount;
            outBuses[b].channelBuffers32 = outPtrs[b].data();
        }
        ProcessData data{};
        data.processMode = kRealtime;
        data.symbolicSampleSize = kSample32;
        // Zero is allowed: the channel vectors are then empty, and the call becomes a flush that
        // carries parameter changes without audio.
        data.numSamples = frames;
        data.numInputs = nIn;
        data.numOutputs = nOut;
        data.inputs = inBuses.data();
        data.outputs = outBuses.data();
        data.inputParameterChanges = changes;
        data.inputEvents = inEvents;
        data.outputEvents = outEvents;
        data.processContext = context;
        return adapter->process(data);
    }

    FakeHostApplication application;
    RecordingHandler handler;
    FakeWindowSystem windows;  // outlives the adapter, which TearDown releases
    Vst3Shell* shell = nullptr;
    KAudioPluginVST3Adapter* adapter = nullptr;
    // The shell writes to this through its destroyed pointer, so it has to live longer than the
    // adapter.
    bool shellDestroyed = false;
    // Indexed by bus, then channel, then frame, and rebuilt by each Run. A test that compares
    // several blocks must copy the samples out in between.
    std::vector<std::vector<std::vector<float>>> inputs, outputs;
};

// ---------------------------------------------------------------- the factory's records

TEST(KVst3ClassRecords, ClassIdIsTheVst2SuccessorOfKOrv)
{
    const uint8_t expected[16] = {'V', 'S', 'T', 'K', 'O', 'r', 'v', 'k', 'o', 'r', 'v', 'a', 'n', 't', 'a', 0};
    EXPECT_EQ(std::memcmp(KAudioPluginVST3Adapter::ClassID.bytes, expected, 16), 0);
    // Sixteen bytes at two hex digits each, plus the terminator. The digits follow the stored byte
    // order: 'V', 'S', 'T', 'K' come out as 5653544B.
    char text[33] = {};
    KAudioPluginVST3Adapter::ClassID.toString(text);
    EXPECT_STREQ(text, "5653544B4F72766B6F7276616E746100");
}

TEST(KVst3ClassRecords, FactoryAndClassDescribeTheProduct)
{
    const PFactoryInfo factory = KAudioPluginVST3Adapter::FactoryInfo();
    EXPECT_STREQ(factory.vendor, "Kelvane");
    EXPECT_EQ(factory.flags, kUnicode);
    EXPECT_NE(factory.url[0], 0);
    EXPECT_NE(factory.email[0], 0);

    const PClassInfo2 info = KAudioPluginVST3Adapter::ClassInfo();
    // The identifier in the class record must be the same as ClassID, because a host creates the
    // plug-in with the one it read from the factory.
    EXPECT_TRUE(KAudioPluginVST3Adapter::ClassID.matches(info.cid));
    EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(info.category, "Audio Module Class");
    EXPECT_STREQ(info.name, "KOrvanta");
    EXPECT_EQ(info.classFlags, 0u);
    EXPECT_STREQ(info.subCategories, "Fx|EQ");
    EXPECT_STREQ(info.vendor, "");
    EXPECT_STREQ(info.version, "7.10");
    EXPECT_STREQ(info.sdkVersion, "VST 3.5.2");
}

// ---------------------------------------------------------------- lifetime and interfaces

// Another thread holds the lock (a state load, say) until Release.
class SettingsHeldElsewhere
{
public:
    // Locks and unlocks on a thread of its own, so that the test's thread really is a stranger to
    // the lock. The constructor returns only after locked_ is set, which means the lock is
    // certainly held when the test goes on.
    explicit SettingsHeldElsewhere(KLock& lock)
        : thread_([this, &lock] {
              lock.lock();
              locked_.set_value();
              release_.get_future().wait();
              lock.unlock();
          })
    {
        locked_.get_future().wait();
    }
    ~SettingsHeldElsewhere() { Release(); }
    void Release()
    {
        // After the join the thread is no longer joinable, so the destructor may follow an
        // explicit Release. Without this check the second set_value on the same promise would
        // throw.
        if (!thread_.joinable())
            return;
        release_.set_value();
        thread_.join();
    }

private:
    // Declared before thread_ because members are built in this order: the thread uses both
    // promises as soon as it starts.
    std::promise<void> locked_, release_;
    std::thread thread_;
};

TEST(KAudioPluginVST3AdapterIds, TheMIDIEntriesAreNumberedFromOne)
{
    EXPECT_EQ(KAudioPluginVST3Adapter::MIDIEntryTitle(0).ToUTF8(), "Controller 1");
    EXPECT_EQ(KAudioPluginVST3Adapter::MIDIEntryTitle(129).ToUTF8(), "Controller 130");
    // The title counts from one and the identifier from zero: entry 129 is "Controller 130" but
    // has the identifier 10000 + 129 = 10129.
    EXPECT_EQ(KAudioPluginVST3Adapter::ControllerFirstID + 129, 10129u);
    // MIDI controller number 130 is the program change: the entry after pitch bend.
    EXPECT_EQ(KAudioPluginVST3Adapter::MIDIEntryTitle(130).ToUTF8(), "Program change");
    EXPECT_EQ(KAudioPluginVST3Adapter::ProgramChangeID, 10130u);
    // Lies outside both other ranges: the plug-in's own parameters use their index from 0, and the
    // MIDI entries use 10000 to 10130. Hosts store automation by identifier, so moving any of
    // these would detach it in saved projects.
    EXPECT_EQ(KAudioPluginVST3Adapter::BypassID, 32767u);
    // 65537 is 0x10001: kCanAutomate in the lowest bit and kIsBypass in bit 16.
    EXPECT_EQ(KAudioPluginVST3Adapter::BypassFlags, 65537);
}

TEST_F(AdapterTest, InstanceIsCountedWhileItLivesEvenWithoutInitialize)
{
    // Compared with the count before, not with zero, so the test doesn't depend on what else is
    // alive in the process.
    const int32_t before = KGetModuleInstanceCount(KModuleRoadVST3);
    Make();
    EXPECT_EQ(KGetModuleInstanceCount(KModuleRoadVST3), before + 1);
    EXPECT_EQ(adapter->release(), 0u);
    adapter = nullptr;
    EXPECT_TRUE(shellDestroyed);
    EXPECT_EQ(KGetModuleInstanceCount(KModuleRoadVST3), before);
}

TEST_F(AdapterTest, EveryInterfaceIsOneObjectWithOneCount)
{
    Make();
    const FUID* answered[] = {&IComponent::iid,   &IAudioProcessor::iid,  &IEditController::iid,
                              &IMidiMapping::iid, &IPluginBase::iid,      &FUnknown::iid,
                              &IUnitInfo::iid,    &IConnectionPoint::iid, &IEditController2::iid};
    for (const FUID* iid : answered)
    {
        void* obj = nullptr;
        ASSERT_EQ(adapter->queryInterface(iid->data(), &obj), kResultOk);
        ASSERT_NE(obj, nullptr);
        // One reference is the test's own and one was added by queryInterface. Getting 2 for each
        // interface shows that they share a single counter; the release that follows brings it
        // back to 1 for the next round.
        EXPECT_EQ(adapter->getRefCount(), 2u);
        static_cast<FUnknown*>(obj)->release();
    }
    void* mapping = nullptr;
    adapter->queryInterface(IMidiMapping::iid.data(), &mapping);
    // With multiple inheritance each interface sits at its own address inside the object. The
    // pointer must be the IMidiMapping part, or the host would call through the wrong function
    // table.
    EXPECT_EQ(mapping, static_cast<IMidiMapping*>(adapter));
    static_cast<IMidiMapping*>(mapping)->release();

    // Starts as a non-null value, so the check below proves that a refused query clears the
    // pointer instead of leaving it as it was.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(adapter->queryInterface(IPlugView::iid.data(), &none), kNoInterface);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(adapter->getRefCount(), 1u);
}

// Hosts that honour the requirements send only the context fields asked for; every field the
// transport reads must be among them.
TEST_F(AdapterTest, TheProcessContextAskedForCoversTheTransport)
{
    Init();
    // The cast goes through IComponent because the adapter inherits FUnknown along several paths,
    // and a direct cast would be ambiguous. The IPtr gives its reference back at the end of the
    // test, which TearDown's count relies on.
    IPtr<IProcessContextRequirements> requirements =
        QueryInterface<IProcessContextRequirements>(static_cast<FUnknown*>(static_cast<IComponent*>(adapter)));
    ASSERT_TRUE(requirements);
    const uint32 asked = requirements->getProcessContextRequirements();
    for (uint32 need : {uint32(kNeedProjectTimeMusic), uint32(kNeedBarPositionMusic), uint32(kNeedCycleMusic),
                        uint32(kNeedTempo), uint32(kNeedTimeSignature), uint32(kNeedTransportState)})
        EXPECT_EQ(asked & need, need) << need;
}

TEST_F(AdapterTest, SecondInitializeFromTheControllerSideIsAccepted)
{
    Init();
    // Component and controller are one object, so a host that treats them as two initializes it
    // twice. The second call must succeed without adding the parameters again: 4 + 1 + 131 = 136.
    EXPECT_EQ(adapter->initialize(&application), kResultOk);
    // Bypass, then the 131 MIDI entries (controllers 0..127, aftertouch, pitch bend, program change).
    EXPECT_EQ(adapter->getParameterCount(), shell->GetParameterCount() + 1 + 131);
    EXPECT_EQ(adapter->GetHostName().ToUTF8(), "Unit Host");
    EXPECT_EQ(shell->hostInterfaceName.ToUTF8(), "VST3");
    EXPECT_EQ(shell->hostAdapter, static_cast<KAudioPluginAdapter*>(adapter));
    EXPECT_EQ(shell->hostSampleRate, 44100.0);
    EXPECT_EQ(shell->hostInputWidth, 2);
    EXPECT_EQ(shell->hostOutputWidth, 2);

    // After terminate a new initialize builds the same buses and parameters again, once.
    const int32 parameters = adapter->getParameterCount();
    // One terminate is enough here although initialize was called twice. The next initialize then
    // has to start from empty lists, or the counts below would double.
    ASSERT_EQ(adapter->terminate(), kResultOk);
    ASSERT_EQ(adapter->initialize(&application), kResultOk);
    EXPECT_EQ(adapter->getParameterCount(), parameters);
    EXPECT_EQ(adapter->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(adapter->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(adapter->setComponentHandler(&handler), kResultOk);
}

// ---------------------------------------------------------------- buses

TEST_F(AdapterTest, BusesFollowTheGroupsAndMidiSwitches)
{
    // A lone output bus is "Stereo Out", while several are numbered from one. A second input group
    // becomes the side chain, and three input groups give no audio input bus at all.
    struct Case
    {
        int inputGroups, outputGroups;
        bool receives, sends;
        std::vector<std::string> inputs, outputs, eventInputs, eventOutputs;
    };
    const Case cases[] = {
        {1, 1, false, false, {"Stereo In"}, {"Stereo Out"}, {}, {}},
        {2, 1, true, false, {"Stereo In", "Sidechain"}, {"Stereo Out"}, {"Midi In"}, {}},
        {3, 3, false, true, {}, {"Stereo Out 1", "Stereo Out 2", "Stereo Out 3"}, {}, {"Midi Out"}},
        {0, 0, true, true, {}, {}, {"Midi In"}, {"Midi Out"}},
    };
    for (const Case& c : cases)
    {
        // A new pair for each case, with the MIDI switches set before initialize, since that call
        // is the one that builds the buses.
        Make(c.inputGroups, c.outputGroups);
        shell->receivesMIDI = c.receives;
        shell->sendsMIDI = c.sends;
        ASSERT_EQ(adapter->initialize(&application), kResultOk);
        auto names = [&](MediaType type, BusDirection dir) {
            std::vector<std::string> list;
            for (int32 i = 0; i < adapter->getBusCount(type, dir); ++i)
            {
                BusInfo info{};
                EXPECT_EQ(adapter->getBusInfo(type, dir, i, info), kResultOk);
                list.push_back(U8(info.name));
                if (type == kEvent)
                {
                    EXPECT_EQ(info.channelCount, 16);
                    EXPECT_EQ(info.flags, uint32(kDefaultActive));
                }
                else
                {
                    EXPECT_EQ(info.channelCount, 2);
                    // The side chain is an auxiliary bus and is not active by default, so a host
                    // has to activate it before it counts on it. The main buses start active.
                    const bool sidechain = list.back() == "Sidechain";
                    EXPECT_EQ(info.busType, sidechain ? kAux : kMain);
                    EXPECT_EQ(info.flags, sidechain ? 0u : uint32(kDefaultActive));
                }
            }
            return list;
        };
        EXPECT_EQ(names(kAudio, kInput), c.inputs);
        EXPECT_EQ(names(kAudio, kOutput), c.outputs);
        EXPECT_EQ(names(kEvent, kInput), c.eventInputs);
        EXPECT_EQ(names(kEvent, kOutput), c.eventOutputs);
        // Every case ends its own adapter. The pointer is cleared afterwards so that TearDown
        // doesn't release the last one again.
        adapter->terminate();
        EXPECT_EQ(adapter->release(), 0u);
        adapter = nullptr;
    }
}

// ---------------------------------------------------------------- parameters

TEST_F(AdapterTest, ParameterTableListsPluginBypassAndControllers)
{
    Init();
    const int32 n = shell->GetParameterCount();
    ASSERT_EQ(n, 4);
    // The plug-in's, Bypass, the 128 controllers, aftertouch, pitch bend and the program change.
    ASSERT_EQ(adapter->getParameterCount(), n + 132);
    for (int32 i = 0; i < adapter->getParameterCount(); ++i)
    {
        ParameterInfo info{};
        ASSERT_EQ(adapter->getParameterInfo(i, info), kResultOk);
        EXPECT_EQ(info.unitId, 0);
        EXPECT_EQ(U8(info.units), "");
        if (i < n)
        {
            // For the plug-in's own parameters the identifier is the index, so with n = 4 they are
            // 0 to 3. Index 4 is the bypass, and 5 to 135 are the MIDI entries.
            EXPECT_EQ(info.id, ParamID(i));
            EXPECT_EQ(U8(info.title), shell->GetParameterID(i).ToUTF8());
            EXPECT_EQ(info.stepCount, shell->GetParameterStepCount(i));
            // A fresh instance's value, not the adapters' generic default.
            EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, shell->GetParameter(i));
            EXPECT_EQ(info.flags, kCanAutomate | (shell->IsParameterList(i) ? kIsList : 0));
        }
        else if (i == n)
        {
            EXPECT_EQ(info.id, 32767u);
            EXPECT_EQ(U8(info.title), "Bypass");
            EXPECT_EQ(info.stepCount, 1);
            EXPECT_EQ(info.defaultNormalizedValue, 0.0);
            EXPECT_EQ(info.flags, 0x10001);
        }
        else
        {
            // Skips the plug-in's parameters and the bypass: with n = 4, index 5 gives c = 0 and
            // identifier 10000, and the last index 135 gives c = 130 and identifier 10130.
            const int32 c = i - n - 1;
            EXPECT_EQ(info.id, ParamID(10000 + c));
            // The program change steps through the 128 programs; the controllers are continuous.
            EXPECT_EQ(U8(info.title), c == 130 ? std::string("Program change") : "Controller " + std::to_string(c + 1));
            // A step count is one less than the number of values, so 128 programs make 127 steps.
            // Zero means continuous.
            EXPECT_EQ(info.stepCount, c == 130 ? 127 : 0);
            // Without kCanAutomate: these entries exist so that MIDI controllers can be mapped to
            // them, not as automation targets.
            EXPECT_EQ(info.flags, 0);
        }
    }
    // The switch of the test effect is the one stepped parameter.
    ParameterInfo active{};
    adapter->getParameterInfo(3, active);
    EXPECT_EQ(active.stepCount, 1);
}

TEST_F(AdapterTest, MidiMappingPointsEveryControllerAtItsProxy)
{
    Init();
    // Neither the bus nor the channel changes the answer. Each controller number has one proxy, so
    // a controller arriving on channel 0 and on channel 15 ends up at the same identifier.
    for (int32 bus : {0, 3})
        for (int16_t channel : {int16_t(0), int16_t(15)})
            for (CtrlNumber c : {CtrlNumber(0), CtrlNumber(7), CtrlNumber(127), CtrlNumber(129), CtrlNumber(130)})
            {
                ParamID id = 0;
                EXPECT_EQ(adapter->getMidiControllerAssignment(bus, channel, c, id), kResultOk);
                EXPECT_EQ(id, ParamID(10000 + c));
            }
    // A marker value: the last check shows that a refused lookup leaves the caller's identifier
    // untouched.
    ParamID id = 77;
    // 131 is poly pressure, which nothing here takes.
    EXPECT_EQ(adapter->getMidiControllerAssignment(0, 0, 131, id), kResultFalse);
    EXPECT_EQ(adapter->getMidiControllerAssignment(0, 0, -1, id), kResultFalse);
    EXPECT_EQ(id, 77u);
}

TEST_F(AdapterTest, NormalizedValuesAndTextsComeFromThePlugin)
{
    Init();
    shell->SetParameter(0, 0.75, true);
    EXPECT_DOUBLE_EQ(adapter->getParamNormalized(0), shell->GetParameter(0));
    // A MIDI entry that nobody has set reads as zero, and so does the bypass until it is switched
    // on.
    EXPECT_EQ(adapter->getParamNormalized(10007), 0.0);
    EXPECT_EQ(adapter->getParamNormalized(32767), 0.0);
    shell->bypass = true;
    EXPECT_EQ(adapter->getParamNormalized(32767), 1.0);

    String128 text = {};
    ASSERT_EQ(adapter->getParamStringByValue(0, 0.25, text), kResultOk);
    EXPECT_EQ(U8(text), shell->GetParameterValueNameFrom01(0, 0.25).ToUTF8());
    EXPECT_EQ(adapter->getParamStringByValue(0, 0.25, nullptr), kInvalidArgument);

    ParamValue value = -1.0;
    ASSERT_EQ(adapter->getParamValueByString(0, text, value), kResultOk);
    // Compared with the parsed text and not with 0.25, because the displayed text may be rounded
    // and can then no longer give back the exact value.
    EXPECT_NEAR(value, shell->ParseParameterValueName(0, KString::FromUTF16(text)), 1e-12);
}

TEST_F(AdapterTest, StepsAndListsFollowTheParameterKind)
{
    Init();
    // The step count is the number of choices less one: three modes give 2 and a switch gives 1.
    // The integer parameter is declared continuous (0) even though it holds whole numbers, and the
    // list flag belongs to the three-way choice alone.
    struct Case
    {
        ParamID id;
        int32 steps;
        bool list;
    };
    // Gain (float), Steps (int), Mode (three choices), Active (switch), the bypass, a MIDI entry.
    for (const Case& c : {Case{0, 0, false}, Case{1, 0, false}, Case{2, 2, true}, Case{3, 1, false},
                          Case{32767, 1, false}, Case{10007, 0, false}})
    {
        const ParameterInfo* info = adapter->findParameter(c.id);
        ASSERT_NE(info, nullptr) << c.id;
        EXPECT_EQ(info->stepCount, c.steps) << c.id;
        EXPECT_EQ((info->flags & kIsList) != 0, c.list) << c.id;
    }
}

TEST_F(AdapterTest, DefaultsAreTheValuesOfAFreshInstance)
{
    Init();
    for (int32 i = 0; i < adapter->getParameterCount(); ++i)
    {
        ParameterInfo info{};
        ASSERT_EQ(adapter->getParameterInfo(i, info), kResultOk);
        // Works because nothing has been set since Init, so the current value of each parameter is
        // still that of a fresh instance. Setting anything before this loop would break the
        // comparison.
        EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, adapter->getParamNormalized(info.id)) << info.id;
    }
    // The switch starts on, where the generic default would say 0.5.
    EXPECT_EQ(adapter->findParameter(3)->defaultNormalizedValue, 1.0);
}

TEST_F(AdapterTest, ControllerValuesReachThePluginAndReadBackSilently)
{
    Init();
    // The values fall on exact steps, so they can be read back: 0.7 of 0..10 is 7, and 10.0 /
    // 127.0 is program 10. The switch is set to 0 because it starts at 1, and setting a value it
    // already has would not be heard as a change.
    struct Case
    {
        ParamID id;
        double value;
    };
    // One of each kind: float, int (7 of 0..10), enum (the last choice), switch, bypass, MIDI entry.
    for (const Case& c : {Case{0, 0.3}, Case{1, 0.7}, Case{2, 1.0}, Case{3, 0.0}, Case{32767, 1.0}, Case{10007, 0.4},
                          Case{10130, 10.0 / 127.0}})
    {
        ASSERT_EQ(adapter->setParamNormalized(c.id, c.value), kResultOk) << c.id;
        EXPECT_NEAR(adapter->getParamNormalized(c.id), c.value, 1e-6) << c.id;
        // Identifiers below 10000 are the shell's own parameters, and the identifier serves as the
        // index. The bypass and the MIDI entries have no such parameter; they are checked through
        // the adapter alone.
        if (c.id < 10000)
        {
            EXPECT_NEAR(shell->GetParameter(static_cast<int32_t>(c.id)), c.value, 1e-6) << c.id;
        }
    }
    EXPECT_TRUE(shell->bypass);
    // The effect heard each of its own parameters; the MIDI entry is no controller message.
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(std::count(shell->effect.changed.begin(), shell->effect.changed.end(), i), 1) << i;
    EXPECT_TRUE(shell->controllers.empty());
    // A host syncing its controller never switches programs.
    EXPECT_TRUE(shell->programChanges.empty());
    // The host set it: nothing goes back.
    EXPECT_TRUE(handler.log.empty());
    // An unknown identifier and a value that is not a number are both refused as arguments, unlike
    // the kResultFalse given when the settings are busy.
    EXPECT_EQ(adapter->setParamNormalized(20000, 0.5), kInvalidArgument);
    EXPECT_EQ(adapter->setParamNormalized(0, std::nan("")), kInvalidArgument);
}

TEST_F(AdapterTest, SyncingTheControllerAfterAStateLoadChangesNothing)
{
    Init();
    adapter->setParamNormalized(0, 0.8);
    adapter->setParamNormalized(32767, 1.0);
    TrickleStream saved;
    ASSERT_EQ(adapter->getState(&saved), kResultOk);
    // The stream stands at its end after the save, so it has to be rewound before the same object
    // can be read.
    saved.position = 0;
    ASSERT_EQ(adapter->setState(&saved), kResultOk);
    // Cleared after setState, because the load itself may report changes. From here on only the
    // host's syncing is observed.
    shell->effect.changed.clear();
    const bool bypassed = shell->bypass;
    // What a host does after setState: every value read is set back.
    for (int32 i = 0; i < adapter->getParameterCount(); ++i)
    {
        ParameterInfo info{};
        adapter->getParameterInfo(i, info);
        EXPECT_EQ(adapter->setParamNormalized(info.id, adapter->getParamNormalized(info.id)), kResultOk);
    }
    EXPECT_TRUE(shell->effect.changed.empty());
    EXPECT_NEAR(shell->GetParameter(0), 0.8, 1e-6);
    EXPECT_EQ(shell->bypass, bypassed);
    EXPECT_TRUE(handler.log.empty());
}

TEST_F(AdapterTest, ControllerValuesAreRefusedNotAwaitedWhileAStateLoadHoldsTheSettings)
{
    Init();
    const double before = shell->GetParameter(0);
    // The lock is held until Release, which comes after the three calls. A setter that waited for
    // it would never return, so the test would hang instead of failing.
    SettingsHeldElsewhere loader(shell->settingsLock);
    // Picks a value at least 0.4 away from the present one, so an accepted change could not be
    // mistaken for a refused one.
    const tresult plugin = adapter->setParamNormalized(0, before > 0.5 ? 0.1 : 0.9);
    const tresult bypass = adapter->setParamNormalized(32767, 1.0);
    const tresult midi = adapter->setParamNormalized(10001, 0.5);
    loader.Release();
    EXPECT_EQ(plugin, kResultFalse);
    EXPECT_EQ(bypass, kResultFalse);
    // The MIDI entry is taken even now, so it must not depend on the settings lock, while the
    // plug-in's parameter and the bypass do.
    EXPECT_EQ(midi, kResultOk);
    EXPECT_DOUBLE_EQ(shell->GetParameter(0), before);
    EXPECT_FALSE(shell->bypass);
}

TEST(KAudioPluginVST3AdapterIds, GroupsAreTheTextBeforeTheFirstJoin)
{
    // The join is " - " with its spaces. Only the first one counts, so "MultiParameter 2 - Value -
    // 1" gives "MultiParameter 2". An identifier without a join has no group, and neither has one
    // that begins with it.
    struct Case
    {
        const char* identifier;
        const char* group;
    };
    for (const Case& c : {Case{"Equalizer band 3 - Q 3", "Equalizer band 3"},
                          Case{"MIDI controllers - Controller 1 Enabled", "MIDI controllers"},
                          Case{"MultiParameter 2 - Value - 1", "MultiParameter 2"}, Case{"MultiParameter 2", ""},
                          Case{"Dry/wet", ""}, Case{" - x", ""}})
        EXPECT_EQ(KAudioPluginVST3Adapter::ParameterGroup(KString::FromUTF8(c.identifier)).ToUTF8(), c.group)
            << c.identifier;
}

// ---------------------------------------------------------------- process: parameter changes

TEST_F(AdapterTest, OnlyTheLastPointOfEachQueueIsApplied)
{
    Init();
    ParameterChanges changes(8, 8);
    // Receives the indices that addParameterData and addPoint hand back. The tests don't use them,
    // so one variable serves for all calls.
    int32 index = 0;
    IParamValueQueue* queue = changes.addParameterData(0, index);
    queue->addPoint(0, 0.1, index);
    queue->addPoint(10, 0.9, index);
    queue->addPoint(20, 0.3, index);
    ASSERT_EQ(Run(32, &changes), kResultOk);
    // The points are 0.1, 0.9 and 0.3 at offsets 0, 10 and 20. The last one stands for the whole
    // block, so changes are accurate to the block and not to the sample.
    EXPECT_NEAR(shell->GetParameter(0), 0.3, 1e-6);
    // The effect heard one change only.
    EXPECT_EQ(std::count(shell->effect.changed.begin(), shell->effect.changed.end(), 0), 1);
}

// Inside process the proxy entries do become MIDI operations, whereas the same identifiers given
// to setParamNormalized only store a value.
TEST_F(AdapterTest, ProxyIdentifiersReachTheMidiOperations)
{
    Init();
    ParameterChanges changes(8, 4);
    int32 index = 0;
    changes.addParameterData(10007, index)->addPoint(0, 0.25, index);
    // Pitch bend is mapped from 0..1 to -1..1: 0.75 * 2 - 1 = 0.5, with 0.5 as the resting
    // position. It arrives as a pitch bend and not as a controller, which is why one controller is
    // counted below.
    changes.addParameterData(10129, index)->addPoint(0, 0.75, index);
    changes.addParameterData(32767, index)->addPoint(0, 0.6, index);
    // No parameter has this identifier. The queue is passed over, and the block still succeeds
    // with the other changes applied.
    changes.addParameterData(20000, index)->addPoint(0, 0.6, index);
    ASSERT_EQ(Run(8, &changes), kResultOk);
    ASSERT_EQ(shell->controllers.size(), 1u);
    EXPECT_EQ(shell->controllers[0].controller, 7);
    EXPECT_DOUBLE_EQ(shell->controllers[0].value, 0.25);
    ASSERT_EQ(shell->pitchBends.size(), 1u);
    EXPECT_DOUBLE_EQ(shell->pitchBends[0], 0.5);
    EXPECT_TRUE(shell->bypass);

    ParameterChanges off(4, 4);
    // Exactly 0.5 switches the bypass off while 0.6 above switched it on, so the value must be
    // greater than one half.
    off.addParameterData(32767, index)->addPoint(0, 0.5, index);
    ASSERT_EQ(Run(8, &off), kResultOk);
    EXPECT_FALSE(shell->bypass);
    EXPECT_TRUE(shell->programChanges.empty());
}

// The program-change entry's value is program / 127: each block's last point becomes one MIDI
// program change on the first channel, inside the block, as a VST 2.4 host's event would.
TEST_F(AdapterTest, TheProgramChangeEntryBecomesAProgramChange)
{
    Init();
    // The value is clamped to 0..1, multiplied by 127 and rounded: 3.4 stays 3, 3.6 becomes 4, and
    // 2.0 becomes 127. The last two cases both end at program 5, which shows that a repeated
    // program is sent again and not suppressed.
    const struct
    {
        std::vector<double> points;
        int32_t program;
    } cases[] = {
        {{10.0 / 127.0}, 10},
        {{3.0 / 127.0}, 3},
        {{0.0}, 0},
        {{1.0}, 127},
        // A host's value between two steps: the nearest program.
        {{3.4 / 127.0}, 3},
        {{3.6 / 127.0}, 4},
        // Out of range and repeated: clamped, and the last point of the block counts.
        {{0.5, 2.0}, 127},
        {{0.9, 5.0 / 127.0}, 5},
        {{5.0 / 127.0}, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.program);
        // The same adapter serves all cases, so the record is emptied to let the count of one
        // apply to this block alone.
        shell->programChanges.clear();
        ParameterChanges changes(4, 8);
        int32 index = 0;
        IParamValueQueue* queue = changes.addParameterData(10130, index);
        int32 offset = 0;
        for (double value : c.points)
            queue->addPoint(offset++, value, index);
        ASSERT_EQ(Run(8, &changes), kResultOk);
        ASSERT_EQ(shell->programChanges.size(), 1u);
        EXPECT_EQ(shell->programChanges[0].first, 0);
        EXPECT_EQ(shell->programChanges[0].second, c.program);
        EXPECT_TRUE(shell->controllers.empty());
        EXPECT_TRUE(shell->pitchBends.empty());
    }
    // A block without the entry brings none.
    shell->programChanges.clear();
    ASSERT_EQ(Run(8, nullptr), kResultOk);
    EXPECT_TRUE(shell->programChanges.empty());
}

TEST_F(AdapterTest, AFlushWithoutSamplesStillDeliversChanges)
{
    Init();
    ParameterChanges changes(4, 4);
    int32 index = 0;
    changes.addParameterData(0, index)->addPoint(0, 0.8, index);
    // VST3 hosts may call process with no samples just to hand over parameter changes. The value
    // must arrive, yet the shell's own processing must not be called.
    ASSERT_EQ(Run(0, &changes), kResultOk);
    EXPECT_NEAR(shell->GetParameter(0), 0.8, 1e-6);
    EXPECT_EQ(shell->processCalls, 0);
}

TEST_F(AdapterTest, ChangesAreDroppedWhileAStateLoadHoldsTheSettings)
{
    Init();
    const double before = shell->GetParameter(0);
    SettingsHeldElsewhere loader(shell->settingsLock);
    ParameterChanges changes(4, 4);
    int32 index = 0;
    changes.addParameterData(0, index)->addPoint(0, before > 0.5 ? 0.1 : 0.9, index);
    // The block still answers kResultOk although its change is lost: process may not wait for the
    // lock on the audio thread, and a busy lock is no processing error. setParamNormalized answers
    // kResultFalse in the same situation.
    EXPECT_EQ(Run(0, &changes), kResultOk);
    loader.Release();
    EXPECT_DOUBLE_EQ(shell->GetParameter(0), before);
}

TEST_F(AdapterTest, TheHostsEchoOfOurOwnReportIsIgnored)
{
    Init();
    shell->SetParameter(0, 0.2, true);
    // A host that answers performEdit by processing at once hands back a rounded value.
    handler.onPerform = [&](ParamID id, ParamValue) {
        // Runs inside performEdit, while SendAutomation is still on the stack, and on the same
        // thread. The echo of 0.9 is far from the reported 0.2, so if it were applied the final
        // check would see it.
        ParameterChanges echo(4, 4);
        int32 index = 0;
        echo.addParameterData(id, index)->addPoint(0, 0.9, index);
        Run(0, &echo);
    };
    adapter->SendAutomation(0, 0.2);
    EXPECT_NEAR(shell->GetParameter(0), 0.2, 1e-6);
}

// ---------------------------------------------------------------- edits sent to the host

TEST_F(AdapterTest, EditsGoToTheHostInsideAGesture)
{
    Init();
    // A send with no gesture open gets its own begin and end around the value. The host must see
    // that pair even for a single change.
    shell->SendAutomationToHost(2, 0.5);
    adapter->SendBypassAutomation(true);
    adapter->SendBypassAutomation(false);
    shell->SendAutomationToHost(4, 0.5);  // beyond the plug-in's parameters
    shell->SendAutomationToHost(-1, 0.5);
    // The same two indices as above, this time given to the adapter directly, so the range 0 to 3
    // has to be checked here too. The log below holds nothing for either way.
    adapter->SendAutomation(4, 0.5);
    adapter->SendAutomation(-1, 0.5);
    const std::vector<std::string> expected = {"begin 2",     "perform 2 0.500000",     "end 2",
                                               "begin 32767", "perform 32767 1.000000", "end 32767",
                                               "begin 32767", "perform 32767 0.000000", "end 32767"};
    EXPECT_EQ(handler.log, expected);

    // With the handler gone, edits and latency reports have nowhere to go and must simply do
    // nothing. The unchanged log size shows that the old handler isn't called any more.
    adapter->setComponentHandler(nullptr);
    shell->SendAutomationToHost(1, 0.5);
    adapter->SendBypassAutomation(true);
    adapter->ReportLatency();
    EXPECT_EQ(handler.log.size(), expected.size());
}

TEST_F(AdapterTest, LatencyReportsRestartTheComponentExceptWhileActivating)
{
    Init();
    shell->reportLatencyOnInit = true;
    shell->processingLatency = 64;
    ASSERT_EQ(adapter->setActive(1), kResultOk);
    // The shell reported its latency during setActive, but no restart was sent. The host can read
    // the new value with getLatencySamples, and the adapter remembers it for later comparison.
    EXPECT_TRUE(handler.log.empty());
    EXPECT_EQ(adapter->getLatencySamples(), uint32(shell->GetLatency()));
    EXPECT_EQ(adapter->GetLastLatency(), shell->GetLatency());

    shell->processingLatency = 128;
    shell->UpdateReportedLatency();
    // 8 is the kLatencyChanged flag of restartComponent. The change from 64 to 128 comes after
    // activation has finished, so this time the host is told.
    EXPECT_EQ(handler.log, std::vector<std::string>{"restart 8"});
    adapter->setActive(0);
}

TEST_F(AdapterTest, TailFollowsTheOversamplingFactor)
{
    Init();
    // With oversampling the tail is divided by the factor as a whole number and 16384 samples are
    // added: 999 / 4 = 249, plus 16384. A factor of 1 passes the tail on as it is, and a negative
    // tail means endless at either factor.
    struct Case
    {
        int32_t tail, factor;
        uint32 expected;
    };
    const Case cases[] = {{0, 1, 0},
                          {1000, 1, 1000},
                          {1000, 2, 500 + 16384},
                          {999, 4, 249 + 16384},
                          {-1, 1, kInfiniteTail},
                          {-5, 2, kInfiniteTail}};
    for (const Case& c : cases)
    {
        shell->tail = c.tail;
        shell->oversamplingFactor = c.factor;
        EXPECT_EQ(adapter->getTailSamples(), c.expected) << c.tail << " x" << c.factor;
    }
    shell->oversamplingFactor = 1;
}

// ---------------------------------------------------------------- MIDI out and in

TEST_F(AdapterTest, GeneratedNotesLeaveAfterTheBlock)
{
    Init();
    // The low four bits of the status byte are the channel, so 0x91 is a note-on for channel index
    // 1. The velocity is scaled by 127: 127 becomes 1.0 and 0x40 becomes 64 / 127.
    const uint8_t on[4] = {0x91, 60, 127, 0};
    const uint8_t off[4] = {0x80, 61, 0x40, 0};
    const uint8_t controller[4] = {0xB0, 7, 100, 0};
    adapter->GenerateMIDIEvent(5, on);
    adapter->GenerateMIDIEvent(6, controller);
    adapter->GenerateMIDIEvent(7, off);
    // Three messages went in but the controller is not queued, so two remain. The events sent to
    // the host below are made from notes.
    EXPECT_EQ(adapter->GetQueuedEventCount(), 2);

    EventList out(16);
    ASSERT_EQ(Run(16, nullptr, nullptr, &out), kResultOk);
    ASSERT_EQ(out.getEventCount(), 2);
    Event e{};
    out.getEvent(0, e);
    EXPECT_EQ(e.type, kNoteOnEvent);
    EXPECT_EQ(e.busIndex, 0);
    EXPECT_EQ(e.sampleOffset, 5);
    EXPECT_EQ(e.noteOn.channel, 1);
    EXPECT_EQ(e.noteOn.pitch, 60);
    EXPECT_FLOAT_EQ(e.noteOn.velocity, 1.0f);
    // The host gets no note identifier (-1) and no known length (0), since a MIDI message carries
    // neither.
    EXPECT_EQ(e.noteOn.noteId, -1);
    EXPECT_EQ(e.noteOn.length, 0);
    out.getEvent(1, e);
    EXPECT_EQ(e.type, kNoteOffEvent);
    EXPECT_EQ(e.sampleOffset, 7);
    EXPECT_EQ(e.noteOff.channel, 0);
    EXPECT_EQ(e.noteOff.pitch, 61);
    EXPECT_FLOAT_EQ(e.noteOff.velocity, 64.0f / 127.0f);
    // Handing the events over empties the queue, so the next block can't send them a second time.
    EXPECT_EQ(adapter->GetQueuedEventCount(), 0);

    // Without an output list they are not kept for later.
    adapter->GenerateMIDIEvent(0, on);
    ASSERT_EQ(Run(16), kResultOk);
    EXPECT_EQ(adapter->GetQueuedEventCount(), 0);
}

TEST_F(AdapterTest, TheOutgoingQueueHasAFixedCapacity)
{
    Init();
    const uint8_t on[4] = {0x90, 60, 100, 0};
    // No block runs in between, so nothing leaves the queue. The 50 messages beyond its capacity
    // are dropped and the queue does not grow.
    for (int i = 0; i < KAudioPluginVST3Adapter::EventQueueCapacity + 50; ++i)
        adapter->GenerateMIDIEvent(i, on);
    EXPECT_EQ(adapter->GetQueuedEventCount(), KAudioPluginVST3Adapter::EventQueueCapacity);
}

TEST_F(AdapterTest, IncomingNotesAndDataReachThePlugin)
{
    Init();
    ProcessContext context{};
    context.state = kTempoValid | kProjectTimeMusicValid;
    context.tempo = 120.0;
    context.projectTimeMusic = 8.0;
    EventList events(8);
    Event on{};
    on.type = kNoteOnEvent;
    // Half a second at 44100 Hz, far beyond the 16 frames of the block. The offset is passed on
    // unchanged and also used for the note's time.
    on.sampleOffset = 22050;
    on.noteOn.channel = 2;
    on.noteOn.pitch = 64;
    on.noteOn.velocity = 0.5f;
    events.addEvent(on);
    Event broken = on;
    // Above the MIDI range of 0 to 127. This event is skipped without disturbing those after it,
    // so two notes arrive and not three.
    broken.noteOn.pitch = 200;
    events.addEvent(broken);
    Event off{};
    off.type = kNoteOffEvent;
    off.noteOff.channel = 2;
    off.noteOff.pitch = 64;
    events.addEvent(off);
    // The event holds a pointer to these bytes and no copy, so they must stay in place until Run
    // has returned.
    const uint8_t bytes[3] = {0xB3, 1, 64};
    Event data{};
    data.type = kDataEvent;
    data.data.size = 3;
    data.data.bytes = bytes;
    events.addEvent(data);

    ASSERT_EQ(Run(16, nullptr, &events, nullptr, &context), kResultOk);
    ASSERT_EQ(shell->notes.size(), 2u);
    EXPECT_EQ(shell->notes[0].on, 1);
    EXPECT_EQ(shell->notes[0].channel, 2);
    EXPECT_EQ(shell->notes[0].note, 64);
    EXPECT_DOUBLE_EQ(shell->notes[0].velocity, 0.5);
    EXPECT_EQ(shell->notes[0].sampleOffset, 22050);
    // Half a second at 120 BPM is one quarter note after the block's position.
    EXPECT_NEAR(shell->notes[0].time, 9.0, 1e-9);
    EXPECT_EQ(shell->notes[1].on, 0);
    ASSERT_EQ(shell->midiEvents.size(), 1u);
    EXPECT_EQ(shell->midiEvents[0], (std::vector<uint8_t>{0xB3, 1, 64}));
}

// ---------------------------------------------------------------- transport

TEST_F(AdapterTest, TransportFollowsTheProcessContext)
{
    Init();
    ProcessContext context{};
    context.state = kPlaying | kProjectTimeMusicValid | kTempoValid | kTimeSigValid | kBarPositionValid | kCycleActive;
    context.projectTimeMusic = 1.0;
    context.tempo = 90.0;
    context.timeSigNumerator = 6;
    context.timeSigDenominator = 8;
    context.barPositionMusic = 3.2;  // d = 2: n = round(6.4) = 6, bar start 3
    context.cycleStartMusic = 4.0;
    context.cycleEndMusic = 8.0;
    ASSERT_EQ(Run(4, nullptr, nullptr, nullptr, &context), kResultOk);
    EXPECT_EQ(shell->songPosition, 1.0);
    EXPECT_EQ(shell->tempo, 90.0);
    EXPECT_EQ(shell->timeSignatureNumerator, 6);
    EXPECT_EQ(shell->timeSignatureDenominator, 8);
    // The reported bar position is snapped to the note value of the time signature. In 6/8 that is
    // half a quarter note, so 3.2 becomes 3.0.
    EXPECT_DOUBLE_EQ(shell->barStartPosition, 3.0);
    EXPECT_EQ(shell->cycleStart, 4.0);
    EXPECT_EQ(shell->cycleEnd, 8.0);
    EXPECT_TRUE(shell->transportPlaying);
    EXPECT_TRUE(shell->transportPlayStateChanged);
    EXPECT_FALSE(shell->transportPositionJump);

    // A jump of more than two quarter notes keeps the playing flag as it was.
    context.projectTimeMusic = 10.0;
    context.state &= ~uint32(kCycleActive);
    ASSERT_EQ(Run(4, nullptr, nullptr, nullptr, &context), kResultOk);
    EXPECT_TRUE(shell->transportPositionJump);
    EXPECT_TRUE(shell->transportPlaying);
    EXPECT_FALSE(shell->transportPlayStateChanged);
    EXPECT_EQ(shell->cycleStart, -1.0);
    EXPECT_EQ(shell->cycleEnd, -1.0);

    // No flag is set, so the playing state ends and the position in the context doesn't count as
    // valid. The tempo isn't valid either and keeps its 90, as the last check of this test
    // confirms.
    context.state = 0;
    ASSERT_EQ(Run(4, nullptr, nullptr, nullptr, &context), kResultOk);
    EXPECT_FALSE(shell->transportPlaying);
    EXPECT_TRUE(shell->transportPlayStateChanged);
    EXPECT_FALSE(shell->transportPositionJump);

    // Without the transport-wanted switch the context is not read.
    shell->transportWanted = false;
    context.state = kPlaying | kTempoValid;
    context.tempo = 60.0;
    ASSERT_EQ(Run(4, nullptr, nullptr, nullptr, &context), kResultOk);
    EXPECT_EQ(shell->tempo, 90.0);
}

// ---------------------------------------------------------------- audio

TEST_F(AdapterTest, BlocksOfAnySizeGiveTheSameOutput)
{
    std::vector<float> signal(4096);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
    // Renders the whole signal through a fresh adapter, so no state carries over from one block
    // size to the next. The block size must divide 4096, or the last Run would read past the end
    // of the signal.
    auto render = [&](int block) {
        Init();
        ProcessSetup setup{kRealtime, kSample32, 4096, 48000.0};
        adapter->setupProcessing(setup);
        adapter->setActive(1);
        std::vector<float> left, right;
        for (size_t at = 0; at < signal.size(); at += static_cast<size_t>(block))
        {
            EXPECT_EQ(Run(block, nullptr, nullptr, nullptr, nullptr, signal.data() + at), kResultOk);
            // Copied at once, because the next Run rebuilds the output buffers.
            left.insert(left.end(), outputs[0][0].begin(), outputs[0][0].end());
            right.insert(right.end(), outputs[0][1].begin(), outputs[0][1].end());
        }
        adapter->setActive(0);
        adapter->terminate();
        EXPECT_EQ(adapter->release(), 0u);
        // Lets the next render start with a new adapter and keeps TearDown from releasing this one
        // again.
        adapter = nullptr;
        return std::make_pair(left, right);
    };
    const auto whole = render(4096);
    const auto single = render(1);
    ASSERT_EQ(whole.first.size(), signal.size());
    // Compared bit for bit, on both channels: one block of 4096 and 4096 blocks of one sample may
    // not differ even by rounding.
    EXPECT_EQ(whole, single);
    // The test effect halves its input at its starting settings. Steps of 97 samples spread the
    // checks over the whole sine without testing every sample.
    for (size_t i = 0; i < signal.size(); i += 97)
        EXPECT_NEAR(whole.first[i], 0.5f * signal[i], 1e-5f) << i;
}

TEST_F(AdapterTest, HostBuffersBeyondTheGroupsAreNeverTouched)
{
    Init();
    // A host that offers more buses than the plug-in has groups, a bus with no buffers, and 64-bit data.
    std::vector<float> a(8, 1.0f), b(8, 1.0f), c(8, 7.0f), d(8, 7.0f);
    float* mainIn[2] = {a.data(), b.data()};
    float* extra[2] = {c.data(), d.data()};
    // The plug-in has one input and one output group, so the second bus on either side is surplus.
    // Its 7s and 9s are markers that must survive the call.
    AudioBusBuffers ins[2] = {};
    ins[0].numChannels = 2;
    ins[0].channelBuffers32 = mainIn;
    ins[1].numChannels = 2;
    ins[1].channelBuffers32 = extra;
    std::vector<float> o1(8, 9.0f), o2(8, 9.0f), o3(8, 9.0f), o4(8, 9.0f);
    float* mainOut[2] = {o1.data(), o2.data()};
    float* extraOut[2] = {o3.data(), o4.data()};
    AudioBusBuffers outs[3] = {};
    outs[0].numChannels = 2;
    outs[0].channelBuffers32 = mainOut;
    outs[1].numChannels = 2;
    outs[1].channelBuffers32 = extraOut;
    // Its buffer pointer stays null from the initializer, so touching this bus at all would crash.
    outs[2].numChannels = 2;  // no buffers
    ProcessData data{};
    data.symbolicSampleSize = kSample32;
    data.numSamples = 8;
    data.numInputs = 2;
    data.numOutputs = 3;
    data.inputs = ins;
    data.outputs = outs;
    ASSERT_EQ(adapter->process(data), kResultOk);
    // The input of 1.0 comes out halved, so the main bus was processed in spite of the surplus
    // buses next to it.
    EXPECT_FLOAT_EQ(o1[3], 0.5f);
    EXPECT_FLOAT_EQ(o3[3], 9.0f);
    EXPECT_FLOAT_EQ(c[3], 7.0f);

    o1.assign(8, 9.0f);
    // The 32-bit and 64-bit pointers of a bus share storage in a union, so the marking alone
    // decides how the samples are read. The block is accepted but nothing is written: the refilled
    // 9 remains.
    data.symbolicSampleSize = kSample64;
    ASSERT_EQ(adapter->process(data), kResultOk);
    EXPECT_FLOAT_EQ(o1[3], 9.0f);
}

// ---------------------------------------------------------------- set-up

TEST_F(AdapterTest, SetupProcessingRoundsTheRateAndKeepsTheMode)
{
    Init();
    const int before = shell->initProcessingCalls;
    // The half is rounded up: 48000.5 becomes 48001.
    ProcessSetup setup{kOffline, kSample32, 512, 48000.5};
    EXPECT_EQ(adapter->setupProcessing(setup), kResultOk);
    EXPECT_EQ(shell->hostSampleRate, 48001.0);
    EXPECT_EQ(adapter->GetProcessMode(), int32_t(kOffline));
    EXPECT_EQ(shell->initProcessingCalls, before + 1);

    // A rate this low is not taken over, and the one set before stays in force.
    ProcessSetup low{kRealtime, kSample32, 512, 50.0};
    adapter->setupProcessing(low);
    EXPECT_EQ(shell->hostSampleRate, 48001.0);
    // Doubles are turned down at set-up already; a 64-bit block that is sent all the same is left
    // unprocessed by process.
    ProcessSetup doubles{kRealtime, kSample64, 512, 44100.0};
    EXPECT_EQ(adapter->setupProcessing(doubles), kResultFalse);
}

// The answer and the resulting arrangement are listed separately because a refusal may still
// change something: with 8-channel groups and an output that is one speaker too wide, the input
// becomes mono and the output gets the eight channels that fit, yet the answer is false.
struct ArrangementCase
{
    const char* what;
    int perGroup;
    std::vector<SpeakerArrangement> inputs, outputs;
    tresult answer;
    SpeakerArrangement inputAfter, outputAfter;
};

class ArrangementTest : public AdapterTest, public ::testing::WithParamInterface<ArrangementCase>
{
};

TEST_P(ArrangementTest, AnswersTrueOnlyForWhatItFullyApplies)
{
    const ArrangementCase& c = GetParam();
    Init(1, 1, c.perGroup);
    // Copied because setBusArrangements takes pointers to non-const data, while the case is const.
    std::vector<SpeakerArrangement> ins = c.inputs, outs = c.outputs;
    EXPECT_EQ(adapter->setBusArrangements(ins.data(), static_cast<int32>(ins.size()), outs.data(),
                                          static_cast<int32>(outs.size())),
              c.answer);
    EXPECT_EQ(adapter->GetInputArrangement(), c.inputAfter);
    EXPECT_EQ(adapter->GetOutputArrangement(), c.outputAfter);
    SpeakerArrangement bus = 0;
    ASSERT_EQ(adapter->getBusArrangement(kInput, 0, bus), kResultOk);
    EXPECT_EQ(bus, c.inputAfter);
    ASSERT_EQ(adapter->getBusArrangement(kOutput, 0, bus), kResultOk);
    EXPECT_EQ(bus, c.outputAfter);
    BusInfo info{};
    adapter->getBusInfo(kAudio, kOutput, 0, info);
    // The arrangement, the channel count of the bus and the widths the shell was told must agree.
    // If one lagged behind, the host and the plug-in would work with different buffer widths.
    EXPECT_EQ(info.channelCount, SpeakerArr::getChannelCount(c.outputAfter));
    EXPECT_EQ(shell->hostInputWidth, SpeakerArr::getChannelCount(c.inputAfter));
    EXPECT_EQ(shell->hostOutputWidth, SpeakerArr::getChannelCount(c.outputAfter));
}

using namespace SpeakerArr;
INSTANTIATE_TEST_SUITE_P(
    Cases, ArrangementTest,
    ::testing::Values(
        ArrangementCase{"current", 2, {kStereo}, {kStereo}, kResultTrue, kStereo, kStereo},
        ArrangementCase{"surround on stereo groups", 2, {k51}, {k51}, kResultFalse, kStereo, kStereo},
        ArrangementCase{"mono on 8-channel groups", 8, {kMono}, {kMono}, kResultTrue, kMono, kMono},
        ArrangementCase{"one side changes", 2, {kStereo}, {kMono}, kResultTrue, kStereo, kMono},
        ArrangementCase{"more than a group", 8, {kMono}, {k80Music | kSpeakerTc}, kResultFalse, kMono, k80Music},
        ArrangementCase{"more buses than there are", 2, {kStereo, kStereo}, {kStereo}, kResultFalse, kStereo, kStereo},
        ArrangementCase{"no buses named", 2, {}, {}, kResultFalse, kStereo, kStereo}),
    [](const ::testing::TestParamInfo<ArrangementCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in the name of a case, so spaces
        // and hyphens are replaced. The results must also differ from one another.
        std::string name = info.param.what;
        for (char& ch : name)
            if (ch == ' ' || ch == '-')
                ch = '_';
        return name;
    });

TEST_F(AdapterTest, BadArrangementArgumentsAreRefused)
{
    Init();
    SpeakerArrangement one = kStereo;
    // A null list is an invalid argument when the count says there is an entry in it, and so is a
    // negative count. An empty list with a count of zero gets kResultFalse instead, as the case
    // with no buses named shows.
    EXPECT_EQ(adapter->setBusArrangements(nullptr, 1, &one, 1), kInvalidArgument);
    EXPECT_EQ(adapter->setBusArrangements(&one, -1, &one, 1), kInvalidArgument);
    EXPECT_EQ(adapter->GetInputArrangement(), kStereo);
}

// ---------------------------------------------------------------- state

TEST_F(AdapterTest, StateRoundTripsThroughHostStreams)
{
    Init();
    shell->SetParameter(0, 0.8, false);
    shell->SetParameter(2, 1.0, false);
    TrickleStream saved;
    ASSERT_EQ(adapter->getState(&saved), kResultOk);
    // When the stream takes everything offered, the state goes out in a single write.
    EXPECT_EQ(saved.writes, 1);
    ASSERT_GT(saved.data.size(), 2u);
    EXPECT_EQ(saved.data[0], 0x78);  // zlib

    // Both values are changed first, so that the checks below can pass only if setState really
    // brings the saved ones back.
    shell->SetParameter(0, 0.1, false);
    shell->SetParameter(2, 0.0, false);
    // Hosts may hand the bytes over in small pieces.
    TrickleStream restore(saved.data, 7);
    ASSERT_EQ(adapter->setState(&restore), kResultOk);
    EXPECT_NEAR(shell->GetParameter(0), 0.8, 1e-6);
    EXPECT_NEAR(shell->GetParameter(2), 1.0, 1e-6);
    // The adapter may use a host's stream only during the call. A reference kept afterwards would
    // hold on to an object that the host believes is its own again.
    EXPECT_EQ(saved.heldByPlugin(), 0u);
    EXPECT_EQ(restore.heldByPlugin(), 0u);
}

// Host streams differ: some take or give only a few bytes per call, some answer false for the last,
// short read. Every one of them must carry the whole state both ways.
TEST_F(AdapterTest, StateCrossesHostStreamsThatMovePiecesPerCall)
{
    Init();
    shell->SetParameter(0, 0.8, false);
    shell->SetParameter(2, 1.0, false);
    // The reference for the cases below, which must produce the same bytes whatever the size of
    // the pieces. The check for more than 20 bytes ensures that writes of 13 need more than one
    // call.
    TrickleStream whole;
    ASSERT_EQ(adapter->getState(&whole), kResultOk);
    ASSERT_GT(whole.data.size(), 20u);

    struct Case
    {
        const char* name;
        int32 writePiece;
        int32 readPiece;
        // Such a stream delivers bytes and still answers false, so the reader has to go by the
        // number of bytes received and not by the result alone.
        bool falseOnShortRead;
    };
    const Case cases[] = {
        {"plain", 0x7FFFFFFF, 1024, false},
        {"writes of 1", 1, 1024, false},
        {"writes of 13", 13, 1024, false},
        {"reads of 1", 0x7FFFFFFF, 1, false},
        {"false on the short last read", 0x7FFFFFFF, 1024, true},
        {"short reads answered false", 5, 7, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        shell->SetParameter(0, 0.8, false);
        shell->SetParameter(2, 1.0, false);
        TrickleStream saved;
        saved.writePiece = c.writePiece;
        ASSERT_EQ(adapter->getState(&saved), kResultOk);
        EXPECT_EQ(saved.data, whole.data);

        shell->SetParameter(0, 0.1, false);
        shell->SetParameter(2, 0.0, false);
        TrickleStream restore(saved.data, c.readPiece);
        restore.falseOnShortRead = c.falseOnShortRead;
        ASSERT_EQ(adapter->setState(&restore), kResultOk);
        EXPECT_NEAR(shell->GetParameter(0), 0.8, 1e-6);
        EXPECT_NEAR(shell->GetParameter(2), 1.0, 1e-6);
    }

    // A stream that takes nothing is a failed save, never an endless loop.
    TrickleStream full;
    full.writePiece = 0;
    EXPECT_EQ(adapter->getState(&full), kResultFalse);
}

TEST_F(AdapterTest, PlainXmlStateIsReadToo)
{
    Init();
    shell->SetParameter(0, 0.8, false);
    // Stores the settings by way of the XML storage directly and skips the compression that
    // getState applies. setState therefore has to recognise both forms by their content.
    KXMLItem settings(KString("settings"));
    KXMLStorage context(&settings, 1);
    shell->Store(context);
    const KByteBufferRef plain = KXMLDocument::SaveToBuffer(settings, false);
    shell->SetParameter(0, 0.1, false);
    TrickleStream restore(std::vector<uint8_t>(plain.Data(), plain.Data() + plain.Size()));
    ASSERT_EQ(adapter->setState(&restore), kResultOk);
    EXPECT_NEAR(shell->GetParameter(0), 0.8, 1e-6);
}

TEST_F(AdapterTest, UnreadableStateIsRefusedAndTheOldOneKept)
{
    Init();
    shell->SetParameter(0, 0.8, false);
    TrickleStream saved;
    ASSERT_EQ(adapter->getState(&saved), kResultOk);
    // Differs from the saved 0.8, so even a partial load of the damaged data would be noticed at
    // the end.
    shell->SetParameter(0, 0.3, false);
    const int loads = shell->loads;

    std::vector<uint8_t> truncated(saved.data.begin(), saved.data.begin() + saved.data.size() / 2);
    std::vector<uint8_t> flipped = saved.data;
    // Starts at 2 to leave the two bytes of the zlib header intact. The data still looks
    // compressed, and the damage must be found while unpacking it.
    for (size_t i = 2; i < flipped.size(); i += 3)
        flipped[i] ^= 0x5A;
    const std::vector<std::vector<uint8_t>> bad = {{}, truncated, flipped, {'n', 'o', 't', ' ', 'x', 'm', 'l'}};
    for (const auto& bytes : bad)
    {
        TrickleStream stream(bytes);
        EXPECT_EQ(adapter->setState(&stream), kResultFalse) << bytes.size();
    }
    // The shell never began a load: the data is checked in full before any of it reaches the
    // settings.
    EXPECT_EQ(shell->loads, loads);
    EXPECT_NEAR(shell->GetParameter(0), 0.3, 1e-6);
    EXPECT_EQ(adapter->setState(nullptr), kInvalidArgument);
    EXPECT_EQ(adapter->getState(nullptr), kInvalidArgument);
}

// ---------------------------------------------------------------- the view

TEST_F(AdapterTest, WithoutAWindowSystemNoViewIsOffered)
{
    // No window system is passed on here, so windows is null in the shell. The last check also
    // shows that a refused view leaves no reference on the adapter.
    Init();
    // The host shows its own controls instead of an empty window.
    EXPECT_EQ(adapter->createView("editor"), nullptr);
    EXPECT_EQ(adapter->GetCurrentView(), nullptr);
    EXPECT_EQ(adapter->getRefCount(), 1u);
}

TEST_F(AdapterTest, OnlyTheEditorViewIsMadeAndItAcceptsX11)
{
    KTestWindows::Failing failing;
    Init(1, 1, 2, &failing);
    // The name must match exactly, including its case; an empty or null name is refused in the
    // same way.
    EXPECT_EQ(adapter->createView("Editor"), nullptr);
    EXPECT_EQ(adapter->createView(""), nullptr);
    EXPECT_EQ(adapter->createView(nullptr), nullptr);
    IPlugView* view = adapter->createView("editor");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(adapter->GetCurrentView(), view);
    EXPECT_EQ(adapter->getRefCount(), 2u);  // the view holds its adapter
    EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported("HWND"), kResultFalse);
    EXPECT_EQ(view->isPlatformTypeSupported(nullptr), kResultFalse);
    EXPECT_EQ(view->canResize(), kResultOk);
    EXPECT_EQ(view->onWheel(1.0f), kResultFalse);
    EXPECT_EQ(view->onFocus(1), kResultFalse);

    // A window system that cannot start: there is no editor to show, and no size to tell.
    ViewRect rect{1, 2, 3, 4};
    EXPECT_EQ(view->getSize(&rect), kResultFalse);
    // Still the value it was given: when there is no size to tell, the host's rectangle isn't
    // written to.
    EXPECT_EQ(rect.right, 3);
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(0x1234), "X11EmbedWindowID"), kResultFalse);
    EXPECT_EQ(view->checkSizeConstraint(&rect), kResultFalse);
    EXPECT_EQ(view->removed(), kResultFalse);

    // The view's last reference. Releasing it also clears the adapter's current view and returns
    // the reference the view held.
    EXPECT_EQ(view->release(), 0u);
    EXPECT_EQ(adapter->GetCurrentView(), nullptr);
    EXPECT_EQ(adapter->getRefCount(), 1u);
    // From now on no view is offered.
    EXPECT_EQ(adapter->createView("editor"), nullptr);
}

TEST_F(AdapterTest, AttachedEditorOpensResizesAndCloses)
{
    Init(1, 1, 2, &windows);
    shell->minimalEditorSize = KEditorSize{200, 100};
    IPlugView* view = adapter->createView("editor");
    ASSERT_NE(view, nullptr);
    FakeFrame frame;
    EXPECT_EQ(view->setFrame(&frame), kResultOk);
    EXPECT_EQ(frame.heldByPlugin(), 1u);
    EXPECT_EQ(adapter->GetPlugFrame(), &frame);

    // The wrong window type is refused before anything is opened, so the attach with the right
    // type can still succeed afterwards.
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(0x1234), "HWND"), kResultFalse);
    // An invented address. The window system used here just records it, which the check of
    // attachedParent uses.
    void* parent = reinterpret_cast<void*>(0x1234);
    ASSERT_EQ(view->attached(parent, "X11EmbedWindowID"), kResultOk);
    ASSERT_NE(shell->editor, nullptr);
    EXPECT_EQ(windows.attachedParent, parent);
    EXPECT_TRUE(windows.shown);
    EXPECT_TRUE(shell->editorOpen);

    // An editor that has no size of its own yet is told at its minimal size.
    ViewRect rect{};
    ASSERT_EQ(view->getSize(&rect), kResultOk);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    // The larger of the editor's own size and the minimal 200 by 100, taken for each side
    // separately.
    EXPECT_EQ(rect.right, std::max(shell->editor->GetWidth(), 200));
    EXPECT_EQ(rect.bottom, std::max(shell->editor->GetHeight(), 100));

    ViewRect wanted{0, 0, 300, 200};
    EXPECT_EQ(view->onSize(&wanted), kResultOk);
    EXPECT_EQ(shell->editor->GetWidth(), 300);
    EXPECT_EQ(shell->editor->GetHeight(), 200);

    shell->editor->SetMinimalSize(250, 150);
    // The corner stays and the far edges move out: 10 + 250 = 260 and 10 + 150 = 160. The host
    // gets the corrected rectangle back in its own variable.
    ViewRect small{10, 10, 20, 20};
    EXPECT_EQ(view->checkSizeConstraint(&small), kResultOk);
    EXPECT_EQ(small.right, 260);
    EXPECT_EQ(small.bottom, 160);
    // A host that sizes below it all the same gets the minimal size.
    ViewRect tiny{0, 0, 30, 0};
    EXPECT_EQ(view->onSize(&tiny), kResultOk);
    EXPECT_EQ(shell->editor->GetWidth(), 250);
    EXPECT_EQ(shell->editor->GetHeight(), 150);
    ASSERT_EQ(view->getSize(&rect), kResultOk);
    EXPECT_EQ(rect.right, 250);
    EXPECT_EQ(rect.bottom, 150);

    // The plug-in's own size request goes to the frame, which answers with onSize.
    EXPECT_TRUE(adapter->ChangeEditorSize(KEditorSize{400, 320}));
    ASSERT_EQ(frame.requests.size(), 1u);
    EXPECT_EQ(frame.requests[0].right, 400);
    EXPECT_EQ(frame.requests[0].bottom, 320);
    // The editor has its new size on return, because this frame calls onSize from within
    // resizeView.
    EXPECT_EQ(shell->editor->GetWidth(), 400);
    frame.answer = kResultFalse;
    EXPECT_FALSE(adapter->ChangeEditorSize(KEditorSize{500, 500}));

    // Closing goes in the order removed, setFrame with null, release. The window is hidden and
    // detached by the first step, while the frame is held until the second.
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_FALSE(shell->editorOpen);
    EXPECT_EQ(windows.attachedParent, nullptr);
    EXPECT_FALSE(windows.shown);

    EXPECT_EQ(view->setFrame(nullptr), kResultOk);
    EXPECT_EQ(frame.heldByPlugin(), 0u);
    // Without a frame there is nobody to ask, so the request fails and the size isn't changed
    // behind the host's back.
    EXPECT_FALSE(adapter->ChangeEditorSize(KEditorSize{400, 320}));
    view->release();
}

// An attached editor whose size the plug-in asks the host to change.
class PluginResize : public AdapterTest
{
protected:
    // A fatal failure in here skips the test body, but TearDown still runs. That is why view
    // starts as null and is checked there.
    void SetUp() override
    {
        Init(1, 1, 2, &windows);
        shell->minimalEditorSize = KEditorSize{200, 100};
        view = adapter->createView("editor");
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->setFrame(&frame), kResultOk);
        ASSERT_EQ(view->attached(reinterpret_cast<void*>(0x1234), "X11EmbedWindowID"), kResultOk);
    }
    void TearDown() override
    {
        if (view != nullptr)
        {
            EXPECT_EQ(view->removed(), kResultOk);
            EXPECT_EQ(view->setFrame(nullptr), kResultOk);
            view->release();
        }
        // Must come last: the view holds a reference on the adapter, and the base class expects
        // its own release to bring the count to zero.
        AdapterTest::TearDown();
    }

    FakeFrame frame;  // outlives the view
    IPlugView* view = nullptr;
};

// The host grants resizeView, and the editor's size changes only when the host sizes the view
// with onSize, whenever that comes.
TEST_F(PluginResize, TheSizeWaitsForTheHostsOnSize)
{
    // The frame now records the request and answers it, but leaves the call of onSize to the test.
    frame.sizeAtOnce = false;
    ViewRect start{0, 0, 300, 200};
    ASSERT_EQ(view->onSize(&start), kResultOk);
    ASSERT_EQ(shell->editor->GetSize(), (KEditorSize{300, 200}));

    // True means that the host agreed, not that the size has changed. Code after a request must
    // not count on the new size yet.
    EXPECT_TRUE(shell->ResizeEditor({420, 330}));
    ASSERT_EQ(frame.requests.size(), 1u);
    EXPECT_EQ(frame.requests[0].right, 420);
    EXPECT_EQ(frame.requests[0].bottom, 330);
    EXPECT_EQ(shell->editor->GetSize(), (KEditorSize{300, 200})) << "granted, but the host has not sized the view";
    ViewRect reported{};
    ASSERT_EQ(view->getSize(&reported), kResultOk);
    EXPECT_EQ(reported.right, 300);
    EXPECT_EQ(reported.bottom, 200);

    ViewRect granted{0, 0, 420, 330};
    EXPECT_EQ(view->onSize(&granted), kResultOk);
    EXPECT_EQ(shell->editor->GetSize(), (KEditorSize{420, 330}));

    // A request the host never answers leaves the size where it was; a refused one too.
    EXPECT_TRUE(shell->ResizeEditor({500, 400}));
    EXPECT_EQ(shell->editor->GetSize(), (KEditorSize{420, 330}));
    frame.answer = kResultFalse;
    EXPECT_FALSE(shell->ResizeEditor({600, 450}));
    EXPECT_EQ(shell->editor->GetSize(), (KEditorSize{420, 330}));
    // The 420, 500 and 600 wide requests each reached the frame, the refused one included.
    EXPECT_EQ(frame.requests.size(), 3u);
}

// A host that answers within resizeView settles the size in onSize: the plug-in's request does not
// undo it afterwards (here the minimal size wins over a request below it).
TEST_F(PluginResize, WhatTheHostsOnSizeSettledStays)
{
    shell->editor->SetMinimalSize(250, 150);
    EXPECT_TRUE(shell->ResizeEditor({100, 80}));
    ASSERT_EQ(frame.requests.size(), 1u);
    // The frame answered the request for 100 by 80 through onSize, which raised it to 250 by 150.
    // If ResizeEditor set the size itself afterwards, the editor would end up below its minimum.
    EXPECT_EQ(shell->editor->GetSize(), (KEditorSize{250, 150}));
    EXPECT_TRUE(shell->ResizeEditor({480, 360}));
    EXPECT_EQ(shell->editor->GetSize(), (KEditorSize{480, 360}));
}

TEST_F(AdapterTest, ReleasingAnAttachedViewClosesTheWindowAndTheFrame)
{
    Init(1, 1, 2, &windows);
    IPlugView* view = adapter->createView("editor");
    FakeFrame frame;
    view->setFrame(&frame);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(0x99), "X11EmbedWindowID"), kResultOk);
    // The host skips removed and setFrame with null here. The last release has to do the work of
    // both, or the editor would stay open under a dead parent and the frame would never be let go.
    EXPECT_EQ(view->release(), 0u);
    EXPECT_FALSE(shell->editorOpen);
    EXPECT_EQ(windows.attachedParent, nullptr);
    EXPECT_EQ(frame.heldByPlugin(), 0u);
    EXPECT_EQ(adapter->GetCurrentView(), nullptr);
}

}  // namespace

namespace
{

// Keys a host forwards to the view reach the editor's window as character and key events;
// kResultOk tells the host that a control used the key.
TEST_F(AdapterTest, ViewKeysReachTheEditorWindowAndAnswerWhetherTheyWereUsed)
{
    Init(1, 1, 2, &windows);
    windows.usedKeys = {9};  // the controls take Tab, not letters
    IPlugView* view = adapter->createView("editor");
    ASSERT_NE(view, nullptr);
    // Before the view is attached no key is taken.
    EXPECT_EQ(view->onKeyDown(0, 2, 0), kResultFalse);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(0x1234), "X11EmbedWindowID"), kResultOk);
    constexpr int16_t kVirtualTab = 2;  // numbered as for VST 2.4
    struct Case
    {
        bool down;
        char16_t character;
        int16_t virtualKey;
        int16_t modifiers;
        tresult answer;
        // Pairs of event and key code, in the order they must arrive. In the cases below 13 goes
        // with a key pressed, 14 with a key let go and 15 with a character.
        std::vector<std::pair<int32_t, int32_t>> delivered;
    };
    // A printable key sends its character first and then the key itself, named by its unshifted,
    // upper-case code: 'q' gives 'q' and 'Q', and Shift with '1' gives '!' and '1'. Tab has no
    // character event, and letting a key go never sends one.
    const Case cases[] = {
        {true, 0, kVirtualTab, 0, kResultOk, {{13, 9}}},
        {false, 0, kVirtualTab, 0, kResultOk, {{14, 9}}},
        {true, u'q', 0, 0, kResultFalse, {{15, 'q'}, {13, 'Q'}}},
        {true, u'1', 0, kShiftKey, kResultFalse, {{15, '!'}, {13, '1'}}},
        {false, u'q', 0, 0, kResultFalse, {{14, 'Q'}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.down << " " << int(c.character) << " " << c.virtualKey);
        // Emptied for each case, so that the comparison covers just the events of this one key.
        windows.keys.clear();
        const tresult answer = c.down ? view->onKeyDown(c.character, c.virtualKey, c.modifiers)
                                      : view->onKeyUp(c.character, c.virtualKey, c.modifiers);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(windows.keys, c.delivered);
    }
    EXPECT_EQ(view->removed(), kResultOk);
    // The removed editor keeps its window, hidden; keys for it stay with the host.
    windows.keys.clear();
    // Tab was used by the controls while the editor was attached, so the refusal here comes from
    // the removal and not from the key.
    EXPECT_EQ(view->onKeyDown(0, kVirtualTab, 0), kResultFalse);
    EXPECT_TRUE(windows.keys.empty());
    view->release();
}

}  // namespace
