// The plain style: complete tables without a definition, DejaVu fonts, flat backgrounds.
#include <gtest/gtest.h>

#include "KStyleTestSupport.h"
#include "common/KTestFonts.h"
#include "ui/window/style/KDrawerUsingStyle.h"

using KStyleTest::MakeControl;

namespace
{

class PlainStyleFonts : public ::testing::Test
{
protected:
    // Members are constructed before this body runs, so the font folder is already set up when the
    // scan looks for fonts.
    PlainStyleFonts() { KFont::ReScanSystemFonts(); }
    ~PlainStyleFonts() override { KFont::ReScanSystemFonts(); }

    KTestFonts::FontFolder folder{{"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf"}};
};

}  // namespace

TEST(PlainStyle, HasNoFramesNoCaptionAndNoResources)
{
    KPlainStyle style;
    KStyleDescription description;
    style.GetDescription(description);
    EXPECT_EQ(description.className.ToUTF8(), "KPlainStyle");

    auto window = MakeControl(KControlTypeWindow, KCaptionTypeNormal, 200, 100);
    KRect client, content;
    style.GetClientRect(window.get(), client, content);
    // Edges are inclusive: a 200 by 100 window ends at 199 and 99. The top stays 0 although the
    // control has a normal caption, since this style reserves no room for one.
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.right, 199);
    EXPECT_EQ(client.bottom, 99);
    EXPECT_FALSE(style.HasResources());
    EXPECT_EQ(style.GetRenderer(window.get()), nullptr);

    // Every type from "panel" up has a size; the default is never below the minimum.
    for (int32_t type = KControlTypePanel; type < KBaseStyle::ControlTypeCount; ++type)
    {
        auto control = MakeControl(type);
        // Start at zero so that a type for which the style sets no size fails the checks below.
        int32_t w = 0, h = 0;
        style.GetDefaultControlSize(control.get(), w, h);
        EXPECT_GT(w, 0) << type;
        EXPECT_GT(h, 0) << type;
        EXPECT_GE(w, style.GetMinimalSize(type).width) << type;
    }
    // The standard objects exist before any definition is read.
    for (int32_t i = 0; i < KStdIconCount; ++i)
        EXPECT_FALSE(style.GetStdIcon(i, nullptr, 1)->IsEmpty()) << i;
    for (int32_t i = 0; i < KStdCursorCount; ++i)
        EXPECT_NE(style.GetStdCursor(i, nullptr, 1), nullptr) << i;
    // Out-of-range indexes differ by kind: an icon past the end is null, while a bad cursor index
    // falls back to the arrow, so callers always have a cursor to show.
    EXPECT_EQ(style.GetStdIcon(KStdIconCount, nullptr, 1), nullptr);
    EXPECT_EQ(style.GetStdCursor(-3, nullptr, 1), style.GetStdCursor(KStdCursorArrow, nullptr, 1));
}

TEST_F(PlainStyleFonts, ReadDefinitionLoadsTheFontsAndKeepsTheWindowManager)
{
    KPlainStyle style;
    // A made-up address with no object behind it. ReadDefinition may store and return it, but must
    // not dereference it.
    auto* windows = reinterpret_cast<KWindows*>(0x1000);
    style.ReadDefinition(windows);
    EXPECT_EQ(style.GetWindows(), windows);
    for (int32_t i = 0; i < KStdFontCount; ++i)
    {
        KFont* font = style.GetStdFont(i, nullptr, 1);
        ASSERT_TRUE(font->IsOpen()) << i;
        EXPECT_GT(font->GetLineHeight(), 0) << i;
    }
    KFont* normal = style.GetStdFont(KStdFontNormal, nullptr, 1);
    KFont* large = style.GetStdFont(KStdFontLarge4, nullptr, 1);
    KFont* bold = style.GetStdFont(KStdFontBold, nullptr, 1);
    // Widths are compared with each other, not with fixed numbers. If the large or bold entry had
    // fallen back to the normal font, the widths would be equal and the strict comparison would
    // fail.
    EXPECT_GT(large->GetTextWidth(KString("Level")), normal->GetTextWidth(KString("Level")));
    EXPECT_GT(bold->GetTextWidth(KString("Level")), normal->GetTextWidth(KString("Level")));
}

TEST(PlainStyle, WithoutTheFontFamilyReadDefinitionStillSucceeds)
{
    // Holds only the monospaced face, so the family the style wants can't be found in it. The
    // folder must exist before the rescan, and the rescan must come before the style reads its
    // definition.
    KTestFonts::FontFolder empty{{"DejaVuSansMono.ttf"}};
    KFont::ReScanSystemFonts();
    KPlainStyle style;
    EXPECT_NO_THROW(style.ReadDefinition(nullptr));
    KFont::ReScanSystemFonts();
}

TEST(PlainStyle, BackgroundsAreFlatInTheStyleColours)
{
    KPlainStyle style;
    const struct
    {
        int32_t type;
        uint8_t drawState;
        int32_t colorIndex;  // -1: nothing painted
    } cases[] = {
        {KControlTypePanel, 1, KStdColorLight},
        {KControlTypeWindow, 1, KStdColorLight},
        {KControlTypeButton, 1, KStdColorShape},
        {KControlTypeButton, 1 | 8, KStdColorHighlight},
        {KControlTypeStatic, 1, -1},
        {KControlTypeNoBackground, 1, -1},
        {KControlTypeEmpty, 1, -1},
    };
    for (const auto& c : cases)
    {
        auto control = MakeControl(c.type, KCaptionTypeNone, 6, 4);
        KBitmap target(6, 4);
        // A marker colour that shows whether anything was painted. Types with colour index -1 must
        // leave it in place.
        target.Fill(0x01020304u);
        KDrawerUsingStyle<KDrawerToKBitmap> drawer(control.get(), &style);
        drawer.SetTarget(&target);
        // Replaces the state the drawer started with, so the button's highlight case needs no
        // change to the control itself.
        drawer.SetDrawState(c.drawState);
        style.PaintBackground(control.get(), &drawer);
        const KColor expected = c.colorIndex < 0 ? 0x01020304u : style.GetColor(c.colorIndex);
        // Two opposite corners of the 6 by 4 bitmap and one inner pixel: a frame, or a fill one
        // pixel short, would show up at a corner.
        for (const KPoint p : {KPoint{0, 0}, KPoint{5, 3}, KPoint{2, 1}})
            EXPECT_EQ(drawer.GetPixel(p), expected) << "type " << c.type << " state " << int(c.drawState);
    }
}

TEST(PlainStyle, StandardIconsAndBitmapsAreTransparentPixels)
{
    // They stand in for images a definition would load: drawing one must change nothing.
    KPlainStyle style;
    auto window = MakeControl(KControlTypeWindow, KCaptionTypeNormal, 200, 100);
    for (int32_t i = 0; i < KStdIconCount; ++i)
    {
        KBitmap* icon = style.GetStdIcon(i, window.get(), 0);
        // Fatal, because the next lines dereference the pointer.
        ASSERT_NE(icon, nullptr) << i;
        ASSERT_EQ(icon->GetWidth(), 1);
        EXPECT_EQ(icon->At(0, 0), 0u) << "icon " << i;
    }
    for (int32_t i = 0; i < KStdBitmapCount; ++i)
    {
        KBitmap* bitmap = style.GetStdBitmap(i, window.get(), 0);
        ASSERT_NE(bitmap, nullptr) << i;
        EXPECT_EQ(bitmap->At(0, 0), 0u) << "bitmap " << i;
    }
}
