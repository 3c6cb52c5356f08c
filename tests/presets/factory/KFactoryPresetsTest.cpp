// The factory presets and the shipped active presets: the files checked in are what the generator
// makes now, every factory preset loads into the product and saves back as it is, the curves are
// what their names say, the active presets list with their knobs and entry 0 leaves the defaults,
// and the installer keeps a user's own active-presets file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestFiles.h"
#include "common/KTestHome.h"
#include "core/KEventProcessor.h"
#include "equalizer/KBandParameters.h"
#include "equalizer/KEqualizerAudioEffectPlugin.h"
#include "equalizer/KEqualizerFilterSet.h"
#include "equalizer/KEqualizerProcessor.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSEnvironment.h"
#include "platform/os/KOSFiles.h"
#include "plugin/KStoreContext.h"
#include "presets/KPresetManager.h"
#include "presets/KPresetsTestSupport.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "shell/KMultiParameter.h"

namespace
{

using KPresetsTest::Bytes;

// Built from a compile-time macro, so the tests read the source tree's resources and not an
// installed copy. ActiveFile and PresetsFile are initialised from this string and must stay below
// it: objects in one source file are set up in the order they are defined.
const std::string Resources = std::string(KORVANTA_SOURCE_DIR) + "/resources";
const std::string ActiveFile = Resources + "/KOrvantapresets.active";
const std::string PresetsFile = Resources + "/kpresets.xml";

// Hands back the raw status of std::system. Compare it with 0 only; other values are in the
// platform's own encoding and need not equal the command's exit code.
int Shell(const std::string& command) { return std::system(command.c_str()); }

// Single quotes keep the shell from splitting a path at spaces or expanding "$" in it. The text
// must not contain a single quote, which would end the quoting early.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// A failed load is recorded with its path, yet a root element is still returned. The result is
// never null, and callers use it without a check.
std::unique_ptr<KXMLItem> LoadXML(const std::string& path)
{
    auto root = std::make_unique<KXMLItem>();
    EXPECT_TRUE(root->LoadFromFile(KString::FromUTF8(path))) << path;
    return root;
}

// The "preset" elements of the factory document, depth first.
std::vector<const KXMLItem*> FactoryPresets(const KXMLItem& root)
{
    // The elements stay in the document and only their pointers are copied out, so the caller has
    // to keep the root alive as long as it uses the result.
    KList<KXMLItem*> list;
    KPresetManagerBase::CollectPresets(root, list);
    std::vector<const KXMLItem*> out;
    for (int32_t i = 0; i < list.Count(); ++i)
        out.push_back(list[i]);
    return out;
}

TEST(FactoryPresetFiles, CheckedInFilesAreWhatTheGeneratorWritesNow)
{
    KTestFiles::TestFolder folder;
    const std::string presets = folder / "kpresets.xml";
    const std::string active = folder / "KOrvantapresets.active";
    // The generator writes both files into a folder of the test's own, so the checked-in ones are
    // not overwritten. A non-zero status ends the test, as there would be nothing sound to
    // compare.
    ASSERT_EQ(Shell(Quoted(KORVANTA_KPRESETGEN) + " --presets " + Quoted(presets) + " --active " + Quoted(active)), 0);
    // Compared as whole texts: a change in white space or attribute order counts as stale too.
    EXPECT_EQ(KTestFiles::ReadText(presets), KTestFiles::ReadText(PresetsFile))
        << "resources/kpresets.xml is stale: run kpresetgen";
    EXPECT_EQ(KTestFiles::ReadText(active), KTestFiles::ReadText(ActiveFile))
        << "resources/KOrvantapresets.active is stale: run kpresetgen";
}

TEST(FactoryPresetFiles, PresetsAreNamedOnceInFoldersAndActiveEntriesAreNamed)
{
    const std::unique_ptr<KXMLItem> root = LoadXML(PresetsFile);
    const std::vector<const KXMLItem*> presets = FactoryPresets(*root);
    // This also catches an empty document, over which the loop below would pass without checking
    // anything.
    EXPECT_GE(presets.size(), 15u);
    EXPECT_LE(presets.size(), 30u);
    std::vector<std::string> names;
    for (const KXMLItem* preset : presets)
    {
        const std::string name = preset->GetAttributeOrDefault(KString("name"), KString()).ToUTF8();
        EXPECT_FALSE(name.empty());
        // Each name is held against those before it, so a repeated name is reported at its second
        // place. The curve test looks presets up by name and depends on names being unique.
        for (const std::string& other : names)
            EXPECT_NE(other, name);
        names.push_back(name);
    }
    // No preset at the top: every one sits in a folder.
    KXMLItem::Iterator top(root.get(), KString("preset"));
    EXPECT_EQ(top.Next(), nullptr);

    const std::unique_ptr<KXMLItem> active = LoadXML(ActiveFile);
    KXMLItem::Iterator entries(active.get(), KString("preset"));
    int count = 0;
    while (KXMLItem* entry = entries.Next())
    {
        // Active entries spell the attribute "Name", factory presets "name". The wrong spelling
        // would give the empty default and fail here.
        EXPECT_FALSE(entry->GetAttributeOrDefault(KString("Name"), KString()).IsEmpty());
        ++count;
    }
    EXPECT_GE(count, 6);
    EXPECT_LE(count, 10);
}

// ---------------------------------------------------------------- the installer

struct InstallCase
{
    const char* what;
    const char* before;  // null: no file
    // False means the script leaves the file alone, even where its text already equals the shipped
    // one.
    bool replaced;
    // A fragment that the script's standard output must contain; the rest of the output is free.
    const char* says;
};

TEST(ActivePresetsInstaller, InstallsWhenAbsentOrOursAndKeepsTheUsersOwn)
{
    const std::string ours = KTestFiles::ReadText(ActiveFile);
    // What makes a file "ours" is the Origin mark on the root element. One case puts the same mark
    // on a child only, and that file must still count as the user's.
    const InstallCase cases[] = {
        {"absent", nullptr, true, "build: installed "},
        {"ours, older",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ActivePresets Origin=\"KOrvanta factory\">\n"
         "\t<preset Name=\"Old\">00</preset>\n</ActivePresets>\n",
         true, "build: installed "},
        {"ours, the same", "", false, "is up to date"},
        {"the user's own",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Mine NamePrefix=\"My \">\n"
         "\t<preset Name=\"A\">00</preset>\n</Mine>\n",
         false, "kept your own"},
        {"the user's own naming the mark in a child",
         "<?xml version=\"1.0\"?>\n<Mine>\n<preset Origin=\"KOrvanta factory\" Name=\"A\">00</preset>\n</Mine>\n",
         false, "kept your own"},
        {"the user's own, compressed", "x\x9c\x01\x02", false, "kept your own"},
    };
    for (const InstallCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new home for each case, so a file left by one case cannot decide the next. The script
        // is given only the source path and has to find the target through the environment.
        KTestHome::PrivateHome home(KTestHome::MadeAll);
        const std::string folder = home.Config() + "/Kelvane";
        const std::string target = folder + "/KOrvantapresets.active";
        std::string before;
        if (c.before != nullptr)
        {
            // The empty text stands for the shipped file itself, whose content is known only at
            // run time and so cannot be written in the table.
            before = std::string(c.before).empty() ? ours : c.before;
            KOS::CreateDirectory(folder);
            KTestFiles::WriteText(target, before);
        }
        const std::string said = home / "said.txt";
        // Status 0 is required in every case: keeping the user's file is a normal outcome for the
        // script, not an error.
        ASSERT_EQ(Shell("bash " + Quoted(std::string(KORVANTA_SOURCE_DIR) + "/scripts/install-active-presets.sh") +
                        " " + Quoted(ActiveFile) + " > " + Quoted(said)),
                  0);
        EXPECT_NE(KTestFiles::ReadText(said).find(c.says), std::string::npos) << KTestFiles::ReadText(said);
        // The condition reads as (replaced or no earlier file) ? ours : before. For "ours, the
        // same" replaced is false, but before was set to ours above, so the shipped text is still
        // expected.
        EXPECT_EQ(KTestFiles::ReadText(target), c.replaced || c.before == nullptr ? ours : before);
        // No temporary file is left beside it.
        EXPECT_EQ(Shell("test -z \"$(ls -A " + Quoted(folder) + " | grep -v '^KOrvantapresets.active$')\""), 0);
    }
}

// ---------------------------------------------------------------- the product

class FactoryPresetsInProduct : public ::testing::Test
{
protected:
    void Make()
    {
        // The product reads the private home while it is being made, so files a test wants it to
        // find must be written before this call.
        host_.reset(dynamic_cast<KKelvaneAudioEffectPlugin*>(KCreateProductHost()));
        ASSERT_NE(host_, nullptr);
        host_->InitProcessing();
        equalizer_ = dynamic_cast<KEqualizerAudioEffectPlugin*>(host_->effect);
        ASSERT_NE(equalizer_, nullptr);
    }
    void TearDown() override
    {
        // The product goes first and the event queue is run afterwards, while home_ still exists;
        // nothing pending is then left for the next test.
        host_.reset();
        KGetEventProcessor()->ProcessEvents();
    }

