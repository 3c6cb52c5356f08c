// The audio thread never waits on the editor: with the editor, the band window, the MIDI settings
// window and a multiparameter editor open, the user-interface thread is held inside a paint of each
// of them and inside the modal loop of each modal window the editor opens, and a thousand blocks
// with MIDI come through the host's VST 2.4 entry while it is held, allocating nothing. The hold is
// a test's control whose paint waits at a gate, or a step of the modal loop that does not return
// until the blocks are done; a guard lets either go after a long time, so that a run in which the
// audio thread waits reports instead of hanging.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/KAllocationCounter.h"
#include "common/KTestGate.h"
#include "common/KTestHeldPaint.h"
#include "integration/fuzz/KHostileAudio.h"
#include "integration/fuzz/KHostileWindows.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "shell/KKelvaneAudioEffectPluginABCDEditor.h"
#include "ui/controls/KButton.h"
#include "ui/lists/KMessageDialogWindow.h"

using namespace KProduct;

namespace
{

using MorphWindow = KKelvaneAudioEffectPlugin::ABCDEditor;

constexpr int64_t kHeldBlocks = 1000;
// Only against a hang: far beyond what a thousand blocks take on a loaded sanitizer run.
constexpr auto kHangGuard = std::chrono::seconds(120);

// What the audio thread did while the user-interface thread was held.
struct Held
{
    bool held = false;  // the user-interface thread came to the hold
    int64_t blocks = 0;
    int64_t allocations = 0;
    bool timedOut = false;  // the guard let the hold go
};

KMessageDialogWindow* Message() { return KTestModal::ShownRoot<KMessageDialogWindow>(); }
using KHostile::ColourEditor;
using KHostile::Step;
using KHostile::StyleWindow;

class AudioWhileHeld : public KHostile::WindowsOpen
{
protected:
    void SetUp() override
    {
        KHostile::WindowsOpen::SetUp();
        if (HasFatalFailure())
            return;
        audio = std::make_unique<KHostile::AudioWithMidi>(effect, kFrames);
        ASSERT_TRUE(audio->WaitFor(1));
    }
    void TearDown() override
    {
        if (audio != nullptr)
        {
            audio->Stop();
            EXPECT_EQ(audio->Allocations(), 0) << "the audio thread allocated inside its blocks";
        }
        audio.reset();
        KHostile::WindowsOpen::TearDown();
    }

    // On the user-interface thread, inside whatever it is doing: returns once the audio thread did
    // kHeldBlocks blocks more (or the guard passed).
    Held HoldHere()
    {
        Held result;
        result.held = true;
        const int64_t blocks = audio->Blocks();
        const int64_t allocations = audio->Allocations();
        result.timedOut =
            !audio->WaitFor(blocks + kHeldBlocks, std::chrono::duration_cast<std::chrono::seconds>(kHangGuard));
        result.blocks = audio->Blocks() - blocks;
        result.allocations = audio->Allocations() - allocations;
        return result;
    }

    // Holds a paint of the window's root: the test's control in its top-left corner, armed, and
    // the host's idle rounds until the paint reached the gate. Another thread of the test lets the
    // gate go once the audio thread did its blocks.
    Held HoldPaint(KControl* window)
    {
        Held result;
        KTestGate gate;
        auto* held = new KTestHeldPaint(window, gate);  // the window owns it
        held->SetPosition(0, 0);
        held->SetSizeFields(16, 16);
        held->SetWindowPosition(0, 0);
        held->armed = true;
        std::thread release([&] {
            const auto end = std::chrono::steady_clock::now() + kHangGuard;
            while (gate.Arrived() == 0 && std::chrono::steady_clock::now() < end)
                std::this_thread::yield();
            if (gate.Arrived() > 0)
                result = HoldHere();
            gate.Open();
        });
        const auto end = std::chrono::steady_clock::now() + kHangGuard;
        while (gate.Arrived() == 0 && std::chrono::steady_clock::now() < end)
        {
            window->Invalidate();
            Idle(1);
        }
        release.join();
        held->armed = false;
        Idle(1);
        return result;
    }

    // Runs the opening input of a modal window and the steps inside its loop: `before` (which may
    // open a window inside it), the hold, then `after`, which closes what is open.
    Held HoldModal(const std::function<void()>& open, std::vector<Step> before, const std::function<bool()>& heldReady,
                   std::vector<Step> after)
    {
        Held result;
        std::vector<Step> all = std::move(before);
        all.push_back({heldReady, [this, &result] { result = HoldHere(); }});
        all.insert(all.end(), after.begin(), after.end());
        RunModalSteps(open, std::move(all), [&] { CloseLeftOpen(); });
        return result;
    }
    // What a script that ran dry left open goes: a message's button, Escape to every other window.
    void CloseLeftOpen()
    {
        const auto open = Windows([&](KControl* root) {
            return root->GetShownFlag() && root != anchor.get() && root != band && root != midi &&
                   root != multiParameter && root != Root();
        });
        if (open.empty())
            return;
        ADD_FAILURE() << "a window was still open when the steps ran dry";
        if (KMessageDialogWindow* message = Message())
        {
            QueueClick(message->GetButton(0));
            return;
        }
        for (KControl* window : open)
            QueueKey(window, KAcceptance::VkEscape);
    }

