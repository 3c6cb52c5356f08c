// What a menu shows, compared with a reviewed picture: icon cells, a separator, the submenu arrow
// and check marks, in the plain style. The icons are drawn here, so that the picture does not
// depend on the built-in pack.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "common/KTestPictures.h"
#include "ui/menus/KMenuTestSupport.h"

using namespace KMenuTest;

namespace
{

// The plain style with a few icons of its own: an arrow, a frame, a block and a cross.
class IconStyle : public KPlainStyle
{
public:
    IconStyle()
    {
        Make(KStdIconRight, [](int x, int y) { return x >= 4 && x <= 11 && y >= 2 + (x - 4) && y <= 13 - (x - 4); });
        Make(KStdIconLoad, [](int x, int y) { return x == 2 || x == 13 || y == 2 || y == 13; });
        Make(KStdIconSave, [](int x, int y) { return x >= 3 && x <= 12 && y >= 3 && y <= 12; });
        Make(KStdIconDelete, [](int x, int y) { return x == y || x == 15 - y; });
    }
    KBitmap* GetStdIcon(int32_t index, KControl* control, uint8_t drawState) override
    {
        const auto at = icons_.find(index);
        return at != icons_.end() ? at->second.get() : KPlainStyle::GetStdIcon(index, control, drawState);
    }

private:
    template <class F>
    void Make(int32_t index, F inside)
    {
        auto icon = std::make_unique<KBitmap>(16, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                icon->At(x, y) = inside(x, y) ? 0xFF203040u : 0x00000000u;
        icons_[index] = std::move(icon);
    }
    std::map<int32_t, std::unique_ptr<KBitmap>> icons_;
};

class MenuPicture : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        iconStyle = std::make_unique<IconStyle>();
        iconStyle->SetRenderer(new KRenderer_KBitmap());
        iconStyle->ReadDefinition(windows.get());
        main->SetOwnStyle(iconStyle.get());
    }
    void TearDown() override
    {
        Fixture::TearDown();
        iconStyle.reset();
    }
    std::unique_ptr<IconStyle> iconStyle;
};

}  // namespace

TEST_F(MenuPicture, IconsSeparatorSubmenuArrowAndChecks)
{
    KMenu* menu = MakeMenu();
    menu->SetItemChecksFlag(true);
    KMenuItem* open = Row(menu, "Open", 1, KStdIconLoad);
    KMenuItem* save = Row(menu, "Save", 2, KStdIconSave);
    menu->AddSeparator();
    KMenu* submenu = Cascade(menu, "Recent");
    Row(submenu, "One", 3);
    KMenuItem* grey = Row(menu, "Unavailable", 4, KStdIconDelete);
    open->SetFlags(uint8_t(open->GetFlags() | 1));  // checked
    save->SetFlags(uint8_t(save->GetFlags() | 2));  // grayed check
    grey->SetEnabled(false);
    menu->PrepareToOpen(main);
    menu->OpenWindow();
    Pump();
    EXPECT_EQ(menu->GetStyle(), iconStyle.get()) << "the menu takes its owner's style";
    EXPECT_TRUE(menu->HasSubmenus());
    KBitmap picture = Picture(menu);
    EXPECT_EQ(picture.GetWidth(), menu->GetSizeX());
    KTestPictures::Check(picture, "ui/menus", "menu-icons-separator-arrow-checks");
    menu->CloseWindow();
}
