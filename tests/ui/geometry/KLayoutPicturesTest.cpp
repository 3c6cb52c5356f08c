// Reviewed pictures of laid-out trees: side, grid and corner layouts in the plain style at two
// window sizes, every control rendered after its parent into one window picture, compared pixel
// for pixel with the PNG files in tests/fixtures/ui/layout.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "KGeometryTestSupport.h"
#include "common/KTestPictures.h"
#include "graphics/KBitmap.h"
#include "graphics/KDrawerToKBitmap.h"
#include "ui/window/KRenderer.h"

namespace
{
using namespace KLayoutTest;

// The window's back buffer in place of the window system's.
class PictureRenderer : public KRenderer_KBitmap
{
public:
    PictureRenderer(int32_t width, int32_t height) : window(width, height), drawer(&window)
    {
        window.Fill(0xFF000000u);
    }
    KDrawer* GetWindowDrawer(KControl*) override { return &drawer; }
    KBitmap window;
    KDrawerToKBitmap drawer;
};

// The style paints every control's background (the layouts' services alone paint nothing).
class PaintingServices : public LayoutServices
{
public:
    void PaintBackground(KControl* control, KDrawer* drawer) override { style->PaintBackground(control, drawer); }
};

class KLayoutPictures : public LayoutFixture
{
protected:
    void SetUp() override
    {
        LayoutFixture::SetUp();
        SetSpacing(4);
        painting.style = &style;
        KSetControlServices(&painting);
    }
    // Leaves draw as buttons (the style's shape colour), containers as controls, the root as a panel.
    // A leaf has no content to measure: its size is its least client size, as the layouts' own walk
    // takes it.
    static void Dress(KControl* c)
    {
        if (c->GetChildCount() == 0)
            c->SetMinimalClientSize(c->GetSizeX(), c->GetSizeY());
        c->SetControlType(c->IsRoot() ? KControlTypePanel
                                      : (c->GetChildCount() == 0 ? KControlTypeButton : KControlTypeControl));
        for (int32_t i = 0; i < c->GetChildCount(); ++i)
            Dress(c->GetChild(i));
    }
    static void Render(PictureRenderer& renderer, KControl* c)
    {
        renderer.RenderControl(c, KRect{0, 0, c->GetSizeX() - 1, c->GetSizeY() - 1});
        for (int32_t i = 0; i < c->GetChildCount(); ++i)
            Render(renderer, c->GetChild(i));
    }
    void Check(const char* xml, const char* ids, int32_t width, int32_t height, const std::string& fixture)
    {
        auto root = Build(xml);
        root->SetOwnStyle(&style);
        Dress(root.get());
        // The layouts' reference walk of the same description places every control alike.
        LayOut(root.get(), width, height);
        const std::string reference = Places(root.get(), ids);
        root = Build(xml);
        root->SetOwnStyle(&style);
        Dress(root.get());
        root->SetOpenFlag(true);
        root->ComputeMinimalSizeTree();
        root->SetSizeFields(width, height);
        root->LayoutTree();
        EXPECT_EQ(Places(root.get(), ids), reference) << xml;
        PictureRenderer renderer(width, height);
        Render(renderer, root.get());
        KTestPictures::Check(renderer.window, "ui/layout", fixture);
    }

    PaintingServices painting;
};

constexpr const char* kSides =
    R"(<w><left><b id="strip" sizex="16" sizey="10"/></left>
          <top><b id="bar" sizex="20" sizey="12"/></top>
          <bottom><b id="foot" sizex="20" sizey="8"/></bottom>
          <b id="client" clientlayout="1" sizex="10" sizey="10"/></w>)";
constexpr const char* kGrid =
    R"(<w><grid columns="3"><b id="a" sizex="10" sizey="10"/><b id="b" sizex="10" sizey="10" hspan="2"/>
          <b id="c" sizex="10" sizey="10"/><b id="d" sizex="10" sizey="10" layoutratiox="300"/>
          <b id="e" sizex="10" sizey="10"/></grid></w>)";
constexpr const char* kCorner =
    R"(<w><corner><b id="corner" target="corner0" sizex="20" sizey="14"/>
          <b id="edge" target="top" sizex="24" sizey="6" layoutratiox="0" layoutratioy="0" layoutplacement="left,top"/>
          <b id="side" target="left" sizex="8" sizey="16" layoutratiox="0" layoutratioy="0"/></corner>
          <b id="client" clientlayout="1" sizex="10" sizey="10"/></w>)";

TEST_F(KLayoutPictures, SideLayoutsAtTwoWindowSizes)
{
    Check(kSides, "strip bar foot client", 80, 60, "sides-80x60");
    Check(kSides, "strip bar foot client", 120, 90, "sides-120x90");
}

TEST_F(KLayoutPictures, AGridAtTwoWindowSizes)
{
    Check(kGrid, "a b c d e", 80, 60, "grid-80x60");
    Check(kGrid, "a b c d e", 120, 90, "grid-120x90");
}

TEST_F(KLayoutPictures, ACornerLayoutAtTwoWindowSizes)
{
    Check(kCorner, "corner edge side client", 80, 60, "corner-80x60");
    Check(kCorner, "corner edge side client", 120, 90, "corner-120x90");
}
}  // namespace
