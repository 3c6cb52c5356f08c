#pragma once
// The suites the editor's host-road tests share, through both interfaces under a virtual X server:
// the editor of the built library opened on the test host's parent in memory, which takes posted
// input, with the editor's places measured on the product's classes; and the simple page that an
// active-presets file in the private home's user folder gives the editor.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "integration/KEditorX11Support.h"
#include "integration/KProductSupport.h"
#include "integration/editor/KEditorHostSupport.h"
#include "integration/editor/KEditorPlaces.h"
#include "io/KFile.h"
#include "testhost/KHeadlessParent.h"

namespace KEditorHost
{

// An instance whose editor opens on the test host's parent in memory and takes input through it
// as a host delivers it (one event, then one idle round); the editor's places are measured before.
class ParentInMemorySuite : public KEditorX11::ServerSuite
{
protected:
    void SetUp() override
    {
        ServerSuite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        places = KEditorPlaces::Measured();
        ASSERT_TRUE(places.measured) << "the editor's places could not be measured";
        host = KProduct::Open(kind());
    }
    void TearDown() override
    {
        host.reset();
        ServerSuite::TearDown();
    }

    // Opens the editor of `on` on a parent in memory that takes input and lets it draw, at its
    // default size; the host's edits from now on are the suite's instance's Edits().
    void OpenEditor(PluginHost& on)
    {
        ASSERT_EQ(on.openEditor(), KTestHost::EditorOutcome::Captured);
        on.pumpEditor(3);
        ASSERT_NE(on.editorParent(), nullptr);
        ASSERT_TRUE(on.editorParent()->hasInput()) << "the editor fills in the record's input entry";
        ASSERT_TRUE(on.editorParent()->hasPicture());
        ASSERT_EQ(on.editorParent()->width(), places.width);
        ASSERT_EQ(on.editorParent()->height(), places.height);
        if (&on == host.get())
            start = on.edits().events().size();
    }
    void OpenEditor() { OpenEditor(*host); }
    // One event through the parent, then one idle round, as a host's loop runs them.
    static void Send(PluginHost& to, const KHeadlessInputEvent& event)
    {
        ASSERT_TRUE(to.sendInput(event));
        to.pumpEditor(1);
    }
    static void Send(PluginHost& to, int32_t kind, KEditorPlaces::Point at)
    {
        Send(to, KHeadlessInputEvent{kind, at.x, at.y, 0, 0, 0});
    }
    void Send(const KHeadlessInputEvent& event) { Send(*host, event); }
    // A click inside the editor (the place must lie in it at the default size).
    void Click(PluginHost& on, KEditorPlaces::Point at, const char* what)
    {
        ASSERT_TRUE(at.x >= 0 && at.y >= 0 && at.x < places.width && at.y < places.height)
            << what << " lies outside the editor at its default size";
        Send(on, KHeadlessMouseDown, at);
        Send(on, KHeadlessMouseUp, at);
    }
    void Click(KEditorPlaces::Point at, const char* what) { Click(*host, at, what); }
    // What the plug-in told the host since the editor opened.
    std::vector<KTestHost::EditEvent> Edits() const
    {
        const auto& all = host->edits().events();
        return std::vector<KTestHost::EditEvent>(all.begin() + static_cast<std::ptrdiff_t>(start), all.end());
    }
    // Pumps the editor (the update thread posts at most every 100 ms) until the condition holds,
    // for at most three seconds.
    bool PumpUntil(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            host->pumpEditor(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    KEditorPlaces::Places places;
    std::unique_ptr<PluginHost> host;
    size_t start = 0;
};

// ---------------------------------------------------------------- the simple page

// One entry of prefix "P" and name "N". Its settings text is empty: applying it changes nothing,
// so the instance keeps its defaults.
inline const std::string kActivePresetsText =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><ActivePresets NamePrefix=\"P\">"
    "<preset Name=\"N\"></preset></ActivePresets>";

inline std::string ActivePresetsPath()
{
    return KFile::GetSystemPath(KFile::UserData).ToUTF8() + "/KOrvantapresets.active";
}

inline void WriteActivePresets(const std::string& bytes)
{
    std::filesystem::create_directories(KFile::GetSystemPath(KFile::UserData).ToUTF8());
    std::ofstream(ActivePresetsPath(), std::ios::binary) << bytes;
}

inline void RemoveActivePresets() { std::filesystem::remove(ActivePresetsPath()); }

// The simple page's places measured, and the file written for every test (removed after it).
class SimplePageSuite : public KEditorX11::ServerSuite
{
protected:
    static constexpr double kRate = 44100.0;
    static constexpr int kFrames = 256;

    void SetUp() override
    {
        ServerSuite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        page = KEditorPlaces::MeasuredPage(kActivePresetsText);
        ASSERT_TRUE(page.measured) << "the simple page's places could not be measured";
        WriteActivePresets(kActivePresetsText);
    }
    void TearDown() override
    {
        RemoveActivePresets();
        ServerSuite::TearDown();
    }
    // A rectangle of the open editor's last picture, as a screen shows it.
    static std::vector<uint32_t> Crop(const PluginHost& host, const KEditorPlaces::Rect& r)
    {
        const KTestHost::HeadlessParent* parent = host.editorParent();
        std::vector<uint32_t> pixels;
        for (int32_t y = r.top; y <= r.bottom; ++y)
            for (int32_t x = r.left; x <= r.right; ++x)
                pixels.push_back(parent->pixels()[size_t(y) * size_t(parent->width()) + size_t(x)] | 0xFF000000u);
        return pixels;
    }

    KEditorPlaces::PagePlaces page;
};

}  // namespace KEditorHost
