/*
 * Checks whole envelopes through KEnvelope::Store, then the positions of curvature handles. An
 * envelope carries settings, a range and its points, and the range attributes take part only if
 * storeRange is set on the object before the call. Loading replaces unusable ranges with defaults
 * and fits the points into the resulting range, which keeps later evaluation finite. The fuzz test
 * applies those limits to random documents and also accepts a refusal. The handle test builds its
 * envelope in code and uses no XML.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "common/KTestXML.h"
#include "core/KException.h"
#include "dsp/KEnvelopeComputer.h"
#include "dsp/KEnvelopeHandles.h"
#include "dsp/KEnvelopeStore.h"

namespace
{

using KTestXML::Attr;
using KTestXML::Dump;
using KTestXML::ParseText;
using KTestXML::ParseXml;

// The envelope is not const because Store is also the call that fills it when loading.
std::string Stored(KEnvelope& e)
{
    KXMLItem item(KString("Envelope"));
    KXMLStorage context(&item, 1);
    e.Store(context);
    return Dump(item);
}

void Load(KEnvelope& e, KXMLItem& item)
{
    KXMLStorage context(&item, 0);
    e.Store(context);
}

TEST(KEnvelopeXml, DefaultsWriteOnlyThePoints)
{
    KEnvelope e;
    e.storeRange = 1;  // the default range writes nothing even so
    e.AddPoint(0.0, 0.0);
    EXPECT_EQ(Stored(e), "<Envelope><Point Flags=\"12\"></Point></Envelope>");
    e.storeRange = 0;
    EXPECT_EQ(Stored(e), "<Envelope><Point Flags=\"12\"></Point></Envelope>");
}

TEST(KEnvelopeXml, SettingsAndRangesRoundTrip)
{
    KEnvelope e;
    e.drawingMode = 1;
    e.snapToGridX = 1;
    e.snapToGridY = 2;
    e.overrideUnitsX = 8;
    e.overrideUnitsY = -3;
    e.storeRange = 1;
    e.xMin = -1;
    e.xMax = 4;
    e.yMin = 0.5;
    e.yMax = 1;  // the default: not written
    e.AddPoint(-1, 0.5);
    e.AddPoint(2, 0.75, 0.25).type = 7;

    KXMLItem item(KString("Envelope"));
    {
        KXMLStorage context(&item, 1);
        e.Store(context);
    }
    EXPECT_EQ(Attr(item, "DrawingMode"), "1");
    EXPECT_EQ(Attr(item, "SnapToGridX"), "1");
    EXPECT_EQ(Attr(item, "SnapToGridY"), "2");
    EXPECT_EQ(Attr(item, "OverrideUnitsX"), "8");
    EXPECT_EQ(Attr(item, "OverrideUnitsY"), "-3");
    EXPECT_EQ(Attr(item, "MinX"), "-1");
    EXPECT_EQ(Attr(item, "MaxX"), "4");
    EXPECT_EQ(Attr(item, "MinY"), "0.5");
    EXPECT_EQ(Attr(item, "MaxY"), "<absent>");
    EXPECT_EQ(item.GetSubItemCount(), 2);

    KEnvelope loaded;
    // storeRange is not taken from the XML; the receiving envelope must have it set beforehand or
    // the Min and Max attributes are ignored.
    loaded.storeRange = 1;
    loaded.AddPoint(0.3, 0.3);
    Load(loaded, item);
    EXPECT_EQ(loaded.drawingMode, 1);
    EXPECT_EQ(loaded.snapToGridY, 2);
    EXPECT_EQ(loaded.overrideUnitsX, 8);
    EXPECT_EQ(loaded.overrideUnitsY, -3);
    EXPECT_EQ(loaded.xMin, -1);
    EXPECT_EQ(loaded.xMax, 4);
    EXPECT_EQ(loaded.yMin, 0.5);
    EXPECT_EQ(loaded.yMax, 1);
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.Point(1).x, 2);
    EXPECT_EQ(loaded.Point(1).c, 0.25);
    EXPECT_EQ(loaded.Point(1).type, 7);

    // Back to defaults: the attributes go.
    loaded.drawingMode = 0;
    // The same item is written again, so attributes left from the first pass must be removed, not
    // merely skipped. storeRange is still 1, which lets the range attributes go too; yMax is
    // already at its default.
    loaded.snapToGridX = loaded.snapToGridY = 0;
    loaded.overrideUnitsX = loaded.overrideUnitsY = 0;
    loaded.xMin = 0;
    loaded.xMax = 1;
    loaded.yMin = 0;
    loaded.ClearPoints();
    {
        KXMLStorage context(&item, 1);
        loaded.Store(context);
    }
    EXPECT_EQ(Dump(item), "<Envelope></Envelope>");
}

TEST(KEnvelopeXml, RangesAreReadOnlyWhenTheOwnerStoresThem)
{
    auto item = ParseXml("<Envelope MinX=\"-1\" MaxX=\"3\"><Point x=\"2\" y=\"0.5\"/></Envelope>");
    KEnvelope keeps;
    keeps.xMin = -1;
    keeps.xMax = 1;
    Load(keeps, *item);
    EXPECT_EQ(keeps.xMax, 1);
    ASSERT_EQ(keeps.Count(), 1);
    EXPECT_EQ(keeps.Point(0).x, 1);  // normalised into the owner's range

    KEnvelope reads;
    reads.storeRange = 1;
    // A value that is neither the default nor in the text, so the check below shows that a missing
    // attribute resets the bound instead of keeping it.
    reads.yMax = 7;
    Load(reads, *item);
    EXPECT_EQ(reads.xMin, -1);
    EXPECT_EQ(reads.xMax, 3);
    EXPECT_EQ(reads.yMax, 1);  // missing: the default
    EXPECT_EQ(reads.Point(0).x, 2);
}

TEST(KEnvelopeXml, BadRangesTakeTheDefaults)
{
    // The bounds of an axis fall back as a pair. Reversed, equal, unreadable and infinite bounds
    // are covered; -1e308 and 1e308 are each finite, but their distance of 2e308 overflows a
    // double.
    const char* const texts[] = {
        "<Envelope MinX=\"2\" MaxX=\"1\" MinY=\"nan\" MaxY=\"inf\"/>",
        "<Envelope MinX=\"0.5\" MaxX=\"0.5\" MinY=\"-1e308\" MaxY=\"1e308\"/>",
        "<Envelope MinX=\"abc\" MaxX=\"-inf\"/>",
    };
    for (const char* text : texts)
    {
        auto item = ParseXml(text);
        KEnvelope e;
        e.storeRange = 1;
        Load(e, *item);
        EXPECT_EQ(e.xMin, 0) << text;
        EXPECT_EQ(e.xMax, 1) << text;
        EXPECT_EQ(e.yMin, 0) << text;
        EXPECT_EQ(e.yMax, 1) << text;
    }
}

TEST(KEnvelopeXml, LoadingNormalisesAndReadsTheOlderFlags)
{
    // 257 is 0x101, whose low byte is 1, and the oversized unit is held at the 32-bit maximum. The
    // third point lies left of the second, so loading has to restore the order.
    auto item = ParseXml("<Envelope DrawingMode=\"257\" OverrideUnitsX=\"99999999999\">"
                         "<Point x=\"0.2\"/><Point x=\"0.5\" fixed=\"1\"/><Point x=\"0.4\"/></Envelope>");
    KEnvelope e;
    Load(e, *item);
    EXPECT_EQ(e.drawingMode, 1);  // the low byte
    EXPECT_EQ(e.overrideUnitsX, INT32_MAX);
    ASSERT_EQ(e.Count(), 3);
    // With no Flags attribute, fixed is merged into the default: 12 | 1 = 13.
    EXPECT_EQ(e.Point(1).flags, 0x0Du);
    // The point fixed in x stays; the one after it is pushed right of it.
    EXPECT_EQ(e.Point(0).x, 0.2);
    EXPECT_EQ(e.Point(1).x, 0.5);
    EXPECT_DOUBLE_EQ(e.Point(2).x, 0.5 + 1e-10);
}

TEST(KEnvelopeXml, AnEmptyEnvelopeEvaluatesToADefinedValue)
{
    auto item = ParseXml("<Envelope MinY=\"-2\" MaxY=\"4\"/>");
    KEnvelope e;
    e.storeRange = 1;
    // Must disappear on loading, since the text has no points.
    e.AddPoint(0.5, 0.5);
    Load(e, *item);
    ASSERT_EQ(e.Count(), 0);
    KEnvelopeComputer computer(e);
    for (double x : {-1.0, 0.0, 0.5, 2.0})
    {
        // Called before each GetValue, so every position is evaluated after an explicit seek,
        // including those outside the x range.
        computer.SeekBack(x);
        EXPECT_EQ(computer.GetValue(x), 1.0) << x;  // the middle of the y range
    }
}

// Texts an attribute may hold in damaged or hostile data.
const char* const Values[] = {"0",     "1",       "-1",     "0.5",   "nan",
                              "-nan",  "inf",     "-inf",   "1e308", "1e-320",
                              "abc",   "",        "  2 ",   "0x10",  "99999999999999999999",
                              "-0",    "3,5",     "Mode 3", "Sines", "255",
                              "1e400", "\xc3\xa9"};
// Names for envelopes and for points are mixed, so either element can receive attributes that
// belong to the other.
const char* const Names[] = {
    "x",        "y",    "c",    "cx",   "Type", "Flags",       "fixed",       "SmoothingType", "SmoothX1",
    "SmoothX2", "MinX", "MaxX", "MinY", "MaxY", "DrawingMode", "SnapToGridX", "OverrideUnitsY"};

// Gives zero to five attributes. Names are drawn independently, so one element may hold the same
// name twice.
std::string Attributes(std::mt19937& rng)
{
    std::string out;
    const int n = static_cast<int>(rng() % 6);
    for (int i = 0; i < n; ++i)
        out += std::string(" ") + Names[rng() % std::size(Names)] + "=\"" + Values[rng() % std::size(Values)] + "\"";
    return out;
}

TEST(KEnvelopeXml, FuzzedDocumentsGiveAnExceptionOrASoundEnvelope)
{
    // The fixed seed makes a failing round repeatable; the assertions print the text that caused
    // it.
    std::mt19937 rng(20261229);
    for (int round = 0; round < 3000; ++round)
    {
        std::string text = "<Envelope" + Attributes(rng) + ">";
        const int points = static_cast<int>(rng() % 12);
        // An Other element that draws the long ending is closed by the wrong tag, so some
        // documents are malformed even before the damage below.
        for (int i = 0; i < points; ++i)
            text += (rng() % 8 == 0 ? "<Other" : "<Point") + Attributes(rng) +
                    (rng() % 5 == 0 ? "><Point/></Point>" : "/>");
        text += "</Envelope>";
        if (rng() % 6 == 0)  // damaged text
        {
            const size_t at = rng() % text.size();
            // The literal holds eight characters, the last being the explicit zero, so indexes 0
            // to 7 can also put a null character inside the text.
            text[at] = "<>\"/=&x\0"[rng() % 8];
        }
        // Cuts the document at a random length, possibly to nothing. The text is never empty
        // before this, so both remainders by its size are defined.
        if (rng() % 10 == 0)
            text.resize(rng() % text.size());

        KXMLItem item;
        KEnvelope e;
        e.storeRange = static_cast<int32_t>(rng() % 2);
        // A text that does not parse or raises KException ends the round. Any other exception is
        // not caught here and fails the test.
        try
        {
            if (!ParseText(item, text))
                continue;
            Load(e, item);
        }
        catch (const KException&)
        {
            continue;  // a clear refusal
        }
        ASSERT_TRUE(e.xMin < e.xMax && std::isfinite(e.xMin) && std::isfinite(e.xMax)) << text;
        ASSERT_TRUE(e.yMin < e.yMax && std::isfinite(e.yMin) && std::isfinite(e.yMax)) << text;
        for (int i = 0; i < e.Count(); ++i)
        {
            const KEnvelopePoint& p = e.Point(i);
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.c) && std::isfinite(p.cx) &&
                        std::isfinite(p.smoothX1) && std::isfinite(p.smoothX2))
                << text;
            ASSERT_TRUE(p.x >= e.xMin && p.x <= e.xMax && p.y >= e.yMin && p.y <= e.yMax) << text;
            ASSERT_TRUE(p.c >= -1 && p.c <= 1 && p.cx >= -1 && p.cx <= 1) << text;
            ASSERT_TRUE(p.type >= 0 && p.type < KEnvelopeComputer::PointTypeCount) << text;
            ASSERT_TRUE(p.smoothingType == 0 || p.smoothingType == 1) << text;
            // Points must not go backwards in x, but two neighbours may share a position.
            if (i > 0)
            {
                ASSERT_LE(e.Point(i - 1).x, p.x) << text;
            }
        }
        // What was loaded evaluates to finite values and stores again.
        KEnvelopeComputer computer(e);
        // Steps upward by a sixteenth of the range, for example by 0.25 from -1 to 3.
        for (double x = e.xMin; x <= e.xMax; x += (e.xMax - e.xMin) / 16)
            ASSERT_TRUE(std::isfinite(computer.GetValue(x))) << text;
        // The text is discarded; storing only has to finish without an exception.
        Stored(e);
    }
}

}  // namespace

namespace
{

// Each point's type governs the segment to the next point and decides where its handle sits, or
// whether it has one. The outputs are written only on success, which the -9 values make visible.
TEST(KEnvelopeHandles, CurvatureHandlePositions)
{
    KEnvelope e;
    e.AddPoint(0.0, 0.0, 0.5).type = 3;  // handle from the two shape values
    e.Point(0).cx = -0.5;
    e.AddPoint(0.4, 1.0).type = 1;  // handle on the curve
    e.AddPoint(0.8, 0.5).type = 5;  // no handle
    e.AddPoint(0.8 + 1e-6, 0.0).type = 7;
    e.AddPoint(1.0, 0.25).type = 2;
    KEnvelopeComputer computer(e);
    double x = -9, y = -9;

    ASSERT_TRUE(KGetCurvatureHandle(e, computer, 0, x, y));
    // cx = -0.5 weights the x ends 1.5 to 0.5, giving 0.1. c = 0.5 weights the y ends the other
    // way, 0.5 to 1.5, giving 0.75.
    EXPECT_DOUBLE_EQ(x, (1.5 * 0.0 + 0.5 * 0.4) / 2);
    EXPECT_DOUBLE_EQ(y, (1.5 * 1.0 + 0.5 * 0.0) / 2);

    ASSERT_TRUE(KGetCurvatureHandle(e, computer, 1, x, y));
    EXPECT_DOUBLE_EQ(x, 0.6);
    // The expected height comes from a separate computer, so nothing held by the one passed to the
    // call can influence it.
    KEnvelopeComputer check(e);
    EXPECT_DOUBLE_EQ(y, check.GetValue(0.6));

    x = y = -9;
    EXPECT_FALSE(KGetCurvatureHandle(e, computer, 2, x, y));
    EXPECT_EQ(x, -9);

    ASSERT_TRUE(KGetCurvatureHandle(e, computer, 3, x, y));  // type 7: from c, which is 0
    EXPECT_DOUBLE_EQ(x, (0.8 + 1e-6 + 1.0) / 2);
    // With c at 0 both ends weigh the same: (0.0 + 0.25) / 2.
    EXPECT_DOUBLE_EQ(y, 0.125);

    // For such a narrow segment the handle takes the x of its left point and the mean of both
    // heights, (1.0 + 0.5) / 2 = 0.75.
    e.Point(1).x = 0.8 - 1e-6;  // a segment narrower than 0.00001
    e.Point(1).type = 0;
    ASSERT_TRUE(KGetCurvatureHandle(e, computer, 1, x, y));
    EXPECT_EQ(x, 0.8 - 1e-6);
    EXPECT_DOUBLE_EQ(y, 0.75);

    EXPECT_FALSE(KGetCurvatureHandle(e, computer, 4, x, y));  // the last point starts no segment
    EXPECT_FALSE(KGetCurvatureHandle(e, computer, -1, x, y));
    // An envelope without points has no segment at index 0 either.
    EXPECT_FALSE(KGetCurvatureHandle(KEnvelope(), computer, 0, x, y));
}

}  // namespace
