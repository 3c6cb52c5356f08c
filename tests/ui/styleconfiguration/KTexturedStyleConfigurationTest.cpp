// The textured style's configuration window, run by its style's Configure and driven by posted
// input: what it shows, Cancel and OK, the size trackers, the colour buttons, the colour presets
// and its picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "common/KTestPictures.h"
#include "core/KNumeric.h"
#include "graphics/KKeywordParsers.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KStatic.h"
#include "ui/styleconfiguration/KStyleConfigurationTestSupport.h"
#include "ui/window/style/KStyleSources.h"

namespace
{

using namespace KStyleConfigurationTests;

// Checks that the window edits the live style directly, that "ok" keeps the edits and that
// "cancel" loads an earlier snapshot back. Most tests pass steps to RunConfigure, record the
// style's state in locals while the window is open, and compare after it has closed. Others build
// the window on the stack and call its preset methods without the modal loop. The style and its
// folder are shared by the rounds of a loop, so a round that leaves them changed must load the
// default settings again, with LoadSettings first and ReadDefinition after it.
class TexturedConfiguration : public Fixture
{
};

// The controls are looked up inside their group rather than in the whole window, so the test also
// fixes which group holds them. The lookups by id are compared with the window's own getters,
// which must return the same objects.
TEST_F(TexturedConfiguration, ShowsTheStylesTheSizeAndTheColours)
{
    bool checked = false;
    RunConfigure({[&] {
                      auto* window = dynamic_cast<KTexturedStyleConfiguration*>(Configuration());
                      ASSERT_NE(window, nullptr);
                      // Set once the window is known to have the right type; the check after the
                      // run then fails if this step never got that far.
                      checked = true;
                      EXPECT_EQ(window->GetId(), KString("KBaseStyleConfiguration"));
                      EXPECT_EQ(window->GetCaption(), KString("Style configuration"));
                      EXPECT_TRUE(window->GetAutoSaveStateFlag());
                      EXPECT_FALSE(window->GetSaveSubControlStateFlag());
                      EXPECT_NE(Find(window, "warning"), nullptr);
                      EXPECT_EQ(Find(window, "loaddef"), nullptr) << "no definition buttons here";
                      EXPECT_EQ(Find(window, "savedef"), nullptr);
                      ASSERT_NE(Find(window, "ok"), nullptr);
                      EXPECT_EQ(dynamic_cast<KButton*>(Find(window, "ok"))->GetModalValue(), 1);
                      ASSERT_NE(Find(window, "cancel"), nullptr);

                      KTexturedStyleConfiguration::StylesList* list = window->GetStylesList();
                      ASSERT_NE(list, nullptr);
                      EXPECT_EQ(list->GetId(), KString("styles"));
                      EXPECT_EQ(list->GetCaption(), KString("Available styles"));
                      ASSERT_EQ(list->GetItemCount(), 2);
                      EXPECT_EQ(list->GetItemText(0), KString("Blue"));
                      EXPECT_EQ(list->GetItemText(1), KString("Default"));
                      // The fixture loads "Default" and writes "Blue" beside it, and the list
                      // shows them in alphabetical order, so the current style is at index 1.
                      EXPECT_EQ(list->GetCurrentIndex(), 1) << "the current style";

                      KControl* size = Find(window, "size");
                      ASSERT_NE(size, nullptr);
                      EXPECT_EQ(size->GetCaption(), KString("Size"));
                      EXPECT_EQ(Find(size, "resizex"), window->GetResizeXTracker());
                      EXPECT_EQ(Find(size, "resizey"), window->GetResizeYTracker());
                      EXPECT_NE(Find(size, "resizexLabel"), nullptr);
                      KControl* colors = Find(window, "colors");
                      ASSERT_NE(colors, nullptr);
                      EXPECT_EQ(colors->GetCaption(), KString("Color settings"));
                      for (int32_t i = 0; i < 4; ++i)
                      {
                          const std::string id = "maincoloreditor" + std::to_string(i);
                          KColorSelectButton* button = window->GetColorButton(i);
                          ASSERT_NE(button, nullptr);
                          EXPECT_EQ(Find(colors, id.c_str()), button) << id;
                          EXPECT_NE(Find(colors, (id + "Label").c_str()), nullptr) << id;
                          EXPECT_EQ(button->GetCaption().ToUTF8(), "Main color " + std::to_string(i));
                          EXPECT_EQ(button->GetColor(), textured->GetMainColor(i)) << "bound to the style";
                      }
                  },
                  ClickId("ok")});
    EXPECT_TRUE(checked);
}

TEST_F(TexturedConfiguration, CancelAtOnceKeepsTheStyleAndStillReportsAChange)
{
    const std::string before = SettingsText(*SettingsOf(*textured));
    // The colours are compared as numbers too, because the settings are a text written from the
    // style and would not show a live colour that differs from it.
    KColor colours[4];
    for (int32_t i = 0; i < 4; ++i)
        colours[i] = textured->GetMainColor(i);
    const bool changed = RunConfigure({ClickId("cancel")});
    EXPECT_TRUE(changed) << "Cancel loads the snapshot back, which counts as a change";
    EXPECT_EQ(SettingsText(*SettingsOf(*textured)), before);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(textured->GetMainColor(i), colours[i]) << i;
    EXPECT_EQ(textured->GetCurrentStyleName(), KString("Default"));
}

// The counterpart of the cancel test: "ok" has no snapshot to load, so without an edit the result
// is false.
TEST_F(TexturedConfiguration, OkWithoutChangesReportsNone)
{
    const std::string before = SettingsText(*SettingsOf(*textured));
    EXPECT_FALSE(RunConfigure({ClickId("ok")}));
    EXPECT_EQ(SettingsText(*SettingsOf(*textured)), before);
}

// Each tracker dragged to each of its steps from the lowest to the highest: 80 % to 200 % by
// 10 %, written into the style's factor (and its settings) at every step; OK keeps the last.
TEST_F(TexturedConfiguration, TheTrackersStepTheFactorsFrom80To200Percent)
{
    for (const char* id : {"resizex", "resizey"})
    {
        SCOPED_TRACE(id);
        const bool x = std::string(id) == "resizex";
        // One list takes the factor from the live style and the other the value its settings would
        // save, so a tracker that updated only one of them is caught.
        std::vector<double> factors, written;
        std::vector<std::function<void()>> steps;
        // Thirteen positions make twelve equal intervals. Step k is dragged to k / 12 of the
        // slider and must give 0.8 + 0.1 * k: step 0 gives 0.8, step 7 gives 1.5 and step 12 gives
        // 2.0.
        for (int k = 0; k <= 12; ++k)
        {
            // A press on the slider, dragged to the place of step k, released there.
            steps.push_back([this, id, k] {
                // The tracker is looked up again in each step, since the window does not exist yet
                // when the steps are built. The loop variable is captured by value for the same
                // reason: the loop has ended before a step runs.
                KControl* tracker = InConfiguration(id);
                ASSERT_NE(tracker, nullptr);
                DragTracker(tracker, k / 12.0);
            });
            steps.push_back(Pause());
            // The factor is read in a later step than the drag, so that the posted mouse input has
            // been handled first.
            steps.push_back([&, x] {
                factors.push_back(x ? textured->GetResizeX() : textured->GetResizeY());
                // The default of -1 lies outside the range of the tracker, so a missing attribute
                // fails the comparison below instead of passing for a factor.
                written.push_back(
                    SettingsOf(*textured)->GetAttributeDoubleOrDefault(KString(x ? "ResizeX" : "ResizeY"), -1.0));
            });
        }
        steps.push_back(ClickId("ok"));
        EXPECT_TRUE(RunConfigure(std::move(steps)));
        // This must stop the test when a step was lost, because the loop below indexes both lists
        // up to 12.
        ASSERT_EQ(factors.size(), 13u);
        for (int k = 0; k <= 12; ++k)
        {
            const double expected = 0.8 + 0.1 * k;
            // A tolerance is needed because tenths have no exact binary form.
            EXPECT_NEAR(factors[size_t(k)], expected, 1e-9) << "step " << k;
            EXPECT_NEAR(written[size_t(k)], expected, 1e-9) << "step " << k;
        }
        // The last drag went to the right end, so 2.0 must remain after the window has closed. The
        // other factor is 1.0 because each round ends by setting both back.
        EXPECT_NEAR(x ? textured->GetResizeX() : textured->GetResizeY(), 2.0, 1e-9) << "OK keeps the last";
        EXPECT_NEAR(x ? textured->GetResizeY() : textured->GetResizeX(), 1.0, 1e-9) << "the other factor stays";
        EXPECT_EQ(textured->GetCurrentStyleName(), KString("Default"));
        // Back to 1 for the next tracker.
        KXMLItem settings;
        // The settings are copied and only the two factors are changed, so the style's name and
        // colours survive the reset.
        settings.Assign(*SettingsOf(*textured));
        settings.SetAttributeDouble(KString("ResizeX"), 1.0);
        settings.SetAttributeDouble(KString("ResizeY"), 1.0);
        textured->LoadSettings(settings);
        textured->ReadDefinition(windows.get());
    }
}

// Choosing another style in the list loads its file and keeps the colours and factors chosen
// before; Cancel brings the old style back.
TEST_F(TexturedConfiguration, ChoosingAStyleKeepsColoursAndFactorsAndCancelGoesBack)
{
    // The "ok" round comes first and leaves "Blue" chosen, so it has to load "Default" again; the
    // "cancel" round ends on the style it started with.
    for (bool cancel : {false, true})
    {
        SCOPED_TRACE(cancel ? "cancel" : "ok");
        // A colour set here by hand is part of the text taken before the run. If choosing a style
        // took its colours from the file, that text would no longer match.
        textured->SetMainColor(0, 0xFF123456u);
        bool accepted = false;
        KApplyStyleMainColors(windows.get(), *textured, accepted);
        const std::string before = SettingsText(*SettingsOf(*textured));
        std::string during, markerDuring;
        const bool changed = RunConfigure({[&] {
                                               auto* window =
                                                   dynamic_cast<KTexturedStyleConfiguration*>(Configuration());
                                               ASSERT_NE(window, nullptr);
                                               KTexturedStyleConfiguration::StylesList* list = window->GetStylesList();
                                               // Row 0 is "Blue". The middle of its rectangle is
                                               // clicked, so the test does not depend on the row
                                               // height.
                                               const KRect row = list->GetItemRect(0);
                                               ClickAt(list, (row.left + row.right) / 2, (row.top + row.bottom) / 2);
                                           },
                                           [&] {
                                               during = SettingsText(*SettingsOf(*textured));
                                               markerDuring = Marker();
                                           },
                                           ClickId(cancel ? "cancel" : "ok")});
        EXPECT_TRUE(changed);
        EXPECT_EQ(markerDuring, "blue") << "the chosen file was loaded";
        std::string expected = before;
        // "Style=Default" is 13 characters long and stands at the start of the text, as
        // SettingsText writes the name first. Replacing just that part gives a text in which the
        // colours and factors must be unchanged.
        expected.replace(expected.find("Style=Default"), 13, "Style=Blue");
        EXPECT_EQ(during, expected) << "only the style's name changed";
        if (cancel)
        {
            EXPECT_EQ(SettingsText(*SettingsOf(*textured)), before);
            EXPECT_EQ(Marker(), "<none>");
        }
        else
        {
            EXPECT_EQ(SettingsText(*SettingsOf(*textured)), expected);
            EXPECT_EQ(textured->GetCurrentStyleName(), KString("Blue"));
            // Back to the default style for the next round.
            KXMLItem settings;
            settings.Assign(*SettingsOf(*textured));
            settings.SetAttribute(KString("Style"), KString("Default"));
            textured->LoadSettings(settings);
            textured->ReadDefinition(windows.get());
        }
    }
}

// The list's current item is the file whose title is the style's name without regard to case;
// with none, a size change applies through the base part only (the style's pack stays).
TEST_F(TexturedConfiguration, TheListFindsTheCurrentStyleByNameWithoutRegardToCase)
{
    // The first case keeps a file whose title differs from the style's name only in case, the
    // second has files but none with that title, and the third points to a subfolder that was
    // never filled.
    enum Folder
    {
        OtherCase,
        NoSuchTitle,
        NoStyleFiles,
    };
    for (Folder folder : {OtherCase, NoSuchTitle, NoStyleFiles})
    {
        SCOPED_TRACE(folder);
        // The style was loaded as "Default"; then the folder changes under it.
        const std::string from = StylesPath() + "/Default.krf";
        if (folder == OtherCase)
            ASSERT_EQ(std::rename(from.c_str(), (StylesPath() + "/default.krf").c_str()), 0);
        else if (folder == NoSuchTitle)
            ASSERT_EQ(std::rename(from.c_str(), (StylesPath() + "/Other.krf").c_str()), 0);
        else
            textured->SetStyleFolder(K(StylesPath() + "/none"));
        // The address is kept together with a mark in the table, which lives in memory only. A
        // pack read from its file again has no such mark, so the mark tells a reload from an
        // untouched pack even when the address is the same.
        KResourcePack* pack = textured->GetResources();
        // A pack loaded again may come back at the old one's address; its table
        // never carries this mark.
        pack->GetTable().SetAttribute(K("testmark"), K("old"));
        std::vector<std::string> rows;
        int32_t current = -2;
        bool chosen = false;
        double factorAfterDrag = 0.0;
        KResourcePack* packDuring = nullptr;
        bool markDuring = false;
        std::string nameDuring;
        RunConfigure({[&] {
                          auto* window = dynamic_cast<KTexturedStyleConfiguration*>(Configuration());
                          ASSERT_NE(window, nullptr);
                          for (int32_t i = 0; i < window->GetStylesList()->GetItemCount(); ++i)
                              rows.push_back(window->GetStylesList()->GetItemText(i).ToUTF8());
                          current = window->GetStylesList()->GetCurrentIndex();
                          // Recorded before the drag, so it describes how the window opened.
                          chosen = window->IsStyleChosen();
                          // The X tracker to its right end.
                          DragTracker(window->GetResizeXTracker(), 1.0);
                      },
                      Pause(),
                      [&] {
                          // The values are taken while the window is open, because "cancel" loads
                          // the snapshot and would hide what the drag did.
                          factorAfterDrag = textured->GetResizeX();
                          packDuring = textured->GetResources();
                          // A search result of -1 means that the attribute is not there, which
                          // here means that the pack was replaced.
                          markDuring = packDuring->GetTable().FindAttribute(K("testmark")) != -1;
                          nameDuring = textured->GetCurrentStyleName().ToUTF8();
                      },
                      ClickId("cancel")});
        if (folder == OtherCase)
        {
            // The list shows the title as the file spells it, "default", while the style is called
            // "Default"; the match at index 1 therefore had to ignore case.
            EXPECT_EQ(rows, (std::vector<std::string>{"Blue", "default"}));
            EXPECT_EQ(current, 1);
            EXPECT_TRUE(chosen);
            EXPECT_FALSE(markDuring) << "the chosen item's file was loaded again";
        }
        else
        {
            const std::vector<std::string> expected =
                folder == NoSuchTitle ? std::vector<std::string>{"Blue", "Other"} : std::vector<std::string>{};
            EXPECT_EQ(rows, expected);
            EXPECT_FALSE(chosen) << "no item names the style";
            // With no chosen item there is no file to load, so the factor must take effect while
            // the pack and the style's name stay as they were.
            EXPECT_EQ(packDuring, pack) << "the factor applied through the base part only";
            EXPECT_TRUE(markDuring) << "the factor applied through the base part only";
            EXPECT_EQ(nameDuring, "Default");
        }
        // The drag must work in every case, whether or not the pack was loaded again, and "cancel"
        // must undo it in every case.
        EXPECT_NEAR(factorAfterDrag, 2.0, 1e-9);
        EXPECT_NEAR(textured->GetResizeX(), 1.0, 1e-9) << "Cancel";
        // Everything back for the next case.
        textured->SetStyleFolder(K(StylesPath()));
        // At most one of the two names exists, depending on the case, so the result of the rename
        // is ignored. The file must have its old name before the settings below ask for "Default".
        for (const char* name : {"/default.krf", "/Other.krf"})
            std::rename((StylesPath() + name).c_str(), from.c_str());
        KXMLItem settings;
        settings.Assign(*SettingsOf(*textured));
        settings.SetAttribute(KString("Style"), KString("Default"));
        textured->LoadSettings(settings);
        textured->ReadDefinition(windows.get());
    }
}

// The list and the factors of a style that runs on the built-in pack (no style file could be
// used): no current item, and Cancel brings the built-in pack back after a chosen style.
TEST_F(TexturedConfiguration, CancelGoesBackToTheBuiltInPack)
{
    KXMLItem settings;
    settings.Assign(*SettingsOf(*textured));
    // The copied settings still carry the current name, colours and factors; the pack alone now
    // comes from the build instead of the styles folder.
    textured->LoadBuiltInPack(settings);
    textured->ReadDefinition(windows.get());
    ASSERT_TRUE(textured->IsUsingBuiltInPack());
    const std::string before = SettingsText(*SettingsOf(*textured));
    // Starts as true, so the expectation of false can pass only if the step really asked the
    // window.
    bool chosen = true;
    std::string markerDuring;
    RunConfigure({[&] {
                      auto* window = dynamic_cast<KTexturedStyleConfiguration*>(Configuration());
                      ASSERT_NE(window, nullptr);
                      chosen = window->IsStyleChosen();
                      // Row 0 is "Blue", whose marker proves that the style did leave the built-in
                      // pack before "cancel" was clicked.
                      const KRect row = window->GetStylesList()->GetItemRect(0);
                      ClickAt(window->GetStylesList(), (row.left + row.right) / 2, (row.top + row.bottom) / 2);
                  },
                  [&] { markerDuring = Marker(); }, Pause(), ClickId("cancel")});
    EXPECT_FALSE(chosen);
    EXPECT_EQ(markerDuring, "blue");
    // The snapshot has to remember where the pack came from. Going by the name alone could load
    // "Default" from the styles folder, where the marker and the settings text would look the
    // same; this flag tells them apart.
    EXPECT_TRUE(textured->IsUsingBuiltInPack());
    EXPECT_EQ(Marker(), "<none>");
    EXPECT_EQ(SettingsText(*SettingsOf(*textured)), before);
}

// Every change is laid out at once in the other windows of the style too.
TEST_F(TexturedConfiguration, EveryChangeLaysOutTheOtherWindowsOfTheStyle)
{
    // Counts the layouts of a control in the main window, which is not the configuration window
    // but uses the same style. The call to the base class keeps its normal behaviour.
    struct Counting : KControl
    {
        using KControl::KControl;
        void Layout() override
        {
            ++layouts;
            KControl::Layout();
        }
        int layouts = 0;
    };
    auto* child = new Counting(main, KString("counting"));
    // Brings the new child's layout up to date before counting starts, so its first layout is not
    // taken for an effect of the drag.
    Relayout();
    // Equal start values make both comparisons fail if the steps never run, since -1 is not
    // greater than -1.
    int before = -1, afterDrag = -1, afterPreset = -1;
    RunConfigure({[&] {
                      before = child->layouts;
                      DragTracker(InConfiguration("resizey"), 0.5);
                  },
                  Pause(),
                  [&] {
                      afterDrag = child->layouts;
                      // The count is read right after ApplyPreset within the same step, so the
                      // layout has to happen during the call and not at some later message. The
                      // drag above needs a pause, as it is posted input.
                      KXMLItem preset(KString("preset"));
                      preset.SetAttribute(KString("value0"), KString("10203040"));
                      Configuration()->GetPresets().ApplyPreset(preset, nullptr);
                      afterPreset = child->layouts;
                  },
                  ClickId("ok")});
    EXPECT_GT(afterDrag, before) << "a size change";
    EXPECT_GT(afterPreset, afterDrag) << "a colour change";
}

// A colour chosen through a colour button's selection window reaches the live style at once;
// the configuration's Cancel restores it, OK keeps it.
TEST_F(TexturedConfiguration, AColourThroughTheButtonsReachesTheStyle)
{
    // "Cancel" comes first because it restores the original colour. After "ok" the style keeps the
    // grey of the swatch, and a second round could no longer show a change.
    for (bool cancel : {true, false})
    {
        SCOPED_TRACE(cancel ? "cancel" : "ok");
        const KColor original = textured->GetMainColor(1);
        // Guards the test itself: if the colour were already that of the swatch, every comparison
        // below would pass without anything having happened.
        ASSERT_NE(original, 0xFF808080u);
        KColor live = 0, afterSelection = 0;
        std::string definition;
        const bool changed = RunConfigure(
            {ClickId("maincoloreditor1"), Await([] { return Shown<KColorEditor>() != nullptr; }),
             [&] { ClickCentre(Shown<KColorEditor>()->GetSwatch(0)); },
             [&] {
                 // Read before "buttonok" is clicked, so it shows the preview at work while the
                 // selection window is still open.
                 live = textured->GetMainColor(1);
                 definition = Attribute(textured->GetResources()->GetTable(), "maincolor1");
             },
             [&] { ClickCentre(Find(Shown<KColorEditor>(), "buttonok")); },
             Await([] { return Shown<KColorEditor>() == nullptr; }),
             [&] { afterSelection = textured->GetMainColor(1); }, Pause(), ClickId(cancel ? "cancel" : "ok")});
        EXPECT_TRUE(changed);
        EXPECT_EQ(live, 0xFF808080u) << "the style follows the selection window";
        EXPECT_EQ(definition, "808080FF") << "and its definition";
        EXPECT_EQ(afterSelection, 0xFF808080u);
        // After "cancel" the snapshot must win even though the selection window had been
        // confirmed; its own OK does not make the colour final.
        EXPECT_EQ(textured->GetMainColor(1), cancel ? original : 0xFF808080u);
        // The saved settings are compared with the live colour in both rounds, so the two cannot
        // drift apart.
        EXPECT_EQ(Attribute(*SettingsOf(*textured), "maincolor1"), KColorToHexText(textured->GetMainColor(1)).ToUTF8());
    }
}

// The manager's load of a preset: each present "value" colour (eight or six digits) into the
// style, a missing one keeping its colour, applied as a colour change.
TEST_F(TexturedConfiguration, APresetWithoutAColourKeepsThatColour)
{
    // The preset below leaves out "value2" on purpose; this is the colour that must survive.
    const KColor kept = textured->GetMainColor(2);
    KTexturedStyleConfiguration window(main, textured);
    // Counts calls of the window's notify event. At least one is expected and not an exact number,
    // so several notifications for one preset are allowed.
    struct Log : KEventTarget
    {
        void On(KOnNotifyParams*) { ++count; }
        int count = 0;
    } log;
    window.OnNotify().AddHandler(&log, &Log::On);
    KXMLItem preset(KString("preset"));
    preset.SetAttribute(KString("name"), KString("Warm"));
    preset.SetAttribute(KString("value0"), KString("11223344"));
    // Six digits carry no alpha, so "556677" must act as "556677FF", both in the style and in the
    // definition.
    preset.SetAttribute(KString("value1"), KString("556677"));
    preset.SetAttribute(KString("value3"), KString("8899AABB"));
    ASSERT_TRUE(window.GetPresets().ApplyPreset(preset, nullptr));
    Pump();
    EXPECT_EQ(textured->GetMainColor(0), KColorFromHexText(KString("11223344")));
    EXPECT_EQ(textured->GetMainColor(1), KColorFromHexText(KString("556677FF"))) << "six digits: opaque";
    EXPECT_EQ(textured->GetMainColor(2), kept);
    EXPECT_EQ(textured->GetMainColor(3), KColorFromHexText(KString("8899AABB")));
    // The definition is checked as well as the live colours, because it is what a save writes. The
    // colour that was left out must still be there with its old value.
    const KXMLItem& root = textured->GetResources()->GetTable();
    EXPECT_EQ(Attribute(root, "maincolor0"), "11223344");
    EXPECT_EQ(Attribute(root, "maincolor1"), "556677FF");
    EXPECT_EQ(Attribute(root, "maincolor2"), KColorToHexText(kept).ToUTF8());
    EXPECT_EQ(Attribute(root, "maincolor3"), "8899AABB");
    EXPECT_TRUE(window.IsStyleChanged());
    EXPECT_GE(log.count, 1) << "the manager's change reaches the window's notify event";
    // The buttons must follow a change that was not made through them.
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(window.GetColorButton(i)->GetColor(), textured->GetMainColor(i)) << i;

    // The store writes the four colours back as "value0" .. "value3".
    KXMLItem stored(KString("preset"));
    // Storing takes the style's current colours and not the loaded preset, so "value2" is written
    // although the preset had none, and "value1" comes back with eight digits.
    ASSERT_TRUE(window.StorePreset(stored, 0, nullptr, true));
    EXPECT_EQ(Attribute(stored, "value0"), "11223344");
    EXPECT_EQ(Attribute(stored, "value1"), "556677FF");
    EXPECT_EQ(Attribute(stored, "value2"), KColorToHexText(kept).ToUTF8());
    EXPECT_EQ(Attribute(stored, "value3"), "8899AABB");
}

// A preset's picture: its four colours side by side (a missing one the current colour), in
// 96 x 24 style units.
TEST_F(TexturedConfiguration, ThePresetPictureShowsTheFourColours)
{
    KTexturedStyleConfiguration window(main, textured);
    KXMLItem preset(KString("preset"));
    // The first colour is half transparent and is expected unchanged in the bitmap, so the picture
    // must store it as it is and not blend it with a background.
    preset.SetAttribute(KString("value0"), KString("FF000080"));
    preset.SetAttribute(KString("value1"), KString("00FF00"));
    preset.SetAttribute(KString("value3"), KString("0000FFFF"));
    KContentDataRef content;
    ASSERT_TRUE(window.MakePresetThumbnail(&preset, content, nullptr));
    const KBitmap* picture = content.Get()->bitmap;
    ASSERT_NE(picture, nullptr);
    // The size is given in style units, so the expected pixels go through the same scaling as the
    // rest of the window.
    ASSERT_EQ(picture->GetWidth(), textured->ScaleX(96));
    ASSERT_EQ(picture->GetHeight(), textured->ScaleY(24));
    const KColor expected[4] = {KColorFromHexText(KString("FF000080")), KColorFromHexText(KString("00FF00")),
                                textured->GetMainColor(2), KColorFromHexText(KString("0000FFFF"))};
    const int32_t w = picture->GetWidth(), h = picture->GetHeight();
    // Integer division picks the band: x * 4 / w runs from 0 to 3. With a width of 96, columns 0
    // to 23 give 0, column 24 gives 1 and column 95 gives 3. Every pixel is compared, so a border
    // or a gap between the bands would fail.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            ASSERT_EQ(picture->At(x, y), expected[x * 4 / w]) << x << ", " << y;
    // Without a preset there is nothing to draw, and the method must say so by returning false.
    EXPECT_FALSE(window.MakePresetThumbnail(nullptr, content, nullptr));
}

// Closing a colour button's selection window without OK puts the old colour back; the button
// still notifies, so the definition is written again and the window counts a change.
TEST_F(TexturedConfiguration, ClosingTheSelectionWindowWithoutOkPutsTheColourBack)
{
    // Taken before the run, because the preview overwrites the style's colour while the selection
    // window is open.
    const KColor original = textured->GetMainColor(3);
    KColor live = 0;
    const bool changed = RunConfigure(
        {ClickId("maincoloreditor3"), Await([] { return Shown<KColorEditor>() != nullptr; }),
         [&] { ClickCentre(Shown<KColorEditor>()->GetSwatch(1)); }, [&] { live = textured->GetMainColor(3); },
         [&] {
             // Press and release are both sent, so the key is not left down for the steps that
             // follow.
             headless->Key(KWin::VK_ESCAPE, true);
             headless->Key(KWin::VK_ESCAPE, false);
         },
         Await([] { return Shown<KColorEditor>() == nullptr; }), Pause(), ClickId("ok")});
    EXPECT_NE(live, original) << "the preview reached the style";
    // The style and its definition are both checked: the preview may have reached either, and the
    // old colour must be back in both.
    EXPECT_EQ(textured->GetMainColor(3), original);
    EXPECT_EQ(Attribute(textured->GetResources()->GetTable(), "maincolor3"), KColorToHexText(original).ToUTF8());
    // The result says that something was applied, not that the outcome differs: the colour is the
    // same as before and a change is reported all the same.
    EXPECT_TRUE(changed);
}

TEST_F(TexturedConfiguration, ThePicture)
{
    // The picture is copied into a local, since the window is closed by the time it is compared.
    KBitmap picture;
    RunConfigure({[&] {
                      KBaseStyleConfiguration* window = Configuration();
                      ASSERT_NE(window, nullptr);
                      // The window is marked for repainting in one step and its picture is taken
                      // in the next, which leaves room for the paint in between.
                      window->Invalidate();
                  },
                  [&] { picture = Picture(Configuration()); }, ClickId("ok")});
    // An empty picture means that the step never ran; stopping here gives a clearer failure than
    // the comparison would.
    ASSERT_GT(picture.GetWidth(), 0);
    KTestPictures::Check(picture, "ui/styleconfiguration", "textured_window");
}

}  // namespace
