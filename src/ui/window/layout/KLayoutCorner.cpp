/*
 * Frames a rectangle with four edge strips and up to four corner controls and answers the area
 * inside the frame. Children are routed by their target: corner controls join this layout's own
 * list and the corner table, the others belong to the embedded edge layouts. Placement and size
 * pass both start from MeasureEdges, so the strips have their minimal thickness in either case.
 */
#include "ui/window/layout/KLayoutCorner.h"

#include <algorithm>

#include "core/KException.h"
#include "core/KKeywordIndex.h"
#include "io/KXMLItem.h"
#include "ui/controls/KControl.h"
#include "ui/window/style/KStyle.h"

namespace
{

// Entry 0 stays empty: the index answers 0 for a text that is no keyword.
const char* const TargetNames[9] = {nullptr, "corner0", "corner1", "corner2", "corner3",
                                    "left",  "top",     "right",   "bottom"};
// The position of a name in the table is the number that LoadChildAttributes branches on, so the
// order of the names and the case values must change together.
constinit const KKeywordIndex<9> TargetIndex(TargetNames);

}  // namespace

KLayoutCorner::KLayoutCorner(KControl* owner) : KLayout(owner) {}

KLayoutCorner::~KLayoutCorner()
{
    for (KControl*& corner : corners)
        corner = nullptr;
}

void KLayoutCorner::LoadChildAttributes(KControl* control, KXMLItem* element)
{
    const KString target = element->GetRequiredAttribute(KString::FromLiteral("target"));
    const int value = TargetIndex.Lookup(target);
    // Results 1 to 4 are the corners shifted by one: "corner2" gives 3 and so fills corner 2,
    // BottomLeft.
    if (value >= 1 && value <= 4)
    {
        SetCorner(value - 1, control);
        return;
    }
    KLayoutClient* edge = nullptr;
    switch (value)
    {
    case 5: edge = &leftEdge; break;
    case 6: edge = &topEdge; break;
    case 7: edge = &rightEdge; break;
    case 8: edge = &bottomEdge; break;
    default: KRaise("Invalid target for corner layout.");
    }
    // Attaching comes before reading the attributes, because an attach in the manner of KLayout
    // sets the layout space to 0 and would wipe out a value read earlier.
    edge->AttachControl(control);
    edge->LoadChildAttributes(control, element);
}

void KLayoutCorner::SetCorner(int32_t corner, KControl* control)
{
    if (corner < TopLeft || corner > BottomRight)
        KRaiseIndexOutOfRange();
    // RemoveControl also clears the corner entry, so the old control is out of both the list and
    // the table before the new one enters.
    if (corners[corner] != nullptr)
        RemoveControl(corners[corner]);
    AddControl(control);
    control->SetPlacement(0);
    corners[corner] = control;
}

void KLayoutCorner::AttachControl(KControl* /*control*/) {}

void KLayoutCorner::RemoveControl(KControl* control)
{
    // This raises for a control that is not in the layout's own list, before any corner entry
    // changes. Controls of the edges are in the edges' lists, not in this one.
    RemoveFromList(control);
    for (KControl*& corner : corners)
    {
        if (corner == control)
        {
            corner = nullptr;
            break;
        }
    }
}

KLayoutCorner::Measure KLayoutCorner::MeasureEdges(KControl* owner)
{
    // Each edge gets its own zeroed sizes, so the thickness of one strip cannot reduce the inner
    // need of another. The vertical edges report thickness as used width and length as inner
    // height; the horizontal ones the other way round.
    KLayoutSizes left, right, top, bottom;
    leftEdge.ComputeMinimalSize(owner, left);
    rightEdge.ComputeMinimalSize(owner, right);
    topEdge.ComputeMinimalSize(owner, top);
    bottomEdge.ComputeMinimalSize(owner, bottom);
    Measure m;
    m.left = left.usedWidth;
    m.right = right.usedWidth;
    m.top = top.usedHeight;
    m.bottom = bottom.usedHeight;
    m.innerHeight = std::max(left.innerHeight, right.innerHeight);
    m.innerWidth = std::max(top.innerWidth, bottom.innerWidth);
    auto widen = [](int32_t& across, int32_t& along, const KControl* control) {
        if (control == nullptr)
            return;
        across = std::max(across, control->GetMinimalWidth());
        along = std::max(along, control->GetMinimalHeight());
    };
    // A corner control widens both strips it touches: a left strip of 30 with a top left control
    // of minimal width 50 becomes 50 wide.
    widen(m.left, m.top, corners[TopLeft]);
    widen(m.right, m.top, corners[TopRight]);
    widen(m.left, m.bottom, corners[BottomLeft]);
    widen(m.right, m.bottom, corners[BottomRight]);
    return m;
}

