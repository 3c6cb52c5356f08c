// Export and import of one preset folder as a preset directory file (".kpresets"): what the
// file holds, what an import replaces, the rebuilt tree, and files from elsewhere that must be
// refused before anything is asked or changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "io/KMemoryStream.h"
#include "io/KZLibStream.h"
#include "presets/folders/KPresetFoldersTestSupport.h"

namespace
{

using namespace KPresetFoldersTests;

class PresetDirectory : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        SeedCollection();
    }
    std::string Exported(const std::string& name) const { return Root() + "/" + name + ".kpresets"; }

    // Exports the folder under the name (the dialog adds the extension).
    void Export(const std::string& folder, const std::string& name)
    {
        SelectFolder(folder);
        Run([&] { window->OnExportFolder(); }, SaveAs(Root(), name));
        ASSERT_TRUE(KOS::FileExists(Exported(name))) << name;
    }
    // Imports the file of the dialog's folder into the folder, answering the question with Yes.
    void Import(const std::string& folder, const std::string& file, std::string* question = nullptr)
    {
        SelectFolder(folder);
        Run([&] { window->OnImportFolder(); }, Then(OpenFile(Root(), file), {AwaitReply(), Reply(Yes, question)}));
    }
    // Every node of the tree is open.
    bool AllOpen() const
    {
        std::vector<KPresetTreeNode*> pending{RootNode()};
        while (!pending.empty())
        {
            KPresetTreeNode* node = pending.back();
            pending.pop_back();
            if (!node->IsOpen())
                return false;
            for (int32_t i = 0; i < node->GetChildCount(); ++i)
                pending.push_back(node->GetChildNode(i));
        }
        return true;
    }
    // The children of an element, each written compactly, for comparisons.
    static std::vector<std::string> ChildBytes(const KXMLItem& element)
    {
        std::vector<std::string> children;
        for (int32_t i = 0; i < element.GetSubItemCount(); ++i)
            children.push_back(KPresetsTest::Bytes(*element.GetSubItemAt(i)));
        return children;
    }
    // The presets file holds exactly what the window shows.
    void ExpectSaved()
    {
        KXMLItem saved;
        ASSERT_TRUE(manager.LoadPresetsFile(saved));
        EXPECT_EQ(KPresetsTest::Bytes(saved), KPresetsTest::Bytes(window->GetDocument()));
    }
};

TEST_F(PresetDirectory, ExportWritesTheFolderAsAnIndentedUtf8Document)
{
    Open();
    SelectFolder("A");
    const std::string bytes = FileText();
    const int64_t mtime = ModificationTime(PresetsFile());
    std::string title, identity, filter;
    StepList steps = SaveAs(Root(), "folder a", &title);
    steps.insert(steps.begin() + 1, [&] {
        KFileDialog* dialog = Shown<KFileDialog>();
        ASSERT_NE(dialog, nullptr);
        identity = S(dialog->GetId());
        filter = S(dialog->GetFilterCaption(0));
        EXPECT_EQ(dialog->GetFilters()->Count(), 1);
    });
    Run([&] { window->OnExportFolder(); }, steps);
    EXPECT_EQ(title, "Export preset directory");
    EXPECT_EQ(identity, "ExportPresets");
    EXPECT_EQ(filter, "Preset directories (kpresets)");

    const std::string text = KTestFiles::ReadText(Exported("folder a"));
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << text;
    EXPECT_NE(text.find("\n\t<preset"), std::string::npos) << "indented with tabs: " << text;
    KXMLItem read;
    ASSERT_TRUE(read.LoadFromFile(K(Exported("folder a"))));
    // The folder's element itself, unchanged, presets compressed as in the document.
    EXPECT_EQ(KPresetsTest::Bytes(read), KPresetsTest::Bytes(*FolderAt("A")->element));
    EXPECT_EQ(S(read.GetName()), "Directory");
    EXPECT_EQ(S(read.GetAttributeOrDefault(KString("Name"), KString())), "A");
    // The presets file is only read.
    EXPECT_EQ(FileText(), bytes);
    EXPECT_EQ(ModificationTime(PresetsFile()), mtime);
}

