#pragma once
// KLayoutOccupyBorder: reserves fixed margins on the four sides of the rectangle that is left and
// holds no controls. Caption bars keep gaps between their buttons with it.
#include "ui/window/layout/KLayout.h"

class KLayoutOccupyBorder : public KLayout
{
public:
    // [user-interface]
    KLayoutOccupyBorder(KControl* owner, int32_t left, int32_t top, int32_t right, int32_t bottom);

    // The base attributes, then "x1" (left), "y1" (top), "x2" (right) and "y2" (bottom), each
    // defaulting to the margin's current value; without "y2" the bottom margin follows the top one.
    void LoadFromXml(KXMLItem* element) override;
    // Refuses: "Service "add control to occupy-space layout" is not implemented.".
    void AttachControl(KControl* control) override;
    KRect GetClientArea(KControl* owner, const KRect& rect) override;
    void Arrange(KControl* owner, KLayoutSizes& sizes, const SizeComputer& computer) override;

    int32_t GetLeftMargin() const { return leftMargin; }
    int32_t GetTopMargin() const { return topMargin; }
    int32_t GetRightMargin() const { return rightMargin; }
    int32_t GetBottomMargin() const { return bottomMargin; }

private:
    int32_t leftMargin;
    int32_t topMargin;
    int32_t rightMargin;
    int32_t bottomMargin;
};
