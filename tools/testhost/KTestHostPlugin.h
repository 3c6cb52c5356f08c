#pragma once
// What the test host's front end needs of a loaded plug-in, whichever interface (VST 2.4 or VST3)
// carried it. Everything runs on the calling thread: the host is deterministic and single-threaded.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "testhost/KHeadlessParent.h"
#include "testhost/KTestHostEdits.h"

namespace KTestHost
{

// A failure of the host or of the plug-in it drives, with a text for the user.
class HostError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct ParameterDescription
{
    uint32_t id = 0;  // VST 2.4: the index; VST3: the ParamID
    std::string name;
    std::string display;   // the value's text at the current value
    std::string label;     // the unit text
    double value = 0.0;    // normalised
    bool stateful = true;  // false for the bypass and for MIDI-controller proxies (not part of a state)
};

enum class EditorOutcome
{
    Captured,          // the editor drew into the headless parent
    NoEditor,          // the plug-in offers no editor
    NoHeadlessParent,  // it has one, but it cannot be attached to a parent in memory
    NotOpened,         // it refused to open
    NothingDrawn,      // it opened but presented no picture
    BadSize,           // it claims an editor but gives no size a window can have (zero or negative): a host sizes
                       // its window from it before opening, and an X server refuses such a window
    NoDisplay,         // X11: no display to open a host window on
    NoX11Embedding,    // X11: the view does not take an X11 window
};

struct EditorCapture
{
    EditorOutcome outcome = EditorOutcome::NoEditor;
    int32_t width = 0;  // the size the plug-in asked for before the editor opened
    int32_t height = 0;
    int32_t pictureWidth = 0;  // the last picture presented
    int32_t pictureHeight = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB words, top row first, pictureWidth per row
    std::string error;             // why no host window could be made (NoDisplay)
    int embeddedWhileOpen = -1;    // X11: windows inside the host window while the editor was open
    int embeddedAfterClose = -1;   // X11: and after it closed
};

class X11HostWindow;
// Called on the host's thread while an X11 editor is open, between pump rounds; `pump` runs one
// more round (host events, the editor's idle or run loop).
using X11WhileOpen = std::function<void(X11HostWindow& window, const std::function<void()>& pump)>;

// A key as a host hands it to an open editor. The virtual key and the modifier bits have the same
// numbering in both interfaces (VST 2.4 VKEY_* and MODIFIER_*, VST3 KEY_* and KeyModifier).
struct HostKey
{
    char16_t character = 0;  // the typed character, 0 for none
    int32_t virtualKey = 0;  // 0 for none
    int32_t modifiers = 0;
    bool down = true;  // key down, else key up
};

// One short MIDI message with its sample offset in the block it belongs to.
struct MidiMessage
{
    int32_t offset = 0;
    uint8_t bytes[3] = {0, 0, 0};  // status and up to two data bytes
};

class PluginHost
{
public:
    virtual ~PluginHost() = default;

    virtual std::string name() = 0;
    virtual int inputChannels() = 0;   // of the main input
    virtual int outputChannels() = 0;  // of the main output
    virtual int latency() = 0;         // samples, as reported now

    // Sets the rate and the largest block and (re)starts processing from rest; settings made before
    // are in force from the first block on.
    virtual void prepare(double sampleRate, int maxBlock) = 0;
    // One block; inputChannels() input and outputChannels() output buffers of `frames` samples.
    virtual void process(const float* const* inputs, float* const* outputs, int frames) = 0;

    virtual std::vector<ParameterDescription> parameters() = 0;
    virtual void setParameter(uint32_t id, double normalized) = 0;
    virtual double getParameter(uint32_t id) = 0;

    // The plug-in's whole state as it hands it to a host (VST 2.4 chunk, VST3 component state).
    virtual std::vector<uint8_t> saveState() = 0;
    // False when the plug-in reports that it could not take the state.
    virtual bool loadState(const std::vector<uint8_t>& bytes) = 0;

    // Opens the editor on a parent in memory, lets it run `idleRounds` idle or timer rounds, closes it.
    virtual EditorCapture captureEditor(int idleRounds) = 0;
    // The same, with `whileOpen` run on the host's thread after the idle rounds while the editor is still
    // open; one more idle round follows it, so that the picture shows what it changed.
    virtual EditorCapture captureEditorWith(int idleRounds, const std::function<void()>& whileOpen)
    {
        (void)idleRounds;
        (void)whileOpen;
        throw HostError("this host cannot run anything while its editor is open");
    }
    // Hands a key to the editor as the interface does (VST 2.4 effEditKeyDown/effEditKeyUp, VST3 the
    // view's onKeyDown/onKeyUp), to the editor that is open now or, with none open, to a closed one (VST3:
    // a view made for it and never attached). The answer is the interface's own: VST 2.4 the dispatcher's
    // (1 used, 0 not), VST3 the tresult (kResultTrue used, kResultFalse not).
    virtual int64_t sendKey(const HostKey& key)
    {
        (void)key;
        throw HostError("this host cannot send keys");
    }
    // Opens the editor in a top-level X11 window of the editor's size on $DISPLAY, pumps it
    // `idleRounds` times (about 10 ms apart) as a host does (effEditIdle; VST3: the run loop's
    // descriptors and timers), runs `whileOpen`, reads the window's picture and closes the editor.
    virtual EditorCapture captureEditorX11(int idleRounds, const X11WhileOpen& whileOpen = {}) = 0;

