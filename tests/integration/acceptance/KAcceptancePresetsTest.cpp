// The presets the product has, loaded and saved while its windows are open: what the library ships
// (the built-in "kpresets" resource, merged into the user's presets file on the first start) and
// presets the product stores itself through its preset window. Each is loaded by the preset bar
// (its menu, its "next") with the band window, the MIDI settings and a multiparameter editor open (the analyser
// settings are modal: nothing else runs while they are open; while the settings window is open the
// editor's menus do not stay open on the host's input); the host then stores the state, loads it back and stores it again, and both states and
// every parameter are the same.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "integration/acceptance/KAcceptanceSupport.h"
#include "io/KFile.h"
#include "io/KModule.h"
#include "io/KXMLItem.h"
#include "presets/KPresetManager.h"

using namespace KProduct;

namespace
{

bool NamePreset(KXMLItem& preset, int32_t count, KObject*)
{
    preset.SetAttribute(KString("Name"), KString("Stored ") + KString::FromUTF8(std::to_string(count + 1)));
    return true;
}

class PresetsWhileOpen : public KAcceptance::Fixture
{
protected:
    void SetUp() override
    {
        KAcceptance::Fixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(OpenEditor());
        previousPrompt = KSetPresetNamePrompt(&NamePreset);
        Settle();
        SetParameter(BandParameter(2, FieldEnable), 1.0);
        ASSERT_NE(OpenBandWindow(), nullptr);
        ASSERT_NE(OpenMIDISettings(), nullptr);
        ASSERT_NE(OpenMultiParameterEditor(0), nullptr);
    }
    void TearDown() override
    {
        KSetPresetNamePrompt(previousPrompt);
        KAcceptance::Fixture::TearDown();
    }

    std::map<uint32_t, double> Values()
    {
        std::map<uint32_t, double> values;
        for (uint32_t id = 0; id < kBandParameterEnd; ++id)
            values[id] = Parameter(id);
        return values;
    }
    // The plug-in's preset window (by the bar, which shows it at once while there is no presets
    // file), its list's "Add", and its close button.
    void StoreThroughWindow()
    {
        KControl* window = OpenPluginPresets();
        ASSERT_NE(window, nullptr);
        std::vector<KControl*> adds;
        FindAll(window, "add", adds);
        ASSERT_EQ(adds.size(), 2u) << "the tree's and the list's";
        ClickWindow(adds.back());
        ClickWindow(Find(window, "closebutton"));
        Settle();
    }
    // With a preset loaded the host stores, loads and stores again: both states and every
    // parameter are the same, and the parameters are the preset's.
    void LoadSaveLoad(const std::map<uint32_t, double>* expected)
    {
        if (expected != nullptr)
        {
            for (const auto& [id, value] : *expected)
                EXPECT_NEAR(Parameter(id), value, 1e-6) << "parameter " << id;
        }
        const std::map<uint32_t, double> loaded = Values();
        const std::vector<uint8_t> first = SaveState();
        ASSERT_FALSE(first.empty());
        ASSERT_TRUE(LoadState(first));
        Idle(2);
        const std::vector<uint8_t> second = SaveState();
        EXPECT_EQ(KProduct::StateText(second), KProduct::StateText(first));
        for (const auto& [id, value] : Values())
            EXPECT_NEAR(value, loaded.at(id), 1e-6) << "parameter " << id;
        // The windows stayed open through it.
        EXPECT_NE(ShownWindow("EqBandSettings"), nullptr);
        EXPECT_NE(ShownWindow("MIDISettings"), nullptr);
    }

