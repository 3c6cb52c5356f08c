// The effect shell's editor frame in memory: a product host over the real equalizer in a private
// home whose editor is opened through the plug-in's own editor path (KAudioPlugin::CreateEditor)
// on the library's window system without a display, and filled by the shell's frame alone (the
// product's header is not built), plus a host adapter that records what it is sent and the
// active-presets file written from settings the test makes.
//
//     class Strip : public KTestEditorFrame::Fixture {};
//     TEST_F(Strip, ShowsTheNames)
//     {
//         FrameHost& host = Make();
//         Open(host);
//         EXPECT_NE(Find(host, "multiparam0"), nullptr);
//     }
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/KTestHome.h"
#include "common/KTestProductEditor.h"
#include "core/KEventProcessor.h"
#include "core/KLock.h"
#include "equalizer/KEqualizerAudioEffectPlugin.h"
#include "io/KMemoryStream.h"
#include "io/KModule.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSFiles.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KParameterControlBinding.h"
#include "ui/window/KWindowSystemMSWindows.h"
#include "ui/window/KWindowsEditorHost.h"

namespace KTestEditorFrame
{

// The product host with the shell's frame as its whole editor.
class FrameHost : public KKelvaneAudioEffectPlugin
{
public:
    void CreateEditorContents() override
    {
        KProductHostShell::CreateEditorContents();
        if (editor == nullptr)
            return;
        editor->SetSize(defaultEditorSize.width, defaultEditorSize.height);
        if (editor->HasWindow())
            KWindowsEditorHost::ArrangeContent(editor->GetWindow());
    }
};

// What the plug-in told the host.
class RecordingHost : public KAudioPluginAdapter
{
public:
    void SendAutomation(int32_t index, double value) override { sent.push_back({index, value}); }
    void SendBypassAutomation(bool on) override { bypass.push_back(on); }
    void GenerateMIDIEvent(int32_t, const uint8_t[4]) override {}
    void ReportLatency() override {}
    bool ChangeEditorSize(const KEditorSize&) override { return false; }
    std::vector<std::pair<int32_t, double>> sent;
    std::vector<bool> bypass;
};

// One active preset as the file holds it: its "Name" (none when null) and its settings text.
struct FileEntry
{
    const char* name;
    std::string settings;
};

// Upper-case hexadecimal digits of the bytes.
inline std::string Hex(const uint8_t* bytes, int64_t count)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(static_cast<size_t>(count) * 2);
    for (int64_t i = 0; i < count; ++i)
    {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 15]);
    }
    return text;
}

// The element as an active preset's settings text: its XML, plain or zlib-compressed, in hex.
inline std::string SettingsText(const KXMLItem& element, bool compressed)
{
    KMemoryStream stream;
    if (compressed)
        element.SaveCompressed(stream, KString("utf-8"));
    else
        element.Write(stream, true, KString("utf-8"));
    return Hex(stream.GetData(), stream.GetSize());
}

// The product editor's environment (the library's window system without a display), with hosts
// whose editor is the frame alone.
class Fixture : public KTestProductEditor::Fixture
{
protected:
    void SetUp() override
    {
        KTestProductEditor::Fixture::SetUp();
        KEnsureModule();
    }
    void TearDown() override
    {
        for (auto& host : frameHosts_)
            host->hostAdapter = nullptr;
        frameHosts_.clear();
        KTestProductEditor::Fixture::TearDown();
    }

    // A product host as the host roads make it, with the recording host attached.
    FrameHost& Make()
    {
        auto host = std::make_unique<FrameHost>();
        host->Initialize(KString(KProductName), KString(KMakerName), &KEqualizerAudioEffectInterface,
                         KDefaultEditorWidth, KDefaultEditorHeight);
        host->hostAdapter = &recording;
        host->InitProcessing();
        frameHosts_.push_back(std::move(host));
        return *frameHosts_.back();
    }

    // Opens the editor through the plug-in's path; its window is the frame's content root.
    KControl* Open(FrameHost& host)
    {
        EXPECT_TRUE(host.CreateEditor());
        Pump();
        EXPECT_NE(host.editorContentRoot, nullptr);
        return host.editorContentRoot;
    }
    // Builds the contents again, as a style or mode change does.
    static void Rebuild(FrameHost& host)
    {
        KScopedLock hold(host.editorLock);
        host.CreateEditorContents();
    }

    static KControl* Find(FrameHost& host, const char* id)
    {
        return host.editorContentRoot != nullptr ? KFindControlById(host.editorContentRoot, KString::FromUTF8(id))
                                                 : nullptr;
    }

    // The active-presets file of the private home.
    std::string ActivePresetsFile() const { return home_.Config() + "/Kelvane/KOrvantapresets.active"; }
    void WriteActivePresets(const char* prefix, const std::vector<FileEntry>& entries)
    {
        KOS::CreateDirectory(home_.Config() + "/Kelvane");
        std::ofstream file(ActivePresetsFile(), std::ios::binary);
        file << "<?xml version=\"1.0\" encoding=\"utf-8\"?><ActivePresets";
        if (prefix != nullptr)
            file << " NamePrefix=\"" << prefix << "\"";
        file << ">";
        for (const FileEntry& entry : entries)
        {
            file << "<preset";
            if (entry.name != nullptr)
                file << " Name=\"" << entry.name << "\"";
            file << ">" << entry.settings << "</preset>";
        }
        file << "</ActivePresets>";
    }
    void WriteRawActivePresets(const std::string& bytes)
    {
        KOS::CreateDirectory(home_.Config() + "/Kelvane");
        std::ofstream file(ActivePresetsFile(), std::ios::binary);
        file << bytes;
    }

    // The settings element of the host as it is now.
    static std::unique_ptr<KXMLItem> Settings(KKelvaneAudioEffectPlugin& host)
    {
        auto settings = std::make_unique<KXMLItem>(KString("settings"));
        KXMLStorage context(settings.get(), 1);
        host.StoreSettings(context);
        return settings;
    }

    RecordingHost recording;

private:
    std::vector<std::unique_ptr<FrameHost>> frameHosts_;
};

}  // namespace KTestEditorFrame
