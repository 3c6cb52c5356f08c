// Our VST3 declarations against the published Linux x86_64 facts: result codes, identifier bytes,
// the successor class-id rule, record layouts and the vtable slot of every method.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/vst3/KVST3Abi.h"

using namespace KVst3;

namespace
{

// Turns an identifier into text so that a failed comparison prints readable digits instead of raw
// bytes.
std::string Hex(const FUID& id)
{
    // Sixteen bytes give 32 hex digits, and the last place is for the terminating zero that the
    // conversion to std::string relies on.
    char8 text[33];
    id.toString(text);
    return text;
}

// Itanium C++ ABI: a pointer to a virtual member function holds 1 + the byte offset of its slot.
template <class PMF>
size_t SlotOf(PMF pmf)
{
    // Mirrors the two machine words of a member function pointer, so that the slot can be read
    // without an object or a call.
    struct Representation
    {
        // For a virtual method this is an odd number, 1 plus the byte offset in the vtable. For an
        // ordinary method it is the function's address.
        uintptr_t ptr;
        // The shift applied to the object pointer before the call. It is zero when the method
        // belongs to the class's first vtable.
        ptrdiff_t adjust;
    };
    // Stops the build if member function pointers have another size, since the copy below would
    // then read the wrong bytes.
    static_assert(sizeof(PMF) == sizeof(Representation));
    Representation r;
    // Copying the bytes avoids reading the pointer through an unrelated type, which the aliasing
    // rules forbid.
    std::memcpy(&r, &pmf, sizeof r);
    // These checks have to be EXPECT, because ASSERT returns without a value and cannot be used in
    // a function that returns one. A failure is recorded and the function still returns a number.
    EXPECT_EQ(r.ptr & 1u, 1u) << "not a virtual method";
    EXPECT_EQ(r.adjust, 0);
    // Removes the marker bit and divides by the pointer size. A stored value of 25 gives (25 - 1)
    // / 8 = 3, the fourth entry of the vtable.
    return (r.ptr - 1) / sizeof(void*);
}

// Serves both the size table and the offset table below; actual is filled from sizeof in one and
// offsetof in the other.
struct SizeCase
{
    const char* name;
    size_t actual;
    size_t expected;
};

}  // namespace

// VST3 has two sets of result numbers, one following COM on Windows and a small-integer set for
// other platforms; these are the latter. kResultOk and kResultTrue share the value 0, so code
// cannot tell them apart. kResultFalse is 1, so testing a result as a plain boolean reads the
// wrong way round: success is the zero value.
TEST(KVst3Abi, ResultCodesUseTheNonComValues)
{
    EXPECT_EQ(kNoInterface, -1);
    EXPECT_EQ(kResultOk, 0);
    EXPECT_EQ(kResultTrue, 0);
    EXPECT_EQ(kResultFalse, 1);
    EXPECT_EQ(kInvalidArgument, 2);
    EXPECT_EQ(kNotImplemented, 3);
    EXPECT_EQ(kInternalError, 4);
    EXPECT_EQ(kNotInitialized, 5);
    EXPECT_EQ(kOutOfMemory, 6);
}

// Identifiers are compared as 16 raw bytes across the plugin boundary, so the byte order matters
// as much as the digits. Each 32-bit word is stored with its highest byte first: the word
// 0xE831FF31 becomes E8, 31, FF, 31. With any other order, queryInterface would not recognise an
// interface that both sides know.
TEST(KVst3Abi, IdentifierBytesAreBigEndianWords)
{
    const struct
    {
        const char* name;
        FUID id;
        // Written out byte by byte, not built by the FUID code under test, so an ordering mistake
        // there cannot cancel itself out.
        unsigned char bytes[16];
    } cases[] = {
        {"IComponent",
         IComponent::iid,
         {0xE8, 0x31, 0xFF, 0x31, 0xF2, 0xD5, 0x43, 0x01, 0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02}},
        {"FUnknown",
         FUnknown::iid,
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}},
        {"IAudioProcessor",
         IAudioProcessor::iid,
         {0x42, 0x04, 0x3F, 0x99, 0xB7, 0xDA, 0x45, 0x3C, 0xA5, 0x69, 0xE7, 0x9D, 0x9A, 0xAE, 0xC3, 0x3D}},
        {"IEditController",
         IEditController::iid,
         {0xDC, 0xD7, 0xBB, 0xE3, 0x77, 0x42, 0x44, 0x8D, 0xA8, 0x74, 0xAA, 0xCC, 0x97, 0x9C, 0x75, 0x9E}},
        {"IPluginFactory",
         IPluginFactory::iid,
         {0x7A, 0x4D, 0x81, 0x1C, 0x52, 0x11, 0x4A, 0x1F, 0xAE, 0xD9, 0xD2, 0xEE, 0x0B, 0x43, 0xBF, 0x9F}},
        {"IPlugView",
         IPlugView::iid,
         {0x5B, 0xC3, 0x25, 0x07, 0xD0, 0x60, 0x49, 0xEA, 0xA6, 0x15, 0x1B, 0x52, 0x2B, 0x75, 0x5B, 0x29}},
        {"IBStream",
         IBStream::iid,
         {0xC3, 0xBF, 0x6E, 0xA2, 0x30, 0x99, 0x47, 0x52, 0x9B, 0x6B, 0xF9, 0x90, 0x1E, 0xE3, 0x3E, 0x9B}},
        {"Linux::IRunLoop",
         Linux::IRunLoop::iid,
         {0x18, 0xC3, 0x53, 0x66, 0x97, 0x76, 0x4F, 0x1A, 0x9C, 0x5B, 0x83, 0x85, 0x7A, 0x87, 0x13, 0x89}},
    };
    // Compares memory directly rather than with FUID's own operator==, which makes the stored
    // layout itself the thing under test.
    for (const auto& c : cases)
        EXPECT_EQ(std::memcmp(c.id.bytes, c.bytes, 16), 0) << c.name;
    // The Windows (COM) layout of IComponent must not match.
    const unsigned char com[16] = {0x31, 0xFF, 0x31, 0xE8, 0xD5, 0xF2, 0x01, 0x43,
                                   0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};
    // The COM form reverses the first four bytes and then each of the next two pairs, so E8 31 FF
    // 31 F2 D5 43 01 becomes 31 FF 31 E8 D5 F2 01 43. The last eight bytes are the same in both
    // forms, so only the first half can reveal the wrong layout.
    EXPECT_NE(std::memcmp(IComponent::iid.bytes, com, 16), 0);
    // The text form follows memory order, so its digits read the same as the byte table above.
    EXPECT_EQ(Hex(IComponent::iid), "E831FF31F2D54301928EBBEE25697802");
}

