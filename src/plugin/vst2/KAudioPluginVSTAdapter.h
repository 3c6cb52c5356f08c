// KAudioPluginVSTAdapter: presents one KAudioPlugin to a VST 2.4 host. It owns the plug-in, is
// the plug-in's host adapter (automation, generated MIDI, latency and editor size go back to the
// host through it), keeps the state chunk it hands out, and shows the plug-in's editor in the
// host's window through its nested KEditor.
//
// Every method a host calls and every host-adapter operation runs inside a guard: a KException is
// dropped, any other exception is reported as "SYSTEM EXCEPTION! {0}" with the method's name, and
// the method answers its neutral result. Nothing escapes to the host.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/KLock.h"
#include "core/KMemory.h"
#include "platform/vst2/AEffEditor.h"
#include "platform/vst2/AudioEffectX.h"
#include "plugin/KAudioPlugin.h"

class KAudioPluginVSTAdapter : public KVst2::AudioEffectX, public KAudioPluginAdapter
{
public:
    // The product's registered four-character identifier.
    static constexpr KVst2::VstInt32 UniqueID = KVst2::FourCC('K', 'O', 'r', 'v');
    // Time information wanted before each block (position, tempo, bars, cycle, time signature)
    // and with incoming events (position, tempo, bars, time signature).
    static constexpr KVst2::VstInt32 BlockTimeFilter = 0x3EC7;
    static constexpr KVst2::VstInt32 EventTimeFilter = 0x2E00;
    // Generated MIDI events kept between two blocks; more are dropped (the audio thread never grows
    // the queue).
    static constexpr int32_t MaxQueuedEvents = 512;

    // The editor that shows the plug-in's editor in the host's window. [gui-thread]
    class KEditor : public KVst2::AEffEditor
    {
    public:
        explicit KEditor(KAudioPluginVSTAdapter* adapter);
        ~KEditor() override;

        bool getRect(KVst2::ERect** rect) override;
        bool open(void* window) override;
        void close() override;
        void idle() override;
        bool onKeyDown(KVst2::VstKeyCode& key) override;
        bool onKeyUp(KVst2::VstKeyCode& key) override;
        bool setKnobMode(KVst2::VstInt32) override { return false; }
        bool onWheel(float) override { return false; }

        // Its own two hooks; idle calls the first after its work.
        virtual void AfterIdle() {}
        virtual void Reserved() {}

        KAudioPluginVSTAdapter* GetAdapter() const { return adapter_; }

    private:
        KAudioPluginVSTAdapter* adapter_;
        KVst2::ERect rect_{};  // stays valid after getRect
    };

    // [main-thread] The adapter takes the plug-in (deleted with the adapter). hostCallback may be
    // null (tests): the record keeps its defaults then. Raises KException "Error creating Vst plugin
    // object." without a plug-in; when the construction fails the plug-in stays the caller's.
    KAudioPluginVSTAdapter(KVst2::audioMasterCallback hostCallback, KAudioPlugin* plugin);
    // Deletes the plug-in, counts the instance off (the module goes with the last instance of
    // either road); the base deletes the editor.
    ~KAudioPluginVSTAdapter() override;

    KAudioPlugin* GetPlugin() const { return plugin_; }
    // [user-interface thread] Sets effFlagsHasEditor in the record exactly while the plug-in can
    // show an editor (KAudioPlugin::CanOpenEditor); answers that.
    bool UpdateEditorFlag();

