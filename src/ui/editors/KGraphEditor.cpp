/*
 * Hosts a list of graphs in one plot and keeps the visible part of it in step with two zoomers.
 * The view is held as fractions of the full range: zoomerX writes the horizontal pair itself,
 * while UpdateVisibleRange derives the vertical pair. Layout computes the plot, frame and overlay
 * rectangles, and after a change of view or rectangle the graphs are attached again to rebuild
 * their mappings. Events reach the editor's own zoom and scroll drags first, then the graphs, then
 * wheel and key zooming, and last KControl. The graph list, ranges and rectangles change under the
 * exclusive tree lock.
 */
#include "ui/editors/KGraphEditor.h"

#include <algorithm>
#include <cmath>

#include "core/KException.h"
#include "core/KStringUtils.h"
#include "io/KXMLItem.h"
#include "plugin/KUnitText.h"
#include "ui/controls/KControlHelp.h"
#include "ui/controls/KControlNames.h"
#include "ui/controls/KScrollBar.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/controls/KZoomer.h"
#include "ui/window/layout/KLayoutCorner.h"

namespace
{
// The virtual keys of the arrows.
constexpr uint32_t KeyLeft = 0x25;
// An arrow key code, distinct from the event kind KSystemEvent::KeyUp. The four codes must stay
// contiguous, because OnEvent tests a released key against the range KeyLeft to KeyDown.
constexpr uint32_t KeyUp = 0x26;
constexpr uint32_t KeyRight = 0x27;
constexpr uint32_t KeyDown = 0x28;

// The standard cursors the editor picks itself.
constexpr int32_t CursorCross = 2;
constexpr int32_t CursorMove = 9;

// A zoom rectangle narrower than this on either side is no zoom at all.
constexpr double NoSpan = 1e-50;

// The smallest page the zoomers keep.
constexpr double MinimalPage = 1e-8;

// Starting formatter of the three axes and the fallback when a setter gets an empty one. The
// editor argument is unused but needed to fit the formatter call.
KString DefaultValueText(KGraphEditor* /*editor*/, double value) { return KFormatPercents(value); }

}  // namespace

// ---------------------------------------------------------------- construction

KGraphEditor::KGraphEditor(KControl* parent, const KString& id) : KControl(parent, id)
{
    SetControlTypeField(KControlTypeControl);
    xFormatter = DefaultValueText;
    yFormatter = DefaultValueText;
    y2Formatter = DefaultValueText;
    auto* corner = new KLayoutCorner(this);
    zoomerX = new KZoomer(this, KString::FromLiteral("ZoomerX"), KZoomer::Horizontal, 0.0, 1.0, KZoomer::AllButtons,
                          MinimalPage);
    zoomerY = new KZoomer(this, KString::FromLiteral("ZoomerY"), KZoomer::Vertical, 0.0, 1.0, KZoomer::AllButtons,
                          MinimalPage);
    corner->GetBottomEdge().AttachControl(zoomerX);
    corner->GetRightEdge().AttachControl(zoomerY);
    zoomerX->OnNotify().AddHandler(this, &KGraphEditor::UpdateVisibleRange);
    zoomerY->OnNotify().AddHandler(this, &KGraphEditor::UpdateVisibleRange);
    zoomerX->OnClick().AddHandler(this, &KGraphEditor::OnZoomerClick);
    zoomerY->OnClick().AddHandler(this, &KGraphEditor::OnZoomerClick);
    // The horizontal view follows ZoomerX directly.
    zoomerX->SetPositionTarget(&viewXStart);
    zoomerX->SetEndTarget(&viewXEnd);
    zoomerX->SetLinkedControl(this);
    // zoomerY gets no position targets: its position counts from the top, while viewYStart and
    // viewYEnd count from the bottom, so UpdateVisibleRange has to convert them.
    zoomerY->SetLinkedControl(this);
    zoomerX->UpdateRange(false);
    invalidator = std::make_unique<KControlInvalidator>(this);
}

