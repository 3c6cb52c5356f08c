// The audio thread and the open editor through the built library, both interfaces: while the editor
// is open and pumped on the host's thread, the blocks of the audio thread allocate nothing, and a
// host that holds the editor's picture (its present callback does not return, while it opens or
// while it is pumped) does not hold up a thousand blocks. Inside the process, over the product's
// own classes: a paint held inside the editor's window does not hold them up either, the meters are
// unbound once the editor went, and hostile clipboard texts pasted while the editor is open and
// audio runs leave the instance working.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/KAllocationCounter.h"
#include "common/KTestClipboard.h"
#include "common/KTestGate.h"
#include "common/KTestHeldPaint.h"
#include "integration/KEditorX11Support.h"
#include "integration/editor/KEditorHostSupport.h"
#include "integration/editor/KInProcessProduct.h"
#include "io/KClipboard.h"
#include "io/KFile.h"
#include "platform/os/KOSClipboard.h"
#include "ui/controls/KControl.h"

using namespace KProduct;
using KEditorHost::AudioThread;
using KEditorHost::EditorOnRecord;
using KEditorHost::ParentRecord;
using KTestHost::EditorOutcome;

namespace
{

constexpr int kHeldBlocks = 1000;
// Only a guard against a hang: far beyond what the blocks take, it lets a held editor go so that
// a failing run reports instead of blocking the test program.
constexpr auto kHangGuard = std::chrono::seconds(60);

// Lets the gate go once `blocks` blocks are done, or when the guard time passed (then `fired`).
class GateRelease
{
public:
    explicit GateRelease(KTestGate& gate) : gate(gate)
    {
        guard = std::thread([this] {
            std::unique_lock<std::mutex> hold(mutex);
            if (!finished.wait_for(hold, kHangGuard, [&] { return done; }))
                fired = true;
            this->gate.Open();
        });
    }
    ~GateRelease() { Finish(); }
    void Finish()
    {
        {
            std::lock_guard<std::mutex> hold(mutex);
            done = true;
        }
        finished.notify_all();
        if (guard.joinable())
            guard.join();
    }
    std::atomic<bool> fired{false};

private:
    KTestGate& gate;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread guard;
};

// Waits (bounded by the guard time) until a thread is held at the gate.
bool HeldWithin(const KTestGate& gate)
{
    const auto end = std::chrono::steady_clock::now() + kHangGuard;
    while (gate.Arrived() == 0)
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

using EditorThreads = KEditorHost::ToneSuite;

INSTANTIATE_TEST_SUITE_P(Product, EditorThreads, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3), KindTestName);

// The counter counts the audio thread's own allocations only, so the editor's work on the host's
// thread at the same time does not count. The audio thread is new and counted from its very first
// block (a host may start a new audio thread at any time: its first block must not allocate
// either); the editor opens after that block and is pumped while the tone feeds its meters and
// analyser.
TEST_P(EditorThreads, TheAudioThreadAllocatesNothingWhileTheEditorIsOpenAndPumped)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "this build cannot count allocations";
    auto host = Prepared();
    ParentRecord parent;
    EditorOnRecord editor(*host, kind());
    host->countPluginAllocations(&KTestAllocations::ThreadCount);
    {
        // Read on the audio thread itself, after its first block.
        std::atomic<int64_t> firstBlock{-1};
        AudioThread audio(*host, Tone(), kFrames, [&](int64_t block) {
            if (block == 1)
                firstBlock = host->pluginAllocations();
        });
        ASSERT_TRUE(audio.WaitFor(1));
        EXPECT_EQ(firstBlock.load(), 0) << "the first block of a new audio thread";
        ASSERT_TRUE(editor.Open(parent));
        while (audio.Counted() < 400)
            editor.Pump(1);
        audio.Stop();
        EXPECT_GE(parent.presents.load(), 1);
    }
    EXPECT_EQ(host->pluginAllocations(), 0);
    host->countPluginAllocations(nullptr);
    editor.Close();
}

