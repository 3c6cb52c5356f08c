// A dummy effect derived from AudioEffectX, driven only through its AEffect record as a host does.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/vst2/AudioEffectX.h"

using namespace KVst2;

namespace
{

// ---------------------------------------------------------------- a fake host

struct HostCall
{
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    float opt;
};

// Stands in for the host side: it logs the calls it gets and holds the replies a test may change
// beforehand, such as version and time.
struct FakeHost
{
    std::vector<HostCall> calls;
    VstTimeInfo time{};
    VstIntPtr version = 2400;
    int eventsReceived = 0;

    int Count(VstInt32 opcode) const
    {
        int n = 0;
        for (const HostCall& c : calls)
            n += c.opcode == opcode ? 1 : 0;
        return n;
    }
    // Searches backwards, so the newest matching call wins. The result points into the calls
    // vector and may dangle once another callback is logged, so read it before calling the host
    // again.
    const HostCall* Last(VstInt32 opcode) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->opcode == opcode)
                return &*it;
        return nullptr;
    }
};

// HostCallback finds the fake host through this global and not through the user field of the
// record, which is filled in only after the effect's constructor has returned. It must be set
// before any callback can arrive.
FakeHost* gHost = nullptr;

// Logs each call before answering it, so opcodes that fall to the default reply of 0 can still be
// counted. The ptr argument is not logged; a test sees its effect only through the reply or
// through eventsReceived.
VstIntPtr HostCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    gHost->calls.push_back({opcode, index, value, opt});
    switch (opcode)
    {
    case audioMasterVersion: return gHost->version;
    // Returns the address of the host's own member, which lets a test compare pointers to show
    // that the reply came through unchanged.
    case audioMasterGetTime: return reinterpret_cast<VstIntPtr>(&gHost->time);
    case audioMasterProcessEvents: gHost->eventsReceived += static_cast<VstEvents*>(ptr)->numEvents; return 1;
    case audioMasterSizeWindow:
    case audioMasterIOChanged: return 1;
    case audioMasterCanDo: return std::strcmp(static_cast<char*>(ptr), "sizeWindow") == 0 ? 1 : -1;
    // The letters and the terminator take 101 bytes, so the buffer passed in ptr must have at
    // least that much room.
    case audioMasterGetVendorString:
        // A careless host writing more than the limit (still inside a sane buffer).
        std::memset(ptr, 'V', 100);
        static_cast<char*>(ptr)[100] = 0;
        return 1;
    default: return 0;
    }
}

// ---------------------------------------------------------------- the dummy effect

bool gEffectDeleted = false;

// Minimal editor that records what reaches it, so tests can tell whether an opcode was routed to
// the editor and with which arguments.
class DummyEditor : public AEffEditor
{
public:
    // The order is top, left, bottom, right, so this rectangle is 400 wide and 300 high.
    explicit DummyEditor(AudioEffect* e) : AEffEditor(e) { rect = {0, 0, 300, 400}; }
    bool getRect(ERect** r) override
    {
        *r = &rect;
        return true;
    }
    // The base call has to stay: window() reads systemWindow, which this class does not set
    // itself.
    bool open(void* ptr) override
    {
        AEffEditor::open(ptr);
        return true;
    }
    void idle() override { ++idles; }
    // The return value tells the host whether the key was used; here only VKEY_RETURN is, though
    // each key is recorded.
    bool onKeyDown(VstKeyCode& k) override
    {
        lastKey = k;
        return k.virt == VKEY_RETURN;
    }
    void* window() const { return systemWindow; }
    ERect rect;
    int idles = 0;
    VstKeyCode lastKey;
};

// An effect that is awkward on purpose: it returns overlong or unterminated text, throws from one
// getter and does not check its indexes. The tests can therefore show that the base class guards
// the host from all this. Its public fields record what got through.
class DummyEffect : public AudioEffectX
{
public:
    static constexpr VstInt32 kParams = 3;

