#pragma once
// The VST3 binary interface as a Linux x86_64 host sees it: result codes (non-COM values), 16-byte
// identifiers (four big-endian words), the records with their natural LP64 layout, the constants, and
// every interface we implement or call, with its methods in vtable order.
//
// Interface rules that the declarations below keep:
// - no virtual destructor and no extra virtual in any interface (each slot index is a fact hosts rely on);
// - derived interfaces list their base's methods first (single inheritance);
// - text is UTF-16 char16_t (never wchar_t, which is 32-bit here); TBool is one byte.
// Each method carries the framework's thread mark: the SDK's "main thread" is [host set-up] for set-up
// calls, [user-interface] for views and [any thread] for state and parameters; [audio] is the processing
// thread. The state after "&" is the component's (created, initialized, set up, inactive, active, processing).
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace KVst3
{

// ---------------------------------------------------------------------------------------------
// Basic types
using int8 = int8_t;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using TBool = uint8;  // read only the low 8 bits
using tresult = int32;
using TSize = int64;
using FIDString = const char8*;  // zero-terminated text; for ids: 16 bytes
using CString = const char8*;
using TUID = char8[16];        // passed as a pointer to its first byte
using String128 = TChar[128];  // 128 code units including the terminator
using UnitID = int32;
using ProgramListID = int32;
using ParamID = uint32;
using ParamValue = double;
using SpeakerArrangement = uint64;
using Speaker = uint64;
using TSamples = int64;
using TQuarterNotes = double;
using SampleRate = double;
using Sample32 = float;
using Sample64 = double;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using CtrlNumber = int16;
using NoteExpressionTypeID = uint32;
using NoteExpressionValue = double;
using AttrID = const char8*;
using MessageID = const char8*;

// ---------------------------------------------------------------------------------------------
// Result codes: the non-COM values used on Linux and macOS. "True" is 0, "false" is 1.
enum : tresult
{
    kNoInterface = -1,
    kResultOk = 0,
    kResultTrue = kResultOk,
    kResultFalse = 1,
    kInvalidArgument = 2,
    kNotImplemented = 3,
    kInternalError = 4,
    kNotInitialized = 5,
    kOutOfMemory = 6,
};

// ---------------------------------------------------------------------------------------------
// Identifiers: published as four 32-bit words; on Linux each word is stored big-endian, so the
// bytes read exactly as the hex digits are written.
struct FUID
{
    uint8 bytes[16];

    const char8* data() const { return reinterpret_cast<const char8*>(bytes); }
    // Compares all 16 bytes with an id handed over as a pointer.
    bool matches(const char8* other) const { return other != nullptr && std::memcmp(bytes, other, 16) == 0; }
    friend bool operator==(const FUID& a, const FUID& b) { return std::memcmp(a.bytes, b.bytes, 16) == 0; }
    void copyTo(char8* destination) const { std::memcpy(destination, bytes, 16); }
    // 32 upper-case hex digits in memory order plus a terminator (the form moduleinfo.json uses).
    void toString(char8 text[33]) const;
    // Reads 32 hex digits (either case); false on anything else.
    static bool fromString(const char8* text, FUID& out);
    static FUID fromTUID(const char8* tuid)
    {
        FUID id{};
        if (tuid != nullptr)
            std::memcpy(id.bytes, tuid, 16);
        return id;
    }
};
static_assert(sizeof(FUID) == 16);

constexpr FUID MakeFUID(uint32 w1, uint32 w2, uint32 w3, uint32 w4)
{
    FUID id{};
    const uint32 words[4] = {w1, w2, w3, w4};
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b)
            id.bytes[w * 4 + b] = static_cast<uint8>(words[w] >> (24 - 8 * b));
    return id;
}

// The class id by which Steinberg hosts take a VST3 class as the successor of a VST 2 plug-in: the
// characters "VST" ("VSE" for the controller class), the VST 2 uniqueID big-endian, then the first 9
// bytes of the plug-in name in lower case (ASCII only; zero bytes past its end).
constexpr FUID MakeVst2SuccessorClassId(int32 vst2UniqueId, const char* pluginName, bool controllerClass)
{
    FUID id{};
    id.bytes[0] = 'V';
    id.bytes[1] = 'S';
    id.bytes[2] = controllerClass ? 'E' : 'T';
    const uint32 unique = static_cast<uint32>(vst2UniqueId);
    for (int b = 0; b < 4; ++b)
        id.bytes[3 + b] = static_cast<uint8>(unique >> (24 - 8 * b));
    bool ended = pluginName == nullptr;
    for (int i = 0; i < 9; ++i)
    {
        char c = ended ? 0 : pluginName[i];
        if (c == 0)
            ended = true;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        id.bytes[7 + i] = static_cast<uint8>(c);
    }
    return id;
}

// ---------------------------------------------------------------------------------------------
// Constants and enumerations

enum MediaTypes : MediaType
{
    kAudio = 0,
    kEvent = 1,
    kNumMediaTypes = 2
};
enum BusDirections : BusDirection
{
    kInput = 0,
    kOutput = 1
};
enum BusTypes : BusType
{
    kMain = 0,
    kAux = 1
};  // main buses come before aux buses
enum BusFlags : uint32
{
    kDefaultActive = 1 << 0,
    kIsControlVoltage = 1 << 1
};
enum IoModes : IoMode
{
    kSimple = 0,
    kAdvanced = 1,
    kOfflineProcessing = 2
};
enum SymbolicSampleSizes : int32
{
    kSample32 = 0,
    kSample64 = 1
};
enum ProcessModes : int32
{
    kRealtime = 0,
    kPrefetch = 1,
    kOffline = 2
};