// The host's thread stays inside the editor's picture callback: once while the editor opens, once
// while it is pumped after a host change. The audio thread completes its blocks all the same.
TEST_P(EditorThreads, APictureHeldByTheHostDoesNotHoldUpTheAudioThread)
{
    for (const bool whileOpening : {true, false})
    {
        SCOPED_TRACE(whileOpening ? "held while the editor opens" : "held while the editor is pumped");
        auto host = Prepared();
        KTestGate gate;
        std::atomic<bool> armed{whileOpening};
        ParentRecord parent;
        parent.onPresent = [&](int32_t, int32_t) {
            if (armed.exchange(false))
                gate.Wait();
        };
        GateRelease release(gate);
        std::atomic<int64_t> blocksWhileHeld{0};
        std::thread audio([&] {
            if (!HeldWithin(gate))
                return;
            AudioThread blocks(*host, Tone(), kFrames);
            blocks.WaitFor(kHeldBlocks, kHangGuard);
            blocks.Stop();
            blocksWhileHeld = blocks.Counted();
            release.Finish();
        });
        EditorOnRecord editor(*host, kind());
        const bool opened = editor.Open(parent);
        if (opened && !whileOpening)
        {
            // A host change shows at the next refresh: the picture of that one is held.
            host->setParameter(BandParameter(0, FieldGain), 0.9);
            armed = true;
            const auto end = std::chrono::steady_clock::now() + kHangGuard;
            while (gate.Arrived() == 0 && std::chrono::steady_clock::now() < end)
                editor.Pump(1);
        }
        if (gate.Arrived() == 0)
            release.Finish();  // nothing was held: the audio thread must not wait for it
        audio.join();
        ASSERT_TRUE(opened);
        EXPECT_GE(gate.Arrived(), 1) << "a picture was held";
        EXPECT_FALSE(release.fired.load()) << "the audio thread waited for the held editor";
        EXPECT_GE(blocksWhileHeld.load(), kHeldBlocks);
        editor.Pump(1);
        editor.Close();
    }
}

// ---------------------------------------------------------------- inside the process

class EditorThreadsInProcess : public KInProcess::Product
{
};

TEST_F(EditorThreadsInProcess, APaintHeldInTheEditorDoesNotHoldUpTheAudioThread)
{
    KTestHost::HeadlessParent parent;
    ASSERT_TRUE(OpenEditor(parent));
    Dispatch(KVst2::effEditIdle);
    ASSERT_NE(plugin->editor, nullptr);
    auto* root = static_cast<KControl*>(plugin->editor->GetWindow());
    ASSERT_NE(root, nullptr);
    KTestGate gate;
    auto* held = new KTestHeldPaint(root, gate);  // the root owns it
    held->SetPosition(0, 0);
    held->SetSizeFields(16, 16);
    held->SetWindowPosition(0, 0);
    held->armed = true;
    root->Invalidate();

    GateRelease release(gate);
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        if (!HeldWithin(gate))
            return;
        for (int i = 0; i < kHeldBlocks; ++i)
        {
            Process();
            blocks.fetch_add(1);
        }
        release.Finish();
    });
    const auto end = std::chrono::steady_clock::now() + kHangGuard;
    while (gate.Arrived() == 0 && std::chrono::steady_clock::now() < end)
    {
        root->Invalidate();
        Dispatch(KVst2::effEditIdle);
    }
    if (gate.Arrived() == 0)
        release.Finish();
    audio.join();
    EXPECT_GE(gate.Arrived(), 1) << "the paint was held";
    EXPECT_FALSE(release.fired.load()) << "the audio thread waited for the held paint";
    EXPECT_EQ(blocks.load(), kHeldBlocks);
    Dispatch(KVst2::effEditIdle);
    Dispatch(KVst2::effEditClose);
}

// The meters the editor shows (on the active-presets page, which an active-presets file in the
// user's folder brings) are fed by the audio thread: they are bound while it is open. A host's close
// only hides the editor (its controls stay, and may stay fed); once the editor goes, they are
// unbound.
class EditorMetersInProcess : public EditorThreadsInProcess
{
protected:
    void BeforeProduct() override
    {
        const std::string folder = KFile::GetSystemPath(KFile::UserData).ToUTF8();
        std::filesystem::create_directories(folder);
        std::ofstream file(folder + "/KOrvantapresets.active", std::ios::binary);
        file << "<?xml version=\"1.0\" encoding=\"utf-8\"?><ActivePresets NamePrefix=\"P\">"
                "<preset Name=\"N\"></preset></ActivePresets>";
    }
    void TearDown() override
    {
        EditorThreadsInProcess::TearDown();
        std::filesystem::remove(KFile::GetSystemPath(KFile::UserData).ToUTF8() + "/KOrvantapresets.active");
    }
};

