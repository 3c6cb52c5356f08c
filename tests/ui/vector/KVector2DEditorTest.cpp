// The vector editor: unit vectors from SetPoint and from the pointer, binding to an outside
// vector, the "value" texts of descriptions, the persisted state, help, size and painting.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "common/KTestPictures.h"
#include "common/KTestWidgetWindow.h"
#include "core/KEventProcessor.h"
#include "graphics/KBitmap.h"
#include "graphics/KDrawerToKBitmap.h"
#include "io/KXMLItem.h"
#include "ui/controls/KControlHelp.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/controls/KVector2DEditor.h"

namespace
{

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Either component of a unit vector along the diagonal, about 0.7071.
const double Half = std::sqrt(0.5);

// Counts the invalidations the control base reports; the window layer does nothing.
class CountingServices : public KControlServices
{
public:
    // Indexing the map creates a missing entry with 0, so the first report for a control counts as
    // 1.
    void Invalidate(KControl* control, const KRect& /*rect*/) override { ++invalidations[control]; }
    std::map<const KControl*, int> invalidations;
};

class NotifyCounter : public KEventTarget
{
public:
    void OnNotify(KOnNotifyParams* params) { ++counts[params->sender]; }
    // Looks the sender up without inserting it, so asking about a silent sender gives 0 and leaves
    // the map as it was.
    int Of(const KObject* sender) const
    {
        auto it = counts.find(sender);
        return it == counts.end() ? 0 : it->second;
    }
    std::map<const KObject*, int> counts;
};

// Editors without a window: a root with its tree lock.
class VectorEditor : public ::testing::Test
{
protected:
    // The services are set before the root exists, so that they are in place for the first control
    // made.
    void SetUp() override
    {
        KSetControlServices(&services);
        root = std::make_unique<KControl>(nullptr, KString("root"));
        root->CreateTreeLock();
    }
    // The reverse order of SetUp, after the queue has run: posted events are delivered while the
    // root and the services still exist, then the root goes, and the services are taken away last.
    void TearDown() override
    {
        if (KEventProcessor* processor = KGetEventProcessor())
            processor->ProcessEvents();
        root.reset();
        KSetControlServices(nullptr);
    }
    // The tolerance of 1e-12 leaves room for the rounding of the division by the length, while the
    // finite check names a NaN or infinity directly.
    static void ExpectVector(const KVector2DEditor& editor, double x, double y, const std::string& what)
    {
        EXPECT_NEAR(editor.GetX(), x, 1e-12) << what;
        EXPECT_NEAR(editor.GetY(), y, 1e-12) << what;
        EXPECT_TRUE(std::isfinite(editor.GetX()) && std::isfinite(editor.GetY())) << what;
    }

