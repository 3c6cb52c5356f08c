// KAudioPluginVST3Adapter: presents one KAudioPlugin to a VST3 host as a single object that is at
// the same time the processor component and the edit controller (with MIDI-controller mapping),
// and carries the plug-in's host-side callbacks back to the host.
//
// Host parameter identifiers: 0..count-1 are the plug-in's parameters, 32767 its bypass switch,
// 10000..10130 proxies of MIDI controllers 0..130 (129 is pitch bend, 130 program change).
//
// Threads (core/KThreadMarks.h): the SDK's "main thread" is [host set-up] for the set-up calls
// (construction, initialize, setupProcessing, setActive, bus arrangements) and [user-interface]
// for the view; state and parameter calls come on [any thread]; process on [audio].
#pragma once

#include <atomic>
#include <cstdint>

#include "core/KLock.h"
#include "core/KString.h"
#include "platform/vst3/KVST3Abi.h"
#include "platform/vst3/KVST3Ref.h"
#include "platform/vst3/PlugView.h"
#include "platform/vst3/SingleComponentEffect.h"
#include "plugin/KAudioPlugin.h"
#include "plugin/KDeferredInput.h"

class KAudioPluginVST3Adapter : public KVst3::SingleComponentEffect,
                                public KVst3::IMidiMapping,
                                public KAudioPluginAdapter
{
public:
    using tresult = KVst3::tresult;
    using ParamID = KVst3::ParamID;
    using ParamValue = KVst3::ParamValue;

    // Identifiers beyond the plug-in's own parameters: the bypass entry, and 10000 + k for MIDI
    // controller number k (128 aftertouch, 129 pitch bend, 130 program change), which IMidiMapping
    // hands out.
    static constexpr ParamID BypassID = 32767;
    static constexpr ParamID ControllerFirstID = 10000;
    static constexpr int32_t ControllerCount = 131;
    // The bypass entry's flags: can automate, is bypass.
    static constexpr int32_t BypassFlags = 1 | (1 << 16);
    // The title of MIDI entry k: "Controller " and k + 1 (0..129), "Program change" (130).
    static KString MIDIEntryTitle(int32_t k);
    // The group of a plug-in parameter identifier: the text before its first " - ", else empty.
    // Each group is a unit (ids from 1, in the order the parameters list them).
    static KString ParameterGroup(const KString& identifier);
    static constexpr ParamID PitchBendID = ControllerFirstID + 129;
    // Programs 0..127 as the normalized value program / 127.
    static constexpr ParamID ProgramChangeID = ControllerFirstID + 130;
    static constexpr int32_t ProgramChangeSteps = 127;
    // Outgoing MIDI events kept between two blocks; more are dropped (the audio path never allocates).
    static constexpr int32_t EventQueueCapacity = 1024;
    // The largest state a host stream may hand to setState.
    static constexpr int64_t MaxStateSize = int64_t(64) << 20;

    // [user-interface] The editor view a host asks for with createView("editor"). It holds a
    // reference to its adapter while it lives.
    class KEditor : public KVst3::PlugView
    {
    public:
        // [user-interface] Made by createView.
        explicit KEditor(KAudioPluginVST3Adapter* adapter);
        // [user-interface] The host's last release; closes an attached window.
        ~KEditor() override;

        // [user-interface] "X11EmbedWindowID", and the host's parent in memory when the window system serves one.
        tresult isPlatformTypeSupported(KVst3::FIDString type) override;
        // [user-interface] kResultFalse until the plug-in can make an editor (no window system
        // yet, or it failed).
        tresult attached(void* parent, KVst3::FIDString type) override;
        // [user-interface] Hides the editor, which stays.
        tresult removed() override;
        // [user-interface]
        tresult onWheel(float distance) override;
        // [user-interface]
        tresult onKeyDown(char16_t key, int16_t keyCode, int16_t modifiers) override;
        // [user-interface]
        tresult onKeyUp(char16_t key, int16_t keyCode, int16_t modifiers) override;
        // [user-interface] Makes the editor when needed; never below its minimal size.
        tresult getSize(KVst3::ViewRect* size) override;
        // [user-interface]
        tresult onSize(KVst3::ViewRect* newSize) override;
        // [user-interface]
        tresult onFocus(KVst3::TBool state) override;
        // [user-interface]
        tresult setFrame(KVst3::IPlugFrame* frame) override;
        // [user-interface]
        tresult canResize() override;
        // [user-interface] Widens the rectangle to the minimal size.
        tresult checkSizeConstraint(KVst3::ViewRect* rect) override;

        bool IsOpen() const { return open; }

    private:
        // Makes and prepares the plug-in's editor when it has none; whether one is ready now.
        bool EnsureEditor();
        void Close();

        // The host's run loop pumps the window system while the view is attached: a handler on
        // each of its descriptors and a timer. Registered once attached with a frame; every
        // registration is gone when the view is removed, except the one whose own callback is
        // running then (a host must not lose a handler inside its call): that one goes at the
        // host's next call into the view, and does nothing meanwhile.
        class RunLoopClient;
        friend class RunLoopClient;
        static constexpr int32_t MaxRunLoopClients = 3;
        static constexpr uint64_t RunLoopTimerMs = 10;
        void StartRunLoop();
        void StopRunLoop();
        // Unregisters the one left over from a removal inside its own callback.
        void FinishRunLoopRemoval();
        void Unregister(RunLoopClient* client, bool timer);
        // [user-interface] One callback of the run loop: the window system runs what came in.
        void OnRunLoop(RunLoopClient* client, bool timer);

        KAudioPluginVST3Adapter* adapter;
        bool open = false;
        // The host sized the view (onSize) before attached made the editor: rect holds that size.
        bool hostSized = false;
        KVst3::IPtr<KVst3::Linux::IRunLoop> runLoop;
        RunLoopClient* fdClients[MaxRunLoopClients] = {};  // one reference of ours each
        RunLoopClient* timerClient = nullptr;
        RunLoopClient* calling = nullptr;   // the client whose callback runs now
        RunLoopClient* leftOver = nullptr;  // removed inside its own callback, still registered
        bool leftOverIsTimer = false;
        int32_t timerTicks = 0;
    };

    // The class identifier: the VST 2.4 successor form of 'KOrv' and "KOrvanta", the same in every build.
    static constexpr KVst3::FUID ClassID = KVst3::MakeVst2SuccessorClassId(0x4B4F7276, "KOrvanta", false);
    // What the module's factory tells a host about the maker and the one class.
    static KVst3::PFactoryInfo FactoryInfo();
    static KVst3::PClassInfo2 ClassInfo();

    // [host set-up] Takes the plug-in (owned). Nothing else happens before initialize.
    explicit KAudioPluginVST3Adapter(KAudioPlugin* plugin);
    // [host set-up] The last release: the plug-in goes, then the instance is counted off.
    ~KAudioPluginVST3Adapter() override;

    // ---- FUnknown: IMidiMapping, then the component's and the controller's interfaces.
    // [any thread]
    tresult queryInterface(const KVst3::TUID iid, void** obj) override;
    // [any thread]
    KVst3::uint32 addRef() override { return SingleComponentEffect::addRef(); }
    // [any thread]
    KVst3::uint32 release() override { return SingleComponentEffect::release(); }

    // ---- IPluginBase (the component and the controller side are one object)
    // [host set-up] Buses, parameters and the plug-in's first InitProcessing.
    tresult initialize(KVst3::FUnknown* context) override;

    // ---- IComponent (setState and getState also serve the controller)
    // [host set-up] On: InitProcessing (latency reports meanwhile are held back).
    tresult setActive(KVst3::TBool state) override;
    // [any thread] kResultFalse (previous state kept) when the data cannot be read.
    tresult setState(KVst3::IBStream* state) override;
    // [any thread]
    tresult getState(KVst3::IBStream* state) override;

    // ---- IAudioProcessor
    // [host set-up] kResultTrue only when every bus ends up with the arrangement asked for.
    tresult setBusArrangements(KVst3::SpeakerArrangement* inputs, KVst3::int32 numIns,
                               KVst3::SpeakerArrangement* outputs, KVst3::int32 numOuts) override;
    // [any thread]
    KVst3::uint32 getLatencySamples() override;
    // [host set-up] Block size and rate: the block path is sized here and InitProcessing runs.
    tresult setupProcessing(KVst3::ProcessSetup& setup) override;
    // [audio] Parameter changes (settings lock tried, processing lock waited for), events,
    // the block, then the generated events.
    tresult process(KVst3::ProcessData& data) override;
    // [any thread]
    KVst3::uint32 getTailSamples() override;

    // ---- IEditController
    // [any thread] The component's state is this object's own: nothing to read again.
    tresult setComponentState(KVst3::IBStream* state) override;
    // [any thread]
    tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, KVst3::String128 string) override;
    // [any thread]
    tresult getParamValueByString(ParamID id, KVst3::TChar* string, ParamValue& valueNormalized) override;
    // [any thread]
    ParamValue getParamNormalized(ParamID id) override;
    // [any thread] A host's value for the controller reaches the plug-in as a change through
    // process would (settings lock only tried: kResultFalse while a state load holds it), and is
    // never reported back. The MIDI entries only keep theirs to read back.
    tresult setParamNormalized(ParamID id, ParamValue value) override;
    // [user-interface] No view while the plug-in cannot show an editor.
    KVst3::IPlugView* createView(KVst3::FIDString name) override;

    // ---- IMidiMapping: controller c is parameter 10000 + c on every bus and channel; a change of
    // the program-change entry reaches the plug-in as a MIDI program change on channel 1.
    // [any thread]
    tresult getMidiControllerAssignment(KVst3::int32 busIndex, int16_t channel, KVst3::CtrlNumber controller,
                                        ParamID& id) override;

    // ---- KAudioPluginAdapter (KAudioPlugin puts each change inside beginEdit/endEdit)
    // [any thread] performEdit alone; the host's echo of the value is ignored.
    void SendAutomation(int32_t index, double value) override;
    // [user-interface] beginEdit / endEdit for a parameter of the plug-in.
    void BeginEdit(int32_t index) override;
    void EndEdit(int32_t index) override;
    // [any thread]
    void SendBypassAutomation(bool on) override;
    // [any thread] Queued under the queue's lock; handed to the host at the end of process.
    void GenerateMIDIEvent(int32_t deltaFrames, const uint8_t bytes[4]) override;
    // [any thread] Held back while setActive runs.
    void ReportLatency() override;
    // [user-interface] Granted at once while the host itself resizes the view.
    bool ChangeEditorSize(const KEditorSize& size) override;
    // The host grants resizeView and then sizes the view through onSize, now or later: the
    // editor's size changes there only.
    bool IsEditorResizedWhenGranted() const override { return false; }

    // ---- inspection
    KAudioPlugin* GetPlugin() const { return plugin; }
    const KString& GetHostName() const { return hostName; }
    KVst3::SpeakerArrangement GetInputArrangement() const { return inputArrangement; }
    KVst3::SpeakerArrangement GetOutputArrangement() const { return outputArrangement; }
    int32_t GetProcessMode() const { return processMode; }
    int32_t GetLastLatency() const { return lastLatency; }
    int32_t GetLastTail() const { return lastTail; }
    KEditor* GetCurrentView() const { return currentView; }
    // [user-interface] The host's plug frame, as the current view holds it.
    KVst3::IPlugFrame* GetPlugFrame() const;
    // [any thread]
    int32_t GetQueuedEventCount();

