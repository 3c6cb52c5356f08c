/*
 * Turns the host's calls on a plain C record into virtual calls on a C++ object, and the object's
 * requests into calls to the host callback. The constructor fills the record and stores the object
 * in it; the static entries get the object back through ObjectOf, drop the call when there is none
 * and stop exceptions. Opcodes pass through DispatchEffect to the virtual dispatcher, so a derived
 * class sees them first, while audio blocks and parameter values have entries of their own.
 * effClose destroys the object and the record with it, so it must be the host's last call.
 */
#include "platform/vst2/AudioEffect.h"

#include <cstring>

namespace KVst2
{

void CopyText(char* destination, const char* source, size_t limit)
{
    if (destination == nullptr)
        return;
    size_t n = 0;
    if (source != nullptr)
    {
        // The limit is tested before the byte is read, so a source without a terminator is read
        // for at most limit bytes. With limit 24 and a 30-character text, n stops at 24 and the
        // terminator goes to index 24.
        while (n < limit && source[n] != 0)
            ++n;
        std::memcpy(destination, source, n);
    }
    destination[n] = 0;
}

namespace
{
// The cast back from void* is valid because the constructor stores an AudioEffect pointer in the
// record; storing a derived pointer there instead could give a wrong address under multiple
// inheritance.
AudioEffect* ObjectOf(AEffect* e) { return e != nullptr ? static_cast<AudioEffect*>(e->object) : nullptr; }
}  // namespace

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams)
{
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = &AudioEffect::DispatchEffect;
    cEffect.process = &AudioEffect::ProcessAccumulating;
    cEffect.setParameter = &AudioEffect::SetParameter;
    cEffect.getParameter = &AudioEffect::GetParameter;
    // Both counts now exist twice: effSetProgram is checked against the member numPrograms, but
    // isParameterIndex reads the record's numParams. A change to either count has to keep the two
    // copies equal.
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 2;
    cEffect.numOutputs = 2;
    cEffect.flags = effFlagsCanReplacing;  // mandatory in 2.4
    cEffect.ioRatio = 1.0f;
    // The record points back at the object that contains it, so the object must stay at one
    // address for as long as the host holds the record.
    cEffect.object = this;
    cEffect.user = nullptr;  // the host's
    cEffect.uniqueID = 0;
    cEffect.version = 1;
    cEffect.processReplacing = &AudioEffect::ProcessReplacing;
    // The entry is filled in for every effect; effFlagsCanDoubleReplacing, set through
    // canDoubleReplacing, is what announces it to the host.
    cEffect.processDoubleReplacing = &AudioEffect::ProcessDoubleReplacing;
}

AudioEffect::~AudioEffect()
{
    // The derived part of the effect is already destroyed here, so an editor's destructor that
    // goes back through its effect pointer reaches only this base class.
    delete editor;
    editor = nullptr;
    cEffect.object = nullptr;
    cEffect.magic = 0;
}

void AudioEffect::setEditor(AEffEditor* newEditor)
{
    // Setting the same editor again must not delete it, or the member would keep a dangling
    // pointer. Passing null deletes the current editor and clears the flag.
    if (newEditor != editor)
        delete editor;
    editor = newEditor;
    setFlag(effFlagsHasEditor, editor != nullptr);
}

VstIntPtr AudioEffect::callMaster(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return audioMaster != nullptr ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value)
{
    // The value is applied before the host is told, so a host that reads the parameter back from
    // inside the callback gets the new value.
    setParameter(index, value);
    callMaster(audioMasterAutomate, index, 0, nullptr, value);
}

VstInt32 AudioEffect::getMasterVersion()
{
    VstIntPtr version = callMaster(audioMasterVersion);
    return version != 0 ? static_cast<VstInt32>(version) : 1;
}

VstInt32 AudioEffect::getCurrentUniqueId() { return static_cast<VstInt32>(callMaster(audioMasterCurrentId)); }

