// KEnvelopeComputer: turns an envelope's control points into a piecewise
// function of x made of segment items, and evaluates it one value at a time or
// in blocks of equally spaced values. The segment items themselves are in
// dsp/KEnvelopeItems.h.
//
// Evaluation moves forward: GetValue and the fills keep the segment they stopped
// in, so ascending positions cost an amortised constant per value. Callers with
// random access call SeekBack(x) and then GetValue(x). A computer is used by one
// thread at a time; it allocates only while it builds.
#pragma once

#include <cstdint>

#include "core/KEnvelope.h"
#include "core/KList.h"
#include "core/KString.h"

class KEnvelopeComputer
{
public:
    // One segment. An item covers x from the previous item's end (inclusive) to
    // its own end (exclusive); items are immutable once built, so several threads
    // may evaluate one item at once. Items outside their own range extend their
    // formula (the slopes look 1e-10 beyond an x).
    class Item
    {
    public:
        explicit Item(double endX = 0.0) : end(endX) {}
        virtual ~Item();

        // A new item of the same class with the same fields (null for the base).
        virtual Item* Clone() const;
        // count values at x0, x0 + step, ...; nothing for count <= 0.
        virtual void FillFloat(float* out, double x0, double step, int count) const;
        virtual void FillDouble(double* out, double x0, double step, int count) const;
        virtual double GetValue(double x) const;
        // Difference quotients over 1e-10 unless an item knows its derivative.
        virtual double GetLeftDerivative(double x) const;
        virtual double GetRightDerivative(double x) const;

        double end;

    protected:
        Item(const Item&) = default;
        Item& operator=(const Item&) = default;
    };

    class ItemConstant;
    class ItemLinear;
    class ItemExponencial;
    class ItemStairs;
    class ItemPulses;
    class ItemSaw;
    class ItemTriangles;
    class ItemSines;
    class ItemQuadratic;
    class ItemQuadraticSSE;
    class ItemFourthOrder;
    class ItemFourthOrderSSE;
    class ItemDouble;
    class ItemBezier;
    class ItemBezierSSE;
    class ItemCubic;
    class ItemCubicSSE;

    // ------------------------------------------------------------ point types

    // Property bits of a point type: it uses the point's cx, it uses its c, the
    // envelope graph shows a curvature handle in the segment's middle.
    static constexpr uint32_t UsesCX = 1;
    static constexpr uint32_t UsesC = 2;
    static constexpr uint32_t CurvatureHandle = 4;
    static constexpr int PointTypeCount = 12;
    static constexpr int SmoothingTypeCount = 2;

    // The property bits of a type; 0 for a type outside 0..11.
    static uint32_t GetPointTypeFlags(int type);
    // "Mode 1" .. "Sines"; empty outside 0..11.
    static KString GetPointTypeName(int type);
    // The menu's description of a type; empty outside 0..11.
    static KString GetPointTypeDescription(int type);
    // The menu's description of smoothing type 0 or 1; empty otherwise.
    static KString GetSmoothingTypeDescription(int smoothingType);
    // True when every shape parameter the point's type uses lies within 1e-20
    // of 0 (a type that uses none, or an unknown type, is plain).
    static bool IsPointPlain(const KEnvelopePoint& point);
    // Periods of a repeating segment with curvature c: 64·c² rounded half up, at
    // least 1 (64 for c = ±1; NaN gives 1; at most 2^24).
    static int PeriodCount(double c);
    // True when Build picks the SSE2 forms of the polynomial and Bezier items.
    static bool UsesSSEItems();

    // ------------------------------------------------------------ computer

    // Builds from the points; a failed build lets the exception pass.
    explicit KEnvelopeComputer(const KEnvelope& points);
    ~KEnvelopeComputer();
    KEnvelopeComputer(const KEnvelopeComputer&) = delete;
    KEnvelopeComputer& operator=(const KEnvelopeComputer&) = delete;

    // Replaces the segments by those of the points and moves to the envelope's
    // xMin. Raises "Invalid control point type." for a type outside 0..11 that
    // starts a segment; the computer then holds one constant at the middle of
    // the y range, so it stays safe to evaluate.
    void Build(const KEnvelope& points);

    // The value at x; moves forward only (NaN evaluates at the last position).
    double GetValue(double x);
    // Prepares a later GetValue at an x below the last one.
    void SeekBack(double x);
    // out[i] = value at x0 + i·step for i < count; moves forward only. A step
    // that is not positive and finite, or a non-finite x0, is served value by
    // value with seeking.
    void FillBlock(double* out, double x0, double step, int count);
    void FillBlockFloat(float* out, double x0, double step, int count);

    // Inspection (graphs and tests).
    int GetItemCount() const { return items.Count(); }
    const Item* GetItem(int index) const { return items[index]; }
    double GetLastX() const { return lastX; }
    int GetCurrentIndex() const { return current; }

private:
    void BuildItems(const KEnvelope& points);
    template <class T>
    void Fill(T* out, double x0, double step, int count);

    KOwnedList<Item> items;
    double lastX = 0.0;
    int current = 0;
};

// Stretches the point values of a (copied) envelope onto its y range:
// y' = yMin + (y - min)·(yMax - yMin)/(max - min) over the points' own minimum
// and maximum. Nothing happens with fewer than 2 points or when all values lie
// within 1e-20 of each other; non-finite values are left as they are.
void KEnvelopeFitValuesToRange(KEnvelope& envelope);

// [any thread] The envelope's value at x, from a computer built for this one call (so it costs a
// build; callers that walk the curve keep a computer of their own). The envelope must not change
// meanwhile; a NaN x reads at xMin. A point type outside 0..11 that starts a segment raises
// "Invalid control point type.".
double KEnvelopeValueAt(const KEnvelope& envelope, double x);
