// The earlier editors with their preset bars, the signal generator's preset items, the areas
// editor's preset chooser, and the rows of the owners whose presets are pictures.
#include <gtest/gtest.h>

#include <memory>

#include "common/KTestPictures.h"
#include "core/KEnvelope.h"
#include "core/KNumeric.h"
#include "graphics/KBitmap.h"
#include "presets/KAreasGraphEditor.h"
#include "presets/KBaseStyleConfiguration.h"
#include "presets/KColorEditorPresets.h"
#include "presets/KEnvelopeEditor.h"
#include "presets/KSignalGeneratorEditor.h"
#include "presets/KStepSequencerEditor.h"
#include "presets/KValueToColorEditor.h"
#include "presets/menu/KPresetMenuTestSupport.h"
#include "ui/controls/KColorEditor.h"

using namespace KPresetMenuTests;

namespace
{

const std::vector<std::string> FullBar{"presetbutton", "presetprevious", "presetnext"};

// The names of the control's caption buttons from the presets button on.
std::vector<std::string> BarOf(KControl* control)
{
    std::vector<std::string> names;
    bool seen = false;
    for (KCaptionButton* button : control->GetCaptionButtons())
    {
        const std::string name = button->GetName().ToUTF8();
        seen = seen || name == "presetbutton";
        if (seen)
            names.push_back(name);
    }
    return names;
}

}  // namespace

class EditorBars : public Fixture
{
protected:
    void TearDown() override
    {
        KColorEditor::SetPresetsInstaller(nullptr);
        made.clear();
        Pump();
        Fixture::TearDown();
    }
    template <class T>
    T* Keep(T* control)
    {
        made.emplace_back(control);
        return control;
    }
    // The presets file of a manager name, written from the tree (presets compressed).
    void SavePresets(const char* name, KXMLItem& tree)
    {
        KPresetManagerBase writer;
        writer.name = KString(name);
        writer.SavePresetsFile(tree, true);
    }

    std::vector<std::unique_ptr<KControl>> made;
};

