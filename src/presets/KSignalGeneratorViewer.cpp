/*
 * Draws a generator's output table and turns mouse gestures into changes of a bound phase. The
 * generator shown and the phase are independent: Paint reads shown_, while OnEvent writes through
 * phase_, which the owner supplies and must keep alive while it is bound. Each gesture ends in
 * SetPhase, which limits the value, fires changeEvent at once and then asks for a repaint. The
 * viewer does not recompute the table itself; that is left to whoever handles the event.
 */
#include "presets/KSignalGeneratorViewer.h"

#include <algorithm>
#include <cmath>

#include "core/KLock.h"
#include "graphics/KDrawer.h"
#include "ui/controls/KControlValue.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/window/style/KStyleNames.h"

namespace
{

// The style's colour with its alpha scaled by factor / 256, as the viewer's three layers use it.
KColor WithScaledAlpha(KColor colour, uint32_t factor)
{
    // Adding 1 lets an opaque colour come out as the factor itself: alpha 255 with factor 100
    // gives (256 * 100) >> 8 = 100.
    const uint32_t alpha = ((((colour >> 24) + 1) * factor) >> 8) & 0xFFu;
    return (colour & 0x00FFFFFFu) | (alpha << 24);
}

}  // namespace

KSignalGeneratorViewer::KSignalGeneratorViewer(KControl* parent, const KString& name, KSignalGenerator* source)
    : KControl(parent, name)
{
    shown_ = &ownGenerator_;
    if (source != nullptr)
    {
        copyOnEdit_ = source->copyOnEdit;
        // A separate edit target is shown directly, so its later changes appear at the next
        // repaint. The copy below is taken once and does not follow the source.
        if (source->editTarget != nullptr && source->editTarget != source)
            shown_ = source->editTarget;
        else if (source->copyOnEdit != 0)
            ownGenerator_.Assign(*source);
    }
}

KSignalGeneratorViewer::~KSignalGeneratorViewer() { changeEvent.CancelPending(); }

void KSignalGeneratorViewer::GetMinimalSize(int32_t& width, int32_t& height)
{
    KControlServices& services = KGetControlServices();
    width = 1;
    height = services.ScaleY(this, MinimalHeight);
}

int32_t KSignalGeneratorViewer::GetCursor(int32_t x, int32_t y, void** handle)
{
    // Tested before the phase, because a phase is bound during a drag as well.
    if (dragging_)
    {
        if (handle != nullptr)
            *handle = nullptr;
        return KStdCursorHollow;
    }
    if (phase_ != nullptr)
    {
        if (handle != nullptr)
            *handle = nullptr;
        return KStdCursorArrowLeftRight;
    }
    return KControl::GetCursor(x, y, handle);
}

void KSignalGeneratorViewer::Paint(KDrawer* drawer)
{
    if (drawer == nullptr || shown_ == nullptr)
        return;
    TreeLock tree(this, TreeLockShared);
    const KRect c = GetClientRect();
    if (c.right < c.left || c.bottom < c.top)
        return;
    const KColor colour = drawer->GetControlColor(1);
    const KColor centreColour = WithScaledAlpha(colour, 80);
    const KColor fillColour = WithScaledAlpha(colour, 100);
    const KColor curveColour = WithScaledAlpha(colour, 200);

    const int32_t L = c.left, T = c.top, R = c.right, B = c.bottom;
    const int32_t m = static_cast<int32_t>((int64_t(T) + B) / 2);
    drawer->MoveTo(KPoint{L + 5, m});
    drawer->LineTo(KPoint{R - 5, m}, centreColour, KColorOp::Alphablend);

    // Leaves a margin of 5 pixels on both sides: L = 0 and R = 108 give columns 5 to 103, which
    // are 99 = w. The last column thus maps to 98 / 99 of the table, still below its end.
    const int64_t w = int64_t(R) - L - 9;
    const int64_t h = (int64_t(B) - T - 9) / 2;
    if (w <= 0 || h <= 0)
        return;

    // Held for the whole curve, so a recomputation on another thread cannot change the table
    // halfway through.
    KScopedLock hold(*shown_->GetLockPointer());
    const float* table = shown_->outputTable;
    const auto curveY = [&](double v) { return double(B - 5) - double(h) * (1.0 + v); };
    drawer->MoveToF(KPointF{double(L + 5), curveY(double(table[0]))});
    for (int32_t x = L + 5; x <= R - 5; ++x)
    {
        const double p = double(x - L - 5) / double(w) * double(KSignalGenerator::WaveTableSize);
        const double whole = std::trunc(p);
        const double f = p - whole;
        const int32_t k = static_cast<int32_t>(whole) % KSignalGenerator::WaveTableSize;
        // Interpolates between neighbours. For the last k this reads table[WaveTableSize], so the
        // table needs one entry beyond the cycle.
        const double v = double(table[k]) * (1.0 - f) + double(table[k + 1]) * f;
        const double yv = curveY(v);
        const int32_t Y = static_cast<int32_t>(std::floor(yv + 0.5));
        drawer->FillRectangle(KRect{x, std::min(Y, m), x, std::max(Y, m)}, fillColour, KColorOp::Alphablend);
        drawer->LineToF(KPointF{double(x), yv}, curveColour, KColorOp::Alphablend);
    }
}

// Needs a bound phase; OnEvent checks that before any gesture. A value that is not finite becomes
// 0 first, because clamping would let a NaN through.
void KSignalGeneratorViewer::SetPhase(double value)
{
    if (!std::isfinite(value))
        value = 0.0;
    *phase_ = std::clamp(value, -1.0, 1.0);
    KOnNotifyParams record;
    record.sender = this;
    changeEvent.Fire(record);
    Invalidate();
}

int32_t KSignalGeneratorViewer::OnEvent(KSystemEvent& event)
{
    if (phase_ == nullptr)
        return KControl::OnEvent(event);
    switch (event.kind)
    {
    case KSystemEvent::LeftButtonDown:
        dragging_ = true;
        // The anchor is kept relative to the window, the same terms in which the moves are
        // measured.
        anchorX_ = event.x - GetWindowPositionX();
        anchorY_ = event.y - GetWindowPositionY();
        return 1;
    case KSystemEvent::LeftButtonUp: dragging_ = false; return 1;
    case KSystemEvent::LeftDoubleClick: SetPhase(0.0); return 1;
    case KSystemEvent::MouseMove:
    {
        if (!dragging_)
            return KControl::OnEvent(event);
        const int32_t x = event.x - GetWindowPositionX();
        const int32_t y = event.y - GetWindowPositionY();
        // A drag over the full width shifts the phase by about 1: with a width of 199, 10 pixels
        // to the right add 10 / 200 = 0.05.
        const double width = double(GetEffectiveWidth()) + 1.0;
        SetPhase(*phase_ + double(x - anchorX_) / width);
        // A move that lands on the anchor adds 0 and does not set the pointer again, so putting it
        // back cannot feed itself. Vertical travel is undone too, though it does not change the
        // phase.
        if (x != anchorX_ || y != anchorY_)
        {
            // A pointer that cannot be put back (the system refused) keeps going from where it is.
            if (!SetMousePosition(anchorX_, anchorY_))
            {
                anchorX_ = x;
                anchorY_ = y;
            }
        }
        return 1;
    }
    case KSystemEvent::MouseWheel:
    {
        const int32_t steps = KMouseWheelSteps(event);
        if (steps == 0)
            return 1;
        SetPhase(*phase_ + double(steps) * WheelStep);
        return 1;
    }
    default: return KControl::OnEvent(event);
    }
}
