/*
 * Drives one VST 2.4 plug-in from load to unload: opcodes go out through dispatch, and what the
 * plug-in asks or reports comes back through HostCallback into answer. The record's user field
 * ties the two directions together, with a thread-local pointer serving while the entry call runs.
 * Processing needs prepare, which process runs itself with the stored settings when not resumed.
 * MIDI queued before a block is delivered just ahead of it, while MIDI, edits and latency changes
 * from the plug-in gather in lists. Editors run on a parent in memory or in an X11 window.
 */
#include "testhost/KTestHostVST2.h"

#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/os/KOSLibrary.h"
#include "platform/vst2/AudioEffect.h"
#include "testhost/KHeadlessParent.h"
#include "testhost/KTestHostX11.h"

namespace KTestHost
{

using namespace KVst2;

namespace
{
// The host whose plug-in is inside its entry call: its record is not ours to mark yet.
thread_local Vst2Host* gLoadingHost = nullptr;

constexpr size_t kTextBuffer = 256;  // far beyond every limit, so a plug-in overrunning its bound is caught by the
                                     // terminator check instead of corrupting memory
constexpr double kTempo = 120.0;
}  // namespace

// A constructor that throws never reaches the destructor, so each failure after the load has to
// free the library itself.
Vst2Host::Vst2Host(const std::string& path, const std::string& entryName)
{
    std::error_code ec;
    const std::string libraryPath =
        std::filesystem::absolute(std::filesystem::path(path), ec).lexically_normal().string();
    if (ec)
        throw HostError(path + ": cannot make the path absolute");
    library = KOS::LoadLibrary(libraryPath);
    if (library == nullptr)
        throw HostError("cannot load " + libraryPath + ": " + KOS::LastLibraryError());
    VSTPluginMainProc main = nullptr;
    // The names are tried in order and the first one exported wins. A given entryName replaces
    // both defaults, so there is no fallback from it.
    const std::vector<std::string> names =
        entryName.empty() ? std::vector<std::string>{"VSTPluginMain", "main"} : std::vector<std::string>{entryName};
    for (const std::string& name : names)
    {
        main = reinterpret_cast<VSTPluginMainProc>(KOS::FindSymbol(library, name));
        if (main != nullptr)
        {
            entry = name;
            break;
        }
    }
    if (main == nullptr)
    {
        KOS::FreeLibrary(library);
        throw HostError(libraryPath + " is not a VST 2.4 plug-in: it exports no " +
                        (entryName.empty() ? std::string("VSTPluginMain or main") : entryName));
    }
    // A plug-in may call the host back before its entry returns, when no record carries the user
    // pointer yet; HostCallback then finds this host through gLoadingHost.
    gLoadingHost = this;
    effect = main(&Vst2Host::HostCallback);
    gLoadingHost = nullptr;
    if (effect == nullptr)
    {
        KOS::FreeLibrary(library);
        throw HostError(libraryPath + ": the plug-in's entry made no effect");
    }
    if (effect->magic != kEffectMagic || effect->dispatcher == nullptr)
    {
        // Nothing of the record can be trusted: leave it alone.
        effect = nullptr;
        KOS::FreeLibrary(library);
        throw HostError(libraryPath + ": the entry's record is not a VST 2.4 effect");
    }
    // Set before effOpen, because callbacks made while opening already look the host up through
    // this field.
    effect->user = this;
    dispatch(effOpen);
    // The member defaults go out here, so the plug-in has a rate and a block size even if prepare
    // is never called.
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    dispatch(effSetBlockSize, 0, blockSize);
}

Vst2Host::~Vst2Host()
{
    if (effect != nullptr)
    {
        // The editor closes and processing stops while the effect still exists. The library goes
        // last, since the plug-in's code for all these calls lives in it.
        closeEditor();
        stop();
        dispatch(effClose);  // the plug-in deletes itself and its record
        effect = nullptr;
    }
    if (library != nullptr)
        KOS::FreeLibrary(library);
}

VstIntPtr Vst2Host::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

VstIntPtr Vst2Host::canDo(const char* text) { return dispatch(effCanDo, 0, 0, const_cast<char*>(text)); }

// The buffer starts zeroed, so an opcode the plug-in ignores gives an empty string, and the last
// byte is forced to zero so that the string always ends inside the buffer.
std::string Vst2Host::text(VstInt32 opcode, VstInt32 index)
{
    char buffer[kTextBuffer] = {};
    dispatch(opcode, index, 0, buffer);
    buffer[kTextBuffer - 1] = 0;
    return buffer;
}

std::string Vst2Host::name()
{
    std::string n = text(effGetEffectName, 0);
    return n.empty() ? text(effGetProductString, 0) : n;
}

// Undoes prepare in reverse order: the process stop first, then the mains off. When not resumed it
// sends nothing, so prepare and the destructor can call it unconditionally.
void Vst2Host::stop()
{
    if (!resumed)
        return;
    dispatch(effStopProcess);
    dispatch(effMainsChanged, 0, 0);
    resumed = false;
}

void Vst2Host::prepare(double rate, int maxBlock)
{
    if (rate <= 0.0 || maxBlock <= 0)
        throw HostError("invalid sample rate or block size");
    // Rate and block size may change only while the plug-in is suspended, so a running one is
    // stopped before they are sent and resumed after.
    stop();
    sampleRate = rate;
    blockSize = maxBlock;
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    dispatch(effSetBlockSize, 0, blockSize);
    dispatch(effMainsChanged, 0, 1);
    dispatch(effStartProcess);
    resumed = true;
    // The transport restarts at zero with each prepare, so the musical position in
    // audioMasterGetTime restarts too.
    samplePosition = 0;
}

void Vst2Host::process(const float* const* inputs, float* const* outputs, int frames)
{
    if (frames <= 0)
        return;
    // Comes before the size check, which then compares with the block size now in force: prepared
    // for 512, a call with 513 frames throws.
    if (!resumed)
        prepare(sampleRate, blockSize);
    if (frames > blockSize)
        throw HostError("block larger than the prepared block size");
    const int ins = effect->numInputs > 0 ? effect->numInputs : 0;
    const int outs = effect->numOutputs > 0 ? effect->numOutputs : 0;
    // The interface takes non-const pointers, so the channel pointers are copied into member
    // arrays, which keep their storage between blocks. A negative channel count in the record
    // counts as none.
    inputPointers.assign(static_cast<size_t>(ins), nullptr);
    for (int c = 0; c < ins; ++c)
        inputPointers[static_cast<size_t>(c)] = const_cast<float*>(inputs[c]);
    outputPointers.assign(outputs, outputs + outs);

    if (!midiIn.empty())
    {
        // VstEvents with room for every pointer: the header, then numEvents pointers from offset 16.
        midiBlock.assign(2 + midiIn.size(), 0);
        VstEvents* events = reinterpret_cast<VstEvents*>(midiBlock.data());
        events->numEvents = static_cast<VstInt32>(midiIn.size());
        // The array holds addresses of elements in midiIn, so nothing may be added to that list
        // before the dispatch. With three events the block has five words, and the pointers fill
        // words 2 to 4.
        for (size_t i = 0; i < midiIn.size(); ++i)
            midiBlock[2 + i] = reinterpret_cast<VstIntPtr>(&midiIn[i]);
        dispatch(effProcessEvents, 0, 0, events);
        midiIn.clear();
    }
    inProcess = true;
    if ((effect->flags & effFlagsCanReplacing) != 0 && effect->processReplacing != nullptr)
    {
        countedBlock([&] { effect->processReplacing(effect, inputPointers.data(), outputPointers.data(), frames); });
    }
    else
    {
        // The older process call adds to its outputs instead of replacing them, so they must start
        // silent.
        for (int c = 0; c < outs; ++c)
            std::memset(outputs[c], 0, sizeof(float) * static_cast<size_t>(frames));
        countedBlock([&] { effect->process(effect, inputPointers.data(), outputPointers.data(), frames); });
    }
    inProcess = false;
    // audioMasterGetTime reads the position under the same lock. It advances only after the block,
    // so a query made during the block gets the position of its first sample.
    std::lock_guard<std::recursive_mutex> hold(answering);
    samplePosition += frames;
}

void Vst2Host::queueMidi(const MidiMessage& message)
{
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof(VstMidiEvent);
    e.deltaFrames = message.offset;
    for (int i = 0; i < 3; ++i)
        e.midiData[i] = static_cast<char>(message.bytes[i]);
    midiIn.push_back(e);
}

std::vector<MidiMessage> Vst2Host::receivedMidi() const
{
    std::vector<MidiMessage> list;
    for (const VstMidiEvent& e : midiOut)
    {
        MidiMessage m;
        m.offset = e.deltaFrames;
        for (int i = 0; i < 3; ++i)
            m.bytes[i] = static_cast<uint8_t>(e.midiData[i]);
        list.push_back(m);
    }
    return list;
}

std::vector<ParameterDescription> Vst2Host::parameters()
{
    std::vector<ParameterDescription> list;
    for (VstInt32 i = 0; i < effect->numParams; ++i)
    {
        ParameterDescription p;
        p.id = static_cast<uint32_t>(i);
        p.name = text(effGetParamName, i);
        p.display = text(effGetParamDisplay, i);
        p.label = text(effGetParamLabel, i);
        p.value = effect->getParameter(effect, i);
        list.push_back(p);
    }
    return list;
}

void Vst2Host::setParameter(uint32_t id, double normalized)
{
    if (id >= static_cast<uint32_t>(effect->numParams))
        throw HostError("no parameter " + std::to_string(id));
    effect->setParameter(effect, static_cast<VstInt32>(id), static_cast<float>(normalized));
}

double Vst2Host::getParameter(uint32_t id)
{
    if (id >= static_cast<uint32_t>(effect->numParams))
        throw HostError("no parameter " + std::to_string(id));
    return effect->getParameter(effect, static_cast<VstInt32>(id));
}

std::vector<uint8_t> Vst2Host::saveState()
{
    if ((effect->flags & effFlagsProgramChunks) != 0)
    {
        void* data = nullptr;
        // Index 0 asks for the whole bank, not the current program. The memory stays the
        // plug-in's, so the bytes are copied out at once.
        VstIntPtr size = dispatch(effGetChunk, 0, 0, &data);
        if (size < 0 || (size > 0 && data == nullptr))
            throw HostError("the plug-in handed out a broken chunk");
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        return std::vector<uint8_t>(bytes, bytes + size);
    }
    // Without chunks a host keeps the parameter values: little-endian floats in index order.
    std::vector<uint8_t> bytes;
    for (VstInt32 i = 0; i < effect->numParams; ++i)
    {
        float v = effect->getParameter(effect, i);
        uint32_t b = 0;
        // Going through the bit pattern keeps each value exact: 0.5 is 0x3F000000 and is stored as
        // 00 00 00 3F.
        std::memcpy(&b, &v, 4);
        for (int k = 0; k < 4; ++k)
            bytes.push_back(static_cast<uint8_t>(b >> (8 * k)));
    }
    return bytes;
}

bool Vst2Host::loadState(const std::vector<uint8_t>& bytes)
{
    if ((effect->flags & effFlagsProgramChunks) != 0)
    {
        if (bytes.empty())
            return false;
        // The plug-in may keep no pointer into the host's bytes: hand it a copy that dies after the call.
        std::vector<uint8_t> copy(bytes);
        return dispatch(effSetChunk, 0, static_cast<VstIntPtr>(copy.size()), copy.data()) != 0;
    }
    // The size is checked before any value is set, so a mismatch changes nothing: three parameters
    // need exactly 12 bytes.
    if (bytes.size() != static_cast<size_t>(effect->numParams) * 4)
        return false;
    for (VstInt32 i = 0; i < effect->numParams; ++i)
    {
        uint32_t b = 0;
        for (int k = 0; k < 4; ++k)
            b |= static_cast<uint32_t>(bytes[static_cast<size_t>(i) * 4 + k]) << (8 * k);
        float v = 0.0f;
        std::memcpy(&v, &b, 4);
        effect->setParameter(effect, i, v);
    }
    return true;
}

// Fills in the size and returns true, or sets the outcome that explains the refusal. A missing
// rectangle leaves the size at zero and so ends as BadSize.
bool Vst2Host::editorSize(EditorCapture& result)
{
    if ((effect->flags & effFlagsHasEditor) == 0)
    {
        result.outcome = EditorOutcome::NoEditor;
        return false;
    }
    // As Ardour does: the window is sized from the rectangle before the editor opens in it.
    ERect* rect = nullptr;
    if (dispatch(effEditGetRect, 0, 0, &rect) != 0 && rect != nullptr)
    {
        result.width = rect->right - rect->left;
        result.height = rect->bottom - rect->top;
    }
    if (result.width <= 0 || result.height <= 0)
    {
        result.outcome = EditorOutcome::BadSize;
        return false;
    }
    return true;
}

EditorCapture Vst2Host::captureEditorWith(int idleRounds, const std::function<void()>& whileOpen)
{
    EditorCapture result;
    // The parent is announced first: a plug-in that needs no display for it may claim its editor
    // only now.
    HeadlessParent parent;
    // The answer is kept and judged only after editorSize, so a plug-in without an editor reports
    // NoEditor rather than NoHeadlessParent.
    const bool announced = dispatch(effVendorSpecific, kHeadlessVendorIndex, 0, parent.record()) == 1;
    if (!editorSize(result))
        return result;
    if (!announced)
    {
        result.outcome = EditorOutcome::NoHeadlessParent;
        return result;
    }
    if (dispatch(effEditOpen, 0, 0, parent.record()) == 0)
    {
        result.outcome = EditorOutcome::NotOpened;
        return result;
    }
    for (int i = 0; i < idleRounds; ++i)
        dispatch(effEditIdle);
    if (whileOpen)
    {
        whileOpen();
        dispatch(effEditIdle);
    }
    // The parent is a local that outlives the editor, so its last picture can still be read after
    // the close.
    dispatch(effEditClose);
    if (!parent.hasPicture())
    {
        result.outcome = EditorOutcome::NothingDrawn;
        return result;
    }
    result.outcome = EditorOutcome::Captured;
    result.pictureWidth = parent.width();
    result.pictureHeight = parent.height();
    result.pixels = parent.pixels();
    return result;
}

EditorOutcome Vst2Host::openEditor()
{
    closeEditor();
    EditorCapture sized;
    auto parent = makeParent();
    const bool announced = dispatch(effVendorSpecific, kHeadlessVendorIndex, 0, parent->record()) == 1;
    if (!editorSize(sized))
        return sized.outcome;
    if (!announced)
        return EditorOutcome::NoHeadlessParent;
    if (dispatch(effEditOpen, 0, 0, parent->record()) == 0)
        return EditorOutcome::NotOpened;
    // The parent becomes a member only once the editor has opened; on the earlier returns it is
    // destroyed with the local pointer and isEditorOpen stays false.
    openParent = std::move(parent);
    return EditorOutcome::Captured;
}

void Vst2Host::closeEditor()
{
    if (openParent == nullptr)
        return;
    // The plug-in lets go of the parent's record before dropParent releases or parks the parent.
    dispatch(effEditClose);
    dropParent();
}

void Vst2Host::pumpEditor(int rounds)
{
    // The parent is tested before each round, because an idle call can run a modal round that
    // closes the editor.
    for (int i = 0; i < rounds && openParent != nullptr; ++i)
        dispatch(effEditIdle);
}

int64_t Vst2Host::sendKey(const HostKey& key)
{
    // The character travels as the index, the virtual key as the value and the modifier bits as
    // the float argument. No open editor is required.
    return dispatch(key.down ? effEditKeyDown : effEditKeyUp, static_cast<VstInt32>(key.character), key.virtualKey,
                    nullptr, static_cast<float>(key.modifiers));
}

EditorCapture Vst2Host::captureEditorX11(int idleRounds, const X11WhileOpen& whileOpen)
{
    EditorCapture result;
    if (!editorSize(result))
        return result;
    X11EditorSteps steps;
    steps.open = [&](unsigned long windowId) {
        // The window id itself is passed in the pointer argument; it is not an address.
        return dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(windowId))) != 0;
    };
    steps.round = [&] { dispatch(effEditIdle); };
    steps.close = [&] { dispatch(effEditClose); };
    return RunX11Editor(result.width, result.height, idleRounds, whileOpen, steps);
}

