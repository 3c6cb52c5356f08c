// A dummy VST3 effect on our bases, driven only through the interfaces as a host drives it:
// factory creation, queries with their reference counts, initialisation, buses, parameters,
// state through a host stream that reads in short pieces, the view and the run loop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/vst3/KVST3Text.h"
#include "platform/vst3/MemoryStream.h"
#include "platform/vst3/PlugView.h"
#include "platform/vst3/PluginFactory.h"
#include "platform/vst3/SingleComponentEffect.h"

using namespace KVst3;

namespace
{

// The constructors of DummyEffect and DummyView add one and their destructors take one away. SetUp
// resets the count to zero and TearDown expects zero again, so a missing or surplus release in a
// test body shows up there.
int gLiveObjects = 0;  // dummies and views alive

// The same id goes into the class info that SetUp registers and into the createInstance calls, so
// the two must stay identical for the factory to find the class.
constexpr FUID kDummyClass = MakeVst2SuccessorClassId(0x4B4F7276, "KOrvanta", false);

// ---------------------------------------------------------------- host side fakes

// A host object with a reference count that never deletes itself (the test owns it).
template <class... Interfaces>
class HostObject : public Interfaces...
{
public:
    // The count starts at 1, which stands for the test's own hold. A value of 2 therefore means
    // the plug-in keeps one reference, and 1 means it has let go. Reaching 0 deletes nothing, so
    // these objects can live on the stack, but the plug-in must have dropped its pointer before
    // the test body ends.
    uint32 addRef() override { return ++refs; }
    uint32 release() override { return --refs; }
    int refs = 1;
};

class FakeHostApplication : public HostObject<IHostApplication>
{
public:
    tresult queryInterface(const TUID _iid, void** obj) override
    {
        // OfferInterface compares the id and, on a match, stores the pointer with a reference
        // added. The caller therefore owes one release for each successful query.
        if (OfferInterface<IHostApplication>(_iid, this, obj) || OfferInterface<FUnknown>(_iid, this, obj))
            return kResultOk;
        *obj = nullptr;
        return kNoInterface;
    }
    tresult getName(String128 name) override
    {
        // 128 is the capacity of the buffer in UTF-16 units, terminator included.
        CopyString16(name, 128, u"Fake Host");
        return kResultOk;
    }
    tresult createInstance(TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNotImplemented;
    }
};

// Records each call as a short text in the order it arrives, so one string comparison checks the
// calls, their arguments and their order together.
class FakeHandler : public HostObject<IComponentHandler>
{
public:
    tresult queryInterface(const TUID _iid, void** obj) override
    {
        if (OfferInterface<IComponentHandler>(_iid, this, obj) || OfferInterface<FUnknown>(_iid, this, obj))
            return kResultOk;
        *obj = nullptr;
        return kNoInterface;
    }
    tresult beginEdit(ParamID id) override
    {
        log += "b" + std::to_string(id);
        return kResultOk;
    }
    tresult performEdit(ParamID id, ParamValue v) override
    {
        // The value is logged as a whole percentage, cut off and not rounded: performEdit(0, 0.25)
        // appends "p0=25". Test values should be exact binary fractions such as 0.25, or the cut
        // may land one lower.
        log += "p" + std::to_string(id) + "=" + std::to_string(static_cast<int>(v * 100));
        return kResultOk;
    }
    tresult endEdit(ParamID id) override
    {
        log += "e" + std::to_string(id);
        return kResultOk;
    }
    tresult restartComponent(int32 flags) override
    {
        // The flags are logged as a decimal number, so kLatencyChanged appears as "r8".
        log += "r" + std::to_string(flags);
        return kResultOk;
    }
    std::string log;
};

// A host stream that hands out at most 7 bytes per read, as a careful plug-in must expect.
class ShortReadStream : public HostObject<IBStream>
{
public:
    tresult queryInterface(const TUID _iid, void** obj) override
    {
        if (OfferInterface<IBStream>(_iid, this, obj) || OfferInterface<FUnknown>(_iid, this, obj))
            return kResultOk;
        *obj = nullptr;
        return kNoInterface;
    }
    tresult read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // The request is cut twice, first to 7 bytes and then to what is left. With 28 bytes
        // stored and a 1024-byte request, the reads yield 7, 7, 7, 7 and then 0.
        int32 n = numBytes;
        if (n > 7)
            n = 7;
        int32 left = static_cast<int32>(bytes.size()) - position;
        if (n > left)
            n = left;
        if (n > 0)
            std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(n));
        position += n;
        // The end of the data is reported through a count of 0 while the result stays kResultOk. A
        // reader that looks only at the result would loop forever.
        if (numBytesRead != nullptr)
            *numBytesRead = n;
        // The final empty read is counted too, which the state test relies on when it expects at
        // least 5 reads for 28 bytes.
        ++reads;
        return kResultOk;
    }
    tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        const auto* p = static_cast<const uint8*>(buffer);
        // Writing appends at the end whatever the position is, and leaves the position alone.
        // After getState the next read therefore still starts where the position was set.
        bytes.insert(bytes.end(), p, p + numBytes);
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult seek(int64 pos, int32 mode, int64* result) override
    {
        // Absolute seeking is the one mode offered here; relative modes are answered with
        // kNotImplemented and leave the position unchanged.
        if (mode != kIBSeekSet)
            return kNotImplemented;
        position = static_cast<int32>(pos);
        if (result != nullptr)
            *result = pos;
        return kResultOk;
    }
    tresult tell(int64* pos) override
    {
        *pos = position;
        return kResultOk;
    }
    std::vector<uint8> bytes;
    int32 position = 0;
    int reads = 0;
};

// One object plays both the frame and the run loop, so a view can find the run loop by querying
// the frame it was given. The single addRef and release pair in HostObject overrides those of both
// interfaces, so references taken through either one land in the same count.
class FakeFrame : public HostObject<IPlugFrame, Linux::IRunLoop>
{
public:
    tresult queryInterface(const TUID _iid, void** obj) override
    {
        // Each interface has its own sub-object at its own address, so the cast must name the
        // interface whose id is asked for. FUnknown is reachable through both bases and would be
        // ambiguous without a cast; the IPlugFrame one is the fixed answer.
        if (OfferInterface<IPlugFrame>(_iid, static_cast<IPlugFrame*>(this), obj) ||
            OfferInterface<Linux::IRunLoop>(_iid, static_cast<Linux::IRunLoop*>(this), obj) ||
            OfferInterface<FUnknown>(_iid, static_cast<IPlugFrame*>(this), obj))
            return kResultOk;
        *obj = nullptr;
        return kNoInterface;
    }
    // Plays the host's half of a resize: the view's request is granted by calling back into onSize
    // with the same rectangle.
    tresult resizeView(IPlugView* view, ViewRect* size) override { return view->onSize(size); }
    tresult registerEventHandler(Linux::IEventHandler*, Linux::FileDescriptor fd) override
    {
        lastFd = fd;
        return kResultOk;
    }
    tresult unregisterEventHandler(Linux::IEventHandler*) override { return kResultOk; }
    tresult registerTimer(Linux::ITimerHandler*, Linux::TimerInterval ms) override
    {
        // Keeping the interval lets the test see that a call made through the run loop pointer
        // really arrived at this object.
        lastInterval = ms;
        return kResultOk;
    }
    tresult unregisterTimer(Linux::ITimerHandler*) override { return kResultOk; }
    int lastFd = -1;
    uint64 lastInterval = 0;
};

