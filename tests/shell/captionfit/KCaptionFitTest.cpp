// The captions of the editor show whole at the default size: the window's caption beside its
// caption buttons (on the full editor and on the simple page of the active presets, whose "Edit"
// caption button takes more of the row), and the captions of the multiparameter strip's buttons.
// A caption fits its room when its ink at the default size is as wide as at a size that leaves it
// all the room it wants, and leaves background between itself and the end of its room.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/KTestEditorFrame.h"
#include "graphics/KBitmap.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/window/KWindowSystemMSWindows.h"

namespace
{

struct Box
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom outside
};

// The horizontal extent of what differs from the region's background, which is each row's most
// common colour (caption and button faces are shaded from top to bottom).
struct Ink
{
    int32_t left = -1;
    int32_t right = -1;  // the last column with ink
    int32_t Width() const { return left < 0 ? 0 : right - left + 1; }
};

Ink InkIn(KBitmap& picture, const Box& box)
{
    Ink ink;
    for (int32_t y = box.top; y < box.bottom; ++y)
    {
        std::map<uint32_t, int32_t> counts;
        for (int32_t x = box.left; x < box.right; ++x)
            ++counts[picture.At(x, y)];
        uint32_t background = 0;
        int32_t most = -1;
        for (const auto& [colour, count] : counts)
            if (count > most)
            {
                most = count;
                background = colour;
            }
        for (int32_t x = box.left; x < box.right; ++x)
            if (picture.At(x, y) != background)
            {
                ink.left = ink.left < 0 ? x : std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
    }
    return ink;
}

class CaptionFit : public KTestEditorFrame::Fixture
{
protected:
    // What a window's or a button's frame and face shading take at its sides.
    static constexpr int32_t FrameWidth = 4;

    KKelvaneAudioEffectPlugin& OpenFull() { return KTestProductEditor::Fixture::Open(); }

    KBitmap Picture(KKelvaneAudioEffectPlugin& host)
    {
        Root(host)->Invalidate();
        Pump();
        KBitmap picture;
        EXPECT_TRUE(System()->CopyWindowBitmap(Root(host), picture));
        return picture;
    }
    void Resize(KKelvaneAudioEffectPlugin& host, int32_t width)
    {
        editorHost_.ResizeWindow(host.editor->GetWindow(), width, Root(host)->GetEffectiveHeight());
        Pump();
        ASSERT_EQ(Root(host)->GetEffectiveWidth(), width);
    }
    // A control's place in the window's picture.
    static Box BoxOf(KKelvaneAudioEffectPlugin& host, KControl* control)
    {
        const KPoint origin = Root(host)->GetScreenOrigin();
        const KPoint at = control->GetScreenOrigin();
        Box box;
        box.left = at.x - origin.x;
        box.top = at.y - origin.y;
        box.right = box.left + control->GetEffectiveWidth();
        box.bottom = box.top + control->GetEffectiveHeight();
        return box;
    }
    // The room of the window's caption text: from inside the window's frame to its leftmost
    // caption button, over the buttons' rows.
    static Box CaptionRoom(KKelvaneAudioEffectPlugin& host)
    {
        Box room;
        room.left = FrameWidth;
        room.right = Root(host)->GetEffectiveWidth();
        room.top = -1;
        std::vector<KControl*> pending{Root(host)};
        while (!pending.empty())
        {
            KControl* control = pending.back();
            pending.pop_back();
            for (int32_t i = 0; i < control->GetChildCount(); ++i)
                pending.push_back(control->GetChild(i));
            if (control->GetTags().Find(KCaptionButton::LinkTag) == nullptr || !control->GetVisibleFlag())
                continue;
            const Box box = BoxOf(host, control);
            // Only the window's own caption row (panels have caption buttons too).
            if (box.top <= 4 && box.left < room.right)
            {
                room.right = box.left;
                room.top = box.top;
                room.bottom = box.bottom;
            }
        }
        EXPECT_GE(room.top, 0) << "the caption has buttons";
        return room;
    }
    // The room of a strip button's caption: inside its frame, above the value and the menu.
    static Box StripCaptionRoom(KKelvaneAudioEffectPlugin& host, int32_t index)
    {
        KControl* button = KTestProductEditor::Fixture::Find(host, ("multiparam" + std::to_string(index)).c_str());
        EXPECT_NE(button, nullptr) << index;
        if (button == nullptr)
            return Box{};
        KControl* editors = KTestProductEditor::Fixture::Find(button, "Editors");
        EXPECT_NE(editors, nullptr) << index;
        Box room = BoxOf(host, button);
        room.left += FrameWidth;
        room.right -= FrameWidth;
        room.top += FrameWidth + 1;  // below the face's light top rows
        room.bottom = editors != nullptr ? BoxOf(host, editors).top : room.bottom;
        return room;
    }

    // Every caption of the open editor, at the default size and at a wide one.
    void ExpectWholeCaptions(KKelvaneAudioEffectPlugin& host, bool strip)
    {
        KControl* root = Root(host);
        ASSERT_NE(root, nullptr);
        const int32_t defaultWidth = root->GetEffectiveWidth();
        ASSERT_EQ(defaultWidth, KDefaultEditorWidth);
        std::vector<Box> rooms{CaptionRoom(host)};
        if (strip)
            for (int32_t i = 0; i < KMultiParameterSet::Count; ++i)
                rooms.push_back(StripCaptionRoom(host, i));
        KBitmap narrow = Picture(host);
        std::vector<Ink> shown;
        for (const Box& room : rooms)
            shown.push_back(InkIn(narrow, room));

        Resize(host, 2 * defaultWidth);
        std::vector<Box> wideRooms{CaptionRoom(host)};
        if (strip)
            for (int32_t i = 0; i < KMultiParameterSet::Count; ++i)
                wideRooms.push_back(StripCaptionRoom(host, i));
        KBitmap wide = Picture(host);
        for (size_t k = 0; k < rooms.size(); ++k)
        {
            const Ink whole = InkIn(wide, wideRooms[k]);
            ASSERT_GT(whole.Width(), 20) << "caption " << k << " shows text";
            EXPECT_EQ(shown[k].Width(), whole.Width()) << "caption " << k << " is cut at the default size";
            // Background is left between the text and the end of its room.
            EXPECT_LT(shown[k].right, rooms[k].right - 2) << "caption " << k;
        }
    }
};

TEST_F(CaptionFit, TheFullEditorsCaptionAndTheStripsCaptionsShowWholeAtTheDefaultSize)
{
    KKelvaneAudioEffectPlugin& host = OpenFull();
    ExpectWholeCaptions(host, true);
}

TEST_F(CaptionFit, TheSimplePagesCaptionShowsWholeBesideItsEditButton)
{
    WriteActivePresets("", {{"One", "<settings/>"}});
    KKelvaneAudioEffectPlugin& host = OpenFull();
    ASSERT_NE(host.editCaptionButton, nullptr);
    ASSERT_FALSE(host.activePresetsEdit) << "the simple page shows";
    ExpectWholeCaptions(host, false);
}

}  // namespace
