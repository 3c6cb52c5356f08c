// The analyser's graphs: how a spectrum curve reaches the screen. A graph fetches 1024 linear
// magnitudes (the engine's display points, 20 Hz .. 20 kHz), post-processes them (decay hold,
// slope, gain, smoothing, bands), normalises and scales them to dB fractions of the display, and
// paints them as a curve with peak labels and colour strips; the sonogram keeps one row per pixel
// row of its area and scrolls them upwards.
//
// Threads. The display copies everything a graph reads from the analyser (settings and raw
// curves) under the analyser's lock, then post-processes and paints outside it, so an audio block
// never waits for a paint. The sonogram's rows come from the audio thread through a pending
// queue of 256 rows, made when the sonogram is switched on; a frame that finds the queue full or
// its lock held is dropped, never waited for.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/KGaussianKernel.h"
#include "core/KList.h"
#include "core/KLock.h"
#include "equalizer/KAnalyzerEngine.h"
#include "graphics/KBitmap.h"
#include "ui/editors/KGraph.h"

class KGraphEditor;

// The settings the post-processing reads, copied from the analyser under its lock.
struct KAnalyzerPostSettings
{
    double slope = 0.0;        // dB per octave
    double gain = 0.0;         // dB
    double deharmonize = 0.0;  // 0 .. 1
    double decay = 0.0;        // 0 newest curve .. 1 hold forever
    int32_t viewType = 0;      // 0 curve, 1 30 bands, 2 10 bands
    bool normalize = false;
    bool maximizedSmoothing = false;
    double smoothingRadius = 1.0;  // 1: no smoothing
    double bottomLevel = -90.0;    // dB at the bottom of the display
};

// The post-processing steps on n values, each on its own so that they can be checked alone.
namespace KAnalyzerPost
{
constexpr int32_t Points = 1024;
// The width of one display point in octaves.
constexpr double OctavesPerPoint = 0.0097322265625;
// A tilt of s dB per octave pivoting on point 0; nothing when |s| <= 0.0001.
void ApplySlope(float* values, int32_t n, double slope);
// Multiplies by 10^(gain / 20).
void ApplyGain(float* values, int32_t n, double gain);
// Smooths with the kernel (n = the kernel's half width; nothing when it is 1 or less) over the
// curve padded with copies of its end values; maximized: the weighted running maximum times the
// kernel's total. scratch holds the padded curve.
void ApplySmoothing(float* values, int32_t n, KGaussianKernel& kernel, bool maximized, KList<float>& scratch);
// ViewType 1 (30 bands) or 2 (10 bands): every point of a band takes the band's maximum.
void ApplyBands(float* values, int32_t n, int32_t viewType);
// display = (dB of value - bottom) / -bottom, dB held at -200 or above (0 dB is 1, bottom 0).
void ScaleToDisplay(const float* values, float* display, int32_t n, double bottomLevel, float factor = 1.0f);
// The frequency of a display point (Hz).
double PointFrequency(double index);
}  // namespace KAnalyzerPost

// Samples the display curve at a fraction 0 .. 1 of its range, by the density of points per
// pixel: linear below 1, the larger neighbour up to 3, else the maximum over the window.
class KAnalyzerInterpolator
{
public:
    enum Rule
    {
        Linear,
        LargerNeighbour,
        WindowMaximum
    };

    // From the visible fractions and the area's width in pixels (right - left).
    void ChooseSampling(double xFrom, double xTo, int32_t widthPixels);
    float Sample(double fraction) const;

    float raw[KAnalyzerPost::Points] = {};
    float display[KAnalyzerPost::Points] = {};
    int32_t half = 0;
    Rule rule = Linear;
};

class KAnalyzerDisplay;

// A curve of the analyser: a processor kind of a channel state, or the stored comparison.
class KAnalyzerCurveGraph : public KGraph, public KAnalyzerInterpolator
{
public:
    // [user-interface] kind < 0: the comparison curve (fetched from the stored data).
    KAnalyzerCurveGraph(KAnalyzerDisplay* owner, int32_t channel, int32_t kind);
    ~KAnalyzerCurveGraph() override;

    // ---- KGraph
    void GetRange(double& minX, double& maxX, double& minY, double& maxY) override;
    void Attach(KGraphEditor* editor) override;
    void Paint(KGraphEditor* editor, KDrawer* drawer) override;
    int32_t OnEvent(KGraphEditor*, KSystemEvent&) override { return 0; }

    // [user-interface & analyser lock held] The newest curve into the fetch buffer.
    void Fetch(KSpectralAnalyzerAdvanced& analyzer);
    // [user-interface] Decay hold, post-processing; the curve's maximum.
    float Update();
    // [user-interface] The display curve from the raw curve, normalised by the level when asked.
    void PrepareDisplay(float level);

