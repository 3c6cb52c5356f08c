/*
 * Decodes MIDI channel messages and passes them down a tree of processors, counting the sounding
 * notes on the way. ProcessMIDIEvent turns raw bytes into calls: notes go through
 * ProcessNotePerform, which updates the counts, and on to ProcessNote, which only forwards to
 * children, while controllers reach the children first and then act here. soundingCount holds the
 * notes still sounding per channel and pitch, channelSounding their sum per channel, and
 * heldReleases how many of them wait for the pedal. The counts must change together, so that
 * heldReleases never exceeds soundingCount.
 */
#include "plugin/KMIDIProcessor.h"

#include "core/KException.h"

KMIDIProcessorBase::~KMIDIProcessorBase() = default;

bool KMIDIState::IsHoldOn() const
{
    for (bool down : hold)
        if (down)
            return true;
    return false;
}

KMIDIProcessor::~KMIDIProcessor() = default;

bool KMIDIProcessor::Listens(const KMIDIProcessor& child, int32_t channel)
{
    // A child without an enabled flag counts as enabled. The flag is read through its pointer at
    // each event, so a change takes effect with the next one.
    if (child.enabled != nullptr && !*child.enabled)
        return false;
    // The unsigned remainder keeps the shift within 0..31 for any channel: 16 tests bit 16, -1
    // tests bit 31.
    const uint32_t bit = static_cast<uint32_t>(channel) % 32u;
    return ((child.channelMask >> bit) & 1u) != 0;
}

bool KMIDIProcessor::ProcessNote(const KMIDINote& note)
{
    // Each listening child is called, but the answer is the last one's: true followed by false
    // gives false. It stays false when no child listens.
    bool result = false;
    for (KMIDIProcessor* child : children)
        if (Listens(*child, note.channel))
            result = child->ProcessNote(note);
    return result;
}

void KMIDIProcessor::ProcessAllNotesOff(int32_t sampleOffset, double time)
{
    KGuarded("KMIDIProcessor::ProcessAllNotesOff", [&] {
        // Children are called without the Listens check, so a disabled child is reached too.
        for (KMIDIProcessor* child : children)
            child->ProcessAllNotesOff(sampleOffset, time);
        for (int row = 0; row < ChannelRows; ++row)
        {
            for (int n = 0; n < NoteCount; ++n)
            {
                // Pending pedal releases are dropped because the loop below ends the sounding
                // notes anyway; left in place, they would outnumber them.
                heldReleases[row][n] = 0;
                while (soundingCount[row][n] > 0)
                {
                    // The counts drop before the note goes out, so each note off carries what is
                    // left: a pitch sounding three times sends 2, 1 and 0.
                    --soundingCount[row][n];
                    --channelSounding[row];
                    KMIDINote off;
                    off.sampleOffset = sampleOffset;
                    off.time = time;
                    off.channel = static_cast<uint8_t>(row);
                    off.note = static_cast<uint8_t>(n);
                    off.noteCount = soundingCount[row][n];
                    off.channelCount = channelSounding[row];
                    ProcessNote(off);
                }
            }
        }
    });
}

void KMIDIProcessor::ProcessMonoModeOn(int32_t sampleOffset, double time, int32_t channel)
{
    for (KMIDIProcessor* child : children)
        if (Listens(*child, channel))
            child->ProcessMonoModeOn(sampleOffset, time, channel);
    // This ends the notes of all channels, not only those of the given one.
    ProcessAllNotesOff(sampleOffset, time);
}

bool KMIDIProcessor::ProcessAftertouch(int32_t sampleOffset, double time, int32_t channel, int32_t note, double value)
{
    bool result = false;
    for (KMIDIProcessor* child : children)
        if (Listens(*child, channel))
            result = child->ProcessAftertouch(sampleOffset, time, channel, note, value);
    return result;
}

bool KMIDIProcessor::ProcessProgramChange(int32_t sampleOffset, double time, int32_t channel, int32_t program)
{
    bool result = false;
    for (KMIDIProcessor* child : children)
        if (Listens(*child, channel))
            result = child->ProcessProgramChange(sampleOffset, time, channel, program);
    return result;
}