KGraphEditor::~KGraphEditor()
{
    {
        // Exclusive, because the loop changes the graphs' back pointers and then empties the list.
        TreeLock tree(this, TreeLockExclusive);
        // Not owned: only let go (a graph destroyed earlier has removed itself). The overlay
        // painters are children and go with the control tree.
        for (KGraph* graph : graphs)
        {
            graph->Detach(this);
            // Without this the graph's own destructor would later call RemoveGraph on an editor
            // that no longer exists. A graph hosted by another editor keeps its pointer.
            if (graph->hostEditor == this)
                graph->hostEditor = nullptr;
            // The painter goes with this editor, so a pointer left behind would dangle, and a
            // later AddGraph elsewhere would take it for a usable painter and create none.
            if (graph->overlayPainter != nullptr && graph->overlayPainter->editor == this)
                graph->overlayPainter = nullptr;
        }
        graphs.clear();
    }
    invalidator.reset();
}

void KGraphEditor::OnZoomerClick(KOnClickParams* /*params*/) { UpdateVisibleRange(); }

// ---------------------------------------------------------------- graphs

void KGraphEditor::AddGraph(KGraph* graph, bool takeRange)
{
    // A null graph is ignored, so the loops over the list can use each entry without a check.
    if (graph == nullptr)
        return;
    {
        TreeLock tree(this, TreeLockExclusive);
        // Adding a graph twice changes nothing. A second entry would offer it each event twice and
        // would survive RemoveGraph, which erases one entry.
        if (std::find(graphs.begin(), graphs.end(), graph) != graphs.end())
            return;
        graphs.push_back(graph);
        graph->hostEditor = this;
        // The size is tested after the insertion, so 1 means this is the first graph; later graphs
        // leave the axis ranges alone even with takeRange set.
        if (takeRange && graphs.size() == 1)
            graph->GetRange(minX, maxX, minY, maxY);
        if (graph->HasFlags(KGraph::FlagOverlay) && graph->overlayPainter == nullptr)
        {
            // The painter starts on the current overlay rectangle. Before a layout, or in a very
            // small control, that rectangle may have no positive size, hence the floor of 0.
            graph->overlayPainter = new KGraph::KOverlayPainter(this, graph);
            graph->overlayPainter->SetPosition(overlayRect.left, overlayRect.top);
            graph->overlayPainter->SetSizeFields(std::max(0, int32_t(overlayRect.Width())),
                                                 std::max(0, int32_t(overlayRect.Height())));
        }
        // Attached at once, so that the graph has a mapping for the present plot and view before
        // it is painted or gets an event.
        graph->Attach(this);
    }
    // Requested after the lock is released; the layout places the painter again along with the
    // overlay rectangle.
    if (graph->overlayPainter != nullptr)
        UpdateLayout();
    Invalidate();
}

void KGraphEditor::RemoveGraph(KGraph* graph)
{
    {
        TreeLock tree(this, TreeLockExclusive);
        auto at = std::find(graphs.begin(), graphs.end(), graph);
        // A graph that is not in the list is left untouched: no Detach call and no repaint.
        if (at == graphs.end())
            return;
        graphs.erase(at);
        if (graph->hostEditor == this)
            graph->hostEditor = nullptr;
        if (graph->overlayPainter != nullptr && graph->overlayPainter->editor == this)
        {
            // The painter keeps a raw pointer to the graph and paints through it, so it must not
            // outlive the graph's stay in this editor.
            delete graph->overlayPainter;
            graph->overlayPainter = nullptr;
        }
    }
    // The graph is already out of the list and has no host here, unlike in the editor's
    // destructor, where Detach comes first. When the call comes from ~KGraph, the derived part is
    // gone and this runs KGraph::Detach, which does nothing.
    graph->Detach(this);
    Invalidate();
}

void KGraphEditor::UpdateVisibleRange()
{
    {
        TreeLock tree(this, TreeLockExclusive);
        // Turns the zoomer's top-down scale into bottom-up fractions. Position 0.2 with page size
        // 0.5 gives a start of 1 - 0.2 - 0.5 = 0.3 and an end of 0.8.
        viewYStart = 1.0 - zoomerY->GetPosition() - zoomerY->GetPageSize();
        viewYEnd = 1.0 - zoomerY->GetPosition();
    }
    Actualise();
    // Taken again after Actualise, which runs without this function's lock. The graphs must be
    // attached after the fractions are set, since KGraphMapping reads them.
    TreeLock tree(this, TreeLockExclusive);
    for (KGraph* graph : graphs)
        graph->Attach(this);
}

// ---------------------------------------------------------------- formatters

