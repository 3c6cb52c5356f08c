// The product host's MIDI side: controller and note records bound to the product's parameters,
// driven by raw MIDI as the host adapters hand it over, the preset trigger, the record values as
// host parameters, and what the state keeps of it all.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "common/KAllocationCounter.h"
#include "shell/KMIDIControllerParameters.h"
#include "shell/KMultiParameterHostParameters.h"
#include "shell/KShellTestSupport.h"

using namespace KShellTest;

namespace
{

constexpr int32_t EffectParameters = 59;  // 3 globals and 8 bands of 7
constexpr int32_t Gain = 1;
constexpr int32_t DryWet = 0;

class ProductHostMIDI : public HostFixture
{
protected:
    // The vector's size goes along as the message length, so a list such as {0xB0, 110} arrives as
    // a truncated message and {} as one of length 0. Building the vector allocates, which rules
    // this helper out inside an allocation scope.
    static void Send(KKelvaneAudioEffectPlugin& host, std::vector<uint8_t> bytes)
    {
        host.ProcessMIDIEvent(0, bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    // The same without the test's own allocation, as a host's event record carries it.
    static void Send3(KKelvaneAudioEffectPlugin& host, uint8_t status, uint8_t data1, uint8_t data2)
    {
        // Three message bytes padded to four, on the stack; the length passed is 4, so the host
        // has to cope with a trailing zero.
        const uint8_t bytes[4] = {status, data1, data2, 0};
        host.ProcessMIDIEvent(0, bytes, 4);
    }

    // Record 0 drives the gain from control change `number` on any channel, Interval 0.2 .. 0.7.
    static KController& BindGain(KKelvaneAudioEffectPlugin& host, int32_t number)
    {
        host.midiControllers.controllersEnabled = true;
        KController& c = host.midiControllers.controllers[0];
        c.ParameterName = host.GetParameterID(Gain);
        // The name is what the state stores, the index is what the messages act on. Both are
        // filled in here because setting the name alone does not resolve the index.
        c.parameterIndex = host.midiControllers.FindParameter(c.ParameterName);
        c.controller = number;
        // Channel 0 means any channel; 1 to 16 pick one, counted from one, while the status byte
        // counts from zero.
        c.channel = 0;
        c.rangeMode = KRangeInterval;
        c.Value.floatValue.current = 0.2;
        c.MaxValue.floatValue.current = 0.7;
        c.SetEnabled(true);
        return c;
    }

    // Reads the whole parameter list, records and multiparameters included, so two snapshots
    // compared with each other show a change anywhere in it.
    static std::vector<double> AllValues(KKelvaneAudioEffectPlugin& host)
    {
        std::vector<double> values;
        for (int32_t i = 0; i < host.GetParameterCount(); ++i)
            values.push_back(host.GetParameter(i));
        return values;
    }
};

}  // namespace

TEST_F(ProductHostMIDI, ParametersFollowTheEffectsInTheRegistrysOrder)
{
    auto& host = Make();
    // The sum is 59 + 56 + 256 + 2 = 373, which makes 372 the last index. The 56 are 14 for each
    // of 4 multiparameters; the 256 are 32 controllers with 5 values and 32 note controllers with
    // 3.
    ASSERT_EQ(host.GetParameterCount(),
              EffectParameters + KMultiParameterHostParameters::TotalCount + KMIDIControllerParameters::TotalCount + 2);
    struct Case
    {
        // The cases sit on the first and last index of the blocks, where a wrong count or order
        // shows: 59 to 62 are the multiparameter values, 63 to 78 four more for each, 79 to 114
        // the nine for the further targets, 115 to 274 the controllers and 275 to 370 the note
        // controllers.
        int32_t index;
        const char* id;
    } cases[] = {
        {0, "Dry/wet"},
        {58, "Equalizer band 8 - Harmonics semitones 8"},
        {59, "MultiParameter 1"},
        {62, "MultiParameter 4"},
        {63, "MultiParameter 1 - Value"},
        {66, "MultiParameter 1 - Switch time"},
        {78, "MultiParameter 4 - Switch time"},
        {79, "MultiParameter 1 - Parameter 2 Value"},
        {114, "MultiParameter 4 - Parameter 4 Range"},
        {115, "MIDI controllers - Controller 1 Enabled"},
        {274, "MIDI controllers - Controller 32 Invert"},
        {275, "MIDI note controllers - Note controller 1 Enabled"},
        {370, "MIDI note controllers - Note controller 32 MaxValue"},
        {371, "Preset trigger - previous"},
        {372, "Preset trigger - next"},
    };
    for (const Case& c : cases)
    {
        // Looked up both ways, since states and hosts find parameters by ID while the messages use
        // the index.
        EXPECT_EQ(host.GetParameterID(c.index).ToUTF8(), c.id) << c.index;
        EXPECT_EQ(host.FindParameterByID(KString(c.id)), c.index) << c.id;
    }
    // The ID carries the group in front, "MIDI controllers - ", and the name leaves it out.
    EXPECT_EQ(host.GetParameterName(115).ToUTF8(), "Controller 1 Enabled");
}

TEST_F(ProductHostMIDI, EveryControllerValueMovesTheBoundParameterThroughTheRange)
{
    auto& host = Make();
    KController& record = BindGain(host, 74);
    // UpAndDown swings half the Range to either side, but no further than the nearer end allows:
    // 0.4 with Range 1.0 could go 0.5 each way, is held to 0.4, and so spans 0.0 to 0.8. FullRange
    // at 0.1 with Range 0.5 still covers the full width, 0.0 to 0.5. DownOnly from 0.3 by 0.5
    // stops at 0.
    struct Mode
    {
        int32_t mode;
        double value, maxValue, range;
        bool invert;
        double low, high;  // the target at data 0 and data 127
    } modes[] = {
        {KRangeInterval, 0.2, 0.7, 1.0, false, 0.2, 0.7},  {KRangeInterval, 0.2, 0.7, 1.0, true, 0.7, 0.2},
        {KRangeUpAndDown, 0.4, 1.0, 1.0, false, 0.0, 0.8}, {KRangeFullRange, 0.1, 1.0, 0.5, false, 0.0, 0.5},
        {KRangeUpOnly, 0.1, 1.0, 0.5, false, 0.1, 0.6},    {KRangeDownOnly, 0.3, 1.0, 0.5, false, 0.3, 0.0},
    };
    for (const Mode& m : modes)
    {
        SCOPED_TRACE(m.mode);
        // The record is changed in place between messages, so the next message has to use the new
        // mode and values without any further call.
        record.rangeMode = m.mode;
        record.Value.floatValue.current = m.value;
        record.MaxValue.floatValue.current = m.maxValue;
        record.Range.floatValue.current = m.range;
        record.SetInverted(m.invert);
        for (int data = 0; data <= 127; ++data)
        {
            // Status 0xB5 is channel 6; the record reacts because its channel is 0.
            Send(host, {0xB5, 74, static_cast<uint8_t>(data)});
            // Data 0..127 becomes -1..+1 for the range formula: 0 gives -1, 127 gives +1, and 64
            // gives 1/127, so no data value lands exactly on the centre.
            const double x = 2.0 * data / 127.0 - 1.0;
            const double expected = KApplyRangeMode(x, m.value, m.maxValue, m.range, m.mode, m.invert);
            ASSERT_NEAR(host.GetParameter(Gain), expected, 1e-9) << data;
        }
        // The loop compares with KApplyRangeMode itself and would miss an error inside that
        // function. The two ends are therefore checked against the written-out numbers of the
        // table as well.
        Send(host, {0xB0, 74, 0});
        EXPECT_NEAR(host.GetParameter(Gain), m.low, 1e-9);
        Send(host, {0xB0, 74, 127});
        EXPECT_NEAR(host.GetParameter(Gain), m.high, 1e-9);
    }
}

TEST_F(ProductHostMIDI, ChannelSourceAndMasterSwitchDecideWhoActs)
{
    auto& host = Make();
    KController& record = BindGain(host, 7);
    record.channel = 3;
    // Starts at 0.5, a value that neither end of the interval produces, so a message that wrongly
    // acts would be seen.
    host.SetParameter(Gain, 0.5, false);
    Send(host, {0xB3, 7, 127});  // channel 4
    EXPECT_NEAR(host.GetParameter(Gain), 0.5, 1e-9);
    Send(host, {0xB0, 8, 127});  // another controller
    EXPECT_NEAR(host.GetParameter(Gain), 0.5, 1e-9);
    // Status 0xB2 has channel nibble 2, which is channel 3 counted from one. Number and channel
    // both match now, and 127 gives the upper end.
    Send(host, {0xB2, 7, 127});  // channel 3
    EXPECT_NEAR(host.GetParameter(Gain), 0.7, 1e-9);

    // The record itself stays enabled; only the table's switch goes off. Data 0 would otherwise
    // pull the gain down to 0.2.
    host.midiControllers.controllersEnabled = false;
    Send(host, {0xB2, 7, 0});
    EXPECT_NEAR(host.GetParameter(Gain), 0.7, 1e-9) << "the master switch is off";
}

TEST_F(ProductHostMIDI, PressureBendAndVelocityAreSourcesToo)
{
    auto& host = Make();
    // The record's controller field also takes source numbers above 127, so pressure, bend and
    // velocity use the same record and range modes as control changes.
    KController& record = BindGain(host, KSourceAftertouch);
    Send(host, {0xD0, 127});
    EXPECT_NEAR(host.GetParameter(Gain), 0.7, 1e-9) << "channel pressure";
    // Pressure of a single key feeds the same source as channel pressure: value 0 gives the lower
    // end, whichever key sent it.
    Send(host, {0xA0, 60, 0});
    EXPECT_NEAR(host.GetParameter(Gain), 0.2, 1e-9) << "polyphonic pressure";

    record.controller = KSourcePitchBend;
    // Around 0.5 with Range 1.0 the bend covers 0..1, so the wheel's position reads directly as
    // the gain.
    record.rangeMode = KRangeUpAndDown;
    record.Value.floatValue.current = 0.5;
    record.Range.floatValue.current = 1.0;
    // The low seven bits come first: 0x40 * 128 + 0x00 = 8192 of 16383, or 0.50003. The wheel's
    // centre is not exactly half, hence the wider tolerance.
    Send(host, {0xE0, 0x00, 0x40});  // centre
    EXPECT_NEAR(host.GetParameter(Gain), 0.5, 1e-4);
    Send(host, {0xE0, 0x7F, 0x7F});
    EXPECT_NEAR(host.GetParameter(Gain), 1.0, 1e-9);

    record.controller = KSourceVelocityOn;
    record.rangeMode = KRangeInterval;
    record.Value.floatValue.current = 0.0;
    record.MaxValue.floatValue.current = 1.0;
    // Velocity v counts as (v - 1) / 127, so 101 gives 100/127, not 101/127.
    Send(host, {0x90, 60, 101});
    EXPECT_NEAR(host.GetParameter(Gain), 100.0 / 127.0, 1e-9) << "velocity as the note record has it";
    Send(host, {0x80, 60, 20});
    EXPECT_NEAR(host.GetParameter(Gain), 100.0 / 127.0, 1e-9) << "note-offs reach 130 only";
    record.controller = KSourceVelocityOnOff;
    Send(host, {0x90, 61, 100});
    // The release velocity replaces the value the note-on set: 100 first gives 99/127, then 21
    // gives 20/127. Only the last one is checked.
    Send(host, {0x80, 61, 21});
    EXPECT_NEAR(host.GetParameter(Gain), 20.0 / 127.0, 1e-9);
}

TEST_F(ProductHostMIDI, NoteControllersFollowPitchAndSwitch)
{
    auto& host = Make();
    host.midiControllers.noteControllersEnabled = true;
    KNoteController& pitch = host.midiControllers.noteControllers[0];
    // Only the index is set, without a name: messages work by index alone, and the name matters
    // for saving and loading.
    pitch.parameterIndex = Gain;
    pitch.mode = KNoteLogarithmic;
    pitch.SetEnabled(true);
    Send(host, {0x90, 60, 100});
    // Note 60 counts as 523.2511 Hz, and 20 Hz to 20 kHz, three decades, is spread over 0..1:
    // (2.71871 - 1.30103) / 3 = 0.47256.
    EXPECT_NEAR(host.GetParameter(Gain), 0.47256, 1e-4);
    // The note is still held, since no note-off was sent, so the bend recalculates its pitch: a
    // full bend multiplies the frequency by the twelfth root of 2 and lifts the gain to about
    // 0.4809.
    Send(host, {0xE0, 0x7F, 0x7F});  // a held note follows the bend, a semitone up
    EXPECT_NEAR(host.GetParameter(Gain), (std::log10(523.2511 * std::pow(2.0, 1.0 / 12.0)) - std::log10(20.0)) / 3.0,
                1e-4);
    pitch.SetEnabled(false);

    KNoteController& toggle = host.midiControllers.noteControllers[1];
    toggle.parameterIndex = DryWet;
    toggle.mode = KNoteSwitchAllOctaves;
    // With all octaves only the place within the octave counts: 48, 72 and 36 leave 0 when divided
    // by 12 and match, 37 leaves 1 and does not.
    toggle.note = 48;
    toggle.Value.floatValue.current = 0.0;
    toggle.MaxValue.floatValue.current = 1.0;
    toggle.SetEnabled(true);
    // A known starting point: the first matching note then has to go to MaxValue and the second
    // back to Value.
    host.SetParameter(DryWet, 0.0, false);
    Send(host, {0x90, 72, 100});
    EXPECT_NEAR(host.GetParameter(DryWet), 1.0, 1e-9) << "every C toggles";
    Send(host, {0x80, 72, 0});
    EXPECT_NEAR(host.GetParameter(DryWet), 1.0, 1e-9) << "note-offs do not";
    Send(host, {0x90, 36, 100});
    EXPECT_NEAR(host.GetParameter(DryWet), 0.0, 1e-9);
    Send(host, {0x90, 37, 100});
    EXPECT_NEAR(host.GetParameter(DryWet), 0.0, 1e-9);
}

TEST_F(ProductHostMIDI, DamagedMidiChangesNothing)
{
    auto& host = Make();
    // Every source bound: anything that slips through would move a parameter.
    host.midiControllers.controllersEnabled = true;
    host.midiControllers.noteControllersEnabled = true;
    for (int32_t i = 0; i < KMIDIControllers::Count; ++i)
    {
        KController& c = host.midiControllers.controllers[i];
        // Only parameters 0 to 2 are targets, which the last loop of this test relies on.
        c.parameterIndex = i % 3;
        // The first four records listen to the sources 128 to 131, the others to controllers 104
        // and up. Record 10 has number 110, the one the damaged messages carry.
        c.controller = i < 4 ? 128 + i : 100 + i;
        c.rangeMode = KRangeInterval;
        c.SetEnabled(true);
    }
    // Taken after the records are set up, because their values are host parameters themselves and
    // belong to the comparison.
    const std::vector<double> before = AllValues(host);
    const std::vector<std::vector<uint8_t>> damaged = {
        {},                 // nothing
        {0xB0},             // controller without data
        {0xB0, 110},        // controller without value
        {0xE0, 0x7F},       // bend without its second byte
        {0x90, 60},         // note without velocity
        {0xD0},             // pressure without its value
        {0x05, 110, 127},   // data byte where the status belongs
        {0xF0, 110, 127},   // system exclusive
        {0xF8, 110, 127},   // clock
        {0xFF, 0xB0, 110},  // reset
    };
    for (const auto& bytes : damaged)
        Send(host, bytes);
    // Straight into the handlers, as a host road could: numbers and values outside their range.
    host.ProcessMIDIController(0, 0.0, 0, 129, 1.0);
    host.ProcessMIDIController(0, 0.0, 0, 4000, 1.0);
    host.ProcessMIDIController(0, 0.0, 0, -1, 1.0);
    // These handlers count channels from zero, so 15 is the last one and 16 is already outside.
    host.ProcessMIDIController(0, 0.0, 16, 110, 1.0);
    host.ProcessMIDIController(0, 0.0, -3, 110, 1.0);
    // A NaN slips through comparisons that are meant to limit a value, and once stored it would
    // spread into whatever is computed from it.
    host.ProcessMIDIController(0, 0.0, 0, 110, std::numeric_limits<double>::quiet_NaN());
    host.ProcessPitchBend(0, 0.0, 0, std::numeric_limits<double>::infinity());
    host.ProcessAftertouch(0, 0.0, 0, -1, std::numeric_limits<double>::quiet_NaN());
    // Compared exactly, without tolerance. A NaN anywhere would fail too, since it is not equal
    // even to itself.
    EXPECT_EQ(AllValues(host), before);

    // A value byte above 127 stays a value inside 0..1; a controller byte above 127 never
    // reaches the sources above the control changes.
    Send(host, {0xB0, 0x80 | 110, 0xFF});
    const std::vector<double> after = AllValues(host);
    for (size_t i = 0; i < after.size(); ++i)
    {
        EXPECT_GE(after[i], 0.0) << i;
        EXPECT_LE(after[i], 1.0) << i;
    }
    // From index 3 on nothing is a target of the records, so those values must be exactly as
    // before.
    for (size_t i = 3; i < after.size(); ++i)
        EXPECT_EQ(after[i], before[i]) << i;
}

TEST_F(ProductHostMIDI, TriggerControllerAndVelocityStepThePresets)
{
    auto& host = Make();
    host.presetTrigger.enabled = true;
    host.presetTrigger.controller = 20;
    host.presetTrigger.channel = 0;
    // The trigger compares each value with the one before. Starting in the middle third means that
    // either direction can be the first crossing.
    host.presetTrigger.lastValue = 0.5;
    host.pendingPresetStep.store(0);
    Send(host, {0xB0, 20, 25});  // 0.2: falls below a third
    // Taking the step with exchange also clears it, so each check sees only what the message just
    // before it caused.
    EXPECT_EQ(host.pendingPresetStep.exchange(0), -1);
    // Sent on channel 5 on purpose: trigger channel 0 listens to all of them, as in the records.
    Send(host, {0xB4, 20, 102});  // 0.8: rises to two thirds
    EXPECT_EQ(host.pendingPresetStep.exchange(0), +1);
    // The last value was 0.8, so a 0 on the trigger's own number would step back. Nothing happens
    // because 21 is not 20.
    Send(host, {0xB0, 21, 0});
    EXPECT_EQ(host.pendingPresetStep.exchange(0), 0);

    host.presetTrigger.controller = KSourceVelocityOn;
    Send(host, {0x80, 60, 0});
    EXPECT_EQ(host.pendingPresetStep.exchange(0), 0) << "131 listens to note-ons only";
    // Notes step forward without a crossing: the last controller value was already 0.8, and 100
    // would not cross anything. The release with velocity 0 further down steps forward as well.
    Send(host, {0x90, 60, 100});
    EXPECT_EQ(host.pendingPresetStep.exchange(0), +1);
    host.presetTrigger.controller = KSourceVelocityOnOff;
    Send(host, {0x80, 60, 0});
    EXPECT_EQ(host.pendingPresetStep.exchange(0), +1);
    // Status 0x90 is channel 1, so the trigger set to channel 5 ignores a note it took a moment
    // ago.
    host.presetTrigger.channel = 5;
    Send(host, {0x90, 60, 100});
    EXPECT_EQ(host.pendingPresetStep.exchange(0), 0) << "another channel";
}

TEST_F(ProductHostMIDI, RecordValuesAreHostParameters)
{
    auto& host = Make();
    // IDs count the records from one, the array from zero: "Controller 3" is controllers[2].
    const int32_t enabled3 = host.FindParameterByID(KString("MIDI controllers - Controller 3 Enabled"));
    const int32_t max3 = host.FindParameterByID(KString("MIDI controllers - Controller 3 MaxValue"));
    ASSERT_GE(enabled3, 0);
    ASSERT_GE(max3, 0);
    // Written through the host parameters, read back from the record: both must be one and the
    // same value, not two copies.
    host.SetParameter(enabled3, 1.0, false);
    host.SetParameter(max3, 0.4, false);
    KController& record = host.midiControllers.controllers[2];
    EXPECT_TRUE(record.IsEnabled());
    record.parameterIndex = Gain;
    record.controller = 1;
    record.Value.floatValue.current = 0.0;
    host.midiControllers.controllersEnabled = true;
    Send(host, {0xB0, 1, 127});
    // The range mode stays at its default here, and data 127 has to arrive at the 0.4 which the
    // host set as MaxValue.
    EXPECT_NEAR(host.GetParameter(Gain), 0.4, 1e-9);
}

TEST_F(ProductHostMIDI, StateKeepsTheTablesAndTheirSwitches)
{
    auto& host = Make();
    BindGain(host, 74).channel = 2;
    host.midiControllers.noteControllersEnabled = true;
    KNoteController& note = host.midiControllers.noteControllers[5];
    // The index is deliberately left alone. The name alone goes into the document, and the loading
    // side has to find the parameter from it.
    note.ParameterName = host.GetParameterID(DryWet);
    note.mode = KNoteOnOff;
    note.note = 61;
    note.SetEnabled(true);
    auto document = Save(host);
    EXPECT_EQ(Attr(*document, "ControllersEnabled"), "1");
    EXPECT_EQ(Attr(*document, "NoteControllersEnabled"), "1");
    const KXMLItem* controllers = document->FindSubItem(KString("Controllers"));
    ASSERT_NE(controllers, nullptr);
    const KXMLItem* first = controllers->FindSubItem(KString("Controller0"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Attr(*first, "ParameterName"), "Gain");
    EXPECT_EQ(Attr(*first, "Controller"), "74");
    EXPECT_EQ(Attr(*first, "Channel"), "2");
    EXPECT_EQ(controllers->FindSubItem(KString("Controller1")), nullptr) << "disabled records are not written";

    auto& other = Make();
    // Whatever the other instance held before, a loaded state gives the same tables.
    other.midiControllers.controllers[7].Value.floatValue.current = 0.9;
    other.midiControllers.controllers[7].controller = 99;
    // Store works in both directions: with a storage made over an existing document it reads.
    KXMLStorage load(document.get(), 0);
    other.Store(load);
    EXPECT_TRUE(other.midiControllers.controllersEnabled);
    EXPECT_TRUE(other.midiControllers.noteControllersEnabled);
    const KController& loaded = other.midiControllers.controllers[0];
    EXPECT_TRUE(loaded.IsEnabled());
    // The index was found again by name.
    EXPECT_EQ(loaded.parameterIndex, Gain);
    EXPECT_EQ(loaded.controller, 74);
    EXPECT_EQ(loaded.channel, 2);
    EXPECT_NEAR(loaded.MaxValue.floatValue.current, 0.7, 1e-12);
    EXPECT_EQ(other.midiControllers.noteControllers[5].parameterIndex, DryWet);
    EXPECT_EQ(other.midiControllers.noteControllers[5].note, 61);
    EXPECT_FALSE(other.midiControllers.controllers[7].IsEnabled());
    EXPECT_EQ(other.midiControllers.controllers[7].Value.floatValue.current, 0.0);
    EXPECT_EQ(other.midiControllers.controllers[7].controller, 1);
    // Saving what was loaded gives the same document, which also covers attributes not checked one
    // by one.
    EXPECT_TRUE(SameTree(*Save(other), *document));

    // A document without the switches and tables switches them off and frees every row.
    auto empty = ParseXml("<settings/>");
    KXMLStorage blank(empty.get(), 0);
    other.Store(blank);
    EXPECT_FALSE(other.midiControllers.controllersEnabled);
    EXPECT_FALSE(other.midiControllers.noteControllersEnabled);
    EXPECT_FALSE(other.midiControllers.controllers[0].IsEnabled());
}

TEST_F(ProductHostMIDI, MultiParameterRowsArePreparedForTheNamedOnes)
{
    auto& host = Make();
    host.multiParameters[1].Name = KString("Tone");
    host.multiParameters[3].Name = KString("Air");
    host.AssignMultiParameterControllers();
    const KMIDIControllers& tables = host.midiControllers;
    // The first multiparameter gets its row although it has no name; of the others only those with
    // a name get one. Number 3 has none and is skipped.
    EXPECT_EQ(tables.controllers[0].ParameterName.ToUTF8(), "MultiParameter 1");
    EXPECT_EQ(tables.controllers[0].parameterIndex, EffectParameters);
    EXPECT_EQ(tables.controllers[1].ParameterName.ToUTF8(), "MultiParameter 2");
    EXPECT_EQ(tables.controllers[1].parameterIndex, EffectParameters + 1);
    EXPECT_EQ(tables.controllers[1].controller, 21);
    EXPECT_EQ(tables.controllers[2].ParameterName.ToUTF8(), "MultiParameter 4");
    EXPECT_EQ(tables.controllers[2].parameterIndex, EffectParameters + 3);
    // Controller numbers follow the row, not the multiparameter: number 4 sits in row 2 and gets
    // 22, with no gap for the one left out.
    EXPECT_EQ(tables.controllers[2].controller, 22);
    // The rows are only prepared; nothing reacts to MIDI until the user switches them on.
    for (const KController& c : tables.controllers)
        EXPECT_FALSE(c.IsEnabled());
}

TEST_F(ProductHostMIDI, ControllerMessagesAllocateNothing)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "allocations cannot be counted in this build";
    auto& host = Make();
    BindGain(host, 74);
    // A second record drives a multiparameter, whose target is the dry/wet mix.
    KController& chain = host.midiControllers.controllers[1];
    chain.ParameterName = KString("MultiParameter 1");
    // The index found is 59, a multiparameter's host parameter. So one message sets off two steps:
    // the record moves the multiparameter, and that moves its target.
    chain.parameterIndex = host.midiControllers.FindParameter(chain.ParameterName);
    chain.controller = 75;
    chain.rangeMode = KRangeInterval;
    chain.SetEnabled(true);
    KMultiParameterParameter& target = host.multiParameters[0].GetTarget(0);
    target.Attach(DryWet, host.multiParameterHost);
    target.parameterEnabled = true;
    host.midiControllers.noteControllersEnabled = true;
    KNoteController& pitch = host.midiControllers.noteControllers[0];
    pitch.parameterIndex = Gain;
    pitch.SetEnabled(true);
    // One message for each record before counting, so work done on first use is not counted.
    Send(host, {0xB0, 74, 1});
    Send(host, {0xB0, 75, 1});
    KTestAllocations::Scope scope;
    for (int i = 0; i < 200; ++i)
    {
        Send3(host, 0xB0, 74, static_cast<uint8_t>(i % 128));
        // Steps of 7 modulo 128 make the value jump instead of creeping, and as 7 and 128 share no
        // factor, 128 rounds meet all 128 values.
        Send3(host, 0xB3, 75, static_cast<uint8_t>((i * 7) % 128));
        Send3(host, 0x90, static_cast<uint8_t>(i % 128), 100);
        // The bend comes between note-on and note-off, so it finds a held note and the pitch
        // record has to act on it too.
        Send3(host, 0xE0, 0, static_cast<uint8_t>(i % 128));
        Send3(host, 0x80, static_cast<uint8_t>(i % 128), 0);
    }
    EXPECT_EQ(scope.Made(), 0);
    // Without this check the test could pass with a chain that does nothing, which would not
    // allocate either.
    EXPECT_NEAR(host.GetParameter(DryWet), host.GetParameter(chain.parameterIndex), 1e-9) << "the chain acted";
}