    explicit DummyEffect(audioMasterCallback host) : AudioEffectX(host, 1, kParams)
    {
        setUniqueID(FourCC('K', 'O', 'r', 'v'));
        setNumInputs(2);
        setNumOutputs(2);
        canProcessReplacing();
        programsAreChunks();
        editorObject = new DummyEditor(this);
        setEditor(editorObject);
    }
    // Once the object is gone its fields can't be read, so a global flag is what proves the
    // deletion.
    ~DummyEffect() override { gEffectDeleted = true; }

    // There is no range check, so an index outside 0 to kParams - 1 would touch memory beyond
    // values. The wrapper has to refuse such indexes first.
    void setParameter(VstInt32 index, float value) override { values[index] = value; }
    float getParameter(VstInt32 index) override
    {
        if (index == 2)
            throw std::runtime_error("must not reach the host");
        return values[index];
    }
    // The limit passed here is that of the scratch buffer, not that of the host's buffer. The
    // shorter cut to 24 characters must therefore happen in the base class after this returns.
    void getParameterName(VstInt32 index, char* text) override
    {
        // Parameter 1 has a 30-character identifier.
        CopyText(text, index == 1 ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd" : "Gain", kTextScratchSize - 1);
    }
    void getParameterDisplay(VstInt32, char* text) override
    {
        CopyText(text, "0123456789012345678901234567890123456789", kTextScratchSize - 1);
    }
    void getParameterLabel(VstInt32, char* text) override { CopyText(text, "dB", kTextScratchSize - 1); }
    // Writes 200 bytes and no terminator, so the caller must supply a buffer at least that large
    // and end the text itself.
    void getProgramName(char* name) override { std::memset(name, 'P', 200); }
    bool getEffectName(char* name) override
    {
        CopyText(name, "An effect name that is longer than thirty-two", kTextScratchSize - 1);
        return true;
    }
    bool getVendorString(char* text) override
    {
        CopyText(text, "Kelvane", kTextScratchSize - 1);
        return true;
    }
    VstInt32 getVendorVersion() override { return 1; }
    VstInt32 canDo(char* text) override
    {
        if (std::strcmp(text, "receiveVstTimeInfo") == 0)
            return kVstCanDoYes;
        if (std::strcmp(text, "bypass") == 0)
            return kVstCanDoNo;
        return kVstCanDoUnknown;
    }
    bool getInputProperties(VstInt32 index, VstPinProperties* p) override
    {
        if (index >= 2)
            return false;
        std::memset(p->label, 'L', sizeof p->label);  // no terminator: the base must add one
        std::memset(p->shortLabel, 'S', sizeof p->shortLabel);
        p->flags = kVstPinIsActive | kVstPinIsStereo;
        p->arrangementType = kSpeakerArrStereo;
        return true;
    }
    // A null arrangement is recorded as -1, which differs from both a real channel count and the
    // initial 0 that means no call was made.
    bool setSpeakerArrangement(VstSpeakerArrangement* in, VstSpeakerArrangement* out) override
    {
        inChannels = in != nullptr ? in->numChannels : -1;
        outChannels = out != nullptr ? out->numChannels : -1;
        return true;
    }
    bool getSpeakerArrangement(VstSpeakerArrangement** in, VstSpeakerArrangement** out) override
    {
        *in = &arrangement;
        *out = &arrangement;
        return true;
    }
    bool getVst3ClassId(unsigned char id[16]) override
    {
        for (int i = 0; i < 16; ++i)
            id[i] = static_cast<unsigned char>(0xA0 + i);
        return true;
    }
    // The host receives a pointer into the chunk member, not a copy. It stays valid only until the
    // string is changed by the next call or the effect is deleted.
    VstInt32 getChunk(void** data, bool isPreset) override
    {
        chunkWasPreset = isPreset;
        chunk = "state-bytes";
        *data = chunk.data();
        return static_cast<VstInt32>(chunk.size());
    }
    // The cast would turn a negative size into a huge one, so such sizes must be stopped before
    // they get here. The data needs no terminator because the length is explicit.
    VstInt32 setChunk(void* data, VstInt32 size, bool) override
    {
        received.assign(static_cast<char*>(data), static_cast<size_t>(size));
        return 1;
    }
    // Copies each MIDI event by value because the host's block need not outlive the call. Null
    // entries and other event types are skipped, since only a kVstMidiType entry may be read as a
    // VstMidiEvent.
    VstInt32 processEvents(VstEvents* ev) override
    {
        for (VstInt32 i = 0; i < ev->numEvents; ++i)
            if (ev->events[i] != nullptr && ev->events[i]->type == kVstMidiType)
                midi.push_back(*reinterpret_cast<VstMidiEvent*>(ev->events[i]));
        return 1;
    }
    void resume() override { ++resumes; }
    void suspend() override { ++suspends; }
    void open() override { opened = true; }

    void processReplacing(float** in, float** out, VstInt32 frames) override
    {
        for (int c = 0; c < 2; ++c)
            for (VstInt32 i = 0; i < frames; ++i)
                out[c][i] = in[c][i] * 2.0f;
    }
    // Adds to the output where processReplacing overwrites it. That difference is what the
    // processing test measures.
    void process(float** in, float** out, VstInt32 frames) override
    {
        for (int c = 0; c < 2; ++c)
            for (VstInt32 i = 0; i < frames; ++i)
                out[c][i] += in[c][i] * 2.0f;
    }

    // Helpers that call the host as the adapter will.
    using AudioEffectX::getTimeInfo;

    float values[kParams] = {};
    std::string chunk, received;
    bool chunkWasPreset = false;
    std::vector<VstMidiEvent> midi;
    VstSpeakerArrangement arrangement{};
    VstInt32 inChannels = 0, outChannels = 0;
    int resumes = 0, suspends = 0;
    bool opened = false;
    // Keeps the concrete type, so tests can read idles, lastKey and window() without casting the
    // base editor pointer.
    DummyEditor* editorObject;
};

// Builds one effect per test and talks to it through its AEffect record. The plugin pointer serves
// to inspect the state behind the record or to trigger calls towards the host.
class AudioEffectXTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the effect is constructed, so a callback made from the constructor would
        // already find its host.
        gHost = &host;
        gEffectDeleted = false;
        plugin = new DummyEffect(&HostCallback);
        effect = plugin->getAeffect();
        effect->user = &host;  // what Ardour does right after the entry
    }
    // Closes the effect unless the test has already done so, since a second effClose would go
    // through a deleted object. gHost is cleared last, so callbacks made while closing still work.
    void TearDown() override
    {
        if (!gEffectDeleted)
            Dispatch(effClose);
        EXPECT_TRUE(gEffectDeleted);
        gHost = nullptr;
    }
    // Goes through the function pointer in the record, so the base class's own decoding and guards
    // run as they would for a real host.
    VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    FakeHost host;
    DummyEffect* plugin = nullptr;
    AEffect* effect = nullptr;
};

}  // namespace

