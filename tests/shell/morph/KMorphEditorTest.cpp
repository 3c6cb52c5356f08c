// The A/B/C/D morph over the real equalizer, from the editor's "Morph" command: the handle dragged
// by posted mouse input to D sets every parameter to slot D's value, the centre gives the plain
// bilinear mix; accepted on C with Yes E becomes current and C keeps its settings, with No C stays
// current with the morphed settings; a cancel brings the settings back; the start position, the
// cursors and the handle's painted place.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestModalScript.h"
#include "common/KTestProductEditor.h"
#include "common/KTestXML.h"
#include "equalizer/KEqualizerAudioEffectPlugin.h"
#include "graphics/KBitmap.h"
#include "graphics/KDrawerToKBitmap.h"
#include "shell/KKelvaneAudioEffectPluginABCDEditor.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/controls/KSelector.h"
#include "ui/controls/KWindow.h"

namespace
{

using Morph = KKelvaneAudioEffectPlugin::ABCDEditor;

// The gains of the eight bands: continuous parameters each slot sets apart.
std::vector<int32_t> BandGains(KKelvaneAudioEffectPlugin& host)
{
    auto* eq = dynamic_cast<KEqualizerAudioEffectPlugin*>(host.GetEffect());
    std::vector<int32_t> indices;
    if (eq == nullptr)
        return indices;
    for (int32_t band = 0; band < KEqualizerBandCount; ++band)
        indices.push_back(eq->processorPlugin.bandAdapter.GetFirstIndex() + band * KBandParameters::FieldCount + 2);
    return indices;
}

double Mix(double a, double b, double c, double d, double x, double y)
{
    return ((1 - y) * a + y * c) * (1 - x) + x * ((1 - y) * b + y * d);
}

// What the test's runner does with the window while it is open.
std::function<int32_t(Morph&)> drive;
int32_t RunDriven(Morph& window, KControl*) { return drive ? drive(window) : 2; }

int questionsAsked = 0;
bool answerYes = false;
std::string lastQuestion;
bool Answer(const KString& text, KControl*, int32_t, const KString&)
{
    ++questionsAsked;
    lastQuestion = text.ToUTF8();
    return answerYes;
}

class MorphEditor : public KTestProductEditor::Fixture
{
protected:
    void SetUp() override
    {
        KTestProductEditor::Fixture::SetUp();
        previousRunner_ = KKelvaneAudioEffectPlugin::SetMorphEditorRunner(&RunDriven);
        questionsAsked = 0;
        answerYes = false;
        drive = nullptr;
    }
    void TearDown() override
    {
        drive = nullptr;
        KKelvaneAudioEffectPlugin::SetMorphEditorRunner(previousRunner_);
        KSetQuestionHandler(previousQuestion_);
        KTestProductEditor::Fixture::TearDown();
    }

    // An editor whose slots A to D hold band gains of their own; then slot `current` is current.
    KKelvaneAudioEffectPlugin& Prepare(int32_t current)
    {
        KKelvaneAudioEffectPlugin& host = Open();
        previousQuestion_ = KSetQuestionHandler(&Answer);
        gains = BandGains(host);
        EXPECT_EQ(gains.size(), size_t(KEqualizerBandCount));
        for (int32_t slot = 0; slot < 4; ++slot)
        {
            host.settingsSlots.SetRequested(slot);
            host.OnChangePreset();
            for (size_t g = 0; g < gains.size(); ++g)
                host.SetParameter(gains[g], 0.1 + 0.2 * slot + 0.01 * double(g), false);
            for (size_t g = 0; g < gains.size(); ++g)
                corner[slot].push_back(host.GetParameter(gains[g]));
        }
        host.settingsSlots.SetRequested(current);
        host.OnChangePreset();
        EXPECT_EQ(host.settingsSlots.GetCurrent(), current);
        return host;
    }
    void PressMorph(KKelvaneAudioEffectPlugin& host)
    {
        auto* button = dynamic_cast<KButton*>(Find(host, "Morph"));
        ASSERT_NE(button, nullptr);
        button->Clicked(0, 0);
        Pump();
    }
    // The handle's centre on the screen, from the window's field.
    KPoint HandleCentre(Morph& window)
    {
        const Morph::Geometry g(window.GetField()->GetClientRect());
        return g.HandleCentre(window.GetX(), window.GetY());
    }
    std::vector<double> Gains(KKelvaneAudioEffectPlugin& host)
    {
        std::vector<double> values;
        for (int32_t index : gains)
            values.push_back(host.GetParameter(index));
        return values;
    }

