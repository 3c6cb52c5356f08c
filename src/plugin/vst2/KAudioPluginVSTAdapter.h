// KAudioPluginVSTAdapter: presents one KAudioPlugin to a VST 2.4 host. It owns the plug-in, is
// the plug-in's host adapter (automation, generated MIDI, latency and editor size go back to the
// host through it), keeps the state chunk it hands out, and shows the plug-in's editor in the
// host's window through its nested KEditor.
//
// The audio thread never waits for the plug-in's settings lock (a state load, the MIDI settings
// window): a host value (setParameter) or a MIDI event (processEvents) that finds it taken is held
// back, the newest value per parameter and the events in their order, and handed on first by the
// next call of the audio thread that gets the lock (setParameter, processEvents or a block).
// Suspending the plug-in forgets the held events and keeps the held values.
//
// Every method a host calls and every host-adapter operation runs inside a guard: a KException is
// dropped, any other exception is reported as "SYSTEM EXCEPTION! {0}" with the method's name, and
// the method answers its neutral result. Nothing escapes to the host.
//
// Threads (core/KThreadMarks.h): the host's "main thread" is [host set-up] for the set-up calls
// (construction, effSetSampleRate, effSetBlockSize, effMainsChanged, the speaker arrangement)
// and [user-interface] for the editor; state and parameter calls come on [any thread]; blocks
// and their events on [audio].
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "core/KLock.h"
#include "core/KMemory.h"
#include "platform/vst2/AEffEditor.h"
#include "platform/vst2/AudioEffectX.h"
#include "plugin/KAudioPlugin.h"
#include "plugin/KDeferredInput.h"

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

    // [user-interface] The editor that shows the plug-in's editor in the host's window.
    class KEditor : public KVst2::AEffEditor
    {
    public:
        // [host set-up] Made with the adapter.
        explicit KEditor(KAudioPluginVSTAdapter* adapter);
        // [host set-up] The SDK base deletes it with the adapter.
        ~KEditor() override;

        // [user-interface] effEditGetRect: makes the editor when needed.
        bool getRect(KVst2::ERect** rect) override;
        // [user-interface] effEditOpen.
        bool open(void* window) override;
        // [user-interface] effEditClose: hides the editor, which stays.
        void close() override;
        // [user-interface] effEditIdle: the plug-in's idle work and the queued events.
        void idle() override;
        // [user-interface] effEditKeyDown.
        bool onKeyDown(KVst2::VstKeyCode& key) override;
        // [user-interface] effEditKeyUp.
        bool onKeyUp(KVst2::VstKeyCode& key) override;
        // [user-interface]
        bool setKnobMode(KVst2::VstInt32) override { return false; }
        // [user-interface]
        bool onWheel(float) override { return false; }

        // [user-interface] Its own two hooks; idle calls the first after its work.
        virtual void AfterIdle() {}
        virtual void Reserved() {}

        KAudioPluginVSTAdapter* GetAdapter() const { return adapter_; }

    private:
        KAudioPluginVSTAdapter* adapter_;
        KVst2::ERect rect_{};  // stays valid after getRect
    };

    // [host set-up] The adapter takes the plug-in (deleted with the adapter). hostCallback may be
    // null (tests): the record keeps its defaults then. Raises KException "Error creating Vst plugin
    // object." without a plug-in; when the construction fails the plug-in stays the caller's.
    KAudioPluginVSTAdapter(KVst2::audioMasterCallback hostCallback, KAudioPlugin* plugin);
    // [host set-up] effClose: deletes the plug-in, counts the instance off (the module goes with
    // the last instance of either road); the base deletes the editor.
    ~KAudioPluginVSTAdapter() override;

    KAudioPlugin* GetPlugin() const { return plugin_; }
    // [host set-up | user-interface] Sets effFlagsHasEditor in the record exactly while the
    // plug-in can show an editor (KAudioPlugin::CanOpenEditor); answers that.
    bool UpdateEditorFlag();

    // ---- the effect's methods
    // [any thread] Ignored while SendAutomation reports a value (the host's echo). Held back on an
    // audio thread that finds the settings lock taken; any other thread waits for it.
    void setParameter(KVst2::VstInt32 index, float value) override;
    // [any thread]
    float getParameter(KVst2::VstInt32 index) override;
    // [any thread] The parameter's identifier, cut to the host's buffer.
    void getParameterName(KVst2::VstInt32 index, char* text) override;
    // [any thread]
    void getParameterDisplay(KVst2::VstInt32 index, char* text) override;
    // [any thread]
    void getParameterLabel(KVst2::VstInt32 index, char* text) override;
    // [any thread]
    bool getEffectName(char* name) override;
    // [any thread]
    bool getProductString(char* text) override;
    // [any thread]
    bool getVendorString(char* text) override;
    // [any thread]
    KVst2::VstInt32 getVendorVersion() override { return 1; }
    // [any thread] The plug-in's tail at the host's rate (as the VST3 side reports it): 1 for
    // none, 0 when it is unknown or endless.
    KVst2::VstInt32 getGetTailSize() override;
    // [host set-up] effSetSampleRate: above 100 Hz the plug-in takes it and InitProcessing runs.
    void setSampleRate(float rate) override;
    // [host set-up] effSetBlockSize: the largest block to come; the block path is sized for it here.
    void setBlockSize(KVst2::VstInt32 size) override;
    // [host set-up] effMainsChanged (on): asks for MIDI when it takes it, then InitProcessing.
    void resume() override;
    // [host set-up] effMainsChanged (off): forgets the MIDI events held back for a block, so that
    // no note sounds long after it was played; the held parameter values still count.
    void suspend() override;
    // [audio] The events of the coming block; held back while the settings lock is taken.
    KVst2::VstInt32 processEvents(KVst2::VstEvents* events) override;
    // [audio]
    void processReplacing(float** inputs, float** outputs, KVst2::VstInt32 sampleFrames) override;
    // [audio] Accumulating.
    void process(float** inputs, float** outputs, KVst2::VstInt32 sampleFrames) override;
    // [any thread] The state, valid until the next call or the adapter's end.
    KVst2::VstInt32 getChunk(void** data, bool isPreset) override;
    // [any thread] 0 (state kept) for data that cannot be read.
    KVst2::VstInt32 setChunk(void* data, KVst2::VstInt32 byteSize, bool isPreset) override;
    // [any thread]
    KVst2::VstInt32 canDo(char* text) override;
    // [host set-up]
    bool getInputProperties(KVst2::VstInt32 index, KVst2::VstPinProperties* properties) override;
    // [host set-up]
    bool getOutputProperties(KVst2::VstInt32 index, KVst2::VstPinProperties* properties) override;
    // [host set-up] Sets the plug-in's channel layout (InitProcessing when it changes).
    bool setSpeakerArrangement(KVst2::VstSpeakerArrangement* input, KVst2::VstSpeakerArrangement* output) override;
    // [host set-up]
    bool getSpeakerArrangement(KVst2::VstSpeakerArrangement** input, KVst2::VstSpeakerArrangement** output) override;
    // [any thread]
    bool getVst3ClassId(unsigned char classId[16]) override;
    // [user-interface] A host without a display announcing its parent in memory
    // (KHeadlessVendorIndex, plugin/KHeadlessParent.h): 1 when the record is taken, for the next
    // effEditOpen with it; 0 for anything else.
    KVst2::VstIntPtr vendorSpecific(KVst2::VstInt32 index, KVst2::VstIntPtr value, void* ptr, float opt) override;

    // ---- the host adapter
    // [any thread] Reported through setParameterAutomated with the echo ignored.
    void SendAutomation(int32_t index, double value) override;
    // [any thread] Does nothing (canDo "bypass" answers no).
    void SendBypassAutomation(bool on) override;
    // [any thread] Queued under the queue's lock; sent after the block.
    void GenerateMIDIEvent(int32_t deltaFrames, const uint8_t bytes[4]) override;
    // [any thread]
    void ReportLatency() override;
    // [user-interface]
    bool ChangeEditorSize(const KEditorSize& size) override;
    // [user-interface] audioMasterBeginEdit / audioMasterEndEdit for a parameter of the plug-in.
    void BeginEdit(int32_t index) override;
    void EndEdit(int32_t index) override;

    // ---- the block path
    // [audio] Copies the host's transport into the plug-in before a block.
    void PrepareProcessing();
    // [audio]
    void PerformProcessing(float** inputs, float** outputs, int32_t frames, bool replacing);
    // [audio] Sends the queued generated events to the host in one block.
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
    // [user-interface] Translates the key and hands its events to the control; true when one
    // was used.
    bool ProcessVSTKeyDown(bool down, int32_t virtualCode, int32_t character, int32_t modifiers,
                           KAudioPlugin::KEditor* control);

    // ---- for tests
    // [any thread]
    int32_t GetQueuedEventCount();
    // [any thread] What is held back for the next call that gets the settings lock.
    int32_t GetHeldEventCount();
    int32_t GetHeldChangeCount();
    double GetLastPlayingPosition() const { return lastPlayingPosition_; }
    const KByteBufferRef& GetChunkBuffer() const { return chunk_; }
    // The channel tables handed to the block processing in the last block.
    float* const* GetInputTable() const { return inputTable_; }
    float* const* GetOutputTable() const { return outputTable_; }