// Two interfaces with the same identifier would make queryInterface hand out a pointer to the
// wrong one, and calls through it would land in unrelated vtable slots. A copied and half-edited
// declaration is an easy way to get there, and the compiler accepts it.
TEST(KVst3Abi, EveryIdentifierIsDistinct)
{
    const FUID ids[] = {
        FUnknown::iid,
        IPluginBase::iid,
        IPluginFactory::iid,
        IPluginFactory2::iid,
        IPluginFactory3::iid,
        IComponent::iid,
        IAudioProcessor::iid,
        IProcessContextRequirements::iid,
        IAudioPresentationLatency::iid,
        IEditController::iid,
        IEditController2::iid,
        IMidiMapping::iid,
        IUnitInfo::iid,
        IProgramListData::iid,
        IEditControllerHostEditing::iid,
        IConnectionPoint::iid,
        IMessage::iid,
        IAttributeList::iid,
        IBStream::iid,
        ISizeableStream::iid,
        IStreamAttributes::iid,
        IParameterChanges::iid,
        IParamValueQueue::iid,
        IEventList::iid,
        IComponentHandler::iid,
        IComponentHandler2::iid,
        IComponentHandlerBusActivation::iid,
        IUnitHandler::iid,
        IHostApplication::iid,
        IPlugInterfaceSupport::iid,
        IPlugView::iid,
        IPlugViewContentScaleSupport::iid,
        IParameterFinder::iid,
        IPlugFrame::iid,
        Linux::IRunLoop::iid,
        Linux::IEventHandler::iid,
        Linux::ITimerHandler::iid,
    };
    const size_t n = sizeof ids / sizeof ids[0];
    // Pins the length of the list. A new interface needs a row above and a higher number here; an
    // interface that is declared but not listed is not noticed by this count.
    EXPECT_EQ(n, 37u);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            EXPECT_FALSE(ids[i] == ids[j]) << i << " and " << j;
    // Spot checks of the text form of a few more.
    EXPECT_EQ(Hex(IPluginFactory3::iid), "4555A2ABC1234E579B12291036878931");
    EXPECT_EQ(Hex(IComponentHandler::iid), "93A0BEA30BD045DB8E890B0CC1E46AC6");
    EXPECT_EQ(Hex(IMidiMapping::iid), "DF0FF9F749B74669B63AB7327ADBF5E5");
    EXPECT_EQ(Hex(Linux::ITimerHandler::iid), "10BDD94F41424774821FAD8FECA72CA9");
}

