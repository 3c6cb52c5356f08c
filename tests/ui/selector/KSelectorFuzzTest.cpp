// Selectors from damaged descriptions, damaged saved states and random input: each either loads
// or raises KException, and never crashes; the selection always stays on an item.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "KSelectorTestSupport.h"
#include "core/KException.h"
#include "io/KXMLItem.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/window/KXmlLoader.h"

using namespace KSelectorTest;

namespace
{

// Geometry first; every attribute also takes 32-bit extremes (descriptions hold positions, sizes
// and layout ratios to a bound the layout's sums cannot overflow).
const char* const Attributes[] = {"posx",         "posy",    "sizex",           "sizey",    "minsizex",   "minsizey",
                                  "layoutratiox", "id",      "visible",         "enable",   "caption",    "font",
                                  "help",         "tabstop", "layoutplacement", "selected", "controltype"};
// Four of the seven entries spell the selector tag in some case, so more than half of the random
// children ask for a selector.
const char* const Elements[] = {"selector", "Selector", "SELECTOR", "grid", "panel", "left", "selector"};

// Builds one attribute text: a random piece, sometimes with a second glued on, so that numbers
// with trailing junk, blanks and empty texts all turn up.
std::string RandomText(std::mt19937& rng, bool extremes)
{
    static const char* const pieces[] = {
        "0",    "1",    "-1", "abc",    "",      "3",    "1e9",         "left,top",    "nonsense",  "\xC3\xA9",
        "   7", "0x10", "-0", "12junk", "-5000", "5000", "99999999999", "-2147483648", "2147483647"};
    // Without extremes the last three are left out.
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - (extremes ? 1 : 4));
    std::string out = pieces[pick(rng)];
    // One text in four gets a second piece, which makes forms such as "3abc" or "-1-5000" that
    // begin like a number and do not end like one.
    if (rng() % 4 == 0)
        out += pieces[pick(rng)];
    return out;
}

// Gives the element up to five random attributes, then up to three children, each filled the same
// way one level deeper.
void Fill(KXMLItem* element, std::mt19937& rng, int depth)
{
    std::uniform_int_distribution<size_t> attribute(0, std::size(Attributes) - 1);
    const int attributes = int(rng() % 6);
    for (int i = 0; i < attributes; ++i)
    {
        const size_t a = attribute(rng);
        element->SetAttribute(KString::FromUTF8(Attributes[a]), KString::FromUTF8(RandomText(rng, true).c_str()));
    }
    // The check comes after the attributes, so the deepest elements still get theirs. A caller
    // that starts at depth 3 gets attributes and no children.
    if (depth >= 3)
        return;
    std::uniform_int_distribution<size_t> name(0, std::size(Elements) - 1);
    const int children = int(rng() % 4);
    for (int i = 0; i < children; ++i)
        Fill(element->AddSubItem(KString::FromUTF8(Elements[name(rng)])), rng, depth + 1);
}

// Every selector of the tree, depth first.
void Selectors(KControl* control, std::vector<KSelector*>& out)
{
    if (auto* s = dynamic_cast<KSelector*>(control))
        out.push_back(s);
    for (int32_t i = 0; i < control->GetChildCount(); ++i)
        Selectors(control->GetChild(i), out);
}

class SelectorFuzz : public SelectorFixture
{
};

