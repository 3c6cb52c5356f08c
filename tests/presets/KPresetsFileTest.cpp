/*
 * Checks how preset trees are compressed, expanded, collected, merged and marked, mostly through
 * static functions of KPresetManagerBase on small XML trees built in memory. Compression moves a
 * preset's whole content into hexadecimal text and leaves its name outside, which lets collecting
 * and merging work on compressed trees without expanding them. Collecting returns pointers into
 * the tree, so changes made through the list change the tree itself. Bad input is expected to
 * raise an exception, whose message the tests capture. The last test covers the case-insensitive
 * name set and name map on their own.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/KTestExceptions.h"
#include "common/KTestXML.h"
#include "io/KMemoryStream.h"
#include "presets/KPresetManager.h"
#include "presets/KPresetNameSet.h"
#include "presets/KPresetsTestSupport.h"

namespace
{

using KPresetsTest::AddFolder;
using KPresetsTest::AddPreset;
using KTestExceptions::MessageOf;
using KTestXML::Attr;
using KTestXML::ParseXml;
using KTestXML::SameTree;

// A tree with presets at the root and in nested folders; some carry owner children.
std::unique_ptr<KXMLItem> SampleTree()
{
    // Collected, the four presets come as A, B, Kick, Sub, although Drums stands between A and B
    // in the tree. Tests rely on A being first and on its ExchangeIndex of 4.
    auto tree = std::make_unique<KXMLItem>(KString("KTestpresets"));
    KXMLItem* a = AddPreset(*tree, "A", "1");
    a->AddSubItem(KString("band"))->SetAttribute(KString("gain"), KString("3.5"));
    a->SetAttribute(KString("ExchangeIndex"), KString("4"));
    KXMLItem* drums = AddFolder(*tree, "Drums");
    AddPreset(*drums, "Kick", "2")->SetText(KString("some text"));
    KXMLItem* deep = AddFolder(*drums, "Deep");
    AddPreset(*deep, "Sub", "3");
    AddPreset(*tree, "B", "4");
    return tree;
}

// The tree with every compressed preset expanded in place.
void ExpandAll(KXMLItem& root)
{
    KList<KXMLItem*> list;
    KPresetManagerBase::CollectPresets(root, list);
    for (KXMLItem* preset : list)
    {
        // Expansion goes into a separate item because the preset is the source being read.
        // Assigning the result back keeps the element itself in place, so the collected pointers
        // stay valid.
        KXMLItem plain;
        KPresetManagerBase::ExpandPreset(*preset, plain);
        preset->Assign(plain);
    }
}

// ---------------------------------------------------------------- compressing and expanding

TEST(KPresetsFile, CompressedPresetsKeepOnlyTheirNameAndExpandToThePlainOnes)
{
    auto tree = SampleTree();
    // A copy taken before compression, which rewrites the tree in place; it is what the expanded
    // tree must equal at the end.
    auto original = std::make_unique<KXMLItem>();
    original->Assign(*tree);
    EXPECT_EQ(KPresetManagerBase::CompressPresets(*tree), 4);

    KList<KXMLItem*> list;
    KPresetManagerBase::CollectPresets(*tree, list);
    ASSERT_EQ(list.Count(), 4);
    for (KXMLItem* preset : list)
    {
        // The two attributes are the name and the compressed mark; the others, the children and
        // the text have moved into the payload.
        EXPECT_EQ(preset->GetAttributeCount(), 2);
        EXPECT_EQ(Attr(*preset, "compressed"), "1");
        EXPECT_EQ(preset->GetSubItemCount(), 0);
        // Upper-case hexadecimal of a zlib stream at the highest compression level.
        const std::string hex = preset->GetText().ToUTF8();
        // Checked first so that the four-digit prefix can be compared; each byte takes two digits,
        // hence the even length.
        ASSERT_GE(hex.size(), 4u);
        EXPECT_EQ(hex.size() % 2, 0u);
        EXPECT_EQ(hex.substr(0, 4), "78DA");
        EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    }
    // The ExchangeIndex the preset carried lives inside the payload.
    EXPECT_EQ(Attr(*list[0], "ExchangeIndex"), "<absent>");
    ExpandAll(*tree);
    EXPECT_TRUE(SameTree(*original, *tree));
}

TEST(KPresetsFile, ThePayloadIsTheCompactDocumentOfThePreset)
{
    auto tree = SampleTree();
    KPresetManagerBase::CompressPresets(*tree);
    KMemoryStream inflated;
    // The first item is preset A, and the second argument asks for the bytes to be inflated.
    tree->GetSubItemAt(0)->ReadBinary(inflated, true);
    std::string text(static_cast<size_t>(inflated.GetSize()), '\0');
    // Writing left the position at the end of the stream, so without going back the read would
    // return nothing.
    inflated.Seek(0, KStream::FromStart);
    inflated.Read(text.data(), static_cast<int32_t>(text.size()));
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << text;
    // The payload holds the attributes the preset had before compression, without the compressed
    // mark. ExchangeIndex comes first here although SampleTree sets it last, so the expected text
    // follows the writer's order and not the order of setting.
    EXPECT_NE(text.find("<preset ExchangeIndex=\"4\" name=\"A\" value=\"1\">"), std::string::npos) << text;
    // No tab means that the document is written without indentation.
    EXPECT_EQ(text.find('\t'), std::string::npos);
}

TEST(KPresetsFile, CompressingTwiceCompressesNothingTheSecondTime)
{
    auto tree = SampleTree();
    KPresetManagerBase::CompressPresets(*tree);
    // Comparing the bytes as well as the count shows that a compressed preset isn't wrapped in a
    // second payload.
    const std::string once = KPresetsTest::Bytes(*tree);
    EXPECT_EQ(KPresetManagerBase::CompressPresets(*tree), 0);
    EXPECT_EQ(KPresetsTest::Bytes(*tree), once);
}

TEST(KPresetsFile, UnnamedPresetsStayPlainAndTheRestAreCompressed)
{
    // Colour presets carry no name: one of them must not leave every later preset plain.
    struct Case
    {
        const char* xml;
        int32_t compressed;
        const char* plainValues;  // values of the presets left plain, in order
    };
    // The count covers only the presets that were compressed. In the second case a and c are
    // compressed and the unnamed one between them stays plain, giving 2 and "2"; in the third both
    // stay plain and their values join to "12".
    const Case cases[] = {
        {"<r><preset value=\"1\"/><preset name=\"b\" value=\"2\"/></r>", 1, "1"},
        {"<r><preset name=\"a\" value=\"1\"/><preset value=\"2\"/><preset name=\"c\" value=\"3\"/></r>", 2, "2"},
        {"<r><preset value=\"1\"/><preset value=\"2\"/></r>", 0, "12"},
    };
    for (const Case& c : cases)
    {
        auto tree = ParseXml(c.xml);
        EXPECT_EQ(KPresetManagerBase::CompressPresets(*tree), c.compressed) << c.xml;
        std::string plain;
        for (const KXMLItem* preset : tree->GetSubItems())
            if (!KPresetManagerBase::IsCompressed(*preset))
                plain += Attr(*preset, "value");
        EXPECT_EQ(plain, c.plainValues) << c.xml;
    }
}

TEST(KPresetsFile, AnyCompressedValueCountsAndAPlainPresetExpandsToACopy)
{
    auto tree =
        ParseXml("<r><preset name=\"x\" compressed=\"0\">ZZ</preset><preset name=\"y\" v=\"1\"><c/></preset></r>");
    // The presence of the attribute decides, not its value: "0" counts as compressed, even with
    // text that isn't hexadecimal.
    EXPECT_TRUE(KPresetManagerBase::IsCompressed(*tree->GetSubItemAt(0)));
    KXMLItem copy;
    KPresetManagerBase::ExpandPreset(*tree->GetSubItemAt(1), copy);
    EXPECT_TRUE(SameTree(*tree->GetSubItemAt(1), copy));
}

TEST(KPresetsFile, DamagedPayloadsRaiseAClearError)
{
    KXMLItem output;
    struct Case
    {
        const char* what;
        std::string text;
    };
    KXMLItem plainGarbage;
    const char garbage[] = "not zlib at all";
    // The size leaves out the terminating zero, and the bytes are stored uncompressed. The text is
    // thus valid hexadecimal, and the failure has to come from a later stage than decoding the
    // digits.
    plainGarbage.WriteBinary(garbage, static_cast<int32_t>(sizeof garbage - 1), false);
    KXMLItem cut;
    {
        KXMLItem preset(KString("preset"));
        preset.SetAttribute(KString("name"), KString("p"));
        // Fifty children make the stream long enough for half of it to be a real beginning with
        // its end missing.
        for (int i = 0; i < 50; ++i)
            preset.AddSubItem(KString("band"))->SetAttributeInt(KString("i"), i);
        KMemoryStream stream;
        preset.SaveCompressed(stream, KString("utf-8"));
        // SaveCompressed has already compressed the stream, so it is stored without compressing it
        // again.
        cut.WriteBinaryFromStream(stream, false);
        KString text = cut.GetText();
        // Division binds tighter than the mask, so the length is halved and then rounded down to
        // an even number: 206 digits give 103, then 102. Whole bytes remain, and the damage is the
        // missing end of the stream rather than an odd digit.
        cut.SetText(text.Mid(0, text.Length() / 2 & ~1));
    }
    const Case cases[] = {
        {"not hexadecimal", "ZZ12"},
        {"empty", ""},
        {"plain bytes that are no XML", plainGarbage.GetText().ToUTF8()},
        {"a zlib stream cut in half", cut.GetText().ToUTF8()},
    };
    for (const Case& c : cases)
    {
        KXMLItem preset(KString("preset"));
        preset.SetAttribute(KString("name"), KString("p"));
        preset.SetAttribute(KString("compressed"), KString("1"));
        preset.SetText(KString::FromUTF8(c.text));
        // An empty message would mean that nothing was raised. Each case needs an exception,
        // including the empty text, which must not expand to an empty preset.
        EXPECT_FALSE(MessageOf([&] { KPresetManagerBase::ExpandPreset(preset, output); }).empty()) << c.what;
    }
}

TEST(KPresetsFile, APayloadThatInflatesPastTheXMLLimitIsRefused)
{
    // A few hundred kilobytes of hexadecimal that would inflate to more than the limit.
    const size_t size = static_cast<size_t>(KXMLItem::MaxInflatedSize) + 4096;
    std::string bomb = "<preset name=\"b\">";
    // One repeated letter compresses extremely well, which keeps the stored text small while the
    // inflated size lies 4096 bytes past the limit.
    bomb.resize(size, 'a');
    KXMLItem preset(KString("preset"));
    preset.WriteBinary(bomb.data(), static_cast<int32_t>(bomb.size()), true);
    preset.SetAttribute(KString("name"), KString("b"));
    preset.SetAttribute(KString("compressed"), KString("1"));
    // The text must stay under 1048576 digits, or 512 KiB of compressed bytes, so that its own
    // length isn't what makes it large.
    EXPECT_LT(preset.GetText().Length(), 1 << 20);
    KXMLItem output;
    EXPECT_FALSE(MessageOf([&] { KPresetManagerBase::ExpandPreset(preset, output); }).empty());
}

// ---------------------------------------------------------------- collecting and folders

TEST(KPresetsFile, CollectingTakesAFoldersPresetsBeforeItsSubFolders)
{
    // The input mixes upper and lower case element names, places a preset after a sub-folder, and
    // hides one in an element that is not a folder.
    auto tree = ParseXml(
        "<r><Directory Name=\"F1\"><preset name=\"f1a\"/><Directory Name=\"F1a\"><preset name=\"deep\"/></Directory>"
        "<preset name=\"f1b\"/></Directory><preset name=\"root1\"/><DIRECTORY Name=\"F2\"><PRESET "
        "name=\"f2\"/></DIRECTORY>"
        "<preset name=\"root2\"/><other><preset name=\"hidden\"/></other></r>");
    KList<KXMLItem*> list;
    KPresetManagerBase::CollectPresets(*tree, list);
    std::string names;
    for (const KXMLItem* preset : list)
        names += Attr(*preset, "name") + " ";
    // The root's own presets come first, then F1 with f1a and f1b, then its sub-folder with deep,
    // and last F2. Element names match in either case, and the search doesn't enter the element
    // called other.
    EXPECT_EQ(names, "root1 root2 f1a f1b deep f2 ");
}

TEST(KPresetsFile, FolderNodesFollowTheDirectoriesAtEveryDepth)
{
    auto tree =
        ParseXml("<r><Directory Name=\"a\"><Directory Name=\"b\"><Directory Name=\"c\"/></Directory></Directory>"
                 "<Directory Name=\"d\"/><preset name=\"p\"/></r>");
    KPresetFolderNode root;
    // The nodes point at elements of the tree instead of copying them, so the tree has to outlive
    // the nodes.
    KPresetManagerBase::LoadDirectoryTree(root, *tree);
    EXPECT_EQ(root.element, tree.get());
    // The preset p gets no node; only folders do.
    ASSERT_EQ(root.children.Count(), 2);
    const KPresetFolderNode& a = *root.children[0];
    EXPECT_EQ(a.name.ToUTF8(), "a");
    EXPECT_EQ(root.children[1]->name.ToUTF8(), "d");
    ASSERT_EQ(a.children.Count(), 1);
    ASSERT_EQ(a.children[0]->children.Count(), 1);
    const KPresetFolderNode& c = *a.children[0]->children[0];
    EXPECT_EQ(c.name.ToUTF8(), "c");
    // Folder c lies three folders below the root: a, b, c.
    EXPECT_EQ(c.level, 3);
    EXPECT_EQ(c.parent, a.children[0]);
    EXPECT_EQ(Attr(*c.element, "Name"), "c");

    // A folder without the Name attribute raises an error instead of getting an empty name.
    auto unnamed = ParseXml("<r><Directory/></r>");
    KPresetFolderNode other;
    EXPECT_EQ(MessageOf([&] { KPresetManagerBase::LoadDirectoryTree(other, *unnamed); }),
              "Could not find required attribute (Name).");
}

TEST(KPresetsFile, DisplayNames)
{
    auto tree = ParseXml("<r><preset name=\"\"/><preset/><preset/><preset name=\"a/../b\"/></r>");
    // Set after parsing because an XML parser turns raw line breaks and tabs in attribute values
    // into spaces, and the replacement by GetPresetName would then go untested.
    tree->GetSubItemAt(2)->SetAttribute(KString("name"), KString("Warm\npad\tx"));
    KString content("untouched");
    // An empty name and a missing one differ: the empty one gives the placeholder text and true,
    // the missing one gives false and leaves the output as it was.
    EXPECT_TRUE(KPresetManagerBase::GetPresetName(*tree->GetSubItemAt(0), content));
    EXPECT_EQ(content.ToUTF8(), "Unnamed preset");
    content = KString("untouched");
    EXPECT_FALSE(KPresetManagerBase::GetPresetName(*tree->GetSubItemAt(1), content));
    EXPECT_EQ(content.ToUTF8(), "untouched");
    EXPECT_TRUE(KPresetManagerBase::GetPresetName(*tree->GetSubItemAt(2), content));
    EXPECT_EQ(content.ToUTF8(), "Warm pad x");
    // Only the display of white space is adjusted; slashes and dots come through unchanged, so the
    // result must not be taken for a file name.
    EXPECT_TRUE(KPresetManagerBase::GetPresetName(*tree->GetSubItemAt(3), content));
    EXPECT_EQ(content.ToUTF8(), "a/../b");
}

// ---------------------------------------------------------------- merging

TEST(KPresetsFile, NamesDifferingOnlyInCaseAreOneName)
{
    auto target = ParseXml("<r><preset name=\"BASS\" value=\"old\"/><Directory Name=\"drums\"><preset name=\"k\"/>"
                           "</Directory></r>");
    auto source = ParseXml("<r><preset name=\"Bass\" value=\"new\"/><preset name=\"bass\"/><Directory Name=\"Drums\">"
                           "<preset name=\"K\"/><preset name=\"snare\"/></Directory></r>");
    // Just snare is new: Bass and bass both match BASS, the folder Drums matches drums, and K
    // matches k inside it. The target's own preset wins, so its old value stays, and snare joins
    // the existing folder with the given index.
    EXPECT_EQ(KPresetManagerBase::MergePresets(*target, *source, 7), 1);
    ASSERT_EQ(target->GetSubItemCount(), 2);
    EXPECT_EQ(Attr(*target->GetSubItemAt(0), "value"), "old");
    const KXMLItem& drums = *target->GetSubItemAt(1);
    ASSERT_EQ(drums.GetSubItemCount(), 2);
    EXPECT_EQ(Attr(*drums.GetSubItemAt(1), "name"), "snare");
    EXPECT_EQ(Attr(*drums.GetSubItemAt(1), "ExchangeIndex"), "7");
}

TEST(KPresetsFile, NewPresetsOfOneNameAllComeOverWithTheIndex)
{
    auto target = ParseXml("<r><preset name=\"x\"/></r>");
    auto source = ParseXml("<r><preset name=\"y\" ExchangeIndex=\"2\"/><preset name=\"Y\"/></r>");
    // Names are compared with those the target had before the merge, so y, once added, doesn't
    // keep Y out. The index passed in replaces the 2 that y carried.
    EXPECT_EQ(KPresetManagerBase::MergePresets(*target, *source, 5), 2);
    ASSERT_EQ(target->GetSubItemCount(), 3);
    EXPECT_EQ(Attr(*target->GetSubItemAt(1), "ExchangeIndex"), "5");
    EXPECT_EQ(Attr(*target->GetSubItemAt(2), "name"), "Y");
}

TEST(KPresetsFile, AFolderTheTargetLacksComesWholeAndEveryPresetIsMarked)
{
    auto target = ParseXml("<r/>");
    auto source = ParseXml("<r><Directory Name=\"New\"><preset name=\"a\" ExchangeIndex=\"9\"/><Directory Name=\"Sub\">"
                           "<preset name=\"b\"/><preset name=\"c\"/></Directory></Directory></r>");
    // The result counts presets and not folders: a, b and c at two depths give 3. Marking also
    // reaches nested presets and overwrites the 9.
    EXPECT_EQ(KPresetManagerBase::MergePresets(*target, *source, 3), 3);
    KList<KXMLItem*> list;
    KPresetManagerBase::CollectPresets(*target, list);
    ASSERT_EQ(list.Count(), 3);
    for (const KXMLItem* preset : list)
        EXPECT_EQ(Attr(*preset, "ExchangeIndex"), "3");
}

TEST(KPresetsFile, MergingRaisesOnAPresetWithoutName)
{
    auto target = ParseXml("<r><preset name=\"a\"/></r>");
    auto source = ParseXml("<r><preset/></r>");
    // The required attribute is spelled name on presets but Name on folders, and the message shows
    // which one was missing.
    EXPECT_EQ(MessageOf([&] { KPresetManagerBase::MergePresets(*target, *source, 0); }),
              "Could not find required attribute (name).");
    auto folder = ParseXml("<r><Directory/></r>");
    EXPECT_EQ(MessageOf([&] { KPresetManagerBase::MergePresets(*target, *folder, 0); }),
              "Could not find required attribute (Name).");
}

TEST(KPresetsFile, CompressedPresetsAreComparedByTheirOuterName)
{
    auto target = SampleTree();
    KPresetManagerBase::CompressPresets(*target);
    auto source = SampleTree();
    // The target is compressed and the source plain, yet all four presets are recognised as
    // present, because the name stays outside the payload.
    EXPECT_EQ(KPresetManagerBase::MergePresets(*target, *source, 1), 0);
}

TEST(KPresetsFile, MarkingSetsMissingIndicesOrEveryOne)
{
    auto tree = ParseXml("<r><preset name=\"a\" ExchangeIndex=\"4\"/><preset name=\"b\"/><Directory Name=\"d\">"
                         "<preset name=\"c\"/></Directory></r>");
    // With false, only presets that lack an index are marked: b and the nested c, so 2, while a
    // keeps its 4. With true, all three are overwritten. The result is the number of presets
    // marked.
    EXPECT_EQ(KPresetManagerBase::MarkExchangePresets(*tree, false, KString("0")), 2);
    EXPECT_EQ(Attr(*tree->GetSubItemAt(0), "ExchangeIndex"), "4");
    EXPECT_EQ(KPresetManagerBase::MarkExchangePresets(*tree, true, KString("8")), 3);
    EXPECT_EQ(Attr(*tree->GetSubItemAt(0), "ExchangeIndex"), "8");
}

TEST(KPresetNameSet, SetsAndMapsIgnoreCaseOverManyNames)
{
    KPresetNameSet set;
    KPresetNameMap map;
    KXMLItem elements[3];
    // Thousands of names make the containers grow well past a small size, so lookups are tested on
    // a large content.
    for (int i = 0; i < 3000; ++i)
    {
        const KString name = KString::Printf("Preset %d", i);
        EXPECT_TRUE(set.Add(name));
        map.Add(name, &elements[i % 3]);
    }
    // Adding a name that differs only in case is refused and leaves the count at 3000.
    EXPECT_FALSE(set.Add(KString("PRESET 17")));
    EXPECT_EQ(set.Count(), 3000);
    EXPECT_TRUE(set.Contains(KString("preset 2999")));
    EXPECT_FALSE(set.Contains(KString("preset 3000")));
    // The map returns the stored pointer itself: name 4 was added with element 4 % 3 = 1.
    EXPECT_EQ(map.Find(KString("PRESET 4")), &elements[1]);
    EXPECT_EQ(map.Find(KString("nothing")), nullptr);
    // A new pair goes before the equal ones: the last added is the one found.
    map.Add(KString("preset 4"), &elements[2]);
    EXPECT_EQ(map.Find(KString("Preset 4")), &elements[2]);
}

}  // namespace
