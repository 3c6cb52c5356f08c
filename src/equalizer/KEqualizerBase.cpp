/*
 * Guards the eight band records with one lock and passes changes on in separate steps: report to
 * the host, update the filters, refresh the controls. SetBand, RandomizeBands and StoreBands
 * change records only; OnBandChanged and OnBandControlChanged drive the later steps through
 * virtual hooks. The graphs and the band editor are made in the constructor, and a graph editor
 * merely borrows the graphs. The areas have a lock of their own and a place to keep a state loaded
 * while their modal window runs. The view mapping converts between values and pixels.
 */
#include "equalizer/KEqualizerBase.h"

#include <algorithm>
#include <cmath>

#include "equalizer/KAutoListenGraph.h"
#include "equalizer/KEqualizerBandEditor.h"
#include "equalizer/KEqualizerBandGraph.h"
#include "equalizer/KEqualizerPointList.h"
#include "equalizer/KEqualizerShapeGraph.h"
#include "equalizer/KLineGraphVerticalLogFrequency.h"
#include "io/KXMLItem.h"
#include "ui/editors/KAreasGraph.h"
#include "ui/editors/KGraphEditor.h"

KEqualizerBase::KEqualizerBase()
{
    // The bands are filled first, so the graphs and the band editor, which are handed this object
    // below, find valid records. The band editor is declared last of these and so is destroyed
    // before the graphs.
    ResetBands(true);
    // ---- shape, auto-listen, areas graphs and frequency lines
    for (auto& graph : shapeGraphs)
        graph = std::make_unique<KFunctionGraphT<KEqualizerShapeGraph>>(this);
    autoListenGraph = std::make_unique<KAutoListenGraph>(this);
    areasGraph = std::make_unique<KAreasGraphT<KValueFrequencyLog>>();
    areasGraph->maximizeRows = 1;
    for (auto& line : frequencyLines)
        line = std::make_unique<KLineGraphVerticalLogFrequency>();
    // ---- end of the graphs
    // ---- band point graph
    bandGraph = std::make_unique<KEqualizerBandGraph>(*this);
    // ---- end of the band point graph
    // ---- band window and band list
    bandEditor = std::make_unique<KEqualizerBandEditor>(*this);
    // ---- end of the band window
}

KEqualizerBase::~KEqualizerBase() = default;

// ---------------------------------------------------------------- bands

void KEqualizerBase::ResetBands(bool force)
{
    KScopedLock guard(bandLock);
    // bandCount tells whether the bands were made: it is 0 until the first reset, and loading sets
    // it too, so a later unforced call leaves loaded bands alone.
    if (!force && bandCount == BandCount)
        return;
    bandCount = BandCount;
    for (int i = 0; i < BandCount; ++i)
        bands[i].Reset(i);
}

int32_t KEqualizerBase::GetBandCount() const
{
    KScopedLock guard(bandLock);
    return bandCount;
}

KEqualizerBase::Band KEqualizerBase::GetBand(int32_t index) const
{
    if (index < 0 || index >= BandCount)
        return Band();
    KScopedLock guard(bandLock);
    return bands[index];
}

void KEqualizerBase::GetBands(Band (&out)[KEqualizerBandCount]) const
{
    KScopedLock guard(bandLock);
    for (int i = 0; i < BandCount; ++i)
        out[i] = bands[i];
}

void KEqualizerBase::SetBand(int32_t index, const Band& band)
{
    if (index < 0 || index >= BandCount)
        return;
    Band clamped = band;
    clamped.Clamp();
    KScopedLock guard(bandLock);
    bands[index] = clamped;
}

