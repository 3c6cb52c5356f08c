#include "plugin/vst2/KAudioPluginVSTAdapter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <system_error>

#include "core/KEventProcessor.h"
#include "core/KException.h"
#include "io/KMemoryStream.h"
#include "io/KModule.h"
#include "platform/os/KOSThread.h"
#include "platform/vst3/KVST3Abi.h"
#include "plugin/KHeadlessParent.h"

using namespace KVst2;

namespace
{

// Marks every thread the host has processed on. Hosts call setParameter from their user
// interface and from their audio threads alike; only the latter must never wait. A system key
// rather than a C++ thread_local: in a library the host loads at run time, the first touch of a
// thread_local on a new thread makes the C library allocate that thread's block of them, and the
// first block on a new audio thread must not allocate. Made once, before any block (the adapter's
// constructor asks for it); null when the system has no key left, and every thread then waits as
// a user-interface thread does.
KOS::ThreadLocalSlot* ProcessingThreads()
{
    static KOS::ThreadLocalSlot* const slot = []() -> KOS::ThreadLocalSlot* {
        try
        {
            static KOS::ThreadLocalSlot made;
            return &made;
        }
        catch (const std::system_error&)
        {
            return nullptr;
        }
    }();
    return slot;
}

bool IsProcessingThread()
{
    KOS::ThreadLocalSlot* slot = ProcessingThreads();
    return slot != nullptr && slot->Get() != nullptr;
}

void MarkProcessingThread()
{
    KOS::ThreadLocalSlot* slot = ProcessingThreads();
    if (slot != nullptr && slot->Get() == nullptr)
        slot->Set(slot);  // any non-null value; nothing to free when the thread ends
}

// Copies at most `limit` bytes of the text's UTF-8 form and a terminator, never cutting a
// character in two.
void CopyHostText(char* destination, const KString& text, size_t limit)
{
    const std::string bytes = text.ToUTF8();
    size_t n = std::min(bytes.size(), limit);
    if (n < bytes.size())
        while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(destination, bytes.data(), n);
    destination[n] = 0;
}

bool Equals(const char* text, const char* what) { return std::strcmp(text, what) == 0; }

// The window system's exclusive lock, when it has one.
KSynchronizer* WindowLock(KAudioPlugin& plugin)
{
    KAudioPluginEditorHost* host = plugin.GetEditorHost();
    return host != nullptr ? host->GetWindowLock() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- construction

KAudioPluginVSTAdapter::KAudioPluginVSTAdapter(audioMasterCallback hostCallback, KAudioPlugin* plugin)
    : AudioEffectX(hostCallback, 0, plugin != nullptr ? plugin->GetParameterCount() : 0), plugin_(plugin)
{
    if (plugin_ == nullptr)
        KRaise(KString("Error creating Vst plugin object."));
    chunk_ = KByteBufferRef::Create();
    ProcessingThreads();

    plugin_->hostInterfaceName = KString("VST");
    KAddModuleInstance(KModuleRoadVST2);
    plugin_->hostAdapter = this;
    try
    {
        Configure(hostCallback);
    }
    catch (...)
    {
        // Not made: the plug-in stays the caller's and the instance is not counted.
        plugin_->hostAdapter = nullptr;
        plugin_ = nullptr;
        KRemoveModuleInstance(KModuleRoadVST2);
        throw;
    }
}

void KAudioPluginVSTAdapter::Configure(audioMasterCallback hostCallback)
{
    if (hostCallback != nullptr)
    {
        int32_t inputs = plugin_->inputChannelNames.Count();
        int32_t outputs = plugin_->outputChannelNames.Count();
        const int32_t perGroup = std::max(plugin_->channelsPerGroup, 1);

        const int32_t version = getMasterVersion();  // 0 already reads as 1
        if (version < 2300 && inputs > 0)
        {
            // Older hosts see stereo pairs.
            inputs = std::min(inputs / perGroup * 2, KAudioPlugin::MaxChannels);
            KList<KString>* lists[2] = {&plugin_->inputChannelNames, &plugin_->outputChannelNames};
            for (KList<KString>* list : lists)
            {
                while (list->Count() > inputs)
                    list->RemoveAt(list->Count() - 1);
                while (list->Count() < inputs)
                    list->Add(KString::FromUTF8((list == lists[0] ? "Input " : "Output ") +
                                                std::to_string(list->Count() + 1)));
            }
            plugin_->channelsPerGroup = 2;
            outputs = std::min(outputs, 2);
        }
        if (version < 100 && inputs < 2)
            inputs = 2;

        canProcessReplacing(true);
        programsAreChunks(true);
        setNumInputs(inputs);
        setNumOutputs(outputs);
        setUniqueID(UniqueID);
        isSynth(plugin_->receivesMIDI && inputs == 0);

        // The host has no record yet: set the delay without announcing a change, and count it as
        // told so that the set-up below announces nothing either.
        const int32_t latency = plugin_->GetLatency();
        setInitialDelay(latency);
        plugin_->reportedLatency = latency;
        resume();
    }

    setEditor(new KEditor(this));
    UpdateEditorFlag();
    plugin_->InitProcessing();
    sendingAutomation_.store(false, std::memory_order_relaxed);
}

KAudioPluginVSTAdapter::~KAudioPluginVSTAdapter()
{
    KGuarded("KAudioPluginVSTAdapter::~KAudioPluginVSTAdapter", [&] {
        if (plugin_ != nullptr)
        {
            plugin_->hostAdapter = nullptr;
            KAudioPlugin* doomed = plugin_;
            plugin_ = nullptr;
            delete doomed;
        }
    });
    KGuarded("KAudioPluginVSTAdapter::~KAudioPluginVSTAdapter", [&] { KRemoveModuleInstance(KModuleRoadVST2); });
    chunk_.Release();
}

// ---------------------------------------------------------------- parameters

void KAudioPluginVSTAdapter::setParameter(VstInt32 index, float value)
{
    KGuarded("KAudioPluginVSTAdapter::setParameter", [&] {
        // The host's echo of a value we are reporting ourselves.
        if (sendingAutomation_.load(std::memory_order_acquire))
            return;
        // The block reads the values under the plug-in's locks, so a value is set under them too,
        // in their order. An audio thread never waits for a state load: its value is held back
        // for the next call that gets the lock.
        if (IsProcessingThread())
        {
            if (!plugin_->settingsLock.try_lock())
            {
                HoldChange(index, value);
                return;
            }
            KScopedLock settings(plugin_->settingsLock, KScopedLock::Adopt);
            KScopedLock processing(plugin_->processingLock);
            if (HandOnHeldInput())
                RequestEditorUpdate();
            plugin_->SetParameter(index, static_cast<double>(value), false);
            return;
        }
        KScopedLock settings(plugin_->settingsLock);
        {
            KScopedLock processing(plugin_->processingLock);
            plugin_->SetParameter(index, static_cast<double>(value), false);
        }
        ForgetHeldChange(index);
    });
}

float KAudioPluginVSTAdapter::getParameter(VstInt32 index)
{
    return KGuarded("KAudioPluginVSTAdapter::getParameter", 0.0f,
                    [&] { return static_cast<float>(plugin_->GetParameter(index)); });
}

// The names and labels walk the plug-in's parameter list, which a rebuild of its parameter set
// replaces under the plug-in's locks: they are read under the processing lock, as the values are.
void KAudioPluginVSTAdapter::getParameterName(VstInt32 index, char* text)
{
    KGuarded("KAudioPluginVSTAdapter::getParameterName", [&] {
        KScopedLock processing(plugin_->processingLock);
        CopyHostText(text, plugin_->GetParameterID(index), paramTextBound);
    });
}

void KAudioPluginVSTAdapter::getParameterDisplay(VstInt32 index, char* text)
{
    KGuarded("KAudioPluginVSTAdapter::getParameterDisplay",
             [&] { CopyHostText(text, plugin_->GetParameterValueName(index), paramTextBound); });
}

void KAudioPluginVSTAdapter::getParameterLabel(VstInt32 index, char* text)
{
    KGuarded("KAudioPluginVSTAdapter::getParameterLabel", [&] {
        KScopedLock processing(plugin_->processingLock);
        CopyHostText(text, plugin_->GetParameterUnitsName(index), paramTextBound);
    });
}

// ---------------------------------------------------------------- names

bool KAudioPluginVSTAdapter::getEffectName(char* name)
{
    return KGuarded("KAudioPluginVSTAdapter::getEffectName", false, [&] {
        CopyHostText(name, plugin_->productName, kVstMaxEffectNameLen);
        return true;
    });
}

bool KAudioPluginVSTAdapter::getProductString(char* text)
{
    return KGuarded("KAudioPluginVSTAdapter::getProductString", false, [&] {
        CopyHostText(text, plugin_->productName, kVstMaxProductStrLen);
        return true;
    });
}

bool KAudioPluginVSTAdapter::getVendorString(char* text)
{
    return KGuarded("KAudioPluginVSTAdapter::getVendorString", false, [&] {
        CopyHostText(text, plugin_->makerName, kVstMaxVendorStrLen);
        return true;
    });
}

bool KAudioPluginVSTAdapter::getVst3ClassId(unsigned char classId[16])
{
    constexpr KVst3::FUID id = KVst3::MakeVst2SuccessorClassId(UniqueID, "KOrvanta", false);
    std::memcpy(classId, id.bytes, 16);
    return true;
}

KVst2::VstInt32 KAudioPluginVSTAdapter::getGetTailSize()
{
    return KGuarded("KAudioPluginVSTAdapter::getGetTailSize", VstInt32(0), [&]() -> VstInt32 {
        int64_t tail = plugin_->GetTailLength();
        if (tail < 0)
            return 0;
        // Counted at the oversampled rate; the resampler rings on for 16384 samples.
        const int32_t factor = plugin_->oversamplingFactor;
        if (factor > 1)
            tail = tail / factor + 16384;
        if (tail > INT32_MAX)
            return 0;
        return tail > 0 ? static_cast<VstInt32>(tail) : 1;
    });
}

// ---------------------------------------------------------------- rate and resume

void KAudioPluginVSTAdapter::setSampleRate(float rate)
{
    KGuarded("KAudioPluginVSTAdapter::setSampleRate", [&] {
        AudioEffectX::setSampleRate(rate);
        if (rate > 100.0f)
        {
            {
                KScopedLock processing(plugin_->processingLock);
                plugin_->hostSampleRate = rate;
            }
            plugin_->InitProcessing();
        }
    });
}

void KAudioPluginVSTAdapter::setBlockSize(VstInt32 size)
{
    KGuarded("KAudioPluginVSTAdapter::setBlockSize", [&] {
        AudioEffectX::setBlockSize(size);
        if (size > 0)
            plugin_->SetMaximumBlockSize(size);
    });
}

void KAudioPluginVSTAdapter::suspend()
{
    KGuarded("KAudioPluginVSTAdapter::suspend", [&] {
        KScopedLock hold(heldLock_);
        held_.ForgetEvents();
        holding_.store(!held_.IsEmpty(), std::memory_order_release);
    });
}

void KAudioPluginVSTAdapter::resume()
{
    KGuarded("KAudioPluginVSTAdapter::resume", [&] {
        char query[] = "receiveVstMidiEvent";
        if ((cEffect.flags & effFlagsIsSynth) != 0 || canDo(query) == kVstCanDoYes)
            wantEvents(1);
        plugin_->InitProcessing();
    });
}

// ---------------------------------------------------------------- events

void KAudioPluginVSTAdapter::UpdateTransport(const VstTimeInfo& info)
{
    KAudioPlugin& p = *plugin_;
    p.songPosition = info.ppqPos;
    p.tempo = info.tempo;
    p.timeSignatureNumerator = info.timeSigNumerator;
    p.timeSignatureDenominator = info.timeSigDenominator;
    // The bar start rounded (half up) to the grid of the signature's beat.
    const int32_t d = std::max(info.timeSigDenominator / 4, 1);
    const double scaled = d * info.barStartPos;
    double n = std::floor(scaled);
    if (scaled - n >= 0.5)
        n += 1.0;
    p.barStartPosition = n / d;
}

KVst2::VstInt32 KAudioPluginVSTAdapter::processEvents(VstEvents* events)
{
    return KGuarded("KAudioPluginVSTAdapter::processEvents", 1, [&] {
        if (events == nullptr || events->numEvents <= 0)
            return 1;
        // The events read the MIDI tables and the processing state, which a state load and the
        // MIDI settings window write under the settings lock: it is never waited for, and what
        // finds it taken is held back for the next call that gets it.
        if (!plugin_->settingsLock.try_lock())
        {
            HoldEvents(*events);
            return 1;
        }
        KScopedLock settings(plugin_->settingsLock, KScopedLock::Adopt);
        KScopedLock processing(plugin_->processingLock);
        if (const VstTimeInfo* info = getTimeInfo(EventTimeFilter))
            UpdateTransport(*info);
        HandOnHeldInput();
        for (VstInt32 i = 0; i < events->numEvents; ++i)
        {
            const VstEvent* event = events->events[i];
            if (event == nullptr || event->type != kVstMidiType)
                continue;
            const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
            uint8_t bytes[4];
            std::memcpy(bytes, midi->midiData, 4);
            plugin_->ProcessMIDIEvent(midi->deltaFrames, bytes, 4);
        }
        RequestEditorUpdate();
        return 1;
    });
}

void KAudioPluginVSTAdapter::RequestEditorUpdate()
{
    if (plugin_->IsWindowSystemAvailable())
        if (KAudioPluginEditorHost* host = plugin_->GetEditorHost())
            host->RequestUpdate();
}

// ---------------------------------------------------------------- held back for a later call

void KAudioPluginVSTAdapter::HoldChange(VstInt32 index, float value)
{
    if (index < 0 || index >= cEffect.numParams || !heldLock_.try_lock())
        return;
    KScopedLock hold(heldLock_, KScopedLock::Adopt);
    held_.KeepChange(static_cast<uint32_t>(index), static_cast<double>(value));
    holding_.store(true, std::memory_order_release);
}

void KAudioPluginVSTAdapter::HoldEvents(const VstEvents& events)
{
    if (!heldLock_.try_lock())
        return;
    KScopedLock hold(heldLock_, KScopedLock::Adopt);
    for (VstInt32 i = 0; i < events.numEvents; ++i)
    {
        const VstEvent* event = events.events[i];
        if (event == nullptr || event->type != kVstMidiType)
            continue;
        // Handed on at the start of the block that takes it: its own offset belongs to this one.
        HeldMIDI bytes;
        std::memcpy(bytes.data(), reinterpret_cast<const VstMidiEvent*>(event)->midiData, bytes.size());
        if (!held_.KeepEvent(bytes))
            break;
    }
    holding_.store(!held_.IsEmpty(), std::memory_order_release);
}

bool KAudioPluginVSTAdapter::HandOnHeldInput()
{
    // A call from inside the hand-on (the plug-in's work reaching the host) hands on nothing.
    if (handingOn_ || !holding_.load(std::memory_order_acquire))
        return false;
    {
        // The plug-in's work runs outside the store's lock: what is held is taken out first.
        if (!heldLock_.try_lock())
            return false;  // another thread holding back now: what it holds goes with a later call
        KScopedLock hold(heldLock_, KScopedLock::Adopt);
        held_.Swap(handing_);
        holding_.store(false, std::memory_order_release);
    }
    handingOn_ = true;
    // Also when the plug-in raises: what was taken out is handed on once at most.
    struct Done
    {
        KAudioPluginVSTAdapter& self;
        ~Done()
        {
            self.handing_.Clear();
            self.handingOn_ = false;
        }
    } done{*this};
    bool events = false;
    handing_.HandOn(
        [this](uint32_t index, double value) { plugin_->SetParameter(static_cast<int32_t>(index), value, false); },
        [&](const HeldMIDI& bytes, const uint8_t*, size_t) {
            plugin_->ProcessMIDIEvent(0, bytes.data(), static_cast<int32_t>(bytes.size()));
            events = true;
        });
    return events;
}

void KAudioPluginVSTAdapter::ForgetHeldChange(VstInt32 index)
{
    if (!holding_.load(std::memory_order_acquire))
        return;
    KScopedLock hold(heldLock_);
    held_.ForgetChange(static_cast<uint32_t>(index));
    holding_.store(!held_.IsEmpty(), std::memory_order_release);
}

int32_t KAudioPluginVSTAdapter::GetHeldEventCount()
{
    KScopedLock hold(heldLock_);
    return held_.GetEventCount();
}

int32_t KAudioPluginVSTAdapter::GetHeldChangeCount()
{
    KScopedLock hold(heldLock_);
    return static_cast<int32_t>(held_.GetChanges().size());
}

// ---------------------------------------------------------------- processing

void KAudioPluginVSTAdapter::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    KGuarded("KAudioPluginVSTAdapter::processReplacing",
             [&] { PerformProcessing(inputs, outputs, sampleFrames, true); });
}

void KAudioPluginVSTAdapter::process(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    KGuarded("KAudioPluginVSTAdapter::process", [&] { PerformProcessing(inputs, outputs, sampleFrames, false); });
}

void KAudioPluginVSTAdapter::PrepareProcessing()
{
    KAudioPlugin& p = *plugin_;
    if (!p.transportWanted)
        return;
    const VstTimeInfo* info = getTimeInfo(BlockTimeFilter);
    if (info == nullptr)
        return;
    UpdateTransport(*info);
    if (info->cycleEndPos - 1e-20 > info->cycleStartPos)
    {
        p.cycleStart = info->cycleStartPos;
        p.cycleEnd = info->cycleEndPos;
    }
    else
    {
        p.cycleStart = -1.0;
        p.cycleEnd = -1.0;
    }
    const bool wasPlaying = p.transportPlaying;
    // The jump flag speaks of this block only.
    p.transportPositionJump = false;
    if ((info->flags & kVstTransportPlaying) != 0)
    {
        if (std::fabs(p.songPosition - lastPlayingPosition_) > 2.0)
            p.transportPositionJump = true;
        else
            p.transportPlaying = true;
        lastPlayingPosition_ = p.songPosition;
    }
    else
    {
        p.transportPlaying = false;
    }
    p.transportPlayStateChanged = p.transportPlaying != wasPlaying;
}

int32_t KAudioPluginVSTAdapter::HostPointerCount(bool inputs) const
{
    const VstInt32 n = inputs ? cEffect.numInputs : cEffect.numOutputs;
    return std::clamp<int32_t>(n, 0, KAudioPlugin::MaxChannels);
}

void KAudioPluginVSTAdapter::PerformProcessing(float** inputs, float** outputs, int32_t frames, bool replacing)
{
    if (frames <= 0 || outputs == nullptr)
        return;
    MarkProcessingThread();
    KEventProcessor::MarkRealtimeThread();  // its posts to the editor never allocate
    PrepareProcessing();

    KAudioPlugin& p = *plugin_;
    const int32_t stride = KAudioPlugin::GroupStride;
    const int32_t perGroup = std::clamp(p.channelsPerGroup, 1, stride);
    const bool direct = perGroup == stride || (p.GetInputGroupCount() == 1 && p.GetOutputGroupCount() == 1);

    // The block processing fills missing channels into the tables it is given, so it always gets
    // tables of our own: the host's arrays are only read, and never beyond the counts it was told.
    auto regroup = [&](float** host, float** table, bool isInput) {
        std::fill(table, table + KAudioPlugin::MaxChannels, nullptr);
        const int32_t available = host != nullptr ? HostPointerCount(isInput) : 0;
        if (direct)
        {
            for (int32_t i = 0; i < available; ++i)
                table[i] = host[i];
            return;
        }
        const int32_t groups =
            std::min(isInput ? p.GetInputGroupCount() : p.GetOutputGroupCount(), KAudioPlugin::MaxChannels / stride);
        int32_t next = 0;  // the host's next channel
        for (int32_t g = 0; g < groups && next < available; ++g)
        {
            float** group = table + stride * g;
            const int32_t count = std::min(perGroup, available - next);
            if (host[next] != nullptr)
            {
                for (int32_t c = 0; c < count; ++c)
                    group[c] = host[next + c];
                for (int32_t c = count; c < stride; ++c)
                    group[c] = group[count - 1];
            }
            next += perGroup;
        }
    };
    regroup(inputs, inputTable_, true);
    regroup(outputs, outputTable_, false);
    if (outputTable_[0] == nullptr)
        return;
    // What earlier calls held back goes first; a block that finds the lock taken plays silence
    // and holds it on.
    if (holding_.load(std::memory_order_acquire) && p.settingsLock.try_lock())
    {
        KScopedLock settings(p.settingsLock, KScopedLock::Adopt);
        KScopedLock processing(p.processingLock);
        if (HandOnHeldInput())
            RequestEditorUpdate();
    }
    p.ProcessHostBlock(inputs != nullptr ? inputTable_ : nullptr, outputTable_, frames, replacing);
    SendQueuedEvents();
}

void KAudioPluginVSTAdapter::SendQueuedEvents()
{
    int32_t count = 0;
    {
        KScopedLock hold(queueLock_);
        count = queuedCount_;
        std::copy(queued_, queued_ + count, sending_);
        queuedCount_ = 0;
    }
    if (count == 0)
        return;
    sendBlock_.numEvents = count;
    sendBlock_.reserved = 0;
    for (int32_t i = 0; i < count; ++i)
        sendBlock_.events[i] = reinterpret_cast<VstEvent*>(&sending_[i]);
    sendVstEventsToHost(sendBlock_.get());
}

int32_t KAudioPluginVSTAdapter::GetQueuedEventCount()
{
    KScopedLock hold(queueLock_);
    return queuedCount_;
}

// ---------------------------------------------------------------- state

KVst2::VstInt32 KAudioPluginVSTAdapter::getChunk(void** data, bool)
{
    return KGuarded("KAudioPluginVSTAdapter::getChunk", VstInt32(0), [&] {
        KMemoryStream stream;
        plugin_->SaveState(stream);
        stream.Compact();
        KByteBufferRef bytes = stream.GetBuffer();
        // The previous chunk goes only now: the host may have read it until this call.
        chunk_.Assign(bytes);
        *data = chunk_.Data();
        return static_cast<VstInt32>(chunk_.Size());
    });
}

KVst2::VstInt32 KAudioPluginVSTAdapter::setChunk(void* data, VstInt32 byteSize, bool)
{
    return KGuarded("KAudioPluginVSTAdapter::setChunk", VstInt32(0), [&] {
        if (data == nullptr || byteSize <= 0)
            return VstInt32(0);
        KMemoryStream stream;
        stream.Write(data, byteSize);
        stream.Seek(0, KStream::FromStart);
        // A state that cannot be read is refused and the current one kept.
        return plugin_->LoadState(stream) ? VstInt32(1) : VstInt32(0);
    });
}

// ---------------------------------------------------------------- capabilities and channels

KVst2::VstInt32 KAudioPluginVSTAdapter::canDo(char* text)
{
    return KGuarded("KAudioPluginVSTAdapter::canDo", VstInt32(kVstCanDoUnknown), [&]() -> VstInt32 {
        if (text == nullptr)
            return kVstCanDoUnknown;
        for (const char* query : {"receiveVstEvents", "receiveVstEvent", "receiveVstMidiEvents", "receiveVstMidiEvent"})
            if (Equals(text, query))
                return plugin_->receivesMIDI ? kVstCanDoYes : kVstCanDoNo;
        for (const char* query : {"sendVstEvents", "sendVstEvent", "sendVstMidiEvents", "sendVstMidiEvent"})
            if (Equals(text, query))
                return plugin_->sendsMIDI ? kVstCanDoYes : kVstCanDoNo;
        for (const char* query : {"plugAsChannelInsert", "canMono", "plugAsSend", "receiveVstTimeInfo"})
            if (Equals(text, query))
                return kVstCanDoYes;
        if (Equals(text, "bypass"))
            return kVstCanDoNo;
        return kVstCanDoUnknown;
    });
}

namespace
{
bool FillPin(KAudioPlugin& plugin, const KList<KString>& names, VstInt32 index, VstPinProperties* pin)
{
    if (pin == nullptr || index < 0 || index >= names.Count())
        return false;
    CopyHostText(pin->label, names[index], kVstMaxLabelLen - 1);
    switch (plugin.channelsPerGroup)
    {
    case 1:
        pin->flags = kVstPinIsActive;
        pin->arrangementType = kSpeakerArrMono;
        break;
    case 2:
        pin->flags = kVstPinIsActive | kVstPinIsStereo;
        pin->arrangementType = kSpeakerArrStereo;
        break;
    default:
        pin->flags = kVstPinIsActive | kVstPinUseSpeaker;
        pin->arrangementType = kSpeakerArr80Music;
        break;
    }
    return true;
}
}  // namespace

bool KAudioPluginVSTAdapter::getInputProperties(VstInt32 index, VstPinProperties* properties)
{
    return KGuarded("KAudioPluginVSTAdapter::getInputProperties", false,
                    [&] { return FillPin(*plugin_, plugin_->inputChannelNames, index, properties); });
}

bool KAudioPluginVSTAdapter::getOutputProperties(VstInt32 index, VstPinProperties* properties)
{
    return KGuarded("KAudioPluginVSTAdapter::getOutputProperties", false,
                    [&] { return FillPin(*plugin_, plugin_->outputChannelNames, index, properties); });
}

bool KAudioPluginVSTAdapter::setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output)
{
    return KGuarded("KAudioPluginVSTAdapter::setSpeakerArrangement", false, [&] {
        KAudioPlugin& p = *plugin_;
        const int32_t inputs = p.inputChannelNames.Count();
        const int32_t outputs = p.outputChannelNames.Count();
        if (input != nullptr && (input->numChannels < 0 || input->numChannels > inputs))
            return false;
        if (output != nullptr && (output->numChannels < 0 || output->numChannels > outputs))
            return false;
        const int32_t g = std::max(p.channelsPerGroup, 1);
        int32_t inputWidth = 0;
        if (inputs >= g)
            inputWidth = input != nullptr ? std::min<int32_t>(input->numChannels, g) : -1;
        const int32_t outputWidth = output != nullptr ? std::max(std::min<int32_t>(output->numChannels, g), 1) : 1;
        p.SetChannelLayout(inputWidth, outputWidth);
        return true;
    });
}

