// The signal generator editor in the headless window system: made from a description (defaults,
// the "type" attribute and its error), the mode buttons, pages and conversion, the value controls
// writing the generator, the harmonics count and axis, "Random" with and without Ctrl, the type
// menu with its thumbnails, the windows it owns and the events it forwards, and its window state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "common/KTestAxes.h"
#include "common/KTestModalScript.h"
#include "common/KTestNotifyLog.h"
#include "common/KTestPictures.h"
#include "common/KTestWidgetWindow.h"
#include "common/KTestXML.h"
#include "core/KEvent.h"
#include "core/KException.h"
#include "dsp/KEnvelopeShapes.h"
#include "graphics/KDrawerToKBitmap.h"
#include "io/KXMLItem.h"
#include "presets/KSignalGeneratorEditor.h"
#include "presets/KSignalGeneratorEditorAdvanced.h"
#include "presets/KSignalGeneratorEditorHarmonicsGenerator.h"
#include "presets/KSignalGeneratorViewer.h"
#include "presets/KStepSequencerEditor.h"
#include "ui/controls/KButton.h"
#include "ui/editors/KGraphEditor.h"
#include "ui/lists/KMenu.h"
#include "ui/window/markup/KSTML.h"

namespace
{

using KTestEvents::NotifyLog;

// Records bar events for the tests: how many came and the index carried by the latest one. The
// index starts at -1, which is no bar, so a test can tell "no event yet" from an event for bar 0.
class BarLog : public KEventTarget
{
public:
    void On(KOnBarParams* p)
    {
        ++count;
        item = p->item;
    }
    int count = 0;
    int item = -1;
};

using KTestAxes::Marks;

// Turns what Store writes into one string, so that two generators, or one before and after a step,
// are compared in a single check. A field that Store leaves out is not covered; the tests look at
// the wave table separately.
std::string StoredText(KSignalGenerator& generator)
{
    KXMLItem element(KString("value"));
    generator.Store(element);
    return KTestXML::Dump(element);
}

// Holds two generators. The editor is constructed with source, but source names outer as its edit
// target, so edits land in outer and the tests read their results there.
class SignalGeneratorEditors : public KTestWidgets::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The loader has to know the element's creator before a test loads a description. Running
        // this again for each test adds no second creator, which a test below checks.
        KInstallSignalGeneratorEditorCreator();
        outer = std::make_unique<KSignalGenerator>();
        source = std::make_unique<KSignalGenerator>();
        // A plain pointer without ownership: outer has to stay alive as long as source may be used
        // for an edit. Members are destroyed in reverse order, so source goes first.
        source->editTarget = outer.get();
    }

    // An editor filling a window over the outer generator (the source's edit target).
    KSignalGeneratorEditor* MakeEditor(int32_t width = 520, int32_t height = 360)
    {
        // The last two constructor arguments are the value control kind and the layout flag, both
        // 0 here. The layout runs before the editor is returned, because ClickOn works out its
        // click points from positions and sizes.
        KWindow* window = Window(width, height);
        editor = new KSignalGeneratorEditor(window, KString("editor"), source.get(), 0, 0);
        window->SetClientControl(editor);
        Relayout();
        return editor;
    }

    // The editor the description made in the window.
    KSignalGeneratorEditor* Described()
    {
        // Looks through the window's direct children only and returns the first editor found, or
        // null when the description made none. Tests that load several descriptions in turn must
        // clear the window in between.
        KWindow* window = TheWindow();
        for (int32_t i = 0; i < window->GetChildCount(); ++i)
            if (auto* made = dynamic_cast<KSignalGeneratorEditor*>(window->GetChild(i)))
                return made;
        return nullptr;
    }

    // Clicks the middle of a control, in window coordinates. A failed ASSERT in here leaves this
    // helper only, not the calling test, which then runs on without the click having happened.
    void ClickOn(KControl* control, unsigned modifiers = KTestWidgets::NoModifiers)
    {
        ASSERT_NE(control, nullptr);
        const KPoint at = WindowOrigin(control);
        // The click goes to a place in the window, not to the control itself, so a control on a
        // hidden page could not receive it.
        ASSERT_TRUE(control->IsReallyVisible());
        Click(at.x + control->GetEffectiveWidth() / 2, at.y + control->GetEffectiveHeight() / 2, KTestWidgets::Left,
              modifiers);
    }

    std::unique_ptr<KSignalGenerator> outer;
    std::unique_ptr<KSignalGenerator> source;
    // Set by MakeEditor and null until then. Tests that load a description do not fill it and use
    // Described instead.
    KSignalGeneratorEditor* editor = nullptr;
};

// ---------------------------------------------------------------- descriptions

TEST_F(SignalGeneratorEditors, ADescribedEditorWithoutAttributesEditsItsOwnDefaultGenerator)
{
    Window(520, 360);
    Load("<w><signalgeneratoreditor/></w>");
    KSignalGeneratorEditor* made = Described();
    ASSERT_NE(made, nullptr);
    // With no attributes there is no source to follow, so the target is a generator of the
    // editor's own with the default settings: mode 0 and shape 5.0, which the shape value formats
    // as "Sine".
    KSignalGenerator* target = made->GetTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->mode, 0);
    EXPECT_EQ(target->shape, 5.0);
    EXPECT_EQ(made->GetShapeValue().FormatValue().ToUTF8(), "Sine");
    EXPECT_TRUE(made->GetModeButton(0)->IsSwitched());
    EXPECT_FALSE(made->GetModeButton(1)->IsSwitched());
    EXPECT_TRUE(made->GetPage(0)->IsReallyVisible());
    EXPECT_FALSE(made->GetPage(1)->IsReallyVisible());
    EXPECT_TRUE(made->GetConvertButton()->IsEffectivelyEnabled());
    EXPECT_EQ(made->GetValueControlKind(), 0);
    // The viewer shows what the editor edits.
    EXPECT_EQ(made->GetViewer()->GetShown(), target);
    // Compares addresses, not values: the viewer must point at the phase inside the edited
    // generator, so that it follows later changes without being told.
    EXPECT_EQ(made->GetViewer()->GetPhasePointer(), &target->operations.phase);
}

