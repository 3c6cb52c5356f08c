#pragma once
// KDrawerUsingStyle<Drawer>: the drawer a control paints with. A drawer of the given kind (the
// bitmap drawer) that also knows the control being drawn, its draw state and the style of its
// window, and answers the drawer's style queries from them. The control and the style are
// borrowed; either may be null for a drawer that only answers queries.
#include "graphics/KDrawerToKBitmap.h"

class KControl;
class KStyle;

template <class Drawer>
class KDrawerUsingStyle : public Drawer
{
public:
    // [user-interface] No target, no system shapes; the draw state is the control's, the text
    // shadow alpha the style's for the control when its text-shadow flag is set, else 0. The
    // caller sets the target when the drawer is to draw.
    KDrawerUsingStyle(KControl* control, KStyle* style);
    ~KDrawerUsingStyle() override;

    KBitmap* GetStdIcon(int index) override;
    KBitmap* GetStdBitmap(int index) override;
    // -1 asks for the control's own font (font 0 without a control).
    KFont* GetStdFont(int index) override;
    KColor GetControlColor(int index) override;
    // The style's standard value of that number: its metric table, whose entries 10 and 11 are
    // the alphas for enabled and disabled drawing.
    KColor GetStdColor(int index) override;
    // Standard value 10 for an enabled control, 11 for a disabled one.
    KColor GetStateColor() override;
    int ScaleX(int size) override;
    int ScaleY(int size) override;
    uint8_t GetDrawState() override;
    void SetDrawState(uint8_t state) override;

    KControl* GetControl() const { return control; }
    KStyle* GetStyle() const { return style; }

private:
    KControl* control = nullptr;
    uint8_t drawState = 0;
    KStyle* style = nullptr;
};

extern template class KDrawerUsingStyle<KDrawerToKBitmap>;
