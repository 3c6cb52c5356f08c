// What the parameter panel's tests share: a small plug-in that records the operations the panel
// sends it, descriptors made in one line each, and a panel that records its two hooks.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "common/KTestWidgetWindow.h"
#include "plugin/KParameterInfo.h"
#include "plugin/KPlugin.h"
#include "ui/editors/KPluginParameters.h"

namespace KPluginParametersTest
{
// A plug-in over a descriptor array of its own; it remembers operations 4, 5 and 6.
class FakePlugin : public KPlugin
{
public:
    explicit FakePlugin(int32_t count) : infos(new KParameterInfo[count > 0 ? count : 1]), count_(count)
    {
        name = KString("Fake");
        parameters.descriptors = count > 0 ? infos.get() : nullptr;
        parameters.count = count;
    }

    intptr_t Dispatch(int32_t operation, KPluginCallArgs* args) override
    {
        if (operation == OpParameterChanged)
            changed.push_back(static_cast<int32_t>(args != nullptr ? args->GetValue(0) : -1));
        if (operation == OpCreateEditor)
        {
            ++attached;
            lastContainer = args != nullptr ? args->GetPointer<KObject>(0) : nullptr;
        }
        if (operation == OpDestroyEditor)
            ++detached;
        return KPlugin::Dispatch(operation, args);
    }

    KParameterInfo& operator[](int32_t i) { return infos[i]; }
    int32_t Count() const { return count_; }

    std::unique_ptr<KParameterInfo[]> infos;
    std::vector<int32_t> changed;
    int attached = 0;
    int detached = 0;
    KObject* lastContainer = nullptr;

private:
    int32_t count_;
};

inline void Float(KParameterInfo& p, const char* key, double minimum, double maximum, double preset,
                  const char* help = "")
{
    p.InitFloat(KString(key), KString(key), KString(help), minimum, maximum, preset);
    p.floatValue.current = preset;
}

inline void Int(KParameterInfo& p, const char* key, int32_t minimum, int32_t maximum, int32_t preset,
                const char* help = "", const char* format = "")
{
    p.InitInt(KString(key), KString(key), KString(help), minimum, maximum, preset, KString(format));
    p.intValue.current = preset;
}

inline const char* const* ModeNames()
{
    static const char* const names[] = {"Low", "Mid", "High"};
    return names;
}

inline void Enum(KParameterInfo& p, const char* key)
{
    p.InitEnum(KString(key), KString(key), KString(), ModeNames(), 3, 1);
    p.enumValue.current = 1;
}

inline void Bool(KParameterInfo& p, const char* key, bool on = false)
{
    p.InitBool(KString(key), KString(key), KString(), on);
    p.boolValue.current = on ? 1 : 0;
}

inline void Group(KParameterInfo& p, const char* key, uint8_t* enable = nullptr, bool framed = true)
{
    p.InitGroup(KString(key), KString(key), enable);
    if (!framed)
        p.flags &= ~KParameterInfo::FlagFramedGroup;
}

// A panel that records both hooks.
class RecordingPanel : public KPluginParameters
{
public:
    using KPluginParameters::KPluginParameters;

    struct Gesture
    {
        int32_t index;
        bool begin;
    };

    void ParameterChangedHook(int32_t index) override
    {
        hooks.push_back(index);
        refreshing.push_back(IsRefreshing());
    }
    void ParameterGestureHook(int32_t index, bool begin) override { gestures.push_back(Gesture{index, begin}); }

    std::vector<int32_t> hooks;
    std::vector<bool> refreshing;  // IsRefreshing() at each hook call
    std::vector<Gesture> gestures;
};

// A window with the panel as its client control.
class PanelFixture : public KTestWidgets::Fixture
{
protected:
    // The plug-in lives until after TearDown, which deletes the windows and so the panels.
    FakePlugin& MakePlugin(int32_t count)
    {
        plugins.push_back(std::make_unique<FakePlugin>(count));
        return *plugins.back();
    }
    RecordingPanel* MakePanel(int32_t width = 320, int32_t height = 240, bool scrollable = false)
    {
        KWindow* window = Window(width, height);
        auto* panel = new RecordingPanel(window, KString("params"), scrollable);
        window->SetClientControl(panel);
        return panel;
    }
    // Binds and lays the window out.
    void Bind(RecordingPanel* panel, KPlugin* plugin, bool advanced = false)
    {
        panel->SetPlugin(plugin, advanced);
        Relayout();
    }
    // The centre of a control in window coordinates.
    static KPoint Centre(const KControl* control)
    {
        const KPoint origin = WindowOrigin(control);
        return KPoint{origin.x + control->GetSizeX() / 2, origin.y + control->GetSizeY() / 2};
    }

    std::vector<std::unique_ptr<FakePlugin>> plugins;
};
}  // namespace KPluginParametersTest