TEST_F(SignalGeneratorEditors, TheTypeAttributeNamesAStockWaveformInAnyCase)
{
    // The expected shape is the waveform's index, the same number the type menu uses as its
    // command: "Saw" is 12 here and item 12 there. "Exponencial" is spelled as the name is
    // matched, so keep it as it stands.
    const struct
    {
        const char* type;
        double shape;
    } cases[] = {{"Triangle", 1.0}, {"triangle", 1.0}, {"TRIANGLE", 1.0},   {"Saw", 12.0},
                 {"sine", 5.0},     {"Mess", 15.0},    {"Exponencial", 0.0}};
    Window(520, 360);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        // Described returns the first editor it finds, so the one from the round before has to go
        // or it would be checked again.
        TheWindow()->RemoveAllChildren();
        Load(std::string("<w><signalgeneratoreditor type='") + c.type + "'/></w>");
        KSignalGeneratorEditor* made = Described();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetTarget()->shape, c.shape);
        EXPECT_EQ(made->GetShapeValue().GetValue(), c.shape);
    }
}

TEST_F(SignalGeneratorEditors, AnUnknownTypeRaisesItsMessageThroughTheLoader)
{
    Window(520, 360);
    // "Sine " with a trailing blank belongs to the rejected names: case is ignored in the
    // comparison, but blanks are not trimmed.
    for (const char* type : {"Square", "", "Sine "})
    {
        SCOPED_TRACE(type);
        std::unique_ptr<KXMLItem> element =
            KTestXML::ParseXml(std::string("<w><signalgeneratoreditor type='") + type + "'/></w>");
        // The test calls CreateChildren itself, where it can catch the exception, so it also
        // installs the loader itself.
        KControl::KXmlLoader::Install();
        try
        {
            KControl::KXmlLoader::CreateChildren(TheWindow(), element.get(), false);
            // Reached only if the load did not throw. Without this line such a load would pass the
            // test unnoticed.
            ADD_FAILURE() << "no exception";
        }
        catch (const KException& e)
        {
            EXPECT_EQ(e.message, KString("Invalid caption type identifier to parse (") + KString(type) + KString(")."));
        }
    }
}

TEST_F(SignalGeneratorEditors, InstallingTheCreatorTwiceKeepsOneCreator)
{
    // SetUp has installed the creator already, so this count includes it and the call below is the
    // repeated one.
    const int32_t before = KControl::KXmlLoader::GetCreatorCount();
    KInstallSignalGeneratorEditorCreator();
    EXPECT_EQ(KControl::KXmlLoader::GetCreatorCount(), before);
}

// ---------------------------------------------------------------- the construction rules

TEST_F(SignalGeneratorEditors, TheEditedCopyFollowsTheSourcesTargetAndCopyFlag)
{
    KWindow* window = Window(520, 360);
    // Another generator as the source's target: that one is edited.
    auto* a = new KSignalGeneratorEditor(window, KString("a"), source.get(), 0, 0);
    // An edit target on the source comes first: the editor then works on that very object, not on
    // a copy.
    EXPECT_EQ(a->GetTarget(), outer.get());
    // No target, copy on edit: the editor's own copy, taken from the source.
    KSignalGenerator copied;
    copied.shape = 3.25;
    copied.copyOnEdit = 1;
    auto* b = new KSignalGeneratorEditor(window, KString("b"), &copied, 0, 0);
    // The address differs while the shape of 3.25 is the same, so the editor holds a copy and its
    // edits do not reach the source.
    EXPECT_NE(b->GetTarget(), &copied);
    EXPECT_EQ(b->GetTarget()->shape, 3.25);
    // No target, no copy: the editor's own default.
    KSignalGenerator plain;
    plain.shape = 3.25;
    auto* c = new KSignalGeneratorEditor(window, KString("c"), &plain, 0, 0);
    // The source's 3.25 is ignored here. 5.0 is the default shape, which shows that nothing was
    // taken over.
    EXPECT_EQ(c->GetTarget()->shape, 5.0);
    // Takes the editors out of the window while the local generators they were given still exist.
    // Leaving this to the teardown would come after both have gone out of scope.
    window->RemoveAllChildren();
}

TEST_F(SignalGeneratorEditors, TheLayoutFlagFollowsTheValueControlKind)
{
    // The cases pin down one rule: a negative flag gives 0, a positive one gives 1, and 0 leaves
    // the choice to the kind, which is 1 for kind 2 and 0 for kind 1. So {2, 5} ends as 1 and {0,
    // -3} as 0.
    const struct
    {
        int32_t kind, flag, expected;
    } cases[] = {{2, 0, 1}, {2, 5, 1}, {2, -1, 0}, {0, -3, 0}, {0, 1, 1}, {1, 0, 0}};
    KWindow* window = Window(520, 360);
    for (const auto& c : cases)
    {
        auto* made = new KSignalGeneratorEditor(window, KString("e"), source.get(), c.kind, c.flag);
        EXPECT_EQ(made->GetLayoutFlag(), c.expected) << c.kind << " " << c.flag;
        EXPECT_NE(Find(made, "Shape"), nullptr);
        EXPECT_NE(Find(made, "Smoothness"), nullptr);
        window->RemoveAllChildren();
    }
}