void AudioEffect::masterIdle() { callMaster(audioMasterIdle); }

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    switch (opcode)
    {
    case effOpen: open(); return 0;
    case effClose: close(); return 0;
    case effSetProgram:
        // The test runs on the full-width value, before the cast to 32 bits could turn a large
        // number into a valid-looking program. An index out of range leaves the current program as
        // it is.
        if (value >= 0 && value < numPrograms)
            setProgram(static_cast<VstInt32>(value));
        return 0;
    case effGetProgram: return getProgram();
    case effSetProgramName:
        if (ptr != nullptr)
        {
            // The host's text may be longer than the limit: hand over a bounded copy.
            char name[kTextScratchSize];
            CopyText(name, static_cast<const char*>(ptr), kVstMaxProgNameLen);
            setProgramName(name);
        }
        return 0;
    case effGetProgramName:
        if (ptr != nullptr)
            FillHostText(static_cast<char*>(ptr), kVstMaxProgNameLen, [&](char* t) { getProgramName(t); });
        return 0;
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName:
        if (ptr == nullptr)
            return 0;
        // Label, display and name methods are reached only with a valid index, so overrides may
        // use it to address a table. For other indices the host reads an empty text, not the old
        // content of its buffer.
        if (!isParameterIndex(index))
        {
            *static_cast<char*>(ptr) = 0;
            return 0;
        }
        // FillHostText runs the lambda before it returns, which is why capturing opcode and index
        // by reference is enough.
        FillHostText(static_cast<char*>(ptr), paramTextBound, [&](char* t) {
            if (opcode == effGetParamLabel)
                getParameterLabel(index, t);
            else if (opcode == effGetParamDisplay)
                getParameterDisplay(index, t);
            else
                getParameterName(index, t);
        });
        return 0;
    case effSetSampleRate: setSampleRate(opt); return 0;
    case effSetBlockSize: setBlockSize(static_cast<VstInt32>(value)); return 0;
    case effMainsChanged:
        if (value != 0)
            resume();
        else
            suspend();
        return 0;
    case effEditGetRect:
        if (editor == nullptr || ptr == nullptr)
            return 0;
        return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
    case effEditOpen:
        // ptr is the host's X11 Window id; value (a host Display on some hosts) is never used.
        return editor != nullptr && editor->open(ptr) ? 1 : 0;
    case effEditClose:
        if (editor != nullptr)
            editor->close();
        return 0;
    case effEditIdle:
        if (editor != nullptr)
            editor->idle();
        return 0;
    // The host's pointer is cleared first, so an override that supplies no chunk leaves null
    // there, not a stale address. A nonzero index asks for the single preset, zero for the whole
    // bank.
    case effGetChunk:
        if (ptr == nullptr)
            return 0;
        *static_cast<void**>(ptr) = nullptr;
        return getChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk:
        // The upper bound is the largest positive VstInt32, so the cast below keeps the size
        // unchanged; 0x100000001, for instance, would otherwise arrive as 1.
        if (ptr == nullptr || value <= 0 || value > 0x7FFFFFFF)
            return 0;
        return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
    default: return 0;
    }
}

// ---------------------------------------------------------------- the record's entries

VstIntPtr AudioEffect::DispatchEffect(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                      float opt)
{
    AudioEffect* effect = ObjectOf(e);
    if (effect == nullptr)
        return 0;
    VstIntPtr result = 0;
    try
    {
        result = effect->dispatcher(opcode, index, value, ptr, opt);
    }
    catch (...)
    {
        result = 0;
    }
    // close() has already run through the dispatcher while the object was still complete, so
    // overrides can use their own members there. The deletion follows even when close() threw, and
    // result is a local, so it outlives the object.
    if (opcode == effClose)
    {
        // The record lives inside the object: the host must not touch it after this call.
        try
        {
            delete effect;
        }
        catch (...)
        {
        }
    }
    return result;
}

void AudioEffect::ProcessAccumulating(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames)
{
    AudioEffect* effect = ObjectOf(e);
    if (effect == nullptr)
        return;
    try
    {
        // An exception ends the block early, and the outputs keep whatever was written up to then.
        effect->process(inputs, outputs, sampleFrames);
    }
    catch (...)
    {
    }
}

void AudioEffect::ProcessReplacing(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames)
{
    AudioEffect* effect = ObjectOf(e);
    if (effect == nullptr)
        return;
    try
    {
        effect->processReplacing(inputs, outputs, sampleFrames);
    }
    catch (...)
    {
    }
}

void AudioEffect::ProcessDoubleReplacing(AEffect* e, double** inputs, double** outputs, VstInt32 sampleFrames)
{
    AudioEffect* effect = ObjectOf(e);
    if (effect == nullptr)
        return;
    try
    {
        effect->processDoubleReplacing(inputs, outputs, sampleFrames);
    }
    catch (...)
    {
    }
}

void AudioEffect::SetParameter(AEffect* e, VstInt32 index, float value)
{
    AudioEffect* effect = ObjectOf(e);
    // The null test must come first, since isParameterIndex reads the object. Overrides reached
    // from the host through this entry therefore get an index from 0 to numParams - 1.
    if (effect == nullptr || !effect->isParameterIndex(index))
        return;
    try
    {
        effect->setParameter(index, value);
    }
    catch (...)
    {
    }
}

float AudioEffect::GetParameter(AEffect* e, VstInt32 index)
{
    AudioEffect* effect = ObjectOf(e);
    if (effect == nullptr || !effect->isParameterIndex(index))
        return 0.0f;
    try
    {
        return effect->getParameter(index);
    }
    catch (...)
    {
        return 0.0f;
    }
}

}  // namespace KVst2