    // The settings as a preset holds them: what StoreSettings writes, named like the element.
    std::string Settings(const KString& name)
    {
        // The element's name is part of the bytes compared, so a caller that compares with a
        // stored preset has to pass "preset".
        KXMLItem settings(name);
        KXMLStorage context(&settings, 1);
        host_->StoreSettings(context);
        Strip(settings);
        return Bytes(settings);
    }
    // What differs between a stored preset and a state by design: its name, its exchange mark
    // and the preset manager's index.
    static void Strip(KXMLItem& element)
    {
        // Only the element itself is stripped, not its children. Both sides of a comparison go
        // through here, otherwise a preset's name alone would make them differ.
        for (const char* attribute : {"name", "ExchangeIndex", "CurrentPresetIndex"})
            element.RemoveAttribute(KString(attribute));
    }

    // The effect's own part of the settings (no multiparameters, no active-preset state).
    std::string EffectSettings()
    {
        // The fixed element name lets the results of two instances be compared directly.
        KXMLItem settings(KString("settings"));
        equalizer_->SaveSettings(&settings);
        return Bytes(settings);
    }

    // The host parameters of the effect come first: the global ones and the bands' fields.
    int32_t EffectParameterCount()
    {
        // Finds the last field of the last band by name and returns its index plus one: found at
        // index 99, the count is 100. This holds only while the effect's parameters come before
        // all others.
        const KString last = KBandParameters::FieldName(KEqualizerBandCount - 1, KBandParameters::FieldCount - 1);
        for (int32_t i = 0; i < host_->GetParameterCount(); ++i)
            if (host_->GetParameterName(i) == last)
                return i + 1;
        // The failure is recorded here because a count of 0 would make the caller's loop compare
        // nothing and pass.
        ADD_FAILURE() << "no parameter " << last.ToUTF8();
        return 0;
    }

