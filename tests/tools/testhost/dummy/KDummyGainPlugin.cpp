// A small gain plug-in for the test host's own tests, built from the platform bases. One library
// carries both interfaces: VST 2.4 ("VSTPluginMain" and "main") and a VST3 module (ModuleEntry,
// ModuleExit, GetPluginFactory) with one single-object class. Built with KDUMMY_SPLIT, the VST3 module
// offers the same plug-in as a component and a separate controller class, connected by the host.
//
// Parameters: 0 "Gain" (gain = 2 x value, so the default 0.5 is unity; shown in dB), 1 "Invert"
// (a switch from 0.5: the output's sign flips). State: 12 bytes, 'KDG1' then both values as floats;
// anything else is rejected and the previous values stay. The editor draws only on a headless parent
// (64 x 48): pixel (x, y) is red 4x, green 5y, blue the gain value x 255. On its first idle (VST 2.4)
// or timer (VST3) it plays a user gesture: begin, value 0.75 for the gain, end.
#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/vst2/AudioEffectX.h"
#include "platform/vst3/KVST3Text.h"
#include "platform/vst3/PlugView.h"
#include "platform/vst3/PluginFactory.h"
#include "platform/vst3/SingleComponentEffect.h"
#include "testhost/KHeadlessParent.h"

// C linkage keeps the names unmangled and default visibility exports them even if the library is
// built with hidden symbols; a host looks them up by name.
#define KDUMMY_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{

using KTestHost::KHeadlessParentRecord;

constexpr uint32_t kStateMagic = 0x4B444731;  // 'KDG1'
constexpr int32_t kEditorWidth = 64;
constexpr int32_t kEditorHeight = 48;
constexpr float kGestureValue = 0.75f;

// The size the editor reports: its own, or "width,height" from KDUMMY_EDITOR_SIZE, so that the host's tests
// can see what it does with a size no window can have.
void ReportedEditorSize(int32_t& width, int32_t& height)
{
    // Set first because from_chars leaves its target alone when it cannot parse. Text without a
    // comma keeps 64 x 48, and "x,10" gives 64 x 10.
    width = kEditorWidth;
    height = kEditorHeight;
    const char* text = std::getenv("KDUMMY_EDITOR_SIZE");
    if (text == nullptr)
        return;
    const char* end = text + std::strlen(text);
    const char* comma = std::find(text, end, ',');
    if (comma == end)
        return;
    std::from_chars(text, comma, width);
    std::from_chars(comma + 1, end, height);
}

// The plug-in's whole state, shared by the audio code and the parameter calls. Each value is
// atomic by itself; the pair is not read or written as one unit.
struct Values
{
    std::atomic<float> gain{0.5f};
    std::atomic<float> invert{0.0f};

    // Gain 0.5 gives 1, 0.75 gives 1.5 and 0 gives silence; invert at 0.5 or above makes the
    // result negative.
    float factor() const { return 2.0f * gain.load() * (invert.load() >= 0.5f ? -1.0f : 1.0f); }
    // An id other than 0 reads invert, so ProcessGain and DummyVst3::getParamNormalized sort out
    // ids above 1 before they call.
    float get(uint32_t id) const { return id == 0 ? gain.load() : invert.load(); }
    void set(uint32_t id, double v)
    {
        // Values outside the range are pulled to its ends: 1.7 is stored as 1.0, -0.2 as 0.0.
        const float clamped = static_cast<float>(v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v);
        (id == 0 ? gain : invert).store(clamped);
    }

    // Writes the magic and both floats at offsets 0, 4 and 8 in the machine's byte order. decode()
    // reads the same layout, so the two must change together.
    std::vector<uint8_t> encode() const
    {
        std::vector<uint8_t> bytes(12);
        const uint32_t magic = kStateMagic;
        const float g = gain.load(), i = invert.load();
        std::memcpy(bytes.data(), &magic, 4);
        std::memcpy(bytes.data() + 4, &g, 4);
        std::memcpy(bytes.data() + 8, &i, 4);
        return bytes;
    }
    bool decode(const uint8_t* bytes, size_t size)
    {
        if (bytes == nullptr || size != 12)
            return false;
        uint32_t magic = 0;
        // Reads into locals and stores only after every check has passed, so a rejected state
        // cannot leave one value new and the other old.
        float g = 0.0f, i = 0.0f;
        std::memcpy(&magic, bytes, 4);
        std::memcpy(&g, bytes + 4, 4);
        std::memcpy(&i, bytes + 8, 4);
        // Written as a negated range so that NaN is refused too: its comparisons are false, while
        // "g < 0 || g > 1" would let it through.
        if (magic != kStateMagic || !(g >= 0.0f && g <= 1.0f) || !(i >= 0.0f && i <= 1.0f))
            return false;
        gain.store(g);
        invert.store(i);
        return true;
    }
};