// ---------------------------------------------------------------- values, modes and harmonics

TEST_F(SignalGeneratorEditors, AValueControlsChangeWritesAllFourValuesAndRecomputes)
{
    MakeEditor();
    NotifyLog changes, notifies;
    editor->changeEvent.AddHandler(&changes, &NotifyLog::On);
    editor->OnNotify().AddHandler(&notifies, &NotifyLog::On);
    editor->GetShapeValue().SetValue(12.0);
    // Only the shape control posts a notification below, yet this smoothness must arrive in the
    // generator too, because the handler writes all the values and not just the sender's.
    editor->GetSmoothnessValue().SetValue(0.25);
    KControl* shape = Find(editor, "Shape");
    ASSERT_NE(shape, nullptr);
    shape->PostNotify();
    Pump();
    EXPECT_EQ(outer->shape, 12.0);
    EXPECT_EQ(outer->smoothness, 0.25);
    EXPECT_EQ(outer->envelopeDepth, 0.0);
    // One notification gives one change event and one notify of the editor, not one for each value
    // written. The sender is the control that was changed, not the editor.
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(changes.sender, shape);
    EXPECT_EQ(notifies.count, 1);
    // The table is the one of those settings.
    KSignalGenerator reference;
    // A fresh generator with the same settings computes the expected table. Both go through the
    // same calculation, so the samples are compared exactly, without a tolerance.
    reference.shape = 12.0;
    reference.smoothness = 0.25;
    reference.ComputeWaveTable();
    for (int i = 0; i <= KSignalGenerator::WaveTableSize; i += 97)
        ASSERT_EQ(outer->outputTable[i], reference.outputTable[i]) << i;
}

TEST_F(SignalGeneratorEditors, TheWheelOverTheShapeTrackerMovesTheGeneratorsShape)
{
    MakeEditor();
    KControl* shape = Find(editor, "Shape");
    ASSERT_NE(shape, nullptr);
    const KPoint at = WindowOrigin(shape);
    Click(at.x + shape->GetEffectiveWidth() / 2, at.y + shape->GetEffectiveHeight() / 2);
    // Read after the click, since the click itself may move the tracker. The comparison below then
    // measures the wheel alone.
    const double clicked = outer->shape;
    Wheel(at.x + shape->GetEffectiveWidth() / 2, at.y + shape->GetEffectiveHeight() / 2, 120);
    EXPECT_NE(outer->shape, clicked);
    // The generator and the editor's value must agree after the wheel; a value moved without being
    // written through would fail here.
    EXPECT_EQ(outer->shape, editor->GetShapeValue().GetValue());
}

TEST_F(SignalGeneratorEditors, TheModeButtonsSwitchModeAndPage)
{
    MakeEditor();
    NotifyLog notifies;
    editor->OnNotify().AddHandler(&notifies, &NotifyLog::On);
    ClickOn(editor->GetModeButton(1));
    EXPECT_EQ(outer->mode, 1);
    EXPECT_TRUE(editor->GetModeButton(1)->IsSwitched());
    EXPECT_FALSE(editor->GetModeButton(0)->IsSwitched());
    EXPECT_TRUE(editor->GetPage(1)->IsReallyVisible());
    EXPECT_FALSE(editor->GetPage(0)->IsReallyVisible());
    // Converting leads from the waveform mode to harmonics, so the button is disabled once the
    // harmonics mode is on and enabled again on the way back.
    EXPECT_FALSE(editor->GetConvertButton()->IsEffectivelyEnabled());
    EXPECT_GE(notifies.count, 1);
    ClickOn(editor->GetModeButton(0));
    EXPECT_EQ(outer->mode, 0);
    EXPECT_TRUE(editor->GetPage(0)->IsReallyVisible());
    EXPECT_TRUE(editor->GetConvertButton()->IsEffectivelyEnabled());
}

TEST_F(SignalGeneratorEditors, ConvertGivesHarmonicsWithTheFormerCountOnTheShownPage)
{
    // A count other than the default, so that the checks below show it was kept by the conversion
    // and not merely reset.
    outer->harmonics.count = 12;
    outer->shape = 1.0;  // "Triangle"
    outer->ComputeWaveTable();
    MakeEditor();
    ClickOn(editor->GetConvertButton());
    EXPECT_EQ(outer->mode, 1);
    EXPECT_EQ(outer->harmonics.count, 12);
    EXPECT_EQ(editor->GetMagnitudesGraph().GetBarCount(), 12);
    EXPECT_EQ(editor->GetPhasesGraph().GetBarCount(), 12);
    EXPECT_TRUE(editor->GetPage(1)->IsReallyVisible());
    EXPECT_FALSE(editor->GetPage(0)->IsReallyVisible());
    EXPECT_FALSE(editor->GetConvertButton()->IsEffectivelyEnabled());
    EXPECT_TRUE(editor->GetModeButton(1)->IsSwitched());
    // A triangle is odd harmonics only: the second is (near) silent, the third is not.
    EXPECT_GT(outer->harmonics.magnitudes[2], 0.05f);
    // The array counts from 0, so index 1 is the second harmonic and index 2 the third. For a
    // triangle of amplitude 1 the third is 8 / pi^2 / 9, about 0.09, which clears the bound of
    // 0.05, while the even ones vanish.
    EXPECT_LT(outer->harmonics.magnitudes[1], 0.01f);
}

