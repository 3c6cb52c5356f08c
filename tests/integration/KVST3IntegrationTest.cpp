// The built plug-in library driven through its VST3 module functions by the project's test host, as
// a Linux VST3 host would load it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/KTestHome.h"
#include "common/KTestText.h"
#include "integration/KProductSupport.h"
#include "platform/os/KOSLibrary.h"
#include "platform/vst3/KVST3Abi.h"
#include "platform/vst3/KVST3Ref.h"
#include "platform/vst3/KVST3Text.h"
#include "platform/vst3/MemoryStream.h"
#include "testhost/KTestHostCommand.h"
#include "testhost/KTestHostPlugin.h"
#include "testhost/KTestHostVST3.h"

namespace
{

using namespace KVst3;
using KTestHost::PluginKind;
using KTestHost::Vst3Host;

const std::string kPlugin = KORVANTA_PLUGIN;
using KProduct::kLatency;
using KTestText::U8;

// Every test runs with a configuration folder of its own, never the user's.
class Vst3Integration : public KTestHome::Suite
{
protected:
    // Gives a new instance owned by the caller, or null when the plug-in did not open as a VST3
    // host. The cast is checked before release, so on failure the first pointer still owns the
    // object and frees it. Callers assert on the result before using it.
    static std::unique_ptr<Vst3Host> Open()
    {
        auto host = KTestHost::OpenPlugin(PluginKind::Vst3, kPlugin);
        auto* vst3 = dynamic_cast<Vst3Host*>(host.get());
        if (vst3 == nullptr)
            return nullptr;
        host.release();
        return std::unique_ptr<Vst3Host>(vst3);
    }
};

using KProduct::StereoSignal;

// ---------------------------------------------------------------- the module and its factory

TEST_F(Vst3Integration, FactoryDescribesOneClassAndIsSharedWhileHeld)
{
    // An absolute path depends neither on the working directory at load time nor on the loader's
    // search path.
    void* library = KOS::LoadLibrary(std::filesystem::absolute(kPlugin).string());
    ASSERT_NE(library, nullptr) << KOS::LastLibraryError();
    auto entry = reinterpret_cast<ModuleEntryFunc>(KOS::FindSymbol(library, "ModuleEntry"));
    auto exit = reinterpret_cast<ModuleExitFunc>(KOS::FindSymbol(library, "ModuleExit"));
    auto getFactory = reinterpret_cast<GetFactoryProc>(KOS::FindSymbol(library, "GetPluginFactory"));
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(exit, nullptr);
    ASSERT_NE(getFactory, nullptr);
    // ModuleEntry has to succeed before the factory is asked for, and ModuleExit is its
    // counterpart at the end, before the library is freed.
    ASSERT_TRUE(entry(library));

    {
        // adopt takes over the reference that getFactory hands out, so each IPtr gives back
        // exactly one. The enclosing block matters: at its end first, second and the queried
        // interfaces all let go, which is what the rebuild check further down needs.
        IPtr<IPluginFactory> first = IPtr<IPluginFactory>::adopt(getFactory());
        IPtr<IPluginFactory> second = IPtr<IPluginFactory>::adopt(getFactory());
        ASSERT_TRUE(first);
        EXPECT_EQ(first.get(), second.get());

        PFactoryInfo info{};
        ASSERT_EQ(first->getFactoryInfo(&info), kResultOk);
        EXPECT_STREQ(info.vendor, "Kelvane");
        EXPECT_EQ(info.flags, kUnicode);
        ASSERT_EQ(first->countClasses(), 1);

        IPtr<IPluginFactory2> factory2 = QueryInterface<IPluginFactory2>(first.get());
        ASSERT_TRUE(factory2);
        PClassInfo2 c{};
        ASSERT_EQ(factory2->getClassInfo2(0, &c), kResultOk);
        const uint8_t id[16] = {'V', 'S', 'T', 'K', 'O', 'r', 'v', 'k', 'o', 'r', 'v', 'a', 'n', 't', 'a', 0};
        // The id is binary data, so all 16 bytes are compared, the closing zero included.
        EXPECT_EQ(std::memcmp(c.cid, id, 16), 0);
        EXPECT_EQ(c.cardinality, kManyInstances);
        EXPECT_STREQ(c.category, "Audio Module Class");
        EXPECT_STREQ(c.name, "KOrvanta");
        EXPECT_EQ(c.classFlags, 0u);
        EXPECT_STREQ(c.subCategories, "Fx|EQ");
        EXPECT_STREQ(c.vendor, "");
        EXPECT_STREQ(c.version, "7.10");
        EXPECT_STREQ(c.sdkVersion, "VST 3.5.2");

        IPtr<IPluginFactory3> factory3 = QueryInterface<IPluginFactory3>(first.get());
        ASSERT_TRUE(factory3);
        PClassInfoW w{};
        ASSERT_EQ(factory3->getClassInfoUnicode(0, &w), kResultOk);
        EXPECT_EQ(U8(w.name), "KOrvanta");
        EXPECT_EQ(U8(w.version), "7.10");

        // An unknown class is refused and gives nothing.
        TUID other = {};
        // Starts as a non-null value, so that finding null afterwards proves that createInstance
        // wrote to it.
        void* obj = reinterpret_cast<void*>(1);
        EXPECT_NE(first->createInstance(other, IComponent::iid.data(), &obj), kResultOk);
        EXPECT_EQ(obj, nullptr);
    }
    // With the last reference gone, the next call builds the factory again with the same class.
    {
        IPtr<IPluginFactory> again = IPtr<IPluginFactory>::adopt(getFactory());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->countClasses(), 1);
    }
    // By now the IPtrs have gone out of scope. A reference released after FreeLibrary would call
    // into code that is no longer loaded.
    EXPECT_TRUE(exit());
    KOS::FreeLibrary(library);
}

