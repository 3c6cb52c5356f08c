// Doubles for the plug-in object's tests: a small effect with one parameter of each
// type, a product shell over it, a host adapter, an editor and a window system that
// record what they are asked.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/KTestText.h"
#include "core/KException.h"
#include "io/KXMLItem.h"
#include "plugin/KAudioPlugin.h"
#include "plugin/KParameter.h"
#include "plugin/KPlugin.h"

namespace KAudioPluginTest
{

using KTestText::U8;

// Collects the texts of the system-exception report hook while it lives.
class ReportCollector
{
public:
    ReportCollector()
    {
        // The setter hands back the sink that was installed before, and the destructor puts it
        // back, so nested collectors must end in reverse order. Clearing here also empties what an
        // outer collector had gathered.
        previous_ = KSetSystemExceptionSink(&Collect);
        Texts().clear();
    }
    ~ReportCollector() { KSetSystemExceptionSink(previous_); }
    // Collect is static and has no object to write into, so one list serves all collectors. Texts
    // stay readable after a collector has ended, until the next one starts.
    static std::vector<std::string>& Texts()
    {
        static std::vector<std::string> texts;
        return texts;
    }

private:
    static void Collect(const KString& text) { Texts().push_back(text.ToUTF8()); }
    KSystemExceptionSink previous_;
};

// Polls a condition for at most five seconds.
inline bool WaitUntil(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The condition is tested before the clock, so one that already holds returns without
    // sleeping. It runs on the calling thread, and its own running time is not cut short by the
    // deadline.
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Whether some thread holds the lock (the caller included): a probe thread only tries it.
inline bool IsHeld(KLock& lock)
{
    bool taken = false;
    // The probe needs its own thread because a lock that its owner may enter twice would look free
    // to the caller. It releases at once what it took, and the join makes it fine to read taken
    // afterwards. The answer is a snapshot: it tells that the lock was held, not by which thread.
    std::thread probe([&] {
        taken = lock.Lock(0) == 0;
        if (taken)
            lock.Unlock();
    });
    probe.join();
    return !taken;
}

// ---------------------------------------------------------------- the editor double

class TestEditor : public KAudioPlugin::KEditor
{
public:
    using KEditor::KEditor;
    ~TestEditor() override
    {
        // The counter belongs to the creator of the editor and must outlive it. A null pointer
        // means nobody is counting.
        if (destroyed != nullptr)
            ++*destroyed;
    }
    void UpdateLayout() override
    {
        ++layoutUpdates;
        KEditor::UpdateLayout();
    }
    // The base method is not called, so this only counts the request.
    void RemoveAllChildren() override { ++childrenRemoved; }

    // Called by the effect when the controls of a descriptor must show its new value.
    void RefreshControls(int32_t descriptorIndex) { refreshed.push_back(descriptorIndex); }

    std::vector<int32_t> refreshed;
    int layoutUpdates = 0;
    int childrenRemoved = 0;
    int* destroyed = nullptr;
};

// ---------------------------------------------------------------- the window system double

class FakeWindowSystem : public KAudioPluginEditorHost
{
public:
    bool IsAvailable() const override { return available; }
    bool Initialize() override
    {
        // Counted before the outcome is known, so refused attempts show too. Once available is
        // true, a later refusal does not reset it.
        ++initializeCalls;
        if (canInitialize)
            available = true;
        return canInitialize;
    }
    void* CreateWindow(KAudioPlugin::KEditor& editor) override
    {
        // Raises before anything is recorded, so windowsCreated counts successes only and
        // lastEditor keeps its former value.
        if (failCreate)
            KRaise(KString("Could not create window."));
        ++windowsCreated;
        lastEditor = &editor;
        // The size is copied at creation; later changes appear in resizes, not here.
        createdWidth = editor.GetWidth();
        createdHeight = editor.GetHeight();
        return &windowToken;
    }
    void AttachWindow(void* window, void* parent) override
    {
        EXPECT_EQ(window, &windowToken);
        attachedParent = parent;
    }
    void ShowWindow(void*, bool show) override { shown = show; }
    void ResizeWindow(void*, int32_t width, int32_t height) override { resizes.push_back({width, height}); }
    void DestroyWindow(void* window) noexcept override
    {
        // A foreign handle is passed over without a count, so a wrong call shows up as a missing
        // destruction.
        if (window == &windowToken)
            ++windowsDestroyed;
    }
    void RequestUpdate() override
    {
        // The count changes under the mutex that the waiter holds while testing it, so a request
        // cannot slip in between its test and its sleep.
        std::lock_guard<std::mutex> hold(mutex);
        ++updateRequests;
        woken.notify_all();
    }
    int32_t GetDesktopWidth() const override { return desktopWidth; }
    // Keys forwarded by a host: recorded as kind and code; the codes in usedKeys are used.
    bool DeliverKeyEvent(void* window, int32_t kind, int32_t code) override
    {
        // Recorded before the decision, so keys that end up unused are listed as well.
        keys.push_back({kind, code});
        return window == &windowToken && usedKeys.count(code) != 0;
    }

    // Waits (at most five seconds) for the next update request after `seen`.
    bool WaitForUpdateRequest(int seen)
    {
        std::unique_lock<std::mutex> hold(mutex);
        // Read UpdateRequests() before the action under test and pass it as seen. With seen = 2, a
        // request that arrives before the wait makes the count 3, and the call returns true at
        // once. False means the time ran out.
        return woken.wait_for(hold, std::chrono::seconds(5), [&] { return updateRequests > seen; });
    }
    int UpdateRequests()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return updateRequests;
    }

    std::atomic<bool> available{false};
    bool canInitialize = true;
    bool failCreate = false;
    int initializeCalls = 0;
    int windowsCreated = 0;
    int windowsDestroyed = 0;
    // Minus one marks that no window has been created yet.
    int createdWidth = -1;
    int createdHeight = -1;
    KAudioPlugin::KEditor* lastEditor = nullptr;
    void* attachedParent = nullptr;
    bool shown = false;
    std::vector<KEditorSize> resizes;
    int32_t desktopWidth = 1920;
    std::vector<std::pair<int32_t, int32_t>> keys;
    std::set<int32_t> usedKeys;
    // Only the address matters: it serves as the window handle that the other calls are compared
    // with.
    char windowToken = 0;

private:
    std::mutex mutex;
    std::condition_variable woken;
    int updateRequests = 0;
};

// ---------------------------------------------------------------- the host adapter double

class FakeHostAdapter : public KAudioPluginAdapter
{
public:
    struct Sent
    {
        int32_t index;
        double value;
    };
    void SendAutomation(int32_t index, double value) override { sent.push_back({index, value}); }
    void SendBypassAutomation(bool on) override { bypassSent.push_back(on); }
    void GenerateMIDIEvent(int32_t deltaFrames, const uint8_t bytes[4]) override
    {
        // The bytes are widened to int32_t, so high values stay positive: frame 10 with 0x90,
        // 0x3C, 0x7F, 0 is stored as {10, 144, 60, 127, 0}.
        midi.push_back({deltaFrames, bytes[0], bytes[1], bytes[2], bytes[3]});
    }
    void ReportLatency() override { ++latencyReports; }
    bool ChangeEditorSize(const KEditorSize& size) override
    {
        // Recorded whether or not the size is granted.
        sizeRequests.push_back(size);
        return grantSize;
    }

