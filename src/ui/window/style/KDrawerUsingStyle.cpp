/*
 * Answers a drawer's requests for icons, fonts, colours and scaled sizes from a style, passing
 * along the control and the draw state held here. Without a style, lookups give null or 0 and
 * sizes come back unscaled.
 */
#include "ui/window/style/KDrawerUsingStyle.h"

#include "ui/controls/KControl.h"
#include "ui/window/style/KStyle.h"

template <class Drawer>
KDrawerUsingStyle<Drawer>::KDrawerUsingStyle(KControl* drawnControl, KStyle* drawnStyle)
    : Drawer(nullptr), control(drawnControl), style(drawnStyle)
{
    this->allowSystemShapes = false;
    drawState = KDrawer::DrawStateEnabled;
    // The enabled state set above stands when there is no control.
    if (control)
        control->GetDrawState(drawState);
    uint8_t shadow = 0;
    if (control && style && control->GetTextShadowFlag())
        shadow = style->GetTextShadowAlpha(control);
    this->SetTextShadowAlpha(shadow);
}

template <class Drawer>
KDrawerUsingStyle<Drawer>::~KDrawerUsingStyle() = default;

template <class Drawer>
KBitmap* KDrawerUsingStyle<Drawer>::GetStdIcon(int index)
{
    return style ? style->GetStdIcon(index, control, drawState) : nullptr;
}

template <class Drawer>
KBitmap* KDrawerUsingStyle<Drawer>::GetStdBitmap(int index)
{
    return style ? style->GetStdBitmap(index, control, drawState) : nullptr;
}

template <class Drawer>
KFont* KDrawerUsingStyle<Drawer>::GetStdFont(int index)
{
    // Index -1 means the control's own font, or font 0 without a control.
    if (index == -1)
        index = control ? control->GetFont() : 0;
    return style ? style->GetStdFont(index, control, drawState) : nullptr;
}

template <class Drawer>
KColor KDrawerUsingStyle<Drawer>::GetControlColor(int index)
{
    KColor color = 0;
    // The result is taken from the reference argument; the returned colour is ignored.
    if (style)
        style->GetControlColor(color, index, control, drawState);
    return color;
}

template <class Drawer>
KColor KDrawerUsingStyle<Drawer>::GetStdColor(int index)
{
    return style ? KColor(style->GetMetric(index)) : 0;
}

template <class Drawer>
KColor KDrawerUsingStyle<Drawer>::GetStateColor()
{
    // 10 and 11 are metric indices, since GetStdColor reads the metrics, not the colour table.
    return GetStdColor((drawState & KDrawer::DrawStateEnabled) ? 10 : 11);
}

template <class Drawer>
int KDrawerUsingStyle<Drawer>::ScaleX(int size)
{
    return style ? style->ScaleX(size) : size;
}

template <class Drawer>
int KDrawerUsingStyle<Drawer>::ScaleY(int size)
{
    return style ? style->ScaleY(size) : size;
}

template <class Drawer>
uint8_t KDrawerUsingStyle<Drawer>::GetDrawState()
{
    return drawState;
}

template <class Drawer>
void KDrawerUsingStyle<Drawer>::SetDrawState(uint8_t state)
{
    // Affects later lookups only; the shadow alpha set at construction stays.
    drawState = state;
}

// The member bodies live in this source file, so another Drawer type needs its own instantiation
// here to link.
template class KDrawerUsingStyle<KDrawerToKBitmap>;
