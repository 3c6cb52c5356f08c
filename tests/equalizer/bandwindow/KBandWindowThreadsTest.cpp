// The band controls and other threads: a state loaded on a host thread while a user-interface
// handler holds the editor's windows and takes the plug-in lock finishes without waiting for the
// windows, and its refresh arrives posted; the editor's teardown leaves no band control behind.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/KLock.h"
#include "equalizer/bandwindow/KBandWindowFixture.h"
#include "io/KXMLItem.h"

namespace
{

class BandWindowThreads : public KTestBandWindow::Fixture
{
};

TEST_F(BandWindowThreads, StateLoadOnAHostThreadNeverWaitsForTheEditorsWindows)
{
    KControl* list = MakeList();
    Equalizer().ShowBandWindow(2, true);
    Pump();
    ASSERT_NE(Current(), nullptr);
    KControlValue* rowFrequency = ValueControl(list, "freq6");
    KControlValue* windowGain = ValueControl(Current(), "Gain");
    ASSERT_NE(rowFrequency, nullptr);
    ASSERT_NE(windowGain, nullptr);

    Equalizer().EditBand(5, [](KEqualizerBand& b) { b.logFrequency = 2.5; });
    Equalizer().EditBand(2, [](KEqualizerBand& b) { b.gainDb = -9.0; });
    KXMLItem state(KString("Effect"));
    effect->SaveSettings(&state);
    Equalizer().EditBand(5, [](KEqualizerBand& b) { b.logFrequency = 4.0; });
    Equalizer().EditBand(2, [](KEqualizerBand& b) { b.gainDb = 3.0; });
    Equalizer().RefreshAllBands();
    Pump();
    const KString rowBefore = rowFrequency->GetContent().GetText();
    const KString windowBefore = windowGain->GetContent().GetText();

    constexpr int Loads = 200;
    std::atomic<int> loads{0};
    bool finished = false;
    std::thread hostThread;
    {
        // A user-interface handler: the editor's windows held, then the plug-in lock taken again
        // and again while the host loads states on its own thread.
        KControl::TreeLock display(TheWindow(), KControl::TreeLockExclusive);
        KControl::TreeLock bandList(listWindow, KControl::TreeLockExclusive);
        KControl::TreeLock bandWindow(Current(), KControl::TreeLockExclusive);
        hostThread = std::thread([&] {
            for (int i = 0; i < Loads; ++i)
            {
                effect->LoadSettings(&state);
                loads.fetch_add(1);
            }
        });
        // A watchdog, not a measurement: a load that waits for these windows never finishes
        // while they are held, and the test fails instead of hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (loads.load() < Loads && std::chrono::steady_clock::now() < deadline)
        {
            if (effect->GetLock().Lock(0) == 0)
                effect->GetLock().Unlock();
            std::this_thread::yield();
        }
        finished = loads.load() == Loads;
    }
    // The windows are free again, so a load that waited for them ends too.
    hostThread.join();
    EXPECT_TRUE(finished) << "a state load waited for the editor's windows (" << loads.load() << " of " << Loads
                          << " done while they were held)";
    EXPECT_EQ(Band(5).logFrequency, 2.5);
    EXPECT_EQ(Band(2).gainDb, -9.0);
    // Nothing was touched from the host thread: the refresh is posted, once.
    EXPECT_EQ(rowFrequency->GetContent().GetText(), rowBefore);
    EXPECT_EQ(windowGain->GetContent().GetText(), windowBefore);
    Pump();
    EXPECT_NE(rowFrequency->GetContent().GetText(), rowBefore);
    EXPECT_NE(windowGain->GetContent().GetText(), windowBefore);
    EXPECT_EQ(headless->GetThreadViolations(), 0);
}

TEST_F(BandWindowThreads, DestroyingTheEditorReleasesEveryBandControl)
{
    MakeList();
    Equalizer().ShowBandWindow(3, false);
    Pump();
    ASSERT_NE(Current(), nullptr);
    ASSERT_EQ(BandWindowCount(), 1);

    effect->DestroyEditor(nullptr);
    KEqualizerBandEditor& bands = Editor();
    EXPECT_EQ(bands.currentBandWindow, nullptr);
    EXPECT_EQ(bands.ownedBandWindow, nullptr);
    EXPECT_EQ(bands.editorRoot, nullptr);
    EXPECT_EQ(BandWindowCount(), 0);
    for (int32_t i = 0; i < KEqualizerBandCount; ++i)
    {
        EXPECT_TRUE(bands.bandControls[i].empty()) << i;
        EXPECT_TRUE(bands.bandGainControls[i].empty()) << i;
        EXPECT_EQ(bands.bandEnableButton[i], nullptr) << i;
        EXPECT_EQ(bands.bandTypeButton[i], nullptr) << i;
        EXPECT_EQ(bands.bandQControl[i], nullptr) << i;
    }

    // The editor's controls go; every refresh road afterwards touches none of them.
    delete listWindow;
    listWindow = nullptr;
    auto& adapter = effect->processorPlugin.bandAdapter;
    adapter.SetValue(BandParameter(1, 2) - adapter.GetFirstIndex(), 0.75, false);
    adapter.UpdateEditor();
    Equalizer().RefreshAllBands();
    effect->PostBandRefresh();
    Pump();
    EXPECT_EQ(Band(1).gainDb, 12.0);
}

}  // namespace
