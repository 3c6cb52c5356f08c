// The editor's node of the equalizer's saved state, with or without an editor: the band points of
// "Graph", the areas of "Areas" and "AutoListenEnabled", in both directions.
#include <gtest/gtest.h>

#include <string>

#include "equalizer/KEqualizerAudioEffectPlugin.h"
#include "io/KXMLItem.h"
#include "ui/editors/KAreasGraph.h"

namespace
{

// States are loaded into and saved from an effect built directly, with no window or editor, and
// the results are read from its processor plug-in and the XML element. The table of load cases
// drives one parameterised test, which switches everything on first so that whatever is off
// afterwards was turned off by the load. The remaining tests cover saving, the way back, and
// saving repeatedly into one element.
struct LoadCase
{
    const char* name;
    int points;               // "point" children of "Graph"; -1: no "Graph" at all
    const char* autoListen;   // the attribute's text; null: absent
    int enabledAtMost;        // bands enabled after the load, at most
    bool autoListenExpected;  // the flag after the load
};

class EditorState : public ::testing::TestWithParam<LoadCase>
{
};

// Writes "enabled" as an explicit "1", whereas a stored band that is on simply lacks the
// attribute.
KXMLItem* AddPoint(KXMLItem& graph, double x, double gain)
{
    KXMLItem* point = graph.AddSubItem(KString("point"));
    point->SetAttributeDouble(KString("x"), x);
    point->SetAttributeDouble(KString("y"), gain);
    point->SetAttribute(KString("enabled"), KString("1"));
    return point;
}

TEST_P(EditorState, LoadsBandsAndAutoListenAsTheStateSays)
{
    const LoadCase& c = GetParam();
    KEqualizerAudioEffectPlugin effect;
    // Everything on before: the load decides.
    for (int32_t b = 0; b < KEqualizerBandCount; ++b)
        effect.processorPlugin.EditBand(b, [](KEqualizerBand& band) { band.enabled = true; });
    effect.processorPlugin.autoListenEnabled = true;

    KXMLItem state(KString("Effect"));
    state.SetAttribute(KString("halfgain"), KString("0"));
    // -1 leaves "Graph" out and 0 adds an empty one. Both must end with all bands reset and off,
    // so a missing node counts as a state without points.
    if (c.points >= 0)
    {
        KXMLItem* graph = state.AddSubItem(KString("Graph"));
        // The points lie half a unit apart in log frequency: 2.0, 2.5 and so on, each with a gain
        // of 3.
        for (int i = 0; i < c.points; ++i)
            AddPoint(*graph, 2.0 + 0.5 * i, 3.0);
    }
    // When the text is null the attribute stays absent, and the flag set to true above must still
    // end up off: absence means off and does not keep the old value.
    if (c.autoListen != nullptr)
        state.SetAttribute(KString("AutoListenEnabled"), KString(c.autoListen));
    effect.LoadSettings(&state);

    int enabled = 0;
    for (int32_t b = 0; b < KEqualizerBandCount; ++b)
    {
        const KEqualizerBand band = effect.processorPlugin.GetBand(b);
        enabled += band.enabled ? 1 : 0;
        // The maximum turns the -1 of a missing "Graph" into 0, so every band is checked against
        // its defaults. With two points the check starts at band 2.
        if (b >= std::max(c.points, 0))
        {
            // No point of its own: the defaults, switched off.
            KEqualizerBand fresh;
            fresh.Reset(b);
            EXPECT_FALSE(band.enabled) << b;
            EXPECT_EQ(band.logFrequency, fresh.logFrequency) << b;
            EXPECT_EQ(band.gainDb, fresh.gainDb) << b;
        }
    }
    EXPECT_LE(enabled, c.enabledAtMost);
    EXPECT_EQ(effect.processorPlugin.autoListenEnabled.load(), c.autoListenExpected);
}

// The last argument names each case after its own text. GoogleTest accepts only letters, digits
// and underscores there and needs the names to be unique.
INSTANTIATE_TEST_SUITE_P(Cases, EditorState,
                         ::testing::Values(LoadCase{"NoGraph", -1, nullptr, 0, false},
                                           LoadCase{"EmptyGraph", 0, "1", 0, true},
                                           LoadCase{"TwoPoints", 2, "0", 2, false},
                                           LoadCase{"TwoPointsAbsentAutoListen", 2, nullptr, 2, false},
                                           LoadCase{"AutoListenAnyNonZero", 8, "7", 8, true}),
                         [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST(EditorStateStore, AutoListenIsWrittenAsOneOnlyWhileOn)
{
    KEqualizerAudioEffectPlugin effect;
    KXMLItem saved(KString("Effect"));
    // Set beforehand because a save that merely skipped the attribute would leave the old "1" in
    // place, and the state would load with the flag on.
    saved.SetAttribute(KString("AutoListenEnabled"), KString("1"));
    effect.SaveSettings(&saved);
    EXPECT_EQ(saved.FindAttribute(KString("AutoListenEnabled")), -1) << "off removes an attribute already there";
    effect.processorPlugin.autoListenEnabled = true;
    effect.SaveSettings(&saved);
    EXPECT_EQ(saved.GetAttributeOrDefault(KString("AutoListenEnabled"), KString()).ToUTF8(), "1");
    // One "point" per band under "Graph", and the "Areas" element.
    ASSERT_NE(saved.FindSubItem(KString("Graph")), nullptr);
    // Bands that are off are stored too, so the number of points does not depend on how many are
    // enabled.
    EXPECT_EQ(saved.FindSubItem(KString("Graph"))->GetSubItemCount(), KEqualizerBandCount);
    EXPECT_NE(saved.FindSubItem(KString("Areas")), nullptr);
}

TEST(EditorStateStore, TheAreasOfAStateReachTheAreasGraphAndComeBack)
{
    KEqualizerAudioEffectPlugin effect;
    KXMLItem state(KString("Effect"));
    KXMLItem* areas = state.AddSubItem(KString("Areas"));
    areas->SetAttribute(KString("RowHeight"), KString("30"));
    areas->AddSubItem(KString("Item"))->SetAttribute(KString("Name"), KString("Bass"));
    areas->AddSubItem(KString("Item"))->SetAttribute(KString("Name"), KString("Air"));
    effect.LoadSettings(&state);

    KAreasGraph& graph = effect.processorPlugin.GetAreasGraph();
    // The items keep the document's order, and the row height is read from the areas element
    // itself, not from an item.
    ASSERT_EQ(graph.items.Count(), 2);
    EXPECT_EQ(graph.items[0]->name.ToUTF8(), "Bass");
    EXPECT_EQ(graph.items[1]->name.ToUTF8(), "Air");
    EXPECT_EQ(graph.rowHeight, 30u);

    // An area added in the editor is saved with the state.
    graph.items.Add(new KAreasGraph::Item());
    KXMLItem saved(KString("Effect"));
    effect.SaveSettings(&saved);
    KXMLItem* written = saved.FindSubItem(KString("Areas"));
    ASSERT_NE(written, nullptr);
    // Two loaded areas and the one added make three. The new element had no "Areas" before, so all
    // of them come from the graph.
    EXPECT_EQ(written->GetSubItemCount(), 3);
    EXPECT_EQ(written->GetAttributeOrDefault(KString("RowHeight"), KString()).ToUTF8(), "30");
}

}  // namespace

namespace
{

TEST(EditorStateStore, SavingAgainIntoTheSameElementReplacesPointsAndAreas)
{
    KEqualizerAudioEffectPlugin effect;
    effect.processorPlugin.GetAreasGraph().items.Add(new KAreasGraph::Item());
    KXMLItem saved(KString("Effect"));
    // Storing a point list appends to what the element holds, so the effect has to drop the
    // earlier children on each save. Otherwise three rounds would leave three times the points and
    // three areas.
    for (int round = 0; round < 3; ++round)
        effect.SaveSettings(&saved);
    EXPECT_EQ(saved.FindSubItem(KString("Graph"))->GetSubItemCount(), KEqualizerBandCount);
    EXPECT_EQ(saved.FindSubItem(KString("Areas"))->GetSubItemCount(), 1);
    // And it loads back as saved.
    effect.LoadSettings(&saved);
    // The graph already held one area before the load, so loading must replace the items; adding
    // to them would give 2.
    EXPECT_EQ(effect.processorPlugin.GetAreasGraph().items.Count(), 1);
}

}  // namespace