    std::vector<int32_t> gains;
    std::vector<double> corner[4];
    KKelvaneAudioEffectPlugin::MorphEditorRunner previousRunner_ = nullptr;
    KQuestionHandler previousQuestion_ = nullptr;
};

TEST_F(MorphEditor, TheHandleStartsAtTheCurrentSlotsCorner)
{
    const struct
    {
        int32_t slot;
        double x, y;
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}, {5, 0.5, 0.5}};
    KKelvaneAudioEffectPlugin& host = Open();
    for (const auto& c : cases)
    {
        host.settingsSlots.SetRequested(c.slot);
        host.OnChangePreset();
        Morph window(Root(host), &host);
        EXPECT_EQ(window.GetId().ToUTF8(), "ABCDEditor");
        EXPECT_EQ(window.GetCaption().ToUTF8(), "ABCD morphing");
        EXPECT_DOUBLE_EQ(window.GetX(), c.x) << c.slot;
        EXPECT_DOUBLE_EQ(window.GetY(), c.y) << c.slot;
        EXPECT_NE(window.GetOkButton(), nullptr);
        EXPECT_NE(window.GetCancelButton(), nullptr);
    }
}

TEST_F(MorphEditor, DraggingTheHandleToDGivesSlotDsValuesAndTheCentreTheMean)
{
    KKelvaneAudioEffectPlugin& host = Prepare(5);
    std::vector<double> atD, atCentre;
    bool draggingCursor = false, handleCursor = false;
    drive = [&](Morph& window) {
        window.Show(Root(host));
        Pump();
        KControl* field = window.GetField();
        const KPoint start = HandleCentre(window);
        handleCursor = field->GetCursor(start.x, start.y, nullptr) == Morph::CursorOverHandle;
        Press(field, start.x, start.y);
        draggingCursor = field->GetCursor(start.x, start.y, nullptr) == Morph::CursorDragging;
        // A press that does not move leaves the handle where it is.
        EXPECT_DOUBLE_EQ(window.GetX(), 0.5);
        Move(field, field->GetEffectiveWidth() + 40, field->GetEffectiveHeight() + 40);
        EXPECT_DOUBLE_EQ(window.GetX(), 1.0);
        EXPECT_DOUBLE_EQ(window.GetY(), 1.0);
        atD = Gains(host);
        Release();
        EXPECT_FALSE(window.IsDragging());
        // A click beside the handle jumps there.
        const Morph::Geometry g(field->GetClientRect());
        const int32_t cx = g.left + (g.right - g.left + 1) / 2, cy = g.top + (g.bottom - g.top + 1) / 2;
        Click(field, cx, cy);
        EXPECT_DOUBLE_EQ(window.GetX(), 0.5);
        EXPECT_DOUBLE_EQ(window.GetY(), 0.5);
        atCentre = Gains(host);
        window.Close(1);
        Pump();
        return 1;
    };
    PressMorph(host);
    EXPECT_TRUE(handleCursor);
    EXPECT_TRUE(draggingCursor);
    ASSERT_EQ(atD.size(), gains.size());
    for (size_t g = 0; g < gains.size(); ++g)
    {
        EXPECT_NEAR(atD[g], corner[3][g], 1e-5) << g;
        const double mean = Mix(corner[0][g], corner[1][g], corner[2][g], corner[3][g], 0.5, 0.5);
        EXPECT_NEAR(atCentre[g], mean, 1e-5) << g;
    }
    // Accepted on a slot outside A to D: nothing is asked, the morphed state stays.
    EXPECT_EQ(questionsAsked, 0);
    EXPECT_EQ(host.settingsSlots.GetCurrent(), 5);
    EXPECT_NEAR(host.GetParameter(gains[0]), atCentre[0], 1e-9);
}

