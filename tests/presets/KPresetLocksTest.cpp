// Applying a preset takes the plug-in's locks in the fixed order (settings, editor, processing):
// while the owner reads it, another thread can take none of them.
#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "common/KPassThroughEffect.h"
#include "core/KEventProcessor.h"
#include "presets/KPresetsTestSupport.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapter.h"

namespace
{

class LockRecordingAdapter : public KAudioEffectPluginToAudioPluginAdapter
{
public:
    void StoreStandardSettings(KXMLStorage& context) override
    {
        // Only reading a preset into the plug-in is measured; calls that store settings leave no
        // record.
        if (context.IsStoring())
            return;
        std::vector<bool> held;
        for (KLock* lock : {&settingsLock, &editorLock, &processingLock})
            held.push_back(std::async(std::launch::async, [lock] {
                               const bool got = lock->try_lock();
                               // A lock that was free is given back at once, by the thread that
                               // took it.
                               if (got)
                                   lock->unlock();
                               return !got;
                           }).get());
        loads.push_back(held);
    }
    std::vector<std::vector<bool>> loads;
};

TEST(KPresetLocks, StepsAndRandomSettingsLoadUnderAllThreeLocks)
{
    // Made first and so destroyed last: the presets file stays inside the private home for the
    // adapter's whole life.
    KTestHome::PrivateHome home(KTestHome::MadeHome | KTestHome::MadeConfig);
    LockRecordingAdapter adapter;
    adapter.Initialize(KString("KLocks"), KString("Kelvane"), &KPassThroughEffectInterface, 400, 300);
    adapter.InitProcessing();
    KXMLItem tree(adapter.presetManager.GetRootName());
    for (int i = 0; i < 3; ++i)
        KPresetsTest::AddPreset(tree, "P" + std::to_string(i));
    adapter.presetManager.SavePresetsFile(tree, true);

    EXPECT_TRUE(adapter.StepPreset(+1));
    EXPECT_GT(adapter.GenerateRandomSettingsSmart(), 0);
    // One load for the step and one for the random settings.
    ASSERT_EQ(adapter.loads.size(), 2u);
    for (const std::vector<bool>& held : adapter.loads)
        EXPECT_EQ(held, (std::vector<bool>{true, true, true}));
    // Handles the events still queued while the adapter exists.
    KGetEventProcessor()->ProcessEvents();
}

}  // namespace
