// The base keys of a control's state element (slots 38 and 39): collapsing, the root window's
// position, size and maximised state, and the elements of the saved children.
#include <gtest/gtest.h>

#include <memory>

#include "common/KTestXML.h"
#include "io/KXMLItem.h"
#include "ui/controls/KControl.h"
#include "ui/state/KStateTestSupport.h"

using namespace KStateTest;
using KTestXML::Attr;

namespace
{

class KStateKeysTest : public ServicesFixture
{
};

TEST_F(KStateKeysTest, ARootWritesItsWindowRectangleAsTheWindowLayerReportsIt)
{
    KControl root(nullptr, "main");
    KXMLItem state("ControlState");
    // Position and size count as nothing written only for the size.
    EXPECT_TRUE(root.SaveState(&state));
    // The root was given no position or size, so these four numbers can come only from the window
    // services of the fixture.
    EXPECT_EQ(Attr(state, "windowposx"), "100");
    EXPECT_EQ(Attr(state, "windowposy"), "50");
    EXPECT_EQ(Attr(state, "windowsizex"), "800");
    EXPECT_EQ(Attr(state, "windowsizey"), "600");
    EXPECT_EQ(Attr(state, "maximized"), "<absent>");
}

TEST_F(KStateKeysTest, AMaximisedWindowStoresMaximizedAndNoSizeAndTheSizeRemovesItAgain)
{
    KControl root(nullptr, "main");
    services.maximized = true;
    KXMLItem state("ControlState");
    root.SaveState(&state);
    EXPECT_EQ(Attr(state, "maximized"), "1");
    EXPECT_EQ(Attr(state, "windowsizex"), "<absent>");
    EXPECT_EQ(Attr(state, "windowsizey"), "<absent>");

    // The same element saved again after the window was restored.
    services.maximized = false;
    root.SaveState(&state);
    // Saving into a used element has to remove the stale key. If it stayed beside the new size,
    // the next load would maximise the window and not use its position.
    EXPECT_EQ(Attr(state, "maximized"), "<absent>");
    EXPECT_EQ(Attr(state, "windowsizex"), "800");
}

TEST_F(KStateKeysTest, TheRootKeysFollowTheirAttributesAndOnlyTheRootWritesThem)
{
    struct Case
    {
        bool position, size;
        bool wrote;
        const char* posx;
        const char* sizex;
    };
    // The answer of SaveState and the content of the element can differ: with the size alone the
    // 800 is in the element, yet the answer is false. A caller must not take false to mean that
    // the element is empty.
    const Case cases[] = {
        {true, true, true, "100", "800"},
        {true, false, true, "100", "<absent>"},
        {false, true, false, "<absent>", "800"},  // the size alone does not count as written
        {false, false, false, "<absent>", "<absent>"},
    };
    for (const Case& c : cases)
    {
        KControl root(nullptr, "main");
        root.SetSaveWindowPositionFlag(c.position);
        root.SetSaveWindowSizeFlag(c.size);
        KXMLItem state("ControlState");
        EXPECT_EQ(root.SaveState(&state), c.wrote) << c.position << c.size;
        EXPECT_EQ(Attr(state, "windowposx"), c.posx) << c.position << c.size;
        EXPECT_EQ(Attr(state, "windowsizex"), c.sizex) << c.position << c.size;
    }
    KControl root(nullptr, "main");
    KControl child(&root, "child");
    KXMLItem element("child");
    // The child's flags are untouched, as the root's were in the first test of this suite, and
    // still it writes nothing. Being the root is a condition of its own.
    EXPECT_FALSE(child.SaveState(&element));
    EXPECT_EQ(element.GetAttributeCount(), 0);
}

TEST_F(KStateKeysTest, ChildrenAreSavedAndLoadedOnlyWithSaveSubControlStateAndEnableSaveState)
{
    struct Case
    {
        bool parentSaves, childEnabled;
        bool stored;
    };
    // Both flags are needed: the parent must save its children and the child must allow it. Either
    // one switched off keeps the knob out, for saving and loading alike.
    const Case cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const Case& c : cases)
    {
        KControl root(nullptr, "main");
        // Without the root's own keys, the answer of SaveState depends only on whether the knob
        // was stored.
        root.SetSaveWindowPositionFlag(false);
        root.SetSaveWindowSizeFlag(false);
        KControl panel(&root, "panel");
        panel.SetSaveSubControlStateFlag(c.parentSaves);
        ValueControl knob(&panel, "knob", 42);
        knob.SetSaveStateEnabledFlag(c.childEnabled);

        KXMLItem state("ControlState");
        EXPECT_EQ(root.SaveState(&state), c.stored);
        KXMLItem* panelElement = state.FindSubItem("panel");
        KXMLItem* knobElement = panelElement != nullptr ? panelElement->FindSubItem("knob") : nullptr;
        EXPECT_EQ(knobElement != nullptr, c.stored) << c.parentSaves << c.childEnabled;
        EXPECT_EQ(knob.saves, c.stored ? 1 : 0);
        // The panel wrote nothing of its own: no element for it without the knob's.
        EXPECT_EQ(panelElement != nullptr, c.stored);

        // Loading a file that holds the knob's element reaches it under the same rule.
        KXMLItem file("ControlState");
        // Built by hand instead of reusing the saved element, so that the cases which stored
        // nothing also have a knob element that loading must pass over.
        file.ObtainSubItem("panel")->ObtainSubItem("knob")->SetAttributeInt("value", 5);
        knob.value = 0;
        root.LoadState(&file);
        EXPECT_EQ(knob.loads, c.stored ? 1 : 0) << c.parentSaves << c.childEnabled;
        EXPECT_EQ(knob.value, c.stored ? 5 : 0);
    }
}

