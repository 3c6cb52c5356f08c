// The signal generator's special parameters on the editor side: every change event of the
// generator editor reaches the host as the automation of exactly the adapter's fields it names; a
// host change only posts the editor's refresh, which runs on the user-interface thread, once per
// burst; nothing is bound or refreshed without a window manager, and a refresh still queued when
// its adapter or editor went does nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/KTestObjectParameters.h"
#include "common/KTestWidgetWindow.h"
#include "plugin/KObjectParameters.h"
#include "presets/KSignalGeneratorEditor.h"
#include "presets/KSignalGeneratorParameterEditors.h"
#include "presets/KStepSequencerEditor.h"
#include "ui/editors/KGraphEditor.h"
#include "ui/editors/KObjectParameterEditors.h"

namespace
{
using KTestObjectParameters::LockedEffect;
using KTestObjectParameters::RecordingRegistry;

// Counts its refreshes by the thread they ran on.
class WatchedGeneratorEditor : public KSignalGeneratorEditor
{
public:
    using KSignalGeneratorEditor::KSignalGeneratorEditor;
    void Actualise() override
    {
        if (std::this_thread::get_id() == owner)
            ++actualised;
        else
            ++foreign;
        KSignalGeneratorEditor::Actualise();
    }
    std::thread::id owner = std::this_thread::get_id();
    std::atomic<int> actualised{0};
    std::atomic<int> foreign{0};
};

// Counts the invalidations the control base reports; the window layer is not told.
class CountingServices : public KControlServices
{
public:
    void Invalidate(KControl* control, const KRect& /*rect*/) override { ++invalidations[control]; }
    std::map<const KControl*, int> invalidations;
};

// The adapters' positions in the registry, in the factory's order.
enum Adapter : int32_t
{
    Generator = 0,
    Steps = 1,
    StepShapes = 2,
    Transformations = 3,
    ShapeHarmonics = 4,
    Harmonics = 5,
};

class GeneratorParameterEditors : public KTestWidgets::Fixture
{
protected:
    void SetUp() override
    {
        KTestWidgets::Fixture::SetUp();
        previous = KGetSpecialParameterEditors();
        previousFurther = KGetFurtherObjectParameterEditors();
        KSetSpecialParameterEditors(&objectSide);
        KSetFurtherObjectParameterEditors(&generatorSide);
    }
    void TearDown() override
    {
        registry.ClearAutomationAdapters();
        KSetFurtherObjectParameterEditors(previousFurther);
        KSetSpecialParameterEditors(previous);
        KTestWidgets::Fixture::TearDown();
    }

    // A generator editor over the generator (through a source linked to it), filling a window,
    // and the six adapters of a generator with harmonics over the same generator.
    void Make(bool attach = true)
    {
        link.editTarget = &generator;
        KWindow* window = Window(420, 300);
        editor = new WatchedGeneratorEditor(window, KString("generator"), &link, 0, 0);
        window->SetClientControl(editor);
        Relayout();
        ASSERT_EQ(editor->GetTarget(), &generator);
        ASSERT_EQ(KTestObjectParameters::MakeAdapters(registry, effect, info, editorSlot,
                                                      {KSpecialParameterInfo::SignalGeneratorWithHarmonics, &generator,
                                                       editor, "Generator", "Osc", "Generator"}),
                  6);
        if (attach)
            for (int32_t i = 0; i < registry.GetAdapterCount(); ++i)
                registry.GetAdapter(i)->AttachEditor();
    }
    int32_t First(Adapter a) { return registry.GetAdapter(a)->GetFirstIndex(); }
    std::vector<int32_t> Range(Adapter a, int32_t from, int32_t to)
    {
        std::vector<int32_t> indices;
        for (int32_t i = from; i < to; ++i)
            indices.push_back(First(a) + i);
        return indices;
    }
    static int32_t Differences(const KBitmap& a, const KBitmap& b) { return KTestObjectParameters::Differences(a, b); }
    static KOnBarParams Item(int32_t item)
    {
        KOnBarParams record;
        record.item = item;
        return record;
    }

