/*
 * Exercises the path from a MIDI message to a changed plug-in parameter, and the storing, loading
 * and assigning of the rows that steer it. The fixture joins a three-parameter plug-in to the
 * mapping tables; tests set up a row, send a message and read the target's current value. The
 * plug-in is also the host of the tables, so it counts the messages offered to the preset trigger.
 * Two channel conventions meet here: messages count channels from 0, while rows count from 1 and
 * use 0 for any channel. Later tests pass the tables through an XML tree, with good, damaged and
 * absent entries, and then check the commands that claim rows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/KException.h"
#include "io/KXMLItem.h"
#include "plugin/KAudioPlugin.h"
#include "plugin/KMIDIProcessor.h"
#include "plugin/KParameter.h"
#include "shell/KMIDIControllers.h"

namespace
{
// A plug-in with three plain parameters: "Gain" (0), "Freq" (1), "Toggle" (2).
class MidiPlugin : public KAudioPlugin, public KMIDIControllerHost
{
public:
    MidiPlugin()
    {
        gain.InitFloat(KString("Gain"), KString("Gain"), KString(), 0.0, 1.0, 0.5);
        freq.InitFloat(KString("Freq"), KString("Freq"), KString(), 0.0, 1.0, 0.5);
        toggle.InitFloat(KString("Toggle"), KString("Toggle"), KString(), 0.0, 1.0, 0.0);
        // Creation order gives the indices 0, 1 and 2 that the tests use as targets.
        KParameterFactory::CreateCustomParameter(*this, gain, KString(), 0);
        KParameterFactory::CreateCustomParameter(*this, freq, KString(), 0);
        KParameterFactory::CreateCustomParameter(*this, toggle, KString(), 0);
        RebuildAutomationIndex();
    }
    void PresetTriggerController(int32_t channel, int32_t number, double value) override
    {
        ++triggers;
        lastTrigger = {channel, number};
        lastTriggerValue = value;
    }
    // Note-ons add 1 and note-offs add 100, so one total tells both counts: 101 means one of each.
    void PresetTriggerVelocity(int32_t, bool on) override { velocityTriggers += on ? 1 : 100; }

    KParameterInfo gain, freq, toggle;
    int triggers = 0;
    int velocityTriggers = 0;
    std::pair<int, int> lastTrigger{0, 0};
    double lastTriggerValue = -1.0;
};

class MIDIControllersTest : public ::testing::Test
{
protected:
    MIDIControllersTest() : tables(plugin, &plugin) {}

    // Turns on the master switch as well as the row, since a row acts only when both are on.
    // Value, MaxValue and the range mode keep their defaults, an interval from 0.0 to 1.0, so an
    // input of 0.25 sets the target to 0.25 unless a test changes the row.
    KController& Bind(int row, int number, int32_t target = 0)
    {
        tables.controllersEnabled = true;
        KController& c = tables.controllers[row];
        c.SetEnabled(true);
        c.controller = number;
        c.parameterIndex = target;
        return c;
    }
    // Sets the note table's own master switch, which is separate from the controller one. The row
    // keeps its default note 48 and accepts any channel.
    KNoteController& BindNote(int row, int32_t mode, int32_t target = 0)
    {
        tables.noteControllersEnabled = true;
        KNoteController& n = tables.noteControllers[row];
        n.SetEnabled(true);
        n.mode = mode;
        n.parameterIndex = target;
        return n;
    }
    double Gain() { return plugin.gain.floatValue.current; }
    // Takes the channel counted from 0, as messages carry it. The casts to uint8_t keep 200
    // intact, so a test can pass a note number above the MIDI limit of 127.
    static KMIDINote Note(int channel, int note, double velocity, bool on)
    {
        KMIDINote n;
        n.channel = static_cast<uint8_t>(channel);
        n.note = static_cast<uint8_t>(note);
        n.velocity = velocity;
        n.on = on ? 1 : 0;
        return n;
    }

    // Must stay declared before the tables: members are built in this order, and the tables take a
    // reference and a pointer to the plug-in in their constructor.
    MidiPlugin plugin;
    KMIDIControllers tables;
};
}  // namespace

TEST(KApplyRangeMode, SweepsTheIntervalOfEachMode)
{
    // Here low is the result for input -1 and high the result for +1, so low may exceed high. Up
    // and down stays symmetric about the value: 0.4 can fall only 0.4 before reaching 0, so it
    // also rises only 0.4, to 0.8. Full range slides a window of width 0.5 to fit inside 0..1: 0.1
    // gives 0..0.5 and 0.9 gives 0.5..1. Up only and Down only start at the value and stop at 1 or
    // 0. Interval ignores range and may run backwards; an unknown mode such as 99 holds the value
    // still.
    struct Case
    {
        int32_t mode;
        double value, maxValue, range;
        double low, high;
    } cases[] = {
        {KRangeUpAndDown, 0.4, 1.0, 1.0, 0.0, 0.8},
        {KRangeUpAndDown, 0.5, 1.0, 0.4, 0.3, 0.7},
        {KRangeFullRange, 0.1, 1.0, 0.5, 0.0, 0.5},
        {KRangeFullRange, 0.5, 1.0, 0.5, 0.25, 0.75},
        {KRangeFullRange, 0.9, 1.0, 0.5, 0.5, 1.0},
        {KRangeUpOnly, 0.1, 1.0, 0.5, 0.1, 0.6},
        {KRangeUpOnly, 0.8, 1.0, 0.5, 0.8, 1.0},
        {KRangeDownOnly, 0.3, 1.0, 0.5, 0.3, 0.0},
        {KRangeInterval, 0.2, 0.7, 1.0, 0.2, 0.7},
        {KRangeInterval, 0.7, 0.2, 1.0, 0.7, 0.2},
        {99, 0.3, 0.9, 1.0, 0.3, 0.3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " value " << c.value);
        EXPECT_NEAR(KApplyRangeMode(-1.0, c.value, c.maxValue, c.range, c.mode, false), c.low, 1e-12);
        EXPECT_NEAR(KApplyRangeMode(1.0, c.value, c.maxValue, c.range, c.mode, false), c.high, 1e-12);
        // Inversion swaps the two ends and leaves the interval itself unchanged.
        EXPECT_NEAR(KApplyRangeMode(-1.0, c.value, c.maxValue, c.range, c.mode, true), c.high, 1e-12) << "inverted";
        EXPECT_NEAR(KApplyRangeMode(1.0, c.value, c.maxValue, c.range, c.mode, true), c.low, 1e-12) << "inverted";
    }
}

TEST(KApplyRangeMode, NamesParseWithoutCaseAndUnknownNamesGiveZero)
{
    EXPECT_EQ(KRangeModeFromName(KString("interval")), KRangeInterval);
    EXPECT_EQ(KRangeModeFromName(KString("Down only")), KRangeDownOnly);
    EXPECT_EQ(KRangeModeFromName(KString("sideways")), 0);
    EXPECT_EQ(KRangeModeFromName(KString()), 0);
    EXPECT_EQ(KNoteControllerModeFromName(KString("SWITCH (ALL OCTAVES)")), KNoteSwitchAllOctaves);
    EXPECT_EQ(KNoteControllerModeName(KNoteOnOffAllOctaves).ToUTF8(), "On/Off (all octaves)");
    EXPECT_EQ(KRangeModeName(KRangeUpAndDown).ToUTF8(), "Up and down");
}

TEST_F(MIDIControllersTest, NewRecordsHaveTheirDefaults)
{
    const KController& c = tables.controllers[5];
    EXPECT_FALSE(c.IsEnabled());
    EXPECT_EQ(c.rangeMode, KRangeInterval);
    EXPECT_EQ(c.controller, 1);
    EXPECT_EQ(c.channel, 0);
    EXPECT_DOUBLE_EQ(c.MaxValue.floatValue.current, 1.0);
    EXPECT_DOUBLE_EQ(c.Range.floatValue.current, 1.0);
    EXPECT_EQ(tables.noteControllers[0].mode, KNoteLogarithmic);
    EXPECT_EQ(tables.noteControllers[0].note, 48);
    EXPECT_FALSE(tables.controllersEnabled);
}

TEST_F(MIDIControllersTest, AControlChangeMovesItsTargetThroughTheMapping)
{
    KController& c = Bind(0, 7);
    c.Value.floatValue.current = 0.2;
    c.MaxValue.floatValue.current = 0.7;
    struct Case
    {
        int data;
        double expected;
    } cases[] = {{0, 0.2}, {127, 0.7}, {64, 0.2 + 0.5 * 64.0 / 127.0}};
    // The row's channel is still 0, so it accepts the message on channel 3. Data 64 gives 0.2 +
    // 0.5 * 64 / 127, about 0.452: seven-bit data has no exact centre.
    for (const Case& k : cases)
    {
        tables.OnController(3, 7, k.data / 127.0);
        EXPECT_NEAR(Gain(), k.expected, 1e-9) << k.data;
    }
    c.SetInverted(true);
    tables.OnController(3, 7, 1.0);
    EXPECT_NEAR(Gain(), 0.2, 1e-9);
    // Three messages from the loop and one after inverting.
    EXPECT_EQ(plugin.triggers, 4) << "every message is offered to the preset trigger";
    EXPECT_EQ(plugin.lastTrigger, std::make_pair(4, 7)) << "channel counted from 1";
}

TEST_F(MIDIControllersTest, OnlyMatchingEnabledRecordsActInTableOrder)
{
    // The row's 2 is matched by message channel 1, so the message on channel 0 must leave the gain
    // alone.
    Bind(0, 7).channel = 2;  // MIDI channel 2 only
    plugin.gain.floatValue.current = 0.5;
    tables.OnController(0, 7, 1.0);
    EXPECT_DOUBLE_EQ(Gain(), 0.5) << "other channel";
    tables.OnController(1, 7, 1.0);
    EXPECT_DOUBLE_EQ(Gain(), 1.0);
    tables.OnController(1, 8, 0.0);
    EXPECT_DOUBLE_EQ(Gain(), 1.0) << "other controller";

    tables.controllersEnabled = false;
    tables.OnController(1, 7, 0.0);
    EXPECT_DOUBLE_EQ(Gain(), 1.0) << "master switch off";
    tables.controllersEnabled = true;
    tables.controllers[0].SetEnabled(false);
    tables.OnController(1, 7, 0.0);
    EXPECT_DOUBLE_EQ(Gain(), 1.0) << "record off";

    // Two records on one target: the later one wins.
    Bind(1, 9).MaxValue.floatValue.current = 0.3;
    Bind(2, 9).MaxValue.floatValue.current = 0.6;
    tables.OnController(0, 9, 1.0);
    EXPECT_DOUBLE_EQ(Gain(), 0.6);
}

TEST_F(MIDIControllersTest, ARecordWithoutTargetIsSkipped)
{
    // The row with target -1 comes first on purpose: the second row must still run, which shows
    // that a missing target skips one row and does not end the pass. Freq drops from 0.5 to 0.0
    // while Gain keeps its start value.
    Bind(0, 7, -1);
    Bind(1, 7, 1);
    tables.OnController(0, 7, 0.0);
    EXPECT_DOUBLE_EQ(plugin.freq.floatValue.current, 0.0);
    EXPECT_DOUBLE_EQ(Gain(), 0.5);
}

TEST_F(MIDIControllersTest, AftertouchAndPitchBendAreSources128And129)
{
    Bind(0, KSourceAftertouch, 0);
    KController& bend = Bind(1, KSourcePitchBend, 1);
    bend.rangeMode = KRangeUpAndDown;
    bend.Value.floatValue.current = 0.4;
    tables.OnAftertouch(0, 0.25);
    EXPECT_NEAR(Gain(), 0.25, 1e-12);
    // Sending number 128 as a plain controller takes the same route as OnAftertouch, so controller
    // numbers have to be accepted beyond 127.
    tables.OnController(0, 128, 0.75);  // a host's aftertouch parameter
    EXPECT_NEAR(Gain(), 0.75, 1e-12);

    // The centre of the 14-bit bend decodes to about 0.00006.
    tables.OnPitchBend(0, 8192.0 / 8191.5 - 1.0);
    // 8192 / 8191.5 - 1 is about 0.00006, not exactly zero, so the target lands slightly above
    // 0.4. The tolerance of 1e-4 allows for that; 1e-12 would fail.
    EXPECT_NEAR(plugin.freq.floatValue.current, 0.4, 1e-4);
    tables.OnPitchBend(0, 1.0);
    // Bend values run from -1 to 1. With Value 0.4 the up-and-down sweep covers 0 to 0.8, so a
    // full bend up gives 0.8.
    EXPECT_NEAR(plugin.freq.floatValue.current, 0.8, 1e-12);
    EXPECT_EQ(plugin.lastTrigger, std::make_pair(1, 129));
    EXPECT_NEAR(plugin.lastTriggerValue, 1.0, 1e-12);
}

TEST_F(MIDIControllersTest, VelocitySourcesFollowNoteOnsAndOffs)
{
    // Source 130 follows note-ons and note-offs, source 131 note-ons only. The note-off carries
    // velocity 0.0, so Gain falls to 0 while Freq keeps the 0.5 of the note-on.
    Bind(0, KSourceVelocityOnOff, 0);
    Bind(1, KSourceVelocityOn, 1);
    tables.OnNote(Note(0, 60, 0.5, true));
    EXPECT_NEAR(Gain(), 0.5, 1e-12);
    EXPECT_NEAR(plugin.freq.floatValue.current, 0.5, 1e-12);
    tables.OnNote(Note(0, 60, 0.0, false));
    EXPECT_NEAR(Gain(), 0.0, 1e-12) << "note-offs reach 130";
    EXPECT_NEAR(plugin.freq.floatValue.current, 0.5, 1e-12) << "but not 131";
    EXPECT_EQ(plugin.velocityTriggers, 101);
}

TEST_F(MIDIControllersTest, NotePitchMapsToTheTarget)
{
    KNoteController& n = BindNote(0, KNoteLogarithmic);
    tables.OnNote(Note(0, 60, 0.8, true));
    // The pitch modes derive the target from the note number and the row's mode: the same note 60
    // with the same velocity gives two very different results.
    EXPECT_NEAR(Gain(), 0.47256, 1e-5);
    EXPECT_EQ(tables.lastNote, 60);
    n.mode = KNoteLinear;
    tables.OnNote(Note(0, 60, 0.8, true));
    EXPECT_NEAR(Gain(), 0.025188, 1e-6);
    // A marker that no pitch result here would produce, so any write by the note-off below would
    // show.
    plugin.gain.floatValue.current = 0.9;
    tables.OnNote(Note(0, 60, 0.0, false));
    EXPECT_DOUBLE_EQ(Gain(), 0.9) << "pitch modes ignore note-offs";

    // A full bend moves one semitone while a note is held.
    n.mode = KNoteLogarithmic;
    // Three note-ons and one note-off leave the held count above zero, which the bend needs in
    // order to act. A bend of 1.0 on note 60 must then match what the row computes for note 61.
    tables.OnNote(Note(0, 60, 0.8, true));
    tables.OnPitchBend(0, 1.0);
    EXPECT_NEAR(Gain(), n.ComputeValue(61, 0.0), 1e-12);
}

TEST_F(MIDIControllersTest, PitchBendLeavesNoteControllersAloneWithoutHeldNotes)
{
    BindNote(0, KNoteLogarithmic);
    tables.OnNote(Note(0, 60, 0.0, false));
    tables.OnNote(Note(0, 60, 0.0, false));
    // The count is not held at zero, so unmatched note-offs drive it negative. A test for nonzero
    // would let the bend through at -2; only a count above zero may.
    EXPECT_EQ(tables.heldNoteCount, -2);
    plugin.gain.floatValue.current = 0.9;
    tables.OnPitchBend(0, 1.0);
    EXPECT_DOUBLE_EQ(Gain(), 0.9);
}

TEST_F(MIDIControllersTest, OnOffAndSwitchModes)
{
    // The row's note stays at its default of 48. Note 72 is two octaves higher and so matches in
    // the all-octaves mode; a note-on writes MaxValue and a note-off writes Value.
    KNoteController& n = BindNote(0, KNoteOnOffAllOctaves);
    n.Value.floatValue.current = 0.1;
    n.MaxValue.floatValue.current = 0.9;
    tables.OnNote(Note(0, 72, 1.0, true));
    EXPECT_DOUBLE_EQ(Gain(), 0.9) << "every C";
    tables.OnNote(Note(0, 72, 0.0, false));
    EXPECT_DOUBLE_EQ(Gain(), 0.1);
    n.mode = KNoteOnOff;
    tables.OnNote(Note(0, 72, 1.0, true));
    // Gain still holds the 0.1 written by the previous note-off, because note 72 no longer
    // matches.
    EXPECT_DOUBLE_EQ(Gain(), 0.1) << "only note 48";
    tables.OnNote(Note(0, 48, 1.0, true));
    EXPECT_DOUBLE_EQ(Gain(), 0.9);

    n.mode = KNoteSwitch;
    // Starts at neither end of the row. The first press goes to MaxValue, the second back to
    // Value, and the note-off between them must not count as a press.
    plugin.gain.floatValue.current = 0.2;
    tables.OnNote(Note(0, 48, 1.0, true));
    EXPECT_DOUBLE_EQ(Gain(), 0.9);
    tables.OnNote(Note(0, 48, 0.0, false));
    EXPECT_DOUBLE_EQ(Gain(), 0.9) << "note-offs do not toggle";
    tables.OnNote(Note(0, 48, 1.0, true));
    EXPECT_DOUBLE_EQ(Gain(), 0.1);
    n.mode = KNoteSwitchAllOctaves;
    // Note 60 is one octave above 48, so it counts as another press and takes Gain from 0.1 to
    // 0.9.
    tables.OnNote(Note(0, 60, 1.0, true));
    EXPECT_DOUBLE_EQ(Gain(), 0.9);
}

TEST_F(MIDIControllersTest, LearningBindsTheNextControllerMoved)
{
    tables.StartLearning(4);
    // Learning stores the message channel 5 as 6, which limits the row to that channel from then
    // on. It ends with this message, so controller 11 afterwards changes nothing in the row.
    tables.OnController(5, 74, 0.3);
    EXPECT_EQ(tables.controllers[4].controller, 74);
    EXPECT_EQ(tables.controllers[4].channel, 6);
    EXPECT_FALSE(tables.IsLearning());
    tables.OnController(0, 11, 0.3);
    EXPECT_EQ(tables.controllers[4].controller, 74) << "only the next one";
    tables.StartLearning(2);
    tables.OnPitchBend(0, 0.5);
    EXPECT_EQ(tables.controllers[2].controller, KSourcePitchBend);
    // The tables have 32 rows, so row 40 is refused and learning does not start.
    tables.StartLearning(40);
    EXPECT_FALSE(tables.IsLearning());
}

TEST_F(MIDIControllersTest, BadMessagesChangeNothing)
{
    Bind(0, 7);
    // Learning is armed as a second detector: a bad message that got through would bind row 3 and
    // end it. The trigger count of 0 further shows that such messages are dropped before the host
    // sees them.
    tables.StartLearning(3);
    plugin.gain.floatValue.current = 0.5;
    // Valid numbers run from 0 to 131, channels from 0 to 15 and notes from 0 to 127. NaN needs
    // its own check, as comparisons against range limits are false for it.
    tables.OnController(0, 200, 1.0);
    tables.OnController(0, -1, 1.0);
    tables.OnController(16, 7, 1.0);
    tables.OnController(0, 7, std::nan(""));
    tables.OnPitchBend(0, std::nan(""));
    tables.OnNote(Note(0, 200, 1.0, true));
    EXPECT_DOUBLE_EQ(Gain(), 0.5);
    EXPECT_TRUE(tables.IsLearning());
    EXPECT_EQ(plugin.triggers, 0);
    tables.OnController(0, 7, 7.0);
    EXPECT_DOUBLE_EQ(Gain(), 1.0) << "a value past the end is held at the end";
}

TEST_F(MIDIControllersTest, RawMessagesDecodedByThePluginReachTheTables)
{
    // The decoding is the plug-in's; an unknown status or a cut message gets no further.
    struct Forward : MidiPlugin
    {
        // Not owned, and null until set below: the tables need a finished plug-in to refer to, so
        // the pointer can only be filled in afterwards. No event may be processed before that.
        KMIDIControllers* tables = nullptr;
        bool ProcessMIDIController(int32_t o, double t, int32_t ch, int32_t n, double v) override
        {
            KAudioPlugin::ProcessMIDIController(o, t, ch, n, v);
            tables->OnController(ch, n, v);
            return true;
        }
    } forward;
    KMIDIControllers t(forward, &forward);
    forward.tables = &t;
    t.controllersEnabled = true;
    t.controllers[0].SetEnabled(true);
    t.controllers[0].controller = 7;
    // 0xB0 is a control change on channel 0, and data 127 becomes 1.0. The others must stop in the
    // decoder: one lacks its value byte, 0xF5 is a system status with no controller meaning, and
    // 0x30 has no status bit.
    const uint8_t good[] = {0xB0, 7, 127};
    const uint8_t cut[] = {0xB0, 7};
    const uint8_t system[] = {0xF5, 7, 0};
    const uint8_t data[] = {0x30, 7, 0};
    forward.ProcessMIDIEvent(0, cut, 2);
    forward.ProcessMIDIEvent(0, system, 3);
    forward.ProcessMIDIEvent(0, data, 3);
    EXPECT_DOUBLE_EQ(forward.gain.floatValue.current, 0.5);
    forward.ProcessMIDIEvent(0, good, 3);
    EXPECT_DOUBLE_EQ(forward.gain.floatValue.current, 1.0);
}

// ---------------------------------------------------------------- state

TEST_F(MIDIControllersTest, TablesSurviveAStoreAndLoad)
{
    KController& c = Bind(3, 74);
    // Bind left the target index at 0, which is Gain, while the name says Freq. After loading, the
    // index must be 1, so it has to come from the name.
    c.ParameterName = KString("Freq");
    c.Value.floatValue.current = 0.25;
    c.MaxValue.floatValue.current = 0.75;
    c.Range.floatValue.current = 0.5;
    c.rangeMode = KRangeDownOnly;
    c.channel = 9;
    c.SetInverted(true);
    KNoteController& n = BindNote(31, KNoteSwitch);
    n.ParameterName = KString("Toggle");
    n.note = 61;
    n.channel = 16;
    n.MaxValue.floatValue.current = 0.5;

    KXMLStorage store(KString("settings"));
    tables.StoreControllers(store);
    KXMLItem& root = store.GetRoot();
    KXMLItem* element = root.FindSubItem(KString("Controllers"))->FindSubItem(KString("Controller3"));
    ASSERT_NE(element, nullptr);
    // The FullRange attribute holds the range mode as a number, whereas note rows store their mode
    // as a name. Element names use the row index counted from 0.
    EXPECT_EQ(element->GetAttributeOrDefault(KString("FullRange"), KString()).ToUTF8(), "3");
    EXPECT_EQ(root.FindSubItem(KString("Controllers"))->GetSubItemCount(), 1) << "only enabled records";
    EXPECT_EQ(root.FindSubItem(KString("NoteControllers"))
                  ->FindSubItem(KString("NoteController31"))
                  ->GetAttributeOrDefault(KString("Mode"), KString())
                  .ToUTF8(),
              "Switch");

    MidiPlugin other;
    KMIDIControllers loaded(other, &other);
    loaded.controllers[0].SetEnabled(true);  // not in the document: disabled by the load
    // The same StoreControllers call works in both directions: a storage made with 0 reads from
    // the tree, one made with 1 writes to it.
    KXMLStorage load(&root, 0);
    loaded.StoreControllers(load);
    const KController& r = loaded.controllers[3];
    EXPECT_TRUE(r.IsEnabled());
    EXPECT_FALSE(loaded.controllers[0].IsEnabled());
    EXPECT_EQ(r.controller, 74);
    EXPECT_EQ(r.channel, 9);
    EXPECT_EQ(r.rangeMode, KRangeDownOnly);
    EXPECT_TRUE(r.IsInverted());
    EXPECT_DOUBLE_EQ(r.Value.floatValue.current, 0.25);
    EXPECT_DOUBLE_EQ(r.MaxValue.floatValue.current, 0.75);
    EXPECT_DOUBLE_EQ(r.Range.floatValue.current, 0.5);
    EXPECT_EQ(r.parameterIndex, 1) << "found by name";
    const KNoteController& s = loaded.noteControllers[31];
    EXPECT_EQ(s.mode, KNoteSwitch);
    EXPECT_EQ(s.note, 61);
    EXPECT_EQ(s.channel, 16);
    EXPECT_EQ(s.parameterIndex, 2);
    EXPECT_DOUBLE_EQ(s.MaxValue.floatValue.current, 0.5);

    // Storing again after disabling drops the element.
    tables.controllers[3].SetEnabled(false);
    // Writes into the tree that already holds Controller3, so the old element has to be removed.
    // If it stayed, the disabled row would come back on the next load.
    KXMLStorage again(&root, 1);
    tables.StoreControllers(again);
    EXPECT_EQ(root.FindSubItem(KString("Controllers"))->FindSubItem(KString("Controller3")), nullptr);
}

TEST_F(MIDIControllersTest, MissingOrMalformedEntriesLoadAsDefaults)
{
    KXMLItem root;
    root.SetName(KString("settings"));
    KXMLItem* c = root.ObtainSubItem(KString("Controllers"))->AddSubItem(KString("Controller0"));
    c->SetAttribute(KString("Enabled"), KString("1"));
    c->SetAttribute(KString("ParameterName"), KString("No such parameter"));
    // Numbers outside their range are held at the nearest limit: 999 becomes 131, -4 becomes 0 and
    // MaxValue 7 becomes 1. Text that is no finite number gives the default instead, so "abc"
    // leaves Value at 0 and "nan" leaves Range at 1.
    c->SetAttribute(KString("Controller"), KString("999"));
    c->SetAttribute(KString("Channel"), KString("-4"));
    c->SetAttribute(KString("Value"), KString("abc"));
    c->SetAttribute(KString("Range"), KString("nan"));
    c->SetAttribute(KString("MaxValue"), KString("7"));
    KXMLItem* n = root.ObtainSubItem(KString("NoteControllers"))->AddSubItem(KString("NoteController0"));
    // Both attributes are set so that they disagree: Logarithmic 0 means linear and overrides the
    // Switch named by Mode.
    n->SetAttribute(KString("Mode"), KString("Switch"));
    n->SetAttribute(KString("Logarithmic"), KString("0"));
    n->SetAttribute(KString("Note"), KString("300"));
    KXMLItem* m = root.ObtainSubItem(KString("NoteControllers"))->AddSubItem(KString("NoteController1"));
    m->SetAttribute(KString("Mode"), KString("bogus"));

    KXMLStorage load(&root, 0);
    tables.StoreControllers(load);
    const KController& r = tables.controllers[0];
    EXPECT_TRUE(r.IsEnabled());
    EXPECT_EQ(r.parameterIndex, -1) << "an unknown name binds nothing";
    EXPECT_EQ(r.controller, KSourceVelocityOn) << "held inside 0..131";
    EXPECT_EQ(r.channel, 0);
    EXPECT_DOUBLE_EQ(r.Value.floatValue.current, 0.0);
    EXPECT_DOUBLE_EQ(r.Range.floatValue.current, 1.0);
    EXPECT_DOUBLE_EQ(r.MaxValue.floatValue.current, 1.0) << "held inside 0..1";
    EXPECT_EQ(r.rangeMode, KRangeUpOnly) << "a record without FullRange is Up only";
    EXPECT_EQ(tables.noteControllers[0].mode, KNoteLinear) << "the legacy attribute wins";
    EXPECT_EQ(tables.noteControllers[0].note, 127);
    EXPECT_EQ(tables.noteControllers[1].mode, KNoteLinear) << "unknown mode names give 0";

    // 131 % 128 is 3, a number the loaded row does not listen to, and that row has no target
    // either, so Gain keeps its 0.5.
    tables.OnController(0, 131 % 128, 1.0);
    EXPECT_DOUBLE_EQ(plugin.gain.floatValue.current, 0.5);
}

TEST_F(MIDIControllersTest, ADocumentWithoutControllersDisablesEveryRecord)
{
    // Fills the rows with values unlike the defaults, so that a load which merely cleared Enabled
    // would be caught.
    for (KController& c : tables.controllers)
    {
        c.SetEnabled(true);
        c.controller = 77;
        c.Value.floatValue.current = 0.6;
        c.ParameterName = KString("Gain");
    }
    tables.noteControllers[4].note = 12;
    KXMLItem root;
    root.SetName(KString("settings"));
    KXMLStorage load(&root, 0);
    tables.StoreControllers(load);
    // What the tables held before leaves no trace: the rows are as new.
    for (const KController& c : tables.controllers)
    {
        EXPECT_FALSE(c.IsEnabled());
        EXPECT_EQ(c.controller, 1);
        EXPECT_EQ(c.Value.floatValue.current, 0.0);
        EXPECT_TRUE(c.ParameterName.IsEmpty());
        EXPECT_EQ(c.rangeMode, KRangeInterval);
    }
    EXPECT_EQ(tables.noteControllers[4].note, 48);
    // Loading adds the empty container element to a tree that had none, so the caller's document
    // is changed even by a read.
    ASSERT_NE(root.FindSubItem(KString("Controllers")), nullptr);
    EXPECT_EQ(root.FindSubItem(KString("Controllers"))->GetSubItemCount(), 0);
}

// ---------------------------------------------------------------- commands

TEST_F(MIDIControllersTest, AttachTakesAFreeRowOrFindsTheBoundOne)
{
    tables.controllers[0].SetEnabled(true);  // cleared: the table was off
    // Attaching switches the table on, clears rows left over from when it was off, binds the first
    // free row by name and starts learning. Without that clearing, row 0 would count as taken and
    // the result would be 1.
    EXPECT_EQ(tables.AttachMIDIController(KString("Freq")), 0);
    EXPECT_TRUE(tables.controllersEnabled);
    EXPECT_EQ(tables.controllers[0].parameterIndex, 1);
    EXPECT_EQ(tables.controllers[0].rangeMode, KRangeInterval);
    EXPECT_TRUE(tables.IsLearning());
    tables.controllers[0].controller = 33;
    // Names are compared without case. Finding the bound row returns its index and keeps
    // controller 33, so attaching twice does not use up a second row.
    EXPECT_EQ(tables.AttachMIDIController(KString("FREQ")), 0);
    EXPECT_EQ(tables.controllers[0].controller, 33) << "the bound row stays as it is";
    // Takes the remaining 31 rows. No parameter is called P1 or P2, yet the rows count as used, so
    // a row is occupied even when its name finds no target. Gain is not bound to any row, which
    // forces the search for a free one and the exception.
    for (int i = 1; i < KMIDIControllers::Count; ++i)
        tables.AttachMIDIController(KString::Printf("P%d", i));
    try
    {
        tables.AttachMIDIController(KString("Gain"));
        FAIL();
    }
    catch (const KException& e)
    {
        EXPECT_EQ(e.GetMessage().ToUTF8(), "Sorry, all controllers are already in use.");
    }
}

TEST_F(MIDIControllersTest, MultiParameterRowsArePreparedNotEnabled)
{
    tables.controllers[2].SetEnabled(true);
    tables.controllers[2].ParameterName = KString("Gain");
    // The empty second name makes row 1 repeat the MultiParameter 1 of row 0. Numbers follow the
    // position, not the count of rows filled: row 3 gets MultiParameter 4 and controller 23 even
    // though row 2 was passed over.
    const KString names[4] = {KString("A"), KString(), KString("C"), KString("D")};
    tables.AssignMultiParameterControllers(names, 4);
    EXPECT_EQ(tables.controllers[0].ParameterName.ToUTF8(), "MultiParameter 1");
    EXPECT_EQ(tables.controllers[1].ParameterName.ToUTF8(), "MultiParameter 1");
    EXPECT_EQ(tables.controllers[1].controller, 21);
    EXPECT_EQ(tables.controllers[2].ParameterName.ToUTF8(), "Gain") << "an enabled row is kept";
    EXPECT_EQ(tables.controllers[3].ParameterName.ToUTF8(), "MultiParameter 4");
    EXPECT_EQ(tables.controllers[3].controller, 23);
    EXPECT_FALSE(tables.controllers[0].IsEnabled());
    EXPECT_FALSE(tables.controllers[3].IsEnabled());
}

// The trigger steps only if it is enabled, its source is 130 or 131, and its channel is 0 or equal
// to the note's. Both channels use the same counting here, as trigger channel 5 matches note
// channel 5 and 4 does not. A note-off passes for 130 and is stopped for 131.
TEST(KMIDIControllerHost, VelocityStepsThePresetTriggerByItsSource)
{
    struct Case
    {
        bool enabled;
        int channel, controller, noteChannel;
        bool on, steps;
    } cases[] = {
        {true, 0, 130, 5, true, true},   {true, 0, 130, 5, false, true}, {true, 0, 131, 5, true, true},
        {true, 0, 131, 5, false, false}, {true, 4, 131, 5, true, false}, {true, 5, 131, 5, true, true},
        {false, 0, 130, 5, true, false}, {true, 0, 7, 5, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KMIDIControllerHost::VelocityReachesTrigger(c.enabled, c.channel, c.controller, c.noteChannel, c.on),
                  c.steps)
            << c.channel << " " << c.controller << " " << c.on;
}