bool KAudioPluginVSTAdapter::getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output)
{
    if (input != nullptr)
        *input = nullptr;
    if (output != nullptr)
        *output = nullptr;
    return false;
}

// ---------------------------------------------------------------- the host adapter

void KAudioPluginVSTAdapter::SendAutomation(int32_t index, double value)
{
    KGuarded("KAudioPluginVSTAdapter::SendAutomation", [&] {
        if (index < 0 || index >= plugin_->GetParameterCount())
            return;
        sendingAutomation_.store(true, std::memory_order_release);
        struct Clear
        {
            std::atomic<bool>& flag;
            ~Clear() { flag.store(false, std::memory_order_release); }
        } clear{sendingAutomation_};
        setParameterAutomated(index, static_cast<float>(value));
    });
}

void KAudioPluginVSTAdapter::BeginEdit(int32_t index)
{
    KGuarded("KAudioPluginVSTAdapter::BeginEdit", [&] {
        if (index >= 0 && index < plugin_->GetParameterCount())
            beginEdit(index);
    });
}

void KAudioPluginVSTAdapter::EndEdit(int32_t index)
{
    KGuarded("KAudioPluginVSTAdapter::EndEdit", [&] {
        if (index >= 0 && index < plugin_->GetParameterCount())
            endEdit(index);
    });
}

