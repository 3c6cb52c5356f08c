#pragma once
// KZoomer: shows and edits a visible window onto a real-valued range, a position and a page size
// between a minimum and a maximum. A child scroll bar moves the window and up to three image
// buttons zoom in, zoom out and return to the whole range. Graph editors keep one per axis: the
// zoomer writes the window into the owner's variables and repaints the owner's control whenever it
// changes.
#include <cstdint>

#include "ui/controls/KControl.h"

class KButton;
class KScrollBar;
struct KOnNotifyParams;

class KZoomer : public KControl
{
public:
    enum Orientation : int32_t
    {
        Horizontal = 1,
        Vertical = 2
    };
    // The button set of the full constructor.
    enum Buttons : int32_t
    {
        ButtonZoomIn = 1,
        ButtonZoomOut = 2,
        ButtonZoomDefault = 4,
        AllButtons = 7
    };
    // The scroll bar mirrors the window onto 0 .. 2^30 - 1.
    static constexpr int32_t BarRange = 1073741823;
    // Reals from descriptions, states and callers are kept within this, so that the range, its
    // reciprocal and the mirror stay finite.
    static constexpr double MaxMagnitude = 1e300;

    using ClickHandler = void (KZoomer::*)(KOnClickParams*);

    // [user-interface] For the description creator: range 0 .. 1, minimal page 0.1, position 0,
    // page 1, no children until LoadFromXml.
    KZoomer(KControl* parent, const KString& id);
    // [user-interface] The whole range visible; the scroll bar and the buttons of the set, then
    // UpdateRange without notification.
    KZoomer(KControl* parent, const KString& id, int32_t orientation, double minimum, double maximum, int32_t buttons,
            double minimalPageSize);
    ~KZoomer() override;

    // ------------------------------------------------------------ slots
    // "vertical", "mmin", "mmax", "minpagesize", "pagesize", "position"; then the scroll bar and
    // all three buttons (those not made yet).
    void LoadFromXml(KXMLItem* element) override;
    void GetHelpText(KXMLItem* element) override;
    bool HasHelp() override;
    // "mmin", "mmax", "pos", "pagesize".
    bool SaveState(KXMLItem* element) override;
    void LoadState(KXMLItem* element) override;

    // ------------------------------------------------------------ operations, each [user-interface]
    // and under the tree lock (exclusive); notify posts the notify event and repaints the linked
    // control.
    // One image button docked to the zoomer's far end, its click bound to the handler.
    KButton* AddButton(const KString& id, int32_t icon, ClickHandler handler);
    // Clamps, mirrors onto the scroll bar and the buttons, writes the targets, notifies.
    void UpdateRange(bool notify);
    void ZoomIn(bool notify);
    void ZoomOut(bool notify);
    // Zooms keeping the point x (range units) at its place in the window.
    void ZoomInAt(double x, bool notify);
    void ZoomOutAt(double x, bool notify);
    void ZoomToDefault(bool notify);
    // The page becomes that share of the whole range, keeping the centre.
    void SetZoom(double share, bool notify);
    // Only a different value stores and updates.
    void SetPosition(double position, bool notify);
    void SetPageSize(double pageSize, bool notify);
    void SetParameters(double minimum, double maximum, double position, double pageSize, bool notify);

    // The buttons' and the scroll bar's handlers.
    void OnZoomInClick(KOnClickParams* params);
    void OnZoomOutClick(KOnClickParams* params);
    void OnZoomDefaultClick(KOnClickParams* params);
    void OnScrollBarNotify(KOnNotifyParams* params);

    // ------------------------------------------------------------ fields
    double GetMinimum() const { return minimum_; }
    double GetMaximum() const { return maximum_; }
    double GetMinimalPageSize() const { return minimalPageSize_; }
    double GetPosition() const { return position_; }
    double GetPageSize() const { return pageSize_; }
    double GetZoomFactor() const { return zoomFactor_; }
    void SetMinimalPageSize(double size);
    KScrollBar* GetScrollBar() const { return scrollBar_; }
    KButton* GetZoomInButton() const { return zoomIn_; }
    KButton* GetZoomOutButton() const { return zoomOut_; }
    KButton* GetZoomDefaultButton() const { return zoomDefault_; }
    // The owner's variables (or none) that receive the position and the window's end.
    void SetPositionTarget(double* target) { positionTarget_ = target; }
    void SetEndTarget(double* target) { endTarget_ = target; }
    // Repainted after every update that notifies (not owned; none for none).
    void SetLinkedControl(KControl* control) { linked_ = control; }

private:
    void MakeScrollBar(int32_t orientation);
    // The three buttons in their order, those not made yet.
    void MakeButtons(int32_t buttons);

    KScrollBar* scrollBar_ = nullptr;
    KButton* zoomIn_ = nullptr;
    KButton* zoomOut_ = nullptr;
    KButton* zoomDefault_ = nullptr;
    double minimum_ = 0.0;
    double maximum_ = 1.0;
    double minimalPageSize_ = 0.1;
    double position_ = 0.0;
    double pageSize_ = 1.0;
    double* positionTarget_ = nullptr;
    double* endTarget_ = nullptr;
    KControl* linked_ = nullptr;
    double zoomFactor_ = 0.8;
    double scrollStepFraction_ = 0.15;
    int32_t orientation_ = Vertical;
};
