#pragma once
// Base of a VST3 processor component: IComponent with its bus lists, IAudioProcessor with the usual
// defaults, IProcessContextRequirements and IConnectionPoint. FUnknown is left to the final class
// (SingleComponentEffect, or a class of its own), which answers queries through queryAudioEffect.
#include <atomic>
#include <string>
#include <vector>

#include "platform/vst3/KVST3Abi.h"

namespace KVst3
{

class AudioEffect : public IComponent,
                    public IAudioProcessor,
                    public IProcessContextRequirements,
                    public IConnectionPoint
{
public:
    AudioEffect();  // [host set-up] from the factory's createInstance
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // ---- IPluginBase
    // [host set-up & created] kResultFalse when already initialised (the host may call it on two
    // interfaces of one object).
    tresult initialize(FUnknown* context) override;
    tresult terminate() override;  // [host set-up & initialized]

    // ---- IComponent
    // [host set-up & created] kNotImplemented unless a controller class was set (a single object is
    // found by query instead).
    tresult getControllerClassId(TUID classId) override;
    tresult setIoMode(IoMode mode) override;                       // [host set-up & created]
    int32 getBusCount(MediaType type, BusDirection dir) override;  // [host set-up & initialized]
    // [host set-up & initialized]
    tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override;
    tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) override;  // [host set-up]
    // [host set-up & set up & inactive]
    tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) override;
    tresult setActive(TBool state) override;     // [host set-up & set up]
    tresult setState(IBStream* state) override;  // [any thread & initialized]
    tresult getState(IBStream* state) override;  // [any thread & initialized]

    // ---- IAudioProcessor
    // [host set-up & initialized & inactive] Default: takes the arrangements when there is one per
    // audio bus (kResultTrue), else kResultFalse.
    tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                               int32 numOuts) override;
    tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) override;  // [host set-up]
    tresult canProcessSampleSize(int32 symbolicSampleSize) override;  // [host set-up] 32-bit only by default
    uint32 getLatencySamples() override { return 0; }                 // [host set-up]
    // [host set-up & inactive] Keeps the setup when the size is supported.
    tresult setupProcessing(ProcessSetup& setup) override;
    tresult setProcessing(TBool state) override;          // [host set-up | audio & active]
    tresult process(ProcessData& data) override = 0;      // [audio & active & processing]
    uint32 getTailSamples() override { return kNoTail; }  // [host set-up]

    // ---- IProcessContextRequirements
    // [host set-up & initialized & inactive]
    uint32 getProcessContextRequirements() override { return processContextRequirements; }

    // ---- IConnectionPoint (holds a reference to the peer until disconnect or terminate)
    tresult connect(IConnectionPoint* other) override;     // [host set-up]
    tresult disconnect(IConnectionPoint* other) override;  // [host set-up]
    tresult notify(IMessage* message) override;            // [host set-up]

    // ---- buses
    // [host set-up & inactive] Each answers the new bus's index.
    int32 addAudioInput(const char16* name, SpeakerArrangement arrangement, BusType busType = kMain,
                        uint32 flags = kDefaultActive);
    int32 addAudioOutput(const char16* name, SpeakerArrangement arrangement, BusType busType = kMain,
                         uint32 flags = kDefaultActive);
    int32 addEventInput(const char16* name, int32 channels = 16, BusType busType = kMain,
                        uint32 flags = kDefaultActive);
    int32 addEventOutput(const char16* name, int32 channels = 16, BusType busType = kMain,
                         uint32 flags = kDefaultActive);
    void removeAudioBusses();
    void removeEventBusses();

    void setControllerClass(const FUID& cid)
    {
        controllerClass = cid;
        hasControllerClass = true;
    }

    FUnknown* getHostContext() const { return hostContext; }
    bool isInitialized() const { return initialized; }
    IConnectionPoint* getPeer() const { return peer; }
    const ProcessSetup& getProcessSetup() const { return processSetup; }
    bool isActive() const { return active; }
    bool isProcessing() const { return processing.load(std::memory_order_relaxed); }

protected:
    struct Bus
    {
        std::u16string name;
        MediaType mediaType = kAudio;
        BusDirection direction = kInput;
        int32 channelCount = 0;
        BusType busType = kMain;
        uint32 flags = 0;
        SpeakerArrangement arrangement = SpeakerArr::kEmpty;  // audio buses
        bool active = false;
    };

    // Answers IComponent, IPluginBase, IAudioProcessor, IProcessContextRequirements, IConnectionPoint and
    // FUnknown (as the IComponent sub-object); false for anything else.
    bool queryAudioEffect(const char8* _iid, void** obj);

    std::vector<Bus>* busList(MediaType type, BusDirection dir);
    Bus* findBus(MediaType type, BusDirection dir, int32 index);

    std::vector<Bus> audioInputs, audioOutputs, eventInputs, eventOutputs;
    ProcessSetup processSetup{kRealtime, kSample32, 1024, 44100.0};
    IoMode ioMode = kSimple;
    uint32 processContextRequirements = 0;
    bool active = false;
    std::atomic<bool> processing{false};
    FUID controllerClass{};
    bool hasControllerClass = false;

private:
    bool initialized = false;
    FUnknown* hostContext = nullptr;   // one reference, from initialize to terminate
    IConnectionPoint* peer = nullptr;  // one reference, from connect to disconnect
};

}  // namespace KVst3
