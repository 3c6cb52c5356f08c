// The screenshot of a window: the next free number in the user's "Screenshots" folder, the picture
// of the back buffer, never an overwrite, never a write through a symbolic link, and the error
// window with no forced cursor left behind when no file can be made.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "KTopLevelTestSupport.h"
#include "graphics/KBitmap.h"
#include "io/KModule.h"
#include "platform/os/KOSFiles.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/controls/KWindowScreenshot.h"

using namespace KTopLevelTest;

namespace
{
// Takes the place of the error dialog so that a test can read what would have been shown. The
// handler is a static function with no object behind it, so what it records has to live in
// statics.
struct ErrorShown
{
    static void Show(const KString& message, int32_t format, KControl* owner, const KString& caption)
    {
        ++count;
        lastMessage = message;
        lastFormat = format;
        lastOwner = owner;
        lastCaption = caption;
        // Sampled during the call, because the forced cursor is released again by the time
        // SaveScreenshot returns. The three values stay apart: 1 is the wait cursor, -1 is no
        // forced cursor, and 0 means that no dialog came up.
        if (KWindows* windows = KGetWindows())
            cursorWhileShown = windows->GetForcedCursor();
    }
    // The statics outlive a test, so SetUp clears them; a count left by an earlier test would
    // upset the checks for 0 or 1.
    static void Reset()
    {
        count = 0;
        lastMessage = KString();
        lastCaption = KString();
        lastFormat = 0;
        lastOwner = nullptr;
        cursorWhileShown = 0;
    }
    static inline int count = 0;
    static inline KString lastMessage, lastCaption;
    static inline int32_t lastFormat = 0;
    static inline KControl* lastOwner = nullptr;
    static inline int32_t cursorWhileShown = 0;
};

// A file that cannot be opened reads as an empty string, so comparing with a non-empty text also
// fails when the file has vanished.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream is a temporary, closed at the end of the statement, so the bytes are on disk before
// the next line looks at them.
void WriteAll(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Pads to two digits, the form the screenshot code is expected to use: 5 gives KOrvanta05.png and
// 99 gives KOrvanta99.png.
std::string Numbered(int n)
{
    char name[16];
    std::snprintf(name, sizeof name, "KOrvanta%02d.png", n);
    return name;
}

// Gives the module a known product name and data folder, so that the file names and the folder can
// be predicted, and opens a small window to take the picture of.
class Screenshot : public Fixture
{
protected:
    void SetUp() override
    {
        // The base comes first: it sets up the window manager that MakeWindow needs further down.
        Fixture::SetUp();
        if (KGetModule() == nullptr)
            KEnsureModule();
        module = KGetModule();
        ASSERT_NE(module, nullptr);
        // The module is shared by the whole test process, so its names are kept here and put back
        // in TearDown.
        oldName = module->GetName();
        oldFolder = module->GetDataFolderName();
        module->SetName("Kelvane KOrvanta");
        module->SetDataFolderName("KOrvanta");
        previous = KSetErrorDialogHandler(&ErrorShown::Show);
        ErrorShown::Reset();
        // Only the path is put together here. Nothing is created, so a test can start with the
        // folder present, missing or blocked by a file.
        folder = home.Config() + "/Kelvane/KOrvanta/Screenshots";
        window = MakeWindow(nullptr, "shot", 10, 10, 40, 30);
        window->OpenWindow();
    }
    void TearDown() override
    {
        KSetErrorDialogHandler(previous);
        module->SetName(oldName);
        module->SetDataFolderName(oldFolder);
        Fixture::TearDown();
    }
    // The product's data folder, and the screenshot folder in it unless only the parent is asked for.
    void MakeFolder(bool parentOnly = false)
    {
        // The parent comes before the child, one level per call. A level that is there already is
        // accepted.
        for (const std::string& level : {home.Config() + "/Kelvane", home.Config() + "/Kelvane/KOrvanta"})
            ASSERT_TRUE(KOS::CreateDirectory(level) || KOS::IsDirectory(level)) << level;
        // Leaving out the last level keeps its name free, so that a test can put something other
        // than a folder there.
        if (!parentOnly)
        {
            ASSERT_TRUE(KOS::CreateDirectory(folder));
        }
    }
    // Counts whatever lies in the folder, not just numbered pictures, so a forgotten temporary
    // file shows up as one entry too many.
    int EntriesInFolder()
    {
        std::vector<KOS::DirEntry> entries;
        KOS::ListDirectory(folder, entries);
        return int(entries.size());
    }

    KModule* module = nullptr;
    KString oldName, oldFolder;
    KErrorDialogHandler previous = nullptr;
    std::string folder;
    // Owned by the fixture's roots, which TearDown empties; never delete it here.
    TestWindow* window = nullptr;
};
}  // namespace

TEST(ScreenshotName, TheModuleNameWithoutTheMakersName)
{
    KEnsureModule();
    KModule* module = KGetModule();
    ASSERT_NE(module, nullptr);
    const KString old = module->GetName();
    // The maker's name goes whatever its case and however often it leads: "Kelvane Kelvane Twice"
    // leaves "Twice". Folders, the extension and leading dots go as well. When nothing is left, as
    // with "Kelvane ", the name falls back to "Screenshot".
    const struct
    {
        const char* name;
        const char* base;
    } cases[] = {
        {"Kelvane KOrvanta", "KOrvanta"},
        {"KELVANE KOrvanta", "KOrvanta"},
        {"Kelvane Kelvane Twice", "Twice"},
        {"KOrvanta", "KOrvanta"},
        {"/usr/lib/vst/Kelvane KOrvanta.so", "KOrvanta"},
        {"..hidden", "hidden"},
        {"", "Screenshot"},
        {"Kelvane ", "Screenshot"},
    };
    for (const auto& c : cases)
    {
        module->SetName(c.name);
        EXPECT_EQ(KScreenshotBaseName(), KString(c.base)) << c.name;
    }
    module->SetName(old);
}

TEST_F(Screenshot, TheNextFreeNumberGetsThePictureOfTheBackBuffer)
{
    MakeFolder();
    // Numbers 00 to 04 are taken, so the first free one is 05. Each file has its own text, which
    // would show if any of them were replaced.
    for (int n = 0; n < 5; ++n)
        WriteAll(folder + "/" + Numbered(n), "older " + std::to_string(n));
    window->SaveScreenshot();
    EXPECT_EQ(ErrorShown::count, 0) << ErrorShown::lastMessage.ToUTF8();
    const std::string written = folder + "/" + Numbered(5);
    ASSERT_TRUE(KOS::FileExists(written));
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(ReadAll(folder + "/" + Numbered(n)), "older " + std::to_string(n)) << "never overwritten";
    EXPECT_EQ(EntriesInFolder(), 6) << "no temporary file is left behind";
    EXPECT_EQ(windows->GetForcedCursor(), -1);

    // The file is read back and compared pixel by pixel with a fresh copy of the window's bitmap.
    // The sizes are asserted first, so the loops stay inside both pictures.
    KBitmap saved;
    saved.LoadPNGFile(KString::FromUTF8(written));
    KBitmap expected;
    ASSERT_TRUE(system->CopyWindowBitmap(window, expected));
    ASSERT_EQ(saved.GetWidth(), expected.GetWidth());
    ASSERT_EQ(saved.GetHeight(), expected.GetHeight());
    EXPECT_EQ(saved.GetWidth(), 40);
    for (int32_t y = 0; y < saved.GetHeight(); ++y)
        for (int32_t x = 0; x < saved.GetWidth(); ++x)
            ASSERT_EQ(saved.At(x, y), expected.At(x, y)) << x << "," << y;

    // The picture just written now counts as taken, so the search has to go on to 06.
    window->SaveScreenshot();
    EXPECT_TRUE(KOS::FileExists(folder + "/" + Numbered(6)));
}

TEST_F(Screenshot, TheFolderIsMadeWhenItIsMissing)
{
    // MakeFolder is not called, so the save itself has to make the missing folders.
    window->SaveScreenshot();
    EXPECT_EQ(ErrorShown::count, 0) << ErrorShown::lastMessage.ToUTF8();
    EXPECT_TRUE(KOS::FileExists(folder + "/" + Numbered(0)));
}

TEST_F(Screenshot, WithAllHundredNumbersTakenNothingIsOverwritten)
{
    MakeFolder();
    // The numbers have two digits, so 00 to 99 are all the candidates and no free one remains.
    for (int n = 0; n < 100; ++n)
        WriteAll(folder + "/" + Numbered(n), "kept " + std::to_string(n));
    window->SaveScreenshot();
    ASSERT_EQ(ErrorShown::count, 1);
    // The message names the last candidate tried, number 99.
    const std::string last = folder + "/" + Numbered(99);
    EXPECT_EQ(ErrorShown::lastMessage.ToUTF8(),
              "File \"" + last +
                  "\" could not be created. Make sure there is no write-protected file already existing.");
    EXPECT_EQ(ErrorShown::lastFormat, 24);
    EXPECT_EQ(ErrorShown::lastOwner, window);
    EXPECT_EQ(ErrorShown::lastCaption.Length(), 0);
    EXPECT_EQ(ErrorShown::cursorWhileShown, 1) << "the wait cursor is forced while it works";
    EXPECT_EQ(windows->GetForcedCursor(), -1) << "and not left behind";
    for (int n = 0; n < 100; ++n)
        ASSERT_EQ(ReadAll(folder + "/" + Numbered(n)), "kept " + std::to_string(n));
    EXPECT_EQ(EntriesInFolder(), 100);
}

TEST_F(Screenshot, AFolderThatCannotBeWrittenShowsTheError)
{
    MakeFolder(true);
    // A file where the folder should be: nothing can be made inside it, whoever runs the test.
    WriteAll(folder, "not a folder");
    window->SaveScreenshot();
    ASSERT_EQ(ErrorShown::count, 1);
    EXPECT_NE(ErrorShown::lastMessage.Length(), 0);
    EXPECT_EQ(ErrorShown::lastFormat, 24);
    EXPECT_EQ(windows->GetForcedCursor(), -1);
    EXPECT_EQ(ReadAll(folder), "not a folder");
}

TEST_F(Screenshot, ASymbolicLinkAtACandidateIsPassedOverNeverFollowed)
{
    // Two kinds of link stand at 00 and 01: one to a real file, one to nothing. An existence check
    // that follows links would take the second for a free number and write through it. The picture
    // must land at 02.
    MakeFolder();
    const std::string outside = home.Home() + "/precious.txt";
    WriteAll(outside, "precious");
    ASSERT_TRUE(KOS::CreateSymbolicLink(outside, folder + "/" + Numbered(0)));
    const std::string dangling = home.Home() + "/nothing-here.png";
    ASSERT_TRUE(KOS::CreateSymbolicLink(dangling, folder + "/" + Numbered(1)));
    window->SaveScreenshot();
    EXPECT_EQ(ErrorShown::count, 0) << ErrorShown::lastMessage.ToUTF8();
    EXPECT_EQ(ReadAll(outside), "precious");
    EXPECT_FALSE(KOS::FileExists(dangling)) << "nothing is created through a dangling link";
    // The links themselves have to survive too; replacing one by a picture would leave the outside
    // file intact and pass the checks above.
    EXPECT_TRUE(KOS::IsSymbolicLink(folder + "/" + Numbered(0)));
    EXPECT_TRUE(KOS::IsSymbolicLink(folder + "/" + Numbered(1)));
    EXPECT_TRUE(KOS::FileExists(folder + "/" + Numbered(2)));
}

TEST_F(Screenshot, TheHelpButtonWithControlAltAndShiftTakesTheScreenshot)
{
    constexpr uint8_t all = KSystemEvent::ModifierControl | KSystemEvent::ModifierAlt | KSystemEvent::ModifierShift;
    // Two of the three modifiers are not enough, which shows that the button asks for the full
    // set.
    window->RunCaptionButton("Help", KSystemEvent::ModifierControl | KSystemEvent::ModifierAlt);
    EXPECT_FALSE(KOS::FileExists(folder + "/" + Numbered(0)));
    window->RunCaptionButton("Help", all);
    EXPECT_TRUE(KOS::FileExists(folder + "/" + Numbered(0)));
}
