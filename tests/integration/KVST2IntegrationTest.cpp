// The built plug-in library driven through its VST 2.4 entries by the project's test host, as a
// Linux host would load it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/KTestHome.h"
#include "integration/KProductSupport.h"
#include "platform/os/KOSLibrary.h"
#include "platform/vst2/KVST2Abi.h"
#include "testhost/KTestHostCommand.h"
#include "testhost/KTestHostPlugin.h"
#include "testhost/KTestHostVST2.h"

namespace
{

using namespace KVst2;
using KTestHost::PluginKind;
using KTestHost::Vst2Host;

// Path of the built library, supplied as a macro when the tests are compiled. Most tests hand it
// to a Vst2Host, two load it directly to call its exports, and the symbol test reads it as a plain
// file without running it.
const std::string kPlugin = KORVANTA_PLUGIN;
using KProduct::kLatency;

// Every test runs with a configuration folder of its own, never the user's.
class Vst2Integration : public KTestHome::Suite
{
};

using KProduct::StereoSignal;

// Fetches one text from the effect by opcode. The buffer starts zeroed, so an opcode that writes
// nothing yields an empty string rather than stack contents, and the conversion to std::string
// stops at the first zero byte.
std::string Text(Vst2Host& host, VstInt32 opcode, VstInt32 index = 0)
{
    char buffer[256] = {};
    host.dispatch(opcode, index, 0, buffer);
    return buffer;
}

// ---------------------------------------------------------------- loading

TEST_F(Vst2Integration, LoadsThroughBothEntryNames)
{
    for (const char* entry : {"VSTPluginMain", "main"})
    {
        // Puts the entry name into each failure message, since the same checks run once per name.
        SCOPED_TRACE(entry);
        Vst2Host host(kPlugin, entry);
        EXPECT_EQ(host.entryName(), entry);
        EXPECT_EQ(host.name(), "KOrvanta");
        EXPECT_EQ(host.getEffect()->magic, kEffectMagic);
    }
}

// A host callback that answers the version query with a fixed value.
VstIntPtr gVersionAnswer = 0;
// Counts the version queries. It is global because the callback is a plain function pointer
// without a context of its own, so the test has to reset it before each call it wants to count.
int gVersionQueries = 0;
// Answers everything except the version query with 0, so an effect created through it gets by with
// a host that offers nothing else.
VstIntPtr VersionOnlyHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    if (opcode == audioMasterVersion)
    {
        ++gVersionQueries;
        return gVersionAnswer;
    }
    return 0;
}

// Goes below Vst2Host and calls the entry function directly, because here the expected result is
// that no effect comes back. Version 0 and a null callback must both give null, while 2400 from
// the same loaded library must give an effect.
TEST_F(Vst2Integration, HostWithoutVst2SupportGetsNoEffect)
{
    // An absolute path keeps the load independent of the working directory and of any library
    // search path.
    void* library = KOS::LoadLibrary(std::filesystem::absolute(kPlugin).string());
    ASSERT_NE(library, nullptr) << KOS::LastLibraryError();
    for (const char* entry : {"VSTPluginMain", "main"})
    {
        SCOPED_TRACE(entry);
        auto main = reinterpret_cast<VSTPluginMainProc>(KOS::FindSymbol(library, entry));
        ASSERT_NE(main, nullptr);
        gVersionAnswer = 0;
        // Reset on each pass, so the count of 1 below covers exactly one entry call: the entry
        // must ask for the version once and give up on the answer 0 without asking again.
        gVersionQueries = 0;
        EXPECT_EQ(main(&VersionOnlyHost), nullptr);
        EXPECT_EQ(gVersionQueries, 1);
        EXPECT_EQ(main(nullptr), nullptr);

        // The same entry serves a host that answers.
        gVersionAnswer = 2400;
        AEffect* effect = main(&VersionOnlyHost);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->magic, kEffectMagic);
        // effClose makes the effect destroy itself, so the pointer is dead after this call. It has
        // to come before the library is freed, because the dispatcher's code lives in that
        // library.
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }
    KOS::FreeLibrary(library);
}

