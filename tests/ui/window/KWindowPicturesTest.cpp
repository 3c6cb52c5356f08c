// Reviewed pictures of whole windows: a small control tree in the plain style painted through the
// window system's painting and the style's renderer, read back from the window, compared pixel
// for pixel with the PNG files in tests/fixtures/ui/window.
#include <gtest/gtest.h>

#include "KWindowTestSupport.h"
#include "common/KTestFonts.h"
#include "common/KTestPictures.h"
#include "graphics/KBitmap.h"
#include "graphics/KFont.h"
#include "graphics/KTextLineLayout.h"
#include "ui/window/KRenderer.h"
#include "ui/window/KWindows.h"
#include "ui/window/style/KPlainStyle.h"

using namespace KWindowTest;

namespace
{

// A control that writes its caption centred in the style's font of its own.
class Label : public KControl
{
public:
    Label(KControl* parent, const char* id, int32_t type, const char* text) : KControl(parent, KString(id)), text(text)
    {
        SetControlType(type);
    }
    void Paint(KDrawer* drawer) override
    {
        ++paints;
        drawer->AlignedTextOut(drawer->GetStdFont(-1), {0, 0, GetSizeX() - 1, GetSizeY() - 1}, KString::FromUTF8(text),
                               KTextLineLayout::AlignCenter | KTextLineLayout::BlockCenter, 0xFF101820u,
                               KColorOp::Alphablend);
    }
    const char* text;
    int paints = 0;
};

void Place(KControl& c, int x, int y, int w, int h, int windowX, int windowY)
{
    c.SetPosition(x, y);
    c.SetSizeFields(w, h);
    c.SetWindowPosition(windowX, windowY);
    c.GetPendingInvalidRect() = KRect{0, 0, w - 1, h - 1};
    c.PendingFlag() = 1;
}

class WindowPictures : public ::testing::Test
{
protected:
    // One private font folder for the suite: the installed fonts are scanned once per process.
    static void SetUpTestSuite() { KTestFonts::SuiteFonts::Start(); }
    static void TearDownTestSuite() { KTestFonts::SuiteFonts::Stop(); }
    void SetUp() override
    {
        auto layer = std::make_unique<KWin::HeadlessSystem>();
        headless = layer.get();
        system = new KWindowSystemMSWindows(std::move(layer));
        system->SetWindowProcedure(&TestWindowProc);
        CurrentSystem() = system;
        windows = std::make_unique<KWindows>(nullptr, nullptr, system);
        KSetWindows(windows.get());
        style.SetRenderer(new KRenderer_KBitmap());
        style.ReadDefinition(windows.get());
    }
    void TearDown() override
    {
        root.reset();
        KSetWindows(nullptr);
        windows.reset();
        CurrentSystem() = nullptr;
    }
    // The tree: a panel root with a control, an "empty" group holding a button and an edit, and a
    // static label; every control is pending as a whole.
    void Build(int32_t width, int32_t height)
    {
        root = std::make_unique<Label>(nullptr, "root", KControlTypePanel, "");
        root->SetOwnStyle(&style);
        root->SetSystemWindowFlag(true);
        Place(*root, 0, 0, width, height, 0, 0);
        auto* knob = new Label(root.get(), "knob", KControlTypeControl, "Gain");
        Place(*knob, 8, 8, 60, 30, 8, 8);
        auto* group = new Label(root.get(), "group", KControlTypeEmpty, "");
        Place(*group, 76, 8, 80, 70, 76, 8);
        auto* button = new Label(group, "button", KControlTypeButton, "Bypass");
        Place(*button, 4, 4, 72, 24, 80, 12);
        auto* edit = new Label(group, "edit", KControlTypeEdit, "1.2 kHz");
        Place(*edit, 4, 36, 72, 24, 80, 44);
        auto* label = new Label(root.get(), "label", KControlTypeStatic, "Band 1");
        Place(*label, 8, 46, 60, 20, 8, 46);
        system->CreateWindow(root.get(), KString("root"), true, KPoint{0, 0}, width, height, 0);
        windows->AddRootWindow(root.get());
        system->ShowFromAnyThread(root.get());
    }
    // The window's picture as CopyWindowBitmap gives it (painted whole).
    KBitmap Picture()
    {
        KBitmap picture;
        EXPECT_TRUE(system->CopyWindowBitmap(root.get(), picture));
        return picture;
    }
    // What the screen shows after the window was uncovered and painted (pending areas only).
    KBitmap Screen()
    {
        const KWindowHandle window = system->GetHandle(root.get());
        headless->InvalidateRect(window, nullptr);
        headless->UpdateWindow(window);
        const std::vector<uint32_t>& screen = headless->GetScreenImage(window);
        EXPECT_EQ(screen.size(), size_t(root->GetSizeX()) * size_t(root->GetSizeY()));
        if (screen.size() != size_t(root->GetSizeX()) * size_t(root->GetSizeY()))
            return KBitmap();
        KBitmap picture(root->GetSizeX(), root->GetSizeY());
        for (int32_t y = 0; y < picture.GetHeight(); ++y)
            for (int32_t x = 0; x < picture.GetWidth(); ++x)
                picture.At(x, y) = screen[size_t(y) * size_t(picture.GetWidth()) + size_t(x)] | 0xFF000000u;
        return picture;
    }
    Label* At(int child, int grandchild = -1)
    {
        KControl* c = root->GetChild(child);
        return static_cast<Label*>(grandchild >= 0 ? c->GetChild(grandchild) : c);
    }

    KPlainStyle style;
    KWin::HeadlessSystem* headless = nullptr;
    KWindowSystemMSWindows* system = nullptr;  // owned by the manager
    std::unique_ptr<KWindows> windows;
    std::unique_ptr<KControl> root;
};

TEST_F(WindowPictures, ASmallTreeInThePlainStyle)
{
    Build(164, 86);
    KBitmap picture = Picture();
    ASSERT_EQ(picture.GetWidth(), 164);
    KTestPictures::Check(picture, "ui/window", "plain-tree");
}

// Only the control that changed renders again, and the window then equals a full repaint.
TEST_F(WindowPictures, OneChangedControlRendersAloneAndMatchesAFullRepaint)
{
    Build(164, 86);
    KBitmap before = Screen();
    Label* button = At(1, 0);
    const int knobPaints = At(0)->paints, buttonPaints = button->paints,
              rootPaints = static_cast<Label*>(root.get())->paints;
    button->text = "Active";
    button->GetPendingInvalidRect() = KRect{0, 0, 71, 23};
    button->PendingFlag() = 1;
    KBitmap partial = Screen();
    EXPECT_EQ(button->paints, buttonPaints + 1);
    EXPECT_EQ(At(0)->paints, knobPaints);
    EXPECT_EQ(static_cast<Label*>(root.get())->paints, rootPaints);
    // A fresh tree with the new text, painted whole.
    root.reset();
    Build(164, 86);
    At(1, 0)->text = "Active";
    KBitmap full = Picture();
    ASSERT_EQ(partial.GetWidth(), full.GetWidth());
    int changed = 0;
    for (int y = 0; y < full.GetHeight(); ++y)
        for (int x = 0; x < full.GetWidth(); ++x)
        {
            ASSERT_EQ(partial.At(x, y), full.At(x, y)) << x << ", " << y;
            changed += partial.At(x, y) != before.At(x, y);
        }
    EXPECT_GT(changed, 0);
}

}  // namespace
