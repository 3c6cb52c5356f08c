#pragma once
// KScrollBar: the integer scroll bar. It holds a range (maximum inclusive), a page and a position,
// moves the position on keys, the wheel and the mouse, and tells its owner through the notify
// event. The style draws it and hands it the mouse; the bar supplies the thumb's geometry, its
// reaction to the mouse and the cursor, given the style's end-zone length a (the arrow area at
// each end) and minimal thumb length m.
#include <cstdint>

#include "ui/controls/KControl.h"

class KScrollBar : public KControl
{
public:
    enum Orientation : int32_t
    {
        Horizontal = 1,
        Vertical = 2
    };

    // [user-interface] Stores the range, page and increase as given and places the position
    // (clamped, no notification).
    KScrollBar(KControl* parent, const KString& id, int32_t orientation, int32_t minimum, int32_t maximum,
               int32_t position, int32_t pageSize, int32_t increase);
    ~KScrollBar() override;

    // Slot 1: "vertical", "mmin", "mmax", "pagesize", "increase", "position", stored unclamped
    // until the next SetParameters or state load.
    void LoadFromXml(KXMLItem* element) override;
    // Slot 22: the wheel, the keys, and the left button handed to the style.
    int32_t OnEvent(KSystemEvent& event) override;
    // Slot 28: the style's cursor for the point. Tree lock shared.
    int32_t GetCursor(int32_t x, int32_t y, void** handle) override;
    // Slots 38 and 39: "mmin", "mmax", "pos", "pagesize"; loading applies them clamped.
    bool SaveState(KXMLItem* element) override;
    void LoadState(KXMLItem* element) override;

    // ------------------------------------------------------------ setters, each [user-interface]
    // and under the tree lock (exclusive); notify posts the notify event.
    // Applies the four values clamped (page into 0..n, position into minimum..maximum - page + 1),
    // enables the bar exactly when the page is smaller than the range, and repaints.
    void SetParameters(int32_t minimum, int32_t maximum, int32_t position, int32_t pageSize, bool notify);
    // 0..100 with a page of 100, disabled.
    void ResetAndDisable(bool notify);
    // Clamps and stores the position; only a change repaints and notifies.
    void SetPosition(int32_t position, bool notify);
    void StepBack(bool notify);
    void StepForward(bool notify);
    void PageBack(bool notify);
    void PageForward(bool notify);
    void ScrollToMinimum(bool notify);
    void ScrollToMaximum(bool notify);
    // 1 horizontal, anything else vertical: the control type, the stretch ratios and the style's
    // size of the type.
    void SetOrientation(int32_t orientation);
    void SetIncrease(int32_t increase) { increase_ = increase; }

    // ------------------------------------------------------------ what the style calls
    // The thumb's first and last pixel from the leading edge, for the bar's current length.
    void ComputeThumb(int32_t endZone, int32_t minimalThumb);
    // A press, release or move with the left button held (event in root-window coordinates):
    // steps in the end zones, pages beside the thumb, drags the thumb.
    void HandleMouse(int32_t endZone, const KSystemEvent& event);
    // The standard cursor at the point (own coordinates): "link" over the end zones, "arrow"
    // beside the thumb, "move" on it and during a drag.
    int32_t HitTest(int32_t endZone, int32_t x, int32_t y) const;

    // ------------------------------------------------------------ fields
    bool IsVertical() const { return GetControlType() != KControlTypeHScrollBar; }
    int32_t GetPosition() const { return position_; }
    int32_t GetPageSize() const { return pageSize_; }
    int32_t GetMinimum() const { return minimum_; }
    int32_t GetMaximum() const { return maximum_; }
    int32_t GetIncrease() const { return increase_; }
    int32_t GetThumbStart() const { return thumbStart_; }
    int32_t GetThumbEnd() const { return thumbEnd_; }
    int32_t GetDragOffset() const { return dragOffset_; }
    bool IsDragging() const { return dragging_ != 0; }
    // The effective width of a horizontal bar, the effective height of a vertical one.
    int32_t GetLength() const { return IsVertical() ? GetEffectiveHeight() : GetEffectiveWidth(); }

private:
    // SetPosition on a 64-bit target, so that steps and pages near the ends of int32 never wrap.
    void MoveTo(int64_t position, bool notify);

    int32_t position_ = 0;
    int32_t pageSize_ = 0;
    int32_t minimum_ = 0;
    int32_t maximum_ = 0;
    int32_t increase_ = 1;
    int32_t thumbStart_ = 0;
    int32_t thumbEnd_ = 0;
    int32_t dragOffset_ = -1;
    int32_t dragging_ = 0;
};
