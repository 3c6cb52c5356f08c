// A host's two threads on one KOrvanta instance at once, for 30 seconds per interface
// (KORVANTA_STRESS_SECONDS): the audio thread processes stereo blocks of varying length while the
// host's other thread sets values (every kind of parameter; through VST3 the bypass and the MIDI
// entries too), reads them and their texts back, saves the state and restores states in each of
// the three modes. Built under ThreadSanitizer and AddressSanitizer too: a report, a deadlock (no progress
// for 20 seconds) or a sample that is not finite fails it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestHome.h"
#include "platform/vst3/MemoryStream.h"
#include "testhost/KTestHostVST2.h"
#include "testhost/KTestHostVST3.h"

namespace
{

using namespace KVst3;

double Seconds()
{
    const char* text = std::getenv("KORVANTA_STRESS_SECONDS");
    const double s = text != nullptr ? std::atof(text) : 30.0;
    return s > 0.0 ? s : 30.0;
}

// A plain state document in one of the modes, with a few bands on.
std::vector<uint8_t> StateInMode(int mode)
{
    static const char* const modes[3] = {"Normal", "Linear-phase", "Linear-phase FFT based"};
    std::string text = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><settings parametermodeEnum=\"") +
                       modes[mode] + "\" PresetIndex=\"0\"><Graph>";
    for (int b = 0; b < 8; ++b)
        text += "<point enabled=\"" + std::to_string(b % 3 == 0 ? 1 : 0) + "\" q=\"0.9\" type=\"Peak\" x=\"" +
                std::to_string(1.7 + 0.35 * b) + "\" y=\"" + std::to_string(b % 2 == 0 ? 4.5 : -3.0) + "\"/>";
    text += "</Graph></settings>";
    return std::vector<uint8_t>(text.begin(), text.end());
}

class HostThreads : public KTestHome::Suite
{
};

// Runs the host's audio thread (beforeBlock with the block's number, then a block through process)
// beside its other thread (one call of other per round, with the round's number) until the time is
// up; fails on a deadlock, on samples that are not finite or when either thread made no headway.
template <class Host, class BeforeBlock, class Other>
void RunHostThreads(Host& host, int maxBlock, BeforeBlock&& beforeBlock, Other&& other)
{
    const int MaxBlock = maxBlock;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds());
    std::atomic<bool> stop{false};
    std::atomic<int64_t> blocks{0}, calls{0};
    std::atomic<int64_t> nonFinite{0};

    std::thread audio([&] {
        std::mt19937 random(1);
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
        std::uniform_int_distribution<int> length(1, MaxBlock);
        std::vector<float> in[2], out[2];
        for (int c = 0; c < 2; ++c)
        {
            in[c].resize(MaxBlock);
            out[c].resize(MaxBlock);
        }
        while (!stop.load())
        {
            const int n = length(random);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    in[c][static_cast<size_t>(i)] = noise(random);
            beforeBlock(blocks.load());
            const float* ins[2] = {in[0].data(), in[1].data()};
            float* outs[2] = {out[0].data(), out[1].data()};
            host.process(ins, outs, n);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    if (!std::isfinite(out[c][static_cast<size_t>(i)]))
                        nonFinite.fetch_add(1);
            blocks.fetch_add(1);
        }
    });

    std::thread calling([&] {
        for (int64_t k = 0; !stop.load(); ++k)
        {
            other(k);
            calls.fetch_add(1);
        }
    });

    // A deadlock stops both counters; it cannot be joined, so the run ends here.
    int64_t lastBlocks = -1, lastCalls = -1;
    auto lastProgress = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const int64_t b = blocks.load(), c = calls.load();
        const auto now = std::chrono::steady_clock::now();
        if (b != lastBlocks && c != lastCalls)
            lastProgress = now;
        else if (now - lastProgress > std::chrono::seconds(20))
        {
            std::fprintf(stderr, "no progress for 20 s: %lld blocks, %lld calls (a deadlock)\n",
                         static_cast<long long>(b), static_cast<long long>(c));
            std::fflush(stderr);
            std::_Exit(1);
        }
        lastBlocks = b;
        lastCalls = c;
    }
    stop.store(true);
    audio.join();
    calling.join();

    EXPECT_EQ(nonFinite.load(), 0);
    EXPECT_GT(blocks.load(), 100);
    EXPECT_GT(calls.load(), 100);
    std::printf("%lld blocks, %lld host calls\n", static_cast<long long>(blocks.load()),
                static_cast<long long>(calls.load()));
}

TEST_F(HostThreads, ControllerStateAndTextsWhileTheAudioThreadProcesses)
{
    KTestHost::Vst3Host host(KORVANTA_PLUGIN);
    constexpr int MaxBlock = 1024;
    host.prepare(48000.0, MaxBlock);
    IEditController* controller = host.getController();
    IComponent* component = host.getComponent();
    ASSERT_NE(controller, nullptr);
    std::vector<ParamID> ids;
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
        ids.push_back(info.id);
    }
    ASSERT_GT(ids.size(), 100u);

    std::mt19937 random(2);
    std::uniform_int_distribution<size_t> pick(0, ids.size() - 1);
    std::uniform_real_distribution<double> value(0.0, 1.0);
    String128 text{};
    RunHostThreads(
        host, MaxBlock, [](int64_t) {},
        [&](int64_t k) {
            const ParamID id = ids[pick(random)];
            const double v = value(random);
            controller->setParamNormalized(id, v);
            controller->getParamNormalized(id);
            controller->getParamStringByValue(id, value(random), text);
            if (k % 50 == 0)
            {
                IPtr<MemoryStream> saved = IPtr<MemoryStream>::adopt(new MemoryStream());
                component->getState(saved.get());
            }
            if (k % 400 == 0)
            {
                const std::vector<uint8_t> state = StateInMode(static_cast<int>((k / 400) % 3));
                IPtr<MemoryStream> stream = IPtr<MemoryStream>::adopt(new MemoryStream(state.data(), state.size()));
                component->setState(stream.get());
                IPtr<MemoryStream> again = IPtr<MemoryStream>::adopt(new MemoryStream(state.data(), state.size()));
                controller->setComponentState(again.get());
            }
        });
}

TEST_F(HostThreads, ParametersTextsAndChunksWhileTheAudioThreadProcessesThroughVST2)
{
    KTestHost::Vst2Host host(KORVANTA_PLUGIN);
    constexpr int MaxBlock = 1024;
    host.prepare(48000.0, MaxBlock);
    KVst2::AEffect* effect = host.getEffect();
    ASSERT_GT(effect->numParams, 100);
    std::mt19937 random(3);
    std::uniform_int_distribution<int> pick(0, effect->numParams - 1);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    char text[256] = {};
    // Hosts play automation from their audio thread too, before the block it belongs to.
    std::mt19937 automation(4);
    const auto automate = [&](int64_t block) {
        if (block % 4 == 0)
            effect->setParameter(effect, static_cast<int>(automation() % effect->numParams),
                                 static_cast<float>(automation() % 1000) / 999.0f);
    };
    RunHostThreads(host, MaxBlock, automate, [&](int64_t k) {
        const int index = pick(random);
        effect->setParameter(effect, index, value(random));
        effect->getParameter(effect, index);
        host.dispatch(KVst2::effGetParamDisplay, index, 0, text);
        if (k % 50 == 0)
            host.saveState();
        if (k % 400 == 0)
            host.loadState(StateInMode(static_cast<int>((k / 400) % 3)));
    });
}

}  // namespace