TEST_F(MorphEditor, EveryPointMixesTheFourCornersBilinearly)
{
    KKelvaneAudioEffectPlugin& host = Prepare(6);
    Morph window(Root(host), &host);
    const double points[][2] = {{0, 0}, {1, 0}, {0, 1}, {0.25, 0.75}, {0.9, 0.1}};
    for (const auto& p : points)
    {
        window.MoveTo(p[0], p[1]);
        for (size_t g = 0; g < gains.size(); ++g)
            EXPECT_NEAR(host.GetParameter(gains[g]),
                        Mix(corner[0][g], corner[1][g], corner[2][g], corner[3][g], p[0], p[1]), 1e-5)
                << p[0] << ", " << p[1];
    }
    window.Restore();
}

TEST_F(MorphEditor, AcceptedOnCWithYesMakesECurrentAndCKeepsItsSettings)
{
    KKelvaneAudioEffectPlugin& host = Prepare(2);
    const auto before = std::make_unique<KXMLItem>(KString("settings"));
    host.StoreSlotSettings(*before, true);
    answerYes = true;
    drive = [&](Morph& window) {
        window.MoveTo(0.5, 0.5);
        return 1;
    };
    PressMorph(host);
    EXPECT_EQ(questionsAsked, 1);
    EXPECT_NE(lastQuestion.find("Preset C is currently selected"), std::string::npos);
    EXPECT_NE(lastQuestion.find("preseved?"), std::string::npos);
    EXPECT_EQ(host.settingsSlots.GetCurrent(), 4);
    EXPECT_EQ(host.settingsSlots.GetRequested(), 4);
    EXPECT_EQ(host.slotSelector->GetSelectedIndex(), 4);
    EXPECT_TRUE(KTestXML::SameTree(host.settingsSlots.GetSlot(2), *before));
    const double mean = Mix(corner[0][0], corner[1][0], corner[2][0], corner[3][0], 0.5, 0.5);
    EXPECT_NEAR(host.GetParameter(gains[0]), mean, 1e-5);
    // Going back to C brings its own settings.
    host.settingsSlots.SetRequested(2);
    host.OnChangePreset();
    EXPECT_NEAR(host.GetParameter(gains[0]), corner[2][0], 1e-9);
}

TEST_F(MorphEditor, AcceptedOnCWithNoKeepsCCurrentWithTheMorphedSettings)
{
    KKelvaneAudioEffectPlugin& host = Prepare(2);
    drive = [&](Morph& window) {
        window.MoveTo(0.5, 0.5);
        return 1;
    };
    PressMorph(host);
    EXPECT_EQ(questionsAsked, 1);
    EXPECT_EQ(host.settingsSlots.GetCurrent(), 2);
    const double mean = Mix(corner[0][0], corner[1][0], corner[2][0], corner[3][0], 0.5, 0.5);
    EXPECT_NEAR(host.GetParameter(gains[0]), mean, 1e-5);
}

TEST_F(MorphEditor, ACancelBringsTheSettingsFromBeforeBack)
{
    KKelvaneAudioEffectPlugin& host = Prepare(1);
    const std::vector<double> before = Gains(host);
    drive = [&](Morph& window) {
        window.MoveTo(0.2, 0.9);
        EXPECT_GT(std::fabs(host.GetParameter(gains[0]) - before[0]), 1e-3);
        return 2;
    };
    PressMorph(host);
    EXPECT_EQ(questionsAsked, 0);
    EXPECT_EQ(host.settingsSlots.GetCurrent(), 1);
    const std::vector<double> after = Gains(host);
    for (size_t g = 0; g < gains.size(); ++g)
        EXPECT_NEAR(after[g], before[g], 1e-9) << g;
}

