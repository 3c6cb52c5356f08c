// The special parameters end to end, through the test host on a plug-in of the tests' own (its
// effect declares an ADSR, an envelope and a signal generator as special descriptors; its editor
// shows an editor for each): a click on one bar of the generator's step sequencer window reaches
// the host as one gesture of that step's parameter and nothing else; a host change made on the
// host's own thread only posts, the editors refresh and repaint on the user-interface thread; the
// ADSR's evaluator follows every change; an envelope edit sends all its values. The editor runs on
// a parent in memory without a display, so the program also runs under ThreadSanitizer.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dsp/KADSR.h"
#include "integration/objectparameters/KObjectParametersHostFixture.h"

using KObjectParametersTests::Describe;
using KObjectParametersTests::Resolve;
using KTestHost::EditEvent;
using KTestHost::EditorOutcome;

namespace
{

// The module's probes, looked up in the library the host loaded.
struct Probes
{
    int32_t (*openStepSequencer)() = nullptr;
    int32_t (*stepCount)() = nullptr;
    int32_t (*clickStep)(int32_t, double) = nullptr;
    double (*stepValue)(int32_t) = nullptr;
    int32_t (*editEnvelope)(double) = nullptr;
    double (*evaluateADSR)(double) = nullptr;
    double (*adsrTime)(int32_t) = nullptr;
    double (*adsrValue)(int32_t) = nullptr;
    int32_t (*count)(int32_t, int32_t) = nullptr;
    void (*resetCounts)() = nullptr;
};

// The module's watched items.
enum Watched : int32_t
{
    GeneratorActualise = 0,
    ADSRPaint = 1,
    GraphPaint = 2,
};

class SpecialParameters : public KObjectParametersTests::HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        if (HasFatalFailure())
            return;
        Resolve(library, "KSpecialsTestOpenStepSequencer", probes.openStepSequencer);
        Resolve(library, "KSpecialsTestStepCount", probes.stepCount);
        Resolve(library, "KSpecialsTestClickStep", probes.clickStep);
        Resolve(library, "KSpecialsTestStepValue", probes.stepValue);
        Resolve(library, "KSpecialsTestEditEnvelope", probes.editEnvelope);
        Resolve(library, "KSpecialsTestEvaluateADSR", probes.evaluateADSR);
        Resolve(library, "KSpecialsTestADSRTime", probes.adsrTime);
        Resolve(library, "KSpecialsTestADSRValue", probes.adsrValue);
        Resolve(library, "KSpecialsTestCount", probes.count);
        Resolve(library, "KSpecialsTestResetCounts", probes.resetCounts);
        parameters = host->parameters();
    }

    // The host parameters of one object: those whose names (cut to the interface's 24
    // characters) begin with "Specials - " and the object's name, which come one after another.
    // Its first id and count.
    std::pair<uint32_t, uint32_t> Block(const std::string& object) const
    {
        const std::string prefix = "Specials - " + object + " - ";
        uint32_t first = 0, count = 0;
        for (const auto& p : parameters)
            if (p.name.compare(0, prefix.size(), prefix) == 0)
            {
                if (count == 0)
                    first = p.id;
                else if (p.id != first + count)
                    break;
                ++count;
            }
        return {first, count};
    }
    // The host id of field i of the object's adapters, in the factory's order.
    uint32_t Id(const std::string& object, uint32_t i) const
    {
        const auto block = Block(object);
        EXPECT_LT(i, block.second) << object;
        return block.first + i;
    }
    uint32_t ADSR(int32_t value) const { return Id("ADSR", uint32_t(value)); }
    uint32_t Envelope(int point, int field) const { return Id("Envelope", uint32_t(4 * (point - 1) + field)); }
    // The generator's fields: its four values, then 32 step values, 32 step shapes, the four
    // transformations and the fourteen shape-harmonic values.
    uint32_t Generator(uint32_t i) const { return Id("Generator", i); }
    uint32_t Step(int32_t step) const { return Generator(4 + uint32_t(step)); }

    Probes probes;
    std::vector<KTestHost::ParameterDescription> parameters;
};

}  // namespace

TEST_F(SpecialParameters, TheEffectsObjectsBecomeTheirAdapters)
{
    // ADSR 11, envelope 20, the generator's five adapters 4 + 32 + 32 + 4 + 14, one after another.
    const auto adsr = Block("ADSR");
    const auto envelope = Block("Envelope");
    const auto generator = Block("Generator");
    EXPECT_EQ(adsr.second, 11u);
    EXPECT_EQ(envelope.second, 20u);
    EXPECT_EQ(generator.second, 86u);
    EXPECT_EQ(envelope.first, adsr.first + adsr.second);
    EXPECT_EQ(generator.first, envelope.first + envelope.second);
    // The values the host reads are the objects' (the module's defaults).
    EXPECT_NEAR(host->getParameter(ADSR(10)), 0.5, 1e-6);
    EXPECT_NEAR(host->getParameter(Envelope(2, 1)), 0.8, 1e-6);
    EXPECT_NEAR(host->getParameter(Envelope(3, 0)), 1.0, 1e-6);
    EXPECT_EQ(host->getParameter(Envelope(5, 1)), 0.0) << "a point the envelope lacks reads 0";
}

