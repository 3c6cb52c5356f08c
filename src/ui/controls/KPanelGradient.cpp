/*
 * Paints a label over a vertical gradient with up to four border lines and turns a left press into
 * a change notification. The public setters store colours, indexes and factors under the exclusive
 * tree lock and then invalidate; Paint reads them under the shared lock, resolves them to colours
 * and lets KStatic draw the content on top. The red and black variants differ only in what their
 * constructors set.
 */
#include "ui/controls/KPanelGradient.h"

#include <cmath>
#include <mutex>

#include "graphics/KDrawer.h"
#include "ui/controls/KControlNames.h"
#include "ui/controls/KSystemEvent.h"

namespace
{
constexpr int32_t kLinkCursor = 4;
constexpr KColor kWhite = 0xFFFFFFFFu;

// Scales one channel and cuts off the fraction: 101 x 0.5 = 50.5 gives 50, and 200 x 1.5 = 300
// gives 255.
uint32_t ScaledChannel(uint32_t channel, float factor)
{
    const float product = float(channel) * factor;
    // NaN and negative factors give black rather than a wrapped channel.
    if (!(product > 0.0f))
        return 0;
    // The cap comes before the conversion, since converting a float too large for uint32_t is
    // undefined.
    return product >= 255.0f ? 255u : uint32_t(product);
}

// The content's text in the explicit colour white, and own spacing when asked for.
void WhiteText(KControlContent& control, int32_t spacing)
{
    // Held until the last write, because content is a reference and not a copy.
    std::lock_guard<KLock> guard(control.GetContentLock());
    KContentData& content = control.GetContentRef()->Edit();
    content.textColorIndex = -1;
    content.textColor = kWhite;
    if (spacing >= 0)
        content.SetSpacing(spacing, spacing);
}
}  // namespace

KPanelGradient::KPanelGradient(KControl* parent, const KString& id, const KContentDataRef& content)
    : KStatic(parent, id, content, false)
{
    SetControlTypeField(KControlTypeNoBackground);
    SetLayoutRatio(100, 100);
}

KPanelGradient::~KPanelGradient() = default;

KColor KPanelGradient::ScaleColor(KColor colour, float factor)
{
    // With factor 1.5, 0xFF804020 becomes 0xFFC06030: 128 to 192, 64 to 96 and 32 to 48.
    const uint32_t blue = ScaledChannel(colour & 0xFFu, factor);
    const uint32_t green = ScaledChannel((colour >> 8) & 0xFFu, factor);
    const uint32_t red = ScaledChannel((colour >> 16) & 0xFFu, factor);
    return (colour & 0xFF000000u) | (red << 16) | (green << 8) | blue;
}

KColor KPanelGradient::GradientRow(KColor top, KColor bottom, int32_t i, int32_t n)
{
    if (n < 1)
        n = 1;
    // The weight runs from 0 at i = 0 to 255 at i = n; i = 5 of n = 10 gives 1275 / 10 = 127. The
    // product is 64-bit because 255 x i leaves the int32_t range above i = 8421504.
    const uint32_t w = uint32_t((int64_t(255) * i) / n) & 0xFFu;
    KColor out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const uint32_t a = (top >> shift) & 0xFFu, b = (bottom >> shift) & 0xFFu;
        // The weights add up to 255 but the divisor is 256, so two ends of 255 give 65025 / 256 =
        // 254.
        out |= ((a * (255u - w) + b * w) / 256u) << shift;
    }
    return out;
}