TEST_F(AudioEffectXTest, RecordAsAHostFindsIt)
{
    EXPECT_EQ(effect->magic, kEffectMagic);
    EXPECT_EQ(effect->object, plugin);
    EXPECT_EQ(effect->user, &host);
    // The four characters are packed with the first one highest: K is 0x4B, O is 0x4F, r is 0x72
    // and v is 0x76.
    EXPECT_EQ(effect->uniqueID, 0x4B4F7276);
    EXPECT_EQ(effect->numParams, DummyEffect::kParams);
    EXPECT_EQ(effect->numPrograms, 1);
    EXPECT_EQ(effect->flags & (effFlagsCanReplacing | effFlagsProgramChunks | effFlagsHasEditor),
              effFlagsCanReplacing | effFlagsProgramChunks | effFlagsHasEditor);
    // The constructor never announces double precision, so this flag has to stay clear.
    EXPECT_EQ(effect->flags & effFlagsCanDoubleReplacing, 0);
    EXPECT_EQ(effect->resvd1, 0);
    EXPECT_EQ(effect->resvd2, 0);
    // A host only treats replacing as real when the two process pointers differ.
    ASSERT_NE(effect->process, nullptr);
    ASSERT_NE(effect->processReplacing, nullptr);
    EXPECT_NE(reinterpret_cast<void*>(effect->process), reinterpret_cast<void*>(effect->processReplacing));

    EXPECT_EQ(Dispatch(effOpen), 0);
    EXPECT_TRUE(plugin->opened);
    EXPECT_EQ(Dispatch(effGetVstVersion), 2400);
    EXPECT_EQ(Dispatch(effGetPlugCategory), kPlugCategEffect);
    EXPECT_EQ(Dispatch(effGetVendorVersion), 1);
    // The value argument selects the direction: 1 leads to resume() and 0 to suspend(), hence one
    // of each below.
    EXPECT_EQ(Dispatch(effMainsChanged, 0, 1), 0);
    EXPECT_EQ(Dispatch(effMainsChanged, 0, 0), 0);
    EXPECT_EQ(plugin->resumes, 1);
    EXPECT_EQ(plugin->suspends, 1);
    // The sample rate travels in the float argument, the block size in the integer value.
    Dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
    Dispatch(effSetBlockSize, 0, 512);
    EXPECT_EQ(plugin->getSampleRate(), 96000.0f);
    EXPECT_EQ(plugin->getBlockSize(), 512);
    EXPECT_EQ(Dispatch(9999), 0);    // unknown opcode
    EXPECT_EQ(effect->user, &host);  // never written by the plug-in
}

