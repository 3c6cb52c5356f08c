/*
 * Decodes the 2.x opcodes into typed virtual calls and wraps the host callback in typed methods
 * for the effect's own use. The dispatcher checks pointers and parameter indices where an opcode
 * needs them, gives overrides local buffers or records, and copies the outcome to the host
 * afterwards; opcodes it does not list go on to AudioEffect::dispatcher. It catches nothing
 * itself, because AudioEffect's static entry, which calls it, does. The wrappers in the second
 * half go through callMaster, so without a host callback they see the answer 0.
 */
#include "platform/vst2/AudioEffectX.h"

#include <cstring>

namespace KVst2
{

namespace
{
// The array length N is deduced from the argument, so this works only on real arrays, not on
// pointers. A text that fills its array loses its last character: an array of 8 keeps 7.
template <size_t N>
void Terminate(char (&text)[N])
{
    text[N - 1] = 0;
}
}  // namespace

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : AudioEffect(audioMaster, numPrograms, numParams)
{
}

VstPlugCategory AudioEffectX::getPlugCategory()
{
    // Read from the flag at each call, so the answer follows isSynth without a second setting to
    // keep in step.
    return (cEffect.flags & effFlagsIsSynth) != 0 ? kPlugCategSynth : kPlugCategEffect;
}

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    switch (opcode)
    {
    case effProcessEvents: return ptr != nullptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    // The index is tested first, so canParameterBeAutomated is not asked about a parameter that
    // does not exist.
    case effCanBeAutomated: return isParameterIndex(index) && canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter:
        if (!isParameterIndex(index))
            return 0;
        // Null is passed on as null and not as an empty text, so an override can tell the two
        // apart and has to accept both.
        if (ptr == nullptr)
            return string2parameter(index, nullptr) ? 1 : 0;
        {
            char text[kTextScratchSize];
            CopyText(text, static_cast<const char*>(ptr), kTextScratchSize - 1);
            return string2parameter(index, text) ? 1 : 0;
        }
    case effGetProgramNameIndexed:
    {
        if (ptr == nullptr)
            return 0;
        bool ok = false;
        // The name is copied out whatever ok says; an override that refuses without writing leaves
        // the host an empty text, because the scratch buffer starts zeroed. The category travels
        // in value and the program in index.
        FillHostText(static_cast<char*>(ptr), kVstMaxProgNameLen,
                     [&](char* t) { ok = getProgramNameIndexed(static_cast<VstInt32>(value), index, t); });
        return ok ? 1 : 0;
    }
    case effGetInputProperties:
    case effGetOutputProperties:
    {
        if (ptr == nullptr)
            return 0;
        // The override fills a zeroed local record, so fields it skips reach the host as 0 and a
        // refusal leaves the host's memory untouched. The pin index is not checked here; the
        // override has to refuse pins it does not have.
        VstPinProperties pin{};
        bool ok = opcode == effGetInputProperties ? getInputProperties(index, &pin) : getOutputProperties(index, &pin);
        if (!ok)
            return 0;
        Terminate(pin.label);
        Terminate(pin.shortLabel);
        std::memcpy(ptr, &pin, sizeof pin);
        return 1;
    }
    case effGetPlugCategory: return getPlugCategory();
    // The input arrangement's address arrives as an integer in value, the output's in ptr. Neither
    // is tested here, so an override must be ready for null in both.
    case effSetSpeakerArrangement:
        return setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                                     static_cast<VstSpeakerArrangement*>(ptr))
                   ? 1
                   : 0;
    case effGetSpeakerArrangement:
    {
        // The host passes the addresses of its two pointers, in value and ptr.
        auto** input = reinterpret_cast<VstSpeakerArrangement**>(value);
        auto** output = static_cast<VstSpeakerArrangement**>(ptr);
        // Once both addresses are known to be present, the host's two pointers are cleared, so a
        // refusal leaves them null and not at their old targets.
        if (input == nullptr || output == nullptr)
            return 0;
        *input = nullptr;
        *output = nullptr;
        return getSpeakerArrangement(input, output) ? 1 : 0;
    }
    case effSetBypass: return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName:
    case effGetVendorString:
    case effGetProductString:
    {
        if (ptr == nullptr)
            return 0;
        bool ok = false;
        // Each of the three texts has its own length limit, so the bound must be chosen by the
        // same opcode as the method called below.
        size_t bound = opcode == effGetEffectName     ? kVstMaxEffectNameLen
                       : opcode == effGetVendorString ? kVstMaxVendorStrLen
                                                      : kVstMaxProductStrLen;
        FillHostText(static_cast<char*>(ptr), bound, [&](char* t) {
            ok = opcode == effGetEffectName     ? getEffectName(t)
                 : opcode == effGetVendorString ? getVendorString(t)
                                                : getProductString(t);
        });
        return ok ? 1 : 0;
    }
    case effGetVendorVersion: return getVendorVersion();
    case effVendorSpecific:
        // This request is answered here and does not reach vendorSpecific, even when
        // getVst3ClassId refuses it. Either of the two index spellings is accepted; with a null
        // ptr the call goes to vendorSpecific like any other.
        if ((index == kVendorSteinbergCA || index == kVendorSteinbergCa) && value == kVendorFUID && ptr != nullptr)
        {
            unsigned char id[16] = {};
            if (getVst3ClassId(id))
            {
                // ptr must have room for 16 bytes, and they are written only after the override
                // has agreed.
                std::memcpy(ptr, id, sizeof id);
                return 1;
            }
            return 0;
        }
        return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
        if (ptr == nullptr)
            return 0;
        {
            char text[kTextScratchSize];
            // The override gets a private, terminated copy of at most 255 characters, so it may
            // change the text without touching the host's string.
            CopyText(text, static_cast<const char*>(ptr), kTextScratchSize - 1);
            return canDo(text);
        }
    case effGetTailSize: return getGetTailSize();
    case effGetParameterProperties:
    {
        if (ptr == nullptr || !isParameterIndex(index))
            return 0;
        VstParameterProperties properties{};
        if (!getParameterProperties(index, &properties))
            return 0;
        Terminate(properties.label);
        // The labels are terminated after the override has run, because it may have filled an
        // array to its last byte; done earlier, the zero could be overwritten.
        Terminate(properties.shortLabel);
        Terminate(properties.categoryLabel);
        std::memcpy(ptr, &properties, sizeof properties);
        return 1;
    }
    case effGetVstVersion: return getVstVersion();
    case effEditKeyDown:
    case effEditKeyUp:
    {
        if (editor == nullptr)
            return 0;
        VstKeyCode key;
        key.character = index;
        key.virt = static_cast<unsigned char>(value);
        // A float outside the range of unsigned char has no defined direct conversion, so it goes
        // through an integer first, and then the low 8 bits are kept: 3.0 becomes 3.
        key.modifier = static_cast<unsigned char>(static_cast<VstInt32>(opt));
        return (opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key)) ? 1 : 0;
    }
    case effSetEditKnobMode: return editor != nullptr && editor->setKnobMode(static_cast<VstInt32>(value)) ? 1 : 0;
    case effBeginSetProgram: return beginSetProgram() ? 1 : 0;
    case effEndSetProgram: return endSetProgram() ? 1 : 0;
    case effShellGetNextPlugin:
    {
        if (ptr == nullptr)
            return 0;
        // The id stays 0 unless getNextShellPlugin returns another; the name it writes goes to the
        // host by way of the scratch buffer in the same call.
        VstInt32 id = 0;
        FillHostText(static_cast<char*>(ptr), kVstMaxProductStrLen, [&](char* t) { id = getNextShellPlugin(t); });
        return id;
    }
    case effStartProcess: return startProcess();
    case effStopProcess: return stopProcess();
    case effSetTotalSampleToProcess: return setTotalSampleToProcess(static_cast<VstInt32>(value));
    case effSetPanLaw: return setPanLaw(static_cast<VstInt32>(value), opt) ? 1 : 0;
    case effBeginLoadBank: return ptr != nullptr ? beginLoadBank(static_cast<VstPatchChunkInfo*>(ptr)) : 0;
    case effBeginLoadProgram: return ptr != nullptr ? beginLoadProgram(static_cast<VstPatchChunkInfo*>(ptr)) : 0;
    case effSetProcessPrecision: return setProcessPrecision(static_cast<VstInt32>(value)) ? 1 : 0;
    case effGetNumMidiInputChannels: return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels: return getNumMidiOutputChannels();
    // Records we do not declare (offline, variable I/O, MIDI program names): unsupported.
    case effOfflineNotify:
    case effOfflinePrepare:
    case effOfflineRun:
    case effProcessVarIo:
    case effGetMidiProgramName:
    case effGetCurrentMidiProgram:
    case effGetMidiProgramCategory:
    case effHasMidiProgramsChanged:
    case effGetMidiKeyName: return 0;
    // The base opcodes are handled there, and so are unknown ones, which answer 0. A derived
    // dispatcher has to end the same way, or open, close and the program and parameter texts stop
    // working.
    default: return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