void KGraphEditor::SetXFormatter(ValueFormatter formatter)
{
    // An empty formatter is replaced rather than stored, so FormatX can call the member without a
    // test; the two Y setters keep the same rule.
    xFormatter = formatter ? std::move(formatter) : ValueFormatter(DefaultValueText);
}

void KGraphEditor::SetYFormatter(ValueFormatter formatter)
{
    yFormatter = formatter ? std::move(formatter) : ValueFormatter(DefaultValueText);
}

void KGraphEditor::SetRightYFormatter(ValueFormatter formatter)
{
    y2Formatter = formatter ? std::move(formatter) : ValueFormatter(DefaultValueText);
}

// Unlike the axis formatters this one may stay empty; FormatPoint tests it.
void KGraphEditor::SetPointFormatter(PointFormatter formatter) { pointFormatter = std::move(formatter); }

KString KGraphEditor::FormatX(double value) { return xFormatter(this, value); }

KString KGraphEditor::FormatY(double value) { return yFormatter(this, value); }

KString KGraphEditor::FormatRightY(double value) { return y2Formatter(this, value); }

KString KGraphEditor::FormatPoint(double x, double y)
{
    // A point formatter replaces the whole text. Otherwise the X and Y texts are joined on two
    // lines, each from its own axis formatter.
    if (pointFormatter)
        return pointFormatter(this, x, y);
    return FormatX(x) + KString::FromLiteral("\n") + FormatY(y);
}

void KGraphEditor::SetHint(const KString& text, KColor colour)
{
    hintText = text;
    hintColour = colour;
}

// ---------------------------------------------------------------- view

double KGraphEditor::PixelToValueX(int32_t x) const
{
    // Computed in 64 bits, so that extreme coordinates cannot overflow the subtraction.
    const int64_t span = int64_t(plotRect.right) - plotRect.left;
    // A plot without width would divide by zero, so each pixel then reads as the start of the
    // view.
    if (span <= 0)
        return viewXStart;
    // Gives a fraction of the full range, not a value in axis units. With a plot from 40 to 240
    // and a view of 0.25 to 0.75, pixel 140 gives 0.25 + 0.5 * 100 / 200 = 0.5. The result is not
    // clamped: a pixel outside the plot gives a fraction outside the view.
    return viewXStart + (viewXEnd - viewXStart) * double(int64_t(x) - plotRect.left) / double(span);
}

double KGraphEditor::PixelToValueY(int32_t y) const
{
    const int64_t span = int64_t(plotRect.bottom) - plotRect.top;
    if (span <= 0)
        return viewYStart;
    // Measured from the bottom edge, so that higher on the screen means a larger fraction. With
    // top 20, bottom 120 and a full view, pixel 45 gives 75 / 100 = 0.75.
    return viewYStart + (viewYEnd - viewYStart) * double(int64_t(plotRect.bottom) - y) / double(span);
}

void KGraphEditor::ZoomInAt(int32_t x, int32_t y)
{
    // An axis whose zoomer is hidden keeps its zoom.
    if (HasOption(OptionShowZoomerX))
        zoomerX->ZoomInAt(PixelToValueX(x), false);
    // PixelToValueY counts from the bottom and the zoomer from the top, hence the 1 minus.
    if (HasOption(OptionShowZoomerY))
        zoomerY->ZoomInAt(1.0 - PixelToValueY(y), false);
    UpdateVisibleRange();
}

void KGraphEditor::ZoomOutAt(int32_t x, int32_t y)
{
    if (HasOption(OptionShowZoomerX))
        zoomerX->ZoomOutAt(PixelToValueX(x), false);
    if (HasOption(OptionShowZoomerY))
        zoomerY->ZoomOutAt(1.0 - PixelToValueY(y), false);
    UpdateVisibleRange();
}

double KGraphEditor::SnapToGridX(double fraction) { return xGridValues.Snap(fraction); }

double KGraphEditor::SnapToGridY(double fraction) { return yGridValues.Snap(fraction); }

void KGraphEditor::SetOption(uint32_t bit, bool on)
{
    {
        TreeLock tree(this, TreeLockExclusive);
        const uint32_t before = options;
        // The same word also holds the drag states StateScrollDrag and StateZoomRectangle, so the
        // other bits must be preserved here.
        options = on ? (options | bit) : (options & ~bit);
        // Setting an option to the state it already has costs no layout.
        if (options == before)
            return;
        ApplyZoomerVisibility();
    }
    Actualise();
}

