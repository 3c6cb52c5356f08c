// The stored form of the band points: one element per point, "enabled" only when off, a missing
// attribute keeps the field, the clear flag resets the bands the document does not hold, and the
// plug-in's state goes through the same routine.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "dsp/KAudioFilters.h"
#include "equalizer/KEqualizerPointList.h"
#include "io/KXMLItem.h"

namespace
{

// Bands are written into an XML element and read back through one routine,
// KEqualizerPointList::Store, whose direction comes from the storage it is given. The two helpers
// below fix that direction, and the tests compare elements, bands and the returned number of
// points handled. Children and bands are paired by position, so order carries meaning. Loaded
// bands start with values unlike the expected ones where a test must show that the load wrote
// them.
KEqualizerBand MakeBand(double logFrequency, double gainDb, bool enabled)
{
    KEqualizerBand band;
    band.logFrequency = logFrequency;
    band.gainDb = gainDb;
    band.enabled = enabled;
    return band;
}

// The storage's second argument, 1, makes Store write. The clear flag is off, and the result is
// the number of points written.
int32_t StoreInto(KXMLItem& element, std::span<KEqualizerBand> bands)
{
    KXMLStorage storage(&element, 1);
    return KEqualizerPointList::Store(storage, bands, KString("point"), false);
}

// With 0 as the storage's second argument the same call reads. The result counts the bands that
// found a child, not the size of the span.
int32_t LoadFrom(KXMLItem& element, std::span<KEqualizerBand> bands, bool clear)
{
    KXMLStorage storage(&element, 0);
    return KEqualizerPointList::Store(storage, bands, KString("point"), clear);
}

TEST(EqualizerPointList, StoresOneElementPerPointInOrder)
{
    KEqualizerBand bands[3] = {MakeBand(2.0, 3.0, true), MakeBand(3.0, -4.5, false), MakeBand(4.0, 0.0, true)};
    KXMLItem element(KString("Graph"));
    // A foreign child placed first shows that storing neither removes nor reorders what is there;
    // the points therefore sit at indexes 1 to 3.
    element.AddSubItem(KString("other"));
    EXPECT_EQ(StoreInto(element, bands), 3);
    // Appended after what the element held.
    ASSERT_EQ(element.GetSubItemCount(), 4);
    EXPECT_EQ(element.GetSubItemAt(0)->GetName().ToUTF8(), "other");
    for (int32_t i = 0; i < 3; ++i)
    {
        KXMLItem* point = element.GetSubItemAt(i + 1);
        EXPECT_EQ(point->GetName().ToUTF8(), "point");
        // In the element x is the log frequency and y the gain. The default of -1.0 matches none
        // of the bands, so a missing attribute cannot pass as a correct value.
        EXPECT_DOUBLE_EQ(point->GetAttributeDoubleOrDefault(KString("x"), -1.0), bands[i].logFrequency);
        EXPECT_DOUBLE_EQ(point->GetAttributeDoubleOrDefault(KString("y"), -1.0), bands[i].gainDb);
    }
    // "enabled" only on the point that is off, as "0".
    EXPECT_FALSE(element.GetSubItemAt(1)->HasAttribute(KString("enabled")));
    EXPECT_EQ(element.GetSubItemAt(2)->GetAttributeOrDefault(KString("enabled"), KString()).ToUTF8(), "0");
    EXPECT_FALSE(element.GetSubItemAt(3)->HasAttribute(KString("enabled")));
}

TEST(EqualizerPointList, EnablingAPointRemovesItsAttributeAndAbsenceMeansEnabled)
{
    KEqualizerBand band[1] = {MakeBand(3.0, 0.0, false)};
    KXMLItem element(KString("Graph"));
    StoreInto(element, band);
    ASSERT_TRUE(element.GetSubItemAt(0)->HasAttribute(KString("enabled")));
    // Storing the same element again after enabling: the attribute goes.
    band[0].enabled = true;
    // The storage is opened on the point element itself and the band's own Store is called,
    // because the list routine would append a second point instead of rewriting this one.
    KXMLStorage again(element.GetSubItemAt(0), 1);
    band[0].Store(again);
    EXPECT_FALSE(element.GetSubItemAt(0)->HasAttribute(KString("enabled")));

    // Starts disabled, so the true read below can only come from the load taking the absent
    // attribute as enabled.
    KEqualizerBand loaded[1] = {MakeBand(3.0, 0.0, false)};
    EXPECT_EQ(LoadFrom(element, loaded, false), 1);
    EXPECT_TRUE(loaded[0].enabled);
}

TEST(EqualizerPointList, AMissingAttributeKeepsTheField)
{
    // Only y is present. The frequency keeps its 2.5 and the gain becomes 5, but "enabled" is the
    // exception to keeping the field: its absence means on, so a disabled band is switched on.
    KXMLItem element(KString("Graph"));
    element.AddSubItem(KString("point"))->SetAttribute(KString("y"), KString("5"));
    KEqualizerBand bands[1] = {MakeBand(2.5, 0.0, false)};
    LoadFrom(element, bands, false);
    EXPECT_DOUBLE_EQ(bands[0].logFrequency, 2.5);
    EXPECT_DOUBLE_EQ(bands[0].gainDb, 5.0);
    EXPECT_TRUE(bands[0].enabled);
}

TEST(EqualizerPointList, TheClearFlagResetsAndDisablesWhatTheDocumentLacks)
{
    // In "one point, clear" three bands at 3.9 and 11 dB become one at 2.0 with 0 dB, enabled, and
    // two reset ones that are off. Without the flag the first keeps its 11 dB and the other two
    // stay untouched.
    struct Case
    {
        const char* name;
        int32_t points;  // "point" children in the document
        bool clear;
    } cases[] = {{"no points, clear", 0, true}, {"one point, clear", 1, true}, {"one point, kept", 1, false}};
    for (const Case& c : cases)
    {
        KXMLItem element(KString("Graph"));
        // Has an x of its own but another name, so it must be neither counted nor read into a
        // band.
        element.AddSubItem(KString("other"))->SetAttribute(KString("x"), KString("4"));
        for (int32_t i = 0; i < c.points; ++i)
            element.AddSubItem(KString("POINT"))->SetAttribute(KString("x"), KString("2"));
        KEqualizerBand bands[3];
        for (KEqualizerBand& band : bands)
            band = MakeBand(3.9, 11.0, true);
        EXPECT_EQ(LoadFrom(element, bands, c.clear), c.points) << c.name;
        for (int32_t i = 0; i < 3; ++i)
        {
            if (i < c.points)
            {
                // Names are matched without case; the rest of the point as the clear left it.
                EXPECT_DOUBLE_EQ(bands[i].logFrequency, 2.0) << c.name;
                EXPECT_TRUE(bands[i].enabled) << c.name;
                EXPECT_DOUBLE_EQ(bands[i].gainDb, c.clear ? 0.0 : 11.0) << c.name;
                continue;
            }
            KEqualizerBand reset;
            // The defaults are taken per index, so each band is compared with the reset of its own
            // position. Being off is checked separately, as it comes from the clear.
            reset.Reset(i);
            if (c.clear)
            {
                EXPECT_FALSE(bands[i].enabled) << c.name << " " << i;
                EXPECT_DOUBLE_EQ(bands[i].logFrequency, reset.logFrequency) << c.name << " " << i;
                EXPECT_DOUBLE_EQ(bands[i].gainDb, 0.0) << c.name << " " << i;
                EXPECT_EQ(bands[i].type, reset.type) << c.name << " " << i;
            }
            else
            {
                EXPECT_TRUE(bands[i].enabled) << c.name << " " << i;
                EXPECT_DOUBLE_EQ(bands[i].logFrequency, 3.9) << c.name << " " << i;
            }
        }
    }
}

TEST(EqualizerPointList, ExtraChildrenAreIgnoredAndLoadedBandsAreClamped)
{
    KXMLItem element(KString("Graph"));
    // Four children meet three bands. 100 and -3 are drawn to the ends of the frequency range, 2
    // is kept, and 2.5 has no band left, so the count is 3. The gain of 1e9 comes down to 24 dB.
    for (const char* x : {"100", "-3", "2", "2.5"})
    {
        KXMLItem* point = element.AddSubItem(KString("point"));
        point->SetAttribute(KString("x"), KString(x));
        point->SetAttribute(KString("y"), KString("1e9"));
        point->SetAttribute(KString("type"), KString("Notch"));
    }
    KEqualizerBand bands[3];
    EXPECT_EQ(LoadFrom(element, bands, true), 3);
    EXPECT_DOUBLE_EQ(bands[0].logFrequency, KLogFrequencyMax);
    EXPECT_DOUBLE_EQ(bands[1].logFrequency, KLogFrequencyMin);
    EXPECT_DOUBLE_EQ(bands[2].logFrequency, 2.0);
    for (const KEqualizerBand& band : bands)
    {
        EXPECT_DOUBLE_EQ(band.gainDb, 24.0);
        EXPECT_EQ(band.type, KAudioFilters::Notch);
    }
}

TEST(EqualizerPointList, PointerListsSkipMissingPoints)
{
    // A null entry leaves no placeholder behind: three places give two children, and the third
    // point becomes the second child. A list with gaps therefore does not load back into the same
    // places.
    KEqualizerBand first = MakeBand(2.0, 1.0, true), third = MakeBand(4.0, 2.0, false);
    KEqualizerBand* points[3] = {&first, nullptr, &third};
    KXMLItem element(KString("Graph"));
    KXMLStorage storing(&element, 1);
    EXPECT_EQ(KEqualizerPointList::Store(storing, points, KString("point"), false), 2);
    ASSERT_EQ(element.GetSubItemCount(), 2);

    // After the load c has received nothing: its place is the third, and there are only two
    // children.
    KEqualizerBand a, c;
    KEqualizerBand* into[3] = {&a, nullptr, &c};
    KXMLStorage loading(&element, 0);
    // The second child goes to the missing place, so only the first loads.
    EXPECT_EQ(KEqualizerPointList::Store(loading, into, KString("point"), false), 1);
    EXPECT_DOUBLE_EQ(a.logFrequency, 2.0);
}

TEST(EqualizerPointList, RoundTripKeepsEveryBandField)
{
    KEqualizerBand bands[2];
    bands[0].Reset(0);
    // Slot 1 gets the defaults of index 5, whereas the clearing load resets that slot as index 1.
    // Whatever depends on the index must therefore come from the document.
    bands[1].Reset(5);
    bands[1].type = KAudioFilters::HighPass;
    bands[1].order = 7;
    bands[1].harmonicsDepth = -0.5;
    bands[1].harmonicEnabled[3] = 0;
    bands[1].SetQ(3.25);
    KXMLItem element(KString("Graph"));
    StoreInto(element, bands);
    KEqualizerBand loaded[2];
    ASSERT_EQ(LoadFrom(element, loaded, true), 2);
    for (int32_t i = 0; i < 2; ++i)
    {
        // Twelve significant digits.
        EXPECT_NEAR(loaded[i].logFrequency, bands[i].logFrequency, 1e-10) << i;
        EXPECT_EQ(loaded[i].enabled, bands[i].enabled) << i;
        EXPECT_EQ(loaded[i].type, bands[i].type) << i;
        EXPECT_EQ(loaded[i].order, bands[i].order) << i;
        EXPECT_DOUBLE_EQ(loaded[i].harmonicsDepth, bands[i].harmonicsDepth) << i;
        EXPECT_EQ(loaded[i].harmonicEnabled[3], bands[i].harmonicEnabled[3]) << i;
        // GetQ is converted from the stored position, so the comparison leaves more room than the
        // one for the frequency.
        EXPECT_NEAR(loaded[i].GetQ(), bands[i].GetQ(), 1e-5) << i;
    }
}

TEST(EqualizerPointList, NothingHappensWithoutAnElement)
{
    KEqualizerBand bands[1] = {MakeBand(2.0, 1.0, true)};
    KXMLStorage storage(static_cast<KXMLItem*>(nullptr), 0);
    // The clear flag is set, yet the band stays as it was: without an element the call returns 0
    // before any reset, so a missing node does not wipe the bands.
    EXPECT_EQ(KEqualizerPointList::Store(storage, bands, KString("point"), true), 0);
    EXPECT_TRUE(bands[0].enabled);
    EXPECT_DOUBLE_EQ(bands[0].logFrequency, 2.0);
}

}  // namespace
