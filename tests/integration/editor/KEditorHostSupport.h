#pragma once
// What the editor's host-road tests share: the process's descriptors and threads, blocks run on an
// audio thread of the test's own while the host's thread drives the editor, and an editor opened on
// a parent record of the test's own (whose picture callback the test controls) through either
// interface, pumped as the host of that interface pumps it; the editor's size as hosts ask for it and
// set it; what the host reads back of the state and the parameters; real pointer input under X.
#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "integration/KEditorX11Support.h"
#include "integration/KProductSupport.h"
#include "platform/vst2/KVST2Abi.h"
#include "testhost/KHeadlessParent.h"
#include "testhost/KTestHostVST2.h"
#include "testhost/KTestHostVST3.h"
#include "testhost/KTestHostVST3Objects.h"
#include "testhost/KTestHostX11.h"

namespace KEditorHost
{

using KProduct::PluginHost;
using KProduct::PluginKind;

// Entries of a /proc/self folder (descriptors, threads), without "." and "..".
inline int CountEntries(const char* folder)
{
    DIR* dir = opendir(folder);
    if (dir == nullptr)
        return -1;
    int count = 0;
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(dir);
    // The descriptor of the folder being read is not one of the process's own.
    return std::string(folder) == "/proc/self/fd" ? count - 1 : count;
}

struct ProcessCounts
{
    int descriptors = CountEntries("/proc/self/fd");
    int threads = CountEntries("/proc/self/task");
};

// Blocks of a two-channel signal run on a thread of their own until Stop, as a host's audio thread
// runs them while its user-interface thread works with the editor. The host must be prepared for
// `frames`. Counted() blocks are done; WaitFor waits (bounded) until that many are; `afterBlock`
// runs on the audio thread after each block with the number done.
class AudioThread
{
public:
    AudioThread(PluginHost& host, std::vector<std::vector<float>> signal, int frames,
                std::function<void(int64_t block)> afterBlock = {})
        : host(host), signal(std::move(signal)), frames(frames), afterBlock(std::move(afterBlock))
    {
        outputs.assign(static_cast<size_t>(host.outputChannels()), std::vector<float>(size_t(frames)));
        thread = std::thread([this] { Run(); });
    }
    ~AudioThread() { Stop(); }
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

    void Stop()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
    int64_t Counted() const { return blocks.load(); }
    // True when `count` blocks are done within the limit (a guard against a hang, not a timing).
    bool WaitFor(int64_t count, std::chrono::seconds limit = std::chrono::seconds(60))
    {
        std::unique_lock<std::mutex> hold(mutex);
        return done.wait_for(hold, limit, [&] { return blocks.load() >= count; });
    }

private:
    void Run()
    {
        const size_t length = signal[0].size();
        std::vector<const float*> in(static_cast<size_t>(host.inputChannels()));
        std::vector<float*> out;
        for (auto& channel : outputs)
            out.push_back(channel.data());
        size_t at = 0;
        while (!stop)
        {
            if (at + size_t(frames) > length)
                at = 0;
            for (size_t c = 0; c < in.size(); ++c)
                in[c] = signal[c % signal.size()].data() + at;
            host.process(in.data(), out.data(), frames);
            at += size_t(frames);
            const int64_t n = blocks.fetch_add(1) + 1;
            if (afterBlock)
                afterBlock(n);
            {
                std::lock_guard<std::mutex> hold(mutex);
            }
            done.notify_all();
        }
    }

    PluginHost& host;
    std::vector<std::vector<float>> signal;
    std::vector<std::vector<float>> outputs;
    int frames;
    std::function<void(int64_t block)> afterBlock;  // on the audio thread, after every block
    std::atomic<bool> stop{false};
    std::atomic<int64_t> blocks{0};
    std::mutex mutex;
    std::condition_variable done;
    std::thread thread;
};

// A parent record of the test's own (version 1: pictures only) whose picture callback calls
// `onPresent` on the thread that presents.
struct ParentRecord
{
    ParentRecord() : record{KHeadlessParentMagic, 1, this, &Present} {}
    ParentRecord(const ParentRecord&) = delete;
    ParentRecord& operator=(const ParentRecord&) = delete;

