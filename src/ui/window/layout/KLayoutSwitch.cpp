/*
 * Places the first visible control at the top left of the rectangle, measures one place big enough
 * for all of them and switches which one is shown. GetClientArea returns what remains to the right
 * of and below the shown control, Arrange raises the owner's sizes to the largest control, and
 * ShowOnly sets the visible flags that GetClientArea reads at the next layout.
 */
#include "ui/window/layout/KLayoutSwitch.h"

#include <algorithm>

#include "ui/controls/KControl.h"

KRect KLayoutSwitch::GetClientArea(KControl* /*owner*/, const KRect& rect)
{
    KControl* shown = nullptr;
    for (KControl* control : controls)
    {
        if (control->GetVisibleFlag())
        {
            shown = control;
            break;
        }
    }
    if (shown == nullptr)
        return rect;
    const int64_t s = GetSpacing();
    KRect cell = rect;
    KRect left = rect;
    const bool fixedX = RatioX(shown) == 0;
    const bool fixedY = RatioY(shown) == 0;
    // Edges are inclusive, hence the 1: with a rectangle from 0 to 99, w 30 and s 4, the cell runs
    // from 0 to 29 and the rest starts at 34. The sums are 64-bit, so they cannot overflow before
    // Clamp32.
    if (fixedX)
    {
        const int64_t w = shown->GetEffectiveWidth();
        cell.right = Clamp32(std::min<int64_t>(rect.right, rect.left + w - 1));
        left.left = Clamp32(std::min<int64_t>(rect.right, rect.left + w + s));
    }
    if (fixedY)
    {
        const int64_t h = shown->GetEffectiveHeight();
        cell.bottom = Clamp32(std::min<int64_t>(rect.bottom, rect.top + h - 1));
        left.top = Clamp32(std::min<int64_t>(rect.bottom, rect.top + h + s));
    }
    if (!fixedX && !fixedY)
        left = EmptyRect;
    PlaceInRect(shown, cell);
    return left;
}

void KLayoutSwitch::Arrange(KControl* /*owner*/, KLayoutSizes& sizes, const SizeComputer& computer)
{
    int32_t height = 0;
    for (KControl* control : controls)
        height = std::max(height, computer.GetHeight(control));
    // The heights come first, because a plastic control's width is worked out for the common
    // height.
    int32_t width = 0;
    for (KControl* control : controls)
    {
        const int32_t w =
            control->GetPlasticFlag() ? ComputePlasticExtent(control, 1, height) : computer.GetWidth(control);
        width = std::max(width, w);
    }
    sizes.innerWidth = std::max(sizes.innerWidth, width);
    sizes.innerHeight = std::max(sizes.innerHeight, height);
    sizes.ClearTrailing();
}

int32_t KLayoutSwitch::GetStretchFlags()
{
    int32_t flags = 0;
    for (KControl* control : controls)
        flags |= control->GetStretchFlags();
    return flags;
}

void KLayoutSwitch::ShowOnly(KControl* control, bool relayout)
{
    if (controls.IsEmpty())
        return;
    KControl* parent = control != nullptr ? control->GetParent() : controls[0]->GetParent();
    KControl* anchor = control != nullptr ? control : controls[0];
    KControl::TreeLock guard(anchor, KControl::TreeLockExclusive);
    KControl* root = anchor->GetRoot();
    // The open flag comes back even when a visibility change raises.
    struct OpenFlagKeeper
    {
        KControl* root;
        bool open;
        ~OpenFlagKeeper() { root->SetOpenFlag(open); }
    } keeper{root, root->GetOpenFlag()};
    root->SetOpenFlag(false);
    for (KControl* placed : controls)
        placed->SetVisible(placed == control);
    // Put back here as well, because the keeper acts only when the method ends, which is after
    // UpdateLayout.
    root->SetOpenFlag(keeper.open);
    if (relayout && parent != nullptr)
        parent->UpdateLayout();
}
