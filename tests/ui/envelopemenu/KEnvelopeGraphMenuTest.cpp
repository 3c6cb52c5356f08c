// The envelope menu over a real editor of the headless window system: the controls an opening
// offers, the captions, the point commands (exact values afterwards), the modal results "Insert
// point" and "Clear points", the lock box clicked in the running window, the step sequencer seam
// and the units of the axes; every change is announced by the graph's two events.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "common/KTestModalScript.h"
#include "common/KTestPictures.h"
#include "common/KTestWidgetWindow.h"
#include "core/KEvent.h"
#include "core/KSharedRandom.h"
#include "dsp/KEnvelopeComputer.h"
#include "graphics/KBitmap.h"
#include "ui/controls/KAxisRendererList.h"
#include "ui/controls/KAxisRenderers.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KScopedDrawer.h"
#include "ui/controls/KSelector.h"
#include "ui/editors/KEnvelopeGraph.h"
#include "ui/editors/KEnvelopeGraphMenu.h"
#include "ui/editors/KGraphEditor.h"
#include "ui/envelope/KEnvelopeGraphTestSupport.h"
#include "ui/lists/KMenu.h"
#include "ui/lists/KMenuItem.h"
#include "ui/window/markup/KSTML.h"

namespace
{

using KEnvelopeGraphTests::ChangeLog;
using KEnvelopeGraphTests::ProbeEditor;

// The tests take single bits out of this set. 0x04 goes with the lock-sides box and 0x08 with the
// proportional box, and switching one off is expected to leave the other set, so both must be part
// of the defaults.
constexpr uint32_t Defaults = KEnvelopePoint::DefaultFlags;
// Kept apart from the 0x03 bits that tests below give to fixed points. A locked point is still
// distributed, randomized and cleared by the menu, while a fixed one survives the clear command.
constexpr uint32_t Locked = 0x40;

// Each test fills the graph's envelope, builds a menu on some of its points and then either calls
// a handler directly with a null sender or goes through Run, which plays queued input inside the
// modal loop. Handler effects are read from the envelope and announcements from the log, so the
// log has to hold nothing but the change under test when ExpectAnnounced is called.
class EnvelopeMenus : public KTestWidgets::Fixture
{
protected:
    void SetUp() override
    {
        KTestWidgets::Fixture::SetUp();
        // The script goes first: windows keep the procedure they were made with.
        script = std::make_unique<KTestModal::Script>(system, headless);
        KWindow* window = Window(300, 200);
        script->SetAnchor(window);
        editor = new ProbeEditor(window, KString("graph"));
        editor->SetOption(KGraphEditor::OptionShowZoomerX, false);
        editor->SetOption(KGraphEditor::OptionShowZoomerY, false);
        window->SetClientControl(editor);
        Relayout();
        editor->AddGraph(&graph, false);
        // Both handlers write into the same log, which lets a test check the order of the two
        // events as well as their number.
        graph.OnChange.AddHandler(&log, &ChangeLog::OnChange);
        graph.OnChangeNotify.AddHandler(&log, &ChangeLog::OnNotify);
        Pump();
    }
    void TearDown() override
    {
        // The graph is a member of the fixture and lives until after TearDown, while the editor
        // belongs to the window. The link between them is therefore cut here, while both still
        // exist.
        editor->RemoveGraph(&graph);
        graph.DetachEditor(editor);
        // The script puts the window procedure back on the window system, which the fixture's
        // tear-down destroys.
        script.reset();
        KTestWidgets::Fixture::TearDown();
    }

    // Flags and type are written after the insertion, straight into the point the envelope holds.
    // The envelope keeps a list of pointers, so tests hold on to the returned address while they
    // add more points.
    KEnvelopePoint* Add(double x, double y, uint32_t flags = Defaults, int type = 1)
    {
        KEnvelopePoint& p = graph.envelope->AddPoint(x, y);
        p.flags = flags;
        p.type = type;
        return &p;
    }
    // The index is the current position in the envelope, not the order of the Add calls. After a
    // command that moves or removes points the same index may give another point, so tests that
    // follow one point keep its pointer instead.
    KEnvelopePoint& P(int i) { return graph.envelope->Point(i); }
    // A copy of the pointer list, usable both as a menu's point list and to compare membership and
    // order after a command. It does not follow later changes of the envelope.
    std::vector<KEnvelopePoint*> All()
    {
        std::vector<KEnvelopePoint*> all;
        for (KEnvelopePoint* p : graph.envelope->points)
            all.push_back(p);
        return all;
    }
    // Grid lines on both axes: the editor records them while it paints with renderers.
    void PaintGrid()
    {
        // The editor is given addresses, which is why the two renderers are members of the fixture
        // and not locals of this function.
        editor->SetDefaultAxisRenderers(&xAxis, &yAxis, nullptr);
        Picture(editor);
        // A failed ASSERT in a helper leaves only the helper, so the calling test would run on
        // without grid lines. Its own checks on the snap boxes then have to catch that.
        ASSERT_GT(editor->GetXGridValues().Count(), 0);
        ASSERT_GT(editor->GetYGridValues().Count(), 0);
    }
    // ExecuteMenu with the steps running in its modal loop; a script that runs dry closes the menu.
    int32_t Run(KEnvelopeGraphMenu& menu, std::vector<std::function<void()>> steps)
    {
        // The three arguments are the steps, what to do once they run out, and a test for whether
        // the menu is still open. Closing with 2 makes that value the sign that no step closed the
        // menu itself, which several tests check as their result.
        script->Start(
            std::move(steps),
            [&menu] {
                if (menu.GetShownFlag())
                    menu.Close(2);
            },
            [&menu] { return menu.GetShownFlag(); });
        // Blocks until the menu closes. What a test wants to see while the menu is open must be
        // read in a step, because the code after Run sees only the final state.
        const int32_t result = menu.ExecuteMenu();
        script->Stop();
        // Events still queued when the menu closes are delivered here, before the test looks at
        // the envelope or the log.
        Pump();
        return result;
    }
    // A click (queued, for a step) at the centre of a control of the open menu.
    void QueueClick(KControl* control)
    {
        // Starts as an empty rectangle and is filled by the window system with the screen position
        // of the control's root window. With a root at left 100 and a control at 20 that is 60
        // wide, the click lands at 100 + 20 + 30 = 150.
        KRect rect{0, 0, -1, -1};
        system->GetWindowRect(rect, control->GetRoot());
        const KWin::Point at{rect.left + control->GetWindowPositionX() + control->GetEffectiveWidth() / 2,
                             rect.top + control->GetWindowPositionY() + control->GetEffectiveHeight() / 2};
        // The move comes first so that the press finds the pointer over the control. All three
        // inputs are only queued, so their effect can be seen in the next step and not in the one
        // that calls this.
        headless->MouseMove(at);
        headless->MouseButton(KTestWidgets::Left, true);
        headless->MouseButton(KTestWidgets::Left, false);
    }
    // Both events of one announced change, the graph then the menu as sender.
    void ExpectAnnounced(KEnvelopeGraphMenu& menu, size_t changes = 1)
    {
        Pump();
        // The count is exact, so a handler that announced twice or not at all fails here. It is
        // also an ASSERT because the loop below indexes the entries: two changes need entries 0 to
        // 3, in the order 1, 2, 1, 2.
        ASSERT_EQ(log.entries.size(), 2 * changes);
        for (size_t k = 0; k < changes; ++k)
        {
            EXPECT_EQ(log.entries[2 * k], (std::pair<int, KObject*>{1, static_cast<KGraph*>(&graph)}));
            EXPECT_EQ(log.entries[2 * k + 1], (std::pair<int, KObject*>{2, static_cast<KObject*>(&menu)}));
        }
        // Emptied so that a test can check a further change with the same helper.
        log.entries.clear();
    }

