#include "plugin/vst3/KAudioPluginVST3Adapter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/KEventProcessor.h"
#include "core/KException.h"
#include "io/KMemoryStream.h"
#include "io/KModule.h"
#include "platform/vst3/KVST3Text.h"
#include "plugin/KHeadlessParent.h"
#include "plugin/vst2/KAudioPluginVSTAdapter.h"  // the host-key translation both formats share

using namespace KVst3;

namespace
{

// Copies a plug-in text into a host field of `capacity` UTF-16 units (terminator included).
void CopyText(char16_t* destination, size_t capacity, const KString& text)
{
    const std::string utf8 = text.ToUTF8();
    Utf8ToUtf16(destination, capacity, utf8.c_str());
}

int32_t RoundHalfUp(double value)
{
    const double floor = std::floor(value);
    return static_cast<int32_t>(value - floor >= 0.5 ? floor + 1.0 : floor);
}

}  // namespace

// ================================================================ the factory's records

PFactoryInfo KAudioPluginVST3Adapter::FactoryInfo()
{
    PFactoryInfo info{};
    CopyString8(info.vendor, sizeof info.vendor, "Kelvane");
    CopyString8(info.url, sizeof info.url, "https://www.kelvane.com");
    CopyString8(info.email, sizeof info.email, "support@kelvane.com");
    info.flags = kUnicode;
    return info;
}

PClassInfo2 KAudioPluginVST3Adapter::ClassInfo()
{
    PClassInfo2 info{};
    ClassID.copyTo(info.cid);
    info.cardinality = kManyInstances;
    CopyString8(info.category, sizeof info.category, kVstAudioEffectClass);
    CopyString8(info.name, sizeof info.name, "KOrvanta");
    info.classFlags = 0;
    CopyString8(info.subCategories, sizeof info.subCategories, PlugType::kFxEQ);
    // No vendor of its own: the factory's applies.
    CopyString8(info.version, sizeof info.version, "7.10");
    CopyString8(info.sdkVersion, sizeof info.sdkVersion, "VST 3.5.2");
    return info;
}

// ================================================================ construction

KAudioPluginVST3Adapter::KAudioPluginVST3Adapter(KAudioPlugin* ownedPlugin) : plugin(ownedPlugin)
{
    std::memset(static_cast<void*>(queue), 0, sizeof queue);
    // Counted from the start, not from initialize: the product host uses the module already, and
    // another instance closing in between must not release it under this one.
    KAddModuleInstance(KModuleRoadVST3);
    countedInstance = true;
}

KAudioPluginVST3Adapter::~KAudioPluginVST3Adapter()
{
    KGuarded("KAudioPluginVST3Adapter::~KAudioPluginVST3Adapter", [&] {
        if (plugin != nullptr)
        {
            // Nothing the plug-in does while it goes may reach a half-destroyed adapter.
            plugin->hostAdapter = nullptr;
            plugin->StopAutomationUpdates();
            KAudioPlugin* doomed = plugin;
            plugin = nullptr;
            delete doomed;
        }
    });
    if (countedInstance)
    {
        countedInstance = false;
        // Lowers the VST3 count under the module lock and releases the module with the last instance.
        KGuarded("KAudioPluginVST3Adapter::~KAudioPluginVST3Adapter", [] { KRemoveModuleInstance(KModuleRoadVST3); });
    }
}

tresult KAudioPluginVST3Adapter::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (OfferInterface<IMidiMapping>(iid, static_cast<IMidiMapping*>(this), obj))
        return kResultOk;
    return SingleComponentEffect::queryInterface(iid, obj);
}

// ================================================================ IPluginBase

tresult KAudioPluginVST3Adapter::initialize(FUnknown* context)
{
    return KGuarded("KAudioPluginVST3Adapter::initialize", tresult(kInternalError), [&]() -> tresult {
        const tresult base = SingleComponentEffect::initialize(context);
        // The host initialises the component and the controller side of this one object.
        if (base == kResultFalse)
            return kResultOk;
        if (base != kResultOk)
            return base;
        if (plugin == nullptr)
            return kNotInitialized;

        if (IPtr<IHostApplication> application = QueryInterface<IHostApplication>(context))
        {
            String128 name = {};
            if (application->getName(name) == kResultOk)
            {
                name[127] = 0;
                hostName = KString::FromUTF16(name, static_cast<int>(StringLength16(name, 128)));
            }
        }

        plugin->hostInterfaceName = KString("VST3");

        lastPlayingPosition = 0.0;
        sending = false;
        lastLatency = 0;
        activating = false;
        inputArrangement = SpeakerArr::kStereo;
        outputArrangement = SpeakerArr::kStereo;
        plugin->hostAdapter = this;
        plugin->SetChannelLayout(2, 2);

        // Hosts that honour these requirements send only what is asked for: without them some
        // send no transport at all.
        processContextRequirements = kNeedProjectTimeMusic | kNeedBarPositionMusic | kNeedCycleMusic | kNeedTempo |
                                     kNeedTimeSignature | kNeedTransportState;

        BuildAudioBuses();
        removeEventBusses();
        if (plugin->receivesMIDI)
            addEventInput(u"Midi In", 16, kMain, kDefaultActive);
        if (plugin->sendsMIDI)
            addEventOutput(u"Midi Out", 16, kMain, kDefaultActive);
        RegisterParameters();

        plugin->hostSampleRate = 44100.0;
        plugin->InitProcessing();
        return kResultOk;
    });
}

void KAudioPluginVST3Adapter::BuildAudioBuses()
{
    removeAudioBusses();
    const int32_t inputGroups = plugin->GetInputGroupCount();
    const int32_t outputGroups = plugin->GetOutputGroupCount();
    if (inputGroups == 1 || inputGroups == 2)
        addAudioInput(u"Stereo In", inputArrangement, kMain, kDefaultActive);
    if (inputGroups == 2)
        addAudioInput(u"Sidechain", inputArrangement, kAux, 0);
    if (outputGroups == 1)
    {
        addAudioOutput(u"Stereo Out", outputArrangement, kMain, kDefaultActive);
    }
    else
    {
        for (int32_t i = 1; i <= outputGroups; ++i)
        {
            char text[32] = "Stereo Out ";
            const size_t prefix = std::strlen(text);
            *std::to_chars(text + prefix, text + sizeof text - 1, i).ptr = 0;
            char16_t name[32] = {};
            Utf8ToUtf16(name, 32, text);
            addAudioOutput(name, outputArrangement, kMain, kDefaultActive);
        }
    }
}

