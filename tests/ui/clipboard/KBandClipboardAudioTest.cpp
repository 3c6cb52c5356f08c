// Bands pasted while the equalizer plays on another thread, damaged and hostile ones among them:
// every block comes out whole (no value that is not a number), every filter design the blocks play
// is made from a whole band (never the frequency of one paste with the gain of another), no reader
// of the band sees half of one, and every thread takes the plug-in's locks in their order
// (settings, editor, processing).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/KEventProcessor.h"
#include "core/KException.h"
#include "core/KLock.h"
#include "equalizer/KEqualizerAudioEffectPlugin.h"
#include "equalizer/KEqualizerBandClipboard.h"
#include "io/KClipboard.h"
#include "platform/os/KOSClipboard.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KControl.h"

namespace
{

using Effect = KEqualizerAudioEffectPlugin;

constexpr int32_t Frames = 64;
constexpr int32_t Pastes = 300;
constexpr int32_t PastedBand = 3;

// A lock of the plug-in that checks the order: a thread that holds a lock of a later rank and then
// takes one of an earlier rank is counted.
class OrderedLock : public KSynchronizer
{
public:
    OrderedLock(int rank, std::atomic<int>& violations) : rank(rank), violations(violations) {}
    int32_t Lock(int32_t timeoutMs) override
    {
        const int32_t result = inner.Lock(timeoutMs);
        if (result == 0)
        {
            for (int held : Held())
                if (held > rank)
                    violations.fetch_add(1);
            Held().push_back(rank);
        }
        return result;
    }
    void Unlock() override
    {
        std::vector<int>& held = Held();
        const auto last = std::find(held.rbegin(), held.rend(), rank);
        if (last != held.rend())
            held.erase(std::next(last).base());
        inner.Unlock();
    }

private:
    static std::vector<int>& Held()
    {
        thread_local std::vector<int> held;
        return held;
    }
    KLock inner;
    int rank;
    std::atomic<int>& violations;
};

intptr_t QuietHost(void*, int32_t, KPluginCallArgs*) { return 0; }

// The two bands the pastes alternate between, and their XML as another program might offer it.
struct PastedValues
{
    double logFrequency;
    double gainDb;
    const char* xml;
};
const PastedValues Pasted[2] = {
    {2.3, 6.0, "<EqBand x=\"2.3\" y=\"6\" q=\"2\" type=\"Peak\"/>"},
    {3.3, -6.0, "<EqBand x=\"3.3\" y=\"-6\" q=\"0.7\" type=\"Peak\"/>"},
};

// Which of the two pastes the band is; -1 for anything else (half of one, half of the other).
int WhichPaste(double logFrequency, double gainDb)
{
    for (int i = 0; i < 2; ++i)
        if (std::fabs(logFrequency - Pasted[i].logFrequency) < 1e-9 && std::fabs(gainDb - Pasted[i].gainDb) < 1e-9)
            return i;
    return -1;
}

// The equalizer as a host plays it, with the band window's clipboard over band 3 and the plug-in's
// three locks ranked as the plug-in takes them.
class BandClipboardAudio : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousClipboard = KOS::SetClipboardBackend(&clipboard);
        KPluginCallArgs args;
        args.SetValue(1, reinterpret_cast<intptr_t>(&QuietHost));
        effect = reinterpret_cast<Effect*>(KEqualizerAudioEffectInterface(nullptr, KPlugin::OpSetHost, &args));
        ASSERT_NE(effect, nullptr);
        effect->SetParameterLock(&processing);
        double rate = 44100.0;
        {
            KScopedLock hold(processing);
            Call(KAudioEffectPlugin::OpSetBlockSizeAndRate, 2, reinterpret_cast<intptr_t>(&rate));
        }
        effect->descriptors[KEqualizerParameterMode].enumValue.current = KEqualizerModeNormal;
        Call(KPlugin::OpParameterChanged, KEqualizerParameterMode);
        KEqualizerBase& equalizer = Equalizer();
        for (int32_t b = 0; b < KEqualizerBandCount; ++b)
            equalizer.EditBand(b, [](KEqualizerBand& band) { band.enabled = false; });
        equalizer.EditBand(PastedBand, [](KEqualizerBand& band) {
            band.enabled = true;
            band.type = KAudioFilters::Peak;
            band.logFrequency = Pasted[0].logFrequency;
            band.gainDb = Pasted[0].gainDb;
        });
        equalizer.UpdateGlobalFilters();