void KAudioPluginVSTAdapter::SendBypassAutomation(bool) {}

void KAudioPluginVSTAdapter::GenerateMIDIEvent(int32_t deltaFrames, const uint8_t bytes[4])
{
    KGuarded("KAudioPluginVSTAdapter::GenerateMIDIEvent", [&] {
        if (bytes == nullptr)
            return;
        KScopedLock hold(queueLock_);
        if (queuedCount_ >= MaxQueuedEvents)
            return;
        VstMidiEvent& event = queued_[queuedCount_++];
        event = VstMidiEvent{};
        event.type = kVstMidiType;
        event.byteSize = sizeof(VstMidiEvent);
        event.deltaFrames = deltaFrames;
        std::memcpy(event.midiData, bytes, 4);
    });
}

void KAudioPluginVSTAdapter::ReportLatency()
{
    KGuarded("KAudioPluginVSTAdapter::ReportLatency", [&] {
        setInitialDelay(plugin_->GetLatency());
        ioChanged();
    });
}

bool KAudioPluginVSTAdapter::ChangeEditorSize(const KEditorSize& size)
{
    return KGuarded("KAudioPluginVSTAdapter::ChangeEditorSize", false, [&] {
        KAudioPlugin::KEditor* editorControl = plugin_->editor;
        if (editorControl == nullptr || !plugin_->editorOpen)
            return false;
        if (sizeWindow(size.width, size.height))
            return true;
        // The host's own windows are not ours to resize: only our window follows.
        KAudioPluginEditorHost* host = plugin_->GetEditorHost();
        void* window = editorControl->GetWindow();
        if (host == nullptr || window == nullptr)
            return false;
        host->ResizeWindow(window, size.width, size.height);
        return true;
    });
}

