#pragma once
// KStaticAxis: a control that draws an axis renderer's marks beside a graph or meter, across when
// it is wider than high, else upwards, in the small standard font.
#include "ui/controls/KAxisRendererList.h"
#include "ui/controls/KControl.h"

class KStaticAxis : public KControl
{
public:
    // [user-interface] The renderer is borrowed (it must outlive the axis or be replaced first).
    KStaticAxis(KControl* parent, const KString& id, KAxisRendererList* renderer = nullptr);
    ~KStaticAxis() override;

    // [user-interface] The style's size for the control's type.
    void GetMinimalSize(int32_t& width, int32_t& height) override;
    // [user-interface] The renderer places and draws its marks into the client rectangle.
    void Paint(KDrawer* drawer) override;

    KAxisRendererList* GetRenderer() const { return renderer_; }
    void SetRenderer(KAxisRendererList* renderer) { renderer_ = renderer; }
    KAxisSettings& GetAxisSettings() { return settings_; }
    // The orientation of a client rectangle: horizontal when wider than high.
    static int32_t OrientationOf(const KRect& client);

private:
    KAxisRendererList* renderer_;
    KAxisSettings settings_;
};
