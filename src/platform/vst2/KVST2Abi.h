#pragma once
// The VST 2.4 binary interface as a Linux x86_64 host sees it: the effect record, the dispatcher and
// host-callback opcodes, the records passed through them, flag bits, capability strings and text limits.
// Declared by us from the published facts; every record keeps natural alignment (LP64), which is what
// hosts expect, and the layout is pinned by static_asserts below.
#include <cstddef>
#include <cstdint>

namespace KVst2
{

using VstInt16 = int16_t;
using VstInt32 = int32_t;
using VstInt64 = int64_t;
using VstIntPtr = intptr_t;  // pointer-sized; results and "value" arguments are full 64-bit

// Four-character code, first character in the most significant byte ('VstP' = 0x56737450).
constexpr VstInt32 FourCC(char a, char b, char c, char d)
{
    return static_cast<VstInt32>((static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
                                 (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
                                 (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) |
                                 static_cast<uint32_t>(static_cast<uint8_t>(d)));
}

constexpr VstInt32 kEffectMagic = FourCC('V', 's', 't', 'P');
constexpr VstInt32 kVstVersion = 2400;

struct AEffect;

// Function types. System V calling convention (the compiler default): no attribute is needed.
using audioMasterCallback = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                          float opt);
using AEffectDispatcherProc = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                            void* ptr, float opt);
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, VstInt32 sampleFrames);
using AEffectProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs, VstInt32 sampleFrames);
using AEffectSetParameterProc = void (*)(AEffect* effect, VstInt32 index, float parameter);
using AEffectGetParameterProc = float (*)(AEffect* effect, VstInt32 index);

// The exported entries "VSTPluginMain" and "main" (C linkage, default visibility): the effect record or
// null. C++ refuses a function named main that does not return int, so "main" is given by an assembler
// label on a second declaration, e.g. `AEffect* KVst2LegacyMain(audioMasterCallback) __asm__("main");`.
using VSTPluginMainProc = AEffect* (*)(audioMasterCallback host);

// ---------------------------------------------------------------------------------------------
// The effect record: owned by the plug-in, valid from the entry call until effClose returns.
struct AEffect
{
    VstInt32 magic;                        // kEffectMagic
    AEffectDispatcherProc dispatcher;      // [any thread] each opcode as marked in the list below
    AEffectProcessProc process;            // [audio & resumed] deprecated accumulating
                                           // process; never null, never equal to processReplacing
    AEffectSetParameterProc setParameter;  // [any thread]
    AEffectGetParameterProc getParameter;  // [any thread]
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    VstInt32 flags;                                   // effFlags bits
    VstIntPtr resvd1;                                 // host's; 0 from the plug-in
    VstIntPtr resvd2;                                 // host's; 0 from the plug-in
    VstInt32 initialDelay;                            // latency in samples; set before resume
    VstInt32 realQualities;                           // unused
    VstInt32 offQualities;                            // unused
    float ioRatio;                                    // unused
    void* object;                                     // the plug-in's own object
    void* user;                                       // belongs to the host; the plug-in never writes it
    VstInt32 uniqueID;                                // registered four-character id
    VstInt32 version;                                 // plug-in version, e.g. 1100
    AEffectProcessProc processReplacing;              // [audio & resumed]
    AEffectProcessDoubleProc processDoubleReplacing;  // [audio & resumed] only with the double flag
    char future[56];
};

static_assert(sizeof(AEffect) == 192);
static_assert(offsetof(AEffect, magic) == 0);
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, process) == 16);
static_assert(offsetof(AEffect, setParameter) == 24);
static_assert(offsetof(AEffect, getParameter) == 32);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, numParams) == 44);
static_assert(offsetof(AEffect, numInputs) == 48);
static_assert(offsetof(AEffect, numOutputs) == 52);
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, resvd1) == 64);
static_assert(offsetof(AEffect, resvd2) == 72);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, realQualities) == 84);
static_assert(offsetof(AEffect, offQualities) == 88);
static_assert(offsetof(AEffect, ioRatio) == 92);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, user) == 104);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, version) == 116);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);
static_assert(offsetof(AEffect, future) == 136);