    KPresetNamePrompt previousPrompt = nullptr;
};

// The presets the library ships in its "kpresets" resource (in folders): each is in the user's
// presets file after the first start, in order, and, stepped to by the bar's "next", loads, saves
// and reloads the same.
TEST_F(PresetsWhileOpen, EveryBuiltInPresetLoadsAndSavesTheSameWhileTheWindowsAreOpen)
{
    KResource* resource = KGetModule()->GetResources().FindResource(KString("kpresets"));
    ASSERT_NE(resource, nullptr) << "the library ships its presets resource";
    KXMLItem shipped;
    ASSERT_TRUE(shipped.Parse(resource->OpenStream()));
    const auto names = [](const KXMLItem& root) {
        KList<KXMLItem*> presets;
        KPresetManagerBase::CollectPresets(root, presets);
        std::vector<std::string> out;
        for (int32_t i = 0; i < presets.Count(); ++i)
            out.push_back(presets[i]->GetAttributeOrDefault(KString("name"), KString()).ToUTF8());
        return out;
    };
    const std::vector<std::string> builtIn = names(shipped);
    const std::string file = KFile::GetSystemPath(KFile::UserData).ToUTF8() + "/KOrvantapresets.xml";
    if (builtIn.empty())
    {
        // Nothing shipped: nothing is written for it either.
        EXPECT_FALSE(std::filesystem::exists(file));
        return;
    }
    KXMLItem written;
    ASSERT_TRUE(written.LoadFromFile(KString::FromUTF8(file)));
    EXPECT_EQ(names(written), builtIn);
    // From the first preset on, "next" reaches each of them once.
    ASSERT_TRUE(Host()->presetManager.ApplyPresetByIndex(nullptr, 0));
    Settle();
    for (size_t i = 0; i < builtIn.size(); ++i)
    {
        SCOPED_TRACE(builtIn[i]);
        if (i > 0)
        {
            ClickEditor(InEditor("presetnext"));
            Settle();
        }
        EXPECT_EQ(Host()->presetManager.currentPresetIndex, static_cast<int32_t>(i));
        LoadSaveLoad(nullptr);
    }
}

// Presets the product stores itself by its preset window's "Add", each with settings of its own: loaded back
// through the bar's menu they give their settings, and save and reload the same.
TEST_F(PresetsWhileOpen, StoredPresetsLoadAndSaveTheSameWhileTheWindowsAreOpen)
{
    // Only the presets stored here: the file the built-in presets seeded goes first.
    std::filesystem::remove(KFile::GetSystemPath(KFile::UserData).ToUTF8() + "/KOrvantapresets.xml");
    constexpr int kPresets = 4;
    std::vector<std::map<uint32_t, double>> stored;
    for (int k = 0; k < kPresets; ++k)
    {
        const int band = 1 + k;
        SetParameter(BandParameter(band, FieldEnable), 1.0);
        SetParameter(BandParameter(band, FieldType), TypeValue(TypePeak));
        SetParameter(BandParameter(band, FieldFrequency), FrequencyValue(200.0 * (k + 1)));
        SetParameter(BandParameter(band, FieldGain), BandGainValue(-9.0 + 5.0 * k));
        SetParameter(BandParameter(band, FieldQ), QValue(0.7 + 0.6 * k));
        SetParameter(kGain, OutputGainValue(-3.0 + 2.0 * k));
        Idle(2);
        stored.push_back(Values());
        StoreThroughWindow();
    }
    // Start from other settings, so that each load shows; the bar's "next" steps through the
    // presets, each once in four steps (the output gain tells them apart).
    SetParameter(BandParameter(2, FieldGain), BandGainValue(12.0));
    std::set<int> visited;
    for (int step = 0; step < kPresets; ++step)
    {
        SCOPED_TRACE("step " + std::to_string(step));
        const double before = Parameter(kGain);
        ClickEditor(InEditor("presetnext"));
        Settle();
        int k = 0;
        while (k < kPresets && std::fabs(stored[size_t(k)].at(kGain) - Parameter(kGain)) > 1e-6)
            ++k;
        ASSERT_LT(k, kPresets) << "a stored preset was loaded (gain " << before << " -> " << Parameter(kGain) << ")";
        visited.insert(k);
        LoadSaveLoad(&stored[size_t(k)]);
    }
    EXPECT_EQ(visited.size(), size_t(kPresets));
}

}  // namespace
