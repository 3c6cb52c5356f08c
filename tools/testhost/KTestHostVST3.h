#pragma once
// The test host's VST3 side: loads a module (a .so or a .vst3 bundle) with ModuleEntry and
// GetPluginFactory, makes its first audio-module class, finds the edit controller (the same object,
// or the component's controller class, connected to it), and drives both like a simple host: parameter
// changes and events per block, a fixed transport (playing at 120 BPM in 4/4 from sample 0), states
// through memory streams, and the editor on a headless parent with the run loop fired by hand.
// [host set-up | user-interface | audio] All on the calling thread: the test host plays every host
// role from one thread, processing included.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/vst3/EventList.h"
#include "platform/vst3/KVST3Abi.h"
#include "platform/vst3/KVST3Ref.h"
#include "platform/vst3/ParameterChanges.h"
#include "testhost/KTestHostPlugin.h"
#include "testhost/KTestHostVST3Objects.h"

namespace KTestHost
{

class Vst3Host : public PluginHost
{
public:
    // Throws HostError when the module, its factory or its class is unusable.
    explicit Vst3Host(const std::string& modulePath);
    ~Vst3Host() override;
    Vst3Host(const Vst3Host&) = delete;
    Vst3Host& operator=(const Vst3Host&) = delete;

    // A bundle folder gives Contents/x86_64-linux/<bundle name>.so inside it; anything else is taken as the
    // library itself. The answer is absolute. Throws HostError when the library is missing.
    static std::string ResolveModulePath(const std::string& path);

    std::string name() override { return className; }
    int inputChannels() override;
    int outputChannels() override;
    int latency() override;
    void prepare(double sampleRate, int maxBlock) override;
    void process(const float* const* inputs, float* const* outputs, int frames) override;
    // Each of these first delivers the parameter changes still waiting for the processor.
    std::vector<ParameterDescription> parameters() override;
    // Tells the controller and queues the change for the processor's next block.
    void setParameter(uint32_t id, double normalized) override;
    double getParameter(uint32_t id) override;
    std::vector<uint8_t> saveState() override;
    // The component's setState, then the controller's setComponentState with the same bytes.
    bool loadState(const std::vector<uint8_t>& bytes) override;
    EditorCapture captureEditor(int idleRounds) override { return captureEditorWith(idleRounds, {}); }
    EditorCapture captureEditorWith(int idleRounds, const std::function<void()>& whileOpen) override;
    EditorOutcome openEditor() override;
    void closeEditor() override;
    void pumpEditor(int rounds = 1) override;
    // With no view attached, a view is made for the key and released after it; kResultFalse when the
    // plug-in gives none.
    int64_t sendKey(const HostKey& key) override;
    EditorCapture captureEditorX11(int idleRounds, const X11WhileOpen& whileOpen) override;
    // The editor view with its size before it is attached; null with the outcome set when there is
    // no view or no usable size.
    KVst3::IPtr<KVst3::IPlugView> createSizedView(EditorCapture& result);
    const EditRecorder& edits() const override { return recorder; }
    // Notes become note events of the input event list; controllers, channel pressure and pitch bend
    // become parameter changes of the parameter IMidiMapping assigns to them (dropped when none is);
    // a program change goes the same way (kCtrlProgramChange). Offsets are the sample offsets.
    void queueMidi(const MidiMessage& message) override;
    // Output note events and legacy MIDI controller events as short messages.
    std::vector<MidiMessage> receivedMidi() const override;
    // getLatencySamples at each restartComponent with kLatencyChanged.
    std::vector<int> latencyReports() const override { return latencies; }

    // Stops processing, asks for these audio bus arrangements as a host does for a mono or surround
    // track, and reads the buses again; the plug-in's answer. The next process() starts again.
    KVst3::tresult setArrangements(std::vector<KVst3::SpeakerArrangement> ins,
                                   std::vector<KVst3::SpeakerArrangement> outs);

    // Delivers waiting parameter changes now, through a one-sample silent block.
    void flushParameters();
    // Releases the plug-in and unloads the module (the destructor does it too); afterwards the host
    // objects' heldByPlugin() tell whether the plug-in gave back every reference.
    void close();