// ---------------------------------------------------------------- host callback

VstIntPtr Vst2Host::HostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                 float opt)
{
    // The record's own user pointer wins. gLoadingHost covers a null record or an unset field, and
    // being thread-local it serves only the thread that is loading.
    Vst2Host* host = effect != nullptr && effect->user != nullptr ? static_cast<Vst2Host*>(effect->user) : gLoadingHost;
    if (host == nullptr)
        return opcode == audioMasterVersion ? kVstVersion : 0;
    // One lock covers both the latency entry and the answer, so callbacks from different threads
    // update the lists and timeInfo one at a time.
    std::lock_guard<std::recursive_mutex> hold(host->answering);
    // The record given, not ours: during the entry call ours is not known yet.
    if (opcode == audioMasterIOChanged && effect != nullptr)
        host->latencies.push_back(effect->initialDelay);
    return host->answer(opcode, index, value, ptr, opt);
}

VstIntPtr Vst2Host::answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // Time queries can come with every block and would swamp the log of calls.
    if (opcode != audioMasterGetTime)
        calls.push_back(opcode);
    switch (opcode)
    {
    // The float is widened, not rounded, so a reported 0.1 is recorded as 0.10000000149011612.
    case audioMasterAutomate: recorder.perform(static_cast<uint32_t>(index), opt); return 0;
    case audioMasterVersion: return kVstVersion;
    case audioMasterCurrentId: return 0;
    case audioMasterIdle: return 0;
    case audioMasterWantMidi: return 1;
    case audioMasterGetTime:
    {
        timeInfo = VstTimeInfo{};
        timeInfo.samplePos = static_cast<double>(samplePosition);
        timeInfo.sampleRate = sampleRate;
        // Seconds times beats per second: sample 120000 at 48000 Hz is 2.5 s, which is 5 quarter
        // notes at 120 bpm. The bar start then rounds down to a multiple of 4, here 4.
        timeInfo.ppqPos = static_cast<double>(samplePosition) / sampleRate * kTempo / 60.0;
        timeInfo.tempo = kTempo;
        timeInfo.barStartPos = static_cast<double>(static_cast<int64_t>(timeInfo.ppqPos / 4.0)) * 4.0;
        timeInfo.timeSigNumerator = 4;
        timeInfo.timeSigDenominator = 4;
        timeInfo.flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
        // The plug-in gets the address of a member, which the next time query overwrites.
        return reinterpret_cast<VstIntPtr>(&timeInfo);
    }
    case audioMasterProcessEvents:
    {
        const VstEvents* events = static_cast<const VstEvents*>(ptr);
        if (events == nullptr || events->numEvents < 0)
            return 0;
        // Only short MIDI events are copied, by value since the sender owns them; other types are
        // skipped, though the answer is still 1.
        for (VstInt32 i = 0; i < events->numEvents; ++i)
            if (events->events[i] != nullptr && events->events[i]->type == kVstMidiType)
            {
                ++midiReceived;
                VstMidiEvent copy{};
                std::memcpy(&copy, events->events[i], sizeof copy);
                midiOut.push_back(copy);
            }
        return 1;
    }
    case audioMasterIOChanged:
        return 1;  // the host reads numInputs, numOutputs and initialDelay from the record when it needs them
    case audioMasterSizeWindow:
        // The requested size is only noted; no window changes here.
        sizeWidth = index;
        sizeHeight = static_cast<int32_t>(value);
        return 1;
    case audioMasterGetSampleRate: return static_cast<VstIntPtr>(sampleRate);
    case audioMasterGetBlockSize: return blockSize;
    case audioMasterGetInputLatency:
    case audioMasterGetOutputLatency: return 0;
    case audioMasterGetCurrentProcessLevel: return inProcess ? kVstProcessLevelRealtime : kVstProcessLevelUser;
    case audioMasterGetAutomationState: return kVstAutomationOff;
    case audioMasterGetVendorString:
        if (ptr != nullptr)
            CopyText(static_cast<char*>(ptr), "Kelvane", kVstMaxVendorStrLen);
        return ptr != nullptr ? 1 : 0;
    case audioMasterGetProductString:
        if (ptr != nullptr)
            CopyText(static_cast<char*>(ptr), "KTestHost", kVstMaxProductStrLen);
        return ptr != nullptr ? 1 : 0;
    case audioMasterGetVendorVersion: return 1;
    case audioMasterCanDo:
    {
        const char* what = static_cast<const char*>(ptr);
        if (what == nullptr)
            return 0;
        // The match is exact and case-sensitive, and a text not listed gets an explicit no rather
        // than the 0 given for a null pointer.
        for (const char* yes : {HostCanDo::kSendVstEvents, HostCanDo::kSendVstMidiEvent, HostCanDo::kSendVstTimeInfo,
                                HostCanDo::kReceiveVstEvents, HostCanDo::kReceiveVstMidiEvent, HostCanDo::kSizeWindow,
                                HostCanDo::kStartStopProcess, HostCanDo::kAcceptIOChanges})
            if (std::strcmp(what, yes) == 0)
                return kVstCanDoYes;
        return kVstCanDoNo;
    }
    case audioMasterGetLanguage: return kVstLangEnglish;
    case audioMasterUpdateDisplay: return 1;
    case audioMasterBeginEdit: recorder.begin(static_cast<uint32_t>(index)); return 1;
    case audioMasterEndEdit: recorder.end(static_cast<uint32_t>(index)); return 1;
    default: return 0;
    }
}

}  // namespace KTestHost
