#pragma once
// Where the headless windows' tests click beyond KWindowsPlaces, measured the same way inside the
// test program on the product's own classes: the main menu's "Settings" row from its corner and,
// in the "Settings" window's own coordinates, the check mark of its online exchange box; the
// strip's learn menu's "Attach MIDI controller" row in the menu's window, and the controller
// side's "Learn" of the MIDI settings window it opens (at row 0 of a fresh instance): where it
// lies, and its picture lit and, after a click on it, off.
#include <vector>

#include "graphics/KBitmap.h"
#include "integration/windows/KWindowsPlaces.h"
#include "shell/KAdapterMultiParameter.h"
#include "shell/KKelvaneAudioEffectPluginSettingsWindow.h"
#include "shell/KMultiParameterHostParameters.h"

namespace KHeadlessWindowsPlaces
{

using KEditorPlaces::Point;
using KEditorPlaces::Rect;

struct Places
{
    bool measured = false;
    Point settingsRow;               // from the menu's top left corner
    Point exchangeBox;               // in the settings window
    Point attachRow;                 // in the learn menu's window
    Rect learnRect;                  // in the MIDI settings window
    std::vector<uint32_t> learnLit;  // 0x00RRGGBB, row by row
    std::vector<uint32_t> learnOff;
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

class Probe : public KWindowsPlaces::Probe
{
public:
    Places MeasureMore()
    {
        Places places;
        SetUp();
        KKelvaneAudioEffectPlugin& host = Make();
        OpenEditor(host);
        if (KControl* root = Root(host))
        {
            const Point settings = Middle(root, root->GetScreenOrigin(), "settings");
            if (settings.x >= 0)
            {
                Click(root, settings.x, settings.y);
                if (KMenu* menu = host.mainMenu.get(); menu != nullptr && menu->GetShownFlag())
                {
                    for (int32_t i = 0; i < menu->GetItemCount(); ++i)
                        if (KMenuItem* item = menu->GetItem(i);
                            item != nullptr && item->GetCommand() == KKelvaneAudioEffectPlugin::MenuSettings)
                        {
                            const KRect r = menu->GetItemRect(i);
                            places.settingsRow = Point{(r.left + r.right + 1) / 2, (r.top + r.bottom + 1) / 2};
                        }
                    menu->CloseMenu();
                    Pump();
                }
            }
            host.ExecuteMainMenuCommand(KKelvaneAudioEffectPlugin::MenuSettings);
            Pump();
            if (auto* window = host.settingsWindow.window)
                if (KCheckBox* box = window->GetExchangeBox())
                {
                    // The check mark, at the box's left as a click on it toggles the box.
                    const Rect r = InWindow(box);
                    places.exchangeBox = Point{r.left + 4, (r.top + r.bottom + 1) / 2};
                }
        }
        MeasureAttach(host, places);
        places.measured = places.settingsRow.x >= 0 && places.exchangeBox.x >= 0 && places.attachRow.x >= 0 &&
                          !places.learnLit.empty() && !places.learnOff.empty() && places.learnLit != places.learnOff;
        TearDown();
        return places;
    }

private:
    std::vector<uint32_t> WindowCrop(KControl* window, const Rect& r)
    {
        KBitmap bitmap;
        if (!System()->CopyWindowBitmap(window, bitmap))
            return {};
        return Crop(std::vector<uint32_t>(bitmap.GetPixels(),
                                          bitmap.GetPixels() + size_t(bitmap.GetWidth()) * size_t(bitmap.GetHeight())),
                    bitmap.GetWidth(), r);
    }
    void MeasureAttach(KKelvaneAudioEffectPlugin& host, Places& places)
    {
        host.CloseSettingsWindow();
        Pump();
        KControl* anchor = host.multiParameterControls[0].button;
        auto* multi = dynamic_cast<KAdapterMultiParameter*>(&host.multiParameters[0]);
        if (anchor == nullptr || multi == nullptr)
            return;
        host.ShowLearnMenu(0, anchor);
        Pump();
        if (KMenu* menu = multi->GetLearnMenu())
        {
            for (int32_t i = 0; i < menu->GetItemCount(); ++i)
                if (menu->GetItem(i)->GetCommand() == KAdapterMultiParameter::CommandAttachMIDIController)
                {
                    const KRect r = menu->GetItemRect(i);
                    places.attachRow = Point{menu->GetWindowPositionX() + r.left + 10,
                                             menu->GetWindowPositionY() + (r.top + r.bottom + 1) / 2};
                }
            menu->CloseMenu();
            Pump();
        }
        host.AttachMIDIController(KMultiParameterHostParameters::GroupText(0));
        Pump();
        Headless()->AdvanceTime(500);
        Pump();
        auto* window = host.controllerEditor;
        if (window == nullptr || window->GetSelectedRow() != 0 || !window->IsLearning(0))
            return;
        KControl* midi = Find(window->GetControllersPanel(), "MIDI");
        KCaptionButton* description = midi != nullptr ? KCaptionButton::Find(midi, KString("Learn")) : nullptr;
        KControl* learn = description != nullptr ? Linked(window, description) : nullptr;
        places.learnRect = InWindow(learn);
        places.learnLit = WindowCrop(window, places.learnRect);
        if (learn != nullptr)
            Click(learn);
        Pump();
        if (!window->IsLearning(0))
            places.learnOff = WindowCrop(window, places.learnRect);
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
        return probe.MeasureMore();
    }();
    return places;
}

}  // namespace KHeadlessWindowsPlaces
