#pragma once
// KLayoutCorner: frames the rectangle that is left with four edge strips and four corner cells.
// Each edge is a client layout of its own, built without an owner; a child's "target" attribute
// decides whether it goes to an edge or into a corner.
#include "ui/window/layout/KLayoutClient.h"

class KLayoutCorner : public KLayout
{
public:
    enum Corner : int32_t
    {
        TopLeft = 0,
        TopRight = 1,
        BottomLeft = 2,
        BottomRight = 3
    };

    // [user-interface]
    explicit KLayoutCorner(KControl* owner);
    ~KLayoutCorner() override;

    // "target" (required): "corner0" to "corner3", "left", "top", "right" or "bottom", in any case;
    // another text raises "Invalid target for corner layout.".
    void LoadChildAttributes(KControl* control, KXMLItem* element) override;
    // Does nothing: the target decides where a child goes.
    void AttachControl(KControl* control) override;
    // Also empties the corner that held the control.
    void RemoveControl(KControl* control) override;
    KRect GetClientArea(KControl* owner, const KRect& rect) override;
    void Arrange(KControl* owner, KLayoutSizes& sizes, const SizeComputer& computer) override;
    // The edges' flags; the corner controls do not count.
    int32_t GetStretchFlags() override;

    // Puts the control into the corner (replacing and removing the one there), centred.
    void SetCorner(int32_t corner, KControl* control);
    KControl* GetCorner(int32_t corner) const { return corners[corner]; }
    KLayoutVertical& GetLeftEdge() { return leftEdge; }
    KLayoutVertical& GetRightEdge() { return rightEdge; }
    KLayoutHorizontal& GetTopEdge() { return topEdge; }
    KLayoutHorizontal& GetBottomEdge() { return bottomEdge; }

private:
    // The strips' thicknesses (spacing of the edges included), widened by the corner controls.
    struct Measure
    {
        int32_t left = 0;
        int32_t right = 0;
        int32_t top = 0;
        int32_t bottom = 0;
        int32_t innerWidth = 0;
        int32_t innerHeight = 0;
    };
    Measure MeasureEdges(KControl* owner);

    // Destroyed in reverse: bottom, top, right, left.
    KLayoutVertical leftEdge{nullptr};
    KLayoutVertical rightEdge{nullptr};
    KLayoutHorizontal topEdge{nullptr};
    KLayoutHorizontal bottomEdge{nullptr};
    KControl* corners[4] = {};
};
