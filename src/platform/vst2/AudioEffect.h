#pragma once
// Base of a VST 2.4 effect: owns the AEffect record the host sees, routes the record's function
// pointers to virtual methods and maps the base opcodes (0..24) to them. AudioEffectX adds the 2.x
// opcodes. The record's `object` holds this object; `user` is left to the host.
//
// Texts: every text opcode hands the virtual method a zeroed scratch buffer of kTextScratchSize bytes
// and then copies at most the opcode's bound into the host's buffer, always terminated, so a long
// name can never overrun a host buffer.
#include <cstddef>

#include "platform/vst2/AEffEditor.h"
#include "platform/vst2/KVST2Abi.h"

namespace KVst2
{

// Size of the scratch buffer a text method may fill (at most kTextScratchSize - 1 characters).
constexpr size_t kTextScratchSize = 256;

// Bounds (characters without the terminator) the dispatcher applies when it copies into host buffers.
// Parameter texts: the format's own limit is 8, which strict hosts enforce; most hosts allow 24 and
// the parameter identifiers need it, so 24 is the default. Change per effect with setParamTextBound.
constexpr size_t kDefaultParamTextBound = 24;

// Copies at most `limit` bytes of `source` and a terminator into `destination` (limit + 1 bytes).
// A null source gives an empty text.
void CopyText(char* destination, const char* source, size_t limit);

class AudioEffect
{
public:
    // [host set-up] Inside the entry point; the host callback may be null (tests).
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // The record handed to the host.
    AEffect* getAeffect() { return &cEffect; }

    // [any thread] Default mapping of the opcodes 0..24 to the virtual methods below, each called on
    // the thread its mark names; unknown opcodes answer 0.
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    // ---- host-facing virtuals (called through the dispatcher or the record)
    virtual void open() {}     // [host set-up] effOpen
    virtual void close() {}    // [host set-up] effClose, before delete
    virtual void suspend() {}  // [host set-up] effMainsChanged 0
    virtual void resume() {}   // [host set-up] effMainsChanged 1

    virtual void setProgram(VstInt32 program) { curProgram = program; }  // [any thread]
    virtual VstInt32 getProgram() { return curProgram; }                 // [any thread]
    virtual void setProgramName(char* name) { (void)name; }              // [any thread]
    virtual void getProgramName(char* name) { *name = 0; }               // [any thread] scratch buffer, see above

    virtual void getParameterLabel(VstInt32 index, char* label)
    {
        (void)index;
        *label = 0;
    }  // [any thread]
    virtual void getParameterDisplay(VstInt32 index, char* text)
    {
        (void)index;
        *text = 0;
    }  // [any thread]
    virtual void getParameterName(VstInt32 index, char* text)
    {
        (void)index;
        *text = 0;
    }  // [any thread]

    virtual void setSampleRate(float rate) { sampleRate = rate; }   // [host set-up & suspended]
    virtual void setBlockSize(VstInt32 size) { blockSize = size; }  // [host set-up & suspended]

    // [any thread] Store a pointer to the plug-in's own chunk memory; it stays valid until the next
    // getChunk or the effect's end. Returns the size in bytes (0 = none).
    virtual VstInt32 getChunk(void** data, bool isPreset = false)
    {
        (void)data;
        (void)isPreset;
        return 0;
    }
    // [any thread] The host's bytes are valid only during the call.
    virtual VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset = false)
    {
        (void)data;
        (void)byteSize;
        (void)isPreset;
        return 0;
    }

    virtual void setParameter(VstInt32 index, float value)
    {
        (void)index;
        (void)value;
    }  // [any thread]
    virtual float getParameter(VstInt32 index)
    {
        (void)index;
        return 0.0f;
    }  // [any thread]

