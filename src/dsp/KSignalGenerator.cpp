#include "dsp/KSignalGenerator.h"

#include <iterator>

#include "dsp/KEnvelopeShapes.h"
#include "io/KStartup.h"

static_assert(KSignalGenerator::StepShapeNameCount == KEnvelopeShapes::CurveCount, "one name per step shape curve");

KSignalGenerator::KSignalGenerator() { Reset(); }

KSignalGenerator::~KSignalGenerator() = default;

void KSignalGenerator::Reset()
{
    for (double& d : state)
        d = 0.0;
    counter = 0;
    resetFlags[0] = 1;
    resetFlags[1] = 0;
    sampleSlot.count = 32;
    sampleSlot.gain = 1.0f;
    for (float& f : sampleSlot.table255)
        f = 0.0f;
    for (float& f : sampleSlot.table256)
        f = 0.0f;
    parameters[0] = 0.5;
    parameters[1] = -0.5;
    parameters[2] = 0.5;
    parameters[3] = 0.75;
    seed = KNextClockSeed();
    parameters2[0] = 1.0;
    parameters2[1] = 0.2;
    for (double& d : further)
        d = 0.0;
    furtherFlags[0] = 0;
    furtherFlags[1] = 0;
    ComputeWaveTable();
}

void KSignalGenerator::ComputeWaveTable() {}

void KSignalGenerator::RandomizeHarmonics(double) {}

void KSignalGenerator::RebuildHarmonics() {}

KString KSignalGenerator::StepShapeName(int value)
{
    if (value < 0)
        value = 0;
    if (value > StepShapeNameCount - 1)
        value = StepShapeNameCount - 1;
    return KString(KEnvelopeShapes::CurveNames[value]);
}

KString KSignalGeneratorModeName(int32_t index)
{
    static const char* const names[] = {"Normal", "Harmonics"};
    if (index < 0 || index >= static_cast<int32_t>(std::size(names)))
        return KString();
    return KString(names[index]);
}