KString KAudioPluginVST3Adapter::ParameterGroup(const KString& identifier)
{
    // Grouped parameters are named "<group> - <name>" by their adapters' prefixes.
    const std::string text = identifier.ToUTF8();
    const size_t join = text.find(" - ");
    return join == std::string::npos || join == 0 ? KString() : KString::FromUTF8(text.substr(0, join).c_str());
}

void KAudioPluginVST3Adapter::RegisterParameters()
{
    removeAllParameters();
    removeAllUnits();
    // The controller proxies start at 10000: the plug-in's own identifiers must stay below.
    const int32_t count = std::min<int32_t>(plugin->GetParameterCount(), static_cast<int32_t>(ControllerFirstID));
    std::vector<KString> identifiers(static_cast<size_t>(count));
    std::vector<std::string> groups;  // unit k + 1 is groups[k]
    auto unitOf = [&](const KString& group) -> UnitID {
        const std::string name = group.ToUTF8();
        auto it = std::find(groups.begin(), groups.end(), name);
        return it == groups.end() ? kRootUnitId : static_cast<UnitID>(it - groups.begin() + 1);
    };
    for (int32_t i = 0; i < count; ++i)
    {
        identifiers[static_cast<size_t>(i)] = plugin->GetParameterID(i);
        const KString group = ParameterGroup(identifiers[static_cast<size_t>(i)]);
        if (!group.IsEmpty() && unitOf(group) == kRootUnitId)
        {
            groups.push_back(group.ToUTF8());
            char16_t name[128] = {};
            CopyText(name, 128, group);
            addUnit(static_cast<UnitID>(groups.size()), name);
        }
    }
    for (int32_t i = 0; i < count; ++i)
    {
        const KString& identifier = identifiers[static_cast<size_t>(i)];
        ParameterInfo info{};
        info.id = static_cast<ParamID>(i);
        CopyText(info.title, 128, identifier);
        info.stepCount = plugin->GetParameterStepCount(i);
        // initialize runs on a fresh instance: its values are what a new instance starts with.
        double value = plugin->GetParameter(i);
        info.defaultNormalizedValue = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
        // A parameter named exactly as a group (a multiparameter's own value) leads that group.
        const KString group = ParameterGroup(identifier);
        info.unitId = unitOf(group.IsEmpty() ? identifier : group);
        info.flags = kCanAutomate | (info.stepCount > 0 && plugin->IsParameterList(i) ? kIsList : 0);
        addParameter(info);
    }
    static_assert(BypassFlags == (kCanAutomate | kIsBypass));
    addParameter(BypassID, u"Bypass", 1, 0.0, BypassFlags);
    for (int32_t c = 0; c < ControllerCount; ++c)
    {
        controllerValues[c] = 0.0;
        ParameterInfo info{};
        info.id = ControllerFirstID + static_cast<ParamID>(c);
        CopyText(info.title, 128, MIDIEntryTitle(c));
        info.stepCount = info.id == ProgramChangeID ? ProgramChangeSteps : 0;
        info.defaultNormalizedValue = 0.0;
        info.unitId = kRootUnitId;
        info.flags = kNoFlags;
        addParameter(info);
    }
}

// ================================================================ IComponent / IAudioProcessor

tresult KAudioPluginVST3Adapter::setupProcessing(ProcessSetup& setup)
{
    return KGuarded("KAudioPluginVSTAdapter::setupProcessing", tresult(kInternalError), [&]() -> tresult {
        processMode = setup.processMode;
        if (plugin != nullptr && setup.maxSamplesPerBlock > 0)
            plugin->SetMaximumBlockSize(setup.maxSamplesPerBlock);
        if (plugin != nullptr && setup.sampleRate > 100.0 && std::isfinite(setup.sampleRate))
        {
            {
                KScopedLock processing(plugin->processingLock);
                plugin->hostSampleRate = RoundHalfUp(setup.sampleRate);
            }
            plugin->InitProcessing();
        }
        return AudioEffect::setupProcessing(setup);
    });
}

tresult KAudioPluginVST3Adapter::setActive(TBool state)
{
    return KGuarded("KAudioPluginVST3Adapter::setActive", tresult(kInternalError), [&]() -> tresult {
        // Latency reports while the host switches us on would ask it to restart what it is starting.
        activating = true;
        struct Clear
        {
            std::atomic<bool>& flag;
            ~Clear() { flag = false; }
        } clear{activating};
        if ((state & 0xFF) != 0 && plugin != nullptr)
            plugin->InitProcessing();
        else
            deferredInput.ForgetEvents();  // no block runs while the host switches us off
        AudioEffect::setActive(state);
        return kResultOk;
    });
}

tresult KAudioPluginVST3Adapter::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                    SpeakerArrangement* outputs, int32 numOuts)
{
    return KGuarded("KAudioPluginVSTAdapter::setBusArrangements", tresult(kResultFalse), [&]() -> tresult {
        if (numIns < 0 || numOuts < 0 || (numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr))
            return kInvalidArgument;
        if (plugin == nullptr)
            return kNotInitialized;

        SpeakerArrangement inCandidate = numIns > 0 ? inputs[0] : inputArrangement;
        SpeakerArrangement outCandidate = numOuts > 0 ? outputs[0] : outputArrangement;
        int32_t largestIn = 0;
        int32_t largestOut = 0;
        for (int32 i = 0; i < numIns; ++i)
            largestIn = std::max(largestIn, SpeakerArr::getChannelCount(inputs[i]));
        for (int32 i = 0; i < numOuts; ++i)
            largestOut = std::max(largestOut, SpeakerArr::getChannelCount(outputs[i]));

        const int32_t perGroup = plugin->channelsPerGroup;
        const SpeakerArrangement fallback = perGroup == 2 ? SpeakerArr::kStereo : SpeakerArr::k80Music;
        if (perGroup < largestIn)
            inCandidate = fallback;
        if (perGroup < largestOut)
            outCandidate = fallback;
        // Never more channels on a bus than a group has.
        if (SpeakerArr::getChannelCount(inCandidate) > perGroup)
            inCandidate = fallback;
        if (SpeakerArr::getChannelCount(outCandidate) > perGroup)
            outCandidate = fallback;

        if (inCandidate != inputArrangement || outCandidate != outputArrangement)
        {
            inputArrangement = inCandidate;
            outputArrangement = outCandidate;
            BuildAudioBuses();
            // The plug-in processes what the buses now carry.
            plugin->SetChannelLayout(SpeakerArr::getChannelCount(inputArrangement),
                                     SpeakerArr::getChannelCount(outputArrangement));
        }

        // Accepted only when every bus the host named has what it asked for.
        bool applied =
            static_cast<size_t>(numIns) == audioInputs.size() && static_cast<size_t>(numOuts) == audioOutputs.size();
        for (int32 i = 0; applied && i < numIns; ++i)
            applied = inputs[i] == audioInputs[static_cast<size_t>(i)].arrangement;
        for (int32 i = 0; applied && i < numOuts; ++i)
            applied = outputs[i] == audioOutputs[static_cast<size_t>(i)].arrangement;
        return applied ? kResultTrue : kResultFalse;
    });
}

