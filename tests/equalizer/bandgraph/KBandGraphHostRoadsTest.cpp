// A band drag on the equalizer display as a VST 2.4 host and a VST3 host hear it: the product
// host built as both roads build it, wrapped in the real adapters with recording host callbacks.
// Each drag is one gesture (begin at the press, end at the release) over that band's parameters
// only, with every value in between.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/KTestEqualizerDisplay.h"
#include "platform/vst2/KVST2Abi.h"
#include "plugin/vst2/KAudioPluginVSTAdapter.h"
#include "plugin/vst3/KAudioPluginVST3Adapter.h"
#include "plugin/vst3/KVST3AdapterDoubles.h"

namespace
{

// One host event: 'b' begin, 'v' value, 'e' end, with the host's parameter number.
struct Heard
{
    char kind;
    int64_t parameter;
};

std::vector<Heard>* gVst2Log = nullptr;

KVst2::VstIntPtr Vst2Host(KVst2::AEffect*, KVst2::VstInt32 opcode, KVst2::VstInt32 index, KVst2::VstIntPtr, void*,
                          float)
{
    switch (opcode)
    {
    case KVst2::audioMasterVersion: return 2400;
    case KVst2::audioMasterBeginEdit: gVst2Log->push_back({'b', index}); return 1;
    case KVst2::audioMasterAutomate: gVst2Log->push_back({'v', index}); return 0;
    case KVst2::audioMasterEndEdit: gVst2Log->push_back({'e', index}); return 1;
    default: return 0;
    }
}

class BandRoads : public KTestEqualizerDisplay::Fixture
{
protected:
    void SetUp() override
    {
        KTestEqualizerDisplay::Fixture::SetUp();
        gVst2Log = &vst2Log;
        // The host adapters set themselves as the plug-in's host.
        plugin->hostAdapter = nullptr;
    }
    void TearDown() override
    {
        gVst2Log = nullptr;
        KTestEqualizerDisplay::Fixture::TearDown();
    }

    // Drags band 2 in a few steps and lets go.
    void DragBand()
    {
        MakeDisplay(600, 480);
        DisableAllBands();
        PlaceBand(2, 3.0, 0.0);
        Advance(1000);
        const KPoint at = BandPixel(2);
        Press(at);
        for (int i = 1; i <= 4; ++i)
            Move(at.x + 15 * i, at.y - 9 * i);
        Release();
    }
    // Lets the editor go, then the adapter's plug-in (before the fixture's end).
    void CloseDisplay()
    {
        windowsMade.clear();
        Pump();
    }

    // One gesture per parameter, every value inside it, seven parameters of one band.
    static void ExpectOneGesture(const std::vector<Heard>& log)
    {
        std::map<int64_t, int> open, begun, values;
        for (const Heard& h : log)
        {
            if (h.kind == 'b')
            {
                EXPECT_EQ(open[h.parameter], 0) << h.parameter;
                open[h.parameter] = 1;
                ++begun[h.parameter];
            }
            else if (h.kind == 'e')
            {
                EXPECT_EQ(open[h.parameter], 1) << h.parameter;
                open[h.parameter] = 0;
            }
            else
            {
                EXPECT_EQ(open[h.parameter], 1) << "a value outside the gesture: " << h.parameter;
                ++values[h.parameter];
            }
        }
        ASSERT_EQ(begun.size(), size_t(KBandParameters::FieldCount));
        const int64_t first = begun.begin()->first;
        for (const auto& [parameter, count] : begun)
        {
            EXPECT_EQ(count, 1) << parameter;
            EXPECT_LT(parameter - first, KBandParameters::FieldCount) << "parameters of one band only";
            EXPECT_EQ(open[parameter], 0) << parameter;
        }
        for (const auto& [parameter, count] : values)
            EXPECT_EQ(begun.count(parameter), 1u) << "a value of a parameter outside the gesture: " << parameter;
        EXPECT_GE(values.size(), 2u) << "frequency and gain moved";
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front().kind, 'b');
        EXPECT_EQ(log.back().kind, 'e');
    }

    std::vector<Heard> vst2Log;
};

TEST_F(BandRoads, Vst2HearsOneGesturePerDrag)
{
    auto* adapter = new KAudioPluginVSTAdapter(&Vst2Host, plugin.release());
    DragBand();
    ExpectOneGesture(vst2Log);
    // The band's parameters, as the plug-in numbers them.
    for (const Heard& h : vst2Log)
    {
        EXPECT_GE(h.parameter, BandParameter(2, 0));
        EXPECT_LE(h.parameter, BandParameter(2, KBandParameters::FieldCount - 1));
    }
    CloseDisplay();
    delete adapter;
}

TEST_F(BandRoads, Vst3HearsOneGesturePerDrag)
{
    KVst3AdapterTest::FakeHostApplication application;
    KVst3AdapterTest::RecordingHandler handler;
    auto* adapter = new KAudioPluginVST3Adapter(plugin.release());
    ASSERT_EQ(adapter->initialize(&application), KVst3::kResultOk);
    ASSERT_EQ(adapter->setComponentHandler(&handler), KVst3::kResultOk);
    handler.log.clear();
    DragBand();
    std::vector<Heard> log;
    for (const std::string& line : handler.log)
    {
        unsigned id = 0;
        if (std::sscanf(line.c_str(), "begin %u", &id) == 1)
            log.push_back({'b', id});
        else if (std::sscanf(line.c_str(), "perform %u", &id) == 1)
            log.push_back({'v', id});
        else if (std::sscanf(line.c_str(), "end %u", &id) == 1)
            log.push_back({'e', id});
    }
    ExpectOneGesture(log);
    CloseDisplay();
    adapter->terminate();
    EXPECT_EQ(adapter->release(), 0u);
}

}  // namespace