// Parsing accepts upper and lower case digits mixed, but exactly 32 of them and no separators. The
// output is written only on success, so a caller can keep a default in the variable and ignore a
// failed read.
TEST(KVst3Abi, TextFormRoundTripsAndRejectsBadInput)
{
    FUID id{};
    // ASSERT, because the checks after it compare id and would only repeat the same failure if
    // parsing had not worked.
    ASSERT_TRUE(FUID::fromString("e831ff31F2D54301928EBBEE25697802", id));
    EXPECT_TRUE(id == IComponent::iid);
    EXPECT_TRUE(id.matches(IComponent::iid.data()));
    // A null identifier is answered with false rather than being read.
    EXPECT_FALSE(id.matches(nullptr));
    // Starts from a known identifier that none of the bad texts resembles, so even a partial write
    // would show in the comparison inside the loop.
    FUID untouched = FUnknown::iid;
    // Among the cases are one digit too few, one too many, a first character that is not a hex
    // digit, and the dashed form. In the short and long texts the leading digits are all valid, so
    // a parser that stored bytes as it went would have changed the output before noticing.
    for (const char* bad : {"E831FF31F2D54301928EBBEE2569780", "E831FF31F2D54301928EBBEE256978021",
                            "G831FF31F2D54301928EBBEE25697802", "", "E831FF31-F2D5-4301-928E-BBEE25697802"})
    {
        EXPECT_FALSE(FUID::fromString(bad, untouched)) << bad;
        EXPECT_TRUE(untouched == FUnknown::iid) << "changed by a failed read: " << bad;
    }
    EXPECT_FALSE(FUID::fromString(nullptr, untouched));
}

// The 16 bytes are three tag bytes, four bytes of the VST2 unique id and nine bytes of the name, 3
// + 4 + 9. Hosts use this class id to find the VST3 plugin that replaces a VST2 one, so changing
// the unique id or the first nine letters of the name breaks that link for saved projects.
TEST(KVst3Abi, SuccessorClassIdFromTheVst2Identity)
{
    constexpr int32 kUniqueId = 0x4B4F7276;  // 'KOrv'
    // Being constexpr, this call must be evaluated by the compiler, so a change that makes the
    // function unusable at compile time fails the build here.
    constexpr FUID component = MakeVst2SuccessorClassId(kUniqueId, "KOrvanta", false);
    constexpr FUID controller = MakeVst2SuccessorClassId(kUniqueId, "KOrvanta", true);
    // "VST", the id's 8 hex digits, then "korvanta" in lower case and one zero byte (9 name bytes).
    EXPECT_EQ(Hex(component), "5653544B4F72766B6F7276616E746100");
    // Component and controller differ only in the third byte, 0x54 'T' against 0x45 'E', so the
    // pair shares the id and the name part.
    EXPECT_EQ(Hex(controller), "5653454B4F72766B6F7276616E746100");
    // Longer names keep their first 9 bytes; only ASCII capitals are lowered.
    EXPECT_EQ(Hex(MakeVst2SuccessorClassId(0x01020304, "ABCDEFGHIJKL", false)), "56535401020304616263646566676869");
    // A negative id is written as its bit pattern, so -1 fills the four id bytes with FF and does
    // not spill into its neighbours.
    EXPECT_EQ(Hex(MakeVst2SuccessorClassId(-1, "", false)), "565354FFFFFFFF000000000000000000");
    // A null name is accepted and leaves all nine name bytes zero.
    EXPECT_EQ(Hex(MakeVst2SuccessorClassId(0, nullptr, false)), "56535400000000000000000000000000");
}

