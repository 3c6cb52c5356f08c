// Reviewed pictures of the value button and the switcher in the plain style: the value bar at
// the ends and the middle of the range, and the switcher's frame, text and arrows.
#include <gtest/gtest.h>

#include "KSwitchersTestSupport.h"
#include "common/KTestPictures.h"
#include "ui/controls/KSwitcher.h"
#include "ui/controls/KValueButton.h"

using namespace KSwitchersTest;

namespace
{

constexpr const char* Folder = "ui/switchers";

class SwitcherPictures : public SwitchersFixture
{
};

TEST_F(SwitcherPictures, ValueButtonBar)
{
    const struct
    {
        double value;
        const char* name;
    } cases[] = {{0.0, "valuebutton-0"}, {0.5, "valuebutton-half"}, {1.0, "valuebutton-1"}};
    for (const auto& c : cases)
    {
        KValueDouble* value = ContinuousValue(c.value);
        Put<KValueButton>(80, 22, [value](KControl* parent) { return new KValueButton(parent, "vb", value, true); });
        KBitmap picture = Picture();
        KTestPictures::Check(picture, Folder, c.name);
        windowsMade.clear();
        Pump();
    }
}

TEST_F(SwitcherPictures, SwitcherWithArrows)
{
    KSwitcher* s =
        Put<KSwitcher>(100, 22, [](KControl* parent) { return new KSwitcher(parent, "sw", NameValue(2), true); });
    ASSERT_NE(s->GetUpButton(), nullptr);
    KBitmap picture = Picture();
    KTestPictures::Check(picture, Folder, "switcher");
}

}  // namespace
