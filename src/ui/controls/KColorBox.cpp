/*
 * Draws a filled box under an optional content. Painting takes the tree lock, shrinks the client
 * rectangle by the inset, fills it with the colour worked out by GetFillColor and calls the base's
 * Paint when ShowsContent agrees. The setters write the same fields under the exclusive lock, so a
 * setting cannot change in the middle of a paint.
 */
#include "ui/controls/KColorBox.h"

#include <mutex>

#include "graphics/KDrawer.h"
#include "ui/controls/KControlNames.h"

KColorBox::KColorBox(KControl* parent, const KString& id, const KContentDataRef& content, bool stretch)
    : KControlContent(parent, id, content)
{
    SetTabStopFlag(false);
    SetPassiveFlag(true);
    SetControlTypeField(KControlTypeNoBackground);
    SetStyleDefaultSizeFlag(true);
    if (!stretch)
        SetLayoutRatio(0, GetLayoutRatioY());
}

KColorBox::KColorBox(KControl* parent, const KString& id) : KColorBox(parent, id, KContentDataRef::MakeEmpty(), true) {}

KColorBox::~KColorBox() = default;

bool KColorBox::IsEmptyContent(const KContentDataRef& content)
{
    const KContentData* d = content.Get();
    if (d == nullptr)
        return true;
    // A picture, custom drawing or mark-up counts as content even with empty text; a text flag
    // alone does not, the text must hold characters.
    if ((d->flags & (KContentData::HasPicture | KContentData::Custom | KContentData::Markup)) != 0)
        return false;
    return (d->flags & KContentData::HasText) == 0 || content.GetText().IsEmpty();
}

bool KColorBox::ShowsContent()
{
    // The content lock only, as the base measures: layouts ask while holding the tree lock.
    std::lock_guard<KLock> guard(GetContentLock());
    return !IsEmptyContent(*GetContentRef());
}

void KColorBox::GetMinimalSize(int32_t& width, int32_t& height)
{
    if (!ShowsContent())
    {
        width = 1;
        height = 1;
        return;
    }
    KControlContent::GetMinimalSize(width, height);
}

KColor KColorBox::ScaleAlpha(KColor colour, uint32_t alpha)
{
    // Adding 1 makes 255 neutral: alpha 255 on 0xFF gives 255 x 256 / 256 = 255, alpha 128 gives
    // 128. With alpha above 255 the result could spill out of the byte, so callers pass 0 to 255.
    const uint32_t scaled = (alpha * ((colour >> 24) + 1)) / 256;
    return (colour & 0x00FFFFFFu) | (scaled << 24);
}

KColor KColorBox::GetFillColor(KDrawer* drawer) const
{
    TreeLock tree(this, TreeLockShared);
    const KColor base = (ownColor_ >> 24) != 0 ? ownColor_ : drawer->GetControlColor(colorIndex_);
    // Both factors round down in turn: an opaque colour with opacity 128 and a state alpha of 128
    // goes to 128, then to 128 x 129 / 256 = 64.
    const KColor colour = ScaleAlpha(base, opacity_);
    return ScaleAlpha(colour, drawer->GetStateColor() & 0xFFu);
}

void KColorBox::Paint(KDrawer* drawer)
{
    if (drawer == nullptr)
        return;
    // The settings may change from another thread: they are read under the tree lock.
    TreeLock tree(this, TreeLockShared);
    KRect rect = GetClientRect();
    // An inset larger than half the box leaves an inverted rectangle, which draws nothing (in
    // 64 bits: any inset is accepted).
    const int64_t left = int64_t(rect.left) + inset_, top = int64_t(rect.top) + inset_;
    const int64_t right = int64_t(rect.right) - inset_, bottom = int64_t(rect.bottom) - inset_;
    const KColor colour = GetFillColor(drawer);
    if (left <= right && top <= bottom)
    {
        rect = KRect{int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
        if (cornerRadius_ == 0)
            drawer->FillRectangle(rect, colour, KColorOp::Alphablend);
        else
            drawer->FillRoundRectangle(rect, cornerRadius_, colour, KColorOp::Alphablend);
    }
    if (ShowsContent())
        KControlContent::Paint(drawer);
}

template <class T>
void KColorBox::SetAndRepaint(T& field, T value)
{
    {
        // Field and value must be of one type T, and the lock ends before the repaint is asked
        // for.
        TreeLock tree(this, TreeLockExclusive);
        field = value;
    }
    Invalidate();
}

void KColorBox::SetColorIndex(int32_t index) { SetAndRepaint(colorIndex_, index); }
void KColorBox::SetOpacity(uint8_t opacity) { SetAndRepaint(opacity_, opacity); }
void KColorBox::SetOwnColor(KColor colour) { SetAndRepaint(ownColor_, colour); }
void KColorBox::SetCornerRadius(int32_t radius) { SetAndRepaint(cornerRadius_, radius); }
void KColorBox::SetInset(int32_t inset) { SetAndRepaint(inset_, inset); }
