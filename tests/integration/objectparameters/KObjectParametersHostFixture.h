// What both tests of the object parameters' test plug-in share: the host on the module with the
// editor in memory, the module's probes looked up in the library the host loaded, and the edits
// the plug-in told the host.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestHome.h"
#include "integration/KProductSupport.h"
#include "testhost/KTestHostVST2.h"

namespace KObjectParametersTests
{

using KTestHost::EditEvent;
using KTestHost::EditorOutcome;

inline const std::string& Module()
{
    static const std::string module = KORVANTA_OBJECT_PARAMETERS_MODULE;
    return module;
}

// One probe of the module, looked up in the library the host loaded.
template <class F>
void Resolve(void* library, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    ASSERT_NE(function, nullptr) << name;
}

inline std::string Describe(const std::vector<EditEvent>& events)
{
    std::string text;
    for (const EditEvent& e : events)
        text += (e.kind == EditEvent::Begin ? "begin "
                 : e.kind == EditEvent::End ? "end "
                                            : "perform ") +
                std::to_string(e.id) + " " + std::to_string(e.value) + "\n";
    return text;
}

class HostFixture : public KTestHome::Suite
{
protected:
    // The host on the module, prepared; the library it loaded.
    void SetUp() override
    {
        host = std::make_unique<KTestHost::Vst2Host>(Module());
        host->prepare(44100.0, 256);
        library = dlopen(Module().c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(library, nullptr) << dlerror();
    }
    void TearDown() override
    {
        if (host != nullptr && host->isEditorOpen())
            host->closeEditor();
        host.reset();
        if (library != nullptr)
            dlclose(library);
    }

    void OpenEditor()
    {
        ASSERT_EQ(host->openEditor(), EditorOutcome::Captured);
        host->pumpEditor(3);
    }
    // What the plug-in told the host since `from`.
    std::vector<EditEvent> EditsSince(size_t from) const
    {
        const auto& all = host->edits().events();
        return std::vector<EditEvent>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
    }
    // Pumps the editor until the condition holds, for at most 300 rounds (the plug-in's update
    // thread posts about every 100 ms): a bound against a hang, not a speed goal.
    bool PumpUntil(const std::function<bool()>& condition, int pauseMs = 10)
    {
        for (int round = 0; round < 300; ++round)
        {
            if (condition())
                return true;
            host->pumpEditor(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        }
        return condition();
    }

    KProduct::DisplayVariable display{true};  // the editor in memory, no display
    std::unique_ptr<KTestHost::Vst2Host> host;
    void* library = nullptr;
};

}  // namespace KObjectParametersTests
