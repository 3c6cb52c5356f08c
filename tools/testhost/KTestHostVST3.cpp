/*
 * Loads a VST3 module on Linux, builds its component, processor and controller, and drives them
 * the way a small offline host would. The constructor resolves the path and runs open(); close()
 * undoes each step in reverse and also serves a half-finished open(). Parameter changes collect in
 * pending and MIDI in midiChanges and eventsIn until process() hands them over with the next
 * block, so the calls that read or write plug-in state first push pending through with
 * flushParameters(). The transport is derived from samplePosition, which starts again at 0 with
 * each startProcessing(). Editors run either for the length of one capture call or as a session
 * kept in sessionView, and both share the frame member that supplies their timers.
 */
#include "testhost/KTestHostVST3.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/os/KOSLibrary.h"
#include "platform/vst3/KVST3Text.h"
#include "platform/vst3/MemoryStream.h"
#include "testhost/KHeadlessParent.h"
#include "testhost/KTestHostX11.h"

namespace KTestHost
{

using namespace KVst3;

namespace
{
// Quarter notes per minute, used both for the tempo reported to the plug-in and for turning
// samples into musical time, so the two agree.
constexpr double kTempo = 120.0;

// Converts at most capacity UTF-16 units, which bounds the read when a plug-in fills a String128
// without a terminator. A null pointer gives an empty string. A full 128 units need at most 384
// bytes of UTF-8, well inside the buffer.
std::string ToUtf8(const char16* text, size_t capacity)
{
    char buffer[1024] = {};
    Utf16ToUtf8(buffer, sizeof buffer,
                text != nullptr ? std::u16string(text, StringLength16(text, capacity)).c_str() : u"");
    return buffer;
}
}  // namespace

// Accepts either a bundle directory or the library file itself. "/x/Foo.vst3" as a directory
// becomes "/x/Foo.vst3/Contents/x86_64-linux/Foo.so"; a regular file comes back as its normalised
// absolute path. Anything else throws HostError.
std::string Vst3Host::ResolveModulePath(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec).lexically_normal();
    if (ec)
        throw HostError(path + ": cannot make the path absolute");
    // "Foo.vst3/" keeps its trailing slash through normalisation and so has an empty file name.
    // Without this step stem() would be empty and the library would be looked for as ".so".
    if (p.has_filename() == false)
        p = p.parent_path();
    if (fs::is_directory(p, ec))
    {
        fs::path library = p / "Contents" / "x86_64-linux" / (p.stem().string() + ".so");
        if (!fs::is_regular_file(library, ec))
            throw HostError(path + ": the bundle has no " + library.lexically_relative(p).string());
        return library.string();
    }
    if (!fs::is_regular_file(p, ec))
        throw HostError(path + ": no such module");
    return p.string();
}

Vst3Host::Vst3Host(const std::string& modulePath)
{
    // A constructor that throws does not get its destructor run, so whatever open() had already
    // acquired must be released here before the error goes on.
    try
    {
        open(ResolveModulePath(modulePath));
    }
    catch (...)
    {
        close();
        throw;
    }
}

Vst3Host::~Vst3Host() { close(); }

