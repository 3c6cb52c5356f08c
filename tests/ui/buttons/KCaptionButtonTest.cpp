// Caption buttons: their flags, the KButton the caption builds for one and the "CCBI" link back,
// the caption-button names that RunCaptionButton serves, and their keys in the control state.
#include <gtest/gtest.h>

#include <memory>

#include "core/KEventProcessor.h"
#include "io/KXMLItem.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"

namespace
{

// Counts the clicks of caption buttons and keeps the last item reported, so one object can listen
// to several descriptions and tell which one clicked.
struct Clicks : KEventTarget
{
    void On(KOnItemParams<KCaptionButton*>* p)
    {
        last = p->item;
        ++count;
    }
    KCaptionButton* last = nullptr;
    int count = 0;
};

// A control without a parent, owned by the test, that serves as the holder of the caption buttons.
std::unique_ptr<KControl> Root() { return std::make_unique<KControl>(nullptr, KString("root")); }

TEST(CaptionButton, ConstructionSetsTheFlagsAndBindsTheState)
{
    KCaptionButton plain(KString("copy"), KContentDataRef(KString("c"), 8), false);
    // The unswitchable flag is set even on a button that does not switch; it takes effect only
    // when the switching flag is there as well.
    EXPECT_EQ(plain.GetFlags(),
              KCaptionButton::FlagShown | KCaptionButton::FlagUnswitchable | KCaptionButton::FlagEnabled);
    EXPECT_FALSE(plain.Switches());
    EXPECT_EQ(plain.GetName(), KString("copy"));
    EXPECT_TRUE(plain.GetHelp().IsEmpty());
    EXPECT_TRUE(plain.GetSecondContent().GetText().IsEmpty());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(plain.GetCaptionRecords()[i].a, -1);

    // The state is a byte of the caller's here: the button reads as switched because that byte is
    // 1 and nothing was written to the button.
    uint8_t outside = 1;
    KCaptionButton bound(KString("solo"), KContentDataRef(), true, &outside);
    EXPECT_TRUE(bound.Switches());
    EXPECT_TRUE(bound.IsSwitched());
    // Without an outside byte the button uses a state of its own, and the value 1 given here goes
    // into it.
    KCaptionButton set(KString("x"), KContentDataRef(), true, nullptr, 1, true);
    EXPECT_TRUE(set.IsSwitched()) << "the value written into the own state";
    EXPECT_FALSE(set.IsSet()) << "the set marker is only for what a click copied";
}

TEST(CaptionButton, TheCaptionsButtonReportsItsClickThroughTheLink)
{
    auto root = Root();
    // The root takes the description over with AddCaptionButton, so the test does not delete it.
    auto* description = new KCaptionButton(KString("solo"), KContentDataRef(KString("S"), 8), true);
    // The second content is used only with this flag; the other description further down has a
    // second content but not the flag, and goes on showing "O".
    description->SetFlag(KCaptionButton::FlagSecondContent, true);
    description->SetSecondContent(KContentDataRef(KString("S on"), 8));
    root->AddCaptionButton(description);
    ASSERT_EQ(root->GetCaptionButtons().Count(), 1);

    KButton* button = description->CreateButton(root.get());
    EXPECT_EQ(button->GetControlType(), KControlTypeCaptionButton);
    EXPECT_TRUE(button->GetSwitchableFlag());
    EXPECT_TRUE(button->GetUnswitchableFlag());
    // The tag leads from the button back to its description, which is how a click on the button
    // reaches the description's OnClick.
    EXPECT_EQ(button->GetTags().Find(KCaptionButton::LinkTag), description);
    EXPECT_EQ(KControlTagTable::HomeSlot(KCaptionButton::LinkTag), 11);

    Clicks clicks;
    description->OnClick().AddHandler(&clicks, &Clicks::On);
    // Clicked only posts the event. The description's state, its set marker and the count change
    // when ProcessEvents delivers it.
    button->Clicked(1, 1);
    EXPECT_EQ(clicks.count, 0) << "the button's click is posted";
    KGetEventProcessor()->ProcessEvents();
    EXPECT_EQ(clicks.count, 1);
    EXPECT_EQ(clicks.last, description);
    EXPECT_TRUE(description->IsSwitched()) << "the description takes the button's state";
    EXPECT_TRUE(description->IsSet());
    EXPECT_EQ(button->GetContent().GetText(), KString("S on")) << "the second content while on";

    // The second click goes the other way: the description is switched off and the button shows
    // its first content again.
    button->Clicked(1, 1);
    KGetEventProcessor()->ProcessEvents();
    EXPECT_EQ(clicks.count, 2);
    EXPECT_FALSE(description->IsSwitched());
    EXPECT_EQ(button->GetContent().GetText(), KString("S"));

    // Without flag 8 the button shows its content in both states.
    auto* other = new KCaptionButton(KString("other"), KContentDataRef(KString("O"), 8), true);
    other->SetSecondContent(KContentDataRef(KString("O on"), 8));
    root->AddCaptionButton(other);
    KButton* second = other->CreateButton(root.get());
    second->SetSwitched(true);
    EXPECT_EQ(second->GetContent().GetText(), KString("O"));

    // A description that goes first unbinds itself: the later click reaches nobody.
    root->ClearCaptionButtons();
    EXPECT_EQ(root->GetCaptionButtons().Count(), 0);
    button->Clicked(1, 1);
    KGetEventProcessor()->ProcessEvents();
    EXPECT_EQ(clicks.count, 2);
}

TEST(CaptionButton, HiddenAndDisabledDescriptionsGiveHiddenAndDisabledButtons)
{
    auto root = Root();
    // Declared after the root, so it is destroyed first and its button briefly outlives it, the
    // same order that the test above goes through.
    KCaptionButton description(KString("d"), KContentDataRef(), false);
    description.SetFlag(KCaptionButton::FlagShown, false);
    description.SetFlag(KCaptionButton::FlagEnabled, false);
    KButton* button = description.CreateButton(root.get());
    EXPECT_FALSE(button->GetVisibleFlag());
    EXPECT_FALSE(button->GetEnabledFlag());
    EXPECT_FALSE(button->GetSwitchableFlag());
    EXPECT_FALSE(button->GetUnswitchableFlag()) << "4 counts only with 2";
}

// The buttons are found by name, with no KButton made for them. The handlers run within the call:
// the counts are right although no events are processed in between.
TEST(CaptionButton, RunCaptionButtonTogglesASwitchingOneByName)
{
    auto root = Root();
    auto* solo = new KCaptionButton(KString("solo"), KContentDataRef(), true);
    auto* copy = new KCaptionButton(KString("copy"), KContentDataRef(), false);
    root->AddCaptionButton(solo);
    root->AddCaptionButton(copy);
    Clicks clicks;
    solo->OnClick().AddHandler(&clicks, &Clicks::On);
    copy->OnClick().AddHandler(&clicks, &Clicks::On);

    EXPECT_TRUE(root->RunCaptionButton(KString("solo"), 0));
    EXPECT_TRUE(solo->IsSwitched());
    EXPECT_EQ(clicks.last, solo);
    EXPECT_TRUE(root->RunCaptionButton(KString("solo"), 0));
    EXPECT_FALSE(solo->IsSwitched());
    EXPECT_TRUE(root->RunCaptionButton(KString("copy"), 0));
    EXPECT_FALSE(copy->IsSwitched()) << "a plain one only clicks";
    // Two clicks from the switching button, on and off, and one from the plain one.
    EXPECT_EQ(clicks.count, 3);
    EXPECT_EQ(clicks.last, copy);
    // An unknown name is reported by the return value.
    EXPECT_FALSE(root->RunCaptionButton(KString("nothing"), 0));
}

// Saving writes a switching button's state under its name whatever the sub-control flag says,
// while loading looks at that flag first. A plain button has no state worth a key and is left out.
TEST(CaptionButton, SwitchingCaptionButtonsAreWrittenAlwaysAndReadWithSubControlState)
{
    auto root = Root();
    auto* solo = new KCaptionButton(KString("solo"), KContentDataRef(), true);
    auto* copy = new KCaptionButton(KString("copy"), KContentDataRef(), false);
    root->AddCaptionButton(solo);
    root->AddCaptionButton(copy);
    solo->SetSwitched(true);
    // Only the caption buttons: no window rectangle, no children.
    root->SetSaveWindowPositionFlag(false);
    root->SetSaveWindowSizeFlag(false);
    root->SetSaveSubControlStateFlag(false);

    KXMLItem saved(KString("s"));
    EXPECT_FALSE(root->SaveState(&saved)) << "caption-button keys do not count as written";
    // The default of -1 tells a missing key from a saved 0.
    EXPECT_EQ(saved.GetAttributeInt64OrDefault(KString("solo"), -1), 1);
    EXPECT_FALSE(saved.HasAttribute(KString("copy")));

    // Set to the opposite of what was saved, so that it shows whether LoadState really changed the
    // state.
    solo->SetSwitched(false);
    root->LoadState(&saved);
    EXPECT_FALSE(solo->IsSwitched()) << "read only with savesubcontrolstate";
    root->SetSaveSubControlStateFlag(true);
    root->LoadState(&saved);
    EXPECT_TRUE(solo->IsSwitched());
    // The button is on at this point, so a missing key read as 0 would be noticed.
    KXMLItem empty(KString("s"));
    root->LoadState(&empty);
    EXPECT_TRUE(solo->IsSwitched()) << "a missing key keeps the state";
}

}  // namespace