TEST_F(MorphEditor, TheHandleIsPaintedWhereThePositionPutsIt)
{
    KKelvaneAudioEffectPlugin& host = Prepare(7);
    Morph window(Root(host), &host);
    window.Show(Root(host));
    Pump();
    EXPECT_EQ(window.GetSizeX(), Morph::Width);
    EXPECT_EQ(window.GetSizeY(), Morph::Height);
    KControl* field = window.GetField();
    const Morph::Geometry g(field->GetClientRect());
    const KPoint fieldOrigin{field->GetWindowPositionX(), field->GetWindowPositionY()};
    // The handle's dot covers its centre pixel; a spot the handle has left shows the field again.
    auto pixelAt = [&](const KPoint& p) {
        KBitmap picture;
        EXPECT_TRUE(System()->CopyWindowBitmap(&window, picture));
        return picture.At(fieldOrigin.x + p.x, fieldOrigin.y + p.y);
    };
    window.MoveTo(0.25, 0.25);
    Pump();
    const KPoint first = g.HandleCentre(0.25, 0.25);
    EXPECT_EQ(first.x, g.left + int32_t((g.right - g.left + 1) * 0.25));
    const KPoint second = g.HandleCentre(0.75, 0.6);
    const KColor firstWithHandle = pixelAt(first);
    const KColor secondWithout = pixelAt(second);
    window.MoveTo(0.75, 0.6);
    Pump();
    EXPECT_NE(pixelAt(first), firstWithHandle);
    EXPECT_NE(pixelAt(second), secondWithout);
    window.Restore();
    window.Close(2);
    Pump();
}

TEST_F(MorphEditor, TheColoursScaleTheStyleOpacities)
{
    // 255 -> (255 x 5 + 5) / 16 = 80; 128 -> 40; and for the handle 255 -> 60, 0 -> 0.
    EXPECT_EQ(Morph::LineColor(0xFF123456u), 0x50123456u);
    EXPECT_EQ(Morph::LineColor(0x80123456u), 0x28123456u);
    EXPECT_EQ(Morph::HandleColor(0xFFABCDEFu), 0x3CABCDEFu);
    EXPECT_EQ(Morph::HandleColor(0x00ABCDEFu), 0x00ABCDEFu);
}

// ---------------------------------------------------------------- the modal run

// "Morph" runs the window in its own modal loop; the steps post input as a user would.
class MorphModal : public MorphEditor
{
protected:
    void SetUp() override
    {
        MorphEditor::SetUp();
        KKelvaneAudioEffectPlugin::SetMorphEditorRunner(nullptr);
    }
    using Step = std::function<void(Morph&)>;
    // Runs the "Morph" command and the steps inside the window's loop, each after the input of the one
    // before; when they run dry a window still open is closed, so a broken run cannot hang.
    void RunModal(KKelvaneAudioEffectPlugin& host, const std::vector<Step>& steps)
    {
        KTestModal::Script script(System(), Headless());
        // The steps' messages go to a window made after the script.
        KWindow anchor(nullptr, KString("anchor"), KString(), 1);
        script.SetAnchor(&anchor);
        std::vector<std::function<void()>> wrapped;
        for (const Step& step : steps)
            wrapped.emplace_back([step] {
                if (Morph* window = KTestModal::ShownRoot<Morph>())
                    step(*window);
                else
                    ADD_FAILURE() << "the morph window is not open";
            });
        script.Start(
            std::move(wrapped),
            [this] {
                if (Morph* window = KTestModal::ShownRoot<Morph>())
                {
                    ADD_FAILURE() << "the morph window was still open";
                    Headless()->PostMessage(System()->GetHandle(window), KWin::WM_CLOSE, 0, 0);
                }
            },
            [] {
                Morph* window = KTestModal::ShownRoot<Morph>();
                return window != nullptr && window->GetLaidOutFlag();
            });
        // The command itself: a click on "Morph" would wait behind the steps' messages.
        host.OnPresetMorph(nullptr);
        script.Stop();
        EXPECT_EQ(script.StepsRun(), steps.size());
        EXPECT_EQ(KTestModal::ShownRoot<Morph>(), nullptr);
    }
    // Input at a control's own coordinates, queued for the loop.
    void PointerTo(KControl* control, int32_t x, int32_t y) { Headless()->MouseMove(ScreenPoint(control, x, y)); }
    void Button(bool down) { Headless()->MouseButton(0, down); }
    void ClickButton(KControl* control)
    {
        ASSERT_NE(control, nullptr);
        PointerTo(control, control->GetEffectiveWidth() / 2, control->GetEffectiveHeight() / 2);
        Button(true);
        Button(false);
    }
    // The handle grabbed where it is painted, dragged beyond the field's bottom right corner and
    // let go there.
    std::vector<Step> DragToD(bool& opened, double& startX, double& startY)
    {
        return {
            [&, this](Morph& window) {
                opened = window.GetSizeX() == Morph::Width && window.GetSizeY() == Morph::Height;
                startX = window.GetX();
                startY = window.GetY();
                const KPoint at = HandleCentre(window);
                PointerTo(window.GetField(), at.x, at.y);
                Button(true);
            },
            [this](Morph& window) {
                EXPECT_TRUE(window.IsDragging());
                KControl* field = window.GetField();
                PointerTo(field, field->GetEffectiveWidth() + 30, field->GetEffectiveHeight() + 30);
            },
            [this](Morph& window) {
                EXPECT_DOUBLE_EQ(window.GetX(), 1.0);
                EXPECT_DOUBLE_EQ(window.GetY(), 1.0);
                Button(false);
            },
        };
    }
};