private:
    // A plug-in parameter (not a controller entry) while a component handler is known.
    bool IsEditableParameter(int32_t index) const;
    friend class KEditor;

    // [host set-up]
    void BuildAudioBuses();
    void RegisterParameters();
    // [audio] The block's parameter changes (the last point of each queue) and events (null:
    // none) under the settings lock, after what earlier blocks kept; when a state load or the MIDI
    // settings window holds that lock, they are kept for a later block instead of waited for. The
    // processing lock is then taken, as a block takes it.
    void TakeInput(KVst3::IParameterChanges* changes, KVst3::IEventList* events);
    // [audio & settings and processing locks held]
    void ApplyParameterChange(ParamID id, double value);
    void HandleInputEvent(const KVst3::Event& event);
    // [audio]
    void ReadTransport(const KVst3::ProcessContext& context);
    void FlushOutputEvents(KVst3::IEventList* events);
    // [user-interface]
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

    std::atomic<double> controllerValues[ControllerCount] = {};  // the MIDI entries, as hosts set them

    // [audio] What a block brought while the settings lock was taken; setActive(false) forgets its
    // events.
    KDeferredInput<KVst3::Event> deferredInput;

    KLock queueLock;
    KVst3::Event queue[EventQueueCapacity];
    int32_t queued = 0;
};