TEST_F(SignalGeneratorEditors, ACountChangeRebuildsTheSharedHarmonicAxis)
{
    MakeEditor();
    // The axis has one mark more than there are harmonics, because it also marks 0. So 33 marks
    // stand for 32 harmonics, and a count of 4 gives five marks.
    EXPECT_EQ(editor->GetHarmonicAxis().GetMarks().Count(), 33);
    ClickOn(editor->GetModeButton(1));
    editor->GetCountValue().SetValue(4);
    KControl* count = Find(editor, "Count");
    ASSERT_NE(count, nullptr);
    count->PostNotify();
    Pump();
    EXPECT_EQ(outer->harmonics.count, 4);
    // Each mark is written as label@position, with the position being the label divided by the
    // count: 1 of 4 lies at 0.25 and 4 of 4 at the end, 1.
    EXPECT_EQ(Marks(editor->GetHarmonicAxis()), "0@0 1@0.25 2@0.5 3@0.75 4@1");
    EXPECT_EQ(editor->GetMagnitudesGraph().GetBarCount(), 4);
}

TEST_F(SignalGeneratorEditors, AHarmonicBarEditRecomputesAndIsForwardedWithItsIndex)
{
    // Set before the editor is made, so that it opens in the harmonics mode without a click on the
    // mode button.
    outer->mode = 1;
    outer->ComputeWaveTable();
    MakeEditor();
    BarLog magnitudes, phases;
    editor->magnitudeEvent.AddHandler(&magnitudes, &BarLog::On);
    editor->phaseEvent.AddHandler(&phases, &BarLog::On);
    // The magnitudes are written straight into the generator, because the bar event carries only
    // an index. The editor's handler has to recompute the table from the arrays as it finds them.
    outer->harmonics.magnitudes[0] = 0.0f;
    outer->harmonics.magnitudes[1] = 1.0f;  // the second harmonic alone
    KOnBarParams record;
    record.item = 1;
    editor->GetMagnitudesGraph().OnBar().Post(record);
    Pump();
    EXPECT_EQ(magnitudes.count, 1);
    EXPECT_EQ(magnitudes.item, 1);
    EXPECT_EQ(phases.count, 0);
    // Two cycles of a sine now: the value a quarter in equals the one at three quarters... of half.
    EXPECT_NEAR(outer->GetValue(0.125), outer->GetValue(0.625), 1e-4);
    // The second harmonic repeats every 0.5, so 0.625 is one full period after 0.125. And 0.125 is
    // a quarter of that period, where a sine has its peak. The absolute value leaves the sign of
    // the peak open.
    EXPECT_NEAR(std::abs(outer->GetValue(0.125)), 1.0, 1e-3);
    record.item = 3;
    // A phase event must reach the phase listener with its own index, 3, unchanged.
    editor->GetPhasesGraph().OnBar().Post(record);
    Pump();
    EXPECT_EQ(phases.count, 1);
    EXPECT_EQ(phases.item, 3);
}

TEST_F(SignalGeneratorEditors, RandomWithCtrlMovesEachGeneratorValueByAtMostATenth)
{
    outer->mode = 1;
    outer->ComputeWaveTable();
    MakeEditor();
    NotifyLog randomized;
    editor->randomizeEvent.AddHandler(&randomized, &NotifyLog::On);
    KControl* random = Find(editor, "Randomize");
    // The former values are read anew in each round, because the limit of a tenth holds for one
    // click. Over five clicks a value may drift by up to 0.5.
    for (int round = 0; round < 5; ++round)
    {
        double before[KSignalGenerator::HarmonicsValueCount];
        for (int i = 0; i < KSignalGenerator::HarmonicsValueCount; ++i)
            before[i] = outer->harmonics.GeneratorValue(i);
        const uint64_t seed = outer->harmonics.seed;
        ClickOn(random, KTestWidgets::Ctrl);
        // The 1e-12 allows for rounding in the subtraction when a value moved by the full tenth.
        for (int i = 0; i < KSignalGenerator::HarmonicsValueCount; ++i)
            EXPECT_LE(std::abs(outer->harmonics.GeneratorValue(i) - before[i]), 0.1 + 1e-12) << i;
        // With Ctrl the present settings are only nudged. A changed seed would mean a new draw,
        // which is what the plain click in the next test does.
        EXPECT_EQ(outer->harmonics.seed, seed);
    }
    EXPECT_EQ(randomized.count, 5);
}

TEST_F(SignalGeneratorEditors, APlainRandomDrawsNewSettingsAndRebuildsTheTable)
{
    outer->mode = 1;
    outer->ComputeWaveTable();
    MakeEditor();
    const uint64_t seed = outer->harmonics.seed;
    ClickOn(Find(editor, "Randomize"));
    EXPECT_NE(outer->harmonics.seed, seed);
    // The table is the one of the new harmonics.
    auto reference = std::make_unique<KSignalGenerator>();
    // Assign takes over whatever was drawn, so the test needs no knowledge of the random values.
    // Recomputing from them shows that the editor did not leave the old table in place.
    reference->Assign(*outer);
    reference->ComputeWaveTable();
    for (int i = 0; i <= KSignalGenerator::WaveTableSize; i += 101)
        ASSERT_EQ(outer->outputTable[i], reference->outputTable[i]) << i;
}

// ---------------------------------------------------------------- the type menu