// Text for any value, not just the current one. A gain of 0.5 shows "0.00", 1.0 shows "6.02" and
// 0.25 shows "-6.02", since the factor is twice the value.
std::string ValueText(uint32_t id, double v)
{
    if (id == 1)
        return v >= 0.5 ? "On" : "Off";
    // The logarithm of zero has no finite value, so silence gets its own text.
    if (v <= 0.0)
        return "-inf";
    char text[32];
    std::to_chars_result r =
        std::to_chars(text, text + sizeof text, 20.0 * std::log10(2.0 * v), std::chars_format::fixed, 2);
    // to_chars writes no terminating zero, so the string must end at r.ptr.
    return std::string(text, r.ptr);
}

const char* ParameterName(uint32_t id) { return id == 0 ? "Gain" : "Invert"; }
const char* ParameterLabel(uint32_t id) { return id == 0 ? "dB" : ""; }

// Accepts a parent only if magic, version and callback all fit, and returns null otherwise. It
// reads the memory behind the pointer, so an X11 window id must not be passed here.
KHeadlessParentRecord* AsHeadless(void* parent)
{
    auto* record = static_cast<KHeadlessParentRecord*>(parent);
    if (record == nullptr || record->magic != KTestHost::kHeadlessParentMagic ||
        record->version != KTestHost::kHeadlessParentVersion || record->present == nullptr)
        return nullptr;
    return record;
}

void Present(KHeadlessParentRecord* parent, double knob)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(kEditorWidth) * kEditorHeight);
    // Rounded to the nearest step: 0.5 gives 128 and 0.75 gives 191.
    const uint32_t blue = static_cast<uint32_t>(std::lround(knob * 255.0)) & 0xFF;
    // The largest products are 63 x 4 = 252 and 47 x 5 = 235, so the masks cut nothing off at this
    // size.
    for (int32_t y = 0; y < kEditorHeight; ++y)
        for (int32_t x = 0; x < kEditorWidth; ++x)
            pixels[static_cast<size_t>(y) * kEditorWidth + x] = 0xFF000000u |
                                                                ((static_cast<uint32_t>(x * 4) & 0xFF) << 16) |
                                                                ((static_cast<uint32_t>(y * 5) & 0xFF) << 8) | blue;
    // The last argument is the row length in bytes, 64 x 4 = 256. The pixels live only until this
    // function returns, so the callback has to use them during the call.
    parent->present(parent, pixels.data(), kEditorWidth, kEditorHeight, kEditorWidth * 4);
}

// The colour of the dummy's X11 editor: fixed red and green, the knob in blue.
uint32_t X11Colour(double knob) { return 0x206000u | (static_cast<uint32_t>(std::lround(knob * 255.0)) & 0xFF); }

// Stands in for Xlib's default handler, which prints the error and exits the process.
int IgnoreXError(::Display*, XErrorEvent*) { return 0; }

// The dummy's editor in a host's X11 window: a child of the host's window on a display connection
// of its own, filled with one colour by the server.
class DummyX11Child
{
public:
    ~DummyX11Child() { Close(); }
    bool Open(unsigned long parentWindow, uint32_t colour)
    {
        // Opening twice replaces the first window instead of leaking it and its connection.
        Close();
        if (parentWindow == 0)
            return false;
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return false;
        // A window id that is not a window must not end the host.
        XSetErrorHandler(&IgnoreXError);
        XWindowAttributes attributes;
        // Waits for the server's answer and returns 0 for an id that is no window, so the parent
        // is checked before a child is created in it.
        if (!XGetWindowAttributes(display, parentWindow, &attributes))
        {
            Close();
            return false;
        }
        int32_t width = 0, height = 0;
        ReportedEditorSize(width, height);
        window = XCreateSimpleWindow(display, parentWindow, 0, 0, unsigned(width), unsigned(height), 0, 0, colour);
        XMapWindow(display, window);
        // Waits until the server has handled the requests. The host looks through another
        // connection and could otherwise count its children too early.
        XSync(display, False);
        return true;
    }
    // Throws the events away, as the server fills the window from its background colour. XPending
    // is asked first because XNextEvent blocks on an empty queue.
    void Pump()
    {
        while (display != nullptr && XPending(display) > 0)
        {
            XEvent e;
            XNextEvent(display, &e);
        }
    }
    // The connection's descriptor, which the VST3 view gives to the host's run loop; -1 when
    // closed.
    int Fd() const { return display != nullptr ? ConnectionNumber(display) : -1; }
    bool IsOpen() const { return display != nullptr; }
    // Can be called at any time and repeatedly: without a display it does nothing, and a failed
    // Open with no window yet is handled too.
    void Close()
    {
        if (display == nullptr)
            return;
        if (window != 0)
            XDestroyWindow(display, window);
        // The window has to be gone at the server before the host counts its children again.
        XSync(display, False);
        XCloseDisplay(display);
        display = nullptr;
        window = 0;
    }

private:
    ::Display* display = nullptr;
    ::Window window = 0;
};