// ---------------------------------------------------------------- calls to the host

VstTimeInfo* AudioEffectX::getTimeInfo(VstInt32 filter)
{
    // The pointer comes back as the callback's integer answer. An answer of 0 becomes null, also
    // when there is no host, so callers must test it before use.
    return reinterpret_cast<VstTimeInfo*>(callMaster(audioMasterGetTime, 0, filter));
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events)
{
    // Only the exact answer 1 counts as success here, while the wrappers below accept any nonzero
    // answer.
    return callMaster(audioMasterProcessEvents, 0, 0, events) == 1;
}

void AudioEffectX::wantEvents(VstInt32 filter) { callMaster(audioMasterWantMidi, 0, filter); }

bool AudioEffectX::ioChanged() { return callMaster(audioMasterIOChanged) != 0; }

bool AudioEffectX::sizeWindow(VstInt32 width, VstInt32 height)
{
    // The width travels in the index argument and the height in value.
    return callMaster(audioMasterSizeWindow, width, height) != 0;
}

bool AudioEffectX::updateDisplay() { return callMaster(audioMasterUpdateDisplay) != 0; }

// Call this before a run of setParameterAutomated calls and endEdit after it with the same index,
// so that the host can take the run as one gesture.
bool AudioEffectX::beginEdit(VstInt32 index) { return callMaster(audioMasterBeginEdit, index) != 0; }

