// The selector: item geometry, minimal size, selection by pointer and keys, the bound int and the
// bound value, the value's ownership, and the persisted state.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "KSelectorTestSupport.h"
#include "common/KTestXML.h"
#include "io/KXMLItem.h"
#include "ui/controls/KContentPainter.h"
#include "ui/controls/KScopedDrawer.h"
#include "ui/window/style/KStyleNames.h"

using namespace KSelectorTest;

namespace
{

constexpr uint32_t VkLeft = 37, VkUp = 38, VkRight = 39, VkDown = 40;

// A selector of n empty items outside any window, its control rectangle set by hand.
std::unique_ptr<KSelector> Bare(int n, const KRect& controlRect, bool vertical = false)
{
    auto selector = std::make_unique<KSelector>(nullptr, KString("bare"));
    for (int i = 0; i < n; ++i)
        selector->AddItem(KContentDataRef::MakeEmpty());
    selector->SetVertical(vertical);
    // GetControlRect is used as a reference here: the assignment changes the selector's own
    // rectangle, from which GetItemRect and ItemAt then work.
    selector->GetControlRect() = controlRect;
    return selector;
}

// Each item takes the rest divided by the number of items still to place, rounded down. For 4
// items in 10 pixels that is 10/4 = 2, 8/3 = 2, 6/2 = 3 and 3/1 = 3, so spare pixels go to the
// later items and the sizes always add up to the extent.
TEST(KSelectorGeometry, ItemsTakeTheFloorOfTheRestInOrder)
{
    const struct
    {
        int n;
        int extent;
        bool vertical;
        std::vector<int> sizes;
    } cases[] = {
        {3, 100, false, {33, 33, 34}},
        {3, 100, true, {33, 33, 34}},
        {4, 10, false, {2, 2, 3, 3}},
        {1, 7, false, {7}},
        {5, 3, false, {0, 0, 1, 1, 1}},
        {2, 0, false, {0, 0}},
        {7, 100, true, {14, 14, 14, 14, 14, 15, 15}},
    };
    for (const auto& c : cases)
    {
        // The rectangle starts away from 0: items are placed from its own edge.
        const KRect area = c.vertical ? KRect{3, 5, 42, 5 + c.extent - 1} : KRect{5, 3, 5 + c.extent - 1, 42};
        // Rectangle edges are inclusive: an extent of 100 from 5 ends at 104, and an extent of 0
        // ends at 4, one before its start.
        auto selector = Bare(c.n, area, c.vertical);
        int32_t start = c.vertical ? area.top : area.left;
        for (int k = 0; k < c.n; ++k)
        {
            const KRect r = selector->GetItemRect(k);
            SCOPED_TRACE(::testing::Message() << c.n << " items in " << c.extent << ", item " << k);
            if (c.vertical)
            {
                EXPECT_EQ(r.top, start);
                EXPECT_EQ(r.Height(), c.sizes[size_t(k)]);
                EXPECT_EQ(r.left, area.left);
                EXPECT_EQ(r.right, area.right);
            }
            else
            {
                EXPECT_EQ(r.left, start);
                EXPECT_EQ(r.Width(), c.sizes[size_t(k)]);
                EXPECT_EQ(r.top, area.top);
                EXPECT_EQ(r.bottom, area.bottom);
            }
            // The next start comes from the table, not from the rectangle just returned, so a gap
            // or an overlap between neighbours fails too.
            start += c.sizes[size_t(k)];
        }
    }
}

// The rule itself, item after item, against every count and extent up to a few dozen.
TEST(KSelectorGeometry, EveryItemMatchesTheRuleWalkedInOrder)
{
    for (int n = 1; n <= 12; ++n)
        for (int extent = 0; extent <= 64; ++extent)
        {
            // The negative left edge shows that positions are offsets from the rectangle's edge.
            // With extent 0 the right edge is -8 and each item must have width 0.
            auto selector = Bare(n, KRect{-7, 0, -7 + extent - 1, 9});
            int64_t rest = extent, start = -7;
            for (int k = 0; k < n; ++k)
            {
                // The divisor n - k is at least 1, and for the last item it is exactly 1, so that
                // item takes whatever is left.
                const int64_t size = rest / (n - k);
                const KRect r = selector->GetItemRect(k);
                ASSERT_EQ(r.left, start) << n << " items in " << extent << ", item " << k;
                ASSERT_EQ(r.Width(), size) << n << " items in " << extent << ", item " << k;
                start += size;
                rest -= size;
            }
        }
}

TEST(KSelectorGeometry, OutsideTheListIsEmptyAndNeverHit)
{
    auto selector = Bare(3, KRect{0, 0, 99, 19});
    // 3 is the first index past the end. The expected rectangle has its right and bottom edges one
    // before its left and top, which means zero width and height.
    for (int index : {-1, 3, 1000, INT32_MIN})
        EXPECT_EQ(selector->GetItemRect(index), (KRect{0, 0, -1, -1})) << index;
    // The 100 pixels split into 33, 33 and 34, so the items cover x 0 to 32, 33 to 65 and 66 to
    // 99. The points sit on both sides of these borders and just outside the rectangle.
    const struct
    {
        int x, y, item;
    } points[] = {{0, 0, 0},   {32, 19, 0},  {33, 0, 1},  {65, 10, 1},  {66, 10, 2},
                  {99, 19, 2}, {100, 5, -1}, {-1, 5, -1}, {50, 20, -1}, {50, -1, -1}};
    for (const auto& p : points)
        EXPECT_EQ(selector->ItemAt(p.x, p.y), p.item) << p.x << ", " << p.y;
    // Zero-sized items (more items than pixels) are never hit.
    auto crowded = Bare(5, KRect{0, 0, 2, 9});
    // Five items in three pixels get the sizes 0, 0, 1, 1 and 1, so the first pixel already
    // belongs to item 2 and the last one to item 4.
    EXPECT_EQ(crowded->ItemAt(0, 0), 2);
    EXPECT_EQ(crowded->ItemAt(2, 0), 4);
    // Without items, even a point inside the control rectangle hits nothing.
    auto none = Bare(0, KRect{0, 0, 99, 19});
    EXPECT_EQ(none->ItemAt(10, 10), -1);
}

// A brightest channel of 128 or more goes down by 40 and a lower one goes up by 40. The other
// channels are scaled by the same ratio and rounded down, which keeps the hue. Black has no
// channel to take a ratio from, so all three become 40. In 0xFF000001 the low channel goes from 1
// to 41 (0x29) and the zeros stay zero.
TEST(KSelectorGeometry, ContrastColourMovesTheBrightestChannelBy40)
{
    const struct
    {
        KColor in, out;
    } cases[] = {
        {0x80000000u, 0x80282828u},  // black: 40 everywhere, the alpha kept
        {0xFF808080u, 0xFF585858u},  // 128 goes down to 88
        {0xFF7F7F7Fu, 0xFFA7A7A7u},  // 127 goes up to 167
        {0xFFC86432u, 0xFFA05028u},  // 200, 100, 50 scaled by 160 / 200
        {0x40326496u, 0x4024496Eu},  // 50, 100, 150 scaled by 110 / 150: 36, 73, 110
        {0xFFFFFFFFu, 0xFFD7D7D7u}, {0xFF000001u, 0xFF000029u},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(KSelector::ContrastColor(cases[i].in), cases[i].out) << std::hex << cases[i].in;
}

// ---------------------------------------------------------------- in a window

class Selector : public SelectorFixture
{
};

// Each item needs its content plus 2 pixels in both directions. The count multiplies only the
// direction in which the items are lined up: a widest content of 50 among three items asks for (50
// + 2) * 3 = 156 across when horizontal, and for 52 when vertical.
TEST_F(Selector, MinimalSizeIsTheLargestItemTimesTheCount)
{
    for (bool vertical : {false, true})
    {
        KSelector* s = PutTexts(200, 40, {"A", "Wide item", "Tall"});
        s->SetVertical(vertical);
        int32_t widest = 0, tallest = 0;
        {
            // The drawer lives only in this block, so it is gone before the selector is asked to
            // measure for itself.
            KScopedDrawer drawer(s);
            for (int i = 0; i < s->GetItemCount(); ++i)
            {
                int32_t w = 0, h = 0;
                KContentPainter::GetMinimalSize(s->GetItem(i), drawer.Get(), w, h);
                widest = std::max(widest, w);
                tallest = std::max(tallest, h);
            }
        }
        // If the texts measured as nothing, the sums below could agree without having tested any
        // text.
        ASSERT_GT(widest, 0);
        int32_t width = 0, height = 0;
        s->GetMinimalSize(width, height);
        if (vertical)
        {
            EXPECT_EQ(width, widest + 2);
            EXPECT_EQ(height, (tallest + 2) * 3);
        }
        else
        {
            EXPECT_EQ(width, (widest + 2) * 3);
            EXPECT_EQ(height, tallest + 2);
        }
        // The window of this pass goes away before the next pass puts up its own, so the two
        // directions do not share a selector.
        windowsMade.clear();
        Pump();
    }
}

// Each item is 30 pixels wide, so x 45 and x 40 both fall on the second one, and 89, 19 is the
// last pixel of the third. Take hands back the notifications since the previous call, which is why
// a repeated click must read 0.
TEST_F(Selector, ClickSelectsAndNotifiesOnceAndTheSelectedItemAgainDoesNot)
{
    KSelector* s = PutTexts(90, 20, {"A", "B", "C"});
    ASSERT_EQ(s->GetSelectedIndex(), 0);
    SingleClick(45, 10);
    EXPECT_EQ(s->GetSelectedIndex(), 1);
    EXPECT_EQ(listener.Take(), 1);
    SingleClick(40, 5);
    EXPECT_EQ(s->GetSelectedIndex(), 1);
    EXPECT_EQ(listener.Take(), 0);
    SingleClick(89, 19);
    EXPECT_EQ(s->GetSelectedIndex(), 2);
    EXPECT_EQ(listener.Take(), 1);
}

// The ends stop the selection instead of wrapping it, and a key that moves nothing notifies
// nobody. Left and right also do the stepping in a vertical selector.
TEST_F(Selector, LeftAndRightStepWithinTheItemsAndUpAndDownDoNothing)
{
    for (bool vertical : {false, true})
    {
        KSelector* s = PutTexts(90, 60, {"A", "B", "C"});
        s->SetVertical(vertical);
        // The key presses below are meant for the focused control, so a selector without focus
        // would make the whole table meaningless.
        ASSERT_TRUE(s->HasFocus());
        const struct
        {
            uint32_t key;
            int index;
            int notified;
        } steps[] = {
            {VkLeft, 0, 0}, {VkRight, 1, 1}, {VkRight, 2, 1}, {VkRight, 2, 0},
            {VkDown, 2, 0}, {VkUp, 2, 0},    {VkLeft, 1, 1},  {VkLeft, 0, 1},
        };
        // The steps form one sequence: each starts from the index the previous one left, so
        // reordering the table changes the expected values.
        for (const auto& step : steps)
        {
            KeyPress(step.key);
            EXPECT_EQ(s->GetSelectedIndex(), step.index) << "key " << step.key << " vertical " << vertical;
            EXPECT_EQ(listener.Take(), step.notified) << "key " << step.key << " vertical " << vertical;
        }
        windowsMade.clear();
        Pump();
    }
}

TEST_F(Selector, ThePointerMarksTheHotItemAndLeavingClearsIt)
{
    KWindow* window = Window(200, 40);
    auto* s = new KSelector(window, KString("sel"));
    AddTexts(s, {"A", "B"});
    // The selector on the left half: the pointer can leave it inside the window.
    s->SetStretchXFlag(false);
    s->SetSizeFields(100, 40);
    s->SetPosition(0, 0);
    Relayout();
    // Move takes window coordinates, so the selector's origin is added. Its two items are 50
    // pixels wide each: 75 lies on the second, 10 on the first, and 150 is past the selector's
    // right edge but still inside the window.
    const KPoint origin = WindowOrigin(s);
    Move(origin.x + 75, origin.y + 10);
    EXPECT_EQ(s->GetHotItem(), 1);
    Move(origin.x + 10, origin.y + 10);
    EXPECT_EQ(s->GetHotItem(), 0);
    Move(origin.x + 150, origin.y + 10);
    EXPECT_EQ(s->GetHotItem(), -1);
}

TEST_F(Selector, BoundIntIsClampedInPlaceAndUnbindingReturnsToTheOwnIndex)
{
    KSelector* s = PutTexts(90, 20, {"A", "B", "C"});
    // This sets the selector's own index to 1, the value that must come back once the owner's int
    // is unbound.
    s->BindValue(1, false);
    int32_t owner = 7;
    // The owner's 7 is past the last of three items, so the binding writes 2 back into the owner's
    // variable. From here on the selection lives in that variable.
    s->BindValue(&owner, true);
    EXPECT_TRUE(s->IsBoundToOwner());
    EXPECT_EQ(owner, 2);
    EXPECT_EQ(s->GetSelectedIndex(), 2);
    // The notification of a binding is posted, not sent at once, so the queue has to run before
    // the listener is asked.
    Pump();
    EXPECT_EQ(listener.Take(), 1);
    // The same binding again changes nothing.
    s->BindValue(&owner, true);
    Pump();
    EXPECT_EQ(listener.Take(), 0);
    // A click writes through to the owner's int.
    SingleClick(5, 5);
    EXPECT_EQ(owner, 0);
    EXPECT_EQ(listener.Take(), 1);
    // After unbinding, the click's 0 stays in the owner's int, and the selector returns to 1
    // because the bound changes never touched its own index.
    s->BindValue(nullptr, false);
    EXPECT_FALSE(s->IsBoundToOwner());
    EXPECT_EQ(s->GetSelectedIndex(), 1);
    EXPECT_EQ(owner, 0);
    // Programmatic selection posts only when asked to.
    s->BindValue(2, false);
    Pump();
    EXPECT_EQ(listener.Take(), 0);
    // -4 is clamped to 0. The selection really moves, from 2 to 0, so the requested notification
    // is posted once.
    s->BindValue(-4, true);
    EXPECT_EQ(s->GetSelectedIndex(), 0);
    Pump();
    EXPECT_EQ(listener.Take(), 1);
}

TEST_F(Selector, AValueGivesOneItemPerStepAndFollowsTheSelection)
{
    int deaths = 0;
    auto* value = new CountedValue(3, &deaths);
    // The last argument hands the value over to the selector. The test keeps the raw pointer only
    // to look at the value while the window lives.
    KSelector* s = Put(250, 20, value, true);
    ASSERT_EQ(s->GetItemCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s->GetItem(i).GetText(), KString::FromLiteral(FiveNames[i])) << i;
    EXPECT_EQ(s->GetSelectedIndex(), 3);
    EXPECT_TRUE(s->IsIndexSet());
    // A click sets the value to that step.
    SingleClick(25, 10);
    EXPECT_EQ(value->GetIndex(), 0);
    EXPECT_EQ(listener.Take(), 1);
    // Changed from outside, the value moves the selection at the next layout, unannounced.
    value->SetStepIndex(4);
    Relayout();
    EXPECT_EQ(s->GetSelectedIndex(), 4);
    EXPECT_EQ(listener.Take(), 0);
    windowsMade.clear();
    Pump();
    // Exactly one death: the owned value goes with its selector, and is not deleted twice.
    EXPECT_EQ(deaths, 1);
}

// A value that another thread sets to `newer` right after the selector has read it, as a host's
// automation may between a refresh's read and its repaint.
class ChangedAfterTheRead : public CountedValue
{
public:
    using CountedValue::CountedValue;
    // Returns the step as it was before the change, so the caller holds an outdated reading while
    // the value has already moved on. That reproduces the race on one thread, at the same point in
    // each run.
    double GetNormalized() const override
    {
        const double read = CountedValue::GetNormalized();
        if (newer >= 0)
        {
            auto* self = const_cast<ChangedAfterTheRead*>(this);
            // newer is reset to -1 before the write, so the change happens once, and a read made
            // during the write cannot start it again.
            const int to = std::exchange(self->newer, -1);
            self->SetStepIndex(to);
        }
        return read;
    }
    // Counts each write that arrives through the virtual call, whether it comes from the selector
    // or from the simulated thread.
    bool SetStepIndex(int index) override
    {
        ++writes;
        return CountedValue::SetStepIndex(index);
    }

    // The step to switch to after the next read; a negative number means that no change is
    // waiting.
    int newer = -1;
    int writes = 0;
};

// A refresh only reads the value: the selection follows the step read, and a change made after
// that read stands, where writing the step back would have undone it.
TEST_F(Selector, ARefreshNeverWritesTheValueBack)
{
    auto* value = new ChangedAfterTheRead(1);
    KSelector* s = Put(250, 20, value, true);
    // The qualified call goes past the counting override. The counter is still cleared next,
    // because putting the value into the selector may have written to it.
    value->CountedValue::SetStepIndex(3);
    value->writes = 0;
    // Armed only now: set any earlier, the change could be used up by a read during the setup
    // instead of by the refresh under test.
    value->newer = 0;
    // The refresh reads step 3 and the value jumps to 0 right after. Writing 3 back would raise
    // the write count to 2 and lose the 0.
    s->Actualise();
    EXPECT_EQ(s->GetSelectedIndex(), 3) << "the step that was read";
    EXPECT_EQ(value->GetIndex(), 0) << "the newer setting stands";
    EXPECT_EQ(value->writes, 1) << "only the other thread's own write";
    EXPECT_EQ(listener.Take(), 0);
    // The next refresh shows the newer step.
    s->Actualise();
    EXPECT_EQ(s->GetSelectedIndex(), 0);
    EXPECT_EQ(value->writes, 1);
}

TEST_F(Selector, ASecondValueDeletesAnOwnedFirstOneButNotABorrowedOne)
{
    const struct
    {
        bool owns;
        int deathsAfterSecond;
        int deathsAtTheEnd;
    } cases[] = {{true, 1, 2}, {false, 0, 0}};
    for (const auto& c : cases)
    {
        int deaths = 0;
        // The unique pointers keep the values alive in the borrowed case. In the owned case each
        // is released once the selector has taken its value, or it would be deleted twice.
        auto first = std::make_unique<CountedValue>(1, &deaths);
        auto second = std::make_unique<CountedValue>(2, &deaths);
        // Kept separately because release() empties the unique pointer before the comparison
        // below.
        KValue* const secondValue = second.get();
        KSelector* s = Put(250, 20, first.get(), c.owns);
        if (c.owns)
            first.release();
        s->SetValue(second.get());
        if (c.owns)
            second.release();
        EXPECT_EQ(deaths, c.deathsAfterSecond) << "owns " << c.owns;
        EXPECT_EQ(s->GetValue(), secondValue);
        EXPECT_EQ(s->GetSelectedIndex(), 2);
        EXPECT_EQ(s->GetItemCount(), 5);
        // SetValue takes no ownership argument: the choice made when the selector was created also
        // applies to the second value.
        EXPECT_EQ(s->OwnsValue(), c.owns);
        // The window goes before the unique pointers leave scope, so borrowed values outlive the
        // selector and must still show 0 deaths here.
        windowsMade.clear();
        Pump();
        EXPECT_EQ(deaths, c.deathsAtTheEnd) << "owns " << c.owns;
    }
}

TEST_F(Selector, TheOwnedValueBoundAgainSurvives)
{
    int deaths = 0;
    auto* value = new CountedValue(2, &deaths);
    KSelector* s = Put(250, 20, value, true);
    // Old and new value are the same object. Deleting the old one first would leave the selector
    // with a dangling pointer, so the items are rebuilt and the value is kept.
    s->SetValue(value);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(s->GetItemCount(), 5);
    EXPECT_EQ(s->GetItem(2).GetText(), KString("Medium"));
    EXPECT_EQ(value->GetIndex(), 2);
    windowsMade.clear();
    Pump();
    EXPECT_EQ(deaths, 1);
}

TEST_F(Selector, ANullValueLeavesNoItemsAndAnEqualStepLeavesTheIndexButMarksIt)
{
    CountedValue value(0);
    KSelector* s = Put(250, 20, nullptr, false);
    EXPECT_FALSE(s->IsIndexSet());
    EXPECT_EQ(s->GetItemCount(), 0);
    // The value's step 0 equals the index the selector already has. The index does not move, yet
    // it must count as set from now on.
    s->SetValue(&value);
    EXPECT_TRUE(s->IsIndexSet());
    EXPECT_EQ(s->GetSelectedIndex(), 0);
    s->SetValue(nullptr);
    EXPECT_EQ(s->GetItemCount(), 0);
    EXPECT_EQ(s->GetValue(), nullptr);
    int32_t width = -1, height = -1;
    // With no items the width is 0 times the item width, while the height keeps the 2 pixels added
    // to an empty content. The -1 start values show that both are written.
    s->GetMinimalSize(width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 2);
}

TEST_F(Selector, AddedItemsAreCopiesWithoutSpacingWhenShared)
{
    KSelector* s = Put(100, 20, nullptr, false);
    KContentDataRef shared = KContentDataRef::FromText("Shared");
    shared.Edit().textPictureSpacing = 7;
    // The test still holds this block, so the selector must take its own copy before it clears the
    // spacing. The 7 in the caller's block has to survive.
    s->AddItem(shared);
    EXPECT_FALSE(s->GetItem(0).SameBlock(shared));
    EXPECT_EQ(shared->textPictureSpacing, 7);
    EXPECT_EQ(s->GetItem(0)->textPictureSpacing, 0);
    EXPECT_EQ(s->GetItem(0).GetText(), KString("Shared"));
    // An index past the last item gives a null reference instead of failing.
    EXPECT_TRUE(s->GetItem(5).IsNull());
}

TEST_F(Selector, ShowsTheLinkCursor)
{
    KSelector* s = PutTexts(90, 20, {"A", "B"});
    // A non-null start value, so the check below proves that GetCursor itself clears the handle.
    void* handle = reinterpret_cast<void*>(1);
    EXPECT_EQ(s->GetCursor(5, 5, &handle), KStdCursorLink);
    EXPECT_EQ(handle, nullptr);
}

TEST_F(Selector, ADescriptionPlacesAnEmptySelectorThatItsOwnerFindsById)
{
    Window(200, 30);
    // The two spellings of the tag must both produce a selector, and the ids are what the owner
    // looks them up by.
    Load("<w><selector id='Mode' posx='3'/><Selector id='Second'/></w>");
    auto* mode = dynamic_cast<KSelector*>(Find("Mode"));
    ASSERT_NE(mode, nullptr);
    EXPECT_NE(dynamic_cast<KSelector*>(Find("Second")), nullptr);
    EXPECT_EQ(mode->GetItemCount(), 0);
    EXPECT_EQ(mode->GetControlType(), KControlTypeNoBackground);
    EXPECT_FALSE(mode->HasHelp());
    CountedValue value(4);
    // A described selector starts without items; binding a value later fills it and takes over the
    // value's step.
    mode->SetValue(&value);
    EXPECT_EQ(mode->GetItemCount(), 5);
    EXPECT_EQ(mode->GetSelectedIndex(), 4);
}

// ---------------------------------------------------------------- persisted state

TEST_F(Selector, StateSavesSelectedAndLoadsItClampedWithoutNotifying)
{
    CountedValue value(1);
    KSelector* s = Put(250, 20, &value, false);
    KXMLItem saved(KString("state"));
    ASSERT_TRUE(s->SaveState(&saved));
    // The default of -100 can never be a selected index, so a missing attribute could not pass for
    // a saved one.
    EXPECT_EQ(saved.GetAttributeInt64OrDefault(KString("selected"), -100), 1);
    const struct
    {
        const char* text;  // null: no attribute
        int index;
    } cases[] = {{"99", 4}, {"3", 3}, {"-5", 0}, {nullptr, 0}, {"2", 2}, {"99999999999999999999", 4}};
    // The same selector loads all the states in turn. With five items the valid range is 0 to 4:
    // 99 becomes 4, -5 becomes 0, and a number too long for 64 bits ends at 4 as well.
    for (const auto& c : cases)
    {
        KXMLItem state(KString("state"));
        if (c.text != nullptr)
            state.SetAttribute(KString("selected"), KString(c.text));
        s->LoadState(&state);
        EXPECT_EQ(s->GetSelectedIndex(), c.index) << (c.text ? c.text : "(none)");
        // The value follows the selection.
        EXPECT_EQ(value.GetIndex(), c.index) << (c.text ? c.text : "(none)");
    }
    // The queue is run first, so a notification that a load had posted would be counted here.
    Pump();
    EXPECT_EQ(listener.Take(), 0);
}

}  // namespace
