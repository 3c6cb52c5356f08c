#pragma once
// Where the product's editor puts what the windows' host-road tests click, measured inside the
// test program on the product's own classes (the same sources as the built library, the same
// private home, style and default size), like KEditorPlaces: the caption's "settings" button and
// the first strip button in the editor's coordinates; the main menu's rows from its corner (the
// menu opens with it at the pointer); the MIDI settings window's OK button, the "Learn"
// and "Enable" of its controller side and its first row's check box in that window's own
// coordinates.
#include <gtest/gtest.h>

#include "integration/editor/KEditorPlaces.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterControllerEditor.h"
#include "ui/controls/KPanel.h"
#include "ui/lists/KListBox.h"
#include "ui/lists/KMenuItem.h"

namespace KWindowsPlaces
{

using KEditorPlaces::Point;
using KEditorPlaces::Rect;

struct Places
{
    bool measured = false;
    int32_t width = 0;  // the editor's default size
    int32_t height = 0;
    Point settings;  // the middle of the caption's "settings" button
    Point strip0;    // on the face of the strip's first multiparameter button, above its value
    // The main menu's rows, from its top left corner (which opens at the pointer).
    Point midiSettingsRow;
    Point updateRow;
    Point homeRow;
    // In the MIDI settings window: its OK button, the controller side's "Learn", the controllers'
    // "Enable" and the check box of the first controller row.
    Point midiOk;
    Point midiLearn;
    Point midiEnable;
    Point midiCheck0;
};

class Probe : public KEditorPlaces::Probe
{
public:
    Places MeasureWindows()
    {
        Places places;
        SetUp();
        KKelvaneAudioEffectPlugin& host = Make();
        OpenEditor(host);
        KControl* root = Root(host);
        if (root != nullptr)
        {
            const KPoint origin = root->GetScreenOrigin();
            places.width = root->GetEffectiveWidth();
            places.height = root->GetEffectiveHeight();
            places.settings = Middle(root, origin, "settings");
            // The button's own face, above its value: the value's tracker and the pencil take
            // clicks of their own.
            KControl* strip = Find(root, "multiparam0");
            const Rect button = Bounds(root, origin, strip);
            const Rect value = Bounds(root, origin, strip != nullptr ? Find(strip, "Editors") : nullptr);
            if (button.Valid() && value.Valid() && value.top > button.top + 2)
                places.strip0 = Point{(value.left + value.right + 1) / 2, (button.top + value.top) / 2};
            MeasureMenu(host, places);
            MeasureMIDISettings(host, places);
            places.measured = places.settings.x >= 0 && places.strip0.x >= 0 && places.midiSettingsRow.x > -10000 &&
                              places.updateRow.x > -10000 && places.homeRow.x > -10000 && places.midiOk.x >= 0 &&
                              places.midiLearn.x >= 0 && places.midiEnable.x >= 0 && places.midiCheck0.x >= 0;
        }
        TearDown();
        return places;
    }

protected:
    static Point MiddleOf(const Rect& r)
    {
        return r.Valid() ? Point{(r.left + r.right + 1) / 2, (r.top + r.bottom + 1) / 2} : Point{};
    }
    static Rect InWindow(KControl* control)
    {
        if (control == nullptr)
            return {};
        return Rect{control->GetWindowPositionX(), control->GetWindowPositionY(),
                    control->GetWindowPositionX() + control->GetEffectiveWidth() - 1,
                    control->GetWindowPositionY() + control->GetEffectiveHeight() - 1};
    }
    // The menu "settings" opens, and where the rows of three commands lie from the pointer; the
    // menu is closed again without a choice.
    void MeasureMenu(KKelvaneAudioEffectPlugin& host, Places& places)
    {
        places.midiSettingsRow = places.updateRow = places.homeRow = Point{-10000, -10000};
        if (places.settings.x < 0)
            return;
        Click(Root(host), places.settings.x, places.settings.y);
        KMenu* menu = host.mainMenu.get();
        if (menu == nullptr || !menu->GetShownFlag())
            return;
        const auto row = [&](int32_t command) {
            for (int32_t i = 0; i < menu->GetItemCount(); ++i)
            {
                KMenuItem* item = menu->GetItem(i);
                if (item == nullptr || item->GetCommand() != command ||
                    (item->GetFlags() & KListBoxItemBaseWithFeatures::ItemEnabled) == 0)
                    continue;
                // From the menu's corner: the menu opens with it at the pointer where the screen has
                // room (the host road's screen has; the work area here may push it aside).
                const KRect r = menu->GetItemRect(i);
                return Point{(r.left + r.right + 1) / 2, (r.top + r.bottom + 1) / 2};
            }
            return Point{-10000, -10000};
        };
        places.midiSettingsRow = row(KKelvaneAudioEffectPlugin::MenuMIDISettings);
        places.updateRow = row(KKelvaneAudioEffectPlugin::MenuCheckForUpdates);
        places.homeRow = row(KKelvaneAudioEffectPlugin::MenuHome);
        menu->CloseMenu();
        Pump();
    }
    // The window the menu's "MIDI settings" opens, made as the command makes it.
    void MeasureMIDISettings(KKelvaneAudioEffectPlugin& host, Places& places)
    {
        host.OpenControllerEditor(-1, false);
        Pump();
        auto* window = host.controllerEditor;
        if (window == nullptr)
            return;
        places.midiOk = MiddleOf(InWindow(window->GetOkButton()));
        KControl* controllers = window->GetControllersPanel();
        KControl* midi = controllers != nullptr ? Find(controllers, "MIDI") : nullptr;
        KCaptionButton* learn = midi != nullptr ? KCaptionButton::Find(midi, KString("Learn")) : nullptr;
        places.midiLearn = MiddleOf(InWindow(learn != nullptr ? Linked(window, learn) : nullptr));
        KCaptionButton* enable =
            controllers != nullptr ? KCaptionButton::Find(controllers, KString("Enable")) : nullptr;
        places.midiEnable = MiddleOf(InWindow(enable != nullptr ? Linked(window, enable) : nullptr));
        if (auto* list = window->GetControllerList())
        {
            const KRect box = list->GetCheckBoxRect(0);
            if (!box.IsEmpty())
                places.midiCheck0 = Point{list->GetWindowPositionX() + (box.left + box.right) / 2,
                                          list->GetWindowPositionY() + (box.top + box.bottom) / 2};
        }
        host.CloseControllerEditor();
        Pump();
    }
};

// Measured once per program, without a display (the editor is made in memory).
inline const Places& Measured()
{
    static const Places places = [] {
        KProduct::DisplayVariable noDisplay{true};
        Probe probe;
        return probe.MeasureWindows();
    }();
    return places;
}

}  // namespace KWindowsPlaces
