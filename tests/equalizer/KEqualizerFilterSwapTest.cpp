#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "equalizer/KEqualizerProcessor.h"

namespace
{

using P = KEqualizerProcessor8;
using Band = KEqualizerBase::Band;

double Fold(double gainDb, double wet) { return 20.0 * std::log10(std::pow(10.0, gainDb / 20.0) * wet + (1.0 - wet)); }

void EightPeaks(P& p)
{
    for (int i = 0; i < 8; ++i)
        p.EditBand(i, [i](Band& b) {
            b.enabled = true;
            b.type = 0;
            b.gainDb = 6.0;
            b.logFrequency = 2.0 + 0.25 * i;
        });
}

double FirstGain(P& p)
{
    KScopedLock guard(p.GetLock());
    return p.GetActiveSet().sectionCount ? p.GetActiveSet().sections[0].gainDb : NAN;
}

// True when the set is one design of the inputs the writers alternate
// between: in "Normal" every band folded with one ratio, in the FFT mode the
// bands unfolded and the gain table made from exactly these sections.
bool IsWhole(const KEqualizerFilterSet& s)
{
    if (s.generation == 0)
        return s.sectionCount == 0;
    if (s.sectionCount != 8)
        return false;
    const double g0 = s.sections[0].gainDb;
    for (int j = 1; j < 8; ++j)
        if (s.sections[j].gainDb != g0)
            return false;
    if (s.mode == KEqualizerModeNormal)
        return s.wet == 1.0f && (std::fabs(g0 - 6.0) < 1e-9 || std::fabs(g0 - Fold(6.0, 0.5)) < 1e-9);
    if (s.mode != KEqualizerModeLinearPhaseFFT || std::fabs(g0 - 6.0) > 1e-9 || !s.hasGainTable)
        return false;
    if (s.wet != 1.0f && s.wet != 0.5f)
        return false;
    for (int bin : {0, 700, 2000, 9000})
    {
        const double h = s.Response(bin * s.sampleRate / KEqualizerFilterSet::FFTSize);
        if (std::fabs(s.gainTable[2 * bin] - h) > 1e-5 * h)
            return false;
    }
    return true;
}

}  // namespace

TEST(KEqualizerFilterSwap, ReadersSeeOnlyWholeSets)
{
    P p;
    p.sampleRate = 48000.0;
    p.mode = KEqualizerModeNormal;
    EightPeaks(p);

    std::atomic<bool> stop{false};
    std::atomic<int> broken{0}, reads{0}, backwards{0};
    // The audio thread: reads the active set under the plug-in lock.
    std::thread reader([&] {
        uint64_t last = 0;
        while (!stop.load())
        {
            KScopedLock guard(p.GetLock());
            const KEqualizerFilterSet& s = p.GetActiveSet();
            if (!IsWhole(s))
                ++broken;
            if (s.generation < last)
                ++backwards;
            last = s.generation;
            ++reads;
        }
    });
    // Two designers that do not hold the plug-in lock (editor, automation) ...
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < 40; ++i)
            {
                p.wet = (i + w) % 2 ? 0.5f : 1.0f;
                p.RecomputeFilters();
            }
        });
    // ... and one that redesigns while holding it, as a parameter update does.
    writers.emplace_back([&] {
        for (int i = 0; i < 40; ++i)
        {
            KScopedLock guard(p.GetLock());
            p.mode = i % 2 ? KEqualizerModeLinearPhaseFFT : KEqualizerModeNormal;
            p.RecomputeFilters();
        }
    });
    for (auto& t : writers)
        t.join();
    while (reads.load() == 0)
        std::this_thread::yield();
    stop = true;
    reader.join();
    EXPECT_EQ(broken.load(), 0);
    EXPECT_EQ(backwards.load(), 0);

    // After the storm the newest inputs are what is installed.
    p.mode = KEqualizerModeNormal;
    p.wet = 0.5f;
    p.RecomputeFilters();
    EXPECT_NEAR(FirstGain(p), Fold(6.0, 0.5), 1e-12);
}

TEST(KEqualizerFilterSwap, TheNewestWaitingDesignIsInstalled)
{
    P p;
    p.sampleRate = 48000.0;
    p.mode = KEqualizerModeNormal;
    EightPeaks(p);
    p.wet = 1.0f;
    p.DesignFilters();
    p.wet = 0.5f;
    p.DesignFilters();                      // replaces the one still waiting
    EXPECT_TRUE(std::isnan(FirstGain(p)));  // nothing installed yet
    p.InstallFilters();
    EXPECT_NEAR(FirstGain(p), Fold(6.0, 0.5), 1e-12);
    p.InstallFilters();  // nothing waiting: no change
    EXPECT_NEAR(FirstGain(p), Fold(6.0, 0.5), 1e-12);
    p.wet = 1.0f;
    p.DesignFilters();
    p.InstallFilters();
    EXPECT_NEAR(FirstGain(p), 6.0, 1e-12);
}

TEST(KEqualizerFilterSwap, DesigningNeedsNoPluginLock)
{
    P p;
    p.sampleRate = 48000.0;
    p.mode = KEqualizerModeLinearPhaseFFT;
    EightPeaks(p);
    KLock pluginLock;
    p.SetLock(&pluginLock);
    {
        // While the audio thread holds the lock, another thread designs a
        // whole set; only the swap waits for the lock.
        KScopedLock audio(pluginLock);
        std::thread designer([&] { p.DesignFilters(); });
        designer.join();
        EXPECT_EQ(p.GetActiveSet().sectionCount, 0);
    }
    p.InstallFilters();
    KScopedLock guard(p.GetLock());
    EXPECT_EQ(p.GetActiveSet().sectionCount, 8);
    EXPECT_TRUE(p.GetActiveSet().hasGainTable);
}