    KObjectParameterEditors objectSide;
    KSignalGeneratorParameterEditors generatorSide;
    KSpecialParameterEditors* previous = nullptr;
    KSpecialParameterEditors* previousFurther = nullptr;
    KSignalGenerator generator;
    KSignalGenerator link;
    LockedEffect effect;
    RecordingRegistry registry;
    KSpecialParameterInfo info;
    KObject* editorSlot = nullptr;
    WatchedGeneratorEditor* editor = nullptr;
};
}  // namespace

TEST_F(GeneratorParameterEditors, EveryEditorEventSendsTheFieldsItNames)
{
    Make();
    struct Case
    {
        const char* what;
        std::function<void()> fire;
        std::vector<int32_t> expected;
    };
    const std::vector<Case> cases = {
        {"value controls", [&] { editor->changeEvent.Fire(KOnNotifyParams{}); }, Range(Generator, 0, 4)},
        {"step 5's value", [&] { editor->stepValueEvent.Fire(Item(5)); }, {First(Steps) + 5}},
        {"step 31's value", [&] { editor->stepValueEvent.Fire(Item(31)); }, {First(Steps) + 31}},
        // A step's shape goes with a change just before it, so that a host records it even unchanged.
        {"step 7's shape",
         [&] { editor->stepTypeEvent.Fire(Item(7)); },
         {First(StepShapes) + 7, First(StepShapes) + 7}},
        {"advanced window", [&] { editor->advancedEvent.Fire(KOnNotifyParams{}); }, Range(Transformations, 0, 4)},
        {"viewer's phase", [&] { editor->viewerEvent.Fire(KOnNotifyParams{}); }, {First(Transformations)}},
        {"shape harmonic 3's level",
         [&] { editor->shapeHarmonicLevelEvent.Fire(Item(3)); },
         {First(ShapeHarmonics) + 6}},
        {"shape harmonic 3's phase",
         [&] { editor->shapeHarmonicPhaseEvent.Fire(Item(3)); },
         {First(ShapeHarmonics) + 7}},
        {"shape harmonic 6's phase",
         [&] { editor->shapeHarmonicPhaseEvent.Fire(Item(6)); },
         {First(ShapeHarmonics) + 13}},
        {"harmonics generator", [&] { editor->randomizeEvent.Fire(KOnNotifyParams{}); }, Range(Harmonics, 0, 10)},
        {"harmonic 4's level", [&] { editor->magnitudeEvent.Fire(Item(4)); }, {First(Harmonics) + 18}},
        {"harmonic 4's phase", [&] { editor->phaseEvent.Fire(Item(4)); }, {First(Harmonics) + 19}},
        {"harmonic 63's phase", [&] { editor->phaseEvent.Fire(Item(63)); }, {First(Harmonics) + 137}},
        // No parameter covers the custom shape's envelope.
        {"envelope window", [&] { editor->envelopeEvent.Fire(KOnNotifyParams{}); }, {}},
        // Items outside the arrays send nothing.
        {"step -1", [&] { editor->stepValueEvent.Fire(Item(-1)); }, {}},
        {"step 32", [&] { editor->stepValueEvent.Fire(Item(32)); }, {}},
        {"step shape 32", [&] { editor->stepTypeEvent.Fire(Item(32)); }, {}},
        {"shape harmonic 7", [&] { editor->shapeHarmonicLevelEvent.Fire(Item(7)); }, {}},
        {"harmonic 64", [&] { editor->magnitudeEvent.Fire(Item(64)); }, {}},
    };
    for (const Case& c : cases)
    {
        registry.sent.clear();
        c.fire();
        EXPECT_EQ(registry.Indices(), c.expected) << c.what;
    }
}

