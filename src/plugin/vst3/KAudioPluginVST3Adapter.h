// KAudioPluginVST3Adapter: presents one KAudioPlugin to a VST3 host as a single object that is at
// the same time the processor component and the edit controller (with MIDI-controller mapping),
// and carries the plug-in's host-side callbacks back to the host.
//
// Host parameter identifiers: 0..count-1 are the plug-in's parameters, 32767 its bypass switch,
// 10000..10129 proxies of MIDI controllers 0..129 (129 is pitch bend).
//
// Threads: [main-thread] for everything but process ([audio-thread]) and GenerateMIDIEvent
// ([any thread], usually the audio thread inside process).
#pragma once

#include <atomic>
#include <cstdint>

#include "core/KLock.h"
#include "core/KString.h"
#include "plugin/KAudioPlugin.h"
#include "platform/vst3/KVST3Abi.h"
#include "platform/vst3/KVST3Ref.h"
#include "platform/vst3/PlugView.h"
#include "platform/vst3/SingleComponentEffect.h"

class KAudioPluginVST3Adapter : public KVst3::SingleComponentEffect,
                                public KVst3::IMidiMapping,
                                public KAudioPluginAdapter
{
public:
    using tresult = KVst3::tresult;
    using ParamID = KVst3::ParamID;
    using ParamValue = KVst3::ParamValue;

    // Identifiers beyond the plug-in's own parameters: the bypass entry, and 10000 + k for MIDI
    // controller number k (128 aftertouch, 129 pitch bend), which IMidiMapping hands out.
    static constexpr ParamID BypassID = 32767;
    static constexpr ParamID ControllerFirstID = 10000;
    static constexpr int32_t ControllerCount = 130;
    // The bypass entry's flags: can automate, is bypass.
    static constexpr int32_t BypassFlags = 1 | (1 << 16);
    // The title of MIDI entry k (0..129): "Controller " and k + 1.
    static KString MIDIEntryTitle(int32_t k);
    static constexpr ParamID PitchBendID = ControllerFirstID + 129;
    // Outgoing MIDI events kept between two blocks; more are dropped (the audio path never allocates).
    static constexpr int32_t EventQueueCapacity = 1024;
    // The largest state a host stream may hand to setState.
    static constexpr int64_t MaxStateSize = int64_t(64) << 20;

    // The editor view a host asks for with createView("editor"). It holds a reference to its
    // adapter while it lives. [main-thread]
    class KEditor : public KVst3::PlugView
    {
    public:
        explicit KEditor(KAudioPluginVST3Adapter* adapter);
        ~KEditor() override;

        tresult isPlatformTypeSupported(KVst3::FIDString type) override;
        // kResultFalse until the plug-in can make an editor (no window system yet, or it failed).
        tresult attached(void* parent, KVst3::FIDString type) override;
        tresult removed() override;
        tresult onWheel(float distance) override;
        tresult onKeyDown(char16_t key, int16_t keyCode, int16_t modifiers) override;
        tresult onKeyUp(char16_t key, int16_t keyCode, int16_t modifiers) override;
        tresult getSize(KVst3::ViewRect* size) override;
        tresult onSize(KVst3::ViewRect* newSize) override;
        tresult onFocus(KVst3::TBool state) override;
        tresult setFrame(KVst3::IPlugFrame* frame) override;
        tresult canResize() override;
        tresult checkSizeConstraint(KVst3::ViewRect* rect) override;

        bool IsOpen() const { return open; }

    private:
        // Makes and prepares the plug-in's editor when it has none; whether one is ready now.
        bool EnsureEditor();
        void Close();

        KAudioPluginVST3Adapter* adapter;
        bool open = false;
    };

    // The class identifier: the VST 2.4 successor form of 'KOrv' and "KOrvanta", the same in every build.
    static constexpr KVst3::FUID ClassID = KVst3::MakeVst2SuccessorClassId(0x4B4F7276, "KOrvanta", false);
    // What the module's factory tells a host about the maker and the one class.
    static KVst3::PFactoryInfo FactoryInfo();
    static KVst3::PClassInfo2 ClassInfo();

    // Takes the plug-in (owned). Nothing else happens before initialize.
    explicit KAudioPluginVST3Adapter(KAudioPlugin* plugin);
    ~KAudioPluginVST3Adapter() override;

    // ---- FUnknown: IMidiMapping, then the component's and the controller's interfaces.
    tresult queryInterface(const KVst3::TUID iid, void** obj) override;
    KVst3::uint32 addRef() override { return SingleComponentEffect::addRef(); }
    KVst3::uint32 release() override { return SingleComponentEffect::release(); }

    // ---- IPluginBase (the component and the controller side are one object)
    tresult initialize(KVst3::FUnknown* context) override;

    // ---- IComponent (setState and getState also serve the controller)
    tresult setActive(KVst3::TBool state) override;
    // kResultFalse (previous state kept) when the data cannot be read.
    tresult setState(KVst3::IBStream* state) override;
    tresult getState(KVst3::IBStream* state) override;

    // ---- IAudioProcessor
    // kResultTrue only when every bus ends up with the arrangement asked for.
    tresult setBusArrangements(KVst3::SpeakerArrangement* inputs, KVst3::int32 numIns,
                               KVst3::SpeakerArrangement* outputs, KVst3::int32 numOuts) override;
    KVst3::uint32 getLatencySamples() override;
    tresult setupProcessing(KVst3::ProcessSetup& setup) override;
    tresult process(KVst3::ProcessData& data) override;
    KVst3::uint32 getTailSamples() override;

    // ---- IEditController
    // The component's state is this object's own: nothing to read again.
    tresult setComponentState(KVst3::IBStream* state) override;
    tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, KVst3::String128 string) override;
    tresult getParamValueByString(ParamID id, KVst3::TChar* string, ParamValue& valueNormalized) override;
    ParamValue getParamNormalized(ParamID id) override;
    KVst3::IPlugView* createView(KVst3::FIDString name) override;

    // ---- IMidiMapping: controller c is parameter 10000 + c on every bus and channel.
    tresult getMidiControllerAssignment(KVst3::int32 busIndex, int16_t channel, KVst3::CtrlNumber controller,
                                        ParamID& id) override;

    // ---- KAudioPluginAdapter (each change goes to the host inside beginEdit/endEdit)
    void SendAutomation(int32_t index, double value) override;
    void SendBypassAutomation(bool on) override;
    void GenerateMIDIEvent(int32_t deltaFrames, const uint8_t bytes[4]) override;
    void ReportLatency() override;
    bool ChangeEditorSize(const KEditorSize& size) override;

    // ---- inspection
    KAudioPlugin* GetPlugin() const { return plugin; }
    const KString& GetHostName() const { return hostName; }
    KVst3::SpeakerArrangement GetInputArrangement() const { return inputArrangement; }
    KVst3::SpeakerArrangement GetOutputArrangement() const { return outputArrangement; }
    int32_t GetProcessMode() const { return processMode; }
    int32_t GetLastLatency() const { return lastLatency; }
    int32_t GetLastTail() const { return lastTail; }
    KEditor* GetCurrentView() const { return currentView; }
    // The host's plug frame, as the current view holds it.
    KVst3::IPlugFrame* GetPlugFrame() const;
    int32_t GetQueuedEventCount();

private:
    friend class KEditor;

    void BuildAudioBuses();
    void RegisterParameters();
    void ApplyParameterChanges(KVst3::IParameterChanges* changes);
    void ApplyParameterChange(ParamID id, double value);
    void ReadTransport(const KVst3::ProcessContext& context);
    void HandleInputEvents(KVst3::IEventList* events);
    void FlushOutputEvents(KVst3::IEventList* events);
    KSynchronizer* GetWindowLock() const;

    KAudioPlugin* plugin;
    KString hostName;
    KVst3::SpeakerArrangement inputArrangement = KVst3::SpeakerArr::kStereo;
    KVst3::SpeakerArrangement outputArrangement = KVst3::SpeakerArr::kStereo;
    int32_t processMode = -1;
    double lastPlayingPosition = 0.0;
    std::atomic<bool> sending{false};
    std::atomic<bool> activating{false};
    std::atomic<bool> resizing{false};
    int32_t lastLatency = 0;
    int32_t lastTail = 0;
    bool countedInstance = false;
    KEditor* currentView = nullptr;  // not owned: the host's; the view clears it when it goes

    KLock queueLock;
    KVst3::Event queue[EventQueueCapacity];
    int32_t queued = 0;
};