// ---------------------------------------------------------------- the dummy plug-in

class DummyView : public PlugView
{
public:
    DummyView() : PlugView(nullptr)
    {
        ++gLiveObjects;
        // The rectangle is left, top, right, bottom, so the view reports 560 by 560 from getSize
        // before any host has resized it.
        setRect({0, 0, 560, 560});
    }
    ~DummyView() override { --gLiveObjects; }
    // These two hooks count what the base class passes on. The view test expects one attach call
    // after a refused and an accepted attached(), so the hook must run for the accepted one alone.
    void attachedToParent() override { ++attachCalls; }
    void removedFromParent() override { ++removeCalls; }
    int attachCalls = 0, removeCalls = 0;
};

// Adds one interface to those of the base class. IMidiMapping brings its own FUnknown methods,
// which is why queryInterface, addRef and release are all overridden below: without that, the new
// sub-object would not share the base's interface table and reference count.
class DummyEffect : public SingleComponentEffect, public IMidiMapping
{
public:
    DummyEffect() { ++gLiveObjects; }
    ~DummyEffect() override { --gLiveObjects; }

    // Several bases contain an FUnknown, so the conversion has to go through a named one. The
    // pointer returned is not necessarily the interface the host wants; the factory has to obtain
    // that one by queryInterface. The new object starts with one reference, which passes to the
    // caller.
    static FUnknown* Create(void*) { return static_cast<IAudioProcessor*>(new DummyEffect); }

    // The extra interface first, then the bases' table, as the adapter will do.
    tresult queryInterface(const TUID _iid, void** obj) override
    {
        // A null obj skips the extra interface and falls through to the base, which answers
        // kInvalidArgument.
        if (obj != nullptr && OfferInterface<IMidiMapping>(_iid, static_cast<IMidiMapping*>(this), obj))
            return kResultOk;
        return SingleComponentEffect::queryInterface(_iid, obj);
    }
    // Forwarding to the base gives calls through the IMidiMapping pointer the same counter as
    // calls through the other interfaces.
    uint32 addRef() override { return SingleComponentEffect::addRef(); }
    uint32 release() override { return SingleComponentEffect::release(); }

    tresult initialize(FUnknown* context) override
    {
        // The host may initialise both the component and the controller side, and here both are
        // this object. The base answers kResultFalse for the repeated call; it is turned into
        // kResultOk and returned before the lines below, so buses and parameters are not added a
        // second time. Real errors are passed on unchanged.
        tresult r = SingleComponentEffect::initialize(context);
        if (r != kResultOk)
            return r == kResultFalse ? kResultOk : r;
        addAudioInput(u"Stereo In", SpeakerArr::kStereo);
        addAudioOutput(u"Stereo Out", SpeakerArr::kStereo);
        addEventInput(u"Midi In", 16);
        // The order of these calls fixes the parameter indexes: Gain is 0, Mode 1 and Bypass 2,
        // whatever their ids are. The third argument is the step count: 0 is continuous, 3 gives
        // the four values 0 to 3, and 1 is an on/off switch.
        addParameter(0, u"Gain", 0, 0.5, kCanAutomate);
        addParameter(1, u"Mode", 3, 0.0, kCanAutomate | kIsList);
        addParameter(0x7FFF, u"Bypass", 1, 0.0, kCanAutomate | kIsBypass);
        // These bits are what getProcessContextRequirements reports to the host.
        processContextRequirements = kNeedTempo | kNeedTransportState;
        return kResultOk;
    }

    tresult process(ProcessData& data) override
    {
        // Hosts also call process with no samples and no buffers just to deliver parameter
        // changes. Leaving here keeps the code below from touching data.outputs[0] when there is
        // none.
        if (data.numSamples <= 0 || data.numOutputs < 1 || data.outputs == nullptr)
            return kResultOk;
        AudioBusBuffers& out = data.outputs[0];
        // Without an input bus the pointer stays null and the loop writes silence, so the output
        // buffers are not left with old contents.
        const AudioBusBuffers* in = data.numInputs > 0 ? &data.inputs[0] : nullptr;
        // The loop follows the output's channel count and reads the same channel from the input,
        // so the input must have at least as many channels. The counts come from the buffers of
        // this block, not from the arrangement set on the buses.
        for (int32 c = 0; c < out.numChannels; ++c)
            for (int32 i = 0; i < data.numSamples; ++i)
                out.channelBuffers32[c][i] = in != nullptr ? in->channelBuffers32[c][i] * gain : 0.0f;
        return kResultOk;
    }

    // Whole state: "KDUM" then the three parameter values. Reads in pieces until a read yields nothing
    // and keeps the old state when the bytes are not ours.
    tresult setState(IBStream* stream) override
    {
        if (stream == nullptr)
            return kInvalidArgument;
        // The whole stream is collected before any parameter is touched, so a refused state cannot
        // leave the parameters half changed.
        std::vector<uint8> all;
        uint8 piece[1024];
        for (;;)
        {
            int32 got = 0;
            // The count decides, not the result code: a read shorter than asked for is normal and
            // the loop goes on, while a count of 0 ends it. Treating the first short read as the
            // end would lose data on a stream that hands out 7 bytes at a time.
            if (stream->read(piece, sizeof piece, &got) != kResultOk || got <= 0)
                break;
            all.insert(all.end(), piece, piece + got);
        }
        // The size must be exactly 4 + 3 * 8 = 28 bytes. It is compared first, so memcmp does not
        // run on a buffer shorter than the tag.
        if (all.size() != 4 + 3 * sizeof(double) || std::memcmp(all.data(), "KDUM", 4) != 0)
            return kResultFalse;
        // The ids must stand in the same order here and in getState, because the values are stored
        // without their ids.
        const ParamID ids[3] = {0, 1, 0x7FFF};
        for (int i = 0; i < 3; ++i)
        {
            double v;
            // The doubles start at offset 4, which need not be aligned for a double, so they are
            // copied out and not read through a cast pointer.
            std::memcpy(&v, all.data() + 4 + i * sizeof(double), sizeof v);
            // Going through the normal setter applies its checks to loaded values as well, such as
            // limiting them to the 0 to 1 range.
            setParamNormalized(ids[i], v);
        }
        return kResultOk;
    }
    tresult getState(IBStream* stream) override
    {
        if (stream == nullptr)
            return kInvalidArgument;
        uint8 bytes[4 + 3 * sizeof(double)];
        // The layout is the tag at 0, then the values at 4, 12 and 20. The doubles are copied in
        // the machine's own byte order.
        std::memcpy(bytes, "KDUM", 4);
        const ParamID ids[3] = {0, 1, 0x7FFF};
        for (int i = 0; i < 3; ++i)
        {
            double v = getParamNormalized(ids[i]);
            std::memcpy(bytes + 4 + i * sizeof(double), &v, sizeof v);
        }
        int32 written = 0;
        tresult r = stream->write(bytes, sizeof bytes, &written);
        // A stream may accept fewer bytes than offered and still report kResultOk, so success
        // needs both the result and the full count.
        return r == kResultOk && written == static_cast<int32>(sizeof bytes) ? kResultOk : kResultFalse;
    }

