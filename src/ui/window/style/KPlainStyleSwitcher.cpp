// The plain style's switcher: a field with a frame and, where its arrow buttons lie, their arrows.
// The buttons themselves draw no background and show the standard arrow icons; while the style
// has no icon images (no style pack was read) the arrows are drawn here so they stay visible.
#include <algorithm>

#include "graphics/KBitmap.h"
#include "graphics/KDrawer.h"
#include "plugin/KContentData.h"
#include "ui/controls/KControlContent.h"
#include "ui/window/style/KPlainStyle.h"
#include "ui/window/style/KStyleNames.h"

namespace
{
// A triangle pointing left or right, drawn in one-pixel columns centred in the rectangle.
void DrawArrow(KDrawer* drawer, const KRect& rect, bool right, KColor color)
{
    const int32_t width = rect.right - rect.left + 1;
    const int32_t height = rect.bottom - rect.top + 1;
    const int32_t half = std::min((height - 1) / 4, width / 2);
    if (half < 1)
        return;
    const int32_t centreY = rect.top + (height - 1) / 2;
    const int32_t left = rect.left + (width - (half + 1)) / 2;
    for (int32_t i = 0; i <= half; ++i)
    {
        const int32_t reach = right ? half - i : i;
        drawer->FillRectangle(KRect{left + i, centreY - reach, left + i, centreY + reach}, color, KColorOp::Alphablend);
    }
}

// The arrow icon a child shows, or -1 for another content.
int32_t ArrowIconOf(KControl* child)
{
    auto* content = dynamic_cast<KControlContent*>(child);
    if (content == nullptr)
        return -1;
    const KContentDataRef data = content->GetContent();
    if (data->pictureKind != KContentData::PictureStdIcon)
        return -1;
    const int32_t icon = data->pictureNumber;
    return icon == KStdIconLeft || icon == KStdIconRight ? icon : -1;
}
}  // namespace

void KPlainStyle::PaintSwitcher(KControl* control, KDrawer* drawer)
{
    const KRect rect{0, 0, control->GetEffectiveWidth() - 1, control->GetEffectiveHeight() - 1};
    drawer->FillRectangle(rect, drawer->GetControlColor(KStdColorLight), KColorOp::Alphablend);
    drawer->Rectangle(rect, drawer->GetControlColor(KStdColorShape), KColorOp::Alphablend);
    const KColor text = drawer->GetControlColor(KStdColorText);
    for (KControl* child : control->GetChildren())
    {
        if (!child->GetVisibleFlag())
            continue;
        const int32_t icon = ArrowIconOf(child);
        if (icon < 0)
            continue;
        const KBitmap* image = drawer->GetStdIcon(icon);
        if (image != nullptr && image->GetWidth() > 1 && image->GetHeight() > 1)
            continue;
        const int32_t x = child->GetWindowPositionX() - control->GetWindowPositionX();
        const int32_t y = child->GetWindowPositionY() - control->GetWindowPositionY();
        DrawArrow(drawer, KRect{x, y, x + child->GetEffectiveWidth() - 1, y + child->GetEffectiveHeight() - 1},
                  icon == KStdIconRight, text);
    }
}