    CountingServices services;
    std::unique_ptr<KControl> root;
};

TEST_F(VectorEditor, SetPointKeepsUnitLength)
{
    struct Case
    {
        double x, y;
        double ex, ey;
    };
    // Each row is an input and the unit vector expected from it: (3, 4) has length 5 and gives
    // (0.6, 0.8). Zero has no direction and stays zero. Squaring 1e300 would overflow and squaring
    // 1e-310 would give 0, so a plain root of the sum of squares would fail on the last three
    // rows.
    const Case cases[] = {
        {3, 4, 0.6, 0.8},
        {0, 0, 0, 0},
        {-5, 0, -1, 0},
        {0, -0.25, 0, -1},
        // No overflow or underflow on the way to length 1.
        {1e300, 1e300, Half, Half},
        {-1.7e308, 1.7e308, -Half, Half},
        {1e-310, 0, 1, 0},
    };
    for (const Case& c : cases)
    {
        KVector2DEditor editor(root.get(), KString("v"));
        editor.SetPoint(c.x, c.y);
        ExpectVector(editor, c.ex, c.ey, std::to_string(c.x) + ", " + std::to_string(c.y));
        // True for the row (0, 0) too: what counts is that a vector was given, not that it has a
        // length.
        EXPECT_TRUE(editor.IsSet());
    }
}

TEST_F(VectorEditor, ANewEditorPointsRightAndAGivenVectorIsScaled)
{
    KVector2DEditor plain(root.get(), KString("a"));
    // The default direction is (1, 0), and IsSet tells it apart from the same vector given on
    // purpose.
    ExpectVector(plain, 1, 0, "without a vector");
    EXPECT_FALSE(plain.IsSet());
    KVector2DEditor given(root.get(), KString("b"), 3, 4);
    ExpectVector(given, 0.6, 0.8, "with a vector");
    EXPECT_TRUE(given.IsSet());
}

TEST_F(VectorEditor, NonFiniteValuesChangeNothing)
{
    // One bad component is enough to refuse the pair: with (NaN, 1) the good y is not taken
    // either, and the editor keeps (0.6, 0.8).
    const double values[][2] = {{NaN, 1}, {1, NaN}, {Inf, 0}, {0, -Inf}, {NaN, NaN}};
    for (const auto& v : values)
    {
        KVector2DEditor editor(root.get(), KString("v"), 3, 4);
        editor.SetPoint(v[0], v[1]);
        ExpectVector(editor, 0.6, 0.8, std::to_string(v[0]) + ", " + std::to_string(v[1]));
    }
}

TEST_F(VectorEditor, TheSameValueRepaintsOnlyOnce)
{
    KVector2DEditor editor(root.get(), KString("v"));
    editor.SetPoint(3, 4);
    // The total is 1, so constructing the editor has reported no invalidation of its own.
    EXPECT_EQ(services.invalidations[&editor], 1);
    editor.SetPoint(0.6, 0.8);
    EXPECT_EQ(services.invalidations[&editor], 1) << "(0.6, 0.8) is already the vector";
    // Components within 1e-50 of the current ones are the same: the zero vector stays.
    editor.SetPoint(0, 0);
    EXPECT_EQ(services.invalidations[&editor], 2);
    // The comparison sees the input before it is scaled. Scaled first, (1e-60, -1e-60) would be a
    // full diagonal and would replace the zero vector.
    editor.SetPoint(1e-60, -1e-60);
    ExpectVector(editor, 0, 0, "a vector within 1e-50 of zero");
    EXPECT_EQ(services.invalidations[&editor], 2);
    editor.SetPoint(1e-40, 0);
    ExpectVector(editor, 1, 0, "a tiny vector beyond 1e-50");
    EXPECT_EQ(services.invalidations[&editor], 3);
}

TEST_F(VectorEditor, EveryPointerMoveRepaintsAndOtherEventsPassOn)
{
    KVector2DEditor editor(root.get(), KString("v"), 0, 1);
    // The centre of this rectangle is (20, 20), so the pointer at (35, 20) lies straight to its
    // right and stands for the vector (1, 0). The editor starts at (0, 1) so that the change
    // shows.
    editor.GetClientRect() = KRect{0, 0, 40, 40};
    KSystemEvent move;
    move.kind = KSystemEvent::MouseMove;
    move.x = 35;
    move.y = 20;
    const int before = services.invalidations[&editor];
    // A result of 1 means that the editor has handled the event.
    EXPECT_EQ(editor.OnEvent(move), 1);
    EXPECT_EQ(services.invalidations[&editor], before + 1) << "the vector may have changed elsewhere";
    ExpectVector(editor, 0, 1, "not pressed: the move only repaints");

    // Held: the same move points the vector at the pointer.
    editor.SetLeftPressedFlag(true);
    EXPECT_EQ(editor.OnEvent(move), 1);
    ExpectVector(editor, 1, 0, "pressed");

    KSystemEvent right;
    right.kind = KSystemEvent::RightButtonDown;
    // Straight above the centre: if the editor took this button, the vector would turn away from
    // (1, 0).
    right.x = 20;
    right.y = 0;
    editor.OnEvent(right);
    ExpectVector(editor, 1, 0, "the right button is not the editor's");
}

TEST_F(VectorEditor, AnOutsideVectorIsEditedInPlace)
{
    // The editor keeps the pointer and writes through it later, so the array is declared first and
    // outlives the editor.
    double outside[2] = {3, 4};
    KVector2DEditor editor(root.get(), KString("v"), -1, 0);
    editor.SetPoint(outside);
    EXPECT_TRUE(editor.IsBound());
    EXPECT_DOUBLE_EQ(outside[0], 0.6) << "binding scales the outside vector";
    EXPECT_DOUBLE_EQ(outside[1], 0.8);
    const int paints = services.invalidations[&editor];
    // Binding again to the same address is recognised and causes no repaint.
    editor.SetPoint(outside);
    EXPECT_EQ(services.invalidations[&editor], paints) << "already bound to it";

    // While bound, the new vector goes into the outside array, scaled to length 1 like any other.
    editor.SetPoint(0, -2);
    EXPECT_DOUBLE_EQ(outside[0], 0);
    EXPECT_DOUBLE_EQ(outside[1], -1);

    // Back to the own vector, which kept its direction.
    editor.SetPoint(nullptr);
    EXPECT_FALSE(editor.IsBound());
    ExpectVector(editor, -1, 0, "the own vector again");
    // Must change the own vector alone; the array still holds (0, -1) from the last call made
    // while it was bound.
    editor.SetPoint(5, 0);
    EXPECT_DOUBLE_EQ(outside[0], 0) << "unbound: the outside vector stays";
    EXPECT_DOUBLE_EQ(outside[1], -1);

    // Only x is bad, yet both components are cleared. This differs from SetPoint with two numbers,
    // which keeps the old vector, and it also shows that the constructor taking a pointer binds
    // and cleans the array at once.
    double broken[2] = {NaN, 1};
    KVector2DEditor bound(root.get(), KString("w"), broken);
    EXPECT_EQ(broken[0], 0) << "a non-finite outside vector becomes zero";
    EXPECT_EQ(broken[1], 0);
}

TEST_F(VectorEditor, TheValueOfADescriptionInBothForms)
{
    struct Case
    {
        const char* value;
        bool accepted;
        double x, y;
    };
    // Comma and semicolon both separate. A blank before the separator is accepted and one after it
    // is not, as the rows -1 ,0 and 1, 2 show. The accepted rows list the scaled vector; in the
    // refused ones x and y are not used.
    const Case cases[] = {
        {"3,4", true, 0.6, 0.8},
        {"3;4", true, 0.6, 0.8},
        {"-1 ,0", true, -1, 0},
        {"+0.5;-0.5", true, Half, -Half},
        {"1e300,1e300", true, Half, Half},
        {"0,0", true, 0, 0},
        // Anything but two finite numbers leaves the editor's vector alone.
        {"", false, 0, 0},
        {"abc", false, 0, 0},
        {"1", false, 0, 0},
        {"1,", false, 0, 0},
        {"1,2,3", false, 0, 0},
        {"1;x", false, 0, 0},
        {"1,2x", false, 0, 0},
        {"nan,1", false, 0, 0},
        {"1;inf", false, 0, 0},
        {"1e999,0", false, 0, 0},
        {"1 2", false, 0, 0},
        // The last number ends at a blank, as the scanner reads it.
        {"1, 2", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        // No accepted row results in (0, -1), so a refused text is recognised by the editor still
        // holding it.
        KVector2DEditor editor(root.get(), KString("v"), 0, -1);
        KXMLItem element(KString("vector2deditor"));
        element.SetAttribute(KString("value"), KString::FromUTF8(c.value));
        editor.LoadFromXml(&element);
        if (c.accepted)
        {
            ExpectVector(editor, c.x, c.y, c.value);
        }
        else
        {
            ExpectVector(editor, 0, -1, c.value);
        }

        // The 7s are markers: a refused text must leave both outputs alone, even when its first
        // number was readable, as in 1;x.
        double x = 7, y = 7;
        EXPECT_EQ(KVectorFromText(KString::FromUTF8(c.value), x, y), c.accepted) << c.value;
        if (!c.accepted)
        {
            EXPECT_TRUE(x == 7 && y == 7) << "untouched by " << c.value;
        }
    }
}

TEST_F(VectorEditor, TheStateKeepsTheDirection)
{
    KVector2DEditor editor(root.get(), KString("v"), -3, 4);
    KXMLItem state(KString("state"));
    ASSERT_TRUE(editor.SaveState(&state));
    // The components are written as short decimals of the scaled vector: (-3, 4) has length 5 and
    // gives -0.6 and 0.8.
    EXPECT_EQ(state.GetAttributeOrDefault(KString("x"), KString()).ToUTF8(), "-0.6");
    EXPECT_EQ(state.GetAttributeOrDefault(KString("y"), KString()).ToUTF8(), "0.8");

    // Starts at the default (1, 0), so the loaded direction cannot be there by chance.
    KVector2DEditor other(root.get(), KString("w"));
    other.LoadState(&state);
    ExpectVector(other, -0.6, 0.8, "loaded");

    // 12 significant digits keep a direction that is not a short decimal.
    KVector2DEditor diagonal(root.get(), KString("d"), 1, 1);
    KXMLItem written(KString("state"));
    diagonal.SaveState(&written);
    KVector2DEditor read(root.get(), KString("r"));
    read.LoadState(&written);
    // Both components were written as the same text, so scaling on load makes them equal again and
    // removes the error of the cut digits.
    ExpectVector(read, Half, Half, "diagonal");
}

TEST_F(VectorEditor, AStateWithoutComponentsTakesTheCurrentOneWithSixDecimals)
{
    KVector2DEditor editor(root.get(), KString("v"), 1, 1);
    KXMLItem empty(KString("state"));
    editor.LoadState(&empty);
    // 0.707107 read back for both and scaled to length 1 again.
    ExpectVector(editor, Half, Half, "both from six decimals");
    // Exact equality is right here, because both components were read from the same six-decimal
    // text.
    EXPECT_EQ(editor.GetX(), editor.GetY());

    // Only x is given, so y falls back to the current 0.8. The pair (0, 0.8) is then scaled to (0,
    // 1).
    KXMLItem onlyX(KString("state"));
    onlyX.SetAttribute(KString("x"), KString("0"));
    KVector2DEditor up(root.get(), KString("u"), 0.6, 0.8);
    up.LoadState(&onlyX);
    ExpectVector(up, 0, 1, "y from the current 0.800000");
}

TEST_F(VectorEditor, AbsurdStatesNeverGiveANonFiniteVector)
{
    struct Case
    {
        const char* x;
        const char* y;
        double ex, ey;
    };
    // The last two columns are the components before scaling. In the row 1e999 and 1, x overflows
    // and counts as absent, so the current 0.6 is paired with the new 1, and after scaling the
    // vector is about (0.514, 0.857).
    const Case cases[] = {
        {"1e308", "1e308", Half, Half},
        {"-1e308", "0", -1, 0},
        // Components that are no finite number count as absent: the current ones (0.6, 0.8) stay.
        {"nan", "nan", 0.6, 0.8},
        {"inf", "-inf", 0.6, 0.8},
        {"1e999", "1", 0.6, 1},
        {"garbage", "", 0.6, 0.8},
        {"nan", "-1", 0.6, -1},
    };
    for (const Case& c : cases)
    {
        KVector2DEditor editor(root.get(), KString("v"), 3, 4);
        KXMLItem state(KString("state"));
        state.SetAttribute(KString("x"), KString::FromUTF8(c.x));
        state.SetAttribute(KString("y"), KString::FromUTF8(c.y));
        editor.LoadState(&state);
        // Normalize works in place, hence the copies of the constant row. Rows that already have
        // length 1 come out unchanged apart from rounding.
        double ex = c.ex, ey = c.ey;
        KVector2DEditor::Normalize(ex, ey);
        ExpectVector(editor, ex, ey, std::string(c.x) + ", " + c.y);
    }
}

TEST_F(VectorEditor, HelpSizeAndSettingsAfterConstruction)
{
    KVector2DEditor editor(root.get(), KString("v"));
    EXPECT_TRUE(editor.HasHelp());
    EXPECT_TRUE(editor.GetTabStopFlag());
    EXPECT_EQ(editor.GetControlType(), KControlTypeControl);
    EXPECT_EQ(editor.GetLayoutRatioX(), 0);
    EXPECT_EQ(editor.GetLayoutRatioY(), 0);
    EXPECT_FALSE(editor.IsYUp()) << "y grows downwards by default";
    int32_t w = 0, h = 0;
    // Width and height are returned through the two references; the zeros only make a missing
    // write visible.
    editor.GetMinimalSize(w, h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 64);

    KXMLItem description(KString("help"));
    editor.GetHelpText(&description);
    EXPECT_EQ(description.GetAttributeOrDefault(KString("controlname"), KString()).ToUTF8(), "Vector editor");
    EXPECT_EQ(description.GetAttributeOrDefault(KString("control"), KString()).ToUTF8(),
              "Vector editor is a simple control used to specify a 2D vector.");
    // An ASSERT, because the next check reads the entry at index 0.
    ASSERT_EQ(description.GetSubItems().Count(), 1);
    EXPECT_EQ(description.GetSubItems()[0]->GetText().ToUTF8(),
              "<control>Click/drag using left mouse button</control> to set the vector direction.");
}

// A drawer over its own bitmap with a fixed style colour 1.
class ColourDrawer : public KDrawerToKBitmap
{
public:
    ColourDrawer(int w, int h, KColor colour) : KDrawerToKBitmap(&target), colour(colour)
    {
        // The ground is opaque black, so blended colours have a defined result and an untouched
        // pixel can be recognised. The clip rectangle includes its last row and column, hence w -
        // 1 and h - 1.
        target.Create(w, h);
        target.Fill(0xFF000000u);
        SetClipRect(KRect{0, 0, w - 1, h - 1});
    }
    KColor GetControlColor(int /*index*/) override { return colour; }
    KBitmap target;
    KColor colour;
};

TEST_F(VectorEditor, PaintDrawsTheLineToTheTruncatedEndPoint)
{
    // Client 0..40 x 0..30: centre (20, 15), radius min(41, 31) / 2 = 15.
    struct Case
    {
        double x, y;
        bool up;
        KPoint end;
    };
    // The end point is the centre plus 15 times the vector. With up set, y is subtracted: (-0.6,
    // 0.8) ends at 15 - 12 = 3 instead of 15 + 12 = 27.
    const Case cases[] = {
        {1, 0, false, {35, 15}},    {0, 1, false, {20, 30}},
        {0, 1, true, {20, 0}},      {-0.6, 0.8, false, {11, 27}},  // 20 - 9, 15 + 12
        {-0.6, 0.8, true, {11, 3}},
    };
    for (const Case& c : cases)
    {
        KVector2DEditor editor(root.get(), KString("v"), c.x, c.y);
        editor.SetYUp(c.up);
        editor.GetClientRect() = KRect{0, 0, 40, 30};
        // The client rectangle includes its edges, so 0..40 by 0..30 needs a bitmap of 41 x 31.
        ColourDrawer painted(41, 31, 0xFFFFFFFFu);
        editor.Paint(&painted);

        // The same figure drawn by hand: dot and circle in alpha ((255 + 1) x 120) >> 8 = 120.
        ColourDrawer reference(41, 31, 0xFFFFFFFFu);
        // Dot, circle and line are drawn in this order because they overlap at the centre and at
        // the rim, where the order of blending affects the result. 120 is 0x78 in the alpha byte;
        // the line keeps the full alpha.
        reference.FillCircle(20, 15, 3, 0x78FFFFFFu, KColorOp::Alphablend);
        reference.Circle(20, 15, 15, 0x78FFFFFFu, KColorOp::Alphablend);
        reference.MoveTo(KPoint{20, 15});
        reference.LineTo(c.end, 0xFFFFFFFFu, KColorOp::Alphablend);
        // ASSERT stops at the first differing pixel; a shifted figure would otherwise report up to
        // 41 * 31 = 1271 of them.
        for (int y = 0; y < 31; ++y)
            for (int x = 0; x < 41; ++x)
                ASSERT_EQ(painted.target.At(x, y), reference.target.At(x, y))
                    << c.x << ", " << c.y << (c.up ? " up" : "") << " at " << x << ", " << y;
    }
}

TEST_F(VectorEditor, AnEmptyClientRectanglePaintsNothing)
{
    KVector2DEditor editor(root.get(), KString("v"), 0, 1);
    // The first rectangle has width 9 - 10 + 1 = 0, the second has height 0 in the same way.
    for (const KRect& client : {KRect{10, 10, 9, 30}, KRect{10, 10, 30, 9}})
    {
        editor.GetClientRect() = client;
        ColourDrawer painted(41, 41, 0xFFFFFFFFu);
        editor.Paint(&painted);
        for (int y = 0; y < 41; ++y)
            for (int x = 0; x < 41; ++x)
                ASSERT_EQ(painted.target.At(x, y), 0xFF000000u) << x << ", " << y;
    }
}

// ---------------------------------------------------------------- in a window

class VectorWindow : public KTestWidgets::Fixture
{
protected:
    // Starts the editor at (1, 0) and counts its notifications. The layout has to run before
    // returning, since Centre reads the position and client rectangle that the pointer calls of
    // the tests are based on.
    KVector2DEditor* Editor(bool up)
    {
        Window(100, 100);
        auto* editor = new KVector2DEditor(TheWindow(), KString("vector"), 1, 0);
        editor->SetYUp(up);
        editor->OnNotify().AddHandler(&notified, &NotifyCounter::OnNotify);
        Relayout();
        return editor;
    }
    // The centre in window coordinates.
    static KPoint Centre(const KVector2DEditor* editor)
    {
        // The client rectangle is relative to the editor, so its position in the window is added.
        // The integer halves must hit the editor's own centre exactly, or the press on the centre
        // would give a direction instead of zero.
        const KRect& c = editor->GetClientRect();
        return KPoint{editor->GetWindowPositionX() + (c.left + c.right) / 2,
                      editor->GetWindowPositionY() + (c.top + c.bottom) / 2};
    }
    NotifyCounter notified;
};

TEST_F(VectorWindow, APressOnTheCentreStoresZeroAndNotifies)
{
    KVector2DEditor* editor = Editor(false);
    const KPoint c = Centre(editor);
    // The pointer has no offset from the centre and thus no direction, so the default (1, 0) is
    // replaced by the zero vector.
    Click(c.x, c.y);
    EXPECT_EQ(editor->GetX(), 0);
    EXPECT_EQ(editor->GetY(), 0);
    EXPECT_EQ(notified.Of(editor), 1) << "notified although the press lies on the centre";
}

TEST_F(VectorWindow, APressAboveTheCentrePointsUpWithTheOrientationFlag)
{
    KVector2DEditor* editor = Editor(true);
    const KPoint c = Centre(editor);
    // Ten pixels up on the screen is an offset of (0, -10); with the flag set the sign of y is
    // turned, which gives (0, 1).
    Click(c.x, c.y - 10);
    EXPECT_DOUBLE_EQ(editor->GetX(), 0);
    EXPECT_DOUBLE_EQ(editor->GetY(), 1);
    EXPECT_EQ(notified.Of(editor), 1);
}

TEST_F(VectorWindow, APressAboveTheCentrePointsToNegativeYWithoutIt)
{
    KVector2DEditor* editor = Editor(false);
    const KPoint c = Centre(editor);
    Click(c.x, c.y - 10);
    EXPECT_DOUBLE_EQ(editor->GetX(), 0);
    // The same press as in the test before, now without the flag: the screen's downward y is kept
    // and the result is -1.
    EXPECT_DOUBLE_EQ(editor->GetY(), -1);
    EXPECT_EQ(notified.Of(editor), 1);
}

TEST_F(VectorWindow, ADragFollowsThePointerAndAMoveAloneDoesNot)
{
    KVector2DEditor* editor = Editor(false);
    const KPoint c = Centre(editor);
    Move(c.x - 10, c.y);
    EXPECT_DOUBLE_EQ(editor->GetX(), 1) << "a move without the button changes nothing";
    EXPECT_EQ(notified.Of(editor), 0);

    // The offset (3, 4) has length 5, so the press alone already sets (0.6, 0.8) without waiting
    // for a move.
    Press(c.x + 3, c.y + 4);
    EXPECT_DOUBLE_EQ(editor->GetX(), 0.6);
    EXPECT_DOUBLE_EQ(editor->GetY(), 0.8);
    Move(c.x - 20, c.y);
    EXPECT_DOUBLE_EQ(editor->GetX(), -1);
    EXPECT_DOUBLE_EQ(editor->GetY(), 0);
    Release();
    Move(c.x, c.y + 20);
    EXPECT_DOUBLE_EQ(editor->GetX(), -1) << "released: moves no longer set it";
    // One notification for the press and one for the move while held; the release and the two
    // moves without the button add none.
    EXPECT_EQ(notified.Of(editor), 2);
}

TEST_F(VectorWindow, AQuickSecondClickStillPointsTheVector)
{
    KVector2DEditor* editor = Editor(false);
    const KPoint c = Centre(editor);
    Click(c.x + 10, c.y);
    Click(c.x + 10, c.y + 1);  // at once and close by: the system makes it a double click
    // The second click is one pixel lower, so its vector, about (0.995, 0.0995), differs from the
    // (1, 0) of the first. If the double click were ignored, the old vector would remain and fail
    // here.
    EXPECT_NEAR(editor->GetX(), 10 / std::hypot(10.0, 1.0), 1e-12);
    EXPECT_NEAR(editor->GetY(), 1 / std::hypot(10.0, 1.0), 1e-12);
}

TEST_F(VectorWindow, TheLoaderMakesItFromADescription)
{
    Window(100, 100);
    Load("<w><vertical><vector2deditor id='v' value='3;4'/></vertical></w>");
    // The cast gives null if the element made some other kind of control, and the ASSERT then
    // stops the test before the pointer is used.
    auto* editor = dynamic_cast<KVector2DEditor*>(Find("v"));
    ASSERT_NE(editor, nullptr);
    EXPECT_DOUBLE_EQ(editor->GetX(), 0.6);
    EXPECT_DOUBLE_EQ(editor->GetY(), 0.8);
    // At least the minimal size of 64 x 64; the layout may give it more.
    EXPECT_GE(editor->GetEffectiveWidth(), 64);
    EXPECT_GE(editor->GetEffectiveHeight(), 64);
}

TEST_F(VectorWindow, HowItLooks)
{
    Window(64, 64);
    // Points right and up on the screen, because y grows downwards by default.
    auto* editor = new KVector2DEditor(TheWindow(), KString("vector"), 3, -4);
    {
        // The exclusive lock covers just the change to the control tree and is released at the
        // closing brace, before the layout runs.
        KControl::TreeLock tree(TheWindow(), KControl::TreeLockExclusive);
        TheWindow()->SetClientControl(editor);
    }
    Relayout();
    KBitmap picture = Picture(editor);
    KTestPictures::Check(picture, "ui/vector", "editor");
}

}  // namespace
