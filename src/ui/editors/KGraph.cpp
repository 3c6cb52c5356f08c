#include "ui/editors/KGraph.h"

#include <cmath>
#include <limits>

#include "ui/controls/KControlNames.h"
#include "ui/editors/KGraphEditor.h"

// ---------------------------------------------------------------- KGraph

KGraph::KGraph() = default;

KGraph::~KGraph()
{
    if (hostEditor != nullptr)
        hostEditor->RemoveGraph(this);
}

void KGraph::Detach(KGraphEditor* /*editor*/) {}

void KGraph::GetDrawColor(KColor& colour, KGraphEditor* editor, KDrawer* drawer)
{
    KColor c = color;
    if ((c >> 24) == 0)
    {
        if (drawer != nullptr)
            c = drawer->GetControlColor(colorIndex);
        else if (editor != nullptr)
            editor->GetStyleColor(c, colorIndex);
    }
    double alpha = double(c >> 24) * double(opacity);
    // A NaN opacity counts as none at all; the floor of 1 keeps the graph drawing.
    if (!(alpha >= 0.0))
        alpha = 0.0;
    if (alpha > 255.0)
        alpha = 255.0;
    uint32_t a = uint32_t(alpha);
    if (a < 1)
        a = 1;
    colour = (c & 0x00FFFFFFu) | (a << 24);
}

void KGraph::GetRange(double& minX, double& maxX, double& minY, double& maxY)
{
    minX = 0.0;
    maxX = 1.0;
    minY = 0.0;
    maxY = 1.0;
}

void KGraph::Paint(KGraphEditor* /*editor*/, KDrawer* /*drawer*/) {}

int32_t KGraph::OnEvent(KGraphEditor* /*editor*/, KSystemEvent& /*event*/) { return 0; }

int32_t KGraph::GetCursor(KGraphEditor* /*editor*/, int32_t /*x*/, int32_t /*y*/, uint8_t /*modifiers*/) { return -1; }

void KGraph::GetHelpText(KXMLItem* /*help*/) {}

void KGraph::Attach(KGraphEditor* /*editor*/) {}

bool KGraph::SaveState(KXMLItem* /*element*/) { return false; }

void KGraph::LoadState(KXMLItem* /*element*/) {}

// ---------------------------------------------------------------- KGraph::KOverlayPainter

KGraph::KOverlayPainter::KOverlayPainter(KGraphEditor* editor, KGraph* graph)
    : KControl(editor, KString()), graph(graph), editor(editor)
{
    SetControlTypeField(KControlTypeNoBackground);
    // Laid over the editor by position; never hit, never focused, never in the saved state, so
    // every pointer event and the cursor question reach the editor underneath.
    SetOverlayFlag(true);
    SetInputFlag(false);
    SetTabStopFlag(false);
    SetPassiveFlag(true);
    SetSaveStateEnabledFlag(false);
    SetUseParentHelpFlag(true);
    SetStyleDefaultSizeFlag(false);
    SetDetectMinimalSizeFlag(false);
    SetStretchXFlag(false);
    SetStretchYFlag(false);
    invalidator = std::make_unique<KControlInvalidator>(this);
}

KGraph::KOverlayPainter::~KOverlayPainter() { invalidator.reset(); }

void KGraph::KOverlayPainter::Paint(KDrawer* drawer)
{
    if (drawer == nullptr || graph == nullptr || editor == nullptr)
        return;
    const KRect& overlay = editor->overlayRect;
    if (overlay.right < overlay.left || overlay.bottom < overlay.top)
        return;
    // Editor coordinates: the sub-drawer reaches as far as the overlay does in the editor.
    KDrawer shifted(drawer, -overlay.left, -overlay.top, overlay.right + 1, overlay.bottom + 1);
    KScopedLock lock(editor->GetPaintLock(), -1);
    graph->Paint(editor, &shifted);
}

// ---------------------------------------------------------------- KGraphMapping

namespace
{
// The scale of one axis: pixels per unit, 0 when either span is empty or not a finite number.
void AxisScale(double pixels, double from, double to, double& scale, double& inverse)
{
    const double span = to - from;
    scale = 0.0;
    inverse = 0.0;
    if (!std::isfinite(span) || span == 0.0 || !std::isfinite(pixels))
        return;
    scale = pixels / span;
    if (scale != 0.0 && std::isfinite(scale))
        inverse = 1.0 / scale;
    else
        scale = 0.0;
}
}  // namespace

void KGraphMapping::Compute(KGraphEditor* editor, double minimumX, double maximumX, double minimumY, double maximumY)
{
    minX = minimumX;
    maxX = maximumX;
    minY = minimumY;
    maxY = maximumY;
    rangeScaleX =
        (maximumX - minimumX) != 0.0 && std::isfinite(maximumX - minimumX) ? 1.0 / (maximumX - minimumX) : 0.0;
    rangeScaleY =
        (maximumY - minimumY) != 0.0 && std::isfinite(maximumY - minimumY) ? 1.0 / (maximumY - minimumY) : 0.0;
    offsetX = offsetY = scaleX = scaleY = inverseScaleX = inverseScaleY = originX = originY = 0.0;
    if (editor == nullptr)
        return;
    const KRect& plot = editor->plotRect;
    const double fromX = minimumX + (maximumX - minimumX) * editor->viewXStart;
    const double toX = minimumX + (maximumX - minimumX) * editor->viewXEnd;
    const double fromY = minimumY + (maximumY - minimumY) * editor->viewYStart;
    const double toY = minimumY + (maximumY - minimumY) * editor->viewYEnd;
    offsetX = std::isfinite(fromX) ? -fromX : 0.0;
    offsetY = std::isfinite(fromY) ? -fromY : 0.0;
    originX = double(plot.left);
    originY = double(plot.bottom);
    // An empty plot maps nothing: the graphs then paint nothing.
    if (plot.right < plot.left || plot.bottom < plot.top)
        return;
    AxisScale(double(plot.right) - double(plot.left), fromX, toX, scaleX, inverseScaleX);
    AxisScale(double(plot.top) - double(plot.bottom), fromY, toY, scaleY, inverseScaleY);
}

int32_t KTruncPixel(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}