void KPanelGradient::Paint(KDrawer* drawer)
{
    if (drawer == nullptr)
        return;
    // The settings may change from another thread: they are read under the tree lock.
    TreeLock tree(this, TreeLockShared);
    // The edges are inclusive: left equal to right is still one pixel wide, hence the <= tests
    // below.
    const KRect r = GetVisibleRect();
    int32_t left = r.left, top = r.top, right = r.right, bottom = r.bottom;
    // Each line is one pixel wide and straight, so it is filled as a one-pixel rectangle: every
    // pixel once, also where the line is a single point.
    auto line = [&](Side side, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        const KColor colour = ScaleColor(drawer->GetControlColor(lineIndex_[side]), lineFactor_[side]);
        if (x1 <= x2 && y1 <= y2)
            drawer->FillRectangle(KRect{x1, y1, x2, y2}, colour, KColorOp::Alphablend);
    };
    // Each line drawn shrinks the rectangle before the next, so no corner is blended twice. With
    // all four lines on 0,0 to 9,9, left takes x = 0 for y 0 to 9, top y = 0 for x 1 to 9, right x
    // = 9 for y 1 to 9 and bottom y = 9 for x 1 to 8. The gradient gets 1,1 to 8,8.
    if (lineIndex_[SideLeft] != -1)
    {
        line(SideLeft, left, top, left, bottom);
        ++left;
    }
    if (lineIndex_[SideTop] != -1)
    {
        line(SideTop, left, top, right, top);
        ++top;
    }
    if (lineIndex_[SideRight] != -1)
    {
        line(SideRight, right, top, right, bottom);
        --right;
    }
    if (lineIndex_[SideBottom] != -1)
    {
        line(SideBottom, left, bottom, right, bottom);
        --bottom;
    }
    // An own colour is used without the factor. Its alpha only selects it: 0x80 is enough, and the
    // fill below forces both ends opaque.
    const KColor from = (ownTop_ >> 24) != 0 ? ownTop_ : ScaleColor(drawer->GetControlColor(topIndex_), topFactor_);
    const KColor to =
        (ownBottom_ >> 24) != 0 ? ownBottom_ : ScaleColor(drawer->GetControlColor(bottomIndex_), bottomFactor_);
    // The drawer's vertical gradient is the row formula of GradientRow.
    if (left <= right && top <= bottom)
        drawer->FillRectangleGradient(KRect{left, top, right, bottom}, from | 0xFF000000u, to | 0xFF000000u, 2,
                                      KColorOp::Alphablend);
    KStatic::Paint(drawer);
}

int32_t KPanelGradient::OnEvent(KSystemEvent& event)
{
    if (event.kind == KSystemEvent::LeftButtonDown)
    {
        // KStatic::OnEvent does not see this press; a derived class changes the reaction by
        // overriding Clicked.
        Clicked();
        return 0;
    }
    return KStatic::OnEvent(event);
}

int32_t KPanelGradient::GetCursor(int32_t x, int32_t y, void** handle)
{
    if (GetPassiveFlag())
        return KStatic::GetCursor(x, y, handle);
    // The result is a cursor number, so a handle the caller asked for is cleared.
    if (handle != nullptr)
        *handle = nullptr;
    return kLinkCursor;
}

void KPanelGradient::Clicked() { PostNotify(); }

void KPanelGradient::SetGradient(int32_t topIndex, int32_t bottomIndex, float topFactor, float bottomFactor)
{
    {
        // One lock covers all four fields, so Paint cannot see a mix of old and new; it is
        // released before Invalidate.
        TreeLock tree(this, TreeLockExclusive);
        topIndex_ = topIndex;
        bottomIndex_ = bottomIndex;
        topFactor_ = topFactor;
        bottomFactor_ = bottomFactor;
    }
    Invalidate();
}

void KPanelGradient::SetOwnColors(KColor top, KColor bottom)
{
    {
        TreeLock tree(this, TreeLockExclusive);
        ownTop_ = top;
        ownBottom_ = bottom;
    }
    Invalidate();
}

void KPanelGradient::SetLine(Side side, int32_t index, float factor)
{
    // The side indexes four-element arrays, so a value outside the enum is ignored.
    if (side < SideLeft || side > SideBottom)
        return;
    {
        TreeLock tree(this, TreeLockExclusive);
        lineIndex_[side] = index;
        lineFactor_[side] = factor;
    }
    Invalidate();
}

KPanelGradientRed::KPanelGradientRed(KControl* parent, const KString& id, const KContentDataRef& content)
    : KPanelGradient(parent, id, content)
{
    // The alpha of 0xFF makes Paint choose these over the style colours.
    SetOwnColorFields(0xFF802020u, 0xFF400000u);
    WhiteText(*this, 5);
}

KPanelGradientRed::~KPanelGradientRed() = default;

KPanelGradientBlack::KPanelGradientBlack(KControl* parent, const KString& id, const KContentDataRef& content,
                                         bool spaced)
    : KPanelGradient(parent, id, content)
{
    SetOwnColorFields(0xFF404040u, 0xFF000000u);
    // Without spacing, -1 tells WhiteText to leave the content's spacing as it is.
    WhiteText(*this, spaced ? 8 : -1);
}

KPanelGradientBlack::~KPanelGradientBlack() = default;
