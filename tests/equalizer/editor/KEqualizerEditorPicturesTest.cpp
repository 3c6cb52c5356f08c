// The equalizer editor's toolbar as the product's textured style paints it, against a reviewed
// picture.
#include <gtest/gtest.h>

#include "KEqualizerEditorFixture.h"
#include "common/KTestPictures.h"
#include "common/KTestTexturedStyle.h"

namespace
{

class EditorPictures : public KTestTextured::Fixture<KTestEqualizerEditor::Fixture>
{
};

TEST_F(EditorPictures, TheToolbarLooksAsReviewed)
{
    KButton* first = Button("Areas");
    KButton* last = Button("Paste");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    Relayout();
    const KBitmap whole = Picture();
    // From the first button's corner to the last one's, two pixels around.
    const int32_t x0 = first->GetWindowPositionX() - 2, y0 = first->GetWindowPositionY() - 2;
    const int32_t x1 = last->GetWindowPositionX() + last->GetEffectiveWidth() + 1;
    const int32_t y1 = last->GetWindowPositionY() + last->GetEffectiveHeight() + 1;
    ASSERT_TRUE(x0 >= 0 && y0 >= 0 && x1 < whole.GetWidth() && y1 < whole.GetHeight());
    KBitmap toolbar(x1 - x0 + 1, y1 - y0 + 1);
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
            toolbar.At(x - x0, y - y0) = whole.At(x, y);
    KTestPictures::Check(toolbar, "equalizer/editor", "toolbar");
}

}  // namespace