    std::unique_ptr<KTestModal::Script> script;
    // Declared before the graph, whose events point at it. Members are destroyed in reverse order,
    // so the log outlives the graph.
    ChangeLog log;
    KEnvelopeGraph graph;
    ProbeEditor* editor = nullptr;
    KAxisRendererPercents xAxis{0, 100, 25};
    KAxisRendererPercents yAxis{0, 100, 25};
};

// Ids of the controls that need at least one point to act on. An opening on an empty list must
// offer none of them.
const char* const PointControls[] = {"Distribute", "Randomize", "Clear",        "Curvature",       "Smoothing",
                                     "Value",      "LockSides", "Proportional", "FasterSmoothness"};

}  // namespace

TEST_F(EnvelopeMenus, AnEmptyEnvelopeOffersOnlyTheGlobalBoxesInsertAndStepSequencer)
{
    std::vector<KEnvelopePoint*> none;
    // The list holds the points the menu acts on, and the last argument says that the opening hit
    // no point. That flag, and not the empty list, is what brings the insert button, as the table
    // of captions below shows.
    KEnvelopeGraphMenu menu(editor, &graph, KPoint{40, 40}, none, true);
    EXPECT_EQ(menu.GetId(), KString("EnvelopeMenu"));
    EXPECT_EQ(menu.GetCaption(), KString("Properties of all points"));
    for (const char* id : {"DrawingMode", "Locked", "Insert", "StepSequencer"})
        EXPECT_NE(Find(&menu, id), nullptr) << id;
    for (const char* id : PointControls)
        EXPECT_EQ(Find(&menu, id), nullptr) << id;
    // Without grid lines there is nothing to snap to.
    EXPECT_EQ(Find(&menu, "SnaptogridX"), nullptr);
    EXPECT_EQ(Find(&menu, "SnaptogridY"), nullptr);
    // No points, all of them locked.
    EXPECT_EQ(menu.lockedBox->GetState(), KCheckBoxStateOn);
    EXPECT_TRUE(menu.insertButton->GetEnabledFlag());
}

TEST_F(EnvelopeMenus, GridLinesAddTheSnapBoxesWithTheirUnitsButtons)
{
    // Has to come before the menu is built, since the set of snap boxes is settled when the menu
    // is constructed.
    PaintGrid();
    // Only one axis is switched on, so a menu that mixed up the two boxes would show the wrong
    // states.
    graph.envelope->snapToGridY = 1;
    std::vector<KEnvelopePoint*> none;
    KEnvelopeGraphMenu menu(editor, &graph, KPoint{40, 40}, none, true);
    ASSERT_NE(menu.snapXBox, nullptr);
    ASSERT_NE(menu.snapYBox, nullptr);
    EXPECT_EQ(menu.snapXBox->GetState(), KCheckBoxStateOff);
    EXPECT_EQ(menu.snapYBox->GetState(), KCheckBoxStateOn);
    // Both buttons carry the same id and are told apart only by the box they sit in, so the search
    // starts at the box and not at the menu.
    EXPECT_EQ(Find(menu.snapXBox, "Menu"), menu.unitsXButton);
    EXPECT_EQ(Find(menu.snapYBox, "Menu"), menu.unitsYButton);
}

TEST_F(EnvelopeMenus, CaptionsAndCommandsFollowThePointsTheMenuActsOn)
{
    Add(0.0, 0.1);
    Add(0.5, 0.5);
    Add(1.0, 0.9);
    struct Case
    {
        std::vector<int> points;
        bool noPointHit;
        const char* caption;
        bool insert;
        bool distribute;
    };
    // The insert button follows noPointHit alone, and the distribute button needs a point between
    // a first and a last one: three points have it, two do not. The caption compares the list with
    // the envelope, so two of three points read "Properties of 2 points" and all three read
    // "Properties of all points".
    const Case cases[] = {
        {{0, 1, 2}, true, "Properties of all points", true, true},
        {{1}, false, "Point properties", false, false},
        {{1}, true, "Point properties", true, false},  // a curvature handle
        {{0, 1}, true, "Properties of 2 points", true, false},
    };
    for (const Case& c : cases)
    {
        std::vector<KEnvelopePoint*> points;
        for (int i : c.points)
            points.push_back(&P(i));
        KEnvelopeGraphMenu menu(editor, &graph, KPoint{40, 40}, points, c.noPointHit);
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(menu.GetCaption(), KString(c.caption));
        EXPECT_EQ(Find(&menu, "Insert") != nullptr, c.insert);
        EXPECT_EQ(Find(&menu, "Distribute") != nullptr, c.distribute);
        for (const char* id : {"Randomize", "Clear", "Curvature", "Smoothing", "Value"})
            EXPECT_NE(Find(&menu, id), nullptr) << id;
    }
    // An envelope of one point opened on that point.
    graph.envelope->ClearPoints();
    // One point out of one is both a single point and the whole envelope, and the wording for the
    // whole envelope wins. The list is built from the new point, after the earlier ones are gone.
    std::vector<KEnvelopePoint*> one{Add(0.5, 0.5)};
    KEnvelopeGraphMenu menu(editor, &graph, KPoint{40, 40}, one, false);
    EXPECT_EQ(menu.GetCaption(), KString("Properties of all points"));
}