// ---------------------------------------------------------------- one instance

TEST_F(Vst3Integration, OneObjectWithTheProductBusesAndParameters)
{
    auto host = Open();
    ASSERT_TRUE(host);
    EXPECT_EQ(host->name(), "KOrvanta");
    EXPECT_TRUE(host->controllerIsComponent());

    ASSERT_FALSE(host->audioInputBuses().empty());
    ASSERT_FALSE(host->audioOutputBuses().empty());
    EXPECT_EQ(U8(host->audioInputBuses()[0].name), "Stereo In");
    EXPECT_EQ(host->audioInputBuses()[0].channelCount, 2);
    // The sidechain is optional here: its name and type are checked only when a second input bus
    // exists.
    if (host->audioInputBuses().size() > 1)
    {
        EXPECT_EQ(U8(host->audioInputBuses()[1].name), "Sidechain");
        EXPECT_EQ(host->audioInputBuses()[1].busType, kAux);
    }
    // The output's name carries a number only when there is more than one output bus.
    EXPECT_EQ(U8(host->audioOutputBuses()[0].name),
              host->audioOutputBuses().size() == 1 ? "Stereo Out" : "Stereo Out 1");
    // Event buses are optional as well. With a count of 0 the inner loop does nothing for that
    // direction.
    for (BusDirection dir : {kInput, kOutput})
        for (int32 i = 0; i < host->getComponent()->getBusCount(kEvent, dir); ++i)
        {
            BusInfo bus{};
            ASSERT_EQ(host->getComponent()->getBusInfo(kEvent, dir, i, bus), kResultOk);
            EXPECT_EQ(U8(bus.name), dir == kInput ? "Midi In" : "Midi Out");
            EXPECT_EQ(bus.channelCount, 16);
        }

    const auto parameters = host->parameters();
    // Counts the plug-in's own parameters and is at the same time the next id expected. The first
    // must have id 0, the second id 1, and a gap or a swap fails at that parameter.
    size_t own = 0;
    bool bypass = false;
    std::vector<uint32_t> controllers;
    for (const auto& p : parameters)
    {
        if (p.id == 32767)
        {
            bypass = true;
            EXPECT_EQ(p.name, "Bypass");
            EXPECT_FALSE(p.stateful);
        }
        else if (p.id >= 10000 && p.id <= 10130)
        {
            controllers.push_back(p.id);
            // The names count from 1 while the ids count from 10000. Id 10000 is "Controller 1",
            // and id 10007, which stands for MIDI controller 7, is "Controller 8". The last id has
            // a name of its own.
            const std::string name =
                p.id == 10130 ? std::string("Program change") : "Controller " + std::to_string(p.id - 9999);
            EXPECT_EQ(p.name, name);
            EXPECT_FALSE(p.stateful);
        }
        else
        {
            EXPECT_EQ(p.id, own) << "the plug-in's own parameters come first, in order";
            ++own;
        }
    }
    EXPECT_GT(own, 0u);
    EXPECT_TRUE(bypass);
    // Controllers 0..127, aftertouch, pitch bend and the program change.
    ASSERT_EQ(controllers.size(), 131u);
    EXPECT_EQ(controllers.front(), 10000u);
    EXPECT_EQ(controllers.back(), 10130u);

    IPtr<IMidiMapping> mapping = QueryInterface<IMidiMapping>(host->getController());
    ASSERT_TRUE(mapping);
    ParamID id = 0;
    // The parameter id is 10000 plus the controller number, so pitch bend, number 129, gives
    // 10129. The three queries use channels 0, 5 and 9, and the channel does not shift the id.
    ASSERT_EQ(mapping->getMidiControllerAssignment(0, 0, kPitchBend, id), kResultOk);
    EXPECT_EQ(id, 10129u);
    ASSERT_EQ(mapping->getMidiControllerAssignment(0, 5, 7, id), kResultOk);
    EXPECT_EQ(id, 10007u);
    ASSERT_EQ(mapping->getMidiControllerAssignment(0, 9, kCtrlProgramChange, id), kResultOk);
    EXPECT_EQ(id, 10130u);
}