TEST_F(MorphModal, TheHandleDraggedToDAndOKKeepSlotDsValues)
{
    KKelvaneAudioEffectPlugin& host = Prepare(5);
    bool opened = false;
    double startX = -1, startY = -1;
    std::vector<Step> steps = DragToD(opened, startX, startY);
    steps.push_back([this](Morph& window) {
        EXPECT_FALSE(window.IsDragging());
        ClickButton(window.GetOkButton());
    });
    RunModal(host, steps);
    EXPECT_TRUE(opened);
    EXPECT_DOUBLE_EQ(startX, 0.5);
    EXPECT_DOUBLE_EQ(startY, 0.5);
    // F is no corner: nothing is asked and F stays current with D's values.
    EXPECT_EQ(questionsAsked, 0);
    EXPECT_EQ(host.settingsSlots.GetCurrent(), 5);
    const std::vector<double> after = Gains(host);
    for (size_t g = 0; g < gains.size(); ++g)
        EXPECT_NEAR(after[g], corner[3][g], 1e-5) << g;
}

TEST_F(MorphModal, CancelAfterADragBringsTheSettingsBack)
{
    KKelvaneAudioEffectPlugin& host = Prepare(1);
    const std::vector<double> before = Gains(host);
    bool opened = false;
    double startX = -1, startY = -1;
    std::vector<double> dragged;
    std::vector<Step> steps = DragToD(opened, startX, startY);
    steps.push_back([&, this](Morph& window) {
        dragged = Gains(host);
        ClickButton(window.GetCancelButton());
    });
    RunModal(host, steps);
    EXPECT_TRUE(opened);
    // B's corner, top right.
    EXPECT_DOUBLE_EQ(startX, 1.0);
    EXPECT_DOUBLE_EQ(startY, 0.0);
    ASSERT_EQ(dragged.size(), gains.size());
    EXPECT_NEAR(dragged[0], corner[3][0], 1e-5);
    EXPECT_EQ(questionsAsked, 0);
    EXPECT_EQ(host.settingsSlots.GetCurrent(), 1);
    const std::vector<double> after = Gains(host);
    for (size_t g = 0; g < gains.size(); ++g)
        EXPECT_NEAR(after[g], before[g], 1e-9) << g;
}

// ---------------------------------------------------------------- the field's picture

// A drawer over a plain bitmap with the style colours the test chooses and no font, so the
// field's shapes can be compared pixel by pixel (the corner letters are left to the text layer).
class StyleColourDrawer : public KDrawerToKBitmap
{
public:
    StyleColourDrawer(KBitmap* target, KColor colour7, KColor colour1)
        : KDrawerToKBitmap(target), colour7_(colour7), colour1_(colour1)
    {
    }
    KColor GetControlColor(int index) override { return index == 7 ? colour7_ : index == 1 ? colour1_ : 0xFF000000u; }
    KFont* GetStdFont(int) override { return nullptr; }

private:
    KColor colour7_, colour1_;
};