enum ParameterFlags : int32
{
    kNoFlags = 0,
    kCanAutomate = 1 << 0,
    kIsReadOnly = 1 << 1,
    kIsWrapAround = 1 << 2,
    kIsList = 1 << 3,
    kIsHidden = 1 << 4,
    kIsProgramChange = 1 << 15,
    kIsBypass = 1 << 16,
};

enum ProcessContextStates : uint32
{
    kPlaying = 1 << 1,
    kCycleActive = 1 << 2,
    kRecording = 1 << 3,
    kSystemTimeValid = 1 << 8,
    kProjectTimeMusicValid = 1 << 9,
    kTempoValid = 1 << 10,
    kBarPositionValid = 1 << 11,
    kCycleValid = 1 << 12,
    kTimeSigValid = 1 << 13,
    kSmpteValid = 1 << 14,
    kClockValid = 1 << 15,
    kContTimeValid = 1 << 17,
    kChordValid = 1 << 18,
};

// IProcessContextRequirements bits.
enum ProcessContextRequirementFlags : uint32
{
    kNeedSystemTime = 1 << 0,
    kNeedContinousTimeSamples = 1 << 1,
    kNeedProjectTimeMusic = 1 << 2,
    kNeedBarPositionMusic = 1 << 3,
    kNeedCycleMusic = 1 << 4,
    kNeedSamplesToNextClock = 1 << 5,
    kNeedTempo = 1 << 6,
    kNeedTimeSignature = 1 << 7,
    kNeedChord = 1 << 8,
    kNeedFrameRate = 1 << 9,
    kNeedTransportState = 1 << 10,
};

enum FrameRateFlags : uint32
{
    kPullDownRate = 1 << 0,
    kDropRate = 1 << 1
};

enum KnobModes : int32
{
    kCircularMode = 0,
    kRelativCircularMode = 1,
    kLinearMode = 2
};

enum EventTypes : uint16
{
    kNoteOnEvent = 0,
    kNoteOffEvent = 1,
    kDataEvent = 2,
    kPolyPressureEvent = 3,
    kNoteExpressionValueEvent = 4,
    kNoteExpressionTextEvent = 5,
    kChordEvent = 6,
    kScaleEvent = 7,
    kLegacyMIDICCOutEvent = 65535,
};
enum EventFlags : uint16
{
    kIsLive = 1 << 0,
    kUserReserved1 = 1 << 14,
    kUserReserved2 = 1 << 15
};
enum DataEventTypes : uint32
{
    kMidiSysEx = 0
};

// IComponentHandler::restartComponent flags.
enum RestartFlags : int32
{
    kReloadComponent = 1 << 0,
    kIoChanged = 1 << 1,
    kParamValuesChanged = 1 << 2,
    kLatencyChanged = 1 << 3,
    kParamTitlesChanged = 1 << 4,
    kMidiCCAssignmentChanged = 1 << 5,
    kNoteExpressionChanged = 1 << 6,
    kIoTitlesChanged = 1 << 7,
    kPrefetchableSupportChanged = 1 << 8,
    kRoutingInfoChanged = 1 << 9,
    kKeyswitchChanged = 1 << 10,
    kParamIDMappingChanged = 1 << 11,
};

// MIDI controller numbers beyond the 128 CCs (IMidiMapping).
enum ControllerNumbers : CtrlNumber
{
    kCtrlModWheel = 1,
    kCtrlVolume = 7,
    kCtrlPan = 10,
    kCtrlExpression = 11,
    kCtrlSustainOnOff = 64,
    kCtrlAllSoundsOff = 120,
    kCtrlResetAllCtrlers = 121,
    kCtrlAllNotesOff = 123,
    kAfterTouch = 128,
    kPitchBend = 129,
    kCtrlProgramChange = 130,
    kCtrlPolyPressure = 131,
    kCtrlQuarterFrame = 132,
};

// IBStream::seek modes.
enum IStreamSeekMode : int32
{
    kIBSeekSet = 0,
    kIBSeekCur = 1,
    kIBSeekEnd = 2
};

// PFactoryInfo::flags
enum FactoryFlags : int32
{
    kFactoryNoFlags = 0,
    kClassesDiscardable = 1 << 0,
    kLicenseCheck = 1 << 1,  // deprecated
    kComponentNonDiscardable = 1 << 3,
    kUnicode = 1 << 4,
};
// PClassInfo2::classFlags for an audio module.
enum ComponentFlags : uint32
{
    kDistributable = 1 << 0,
    kSimpleModeSupported = 1 << 1
};
constexpr int32 kManyInstances = 0x7FFFFFFF;

constexpr uint32 kNoTail = 0;
constexpr uint32 kInfiniteTail = 0xFFFFFFFFu;
constexpr UnitID kRootUnitId = 0;
constexpr UnitID kNoParentUnitId = -1;
constexpr ProgramListID kNoProgramListId = -1;
constexpr int32 kAllProgramInvalid = -1;
constexpr ParamID kNoParamId = 0xFFFFFFFFu;
constexpr ParamID kMaxPluginParamId = 0x7FFFFFFFu;  // the upper half belongs to hosts