// ================================================================ VST 2.4

class DummyVst2;

// One editor with two kinds of parent: a headless record, which gets a picture on each idle(), or
// an X11 window, which gets a child. After a successful open exactly one of them is in use.
class DummyVst2Editor : public KVst2::AEffEditor
{
public:
    explicit DummyVst2Editor(DummyVst2* effect);
    bool getRect(KVst2::ERect** rect) override
    {
        *rect = &area;
        return true;
    }
    // The parent the host announced through effVendorSpecific is a record; anything else is an
    // X11 window id.
    bool open(void* ptr) override;
    void close() override
    {
        parent = nullptr;
        announced = nullptr;
        x11.Close();
        AEffEditor::close();
    }
    void idle() override;

    // Set by DummyVst2::vendorSpecific and only compared in open(). close() clears it, so each
    // headless opening needs a new announcement.
    void* announced = nullptr;

private:
    DummyVst2* owner;
    // An ERect lists top, left, bottom, right, which is why the height comes before the width.
    KVst2::ERect area{0, 0, kEditorHeight, kEditorWidth};
    KHeadlessParentRecord* parent = nullptr;
    DummyX11Child x11;
    bool gesturePlayed = false;
};

class DummyVst2 : public KVst2::AudioEffectX
{
public:
    explicit DummyVst2(KVst2::audioMasterCallback host) : AudioEffectX(host, 0, 2)
    {
        setUniqueID(KVst2::FourCC('K', 'D', 'g', 'n'));
        setNumInputs(2);
        setNumOutputs(2);
        canProcessReplacing();
        // Tells the host to save state through getChunk and setChunk instead of parameter by
        // parameter.
        programsAreChunks();
        setEditor(new DummyVst2Editor(this));
    }

    void processReplacing(float** inputs, float** outputs, KVst2::VstInt32 frames) override
    {
        // Read once, so one block has one gain throughout even if a parameter changes meanwhile.
        const float f = values.factor();
        for (int c = 0; c < 2; ++c)
            for (KVst2::VstInt32 i = 0; i < frames; ++i)
                outputs[c][i] = inputs[c][i] * f;
    }
    // The older accumulating call: it adds to what the outputs already hold, where
    // processReplacing overwrites it.
    void process(float** inputs, float** outputs, KVst2::VstInt32 frames) override
    {
        const float f = values.factor();
        for (int c = 0; c < 2; ++c)
            for (KVst2::VstInt32 i = 0; i < frames; ++i)
                outputs[c][i] += inputs[c][i] * f;
    }

    void setParameter(KVst2::VstInt32 index, float value) override { values.set(static_cast<uint32_t>(index), value); }
    float getParameter(KVst2::VstInt32 index) override { return values.get(static_cast<uint32_t>(index)); }
    void getParameterName(KVst2::VstInt32 index, char* text) override
    {
        KVst2::CopyText(text, ParameterName(static_cast<uint32_t>(index)), 200);
    }
    void getParameterDisplay(KVst2::VstInt32 index, char* text) override
    {
        KVst2::CopyText(text, ValueText(static_cast<uint32_t>(index), values.get(static_cast<uint32_t>(index))).c_str(),
                        200);
    }
    void getParameterLabel(KVst2::VstInt32 index, char* text) override
    {
        KVst2::CopyText(text, ParameterLabel(static_cast<uint32_t>(index)), 200);
    }