TEST_F(EditorBars, EveryEarlierEditorCarriesAFullBarInItsCaption)
{
    KColorEditor::SetPresetsInstaller(nullptr);
    KInstallColorEditorPresets();
    KEnvelope envelope;
    int32_t count = 8;
    float values[32] = {};
    struct Case
    {
        const char* what;
        KControl* control;
        KPresetManagerBase* presets;
        const char* managerName;
    };
    auto* valueToColor = new KValueToColor5Editor(TheWindow(), KString("v2c"), nullptr);
    auto* areas = Keep(new KAreasGraphEditor(nullptr, KString("KTestAreas"), nullptr));
    auto* generator = new KSignalGeneratorEditor(TheWindow(), KString("generator"), nullptr, 0, 0);
    auto* colour = new KColorEditor(TheWindow(), KString("colour"));
    auto* envelopeControl = new KEnvelopeEditorControl(TheWindow(), KString("envelopecontrol"), &envelope);
    auto* envelopeWindow = Keep(new KEnvelopeEditor(KString("envelope"), KString("Envelope"), &envelope));
    auto* steps = Keep(new KStepSequencerEditor(KString("steps"), KString("Steps"), &count, values, nullptr, nullptr));
    auto* style = Keep(new KBaseStyleConfiguration(nullptr, nullptr, false));
    ASSERT_NE(KGetColorEditorPresets(*colour), nullptr);
    const Case cases[] = {
        {"value-to-colour editor", valueToColor, &valueToColor->GetPresets(), "KValueToColor5"},
        {"areas editor", areas, &areas->GetPresets(), "KTestAreas"},
        {"signal generator editor", generator, &generator->GetPresets(), "KSignalGenerator"},
        {"colour editor", colour, KGetColorEditorPresets(*colour), "kcolor"},
        {"envelope editor control", envelopeControl, &envelopeControl->GetPresets(), "kenvelope"},
        {"envelope editor window", envelopeWindow, &envelopeWindow->GetPresets(), "kenvelope"},
        {"step sequencer", steps, &steps->GetPresets(), "KStepSequence"},
        {"base style configuration", style, &style->GetPresets(), "kbasestyleconfiguration"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::string> bar = BarOf(c.control);
        if (c.control == colour)
        {
            // The colour editor adds its "Random" button after the bar.
            ASSERT_FALSE(bar.empty());
            EXPECT_EQ(bar.back(), "Random");
            EXPECT_EQ(c.presets->randomButton, KCaptionButton::Find(colour, KString("Random")));
            bar.pop_back();
        }
        EXPECT_EQ(bar, FullBar);
        EXPECT_EQ(c.presets->presetButton, KCaptionButton::Find(c.control, KString("presetbutton")));
        EXPECT_EQ(c.presets->name.ToUTF8(), c.managerName);
    }
}

TEST_F(EditorBars, TheValueToColourBarShowsTheMenuTheOthersOpenTheWindow)
{
    KXMLItem tree(KString("KValueToColor5presets"));
    KXMLItem* preset = tree.AddSubItem(KString("preset"));
    preset->SetAttribute(KString("Color0"), KString("FF0000FF"));
    SavePresets("KValueToColor5", tree);
    auto* valueToColor = new KValueToColor5Editor(TheWindow(), KString("v2c"), nullptr);
    std::vector<Row> rows;
    Run([&] { FireCaption(valueToColor, "presetbutton"); }, {Choose(KPresetManagerBase::CloseCommand, &rows)});
    EXPECT_EQ(rows.size(), 4u) << "one picture row and the three commands";
    EXPECT_EQ(valueToColor->GetPresets().GetPresetWindow(), nullptr);

    int32_t count = 8;
    float values[32] = {};
    auto* steps = Keep(new KStepSequencerEditor(KString("steps"), KString("Steps"), &count, values, nullptr, nullptr));
    steps->Show(TheWindow());
    Pump();
    FireCaption(steps, "presetbutton");
    Pump();
    ASSERT_NE(steps->GetPresets().GetPresetWindow(), nullptr);
    EXPECT_TRUE(steps->GetPresets().GetPresetWindow()->GetShownFlag());
    DropWindow(steps->GetPresets());
}

// ---------------------------------------------------------------- the signal generator's items

TEST_F(EditorBars, TheTypeMenusPresetItemsOpenTheWindowAndRandomiseAndHigherIdsDoNothing)
{
    // Two presets of other shapes: a random mix takes its shape from one of them.
    KXMLItem tree(KString("KSignalGeneratorpresets"));
    for (double shape : {3.0, 9.0})
    {
        KSignalGenerator stored;
        stored.shape = shape;
        KXMLItem* preset = tree.AddSubItem(KString("preset"));
        stored.Store(*preset);
        preset->SetAttribute(KString("name"), KString("shape"));
    }
    SavePresets("KSignalGenerator", tree);

    KSignalGenerator outer;
    outer.shape = 5.5;
    auto* editor = new KSignalGeneratorEditor(TheWindow(), KString("generator"), &outer, 0, 0);
    Relayout();
    KSignalGenerator* target = editor->GetTarget();
    const double before = target->shape;

    editor->ApplyTypeMenuItem(102);
    editor->ApplyTypeMenuItem(250);
    Pump();
    EXPECT_EQ(target->shape, before);
    EXPECT_EQ(editor->GetPresets().GetPresetWindow(), nullptr);

    editor->ApplyTypeMenuItem(KSignalGeneratorEditor::PresetsItem);
    Pump();
    KPresetWindow* window = editor->GetPresets().GetPresetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->GetShownFlag());
    EXPECT_EQ(target->shape, before) << "opening the window applies nothing";

    editor->ApplyTypeMenuItem(KSignalGeneratorEditor::RandomizeItem);
    Pump();
    EXPECT_TRUE(target->shape == 3.0 || target->shape == 9.0) << target->shape;
    EXPECT_EQ(editor->GetPresets().GetPresetWindow(), window) << "randomising opens no window";
    DropWindow(editor->GetPresets());
}

// ---------------------------------------------------------------- the areas editor's chooser

