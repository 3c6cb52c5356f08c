// The editor seam over the window manager without a display: the manager is made headless and
// tells the plug-ins it cannot show editors, each editor gets a root window of its own, and the
// manager goes with the last of them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/KTestFiles.h"
#include "common/KTestTools.h"
#include "core/KNumeric.h"
#include "io/KModule.h"
#include "io/KResourcePack.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSFiles.h"
#include "ui/controls/KControl.h"
#include "ui/window/KWindowSystemMSWindows.h"
#include "ui/window/KWindows.h"
#include "ui/window/KWindowsEditorHost.h"
#include "ui/window/style/KBaseStyle.h"
#include "ui/window/style/KStyleSettingsFile.h"
#include "ui/window/style/KTexturedStyle.h"

namespace
{

class EditorHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv("DISPLAY"))
        {
            hadDisplay = true;
            previousDisplay = old;
        }
        unsetenv("DISPLAY");
        ASSERT_EQ(KGetWindows(), nullptr);
    }
    void TearDown() override
    {
        if (hadDisplay)
            setenv("DISPLAY", previousDisplay.c_str(), 1);
        EXPECT_EQ(KGetWindows(), nullptr);
    }

    KWindowsEditorHost host;
    KAudioPlugin::KEditor editor{nullptr, KString("editor"), nullptr};
    bool hadDisplay = false;
    std::string previousDisplay;
};

TEST_F(EditorHost, WithoutADisplayTheManagerIsHeadlessAndClaimsNoEditors)
{
    EXPECT_FALSE(host.IsAvailable());
    EXPECT_FALSE(host.CanOpenEditors());
    ASSERT_TRUE(host.Initialize());
    EXPECT_TRUE(host.IsAvailable());
    EXPECT_TRUE(host.Initialize());  // a second call keeps the one there is
    ASSERT_NE(host.GetWindowSystem(), nullptr);
    EXPECT_STREQ(host.GetWindowSystem()->GetLayer().GetName(), "headless");
    EXPECT_FALSE(host.CanOpenEditors());
    int fds[4] = {-1, -1, -1, -1};
    EXPECT_EQ(host.GetEventDescriptors(fds, 4), 0);

    void* window = host.CreateWindow(editor);
    ASSERT_NE(window, nullptr);
    host.DestroyWindow(window);
    EXPECT_FALSE(host.IsAvailable());
}

