// Doubles for the VST3 adapter's tests: a product shell over the plug-in tests' effect that also
// processes audio and records MIDI, and the host objects a VST3 host hands to a plug-in.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/vst3/KVST3Abi.h"
#include "platform/vst3/KVST3Ref.h"
#include "plugin/KAudioPluginTestDoubles.h"
#include "plugin/vst3/KAudioPluginVST3Adapter.h"

namespace KVst3AdapterTest
{

using namespace KVst3;
using KAudioPluginTest::TestShell;

// A shell with a chosen channel layout; Process halves channel 8g + c into the same output slot.
class Vst3Shell : public TestShell
{
public:
    // The offset, time and channel of a controller message are dropped here, so a test cannot tell
    // from this record which channel a value came in on.
    struct Controller
    {
        int32_t controller;
        double value;
    };

    // The names made by TestShell are thrown away and rebuilt, because the channel count follows
    // from the name lists: groups times perGroup, so the defaults give 1 * 2 = 2 inputs and 2
    // outputs. Zero groups leave that side's list empty, which gives a shell without inputs or
    // outputs.
    Vst3Shell(KAudioPluginEditorHost* windows = nullptr, int inputGroups = 1, int outputGroups = 1, int perGroup = 2)
        : TestShell(windows)
    {
        channelsPerGroup = perGroup;
        inputChannelNames.Clear();
        outputChannelNames.Clear();
        for (int i = 0; i < inputGroups * perGroup; ++i)
            inputChannelNames.Add(KString("In"));
        for (int i = 0; i < outputGroups * perGroup; ++i)
            outputChannelNames.Add(KString("Out"));
    }
    // Tells the test that the shell is gone at a time when its pointer to the shell can no longer
    // be used.
    ~Vst3Shell() override
    {
        if (destroyed != nullptr)
            *destroyed = true;
    }

    // Goes through all MaxChannels slots and not just the named channels, so both arrays must have
    // that many entries, with null for an unused slot. An output whose input is null is left as it
    // was, not cleared. Input and output may be the same buffer, since each sample is read before
    // it is written.
    void Process(float** inputs, float** outputs, int32_t sampleCount) override
    {
        ++processCalls;
        for (int32_t slot = 0; slot < MaxChannels; ++slot)
            if (inputs[slot] != nullptr && outputs[slot] != nullptr)
                for (int32_t i = 0; i < sampleCount; ++i)
                    outputs[slot][i] = 0.5f * inputs[slot][i];
    }
    int32_t GetTailLength() override { return tail; }
    // With the flag set, the latency is reported from inside initialisation, after the base has
    // finished its own part.
    void InitProcessing() override
    {
        TestShell::InitProcessing();
        if (reportLatencyOnInit)
            UpdateReportedLatency();
    }

    // Recorded before it is forwarded, so the value is in the list whatever the base answers; the
    // controller, program and MIDI event methods do the same.
    bool ProcessPitchBend(int32_t offset, double time, int32_t channel, double value) override
    {
        pitchBends.push_back(value);
        return TestShell::ProcessPitchBend(offset, time, channel, value);
    }
    bool ProcessMIDIController(int32_t offset, double time, int32_t channel, int32_t controller, double value) override
    {
        controllers.push_back({controller, value});
        return TestShell::ProcessMIDIController(offset, time, channel, controller, value);
    }
    bool ProcessProgramChange(int32_t offset, double time, int32_t channel, int32_t program) override
    {
        programChanges.push_back({channel, program});
        return TestShell::ProcessProgramChange(offset, time, channel, program);
    }
    // Notes end here: unlike the other MIDI calls, they are not passed on to TestShell.
    bool ProcessNote(const KMIDINote& note) override
    {
        notes.push_back(note);
        return true;
    }
    bool ProcessMIDIEvent(int32_t deltaFrames, const uint8_t* bytes, int32_t length) override
    {
        // The bytes are copied, so the record stays valid after the caller's buffer is gone. The
        // frame offset is not kept.
        midiEvents.push_back(std::vector<uint8_t>(bytes, bytes + length));
        return TestShell::ProcessMIDIEvent(deltaFrames, bytes, length);
    }