    // [audio & resumed] Deprecated accumulating form: add into the outputs. The default adds
    // nothing, which is a valid (silent) accumulation.
    virtual void process(float** inputs, float** outputs, VstInt32 sampleFrames)
    {
        (void)inputs;
        (void)outputs;
        (void)sampleFrames;
    }
    // [audio & resumed]
    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
    // [audio & resumed] Only when canDoubleReplacing(true) was set.
    virtual void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames)
    {
        (void)inputs;
        (void)outputs;
        (void)sampleFrames;
    }

    // ---- set-up of the record
    // [host set-up] By the effect itself, at construction or while suspended.
    virtual void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
    virtual void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
    virtual void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
    virtual void setInitialDelay(VstInt32 delay) { cEffect.initialDelay = delay; }
    void setVersion(VstInt32 version) { cEffect.version = version; }
    void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    void canDoubleReplacing(bool state = true) { setFlag(effFlagsCanDoubleReplacing, state); }
    void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
    void isSynth(bool state = true) { setFlag(effFlagsIsSynth, state); }
    void noTail(bool state = true) { setFlag(effFlagsNoSoundInStop, state); }
    void setParamTextBound(size_t bound) { paramTextBound = bound < kTextScratchSize ? bound : kTextScratchSize - 1; }

    // [host set-up] Hands the editor to the effect, which deletes it with itself; sets or clears
    // effFlagsHasEditor.
    virtual void setEditor(AEffEditor* newEditor);
    AEffEditor* getEditor() { return editor; }

    float getSampleRate() const { return sampleRate; }
    VstInt32 getBlockSize() const { return blockSize; }
    VstInt32 getNumPrograms() const { return numPrograms; }
    VstInt32 getNumParams() const { return numParams; }

    // ---- calls to the host (each answers 0 / false without a host callback)
    // [any thread] Applies the value through setParameter, then tells the host (audioMasterAutomate).
    virtual void setParameterAutomated(VstInt32 index, float value);
    // The host's VST version; 1 when it answers 0 or there is no host.
    virtual VstInt32 getMasterVersion();
    virtual VstInt32 getCurrentUniqueId();
    virtual void masterIdle();

    // The host callback with this effect's record.
    VstIntPtr callMaster(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                         float opt = 0.0f);
    audioMasterCallback getAudioMaster() const { return audioMaster; }

protected:
    void setFlag(VstInt32 flag, bool state)
    {
        cEffect.flags = state ? (cEffect.flags | flag) : (cEffect.flags & ~flag);
    }
    // Runs a text method on a zeroed scratch buffer and copies at most `bound` characters to the host.
    template <class Fill>
    static void FillHostText(char* hostBuffer, size_t bound, Fill fill)
    {
        char scratch[kTextScratchSize] = {};
        fill(scratch);
        scratch[kTextScratchSize - 1] = 0;
        CopyText(hostBuffer, scratch, bound);
    }
    bool isParameterIndex(VstInt32 index) const { return index >= 0 && index < cEffect.numParams; }

    audioMasterCallback audioMaster = nullptr;
    AEffEditor* editor = nullptr;
    float sampleRate = 44100.0f;
    VstInt32 blockSize = 1024;
    VstInt32 numPrograms = 0;
    VstInt32 numParams = 0;
    VstInt32 curProgram = 0;
    size_t paramTextBound = kDefaultParamTextBound;
    AEffect cEffect{};

private:
    // The record's function pointers: each finds the object through `object` and never lets an
    // exception reach the host.
    // [any thread] each opcode on the thread its virtual's mark names
    static VstIntPtr DispatchEffect(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    // [audio & resumed]
    static void ProcessAccumulating(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames);
    // [audio & resumed]
    static void ProcessReplacing(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames);
    // [audio & resumed]
    static void ProcessDoubleReplacing(AEffect* e, double** inputs, double** outputs, VstInt32 sampleFrames);
    static void SetParameter(AEffect* e, VstInt32 index, float value);  // [any thread]
    static float GetParameter(AEffect* e, VstInt32 index);              // [any thread]
};

}  // namespace KVst2