    KVst2::VstInt32 getChunk(void** data, bool) override
    {
        // Kept in a member because the host reads through the pointer after the call has returned.
        // The next getChunk replaces the bytes.
        chunk = values.encode();
        *data = chunk.data();
        return static_cast<KVst2::VstInt32>(chunk.size());
    }
    KVst2::VstInt32 setChunk(void* data, KVst2::VstInt32 size, bool) override
    {
        // A negative size turns into a huge size_t and fails decode's test for 12 bytes, like any
        // other wrong length.
        return values.decode(static_cast<const uint8_t*>(data), static_cast<size_t>(size)) ? 1 : 0;
    }

    bool getEffectName(char* name) override
    {
        KVst2::CopyText(name, "KDummyGain", 200);
        return true;
    }
    bool getProductString(char* text) override { return getEffectName(text); }
    bool getVendorString(char* text) override
    {
        KVst2::CopyText(text, "Kelvane", 200);
        return true;
    }
    KVst2::VstInt32 canDo(char* text) override
    {
        // Only "bypass" gets a definite no; every other question is answered with "unknown".
        return std::strcmp(text, "bypass") == 0 ? KVst2::kVstCanDoNo : KVst2::kVstCanDoUnknown;
    }
    // Only remembers the record for the next open(). The result 1 tells the host that the record
    // was recognised, 0 that index or record did not fit.
    KVst2::VstIntPtr vendorSpecific(KVst2::VstInt32 index, KVst2::VstIntPtr, void* ptr, float) override
    {
        if (index != KTestHost::kHeadlessVendorIndex || AsHeadless(ptr) == nullptr)
            return 0;
        // The cast holds because the constructor installs a DummyVst2Editor.
        static_cast<DummyVst2Editor*>(getEditor())->announced = ptr;
        return 1;
    }

private:
    Values values;
    std::vector<uint8_t> chunk;
};

DummyVst2Editor::DummyVst2Editor(DummyVst2* effect) : AEffEditor(effect), owner(effect)
{
    int32_t width = 0, height = 0;
    // Asked once at construction, so the environment variable must be set before the plug-in is
    // created.
    ReportedEditorSize(width, height);
    area.right = static_cast<KVst2::VstInt16>(width);
    area.bottom = static_cast<KVst2::VstInt16>(height);
}

bool DummyVst2Editor::open(void* ptr)
{
    if (ptr == nullptr)
        return false;
    gesturePlayed = false;  // every opening plays its gesture once
    // Compares addresses before anything is read through ptr. An X11 window id arrives in the same
    // argument, and reading it as a record would touch arbitrary memory.
    if (ptr == announced)
        parent = AsHeadless(ptr);
    else if (!x11.Open(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(ptr)), X11Colour(owner->getParameter(0))))
        return false;
    AEffEditor::open(ptr);
    // Even an announced record is checked again by AsHeadless, so the opening fails if it no
    // longer fits.
    return parent != nullptr || x11.IsOpen();
}

void DummyVst2Editor::idle()
{
    x11.Pump();
    // On an X11 parent idle() only drains events: no gesture is played and the gain keeps its
    // value.
    if (parent == nullptr)
        return;
    if (!gesturePlayed)
    {
        // Set before the calls into the host, so an idle() nested in one of them cannot start a
        // second gesture.
        gesturePlayed = true;
        owner->beginEdit(0);
        owner->setParameterAutomated(0, kGestureValue);
        owner->endEdit(0);
    }
    // Reads the parameter back, so the first picture already shows 0.75.
    Present(parent, owner->getParameter(0));
}

// ================================================================ VST3

using namespace KVst3;

// The audio work shared by the single object and the split processor. Parameter changes are taken
// first and so hold for the whole of this block.
tresult ProcessGain(Values& values, ProcessData& data)
{
    if (IParameterChanges* changes = data.inputParameterChanges)
    {
        for (int32 i = 0; i < changes->getParameterCount(); ++i)
        {
            IParamValueQueue* queue = changes->getParameterData(i);
            int32 offset = 0;
            ParamValue value = 0.0;
            // Uses only the last point of each queue. With 0.2 at sample 0 and 0.8 at sample 63
            // the whole block runs at 0.8. An empty or failing queue is skipped and the others
            // still count.
            if (queue == nullptr || queue->getPointCount() <= 0 ||
                queue->getPoint(queue->getPointCount() - 1, offset, value) != kResultOk)
                continue;
            // Values would take a higher id for invert, so such ids are dropped here.
            if (queue->getParameterId() <= 1)
                values.set(queue->getParameterId(), value);
        }
    }
    // A call without samples or buses is no error: a host uses it to deliver parameters alone, and
    // they have been taken by now.
    if (data.numSamples <= 0 || data.numInputs < 1 || data.numOutputs < 1 || data.inputs == nullptr ||
        data.outputs == nullptr)
        return kResultOk;
    const AudioBusBuffers& in = data.inputs[0];
    const AudioBusBuffers& out = data.outputs[0];
    if (in.channelBuffers32 == nullptr || out.channelBuffers32 == nullptr)
        return kResultOk;
    const float f = values.factor();
    // Stops at the smaller channel count, so neither side is accessed beyond its buffers.
    for (int32 c = 0; c < out.numChannels && c < in.numChannels; ++c)
        for (int32 i = 0; i < data.numSamples; ++i)
            out.channelBuffers32[c][i] = in.channelBuffers32[c][i] * f;
    return kResultOk;
}