// Brings the plug-in up in the order VST3 asks for: module entry, factory, component, controller,
// connection, state, buses. Each failure throws and leaves the members as far as they got; close()
// tests each of them before use. The plug-in is left inactive, and prepare() or the first
// process() starts it.
void Vst3Host::open(const std::string& libraryPath)
{
    library = KOS::LoadLibrary(libraryPath);
    if (library == nullptr)
        throw HostError("cannot load " + libraryPath + ": " + KOS::LastLibraryError());
    auto entry = reinterpret_cast<ModuleEntryFunc>(KOS::FindSymbol(library, "ModuleEntry"));
    auto exit = reinterpret_cast<ModuleExitFunc>(KOS::FindSymbol(library, "ModuleExit"));
    auto getFactory = reinterpret_cast<GetFactoryProc>(KOS::FindSymbol(library, "GetPluginFactory"));
    if (getFactory == nullptr)
        throw HostError(libraryPath + " is not a VST3 module: no GetPluginFactory");
    if (entry == nullptr || exit == nullptr)
        throw HostError(libraryPath + " is not a Linux VST3 module: ModuleEntry or ModuleExit is missing");
    if (!entry(library))
        throw HostError(libraryPath + ": ModuleEntry failed");
    // Stored only after ModuleEntry succeeded, because close() takes a non-null value as the sign
    // that ModuleExit is owed.
    moduleExit = exit;

    IPtr<IPluginFactory> raw = IPtr<IPluginFactory>::adopt(getFactory());
    if (!raw)
        throw HostError(libraryPath + ": GetPluginFactory gave no factory");
    // The query yields a reference of its own, so the one handed out by GetPluginFactory can be
    // dropped right after it.
    factory = QueryInterface<IPluginFactory>(raw.get());
    if (!factory)
        throw HostError(libraryPath + ": the factory does not answer IPluginFactory");
    raw.reset();
    if (IPtr<IPluginFactory3> f3 = QueryInterface<IPluginFactory3>(factory.get()))
        f3->setHostContext(&application);

    PClassInfo info{};
    bool found = false;
    for (int32 i = 0; i < factory->countClasses() && !found; ++i)
    {
        PClassInfo candidate{};
        if (factory->getClassInfo(i, &candidate) != kResultOk)
            continue;
        // These are fixed-size arrays filled by the plug-in; forcing the last character to zero
        // keeps strcmp and the assignment to className inside them.
        candidate.category[sizeof candidate.category - 1] = 0;
        candidate.name[sizeof candidate.name - 1] = 0;
        // The first class of the audio category wins; further ones in the same module are ignored.
        if (std::strcmp(candidate.category, kVstAudioEffectClass) == 0)
        {
            info = candidate;
            found = true;
        }
    }
    if (!found)
        throw HostError(libraryPath + ": the factory has no audio module class");
    className = info.name;

    void* obj = nullptr;
    if (factory->createInstance(info.cid, IComponent::iid.data(), &obj) != kResultOk || obj == nullptr)
        throw HostError(libraryPath + ": cannot create the audio module");
    component = IPtr<IComponent>::adopt(static_cast<IComponent*>(obj));
    if (component->initialize(&application) != kResultOk)
    {
        component.reset();  // a failed initialize is followed by release only
        throw HostError(libraryPath + ": the component refused to initialize");
    }
    processor = QueryInterface<IAudioProcessor>(component.get());
    if (!processor)
        throw HostError(libraryPath + ": the component does not answer IAudioProcessor");

    // The controller: the component itself, or a class of its own connected to it.
    controller = QueryInterface<IEditController>(component.get());
    // When one object plays both roles it has been initialised already through the component.
    // controllerInitialized is then not set, which keeps close() from terminating the same object
    // twice.
    singleObject = static_cast<bool>(controller);
    if (!controller)
    {
        TUID controllerId = {};
        // A missing or unwilling controller is not an error: the host carries on with a null
        // controller. parameters() then returns an empty list, getParameter() throws, and
        // setParameter() still queues for the processor.
        if (component->getControllerClassId(controllerId) == kResultOk &&
            factory->createInstance(controllerId, IEditController::iid.data(), &obj) == kResultOk && obj != nullptr)
        {
            controller = IPtr<IEditController>::adopt(static_cast<IEditController*>(obj));
            if (controller->initialize(&application) != kResultOk)
            {
                // Released without terminate, as for the component, since initialisation failed.
                controller.reset();
            }
            else
            {
                controllerInitialized = true;
                componentConnection = QueryInterface<IConnectionPoint>(component.get());
                controllerConnection = QueryInterface<IConnectionPoint>(controller.get());
                if (componentConnection && controllerConnection)
                {
                    // Each side is told about the other, which is how a separate controller and
                    // component exchange messages. Both must offer IConnectionPoint, otherwise
                    // neither is connected.
                    componentConnection->connect(controllerConnection.get());
                    controllerConnection->connect(componentConnection.get());
                }
            }
        }
    }
    if (controller)
    {
        // Edits performed in the plug-in's own editor come in through the controller only;
        // queueing them here is what carries them to the processor with the next block.
        handler.onPerform = [this](ParamID id, ParamValue value) { queueChange(id, value); };
        handler.onRestart = [this](int32 flags) {
            // Records the latency at the moment the plug-in announces a change, so a test can see
            // each reported value in order.
            if ((flags & kLatencyChanged) != 0 && processor)
                latencies.push_back(static_cast<int>(processor->getLatencySamples()));
        };
        controller->setComponentHandler(&handler);
        // Brings a fresh controller in line with the component's defaults.
        IPtr<MemoryStream> state = IPtr<MemoryStream>::adopt(new MemoryStream());
        if (component->getState(state.get()) == kResultOk)
        {
            // getState leaves the stream at its end, so without the rewind the controller would
            // find nothing to read.
            state->seek(0, kIBSeekSet);
            controller->setComponentState(state.get());
        }
    }

    // Buses: the default-active ones are switched on, every one gets buffers when processing.
    for (BusDirection dir : {kInput, kOutput})
    {
        std::vector<BusInfo>& list = dir == kInput ? inputBuses : outputBuses;
        for (int32 i = 0; i < component->getBusCount(kAudio, dir); ++i)
        {
            BusInfo bus{};
            if (component->getBusInfo(kAudio, dir, i, bus) != kResultOk)
                continue;
            // With at most 64 channels, the 64-bit silence mask built in process() has a bit for
            // each of them.
            if (bus.channelCount < 0 || bus.channelCount > 64)
                throw HostError("a bus reports an impossible channel count");
            list.push_back(bus);
            if (bus.flags & kDefaultActive)
                component->activateBus(kAudio, dir, i, 1);
        }
        for (int32 i = 0; i < component->getBusCount(kEvent, dir); ++i)
        {
            BusInfo bus{};
            if (component->getBusInfo(kEvent, dir, i, bus) == kResultOk && (bus.flags & kDefaultActive))
                component->activateBus(kEvent, dir, i, 1);
        }
    }
    // Reads the arrangements the plug-in already has and offers the same ones back, so the
    // negotiation call takes place without asking for a different layout. The answer itself is not
    // checked; the buses are read again instead.
    std::vector<SpeakerArrangement> ins(inputBuses.size()), outs(outputBuses.size());
    for (size_t i = 0; i < ins.size(); ++i)
        processor->getBusArrangement(kInput, static_cast<int32>(i), ins[i]);
    for (size_t i = 0; i < outs.size(); ++i)
        processor->getBusArrangement(kOutput, static_cast<int32>(i), outs[i]);
    processor->setBusArrangements(ins.data(), static_cast<int32>(ins.size()), outs.data(),
                                  static_cast<int32>(outs.size()));
    // The answer may have changed the buses.
    for (size_t i = 0; i < inputBuses.size(); ++i)
        component->getBusInfo(kAudio, kInput, static_cast<int32>(i), inputBuses[i]);
    for (size_t i = 0; i < outputBuses.size(); ++i)
        component->getBusInfo(kAudio, kOutput, static_cast<int32>(i), outputBuses[i]);

    // Without a controller the count is 0 and only the fixed extra room remains. With 10
    // parameters the sizes passed are 170 for input and 26 for output.
    const int32 count = controller ? controller->getParameterCount() : 0;
    // Room for every MIDI controller proxy too, with several points each.
    inputChanges = std::make_unique<ParameterChanges>(count + 160, 64);
    outputChanges = std::make_unique<ParameterChanges>(count + 16, 16);
}