// Virtual key codes for IPlugView::onKeyDown: 1..57 as in VST 2.4, then these.
enum VirtualKeyCodes : int16
{
    KEY_BACK = 1,
    KEY_TAB = 2,
    KEY_RETURN = 4,
    KEY_ESCAPE = 6,
    KEY_SPACE = 7,
    KEY_F1 = 40,
    KEY_F12 = 51,
    KEY_SHIFT = 54,
    KEY_CONTROL = 55,
    KEY_ALT = 56,
    KEY_EQUALS = 57,
    KEY_CONTEXTMENU = 58,
    KEY_MEDIA_PLAY = 59,
    KEY_MEDIA_STOP = 60,
    KEY_MEDIA_PREV = 61,
    KEY_MEDIA_NEXT = 62,
    KEY_VOLUME_UP = 63,
    KEY_VOLUME_DOWN = 64,
    KEY_F13 = 65,
    KEY_F24 = 76,
    KEY_SUPER = 77,
};
enum KeyModifier : int16
{
    kShiftKey = 1 << 0,
    kAlternateKey = 1 << 1,
    kCommandKey = 1 << 2,
    kControlKey = 1 << 3
};

// Speakers: bits of a SpeakerArrangement.
namespace SpeakerArr
{
constexpr Speaker kSpeakerL = 1ull << 0;
constexpr Speaker kSpeakerR = 1ull << 1;
constexpr Speaker kSpeakerC = 1ull << 2;
constexpr Speaker kSpeakerLfe = 1ull << 3;
constexpr Speaker kSpeakerLs = 1ull << 4;
constexpr Speaker kSpeakerRs = 1ull << 5;
constexpr Speaker kSpeakerLc = 1ull << 6;
constexpr Speaker kSpeakerRc = 1ull << 7;
constexpr Speaker kSpeakerS = 1ull << 8;  // = Cs
constexpr Speaker kSpeakerCs = kSpeakerS;
constexpr Speaker kSpeakerSl = 1ull << 9;
constexpr Speaker kSpeakerSr = 1ull << 10;
constexpr Speaker kSpeakerTc = 1ull << 11;
constexpr Speaker kSpeakerTfl = 1ull << 12;
constexpr Speaker kSpeakerTfc = 1ull << 13;
constexpr Speaker kSpeakerTfr = 1ull << 14;
constexpr Speaker kSpeakerTrl = 1ull << 15;
constexpr Speaker kSpeakerTrc = 1ull << 16;
constexpr Speaker kSpeakerTrr = 1ull << 17;
constexpr Speaker kSpeakerLfe2 = 1ull << 18;
constexpr Speaker kSpeakerM = 1ull << 19;

constexpr SpeakerArrangement kEmpty = 0;
constexpr SpeakerArrangement kMono = kSpeakerM;
constexpr SpeakerArrangement kStereo = kSpeakerL | kSpeakerR;
constexpr SpeakerArrangement k50 = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLs | kSpeakerRs;
constexpr SpeakerArrangement k51 = k50 | kSpeakerLfe;
// 8.0 music: L R C Ls Rs Cs Sl Sr.
constexpr SpeakerArrangement k80Music =
    kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLs | kSpeakerRs | kSpeakerCs | kSpeakerSl | kSpeakerSr;

constexpr int32 getChannelCount(SpeakerArrangement arrangement)
{
    int32 count = 0;
    for (; arrangement != 0; arrangement &= arrangement - 1)
        ++count;
    return count;
}
}  // namespace SpeakerArr

// Texts the host compares.
constexpr const char8* kVstAudioEffectClass = "Audio Module Class";
constexpr const char8* kVstComponentControllerClass = "Component Controller Class";
namespace ViewType
{
constexpr const char8* kEditor = "editor";
}
constexpr const char8* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";
namespace PlugType
{
constexpr const char8* kFx = "Fx";
constexpr const char8* kFxEQ = "Fx|EQ";
constexpr const char8* kFxAnalyzer = "Fx|Analyzer";
constexpr const char8* kStereo = "Stereo";
}  // namespace PlugType

// Size limits of the factory records (bytes, terminator included).
enum : int32
{
    kVendorSize = 64,
    kURLSize = 256,
    kEmailSize = 128,
    kCategorySize = 32,
    kNameSize = 64,
    kSubCategoriesSize = 128,
    kVersionSize = 64,
};

// ---------------------------------------------------------------------------------------------
// Records

struct PFactoryInfo
{
    char8 vendor[kVendorSize];
    char8 url[kURLSize];
    char8 email[kEmailSize];
    int32 flags;  // FactoryFlags
};
static_assert(sizeof(PFactoryInfo) == 452);
static_assert(offsetof(PFactoryInfo, url) == 64 && offsetof(PFactoryInfo, email) == 320 &&
              offsetof(PFactoryInfo, flags) == 448);

struct PClassInfo
{
    TUID cid;
    int32 cardinality;  // kManyInstances
    char8 category[kCategorySize];
    char8 name[kNameSize];
};
static_assert(sizeof(PClassInfo) == 116);
static_assert(offsetof(PClassInfo, cardinality) == 16 && offsetof(PClassInfo, category) == 20 &&
              offsetof(PClassInfo, name) == 52);

struct PClassInfo2
{
    TUID cid;
    int32 cardinality;
    char8 category[kCategorySize];
    char8 name[kNameSize];
    uint32 classFlags;
    char8 subCategories[kSubCategoriesSize];
    char8 vendor[kVendorSize];
    char8 version[kVersionSize];
    char8 sdkVersion[kVersionSize];
};
static_assert(sizeof(PClassInfo2) == 440);
static_assert(offsetof(PClassInfo2, classFlags) == 116 && offsetof(PClassInfo2, subCategories) == 120 &&
              offsetof(PClassInfo2, vendor) == 248 && offsetof(PClassInfo2, version) == 312 &&
              offsetof(PClassInfo2, sdkVersion) == 376);