uint32 KAudioPluginVST3Adapter::getLatencySamples()
{
    return KGuarded("KAudioPluginVST3Adapter::getLatencySamples", uint32(0), [&]() -> uint32 {
        if (plugin == nullptr)
            return 0;
        lastLatency = std::max<int32_t>(0, plugin->GetLatency());
        return static_cast<uint32>(lastLatency);
    });
}

uint32 KAudioPluginVST3Adapter::getTailSamples()
{
    return KGuarded("KAudioPluginVST3Adapter::getTailSamples", uint32(kNoTail), [&]() -> uint32 {
        if (plugin == nullptr)
            return kNoTail;
        int64_t tail = plugin->GetTailLength();
        const int32_t factor = plugin->oversamplingFactor;
        if (tail >= 0)
        {
            if (factor > 0)
                tail /= factor;
            if (factor > 1)
                tail += 16384;
        }
        if (tail < 0 || tail >= int64_t(kInfiniteTail))
        {
            lastTail = -1;
            return kInfiniteTail;
        }
        lastTail = static_cast<int32_t>(std::min<int64_t>(tail, INT32_MAX));
        return static_cast<uint32>(tail);
    });
}

tresult KAudioPluginVST3Adapter::setState(IBStream* state)
{
    return KGuarded("KAudioPluginVSTAdapter::setState", tresult(kResultFalse), [&]() -> tresult {
        if (state == nullptr)
            return kInvalidArgument;
        if (plugin == nullptr)
            return kNotInitialized;
        KMemoryStream memory;
        uint8_t piece[1024];
        int64_t total = 0;
        for (;;)
        {
            int32 read = 0;
            // Some hosts answer false for every short piece: the bytes count, and only a read that
            // gives none ends the stream.
            state->read(piece, static_cast<int32>(sizeof piece), &read);
            if (read <= 0)
                break;
            read = std::min<int32>(read, static_cast<int32>(sizeof piece));
            total += read;
            if (total > MaxStateSize)
                return kResultFalse;
            memory.Write(piece, read);
        }
        memory.Seek(0, KStream::FromStart);
        return plugin->LoadState(memory) ? kResultOk : kResultFalse;
    });
}

tresult KAudioPluginVST3Adapter::getState(IBStream* state)
{
    return KGuarded("KAudioPluginVSTAdapter::getState", tresult(kInternalError), [&]() -> tresult {
        if (state == nullptr)
            return kInvalidArgument;
        if (plugin == nullptr)
            return kNotInitialized;
        KMemoryStream memory;
        plugin->SaveState(memory);
        // A host stream may take fewer bytes per call than it is handed.
        uint8_t* next = const_cast<uint8_t*>(memory.GetData());
        int32 left = memory.Size();
        while (left > 0)
        {
            int32 written = 0;
            const tresult r = state->write(next, left, &written);
            if (r != kResultOk)
                return r;
            if (written <= 0 || written > left)
                return kResultFalse;
            next += written;
            left -= written;
        }
        return kResultOk;
    });
}

tresult KAudioPluginVST3Adapter::setComponentState(IBStream* state)
{
    return state != nullptr ? kResultOk : kInvalidArgument;
}

// ================================================================ process

tresult KAudioPluginVST3Adapter::process(ProcessData& data)
{
    return KGuarded("KAudioPluginVST3Adapter::process", tresult(kResultOk), [&]() -> tresult {
        if (plugin == nullptr)
            return kNotInitialized;
        const bool samples = data.numSamples > 0;
        if (samples)
        {
            // Only a thread that processes samples is the audio thread: hosts flush from others too.
            KEventProcessor::MarkRealtimeThread();  // its posts to the editor never allocate
            if (data.processContext != nullptr && plugin->transportWanted)
                ReadTransport(*data.processContext);
        }
        // A block without samples still carries the host's parameter changes (a flush).
        TakeInput(data.inputParameterChanges, samples ? data.inputEvents : nullptr);
        if (!samples)
            return kResultOk;

        const bool hasAudio =
            (data.numInputs > 0 && data.inputs != nullptr) || (data.numOutputs > 0 && data.outputs != nullptr);
        if (hasAudio && data.symbolicSampleSize == kSample32)
        {
            float* inputs[KAudioPlugin::MaxChannels] = {};
            float* outputs[KAudioPlugin::MaxChannels] = {};
            const int32_t groups = KAudioPlugin::MaxChannels / KAudioPlugin::GroupStride;
            auto fill = [&](float** slots, AudioBusBuffers* buses, int32 busCount, int32_t groupCount) {
                if (buses == nullptr)
                    return;
                const int32_t used = std::min({static_cast<int32_t>(busCount), groupCount, groups});
                for (int32_t j = 0; j < used; ++j)
                {
                    const AudioBusBuffers& bus = buses[j];
                    if (bus.channelBuffers32 == nullptr)
                        continue;
                    const int32_t channels = std::clamp<int32_t>(bus.numChannels, 0, KAudioPlugin::GroupStride);
                    for (int32_t c = 0; c < channels; ++c)
                        slots[KAudioPlugin::GroupStride * j + c] = bus.channelBuffers32[c];
                }
            };
            fill(inputs, data.inputs, data.numInputs, plugin->GetInputGroupCount());
            fill(outputs, data.outputs, data.numOutputs, plugin->GetOutputGroupCount());
            plugin->ProcessHostBlock(inputs, outputs, data.numSamples, true);
        }
        FlushOutputEvents(data.outputEvents);
        return kResultOk;
    });
}