void KEqualizerBase::RandomizeBands(double amount)
{
    // A NaN would pass straight through std::clamp, whose comparisons all fail, and end up in the
    // records.
    if (std::isnan(amount))
        return;
    const auto r = [] { return double((KSharedRandom::Advance() >> 16) & 0x7FFF) / 32767.0; };
    KScopedLock guard(bandLock);
    for (Band& band : bands)
    {
        // With amount 0.5 the frequency moves by up to 1.5 in log10 units, the gain by up to 12 dB
        // and Q by up to 0.5. Each r() advances the shared state, so the order of these lines
        // affects the result.
        band.logFrequency =
            std::clamp(band.logFrequency + 3.0 * amount * (2.0 * r() - 1.0), KLogFrequencyMin, KLogFrequencyMax);
        band.gainDb =
            std::clamp(band.gainDb + 24.0 * amount * (2.0 * r() - 1.0), -KEqualizerMaxGainDb, KEqualizerMaxGainDb);
        band.q = std::clamp(band.q + amount * (2.0 * r() - 1.0), 0.0, 1.0);
        if (amount + 1e-50 >= 0.5)
        {
            band.type = int32_t((KSharedRandom::Advance() >> 16) % uint32_t(KAudioFilters::BandFilterTypeCount));
            band.enabled = ((KSharedRandom::Advance() >> 16) & 1u) != 0;
        }
    }
}

void KEqualizerBase::StoreBands(KXMLStorage& storage)
{
    KXMLItem* item = storage.GetCurrentItem();
    if (!item)
        return;
    if (storage.IsStoring())
    {
        Band copy[KEqualizerBandCount];
        GetBands(copy);
        KEqualizerPointList::Store(storage, std::span<Band>(copy), KEqualizerPointList::PointName(), false);
        return;
    }
    // Loaded into a copy, so a design never sees a band half read.
    Band loaded[KEqualizerBandCount];
    KEqualizerPointList::Store(storage, std::span<Band>(loaded), KEqualizerPointList::PointName(), true);
    // All eight records are replaced under one lock. Filters and controls are not updated here;
    // that takes separate calls of UpdateGlobalFilters and RefreshAllBands.
    KScopedLock guard(bandLock);
    bandCount = BandCount;
    for (int i = 0; i < BandCount; ++i)
        bands[i] = loaded[i];
}

// ---------------------------------------------------------------- updates

void KEqualizerBase::UpdateGlobalFilters() {}

void KEqualizerBase::ReleaseFilters(KAudioFilters::FilterState* bandStates)
{
    if (bandStates)
        KAudioFilters::ReleaseStates(bandStates, KEqualizerSectionCapacity);
}

void KEqualizerBase::OnBandChanged(int32_t band)
{
    if (band < 0 || band >= BandCount)
        return;
    SendBandParameters(band, 0, BandParameterCount - 1);
    UpdateGlobalFilters();
    RefreshBand(band);
}

void KEqualizerBase::OnBandControlChanged(bool hasBandTag, int32_t band, bool hasFieldTag, int32_t field)
{
    if (!hasBandTag || band < 0 || band >= BandCount)
        return;
    if (hasFieldTag)
    {
        // Field 3 sends the range 3 .. 3. A field outside 0 .. 6 reports nothing, yet the filters
        // are still updated below.
        if (field >= 0 && field < BandParameterCount)
            SendBandParameters(band, field, field);
    }
    else
        SendBandParameters(band, 0, BandParameterCount - 1);
    UpdateGlobalFilters();
    // The change came from a control, so a repaint is enough here; OnBandChanged serves changes
    // made in the graph and therefore calls RefreshBand instead.
    RepaintEditor();
}

void KEqualizerBase::SendBandParameters(int32_t, int32_t, int32_t) {}

void KEqualizerBase::RefreshBand(int32_t band) { UpdateBandControls(band); }

void KEqualizerBase::RefreshAllBands()
{
    for (int i = 0; i < BandCount; ++i)
        RefreshBand(i);
}

void KEqualizerBase::RepaintEditor() {}

// ---------------------------------------------------------------- shape, auto-listen, areas graphs

