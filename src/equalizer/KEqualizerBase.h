// The equalizer model shared by the processor and the editor: the eight
// bands, the auto-listen state, the processing inputs (rate, mode, dry/wet)
// and the hooks through which a band change reaches the host parameters, the
// filter design and the editor.
//
// Threads: band fields are written by the editor, by host automation and by
// state loading, and read by the filter design; every such access goes
// through the band lock (GetBand/SetBand/EditBand/GetBands do). The scalar
// inputs are atomics, so any thread may set them and the design may read
// them at any time. Lock order: plug-in lock, design lock, band lock; nobody
// takes the plug-in lock or runs a filter update while holding the band lock.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

#include "core/KLock.h"
#include "core/KObject.h"
#include "dsp/KAudioFilters.h"
#include "equalizer/KEqualizerBand.h"

class KXMLItem;
class KXMLStorage;

// Sections per filter set and filter states per channel.
constexpr int32_t KEqualizerSectionCapacity = 308;

// ---- shape, auto-listen, areas graphs and frequency lines
// What the shape graphs draw from: the active minimum-phase sections (only the first count are
// copied), the wet their blocks apply and the rate they were designed for.
struct KEqualizerShapeSnapshot
{
    double sampleRate = 0.0;
    KAudioFilters::Filter<double> sections[KEqualizerSectionCapacity];
    int32_t sectionCount = 0;
    double wet = 1.0;
};
class KEqualizerShapeGraph;
template <class T>
class KFunctionGraphT;
class KAutoListenGraph;
class KLineGraphVerticalLogFrequency;
template <class V>
class KAreasGraphT;
class KValueFrequencyLog;
// ---- end of the graphs' declarations
// ---- band point graph
class KEqualizerBandGraph;
class KGraphEditor;
// ---- end of the band point graph's declarations
// ---- band window and band list
class KControl;
class KEqualizerBandEditor;
class KEqualizerBandWindow;
// ---- end of the band window's declarations

// Processing modes.
enum KEqualizerMode : int32_t
{
    KEqualizerModeNormal = 0,
    KEqualizerModeLinearPhase = 1,
    KEqualizerModeLinearPhaseFFT = 2,
};

class KEqualizerBase : public KObject
{
public:
    using Band = KEqualizerBand;
    using BandPoint = KEqualizerBandPoint;
    using KValueQ = KEqualizerValueQ;

    static constexpr int32_t BandCount = KEqualizerBandCount;
    // Host parameters per band (Enable, Frequency, Gain, Q, Type, Harmonics,
    // Harmonics semitones).
    static constexpr int32_t BandParameterCount = 7;

    // [host set-up] Eight bands at their defaults (ResetBands).
    KEqualizerBase();
    ~KEqualizerBase() override;
    KEqualizerBase(const KEqualizerBase&) = delete;
    KEqualizerBase& operator=(const KEqualizerBase&) = delete;

    // ------------------------------------------------------------ bands
    // [any thread] Without force and with all eight bands made, nothing;
    // otherwise makes the missing ones and resets every band (Band::Reset).
    void ResetBands(bool force);
    int32_t GetBandCount() const;

    // [any thread] Copies under the band lock. An index outside 0 .. 7 gives
    // a default band / changes nothing.
    Band GetBand(int32_t index) const;
    void GetBands(Band (&out)[KEqualizerBandCount]) const;
    // Clamps the record (Band::Clamp) and stores it.
    void SetBand(int32_t index, const Band& band);
    // Runs edit(Band&) on band index under the band lock, then clamps it;
    // false for an index outside 0 .. 7.
    template <class Edit>
    bool EditBand(int32_t index, Edit&& edit)
    {
        if (index < 0 || index >= BandCount)
            return false;
        KScopedLock guard(bandLock);
        edit(bands[index]);
        bands[index].Clamp();
        return true;
    }

    // [any thread] Runs read(const Band (&)[8]) on the bands under the band lock: one
    // lock for a reader of many fields.
    template <class Read>
    void ReadBands(Read&& read) const
    {
        KScopedLock guard(bandLock);
        read(static_cast<const Band(&)[KEqualizerBandCount]>(bands));
    }

    // The band lock: the band graph holds it while it paints, the design
    // while it copies the bands.
    KSynchronizer& GetBandLock() const { return bandLock; }
    // [any thread & band lock held] The record itself, for the editor's graphs and the
    // band editor's copies (index clamped to 0 .. 7); write it only under the lock
    // and clamp it (Band::Clamp) after outside input.
    Band& BandRecord(int32_t index) { return bands[std::clamp(index, 0, BandCount - 1)]; }

    // [any thread] For each band in order, from the shared random state:
    // frequency += 3a·(2r - 1), gain += 24a·(2r - 1), q += a·(2r - 1), each with
    // a new r and clamped; when a + 1e-50 >= 0.5 also a new type ((x >> 16)
    // mod 9 of the next state) and enable state (bit 16 of the following one).
    void RandomizeBands(double amount);