// ---------------------------------------------------------------- identity

TEST_F(Vst2Integration, RecordAndIdentity)
{
    Vst2Host host(kPlugin);
    AEffect* e = host.getEffect();
    EXPECT_EQ(e->uniqueID, FourCC('K', 'O', 'r', 'v'));
    // Masking with both flags and comparing with both demands that each is set while leaving any
    // other flag free.
    EXPECT_EQ(e->flags & (effFlagsCanReplacing | effFlagsProgramChunks), effFlagsCanReplacing | effFlagsProgramChunks);
    // No window system to show an editor in: none is claimed (KEditorClaimIntegrationTest).
    EXPECT_EQ(e->flags & effFlagsHasEditor, 0);
    EXPECT_EQ(e->flags & effFlagsIsSynth, 0);
    EXPECT_EQ(e->numPrograms, 0);
    EXPECT_GT(e->numParams, 0);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    ASSERT_NE(e->process, nullptr);
    ASSERT_NE(e->processReplacing, nullptr);
    // The two entries must be different functions, since process adds to the output buffers and
    // processReplacing overwrites them.
    EXPECT_NE(reinterpret_cast<void*>(e->process), reinterpret_cast<void*>(e->processReplacing));
    EXPECT_EQ(e->user, &host);  // the host's field stays the host's

    EXPECT_EQ(Text(host, effGetEffectName), "KOrvanta");
    EXPECT_EQ(Text(host, effGetProductString), "KOrvanta");
    EXPECT_EQ(Text(host, effGetVendorString), "Kelvane");
    EXPECT_EQ(host.dispatch(effGetVendorVersion), 1);
    EXPECT_EQ(host.dispatch(effGetPlugCategory), kPlugCategEffect);

    // The 16 bytes are built from the identity checked above: three letters "VST", the four
    // characters of uniqueID in order, then the effect name in lower case, with a zero filling the
    // last byte. Changing the unique ID or the name therefore changes this answer too.
    unsigned char id[16] = {};
    ASSERT_EQ(host.dispatch(effVendorSpecific, kVendorSteinbergCA, kVendorFUID, id), 1);
    const unsigned char expected[16] = {'V', 'S', 'T', 'K', 'O', 'r', 'v', 'k', 'o', 'r', 'v', 'a', 'n', 't', 'a', 0};
    EXPECT_EQ(std::memcmp(id, expected, 16), 0);

    VstPinProperties pin{};
    ASSERT_EQ(host.dispatch(effGetInputProperties, 0, 0, &pin), 1);
    EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
    EXPECT_EQ(pin.arrangementType, kSpeakerArrStereo);
    // Pins count from 0 and the effect has two outputs, so index 2 is the first one out of range
    // and must be answered with 0.
    EXPECT_EQ(host.dispatch(effGetOutputProperties, 2, 0, &pin), 0);
}

// By VST 2 convention 1 means yes, -1 means no and 0 means the plug-in does not know the question.
// The last rows pin down exact matching: "Bypass" with a capital and "plugAsChannelInsert " with a
// trailing space both count as unknown, although their exact spellings have an answer.
TEST_F(Vst2Integration, CanDoAnswers)
{
    Vst2Host host(kPlugin);
    struct Case
    {
        const char* query;
        VstIntPtr answer;
    };
    // The shell takes MIDI (controllers, program changes, preset triggers) and sends none.
    const Case cases[] = {
        {"plugAsChannelInsert", 1},
        {"canMono", 1},
        {"plugAsSend", 1},
        {"receiveVstTimeInfo", 1},
        {"receiveVstEvents", 1},
        {"receiveVstEvent", 1},
        {"receiveVstMidiEvents", 1},
        {"receiveVstMidiEvent", 1},
        {"sendVstEvents", -1},
        {"sendVstEvent", -1},
        {"sendVstMidiEvents", -1},
        {"sendVstMidiEvent", -1},
        {"bypass", -1},
        {"Bypass", 0},
        {"offline", 0},
        {"hasCockosExtensions", 0},
        {"", 0},
        {"plugAsChannelInsert ", 0},
    };
    // The query is printed in quotes so that the empty string and the trailing space can be seen
    // in a failure.
    for (const Case& c : cases)
        EXPECT_EQ(host.canDo(c.query), c.answer) << '"' << c.query << '"';
}