namespace
{
// Calls take(id, value) with the last point of each queue: only where the parameter ends up in
// this block counts.
template <class Take>
void ForEachChange(IParameterChanges* changes, Take&& take)
{
    if (changes == nullptr)
        return;
    const int32 count = changes->getParameterCount();
    for (int32 i = 0; i < count; ++i)
    {
        IParamValueQueue* queue = changes->getParameterData(i);
        if (queue == nullptr)
            continue;
        const int32 points = queue->getPointCount();
        if (points <= 0)
            continue;
        int32 offset = 0;
        ParamValue value = 0.0;
        if (queue->getPoint(points - 1, offset, value) != kResultOk || !std::isfinite(value))
            continue;
        take(queue->getParameterId(), std::clamp(value, 0.0, 1.0));
    }
}

// Kept for the block that hands it on, at its sample offset 0; a data event with a copy of its
// bytes (the host's are its own again after this block). One without bytes is left out.
void KeepInputEvent(KDeferredInput<Event>& store, Event e)
{
    e.sampleOffset = 0;
    if (e.type != kDataEvent)
    {
        store.KeepEvent(e);
        return;
    }
    const uint8* bytes = e.data.bytes;
    if (bytes == nullptr || e.data.size == 0)
        return;
    e.data.bytes = nullptr;
    store.KeepEvent(e, bytes, e.data.size);
}
}  // namespace

void KAudioPluginVST3Adapter::TakeInput(IParameterChanges* changes, IEventList* events)
{
    // The records the changes and events reach (parameters, MIDI assignments, preset triggers)
    // are the state's: a state load and the MIDI settings window write them under the settings
    // lock. It is never waited for here: what finds it taken is kept for a later block.
    if (!plugin->settingsLock.try_lock())
    {
        ForEachChange(changes, [this](ParamID id, double value) { deferredInput.KeepChange(id, value); });
        if (events != nullptr)
        {
            const int32 count = events->getEventCount();
            for (int32 i = 0; i < count; ++i)
            {
                Event e{};
                // The kinds HandleInputEvent hands to the plug-in.
                if (events->getEvent(i, e) == kResultOk &&
                    (e.type == kNoteOnEvent || e.type == kNoteOffEvent || e.type == kDataEvent))
                    KeepInputEvent(deferredInput, e);
            }
        }
        return;
    }
    KScopedLock settings(plugin->settingsLock, KScopedLock::Adopt);
    // As a block, which holds it briefly against the editor's readers of the values.
    KScopedLock processing(plugin->processingLock);
    if (!deferredInput.IsEmpty())
        deferredInput.HandOn([this](ParamID id, double value) { ApplyParameterChange(id, value); },
                             [this](const Event& kept, const uint8* bytes, size_t) {
                                 Event e = kept;
                                 if (e.type == kDataEvent)
                                     e.data.bytes = bytes;
                                 HandleInputEvent(e);
                             });
    ForEachChange(changes, [this](ParamID id, double value) { ApplyParameterChange(id, value); });
    if (events == nullptr)
        return;
    const int32 count = events->getEventCount();
    for (int32 i = 0; i < count; ++i)
    {
        Event e{};
        if (events->getEvent(i, e) == kResultOk)
            HandleInputEvent(e);
    }
}

void KAudioPluginVST3Adapter::ApplyParameterChange(ParamID id, double value)
{
    if (id == BypassID)
    {
        plugin->bypass = value > 0.5;
    }
    else if (id == PitchBendID)
    {
        plugin->ProcessPitchBend(0, plugin->songPosition, 0, 2.0 * value - 1.0);
    }
    else if (id == ProgramChangeID)
    {
        // What a VST 2.4 host's program change event becomes: the plug-in's MIDI processor hears it
        // in the block.
        const auto program = static_cast<int32_t>(std::lround(value * ProgramChangeSteps));
        plugin->ProcessProgramChange(0, plugin->songPosition, 0, program);
    }
    else if (id >= ControllerFirstID && id < PitchBendID)
    {
        plugin->ProcessMIDIController(0, plugin->songPosition, 0, static_cast<int32_t>(id - ControllerFirstID), value);
    }
    else if (id < ControllerFirstID)
    {
        // The host's echo of a value we are reporting ourselves changes nothing.
        if (!sending)
            plugin->SetParameterIfChanged(static_cast<int32_t>(id), value, false);
    }
}

void KAudioPluginVST3Adapter::ReadTransport(const ProcessContext& context)
{
    KAudioPlugin& p = *plugin;
    const bool wasPlaying = p.transportPlaying;
    p.transportPositionJump = false;
    if (context.state & kProjectTimeMusicValid)
        p.songPosition = context.projectTimeMusic;
    if (context.state & kTempoValid)
        p.tempo = context.tempo;
    if (context.state & kTimeSigValid)
    {
        p.timeSignatureNumerator = context.timeSigNumerator;
        p.timeSignatureDenominator = context.timeSigDenominator;
    }
    if (context.state & kBarPositionValid)
    {
        const int32_t d = std::max(1, p.timeSignatureDenominator / 4);
        p.barStartPosition = static_cast<double>(RoundHalfUp(d * context.barPositionMusic)) / d;
    }
    if ((context.state & kCycleActive) && context.cycleEndMusic - 1e-20 > context.cycleStartMusic)
    {
        p.cycleStart = context.cycleStartMusic;
        p.cycleEnd = context.cycleEndMusic;
    }
    else
    {
        p.cycleStart = -1.0;
        p.cycleEnd = -1.0;
    }
    if (context.state & kPlaying)
    {
        if (std::fabs(p.songPosition - lastPlayingPosition) > 2.0)
            p.transportPositionJump = true;
        else
            p.transportPlaying = true;
        lastPlayingPosition = p.songPosition;
    }
    else
    {
        p.transportPlaying = false;
    }
    p.transportPlayStateChanged = p.transportPlaying != wasPlaying;
}

void KAudioPluginVST3Adapter::HandleInputEvent(const Event& e)
{
    KAudioPlugin& p = *plugin;
    double time = 0.0;
    if (p.transportWanted && p.sampleRate > 0.0)
        time = p.songPosition + e.sampleOffset * p.tempo / (p.sampleRate * 60.0);
    if (e.type == kNoteOnEvent || e.type == kNoteOffEvent)
    {
        const int16_t channel = e.type == kNoteOnEvent ? e.noteOn.channel : e.noteOff.channel;
        const int16_t pitch = e.type == kNoteOnEvent ? e.noteOn.pitch : e.noteOff.pitch;
        const float velocity = e.type == kNoteOnEvent ? e.noteOn.velocity : e.noteOff.velocity;
        if (channel < 0 || channel > 15 || pitch < 0 || pitch > 127)
            return;
        KMIDINote note;
        note.sampleOffset = e.sampleOffset;
        note.time = time;
        note.channel = static_cast<uint8_t>(channel);
        note.note = static_cast<uint8_t>(pitch);
        note.velocity = std::isfinite(velocity) ? std::clamp(static_cast<double>(velocity), 0.0, 1.0) : 0.0;
        note.on = e.type == kNoteOnEvent ? 1 : 0;
        p.ProcessNotePerform(note);
    }
    else if (e.type == kDataEvent)
    {
        if (e.data.bytes == nullptr || e.data.size == 0 || e.data.size > 0x7FFFFFFFu)
            return;
        p.ProcessMIDIEvent(e.sampleOffset, e.data.bytes, static_cast<int32_t>(e.data.size));
    }
}

