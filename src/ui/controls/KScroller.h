#pragma once
// KScroller: shows a content that may be larger than the scroller. The content lives in an inner
// container, and one or two scroll bars move the container within the scroller's client area (the
// bars count in pixels). Parameter panels and the multiparameter editor use it; the viewer adds a
// text.
#include <cstdint>

#include "ui/controls/KControl.h"

class KContainer;
class KLayoutCorner;
class KScrollBar;
struct KOnNotifyParams;

class KScroller : public KControl
{
public:
    // Which bars are visible.
    enum Bars : int32_t
    {
        BarHorizontal = 1,
        BarVertical = 2
    };
    // Pixels per scroll step of both bars.
    static constexpr int32_t ScrollIncrease = 16;
    // The style metric of the spacing between the bars and the content.
    static constexpr int32_t MetricLayoutSpace = 1;

    // [user-interface] Both bars (shown by the bits) in a corner layout and the container; the
    // style's size of the control type.
    KScroller(KControl* parent, const KString& id, int32_t bars, int32_t controlType);
    ~KScroller() override;

    // ------------------------------------------------------------ slots
    // "hscrollbar" and "vscrollbar": nonzero shows the bar, 0 hides it; absent leaves it.
    void LoadFromXml(KXMLItem* element) override;
    // The content's extent only on an axis without a visible bar.
    void GetMinimalSize(int32_t& width, int32_t& height) override;
    // Both axes.
    int32_t GetStretchFlags() override;
    // The bars follow the content's minimal size; the container moves by their positions.
    void Layout() override;
    // The container's subtree is measured again, then the scroller laid out again.
    void Actualise() override;
    // The wheel goes to the vertical bar.
    int32_t OnEvent(KSystemEvent& event) override;

    KScrollBar* GetVerticalScrollBar() const { return vertical_; }
    KScrollBar* GetHorizontalScrollBar() const { return horizontal_; }
    // The owner puts the scrolled content into it.
    KContainer* GetContainer() const { return container_; }

    // A bar's notify event: the scroller is laid out again.
    void OnScrollBarNotify(KOnNotifyParams* params);

private:
    KLayoutCorner* corner_ = nullptr;
    KScrollBar* vertical_ = nullptr;
    KScrollBar* horizontal_ = nullptr;
    KContainer* container_ = nullptr;
};
