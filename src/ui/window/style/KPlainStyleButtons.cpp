// The plain style's marks on buttons: without them a hovered button would look like a resting
// one and the default button would differ only by the weight of its text.
#include "graphics/KDrawer.h"
#include "ui/controls/KButton.h"
#include "ui/window/style/KPlainStyle.h"
#include "ui/window/style/KStyleNames.h"

namespace
{
// The highlight laid over a hovered button's face (about a quarter).
constexpr uint32_t kHoverAlpha = 64;
}  // namespace

void KPlainStyle::PaintButtonMarks(KControl* control, KDrawer* drawer)
{
    if (control == nullptr || drawer == nullptr)
        return;
    const int32_t type = control->GetControlType();
    if (type != KControlTypeButton && type != KControlTypeCaptionButton)
        return;
    const KRect rect{0, 0, control->GetEffectiveWidth() - 1, control->GetEffectiveHeight() - 1};
    const uint8_t state = drawer->GetDrawState();
    if ((state & KDrawer::DrawStateHot) != 0 && (state & KDrawer::DrawStatePressed) == 0)
    {
        const KColor highlight = drawer->GetControlColor(KStdColorHighlight);
        const uint32_t alpha = ((highlight >> 24) * kHoverAlpha) >> 8;
        drawer->FillRectangle(rect, (highlight & 0x00FFFFFFu) | (alpha << 24), KColorOp::Alphablend);
    }
    const auto* button = dynamic_cast<const KButton*>(control);
    if (button != nullptr && button->GetDefaultButtonFlag())
        drawer->Rectangle(rect, drawer->GetControlColor(KStdColorText), KColorOp::Alphablend);
}