void KAudioPluginVST3Adapter::FlushOutputEvents(IEventList* events)
{
    KScopedLock hold(queueLock);
    if (events != nullptr)
        for (int32_t i = 0; i < queued; ++i)
            events->addEvent(queue[i]);
    // A host without an output list gets none later either.
    queued = 0;
}

int32_t KAudioPluginVST3Adapter::GetQueuedEventCount()
{
    KScopedLock hold(queueLock);
    return queued;
}

// ================================================================ IEditController

tresult KAudioPluginVST3Adapter::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string)
{
    return KGuarded("KAudioPluginVST3Adapter::getParamStringByValue", tresult(kInternalError), [&]() -> tresult {
        if (string == nullptr)
            return kInvalidArgument;
        // The count and the text under one hold of the lock that a rebuild of the parameter set takes.
        KScopedLock processing(plugin != nullptr ? &plugin->processingLock : nullptr);
        if (plugin != nullptr && id < ControllerFirstID && static_cast<int32_t>(id) < plugin->GetParameterCount())
        {
            CopyText(string, 128, plugin->GetParameterValueNameFrom01(static_cast<int32_t>(id), valueNormalized));
            return kResultOk;
        }
        return EditControllerEx1::getParamStringByValue(id, valueNormalized, string);
    });
}

tresult KAudioPluginVST3Adapter::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized)
{
    return KGuarded("KAudioPluginVST3Adapter::getParamValueByString", tresult(kInternalError), [&]() -> tresult {
        if (string == nullptr)
            return kInvalidArgument;
        KScopedLock processing(plugin != nullptr ? &plugin->processingLock : nullptr);
        if (plugin != nullptr && id < ControllerFirstID && static_cast<int32_t>(id) < plugin->GetParameterCount())
        {
            const KString text = KString::FromUTF16(string, static_cast<int>(StringLength16(string, 4096)));
            const double value = plugin->ParseParameterValueName(static_cast<int32_t>(id), text);
            valueNormalized = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
            return kResultOk;
        }
        return EditControllerEx1::getParamValueByString(id, string, valueNormalized);
    });
}

ParamValue KAudioPluginVST3Adapter::getParamNormalized(ParamID id)
{
    return KGuarded("KAudioPluginVST3Adapter::getParamNormalized", ParamValue(0.0), [&]() -> ParamValue {
        if (plugin == nullptr)
            return 0.0;
        if (id == BypassID)
        {
            // A state load sets it under the settings lock alone (the blocks wait for that lock).
            KScopedLock settings(plugin->settingsLock);
            return plugin->bypass ? 1.0 : 0.0;
        }
        if (id >= ControllerFirstID)
            return id < ControllerFirstID + ControllerCount ? controllerValues[id - ControllerFirstID].load() : 0.0;
        return plugin->GetParameter(static_cast<int32_t>(id));
    });
}

tresult KAudioPluginVST3Adapter::setParamNormalized(ParamID id, ParamValue value)
{
    return KGuarded("KAudioPluginVST3Adapter::setParamNormalized", tresult(kInternalError), [&]() -> tresult {
        if (plugin == nullptr || findParameter(id) == nullptr || !std::isfinite(value))
            return kInvalidArgument;
        value = std::clamp(value, 0.0, 1.0);
        // The MIDI entries are no state: the value is only kept for the host to read back.
        if (id >= ControllerFirstID && id < ControllerFirstID + ControllerCount)
        {
            controllerValues[id - ControllerFirstID] = value;
            return kResultOk;
        }
        // Our own report coming back: the plug-in holds the value already.
        if (sending)
            return kResultOk;
        // A state load holds the settings lock for long; a host syncing meanwhile is not waited for.
        if (!plugin->settingsLock.try_lock())
            return kResultFalse;
        KScopedLock settings(plugin->settingsLock, KScopedLock::Adopt);
        KScopedLock processing(plugin->processingLock);
        if (id == BypassID)
            plugin->bypass = value > 0.5;
        else
            plugin->SetParameterIfChanged(static_cast<int32_t>(id), value, false);
        return kResultOk;
    });
}

KString KAudioPluginVST3Adapter::MIDIEntryTitle(int32_t k)
{
    if (ControllerFirstID + static_cast<ParamID>(k) == ProgramChangeID)
        return KString("Program change");
    return KString::Printf("Controller %d", static_cast<int>(k + 1));
}

IPlugView* KAudioPluginVST3Adapter::createView(FIDString name)
{
    return KGuarded("KAudioPluginVST3Adapter::createView", static_cast<IPlugView*>(nullptr), [&]() -> IPlugView* {
        if (name == nullptr || std::strcmp(name, ViewType::kEditor) != 0 || plugin == nullptr)
            return nullptr;
        // No view while no editor can be shown: the host then offers its own controls.
        if (!plugin->CanOpenEditor())
            return nullptr;
        currentView = new KEditor(this);
        return currentView;
    });
}

tresult KAudioPluginVST3Adapter::getMidiControllerAssignment(int32, int16_t, CtrlNumber controller, ParamID& id)
{
    if (controller < 0 || controller >= ControllerCount)
        return kResultFalse;
    id = ControllerFirstID + static_cast<ParamID>(controller);
    return kResultOk;
}

// ================================================================ KAudioPluginAdapter

void KAudioPluginVST3Adapter::SendAutomation(int32_t index, double value)
{
    KGuarded("KAudioPluginVSTAdapter::SendAutomation", [&] {
        if (!IsEditableParameter(index))
            return;
        sending = true;
        struct Clear
        {
            std::atomic<bool>& flag;
            ~Clear() { flag = false; }
        } clear{sending};
        performEdit(static_cast<ParamID>(index), value);
    });
}

bool KAudioPluginVST3Adapter::IsEditableParameter(int32_t index) const
{
    return plugin != nullptr && index >= 0 && index < plugin->GetParameterCount() &&
           index < static_cast<int32_t>(ControllerFirstID) && getComponentHandler() != nullptr;
}

void KAudioPluginVST3Adapter::BeginEdit(int32_t index)
{
    KGuarded("KAudioPluginVST3Adapter::BeginEdit", [&] {
        if (IsEditableParameter(index))
            beginEdit(static_cast<ParamID>(index));
    });
}

void KAudioPluginVST3Adapter::EndEdit(int32_t index)
{
    KGuarded("KAudioPluginVST3Adapter::EndEdit", [&] {
        if (IsEditableParameter(index))
            endEdit(static_cast<ParamID>(index));
    });
}

