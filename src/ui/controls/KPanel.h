#pragma once
// KPanel, KContainer and KSpacer: the passive controls that group and space the children of a
// window. A panel groups them (framed by the style or not), a container is the unframed panel that
// descriptions and windows use as a plain group, and a spacer is a fixed gap in a layout.
#include <cstdint>

#include "ui/controls/KControl.h"

class KPanel : public KControl
{
public:
    // Flags of the derived controls' bytes of the flag block.
    enum PanelFlag : int32_t
    {
        FlagContainer = 82,
    };

    // [user-interface] Control type "panel" when framed (the style draws a frame), else "empty";
    // no tab stop, passive, the style's default size of the type.
    KPanel(KControl* parent, const KString& id, bool framed);
    ~KPanel() override;

    bool GetContainerFlag() const { return GetFlag(FlagContainer); }
};

class KContainer : public KPanel
{
public:
    // [user-interface] An unframed panel with the container flag.
    KContainer(KControl* parent, const KString& id);
    ~KContainer() override;
};

class KSpacer : public KControl
{
public:
    // [user-interface] Control type "empty" with the size as its least client size and layout
    // ratios 0, so that a layout never gives it more.
    KSpacer(KControl* parent, const KString& id, int32_t width, int32_t height);
    ~KSpacer() override;
};