// Collects the stream in pieces, as one read may return less than asked for, and lets
// Values::decode judge the result. An empty stream fails there on its size.
tresult ReadState(Values& values, IBStream* stream)
{
    if (stream == nullptr)
        return kInvalidArgument;
    std::vector<uint8_t> bytes;
    uint8_t piece[1024];
    for (;;)
    {
        int32 got = 0;
        if (stream->read(piece, sizeof piece, &got) != kResultOk || got <= 0)
            break;
        bytes.insert(bytes.end(), piece, piece + got);
        // A valid state is 12 bytes, so a stream that goes on past 4096 is refused instead of
        // being read to its end.
        if (bytes.size() > 4096)
            return kResultFalse;
    }
    return values.decode(bytes.data(), bytes.size()) ? kResultOk : kResultFalse;
}

tresult WriteState(const Values& values, IBStream* stream)
{
    if (stream == nullptr)
        return kInvalidArgument;
    std::vector<uint8_t> bytes = values.encode();
    int32 written = 0;
    tresult r = stream->write(bytes.data(), static_cast<int32>(bytes.size()), &written);
    // A short write counts as a failure, because decode() would reject the cut-off state later.
    return r == kResultOk && written == static_cast<int32>(bytes.size()) ? kResultOk : kResultFalse;
}

tresult ValueString(ParamID id, ParamValue value, String128 string)
{
    // Refuses unknown ids, which ValueText would otherwise show as a gain.
    if (id > 1 || string == nullptr)
        return kInvalidArgument;
    Utf8ToUtf16(string, 128, ValueText(id, value).c_str());
    return kResultOk;
}

// The VST3 editor for both builds; it knows its controller only as EditControllerEx1. attached()
// picks headless or X11 and registers with the host's run loop, tick() draws, and removed() or the
// destructor undoes the registrations.
class DummyView : public PlugView
{
public:
    explicit DummyView(EditControllerEx1* controller);
    ~DummyView() override;

    tresult isPlatformTypeSupported(FIDString type) override
    {
        return type != nullptr && (std::strcmp(type, KTestHost::kHeadlessPlatformType) == 0 ||
                                   std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0)
                   ? kResultTrue
                   : kResultFalse;
    }
    tresult attached(void* parentHandle, FIDString type) override
    {
        if (isPlatformTypeSupported(type) != kResultTrue)
            return kResultFalse;
        if (std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0)
        {
            // The X11 editor needs the host's run loop for its connection.
            runLoop = getRunLoop();
            if (!runLoop ||
                !x11.Open(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parentHandle)), X11Colour(knob)))
            {
                x11.Close();
                // Dropped again so that a refused attach leaves nothing for stopTimer to
                // unregister.
                runLoop.reset();
                return kResultFalse;
            }
            runLoop->registerEventHandler(&events, x11.Fd());
        }
        else
        {
            if (AsHeadless(parentHandle) == nullptr)
                return kResultFalse;
            parent = AsHeadless(parentHandle);
            // May be empty for a headless parent. Attaching then still succeeds, but without a
            // timer tick() is not called and no picture is sent.
            runLoop = getRunLoop();
        }
        systemWindow = parentHandle;
        // 16 milliseconds, about 60 ticks a second.
        if (runLoop)
            runLoop->registerTimer(&timer, 16);
        return kResultOk;
    }
    tresult removed() override
    {
        // Must come before x11.Close(): stopTimer asks x11.IsOpen() whether the event handler is
        // registered, and a closed window would leave it in the run loop.
        stopTimer();
        parent = nullptr;
        x11.Close();
        return PlugView::removed();
    }