void KGraphEditor::ApplyZoomerVisibility()
{
    // Flags only: the layout that follows places what is shown.
    const bool showX = HasOption(OptionShowZoomerX), showY = HasOption(OptionShowZoomerY);
    if (zoomerX->GetVisibleFlag() != showX)
        zoomerX->SetVisibleFlag(showX);
    if (zoomerY->GetVisibleFlag() != showY)
        zoomerY->SetVisibleFlag(showY);
}

void KGraphEditor::SetRange(double minimumX, double maximumX, double minimumY, double maximumY)
{
    {
        TreeLock tree(this, TreeLockExclusive);
        minX = minimumX;
        maxX = maximumX;
        minY = minimumY;
        maxY = maximumY;
        // Graphs may map by these ranges, so they are told before the repaint.
        // KGraphWithRanges::Attach does not use them: it maps by the range of its own data.
        for (KGraph* graph : graphs)
            graph->Attach(this);
    }
    Invalidate();
}

void KGraphEditor::SetRightRange(double minimum, double maximum)
{
    {
        TreeLock tree(this, TreeLockExclusive);
        minY2 = minimum;
        maxY2 = maximum;
    }
    Invalidate();
}

void KGraphEditor::SetDefaultAxisRenderers(KAxisRendererList* x, KAxisRendererList* y, KAxisRendererList* y2)
{
    {
        // The three lists are exchanged under one lock, so a reader that holds the tree lock sees
        // a matching set.
        TreeLock tree(this, TreeLockExclusive);
        defaultX = x;
        defaultY = y;
        defaultY2 = y2;
    }
    Invalidate();
}

void KGraphEditor::SetGraphAxisRenderers(KAxisRendererList* x, KAxisRendererList* y, KAxisRendererList* y2)
{
    {
        TreeLock tree(this, TreeLockExclusive);
        graphX = x;
        graphY = y;
        graphY2 = y2;
    }
    Invalidate();
}

// ---------------------------------------------------------------- sizes and layout

void KGraphEditor::GetPlotInsets(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const
{
    // Layout gets here through PlotFromClient while it holds the exclusive lock, so the tree lock
    // must let its holder take it again as shared.
    TreeLock tree(this, TreeLockShared);
    left = HasOption(OptionLeftLabels) ? LabelInset : PlainInset;
    top = PlainInset;
    right = HasOption(OptionRightLabels) ? LabelInset : PlainInset;
    bottom = HasOption(OptionBottomLabels) ? BottomLabelInset : PlainInset;
}

KRect KGraphEditor::PlotFromClient(const KRect& client) const
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    GetPlotInsets(left, top, right, bottom);
    // A client area smaller than the insets gives right < left or bottom < top. Users of the plot
    // must expect that: the mapping then keeps scale 0, and OnEvent offers the graphs nothing.
    return KRect{client.left + left, client.top + top, client.right - right, client.bottom - bottom};
}

void KGraphEditor::GetMinimalSize(int32_t& width, int32_t& height)
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    GetPlotInsets(left, top, right, bottom);
    width = xLabelSpacing + left + right;
    height = top + bottom + 30;
}

void KGraphEditor::GetOptimalSize(int32_t& width, int32_t& height)
{
    GetMinimalSize(width, height);
    width += 96;
    height += 96;
}

int32_t KGraphEditor::GetStretchFlags() { return 3; }

void KGraphEditor::Layout()
{
    TreeLock tree(this, TreeLockExclusive);
    // The zoomers' visibility first, so that the corner layout gives their strips to the plot.
    ApplyZoomerVisibility();
    KControl::Layout();
    // Read after the base layout, and before the rectangles and attachments below, which build on
    // one another in this order.
    const KRect client = GetClientRect();
    plotRect = PlotFromClient(client);
    frameRect = KRect{plotRect.left - 1, plotRect.top - 1, plotRect.right + 1, plotRect.bottom + 1};
    // Larger than the plot: it reaches up to the client's top and across to its right edge. A
    // client of 0, 0, 299, 229 with a plot of 40, 10, 280, 200 gives 38, 0, 299, 202.
    overlayRect = KRect{plotRect.left - 2, client.top, client.right, plotRect.bottom + 2};
    for (KGraph* graph : graphs)
    {
        // Must follow the assignment of plotRect, from which the mapping takes its origin and
        // scale.
        graph->Attach(this);
        if (graph->overlayPainter != nullptr)
        {
            // The painter shifts its drawing by the origin of overlayRect, so its position has to
            // be that same origin or the graph would appear displaced.
            graph->overlayPainter->SetPosition(overlayRect.left, overlayRect.top);
            graph->overlayPainter->SetSizeFields(std::max(0, int32_t(overlayRect.Width())),
                                                 std::max(0, int32_t(overlayRect.Height())));
        }
    }
}