TEST_F(AudioEffectXTest, ParametersThroughTheRecord)
{
    effect->setParameter(effect, 0, 0.25f);
    effect->setParameter(effect, 1, 0.75f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 0.25f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 1), 0.75f);
    // Indexes outside the parameter range are refused without effect.
    effect->setParameter(effect, DummyEffect::kParams, 1.0f);
    effect->setParameter(effect, -1, 1.0f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, -1), 0.0f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 100), 0.0f);
    // An exception inside the plug-in never reaches the host.
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 2), 0.0f);
    EXPECT_EQ(Dispatch(effCanBeAutomated, 0), 1);
    EXPECT_EQ(Dispatch(effCanBeAutomated, 7), 0);
}

TEST_F(AudioEffectXTest, ReplacingOverwritesAndProcessAccumulates)
{
    float inL[4] = {1, 2, 3, 4}, inR[4] = {-1, -2, -3, -4};
    float outL[4] = {10, 10, 10, 10}, outR[4] = {10, 10, 10, 10};
    float* in[2] = {inL, inR};
    float* out[2] = {outL, outR};
    effect->processReplacing(effect, in, out, 4);
    EXPECT_FLOAT_EQ(outL[3], 8.0f);
    EXPECT_FLOAT_EQ(outR[0], -2.0f);
    // Runs on the buffers left by the replacing call: 8 + 4 * 2 = 16 on the left and -2 + -1 * 2 =
    // -4 on the right. The initial 10s are already gone, which shows that the first call overwrote
    // them.
    effect->process(effect, in, out, 4);
    EXPECT_FLOAT_EQ(outL[3], 16.0f);
    EXPECT_FLOAT_EQ(outR[0], -4.0f);
}