TEST_F(EditorMetersInProcess, TheMetersAreBoundWhileTheEditorIsOpenAndUnboundAfter)
{
    KKelvaneAudioEffectPlugin* host = Host();
    ASSERT_NE(host, nullptr);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        EXPECT_EQ(host->GetMeterPanel(), nullptr);
        KTestHost::HeadlessParent parent;
        ASSERT_TRUE(OpenEditor(parent));
        Process();
        Dispatch(KVst2::effEditIdle);
        EXPECT_NE(host->GetMeterPanel(), nullptr) << "the editor's meters are fed";
        Process();
        Dispatch(KVst2::effEditClose);
        if (host->GetMeterPanel() != nullptr)
        {
            EXPECT_NE(host->editor, nullptr) << "bound meters belong to an editor that exists";
        }
        Process();
        host->DestroyEditor();
        EXPECT_EQ(host->editor, nullptr);
        EXPECT_EQ(host->GetMeterPanel(), nullptr) << "the editor went: nothing feeds its meters";
        Process();
    }
}

// Without an active-presets file the editor has no meters page: nothing is bound while it is open.
TEST_F(EditorThreadsInProcess, WithoutActivePresetsNoMetersAreBound)
{
    KKelvaneAudioEffectPlugin* host = Host();
    ASSERT_NE(host, nullptr);
    KTestHost::HeadlessParent parent;
    ASSERT_TRUE(OpenEditor(parent));
    Process();
    Dispatch(KVst2::effEditIdle);
    EXPECT_EQ(host->GetMeterPanel(), nullptr);
    Dispatch(KVst2::effEditClose);
}

// Clipboard texts that are not the settings a copy makes, pasted while the editor is open and the
// audio thread runs: none crashes or stops the audio, a paste that is refused keeps the settings,
// and a good copy still pastes afterwards.
TEST_F(EditorThreadsInProcess, HostileClipboardTextsPastedWhileTheEditorIsOpen)
{
    KOS::InProcessClipboard store;
    KTestClipboard::BackendScope scope{store};
    KKelvaneAudioEffectPlugin* host = Host();
    ASSERT_NE(host, nullptr);
    KTestHost::HeadlessParent parent;
    ASSERT_TRUE(OpenEditor(parent));
    Dispatch(KVst2::effEditIdle);
    ASSERT_TRUE(host->CopySettingsToClipboard());
    const uint32_t format = KRegisterClipboardFormat(KString(KKelvaneAudioEffectPlugin::ClipboardSettingsName));
    KByteBufferRef copied = KByteBufferRef::Create();
    KClipboardGetData(format, copied);
    const std::string good(reinterpret_cast<const char*>(copied.Data()), static_cast<size_t>(copied.Size()));
    ASSERT_NE(good.find("KAudioPluginSettings"), std::string::npos);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        while (!stop)
        {
            Process();
            blocks.fetch_add(1);
        }
    });
    const auto put = [&](const std::string& text) {
        KClipboardPutData(format, KByteBufferRef::Copy(text.data(), static_cast<int32_t>(text.size())));
    };
    const auto paste = [&](const std::string& text, int round) {
        put(text);
        KString failure;
        const bool pasted = host->PasteSettingsFromClipboard(&failure);
        EXPECT_TRUE(pasted || !failure.IsEmpty()) << round << ": a refused paste says why";
        Dispatch(KVst2::effEditIdle);
        return pasted;
    };
    // Never settings: no element of that name, more than one, or not complete.
    const std::string refused[] = {
        " ",
        "KAudioPluginSettings",
        "<KAudioPluginSettings",
        "<other/>",
        "<KAudioPluginSettings><KAudioPluginSettings>",
        std::string(1 << 16, '<'),
        good + good,
        good.substr(0, good.size() / 2),
    };
    for (size_t i = 0; i < std::size(refused); ++i)
        EXPECT_FALSE(paste(refused[i], static_cast<int>(i))) << i;
    // Damaged copies of the good one: each pastes or is refused, nothing more.
    std::mt19937 random(45);
    const std::vector<uint8_t> goodBytes(good.begin(), good.end());
    for (int round = 0; round < 300; ++round)
    {
        const std::vector<uint8_t> damaged = KBadInput::MutateBytes(goodBytes, random);
        paste(std::string(damaged.begin(), damaged.end()), round);
    }
    // The good copy still pastes, with the editor still open and painting.
    put(good);
    EXPECT_TRUE(host->PasteSettingsFromClipboard());
    const int presents = parent.presentCount();
    host->editor->Invalidate();
    Dispatch(KVst2::effEditIdle);
    EXPECT_GT(parent.presentCount(), presents);
    const int before = blocks.load();
    while (blocks.load() < before + 4)
        std::this_thread::yield();
    stop = true;
    audio.join();
    for (const std::vector<float>& channel : output)
        for (float sample : channel)
            ASSERT_TRUE(std::isfinite(sample));
    Dispatch(KVst2::effEditClose);
}

}  // namespace