protected:
    // [user-interface] Hands one control event to the editor's controls; true when one handled
    // it. The window system's controls are reached here; without them nothing takes a key.
    virtual bool DeliverKeyEvent(KAudioPlugin::KEditor* control, int32_t type, int32_t code, int32_t modifiers);

private:
    void Configure(KVst2::audioMasterCallback hostCallback);
    void UpdateTransport(const KVst2::VstTimeInfo& info);
    int32_t HostPointerCount(bool inputs) const;
    // [audio] Hold back what found the settings lock taken (nothing when another thread is at
    // the store this moment).
    void HoldChange(KVst2::VstInt32 index, float value);
    void HoldEvents(const KVst2::VstEvents& events);
    // [audio & settings and processing locks held] Hands on what was held back; true when events
    // were among it.
    bool HandOnHeldInput();
    // [any thread & settings lock held] The parameter took a newer value than the one held.
    void ForgetHeldChange(KVst2::VstInt32 index);
    // [audio] The window system runs what the MIDI posted soon.
    void RequestEditorUpdate();

    KAudioPlugin* plugin_;
    KByteBufferRef chunk_;
    KLock queueLock_;
    KVst2::VstMidiEvent queued_[MaxQueuedEvents] = {};
    int32_t queuedCount_ = 0;
    KVst2::VstMidiEvent sending_[MaxQueuedEvents] = {};
    KVst2::VstEventsArray<MaxQueuedEvents> sendBlock_;
    // What the audio thread held back for a later call, under heldLock_, which the audio thread
    // only tries and no one holds while calling out; holding_ tells without the lock whether
    // anything is held. The hand-on takes it all out into handing_ and hands it on from there,
    // under the settings lock.
    using HeldMIDI = std::array<uint8_t, 4>;
    using HeldInput = KDeferredInput<HeldMIDI, 0>;  // the four bytes are all a MIDI event holds
    KLock heldLock_;
    HeldInput held_;
    std::atomic<bool> holding_{false};
    HeldInput handing_;       // [audio & settings lock held]
    bool handingOn_ = false;  // [audio & settings lock held]
    double lastPlayingPosition_ = 0.0;
    std::atomic<bool> sendingAutomation_{false};
    float* inputTable_[KAudioPlugin::MaxChannels] = {};
    float* outputTable_[KAudioPlugin::MaxChannels] = {};
    // The headless parent the host announced, until the editor closes.
    void* headlessAnnounced_ = nullptr;
};