// Tears down in the reverse order of open(): editor, processing, connections, controller,
// component, factory, library. Pointers and flags are cleared on the way, so a second call finds
// nothing to do. All plug-in objects must be gone before the library is unloaded, as releasing
// them runs code inside it.
void Vst3Host::close()
{
    closeEditor();
    if (component)
    {
        stopProcessing();
        // The handler is a member of this host, so the controller must let go of it before the
        // host disappears.
        if (controller)
            controller->setComponentHandler(nullptr);
        if (componentConnection && controllerConnection)
        {
            componentConnection->disconnect(controllerConnection.get());
            controllerConnection->disconnect(componentConnection.get());
        }
        componentConnection.reset();
        controllerConnection.reset();
        // Only a controller of its own class is terminated here; a combined object gets its single
        // terminate through the component below.
        if (controller && controllerInitialized)
            controller->terminate();
        controller.reset();
        processor.reset();
        component->terminate();
        component.reset();
    }
    controller.reset();
    processor.reset();
    // The factory is shared by every host of the module in the process and may outlive this one: a
    // context of ours it still holds would dangle once we are gone.
    if (factory && application.heldByPlugin() > 0)
        if (IPtr<IPluginFactory3> f3 = QueryInterface<IPluginFactory3>(factory.get()))
            f3->setHostContext(nullptr);
    factory.reset();
    if (library != nullptr)
    {
        // ModuleExit has to run while the code is still mapped, and only after the factory has
        // been released.
        if (moduleExit != nullptr)
            moduleExit();
        moduleExit = nullptr;
        KOS::FreeLibrary(library);
        library = nullptr;
    }
}

// Mirrors startProcessing() backwards: processing off first, then inactive. The flags make it
// harmless on a host that is already stopped or was only partly started.
void Vst3Host::stopProcessing()
{
    if (processing)
        processor->setProcessing(0);
    if (active)
        component->setActive(0);
    processing = false;
    active = false;
}

// Offers a new speaker layout and returns the plug-in's answer as it is. VST3 allows this only
// while inactive, hence the stop. The bus list is read again even after a refusal, because the
// plug-in may have settled on a layout of its own. The host stays stopped; the next process()
// starts it again with the last rate and block size.
tresult Vst3Host::setArrangements(std::vector<SpeakerArrangement> ins, std::vector<SpeakerArrangement> outs)
{
    stopProcessing();
    const tresult answer = processor->setBusArrangements(ins.data(), static_cast<int32>(ins.size()), outs.data(),
                                                         static_cast<int32>(outs.size()));
    for (size_t i = 0; i < inputBuses.size(); ++i)
        component->getBusInfo(kAudio, kInput, static_cast<int32>(i), inputBuses[i]);
    for (size_t i = 0; i < outputBuses.size(); ++i)
        component->getBusInfo(kAudio, kOutput, static_cast<int32>(i), outputBuses[i]);
    return answer;
}

// The channel counts are those of the first audio bus, the one process() connects to the caller's
// buffers. A plug-in without such a bus reports 0.
int Vst3Host::inputChannels() { return inputBuses.empty() ? 0 : inputBuses[0].channelCount; }
int Vst3Host::outputChannels() { return outputBuses.empty() ? 0 : outputBuses[0].channelCount; }
int Vst3Host::latency() { return static_cast<int>(processor->getLatencySamples()); }