    // The position in the result is the host parameter index, which lets a knob's parameterIndex
    // be looked up in it.
    std::vector<double> Parameters()
    {
        std::vector<double> values;
        for (int32_t i = 0; i < host_->GetParameterCount(); ++i)
            values.push_back(host_->GetParameter(i));
        return values;
    }

    // The gain in dB of the current curve at f (minimum-phase set at 48 kHz, which every mode
    // follows in magnitude).
    double GainDb(double f)
    {
        // Works on a copy of the inputs, so the forced rate and mode do not reach the running
        // equalizer. The limits in the curve table hold for this rate.
        KEqualizerProcessor8::DesignInputs inputs = equalizer_->processorPlugin.GatherInputs();
        inputs.sampleRate = 48000.0;
        inputs.mode = KEqualizerModeNormal;
        KEqualizerFilterSet set;
        KEqualizerProcessor8::DesignSet(inputs, set);
        // A magnitude of 1 gives 0 dB, and 0.5 gives about -6.02 dB.
        return 20.0 * std::log10(set.Magnitude(f));
    }

    // Declared before host_, so it is made earlier and destroyed later than the product that uses
    // its folders.
    KTestHome::PrivateHome home_{KTestHome::MadeAll};
    std::unique_ptr<KKelvaneAudioEffectPlugin> host_;
    // Not owned: Make takes it from host_->effect. After host_.reset() it must not be used until
    // Make has run again.
    KEqualizerAudioEffectPlugin* equalizer_ = nullptr;
};

TEST_F(FactoryPresetsInProduct, ANewPresetsFileHoldsEveryFactoryPresetAndEachLoadsAndSavesBack)
{
    Make();
    const std::unique_ptr<KXMLItem> root = LoadXML(PresetsFile);
    const std::vector<const KXMLItem*> shipped = FactoryPresets(*root);
    // The private home starts without a presets file, so this count comes from what the manager
    // seeds by itself.
    ASSERT_EQ(host_->presetManager.CountPresets(), static_cast<int32_t>(shipped.size()));
    KXMLItem file;
    ASSERT_TRUE(host_->presetManager.LoadPresetsFile(file));
    const std::vector<const KXMLItem*> seeded = FactoryPresets(file);
    ASSERT_EQ(seeded.size(), shipped.size());
    for (size_t i = 0; i < shipped.size(); ++i)
    {
        const KString name = shipped[i]->GetAttributeOrDefault(KString("name"), KString());
        SCOPED_TRACE(name.ToUTF8());
        EXPECT_EQ(seeded[i]->GetAttributeOrDefault(KString("name"), KString()), name);
        // The index is the preset's place in depth-first order. The name check above shows that
        // the seeded file keeps the shipped order, so i means the same preset in both.
        ASSERT_TRUE(host_->presetManager.ApplyPresetByIndex(nullptr, static_cast<int32_t>(i)));
        KXMLItem expected;
        // Stripping changes the element, so it is done on a copy and the shipped document stays
        // whole.
        expected.Assign(*shipped[i]);
        Strip(expected);
        EXPECT_EQ(Settings(KString("preset")), Bytes(expected));
        for (double value : Parameters())
            EXPECT_TRUE(std::isfinite(value));
    }
}

// No lower limit: a notch or a pass filter far in its stop band.
constexpr double Deep = -1e9;

struct CurveCase
{
    const char* preset;
    double hertz;
    double lowDb;
    double highDb;
};

TEST_F(FactoryPresetsInProduct, CurvesDoWhatTheirNamesSay)
{
    // A preset may have several rows, one for each frequency. "De-mud 300 Hz" must cut by about 4
    // dB at 300 Hz yet stay between -0.3 and 0.1 dB at 3000 Hz; the hum notch for 50 Hz must also
    // cut at 100 Hz.
    const CurveCase cases[] = {
        {"High-pass 80 Hz", 20.0, Deep, -20.0},
        {"High-pass 80 Hz", 1000.0, -0.1, 0.1},
        {"Rumble filter 30 Hz", 10.0, Deep, -30.0},
        {"Rumble filter 30 Hz", 200.0, -0.1, 0.1},
        {"Low-pass 16 kHz", 20000.0, Deep, -6.0},
        {"Low-pass 16 kHz", 1000.0, -0.1, 0.1},
        {"De-mud 300 Hz", 300.0, -4.1, -3.9},
        {"De-mud 300 Hz", 3000.0, -0.3, 0.1},
        {"Hum notch 50 Hz", 50.0, Deep, -30.0},
        {"Hum notch 50 Hz", 100.0, Deep, -30.0},
        {"Hum notch 50 Hz", 1000.0, -0.1, 0.1},
        {"Hum notch 60 Hz", 120.0, Deep, -30.0},
        {"Presence", 3000.0, 2.0, 3.1},
        {"Presence", 4000.0, 2.9, 3.1},
        {"Presence", 5000.0, 2.0, 3.1},
        {"Presence", 200.0, -0.1, 0.3},
        {"Air shelf", 20000.0, 2.5, 3.1},
        {"Air shelf", 500.0, -0.1, 0.1},
        {"Telephone band", 100.0, Deep, -15.0},
        {"Telephone band", 1500.0, 1.0, 4.0},
        {"Telephone band", 10000.0, Deep, -15.0},
        {"Smile curve", 1000.0, -3.0, -1.0},
        {"Smile curve", 30.0, 2.0, 3.5},
        {"Analyser only (flat)", 1000.0, 0.0, 0.0},
        {"Analyser only (flat)", 50.0, 0.0, 0.0},
    };
    Make();
    const std::unique_ptr<KXMLItem> root = LoadXML(PresetsFile);
    const std::vector<const KXMLItem*> shipped = FactoryPresets(*root);
    for (const CurveCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.preset) + " at " + std::to_string(c.hertz));
        // Stays -1 if no preset has the name, and the assertion below then stops the test before
        // it is used as an index.
        int32_t index = -1;
        for (size_t i = 0; i < shipped.size(); ++i)
            if (shipped[i]->GetAttributeOrDefault(KString("name"), KString()).ToUTF8() == c.preset)
                index = static_cast<int32_t>(i);
        ASSERT_GE(index, 0);
        // One product serves all rows, so a preset must fully replace what the row before it set.
        ASSERT_TRUE(host_->presetManager.ApplyPresetByIndex(nullptr, index));
        const double db = GainDb(c.hertz);
        // The slack absorbs rounding; without it the rows with both limits at 0.0 would demand an
        // exact zero.
        EXPECT_GE(db, c.lowDb - 1e-9);
        EXPECT_LE(db, c.highDb + 1e-9);
    }
}