// effFlags (AEffect::flags)
enum VstAEffectFlags : VstInt32
{
    effFlagsHasEditor = 1 << 0,
    effFlagsHasClip = 1 << 1,  // deprecated
    effFlagsHasVu = 1 << 2,    // deprecated
    effFlagsCanMono = 1 << 3,  // deprecated
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsExtIsAsync = 1 << 10,    // deprecated
    effFlagsExtHasBuffer = 1 << 11,  // deprecated
    effFlagsCanDoubleReplacing = 1 << 12,
};

// ---------------------------------------------------------------------------------------------
// Dispatcher opcodes (host to plug-in). Deprecated ones are listed so the numbering stays explicit;
// they are answered 0.
enum AEffectOpcodes : VstInt32
{
    effOpen = 0,        // [host set-up] once, after the entry
    effClose = 1,       // [host set-up] the plug-in deletes itself and its record
    effSetProgram = 2,  // value: program
    effGetProgram = 3,
    effSetProgramName = 4,            // ptr: char* (<= 24)
    effGetProgramName = 5,            // ptr: buf 24
    effGetParamLabel = 6,             // index: parameter, ptr: buf
    effGetParamDisplay = 7,           // index: parameter, ptr: buf
    effGetParamName = 8,              // index: parameter, ptr: buf
    effGetVu = 9,                     // deprecated
    effSetSampleRate = 10,            // [host set-up & suspended] opt: rate
    effSetBlockSize = 11,             // [host set-up & suspended] value: maximum block size
    effMainsChanged = 12,             // [host set-up] value: 0 suspend, 1 resume
    effEditGetRect = 13,              // [user-interface] ptr: ERect** to fill; may come before effEditOpen
    effEditOpen = 14,                 // [user-interface] ptr: X11 Window id; value: host Display (never used)
    effEditClose = 15,                // [user-interface]
    effEditDraw = 16,                 // deprecated
    effEditMouse = 17,                // deprecated
    effEditKey = 18,                  // deprecated
    effEditIdle = 19,                 // [user-interface & editor open] periodic
    effEditTop = 20,                  // deprecated
    effEditSleep = 21,                // deprecated
    effIdentify = 22,                 // deprecated
    effGetChunk = 23,                 // [any thread] index: 0 bank, 1 program; ptr: void** to fill
    effSetChunk = 24,                 // [any thread] index: 0 bank, 1 program; value: size; ptr: data
    effProcessEvents = 25,            // [audio] ptr: VstEvents*, valid only during the call
    effCanBeAutomated = 26,           // index: parameter
    effString2Parameter = 27,         // index: parameter, ptr: char*
    effGetNumProgramCategories = 28,  // deprecated
    effGetProgramNameIndexed = 29,    // index: program, ptr: buf 24
    effCopyProgram = 30,              // deprecated
    effConnectInput = 31,             // deprecated
    effConnectOutput = 32,            // deprecated
    effGetInputProperties = 33,       // index: channel, ptr: VstPinProperties*
    effGetOutputProperties = 34,      // index: channel, ptr: VstPinProperties*
    effGetPlugCategory = 35,
    effGetCurrentPosition = 36,         // deprecated
    effGetDestinationBuffer = 37,       // deprecated
    effOfflineNotify = 38,              // offline only
    effOfflinePrepare = 39,             // offline only
    effOfflineRun = 40,                 // offline only
    effProcessVarIo = 41,               // variable I/O; unsupported here
    effSetSpeakerArrangement = 42,      // [host set-up & suspended] value: input arrangement*, ptr: output*
    effSetBlockSizeAndSampleRate = 43,  // deprecated
    effSetBypass = 44,                  // value: 1 bypass, 0 run
    effGetEffectName = 45,              // ptr: buf 32
    effGetErrorText = 46,               // deprecated
    effGetVendorString = 47,            // ptr: buf 64
    effGetProductString = 48,           // ptr: buf 64
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,  // ptr: capability text; answers 1 / 0 / -1
    effGetTailSize = 52,
    effIdle = 53,                    // deprecated (still sent by some hosts)
    effGetIcon = 54,                 // deprecated
    effSetViewPosition = 55,         // deprecated
    effGetParameterProperties = 56,  // index: parameter, ptr: VstParameterProperties*
    effKeysRequired = 57,            // deprecated
    effGetVstVersion = 58,
    effEditKeyDown = 59,      // [user-interface & editor open] index: char, value: virtual key, opt: modifiers
    effEditKeyUp = 60,        // [user-interface & editor open] as effEditKeyDown
    effSetEditKnobMode = 61,  // value: knob mode
    effGetMidiProgramName = 62,
    effGetCurrentMidiProgram = 63,
    effGetMidiProgramCategory = 64,
    effHasMidiProgramsChanged = 65,
    effGetMidiKeyName = 66,
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    effGetSpeakerArrangement = 69,  // value: VstSpeakerArrangement** (input), ptr: ** (output)
    effShellGetNextPlugin = 70,     // ptr: buf 64
    effStartProcess = 71,
    effStopProcess = 72,
    effSetTotalSampleToProcess = 73,
    effSetPanLaw = 74,            // value: pan law, opt: gain
    effBeginLoadBank = 75,        // ptr: VstPatchChunkInfo*
    effBeginLoadProgram = 76,     // ptr: VstPatchChunkInfo*
    effSetProcessPrecision = 77,  // value: 0 32-bit, 1 64-bit
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79,
};