    // ---- direct access for tests
    KVst3::IComponent* getComponent() const { return component.get(); }
    KVst3::IAudioProcessor* getProcessor() const { return processor.get(); }
    KVst3::IEditController* getController() const { return controller.get(); }
    bool controllerIsComponent() const { return singleObject; }
    // A separate controller and the component were connected to each other.
    bool halvesConnected() const { return componentConnection && controllerConnection; }
    const std::vector<KVst3::BusInfo>& audioInputBuses() const { return inputBuses; }
    const std::vector<KVst3::BusInfo>& audioOutputBuses() const { return outputBuses; }
    const HostApplication& hostApplication() const { return application; }
    const ComponentHandler& componentHandler() const { return handler; }
    const PlugFrame& plugFrame() const { return frame; }
    // Run-loop registrations the last editor left behind after it was removed.
    size_t editorLeftovers() const { return leftovers; }
    // The view of the editor while captureEditor or captureEditorX11 has it attached; null otherwise.
    KVst3::IPlugView* attachedView() const { return openView; }
    // Events the plug-in put into the output event lists.
    size_t outputEventsReceived() const { return eventsReceived; }
    // Copies of them, in order.
    const std::vector<KVst3::Event>& outputEventsSent() const { return eventsOut; }
    // An event for the next block's input event list, as it is.
    void queueEvent(const KVst3::Event& event) { eventsIn.push_back(event); }
    // The parameter IMidiMapping assigns to a controller of event bus 0; false when none.
    bool midiControllerParameter(KVst3::int16 channel, KVst3::CtrlNumber controller, KVst3::ParamID& id);
    // Points in the input parameter changes of the last block, as (id, value) of each queue's last point;
    // MIDI controller changes follow, one entry per point.
    const std::vector<std::pair<KVst3::ParamID, double>>& lastDeliveredChanges() const { return delivered; }

private:
    void open(const std::string& modulePath);
    void startProcessing();
    void stopProcessing();
    void queueChange(KVst3::ParamID id, double value);
    std::set<KVst3::ParamID> midiControllerParameters();

    // Declared first so that they outlive every plug-in object.
    EditRecorder recorder;
    HostApplication application;
    ComponentHandler handler{recorder};
    PlugFrame frame;
    KVst3::IPlugView* openView = nullptr;
    // The view openEditor keeps attached.
    KVst3::IPtr<KVst3::IPlugView> sessionView;

    void* library = nullptr;
    KVst3::ModuleExitFunc moduleExit = nullptr;
    KVst3::IPtr<KVst3::IPluginFactory> factory;
    KVst3::IPtr<KVst3::IComponent> component;
    KVst3::IPtr<KVst3::IAudioProcessor> processor;
    KVst3::IPtr<KVst3::IEditController> controller;
    KVst3::IPtr<KVst3::IConnectionPoint> componentConnection, controllerConnection;
    bool singleObject = false;
    bool controllerInitialized = false;
    std::string className;

    std::vector<KVst3::BusInfo> inputBuses, outputBuses;
    double sampleRate = 44100.0;
    int maxBlock = 4096;
    bool active = false;
    bool processing = false;
    int64_t samplePosition = 0;

    std::vector<std::pair<KVst3::ParamID, double>> pending;  // in arrival order, one per id
    std::vector<std::pair<KVst3::ParamID, double>> delivered;
    std::unique_ptr<KVst3::ParameterChanges> inputChanges, outputChanges;
    struct TimedChange
    {
        KVst3::ParamID id;
        KVst3::int32 offset;
        double value;
    };
    std::vector<TimedChange> midiChanges;  // for the next block, after `pending`
    std::vector<KVst3::Event> eventsIn;    // for the next block
    std::vector<KVst3::Event> eventsOut;
    std::vector<int> latencies;
    KVst3::EventList inputEvents{1024};
    KVst3::EventList outputEvents{1024};
    KVst3::ProcessContext context{};
    std::vector<std::vector<float>> scratch;  // buffers of the buses and channels the caller does not give
    size_t eventsReceived = 0;
    size_t leftovers = 0;
};

}  // namespace KTestHost