TEST_F(SelectorFuzz, DamagedDescriptionsLoadOrRaiseAndTheSelectorsStillWork)
{
    // The fixed seed makes a failing round come back on the next run with the same standard
    // library.
    std::mt19937 rng(20261229);
    KControl::KXmlLoader::Install();
    int made = 0;
    for (int round = 0; round < 60; ++round)
    {
        KWindow* window = Window(160, 60);
        window->SetAutoSaveStateFlag(false);
        KXMLItem description(KString("w"));
        // A selector is added by hand before the random children, so a round that draws no
        // children still describes one.
        Fill(description.AddSubItem(KString("selector")), rng, 1);
        Fill(&description, rng, 1);
        // A KException is an accepted outcome. The test goes on with whatever selectors the window
        // holds by then, while an exception of another type fails it.
        try
        {
            KControl::KXmlLoader::CreateChildren(window, &description, false);
        }
        catch (const KException&)
        {
        }
        std::vector<KSelector*> selectors;
        Selectors(window, selectors);
        for (KSelector* s : selectors)
        {
            ++made;
            // The bounds checked at the end of the round, 0 to 2, rest on these three texts.
            AddTexts(s, {"A", "B", "C"});
        }
        Relayout();
        Picture();
        for (int i = 0; i < 8; ++i)
        {
            // x runs from -10 to 169 and y from -10 to 69 around a 160 x 60 window, so some clicks
            // miss it on each side.
            Click(int32_t(rng() % 180) - 10, int32_t(rng() % 80) - 10);
            KeyPress(rng() % 2 == 0 ? 37 : 39);
        }
        for (KSelector* s : selectors)
        {
            EXPECT_GE(s->GetSelectedIndex(), 0);
            EXPECT_LT(s->GetSelectedIndex(), 3);
        }
        // The pointers in the selectors list belong to this round's window, so they are checked
        // before the window goes.
        windowsMade.clear();
        Pump();
    }
    // One selector per round would give exactly 60, so a higher count shows that some round loaded
    // more than one.
    EXPECT_GT(made, 60) << "the descriptions made selectors";
}

TEST_F(SelectorFuzz, DamagedStatesKeepTheSelectionOnAnItem)
{
    std::mt19937 rng(77);
    CountedValue value(2);
    KSelector* s = Put(250, 20, &value, false);
    for (int round = 0; round < 300; ++round)
    {
        KXMLItem state(KString("state"));
        // Depth 3 adds attributes only, and "selected" is just one of the names it may draw. Even
        // rounds therefore set it explicitly.
        Fill(&state, rng, 3);
        if (round % 2 == 0)
            state.SetAttribute(KString("selected"), KString::FromUTF8(RandomText(rng, true).c_str()));
        try
        {
            s->LoadState(&state);
        }
        catch (const KException&)
        {
        }
        ASSERT_GE(s->GetSelectedIndex(), 0);
        ASSERT_LT(s->GetSelectedIndex(), 5);
        // This also holds after a load that raised: selector and value must not part halfway.
        EXPECT_EQ(value.GetIndex(), s->GetSelectedIndex());
    }
    // Posted notifications arrive only when pumped, so the zero below means something only after
    // this call.
    Pump();
    EXPECT_EQ(listener.Take(), 0);
    Picture();
}

TEST_F(SelectorFuzz, RandomEventsNeverLeaveTheItems)
{
    std::mt19937 rng(5);
    KSelector* s = PutTexts(120, 30, {"A", "B", "C", "D"});
    for (int i = 0; i < 2000; ++i)
    {
        KSystemEvent event;
        // Kinds run from 0 to 21 and keys from 0 to 47, which takes in the arrow keys 37 to 40.
        // Positions reach well beyond the 120 x 30 selector on all sides.
        event.kind = uint32_t(rng() % 22);
        event.x = int32_t(rng() % 400) - 200;
        event.y = int32_t(rng() % 100) - 50;
        event.key = uint32_t(rng() % 48);
        event.modifiers = uint8_t(rng() & 0x77);
        s->DispatchEvent(event);
        ASSERT_GE(s->GetSelectedIndex(), 0);
        ASSERT_LT(s->GetSelectedIndex(), 4);
        // -1 stands for no hot item, so it is the one value allowed below the first index.
        ASSERT_GE(s->GetHotItem(), -1);
        ASSERT_LT(s->GetHotItem(), 4);
    }
    Pump();
    Picture();
}

}  // namespace