// Host-callback opcodes (plug-in to host).
enum AudioMasterOpcodes : VstInt32
{
    audioMasterAutomate = 0,  // index: parameter, opt: normalised value; between 43 and 44
    audioMasterVersion = 1,   // host's VST version (2400); 0 = no VST 2 support
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterPinConnected = 4,                  // deprecated
    audioMasterWantMidi = 6,                      // deprecated, still honoured: value: filter flags
    audioMasterGetTime = 7,                       // value: wanted valid bits; returns VstTimeInfo* (host's) or 0
    audioMasterProcessEvents = 8,                 // ptr: VstEvents*
    audioMasterSetTime = 9,                       // deprecated
    audioMasterTempoAt = 10,                      // deprecated
    audioMasterGetNumAutomatableParameters = 11,  // deprecated
    audioMasterGetParameterQuantization = 12,     // deprecated
    audioMasterIOChanged = 13,                    // inputs, outputs, initialDelay or arrangement changed
    audioMasterNeedIdle = 14,                     // deprecated
    audioMasterSizeWindow = 15,                   // index: width, value: height
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetInputLatency = 18,
    audioMasterGetOutputLatency = 19,
    audioMasterGetPreviousPlug = 20,          // deprecated
    audioMasterGetNextPlug = 21,              // deprecated
    audioMasterWillReplaceOrAccumulate = 22,  // deprecated
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetAutomationState = 24,
    audioMasterOfflineStart = 25,
    audioMasterOfflineRead = 26,
    audioMasterOfflineWrite = 27,
    audioMasterOfflineGetCurrentPass = 28,
    audioMasterOfflineGetCurrentMetaPass = 29,
    audioMasterSetOutputSampleRate = 30,          // deprecated
    audioMasterGetOutputSpeakerArrangement = 31,  // deprecated
    audioMasterGetVendorString = 32,              // ptr: buf 64
    audioMasterGetProductString = 33,             // ptr: buf 64
    audioMasterGetVendorVersion = 34,
    audioMasterVendorSpecific = 35,
    audioMasterSetIcon = 36,  // deprecated
    audioMasterCanDo = 37,    // ptr: host capability text
    audioMasterGetLanguage = 38,
    audioMasterOpenWindow = 39,   // deprecated
    audioMasterCloseWindow = 40,  // deprecated
    audioMasterGetDirectory = 41,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,  // index: parameter
    audioMasterEndEdit = 44,    // index: parameter
    audioMasterOpenFileSelector = 45,
    audioMasterCloseFileSelector = 46,
    audioMasterEditFile = 47,                    // deprecated
    audioMasterGetChunkFile = 48,                // deprecated
    audioMasterGetInputSpeakerArrangement = 49,  // deprecated
};