struct PClassInfoW
{
    TUID cid;
    int32 cardinality;
    char8 category[kCategorySize];
    char16 name[kNameSize];
    uint32 classFlags;
    char8 subCategories[kSubCategoriesSize];
    char16 vendor[kVendorSize];
    char16 version[kVersionSize];
    char16 sdkVersion[kVersionSize];
};
static_assert(sizeof(PClassInfoW) == 696);
static_assert(offsetof(PClassInfoW, name) == 52 && offsetof(PClassInfoW, classFlags) == 180 &&
              offsetof(PClassInfoW, subCategories) == 184 && offsetof(PClassInfoW, vendor) == 312 &&
              offsetof(PClassInfoW, version) == 440 && offsetof(PClassInfoW, sdkVersion) == 568);

struct BusInfo
{
    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;  // audio channels, or MIDI channels of an event bus
    String128 name;
    BusType busType;
    uint32 flags;  // BusFlags
};
static_assert(sizeof(BusInfo) == 276);
static_assert(offsetof(BusInfo, name) == 12 && offsetof(BusInfo, busType) == 268 && offsetof(BusInfo, flags) == 272);

struct RoutingInfo
{
    MediaType mediaType;
    int32 busIndex;
    int32 channel;  // -1 = all channels
};
static_assert(sizeof(RoutingInfo) == 12);

struct ProcessSetup
{
    int32 processMode;         // ProcessModes
    int32 symbolicSampleSize;  // SymbolicSampleSizes
    int32 maxSamplesPerBlock;
    SampleRate sampleRate;
};
static_assert(sizeof(ProcessSetup) == 24);
static_assert(offsetof(ProcessSetup, maxSamplesPerBlock) == 8 && offsetof(ProcessSetup, sampleRate) == 16);

struct AudioBusBuffers
{
    int32 numChannels;    // may be 0 when the host only flushes parameters
    uint64 silenceFlags;  // bit n: channel n is all zeros (its buffer is still valid)
    union
    {
        Sample32** channelBuffers32;  // by the sample size in use; entries may be null
        Sample64** channelBuffers64;
    };
};
static_assert(sizeof(AudioBusBuffers) == 24);
static_assert(offsetof(AudioBusBuffers, silenceFlags) == 8 && offsetof(AudioBusBuffers, channelBuffers32) == 16);

struct Chord
{
    uint8 keyNote;
    uint8 rootNote;
    int16 chordMask;
};
static_assert(sizeof(Chord) == 4);

struct FrameRate
{
    uint32 framesPerSecond;
    uint32 flags;  // FrameRateFlags
};
static_assert(sizeof(FrameRate) == 8);

struct ProcessContext
{
    uint32 state;  // ProcessContextStates
    double sampleRate;
    TSamples projectTimeSamples;
    int64 systemTime;               // ns
    TSamples continousTimeSamples;  // spelled so
    TQuarterNotes projectTimeMusic;
    TQuarterNotes barPositionMusic;
    TQuarterNotes cycleStartMusic;
    TQuarterNotes cycleEndMusic;
    double tempo;  // BPM
    int32 timeSigNumerator;
    int32 timeSigDenominator;
    Chord chord;
    int32 smpteOffsetSubframes;  // 1/80 frame
    FrameRate frameRate;
    int32 samplesToNextClock;
};
static_assert(sizeof(ProcessContext) == 112);
static_assert(offsetof(ProcessContext, sampleRate) == 8 && offsetof(ProcessContext, projectTimeSamples) == 16 &&
              offsetof(ProcessContext, systemTime) == 24 && offsetof(ProcessContext, continousTimeSamples) == 32 &&
              offsetof(ProcessContext, projectTimeMusic) == 40 && offsetof(ProcessContext, barPositionMusic) == 48 &&
              offsetof(ProcessContext, cycleStartMusic) == 56 && offsetof(ProcessContext, cycleEndMusic) == 64 &&
              offsetof(ProcessContext, tempo) == 72 && offsetof(ProcessContext, timeSigNumerator) == 80 &&
              offsetof(ProcessContext, timeSigDenominator) == 84 && offsetof(ProcessContext, chord) == 88 &&
              offsetof(ProcessContext, smpteOffsetSubframes) == 92 && offsetof(ProcessContext, frameRate) == 96 &&
              offsetof(ProcessContext, samplesToNextClock) == 104);

// Event payloads.
struct NoteOnEvent
{
    int16 channel;
    int16 pitch;     // 0..127, A3 = 440 Hz at 69
    float tuning;    // cents
    float velocity;  // 0..1
    int32 length;    // samples
    int32 noteId;    // -1 if none
};
static_assert(sizeof(NoteOnEvent) == 20);

struct NoteOffEvent
{
    int16 channel;
    int16 pitch;
    float velocity;
    int32 noteId;
    float tuning;
};
static_assert(sizeof(NoteOffEvent) == 16);

struct DataEvent
{
    uint32 size;
    uint32 type;  // DataEventTypes
    const uint8* bytes;
};
static_assert(sizeof(DataEvent) == 16 && offsetof(DataEvent, bytes) == 8);

struct PolyPressureEvent
{
    int16 channel;
    int16 pitch;
    float pressure;
    int32 noteId;
};
static_assert(sizeof(PolyPressureEvent) == 12);