TEST_F(AudioEffectXTest, TextsAreBoundedAndTerminated)
{
    // One text query and the length the host should see, not counting the terminator.
    struct Case
    {
        VstInt32 opcode;
        VstInt32 index;
        size_t expectedLength;
    } cases[] = {
        {effGetParamName, 0, 4},      // "Gain"
        {effGetParamName, 1, 24},     // 30 characters cut to 24
        {effGetParamDisplay, 0, 24},  // 40 characters cut
        {effGetParamLabel, 0, 2},     // "dB"
        {effGetParamName, 5, 0},      // no such parameter: empty
        {effGetProgramName, 0, 24},   // 200 characters written into the scratch buffer
        {effGetEffectName, 0, 32},   {effGetVendorString, 0, 7},
    };
    for (const Case& c : cases)
    {
        char buffer[300];
        // The fill makes both errors visible: a missing terminator gives a wrong strlen, and an
        // overrun destroys the X behind it. For "Gain" the terminator sits at index 4 and index 5
        // must still be X.
        std::memset(buffer, 'X', sizeof buffer);
        Dispatch(c.opcode, c.index, 0, buffer);
        EXPECT_EQ(std::strlen(buffer), c.expectedLength) << c.opcode << "/" << c.index;
        EXPECT_EQ(buffer[c.expectedLength + 1], 'X') << "wrote past the terminator, opcode " << c.opcode;
    }
    // A stricter bound for hosts with exact 8 + 1 buffers.
    plugin->setParamTextBound(kVstMaxParamStrLen);
    // Room for 8 characters, the terminator and four guard bytes.
    char small[kVstMaxParamStrLen + 1 + 4];
    std::memset(small, 'X', sizeof small);
    Dispatch(effGetParamName, 1, 0, small);
    EXPECT_STREQ(std::string(small, 8).c_str(), "ABCDEFGH");
    EXPECT_EQ(small[8], 0);
    EXPECT_EQ(small[9], 'X');
    // Null buffers are ignored.
    EXPECT_EQ(Dispatch(effGetParamName, 0, 0, nullptr), 0);
    EXPECT_EQ(Dispatch(effGetEffectName, 0, 0, nullptr), 0);
}

TEST_F(AudioEffectXTest, CanDoAnswersAreSignCorrect)
{
    char bypass[] = "bypass";
    char timeInfo[] = "receiveVstTimeInfo";
    char other[] = "hasCockosExtensions";
    // The 32-bit -1 must be sign-extended to the pointer-sized result; zero-extended on a 64-bit
    // platform it would read as 4294967295, a positive answer.
    EXPECT_EQ(Dispatch(effCanDo, 0, 0, bypass), static_cast<VstIntPtr>(-1));
    EXPECT_EQ(Dispatch(effCanDo, 0, 0, timeInfo), 1);
    EXPECT_EQ(Dispatch(effCanDo, 0, 0, other), 0);
    EXPECT_EQ(Dispatch(effCanDo, 0, 0, nullptr), 0);
}

TEST_F(AudioEffectXTest, ChunksGoBothWays)
{
    // Starts as a non-null dummy value, so the string comparison below can succeed only if the
    // call really stores a pointer here.
    void* data = reinterpret_cast<void*>(1);
    // Index 1 asks for the preset rather than the bank, which arrives as isPreset. The result is
    // the byte count, 11 for "state-bytes".
    VstIntPtr size = Dispatch(effGetChunk, 1, 0, &data);
    ASSERT_EQ(size, 11);
    EXPECT_TRUE(plugin->chunkWasPreset);
    EXPECT_EQ(std::string(static_cast<char*>(data), static_cast<size_t>(size)), "state-bytes");
    char bytes[] = "restored";
    // The size 8 covers the letters of "restored" without the terminator.
    EXPECT_EQ(Dispatch(effSetChunk, 0, 8, bytes), 1);
    EXPECT_EQ(plugin->received, "restored");
    // A negative size or missing data never reaches the plug-in.
    plugin->received.clear();
    EXPECT_EQ(Dispatch(effSetChunk, 0, -5, bytes), 0);
    EXPECT_EQ(Dispatch(effSetChunk, 0, 8, nullptr), 0);
    EXPECT_EQ(Dispatch(effGetChunk, 0, 0, nullptr), 0);
    EXPECT_TRUE(plugin->received.empty());
}