// ---------------------------------------------------------------------------------------------
// Time information, owned by the host and returned by audioMasterGetTime.
struct VstTimeInfo
{
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    VstInt32 timeSigNumerator;
    VstInt32 timeSigDenominator;
    VstInt32 smpteOffset;
    VstInt32 smpteFrameRate;
    VstInt32 samplesToNextClock;
    VstInt32 flags;
};
static_assert(sizeof(VstTimeInfo) == 88);
static_assert(offsetof(VstTimeInfo, ppqPos) == 24);
static_assert(offsetof(VstTimeInfo, cycleEndPos) == 56);
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64);
static_assert(offsetof(VstTimeInfo, samplesToNextClock) == 80);
static_assert(offsetof(VstTimeInfo, flags) == 84);

enum VstTimeInfoFlags : VstInt32
{
    kVstTransportChanged = 1,
    kVstTransportPlaying = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording = 1 << 3,
    kVstAutomationWriting = 1 << 6,
    kVstAutomationReading = 1 << 7,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
    kVstSmpteValid = 1 << 14,
    kVstClockValid = 1 << 15,
};

enum VstSmpteFrameRate : VstInt32
{
    kVstSmpte24fps = 0,
    kVstSmpte25fps = 1,
    kVstSmpte2997fps = 2,
    kVstSmpte30fps = 3,
    kVstSmpte2997dfps = 4,
    kVstSmpte30dfps = 5,
    kVstSmpteFilm16mm = 6,
    kVstSmpteFilm35mm = 7,
    kVstSmpte239fps = 10,
    kVstSmpte249fps = 11,
    kVstSmpte599fps = 12,
    kVstSmpte60fps = 13,
};

// ---------------------------------------------------------------------------------------------
// Events. The block handed to effProcessEvents is valid only during that call.
enum VstEventTypes : VstInt32
{
    kVstMidiType = 1,
    kVstAudioType = 2,      // deprecated
    kVstVideoType = 3,      // deprecated
    kVstParameterType = 4,  // deprecated
    kVstTriggerType = 5,    // deprecated
    kVstSysExType = 6,
};

// Generic event; switch on `type` only (hosts fill byteSize inconsistently).
struct VstEvent
{
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames;  // sample offset in the current block
    VstInt32 flags;
    char data[16];
};
static_assert(sizeof(VstEvent) == 32);

// Variable length: really `numEvents` pointers follow at offset 16.
struct VstEvents
{
    VstInt32 numEvents;
    VstIntPtr reserved;
    VstEvent* events[2];
};
static_assert(sizeof(VstEvents) == 32);
static_assert(offsetof(VstEvents, reserved) == 8);
static_assert(offsetof(VstEvents, events) == 16);

// A block with room for N event pointers, laid out as VstEvents; hand get() to the host. Built in
// place, so sending events needs no allocation on the audio thread.
template <int N>
struct VstEventsArray
{
    VstInt32 numEvents = 0;
    VstIntPtr reserved = 0;
    VstEvent* events[N] = {};
    VstEvents* get() { return reinterpret_cast<VstEvents*>(this); }
};
static_assert(offsetof(VstEventsArray<16>, events) == offsetof(VstEvents, events));
static_assert(sizeof(VstEventsArray<5>) == 16 + 5 * sizeof(VstEvent*));

enum VstMidiEventFlags : VstInt32
{
    kVstMidiEventIsRealtime = 1,
};

struct VstMidiEvent
{
    VstInt32 type;      // kVstMidiType
    VstInt32 byteSize;  // 32
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 noteLength;
    VstInt32 noteOffset;
    char midiData[4];  // status and up to two data bytes; byte 3 zero
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};
static_assert(sizeof(VstMidiEvent) == 32);
static_assert(offsetof(VstMidiEvent, noteLength) == 16);
static_assert(offsetof(VstMidiEvent, midiData) == 24);
static_assert(offsetof(VstMidiEvent, detune) == 28);
static_assert(offsetof(VstMidiEvent, noteOffVelocity) == 29);

