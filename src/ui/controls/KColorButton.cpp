/*
 * Shows and edits one colour through a single pointer, color_, that leads either to the button's
 * own storage or to a bound variable. Painting, saving and GetColor read through it, and loading
 * ends in SetColor, so they work the same in both cases.
 */
#include "ui/controls/KColorButton.h"

#include "core/KNumeric.h"
#include "graphics/KKeywordParsers.h"
#include "io/KXMLItem.h"
#include "ui/controls/KControlNames.h"

namespace
{
const KString& ColorKey()
{
    static const KString key = KString::FromLiteral("color");
    return key;
}
}  // namespace

KColorButton::KColorButton(KControl* parent, const KString& id, KColor colour, KColor* bound)
    : KButton(parent, id, KContentDataRef::MakeEmpty()), ownColor_(colour)
{
    // The bound variable must live as long as the button points to it, since painting and saving
    // read through it. ownColor_ keeps the colour argument for a later return to own storage.
    if (bound != nullptr)
        color_ = bound;
}

void KColorButton::LoadFromXml(KXMLItem* element)
{
    KButton::LoadFromXml(element);
    if (element == nullptr || element->FindAttribute(ColorKey()) < 0)
        return;
    SetColorValue(KColorFromHexText(element->GetAttributeOrDefault(ColorKey(), KString())));
}

bool KColorButton::SaveState(KXMLItem* element)
{
    if (element == nullptr)
        return false;
    TreeLock tree(this, TreeLockShared);
    KButton::SaveState(element);
    element->SetAttribute(ColorKey(), KColorToHexText(*color_));
    return true;
}

void KColorButton::LoadState(KXMLItem* element)
{
    if (element == nullptr)
        return;
    TreeLock tree(this, TreeLockExclusive);
    KButton::LoadState(element);
    // Without the attribute the text of the current colour is the fallback.
    SetColorValue(KColorFromHexText(element->GetAttributeOrDefault(ColorKey(), KColorToHexText(*color_))));
}

void KColorButton::GetMinimalSize(int32_t& width, int32_t& height)
{
    KControlServices& services = KGetControlServices();
    width = services.ScaleX(this, 32);
    height = services.ScaleY(this, 16);
}

void KColorButton::Paint(KDrawer* drawer)
{
    if (drawer == nullptr)
        return;
    TreeLock tree(this, TreeLockShared);
    KRect rect = GetContentRect();
    // A content rectangle of 0, 0, 32, 16 gives the frame 4, 4, 28, 12 and the fill 5, 5, 27, 11.
    rect = KRect{rect.left + 4, rect.top + 4, rect.right - 4, rect.bottom - 4};
    if (rect.right < rect.left || rect.bottom < rect.top)
        return;
    KColor frame = 0;
    GetStyleColor(frame, 1);
    drawer->Rectangle(rect, frame, KColorOp::Alphablend);
    const KRect inner{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    if (inner.right < inner.left || inner.bottom < inner.top)
        return;
    // The fill takes its alpha from the frame colour; the alpha of the shown colour is not visible
    // here.
    drawer->FillRectangle(inner, (*color_ & 0x00FFFFFFu) | (frame & 0xFF000000u), KColorOp::Alphablend);
}

void KColorButton::SetColor(KColor* colour, KColor value, bool set)
{
    TreeLock tree(this, TreeLockExclusive);
    if (colour == nullptr && set)
        colorSet_ = 1;
    if (KBindButtonState(color_, &ownColor_, colour, value, set))
        Invalidate();
}

KColor KColorButton::GetColor() const
{
    TreeLock tree(this, TreeLockShared);
    return *color_;
}
