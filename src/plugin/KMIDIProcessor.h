// KMIDIProcessor: turns raw MIDI messages and host note events into calls of its virtual
// operations, counts the sounding notes per channel and note, defers note releases while the
// hold pedal is down, and forwards every message to the child processors that listen on its
// channel. It also carries the transport state that the host adapters fill before each block.
//
// Threads: every operation runs on the thread that delivers the events, the host's audio thread
// inside or just before a block ([audio]); there is no lock.
#pragma once

#include <cstdint>

#include "core/KList.h"

class KMIDIProcessor;

// One note on or off, as handed to ProcessNote. The three counts are filled by
// ProcessNotePerform (after the change this record makes).
struct KMIDINote
{
    int32_t sampleOffset = 0;
    double time = 0.0;         // quarter notes
    uint8_t channel = 0;       // 0..15 (16 is the spare row of the note tables)
    uint8_t note = 0;          // 0..127
    double velocity = 0.0;     // 0..1
    int32_t on = 0;            // 1 note on, 0 note off
    int32_t noteCount = 0;     // sounding count of the note
    int32_t channelCount = 0;  // sounding notes of the channel
    int32_t hold = 0;          // hold pedal of the channel down
};

// The polymorphic part: controller values, the children and whom they listen to.
class KMIDIProcessorBase
{
public:
    KMIDIProcessorBase() = default;
    virtual ~KMIDIProcessorBase();
    KMIDIProcessorBase(const KMIDIProcessorBase&) = delete;
    KMIDIProcessorBase& operator=(const KMIDIProcessorBase&) = delete;

    double volume = 0.5;     // 0..1
    double pan = 0.0;        // -1..1
    double pitchBend = 0.0;  // -1..1
    // Not owned: the caller keeps each child alive while it is in the list.
    KList<KMIDIProcessor*> children;
    uint32_t channelMask = 0xFFFFFFFFu;  // bit c: listens on MIDI channel c
    const bool* enabled = nullptr;       // none counts as enabled
};

// Transport and note state.
struct KMIDIState
{
    static constexpr int ChannelRows = 17;  // rows 0..15 are MIDI channels 1..16
    static constexpr int NoteCount = 128;

    double tempo = 120.0;           // beats per minute
    double songPosition = 0.0;      // quarter notes
    double barStartPosition = 0.0;  // quarter notes
    int32_t timeSignatureNumerator = 4;
    int32_t timeSignatureDenominator = 4;
    double sampleRate = 44100.0;
    double cycleStart = -1.0;  // quarter notes; -1 and -1 without a cycle
    double cycleEnd = -1.0;

    // The hold pedal, per channel row: a pedal on one channel must not hold (and then
    // strand) the notes of another.
    bool hold[ChannelRows] = {};

    int32_t heldReleases[ChannelRows][NoteCount] = {};
    int32_t soundingCount[ChannelRows][NoteCount] = {};
    int32_t channelSounding[ChannelRows] = {};

    // Whether any channel's pedal is down.
    bool IsHoldOn() const;
};

class KMIDIProcessor : public KMIDIProcessorBase, public KMIDIState
{
public:
    KMIDIProcessor() = default;
    ~KMIDIProcessor() override;

    // The message operations, in slot order. Arguments: sample offset, time in quarter
    // notes, channel, then the message's own. The defaults forward to listening children and
    // answer the last child's answer (false without children) unless said otherwise.
    // [audio]
    virtual bool ProcessNote(const KMIDINote& note);
    // [audio] Forwards to every child, then sends a note off for every sounding note of every row.
    virtual void ProcessAllNotesOff(int32_t sampleOffset, double time);
    // [audio] Forwards to listening children, then ProcessAllNotesOff.
    virtual void ProcessMonoModeOn(int32_t sampleOffset, double time, int32_t channel);
    // [audio] note -1 is channel pressure; value 0..1.
    virtual bool ProcessAftertouch(int32_t sampleOffset, double time, int32_t channel, int32_t note, double value);
    // [audio]
    virtual bool ProcessProgramChange(int32_t sampleOffset, double time, int32_t channel, int32_t program);
    // [audio] Stores the volume (0..1), forwards.
    virtual bool ProcessVolume(int32_t sampleOffset, double time, int32_t channel, double value);
    // [audio] Stores the pan (-1..1), forwards.
    virtual bool ProcessPan(int32_t sampleOffset, double time, int32_t channel, double value);
    // [audio] Stores the pitch bend (-1..1), forwards. The VST3 adapter's pitch-bend parameter
    // arrives here too, under the plug-in's settings and processing locks.
    virtual bool ProcessPitchBend(int32_t sampleOffset, double time, int32_t channel, double value);
    // [audio] Forwards, then handles 7 volume, 10 pan, 64 hold, 123 all notes off, 126 mono
    // mode (true); any other controller answers false. The VST3 adapter's controller
    // parameters arrive here too, under the plug-in's settings and processing locks.
    virtual bool ProcessMIDIController(int32_t sampleOffset, double time, int32_t channel, int32_t controller,
                                       double value);
    // [audio] Decodes one channel message of length bytes (host events carry 4). Answers false
    // for system messages, a data byte in the status position, a message too short for its
    // status, and whatever raises inside.
    virtual bool ProcessMIDIEvent(int32_t deltaFrames, const uint8_t* bytes, int32_t length);
    // [audio] Builds status 0x90/0x80 | channel, note, velocity x 127 (truncated) and 1, and
    // hands them to GenerateMIDIEvent.
    virtual void GenerateNoteEvent(int32_t sampleOffset, int32_t channel, int32_t note, double velocity, bool on);
    // [audio] Nothing here; the plug-in passes it to its host adapter.
    virtual void GenerateMIDIEvent(int32_t sampleOffset, const uint8_t bytes[4]);

    // [audio] Counts the note (deferring a release while the channel's pedal is down), fills
    // the record's counts and passes it to ProcessNote; its answer. A note off for a note that
    // has no unreleased sounding instance is ignored (false). Raises nothing.
    bool ProcessNotePerform(KMIDINote note);

    // Whether the child listens to a message on the channel.
    static bool Listens(const KMIDIProcessor& child, int32_t channel);

private:
    // Sends a note off for each held release of the channel row (the pedal came up).
    void ReleaseHeldNotes(int32_t sampleOffset, double time, int32_t row);
};