// An export over an older file that cannot be written whole keeps the older file as it was and
// leaves no temporary file behind.
TEST_F(PresetDirectory, AFailedExportKeepsTheOlderFileAndShowsTheError)
{
    Open();
    Export("A", "a");
    const std::string older = KTestFiles::ReadText(Exported("a"));
    std::vector<KOS::DirEntry> before, after;
    ASSERT_TRUE(KOS::ListDirectory(Root(), before));
    SelectFolder("");
    std::string rewrite, error;
    {
        FullDisk full;
        Run([&] { window->OnExportFolder(); },
            Then(SaveAs(Root(), "a"), {AwaitReply(), Reply(Yes, &rewrite), AwaitReply(), Reply(Yes, &error)}));
    }
    EXPECT_FALSE(rewrite.empty()) << "the dialog asks before it replaces a file";
    EXPECT_FALSE(error.empty());
    EXPECT_NE(error, rewrite);
    EXPECT_EQ(KTestFiles::ReadText(Exported("a")), older);
    ASSERT_TRUE(KOS::ListDirectory(Root(), after));
    std::vector<std::string> namesBefore, namesAfter;
    for (const auto& entry : before)
        namesBefore.push_back(entry.name);
    for (const auto& entry : after)
        namesAfter.push_back(entry.name);
    EXPECT_EQ(namesAfter, namesBefore);
}

TEST_F(PresetDirectory, ExportThenImportIntoAnEmptyFolderReproducesIt)
{
    KXMLItem tree(KString("KTestpresets"));
    AddPreset(tree, "P1");
    KXMLItem* a = AddFolder(tree, "A");
    AddPreset(*a, "A1", "11");
    AddPreset(*a, "A2", "12");
    AddPreset(*AddFolder(*AddFolder(*a, "A sub"), "deeper"), "AD1", "111");
    AddFolder(tree, "E");
    SaveDocument(tree);
    Open();
    Export("A", "a");
    std::string question;
    Import("E", "a.kpresets", &question);
    EXPECT_EQ(question, ImportQuestion);

    KPresetTreeNode* e = FolderAt("E");
    ASSERT_NE(e, nullptr) << "the folder keeps its name";
    EXPECT_EQ(ChildBytes(*e->element), ChildBytes(*FolderAt("A")->element));
    EXPECT_EQ(TreeRows(), "Default+ .[A]+ ..[A sub]+ ...[deeper] .[E]+ ..[A sub]+ ...[deeper]");
    EXPECT_EQ(SelectedName(), "Default");
    EXPECT_TRUE(AllOpen());
    ExpectConsistent();
    ExpectSaved();
}

// The root's file carries the whole document; imported into a deep folder it nests the whole
// collection there, and afterwards the root is selected and every folder open, even those
// closed before.
TEST_F(PresetDirectory, TheRootsFileImportedIntoASubfolderNestsTheWholeCollection)
{
    Open();
    Export("", "all");
    KXMLItem read;
    ASSERT_TRUE(read.LoadFromFile(K(Exported("all"))));
    EXPECT_EQ(S(read.GetName()), "KTestpresets");
    EXPECT_EQ(S(read.GetAttributeOrDefault(KString("ExchangeIndex"), KString())), "7");
    const std::vector<std::string> whole = ChildBytes(window->GetDocument());

    FolderAt("A")->SetOpen(false);
    window->GetTree()->Actualise();
    Import("A/A sub", "all.kpresets");
    EXPECT_EQ(ChildBytes(*FolderAt("A/A sub")->element), whole);
    EXPECT_EQ(S(FolderAt("A/A sub")->element->GetAttributeOrDefault(KString("Name"), KString())), "A sub");
    EXPECT_EQ(TreeRows(), "Default+ .[A]+ ..[A sub]+ ...[A]+ ....[A sub] ...[B] .[B]");
    EXPECT_EQ(SelectedName(), "Default");
    EXPECT_EQ(ListRows(), (std::vector<std::string>{"P1", "P2"}));
    EXPECT_TRUE(AllOpen());
    // The document's root keeps its own attributes.
    EXPECT_EQ(S(window->GetDocument().GetAttributeOrDefault(KString("ExchangeIndex"), KString())), "7");
    ExpectConsistent();
    ExpectSaved();
}

