// The per-owner preset operations: stepping from a forgotten preset, adding at the top level of
// any file, the analyser settings' two owners with their lock, and the removal of areas from the
// areas graph.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestExceptions.h"
#include "common/KTestXML.h"
#include "core/KException.h"
#include "core/KLock.h"
#include "core/KSharedRandom.h"
#include "equalizer/KAnalyzerSettings.h"
#include "io/KXMLItem.h"
#include "plugin/KStoreContext.h"
#include "plugin/KUnitValues.h"
#include "presets/KAnalyzerSettingsPresets.h"
#include "presets/KPresetsTestSupport.h"
#include "ui/editors/KAreasGraph.h"

namespace
{

using KPresetsTest::AddFolder;
using KPresetsTest::AddPreset;
using KTestExceptions::MessageOf;
using KTestXML::Attr;

using OwnerOperations = KPresetsTest::ManagerFixture;

// A window's SetCurrentPreset stores -1 for a preset it could not find: the next step starts over.
TEST_F(OwnerOperations, StepsFromAForgottenPresetStartAtEitherEnd)
{
    struct Case
    {
        int count;
        int32_t step;
        int32_t to;
    };
    // -1 + 1 is the first; -1 - 1 = -2 + 100 count lands on the second-last.
    const Case cases[] = {{4, +1, 0}, {4, -1, 2}, {2, -1, 0}, {1, -1, 0}, {1, +1, 0}, {5, +6, 0}, {5, -3, 1}};
    for (const Case& c : cases)
    {
        WriteFlat(c.count);
        manager.currentPresetIndex = -1;
        EXPECT_TRUE(manager.StepPreset(nullptr, c.step));
        EXPECT_EQ(manager.currentPresetIndex, c.to) << c.count << " " << c.step;
        EXPECT_EQ(LastLoaded(), "P" + std::to_string(c.to));
    }
}

TEST_F(OwnerOperations, ARandomPresetIsTheGeneratorsHighBitsModuloTheCount)
{
    WriteFlat(3);
    for (const uint32_t seed : {0u, 1u, 0xFFFFFFFFu, 0x80000000u})
    {
        KSharedRandom::SetState(seed);
        const uint32_t next = seed * 214013u + 2531011u;  // modulo 2^32
        EXPECT_TRUE(manager.ApplyRandomPreset(nullptr));
        EXPECT_EQ(manager.currentPresetIndex, static_cast<int32_t>((next >> 16) % 3u)) << seed;
        EXPECT_EQ(KSharedRandom::GetState(), next);
    }
}

TEST_F(OwnerOperations, AMissingFileGivesNoStepNoRandomPresetAndAddingCreatesIt)
{
    ASSERT_FALSE(KOS::FileExists(FilePath()));
    manager.currentPresetIndex = 2;
    EXPECT_FALSE(manager.StepPreset(nullptr, +1));
    EXPECT_FALSE(manager.ApplyRandomPreset(nullptr));
    EXPECT_EQ(manager.currentPresetIndex, 2);
    EXPECT_TRUE(owner.loaded.empty());

    owner.value = "7";
    EXPECT_TRUE(manager.AddNewPreset());
    auto tree = ReadFile();
    EXPECT_EQ(tree->GetName().ToUTF8(), "KTestpresets");
    ASSERT_EQ(tree->GetSubItemCount(), 1);
    EXPECT_EQ(Attr(*tree->GetSubItemAt(0), "name"), "Preset 1");
    EXPECT_EQ(manager.currentPresetIndex, 2) << "adding leaves the index alone";
    EXPECT_TRUE(manager.StepPreset(nullptr, +1));
    EXPECT_EQ(owner.value, "7");
}

// Whatever folders the file holds and whichever preset is current, a new preset goes last at the
// top level, offered as "Preset 1".
TEST_F(OwnerOperations, AddingAppendsAtTheTopLevelAndOffersPresetOne)
{
    KXMLItem tree(KString("KTestpresets"));
    AddPreset(tree, "top");
    KXMLItem* folder = AddFolder(tree, "Folder");
    AddPreset(*folder, "inside 1");
    AddPreset(*folder, "inside 2");
    AddPreset(*AddFolder(*folder, "Deeper"), "deep");
    WriteFile(tree);
    manager.currentPresetIndex = 3;  // "deep"

    std::vector<int32_t> offered;
    static std::vector<int32_t>* sOffered = nullptr;
    sOffered = &offered;
    const KPresetNamePrompt previous = KSetPresetNamePrompt([](KXMLItem& preset, int32_t count, KObject*) {
        sOffered->push_back(count);
        preset.SetAttribute(KString("name"), KString("Mine"));
        return true;
    });
    owner.value = "new";
    EXPECT_TRUE(manager.AddNewPreset());
    KSetPresetNamePrompt(previous);
    EXPECT_EQ(offered, std::vector<int32_t>{0});

    auto read = ReadFile();
    ASSERT_EQ(read->GetSubItemCount(), 3);
    const KXMLItem& last = *read->GetSubItemAt(2);
    EXPECT_EQ(last.GetName().ToUTF8(), "preset");
    EXPECT_EQ(Attr(last, "name"), "Mine");
    EXPECT_EQ(read->GetSubItemAt(1)->GetSubItemCount(), 3) << "the folder is unchanged";
    EXPECT_EQ(manager.CountPresets(), 5);
    // The new preset is the last in collected order only because folders come after a level's
    // own presets: it is the second.
    EXPECT_TRUE(manager.ApplyPresetByIndex(nullptr, 1));
    EXPECT_EQ(owner.value, "new");
}

// ---------------------------------------------------------------- the analyser settings' owners

class AnalyzerOwners : public ::testing::Test
{
protected:
    AnalyzerOwners()
        : presets(settings, &lock, [this] {
              ++reinitialised;
              lockFreeAtReinitialise = LockIsFree();
          })
    {
    }

public:
    // Whether another thread can take the lock now.
    bool LockIsFree()
    {
        std::atomic<bool> free{false};
        std::thread other([&] {
            if (lock.Lock(0) == 0)
            {
                free = true;
                lock.Unlock();
            }
        });
        other.join();
        return free;
    }

protected:
    KTestHome::PrivateHome home_{KTestHome::MadeHome | KTestHome::MadeConfig};
    KLock lock;
    KAnalyzerSettings settings;
    int reinitialised = 0;
    bool lockFreeAtReinitialise = false;
    KAnalyzerSettingsPresets presets;
};

TEST_F(AnalyzerOwners, TheManagersAreNamedForTheirFiles)
{
    EXPECT_EQ(presets.GetSettingsPresets().name.ToUTF8(), "KSpectralAnalyzer");
    EXPECT_EQ(presets.GetPrefilterPresets().name.ToUTF8(), "KSpectralAnalyzerPrefilter");
    EXPECT_EQ(presets.GetSettingsPresets().GetPresetsFileName().ToUTF8(), "KSpectralAnalyzerpresets.xml");
    EXPECT_EQ(presets.GetPrefilterPresets().GetPresetsFileName().ToUTF8(), "KSpectralAnalyzerPrefilterpresets.xml");
}

TEST_F(AnalyzerOwners, SettingsComeBackThroughThePresetsFile)
{
    settings.FFTSizePow = 14;
    settings.Slope = -4.5;
    settings.TimeResolution = 0.25;
    settings.AnalyzerChannelMode = KAnalyzerChannelLeftAndRight;
    settings.SonogramColors[3] = 0xFF123456u;
    settings.Prefilter.AddPoint(3.0, -12.0);
    ASSERT_TRUE(presets.GetSettingsPresets().AddNewPreset());
    EXPECT_EQ(reinitialised, 0) << "storing re-initialises nothing";

    // What a direct load of the settings gives (a load orders the prefilter's points by x).
    KXMLItem stored(KString("preset"));
    {
        KXMLItem written(KString("preset"));
        settings.StoreSettings(true, written);
        KAnalyzerSettings direct;
        direct.StoreSettings(false, written);
        direct.StoreSettings(true, stored);
    }
    settings.FFTSizePow = 10;
    settings.Slope = 0.0;
    settings.TimeResolution = 0.0;
    settings.AnalyzerChannelMode = KAnalyzerChannelMix;
    settings.SonogramColors[3] = 0;
    settings.ResetPrefilter();

    ASSERT_TRUE(presets.GetSettingsPresets().ApplyPresetByIndex(nullptr, 0));
    EXPECT_EQ(settings.FFTSizePow, 14);
    EXPECT_DOUBLE_EQ(settings.Slope, -4.5);
    EXPECT_DOUBLE_EQ(settings.TimeResolution, 0.25);
    EXPECT_EQ(settings.AnalyzerChannelMode, KAnalyzerChannelLeftAndRight);
    EXPECT_EQ(settings.SonogramColors[3], 0xFF123456u);
    KXMLItem again(KString("preset"));
    settings.StoreSettings(true, again);
    EXPECT_TRUE(KTestXML::SameTree(stored, again));
    EXPECT_EQ(reinitialised, 1);
    EXPECT_TRUE(lockFreeAtReinitialise) << "the analyser re-initialises after the lock is given back";
}

TEST_F(AnalyzerOwners, ALoadedPresetIsBroughtIntoTheSettingsRanges)
{
    KXMLItem preset(KString("preset"));
    preset.SetAttribute(KString("name"), KString("Hostile"));
    preset.SetAttribute(KString("FFTSizePow"), KString("30"));
    preset.SetAttribute(KString("ResolutiondB"), KString("0"));
    EXPECT_TRUE(presets.GetSettingsPresets().ApplyPreset(preset, nullptr));
    EXPECT_LE(settings.FFTSizePow, KAnalyzerSettings::MaxFFTSizePow);
    EXPECT_LE(settings.ResolutiondB, KAnalyzerSettings::MaxResolutiondB);
}

TEST_F(AnalyzerOwners, ThePrefilterOwnerKeepsOnlyTheCurve)
{
    settings.ResetPrefilter();
    settings.Prefilter.AddPoint(2.0, 6.0);
    settings.Prefilter.AddPoint(4.0, -30.0);
    const int points = settings.Prefilter.Count();
    settings.Slope = 1.5;
    ASSERT_TRUE(presets.GetPrefilterPresets().AddNewPreset());

    KXMLItem tree;
    ASSERT_TRUE(presets.GetPrefilterPresets().LoadPresetsFile(tree));
    KXMLItem plain;
    KPresetManagerBase::ExpandPreset(*tree.GetSubItemAt(0), plain);
    EXPECT_EQ(plain.FindAttribute(KString("Slope")), -1) << "no analyser setting beside the curve";
    EXPECT_GT(plain.GetSubItemCount(), 0);

    settings.ResetPrefilter();
    settings.Slope = -2.0;
    ASSERT_TRUE(presets.GetPrefilterPresets().ApplyPresetByIndex(nullptr, 0));
    ASSERT_EQ(settings.Prefilter.Count(), points);
    bool found = false;
    for (int i = 0; i < settings.Prefilter.Count(); ++i)
        found = found || (settings.Prefilter.Point(i).x == 4.0 && settings.Prefilter.Point(i).y == -30.0);
    EXPECT_TRUE(found);
    EXPECT_DOUBLE_EQ(settings.Slope, -2.0) << "the other settings stay";
    EXPECT_EQ(reinitialised, 1);
    EXPECT_TRUE(lockFreeAtReinitialise);
}

TEST_F(AnalyzerOwners, TheNamePromptRunsWithoutTheLockAndACancelStoresNothing)
{
    static AnalyzerOwners* sFixture = nullptr;
    static std::vector<bool> sFree;
    sFixture = this;
    sFree.clear();
    const KPresetNamePrompt previous = KSetPresetNamePrompt([](KXMLItem&, int32_t, KObject*) {
        sFree.push_back(sFixture->LockIsFree());
        return false;
    });
    EXPECT_FALSE(presets.GetSettingsPresets().AddNewPreset());
    EXPECT_FALSE(presets.GetPrefilterPresets().AddNewPreset());
    KSetPresetNamePrompt(previous);
    EXPECT_EQ(sFree, (std::vector<bool>{true, true}));
    EXPECT_FALSE(KOS::FileExists(presets.GetSettingsPresets().GetPresetsFilePath().ToUTF8()));
    EXPECT_FALSE(KOS::FileExists(presets.GetPrefilterPresets().GetPresetsFilePath().ToUTF8()));
}

// ---------------------------------------------------------------- removing areas

using AreasGraph = KAreasGraphT<KValueFrequencyLog>;

void AddAreas(AreasGraph& graph, std::initializer_list<const char*> names)
{
    for (const char* name : names)
    {
        auto* area = new AreasGraph::Item();
        area->name = KString(name);
        graph.items.Add(area);
    }
}

std::string Names(const AreasGraph& graph)
{
    std::string text;
    for (const AreasGraph::Item* area : graph.items)
        text += area->name.ToUTF8() + " ";
    return text;
}

TEST(AreaRemoval, TheOnlyAreaLeavesAnEmptyListWithoutCapacity)
{
    AreasGraph graph;
    AddAreas(graph, {"only"});
    graph.items.RemoveAt(0);
    EXPECT_EQ(graph.items.Count(), 0);
    EXPECT_EQ(graph.items.Capacity(), 0);
}

TEST(AreaRemoval, RemovingKeepsTheOrderOfTheOthersAndFitsTheCapacity)
{
    struct Case
    {
        int index;
        const char* left;
        int capacity;
    };
    for (const Case& c : {Case{1, "a c ", 2}, Case{0, "b c ", 2}, Case{2, "a b ", 2}})
    {
        AreasGraph graph;
        AddAreas(graph, {"a", "b", "c"});
        graph.items.RemoveAt(c.index);
        EXPECT_EQ(Names(graph), c.left) << c.index;
        EXPECT_EQ(graph.items.Capacity(), c.capacity) << c.index;
    }
    AreasGraph five;
    AddAreas(five, {"a", "b", "c", "d", "e"});
    five.items.RemoveAt(4);
    EXPECT_EQ(five.items.Capacity(), 4) << "the next power of two not below the count";
    five.items.RemoveAt(0);
    EXPECT_EQ(Names(five), "b c d ");
    EXPECT_EQ(five.items.Capacity(), 4);
}

TEST(AreaRemoval, AnIndexOutsideTheListRaisesAndChangesNothing)
{
    AreasGraph graph;
    AddAreas(graph, {"a", "b"});
    for (const int index : {-1, 2, 1000})
    {
        EXPECT_EQ(MessageOf([&] { graph.items.RemoveAt(index); }), "Index out of range.") << index;
        EXPECT_EQ(Names(graph), "a b ");
    }
    AreasGraph empty;
    EXPECT_EQ(MessageOf([&] { empty.items.RemoveAt(0); }), "Index out of range.");
}

}  // namespace