    KHeadlessParentRecord record;
    std::function<void(int32_t width, int32_t height)> onPresent;
    std::atomic<int> presents{0};

private:
    static void Present(KHeadlessParentRecord* parent, const uint32_t*, int32_t width, int32_t height, int32_t)
    {
        auto* self = static_cast<ParentRecord*>(parent->host);
        self->presents.fetch_add(1);
        if (self->onPresent)
            self->onPresent(width, height);
    }
};

// The editor opened on a ParentRecord through either interface as its host does: VST 2.4 announces
// the record, asks for the size and opens on it, and idles the editor; VST3 makes a view, gives it a
// run loop of its own, attaches it with the platform type and fires the run loop's timers.
class EditorOnRecord
{
public:
    EditorOnRecord(PluginHost& host, PluginKind kind) : host(host), kind(kind) {}
    ~EditorOnRecord() { Close(); }
    EditorOnRecord(const EditorOnRecord&) = delete;
    EditorOnRecord& operator=(const EditorOnRecord&) = delete;

    // False when the plug-in did not open its editor on the record.
    bool Open(ParentRecord& parent)
    {
        Close();
        if (kind == PluginKind::Vst2)
        {
            auto& vst2 = static_cast<KTestHost::Vst2Host&>(host);
            if (vst2.dispatch(KVst2::effVendorSpecific, KHeadlessVendorIndex, 0, &parent.record) != 1)
                return false;
            KVst2::ERect* rect = nullptr;
            vst2.dispatch(KVst2::effEditGetRect, 0, 0, &rect);
            open = vst2.dispatch(KVst2::effEditOpen, 0, 0, &parent.record) != 0;
            return open;
        }
        auto& vst3 = static_cast<KTestHost::Vst3Host&>(host);
        view = KVst3::IPtr<KVst3::IPlugView>::adopt(vst3.getController()->createView(KVst3::ViewType::kEditor));
        if (!view)
            return false;
        view->setFrame(&frame);
        open = view->attached(&parent.record, KHeadlessPlatformType) == KVst3::kResultOk;
        if (!open)
        {
            view->setFrame(nullptr);
            view.reset();
        }
        return open;
    }
    void Pump(int rounds = 1)
    {
        for (int i = 0; i < rounds && open; ++i)
        {
            if (kind == PluginKind::Vst2)
                static_cast<KTestHost::Vst2Host&>(host).dispatch(KVst2::effEditIdle);
            else
                frame.fireTimers();
        }
    }
    void Close()
    {
        if (!open)
            return;
        open = false;
        if (kind == PluginKind::Vst2)
        {
            static_cast<KTestHost::Vst2Host&>(host).dispatch(KVst2::effEditClose);
            return;
        }
        view->removed();
        view->setFrame(nullptr);
        view.reset();
        leftovers += frame.dropLeftovers();
    }
    // Run-loop registrations the closed views left behind (VST3).
    size_t Leftovers() const { return leftovers; }

private:
    PluginHost& host;
    PluginKind kind;
    KTestHost::PlugFrame frame;
    KVst3::IPtr<KVst3::IPlugView> view;
    bool open = false;
    size_t leftovers = 0;
};

// What a screen shows: the colour without the alpha byte.
inline std::vector<uint32_t> Opaque(const std::vector<uint32_t>& pixels)
{
    std::vector<uint32_t> out(pixels);
    for (uint32_t& p : out)
        p |= 0xFF000000u;
    return out;
}

// The first pixel where two pictures of one size differ, for the failure message.
inline std::string FirstDifference(const KTestHost::EditorCapture& a, const KTestHost::EditorCapture& b)
{
    const std::vector<uint32_t> pa = Opaque(a.pixels);
    const std::vector<uint32_t> pb = Opaque(b.pixels);
    for (size_t i = 0; i < pa.size() && i < pb.size(); ++i)
        if (pa[i] != pb[i])
            return "(" + std::to_string(i % size_t(a.pictureWidth)) + ", " +
                   std::to_string(i / size_t(a.pictureWidth)) + "): " + std::to_string(pa[i]) + " vs " +
                   std::to_string(pb[i]);
    return "sizes " + std::to_string(pa.size()) + " vs " + std::to_string(pb.size());
}

inline void ExpectSamePicture(const KTestHost::EditorCapture& a, const KTestHost::EditorCapture& b)
{
    ASSERT_EQ(a.outcome, KTestHost::EditorOutcome::Captured) << a.error;
    ASSERT_EQ(b.outcome, KTestHost::EditorOutcome::Captured) << b.error;
    ASSERT_EQ(a.pictureWidth, b.pictureWidth);
    ASSERT_EQ(a.pictureHeight, b.pictureHeight);
    EXPECT_TRUE(Opaque(a.pixels) == Opaque(b.pixels)) << FirstDifference(a, b);
}

struct Size
{
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const Size&) const = default;
};

