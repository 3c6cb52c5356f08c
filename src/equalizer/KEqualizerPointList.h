// KEqualizerPointList: the stored form of a list of band points, shared by everything that keeps
// the bands (the plug-in's state, the band graph, band presets): one child element per point, all
// of one name, in list order, each holding the whole band (KEqualizerBand::Store).
//
// The equalizer always has its eight bands, so a list here is a fixed run of band records that
// loading fills rather than rebuilds: with the clear flag every point first goes back to the
// defaults of its place and off, so points the document does not hold end up disabled.
#pragma once

#include <cstdint>
#include <span>

#include "core/KString.h"
#include "equalizer/KEqualizerBand.h"

class KXMLStorage;

class KEqualizerPointList
{
public:
    // [any thread; the caller guards the points] Store mode: appends one child named `name` under
    // the storage's current element per point, in list order. Load mode: with `clear`, every
    // point i first becomes KEqualizerBand::Reset(i) and disabled; then the children named `name`
    // (matched without case) in document order load into the points from the first, each read
    // into a copy that replaces the point once read; children beyond the list are ignored,
    // points beyond the children keep what they hold (their defaults, off, after a clear).
    // Returns the number of points stored or loaded; nothing happens without a current element.
    static int32_t Store(KXMLStorage& storage, std::span<KEqualizerBand* const> points, const KString& name,
                         bool clear);
    // The same over records held by value.
    static int32_t Store(KXMLStorage& storage, std::span<KEqualizerBand> points, const KString& name, bool clear);

    // The name of the children the band graph and the plug-in's state use.
    static KString PointName() { return KString::FromLiteral("point"); }
};
