#pragma once
// The 2.x extension of the effect base: maps the opcodes 25..79 to virtual methods and adds the host
// calls of 2.x (time information, events, I/O changes, window size, edit gestures).
#include "platform/vst2/AudioEffect.h"

namespace KVst2
{

class AudioEffectX : public AudioEffect
{
public:
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    ~AudioEffectX() override = default;

    // [any thread] The opcodes 25..79, each called on the thread its virtual's mark names.
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    // ---- host-facing virtuals of 2.x
    // [audio] The block is valid only during the call; copy what is needed. Returns 1 when taken.
    virtual VstInt32 processEvents(VstEvents* events)
    {
        (void)events;
        return 0;
    }
    virtual bool canParameterBeAutomated(VstInt32 index)
    {
        (void)index;
        return true;
    }  // [any thread]
    // [any thread] Text may be null: the host only asks whether conversion is supported.
    virtual bool string2parameter(VstInt32 index, char* text)
    {
        (void)index;
        (void)text;
        return false;
    }
    // [any thread] Scratch buffer, bound 24.
    virtual bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text)
    {
        (void)category;
        (void)index;
        (void)text;
        return false;
    }
    // [host set-up] The pin record handed in is a zeroed copy; the dispatcher terminates its texts
    // before the host sees them.
    virtual bool getInputProperties(VstInt32 index, VstPinProperties* properties)
    {
        (void)index;
        (void)properties;
        return false;
    }
    // [host set-up] As getInputProperties.
    virtual bool getOutputProperties(VstInt32 index, VstPinProperties* properties)
    {
        (void)index;
        (void)properties;
        return false;
    }
    // [host set-up] Default: kPlugCategSynth for a synth, else kPlugCategEffect.
    virtual VstPlugCategory getPlugCategory();
    // [host set-up & suspended] Either pointer may be null.
    virtual bool setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output)
    {
        (void)input;
        (void)output;
        return false;
    }
    // [host set-up] Store pointers to records the effect owns (they must outlive the call).
    virtual bool getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output)
    {
        *input = nullptr;
        *output = nullptr;
        return false;
    }
    virtual bool setBypass(bool onOff)
    {
        (void)onOff;
        return false;
    }  // [host set-up | audio]
    virtual bool getEffectName(char* name)
    {
        (void)name;
        return false;
    }  // [host set-up] scratch, bound 32
    virtual bool getVendorString(char* text)
    {
        (void)text;
        return false;
    }  // [host set-up] scratch, bound 64
    virtual bool getProductString(char* text)
    {
        (void)text;
        return false;
    }                                                  // [host set-up] scratch, bound 64
    virtual VstInt32 getVendorVersion() { return 0; }  // [host set-up]
    // [any thread] The hosts' own extensions; the VST3 class query goes to getVst3ClassId instead.
    virtual VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt)
    {
        (void)index;
        (void)value;
        (void)ptr;
        (void)opt;
        return 0;
    }
    // [host set-up] The class id of the VST3 class that replaces this plug-in, for the 'stCA'/'FUID'
    // query; false when there is none.
    virtual bool getVst3ClassId(unsigned char classId[16])
    {
        (void)classId;
        return false;
    }
    // [host set-up] Answers kVstCanDoYes, kVstCanDoNo or kVstCanDoUnknown (0).
    virtual VstInt32 canDo(char* text)
    {
        (void)text;
        return kVstCanDoUnknown;
    }
    virtual VstInt32 getGetTailSize() { return 0; }  // [host set-up] 0 = unknown, 1 = no tail
    // [any thread] The record handed in is a zeroed copy, terminated before the host sees it.
    virtual bool getParameterProperties(VstInt32 index, VstParameterProperties* p)
    {
        (void)index;
        (void)p;
        return false;
    }
    virtual VstInt32 getVstVersion() { return kVstVersion; }  // [host set-up]
    virtual bool beginSetProgram() { return false; }          // [host set-up | user-interface]
    virtual bool endSetProgram() { return false; }            // [host set-up | user-interface]
    virtual VstInt32 getNextShellPlugin(char* name)
    {
        (void)name;
        return 0;
    }                                                                           // [host set-up] scratch, bound 64
    virtual VstInt32 startProcess() { return 0; }                               // [host set-up | audio]
    virtual VstInt32 stopProcess() { return 0; }                                // [host set-up | audio]
    virtual VstInt32 setTotalSampleToProcess(VstInt32 value) { return value; }  // [host set-up | audio]
    virtual bool setPanLaw(VstInt32 type, float value)
    {
        (void)type;
        (void)value;
        return false;
    }  // [host set-up]
    virtual VstInt32 beginLoadBank(VstPatchChunkInfo* info)
    {
        (void)info;
        return 0;
    }  // [any thread]
    virtual VstInt32 beginLoadProgram(VstPatchChunkInfo* info)
    {
        (void)info;
        return 0;
    }  // [any thread]
    // [host set-up & suspended]
    virtual bool setProcessPrecision(VstInt32 precision) { return precision == kVstProcessPrecision32; }
    virtual VstInt32 getNumMidiInputChannels() { return 0; }   // [host set-up]
    virtual VstInt32 getNumMidiOutputChannels() { return 0; }  // [host set-up]

    // ---- calls to the host of 2.x
    // [audio] The host's record (valid during the current block), or null.
    virtual VstTimeInfo* getTimeInfo(VstInt32 filter);
    // [audio] True when the host took the events.
    virtual bool sendVstEventsToHost(VstEvents* events);
    // [host set-up] Asks the host for MIDI (deprecated call some hosts still need).
    virtual void wantEvents(VstInt32 filter = 1);
    // [host set-up] Inputs, outputs, initialDelay or arrangement changed.
    virtual bool ioChanged();
    // [user-interface] True when the host resized the editor's parent window.
    virtual bool sizeWindow(VstInt32 width, VstInt32 height);
    virtual bool updateDisplay();
    // [user-interface] Gesture around setParameterAutomated.
    virtual bool beginEdit(VstInt32 index);
    virtual bool endEdit(VstInt32 index);  // [user-interface]
    // kVstCanDoYes / kVstCanDoNo / kVstCanDoUnknown
    virtual VstInt32 canHostDo(const char* text);
    virtual VstInt32 getCurrentProcessLevel();
    virtual VstInt32 getAutomationState();
    virtual double updateSampleRate();
    virtual VstInt32 updateBlockSize();
    virtual VstInt32 getInputLatency();
    virtual VstInt32 getOutputLatency();
    virtual bool getHostVendorString(char* text);   // text: kVstMaxVendorStrLen + 1 bytes
    virtual bool getHostProductString(char* text);  // text: kVstMaxProductStrLen + 1 bytes
    virtual VstInt32 getHostVendorVersion();
    virtual VstInt32 getHostLanguage();
};

}  // namespace KVst2