void KEqualizerBase::CopyShapeSnapshot(KEqualizerShapeSnapshot& out)
{
    out.sampleRate = sampleRate.load(std::memory_order_relaxed);
    out.sectionCount = 0;
    const float w = wet.load(std::memory_order_relaxed);
    // The test comes before the clamp because a NaN would survive it; a value that is not finite
    // counts as fully wet.
    out.wet = std::isfinite(w) ? std::clamp(double(w), 0.0, 1.0) : 1.0;
}

void KEqualizerBase::PrepareShapeGraphs()
{
    KGraph& shown = *shapeGraphs[0];
    shown.flags |= KGraph::FlagVisible;
    shown.colorIndex = 1;
    shown.color &= 0x00FFFFFFu;
    shapeGraphs[1]->flags &= ~KGraph::FlagVisible;
}

// ---------------------------------------------------------------- end of the graphs

// ---------------------------------------------------------------- band point graph

void KEqualizerBase::AttachGraphs(KGraphEditor* editor)
{
    if (editor == nullptr)
        return;
    KEqualizerBandGraph::LoadPointImages();
    KGraph* ordered[] = {bandGraph.get(), autoListenGraph.get(), shapeGraphs[0].get(), shapeGraphs[1].get(),
                         areasGraph.get()};
    bandGraph->flags |= KGraph::FlagPaintLast;
    shapeGraphs[0]->flags |= KGraph::FlagPaintLast;
    shapeGraphs[1]->flags |= KGraph::FlagPaintLast;
    areasGraph->flags |= KGraph::FlagPaintLast;
    // The editor receives raw pointers to graphs this object owns, so an editor that lives longer
    // must have them removed first.
    for (KGraph* graph : ordered)
        editor->AddGraph(graph, true);
    PrepareShapeGraphs();
    editor->SetRange(KLogFrequencyMin, KLogFrequencyMax, -KEqualizerMaxGainDb, KEqualizerMaxGainDb);
}

void KEqualizerBase::BeginBandGesture(int32_t /*band*/) {}

void KEqualizerBase::EndBandGesture(int32_t /*band*/) {}

void KEqualizerBase::OnBandGraphClick(int32_t band) { OnBandPointClick(band); }

// ---------------------------------------------------------------- end of the band point graph

// ---------------------------------------------------------------- band window and band list

void KEqualizerBase::ShowBandWindow(int32_t band, bool asChild) { bandEditor->ShowBandWindow(band, asChild); }

void KEqualizerBase::BuildBandList(KControl* panel) { bandEditor->BuildBandList(panel); }

void KEqualizerBase::SetBandEditorRoot(KControl* root) { bandEditor->editorRoot = root; }

void KEqualizerBase::UpdateBandControls(int32_t band) { bandEditor->UpdateBandControls(band); }

void KEqualizerBase::ReleaseBandEditorReferences() { bandEditor->ReleaseEditorReferences(); }

// ---------------------------------------------------------------- end of the band window

// ---------------------------------------------------------------- equalizer editor

void KEqualizerBase::RefreshBandControls()
{
    // A band window shown without an editor follows as well: nothing else refers to controls then.
    RefreshAllBands();
    if (KControl* root = bandEditor->editorRoot)
        root->Invalidate();
}

