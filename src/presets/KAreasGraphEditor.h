#pragma once
// KAreasGraphT<KValueFrequencyLog>::Editor: the modal window "Area settings" over an areas graph:
// the graph's settings ("Globals"), the list of its areas with "Add" and "Delete", and the
// properties of the list's current area ("Properties"). The controls change the graph directly
// while the window is open; every change posts the window's notify event, on which the owner
// repaints its graph. Any end but "Ok" puts back the areas and settings the window opened with.
//
// The window is its own preset owner under its window name: a preset is the graph's Store element.
#include <cstdint>
#include <vector>

#include "core/KString.h"
#include "plugin/KUnitValues.h"
#include "plugin/KValueNumber.h"
#include "presets/KPresetManager.h"
#include "ui/controls/KDialogButtons.h"
#include "ui/controls/KWindow.h"
#include "ui/editors/KAreasGraph.h"
#include "ui/editors/KAreasListBox.h"

class KCaptionButton;
class KCheckBox;
class KColorButton;
class KEdit;
class KPanel;
class KTracker;
class KXMLItem;
struct KOnClickParams;
struct KOnNotifyParams;

template <>
class KAreasGraphT<KValueFrequencyLog>::Editor : public KWindow
{
public:
    using Graph = KAreasGraphT<KValueFrequencyLog>;
    using Area = Graph::Item;
    using PresetManager = KPresetManagerT<Editor>;
    using IntValue = KValueNumber<int, int, 1, 0>;
    static constexpr int32_t ListMinimalWidth = 200;
    static constexpr int32_t PropertiesMinimalWidth = 200;

    // Runs after the window's preset bar is in its caption, with the window and its manager:
    // whoever watches the windows made (tests) installs it.
    using PresetBarFactory = void (*)(Editor& window, PresetManager& presets);
    // [host set-up] The installed factory (null by default).
    static PresetBarFactory& PresetBar();

    // [user-interface] A window named `name` over the caller's graph, which must outlive it (null:
    // a graph of the window's own). A parent's root takes the window over (so only a window made
    // with new gets one); the owner runs it with ShowModal: 1 for "Ok", 2 for "Cancel".
    Editor(KControl* parent, const KString& name, Graph* graph);
    // [user-interface] The controls go before the values they show; the areas stay in the graph.
    ~Editor() override;
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // [user-interface] The modal run; any end but "Ok" (Cancel, Escape, the close box) restores
    // the areas and settings the window opened with and, when they differed, notifies.
    int32_t ShowModal(KControl* owner) override;
    // [user-interface] Under the graph's lock: the list follows the graph's areas, the property
    // controls bind to the list's current area (none when the list is empty), the globals show the
    // graph's settings.
    void Actualise() override;

    // ------------------------------------------------------------ presets, each [user-interface]
    // The presets come first: the preset menu of the window's manager over the owner; "Edit" (and
    // a presets file that is missing or cannot be read) then runs this window modally over the
    // owner. The modal result, 0 when the menu did all there was to do.
    int32_t ShowPresetMenu(KControl* owner);
    // The graph reads the preset (all areas replaced), then Actualise, a new layout and the notify
    // event. True.
    bool LoadPreset(KXMLItem& preset, KObject* control);
    // Asks for the name (unless kept), then the graph writes itself into the preset. False when
    // cancelled.
    bool StorePreset(KXMLItem& preset, int32_t count, KObject* control, bool keepName);

    // ------------------------------------------------------------ handlers, each [user-interface]
    // A new area with the defaults, selected, its name edit focused with the whole name selected.
    void OnAddClicked(KOnItemParams<KCaptionButton*>* params);
    // The list's current area goes; nothing without areas.
    void OnDeleteClicked(KOnItemParams<KCaptionButton*>* params);
    void OnSelectionChanged(KOnNotifyParams* params);
    // The area the properties show takes the edit's text as its name.
    void OnNameChanged(KOnNotifyParams* params);
    // Any other control changed the graph: the window notifies (the list repaints for checks and
    // moves).
    void OnControlChanged(KOnNotifyParams* params);
    void OnAreaChecked(KOnItemParams<Area*>* params);
    void OnCancelClicked(KOnClickParams* params);

