/*
 * Checks how the objects behind special descriptors (an ADSR, an envelope, a signal generator or a
 * ready-made adapter) appear as host parameters in 0..1. Fixture has KSpecialParameterFactory
 * build the adapters into a RecordingRegistry. A SetValue goes through an adapter into the object
 * and tells FakeEffect, while an editor event goes the other way and ends in sent as a host index
 * and value. The randomize tests seed the shared generator and replay its steps with Next and U,
 * so the order and number of draws are part of what they fix.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "io/KXMLItem.h"
#include "plugin/KObjectParameters.h"
#include "plugin/KUnitText.h"

namespace
{
class RecordingRegistry : public KAutomationRegistry
{
public:
    void SendAutomationToHost(int32_t hostIndex, double value) override { sent.emplace_back(hostIndex, value); }
    std::vector<std::pair<int32_t, double>> sent;
};

// Blocks nothing; it only counts. held is a depth, so 1 during a notification shows that the lock
// was taken, and 0 afterwards that it was given back.
class CountingLock : public KSynchronizer
{
public:
    int32_t Lock(int32_t) override
    {
        ++locks;
        ++held;
        return 0;
    }
    void Unlock() override { --held; }
    int locks = 0;
    int held = 0;
};

class FakeEffect : public KParameterEffect
{
public:
    // Notes the lock depth at the moment of the notification. The starting value of -1 keeps
    // "never told" apart from "told without the lock", which would be 0.
    void ParameterChanged(int32_t index) override
    {
        changed.push_back(index);
        heldWhenTold = lock.held;
    }
    std::vector<int32_t> changed;
    CountingLock lock;
    int heldWhenTold = -1;
};

// Builds the adapters of one special descriptor into a registry, index rebuilt.
struct Fixture
{
    // Order matters here: the lock and the descriptor must be complete before the factory uses
    // them, and the index is rebuilt last so that host indices count the new adapters.
    explicit Fixture(int32_t type, void* object, bool withEditor = true)
    {
        effect.SetParameterLock(&effect.lock);
        info.type = type;
        info.name = "Object";
        info.identifier1 = "Band";
        info.identifier2 = "Env";
        info.object = object;
        // The descriptor gets the address of the slot and not the editor itself, so the slot may
        // be empty while adapters exist. withEditor set to false leaves it that way.
        info.editor = &editorSlot;
        info.order = 4;
        if (withEditor)
            editorSlot = &editor;
        made = KSpecialParameterFactory::CreateAdapters(plugin, info, &effect, "P", false);
        plugin.RebuildAutomationIndex();
    }
    KAutomationAdapter* Adapter(int32_t k) { return plugin.GetAdapter(k); }

    RecordingRegistry plugin;
    FakeEffect effect;
    KSpecialParameterInfo info;
    KEventTarget editor;
    KObject* editorSlot = nullptr;
    int32_t made = 0;
};

// One step of a linear congruential generator; the unsigned arithmetic wraps modulo 2^32, which
// the sequence relies on.
uint32_t Next(uint32_t x) { return x * 214013u + 2531011u; }
// Takes bits 16 to 30 of the state as a number from 0 to 32767 and divides by 32767, so both 0 and
// 1 can occur. State 2531011 gives 38 / 32767, about 0.00116.
double U(uint32_t x) { return ((x >> 16) & 0x7FFF) / 32767.0; }
}  // namespace

// ---------------------------------------------------------------- ADSR

TEST(KSpecialParameters, ADSRMappings)
{
    KADSR adsr;
    Fixture f(KSpecialParameterInfo::ADSR, &adsr);
    ASSERT_EQ(f.made, 1);
    KAutomationAdapter* a = f.Adapter(0);
    ASSERT_EQ(a->count, 11);

    // Times are stored in seconds but written and parsed in milliseconds: 0.5 becomes 0.625 s, and
    // the text "625" leads back to 0.5.
    a->SetValue(KADSR::Attack, 0.5, false);
    EXPECT_DOUBLE_EQ(adsr.values[KADSR::Attack], 0.625);
    EXPECT_DOUBLE_EQ(a->GetValue(KADSR::Attack), 0.5);
    EXPECT_DOUBLE_EQ(a->ParseValueName(KADSR::Attack, "625"), 0.5);
    EXPECT_EQ(a->GetValueName(KADSR::Attack), KFormatTimeMS(0.625));
    EXPECT_EQ(a->GetValueNameFrom01(KADSR::Release, 0.5), KFormatTimeMS(0.625));

    // Shapes run from -1 to 1, so x is stored as 2x - 1: 0.25 becomes -0.5, and the text "-50" is
    // percent and gives 0.25 again.
    a->SetValue(KADSR::DecayShape, 0.25, false);
    EXPECT_DOUBLE_EQ(adsr.values[KADSR::DecayShape], -0.5);
    EXPECT_EQ(a->GetValueName(KADSR::DecayShape), KFormatPercents(-0.5));
    EXPECT_DOUBLE_EQ(a->GetValue(KADSR::DecayShape), 0.25);
    EXPECT_DOUBLE_EQ(a->ParseValueName(KADSR::DecayShape, "-50"), 0.25);

    a->SetValue(KADSR::Sustain, 0.3, false);
    EXPECT_DOUBLE_EQ(adsr.values[KADSR::Sustain], 0.3);
    EXPECT_DOUBLE_EQ(a->ParseValueName(KADSR::Sustain, "40"), 0.4);
    EXPECT_EQ(a->GetValueNameFrom01(KADSR::Sustain, 0.3), KFormatPercents(0.3));

    // Times beyond the range and texts that do not parse stay inside 0..1.
    EXPECT_EQ(a->ParseValueName(KADSR::Attack, "90000"), 1.0);
    EXPECT_EQ(a->ParseValueName(KADSR::Attack, "-5"), 0.0);
    // Writes past the adapter to plant a value that no parameter position stands for. Reading must
    // still give the host a number within 0..1.
    adsr.values[KADSR::Hold] = -1.0;
    EXPECT_EQ(a->GetValue(KADSR::Hold), 0.0);

    // One -1 for each of the three SetValue calls. Reading, parsing and the direct write above
    // tell nobody.
    EXPECT_EQ(f.effect.changed, (std::vector<int32_t>{-1, -1, -1}));
    EXPECT_EQ(f.effect.heldWhenTold, 1);  // told under the effect's lock
    EXPECT_EQ(f.effect.lock.held, 0);
    // Three changes leave a single editor update, not three.
    EXPECT_EQ(f.plugin.GetEditorUpdateCount(), 1);
}

TEST(KSpecialParameters, ADSRReservedIsKeptInTheAdapterWithoutNotification)
{
    // Index 10 has no field in the envelope behind it, so the adapter keeps the number itself,
    // starting at 0.5. Nobody is told of a change that the object does not see.
    KADSR adsr;
    Fixture f(KSpecialParameterInfo::ADSR, &adsr);
    KAutomationAdapter* a = f.Adapter(0);
    EXPECT_EQ(a->GetValue(10), 0.5);
    a->SetValue(10, 0.125, false);
    EXPECT_EQ(a->GetValue(10), 0.125);
    EXPECT_EQ(a->GetValueName(10), KString("0.125000"));
    EXPECT_TRUE(f.effect.changed.empty());
    // Two reads, one write and one text took the lock once altogether.
    EXPECT_EQ(f.effect.lock.locks, 1);
}

TEST(KSpecialParameters, ADSRNamesAndIdentifiers)
{
    KADSR adsr;
    Fixture f(KSpecialParameterInfo::ADSR, &adsr);
    KAutomationAdapter* a = f.Adapter(0);
    // This is the index order: the five times come first, so Release stands before Sustain. Host
    // parameters are addressed by these positions, so a new order would move them.
    const char* const names[11] = {"Delay",     "Attack",       "Hold",        "Decay",         "Release", "Sustain",
                                   "Smoothing", "Attack shape", "Decay shape", "Release shape", "Reserved"};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(a->GetName(i), KString(names[i]));
    // The identifier joins the two descriptor identifiers with the parameter name. The
    // descriptor's own name, "Object", and the prefix "P" do not enter it.
    EXPECT_EQ(a->GetIdentifier(1), KString("Band - Env - Attack"));
    EXPECT_EQ(a->GetType(0), 1);
    EXPECT_EQ(a->GetDefaultValue(3), 0.5);
    EXPECT_FALSE(a->IsInterpolated(0));
    EXPECT_TRUE(a->GetUnitsName(0).IsEmpty());
    EXPECT_EQ(a->prefix, KString("P"));
    EXPECT_EQ(a->order, 4);
}

// Zero delay and hold add no points, and a sustain of 1 needs no point for the end of the decay,
// as the level does not change. Times are multiplied by timeScale, and so is the fixed sustain
// stretch of 0.05: 0.2 + 0.4 + 0.1 puts the start of the release at 0.7.
TEST(KADSR, EnvelopeWithoutDelayHoldOrSustainStep)
{
    KADSR adsr;
    adsr.timeScale = 2.0;
    adsr.values[KADSR::Attack] = 0.1;
    adsr.values[KADSR::Decay] = 0.2;
    adsr.values[KADSR::Release] = 0.5;
    adsr.values[KADSR::Sustain] = 1.0;
    adsr.BuildEnvelope();
    const double t1 = 0.2, t4 = 0.2 + 0.4 + 0.1, t5 = t4 + 1.0;
    ASSERT_EQ(adsr.envelope.Count(), 4);
    const double xs[4] = {0, t1, t4, t5};
    const double ys[4] = {0, 1, 1, 0};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(adsr.envelope.Point(i).x, xs[i], 1e-12) << i;
        EXPECT_EQ(adsr.envelope.Point(i).y, ys[i]) << i;
    }
    EXPECT_EQ(adsr.envelope.xMin, 0.0);
    EXPECT_NEAR(adsr.envelope.xMax, t5, 1e-12);
}

TEST(KADSR, FullEnvelopePoints)
{
    KADSR adsr;
    adsr.values[KADSR::Delay] = 0.1;
    adsr.values[KADSR::Attack] = 0.2;
    adsr.values[KADSR::Hold] = 0.3;
    adsr.values[KADSR::Decay] = 0.4;
    adsr.values[KADSR::Release] = 0.5;
    adsr.values[KADSR::Sustain] = 0.6;
    adsr.values[KADSR::Smoothing] = 0.7;
    adsr.values[KADSR::AttackShape] = 0.25;
    adsr.values[KADSR::DecayShape] = -0.5;
    adsr.values[KADSR::ReleaseShape] = 0.75;
    adsr.BuildEnvelope();
    struct P
    {
        double x, y, c, s1, s2;
    };
    // The columns are x, y, curvature and the two smoothing values. Each x adds the next time,
    // with 0.05 of sustain between 1.0 and 1.05. Curvature sits on the point where its segment
    // begins, and the attack shape enters with its sign turned: 0.25 becomes -0.25. Smoothing ends
    // with the decay, so the point at 1.0 has it on its left side only.
    const P expected[7] = {{0, 0, -0.25, 0, 0},      {0.1, 0, -0.25, 0.7, 0.7}, {0.3, 1, -0.5, 0.7, 0.7},
                           {0.6, 1, -0.5, 0.7, 0.7}, {1.0, 0.6, 0, 0.7, 0},     {1.05, 0.6, 0.75, 0, 0},
                           {1.55, 0, 0, 0, 0}};
    ASSERT_EQ(adsr.envelope.Count(), 7);
    for (int i = 0; i < 7; ++i)
    {
        const KEnvelopePoint& p = adsr.envelope.Point(i);
        EXPECT_NEAR(p.x, expected[i].x, 1e-12) << i;
        EXPECT_EQ(p.y, expected[i].y) << i;
        EXPECT_EQ(p.c, expected[i].c) << i;
        EXPECT_EQ(p.smoothX1, expected[i].s1) << i;
        EXPECT_EQ(p.smoothX2, expected[i].s2) << i;
    }
    // Rebuilding replaces the points.
    adsr.BuildEnvelope();
    EXPECT_EQ(adsr.envelope.Count(), 7);
}

TEST(KADSR, CustomCurves)
{
    KADSR adsr;
    adsr.customCurves = true;
    adsr.values[KADSR::Attack] = 2.0;
    adsr.values[KADSR::Release] = 1.0;
    // The attack curve is stretched to the attack time, so it ends at x 2, y 0.8. After the 0.05
    // of sustain the release curve follows, scaled by 0.8 / 0.5 = 1.6 so that it starts at the
    // level where the attack ended.
    adsr.attackCurve.AddPoint(0.0, 0.0);
    adsr.attackCurve.AddPoint(1.0, 0.8);
    adsr.releaseCurve.AddPoint(0.0, 0.5);
    adsr.releaseCurve.AddPoint(1.0, 0.0);
    adsr.BuildEnvelope();
    ASSERT_EQ(adsr.envelope.Count(), 4);
    EXPECT_EQ(adsr.envelope.Point(1).x, 2.0);
    EXPECT_EQ(adsr.envelope.Point(1).y, 0.8);
    EXPECT_NEAR(adsr.envelope.Point(2).x, 2.05, 1e-12);
    EXPECT_NEAR(adsr.envelope.Point(2).y, 0.8, 1e-12);  // 0.5 scaled to meet the attack's end
    EXPECT_NEAR(adsr.envelope.Point(3).x, 3.05, 1e-12);
    EXPECT_NEAR(adsr.envelope.xMax, 3.05, 1e-12);
    EXPECT_EQ(adsr.releaseCurve.Point(0).y, 0.5);  // the stored curves stay

    KADSR empty;
    empty.customCurves = true;
    empty.releaseCurve.AddPoint(0.0, 0.5);
    empty.BuildEnvelope();  // no attack curve: nothing to scale by, no crash
    EXPECT_EQ(empty.envelope.Count(), 1);
}

// Delay and the reserved parameter are neither drawn nor changed. Squaring a draw favours small
// values, so short times are more likely than long ones.
TEST(KSpecialParameters, ADSRRandomizeDrawsInOrder)
{
    KADSR adsr;
    adsr.values[KADSR::Delay] = 0.33;
    Fixture f(KSpecialParameterInfo::ADSR, &adsr);
    KSharedRandom::SetState(2024);
    f.Adapter(0)->Randomize(0.1);
    uint32_t x = 2024;
    double u[6];
    for (double& d : u)
        d = U(x = Next(x));
    EXPECT_DOUBLE_EQ(adsr.values[KADSR::Attack], 0.1 * u[0] * u[0]);
    EXPECT_DOUBLE_EQ(adsr.values[KADSR::Hold], 0.01 * u[1] * u[1]);
    EXPECT_DOUBLE_EQ(adsr.values[KADSR::Decay], 0.1 * u[2] * u[2]);
    EXPECT_DOUBLE_EQ(adsr.values[KADSR::Release], 10 * u[3] * u[3]);
    EXPECT_DOUBLE_EQ(adsr.values[KADSR::Sustain], u[4]);
    EXPECT_DOUBLE_EQ(adsr.values[KADSR::Smoothing], u[5] * u[5]);
    // Each shape takes two draws, first the size and then the sign. Leaving one out would shift
    // all the values after it.
    for (int s = KADSR::AttackShape; s <= KADSR::ReleaseShape; ++s)
    {
        const double v = U(x = Next(x));
        x = Next(x);
        // The sign comes from bit 16, the lowest bit of the 15 that U uses.
        const double sign = ((x >> 16) & 1u) ? -1.0 : 1.0;
        EXPECT_DOUBLE_EQ(adsr.values[s], sign * v * v);
    }
    EXPECT_EQ(adsr.values[KADSR::Delay], 0.33);
    EXPECT_EQ(f.Adapter(0)->GetValue(10), 0.5);
    EXPECT_EQ(f.effect.changed, std::vector<int32_t>{-1});
    EXPECT_GT(adsr.envelope.Count(), 0);
}

// ---------------------------------------------------------------- envelopes

namespace
{
void ThreePoints(KEnvelope& e)
{
    e.xMin = 0;
    e.xMax = 10;
    e.yMin = -1;
    e.yMax = 1;
    // The flags are set to 0 after adding so that no point is locked; tests that need a lock set
    // it themselves.
    e.AddPoint(1, 0).flags = 0;
    e.AddPoint(5, 0.5).flags = 0;
    e.AddPoint(8, -0.5).flags = 0;
}
}  // namespace

TEST(KSpecialParameters, EnvelopePointMappings)
{
    KEnvelope envelope;
    ThreePoints(envelope);
    Fixture f(KSpecialParameterInfo::Envelope, &envelope);
    KAutomationAdapter* a = f.Adapter(0);
    // Five points with four fields each, whether the envelope has that many points or not. The
    // index is 4 * point + field, in the order X, Y, curvature, smoothness, so 6 is the curvature
    // of the second point.
    ASSERT_EQ(a->count, 20);
    EXPECT_EQ(a->GetName(0), KString("Point 1 X"));
    EXPECT_EQ(a->GetName(6), KString("Point 2 curvature"));
    EXPECT_EQ(a->GetName(19), KString("Point 5 smoothness"));
    EXPECT_EQ(a->GetIdentifier(5), KString("Band - Env - Point 2 Y"));
    EXPECT_TRUE(a->IsInterpolated(3));

    EXPECT_DOUBLE_EQ(a->GetValue(4), 0.5);   // X 5 of 0..10
    EXPECT_DOUBLE_EQ(a->GetValue(5), 0.75);  // Y 0.5 of -1..1
    // Y follows the envelope's own range: 0.25 of -1..1 is -0.5. Curvature has a fixed range of
    // -1..1, so 0.75 gives 0.5.
    a->SetValue(5, 0.25, false);
    EXPECT_DOUBLE_EQ(envelope.Point(1).y, -0.5);
    a->SetValue(6, 0.75, false);
    EXPECT_DOUBLE_EQ(envelope.Point(1).c, 0.5);
    EXPECT_DOUBLE_EQ(a->GetValue(6), 0.75);
    EXPECT_EQ(a->GetValueName(6), KFormatPercents(0.5));
    EXPECT_DOUBLE_EQ(a->ParseValueName(6, "50"), 0.75);
    a->SetValue(7, 0.3, false);
    // One parameter sets both smoothing values, so the two sides cannot be set apart from the
    // host.
    EXPECT_EQ(envelope.Point(1).smoothX1, 0.3);
    EXPECT_EQ(envelope.Point(1).smoothX2, 0.3);
    EXPECT_EQ(a->GetValueName(4), KFormatPercents(0.5));
    EXPECT_EQ(a->GetValueNameFrom01(4, 0.2), KFormatPercents(0.2));
    EXPECT_DOUBLE_EQ(a->ParseValueName(4, "20"), 0.2);
}

TEST(KSpecialParameters, EnvelopeXStaysBetweenItsNeighbours)
{
    KEnvelope envelope;
    ThreePoints(envelope);
    Fixture f(KSpecialParameterInfo::Envelope, &envelope);
    KAutomationAdapter* a = f.Adapter(0);
    // 0.95 would be x 9.5, past the neighbour at 8. The point stops 1e-10 short of it, so the x
    // values stay strictly rising and the points keep their order.
    a->SetValue(4, 0.95, false);  // beyond the right neighbour at 8
    EXPECT_DOUBLE_EQ(envelope.Point(1).x, 8 - 1e-10);
    a->SetValue(4, 0.0, false);  // before the left neighbour at 1
    EXPECT_DOUBLE_EQ(envelope.Point(1).x, 1 + 1e-10);
    a->SetValue(8, 1.0, false);  // the last point has no upper limit but the range
    EXPECT_DOUBLE_EQ(envelope.Point(2).x, 10);
    a->SetValue(0, 0.0, false);  // the first point has no lower neighbour
    EXPECT_DOUBLE_EQ(envelope.Point(0).x, 0);
}

TEST(KSpecialParameters, EnvelopeLocksAndMissingPoints)
{
    KEnvelope envelope;
    ThreePoints(envelope);
    Fixture f(KSpecialParameterInfo::Envelope, &envelope);
    KAutomationAdapter* a = f.Adapter(0);
    // The full lock stops all four fields, while the single bits below stop only X (0x01) or only
    // Y (0x02).
    envelope.Point(0).flags = KEnvelopePoint::FlagLocked;
    for (int field = 0; field < 4; ++field)
        a->SetValue(field, 0.9, false);
    EXPECT_EQ(envelope.Point(0).x, 1);
    EXPECT_EQ(envelope.Point(0).y, 0);
    EXPECT_EQ(envelope.Point(0).c, 0);
    EXPECT_EQ(envelope.Point(0).smoothX1, 0);

    envelope.Point(1).flags = 0x01;  // x locked only
    a->SetValue(4, 0.6, false);
    a->SetValue(5, 1.0, false);
    EXPECT_EQ(envelope.Point(1).x, 5);
    EXPECT_EQ(envelope.Point(1).y, 1);
    envelope.Point(2).flags = 0x02;  // y locked only
    a->SetValue(9, 0.0, false);
    EXPECT_EQ(envelope.Point(2).y, -0.5);
    // Of the seven writes so far only the Y of the second point got through. A refused write must
    // not tell the effect.
    EXPECT_EQ(f.effect.changed.size(), 1u);

    // Points 4 and 5 do not exist: 0, empty texts, no change, nobody told.
    for (int i = 12; i < 20; ++i)
    {
        EXPECT_EQ(a->GetValue(i), 0.0);
        EXPECT_TRUE(a->GetValueName(i).IsEmpty());
        EXPECT_TRUE(a->GetValueNameFrom01(i, 0.5).IsEmpty());
        // Writing to a missing point must not create it, as the count of 3 below confirms.
        a->SetValue(i, 0.5, false);
    }
    EXPECT_EQ(envelope.Count(), 3);
    EXPECT_EQ(f.effect.changed.size(), 1u);
}

TEST(KSpecialParameters, EnvelopeGraphWorksOnItsEnvelopeAndBindsOnce)
{
    struct Graph : KEnvelopeGraphBase
    {
        void Recompute() override { ++recomputes; }
        int recomputes = 0;
    };
    Graph graph;
    ThreePoints(*graph.envelope);
    Fixture f(KSpecialParameterInfo::EnvelopeGraph, &graph);
    KAutomationAdapter* a = f.Adapter(0);
    // X 0.7 of 0..10 moves the point to 7. Only a move along X makes the graph recompute; a new Y
    // does not.
    a->SetValue(4, 0.7, false);
    EXPECT_DOUBLE_EQ(graph.envelope->Point(1).x, 7);
    EXPECT_EQ(graph.recomputes, 1);
    a->SetValue(5, 0.7, false);  // y: no recompute
    EXPECT_EQ(graph.recomputes, 1);

    // Attaching twice must subscribe to OnChange once only. With two subscriptions the event would
    // send 40 values instead of 20. Missing points are sent too, since 20 covers all five.
    a->AttachEditor();
    a->AttachEditor();  // again after a rebuild
    graph.OnChange.Fire(KOnNotifyParams());
    EXPECT_EQ(f.plugin.sent.size(), 20u);  // all values once, not twice
    EXPECT_EQ(f.plugin.sent.front().first, 0);
}

// With an empty editor slot the effect still hears of the change, but no editor update is asked
// for.
TEST(KSpecialParameters, EditorUpdateOnlyWhenTheEditorExists)
{
    KEnvelope envelope;
    ThreePoints(envelope);
    Fixture f(KSpecialParameterInfo::Envelope, &envelope, false);
    f.Adapter(0)->SetValue(1, 0.5, false);
    EXPECT_EQ(f.effect.changed.size(), 1u);
    EXPECT_EQ(f.plugin.GetEditorUpdateCount(), 0);
}

// ---------------------------------------------------------------- signal generator

TEST(KSpecialParameters, FactoryCounts)
{
    KSignalGenerator g;
    Fixture withHarmonics(KSpecialParameterInfo::SignalGeneratorWithHarmonics, &g);
    EXPECT_EQ(withHarmonics.made, 6);
    EXPECT_EQ(withHarmonics.plugin.GetAdapterCount(), 6);
    // The parts are the basic fields, 32 step values, 32 step shapes, the transformations, 7
    // levels with 7 phases, and 10 generator settings plus 64 levels and 64 phases. That makes
    // 224; without the last adapter 86 remain.
    EXPECT_EQ(withHarmonics.plugin.GetTotalParameterCount(), 4 + 32 + 32 + 4 + 14 + 138);
    Fixture plain(KSpecialParameterInfo::SignalGenerator, &g);
    EXPECT_EQ(plain.made, 5);
    EXPECT_EQ(plain.plugin.GetTotalParameterCount(), 86);

    // An unknown type or a missing object yields no adapter and no failure, and made reports 0.
    Fixture unknown(6, &g);
    EXPECT_EQ(unknown.made, 0);
    Fixture noObject(KSpecialParameterInfo::ADSR, nullptr);
    EXPECT_EQ(noObject.made, 0);
}

TEST(KSpecialParameters, ReadyAdapterIsNeverDeletedByThePlugin)
{
    // Reports its destruction through a flag outside itself, because the object could not be asked
    // once it is gone.
    struct Kept : KAutomationAdapter
    {
        ~Kept() override { *gone = true; }
        bool* gone = nullptr;
    };
    bool gone = false;
    Kept kept;
    kept.gone = &gone;
    {
        Fixture f(KSpecialParameterInfo::ReadyAdapter, &kept);
        EXPECT_EQ(f.made, 1);
        // This is what keeps the registry from deleting the adapter. It lives on the stack here,
        // so a delete would be undefined behaviour.
        EXPECT_FALSE(kept.owned);
        EXPECT_EQ(kept.identifier, KString("Band - Env"));
        EXPECT_EQ(kept.order, 4);
        EXPECT_EQ(kept.plugin, &f.plugin);
    }
    EXPECT_FALSE(gone);
}

// The further list counts only while FlagFurtherLists is set. Its adapters come after the own ones
// and are marked temporary, so they can be removed together while the ADSR adapter stays.
TEST(KSpecialParameters, FurtherSpecialDescriptorsAreTemporary)
{
    KADSR adsr;
    KSignalGenerator g;
    KSpecialParameterInfo own;
    own.type = KSpecialParameterInfo::ADSR;
    own.object = &adsr;
    KSpecialParameterInfo extra;
    extra.type = KSpecialParameterInfo::SignalGenerator;
    extra.object = &g;
    KParameterList list;
    list.specials = &own;
    list.specialCount = 1;
    list.furtherSpecials.Add(&extra);
    RecordingRegistry plugin;
    KSpecialParameterFactory::CreateAdapters(plugin, list, nullptr, "");
    EXPECT_EQ(plugin.GetAdapterCount(), 1);  // the further list is not in use yet
    list.flags = KParameterList::FlagFurtherLists;
    RecordingRegistry second;
    KSpecialParameterFactory::CreateAdapters(second, list, nullptr, "");
    ASSERT_EQ(second.GetAdapterCount(), 6);
    EXPECT_FALSE(second.GetAdapter(0)->temporary);
    for (int k = 1; k < 6; ++k)
        EXPECT_TRUE(second.GetAdapter(k)->temporary);
    second.RebuildAutomationIndex();
    // Only the 11 ADSR parameters count as visible; the 86 of the temporary signal generator are
    // left out.
    EXPECT_EQ(second.GetVisibleParameterCount(), 11);
    second.DestroyTemporaryAutomationAdapters();
    EXPECT_EQ(second.GetAdapterCount(), 1);
}

TEST(KSpecialParameters, SignalGeneratorFields)
{
    // The shape texts are filled before they are compared. The IsEmpty check below is needed as
    // well, since two empty texts would also be equal.
    KFillSignalGeneratorShapeNames();
    KSignalGenerator g;
    Fixture f(KSpecialParameterInfo::SignalGenerator, &g);
    KAutomationAdapter* a = f.Adapter(0);
    a->SetValue(0, 0.5, false);
    // Shape covers 0..15, so 0.5 is 7.5, halfway between two shapes.
    EXPECT_DOUBLE_EQ(g.shape, 7.5);
    EXPECT_EQ(a->GetValueName(0), KFormatPercentPair(7.5));
    EXPECT_FALSE(a->GetValueName(0).IsEmpty());
    EXPECT_EQ(a->GetValueNameFrom01(0, 0.5), KFormatPercentPair(7.5));
    EXPECT_DOUBLE_EQ(a->ParseValueName(0, "7.5"), 0.5);
    EXPECT_TRUE(g.changed);
    EXPECT_FALSE(g.harmonicsChanged);
    a->SetValue(2, 0.3, false);
    EXPECT_EQ(g.stepSequencer, 0.3);
    EXPECT_EQ(a->GetName(3), KString("Smoothness"));
    EXPECT_EQ(a->GetIdentifier(1), KString("Band - Env - Custom morph"));
}

TEST(KSpecialParameters, SignalGeneratorFamilyMappingTable)
{
    KSignalGenerator g;
    Fixture f(KSpecialParameterInfo::SignalGeneratorWithHarmonics, &g);
    struct Case
    {
        int adapter;
        int32_t index;
        double x;
        double (*stored)(const KSignalGenerator&);
        double expected;
        const char* name;
        const char* suffix;
    };
    // Each row names an adapter by its creation order, an index in it, the value set and a small
    // reader for the field that must change. Levels and phases alternate: index 13 of adapter 4 is
    // 2 * 6 + 1, the seventh phase, and index 137 of adapter 5 is 10 + 2 * 63 + 1, the last of 64.
    // Where the object stores a float, the expected number passes through float too.
    const Case cases[] = {
        {0, 1, 0.4, [](const KSignalGenerator& s) { return s.customMorph; }, 0.4, "Custom morph", ""},
        {1, 0, 0.75, [](const KSignalGenerator& s) { return double(s.stepValues[0]); }, 0.5, "Value 1",
         "Step sequencer"},
        {1, 31, 0.0, [](const KSignalGenerator& s) { return double(s.stepValues[31]); }, -1.0, "Value 32",
         "Step sequencer"},
        {2, 5, 10.0 / 37.0, [](const KSignalGenerator& s) { return double(s.stepShapes[5]); }, 10.0, "Shape 6",
         "Step sequencer"},
        {3, 0, 0.25, [](const KSignalGenerator& s) { return s.operations.phase; }, -0.5, "Phase", "Transformations"},
        {3, 3, 1.0, [](const KSignalGenerator& s) { return s.operations.halve; }, 1.0, "Halve", "Transformations"},
        {4, 0, 0.75, [](const KSignalGenerator& s) { return s.operations.harmonicAmplitude[0]; }, 0.5, "Level 1",
         "Shape harmonics"},
        {4, 13, 0.1, [](const KSignalGenerator& s) { return s.operations.harmonicPhase[6]; }, double(0.1f), "Phase 7",
         "Shape harmonics"},
        {5, 0, 0.25, [](const KSignalGenerator& s) { return s.harmonics.harmonicity; }, -0.5, "Generator - Harmonicity",
         ""},
        {5, 2, 0.25, [](const KSignalGenerator& s) { return s.harmonics.fullness; }, 0.25, "Generator - Fullness", ""},
        {5, 5, 1.0, [](const KSignalGenerator& s) { return s.harmonics.sharpen; }, 1.0, "Post-processor - Sharpen", ""},
        {5, 10, 0.3, [](const KSignalGenerator& s) { return double(s.harmonics.magnitudes[0]); }, double(0.3f),
         "Harmonics - Level 1", ""},
        {5, 137, 0.6, [](const KSignalGenerator& s) { return double(s.harmonics.phases[63]); }, double(0.6f),
         "Harmonics - Phase 64", ""},
    };
    for (const Case& c : cases)
    {
        KAutomationAdapter* a = f.Adapter(c.adapter);
        a->SetValue(c.index, c.x, false);
        EXPECT_NEAR(c.stored(g), c.expected, 1e-12) << c.name;
        // The tolerance is wider than above because some fields are stored as float, so reading
        // back returns the nearest float and not x itself.
        EXPECT_NEAR(a->GetValue(c.index), c.x, 1e-7) << c.name;
        EXPECT_EQ(a->GetName(c.index), KString(c.name));
        EXPECT_EQ(a->GetValueNameFrom01(c.index, c.x), a->GetValueName(c.index)) << c.name;
        KString id = KJoinNames("Band - Env", c.name);
        // An empty suffix is skipped, so that identifiers without one are compared without a
        // joined empty part.
        if (*c.suffix)
            id = KJoinNames(id, c.suffix);
        EXPECT_EQ(a->GetIdentifier(c.index), id);
        EXPECT_TRUE(a->IsInterpolated(c.index));
    }
    EXPECT_EQ(f.Adapter(1)->ParseValueName(0, "50"), 0.75);
    EXPECT_EQ(f.Adapter(4)->ParseValueName(1, "25"), 0.25);
}

// Index 9, the last generator setting, raises harmonicsChanged, while a directly set level clears
// it. A transformation clears it too; the flag is raised by hand before that call so that clearing
// differs from leaving it alone.
TEST(KSpecialParameters, HarmonicsFlags)
{
    KSignalGenerator g;
    Fixture f(KSpecialParameterInfo::SignalGeneratorWithHarmonics, &g);
    KAutomationAdapter* h = f.Adapter(5);
    h->SetValue(9, 0.5, false);
    EXPECT_TRUE(g.changed);
    EXPECT_TRUE(g.harmonicsChanged);
    h->SetValue(10, 0.5, false);
    EXPECT_FALSE(g.harmonicsChanged);
    g.harmonicsChanged = true;
    f.Adapter(3)->SetValue(0, 0.5, false);
    EXPECT_FALSE(g.harmonicsChanged);
}

TEST(KSpecialParameters, StepTypesNeverReadPastTheNames)
{
    KSignalGenerator g;
    Fixture f(KSpecialParameterInfo::SignalGenerator, &g);
    KAutomationAdapter* t = f.Adapter(2);
    // Step shapes are whole numbers from 0 to 37, so 1.0 stores 37.
    t->SetValue(0, 1.0, false);
    EXPECT_EQ(g.stepShapes[0], 37);
    EXPECT_DOUBLE_EQ(t->GetValue(0), 1.0);
    EXPECT_EQ(t->GetValueName(0), KString("Wobble 4 mirror"));
    EXPECT_EQ(t->GetValueNameFrom01(0, 1.0), KString("Wobble 4 mirror"));
    // The field can hold any byte, whatever the adapter would allow. Text and value both stop at
    // the top entry, so the lookup does not run past the names and the host does not get more than
    // 1.
    g.stepShapes[1] = 250;  // a byte past the names
    EXPECT_EQ(t->GetValueName(1), KString("Wobble 4 mirror"));
    EXPECT_EQ(t->GetValue(1), 1.0);
    t->SetValue(2, 0.5, false);
    EXPECT_EQ(g.stepShapes[2], 19);  // 18.5 rounds up
    EXPECT_EQ(t->GetValueName(2), KString("Sine saw"));
    EXPECT_DOUBLE_EQ(t->ParseValueName(0, "37"), 1.0);
    EXPECT_DOUBLE_EQ(t->ParseValueName(0, "100"), 1.0);
    EXPECT_DOUBLE_EQ(t->ParseValueName(0, "-3"), 0.0);
    EXPECT_DOUBLE_EQ(t->ParseValueName(0, "11"), 11.0 / 37.0);

    // Some texts occur twice: 21 and 25 both read "Wobble 1". A name therefore does not identify
    // its index.
    const char* const spots[][2] = {{"0", "Default"},          {"13", "Step left smooth"}, {"20", "Sine saw down"},
                                    {"21", "Wobble 1"},        {"25", "Wobble 1"},         {"28", "Wobble 4"},
                                    {"29", "Wobble 1 mirror"}, {"36", "Wobble 4 mirror"}};
    for (const auto& s : spots)
        EXPECT_EQ(KSignalGenerator::StepShapeName(static_cast<int>(KStringUtils::TextToInt64(s[0]))), KString(s[1]));
}

TEST(KSpecialParameters, SignalGeneratorRandomizeKeepsStepSequencerInRange)
{
    KSignalGenerator g;
    Fixture f(KSpecialParameterInfo::SignalGenerator, &g);
    // A seed whose fourth draw would push the amount past 1.
    uint32_t seed = 1;
    // Looks for a seed that really tests the limit. With 0.95 as the start and 2 * 0.9 * 0.25 =
    // 0.45 as the span, the fourth draw has to exceed about 0.611, which happens often enough that
    // the search ends soon.
    for (;; ++seed)
    {
        uint32_t x = seed;
        for (int i = 0; i < 4; ++i)
            x = Next(x);
        if (0.95 + (U(x) - 0.5) * 2 * 0.9 * 0.25 > 1.0)
            break;
    }
    g.shape = 3;
    g.stepSequencer = 0.95;
    KSharedRandom::SetState(seed);
    f.Adapter(0)->Randomize(0.9);
    uint32_t x = seed;
    const double u1 = U(x = Next(x));
    // The second draw has no visible result here but must still be taken, or the third and fourth
    // would shift.
    x = Next(x);
    const double u3 = U(x = Next(x));
    // Shape 3 of 15 is 0.2 on the host scale. The draw moves it by up to 0.9 either way, and the
    // result is limited to 0..1 before it is scaled back.
    EXPECT_DOUBLE_EQ(g.shape, 15 * std::clamp(0.2 + (u1 - 0.5) * 1.8, 0.0, 1.0));
    EXPECT_DOUBLE_EQ(g.customMorph, u3);
    EXPECT_EQ(g.stepSequencer, 1.0);
    EXPECT_LE(f.Adapter(0)->GetValue(2), 1.0);

    KSharedRandom::SetState(seed);
    f.Adapter(0)->Randomize(1.0);
    x = seed;
    for (int i = 0; i < 4; ++i)
        x = Next(x);
    // At the full amount the old value no longer counts. The 20th power keeps most results near 0:
    // a draw of 0.5 gives about 0.000001.
    EXPECT_DOUBLE_EQ(g.stepSequencer, std::pow(U(x), 20.0));
    EXPECT_EQ(f.effect.changed.size(), 2u);
}

TEST(KSpecialParameters, EditorEventsSendTheRightHostIndices)
{
    KSignalGenerator g;
    Fixture f(KSpecialParameterInfo::SignalGeneratorWithHarmonics, &g);
    // The event handlers belong to the concrete adapter classes, so the base pointers are cast
    // back. A wrong creation order would give null here and stop the test at the ASSERT.
    auto* steps = dynamic_cast<ParameterSignalGeneratorStepSequencer*>(f.Adapter(1));
    auto* types = dynamic_cast<ParameterSignalGeneratorStepSequencerTypes*>(f.Adapter(2));
    auto* transformations = dynamic_cast<ParameterSignalGeneratorTransformations*>(f.Adapter(3));
    auto* shape = dynamic_cast<ParameterSignalGeneratorShapeHarmonics*>(f.Adapter(4));
    auto* harmonics = dynamic_cast<ParameterSignalGeneratorHarmonics*>(f.Adapter(5));
    ASSERT_TRUE(steps && types && transformations && shape && harmonics);

    steps->OnStepChanged(3);
    steps->OnStepChanged(32);  // outside: ignored
    ASSERT_EQ(f.plugin.sent.size(), 1u);
    // The adapters begin at host indices 0, 4, 36, 68, 72 and 86, so step 3 is 4 + 3.
    EXPECT_EQ(f.plugin.sent[0].first, 4 + 3);

    f.plugin.sent.clear();
    g.stepShapes[0] = 37;
    types->OnStepShapeChanged(0);
    ASSERT_EQ(f.plugin.sent.size(), 2u);
    EXPECT_EQ(f.plugin.sent[0].first, 36);
    // A shape change sends two values, the first lower by 1e-10 and then the exact one, so the
    // final value the host receives is the true one.
    EXPECT_DOUBLE_EQ(f.plugin.sent[0].second, 1.0 - 1e-10);
    EXPECT_EQ(f.plugin.sent[1].second, 1.0);

    f.plugin.sent.clear();
    transformations->OnPhaseChanged();
    shape->OnLevelChanged(6);
    shape->OnPhaseChanged(6);
    shape->OnPhaseChanged(7);  // outside
    harmonics->OnLevelChanged(63);
    harmonics->OnPhaseChanged(0);
    harmonics->OnPhaseChanged(64);  // outside
    // Level 6 of the shape harmonics is 72 + 2 * 6 and its phase comes right after it. In the last
    // adapter ten settings come first, so level 63 is 86 + 10 + 126. The two calls outside the
    // range send nothing.
    const int32_t expected[] = {68, 72 + 12, 72 + 13, 86 + 10 + 126, 86 + 11};
    ASSERT_EQ(f.plugin.sent.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(f.plugin.sent[static_cast<size_t>(i)].first, expected[i]);

    f.plugin.sent.clear();
    harmonics->OnGeneratorChanged();
    EXPECT_EQ(f.plugin.sent.size(), 10u);
    f.plugin.sent.clear();
    transformations->OnTransformationsChanged();
    EXPECT_EQ(f.plugin.sent.size(), 4u);
}

TEST(KSpecialParameters, RandomizeOfTheOtherFamilyMembers)
{
    KSignalGenerator g;
    g.stepValues[0] = 0.25;
    g.operations.skew = -0.5;
    Fixture f(KSpecialParameterInfo::SignalGeneratorWithHarmonics, &g);
    KSharedRandom::SetState(55);
    // Adapters 1 to 4 ignore the request and leave the random state as it is, so randomizing them
    // does not change what a later draw gives.
    for (int k = 1; k <= 4; ++k)
        f.Adapter(k)->Randomize(1.0);
    EXPECT_EQ(KSharedRandom::GetState(), 55u);  // nothing drawn
    EXPECT_EQ(g.stepValues[0], 0.25);
    EXPECT_EQ(g.operations.skew, -0.5);
    EXPECT_EQ(f.effect.changed, std::vector<int32_t>{-1});  // only the transformations tell
}

TEST(KSignalGenerator, ResetValues)
{
    KSignalGenerator g;
    EXPECT_EQ(g.mode, 0);
    EXPECT_EQ(g.stepBaseLowest, 1);
    EXPECT_EQ(g.hasCustomSample, 0);
    EXPECT_EQ(g.harmonics.count, 32);
    EXPECT_EQ(g.harmonics.magnitudes[0], 1.0f);
    EXPECT_EQ(g.harmonics.magnitudes[1], 0.0f);
    EXPECT_EQ(g.harmonics.phases[0], 0.0f);
    // GeneratorValue numbers the ten settings in the same order as the first ten parameters of the
    // harmonics adapter, beginning with harmonicity.
    const double values[10] = {0.5, -0.5, 0.5, 0.75, 1.0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(g.harmonics.GeneratorValue(i), values[i]) << i;
    EXPECT_EQ(g.harmonics.samplePosition, 0.2);
    KSignalGenerator h;
    EXPECT_NE(g.harmonics.seed, h.harmonics.seed);  // each draws its own seed
}

// Reading a parameter and writing it back must not move it, however often this happens. Step
// shapes show the danger: 0.37 is stored as 14, and 14 / 37 * 37 may come out slightly below 14,
// so cutting off instead of rounding could lose a step on each trip.
TEST(KSpecialParameters, EveryHostParameterRoundTripsWithoutDrift)
{
    KSignalGenerator g;
    KADSR adsr;
    KEnvelope envelope;
    ThreePoints(envelope);
    Fixture generator(KSpecialParameterInfo::SignalGeneratorWithHarmonics, &g);
    Fixture adsrFixture(KSpecialParameterInfo::ADSR, &adsr);
    Fixture envelopeFixture(KSpecialParameterInfo::Envelope, &envelope);
    for (Fixture* f : {&generator, &adsrFixture, &envelopeFixture})
        for (int32_t host = 0; host < f->plugin.GetTotalParameterCount(); ++host)
        {
            if (f == &envelopeFixture && host >= 12)
                break;  // points 4 and 5 do not exist
            for (double x : {0.0, 0.37, 1.0})
            {
                f->plugin.SetParameter(host, x, false);
                // The comparison starts from the first value read back and not from x, because
                // step shapes are rounded and an envelope X is held between its neighbours.
                const double first = f->plugin.GetParameter(host);
                ASSERT_GE(first, 0.0);
                ASSERT_LE(first, 1.0);
                for (int trip = 0; trip < 1000; ++trip)
                    f->plugin.SetParameter(host, f->plugin.GetParameter(host), false);
                EXPECT_NEAR(f->plugin.GetParameter(host), first, 1e-9)
                    << f->info.type << " host " << host << " x " << x;
            }
        }
}
