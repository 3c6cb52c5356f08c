// The editor's style through the built library, both interfaces: in a fresh home (no configuration
// folder yet) the editor opens and paints with the built-in style settings, the same picture as with
// a "Style.cfg" holding them, and another picture with other settings; and an instance that a host
// loads, automates, processes and saves, but whose editor it never asks for, never opens
// "Style.cfg" (the file is watched with inotify), while opening the editor does.
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "common/KTestHome.h"
#include "integration/KEditorX11Support.h"

using namespace KProduct;
using KTestHost::EditorCapture;
using KTestHost::EditorOutcome;

namespace
{

const char* const kDefaultSettings =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<StyleConfiguration Style=\"Default (light)\" "
    "maincolor0=\"F9A002B6\" maincolor1=\"F9A002FF\" maincolor2=\"E7DE81DC\" maincolor3=\"2CE312FF\"/>\n";
const char* const kOtherSettings =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<StyleConfiguration Style=\"Default (light)\" "
    "maincolor0=\"2040E0FF\" maincolor1=\"2040E0FF\" maincolor2=\"10C040FF\" maincolor3=\"E02020FF\"/>\n";

// Opens of one file, as inotify reports them; a stat of it is no open.
class OpenWatch
{
public:
    explicit OpenWatch(const std::string& path) : fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd >= 0)
            watch = inotify_add_watch(fd, path.c_str(), IN_OPEN);
    }
    ~OpenWatch()
    {
        if (fd >= 0)
            close(fd);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool Ok() const { return fd >= 0 && watch >= 0; }
    // The opens reported since the last call (the events are queued by then: inotify reports them
    // within the opening call).
    int Opens()
    {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;)
        {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0)
                return opens;
            for (ssize_t at = 0; at < n;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & IN_OPEN) != 0)
                    ++opens;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int fd;
    int watch = -1;
};

class EditorStyle : public KEditorX11::ServerSuite
{
protected:
    // "Style.cfg" of the product in the fresh home.
    std::string SettingsFile() const { return home.Config() + "/Kelvane/KOrvanta/Style.cfg"; }
    void WriteSettings(const char* text) const
    {
        std::filesystem::create_directories(home.Config() + "/Kelvane/KOrvanta");
        std::ofstream(SettingsFile(), std::ios::binary) << text;
    }
    static std::set<uint32_t> Colours(const EditorCapture& capture)
    {
        return std::set<uint32_t>(capture.pixels.begin(), capture.pixels.end());
    }

    // Only HOME exists: the configuration and data folders are for the plug-in to make.
    KTestHome::PrivateHome home{KTestHome::MadeHome};
};

INSTANTIATE_TEST_SUITE_P(Product, EditorStyle, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3), KindTestName);

// The settings are read when an instance first makes its editor; each case is an instance of its own.
TEST_P(EditorStyle, AFreshHomeOpensWithTheBuiltInStyleSettings)
{
    ASSERT_FALSE(std::filesystem::exists(home.Config()));
    const auto picture = [&] { return Open(kind())->captureEditor(2); };
    const EditorCapture fresh = picture();
    ASSERT_EQ(fresh.outcome, EditorOutcome::Captured);
    EXPECT_GE(Colours(fresh).size(), 3u);
    EXPECT_EQ(fresh.pictureWidth, fresh.width);
    EXPECT_EQ(fresh.pictureHeight, fresh.height);

    WriteSettings(kDefaultSettings);
    const EditorCapture defaults = picture();
    ASSERT_EQ(defaults.outcome, EditorOutcome::Captured);
    EXPECT_TRUE(defaults.pixels == fresh.pixels) << "the built-in settings are those of a fresh home";

    WriteSettings(kOtherSettings);
    const EditorCapture other = picture();
    ASSERT_EQ(other.outcome, EditorOutcome::Captured);
    EXPECT_FALSE(other.pixels == fresh.pixels) << "the settings file is what the editor paints with";
}

// Asking for the editor's size already makes the editor (its size comes from its contents), so the
// instance here is one whose editor the host never asks about.
TEST_P(EditorStyle, AnInstanceWhoseEditorNeverOpensNeverOpensTheStyleSettings)
{
    WriteSettings(kOtherSettings);
    OpenWatch watch(SettingsFile());
    ASSERT_TRUE(watch.Ok()) << errno;
    {
        // What a host does with an instance whose editor the user never opens.
        auto host = Open(kind());
        const std::vector<KTestHost::ParameterDescription> parameters = host->parameters();
        ASSERT_FALSE(parameters.empty());
        host->setParameter(BandParameter(2, FieldGain), 0.7);
        host->prepare(44100.0, 256);
        std::vector<float> in(256, 0.25f), outL(256), outR(256);
        const float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        for (int i = 0; i < 8; ++i)
            host->process(inputs, outputs, 256);
        ASSERT_TRUE(host->loadState(host->saveState()));
        host->prepare(48000.0, 512);
        EXPECT_EQ(watch.Opens(), 0) << "the style settings were read without an editor";
        // The watch sees what making the editor reads.
        ASSERT_EQ(host->captureEditor(1).outcome, EditorOutcome::Captured);
        EXPECT_GE(watch.Opens(), 1);
    }
}

}  // namespace
