/*
 * Sends raw MIDI bytes to a KMIDIProcessor and checks which virtual operations result, with which
 * scaled values, and what the counters hold afterwards. Recorder stores one Call per operation and
 * then runs the base behaviour, so an operation that triggers others leaves them all in one list,
 * outer one first. Tests usually play a setup, empty the list with Take, send the message under
 * test and read what is new. The later groups cover refused input, note counts with the hold
 * pedal, forwarding to children, generated events, and exceptions raised inside an operation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/KAllocationCounter.h"
#include "core/KException.h"
#include "plugin/KMIDIProcessor.h"

namespace
{

// One call of a virtual operation as the recorder saw it.
struct Call
{
    // Recorder fills these fields by position in braces, so their order has to match its push_back
    // calls. Trailing fields that an operation leaves out keep their zero.
    std::string op;
    int32_t offset = 0;
    double time = 0.0;
    int32_t channel = 0;
    int32_t number = 0;  // note, controller or program
    double value = 0.0;  // velocity or controller value
    int32_t on = 0;
    int32_t noteCount = 0;
    int32_t channelCount = 0;
    int32_t hold = 0;
};

// Records every operation and then runs the default behaviour.
class Recorder : public KMIDIProcessor
{
public:
    // The base answer is dropped and noteAnswer is returned instead, which lets a test decide what
    // a child reports to its parent.
    bool ProcessNote(const KMIDINote& n) override
    {
        calls.push_back(
            {"note", n.sampleOffset, n.time, n.channel, n.note, n.velocity, n.on, n.noteCount, n.channelCount, n.hold});
        // Both throws come after the record and before the base call, so a failing note still
        // shows up in calls but is not passed on to children.
        if (throwKException)
            throw KException("broken", KException::General);
        if (throwOther)
            throw std::runtime_error("broken");
        KMIDIProcessor::ProcessNote(n);
        return noteAnswer;
    }
    // Recorded before the base runs, because the base sends the note offs through ProcessNote.
    // This is why "allnotesoff" stands ahead of its notes in the list.
    void ProcessAllNotesOff(int32_t offset, double time) override
    {
        calls.push_back({"allnotesoff", offset, time});
        KMIDIProcessor::ProcessAllNotesOff(offset, time);
    }
    void ProcessMonoModeOn(int32_t offset, double time, int32_t channel) override
    {
        calls.push_back({"mono", offset, time, channel});
        KMIDIProcessor::ProcessMonoModeOn(offset, time, channel);
    }
    bool ProcessAftertouch(int32_t offset, double time, int32_t channel, int32_t note, double value) override
    {
        calls.push_back({"aftertouch", offset, time, channel, note, value});
        return KMIDIProcessor::ProcessAftertouch(offset, time, channel, note, value);
    }
    bool ProcessProgramChange(int32_t offset, double time, int32_t channel, int32_t program) override
    {
        calls.push_back({"program", offset, time, channel, program});
        return KMIDIProcessor::ProcessProgramChange(offset, time, channel, program);
    }
    bool ProcessVolume(int32_t offset, double time, int32_t channel, double value) override
    {
        // The 0 fills the number field, as volume, pan and pitch bend have none, so that the
        // amount lands in value.
        calls.push_back({"volume", offset, time, channel, 0, value});
        return KMIDIProcessor::ProcessVolume(offset, time, channel, value);
    }
    bool ProcessPan(int32_t offset, double time, int32_t channel, double value) override
    {
        calls.push_back({"pan", offset, time, channel, 0, value});
        return KMIDIProcessor::ProcessPan(offset, time, channel, value);
    }
    bool ProcessPitchBend(int32_t offset, double time, int32_t channel, double value) override
    {
        calls.push_back({"pitchbend", offset, time, channel, 0, value});
        return KMIDIProcessor::ProcessPitchBend(offset, time, channel, value);
    }
    // The base acts on the special controllers (7, 10, 64, 123 and 126) from here, so the
    // "controller" record precedes whatever they set off.
    bool ProcessMIDIController(int32_t offset, double time, int32_t channel, int32_t controller, double value) override
    {
        calls.push_back({"controller", offset, time, channel, controller, value});
        if (throwInController)
            throw std::runtime_error("broken");
        return KMIDIProcessor::ProcessMIDIController(offset, time, channel, controller, value);
    }
    // Does not call the base: the event ends here, stored as the offset followed by the four
    // bytes.
    void GenerateMIDIEvent(int32_t offset, const uint8_t bytes[4]) override
    {
        generated.push_back({offset, bytes[0], bytes[1], bytes[2], bytes[3]});
    }

    // The length passed on is the real size of the list, so a truncated message reaches the
    // decoder as truncated. An empty list gives length 0.
    bool Send(std::vector<uint8_t> bytes, int32_t delta = 0)
    {
        return ProcessMIDIEvent(delta, bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    // Hands over the calls made since the last Take and leaves the list empty, so that later
    // checks see only new ones.
    std::vector<Call> Take()
    {
        std::vector<Call> taken;
        taken.swap(calls);
        return taken;
    }
    // Both indices count from zero: status 0x9A is channel 10 here.
    int32_t Sounding(int channel, int note) const { return soundingCount[channel][note]; }

    std::vector<Call> calls;
    std::vector<std::vector<int32_t>> generated;
    // These switches are public so that a test can change them between two messages on the same
    // recorder.
    bool noteAnswer = true;
    bool throwKException = false;
    bool throwOther = false;
    bool throwInController = false;
};

// ---------------------------------------------------------------- decoding

struct DecodeCase
{
    // The fields from op onwards describe only the first recorded call. A message may cause more,
    // as a volume controller also runs ProcessVolume.
    const char* what;
    std::vector<uint8_t> bytes;
    bool answer;
    const char* op;
    int32_t channel;
    int32_t number;
    double value;
};

class MIDIDecode : public ::testing::TestWithParam<DecodeCase>
{
};

// Compares the front record alone. The ASSERT has to stop the test when nothing was recorded,
// since front() on an empty vector is undefined.
TEST_P(MIDIDecode, CallsTheOperationWithScaledValues)
{
    const DecodeCase& c = GetParam();
    Recorder r;
    EXPECT_EQ(r.Send(c.bytes), c.answer) << c.what;
    ASSERT_FALSE(r.calls.empty()) << c.what;
    const Call& first = r.calls.front();
    EXPECT_EQ(first.op, c.op) << c.what;
    EXPECT_EQ(first.channel, c.channel) << c.what;
    EXPECT_EQ(first.number, c.number) << c.what;
    EXPECT_DOUBLE_EQ(first.value, c.value) << c.what;
}

// Note velocity is (byte - 1) / 127, so 100 gives 99/127 and 127 does not reach 1. Aftertouch and
// controllers use byte / 127. Pitch bend is (low + high * 128) / 8191.5 - 1: 0x7F, 0x7F is 16383,
// which gives exactly 1. Data bytes lose their top bit first, so 0xBC is read as 0x3C and 0xE4 as
// 100. Channel pressure carries note -1, as it belongs to no single note. A false answer means
// that the default behaviour has no use for the message.
INSTANTIATE_TEST_SUITE_P(
    Table, MIDIDecode,
    ::testing::Values(
        DecodeCase{"note on", {0x90, 60, 100}, true, "note", 0, 60, 99 / 127.0},
        DecodeCase{"velocity byte 1 gives 0", {0x91, 61, 1}, true, "note", 1, 61, 0.0},
        DecodeCase{"velocity byte 127 gives 126/127", {0x9F, 127, 127}, true, "note", 15, 127, 126 / 127.0},
        DecodeCase{"poly aftertouch", {0xA2, 60, 64}, true, "aftertouch", 2, 60, 64 / 127.0},
        DecodeCase{"volume controller", {0xB3, 7, 127}, true, "controller", 3, 7, 1.0},
        DecodeCase{"unused controller", {0xB0, 1, 64}, false, "controller", 0, 1, 64 / 127.0},
        DecodeCase{"program change", {0xC4, 5}, false, "program", 4, 5, 0.0},
        DecodeCase{"channel pressure", {0xD1, 64}, true, "aftertouch", 1, -1, 64 / 127.0},
        DecodeCase{"pitch bend centre", {0xE0, 0x00, 0x40}, true, "pitchbend", 0, 0, 64 * 128 / 8191.5 - 1.0},
        DecodeCase{"pitch bend top", {0xE5, 0x7F, 0x7F}, true, "pitchbend", 5, 0, 1.0},
        DecodeCase{"pitch bend bottom", {0xE0, 0x00, 0x00}, true, "pitchbend", 0, 0, -1.0},
        DecodeCase{"top bit of data bytes is masked", {0x90, 0xBC, 0xE4}, true, "note", 0, 0x3C, 99 / 127.0},
        DecodeCase{"masked pitch bend stays in range", {0xE0, 0xFF, 0xFF}, true, "pitchbend", 0, 0, 1.0},
        DecodeCase{"masked controller number", {0xB0, 0x87, 0xFF}, true, "controller", 0, 7, 1.0}));

// The centre 0x00, 0x40 is 8192, and 8192 / 8191.5 - 1 is about 0.000061. The 14-bit range has no
// value that maps to exactly 0, so code must not compare a centred wheel with zero.
TEST(KMIDIProcessor, PitchBendCentreIsSlightlyAboveZero)
{
    Recorder r;
    r.Send({0xE0, 0x00, 0x40});
    EXPECT_GT(r.pitchBend, 0.0);
    EXPECT_LT(r.pitchBend, 1e-4);
}

// The note has to sound first, because a note off for a silent note is ignored and would leave
// nothing to check.
TEST(KMIDIProcessor, NoteOnWithVelocityZeroIsANoteOff)
{
    Recorder r;
    r.Send({0x90, 60, 100});
    r.Take();
    EXPECT_TRUE(r.Send({0x90, 60, 0}));
    std::vector<Call> calls = r.Take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].on, 0);
    EXPECT_EQ(calls[0].noteCount, 0);
    EXPECT_EQ(r.Sounding(0, 60), 0);
}

// Release velocity follows the same (byte - 1) / 127 rule as note on, so byte 64 gives 63/127. The
// low half of the status byte selects channel 5 in both messages.
TEST(KMIDIProcessor, NoteOffStatusCarriesItsVelocity)
{
    Recorder r;
    r.Send({0x95, 60, 100});
    r.Take();
    r.Send({0x85, 60, 64});
    std::vector<Call> calls = r.Take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].on, 0);
    EXPECT_EQ(calls[0].channel, 5);
    EXPECT_DOUBLE_EQ(calls[0].value, 63 / 127.0);
}

// Volume is stored as 0..1 and pan as 2 * byte / 127 - 1. Byte 64 therefore gives 1/127 and not 0:
// no pan byte hits the exact middle that a new processor starts with.
TEST(KMIDIProcessor, ControllersStoreVolumeAndPan)
{
    Recorder r;
    EXPECT_DOUBLE_EQ(r.volume, 0.5);
    r.Send({0xB0, 7, 0});
    EXPECT_DOUBLE_EQ(r.volume, 0.0);
    r.Send({0xB0, 10, 0});
    EXPECT_DOUBLE_EQ(r.pan, -1.0);
    r.Send({0xB0, 10, 127});
    EXPECT_DOUBLE_EQ(r.pan, 1.0);
    r.Send({0xB0, 10, 64});
    EXPECT_DOUBLE_EQ(r.pan, 2.0 * 64 / 127.0 - 1.0);
}

// A positive delta is lowered by one to give the sample offset, while zero and negative deltas
// pass unchanged. The time adds the offset in beats to the song position: delta 5 gives offset 4,
// and 4 * 90 / (48000 * 60) is 0.000125, so the note falls at 2.000125.
TEST(KMIDIProcessor, SampleOffsetAndTime)
{
    struct Case
    {
        int32_t delta;
        int32_t offset;
    };
    for (Case c : {Case{5, 4}, Case{1, 0}, Case{0, 0}, Case{-3, -3}})
    {
        Recorder r;
        r.songPosition = 2.0;
        r.tempo = 90.0;
        r.sampleRate = 48000.0;
        r.Send({0x90, 60, 100}, c.delta);
        ASSERT_EQ(r.calls.size(), 1u);
        EXPECT_EQ(r.calls[0].offset, c.offset) << c.delta;
        EXPECT_DOUBLE_EQ(r.calls[0].time, c.offset * 90.0 / (48000.0 * 60.0) + 2.0) << c.delta;
    }
}

// The time formula divides by the sample rate. With a rate of 0 the offset must drop out of it, or
// the time would become infinite or not a number.
TEST(KMIDIProcessor, ZeroSampleRateGivesTheSongPosition)
{
    Recorder r;
    r.sampleRate = 0.0;
    r.songPosition = 3.5;
    r.Send({0x90, 60, 100}, 100);
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_DOUBLE_EQ(r.calls[0].time, 3.5);
}

TEST(KMIDIProcessor, StartValues)
{
    KMIDIProcessor p;
    EXPECT_DOUBLE_EQ(p.tempo, 120.0);
    EXPECT_DOUBLE_EQ(p.songPosition, 0.0);
    EXPECT_DOUBLE_EQ(p.barStartPosition, 0.0);
    EXPECT_EQ(p.timeSignatureNumerator, 4);
    EXPECT_EQ(p.timeSignatureDenominator, 4);
    EXPECT_DOUBLE_EQ(p.sampleRate, 44100.0);
    EXPECT_DOUBLE_EQ(p.cycleStart, -1.0);
    EXPECT_DOUBLE_EQ(p.cycleEnd, -1.0);
    EXPECT_FALSE(p.IsHoldOn());
    EXPECT_DOUBLE_EQ(p.volume, 0.5);
    EXPECT_DOUBLE_EQ(p.pan, 0.0);
    EXPECT_DOUBLE_EQ(p.pitchBend, 0.0);
    // With all bits set a processor listens to every channel, so a child added without further
    // setup hears everything.
    EXPECT_EQ(p.channelMask, 0xFFFFFFFFu);
}

// ---------------------------------------------------------------- bad input

struct BadCase
{
    const char* what;
    std::vector<uint8_t> bytes;
};

class MIDIBadInput : public ::testing::TestWithParam<BadCase>
{
};

// A note is left sounding beforehand so that a wrongly accepted message has something to disturb:
// a count, the volume or the bend.
TEST_P(MIDIBadInput, IsRefusedAndChangesNothing)
{
    const BadCase& c = GetParam();
    Recorder r;
    r.Send({0x90, 60, 100});
    r.Take();
    EXPECT_FALSE(r.Send(c.bytes)) << c.what;
    EXPECT_TRUE(r.calls.empty()) << c.what;
    EXPECT_EQ(r.Sounding(0, 60), 1) << c.what;
    EXPECT_EQ(r.channelSounding[0], 1) << c.what;
    EXPECT_DOUBLE_EQ(r.volume, 0.5) << c.what;
    EXPECT_DOUBLE_EQ(r.pitchBend, 0.0) << c.what;
}

// No running status is kept. The setup ended with status 0x90, so by the MIDI convention 0x3C,
// 0x00 would end note 60 (0x3C is 60), yet it is refused because its first byte is no status byte.
// The truncated note off names the same sounding note, so reading past its end would also show in
// the counts. System messages from 0xF0 up are refused even at full length.
INSTANTIATE_TEST_SUITE_P(
    Table, MIDIBadInput,
    ::testing::Values(BadCase{"system exclusive", {0xF0, 0x7E, 0x7F}}, BadCase{"timing clock", {0xF8, 0, 0}},
                      BadCase{"reset", {0xFF, 0, 0}}, BadCase{"song position", {0xF2, 0x10, 0x20}},
                      BadCase{"running status (data byte first)", {0x3C, 0x00, 0x00}},
                      BadCase{"running status note off", {0x3C, 0x00}}, BadCase{"truncated note off", {0x80, 60}},
                      BadCase{"truncated controller", {0xB0, 7}}, BadCase{"truncated pitch bend", {0xE0}},
                      BadCase{"truncated program change", {0xC0}}, BadCase{"empty message", {}}));

// The length claims four bytes, so a length check alone would not stop the read; the pointer has
// to be tested as well.
TEST(KMIDIProcessor, NullMessageIsRefused)
{
    KMIDIProcessor p;
    EXPECT_FALSE(p.ProcessMIDIEvent(0, nullptr, 4));
}

// The answer is still true: the message is understood, but no operation runs and the counts stay
// at zero instead of falling below it.
TEST(KMIDIProcessor, NoteOffWithoutNoteOnIsIgnored)
{
    Recorder r;
    EXPECT_TRUE(r.Send({0x80, 60, 64}));
    EXPECT_TRUE(r.calls.empty());
    EXPECT_EQ(r.Sounding(0, 60), 0);
    EXPECT_EQ(r.channelSounding[0], 0);
}

// ProcessNotePerform also takes records that did not come from the byte decoder, where no mask has
// limited the fields. Channel and note index the counters, so 17 and 200 must be turned away
// before any counter is touched.
TEST(KMIDIProcessor, ForeignNoteRecordsAreRefused)
{
    Recorder r;
    KMIDINote note;
    note.channel = 17;
    note.note = 60;
    note.on = 1;
    EXPECT_FALSE(r.ProcessNotePerform(note));
    note.channel = 0;
    note.note = 200;
    EXPECT_FALSE(r.ProcessNotePerform(note));
    EXPECT_TRUE(r.calls.empty());
}

// ---------------------------------------------------------------- note counting and the pedal

TEST(KMIDIProcessor, CountsNotesPerChannelAndNote)
{
    // The counts are kept per channel and note and, summed, per channel. Channel 0 ends with 2 + 1
    // = 3, while channel 1 has its own single note.
    Recorder r;
    r.Send({0x90, 60, 100});
    r.Send({0x90, 60, 100});
    r.Send({0x90, 64, 100});
    r.Send({0x91, 60, 100});
    EXPECT_EQ(r.Sounding(0, 60), 2);
    EXPECT_EQ(r.channelSounding[0], 3);
    EXPECT_EQ(r.channelSounding[1], 1);
    const Call& last = r.calls.back();
    // The counts in a record are those after the event. The last note on is the only one on
    // channel 1, so both are 1; the note off below takes note 60 from 2 to 1 and the channel from
    // 3 to 2.
    EXPECT_EQ(last.noteCount, 1);
    EXPECT_EQ(last.channelCount, 1);

    r.Take();
    r.Send({0x80, 60, 0});
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0].noteCount, 1);
    EXPECT_EQ(r.calls[0].channelCount, 2);
}

TEST(KMIDIProcessor, HoldPedalDefersReleasesUntilItComesUp)
{
    // While the pedal is down a note off is reported with hold set but leaves the counts alone.
    // The real release follows when the pedal comes up, as a second note off with hold cleared and
    // lowered counts.
    Recorder r;
    r.Send({0x90, 62, 100});
    r.Send({0x90, 60, 100});
    EXPECT_TRUE(r.Send({0xB0, 64, 64}));  // 64/127 >= 0.5: down
    EXPECT_TRUE(r.hold[0]);
    r.Take();

    r.Send({0x80, 60, 0});
    r.Send({0x80, 62, 0});
    std::vector<Call> held = r.Take();
    ASSERT_EQ(held.size(), 2u);
    for (const Call& c : held)
    {
        // Each note still counts as 1 and the channel as 2, since the pedal keeps both sounding.
        EXPECT_EQ(c.hold, 1);
        EXPECT_EQ(c.noteCount, 1);
        EXPECT_EQ(c.channelCount, 2);
    }
    EXPECT_EQ(r.channelSounding[0], 2);

    EXPECT_TRUE(r.Send({0xB0, 64, 63}));  // 63/127 < 0.5: up
    EXPECT_FALSE(r.hold[0]);
    std::vector<Call> released = r.Take();
    // The pedal is evaluated in the base ProcessMIDIController, after Recorder has noted the
    // controller, so that record comes first. Note 60 is released before 62, although 62 was
    // played first, and the channel count goes 1, then 0.
    ASSERT_EQ(released.size(), 3u);  // the controller, then one note off per held release
    EXPECT_EQ(released[0].op, "controller");
    EXPECT_EQ(released[1].op, "note");
    EXPECT_EQ(released[1].number, 60);
    EXPECT_EQ(released[1].channelCount, 1);
    EXPECT_EQ(released[2].number, 62);
    EXPECT_EQ(released[2].channelCount, 0);
    for (int i = 1; i < 3; ++i)
    {
        EXPECT_EQ(released[i].on, 0);
        EXPECT_EQ(released[i].hold, 0);
        EXPECT_EQ(released[i].noteCount, 0);
        EXPECT_DOUBLE_EQ(released[i].value, 0.0);
    }
    EXPECT_EQ(r.Sounding(0, 60), 0);
    EXPECT_EQ(r.Sounding(0, 62), 0);
}

// Two instances of note 60 exist when the pedal comes up, but only one has had its note off. Just
// that one ends: 2 - 1 leaves the retriggered note sounding.
TEST(KMIDIProcessor, RetriggeredNoteUnderThePedalKeepsSounding)
{
    Recorder r;
    r.Send({0x90, 60, 100});
    r.Send({0xB0, 64, 127});
    r.Send({0x80, 60, 0});
    r.Send({0x90, 60, 100});
    EXPECT_EQ(r.Sounding(0, 60), 2);
    r.Send({0xB0, 64, 0});
    EXPECT_EQ(r.Sounding(0, 60), 1);
    EXPECT_EQ(r.channelSounding[0], 1);
}

// A note can have no more waiting releases than sounding instances. The second note off finds 1
// sounding and 1 waiting, so none is left to release and it is dropped. Counting it would take the
// note to -1 on pedal up, and the final note on would then show 0.
TEST(KMIDIProcessor, RepeatedNoteOffUnderThePedalNeverDrivesCountsNegative)
{
    Recorder r;
    r.Send({0x90, 60, 100});
    r.Send({0xB0, 64, 127});
    r.Send({0x80, 60, 0});
    r.Take();
    r.Send({0x80, 60, 0});  // the only instance already waits for the pedal
    EXPECT_TRUE(r.calls.empty());
    r.Send({0xB0, 64, 0});
    EXPECT_EQ(r.Sounding(0, 60), 0);
    EXPECT_EQ(r.channelSounding[0], 0);
    r.Send({0x90, 60, 100});
    EXPECT_EQ(r.Sounding(0, 60), 1);
}

// The pedal state is kept per channel in hold. The same note sounds on two channels, so a state
// shared between them would show up as a wrongly held or wrongly released note.
TEST(KMIDIProcessor, PedalOfOneChannelLeavesOtherChannelsAlone)
{
    Recorder r;
    r.Send({0x90, 60, 100});
    r.Send({0x91, 60, 100});
    r.Send({0xB0, 64, 127});  // pedal on channel 1 only
    r.Send({0x81, 60, 0});
    EXPECT_EQ(r.Sounding(1, 60), 0);  // released at once
    r.Send({0x80, 60, 0});
    EXPECT_EQ(r.Sounding(0, 60), 1);  // held
    r.Send({0xB1, 64, 0});            // another channel's pedal up releases nothing here
    EXPECT_EQ(r.Sounding(0, 60), 1);
    r.Send({0xB0, 64, 0});
    EXPECT_EQ(r.Sounding(0, 60), 0);
}

TEST(KMIDIProcessor, AllNotesOffReleasesEverySoundingInstance)
{
    Recorder r;
    r.Send({0x90, 60, 100});
    r.Send({0x90, 60, 100});
    r.Send({0x9A, 30, 100});
    r.Send({0xB0, 64, 127});
    r.Send({0x80, 60, 0});
    r.Take();
    // The message arrives on channel 5 while the notes sound on channels 0 and 10, so it must act
    // on all channels.
    EXPECT_TRUE(r.Send({0xB5, 123, 0}));
    std::vector<Call> calls = r.Take();
    int offs = 0;
    for (const Call& c : calls)
        if (c.op == "note")
        {
            ++offs;
            EXPECT_EQ(c.on, 0);
            EXPECT_EQ(c.hold, 0);
        }
    // Two instances of note 60, one of them waiting for the pedal, and one of note 30 make three
    // note offs. A waiting release is not sent twice.
    EXPECT_EQ(offs, 3);
    EXPECT_EQ(r.Sounding(0, 60), 0);
    // A waiting release left here would end a later note 60 at the next pedal up.
    EXPECT_EQ(r.heldReleases[0][60], 0);
    EXPECT_EQ(r.channelSounding[0], 0);
    EXPECT_EQ(r.channelSounding[10], 0);
    // The pedal stays down: it is still held by the player.
    r.Send({0x90, 61, 100});
    // This note off is held, which shows that the pedal state outlived the all notes off.
    r.Send({0x80, 61, 0});
    EXPECT_EQ(r.Sounding(0, 61), 1);
}

// The default mono operation runs all notes off, which in turn sends the note offs. Each step is
// recorded before its base call, so the list shows the nesting from the outside in.
TEST(KMIDIProcessor, MonoModeOnEndsAllNotes)
{
    Recorder r;
    r.Send({0x90, 60, 100});
    r.Take();
    EXPECT_TRUE(r.Send({0xB0, 126, 1}));
    std::vector<Call> calls = r.Take();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0].op, "controller");
    EXPECT_EQ(calls[1].op, "mono");
    EXPECT_EQ(calls[2].op, "allnotesoff");
    EXPECT_EQ(calls[3].op, "note");
    EXPECT_EQ(r.Sounding(0, 60), 0);
}

// ---------------------------------------------------------------- children

TEST(KMIDIProcessor, ChildrenListenByChannelMaskAndEnableFlag)
{
    Recorder parent;
    Recorder onlyChannel2;
    Recorder disabled;
    Recorder all;
    // The mask has one bit per zero-based channel: bit 2 lets through status 0x92 and keeps 0x93
    // out.
    onlyChannel2.channelMask = 1u << 2;
    bool off = false;
    // The flag is reached through a pointer. The child named all leaves it unset and counts as
    // enabled.
    disabled.enabled = &off;
    parent.children.Add(&onlyChannel2);
    parent.children.Add(&disabled);
    parent.children.Add(&all);

    parent.Send({0x92, 60, 100});
    parent.Send({0x93, 61, 100});
    EXPECT_EQ(onlyChannel2.calls.size(), 1u);
    EXPECT_TRUE(disabled.calls.empty());
    EXPECT_EQ(all.calls.size(), 2u);

    // The filter covers channel messages other than notes too, so the disabled child keeps its
    // bend of 0.
    parent.Send({0xE2, 0x7F, 0x7F});
    EXPECT_DOUBLE_EQ(onlyChannel2.pitchBend, 1.0);
    EXPECT_DOUBLE_EQ(disabled.pitchBend, 0.0);

    // All notes off reaches every child, whatever it listens to.
    disabled.Take();
    // Clears the note and the bend received so far, so that the two calls expected below are all
    // that the next step causes.
    onlyChannel2.Take();
    parent.ProcessAllNotesOff(0, 0.0);
    ASSERT_FALSE(disabled.calls.empty());
    EXPECT_EQ(disabled.calls.front().op, "allnotesoff");
    // Children see the parent's note records, not its counting: the parent's note off for
    // its sounding note follows.
    ASSERT_EQ(onlyChannel2.calls.size(), 2u);
    // The parent also ends note 61, but that is on channel 3 and the mask keeps it from this
    // child. One note off therefore follows the all notes off.
    EXPECT_EQ(onlyChannel2.calls[0].op, "allnotesoff");
    EXPECT_EQ(onlyChannel2.calls[1].op, "note");
    EXPECT_EQ(onlyChannel2.calls[1].on, 0);
    EXPECT_EQ(onlyChannel2.calls[1].number, 60);
}

// Shifting a 32-bit value by 32 or more is undefined in C++, so the channel is reduced first: 33
// tests bit 1, which is set, and 32 tests bit 0, which is not.
TEST(KMIDIProcessor, ChannelMaskBitIsTakenModulo32)
{
    KMIDIProcessor child;
    child.channelMask = 1u << 1;
    EXPECT_TRUE(KMIDIProcessor::Listens(child, 33));
    EXPECT_FALSE(KMIDIProcessor::Listens(child, 32));
}

TEST(KMIDIProcessor, NoteAnswerIsTheLastListeningChildsAnswer)
{
    Recorder parent;
    Recorder yes;
    Recorder no;
    no.noteAnswer = false;
    parent.children.Add(&yes);
    parent.children.Add(&no);
    KMIDINote note;
    note.on = 1;
    // The qualified call skips Recorder's override, which would return the parent's own
    // noteAnswer. The base asks the children in order and keeps the last answer: yes, then no,
    // gives false; with no removed, yes remains.
    EXPECT_FALSE(static_cast<KMIDIProcessor&>(parent).KMIDIProcessor::ProcessNote(note));
    parent.children.RemoveAt(1);
    EXPECT_TRUE(static_cast<KMIDIProcessor&>(parent).KMIDIProcessor::ProcessNote(note));
}

// ---------------------------------------------------------------- generated events

TEST(KMIDIProcessor, GenerateNoteEventBytes)
{
    // The status is 0x90 or 0x80 plus the low four channel bits, so 17 becomes channel 1. The note
    // keeps seven bits, so 200 becomes 72. Velocity is limited to 0..1 and multiplied by 127
    // without rounding: 0.25 gives 31.75 and is sent as 31. A NaN must become 0, because
    // converting it to an integer is undefined. The fourth byte is 1 in every case.
    struct Case
    {
        int32_t channel;
        int32_t note;
        double velocity;
        bool on;
        std::vector<int32_t> bytes;
    };
    const Case cases[] = {
        {3, 60, 1.0, true, {0x93, 60, 127, 1}},
        {0, 64, 0.5, true, {0x90, 64, 63, 1}},  // 63.5 truncated
        {15, 127, 0.0, false, {0x8F, 127, 0, 1}},
        {0, 60, 2.0, true, {0x90, 60, 127, 1}},  // out-of-range velocities stay MIDI bytes
        {0, 60, -1.0, true, {0x90, 60, 0, 1}},
        {0, 60, NAN, true, {0x90, 60, 0, 1}},
        {17, 200, 0.25, true, {0x91, 200 & 0x7F, 31, 1}},
    };
    for (const Case& c : cases)
    {
        Recorder r;
        r.GenerateNoteEvent(7, c.channel, c.note, c.velocity, c.on);
        ASSERT_EQ(r.generated.size(), 1u);
        std::vector<int32_t> expected = {7};
        expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(r.generated[0], expected) << c.channel << " " << c.note << " " << c.velocity;
    }
}

// ---------------------------------------------------------------- failures

std::vector<std::string> gReports;
// The sink is a plain function without state of its own, so the texts go into a namespace-level
// list that the test clears at its start.
void CollectReport(const KString& text) { gReports.push_back(text.ToUTF8()); }

TEST(KMIDIProcessor, ExceptionsInsideAreSwallowed)
{
    gReports.clear();
    // The sink is shared by the whole program. The former one is kept here and put back at the
    // end, so later tests do not report into this list.
    KSystemExceptionSink previous = KSetSystemExceptionSink(&CollectReport);
    {
        Recorder r;
        r.throwKException = true;
        EXPECT_TRUE(r.Send({0x90, 60, 100}));
        EXPECT_TRUE(gReports.empty());  // framework exceptions go silently

        r.throwKException = false;
        r.throwOther = true;
        // Calls ProcessNotePerform directly, so the exception is caught and reported there under
        // that name, and the answer is false.
        EXPECT_FALSE(r.ProcessNotePerform(KMIDINote{0, 0.0, 0, 61, 0.5, 1}));
        ASSERT_EQ(gReports.size(), 1u);
        EXPECT_NE(gReports[0].find("KMIDIProcessor::ProcessNotePerform"), std::string::npos);

        r.throwInController = true;
        // throwOther is still set but does not matter: a volume controller never reaches
        // ProcessNote. The exception comes from the controller operation and is caught in
        // ProcessMIDIEvent.
        EXPECT_FALSE(r.Send({0xB0, 7, 100}));
        ASSERT_EQ(gReports.size(), 2u);
        EXPECT_NE(gReports[1].find("KMIDIProcessor::ProcessMIDIEvent"), std::string::npos);
        EXPECT_NE(gReports[1].find("SYSTEM EXCEPTION!"), std::string::npos);

        // All notes off stops at a failing note, but logs it under its own name.
        r.throwInController = false;
        // The notes from the failed calls still count as sounding, otherwise no note off would be
        // sent here. throwOther makes that note off fail, and one report results, although two
        // notes were played.
        r.ProcessAllNotesOff(0, 0.0);
        ASSERT_EQ(gReports.size(), 3u);
        EXPECT_NE(gReports[2].find("KMIDIProcessor::ProcessAllNotesOff"), std::string::npos);
    }
    KSetSystemExceptionSink(previous);
}

// Uses a bare KMIDIProcessor because Recorder's own vectors would allocate. The messages cover a
// note on, a held and a deferred release, a bend and all notes off. Every row has four bytes, so
// the decoder also has to accept a spare byte after a complete message.
TEST(KMIDIProcessor, DecodingAllocatesNothing)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "allocation counting not available";
    KMIDIProcessor p;
    const uint8_t messages[][4] = {{0x90, 60, 100, 0}, {0xB0, 64, 127, 0}, {0x80, 60, 0, 0},
                                   {0xE0, 0, 0x40, 0}, {0xB0, 64, 0, 0},   {0xB0, 123, 0, 0}};
    // Counting begins when this object is made, so the setup above does not enter the result.
    KTestAllocations::Scope scope;
    for (const auto& m : messages)
        p.ProcessMIDIEvent(3, m, 4);
    EXPECT_EQ(scope.Made(), 0);
}

}  // namespace