TEST_F(FactoryPresetsInProduct, ActivePresetsListWithTheirKnobsAndEntryZeroKeepsTheDefaults)
{
    // The defaults of an instance without active presets.
    Make();
    // Taken before the active-presets file exists; these values are the reference for the second
    // instance below.
    const std::vector<double> defaults = Parameters();
    const std::string defaultSettings = EffectSettings();
    const int32_t effectParameters = EffectParameterCount();
    // Make creates the new product before its own reset drops the old one, so without this line
    // two products would exist at once.
    host_.reset();

    KOS::CreateDirectory(home_.Config() + "/Kelvane");
    KTestFiles::WriteText(home_.Config() + "/Kelvane/KOrvantapresets.active", KTestFiles::ReadText(ActiveFile));
    Make();
    const std::unique_ptr<KXMLItem> file = LoadXML(ActiveFile);
    std::vector<std::string> names;
    KXMLItem::Iterator entries(file.get(), KString("preset"));
    while (KXMLItem* entry = entries.Next())
        names.push_back(entry->GetAttributeOrDefault(KString("Name"), KString()).ToUTF8());
    ASSERT_EQ(host_->activePresets.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(host_->activePresets[i].name.ToUTF8(), names[i]);

    // Entry 0 is applied at load and changes nothing of the sound: the effect's settings are a
    // fresh instance's, every multiparameter sits at its middle, and no host parameter of the
    // effect moved further than the six decimals a stored Q keeps.
    EXPECT_EQ(host_->currentActivePreset, 0);
    EXPECT_FALSE(host_->activePresetsEdit);
    EXPECT_EQ(EffectSettings(), defaultSettings);
    const std::vector<double> loaded = Parameters();
    ASSERT_EQ(loaded.size(), defaults.size());
    // Stops at the effect's own parameters; the multiparameters are checked against 0.5
    // separately.
    for (int32_t i = 0; i < effectParameters; ++i)
        EXPECT_NEAR(loaded[static_cast<size_t>(i)], defaults[static_cast<size_t>(i)], 1e-6)
            << host_->GetParameterName(i).ToUTF8();
    for (int32_t m = 0; m < KMultiParameterSet::Count; ++m)
        EXPECT_NEAR((*host_->GetMultiParameterSet())[m].GetValue(), 0.5, 1e-12);

    // Every entry names knobs whose middle is the entry itself and whose ends move it.
    for (int32_t e = 0; e < static_cast<int32_t>(names.size()); ++e)
    {
        SCOPED_TRACE(names[static_cast<size_t>(e)]);
        // LoadActivePreset takes no argument and works from this index, so it has to be set first.
        host_->currentActivePreset = e;
        host_->LoadActivePreset();
        EXPECT_EQ(host_->currentActivePreset, e);
        KMultiParameterSet& set = *host_->GetMultiParameterSet();
        int named = 0;
        // Read after the load, so it holds the values the entry itself sets, against which each
        // knob's middle is checked.
        const std::vector<double> entry = Parameters();
        for (int32_t m = 0; m < KMultiParameterSet::Count; ++m)
        {
            KMultiParameter& multi = set[m];
            // A multiparameter without a name is one the entry does not use, and it does not count
            // towards the two required.
            if (multi.Name.IsEmpty())
                continue;
            ++named;
            // Must end the test on failure, because the next line reads target 0.
            ASSERT_GE(multi.GetTargetCount(), 1);
            const int32_t target = multi.GetTarget(0).parameterIndex;
            EXPECT_NEAR(multi.GetValue(), 0.5, 1e-12);
            EXPECT_NEAR(multi.FirstTargetValue(0.5), entry[static_cast<size_t>(target)], 1e-9);
            // Strictly less: a knob whose two ends give the same value fails, as does one that
            // lowers its first target. Further targets are not checked.
            EXPECT_LT(multi.FirstTargetValue(0.0), multi.FirstTargetValue(1.0));
        }
        EXPECT_GE(named, 2);
    }
}

}  // namespace