bool AudioEffectX::endEdit(VstInt32 index) { return callMaster(audioMasterEndEdit, index) != 0; }

VstInt32 AudioEffectX::canHostDo(const char* text)
{
    VstIntPtr answer = callMaster(audioMasterCanDo, 0, 0, const_cast<char*>(text));
    // Reduces the answer to its sign: 5 gives kVstCanDoYes, -7 gives kVstCanDoNo, and 0, which is
    // also the answer without a host, gives kVstCanDoUnknown.
    return answer > 0 ? kVstCanDoYes : answer < 0 ? kVstCanDoNo : kVstCanDoUnknown;
}

VstInt32 AudioEffectX::getCurrentProcessLevel()
{
    return static_cast<VstInt32>(callMaster(audioMasterGetCurrentProcessLevel));
}

VstInt32 AudioEffectX::getAutomationState() { return static_cast<VstInt32>(callMaster(audioMasterGetAutomationState)); }

double AudioEffectX::updateSampleRate()
{
    VstIntPtr rate = callMaster(audioMasterGetSampleRate);
    // Zero or a negative answer keeps the stored rate, 44100 if none was set. The member is
    // written directly, so an override of setSampleRate is not told: after an answer of 48000,
    // anything derived from the rate must be recomputed by the caller.
    if (rate > 0)
        sampleRate = static_cast<float>(rate);
    return sampleRate;
}

VstInt32 AudioEffectX::updateBlockSize()
{
    VstIntPtr size = callMaster(audioMasterGetBlockSize);
    // Same rule as for the sample rate: only a positive answer replaces the stored size, and
    // setBlockSize is not called.
    if (size > 0)
        blockSize = static_cast<VstInt32>(size);
    return blockSize;
}

// Without a host this gives 0, which cannot be told from a real latency of 0.
VstInt32 AudioEffectX::getInputLatency() { return static_cast<VstInt32>(callMaster(audioMasterGetInputLatency)); }

VstInt32 AudioEffectX::getOutputLatency() { return static_cast<VstInt32>(callMaster(audioMasterGetOutputLatency)); }

bool AudioEffectX::getHostVendorString(char* text)
{
    bool ok = false;
    // The host writes into the scratch buffer, and text then receives at most kVstMaxVendorStrLen
    // characters, so it needs one byte more than that. Without a host the result is false and text
    // becomes empty.
    FillHostText(text, kVstMaxVendorStrLen,
                 [&](char* t) { ok = callMaster(audioMasterGetVendorString, 0, 0, t) != 0; });
    return ok;
}

bool AudioEffectX::getHostProductString(char* text)
{
    bool ok = false;
    FillHostText(text, kVstMaxProductStrLen,
                 [&](char* t) { ok = callMaster(audioMasterGetProductString, 0, 0, t) != 0; });
    return ok;
}

VstInt32 AudioEffectX::getHostVendorVersion() { return static_cast<VstInt32>(callMaster(audioMasterGetVendorVersion)); }

VstInt32 AudioEffectX::getHostLanguage() { return static_cast<VstInt32>(callMaster(audioMasterGetLanguage)); }

}  // namespace KVst2