TEST_F(EditorHost, EachEditorGetsARootWindowAndTheManagerGoesWithTheLast)
{
    ASSERT_TRUE(host.Initialize());
    KAudioPlugin::KEditor second{nullptr, KString("second"), nullptr};
    void* a = host.CreateWindow(editor);
    void* b = host.CreateWindow(second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(host.GetWindowCount(), 2);
    EXPECT_EQ(KGetWindows()->GetRootWindowCount(), 2);
    // The size hosts are told before the editor's content sets its own.
    EXPECT_EQ(editor.GetWidth(), KWindowsEditorHost::DefaultWidth);
    EXPECT_EQ(editor.GetHeight(), KWindowsEditorHost::DefaultHeight);

    KWindowSystemMSWindows* system = host.GetWindowSystem();
    auto* root = static_cast<KControl*>(a);
    EXPECT_NE(system->GetHandle(root), 0u);
    EXPECT_GE(root->GetChildCount(), 2);
    host.ShowWindow(a, true);
    EXPECT_TRUE(system->IsVisible(root));
    host.ResizeWindow(a, 500, 300);
    EXPECT_EQ(root->GetSizeX(), 500);
    EXPECT_EQ(root->GetSizeY(), 300);
    KRect rect;
    system->GetWindowRect(rect, root);
    EXPECT_EQ(rect.Width(), 500);
    // Nonsense sizes leave the window as it is.
    host.ResizeWindow(a, 0, -5);
    EXPECT_EQ(root->GetSizeX(), 500);
    host.PumpEvents();
    host.ShowWindow(a, false);
    EXPECT_FALSE(system->IsVisible(root));

    host.DestroyWindow(a);
    EXPECT_TRUE(host.IsAvailable());
    EXPECT_EQ(KGetWindows()->GetRootWindowCount(), 1);
    host.DestroyWindow(b);
    EXPECT_EQ(host.GetWindowCount(), 0);
    EXPECT_FALSE(host.IsAvailable());
    // Pumping, waking and null windows without a manager do nothing.
    host.PumpEvents();
    host.RequestUpdate();
    host.ShowWindow(nullptr, true);
    host.DestroyWindow(nullptr);
    // And the next editor brings a new manager.
    ASSERT_TRUE(host.Initialize());
    void* c = host.CreateWindow(editor);
    ASSERT_NE(c, nullptr);
    host.DestroyWindow(c);
    EXPECT_FALSE(host.IsAvailable());
}

// An editor bound to its window, as the plug-in binds it when the window opens.
struct BoundEditor : KAudioPlugin::KEditor
{
    using KAudioPlugin::KEditor::KEditor;
    void Bind(void* w, KAudioPluginEditorHost* h)
    {
        window = w;
        windowHost = h;
    }
};

TEST_F(EditorHost, TheEditorsSizesAndRepaintsReachItsRootWindow)
{
    ASSERT_TRUE(host.Initialize());
    BoundEditor bound{nullptr, KString("bound"), nullptr};
    // Unbound, both do nothing.
    bound.ComputeMinimalSizeTree();
    bound.Invalidate();
    void* window = host.CreateWindow(bound);
    ASSERT_NE(window, nullptr);
    bound.Bind(window, &host);
    auto* root = static_cast<KControl*>(window);
    host.ShowWindow(window, true);
    host.PumpEvents();
    root->SetMinimalSizeFields(0, 0);
    bound.ComputeMinimalSizeTree();
    EXPECT_GT(root->GetMinimalWidth(), 0) << "the children's sizes reach the root";
    root->GetPendingInvalidRect() = KRect{0, 0, -1, -1};
    root->PendingFlag() = 0;
    bound.Invalidate();
    EXPECT_EQ(root->PendingFlag(), 1);
    EXPECT_EQ(root->GetPendingInvalidRect(), (KRect{0, 0, root->GetSizeX() - 1, root->GetSizeY() - 1}));
    bound.Bind(nullptr, nullptr);
    host.DestroyWindow(window);
}

TEST_F(EditorHost, AWindowCannotBeMadeWithoutTheManager)
{
    EXPECT_THROW(host.CreateWindow(editor), KException);
    EXPECT_EQ(host.GetWindowCount(), 0);
}

// ---------------------------------------------------------------- the style settings file

// The editor's style with the user's "Style.cfg" in the program's private home. The settings are
// written into the built-in style pack, so the module that holds it exists meanwhile.
class EditorStyleSettings : public EditorHost
{
protected:
    void SetUp() override
    {
        EditorHost::SetUp();
        ownModule = KGetModule() == nullptr;
        if (ownModule)
            KEnsureModule();
        ASSERT_NE(KGetModule(), nullptr);
        if (!KGetModule()->GetResources().HasResource(KString("kstyle")))
            GTEST_SKIP() << "this build embeds no style pack";
        path = KStyleSettingsFile::GetDefaultPath().ToUTF8();
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        KOS::DeleteFile(path);
    }
    void TearDown() override
    {
        KOS::DeleteFile(path);
        if (ownModule)
            KReleaseModuleInstance();
        EditorHost::TearDown();
    }

    // The style of a root window the host made (null when none could be made).
    KBaseStyle* OpenAndGetStyle()
    {
        if (!host.Initialize())
            return nullptr;
        window = host.CreateWindow(editor);
        if (window == nullptr)
            return nullptr;
        return dynamic_cast<KBaseStyle*>(static_cast<KControl*>(window)->GetStyle());
    }
    void Close()
    {
        if (window != nullptr)
            host.DestroyWindow(window);
        window = nullptr;
    }

    static uint32_t Color(const char* text) { return KColorFromHexText(KString(text)); }

    bool ownModule = false;
    std::string path;
    void* window = nullptr;
};

TEST_F(EditorStyleSettings, TheUsersSettingsReachTheEditorsStyle)
{
    KTestFiles::WriteText(path, "<StyleConfiguration Style=\"Dark\" maincolor1=\"01020304\" ResizeX=\"1.5\" "
                                "ResizeY=\"2\"/>");
    KBaseStyle* style = OpenAndGetStyle();
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style, KGetWindows()->GetDefaultStyle());
    EXPECT_EQ(style->ScaleX(10), 15);
    EXPECT_EQ(style->ScaleY(10), 20);
    EXPECT_EQ(style->GetMainColor(1), Color("01020304"));
    Close();
}

TEST_F(EditorStyleSettings, MissingOrDamagedFileGivesTheDefaultsAndIsLeftAlone)
{
    const struct
    {
        const char* name;
        bool write;
        std::string text;
    } cases[] = {
        {"missing", false, ""},
        {"not xml", true, "\x01\x02 not xml"},
        {"cut short", true, "<StyleConfiguration ResizeX=\"1.5\" maincolor1=\"01"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.write)
            KTestFiles::WriteText(path, c.text);
        KBaseStyle* style = OpenAndGetStyle();
        ASSERT_NE(style, nullptr) << "the editor still opens";
        EXPECT_EQ(style->ScaleX(10), 10);
        EXPECT_EQ(style->ScaleY(10), 10);
        EXPECT_EQ(style->GetMainColor(0), Color("F9A002B6"));
        EXPECT_EQ(style->GetMainColor(1), Color("F9A002FF"));
        EXPECT_EQ(style->GetMainColor(3), Color("2CE312FF"));
        Close();
        if (c.write)
        {
            const std::vector<uint8_t> bytes = KTestTools::ReadFileBytes(path);
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.text) << "the user's file is kept";
        }
        else
        {
            EXPECT_FALSE(KOS::FileExists(path)) << "opening the editor writes no file";
        }
        KOS::DeleteFile(path);
    }
}