TEST_F(AudioEffectXTest, EditorOpcodes)
{
    ERect* rect = nullptr;
    // The host passes the address of its own pointer, and the editor makes that point at its
    // rectangle.
    ASSERT_EQ(Dispatch(effEditGetRect, 0, 0, &rect), 1);  // before open, as some hosts ask
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->bottom, 300);
    EXPECT_EQ(rect->right, 400);
    // Linux hosts pass the X11 Window id itself in ptr and may pass a Display in value.
    void* xid = reinterpret_cast<void*>(static_cast<uintptr_t>(0x3a00007));
    EXPECT_EQ(Dispatch(effEditOpen, 0, 0x1234, xid), 1);
    EXPECT_EQ(plugin->editorObject->window(), xid);
    Dispatch(effEditIdle);
    Dispatch(effEditIdle);
    EXPECT_EQ(plugin->editorObject->idles, 2);
    // A key press is spread over the arguments: character in index, virtual key in value and
    // modifiers in the float. The base class has to gather them into one VstKeyCode.
    EXPECT_EQ(Dispatch(effEditKeyDown, 'a', VKEY_RETURN, nullptr, static_cast<float>(MODIFIER_SHIFT)), 1);
    EXPECT_EQ(plugin->editorObject->lastKey.character, 'a');
    EXPECT_EQ(plugin->editorObject->lastKey.virt, VKEY_RETURN);
    EXPECT_EQ(plugin->editorObject->lastKey.modifier, MODIFIER_SHIFT);
    EXPECT_EQ(Dispatch(effEditKeyDown, 'b', 0), 0);  // not used
    EXPECT_EQ(Dispatch(effSetEditKnobMode, 0, kLinearMode), 0);
    Dispatch(effEditClose);
    EXPECT_FALSE(plugin->editorObject->isOpen());
    EXPECT_EQ(Dispatch(effEditGetRect, 0, 0, nullptr), 0);
}

TEST_F(AudioEffectXTest, EventsAreHandedOverDuringTheCall)
{
    VstMidiEvent noteOn{};
    noteOn.type = kVstMidiType;
    noteOn.byteSize = sizeof(VstMidiEvent);
    noteOn.deltaFrames = 17;
    // 0x90 does not fit a signed char, hence the cast here and the unsigned cast when it is read
    // back below.
    noteOn.midiData[0] = static_cast<char>(0x90);
    noteOn.midiData[1] = 60;
    noteOn.midiData[2] = 100;
    char sysexBytes[3] = {static_cast<char>(0xF0), 0x7E, static_cast<char>(0xF7)};
    VstMidiSysexEvent sysex{};
    sysex.type = kVstSysExType;
    sysex.dumpBytes = 3;
    sysex.sysexDump = sysexBytes;
    // Variable-length block: room for three pointers.
    struct
    {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* events[3];
    } block{3,
            0,
            {reinterpret_cast<VstEvent*>(&noteOn), reinterpret_cast<VstEvent*>(&sysex),
             reinterpret_cast<VstEvent*>(&noteOn)}};
    // The anonymous struct repeats the header fields of VstEvents with a longer pointer array, so
    // its member order and types must match that layout.
    EXPECT_EQ(Dispatch(effProcessEvents, 0, 0, &block), 1);
    // Two of the three entries are MIDI; the sysex entry between them is skipped and does not end
    // the loop.
    ASSERT_EQ(plugin->midi.size(), 2u);
    EXPECT_EQ(plugin->midi[0].deltaFrames, 17);
    EXPECT_EQ(static_cast<unsigned char>(plugin->midi[1].midiData[0]), 0x90);
    EXPECT_EQ(Dispatch(effProcessEvents, 0, 0, nullptr), 0);
}