TEST_F(EnvelopeMenus, TheCurvatureAndSmoothingControlsStartFromTheFirstMenuPoint)
{
    // The two points differ in type, in the 0x08 bit and in smoothing type, so each control shows
    // which point it was read from. With 9 against 3 the selector must say 9, and the cleared bit
    // must leave the proportional box off while the lock-sides box stays on.
    KEnvelopePoint* a = Add(0.2, 0.5, Defaults & ~0x08u, 9);
    a->smoothingType = 1;
    Add(0.6, 0.5, Defaults, 3);
    std::vector<KEnvelopePoint*> points{a, &P(1)};
    KEnvelopeGraphMenu menu(editor, &graph, KPoint{40, 40}, points, false);
    ASSERT_NE(menu.typeSelector, nullptr);
    EXPECT_EQ(menu.typeSelector->GetItemCount(), 12);
    EXPECT_EQ(menu.typeSelector->GetSelectedIndex(), 9);
    EXPECT_EQ(menu.typeSelector->GetItem(11).GetText(), KString("Sines"));
    EXPECT_EQ(menu.lockSidesBox->GetState(), KCheckBoxStateOn);
    EXPECT_EQ(menu.proportionalBox->GetState(), KCheckBoxStateOff);
    EXPECT_EQ(menu.fasterSmoothingBox->GetState(), KCheckBoxStateOn);
}

namespace
{
constexpr int32_t IconSize = KEnvelopeGraphMenu::TypeIconSize;

KBitmap TypeIcon(int32_t type, uint32_t colour)
{
    KBitmap icon(IconSize, IconSize);
    KEnvelopeGraphMenu::DrawTypeIcon(icon, type, colour);
    return icon;
}

// Sizes are compared first, so the loops never read outside the smaller bitmap.
bool SamePixels(const KBitmap& a, const KBitmap& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return false;
    for (int32_t y = 0; y < a.GetHeight(); ++y)
        for (int32_t x = 0; x < a.GetWidth(); ++x)
            if (a.At(x, y) != b.At(x, y))
                return false;
    return true;
}

// The alpha is the top byte of a pixel, so 0xFF1F5FBF gives 0xFF, or 255.
uint32_t Alpha(const KBitmap& b, int32_t x, int32_t y) { return b.At(x, y) >> 24; }
}  // namespace

TEST(EnvelopeMenuTypeIcons, TheTwelvePicturesMatchTheReviewedFixture)
{
    // Two rows of six, types 0 to 5 above 6 to 11.
    constexpr uint32_t Colour = 0xFF1F5FBFu;
    // At 48 pixels an icon the sheet is 288 x 96. Type 8 goes to column 8 % 6 = 2 and row 8 / 6 =
    // 1, so its upper left pixel lands at (96, 48).
    KBitmap sheet(6 * IconSize, 2 * IconSize);
    for (int32_t type = 0; type < 12; ++type)
    {
        const KBitmap icon = TypeIcon(type, Colour);
        for (int32_t y = 0; y < IconSize; ++y)
            for (int32_t x = 0; x < IconSize; ++x)
                sheet.At((type % 6) * IconSize + x, (type / 6) * IconSize + y) = icon.At(x, y);
    }
    KTestPictures::Check(sheet, "ui/envelopemenu", "type-icons");
}

