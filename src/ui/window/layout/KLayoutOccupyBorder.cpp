#include "ui/window/layout/KLayoutOccupyBorder.h"

#include <algorithm>

#include "core/KException.h"
#include "io/KXMLItem.h"

KLayoutOccupyBorder::KLayoutOccupyBorder(KControl* owner, int32_t left, int32_t top, int32_t right, int32_t bottom)
    : KLayout(owner), leftMargin(left), topMargin(top), rightMargin(right), bottomMargin(bottom)
{
}

void KLayoutOccupyBorder::LoadFromXml(KXMLItem* element)
{
    KLayout::LoadFromXml(element);
    leftMargin = ReadNumber(element, "x1", leftMargin);
    topMargin = ReadNumber(element, "y1", topMargin);
    rightMargin = ReadNumber(element, "x2", rightMargin);
    // A description without "y2" keeps the bottom margin equal to the top one, as it always was.
    bottomMargin = ReadNumber(element, "y2", topMargin);
}

void KLayoutOccupyBorder::AttachControl(KControl* /*control*/)
{
    KRaiseNotImplemented("add control to occupy-space layout");
}

KRect KLayoutOccupyBorder::GetClientArea(KControl* /*owner*/, const KRect& rect)
{
    const int64_t left = int64_t(rect.left) + leftMargin;
    const int64_t top = int64_t(rect.top) + topMargin;
    return KRect{Clamp32(left), Clamp32(top), Clamp32(std::max<int64_t>(left, int64_t(rect.right) - rightMargin)),
                 Clamp32(std::max<int64_t>(top, int64_t(rect.bottom) - bottomMargin))};
}

void KLayoutOccupyBorder::Arrange(KControl* /*owner*/, KLayoutSizes& sizes, const SizeComputer& /*computer*/)
{
    const int64_t s = GetSpacing();
    const int64_t across = s + topMargin + bottomMargin;
    sizes.usedHeight = Clamp32(sizes.usedHeight + across);
    sizes.innerHeight = Clamp32(std::max<int64_t>(0, sizes.innerHeight - across));
    sizes.innerWidth = Clamp32(std::max<int64_t>(sizes.innerWidth, int64_t(leftMargin) + rightMargin));
    const int64_t along = int64_t(leftMargin) + rightMargin + s;
    sizes.usedWidth = Clamp32(sizes.usedWidth + along);
    sizes.innerWidth = Clamp32(std::max<int64_t>(0, sizes.innerWidth - along));
    sizes.innerHeight = Clamp32(std::max<int64_t>(sizes.innerHeight, int64_t(topMargin) + bottomMargin));
    sizes.ClearTrailing();
}