void KGraphEditor::Actualise()
{
    KControl::Actualise();
    UpdateLayout();
}

// ---------------------------------------------------------------- help

void KGraphEditor::GetHelpText(KXMLItem* element)
{
    if (element == nullptr)
        return;
    KControl::GetHelpText(element);
    KAddControlClassHelp(element, "Graph editor", "Graph editor will show and edit one or more graphs.", {});
    const bool showX = HasOption(OptionShowZoomerX), showY = HasOption(OptionShowZoomerY);
    auto line = [&](const char* text) {
        element->AddSubItem(KString::FromLiteral("controlitem"))->SetText(KTranslate(KString(text)));
    };
    if (showX || showY)
        line("<control>Zoomers</control> below and on the right control zoom and position of the view.");
    if (showX && showY)
    {
        line("<control>Mouse wheel</control> zooms in or out. Alternatively you can zoom in using <control>Alt + "
             "right button double click</control> and out using <control>Alt + left button double "
             "click</control>. You can also use keyboard <control>numbers 0 to 9</control> to quickly set zoom "
             "level.");
        line("<control>Drag a rectangle using the left mouse button while holding Alt</control> zooms into the "
             "selected rectangle if possible.");
        line("<control>Drag using the left mouse button while holding Alt and Ctrl</control> to scroll the view. "
             "This is not possible when zoomed all the way out.");
    }
    for (KGraph* graph : graphs)
        graph->GetHelpText(element);
}

bool KGraphEditor::HasHelp() { return true; }

// ---------------------------------------------------------------- events