    IPlugView* createView(FIDString name) override
    {
        // The comparison is exact, so "Editor" with a capital letter is refused just like a null
        // name.
        if (name == nullptr || std::strcmp(name, ViewType::kEditor) != 0)
            return nullptr;
        // The view starts with one reference that belongs to the caller, who ends its life with
        // release().
        return new DummyView;
    }

    tresult getMidiControllerAssignment(int32, int16, CtrlNumber number, ParamID& id) override
    {
        // The answer depends on the controller number alone; bus and channel are ignored.
        // kPitchBend is 129, so it maps to 10129, a value easy to recognise on the other side of
        // the call.
        id = static_cast<ParamID>(10000 + number);
        return kResultTrue;
    }

    // The factor process applies to each input sample; an input of 6 comes out as 12.
    float gain = 2.0f;
};

PFactoryInfo MakeFactoryInfo()
{
    // The braces zero the whole structure, so bytes behind the copied texts are zero and not
    // leftovers from the stack.
    PFactoryInfo info{};
    CopyString8(info.vendor, sizeof info.vendor, "Kelvane");
    CopyString8(info.url, sizeof info.url, "https://example.invalid");
    CopyString8(info.email, sizeof info.email, "mailto:info@example.invalid");
    info.flags = kUnicode;
    return info;
}

PClassInfo2 MakeClassInfo()
{
    PClassInfo2 info{};
    // The id is stored as raw bytes in the info, and these are what createInstance is later
    // matched against.
    kDummyClass.copyTo(info.cid);
    info.cardinality = kManyInstances;
    CopyString8(info.category, sizeof info.category, kVstAudioEffectClass);
    CopyString8(info.name, sizeof info.name, "KOrvanta");
    // This becomes "Fx|EQ" in the class info, the form the factory test expects back in both the
    // 8-bit and the Unicode structure.
    CopyString8(info.subCategories, sizeof info.subCategories, PlugType::kFxEQ);
    CopyString8(info.version, sizeof info.version, "7.10");
    CopyString8(info.sdkVersion, sizeof info.sdkVersion, "VST 3.5.2");
    return info;
}

// Set by the callback below when the factory is destroyed. The pointer is kept for comparison
// only, since the object is going away when it is stored.
PluginFactory* gDestroyedFactory = nullptr;
void OnFactoryDestroyed(PluginFactory* f) { gDestroyedFactory = f; }

class Vst3BasesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gLiveObjects = 0;
        gDestroyedFactory = nullptr;
        // The factory starts with one reference, owned by the fixture and given back in TearDown.
        factory = new PluginFactory(MakeFactoryInfo(), &OnFactoryDestroyed);
        // Registration has to work for the other tests to mean anything; a failed ASSERT in SetUp
        // keeps the test body from running.
        ASSERT_TRUE(factory->registerClass(MakeClassInfo(), &DummyEffect::Create));
    }
    void TearDown() override
    {
        PluginFactory* f = factory;
        // A result of 0 proves that the test gave back each factory reference it took. After this
        // line the pointer may be compared but no longer used.
        EXPECT_EQ(factory->release(), 0u);
        EXPECT_EQ(gDestroyedFactory, f);
        EXPECT_EQ(gLiveObjects, 0) << "an object was leaked or over-released";
    }
    IComponent* CreateComponent()
    {
        void* obj = nullptr;
        EXPECT_EQ(factory->createInstance(kDummyClass.data(), IComponent::iid.data(), &obj), kResultOk);
        // The cast from void* is valid only because IComponent was the interface requested: the
        // pointer already addresses that sub-object. Casting it straight to another interface
        // would use the wrong vtable. The caller owns the one reference.
        return static_cast<IComponent*>(obj);
    }
    PluginFactory* factory = nullptr;
};

}  // namespace

TEST_F(Vst3BasesTest, FactoryDescribesItsClass)
{
    PFactoryInfo info{};
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Kelvane");
    EXPECT_EQ(info.flags, kUnicode);
    EXPECT_EQ(factory->countClasses(), 1);

    PClassInfo c1{};
    ASSERT_EQ(factory->getClassInfo(0, &c1), kResultOk);
    EXPECT_TRUE(kDummyClass.matches(c1.cid));
    EXPECT_STREQ(c1.category, "Audio Module Class");
    EXPECT_STREQ(c1.name, "KOrvanta");
    PClassInfo2 c2{};
    ASSERT_EQ(factory->getClassInfo2(0, &c2), kResultOk);
    EXPECT_STREQ(c2.subCategories, "Fx|EQ");
    EXPECT_EQ(c2.cardinality, kManyInstances);
    PClassInfoW cw{};
    ASSERT_EQ(factory->getClassInfoUnicode(0, &cw), kResultOk);
    // The class was registered with 8-bit texts, so these checks also cover the factory's
    // conversion to UTF-16. The sub-categories stay 8-bit in the Unicode structure.
    EXPECT_EQ(std::u16string(cw.name), u"KOrvanta");
    EXPECT_EQ(std::u16string(cw.version), u"7.10");
    EXPECT_EQ(std::u16string(cw.sdkVersion), u"VST 3.5.2");
    EXPECT_STREQ(cw.subCategories, "Fx|EQ");

    // With one class registered, index 1 is the first one past the end; together with -1 this
    // covers both borders of the index check.
    EXPECT_EQ(factory->getClassInfo(1, &c1), kInvalidArgument);
    EXPECT_EQ(factory->getClassInfo2(-1, &c2), kInvalidArgument);
    EXPECT_EQ(factory->getClassInfoUnicode(0, nullptr), kInvalidArgument);
    // The class id is the key, so registering it again must fail and leave the count at 1.
    EXPECT_FALSE(factory->registerClass(MakeClassInfo(), &DummyEffect::Create)) << "registered twice";
    EXPECT_EQ(factory->countClasses(), 1);
}