bool KMIDIProcessor::ProcessVolume(int32_t sampleOffset, double time, int32_t channel, double value)
{
    // One value serves all channels, so the latest change wins, and it is kept even when no child
    // listens.
    volume = value;
    bool result = false;
    for (KMIDIProcessor* child : children)
        if (Listens(*child, channel))
            result = child->ProcessVolume(sampleOffset, time, channel, value);
    return result;
}

bool KMIDIProcessor::ProcessPan(int32_t sampleOffset, double time, int32_t channel, double value)
{
    pan = value;
    bool result = false;
    for (KMIDIProcessor* child : children)
        if (Listens(*child, channel))
            result = child->ProcessPan(sampleOffset, time, channel, value);
    return result;
}

bool KMIDIProcessor::ProcessPitchBend(int32_t sampleOffset, double time, int32_t channel, double value)
{
    pitchBend = value;
    bool result = false;
    for (KMIDIProcessor* child : children)
        if (Listens(*child, channel))
            result = child->ProcessPitchBend(sampleOffset, time, channel, value);
    return result;
}

bool KMIDIProcessor::ProcessMIDIController(int32_t sampleOffset, double time, int32_t channel, int32_t controller,
                                           double value)
{
    // The children's answers are ignored: the result says only whether the switch below knows the
    // controller.
    for (KMIDIProcessor* child : children)
        if (Listens(*child, channel))
            child->ProcessMIDIController(sampleOffset, time, channel, controller, value);

    switch (controller)
    {
    case 7: ProcessVolume(sampleOffset, time, channel, value); return true;
    // Maps 0..1 to -1..1, so 0.5 becomes the centre, 0.
    case 10: ProcessPan(sampleOffset, time, channel, 2.0 * value - 1.0); return true;
    case 64:
    {
        if (channel < 0 || channel >= ChannelRows)
            return true;
        // From 7-bit data, 64 is the first value that counts as down: 64/127 is about 0.504,
        // 63/127 about 0.496.
        const bool down = value >= 0.5;
        const bool wasDown = hold[channel];
        hold[channel] = down;
        // Only the change from down to up releases notes; a repeated pedal-up does nothing.
        if (wasDown && !down)
            ReleaseHeldNotes(sampleOffset, time, channel);
        return true;
    }
    case 123: ProcessAllNotesOff(sampleOffset, time); return true;
    case 126: ProcessMonoModeOn(sampleOffset, time, channel); return true;
    default: return false;
    }
}

void KMIDIProcessor::ReleaseHeldNotes(int32_t sampleOffset, double time, int32_t row)
{
    for (int n = 0; n < NoteCount; ++n)
    {
        // The sounding count bounds the loop too: a release never takes a count below 0.
        while (heldReleases[row][n] > 0 && soundingCount[row][n] > 0)
        {
            --heldReleases[row][n];
            --soundingCount[row][n];
            --channelSounding[row];
            KMIDINote off;
            off.sampleOffset = sampleOffset;
            off.time = time;
            off.channel = static_cast<uint8_t>(row);
            off.note = static_cast<uint8_t>(n);
            off.noteCount = soundingCount[row][n];
            off.channelCount = channelSounding[row];
            ProcessNote(off);
        }
        // Clears any releases that had no sounding note left, so they cannot carry over to the
        // next pedal press.
        heldReleases[row][n] = 0;
    }
}

bool KMIDIProcessor::ProcessNotePerform(KMIDINote note)
{
    return KGuarded("KMIDIProcessor::ProcessNotePerform", false, [&] {
        const int row = note.channel;
        const int n = note.note;
        if (row >= ChannelRows || n >= NoteCount)
            return false;
        int32_t& sounding = soundingCount[row][n];
        if (note.on != 0)
        {
            ++sounding;
            ++channelSounding[row];
        }
        else
        {
            // Only an instance that sounds and is not already waiting for the pedal can be
            // released; a stray or repeated note off changes nothing.
            if (sounding - heldReleases[row][n] < 1)
                return false;
            // Under the pedal a note off only marks the note, which goes on counting as sounding.
            // Two presses and two such releases leave sounding 2 and heldReleases 2, and a third
            // release is refused because 2 - 2 < 1. Pedal up then sends two note offs with counts
            // 1 and 0.
            if (hold[row])
                ++heldReleases[row][n];
            else
            {
                --sounding;
                --channelSounding[row];
            }
        }
        // A note off is forwarded even when the pedal keeps the note; the hold field and the
        // unchanged noteCount let the receiver tell.
        note.noteCount = sounding;
        note.channelCount = channelSounding[row];
        note.hold = hold[row] ? 1 : 0;
        return ProcessNote(note);
    });
}