private:
    // Lives inside the view, so release() only counts and never deletes. The view has to
    // unregister it before it goes away itself.
    struct Timer : public Linux::ITimerHandler
    {
        DummyView* view = nullptr;
        uint32 references = 1;
        tresult queryInterface(const TUID iid, void** obj) override
        {
            if (obj == nullptr)
                return kInvalidArgument;
            if (OfferInterface<Linux::ITimerHandler>(iid, this, obj) || OfferInterface<FUnknown>(iid, this, obj))
                return kResultOk;
            *obj = nullptr;
            return kNoInterface;
        }
        uint32 addRef() override { return ++references; }
        uint32 release() override { return --references; }
        void onTimer() override { view->tick(); }
    };
    // Built like Timer, but called when the X connection has something to read.
    struct Events : public Linux::IEventHandler
    {
        DummyView* view = nullptr;
        uint32 references = 1;
        tresult queryInterface(const TUID iid, void** obj) override
        {
            if (obj == nullptr)
                return kInvalidArgument;
            if (OfferInterface<Linux::IEventHandler>(iid, this, obj) || OfferInterface<FUnknown>(iid, this, obj))
                return kResultOk;
            *obj = nullptr;
            return kNoInterface;
        }
        uint32 addRef() override { return ++references; }
        uint32 release() override { return --references; }
        void onFDIsSet(Linux::FileDescriptor) override { view->x11.Pump(); }
    };

    void stopTimer()
    {
        // Resetting runLoop at the end makes a second call harmless; the destructor calls this
        // again after removed().
        if (runLoop)
        {
            runLoop->unregisterTimer(&timer);
            if (x11.IsOpen())
                runLoop->unregisterEventHandler(&events);
        }
        runLoop.reset();
    }
    void tick();

    EditControllerEx1* effect;
    Timer timer;
    Events events;
    IPtr<Linux::IRunLoop> runLoop;
    KHeadlessParentRecord* parent = nullptr;
    DummyX11Child x11;
    bool gesturePlayed = false;
    // The gain the view shows: read from the controller at construction, then changed by the
    // gesture.
    double knob = 0.0;
};

// Processor and controller in one object around a single Values, so no messages or state have to
// pass between the two halves.
class DummyVst3 : public SingleComponentEffect
{
public:
    DummyVst3()
    {
        addAudioInput(u"Stereo In", SpeakerArr::kStereo);
        addAudioOutput(u"Stereo Out", SpeakerArr::kStereo);
        addParameter(0, u"Gain", 0, 0.5, kCanAutomate, kRootUnitId, u"dB");
        addParameter(1, u"Invert", 1, 0.0, kCanAutomate);
    }

    tresult process(ProcessData& data) override { return ProcessGain(values, data); }
    ParamValue getParamNormalized(ParamID id) override
    {
        // Answers from the processor's values, not from the base class's store. A value set by the
        // host therefore shows only after a block has carried it to process().
        return id <= 1 ? values.get(id) : EditControllerEx1::getParamNormalized(id);
    }
    tresult getParamStringByValue(ParamID id, ParamValue value, String128 string) override
    {
        return ValueString(id, value, string);
    }
    tresult setState(IBStream* stream) override { return ReadState(values, stream); }
    tresult getState(IBStream* stream) override { return WriteState(values, stream); }

    IPlugView* createView(FIDString name) override
    {
        if (name == nullptr || std::strcmp(name, ViewType::kEditor) != 0)
            return nullptr;
        // The new view goes to the caller, who releases it; the view itself keeps the controller
        // alive meanwhile.
        return new DummyView(this);
    }

private:
    Values values;
};

DummyView::DummyView(EditControllerEx1* owner) : effect(owner)
{
    int32_t width = 0, height = 0;
    ReportedEditorSize(width, height);
    rect = ViewRect{0, 0, width, height};
    timer.view = this;
    events.view = this;
    // Keeps the controller alive as long as the view. The destructor releases through the same
    // interface.
    static_cast<IEditController*>(effect)->addRef();
    knob = effect->getParamNormalized(0);
}

DummyView::~DummyView()
{
    // The run loop holds pointers to timer and events, which are members, so they must be
    // unregistered before the view's memory goes.
    stopTimer();
    // Last, because this may be the final reference and delete the controller.
    static_cast<IEditController*>(effect)->release();
}