// ---------------------------------------------------------------- parameters

TEST_F(Vst2Integration, ParameterTextsAreBoundedAndTerminated)
{
    Vst2Host host(kPlugin);
    const std::vector<KTestHost::ParameterDescription> list = host.parameters();
    ASSERT_EQ(list.size(), static_cast<size_t>(host.getEffect()->numParams));
    for (VstInt32 i = 0; i < host.getEffect()->numParams; ++i)
        for (VstInt32 opcode : {effGetParamName, effGetParamDisplay, effGetParamLabel})
        {
            // Filled with a marker byte rather than zeros, so that every byte the plug-in writes
            // past its terminator shows. A text of 24 characters has its zero at index 24, and
            // bytes 25 to 127 must still hold 0xA5.
            unsigned char buffer[128];
            std::memset(buffer, 0xA5, sizeof buffer);
            host.dispatch(opcode, i, 0, buffer);
            // The bounded length keeps the test inside its own buffer: a text without a terminator
            // measures 128 and fails the limit of 24 instead of being read past the end.
            const size_t length = strnlen(reinterpret_cast<const char*>(buffer), sizeof buffer);
            ASSERT_LE(length, 24u) << "opcode " << opcode << " parameter " << i;
            for (size_t k = length + 1; k < sizeof buffer; ++k)
                ASSERT_EQ(buffer[k], 0xA5) << "written beyond the terminator, opcode " << opcode;
        }
    EXPECT_EQ(list[0].name, "Dry/wet");
    EXPECT_EQ(list[1].name, "Gain");
    // Longer names are cut at 24 characters.
    EXPECT_EQ(list[3].name, "Equalizer band 1 - Enabl");
    // An index the plug-in does not have gives an empty text.
    EXPECT_EQ(Text(host, effGetParamName, 999), "");
}

// Checks both directions of a parameter: the normalized value reads back, and the display text is
// derived from it. Gain runs over -24 to 24 dB, so 1.0 shows as +24.00 dB. The list is fetched
// again after each change because its texts belong to the moment of the call.
TEST_F(Vst2Integration, ParametersFollowTheHost)
{
    Vst2Host host(kPlugin);
    host.setParameter(KProduct::kDryWet, 0.25);
    EXPECT_NEAR(host.getParameter(KProduct::kDryWet), 0.25, 1e-6);
    EXPECT_EQ(host.parameters()[KProduct::kDryWet].display, "25.0%");
    host.setParameter(KProduct::kGain, 1.0);
    EXPECT_EQ(host.parameters()[KProduct::kGain].display, "+24.00 dB");
    const uint32_t enable = KProduct::BandParameter(0, KProduct::FieldEnable);
    host.setParameter(enable, 1.0);
    EXPECT_EQ(host.parameters()[enable].display, "On");
    EXPECT_EQ(host.getParameter(enable), 1.0f);
}

// ---------------------------------------------------------------- audio