// The file is the user's to edit: factors no style can be drawn at still open the editor, and
// one that would size every control to nothing or less counts as 1.
TEST_F(EditorStyleSettings, UnusableFactorsStillOpenTheEditor)
{
    const struct
    {
        const char* factor;
        int32_t scaled;  // ScaleX(10)
    } cases[] = {{"-3", 10},
                 {"0", 10},
                 {"nan", 10},
                 {"not a number", 10},
                 {"-inf", 10},
                 // Too large for the style's images: the style keeps the factor it had.
                 {"1e9", 10},
                 {"inf", 10},
                 {"1e308", 10}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.factor);
        KTestFiles::WriteText(path, std::string("<StyleConfiguration ResizeX=\"") + c.factor + "\" ResizeY=\"" +
                                        c.factor + "\"/>");
        KBaseStyle* style = OpenAndGetStyle();
        ASSERT_NE(style, nullptr);
        host.ResizeWindow(window, 400, 200);
        host.ShowWindow(window, true);
        host.PumpEvents();
        EXPECT_EQ(style->ScaleX(10), c.scaled);
        EXPECT_EQ(style->ScaleY(10), c.scaled);
        Close();
    }
}

TEST_F(EditorStyleSettings, SavedSettingsAreWhatTheNextEditorReads)
{
    const KString file = KString::FromUTF8(path.c_str());
    EXPECT_FALSE(KWindowsEditorHost::SaveStyleSettings(file)) << "no window manager, no style";
    EXPECT_FALSE(KOS::FileExists(path));

    KTestFiles::WriteText(path, "<StyleConfiguration maincolor2=\"0A0B0C0D\" ResizeX=\"1.25\"/>");
    KBaseStyle* style = OpenAndGetStyle();
    ASSERT_NE(style, nullptr);
    // What the style configuration would have changed since.
    style->SetResize(2.0, 1.5);
    KOS::DeleteFile(path);
    EXPECT_TRUE(KWindowsEditorHost::SaveStyleSettings(file));
    Close();

    KXMLItem saved;
    ASSERT_TRUE(KStyleSettingsFile::Load(file, saved));
    EXPECT_EQ(saved.GetName(), KString("StyleConfiguration"));
    EXPECT_EQ(saved.GetAttributeDoubleOrDefault(KString("ResizeX"), 0), 2.0);
    EXPECT_EQ(saved.GetAttributeDoubleOrDefault(KString("ResizeY"), 0), 1.5);
    style = OpenAndGetStyle();
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->ScaleX(10), 20);
    EXPECT_EQ(style->ScaleY(10), 15);
    EXPECT_EQ(style->GetMainColor(2), Color("0A0B0C0D"));

    // A file that cannot be read is the user's: saving refuses and keeps it.
    const std::string damaged = "<StyleConfiguration maincolor0=";
    KTestFiles::WriteText(path, damaged);
    EXPECT_FALSE(KWindowsEditorHost::SaveStyleSettings(file));
    Close();
    const std::vector<uint8_t> bytes = KTestTools::ReadFileBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), damaged);
}

// The product hands its own style maker: the textured style of "Style.cfg" paints the editor, even
// with no style file installed (the built-in pack stands in, and the user is told); a maker is not
// asked while a manager exists.
TEST_F(EditorStyleSettings, AStyleMakerGivesTheEditorItsStyle)
{
    int made = 0;
    const auto maker = [&made]() -> KStyle* {
        ++made;
        return KTexturedStyle::CreateFromSettingsFile(KStyleSettingsFile::GetDefaultPath());
    };
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(host.Initialize(maker));
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(made, 1);
    auto* style = dynamic_cast<KTexturedStyle*>(KGetWindows()->GetDefaultStyle());
    ASSERT_NE(style, nullptr);
    EXPECT_TRUE(style->IsUsingBuiltInPack());
    EXPECT_NE(told.find("No styles are available. Please reinstall the software."), std::string::npos) << told;
    window = host.CreateWindow(editor);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(static_cast<KControl*>(window)->GetStyle(), style);
    EXPECT_TRUE(host.Initialize(maker));
    EXPECT_EQ(made, 1);
    Close();
}

// A maker that answers nothing leaves the framework's own style.
TEST_F(EditorStyleSettings, AMakerWithoutAStyleGivesTheFrameworksStyle)
{
    ASSERT_TRUE(host.Initialize([]() -> KStyle* { return nullptr; }));
    EXPECT_EQ(dynamic_cast<KTexturedStyle*>(KGetWindows()->GetDefaultStyle()), nullptr);
    EXPECT_NE(KGetWindows()->GetDefaultStyle(), nullptr);
    // The manager goes with the last window.
    window = host.CreateWindow(editor);
    Close();
}

}  // namespace