void KAudioPluginVST3Adapter::SendBypassAutomation(bool on)
{
    KGuarded("KAudioPluginVSTAdapter::SendBypassAutomation", [&] {
        if (getComponentHandler() == nullptr)
            return;
        sending = true;
        struct Clear
        {
            std::atomic<bool>& flag;
            ~Clear() { flag = false; }
        } clear{sending};
        beginEdit(BypassID);
        performEdit(BypassID, on ? 1.0 : 0.0);
        endEdit(BypassID);
    });
}

void KAudioPluginVST3Adapter::GenerateMIDIEvent(int32_t deltaFrames, const uint8_t bytes[4])
{
    KGuarded("KAudioPluginVSTAdapter::GenerateMIDIEvent", [&] {
        if (bytes == nullptr)
            return;
        const uint8_t kind = bytes[0] & 0xF0;
        if (kind != 0x90 && kind != 0x80)
            return;
        Event e;
        std::memset(static_cast<void*>(&e), 0, sizeof e);
        e.busIndex = 0;
        e.sampleOffset = deltaFrames;
        e.ppqPosition = 0.0;
        e.flags = 0;
        const int16_t channel = bytes[0] & 0x0F;
        const int16_t pitch = bytes[1] & 0x7F;
        const float velocity = static_cast<float>((bytes[2] & 0x7F) / 127.0);
        if (kind == 0x90)
        {
            e.type = kNoteOnEvent;
            e.noteOn.channel = channel;
            e.noteOn.pitch = pitch;
            e.noteOn.velocity = velocity;
            e.noteOn.tuning = 0.0f;
            e.noteOn.length = 0;
            e.noteOn.noteId = -1;
        }
        else
        {
            e.type = kNoteOffEvent;
            e.noteOff.channel = channel;
            e.noteOff.pitch = pitch;
            e.noteOff.velocity = velocity;
            e.noteOff.noteId = -1;
            e.noteOff.tuning = 0.0f;
        }
        KScopedLock hold(queueLock);
        if (queued < EventQueueCapacity)
            queue[queued++] = e;
    });
}

void KAudioPluginVST3Adapter::ReportLatency()
{
    KGuarded("KAudioPluginVST3Adapter::ReportLatency", [&] {
        if (activating || getComponentHandler() == nullptr)
            return;
        restartComponent(kLatencyChanged);
    });
}

bool KAudioPluginVST3Adapter::ChangeEditorSize(const KEditorSize& size)
{
    return KGuarded("KAudioPluginVST3Adapter::ChangeEditorSize", false, [&]() -> bool {
        // A request made while the host resizes us (from onSize, or our own request) is granted.
        if (resizing)
            return true;
        IPlugFrame* frame = GetPlugFrame();
        if (plugin == nullptr || plugin->editor == nullptr || frame == nullptr || currentView == nullptr)
            return false;
        resizing = true;
        struct Clear
        {
            std::atomic<bool>& flag;
            ~Clear() { flag = false; }
        } clear{resizing};
        ViewRect rect{0, 0, size.width, size.height};
        return frame->resizeView(currentView, &rect) == kResultOk;
    });
}

IPlugFrame* KAudioPluginVST3Adapter::GetPlugFrame() const
{
    return currentView != nullptr ? currentView->getFrame() : nullptr;
}

KSynchronizer* KAudioPluginVST3Adapter::GetWindowLock() const
{
    KAudioPluginEditorHost* host = plugin != nullptr ? plugin->GetEditorHost() : nullptr;
    return host != nullptr ? host->GetWindowLock() : nullptr;
}

// ================================================================ the view

// One registration with the host's run loop: a descriptor handler or the timer. The host holds a
// reference while it is registered; the view holds one and clears `owner` when it lets it go, so a
// call the host still makes afterwards reaches nothing.
class KAudioPluginVST3Adapter::KEditor::RunLoopClient : public Linux::IEventHandler, public Linux::ITimerHandler
{
public:
    explicit RunLoopClient(KEditor* view) : owner(view) {}

    tresult queryInterface(const TUID _iid, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        if (OfferInterface<Linux::IEventHandler>(_iid, static_cast<Linux::IEventHandler*>(this), obj) ||
            OfferInterface<Linux::ITimerHandler>(_iid, static_cast<Linux::ITimerHandler*>(this), obj) ||
            OfferInterface<FUnknown>(_iid, static_cast<Linux::IEventHandler*>(this), obj))
            return kResultOk;
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return refCount.add(); }
    uint32 release() override
    {
        const uint32 count = refCount.remove();
        if (count == 0)
            delete this;
        return count;
    }

    void onFDIsSet(Linux::FileDescriptor) override
    {
        if (owner != nullptr)
            owner->OnRunLoop(this, false);
    }
    void onTimer() override
    {
        if (owner != nullptr)
            owner->OnRunLoop(this, true);
    }

    KEditor* owner;

private:
    virtual ~RunLoopClient() = default;
    RefCount refCount;
};

void KAudioPluginVST3Adapter::KEditor::StartRunLoop()
{
    FinishRunLoopRemoval();
    if (runLoop || !open)
        return;
    KAudioPlugin* plugin = adapter->plugin;
    KAudioPluginEditorHost* host = plugin != nullptr ? plugin->GetEditorHost() : nullptr;
    if (host == nullptr)
        return;
    runLoop = getRunLoop();
    if (!runLoop)
        return;
    int fds[MaxRunLoopClients] = {};
    const int32_t count = std::clamp(host->GetEventDescriptors(fds, MaxRunLoopClients), 0, MaxRunLoopClients);
    for (int32_t i = 0; i < count; ++i)
    {
        auto* client = new RunLoopClient(this);
        if (runLoop->registerEventHandler(client, fds[i]) == kResultOk)
            fdClients[i] = client;
        else
            client->release();
    }
    auto* client = new RunLoopClient(this);
    if (runLoop->registerTimer(client, RunLoopTimerMs) == kResultOk)
        timerClient = client;
    else
        client->release();
}

void KAudioPluginVST3Adapter::KEditor::Unregister(RunLoopClient* client, bool timer)
{
    client->owner = nullptr;
    if (client == calling)
    {
        // Its own callback runs: it goes once the host calls the view again.
        leftOver = client;
        leftOverIsTimer = timer;
        return;
    }
    if (runLoop)
    {
        if (timer)
            runLoop->unregisterTimer(client);
        else
            runLoop->unregisterEventHandler(client);
    }
    client->release();
}