// The defaults are flat (band 5 is on at 0 dB): the input comes back one latency later.
TEST_F(Vst2Integration, DefaultSettingReturnsTheInputOneLatencyLater)
{
    Vst2Host host(kPlugin);
    // The signal is longer than the latency by 5000 frames, and those are the frames that can be
    // compared. The output is only as long as the input, so the last kLatency input frames never
    // come out.
    const KTestHost::WaveData input = StereoSignal(kLatency + 5000);
    KTestHost::ProcessOptions options;
    options.block = 512;
    const KTestHost::WaveData output = KTestHost::ProcessWave(host, input, options);
    ASSERT_EQ(output.channels.size(), 2u);
    ASSERT_EQ(output.frames(), input.frames());
    for (size_t c = 0; c < 2; ++c)
    {
        // Until the latency has passed there is no input to return, so the output must be silent
        // rather than hold leftovers.
        for (size_t i = 0; i < static_cast<size_t>(kLatency); ++i)
            ASSERT_NEAR(output.channels[c][i], 0.0f, 1e-6) << "channel " << c << " sample " << i;
        for (size_t i = kLatency; i < input.frames(); ++i)
            ASSERT_NEAR(output.channels[c][i], input.channels[c][i - kLatency], 1e-6)
                << "channel " << c << " sample " << i;
    }
}

TEST_F(Vst2Integration, GainSettingReachesTheAudio)
{
    Vst2Host host(kPlugin);
    host.setParameter(KProduct::kGain, 0.375);  // -6 dB on -24..24
    EXPECT_EQ(host.parameters()[KProduct::kGain].display, "-6.00 dB");
    const KTestHost::WaveData input = StereoSignal(kLatency + 3000);
    const KTestHost::WaveData output = KTestHost::ProcessWave(host, input, {});
    // -6 dB as a linear factor is about 0.501, which is applied to the delayed input sample before
    // the comparison.
    const double factor = std::pow(10.0, -6.0 / 20.0);
    for (size_t i = kLatency; i < input.frames(); ++i)
        ASSERT_NEAR(output.channels[0][i], input.channels[0][i - kLatency] * factor, 1e-5) << i;
}

// Uses a fresh instance for each block size, so no filter or delay state carries over from one run
// to the other. Dry/wet, gain and one band are moved off their defaults to bring the mixing and
// filtering paths into the comparison.
TEST_F(Vst2Integration, BlocksOfOneAndOfFourThousandGiveTheSameOutput)
{
    const KTestHost::WaveData input = StereoSignal(kLatency + 9000);
    std::vector<KTestHost::WaveData> outputs;
    for (int block : {1, 4096})
    {
        Vst2Host host(kPlugin);
        host.setParameter(KProduct::kDryWet, 0.6);
        host.setParameter(KProduct::kGain, 1.0);
        KProduct::SetPeak(host, 2, 1000.0, 9.0, 1.5);
        KTestHost::ProcessOptions options;
        options.block = block;
        outputs.push_back(KTestHost::ProcessWave(host, input, options));
    }
    // Exact equality, without a tolerance: how the host cuts the stream into blocks must not
    // change a single sample.
    ASSERT_EQ(outputs[0].channels, outputs[1].channels);
    // And the setting did something.
    EXPECT_GT(std::fabs(outputs[0].channels[0][kLatency + 100] - input.channels[0][100]), 1e-3);
}

