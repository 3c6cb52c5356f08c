// The VST 2.4 adapter against a recording host callback, over the product host with test effects
// and over small plug-ins of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/KAllocationCounter.h"
#include "common/KPassThroughEffect.h"
#include "common/KTestHeldLock.h"
#include "common/KTestHome.h"
#include "common/KTestVST2Events.h"
#include "common/KTestWindowSystem.h"
#include "core/KException.h"
#include "io/KModule.h"
#include "platform/vst2/KVST2Abi.h"
#include "plugin/KDeferredInput.h"
#include "plugin/KParameterInfo.h"
#include "plugin/KPluginSystem.h"
#include "plugin/vst2/KAudioPluginVSTAdapter.h"
#include "shell/KKelvaneAudioEffectPlugin.h"

namespace
{

using namespace KVst2;

// ---------------------------------------------------------------- environment

// The editor's set-up reads the configuration: never the user's own.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new KTestHome::Environment);

// Collects the guard's reports while it lives.
class Reports
{
public:
    // Swaps in a collecting sink and keeps the old one for the destructor. The sink is a plain
    // function without an object, so the texts are static and must be cleared here, or one test
    // would see the reports of an earlier one.
    Reports()
    {
        previous_ = KSetSystemExceptionSink(&Collect);
        Texts().clear();
    }
    ~Reports() { KSetSystemExceptionSink(previous_); }
    static std::vector<std::string>& Texts()
    {
        static std::vector<std::string> texts;
        return texts;
    }
    // Compares whole texts, so a report has to match exactly, its prefix included.
    static bool Has(const std::string& text)
    {
        for (const std::string& t : Texts())
            if (t == text)
                return true;
        return false;
    }

private:
    static void Collect(const KString& text) { Texts().push_back(text.ToUTF8()); }
    KSystemExceptionSink previous_;
};

// ---------------------------------------------------------------- the host

struct FakeHost
{
    // The answer to audioMasterVersion. The adapter picks its channel layout from it while it is
    // constructed, so a test changes it before making the adapter.
    VstIntPtr version = 2400;
    std::vector<VstInt32> calls;
    std::vector<std::pair<VstInt32, float>> automated;
    // Runs inside the automate call, which lets a test play a host that sets a value again before
    // that call has returned.
    std::function<void(AEffect*)> duringAutomate;
    // Events are copied out of the adapter's block, so they can be examined after the call.
    std::vector<VstMidiEvent> received;
    int eventBlocks = 0;
    bool giveTime = true;
    VstTimeInfo time{};
    // The filter of each time request; the length of the list also tells how often the adapter
    // asked.
    std::vector<VstIntPtr> timeFilters;
    // The wanted window size is recorded even when this makes the host refuse it.
    bool grantSize = true;
    int32_t sizeWidth = 0;
    int32_t sizeHeight = 0;

    int Count(VstInt32 opcode) const
    {
        int n = 0;
        for (VstInt32 c : calls)
            n += c == opcode ? 1 : 0;
        return n;
    }
};

// The callback is a plain function and finds the recording host through this pointer. The fixture
// sets it before a test and clears it afterwards, and the callback dereferences it unchecked, so
// an adapter with this callback has to be gone before TearDown clears it.
FakeHost* gHost = nullptr;

// Logs the opcode first, then answers the few that the tests steer. Everything else gets 0, the
// usual VST 2 answer for an unsupported request.
VstIntPtr HostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    FakeHost& h = *gHost;
    h.calls.push_back(opcode);
    switch (opcode)
    {
    case audioMasterVersion: return h.version;
    case audioMasterAutomate:
        h.automated.push_back({index, opt});
        if (h.duringAutomate)
            h.duringAutomate(effect);
        return 0;
    case audioMasterGetTime:
        h.timeFilters.push_back(value);
        return h.giveTime ? reinterpret_cast<VstIntPtr>(&h.time) : 0;
    case audioMasterProcessEvents:
    {
        ++h.eventBlocks;
        const auto* events = static_cast<const VstEvents*>(ptr);
        for (VstInt32 i = 0; i < events->numEvents; ++i)
            h.received.push_back(*reinterpret_cast<const VstMidiEvent*>(events->events[i]));
        // The cast above assumes MIDI events, the one kind the tests make the adapter send.
        return 1;
    }
    case audioMasterSizeWindow:
        // This opcode carries the width in index and the height in value.
        h.sizeWidth = index;
        h.sizeHeight = static_cast<int32_t>(value);
        return h.grantSize ? 1 : 0;
    case audioMasterIOChanged: return 1;
    default: return 0;
    }
}

class AdapterTest : public ::testing::Test
{
protected:
    void SetUp() override { gHost = &host; }
    void TearDown() override { gHost = nullptr; }
    FakeHost host;
};

// ---------------------------------------------------------------- a test effect

struct TestEffectControl
{
    // The product host creates the effect itself, so a test cannot pass it arguments and steers it
    // through statics instead. They outlive each test: whoever changes one has to put it back, or
    // later tests fail for no visible reason.
    static inline std::atomic<bool> throwInProcess{false};
    static inline std::atomic<bool> throwFrameworkInProcess{false};
    static inline std::atomic<bool> throwInStore{false};
    // Read when the adapter asks for the latency, so a test needs to set it only around a
    // construction or a ReportLatency call.
    static inline int32_t latency = 0;
    static inline int32_t tail = -1;
};

class TestEffect : public KAudioEffectPlugin
{
public:
    // Offers a gain, a parameter whose name is too long for the host's text limit, and an enum
    // whose first mode name is too long as well. Modes is static, so the pointer handed to
    // InitEnum stays valid whatever is done with it.
    TestEffect()
    {
        static const char* const Modes[] = {"A very long mode name that no host buffer holds", "Short"};
        // The range 0 to 2 keeps the two scales apart: 0.25 from the host is a gain of 0.5, so
        // mixing up host value and gain shows at once.
        descriptors[0].InitFloat(KString("Gain"), KString("Gain"), KString(), 0.0, 2.0, 1.0);
        descriptors[1].InitFloat(KString("An Unusually Long Param Name 30"), KString("Long"), KString(), 0.0, 1.0, 0.5);
        descriptors[2].InitEnum(KString("Mode"), KString("Mode"), KString(), Modes, 2, 0);
        // The table points into this object, so the descriptors have to live as long as the
        // effect, which they do as members.
        parameters.descriptors = descriptors;
        parameters.count = 3;
    }
    int32_t SetBlockSizeAndRate(int32_t, double rate) override
    {
        rateSeen = rate;
        return 0;
    }
    // The tables hold 16 groups of 8 channel pointers: channel c of group g sits at 8 * g + c, so
    // a second stereo group begins at index 8. Groups and channels may be absent, hence the null
    // checks. Both failures are raised before a sample is written, so whatever the outputs hold
    // afterwards was put there by a caller.
    void Process(float** inputs, float** outputs, int32_t n, intptr_t width) override
    {
        if (TestEffectControl::throwInProcess)
            throw std::runtime_error("effect failure");
        // The second kind of failure: the standard exception must be reported, this one must only
        // silence the block.
        if (TestEffectControl::throwFrameworkInProcess)
            KRaise(KString("effect failure"));
        const float gain = static_cast<float>(descriptors[0].floatValue.current);
        for (int32_t g = 0; g < 16; ++g)
            for (int32_t c = 0; c < width; ++c)
                if (inputs[8 * g + c] != nullptr && outputs[8 * g + c] != nullptr)
                    for (int32_t i = 0; i < n; ++i)
                        outputs[8 * g + c][i] = inputs[8 * g + c][i] * gain;
    }
    int32_t GetLatency() override { return TestEffectControl::latency; }
    int32_t GetTail() override { return TestEffectControl::tail; }
    void StorePluginSettings(KXMLStorage&) override
    {
        if (TestEffectControl::throwInStore)
            throw std::runtime_error("store failure");
    }

    KParameterInfo descriptors[3];
    double rateSeen = 0.0;
};

intptr_t TestEffectInterface(KPlugin* effect, int32_t operation, KPluginCallArgs* args)
{
    return KPluginInterfaceDispatch<TestEffect>(effect, operation, args);
}

// Builds the whole chain: the effect behind its interface function, the product host around it,
// and the adapter with the recording callback on top. The adapter takes over the raw plug-in
// pointer, so nothing here deletes it.
std::unique_ptr<KAudioPluginVSTAdapter> MakeAdapter(KPluginInterfaceFunction function = &TestEffectInterface)
{
    KAudioPlugin* plugin = KCreateProductHost(function);
    return std::make_unique<KAudioPluginVSTAdapter>(&HostCallback, plugin);
}

// Neither cast is checked. They hold only for an adapter over the product host whose interface
// function creates a TestEffect.
TestEffect& EffectOf(KAudioPluginVSTAdapter& adapter)
{
    return *static_cast<TestEffect*>(static_cast<KKelvaneAudioEffectPlugin*>(adapter.GetPlugin())->GetEffect());
}