// The size the host is told now: effEditGetRect, or the view's getSize.
inline Size HostSize(PluginHost& host, PluginKind kind)
{
    if (kind == PluginKind::Vst2)
    {
        KVst2::ERect* rect = nullptr;
        if (static_cast<KTestHost::Vst2Host&>(host).dispatch(KVst2::effEditGetRect, 0, 0, &rect) == 0 ||
            rect == nullptr)
            return {};
        return {rect->right - rect->left, rect->bottom - rect->top};
    }
    KVst3::IPlugView* view =
        static_cast<KTestHost::Vst3Host&>(host).getController()->createView(KVst3::ViewType::kEditor);
    if (view == nullptr)
        return {};
    KVst3::ViewRect rect{};
    const bool ok = view->getSize(&rect) == KVst3::kResultOk;
    view->release();
    return ok ? Size{rect.getWidth(), rect.getHeight()} : Size{};
}

// Resizes the open editor as the host of each interface does: VST 2.4 hosts resize the window
// they were given and the editor's window in it; VST3 hosts ask the view (checkSizeConstraint,
// onSize) and resize their own window.
inline void HostResize(PluginHost& host, PluginKind kind, KTestHost::X11HostWindow& window, int32_t width,
                       int32_t height)
{
    window.resize(width, height);
    if (kind == PluginKind::Vst2)
    {
        window.resizeChild(width, height);
        return;
    }
    KVst3::IPlugView* view = static_cast<KTestHost::Vst3Host&>(host).attachedView();
    ASSERT_NE(view, nullptr);
    KVst3::ViewRect rect{0, 0, width, height};
    EXPECT_EQ(view->checkSizeConstraint(&rect), KVst3::kResultOk);
    EXPECT_EQ(rect.getWidth(), width) << "a size above the minimum is kept";
    EXPECT_EQ(view->onSize(&rect), KVst3::kResultOk);
}

// A sine on both channels, `seconds` long at the rate.
inline std::vector<std::vector<float>> SineSignal(double hz, double rate, double seconds, double amplitude)
{
    const auto frames = static_cast<size_t>(rate * seconds);
    std::vector<float> s = KProduct::Sine(hz, rate, frames, amplitude);
    return {s, s};
}

// A suite run through both interfaces under a virtual X server, whose hosts run a 1 kHz tone: the
// host is prepared for blocks of kFrames at kRate, with a band lifted there so that the effect
// works on every block.
class ToneSuite : public KEditorX11::ServerSuite
{
protected:
    static constexpr double kRate = 44100.0;
    static constexpr int kFrames = 256;

    std::unique_ptr<PluginHost> Prepared()
    {
        auto host = KProduct::Open(kind());
        KProduct::SetPeak(*host, 2, 1000.0, 6.0, 1.0);
        host->prepare(kRate, kFrames);
        return host;
    }
    static std::vector<std::vector<float>> Tone() { return SineSignal(1000.0, kRate, 0.5, 0.5); }
};

// ---------------------------------------------------------------- what the host reads back

// The first value of an attribute anywhere in the state document (depth first), or "(missing)".
inline std::string StateValue(const KProduct::XmlNode& node, const std::string& key)
{
    if (const std::string* v = node.attribute(key))
        return *v;
    for (const KProduct::XmlNode& child : node.children)
        if (std::string v = StateValue(child, key); v != "(missing)")
            return v;
    return "(missing)";
}

// The current settings slot as the host's state carries it.
inline std::string SlotOf(PluginHost& host)
{
    return StateValue(KProduct::StateDocument(host.saveState()), "PresetIndex");
}

// Every value of the plug-in's own parameters, by id.
inline std::map<uint32_t, double> Values(PluginHost& host)
{
    std::map<uint32_t, double> values;
    for (const auto& p : KProduct::OwnParameters(host))
        values[p.id] = p.value;
    return values;
}

// A host window's pump (KTestHost::X11HostWindow), run as the host runs it.
using Pump = std::function<void()>;

// Pumps as the host does (about 10 ms apart) until the condition holds, for at most `limit`.
inline bool PumpUntil(const Pump& pump, const std::function<bool()>& condition,
                      std::chrono::seconds limit = std::chrono::seconds(5))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// ---------------------------------------------------------------- real pointer input under X

