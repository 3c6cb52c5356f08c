// The multiparameters' strip and editor window while other threads use the multiparameters: a host
// thread loads states, an audio thread runs blocks, the user-interface thread paints. The strip's
// value controls and the editor window's settings show copies the user-interface thread takes
// under the processing lock, so a load never rewrites what a paint reads and the copies follow at
// the next refresh; an edit reaches the multiparameter under that lock. Loads of multiparameters
// on the user-interface thread (a paste, a reorder) rebuild the strip only once the plug-in's locks
// are released: painting takes the window's locks before the plug-in's. Built for the thread
// sanitizer as well, which reports a shared field or an inverted lock order even when the threads
// never meet.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestClipboard.h"
#include "common/KTestProductEditor.h"
#include "core/KLock.h"
#include "io/KClipboard.h"
#include "io/KMemoryStream.h"
#include "platform/os/KOSClipboard.h"
#include "plugin/KValueNumber.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterMultiParameterEditor.h"
#include "shell/KMultiParameter.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KControlValue.h"
#include "ui/controls/KTracker.h"

namespace
{

using MultiParameterEditor = KAudioEffectPluginToAudioPluginAdapter::MultiParameterEditor;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kLoads = 150;
#else
constexpr int kLoads = 1000;
#endif

// A condition that another thread makes true, waited for without a fixed sleep.
template <class Condition>
bool WaitFor(Condition&& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

class MultiParameterThreads : public KTestProductEditor::Fixture
{
protected:
    void SetUp() override
    {
        KTestProductEditor::Fixture::SetUp();
        clipboardScope = std::make_unique<KTestClipboard::BackendScope>(store);
    }
    void TearDown() override
    {
        KTestProductEditor::Fixture::TearDown();
        clipboardScope.reset();
    }

    // Multiparameter i named and driving a parameter, so that a state stores it.
    static void Use(KKelvaneAudioEffectPlugin& host, int32_t i, const char* name)
    {
        KScopedLock settings(host.settingsLock);
        KScopedLock editing(host.editorLock);
        KScopedLock processing(host.processingLock);
        KMultiParameter& m = host.multiParameters[i];
        m.Name = KString(name);
        m.GetTarget(0).parameterEnabled = true;
    }
    static void SetValue(KKelvaneAudioEffectPlugin& host, int32_t i, double value)
    {
        KScopedLock processing(host.processingLock);
        host.multiParameters[i].SetValue(value);
    }
    static KControlValue* StripValue(KKelvaneAudioEffectPlugin& host, int32_t i)
    {
        return dynamic_cast<KControlValue*>(host.multiParameterControls[i].tracker);
    }
    // What the strip's value control of multiparameter i shows: its value and its text.
    static double Shown(KKelvaneAudioEffectPlugin& host, int32_t i)
    {
        auto* value = dynamic_cast<KValueDouble*>(StripValue(host, i)->GetValue());
        return value != nullptr ? value->GetValue() : -1.0;
    }
    static std::string ShownText(KKelvaneAudioEffectPlugin& host, int32_t i)
    {
        return StripValue(host, i)->GetValue()->GetValueName().ToUTF8();
    }
    static std::string Caption(KKelvaneAudioEffectPlugin& host, int32_t i)
    {
        auto* button = dynamic_cast<KButton*>(host.multiParameterControls[i].button);
        return button != nullptr ? button->GetContent().GetText().ToUTF8() : std::string("(none)");
    }
    void Refresh(KKelvaneAudioEffectPlugin& host)
    {
        Root(host)->RepaintNow();
        host.ProcessUpdate();
        Pump();
    }
    static void Put(const std::string& text)
    {
        KClipboardPutData(KRegisterClipboardFormat(KString(KClipboardMultiParameter)),
                          KByteBufferRef::Copy(text.data(), static_cast<int32_t>(text.size())));
    }

    KOS::InProcessClipboard store;
    std::unique_ptr<KTestClipboard::BackendScope> clipboardScope;
};

// A host thread loads states with different values of multiparameter 1 while the user-interface
// thread paints: between two refreshes the strip's value stays what it was however many loads ran,
// every value and text it shows is one a load brought, and the next refresh after the last load
// shows that load's.
TEST_F(MultiParameterThreads, TheStripShowsOnlyLoadedValuesAndChangesThemOnlyAtARefresh)
{
    KKelvaneAudioEffectPlugin& host = Open();
    ASSERT_NE(Root(host), nullptr);
    ASSERT_NE(StripValue(host, 0), nullptr);
    Use(host, 0, "Sweep");
    const double values[] = {0.125, 0.375, 0.625, 0.875};
    std::vector<KMemoryStream> states(4);
    std::map<double, std::string> texts;
    for (int k = 0; k < 4; ++k)
    {
        SetValue(host, 0, values[k]);
        host.SaveState(states[k]);
    }
    for (int k = 0; k < 4; ++k)
    {
        states[k].Seek(0, KStream::FromStart);
        ASSERT_TRUE(host.LoadState(states[k]));
        Refresh(host);
        ASSERT_EQ(Shown(host, 0), values[k]);
        texts[values[k]] = ShownText(host, 0);
    }
    ASSERT_EQ(Caption(host, 0), "Sweep");

    std::atomic<int> loads{0};
    std::atomic<bool> done{false};
    std::thread hostThread([&] {
        for (int n = 0; n < kLoads; ++n)
        {
            KMemoryStream& state = states[n % 4];
            state.Seek(0, KStream::FromStart);
            EXPECT_TRUE(host.LoadState(state));
            loads.fetch_add(1);
        }
        done.store(true);
    });
    int refreshes = 0;
    int steady = 0;  // rounds in which at least one load ran between the two looks
    while (!done.load())
    {
        const double before = Shown(host, 0);
        const int seen = loads.load();
        ASSERT_TRUE(WaitFor([&] { return loads.load() > seen || done.load(); }));
        if (loads.load() > seen)
            ++steady;
        EXPECT_EQ(Shown(host, 0), before) << "after load " << loads.load();
        ASSERT_EQ(texts.count(before), 1u) << before;
        EXPECT_EQ(ShownText(host, 0), texts[before]);
        Refresh(host);
        ++refreshes;
    }
    hostThread.join();
    EXPECT_GT(steady, 0);
    EXPECT_GT(refreshes, 0);
    Refresh(host);
    EXPECT_EQ(Shown(host, 0), values[(kLoads - 1) % 4]);
    EXPECT_EQ(ShownText(host, 0), texts[values[(kLoads - 1) % 4]]);
    EXPECT_EQ(Caption(host, 0), "Sweep");
}

// A drag of the strip's value reaches the multiparameter, which the host then saves.
TEST_F(MultiParameterThreads, AnEditOfTheStripsValueReachesTheMultiparameter)
{
    KKelvaneAudioEffectPlugin& host = Open();
    ASSERT_NE(StripValue(host, 2), nullptr);
    Use(host, 2, "Drive");
    for (const double value : {0.25, 0.75})
    {
        StripValue(host, 2)->SetNormalized(value);
        Pump();
        {
            KScopedLock processing(host.processingLock);
            EXPECT_DOUBLE_EQ(host.multiParameters[2].GetValue(), value);
        }
        EXPECT_DOUBLE_EQ(Shown(host, 2), value);
    }
}

// The editor window opens, changes the mode and the switch time, and closes again, over and over,
// while an audio thread runs blocks that read them: the switch the blocks ramp is the one the
// window set, and opening the window changes nothing of the multiparameter.
TEST_F(MultiParameterThreads, TheEditorWindowsSettingsReachTheBlocksOnlyThroughItsEdits)
{
    KKelvaneAudioEffectPlugin& host = Open();
    Use(host, 0, "Switch");
    host.hostSampleRate = 48000.0;
    host.InitProcessing();
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::vector<float> l(128, 0.1f), r(128, 0.1f), ol(128), orr(128);
        float* in[2] = {l.data(), r.data()};
        float* out[2] = {ol.data(), orr.data()};
        while (!stop.load())
        {
            host.ProcessBlock(in, out, 128, true);
            blocks.fetch_add(1);
        }
    });
    const auto modeOf = [&] {
        KScopedLock processing(host.processingLock);
        return host.multiParameters[0].mode;
    };
    for (int round = 0; round < 6; ++round)
    {
        const int32_t before = modeOf();
        host.OpenMultiParameterEditor(0);
        Pump();
        auto* editor = dynamic_cast<MultiParameterEditor*>(host.GetOpenMultiParameterEditor(0));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(modeOf(), before);
        auto* mode = dynamic_cast<KControlValue*>(Find(editor, "Mode"));
        ASSERT_NE(mode, nullptr);
        const int32_t wanted = round % 2 == 0 ? KMultiParameter::SwitchMode : KMultiParameter::NormalMode;
        mode->ChooseStep(wanted);
        editor->GetSwitchTimeTracker()->SetNormalized(0.0);
        Pump();
        EXPECT_EQ(modeOf(), wanted);
        {
            KScopedLock processing(host.processingLock);
            EXPECT_EQ(host.multiParameters[0].GetSwitchTime(), 0.0);
        }
        // The strip shows a switch in Switch mode, a value otherwise.
        EXPECT_EQ(host.multiParameterControls[0].switchButton->GetVisibleFlag(), wanted == KMultiParameter::SwitchMode);
        const int seen = blocks.load();
        ASSERT_TRUE(WaitFor([&] { return blocks.load() > seen + 2; }));
        host.CloseMultiParameterEditor(0);
        Pump();
    }
    stop.store(true);
    audio.join();
}