void KAudioPluginVST3Adapter::KEditor::StopRunLoop()
{
    for (RunLoopClient*& client : fdClients)
        if (client != nullptr)
            Unregister(std::exchange(client, nullptr), false);
    if (timerClient != nullptr)
        Unregister(std::exchange(timerClient, nullptr), true);
    if (leftOver == nullptr)
        runLoop.reset();
}

void KAudioPluginVST3Adapter::KEditor::FinishRunLoopRemoval()
{
    if (leftOver == nullptr || leftOver == calling)
        return;
    RunLoopClient* client = std::exchange(leftOver, nullptr);
    Unregister(client, leftOverIsTimer);
    if (fdClients[0] == nullptr && timerClient == nullptr)
        runLoop.reset();
}

void KAudioPluginVST3Adapter::KEditor::OnRunLoop(RunLoopClient* client, bool timer)
{
    // The host may let the view go from inside this call (it closes the editor from a modal loop's
    // round): the view lives until the call has returned.
    addRef();
    struct Release
    {
        KEditor* view;
        ~Release() { view->release(); }
    } held{this};
    KGuarded("KAudioPluginVST3Adapter::KEditor::OnRunLoop", [&] {
        RunLoopClient* const outer = std::exchange(calling, client);
        struct Leave
        {
            RunLoopClient*& calling;
            RunLoopClient* outer;
            ~Leave() { calling = outer; }
        } leave{calling, outer};
        FinishRunLoopRemoval();
        KAudioPlugin* plugin = adapter->plugin;
        if (plugin == nullptr || !open)
            return;
        // The editor's own update every 50 ms, as the idle calls of the other interface give it.
        if (timer && ++timerTicks >= 5)
        {
            timerTicks = 0;
            plugin->ProcessUpdate();
        }
        if (KAudioPluginEditorHost* host = plugin->GetEditorHost())
            host->PumpEvents();
    });
}

KAudioPluginVST3Adapter::KEditor::KEditor(KAudioPluginVST3Adapter* owner) : adapter(owner) { adapter->addRef(); }

KAudioPluginVST3Adapter::KEditor::~KEditor()
{
    KGuarded("KAudioPluginVST3Adapter::KEditor::~KEditor", [&] {
        // A host that releases an attached view gets the window closed all the same.
        if (open)
            Close();
        StopRunLoop();
        calling = nullptr;
        FinishRunLoopRemoval();
    });
    if (adapter->currentView == this)
        adapter->currentView = nullptr;
    plugFrame.reset();
    adapter->release();
}

tresult KAudioPluginVST3Adapter::KEditor::isPlatformTypeSupported(FIDString type)
{
    if (type == nullptr)
        return kResultFalse;
    if (std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0)
        return kResultTrue;
    // A host's parent in memory, when the window system can serve one.
    if (std::strcmp(type, KHeadlessPlatformType) == 0)
    {
        KAudioPlugin* plugin = adapter->plugin;
        KAudioPluginEditorHost* host = plugin != nullptr ? plugin->GetEditorHost() : nullptr;
        return host != nullptr && host->CanOpenHeadlessEditors() ? kResultTrue : kResultFalse;
    }
    return kResultFalse;
}

bool KAudioPluginVST3Adapter::KEditor::EnsureEditor()
{
    KAudioPlugin* plugin = adapter->plugin;
    if (plugin == nullptr)
        return false;
    if (plugin->editor == nullptr)
    {
        if (!plugin->CreateEditor())
            return false;
        plugin->PrepareEditorWindow();
    }
    else if (!plugin->editorReady)
    {
        plugin->PrepareEditorWindow();
    }
    return plugin->editor != nullptr;
}

tresult KAudioPluginVST3Adapter::KEditor::attached(void* parent, FIDString type)
{
    return KGuarded("KAudioPluginVST3Adapter::KEditor::attached", tresult(kResultFalse), [&]() -> tresult {
        if (isPlatformTypeSupported(type) != kResultTrue || parent == nullptr)
            return kResultFalse;
        KHeadlessParentRecord* headless = nullptr;
        if (std::strcmp(type, KHeadlessPlatformType) == 0 && (headless = KAsHeadlessParent(parent)) == nullptr)
            return kResultFalse;
        if (!EnsureEditor())
            return kResultFalse;
        KAudioPlugin* plugin = adapter->plugin;
        KAudioPluginEditorHost* host = plugin->GetEditorHost();
        // The size the host gave the view before the editor was made.
        if (hostSized)
        {
            hostSized = false;
            plugin->editor->SetSize(rect.getWidth(), rect.getHeight());
        }
        {
            KScopedLock hold(adapter->GetWindowLock());
            bool attachedNow = false;
            if (headless != nullptr)
            {
                attachedNow = host != nullptr && host->AttachHeadlessParent(plugin->editor->GetWindow(), headless);
            }
            else
            {
                plugin->editor->SetHostParent(parent);
                // A window id the display does not know (a destroyed window) is refused.
                attachedNow = host == nullptr || host->IsAttached(plugin->editor->GetWindow());
            }
            if (!attachedNow)
            {
                plugin->editor->SetHostParent(nullptr);
                return kResultFalse;
            }
        }
        systemWindow = parent;
        plugin->SetEditorOpen(true);
        {
            KScopedLock hold(adapter->GetWindowLock());
            plugin->editor->OpenWindow();
        }
        open = true;
        StartRunLoop();
        return kResultOk;
    });
}

void KAudioPluginVST3Adapter::KEditor::Close()
{
    open = false;
    systemWindow = nullptr;
    StopRunLoop();
    KAudioPlugin* plugin = adapter->plugin;
    if (plugin == nullptr)
        return;
    // No gesture outlives the editor that started it.
    plugin->EndAllEdits();
    if (plugin->editor == nullptr || !plugin->editorReady)
        return;
    plugin->SetEditorOpen(false);
    KScopedLock hold(adapter->GetWindowLock());
    plugin->editor->CloseWindow();
    plugin->editor->SetHostParent(nullptr);
}

tresult KAudioPluginVST3Adapter::KEditor::removed()
{
    return KGuarded("KAudioPluginVST3Adapter::KEditor::removed", tresult(kResultFalse), [&]() -> tresult {
        const bool wasOpen = open;
        Close();
        return wasOpen ? kResultOk : kResultFalse;
    });
}

tresult KAudioPluginVST3Adapter::KEditor::onWheel(float) { return kResultFalse; }

tresult KAudioPluginVST3Adapter::KEditor::onFocus(TBool) { return kResultFalse; }