// Records are passed by pointer and some of them in arrays, so a wrong size shifts every element
// after the first. Event is 48 bytes because its payload starts at 24 and the largest payload
// listed, NoteExpressionTextEvent, needs 24. A bigger payload type would grow the whole record.
TEST(KVst3Abi, RecordSizes)
{
    // The basic types at the end matter to many of the records: String128 is 128 units of two
    // bytes, which is 256. A four-byte character, the width of wchar_t on Linux, would double
    // every text field.
    const SizeCase cases[] = {
        {"PFactoryInfo", sizeof(PFactoryInfo), 452},
        {"PClassInfo", sizeof(PClassInfo), 116},
        {"PClassInfo2", sizeof(PClassInfo2), 440},
        {"PClassInfoW", sizeof(PClassInfoW), 696},
        {"BusInfo", sizeof(BusInfo), 276},
        {"RoutingInfo", sizeof(RoutingInfo), 12},
        {"ProcessSetup", sizeof(ProcessSetup), 24},
        {"AudioBusBuffers", sizeof(AudioBusBuffers), 24},
        {"ProcessData", sizeof(ProcessData), 80},
        {"ProcessContext", sizeof(ProcessContext), 112},
        {"Event", sizeof(Event), 48},
        {"NoteOnEvent", sizeof(NoteOnEvent), 20},
        {"NoteOffEvent", sizeof(NoteOffEvent), 16},
        {"DataEvent", sizeof(DataEvent), 16},
        {"PolyPressureEvent", sizeof(PolyPressureEvent), 12},
        {"NoteExpressionValueEvent", sizeof(NoteExpressionValueEvent), 16},
        {"NoteExpressionTextEvent", sizeof(NoteExpressionTextEvent), 24},
        {"ChordEvent", sizeof(ChordEvent), 16},
        {"ScaleEvent", sizeof(ScaleEvent), 16},
        {"LegacyMIDICCOutEvent", sizeof(LegacyMIDICCOutEvent), 4},
        {"ViewRect", sizeof(ViewRect), 16},
        {"UnitInfo", sizeof(UnitInfo), 268},
        {"ProgramListInfo", sizeof(ProgramListInfo), 264},
        {"ParameterInfo", sizeof(ParameterInfo), 792},
        {"String128", sizeof(String128), 256},
        {"TUID", sizeof(TUID), 16},
        {"TBool", sizeof(TBool), 1},
        {"char16", sizeof(char16), 2},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
}

// Sizes alone would miss two equally wide fields in swapped order. The offsets check that order,
// together with the padding the compiler inserts in front of wider fields.
TEST(KVst3Abi, RecordOffsets)
{
    // Fields of a nested record are checked as the sum of two offsets: pitch lies 2 bytes into
    // NoteOnEvent and the payload starts at 24 in Event, giving 26. Note-on and note-off order
    // their fields differently: tuning comes before velocity in the first, at 28 and 32 in Event,
    // but after it in the second, at 12 and 4. One cannot be copied over the other as raw bytes.
    // In ParameterInfo, shortTitle, units and stepCount are 256 bytes apart, one String128 each.
    const SizeCase cases[] = {
        {"PFactoryInfo.flags", offsetof(PFactoryInfo, flags), 448},
        {"PClassInfo2.subCategories", offsetof(PClassInfo2, subCategories), 120},
        {"PClassInfo2.sdkVersion", offsetof(PClassInfo2, sdkVersion), 376},
        {"PClassInfoW.name", offsetof(PClassInfoW, name), 52},
        {"PClassInfoW.classFlags", offsetof(PClassInfoW, classFlags), 180},
        {"PClassInfoW.vendor", offsetof(PClassInfoW, vendor), 312},
        {"PClassInfoW.sdkVersion", offsetof(PClassInfoW, sdkVersion), 568},
        {"BusInfo.channelCount", offsetof(BusInfo, channelCount), 8},
        {"BusInfo.name", offsetof(BusInfo, name), 12},
        {"BusInfo.busType", offsetof(BusInfo, busType), 268},
        {"BusInfo.flags", offsetof(BusInfo, flags), 272},
        {"RoutingInfo.channel", offsetof(RoutingInfo, channel), 8},
        {"ProcessSetup.sampleRate", offsetof(ProcessSetup, sampleRate), 16},
        {"AudioBusBuffers.silenceFlags", offsetof(AudioBusBuffers, silenceFlags), 8},
        {"AudioBusBuffers.channelBuffers64", offsetof(AudioBusBuffers, channelBuffers64), 16},
        {"ProcessData.numSamples", offsetof(ProcessData, numSamples), 8},
        {"ProcessData.numInputs", offsetof(ProcessData, numInputs), 12},
        {"ProcessData.inputs", offsetof(ProcessData, inputs), 24},
        {"ProcessData.outputParameterChanges", offsetof(ProcessData, outputParameterChanges), 48},
        {"ProcessData.outputEvents", offsetof(ProcessData, outputEvents), 64},
        {"ProcessData.processContext", offsetof(ProcessData, processContext), 72},
        {"ProcessContext.systemTime", offsetof(ProcessContext, systemTime), 24},
        {"ProcessContext.projectTimeMusic", offsetof(ProcessContext, projectTimeMusic), 40},
        {"ProcessContext.tempo", offsetof(ProcessContext, tempo), 72},
        {"ProcessContext.timeSigDenominator", offsetof(ProcessContext, timeSigDenominator), 84},
        {"ProcessContext.chord.rootNote", offsetof(ProcessContext, chord) + offsetof(Chord, rootNote), 89},
        {"ProcessContext.chord.chordMask", offsetof(ProcessContext, chord) + offsetof(Chord, chordMask), 90},
        {"ProcessContext.smpteOffsetSubframes", offsetof(ProcessContext, smpteOffsetSubframes), 92},
        {"ProcessContext.frameRate.flags", offsetof(ProcessContext, frameRate) + offsetof(FrameRate, flags), 100},
        {"ProcessContext.samplesToNextClock", offsetof(ProcessContext, samplesToNextClock), 104},
        {"Event.ppqPosition", offsetof(Event, ppqPosition), 8},
        {"Event.flags", offsetof(Event, flags), 16},
        {"Event.type", offsetof(Event, type), 18},
        {"Event.noteOn.channel", offsetof(Event, noteOn) + offsetof(NoteOnEvent, channel), 24},
        {"Event.noteOn.pitch", offsetof(Event, noteOn) + offsetof(NoteOnEvent, pitch), 26},
        {"Event.noteOn.tuning", offsetof(Event, noteOn) + offsetof(NoteOnEvent, tuning), 28},
        {"Event.noteOn.velocity", offsetof(Event, noteOn) + offsetof(NoteOnEvent, velocity), 32},
        {"Event.noteOn.length", offsetof(Event, noteOn) + offsetof(NoteOnEvent, length), 36},
        {"Event.noteOn.noteId", offsetof(Event, noteOn) + offsetof(NoteOnEvent, noteId), 40},
        {"NoteOffEvent.velocity", offsetof(NoteOffEvent, velocity), 4},
        {"NoteOffEvent.noteId", offsetof(NoteOffEvent, noteId), 8},
        {"NoteOffEvent.tuning", offsetof(NoteOffEvent, tuning), 12},
        {"DataEvent.type", offsetof(DataEvent, type), 4},
        {"DataEvent.bytes", offsetof(DataEvent, bytes), 8},
        {"PolyPressureEvent.noteId", offsetof(PolyPressureEvent, noteId), 8},
        {"NoteExpressionValueEvent.value", offsetof(NoteExpressionValueEvent, value), 8},
        {"NoteExpressionTextEvent.textLen", offsetof(NoteExpressionTextEvent, textLen), 8},
        {"ChordEvent.textLen", offsetof(ChordEvent, textLen), 6},
        {"ScaleEvent.textLen", offsetof(ScaleEvent, textLen), 4},
        {"LegacyMIDICCOutEvent.value2", offsetof(LegacyMIDICCOutEvent, value2), 3},
        {"ViewRect.top", offsetof(ViewRect, top), 4},
        {"ViewRect.right", offsetof(ViewRect, right), 8},
        {"ViewRect.bottom", offsetof(ViewRect, bottom), 12},
        {"UnitInfo.parentUnitId", offsetof(UnitInfo, parentUnitId), 4},
        {"UnitInfo.programListId", offsetof(UnitInfo, programListId), 264},
        {"ProgramListInfo.name", offsetof(ProgramListInfo, name), 4},
        {"ProgramListInfo.programCount", offsetof(ProgramListInfo, programCount), 260},
        {"ParameterInfo.shortTitle", offsetof(ParameterInfo, shortTitle), 260},
        {"ParameterInfo.units", offsetof(ParameterInfo, units), 516},
        {"ParameterInfo.stepCount", offsetof(ParameterInfo, stepCount), 772},
        {"ParameterInfo.defaultNormalizedValue", offsetof(ParameterInfo, defaultNormalizedValue), 776},
        {"ParameterInfo.unitId", offsetof(ParameterInfo, unitId), 784},
        {"ParameterInfo.flags", offsetof(ParameterInfo, flags), 788},
    };
    // A mismatch often appears in several rows at once, since one widened field moves the ones
    // behind it. The first failing row of a record is the place to start looking.
    for (const SizeCase& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
}

// A call through an interface pointer compiles to a jump through a numbered vtable slot, so the
// declaration order of the methods is part of the binary contract. Swapping two methods, inserting
// one or adding a virtual destructor, which takes two slots in the Itanium ABI, would make callers
// reach the wrong function with the wrong arguments.
TEST(KVst3Abi, MethodsSitInThePublishedSlots)
{
    // Slots continue through inheritance. FUnknown takes 0 to 2, so an interface derived directly
    // from it starts at 3. IPluginBase adds 3 and 4, so IComponent's own methods start at 5. The
    // factory chain runs on in the same way: 3 to 6, then 7, then 8 and 9. IEditController2 starts
    // again at 3, so it is a separate interface with its own vtable and not an extension of
    // IEditController.
    const struct
    {
        const char* name;
        // A slot index, not a byte offset; SlotOf has already divided by the pointer size.
        size_t slot;
        size_t expected;
    } cases[] = {
        {"FUnknown::queryInterface", SlotOf(&FUnknown::queryInterface), 0},
        {"FUnknown::addRef", SlotOf(&FUnknown::addRef), 1},
        {"FUnknown::release", SlotOf(&FUnknown::release), 2},
        {"IPluginBase::initialize", SlotOf(&IPluginBase::initialize), 3},
        {"IPluginBase::terminate", SlotOf(&IPluginBase::terminate), 4},
        {"IPluginFactory::getFactoryInfo", SlotOf(&IPluginFactory::getFactoryInfo), 3},
        {"IPluginFactory::countClasses", SlotOf(&IPluginFactory::countClasses), 4},
        {"IPluginFactory::getClassInfo", SlotOf(&IPluginFactory::getClassInfo), 5},
        {"IPluginFactory::createInstance", SlotOf(&IPluginFactory::createInstance), 6},
        {"IPluginFactory2::getClassInfo2", SlotOf(&IPluginFactory2::getClassInfo2), 7},
        {"IPluginFactory3::getClassInfoUnicode", SlotOf(&IPluginFactory3::getClassInfoUnicode), 8},
        {"IPluginFactory3::setHostContext", SlotOf(&IPluginFactory3::setHostContext), 9},
        {"IComponent::getControllerClassId", SlotOf(&IComponent::getControllerClassId), 5},
        {"IComponent::setIoMode", SlotOf(&IComponent::setIoMode), 6},
        {"IComponent::getBusCount", SlotOf(&IComponent::getBusCount), 7},
        {"IComponent::getBusInfo", SlotOf(&IComponent::getBusInfo), 8},
        {"IComponent::getRoutingInfo", SlotOf(&IComponent::getRoutingInfo), 9},
        {"IComponent::activateBus", SlotOf(&IComponent::activateBus), 10},
        {"IComponent::setActive", SlotOf(&IComponent::setActive), 11},
        {"IComponent::setState", SlotOf(&IComponent::setState), 12},
        {"IComponent::getState", SlotOf(&IComponent::getState), 13},
        {"IAudioProcessor::setBusArrangements", SlotOf(&IAudioProcessor::setBusArrangements), 3},
        {"IAudioProcessor::getBusArrangement", SlotOf(&IAudioProcessor::getBusArrangement), 4},
        {"IAudioProcessor::canProcessSampleSize", SlotOf(&IAudioProcessor::canProcessSampleSize), 5},
        {"IAudioProcessor::getLatencySamples", SlotOf(&IAudioProcessor::getLatencySamples), 6},
        {"IAudioProcessor::setupProcessing", SlotOf(&IAudioProcessor::setupProcessing), 7},
        {"IAudioProcessor::setProcessing", SlotOf(&IAudioProcessor::setProcessing), 8},
        {"IAudioProcessor::process", SlotOf(&IAudioProcessor::process), 9},
        {"IAudioProcessor::getTailSamples", SlotOf(&IAudioProcessor::getTailSamples), 10},
        {"IProcessContextRequirements::get", SlotOf(&IProcessContextRequirements::getProcessContextRequirements), 3},
        {"IAudioPresentationLatency::set", SlotOf(&IAudioPresentationLatency::setAudioPresentationLatencySamples), 3},
        {"IEditController::setComponentState", SlotOf(&IEditController::setComponentState), 5},
        {"IEditController::setState", SlotOf(&IEditController::setState), 6},
        {"IEditController::getState", SlotOf(&IEditController::getState), 7},
        {"IEditController::getParameterCount", SlotOf(&IEditController::getParameterCount), 8},
        {"IEditController::getParameterInfo", SlotOf(&IEditController::getParameterInfo), 9},
        {"IEditController::getParamStringByValue", SlotOf(&IEditController::getParamStringByValue), 10},
        {"IEditController::getParamValueByString", SlotOf(&IEditController::getParamValueByString), 11},
        {"IEditController::normalizedParamToPlain", SlotOf(&IEditController::normalizedParamToPlain), 12},
        {"IEditController::plainParamToNormalized", SlotOf(&IEditController::plainParamToNormalized), 13},
        {"IEditController::getParamNormalized", SlotOf(&IEditController::getParamNormalized), 14},
        {"IEditController::setParamNormalized", SlotOf(&IEditController::setParamNormalized), 15},
        {"IEditController::setComponentHandler", SlotOf(&IEditController::setComponentHandler), 16},
        {"IEditController::createView", SlotOf(&IEditController::createView), 17},
        {"IEditController2::setKnobMode", SlotOf(&IEditController2::setKnobMode), 3},
        {"IEditController2::openHelp", SlotOf(&IEditController2::openHelp), 4},
        {"IEditController2::openAboutBox", SlotOf(&IEditController2::openAboutBox), 5},
        {"IMidiMapping::getMidiControllerAssignment", SlotOf(&IMidiMapping::getMidiControllerAssignment), 3},
        {"IEditControllerHostEditing::endEditFromHost", SlotOf(&IEditControllerHostEditing::endEditFromHost), 4},
        {"IUnitInfo::getUnitCount", SlotOf(&IUnitInfo::getUnitCount), 3},
        {"IUnitInfo::getUnitInfo", SlotOf(&IUnitInfo::getUnitInfo), 4},
        {"IUnitInfo::getProgramListCount", SlotOf(&IUnitInfo::getProgramListCount), 5},
        {"IUnitInfo::getProgramListInfo", SlotOf(&IUnitInfo::getProgramListInfo), 6},
        {"IUnitInfo::getProgramName", SlotOf(&IUnitInfo::getProgramName), 7},
        {"IUnitInfo::getProgramInfo", SlotOf(&IUnitInfo::getProgramInfo), 8},
        {"IUnitInfo::hasProgramPitchNames", SlotOf(&IUnitInfo::hasProgramPitchNames), 9},
        {"IUnitInfo::getProgramPitchName", SlotOf(&IUnitInfo::getProgramPitchName), 10},
        {"IUnitInfo::getSelectedUnit", SlotOf(&IUnitInfo::getSelectedUnit), 11},
        {"IUnitInfo::selectUnit", SlotOf(&IUnitInfo::selectUnit), 12},
        {"IUnitInfo::getUnitByBus", SlotOf(&IUnitInfo::getUnitByBus), 13},
        {"IUnitInfo::setUnitProgramData", SlotOf(&IUnitInfo::setUnitProgramData), 14},
        {"IProgramListData::setProgramData", SlotOf(&IProgramListData::setProgramData), 5},
        {"IConnectionPoint::connect", SlotOf(&IConnectionPoint::connect), 3},
        {"IConnectionPoint::disconnect", SlotOf(&IConnectionPoint::disconnect), 4},
        {"IConnectionPoint::notify", SlotOf(&IConnectionPoint::notify), 5},
        {"IMessage::getMessageID", SlotOf(&IMessage::getMessageID), 3},
        {"IMessage::setMessageID", SlotOf(&IMessage::setMessageID), 4},
        {"IMessage::getAttributes", SlotOf(&IMessage::getAttributes), 5},
        {"IAttributeList::setInt", SlotOf(&IAttributeList::setInt), 3},
        {"IAttributeList::getString", SlotOf(&IAttributeList::getString), 8},
        {"IAttributeList::getBinary", SlotOf(&IAttributeList::getBinary), 10},
        {"IBStream::read", SlotOf(&IBStream::read), 3},
        {"IBStream::write", SlotOf(&IBStream::write), 4},
        {"IBStream::seek", SlotOf(&IBStream::seek), 5},
        {"IBStream::tell", SlotOf(&IBStream::tell), 6},
        {"ISizeableStream::setStreamSize", SlotOf(&ISizeableStream::setStreamSize), 4},
        {"IStreamAttributes::getAttributes", SlotOf(&IStreamAttributes::getAttributes), 4},
        {"IParameterChanges::getParameterCount", SlotOf(&IParameterChanges::getParameterCount), 3},
        {"IParameterChanges::getParameterData", SlotOf(&IParameterChanges::getParameterData), 4},
        {"IParameterChanges::addParameterData", SlotOf(&IParameterChanges::addParameterData), 5},
        {"IParamValueQueue::getParameterId", SlotOf(&IParamValueQueue::getParameterId), 3},
        {"IParamValueQueue::getPointCount", SlotOf(&IParamValueQueue::getPointCount), 4},
        {"IParamValueQueue::getPoint", SlotOf(&IParamValueQueue::getPoint), 5},
        {"IParamValueQueue::addPoint", SlotOf(&IParamValueQueue::addPoint), 6},
        {"IEventList::getEventCount", SlotOf(&IEventList::getEventCount), 3},
        {"IEventList::getEvent", SlotOf(&IEventList::getEvent), 4},
        {"IEventList::addEvent", SlotOf(&IEventList::addEvent), 5},
        {"IComponentHandler::beginEdit", SlotOf(&IComponentHandler::beginEdit), 3},
        {"IComponentHandler::performEdit", SlotOf(&IComponentHandler::performEdit), 4},
        {"IComponentHandler::endEdit", SlotOf(&IComponentHandler::endEdit), 5},
        {"IComponentHandler::restartComponent", SlotOf(&IComponentHandler::restartComponent), 6},
        {"IComponentHandler2::finishGroupEdit", SlotOf(&IComponentHandler2::finishGroupEdit), 6},
        {"IComponentHandlerBusActivation::request", SlotOf(&IComponentHandlerBusActivation::requestBusActivation), 3},
        {"IUnitHandler::notifyProgramListChange", SlotOf(&IUnitHandler::notifyProgramListChange), 4},
        {"IHostApplication::getName", SlotOf(&IHostApplication::getName), 3},
        {"IHostApplication::createInstance", SlotOf(&IHostApplication::createInstance), 4},
        {"IPlugInterfaceSupport::isPlugInterfaceSupported", SlotOf(&IPlugInterfaceSupport::isPlugInterfaceSupported),
         3},
        {"IPlugView::isPlatformTypeSupported", SlotOf(&IPlugView::isPlatformTypeSupported), 3},
        {"IPlugView::attached", SlotOf(&IPlugView::attached), 4},
        {"IPlugView::removed", SlotOf(&IPlugView::removed), 5},
        {"IPlugView::onWheel", SlotOf(&IPlugView::onWheel), 6},
        {"IPlugView::onKeyDown", SlotOf(&IPlugView::onKeyDown), 7},
        {"IPlugView::onKeyUp", SlotOf(&IPlugView::onKeyUp), 8},
        {"IPlugView::getSize", SlotOf(&IPlugView::getSize), 9},
        {"IPlugView::onSize", SlotOf(&IPlugView::onSize), 10},
        {"IPlugView::onFocus", SlotOf(&IPlugView::onFocus), 11},
        {"IPlugView::setFrame", SlotOf(&IPlugView::setFrame), 12},
        {"IPlugView::canResize", SlotOf(&IPlugView::canResize), 13},
        {"IPlugView::checkSizeConstraint", SlotOf(&IPlugView::checkSizeConstraint), 14},
        {"IPlugViewContentScaleSupport::set", SlotOf(&IPlugViewContentScaleSupport::setContentScaleFactor), 3},
        {"IParameterFinder::findParameter", SlotOf(&IParameterFinder::findParameter), 3},
        {"IPlugFrame::resizeView", SlotOf(&IPlugFrame::resizeView), 3},
        {"IRunLoop::registerEventHandler", SlotOf(&Linux::IRunLoop::registerEventHandler), 3},
        {"IRunLoop::unregisterEventHandler", SlotOf(&Linux::IRunLoop::unregisterEventHandler), 4},
        {"IRunLoop::registerTimer", SlotOf(&Linux::IRunLoop::registerTimer), 5},
        {"IRunLoop::unregisterTimer", SlotOf(&Linux::IRunLoop::unregisterTimer), 6},
        {"IEventHandler::onFDIsSet", SlotOf(&Linux::IEventHandler::onFDIsSet), 3},
        {"ITimerHandler::onTimer", SlotOf(&Linux::ITimerHandler::onTimer), 3},
    };
    // SlotOf's own checks run while the table is being filled, so their failures appear before
    // this loop starts and carry no method name.
    for (const auto& c : cases)
        EXPECT_EQ(c.slot, c.expected) << c.name;
}

// Covers values that travel as bare numbers or strings and therefore get no type checking between
// plugin and host.
TEST(KVst3Abi, ConstantsAndSpeakers)
{
    // A VST3 arrangement is a mask with one bit per speaker, so stereo is 3, two bits. VST2
    // numbers its arrangements instead, with stereo as 1 and 8.0 music as 25, so a value from one
    // format has to be translated for the other.
    EXPECT_EQ(SpeakerArr::kStereo, 3u);
    // Mono is a speaker bit of its own, bit 19, and not the left bit of stereo.
    EXPECT_EQ(SpeakerArr::kMono, 0x80000u);
    EXPECT_EQ(SpeakerArr::k80Music, 0x737u);
    // The channel count is the number of set bits: 0x737 is 0111 0011 0111 in binary, which gives
    // 3 + 2 + 3 = 8.
    EXPECT_EQ(SpeakerArr::getChannelCount(SpeakerArr::k80Music), 8);
    EXPECT_EQ(SpeakerArr::getChannelCount(SpeakerArr::k51), 6);
    EXPECT_EQ(SpeakerArr::getChannelCount(SpeakerArr::kMono), 1);
    EXPECT_EQ(SpeakerArr::getChannelCount(SpeakerArr::kEmpty), 0);
    // The mask is 64 bits wide, hence the ull suffix. This is bit 18, while the VST2 constant for
    // the same speaker is the plain number 19.
    EXPECT_EQ(SpeakerArr::kSpeakerLfe2, 1ull << 18);

    EXPECT_EQ(kCanAutomate | kIsBypass, 0x10001);
    EXPECT_EQ(kIsProgramChange, 0x8000);
    // The music position, tempo, bar and time signature bits have the same values as their VST2
    // counterparts, 0x200, 0x400, 0x800 and 0x2000. That does not make the two flag sets
    // interchangeable as a whole.
    EXPECT_EQ(kProjectTimeMusicValid, 0x200u);
    EXPECT_EQ(kTempoValid, 0x400u);
    EXPECT_EQ(kBarPositionValid, 0x800u);
    EXPECT_EQ(kTimeSigValid, 0x2000u);
    EXPECT_EQ(kContTimeValid, 0x20000u);
    EXPECT_EQ(kChordValid, 0x40000u);
    // Equal to 0x400, the same number as kTempoValid. One says what a plugin asks for and the
    // other what a context contains, so the two masks must not be mixed.
    EXPECT_EQ(kNeedTransportState, 1024u);
    // The restart flags are single bits, 8, 32 and 2048, so one call to restartComponent can
    // report several changes.
    EXPECT_EQ(kLatencyChanged, 8);
    EXPECT_EQ(kMidiCCAssignmentChanged, 32);
    EXPECT_EQ(kParamIDMappingChanged, 2048);
    // MIDI controller numbers end at 127, so values from 128 up can stand for messages that are
    // not controllers without clashing with one.
    EXPECT_EQ(kPitchBend, 129);
    EXPECT_EQ(kCtrlQuarterFrame, 132);
    // The largest unsigned 16-bit value. It fits the two-byte event type only if that type is
    // unsigned; in a signed one it would read as -1.
    EXPECT_EQ(kLegacyMIDICCOutEvent, 65535);
    EXPECT_EQ(kScaleEvent, 7);
    EXPECT_EQ(kUnicode, 16);
    EXPECT_EQ(kComponentNonDiscardable, 8);
    // The largest signed 32-bit value, so it cannot be incremented without overflowing.
    EXPECT_EQ(kManyInstances, 0x7FFFFFFF);
    // All 32 bits set. The comparison is unsigned, and the same bits in a signed 32-bit variable
    // would be -1. kNoParamId has the same value, so that number cannot be used for a real
    // parameter.
    EXPECT_EQ(kInfiniteTail, 0xFFFFFFFFu);
    EXPECT_EQ(kNoParamId, 0xFFFFFFFFu);
    EXPECT_EQ(KEY_SUPER, 77);
    EXPECT_EQ(KEY_F13, 65);
    // These strings are identifiers that both sides compare by content, so they must match to the
    // letter, spaces and capitals included.
    EXPECT_STREQ(kPlatformTypeX11EmbedWindowID, "X11EmbedWindowID");
    EXPECT_STREQ(kVstAudioEffectClass, "Audio Module Class");
    EXPECT_STREQ(kVstComponentControllerClass, "Component Controller Class");
}