int32_t KGraphEditor::OnEvent(KSystemEvent& event)
{
    // The event carries root window coordinates; the plot test and the zoom functions need editor
    // coordinates. The graphs below still receive the event unconverted.
    const int32_t x = event.x - GetWindowPositionX();
    const int32_t y = event.y - GetWindowPositionY();
    const bool alt = (event.modifiers & KSystemEvent::ModifierAlt) != 0;
    const bool ctrl = (event.modifiers & KSystemEvent::ModifierControl) != 0;
    const bool showX = HasOption(OptionShowZoomerX), showY = HasOption(OptionShowZoomerY);
    const bool inPlot = plotRect.Contains(x, y);

    // The drags and double clicks act on both axes at once and so need both zoomers.
    if (showX && showY)
    {
        switch (event.kind)
        {
        case KSystemEvent::LeftButtonDown:
            if (alt && inPlot)
            {
                // Elements 0 and 1 hold the anchor, 2 and 3 the moving corner, as view fractions
                // rather than pixels. Both start equal, so a click without movement spans nothing.
                selection[0] = selection[2] = PixelToValueX(x);
                selection[1] = selection[3] = PixelToValueY(y);
                options |= ctrl ? StateScrollDrag : StateZoomRectangle;
                Invalidate();
                return 1;
            }
            break;
        case KSystemEvent::LeftButtonUp:
        {
            // Only the release of the editor's own drag is the editor's: the graphs see the others.
            const bool dragging = (options & (StateScrollDrag | StateZoomRectangle)) != 0;
            if (!dragging)
                break;
            options &= ~StateScrollDrag;
            if ((options & StateZoomRectangle) != 0)
            {
                options &= ~StateZoomRectangle;
                // The drag may run in either direction, so the corners are sorted before a page
                // size is taken from them.
                double x0 = std::min(selection[0], selection[2]), x1 = std::max(selection[0], selection[2]);
                double y0 = std::min(selection[1], selection[3]), y1 = std::max(selection[1], selection[3]);
                selection[0] = x0;
                selection[2] = x1;
                selection[1] = y0;
                selection[3] = y1;
                // Both sides must have a span; a plain click or a straight line ends the drag
                // without touching the zoom.
                if (x1 - x0 >= NoSpan && y1 - y0 >= NoSpan)
                {
                    zoomerX->SetPageSize(x1 - x0, false);
                    zoomerX->SetPosition(x0, false);
                    zoomerY->SetPageSize(y1 - y0, false);
                    // The vertical position is the distance of the upper edge from the top. A
                    // rectangle from 0.2 to 0.7 gives page size 0.5 and position 0.3, which
                    // UpdateVisibleRange turns back into 0.2 to 0.7.
                    zoomerY->SetPosition(1.0 - y1, false);
                    UpdateVisibleRange();
                }
                Invalidate();
            }
            return 1;
        }
        case KSystemEvent::LeftDoubleClick:
            // The event is not used up by the zoom: it goes on to the graphs and, if none takes
            // it, to KControl.
            if (alt && inPlot)
                ZoomOutAt(x, y);
            break;
        case KSystemEvent::RightDoubleClick:
            if (alt && inPlot)
                ZoomInAt(x, y);
            break;
        case KSystemEvent::MouseMove:
            if (HasOption(OptionPointerReadout))
                Invalidate();
            if ((options & StateScrollDrag) != 0)
            {
                // Moves the view against the pointer, so that the point grabbed stays under it.
                // With a view of 0.2 to 0.6, an anchor of 0.4 and a pointer now reading 0.45, the
                // position becomes 0.15.
                zoomerX->SetPosition(zoomerX->GetPosition() + selection[0] - PixelToValueX(x), false);
                // The sign is the reverse of the horizontal one, because this position counts from
                // the top.
                zoomerY->SetPosition(zoomerY->GetPosition() + PixelToValueY(y) - selection[1], false);
                UpdateVisibleRange();
                // Read anew because the view has just moved and the same pixel now stands for
                // another fraction. In the example above it reads 0.4 again; an old anchor would
                // be wrong wherever the zoomer did not move the full distance.
                selection[0] = PixelToValueX(x);
                selection[1] = PixelToValueY(y);
                return 1;
            }
            if ((options & StateZoomRectangle) != 0)
            {
                selection[2] = PixelToValueX(x);
                selection[3] = PixelToValueY(y);
                Invalidate();
                return 1;
            }
            break;
        default: break;
        }
    }
    else if (event.kind == KSystemEvent::MouseMove && HasOption(OptionPointerReadout))
        Invalidate();

    int32_t handled = 0;
    {
        TreeLock tree(this, TreeLockShared);
        // With an empty plot the graphs get no events at all, keys included.
        if (!plotRect.IsEmpty())
        {
            // A copy: a graph may add or remove graphs while it handles the event.
            const std::vector<KGraph*> shown = graphs;
            for (KGraph* graph : shown)
            {
                if (!graph->HasFlags(KGraph::FlagVisible | KGraph::FlagTakesEvents))
                    continue;
                handled = graph->OnEvent(this, event);
                // Graphs are asked in the order they were added, and the first one that uses the
                // event ends the search.
                if (handled != 0)
                    break;
            }
        }
    }
    if (handled != 0)
    {
        // The base class still sees pointer events that a graph used, but not keys or characters,
        // which would otherwise be acted on twice. Its result is dropped in favour of the graph's.
        if (event.kind != KSystemEvent::KeyDown && event.kind != KSystemEvent::KeyUp &&
            event.kind != KSystemEvent::Character)
            KControl::OnEvent(event);
        return handled;
    }

    switch (event.kind)
    {
    case KSystemEvent::MouseWheel:
        // One visible zoomer is enough here, since ZoomInAt and ZoomOutAt skip the hidden axis.
        // The pointer need not be inside the plot.
        if (!showX && !showY)
            break;
        if (event.wheelDelta < 0)
            ZoomOutAt(x, y);
        else
            ZoomInAt(x, y);
        return 1;
    case KSystemEvent::KeyDown:
        switch (event.key)
        {
        case KeyLeft:
        case KeyRight:
            // Without a zoomer or its scroll bar the key is left to KControl.
            if (!showX || zoomerX->GetScrollBar() == nullptr)
                break;
            if (event.key == KeyLeft)
                zoomerX->GetScrollBar()->StepBack(true);
            else
                zoomerX->GetScrollBar()->StepForward(true);
            return 1;
        case KeyUp:
        case KeyDown:
            if (!showY || zoomerY->GetScrollBar() == nullptr)
                break;
            if (event.key == KeyUp)
                zoomerY->GetScrollBar()->StepBack(true);
            else
                zoomerY->GetScrollBar()->StepForward(true);
            return 1;
        default: break;
        }
        break;
    case KSystemEvent::KeyUp:
        // The release of an arrow key is used up whether or not its press scrolled anything.
        if (event.key >= KeyLeft && event.key <= KeyDown)
            return 1;
        break;
    case KSystemEvent::Character:
    {
        // Other characters end here with 0 and are not passed to KControl.
        if (event.character < u'0' || event.character > u'9' || (!showX && !showY))
            return 0;
        // Follows the order of the keyboard row: 1 gives n = 0 and a share of 1, 2 gives 0.75, 3
        // gives 0.5625, and 0 comes last with n = 9 and about 0.075.
        const int n = event.character == u'0' ? 9 : int(event.character - u'1');
        const double share = std::pow(0.75, n);
        if (showX)
            zoomerX->SetZoom(share, true);
        if (showY)
            zoomerY->SetZoom(share, true);
        UpdateVisibleRange();
        return 1;
    }
    default: break;
    }
    return KControl::OnEvent(event);
}

