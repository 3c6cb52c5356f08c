#pragma once
// The client layouts fill the whole rectangle that is left: KLayoutVertical stacks its controls
// from top to bottom, KLayoutHorizontal lines them up from left to right; nothing is left after
// them, neither for later layouts nor for the client control.
#include "ui/window/layout/KLayoutSide.h"

class KLayoutClient : public KLayoutSideBase
{
public:
    enum Direction : int32_t
    {
        DirectionHorizontal = 0,
        DirectionVertical = 1
    };

    // [user-interface] An owner of none builds a layout that another layout embeds.
    KLayoutClient(KControl* owner, int32_t direction);

    // "space" of the child element becomes the control's layout space.
    void LoadChildAttributes(KControl* control, KXMLItem* element) override;
    // Always answers the empty rectangle.
    KRect GetClientArea(KControl* owner, const KRect& rect) override;
    void Arrange(KControl* owner, KLayoutSizes& sizes, const SizeComputer& computer) override;
    int32_t GetStretchFlags() override;

    int32_t GetDirection() const { return direction; }

protected:
    int32_t direction;
};

class KLayoutHorizontal : public KLayoutClient
{
public:
    explicit KLayoutHorizontal(KControl* owner) : KLayoutClient(owner, DirectionHorizontal) {}
};

class KLayoutVertical : public KLayoutClient
{
public:
    explicit KLayoutVertical(KControl* owner) : KLayoutClient(owner, DirectionVertical) {}
};