TEST_F(SignalGeneratorEditors, ARightClickOnTheViewerOpensTheTypeMenu)
{
    MakeEditor();
    KSignalGeneratorViewer* viewer = editor->GetViewer();
    const KPoint at = WindowOrigin(viewer);
    Click(at.x + 20, at.y + 20, KTestWidgets::Right);
    KMenu* menu = editor->GetTypeMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetId(), KString("SignalTypeMenu"));
    EXPECT_EQ(menu->GetColumnCount(), 2);
    // Sixteen waveforms, two disabled items and two commands. The waveforms come first, so for
    // them the item index, the command and the shape are one and the same number.
    ASSERT_EQ(menu->GetItemCount(), 20);
    for (int32_t k = 0; k < 16; ++k)
    {
        KMenuItem* item = menu->GetItem(k);
        EXPECT_EQ(item->GetCommand(), k);
        EXPECT_TRUE(item->IsEnabled());
        KBitmap* thumbnail = editor->GetThumbnail(k);
        ASSERT_NE(thumbnail, nullptr);
        EXPECT_EQ(thumbnail->GetWidth(), 54);
        EXPECT_EQ(thumbnail->GetHeight(), 25);
    }
    EXPECT_FALSE(menu->GetItem(16)->IsEnabled());
    EXPECT_FALSE(menu->GetItem(17)->IsEnabled());
    // Commands 100 and 101 lie outside the waveform range of 0 to 15, so they cannot be mistaken
    // for a shape.
    EXPECT_EQ(menu->GetItem(18)->GetCommand(), 100);
    EXPECT_EQ(menu->GetItem(19)->GetCommand(), 101);
    // A second menu replaces the first (which goes).
    editor->ShowTypeMenu();
    EXPECT_NE(editor->GetTypeMenu(), nullptr);
    EXPECT_EQ(editor->GetTypeMenu()->GetItemCount(), 20);
}

TEST_F(SignalGeneratorEditors, ChoosingSawSetsTheShapeToExactlyTwelve)
{
    // Starts between two whole numbers, so a choice that only shifted the shape, or kept its
    // fraction, would not end at exactly 12.0.
    outer->shape = 3.7;
    MakeEditor();
    editor->Actualise();
    NotifyLog notifies;
    editor->OnNotify().AddHandler(&notifies, &NotifyLog::On);
    editor->ShowTypeMenu();
    Pump();
    KMenu* menu = editor->GetTypeMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->GetItem(12)->GetContent().GetText().ToUTF8().find("Saw") != std::string::npos ||
                  KEnvelopeShapes::GetWaveformName(12) == KString("Saw"),
              true);
    // Selecting only makes the item the current one; choosing it is what applies the waveform. The
    // index 12 is also the item's command.
    menu->SelectItem(12, false);
    menu->ChooseCurrentItem();
    Pump();
    EXPECT_EQ(outer->shape, 12.0);
    EXPECT_EQ(editor->GetShapeValue().GetValue(), 12.0);
    EXPECT_GE(notifies.count, 1);
    KSignalGenerator reference;
    reference.shape = 12.0;
    reference.ComputeWaveTable();
    EXPECT_EQ(outer->outputTable[123], reference.outputTable[123]);
}

TEST_F(SignalGeneratorEditors, ThePresetItemsAndNegativeIdsLeaveTheGeneratorAlone)
{
    outer->shape = 3.7;
    MakeEditor();
    const std::string before = StoredText(*outer);
    // None of these ids is a waveform. The whole stored text is compared each time, so a change to
    // any stored setting shows up, not only one to the shape.
    for (int32_t id : {100, 101, -1, 250})
    {
        editor->ApplyTypeMenuItem(id);
        Pump();
        EXPECT_EQ(StoredText(*outer), before) << id;
    }
}

TEST_F(SignalGeneratorEditors, AThumbnailsColumnsRunFromRowTwelveByTheStockSample)
{
    // This test makes no editor and reads the stock waveforms directly, so it builds them itself
    // first.
    KEnvelopeShapes::Build();
    // Half transparent, so the way the column is blended shows in the pixels. An opaque colour
    // could hide a wrong drawing operation.
    const KColor column = 0x80FF8040u;
    const KColor curve = 0xFF2040C0u;
    for (int32_t k : {1, 5, 11, 12})
    {
        SCOPED_TRACE(k);
        KBitmap drawn;
        KSignalGeneratorEditor::DrawThumbnail(drawn, k, column, curve);
        KBitmap reference(54, 25);
        reference.Fill(0);
        KDrawerToKBitmap drawer(&reference);
        const float* stock = KEnvelopeShapes::GetWaveform(k);
        for (int32_t x = 0; x < 54; ++x)
        {
            // Spreads the 54 columns over 8192 samples, rounding down. Column 1 reads sample 151
            // and the last one, 53, reads 8040, so the index stays below 8192.
            const int32_t index = (x * 8192) / 54;
            const double v = stock[index];
            // Row 12 is the middle of the 25 rows. Rounding goes towards zero, so both signs are
            // treated alike: 1 ends at row 0, -1 at row 24, and 0.99 and -0.99 at rows 1 and 23.
            const int32_t end = 12 - int32_t(std::trunc(12.0 * v));
            // Both ends are part of the rectangle, so a sample of 0 still draws one pixel on row
            // 12. The minimum and maximum keep the rectangle upright when a negative sample puts
            // the end below the middle.
            drawer.FillRectangle(KRect{x, std::min(12, end), x, std::max(12, end)}, column, KColorOp::Overlay);
        }
        // The curve through the unrounded points, afterwards.
        for (int32_t x = 0; x < 54; ++x)
        {
            // Takes the same samples as the columns but keeps the fraction in y. Using the rounded
            // end instead would give a stepped line and different pixels.
            const KPointF point{double(x), 12.0 - 12.0 * double(stock[(x * 8192) / 54])};
            if (x == 0)
                drawer.MoveToF(point);
            else
                drawer.LineToF(point, curve, KColorOp::Alphablend);
        }
        ASSERT_EQ(drawn.GetWidth(), 54);
        ASSERT_EQ(drawn.GetHeight(), 25);
        for (int32_t y = 0; y < 25; ++y)
            for (int32_t x = 0; x < 54; ++x)
                ASSERT_EQ(drawn.At(x, y), reference.At(x, y)) << x << ", " << y;
    }
}