TEST_F(GeneratorParameterEditors, SentValuesAreTheAdaptersReadings)
{
    Make();
    generator.stepValues[5] = 0.5f;
    generator.stepShapes[7] = 12;
    registry.sent.clear();
    editor->stepValueEvent.Fire(Item(5));
    editor->stepTypeEvent.Fire(Item(7));
    ASSERT_EQ(registry.sent.size(), 3u);
    EXPECT_DOUBLE_EQ(registry.sent[0].second, 0.75);
    const double shape = 12.0 / 37.0;
    EXPECT_DOUBLE_EQ(registry.sent[1].second, shape - 1e-10);
    EXPECT_DOUBLE_EQ(registry.sent[2].second, shape);
}

TEST_F(GeneratorParameterEditors, AttachingAgainBindsOnce)
{
    Make();
    for (int32_t i = 0; i < registry.GetAdapterCount(); ++i)
        registry.GetAdapter(i)->AttachEditor();
    registry.sent.clear();
    editor->changeEvent.Fire(KOnNotifyParams{});
    editor->stepValueEvent.Fire(Item(2));
    editor->viewerEvent.Fire(KOnNotifyParams{});
    EXPECT_EQ(registry.Indices(),
              (std::vector<int32_t>{First(Generator), First(Generator) + 1, First(Generator) + 2, First(Generator) + 3,
                                    First(Steps) + 2, First(Transformations)}));
}

TEST_F(GeneratorParameterEditors, NothingIsBoundWithoutAWindowManagerOrAnEditor)
{
    Make(false);
    KWindows* manager = KGetWindows();
    KSetWindows(nullptr);
    for (int32_t i = 0; i < registry.GetAdapterCount(); ++i)
    {
        registry.GetAdapter(i)->AttachEditor();
        registry.GetAdapter(i)->UpdateEditor();
    }
    KSetWindows(manager);
    Pump();
    editor->changeEvent.Fire(KOnNotifyParams{});
    editor->stepValueEvent.Fire(Item(1));
    EXPECT_TRUE(registry.sent.empty());
    EXPECT_EQ(editor->actualised.load(), 0);

    // An empty slot binds nothing either.
    editorSlot = nullptr;
    for (int32_t i = 0; i < registry.GetAdapterCount(); ++i)
        registry.GetAdapter(i)->AttachEditor();
    editorSlot = editor;
    editor->changeEvent.Fire(KOnNotifyParams{});
    EXPECT_TRUE(registry.sent.empty());
}

TEST_F(GeneratorParameterEditors, AHostChangeOnItsThreadOnlyPostsTheRefresh)
{
    Make();
    Pump();
    editor->actualised = 0;
    std::thread host([&] {
        registry.GetAdapter(Generator)->SetValue(0, 0.5, false);
        registry.GetAdapter(Transformations)->SetValue(1, 0.25, false);
        registry.GetAdapter(ShapeHarmonics)->SetValue(2, 1.0, false);
        // The plug-in hands its queued editor updates over; here on the host's thread.
        registry.UpdateEditorParameters();
    });
    host.join();
    // The values are in the generator; the editor was not touched.
    EXPECT_DOUBLE_EQ(generator.shape, 7.5);
    EXPECT_DOUBLE_EQ(generator.operations.skew, -0.5);
    EXPECT_EQ(editor->actualised.load(), 0);
    EXPECT_EQ(editor->foreign.load(), 0);

    // The user-interface thread refreshes: once per adapter whose refresh was queued.
    Pump();
    EXPECT_EQ(editor->foreign.load(), 0);
    EXPECT_EQ(editor->actualised.load(), 3);
    EXPECT_DOUBLE_EQ(editor->GetShapeValue().GetValue(), 7.5);

    // A burst of changes of one adapter before the pump refreshes once.
    editor->actualised = 0;
    std::thread burst([&] {
        for (int i = 0; i < 5; ++i)
        {
            registry.GetAdapter(Steps)->SetValue(i, 0.1 * i, false);
            registry.UpdateEditorParameters();
        }
    });
    burst.join();
    EXPECT_EQ(editor->actualised.load(), 0);
    Pump();
    EXPECT_EQ(editor->actualised.load(), 1);
    EXPECT_EQ(editor->foreign.load(), 0);
    EXPECT_EQ(headless->GetThreadViolations(), 0);
}