// process() adds its output to what the buffers hold; processReplacing() of a twin gives what is added.
TEST_F(Vst2Integration, AccumulatingProcessAddsToTheOutput)
{
    constexpr int block = 4096;
    // Both instances get the same settings, sample rate and input, so the replacing one supplies
    // the reference for what the adding one should have added.
    Vst2Host adding(kPlugin), replacing(kPlugin);
    for (Vst2Host* h : {&adding, &replacing})
    {
        KProduct::SetPeak(*h, 2, 3000.0, -5.0, 1.0);
        h->prepare(44100.0, block);
    }
    const KTestHost::WaveData input = StereoSignal(kLatency + 3 * block);
    std::vector<float> addL(block), addR(block), repL(block), repR(block);
    for (size_t at = 0; at < input.frames(); at += block)
    {
        // The VST 2 signature takes non-const input pointers, hence the casts on the constant
        // signal.
        float* ins[2] = {const_cast<float*>(input.channels[0].data() + at),
                         const_cast<float*>(input.channels[1].data() + at)};
        // Refilled before every block, with a different constant for each channel. An entry that
        // overwrote the buffers would lose the 1 or the 2, and swapped channels would show as
        // well.
        std::fill(addL.begin(), addL.end(), 1.0f);
        std::fill(addR.begin(), addR.end(), 2.0f);
        float* outs[2] = {addL.data(), addR.data()};
        adding.getEffect()->process(adding.getEffect(), ins, outs, block);
        float* reps[2] = {repL.data(), repR.data()};
        replacing.getEffect()->processReplacing(replacing.getEffect(), ins, reps, block);
        for (int i = 0; i < block; ++i)
        {
            ASSERT_NEAR(addL[i], 1.0f + repL[i], 1e-6) << at + i;
            ASSERT_NEAR(addR[i], 2.0f + repR[i], 1e-6) << at + i;
        }
        // Before this point the block may still be silent, and then adding nothing would be
        // correct.
        if (at >= static_cast<size_t>(kLatency))  // the audio has arrived: something was added
        {
            EXPECT_GT(std::fabs(addL[100] - 1.0f), 1e-3) << at;
        }
    }
}

// ---------------------------------------------------------------- state

TEST_F(Vst2Integration, ChunkRoundTrip)
{
    Vst2Host host(kPlugin);
    std::string report;
    EXPECT_TRUE(KTestHost::RoundTripState(host, report, KProduct::TriggerParameters(PluginKind::Vst2, host))) << report;

    host.setParameter(0, 0.8);
    host.setParameter(1, 1.0);
    const std::vector<uint8_t> saved = host.saveState();
    // Guards the read of the first byte below, which would be out of range on an empty state.
    ASSERT_GE(saved.size(), 2u);
    EXPECT_EQ(saved[0], 0x78);  // zlib-compressed

    Vst2Host other(kPlugin);
    ASSERT_TRUE(other.loadState(saved));
    EXPECT_NEAR(other.getParameter(0), 0.8, 1e-6);
    EXPECT_NEAR(other.getParameter(1), 1.0, 1e-6);
    // Saving from the second instance must give the same bytes, so loading loses nothing that the
    // chunk records and saving does not depend on which instance does it.
    EXPECT_EQ(other.saveState(), saved);
}

TEST_F(Vst2Integration, PlainXmlChunkIsRead)
{
    Vst2Host host(kPlugin);
    host.setParameter(KProduct::kDryWet, 0.8);
    host.setParameter(KProduct::kGain, 0.8);
    // The document gives the gain in decibels, not as a normalized value: -12 on the range -24 to
    // 24 is (-12 + 24) / 48 = 0.25. The gain starts at 0.8, so a chunk that was accepted but
    // ignored would show.
    const std::string text = "<settings parametergain=\"-12\"/>";
    ASSERT_TRUE(host.loadState(std::vector<uint8_t>(text.begin(), text.end())));
    EXPECT_NEAR(host.getParameter(KProduct::kGain), 0.25, 1e-6);
    EXPECT_EQ(host.parameters()[KProduct::kGain].display, "-12.00 dB");
    // What the document does not name keeps its value.
    EXPECT_NEAR(host.getParameter(KProduct::kDryWet), 0.8, 1e-6);
}