    // [user-interface] The areas and settings of the opening back into the graph; false when
    // nothing differed (nothing is then touched).
    bool Restore();

    // ------------------------------------------------------------ parts
    Graph* GetGraph() const { return graph_; }
    KAreasListBox* GetList() const { return list_; }
    KPanel* GetGlobalsPanel() const { return globals_; }
    KPanel* GetPropertiesPanel() const { return properties_; }
    KTracker* GetRowHeightTracker() const { return rowHeightTracker_; }
    KTracker* GetOpacityTracker() const { return opacityTracker_; }
    KCheckBox* GetMaximizeRowsBox() const { return maximizeRows_; }
    KCheckBox* GetFromTopBox() const { return fromTop_; }
    KCheckBox* GetInvertRowsBox() const { return invertRows_; }
    KEdit* GetNameEdit() const { return nameEdit_; }
    KColorButton* GetColorButton() const { return colorButton_; }
    KTracker* GetMinTracker() const { return minTracker_; }
    KTracker* GetMaxTracker() const { return maxTracker_; }
    KTracker* GetRowTracker() const { return rowTracker_; }
    KTracker* GetHeightTracker() const { return heightTracker_; }
    IntValue& GetRowValue() { return rowValue_; }
    IntValue& GetHeightValue() { return heightValue_; }
    // The area the property controls show (null: none).
    Area* GetBoundArea() const { return bound_; }
    KDialogButtons& GetButtons() { return buttons_; }
    PresetManager& GetPresets() { return presets_; }

private:
    // What Cancel gives back: every area's fields and the graph's settings.
    struct SavedArea
    {
        KString name;
        double minimum = 0.0, maximum = 0.0;
        KColor color = 0;
        int32_t row = 0, height = 1;
        uint8_t flags = 0;
        bool operator==(const SavedArea& other) const;
    };
    struct Saved
    {
        std::vector<SavedArea> areas;
        uint32_t rowHeight = 0;
        uint8_t fromTop = 0, invertRows = 0, maximizeRows = 0;
        double alpha = 0.0;
        bool operator==(const Saved& other) const;
    };
    Saved Capture() const;
    void BuildGlobals();
    void BuildList();
    void BuildProperties();
    // The property controls show the area (null: none) and the panel is enabled only with one.
    void Bind(Area* area);
    void Changed();

    Graph ownGraph_;
    Graph* graph_ = nullptr;
    KAreasListBox* list_ = nullptr;
    PresetManager presets_;
    KPanel* globals_ = nullptr;
    KPanel* properties_ = nullptr;
    KEdit* nameEdit_ = nullptr;
    KColorButton* colorButton_ = nullptr;
    KTracker* minTracker_ = nullptr;
    KTracker* maxTracker_ = nullptr;
    KTracker* rowTracker_ = nullptr;
    KTracker* heightTracker_ = nullptr;
    IntValue rowValue_;
    IntValue heightValue_;
    KTracker* rowHeightTracker_ = nullptr;
    KTracker* opacityTracker_ = nullptr;
    KCheckBox* maximizeRows_ = nullptr;
    KCheckBox* fromTop_ = nullptr;
    KCheckBox* invertRows_ = nullptr;
    KDialogButtons buttons_;
    Saved saved_;
    Area* bound_ = nullptr;
    // Set while the window itself writes the name edit: that is no user's rename.
    bool binding_ = false;
};

using KAreasGraphEditor = KAreasGraphT<KValueFrequencyLog>::Editor;

// [host set-up] Installs the areas graph's editor runner: the window's preset menu, then (on
// "Edit", or without presets) the modal window over the graph.
void KInstallAreasGraphEditor();