// ---------------------------------------------------------------- keys

int32_t KAudioPluginVSTAdapter::VirtualKeyCode(int32_t virtualKey)
{
    switch (virtualKey)
    {
    case VKEY_BACK: return 8;
    case VKEY_TAB: return 9;
    case VKEY_RETURN: return 13;
    case VKEY_ESCAPE: return 27;
    case VKEY_SPACE: return 32;
    case VKEY_NEXT: return 0x22;
    case VKEY_END: return 0x23;
    case VKEY_HOME: return 0x24;
    case VKEY_LEFT: return 0x25;
    case VKEY_UP: return 0x26;
    case VKEY_RIGHT: return 0x27;
    case VKEY_DOWN: return 0x28;
    case VKEY_PAGEUP: return 0x21;
    case VKEY_PAGEDOWN: return 0x22;
    case VKEY_PRINT: return 0x2A;
    case VKEY_ENTER: return 13;
    case VKEY_INSERT: return 0x2D;
    case VKEY_DELETE: return 0x2E;
    case VKEY_HELP: return 0x2F;
    default: return 0;
    }
}

KAudioPluginVSTAdapter::KeyTranslation KAudioPluginVSTAdapter::TranslateVSTKey(bool down, int32_t virtualCode,
                                                                               int32_t character, bool shift)
{
    KeyTranslation result;
    const int32_t code = character == 0 ? VirtualKeyCode(virtualCode) : virtualCode;
    if (code == 32)
    {
        character = 32;
    }
    else if (character == 0)
    {
        result.keyCode = code;
        return result;
    }

    const int32_t typed = character;
    int32_t shown = character;
    if (shift)
    {
        static const char Shifted[] = ")!@#$%^&*(";
        if (shown >= 'a' && shown <= 'z')
            shown = shown - 'a' + 'A';
        else if (shown >= '0' && shown <= '9')
            shown = static_cast<unsigned char>(Shifted[shown - '0']);
    }
    if (down)
        result.character = shown;

    // The key's code: the letter in upper case or the digit; other characters have none.
    if (typed >= 'a' && typed <= 'z')
        result.keyCode = typed - 'a' + 'A';
    else if ((typed >= 'A' && typed <= 'Z') || (typed >= '0' && typed <= '9'))
        result.keyCode = typed;
    return result;
}