    std::vector<Sent> sent;
    std::vector<bool> bypassSent;
    std::vector<std::vector<int32_t>> midi;
    int latencyReports = 0;
    std::vector<KEditorSize> sizeRequests;
    bool grantSize = true;
};

// ---------------------------------------------------------------- the effect

class TestEffect : public KAudioEffectPlugin
{
public:
    static constexpr int32_t Count = 4;
    TestEffect()
    {
        // Static storage keeps the names valid for longer than any descriptor that may point to
        // them.
        static const char* const Modes[] = {"Bell", "Shelf", "Cut"};
        descriptors[0].InitFloat("Gain", "gain", "", -24.0, 24.0, 0.0);
        descriptors[1].InitInt("Steps", "steps", "", 0, 10, 5);
        descriptors[2].InitEnum("Mode", "mode", "", Modes, 3, 0);
        descriptors[3].InitBool("Active", "active", "", true);
        // This refers to the object's own array, so the descriptors live exactly as long as the
        // effect. Count must match the entries initialised above.
        parameters.descriptors = descriptors;
        parameters.count = Count;
    }
    int32_t SetBlockSizeAndRate(int32_t, double) override { return 0; }
    void Process(float**, float**, int32_t, intptr_t) override {}
    void RefreshParameterControls(int32_t index) override
    {
        // A null pointer or another editor type makes the cast yield null, and the refresh is
        // dropped.
        if (auto* e = dynamic_cast<TestEditor*>(editor))
            e->RefreshControls(index);
    }
    void ParameterChanged(int32_t index) override { changed.push_back(index); }