TEST_F(Vst3Integration, SettingsReachTheProcessorAndBypassPassesTheInput)
{
    auto host = Open();
    ASSERT_TRUE(host);
    // The extra kLatency frames leave 8192 frames of output to examine once the delay has passed.
    const KTestHost::WaveData input = StereoSignal(kLatency + 8192);
    KTestHost::ProcessOptions options;
    // Rendered before anything is set, this is the reference for the gain check below.
    const KTestHost::WaveData dry = KTestHost::ProcessWave(*host, input, options);

    // The output gain set to its far end changes what comes out.
    host->setParameter(KProduct::kGain, 1.0);
    const KTestHost::WaveData changed = KTestHost::ProcessWave(*host, input, options);
    EXPECT_NE(dry.channels, changed.channels);
    // The factor is +24 dB as an amplitude ratio, 10^(24/20) = 15.848932, measured against the
    // default setting. The sample compared lies 100 frames past the latency, where the delayed
    // signal has arrived.
    EXPECT_NEAR(changed.channels[0][kLatency + 100], dry.channels[0][kLatency + 100] * 15.848932, 1e-4);

    host->setParameter(32767, 1.0);
    EXPECT_EQ(host->getParameter(32767), 1.0);
    const KTestHost::WaveData bypassed = KTestHost::ProcessWave(*host, input, options);
    const int latency = host->latency();
    EXPECT_EQ(latency, kLatency);  // the bypass keeps the delay, so that the host need not know
    ASSERT_EQ(bypassed.channels.size(), 2u);
    // Output frame i must equal input frame i - latency: frame latency matches input 0, and the
    // next one checked, 101 later, matches input 101. Starting at latency also keeps the unsigned
    // subtraction from wrapping.
    for (size_t i = static_cast<size_t>(latency); i < input.frames(); i += 101)
        EXPECT_NEAR(bypassed.channels[0][i], input.channels[0][i - static_cast<size_t>(latency)], 1e-6) << i;
}