bool KAudioPluginVSTAdapter::ProcessVSTKeyDown(bool down, int32_t virtualCode, int32_t character, int32_t modifiers,
                                               KAudioPlugin::KEditor* control)
{
    if (control == nullptr)
        return false;
    const KeyTranslation key = TranslateVSTKey(down, virtualCode, character, (modifiers & MODIFIER_SHIFT) != 0);
    bool used = false;
    if (key.character != 0)
        used = DeliverKeyEvent(control, 15, key.character, modifiers) || used;
    if (key.keyCode != 0)
        used = DeliverKeyEvent(control, down ? 13 : 14, key.keyCode, modifiers) || used;
    return used;
}

bool KAudioPluginVSTAdapter::DeliverKeyEvent(KAudioPlugin::KEditor* control, int32_t type, int32_t code, int32_t)
{
    // A closed editor keeps its window, hidden: a key for it belongs to the host.
    if (plugin_ == nullptr || !plugin_->editorOpen)
        return false;
    KAudioPluginEditorHost* host = plugin_->GetEditorHost();
    void* window = control != nullptr ? control->GetWindow() : nullptr;
    return host != nullptr && window != nullptr && host->DeliverKeyEvent(window, type, code);
}

// ---------------------------------------------------------------- the editor

bool KAudioPluginVSTAdapter::UpdateEditorFlag()
{
    bool claimed = plugin_ != nullptr && getEditor() != nullptr && plugin_->CanOpenEditor();
    // A host that gave a parent in memory needs no display.
    if (!claimed && plugin_ != nullptr && getEditor() != nullptr && headlessAnnounced_ != nullptr)
        if (KAudioPluginEditorHost* host = plugin_->GetEditorHost())
            claimed = host->CanOpenHeadlessEditors();
    setFlag(effFlagsHasEditor, claimed);
    return claimed;
}

