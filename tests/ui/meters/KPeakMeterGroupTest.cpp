// The level-meter group's two pieces: creating a meter in a slot (stored, owned, given the shared
// settings, then its channels shown) and an item's channel menu (made afresh each time, filled by
// the owner, shown only with entries; the choice moves the first shown channel).
#include <gtest/gtest.h>

#include "common/KTestWidgetWindow.h"
#include "equalizer/KPeakMeter.h"
#include "ui/lists/KMenuItem.h"

namespace
{

using Group = KPeakMeter<4, 8, 1, 1, 0, 32, 32>;

class FillingGroup : public Group
{
public:
    void BuildChannelMenu(KMenu* menu) override
    {
        ++builds;
        for (int32_t i = 0; i < entries; ++i)
            menu->AddItem(new KMenuItem(KString("Channels"), KMenuItem::NoIcon, i));
    }
    int32_t entries = 0;
    int builds = 0;
};

class PeakMeterGroup : public KTestWidgets::Fixture
{
};

TEST_F(PeakMeterGroup, CreatingAMeterStoresItAndHandsItTheSharedSettings)
{
    KWindow* window = Window(120, 80);
    FillingGroup group;
    group.SetChannelCountField(10);
    group.SetSampleRate(48000.0);
    Group::PeakMeter* meter = group.CreatePeakMeter(window, 2, KString("In"));
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(group.GetItem(2), meter);
    EXPECT_EQ(group.GetItem(0), nullptr);
    EXPECT_EQ(meter->GetOwner(), &group);
    EXPECT_EQ(meter->GetId().ToUTF8(), "In");
    EXPECT_EQ(meter->GetParent(), window);
    EXPECT_EQ(meter->GetChannelCount(), 8);  // at most eight of the ten shown
    ASSERT_NE(meter->GetSampleRate(), nullptr);
    EXPECT_EQ(*meter->GetSampleRate(), 48000.0);
    EXPECT_EQ(meter->GetVisibilityUpdates(), 1);

    // Slots outside the group make nothing.
    const int32_t children = window->GetChildCount();
    EXPECT_EQ(group.CreatePeakMeter(window, 4, KString("Out")), nullptr);
    EXPECT_EQ(group.CreatePeakMeter(window, -1, KString("Out")), nullptr);
    EXPECT_EQ(window->GetChildCount(), children);

    // A new meter in a taken slot releases the old one; a deleted meter leaves its slot.
    Group::PeakMeter* second = group.CreatePeakMeter(window, 2, KString("Side"));
    EXPECT_EQ(meter->GetOwner(), nullptr);
    EXPECT_EQ(group.GetItem(2), second);
    delete second;
    EXPECT_EQ(group.GetItem(2), nullptr);
}

TEST_F(PeakMeterGroup, TheChannelMenuIsFilledByTheOwnerAndShownOnlyWithEntries)
{
    KWindow* window = Window(120, 80);
    FillingGroup group;
    group.SetChannelCountField(16);
    Group::PeakMeter* meter = group.CreatePeakMeter(window, 0, KString("In"));
    ASSERT_NE(meter, nullptr);

    // Without an owner nothing is made.
    Group::Item loose(window, KString("loose"));
    loose.ShowChannelMenu(window);
    EXPECT_EQ(loose.GetChannelMenu(), nullptr);

    // An empty menu is made but not shown.
    meter->ShowChannelMenu(window);
    EXPECT_EQ(group.builds, 1);
    ASSERT_NE(meter->GetChannelMenu(), nullptr);
    EXPECT_FALSE(meter->GetChannelMenu()->GetShownFlag());

    // With entries it replaces the previous menu and shows.
    group.entries = 2;
    meter->ShowChannelMenu(window);
    Pump();
    EXPECT_EQ(group.builds, 2);
    ASSERT_NE(meter->GetChannelMenu(), nullptr);
    EXPECT_EQ(meter->GetChannelMenu()->GetItemCount(), 2);
    EXPECT_TRUE(meter->GetChannelMenu()->GetShownFlag());
    meter->ShowChannelMenu(window);  // the open one is deleted, a new one shown
    Pump();
    EXPECT_EQ(group.builds, 3);
    EXPECT_TRUE(meter->GetChannelMenu()->GetShownFlag());
    meter->GetChannelMenu()->Close(KMenuCore::ResultCancelled);
    Pump();
    EXPECT_EQ(group.GetFirstShownChannel(), 0);

    // The choice: a channel inside the count becomes the first shown one.
    group.OnChannelMenuItem(9);
    EXPECT_EQ(group.GetFirstShownChannel(), 9);
    group.OnChannelMenuItem(16);
    group.OnChannelMenuItem(KMenuCore::NoCommand);
    EXPECT_EQ(group.GetFirstShownChannel(), 9);
}

}  // namespace