namespace
{

// Data bytes carry 7 bits; a set top bit is masked off so that no value leaves its range.
inline int32_t DataByte(uint8_t b) { return b & 0x7F; }

}  // namespace

bool KMIDIProcessor::ProcessMIDIEvent(int32_t deltaFrames, const uint8_t* bytes, int32_t length)
{
    return KGuarded("KMIDIProcessor::ProcessMIDIEvent", false, [&] {
        if (bytes == nullptr || length < 1)
            return false;
        const int32_t offset = deltaFrames > 0 ? deltaFrames - 1 : deltaFrames;
        const uint8_t status = bytes[0];
        // Only channel messages pass: a first byte below 0x80 is data, and 0xF0 upwards are system
        // messages.
        if (status < 0x80 || status >= 0xF0)
            return false;
        const int32_t kind = status & 0xF0;
        const int32_t needed = (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
        if (length < needed)
            return false;

        // Converts samples to beats: at tempo 120 and 44100 Hz, an offset of 22050 adds 22050 *
        // 120 / (44100 * 60) = 1 beat. Without a sample rate the song position is used alone,
        // which avoids dividing by 0.
        const double time = sampleRate > 0.0 ? offset * tempo / (sampleRate * 60.0) + songPosition : songPosition;
        const int32_t channel = status & 0x0F;
        const int32_t data1 = DataByte(bytes[1]);
        const int32_t data2 = needed > 2 ? DataByte(bytes[2]) : 0;

        switch (kind)
        {
        case 0x80:
        case 0x90:
        {
            // Velocities 1..127 become 0..126 before the division, so the loudest note gives
            // 126/127, about 0.992, and the softest 0.
            int32_t v = data2;
            if (v > 0)
                --v;
            KMIDINote note;
            note.sampleOffset = offset;
            note.time = time;
            note.channel = static_cast<uint8_t>(channel);
            note.note = static_cast<uint8_t>(data1);
            note.velocity = v / 127.0;
            // A note on with velocity 0 is a note off in MIDI. The test uses data2, not v, because
            // velocity 1 has v = 0 and must still start a note.
            note.on = (kind == 0x90 && data2 != 0) ? 1 : 0;
            ProcessNotePerform(note);
            return true;
        }
        case 0xA0: ProcessAftertouch(offset, time, channel, data1, data2 / 127.0); return true;
        case 0xB0: return ProcessMIDIController(offset, time, channel, data1, data2 / 127.0);
        case 0xC0: ProcessProgramChange(offset, time, channel, data1); return false;
        // Channel pressure has no note number, so -1 stands for the whole channel.
        case 0xD0: ProcessAftertouch(offset, time, channel, -1, data1 / 127.0); return true;
        // The 14-bit value 0..16383 maps to -1..1. The wheel's centre, 8192, gives about 0.00006,
        // so code must not expect exactly 0 there.
        case 0xE0: ProcessPitchBend(offset, time, channel, (data2 * 128 + data1) / 8191.5 - 1.0); return true;
        default: return false;
        }
    });
}

void KMIDIProcessor::GenerateNoteEvent(int32_t sampleOffset, int32_t channel, int32_t note, double velocity, bool on)
{
    // Generated events go to the host: every byte is kept inside its MIDI range.
    double scaled = velocity * 127.0;
    // Written as a negated comparison so that a NaN velocity also becomes 0, before the conversion
    // to an integer.
    if (!(scaled >= 0.0))
        scaled = 0.0;
    if (scaled > 127.0)
        scaled = 127.0;
    uint8_t bytes[4];
    bytes[0] = static_cast<uint8_t>((on ? 0x90 : 0x80) | (channel & 0x0F));
    bytes[1] = static_cast<uint8_t>(note & 0x7F);
    // The fraction is cut off, not rounded: velocity 0.5 scales to 63.5 and is sent as 63.
    bytes[2] = static_cast<uint8_t>(static_cast<int32_t>(scaled));
    bytes[3] = 1;
    GenerateMIDIEvent(sampleOffset, bytes);
}

// Discards the event, so at this level a generated note has no effect.
void KMIDIProcessor::GenerateMIDIEvent(int32_t, const uint8_t[4]) {}