void DummyView::tick()
{
    // Null on an X11 window, where the gesture is therefore not played and the colour stays as
    // opened.
    if (parent == nullptr)
        return;
    if (!gesturePlayed)
    {
        gesturePlayed = true;
        // Kept in the view because DummyVst3 reports the old gain until the next block. Reading it
        // back here would draw blue 128 instead of 191.
        knob = kGestureValue;
        effect->beginEdit(0);
        // Updates the controller itself, while performEdit tells the host. Both lie between
        // beginEdit and endEdit so that the host sees one gesture.
        effect->setParamNormalized(0, knob);
        effect->performEdit(0, knob);
        effect->endEdit(0);
    }
    Present(parent, knob);
}

// ---------------------------------------------------------------- the same plug-in as two objects

// The processor half: its controller is a class of its own, which it names.
class DummySplitComponent : public AudioEffect
{
public:
    DummySplitComponent()
    {
        addAudioInput(u"Stereo In", SpeakerArr::kStereo);
        addAudioOutput(u"Stereo Out", SpeakerArr::kStereo);
        setControllerClass(SplitControllerId());
    }
    // The processor and the factory both take the controller's id from here, so the class that the
    // processor names is the one registered.
    static FUID SplitControllerId()
    {
        return MakeVst2SuccessorClassId(KVst2::FourCC('K', 'D', 's', 'p'), "KDummySplit", true);
    }

    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        if (queryAudioEffect(iid, obj))
            return kResultOk;
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return refCount.add(); }
    uint32 release() override
    {
        // The count is kept in a local, since no member may be read after delete this.
        uint32 count = refCount.remove();
        if (count == 0)
            delete this;
        return count;
    }

    tresult process(ProcessData& data) override { return ProcessGain(values, data); }
    tresult setState(IBStream* stream) override { return ReadState(values, stream); }
    tresult getState(IBStream* stream) override { return WriteState(values, stream); }

private:
    Values values;
    RefCount refCount;
};

// The controller half: knows the values only from the host (setParamNormalized, setComponentState).
class DummySplitController : public EditControllerEx1, public IConnectionPoint
{
public:
    DummySplitController()
    {
        addParameter(0, u"Gain", 0, 0.5, kCanAutomate, kRootUnitId, u"dB");
        addParameter(1, u"Invert", 1, 0.0, kCanAutomate);
    }
    ~DummySplitController() override
    {
        // Covers a host that lets go of the controller without disconnect() or terminate().
        if (peer != nullptr)
            peer->release();
    }

    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        if (queryEditController(iid, obj) ||
            OfferInterface<IConnectionPoint>(iid, static_cast<IConnectionPoint*>(this), obj))
            return kResultOk;
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return refCount.add(); }
    uint32 release() override
    {
        uint32 count = refCount.remove();
        if (count == 0)
            delete this;
        return count;
    }

    tresult connect(IConnectionPoint* other) override
    {
        // Holds one peer at a time; a second connect is refused until the first is disconnected.
        if (other == nullptr || peer != nullptr)
            return kResultFalse;
        other->addRef();
        peer = other;
        return kResultOk;
    }
    tresult disconnect(IConnectionPoint* other) override
    {
        if (other == nullptr || other != peer)
            return kInvalidArgument;
        // Gives back the reference taken in connect(). Only the connected peer is accepted, so the
        // counts stay balanced.
        peer->release();
        peer = nullptr;
        return kResultOk;
    }
    tresult notify(IMessage*) override { return kResultOk; }
    tresult terminate() override
    {
        // Lets go of the processor when the host is finished with the controller; clearing peer
        // keeps the destructor from releasing it twice.
        if (peer != nullptr)
        {
            peer->release();
            peer = nullptr;
        }
        return EditControllerEx1::terminate();
    }

    tresult setComponentState(IBStream* stream) override
    {
        // Decodes into a temporary, so a bad stream leaves both parameters as they were. The
        // format is the one that the processor's getState writes.
        Values read;
        if (ReadState(read, stream) != kResultOk)
            return kResultFalse;
        // Only sets the controller's own value. The change came from the host, so it is not
        // reported back with performEdit.
        setParamNormalized(0, read.get(0));
        setParamNormalized(1, read.get(1));
        return kResultOk;
    }
    tresult getParamStringByValue(ParamID id, ParamValue value, String128 string) override
    {
        return ValueString(id, value, string);
    }
    IPlugView* createView(FIDString name) override
    {
        if (name == nullptr || std::strcmp(name, ViewType::kEditor) != 0)
            return nullptr;
        return new DummyView(this);
    }
    bool connected() const { return peer != nullptr; }