TEST(EnvelopeMenuTypeIcons, CurvesRunFromTheLowerLeftToTheUpperRightInsideTheMargin)
{
    constexpr uint32_t Colour = 0xFFFFFFFFu;
    for (int32_t type = 0; type < 12; ++type)
    {
        SCOPED_TRACE(type);
        const KBitmap icon = TypeIcon(type, Colour);
        // The pixel positions below are written for a 48 pixel icon with a margin of 3, which puts
        // the curve between 3 and 45 on both axes. A change of the icon size stops here instead of
        // giving confusing pixel failures.
        ASSERT_EQ(icon.GetWidth(), 48);
        ASSERT_EQ(icon.GetHeight(), 48);
        // The start of the 42 x 42 area, and its end: the upper right, but for the saw, whose
        // last tooth falls back at the very end.
        EXPECT_GT(Alpha(icon, 3, 45), 0u);
        if (type == 9)
            EXPECT_GT(Alpha(icon, 45, 45), 0u);
        else
            EXPECT_GT(Alpha(icon, 45, 3), 0u);
        // The top row and the left column stay transparent black (the discs of the flat middle
        // vertices may reach the bottom row, the Bezier control point's the right column).
        for (int32_t i = 0; i < 48; ++i)
        {
            EXPECT_EQ(icon.At(i, 0), 0u) << i;
            EXPECT_EQ(icon.At(0, i), 0u) << i;
        }
    }
    // Stairs and pulses are plain lines on whole pixels: every touched pixel is opaque (a corner,
    // which two lines draw, may come out one step darker).
    for (int32_t type : {7, 8})
    {
        // White is used so that the tolerance is easy to state: a corner drawn twice may lose one
        // step in each channel, from 0xFF to 0xFE, while a half covered pixel would fall well
        // below the limit.
        const KBitmap icon = TypeIcon(type, Colour);
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 48; ++x)
                EXPECT_TRUE(icon.At(x, y) == 0u || icon.At(x, y) >= 0xFFFEFEFEu) << type << " " << x << ", " << y;
        EXPECT_EQ(icon.At(8, 45), Colour) << type;  // the first tread on the bottom row of the area
    }
    // Four stairs of 10.5 pixels: treads on rows 45, 35, 24 and 14 (halves up), the last riser
    // up to row 3 at the right end.
    const KBitmap stairs = TypeIcon(7, Colour);
    // The treads meet at 13.5, 24 and 34.5, so columns 8, 19, 30 and 40 lie well inside one tread
    // each and do not depend on how the joints are rounded.
    for (auto [x, y] : {std::pair{8, 45}, std::pair{19, 35}, std::pair{30, 24}, std::pair{40, 14}})
        EXPECT_EQ(stairs.At(x, y), Colour) << x << ", " << y;
    // The last riser runs in column 45 from row 14 up to row 3, and row 8 lies between the two
    // ends. The check after it makes sure that the top row of the area is not drawn across above
    // the third tread.
    EXPECT_EQ(stairs.At(45, 8), Colour);
    EXPECT_EQ(stairs.At(30, 3), 0u);
    // Two pulses that start low: up at 14, down at 24, up at 35, high to the end.
    const KBitmap pulses = TypeIcon(8, Colour);
    // The same four columns as for the stairs, since both shapes divide the width by four. Here
    // only the bottom and the top row may be hit, and the loop after this one checks that the
    // opposite row is empty.
    for (auto [x, y] : {std::pair{8, 45}, std::pair{19, 3}, std::pair{30, 45}, std::pair{40, 3}})
        EXPECT_EQ(pulses.At(x, y), Colour) << x << ", " << y;
    for (auto [x, y] : {std::pair{8, 3}, std::pair{19, 45}, std::pair{30, 3}, std::pair{40, 45}})
        EXPECT_EQ(pulses.At(x, y), 0u) << x << ", " << y;
    // Row 24 is halfway between 3 and 45, away from both levels, so only a vertical edge can
    // colour it.
    for (int32_t x : {14, 24, 35})
        EXPECT_EQ(pulses.At(x, 24), Colour) << x;  // the edges
    // The two smooth types share a picture; the others all differ.
    EXPECT_TRUE(SamePixels(TypeIcon(5, Colour), TypeIcon(6, Colour)));
    // Starting b at a + 1 compares each pair once and never an icon with itself. Of the 66 pairs
    // only 5 and 6 are left out.
    for (int32_t a = 0; a < 12; ++a)
        for (int32_t b = a + 1; b < 12; ++b)
        {
            if (!(a == 5 && b == 6))
            {
                EXPECT_FALSE(SamePixels(TypeIcon(a, Colour), TypeIcon(b, Colour))) << a << " " << b;
            }
        }
}

TEST(EnvelopeMenuTypeIcons, DiscsMarkTheMiddleVertexOrTheBezierControlPoint)
{
    constexpr uint32_t Colour = 0xFFFFFFFFu;
    // The disc's centre has full cover; the curve alone would not fill the pixels beside it.
    struct Case
    {
        int32_t type;
        int32_t x, y;
    } cases[] = {
        {0, 24, 35},  // 45 - 42 x 0.25 = 34.5, halves up
        {1, 24, 42},  // 45 - 42 / 16 = 42.375
        {3, 45, 37},  // the control point (1.0, 0.2): 45 - 8.4 = 36.6
    };
    for (const Case& c : cases)
    {
        // The pixels checked form a cross of five around the centre, with the centre itself read
        // twice. For type 3 the cross reaches column 46, which is past the curve's area but still
        // inside the 48 pixel bitmap.
        const KBitmap icon = TypeIcon(c.type, Colour);
        for (int32_t d = -1; d <= 1; ++d)
        {
            EXPECT_EQ(Alpha(icon, c.x + d, c.y), 255u) << c.type << " " << d;
            EXPECT_EQ(Alpha(icon, c.x, c.y + d), 255u) << c.type << " " << d;
        }
    }
}

TEST(EnvelopeMenuTypeIcons, AnUnknownTypeLeavesTheBitmapClear)
{
    for (int32_t type : {-1, 12, 1000})
    {
        // The types tried are the one just below the range, the first one past it and one far
        // outside. The bitmap is filled beforehand because a fresh one might already be clear and
        // would hide a call that returns without touching it.
        KBitmap icon(IconSize, IconSize);
        for (int32_t y = 0; y < IconSize; ++y)
            for (int32_t x = 0; x < IconSize; ++x)
                icon.At(x, y) = 0x80402010u;  // whatever was there before
        KEnvelopeGraphMenu::DrawTypeIcon(icon, type, 0xFFFFFFFFu);
        for (int32_t y = 0; y < IconSize; ++y)
            for (int32_t x = 0; x < IconSize; ++x)
                ASSERT_EQ(icon.At(x, y), 0u) << type << " " << x << ", " << y;
    }
}

