#include "dsp/KSignalGenerator.h"

#include "io/KStartup.h"

namespace
{
const char* const StepShapeNames[KSignalGenerator::StepShapeNameCount] = {
    "Default",         "Linear up",       "Linear down",     "Sqr up",          "Sqr down",
    "4th up",          "4th down",        "SqrRoot up",      "SqrRoot down",    "1/4th up",
    "1/4th down",      "Sine up",         "Sine down",       "Step left smooth", "Step right smooth",
    "Step left",       "Step right",      "Saw",             "Saw down",        "Sine saw",
    "Sine saw down",   "Wobble 1",        "Wobble 2",        "Wobble 3",        "Wobble 4",
    "Wobble 1",        "Wobble 2",        "Wobble 3",        "Wobble 4",        "Wobble 1 mirror",
    "Wobble 2 mirror", "Wobble 3 mirror", "Wobble 4 mirror", "Wobble 1 mirror", "Wobble 2 mirror",
    "Wobble 3 mirror", "Wobble 4 mirror",
};
}  // namespace

KSignalGenerator::KSignalGenerator()
{
    Reset();
}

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
    return KString(StepShapeNames[value]);
}