private:
    IConnectionPoint* peer = nullptr;
    RefCount refCount;
};

// ---------------------------------------------------------------- module

PluginFactory* gFactory = nullptr;
int gModuleEntries = 0;

// Handed to PluginFactory as a callback. It forgets the factory, so the next GetPluginFactory
// builds a new one instead of returning a dead pointer.
void FactoryGone(PluginFactory* factory)
{
    if (gFactory == factory)
        gFactory = nullptr;
}

#ifdef KDUMMY_SPLIT
// The cast picks the interface base from which the FUnknown pointer is taken.
FUnknown* CreateSplitComponent(void*) { return static_cast<IComponent*>(new DummySplitComponent()); }
FUnknown* CreateSplitController(void*) { return static_cast<IEditController*>(new DummySplitController()); }
#else
FUnknown* CreateDummyVst3(void*) { return static_cast<IComponent*>(new DummyVst3()); }
#endif

}  // namespace

KDUMMY_EXPORT KVst2::AEffect* VSTPluginMain(KVst2::audioMasterCallback host)
{
    // Asks the host for its VST version before creating anything; an answer of 0 means that it
    // cannot run the plug-in.
    if (host == nullptr || host(nullptr, KVst2::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    return (new DummyVst2(host))->getAeffect();
}

// The assembler label exports this function as "main", the entry name older hosts look for,
// without defining a C++ main.
KDUMMY_EXPORT KVst2::AEffect* KDummyLegacyMain(KVst2::audioMasterCallback host) __asm__("main");
KDUMMY_EXPORT KVst2::AEffect* KDummyLegacyMain(KVst2::audioMasterCallback host) { return VSTPluginMain(host); }

KDUMMY_EXPORT bool ModuleEntry(void*)
{
    ++gModuleEntries;
    return true;
}

KDUMMY_EXPORT bool ModuleExit()
{
    // An exit without a matching entry is refused, so the count never falls below zero.
    if (gModuleEntries <= 0)
        return false;
    --gModuleEntries;
    return true;
}

KDUMMY_EXPORT IPluginFactory* GetPluginFactory()
{
    if (gFactory != nullptr)
    {
        // Each call hands its caller one reference: an added one for an existing factory, the
        // initial one for a new factory.
        gFactory->addRef();
        return gFactory;
    }
    PFactoryInfo info{};
    CopyString8(info.vendor, sizeof info.vendor, "Kelvane");
    info.flags = kUnicode;
    gFactory = new PluginFactory(info, &FactoryGone);
    // Reused for both classes of the split build; only id, category and name are rewritten between
    // the registrations.
    PClassInfo2 c{};
    c.cardinality = kManyInstances;
    CopyString8(c.subCategories, sizeof c.subCategories, "Fx");
    CopyString8(c.version, sizeof c.version, "1.0.0");
    CopyString8(c.sdkVersion, sizeof c.sdkVersion, "VST 3.7.14");
#ifdef KDUMMY_SPLIT
    // The controller is listed first, so a host has to pick the audio module by its category.
    DummySplitComponent::SplitControllerId().copyTo(c.cid);
    CopyString8(c.category, sizeof c.category, kVstComponentControllerClass);
    CopyString8(c.name, sizeof c.name, "KDummySplit Controller");
    gFactory->registerClass(c, &CreateSplitController);
    // The same characters and name as for the controller, but with false, which yields the
    // processor's own id.
    MakeVst2SuccessorClassId(KVst2::FourCC('K', 'D', 's', 'p'), "KDummySplit", false).copyTo(c.cid);
    CopyString8(c.category, sizeof c.category, kVstAudioEffectClass);
    CopyString8(c.name, sizeof c.name, "KDummySplit");
    gFactory->registerClass(c, &CreateSplitComponent);
#else
    // Built from the same four characters as DummyVst2's unique id, which ties the VST3 class to
    // the VST2 plug-in it succeeds.
    MakeVst2SuccessorClassId(KVst2::FourCC('K', 'D', 'g', 'n'), "KDummyGain", false).copyTo(c.cid);
    CopyString8(c.category, sizeof c.category, kVstAudioEffectClass);
    CopyString8(c.name, sizeof c.name, "KDummyGain");
    gFactory->registerClass(c, &CreateDummyVst3);
#endif
    return gFactory;
}