// Feeds five kinds of damage to one instance in turn: a chunk cut in half, one with altered bytes,
// a bare compressed header with junk behind it, text that is no XML, and noise. Each must be
// refused, and the saved state must stay identical byte for byte, so a partly applied load would
// be caught.
TEST_F(Vst2Integration, CorruptChunkIsRefusedAndTheStateKept)
{
    Vst2Host host(kPlugin);
    host.setParameter(0, 0.7);
    host.setParameter(1, 1.0);
    const std::vector<uint8_t> before = host.saveState();

    std::vector<std::vector<uint8_t>> corrupt;
    corrupt.push_back(std::vector<uint8_t>(before.begin(), before.begin() + static_cast<long>(before.size() / 2)));
    std::vector<uint8_t> flipped = before;
    // Starts at index 2 to leave the two-byte zlib header intact, so the damage lies in the
    // compressed data and is not caught by the first bytes alone.
    for (size_t i = 2; i < flipped.size(); i += 3)
        flipped[i] ^= 0x5A;
    corrupt.push_back(flipped);
    corrupt.push_back({0x78, 0xDA, 0x00, 0x01, 0x02});
    const std::string noXml = "this is not a state";
    corrupt.push_back(std::vector<uint8_t>(noXml.begin(), noXml.end()));
    std::vector<uint8_t> noise(4096);
    // A small linear congruential generator with a fixed start value, so the noise is the same on
    // every run. The top byte is taken because the low bits of such a generator repeat after short
    // periods.
    uint32_t x = 12345;
    for (uint8_t& b : noise)
    {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 24);
    }
    corrupt.push_back(noise);

    for (size_t k = 0; k < corrupt.size(); ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_FALSE(host.loadState(corrupt[k]));
        EXPECT_NEAR(host.getParameter(0), 0.7, 1e-6);
        EXPECT_NEAR(host.getParameter(1), 1.0, 1e-6);
        EXPECT_EQ(host.saveState(), before);
    }
}

// ---------------------------------------------------------------- robustness of the exports

TEST_F(Vst2Integration, HostileCallsDoNotCrossTheExports)
{
    // The expected answers differ by call and are part of the check: a null event list gives 0,
    // but a list with a negative count is handled as an empty one and gives 1.
    Vst2Host host(kPlugin);
    EXPECT_EQ(host.dispatch(effGetChunk, 0, 0, nullptr), 0);
    EXPECT_EQ(host.dispatch(effSetChunk, 0, 10, nullptr), 0);
    // The pointer is valid here and only the size is wrong, so the refusal has to come from the
    // size check.
    EXPECT_EQ(host.dispatch(effSetChunk, 0, -5, host.getEffect()), 0);
    EXPECT_EQ(host.dispatch(effCanDo, 0, 0, nullptr), 0);
    EXPECT_EQ(host.dispatch(effProcessEvents, 0, 0, nullptr), 0);
    VstEvents empty{};
    empty.numEvents = -3;
    EXPECT_EQ(host.dispatch(effProcessEvents, 0, 0, &empty), 1);
    EXPECT_EQ(host.dispatch(effGetInputProperties, -1, 0, nullptr), 0);
    EXPECT_EQ(host.dispatch(effSetSpeakerArrangement, 0, 0, nullptr), 1);
    EXPECT_EQ(host.dispatch(12345, 1, 2, nullptr), 0);
    // Called through the effect record itself, so the out-of-range index reaches the plug-in's
    // exported function exactly as given.
    host.getEffect()->setParameter(host.getEffect(), -1, 0.5f);
    host.getEffect()->setParameter(host.getEffect(), 100000, 0.5f);
    EXPECT_EQ(host.getEffect()->getParameter(host.getEffect(), 100000), 0.0f);
    // A block with no outputs or no frames is ignored.
    host.prepare(44100.0, 16);
    // First no channel arrays at all, then arrays whose channel pointers are null: these are two
    // separate cases for the plug-in, as the second passes a check of the outer pointer.
    host.getEffect()->processReplacing(host.getEffect(), nullptr, nullptr, 16);
    float* none[2] = {nullptr, nullptr};
    host.getEffect()->processReplacing(host.getEffect(), none, none, 16);
    // Still working afterwards.
    EXPECT_EQ(host.name(), "KOrvanta");
}

using InterfaceFunction = intptr_t (*)(void* effect, int32_t operation, void* args);
using LibraryInitialize = void* (*)(const void* record);