TEST_F(KStateKeysTest, AChildThatWritesNothingLeavesNoElementAndAMissingElementIsSkipped)
{
    KControl root(nullptr, "main");
    // With -1 this control writes nothing, so it stands for a child that has no state to keep.
    ValueControl quiet(&root, "quiet", -1);
    ValueControl loud(&root, "loud", 3);
    KXMLItem state("ControlState");
    root.SaveState(&state);
    EXPECT_EQ(state.FindSubItem("quiet"), nullptr);
    ASSERT_NE(state.FindSubItem("loud"), nullptr);
    EXPECT_EQ(Attr(*state.FindSubItem("loud"), "value"), "3");

    // Now neither child has an element. Loading must skip both without calling them, so the loud
    // one keeps its 3.
    state.RemoveSubItems("loud");
    root.LoadState(&state);
    EXPECT_EQ(quiet.loads, 0);
    EXPECT_EQ(loud.loads, 0);
    EXPECT_EQ(loud.value, 3);
}

TEST_F(KStateKeysTest, CollapsingIsStoredForACollapsableControlAndRestoredFromIt)
{
    KControl root(nullptr, "main");
    KControl panel(&root, "panel");
    panel.SetCollapsableFlag(true);
    panel.SetCollapsed(true);
    KControl plain(&root, "plain");
    KXMLItem state("ControlState");
    root.SaveState(&state);
    ASSERT_NE(state.FindSubItem("panel"), nullptr);
    EXPECT_EQ(Attr(*state.FindSubItem("panel"), "collapsed"), "1");
    EXPECT_EQ(state.FindSubItem("plain"), nullptr);

    // Expanded first, so that the collapsed state after loading can come only from the stored key.
    panel.SetCollapsed(false);
    root.LoadState(&state);
    EXPECT_TRUE(panel.GetCollapsedFlag());
    // A missing key, 0 or a word mean expanded.
    for (const char* value : {"", "x7", "0"})
    {
        // Collapsed before each load, because a load that merely ignored a missing or unreadable
        // key would leave the panel collapsed. The empty string stands for leaving the key out,
        // and "x7" reads as 0.
        panel.SetCollapsed(true);
        KXMLItem element("panel");
        if (*value != 0)
            element.SetAttribute("collapsed", value);
        panel.LoadState(&element);
        EXPECT_FALSE(panel.GetCollapsedFlag()) << value;
    }
}

TEST_F(KStateKeysTest, ChildIdsThatAreNoElementNamesAreNotStoredButCounterIdsAre)
{
    KControl root(nullptr, "main");
    ValueControl numbered(&root, "17");
    ValueControl spaced(&root, "two words");
    ValueControl tagged(&root, "a<b");
    KXMLItem state("ControlState");
    root.SaveState(&state);
    EXPECT_NE(state.FindSubItem("17"), nullptr);
    // Only "17" is stored. A space or an opening angle bracket in an element name would make the
    // document unreadable. A leading digit is no valid XML name either, but it is accepted here
    // for ids that are counters.
    EXPECT_EQ(state.GetSubItemCount(), 1);
}

