#include "platform/vst3/AudioEffect.h"

#include "platform/vst3/KVST3Ref.h"
#include "platform/vst3/KVST3Text.h"

namespace KVst3
{

AudioEffect::AudioEffect() = default;

AudioEffect::~AudioEffect()
{
    // A host that released us without terminate must not leak what we held.
    if (peer != nullptr)
        peer->release();
    if (hostContext != nullptr)
        hostContext->release();
}

bool AudioEffect::queryAudioEffect(const char8* _iid, void** obj)
{
    return OfferInterface<IComponent>(_iid, static_cast<IComponent*>(this), obj) ||
           OfferInterface<IPluginBase>(_iid, static_cast<IComponent*>(this), obj) ||
           OfferInterface<IAudioProcessor>(_iid, static_cast<IAudioProcessor*>(this), obj) ||
           OfferInterface<IProcessContextRequirements>(_iid, static_cast<IProcessContextRequirements*>(this), obj) ||
           OfferInterface<IConnectionPoint>(_iid, static_cast<IConnectionPoint*>(this), obj) ||
           OfferInterface<FUnknown>(_iid, static_cast<IComponent*>(this), obj);
}

// ---------------------------------------------------------------- IPluginBase

tresult AudioEffect::initialize(FUnknown* context)
{
    if (initialized)
        return kResultFalse;
    if (context != nullptr)
        context->addRef();
    hostContext = context;
    initialized = true;
    return kResultOk;
}

tresult AudioEffect::terminate()
{
    if (peer != nullptr)
    {
        peer->release();
        peer = nullptr;
    }
    if (hostContext != nullptr)
    {
        hostContext->release();
        hostContext = nullptr;
    }
    initialized = false;
    return kResultOk;
}

// ---------------------------------------------------------------- IComponent

tresult AudioEffect::getControllerClassId(TUID classId)
{
    if (!hasControllerClass)
        return kNotImplemented;
    if (classId == nullptr)
        return kInvalidArgument;
    controllerClass.copyTo(classId);
    return kResultOk;
}

tresult AudioEffect::setIoMode(IoMode mode)
{
    if (mode < kSimple || mode > kOfflineProcessing)
        return kInvalidArgument;
    ioMode = mode;
    return kResultOk;
}

std::vector<AudioEffect::Bus>* AudioEffect::busList(MediaType type, BusDirection dir)
{
    if (type == kAudio)
        return dir == kInput ? &audioInputs : dir == kOutput ? &audioOutputs : nullptr;
    if (type == kEvent)
        return dir == kInput ? &eventInputs : dir == kOutput ? &eventOutputs : nullptr;
    return nullptr;
}

AudioEffect::Bus* AudioEffect::findBus(MediaType type, BusDirection dir, int32 index)
{
    std::vector<Bus>* list = busList(type, dir);
    if (list == nullptr || index < 0 || static_cast<size_t>(index) >= list->size())
        return nullptr;
    return &(*list)[static_cast<size_t>(index)];
}

int32 AudioEffect::getBusCount(MediaType type, BusDirection dir)
{
    std::vector<Bus>* list = busList(type, dir);
    return list != nullptr ? static_cast<int32>(list->size()) : 0;
}

tresult AudioEffect::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& info)
{
    const Bus* bus = findBus(type, dir, index);
    if (bus == nullptr)
        return kInvalidArgument;
    info.mediaType = bus->mediaType;
    info.direction = bus->direction;
    info.channelCount = bus->channelCount;
    CopyString16(info.name, 128, bus->name.c_str());
    info.busType = bus->busType;
    info.flags = bus->flags;
    return kResultOk;
}

tresult AudioEffect::getRoutingInfo(RoutingInfo&, RoutingInfo&) { return kNotImplemented; }

tresult AudioEffect::activateBus(MediaType type, BusDirection dir, int32 index, TBool state)
{
    Bus* bus = findBus(type, dir, index);
    if (bus == nullptr)
        return kInvalidArgument;
    bus->active = (state & 0xFF) != 0;
    return kResultOk;
}

tresult AudioEffect::setActive(TBool state)
{
    active = (state & 0xFF) != 0;
    return kResultOk;
}

