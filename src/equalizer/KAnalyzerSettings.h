// KAnalyzerSettings: every option of the spectrum analyser, with its defaults
// and its XML form (the effect's saved state and the settings window's
// presets). A change takes effect in the engine only when it reconfigures.
//
// Threads: the settings are read and written under the analyser's lock (the
// effect's plug-in lock); StoreSettings expects its caller to hold it,
// SetFractionLength takes it itself. Flags are one-byte values so that check
// boxes can bind to them.
#pragma once

#include <cstdint>

#include "core/KEnvelope.h"
#include "core/KGaussianKernel.h"
#include "core/KLock.h"

class KXMLItem;

// Which channels the analyser watches (stored by name).
enum KSpectralAnalyzerChannelMode : int32_t
{
    KAnalyzerChannelLeft = 0,
    KAnalyzerChannelRight = 1,
    KAnalyzerChannelMix = 2,
    KAnalyzerChannelLeftAndRight = 3,
};

// Display options of one curve (a block-processor kind, or the comparison).
struct KAnalyzerCurveSettings
{
    uint8_t Enabled = 0;
    uint8_t Fill = 0;
    uint8_t OverrideColor = 0;
    uint8_t Peaks = 0;
    uint8_t ShowColorValues = 0;
    uint8_t ShowColorValuesFill = 0;
    // Pixel word: blue | green << 8 | red << 16 | alpha << 24.
    uint32_t Color = 0xFF000000u;
};

class KAnalyzerSettings
{
public:
    static constexpr int32_t KindCount = 4;  // Average, AverageInfinite, Maximum, MaximumInfinite
    static constexpr int32_t SonogramColorCount = 5;
    static constexpr int32_t ComparisonPointCount = 1024;
    static constexpr int32_t SmoothingPointCount = 1024;

    // Ranges a loaded setting is brought into (the settings window's ranges).
    static constexpr int32_t MinFFTSizePow = 10;
    static constexpr int32_t MaxFFTSizePow = 18;
    static constexpr int32_t MaxOverlapPow = 12;
    static constexpr int32_t MinResolutiondB = -180;
    static constexpr int32_t MaxResolutiondB = -30;

    // Every default of the settings table; the smoothing radius for 0.01.
    KAnalyzerSettings();
    virtual ~KAnalyzerSettings();
    KAnalyzerSettings(const KAnalyzerSettings&) = delete;
    KAnalyzerSettings& operator=(const KAnalyzerSettings&) = delete;

    // [any thread & analyser lock held] store: writes every setting
    // into element; otherwise reads them back (keys that are missing keep or
    // reset their member as the key table says), brings every value into its
    // range and sets the smoothing radius from Smoothness.
    void StoreSettings(bool store, KXMLItem& element);

    // [any thread] Under the analyser's lock: Smoothness := x and the smoothing
    // kernel's radius from b = round(1024·x): 1 (no smoothing) for b <= 2,
    // else min(b, 1024).
    void SetFractionLength(double x);
    // The radius SetFractionLength computes for x.
    static double SmoothingRadiusFor(double x);

    // Brings every setting into the range the settings window allows; values
    // that are not numbers become their defaults.
    void ClampSettings();

    // The flat 0 dB prefilter curve over log10 20 .. log10 20000, -90 .. 20 dB.
    void ResetPrefilter();

    // The analyser's lock: the effect's plug-in lock once the effect sets it;
    // null locks nothing.
    KSynchronizer* analyzerLock = nullptr;

    uint8_t Enabled = 1;
    uint8_t UseSideChain = 0;
    uint8_t Pre = 0;
    uint8_t SuperResolution = 0;
    int32_t ViewType = 0;
    int32_t ResolutiondB = -60;
    int32_t FFTSizePow = 12;
    int32_t OverlapPow = 2;
    int32_t WindowType = 2;  // KSignalWindowType, Hann
    double Slope = 3.0;
    double Gain = 0.0;
    double Deharmonize = 0.0;
    double Decay = 0.0;
    double AverageLength = 0.1;
    double Smoothness = 0.01;
    double TimeResolution = 0.0;
    int32_t AnalyzerChannelMode = KAnalyzerChannelMix;
    double PeakDetection = 0.0;
    double PeakDetectionThreshold = -40.0;
    uint8_t Freeze = 0;
    uint8_t Normalize = 1;
    uint8_t MaximizedSmoothing = 0;
    uint8_t EnableWhenHidden = 1;

    KEnvelope Prefilter;
    double Depth = 1.0;

    KAnalyzerCurveSettings Kinds[KindCount];
    double Alpha = 1.0;

    uint8_t ComparisonEnable = 0;
    KAnalyzerCurveSettings Comparison;
    float ComparisonData[ComparisonPointCount] = {};

    uint8_t SonogramEnabled = 0;
    double SonogramAlpha = 1.0;
    uint32_t SonogramColors[SonogramColorCount];

    // Where the dB axis is shown; not stored.
    uint8_t LeftdBScale = 1;
    uint8_t RightdBScale = 0;

    // The display smoothing kernel and its radius (1 = no smoothing).
    KGaussianKernel SmoothingKernel;
    double SmoothingRadius = 1.0;
};

// The envelope's XML form, as the prefilter curve is kept in its element:
// "DrawingMode", "SnapToGridX", "SnapToGridY", "OverrideUnitsX",
// "OverrideUnitsY" (written when not 0), the ranges when the envelope stores
// them, and one "Point" child per point. Loading replaces the points, keeps
// every loaded value inside the envelope's ranges and orders the points by x.
void KStoreAnalyzerEnvelope(bool store, KXMLItem& element, KEnvelope& envelope);

// The colour's eight hexadecimal digits, red, green, blue, alpha.
KString KAnalyzerColorToHexText(uint32_t color);

// ---- the comparison curve's form (copy, paste and the "Comparison" child)
// The 1024 values as 4096 bytes of little-endian singles, index 0 first, held as the element's
// uncompressed hexadecimal content (8192 digits). Loading reads exactly 4096 bytes; any other
// length, and any value that is not a finite magnitude, reads as 0.
void KAnalyzerStoreCurve(float* values, bool store, KXMLItem& element);
// ---- end of the comparison curve's form