// ---------------------------------------------------------------- restoring the rectangle

KXMLItem* Stored(KXMLItem& state, std::initializer_list<std::pair<const char*, int64_t>> keys)
{
    // Only the listed keys are set, since the cases depend on which ones are absent. The address
    // of the caller's element is returned so that the call can stand directly inside LoadState.
    for (const auto& [name, value] : keys)
        state.SetAttributeInt64(name, value);
    return &state;
}

TEST_F(KStateKeysTest, TheStoredRectangleIsPlacedOnTheScreenAtItsLeftEdge)
{
    services.screens = {KRect{0, 0, 1919, 1079}, KRect{1920, 0, 3839, 1079}};
    KControl root(nullptr, "main");
    KXMLItem state("ControlState");
    root.LoadState(
        Stored(state, {{"windowposx", 3000}, {"windowposy", 700}, {"windowsizex", 1000}, {"windowsizey", 600}}));
    ASSERT_EQ(services.placed.size(), 1u);
    // The screen is looked up at the stored left edge. 3000 lies on the second screen, so the
    // window is fitted into that one.
    EXPECT_EQ(services.askedAt.back().x, 3000);
    const KRect r = services.placed[0];
    // At its stored place the window would end at 3000 + 1000 - 1 = 3999, beyond 3839, so it moves
    // left to 3839 - 1000 + 1 = 2840. Vertically, 700 + 600 - 1 = 1299 exceeds 1079, which gives
    // 1079 - 600 + 1 = 480. The size is kept.
    EXPECT_EQ(r.left, 2840);
    EXPECT_EQ(r.top, 480);
    EXPECT_EQ(r.Width(), 1000);
    EXPECT_EQ(r.Height(), 600);
    // The control's own fields take the corrected position, not the stored 3000.
    EXPECT_EQ(root.GetWindowPositionX(), 2840);
    EXPECT_EQ(root.GetSizeX(), 1000);
    EXPECT_TRUE(root.GetStateRestoredFlag());
}

TEST_F(KStateKeysTest, RestoringTheRectangleFollowsTheStoredKeys)
{
    struct Case
    {
        const char* what;
        // The lists' arrays live as long as the table, because the table is initialised with
        // braces. A copied Case must not outlive it.
        std::initializer_list<std::pair<const char*, int64_t>> keys;
        bool placed;
        KRect rect;
    };
    // WA is the work area's width, 1920 here. The current window is 800 by 600 with its top at 50,
    // so a position of 10 alone ends at 809 and 649. A stored width of 4000 reaches 700 + 4000 =
    // 4700, more than 3840, and is refused. A width of 2500 reaches only 3200, so it is accepted,
    // cut to 1920 and moved to the left edge.
    const Case cases[] = {
        {"a size without a position restores nothing", {{"windowsizex", 500}, {"windowsizey", 400}}, false, {}},
        {"a position alone keeps the current size", {{"windowposx", 10}, {"windowposy", 20}}, true, {10, 20, 809, 619}},
        {"a missing top keeps the current one", {{"windowposx", 10}}, true, {10, 50, 809, 649}},
        {"a left edge beyond -WA is ignored", {{"windowposx", -1921}, {"windowposy", 0}}, false, {}},
        {"a window reaching beyond 2 WA is ignored",
         {{"windowposx", 700}, {"windowposy", 0}, {"windowsizex", 4000}, {"windowsizey", 300}},
         false,
         {}},
        {"a too wide window comes back at the work area's width at its left edge",
         {{"windowposx", 700}, {"windowposy", 0}, {"windowsizex", 2500}, {"windowsizey", 300}},
         true,
         {0, 0, 1919, 299}},
        {"an empty size is no rectangle", {{"windowposx", 10}, {"windowposy", 10}, {"windowsizex", 0}}, false, {}},
    };
    for (const Case& c : cases)
    {
        services.placed.clear();
        KControl root(nullptr, "main");
        KXMLItem state("ControlState");
        root.LoadState(Stored(state, c.keys));
        ASSERT_EQ(services.placed.size(), c.placed ? 1u : 0u) << c.what;
        EXPECT_EQ(root.GetStateRestoredFlag(), c.placed) << c.what;
        if (c.placed)
        {
            EXPECT_EQ(services.placed[0].left, c.rect.left) << c.what;
            EXPECT_EQ(services.placed[0].top, c.rect.top) << c.what;
            EXPECT_EQ(services.placed[0].right, c.rect.right) << c.what;
            EXPECT_EQ(services.placed[0].bottom, c.rect.bottom) << c.what;
        }
    }
}