    // May stay null. When set, the bool it points to must outlive the shell, because the
    // destructor writes to it.
    bool* destroyed = nullptr;
    int processCalls = 0;
    int32_t tail = 0;
    bool reportLatencyOnInit = false;
    std::vector<double> pitchBends;
    std::vector<Controller> controllers;
    std::vector<std::pair<int32_t, int32_t>> programChanges;  // channel, program
    std::vector<KMIDINote> notes;
    std::vector<std::vector<uint8_t>> midiEvents;
};

// Counts references only; the test owns them.
template <class I>
class HostObject : public I
{
public:
    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (I::iid.matches(iid) || FUnknown::iid.matches(iid))
        {
            addRef();
            *obj = static_cast<I*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return ++references; }
    // Reaching zero deletes nothing, so these objects can be locals or fixture members. The count
    // is a plain integer, meant for one thread.
    uint32 release() override { return --references; }
    // Leaves out the test's own reference: after two addRef calls and one release the count is 2
    // and this gives 1. A test expects 0 once the plug-in has let go.
    uint32 heldByPlugin() const { return references - 1; }

private:
    uint32 references = 1;
};

class FakeHostApplication : public HostObject<IHostApplication>
{
public:
    tresult getName(String128 name) override
    {
        // The size is taken from the type because the parameter itself is just a pointer. Clearing
        // the whole array first leaves no stray characters behind the short name.
        std::memset(name, 0, sizeof(String128));
        const char16_t text[] = u"Unit Host";
        std::memcpy(name, text, sizeof text);
        return kResultOk;
    }
    // No class can be created, so the adapter has to manage without objects made by the host.
    tresult createInstance(TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kResultFalse;
    }
};

// All calls go into one list, so a test can check their order across parameters as well as their
// number.
class RecordingHandler : public HostObject<IComponentHandler>
{
public:
    tresult beginEdit(ParamID id) override
    {
        log.push_back("begin " + std::to_string(id));
        return kResultOk;
    }
    tresult performEdit(ParamID id, ParamValue value) override
    {
        // std::to_string prints a double with six decimals: id 1 with 0.5 becomes "perform 1
        // 0.500000".
        log.push_back("perform " + std::to_string(id) + " " + std::to_string(value));
        // Runs after the entry is logged, so whatever the callback sets off is logged behind it.
        if (onPerform)
            onPerform(id, value);
        return kResultOk;
    }
    tresult endEdit(ParamID id) override
    {
        log.push_back("end " + std::to_string(id));
        return kResultOk;
    }
    tresult restartComponent(int32 flags) override
    {
        log.push_back("restart " + std::to_string(flags));
        return kResultOk;
    }

    std::vector<std::string> log;
    std::function<void(ParamID, ParamValue)> onPerform;
};

class FakeFrame : public HostObject<IPlugFrame>
{
public:
    // With the default settings onSize is called inside the view's own resize request, so the view
    // is entered again before its call returns. The size asked for is stored first, before the
    // view gets hold of the rectangle.
    tresult resizeView(IPlugView* view, ViewRect* rect) override
    {
        requests.push_back(*rect);
        if (answer == kResultOk && sizeAtOnce && view != nullptr)
            view->onSize(rect);
        return answer;
    }

    std::vector<ViewRect> requests;
    tresult answer = kResultOk;
    // False: a granted request is answered with onSize later, by the test, or never.
    bool sizeAtOnce = true;
};

// A host stream over bytes that hands out at most `piece` bytes per read.
class TrickleStream : public HostObject<IBStream>
{
public:
    explicit TrickleStream(std::vector<uint8_t> bytes = {}, int32 piece = 1024) : data(std::move(bytes)), piece(piece)
    {
    }

    tresult read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        ++reads;
        const int32 left = static_cast<int32>(data.size() - position);
        // The smallest of the three limits wins: with 10 bytes, position 8, piece 4 and 6 bytes
        // asked for, n is 2. A position past the end makes left negative (size 4, position 6 gives
        // -2), which becomes 0.
        const int32 n = std::max<int32>(0, std::min({numBytes, piece, left}));
        if (n > 0)
            std::memcpy(buffer, data.data() + position, static_cast<size_t>(n));
        position += static_cast<size_t>(n);
        if (numBytesRead != nullptr)
            *numBytesRead = n;
        // By default a short read still answers kResultOk, so the reader has to go by the count it
        // gets back.
        return falseOnShortRead && n < numBytes ? kResultFalse : kResultOk;
    }
    // Appends at the end whatever the position is and does not move it. With a small writePiece
    // the caller must send the rest again, going by numBytesWritten.
    tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        ++writes;
        const int32 n = std::max<int32>(0, std::min(numBytes, writePiece));
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        data.insert(data.end(), bytes, bytes + n);
        if (numBytesWritten != nullptr)
            *numBytesWritten = n;
        return kResultOk;
    }
    // The mode is ignored and pos is taken from the start of the data. A position past the end is
    // accepted; reads there give 0 bytes.
    tresult seek(int64 pos, int32, int64* result) override
    {
        position = static_cast<size_t>(pos);
        if (result != nullptr)
            *result = pos;
        return kResultOk;
    }
    tresult tell(int64* pos) override
    {
        *pos = static_cast<int64>(position);
        return kResultOk;
    }

    std::vector<uint8_t> data;
    size_t position = 0;
    int32 piece;
    // Bytes taken per write, and whether a read that gives fewer bytes than asked answers false.
    int32 writePiece = 0x7FFFFFFF;
    bool falseOnShortRead = false;
    int reads = 0;
    int writes = 0;
};

}  // namespace KVst3AdapterTest
