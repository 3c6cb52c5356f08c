// Audio on a thread of its own never waits on a modal window: while the editor's window system runs
// a modal loop on the user-interface thread, the product's block processing (through its VST 2.4
// adapter, in this process) keeps completing blocks on another thread. The built library opens no
// modal window a host could reach, so the test drives the modal loop itself over the product's
// own classes, with the editor open on a parent in memory.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "integration/KProductSupport.h"
#include "io/KModule.h"
#include "platform/vst2/KVST2Abi.h"
#include "plugin/vst2/KAudioPluginVSTAdapter.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "testhost/KHeadlessParent.h"
#include "ui/controls/KWindow.h"
#include "ui/window/KWindowSystemMSWindows.h"
#include "ui/window/KWindowsEditorHost.h"

using namespace KVst2;

namespace
{

constexpr int kFrames = 64;
constexpr int kBlocksDuringModal = 400;
// Only a guard against a hang: far beyond what the blocks take, it ends the modal loop so that a
// failing run reports instead of blocking the whole test program.
constexpr auto kHangGuard = std::chrono::seconds(60);

VstIntPtr QuietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    switch (opcode)
    {
    case audioMasterVersion: return 2400;
    case audioMasterIOChanged: return 1;
    default: return 0;
    }
}

// A dialog that counts the ticks of its timer: a tick runs only while a loop dispatches its messages.
class TickingDialog : public KWindow
{
public:
    TickingDialog() : KWindow(nullptr, KString("modal"), KString("Modal"), 0) {}
    void OnTimer() override { ticks.fetch_add(1); }
    std::atomic<int> ticks{0};
};

class ModalLoopAudio : public KBadInput::PrivateHome
{
protected:
    void SetUp() override
    {
        KBadInput::PrivateHome::SetUp();
        previousHost = KSetAudioPluginEditorHost(&editorHost);
        KEnsureModule();
        {
            KModuleInstanceHold hold(KModuleRoadVST2);
            KAudioPlugin* plugin = KCreateProductHost();
            ASSERT_NE(plugin, nullptr);
            auto* adapter = new KAudioPluginVSTAdapter(&QuietHost, plugin);
            effect = adapter->getAeffect();
        }
        Dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        Dispatch(effSetBlockSize, 0, kFrames);
        Dispatch(effMainsChanged, 0, 1);
    }
    void TearDown() override
    {
        if (effect != nullptr)
        {
            Dispatch(effMainsChanged, 0, 0);
            Dispatch(effClose);  // the adapter deletes itself
        }
        KSetAudioPluginEditorHost(previousHost);
        KBadInput::PrivateHome::TearDown();
    }
    VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    void Process()
    {
        float* in[2] = {input[0].data(), input[1].data()};
        float* out[2] = {output[0].data(), output[1].data()};
        effect->processReplacing(effect, in, out, kFrames);
    }

    KProduct::DisplayVariable display{true};  // a window system in memory: no display is needed
    KWindowsEditorHost editorHost;
    KAudioPluginEditorHost* previousHost = nullptr;
    AEffect* effect = nullptr;
    std::vector<float> input[2] = {std::vector<float>(kFrames, 0.25f), std::vector<float>(kFrames, -0.25f)};
    std::vector<float> output[2] = {std::vector<float>(kFrames), std::vector<float>(kFrames)};
};

}  // namespace

TEST_F(ModalLoopAudio, BlocksCompleteOnTheAudioThreadWhileAModalLoopRuns)
{
    KTestHost::HeadlessParent parent;
    ASSERT_EQ(Dispatch(effVendorSpecific, KTestHost::kHeadlessVendorIndex, 0, parent.record()), 1);
    ERect* rect = nullptr;
    ASSERT_NE(Dispatch(effEditGetRect, 0, 0, &rect), 0);
    ASSERT_NE(Dispatch(effEditOpen, 0, 0, parent.record()), 0);
    Dispatch(effEditIdle);
    ASSERT_TRUE(parent.hasPicture());

    KWindowSystemMSWindows* system = editorHost.GetWindowSystem();
    ASSERT_NE(system, nullptr);
    auto dialog = std::make_unique<TickingDialog>();
    system->SetTimer(dialog.get(), 1);

    std::atomic<int> blocks{0};
    std::atomic<bool> guardFired{false};
    std::mutex finishing;
    std::condition_variable finished;
    bool done = false;

    std::thread audio([&] {
        // The loop runs once the dialog's timer ticked: only the loop dispatches the ticks, and only
        // this thread ends the loop.
        while (dialog->ticks.load() == 0 && !guardFired.load())
            std::this_thread::yield();
        for (int i = 0; i < kBlocksDuringModal && !guardFired.load(); ++i)
        {
            Process();
            blocks.fetch_add(1);
        }
        {
            std::lock_guard<std::mutex> hold(finishing);
            done = true;
        }
        finished.notify_all();
        system->EndModal(dialog.get(), 1);
    });
    std::thread guard([&] {
        std::unique_lock<std::mutex> hold(finishing);
        if (!finished.wait_for(hold, kHangGuard, [&] { return done; }))
        {
            guardFired = true;
            system->EndModal(dialog.get(), 2);
        }
    });

    dialog->ShowModal(nullptr);
    dialog->StopTimer();
    audio.join();
    guard.join();

    EXPECT_FALSE(guardFired.load()) << "the audio thread stopped while the modal loop ran";
    EXPECT_EQ(blocks.load(), kBlocksDuringModal);
    EXPECT_EQ(dialog->GetModalResult(), 1);
    dialog.reset();

    // Audio still runs after the loop, and the editor closes as usual.
    Process();
    Dispatch(effEditClose);
}
