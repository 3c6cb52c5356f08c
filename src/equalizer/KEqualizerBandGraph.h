// KEqualizerBandGraph: the equalizer's band point graph. A KPullPointGraph over the eight band
// records of the equalizer, with the equalizer's range (log10 20 .. log10 20000 by -24 .. 24 dB),
// its band lock as the data lock and its auto-listen band as the grabbed index; its events go to
// the equalizer: a right click opens the band's settings, a change reports the band to the host
// and redesigns, and each drag is one host edit gesture over that band's parameters.
#pragma once

#include <cstdint>

#include "core/KEvent.h"
#include "equalizer/KPullPointGraph.h"

class KEqualizerBase;

class KEqualizerBandGraph : public KPullPointGraph
{
public:
    // [host set-up] Over the equalizer's bands (the equalizer outlives the graph).
    explicit KEqualizerBandGraph(KEqualizerBase& equalizer);
    ~KEqualizerBandGraph() override;

    // [user-interface] Loads the eight point images "eqeqpoint1" .. "eqeqpoint8" of the module's
    // resource pack, each coloured with its band colour; tried once per process. Images that
    // could not be loaded stay empty: the graph then draws numbered circles.
    static void LoadPointImages();

protected:
    // The band graph's own line about the right button.
    void AddHelpLines(KXMLItem* help) override;

private:
    // The events' target: forwards each to the equalizer.
    class Relay : public KEventTarget
    {
    public:
        explicit Relay(KEqualizerBase& equalizer) : equalizer(equalizer) {}
        void OnClick(KOnPointParams* params);
        void OnChange(KOnPointParams* params);
        void OnBegin(KOnPointParams* params);
        void OnEnd(KOnPointParams* params);

    private:
        KEqualizerBase& equalizer;
    };

    Relay relay;
};