TEST_F(GeneratorParameterEditors, AStepChangeRefreshesTheOpenStepWindow)
{
    Make();
    editor->OpenStepSequencer();
    KStepSequencerEditor* steps = editor->GetStepSequencerWindow();
    ASSERT_NE(steps, nullptr);
    Pump();
    // Runs the posted events with the control base's invalidations counted (and kept from the
    // window layer).
    auto invalidationsOfSteps = [&] {
        CountingServices counting;
        KControlServices* windowLayer = &KGetControlServices();
        KSetControlServices(&counting);
        KGetEventProcessor()->ProcessEvents();
        KSetControlServices(windowLayer);
        // The bars live in the window's graph editor, which paints on its own.
        EXPECT_EQ(counting.invalidations[steps] > 0, counting.invalidations[steps->GetEditor()] > 0);
        return counting.invalidations[steps];
    };
    registry.GetAdapter(Steps)->SetValue(3, 1.0, false);
    registry.GetAdapter(StepShapes)->SetValue(4, 1.0, false);
    registry.UpdateEditorParameters();
    EXPECT_EQ(generator.stepValues[3], 1.0f);
    EXPECT_EQ(generator.stepShapes[4], KSignalGenerator::StepShapeMaximum);
    EXPECT_GT(invalidationsOfSteps(), 0) << "the step window is refreshed";
    // A change of another adapter leaves the step window alone.
    registry.GetAdapter(Harmonics)->SetValue(20, 0.5, false);
    registry.GetAdapter(Generator)->SetValue(0, 0.5, false);
    registry.UpdateEditorParameters();
    EXPECT_EQ(invalidationsOfSteps(), 0);
    Pump();
}

TEST_F(GeneratorParameterEditors, AQueuedRefreshOfAGoneEditorOrAdapterDoesNothing)
{
    Make();
    Pump();
    editor->actualised = 0;
    // The editor leaves its slot (the effect's editor is being destroyed) with a refresh queued.
    registry.GetAdapter(Generator)->SetValue(3, 0.5, false);
    registry.UpdateEditorParameters();
    editorSlot = nullptr;
    Pump();
    EXPECT_EQ(editor->actualised.load(), 0);
    editorSlot = editor;

    // The adapters go with a refresh queued: it is dropped with them.
    registry.GetAdapter(Harmonics)->SetValue(12, 0.5, false);
    registry.UpdateEditorParameters();
    registry.ClearAutomationAdapters();
    Pump();
    EXPECT_EQ(editor->actualised.load(), 0);
}

TEST_F(GeneratorParameterEditors, InstallAndRemove)
{
    KSetFurtherObjectParameterEditors(nullptr);
    KInstallSignalGeneratorParameterEditors();
    KSpecialParameterEditors* installed = KGetFurtherObjectParameterEditors();
    ASSERT_NE(installed, nullptr);
    KInstallSignalGeneratorParameterEditors();
    EXPECT_EQ(KGetFurtherObjectParameterEditors(), installed);
    // Another side installed meanwhile is not removed.
    KSetFurtherObjectParameterEditors(&generatorSide);
    KRemoveSignalGeneratorParameterEditors();
    EXPECT_EQ(KGetFurtherObjectParameterEditors(), &generatorSide);
    KSetFurtherObjectParameterEditors(installed);
    KRemoveSignalGeneratorParameterEditors();
    EXPECT_EQ(KGetFurtherObjectParameterEditors(), nullptr);
}