TEST_F(Vst3Integration, BlocksOfOneAndOf4096GiveTheSameOutput)
{
    const KTestHost::WaveData input = StereoSignal(kLatency + 6000);
    // Each render opens its own instance, so no filter history from one block size can leak into
    // the other.
    auto render = [&](int block) {
        auto host = Open();
        EXPECT_TRUE(host);
        KProduct::SetPeak(*host, 5, 2500.0, -7.0, 3.0);
        KTestHost::ProcessOptions options;
        options.block = block;
        return KTestHost::ProcessWave(*host, input, options);
    };
    const KTestHost::WaveData whole = render(4096);
    const KTestHost::WaveData single = render(1);
    ASSERT_EQ(whole.channels.size(), 2u);
    ASSERT_EQ(whole.frames(), input.frames());
    // The comparison is exact, without a tolerance: the block size may not change even the last
    // bit of a sample.
    EXPECT_EQ(whole.channels, single.channels);
    // The band is heard.
    EXPECT_GT(KBadInput::LargestDifference(whole.channels, KTestHost::ProcessWave(*Open(), input, {}).channels), 1e-3);
}

// A mono track: hosts ask for a mono input (and a mono or stereo output) before they start. The one
// input is heard on both sides of the stereo processing, so the output is what the same signal on
// both inputs gives.
TEST_F(Vst3Integration, MonoTracksSoundLikeTheSameSignalOnBothInputs)
{
    const size_t frames = static_cast<size_t>(kLatency) + 5000;
    const std::vector<float> mono = StereoSignal(frames).channels[0];
    // Feeds the mono signal to the given number of inputs block by block and returns the output
    // channels. It calls process directly, because the same samples have to go to one input or to
    // two. The output count is read from the host, so any arrangement must be set before render is
    // called.
    auto render = [&](Vst3Host& host, size_t inputs) {
        host.prepare(44100.0, 512);
        const size_t outputs = static_cast<size_t>(host.outputChannels());
        std::vector<std::vector<float>> out(outputs, std::vector<float>(frames));
        std::vector<float> block;
        for (size_t at = 0; at < frames; at += 512)
        {
            // The last block is shorter whenever frames is not a multiple of 512.
            const int n = static_cast<int>(std::min<size_t>(512, frames - at));
            block.assign(mono.begin() + static_cast<long>(at), mono.begin() + static_cast<long>(at) + n);
            // All the input pointers refer to the same block, which is how the stereo host gets
            // the same signal on both sides.
            std::vector<const float*> in(inputs, block.data());
            std::vector<float*> o(outputs);
            // Each output pointer moves on by the frames already done, so the blocks are written
            // one after another into out.
            for (size_t c = 0; c < outputs; ++c)
                o[c] = out[c].data() + at;
            host.process(in.data(), o.data(), n);
        }
        return out;
    };
    // The reference and the mono instances come from here, so they carry the same band and differ
    // only in their arrangement.
    auto open = [&] {
        auto host = Open();
        EXPECT_TRUE(host);
        KProduct::SetPeak(*host, 3, 1500.0, 8.0, 2.0);
        return host;
    };

    auto stereoHost = open();
    ASSERT_TRUE(stereoHost);
    ASSERT_EQ(stereoHost->inputChannels(), 2);
    const auto reference = render(*stereoHost, 2);
    ASSERT_EQ(reference.size(), 2u);
    double heard = 0.0;
    // The reference is set against the input shifted by the latency. It must differ clearly, or
    // the comparisons below would say nothing about the band's processing.
    for (size_t i = kLatency; i < frames; ++i)
        heard = std::max(heard, static_cast<double>(std::fabs(reference[0][i] - mono[i - kLatency])));
    EXPECT_GT(heard, 1e-2) << "the band changes the sound";

    struct Case
    {
        const char* name;
        SpeakerArrangement output;
        size_t outputs;
    };
    for (const Case& c : {Case{"mono to stereo", SpeakerArr::kStereo, 2}, Case{"mono to mono", SpeakerArr::kMono, 1}})
    {
        SCOPED_TRACE(c.name);
        auto host = open();
        ASSERT_TRUE(host);
        // One arrangement is given for each bus, so a sidechain input, where there is one, is
        // asked to be mono as well.
        std::vector<SpeakerArrangement> ins(host->audioInputBuses().size(), SpeakerArr::kMono);
        std::vector<SpeakerArrangement> outs(host->audioOutputBuses().size(), c.output);
        // This comes before render, which prepares the host and reads its output count.
        ASSERT_EQ(host->setArrangements(ins, outs), kResultTrue);
        ASSERT_EQ(host->inputChannels(), 1);
        ASSERT_EQ(static_cast<size_t>(host->outputChannels()), c.outputs);
        SpeakerArrangement now = 0;
        ASSERT_EQ(host->getProcessor()->getBusArrangement(kInput, 0, now), kResultOk);
        EXPECT_EQ(now, SpeakerArr::kMono);
        // With a mono output only the left channel of the reference is compared, as the loop stops
        // at c.outputs.
        const auto output = render(*host, 1);
        ASSERT_EQ(output.size(), c.outputs);
        for (size_t ch = 0; ch < c.outputs; ++ch)
            for (size_t i = 0; i < frames; ++i)
                ASSERT_NEAR(output[ch][i], reference[ch][i], 1e-6) << "channel " << ch << " sample " << i;
    }
}

