// The product's own presets: the equalizer's settings through presets files, stepping from the
// shell, and random settings mixed from 2 to 100 parent presets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/KTestHome.h"
#include "common/KTestRandom.h"
#include "core/KEventProcessor.h"
#include "core/KSharedRandom.h"
#include "platform/os/KOSFiles.h"
#include "presets/KPresetsTestSupport.h"
#include "shell/KKelvaneAudioEffectPlugin.h"

namespace
{

using KPresetsTest::Bytes;

class ProductPresets : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the bodies can use the host
    // without a null check of their own.
    void SetUp() override
    {
        KAudioPlugin* made = KCreateProductHost();
        host_.reset(dynamic_cast<KKelvaneAudioEffectPlugin*>(made));
        ASSERT_NE(host_, nullptr);
        host_->InitProcessing();
    }
    // This runs even when SetUp failed, and resetting an empty pointer does nothing. The host is
    // destroyed first, so the events processed afterwards run with no host alive.
    void TearDown() override
    {
        host_.reset();
        KGetEventProcessor()->ProcessEvents();
    }

    KKelvaneAudioEffectPlugin& Host() { return *host_; }

    // The effect's and the shell's settings as the host stores them.
    std::string Settings()
    {
        // The result is the serialized XML, so comparing two results compares every stored setting
        // at once, including shell values such as CurrentPresetIndex and Edit.
        KXMLItem settings(KString("settings"));
        KXMLStorage context(&settings, 1);
        Host().StoreSettings(context);
        return Bytes(settings);
    }

    // Every effect parameter to a value drawn from the seed.
    void Scramble(uint32_t seed)
    {
        // Equal seeds must give equal values, because the tests call this again with an old seed
        // to get back to a known state.
        const int32_t count = Host().effect->GetDescriptorCount();
        const std::vector<float> values = KTestRandom::Random(static_cast<size_t>(count), seed, 0.0f, 1.0f);
        for (int32_t i = 0; i < count; ++i)
            Host().SetParameter(i, values[static_cast<size_t>(i)], false);
    }

    // A presets file of n presets, each the settings after Scramble(seed + i).
    void WritePresets(int n, uint32_t seed)
    {
        // The host is left with the settings of the last preset written, so a caller that needs a
        // known state must scramble again. WritePresets(3, 40) stores the settings of seeds 40, 41
        // and 42.
        KXMLItem tree(Host().presetManager.GetRootName());
        for (int i = 0; i < n; ++i)
        {
            Scramble(seed + static_cast<uint32_t>(i));
            KXMLItem* preset = tree.AddSubItem(KString("preset"));
            preset->SetAttribute(KString("name"), KString::Printf("Parent %d", i));
            // A failed assertion leaves only this helper: the file is then not saved and the
            // calling test goes on.
            ASSERT_TRUE(Host().StorePreset(*preset));
        }
        Host().presetManager.SavePresetsFile(tree, true);
    }

    // Every effect parameter lies in its range.
    void ExpectInRange()
    {
        // Only float, integer and enum parameters are checked; other types pass unexamined.
        const int32_t count = Host().effect->GetDescriptorCount();
        for (int32_t i = 0; i < count; ++i)
        {
            const KParameterInfo& info = *Host().effect->GetDescriptor(i);
            if (info.type == KParameterInfo::TypeFloat)
            {
                EXPECT_GE(info.floatValue.current, info.floatValue.minimum) << info.name.ToUTF8();
                EXPECT_LE(info.floatValue.current, info.floatValue.maximum) << info.name.ToUTF8();
            }
            else if (info.type == KParameterInfo::TypeInt)
            {
                EXPECT_GE(info.intValue.current, info.intValue.minimum) << info.name.ToUTF8();
                EXPECT_LE(info.intValue.current, info.intValue.maximum) << info.name.ToUTF8();
            }
            else if (info.type == KParameterInfo::TypeEnum)
            {
                EXPECT_GE(info.enumValue.current, 0) << info.name.ToUTF8();
                // Enum values are indices, so the upper bound is exclusive. With a count of 0 the
                // maximum makes the bound 1, which admits just the value 0.
                EXPECT_LT(info.enumValue.current, std::max(info.enumValue.count, 1)) << info.name.ToUTF8();
            }
        }
    }

    // Declared before host_, so the private home is built before the host and outlives it even if
    // the host is destroyed with the fixture.
    KTestHome::PrivateHome home_{KTestHome::MadeHome | KTestHome::MadeConfig};
    std::unique_ptr<KKelvaneAudioEffectPlugin> host_;
};

TEST_F(ProductPresets, TheProductsPresetsFileIsNamedAfterIt)
{
    EXPECT_EQ(Host().presetManager.GetPresetsFilePath().ToUTF8(), home_.Config() + "/Kelvane/KOrvantapresets.xml");
}

TEST_F(ProductPresets, ACompressedPresetRestoresTheEqualizerExactly)
{
    Scramble(11);
    const std::string wanted = Settings();
    KXMLItem tree(Host().presetManager.GetRootName());
    KXMLItem* preset = tree.AddSubItem(KString("preset"));
    preset->SetAttribute(KString("name"), KString("Scrambled"));
    ASSERT_TRUE(Host().StorePreset(*preset));
    Host().presetManager.SavePresetsFile(tree, true);

    Scramble(12);
    // Without a real difference here, the equality after applying the preset would prove nothing.
    ASSERT_NE(Settings(), wanted);
    EXPECT_TRUE(Host().presetManager.ApplyPresetByIndex(nullptr, 0));
    EXPECT_EQ(Settings(), wanted);
}