// Sets up the rate and the largest block, then starts processing from sample 0. Both values must
// be positive. They are stored only once the plug-in has accepted them, so after a refusal the
// previous pair remains for a later start.
void Vst3Host::prepare(double rate, int block)
{
    if (rate <= 0.0 || block <= 0)
        throw HostError("invalid sample rate or block size");
    // setupProcessing is only permitted on an inactive component, so a running one is stopped
    // first.
    stopProcessing();
    if (processor->canProcessSampleSize(kSample32) != kResultTrue)
        throw HostError("the plug-in cannot process 32-bit samples");
    ProcessSetup setup{kRealtime, kSample32, block, rate};
    if (processor->setupProcessing(setup) != kResultOk)
        throw HostError("the plug-in refused the process setup");
    sampleRate = rate;
    maxBlock = block;
    startProcessing();
    if (!pending.empty())
    {
        // Settings made before the start reach the processor first; then it starts again from rest,
        // so the first block of audio already runs with them.
        flushParameters();
        stopProcessing();
        startProcessing();
    }
}

void Vst3Host::startProcessing()
{
    // Only a refused setActive counts as a failure. The answer of setProcessing is ignored, so a
    // plug-in that does not implement it still runs.
    if (component->setActive(1) != kResultOk)
        throw HostError("the plug-in refused to become active");
    active = true;
    processor->setProcessing(1);
    processing = true;
    samplePosition = 0;
}

// Keeps one entry per parameter, with the last value winning: id 5 set to 0.2 and then 0.7 leaves
// the single entry (5, 0.7), in the place of the first.
void Vst3Host::queueChange(ParamID id, double value)
{
    for (auto& change : pending)
        if (change.first == id)
        {
            change.second = value;
            return;
        }
    pending.emplace_back(id, value);
}

// Runs one block. inputs and outputs must hold a pointer for each channel of the first input and
// output bus; a null pointer is replaced by a scratch buffer. Zero or negative frames do nothing,
// and more than maxBlock throws. If the plug-in fails the block, HostError is thrown,
// samplePosition stays put, and the queued changes are already used up.
void Vst3Host::process(const float* const* inputs, float* const* outputs, int frames)
{
    if (frames <= 0)
        return;
    // Starts lazily with the last accepted settings. This comes before the size check, and
    // prepare() may itself call back into process() for a one-sample block, which finds active set
    // and so does not recurse further.
    if (!active)
        prepare(sampleRate, maxBlock);
    if (frames > maxBlock)
        throw HostError("block larger than the prepared block size");

    // Channel pointers of every bus; the main buses carry the caller's buffers.
    size_t channels = 0;
    for (const BusInfo& b : inputBuses)
        channels += static_cast<size_t>(b.channelCount);
    for (const BusInfo& b : outputBuses)
        channels += static_cast<size_t>(b.channelCount);
    // Grown before any pointer into it is taken; resizing during the fill would happen while bus
    // buffers already refer to it.
    if (scratch.size() < channels)
        scratch.resize(channels);
    // Sized in full up front, so that the address of each bus's pointer list stays put while
    // channelBuffers32 refers to it.
    std::vector<std::vector<Sample32*>> pointers(inputBuses.size() + outputBuses.size());
    std::vector<AudioBusBuffers> ins(inputBuses.size()), outs(outputBuses.size());
    // Shared by both fill calls, so that no two channels of the block end up on the same scratch
    // buffer.
    size_t next = 0;
    auto fill = [&](const std::vector<BusInfo>& buses, std::vector<AudioBusBuffers>& buffers, size_t base, bool input) {
        for (size_t b = 0; b < buses.size(); ++b)
        {
            std::vector<Sample32*>& ptrs = pointers[base + b];
            const int32 n = buses[b].channelCount;
            for (int32 c = 0; c < n; ++c)
            {
                std::vector<float>& s = scratch[next++];
                s.assign(static_cast<size_t>(frames), 0.0f);
                float* given = b == 0 ? (input ? const_cast<float*>(inputs[c]) : outputs[c]) : nullptr;
                ptrs.push_back(given != nullptr ? given : s.data());
            }
            buffers[b].numChannels = n;
            // One bit per channel marks silent input. Only the additional input buses are flagged,
            // as their scratch buffers hold zeros: 2 channels give (1 << 2) - 1 = 3. With 64
            // channels the shift would be undefined, so all bits are set directly.
            buffers[b].silenceFlags = (input && b != 0 && n > 0) ? (n >= 64 ? ~uint64{0} : (uint64{1} << n) - 1) : 0;
            buffers[b].channelBuffers32 = ptrs.data();
        }
    };
    fill(inputBuses, ins, 0, true);
    fill(outputBuses, outs, inputBuses.size(), false);

    inputChanges->clear();
    // Holds what the queues accepted for this block only. A change that is refused is left out
    // here and is not tried again, since pending is cleared either way.
    delivered.clear();
    for (const auto& change : pending)
    {
        int32 index = 0;
        IParamValueQueue* queue = inputChanges->addParameterData(change.first, index);
        if (queue != nullptr && queue->addPoint(0, change.second, index) == kResultOk)
            delivered.push_back(change);
    }
    pending.clear();
    // Unlike the pending settings, which all land on sample 0, these keep the offset of their MIDI
    // message, and several for one parameter are all kept.
    for (const TimedChange& change : midiChanges)
    {
        int32 index = 0;
        IParamValueQueue* queue = inputChanges->addParameterData(change.id, index);
        if (queue != nullptr && queue->addPoint(change.offset, change.value, index) == kResultOk)
            delivered.emplace_back(change.id, change.value);
    }
    midiChanges.clear();
    outputChanges->clear();
    inputEvents.clear();
    for (Event& e : eventsIn)
        inputEvents.addEvent(e);
    eventsIn.clear();
    outputEvents.clear();

    // Position in quarter notes: 44100 samples at 44100 Hz are 1 second, times 120 / 60 gives 2.0.
    const double ppq = static_cast<double>(samplePosition) / sampleRate * kTempo / 60.0;
    context = ProcessContext{};
    context.state = kPlaying | kTempoValid | kTimeSigValid | kProjectTimeMusicValid | kBarPositionValid;
    context.sampleRate = sampleRate;
    context.projectTimeSamples = samplePosition;
    context.projectTimeMusic = ppq;
    // Start of the current bar, with 4 quarters to a bar: a position of 9.5 gives 9.5 / 4 = 2.375,
    // cut to 2, so 8.0.
    context.barPositionMusic = static_cast<double>(static_cast<int64_t>(ppq / 4.0)) * 4.0;
    context.tempo = kTempo;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;

    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    data.numInputs = static_cast<int32>(ins.size());
    data.numOutputs = static_cast<int32>(outs.size());
    data.inputs = ins.empty() ? nullptr : ins.data();
    data.outputs = outs.empty() ? nullptr : outs.data();
    data.inputParameterChanges = inputChanges.get();
    data.outputParameterChanges = outputChanges.get();
    data.inputEvents = &inputEvents;
    data.outputEvents = &outputEvents;
    data.processContext = &context;
    tresult processed = kResultFalse;
    countedBlock([&] { processed = processor->process(data); });
    if (processed != kResultOk)
        throw HostError("the plug-in failed to process a block");
    eventsReceived += static_cast<size_t>(outputEvents.getEventCount());
    // Copied out because outputEvents is cleared at the start of the next block, while eventsOut
    // goes on growing across blocks.
    for (int32 i = 0; i < outputEvents.getEventCount(); ++i)
    {
        Event e{};
        if (outputEvents.getEvent(i, e) == kResultOk)
            eventsOut.push_back(e);
    }
    samplePosition += frames;
}