VstIntPtr KAudioPluginVSTAdapter::vendorSpecific(VstInt32 index, VstIntPtr, void* ptr, float)
{
    return KGuarded("KAudioPluginVSTAdapter::vendorSpecific", VstIntPtr(0), [&]() -> VstIntPtr {
        if (index != KHeadlessVendorIndex || KAsHeadlessParent(ptr) == nullptr || plugin_ == nullptr)
            return 0;
        KAudioPluginEditorHost* host = plugin_->GetEditorHost();
        if (host == nullptr || !host->CanOpenHeadlessEditors())
            return 0;
        headlessAnnounced_ = ptr;
        UpdateEditorFlag();
        return 1;
    });
}

KAudioPluginVSTAdapter::KEditor::KEditor(KAudioPluginVSTAdapter* adapter) : AEffEditor(adapter), adapter_(adapter) {}

KAudioPluginVSTAdapter::KEditor::~KEditor() = default;

bool KAudioPluginVSTAdapter::KEditor::getRect(ERect** rect)
{
    return KGuarded("KAudioPluginVSTAdapter::KEditor::getRect", false, [&] {
        // Without an editor to show the host's pointer stays as it was (null), and the host shows
        // its own controls instead of a window it could not size.
        if (rect == nullptr || !adapter_->UpdateEditorFlag())
            return false;
        KAudioPlugin& p = *adapter_->GetPlugin();
        // Hosts ask at every scan and before every opening: the size the editor opens at is told
        // without making it, and it is made when the host opens it.
        KEditorSize size;
        if (p.editor == nullptr)
        {
            if (!p.StartWindowSystem())
            {
                adapter_->UpdateEditorFlag();
                return false;
            }
            size = p.GetOpeningEditorSize();
            if (size.width <= 0 || size.height <= 0)
            {
                if (!p.CreateEditor())
                {
                    adapter_->UpdateEditorFlag();
                    return false;
                }
                p.PrepareEditorWindow();
                if (p.editor == nullptr)
                    return false;
            }
        }
        if (p.editor != nullptr)
        {
            {
                KScopedLock hold(WindowLock(p));
                if (p.editor->GetWidth() < 4)
                    p.editor->RelayoutWindow();
            }
            // Never a rectangle below the editor's minimal size: hosts resize their window to it.
            size = p.GetHostEditorSize();
        }
        if (size.width <= 4 || size.height <= 4)
            return false;
        rect_.top = 0;
        rect_.left = 0;
        rect_.bottom = static_cast<VstInt16>(std::min(size.height, 32767));
        rect_.right = static_cast<VstInt16>(std::min(size.width, 32767));
        *rect = &rect_;
        return true;
    });
}

