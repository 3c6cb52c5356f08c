// MIDI to and from the built plug-in, and its latency announcements, through both interfaces:
// notes, controllers, pitch bend and programs go in; whatever the plug-in sends comes back well
// formed; every announced latency is the one the plug-in reports.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "integration/KBadInputSupport.h"
#include "testhost/KTestHostVST3.h"

namespace
{

using KTestHost::MidiMessage;
using KTestHost::PluginHost;
using KTestHost::PluginKind;
using namespace KBadInput;

class MidiIntegration : public PrivateHome, public ::testing::WithParamInterface<PluginKind>
{
protected:
    std::unique_ptr<PluginHost> Open() { return KTestHost::OpenPlugin(GetParam(), kPlugin); }
};

std::string KindName(const ::testing::TestParamInfo<PluginKind>& info)
{
    return info.param == PluginKind::Vst2 ? "Vst2" : "Vst3";
}

// Renders in blocks of `block`, handing each block the messages `midi` makes for it first.
template <typename MakeMidi>
std::vector<std::vector<float>> RenderWithMidi(PluginHost& host, const std::vector<std::vector<float>>& input,
                                               int block, MakeMidi midi)
{
    const size_t frames = input[0].size();
    std::vector<std::vector<float>> output(static_cast<size_t>(host.outputChannels()), std::vector<float>(frames));
    std::vector<const float*> in(static_cast<size_t>(host.inputChannels()));
    std::vector<float*> out(output.size());
    int k = 0;
    for (size_t at = 0; at < frames; at += static_cast<size_t>(block), ++k)
    {
        const int n = static_cast<int>(std::min(frames - at, static_cast<size_t>(block)));
        for (const MidiMessage& m : midi(k, n))
            host.queueMidi(m);
        for (size_t c = 0; c < in.size(); ++c)
            in[c] = input[c % input.size()].data() + at;
        for (size_t c = 0; c < out.size(); ++c)
            out[c] = output[c].data() + at;
        host.process(in.data(), out.data(), n);
    }
    return output;
}

std::vector<MidiMessage> NoMidi(int, int) { return {}; }

void MoveSettings(PluginHost& host)
{
    int i = 0;
    for (const auto& p : host.parameters())
        if (p.stateful)
            host.setParameter(p.id, i++ % 2 == 0 ? 0.6 : 1.0);
}

std::vector<double> StatefulValues(PluginHost& host)
{
    std::vector<double> values;
    for (const auto& p : host.parameters())
        if (p.stateful)
            values.push_back(host.getParameter(p.id));
    return values;
}

// An equalizer has no voice: notes of every kind pass it by without a trace in the audio or the settings.
TEST_P(MidiIntegration, NotesLeaveTheAudioAndTheSettingsAlone)
{
    auto withNotes = Open(), without = Open();
    for (PluginHost* h : {withNotes.get(), without.get()})
    {
        MoveSettings(*h);
        h->prepare(44100.0, 256);
    }
    const auto settings = StatefulValues(*withNotes);
    std::mt19937 random(5);
    auto notes = [&](int, int frames) {
        std::vector<MidiMessage> list;
        for (int i = 0, n = static_cast<int>(random() % 6); i < n; ++i)
        {
            MidiMessage m;
            m.offset = static_cast<int32_t>(random() % static_cast<uint32_t>(frames));
            const uint8_t channel = static_cast<uint8_t>(random() % 16);
            const uint8_t kind = (random() % 3 == 0) ? 0x80 : 0x90;  // note-on with velocity 0 included
            m.bytes[0] = static_cast<uint8_t>(kind | channel);
            m.bytes[1] = static_cast<uint8_t>(random() % 128);
            m.bytes[2] = static_cast<uint8_t>(random() % 128);
            list.push_back(m);
        }
        return list;
    };
    const auto input = Signal(8192);
    const auto a = RenderWithMidi(*withNotes, input, 256, notes);
    const auto b = RenderWithMidi(*without, input, 256, NoMidi);
    EXPECT_EQ(LargestDifference(a, b), 0.0);
    EXPECT_EQ(StatefulValues(*withNotes), settings);
}

// Controllers, channel pressure, pitch bend and programs are taken at any offset; audio goes on.
TEST_P(MidiIntegration, ControllersPitchBendAndProgramsAreTaken)
{
    auto host = Open();
    MoveSettings(*host);
    host->prepare(44100.0, 512);
    auto messages = [](int k, int frames) {
        std::vector<MidiMessage> list;
        for (int cc = 0; cc < 128; ++cc)
            list.push_back({(cc * 7 + k) % frames,
                            {static_cast<uint8_t>(0xB0 | (k % 16)), static_cast<uint8_t>(cc),
                             static_cast<uint8_t>((cc + k * 13) % 128)}});
        list.push_back({frames - 1, {0xE0, static_cast<uint8_t>(k % 128), static_cast<uint8_t>((k * 5) % 128)}});
        list.push_back({0, {0xD0, static_cast<uint8_t>(k % 128), 0}});
        list.push_back({frames / 2, {0xC0, static_cast<uint8_t>(k % 128), 0}});
        return list;
    };
    const auto output = RenderWithMidi(*host, Signal(8192), 512, messages);
    EXPECT_TRUE(AllFinite(output));

    if (auto* vst3 = dynamic_cast<KTestHost::Vst3Host*>(host.get()))
    {
        // The controllers travelled as changes of the parameters the plug-in's mapping names.
        KVst3::ParamID volume = 0, bend = 0;
        ASSERT_TRUE(vst3->midiControllerParameter(0, KVst3::kCtrlVolume, volume));
        ASSERT_TRUE(vst3->midiControllerParameter(0, KVst3::kPitchBend, bend));
        EXPECT_NE(volume, bend);
        host->queueMidi({3, {0xB0, KVst3::kCtrlVolume, 64}});
        host->queueMidi({5, {0xE0, 0x7F, 0x7F}});
        std::vector<float> l(16), r(16);
        const float* in[2] = {l.data(), r.data()};
        float* out[2] = {l.data(), r.data()};
        host->process(in, out, 16);
        bool sawVolume = false, sawBend = false;
        for (const auto& [id, value] : vst3->lastDeliveredChanges())
        {
            if (id == volume && std::fabs(value - 64.0 / 127.0) < 1e-9)
                sawVolume = true;
            if (id == bend && value == 1.0)
                sawBend = true;
        }
        EXPECT_TRUE(sawVolume);
        EXPECT_TRUE(sawBend);
    }

    // Still working: a new setting reaches the audio.
    auto reference = Open();
    for (PluginHost* h : {host.get(), reference.get()})
        for (const auto& p : h->parameters())
            if (p.stateful)
                h->setParameter(p.id, 0.5);
    reference->prepare(44100.0, 512);
    host->prepare(44100.0, 512);
    const auto input = Signal(2048);
    // A restarted instance is not bit-identical to a fresh one under VST 2.4 (rounding residue of
    // the resumed processing, about 5e-15, with or without MIDI); the settings must be the same.
    EXPECT_LT(
        LargestDifference(RenderWithMidi(*host, input, 512, NoMidi), RenderWithMidi(*reference, input, 512, NoMidi)),
        1e-9);
}

// Whatever the plug-in sends (the product sends no MIDI of its own yet) is short, well-formed MIDI
// inside the block it came with.
TEST_P(MidiIntegration, MidiSentOutIsWellFormed)
{
    auto host = Open();
    host->prepare(44100.0, 128);
    auto messages = [](int k, int frames) {
        return std::vector<MidiMessage>{{k % frames, {0x90, 60, 100}}, {(k * 3) % frames, {0xB0, 1, 64}}};
    };
    RenderWithMidi(*host, Signal(4096), 128, messages);
    const auto sent = host->receivedMidi();
    for (const MidiMessage& m : sent)
    {
        EXPECT_GE(m.bytes[0], 0x80);
        EXPECT_LT(m.bytes[1], 0x80);
        EXPECT_LT(m.bytes[2], 0x80);
        EXPECT_GE(m.offset, 0);
        EXPECT_LT(m.offset, 128);
    }
    RecordProperty("midiMessagesSent", static_cast<int>(sent.size()));
}

// Each announced latency is what the plug-in reports at that moment, and the last one is today's.
TEST_P(MidiIntegration, AnnouncedLatencyIsTheReportedOne)
{
    auto host = Open();
    for (double rate : {44100.0, 96000.0, 22050.0})
        for (int block : {64, 4096})
        {
            host->prepare(rate, block);
            std::vector<float> l(64), r(64);
            const float* in[2] = {l.data(), r.data()};
            float* out[2] = {l.data(), r.data()};
            host->process(in, out, 64);
        }
    const auto reports = host->latencyReports();
    for (int latency : reports)
        EXPECT_GE(latency, 0);
    if (!reports.empty())
    {
        EXPECT_EQ(reports.back(), host->latency());
    }
    RecordProperty("latencyAnnouncements", static_cast<int>(reports.size()));
    EXPECT_GE(host->latency(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothInterfaces, MidiIntegration, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3),
                         KindName);

}  // namespace