    // [any thread & plug-in lock held] The bands as "point" children of the storage's current
    // element (the editor's "Graph" element). Store: one "point" per band, in
    // order. Load: every band reset and disabled, then the first eight
    // "point" elements in document order give bands 0 .. 7 (each clamped);
    // the bands change in one step under the band lock.
    void StoreBands(KXMLStorage& storage);

    // ------------------------------------------------------------ updates
    // [any thread] The filter update after any change of bands or inputs. The
    // base designs nothing; the processor redesigns every filter.
    virtual void UpdateGlobalFilters();
    // Frees the filter states of a channel's KEqualizerSectionCapacity band
    // sections.
    virtual void ReleaseFilters(KAudioFilters::FilterState* bandStates);

    // [user-interface] A band changed in the editor graph: its seven host
    // parameters are reported (SendBandParameters, fields 0 .. 6), the
    // filters updated and the band's editor controls refreshed.
    void OnBandChanged(int32_t band);
    // [user-interface] A band control changed; its tag 0 names the band, its
    // tag 2 (when present) the one host parameter it edits. Without tag 0, or
    // with a band outside 0 .. 7, nothing is reported; otherwise the field
    // (or all seven) is reported, the filters updated and the editor repainted.
    void OnBandControlChanged(bool hasBandTag, int32_t band, bool hasFieldTag, int32_t field);

    // Hooks filled by the host-parameter and editor sides; the base does nothing.
    // Reports band fields first .. last to the host where their values moved.
    virtual void SendBandParameters(int32_t band, int32_t first, int32_t last);
    // Refreshes the band's editor controls.
    virtual void RefreshBand(int32_t band);
    virtual void RefreshAllBands();
    // Asks the editor's graph to repaint.
    virtual void RepaintEditor();

    // ------------------------------------------------------------ inputs
    // The "AutoListenEnabled" option, the auditioned band (-1 none) and the
    // auto-listen pointer (held, frequency in Hz, width 0 .. 1).
    std::atomic<bool> autoListenEnabled{false};
    std::atomic<int32_t> autoListenBand{-1};
    std::atomic<bool> autoListenActive{false};
    std::atomic<double> autoListenFrequency{1000.0};
    std::atomic<double> autoListenWidth{0.5};
    // A display range in dB for the shape graphs; none in this equalizer.
    const double* displayRange = nullptr;
    std::atomic<double> sampleRate{0.0};
    // -1 until the first parameter update, which therefore always primes.
    std::atomic<int32_t> mode{-1};
    std::atomic<bool> modeChanged{false};
    // The Dry/wet parameter's value, 0 .. 1. Every design folds with it; what
    // a block applies is the active filter set's wet (1 in "Normal").
    std::atomic<float> wet{1.0f};
    // Set by every filter update; the editor clears it.
    std::atomic<bool> changed{false};

    // ------------------------------------------------------------ shape, auto-listen, areas
    // graphs and frequency lines, made by the constructor; the graph editor shows them but
    // does not own them.
    // [user-interface] Fills out with the filters the shape graphs draw. The base has none: no
    // sections, its rate and its wet. The processor's owner overrides it with a copy of the
    // active set taken under the plug-in lock.
    virtual void CopyShapeSnapshot(KEqualizerShapeSnapshot& out);
    // [user-interface] The two shape graphs (only the first is shown), the auto-listen graph,
    // the areas graph (its rows stretched over the view by default) and the two frequency lines
    // (no value bound; not placed in the editor).
    KFunctionGraphT<KEqualizerShapeGraph>& GetShapeGraph(int32_t index) { return *shapeGraphs[index & 1]; }
    KAutoListenGraph& GetAutoListenGraph() { return *autoListenGraph; }
    KAreasGraphT<KValueFrequencyLog>& GetAreasGraph() { return *areasGraph; }
    KLineGraphVerticalLogFrequency& GetFrequencyLine(int32_t index) { return *frequencyLines[index & 1]; }
    // [user-interface] What attaching the graphs to the graph editor does to the shape graphs:
    // the first visible in palette colour 1 (its own colour's alpha 0), the second hidden.
    void PrepareShapeGraphs();
    // ------------------------------------------------------------ end of the graphs

    // ------------------------------------------------------------ band point graph
    // [user-interface] The band points the editor drags: over the eight band records, the band
    // lock as its data lock, the grabbed band into autoListenBand. Made by the constructor.
    KEqualizerBandGraph& GetBandGraph() { return *bandGraph; }
    // [user-interface] The point images (once), then into the editor, each taking the view range:
    // the band points, the auto-listen graph, both shape graphs, the areas graph. The band points,
    // the shape graphs and the areas paint in the editor's second pass. The editor's ranges are
    // the bands' (log10 20 .. log10 20000 by -24 .. 24 dB).
    void AttachGraphs(KGraphEditor* editor);
    // [user-interface] A drag of a band point or width handle starts / ends: one host edit
    // gesture over that band's seven parameters. The base has no host.
    virtual void BeginBandGesture(int32_t band);
    virtual void EndBandGesture(int32_t band);
    // [user-interface] A right click on a band point: the band's settings window.
    virtual void OnBandGraphClick(int32_t band);
    // ------------------------------------------------------------ end of the band point graph