TEST_F(Vst2Integration, InterfaceFunctionAndLibraryInitialize)
{
    void* library = KOS::LoadLibrary(std::filesystem::absolute(kPlugin).string());
    ASSERT_NE(library, nullptr);
    auto interface =
        reinterpret_cast<InterfaceFunction>(KOS::FindSymbol(library, "KEqualizerAudioEffectPluginInterface"));
    ASSERT_NE(interface, nullptr);
    // No effect and operation 7: an effect is made and handed back; operation 1 deletes it.
    const intptr_t effect = interface(nullptr, 7, nullptr);
    ASSERT_NE(effect, 0);
    // On an existing effect, operation 7 hands back the same address, so it does not create a
    // second object that would need deleting.
    EXPECT_EQ(interface(reinterpret_cast<void*>(effect), 7, nullptr), effect);
    // After this the address is stale; nothing below uses it, and the library is freed only once
    // the effect is gone.
    interface(reinterpret_cast<void*>(effect), 1, nullptr);

    auto init = reinterpret_cast<LibraryInitialize>(KOS::FindSymbol(library, "KLibraryDLLInitialize"));
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init(nullptr), nullptr);

    auto initDll = reinterpret_cast<bool (*)()>(KOS::FindSymbol(library, "InitDll"));
    auto exitDll = reinterpret_cast<bool (*)()>(KOS::FindSymbol(library, "ExitDll"));
    ASSERT_NE(initDll, nullptr);
    ASSERT_NE(exitDll, nullptr);
    EXPECT_TRUE(initDll());
    EXPECT_TRUE(exitDll());
    KOS::FreeLibrary(library);
}

// ---------------------------------------------------------------- exported symbols

// The defined global symbols of an ELF64 little-endian shared object's dynamic symbol table.
std::set<std::string> DefinedDynamicSymbols(const std::string& path)
{
    // Reads the raw bytes in one go. A file that cannot be opened leaves the vector empty, which
    // the size check further down turns into an exception.
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Reads little-endian numbers with a bounds check, so bytes 34 12 (hex) give 0x1234. The
    // 32-bit and 64-bit readers are built from this one and inherit its check, so a truncated file
    // ends in an exception.
    auto u16 = [&](size_t at) -> uint64_t {
        if (at + 2 > bytes.size())
            throw std::runtime_error("short ELF file");
        return bytes[at] | (uint64_t(bytes[at + 1]) << 8);
    };
    auto u32 = [&](size_t at) -> uint64_t { return u16(at) | (u16(at + 2) << 16); };
    auto u64 = [&](size_t at) -> uint64_t { return u32(at) | (u32(at + 4) << 32); };
    // 64 bytes is the size of the ELF64 header, which makes the fixed offsets below readable. The
    // magic is written as two literals because the E of ELF is a hex digit and would otherwise be
    // taken into the \x7f escape.
    if (bytes.size() < 64 ||
        std::memcmp(bytes.data(),
                    "\x7f"
                    "ELF",
                    4) != 0 ||
        bytes[4] != 2 || bytes[5] != 1)
        throw std::runtime_error("not an ELF64 little-endian file");
    const uint64_t sectionOffset = u64(0x28);
    const uint64_t sectionSize = u16(0x3A);
    const uint64_t sectionCount = u16(0x3C);
    std::set<std::string> names;
    for (uint64_t s = 0; s < sectionCount; ++s)
    {
        const size_t header = sectionOffset + s * sectionSize;
        if (u32(header + 4) != 11)  // SHT_DYNSYM
            continue;
        const uint64_t offset = u64(header + 0x18);
        const uint64_t size = u64(header + 0x20);
        // For a symbol table the link field is the index of the section holding its names, which
        // is why the string table is found through it and not by searching.
        const uint64_t link = u32(header + 0x28);
        const uint64_t entry = u64(header + 0x38);
        const size_t stringsHeader = sectionOffset + link * sectionSize;
        const uint64_t strings = u64(stringsHeader + 0x18);
        // An entry size of 0 would never advance, so it ends the loop at once. The second
        // condition admits whole entries only: a size of 72 with entries of 24 gives three passes.
        for (uint64_t at = offset; entry != 0 && at + entry <= offset + size; at += entry)
        {
            const uint64_t name = u32(at);
            const unsigned info = bytes.at(at + 4);
            const uint64_t shndx = u16(at + 6);
            // The binding sits in the upper four bits of the info byte: 0x12 gives 1 (global) and
            // 0x22 gives 2 (weak).
            const unsigned binding = info >> 4;
            // Section index 0 marks a symbol the library imports rather than defines. Local
            // symbols and entries without a name are dropped too.
            if (shndx == 0 || (binding != 1 && binding != 2) || name == 0)
                continue;
            names.insert(reinterpret_cast<const char*>(bytes.data() + strings + name));
        }
    }
    return names;
}

