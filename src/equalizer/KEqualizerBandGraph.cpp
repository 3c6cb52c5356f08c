/*
 * Binds a pull-point graph to the equalizer's band records and passes its events back to the
 * equalizer. The points are pointers to the live records, so the graph works on the records
 * themselves and takes the band lock as its data lock. An event goes from the graph through the
 * relay to the equalizer, with the point's index as the band. The point images are loaded
 * separately, by a static call that serves all graphs.
 */
#include "equalizer/KEqualizerBandGraph.h"

#include "core/KException.h"
#include "core/KStringUtils.h"
#include "equalizer/KEqualizerBase.h"
#include "io/KModule.h"
#include "io/KResourcePack.h"
#include "io/KXMLItem.h"

KEqualizerBandGraph::KEqualizerBandGraph(KEqualizerBase& equalizer) : relay(equalizer)
{
    list.minX = KLogFrequencyMin;
    list.maxX = KLogFrequencyMax;
    list.minY = -KEqualizerMaxGainDb;
    list.maxY = KEqualizerMaxGainDb;
    // Points are added by ascending band, so a point's index is its band index. The relay depends
    // on this when it passes params->item on as a band.
    for (int32_t i = 0; i < KEqualizerBandCount; ++i)
        list.points.push_back(&equalizer.BandRecord(i));
    currentIndex = &equalizer.autoListenBand;
    dataLock = &equalizer.GetBandLock();
    OnPointClick.AddHandler(&relay, &Relay::OnClick);
    OnPointChange.AddHandler(&relay, &Relay::OnChange);
    OnDragBegin.AddHandler(&relay, &Relay::OnBegin);
    OnDragEnd.AddHandler(&relay, &Relay::OnEnd);
}

KEqualizerBandGraph::~KEqualizerBandGraph() = default;

void KEqualizerBandGraph::AddHelpLines(KXMLItem* help)
{
    help->AddSubItem(KString::FromLiteral("controlitem"))
        ->SetText(
            KTranslate(KString("<control>Right mouse button</control> can be used to change filter type of a band.")));
}

void KEqualizerBandGraph::Relay::OnClick(KOnPointParams* params) { equalizer.OnBandGraphClick(params->item); }

void KEqualizerBandGraph::Relay::OnChange(KOnPointParams* params) { equalizer.OnBandChanged(params->item); }

void KEqualizerBandGraph::Relay::OnBegin(KOnPointParams* params) { equalizer.BeginBandGesture(params->item); }

void KEqualizerBandGraph::Relay::OnEnd(KOnPointParams* params) { equalizer.EndBandGesture(params->item); }

void KEqualizerBandGraph::LoadPointImages()
{
    static bool tried = false;
    if (tried)
        return;
    // Set first: a load that failed is not tried again.
    tried = true;
    KGuarded("Load point image", [] {
        KModule* module = KGetModule();
        if (module == nullptr)
            return;
        // The images travel in the built-in style's pack; a module that carries them at its top
        // level serves them from there.
        KResourcePack style;
        KResourcePack* pack = &module->GetResources();
        // The style pack is opened only when the first image is not at the module's top level. The
        // local pack is declared before this test because the loop below still reads from it.
        if (pack->FindResource(KString::FromLiteral("eqeqpoint1")) == nullptr &&
            module->LoadBuiltInPack(KString::FromLiteral("kstyle"), style))
            pack = &style;
        const KColor* colours = KPullPointColours();
        for (int32_t n = 1; n <= ImageCount; ++n)
        {
            // Resource names count from 1, image slots and colours from 0: "eqeqpoint1" goes into
            // image 0 and takes colours[0].
            KResource* resource = pack->GetResource(KString::FromLiteral("eqeqpoint") + KInt32ToString(n));
            KBitmap* image = PointImage(n - 1);
            image->LoadFromResource(*resource, false);
            image->Colorize(colours[n - 1]);
        }
    });
}