// Gets queued settings to the processor without waiting for the caller's next block, by running
// one sample of silence through it. That is a real block: samplePosition moves on by one and
// queued MIDI goes along with it. With nothing pending it does nothing. A stopped host is started
// and stays started.
void Vst3Host::flushParameters()
{
    if (pending.empty())
        return;
    if (!active)
    {
        prepare(sampleRate, maxBlock);  // delivers them on its way
        return;
    }
    // One sample per channel of the main buses; process() provides the buffers of the other buses
    // itself.
    std::vector<std::vector<float>> in(static_cast<size_t>(inputChannels()), std::vector<float>(1, 0.0f));
    std::vector<std::vector<float>> out(static_cast<size_t>(outputChannels()), std::vector<float>(1, 0.0f));
    std::vector<const float*> inPointers;
    std::vector<float*> outPointers;
    for (auto& c : in)
        inPointers.push_back(c.data());
    for (auto& c : out)
        outPointers.push_back(c.data());
    process(inPointers.data(), outPointers.data(), 1);
}

// Asks the plug-in which parameter stands for a MIDI controller on event bus 0. The id is preset
// to kNoParamId and tested afterwards, so an answer of true that left it unassigned still counts
// as no mapping.
bool Vst3Host::midiControllerParameter(int16 channel, CtrlNumber number, ParamID& id)
{
    IPtr<IMidiMapping> mapping = QueryInterface<IMidiMapping>(controller.get());
    if (!mapping)
        return false;
    id = kNoParamId;
    return mapping->getMidiControllerAssignment(0, channel, number, id) == kResultTrue && id != kNoParamId;
}

