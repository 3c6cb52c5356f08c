#pragma once
// The test host's VST 2.4 side: loads a plug-in through "VSTPluginMain" (else "main"), answers its
// host calls like a simple offline host (fixed transport: playing at 120 BPM in 4/4 from sample 0),
// and drives it.
// [host set-up | user-interface | audio] Usually all on one thread; a test may process on one thread
// and call the effect's other entries (setParameter, getParameter, the dispatcher) from another:
// the host's answers to the plug-in are serialised for that.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/vst2/KVST2Abi.h"
#include "testhost/KTestHostPlugin.h"

namespace KTestHost
{

class Vst2Host : public PluginHost
{
public:
    // Throws HostError when the library, its entry or its effect record is unusable. With an entry
    // name only that export is tried ("main" is the one Ardour asks for first).
    explicit Vst2Host(const std::string& libraryPath, const std::string& entryName = "");
    ~Vst2Host() override;
    Vst2Host(const Vst2Host&) = delete;
    Vst2Host& operator=(const Vst2Host&) = delete;

    std::string name() override;
    int inputChannels() override { return effect->numInputs; }
    int outputChannels() override { return effect->numOutputs; }
    int latency() override { return effect->initialDelay; }
    void prepare(double sampleRate, int maxBlock) override;
    void process(const float* const* inputs, float* const* outputs, int frames) override;
    std::vector<ParameterDescription> parameters() override;
    void setParameter(uint32_t id, double normalized) override;
    double getParameter(uint32_t id) override;
    std::vector<uint8_t> saveState() override;
    bool loadState(const std::vector<uint8_t>& bytes) override;
    EditorCapture captureEditor(int idleRounds) override { return captureEditorWith(idleRounds, {}); }
    EditorCapture captureEditorWith(int idleRounds, const std::function<void()>& whileOpen) override;
    int64_t sendKey(const HostKey& key) override;
    EditorCapture captureEditorX11(int idleRounds, const X11WhileOpen& whileOpen) override;
    EditorOutcome openEditor() override;
    void closeEditor() override;
    void pumpEditor(int rounds = 1) override;
    // The editor's size before it opens; false with the outcome set when there is no usable one.
    bool editorSize(EditorCapture& result);
    const EditRecorder& edits() const override { return recorder; }
    // Sent with effProcessEvents right before the block they belong to.
    void queueMidi(const MidiMessage& message) override;
    std::vector<MidiMessage> receivedMidi() const override;
    // initialDelay of the record at each audioMasterIOChanged.
    std::vector<int> latencyReports() const override { return latencies; }

    // ---- direct access for tests
    KVst2::AEffect* getEffect() { return effect; }
    KVst2::VstIntPtr dispatch(KVst2::VstInt32 opcode, KVst2::VstInt32 index = 0, KVst2::VstIntPtr value = 0,
                              void* ptr = nullptr, float opt = 0.0f);
    // effCanDo: 1, 0 or -1.
    KVst2::VstIntPtr canDo(const char* text);
    // Which entry name was used.
    const std::string& entryName() const { return entry; }
    // MIDI events the plug-in sent through audioMasterProcessEvents.
    size_t midiEventsReceived() const { return midiReceived; }
    // Copies of them, whole.
    const std::vector<KVst2::VstMidiEvent>& midiEventsSent() const { return midiOut; }
    // Hands the events to the plug-in now with effProcessEvents, as they are (the caller's block).
    KVst2::VstIntPtr sendEvents(KVst2::VstEvents* events) { return dispatch(KVst2::effProcessEvents, 0, 0, events); }
    // Host opcodes the plug-in called, in order (without the frequent time-information requests).
    const std::vector<KVst2::VstInt32>& hostCalls() const { return calls; }
    // The last size the editor asked for through audioMasterSizeWindow.
    int32_t requestedEditorWidth() const { return sizeWidth; }
    int32_t requestedEditorHeight() const { return sizeHeight; }

private:
    static KVst2::VstIntPtr HostCallback(KVst2::AEffect* effect, KVst2::VstInt32 opcode, KVst2::VstInt32 index,
                                         KVst2::VstIntPtr value, void* ptr, float opt);
    KVst2::VstIntPtr answer(KVst2::VstInt32 opcode, KVst2::VstInt32 index, KVst2::VstIntPtr value, void* ptr,
                            float opt);
    void stop();
    std::string text(KVst2::VstInt32 opcode, KVst2::VstInt32 index);

    void* library = nullptr;
    KVst2::AEffect* effect = nullptr;
    std::recursive_mutex answering;  // the host's state that the plug-in's calls change
    std::string entry;
    EditRecorder recorder;
    KVst2::VstTimeInfo timeInfo{};
    double sampleRate = 44100.0;
    int blockSize = 4096;
    bool resumed = false;
    std::atomic<bool> inProcess{false};
    int64_t samplePosition = 0;
    size_t midiReceived = 0;
    std::vector<KVst2::VstMidiEvent> midiOut;
    std::vector<KVst2::VstMidiEvent> midiIn;  // waiting for the next block
    std::vector<KVst2::VstIntPtr> midiBlock;  // laid out as VstEvents
    std::vector<int> latencies;
    std::vector<KVst2::VstInt32> calls;
    int32_t sizeWidth = 0;
    int32_t sizeHeight = 0;
    std::vector<float*> inputPointers, outputPointers;
};

}  // namespace KTestHost