struct VstMidiSysexEvent
{
    VstInt32 type;  // kVstSysExType
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 dumpBytes;
    VstIntPtr resvd1;
    char* sysexDump;
    VstIntPtr resvd2;
};
static_assert(sizeof(VstMidiSysexEvent) == 48);
static_assert(offsetof(VstMidiSysexEvent, dumpBytes) == 16);
static_assert(offsetof(VstMidiSysexEvent, resvd1) == 24);
static_assert(offsetof(VstMidiSysexEvent, sysexDump) == 32);
static_assert(offsetof(VstMidiSysexEvent, resvd2) == 40);

// ---------------------------------------------------------------------------------------------
// Text limits: characters without the terminator; a buffer holds limit + 1 bytes.
enum VstStringConstants : VstInt32
{
    kVstMaxProgNameLen = 24,
    kVstMaxParamStrLen = 8,
    kVstMaxVendorStrLen = 64,
    kVstMaxProductStrLen = 64,
    kVstMaxEffectNameLen = 32,
    kVstMaxNameLen = 64,
    kVstMaxLabelLen = 64,
    kVstMaxShortLabelLen = 8,
    kVstMaxCategLabelLen = 24,
    kVstMaxFileNameLen = 100,
};

// ---------------------------------------------------------------------------------------------
// Pin properties (effGetInputProperties / effGetOutputProperties).
enum VstPinPropertiesFlags : VstInt32
{
    kVstPinIsActive = 1,
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2,
};

struct VstPinProperties
{
    char label[kVstMaxLabelLen];
    VstInt32 flags;
    VstInt32 arrangementType;
    char shortLabel[kVstMaxShortLabelLen];
    char future[48];
};
static_assert(sizeof(VstPinProperties) == 128);
static_assert(offsetof(VstPinProperties, flags) == 64);
static_assert(offsetof(VstPinProperties, arrangementType) == 68);
static_assert(offsetof(VstPinProperties, shortLabel) == 72);
static_assert(offsetof(VstPinProperties, future) == 80);

// Parameter properties (effGetParameterProperties).
enum VstParameterFlags : VstInt32
{
    kVstParameterIsSwitch = 1,
    kVstParameterUsesIntegerMinMax = 1 << 1,
    kVstParameterUsesFloatStep = 1 << 2,
    kVstParameterUsesIntStep = 1 << 3,
    kVstParameterSupportsDisplayIndex = 1 << 4,
    kVstParameterSupportsDisplayCategory = 1 << 5,
    kVstParameterCanRamp = 1 << 6,
};

struct VstParameterProperties
{
    float stepFloat;
    float smallStepFloat;
    float largeStepFloat;
    char label[kVstMaxLabelLen];
    VstInt32 flags;
    VstInt32 minInteger;
    VstInt32 maxInteger;
    VstInt32 stepInteger;
    VstInt32 largeStepInteger;
    char shortLabel[kVstMaxShortLabelLen];
    VstInt16 displayIndex;
    VstInt16 category;
    VstInt16 numParametersInCategory;
    VstInt16 reserved;
    char categoryLabel[kVstMaxCategLabelLen];
    char future[16];
};
static_assert(sizeof(VstParameterProperties) == 152);
static_assert(offsetof(VstParameterProperties, label) == 12);
static_assert(offsetof(VstParameterProperties, flags) == 76);
static_assert(offsetof(VstParameterProperties, largeStepInteger) == 92);
static_assert(offsetof(VstParameterProperties, shortLabel) == 96);
static_assert(offsetof(VstParameterProperties, displayIndex) == 104);
static_assert(offsetof(VstParameterProperties, category) == 106);
static_assert(offsetof(VstParameterProperties, numParametersInCategory) == 108);
static_assert(offsetof(VstParameterProperties, categoryLabel) == 112);
static_assert(offsetof(VstParameterProperties, future) == 136);

// Editor rectangle: top, left, bottom, right (VST3's ViewRect is left, top, right, bottom).
struct ERect
{
    VstInt16 top;
    VstInt16 left;
    VstInt16 bottom;
    VstInt16 right;
};
static_assert(sizeof(ERect) == 8);
static_assert(offsetof(ERect, left) == 2);
static_assert(offsetof(ERect, bottom) == 4);
static_assert(offsetof(ERect, right) == 6);