TEST_F(SignalGeneratorEditors, ThumbnailsShowTheReviewedPicture)
{
    MakeEditor();
    // Six thumbnails over a dark ground, two rows of three with a 2-pixel gap.
    const int32_t kinds[] = {0, 1, 5, 11, 12, 14};
    // A cell of 56 by 27 is a thumbnail of 54 by 25 with a border of one pixel, so two neighbours
    // stand two pixels apart. The sheet is 168 by 54.
    KBitmap sheet(3 * 56, 2 * 27);
    sheet.Fill(0xFF202020u);
    KDrawerToKBitmap drawer(&sheet);
    for (int32_t i = 0; i < 6; ++i)
    {
        KBitmap* thumbnail = editor->GetThumbnail(kinds[i]);
        ASSERT_NE(thumbnail, nullptr);
        // Item 4, for example, falls in column 1 of row 1 and starts at (57, 28). The order of the
        // kinds decides the cells, so reordering them changes the picture that is checked.
        const int32_t x = (i % 3) * 56 + 1, y = (i / 3) * 27 + 1;
        drawer.BitBlt(KRect{x, y, x + 53, y + 24}, thumbnail, 0, 0, 255, KColorOp::Alphablend);
    }
    KTestPictures::Check(sheet, "ui/signalgenerator", "thumbnails");
}

TEST_F(SignalGeneratorEditors, ThumbnailsAreDrawnOnceAndKept)
{
    MakeEditor();
    KBitmap* first = editor->GetThumbnail(3);
    ASSERT_NE(first, nullptr);
    // The same pointer again means the bitmap was kept and not drawn a second time.
    EXPECT_EQ(editor->GetThumbnail(3), first);
    // Valid kinds run from 0 to 15. One below and one above both give null instead of reading past
    // the waveforms.
    EXPECT_EQ(editor->GetThumbnail(-1), nullptr);
    EXPECT_EQ(editor->GetThumbnail(16), nullptr);
}

// ---------------------------------------------------------------- windows and forwarded events

TEST_F(SignalGeneratorEditors, TheAdvancedWindowsChangeCopiesTheFourValuesAndIsForwarded)
{
    MakeEditor();
    NotifyLog advanced;
    BarLog levels, phases;
    editor->advancedEvent.AddHandler(&advanced, &NotifyLog::On);
    editor->shapeHarmonicLevelEvent.AddHandler(&levels, &BarLog::On);
    editor->shapeHarmonicPhaseEvent.AddHandler(&phases, &BarLog::On);
    ClickOn(Find(editor, "Advanced"));
    KSignalGeneratorEditorAdvanced* window = editor->GetAdvancedWindow();
    ASSERT_NE(window, nullptr);
    // Something changed the shape behind the values' back: the window's change puts it back.
    outer->shape = 9.0;
    window->PostNotify();
    Pump();
    EXPECT_EQ(advanced.count, 1);
    // The editor's shape value still holds the default 5.0, and the window's change writes the
    // editor's values into the generator, over the 9.0. Code that sets the generator directly must
    // therefore bring the editor up to date as well.
    EXPECT_EQ(outer->shape, 5.0);
    // The window numbers its items in pairs, 2k for the level and 2k + 1 for the phase. So 4 and 5
    // both belong to k = 2, and the editor sends each to its own event with k as the index.
    KOnBarParams record;
    record.item = 5;  // the phase of k = 2
    window->itemEvent.Post(record);
    record.item = 4;  // the level of k = 2
    window->itemEvent.Post(record);
    Pump();
    EXPECT_EQ(phases.count, 1);
    EXPECT_EQ(phases.item, 2);
    EXPECT_EQ(levels.count, 1);
    EXPECT_EQ(levels.item, 2);
    // A second one replaces the first.
    editor->OpenAdvanced();
    EXPECT_NE(editor->GetAdvancedWindow(), nullptr);
    editor->GetAdvancedWindow()->PostNotify();
    Pump();
    // One more than before: the replacement window is connected too, and its change is counted
    // once.
    EXPECT_EQ(advanced.count, 2);
}

TEST_F(SignalGeneratorEditors, TheHarmonicsWindowIsOwnedOnceAndItsChangesAreForwarded)
{
    outer->mode = 1;
    outer->ComputeWaveTable();
    MakeEditor();
    NotifyLog randomized;
    editor->randomizeEvent.AddHandler(&randomized, &NotifyLog::On);
    ClickOn(Find(editor, "Generator"));
    ASSERT_NE(editor->GetHarmonicsWindow(), nullptr);
    editor->OpenHarmonicsGenerator();
    // Fetched after the second opening, because a pointer taken before it might be to a window
    // that was since replaced.
    KSignalGeneratorEditorHarmonicsGenerator* window = editor->GetHarmonicsWindow();
    ASSERT_NE(window, nullptr);
    // Counts from here, so that events raised by the openings do not matter. Exactly one more is
    // expected below; a handler connected once per opening would give two.
    const int before = randomized.count;
    window->PostNotify();
    Pump();
    EXPECT_EQ(randomized.count, before + 1);
}

