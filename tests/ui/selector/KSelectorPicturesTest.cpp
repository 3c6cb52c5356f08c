// What the selector paints in the plain style: the fills worked out here from their formulas over
// the window's own background, and reviewed pictures with texts.
#include <gtest/gtest.h>

#include "KSelectorTestSupport.h"
#include "common/KTestPictures.h"
#include "graphics/KDrawerToKBitmap.h"

using namespace KSelectorTest;

namespace
{

constexpr const char* Folder = "ui/selector";

KColor WithAlpha(KColor c, uint32_t alpha) { return (c & 0x00FFFFFFu) | (alpha << 24); }

// One channel of a gradient line: (from x (255 - w) + to x w) >> 8.
uint32_t Mix(KColor from, KColor to, int shift, uint32_t w)
{
    return ((((from >> shift) & 0xFF) * (255 - w) + ((to >> shift) & 0xFF) * w) >> 8) & 0xFF;
}

KColor MixColour(KColor from, KColor to, uint32_t w)
{
    return Mix(from, to, 0, w) | (Mix(from, to, 8, w) << 8) | (Mix(from, to, 16, w) << 16) |
           (Mix(from, to, 24, w) << 24);
}

// The box of the boxed selection, row by row: c at the top edge, the contrast colour at the
// middle row, c again at the bottom edge.
void PaintBox(KDrawer& drawer, const KRect& r, KColor c, KColor contrast)
{
    const int32_t middle = (r.top + r.bottom) / 2;
    for (int32_t y = r.top; y <= middle; ++y)
    {
        const int32_t n = std::max(middle - r.top, 1);
        drawer.FillRectangle(KRect{r.left, y, r.right, y}, MixColour(c, contrast, uint32_t(255 * (y - r.top) / n)),
                             KColorOp::Alphablend);
    }
    for (int32_t y = middle + 1; y <= r.bottom; ++y)
    {
        const int32_t n = std::max(r.bottom - (middle + 1), 1);
        drawer.FillRectangle(KRect{r.left, y, r.right, y}, MixColour(contrast, c, uint32_t(255 * (y - middle - 1) / n)),
                             KColorOp::Alphablend);
    }
}

class SelectorPictures : public SelectorFixture
{
protected:
    // Three items without text or picture in a 90 x 24 window, the second one selected; the
    // background picture is taken before anything is selected or marked.
    KSelector* PutEmpty(bool focusable, KBitmap& background)
    {
        KSelector* s = Put(90, 24, nullptr, false, focusable);
        background = Picture();
        for (int i = 0; i < 3; ++i)
            s->AddItem(KContentDataRef::MakeEmpty());
        Relayout();
        return s;
    }
    KColor ColourOf(KSelector* s)
    {
        KColor c = 0;
        s->GetStyleColor(c, 1);
        return c;
    }
    void ExpectSame(KBitmap& expected, KBitmap& shown, const char* what)
    {
        ASSERT_EQ(expected.GetWidth(), shown.GetWidth());
        ASSERT_EQ(expected.GetHeight(), shown.GetHeight());
        for (int y = 0; y < shown.GetHeight(); ++y)
            for (int x = 0; x < shown.GetWidth(); ++x)
                ASSERT_EQ(expected.At(x, y), shown.At(x, y)) << what << " at " << x << ", " << y;
    }
};

TEST_F(SelectorPictures, SelectedAndHotFillsFollowTheirAlphas)
{
    KBitmap background;
    KSelector* s = PutEmpty(false, background);
    ASSERT_FALSE(s->HasFocus());
    s->BindValue(1, false);
    Move(75, 10);
    ASSERT_EQ(s->GetHotItem(), 2);
    KBitmap shown = Picture();
    const KColor c = ColourOf(s);
    const uint32_t a = c >> 24;
    ASSERT_GT(a, 0u) << "the style colour must show";
    KBitmap expected = background;
    KDrawerToKBitmap drawer(&expected);
    drawer.FillRectangle(s->GetItemRect(1), WithAlpha(c, 90 * (a + 1) / 256), KColorOp::Alphablend);
    drawer.FillRectangle(s->GetItemRect(2), WithAlpha(c, 30 * (a + 1) / 256), KColorOp::Alphablend);
    ExpectSame(expected, shown, "selected and hot");
    // The fills differ from the background: the comparison is not vacuous.
    EXPECT_NE(shown.At(45, 10), background.At(45, 10));
    EXPECT_NE(shown.At(75, 10), background.At(75, 10));
    EXPECT_EQ(shown.At(10, 10), background.At(10, 10));
}

TEST_F(SelectorPictures, FocusOrTheBackgroundOptionFillTheWholeSelectorFaintly)
{
    for (bool focus : {true, false})
    {
        KBitmap background;
        KSelector* s = PutEmpty(focus, background);
        if (!focus)
            s->SetBackground(true);
        ASSERT_EQ(s->HasFocus(), focus);
        Move(200, 200);
        KBitmap shown = Picture();
        const KColor c = ColourOf(s);
        const uint32_t a = c >> 24;
        KBitmap expected = background;
        KDrawerToKBitmap drawer(&expected);
        // The background picture of a focusable selector already holds the faint fill.
        if (!focus)
            drawer.FillRectangle(s->GetControlRect(), WithAlpha(c, (a * 15 + 15) / 256), KColorOp::Alphablend);
        drawer.FillRectangle(s->GetItemRect(0), WithAlpha(c, 90 * (a + 1) / 256), KColorOp::Alphablend);
        ExpectSame(expected, shown, focus ? "focused" : "background option");
        windowsMade.clear();
        Pump();
    }
}

TEST_F(SelectorPictures, BoxedSelectionIsAMirroredGradientAndHasNoHotMark)
{
    KBitmap background;
    KSelector* s = PutEmpty(false, background);
    s->SetBoxed(true);
    s->BindValue(1, false);
    Move(75, 10);
    KBitmap shown = Picture();
    const KColor c = ColourOf(s);
    KBitmap expected = background;
    KDrawerToKBitmap drawer(&expected);
    PaintBox(drawer, s->GetItemRect(1), c, KSelector::ContrastColor(c));
    ExpectSame(expected, shown, "boxed");
    EXPECT_EQ(shown.At(75, 10), background.At(75, 10));
}

TEST_F(SelectorPictures, ReviewedLooks)
{
    const struct
    {
        const char* name;
        bool vertical, boxed, background;
        int32_t width, height;
    } looks[] = {
        {"plain", false, false, false, 300, 24},
        {"boxed", false, true, false, 300, 24},
        {"background", false, false, true, 300, 24},
        {"vertical-boxed", true, true, false, 300, 110},
    };
    for (const auto& look : looks)
    {
        KSelector* s = Put(look.width, look.height, new CountedValue(1), true, false);
        s->SetVertical(look.vertical);
        s->SetBoxed(look.boxed);
        s->SetBackground(look.background);
        Relayout();
        // The pointer over the last item: a hot mark where the look has one.
        const KRect last = s->GetItemRect(4);
        Move((last.left + last.right) / 2, (last.top + last.bottom) / 2);
        KBitmap picture = Picture();
        KTestPictures::Check(picture, Folder, look.name);
        windowsMade.clear();
        Pump();
    }
}

}  // namespace