// Sorts a message into one of two queues for the next block. Notes become events; controllers,
// channel pressure, pitch bend and program changes become parameter changes, because VST3 delivers
// those as parameters. Other kinds of message, and controllers the plug-in has not mapped, are
// dropped.
void Vst3Host::queueMidi(const MidiMessage& message)
{
    const uint8_t status = message.bytes[0] & 0xF0;
    const int16 channel = static_cast<int16>(message.bytes[0] & 0x0F);
    const uint8_t d1 = message.bytes[1] & 0x7F, d2 = message.bytes[2] & 0x7F;
    if (status == 0x90 || status == 0x80)
    {
        Event e{};
        e.sampleOffset = message.offset;
        e.flags = kIsLive;
        // By MIDI convention a note-on with velocity 0 is a note-off: 0x90 60 0 takes the other
        // branch and releases pitch 60.
        if (status == 0x90 && d2 > 0)
        {
            e.type = kNoteOnEvent;
            // The final -1 is VST3's value for a note without an id, so notes are matched by
            // channel and pitch.
            e.noteOn = NoteOnEvent{channel, static_cast<int16>(d1), 0.0f, static_cast<float>(d2) / 127.0f, 0, -1};
        }
        else
        {
            e.type = kNoteOffEvent;
            e.noteOff = NoteOffEvent{channel, static_cast<int16>(d1), static_cast<float>(d2) / 127.0f, -1, 0.0f};
        }
        eventsIn.push_back(e);
        return;
    }
    CtrlNumber number = 0;
    double value = 0.0;
    switch (status)
    {
    case 0xB0:
        number = static_cast<CtrlNumber>(d1);
        value = d2 / 127.0;
        break;
    case 0xD0:
        number = kAfterTouch;
        value = d1 / 127.0;
        break;
    case 0xE0:
        number = kPitchBend;
        // Two 7-bit halves, low one first, scaled from 0..16383 to 0..1: the centre position, 0
        // and 64, gives 8192 / 16383, about 0.50003.
        value = static_cast<double>(d1 | (d2 << 7)) / 16383.0;
        break;
    case 0xC0:
        number = kCtrlProgramChange;
        value = d1 / 127.0;
        break;
    default: return;
    }
    ParamID id = kNoParamId;
    if (midiControllerParameter(channel, number, id))
        midiChanges.push_back({id, message.offset, value});
}

// Translates the events collected since the host was created back into MIDI bytes. Event types and
// controller numbers with no counterpart here are left out, so the list can be shorter than
// eventsOut.
std::vector<MidiMessage> Vst3Host::receivedMidi() const
{
    std::vector<MidiMessage> list;
    // Rounds instead of truncating, so a velocity that queueMidi() scaled down returns intact: 100
    // / 127 comes back as 100 even if the float lands just below. Clamping first keeps the result
    // within 7 bits.
    auto seven = [](double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 127.0)); };
    for (const Event& e : eventsOut)
    {
        MidiMessage m;
        m.offset = e.sampleOffset;
        if (e.type == kNoteOnEvent)
        {
            m.bytes[0] = static_cast<uint8_t>(0x90 | (e.noteOn.channel & 0x0F));
            m.bytes[1] = static_cast<uint8_t>(e.noteOn.pitch & 0x7F);
            m.bytes[2] = seven(e.noteOn.velocity);
        }
        else if (e.type == kNoteOffEvent)
        {
            m.bytes[0] = static_cast<uint8_t>(0x80 | (e.noteOff.channel & 0x0F));
            m.bytes[1] = static_cast<uint8_t>(e.noteOff.pitch & 0x7F);
            m.bytes[2] = seven(e.noteOff.velocity);
        }
        else if (e.type == kLegacyMIDICCOutEvent)
        {
            const uint8_t ch = static_cast<uint8_t>(e.midiCCOut.channel & 0x0F);
            const uint8_t v = static_cast<uint8_t>(e.midiCCOut.value & 0x7F),
                          v2 = static_cast<uint8_t>(e.midiCCOut.value2 & 0x7F);
            const int number = e.midiCCOut.controlNumber;
            // Numbers below 128 are ordinary controllers; VST3 places pressure, pitch bend and
            // program change above them, and each needs its own status byte. Only pitch bend uses
            // both values, the low half first.
            if (number < 128)
                m = MidiMessage{m.offset, {static_cast<uint8_t>(0xB0 | ch), static_cast<uint8_t>(number), v}};
            else if (number == kAfterTouch)
                m = MidiMessage{m.offset, {static_cast<uint8_t>(0xD0 | ch), v, 0}};
            else if (number == kPitchBend)
                m = MidiMessage{m.offset, {static_cast<uint8_t>(0xE0 | ch), v, v2}};
            else if (number == kCtrlProgramChange)
                m = MidiMessage{m.offset, {static_cast<uint8_t>(0xC0 | ch), v, 0}};
            else
                continue;
        }
        else
        {
            continue;
        }
        list.push_back(m);
    }
    return list;
}

// Collects the parameters that stand for MIDI controllers, looking at channel 0 only. Several
// controllers may share one parameter, which the set reduces to a single entry.
std::set<ParamID> Vst3Host::midiControllerParameters()
{
    std::set<ParamID> ids;
    IPtr<IMidiMapping> mapping = QueryInterface<IMidiMapping>(controller.get());
    if (!mapping)
        return ids;
    for (int16 c = 0; c <= kCtrlQuarterFrame; ++c)
    {
        ParamID id = kNoParamId;
        if (mapping->getMidiControllerAssignment(0, 0, c, id) == kResultTrue && id != kNoParamId)
            ids.insert(id);
    }
    return ids;
}

