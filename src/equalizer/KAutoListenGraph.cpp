/*
 * Turns pointer events into three fields of the owning equalizer: the active flag, the frequency
 * and the width. A press inside the plot raises the flag, moves count only while it is up, and the
 * release lowers it, so the gesture's state lives in the owner and not here. After each change the
 * owner's filter update runs and the editor is invalidated; Paint then reads the same fields back.
 */
#include "equalizer/KAutoListenGraph.h"

#include <algorithm>
#include <cmath>

#include "equalizer/KEqualizerBase.h"
#include "plugin/KUnitText.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/editors/KGraphEditor.h"

namespace
{
// A fraction of the view, held to 0 .. 1 (an empty plot or a NaN gives 0).
double HeldFraction(double value) { return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0; }
}  // namespace

KAutoListenGraph::KAutoListenGraph(KEqualizerBase* owner) : owner(owner) {}

KAutoListenGraph::~KAutoListenGraph() = default;

double KAutoListenGraph::FrequencyAt(const KGraphEditor& editor, int32_t x)
{
    const KRect& plot = editor.plotRect;
    const double across = double(x - plot.left) / (double(plot.right) - plot.left);
    // A plot of no width makes the quotient infinite or NaN, which ends here as fraction 0, the
    // lowest frequency. Over a full view of 0 to 1, a pointer half way across gives t = 0.5 and so
    // about 632 Hz.
    const double t = HeldFraction(editor.viewXStart + (editor.viewXEnd - editor.viewXStart) * across);
    return std::pow(10.0, 3.0 * t + KLogFrequencyMin);
}

double KAutoListenGraph::WidthAt(const KGraphEditor& editor, int32_t y)
{
    const KRect& plot = editor.plotRect;
    // Screen y grows downwards, so the distance is taken from the bottom edge.
    const double up =
        (double(plot.bottom) - y) * (editor.viewYEnd - editor.viewYStart) / (double(plot.bottom) - plot.top);
    return HeldFraction(editor.viewYStart + up);
}

void KAutoListenGraph::Listen(KGraphEditor* editor, int32_t x, int32_t y)
{
    if (owner == nullptr || editor == nullptr)
        return;
    owner->autoListenActive = true;
    owner->autoListenFrequency = FrequencyAt(*editor, x);
    owner->autoListenWidth = WidthAt(*editor, y);
    owner->UpdateGlobalFilters();
    editor->Invalidate();
}

int32_t KAutoListenGraph::OnEvent(KGraphEditor* editor, KSystemEvent& event)
{
    if (owner == nullptr || editor == nullptr)
        return 0;
    // Pointer events carry root-window coordinates.
    const int32_t x = event.x - editor->GetWindowPositionX();
    const int32_t y = event.y - editor->GetWindowPositionY();
    switch (event.kind)
    {
    case KSystemEvent::LeftButtonDown:
    {
        const KRect& plot = editor->plotRect;
        // Only the press is tested against the plot; a drag may leave it, and the held fractions
        // then pin the values to their ends.
        if (x < plot.left || x > plot.right || y < plot.top || y > plot.bottom)
            return 0;
        // The switch and Shift matter at the press alone, so letting go of Shift during a drag
        // does not end the listening.
        if (!owner->autoListenEnabled && (event.modifiers & KSystemEvent::ModifierShift) == 0)
            return 0;
        Listen(editor, x, y);
        return 1;
    }
    case KSystemEvent::MouseMove:
        if (!owner->autoListenActive)
            return 0;
        Listen(editor, x, y);
        return 1;
    case KSystemEvent::LeftButtonUp:
        if (!owner->autoListenActive)
            return 0;
        // The flag must drop before the update, which would otherwise still run with listening
        // active.
        owner->autoListenActive = false;
        owner->UpdateGlobalFilters();
        editor->Invalidate();
        return 1;
    default: return 0;
    }
}

void KAutoListenGraph::Paint(KGraphEditor* editor, KDrawer* /*drawer*/)
{
    if (owner == nullptr || editor == nullptr || !owner->autoListenActive)
        return;
    const double frequency = owner->autoListenFrequency;
    editor->SetHint(KFormatFrequency(frequency) + KString("\n") + KFormatNoteFromFrequency(frequency));
}