TEST_F(Vst3BasesTest, FactoryAnswersItsInterfacesWithReferences)
{
    for (const FUID& id : {FUnknown::iid, IPluginFactory::iid, IPluginFactory2::iid, IPluginFactory3::iid})
    {
        void* obj = nullptr;
        ASSERT_EQ(factory->queryInterface(id.data(), &obj), kResultOk);
        // The factory interfaces extend one another in a single line, so all four ids can be
        // answered with the same pointer.
        EXPECT_EQ(obj, static_cast<IPluginFactory3*>(factory));
        EXPECT_EQ(factory->getRefCount(), 2u);
        // Without this release the count would grow by one in each round and the check for 2 would
        // fail on the second id.
        static_cast<FUnknown*>(obj)->release();
    }
    // A non-null start value proves that a failed query clears the pointer; starting from null
    // would hide a missing assignment.
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->queryInterface(IComponent::iid.data(), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(factory->getRefCount(), 1u);

    FakeHostApplication host;
    EXPECT_EQ(factory->setHostContext(&host), kResultOk);
    EXPECT_EQ(host.refs, 2);
    // The host object lives on this test's stack while the factory lives until TearDown, so the
    // context has to be taken back before the test ends.
    EXPECT_EQ(factory->setHostContext(nullptr), kResultOk);
    EXPECT_EQ(host.refs, 1);
}

TEST_F(Vst3BasesTest, CreateInstanceFailuresLeaveNothingBehind)
{
    void* obj = reinterpret_cast<void*>(1);
    // An interface id is used here as a class id, and no class is registered under it. The pointer
    // must be cleared in this case too.
    EXPECT_EQ(factory->createInstance(IComponent::iid.data(), IComponent::iid.data(), &obj), kInvalidArgument);
    EXPECT_EQ(obj, nullptr);
    obj = reinterpret_cast<void*>(1);
    // The dummy has no view interface: the new object must be released again.
    EXPECT_EQ(factory->createInstance(kDummyClass.data(), IPlugView::iid.data(), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    // Creation did succeed before the interface query failed, so a count of 0 shows that the
    // factory released the object it had made.
    EXPECT_EQ(gLiveObjects, 0);
    EXPECT_EQ(factory->createInstance(nullptr, IComponent::iid.data(), &obj), kInvalidArgument);
    EXPECT_EQ(factory->createInstance(kDummyClass.data(), nullptr, &obj), kInvalidArgument);
    EXPECT_EQ(factory->createInstance(kDummyClass.data(), IComponent::iid.data(), nullptr), kInvalidArgument);
}

TEST_F(Vst3BasesTest, EveryInterfaceAnswersWithTheRightSubObjectAndCount)
{
    IComponent* component = CreateComponent();
    ASSERT_NE(component, nullptr);
    // The factory builds DummyEffect objects for this class id, so the downcast from IComponent is
    // valid and gives the test access to the methods that are not part of an interface.
    auto* dummy = static_cast<DummyEffect*>(component);
    EXPECT_EQ(gLiveObjects, 1);
    EXPECT_EQ(dummy->getRefCount(), 1u);

    // The expected addresses are computed by the compiler's own casts, independently of the
    // interface table under test. FUnknown and IPluginBase could be reached by more than one path,
    // so their rows name the IComponent path as the agreed answer.
    const struct
    {
        const char* name;
        FUID id;
        void* expected;
    } cases[] = {
        {"FUnknown", FUnknown::iid, static_cast<FUnknown*>(static_cast<IComponent*>(dummy))},
        {"IPluginBase", IPluginBase::iid, static_cast<IPluginBase*>(static_cast<IComponent*>(dummy))},
        {"IComponent", IComponent::iid, static_cast<IComponent*>(dummy)},
        {"IAudioProcessor", IAudioProcessor::iid, static_cast<IAudioProcessor*>(dummy)},
        {"IProcessContextRequirements", IProcessContextRequirements::iid,
         static_cast<IProcessContextRequirements*>(dummy)},
        {"IConnectionPoint", IConnectionPoint::iid, static_cast<IConnectionPoint*>(dummy)},
        {"IEditController", IEditController::iid, static_cast<IEditController*>(dummy)},
        {"IEditController2", IEditController2::iid, static_cast<IEditController2*>(dummy)},
        {"IUnitInfo", IUnitInfo::iid, static_cast<IUnitInfo*>(dummy)},
        {"IMidiMapping", IMidiMapping::iid, static_cast<IMidiMapping*>(dummy)},
    };
    // Ask from every interface pointer the host could hold; the answer must not depend on it.
    std::vector<FUnknown*> askers;
    // Each interface begins with the three FUnknown methods, so each of these pointers can be
    // asked as an FUnknown. The ten rows serve as askers and as questions, which gives a hundred
    // successful queries.
    for (const auto& c : cases)
        askers.push_back(static_cast<FUnknown*>(c.expected));
    for (FUnknown* asker : askers)
    {
        for (const auto& c : cases)
        {
            void* obj = nullptr;
            ASSERT_EQ(asker->queryInterface(c.id.data(), &obj), kResultOk) << c.name;
            // Hosts compare FUnknown pointers to decide whether two interfaces belong to one
            // object, so the answer must be the same from each starting point.
            EXPECT_EQ(obj, c.expected) << c.name;
            EXPECT_EQ(dummy->getRefCount(), 2u) << c.name;
            // The release goes through the pointer just received and must bring the shared count
            // back to 1, which also checks that this sub-object counts in the same place.
            EXPECT_EQ(static_cast<FUnknown*>(obj)->release(), 1u) << c.name;
        }
        void* obj = reinterpret_cast<void*>(1);
        EXPECT_EQ(asker->queryInterface(IPlugView::iid.data(), &obj), kNoInterface);
        EXPECT_EQ(obj, nullptr);
        // A null out pointer has to be refused before it is written to, whichever sub-object is
        // asked.
        EXPECT_EQ(asker->queryInterface(IPlugView::iid.data(), nullptr), kInvalidArgument);
    }
    EXPECT_EQ(dummy->getRefCount(), 1u);

    // Calls through the sub-objects reach the right methods.
    auto processor = QueryInterface<IAudioProcessor>(component);
    ASSERT_TRUE(processor);
    EXPECT_EQ(processor->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(processor->canProcessSampleSize(kSample64), kResultFalse);
    EXPECT_EQ(processor->getTailSamples(), kNoTail);
    auto mapping = QueryInterface<IMidiMapping>(component);
    ParamID mapped = 0;
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, 0, kPitchBend, mapped), kResultTrue);
    // 10000 plus the pitch bend number 129, so the call arrived at DummyEffect's own mapping
    // method.
    EXPECT_EQ(mapped, 10129u);
    TUID cid;
    // Component and controller are one object, so there is no separate controller class to name.
    EXPECT_EQ(component->getControllerClassId(cid), kNotImplemented);
    // The smart pointers hold references; they have to go first, or the release below would not
    // return 0.
    processor.reset();
    mapping.reset();

    EXPECT_EQ(component->release(), 0u);
    EXPECT_EQ(gLiveObjects, 0);
}

// A host built against other declarations calls through the raw vtable: slot n of the interface's
// vtable pointer, with the interface pointer as the first argument.
template <class Fn>
Fn Slot(void* interfacePointer, size_t slot)
{
    // An interface pointer addresses an object whose first word points to its vtable. Slots 0, 1
    // and 2 are queryInterface, addRef and release; an interface's own methods follow in the order
    // they are declared, so reordering or inserting a virtual method breaks the slot numbers used
    // in the next test.
    void** vtable = *static_cast<void***>(interfacePointer);
    return reinterpret_cast<Fn>(vtable[slot]);
}

TEST_F(Vst3BasesTest, RawVtableCallsReachTheRightMethods)
{
    FakeHostApplication host;
    IComponent* component = CreateComponent();
    auto* dummy = static_cast<DummyEffect*>(component);

    EXPECT_EQ((Slot<tresult (*)(void*, FUnknown*)>(component, 3))(component, &host), kResultOk);  // initialize
    // Slots 3 to 6 hold initialize, terminate, getControllerClassId and setIoMode, which puts
    // getBusCount at 7. The answer 1 is the Midi In bus.
    EXPECT_EQ((Slot<int32 (*)(void*, MediaType, BusDirection)>(component, 7))(component, kEvent, kInput), 1);
    EXPECT_EQ((Slot<uint32 (*)(void*)>(component, 1))(component), 2u);  // addRef
    EXPECT_EQ((Slot<uint32 (*)(void*)>(component, 2))(component), 1u);  // release

    // The cast to IAudioProcessor must come before the conversion to void*, because it moves the
    // pointer to that sub-object. Converting dummy directly would keep the address of the whole
    // object and thus pick another vtable.
    void* processor = static_cast<IAudioProcessor*>(dummy);
    // Slot 5 is canProcessSampleSize, which turns down 64-bit samples.
    EXPECT_EQ((Slot<tresult (*)(void*, int32)>(processor, 5))(processor, kSample64), kResultFalse);
    EXPECT_EQ((Slot<uint32 (*)(void*)>(processor, 10))(processor), kNoTail);
    // TBool is one byte: garbage above the low 8 bits must not count.
    EXPECT_EQ((Slot<tresult (*)(void*, uint32)>(processor, 8))(processor, 0xFFFFFF00u), kResultOk);
    // The value passed was 0xFFFFFF00, whose low byte is 0, so processing must read as off.
    EXPECT_FALSE(dummy->isProcessing());

    void* controller = static_cast<IEditController*>(dummy);
    EXPECT_EQ((Slot<int32 (*)(void*)>(controller, 8))(controller), 3);                         // getParameterCount
    EXPECT_DOUBLE_EQ((Slot<double (*)(void*, ParamID)>(controller, 14))(controller, 0), 0.5);  // getParamNormalized
    void* obj = nullptr;
    // The id is declared here as a plain character pointer, since an array parameter such as TUID
    // is passed as a pointer to its first element.
    EXPECT_EQ((Slot<tresult (*)(void*, const char8*, void**)>(controller, 0))(controller, IUnitInfo::iid.data(), &obj),
              kResultOk);
    EXPECT_EQ(obj, static_cast<IUnitInfo*>(dummy));
    EXPECT_EQ((Slot<int32 (*)(void*)>(obj, 3))(obj), 1);  // IUnitInfo::getUnitCount
    static_cast<FUnknown*>(obj)->release();

    auto* view = (Slot<IPlugView* (*)(void*, FIDString)>(controller, 17))(controller, "editor");  // createView
    ASSERT_NE(view, nullptr);
    EXPECT_EQ((Slot<tresult (*)(void*, FIDString)>(view, 3))(view, "X11EmbedWindowID"), kResultTrue);
    ViewRect rect{};
    EXPECT_EQ((Slot<tresult (*)(void*, ViewRect*)>(view, 9))(view, &rect), kResultOk);  // getSize
    EXPECT_EQ(rect.right, 560);
    // Slot 2 is release. The view was created with one reference, so this deletes it.
    EXPECT_EQ((Slot<uint32 (*)(void*)>(view, 2))(view), 0u);

    void* factory3 = static_cast<IPluginFactory3*>(factory);
    PClassInfoW info{};
    EXPECT_EQ((Slot<tresult (*)(void*, int32, PClassInfoW*)>(factory3, 8))(factory3, 0, &info), kResultOk);
    EXPECT_EQ((Slot<int32 (*)(void*)>(factory3, 4))(factory3), 1);  // countClasses

    component->terminate();
    EXPECT_EQ(component->release(), 0u);
}

TEST_F(Vst3BasesTest, InitializeOnBothSidesAndTerminateBalanceTheHostReferences)
{
    FakeHostApplication host;
    IComponent* component = CreateComponent();
    auto controller = QueryInterface<IEditController>(component);
    ASSERT_TRUE(controller);

    EXPECT_EQ(component->initialize(&host), kResultOk);
    // How many references the plug-in takes is left open; the test needs at least one and then
    // compares later counts with this number.
    const int heldAfterFirst = host.refs;
    EXPECT_GT(heldAfterFirst, 1);
    EXPECT_EQ(controller->initialize(&host), kResultOk);  // same object: nothing more happens
    // Had the second call run the set-up again, the reference count or the bus and parameter
    // counts checked below would have grown.
    EXPECT_EQ(host.refs, heldAfterFirst);
    EXPECT_EQ(component->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(controller->getParameterCount(), 3);

    auto* dummy = static_cast<DummyEffect*>(component);
    auto app = QueryInterface<IHostApplication>(dummy->getHostContext());
    ASSERT_TRUE(app);
    String128 name;
    app->getName(name);
    EXPECT_EQ(std::u16string(name), u"Fake Host");
    // The query added a reference to the host, so it is dropped here to keep the count comparable
    // at the end.
    app.reset();

    FakeHandler handler;
    EXPECT_EQ(controller->setComponentHandler(&handler), kResultOk);
    EXPECT_EQ(handler.refs, 2);
    EXPECT_EQ(dummy->beginEdit(0), kResultOk);
    EXPECT_EQ(dummy->performEdit(0, 0.25), kResultOk);
    EXPECT_EQ(dummy->endEdit(0), kResultOk);
    EXPECT_EQ(dummy->restartComponent(kLatencyChanged), kResultOk);
    // Made up of "b0", "p0=25", "e0" and "r8", in the order of the four calls above.
    EXPECT_EQ(handler.log, "b0p0=25e0r8");

    EXPECT_EQ(controller->terminate(), kResultOk);
    EXPECT_EQ(component->terminate(), kResultOk);  // the second terminate is harmless
    // One terminate was enough to drop both host and handler, and the second did not release them
    // again, which would have shown as a count below 1.
    EXPECT_EQ(host.refs, 1);
    EXPECT_EQ(handler.refs, 1);
    // The handler is gone after terminate, so an edit has nowhere to go and must report that
    // instead of calling through an old pointer.
    EXPECT_EQ(dummy->performEdit(0, 0.5), kNotInitialized);
    controller.reset();
    EXPECT_EQ(component->release(), 0u);
}

TEST_F(Vst3BasesTest, ReleasedWithoutTerminateStillLetsGoOfTheHost)
{
    FakeHostApplication host;
    FakeHandler handler;
    IComponent* component = CreateComponent();
    component->initialize(&host);
    auto controller = QueryInterface<IEditController>(component);
    controller->setComponentHandler(&handler);
    // This reference has to go before the release below, so that the release is the last one and
    // runs the destructor. With no terminate call, the destructor is what must let go of host and
    // handler.
    controller.reset();
    EXPECT_EQ(component->release(), 0u);
    EXPECT_EQ(host.refs, 1);
    EXPECT_EQ(handler.refs, 1);
}

TEST_F(Vst3BasesTest, BusesAndArrangements)
{
    FakeHostApplication host;
    IComponent* component = CreateComponent();
    component->initialize(&host);

    EXPECT_EQ(component->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(component->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(component->getBusCount(kEvent, kInput), 1);
    EXPECT_EQ(component->getBusCount(kEvent, kOutput), 0);
    // 7 is not a media type the component has buses for; an unknown type counts as no buses and
    // not as an error.
    EXPECT_EQ(component->getBusCount(7, kInput), 0);
    BusInfo bus{};
    ASSERT_EQ(component->getBusInfo(kEvent, kInput, 0, bus), kResultOk);
    EXPECT_EQ(std::u16string(bus.name), u"Midi In");
    EXPECT_EQ(bus.channelCount, 16);
    EXPECT_EQ(bus.busType, kMain);
    // A bus added without further arguments is a main bus that starts active.
    EXPECT_EQ(bus.flags, static_cast<uint32>(kDefaultActive));
    ASSERT_EQ(component->getBusInfo(kAudio, kOutput, 0, bus), kResultOk);
    EXPECT_EQ(bus.channelCount, 2);
    EXPECT_EQ(component->getBusInfo(kAudio, kOutput, 1, bus), kInvalidArgument);
    EXPECT_EQ(component->getBusInfo(kAudio, kOutput, -1, bus), kInvalidArgument);
    // Switching off an existing bus is accepted; index 3 on the next line does not exist and is
    // refused.
    EXPECT_EQ(component->activateBus(kAudio, kInput, 0, 0), kResultOk);
    EXPECT_EQ(component->activateBus(kAudio, kInput, 3, 1), kInvalidArgument);

    auto processor = QueryInterface<IAudioProcessor>(component);
    SpeakerArrangement mono = SpeakerArr::kMono;
    SpeakerArrangement two[2] = {SpeakerArr::kStereo, SpeakerArr::kStereo};
    EXPECT_EQ(processor->setBusArrangements(&mono, 1, &mono, 1), kResultTrue);
    SpeakerArrangement got = 0;
    EXPECT_EQ(processor->getBusArrangement(kInput, 0, got), kResultOk);
    EXPECT_EQ(got, SpeakerArr::kMono);
    ASSERT_EQ(component->getBusInfo(kAudio, kInput, 0, bus), kResultOk);
    // Accepting the mono arrangement has to update the bus itself, so the channel count falls from
    // 2 to 1 together with the arrangement.
    EXPECT_EQ(bus.channelCount, 1);
    // The two refusals differ: a layout the plug-in cannot offer gives kResultFalse, while a null
    // array with a count of 1 is a faulty call and gives kInvalidArgument.
    EXPECT_EQ(processor->setBusArrangements(two, 2, &mono, 1), kResultFalse);  // more buses than we have
    EXPECT_EQ(processor->setBusArrangements(nullptr, 1, &mono, 1), kInvalidArgument);
    EXPECT_EQ(processor->getBusArrangement(kOutput, 4, got), kInvalidArgument);

    ProcessSetup setup{kRealtime, kSample64, 512, 48000.0};
    // The sample size is checked again at set-up, so a host that skipped canProcessSampleSize
    // still gets a refusal for 64-bit blocks.
    EXPECT_EQ(processor->setupProcessing(setup), kResultFalse);
    setup.symbolicSampleSize = kSample32;
    EXPECT_EQ(processor->setupProcessing(setup), kResultOk);
    auto* dummy = static_cast<DummyEffect*>(component);
    EXPECT_EQ(dummy->getProcessSetup().sampleRate, 48000.0);
    auto requirements = QueryInterface<IProcessContextRequirements>(component);
    EXPECT_EQ(requirements->getProcessContextRequirements(), static_cast<uint32>(kNeedTempo | kNeedTransportState));

    EXPECT_EQ(component->setActive(1), kResultOk);
    EXPECT_TRUE(dummy->isActive());
    EXPECT_EQ(processor->setProcessing(1), kResultOk);
    EXPECT_TRUE(dummy->isProcessing());

    // A block, then the parameter-flush form with no samples and no buffers.
    float inL[3] = {1, 2, 3}, inR[3] = {4, 5, 6}, outL[3] = {}, outR[3] = {};
    float* ins[2] = {inL, inR};
    float* outs[2] = {outL, outR};
    AudioBusBuffers input{}, output{};
    // The block has two channels although the buses were set to mono above; this works because the
    // dummy's process follows the buffers.
    input.numChannels = output.numChannels = 2;
    input.channelBuffers32 = ins;
    output.channelBuffers32 = outs;
    ProcessData data{};
    data.numSamples = 3;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &input;
    data.outputs = &output;
    EXPECT_EQ(processor->process(data), kResultOk);
    // The last sample of the right channel is 6, and the gain of 2 makes it 12. Looking at the
    // last sample of the last channel shows that both loops ran to their end.
    EXPECT_FLOAT_EQ(outR[2], 12.0f);
    // All fields are zero or null here, so process must return before it reaches the output bus.
    ProcessData flush{};
    EXPECT_EQ(processor->process(flush), kResultOk);

    processor.reset();
    requirements.reset();
    component->terminate();
    EXPECT_EQ(component->release(), 0u);
}

TEST_F(Vst3BasesTest, ParametersAndTheirTexts)
{
    FakeHostApplication host;
    IComponent* component = CreateComponent();
    component->initialize(&host);
    auto controller = QueryInterface<IEditController>(component);
    auto* dummy = static_cast<DummyEffect*>(component);

    ParameterInfo info{};
    // Index 2 is the third parameter added, whose id is 0x7FFF; hosts list parameters by index but
    // address them by id.
    ASSERT_EQ(controller->getParameterInfo(2, info), kResultOk);
    EXPECT_EQ(info.id, 0x7FFFu);
    EXPECT_EQ(std::u16string(info.title), u"Bypass");
    EXPECT_EQ(info.flags, kCanAutomate | kIsBypass);
    EXPECT_EQ(info.stepCount, 1);
    EXPECT_EQ(controller->getParameterInfo(3, info), kInvalidArgument);
    EXPECT_EQ(controller->getParameterInfo(-1, info), kInvalidArgument);

    // Ids in the host's half and duplicates are refused.
    EXPECT_EQ(dummy->addParameter(0x80000000u, u"Host half", 0, 0, 0), kInvalidArgument);
    EXPECT_EQ(dummy->addParameter(1, u"Again", 0, 0, 0), kInvalidArgument);
    EXPECT_EQ(controller->getParameterCount(), 3);

    EXPECT_DOUBLE_EQ(controller->getParamNormalized(0), 0.5);  // its default
    EXPECT_EQ(controller->setParamNormalized(0, 1.7), kResultOk);
    // 1.7 is limited to the top of the range, not refused; the call above still returned
    // kResultOk.
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(0), 1.0);
    EXPECT_EQ(controller->setParamNormalized(99, 0.1), kInvalidArgument);
    // A NaN fails each ordering comparison and could slip through a plain range limit, so it has
    // to be refused on its own.
    EXPECT_EQ(controller->setParamNormalized(0, std::nan("")), kInvalidArgument);

    // Stepped parameter: 3 steps map 0..1 onto 0, 1, 2, 3.
    EXPECT_DOUBLE_EQ(controller->normalizedParamToPlain(1, 0.0), 0.0);
    // Three steps mean four values. The middle of the range lands on 2, and 1.0 must give 3, not a
    // fifth value. The way back divides by the step count, so plain 1 becomes 1/3.
    EXPECT_DOUBLE_EQ(controller->normalizedParamToPlain(1, 0.5), 2.0);
    EXPECT_DOUBLE_EQ(controller->normalizedParamToPlain(1, 1.0), 3.0);
    EXPECT_DOUBLE_EQ(controller->plainParamToNormalized(1, 1.0), 1.0 / 3.0);

    String128 text;
    ASSERT_EQ(controller->getParamStringByValue(0, 0.25, text), kResultOk);
    EXPECT_EQ(std::u16string(text), u"0.25");
    ASSERT_EQ(controller->getParamStringByValue(1, 1.0, text), kResultOk);
    // A stepped parameter shows its plain value, so 1.0 reads "3", while the continuous one above
    // shows the normalised number.
    EXPECT_EQ(std::u16string(text), u"3");
    EXPECT_EQ(controller->getParamStringByValue(42, 0.5, text), kInvalidArgument);
    // Starting outside the valid range makes sure that the 0.75 below was really written by the
    // call.
    ParamValue value = -1;
    // The leading space checks that typed text is accepted with blanks in front. The array is not
    // const because the interface takes a mutable pointer.
    char16 typed[] = u" 0.75";
    ASSERT_EQ(controller->getParamValueByString(0, typed, value), kResultOk);
    EXPECT_DOUBLE_EQ(value, 0.75);
    char16 junk[] = u"loud";
    EXPECT_EQ(controller->getParamValueByString(0, junk, value), kResultFalse);

    auto units = QueryInterface<IUnitInfo>(component);
    // No units were added by the dummy, so the base reports the single root unit, which has no
    // parent and no programs.
    EXPECT_EQ(units->getUnitCount(), 1);
    UnitInfo unit{};
    ASSERT_EQ(units->getUnitInfo(0, unit), kResultOk);
    EXPECT_EQ(unit.id, kRootUnitId);
    EXPECT_EQ(unit.parentUnitId, kNoParentUnitId);
    EXPECT_EQ(unit.programListId, kNoProgramListId);
    EXPECT_EQ(units->getUnitInfo(1, unit), kInvalidArgument);
    EXPECT_EQ(units->getProgramListCount(), 0);

    units.reset();
    controller.reset();
    component->terminate();
    component->release();
}

TEST_F(Vst3BasesTest, StateRoundTripsThroughAHostStreamWithShortReads)
{
    FakeHostApplication host;
    IComponent* component = CreateComponent();
    component->initialize(&host);
    auto controller = QueryInterface<IEditController>(component);
    controller->setParamNormalized(0, 0.125);
    // Two thirds has no exact binary form, so it shows whether the state keeps the full double and
    // not a shortened number.
    controller->setParamNormalized(1, 2.0 / 3.0);
    controller->setParamNormalized(0x7FFF, 1.0);

    ShortReadStream stream;
    ASSERT_EQ(component->getState(&stream), kResultOk);
    // 4 bytes of tag plus three doubles of 8 bytes.
    EXPECT_EQ(stream.bytes.size(), 28u);
    EXPECT_EQ(stream.refs, 1) << "the plug-in kept a reference to the host's stream";

    // Another instance reads it back through the component side, in 7-byte pieces.
    IComponent* other = CreateComponent();
    other->initialize(&host);
    stream.position = 0;
    ASSERT_EQ(other->setState(&stream), kResultOk);
    // Four reads of 7 bytes deliver the 28 bytes, and a fifth returns 0 and ends the loop. Fewer
    // reads would mean that the short pieces were not what the plug-in saw.
    EXPECT_GE(stream.reads, 5);
    auto otherController = QueryInterface<IEditController>(other);
    EXPECT_DOUBLE_EQ(otherController->getParamNormalized(0), 0.125);
    EXPECT_DOUBLE_EQ(otherController->getParamNormalized(1), 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(otherController->getParamNormalized(0x7FFF), 1.0);

    // Bytes that are not ours are refused and the state stays as it was.
    ShortReadStream garbage;
    // Four bytes fail the size check of 28, so the stored values must still be those loaded
    // before.
    garbage.bytes = {'n', 'o', 'p', 'e'};
    EXPECT_EQ(otherController->setState(&garbage), kResultFalse);
    EXPECT_DOUBLE_EQ(otherController->getParamNormalized(0), 0.125);

    // The same bytes through our own memory stream.
    auto* memory = new MemoryStream(stream.bytes.data(), stream.bytes.size());
    // Changing the value first matters: the component already held 0.125, so without this line a
    // setState that did nothing would pass.
    controller->setParamNormalized(0, 0.9);
    ASSERT_EQ(controller->setState(memory), kResultOk);
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(0), 0.125);
    EXPECT_EQ(memory->release(), 0u);

    otherController.reset();
    controller.reset();
    other->terminate();
    other->release();
    component->terminate();
    component->release();
    // Both instances shared this host, so a count of 1 shows that each gave back what it took.
    EXPECT_EQ(host.refs, 1);
}

TEST_F(Vst3BasesTest, ViewFrameAndRunLoop)
{
    IComponent* component = CreateComponent();
    auto controller = QueryInterface<IEditController>(component);
    EXPECT_EQ(controller->createView("Editor"), nullptr);
    EXPECT_EQ(controller->createView(nullptr), nullptr);
    IPlugView* view = controller->createView(ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    auto* dummyView = static_cast<DummyView*>(view);
    EXPECT_EQ(dummyView->getRefCount(), 1u);

    void* obj = nullptr;
    ASSERT_EQ(view->queryInterface(FUnknown::iid.data(), &obj), kResultOk);
    // The view's FUnknown answer is the same address as its IPlugView pointer.
    EXPECT_EQ(obj, view);
    EXPECT_EQ(dummyView->getRefCount(), 2u);
    // Gives back the reference from the query above, so that the later release can be the last.
    view->release();
    obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(view->queryInterface(IComponent::iid.data(), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);

    EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported("HWND"), kResultFalse);
    EXPECT_EQ(view->isPlatformTypeSupported(nullptr), kResultFalse);

    FakeFrame frame;
    EXPECT_EQ(view->setFrame(&frame), kResultOk);  // before attached, as some hosts do
    EXPECT_EQ(frame.refs, 2);
    {
        // The view gets the run loop by querying its frame, so the smart pointer adds a third
        // reference for as long as the inner block lasts. The frame must be set first, or there is
        // nothing to ask.
        IPtr<Linux::IRunLoop> loop = dummyView->getRunLoop();
        ASSERT_TRUE(loop);
        // The run loop is a different sub-object of the frame, so its address has to be compared
        // after a cast to that interface.
        EXPECT_EQ(loop.get(), static_cast<Linux::IRunLoop*>(&frame));
        EXPECT_EQ(frame.refs, 3);
        loop->registerTimer(nullptr, 16);
        EXPECT_EQ(frame.lastInterval, 16u);
    }
    EXPECT_EQ(frame.refs, 2);

    ViewRect size{};
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 560);
    EXPECT_EQ(view->getSize(nullptr), kInvalidArgument);
    // A made-up window number carried in a pointer; it is stored and compared, not followed.
    void* xid = reinterpret_cast<void*>(static_cast<uintptr_t>(0x4200011));
    // An unsupported platform type must be refused without leaving a half-attached view, so the
    // next call can still attach normally.
    EXPECT_EQ(view->attached(xid, "HWND"), kResultFalse);
    EXPECT_FALSE(dummyView->isAttached());
    EXPECT_EQ(view->attached(xid, kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_EQ(dummyView->getSystemWindow(), xid);
    EXPECT_EQ(dummyView->attachCalls, 1);

    ViewRect wanted{0, 0, 800, 600};
    EXPECT_EQ(frame.resizeView(view, &wanted), kResultOk);
    // The size must be the one passed to onSize, read back through getSize, and no longer the 560
    // set in the constructor.
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 800);
    EXPECT_EQ(size.getHeight(), 600);
    EXPECT_EQ(view->onKeyDown(u'a', 0, 0), kResultFalse);

    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(dummyView->removeCalls, 1);
    EXPECT_FALSE(dummyView->isAttached());
    // The frame is on this test's stack, so clearing it here ends the view's reference while the
    // frame still exists.
    EXPECT_EQ(view->setFrame(nullptr), kResultOk);
    EXPECT_EQ(frame.refs, 1);
    EXPECT_EQ(view->release(), 0u);

    controller.reset();
    EXPECT_EQ(component->release(), 0u);
}

TEST_F(Vst3BasesTest, ViewReleasedWithAFrameLetsGoOfIt)
{
    IComponent* component = CreateComponent();
    auto controller = QueryInterface<IEditController>(component);
    IPlugView* view = controller->createView("editor");
    FakeFrame frame;
    view->setFrame(&frame);
    view->setFrame(&frame);  // the same frame again keeps one reference
    // Setting the same frame twice must not add a second reference. An implementation that
    // releases the old frame before taking the new one would also pass through a lower count on
    // the way.
    EXPECT_EQ(frame.refs, 2);
    // The view is released with its frame still set, so its destructor has to drop that reference.
    EXPECT_EQ(view->release(), 0u);
    EXPECT_EQ(frame.refs, 1);
    controller.reset();
    component->release();
}

TEST(KVst3MemoryStream, ReadWriteSeek)
{
    auto* s = new MemoryStream;
    char hello[] = "hello world";
    int32 n = 0;
    ASSERT_EQ(s->write(hello, 11, &n), kResultOk);
    EXPECT_EQ(n, 11);
    int64 pos = -1;
    // Position 6 is the "w", which leaves five of the eleven bytes to read.
    EXPECT_EQ(s->seek(6, kIBSeekSet, &pos), kResultOk);
    EXPECT_EQ(pos, 6);
    // The buffer is zeroed because read adds no terminator; the zeros make "world" a proper string
    // for the comparison.
    char buffer[32] = {};
    ASSERT_EQ(s->read(buffer, 32, &n), kResultOk);
    EXPECT_EQ(n, 5);  // short read at the end
    EXPECT_STREQ(buffer, "world");
    // At the end, a read succeeds with a count of 0, the same signal the state loader uses to
    // stop.
    ASSERT_EQ(s->read(buffer, 32, &n), kResultOk);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(s->seek(-1, kIBSeekSet, &pos), kInvalidArgument);
    // From the end at 11, five back gives 6. The refused seek to -1 before it must not have had
    // any effect.
    EXPECT_EQ(s->seek(-5, kIBSeekEnd, &pos), kResultOk);
    EXPECT_EQ(pos, 6);
    EXPECT_EQ(s->seek(0, 9, &pos), kInvalidArgument);
    // The position is 6, so adding INT64_MAX would overflow a 64-bit number; the seek has to
    // detect this before adding.
    EXPECT_EQ(s->seek(INT64_MAX, kIBSeekCur, &pos), kInvalidArgument);
    EXPECT_EQ(s->read(buffer, -1, &n), kInvalidArgument);
    EXPECT_EQ(s->write(nullptr, 4, &n), kInvalidArgument);
    // Writing past the end fills the gap with zeros.
    EXPECT_EQ(s->seek(2, kIBSeekEnd, nullptr), kResultOk);
    char x = 'x';
    // The position is 13, two past the end at 11. The write fills bytes 11 and 12 with zeros, puts
    // the letter at 13 and makes the size 14. The count pointer may be null.
    EXPECT_EQ(s->write(&x, 1, nullptr), kResultOk);
    int64 size = 0;
    auto sizeable = QueryInterface<ISizeableStream>(static_cast<IBStream*>(s));
    ASSERT_TRUE(sizeable);
    sizeable->getStreamSize(size);
    EXPECT_EQ(size, 14);
    EXPECT_EQ(s->bytes()[11], 0);
    EXPECT_EQ(s->bytes()[13], 'x');
    EXPECT_EQ(sizeable->setStreamSize(-1), kInvalidArgument);
    // The query holds a second reference; dropping it leaves the one from new, which the last line
    // gives back.
    sizeable.reset();
    EXPECT_EQ(s->getRefCount(), 1u);
    EXPECT_EQ(s->release(), 0u);
}

TEST(KVst3Text, BoundedCopiesAndConversions)
{
    char16 small[4];
    // The capacity includes the terminator, so four units hold three characters, and the result
    // counts the characters without it.
    EXPECT_EQ(CopyString16(small, 4, u"abcdef"), 3u);
    EXPECT_EQ(std::u16string(small), u"abc");
    // A null source is treated as an empty text, so the target is still terminated and does not
    // keep "abc".
    EXPECT_EQ(CopyString16(small, 4, nullptr), 0u);
    EXPECT_EQ(small[0], 0);
    char8 narrow[5];
    EXPECT_EQ(CopyString8(narrow, 5, "abcdef"), 4u);
    EXPECT_STREQ(narrow, "abcd");
    // With a capacity of 0 there is no room even for the terminator, so the function must return
    // without writing.
    EXPECT_EQ(CopyString8(narrow, 0, "x"), 0u);

    char16 wide[16];
    // Sequences of one, two, three and four bytes cover each UTF-8 length. The last needs a
    // surrogate pair, so the result is 1 + 1 + 1 + 2 = 5 units.
    Utf8ToUtf16(wide, 16, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5");  // A é € and U+1F3B5
    EXPECT_EQ(std::u16string(wide), u"A\u00E9\u20AC\U0001F3B5");
    // A pair that does not fit is left out whole.
    char16 three[3];
    // After the letter and the terminator, one of the three units is left. The pair needs two, and
    // half of it would be an invalid text.
    Utf8ToUtf16(three, 3, "A\xF0\x9F\x8E\xB5");
    EXPECT_EQ(std::u16string(three), u"A");
    // Overlong, surrogate and truncated sequences become U+FFFD.
    Utf8ToUtf16(wide, 16, "\xC0\xAF|\xED\xA0\x80|\xE2\x82");
    EXPECT_EQ(std::u16string(wide), u"\uFFFD|\uFFFD|\uFFFD\uFFFD");

    char8 utf8[16];
    // The bytes add up to 1 + 2 + 4 = 7, with the surrogate pair joined into a single four-byte
    // sequence and not written as two halves.
    Utf16ToUtf8(utf8, 16, u"A\u00E9\U0001F3B5");
    EXPECT_STREQ(utf8, "A\xC3\xA9\xF0\x9F\x8E\xB5");
    Utf16ToUtf8(utf8, 4, u"A\u20AC");  // 1 + 3 bytes do not fit in 3
    EXPECT_STREQ(utf8, "A");
    // The high half has no partner after it, so it becomes U+FFFD, the bytes EF BF BD, and the "x"
    // that follows must not be swallowed.
    const char16 lone[] = {0xD800, u'x', 0};
    Utf16ToUtf8(utf8, 16, lone);
    EXPECT_STREQ(utf8, "\xEF\xBF\xBDx");
    // The second argument limits the search, so the length stops at 2 although the text has three
    // characters; a null text has length 0.
    EXPECT_EQ(StringLength16(u"abc", 2), 2u);
    EXPECT_EQ(StringLength16(nullptr, 9), 0u);
}