    // The peak labels that the last paint drew, highest first (for the read-out and tests).
    struct PeakLabel
    {
        int32_t point;
        double frequency;
        KRect box;
        KString text;  // the frequency, a line feed, the nearest note with its octave
    };
    std::vector<PeakLabel> lastLabels;

    // The candidate points of peak labels (four at most), highest first.
    static std::vector<int32_t> FindPeaks(const float* raw, int32_t n);
    // The label frequency of point i from its display values and those of its neighbours.
    static double EstimateFrequency(int32_t i, float d, float f, float e);

    KAnalyzerDisplay* owner;
    int32_t channel;
    int32_t kind;
    KAnalyzerPostSettings post;
    bool hasAnalyzer = true;
    bool peaks = false;
    bool colorValues = false;
    bool colorValuesFill = false;
    int32_t stripIndex = 0;
    float fetched[KAnalyzerPost::Points] = {};
    float release[KAnalyzerPost::Points] = {};
    KGaussianKernel smoother;
    KList<float> smoothingScratch;
    // Value-to-pixel transform of the view (fractions of the full range to pixels).
    double xOffset = 0.0, xScale = 0.0, xInverse = 0.0, xOrigin = 0.0;
    double yOffset = 0.0, yScale = 0.0, yInverse = 0.0, yOrigin = 0.0;
    double viewXFrom = 0.0, viewXTo = 1.0, viewYFrom = 0.0, viewYTo = 1.0;
    double floorValue = 0.0;
    bool drawLine = true;
    bool fill = true;
    int32_t fillOpacity = 100;
    // The sonogram colour ramp, for the colour strips.
    uint32_t ramp[KAnalyzerSettings::SonogramColorCount] = {};

protected:
    void PaintPeakLabels(KGraphEditor* editor, KDrawer* drawer, const KRect& area, KColor colour);
    void PaintColorStrips(KDrawer* drawer, const KRect& area, KColor colour);
};

// The colour of a display value on the five-colour ramp.
KColor KAnalyzerRampColor(const uint32_t* colours, float value);

// The scrolling sonogram: one ring row per pixel row of its area, the newest at the bottom.
class KAnalyzerSonogramGraph : public KGraph, public KAnalyzerInterpolator, public KAnalyzerListener
{
public:
    static constexpr int32_t PendingCapacity = 256;

    explicit KAnalyzerSonogramGraph(KAnalyzerDisplay* owner);
    ~KAnalyzerSonogramGraph() override;

    void GetRange(double& minX, double& maxX, double& minY, double& maxY) override;
    void Paint(KGraphEditor* editor, KDrawer* drawer) override;
    int32_t OnEvent(KGraphEditor*, KSystemEvent&) override { return 0; }

    // [audio & the state's lock held] Queues the state's newest Average spectrum; allocates nothing.
    void OnFrame(KAnalyzerChannelState& state) override;

    // [user-interface] The pending queue exists while the sonogram is on: made here, freed by Clear.
    void PreparePending();
    // [user-interface] Rows, bitmaps and pending rows emptied, positions zeroed.
    void Clear();
    // [user-interface] Takes the pending rows into the ring (the area height n sizes it).
    void Resize(int32_t n);
    void TakePending();

    int32_t RingSize() const { return int32_t(rows.size()); }
    const float* Row(int32_t index) const { return rows[size_t(index)].data(); }
    int32_t WritePosition() const { return writePosition; }
    int32_t PendingCount() const { return pendingCount; }

    // Counts: rows rendered since construction, and frames dropped (queue full or lock held).
    int64_t rowsRendered = 0;
    std::atomic<int64_t> framesDropped{0};

    KAnalyzerDisplay* owner;
    KAnalyzerPostSettings post;
    // The prefilter compensation the rows are rendered with (copied under the analyser's lock).
    float compensation[KAnalyzerPost::Points] = {};
    bool compensate = false;
    uint32_t colours[KAnalyzerSettings::SonogramColorCount] = {};
    // Set under the analyser's lock by the display; read by OnFrame with that lock held.
    KSpectralAnalyzerAdvanced* analyzer = nullptr;
    double deharmonize = 0.0;

private:
    void RenderRow(int32_t index, int32_t width, double xFrom, double xTo);

    KLock lock;
    std::vector<std::vector<float>> rows;
    std::vector<KBitmap> bitmaps;
    int32_t writePosition = 0;
    int32_t unrendered = 0;  // the newest rows not rendered yet
    KList<float> pending;    // PendingCapacity rows
    int32_t pendingCount = 0;

    // What the last full render used.
    struct Cache
    {
        int32_t height = -1;
        int32_t width = -1;
        double slope = 0.0, gain = 0.0, bottom = 0.0;
        int32_t viewType = 0;
        double xFrom = 0.0, xTo = 0.0;
        uint32_t colours[KAnalyzerSettings::SonogramColorCount] = {};
    } cache;
};