// A paste into the editor window and a reorder load multiparameters under the plug-in's locks on
// the user-interface thread, between paints of the strip: the strip follows each once the locks
// are released, and no lock is taken against the painting's order.
TEST_F(MultiParameterThreads, APasteAndAReorderRebuildTheStripAfterTheLocks)
{
    KKelvaneAudioEffectPlugin& host = Open();
    ASSERT_NE(Root(host), nullptr);
    Use(host, 0, "First");
    Use(host, 1, "Second");
    host.BuildMultiParameterPanel();
    Refresh(host);
    ASSERT_EQ(Caption(host, 0), "First");
    for (const char* name : {"Pasted", "Again"})
    {
        host.OpenMultiParameterEditor(0);
        Pump();
        auto* editor = dynamic_cast<MultiParameterEditor*>(host.GetOpenMultiParameterEditor(0));
        ASSERT_NE(editor, nullptr);
        Put(std::string("<MultiParameter Name=\"") + name +
            "\" Mode=\"Switch\" Value=\"1\"><Parameter/></MultiParameter>");
        KString failure;
        ASSERT_TRUE(editor->PasteFromClipboard(&failure)) << failure.ToUTF8();
        Refresh(host);
        EXPECT_EQ(Caption(host, 0), name);
        EXPECT_TRUE(host.multiParameterControls[0].switchButton->GetVisibleFlag());
        host.CloseMultiParameterEditor(0);
        Pump();
    }
    host.ReorderMultiParameter(0, 1);
    Refresh(host);
    EXPECT_EQ(Caption(host, 0), "Second");
    EXPECT_EQ(Caption(host, 1), "Again");
    host.ReorderMultiParameter(1, 0);
    Refresh(host);
    EXPECT_EQ(Caption(host, 0), "Again");
    EXPECT_EQ(Caption(host, 1), "Second");
}

}  // namespace
