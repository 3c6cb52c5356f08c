// The editor seam over the window manager without a display: the manager is made headless and
// tells the plug-ins it cannot show editors, each editor gets a root window of its own, and the
// manager goes with the last of them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ui/controls/KControl.h"
#include "ui/window/KWindowSystemMSWindows.h"
#include "ui/window/KWindows.h"
#include "ui/window/KWindowsEditorHost.h"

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

}  // namespace