TEST_F(EditorBars, TheAreasChooserAppliesAPresetOrRunsTheEditorOnEditAndWithoutPresets)
{
    KInstallAreasGraphEditor();
    KAreasGraph stored;
    auto* area = new KAreasGraph::Item();
    area->name = KString("Stored");
    stored.items.Add(area);
    KXMLItem tree(KString("KTestAreaspresets"));
    KXMLItem* preset = tree.AddSubItem(KString("preset"));
    preset->SetAttribute(KString("name"), KString("One area"));
    KXMLStorage context(preset, 1);
    stored.Store(context);

    struct Case
    {
        const char* what;
        bool file;
        int32_t command;  // in the menu; ignored without a file
        bool editor;      // the editor window ran
        std::string first;
    };
    const Case cases[] = {
        {"no presets: the editor at once", false, 0, true, ""},
        {"a preset row applies it", true, 0, false, "Stored"},
        {"Edit runs the editor", true, KPresetManagerBase::EditCommand, true, ""},
        {"Close does nothing", true, KPresetManagerBase::CloseCommand, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.file)
            SavePresets("KTestAreas", tree);
        KAreasGraph graph;
        bool editorShown = false;
        StepList steps;
        if (c.file)
            steps.push_back(Choose(c.command));
        if (c.editor)
            steps.push_back([&] {
                auto* window = Shown<KAreasGraphEditor>();
                ASSERT_NE(window, nullptr);
                editorShown = true;
                // Enter takes the default "Ok" (a click right after the menu closed would fall in
                // the quiet period that drops presses).
                headless->Key(KWin::VK_RETURN, true);
                headless->Key(KWin::VK_RETURN, false);
            });
        script->Start(
            std::move(steps),
            [this] {
                if (KMenu* menu = OpenMenu())
                    menu->Cancel();
                if (auto* window = Shown<KAreasGraphEditor>())
                    headless->PostMessage(system->GetHandle(window), KWin::WM_CLOSE, 0, 0);
            },
            [] { return OpenMenu() != nullptr || Shown<KAreasGraphEditor>() != nullptr; });
        const int32_t result = KAreasGraph::RunEditor()(TheWindow(), KString("KTestAreas"), graph, [] {});
        script->Stop();
        Pump();
        WaitQuiet();
        EXPECT_EQ(editorShown, c.editor);
        EXPECT_EQ(result, c.editor ? 1 : 0);
        if (!c.first.empty())
        {
            ASSERT_EQ(graph.items.Count(), 1);
            EXPECT_EQ(graph.items[0]->name.ToUTF8(), c.first);
        }
        else
        {
            EXPECT_EQ(graph.items.Count(), 0);
        }
    }
    KAreasGraph::RunEditor() = nullptr;
}

// ---------------------------------------------------------------- picture rows

TEST_F(EditorBars, AColourPresetsRowIsASwatchOfItsValue)
{
    KColorEditor::SetPresetsInstaller(nullptr);
    KInstallColorEditorPresets();
    auto* colour = new KColorEditor(TheWindow(), KString("colour"));
    KColorEditorPresetManager* presets = KGetColorEditorPresets(*colour);
    ASSERT_NE(presets, nullptr);
    for (const char* value : {"FF336699", "80FF0000", "00000000"})
    {
        SCOPED_TRACE(value);
        KXMLItem preset(KString("preset"));
        preset.SetAttribute(KString("value"), KString(value));
        KContentDataRef content = KContentDataRef::MakeEmpty();
        ASSERT_TRUE(presets->GetOwnerPresetName(preset, content, TheWindow()));
        KBitmap* picture = content.Get()->bitmap;
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetWidth(), windowStyle->ScaleX(48));
        EXPECT_EQ(picture->GetHeight(), windowStyle->ScaleY(24));
        const KColor expected = KColorFromHexText(KString(value));
        for (int32_t y = 0; y < picture->GetHeight(); ++y)
            for (int32_t x = 0; x < picture->GetWidth(); ++x)
                ASSERT_EQ(picture->At(x, y), expected) << x << ", " << y;
    }
    // Storing asks for no name: the colour alone.
    KXMLItem stored(KString("preset"));
    colour->SetColor(0xFF123456u, false);
    ASSERT_TRUE(presets->StoreOwnerPreset(stored, 0, nullptr, false));
    EXPECT_EQ(stored.FindAttribute(KString("name")), -1);
    EXPECT_EQ(KColorFromHexText(stored.GetAttributeOrDefault(KString("value"), KString())), 0xFF123456u);
}

TEST_F(EditorBars, AValueToColourPictureShowsThePresetWhateverTheEditorShows)
{
    KValueToColor5 first, second;
    for (int i = 0; i < 5; ++i)
    {
        first.colors[i] = 0xFF000000u;
        second.colors[i] = 0xFFFFFFFFu;
    }
    auto* a = new KValueToColor5Editor(TheWindow(), KString("a"), &first);
    auto* b = new KValueToColor5Editor(TheWindow(), KString("b"), &second);
    KXMLItem preset(KString("preset"));
    preset.SetAttribute(KString("Color2"), KString("00FF00FF"));
    KContentDataRef fromA = KContentDataRef::MakeEmpty(), fromB = KContentDataRef::MakeEmpty();
    ASSERT_TRUE(a->GetPresets().GetOwnerPresetName(preset, fromA, TheWindow()));
    ASSERT_TRUE(b->GetPresets().GetOwnerPresetName(preset, fromB, TheWindow()));
    const KBitmap* pa = fromA.Get()->bitmap;
    const KBitmap* pb = fromB.Get()->bitmap;
    ASSERT_NE(pa, nullptr);
    ASSERT_NE(pb, nullptr);
    ASSERT_EQ(pa->GetWidth(), windowStyle->ScaleX(200));
    ASSERT_EQ(pa->GetHeight(), windowStyle->ScaleY(24));
    ASSERT_EQ(pb->GetWidth(), pa->GetWidth());
    for (int32_t y = 0; y < pa->GetHeight(); ++y)
        for (int32_t x = 0; x < pa->GetWidth(); ++x)
            ASSERT_EQ(pa->At(x, y), pb->At(x, y)) << x << ", " << y;
}