// ---------------------------------------------------------------------------------------------
// Speaker arrangements (effSetSpeakerArrangement / effGetSpeakerArrangement).
struct VstSpeakerProperties
{
    float azimuth;
    float elevation;
    float radius;
    float reserved;
    char name[kVstMaxNameLen];
    VstInt32 type;
    char future[28];
};
static_assert(sizeof(VstSpeakerProperties) == 112);
static_assert(offsetof(VstSpeakerProperties, name) == 16);
static_assert(offsetof(VstSpeakerProperties, type) == 80);
static_assert(offsetof(VstSpeakerProperties, future) == 84);

// Declared with 8 speakers; a host may hand a longer record for more channels.
struct VstSpeakerArrangement
{
    VstInt32 type;
    VstInt32 numChannels;
    VstSpeakerProperties speakers[8];
};
static_assert(sizeof(VstSpeakerArrangement) == 904);
static_assert(offsetof(VstSpeakerArrangement, numChannels) == 4);
static_assert(offsetof(VstSpeakerArrangement, speakers) == 8);

enum VstSpeakerArrangementType : VstInt32
{
    kSpeakerArrUserDefined = -2,
    kSpeakerArrEmpty = -1,
    kSpeakerArrMono = 0,
    kSpeakerArrStereo = 1,
    kSpeakerArrStereoSurround = 2,
    kSpeakerArrStereoCenter = 3,
    kSpeakerArrStereoSide = 4,
    kSpeakerArrStereoCLfe = 5,
    kSpeakerArr30Cine = 6,
    kSpeakerArr30Music = 7,
    kSpeakerArr31Cine = 8,
    kSpeakerArr31Music = 9,
    kSpeakerArr40Cine = 10,
    kSpeakerArr40Music = 11,
    kSpeakerArr41Cine = 12,
    kSpeakerArr41Music = 13,
    kSpeakerArr50 = 14,
    kSpeakerArr51 = 15,
    kSpeakerArr60Cine = 16,
    kSpeakerArr60Music = 17,
    kSpeakerArr61Cine = 18,
    kSpeakerArr61Music = 19,
    kSpeakerArr70Cine = 20,
    kSpeakerArr70Music = 21,
    kSpeakerArr71Cine = 22,
    kSpeakerArr71Music = 23,
    kSpeakerArr80Cine = 24,
    kSpeakerArr80Music = 25,
    kSpeakerArr81Cine = 26,
    kSpeakerArr81Music = 27,
    kSpeakerArr102 = 28,
    kNumSpeakerArr = 29,
};

enum VstSpeakerType : VstInt32
{
    kSpeakerUndefined = 0x7FFFFFFF,
    kSpeakerM = 0,
    kSpeakerL = 1,
    kSpeakerR = 2,
    kSpeakerC = 3,
    kSpeakerLfe = 4,
    kSpeakerLs = 5,
    kSpeakerRs = 6,
    kSpeakerLc = 7,
    kSpeakerRc = 8,
    kSpeakerS = 9,
    kSpeakerCs = kSpeakerS,
    kSpeakerSl = 10,
    kSpeakerSr = 11,
    kSpeakerTm = 12,
    kSpeakerTfl = 13,
    kSpeakerTfc = 14,
    kSpeakerTfr = 15,
    kSpeakerTrl = 16,
    kSpeakerTrc = 17,
    kSpeakerTrr = 18,
    kSpeakerLfe2 = 19,
    kSpeakerU1 = -1,  // user types U1..U32 are -1..-32
    kSpeakerU32 = -32,
};

// Patch chunk information (effBeginLoadBank / effBeginLoadProgram).
struct VstPatchChunkInfo
{
    VstInt32 version;
    VstInt32 pluginUniqueID;
    VstInt32 pluginVersion;
    VstInt32 numElements;
    char future[48];
};
static_assert(sizeof(VstPatchChunkInfo) == 64);
static_assert(offsetof(VstPatchChunkInfo, numElements) == 12);
static_assert(offsetof(VstPatchChunkInfo, future) == 16);

