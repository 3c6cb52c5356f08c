// What the list box paints: the rows it hands to its slots, the flags and draw states they get,
// and a reviewed picture of the plain style's rows.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "common/KTestPictures.h"
#include "ui/listbox/KListBoxTestSupport.h"

using namespace KListBoxTest;

namespace
{
// An item whose flags live outside the item (as controller items keep theirs in the host's
// records) and which reports the flags its content is asked for.
struct OutsideFlagsItem : KListBoxItemBaseWithFeatures
{
    uint8_t* store = nullptr;
    std::map<int, uint32_t>* asked = nullptr;
    int number = 0;

    uint8_t GetFlags() const { return *store; }
    void SetFlags(uint8_t value) { *store = value; }
    KString GetText() const { return KString::FromUTF8(std::to_string(number)); }
    KContentDataRef GetContent(KControl*, uint32_t paintedFlags) const
    {
        (*asked)[number] = paintedFlags;
        return KContentDataRef(GetText(), KContentData::DefaultTextFormat);
    }
};
using OutsideList = KList<OutsideFlagsItem*, 2>;

// Records the draw state each row's content is drawn with.
class RecordingList : public KListBoxT<OutsideList>
{
public:
    using KListBoxT<OutsideList>::KListBoxT;
    void DrawItemContent(KDrawer* drawer, const KContentDataRef& content, const KRect& rect, uint8_t drawState,
                         int32_t index) override
    {
        states[index] = drawState;
        rects[index] = rect;
        KListBoxT<OutsideList>::DrawItemContent(drawer, content, rect, drawState, index);
    }
    std::map<int, uint8_t> states;
    std::map<int, KRect> rects;
};
}  // namespace

class KListBoxPaint : public Fixture
{
protected:
    // A recording list over one item per flags byte (rows of 20) with the client 120 x height;
    // the fixture keeps the bytes for as long as the window lives.
    RecordingList* Rows(const std::vector<uint8_t>& flags, int32_t height)
    {
        stores = flags;
        KWindow* window = Window(300, 200);
        auto* list = new RecordingList(window, KString("rows"));
        for (size_t i = 0; i < stores.size(); ++i)
        {
            auto* item = new OutsideFlagsItem();
            item->store = &stores[i];
            item->asked = &asked;
            item->number = static_cast<int>(i);
            list->AddItem(item);
        }
        list->SetItemHeight(20);
        Relayout();
        list->SetSizeFields(120 + BarWidth, height);
        list->LayoutTree();
        return list;
    }
    std::vector<uint8_t> stores;
    std::map<int, uint32_t> asked;
};

TEST_F(KListBoxPaint, RowsGetThePaintedFlagsAndDrawStates)
{
    RecordingList* list = Rows({0x24, 0x24 | 0x08, 0x20, 0x24 | 1}, 100);
    Picture();
    // Single selection: the current row (0) is painted as selected whatever its flag says.
    EXPECT_EQ(asked[0], 0x24u | 0x08u);
    EXPECT_EQ(asked[1], 0x24u | 0x08u);
    EXPECT_EQ(asked[2], 0x20u);
    EXPECT_EQ(asked[3], 0x25u);
    // A disabled item is drawn with the enabled bit cleared although the list is enabled.
    EXPECT_EQ(list->states[0] & KDrawer::DrawStateEnabled, KDrawer::DrawStateEnabled);
    EXPECT_EQ(list->states[2] & KDrawer::DrawStateEnabled, 0);
    // The content starts 2 pixels in; with item checks after the box and a margin.
    const KRect& client = list->GetClientRect();
    EXPECT_EQ(list->rects[1].left, client.left);
    list->SetItemChecksFlag(true);
    list->Invalidate();
    Picture();
    EXPECT_EQ(list->rects[1].left, list->GetCheckBoxRect(1).right + list->GetMargin());
    EXPECT_EQ(list->rects[1].right, client.right);

    // Checks reach the outside store.
    list->SetItemCheck(2, 2, false);
    EXPECT_EQ(stores[2], 0x22);
    list->ToggleItemCheck(0, false);
    EXPECT_EQ(stores[0], 0x25);
    EXPECT_EQ(list->FindItemByText(KString("3")), 3);
}

TEST_F(KListBoxPaint, OnlyTheVisibleRowsArePainted)
{
    RecordingList* list = Rows(std::vector<uint8_t>(50, 0x24), 50);
    list->SetFirstVisibleIndex(10);
    list->states.clear();
    Picture();
    std::vector<int> painted;
    for (const auto& [index, state] : list->states)
        painted.push_back(index);
    EXPECT_EQ(painted, (std::vector<int>{10, 11, 12}));
}

TEST_F(KListBoxPaint, PlainStyleRows)
{
    KWindow* window = Window(150, 130);
    auto* list = new KListBox(window, KString("rows"));
    list->SetMultiSelectFlag(true);
    list->SetItemChecksFlag(true);
    list->SetItemHeight(20);
    const struct
    {
        const char* text;
        uint8_t flags;
    } rows[] = {{"current", 0x24}, {"selected", 0x24 | 0x08}, {"disabled", 0x20},
                {"check 0", 0x24}, {"check 1", 0x24 | 1},     {"check 2", 0x24 | 2}};
    for (const auto& r : rows)
        list->AddItem(TextItem(r.text, r.flags));
    Relayout();
    list->SetSizeFields(150, 130);
    list->LayoutTree();
    // The first item added was selected as the current one of a list without a selection.
    list->SetItemSelected(0, false, false);
    list->SelectItem(0, false);
    Pump();
    KBitmap picture = Picture(list);
    KTestPictures::Check(picture, "ui/listbox", "plain-rows");
}