namespace
{
// A key the host forwards: translated as for VST 2.4 (the virtual codes are numbered alike) and
// handed to the editor's root window; true when a control used it.
bool DeliverHostKey(KAudioPlugin* plugin, bool down, char16_t key, int16_t keyCode, int16_t modifiers)
{
    // A closed editor keeps its window, hidden: a key for it belongs to the host.
    if (plugin == nullptr || plugin->editor == nullptr || !plugin->editorReady || !plugin->editorOpen)
        return false;
    KAudioPluginEditorHost* host = plugin->GetEditorHost();
    void* window = plugin->editor->GetWindow();
    if (host == nullptr || window == nullptr)
        return false;
    const KAudioPluginVSTAdapter::KeyTranslation translated =
        KAudioPluginVSTAdapter::TranslateVSTKey(down, keyCode, key, (modifiers & kShiftKey) != 0);
    bool used = false;
    if (translated.character != 0)
        used = host->DeliverKeyEvent(window, 15, translated.character) || used;
    if (translated.keyCode != 0)
        used = host->DeliverKeyEvent(window, down ? 13 : 14, translated.keyCode) || used;
    return used;
}
}  // namespace

tresult KAudioPluginVST3Adapter::KEditor::onKeyDown(char16_t key, int16_t keyCode, int16_t modifiers)
{
    return KGuarded("KAudioPluginVST3Adapter::KEditor::onKeyDown", tresult(kResultFalse), [&]() -> tresult {
        return DeliverHostKey(adapter->plugin, true, key, keyCode, modifiers) ? kResultOk : kResultFalse;
    });
}

tresult KAudioPluginVST3Adapter::KEditor::onKeyUp(char16_t key, int16_t keyCode, int16_t modifiers)
{
    return KGuarded("KAudioPluginVST3Adapter::KEditor::onKeyUp", tresult(kResultFalse), [&]() -> tresult {
        return DeliverHostKey(adapter->plugin, false, key, keyCode, modifiers) ? kResultOk : kResultFalse;
    });
}

tresult KAudioPluginVST3Adapter::KEditor::getSize(ViewRect* size)
{
    return KGuarded("KAudioPluginVST3Adapter::KEditor::KEditor", tresult(kResultFalse), [&]() -> tresult {
        if (size == nullptr)
            return kInvalidArgument;
        KAudioPlugin* plugin = adapter->plugin;
        if (plugin == nullptr)
            return kResultFalse;
        // Hosts ask before every attached (and at scans, through views they never attach): the size
        // the editor opens at is told without making it; attached makes it.
        KEditorSize editorSize;
        if (plugin->editor == nullptr)
        {
            if (!plugin->StartWindowSystem())
                return kResultFalse;
            editorSize = plugin->GetOpeningEditorSize();
            if (hostSized)
                editorSize = KEditorSize{rect.getWidth(), rect.getHeight()};
        }
        if (editorSize.width <= 0 || editorSize.height <= 0)
        {
            if (!EnsureEditor())
                return kResultFalse;
            KScopedLock hold(adapter->GetWindowLock());
            if (plugin->editor->GetWidth() < 4)
                plugin->editor->RelayoutWindow();
            // Never below the editor's minimal size: hosts size their window from this.
            editorSize = plugin->GetHostEditorSize();
        }
        if (editorSize.width <= 4 || editorSize.height <= 4)
            return kResultFalse;
        *size = ViewRect{0, 0, editorSize.width, editorSize.height};
        rect = *size;
        return kResultOk;
    });
}

tresult KAudioPluginVST3Adapter::KEditor::onSize(ViewRect* newSize)
{
    return KGuarded("KAudioPluginVST3Adapter::KEditor::KEditor", tresult(kResultFalse), [&]() -> tresult {
        if (newSize == nullptr)
            return kInvalidArgument;
        KAudioPlugin* plugin = adapter->plugin;
        if (plugin == nullptr)
            return kResultFalse;
        // A host offering less than the minimal size gets the minimal size (checkSizeConstraint
        // told it so).
        const KEditorSize minimal = plugin->GetMinimalEditorSize();
        const int32_t width = std::max(newSize->getWidth(), minimal.width);
        const int32_t height = std::max(newSize->getHeight(), minimal.height);
        // Before attached the editor is not made yet: it opens at this size.
        if (plugin->editor == nullptr && !open)
        {
            rect = ViewRect{newSize->left, newSize->top, newSize->left + width, newSize->top + height};
            hostSized = true;
            return kResultOk;
        }
        if (plugin->editor == nullptr || !plugin->editorReady)
            return kResultFalse;
        rect = ViewRect{newSize->left, newSize->top, newSize->left + width, newSize->top + height};
        // The editor's own size notice must not ask the host again for what it is granting.
        const bool outer = !adapter->resizing.exchange(true);
        struct Clear
        {
            std::atomic<bool>& flag;
            bool outer;
            ~Clear()
            {
                if (outer)
                    flag = false;
            }
        } clear{adapter->resizing, outer};
        plugin->editor->SetSize(width, height);
        plugin->editor->Invalidate();
        return kResultOk;
    });
}

tresult KAudioPluginVST3Adapter::KEditor::setFrame(IPlugFrame* frame)
{
    return KGuarded("KAudioPluginVST3Adapter::KEditor::setFrame", tresult(kResultFalse), [&]() -> tresult {
        FinishRunLoopRemoval();
        // The registrations belong to the old frame's run loop.
        if (plugFrame.get() != frame)
            StopRunLoop();
        plugFrame = IPtr<IPlugFrame>(frame);
        // A frame given after attached brings the run loop now.
        if (open)
            StartRunLoop();
        return kResultOk;
    });
}

tresult KAudioPluginVST3Adapter::KEditor::canResize() { return kResultOk; }

tresult KAudioPluginVST3Adapter::KEditor::checkSizeConstraint(ViewRect* r)
{
    return KGuarded("KAudioPluginVST3Adapter::KEditor::checkSizeConstraint", tresult(kResultFalse), [&]() -> tresult {
        if (r == nullptr)
            return kInvalidArgument;
        KAudioPlugin* plugin = adapter->plugin;
        if (plugin == nullptr)
            return kResultFalse;
        // Widened to the minimal size even before the editor is made: a host must never size
        // the view below it.
        const KEditorSize minimal = plugin->GetMinimalEditorSize();
        r->right = std::max(r->right, r->left + minimal.width);
        r->bottom = std::max(r->bottom, r->top + minimal.height);
        // Before attached the editor is not made yet; the size holds for it when it is.
        if (plugin->editor == nullptr)
            return plugin->CanOpenEditor() ? kResultOk : kResultFalse;
        return plugin->editorReady ? kResultOk : kResultFalse;
    });
}