tresult AudioEffect::setState(IBStream*) { return kNotImplemented; }

tresult AudioEffect::getState(IBStream*) { return kNotImplemented; }

// ---------------------------------------------------------------- IAudioProcessor

tresult AudioEffect::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                        int32 numOuts)
{
    if (numIns < 0 || numOuts < 0 || (numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr))
        return kInvalidArgument;
    if (static_cast<size_t>(numIns) != audioInputs.size() || static_cast<size_t>(numOuts) != audioOutputs.size())
        return kResultFalse;
    for (int32 i = 0; i < numIns; ++i)
    {
        audioInputs[static_cast<size_t>(i)].arrangement = inputs[i];
        audioInputs[static_cast<size_t>(i)].channelCount = SpeakerArr::getChannelCount(inputs[i]);
    }
    for (int32 i = 0; i < numOuts; ++i)
    {
        audioOutputs[static_cast<size_t>(i)].arrangement = outputs[i];
        audioOutputs[static_cast<size_t>(i)].channelCount = SpeakerArr::getChannelCount(outputs[i]);
    }
    return kResultTrue;
}

tresult AudioEffect::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
    const Bus* bus = findBus(kAudio, dir, index);
    if (bus == nullptr)
        return kInvalidArgument;
    arr = bus->arrangement;
    return kResultOk;
}

tresult AudioEffect::canProcessSampleSize(int32 symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

tresult AudioEffect::setupProcessing(ProcessSetup& setup)
{
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
        return kResultFalse;
    processSetup = setup;
    return kResultOk;
}

tresult AudioEffect::setProcessing(TBool state)
{
    processing.store((state & 0xFF) != 0, std::memory_order_relaxed);
    return kResultOk;
}

// ---------------------------------------------------------------- IConnectionPoint

tresult AudioEffect::connect(IConnectionPoint* other)
{
    if (other == nullptr)
        return kInvalidArgument;
    if (peer != nullptr)
        return kResultFalse;
    other->addRef();
    peer = other;
    return kResultOk;
}

tresult AudioEffect::disconnect(IConnectionPoint* other)
{
    if (other == nullptr || other != peer)
        return kInvalidArgument;
    peer->release();
    peer = nullptr;
    return kResultOk;
}

tresult AudioEffect::notify(IMessage* message) { return message != nullptr ? kResultOk : kInvalidArgument; }

// ---------------------------------------------------------------- buses

int32 AudioEffect::addAudioInput(const char16* name, SpeakerArrangement arrangement, BusType busType, uint32 flags)
{
    audioInputs.push_back({name != nullptr ? name : u"", kAudio, kInput, SpeakerArr::getChannelCount(arrangement),
                           busType, flags, arrangement, (flags & kDefaultActive) != 0});
    return static_cast<int32>(audioInputs.size()) - 1;
}

int32 AudioEffect::addAudioOutput(const char16* name, SpeakerArrangement arrangement, BusType busType, uint32 flags)
{
    audioOutputs.push_back({name != nullptr ? name : u"", kAudio, kOutput, SpeakerArr::getChannelCount(arrangement),
                            busType, flags, arrangement, (flags & kDefaultActive) != 0});
    return static_cast<int32>(audioOutputs.size()) - 1;
}

int32 AudioEffect::addEventInput(const char16* name, int32 channels, BusType busType, uint32 flags)
{
    eventInputs.push_back({name != nullptr ? name : u"", kEvent, kInput, channels, busType, flags, SpeakerArr::kEmpty,
                           (flags & kDefaultActive) != 0});
    return static_cast<int32>(eventInputs.size()) - 1;
}

int32 AudioEffect::addEventOutput(const char16* name, int32 channels, BusType busType, uint32 flags)
{
    eventOutputs.push_back({name != nullptr ? name : u"", kEvent, kOutput, channels, busType, flags, SpeakerArr::kEmpty,
                            (flags & kDefaultActive) != 0});
    return static_cast<int32>(eventOutputs.size()) - 1;
}

void AudioEffect::removeAudioBusses()
{
    audioInputs.clear();
    audioOutputs.clear();
}

void AudioEffect::removeEventBusses()
{
    eventInputs.clear();
    eventOutputs.clear();
}

}  // namespace KVst3
