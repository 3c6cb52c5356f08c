// A window system in memory for the plug-in model's editor seam: it starts (or refuses to), makes
// windows that show nothing, and records what the plug-in did with them. Install it for every
// plug-in with KSetAudioPluginEditorHost, or for one through its editorHost field.
#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "plugin/KAudioPlugin.h"

namespace KTestWindows
{

class Recording : public KAudioPluginEditorHost
{
public:
    bool IsAvailable() const override { return available; }
    bool Initialize() override
    {
        ++initializeCalls;
        if (canStart)
            available = true;
        return canStart;
    }
    void* CreateWindow(KAudioPlugin::KEditor&) override
    {
        ++windowsCreated;
        return &token;
    }
    void AttachWindow(void*, void* parent) override { attached = parent; }
    void ShowWindow(void*, bool show) override { shown = show; }
    void ResizeWindow(void*, int32_t width, int32_t height) override
    {
        resizedWidth = width;
        resizedHeight = height;
    }
    void DestroyWindow(void*) noexcept override {}
    void RequestUpdate() override { ++updates; }
    // Keys forwarded by a host: recorded as kind and code; the codes in usedKeys are used.
    bool DeliverKeyEvent(void* window, int32_t kind, int32_t code) override
    {
        keys.push_back({kind, code});
        return window == &token && usedKeys.count(code) != 0;
    }

    // Whether it runs already, and whether Initialize can start it.
    std::atomic<bool> available{true};
    bool canStart = true;

    int initializeCalls = 0;
    int windowsCreated = 0;
    void* attached = nullptr;
    bool shown = false;
    int32_t resizedWidth = 0;
    int32_t resizedHeight = 0;
    std::atomic<int> updates{0};
    std::vector<std::pair<int32_t, int32_t>> keys;
    std::set<int32_t> usedKeys;
    char token = 0;
};

// One that is not running and cannot be started (no display, say).
class Failing : public Recording
{
public:
    Failing()
    {
        available = false;
        canStart = false;
    }
};

}  // namespace KTestWindows