int32_t KGraphEditor::GetCursor(int32_t x, int32_t y, void** handle)
{
    // Cleared first, because the early returns below answer with a standard cursor index and set
    // no handle.
    if (handle != nullptr)
        *handle = nullptr;
    TreeLock tree(this, TreeLockShared);
    // A running drag decides the cursor before the graphs are asked, so it does not change while
    // the pointer crosses them.
    if ((options & StateScrollDrag) != 0)
        return CursorMove;
    if ((options & StateZoomRectangle) != 0)
        return CursorCross;
    const uint8_t modifiers = GetModifierKeys();
    for (KGraph* graph : graphs)
    {
        if (!graph->HasFlags(KGraph::FlagVisible | KGraph::FlagTakesEvents))
            continue;
        const int32_t cursor = graph->GetCursor(this, x, y, modifiers);
        if (cursor != -1)
            return cursor;
    }
    // Reached when no graph claimed the pointer: Alt announces the zoom rectangle, and Ctrl with
    // it the scroll drag.
    if ((modifiers & KSystemEvent::ModifierAlt) != 0 && (HasOption(OptionShowZoomerX) || HasOption(OptionShowZoomerY)))
        return (modifiers & KSystemEvent::ModifierControl) != 0 ? CursorMove : CursorCross;
    return KControl::GetCursor(x, y, handle);
}

// ---------------------------------------------------------------- state

bool KGraphEditor::SaveState(KXMLItem* element)
{
    if (element == nullptr)
        return false;
    TreeLock tree(this, TreeLockExclusive);
    bool wrote = KControl::SaveState(element);
    for (size_t i = 0; i < graphs.size(); ++i)
    {
        // States are matched by place in the list, so the graphs must be added in the same order
        // before LoadState for each to find its own.
        const KString name = KString::FromLiteral("graph") + KInt32ToString(int32_t(i));
        KXMLItem* child = element->ObtainSubItem(name);
        // A graph that wrote nothing leaves no empty item behind. An item that holds something is
        // kept even if the graph returned false.
        if (graphs[i]->SaveState(child))
            wrote = true;
        else if (child->GetSubItemCount() == 0 && child->GetAttributeCount() == 0 && child->GetText().IsEmpty())
            element->DeleteSubItem(child);
    }
    return wrote;
}

void KGraphEditor::LoadState(KXMLItem* element)
{
    if (element == nullptr)
        return;
    {
        TreeLock tree(this, TreeLockExclusive);
        KControl::LoadState(element);
        for (size_t i = 0; i < graphs.size(); ++i)
        {
            const KString name = KString::FromLiteral("graph") + KInt32ToString(int32_t(i));
            // A missing item is normal, as SaveState drops empty ones; that graph then keeps its
            // present state.
            if (KXMLItem* child = element->FindSubItem(name))
                graphs[i]->LoadState(child);
        }
    }
    // Called after the lock is released. It derives the vertical fractions from zoomerY and
    // attaches the graphs again, so their mappings follow the loaded state.
    UpdateVisibleRange();
}
