// Damaged envelope XML, seeded so every run reads the same documents: envelope elements and graph
// view states with every attribute drawn from a pool of edge texts (non-numbers, infinities, huge
// and tiny numbers, unknown names, old attributes), extra and nested elements, and byte-damaged
// copies of a good document. Loading gives a KException or a clean envelope (finite points inside
// finite ranges, curvatures and types in their ranges), and the curve and the paint of what was
// loaded stay finite.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestRandom.h"
#include "common/KTestWidgetWindow.h"
#include "common/KTestXML.h"
#include "core/KException.h"
#include "dsp/KEnvelopeComputer.h"
#include "graphics/KDrawerToKBitmap.h"
#include "io/KXMLItem.h"
#include "ui/editors/KEnvelopeGraph.h"
#include "ui/editors/KGraphEditor.h"

namespace
{

// Any attribute can get any of these texts, whether it suits or not. Attributes writes them into
// the XML unescaped, so an entry must not contain a quote, "<" or "&"; otherwise the document
// would be malformed before loading is tested.
const char* const Texts[] = {
    "0",          "1",           "-1",     "0.5",   "0.25",
    "1e308",      "-1e308",      "1e-320", "nan",   "inf",
    "-inf",       "abc",         "",       " 0.3",  "0x10",
    "2147483648", "-2147483649", "255",    "256",   "Mode 1",
    "Mode 3",     "Sines",       "sines",  "Bogus", "12345678901234567890",
    "3",          "64",          "1.0e1",  "-0",    "0.9999999999999",
    "1,5",        "+7",          "1e",     ".",
};
// "minx" differs from "MinX" only in case. XML names are case-sensitive, so one element may carry
// both.
const char* const EnvelopeAttributes[] = {"DrawingMode",    "SnapToGridX", "SnapToGridY", "OverrideUnitsX",
                                          "OverrideUnitsY", "MinX",        "MinY",        "MaxX",
                                          "MaxY",           "minx",        "Junk"};
const char* const PointAttributes[] = {"x",        "y",        "c", "cx", "Type", "Flags", "fixed", "SmoothingType",
                                       "SmoothX1", "SmoothX2", "z"};

// Draws from a fixed stream of uniform numbers.
class Draws
{
public:
    // The stream is drawn once, up front. A new or removed draw anywhere shifts all later ones, so
    // the documents after it change too.
    explicit Draws(uint32_t seed) : values(KTestRandom::Random(200000, seed, 0.0f, 1.0f)) {}
    // Scales a number from 0 to 1 to an index from 0 to n - 1: with n = 8, 0.25 gives 2. A draw of
    // exactly 1.0 would give 8 and is clamped to 7. n must be at least 1, since 0 comes back even
    // for n = 0.
    size_t Below(size_t n)
    {
        // The modulo starts the stream over after its last number instead of reading past the end.
        const float u = values[next++ % values.size()];
        return std::min(n - 1, size_t(u * float(n)));
    }
    template <class T, size_t N>
    const T& Pick(const T (&table)[N])
    {
        return table[Below(N)];
    }

private:
    std::vector<float> values;
    size_t next = 0;
};

std::string Attributes(Draws& d, const char* const* names, size_t count)
{
    std::string out;
    std::vector<bool> used(count, false);
    // count + 1 makes "all of them" a possible draw. Since repeated names are dropped below, an
    // element often ends up with fewer than n attributes.
    const size_t n = d.Below(count + 1);
    for (size_t i = 0; i < n; ++i)
    {
        const size_t k = d.Below(count);
        if (used[k])
            continue;  // one attribute of a name per element
        used[k] = true;
        out += std::string(" ") + names[k] + "=\"" + d.Pick(Texts) + "\"";
    }
    return out;
}

std::string Document(Draws& d, const char* root)
{
    std::string xml = std::string("<") + root + Attributes(d, EnvelopeAttributes, std::size(EnvelopeAttributes)) + ">";
    // Gives 0 to 11 children, so envelopes without a point are covered too. Of eight equally
    // likely cases, one adds an unknown element, one a point with another nested in it, and six a
    // plain point.
    const size_t points = d.Below(12);
    for (size_t i = 0; i < points; ++i)
    {
        switch (d.Below(8))
        {
        case 0: xml += "<Other x=\"0.5\"/>"; break;
        case 1:
            xml += "<Point" + Attributes(d, PointAttributes, std::size(PointAttributes)) + "><Point x=\"2\"/></Point>";
            break;
        default: xml += "<Point" + Attributes(d, PointAttributes, std::size(PointAttributes)) + "/>"; break;
        }
    }
    return xml + "</" + root + ">";
}

::testing::AssertionResult Clean(const KEnvelope& e)
{
    // The ranges must have a positive width. An envelope without points passes on this check
    // alone.
    if (!(std::isfinite(e.xMin) && std::isfinite(e.xMax) && e.xMin < e.xMax && std::isfinite(e.yMin) &&
          std::isfinite(e.yMax) && e.yMin < e.yMax))
        return ::testing::AssertionFailure() << "ranges " << e.xMin << " " << e.xMax << " " << e.yMin << " " << e.yMax;
    for (int i = 0; i < e.Count(); ++i)
    {
        const KEnvelopePoint& p = e.Point(i);
        if (!(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.smoothX1) && std::isfinite(p.smoothX2)))
            return ::testing::AssertionFailure() << "point " << i << " not finite";
        // Plain comparisons are enough here because NaN was turned away just above; with NaN both
        // "<" and ">" are false and the point would pass.
        if (p.x < e.xMin || p.x > e.xMax || p.y < e.yMin || p.y > e.yMax)
            return ::testing::AssertionFailure() << "point " << i << " outside the ranges: " << p.x << ", " << p.y;
        // Written as a negated "inside" test so that a NaN curvature, which nothing has checked
        // before, fails as well.
        if (!(p.c >= -1.0 && p.c <= 1.0 && p.cx >= -1.0 && p.cx <= 1.0))
            return ::testing::AssertionFailure() << "point " << i << " curvature " << p.cx << " " << p.c;
        if (p.type < 0 || p.type >= KEnvelopeComputer::PointTypeCount || p.smoothingType < 0 || p.smoothingType > 1)
            return ::testing::AssertionFailure() << "point " << i << " type " << p.type << " " << p.smoothingType;
        // Equal x values are allowed; only a step backwards counts as disorder.
        if (i > 0 && e.Point(i - 1).x > p.x)
            return ::testing::AssertionFailure() << "point " << i << " out of order";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult FiniteCurve(const KEnvelope& e)
{
    // A KException is an accepted outcome here, as it is for loading. Any other exception type
    // leaves the function and fails the test.
    try
    {
        KEnvelopeComputer computer(e);
        std::vector<double> values(257);
        // 257 samples at 1/256 of the range take in both ends: for a range of 0 to 2 the step is
        // 1/128 and the last sample falls on 2.
        computer.FillBlock(values.data(), e.xMin, (e.xMax - e.xMin) / 256, 257);
        for (size_t i = 0; i < values.size(); ++i)
            if (!std::isfinite(values[i]))
                return ::testing::AssertionFailure() << "curve value " << i << " is " << values[i];
    }
    catch (const KException&)
    {
    }
    return ::testing::AssertionSuccess();
}

// Every coordinate the graph hands the drawer.
class CheckingDrawer : public KDrawerToKBitmap
{
public:
    CheckingDrawer(int w, int h) : KDrawerToKBitmap(&target)
    {
        // The base class is constructed before the member target, so the bitmap can get its size
        // only here in the body. The clip rectangle names the last column and row: a width of 200
        // gives 0 to 199.
        target.Create(w, h);
        SetClipRect(KRect{0, 0, w - 1, h - 1});
    }
    void MoveToF(const KPointF& p) override
    {
        Check(p);
        KDrawerToKBitmap::MoveToF(p);
    }
    void LineToF(const KPointF& p, KColor colour, KColorOp op) override
    {
        Check(p);
        KDrawerToKBitmap::LineToF(p, colour, op);
    }
    // Only counts, so painting goes on as usual and one assertion afterwards covers the whole
    // picture. The count covers what arrives through MoveToF and LineToF.
    void Check(const KPointF& p)
    {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            ++nonFinite;
    }
    KBitmap target;
    int nonFinite = 0;
};

class EnvelopeFuzz : public KTestWidgets::Fixture
{
protected:
    void SetUp() override
    {
        KTestWidgets::Fixture::SetUp();
        KWindow* window = Window(200, 140);
        editor = new KGraphEditor(window, KString("graph"));
        window->SetClientControl(editor);
        Relayout();
        editor->AddGraph(&graph, true);
        Pump();
    }
    void TearDown() override
    {
        // The graph is a member of the fixture and the editor was given its address, so both sides
        // are unlinked before the base fixture tears down.
        editor->RemoveGraph(&graph);
        graph.DetachEditor(editor);
        KTestWidgets::Fixture::TearDown();
    }

    // The loaded envelope painted through the editor's view.
    void PaintLoaded(const std::string& context)
    {
        graph.Attach(editor);
        CheckingDrawer drawer(int(editor->GetEffectiveWidth()), int(editor->GetEffectiveHeight()));
        try
        {
            // If painting ends in a KException, the coordinates drawn up to then are still checked
            // below.
            graph.Paint(editor, &drawer);
        }
        catch (const KException&)
        {
        }
        EXPECT_EQ(drawer.nonFinite, 0) << context;
    }

    KGraphEditor* editor = nullptr;
    // One graph serves all rounds of a test, so each load meets the state left by the round
    // before, including one that ended in an exception.
    KEnvelopeGraph graph;
};

TEST_F(EnvelopeFuzz, EnvelopeElementsLoadCleanOrRaise)
{
    Draws d(20261229);
    for (int round = 0; round < 600; ++round)
    {
        const std::string xml = Document(d, "Envelope");
        SCOPED_TRACE(xml);
        std::unique_ptr<KXMLItem> item = KTestXML::ParseXml(xml);
        KEnvelope envelope;
        // Alternates between rounds and is set before Store, so loading runs with the flag both
        // off and on.
        envelope.storeRange = int32_t(round % 2);
        try
        {
            // Store works in both directions: a storage made with 0 reads from the item, one made
            // with 1 writes to it.
            KXMLStorage context(item.get(), 0);
            envelope.Store(context);
        }
        catch (const KException&)
        {
            continue;
        }
        ASSERT_TRUE(Clean(envelope));
        ASSERT_TRUE(FiniteCurve(envelope));
        // What was loaded stores and loads clean again. (Not always to the same count: a point that
        // shares the range's minimum x with a locked point after it is deleted by the second
        // normalisation, where the first one had sorted it elsewhere.)
        KXMLItem again;
        {
            // The block ends the writing storage before the same item is read back. Neither this
            // nor the reading is in a try block: a KException is acceptable for a random document,
            // but not for one the envelope wrote itself.
            KXMLStorage context(&again, 1);
            envelope.Store(context);
        }
        KEnvelope reread;
        reread.storeRange = envelope.storeRange;
        KXMLStorage back(&again, 0);
        reread.Store(back);
        ASSERT_TRUE(Clean(reread));
        ASSERT_LE(reread.Count(), envelope.Count());
    }
}

TEST_F(EnvelopeFuzz, GraphStatesAndPresetsLoadCleanAndPaint)
{
    Draws d(7);
    for (int round = 0; round < 300; ++round)
    {
        const std::string xml = Document(d, round % 2 ? "graph0" : "Preset");
        SCOPED_TRACE(xml);
        std::unique_ptr<KXMLItem> item = KTestXML::ParseXml(xml);
        // Every third round, against every second for the loader, gives all four combinations
        // within six rounds: 0 is a preset with the flag, 1 a state without, 2 a preset without, 3
        // a state with it.
        graph.GetEnvelope()->storeRange = int32_t(round % 3 == 0);
        try
        {
            if (round % 2)
                graph.LoadState(item.get());
            else
                graph.LoadFromXml(item.get());
        }
        catch (const KException&)
        {
            continue;
        }
        ASSERT_TRUE(Clean(*graph.GetEnvelope()));
        ASSERT_TRUE(FiniteCurve(*graph.GetEnvelope()));
        PaintLoaded(xml);
        Pump();  // the preset's change events
    }
}

TEST_F(EnvelopeFuzz, ByteDamagedDocumentsNeverCrash)
{
    const std::string good =
        "<graph0 SnapToGridX=\"1\" OverrideUnitsY=\"8\"><Point x=\"0\" y=\"0.25\" Flags=\"15\"/>"
        "<Point x=\"0.4\" y=\"0.9\" c=\"0.5\" Type=\"Free 1\" cx=\"-0.25\" Flags=\"12\" SmoothX1=\"0.5\"/>"
        "<Point x=\"1\" y=\"0.1\" Type=\"Sines\" c=\"0.7\" Flags=\"76\" SmoothingType=\"Mode 2\"/></graph0>";
    Draws d(99);
    // A char array without a terminator, so sizeof is the number of entries. The zero byte is one
    // of them and stays inside the std::string.
    const char damage[] = {'<', '>', '"', '/', '=', ' ', '9', '-', 'e', '.', 'x', '\0', '\xFF', '&'};
    int parsed = 0;
    for (int round = 0; round < 800; ++round)
    {
        std::string text = good;
        const size_t edits = 1 + d.Below(4);
        for (size_t k = 0; k < edits; ++k)
        {
            // Drawn anew for each edit because the length changes. Four edits erase at most 24
            // bytes, far fewer than the text has, so it never becomes empty.
            const size_t at = d.Below(text.size());
            switch (d.Below(3))
            {
            case 0: text[at] = damage[d.Below(sizeof damage)]; break;
            // erase stops at the end of the text when fewer bytes are left than were drawn.
            case 1: text.erase(at, 1 + d.Below(6)); break;
            default: text.insert(at, 1, damage[d.Below(sizeof damage)]); break;
            }
        }
        SCOPED_TRACE(text);
        KXMLItem item;
        try
        {
            if (!KTestXML::ParseText(item, text))
                continue;  // the parser refused it: nothing reaches the graph
        }
        catch (const KException&)
        {
            continue;
        }
        // Counted before LoadState, so documents that parse but are then refused by the graph
        // count too.
        ++parsed;
        try
        {
            graph.LoadState(&item);
        }
        catch (const KException&)
        {
            continue;
        }
        ASSERT_TRUE(Clean(*graph.GetEnvelope()));
        ASSERT_TRUE(FiniteCurve(*graph.GetEnvelope()));
        PaintLoaded(text);
    }
    // Without this the test would also pass if the parser refused every document and the graph
    // never saw one.
    EXPECT_GT(parsed, 0);
}

}  // namespace
