// Buttons without a window: standard kinds, switch state and groups, the shown content,
// description keys, the persisted state, the repeater's intervals and the info button's row.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/KTestXML.h"
#include "io/KXMLItem.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KColorButton.h"
#include "ui/controls/KDialogButtons.h"
#include "ui/window/layout/KLayout.h"
#include "ui/window/style/KStyleNames.h"

namespace
{

// A root for the buttons of one test (no window, no tree lock).
struct Tree
{
    std::unique_ptr<KControl> root = std::make_unique<KControl>(nullptr, KString("root"));
};

std::unique_ptr<KXMLItem> Element(const std::string& xml) { return KTestXML::ParseXml(xml); }

TEST(ButtonState, StandardKindsGiveTextIconAndModalValue)
{
    struct Case
    {
        int32_t kind;
        const char* text;
        int32_t icon;
        int32_t modal;
    };
    const Case cases[] = {
        {KButton::KindOk, "Ok", KStdIconOk, 1},           {KButton::KindCancel, "Cancel", KStdIconCancel, 2},
        {KButton::KindClose, "Close", KStdIconCancel, 2}, {KButton::KindYes, "Yes", KStdIconOk, 3},
        {KButton::KindNo, "No", KStdIconCancel, 4},       {KButton::KindProcess, "Process", KStdIconProcess, 0},
    };
    Tree tree;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        KButton button(tree.root.get(), KString("b"), c.kind);
        const KContentDataRef content = button.GetContent();
        EXPECT_EQ(content.GetText(), KString(c.text));
        EXPECT_EQ(content->pictureKind, KContentData::PictureStdIcon);
        EXPECT_EQ(content->pictureNumber, c.icon);
        EXPECT_EQ(content->alignment, 0) << "centred";
        EXPECT_EQ(button.GetModalValue(), c.modal);
        EXPECT_EQ(button.GetControlType(), KControlTypeButton);
        EXPECT_TRUE(button.GetInteractiveFlag());
    }
    for (int32_t kind : {-1, 6, 100})
    {
        KButton other(tree.root.get(), KString("x"), kind);
        EXPECT_TRUE(other.GetContent().GetText().IsEmpty());
        EXPECT_EQ(other.GetModalValue(), 0);
    }
}

TEST(ButtonState, TheButtonCentresAPrivateCopyOfItsContent)
{
    Tree tree;
    KContentDataRef shared(KString("text"), 8);
    shared.Edit().alignment = 5;
    KButton button(tree.root.get(), KString("b"), shared);
    EXPECT_EQ(button.GetContent()->alignment, 0);
    EXPECT_EQ(shared->alignment, 5) << "the caller's block is left alone";
    button.SetContent(shared);
    EXPECT_EQ(button.GetContent()->alignment, 0);
    EXPECT_EQ(shared->alignment, 5);
}

TEST(ButtonState, SwitchStateBindingFollowsTheThreeRules)
{
    Tree tree;
    KButton button(tree.root.get(), KString("b"), KContentDataRef());
    EXPECT_FALSE(button.IsSwitched());
    button.SetSwitched(true);
    EXPECT_TRUE(button.IsSwitched());

    uint8_t outside = 0;
    button.BindSwitched(&outside, 0, false);
    EXPECT_FALSE(button.IsSwitched()) << "bound: the outside byte answers";
    outside = 1;
    EXPECT_TRUE(button.IsSwitched());
    button.BindSwitched(nullptr, 0, true);
    EXPECT_EQ(outside, 0) << "set writes into the bound byte";
    button.SetSwitched(true);
    EXPECT_EQ(outside, 1);
    button.BindSwitched(nullptr, 0, false);
    EXPECT_TRUE(button.IsSwitched()) << "back to the own state, which stayed on";
    outside = 0;
    EXPECT_TRUE(button.IsSwitched());
}

TEST(ButtonState, AGroupRingSelectsAndUnselects)
{
    Tree tree;
    std::vector<std::unique_ptr<KButton>> owned;
    KButton* b[3];
    for (int i = 0; i < 3; ++i)
    {
        owned.push_back(std::make_unique<KButton>(tree.root.get(), KString("g"), KContentDataRef()));
        b[i] = owned.back().get();
    }
    int32_t value = 2;
    KButton::MakeGroup(b, 3, &value);
    EXPECT_EQ(b[0]->GetNextInGroup(), b[1]);
    EXPECT_EQ(b[2]->GetNextInGroup(), b[0]);
    EXPECT_TRUE(b[2]->IsSwitched());

    // The argument is not used inside a group: selecting is all SetSwitched does.
    b[0]->SetSwitched(false);
    EXPECT_EQ(value, 0);
    b[0]->SetSwitched(true);
    EXPECT_EQ(value, 0);

    b[0]->SetUnswitchableFlag(true);
    b[0]->SetUnswitchedValue(-7);
    b[0]->SetSwitched(true);
    EXPECT_EQ(value, -7);
    for (KButton* member : b)
        EXPECT_FALSE(member->IsSwitched());

    // Code that writes the int moves the selection; SetGroupValue(null) leaves the group.
    value = 1;
    EXPECT_TRUE(b[1]->IsSwitched());
    b[1]->SetGroupValue(nullptr);
    EXPECT_FALSE(b[1]->IsSwitched()) << "its own state again";
    EXPECT_EQ(b[1]->GetSwitchedValue(), 1) << "the rest stays";
}