TEST_F(SpecialParameters, AClickOnOneStepBarIsOneGestureOfThatStepOnly)
{
    OpenEditor();
    ASSERT_EQ(probes.openStepSequencer(), 1);
    host->pumpEditor(3);
    const int32_t count = probes.stepCount();
    ASSERT_GE(count, 2);

    struct Case
    {
        int32_t step;
        double level;
    };
    for (const Case& c : {Case{0, 0.75}, Case{count / 2, 0.25}, Case{count - 1, 0.9}})
    {
        SCOPED_TRACE("step " + std::to_string(c.step));
        const uint32_t id = Step(c.step);
        const size_t start = host->edits().events().size();
        ASSERT_EQ(probes.clickStep(c.step, c.level), 1);
        ASSERT_TRUE(PumpUntil([&] { return EditsSince(start).size() >= 3; })) << "the click reached no host";
        host->pumpEditor(3);
        const std::vector<EditEvent> edits = EditsSince(start);
        ASSERT_EQ(edits.size(), 3u) << Describe(edits);
        EXPECT_EQ(edits[0].kind, EditEvent::Begin);
        EXPECT_EQ(edits[1].kind, EditEvent::Perform);
        EXPECT_EQ(edits[2].kind, EditEvent::End);
        for (const EditEvent& e : edits)
            EXPECT_EQ(e.id, id) << Describe(edits);
        // The value sent is the step's as the generator holds it, and the host's value now.
        const double stored = probes.stepValue(c.step);
        EXPECT_NEAR(edits[1].value, (stored + 1.0) / 2.0, 1e-6);
        EXPECT_NEAR(host->getParameter(id), edits[1].value, 1e-6);
        // The click set the step near its height (the bars run from -1 at the bottom to 1 at the top).
        EXPECT_NEAR(stored, 2.0 * c.level - 1.0, 0.05);
        EXPECT_EQ(host->edits().outOfGesture(), 0);
        EXPECT_EQ(host->edits().openGestures(), 0u);
    }
}

TEST_F(SpecialParameters, AHostChangeOnItsThreadOnlyPostsAndTheEditorsRefreshOnTheirThread)
{
    OpenEditor();
    host->pumpEditor(3);
    const uint32_t shape = Generator(0);
    const uint32_t step3 = Step(2);
    const uint32_t sustain = ADSR(KADSR::Sustain);
    const uint32_t point2 = Envelope(2, 1);
    probes.resetCounts();
    const size_t start = host->edits().events().size();

    std::thread hostThread([&] {
        host->setParameter(shape, 0.4);
        host->setParameter(step3, 0.9);
        host->setParameter(sustain, 0.3);
        host->setParameter(point2, 0.6);
    });
    hostThread.join();
    // Nothing of the editors ran: no refresh and no paint anywhere until the host pumps.
    for (int32_t w : {GeneratorActualise, ADSRPaint, GraphPaint})
    {
        EXPECT_EQ(probes.count(w, 1), 0) << w;
        EXPECT_EQ(probes.count(w, 0), 0) << w;
    }
    // The values are in the objects at once.
    EXPECT_NEAR(probes.stepValue(2), 0.8, 1e-6);
    EXPECT_NEAR(probes.adsrValue(KADSR::Sustain), 0.3, 1e-6);

    // Pumped, the editors catch up on the user-interface thread.
    EXPECT_TRUE(PumpUntil([&] {
        return probes.count(GeneratorActualise, 1) > 0 && probes.count(ADSRPaint, 1) > 0 &&
               probes.count(GraphPaint, 1) > 0;
    })) << "actualised "
        << probes.count(GeneratorActualise, 1) << ", ADSR painted " << probes.count(ADSRPaint, 1) << ", graph painted "
        << probes.count(GraphPaint, 1);
    for (int32_t w : {GeneratorActualise, ADSRPaint, GraphPaint})
        EXPECT_EQ(probes.count(w, 0), 0) << "ran off the user-interface thread: " << w;
    // A host change is not sent back.
    EXPECT_TRUE(EditsSince(start).empty()) << Describe(EditsSince(start));
}