    std::unique_ptr<KHostile::AudioWithMidi> audio;
};

void ExpectHeld(const Held& held)
{
    ASSERT_TRUE(held.held) << "the user-interface thread was held";
    EXPECT_FALSE(held.timedOut) << "the audio thread waited for the held user-interface thread";
    EXPECT_GE(held.blocks, kHeldBlocks);
    EXPECT_EQ(held.allocations, 0) << "the audio thread allocated while the user-interface thread was held";
}

// A paint of each window held in turn: the editor's, the band window's, the MIDI settings' and the
// multiparameter editor's.
TEST_F(AudioWhileHeld, APaintHeldInAnyOpenWindowHoldsUpNoBlock)
{
    const std::vector<std::pair<const char*, KControl*>> windows = {
        {"editor", Root()}, {"band window", band}, {"MIDI settings", midi}, {"multiparameter editor", multiParameter}};
    for (const auto& [name, window] : windows)
    {
        SCOPED_TRACE(name);
        ExpectHeld(HoldPaint(window));
        // The windows beside the editor are still shown afterwards.
        if (window != Root())
        {
            EXPECT_TRUE(window->GetShownFlag());
        }
    }
}

class ModalHolds;

// One modal window the editor opens: how the user opens it, when it shows, and how the user
// closes it (a step inside its loop).
struct ModalRow
{
    const char* name;
    std::function<void(ModalHolds&)> open;
    std::function<bool()> ready;
    std::function<void(ModalHolds&)> close;
};

class ModalHolds : public AudioWhileHeld, public ::testing::WithParamInterface<int>
{
public:
    static const std::vector<ModalRow>& Rows();
};

const std::vector<ModalRow>& ModalHolds::Rows()
{
    static const std::vector<ModalRow> rows = {
        {"Morph", [](ModalHolds& t) { t.ClickEditor(t.InEditor("Morph")); },
         [] { return KTestModal::ShownRoot<MorphWindow>() != nullptr; },
         [](ModalHolds& t) { t.QueueClick(KTestModal::ShownRoot<MorphWindow>()->GetCancelButton()); }},
        {"InformationDialog",
         [](ModalHolds& t) { t.ChooseMainMenu(KKelvaneAudioEffectPlugin::MenuSetDefaultSettings); },
         [] { return Message() != nullptr; }, [](ModalHolds& t) { t.QueueClick(Message()->GetButton(0)); }},
        {"StyleConfiguration", [](ModalHolds& t) { t.ChooseMainMenu(KKelvaneAudioEffectPlugin::MenuStyle); },
         [] { return StyleWindow() != nullptr; }, [](ModalHolds& t) { t.QueueClick(Find(StyleWindow(), "cancel")); }},
    };
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Product, ModalHolds, ::testing::Range(0, int(ModalHolds::Rows().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(ModalHolds::Rows()[size_t(info.param)].name);
                         });

TEST_P(ModalHolds, TheModalLoopHeldHoldsUpNoBlock)
{
    const ModalRow& row = Rows()[size_t(GetParam())];
    bool closed = false;
    const Held held = HoldModal([&] { row.open(*this); }, {}, row.ready, {{nullptr, [&] {
                                                                               closed = true;
                                                                               row.close(*this);
                                                                           }}});
    ExpectHeld(held);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(row.ready()) << "the window closed";
    // The windows beside the editor are still there.
    EXPECT_TRUE(band->GetShownFlag());
    EXPECT_TRUE(midi->GetShownFlag());
}

// The colour editor's loop inside the style configuration's: the style window opens a colour
// editor by its first colour button; held there, then both are cancelled.
TEST_F(AudioWhileHeld, TheColourEditorsLoopInsideTheStyleConfigurationHoldsUpNoBlock)
{
    const Held held = HoldModal(
        [&] { ChooseMainMenu(KKelvaneAudioEffectPlugin::MenuStyle); },
        {{[] { return StyleWindow() != nullptr; }, [&] { QueueClick(Find(StyleWindow(), "maincoloreditor0")); }}},
        [] { return ColourEditor() != nullptr; },
        {{nullptr, [&] { QueueClick(Find(ColourEditor(), "buttoncancel")); }},
         {[] { return ColourEditor() == nullptr; }, [&] { QueueClick(Find(StyleWindow(), "cancel")); }}});
    ExpectHeld(held);
    EXPECT_EQ(ColourEditor(), nullptr);
    EXPECT_EQ(StyleWindow(), nullptr);
}

}  // namespace