// Calls through the function pointer in the AEffect record, as a host does, so the C entry point
// is covered along with the methods behind it.
VstIntPtr Dispatch(KAudioPluginVSTAdapter& a, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                   void* ptr = nullptr, float opt = 0.0f)
{
    AEffect* e = a.getAeffect();
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

std::string Text(KAudioPluginVSTAdapter& a, VstInt32 opcode, VstInt32 index = 0)
{
    // Far larger than the 24 characters under test, so a text that was not cut shows up as a wrong
    // result. The zeros also give an empty string when nothing is written.
    char buffer[256] = {};
    Dispatch(a, opcode, index, 0, buffer);
    return buffer;
}

// ---------------------------------------------------------------- small plug-ins of the tests' own

class ChannelPlugin : public KAudioPlugin
{
public:
    // The number of names decides the channel count the adapter sees, so sixteen names make
    // sixteen channels; perGroup splits them into groups.
    ChannelPlugin(int32_t inputs, int32_t outputs, int32_t perGroup)
    {
        productName = KString("Channels");
        channelsPerGroup = perGroup;
        for (int32_t i = 0; i < inputs; ++i)
            inputChannelNames.Add(KString::FromUTF8("In " + std::to_string(i + 1)));
        for (int32_t i = 0; i < outputs; ++i)
            outputChannelNames.Add(KString::FromUTF8("Out " + std::to_string(i + 1)));
    }
    // Logged before the base gets the event, so the record does not depend on what the base does
    // with it. Three bytes are read, so an event must have at least that many.
    bool ProcessMIDIEvent(int32_t delta, const uint8_t* bytes, int32_t length) override
    {
        midi.push_back({delta, bytes[0], bytes[1], bytes[2], length});
        return KAudioPlugin::ProcessMIDIEvent(delta, bytes, length);
    }
    std::vector<std::vector<int32_t>> midi;
};

// ---------------------------------------------------------------- construction

TEST_F(AdapterTest, ConstructionSetsUpTheRecordForTheHost)
{
    // Needed only while the adapter is built; initialDelay must have kept the 96 although the
    // effect reports 0 again when it is checked.
    TestEffectControl::latency = 96;
    auto adapter = MakeAdapter();
    TestEffectControl::latency = 0;
    AEffect* e = adapter->getAeffect();
    EXPECT_EQ(e->object, adapter.get());
    EXPECT_EQ(e->uniqueID, FourCC('K', 'O', 'r', 'v'));
    // No window system: no editor is claimed, so that hosts show their own controls.
    EXPECT_EQ(e->flags, effFlagsCanReplacing | effFlagsProgramChunks);
    EXPECT_EQ(e->numPrograms, 0);
    EXPECT_EQ(e->numParams, adapter->GetPlugin()->GetParameterCount());
    // The effect's three first, the shell's own after them, the two preset triggers last.
    KAudioPlugin& plugin = *adapter->GetPlugin();
    // The fixed indexes below and the one counted from the end must not meet: three parameters of
    // the effect, then the shell's own, then two triggers.
    ASSERT_GT(e->numParams, 5);
    EXPECT_EQ(plugin.GetParameterName(2).ToUTF8(), "Mode");
    EXPECT_EQ(plugin.GetParameterName(3).ToUTF8(), "MultiParameter 1");
    EXPECT_EQ(plugin.GetParameterName(e->numParams - 1).ToUTF8(), "Preset trigger - next");
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->initialDelay, 96);
    // The host has no record while the entry runs: the delay is set, no change is announced.
    EXPECT_EQ(host.Count(audioMasterIOChanged), 0);
    EXPECT_EQ(host.Count(audioMasterWantMidi), 1);  // the shell takes MIDI
    EXPECT_EQ(adapter->GetPlugin()->hostAdapter, adapter.get());
    EXPECT_EQ(adapter->GetPlugin()->hostInterfaceName.ToUTF8(), "VST");
    EXPECT_EQ(Text(*adapter, effGetEffectName), "KOrvanta");
    EXPECT_EQ(Text(*adapter, effGetVendorString), "Kelvane");
    EXPECT_EQ(Dispatch(*adapter, effGetVendorVersion), 1);
}

TEST_F(AdapterTest, OldHostsSeeStereoPairs)
{
    host.version = 2200;
    auto* plugin = new ChannelPlugin(16, 16, 8);
    KAudioPluginVSTAdapter adapter(&HostCallback, plugin);
    EXPECT_EQ(adapter.getAeffect()->numInputs, 4);  // two groups of 8 become two pairs
    // The record offers a single output pair although the plug-in keeps four output names.
    EXPECT_EQ(adapter.getAeffect()->numOutputs, 2);
    EXPECT_EQ(plugin->channelsPerGroup, 2);
    EXPECT_EQ(plugin->inputChannelNames.Count(), 4);
    EXPECT_EQ(plugin->outputChannelNames.Count(), 4);
}

TEST_F(AdapterTest, CurrentHostsSeeEveryChannel)
{
    auto* plugin = new ChannelPlugin(16, 16, 8);
    KAudioPluginVSTAdapter adapter(&HostCallback, plugin);
    EXPECT_EQ(adapter.getAeffect()->numInputs, 16);
    EXPECT_EQ(adapter.getAeffect()->numOutputs, 16);
    EXPECT_EQ(plugin->channelsPerGroup, 8);
}

TEST_F(AdapterTest, VeryOldHostsGetTwoInputsAndAnInstrumentIsASynth)
{
    host.version = 0;  // counts as 1
    auto* plugin = new ChannelPlugin(0, 2, 2);
    plugin->receivesMIDI = true;
    KAudioPluginVSTAdapter adapter(&HostCallback, plugin);
    EXPECT_EQ(adapter.getAeffect()->numInputs, 2);
    EXPECT_EQ(adapter.getAeffect()->flags & effFlagsIsSynth, 0);  // it reports inputs now

    // A fresh record brings the version back to 2400 and empties the call log, so the MIDI
    // requests counted below come after the first adapter's construction.
    host = FakeHost{};
    auto* synth = new ChannelPlugin(0, 2, 2);
    synth->receivesMIDI = true;
    KAudioPluginVSTAdapter instrument(&HostCallback, synth);
    EXPECT_EQ(instrument.getAeffect()->numInputs, 0);
    EXPECT_EQ(instrument.getAeffect()->flags & effFlagsIsSynth, effFlagsIsSynth);
    EXPECT_GE(host.Count(audioMasterWantMidi), 1);  // resume asks for MIDI
}

TEST_F(AdapterTest, WithoutAPlugInNoAdapterIsMade)
{
    const int before = KGetModuleInstanceCount(KModuleRoadVST2);
    // The count has to be unchanged although the constructor throws; a leaked count would keep the
    // module alive for the rest of the run.
    EXPECT_THROW(KAudioPluginVSTAdapter(&HostCallback, nullptr), KException);
    EXPECT_EQ(KGetModuleInstanceCount(KModuleRoadVST2), before);
}

// ---------------------------------------------------------------- module counting

TEST_F(AdapterTest, InstancesAreCountedAndTheLastReleasesTheModule)
{
    // An instance left over from an earlier test would shift each count below, so the test stops
    // here if there is one.
    ASSERT_EQ(KGetModuleInstanceCount(KModuleRoadVST2), 0);
    auto first = MakeAdapter();
    EXPECT_EQ(KGetModuleInstanceCount(KModuleRoadVST2), 1);
    auto second = MakeAdapter();
    EXPECT_EQ(KGetModuleInstanceCount(KModuleRoadVST2), 2);
    first.reset();
    EXPECT_EQ(KGetModuleInstanceCount(KModuleRoadVST2), 1);
    EXPECT_NE(KGetModule(), nullptr);
    second.reset();
    EXPECT_EQ(KGetModuleInstanceCount(KModuleRoadVST2), 0);
    EXPECT_EQ(KGetModule(), nullptr);

    // The next instance builds it again; closing through the record deletes the adapter.
    auto third = MakeAdapter();
    EXPECT_NE(KGetModule(), nullptr);
    // The smart pointer gives up the adapter first because effClose deletes it; otherwise it would
    // be deleted twice.
    AEffect* e = third.release()->getAeffect();
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(KGetModuleInstanceCount(KModuleRoadVST2), 0);
    EXPECT_EQ(KGetModule(), nullptr);
}

TEST_F(AdapterTest, InstanceHoldKeepsTheModuleWhileAnInstanceIsMade)
{
    auto existing = MakeAdapter();
    {
        // The hold counts as an instance, so closing the only adapter cannot bring the count to 0.
        // The 2 below is the hold plus the new adapter. At the end of the scope the adapter goes
        // first and the hold last, so it is the hold that releases the module.
        KModuleInstanceHold hold(KModuleRoadVST2);
        existing.reset();  // the other instance closes meanwhile
        EXPECT_NE(KGetModule(), nullptr);
        auto made = MakeAdapter();
        EXPECT_EQ(KGetModuleInstanceCount(KModuleRoadVST2), 2);
    }
    EXPECT_EQ(KGetModuleInstanceCount(KModuleRoadVST2), 0);
    EXPECT_EQ(KGetModule(), nullptr);
}

// Hosts create and close instances on several threads: the module must never go while one lives.
TEST_F(AdapterTest, InstancesMadeAndClosedOnSeveralThreads)
{
    host.giveTime = false;
    int32_t expectedCount = 0;
    {
        // The reference adapter is a temporary that ends with the statement; the hold covers the
        // time before it exists and after it is gone.
        KModuleInstanceHold hold(KModuleRoadVST2);
        expectedCount =
            KAudioPluginVSTAdapter(nullptr, KCreateProductHost(&TestEffectInterface)).GetPlugin()->GetParameterCount();
    }
    ASSERT_GT(expectedCount, 3);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i)
            {
                // Arguments are evaluated before the constructor runs, so the product host is made
                // before its adapter can count itself. Without the hold another thread could close
                // the last instance in that gap and take the module away.
                KModuleInstanceHold hold(KModuleRoadVST2);
                // The recording host has no lock, so these adapters get a null callback and must
                // cope without a host.
                auto adapter =
                    std::make_unique<KAudioPluginVSTAdapter>(nullptr, KCreateProductHost(&TestEffectInterface));
                if (KGetModule() == nullptr || adapter->GetPlugin()->GetParameterCount() != expectedCount)
                    ++failures;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(KGetModuleInstanceCount(KModuleRoadVST2), 0);
    EXPECT_EQ(KGetModule(), nullptr);
}

TEST_F(AdapterTest, ProductHostFailsCleanlyWhenTheEffectCannotBeMade)
{
    // Answers 0 to each operation, so the request to create an effect yields none.
    auto noEffect = [](KPlugin*, int32_t, KPluginCallArgs*) -> intptr_t { return 0; };
    try
    {
        KCreateProductHost(noEffect);
        FAIL() << "no exception";
    }
    catch (const KException& e)
    {
        EXPECT_EQ(e.GetMessage().ToUTF8(), "Error creating plugin.");
    }
    // No adapter took part whose end would release the module, so the test does it here.
    KReleaseModuleInstance();
}