    // ---- the effect's methods
    void setParameter(KVst2::VstInt32 index, float value) override;
    float getParameter(KVst2::VstInt32 index) override;
    void getParameterName(KVst2::VstInt32 index, char* text) override;
    void getParameterDisplay(KVst2::VstInt32 index, char* text) override;
    void getParameterLabel(KVst2::VstInt32 index, char* text) override;
    bool getEffectName(char* name) override;
    bool getProductString(char* text) override;
    bool getVendorString(char* text) override;
    KVst2::VstInt32 getVendorVersion() override { return 1; }
    // The plug-in's tail at the host's rate (as the VST3 side reports it): 1 for none, 0 when
    // it is unknown or endless.
    KVst2::VstInt32 getGetTailSize() override;
    void setSampleRate(float rate) override;
    // [host set-up] The largest block to come: the block path is sized for it here.
    void setBlockSize(KVst2::VstInt32 size) override;
    void resume() override;
    KVst2::VstInt32 processEvents(KVst2::VstEvents* events) override;
    void processReplacing(float** inputs, float** outputs, KVst2::VstInt32 sampleFrames) override;
    void process(float** inputs, float** outputs, KVst2::VstInt32 sampleFrames) override;
    KVst2::VstInt32 getChunk(void** data, bool isPreset) override;
    KVst2::VstInt32 setChunk(void* data, KVst2::VstInt32 byteSize, bool isPreset) override;
    KVst2::VstInt32 canDo(char* text) override;
    bool getInputProperties(KVst2::VstInt32 index, KVst2::VstPinProperties* properties) override;
    bool getOutputProperties(KVst2::VstInt32 index, KVst2::VstPinProperties* properties) override;
    bool setSpeakerArrangement(KVst2::VstSpeakerArrangement* input, KVst2::VstSpeakerArrangement* output) override;
    bool getSpeakerArrangement(KVst2::VstSpeakerArrangement** input, KVst2::VstSpeakerArrangement** output) override;
    bool getVst3ClassId(unsigned char classId[16]) override;

    // ---- the host adapter
    void SendAutomation(int32_t index, double value) override;
    void SendBypassAutomation(bool on) override;
    void GenerateMIDIEvent(int32_t deltaFrames, const uint8_t bytes[4]) override;
    void ReportLatency() override;
    bool ChangeEditorSize(const KEditorSize& size) override;

    // ---- the block path [audio-thread]
    // Copies the host's transport into the plug-in before a block.
    void PrepareProcessing();
    void PerformProcessing(float** inputs, float** outputs, int32_t frames, bool replacing);
    // Sends the queued generated events to the host in one block.
    void SendQueuedEvents();

    // What a VST key becomes for the controls: the character event (type 15) on key down, then the
    // key event (13 down, 14 up) with its code. Zero fields send nothing.
    struct KeyTranslation
    {
        int32_t character = 0;  // the character event's character, 0: none
        int32_t keyCode = 0;    // the key event's code, 0: none
    };
    static KeyTranslation TranslateVSTKey(bool down, int32_t virtualCode, int32_t character, bool shift);
    // The key code of a VST virtual key (0 for keys without one).
    static int32_t VirtualKeyCode(int32_t virtualKey);
    // Translates the key and hands its events to the control; true when one was used.
    bool ProcessVSTKeyDown(bool down, int32_t virtualCode, int32_t character, int32_t modifiers,
                           KAudioPlugin::KEditor* control);

    // ---- for tests
    int32_t GetQueuedEventCount();
    double GetLastPlayingPosition() const { return lastPlayingPosition_; }
    const KByteBufferRef& GetChunkBuffer() const { return chunk_; }
    // The channel tables handed to the block processing in the last block.
    float* const* GetInputTable() const { return inputTable_; }
    float* const* GetOutputTable() const { return outputTable_; }

protected:
    // Hands one control event to the editor's controls; true when one handled it. The window
    // system's controls are reached here; without them nothing takes a key.
    virtual bool DeliverKeyEvent(KAudioPlugin::KEditor* control, int32_t type, int32_t code, int32_t modifiers);

private:
    void Configure(KVst2::audioMasterCallback hostCallback);
    void UpdateTransport(const KVst2::VstTimeInfo& info);
    int32_t HostPointerCount(bool inputs) const;

    KAudioPlugin* plugin_;
    KByteBufferRef chunk_;
    KLock queueLock_;
    KVst2::VstMidiEvent queued_[MaxQueuedEvents] = {};
    int32_t queuedCount_ = 0;
    KVst2::VstMidiEvent sending_[MaxQueuedEvents] = {};
    KVst2::VstEventsArray<MaxQueuedEvents> sendBlock_;
    double lastPlayingPosition_ = 0.0;
    std::atomic<bool> sendingAutomation_{false};
    float* inputTable_[KAudioPlugin::MaxChannels] = {};
    float* outputTable_[KAudioPlugin::MaxChannels] = {};
};