TEST_F(KStateKeysTest, AStoredMaximisedWindowIsMaximisedAndItsPositionIsNotUsed)
{
    struct Case
    {
        bool resizableX, resizableY;
        int maximizeCalls;
    };
    // One resizable direction is enough for maximising. With none, the window is neither maximised
    // nor placed at the stored position, yet the state still counts as restored.
    for (const Case& c : {Case{true, true, 1}, Case{false, true, 1}, Case{false, false, 0}})
    {
        services.maximizeCalls = 0;
        services.placed.clear();
        KControl root(nullptr, "main");
        root.SetResizableXFlag(c.resizableX);
        root.SetResizableYFlag(c.resizableY);
        KXMLItem state("ControlState");
        root.LoadState(Stored(state, {{"maximized", 1}, {"windowposx", 10}, {"windowposy", 10}}));
        EXPECT_EQ(services.maximizeCalls, c.maximizeCalls);
        EXPECT_TRUE(services.placed.empty());
        EXPECT_TRUE(root.GetStateRestoredFlag());
    }
}

TEST_F(KStateKeysTest, WithoutPositionOrSizeAttributesTheRootLeavesItsRectangleAlone)
{
    KControl root(nullptr, "main");
    root.SetSaveWindowPositionFlag(false);
    root.SetSaveWindowSizeFlag(false);
    KXMLItem state("ControlState");
    // These are the same keys that maximise the window in the test before. With both attributes
    // off they are not used at all, and the restored flag stays false.
    root.LoadState(Stored(state, {{"maximized", 1}, {"windowposx", 10}, {"windowposy", 10}}));
    EXPECT_EQ(services.maximizeCalls, 0);
    EXPECT_TRUE(services.placed.empty());
    EXPECT_FALSE(root.GetStateRestoredFlag());
}

TEST_F(KStateKeysTest, ACollapsedWindowIsPlacedAtItsCollapsedSize)
{
    KControl root(nullptr, "main");
    root.SetCollapsableFlag(true);
    root.SetCollapsedSize(300, 24);
    KXMLItem state("ControlState");
    root.LoadState(Stored(
        state, {{"collapsed", 1}, {"windowposx", 10}, {"windowposy", 20}, {"windowsizex", 500}, {"windowsizey", 400}}));
    ASSERT_EQ(services.placed.size(), 1u);
    // The placed rectangle has the collapsed 300 by 24, while the stored 500 by 400 goes into the
    // root's size fields. If the collapsed size went there as well, expanding the window could not
    // bring the old size back.
    EXPECT_EQ(services.placed[0].Width(), 300);
    EXPECT_EQ(services.placed[0].Height(), 24);
    // Expanded again, the window has its stored size.
    EXPECT_EQ(root.GetSizeX(), 500);
    EXPECT_EQ(root.GetSizeY(), 400);
}

}  // namespace

namespace
{

class Stretching : public KControl
{
public:
    using KControl::KControl;
    // A non-zero answer marks the control as one that stretches, which is all the test below needs
    // from it.
    int32_t GetStretchFlags() override { return 1; }
};

TEST_F(KStateKeysTest, BeforeItsFirstLayoutAWindowThatStretchesCountsAsResizable)
{
    struct Case
    {
        const char* what;
        bool minimalSizesDetected;
        int maximizeCalls;
    };
    const Case cases[] = {
        {"the first layout reads the file before it sets the resizable flags", false, 1},
        {"after the first layout only the resizable flags count", true, 0},
    };
    for (const Case& c : cases)
    {
        services.maximizeCalls = 0;
        KControl root(nullptr, "main");
        Stretching client(&root, "client");
        root.SetClientControl(&client);
        // The root's resizable flags are left alone in both cases. While this flag is false, the
        // stretching client makes the window count as resizable, and the stored key maximises it
        // once. When it is true, only the root's own flags are asked, and the key has no effect.
        root.SetMinimalSizesDetectedFlag(c.minimalSizesDetected);
        KXMLItem state("ControlState");
        state.SetAttributeInt("maximized", 1);
        root.LoadState(&state);
        EXPECT_EQ(services.maximizeCalls, c.maximizeCalls) << c.what;
    }
}

}  // namespace