struct NoteExpressionValueEvent
{
    NoteExpressionTypeID typeId;
    int32 noteId;
    NoteExpressionValue value;
};
static_assert(sizeof(NoteExpressionValueEvent) == 16);

struct NoteExpressionTextEvent
{
    NoteExpressionTypeID typeId;
    int32 noteId;
    uint32 textLen;
    const TChar* text;
};
static_assert(sizeof(NoteExpressionTextEvent) == 24 && offsetof(NoteExpressionTextEvent, text) == 16);

struct ChordEvent
{
    int16 root;
    int16 bassNote;
    int16 mask;
    uint16 textLen;
    const TChar* text;
};
static_assert(sizeof(ChordEvent) == 16 && offsetof(ChordEvent, text) == 8);

struct ScaleEvent
{
    int16 root;
    int16 mask;
    uint16 textLen;
    const TChar* text;
};
static_assert(sizeof(ScaleEvent) == 16 && offsetof(ScaleEvent, text) == 8);

struct LegacyMIDICCOutEvent
{
    uint8 controlNumber;
    int8 channel;
    int8 value;
    int8 value2;
};
static_assert(sizeof(LegacyMIDICCOutEvent) == 4);

struct Event
{
    int32 busIndex;
    int32 sampleOffset;
    TQuarterNotes ppqPosition;
    uint16 flags;  // EventFlags
    uint16 type;   // EventTypes
    union
    {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        PolyPressureEvent polyPressure;
        NoteExpressionValueEvent noteExpressionValue;
        NoteExpressionTextEvent noteExpressionText;
        ChordEvent chord;
        ScaleEvent scale;
        LegacyMIDICCOutEvent midiCCOut;
    };
};
static_assert(sizeof(Event) == 48);
static_assert(offsetof(Event, sampleOffset) == 4 && offsetof(Event, ppqPosition) == 8 && offsetof(Event, flags) == 16 &&
              offsetof(Event, type) == 18 && offsetof(Event, noteOn) == 24);
static_assert(offsetof(Event, noteOn) + offsetof(NoteOnEvent, velocity) == 32 &&
              offsetof(Event, noteOn) + offsetof(NoteOnEvent, noteId) == 40);

struct ViewRect
{
    int32 left;
    int32 top;
    int32 right;
    int32 bottom;
    int32 getWidth() const { return right - left; }
    int32 getHeight() const { return bottom - top; }
};
static_assert(sizeof(ViewRect) == 16);
static_assert(offsetof(ViewRect, top) == 4 && offsetof(ViewRect, right) == 8 && offsetof(ViewRect, bottom) == 12);

struct UnitInfo
{
    UnitID id;
    UnitID parentUnitId;  // kNoParentUnitId for the root
    String128 name;
    ProgramListID programListId;  // kNoProgramListId = none
};
static_assert(sizeof(UnitInfo) == 268 && offsetof(UnitInfo, name) == 8 && offsetof(UnitInfo, programListId) == 264);

struct ProgramListInfo
{
    ProgramListID id;
    String128 name;
    int32 programCount;
};
static_assert(sizeof(ProgramListInfo) == 264 && offsetof(ProgramListInfo, programCount) == 260);

struct ParameterInfo
{
    ParamID id;  // 0..kMaxPluginParamId
    String128 title;
    String128 shortTitle;
    String128 units;
    int32 stepCount;  // 0 continuous, 1 toggle, n discrete steps
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;  // ParameterFlags
};
static_assert(sizeof(ParameterInfo) == 792);
static_assert(offsetof(ParameterInfo, title) == 4 && offsetof(ParameterInfo, shortTitle) == 260 &&
              offsetof(ParameterInfo, units) == 516 && offsetof(ParameterInfo, stepCount) == 772 &&
              offsetof(ParameterInfo, defaultNormalizedValue) == 776 && offsetof(ParameterInfo, unitId) == 784 &&
              offsetof(ParameterInfo, flags) == 788);

// ---------------------------------------------------------------------------------------------
// Interfaces. Slots 0..2 of each are FUnknown's.

