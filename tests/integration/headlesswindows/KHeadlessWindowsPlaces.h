#pragma once
// Where the headless windows' tests click beyond KWindowsPlaces, measured the same way inside the
// test program on the product's own classes: the main menu's "Settings" row from its corner and,
// in the "Settings" window's own coordinates, the check mark of its online exchange box; the
// strip's learn menu's "Attach MIDI controller" row in the menu's window, and the controller
// side's "Learn" of the MIDI settings window it opens (at row 0 of a fresh instance): where it
// lies, and its picture lit and, after a click on it, off.
#include <vector>

#include "integration/windows/KWindowsPlaces.h"
#include "shell/KKelvaneAudioEffectPluginSettingsWindow.h"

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

using KWindowsPlaces::Crop;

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
    void MeasureAttach(KKelvaneAudioEffectPlugin& host, Places& places)
    {
        host.CloseSettingsWindow();
        Pump();
        places.attachRow = MeasureAttachRow(host);
        auto* window = OpenAttachWindow(host);
        if (window == nullptr || window->GetSelectedRow() != 0 || !window->IsLearning(0))
            return;
        const KWindowsPlaces::LearnPictures learn = MeasureLearn(host, window, 0);
        places.learnRect = learn.rect;
        places.learnLit = learn.lit;
        places.learnOff = learn.off;
    }
};

// Measured once per program, without a display (the editor is made in memory).
inline const Places& Measured()
{
    static const Places places = KWindowsPlaces::MeasureWithoutDisplay(&Probe::MeasureMore);
    return places;
}

}  // namespace KHeadlessWindowsPlaces