// Checks in both directions: no exported name may fall outside the list, and six of the listed
// names must be present. The other three, GetPluginFactory, ModuleEntry and ModuleExit, are
// permitted but not demanded here. A new export has to be added to the list.
TEST_F(Vst2Integration, OnlyTheEntryPointsAreExported)
{
    const std::set<std::string> exported = DefinedDynamicSymbols(kPlugin);
    const std::set<std::string> allowed = {"VSTPluginMain",
                                           "main",
                                           "GetPluginFactory",
                                           "InitDll",
                                           "ExitDll",
                                           "ModuleEntry",
                                           "ModuleExit",
                                           "KLibraryDLLInitialize",
                                           "KEqualizerAudioEffectPluginInterface"};
    for (const std::string& name : exported)
        EXPECT_TRUE(allowed.count(name) == 1) << "exported but not an entry point: " << name;
    for (const char* name : {"VSTPluginMain", "main", "InitDll", "ExitDll", "KLibraryDLLInitialize",
                             "KEqualizerAudioEffectPluginInterface"})
        EXPECT_EQ(exported.count(name), 1u) << "missing export " << name;
}

// ---------------------------------------------------------------- instances

TEST_F(Vst2Integration, TwoInstancesAreIndependentAndOutliveEachOther)
{
    // Held by pointer so that the test can choose the order in which the instances end. The second
    // one is opened through the other entry name.
    auto first = std::make_unique<Vst2Host>(kPlugin);
    auto second = std::make_unique<Vst2Host>(kPlugin, "main");
    first->setParameter(KProduct::kGain, 0.9);
    // 0.5 is the default gain, 0 dB in the middle of the range, so the change made on the first
    // instance has not leaked across.
    EXPECT_NEAR(second->getParameter(KProduct::kGain), 0.5, 1e-6);
    EXPECT_NEAR(first->getParameter(KProduct::kGain), 0.9, 1e-6);

    // The module stays while the second instance lives, and is built again for a new one.
    first.reset();
    const KTestHost::WaveData input = StereoSignal(kLatency + 1000);
    KTestHost::WaveData output = KTestHost::ProcessWave(*second, input, {});
    // The second instance still has its default settings, so its audio must equal the input one
    // latency earlier even though the first instance has been destroyed.
    EXPECT_NEAR(output.channels[1][kLatency + 500], input.channels[1][500], 1e-6);
    std::string report;
    EXPECT_TRUE(KTestHost::RoundTripState(*second, report, KProduct::TriggerParameters(PluginKind::Vst2, *second)))
        << report;
    second.reset();

    Vst2Host again(kPlugin);
    EXPECT_EQ(again.name(), "KOrvanta");
    output = KTestHost::ProcessWave(again, input, {});
    EXPECT_NEAR(output.channels[0][kLatency + 700], input.channels[0][700], 1e-6);
}

}  // namespace