    // ---- an editor kept open on a parent in memory across calls, driven by input through the parent
    // Opens the editor on a new parent in memory (closing one open before); the outcome Captured
    // when it opened (a picture may come with the first pump), otherwise why not.
    virtual EditorOutcome openEditor() { throw HostError("this host cannot keep an editor open"); }
    // Closes it (nothing when none is open).
    virtual void closeEditor() {}
    bool isEditorOpen() const { return openParent != nullptr; }
    // One idle round of the open editor (VST 2.4 effEditIdle, VST3 the run loop's timers), `rounds`
    // times.
    virtual void pumpEditor(int rounds = 1) { (void)rounds; }
    // Hands one input event to the open editor through its parent's input entry; false when no
    // editor is open, it filled in no entry, or it refused the event.
    bool sendInput(const KHeadlessInputEvent& event) { return openParent != nullptr && openParent->sendInput(event); }
    // The parent of the open editor (its last picture), null when none is open.
    const HeadlessParent* editorParent() const { return openParent.get(); }
    // What runs in each modal round of the editor open now and of every editor opened later (see
    // HeadlessParent::setModalRound); an empty function runs nothing. Without a display, only an
    // editor opened with a round set has its message and prompt windows shown.
    void setEditorModalRound(std::function<void()> round)
    {
        modalRound = std::move(round);
        if (openParent != nullptr)
            openParent->setModalRound(modalRound);
    }

    // Every edit gesture and automation the plug-in reported to the host.
    virtual const EditRecorder& edits() const = 0;

    // MIDI for the next process() call (offsets inside that block). Hosts without MIDI drop it.
    virtual void queueMidi(const MidiMessage&) {}
    // MIDI the plug-in sent out so far, as short messages, in order.
    virtual std::vector<MidiMessage> receivedMidi() const { return {}; }
    // The latency after each change the plug-in announced, in order.
    virtual std::vector<int> latencyReports() const { return {}; }

    // Counts heap allocations made inside the plug-in's own block calls only (processReplacing, process,
    // IAudioProcessor::process), so that a test tells the plug-in's audio thread from the host's own
    // bookkeeping. `counter` answers the test program's running allocation count; null stops counting.
    void countPluginAllocations(int64_t (*counter)()) { allocationCounter = counter; }
    // Allocations inside block calls since counting started or the last reset.
    int64_t pluginAllocations() const { return allocationsInBlocks; }
    void resetPluginAllocations() { allocationsInBlocks = 0; }

protected:
    std::unique_ptr<HeadlessParent> openParent;
    // The parent of an editor closed from inside one of its modal rounds, kept until the next
    // close or open (its round is still on the stack).
    std::unique_ptr<HeadlessParent> closedParent;
    std::function<void()> modalRound;
    // A new parent, with the modal round set.
    std::unique_ptr<HeadlessParent> makeParent()
    {
        auto parent = std::make_unique<HeadlessParent>();
        parent->setModalRound(modalRound);
        return parent;
    }
    // The open editor's parent goes once the editor closed.
    void dropParent()
    {
        if (openParent != nullptr && openParent->inModalRound())
            closedParent = std::move(openParent);
        else
        {
            openParent.reset();
            if (closedParent != nullptr && !closedParent->inModalRound())
                closedParent.reset();
        }
    }

    // Wraps one call into the plug-in's block processing.
    template <typename Call>
    void countedBlock(Call&& call)
    {
        const int64_t before = allocationCounter != nullptr ? allocationCounter() : 0;
        call();
        if (allocationCounter != nullptr)
            allocationsInBlocks += allocationCounter() - before;
    }

private:
    int64_t (*allocationCounter)() = nullptr;
    int64_t allocationsInBlocks = 0;
};

enum class PluginKind
{
    Vst2,
    Vst3
};

// Loads the plug-in: a .so for either kind, or a .vst3 bundle folder for VST3. Throws HostError.
std::unique_ptr<PluginHost> OpenPlugin(PluginKind kind, const std::string& path);

}  // namespace KTestHost
