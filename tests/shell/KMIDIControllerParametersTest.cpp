/*
 * Checks that the values of both MIDI mapping tables appear as host parameters and that a host
 * write reaches the live records. A small plug-in registers one gain first and the tables after
 * it, so gain is index 0, controller rows fill 1 to 160 and note rows 161 to 256. One test pins
 * that numbering through names and IDs; the other writes by index, then sends a controller message
 * to see the mapping change.
 */
#include <gtest/gtest.h>

#include "plugin/KAudioPlugin.h"
#include "plugin/KParameter.h"
#include "shell/KMIDIControllerParameters.h"
#include "shell/KMIDIControllers.h"

namespace
{
class ParameterPlugin : public KAudioPlugin
{
public:
    ParameterPlugin() : tables(*this)
    {
        gain.InitFloat(KString("Gain"), KString("Gain"), KString(), 0.0, 1.0, 0.5);
        KParameterFactory::CreateCustomParameter(*this, gain, KString(), 0);
        // Creation order fixes the host indices: with the tables created before gain, the indices
        // computed in the tests would be off.
        KMIDIControllerParameters::Create(*this, tables);
        RebuildAutomationIndex();
    }
    KParameterInfo gain;
    KMIDIControllers tables;
};
}  // namespace

TEST(KMIDIControllerParameters, EveryRecordValueBecomesANamedHostParameterInOrder)
{
    ParameterPlugin plugin;
    ASSERT_EQ(plugin.GetTotalParameterCount(), 1 + KMIDIControllerParameters::TotalCount);
    // 32 controller rows of five values and 32 note rows of three: 160 + 96 = 256.
    EXPECT_EQ(KMIDIControllerParameters::TotalCount, 256);
    struct Case
    {
        int index;
        const char* name;
    } cases[] = {
        {1, "Controller 1 Enabled"},         {2, "Controller 1 Value"},
        {3, "Controller 1 MaxValue"},        {4, "Controller 1 Range"},
        {5, "Controller 1 Invert"},          {6, "Controller 2 Enabled"},
        {160, "Controller 32 Invert"},       {161, "Note controller 1 Enabled"},
        {163, "Note controller 1 MaxValue"}, {256, "Note controller 32 MaxValue"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plugin.GetParameterName(c.index).ToUTF8(), c.name) << c.index;
    EXPECT_EQ(plugin.tables.controllers[2].Enabled.name.ToUTF8(), "Controller 3 Enabled")
        << "the descriptor carries the prefixed name";
    auto* p = dynamic_cast<ParameterBaseCustom*>(plugin.tables.controllers[0].Enabled.customParameter);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->order, KMIDIControllerParameters::FlagWord);
    EXPECT_EQ(p->prefix.ToUTF8(), "MIDI controllers - ");
    EXPECT_EQ(plugin.GetParameterID(1).ToUTF8(), "MIDI controllers - Controller 1 Enabled");
    EXPECT_EQ(plugin.GetParameterID(256).ToUTF8(), "MIDI note controllers - Note controller 32 MaxValue");
}

TEST(KMIDIControllerParameters, AHostChangeWritesTheRecordAndChangesTheMapping)
{
    ParameterPlugin plugin;
    // "Controller 3 Enabled" and "Controller 3 MaxValue".
    const int enabled = 1 + 2 * 5;
    const int maxValue = 1 + 2 * 5 + 2;
    plugin.SetParameter(enabled, 1.0, false);
    EXPECT_TRUE(plugin.tables.controllers[2].IsEnabled());
    plugin.SetParameter(maxValue, 0.4, false);
    EXPECT_DOUBLE_EQ(plugin.tables.controllers[2].MaxValue.floatValue.current, 0.4);
    plugin.tables.controllersEnabled = true;
    plugin.tables.controllers[2].controller = 1;
    // Row 2 sweeps from Value, still 0.0, to MaxValue, now 0.4, so full input lands on 0.4.
    plugin.tables.OnController(0, 1, 1.0);
    EXPECT_DOUBLE_EQ(plugin.gain.floatValue.current, 0.4);
    plugin.SetParameter(enabled, 0.49, false);
    EXPECT_FALSE(plugin.tables.controllers[2].IsEnabled()) << "a boolean is set from 0.5";
    plugin.tables.noteControllers[0].Value.floatValue.current = 0.3;
    // Skips gain and the 160 controller values, then Enabled of the first note row, to reach its
    // Value.
    EXPECT_DOUBLE_EQ(plugin.GetParameter(1 + 160 + 1), 0.3) << "the host reads the record back";
}
