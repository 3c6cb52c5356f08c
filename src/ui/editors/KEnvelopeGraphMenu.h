#pragma once
// KEnvelopeGraphMenu: the pop-up window the envelope graph opens with the right mouse button. It is
// built anew for every opening, runs modally at the pointer and acts on the points the gesture chose
// (the point under the pointer, the selection, a segment's points or all points): global switches
// of the envelope, point commands, and the curvature and smoothing settings of its points. Every
// change is made at once by a handler under the graph's point lock and announced after the lock is
// given back; only "Insert point" and "Clear points" act after the window has closed.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/KGeometry.h"
#include "ui/controls/KDialogButtons.h"
#include "ui/lists/KWindowMenu.h"

class KBitmap;
class KButton;
class KButtonWithInfo;
class KCheckBoxWithInfo;
class KEnvelope;
class KEnvelopeGraph;
class KGraphEditor;
class KMenu;
class KSelector;
struct KEnvelopePoint;
struct KOnClickParams;
struct KOnNotifyParams;

class KEnvelopeGraphMenu : public KWindowMenu
{
public:
    // Modal results beside "Ok" (1).
    static constexpr int32_t ResultInsert = 10;
    static constexpr int32_t ResultClear = 12;
    // The units menu: "Disable" and the integer axes of 3 to 16 units.
    static constexpr int32_t MinUnits = 3;
    static constexpr int32_t MaxUnits = 16;

    // The step sequencer window: the owner, the graph's step count and values (both written back),
    // the value range and the base value; true when it closed with "Ok". Installed by the layer
    // that has the step sequencer editor; without one the command changes nothing.
    using StepSequencerRunner =
        std::function<bool(KControl* owner, int32_t& count, float* values, double minY, double maxY, double baseline)>;
    // [host set-up] The installed runner (empty by default).
    static StepSequencerRunner& StepSequencer();

    // The pictures of the curvature selector: one per segment type, this many pixels square.
    static constexpr int32_t TypeIconSize = 48;
    static constexpr int32_t TypeIconCount = 12;
    // [any thread] Draws the picture of a segment type into a bitmap of TypeIconSize square:
    // cleared to transparent black, then a sample curve of the type in the colour (Overlay) from
    // the lower left to the upper right of the 42-pixel area inside a 3-pixel margin. A type
    // outside 0..11 leaves the bitmap clear.
    static void DrawTypeIcon(KBitmap& icon, int32_t type, uint32_t colour);

    // [user-interface] Builds the window for the points (the caller's list, which must outlive
    // the menu); position is in editor pixels; noPointHit: not opened on a point itself.
    KEnvelopeGraphMenu(KGraphEditor* editor, KEnvelopeGraph* graph, KPoint position,
                       const std::vector<KEnvelopePoint*>& points, bool noPointHit);
    // Releases the controls with the window.
    ~KEnvelopeGraphMenu() override;

    // [user-interface] Lays the window out, moves it to the pointer, shows it modally over the
    // editor and acts on the result (10 inserts a point, 12 clears the menu's points). Returns the
    // modal result (0 when the guard caught a failure).
    int32_t ExecuteMenu();

    // [any thread] Posts the graph's OnChange (the graph the sender) and OnChangeNotify (the menu
    // the sender), then repaints the editor.
    void PostNotify() override;

    // ------------------------------------------------------------ handlers, each [user-interface]
    void OnGlobalChange(KOnNotifyParams* params);
    void OnLockChange(KOnNotifyParams* params);
    void OnCurvatureChange(KOnNotifyParams* params);
    void OnClearCurvature(KOnClickParams* params);
    void OnLockSidesChange(KOnNotifyParams* params);
    void OnProportionalChange(KOnNotifyParams* params);
    void OnSmoothnessCheckChange(KOnNotifyParams* params);
    void OnClearSmoothing(KOnClickParams* params);
    void OnDistribute(KOnClickParams* params);
    void OnRandomize(KOnClickParams* params);
    void OnStepSequencer(KOnClickParams* params);
    // The "Menu" button beside a snap box: its tag says x (0) or y (1).
    void OnUnitsMenu(KOnClickParams* params);
    // [user-interface] The rows of the units menu: "Disable" (command 0), then "3" to "16" with
    // their numbers; the row of the current units shows the ticked icon (48), the others the
    // unticked one (47), "Disable" ticked for 0.
    static void FillUnitsMenu(KMenu& menu, int32_t current);
    // [user-interface] What a choice in the units menu does: the override units of the axis (values
    // below 3 become 0), the axes re-labelled, the editor repainted.
    void SetUnits(int32_t axis, int32_t units);

    // The controls (null when the opening did not offer them).
    KCheckBoxWithInfo* drawingModeBox = nullptr;
    KCheckBoxWithInfo* lockedBox = nullptr;
    KCheckBoxWithInfo* snapXBox = nullptr;
    KCheckBoxWithInfo* snapYBox = nullptr;
    KButton* unitsXButton = nullptr;
    KButton* unitsYButton = nullptr;
    KButtonWithInfo* insertButton = nullptr;
    KButtonWithInfo* stepSequencerButton = nullptr;
    KButtonWithInfo* distributeButton = nullptr;
    KButtonWithInfo* randomizeButton = nullptr;
    KButtonWithInfo* clearButton = nullptr;
    KSelector* typeSelector = nullptr;
    KButtonWithInfo* clearCurvatureButton = nullptr;
    KCheckBoxWithInfo* lockSidesBox = nullptr;
    KCheckBoxWithInfo* proportionalBox = nullptr;
    KCheckBoxWithInfo* fasterSmoothingBox = nullptr;
    KButtonWithInfo* clearSmoothingButton = nullptr;

    // The picture of the type's selector item (drawn in the editor style's control colour 1);
    // null outside 0..11.
    KBitmap* GetTypeIcon(int32_t type) const;

    KGraphEditor* GetEditor() const { return editor; }
    int32_t GetLockedCount() const { return lockedCount; }

private:
    void Build(bool noPointHit);
    // Sets or clears the flag on every menu point by the box's state, then announces it.
    void SetPointFlag(KCheckBoxWithInfo* box, uint32_t flag);
    void RepaintEditor();
    // Whether the point is still in the envelope (a handler never touches a freed point).
    bool Holds(const KEnvelopePoint* point) const;

    KGraphEditor* editor;
    KEnvelope* envelope;
    KEnvelopeGraph* graph;
    const std::vector<KEnvelopePoint*>& points;
    int32_t positionX;
    int32_t positionY;
    int32_t lockedCount = 0;
    // Borrowed by the selector's items; the members go before the window's controls do, and the
    // controls are never painted while they go.
    std::array<std::unique_ptr<KBitmap>, TypeIconCount> typeIcons;
    KDialogButtons buttons;
};