TEST_F(SignalGeneratorEditors, TheStepSequencerWindowEditsTheGeneratorsSteps)
{
    MakeEditor();
    NotifyLog notifies;
    editor->OnNotify().AddHandler(&notifies, &NotifyLog::On);
    Find(editor, "StepDepth");
    KControl* trackers = Find(editor, "Trackers");
    ASSERT_NE(trackers, nullptr);
    // The step row's "edit" is the second one.
    KControl* edits[2] = {};
    int found = 0;
    for (int32_t i = 0; i < trackers->GetChildCount() && found < 2; ++i)
        if (trackers->GetChild(i)->GetId() == KString("edit"))
            edits[found++] = trackers->GetChild(i);
    ASSERT_EQ(found, 2);
    ClickOn(edits[1]);
    KStepSequencerEditor* window = editor->GetStepSequencerWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetId(), KString("StepSequencerEditor"));
    // The window works on the very generator the editor edits, so its changes need no copying
    // back.
    EXPECT_EQ(window->GetGenerator(), outer.get());
    const int before = notifies.count;
    window->PostNotify();
    Pump();
    EXPECT_GT(notifies.count, before);
    editor->OpenStepSequencer();
    EXPECT_NE(editor->GetStepSequencerWindow(), nullptr);
}

// The custom shape's "Edit": the modal envelope editor over the generator's envelope.
class SignalGeneratorEnvelopeEdits : public SignalGeneratorEditors
{
protected:
    void SetUp() override
    {
        SignalGeneratorEditors::SetUp();
        // Before the windows: a window keeps the procedure it was made with.
        script = std::make_unique<KTestModal::Script>(system, headless);
        MakeEditor();
        // The anchor is the window the editor sits in, so this can come only after MakeEditor,
        // although the script itself has to exist before it.
        script->SetAnchor(TheWindow());
        Advance(KWindows::QuietMilliseconds + 1);
    }
    void TearDown() override
    {
        // The script was given the fixture's window system, so it goes before the base class takes
        // that down.
        script.reset();
        SignalGeneratorEditors::TearDown();
    }
    // Searches the control and everything below it, depth first, for a button whose modal value is
    // the wanted result. Returns null if there is none. Going by the result makes the tests
    // independent of the button's text and place.
    static KButton* ButtonOfResult(KControl* from, int32_t result)
    {
        if (auto* button = dynamic_cast<KButton*>(from); button != nullptr && button->GetModalValue() == result)
            return button;
        for (int32_t i = 0; i < from->GetChildCount(); ++i)
            if (KButton* found = ButtonOfResult(from->GetChild(i), result))
                return found;
        return nullptr;
    }
    // Runs "Edit" with one step inside the dialog, then a click on its button of the result.
    void RunEdit(int32_t result, std::function<void(KControl* dialog)> inside)
    {
        KControl* custom = Find(editor, "EnvelopeDepth");
        ASSERT_NE(custom, nullptr);
        // Looked up at every use and not stored, since the dialog does not exist yet when the
        // script is started and may be gone by a later step.
        const auto dialog = [this]() { return TheWindow()->GetTopmostOwnedWindow(); };
        script->Start(
            {[this, dialog, inside] {
                 // Runs while the dialog is up. The id and caption are copied as text here, so
                 // that the tests can check them after the dialog has closed.
                 opened = dialog();
                 if (opened != nullptr)
                 {
                     openedId = opened->GetId().ToUTF8();
                     openedCaption = opened->GetCaption().ToUTF8();
                     inside(opened);
                 }
             },
             [this, dialog, result] {
                 KControl* window = dialog();
                 KButton* button = window != nullptr ? ButtonOfResult(window, result) : nullptr;
                 // Without a matching button nothing is clicked and the dialog stays open; closing
                 // it is then left to the function passed after the steps.
                 if (button == nullptr)
                     return;
                 // The mouse works in screen coordinates while the button's position is relative
                 // to the dialog, hence the conversion. Three pixels in from the corner is inside
                 // the button.
                 const KWin::Point at =
                     headless->ClientToScreen(system->GetHandle(window), KWin::Point{button->GetWindowPositionX() + 3,
                                                                                     button->GetWindowPositionY() + 3});
                 headless->MouseMove(at);
                 headless->MouseButton(KTestWidgets::Left, true);
                 headless->MouseButton(KTestWidgets::Left, false);
             }},
            [this, dialog] {
                // Asks a dialog that is still up to close, so that the blocked edit call can
                // return instead of hanging the test.
                if (KControl* window = dialog())
                    headless->PostMessage(system->GetHandle(window), KWin::WM_CLOSE, 0, 0);
            },
            [dialog] { return dialog() != nullptr; });
        // Does not return until the dialog is closed, so the script has to be started before this
        // call; its steps run from inside it.
        editor->EditEnvelope();
        script->Stop();
        Pump();
        Advance(KWindows::QuietMilliseconds + 1);
    }

    std::unique_ptr<KTestModal::Script> script;
    // Set by the first step of RunEdit. After the edit, use the copied id and caption instead,
    // since the dialog has been closed by then.
    KControl* opened = nullptr;
    std::string openedId, openedCaption;
};

TEST_F(SignalGeneratorEnvelopeEdits, OkKeepsTheEditedEnvelopeAndTheTableFollowsIt)
{
    outer->envelopeDepth = 1.0;
    outer->ComputeWaveTable();
    // The depth was changed after SetUp had made the editor. The editor writes its own values on a
    // change, so it is brought up to date first, or an old depth could replace the new one.
    editor->Actualise();
    RunEdit(1, [this](KControl*) {
        // An edit while the window is open: the middle points flattened.
        for (int i = 0; i < outer->envelope.Count(); ++i)
            outer->envelope.Point(i).y = 0.5;
    });
    EXPECT_EQ(openedId, "signalenvelopeeditor");
    EXPECT_EQ(openedCaption, "Edit signal shape");
    auto reference = std::make_unique<KSignalGenerator>();
    // The step inside the dialog changed only the points and computed nothing. A match with a
    // table computed afresh therefore shows that the editor rebuilt its own after OK.
    reference->Assign(*outer);
    reference->ComputeWaveTable();
    for (int i = 0; i <= KSignalGenerator::WaveTableSize; i += 211)
        ASSERT_EQ(outer->outputTable[i], reference->outputTable[i]) << i;
    EXPECT_EQ(outer->envelope.Point(0).y, 0.5);
}