TEST_F(ProductPresets, TheShellStepsThroughThePresetsFile)
{
    WritePresets(3, 40);
    // Reference settings for each index, taken by applying the presets directly, to compare with
    // what stepping loads.
    std::vector<std::string> each;
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(Host().presetManager.ApplyPresetByIndex(nullptr, i));
        each.push_back(Settings());
    }
    // Steps count from this index, so the expected values below hold only from a start at 0.
    Host().currentPresetIndex = 0;
    struct Step
    {
        int32_t step;
        int32_t index;
    };
    // Steps wrap around the three presets in both directions, also when larger than the list: +1
    // from 2 gives 0, -1 from 0 gives 2, and -4 from 2 gives -2, which wraps to 1.
    for (const Step& s : {Step{+1, 1}, Step{+1, 2}, Step{+1, 0}, Step{-1, 2}, Step{-4, 1}})
    {
        EXPECT_TRUE(Host().StepPreset(s.step));
        EXPECT_EQ(Host().currentPresetIndex, s.index);
        // The effect's part is the preset's (the preset index beside it is the step's).
        std::string now = Settings();
        std::string stored = each[static_cast<size_t>(s.index)];
        // With a one-digit index the name takes 18 characters and the quoted value with its equals
        // sign 4, so 24 also removes the two characters that follow. The fixed length therefore
        // suits only short indices. If the attribute is absent, erase throws and the test fails.
        now.erase(now.find("CurrentPresetIndex"), 24);
        stored.erase(stored.find("CurrentPresetIndex"), 24);
        EXPECT_EQ(now, stored) << s.index;
    }
    // The index stepped to is stored with the state.
    Host().currentPresetIndex = 1;
    EXPECT_TRUE(Host().StepPreset(+1));
    EXPECT_NE(Settings().find("CurrentPresetIndex=\"2\""), std::string::npos);
}

// A requested step that can't be carried out at once waits in pendingPresetStep. Processing audio
// must leave both it and the current index alone; ProcessUpdate is what carries it out and clears
// it.
TEST_F(ProductPresets, AKeptStepNeverReadsThePresetsFileOnTheAudioThread)
{
    WritePresets(2, 70);
    Host().currentPresetIndex = 0;
    Host().RequestPresetStep(+1);  // no window system: kept
    ASSERT_EQ(Host().pendingPresetStep.load(), 1);
    float buffer[64] = {};
    // Both used channels share one buffer, the other 126 pointers are null, and the same array
    // serves as input and output, so the block is processed in place.
    float* channels[128] = {buffer, buffer};
    Host().ProcessHostBlock(channels, channels, 64, true);
    EXPECT_EQ(Host().pendingPresetStep.load(), 1);
    EXPECT_EQ(Host().currentPresetIndex, 0);
    Host().ProcessUpdate();  // the user-interface thread
    EXPECT_EQ(Host().pendingPresetStep.load(), 0);
    EXPECT_EQ(Host().currentPresetIndex, 1);
}

TEST_F(ProductPresets, RandomSettingsFromManyParentsLoadStayInRangeAndFollowTheSeed)
{
    for (int parents : {2, 3, 10, 100})
    {
        // Each pass replaces the presets file, and its seeds start at 1000 times the count: 3
        // parents use 3000 to 3002. None of them meets the seeds 5 and 6 used below.
        WritePresets(parents, static_cast<uint32_t>(1000 * parents));
        std::string first;
        for (int round = 0; round < 2; ++round)
        {
            // Both the starting settings and the shared random state are set again in each round,
            // since the mix may depend on either; only then must the second round equal the first.
            Scramble(5);
            KSharedRandom::SetState(0xC0FFEEu + static_cast<uint32_t>(parents));
            // The return value is the number of parents used, here every preset in the file.
            EXPECT_EQ(Host().GenerateRandomSettingsSmart(), parents);
            ExpectInRange();
            const std::string settings = Settings();
            EXPECT_NE(settings.find("Edit=\"1\""), std::string::npos) << parents;
            if (round == 0)
                first = settings;
            else
                EXPECT_EQ(settings, first) << parents;
        }
        // The mixed settings load again as they are.
        KXMLItem preset(KString("preset"));
        ASSERT_TRUE(Host().StorePreset(preset));
        // Moves the parameters away from the mix, so that the match below has to come from
        // loading.
        Scramble(6);
        ASSERT_TRUE(Host().LoadPreset(preset));
        EXPECT_EQ(Settings(), first) << parents;
    }
}

TEST_F(ProductPresets, WithoutPresetsRandomSettingsChangeNothing)
{
    // The instance seeded a new presets file with the built-in presets: without it there are none.
    const std::string seeded = Host().presetManager.GetPresetsFilePath().ToUTF8();
    ASSERT_TRUE(KOS::FileExists(seeded));
    ASSERT_TRUE(KOS::DeleteFile(seeded));
    Scramble(3);
    const std::string before = Settings();
    EXPECT_EQ(Host().GenerateRandomSettingsSmart(), 0);
    // A single preset is too few to mix and also gives 0. Writing it leaves the host with the
    // settings of seed 9, so seed 3 is applied again before the second attempt.
    WritePresets(1, 9);
    Scramble(3);
    EXPECT_EQ(Host().GenerateRandomSettingsSmart(), 0);
    EXPECT_EQ(Settings(), before);
}

}  // namespace