bool KAudioPluginVSTAdapter::KEditor::open(void* window)
{
    return KGuarded("KAudioPluginVSTAdapter::KEditor::open", false, [&] {
        if (!adapter_->UpdateEditorFlag())
            return false;
        AEffEditor::open(window);
        KAudioPlugin& p = *adapter_->GetPlugin();
        if (p.editor == nullptr && p.CreateEditor())
            p.PrepareEditorWindow();
        if (p.editor == nullptr)
        {
            adapter_->UpdateEditorFlag();
            AEffEditor::close();
            return false;
        }
        KAudioPluginEditorHost* host = p.GetEditorHost();
        KHeadlessParentRecord* headless =
            window != nullptr && window == adapter_->headlessAnnounced_ ? KAsHeadlessParent(window) : nullptr;
        bool attached = false;
        if (headless != nullptr)
        {
            attached = host != nullptr && host->AttachHeadlessParent(p.editor->GetWindow(), headless);
        }
        else
        {
            p.editor->SetHostParent(window);
            // A window id the display does not know (a destroyed window) is refused, not shown
            // as a window of its own.
            attached = window == nullptr || host == nullptr || host->IsAttached(p.editor->GetWindow());
        }
        if (!attached)
        {
            p.editor->SetHostParent(nullptr);
            AEffEditor::close();
            return false;
        }
        p.SetEditorOpen(true);
        p.editor->OpenWindow();
        return true;
    });
}