TEST_F(EnvelopeMenus, TheCurvatureSelectorShowsEachTypeNameOverItsPicture)
{
    Add(0.2, 0.5);
    std::vector<KEnvelopePoint*> points{&P(0)};
    KEnvelopeGraphMenu menu(editor, &graph, KPoint{40, 40}, points, false);
    ASSERT_NE(menu.typeSelector, nullptr);
    ASSERT_EQ(menu.typeSelector->GetItemCount(), 12);
    // The menu draws its pictures in a colour taken from the control colours, so the expected
    // icons need the same one, read through a drawer on the editor. The inner block gives the
    // drawer back before the items are examined.
    uint32_t colour = 0;
    {
        KScopedDrawer drawer(editor);
        ASSERT_NE(drawer.Get(), nullptr);
        colour = drawer->GetControlColor(1);
    }
    for (int32_t type = 0; type < 12; ++type)
    {
        SCOPED_TRACE(type);
        const KContentDataRef item = menu.typeSelector->GetItem(type);
        ASSERT_FALSE(item.IsNull());
        EXPECT_EQ(item.GetText(), KEnvelopeComputer::GetPointTypeName(type));
        EXPECT_NE(item->flags & KContentData::HasText, 0);
        EXPECT_NE(item->flags & KContentData::HasPicture, 0);
        EXPECT_EQ(item->pictureKind, KContentData::PictureBitmap);
        EXPECT_EQ(item->picturePosition, KContentData::PictureAbove);
        ASSERT_NE(item->bitmap, nullptr);
        // The addresses are compared, not only the pixels: the item has to show the very bitmap
        // that the menu hands out for this type.
        EXPECT_EQ(item->bitmap, menu.GetTypeIcon(type));
        EXPECT_TRUE(SamePixels(*item->bitmap, TypeIcon(type, colour)));
    }
    // -1 and 12 lie just outside the valid types 0 to 11 and give null, not the nearest picture.
    EXPECT_EQ(menu.GetTypeIcon(-1), nullptr);
    EXPECT_EQ(menu.GetTypeIcon(12), nullptr);
    // The pictures count in the selector's size: twelve of them side by side, each over its name.
    int32_t width = 0, height = 0;
    menu.typeSelector->GetMinimalSize(width, height);
    // Twelve pictures of 48 pixels need at least 576. The height must be strictly greater than one
    // picture, because the name takes room below it.
    EXPECT_GE(width, 12 * IconSize);
    EXPECT_GT(height, IconSize);
}

TEST_F(EnvelopeMenus, DistributeSpacesThePointsByTheirListOrderKeepingFirstAndLast)
{
    KEnvelopePoint* a = Add(0.1, 0.5);
    KEnvelopePoint* b = Add(0.15, 0.5);
    KEnvelopePoint* c = Add(0.7, 0.5, Defaults | Locked);  // locked points are redistributed too
    KEnvelopePoint* d = Add(0.9, 0.5);
    // Deliberately not in x order: c, at 0.7, comes before b, at 0.15. The command follows the
    // list, so c moves to about 0.367 and b to about 0.633, and the two change places in the
    // envelope.
    std::vector<KEnvelopePoint*> points{a, c, b, d};
    KEnvelopeGraphMenu menu(editor, &graph, KPoint{40, 40}, points, false);
    menu.OnDistribute(nullptr);
    EXPECT_EQ(a->x, 0.1);
    // EXPECT_EQ compares the doubles bit for bit in effect, so the formula has to multiply and
    // divide in the same order as the handler. A rearranged but mathematically equal expression
    // may differ in the last digit.
    EXPECT_EQ(c->x, 0.1 + (0.9 - 0.1) * 1.0 / 3.0);
    EXPECT_EQ(b->x, 0.1 + (0.9 - 0.1) * 2.0 / 3.0);
    EXPECT_EQ(d->x, 0.9);
    // The envelope stays in x order.
    EXPECT_EQ(All(), (std::vector<KEnvelopePoint*>{a, c, b, d}));
    ExpectAnnounced(menu);
}

TEST_F(EnvelopeMenus, RandomizeMovesEachPointByAtMostATenthOfTheRangeWithTheSharedGenerator)
{
    // A range of 4, which is not the default height of 1, shows that the tenth is taken of the
    // range: the largest move is 0.4. The six points start between 1.0 and 1.5 and cannot reach
    // the lower limit, so the expected value is clamped only at the top.
    graph.envelope->yMin = -1.0;
    graph.envelope->yMax = 3.0;
    for (int i = 0; i < 6; ++i)
        Add(0.1 * (i + 1), 1.0 + 0.1 * i);
    KEnvelopePoint* top = Add(0.9, 3.0, Defaults | Locked);
    const std::vector<KEnvelopePoint*> points = All();
    std::vector<double> before;
    for (KEnvelopePoint* p : points)
        before.push_back(p->y);
    // Seeded before the menu is built and compared at the end, so a draw made by the constructor
    // would show up too.
    KSharedRandom::SetState(0x1234567u);
    uint32_t state = 0x1234567u;
    KEnvelopeGraphMenu menu(editor, &graph, KPoint{40, 40}, points, false);
    menu.OnRandomize(nullptr);
    for (size_t k = 0; k < points.size(); ++k)
    {
        // The unsigned product wraps at 32 bits, which the generator relies on. From this seed the
        // first state is 727788174, its upper bits give 11105 and r is 11105 - 16383 = -5278. The
        // first point thus moves by 0.4 x -5278 / 16384, about -0.129, from 1.0 to about 0.871.
        state = state * 214013u + 2531011u;
        const int32_t r = int32_t((state >> 16) & 0x7FFF) - 16383;
        const double expected = std::min(3.0, before[k] + 4.0 * 0.1 * r / 16384.0);
        EXPECT_DOUBLE_EQ(points[k]->y, expected) << k;
        EXPECT_LE(std::fabs(points[k]->y - before[k]), 0.4 + 1e-12) << k;
    }
    EXPECT_LE(top->y, 3.0);
    // Equal states mean exactly one draw for each of the seven points, the locked one included,
    // whether or not its value was clamped.
    EXPECT_EQ(KSharedRandom::GetState(), state);
    ExpectAnnounced(menu);
}

TEST_F(EnvelopeMenus, ClearPointsRemovesTheMenuPointsButTheFixedOnesAfterTheWindowCloses)
{
    // Two fixed points carry both of the 0x03 bits and a third only 0x02, so a single one of these
    // bits is enough to keep a point. The locked point b has neither and goes.
    KEnvelopePoint* start = Add(0.0, 0.0, Defaults | 0x03);
    KEnvelopePoint* a = Add(0.3, 0.5);
    KEnvelopePoint* b = Add(0.5, 0.5, Defaults | Locked);
    KEnvelopePoint* other = Add(0.7, 0.5);
    KEnvelopePoint* fixedY = Add(0.8, 0.5, Defaults | 0x02);
    KEnvelopePoint* end = Add(1.0, 1.0, Defaults | 0x03);
    std::vector<KEnvelopePoint*> points{start, a, b, fixedY, end};
    KEnvelopeGraphMenu menu(editor, &graph, KPoint{40, 40}, points, false);
    ASSERT_NE(menu.clearButton, nullptr);
    ASSERT_TRUE(menu.clearButton->GetEnabledFlag());
    const int32_t result = Run(menu, {[&] { QueueClick(menu.clearButton); }});
    EXPECT_EQ(result, KEnvelopeGraphMenu::ResultClear);
    // The point left out of the list stays although nothing protects it. From here on a and b must
    // not be read, since they are no longer in the envelope.
    EXPECT_EQ(All(), (std::vector<KEnvelopePoint*>{start, other, fixedY, end}));
    // Removing two points still counts as one announced change.
    ExpectAnnounced(menu);
}

