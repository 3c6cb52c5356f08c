#pragma once
// KTexturedStyleConfiguration: the "Style configuration" window of the textured style (the
// product's): a warning, the list of the style files of the styles folder ("Available styles"),
// the two size factors from 80 % to 200 % in steps of 10 % and the four main colours with their
// preset bar. Choosing a style keeps the user's colours and factors: they travel from the old
// style to the new one in the settings element.
#include <cstdint>

#include "core/KString.h"
#include "plugin/KUnitValues.h"
#include "presets/KBaseStyleConfiguration.h"
#include "ui/lists/KListBox.h"

class KTexturedStyle;
class KTracker;

class KTexturedStyleConfiguration : public KBaseStyleConfiguration
{
public:
    // The list of style files. A list always has a current row once it holds items; while no
    // row names the style, a click on that row still counts as choosing it.
    class StylesList : public KListBoxT<KStringListBoxItemList>
    {
    public:
        // [user-interface] chosen (the window's) tells whether a row names the style.
        StylesList(KControl* parent, const KString& id, const bool* chosen);
        // Slot 42: [user-interface]
        void OnItemClick(KSystemEvent& event, int32_t index) override;

    private:
        const bool* chosen;
    };
    static constexpr double ResizeStep = 0.1;
    static constexpr double ResizeMinimum = 0.8;
    static constexpr double ResizeMaximum = 2.0;
    static constexpr int32_t StylesMinimalVisibleRows = 8;
    static constexpr int32_t StylesMinimalWidth = 300;

    // [user-interface] The window over the parent for the style (not owned, outlives the window).
    KTexturedStyleConfiguration(KControl* parent, KTexturedStyle* style);
    ~KTexturedStyleConfiguration() override;

    // [user-interface] What KTexturedStyle::Configure runs: built, shown modally over the owner,
    // destroyed; whether the style changed.
    static bool Run(KTexturedStyle& style, KControl* owner);

    // [user-interface] The styles list's selection or a size tracker changed: the style's settings
    // with the chosen style and factors loaded again (the chosen style's file included), the
    // definition read again and the style's windows laid out again. A KException of the style
    // passes on to the event dispatch.
    void OnSettingsChanged(KOnNotifyParams* params);

    StylesList* GetStylesList() const { return stylesList; }
    // Whether the list's current item names the style to load: the style's own file when the
    // window opened, or the item the user chose since. The list always has a current row once it
    // holds items, so a style whose name matches no file needs this to keep its pack.
    bool IsStyleChosen() const { return styleChosen; }
    const KString& GetStylesFolder() const { return stylesFolder; }
    KValueStepPercents& GetResizeX() { return resizeX; }
    KValueStepPercents& GetResizeY() { return resizeY; }
    KTracker* GetResizeXTracker() const { return resizeXTracker; }
    KTracker* GetResizeYTracker() const { return resizeYTracker; }

protected:
    // A snapshot that names no style file (the built-in pack served) brings the built-in pack
    // back; otherwise the named style is loaded again.
    void RestoreSnapshot() override;

private:
    KTexturedStyle* textured = nullptr;
    StylesList* stylesList = nullptr;  // owned by the control tree
    KString stylesFolder;
    // The factors the two values edit (before the values, which point at them).
    double resizeXFactor = 1.0;
    double resizeYFactor = 1.0;
    KValueStepPercents resizeX;
    KValueStepPercents resizeY;
    KTracker* resizeXTracker = nullptr;
    KTracker* resizeYTracker = nullptr;
    bool styleChosen = false;
};