std::vector<ParameterDescription> Vst3Host::parameters()
{
    std::vector<ParameterDescription> list;
    if (!controller)
        return list;
    // Queued settings are delivered before the values are read, so the list does not describe a
    // plug-in that still has changes waiting.
    flushParameters();
    const std::set<ParamID> proxies = midiControllerParameters();
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        ParameterInfo info{};
        if (controller->getParameterInfo(i, info) != kResultOk)
            continue;
        ParameterDescription p;
        p.id = info.id;
        p.name = ToUtf8(info.title, 128);
        p.label = ToUtf8(info.units, 128);
        p.value = controller->getParamNormalized(info.id);
        String128 text = {};
        // Without a text from the plug-in, display stays as the description was created.
        if (controller->getParamStringByValue(info.id, p.value, text) == kResultOk)
            p.display = ToUtf8(text, 128);
        // True for parameters that are neither bypass, read-only nor program-change ones and do
        // not merely stand for a MIDI controller.
        p.stateful = (info.flags & (kIsBypass | kIsReadOnly | kIsProgramChange)) == 0 && proxies.count(info.id) == 0;
        list.push_back(p);
    }
    return list;
}

// The controller takes the value at once and the processor gets it with the next block. Both are
// needed, as a VST3 controller does not pass on values set by the host.
void Vst3Host::setParameter(uint32_t id, double normalized)
{
    if (controller)
        controller->setParamNormalized(id, normalized);
    queueChange(id, normalized);
}

double Vst3Host::getParameter(uint32_t id)
{
    if (!controller)
        throw HostError("the plug-in has no edit controller");
    flushParameters();
    return controller->getParamNormalized(id);
}

// Returns the component's state only; the controller's own is not included. The flush matters
// because the processor side writes it: after setParameter(3, 0.25) the bytes would otherwise
// still hold the old value.
std::vector<uint8_t> Vst3Host::saveState()
{
    flushParameters();
    IPtr<MemoryStream> stream = IPtr<MemoryStream>::adopt(new MemoryStream());
    if (component->getState(stream.get()) != kResultOk)
        throw HostError("the plug-in could not write its state");
    return stream->bytes();
}

bool Vst3Host::loadState(const std::vector<uint8_t>& bytes)
{
    // Older queued changes go in before the state does. Left waiting, they would be applied by the
    // next block and overwrite what was just loaded.
    flushParameters();
    IPtr<MemoryStream> stream = IPtr<MemoryStream>::adopt(new MemoryStream(bytes.data(), bytes.size()));
    if (component->setState(stream.get()) != kResultOk)
        return false;
    if (controller)
    {
        // A second stream over the same bytes, because the component's reading has moved the first
        // one on.
        IPtr<MemoryStream> again = IPtr<MemoryStream>::adopt(new MemoryStream(bytes.data(), bytes.size()));
        controller->setComponentState(again.get());  // kNotImplemented from a controller that reads the component
    }
    return true;
}

// Creates a view and writes its size to result. An empty return means the caller should stop and
// report result.outcome, which becomes BadSize when the width or height is not positive and is
// otherwise left as it was.
IPtr<IPlugView> Vst3Host::createSizedView(EditorCapture& result)
{
    if (!controller)
        return {};
    IPtr<IPlugView> view = IPtr<IPlugView>::adopt(controller->createView(ViewType::kEditor));
    if (!view)
        return {};
    // As Ardour does: the window is sized from the view's size before the view is attached to it.
    ViewRect rect{0, 0, 0, 0};
    if (view->getSize(&rect) == kResultOk)
    {
        result.width = rect.getWidth();
        result.height = rect.getHeight();
    }
    if (result.width <= 0 || result.height <= 0)
    {
        result.outcome = EditorOutcome::BadSize;
        return {};
    }
    return view;
}

