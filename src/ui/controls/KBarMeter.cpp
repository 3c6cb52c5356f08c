/*
 * Draws a level bar in two passes: Paint first has the enabled ranges copy their atomic bounds
 * into plain doubles, then lets them paint from those copies. Both the background and the ranges
 * end in PaintRange, which turns a span of values into cell numbers and those into pixels. The
 * ranges keep no pointer to the meter and get it as an argument at each paint. The meter owns its
 * ranges and deletes them, and passes clicks of its optional button on under its own name.
 */
#include "ui/controls/KBarMeter.h"

#include <algorithm>
#include <cmath>

#include "plugin/KContentData.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KControlNames.h"
#include "ui/window/layout/KLayoutSide.h"

namespace
{
// Rounded half up, for values already clamped to a small range.
int64_t RoundHalfUp(double x) { return int64_t(std::floor(x + 0.5)); }

}  // namespace

// ---------------------------------------------------------------- ranges

void KBarMeter::RangeBase::Update()
{
    // Two separate loads are no common snapshot, so a writer may slip in between them. If that
    // leaves to below from, PaintRange draws nothing for this paint.
    from = lowerSource->load(std::memory_order_relaxed);
    to = upperSource->load(std::memory_order_relaxed);
}

// Touches only the atomics, never from and to, so the new bounds show after the next Update, and
// only for a side that is not bound to an outside level.
void KBarMeter::RangeBase::SetOwnBounds(double lower, double upper)
{
    ownLower.store(lower, std::memory_order_relaxed);
    ownUpper.store(upper, std::memory_order_relaxed);
}

KColor KBarMeter::RangeBase::Resolve(KDrawer* drawer, KColor own, int32_t index)
{
    // Only the alpha decides: 0x00FF0000 counts as not set and gives the style colour, while
    // 0x01FF0000 is used as it is.
    return (own >> 24) != 0 ? own : drawer->GetControlColor(index);
}

void KBarMeter::RangeColor::Paint(KBarMeter* meter, KDrawer* drawer)
{
    meter->PaintRange(drawer, from, to, Resolve(drawer, color, colorIndex));
}

void KBarMeter::Range2Colors::Paint(KBarMeter* meter, KDrawer* drawer)
{
    // With from 0.2, to 0.8 and split 0.5 this paints 0.2 to 0.5 and then 0.5 to 0.8. With split
    // 0.1 the first span would end before it starts, which PaintRange drops, and the second begins
    // at from.
    meter->PaintRange(drawer, from, std::min(to, split), Resolve(drawer, firstColor, colorIndex));
    if (split < to)
        meter->PaintRange(drawer, std::max(split, from), to, Resolve(drawer, secondColor, secondColorIndex));
}

// ---------------------------------------------------------------- the meter

KBarMeter::KBarMeter(KControl* parent, const KString& id, bool withButton, bool buttonAtRight, int32_t buttonFont,
                     int32_t buttonMinimalWidth, int32_t buttonMinimalHeight)
    : KControl(parent, id)
{
    TreeLock guard(this, TreeLockExclusive);
    SetControlTypeField(KControlTypeNoBackground);
    SetTabStopFlag(false);
    if (!withButton)
        return;
    button_ = new KButton(this, KString("text"), KContentDataRef(KString(), KContentDataRef::ValueDisplayWord));
    button_->SetControlType(KControlTypeNoBackground);
    button_->SetFont(buttonFont);
    button_->SetLayoutRatio(0, 0);
    button_->OnButtonClick().AddHandler(this, &KBarMeter::OnButtonClicked);
    if (buttonAtRight)
    {
        // Only the width comes from the caller; the height is read back and kept, so
        // buttonMinimalHeight has no effect here.
        button_->SetMinimalClientSize(buttonMinimalWidth, button_->GetMinimalClientHeight());
        (new KLayoutRight(this))->AttachControl(button_);
    }
    else
    {
        button_->SetMinimalClientSize(button_->GetMinimalClientWidth(), buttonMinimalHeight);
        (new KLayoutBottom(this))->AttachControl(button_);
    }
}

KBarMeter::~KBarMeter() { ClearRanges(); }

void KBarMeter::GetMinimalSize(int32_t& width, int32_t& height)
{
    width = 10;
    height = 10;
}

int32_t KBarMeter::GetStretchFlags() { return 3; }

KBarMeter::Range* KBarMeter::AddRange(Range* range)
{
    // Null is never stored, which is why the loops over the list need no null test.
    if (range != nullptr)
        ranges_.Add(range);
    return range;
}

void KBarMeter::ClearRanges()
{
    // The list holds plain pointers. Any range pointer a caller kept from AddRange is invalid
    // after this.
    for (Range* range : ranges_)
        delete range;
    ranges_.Clear();
}

void KBarMeter::SetRange(double minimum, double maximum)
{
    // Requests no repaint. Equal or non-finite limits are accepted, but PaintRange then draws
    // nothing.
    minimum_ = minimum;
    maximum_ = maximum;
}

// A cell needs one pixel plus one pixel of gap. The lower limit also keeps PaintRange from
// dividing by zero.
void KBarMeter::SetPitch(int32_t pitch) { pitch_ = std::max(2, pitch); }