void KAudioPluginVSTAdapter::KEditor::close()
{
    KGuarded("KAudioPluginVSTAdapter::KEditor::close", [&] {
        KAudioPlugin& p = *adapter_->GetPlugin();
        // No gesture outlives the editor that started it.
        p.EndAllEdits();
        if (p.editor != nullptr)
        {
            p.SetEditorOpen(false);
            KScopedLock hold(WindowLock(p));
            p.editor->CloseWindow();
            p.editor->SetHostParent(nullptr);
        }
        // The host's record is valid only until this call returns.
        adapter_->headlessAnnounced_ = nullptr;
        adapter_->UpdateEditorFlag();
        AEffEditor::close();
    });
}

void KAudioPluginVSTAdapter::KEditor::idle()
{
    KGuarded("KAudioPluginVSTAdapter::KEditor::idle", [&] {
        if (adapter_->GetPlugin()->editor == nullptr && !adapter_->GetPlugin()->CanOpenEditor())
            return;
        KAudioPlugin& p = *adapter_->GetPlugin();
        p.ProcessUpdate();
        // The host's idle call is the editor's only turn: the window system runs what came in.
        KAudioPluginEditorHost* host = p.GetEditorHost();
        if (host != nullptr && p.editor != nullptr && p.IsWindowSystemAvailable())
            host->PumpEvents();
        if (KEventProcessor* events = KGetEventProcessor())
            events->ProcessEvents();
        AfterIdle();
    });
}

bool KAudioPluginVSTAdapter::KEditor::onKeyDown(VstKeyCode& key)
{
    return KGuarded("KAudioPluginVSTAdapter::KEditor::onKeyDown", false, [&] {
        return adapter_->ProcessVSTKeyDown(true, key.virt, key.character, key.modifier, adapter_->GetPlugin()->editor);
    });
}

bool KAudioPluginVSTAdapter::KEditor::onKeyUp(VstKeyCode& key)
{
    return KGuarded("KAudioPluginVSTAdapter::KEditor::onKeyUp", false, [&] {
        return adapter_->ProcessVSTKeyDown(false, key.virt, key.character, key.modifier, adapter_->GetPlugin()->editor);
    });
}