        // The band window: its root's tree lock, its manager over the band with the plug-in's locks.
        window = std::make_unique<KControl>(nullptr, KString("band"));
        window->CreateTreeLock();
        bandClipboard = std::make_unique<KEqualizerBandClipboard>(equalizer, PastedBand,
                                                                  KEqualizerBandLocks{&settings, &editor, &processing});
        bandClipboard->AddCaptionButtons(window.get());
    }

    void TearDown() override
    {
        StopThreads();
        bandClipboard.reset();
        window.reset();
        if (effect != nullptr)
            Call(KPlugin::OpDelete);
        KOS::SetClipboardBackend(previousClipboard);
    }

    intptr_t Call(int32_t operation, intptr_t v0 = 0, intptr_t v1 = 0, intptr_t v2 = 0)
    {
        KPluginCallArgs a;
        a.SetValue(0, v0);
        a.SetValue(1, v1);
        a.SetValue(2, v2);
        a.SetValue(3, 0);
        return KEqualizerAudioEffectInterface(effect, operation, &a);
    }

    KEqualizerBase& Equalizer() { return effect->processorPlugin; }

    // The host's audio thread, as the plug-in's block processing runs: only tries the settings lock
    // (a block that finds it taken is skipped), then waits for the processing lock. afterBlock runs
    // under the processing lock after each block.
    void StartAudio(std::function<void()> afterBlock = {})
    {
        threads.emplace_back([this, afterBlock] {
            std::vector<float> in(Frames), out[2] = {std::vector<float>(Frames), std::vector<float>(Frames)};
            for (int i = 0; i < Frames; ++i)
                in[i] = float(0.25 * std::sin(0.07 * i));
            while (!stop.load())
            {
                if (settings.Lock(0) != 0)
                {
                    skipped.fetch_add(1);
                    continue;
                }
                {
                    KScopedLock hold(processing);
                    float* inputs[2] = {in.data(), in.data()};
                    float* outputs[2] = {out[0].data(), out[1].data()};
                    Call(KAudioEffectPlugin::OpProcess, reinterpret_cast<intptr_t>(inputs),
                         reinterpret_cast<intptr_t>(outputs), Frames);
                    if (afterBlock)
                        afterBlock();
                }
                settings.Unlock();
                for (const auto& channel : out)
                    for (float v : channel)
                        if (!std::isfinite(v))
                            notNumbers.fetch_add(1);
                processed.fetch_add(1);
            }
        });
    }

    void StartThread(std::function<void()> turn)
    {
        threads.emplace_back([this, turn] {
            while (!stop.load())
                turn();
        });
    }

    void StopThreads()
    {
        stop = true;
        for (std::thread& thread : threads)
            thread.join();
        threads.clear();
    }

    // Another program's bytes under "EqBand", pasted by the window's caption button; the change
    // handler's redesign is then delivered.
    bool Paste(const std::string& xml)
    {
        KClipboardPutData(KRegisterClipboardFormat(KString("EqBand")),
                          KByteBufferRef::Copy(xml.data(), int32_t(xml.size())));
        const bool ran = KCaptionButton::Run(window.get(), KString("paste"));
        KGetEventProcessor()->ProcessEvents();
        return ran;
    }

    void WaitForBlocksAfter(int count)
    {
        while (processed.load() <= count)
            std::this_thread::yield();
    }

    KOS::InProcessClipboard clipboard;
    KOS::ClipboardBackend* previousClipboard = nullptr;
    std::atomic<int> violations{0};
    OrderedLock settings{0, violations}, editor{1, violations}, processing{2, violations};
    Effect* effect = nullptr;
    std::unique_ptr<KControl> window;
    std::unique_ptr<KEqualizerBandClipboard> bandClipboard;
    std::atomic<bool> stop{false};
    std::atomic<int> processed{0}, skipped{0}, notNumbers{0};
    std::vector<std::thread> threads;
};

}  // namespace

