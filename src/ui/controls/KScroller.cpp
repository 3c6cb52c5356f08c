/*
 * Scrolls content that may be larger than the control by shifting an inner container. A bar's
 * change comes back through OnScrollBarNotify, which asks for a new layout; Layout sets the bars'
 * ranges from the container's minimal size and turns their positions into its scroll offset. The
 * bars hold the scroll position, and the scroller keeps no copy of it.
 */
#include "ui/controls/KScroller.h"

#include <algorithm>

#include "io/KXMLItem.h"
#include "ui/controls/KControlAttributes.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KScrollBar.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/window/layout/KLayoutCorner.h"
#include "ui/window/style/KStyle.h"

KScroller::KScroller(KControl* parent, const KString& id, int32_t bars, int32_t controlType) : KControl(parent, id)
{
    SetControlTypeField(controlType);
    // The container is a free child that may be larger than the scroller: it must not widen the
    // scroller's minimal size.
    SetFreeChildrenExtendSizeFlag(false);
    corner_ = new KLayoutCorner(this);
    if (KStyle* style = GetStyle())
        corner_->SetSpace(style->GetMetric(MetricLayoutSpace));
    vertical_ = new KScrollBar(this, KString::FromLiteral("vscrollbar"), KScrollBar::Vertical, 0, 100, 0, 10, 1);
    horizontal_ = new KScrollBar(this, KString::FromLiteral("hscrollbar"), KScrollBar::Horizontal, 0, 100, 0, 10, 1);
    for (KScrollBar* bar : {vertical_, horizontal_})
    {
        // Positions count pixels, so the step of 1 passed to the constructors is replaced by 16
        // pixels.
        bar->SetIncrease(ScrollIncrease);
        bar->OnNotify().AddHandler(this, &KScroller::OnScrollBarNotify);
    }
    vertical_->SetVisibleFlag((bars & BarVertical) != 0);
    horizontal_->SetVisibleFlag((bars & BarHorizontal) != 0);
    corner_->GetBottomEdge().AttachControl(horizontal_);
    corner_->GetRightEdge().AttachControl(vertical_);
    container_ = new KContainer(this, KString::FromLiteral("container"));
    ResetSizeToStyle();
}

KScroller::~KScroller() = default;

void KScroller::OnScrollBarNotify(KOnNotifyParams*) { UpdateLayout(); }

void KScroller::LoadFromXml(KXMLItem* element)
{
    KControl::LoadFromXml(element);
    if (element == nullptr)
        return;
    TreeLock tree(this, TreeLockExclusive);
    // Without this test an absent attribute would read as the default 0 and hide a bar that the
    // constructor had shown.
    if (element->FindAttribute(KString::FromLiteral("hscrollbar")) >= 0)
        horizontal_->SetVisibleFlag(KReadIntAttribute(element, "hscrollbar", 0) != 0);
    if (element->FindAttribute(KString::FromLiteral("vscrollbar")) >= 0)
        vertical_->SetVisibleFlag(KReadIntAttribute(element, "vscrollbar", 0) != 0);
}

void KScroller::GetMinimalSize(int32_t& width, int32_t& height)
{
    TreeLock tree(this, TreeLockShared);
    // An axis with a visible bar can scroll, so the content demands no room there; without a bar
    // its full extent is asked for.
    width = horizontal_->GetVisibleFlag() ? 0 : container_->GetMinimalWidth();
    height = vertical_->GetVisibleFlag() ? 0 : container_->GetMinimalHeight();
}

int32_t KScroller::GetStretchFlags() { return 3; }

void KScroller::Layout()
{
    TreeLock tree(this, TreeLockExclusive);
    KControl::Layout();
    const KRect& client = GetClientRect();
    // A negative extent counts as 0 and an oversized one is cut, so the cast cannot change the
    // value.
    const int32_t w = int32_t(std::clamp<int64_t>(client.Width(), 0, INT32_MAX));
    const int32_t h = int32_t(std::clamp<int64_t>(client.Height(), 0, INT32_MAX));
    const int32_t cw = std::max(container_->GetMinimalWidth(), w);
    const int32_t ch = std::max(container_->GetMinimalHeight(), h);
    // A hidden bar leaves its axis to the client area; without bars the content simply fills it.
    int32_t offsetX = 0, offsetY = 0, width = w, height = h;
    if (horizontal_->GetVisibleFlag())
    {
        // No notification here: it would return through OnScrollBarNotify and request another
        // layout from within this one.
        if (w < cw)
            horizontal_->SetParameters(0, cw, horizontal_->GetPosition(), w, false);
        else
            horizontal_->ResetAndDisable(false);
        // Read after SetParameters, which may have clamped the position to a smaller range. With
        // 500 pixels of content in a client width of 200, position 120 gives the offset -120.
        offsetX = -horizontal_->GetPosition();
        width = cw;
    }
    if (vertical_->GetVisibleFlag())
    {
        if (h < ch)
            vertical_->SetParameters(0, ch, vertical_->GetPosition(), h, false);
        else
            vertical_->ResetAndDisable(false);
        offsetY = -vertical_->GetPosition();
        height = ch;
    }
    container_->SetPosition(0, 0);
    container_->SetScrollOffset(offsetX, offsetY);
    container_->SetSizeFields(width, height);
}

void KScroller::Actualise()
{
    TreeLock tree(this, TreeLockExclusive);
    // Measured before the layout is requested, because Layout takes the bars' ranges from these
    // minimal sizes.
    container_->ComputeMinimalSizeTree();
    Invalidate();
    UpdateLayout();
}

int32_t KScroller::OnEvent(KSystemEvent& event)
{
    // A hidden bar moves nothing that shows: the wheel then goes the usual way.
    if (event.kind == KSystemEvent::MouseWheel && vertical_->GetVisibleFlag())
        return vertical_->OnEvent(event);
    return KControl::OnEvent(event);
}