// ---------------------------------------------------------------- parameters

TEST_F(AdapterTest, ParameterNamesAreCutTo24Characters)
{
    auto adapter = MakeAdapter();
    const std::string full = adapter->GetPlugin()->GetParameterID(1).ToUTF8();
    // Checks the premise first: with a shorter text the cut at 24 would go untested. The host's
    // parameter name is the plug-in's parameter ID.
    ASSERT_GE(full.size(), 30u);
    EXPECT_EQ(Text(*adapter, effGetParamName, 1), full.substr(0, 24));
    const std::string display = adapter->GetPlugin()->GetParameterValueName(2).ToUTF8();
    ASSERT_GT(display.size(), 24u);
    EXPECT_EQ(Text(*adapter, effGetParamDisplay, 2), display.substr(0, 24));
    EXPECT_EQ(Text(*adapter, effGetParamName, 0), adapter->GetPlugin()->GetParameterID(0).ToUTF8());
}

TEST_F(AdapterTest, HostValuesReachThePlugInAndItsOwnChangesAreNotEchoed)
{
    auto adapter = MakeAdapter();
    AEffect* e = adapter->getAeffect();
    e->setParameter(e, 0, 0.25f);
    EXPECT_NEAR(EffectOf(*adapter).descriptors[0].floatValue.current, 0.5, 1e-6);
    EXPECT_NEAR(e->getParameter(e, 0), 0.25f, 1e-6);

    // The user moves the control: the host learns the value, and its echo (even a different
    // value) does not come back into the plug-in.
    host.duringAutomate = [](AEffect* effect) { effect->setParameter(effect, 0, 0.9f); };
    // The echo of 0.9 arrives inside this call, on the same thread, so the adapter has to
    // recognise it before SendAutomation returns.
    adapter->SendAutomation(0, 0.75);
    ASSERT_EQ(host.automated.size(), 1u);
    EXPECT_EQ(host.automated[0].first, 0);
    EXPECT_NEAR(host.automated[0].second, 0.75f, 1e-6);
    // Still the host's earlier value, neither the 0.75 sent nor the 0.9 echoed: SendAutomation
    // only tells the host and does not store the value itself.
    EXPECT_NEAR(e->getParameter(e, 0), 0.25f, 1e-6);

    // Afterwards the host's values count again.
    host.duringAutomate = nullptr;
    e->setParameter(e, 0, 0.5f);
    EXPECT_NEAR(e->getParameter(e, 0), 0.5f, 1e-6);

    // One past the last index and -1 are both out of range; the count of automated values stays at
    // 1, so neither reached the host.
    adapter->SendAutomation(adapter->GetPlugin()->GetParameterCount(), 0.5);
    adapter->SendAutomation(-1, 0.5);
    EXPECT_EQ(host.automated.size(), 1u);
}

// ---------------------------------------------------------------- capabilities

TEST_F(AdapterTest, CanDoFollowsTheMidiDirections)
{
    // An answer is 1 for yes, -1 for no and 0 for an unknown query, as VST 2 defines for effCanDo.
    struct Case
    {
        bool receives, sends;
        const char* query;
        VstInt32 answer;
    };
    // The table separates three rules. MIDI queries follow the matching direction, in singular and
    // plural spelling; queries such as "canMono" and "bypass" have a fixed answer whatever the
    // directions; a text in another case or one that is not known gives 0.
    const Case cases[] = {
        {false, false, "receiveVstMidiEvent", -1}, {true, false, "receiveVstMidiEvent", 1},
        {true, false, "receiveVstEvents", 1},      {true, false, "receiveVstEvent", 1},
        {true, false, "receiveVstMidiEvents", 1},  {true, false, "sendVstMidiEvent", -1},
        {false, true, "sendVstEvents", 1},         {false, true, "sendVstEvent", 1},
        {false, true, "sendVstMidiEvents", 1},     {false, true, "sendVstMidiEvent", 1},
        {false, true, "receiveVstEvents", -1},     {true, true, "bypass", -1},
        {false, false, "plugAsChannelInsert", 1},  {false, false, "canMono", 1},
        {false, false, "plugAsSend", 1},           {false, false, "receiveVstTimeInfo", 1},
        {false, false, "receivevstmidievent", 0},  {false, false, "midiProgramNames", 0},
    };
    for (const Case& c : cases)
    {
        auto* plugin = new ChannelPlugin(2, 2, 2);
        plugin->receivesMIDI = c.receives;
        plugin->sendsMIDI = c.sends;
        KAudioPluginVSTAdapter adapter(&HostCallback, plugin);
        // The dispatcher takes a pointer to writable memory, so the constant query is copied; 64
        // bytes hold the longest one in the table.
        char text[64];
        std::strcpy(text, c.query);
        EXPECT_EQ(Dispatch(adapter, effCanDo, 0, 0, text), c.answer) << c.query << " " << c.receives << c.sends;
    }
}

TEST_F(AdapterTest, PinPropertiesFollowTheGroupWidth)
{
    struct Case
    {
        int32_t perGroup, flags, arrangement;
    };
    for (const Case c : {Case{1, 1, kSpeakerArrMono}, Case{2, 3, kSpeakerArrStereo}, Case{8, 5, kSpeakerArr80Music}})
    {
        auto* plugin = new ChannelPlugin(c.perGroup, c.perGroup, c.perGroup);
        KAudioPluginVSTAdapter adapter(&HostCallback, plugin);
        VstPinProperties pin{};
        // Asks for the last channel of the group; one past it and -1 must both be answered with 0.
        ASSERT_EQ(Dispatch(adapter, effGetOutputProperties, c.perGroup - 1, 0, &pin), 1);
        EXPECT_EQ(pin.flags, c.flags);
        EXPECT_EQ(pin.arrangementType, c.arrangement);
        EXPECT_EQ(std::string(pin.label), "Out " + std::to_string(c.perGroup));
        EXPECT_EQ(Dispatch(adapter, effGetInputProperties, c.perGroup, 0, &pin), 0);
        EXPECT_EQ(Dispatch(adapter, effGetInputProperties, -1, 0, &pin), 0);
    }
}

TEST_F(AdapterTest, SpeakerArrangementsSetTheChannelLayout)
{
    auto* plugin = new ChannelPlugin(2, 2, 2);
    KAudioPluginVSTAdapter adapter(&HostCallback, plugin);
    VstSpeakerArrangement in{}, out{};
    in.numChannels = 1;
    out.numChannels = 2;
    // VST 2 passes the input arrangement in the integer argument and the output arrangement in the
    // pointer, hence the cast.
    EXPECT_EQ(Dispatch(adapter, effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out), 1);
    EXPECT_EQ(plugin->hostInputWidth, 1);
    EXPECT_EQ(plugin->hostOutputWidth, 2);
    EXPECT_EQ(plugin->hostWidth, 2);

    EXPECT_EQ(Dispatch(adapter, effSetSpeakerArrangement, 0, 0, nullptr), 1);
    // Missing arrangements are accepted and leave -1 for the inputs and 1 for the outputs. The
    // refused calls that follow, with 3 and -4 channels, must not disturb this -1.
    EXPECT_EQ(plugin->hostInputWidth, -1);
    EXPECT_EQ(plugin->hostOutputWidth, 1);

    in.numChannels = 3;  // more than the plug-in has
    EXPECT_EQ(Dispatch(adapter, effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out), 0);
    in.numChannels = -4;
    EXPECT_EQ(Dispatch(adapter, effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out), 0);
    EXPECT_EQ(plugin->hostInputWidth, -1);

    // Both start at real structures, so finding null afterwards proves the adapter cleared them. A
    // host that ignores the 0 it gets back then holds no stale address.
    VstSpeakerArrangement* gotIn = &in;
    VstSpeakerArrangement* gotOut = &out;
    EXPECT_EQ(Dispatch(adapter, effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&gotIn), &gotOut), 0);
    EXPECT_EQ(gotIn, nullptr);
    EXPECT_EQ(gotOut, nullptr);
}

TEST_F(AdapterTest, Vst3SuccessorClassId)
{
    auto adapter = MakeAdapter();
    unsigned char id[16] = {};
    ASSERT_EQ(Dispatch(*adapter, effVendorSpecific, kVendorSteinbergCa, kVendorFUID, id), 1);
    // The ID is "VST", the four characters of uniqueID, then the effect name in lower case filled
    // up with 0: 3 + 4 + 9 = 16 bytes. Hosts use it to match a VST 3 version with saved projects,
    // so a change to uniqueID or the name changes this link too.
    const unsigned char expected[16] = {'V', 'S', 'T', 'K', 'O', 'r', 'v', 'k', 'o', 'r', 'v', 'a', 'n', 't', 'a', 0};
    EXPECT_EQ(std::memcmp(id, expected, 16), 0);
}

// ---------------------------------------------------------------- rate and latency