TEST_F(BandClipboardAudio, PastesWhileBlocksPlayKeepEveryBlockWhole)
{
    std::atomic<int> tornDesigns{0}, tornBands{0}, bandReads{0};
    StartAudio([&] {
        const KEqualizerFilterSet& set = effect->processorPlugin.GetActiveSet();
        for (int32_t s = 0; s < set.sectionCount; ++s)
            if (WhichPaste(std::log10(set.sections[s].frequency), set.sections[s].gainDb) < 0)
                tornDesigns.fetch_add(1);
    });
    // A reader of the band (the band graph's painting, a state save).
    StartThread([&] {
        const KEqualizerBand band = Equalizer().GetBand(PastedBand);
        if (WhichPaste(band.logFrequency, band.gainDb) < 0)
            tornBands.fetch_add(1);
        bandReads.fetch_add(1);
    });
    // A host saving the state now and then, in the plug-in's order.
    StartThread([&] {
        KScopedLock s(settings);
        KScopedLock e(editor);
        KXMLItem state(KString("settings"));
        effect->SaveSettings(&state);
    });

    while (processed.load() == 0 || bandReads.load() == 0)
        std::this_thread::yield();
    const int processedBefore = processed.load();
    for (int i = 0; i < Pastes; ++i)
        ASSERT_TRUE(Paste(Pasted[(i + 1) % 2].xml));
    // Blocks went on while the bands were pasted.
    WaitForBlocksAfter(processedBefore);
    StopThreads();

    EXPECT_EQ(notNumbers.load(), 0);
    EXPECT_EQ(tornDesigns.load(), 0);
    EXPECT_EQ(tornBands.load(), 0);
    EXPECT_EQ(violations.load(), 0) << "a lock taken out of order";

    // The last paste is the band, and the design the blocks play.
    const PastedValues& last = Pasted[Pastes % 2];
    const KEqualizerBand band = Equalizer().GetBand(PastedBand);
    EXPECT_EQ(WhichPaste(band.logFrequency, band.gainDb), Pastes % 2);
    {
        KScopedLock hold(processing);
        const KEqualizerFilterSet& set = effect->processorPlugin.GetActiveSet();
        ASSERT_EQ(set.sectionCount, 1);
        EXPECT_NEAR(std::log10(set.sections[0].frequency), last.logFrequency, 1e-9);
        EXPECT_NEAR(set.sections[0].gainDb, last.gainDb, 1e-9);
    }
}

// Damaged and hostile band texts pasted while the blocks play: whatever a paste makes of the band
// (refused, clamped), every block stays finite and the band stays one the filters can design.
TEST_F(BandClipboardAudio, FuzzedPastesWhileBlocksPlayKeepEveryBlockFinite)
{
    const std::vector<std::string> hostile = {
        "<EqBand x=\"nan\" y=\"nan\" q=\"nan\" type=\"Peak\"/>",
        "<EqBand x=\"inf\" y=\"-inf\" q=\"inf\" type=\"Low-pass\" Order=\"1e9\"/>",
        "<EqBand x=\"1e308\" y=\"1e308\" q=\"1e-308\" type=\"High-shelf\"/>",
        "<EqBand x=\"-5\" y=\"-1e300\" q=\"0\" type=\"Notch\" Order=\"-3\"/>",
        "<EqBand x=\"2.3\" y=\"6\" q=\"2\" type=\"NoSuchType\"/>",
        "<EqBand x=\"0x10\" y=\"6dB\" q=\"\" type=\"\"/>",
        "<EqBand><EqBand><EqBand x=\"2\"/></EqBand></EqBand>",
        "<EqBand x=\"2.3\"",
        "",
    };
    StartAudio();
    while (processed.load() == 0)
        std::this_thread::yield();
    std::mt19937 rng(20261230);
    const char alphabet[] = "<>/=\" -+.eE0123456789xyqnaiINF";
    for (int round = 0; round < 400; ++round)
    {
        std::string data = round < int(hostile.size()) ? hostile[size_t(round)] : Pasted[round % 2].xml;
        if (round >= int(hostile.size()))
            for (int e = 1 + int(rng() % 6); e > 0 && !data.empty(); --e)
            {
                const size_t at = rng() % data.size();
                if (rng() % 2 == 0)
                    data[at] = alphabet[rng() % (sizeof alphabet - 1)];
                else
                    data.erase(at, 1 + rng() % 4);
            }
        const int before = processed.load();
        try
        {
            Paste(data);
        }
        catch (const KException&)
        {
            // Refused: the band window shows the message, the band is as it was.
        }
        const KEqualizerBand band = Equalizer().GetBand(PastedBand);
        ASSERT_TRUE(std::isfinite(band.logFrequency) && std::isfinite(band.gainDb) && std::isfinite(band.q)) << data;
        // Every design that comes of a paste is played by at least one block before the next.
        WaitForBlocksAfter(before + 1);
        ASSERT_EQ(notNumbers.load(), 0) << data;
    }
    StopThreads();
    EXPECT_EQ(violations.load(), 0) << "a lock taken out of order";
}