TEST_F(EnvelopeMenus, ClearPointsIsDisabledAtTheMinimumAndInsertAtTheMaximum)
{
    Add(0.2, 0.5);
    Add(0.8, 0.5);
    // With minimum and maximum both equal to the current count of two, one menu shows both limits
    // at once. The menu is opened as if no point was hit, because otherwise there would be no
    // insert button to check.
    graph.minPoints = 2;
    graph.maxPoints = 2;
    const std::vector<KEnvelopePoint*> points = All();
    KEnvelopeGraphMenu menu(editor, &graph, KPoint{40, 40}, points, true);
    EXPECT_FALSE(menu.clearButton->GetEnabledFlag());
    EXPECT_FALSE(menu.insertButton->GetEnabledFlag());
}

TEST_F(EnvelopeMenus, InsertPointActsAtTheOpeningPositionAfterTheWindowCloses)
{
    std::vector<KEnvelopePoint*> none;
    // The centre of the plot area. The click that triggers the command moves the pointer on to the
    // button, so a point placed at the pointer instead of the opening position would miss the
    // expected x.
    const KPoint at{editor->plotRect.left + (editor->plotRect.right - editor->plotRect.left) / 2,
                    editor->plotRect.top + (editor->plotRect.bottom - editor->plotRect.top) / 2};
    KEnvelopeGraphMenu menu(editor, &graph, at, none, true);
    const int32_t result = Run(menu, {[&] { QueueClick(menu.insertButton); }});
    EXPECT_EQ(result, KEnvelopeGraphMenu::ResultInsert);
    // An ASSERT, because the next line reads point 0 and would have nothing to read in an empty
    // envelope.
    ASSERT_EQ(graph.envelope->Count(), 1);
    EXPECT_NEAR(P(0).x, graph.ValueX(at.x), 1e-9);
}

TEST_F(EnvelopeMenus, TheLockedBoxSetsTheLockFlagOnTheMenuPointsOnly)
{
    KEnvelopePoint* a = Add(0.2, 0.5);
    KEnvelopePoint* b = Add(0.5, 0.5, Defaults | Locked);
    KEnvelopePoint* c = Add(0.8, 0.5);
    std::vector<KEnvelopePoint*> points{a, b};
    KEnvelopeGraphMenu menu(editor, &graph, KPoint{40, 40}, points, false);
    // One of the two menu points is locked, and the box stays off until all of them are. The first
    // click therefore locks the rest instead of unlocking b.
    EXPECT_EQ(menu.GetLockedCount(), 1);
    EXPECT_EQ(menu.lockedBox->GetState(), KCheckBoxStateOff);
    // The flags are copied inside the steps because the second change overwrites the first before
    // Run returns. The click queued by the first step has been handled by the time the second one
    // reads the flags.
    uint32_t ticked[3] = {}, unticked[3] = {};
    const int32_t result = Run(menu, {[&] { QueueClick(menu.lockedBox); },
                                      [&] {
                                          ticked[0] = a->flags, ticked[1] = b->flags, ticked[2] = c->flags;
                                          menu.lockedBox->Toggle();
                                      },
                                      [&] { unticked[0] = a->flags, unticked[1] = b->flags, unticked[2] = c->flags; }});
    EXPECT_EQ(result, 2);
    EXPECT_EQ(ticked[0], Defaults | Locked);
    EXPECT_EQ(ticked[1], Defaults | Locked);
    EXPECT_EQ(ticked[2], Defaults);
    EXPECT_EQ(unticked[0], Defaults);
    EXPECT_EQ(unticked[1], Defaults);
    EXPECT_EQ(unticked[2], Defaults);
    // One change for the click and one for the toggle, no matter how many points each of them
    // touched.
    ExpectAnnounced(menu, 2);
}

