#pragma once
// Where the product's editor puts what the windows' host-road tests click, measured inside the
// test program on the product's own classes (the same sources as the built library, the same
// private home, style and default size), like KEditorPlaces: the caption's "settings" button and
// the first strip button in the editor's coordinates; the main menu's rows from its corner (the
// menu opens with it at the pointer); the MIDI settings window's OK button, the "Learn"
// and "Enable" of its controller side and its first row's check box in that window's own
// coordinates. The probe also measures, for the tests that go further, the strip's learn menu and
// the window its "Attach MIDI controller" opens.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/KBitmap.h"
#include "integration/editor/KEditorPlaces.h"
#include "shell/KAdapterMultiParameter.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterControllerEditor.h"
#include "shell/KMultiParameterHostParameters.h"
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

// The rectangle of a picture, row by row, without the alpha byte; empty when it does not fit.
inline std::vector<uint32_t> Crop(const std::vector<uint32_t>& pixels, int32_t width, const Rect& r)
{
    std::vector<uint32_t> crop;
    if (!r.Valid() || width <= 0 || r.left < 0 || r.top < 0 || r.right >= width ||
        size_t(r.bottom + 1) * size_t(width) > pixels.size())
        return crop;
    for (int32_t y = r.top; y <= r.bottom; ++y)
        for (int32_t x = r.left; x <= r.right; ++x)
            crop.push_back(pixels[size_t(y) * size_t(width) + size_t(x)] & 0x00FFFFFFu);
    return crop;
}

// The controller side's "Learn" of a MIDI settings window: where it lies in the window, and its
// picture as it shows and once a click on it switched the row's learning off.
struct LearnPictures
{
    Rect rect;
    std::vector<uint32_t> lit;  // 0x00RRGGBB, row by row
    std::vector<uint32_t> off;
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
    using ControllerEditor = KAudioEffectPluginToAudioPluginAdapter::ControllerEditor;

    // The controller side's "Learn" button of the window, or null.
    static KControl* LearnButton(ControllerEditor* window)
    {
        KControl* controllers = window != nullptr ? window->GetControllersPanel() : nullptr;
        KControl* midi = controllers != nullptr ? Find(controllers, "MIDI") : nullptr;
        KCaptionButton* learn = midi != nullptr ? KCaptionButton::Find(midi, KString("Learn")) : nullptr;
        return learn != nullptr ? Linked(window, learn) : nullptr;
    }
    std::vector<uint32_t> WindowCrop(KControl* window, const Rect& r)
    {
        KBitmap bitmap;
        if (!System()->CopyWindowBitmap(window, bitmap))
            return {};
        return Crop(std::vector<uint32_t>(bitmap.GetPixels(),
                                          bitmap.GetPixels() + size_t(bitmap.GetWidth()) * size_t(bitmap.GetHeight())),
                    bitmap.GetWidth(), r);
    }
    // The learn menu of the strip's first multiparameter, and where its "Attach MIDI controller"
    // row lies in the menu's window ({-10000, -10000} when it is not there); the menu's size goes
    // to `menuSize` when given. The menu is closed again without a choice.
    Point MeasureAttachRow(KKelvaneAudioEffectPlugin& host, Point* menuSize = nullptr)
    {
        Point row{-10000, -10000};
        KControl* anchor = host.multiParameterControls[0].button;
        auto* multi = dynamic_cast<KAdapterMultiParameter*>(&host.multiParameters[0]);
        if (anchor == nullptr || multi == nullptr)
            return row;
        host.ShowLearnMenu(0, anchor);
        Pump();
        KMenu* menu = multi->GetLearnMenu();
        if (menu == nullptr)
            return row;
        for (int32_t i = 0; i < menu->GetItemCount(); ++i)
            if (menu->GetItem(i)->GetCommand() == KAdapterMultiParameter::CommandAttachMIDIController)
            {
                // In the menu's window: where the menu opens depends on the screen's room.
                const KRect r = menu->GetItemRect(i);
                row = Point{menu->GetWindowPositionX() + r.left + 10,
                            menu->GetWindowPositionY() + (r.top + r.bottom + 1) / 2};
                if (menuSize != nullptr)
                    *menuSize = Point{menu->GetRoot()->GetEffectiveWidth(), menu->GetRoot()->GetEffectiveHeight()};
            }
        menu->CloseMenu();
        Pump();
        return row;
    }
    // The window "Attach MIDI controller" opens for the strip's first multiparameter, made as the
    // command makes it, once it has settled.
    ControllerEditor* OpenAttachWindow(KKelvaneAudioEffectPlugin& host)
    {
        host.AttachMIDIController(KMultiParameterHostParameters::GroupText(0));
        Pump();
        Headless()->AdvanceTime(500);
        Pump();
        return host.controllerEditor;
    }
    // The window's "Learn" lit for the row, then clicked off; the window is closed after.
    LearnPictures MeasureLearn(KKelvaneAudioEffectPlugin& host, ControllerEditor* window, int32_t row)
    {
        LearnPictures pictures;
        KControl* learn = LearnButton(window);
        pictures.rect = InWindow(learn);
        pictures.lit = WindowCrop(window, pictures.rect);
        if (learn != nullptr)
            Click(learn);
        Pump();
        if (!window->IsLearning(row))
            pictures.off = WindowCrop(window, pictures.rect);
        host.CloseControllerEditor();
        Pump();
        return pictures;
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
        places.midiLearn = MiddleOf(InWindow(LearnButton(window)));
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

// What a probe's measure gives, without a display (the editor is made in memory).
template <class ProbeType, class Result>
Result MeasureWithoutDisplay(Result (ProbeType::*measure)())
{
    KProduct::DisplayVariable noDisplay{true};
    ProbeType probe;
    return (probe.*measure)();
}

// Measured once per program.
inline const Places& Measured()
{
    static const Places places = MeasureWithoutDisplay(&Probe::MeasureWindows);
    return places;
}

}  // namespace KWindowsPlaces
