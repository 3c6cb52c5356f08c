#pragma once
// Where the headless windows' preset rows click, measured inside the test program on the product's
// own classes (the same sources as the built library) in a fresh private home, where the preset
// window starts the user's presets file from the factory presets: the caption's "presetbutton" in
// the editor; in the window "KOrvantapresets" it opens, the tree's first folder below the root,
// the first row of the presets list once that folder is selected, and the list's "Load". The probe
// loads that preset by the window's own command and keeps the value of every parameter the host
// sees, before and after, as the product's own instance reads them. Also the editor's caption row
// as the product paints it, on the simple page and on the full editor; where the strip's first
// multiparameter shows its value; and the simple page's first multiparameter knob.
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/KTestXML.h"
#include "integration/windows/KWindowsPlaces.h"
#include "platform/os/KOSFiles.h"
#include "presets/windows/KPresetWindow.h"
#include "ui/lists/KTreeControl.h"

namespace KHeadlessWindowsPlaces
{

using KEditorPlaces::Point;
using KEditorPlaces::Rect;

struct PresetPlaces
{
    bool measured = false;
    KEditorPlaces::Point presetButton;  // in the editor
    KEditorPlaces::Point firstFolder;   // in the preset window
    KEditorPlaces::Point firstPreset;
    KEditorPlaces::Point load;
    int32_t listedInFolder = 0;  // presets the first folder lists
    std::vector<double> before;  // every host parameter by index, before the load
    std::vector<double> after;   // and once the first folder's first preset was loaded
};

class PresetProbe : public KWindowsPlaces::Probe
{
public:
    PresetPlaces MeasurePresets()
    {
        PresetPlaces places;
        SetUp();
        KKelvaneAudioEffectPlugin& host = Make();
        OpenEditor(host);
        if (KControl* root = Root(host))
        {
            places.presetButton = Middle(root, root->GetScreenOrigin(), "presetbutton");
            places.before = Values(host);
            if (places.presetButton.x >= 0)
            {
                Click(root, places.presetButton.x, places.presetButton.y);
                Pump();
            }
            if (KPresetWindow* window = host.presetManager.GetPresetWindow();
                window != nullptr && window->GetShownFlag())
                MeasureWindow(host, window, places);
        }
        places.measured = places.presetButton.x >= 0 && places.firstFolder.x >= 0 && places.firstPreset.x >= 0 &&
                          places.load.x >= 0 && places.listedInFolder > 0 &&
                          places.after.size() == places.before.size() && places.after != places.before;
        TearDown();
        return places;
    }

private:
    static std::vector<double> Values(KKelvaneAudioEffectPlugin& host)
    {
        std::vector<double> values;
        for (int32_t i = 0; i < host.GetParameterCount(); ++i)
            values.push_back(host.GetParameter(i));
        return values;
    }
    // The places from the controls' geometry (a window just shown takes no pointer input for a
    // moment, so the probe does not click in it); the selected folder's first row then loaded by
    // the window's own command, as its "Load" runs it.
    void MeasureWindow(KKelvaneAudioEffectPlugin& host, KPresetWindow* window, PresetPlaces& places)
    {
        auto* tree = window->GetTree();
        auto* list = dynamic_cast<KListBoxBase*>(Find(window, "listbox"));
        if (tree == nullptr || list == nullptr)
            return;
        // The root is shown: the first folder is the second row.
        KTreeControlItem* first = tree->ItemAtIndex(1);
        const KRect folder = tree->GetItemRect(first);
        if (folder.IsEmpty())
            return;
        places.firstFolder = Point{tree->GetWindowPositionX() + (folder.left + folder.right) / 2,
                                   tree->GetWindowPositionY() + (folder.top + folder.bottom) / 2};
        tree->SetSelectedItem(first, true);
        Pump();
        places.listedInFolder = list->GetItemCount();
        const KRect row = list->GetItemRect(0);
        if (row.IsEmpty() || list->GetItemAt((row.left + row.right) / 2, (row.top + row.bottom) / 2) != 0)
            return;
        places.firstPreset = Point{list->GetWindowPositionX() + (row.left + row.right) / 2,
                                   list->GetWindowPositionY() + (row.top + row.bottom) / 2};
        places.load = MiddleOf(InWindow(Find(list, "load")));
        if (list->GetCurrentIndex() != 0)
            return;
        window->OnLoadPreset();
        Pump();
        places.after = Values(host);
    }
};

// Measured once per program, without a display (the editor is made in memory).
inline const PresetPlaces& MeasuredPresets()
{
    static const PresetPlaces places = KWindowsPlaces::MeasureWithoutDisplay(&PresetProbe::MeasurePresets);
    return places;
}

}  // namespace KHeadlessWindowsPlaces