// ---------------------------------------------------------------------------------------------
// Keys for effEditKeyDown / effEditKeyUp (value argument) and their modifier bits (opt argument).
enum VstVirtualKey : VstInt32
{
    VKEY_BACK = 1,
    VKEY_TAB,
    VKEY_CLEAR,
    VKEY_RETURN,
    VKEY_PAUSE,
    VKEY_ESCAPE,
    VKEY_SPACE,
    VKEY_NEXT,
    VKEY_END,
    VKEY_HOME,
    VKEY_LEFT,
    VKEY_UP,
    VKEY_RIGHT,
    VKEY_DOWN,
    VKEY_PAGEUP,
    VKEY_PAGEDOWN,
    VKEY_SELECT,
    VKEY_PRINT,
    VKEY_ENTER,
    VKEY_SNAPSHOT,
    VKEY_INSERT,
    VKEY_DELETE,
    VKEY_HELP,
    VKEY_NUMPAD0,
    VKEY_NUMPAD1,
    VKEY_NUMPAD2,
    VKEY_NUMPAD3,
    VKEY_NUMPAD4,
    VKEY_NUMPAD5,
    VKEY_NUMPAD6,
    VKEY_NUMPAD7,
    VKEY_NUMPAD8,
    VKEY_NUMPAD9,
    VKEY_MULTIPLY,
    VKEY_ADD,
    VKEY_SEPARATOR,
    VKEY_SUBTRACT,
    VKEY_DECIMAL,
    VKEY_DIVIDE,
    VKEY_F1,
    VKEY_F2,
    VKEY_F3,
    VKEY_F4,
    VKEY_F5,
    VKEY_F6,
    VKEY_F7,
    VKEY_F8,
    VKEY_F9,
    VKEY_F10,
    VKEY_F11,
    VKEY_F12,
    VKEY_NUMLOCK,
    VKEY_SCROLL,
    VKEY_SHIFT,
    VKEY_CONTROL,
    VKEY_ALT,
    VKEY_EQUALS,
};
static_assert(VKEY_NUMPAD0 == 24 && VKEY_F1 == 40 && VKEY_F12 == 51 && VKEY_EQUALS == 57);

enum VstModifierKey : VstInt32
{
    MODIFIER_SHIFT = 1,
    MODIFIER_ALTERNATE = 1 << 1,
    MODIFIER_COMMAND = 1 << 2,  // mac
    MODIFIER_CONTROL = 1 << 3,
};

// ---------------------------------------------------------------------------------------------
// Enumerations.
enum VstPlugCategory : VstInt32
{
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
    kPlugCategAnalysis = 3,
    kPlugCategMastering = 4,
    kPlugCategSpacializer = 5,
    kPlugCategRoomFx = 6,
    kPlugSurroundFx = 7,
    kPlugCategRestoration = 8,
    kPlugCategOfflineProcess = 9,
    kPlugCategShell = 10,
    kPlugCategGenerator = 11,
};

enum VstProcessLevels : VstInt32
{
    kVstProcessLevelUnknown = 0,
    kVstProcessLevelUser = 1,
    kVstProcessLevelRealtime = 2,
    kVstProcessLevelPrefetch = 3,
    kVstProcessLevelOffline = 4,
};

enum VstAutomationStates : VstInt32
{
    kVstAutomationUnsupported = 0,
    kVstAutomationOff = 1,
    kVstAutomationRead = 2,
    kVstAutomationWrite = 3,
    kVstAutomationReadWrite = 4,
};

enum VstHostLanguage : VstInt32
{
    kVstLangEnglish = 1,
    kVstLangGerman = 2,
    kVstLangFrench = 3,
    kVstLangItalian = 4,
    kVstLangSpanish = 5,
    kVstLangJapanese = 6,
};

enum VstProcessPrecision : VstInt32
{
    kVstProcessPrecision32 = 0,
    kVstProcessPrecision64 = 1,
};

enum VstPanLawType : VstInt32
{
    kLinearPanLaw = 0,
    kEqualPowerPanLaw = 1,
};

enum VstKnobMode : VstInt32
{
    kCircularMode = 0,
    kRelativCircularMode = 1,
    kLinearMode = 2,
};