TEST_F(AdapterTest, SampleRateAbove100ReachesThePlugIn)
{
    auto adapter = MakeAdapter();
    Dispatch(*adapter, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    EXPECT_EQ(adapter->GetPlugin()->hostSampleRate, 48000.0);
    EXPECT_EQ(EffectOf(*adapter).rateSeen, 48000.0);
    // Not above 100: the adapter's own rate follows the host, while the plug-in keeps its 48000.
    Dispatch(*adapter, effSetSampleRate, 0, 0, nullptr, 50.0f);
    EXPECT_EQ(adapter->getSampleRate(), 50.0f);
    EXPECT_EQ(adapter->GetPlugin()->hostSampleRate, 48000.0);
}

TEST_F(AdapterTest, ReportLatencyTellsTheHost)
{
    auto adapter = MakeAdapter();
    const int before = host.Count(audioMasterIOChanged);
    TestEffectControl::latency = 300;
    // Unlike construction, this both updates the delay and announces it, with exactly one
    // audioMasterIOChanged.
    adapter->ReportLatency();
    TestEffectControl::latency = 0;
    EXPECT_EQ(adapter->getAeffect()->initialDelay, 300);
    EXPECT_EQ(host.Count(audioMasterIOChanged), before + 1);
}

TEST_F(AdapterTest, TailSizeFollowsThePlugInsTail)
{
    struct Case
    {
        // Counted in samples at the rate the effect runs at, while the answer is at the host's
        // rate.
        int32_t tail;
        int32_t oversampling;
        VstIntPtr answer;
    };
    // In VST 2 an answer of 0 means unknown and 1 means no tail, so a tail of 0 must not be passed
    // on as it is. With a factor of 2 the 3000 samples become 1500 at the host's rate, and with
    // the 16384 added the answer is 17884.
    const Case cases[] = {
        {-1, 1, 0},  // unknown or endless
        {0, 1, 1},   // none
        {3000, 1, 3000},
        {3000, 2, 1500 + 16384},  // at the host's rate, with the resampler's ringing
    };
    for (const Case& c : cases)
    {
        TestEffectControl::tail = c.tail;
        auto adapter = MakeAdapter();
        adapter->GetPlugin()->oversamplingFactor = c.oversampling;
        EXPECT_EQ(Dispatch(*adapter, effGetTailSize), c.answer) << c.tail << " x" << c.oversampling;
    }
    TestEffectControl::tail = -1;
}

// ---------------------------------------------------------------- processing

void RunBlock(KAudioPluginVSTAdapter& adapter, std::vector<std::vector<float>>& in,
              std::vector<std::vector<float>>& out, bool replacing)
{
    // These pointer arrays end with the call while the sample vectors stay with the caller. Tests
    // that look into the adapter's tables afterwards therefore compare addresses of the vectors'
    // samples.
    std::vector<float*> ins, outs;
    for (auto& c : in)
        ins.push_back(c.data());
    for (auto& c : out)
        outs.push_back(c.data());
    AEffect* e = adapter.getAeffect();
    // The first output channel gives the block length, so out must not be empty and each channel
    // needs at least that many samples.
    const auto n = static_cast<VstInt32>(out[0].size());
    if (replacing)
        e->processReplacing(e, ins.data(), outs.data(), n);
    else
        e->process(e, ins.data(), outs.data(), n);
}

TEST_F(AdapterTest, ReplacingAndAccumulatingProcessing)
{
    auto adapter = MakeAdapter();
    Dispatch(*adapter, effMainsChanged, 0, 1);
    EffectOf(*adapter).descriptors[0].floatValue.current = 0.5;  // gain
    std::vector<std::vector<float>> in = {std::vector<float>(32, 0.5f), std::vector<float>(32, -1.0f)};
    std::vector<std::vector<float>> out = {std::vector<float>(32, 9.0f), std::vector<float>(32, 9.0f)};
    RunBlock(*adapter, in, out, true);
    EXPECT_NEAR(out[0][7], 0.25f, 1e-6);
    EXPECT_NEAR(out[1][7], -0.5f, 1e-6);
    // Accumulating adds to what the first run left: 0.25 + 0.25 = 0.5 and -0.5 - 0.5 = -1. The
    // replacing run before it had to overwrite the 9.0.
    RunBlock(*adapter, in, out, false);
    EXPECT_NEAR(out[0][7], 0.5f, 1e-6);
    EXPECT_NEAR(out[1][7], -1.0f, 1e-6);
    // The inputs are the host's and stay as they were.
    EXPECT_EQ(in[0][7], 0.5f);
}

TEST_F(AdapterTest, EmptyBlocksDoNothing)
{
    auto adapter = MakeAdapter();
    AEffect* e = adapter->getAeffect();
    // A processed block asks the host for the time, so an unchanged number of requests shows that
    // processing never started.
    const size_t before = host.timeFilters.size();
    std::vector<float> buffer(8, 3.0f);
    float* channels[2] = {buffer.data(), buffer.data()};
    e->processReplacing(e, channels, channels, 0);
    // A null output table has to be caught before any channel is looked up, even though the length
    // is valid.
    e->processReplacing(e, channels, nullptr, 8);
    EXPECT_EQ(host.timeFilters.size(), before);
    EXPECT_EQ(buffer[0], 3.0f);
}

TEST_F(AdapterTest, GroupsArePaddedToEightByTheirLastChannel)
{
    auto* plugin = new ChannelPlugin(4, 4, 2);  // two stereo groups
    KAudioPluginVSTAdapter adapter(&HostCallback, plugin);
    ASSERT_EQ(adapter.getAeffect()->numInputs, 4);
    std::vector<std::vector<float>> in(4, std::vector<float>(16, 0.0f));
    std::vector<std::vector<float>> out(4, std::vector<float>(16, 0.0f));
    RunBlock(adapter, in, out, true);
    float* const* table = adapter.GetInputTable();
    // Group 0 takes host channels 0 and 1, and slots 1 to 7 all repeat channel 1. Group 1 begins
    // at slot 8 with channel 2 and repeats channel 3 up to slot 15. Code that reads all eight
    // slots of a group thus finds a usable pointer in each.
    EXPECT_EQ(table[0], in[0].data());
    for (int c = 1; c < 8; ++c)
        EXPECT_EQ(table[c], in[1].data()) << c;
    EXPECT_EQ(table[8], in[2].data());
    for (int c = 9; c < 16; ++c)
        EXPECT_EQ(table[c], in[3].data()) << c;
    // Slot 16 would start a third group; null marks it as absent.
    EXPECT_EQ(table[16], nullptr);
    float* const* outputs = adapter.GetOutputTable();
    EXPECT_EQ(outputs[8], out[2].data());
    EXPECT_EQ(outputs[15], out[3].data());
}

TEST_F(AdapterTest, AGroupWithoutItsFirstChannelIsLeftEmpty)
{
    auto* plugin = new ChannelPlugin(4, 4, 2);
    KAudioPluginVSTAdapter adapter(&HostCallback, plugin);
    std::vector<float> a(16), b(16), c(16), d(16);
    // The first group lacks its first channel although its second is there; the other group is
    // complete.
    float* ins[4] = {nullptr, b.data(), c.data(), d.data()};
    // The buffers b, c and d serve as input and output at once, as with a host that processes in
    // place.
    float* outs[4] = {a.data(), b.data(), c.data(), d.data()};
    AEffect* e = adapter.getAeffect();
    e->processReplacing(e, ins, outs, 16);
    // The block processing fills the empty group with silence: the host's second pointer is not used.
    float* const* table = adapter.GetInputTable();
    for (int k = 0; k < 8; ++k)
        EXPECT_NE(table[k], b.data()) << k;
    EXPECT_EQ(table[8], c.data());
}

TEST_F(AdapterTest, OneStereoGroupIsHandedOverAsTheHostGaveIt)
{
    auto adapter = MakeAdapter();
    std::vector<std::vector<float>> in(2, std::vector<float>(16, 0.1f));
    std::vector<std::vector<float>> out(2, std::vector<float>(16, 0.0f));
    RunBlock(*adapter, in, out, true);
    float* const* table = adapter->GetInputTable();
    EXPECT_EQ(table[0], in[0].data());
    EXPECT_EQ(table[1], in[1].data());
    // The default gain is 1, so the samples pass unchanged.
    EXPECT_NEAR(out[1][3], 0.1f, 1e-6);
}

// ---------------------------------------------------------------- transport

TEST_F(AdapterTest, TransportIsCopiedBeforeEachBlock)
{
    auto* plugin = new ChannelPlugin(2, 2, 2);
    KAudioPluginVSTAdapter adapter(&HostCallback, plugin);
    host.time.ppqPos = 3.0;
    host.time.tempo = 90.0;
    host.time.timeSigNumerator = 6;
    host.time.timeSigDenominator = 8;
    // In 6/8 the grid is 4 / 8 = 0.5 quarter notes; 1.3 / 0.5 = 2.6 goes to 3, and 3 * 0.5 = 1.5.
    host.time.barStartPos = 1.3;  // on the eighth-note grid: 1.5
    host.time.cycleStartPos = 4.0;
    host.time.cycleEndPos = 8.0;
    host.time.flags = kVstTransportPlaying;

    // A first block 3 quarter notes away from the last playing position: a jump, not yet playing.
    adapter.PrepareProcessing();
    EXPECT_EQ(host.timeFilters.back(), 0x3EC7);
    EXPECT_EQ(plugin->songPosition, 3.0);
    EXPECT_EQ(plugin->tempo, 90.0);
    EXPECT_EQ(plugin->timeSignatureNumerator, 6);
    EXPECT_EQ(plugin->timeSignatureDenominator, 8);
    EXPECT_DOUBLE_EQ(plugin->barStartPosition, 1.5);
    EXPECT_EQ(plugin->cycleStart, 4.0);
    EXPECT_EQ(plugin->cycleEnd, 8.0);
    // On a jump the start of playback is held back for one block although the host already says it
    // is playing. The new position is remembered all the same, so the next block can count as its
    // continuation.
    EXPECT_TRUE(plugin->transportPositionJump);
    EXPECT_FALSE(plugin->transportPlaying);
    EXPECT_FALSE(plugin->transportPlayStateChanged);
    EXPECT_EQ(adapter.GetLastPlayingPosition(), 3.0);

    // Only half a quarter note after 3.0, so this is continued playing: the start that was held
    // back is now reported, together with the change of state.
    host.time.ppqPos = 3.5;
    adapter.PrepareProcessing();
    EXPECT_FALSE(plugin->transportPositionJump);
    EXPECT_TRUE(plugin->transportPlaying);
    EXPECT_TRUE(plugin->transportPlayStateChanged);

    host.time.flags = 0;
    host.time.cycleEndPos = host.time.cycleStartPos;  // no cycle
    adapter.PrepareProcessing();
    EXPECT_FALSE(plugin->transportPlaying);
    EXPECT_TRUE(plugin->transportPlayStateChanged);
    // Equal start and end become -1 for both, so the plug-in can tell that there is no cycle from
    // either value.
    EXPECT_EQ(plugin->cycleStart, -1.0);
    EXPECT_EQ(plugin->cycleEnd, -1.0);

    // Without time information, or when the plug-in does not want it, nothing changes.
    host.giveTime = false;
    host.time.ppqPos = 100.0;
    adapter.PrepareProcessing();
    // The 100 is not seen because the host gave no time; 3.5 is left from the last answered
    // request.
    EXPECT_EQ(plugin->songPosition, 3.5);
    host.giveTime = true;
    plugin->transportWanted = false;
    // With transportWanted off the adapter must not even ask, which is why the number of requests
    // is compared and not the position.
    const size_t asked = host.timeFilters.size();
    adapter.PrepareProcessing();
    EXPECT_EQ(host.timeFilters.size(), asked);
}

// ---------------------------------------------------------------- events

TEST_F(AdapterTest, IncomingMidiGoesToThePlugInAtOnce)
{
    auto* plugin = new ChannelPlugin(2, 2, 2);
    plugin->receivesMIDI = true;
    KAudioPluginVSTAdapter adapter(&HostCallback, plugin);
    host.time.ppqPos = 12.0;
    host.time.tempo = 140.0;
    host.time.timeSigDenominator = 4;

    VstMidiEvent note{};
    note.type = kVstMidiType;
    note.byteSize = 32;
    note.deltaFrames = 17;
    note.midiData[0] = static_cast<char>(0x90);
    note.midiData[1] = 60;
    note.midiData[2] = 100;
    // Sits between the two notes: it has to be passed over without ending the loop, or the note
    // off behind it would be lost.
    VstEvent other{};
    other.type = kVstSysExType;
    VstMidiEvent off = note;
    off.deltaFrames = 40;
    off.midiData[0] = static_cast<char>(0x80);
    // The block only borrows pointers to the events, so they must live until the dispatcher has
    // returned.
    VstEventsArray<3> block;
    block.numEvents = 3;
    block.events[0] = reinterpret_cast<VstEvent*>(&note);
    block.events[1] = &other;
    block.events[2] = reinterpret_cast<VstEvent*>(&off);
    EXPECT_EQ(Dispatch(adapter, effProcessEvents, 0, 0, block.get()), 1);
    ASSERT_EQ(plugin->midi.size(), 2u);
    // The last number is the length, 4: the whole midiData array is handed on, not just the three
    // bytes of a note.
    EXPECT_EQ(plugin->midi[0], (std::vector<int32_t>{17, 0x90, 60, 100, 4}));
    EXPECT_EQ(plugin->midi[1], (std::vector<int32_t>{40, 0x80, 60, 100, 4}));
    EXPECT_EQ(host.timeFilters.back(), 0x2E00);
    // No block has run here; the events call alone brought the song position and tempo over.
    EXPECT_EQ(plugin->songPosition, 12.0);
    EXPECT_EQ(plugin->tempo, 140.0);

    // An empty list asks for nothing.
    const size_t asked = host.timeFilters.size();
    block.numEvents = 0;
    EXPECT_EQ(Dispatch(adapter, effProcessEvents, 0, 0, block.get()), 1);
    EXPECT_EQ(host.timeFilters.size(), asked);
}

TEST_F(AdapterTest, GeneratedMidiIsSentAfterTheBlock)
{
    auto adapter = MakeAdapter();
    const uint8_t on[4] = {0x91, 64, 90, 0};
    const uint8_t off[4] = {0x81, 64, 0, 0};
    // Only queued for now: eventBlocks stays 0 until a block has been processed, and then both
    // events go out in a single call.
    adapter->GenerateMIDIEvent(5, on);
    adapter->GenerateMIDIEvent(12, off);
    EXPECT_EQ(adapter->GetQueuedEventCount(), 2);
    EXPECT_EQ(host.eventBlocks, 0);

    std::vector<std::vector<float>> in(2, std::vector<float>(16)), out(2, std::vector<float>(16));
    RunBlock(*adapter, in, out, true);
    EXPECT_EQ(host.eventBlocks, 1);
    ASSERT_EQ(host.received.size(), 2u);
    const VstMidiEvent& first = host.received[0];
    EXPECT_EQ(first.type, kVstMidiType);
    EXPECT_EQ(first.byteSize, 32);
    EXPECT_EQ(first.deltaFrames, 5);
    EXPECT_EQ(static_cast<uint8_t>(first.midiData[0]), 0x91);
    EXPECT_EQ(first.midiData[1], 64);
    EXPECT_EQ(first.midiData[2], 90);
    EXPECT_EQ(first.flags, 0);
    EXPECT_EQ(first.noteLength, 0);
    EXPECT_EQ(host.received[1].deltaFrames, 12);
    EXPECT_EQ(adapter->GetQueuedEventCount(), 0);

    // Nothing queued: nothing sent.
    RunBlock(*adapter, in, out, true);
    EXPECT_EQ(host.eventBlocks, 1);

    // A flood is cut at the queue's size instead of growing it on the audio thread.
    for (int i = 0; i < KAudioPluginVSTAdapter::MaxQueuedEvents + 50; ++i)
        adapter->GenerateMIDIEvent(i, on);
    // The 50 events beyond the limit are dropped, and the next block sends one full queue on top
    // of the two notes from before.
    EXPECT_EQ(adapter->GetQueuedEventCount(), KAudioPluginVSTAdapter::MaxQueuedEvents);
    RunBlock(*adapter, in, out, true);
    EXPECT_EQ(host.received.size(), 2u + KAudioPluginVSTAdapter::MaxQueuedEvents);
}

// ---------------------------------------------------------------- held back while the settings lock is taken

// What reached a plug-in, in order: a value (index, value) or a MIDI event (delta, the three bytes
// as one number).
struct Reached
{
    char kind;  // 'p' value, 'm' MIDI
    int32_t a;
    // Widening a float to double is exact and three bytes fit a double without loss, so plain ==
    // is enough for both kinds.
    double b;
    bool operator==(const Reached& o) const { return kind == o.kind && a == o.a && b == o.b; }
};
void PrintTo(const Reached& r, std::ostream* os) { *os << r.kind << "(" << r.a << ", " << r.b << ")"; }
// Expected values take the same way from float to double as the host's: 0.4f widened is not the
// double 0.4, so a double literal would not compare equal.
Reached Value(int32_t index, float value) { return {'p', index, static_cast<double>(value)}; }
// Packs the bytes as status * 65536 + data1 * 256 + data2: 0x90, 60, 100 becomes 9452644. The
// contention test takes this number apart again.
Reached Heard(int32_t delta, uint8_t status, uint8_t data1, uint8_t data2)
{
    return {'m', delta, static_cast<double>(status << 16 | data1 << 8 | data2)};
}

// Logs every value and MIDI event in the order they reach it; both come under its settings lock.
class LoggingPlugin : public ChannelPlugin
{
public:
    LoggingPlugin() : ChannelPlugin(2, 2, 2) { receivesMIDI = true; }
    // A fixed count, so that the tests may use the indexes 0 to 3.
    int32_t GetParameterCount() override { return 4; }
    // The log has no lock of its own. The contention test reaches it from several threads, so a
    // call made without the settings lock would be a data race.
    void SetParameter(int32_t index, double value, bool) override { log.push_back({'p', index, value}); }
    bool ProcessMIDIEvent(int32_t delta, const uint8_t* bytes, int32_t) override
    {
        log.push_back(Heard(delta, bytes[0], bytes[1], bytes[2]));
        return true;
    }
    std::vector<Reached> log;
};

using KTestVST2::EventList;
using KTestVST2::Midi;

class HeldInputTest : public AdapterTest
{
protected:
    void SetUp() override
    {
        AdapterTest::SetUp();
        // A raw pointer for looking into the log. The adapter owns the plug-in, so it is valid
        // only until TearDown resets the adapter.
        plugin = new LoggingPlugin;
        adapter = std::make_unique<KAudioPluginVSTAdapter>(&HostCallback, plugin);
        effect = adapter->getAeffect();
        for (int32_t c = 0; c < 2; ++c)
        {
            in[c].assign(32, 0.0f);
            out[c].assign(32, 0.0f);
            inPointers[c] = in[c].data();
            outPointers[c] = out[c].data();
        }
        // Without this first block, Set and Events on this thread would wait for a taken lock
        // instead of putting their input aside. The log is cleared afterwards so that each test
        // starts empty.
        Block();  // this thread is an audio thread from now on
        plugin->log.clear();
    }
    void TearDown() override
    {
        // The adapter goes before the base clears gHost, so a host call made while it closes still
        // finds the recording host.
        adapter.reset();
        AdapterTest::TearDown();
    }

    void Block(bool replacing = true)
    {
        if (replacing)
            effect->processReplacing(effect, inPointers, outPointers, 32);
        else
            effect->process(effect, inPointers, outPointers, 32);
    }
    void Events(EventList& list) { Dispatch(*adapter, effProcessEvents, 0, 0, list.get()); }
    void Set(int32_t index, float value) { effect->setParameter(effect, index, value); }

    // On an audio thread of its own while another thread holds the settings lock: a block, three
    // values of two parameters, a note on and off around a sysex record, another block. Nothing
    // reaches the plug-in yet.
    void HoldBack()
    {
        EventList notes({Midi(0x90, 60, 100, 17), Midi(0x80, 60, 64, 40)}, true);
        KTestHeldLock::RunWhileHeld(
            plugin->settingsLock,
            [&] {
                // Marks the new thread as an audio thread; from here on, input that cannot get the
                // lock is stored and not waited for.
                Block();
                Set(1, 0.2f);
                Set(2, 0.3f);
                Set(1, 0.4f);
                Events(notes);
                Block();
            },
            [&] {
                EXPECT_TRUE(plugin->log.empty());
                // Three values were set but two are held, since 0.4 replaced 0.2 for parameter 1.
                // The sysex record is not held, which leaves the two notes.
                EXPECT_EQ(adapter->GetHeldChangeCount(), 2);
                EXPECT_EQ(adapter->GetHeldEventCount(), 2);
            });
    }
    // What HoldBack held, as the next call that gets the lock hands it on: the newest value per
    // parameter, then the notes in their order at the start of the block.
    static std::vector<Reached> Held()
    {
        // The deltas 17 and 40 are gone: they were positions in a block that has passed, so both
        // notes move to 0 and only their order is kept.
        return {Value(1, 0.4f), Value(2, 0.3f), Heard(0, 0x90, 60, 100), Heard(0, 0x80, 60, 64)};
    }

    LoggingPlugin* plugin = nullptr;
    std::unique_ptr<KAudioPluginVSTAdapter> adapter;
    AEffect* effect = nullptr;
    std::vector<float> in[2];
    std::vector<float> out[2];
    float* inPointers[2] = {};
    float* outPointers[2] = {};
};

TEST_F(HeldInputTest, TheNextCallThatGetsTheLockHandsOnWhatWasHeldFirst)
{
    // Its delta of 5 must survive, because this event belongs to the call that gets the lock and
    // is not late.
    EventList controller({Midi(0xB1, 7, 99, 5)});
    struct Case
    {
        const char* call;
        std::function<void()> next;
        // What the call itself adds, expected after the held input.
        std::vector<Reached> own;
    };
    const Case cases[] = {
        {"a block", [this] { Block(); }, {}},
        {"an accumulating block", [this] { Block(false); }, {}},
        {"events", [&] { Events(controller); }, {Heard(5, 0xB1, 7, 99)}},
        {"a value", [this] { Set(3, 0.9f); }, {Value(3, 0.9f)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        plugin->log.clear();
        HoldBack();
        c.next();
        // Held input is older, so it comes first; the other way round an old value could replace
        // the one just set.
        std::vector<Reached> expected = Held();
        expected.insert(expected.end(), c.own.begin(), c.own.end());
        EXPECT_EQ(plugin->log, expected);
        EXPECT_EQ(adapter->GetHeldChangeCount(), 0);
        EXPECT_EQ(adapter->GetHeldEventCount(), 0);
        // Handed on once.
        Block();
        EXPECT_EQ(plugin->log, expected);
    }
}

TEST_F(HeldInputTest, SuspendingForgetsHeldEventsButNotHeldValues)
{
    HoldBack();
    // Suspends with a value of 0. A note kept over the pause would sound long after it was meant,
    // whereas a parameter value is still wanted when processing resumes.
    Dispatch(*adapter, effMainsChanged, 0, 0);
    EXPECT_EQ(adapter->GetHeldEventCount(), 0);
    EXPECT_EQ(adapter->GetHeldChangeCount(), 2);
    Dispatch(*adapter, effMainsChanged, 0, 1);
    Block();
    EXPECT_EQ(plugin->log, (std::vector<Reached>{Value(1, 0.4f), Value(2, 0.3f)}));
}

TEST_F(HeldInputTest, AValueSetLaterOnAnotherThreadOutdatesTheHeldOne)
{
    HoldBack();
    // A thread that never processed waits for the lock and sets its value at once.
    std::thread user([&] { Set(1, 0.6f); });
    user.join();
    // A thread that is no audio thread passes on its own value and leaves the rest held. The held
    // 0.4 for parameter 1 is now older than 0.6 and is dropped, since handing it on later would
    // undo the user's change; only parameter 2 remains.
    EXPECT_EQ(plugin->log, (std::vector<Reached>{Value(1, 0.6f)}));
    EXPECT_EQ(adapter->GetHeldChangeCount(), 1);
    Block();
    EXPECT_EQ(plugin->log,
              (std::vector<Reached>{Value(1, 0.6f), Value(2, 0.3f), Heard(0, 0x90, 60, 100), Heard(0, 0x80, 60, 64)}));
}

TEST_F(HeldInputTest, HeldEventsAreCutAtTheStoresSizeAndKeepTheirOrder)
{
    // More than the store holds, so that 88 events have to be dropped.
    constexpr int32_t Sent = KDeferredInput<int>::EventCapacity + 88;
    std::vector<VstMidiEvent> flood;
    // MIDI data bytes end at 127, so the event number is split in two, low part first: number 300
    // is sent as 44 and 2.
    for (int32_t i = 0; i < Sent; ++i)
        flood.push_back(Midi(0xB0, static_cast<uint8_t>(i % 128), static_cast<uint8_t>(i / 128), i % 64));
    EventList list(flood);
    KTestHeldLock::RunWhileHeld(
        plugin->settingsLock, [&] { Events(list); },
        [&] { EXPECT_EQ(adapter->GetHeldEventCount(), KDeferredInput<int>::EventCapacity); });
    Block();
    // The earliest events are kept and the last 88 are lost, so the numbers in the log run from 0
    // without a gap.
    ASSERT_EQ(plugin->log.size(), static_cast<size_t>(KDeferredInput<int>::EventCapacity));
    for (int32_t i = 0; i < KDeferredInput<int>::EventCapacity; ++i)
        ASSERT_EQ(plugin->log[i], Heard(0, 0xB0, static_cast<uint8_t>(i % 128), static_cast<uint8_t>(i / 128))) << i;
}

TEST_F(HeldInputTest, HoldingBackAllocatesNothing)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "this build cannot count allocations";
    std::vector<VstMidiEvent> flood;
    for (int32_t i = 0; i < KDeferredInput<int>::EventCapacity + 10; ++i)
        flood.push_back(Midi(0x90, static_cast<uint8_t>(i % 128), 100, i % 32));
    EventList list(flood);
    // The recording host runs on the counted thread too, and a growing log would be counted
    // against the adapter; the space is therefore reserved beforehand.
    host.calls.reserve(4096);
    host.timeFilters.reserve(4096);
    // Starts at -1 so that a body that never ran is not taken for one that allocated nothing.
    int64_t made = -1;
    KTestHeldLock::RunWhileHeld(
        plugin->settingsLock,
        [&] {
            // Runs before the count starts, so whatever a thread needs for its first block is left
            // out.
            Block();
            const int64_t before = KTestAllocations::ThreadCount();
            // Four values, a list ten events longer than the store and one more block: dropping
            // the surplus must not allocate either.
            for (int32_t i = 0; i < 4; ++i)
                Set(i, 0.1f * static_cast<float>(i));
            Events(list);
            Block();
            made = KTestAllocations::ThreadCount() - before;
        },
        [] {});
    EXPECT_EQ(made, 0);
}

// An audio thread sends rising values of one parameter and numbered events while another thread
// takes the settings lock again and again and a user-interface thread sets another parameter: no
// value arrives after a newer one, no event out of order or twice, and once the others are done
// the newest value and event arrive.
TEST_F(HeldInputTest, UnderContentionNothingArrivesOutOfOrder)
{
    // Event numbers go up to 4000 and so stay below 128 * 128 = 16384, the most that two seven-bit
    // bytes can tell apart.
    constexpr int32_t Blocks = 4000;
    std::atomic<int32_t> sent{0};
    std::atomic<bool> userDone{false};
    std::atomic<bool> loaderDone{false};
    auto waitFor = [](const std::atomic<bool>& done) {
        while (!done.load())
            std::this_thread::yield();
    };
    std::thread audio([&] {
        for (int32_t b = 1; b <= Blocks; ++b)
        {
            // Rises strictly from block to block and ends at 4000 / 4000 = 1, the value expected
            // at the end.
            Set(0, static_cast<float>(b) / Blocks);
            EventList one({Midi(0xB0, static_cast<uint8_t>(b % 128), static_cast<uint8_t>(b / 128 % 128), 3)});
            Events(one);
            Block();
            // Must be stored before the waits below: the other threads stop when they see this
            // count, so waiting first would leave both sides waiting for each other.
            sent.store(b);
            // The user-interface thread only through the first half: then nothing but this
            // thread reaches the held store. The other lock holder through three quarters: the
            // last events then never find the store full.
            if (b == Blocks / 2)
                waitFor(userDone);
            if (b == Blocks * 3 / 4)
                waitFor(loaderDone);
        }
    });
    std::thread user([&] {
        // Parameter 3 is there for contention only; the check at the end looks at parameter 0 and
        // the events.
        for (int32_t i = 1; sent.load() < Blocks / 2; ++i)
            Set(3, static_cast<float>(i % 1000) / 1000.0f);
        userDone.store(true);
    });
    std::thread loader([&] {
        while (sent.load() < Blocks * 3 / 4)
        {
            // Yields while it holds the lock, so the other threads often meet it taken and the
            // held path is really used.
            KScopedLock hold(plugin->settingsLock);
            std::this_thread::yield();
        }
        loaderDone.store(true);
    });
    audio.join();
    user.join();
    loader.join();
    // This thread counts as an audio thread since SetUp; its block hands on whatever is still held
    // after the others have ended.
    Block();

    double lastValue = -1.0;
    int32_t lastEvent = 0;
    for (const Reached& r : plugin->log)
    {
        if (r.kind == 'p' && r.a == 0)
        {
            // Strictly greater, not the next in line: a held value may be replaced by a newer one,
            // which leaves gaps, but a repeat or a step back is an error.
            ASSERT_GT(r.b, lastValue) << "an older value after a newer one";
            lastValue = r.b;
        }
        else if (r.kind == 'm')
        {
            const int32_t bytes = static_cast<int32_t>(r.b);
            // Undoes the split of the sender: the low part sits one byte up, the high part in the
            // lowest byte. With 44 and 2 this gives 44 + 128 * 2 = 300.
            const int32_t n = (bytes >> 8 & 0x7F) + 128 * (bytes & 0x7F);
            ASSERT_GT(n, lastEvent) << "an event out of order or twice";
            lastEvent = n;
        }
    }
    EXPECT_EQ(lastValue, 1.0) << "the newest value";
    EXPECT_EQ(lastEvent, Blocks) << "the newest event";
}

// ---------------------------------------------------------------- state

std::vector<uint8_t> GetChunk(KAudioPluginVSTAdapter& adapter)
{
    // Copies the bytes at once, because the adapter keeps the memory and its content is only
    // promised until the next request. A refused request gives an empty vector.
    void* data = nullptr;
    const VstIntPtr size = Dispatch(adapter, effGetChunk, 0, 0, &data);
    if (size <= 0 || data == nullptr)
        return {};
    return std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// Takes the bytes by value because the dispatcher needs a pointer to writable memory.
VstIntPtr SetChunk(KAudioPluginVSTAdapter& adapter, std::vector<uint8_t> bytes)
{
    return Dispatch(adapter, effSetChunk, 0, static_cast<VstIntPtr>(bytes.size()), bytes.data());
}

TEST_F(AdapterTest, ChunkRoundTripAndLifetime)
{
    auto adapter = MakeAdapter();
    AEffect* e = adapter->getAeffect();
    e->setParameter(e, 0, 0.8f);
    void* data = nullptr;
    const VstIntPtr size = Dispatch(*adapter, effGetChunk, 0, 0, &data);
    ASSERT_GT(size, 2);
    const std::vector<uint8_t> saved(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    EXPECT_EQ(saved[0], 0x78);

    // The bytes stay valid and unchanged until the next request, whatever happens meanwhile.
    e->setParameter(e, 0, 0.1f);
    EXPECT_EQ(std::memcmp(data, saved.data(), saved.size()), 0);

    EXPECT_EQ(SetChunk(*adapter, saved), 1);
    // The parameter stood at 0.1 in between, so 0.8 can only come from the chunk.
    EXPECT_NEAR(e->getParameter(e, 0), 0.8f, 1e-6);

    auto other = MakeAdapter();
    EXPECT_EQ(SetChunk(*other, saved), 1);
    EXPECT_NEAR(other->getAeffect()->getParameter(other->getAeffect(), 0), 0.8f, 1e-6);
    // A second instance that loaded the state must write the same bytes, so nothing that belongs
    // to one instance may enter the chunk.
    EXPECT_EQ(GetChunk(*other), saved);
}

TEST_F(AdapterTest, PlainChunkIsReadAndAnyRootNameAccepted)
{
    auto adapter = MakeAdapter();
    // The attribute is "parameter" followed by the parameter's ID, and its text is in the
    // parameter's own range: 1.5 is the gain itself, not a host value from 0 to 1.
    const std::string text = "<state parameterGain=\"1.5\"/>";
    EXPECT_EQ(SetChunk(*adapter, std::vector<uint8_t>(text.begin(), text.end())), 1);
    EXPECT_NEAR(EffectOf(*adapter).descriptors[0].floatValue.current, 1.5, 1e-9);
}

TEST_F(AdapterTest, UnreadableChunkIsRefusedAndTheStateKept)
{
    auto adapter = MakeAdapter();
    AEffect* e = adapter->getAeffect();
    e->setParameter(e, 0, 0.6f);
    const std::vector<uint8_t> before = GetChunk(*adapter);
    // Only the last four bytes are missing, so the beginning still looks like a real chunk and the
    // error lies at the very end.
    std::vector<uint8_t> truncated(before.begin(), before.begin() + static_cast<long>(before.size() - 4));
    const std::string garbage = "<settings parameterGain=\"2\"";  // never closed
    for (const std::vector<uint8_t>& bad :
         {truncated, std::vector<uint8_t>(garbage.begin(), garbage.end()), std::vector<uint8_t>{0x78, 0x9C, 0xFF}})
    {
        EXPECT_EQ(SetChunk(*adapter, bad), 0);
        EXPECT_NEAR(e->getParameter(e, 0), 0.6f, 1e-6);
    }
    // Compares the whole state, so a chunk that was applied in part before it was refused would
    // show here.
    EXPECT_EQ(GetChunk(*adapter), before);
}

// ---------------------------------------------------------------- nothing escapes

TEST_F(AdapterTest, ExceptionsOfTheEffectStayInside)
{
    // Declared before the adapter, so it also collects what is reported while the adapter is built
    // or destroyed.
    Reports reports;
    auto adapter = MakeAdapter();
    std::vector<std::vector<float>> in(2, std::vector<float>(16, 0.5f)), out(2, std::vector<float>(16, 7.0f));

    // The shell reports the effect's failure and silences the block; accumulating adds nothing.
    TestEffectControl::throwInProcess = true;
    EXPECT_NO_THROW(RunBlock(*adapter, in, out, true));
    EXPECT_EQ(out[0][3], 0.0f);
    EXPECT_EQ(out[1][15], 0.0f);
    out.assign(2, std::vector<float>(16, 7.0f));
    EXPECT_NO_THROW(RunBlock(*adapter, in, out, false));
    EXPECT_EQ(out[0][3], 7.0f);
    TestEffectControl::throwInProcess = false;
    EXPECT_TRUE(Reports::Has("SYSTEM EXCEPTION! KAudioEffectPluginToAudioPluginAdapter::Process"));

    // A framework exception silences the block too and is not reported.
    const size_t reported = Reports::Texts().size();
    out.assign(2, std::vector<float>(16, 7.0f));
    TestEffectControl::throwFrameworkInProcess = true;
    RunBlock(*adapter, in, out, true);
    TestEffectControl::throwFrameworkInProcess = false;
    EXPECT_EQ(out[0][3], 0.0f);
    EXPECT_EQ(Reports::Texts().size(), reported);

    TestEffectControl::throwInStore = true;
    void* data = reinterpret_cast<void*>(1);
    // A failure while the state is written becomes a size of 0, which tells the host that there is
    // no chunk.
    EXPECT_EQ(Dispatch(*adapter, effGetChunk, 0, 0, &data), 0);
    TestEffectControl::throwInStore = false;
    EXPECT_TRUE(Reports::Has("SYSTEM EXCEPTION! KAudioPluginVSTAdapter::getChunk"));

    // Still alive and well.
    RunBlock(*adapter, in, out, true);
    // A normal block and a normal chunk after the failures show that neither left the adapter
    // stuck.
    EXPECT_NEAR(out[0][3], 0.5f, 1e-6);
    EXPECT_FALSE(GetChunk(*adapter).empty());
}

// ---------------------------------------------------------------- keys

TEST(VSTKeys, VirtualKeyTable)
{
    // Each pair is a key number from the host and the code it must become. Numbers without a
    // partner give 0, among them 0 itself and the far too large 200, so a lookup has to check its
    // bounds at both ends.
    const std::pair<int32_t, int32_t> table[] = {
        {1, 8},     {2, 9},     {4, 13},    {6, 27},    {7, 32},    {8, 0x22},  {9, 0x23}, {10, 0x24}, {11, 0x25},
        {12, 0x26}, {13, 0x27}, {14, 0x28}, {15, 0x21}, {16, 0x22}, {18, 0x2A}, {19, 13},  {21, 0x2D}, {22, 0x2E},
        {23, 0x2F}, {3, 0},     {5, 0},     {17, 0},    {20, 0},    {40, 0},    {0, 0},    {200, 0},
    };
    for (const auto& [key, code] : table)
        EXPECT_EQ(KAudioPluginVSTAdapter::VirtualKeyCode(key), code) << key;
}

TEST(VSTKeys, Translation)
{
    struct Case
    {
        bool down;
        int32_t virt, character;
        bool shift;
        int32_t sentCharacter, keyCode;
    };
    // The character follows Shift, while the key code is the upper-case letter or the digit either
    // way. Releasing a key sends no character. A comma has a character but no key code, the
    // arrow-like virtual keys the reverse, and virtual key 3 yields neither.
    const Case cases[] = {
        {true, 0, 'a', false, 'a', 'A'}, {true, 0, 'a', true, 'A', 'A'}, {false, 0, 'a', false, 0, 'A'},
        {true, 0, '1', true, '!', '1'},  {true, 0, '0', true, ')', '0'}, {true, 0, '9', true, '(', '9'},
        {true, 0, '7', false, '7', '7'}, {true, 0, ',', false, ',', 0},  {true, 11, 0, false, 0, 0x25},
        {false, 14, 0, true, 0, 0x28},   {true, 7, 0, false, 32, 0},     {true, 3, 0, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        const auto t = KAudioPluginVSTAdapter::TranslateVSTKey(c.down, c.virt, c.character, c.shift);
        EXPECT_EQ(t.character, c.sentCharacter) << c.virt << " " << c.character;
        EXPECT_EQ(t.keyCode, c.keyCode) << c.virt << " " << c.character;
    }
}

// ---------------------------------------------------------------- the editor

TEST_F(AdapterTest, EditorWithoutAWindowSystemIsNotClaimed)
{
    auto adapter = MakeAdapter();
    AEffect* e = adapter->getAeffect();
    EXPECT_EQ(e->flags & effFlagsHasEditor, 0);
    // A host that asks all the same gets no rectangle: its pointer stays null (a zero rectangle
    // would make it size its window to nothing).
    ERect* rect = nullptr;
    EXPECT_EQ(Dispatch(*adapter, effEditGetRect, 0, 0, &rect), 0);
    EXPECT_EQ(rect, nullptr);
    // No real window, just a pointer that is not null: the adapter has to refuse before it uses
    // the handle.
    EXPECT_EQ(Dispatch(*adapter, effEditOpen, 0, 0, reinterpret_cast<void*>(0x1234)), 0);
    EXPECT_EQ(Dispatch(*adapter, effEditIdle), 0);
    // Closing an editor that was never opened must change nothing; the rectangle is refused as
    // before.
    Dispatch(*adapter, effEditClose);
    EXPECT_EQ(Dispatch(*adapter, effEditGetRect, 0, 0, &rect), 0);
    EXPECT_EQ(rect, nullptr);
    EXPECT_EQ(adapter->GetPlugin()->editor, nullptr);
    EXPECT_FALSE(adapter->ChangeEditorSize(KEditorSize{100, 100}));
    EXPECT_EQ(e->flags & effFlagsHasEditor, 0);
}

TEST_F(AdapterTest, AWindowSystemThatCannotStartWithdrawsTheEditor)
{
    // This window system exists, so the editor is claimed at first, but it cannot start. The first
    // question for the size finds that out and takes the flag back, and later calls keep answering
    // 0.
    KTestWindows::Failing windows;
    KAudioPluginEditorHost* previous = KSetAudioPluginEditorHost(&windows);
    auto adapter = MakeAdapter();
    AEffect* e = adapter->getAeffect();
    EXPECT_EQ(e->flags & effFlagsHasEditor, effFlagsHasEditor);  // it might start
    ERect* rect = nullptr;
    EXPECT_EQ(Dispatch(*adapter, effEditGetRect, 0, 0, &rect), 0);
    EXPECT_EQ(rect, nullptr);
    EXPECT_EQ(e->flags & effFlagsHasEditor, 0);
    EXPECT_FALSE(adapter->GetPlugin()->CanOpenEditor());
    EXPECT_EQ(Dispatch(*adapter, effEditOpen, 0, 0, reinterpret_cast<void*>(0x1234)), 0);
    EXPECT_EQ(Dispatch(*adapter, effEditGetRect, 0, 0, &rect), 0);
    EXPECT_EQ(rect, nullptr);
    // The adapter ends while windows still exists, and the global editor host is put back
    // afterwards, so no later test finds a pointer to a dead local.
    adapter.reset();
    KSetAudioPluginEditorHost(previous);
}

TEST_F(AdapterTest, EditorLifecycleInTheHostWindow)
{
    KTestWindows::Recording windows;
    auto adapter = MakeAdapter();
    KAudioPlugin& plugin = *adapter->GetPlugin();
    // Set on this plug-in alone and not globally, so there is nothing to restore at the end.
    plugin.editorHost = &windows;

    ERect* rect = nullptr;
    ASSERT_EQ(Dispatch(*adapter, effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->right, 560);
    EXPECT_EQ(rect->bottom, 560);
    EXPECT_EQ(plugin.editor, nullptr);  // the size is told without making the editor

    // A made-up handle; the recording window system notes it, and the test compares it as a plain
    // address.
    void* parent = reinterpret_cast<void*>(0x4400001);
    ASSERT_EQ(Dispatch(*adapter, effEditOpen, 0, 0, parent), 1);
    ASSERT_NE(plugin.editor, nullptr);  // made when the host opens it
    // Kept to show later that closing the editor and asking for its size go on using this one.
    KAudioPlugin::KEditor* made = plugin.editor;
    EXPECT_EQ(made->GetSize(), (KEditorSize{560, 560}));
    EXPECT_EQ(windows.attached, parent);
    EXPECT_TRUE(windows.shown);
    EXPECT_TRUE(plugin.editorOpen);

    // The host grants a new size; when it refuses, only our window follows.
    EXPECT_TRUE(adapter->ChangeEditorSize(KEditorSize{600, 400}));
    EXPECT_EQ(host.sizeWidth, 600);
    EXPECT_EQ(host.sizeHeight, 400);
    host.grantSize = false;
    EXPECT_TRUE(adapter->ChangeEditorSize(KEditorSize{610, 410}));
    EXPECT_EQ(windows.resizedWidth, 610);
    EXPECT_EQ(windows.resizedHeight, 410);

    Dispatch(*adapter, effEditIdle);
    Dispatch(*adapter, effEditClose);
    EXPECT_FALSE(windows.shown);
    EXPECT_EQ(windows.attached, nullptr);
    EXPECT_FALSE(plugin.editorOpen);
    EXPECT_EQ(plugin.editor, made);  // only hidden
    // The editor still exists, but it is closed, so a change of size is refused.
    EXPECT_FALSE(adapter->ChangeEditorSize(KEditorSize{100, 100}));
    // A closed editor still answers with its size, and makes no second editor.
    rect = nullptr;
    ASSERT_EQ(Dispatch(*adapter, effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right, made->GetWidth());
    EXPECT_EQ(rect->bottom, made->GetHeight());
    EXPECT_GT(rect->right, 4);
    EXPECT_EQ(plugin.editor, made);
    EXPECT_FALSE(windows.shown);

    VstMidiEvent note{};
    note.type = kVstMidiType;
    note.midiData[0] = static_cast<char>(0x90);
    VstEventsArray<1> block;
    block.numEvents = 1;
    block.events[0] = reinterpret_cast<VstEvent*>(&note);
    // Sent while the editor is hidden: a single note on must still cause exactly one update in the
    // window system.
    Dispatch(*adapter, effProcessEvents, 0, 0, block.get());
    EXPECT_EQ(windows.updates.load(), 1);

    adapter.reset();  // the plug-in destroys its editor while the window system still exists
}

}  // namespace

namespace
{

// Replaces the last step of key delivery, so the translated events can be checked without a window
// reacting to them.
class KeyRecordingAdapter : public KAudioPluginVSTAdapter
{
public:
    using KAudioPluginVSTAdapter::KAudioPluginVSTAdapter;
    struct Event
    {
        int32_t type, code, modifiers;
    };
    std::vector<Event> events;
    // Plays the answer of a control that did or did not use the key.
    bool take = true;

protected:
    // The result travels back through the dispatcher to the host: true becomes 1, false becomes 0.
    bool DeliverKeyEvent(KAudioPlugin::KEditor* control, int32_t type, int32_t code, int32_t modifiers) override
    {
        EXPECT_EQ(control, GetPlugin()->editor);
        events.push_back({type, code, modifiers});
        return take;
    }
};

TEST_F(AdapterTest, HostKeysReachTheEditorControls)
{
    KTestWindows::Recording windows;
    KeyRecordingAdapter adapter(&HostCallback, KCreateProductHost(&TestEffectInterface));
    AEffect* e = adapter.getAeffect();
    // No editor yet: nothing takes the key.
    EXPECT_EQ(e->dispatcher(e, effEditKeyDown, 'a', 0, nullptr, 0.0f), 0);
    EXPECT_TRUE(adapter.events.empty());

    adapter.GetPlugin()->editorHost = &windows;
    ERect* rect = nullptr;
    ASSERT_EQ(e->dispatcher(e, effEditGetRect, 0, 0, &rect, 0.0f), 1);
    ASSERT_EQ(e->dispatcher(e, effEditOpen, 0, 0, reinterpret_cast<void*>(0x4400001), 0.0f), 1);
    // VST 2 passes the modifiers in the float argument. One key down gives two events, the
    // character first and then the key; with Shift, both carry 'A'.
    EXPECT_EQ(e->dispatcher(e, effEditKeyDown, 'a', 0, nullptr, static_cast<float>(MODIFIER_SHIFT)), 1);
    ASSERT_EQ(adapter.events.size(), 2u);
    EXPECT_EQ(adapter.events[0].type, 15);
    EXPECT_EQ(adapter.events[0].code, 'A');
    EXPECT_EQ(adapter.events[1].type, 13);
    EXPECT_EQ(adapter.events[1].code, 'A');
    EXPECT_EQ(adapter.events[1].modifiers, MODIFIER_SHIFT);

    adapter.events.clear();
    adapter.take = false;
    // A key up gives a single event without a character. As take is false the host gets 0 and may
    // use the key itself.
    EXPECT_EQ(e->dispatcher(e, effEditKeyUp, 0, VKEY_LEFT, nullptr, 0.0f), 0);
    ASSERT_EQ(adapter.events.size(), 1u);
    EXPECT_EQ(adapter.events[0].type, 14);
    EXPECT_EQ(adapter.events[0].code, 0x25);
}

}  // namespace

namespace
{

// Keys a host forwards reach the editor's window as character and key events, and the host
// learns whether a control used them.
TEST_F(AdapterTest, HostKeysReachTheEditorWindowAndAnswerWhetherTheyWereUsed)
{
    KTestWindows::Recording windows;
    windows.usedKeys = {9};  // the controls take Tab, not letters
    auto adapter = MakeAdapter();
    KAudioPlugin& plugin = *adapter->GetPlugin();
    plugin.editorHost = &windows;
    ASSERT_EQ(Dispatch(*adapter, effEditOpen, 0, 0, reinterpret_cast<void*>(0x4400001)), 1);
    struct Case
    {
        VstInt32 opcode;
        VstInt32 character;
        VstIntPtr virtualKey;
        float modifiers;
        VstIntPtr answer;
        // Pairs of event type and code in the order in which the window must receive them.
        std::vector<std::pair<int32_t, int32_t>> delivered;
    };
    const Case cases[] = {
        {effEditKeyDown, 0, VKEY_TAB, 0, 1, {{13, 9}}},
        {effEditKeyUp, 0, VKEY_TAB, 0, 1, {{14, 9}}},
        // A letter goes as its character, then as its key; nobody uses it.
        {effEditKeyDown, 'a', 0, 0, 0, {{15, 'a'}, {13, 'A'}}},
        {effEditKeyDown, 'a', 0, MODIFIER_SHIFT, 0, {{15, 'A'}, {13, 'A'}}},
        {effEditKeyUp, 'a', 0, 0, 0, {{14, 'A'}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.opcode << " " << c.character << " " << c.virtualKey);
        // One window serves all cases, so the keys of the previous case have to go first.
        windows.keys.clear();
        EXPECT_EQ(Dispatch(*adapter, c.opcode, c.character, c.virtualKey, nullptr, c.modifiers), c.answer);
        EXPECT_EQ(windows.keys, c.delivered);
    }
    Dispatch(*adapter, effEditClose);
    // The closed editor keeps its window, hidden; keys for it stay with the host.
    windows.keys.clear();
    EXPECT_EQ(Dispatch(*adapter, effEditKeyDown, 0, VKEY_TAB, nullptr, 0.0f), 0);
    EXPECT_TRUE(windows.keys.empty());
    // Ends the adapter here so that the plug-in destroys its editor while windows still exists.
    adapter.reset();
}

}  // namespace