    KParameterInfo descriptors[Count];
    KObject* editor = nullptr;  // the effect's editor pointer
    std::vector<int32_t> changed;
};

// ---------------------------------------------------------------- the product shell

class TestShell : public KAudioPlugin
{
public:
    explicit TestShell(KAudioPluginEditorHost* windows = nullptr)
    {
        editorHost = windows;
        productName = KString("Test Shell");
        inputChannelNames.Add(KString("In L"));
        inputChannelNames.Add(KString("In R"));
        outputChannelNames.Add(KString("Out L"));
        outputChannelNames.Add(KString("Out R"));
        KParameterFactory::IndexMap map;
        // The address of effect.editor is passed, not its value, because no editor exists yet and
        // the pointer changes with each one. The effect must therefore stay in place while the
        // parameters live.
        KParameterFactory::CreateParameters(*this, effect.parameters, &effect, map, &effect.editor, KString(),
                                            &processingLock);
        RebuildAutomationIndex();
    }
    ~TestShell() override
    {
        // These calls belong in this destructor: once it has finished, the overrides here and the
        // effect are gone, and virtual calls would reach only the base class.
        StopAutomationUpdates();
        DestroyEditor();
        ClearAutomationAdapters();
    }

    void Store(KXMLStorage& context) override
    {
        KXMLItem* item = context.GetCurrentItem();
        if (context.IsStoring())
        {
            effect.SaveSettings(item);
        }
        else
        {
            ++loads;
            // Probed on entry, before this method takes a lock itself. The editor lock below
            // covers only the effect's loading and is released before the base class runs.
            settingsHeldDuringLoad = IsHeld(settingsLock);
            KScopedLock editing(editorLock);
            effect.LoadSettings(item);
        }
        KAudioPlugin::Store(context);
    }

    KEditor* CreateEditorControl(KControl* parent, const KString& name) override
    {
        auto* made = new TestEditor(parent, name, this);
        // The counter is a member of this shell, so the editor has to be gone before the shell's
        // members are.
        made->destroyed = &editorsDestroyed;
        editorNames.push_back(U8(name));
        return made;
    }
    void CreateEditorContents() override
    {
        ++contentsCreated;
        // A failure is still counted in contentsCreated, but leaves effect.editor as it was.
        if (failContents)
            throw std::runtime_error("contents");
        effect.editor = editor;
    }
    void DestroyEditorContents() override
    {
        ++contentsDestroyed;
        // Cleared so that later parameter refreshes do not reach an editor that is going away.
        effect.editor = nullptr;
    }
    void ProcessUpdate() override { ++processUpdates; }
    void InitProcessing() override
    {
        ++initProcessingCalls;
        // The three probes run before the base call and so show which locks were held on entry.
        // Each call overwrites them, leaving the state of the latest one.
        settingsHeldAtInit = IsHeld(settingsLock);
        editorHeldAtInit = IsHeld(editorLock);
        processingHeldAtInit = IsHeld(processingLock);
        KAudioPlugin::InitProcessing();
    }
    int32_t GetProcessingLatency() override { return processingLatency; }

    // The unchecked cast relies on CreateEditorControl making only TestEditor objects; without an
    // editor the result is null.
    TestEditor* Editor() const { return static_cast<TestEditor*>(editor); }

    TestEffect effect;
    int loads = 0;
    bool settingsHeldDuringLoad = false;
    int contentsCreated = 0;
    int contentsDestroyed = 0;
    int editorsDestroyed = 0;
    bool failContents = false;
    int processUpdates = 0;
    int initProcessingCalls = 0;
    bool settingsHeldAtInit = false;
    bool editorHeldAtInit = false;
    bool processingHeldAtInit = false;
    int32_t processingLatency = 0;
    std::vector<std::string> editorNames;
};

}  // namespace KAudioPluginTest