TEST(ButtonState, SwitchedContentShowsWhileOnUntilCleared)
{
    Tree tree;
    KButton button(tree.root.get(), KString("b"), KContentDataRef(KString("off"), 8));
    button.SetSwitchableFlag(true);
    button.SetSwitchedContent(KContentDataRef(KString("on"), 8));
    EXPECT_EQ(button.GetContent().GetText(), KString("off"));
    button.SetSwitched(true);
    EXPECT_EQ(button.GetContent().GetText(), KString("on"));
    EXPECT_EQ(button.GetContent()->alignment, 0) << "the switched content is centred too";
    button.ClearSwitchedContent();
    EXPECT_EQ(button.GetContent().GetText(), KString("off"));
    button.SetSwitchedContent(KContentDataRef(KString("again"), 8));
    EXPECT_EQ(button.GetContent().GetText(), KString("again"));
}

TEST(ButtonState, DescriptionKeysSetFlagsValuesAndType)
{
    Tree tree;
    struct Case
    {
        const char* xml;
        bool switchable;
        bool unswitchable;
        bool switched;
        int32_t switchedValue;
        int32_t unswitchedValue;
        int32_t modal;
        int32_t type;
        bool isDefault;
    };
    const Case cases[] = {
        {R"(<button/>)", false, false, false, 0, -1, 0, KControlTypeButton, false},
        {R"(<button switchable="1" switched="1"/>)", true, false, true, 0, -1, 0, KControlTypeButton, false},
        {R"(<button unswitchable="1" switchedvalue="4" unswitchedvalue="9"/>)", false, true, false, 4, 9, 0,
         KControlTypeButton, false},
        {R"(<button modalvalue="Cancel"/>)", false, false, false, 0, -1, 2, KControlTypeButton, false},
        {R"(<button modalvalue="yes"/>)", false, false, false, 0, -1, 3, KControlTypeButton, false},
        {R"(<button modalvalue="maybe"/>)", false, false, false, 0, -1, 0, KControlTypeButton, false},
        {R"(<button modalvalue=""/>)", false, false, false, 0, -1, 0, KControlTypeButton, false},
        {R"(<button showbackground="0"/>)", false, false, false, 0, -1, 0, KControlTypeNoBackground, false},
        {R"(<button showbackground="1"/>)", false, false, false, 0, -1, 0, KControlTypeButton, false},
        {R"(<button defaultbutton="1"/>)", false, false, false, 0, -1, 0, KControlTypeButton, true},
        {R"(<button defaultbutton="0"/>)", false, false, false, 0, -1, 0, KControlTypeButton, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        KButton button(tree.root.get(), KString(), KContentDataRef());
        button.LoadFromXml(Element(c.xml).get());
        EXPECT_EQ(button.GetSwitchableFlag(), c.switchable);
        EXPECT_EQ(button.GetUnswitchableFlag(), c.unswitchable);
        EXPECT_EQ(button.IsSwitched(), c.switched);
        EXPECT_EQ(button.GetSwitchedValue(), c.switchedValue);
        EXPECT_EQ(button.GetUnswitchedValue(), c.unswitchedValue);
        EXPECT_EQ(button.GetModalValue(), c.modal);
        EXPECT_EQ(button.GetControlType(), c.type);
        EXPECT_EQ(button.GetDefaultButtonFlag(), c.isDefault);
        EXPECT_EQ(tree.root->GetWindowHandlers().IndexOf(&button) >= 0, c.isDefault);
    }
    EXPECT_EQ(tree.root->GetWindowHandlers().Count(), 0) << "a deleted default button leaves the handlers";
}

TEST(ButtonState, StateSavesAndLoadsSwitched)
{
    Tree tree;
    KButton plain(tree.root.get(), KString("plain"), KContentDataRef());
    KXMLItem none(KString("s"));
    EXPECT_FALSE(plain.SaveState(&none));
    EXPECT_FALSE(none.HasAttribute(KString("switched"))) << "a plain button has no state";

    KButton toggle(tree.root.get(), KString("toggle"), KContentDataRef());
    toggle.SetSwitchableFlag(true);
    toggle.SetSwitched(true);
    KXMLItem saved(KString("s"));
    EXPECT_TRUE(toggle.SaveState(&saved));
    EXPECT_EQ(saved.GetAttributeInt64OrDefault(KString("switched"), -1), 1);

    toggle.SetSwitched(false);
    toggle.LoadState(&saved);
    EXPECT_TRUE(toggle.IsSwitched());
    KXMLItem empty(KString("s"));
    toggle.LoadState(&empty);
    EXPECT_TRUE(toggle.IsSwitched()) << "a missing key keeps the state";

    // In a group "switched" 1 selects the member; 0 leaves the group alone.
    int32_t group = 0;
    KButton member(tree.root.get(), KString("m"), KContentDataRef());
    member.SetGroupValue(&group);
    member.SetSwitchedValue(3);
    KXMLItem off(KString("s"));
    off.SetAttributeInt(KString("switched"), 0);
    member.LoadState(&off);
    EXPECT_EQ(group, 0);
    KXMLItem on(KString("s"));
    on.SetAttributeInt(KString("switched"), 1);
    member.LoadState(&on);
    EXPECT_EQ(group, 3);
    KXMLItem written(KString("s"));
    EXPECT_TRUE(member.SaveState(&written));
    EXPECT_EQ(written.GetAttributeInt64OrDefault(KString("switched"), -1), 1);
}

TEST(ButtonState, RepeaterIntervalsShrinkByATenthDownToForty)
{
    const int32_t expected[] = {200, 180, 162, 145, 130, 117, 105, 94, 84, 75, 67, 60, 54, 48, 43, 40, 40, 40};
    int32_t interval = KRepeaterButton::DefaultInitialInterval;
    for (int32_t want : expected)
    {
        EXPECT_EQ(interval, want);
        interval = KRepeaterButton::NextInterval(interval, KRepeaterButton::DefaultMinimalInterval);
    }
}

TEST(ButtonState, TheInfoButtonShowsALeftAlignedMarkupRow)
{
    EXPECT_EQ(KButtonWithInfo::MakeMarkup(KString("Title"), KString("More"), KStdIconOk),
              KString("<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX padding=3>"
                      "<img icon=ok align=center valign=center></td><td valign=center autosize=1><p><b>Title</b>"
                      "<p>More</td></tr>"));
    EXPECT_EQ(KButtonWithInfo::MakeMarkup(KString("T"), KString("I"), -1),
              KString("<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX padding=3>"
                      "</td><td valign=center autosize=1><p><b>T</b><p>I</td></tr>"));
    Tree tree;
    KButtonWithInfo button(tree.root.get(), KString("i"), KString("Title"), KString("More"), KStdIconOk);
    const KContentDataRef content = button.GetContent();
    EXPECT_NE(content->flags & KContentData::Markup, 0);
    EXPECT_EQ(content->alignment, 1) << "left,center after the button's centring";
}

TEST(ButtonState, ColorButtonBindsItsColourLikeTheSwitchState)
{
    Tree tree;
    KColorButton button(tree.root.get(), KString("c"), 0xFF102030u);
    EXPECT_EQ(button.GetColor(), 0xFF102030u);
    KColor outside = 0xFFABCDEFu;
    button.SetColor(&outside, 0, false);
    EXPECT_EQ(button.GetColor(), 0xFFABCDEFu);
    button.SetColor(nullptr, 0xFF000001u, true);
    EXPECT_EQ(outside, 0xFF000001u) << "written into the bound colour";
    button.SetColor(nullptr, 0, false);
    EXPECT_EQ(button.GetColor(), 0xFF102030u) << "the own colour again";
    int32_t w = 0, h = 0;
    button.GetMinimalSize(w, h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 16);
}

TEST(ButtonState, DialogButtonsWithAndWithoutCancel)
{
    struct Case
    {
        bool withCancel;
        int buttons;
    };
    for (const Case& c : {Case{true, 2}, Case{false, 1}})
    {
        SCOPED_TRACE(c.withCancel ? "with cancel" : "without cancel");
        Tree tree;
        KDialogButtons holder;
        holder.CreateOkCancel(tree.root.get(), c.withCancel);
        ASSERT_NE(holder.GetLayout(), nullptr);
        EXPECT_EQ(tree.root->GetLayouts().Count(), 1);
        EXPECT_EQ(tree.root->GetChildCount(), c.buttons);
        KButton* ok = holder.GetOkButton();
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->GetId(), KString("okbutton"));
        EXPECT_EQ(ok->GetModalValue(), 1);
        EXPECT_EQ(ok->GetMinimalClientHeight(), 20);
        EXPECT_TRUE(ok->GetDefaultButtonFlag());
        EXPECT_EQ(ok->GetPlacingLayout(), holder.GetLayout());
        if (c.withCancel)
        {
            ASSERT_NE(holder.GetCancelButton(), nullptr);
            EXPECT_EQ(holder.GetCancelButton()->GetId(), KString("cancelbutton"));
            EXPECT_EQ(holder.GetCancelButton()->GetModalValue(), 2);
            EXPECT_FALSE(holder.GetCancelButton()->GetDefaultButtonFlag());
        }
        else
            EXPECT_EQ(holder.GetCancelButton(), nullptr);
    }
    Tree tree;
    KDialogButtons holder;
    holder.CreateClose(tree.root.get());
    ASSERT_NE(holder.GetCloseButton(), nullptr);
    EXPECT_EQ(holder.GetCloseButton()->GetId(), KString("closebutton"));
    EXPECT_EQ(holder.GetCloseButton()->GetModalValue(), 2);
    EXPECT_TRUE(holder.GetCloseButton()->GetDefaultButtonFlag());
    EXPECT_EQ(tree.root->GetChildCount(), 1);
}

}  // namespace