// Opens the editor in a memory-backed parent, lets its timers run idleRounds times, calls
// whileOpen and returns the picture. The view lives only for this call. Each early return reports
// through outcome how far it got.
EditorCapture Vst3Host::captureEditorWith(int idleRounds, const std::function<void()>& whileOpen)
{
    EditorCapture result;
    IPtr<IPlugView> view = createSizedView(result);
    if (!view)
        return result;
    if (view->isPlatformTypeSupported(kHeadlessPlatformType) != kResultTrue)
    {
        result.outcome = EditorOutcome::NoHeadlessParent;
        return result;
    }
    HeadlessParent parent;
    // The frame must be in place before attached(), since a view may look for its run loop and
    // register timers while it is attaching.
    view->setFrame(&frame);
    if (view->attached(parent.record(), kHeadlessPlatformType) != kResultOk)
    {
        view->setFrame(nullptr);
        leftovers = frame.dropLeftovers();
        result.outcome = EditorOutcome::NotOpened;
        return result;
    }
    // Lets sendKey() reach this view while whileOpen runs. It does not own the view, so it is
    // cleared before the view goes.
    openView = view.get();
    for (int i = 0; i < idleRounds; ++i)
        frame.fireTimers();
    if (whileOpen)
    {
        whileOpen();
        // One more round, so that what whileOpen changed can still be drawn before the picture is
        // taken.
        frame.fireTimers();
    }
    openView = nullptr;
    view->removed();
    view->setFrame(nullptr);
    // Released before the leftovers are taken, so handlers the view gives up in its destructor are
    // not counted against it.
    view.reset();
    leftovers = frame.dropLeftovers();
    if (!parent.hasPicture())
    {
        result.outcome = EditorOutcome::NothingDrawn;
        return result;
    }
    result.outcome = EditorOutcome::Captured;
    result.pictureWidth = parent.width();
    result.pictureHeight = parent.height();
    result.pixels = parent.pixels();
    return result;
}

// Opens an editor that stays up until closeEditor(), replacing one already open. Captured here
// means only that it opened; no picture is taken. The parent lives on the heap because it has to
// outlast this call.
EditorOutcome Vst3Host::openEditor()
{
    closeEditor();
    EditorCapture sized;
    IPtr<IPlugView> view = createSizedView(sized);
    if (!view)
        return sized.outcome;
    if (view->isPlatformTypeSupported(kHeadlessPlatformType) != kResultTrue)
        return EditorOutcome::NoHeadlessParent;
    auto parent = makeParent();
    view->setFrame(&frame);
    if (view->attached(parent->record(), kHeadlessPlatformType) != kResultOk)
    {
        view->setFrame(nullptr);
        leftovers = frame.dropLeftovers();
        return EditorOutcome::NotOpened;
    }
    openView = view.get();
    sessionView = std::move(view);
    openParent = std::move(parent);
    return EditorOutcome::Captured;
}

// Ends the session from openEditor(); without one it returns at once. The view is detached and
// released before its parent is dropped.
void Vst3Host::closeEditor()
{
    if (!sessionView)
        return;
    openView = nullptr;
    // Closed from one of the editor's modal rounds, inside the view's own run-loop call: the view
    // lets its handlers go once that call has returned, so none is forgotten here.
    const bool inRound = openParent != nullptr && openParent->inModalRound();
    sessionView->removed();
    sessionView->setFrame(nullptr);
    sessionView.reset();
    if (!inRound)
        leftovers = frame.dropLeftovers();
    dropParent();
}

void Vst3Host::pumpEditor(int rounds)
{
    // sessionView is tested before each round because a timer handler may close the editor.
    for (int i = 0; i < rounds && sessionView; ++i)
        frame.fireTimers();
}

// Sends a key to the open editor, or to a temporary view that is not attached when none is open.
// The result is the plug-in's own answer, or kResultFalse when there is no view to ask.
int64_t Vst3Host::sendKey(const HostKey& key)
{
    // Keeps the temporary view alive until the key has been handled and releases it on return.
    IPtr<IPlugView> closed;
    IPlugView* view = openView;
    if (view == nullptr)
    {
        if (controller)
            closed = IPtr<IPlugView>::adopt(controller->createView(ViewType::kEditor));
        if (!closed)
            return kResultFalse;
        view = closed.get();
    }
    const auto code = static_cast<int16>(key.virtualKey);
    const auto modifiers = static_cast<int16>(key.modifiers);
    return key.down ? view->onKeyDown(key.character, code, modifiers) : view->onKeyUp(key.character, code, modifiers);
}

// The same capture as captureEditorWith(), but in a real X11 window. RunX11Editor does the work
// through three callbacks, which hold view and the host by reference, so view is released only
// after it has returned.
EditorCapture Vst3Host::captureEditorX11(int idleRounds, const X11WhileOpen& whileOpen)
{
    EditorCapture result;
    IPtr<IPlugView> view = createSizedView(result);
    if (!view)
        return result;
    if (view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue)
    {
        result.outcome = EditorOutcome::NoX11Embedding;
        return result;
    }
    X11EditorSteps steps;
    steps.open = [&](unsigned long windowId) {
        view->setFrame(&frame);
        // X11 embedding passes the window's number itself in the pointer argument; nothing is
        // stored at that address.
        if (view->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(windowId)), kPlatformTypeX11EmbedWindowID) ==
            kResultOk)
        {
            openView = view.get();
            return true;
        }
        view->setFrame(nullptr);
        return false;
    };
    steps.round = [&] { frame.runRound(); };
    steps.close = [&] {
        openView = nullptr;
        view->removed();
        view->setFrame(nullptr);
    };
    result = RunX11Editor(result.width, result.height, idleRounds, whileOpen, steps);
    view.reset();
    leftovers = frame.dropLeftovers();
    return result;
}

}  // namespace KTestHost