TEST_F(SignalGeneratorEnvelopeEdits, CancelPutsTheEnvelopeBackAndTheTableWithIt)
{
    outer->envelopeDepth = 1.0;
    outer->ComputeWaveTable();
    editor->Actualise();
    const std::string before = StoredText(*outer);
    // One sample of the table before the edit. The stored text does not show whether the table was
    // rebuilt, so this is checked apart from it.
    const float sample = outer->outputTable[1500];
    // Result 2 is the Cancel button, 1 in the test above is OK. The points are changed in the live
    // generator, so cancelling has to undo an edit that was already made, not merely drop a copy.
    RunEdit(2, [this](KControl*) {
        for (int i = 0; i < outer->envelope.Count(); ++i)
            outer->envelope.Point(i).y = 0.5;
    });
    EXPECT_EQ(openedId, "signalenvelopeeditor");
    EXPECT_EQ(StoredText(*outer), before);
    EXPECT_EQ(outer->outputTable[1500], sample);
}

// ---------------------------------------------------------------- state and help

TEST_F(SignalGeneratorEditors, SaveStateWritesTheGeneratorUnderValue)
{
    outer->shape = 7.5;
    outer->smoothness = 0.5;
    MakeEditor();
    KXMLItem state(KString("state"));
    EXPECT_TRUE(editor->SaveState(&state));
    KXMLItem* value = state.FindSubItem(KString("value"));
    ASSERT_NE(value, nullptr);
    // Has the same element name as the saved one, because the name is part of the dumped text that
    // is compared.
    KXMLItem expected(KString("value"));
    outer->Store(expected);
    EXPECT_EQ(KTestXML::Dump(*value), KTestXML::Dump(expected));
}

TEST_F(SignalGeneratorEditors, LoadStateWithoutValueGivesTheDefaultLoadedGenerator)
{
    outer->shape = 7.5;
    outer->envelopeDepth = 0.5;
    outer->mode = 1;
    MakeEditor();
    KXMLItem state(KString("state"));
    editor->LoadState(&state);
    // The yardstick is a generator that has loaded an empty element, not one that was merely
    // constructed, so the test holds even where loading sets a field differently from the
    // constructor.
    KSignalGenerator defaults;
    KXMLItem empty(KString("value"));
    defaults.LoadFromXml(empty);
    EXPECT_EQ(StoredText(*outer), StoredText(defaults));
    EXPECT_EQ(outer->mode, 0);
    EXPECT_EQ(editor->GetShapeValue().GetValue(), outer->shape);
    EXPECT_TRUE(editor->GetPage(0)->IsReallyVisible());
}

TEST_F(SignalGeneratorEditors, AStateRoundTripsAndADamagedOneKeepsTheGenerator)
{
    outer->shape = 2.5;
    outer->stepSequencer = 0.75;
    MakeEditor();
    KXMLItem state(KString("state"));
    editor->SaveState(&state);
    // Moves the shape away from the saved 2.5, since otherwise a load that did nothing would pass.
    outer->shape = 9.0;
    editor->LoadState(&state);
    EXPECT_EQ(outer->shape, 2.5);
    EXPECT_EQ(outer->stepSequencer, 0.75);
    EXPECT_EQ(editor->GetShapeValue().GetValue(), 2.5);
    EXPECT_EQ(editor->GetStepDepthValue().GetValue(), 0.75);
    // Loaded once, the state reads back the same.
    KXMLItem again(KString("state"));
    editor->SaveState(&again);
    const std::string saved = StoredText(*outer);
    editor->LoadState(&again);
    EXPECT_EQ(StoredText(*outer), saved);

    // Harmonics data too short for its count: the load fails and nothing changes.
    std::unique_ptr<KXMLItem> damaged =
        KTestXML::ParseXml("<state><value Mode='Harmonics'><Harmonics Count='8'><Magnitudes>00</Magnitudes>"
                           "</Harmonics></value></state>");
    editor->LoadState(damaged.get());
    // The damaged state also names the harmonics mode, so an unchanged text shows that the mode
    // was not taken over before the failure: a load counts as a whole or not at all. The failure
    // does not leave LoadState as an exception either.
    EXPECT_EQ(StoredText(*outer), saved);
}

TEST_F(SignalGeneratorEditors, TheHelpPageNamesTheEditorAndTheRandomHelpIsValidMarkup)
{
    MakeEditor();
    KXMLItem help(KString("help"));
    editor->GetHelpText(&help);
    EXPECT_TRUE(editor->HasHelp());
    const std::string text = KTestXML::Dump(help);
    EXPECT_NE(text.find("Signal-generator editor"), std::string::npos);
    EXPECT_NE(text.find("inexhaustible number of resulting shapes"), std::string::npos);
    const std::string random = Find(editor, "Randomize")->GetHelp().ToUTF8();
    EXPECT_NE(random.find("<control>Ctrl</control>"), std::string::npos);
    // The text as first written closes with an unknown tag; the mark-up reads it all the same.
    KSTML document;
    EXPECT_NO_THROW(document.SetText(KString("Hold <control>Ctrl</ctrl> to slightly modify existing settings.")));
    // Not throwing is not enough, as the text could have been dropped silently. The document must
    // have content as well.
    EXPECT_FALSE(document.children.empty());
}

}  // namespace
