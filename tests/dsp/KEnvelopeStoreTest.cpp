/*
 * Checks how single points and whole point lists travel to and from XML. The same functions serve
 * both directions, and the second argument of KXMLStorage chooses: 1 stores, 0 loads. Storing is
 * compared as exact text, while loading is tested with missing, excessive and unreadable
 * attributes.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/KTestXML.h"
#include "dsp/KEnvelopeStore.h"

namespace
{

using KTestXML::Attr;
using KTestXML::Dump;
using KTestXML::ParseXml;

// Taking the point by value lets the const cases pass through the same function that modifies a
// point when loading.
std::string Stored(KEnvelopePoint point)
{
    KXMLItem item(KString("Point"));
    KXMLStorage context(&item, 1);
    KStoreEnvelopePoint(context, point);
    return Dump(item);
}

KEnvelopePoint Loaded(const std::string& xml)
{
    auto item = ParseXml(xml);
    KEnvelopePoint point;
    point.x = 5.0;  // loading never keeps an old value
    KXMLStorage context(item.get(), 0);
    KStoreEnvelopePoint(context, point);
    return point;
}

TEST(KEnvelopeStore, StoredFormsOmitWhatTheDefaultsGive)
{
    struct Case
    {
        KEnvelopePoint point;
        const char* dump;
    };
    KEnvelopePoint plain;
    plain.type = 1;
    KEnvelopePoint curved(0.25, 0.5, 0.5);
    curved.type = 2;
    KEnvelopePoint curvedModeTwo = curved;
    curvedModeTwo.type = 1;
    KEnvelopePoint own(1.0, -1.0);
    own.flags = 0x13;
    own.smoothingType = 1;
    own.smoothX1 = 0.25;
    own.smoothX2 = 0.75;
    own.type = 7;
    // Type is left out when the curvature implies it: 1 for c = 0, 2 for c = 0.5. Type 1 with c =
    // 0.5 must therefore be written. Flags appears even at 12, the value a missing attribute
    // yields.
    const Case cases[] = {
        {plain, "<Point Flags=\"12\"></Point>"},
        {curved, "<Point c=\"0.5\" Flags=\"12\" x=\"0.25\" y=\"0.5\"></Point>"},
        {curvedModeTwo, "<Point c=\"0.5\" Flags=\"12\" Type=\"Mode 2\" x=\"0.25\" y=\"0.5\"></Point>"},
        {own, "<Point Flags=\"19\" SmoothingType=\"Mode 2\" SmoothX1=\"0.25\" SmoothX2=\"0.75\" Type=\"Stairs\" "
              "x=\"1\" y=\"-1\"></Point>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Stored(c.point), c.dump);
}

TEST(KEnvelopeStore, LoadingClampsAndReadsTheOlderForm)
{
    const KEnvelopePoint clamped = Loaded("<Point c=\"3\" cx=\"-7\"/>");
    EXPECT_EQ(clamped.c, 1.0);
    EXPECT_EQ(clamped.cx, -1.0);
    EXPECT_EQ(clamped.type, 2);  // implied by the curvature
    EXPECT_EQ(clamped.x, 0.0);

    // Without Flags the text counts as the older form: the flags start at 12 and SmoothX2 takes
    // the value of SmoothX1, so 0.9 is ignored.
    const KEnvelopePoint bare = Loaded("<Point SmoothX1=\"0.3\" SmoothX2=\"0.9\"/>");
    EXPECT_EQ(bare.flags, 12u);
    EXPECT_EQ(bare.smoothX2, 0.3);

    // The old attribute is merged into the default flags: 12 | 2 = 14.
    const KEnvelopePoint fixed = Loaded("<Point fixed=\"2\" SmoothX1=\"0.3\" SmoothX2=\"0.9\"/>");
    EXPECT_EQ(fixed.flags, 14u);

    // Type names match regardless of case, and with Flags present SmoothX2 keeps its own value.
    const KEnvelopePoint own = Loaded("<Point Flags=\"1\" Type=\"sines\" SmoothingType=\"MODE 2\" SmoothX1=\"0.3\" "
                                      "SmoothX2=\"0.9\"/>");
    EXPECT_EQ(own.flags, 1u);
    EXPECT_EQ(own.type, 11);
    EXPECT_EQ(own.smoothingType, 1);
    EXPECT_EQ(own.smoothX2, 0.9);

    const KEnvelopePoint unknown = Loaded("<Point Type=\"nothing\" x=\"nan\" y=\"inf\"/>");
    EXPECT_EQ(unknown.type, 1);
    EXPECT_EQ(unknown.x, 0.0);
    EXPECT_EQ(unknown.y, 0.0);
}

TEST(KEnvelopeStore, PointListsRoundTripInOrder)
{
    KEnvelope envelope;
    envelope.AddPoint(0.0, 0.0);
    envelope.AddPoint(0.5, 1.0, -0.25).type = 9;
    envelope.AddPoint(1.0, 0.0).flags = 0x41;
    KXMLItem element(KString("Envelope"));
    element.AddSubItem(KString("Point"));  // an old point goes
    {
        KXMLStorage context(&element, 1);
        KStoreEnvelopePoints(context, envelope);
    }
    EXPECT_EQ(element.GetSubItemCount(), 3);
    KEnvelope loaded;
    // Loading replaces the list; if this point survived, the count would be 4.
    loaded.AddPoint(9.0, 9.0);
    KXMLStorage context(&element, 0);
    KStoreEnvelopePoints(context, loaded);
    ASSERT_EQ(loaded.Count(), 3);
    EXPECT_EQ(loaded.Point(1).x, 0.5);
    EXPECT_EQ(loaded.Point(1).c, -0.25);
    EXPECT_EQ(loaded.Point(1).type, 9);
    EXPECT_EQ(loaded.Point(2).flags, 0x41u);
    // Flags are written in decimal, so 0x41 becomes 65.
    EXPECT_EQ(Attr(*element.GetSubItemAt(2), "Flags"), "65");
}

}  // namespace