TEST_F(EnvelopeMenus, ThePointHandlersChangeEveryMenuPoint)
{
    struct Case
    {
        const char* what;
        std::function<void(KEnvelopeGraphMenu&)> act;
        std::function<bool(const KEnvelopePoint&)> done;
    };
    // Each entry pairs an action with a condition that must be false for an untouched point. The
    // actions that use a control first bind its new value and then call the handler themselves.
    // The two flag cases also demand that the neighbouring bit stays set.
    const Case cases[] = {
        {"clear curvature", [](KEnvelopeGraphMenu& m) { m.OnClearCurvature(nullptr); },
         [](const KEnvelopePoint& p) { return p.cx == 0.0 && p.c == 0.0; }},
        {"clear smoothing", [](KEnvelopeGraphMenu& m) { m.OnClearSmoothing(nullptr); },
         [](const KEnvelopePoint& p) { return p.smoothX1 == 0.0 && p.smoothX2 == 0.0; }},
        {"type",
         [](KEnvelopeGraphMenu& m) {
             m.typeSelector->BindValue(4);
             m.OnCurvatureChange(nullptr);
         },
         [](const KEnvelopePoint& p) { return p.type == 4; }},
        {"lock sides off",
         [](KEnvelopeGraphMenu& m) {
             m.lockSidesBox->BindState(0, nullptr, true);
             m.OnLockSidesChange(nullptr);
         },
         [](const KEnvelopePoint& p) { return (p.flags & 0x04) == 0 && (p.flags & 0x08) != 0; }},
        {"proportional off",
         [](KEnvelopeGraphMenu& m) {
             m.proportionalBox->BindState(0, nullptr, true);
             m.OnProportionalChange(nullptr);
         },
         [](const KEnvelopePoint& p) { return (p.flags & 0x08) == 0 && (p.flags & 0x04) != 0; }},
        {"faster smoothing",
         [](KEnvelopeGraphMenu& m) {
             m.fasterSmoothingBox->BindState(1, nullptr, true);
             m.OnSmoothnessCheckChange(nullptr);
         },
         [](const KEnvelopePoint& p) { return p.smoothingType == 1; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        graph.envelope->ClearPoints();
        for (int i = 0; i < 3; ++i)
        {
            // Type 2 and the curvature and smoothing values differ from what any case sets, so no
            // condition holds beforehand. The points are locked as well, which shows that the lock
            // does not stop the menu's handlers.
            KEnvelopePoint* p = Add(0.2 + 0.3 * i, 0.5, Defaults | Locked, 2);
            p->cx = 0.3, p->c = -0.4, p->smoothX1 = 0.2, p->smoothX2 = 0.1;
        }
        std::vector<KEnvelopePoint*> points{&P(0), &P(2)};
        KEnvelopeGraphMenu menu(editor, &graph, KPoint{40, 40}, points, false);
        // Drops whatever was logged up to here, so that the exact count at the end covers the
        // action alone. Binding a control must therefore not announce a change of its own.
        Pump();
        log.entries.clear();
        c.act(menu);
        EXPECT_TRUE(c.done(P(0)));
        EXPECT_TRUE(c.done(P(2)));
        EXPECT_FALSE(c.done(P(1))) << "a point the menu does not act on";
        ExpectAnnounced(menu);
    }
}

TEST_F(EnvelopeMenus, TheGlobalBoxesSetTheEnvelopesSwitchesWithoutAChangeEvent)
{
    PaintGrid();
    std::vector<KEnvelopePoint*> none;
    KEnvelopeGraphMenu menu(editor, &graph, KPoint{40, 40}, none, true);
    Pump();
    menu.drawingModeBox->BindState(1, nullptr, true);
    menu.snapXBox->BindState(1, nullptr, true);
    // One handler serves all the global boxes and writes every switch, so the untouched box for y
    // has to come out as 0 along with the two that were set.
    menu.OnGlobalChange(nullptr);
    EXPECT_EQ(graph.envelope->drawingMode, 1);
    EXPECT_EQ(graph.envelope->snapToGridX, 1);
    EXPECT_EQ(graph.envelope->snapToGridY, 0);
    Pump();
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(EnvelopeMenus, TheUnitsRelabelTheAxisAtOnce)
{
    PaintGrid();
    std::vector<KEnvelopePoint*> none;
    KEnvelopeGraphMenu menu(editor, &graph, KPoint{40, 40}, none, true);
    for (int32_t n = 3; n <= 16; ++n)
    {
        SCOPED_TRACE(n);
        // The first argument picks the axis, 0 for x and 1 for y. From 3 to 16 units the editor
        // uses the graph's own axis, with one mark for each unit labelled from "1" up to the
        // number.
        menu.SetUnits(0, n);
        EXPECT_EQ(graph.envelope->overrideUnitsX, n);
        ASSERT_EQ(editor->GraphAxisX(), &graph.axisX);
        const auto& marks = graph.axisX.GetMarks();
        ASSERT_EQ(marks.Count(), n);
        EXPECT_EQ(marks[0]->content.GetText(), KString("1"));
        EXPECT_EQ(marks[n - 1]->content.GetText(), KString::Printf("%d", n));
    }
    menu.SetUnits(1, 5);
    EXPECT_EQ(graph.envelope->overrideUnitsY, 5);
    EXPECT_EQ(editor->GraphAxisY(), &graph.axisY);
    for (int32_t off : {0, 2})
    {
        // Values below 3 switch the override off. 2 is stored as 0 and not as 2, and the editor
        // then reports no graph axis at all.
        menu.SetUnits(0, off);
        EXPECT_EQ(graph.envelope->overrideUnitsX, 0);
        EXPECT_EQ(editor->GraphAxisX(), nullptr);
    }
}

TEST_F(EnvelopeMenus, TheStepSequencerReplacesEveryPointWithStairs)
{
    // Fixed and locked on purpose: the step sequencer replaces even such a point, unlike the clear
    // command, and none of its flags may carry over to the new ones.
    Add(0.0, 0.0, Defaults | 0x03 | Locked);
    Add(0.5, 0.3);
    graph.fillBaseline = 0.25;
    int32_t seenCount = 0;
    float seenFirst = 0.0f;
    // The function is reached through the class and stays set after the test, while this lambda
    // refers to local variables. It has to be reset before they go out of scope. Both count and
    // values are used in each direction: they arrive as 8 steps at the baseline and leave as the 4
    // new ones.
    KEnvelopeGraphMenu::StepSequencer() = [&](KControl*, int32_t& count, float* values, double minY, double maxY,
                                              double baseline) {
        seenCount = count;
        seenFirst = values[0];
        EXPECT_EQ(minY, 0.0);
        EXPECT_EQ(maxY, 1.0);
        EXPECT_EQ(baseline, 0.25);
        count = 4;
        for (int i = 0; i < 4; ++i)
            values[i] = 0.1f * float(i + 1);
        return true;
    };
    const std::vector<KEnvelopePoint*> points = All();
    KEnvelopeGraphMenu menu(editor, &graph, KPoint{40, 40}, points, false);
    const int32_t result = Run(menu, {[&] { QueueClick(menu.stepSequencerButton); }});
    // Reset before the first ASSERT, which could otherwise leave the test early with the function
    // still set. The next test also depends on there being none.
    KEnvelopeGraphMenu::StepSequencer() = nullptr;
    EXPECT_EQ(result, 1);
    EXPECT_EQ(seenCount, 8);
    EXPECT_EQ(seenFirst, 0.25f);
    ASSERT_EQ(graph.envelope->Count(), 4);
    for (int i = 0; i < 4; ++i)
    {
        // The stairs divide the width evenly and each point marks the start of its step, so four
        // steps begin at 0, 0.25, 0.5 and 0.75 and no point is placed at 1.
        EXPECT_EQ(P(i).x, i / 4.0);
        // The values pass through a float array, so the expected number is worked out in float and
        // then widened. Comparing with the double 0.1 would fail.
        EXPECT_EQ(P(i).y, double(0.1f * float(i + 1)));
        EXPECT_EQ(P(i).type, 7);
        // Just the 0x04 and 0x08 bits: neither the fixed bits nor the lock of the old first point
        // remains.
        EXPECT_EQ(P(i).flags, 0x0Cu);
        EXPECT_EQ(P(i).c, 0.0);
    }
    ExpectAnnounced(menu);
}

TEST_F(EnvelopeMenus, WithoutAStepSequencerTheCommandChangesNothing)
{
    Add(0.5, 0.3);
    const std::vector<KEnvelopePoint*> points = All();
    KEnvelopeGraphMenu menu(editor, &graph, KPoint{40, 40}, points, false);
    menu.OnStepSequencer(nullptr);
    ASSERT_EQ(graph.envelope->Count(), 1);
    EXPECT_EQ(P(0).y, 0.3);
    Pump();
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(EnvelopeMenus, HandlersSkipPointsThatLeftTheEnvelope)
{
    Add(0.2, 0.5);
    Add(0.5, 0.5);
    Add(0.8, 0.5);
    // The caller's list keeps a point the envelope no longer holds.
    KEnvelopePoint gone(0.6, 0.5);
    // The foreign point sits in the middle, where it would matter most. Counted as one of three,
    // it would be moved from 0.6 to 0.2 + 0.6 / 2 = 0.5, so the unchanged x shows that it was
    // skipped.
    std::vector<KEnvelopePoint*> points{&P(0), &gone, &P(2)};
    KEnvelopeGraphMenu menu(editor, &graph, KPoint{40, 40}, points, false);
    menu.OnDistribute(nullptr);
    menu.OnRandomize(nullptr);
    menu.OnClearCurvature(nullptr);
    EXPECT_EQ(gone.x, 0.6);
    EXPECT_EQ(gone.y, 0.5);
    EXPECT_EQ(graph.envelope->Count(), 3);
}

TEST_F(EnvelopeMenus, TheUnitsButtonOpensTheUnitsMenuAndTheChoiceRelabelsTheAxis)
{
    PaintGrid();
    // Starts from a value other than the one chosen later, so the 4 at the end can only come from
    // the units menu.
    graph.envelope->overrideUnitsX = 7;
    std::vector<KEnvelopePoint*> none;
    KEnvelopeGraphMenu menu(editor, &graph, KPoint{40, 40}, none, true);
    auto key = [this](uint32_t k) {
        headless->Key(k, true);
        headless->Key(k, false);
    };
    // Stays at -1 if the last step never runs, which tells a script that stopped early from a
    // wrong choice.
    int32_t chosen = -1;
    // The menu opens at the pointer, over its first row ("Disable"); two rows down is "4".
    const int32_t result =
        Run(menu, {[&] { QueueClick(menu.unitsXButton); }, [&] { key(KWin::VK_DOWN); }, [&] { key(KWin::VK_DOWN); },
                   [&] { key(KWin::VK_RETURN); }, [&] { chosen = graph.envelope->overrideUnitsX; }});
    // The result is the one Run gives when the steps are used up, so picking a unit closed the
    // units menu but left the envelope menu open.
    EXPECT_EQ(result, 2);
    EXPECT_EQ(chosen, 4);
    EXPECT_EQ(editor->GraphAxisX(), &graph.axisX);
    EXPECT_EQ(graph.axisX.GetMarks().Count(), 4);
}

namespace
{
// The standard icon a menu row's mark-up shows (-1 for none), found in its document's tree.
int32_t RowIcon(const KSTMLItem* item)
{
    // An image is a leaf and ends the search in this branch, even when it shows something other
    // than a standard icon. A null item fails every cast here and gives -1, so text runs without
    // an object need no check of their own.
    if (const auto* image = dynamic_cast<const KSTMLImage*>(item))
        return image->source == KSTMLImage::StandardIcon ? image->value : -1;
    // The search goes depth first and returns the first icon found. If no child has one it falls
    // through to the casts below, so an item is also searched for table cells and text runs.
    if (const auto* container = dynamic_cast<const KSTMLContainer*>(item))
        for (const auto& child : container->children)
            if (const int32_t icon = RowIcon(child.get()); icon >= 0)
                return icon;
    if (const auto* row = dynamic_cast<const KSTMLTableRow*>(item))
        for (const auto& cell : row->cells)
            if (const int32_t icon = RowIcon(cell.get()); icon >= 0)
                return icon;
    if (const auto* paragraph = dynamic_cast<const KSTMLParagraph*>(item))
        for (const KSTMLTextRun& run : paragraph->runs)
            if (const int32_t icon = RowIcon(run.object.get()); icon >= 0)
                return icon;
    return -1;
}
}  // namespace

TEST_F(EnvelopeMenus, TheUnitsMenuTicksTheCurrentUnitsOnly)
{
    for (int32_t current : {0, 3, 7, 16, 2, 17})
    {
        SCOPED_TRACE(current);
        KMenu menu(nullptr, KString("UnitsMenu"));
        KEnvelopeGraphMenu::FillUnitsMenu(menu, current);
        // One row to disable the units and one for each number from 3 to 16, which makes 1 + 14.
        ASSERT_EQ(menu.GetItemCount(), 15);
        for (int32_t i = 0; i < 15; ++i)
        {
            const KMenuItem* item = menu.GetItem(i);
            ASSERT_NE(item, nullptr);
            // Row 0 stands for 0, and the others are shifted by two because 1 and 2 are not
            // offered: row 1 gives 3 and row 14 gives 16. The command id carries the number of
            // units itself.
            const int32_t units = i == 0 ? 0 : i + 2;
            EXPECT_EQ(item->GetCommand(), units);
            const KContentDataRef content = item->GetContent();
            ASSERT_NE(content->markup, nullptr) << i;
            const auto* document = dynamic_cast<const KSTML*>(content->markup);
            ASSERT_NE(document, nullptr) << i;
            // A stored value the menu does not offer (2, 17) ticks no row.
            EXPECT_EQ(RowIcon(document), units == current ? 48 : 47) << "row " << i;
        }
    }
}