TEST_F(Vst3Integration, StateIsCompressedXmlThatRoundTrips)
{
    auto host = Open();
    ASSERT_TRUE(host);
    std::string report;
    EXPECT_TRUE(KTestHost::RoundTripState(*host, report, KProduct::TriggerParameters(PluginKind::Vst3, *host)))
        << report;

    host->setParameter(0, 0.9);
    const std::vector<uint8_t> saved = host->saveState();
    ASSERT_GT(saved.size(), 2u);
    EXPECT_EQ(saved[0], 0x78);  // a zlib stream
    // Moving the parameter away first means that the 0.9 read afterwards can only have come from
    // the saved state.
    host->setParameter(0, 0.1);
    ASSERT_TRUE(host->loadState(saved));
    EXPECT_NEAR(host->getParameter(0), 0.9, 1e-6);
}

// Hosts also save and restore the controller's own state, through the controller's interface. Both
// sides carry the whole state, so either one restores what the other saved.
TEST_F(Vst3Integration, ControllerStateRoundTripsAndCrossesWithTheComponentState)
{
    auto host = Open();
    ASSERT_TRUE(host);
    ASSERT_TRUE(host->controllerIsComponent());
    IEditController* controller = host->getController();
    IComponent* component = host->getComponent();

    // Generic over the side, because the component and the controller each declare getState and
    // setState in their own interface. The stream is adopted, so it is freed on return, and the
    // caller receives a copy of the bytes.
    auto save = [](auto* side) {
        IPtr<MemoryStream> stream = IPtr<MemoryStream>::adopt(new MemoryStream());
        EXPECT_EQ(side->getState(stream.get()), kResultOk);
        return stream->bytes();
    };
    // Hands back the result code instead of checking it, since the damaged state at the end of the
    // test is expected to be refused.
    auto load = [](auto* side, const std::vector<uint8>& bytes) {
        IPtr<MemoryStream> stream = IPtr<MemoryStream>::adopt(new MemoryStream(bytes.data(), bytes.size()));
        return side->setState(stream.get());
    };

    host->setParameter(KProduct::kGain, 0.9);
    // flushParameters follows each setParameter in this test, before a state is saved or a value
    // is read back.
    host->flushParameters();
    const std::vector<uint8> fromController = save(controller);
    const std::vector<uint8> fromComponent = save(component);
    ASSERT_GT(fromController.size(), 2u);
    EXPECT_EQ(fromController[0], 0x78);  // the same compressed document

    struct Case
    {
        const char* name;
        bool intoController;
        const std::vector<uint8>* bytes;
    };
    // Two rows load a side's own kind of state or the other's into the controller, and the third
    // crosses over into the component.
    const Case cases[] = {
        {"controller state into the controller", true, &fromController},
        {"component state into the controller", true, &fromComponent},
        {"controller state into the component", false, &fromController},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts again from 0.1, so a load that reports success but does nothing cannot
        // pass on the 0.9 left by the case before.
        host->setParameter(KProduct::kGain, 0.1);
        host->flushParameters();
        ASSERT_NEAR(host->getParameter(KProduct::kGain), 0.1, 1e-6);
        const tresult result = c.intoController ? load(controller, *c.bytes) : load(component, *c.bytes);
        EXPECT_EQ(result, kResultOk);
        EXPECT_NEAR(host->getParameter(KProduct::kGain), 0.9, 1e-6);
        // The restored value is also read from the controller itself, so both views have to agree
        // after a load into either side.
        EXPECT_NEAR(controller->getParamNormalized(KProduct::kGain), 0.9, 1e-6);
    }

    // A damaged controller state is refused and changes nothing.
    std::vector<uint8> damaged(fromController.begin(), fromController.begin() + fromController.size() / 2);
    // 0.3 differs from the 0.9 in the damaged bytes, so a load that applied part of them before
    // failing would show.
    host->setParameter(KProduct::kGain, 0.3);
    host->flushParameters();
    EXPECT_EQ(load(controller, damaged), kResultFalse);
    EXPECT_NEAR(host->getParameter(KProduct::kGain), 0.3, 1e-6);
}

