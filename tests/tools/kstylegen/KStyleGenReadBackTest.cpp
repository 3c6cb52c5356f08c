// The built-in pack read by the style's own definition reader gives the plain style's tables: the
// generated definition and the code tables cannot drift apart unnoticed.
#include <gtest/gtest.h>

#include "KBuiltInStylePack.h"
#include "common/KTestHome.h"
#include "io/KModule.h"
#include "io/KResourcePack.h"
#include "ui/window/KCursor.h"
#include "ui/window/style/KPlainStyle.h"
#include "ui/window/style/KPlainStyleTables.h"

namespace
{

// The plain style with its definition reader open to the test.
class PackReadingStyle : public KPlainStyle
{
public:
    // Whatever the constructor set in code is overwritten first, so only the pack can bring the
    // values back.
    void ReadPack(KResourcePack* pack)
    {
        for (int32_t i = 0; i < KStdColorCount; ++i)
            SetColor(i, 0);
        for (int32_t i = 0; i < FactorCount; ++i)
            SetStateFactor(i, 0);
        for (int32_t i = 0; i < MetricCount; ++i)
            SetMetric(i, -7);
        for (int32_t type = 0; type < ControlTypeCount; ++type)
        {
            SetMinimalSize(type, Size{1, 1});
            SetDefaultSize(type, Size{1, 1});
            SetContentRendering(type, ContentRendering{5, 5});
        }
        SetMainColor(0, 0);
        SetIconColor(0);
        SetResources(pack);
        KBaseStyle::ReadDefinition(nullptr);
    }
};

class KStyleGenReadBackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KEnsureModule();
        ASSERT_NE(KGetModule(), nullptr);
        auto pack = std::make_unique<KResourcePack>();
        ASSERT_TRUE(KGetModule()->LoadBuiltInPack("kstyle", *pack));
        read.ReadPack(pack.release());
    }
    void TearDown() override { KReleaseModuleInstance(); }

    KTestHome::PrivateHome home;
    PackReadingStyle read;
    KPlainStyle coded;
};

}  // namespace

TEST_F(KStyleGenReadBackTest, TablesEqualThoseOfThePlainStyle)
{
    for (int32_t i = 0; i < KStdColorCount; ++i)
        EXPECT_EQ(read.GetColor(i), coded.GetColor(i)) << "colour " << i;
    for (int32_t i = 0; i < KBaseStyle::FactorCount; ++i)
        EXPECT_EQ(read.GetStateFactor(i), coded.GetStateFactor(i)) << "factor " << i;
    for (int32_t i = 0; i < KBaseStyle::MetricCount; ++i)
        EXPECT_EQ(read.GetMetric(i), coded.GetMetric(i)) << "metric " << i;
    for (int32_t type = 0; type < KBaseStyle::ControlTypeCount; ++type)
    {
        SCOPED_TRACE(type);
        // The pack's one departure from the plain tables: a button's minimal width is an icon's, and
        // its default width is its minimal one.
        const int32_t least = type == KControlTypeButton ? KPackButtonMinimalWidth : coded.GetMinimalSize(type).width;
        EXPECT_EQ(read.GetMinimalSize(type).width, least);
        EXPECT_EQ(read.GetMinimalSize(type).height, coded.GetMinimalSize(type).height);
        EXPECT_EQ(read.GetDefaultSize(type).width,
                  type == KControlTypeButton ? least : coded.GetDefaultSize(type).width);
        EXPECT_EQ(read.GetDefaultSize(type).height, coded.GetDefaultSize(type).height);
        EXPECT_EQ(read.GetContentRendering(type).invert, coded.GetContentRendering(type).invert);
        EXPECT_EQ(read.GetContentRendering(type).textShadowAlpha, coded.GetContentRendering(type).textShadowAlpha);
    }
    EXPECT_EQ(read.GetMainColor(0), coded.GetMainColor(0));
    EXPECT_EQ(read.GetIconColor(), coded.GetIconColor());
    EXPECT_EQ(read.GetResizeX(), 1.0);
    EXPECT_EQ(read.GetResizeY(), 1.0);
}

TEST_F(KStyleGenReadBackTest, StandardObjectsAreLoaded)
{
    for (int32_t i = 0; i < KStdIconCount; ++i)
    {
        const KBitmap* icon = read.GetStdIcon(i, nullptr, 1);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->GetWidth(), 16) << "icon " << i;
        EXPECT_EQ(icon->GetHeight(), 16) << "icon " << i;
    }
    for (int32_t i = 0; i < KStdBitmapCount; ++i)
        EXPECT_EQ(read.GetStdBitmap(i, nullptr, 1)->GetWidth(), 32) << "bitmap " << i;
    for (int32_t i = 0; i < KStdFontCount; ++i)
        EXPECT_TRUE(read.GetStdFont(i, nullptr, 1)->IsOpen()) << "font " << i;
    for (int32_t i = 0; i < KStdCursorCount; ++i)
    {
        SCOPED_TRACE(i);
        const KCursor* cursor = read.GetStdCursor(i, nullptr, 1);
        ASSERT_NE(cursor, nullptr);
        ASSERT_NE(cursor->GetImage(), nullptr);
        EXPECT_EQ(cursor->GetImage()->GetWidth(), 32);
        EXPECT_LT(cursor->GetHotX(), 32);
        EXPECT_LT(cursor->GetHotY(), 32);
        EXPECT_EQ(cursor->GetAlphaThreshold(), 50);
    }
    // The arrow points with its tip, the cross with its middle.
    EXPECT_EQ(read.GetStdCursor(KStdCursorArrow, nullptr, 1)->GetHotX(), 1);
    EXPECT_EQ(read.GetStdCursor(KStdCursorCross, nullptr, 1)->GetHotX(), 15);
    EXPECT_EQ(read.GetStdCursor(KStdCursorCross, nullptr, 1)->GetHotY(), 15);
}