// Answers to capability questions (effCanDo, audioMasterCanDo).
enum VstCanDoAnswer : VstInt32
{
    kVstCanDoNo = -1,
    kVstCanDoUnknown = 0,
    kVstCanDoYes = 1,
};

// ---------------------------------------------------------------------------------------------
// Capability strings asked by the host through effCanDo.
namespace PlugCanDo
{
constexpr const char* kSendVstEvents = "sendVstEvents";
constexpr const char* kSendVstMidiEvent = "sendVstMidiEvent";
constexpr const char* kReceiveVstEvents = "receiveVstEvents";
constexpr const char* kReceiveVstMidiEvent = "receiveVstMidiEvent";
constexpr const char* kReceiveVstTimeInfo = "receiveVstTimeInfo";
constexpr const char* kOffline = "offline";
constexpr const char* kMidiProgramNames = "midiProgramNames";
constexpr const char* kBypass = "bypass";
constexpr const char* kReceiveVstSysexEvent = "receiveVstSysexEvent";
constexpr const char* kMidiSingleNoteTuningChange = "midiSingleNoteTuningChange";
constexpr const char* kMidiKeyBasedInstrumentControl = "midiKeyBasedInstrumentControl";
constexpr const char* kMPE = "MPE";
constexpr const char* kPlugAsChannelInsert = "plugAsChannelInsert";
constexpr const char* kPlugAsSend = "plugAsSend";
constexpr const char* kMixDryWet = "mixDryWet";
constexpr const char* kNoRealTime = "noRealTime";
constexpr const char* kMultipass = "multipass";
constexpr const char* kMetapass = "metapass";
constexpr const char* kConformsToWindowRules = "conformsToWindowRules";
// Reaper's extensions: supporting them is declared by answering exactly kCockosExtensionsAnswer.
constexpr const char* kHasCockosExtensions = "hasCockosExtensions";
constexpr const char* kHasCockosEmbeddedUI = "hasCockosEmbeddedUI";
constexpr VstIntPtr kCockosExtensionsAnswer = static_cast<VstIntPtr>(0xbeef0000);
}  // namespace PlugCanDo

// Capability strings the plug-in asks through audioMasterCanDo.
namespace HostCanDo
{
constexpr const char* kSendVstEvents = "sendVstEvents";
constexpr const char* kSendVstMidiEvent = "sendVstMidiEvent";
constexpr const char* kSendVstTimeInfo = "sendVstTimeInfo";
constexpr const char* kReceiveVstEvents = "receiveVstEvents";
constexpr const char* kReceiveVstMidiEvent = "receiveVstMidiEvent";
constexpr const char* kReportConnectionChanges = "reportConnectionChanges";
constexpr const char* kAcceptIOChanges = "acceptIOChanges";  // capital I and O
constexpr const char* kSizeWindow = "sizeWindow";
constexpr const char* kAsyncProcessing = "asyncProcessing";
constexpr const char* kOffline = "offline";
constexpr const char* kSupplyIdle = "supplyIdle";
constexpr const char* kSupportShell = "supportShell";
constexpr const char* kOpenFileSelector = "openFileSelector";
constexpr const char* kCloseFileSelector = "closeFileSelector";
constexpr const char* kStartStopProcess = "startStopProcess";
constexpr const char* kShellCategory = "shellCategory";
constexpr const char* kEditFile = "editFile";
constexpr const char* kSendVstMidiEventFlagIsRealtime = "sendVstMidiEventFlagIsRealtime";
}  // namespace HostCanDo

// ---------------------------------------------------------------------------------------------
// The VST3 successor query: effVendorSpecific with index 'stCA' or 'stCa', value 'FUID' and ptr a
// 16-byte buffer for the VST3 audio-module class id; answer 1 when filled.
constexpr VstInt32 kVendorSteinbergCA = FourCC('s', 't', 'C', 'A');
constexpr VstInt32 kVendorSteinbergCa = FourCC('s', 't', 'C', 'a');
constexpr VstInt32 kVendorFUID = FourCC('F', 'U', 'I', 'D');

}  // namespace KVst2