class FUnknown
{
public:
    // [any thread] Store the interface and add a reference, or store null and answer kNoInterface.
    virtual tresult queryInterface(const TUID _iid, void** obj) = 0;
    virtual uint32 addRef() = 0;   // [any thread] the new count
    virtual uint32 release() = 0;  // [any thread] the new count; the object deletes itself at 0
    static constexpr FUID iid = MakeFUID(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
};

class IPluginBase : public FUnknown
{
public:
    // [host set-up & created] context should answer IHostApplication. On failure the host releases at once.
    virtual tresult initialize(FUnknown* context) = 0;
    // [host set-up & initialized] Release every host interface held.
    virtual tresult terminate() = 0;
    static constexpr FUID iid = MakeFUID(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
};

class IPluginFactory : public FUnknown
{
public:
    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;           // [host set-up]
    virtual int32 countClasses() = 0;                                 // [host set-up]
    virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;  // [host set-up]
    // [host set-up] The new object comes with one reference.
    virtual tresult createInstance(FIDString cid, FIDString _iid, void** obj) = 0;
    static constexpr FUID iid = MakeFUID(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
};

class IPluginFactory2 : public IPluginFactory
{
public:
    virtual tresult getClassInfo2(int32 index, PClassInfo2* info) = 0;  // [host set-up]
    static constexpr FUID iid = MakeFUID(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
};

class IPluginFactory3 : public IPluginFactory2
{
public:
    virtual tresult getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;  // [host set-up]
    virtual tresult setHostContext(FUnknown* context) = 0;                    // [host set-up]
    static constexpr FUID iid = MakeFUID(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
};

class IBStream;
class IEventList;
class IParameterChanges;
class IComponentHandler;
class IPlugView;
class IMessage;
class IAttributeList;

class IComponent : public IPluginBase
{
public:
    virtual tresult getControllerClassId(TUID classId) = 0;           // [host set-up & created]
    virtual tresult setIoMode(IoMode mode) = 0;                       // [host set-up & created] before initialize
    virtual int32 getBusCount(MediaType type, BusDirection dir) = 0;  // [host set-up & initialized]
    virtual tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;  // [host set-up]
    virtual tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;                // [host set-up]
    // [host set-up & set up & inactive]
    virtual tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
    virtual tresult setActive(TBool state) = 0;     // [host set-up & set up]
    virtual tresult setState(IBStream* state) = 0;  // [any thread & initialized] read the whole state
    virtual tresult getState(IBStream* state) = 0;  // [any thread & initialized] write the whole state
    static constexpr FUID iid = MakeFUID(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
};

struct ProcessData
{
    int32 processMode;         // ProcessModes
    int32 symbolicSampleSize;  // SymbolicSampleSizes
    int32 numSamples;          // may be 0 (parameter flush)
    int32 numInputs;           // audio input buses
    int32 numOutputs;          // audio output buses
    AudioBusBuffers* inputs;   // one per bus whatever its activation
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;  // optional
    IEventList* inputEvents;                    // optional
    IEventList* outputEvents;                   // optional
    ProcessContext* processContext;             // optional
};
static_assert(sizeof(ProcessData) == 80);
static_assert(offsetof(ProcessData, numOutputs) == 16 && offsetof(ProcessData, inputs) == 24 &&
              offsetof(ProcessData, outputs) == 32 && offsetof(ProcessData, inputParameterChanges) == 40 &&
              offsetof(ProcessData, outputParameterChanges) == 48 && offsetof(ProcessData, inputEvents) == 56 &&
              offsetof(ProcessData, outputEvents) == 64 && offsetof(ProcessData, processContext) == 72);

class IAudioProcessor : public FUnknown
{
public:
    // [host set-up & initialized & inactive] kResultTrue when taken as given, kResultFalse otherwise.
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                       int32 numOuts) = 0;
    virtual tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;  // [host set-up]
    virtual tresult canProcessSampleSize(int32 symbolicSampleSize) = 0;                             // [host set-up]
    virtual uint32 getLatencySamples() = 0;                                                         // [host set-up]
    virtual tresult setupProcessing(ProcessSetup& setup) = 0;  // [host set-up & inactive]
    virtual tresult setProcessing(TBool state) = 0;            // [host set-up | audio & active]
    virtual tresult process(ProcessData& data) = 0;            // [audio & active & processing]
    virtual uint32 getTailSamples() = 0;                       // [host set-up] kNoTail, kInfiniteTail or samples
    static constexpr FUID iid = MakeFUID(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
};

class IProcessContextRequirements : public FUnknown
{
public:
    // [host set-up & initialized & inactive] Without it a host may send no process context at all.
    virtual uint32 getProcessContextRequirements() = 0;
    static constexpr FUID iid = MakeFUID(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
};

class IAudioPresentationLatency : public FUnknown
{
public:
    // [host set-up & initialized & inactive]
    virtual tresult setAudioPresentationLatencySamples(BusDirection dir, int32 busIndex, uint32 latency) = 0;
    static constexpr FUID iid = MakeFUID(0x309ECE78, 0xEB7D4FAE, 0x8B2225D9, 0x09FD08B6);
};

class IEditController : public IPluginBase
{
public:
    // [any thread] What IComponent::getState wrote.
    virtual tresult setComponentState(IBStream* state) = 0;
    virtual tresult setState(IBStream* state) = 0;                                // [any thread] controller-only state
    virtual tresult getState(IBStream* state) = 0;                                // [any thread]
    virtual int32 getParameterCount() = 0;                                        // [any thread]
    virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;  // [any thread]
    // [any thread]
    virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
    // [any thread]
    virtual tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
    virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;  // [any thread]
    virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;       // [any thread]
    virtual ParamValue getParamNormalized(ParamID id) = 0;                                  // [any thread]
    virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;                   // [any thread]
    virtual tresult setComponentHandler(IComponentHandler* handler) = 0;                    // [host set-up]
    virtual IPlugView* createView(FIDString name) = 0;  // [user-interface] with one reference, or null
    static constexpr FUID iid = MakeFUID(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
};

class IEditController2 : public FUnknown
{
public:
    virtual tresult setKnobMode(int32 mode) = 0;        // [user-interface] KnobModes
    virtual tresult openHelp(TBool onlyCheck) = 0;      // [user-interface]
    virtual tresult openAboutBox(TBool onlyCheck) = 0;  // [user-interface]
    static constexpr FUID iid = MakeFUID(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038);
};

class IMidiMapping : public FUnknown
{
public:
    // [any thread] kResultTrue when mapped. Announce changes with kMidiCCAssignmentChanged.
    virtual tresult getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber midiControllerNumber,
                                                ParamID& id) = 0;
    static constexpr FUID iid = MakeFUID(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
};

class IEditControllerHostEditing : public FUnknown
{
public:
    virtual tresult beginEditFromHost(ParamID paramID) = 0;  // [user-interface]
    virtual tresult endEditFromHost(ParamID paramID) = 0;    // [user-interface]
    static constexpr FUID iid = MakeFUID(0xC1271208, 0x70594098, 0xB9DD34B3, 0x6BB0195E);
};

class IUnitInfo : public FUnknown
{
public:
    // [any thread] All of them: units and programs are state.
    virtual int32 getUnitCount() = 0;  // at least 1: the root unit
    virtual tresult getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;
    virtual int32 getProgramListCount() = 0;
    virtual tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
    virtual tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
    virtual tresult getProgramInfo(ProgramListID listId, int32 programIndex, CString attributeId,
                                   String128 attributeValue) = 0;
    virtual tresult hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
    virtual tresult getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch, String128 name) = 0;
    virtual UnitID getSelectedUnit() = 0;
    virtual tresult selectUnit(UnitID unitId) = 0;
    virtual tresult getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel, UnitID& unitId) = 0;
    virtual tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) = 0;
    static constexpr FUID iid = MakeFUID(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
};

class IProgramListData : public FUnknown
{
public:
    // [any thread] All of them.
    virtual tresult programDataSupported(ProgramListID listId) = 0;
    virtual tresult getProgramData(ProgramListID listId, int32 programIndex, IBStream* data) = 0;
    virtual tresult setProgramData(ProgramListID listId, int32 programIndex, IBStream* data) = 0;
    static constexpr FUID iid = MakeFUID(0x8683B01F, 0x7B354F70, 0xA2651DEC, 0x353AF4FF);
};

class IConnectionPoint : public FUnknown
{
public:
    // [host set-up] All of them. The host may connect through proxies of its own.
    virtual tresult connect(IConnectionPoint* other) = 0;
    virtual tresult disconnect(IConnectionPoint* other) = 0;
    virtual tresult notify(IMessage* message) = 0;
    static constexpr FUID iid = MakeFUID(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
};

class IMessage : public FUnknown
{
public:
    // [host set-up] All of them, as the IConnectionPoint::notify that carries the message.
    virtual FIDString getMessageID() = 0;
    virtual void setMessageID(FIDString id) = 0;
    virtual IAttributeList* getAttributes() = 0;  // belongs to the message: do not release
    static constexpr FUID iid = MakeFUID(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);
};

class IAttributeList : public FUnknown
{
public:
    // [host set-up] All of them, as the message that holds the list.
    virtual tresult setInt(AttrID id, int64 value) = 0;
    virtual tresult getInt(AttrID id, int64& value) = 0;
    virtual tresult setFloat(AttrID id, double value) = 0;
    virtual tresult getFloat(AttrID id, double& value) = 0;
    virtual tresult setString(AttrID id, const TChar* string) = 0;
    virtual tresult getString(AttrID id, TChar* string, uint32 sizeInBytes) = 0;  // size in bytes
    virtual tresult setBinary(AttrID id, const void* data, uint32 sizeInBytes) = 0;
    virtual tresult getBinary(AttrID id, const void*& data, uint32& sizeInBytes) = 0;  // copy it
    static constexpr FUID iid = MakeFUID(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);
};

class IBStream : public FUnknown
{
public:
    // [any thread] Only on the thread of the call that hands the stream over, and only during it. One
    // position serves reading and writing. A read may return fewer bytes than asked: check the count.
    virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead = nullptr) = 0;
    virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten = nullptr) = 0;
    virtual tresult seek(int64 pos, int32 mode, int64* result = nullptr) = 0;  // IStreamSeekMode
    virtual tresult tell(int64* pos) = 0;
    static constexpr FUID iid = MakeFUID(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
};

class ISizeableStream : public FUnknown
{
public:
    // [any thread] All of them, as IBStream.
    virtual tresult getStreamSize(int64& size) = 0;
    virtual tresult setStreamSize(int64 size) = 0;
    static constexpr FUID iid = MakeFUID(0x04F9549E, 0xE02F4E6E, 0x87E86A87, 0x47F4E17F);
};

class IStreamAttributes : public FUnknown
{
public:
    // [any thread] All of them, as IBStream.
    virtual tresult getFileName(String128 name) = 0;
    virtual IAttributeList* getAttributes() = 0;
    static constexpr FUID iid = MakeFUID(0xD6CE2FFC, 0xEFAF4B8C, 0x9E74F1BB, 0x12DA44B4);
};

class IParamValueQueue : public FUnknown
{
public:
    // [audio] All of them, valid during process only.
    virtual ParamID getParameterId() = 0;
    virtual int32 getPointCount() = 0;
    virtual tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
    virtual tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;
    static constexpr FUID iid = MakeFUID(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
};

class IParameterChanges : public FUnknown
{
public:
    // [audio] All of them, valid during process only.
    virtual int32 getParameterCount() = 0;
    virtual IParamValueQueue* getParameterData(int32 index) = 0;
    virtual IParamValueQueue* addParameterData(const ParamID& id, int32& index) = 0;  // output list
    static constexpr FUID iid = MakeFUID(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
};

class IEventList : public FUnknown
{
public:
    // [audio] All of them, valid during process only.
    virtual int32 getEventCount() = 0;
    virtual tresult getEvent(int32 index, Event& e) = 0;
    virtual tresult addEvent(Event& e) = 0;
    static constexpr FUID iid = MakeFUID(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
};

class IComponentHandler : public FUnknown
{
public:
    // [user-interface] All of them. performEdit belongs between beginEdit and endEdit.
    virtual tresult beginEdit(ParamID id) = 0;
    virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult endEdit(ParamID id) = 0;
    virtual tresult restartComponent(int32 flags) = 0;  // RestartFlags
    static constexpr FUID iid = MakeFUID(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
};

class IComponentHandler2 : public FUnknown
{
public:
    // [user-interface] All of them.
    virtual tresult setDirty(TBool state) = 0;
    virtual tresult requestOpenEditor(FIDString name) = 0;
    virtual tresult startGroupEdit() = 0;
    virtual tresult finishGroupEdit() = 0;
    static constexpr FUID iid = MakeFUID(0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC);
};

class IComponentHandlerBusActivation : public FUnknown
{
public:
    // [user-interface]
    virtual tresult requestBusActivation(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
    static constexpr FUID iid = MakeFUID(0x067D02C1, 0x5B4E274D, 0xA92D90FD, 0x6EAF7240);
};

class IUnitHandler : public FUnknown
{
public:
    // [user-interface] All of them.
    virtual tresult notifyUnitSelection(UnitID unitId) = 0;
    virtual tresult notifyProgramListChange(ProgramListID listId, int32 programIndex) = 0;
    static constexpr FUID iid = MakeFUID(0x4B5147F8, 0x4654486B, 0x8DAB30BA, 0x163A3C56);
};

class IHostApplication : public FUnknown
{
public:
    virtual tresult getName(String128 name) = 0;  // [host set-up]
    // [host set-up] e.g. an IMessage: pass its id as both class and interface id.
    virtual tresult createInstance(TUID cid, TUID _iid, void** obj) = 0;
    static constexpr FUID iid = MakeFUID(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
};

class IPlugInterfaceSupport : public FUnknown
{
public:
    virtual tresult isPlugInterfaceSupported(const TUID _iid) = 0;  // [host set-up]
    static constexpr FUID iid = MakeFUID(0x4FB58B9E, 0x9EAA4E0F, 0xAB361C1C, 0xCCB56FEA);
};

class IPlugFrame;

class IPlugView : public FUnknown
{
public:
    // [user-interface] All of them.
    virtual tresult isPlatformTypeSupported(FIDString type) = 0;  // "X11EmbedWindowID" on Linux
    // parent: the X11 Window id as an integer in the pointer. resizeView may be called from inside.
    virtual tresult attached(void* parent, FIDString type) = 0;
    virtual tresult removed() = 0;  // unregister every run-loop handler before returning
    virtual tresult onWheel(float distance) = 0;
    virtual tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;  // kResultTrue only if used
    virtual tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult getSize(ViewRect* size) = 0;
    virtual tresult onSize(ViewRect* newSize) = 0;  // resize the platform window only here
    virtual tresult onFocus(TBool state) = 0;
    virtual tresult setFrame(IPlugFrame* frame) = 0;  // null clears; may come before or after attached
    virtual tresult canResize() = 0;
    virtual tresult checkSizeConstraint(ViewRect* rect) = 0;
    static constexpr FUID iid = MakeFUID(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
};

class IPlugViewContentScaleSupport : public FUnknown
{
public:
    virtual tresult setContentScaleFactor(float factor) = 0;  // [user-interface]
    static constexpr FUID iid = MakeFUID(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);
};

class IParameterFinder : public FUnknown
{
public:
    virtual tresult findParameter(int32 xPos, int32 yPos, ParamID& resultTag) = 0;  // [user-interface]
    static constexpr FUID iid = MakeFUID(0x0F618302, 0x215D4587, 0xA512073C, 0x77B9D383);
};

class IPlugFrame : public FUnknown
{
public:
    // [user-interface] The host calls onSize within this call when the size changes.
    virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;
    static constexpr FUID iid = MakeFUID(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
};

namespace Linux
{

using FileDescriptor = int;
using TimerInterval = uint64;  // milliseconds

class IEventHandler : public FUnknown
{
public:
    virtual void onFDIsSet(FileDescriptor fd) = 0;  // [user-interface] the descriptor is readable
    static constexpr FUID iid = MakeFUID(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
};

class ITimerHandler : public FUnknown
{
public:
    virtual void onTimer() = 0;  // [user-interface]
    static constexpr FUID iid = MakeFUID(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
};

// The host's run loop, reached by queryInterface on the IPlugFrame (or on the context given to
// IPluginFactory3::setHostContext). Do not unregister a handler from inside its own callback.
class IRunLoop : public FUnknown
{
public:
    virtual tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;    // [user-interface]
    virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;                     // [user-interface]
    virtual tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;  // [user-interface]
    virtual tresult unregisterTimer(ITimerHandler* handler) = 0;                            // [user-interface]
    static constexpr FUID iid = MakeFUID(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
};

}  // namespace Linux

// The module's exported functions (C linkage, default visibility). On Linux the host calls
// "ModuleEntry" with the dlopen handle before "GetPluginFactory" and "ModuleExit" before dlclose; nested
// entries are counted. "GetPluginFactory" adds a reference on every call; the caller releases it.
using ModuleEntryFunc = bool (*)(void* sharedLibraryHandle);
using ModuleExitFunc = bool (*)();
using GetFactoryProc = IPluginFactory* (*)();

// Every interface is just its vtable pointer.
static_assert(sizeof(FUnknown) == sizeof(void*) && sizeof(IComponent) == sizeof(void*) &&
              sizeof(IAudioProcessor) == sizeof(void*) && sizeof(IEditController) == sizeof(void*) &&
              sizeof(IPlugView) == sizeof(void*) && sizeof(IPluginFactory3) == sizeof(void*));

}  // namespace KVst3