TEST_F(AudioEffectXTest, PinAndSpeakerRecords)
{
    VstPinProperties pin;
    // Fills the record with garbage, so any field that reads as zero afterwards must have been
    // written by the call.
    std::memset(&pin, 0x55, sizeof pin);
    ASSERT_EQ(Dispatch(effGetInputProperties, 1, 0, &pin), 1);
    // The effect filled the whole label with letters, so the terminator has to replace the last
    // one, leaving one character less than the array size.
    EXPECT_EQ(std::strlen(pin.label), static_cast<size_t>(kVstMaxLabelLen - 1));
    EXPECT_EQ(std::strlen(pin.shortLabel), static_cast<size_t>(kVstMaxShortLabelLen - 1));
    EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
    EXPECT_EQ(pin.arrangementType, kSpeakerArrStereo);
    EXPECT_EQ(pin.future[0], 0);  // the zeroed copy, not the host's garbage
    // The effect has inputs 0 and 1 only, and its refusal comes back as 0.
    EXPECT_EQ(Dispatch(effGetInputProperties, 2, 0, &pin), 0);

    VstSpeakerArrangement in{}, out{};
    in.numChannels = 1;
    out.numChannels = 2;
    // The input arrangement travels in the value argument.
    EXPECT_EQ(Dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out), 1);
    EXPECT_EQ(plugin->inChannels, 1);
    EXPECT_EQ(plugin->outChannels, 2);
    VstSpeakerArrangement* gotIn = nullptr;
    VstSpeakerArrangement* gotOut = nullptr;
    // Here both arguments carry the address of a pointer to fill in: the input side in value, the
    // output side in ptr.
    EXPECT_EQ(Dispatch(effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&gotIn), &gotOut), 1);
    EXPECT_EQ(gotIn, &plugin->arrangement);
    EXPECT_EQ(gotOut, &plugin->arrangement);
}

TEST_F(AudioEffectXTest, Vst3SuccessorQuery)
{
    unsigned char id[16] = {};
    EXPECT_EQ(Dispatch(effVendorSpecific, kVendorSteinbergCA, kVendorFUID, id), 1);
    EXPECT_EQ(id[0], 0xA0);
    EXPECT_EQ(id[15], 0xAF);
    // Cleared so that the next check can't pass on bytes left over from the first query.
    std::memset(id, 0, sizeof id);
    // The second spelling of the vendor code, with a lower-case last letter, must be accepted as
    // well.
    EXPECT_EQ(Dispatch(effVendorSpecific, kVendorSteinbergCa, kVendorFUID, id), 1);
    EXPECT_EQ(id[1], 0xA1);
    EXPECT_EQ(Dispatch(effVendorSpecific, kVendorSteinbergCA, 0, id), 0);  // other vendor calls
}