// Pointer gestures made by XTEST (xdotool) on the display of $DISPLAY, as a user makes them; the
// places are in the coordinates of the window given (a host window, or one the editor opened).
class XInput
{
public:
    static bool Available() { return std::system("command -v xdotool >/dev/null 2>&1") == 0; }
    // Runs "xdotool <arguments>"; true when it succeeded.
    static bool Run(const std::string& arguments)
    {
        return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
    }
    static bool Click(unsigned long window, int32_t x, int32_t y)
    {
        return Run("mousemove --sync --window " + std::to_string(window) + " " + std::to_string(x) + " " +
                   std::to_string(y) + " click 1");
    }
    // Pressed at one place, moved to the other (which may lie outside the window) and let go.
    static bool Drag(unsigned long window, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    {
        const std::string w = std::to_string(window);
        return Run("mousemove --sync --window " + w + " " + std::to_string(x1) + " " + std::to_string(y1) +
                   " mousedown 1 mousemove --window " + w + " " + std::to_string((x1 + x2) / 2) + " " +
                   std::to_string((y1 + y2) / 2) + " mousemove --window " + w + " " + std::to_string(x2) + " " +
                   std::to_string(y2) + " mouseup 1");
    }
    // Pressed at the first place, moved through the others with a pause before each step (so that
    // each reaches the window on its own, as a slow hand makes it; places may lie outside the
    // window) and let go at the last.
    static bool SlowDrag(unsigned long window, const std::vector<std::pair<int32_t, int32_t>>& path,
                         int pauseMilliseconds = 250)
    {
        if (path.empty())
            return false;
        const std::string w = std::to_string(window);
        const std::string pause = " sleep " + std::to_string(pauseMilliseconds / 1000.0);
        const auto to = [&](const std::pair<int32_t, int32_t>& p) {
            return " mousemove --window " + w + " -- " + std::to_string(p.first) + " " + std::to_string(p.second);
        };
        std::string steps = "mousemove --sync --window " + w + " " + std::to_string(path[0].first) + " " +
                            std::to_string(path[0].second) + " mousedown 1";
        for (size_t i = 1; i < path.size(); ++i)
            steps += pause + to(path[i]);
        return Run(steps + pause + " mouseup 1");
    }
    // A window's place on the screen and its size.
    struct Geometry
    {
        int32_t x = 0, y = 0, width = 0, height = 0;
    };
    // False when the window's geometry could not be read.
    static bool WindowGeometry(unsigned long window, Geometry& geometry)
    {
        FILE* pipe =
            popen(("xdotool getwindowgeometry --shell " + std::to_string(window) + " 2>/dev/null").c_str(), "r");
        if (pipe == nullptr)
            return false;
        int found = 0;
        char line[128] = {};
        while (std::fgets(line, sizeof line, pipe) != nullptr)
        {
            const std::string text(line);
            const auto read = [&](const char* key, int32_t& value) {
                if (text.rfind(key, 0) != 0)
                    return;
                value = int32_t(std::strtol(text.c_str() + std::strlen(key), nullptr, 10));
                ++found;
            };
            read("X=", geometry.x);
            read("Y=", geometry.y);
            read("WIDTH=", geometry.width);
            read("HEIGHT=", geometry.height);
        }
        return pclose(pipe) == 0 && found == 4;
    }
    // The first shown window whose name matches, waited for up to `seconds`; 0 when none showed.
    // A search ends early when a window it looks at goes away (another one closing), so it runs
    // again until the time is up.
    static unsigned long WaitForWindow(const std::string& name, int seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;)
        {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return 0;
            const std::string command = "timeout " + std::to_string(double(left.count()) / 1000.0) +
                                        " xdotool search --sync --onlyvisible --name '" + name + "' 2>/dev/null";
            FILE* pipe = popen(command.c_str(), "r");
            if (pipe == nullptr)
                return 0;
            char line[64] = {};
            const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
            pclose(pipe);
            if (read)
                return std::strtoul(line, nullptr, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // Whether a window of that name is still shown.
    static bool Shown(const std::string& name) { return Run("search --onlyvisible --name '" + name + "'"); }
    // Gives the window the keyboard and types the key there.
    static bool Key(unsigned long window, const std::string& key)
    {
        return Run("windowfocus --sync " + std::to_string(window) + " key " + key);
    }
};

}  // namespace KEditorHost