TEST_F(Vst3Integration, CorruptStateIsRefusedAndTheSettingsStay)
{
    auto host = Open();
    ASSERT_TRUE(host);
    host->setParameter(0, 0.9);
    const std::vector<uint8_t> good = host->saveState();
    host->setParameter(0, 0.2);
    // The value is read back instead of assuming 0.2, because the stored value may be rounded and
    // the comparison below is strict.
    const double before = host->getParameter(0);

    // The first half of a good state begins correctly and breaks off later, so the refusal has to
    // come after reading has begun.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    std::vector<uint8_t> garbage(good.size(), 0);
    // The fixed seed produces the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (auto& b : garbage)
        b = static_cast<uint8_t>(random());
    // 0x78 0xDA is a well-formed zlib header: 0x78DA is 30938, a multiple of 31 as the format
    // demands. The bytes therefore get past a header check, and the body has to be what is
    // refused.
    garbage[0] = 0x78;
    garbage[1] = 0xDA;
    // The third input is an empty state, which must be refused as well and not taken as a reset to
    // defaults.
    for (const auto& bytes : {truncated, garbage, std::vector<uint8_t>{}})
    {
        EXPECT_FALSE(host->loadState(bytes)) << bytes.size();
        EXPECT_DOUBLE_EQ(host->getParameter(0), before);
    }
    // The component still works afterwards.
    EXPECT_TRUE(host->loadState(good));
    EXPECT_NEAR(host->getParameter(0), 0.9, 1e-6);
}

