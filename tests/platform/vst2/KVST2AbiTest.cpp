// Layout and numbering of our VST 2.4 declarations against the published Linux x86_64 facts.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "platform/vst2/KVST2Abi.h"

using namespace KVst2;

namespace
{
// One row of a layout table: a label, the number the compiler produced and the number it must
// equal. The size and offset tests below fill arrays of these and walk them with one loop, so a
// new check is just a new row. The rows hold only sizeof and offsetof results, so a wrong
// declaration shows up without loading a plugin or a host.
struct FieldCase
{
    // Streamed into the failure message. A whole table shares a single EXPECT_EQ, so this label is
    // what tells which row failed.
    const char* name;
    size_t actual;
    size_t expected;
};
}  // namespace

// A record's size includes its reserved tail and padding, so it catches a field added or lost at
// the end, which the offsets of earlier fields would not show. Sizes also fix the stride of nested
// arrays: VstSpeakerArrangement is 904 because its speakers start at 8 and the remaining 896 bytes
// are eight records of 112.
TEST(KVst2Abi, RecordSizes)
{
    // These totals must agree with the offset tables below. In AEffect, future starts at 0x88,
    // which is 136, so a size of 192 leaves 56 bytes for it. A new field carved out of future has
    // to shrink future by the same amount.
    const FieldCase cases[] = {
        {"AEffect", sizeof(AEffect), 192},
        {"VstTimeInfo", sizeof(VstTimeInfo), 88},
        {"VstEvent", sizeof(VstEvent), 32},
        {"VstEvents", sizeof(VstEvents), 32},
        {"VstMidiEvent", sizeof(VstMidiEvent), 32},
        {"VstMidiSysexEvent", sizeof(VstMidiSysexEvent), 48},
        {"VstPinProperties", sizeof(VstPinProperties), 128},
        {"VstParameterProperties", sizeof(VstParameterProperties), 152},
        {"ERect", sizeof(ERect), 8},
        {"VstSpeakerProperties", sizeof(VstSpeakerProperties), 112},
        {"VstSpeakerArrangement", sizeof(VstSpeakerArrangement), 904},
        {"VstPatchChunkInfo", sizeof(VstPatchChunkInfo), 64},
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run lists every wrong
    // row.
    for (const FieldCase& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
}

// Plugin and host are built separately and reach this record through a raw pointer, so a moved
// field would make one side read another field's bytes without a compile error. The size test
// alone cannot see two fields of equal width trading places; the offsets can. Neither of them sees
// a change of type that keeps the width.
TEST(KVst2Abi, EffectRecordOffsets)
{
    // Hex and decimal rows form one sequence: initialDelay at 0x50 is 80, followed by 84, 88 and
    // 92, and object at 0x60 is 96. The step from flags at 0x38 to resvd1 at 0x40 is eight bytes
    // because pointer-sized fields are aligned to 8 on x86_64.
    const FieldCase cases[] = {
        {"magic", offsetof(AEffect, magic), 0},
        {"dispatcher", offsetof(AEffect, dispatcher), 0x08},
        {"process", offsetof(AEffect, process), 0x10},
        {"setParameter", offsetof(AEffect, setParameter), 0x18},
        {"getParameter", offsetof(AEffect, getParameter), 0x20},
        {"numPrograms", offsetof(AEffect, numPrograms), 0x28},
        {"numParams", offsetof(AEffect, numParams), 0x2C},
        {"numInputs", offsetof(AEffect, numInputs), 0x30},
        {"numOutputs", offsetof(AEffect, numOutputs), 0x34},
        {"flags", offsetof(AEffect, flags), 0x38},
        {"resvd1", offsetof(AEffect, resvd1), 0x40},
        {"resvd2", offsetof(AEffect, resvd2), 0x48},
        {"initialDelay", offsetof(AEffect, initialDelay), 0x50},
        {"realQualities", offsetof(AEffect, realQualities), 84},
        {"offQualities", offsetof(AEffect, offQualities), 88},
        {"ioRatio", offsetof(AEffect, ioRatio), 92},
        {"object", offsetof(AEffect, object), 0x60},
        {"user", offsetof(AEffect, user), 0x68},
        {"uniqueID", offsetof(AEffect, uniqueID), 0x70},
        {"version", offsetof(AEffect, version), 0x74},
        {"processReplacing", offsetof(AEffect, processReplacing), 0x78},
        {"processDoubleReplacing", offsetof(AEffect, processDoubleReplacing), 0x80},
        {"future", offsetof(AEffect, future), 0x88},
    };
    for (const FieldCase& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
}

// Covers the smaller records that cross the boundary by pointer. A label carries the record name
// as well as the field, since names such as flags, reserved and future occur in several records
// and would be ambiguous in a failure.
TEST(KVst2Abi, PassedRecordOffsets)
{
    // The differences between rows give the field widths. VstMidiEvent has single-byte fields at
    // 28, 29, 30 and 31, which fill its 32 bytes exactly. ERect steps by two, so its edges are
    // 16-bit values. In VstParameterProperties, label runs from 12 to 76, which is 64 bytes, and
    // categoryLabel from 112 to 136, which is 24.
    const FieldCase cases[] = {
        {"VstTimeInfo.sampleRate", offsetof(VstTimeInfo, sampleRate), 8},
        {"VstTimeInfo.nanoSeconds", offsetof(VstTimeInfo, nanoSeconds), 16},
        {"VstTimeInfo.ppqPos", offsetof(VstTimeInfo, ppqPos), 24},
        {"VstTimeInfo.tempo", offsetof(VstTimeInfo, tempo), 32},
        {"VstTimeInfo.barStartPos", offsetof(VstTimeInfo, barStartPos), 40},
        {"VstTimeInfo.cycleStartPos", offsetof(VstTimeInfo, cycleStartPos), 48},
        {"VstTimeInfo.cycleEndPos", offsetof(VstTimeInfo, cycleEndPos), 56},
        {"VstTimeInfo.timeSigNumerator", offsetof(VstTimeInfo, timeSigNumerator), 64},
        {"VstTimeInfo.timeSigDenominator", offsetof(VstTimeInfo, timeSigDenominator), 68},
        {"VstTimeInfo.smpteOffset", offsetof(VstTimeInfo, smpteOffset), 72},
        {"VstTimeInfo.smpteFrameRate", offsetof(VstTimeInfo, smpteFrameRate), 76},
        {"VstTimeInfo.samplesToNextClock", offsetof(VstTimeInfo, samplesToNextClock), 80},
        {"VstTimeInfo.flags", offsetof(VstTimeInfo, flags), 84},
        {"VstEvents.reserved", offsetof(VstEvents, reserved), 8},
        {"VstEvents.events", offsetof(VstEvents, events), 16},
        {"VstEvent.deltaFrames", offsetof(VstEvent, deltaFrames), 8},
        {"VstEvent.data", offsetof(VstEvent, data), 16},
        {"VstMidiEvent.flags", offsetof(VstMidiEvent, flags), 12},
        {"VstMidiEvent.noteLength", offsetof(VstMidiEvent, noteLength), 16},
        {"VstMidiEvent.noteOffset", offsetof(VstMidiEvent, noteOffset), 20},
        {"VstMidiEvent.midiData", offsetof(VstMidiEvent, midiData), 24},
        {"VstMidiEvent.detune", offsetof(VstMidiEvent, detune), 28},
        {"VstMidiEvent.noteOffVelocity", offsetof(VstMidiEvent, noteOffVelocity), 29},
        {"VstMidiEvent.reserved1", offsetof(VstMidiEvent, reserved1), 30},
        {"VstMidiEvent.reserved2", offsetof(VstMidiEvent, reserved2), 31},
        {"VstMidiSysexEvent.dumpBytes", offsetof(VstMidiSysexEvent, dumpBytes), 16},
        {"VstMidiSysexEvent.resvd1", offsetof(VstMidiSysexEvent, resvd1), 24},
        {"VstMidiSysexEvent.sysexDump", offsetof(VstMidiSysexEvent, sysexDump), 32},
        {"VstMidiSysexEvent.resvd2", offsetof(VstMidiSysexEvent, resvd2), 40},
        {"VstPinProperties.flags", offsetof(VstPinProperties, flags), 64},
        {"VstPinProperties.arrangementType", offsetof(VstPinProperties, arrangementType), 68},
        {"VstPinProperties.shortLabel", offsetof(VstPinProperties, shortLabel), 72},
        {"VstPinProperties.future", offsetof(VstPinProperties, future), 80},
        {"VstParameterProperties.smallStepFloat", offsetof(VstParameterProperties, smallStepFloat), 4},
        {"VstParameterProperties.largeStepFloat", offsetof(VstParameterProperties, largeStepFloat), 8},
        {"VstParameterProperties.label", offsetof(VstParameterProperties, label), 12},
        {"VstParameterProperties.flags", offsetof(VstParameterProperties, flags), 76},
        {"VstParameterProperties.minInteger", offsetof(VstParameterProperties, minInteger), 80},
        {"VstParameterProperties.maxInteger", offsetof(VstParameterProperties, maxInteger), 84},
        {"VstParameterProperties.stepInteger", offsetof(VstParameterProperties, stepInteger), 88},
        {"VstParameterProperties.largeStepInteger", offsetof(VstParameterProperties, largeStepInteger), 92},
        {"VstParameterProperties.shortLabel", offsetof(VstParameterProperties, shortLabel), 96},
        {"VstParameterProperties.displayIndex", offsetof(VstParameterProperties, displayIndex), 104},
        {"VstParameterProperties.category", offsetof(VstParameterProperties, category), 106},
        {"VstParameterProperties.numParametersInCategory", offsetof(VstParameterProperties, numParametersInCategory),
         108},
        {"VstParameterProperties.reserved", offsetof(VstParameterProperties, reserved), 110},
        {"VstParameterProperties.categoryLabel", offsetof(VstParameterProperties, categoryLabel), 112},
        {"VstParameterProperties.future", offsetof(VstParameterProperties, future), 136},
        {"ERect.top", offsetof(ERect, top), 0},
        {"ERect.left", offsetof(ERect, left), 2},
        {"ERect.bottom", offsetof(ERect, bottom), 4},
        {"ERect.right", offsetof(ERect, right), 6},
        {"VstSpeakerProperties.elevation", offsetof(VstSpeakerProperties, elevation), 4},
        {"VstSpeakerProperties.radius", offsetof(VstSpeakerProperties, radius), 8},
        {"VstSpeakerProperties.reserved", offsetof(VstSpeakerProperties, reserved), 12},
        {"VstSpeakerProperties.name", offsetof(VstSpeakerProperties, name), 16},
        {"VstSpeakerProperties.type", offsetof(VstSpeakerProperties, type), 80},
        {"VstSpeakerProperties.future", offsetof(VstSpeakerProperties, future), 84},
        {"VstSpeakerArrangement.numChannels", offsetof(VstSpeakerArrangement, numChannels), 4},
        {"VstSpeakerArrangement.speakers", offsetof(VstSpeakerArrangement, speakers), 8},
        {"VstPatchChunkInfo.pluginUniqueID", offsetof(VstPatchChunkInfo, pluginUniqueID), 4},
        {"VstPatchChunkInfo.pluginVersion", offsetof(VstPatchChunkInfo, pluginVersion), 8},
        {"VstPatchChunkInfo.numElements", offsetof(VstPatchChunkInfo, numElements), 12},
        {"VstPatchChunkInfo.future", offsetof(VstPatchChunkInfo, future), 16},
    };
    for (const FieldCase& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
}

// Checks both the numeric value of four-character codes and the way one lies in memory. FourCC
// puts its first character in the highest byte, so 'K', 'O', 'r', 'v' gives 0x4B4F7276. On
// little-endian x86_64 the lowest byte is stored first, so a memory dump shows the characters in
// reverse.
TEST(KVst2Abi, MagicIsVstPInMemoryOrder)
{
    EXPECT_EQ(kEffectMagic, 0x56737450);
    AEffect e{};
    e.magic = kEffectMagic;
    const unsigned char expected[4] = {0x50, 0x74, 0x73, 0x56};  // little-endian
    // Compares from the start of the record rather than from &e.magic, so it holds only while
    // magic is the first field.
    EXPECT_EQ(std::memcmp(&e, expected, 4), 0);
    EXPECT_EQ(FourCC('K', 'O', 'r', 'v'), 0x4B4F7276);
    // This code and the next differ only in their last byte, 0x41 against 0x61, which are ASCII
    // 'A' and 'a'. Letter case is therefore significant in these codes.
    EXPECT_EQ(kVendorSteinbergCA, 0x73744341);
    EXPECT_EQ(kVendorSteinbergCa, 0x73744361);
    EXPECT_EQ(kVendorFUID, 0x46554944);
}

// The dispatcher receives its opcode as a bare integer, so a shifted number would still compile
// and would silently invoke a different operation. The numbering has gaps, for example 8 to 10, 15
// to 19 and 19 to 23. The rows on both sides of a gap make sure that the unused numbers stay
// reserved when an opcode is added.
TEST(KVst2Abi, DispatcherOpcodes)
{
    const struct
    {
        // Brace initialisation makes a constant that does not fit VstInt32 a compile error instead
        // of a truncated value.
        VstInt32 opcode;
        VstInt32 expected;
    } cases[] = {
        {effOpen, 0},
        {effClose, 1},
        {effSetProgram, 2},
        {effGetProgram, 3},
        {effSetProgramName, 4},
        {effGetProgramName, 5},
        {effGetParamLabel, 6},
        {effGetParamDisplay, 7},
        {effGetParamName, 8},
        {effSetSampleRate, 10},
        {effSetBlockSize, 11},
        {effMainsChanged, 12},
        {effEditGetRect, 13},
        {effEditOpen, 14},
        {effEditClose, 15},
        {effEditIdle, 19},
        {effGetChunk, 23},
        {effSetChunk, 24},
        {effProcessEvents, 25},
        {effCanBeAutomated, 26},
        {effString2Parameter, 27},
        {effGetProgramNameIndexed, 29},
        {effGetInputProperties, 33},
        {effGetOutputProperties, 34},
        {effGetPlugCategory, 35},
        {effOfflineNotify, 38},
        {effProcessVarIo, 41},
        {effSetSpeakerArrangement, 42},
        {effSetBypass, 44},
        {effGetEffectName, 45},
        {effGetVendorString, 47},
        {effGetProductString, 48},
        {effGetVendorVersion, 49},
        {effVendorSpecific, 50},
        {effCanDo, 51},
        {effGetTailSize, 52},
        {effIdle, 53},
        {effGetParameterProperties, 56},
        {effGetVstVersion, 58},
        {effEditKeyDown, 59},
        {effEditKeyUp, 60},
        {effSetEditKnobMode, 61},
        {effGetMidiProgramName, 62},
        {effGetMidiKeyName, 66},
        {effBeginSetProgram, 67},
        {effEndSetProgram, 68},
        {effGetSpeakerArrangement, 69},
        {effShellGetNextPlugin, 70},
        {effStartProcess, 71},
        {effStopProcess, 72},
        {effSetTotalSampleToProcess, 73},
        {effSetPanLaw, 74},
        {effBeginLoadBank, 75},
        {effBeginLoadProgram, 76},
        {effSetProcessPrecision, 77},
        {effGetNumMidiInputChannels, 78},
        {effGetNumMidiOutputChannels, 79},
    };
    // No label is streamed here. The expected numbers are all different, so the one printed in a
    // failure is enough to find the row.
    for (const auto& c : cases)
        EXPECT_EQ(c.opcode, c.expected);
}

// Calls from plugin to host have a number space of their own, which overlaps the dispatcher's: 1
// is effClose in one direction and audioMasterVersion in the other. A constant from the wrong
// family would compile and still be a valid request, so the two tables are kept apart.
TEST(KVst2Abi, HostOpcodes)
{
    const struct
    {
        VstInt32 opcode;
        VstInt32 expected;
    } cases[] = {
        {audioMasterAutomate, 0},
        {audioMasterVersion, 1},
        {audioMasterCurrentId, 2},
        {audioMasterIdle, 3},
        {audioMasterWantMidi, 6},
        {audioMasterGetTime, 7},
        {audioMasterProcessEvents, 8},
        {audioMasterIOChanged, 13},
        {audioMasterNeedIdle, 14},
        {audioMasterSizeWindow, 15},
        {audioMasterGetSampleRate, 16},
        {audioMasterGetBlockSize, 17},
        {audioMasterGetInputLatency, 18},
        {audioMasterGetOutputLatency, 19},
        {audioMasterGetCurrentProcessLevel, 23},
        {audioMasterGetAutomationState, 24},
        {audioMasterOfflineStart, 25},
        {audioMasterGetVendorString, 32},
        {audioMasterGetProductString, 33},
        {audioMasterGetVendorVersion, 34},
        {audioMasterVendorSpecific, 35},
        {audioMasterCanDo, 37},
        {audioMasterGetLanguage, 38},
        {audioMasterGetDirectory, 41},
        {audioMasterUpdateDisplay, 42},
        {audioMasterBeginEdit, 43},
        {audioMasterEndEdit, 44},
        {audioMasterOpenFileSelector, 45},
        {audioMasterCloseFileSelector, 46},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.opcode, c.expected);
}

// Mixes bit flags, which callers combine with OR, and plain numbered constants, where only
// equality has a meaning.
TEST(KVst2Abi, FlagAndConstantValues)
{
    // Each of these effect flags is a single bit, so they can be stored together in AEffect's
    // flags field and tested one by one.
    EXPECT_EQ(effFlagsHasEditor, 1);
    EXPECT_EQ(effFlagsCanReplacing, 0x10);
    EXPECT_EQ(effFlagsProgramChunks, 0x20);
    EXPECT_EQ(effFlagsIsSynth, 0x100);
    EXPECT_EQ(effFlagsNoSoundInStop, 0x200);
    EXPECT_EQ(effFlagsCanDoubleReplacing, 0x1000);

    EXPECT_EQ(kVstTransportPlaying, 2);
    EXPECT_EQ(kVstTransportCycleActive, 4);
    EXPECT_EQ(kVstPpqPosValid, 0x200);
    EXPECT_EQ(kVstTempoValid, 0x400);
    EXPECT_EQ(kVstBarsValid, 0x800);
    EXPECT_EQ(kVstCyclePosValid, 0x1000);
    EXPECT_EQ(kVstTimeSigValid, 0x2000);
    EXPECT_EQ(kVstClockValid, 0x8000);
    // The adapter's two time filters are made of these bits.
    EXPECT_EQ(kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstCyclePosValid | kVstTimeSigValid |
                  kVstAutomationWriting | kVstAutomationReading | kVstTransportPlaying | kVstTransportCycleActive |
                  kVstTransportChanged,
              16071);
    // The bits add up as 0x200 + 0x400 + 0x800 + 0x2000 = 0x2E00. The wider mask above is 0x3EC7:
    // 0x3E00 from the five validity bits, 6 from playing and cycle active, and 0xC1 from the two
    // automation flags and the changed flag together.
    EXPECT_EQ(kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid, 0x2E00);

    EXPECT_EQ(kVstMidiType, 1);
    EXPECT_EQ(kVstSysExType, 6);
    EXPECT_EQ(kVstPinIsActive | kVstPinIsStereo | kVstPinUseSpeaker, 7);
    EXPECT_EQ(kSpeakerArrMono, 0);
    EXPECT_EQ(kSpeakerArrStereo, 1);
    EXPECT_EQ(kSpeakerArr80Music, 25);
    EXPECT_EQ(kNumSpeakerArr, 29);
    EXPECT_EQ(kSpeakerLfe2, 19);
    EXPECT_EQ(kPlugCategEffect, 1);
    EXPECT_EQ(kPlugCategGenerator, 11);
    EXPECT_EQ(kVstProcessLevelRealtime, 2);
    EXPECT_EQ(kVstAutomationReadWrite, 4);
    // The key codes are sampled along the range. In a consecutively numbered list, a key inserted
    // or dropped shifts all later codes, so the high samples such as 56 guard the entries before
    // them.
    EXPECT_EQ(VKEY_RETURN, 4);
    EXPECT_EQ(VKEY_ESCAPE, 6);
    EXPECT_EQ(VKEY_DELETE, 22);
    EXPECT_EQ(VKEY_NUMPAD9, 33);
    EXPECT_EQ(VKEY_DIVIDE, 39);
    EXPECT_EQ(VKEY_ALT, 56);
    EXPECT_EQ(MODIFIER_CONTROL, 8);
    // These limits describe text written into a buffer that the other side allocated, so raising
    // one could make a writer run past the end of it.
    EXPECT_EQ(kVstMaxParamStrLen, 8);
    EXPECT_EQ(kVstMaxProgNameLen, 24);
    EXPECT_EQ(kVstMaxEffectNameLen, 32);
    EXPECT_EQ(kVstMaxVendorStrLen, 64);
    EXPECT_EQ(kVstMaxProductStrLen, 64);
    // The literal has its top bit set. Cast straight to a 64-bit VstIntPtr it stays positive,
    // 3203334144; passed through a signed 32-bit value first, it would turn negative and no longer
    // compare equal.
    EXPECT_EQ(PlugCanDo::kCockosExtensionsAnswer, static_cast<VstIntPtr>(0xbeef0000));
    // Capability names are matched as text, so spelling and letter case count. EXPECT_EQ on two
    // char pointers would compare addresses instead.
    EXPECT_STREQ(HostCanDo::kAcceptIOChanges, "acceptIOChanges");
}