TEST_F(EditorBars, TheEnvelopeAndStyleOwnersRowsArePictures)
{
    KEnvelope envelope;
    auto* control = new KEnvelopeEditorControl(TheWindow(), KString("envelope"), &envelope);
    KXMLItem stored(KString("preset"));
    ASSERT_TRUE(control->GetGraph().SaveToXml(&stored));
    KContentDataRef content = KContentDataRef::MakeEmpty();
    ASSERT_TRUE(control->GetPresets().GetOwnerPresetName(stored, content, TheWindow()));
    ASSERT_NE(content.Get()->bitmap, nullptr);
    EXPECT_EQ(content.Get()->bitmap->GetWidth(), windowStyle->ScaleX(48));
    EXPECT_EQ(content.Get()->bitmap->GetHeight(), windowStyle->ScaleY(48));
    EXPECT_EQ(content.GetText().ToUTF8(), "");

    auto* style = Keep(new KBaseStyleConfiguration(TheWindow(), nullptr, false));
    KXMLItem colours(KString("preset"));
    colours.SetAttribute(KString("name"), KString("not shown"));
    colours.SetAttribute(KString("value0"), KString("FF0000FF"));
    KContentDataRef styleRow = KContentDataRef::MakeEmpty();
    ASSERT_TRUE(style->GetPresets().GetOwnerPresetName(colours, styleRow, TheWindow()));
    ASSERT_NE(styleRow.Get()->bitmap, nullptr);
    EXPECT_EQ(styleRow.GetText().ToUTF8(), "") << "a picture, not the name";
}

// The menu of the value-to-colour editor with two picture rows, as the reviewed picture shows it.
TEST_F(EditorBars, TheValueToColourMenuLooksAsReviewed)
{
    KXMLItem tree(KString("KValueToColor5presets"));
    KXMLItem* warm = tree.AddSubItem(KString("preset"));
    for (const auto& [key, value] : {std::pair{"Color0", "000000FF"},
                                     {"Color1", "800000FF"},
                                     {"Color2", "FF0000FF"},
                                     {"Color3", "FF8000FF"},
                                     {"Color4", "FFFF00FF"}})
        warm->SetAttribute(KString(key), KString(value));
    KXMLItem* partial = tree.AddSubItem(KString("preset"));
    partial->SetAttribute(KString("Color4"), KString("FFFFFFFF"));
    SavePresets("KValueToColor5", tree);
    auto* editor = new KValueToColor5Editor(TheWindow(), KString("v2c"), nullptr);
    KBitmap shown;
    Run([&] { FireCaption(editor, "presetbutton"); }, {[&] {
            KMenu* menu = OpenMenu();
            ASSERT_NE(menu, nullptr);
            shown = Picture(menu);
            menu->Cancel();
        }});
    ASSERT_GT(shown.GetWidth(), 0);
    KTestPictures::Check(shown, "presets/menu", "valuetocolor-menu");
}

// The colour editor's "Random" mixes its presets: with two presets the colour is one of theirs.
TEST_F(EditorBars, TheColourEditorsRandomButtonTakesAColourOfItsPresets)
{
    KXMLItem tree(KString("kcolorpresets"));
    for (const char* value : {"FF102030", "FF405060"})
        tree.AddSubItem(KString("preset"))->SetAttribute(KString("value"), KString(value));
    SavePresets("kcolor", tree);
    KColorEditor::SetPresetsInstaller(nullptr);
    KInstallColorEditorPresets();
    auto* colour = new KColorEditor(TheWindow(), KString("colour"));
    colour->SetColor(0xFFFFFFFFu, false);
    ClickCaption(colour, "Random");
    const KColor now = colour->GetColor();
    EXPECT_TRUE(now == KColorFromHexText(KString("FF102030")) || now == KColorFromHexText(KString("FF405060")))
        << std::hex << now;
    EXPECT_EQ(KGetColorEditorPresets(*colour)->GetPresetWindow(), nullptr);
}