TEST_F(Vst3Integration, ArrangementsLatencyAndTail)
{
    auto host = Open();
    ASSERT_TRUE(host);
    IAudioProcessor* processor = host->getProcessor();
    const size_t inputs = host->audioInputBuses().size();
    const size_t outputs = host->audioOutputBuses().size();
    // The arrays need one entry for each bus, since setBusArrangements gets their sizes as the bus
    // counts.
    std::vector<SpeakerArrangement> ins(inputs, SpeakerArr::kStereo), outs(outputs, SpeakerArr::kStereo);
    EXPECT_EQ(processor->setBusArrangements(ins.data(), static_cast<int32>(ins.size()), outs.data(),
                                            static_cast<int32>(outs.size())),
              kResultTrue);
    // 5.1 is more than a stereo group carries: refused, and the buses stay stereo.
    std::vector<SpeakerArrangement> wide(outputs, SpeakerArr::k51), wideIn(inputs, SpeakerArr::k51);
    EXPECT_EQ(processor->setBusArrangements(wideIn.data(), static_cast<int32>(wideIn.size()), wide.data(),
                                            static_cast<int32>(wide.size())),
              kResultFalse);
    SpeakerArrangement now = 0;
    ASSERT_EQ(processor->getBusArrangement(kOutput, 0, now), kResultOk);
    EXPECT_EQ(now, SpeakerArr::kStereo);

    EXPECT_EQ(processor->canProcessSampleSize(kSample32), kResultTrue);
    // Only 32-bit samples are accepted, so a host must not prepare this plug-in for 64-bit
    // processing.
    EXPECT_EQ(processor->canProcessSampleSize(kSample64), kResultFalse);
    // Hosts that honour it send the transport the plug-in follows only when it is asked for.
    IPtr<IProcessContextRequirements> requirements = QueryInterface<IProcessContextRequirements>(processor);
    ASSERT_TRUE(requirements);
    const uint32 needed = kNeedProjectTimeMusic | kNeedBarPositionMusic | kNeedCycleMusic | kNeedTempo |
                          kNeedTimeSignature | kNeedTransportState;
    // Masking with needed lets the plug-in ask for more than these flags, but none of them may be
    // missing.
    EXPECT_EQ(requirements->getProcessContextRequirements() & needed, needed);
    // Latency and tail are read after prepare, and at 48000 Hz the latency in samples is still
    // kLatency.
    host->prepare(48000.0, 512);
    EXPECT_EQ(host->latency(), kLatency);
    // One block of 1024 samples for the default band's section and one more.
    EXPECT_EQ(processor->getTailSamples(), 2048u);
}

// Runs through setting, processing, saving, loading and the editor on one instance, then checks
// that edits were properly bracketed and that the host's objects were given back.
TEST_F(Vst3Integration, EditsStayInsideGesturesAndEveryReferenceIsGivenBack)
{
    auto host = Open();
    ASSERT_TRUE(host);
    const KTestHost::WaveData input = StereoSignal(2048);
    KTestHost::ProcessOptions options;
    host->setParameter(0, 0.7);
    KTestHost::ProcessWave(*host, input, options);
    const std::vector<uint8_t> state = host->saveState();
    host->loadState(state);
    host->captureEditor(2);
    KTestHost::ProcessWave(*host, input, options);

    EXPECT_EQ(host->edits().outOfGesture(), 0) << host->edits().describe();
    EXPECT_EQ(host->edits().openGestures(), 0u) << host->edits().describe();
    // close has to come before the counts, because an open plug-in may rightly hold these objects.
    // The host itself stays alive, so it can still be asked afterwards.
    host->close();
    EXPECT_EQ(host->hostApplication().heldByPlugin(), 0u);
    EXPECT_EQ(host->componentHandler().heldByPlugin(), 0u);
    EXPECT_EQ(host->plugFrame().heldByPlugin(), 0u);
    EXPECT_EQ(host->editorLeftovers(), 0u);
}

TEST_F(Vst3Integration, TwoInstancesLiveSideBySide)
{
    auto first = Open();
    auto second = Open();
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    // Both instances use the same parameter id with different values, so a value shared between
    // them would show in one of the two reads.
    first->setParameter(0, 0.9);
    second->setParameter(0, 0.1);
    EXPECT_NEAR(first->getParameter(0), 0.9, 1e-6);
    EXPECT_NEAR(second->getParameter(0), 0.1, 1e-6);
    // Closing the first instance before the second one processes shows whether the second depended
    // on anything the first one took down.
    first->close();
    // The survivor keeps working after the other one and its module reference are gone.
    const KTestHost::WaveData out = KTestHost::ProcessWave(*second, StereoSignal(1024), KTestHost::ProcessOptions{});
    EXPECT_EQ(out.frames(), 1024u);
    EXPECT_NEAR(second->getParameter(0), 0.1, 1e-6);
}

}  // namespace
