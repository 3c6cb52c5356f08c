// The built library's editor as hosts treat it, under a virtual X server of the test's own and
// without one: the picture in a real host window equals the one handed to a parent in memory,
// also after the host resized the editor and after the host window was hidden and shown again;
// the size the host is told follows a host resize; a hundred openings leave no window, descriptor
// or thread behind; a host window that is gone is refused; and without a display the parent in
// memory still gets the editor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/KString.h"
#include "graphics/KBitmap.h"
#include "integration/KEditorX11Support.h"
#include "integration/editor/KEditorHostSupport.h"
#include "io/KFile.h"
#include "platform/vst2/KVST2Abi.h"
#include "testhost/KHeadlessParent.h"
#include "testhost/KTestHostVST2.h"
#include "testhost/KTestHostVST3.h"
#include "testhost/KTestHostX11.h"

extern char** environ;

using namespace KProduct;
using KTestHost::EditorCapture;
using KTestHost::EditorOutcome;

namespace
{

using KEditorHost::ExpectSamePicture;
using KEditorHost::HostResize;
using KEditorHost::HostSize;
using KEditorHost::ProcessCounts;
using KEditorHost::Size;

// Asks the editor to open on the parent as the host of each interface does (VST 2.4: effEditOpen,
// idle, close; VST3: a new view attached with the platform type, removed, released). True when the
// plug-in refused it.
bool OpeningIsRefused(PluginHost& host, PluginKind kind, void* parent, const char* vst3Type)
{
    if (kind == PluginKind::Vst2)
    {
        auto& vst2 = static_cast<KTestHost::Vst2Host&>(host);
        const bool refused = vst2.dispatch(KVst2::effEditOpen, 0, 0, parent) == 0;
        vst2.dispatch(KVst2::effEditIdle);
        vst2.dispatch(KVst2::effEditClose);
        return refused;
    }
    auto& vst3 = static_cast<KTestHost::Vst3Host&>(host);
    KVst3::IPlugView* view = vst3.getController()->createView(KVst3::ViewType::kEditor);
    if (view == nullptr)
        return true;
    const bool refused = view->attached(parent, vst3Type) == KVst3::kResultFalse;
    view->removed();
    view->release();
    return refused;
}

// Runs the test host program with the arguments; DISPLAY is left out of its environment unless
// `display` holds. Answers its exit status (-1 when it could not run).
int RunTestHostProgram(const std::vector<std::string>& arguments, bool display)
{
    std::vector<std::string> texts;
    for (char** e = environ; *e != nullptr; ++e)
        if (display || std::string(*e).rfind("DISPLAY=", 0) != 0)
            texts.emplace_back(*e);
    std::vector<char*> env;
    for (std::string& t : texts)
        env.push_back(t.data());
    env.push_back(nullptr);
    std::vector<std::string> args{KORVANTA_TESTHOST_PROGRAM};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

using EditorInHost = KEditorX11::ServerSuite;

// What an editor could leave behind: windows on the display (seen through a window of the test's
// own), descriptors and threads of the process. Measured after one load and unload of the library,
// so that what a system library sets up once for the process is not counted as the editor's.
class Residue
{
public:
    explicit Residue(PluginKind kind)
    {
        std::string error;
        probe = KTestHost::X11HostWindow::Open(8, 8, error);
        EXPECT_NE(probe, nullptr) << error;
        Open(kind)->captureEditorX11(1);
        windows = probe != nullptr ? probe->displayWindowCount() : -1;
        start = ProcessCounts();
    }
    void ExpectNothingLeft()
    {
        const ProcessCounts end;
        ASSERT_NE(probe, nullptr);
        EXPECT_EQ(probe->displayWindowCount(), windows);
        EXPECT_EQ(end.descriptors, start.descriptors);
        EXPECT_EQ(end.threads, start.threads);
    }

private:
    std::unique_ptr<KTestHost::X11HostWindow> probe;
    int windows = -1;
    ProcessCounts start;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Product, EditorInHost, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3), KindTestName);

TEST_P(EditorInHost, TheHostWindowShowsThePictureTheParentInMemoryGets)
{
    auto host = Open(kind());
    const EditorCapture inMemory = host->captureEditor(3);
    const EditorCapture onScreen = host->captureEditorX11(6);
    ASSERT_EQ(inMemory.outcome, EditorOutcome::Captured);
    EXPECT_EQ(inMemory.width, onScreen.width);
    EXPECT_EQ(inMemory.height, onScreen.height);
    ExpectSamePicture(inMemory, onScreen);
    // A blank picture would match too: this one has the panel, the controls and their text.
    EXPECT_GE(std::set<uint32_t>(onScreen.pixels.begin(), onScreen.pixels.end()).size(), 3u);
}

// The test host program's own editor picture, made in a process of its own (for VST 2.4 without any
// display, on the headless window system; VST3 offers its view only where a display can be
// reached), equals what the display shows here.
TEST_P(EditorInHost, TheTestHostsPngEqualsTheHostWindow)
{
    const std::string png = std::string(std::getenv("HOME")) + "/editor.png";
    const bool vst2 = kind() == PluginKind::Vst2;
    ASSERT_EQ(RunTestHostProgram({vst2 ? "--vst2" : "--vst3", kPlugin, "--idle", "3", "editor-png", png}, !vst2), 0);
    KBitmap picture;
    picture.LoadPNGFile(KString(png.c_str()));
    auto host = Open(kind());
    const EditorCapture onScreen = host->captureEditorX11(6);
    ASSERT_EQ(onScreen.outcome, EditorOutcome::Captured) << onScreen.error;
    ASSERT_EQ(picture.GetWidth(), onScreen.pictureWidth);
    ASSERT_EQ(picture.GetHeight(), onScreen.pictureHeight);
    for (int32_t y = 0; y < onScreen.pictureHeight; ++y)
        for (int32_t x = 0; x < onScreen.pictureWidth; ++x)
            ASSERT_EQ(picture.At(x, y) | 0xFF000000u, onScreen.pixels[size_t(y) * size_t(onScreen.pictureWidth) + x])
                << "(" << x << ", " << y << ")";
}

// The host resizes the open editor: it is laid out and painted again at the new size, the host is
// told that size from then on, and the parent in memory gets the same picture of it.
TEST_P(EditorInHost, AHostResizeRelaysOutAndRepaintsAtTheNewSize)
{
    auto host = Open(kind());
    const Size before = HostSize(*host, kind());
    ASSERT_GT(before.width, 100);
    const Size after{before.width + 120, before.height + 40};
    const EditorCapture resized =
        host->captureEditorX11(3, [&](KTestHost::X11HostWindow& window, const std::function<void()>& pump) {
            HostResize(*host, kind(), window, after.width, after.height);
            for (int i = 0; i < 4; ++i)
                pump();
            EXPECT_EQ(window.childCount(), 1);
        });
    ASSERT_EQ(resized.outcome, EditorOutcome::Captured) << resized.error;
    ASSERT_EQ(resized.pictureWidth, after.width);
    ASSERT_EQ(resized.pictureHeight, after.height);
    // The editor fills the grown window: no host-black strip at the right.
    for (int32_t y = 0; y < after.height; y += 17)
        EXPECT_NE(resized.pixels[size_t(y) * size_t(after.width) + size_t(after.width - 1)], 0xFF000000u) << y;

    EXPECT_EQ(HostSize(*host, kind()), after);
    const EditorCapture inMemory = host->captureEditor(3);
    EXPECT_EQ(inMemory.width, after.width);
    EXPECT_EQ(inMemory.height, after.height);
    ExpectSamePicture(inMemory, resized);
}

// A VST3 host asking for less than the editor needs is given the least it needs, and the view
// never takes a smaller size; more is taken as asked.
TEST_P(EditorInHost, TooSmallSizesAreWidenedToTheMinimalSize)
{
    if (kind() != PluginKind::Vst3)
        GTEST_SKIP() << "size constraints are a VST3 view's";
    KTestHost::Vst3Host host(kPlugin);
    KVst3::IPlugView* view = host.getController()->createView(KVst3::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->canResize(), KVst3::kResultOk);
    KVst3::ViewRect start{};
    ASSERT_EQ(view->getSize(&start), KVst3::kResultOk);
    KVst3::ViewRect least{20, 30, 30, 40};
    ASSERT_EQ(view->checkSizeConstraint(&least), KVst3::kResultOk);
    EXPECT_EQ(least.left, 20);
    EXPECT_EQ(least.top, 30);
    EXPECT_GT(least.getWidth(), 10);
    EXPECT_GT(least.getHeight(), 10);
    EXPECT_LE(least.getWidth(), start.getWidth());
    EXPECT_LE(least.getHeight(), start.getHeight());
    struct Case
    {
        int32_t width, height;
        int32_t expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {10, 10, least.getWidth(), least.getHeight()},
        {least.getWidth() + 50, 10, least.getWidth() + 50, least.getHeight()},
        {least.getWidth() + 80, least.getHeight() + 90, least.getWidth() + 80, least.getHeight() + 90},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        KVst3::ViewRect asked{0, 0, c.width, c.height};
        EXPECT_EQ(view->onSize(&asked), KVst3::kResultOk);
        KVst3::ViewRect now{};
        ASSERT_EQ(view->getSize(&now), KVst3::kResultOk);
        EXPECT_EQ(now.getWidth(), c.expectedWidth);
        EXPECT_EQ(now.getHeight(), c.expectedHeight);
    }
    view->release();
}

// The host window is hidden and shown again (another window covered it, a tab switched): what the
// display lost is painted again, the same as before.
TEST_P(EditorInHost, AnExposedEditorIsPaintedAgain)
{
    auto host = Open(kind());
    std::vector<uint32_t> shown;
    bool remapped = false;
    const EditorCapture capture =
        host->captureEditorX11(4, [&](KTestHost::X11HostWindow& window, const std::function<void()>& pump) {
            ASSERT_TRUE(window.capture(shown));
            remapped = window.remap();
            for (int i = 0; i < 4; ++i)
                pump();
        });
    ASSERT_TRUE(remapped);
    ASSERT_EQ(capture.outcome, EditorOutcome::Captured) << capture.error;
    ASSERT_EQ(shown.size(), capture.pixels.size());
    EXPECT_TRUE(shown == capture.pixels);
    EXPECT_GE(std::set<uint32_t>(shown.begin(), shown.end()).size(), 3u);
}

// A hundred openings and closings, then the instance and the library go: no window of the
// editor's is left on the display, and no descriptor or thread in the process.
TEST_P(EditorInHost, AHundredOpeningsLeaveNoWindowDescriptorOrThread)
{
    Residue residue(kind());
    {
        auto host = Open(kind());
        for (int round = 0; round < 100; ++round)
        {
            const EditorCapture capture = host->captureEditorX11(1);
            ASSERT_EQ(capture.outcome, EditorOutcome::Captured) << round << ": " << capture.error;
            ASSERT_EQ(capture.embeddedWhileOpen, 1) << round;
            ASSERT_EQ(capture.embeddedAfterClose, 0) << round;
        }
        if (kind() == PluginKind::Vst3)
        {
            EXPECT_EQ(static_cast<KTestHost::Vst3Host&>(*host).editorLeftovers(), 0u);
        }
    }
    residue.ExpectNothingLeft();
}

// Two instances with their editors open at once, closed in either order, then both instances go
// in either order: each closing leaves the other's editor showing, and nothing is left at the end.
TEST_P(EditorInHost, TwoOpenEditorsCloseInEitherOrder)
{
    Residue residue(kind());
    for (const bool firstClosesFirst : {true, false})
    {
        SCOPED_TRACE(firstClosesFirst ? "first closes first" : "second closes first");
        auto a = Open(kind());
        auto b = Open(kind());
        PluginHost& outer = firstClosesFirst ? *b : *a;
        PluginHost& inner = firstClosesFirst ? *a : *b;
        EditorCapture innerCapture;
        int outerChildren = -1;
        const EditorCapture outerCapture =
            outer.captureEditorX11(2, [&](KTestHost::X11HostWindow& window, const std::function<void()>& pump) {
                innerCapture = inner.captureEditorX11(2);
                for (int i = 0; i < 3; ++i)
                    pump();
                outerChildren = window.childCount();
            });
        ASSERT_EQ(innerCapture.outcome, EditorOutcome::Captured) << innerCapture.error;
        ASSERT_EQ(outerCapture.outcome, EditorOutcome::Captured) << outerCapture.error;
        EXPECT_EQ(outerChildren, 1);
        EXPECT_EQ(innerCapture.embeddedAfterClose, 0);
        EXPECT_EQ(outerCapture.embeddedAfterClose, 0);
        ExpectSamePicture(innerCapture, outerCapture);
        if (firstClosesFirst)
            a.reset();
        else
            b.reset();
    }
    residue.ExpectNothingLeft();
}

// A window id whose window is gone is refused: no editor shows up as a window of its own, and the
// next opening in a live window works.
TEST_P(EditorInHost, AGoneHostWindowIsRefused)
{
    auto host = Open(kind());
    unsigned long gone = 0;
    {
        std::string error;
        auto window = KTestHost::X11HostWindow::Open(100, 100, error);
        ASSERT_NE(window, nullptr) << error;
        gone = window->windowId();
    }
    void* parent = reinterpret_cast<void*>(static_cast<uintptr_t>(gone));
    if (kind() == PluginKind::Vst2)
    {
        KVst2::ERect* rect = nullptr;
        ASSERT_NE(static_cast<KTestHost::Vst2Host&>(*host).dispatch(KVst2::effEditGetRect, 0, 0, &rect), 0);
    }
    EXPECT_TRUE(OpeningIsRefused(*host, kind(), parent, KVst3::kPlatformTypeX11EmbedWindowID));
    const EditorCapture capture = host->captureEditorX11(3);
    ASSERT_EQ(capture.outcome, EditorOutcome::Captured) << capture.error;
    EXPECT_EQ(capture.embeddedWhileOpen, 1);
    EXPECT_GE(std::set<uint32_t>(capture.pixels.begin(), capture.pixels.end()).size(), 3u);
}

// Records that are not a headless parent of this version with a callback are refused by both
// interfaces; nothing is called through them.
TEST_P(EditorInHost, ARecordThatIsNotAHeadlessParentIsRefused)
{
    auto host = Open(kind());
    struct BadRecord
    {
        const char* why;
        int32_t magic;
        int32_t version;
        bool callback;
    };
    const BadRecord bad[] = {
        {"wrong magic", KTestHost::kHeadlessParentMagic + 1, KTestHost::kHeadlessParentVersion, true},
        {"wrong version", KTestHost::kHeadlessParentMagic, KTestHost::kHeadlessParentVersion + 1, true},
        {"no callback", KTestHost::kHeadlessParentMagic, KTestHost::kHeadlessParentVersion, false},
    };
    static int calls = 0;
    calls = 0;
    for (const BadRecord& b : bad)
    {
        SCOPED_TRACE(b.why);
        KTestHost::KHeadlessParentRecord record{b.magic, b.version, nullptr, nullptr};
        if (b.callback)
            record.present = [](KTestHost::KHeadlessParentRecord*, const uint32_t*, int32_t, int32_t, int32_t) {
                ++calls;
            };
        if (kind() == PluginKind::Vst2)
        {
            const auto announced = static_cast<KTestHost::Vst2Host&>(*host).dispatch(
                KVst2::effVendorSpecific, KTestHost::kHeadlessVendorIndex, 0, &record);
            EXPECT_EQ(announced, 0);
        }
        // VST 2.4 takes the pointer it was not announced for as a window id, which no display knows.
        EXPECT_TRUE(OpeningIsRefused(*host, kind(), &record, KTestHost::kHeadlessPlatformType));
    }
    EXPECT_EQ(calls, 0);
    // The real one is taken afterwards.
    EXPECT_EQ(host->captureEditor(2).outcome, EditorOutcome::Captured);
}

// Without a display a host window cannot be had, but a parent in memory gets the editor through
// VST 2.4; VST3 offers no view then, as it must for hosts that would show an empty window.
class EditorWithoutAnyDisplay : public KBadInput::PrivateHome
{
protected:
    DisplayVariable display{true};
};

// The product's editor paints with the textured style of "Style.cfg": without any style file
// installed the user is told and the built-in pack paints; with "Default (light).krf" installed
// (what scripts/build.sh does) nothing is said, and the picture is the same, the file being the
// built-in pack written out.
TEST_F(EditorWithoutAnyDisplay, TheEditorOpensWithOrWithoutAStyleFileInstalled)
{
    const std::string shared = KFile::JoinPath(KFile::GetSystemPath(KFile::Data), KString("KTexturedStyles")).ToUTF8();
    std::filesystem::remove_all(shared);
    const auto capture = [](std::string& told) {
        ::testing::internal::CaptureStderr();
        KTestHost::Vst2Host host(kPlugin);
        void* window = reinterpret_cast<void*>(uintptr_t{0x4400001});
        host.dispatch(KVst2::effEditOpen, 0, 0, window);
        const EditorCapture picture = host.captureEditor(2);
        told = ::testing::internal::GetCapturedStderr();
        return picture;
    };
    std::string told;
    const EditorCapture builtIn = capture(told);
    ASSERT_EQ(builtIn.outcome, EditorOutcome::Captured);
    EXPECT_NE(told.find("No styles are available. Please reinstall the software."), std::string::npos) << told;

    std::filesystem::create_directories(shared);
    std::filesystem::copy_file(std::string(KORVANTA_BINARY_DIR) + "/generated/Default (light).krf",
                               shared + "/Default (light).krf");
    const EditorCapture installed = capture(told);
    EXPECT_EQ(told.find("No styles are available"), std::string::npos) << told;
    ExpectSamePicture(builtIn, installed);
    std::filesystem::remove_all(shared);
}

TEST_F(EditorWithoutAnyDisplay, TheParentInMemoryStillGetsTheVst2Editor)
{
    KTestHost::Vst2Host host(kPlugin);
    EXPECT_EQ(host.getEffect()->flags & KVst2::effFlagsHasEditor, 0) << "no editor is claimed before the offer";
    void* window = reinterpret_cast<void*>(uintptr_t{0x4400001});
    EXPECT_EQ(host.dispatch(KVst2::effEditOpen, 0, 0, window), 0);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        const EditorCapture capture = host.captureEditor(2);
        ASSERT_EQ(capture.outcome, EditorOutcome::Captured);
        EXPECT_EQ(capture.pictureWidth, capture.width);
        EXPECT_EQ(capture.pictureHeight, capture.height);
        EXPECT_GE(std::set<uint32_t>(capture.pixels.begin(), capture.pixels.end()).size(), 3u);
        // After the close the record is forgotten: a window id is not taken for it.
        EXPECT_EQ(host.dispatch(KVst2::effEditOpen, 0, 0, window), 0);
    }
    EXPECT_EQ(host.captureEditorX11(2, {}).outcome, EditorOutcome::NoEditor);

    KTestHost::Vst3Host vst3(kPlugin);
    EXPECT_EQ(vst3.captureEditor(2).outcome, EditorOutcome::NoEditor);
}