void KBarMeter::OnButtonClicked(KOnClickParams* params)
{
    KOnNotifyParams record;
    // Listeners get the meter as the sender, not the inner button.
    record.sender = this;
    if (params != nullptr && params->processor != nullptr)
        buttonEvent_.Post(params->processor, record);
    else
        buttonEvent_.Fire(record);
}

void KBarMeter::Paint(KDrawer* drawer)
{
    if (drawer == nullptr)
        return;
    const KColor shape = drawer->GetControlColor(1);
    // An alpha of 255 becomes 256 >> 3 = 32; the colour channels stay as they are.
    const KColor background = (shape & 0x00FFFFFFu) | ((((shape >> 24) + 1) >> 3) << 24);
    PaintRange(drawer, minimum_, maximum_, background);
    // All bounds are read before any drawing, so drawing time does not come between the reads of
    // ranges that share a level. A range not derived from RangeBase has no enabled flag and always
    // takes part.
    for (Range* range : ranges_)
        if (auto* base = dynamic_cast<RangeBase*>(range); base == nullptr || base->enabled)
            range->Update();
    for (Range* range : ranges_)
        if (auto* base = dynamic_cast<RangeBase*>(range); base == nullptr || base->enabled)
            range->Paint(this, drawer);
}

KColor KBarMeter::EdgeColor(KColor colour)
{
    const uint32_t b = colour & 255u, g = (colour >> 8) & 255u, r = (colour >> 16) & 255u;
    const uint32_t m = std::max({r, g, b});
    // For channels 200, 100, 0 the maximum 200 moves to 136 and the result is 136, 68, 0, so the
    // hue is roughly kept. The new maximum lies within 64 to 191, so no channel can overflow into
    // its neighbour.
    const uint32_t m2 = m < 128 ? m + 64 : m - 64;
    const uint32_t alpha = colour & 0xFF000000u;
    // Black has no ratio to scale and would divide by zero; it gets the grey 64, 64, 64.
    if (m == 0)
        return alpha | (m2 << 16) | (m2 << 8) | m2;
    return alpha | ((r * m2 / m) << 16) | ((g * m2 / m) << 8) | (b * m2 / m);
}

void KBarMeter::PaintRange(KDrawer* drawer, double f, double t, KColor colour)
{
    // The negated comparison also catches NaN.
    if (drawer == nullptr || !(t >= f) || !std::isfinite(f) || !std::isfinite(t))
        return;
    const double span = maximum_ - minimum_;
    if (!(span != 0.0) || !std::isfinite(span))
        return;
    double a = (f - minimum_) / span;
    if (a - 1e-20 > 1.0)
        return;
    double b = (t - minimum_) / span;
    // A span ending at the minimum lights no cell, while one ending just above it lights the
    // first, because the loops below include both ends.
    if (b <= 1e-50)
        return;
    a = std::clamp(a, 0.0, 1.0);
    b = std::clamp(b, 0.0, 1.0);
    const KColor edge = EdgeColor(colour);
    const KRect client = GetClientRect();
    const int32_t pitch = pitch_;
    const KColorOp op = KColorOp::Alphablend;
    // Every cell stays inside the client rectangle: the last one may reach past its end.
    KClipRectGuard clip(*drawer, client, true);
    auto fill = [&](const KRect& r, KColor c) { drawer->FillRectangle(r, c, op); };
    auto gradient = [&](const KRect& r, int direction) {
        drawer->FillRectangleGradient(r, colour, edge, direction, op);
    };
    const int64_t width = int64_t(client.right) - client.left, height = int64_t(client.bottom) - client.top;
    if (width > height)
    {
        const int64_t n = width / pitch;
        const int64_t i = RoundHalfUp(double(n) * a), j = RoundHalfUp(double(n) * b);
        // A width of 100 with pitch 4 gives 25 steps; a span of 0 to 0.5 rounds 12.5 up to 13 and
        // paints cells at 0, 4 and so on to 52. Each covers x to x + 2 and leaves one pixel of
        // gap.
        for (int64_t x = client.left + pitch * i; x <= client.left + pitch * j; x += pitch)
        {
            const int32_t x32 = int32_t(x);
            if (pitch == 2)
                fill(KRect{x32, client.top, x32, client.bottom}, colour);
            else
                gradient(KRect{x32, client.top, x32 + pitch - 2, client.bottom}, 1);
        }
        return;
    }
    const int64_t n = height / pitch;
    const int64_t i = RoundHalfUp(double(n) * a), j = RoundHalfUp(double(n) * b);
    // Cells are counted from the bottom, so the upper end of the span, j, gives the smallest y and
    // comes first.
    for (int64_t y = client.bottom - pitch * j; y <= client.bottom - pitch * i; y += pitch)
    {
        const int32_t y32 = int32_t(y);
        if (pitch == 2)
            fill(KRect{client.left, y32, client.right, y32}, colour);
        else if (pitch == 4)
        {
            // The three rows of a cell at pitch 4 are drawn singly, with the edge colour around
            // the plain one, in place of a gradient.
            fill(KRect{client.left, y32 - 2, client.right, y32 - 2}, edge);
            fill(KRect{client.left, y32 - 1, client.right, y32 - 1}, colour);
            fill(KRect{client.left, y32, client.right, y32}, edge);
        }
        else
            gradient(KRect{client.left, y32 - pitch + 2, client.right, y32}, 2);
    }
}