// Only the children of the file's root are taken; the folder keeps its own name and place.
TEST_F(PresetDirectory, AnImportTakesOnlyTheChildrenOfTheFilesRoot)
{
    const struct
    {
        const char* what;
        const char* text;
        std::vector<std::string> children;  // element names in the folder afterwards
        std::vector<std::string> rows;
    } cases[] = {
        {"an empty root empties the folder", "<Directory Name=\"Other\"/>", {}, {}},
        {"a preset as the root gives its children", "<preset name=\"p\"><band n=\"1\"/></preset>", {"band"}, {}},
        {"any root name", "<Whatever a=\"1\"><preset name=\"q\" value=\"3\"/></Whatever>", {"preset"}, {"q"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SeedCollection();
        Open();
        KTestFiles::WriteText(Root() + "/in.kpresets", c.text);
        Import("A", "in.kpresets");
        KPresetTreeNode* a = FolderAt("A");
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(S(a->element->GetAttributeOrDefault(KString("Name"), KString())), "A");
        EXPECT_EQ(window->GetDocument().GetSubItemAt(2), a->element) << "in its place";
        std::vector<std::string> names;
        for (int32_t i = 0; i < a->element->GetSubItemCount(); ++i)
            names.push_back(S(a->element->GetSubItemAt(i)->GetName()));
        EXPECT_EQ(names, c.children);
        SelectFolder("A");
        EXPECT_EQ(ListRows(), c.rows);
        ExpectConsistent();
        ExpectSaved();
    }
}

TEST_F(PresetDirectory, NoOrCancelAfterChoosingChangesNothing)
{
    Open();
    Export("B", "b");
    for (bool cancel : {false, true})
    {
        SCOPED_TRACE(cancel ? "cancelled dialog" : "No");
        SelectFolder("A");
        const std::string rows = TreeRows();
        const std::string document = KPresetsTest::Bytes(window->GetDocument());
        const std::string bytes = FileText();
        const int64_t mtime = ModificationTime(PresetsFile());
        std::string question;
        StepList steps = cancel ? StepList{AwaitFileDialog(),
                                           [this] {
                                               Quiet();
                                               ClickCentre(Shown<KFileDialog>()->GetCancelButton());
                                           }}
                                : Then(OpenFile(Root(), "b.kpresets"), {AwaitReply(), Reply(No, &question)});
        Run([&] { window->OnImportFolder(); }, steps);
        if (!cancel)
        {
            EXPECT_EQ(question, ImportQuestion);
        }
        EXPECT_EQ(TreeRows(), rows);
        EXPECT_EQ(SelectedName(), "A");
        EXPECT_EQ(KPresetsTest::Bytes(window->GetDocument()), document);
        EXPECT_EQ(FileText(), bytes);
        EXPECT_EQ(ModificationTime(PresetsFile()), mtime);
    }
}

std::string Repeated(const std::string& part, int count)
{
    std::string text;
    text.reserve(part.size() * size_t(count));
    for (int i = 0; i < count; ++i)
        text += part;
    return text;
}

// Files from elsewhere that are no preset directory: the error is shown instead of the question,
// and the document, the tree and the presets file stay as they were.
TEST_F(PresetDirectory, HostileFilesAreRefusedBeforeTheQuestion)
{
    Open();
    Export("", "whole");
    const std::string whole = KTestFiles::ReadText(Exported("whole"));
    std::string binary;
    for (int i = 0; i < 256; ++i)
        binary += static_cast<char>(i);
    const struct
    {
        const char* name;
        std::string text;
        const char* message;  // empty: any message but the question
    } cases[] = {
        {"words", "just some words, no XML", "Text outside of any element."},
        {"empty", "", "The XML does not contain any elements."},
        {"comment", "<?xml version=\"1.0\"?>\n<!-- nothing else -->\n", "The XML does not contain any elements."},
        {"unnamed", "<x><Directory Name=\"ok\"><Directory><preset name=\"p\"/></Directory></Directory></x>",
         "Could not find required attribute (Name)."},
        {"unnamedlower", "<x><directory/></x>", "Could not find required attribute (Name)."},
        {"million", "<x>" + Repeated("<preset name=\"p\"/>", 1000000) + "</x>",
         "Invalid file contents. The document has too many elements."},
        {"deep", Repeated("<Directory Name=\"d\">", 10000) + Repeated("</Directory>", 10000),
         "Invalid file contents. Elements are nested too deeply."},
        {"truncated", whole.substr(0, whole.size() / 2), "Invalid file contents. The document is incomplete."},
        {"twice", "<x/><y/>", "Invalid file contents. There is content after the root element."},
        {"binary", binary, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KTestFiles::WriteText(Root() + "/" + c.name + ".kpresets", c.text);
        SelectFolder("A");
        const std::string rows = TreeRows();
        const std::string document = KPresetsTest::Bytes(window->GetDocument());
        const std::string bytes = FileText();
        const int64_t mtime = ModificationTime(PresetsFile());
        std::string error;
        bool more = true;
        Run([&] { window->OnImportFolder(); },
            Then(OpenFile(Root(), std::string(c.name) + ".kpresets"),
                 {AwaitReply(), Reply(Yes, &error), Pause(), [&] { more = AnyDialog(); }}));
        if (*c.message != '\0')
        {
            EXPECT_EQ(error, c.message);
        }
        EXPECT_FALSE(error.empty());
        EXPECT_NE(error, ImportQuestion);
        EXPECT_FALSE(more) << "nothing is asked after the error";
        EXPECT_EQ(TreeRows(), rows);
        EXPECT_EQ(SelectedName(), "A");
        EXPECT_EQ(KPresetsTest::Bytes(window->GetDocument()), document);
        EXPECT_EQ(FileText(), bytes);
        EXPECT_EQ(ModificationTime(PresetsFile()), mtime);
    }
}

TEST_F(PresetDirectory, AHugeFileIsRefusedUnread)
{
    Open();
    KTestFiles::WriteText(Root() + "/huge.kpresets", "<x>");
    std::filesystem::resize_file(Root() + "/huge.kpresets", uintmax_t(300) << 20);  // sparse
    SelectFolder("A");
    const std::string bytes = FileText();
    std::string error;
    Run([&] { window->OnImportFolder(); }, Then(OpenFile(Root(), "huge.kpresets"), {AwaitReply(), Reply(Yes, &error)}));
    EXPECT_EQ(error, "The preset directory file is too large.");
    EXPECT_EQ(TreeRows(), "Default+ .[A]+ ..[A sub] .[B]");
    EXPECT_EQ(FileText(), bytes);
}

// A compressed preset that inflates without end is copied as it is, and refused when it is
// loaded; the presets beside it still load.
TEST_F(PresetDirectory, AnInflateBombInACompressedPresetFailsWhenLoaded)
{
    KMemoryStream packed;
    {
        KZLibStream deflater(&packed, true, 100);
        const std::string head = "<preset name=\"bomb\" value=\"9\">";
        deflater.Write(head.data(), static_cast<int32_t>(head.size()));
        const std::string blanks(1 << 16, ' ');
        // Past the inflate limit of the XML reader.
        for (int64_t written = 0; written <= KXMLItem::MaxInflatedSize; written += int64_t(blanks.size()))
            deflater.Write(blanks.data(), static_cast<int32_t>(blanks.size()));
        const std::string tail = "</preset>";
        deflater.Write(tail.data(), static_cast<int32_t>(tail.size()));
        deflater.Finish();
    }
    KXMLItem directory(KString("Directory"));
    KXMLItem* bomb = directory.AddSubItem(KString("preset"));
    bomb->SetAttribute(KString("name"), KString("bomb"));
    bomb->SetAttribute(KString("compressed"), KString("1"));
    bomb->WriteBinaryFromStream(packed, false);
    AddPreset(directory, "fine", "5");
    directory.SaveToFile(K(Root() + "/bomb.kpresets"), false, KString("utf-8"));

    Open();
    Import("", "bomb.kpresets");
    // Into the root: every preset and folder replaced, the root's own attributes kept.
    ASSERT_EQ(ListRows(), (std::vector<std::string>{"bomb", "fine"}));
    EXPECT_EQ(TreeRows(), "Default");
    EXPECT_EQ(S(window->GetDocument().GetAttributeOrDefault(KString("ExchangeIndex"), KString())), "7");
    ExpectSaved();

    SelectRow(0);
    std::string error;
    Run([&] { window->OnLoadPreset(); }, {AwaitReply(), Reply(Yes, &error)});
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(owner.loaded.empty()) << "nothing reached the owner";
    SelectRow(1);
    Run([&] { window->OnLoadPreset(); }, {});
    EXPECT_EQ(owner.value, "5");
}

// A write that fails after the question keeps the presets file; the document holds the import
// and the tree is built from it all the same.
TEST_F(PresetDirectory, AFailedWriteAfterTheQuestionStillRebuildsTheTree)
{
    Open();
    Export("A", "a");
    const std::string bytes = FileText();
    std::string error;
    {
        FullDisk full;
        SelectFolder("B");
        Run([&] { window->OnImportFolder(); },
            Then(OpenFile(Root(), "a.kpresets"), {AwaitReply(), Reply(Yes), AwaitReply(), Reply(Yes, &error)}));
    }
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(FileText(), bytes);
    EXPECT_EQ(TreeRows(), "Default+ .[A]+ ..[A sub] .[B]+ ..[A sub]");
    EXPECT_EQ(SelectedName(), "Default");
    ExpectConsistent();
}

// The commands touch the presets folder (the presets file, the windows' states) and the export
// file, nothing else of the home.
TEST_F(PresetDirectory, NothingOutsideThePresetsFolderAndTheExportFileChanges)
{
    Open();
    Export("A", "warm-up");  // the dialogs' first states
    const std::map<std::string, FileState> before = HomeState();
    Export("A", "out");
    Import("B", "out.kpresets");
    SelectFolder("B");
    Run([&] { window->OnAddFolder(); }, {Answer("New")});
    Run([&] { window->OnRenameFolder(); }, {Answer("Newer")});
    Run([&] { window->OnDeleteFolder(); }, {Reply(Yes)});
    SelectFolder("A");
    SelectRow(0);
    Run([&] { window->OnDeletePreset(); }, {Reply(Yes)});
    const std::map<std::string, FileState> after = HomeState();

    std::vector<std::string> changed;
    for (const auto& [path, state] : after)
        if (auto it = before.find(path); it == before.end() || !(it->second == state))
            changed.push_back(path);
    for (const auto& [path, state] : before)
        if (after.find(path) == after.end())
            changed.push_back(path);
    bool presetsChanged = false, exported = false;
    for (const std::string& path : changed)
    {
        presetsChanged = presetsChanged || path == PresetsFile();
        exported = exported || path == Exported("out");
        EXPECT_TRUE(path.rfind(PresetsFolder() + "/", 0) == 0 || path == Exported("out")) << path;
    }
    EXPECT_TRUE(presetsChanged);
    EXPECT_TRUE(exported);
}

}  // namespace