TEST_F(SpecialParameters, TheADSREvaluatorFollowsEveryChange)
{
    OpenEditor();
    enum Mapping
    {
        Time,     // 10 x^4 seconds
        Unit,     // x
        Bipolar,  // 2x - 1
    };
    struct Case
    {
        const char* name;
        int32_t index;
        double x;
        Mapping mapping;
    };
    const Case cases[] = {
        // In an order in which every change moves the curve of the values before it.
        {"Attack", KADSR::Attack, 0.5, Time},
        {"Sustain", KADSR::Sustain, 0.35, Unit},
        {"Release", KADSR::Release, 0.45, Time},
        {"Decay", KADSR::Decay, 0.4, Time},
        {"Hold", KADSR::Hold, 0.2, Time},
        {"Delay", KADSR::Delay, 0.3, Time},
        {"Smoothing", KADSR::Smoothing, 0.1, Unit},
        {"Attack shape", KADSR::AttackShape, 0.25, Bipolar},
        {"Decay shape", KADSR::DecayShape, 0.75, Bipolar},
        {"Release shape", KADSR::ReleaseShape, 0.6, Bipolar},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The curve before the change, on a fixed grid of 3 seconds.
        std::vector<double> before;
        for (int k = 0; k <= 600; ++k)
            before.push_back(probes.evaluateADSR(0.005 * k));
        host->setParameter(ADSR(c.index), c.x);
        // VST 2.4 carries the value as a float.
        const double x = static_cast<float>(c.x);
        const double stored = c.mapping == Time ? 10.0 * x * x * x * x : c.mapping == Unit ? x : 2.0 * x - 1.0;
        ASSERT_NEAR(probes.adsrValue(c.index), stored, 1e-12);
        // The derived times of the values now in force (time scale 1).
        const double t0 = probes.adsrValue(KADSR::Delay);
        const double t1 = t0 + probes.adsrValue(KADSR::Attack);
        const double t2 = t1 + probes.adsrValue(KADSR::Hold);
        const double t3 = t2 + probes.adsrValue(KADSR::Decay);
        const double t4 = t3 + 0.05;
        const double t5 = t4 + probes.adsrValue(KADSR::Release);
        EXPECT_NEAR(probes.adsrTime(1), t1, 1e-9);
        EXPECT_NEAR(probes.adsrTime(5), t5, 1e-9);
        // The evaluator is the one of the new envelope: the curve moved, it is silent in the delay,
        // full at the end of an unsmoothed attack with a decay after it, silent after the release, and everywhere the
        // curve a fresh ADSR of the same values gives.
        double moved = 0.0;
        for (int k = 0; k <= 600; ++k)
            moved = std::max(moved, std::fabs(probes.evaluateADSR(0.005 * k) - before[size_t(k)]));
        EXPECT_GT(moved, 1e-4) << "the evaluator still gives the old curve";
        if (t0 > 1e-3)
        {
            EXPECT_NEAR(probes.evaluateADSR(t0 * 0.5), 0.0, 1e-9);
        }
        if (t1 - t0 > 1e-3 && t3 - t2 > 1e-3 && probes.adsrValue(KADSR::Smoothing) == 0.0)
        {
            EXPECT_NEAR(probes.evaluateADSR(t1), 1.0, 1e-6);
        }
        EXPECT_NEAR(probes.evaluateADSR(t5 + 0.5), 0.0, 1e-9);
        KADSR reference;
        for (int32_t i = 0; i < KADSR::ValueCount; ++i)
            reference.values[i] = probes.adsrValue(i);
        reference.BuildEnvelope();
        for (int k = 0; k <= 40; ++k)
        {
            const double t = t5 * k / 40.0;
            EXPECT_NEAR(probes.evaluateADSR(t), reference.Evaluate(t), 1e-9) << "at " << t;
        }
    }
}

TEST_F(SpecialParameters, AnEnvelopeEditSendsAllItsValues)
{
    OpenEditor();
    std::vector<uint32_t> envelope;
    for (int point = 1; point <= 5; ++point)
        for (int field = 0; field < 4; ++field)
            envelope.push_back(Envelope(point, field));
    const size_t start = host->edits().events().size();
    ASSERT_EQ(probes.editEnvelope(0.3), 1);
    ASSERT_TRUE(PumpUntil([&] { return EditsSince(start).size() >= 3 * envelope.size(); }));
    host->pumpEditor(3);
    const std::vector<EditEvent> edits = EditsSince(start);
    ASSERT_EQ(edits.size(), 3 * envelope.size()) << Describe(edits);
    for (size_t i = 0; i < envelope.size(); ++i)
    {
        EXPECT_EQ(edits[3 * i].kind, EditEvent::Begin);
        EXPECT_EQ(edits[3 * i + 1].kind, EditEvent::Perform);
        EXPECT_EQ(edits[3 * i + 2].kind, EditEvent::End);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ(edits[3 * i + k].id, envelope[i]) << i;
    }
    // Point 2's Y as the host now has it (the y range is 0 .. 1; VST 2.4 carries floats).
    EXPECT_NEAR(edits[3 * 5 + 1].value, 0.3, 1e-6);
    EXPECT_NEAR(host->getParameter(envelope[5]), 0.3, 1e-6);
    EXPECT_EQ(host->edits().outOfGesture(), 0);
}