void KEqualizerBase::ShowAreasEditor(KControl* sender)
{
    const auto& run = KAreasGraphT<KValueFrequencyLog>::RunEditor();
    if (!run)
        return;
    // The root is looked up at each call, not captured, so a root set to null while the modal
    // window runs is respected.
    const auto repaint = [this] {
        if (KControl* root = bandEditor->editorRoot)
            root->Invalidate();
    };
    {
        // The lock covers the flag alone, not the modal run below; otherwise StoreAreas would
        // block for as long as the window is open.
        KScopedLock hold(areasStateLock);
        // Opened twice (a click queued behind the modal run): the running window serves.
        if (areasEditorOpen)
            return;
        areasEditorOpen = true;
    }
    // The window has closed (also when it failed): a state loaded meanwhile now reaches the areas.
    const auto closed = [this] {
        // Clearing the flag and applying the kept state share one lock; otherwise a newer load
        // could slip in between and be overwritten by the older one. The move leaves pendingAreas
        // null, so the next save reads the graph again.
        KScopedLock hold(areasStateLock);
        areasEditorOpen = false;
        if (std::unique_ptr<KXMLItem> loaded = std::move(pendingAreas))
        {
            KXMLStorage storage(loaded.get(), 0);
            areasGraph->Store(storage);
        }
    };
    try
    {
        run(sender, KString("KBrevantaAreasEditor"), *areasGraph, repaint);
    }
    catch (...)
    {
        // Without this an exception would leave the flag set: the window could not open again and
        // later loads would stay waiting.
        closed();
        throw;
    }
    closed();
    repaint();
}

void KEqualizerBase::StoreAreas(KXMLStorage& storage)
{
    KXMLItem* element = storage.GetCurrentItem();
    if (element == nullptr)
        return;
    KScopedLock hold(areasStateLock);
    if (storage.IsStoring())
    {
        // A load that waits for the window is the state now.
        if (pendingAreas != nullptr)
            element->Assign(*pendingAreas);
        else
        {
            // Saved into an element written before: its areas are replaced, not added to.
            element->RemoveSubItems(KString("Item"));
            areasGraph->Store(storage);
        }
        return;
    }
    if (areasEditorOpen)
    {
        // The state is kept in an item of its own, because the storage's element belongs to the
        // caller. A further load while the window is open goes into the same item.
        if (pendingAreas == nullptr)
            pendingAreas = std::make_unique<KXMLItem>(element->GetName());
        pendingAreas->Assign(*element);
        return;
    }
    areasGraph->Store(storage);
}

bool KEqualizerBase::IsAreasEditorOpen() const
{
    KScopedLock hold(areasStateLock);
    return areasEditorOpen;
}

// ---------------------------------------------------------------- end of the equalizer editor

// ---------------------------------------------------------------- view mapping

void KEqualizerViewMapping::Attach(int32_t left, int32_t top, int32_t right, int32_t bottom, double sx, double ex,
                                   double sy, double ey, const double* displayRange)
{
    const double range = displayRange ? *displayRange : KEqualizerMaxGainDb;
    const double xMin = KLogFrequencyMin, xMax = KLogFrequencyMax;
    const auto ratio = [](double a, double b) { return b != 0.0 ? a / b : 0.0; };

    const double xLo = xMin + (xMax - xMin) * sx, xHi = xMin + (xMax - xMin) * ex;
    xOffset = -xLo;
    xOrigin = left;
    // With 300 pixels across the full three decades xScale is 100, so 200 Hz, one decade above the
    // minimum, lands 100 pixels right of left.
    xScale = ratio(double(right - left), xHi - xLo);
    xInverseScale = ratio(xHi - xLo, double(right - left));

    const double yLo = -range + 2.0 * range * sy, yHi = -range + 2.0 * range * ey;
    yOffset = -yLo;
    yOrigin = bottom;
    // Negative because pixels count downwards. For top 0, bottom 480 and the full -24 .. 24 dB,
    // yOffset is 24 and yScale -480 / 48 = -10: 24 dB lands on pixel 0, 0 dB on 240 and -24 dB on
    // 480.
    yScale = ratio(double(top - bottom), yHi - yLo);
    // The reciprocal of yScale, -0.1 in that example, so PixelToY undoes YToPixel. With an empty
    // span both are 0 and the way back is lost.
    yInverseScale = -ratio(yHi - yLo, double(bottom - top));

    // The normals use the whole range, not the visible part, so zooming leaves them unchanged.
    xNormal = ratio(1.0, xMax - xMin);
    yNormal = ratio(1.0, 2.0 * range);
}
