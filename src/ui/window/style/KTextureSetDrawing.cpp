// Drawing of the texture records: choice of a state by draw state, the image laid out around its
// corners and the colour layers over it.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "graphics/KBitmap.h"
#include "graphics/KDrawer.h"
#include "ui/window/style/KTextureSet.h"

namespace
{
constexpr uint8_t Enabled = KDrawer::DrawStateEnabled;
constexpr uint8_t Focused = KDrawer::DrawStateFocused;
constexpr uint8_t Hot = KDrawer::DrawStateHot;
constexpr uint8_t Pressed = KDrawer::DrawStatePressed;

// The colour with its alpha scaled by another alpha, as the blends scale it.
KColor ScaledAlpha(KColor color, uint8_t by)
{
    const uint32_t alpha = (((color >> 24) + 1) * uint32_t(by)) >> 8;
    return (color & 0x00FFFFFFu) | (alpha << 24);
}

// The middle colour of the mirrored fill gradient: light colours darken toward the middle and dark
// colours lighten, by Gradient on the strongest channel.
KColor GradientMiddle(KColor fill, int32_t gradient)
{
    const uint32_t b = fill & 0xFF, g = (fill >> 8) & 0xFF, r = (fill >> 16) & 0xFF;
    const uint32_t m = std::max({r, g, b});
    const uint32_t v = uint32_t(m >= 128 ? int64_t(m) - gradient : int64_t(m) + gradient) & 0xFF;
    const uint32_t alpha = fill & 0xFF000000u;
    if (m == 0)
        return alpha | (v << 16) | (v << 8) | v;
    const auto channel = [&](uint32_t c) { return uint32_t(uint64_t(c) * v / m) & 0xFF; };
    return alpha | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

KColorOp OpOf(int32_t op) { return static_cast<KColorOp>(op); }

// The first image, in list order, whose minimum fits the rectangle; null when none does.
KTextureImage* ImageFor(const KTextureState& state, int64_t width, int64_t height)
{
    for (const auto& image : state.images)
        if (image && image->minw <= width && image->minh <= height)
            return image.get();
    return nullptr;
}

// The alpha for an image or layer: the state's own combined with the caller's.
int CombinedAlpha(uint8_t stateAlpha, uint8_t alpha) { return ((int(stateAlpha) + 1) * int(alpha)) >> 8; }

// The fill (flat, mirrored gradient or round) and the outline of a state over the rectangle.
void DrawColorLayers(KDrawer* drawer, const KRect& rect, const KTextureState& state, uint8_t a, int32_t gradient)
{
    const KColorOp colorOp = OpOf(state.op);
    const bool fill = (state.color >> 24) != 0;
    const bool outline = (state.rectanglecolor >> 24) != 0;
    if (state.cornersize >= 1)
    {
        if (fill)
            drawer->FillRoundRectangle(rect, state.cornersize, ScaledAlpha(state.color, a), colorOp);
        if (outline)
            drawer->RoundRectangle(rect, state.cornersize, ScaledAlpha(state.rectanglecolor, a), colorOp);
        return;
    }
    if (fill)
    {
        const KColor from = ScaledAlpha(state.color, a);
        if (gradient == 0)
            drawer->FillRectangle(rect, from, colorOp);
        else
            drawer->FillRectangleGradientMirrored(rect, from, GradientMiddle(from, gradient), 2, colorOp);
    }
    if (outline)
        drawer->Rectangle(rect, ScaledAlpha(state.rectanglecolor, a), colorOp);
}
}  // namespace

KSize KSize::FitInto(int32_t boxWidth, int32_t boxHeight) const
{
    if (boxWidth <= 0 || boxHeight <= 0 || width == 0 || height == 0)
        return *this;
    const double r = std::max(double(width) / double(boxWidth), double(height) / double(boxHeight));
    const double f = 1.0 / r;
    return KSize{int32_t(std::trunc(width * f)), int32_t(std::trunc(height * f))};
}

void KTextureState::Draw(KDrawer* drawer, int32_t l, int32_t t, int32_t r, int32_t b, uint8_t a)
{
    if (drawer == nullptr)
        return;
    const KColorOp colorOp = OpOf(op);
    if (KTextureImage* image = ImageFor(*this, int64_t(r) - l + 1, int64_t(b) - t + 1);
        image != nullptr && !image->bitmap.IsEmpty())
    {
        KBitmap* bitmap = &image->bitmap;
        drawer->DrawBitmapNinePatch(
            KRect{l, t, r, b}, bitmap, KRect{0, 0, bitmap->GetWidth() - 1, bitmap->GetHeight() - 1}, image->hcorner,
            image->vcorner, image->fill, image->hfill, image->vfill, CombinedAlpha(alpha, a), colorOp);
    }
    // In 64 bits: a pack's border values are outside input.
    const auto clamped = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    const KRect inset{clamped(int64_t(l) + rectangleborderx), clamped(int64_t(t) + rectanglebordery),
                      clamped(int64_t(r) - rectangleborderx), clamped(int64_t(b) - rectanglebordery)};
    DrawColorLayers(drawer, inset, *this, a, Gradient);
}

void KTextureState::DrawTop(KDrawer* drawer, int32_t l, int32_t t, int32_t r, int32_t b, uint8_t a)
{
    if (drawer == nullptr)
        return;
    KClipRectGuard clip(*drawer, KRect{l, t, r, b}, true);
    Draw(drawer, l, t, r, t + height - 1, a);
}

void KTextureState::DrawFitted(KDrawer* drawer, int32_t l, int32_t t, int32_t r, int32_t b, uint8_t alignment,
                               uint8_t a)
{
    if (drawer == nullptr)
        return;
    const KColorOp colorOp = OpOf(op);
    const KRect whole{l, t, r, b};
    if (KTextureImage* image = ImageFor(*this, whole.Width(), whole.Height());
        image != nullptr && !image->bitmap.IsEmpty())
    {
        KBitmap* bitmap = &image->bitmap;
        drawer->DrawBitmapFitted(whole, bitmap, KRect{0, 0, bitmap->GetWidth() - 1, bitmap->GetHeight() - 1}, alignment,
                                 CombinedAlpha(alpha, a), colorOp);
    }
    // Fitted textures fill the whole rectangle flat.
    DrawColorLayers(drawer, whole, *this, a, 0);
}

KTextureState& KTextureSet::SelectState(uint8_t d)
{
    const auto present = [&](int32_t index) { return states[index].defined != 0; };
    if ((d & Enabled) == 0)
        return present(StateDisabled) ? states[StateDisabled] : states[StateNormal];
    if ((d & Pressed) != 0)
    {
        if ((d & Hot) != 0 && present(StateClickedHL))
            return states[StateClickedHL];
        if (present(StateClicked))
            return states[StateClicked];
    }
    if ((d & Focused) != 0)
    {
        if ((d & Hot) != 0 && present(StateFocusedHL))
            return states[StateFocusedHL];
        if (present(StateFocused))
            return states[StateFocused];
    }
    if ((d & Hot) != 0 && present(StateHL))
        return states[StateHL];
    return states[StateNormal];
}

uint8_t KTextureSet::SelectAlpha(uint8_t d) const
{
    // The alpha follows the draw state alone, even where the state image fell back.
    const bool hot = (d & Hot) != 0;
    if ((d & Enabled) == 0)
        return alphas[StateDisabled];
    if ((d & Pressed) != 0)
        return alphas[hot ? StateClickedHL : StateClicked];
    if ((d & Focused) != 0)
        return alphas[hot ? StateFocusedHL : StateFocused];
    return alphas[hot ? StateHL : StateNormal];
}

void KTextureSet::Draw(KDrawer* drawer, int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t drawState)
{
    SelectState(drawState).Draw(drawer, left, top, right, bottom, SelectAlpha(drawState));
}

void KTextureSet::DrawFitted(KDrawer* drawer, const KRect& rect, uint8_t alignment, uint8_t drawState)
{
    SelectState(drawState).DrawFitted(drawer, rect.left, rect.top, rect.right, rect.bottom, alignment,
                                      SelectAlpha(drawState));
}

KSize KTextureSet::GetImageSize() const
{
    const KTextureState& normal = Normal();
    if (normal.images.empty() || !normal.images.front())
        return {};
    const KBitmap& bitmap = normal.images.front()->bitmap;
    return KSize{bitmap.GetWidth(), bitmap.GetHeight()};
}