    // ------------------------------------------------------------ band window and band list
    using KBandWindow = KEqualizerBandWindow;
    // [user-interface] Deletes the owned band window, builds one for the band (0 .. 7) and shows
    // it: asChild over the editor's root window (top-level while there is no editor, see
    // SetBandEditorRoot), otherwise as a top-level window. Another index does nothing.
    void ShowBandWindow(int32_t band, bool asChild);
    // [user-interface] The band point graph's right click: ShowBandWindow(band, true).
    void OnBandPointClick(int32_t band) { ShowBandWindow(band, true); }
    // [user-interface] The band list's rows into the editor's "Bands" panel.
    void BuildBandList(KControl* panel);
    // [user-interface] The editor's graph control (null when the editor goes): repainted after
    // band edits; its root window owns band windows shown as a child.
    void SetBandEditorRoot(KControl* root);
    // [user-interface] The band's list row, band switch and open band window show the band again.
    void UpdateBandControls(int32_t band);
    // [user-interface] The editor goes: list references cleared, the band window deleted.
    void ReleaseBandEditorReferences();
    KEqualizerBandEditor& GetBandEditor() { return *bandEditor; }
    // ------------------------------------------------------------ end of the band window

    // ------------------------------------------------------------ equalizer editor
    // [user-interface] Every band's list row, switch and open band window show the band again,
    // then the editor's graph repaints (nothing to repaint while there is no editor).
    void RefreshBandControls();
    // [user-interface] The areas editor "KBrevantaAreasEditor" over the areas graph, run modally
    // with the sender as its owner; every change it makes repaints the editor's graph, and so does
    // its end. A state loaded meanwhile reaches the areas when the window has closed.
    void ShowAreasEditor(KControl* sender);
    // [any thread & plug-in lock held] The areas graph into / from the storage's element ("Item"
    // children and the row settings). While the areas editor is open a load is kept and applied
    // when it closes, so the window never shows an area that went.
    void StoreAreas(KXMLStorage& storage);
    // [any thread] Whether the areas editor is open now.
    bool IsAreasEditorOpen() const;
    // ------------------------------------------------------------ end of the equalizer editor

protected:
    mutable KLock bandLock;
    Band bands[KEqualizerBandCount];
    int32_t bandCount = 0;

    // ---- shape, auto-listen, areas graphs and frequency lines
    std::unique_ptr<KFunctionGraphT<KEqualizerShapeGraph>> shapeGraphs[2];
    std::unique_ptr<KAutoListenGraph> autoListenGraph;
    std::unique_ptr<KAreasGraphT<KValueFrequencyLog>> areasGraph;
    std::unique_ptr<KLineGraphVerticalLogFrequency> frequencyLines[2];
    // ---- end of the graphs

    // ---- band point graph
    std::unique_ptr<KEqualizerBandGraph> bandGraph;
    // ---- end of the band point graph

    // ---- band window and band list
    std::unique_ptr<KEqualizerBandEditor> bandEditor;
    // ---- end of the band window

    // ---- equalizer editor
    // Guards the two below; taken before the areas graph's lock.
    mutable KLock areasStateLock;
    bool areasEditorOpen = false;
    // The "Areas" element loaded while the areas editor was open (null: none).
    std::unique_ptr<KXMLItem> pendingAreas;
    // ---- end of the equalizer editor
};

// The mapping between values and pixels of a shape graph: pixel =
// (value + offset)·scale + origin on each axis. x spans log10 20 .. log10
// 20000, y spans -R .. R (R = the display range when there is one, else 24).
struct KEqualizerViewMapping
{
    double xOffset = 0.0, xOrigin = 0.0, xScale = 1.0, xInverseScale = 1.0;
    double yOffset = 0.0, yOrigin = 0.0, yScale = 1.0, yInverseScale = 1.0;
    double xNormal = 1.0;  // 1 / (xMax - xMin)
    double yNormal = 1.0;  // 1 / (2R)

    // From the editor's graph rectangle (pixels, inclusive) and its visible
    // part (start and end fractions of each range). An empty span gives a
    // scale of 0 instead of a division by zero.
    void Attach(int32_t left, int32_t top, int32_t right, int32_t bottom, double sx, double ex, double sy, double ey,
                const double* displayRange);

    double XToPixel(double x) const { return (x + xOffset) * xScale + xOrigin; }
    double YToPixel(double y) const { return (y + yOffset) * yScale + yOrigin; }
    double PixelToX(double px) const { return (px - xOrigin) * xInverseScale - xOffset; }
    double PixelToY(double py) const { return (py - yOrigin) * yInverseScale - yOffset; }
};
