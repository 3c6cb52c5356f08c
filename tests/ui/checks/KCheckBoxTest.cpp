// Check boxes without a window: states, binding, toggling on the press, radio groups, the
// description and the persisted state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KChecksTestSupport.h"
#include "common/KTestExceptions.h"
#include "graphics/KBitmap.h"
#include "ui/controls/KCheckBox.h"

using namespace KChecksTest;

namespace
{

class CheckBoxes : public Headless
{
protected:
    KCheckBox* Box(int32_t state = 0, uint8_t* byte = nullptr, bool set = true)
    {
        auto* box = new KCheckBox(root.get(), KString("box"), KContentDataRef::FromText("Check"), state, byte, set);
        Place(box, 10, 20, 80, 18);
        Listen(box);
        return box;
    }
    // A left press at (x, y) of the box's own coordinates.
    static void PressAt(KCheckBox* box, int32_t x, int32_t y)
    {
        KSystemEvent press =
            Event(KSystemEvent::LeftButtonDown, box->GetWindowPositionX() + x, box->GetWindowPositionY() + y);
        box->OnEvent(press);
    }
    static void Click(KCheckBox* box)
    {
        PressAt(box, 4, 9);
        KSystemEvent release =
            Event(KSystemEvent::LeftButtonUp, box->GetWindowPositionX() + 4, box->GetWindowPositionY() + 9);
        box->OnEvent(release);
    }
};

TEST_F(CheckBoxes, ClicksCycleThroughTheStatesOfEachKind)
{
    struct Case
    {
        bool threeState;
        int32_t initial;
        std::vector<int32_t> after;
    };
    const Case cases[] = {
        {true, 0, {1, 2, 0, 1}},
        {false, 0, {1, 0, 1}},
        {false, 1, {0, 1}},
        {true, 2, {0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        KCheckBox* box = Box(c.initial);
        box->SetThreeState(c.threeState);
        for (size_t i = 0; i < c.after.size(); ++i)
        {
            Click(box);
            EXPECT_EQ(box->GetState(), c.after[i])
                << "three-state " << c.threeState << " from " << c.initial << ", click " << i + 1;
        }
        Pump();
        EXPECT_EQ(notified.Of(box), int(c.after.size())) << "one notify event per click";
        notified.counts.clear();
        delete box;
    }
}

TEST_F(CheckBoxes, AnOrdinaryBoxBoundToAGrayedByteGoesOff)
{
    uint8_t byte = 2;
    KCheckBox* box = Box(0, &byte, false);
    EXPECT_EQ(box->GetState(), 2);
    EXPECT_EQ(box->GetDefaultState(), 2);
    Click(box);
    EXPECT_EQ(byte, 0);
    Click(box);
    EXPECT_EQ(byte, 1);
}

TEST_F(CheckBoxes, ConstructorStatesAreClampedAndBecomeTheDefault)
{
    struct Case
    {
        int32_t given;
        int32_t state;
    };
    for (const Case& c : {Case{5, 2}, Case{-3, 0}, Case{1, 1}, Case{2, 2}, Case{256, 2}})
    {
        KCheckBox box(root.get(), KString("c"), KContentDataRef::MakeEmpty(), c.given);
        EXPECT_EQ(box.GetState(), c.state) << c.given;
        EXPECT_EQ(box.GetDefaultState(), c.state) << c.given;
    }
    // A bound byte that holds no state is clamped too (read as the signed byte owners write).
    for (const Case& c : {Case{7, 2}, Case{255, 0}})
    {
        uint8_t byte = uint8_t(c.given);
        KCheckBox box(root.get(), KString("c"), KContentDataRef::MakeEmpty(), 0, &byte, false);
        EXPECT_EQ(byte, c.state) << c.given;
    }
}

TEST_F(CheckBoxes, OnlyAPressOnTheHitAreaToggles)
{
    KCheckBox* box = Box();
    // On the mark (before the content) and on the content.
    PressAt(box, 2, 9);
    EXPECT_EQ(box->GetState(), 1);
    PressAt(box, 60, 9);
    EXPECT_EQ(box->GetState(), 0);
    // Beside the box: nothing.
    for (const KPoint p : {KPoint{-1, 9}, KPoint{80, 9}, KPoint{5, -1}, KPoint{5, 18}})
    {
        PressAt(box, p.x, p.y);
        EXPECT_EQ(box->GetState(), 0) << p.x << "," << p.y;
    }
    // Releases never toggle, wherever they are.
    KSystemEvent release = Event(KSystemEvent::LeftButtonUp, 14, 29);
    EXPECT_EQ(box->OnEvent(release), 0);
    EXPECT_EQ(box->GetState(), 0);
    Pump();
    EXPECT_EQ(notified.Of(box), 2);
}

TEST_F(CheckBoxes, EnterTogglesAndItsReleaseIsTaken)
{
    KCheckBox* box = Box();
    KSystemEvent down = Key(KSystemEvent::KeyDown, 13);
    KSystemEvent up = Key(KSystemEvent::KeyUp, 13);
    EXPECT_EQ(box->OnEvent(down), 1);
    EXPECT_EQ(box->OnEvent(up), 1);
    EXPECT_EQ(box->GetState(), 1);
    KSystemEvent space = Key(KSystemEvent::KeyDown, 32);
    EXPECT_EQ(box->OnEvent(space), 0);
    EXPECT_EQ(box->GetState(), 1);
}

TEST_F(CheckBoxes, AGroupKeepsExactlyOneBoxOnAndStillNotifies)
{
    KCheckBoxGroup group;
    KCheckBox* first = Box(1);
    KCheckBox* second = Box(0);
    group.Add(first);
    group.Add(second);
    EXPECT_EQ(group.GetSelected(), first);

    Click(second);
    EXPECT_EQ(first->GetState(), 0);
    EXPECT_EQ(second->GetState(), 1);
    EXPECT_EQ(group.GetSelected(), second);
    Click(second);
    EXPECT_EQ(first->GetState(), 0);
    EXPECT_EQ(second->GetState(), 1) << "a member cannot be switched off by the user";
    Pump();
    EXPECT_EQ(notified.Of(second), 2);
    EXPECT_EQ(notified.Of(first), 0);
}

TEST_F(CheckBoxes, BoxesAddedToAGroupWithASelectionAreSwitchedOff)
{
    KCheckBoxGroup group;
    KCheckBox* a = group.Add(Box(0));
    KCheckBox* b = group.Add(Box(1));
    KCheckBox* c = group.Add(Box(1));
    EXPECT_EQ(group.GetSelected(), b);
    EXPECT_EQ(a->GetState(), 0);
    EXPECT_EQ(b->GetState(), 1);
    EXPECT_EQ(c->GetState(), 0);
}

TEST_F(CheckBoxes, GroupAndBoxesMayGoInEitherOrder)
{
    KCheckBox* kept = Box(0);
    {
        KCheckBoxGroup group;
        KCheckBox* gone = group.Add(Box(1));
        group.Add(kept);
        delete gone;
        EXPECT_EQ(group.GetSelected(), nullptr);
        EXPECT_EQ(group.GetBoxes().Count(), 1);
        Click(kept);
        EXPECT_EQ(group.GetSelected(), kept);
    }
    EXPECT_EQ(kept->GetGroup(), nullptr);
    Click(kept);  // no group to reach any more
    EXPECT_EQ(kept->GetState(), 0);
}

TEST_F(CheckBoxes, BindStateRepaintsOnlyOnAChange)
{
    KCheckBox* box = Box(0);
    uint8_t outside = 1;
    services.invalidations.clear();
    box->BindState(0, nullptr, true);
    EXPECT_EQ(services.invalidations[box], 0);
    box->BindState(0, &outside, false);
    EXPECT_EQ(box->GetState(), 1);
    EXPECT_EQ(services.invalidations[box], 1);
    box->BindState(2, nullptr, true);
    EXPECT_EQ(outside, 2);
    box->BindState(9, nullptr, true);
    EXPECT_EQ(outside, 2) << "a value beyond the states is clamped";
    box->BindState(0, nullptr, false);
    EXPECT_EQ(box->GetState(), 0) << "back on the own byte";
    EXPECT_EQ(services.invalidations[box], 3);
}

TEST_F(CheckBoxes, StateImagesAreServedPerStateAndOtherStatesRaise)
{
    KCheckBox* box = Box();
    KBitmap on(4, 4);
    box->SetStateImage(1, &on, 128);
    uint8_t alpha = 0;
    EXPECT_EQ(box->GetStateImage(0, alpha), nullptr);
    EXPECT_EQ(alpha, 255);
    EXPECT_EQ(box->GetStateImage(1, alpha), &on);
    EXPECT_EQ(alpha, 128);
    for (int32_t state : {3, -1})
        EXPECT_EQ(KTestExceptions::MessageOf([&] { box->GetStateImage(state, alpha); }),
                  "Invalid checkbox state to get image to.")
            << state;
}

TEST_F(CheckBoxes, TheMarkWidensTheMinimalSizeAndPushesTheContent)
{
    KCheckBox* box = Box();
    const int32_t mark = style.GetMetric(18);
    ASSERT_GT(mark, 0);
    EXPECT_EQ(box->GetControlRect().left, mark);
    EXPECT_EQ(box->GetClientRect().left, mark);
    KControlContent plain(root.get(), KString("plain"), KContentDataRef::FromText("Check"));
    int32_t w = 0, h = 0, pw = 0, ph = 0;
    box->GetMinimalSize(w, h);
    plain.GetMinimalSize(pw, ph);
    EXPECT_EQ(w, pw + mark);
    EXPECT_EQ(h, ph);
    void* handle = &w;
    EXPECT_EQ(box->GetCursor(0, 0, &handle), 4);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(box->GetControlType(), KControlTypeCheckBox);
    EXPECT_TRUE(box->GetInteractiveFlag());
    EXPECT_EQ(box->GetLayoutRatioY(), 0);
}

TEST_F(CheckBoxes, TheConstructorTakesTheStylesSizeOfTheType)
{
    KCheckBox box(root.get(), KString("c"), KContentDataRef::MakeEmpty());
    int32_t w = 0, h = 0;
    static_cast<KStyle&>(style).GetMinimalSize(&box, w, h);
    EXPECT_EQ(box.GetSizeX(), w);
    EXPECT_EQ(box.GetSizeY(), h);
}

TEST_F(CheckBoxes, DescriptionsSetThreeStateDefaultAndCheckClamped)
{
    struct Case
    {
        std::vector<std::pair<const char*, const char*>> attributes;
        bool threeState;
        int32_t defaultState;
        int32_t state;
    };
    const Case cases[] = {
        {{}, false, 1, 1},
        {{{"threestate", "1"}, {"check", "2"}}, true, 1, 2},
        {{{"default", "2"}}, false, 2, 1},
        {{{"check", "7"}}, false, 1, 2},
        {{{"check", "-1"}}, false, 1, 0},
        {{{"check", "256"}}, false, 1, 0},  // the low byte
        {{{"default", "-5"}, {"check", "0"}}, false, 0, 0},
        {{{"threestate", "0"}, {"check", "x"}}, false, 1, 0},
    };
    for (const Case& c : cases)
    {
        KCheckBox box(root.get(), KString("c"), KContentDataRef::MakeEmpty(), 1);
        KXMLItem element(KString("checkbox"));
        std::string label;
        for (const auto& [name, value] : c.attributes)
        {
            element.SetAttribute(KString(name), KString(value));
            label += std::string(name) + "=" + value + " ";
        }
        box.LoadFromXml(&element);
        EXPECT_EQ(box.IsThreeState(), c.threeState) << label;
        EXPECT_EQ(box.GetDefaultState(), c.defaultState) << label;
        EXPECT_EQ(box.GetState(), c.state) << label;
    }
}

TEST_F(CheckBoxes, TheStateRestoresCheckClampedOrTheDefault)
{
    struct Case
    {
        const char* check;  // null: no "check" key
        int32_t state;
    };
    for (const Case& c : {Case{"1", 1}, Case{"0", 0}, Case{"7", 2}, Case{"-1", 0}, Case{nullptr, 2}})
    {
        KCheckBox box(root.get(), KString("c"), KContentDataRef::MakeEmpty(), 0);
        box.SetDefaultState(2);
        box.BindState(1, nullptr, true);
        KXMLItem state(KString("c"));
        if (c.check != nullptr)
            state.SetAttribute(KString("check"), KString(c.check));
        box.LoadState(&state);
        EXPECT_EQ(box.GetState(), c.state) << (c.check ? c.check : "none");
    }
}

TEST_F(CheckBoxes, SavedStateRoundTrips)
{
    KCheckBox box(root.get(), KString("c"), KContentDataRef::MakeEmpty(), 0);
    box.SetThreeState(true);
    box.Toggle();
    box.Toggle();
    KXMLItem state(KString("c"));
    EXPECT_TRUE(box.SaveState(&state));
    EXPECT_EQ(state.GetAttributeOrDefault(KString("check"), KString()).ToUTF8(), "2");
    KCheckBox other(root.get(), KString("d"), KContentDataRef::MakeEmpty(), 0);
    other.LoadState(&state);
    EXPECT_EQ(other.GetState(), 2);
}

TEST_F(CheckBoxes, TheInfoBoxShowsTitleAndInfoAsMarkup)
{
    KCheckBoxWithInfo box(root.get(), KString("info"), KString("Snap"), KString("Moves to the grid"), 1);
    const KContentDataRef content = box.GetContent();
    ASSERT_NE(content.Get(), nullptr);
    EXPECT_NE(content->markup, nullptr);
    EXPECT_EQ(content->alignment, 1);
    EXPECT_EQ(box.GetState(), 1);
    EXPECT_EQ(content.UseCount(), 2) << "the box holds a private block";
}

}  // namespace