KRect KLayoutCorner::GetClientArea(KControl* owner, const KRect& rect)
{
    // The corner layout always spaces with the window system's default style, also when empty.
    KStyle* style = KGetControlServices().GetDefaultStyle();
    const int64_t s = int64_t(style != nullptr ? style->GetMetric(0) : 0) + space;
    const Measure m = MeasureEdges(owner);
    const int64_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    const int64_t L = m.left, R = m.right, T = m.top, B = m.bottom;
    auto box = [](int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
        return KRect{Clamp32(x1), Clamp32(y1), Clamp32(x2), Clamp32(y2)};
    };
    // Cells are inclusive, hence the corrections by 1: with l = 0 and L = 50 the top left cell
    // runs from 0 to 49.
    const KRect cells[4] = {box(l, t, l + L - 1, t + T - 1), box(r - R + 1, t, r, t + T - 1),
                            box(l, b - B + 1, l + L - 1, b), box(r - R + 1, b - B + 1, r, b)};
    for (int32_t i = 0; i < 4; ++i)
        if (corners[i] != nullptr)
            PlaceInRect(corners[i], cells[i]);
    // An edge strip keeps a gap only at an end where a corner is occupied. With l = 0, L = 50 and
    // s = 4 the top strip starts at 54 beside a control and at 50 beside an empty corner.
    const int64_t sTL = corners[TopLeft] ? s : 0;
    const int64_t sTR = corners[TopRight] ? s : 0;
    const int64_t sBL = corners[BottomLeft] ? s : 0;
    const int64_t sBR = corners[BottomRight] ? s : 0;
    // The results are dropped because a client layout answers the empty rectangle; the area really
    // left is computed in the return below.
    leftEdge.GetClientArea(owner, box(l, t + T + sTL, l + L - 1, b - B - sBL));
    topEdge.GetClientArea(owner, box(l + L + sTL, t, r - R - sTR, t + T - 1));
    rightEdge.GetClientArea(owner, box(r - R + 1, t + T + sTR, r, b - B - sBR));
    bottomEdge.GetClientArea(owner, box(l + L + sBL, b - B + 1, r - R - sBR, b));
    return box(l + L + (L > 0 ? s : 0), t + T + (T > 0 ? s : 0), r - R - (R > 0 ? s : 0), b - B - (B > 0 ? s : 0));
}

void KLayoutCorner::Arrange(KControl* owner, KLayoutSizes& sizes, const SizeComputer& /*computer*/)
{
    const int64_t s = GetSpacing();
    const Measure m = MeasureEdges(owner);
    auto count = [this](int32_t a, int32_t b) { return int64_t(corners[a] != nullptr) + (corners[b] != nullptr); };
    const int64_t x =
        int64_t(m.left) + m.right + std::max(count(TopLeft, BottomLeft), count(TopRight, BottomRight)) * s;
    const int64_t y =
        int64_t(m.top) + m.bottom + std::max(count(TopLeft, TopRight), count(BottomLeft, BottomRight)) * s;
    sizes.usedWidth = Clamp32(sizes.usedWidth + x);
    sizes.usedHeight = Clamp32(sizes.usedHeight + y);
    sizes.innerWidth = Clamp32(std::max<int64_t>(0, sizes.innerWidth - x));
    sizes.innerHeight = Clamp32(std::max<int64_t>(0, sizes.innerHeight - y));
    // The strips' own lengths are applied after the subtraction, because the top and bottom strips
    // run beside the inner area's width: 200 less 60 leaves 140, but a top strip needing 180
    // raises it to 180.
    sizes.innerWidth = std::max(sizes.innerWidth, m.innerWidth);
    sizes.innerHeight = std::max(sizes.innerHeight, m.innerHeight);
    sizes.ClearTrailing();
}

int32_t KLayoutCorner::GetStretchFlags()
{
    return leftEdge.GetStretchFlags() | rightEdge.GetStretchFlags() | topEdge.GetStretchFlags() |
           bottomEdge.GetStretchFlags();
}