TEST_F(MorphEditor, TheFieldPaintsLinesCircleCornersAndHandleWhereTheGeometrySaysInTheScaledColours)
{
    KKelvaneAudioEffectPlugin& host = Prepare(7);
    Morph window(Root(host), &host);
    window.Show(Root(host));
    Pump();
    KControl* field = window.GetField();
    const KRect c = field->GetClientRect();
    ASSERT_GT(c.Width(), 2 * (Morph::Inset + Morph::HandleRadius));
    const int32_t width = field->GetEffectiveWidth(), height = field->GetEffectiveHeight();
    const KColor background = 0xFF204060u;
    // Style colour 7 at opacity 0xC0 and 1 opaque: lines at (192 x 5 + 5) / 16 = 60, the handle
    // at (255 x 60 + 60) / 256 = 60 as well, but in another colour.
    const KColor colour7 = 0xC0E0C0A0u, colour1 = 0xFF30F080u;
    const KColor line = 0x3CE0C0A0u, handle = 0x3C30F080u;
    auto plain = [&](KBitmap& bitmap) {
        KDrawerToKBitmap::CreateBitmap(&bitmap, width, height);
        KDrawerToKBitmap fill(&bitmap);
        fill.FillRectangle(KRect{0, 0, width - 1, height - 1}, background, KColorOp::Copy);
    };
    const double positions[][2] = {{0, 0}, {1, 1}, {0.3, 0.7}, {0.5, 0.5}};
    for (const auto& p : positions)
    {
        SCOPED_TRACE(testing::Message() << p[0] << ", " << p[1]);
        window.MoveTo(p[0], p[1]);
        KBitmap painted, expected;
        plain(painted);
        plain(expected);
        StyleColourDrawer drawer(&painted, colour7, colour1);
        field->Paint(&drawer);

        // The reference: the client rectangle's diagonals and centre lines, the circle at the
        // centre, the corner squares, then the handle at L + (R - L + 1) x, T + (B - T + 1) y of
        // the field inset by 8.
        KDrawerToKBitmap ref(&expected);
        auto segment = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
            ref.MoveTo(KPoint{x1, y1});
            ref.LineTo(KPoint{x2, y2}, line, KColorOp::Alphablend);
        };
        const int32_t cx = (c.left + c.right) / 2, cy = (c.top + c.bottom) / 2;
        segment(c.left, c.top, c.right, c.bottom);
        segment(c.right, c.top, c.left, c.bottom);
        segment(cx, c.top, cx, c.bottom);
        segment(c.left, cy, c.right, cy);
        ref.Circle(cx, cy, 3, line, KColorOp::Alphablend);
        for (const KPoint corner : {KPoint{c.left, c.top}, KPoint{c.right - 15, c.top}, KPoint{c.left, c.bottom - 15},
                                    KPoint{c.right - 15, c.bottom - 15}})
            ref.Rectangle(KRect{corner.x, corner.y, corner.x + 15, corner.y + 15}, line, KColorOp::Alphablend);
        const int32_t l = c.left + 8, t = c.top + 8, r = c.right - 8, b = c.bottom - 8;
        const int32_t hx = l + int32_t((r - l + 1) * p[0]), hy = t + int32_t((b - t + 1) * p[1]);
        ref.Circle(hx, hy, 8, handle, KColorOp::Alphablend);
        ref.FillCircle(hx, hy, 8, handle, KColorOp::Alphablend);
        ref.FillCircle(hx, hy, 2, handle, KColorOp::Alphablend);

        int32_t differing = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (painted.At(x, y) != expected.At(x, y) && differing++ < 5)
                    ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << painted.At(x, y)
                                  << " instead of " << expected.At(x, y);
        EXPECT_EQ(differing, 0);
        // Something was drawn at all: the handle's centre is no longer the background.
        EXPECT_NE(painted.At(hx, hy), background);
    }
    window.Restore();
    window.Close(2);
    Pump();
}

TEST_F(MorphEditor, TheWindowOpensAtItsOwnSizeAgainAfterItWasClosed)
{
    // Its few controls would need far less; the state a closed window left must not shrink it.
    KKelvaneAudioEffectPlugin& host = Prepare(7);
    for (int run = 0; run < 2; ++run)
    {
        Morph window(Root(host), &host);
        window.Show(Root(host));
        Pump();
        EXPECT_EQ(window.GetSizeX(), Morph::Width) << run;
        EXPECT_EQ(window.GetSizeY(), Morph::Height) << run;
        window.Restore();
        window.Close(2);
        Pump();
    }
}

}  // namespace
