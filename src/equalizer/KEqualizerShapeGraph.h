// The equalizer's shape graph: its total magnitude response drawn as a filled curve behind the
// band points. EqShapeGraph holds a private copy of the active minimum-phase sections (taken under
// the plug-in lock at every paint) and evaluates the response from it without locking;
// KFunctionGraphT<EqShapeGraph> maps log10 Hz × dB onto the editor and draws a one-pixel fill
// from 0 dB to the curve per column plus an antialiased line through the columns.
#pragma once

#include <cstdint>

#include "equalizer/KEqualizerBase.h"
#include "ui/editors/KGraph.h"

class KEqualizerShapeGraph : public KGraph
{
public:
    // [user-interface] A graph over the owner's filters (not owned; null draws the flat line).
    explicit KEqualizerShapeGraph(KEqualizerBase* owner);
    ~KEqualizerShapeGraph() override;

    // [user-interface] Takes the snapshot; the template draws.
    void Paint(KGraphEditor* editor, KDrawer* drawer) override;

    // [user-interface] Copies the owner's active sections, count, stored wet and rate under the
    // owner's plug-in lock. A KException is dropped, anything else reported; either way the
    // snapshot is left as it was.
    void TakeSnapshot();
    // [any thread] The snapshot's response in dB at 10^x Hz: the product of the sections' |N/D|
    // at the snapshot's rate, folded with the wet as 1 - w + w·m. No sections (or no rate) is
    // 0 dB; a zero of the response is minus infinity.
    virtual double Response(double x) const;

    // The display range R in dB: the owner's display range when it has one, else 24.
    double GetRangeDb() const;

    KEqualizerBase* GetOwner() const { return owner; }
    const KEqualizerShapeSnapshot& GetSnapshot() const { return snapshot; }

protected:
    KEqualizerBase* owner;
    KEqualizerShapeSnapshot snapshot;
};

using EqShapeGraph = KEqualizerShapeGraph;

template <class T>
class KFunctionGraphT;

template <>
class KFunctionGraphT<KEqualizerShapeGraph> : public KEqualizerShapeGraph
{
public:
    // [user-interface] Fill base 0 dB, line and fill on, fill opacity 100.
    explicit KFunctionGraphT(KEqualizerBase* owner);
    ~KFunctionGraphT() override;

    // [user-interface] The snapshot, then per column of the plot (within the drawer's clip) the
    // fill from the fill base to the response held to ±R and the line from the previous column.
    void Paint(KGraphEditor* editor, KDrawer* drawer) override;
    // [user-interface] The view mapping from the editor's plot and visible fractions over
    // log10 20 .. log10 20000 and -R .. R.
    void Attach(KGraphEditor* editor) override;
    void GetRange(double& minX, double& maxX, double& minY, double& maxY) override;

    KEqualizerViewMapping mapping;
    double fillBase = 0.0;
    bool drawLine = true;
    bool drawFill = true;
    uint8_t fillOpacity = 100;
};

using KEqualizerShapeFunctionGraph = KFunctionGraphT<KEqualizerShapeGraph>;
