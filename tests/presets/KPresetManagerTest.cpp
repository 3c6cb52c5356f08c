/*
 * Runs preset managers against real files: a test writes a tree of presets, lets the manager step,
 * pick, add, store, merge or randomise, and then checks the file, the current index and what the
 * owner was given. The fixture's manager and owner carry that state through a test, and other
 * managers with the same name work on the same file. Random picks come from the shared generator,
 * so tests that depend on them set its state first. The exception sink, the name prompt and the
 * file size limit are global to the process and are put back after use.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <set>
#include <string>
#include <vector>

#include "common/KTestExceptions.h"
#include "common/KTestFiles.h"
#include "common/KTestXML.h"
#include "core/KEventProcessor.h"
#include "core/KSharedRandom.h"
#include "presets/KPresetsTestSupport.h"

namespace
{

using KPresetsTest::AddFolder;
using KPresetsTest::AddPreset;
using KTestFiles::ReadText;
using KTestFiles::WriteText;
using KTestXML::Attr;
using KTestXML::SameTree;

// An owner that refuses every preset, as the plug-in does when its settings cannot be read.
struct RefusingOwner
{
    int loads = 0;
};

}  // namespace

// Stands between KPresetManagerT and an owner without load and store methods of its own. A
// specialisation has to be declared in the template's namespace and before the manager for this
// owner is first used, which is why the unnamed namespace is closed and opened again around it.
template <>
struct KPresetOwnerTraits<RefusingOwner>
{
    static constexpr bool LoadCounts = true;
    static bool Load(RefusingOwner& owner, KXMLItem&, KObject*)
    {
        ++owner.loads;
        return false;
    }
    static bool Store(RefusingOwner&, KXMLItem&, int32_t, KObject*, bool) { return true; }
};

namespace
{

using PresetManager = KPresetsTest::ManagerFixture;

// ---------------------------------------------------------------- the file and its place

TEST_F(PresetManager, TheFileIsNamedAfterTheManagerInTheMakerFolder)
{
    EXPECT_EQ(manager.GetPresetsFileName().ToUTF8(), "KTestpresets.xml");
    EXPECT_EQ(manager.GetPresetsFilePath().ToUTF8(), FilePath());
}

TEST_F(PresetManager, WrittenPresetsReadBackInTheSameOrderCompressed)
{
    // Names a downloaded file may hold: slashes, dots, control characters; they stay data.
    const std::vector<std::string> names = {"Warm", "a/b", "..", "../../etc/passwd", "tab\there", "line\nbreak"};
    KXMLItem tree(KString("KTestpresets"));
    // Presets with an odd index go into folders of their own, so "a/b", "../../etc/passwd" and
    // "line\nbreak" are tried as parts of folder names too.
    for (size_t i = 0; i < names.size(); ++i)
        AddPreset(i % 2 ? *AddFolder(tree, "F" + names[i]) : tree, names[i], std::to_string(i));
    // Compared with a copy taken before saving, so the check does not depend on what saving does
    // to the tree it is given.
    KXMLItem original;
    original.Assign(tree);
    manager.SavePresetsFile(tree, true);

    KXMLItem read;
    ASSERT_TRUE(manager.LoadPresetsFile(read));
    EXPECT_EQ(read.GetName().ToUTF8(), "KTestpresets");
    KList<KXMLItem*> list;
    KPresetManagerBase::CollectPresets(read, list);
    ASSERT_EQ(list.Count(), static_cast<int32_t>(names.size()));
    for (KXMLItem* preset : list)
    {
        EXPECT_TRUE(KPresetManagerBase::IsCompressed(*preset));
        KXMLItem plain;
        KPresetManagerBase::ExpandPreset(*preset, plain);
        // The plain form is put back into the same item, so the tree that was read can be compared
        // as a whole with the uncompressed original.
        preset->Assign(plain);
    }
    EXPECT_TRUE(SameTree(original, read));
    // Nothing but the presets file was made.
    std::vector<KOS::DirEntry> entries;
    // A name used as a path would show up here as another file or folder.
    ASSERT_TRUE(KOS::ListDirectory(Folder(), entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "KTestpresets.xml");
}

TEST_F(PresetManager, ALegacyFileIsMergedOnceAndDeleted)
{
    KXMLItem current(KString("KTestpresets"));
    AddPreset(current, "Mine", "1");
    WriteFile(current);
    KXMLItem legacy(KString("KTestpresets"));
    // Names are matched without regard to case: "MINE" counts as the existing "Mine", whose value
    // 1 wins over the legacy one.
    AddPreset(legacy, "MINE", "old");
    AddPreset(legacy, "Old one", "2");
    WriteFile(legacy, LegacyPath());

    // Asking for the path is what carries out the merge and deletes the legacy file, so this call
    // comes before the checks.
    EXPECT_EQ(manager.GetPresetsFilePath().ToUTF8(), FilePath());
    EXPECT_FALSE(KOS::FileExists(LegacyPath()));
    auto merged = ReadFile();
    // One preset was there and two came in, one of them a duplicate: 1 + 2 - 1 = 2. The new one
    // goes to the end and gets ExchangeIndex 0.
    ASSERT_EQ(merged->GetSubItemCount(), 2);
    EXPECT_EQ(Attr(*merged->GetSubItemAt(0), "value"), "1");
    EXPECT_EQ(Attr(*merged->GetSubItemAt(1), "name"), "Old one");
    EXPECT_EQ(Attr(*merged->GetSubItemAt(1), "ExchangeIndex"), "0");

    // Written again where it used to be, it is merged again but adds nothing new.
    const std::string before = ReadText(FilePath());
    WriteFile(legacy, LegacyPath());
    manager.GetPresetsFilePath();
    EXPECT_EQ(ReadText(FilePath()), before);
    EXPECT_FALSE(KOS::FileExists(LegacyPath()));
}

TEST_F(PresetManager, ALegacyFileWithoutAPresetsFileBecomesIt)
{
    // The root's name differs from the manager's own, and the file is still taken over.
    KXMLItem legacy(KString("presets"));
    AddPreset(*AddFolder(legacy, "Old"), "Kept", "5");
    WriteFile(legacy, LegacyPath());
    // Counting looks up the file as well, so it is enough to bring the legacy presets in.
    EXPECT_EQ(manager.CountPresets(), 1);
    EXPECT_FALSE(KOS::FileExists(LegacyPath()));
    EXPECT_TRUE(manager.ApplyPresetByIndex(nullptr, 0));
    EXPECT_EQ(owner.value, "5");
}

TEST_F(PresetManager, AnUnreadableFileIsKeptAndTheFailureReported)
{
    // The sink's lambda captures nothing, so the list has to be static. It is cleared because it
    // would keep its contents if the test ran again in the same process.
    static std::vector<std::string> reports;
    reports.clear();
    const KSystemExceptionSink previous =
        KSetSystemExceptionSink([](const KString& text) { reports.push_back(text.ToUTF8()); });
    // Cut off inside the second preset. The first one is complete, but a file that cannot be read
    // as a whole counts as holding 0 presets, not 1.
    const std::string damaged = "<?xml version=\"1.0\"?><KTestpresets><preset name=\"a\" value=\"1\"/><preset nam";
    ASSERT_TRUE(KOS::CreateDirectory(Folder()));
    WriteText(FilePath(), damaged);
    KXMLItem legacy(KString("KTestpresets"));
    AddPreset(legacy, "Old", "2");
    WriteFile(legacy, LegacyPath());
    const std::string legacyText = ReadText(LegacyPath());

    EXPECT_EQ(manager.CountPresets(), 0);
    EXPECT_FALSE(manager.StepPreset(nullptr, 1));
    EXPECT_FALSE(manager.ApplyRandomPreset(nullptr));
    EXPECT_FALSE(manager.StoreCurrentPreset(nullptr));
    EXPECT_EQ(manager.Randomize(), 0);
    // Adding raises, where the calls above answer false or 0: the user asked for something to be
    // saved and must hear that it was not.
    EXPECT_FALSE(KTestExceptions::MessageOf([&] { manager.AddNewPreset(); }).empty());
    EXPECT_TRUE(owner.loaded.empty());
    // Neither file may change: the damaged one could still be repaired by hand, and deleting the
    // legacy one would lose presets that were never merged.
    EXPECT_EQ(ReadText(FilePath()), damaged);
    EXPECT_EQ(ReadText(LegacyPath()), legacyText);
    ASSERT_FALSE(reports.empty());
    // rfind with position 0 tests for a prefix. The first report has to name the legacy file whose
    // merge failed.
    EXPECT_EQ(reports[0].rfind("SYSTEM EXCEPTION! Merge " + LegacyPath(), 0), 0u) << reports[0];
    KSetSystemExceptionSink(previous);
}

TEST_F(PresetManager, AFailedSaveLosesNoPreset)
{
    WriteFlat(3);
    const std::string before = ReadText(FilePath());
    // Writes past a few bytes fail (EFBIG), as on a full disk.
    struct rlimit saved
    {
    };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process. Once it is ignored, a write past the limit
    // fails with an error that the manager can report.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without special rights.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    owner.value = std::string(200, 'x');
    // The outcomes are kept and checked after the limit is lifted, because a test message written
    // to a redirected log would run into the limit too.
    const std::string failure = KTestExceptions::MessageOf([&] { manager.AddNewPreset(); });
    const bool storeFailed = !KTestExceptions::MessageOf([&] { manager.StoreCurrentPreset(nullptr); }).empty();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(failure.empty());
    EXPECT_TRUE(storeFailed);
    EXPECT_EQ(ReadText(FilePath()), before);
    std::vector<KOS::DirEntry> entries;
    ASSERT_TRUE(KOS::ListDirectory(Folder(), entries));
    EXPECT_EQ(entries.size(), 1u);  // no temporary file left behind
}

TEST_F(PresetManager, AnOwnerWithNothingToStoreLeavesTheCurrentPresetAlone)
{
    WriteFlat(3);
    const std::string before = ReadText(FilePath());
    // This owner is reached through its own LoadPreset and StorePreset methods, without a
    // specialisation of the traits.
    struct EmptyOwner
    {
        bool LoadPreset(KXMLItem&, KObject*) { return true; }
        bool StorePreset(KXMLItem&, int32_t, KObject*, bool) { return false; }
    };
    KPresetManagerT<EmptyOwner> empty;
    // The same name as the fixture's manager, so both use the file just written.
    empty.name = KString("KTest");
    EmptyOwner owner2;
    empty.owner = &owner2;
    empty.currentPresetIndex = 1;
    EXPECT_FALSE(empty.StoreCurrentPreset(nullptr));
    EXPECT_EQ(ReadText(FilePath()), before);
}

// ---------------------------------------------------------------- stepping and picks

TEST_F(PresetManager, StepsWrapBothWays)
{
    WriteFlat(5);
    struct Step
    {
        int32_t from;
        int32_t step;
        int32_t to;
    };
    // Targets wrap modulo the 5 presets: 4 + 7 = 11 gives 1, and 0 - 1000 gives 0. For 2 - 499 =
    // -497 the C++ remainder is -2, which has to be brought up by 5 to reach 3.
    const Step steps[] = {{0, -1, 4}, {4, +7, 1}, {0, -1000, 0}, {3, +1, 4}, {4, +1, 0}, {2, -499, 3}};
    for (const Step& s : steps)
    {
        manager.currentPresetIndex = s.from;
        EXPECT_TRUE(manager.StepPreset(nullptr, s.step));
        EXPECT_EQ(manager.currentPresetIndex, s.to) << s.from << " " << s.step;
        EXPECT_EQ(LastLoaded(), "P" + std::to_string(s.to));
    }
    // The last row left the index at 3, so previous gives 2 and next gives 3 again.
    EXPECT_TRUE(manager.OnPresetPrevious(nullptr));
    EXPECT_EQ(manager.currentPresetIndex, 2);
    EXPECT_TRUE(manager.OnPresetNext(nullptr));
    EXPECT_EQ(manager.currentPresetIndex, 3);
}

TEST_F(PresetManager, StepsWalkTheFoldersInCollectedOrder)
{
    // The folder F1 is added before the preset "root" on purpose: a level's own presets are
    // collected before those in its folders, whatever their order in the tree.
    KXMLItem tree(KString("KTestpresets"));
    KXMLItem* f1 = AddFolder(tree, "F1");
    AddPreset(*f1, "f1");
    AddPreset(*AddFolder(*f1, "Deep"), "deep");
    AddPreset(tree, "root");
    AddPreset(*AddFolder(tree, "F2"), "f2");
    manager.SavePresetsFile(tree, true);
    // From -1 the first step forward lands on index 0, so the walk shows the whole order. The
    // fifth step wraps round to the start.
    manager.currentPresetIndex = -1;
    std::string order;
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_TRUE(manager.StepPreset(nullptr, +1));
        order += LastLoaded() + " ";
    }
    EXPECT_EQ(order, "root f1 deep f2 root ");
}

TEST_F(PresetManager, NoPresetsMeansNoStepAndTheIndexStays)
{
    // The first round has no file at all, the second a file with nothing but an empty folder. Both
    // must behave alike, and index 3 is not pulled back to 0.
    for (bool withFile : {false, true})
    {
        if (withFile)
        {
            KXMLItem tree(KString("KTestpresets"));
            AddFolder(tree, "Empty");
            WriteFile(tree);
        }
        manager.currentPresetIndex = 3;
        EXPECT_FALSE(manager.StepPreset(nullptr, 1));
        EXPECT_FALSE(manager.ApplyRandomPreset(nullptr));
        EXPECT_FALSE(manager.ApplyPresetByIndex(nullptr, 0));
        EXPECT_EQ(manager.CountPresets(), 0);
        EXPECT_EQ(manager.currentPresetIndex, 3);
        EXPECT_TRUE(owner.loaded.empty());
    }
}

TEST_F(PresetManager, RandomPicksStayInsideTheOwnersPresetsAndFollowTheSeed)
{
    WriteFlat(7);
    KSharedRandom::SetState(12345);
    uint32_t seed = 12345;
    std::set<std::string> seen;
    for (int i = 0; i < 60; ++i)
    {
        EXPECT_TRUE(manager.ApplyRandomPreset(nullptr));
        // The generator's step is repeated here, so each pick must draw exactly one number. The
        // first: 12345 * 214013 + 2531011 = 2644521496, shifted right by 16 gives 40352, and 40352
        // % 7 = 4, so "P4" is loaded.
        seed = seed * 214013u + 2531011u;
        const int32_t expected = static_cast<int32_t>((seed >> 16) % 7u);
        EXPECT_EQ(manager.currentPresetIndex, expected);
        EXPECT_EQ(LastLoaded(), "P" + std::to_string(expected));
        seen.insert(LastLoaded());
    }
    // With this seed, 60 picks must reach all seven presets, the first and the last included.
    EXPECT_EQ(seen.size(), 7u);
}

TEST_F(PresetManager, ACompressedPresetAndItsPlainFormApplyAlike)
{
    KXMLItem tree(KString("KTestpresets"));
    KXMLItem* plain = AddPreset(tree, "Same", "42");
    plain->AddSubItem(KString("band"))->SetAttribute(KString("q"), KString("0.7"));
    KXMLItem compressed;
    compressed.Assign(*plain);
    // CompressPresets works on the presets inside a folder, so the copy is put under a holder. The
    // original stays plain for the comparison.
    KXMLItem holder;
    holder.AppendSubItem(new KXMLItem())->Assign(compressed);
    KPresetManagerBase::CompressPresets(holder);

    EXPECT_TRUE(manager.ApplyPreset(*plain, nullptr));
    KXMLItem first;
    // The next apply overwrites owner.last, so the first result is copied.
    first.Assign(owner.last);
    EXPECT_TRUE(manager.ApplyPreset(*holder.GetSubItemAt(0), nullptr));
    EXPECT_TRUE(SameTree(first, owner.last));
    EXPECT_TRUE(SameTree(*plain, owner.last));
}

TEST_F(PresetManager, AnAppliedPresetIsAnnouncedAndLaidOut)
{
    struct Listener : KEventTarget
    {
        void OnChange(KOnNotifyParams* params) { senders.push_back(params->sender); }
        std::vector<KObject*> senders;
    } listener;
    struct Layout : KPresetLayoutTarget
    {
        void UpdateLayout() override { ++count; }
        int count = 0;
    } layout;
    manager.changeEvent.AddHandler(&listener, &Listener::OnChange);
    manager.layoutControl = &layout;
    WriteFlat(2);
    // Empties the queue first, so that the single notification counted below can only come from
    // the step.
    KGetEventProcessor()->ProcessEvents();
    EXPECT_TRUE(manager.StepPreset(nullptr, 1));
    // The layout is updated within the call, before any event is processed, while the change event
    // waits in the queue.
    EXPECT_EQ(layout.count, 1);
    KGetEventProcessor()->ProcessEvents();
    ASSERT_EQ(listener.senders.size(), 1u);
    // The sender is the manager's owner, not the manager itself.
    EXPECT_EQ(listener.senders[0], &owner);
}

TEST_F(PresetManager, ARefusedLoadPostsNothingYetTheStepCounts)
{
    RefusingOwner refusing;
    KPresetManagerT<RefusingOwner> other;
    other.name = KString("KTest");
    other.owner = &refusing;
    struct Layout : KPresetLayoutTarget
    {
        void UpdateLayout() override { ++count; }
        int count = 0;
    } layout;
    other.layoutControl = &layout;
    WriteFlat(3);
    // The step answers true although the owner refuses: the index moves from 0 to 2 and one load
    // is tried, but the layout is not touched.
    EXPECT_TRUE(other.StepPreset(nullptr, 2));
    EXPECT_EQ(other.currentPresetIndex, 2);
    EXPECT_EQ(refusing.loads, 1);
    EXPECT_EQ(layout.count, 0);
    KXMLItem preset;
    preset.SetName(KString("preset"));
    // Applying a preset directly passes the refusal on to the caller, unlike a step.
    EXPECT_FALSE(other.ApplyPreset(preset, nullptr));
}

// ---------------------------------------------------------------- adding and re-storing

TEST_F(PresetManager, AddingStartsAFileAndNamesThePreset)
{
    // No file exists yet, so the first add has to create it together with its root. The second
    // preset must go behind the first, which index 1 shows at the end.
    owner.value = "first";
    EXPECT_TRUE(manager.AddNewPreset());
    owner.value = "second";
    EXPECT_TRUE(manager.AddNewPreset());
    auto tree = ReadFile();
    EXPECT_EQ(tree->GetName().ToUTF8(), "KTestpresets");
    ASSERT_EQ(tree->GetSubItemCount(), 2);
    // The built-in offer counts from the number passed, which is 0 for a new preset.
    EXPECT_EQ(Attr(*tree->GetSubItemAt(1), "name"), "Preset 1");
    EXPECT_EQ(Attr(*tree->GetSubItemAt(1), "compressed"), "1");
    EXPECT_TRUE(manager.ApplyPresetByIndex(nullptr, 1));
    EXPECT_EQ(owner.value, "second");
}

TEST_F(PresetManager, ACancelledNameAddsNothing)
{
    WriteFlat(1);
    const std::string before = ReadText(FilePath());
    // A prompt that answers false stands for a user who cancels. It is shared by all managers, so
    // the previous one is put back.
    const KPresetNamePrompt previous = KSetPresetNamePrompt([](KXMLItem&, int32_t, KObject*) { return false; });
    EXPECT_FALSE(manager.AddNewPreset());
    KSetPresetNamePrompt(previous);
    EXPECT_EQ(ReadText(FilePath()), before);
}

TEST_F(PresetManager, ReStoringKeepsThePlaceAndTheName)
{
    KXMLItem tree(KString("KTestpresets"));
    AddPreset(tree, "A", "1");
    AddPreset(*AddFolder(tree, "F"), "B", "2")->AddSubItem(KString("stale"));
    AddPreset(tree, "C", "3");
    WriteFile(tree);
    manager.currentPresetIndex = 1;  // "C": root presets come first
    // Storing replaces the preset's content with the owner's new value, while its name and its
    // place in the order must stay.
    owner.value = "new";
    EXPECT_TRUE(manager.StoreCurrentPreset(nullptr));
    auto read = ReadFile();
    KList<KXMLItem*> list;
    KPresetManagerBase::CollectPresets(*read, list);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(Attr(*list[1], "name"), "C");
    KXMLItem plain;
    KPresetManagerBase::ExpandPreset(*list[1], plain);
    EXPECT_EQ(Attr(plain, "value"), "new");
    EXPECT_EQ(plain.GetSubItemCount(), 0);

    // An index from an old state that lies outside the presets touches nothing.
    const std::string before = ReadText(FilePath());
    // Three presets allow the indexes 0 to 2, so these are the first one past the end, one below
    // the start and one far outside.
    for (int32_t index : {3, -1, 1000})
    {
        manager.currentPresetIndex = index;
        EXPECT_FALSE(manager.StoreCurrentPreset(nullptr));
        EXPECT_FALSE(manager.ApplyPresetByIndex(nullptr, index));
    }
    EXPECT_EQ(ReadText(FilePath()), before);
}

TEST_F(PresetManager, BuiltInPresetsStartTheFileOnce)
{
    auto builtIn = KTestXML::ParseXml("<presets><preset name=\"Factory\" value=\"9\"/></presets>");
    // Takes place because no presets file exists yet; the result is the number of presets added.
    EXPECT_EQ(manager.MergeBuiltInPresets(*builtIn), 1);
    auto tree = ReadFile();
    ASSERT_EQ(tree->GetSubItemCount(), 1);
    EXPECT_EQ(Attr(*tree->GetSubItemAt(0), "ExchangeIndex"), "0");
    // Once the file is the user's, deleted factory presets do not come back.
    KXMLItem empty(KString("KTestpresets"));
    // An empty file is still a file, which is enough to keep the built-in presets out.
    WriteFile(empty);
    EXPECT_EQ(manager.MergeBuiltInPresets(*builtIn), 0);
    EXPECT_EQ(manager.CountPresets(), 0);
}

// ---------------------------------------------------------------- the randomiser

class PresetRandomizer : public PresetManager
{
protected:
    // count presets in a folder (null: the root), each with a distinct child.
    static void Fill(KXMLItem& folder, int count, const std::string& prefix)
    {
        // Each preset gets its own value and child, so that different choices give different
        // mixtures. A count of 0 leaves the folder in place but empty.
        for (int i = 0; i < count; ++i)
        {
            KXMLItem* preset = AddPreset(folder, prefix + std::to_string(i), std::to_string(i));
            preset->AddSubItem(KString("part"))->SetAttributeInt(KString("n"), i);
        }
    }
};

TEST_F(PresetRandomizer, ResultsFollowTheFoldersAndTheCounts)
{
    struct Case
    {
        int root;
        int single;  // presets in "Randomizer", -1 without the folder
        int multi;   // presets in "Randomizer Multi", -1 without the folder
        int32_t result;
    };
    // A randomiser folder takes precedence over the root: 30 root presets with 1 in "Randomizer"
    // give 0. Fewer than two presets in the chosen place also give 0. Otherwise the result is
    // their number, or its square for the multi folder: 3 gives 9 and 20 gives 400.
    const Case cases[] = {
        {2, -1, -1, 2}, {1, -1, -1, 0}, {0, 8, -1, 8},      {0, 9, -1, 9}, {5, -1, 20, 400},
        {30, 1, -1, 0}, {0, -1, 1, 0},  {100, -1, -1, 100}, {3, 2, -1, 2}, {0, -1, 3, 9},
    };
    for (const Case& c : cases)
    {
        KXMLItem tree(KString("KTestpresets"));
        Fill(tree, c.root, "r");
        if (c.single >= 0)
            Fill(*AddFolder(tree, "Randomizer"), c.single, "s");
        if (c.multi >= 0)
            Fill(*AddFolder(tree, "randomizer MULTI"), c.multi, "m");
        manager.SavePresetsFile(tree, true);
        owner.loaded.clear();
        manager.currentPresetIndex = 1;
        KSharedRandom::SetState(77);
        EXPECT_EQ(manager.Randomize(), c.result) << c.root << " " << c.single << " " << c.multi;
        // A result of 0 must not reach the owner; any other result loads one mixture, once.
        EXPECT_EQ(owner.loaded.size(), c.result > 0 ? 1u : 0u);
        // A mixture is none of the stored presets, so the current index stays where it was.
        EXPECT_EQ(manager.currentPresetIndex, 1);
        if (c.result > 0)
        {
            // Each mixture must carry this mark, which the presets written by Fill do not have.
            ASSERT_NE(owner.last.FindSubItem(KString("ActivePreset")), nullptr);
            EXPECT_EQ(Attr(*owner.last.FindSubItem(KString("ActivePreset")), "Edit"), "1");
        }
    }
}

TEST_F(PresetRandomizer, BothFoldersAreEachUsedAboutHalfTheTime)
{
    KXMLItem tree(KString("KTestpresets"));
    Fill(*AddFolder(tree, "Randomizer"), 4, "s");
    Fill(*AddFolder(tree, "Randomizer Multi"), 4, "m");
    manager.SavePresetsFile(tree, true);
    KSharedRandom::SetState(5);
    int multi = 0;
    for (int i = 0; i < 40; ++i)
    {
        const int32_t result = manager.Randomize();
        // The result tells which folder was used: 4 for the single one, 4 * 4 = 16 for the multi
        // one.
        EXPECT_TRUE(result == 4 || result == 16) << result;
        multi += result == 16;
    }
    // The seed is fixed, so the outcome repeats from run to run. The wide bounds only rule out
    // that one folder is hardly ever chosen.
    EXPECT_GT(multi, 5);
    EXPECT_LT(multi, 35);
}

TEST_F(PresetRandomizer, TheSameSeedGivesTheSameMixture)
{
    KXMLItem tree(KString("KTestpresets"));
    Fill(tree, 30, "p");
    manager.SavePresetsFile(tree, true);
    std::string first;
    for (int round = 0; round < 2; ++round)
    {
        // Set again in each round, because the first mixture has moved the generator on.
        KSharedRandom::SetState(2024);
        ASSERT_EQ(manager.Randomize(), 30);
        if (round == 0)
            first = KPresetsTest::Bytes(owner.last);
        else
            EXPECT_EQ(KPresetsTest::Bytes(owner.last), first);
    }
    KSharedRandom::SetState(2025);
    manager.Randomize();
    // Without this check, a mixture that ignored the generator would pass the rounds above.
    EXPECT_NE(KPresetsTest::Bytes(owner.last), first);
}

TEST_F(PresetRandomizer, ADamagedCandidateRaisesAndAppliesNothing)
{
    KXMLItem tree(KString("KTestpresets"));
    KXMLItem* bad = AddPreset(tree, "bad");
    // Marked as compressed, but with a text that cannot be expanded, so the failure comes when the
    // preset is read for the mixture, not when the file is.
    bad->SetAttribute(KString("compressed"), KString("1"));
    bad->SetText(KString("00FF00FF"));
    AddPreset(tree, "good");
    WriteFile(tree);
    KSharedRandom::SetState(1);
    EXPECT_FALSE(KTestExceptions::MessageOf([&] { manager.Randomize(); }).empty());
    // The other candidate is good, yet no half-made mixture may reach the owner.
    EXPECT_TRUE(owner.loaded.empty());
}

}  // namespace

TEST(PresetNames, NamesThatCouldPassForAPathOrBreakALineAreRefused)
{
    struct Case
    {
        const char* name;
        bool accepted;
    };
    // Single dots pass, but two in a row are refused even inside a word. Both kinds of slash and
    // control characters, DEL included, are refused too. Letters beyond ASCII, a trailing space
    // and the empty name are accepted.
    const Case cases[] = {
        {"Warm vocal", true}, {"", true},         {"New folder ", true},  {"Bass. Drum.", true},
        {"Čistý zvuk", true}, {"..", false},      {"a..b", false},        {"../up", false},
        {"a/b", false},       {"a\\b", false},    {"line\nbreak", false}, {"tab\there", false},
        {"bell\x07", false},  {"del\x7f", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KPresetManagerBase::IsAcceptableName(KString(c.name)), c.accepted) << c.name;
    EXPECT_FALSE(KPresetManagerBase::RefusedNameMessage().IsEmpty());
}

TEST(PresetNames, TheStandardRowIsTheNameAndNothingWithoutOne)
{
    KXMLItem named(KString("preset"));
    // The attribute is there but empty, which gives the substitute text. Without the attribute
    // there is no row at all.
    named.SetAttribute(KString("name"), KString(""));
    KContentDataRef content;
    ASSERT_TRUE(KPresetManagerBase::FillStandardPresetName(named, content));
    EXPECT_EQ(content.GetText(), KString("Unnamed preset"));
    KXMLItem unnamed(KString("preset"));
    EXPECT_FALSE(KPresetManagerBase::FillStandardPresetName(unnamed, content));
}

TEST(PresetManagerConstruction, ANewManagerHasNoWindowIndexZeroAndAWeeksInterval)
{
    // Built without the fixture, so that these are the constructor's own values and not the ones a
    // test setup has put in.
    KPresetManagerT<KPresetsTest::TestOwner> manager;
    EXPECT_EQ(manager.GetPresetWindow(), nullptr);
    EXPECT_EQ(manager.currentPresetIndex, 0);
    EXPECT_EQ(manager.exchangeInterval, 7);
    EXPECT_TRUE(manager.exchangeURL.IsEmpty());
    EXPECT_TRUE(manager.ownsWindow);
    EXPECT_EQ(manager.GetOwner(), nullptr);
}
