// Presets files from elsewhere (downloads, other programs, damaged disks): every operation answers
// with a clear KException or leaves the bad preset out, never crashes, and never writes over a
// file it could not read.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/KTestExceptions.h"
#include "common/KTestFiles.h"
#include "core/KSharedRandom.h"
#include "presets/KPresetsTestSupport.h"

namespace
{

using KPresetsTest::AddFolder;
using KPresetsTest::AddPreset;
using KTestFiles::ReadText;
using KTestFiles::WriteText;

// Adds to the shared manager fixture one sweep over the reading operations and a second file path
// for merging. Tests put a damaged file at FilePath() and then check both what the manager answers
// and that the bytes on disk are unchanged.
class HostilePresets : public KPresetsTest::ManagerFixture
{
protected:
    // Runs every reading operation; each may raise a KException but nothing else.
    void ReadEverything()
    {
        // Swallows a KException, as that is a permitted answer, and turns any other exception into
        // a non-fatal failure naming the operation, so the remaining operations still run.
        auto guarded = [](const char* what, auto&& call) {
            try
            {
                call();
            }
            catch (const KException&)
            {
            }
            catch (...)
            {
                ADD_FAILURE() << what << " raised something other than a KException";
            }
        };
        guarded("CountPresets", [&] { manager.CountPresets(); });
        guarded("StepPreset", [&] { manager.StepPreset(nullptr, 1); });
        guarded("ApplyRandomPreset", [&] { manager.ApplyRandomPreset(nullptr); });
        guarded("Randomize", [&] { manager.Randomize(); });
        guarded("MergePresetFiles", [&] {
            KPresetManagerBase::MergePresetFiles(KString::FromUTF8(Other()), KString::FromUTF8(FilePath()), 1);
        });
        // The folder tree is built only when the load returned true; a refused file ends this step
        // early.
        guarded("LoadDirectoryTree", [&] {
            KXMLItem tree;
            if (manager.LoadPresetsFile(tree))
            {
                KPresetFolderNode root;
                KPresetManagerBase::LoadDirectoryTree(root, tree);
            }
        });
    }
    // Lies directly in the configuration folder, outside Folder(), so it never collides with the
    // manager's own file. Only Fuzz creates it; elsewhere the merge meets a missing file.
    std::string Other() const { return home_.Config() + "/other.xml"; }
};

TEST_F(HostilePresets, TruncatedFilesAreRefusedAndKept)
{
    KXMLItem tree(KString("KTestpresets"));
    for (int i = 0; i < 20; ++i)
        AddPreset(i % 3 ? tree : *AddFolder(tree, "F" + std::to_string(i)), "P" + std::to_string(i));
    manager.SavePresetsFile(tree, true);
    const std::string whole = ReadText(FilePath());
    // The cuts run from losing just the last two bytes down to an empty file, which must be
    // refused like the others.
    for (size_t cut : {whole.size() - 2, whole.size() / 2, size_t(60), size_t(10), size_t(0)})
    {
        const std::string truncated = whole.substr(0, cut);
        WriteText(FilePath(), truncated);
        // Counting answers 0 for an unreadable file, while adding must raise: a save at that point
        // would replace whatever the user could still rescue.
        EXPECT_EQ(manager.CountPresets(), 0) << cut;
        EXPECT_FALSE(KTestExceptions::MessageOf([&] { manager.AddNewPreset(); }).empty()) << cut;
        EXPECT_EQ(ReadText(FilePath()), truncated) << cut;
    }
}

TEST_F(HostilePresets, DeepNestingIsAContentErrorNotACrash)
{
    // The text is well formed with every folder closed, so its depth of 5000 is the only ground
    // for refusing it.
    std::string text = "<KTestpresets>";
    for (int i = 0; i < 5000; ++i)
        text += "<Directory Name=\"d\">";
    text += "<preset name=\"p\"/>";
    for (int i = 0; i < 5000; ++i)
        text += "</Directory>";
    text += "</KTestpresets>";
    ASSERT_TRUE(KOS::CreateDirectory(Folder()));
    WriteText(FilePath(), text);
    KXMLItem tree;
    EXPECT_FALSE(KTestExceptions::MessageOf([&] { manager.LoadPresetsFile(tree); }).empty());
    ReadEverything();
    EXPECT_EQ(ReadText(FilePath()), text);
}

TEST_F(HostilePresets, ThousandsOfFoldersAreFine)
{
    KXMLItem tree(KString("KTestpresets"));
    // Every 50th folder goes inside the previous such folder, giving a chain 60 deep (i = 0, 50,
    // ... 2950); the other 2940 lie at the root. The pointer must stay valid while the root gains
    // more children.
    KXMLItem* chain = &tree;
    for (int i = 0; i < 3000; ++i)
    {
        KXMLItem* folder = AddFolder(i % 50 ? tree : *chain, "Folder " + std::to_string(i));
        AddPreset(*folder, "P" + std::to_string(i), std::to_string(i));
        if (i % 50 == 0 && i / 50 < 200)
            chain = folder;
    }
    manager.SavePresetsFile(tree, true);
    EXPECT_EQ(manager.CountPresets(), 3000);
    // 2999 is the last index, so one step forward has to wrap round to 0.
    manager.currentPresetIndex = 2999;
    EXPECT_TRUE(manager.StepPreset(nullptr, 1));
    EXPECT_EQ(manager.currentPresetIndex, 0);
    KXMLItem read;
    ASSERT_TRUE(manager.LoadPresetsFile(read));
    KPresetFolderNode root;
    KPresetManagerBase::LoadDirectoryTree(root, read);
    // The root holds 2940 flat folders plus the head of the chain, 2941 in all.
    EXPECT_GT(root.children.Count(), 2900);
}

TEST_F(HostilePresets, ABadCompressedPresetFailsAloneAndTheOthersStillApply)
{
    KXMLItem tree(KString("KTestpresets"));
    AddPreset(tree, "good 1", "1");
    KXMLItem* bad = AddPreset(tree, "bad");
    AddPreset(tree, "good 2", "2");
    KPresetManagerBase::CompressPresets(tree);
    // Damaged after compressing, so the broken text is what reaches the file. Twelve hex digits
    // remain, which is six bytes.
    bad->SetText(KString("789C") + bad->GetText().Mid(4, 8));  // a zlib header and then too little
    WriteFile(tree);
    EXPECT_TRUE(manager.ApplyPresetByIndex(nullptr, 0));
    EXPECT_FALSE(KTestExceptions::MessageOf([&] { manager.ApplyPresetByIndex(nullptr, 1); }).empty());
    EXPECT_TRUE(manager.ApplyPresetByIndex(nullptr, 2));
    // Both other presets carry the value "1", so "2" can only come from the preset after the bad
    // one.
    EXPECT_EQ(owner.value, "2");
}

TEST_F(HostilePresets, AFolderInPlaceOfTheFileIsReportedNotOverwritten)
{
    ASSERT_TRUE(KOS::CreateDirectory(Folder()));
    ASSERT_TRUE(KOS::CreateDirectory(FilePath()));
    EXPECT_EQ(manager.CountPresets(), 0);
    EXPECT_FALSE(KTestExceptions::MessageOf([&] { manager.AddNewPreset(); }).empty());
    EXPECT_TRUE(KOS::IsDirectory(FilePath()));
}

TEST_F(HostilePresets, AHugeFileIsRefusedUnread)
{
    ASSERT_TRUE(KOS::CreateDirectory(Folder()));
    WriteText(FilePath(), "<KTestpresets>");
    const uintmax_t size = uintmax_t(300) << 20;
    std::filesystem::resize_file(FilePath(), size);  // sparse: nothing is written
    EXPECT_EQ(manager.CountPresets(), 0);
    // The exact message proves that size was the reason, not a parse error from the zero bytes
    // that fill the file.
    EXPECT_EQ(KTestExceptions::MessageOf([&] { manager.AddNewPreset(); }), "The presets file is too large.");
    EXPECT_EQ(std::filesystem::file_size(FilePath()), size);
}

// Random damage to a valid presets file with plain and compressed presets: flipped, cut, doubled
// and inserted bytes.
TEST_F(HostilePresets, Fuzz)
{
    KXMLItem tree(KString("KTestpresets"));
    for (int i = 0; i < 6; ++i)
    {
        KXMLItem* folder = i % 2 ? AddFolder(tree, i % 4 ? "Randomizer" : "Randomizer Multi") : &tree;
        KXMLItem* preset = AddPreset(*folder, "P" + std::to_string(i), std::to_string(i));
        preset->AddSubItem(KString("band"))->SetAttributeInt(KString("n"), i);
    }
    KXMLItem copy;
    copy.Assign(tree);
    // Compresses the copy only; tree stays plain for the merge file. The two presets added below
    // come after this call and so keep their text as given.
    KPresetManagerBase::CompressPresets(copy);
    AddPreset(copy, "plain");
    KXMLItem* raw = AddPreset(copy, "raw");
    raw->SetAttribute(KString("compressed"), KString("1"));
    raw->SetText(KString("3C70726573657420"));  // plain XML bytes, cut
    WriteFile(copy);
    const std::string original = ReadText(FilePath());
    WriteFile(tree, Other());

    uint32_t seed = 0x5EED;
    // A fixed seed makes every run damage the same bytes, so a failure can be repeated. Unsigned
    // overflow wraps by definition, and the low eight bits are dropped because they vary least in
    // such a generator. The result lies in 0 to below - 1, so below must not be 0; the edit loop
    // stops on empty text for that reason.
    auto next = [&](uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<size_t>((seed >> 8) % below);
    };
    const char specials[] = "<>/\"=&;#x0FZ\t\n";
    for (int round = 0; round < 300; ++round)
    {
        // Each round starts from the undamaged text, so damage never builds up beyond four edits.
        std::string text = original;
        const int edits = 1 + static_cast<int>(next(4));
        for (int e = 0; e < edits && !text.empty(); ++e)
        {
            const size_t at = next(static_cast<uint32_t>(text.size()));
            switch (next(4))
            {
            case 0: text[at] = static_cast<char>(next(256)); break;
            // As at is less than the size, this drops at least one byte; at 0 it empties the text
            // and ends the edits.
            case 1: text.resize(at); break;
            // Repeats up to 63 bytes in place; substr stops at the end of the text.
            case 2: text.insert(at, text.substr(at, next(64))); break;
            // The - 1 leaves out the array's terminating zero.
            default: text.insert(at, 1, specials[next(sizeof specials - 1)]); break;
            }
        }
        WriteText(FilePath(), text);
        // Ties the shared random state to the round, so random picks repeat as well.
        KSharedRandom::SetState(static_cast<uint32_t>(round));
        ReadEverything();
        // The merge is given this path too, so the file is renewed for the next round.
        WriteFile(tree, Other());
    }
}

}  // namespace