TEST_F(AudioEffectXTest, HostCallsCarryTheirArguments)
{
    // One call has two effects: the parameter changes in the plug-in and the host is told the
    // index and value.
    plugin->setParameterAutomated(1, 0.5f);
    EXPECT_FLOAT_EQ(plugin->values[1], 0.5f);
    const HostCall* automate = host.Last(audioMasterAutomate);
    ASSERT_NE(automate, nullptr);
    EXPECT_EQ(automate->index, 1);
    EXPECT_FLOAT_EQ(automate->opt, 0.5f);

    EXPECT_EQ(plugin->getMasterVersion(), 2400);
    host.version = 0;
    // A host that answers 0 is reported as version 1, the same result as with no callback at all.
    EXPECT_EQ(plugin->getMasterVersion(), 1);

    plugin->setInitialDelay(128);
    // The delay is written to the record; ioChanged() is the separate call that notifies the host.
    EXPECT_EQ(effect->initialDelay, 128);
    EXPECT_TRUE(plugin->ioChanged());
    EXPECT_EQ(host.Count(audioMasterIOChanged), 1);

    EXPECT_TRUE(plugin->sizeWindow(640, 480));
    const HostCall* size = host.Last(audioMasterSizeWindow);
    ASSERT_NE(size, nullptr);
    // Width travels in index and height in value.
    EXPECT_EQ(size->index, 640);
    EXPECT_EQ(size->value, 480);

    host.time.tempo = 133.0;
    VstTimeInfo* time = plugin->getTimeInfo(0x3EC7);
    ASSERT_EQ(time, &host.time);
    EXPECT_EQ(host.Last(audioMasterGetTime)->value, 0x3EC7);

    plugin->wantEvents();
    EXPECT_EQ(host.Last(audioMasterWantMidi)->value, 1);

    VstMidiEvent e[3]{};
    // Has room for eight events but uses three; numEvents counts only the filled slots. The slots
    // point into e, which must therefore outlive the send.
    VstEventsArray<8> block;
    for (VstMidiEvent& one : e)
    {
        one.type = kVstMidiType;
        block.events[block.numEvents++] = reinterpret_cast<VstEvent*>(&one);
    }
    EXPECT_TRUE(plugin->sendVstEventsToHost(block.get()));
    EXPECT_EQ(host.eventsReceived, 3);

    // The fake host answers 1 for sizeWindow and -1 for anything else, so the second query also
    // shows that a negative reply survives.
    EXPECT_EQ(plugin->canHostDo("sizeWindow"), kVstCanDoYes);
    EXPECT_EQ(plugin->canHostDo("offline"), kVstCanDoNo);

    char vendor[kVstMaxVendorStrLen + 1 + 8];
    std::memset(vendor, 'X', sizeof vendor);
    EXPECT_TRUE(plugin->getHostVendorString(vendor));
    // The host wrote 100 letters, so this length shows that the text was cut on its way into the
    // caller's smaller buffer.
    EXPECT_EQ(std::strlen(vendor), static_cast<size_t>(kVstMaxVendorStrLen));
    EXPECT_EQ(vendor[kVstMaxVendorStrLen + 1], 'X');
}

// Closes the effect inside the test body; the flag set by the destructor keeps TearDown from
// dispatching to it again.
TEST_F(AudioEffectXTest, CloseDeletesTheEffect)
{
    EXPECT_EQ(Dispatch(effClose), 0);
    EXPECT_TRUE(gEffectDeleted);
}

TEST(KVst2CopyText, BoundsAndNulls)
{
    char buffer[8];
    std::memset(buffer, 'X', sizeof buffer);
    // The limit counts characters without the terminator: five letters fill indexes 0 to 4, the
    // zero goes to 5 and index 6 stays untouched.
    CopyText(buffer, "abcdefghij", 5);
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_EQ(buffer[6], 'X');
    // A null source yields an empty string rather than leaving the old text in place.
    CopyText(buffer, nullptr, 5);
    EXPECT_STREQ(buffer, "");
    CopyText(nullptr, "abc", 5);  // ignored
}

// Stands outside the fixture because SetUp always supplies a callback. With none, host queries
// have to fall back to fixed answers: version 1, false and null.
TEST(KVst2NoHost, WorksWithoutACallback)
{
    gEffectDeleted = false;
    // Must come from new, because effClose deletes the effect. After that dispatch neither plugin
    // nor e may be used, so the last check reads the global flag.
    auto* plugin = new DummyEffect(nullptr);
    EXPECT_EQ(plugin->getMasterVersion(), 1);
    EXPECT_FALSE(plugin->ioChanged());
    EXPECT_EQ(plugin->getTimeInfo(0), nullptr);
    AEffect* e = plugin->getAeffect();
    e->dispatcher(e, effClose, 0, 0, nullptr, 0);
    EXPECT_TRUE(gEffectDeleted);
}