namespace KHeadlessWindowsPlaces
{

// A fresh instance, made after the user's folder got the active presets file `activeText` (none
// when empty), with its editor open and a state holding the multiparameters' elements loaded
// (none when empty): what `measure(host, root)` finds in it, measured without a display.
template <class Result, class Body>
Result MeasureOnEditor(const std::string& activeText, const std::string& multiParameters, Body&& measure)
{
    class EditorProbe : public KWindowsPlaces::Probe
    {
    public:
        using Probe::Bounds;
        using Probe::CaptionButton;
        using Probe::Find;
        using Probe::MiddleOf;
        using Probe::WindowCrop;
        Result Run(const std::string& active, const std::string& elements, Body& body)
        {
            Result result{};
            SetUp();
            if (!active.empty())
            {
                KOS::CreateDirectory(home_.Config() + "/Kelvane");
                std::ofstream(home_.Config() + "/Kelvane/KOrvantapresets.active", std::ios::binary) << active;
            }
            KKelvaneAudioEffectPlugin& host = Make();
            OpenEditor(host);
            if (!elements.empty())
            {
                const auto state =
                    KTestXML::ParseXml("<settings><MultiParameters>" + elements + "</MultiParameters></settings>");
                host.LoadStateFrom(*state);
            }
            Pump();
            if (KControl* root = Root(host))
                result = body(*this, host, root);
            TearDown();
            return result;
        }
    };
    KProduct::DisplayVariable noDisplay{true};
    EditorProbe probe;
    return probe.Run(activeText, multiParameters, measure);
}

// The editor's caption row (from the caption's "EditButton" on the simple page, from "settings"
// without it) across the editor and its picture (0x00RRGGBB, row by row), for an instance that
// found the active presets file `activeText` in the user's folder (none when empty).
struct CaptionRow
{
    bool measured = false;
    bool simplePage = false;  // the caption has its "EditButton"
    Rect row;
    std::vector<uint32_t> picture;
};

inline CaptionRow MeasureCaption(const std::string& activeText)
{
    return MeasureOnEditor<CaptionRow>(activeText, "", [](auto& probe, KKelvaneAudioEffectPlugin&, KControl* root) {
        CaptionRow caption;
        KControl* edit = probe.CaptionButton(root, "EditButton");
        caption.simplePage = edit != nullptr;
        const Rect button =
            probe.Bounds(root, root->GetScreenOrigin(), edit != nullptr ? edit : probe.CaptionButton(root, "settings"));
        if (button.Valid())
        {
            caption.row = Rect{0, button.top, root->GetEffectiveWidth() - 1, button.bottom};
            caption.picture = probe.WindowCrop(root, caption.row);
        }
        caption.measured = !caption.picture.empty();
        return caption;
    });
}

// The middle of the strip's first multiparameter value (its "Editors"), in the editor, for an
// instance that loaded the multiparameters' elements (each "<MultiParameterN ...>").
inline Point MeasureStripValue(const std::string& elements)
{
    return MeasureOnEditor<Point>("", elements, [](auto& probe, KKelvaneAudioEffectPlugin&, KControl* root) {
        KControl* strip = probe.Find(root, "multiparam0");
        return probe.MiddleOf(
            probe.Bounds(root, root->GetScreenOrigin(), strip != nullptr ? probe.Find(strip, "Editors") : nullptr));
    });
}

// The first knob of the simple page's named multiparameters, for an instance that found the
// active presets file `activeText` in the user's folder: its multiparameter's index (-1 for
// none) and its middle in the editor.
struct PageKnob
{
    int32_t index = -1;
    Point at;
};

inline PageKnob MeasurePageKnob(const std::string& activeText)
{
    return MeasureOnEditor<PageKnob>(activeText, "", [](auto& probe, KKelvaneAudioEffectPlugin& host, KControl* root) {
        for (int32_t i = 0; i < 4; ++i)
            if (KControl* knob = host.multiParameterControls[i].pageKnob; knob != nullptr && knob->GetVisibleFlag())
                if (const Rect r = probe.Bounds(root, root->GetScreenOrigin(), knob); r.Valid())
                    return PageKnob{i, probe.MiddleOf(r)};
        return PageKnob{};
    });
}

}  // namespace KHeadlessWindowsPlaces
