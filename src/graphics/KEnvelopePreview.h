#pragma once
// A small picture of an envelope: the drawer's control frame, then the curve as an antialiased
// polyline across the drawer, one value per column inside a one-pixel border.
#include "graphics/KDrawer.h"

class KEnvelope;

class KEnvelopePreview
{
public:
    // [user-interface] Nothing is drawn into a drawer narrower or lower than 3 pixels. A flat
    // y range draws the curve along the bottom.
    static void Draw(const KEnvelope& envelope, KDrawer& drawer, KColor color);
};
