// The band controls while a host thread changes the bands: the list and the band window paint
// again and again while states load and parameters are set on another thread, and a band drag on
// the display goes on while states load. The controls show copies that only the user-interface
// thread writes, so nothing here races (the thread sanitizer build runs this program), no window
// is touched from the host thread, and the bands shown after the posted refresh are the loaded ones.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "equalizer/bandwindow/KBandWindowFixture.h"
#include "io/KXMLItem.h"

namespace
{
using KTestEqualizerDisplay::HostEdit;

class BandControlsRace : public KTestBandWindow::Fixture
{
protected:
    // Two states whose bands differ in every field the list shows: band 5 (row 6) at 2.5 or 4.0
    // log Hz, band 2 (row 3) at -9 or +3 dB.
    void MakeStates()
    {
        Equalizer().EditBand(5, [](KEqualizerBand& b) {
            b.logFrequency = 2.5;
            b.q = 0.2;
        });
        Equalizer().EditBand(2, [](KEqualizerBand& b) {
            b.gainDb = -9.0;
            b.harmonicsDepth = 0.5;
        });
        effect->SaveSettings(&stateA);
        Equalizer().EditBand(5, [](KEqualizerBand& b) {
            b.logFrequency = 4.0;
            b.q = 0.8;
        });
        Equalizer().EditBand(2, [](KEqualizerBand& b) {
            b.gainDb = 3.0;
            b.harmonicsDepth = -0.5;
        });
        effect->SaveSettings(&stateB);
        Equalizer().RefreshAllBands();
        Pump();
    }
    // Runs body on a host thread while the user-interface thread keeps pumping and running tick;
    // false when the host thread did not end within the watchdog's time (a deadlock).
    template <class Body, class Tick>
    bool WhileHostRuns(Body body, Tick tick)
    {
        std::atomic<bool> done{false};
        std::thread hostThread([&] {
            body();
            done.store(true);
        });
        // A watchdog, not a measurement.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done.load() && std::chrono::steady_clock::now() < deadline)
        {
            tick();
            Pump();
        }
        const bool finished = done.load();
        if (!finished)
        {
            // Let a waiting host thread go before joining it: drop the editor's windows.
            Equalizer().ReleaseBandEditorReferences();
        }
        hostThread.join();
        return finished;
    }
    std::string Text(KControl* root, const char* id)
    {
        KControlValue* control = ValueControl(root, id);
        EXPECT_NE(control, nullptr) << id;
        return control != nullptr ? control->GetContent().GetText().ToUTF8() : std::string();
    }

    KXMLItem stateA{KString("Effect")}, stateB{KString("Effect")};
};

TEST_F(BandControlsRace, ListAndWindowRepaintWhileAHostThreadLoadsStatesAndSetsParameters)
{
    KControl* list = MakeList();
    MakeStates();
    Equalizer().ShowBandWindow(2, false);
    Pump();
    ASSERT_NE(Current(), nullptr);
    auto& adapter = effect->processorPlugin.bandAdapter;
    const int32_t gainOf7 = BandParameter(6, 2) - adapter.GetFirstIndex();
    const int32_t qOf3 = BandParameter(2, 3) - adapter.GetFirstIndex();

    constexpr int Rounds = 300;
    const bool finished = WhileHostRuns(
        [&] {
            for (int i = 0; i < Rounds; ++i)
            {
                effect->LoadSettings(i % 2 == 0 ? &stateA : &stateB);
                // A host's automation of a listed band and of the band in the window.
                adapter.SetValue(gainOf7, (i % 7) / 6.0, false);
                adapter.SetValue(qOf3, (i % 5) / 4.0, false);
            }
            effect->LoadSettings(&stateA);
            adapter.SetValue(gainOf7, 1.0, false);
        },
        [&] {
            // The editor's tick, then every band control painted again.
            adapter.UpdateEditor();
            listWindow->Invalidate();
            Current()->Invalidate();
        });
    ASSERT_TRUE(finished) << "a state load or parameter change waited for the editor";
    Pump();
    adapter.UpdateEditor();
    Pump();
    EXPECT_EQ(Band(5).logFrequency, 2.5);
    EXPECT_EQ(Band(6).gainDb, 24.0);
    // What the posted refresh left is what a refresh now shows: the loaded and automated bands.
    const std::string rowFrequency = Text(list, "freq6"), rowGain = Text(list, "gain7"),
                      windowGain = Text(Current(), "Gain"), windowQ = Text(Current(), "Q");
    Equalizer().RefreshAllBands();
    Pump();
    EXPECT_EQ(Text(list, "freq6"), rowFrequency);
    EXPECT_EQ(Text(list, "gain7"), rowGain);
    EXPECT_EQ(Text(Current(), "Gain"), windowGain);
    EXPECT_EQ(Text(Current(), "Q"), windowQ);
    EXPECT_EQ(Text(Current(), "Gain"), Text(list, "gain3"));
    EXPECT_EQ(headless->GetThreadViolations(), 0);
}

TEST_F(BandControlsRace, StatesLoadedDuringADragNeitherWaitNorTouchTheControls)
{
    KControl* list = MakeList();
    // Below the display, so that the pointer reaches the band points.
    system->SetBounds(listWindow, KRect{0, 400, ListWidth - 1, 400 + ListHeight - 1});
    Pump();
    MakeStates();
    DisableAllBands();
    PlaceBand(4, 3.0, 0.0);
    Pump();
    const std::string shownBefore = Text(list, "freq6");
    host.log.clear();

    const KPoint start = BandPixel(4);
    Press(start);
    int step = 0;
    constexpr int Loads = 1000;
    const bool finished = WhileHostRuns(
        [&] {
            for (int i = 0; i < Loads; ++i)
                effect->LoadSettings(&stateA);
        },
        [&] {
            // The drag goes on: the point follows the pointer while the states load.
            ++step;
            Move(start.x + (step % 40) - 20, start.y + (step % 30) - 15);
        });
    Release();
    Pump();
    ASSERT_TRUE(finished) << "a state load waited for the drag";
    EXPECT_EQ(headless->GetThreadViolations(), 0);
    // The loaded band 5, shown after the posted refresh.
    EXPECT_EQ(Band(5).logFrequency, 2.5);
    const std::string shownAfter = Text(list, "freq6");
    EXPECT_NE(shownAfter, shownBefore);
    Equalizer().RefreshAllBands();
    Pump();
    EXPECT_EQ(Text(list, "freq6"), shownAfter);
    // Still one gesture over the dragged band's parameters only.
    int32_t begins = 0, ends = 0;
    for (const HostEdit& e : host.log)
    {
        if (e.kind == HostEdit::Begin || e.kind == HostEdit::End)
        {
            EXPECT_GE(e.index, BandParameter(4, 0)) << e.index;
            EXPECT_LE(e.index, BandParameter(4, 6)) << e.index;
            (e.kind == HostEdit::Begin ? begins : ends) += 1;
        }
    }
    EXPECT_EQ(begins, KBandParameters::FieldCount);
    EXPECT_EQ(ends, KBandParameters::FieldCount);
}

}  // namespace
