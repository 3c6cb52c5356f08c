/*
 * Draws one bar per value across a graph editor's plot and turns pointer presses and drags into
 * new values. Painting and event handling both build the same geometry from the editor's current
 * view, so a press finds the bar drawn in that column. If that geometry is unusable, neither does
 * anything. The values themselves are reached only through the base class given as the template
 * argument.
 */
#include "ui/editors/KBarGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "ui/controls/KSystemEvent.h"
#include "ui/editors/KGraphEditor.h"

namespace
{

int32_t Clamp32(int64_t value)
{
    return int32_t(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Where the bars of a graph with n bars lie in the editor's plot for its current view.
struct BarGeometry
{
    bool usable = false;  // n >= 1, a proper view and value range, and bars at least 2 pixels wide
    int32_t n = 0;
    KRect plot;
    double x0 = 0.0, y0 = 0.0;
    double px = 0.0, py = 0.0, s = 0.0;
    double minimum = 0.0, maximum = 1.0;

    // px and py are pixels per unit of the view, s the width of one bar. A plot 800 wide showing
    // 0..0.5 has px = 1600; 16 bars are then 100 pixels each, and eight of them fit. An early
    // return leaves usable false.
    BarGeometry(const KGraphEditor& editor, int32_t count, double minimumValue, double maximumValue)
        : n(count),
          plot(editor.plotRect),
          x0(editor.viewXStart),
          y0(editor.viewYStart),
          minimum(minimumValue),
          maximum(maximumValue)
    {
        if (n < 1 || plot.IsEmpty())
            return;
        const double spanX = editor.viewXEnd - editor.viewXStart;
        const double spanY = editor.viewYEnd - editor.viewYStart;
        if (!(spanX > 0.0) || !(spanY > 0.0) || !std::isfinite(spanX) || !std::isfinite(spanY))
            return;
        // The difference divides in ValueRow, so it can't be zero. A minimum above the maximum is
        // accepted and turns the bars upside down.
        if (!(maximum != minimum) || !std::isfinite(maximum - minimum))
            return;
        px = double(plot.Width()) / spanX;
        py = double(plot.Height()) / spanY;
        s = px / n;
        usable = std::isfinite(px) && std::isfinite(py) && std::isfinite(x0) && std::isfinite(y0) && s >= 2.0;
    }

    // The first pixel column of bar i (bar i ends one column before bar i + 1 starts).
    int32_t BarStart(int32_t i) const { return Clamp32(int64_t(plot.left) + KTruncPixel(i * s - x0 * px)); }
    int32_t ValueRow(double v) const
    {
        return Clamp32(int64_t(plot.bottom) - KTruncPixel((v - minimum) * py / (maximum - minimum) - y0 * py));
    }
};

}  // namespace

// A negative stampKind, or no kinds array, changes the value alone and posts no step event. An
// index out of range or a null values array changes nothing.
void KStepSequencerGraphBase::SetStep(int32_t index, double value)
{
    if (index < 0 || index >= Capacity || values == nullptr)
        return;
    if (stepKinds != nullptr && stampKind >= 0)
    {
        (*stepKinds)[index] = uint8_t(stampKind);
        if (stepEvent != nullptr)
        {
            KOnBarParams record;
            record.item = index;
            record.source = graph;
            stepEvent->Post(record);
        }
    }
    values[index] = float(value);
}

template <class T>
KBarGraph<T>::~KBarGraph() = default;

template <class T>
void KBarGraph<T>::Paint(KGraphEditor* editor, KDrawer* drawer)
{
    if (editor == nullptr || drawer == nullptr)
        return;
    const BarGeometry g(*editor, this->GetBarCount(), this->minimum, this->maximum);
    if (!g.usable)
        return;
    KClipRectGuard clip(*drawer, g.plot, true);

    KColor colour = 0;
    GetDrawColor(colour, editor, drawer);
    const uint32_t a = colour >> 24;
    const KColor rgb = colour & 0x00FFFFFFu;
    // Neighbouring bars differ in opacity only: an alpha of 255 becomes 100 for even bars and 80
    // for odd ones.
    const KColor even = rgb | ((((a + 1) * 100) >> 8) << 24);
    const KColor odd = rgb | ((((a + 1) * 80) >> 8) << 24);
    const bool outline = (flags & FlagTakesEvents) != 0;

    const int32_t base = g.ValueRow(this->baseValue);
    for (int32_t i = 0; i < g.n; ++i)
    {
        const int32_t x1 = g.BarStart(i);
        // Taking the end from the next bar's start keeps neighbours free of gaps and overlaps when
        // s is not a whole number.
        const int32_t x2 = Clamp32(int64_t(g.BarStart(i + 1)) - 1);
        if (x2 < g.plot.left || x1 > g.plot.right || x2 < x1)
            continue;
        const int32_t p = g.ValueRow(this->GetBarValue(i));
        // The bar spans from the base row to the value's row, whichever is higher. Cutting it to
        // the plot leaves top below bottom when it lies wholly outside, and the empty test then
        // skips it.
        const KRect bar{x1, std::max(g.plot.top, std::min(base, p)), x2, std::min(g.plot.bottom, std::max(base, p))};
        if (bar.IsEmpty())
            continue;
        drawer->FillRectangle(bar, (i & 1) == 0 ? even : odd, KColorOp::Alphablend);
        if (outline)
            drawer->Rectangle(bar, colour, KColorOp::Alphablend);
    }
}

template <class T>
int32_t KBarGraph<T>::OnEvent(KGraphEditor* editor, KSystemEvent& event)
{
    const int32_t n = this->GetBarCount();
    if (editor == nullptr || n <= 0)
        return 0;
    bool setting = false;
    switch (event.kind)
    {
    case KSystemEvent::LeftButtonDown: setting = true; break;
    case KSystemEvent::RightButtonDown: setting = false; break;
    case KSystemEvent::MouseMove:
        // The left button wins when both are held. A move with neither button is left unhandled.
        if ((event.modifiers & KSystemEvent::ModifierLeftButton) != 0)
            setting = true;
        else if ((event.modifiers & KSystemEvent::ModifierRightButton) == 0)
            return 0;
        break;
    default: return 0;
    }
    KControl::TreeLock lock(editor, KControl::TreeLockExclusive);
    const BarGeometry g(*editor, n, this->minimum, this->maximum);
    if (!g.usable)
        return 0;

    const double x = double(int64_t(event.x) - editor->GetWindowPositionX());
    const double y = double(int64_t(event.y) - editor->GetWindowPositionY());
    // Floor, not truncation: a press less than a bar left of the first bar lies outside it.
    const double index = std::floor((x + g.x0 * g.px - g.plot.left) / g.s);
    // The test is made on the double, since converting NaN or a huge index to int32_t is
    // undefined. A press outside the bars still counts as handled.
    if (!(index >= 0.0 && index < double(n)))
        return 1;
    const int32_t i = int32_t(index);

    double value = this->baseValue;
    if (setting)
    {
        const double range = this->maximum - this->minimum;
        value = this->maximum - range * (g.y0 + (y - g.plot.top) / g.py);
        // std::clamp needs its lower bound first, and the range may be reversed.
        value = std::clamp(value, std::min(this->minimum, this->maximum), std::max(this->minimum, this->maximum));
    }
    this->StoreBarValue(i, value);

    KOnBarParams record;
    record.item = i;
    record.source = this;
    record.sender = editor;
    barEvent.Post(record);
    editor->Invalidate();
    return 1;
}

// The member templates are defined in this source file, so a further base class needs its own line
// here to link.
template class KBarGraph<KBarGraphArrayWithCountBase<float, 256>>;
template class KBarGraph<KStepSequencerGraphBase>;
