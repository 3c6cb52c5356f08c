// Reviewed pictures of the passive controls in the plain style, each cut out of one window and
// compared pixel for pixel with the PNG files in tests/fixtures/ui/panels.
#include <gtest/gtest.h>

#include "common/KTestPictures.h"
#include "common/KTestWidgetWindow.h"
#include "ui/controls/KColorBox.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KPanelGradient.h"
#include "ui/controls/KStatic.h"
#include "ui/window/layout/KLayoutGrid.h"

namespace
{

KContentDataRef Centred(const char* text)
{
    KContentDataRef content(KString::FromUTF8(text), 8);
    content.Edit().alignment = 0;  // centred both ways
    return content;
}

// A test has to create the window and then the grid before its first Add, which attaches to the
// grid without checking the pointer.
class PanelPictures : public KTestWidgets::Fixture
{
protected:
    // One column; each control asks for its least client size.
    template <class T>
    T* Add(T* control, int32_t width, int32_t height)
    {
        // Returns the control in its own type, so the caller can go on to setters that only that
        // class has, such as SetLine.
        control->SetMinimalClientSize(width, height);
        grid->AttachControl(control);
        return control;
    }
    // The name also selects the picture to compare with, so renaming one here means renaming its
    // PNG file.
    void Check(KControl* control, const char* name)
    {
        // A failed ASSERT leaves only this helper: the hidden control is not compared, but the
        // test goes on to its remaining checks.
        ASSERT_TRUE(control->IsReallyVisible()) << name;
        KBitmap picture = Picture(control);
        KTestPictures::Check(picture, "ui/panels", name);
    }

    KWindow* window = nullptr;
    KLayoutGrid* grid = nullptr;
};

TEST_F(PanelPictures, PanelsStaticsColourBoxesAndGradientsInThePlainStyle)
{
    // The least heights added below come to 24 + 24 + 40 + 24 + 20 + 20 + 20 = 172 of the window's
    // 220, so another control needs its height to fit as well.
    window = Window(100, 220);
    grid = new KLayoutGrid(window, 1, 0);
    auto* panel = Add(new KPanel(window, "panel", true), 60, 24);
    auto* label = Add(new KStatic(window, "static", KContentDataRef(KString("Band 1"), 8), true), 60, 24);
    auto* multi = Add(new KStaticMultiLine(window, "multi", KString("Two lines\nof text"), 0x18), 60, 40);
    auto* box = Add(new KColorBox(window, "box", Centred("Level"), true), 60, 24);
    box->SetOwnColor(0xFF3070C0u);
    box->SetCornerRadius(5);
    box->SetInset(2);
    auto* gradient = Add(new KPanelGradient(window, "gradient", Centred("Lines")), 60, 20);
    // Left and bottom rely on the default third argument, top and right pass their own, so one
    // picture covers both forms.
    gradient->SetLine(KPanelGradient::SideLeft, 1);
    gradient->SetLine(KPanelGradient::SideTop, 1, 2.0f);
    gradient->SetLine(KPanelGradient::SideRight, 1, 0.5f);
    gradient->SetLine(KPanelGradient::SideBottom, 1);
    auto* red = Add(new KPanelGradientRed(window, "red", Centred("Red")), 60, 20);
    auto* black = Add(new KPanelGradientBlack(window, "black", Centred("Black"), true), 60, 20);
    // Has to follow the last Add and precede the first Check, since the pictures are taken at the
    // sizes and places the layout assigns.
    Relayout();
    Check(panel, "panel");
    Check(label, "static");
    Check(multi, "multilinestatic");
    Check(box, "colorbox");
    Check(gradient, "gradient");
    Check(red, "gradient-red");
    Check(black, "gradient-black");
}

}  // namespace
