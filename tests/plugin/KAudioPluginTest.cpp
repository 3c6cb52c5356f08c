/*
 * Tests the plugin core without a real host: how host parameter indices are routed to automation
 * adapters, and how names are looked up, channel modes answered, locks taken, latency reported and
 * state stored. Adapters with a table of values record what reaches them, and a fake host adapter
 * records what leaves the plugin. Adapters must be registered and the index rebuilt before any
 * routing or look-up, because each adapter's first index is the sum of the counts before it.
 * Settings that restart the processing take their locks in a fixed order, settings before editor
 * before processing, and several tests hold one lock to make that order visible.
 */
#include <gtest/gtest.h>

#include <climits>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/KException.h"
#include "core/KTranslationDictionary.h"
#include "io/KMemoryStream.h"
#include "io/KModule.h"
#include "io/KResourcePack.h"
#include "io/KResourcePackWriter.h"
#include "io/KXMLItem.h"
#include "plugin/KAudioChannelProcessor.h"
#include "plugin/KAudioPlugin.h"
#include "plugin/KAudioPluginTestDoubles.h"

using namespace KAudioPluginTest;

namespace
{

// An adapter whose parameters are a table of values; it records every set.
class TableAdapter : public KAutomationAdapter
{
public:
    // One recorded call of SetValue, with the index the adapter was given rather than the host's.
    struct Set
    {
        int32_t local;
        double value;
        bool silent;
    };
    // All values start at 0.5. Names that are not given are made from the base and the local
    // index: base "C" with 20 parameters gives "C 0" to "C 19".
    TableAdapter(int32_t n, const std::string& base, std::vector<std::string> localNames = {})
        : values(static_cast<size_t>(n), 0.5), names(std::move(localNames))
    {
        // The base class's count decides how many host indices this adapter covers, and Check uses
        // it as the upper limit, so it has to match the size of the tables.
        count = n;
        while (static_cast<int32_t>(names.size()) < n)
            names.push_back(base + " " + std::to_string(names.size()));
    }
    void SetValue(int32_t i, double v, bool silent) override
    {
        // Comes before the recording, so a call that raises leaves no trace in sets or values.
        Check(i);
        sets.push_back({i, v, silent});
        values[static_cast<size_t>(i)] = v;
    }
    double GetValue(int32_t i) const override
    {
        Check(i);
        ++gets;
        return values[static_cast<size_t>(i)];
    }
    KString GetName(int32_t i) const override
    {
        Check(i);
        return KString::FromUTF8(names[static_cast<size_t>(i)]);
    }
    KString GetValueName(int32_t i) const override
    {
        Check(i);
        return KString::FromUTF8("text " + names[static_cast<size_t>(i)]);
    }
    // This and the following methods give fixed answers that differ from the plugin's neutral
    // ones. Type 2 and default 0.25 prove that an adapter was reached, as a refused index gives 1
    // and 0.5.
    KString GetValueNameFrom01(int32_t i, double) const override
    {
        Check(i);
        return KString("from01");
    }
    double ParseValueName(int32_t i, const KString&) const override
    {
        Check(i);
        return 0.75;
    }
    KString GetUnitsName(int32_t i) const override
    {
        Check(i);
        return KString("dB");
    }
    int32_t GetType(int32_t i) const override
    {
        Check(i);
        return 2;
    }
    double GetDefaultValue(int32_t i) const override
    {
        Check(i);
        return 0.25;
    }

    // Raises this when set (std::runtime_error for the generic kind).
    enum class Fault
    {
        None,
        Framework,
        Other
    };
    // Takes effect at the next call and stays until changed. Every accessor goes through Check, so
    // one setting breaks them all.
    Fault fault = Fault::None;

    std::vector<double> values;
    std::vector<std::string> names;
    std::vector<Set> sets;
    // Counts reads, so that a test can prove that a refused index never got as far as an adapter.
    // It is mutable because GetValue is const.
    mutable int gets = 0;

private:
    // A fault that is set wins over the range check, so it is raised for a valid index too. An
    // index outside 0 to count - 1 can only come from wrong routing, and the exception keeps it
    // from reading past the tables.
    void Check(int32_t i) const
    {
        if (fault == Fault::Framework)
            KRaise(KString("Broken parameter."));
        if (fault == Fault::Other)
            throw std::runtime_error("broken");
        if (i < 0 || i >= count)
            throw std::logic_error("local index outside the adapter");
    }
};

// A plugin with nothing but adapters. Its destructor clears them while the derived object still
// exists.
class RoutingPlugin : public KAudioPlugin
{
public:
    ~RoutingPlugin() override { ClearAutomationAdapters(); }
    // Makes the adapter with new and hands it to the registration; the tests never delete it, and
    // the returned pointer is for setting it up and looking at it. Callers run
    // RebuildAutomationIndex after the last Add, since the first indices depend on all the counts.
    TableAdapter* Add(int32_t n, const std::string& base, std::vector<std::string> localNames = {})
    {
        auto* a = new TableAdapter(n, base, std::move(localNames));
        RegisterAutomationAdapter(a);
        return a;
    }
};

// Three adapters of 1, 7 and 20 parameters: first indices 0, 1 and 8.
class RoutingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        a = plugin.Add(1, "A");
        b = plugin.Add(7, "B");
        c = plugin.Add(20, "C");
        // Only c gets a prefix and an identifier, so the identifier tests can compare a joined
        // text with a bare name.
        c->prefix = KString("P:");
        c->identifier = KString("id:");
        plugin.RebuildAutomationIndex();
    }
    RoutingPlugin plugin;
    TableAdapter* a = nullptr;
    TableAdapter* b = nullptr;
    TableAdapter* c = nullptr;
};

}  // namespace

// ---------------------------------------------------------------- construction

TEST(KAudioPluginConstruction, DefaultsAreThoseAHostExpects)
{
    KAudioPlugin plugin;
    EXPECT_EQ(U8(plugin.makerName), "Kelvane");
    EXPECT_TRUE(plugin.productName.IsEmpty());
    EXPECT_EQ(plugin.GetParameterCount(), 0);
    EXPECT_EQ(plugin.GetTotalParameterCount(), 0);
    EXPECT_TRUE(plugin.sortAdapters);
    EXPECT_EQ(plugin.channelsPerGroup, 2);
    // The value -1 means that the host has not reported a width yet. A later test shows that the
    // channel queries then use the channels per group.
    EXPECT_EQ(plugin.hostInputWidth, -1);
    EXPECT_EQ(plugin.hostOutputWidth, -1);
    EXPECT_EQ(plugin.hostWidth, -1);
    EXPECT_DOUBLE_EQ(plugin.hostSampleRate, 44100.0);
    // This is the processing rate, the host rate times the oversampling factor, so the two are
    // equal as long as the factor is 1.
    EXPECT_DOUBLE_EQ(plugin.sampleRate, 44100.0);
    EXPECT_DOUBLE_EQ(plugin.tempo, 120.0);
    EXPECT_EQ(plugin.oversamplingFactor, 1);
    EXPECT_TRUE(plugin.highQualityResampling);
    EXPECT_FALSE(plugin.gainCompensationRequested);
    EXPECT_FALSE(plugin.bypass);
    EXPECT_FALSE(plugin.receivesMIDI);
    EXPECT_FALSE(plugin.sendsMIDI);
    EXPECT_TRUE(plugin.separateInputs);
    EXPECT_TRUE(plugin.transportWanted);
    EXPECT_FALSE(plugin.processAccumulates);
    EXPECT_FALSE(plugin.outputMinusInput);
    EXPECT_EQ(plugin.subBlockLimit, 2147483647);
    EXPECT_EQ(plugin.interpolationBlockSize, 256);
    EXPECT_TRUE(plugin.interpolationFirstBlock);
    EXPECT_EQ(plugin.channelModeRequested, 0);
    EXPECT_EQ(plugin.surroundActiveCount, 8);
    EXPECT_EQ(plugin.hostAdapter, nullptr);
    EXPECT_EQ(plugin.editor, nullptr);
    EXPECT_FALSE(plugin.editorOpen);
    EXPECT_FALSE(plugin.editorReady);
    EXPECT_FALSE(plugin.automationUpdateThread.HasSystemThread());
    for (int i = 0; i < KAudioPlugin::MaxChannels; ++i)
        ASSERT_EQ(plugin.GetChannelProcessor(i), nullptr);
}

TEST(KAudioPluginConstruction, ChannelModeTableAndNames)
{
    // The shown and the stored name differ for modes 3 to 5. "Mid" is stored as "Mono" and "Side"
    // as "Stereo", so a stored "Stereo" reads back as mode 4 and not as plain left and right.
    // Changing a stored name would make existing state unreadable.
    struct Row
    {
        int mode;
        const char* shown;
        const char* stored;
        int processed;
        int io;
        bool matrixed;
    };
    const Row rows[] = {
        {0, "Left + Right", "Left + Right", 2, 2, false},
        {1, "Left", "Left", 1, 2, false},
        {2, "Right", "Right", 1, 2, false},
        {3, "Mid", "Mono", 1, 2, true},
        {4, "Side", "Stereo", 1, 2, true},
        {5, "Mid + Side", "Mono + Stereo", 2, 2, true},
        {6, "Left + Right (neg)", "Left + Right (neg)", 2, 2, true},
        {7, "Surround", "Surround", 8, 8, false},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.mode);
        EXPECT_EQ(U8(KAudioPlugin::ChannelModeDisplayName(r.mode)), r.shown);
        EXPECT_EQ(U8(KAudioPlugin::ChannelModeStoredName(r.mode)), r.stored);
        EXPECT_EQ(KAudioPlugin::ChannelModes[r.mode].processedChannels, r.processed);
        EXPECT_EQ(KAudioPlugin::ChannelModes[r.mode].ioChannels, r.io);
        EXPECT_EQ(KAudioPlugin::ChannelModes[r.mode].matrixed, r.matrixed);
        // Both forms read back; stored state uses the stored form.
        EXPECT_EQ(KAudioPlugin::ParseChannelModeName(KString(r.stored)), r.mode);
        EXPECT_EQ(KAudioPlugin::ParseChannelModeName(KString(r.shown)), r.mode);
    }
    // Modes outside 0 to 7 give an empty name. An unknown name gives -1, since 0 is itself a valid
    // mode.
    EXPECT_TRUE(KAudioPlugin::ChannelModeDisplayName(8).IsEmpty());
    EXPECT_TRUE(KAudioPlugin::ChannelModeDisplayName(-1).IsEmpty());
    EXPECT_TRUE(KAudioPlugin::ChannelModeStoredName(8).IsEmpty());
    EXPECT_EQ(KAudioPlugin::ParseChannelModeName(KString("Quadro")), -1);
    EXPECT_EQ(KAudioPlugin::ParseChannelModeName(KString()), -1);
}

TEST(KAudioPluginConstruction, ChannelModeShortNamesAndHelpTexts)
{
    struct Row
    {
        int mode;
        const char* shortName;
        const char* help;
    };
    const Row rows[] = {
        {0, "L+R", "<p><b>Left + Right</b><p>Default setting for stereo (or mono) processing."},
        {1, "L", "<p><b>Left</b><p>Processes the left channel only."},
        {2, "R", "<p><b>Right</b><p>Processes the right channel only."},
        {3, "M", "<p><b>Mid</b><p>Processes mono content."},
        {4, "S", "<p><b>Side</b><p>Processes stereo content."},
        {5, "M+S", "<p><b>Mid + Side</b><p>Processes mono & stereo contents separately."},
        {6, "L+R-", "<p><b>Left + Right (neg)</b><p>Processes both channels, but inverts the right one."},
        {7, "7.1", "<p><b>Surround</b><p>Surround processing of up to 8 channels."},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.mode);
        EXPECT_EQ(U8(KAudioPlugin::ChannelModeShortName(r.mode)), r.shortName);
        EXPECT_EQ(U8(KAudioPlugin::ChannelModeHelp(r.mode)), r.help);
    }
    // The neighbours of the valid range and both extremes of int are tried, as the mode is used to
    // pick from a table and must be checked at both ends.
    for (int mode : {-1, 8, INT_MAX, INT_MIN})
    {
        EXPECT_TRUE(KAudioPlugin::ChannelModeShortName(mode).IsEmpty()) << mode;
        EXPECT_TRUE(KAudioPlugin::ChannelModeHelp(mode).IsEmpty()) << mode;
    }
}

TEST(KAudioPluginConstruction, ChannelModeHelpTranslatesTheDescriptionOnly)
{
    auto* dictionary = new KTranslationDictionary;
    dictionary->Add(KString("Processes both channels, but inverts the right one."), KString(),
                    KString("Beide Kanaele, der rechte invertiert."));
    // The heading has a translation in the dictionary as well, and the help still shows it in
    // English. Only the description is looked up.
    dictionary->Add(KString("Left + Right (neg)"), KString(), KString("Links + Rechts (neg)"));
    KInstallTranslationDictionary(dictionary);
    // Both texts are fetched while the dictionary is installed and compared after it has been
    // removed, so that no later test sees translated texts. The second has no entry in the
    // dictionary and stays as it is.
    const std::string help = U8(KAudioPlugin::ChannelModeHelp(6));
    const std::string untouched = U8(KAudioPlugin::ChannelModeHelp(0));
    KInstallTranslationDictionary(nullptr);
    EXPECT_EQ(help, "<p><b>Left + Right (neg)</b><p>Beide Kanaele, der rechte invertiert.");
    EXPECT_EQ(untouched, "<p><b>Left + Right</b><p>Default setting for stereo (or mono) processing.");
}

// ---------------------------------------------------------------- built-in presets

namespace
{
// Puts a "kpresets" resource into the module's pack for one test.
class BuiltInPresetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Noted before the module is made, so that TearDown releases it only if this test created
        // it.
        madeModule_ = KGetModule() == nullptr;
        KEnsureModule();
        ASSERT_NE(KGetModule(), nullptr);
    }
    void TearDown() override
    {
        // The resources are emptied in either case, because a module that existed before the test
        // stays in use and must not keep the test's presets.
        KGetModule()->GetResources().Clear();
        // Other tests expect the process as they found it (the module names folders).
        if (madeModule_)
            KReleaseModuleInstance();
    }

    // Has to run before the plugin is constructed, since the constructor is what reads the
    // presets.
    void Install(const std::string& bytes, bool compressed)
    {
        KResourcePackWriter writer;
        writer.Add(KString("kpresets"), bytes.data(), static_cast<int32_t>(bytes.size()), compressed);
        writer.Build(KGetModule()->GetResources());
    }

private:
    bool madeModule_ = false;
};

// The element named "other" stands between the presets and must be passed over, so the expected
// count is 3 and not 4.
const char* const PresetXML =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<presets><preset name=\"One\"/><other name=\"x\"/><preset name=\"Two\"/><preset name=\"Three\"/></presets>";
}  // namespace

TEST_F(BuiltInPresetTest, PresetChildrenAreListedInDocumentOrder)
{
    for (bool compressed : {false, true})
    {
        SCOPED_TRACE(compressed);
        Install(PresetXML, compressed);
        KAudioPlugin plugin;
        ASSERT_EQ(plugin.presetList.Count(), 3);
        EXPECT_EQ(U8(plugin.presetList[0]->GetAttributeOrDefault(KString("name"), KString())), "One");
        EXPECT_EQ(U8(plugin.presetList[1]->GetAttributeOrDefault(KString("name"), KString())), "Two");
        EXPECT_EQ(U8(plugin.presetList[2]->GetAttributeOrDefault(KString("name"), KString())), "Three");
        // The list points into the document the plugin keeps, not to copies. The entries are valid
        // only as long as that document is.
        EXPECT_EQ(plugin.presetList[0]->GetParent(), &plugin.presetDocument);
    }
}

TEST_F(BuiltInPresetTest, MissingOrBrokenResourceGivesNoPresetsAndNoReport)
{
    ReportCollector reports;
    {
        KGetModule()->GetResources().Clear();
        KAudioPlugin plugin;
        EXPECT_EQ(plugin.presetList.Count(), 0);
    }
    // In the first text the preset "One" is complete before the text breaks off. It must not be
    // listed either: a document that cannot be read as a whole gives nothing.
    const std::string broken[] = {"<presets><preset name=\"One\"/><preset", "not xml at all", ""};
    for (const std::string& bytes : broken)
    {
        Install(bytes, false);
        KAudioPlugin plugin;
        EXPECT_EQ(plugin.presetList.Count(), 0) << bytes;
    }
    EXPECT_TRUE(ReportCollector::Texts().empty());
}

// ---------------------------------------------------------------- routing

TEST_F(RoutingTest, FirstIndicesFollowTheCounts)
{
    // Each first index is the previous one plus the previous count: 0, then 0 + 1 = 1, then 1 + 7
    // = 8. The total is 8 + 20 = 28.
    EXPECT_EQ(a->firstIndex, 0);
    EXPECT_EQ(b->firstIndex, 1);
    EXPECT_EQ(c->firstIndex, 8);
    EXPECT_EQ(plugin.GetParameterCount(), 28);
}

TEST_F(RoutingTest, EveryGroupBoundaryReachesItsAdapterAndLocalIndex)
{
    // The first and last host index of every adapter. The local index is the host index less the
    // adapter's first: 7 - 1 = 6 for the end of b and 27 - 8 = 19 for the end of c.
    const struct
    {
        int32_t host;
        int which;
        int32_t local;
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {7, 1, 6}, {8, 2, 0}, {27, 2, 19}};
    TableAdapter* adapters[] = {a, b, c};
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.host);
        TableAdapter* target = adapters[k.which];
        // b and c are visited twice, so the check is that this call adds one entry, not that there
        // is one in total.
        const size_t before = target->sets.size();
        plugin.SetParameter(k.host, 0.125, true);
        ASSERT_EQ(target->sets.size(), before + 1);
        EXPECT_EQ(target->sets.back().local, k.local);
        EXPECT_DOUBLE_EQ(target->sets.back().value, 0.125);
        EXPECT_TRUE(target->sets.back().silent);
        EXPECT_DOUBLE_EQ(plugin.GetParameter(k.host), 0.125);
        EXPECT_EQ(U8(plugin.GetParameterName(k.host)), target->names[static_cast<size_t>(k.local)]);
        EXPECT_EQ(U8(plugin.GetParameterValueName(k.host)), "text " + target->names[static_cast<size_t>(k.local)]);
        EXPECT_EQ(U8(plugin.GetParameterValueNameFrom01(k.host, 0.3)), "from01");
        EXPECT_DOUBLE_EQ(plugin.ParseParameterValueName(k.host, KString("x")), 0.75);
        EXPECT_EQ(U8(plugin.GetParameterUnitsName(k.host)), "dB");
        EXPECT_EQ(plugin.GetParameterType(k.host), 2);
        EXPECT_DOUBLE_EQ(plugin.GetParameterDefaultValue(k.host), 0.25);
    }
    // Nothing else was touched.
    EXPECT_EQ(a->sets.size(), 1u);
    // One set for each case: a has a single index and was tried once, b and c at both ends.
    EXPECT_EQ(b->sets.size(), 2u);
    EXPECT_EQ(c->sets.size(), 2u);
}

TEST_F(RoutingTest, IdentifierIsPrefixIdentifierAndNameJoined)
{
    // For host index 8 the parts are "P:", "id:" and "C 0". Nothing is put between them, so an
    // adapter without prefix and identifier gives the bare name, as index 1 does.
    EXPECT_EQ(U8(plugin.GetParameterID(8)), "P:id:C 0");
    EXPECT_EQ(U8(plugin.GetParameterID(27)), "P:id:C 19");
    EXPECT_EQ(U8(plugin.GetParameterID(1)), "B 0");
}

TEST_F(RoutingTest, IndexNoAdapterCoversIsRefusedWithoutEffect)
{
    ReportCollector reports;
    // Both neighbours of the valid range 0 to 27 are tried, then far values. The extremes of int
    // would show a check that subtracts before it compares, as that overflows.
    for (int32_t index : {-1, 28, 29, 1000, INT_MAX, INT_MIN})
    {
        SCOPED_TRACE(index);
        plugin.SetParameter(index, 0.9, false);
        plugin.SetParameterIfChanged(index, 0.9, false);
        // The neutral answers are 0.0 for a value, an empty text, type 1 and default 0.5. A host
        // sees these instead of an error.
        EXPECT_EQ(plugin.GetParameter(index), 0.0);
        EXPECT_TRUE(plugin.GetParameterName(index).IsEmpty());
        EXPECT_TRUE(plugin.GetParameterID(index).IsEmpty());
        EXPECT_TRUE(plugin.GetParameterValueName(index).IsEmpty());
        EXPECT_TRUE(plugin.GetParameterValueNameFrom01(index, 0.5).IsEmpty());
        EXPECT_EQ(plugin.ParseParameterValueName(index, KString("1")), 0.0);
        EXPECT_TRUE(plugin.GetParameterUnitsName(index).IsEmpty());
        EXPECT_EQ(plugin.GetParameterType(index), 1);
        EXPECT_EQ(plugin.GetParameterDefaultValue(index), 0.5);
    }
    for (TableAdapter* t : {a, b, c})
    {
        EXPECT_TRUE(t->sets.empty());
        // No reads either: SetParameterIfChanged compares with the current value first, but not
        // before the index has been accepted.
        EXPECT_EQ(t->gets, 0);
    }
    // Refusal is not a fault: nothing is reported.
    EXPECT_TRUE(ReportCollector::Texts().empty());
}

TEST(KAudioPluginRouting, EmptyListRefusesEveryIndex)
{
    ReportCollector reports;
    RoutingPlugin plugin;
    // Building an index from no adapters must work. Index 0 is then outside the range like any
    // other.
    plugin.RebuildAutomationIndex();
    for (int32_t index : {0, 1, -1})
    {
        plugin.SetParameter(index, 1.0, false);
        EXPECT_EQ(plugin.GetParameter(index), 0.0);
        EXPECT_TRUE(plugin.GetParameterID(index).IsEmpty());
        EXPECT_EQ(plugin.GetParameterType(index), 1);
        EXPECT_EQ(plugin.GetParameterDefaultValue(index), 0.5);
    }
    EXPECT_TRUE(ReportCollector::Texts().empty());
}

TEST_F(RoutingTest, SetIfChangedIgnoresDifferencesUpTo1e7)
{
    // Host index 3 is local index 2 of b, whose first index is 1.
    b->values[2] = 0.5;
    plugin.SetParameterIfChanged(3, 0.5 + 0.5e-7, false);
    plugin.SetParameterIfChanged(3, 0.5 - 0.9e-7, false);
    plugin.SetParameterIfChanged(3, 0.5, false);
    EXPECT_TRUE(b->sets.empty());
    // A difference of 2e-7 is above the limit and goes through. The comparison is with the value
    // the adapter holds now, so the next call, 2e-7 below 0.5, differs by 4e-7 and goes through as
    // well.
    plugin.SetParameterIfChanged(3, 0.5 + 2e-7, false);
    ASSERT_EQ(b->sets.size(), 1u);
    EXPECT_EQ(b->sets[0].local, 2);
    EXPECT_DOUBLE_EQ(b->sets[0].value, 0.5 + 2e-7);
    plugin.SetParameterIfChanged(3, 0.5 - 2e-7, true);
    ASSERT_EQ(b->sets.size(), 2u);
    EXPECT_TRUE(b->sets[1].silent);
}

TEST_F(RoutingTest, FaultsInAnAdapterGiveTheNeutralResult)
{
    ReportCollector reports;
    // Host index 9 belongs to c. While c fails, each call answers as if no adapter covered the
    // index, and no exception leaves the plugin.
    c->fault = TableAdapter::Fault::Framework;
    EXPECT_EQ(plugin.GetParameter(9), 0.0);
    EXPECT_TRUE(plugin.GetParameterName(9).IsEmpty());
    EXPECT_EQ(plugin.GetParameterType(9), 1);
    EXPECT_EQ(plugin.GetParameterDefaultValue(9), 0.5);
    plugin.SetParameter(9, 0.1, false);
    EXPECT_TRUE(ReportCollector::Texts().empty()) << "a framework exception is swallowed silently";

    c->fault = TableAdapter::Fault::Other;
    struct Op
    {
        const char* label;
        std::function<void()> call;
    };
    // Each label is the name the method must use in its report, so renaming a method means
    // changing its text and this table too.
    const Op ops[] = {
        {"KAudioPlugin::SetParameter", [&] { plugin.SetParameter(9, 0.1, false); }},
        {"KAudioPlugin::SetParameterIfChanged", [&] { plugin.SetParameterIfChanged(9, 0.1, false); }},
        {"KAudioPlugin::GetParameter", [&] { EXPECT_EQ(plugin.GetParameter(9), 0.0); }},
        {"KAudioPlugin::GetParameterName", [&] { EXPECT_TRUE(plugin.GetParameterName(9).IsEmpty()); }},
        {"KAudioPlugin::GetParameterID", [&] { EXPECT_TRUE(plugin.GetParameterID(9).IsEmpty()); }},
        {"KAudioPlugin::GetParameterValueName", [&] { EXPECT_TRUE(plugin.GetParameterValueName(9).IsEmpty()); }},
        {"KAudioPlugin::GetParameterValueNameFrom01",
         [&] { EXPECT_TRUE(plugin.GetParameterValueNameFrom01(9, 0.2).IsEmpty()); }},
        {"KAudioPlugin::ParseParameterValueName",
         [&] { EXPECT_EQ(plugin.ParseParameterValueName(9, KString("3")), 0.0); }},
        {"KAudioPlugin::GetParameterUnitsName", [&] { EXPECT_TRUE(plugin.GetParameterUnitsName(9).IsEmpty()); }},
        {"KAudioPlugin::GetParameterType", [&] { EXPECT_EQ(plugin.GetParameterType(9), 1); }},
        {"KAudioPlugin::GetParameterDefaultValue", [&] { EXPECT_EQ(plugin.GetParameterDefaultValue(9), 0.5); }},
    };
    for (const Op& op : ops)
    {
        SCOPED_TRACE(op.label);
        // Cleared before each call, so that exactly one report can be expected. Two would mean
        // that a method calls another public one that catches and reports for itself.
        ReportCollector::Texts().clear();
        op.call();
        ASSERT_EQ(ReportCollector::Texts().size(), 1u);
        EXPECT_EQ(ReportCollector::Texts()[0], std::string("SYSTEM EXCEPTION! ") + op.label);
    }
    // The other adapters keep working.
    plugin.SetParameter(1, 0.3, false);
    EXPECT_DOUBLE_EQ(plugin.GetParameter(1), 0.3);
}

TEST_F(RoutingTest, FixedAnswersOfTheBase)
{
    // Index 1 is covered by b, so these are the base class's own answers for a valid parameter and
    // not results of a refusal.
    EXPECT_FALSE(plugin.IsParameterInterpolated(1));
    plugin.SetParameterInterpolating(1, true);
    EXPECT_TRUE(plugin.GetParameterExtraText(1).IsEmpty());
    EXPECT_TRUE(plugin.IsParameterUsable(1));
    EXPECT_EQ(plugin.GetTailLength(), -1);
    EXPECT_EQ(plugin.GetProcessingLatency(), 0);
    EXPECT_EQ(plugin.GetOutputClipLevel(), -1.0);
    double gain = 1.0;
    EXPECT_FALSE(plugin.ApplyOutputGainCompensation(&gain));
}

TEST_F(RoutingTest, TemporaryAdaptersCountOnlyInTheTotal)
{
    // Registered behind the others, it takes the host indices 28 to 30. The flag has to be set
    // before the rebuild, which sorts the counts into visible and total.
    TableAdapter* t = plugin.Add(3, "T");
    t->temporary = true;
    plugin.RebuildAutomationIndex();
    EXPECT_EQ(plugin.GetParameterCount(), 28);
    EXPECT_EQ(plugin.GetTotalParameterCount(), 31);
    // Routing still reaches them (state loading addresses them by identifier).
    plugin.SetParameter(30, 0.2, true);
    // Host index 30 less the first index 28 gives local index 2.
    ASSERT_EQ(t->sets.size(), 1u);
    EXPECT_EQ(t->sets[0].local, 2);
}

// ---------------------------------------------------------------- host forwarding

TEST_F(RoutingTest, HostForwardingGoesThroughTheAdapterOnlyWhenAttached)
{
    // A MIDI note-on for key 60 with velocity 100 on the first channel; the fourth byte fills up
    // the event.
    const uint8_t bytes[4] = {0x90, 60, 100, 0};
    plugin.SendAutomationToHost(3, 0.5);
    plugin.GenerateMIDIEvent(5, bytes);
    plugin.SendAllParametersToHost();  // no adapter: nothing, no fault

    FakeHostAdapter host;
    plugin.hostAdapter = &host;
    plugin.SendAutomationToHost(3, 0.5);
    plugin.GenerateMIDIEvent(5, bytes);
    // One entry each, although both calls were made twice. Those made without an adapter are
    // dropped and not kept for later.
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].index, 3);
    ASSERT_EQ(host.midi.size(), 1u);
    EXPECT_EQ(host.midi[0], (std::vector<int32_t>{5, 0x90, 60, 100, 0}));

    host.sent.clear();
    // Two temporary parameters bring the total to 30, while the host knows 28. Sending the others
    // would give it indices it has never seen.
    TableAdapter* t = plugin.Add(2, "T");
    t->temporary = true;
    plugin.RebuildAutomationIndex();
    // Every parameter gets its own value, so one sent under the wrong index would show. They are
    // set silently.
    for (int i = 0; i < 28; ++i)
        plugin.SetParameter(i, i / 100.0, true);
    plugin.SendAllParametersToHost();
    ASSERT_EQ(host.sent.size(), 28u) << "only the visible parameters";
    for (int i = 0; i < 28; ++i)
    {
        EXPECT_EQ(host.sent[static_cast<size_t>(i)].index, i);
        EXPECT_DOUBLE_EQ(host.sent[static_cast<size_t>(i)].value, i / 100.0);
    }
    // A note generated through the MIDI processor reaches the host as well.
    plugin.GenerateNoteEvent(7, 2, 64, 1.0, true);
    // The MIDI record was not cleared, so the event from above and the new note make 2.
    ASSERT_EQ(host.midi.size(), 2u);
    EXPECT_EQ(host.midi[1][0], 7);
    // In a MIDI status byte the upper half is the kind of message and the lower half the channel:
    // 0x90 for note-on with channel 2 gives 0x92.
    EXPECT_EQ(host.midi[1][1], 0x92);
    // The host adapter is local to this test, while the plugin belongs to the fixture and lives
    // longer.
    plugin.hostAdapter = nullptr;
}

TEST(KAudioPluginNames, CompactNameDropsBlanksAndControls)
{
    KAudioPlugin plugin;
    // Two blanks, a tab and the control character 0x01 drop out, and the punctuation stays. The
    // "!" is no hex digit, so it ends the escape before it.
    plugin.productName = KString("K Orvanta\t EQ\x01!");
    EXPECT_EQ(U8(plugin.GetCompactName()), "KOrvantaEQ!");
    plugin.productName = KString();
    EXPECT_TRUE(plugin.GetCompactName().IsEmpty());
}

// ---------------------------------------------------------------- look-ups

namespace
{
// Names at fixed host indices: 0 for the master gain, 1 to 5 for the bands, 6 and 7 for the
// output. The look-up tests below expect these numbers, so a name inserted in SetUp shifts them.
class LookUpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One identifier per host index: the adapters' identifiers are empty, so
        // the name is the identifier.
        plugin.Add(1, "", {"Master Gain"});
        plugin.Add(
            5, "",
            {"Band 1 Gain", "Band 1 Frequency", "Band 1 LFO - Shape - Shape", "Band 1 Q - Width", "Band 2 Gain"});
        plugin.Add(2, "", {"Output Level", "Dry/Wet"});
        plugin.RebuildAutomationIndex();
    }
    RoutingPlugin plugin;
};
}  // namespace

TEST_F(LookUpTest, ByIdentifierIgnoresCaseAndTriesTheFirstBand)
{
    EXPECT_EQ(plugin.FindParameterByID(KString("Master Gain")), 0);
    EXPECT_EQ(plugin.FindParameterByID(KString("band 1 frequency")), 2);
    EXPECT_EQ(plugin.FindParameterByID(KString("Band 2 Gain")), 5);
    // No parameter is called "Frequency" alone. When the plain text fails, the look-up tries again
    // with the first band in front and finds index 2.
    EXPECT_EQ(plugin.FindParameterByID(KString("Frequency")), 2) << "through \"Band 1 \"";
    EXPECT_EQ(plugin.FindParameterByID(KString("Dry/Wet")), 7);
    EXPECT_EQ(plugin.FindParameterByID(KString("Nothing Like It")), -1);
    // An empty text gives 0 and not -1, so a result of 0 alone does not prove that an identifier
    // was found.
    EXPECT_EQ(plugin.FindParameterByID(KString()), 0);
}

TEST_F(LookUpTest, ByNameNormalizesBracketsAndShapes)
{
    KString id;
    // The bracket moves in front, "Gain (Band 1)" becoming "Band 1 Gain", which is index 1. The
    // out-text then receives the real identifier, so the caller learns what was matched.
    EXPECT_EQ(plugin.FindParameterByName(KString("Gain (Band 1)"), &id), 1);
    EXPECT_EQ(U8(id), "Band 1 Gain");
    id = KString("untouched");
    // The text is already an identifier, so the look-up ends before the out-text is written. A
    // caller has to give it a value beforehand.
    EXPECT_EQ(plugin.FindParameterByName(KString("Band 2 Gain"), &id), 5);
    EXPECT_EQ(U8(id), "untouched") << "an identifier match leaves the out-text alone";
    // "- Shape - Shape" is cached as "Shape", " - " as a blank.
    EXPECT_EQ(plugin.FindParameterByName(KString("Band 1 LFO Shape"), &id), 3);
    EXPECT_EQ(U8(id), "Band 1 LFO - Shape - Shape");
    // The out-text is optional and may be left out.
    EXPECT_EQ(plugin.FindParameterByName(KString("Band 1 Q Width")), 4);
    // Only through the prefix.
    EXPECT_EQ(plugin.FindParameterByName(KString("Q Width"), &id), 4);
    EXPECT_EQ(U8(id), "Band 1 Q - Width");
    EXPECT_EQ(plugin.FindParameterByName(KString("LFO Shape")), 3);
}

TEST_F(LookUpTest, ByNameFallsBackToWordOverlap)
{
    KString id;
    // Two words are shared with "Output Level" and their order does not matter. The index is 1 + 5
    // = 6, the first of the third adapter.
    EXPECT_EQ(plugin.FindParameterByName(KString("Level of Output"), &id), 6);
    EXPECT_EQ(U8(id), "Output Level");
    // No shared word: index 0, and -1 from the identifier look-up.
    EXPECT_EQ(plugin.FindParameterByName(KString("Zebra"), &id), 0);
    // This look-up never says that it failed: without a match it answers the first parameter and
    // its identifier. Where a miss has to be noticed, FindParameterByID with its -1 is the one to
    // use.
    EXPECT_EQ(U8(id), "Master Gain");
    EXPECT_EQ(plugin.FindParameterByID(KString("Zebra")), -1);
}

TEST(KAudioPluginNames, NormalizedNamesMoveTheBracketInFront)
{
    // The bracket's content goes in front of the single word before it, so in "Low Cut (Band 2)
    // Slope" it lands between "Low" and "Cut". With no word before it, or without a proper pair,
    // the text stays as it is. Pairs are not nested: in "A ((b) c)" the first opening and the
    // first closing bracket enclose "(b", which moves in front of "A".
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"Gain (Band 1)", "Band 1 Gain"},
        {"Low Cut (Band 2) Slope", "Low Band 2 Cut Slope"},
        {"Gain (Band 1) Q (Band 2)", "Band 1 Gain Band 2 Q"},
        {"Gain(Band 3)", "Band 3 Gain"},
        {"(Band 1) Gain", "(Band 1) Gain"},
        {"Gain (Band 1", "Gain (Band 1"},
        {"Gain) (", "Gain) ("},
        {"No brackets", "No brackets"},
        {"", ""},
        {"A ((b) c)", "(b A c)"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(U8(KAudioPlugin::NormalizeParameterName(KString(k.in))), k.out) << k.in;
    EXPECT_EQ(U8(KAudioPlugin::NormalizeParameterID(KString("LFO - Shape - Shape"))), "LFO Shape");
    // The doubled word is found regardless of case and replaced by a single "Shape". The " - "
    // left over then turns into a blank.
    EXPECT_EQ(U8(KAudioPlugin::NormalizeParameterID(KString("Band 1 - shape - SHAPE - Gain"))), "Band 1 Shape Gain");
}

TEST_F(LookUpTest, CachesAreRebuiltAfterTheTemporaryAdaptersGo)
{
    TableAdapter* t = plugin.Add(1, "", {"Temporary Thing"});
    t->temporary = true;
    plugin.RebuildAutomationIndex();
    // The index is 1 + 5 + 2 = 8. These look-ups also fill the caches while the temporary name is
    // still there, which the second half depends on.
    EXPECT_EQ(plugin.FindParameterByID(KString("Temporary Thing")), 8);
    EXPECT_EQ(plugin.FindParameterByName(KString("Thing (Temporary)")), 8);

    plugin.DestroyTemporaryAutomationAdapters();
    // The replacement takes the same index 8 and the total is 9 again, so a cache judged by the
    // number of parameters would look current. It would still find the old name and miss the new
    // one.
    plugin.Add(1, "", {"Replacement"});
    plugin.RebuildAutomationIndex();
    EXPECT_EQ(plugin.FindParameterByID(KString("Temporary Thing")), -1);
    EXPECT_EQ(plugin.FindParameterByID(KString("Replacement")), 8);
    EXPECT_EQ(plugin.FindParameterByName(KString("Replacement")), 8);
}

TEST_F(LookUpTest, ConcurrentFirstLookUpsAgree)
{
    // Two threads building the cache at once must both see it whole.
    std::vector<int32_t> results(8, -2);
    // The results start at -2, which is neither an index nor the -1 of a failed look-up, so a
    // thread that wrote nothing would show. Each thread writes its own element, so they need no
    // lock among themselves.
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] {
            // Odd threads look up by identifier and even ones by name, so both look-ups meet
            // caches that are not built yet.
            results[i] = i % 2 ? plugin.FindParameterByID(KString("Dry/Wet"))
                               : plugin.FindParameterByName(KString("Frequency (Band 1)"));
        });
    for (std::thread& t : threads)
        t.join();
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i], i % 2 ? 7 : 2);
}

// ---------------------------------------------------------------- channel queries

TEST(KAudioPluginChannels, QueriesFollowModeAndHostWidth)
{
    // One set of plugin fields with the four answers expected from it: in and out are the channels
    // of the host side, pin and pout those that are really processed.
    struct Case
    {
        int mode;
        int processedMax;  // P of the mode in effect (lowered in surround)
        int hostWidth;
        int inputNames;
        int inputPerGroup;  // input channels per group (the processed output of matrixed modes reads it)
        int in, out, pin, pout;
    };
    // The processed count is the smaller of the mode's maximum and the width: 6 of 8 in surround
    // with six switched on, 2 when surround meets a stereo host. Without input names both input
    // answers are 0 while the outputs stay at 2. Mid on stereo processes one channel, but its
    // processed output is the full width of 2 when the group has a single input channel.
    const Case cases[] = {
        {0, 2, -1, 2, 2, 2, 2, 2, 2},                               // not reported: the channels per group
        {0, 2, 1, 2, 1, 1, 1, 1, 1},  {0, 2, 2, 0, 0, 0, 2, 0, 2},  // no inputs
        {1, 1, 2, 2, 2, 2, 2, 1, 1},  {2, 1, 2, 2, 2, 2, 2, 1, 1},
        {3, 1, 2, 2, 2, 2, 2, 1, 1},  // Mid on stereo: one processed channel
        {3, 1, 2, 2, 1, 2, 2, 1, 2},  // Mid with one input channel: the host width
        {4, 1, 1, 2, 1, 1, 1, 1, 1},  {5, 2, 2, 2, 2, 2, 2, 2, 2},
        {6, 2, 2, 2, 2, 2, 2, 2, 2},  {7, 8, 8, 8, 8, 8, 8, 8, 8},
        {7, 6, 8, 8, 8, 8, 8, 6, 6},  // six surround channels switched on
        {7, 8, 2, 8, 2, 2, 2, 2, 2},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << k.mode << " width " << k.hostWidth << " nIn " << k.inputPerGroup);
        KAudioPlugin plugin;
        for (int i = 0; i < k.inputNames; ++i)
            plugin.inputChannelNames.Add(KString("In"));
        // The fields are written directly instead of through SetChannelMode and SetChannelLayout,
        // so the queries are tested without starting the processing.
        plugin.channelMode = k.mode;
        plugin.modeProcessedMax = k.processedMax;
        plugin.hostWidth = k.hostWidth;
        plugin.groupInputChannels = k.inputPerGroup;
        EXPECT_EQ(plugin.GetInputChannels(), k.in);
        EXPECT_EQ(plugin.GetOutputChannels(), k.out);
        EXPECT_EQ(plugin.GetProcessedInputChannels(), k.pin);
        EXPECT_EQ(plugin.GetProcessedOutputChannels(), k.pout);
    }
}

TEST(KAudioPluginChannels, GroupCountsDivideByTheChannelsPerGroup)
{
    KAudioPlugin plugin;
    EXPECT_EQ(plugin.GetInputGroupCount(), 0);
    for (int i = 0; i < 4; ++i)
        plugin.inputChannelNames.Add(KString("In"));
    for (int i = 0; i < 2; ++i)
        plugin.outputChannelNames.Add(KString("Out"));
    // Four input names in pairs make 2 groups, two output names 1.
    EXPECT_EQ(plugin.GetInputGroupCount(), 2);
    EXPECT_EQ(plugin.GetOutputGroupCount(), 1);
    plugin.channelsPerGroup = 8;
    // Whole groups only: 4 names divided by 8 channels per group give 0.
    EXPECT_EQ(plugin.GetInputGroupCount(), 0);
    plugin.channelsPerGroup = 0;  // never a division by zero
    EXPECT_EQ(plugin.GetInputGroupCount(), 0);
    EXPECT_EQ(plugin.GetOutputGroupCount(), 0);
}

// ---------------------------------------------------------------- settings and locks

TEST(KAudioPluginSettings, ChannelLayoutInitialisesOnlyWhenTheLargerWidthChanges)
{
    auto owner = std::make_unique<TestShell>();  // heap: each test's locks are new to the checkers
    TestShell& shell = *owner;
    // The first layout raises the larger width from the unreported -1 to 2 and so initialises. For
    // 1 in and 2 out the larger width is still 2: both widths are stored, but the processing is
    // left alone. For 0 in and 1 out it falls to 1 and the processing starts anew.
    shell.SetChannelLayout(2, 2);
    EXPECT_EQ(shell.initProcessingCalls, 1);
    EXPECT_EQ(shell.hostWidth, 2);
    shell.SetChannelLayout(1, 2);
    EXPECT_EQ(shell.initProcessingCalls, 1);
    EXPECT_EQ(shell.hostInputWidth, 1);
    EXPECT_EQ(shell.hostOutputWidth, 2);
    shell.SetChannelLayout(0, 1);
    EXPECT_EQ(shell.initProcessingCalls, 2);
    EXPECT_EQ(shell.hostWidth, 1);
    // The shell notes at its last initialisation which locks were held. Both must be, as the
    // change affects the editor and the running processing.
    EXPECT_TRUE(shell.editorHeldAtInit);
    EXPECT_TRUE(shell.processingHeldAtInit);
}

TEST(KAudioPluginSettings, OversamplingFactorTakesAllThreeLocks)
{
    auto owner = std::make_unique<TestShell>();  // heap: each test's locks are new to the checkers
    TestShell& shell = *owner;
    // The factor is 1 from the start, so this changes nothing and must not interrupt the
    // processing.
    shell.SetOversamplingFactor(1);
    EXPECT_EQ(shell.initProcessingCalls, 0);
    shell.SetOversamplingFactor(2);
    EXPECT_EQ(shell.initProcessingCalls, 1);
    EXPECT_EQ(shell.oversamplingFactor, 2);
    EXPECT_TRUE(shell.settingsHeldAtInit);
    EXPECT_TRUE(shell.editorHeldAtInit);
    EXPECT_TRUE(shell.processingHeldAtInit);
    // The processing rate follows the factor at once: twice the host rate for factor 2.
    EXPECT_DOUBLE_EQ(shell.sampleRate, 2 * shell.hostSampleRate);
    // Out-of-range factors are kept within 1..32.
    shell.SetOversamplingFactor(0);
    EXPECT_EQ(shell.oversamplingFactor, 1);
    shell.SetOversamplingFactor(1000);
    // Here 1000 ends at the upper limit. Above, 0 became 1, which keeps every later division by
    // the factor valid.
    EXPECT_EQ(shell.oversamplingFactor, KAudioChannelProcessor::MaxFactor);
}

TEST(KAudioPluginSettings, SameOversamplingFactorTakesNoLock)
{
    auto owner = std::make_unique<TestShell>();  // heap: each test's locks are new to the checkers
    TestShell& shell = *owner;
    shell.settingsLock.lock();  // a state load, say
    auto done = std::async(std::launch::async, [&] { shell.SetOversamplingFactor(1); });
    // The outcome is noted and the lock released before the final wait. Were the call to block on
    // the settings lock, waiting first would hang the test instead of failing it. The factor
    // therefore has to be compared before any lock is taken.
    const bool finished = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    shell.settingsLock.unlock();
    done.wait();
    EXPECT_TRUE(finished);
    EXPECT_EQ(shell.initProcessingCalls, 0);
}

TEST(KAudioPluginSettings, OversamplingTakesSettingsBeforeEditorBeforeProcessing)
{
    auto owner = std::make_unique<TestShell>();  // heap: each test's locks are new to the checkers
    TestShell& shell = *owner;
    // Holding the middle one of the three locks stops the call halfway, which makes the order
    // visible. Every path that takes several of them has to keep this order, since two threads
    // that take them in opposite orders can block each other for good.
    shell.editorLock.lock();
    auto done = std::async(std::launch::async, [&] { shell.SetOversamplingFactor(4); });
    // While it waits for the editor lock it holds the settings lock, and not yet the
    // processing lock.
    EXPECT_TRUE(WaitUntil([&] { return IsHeld(shell.settingsLock); }));
    EXPECT_FALSE(IsHeld(shell.processingLock));
    EXPECT_EQ(shell.initProcessingCalls, 0);
    shell.editorLock.unlock();
    done.wait();
    EXPECT_EQ(shell.initProcessingCalls, 1);
    EXPECT_EQ(shell.oversamplingFactor, 4);
}

TEST(KAudioPluginSettings, LayoutAndModeTakeEditorBeforeProcessing)
{
    for (int variant = 0; variant < 2; ++variant)
    {
        SCOPED_TRACE(variant);
        auto owner = std::make_unique<TestShell>();  // heap: each test's locks are new to the checkers
        TestShell& shell = *owner;
        // The last lock in the order is held, so the call stops after it has taken the editor
        // lock. Neither of the two settings may take the settings lock, which the check below
        // confirms while the call is waiting.
        shell.processingLock.lock();
        auto done = std::async(std::launch::async, [&] {
            if (variant == 0)
                shell.SetChannelLayout(2, 2);
            else
                shell.SetChannelMode(KAudioPlugin::ModeMid);
        });
        EXPECT_TRUE(WaitUntil([&] { return IsHeld(shell.editorLock); }));
        EXPECT_FALSE(IsHeld(shell.settingsLock));
        shell.processingLock.unlock();
        done.wait();
        EXPECT_EQ(shell.initProcessingCalls, 1);
    }
}

TEST(KAudioPluginSettings, ChannelModeIsRequestedThenInitialised)
{
    auto owner = std::make_unique<TestShell>();  // heap: each test's locks are new to the checkers
    TestShell& shell = *owner;
    shell.SetChannelMode(KAudioPlugin::ModeSide);
    EXPECT_EQ(shell.channelModeRequested, KAudioPlugin::ModeSide);
    EXPECT_EQ(shell.initProcessingCalls, 1);
    // Modes outside 0 to 7 are ignored altogether: the earlier request stays and no initialisation
    // follows.
    shell.SetChannelMode(8);
    shell.SetChannelMode(-1);
    EXPECT_EQ(shell.channelModeRequested, KAudioPlugin::ModeSide);
    EXPECT_EQ(shell.initProcessingCalls, 1);
}

TEST(KAudioPluginSettings, AutomationProtectionChoosesTheInterpolationBlockSize)
{
    KAudioPlugin plugin;
    // The position is the choice: 0 gives blocks of 2048 and 4 gives blocks of 1.
    const int32_t sizes[] = {2048, 256, 32, 8, 1};
    for (int32_t choice = 0; choice < 5; ++choice)
    {
        plugin.SetAutomationProtection(choice);
        EXPECT_EQ(plugin.interpolationBlockSize, sizes[choice]);
    }
    // Both choices are outside the range and leave the last valid size, 1, in place. The static
    // function answers -1 for such a choice.
    plugin.SetAutomationProtection(5);
    plugin.SetAutomationProtection(-1);
    EXPECT_EQ(plugin.interpolationBlockSize, 1);
    EXPECT_EQ(KAudioPlugin::AutomationProtectionBlockSize(7), -1);
}

// ---------------------------------------------------------------- latency

TEST(KAudioPluginLatency, LatencyAddsTheResamplerAtTheHostRate)
{
    // The expected latency is the processing's own divided by the factor, plus that of the
    // resampler, both counted in samples at the host rate.
    struct Case
    {
        int factor;
        bool highQuality;
        double rate;
        int processing;
        int expected;
    };
    // With factor 8 the parts are 1024 / 8 = 128 and 6144 / 8 = 768. With factor 3 they are 10 /
    // 3, cut down to 3, and 1536 / 3 = 512. The resampler adds nothing when the factor is 1 or the
    // high quality is off, so those cases give 1024 and 1024 / 2 = 512.
    const Case cases[] = {
        {1, true, 48000.0, 1024, 1024},      {2, true, 48000.0, 1024, 512 + 768},  // 96 kHz: small filter, 1536 / 2
        {8, true, 48000.0, 1024, 128 + 768},                                       // 384 kHz: large filter, 6144 / 8
        {4, true, 44100.0, 0, 384},          {2, false, 48000.0, 1024, 512},      {3, true, 44100.0, 10, 3 + 512},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.factor);
        TestShell shell;
        shell.oversamplingFactor = k.factor;
        shell.highQualityResampling = k.highQuality;
        shell.hostSampleRate = k.rate;
        shell.processingLatency = k.processing;
        EXPECT_EQ(shell.GetLatency(), k.expected);
    }
}

TEST(KAudioPluginLatency, ReportedOnlyWhenItChanges)
{
    TestShell shell;
    FakeHostAdapter host;
    // The latency is 0, as is the value last reported, so neither this call nor the one after
    // attaching the host adapter reports anything.
    shell.UpdateReportedLatency();  // no adapter yet, and no change
    shell.hostAdapter = &host;
    shell.UpdateReportedLatency();
    EXPECT_EQ(host.latencyReports, 0);
    shell.processingLatency = 300;
    shell.UpdateReportedLatency();
    shell.UpdateReportedLatency();
    // The second call finds 300 already reported and stays quiet, so the host is told once for
    // each change. Going back to 0 is a change like any other.
    EXPECT_EQ(host.latencyReports, 1);
    EXPECT_EQ(shell.reportedLatency, 300);
    shell.processingLatency = 0;
    shell.UpdateReportedLatency();
    EXPECT_EQ(host.latencyReports, 2);
    // The host adapter is declared after the shell and so ends before it; its address must be gone
    // from the shell by then.
    shell.hostAdapter = nullptr;
}

TEST(KAudioPluginLatency, ChannelProcessorsAreMadeOnceAndUpdatedOnRequest)
{
    TestShell shell;
    // Valid channels run from 0 to MaxChannels - 1. Both neighbours of that range give null and
    // make nothing.
    EXPECT_EQ(shell.CreateChannelProcessor(-1, true), nullptr);
    EXPECT_EQ(shell.CreateChannelProcessor(KAudioPlugin::MaxChannels, true), nullptr);
    KAudioChannelProcessor* p = shell.CreateChannelProcessor(9, false);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetFactor(), 1);
    shell.oversamplingFactor = 4;
    shell.hostSampleRate = 48000.0;
    // The existing processor comes back each time, so pointers to it stay valid. With false it
    // keeps its old settings and still reports factor 1; with true it takes the plugin's current
    // factor and host rate.
    EXPECT_EQ(shell.CreateChannelProcessor(9, false), p);
    EXPECT_EQ(p->GetFactor(), 1);
    EXPECT_EQ(shell.CreateChannelProcessor(9, true), p);
    EXPECT_EQ(p->GetFactor(), 4);
    EXPECT_DOUBLE_EQ(p->GetHostSampleRate(), 48000.0);
    EXPECT_EQ(p->GetLatency(), shell.GetLatency());
    EXPECT_EQ(shell.GetChannelProcessor(9), p);
    // Reaches the processors that already exist, here the one for channel 9.
    shell.SetChannelProcessorsNormalResampling(false);
    EXPECT_FALSE(p->IsNormalResampling());
}

// ---------------------------------------------------------------- state

TEST(KAudioPluginState, StateRoundTripsThroughTheStoreContext)
{
    // Parameter 2 is left alone, so the comparison below covers an untouched one as well.
    TestShell first;
    first.SetParameter(0, 0.75, false);  // Gain
    first.SetParameter(1, 0.3, false);   // Steps
    first.SetParameter(3, 0.0, false);   // Active off
    KMemoryStream stream;
    first.SaveState(stream);
    ASSERT_GT(stream.Size(), 0);

    TestShell second;
    // Goes back to the start, as the writing has left the position at the end.
    stream.Seek(0, 0);
    EXPECT_TRUE(second.LoadState(stream));
    EXPECT_EQ(second.loads, 1);
    EXPECT_TRUE(second.settingsHeldDuringLoad) << "loading holds the settings lock";
    // Compared with what the first plugin reports, not with the numbers set above, since a
    // parameter with steps may not keep exactly 0.3.
    for (int32_t i = 0; i < TestEffect::Count; ++i)
        EXPECT_DOUBLE_EQ(second.GetParameter(i), first.GetParameter(i)) << i;
    EXPECT_FALSE(IsHeld(second.settingsLock));
}

TEST(KAudioPluginState, PlainXMLWithAnyRootNameLoads)
{
    auto owner = std::make_unique<TestShell>();
    TestShell& shell = *owner;
    // The root is named "anything" to show that its name is not checked. The attributes hold real
    // values rather than the 0 to 1 of the host, so gain is stored as 12 and read back as 12.
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><anything parametergain=\"12\" parameteractive=\"0\"/>";
    KMemoryStream stream;
    stream.Write(text.data(), static_cast<int32_t>(text.size()));
    stream.Seek(0, 0);
    ASSERT_TRUE(shell.LoadState(stream));
    EXPECT_EQ(shell.loads, 1);
    EXPECT_DOUBLE_EQ(shell.effect.descriptors[0].floatValue.current, 12.0);
    EXPECT_EQ(shell.effect.descriptors[3].boolValue.current, 0);
}

TEST(KAudioPluginState, UnreadableStateIsRefusedAndChangesNothing)
{
    ReportCollector reports;
    // The third text breaks off after a readable gain value. It must be refused as a whole,
    // without the 3 ever being applied.
    const std::string inputs[] = {"", "no xml here", "<settings parametergain=\"3\"",
                                  std::string("\x78\x9c\x01\x02", 4)};
    for (const std::string& bytes : inputs)
    {
        SCOPED_TRACE(bytes);
        TestShell shell;
        // A value set beforehand makes a partly applied state visible, as it would no longer be
        // 0.25.
        shell.SetParameter(0, 0.25, true);
        KMemoryStream stream;
        if (!bytes.empty())
            stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
        stream.Seek(0, 0);
        EXPECT_FALSE(shell.LoadState(stream));
        EXPECT_EQ(shell.loads, 0);
        EXPECT_DOUBLE_EQ(shell.GetParameter(0), 0.25);
    }
    EXPECT_TRUE(ReportCollector::Texts().empty());
}

TEST(KAudioPluginState, BlockedWhileAnotherThreadLoads)
{
    // A load holds the settings lock for its whole length: another thread that only
    // tries the lock (as the block processing does) is turned away meanwhile.
    TestShell shell;
    // The two promises fix the order without any waiting times: the first tells that the loader
    // holds the lock, the second lets it go on. The attempt below falls between them.
    std::promise<void> entered;
    std::promise<void> release;
    auto loader = std::async(std::launch::async, [&] {
        KXMLItem settings(KString("settings"));
        // The lock is given back when the loader function returns, after the load has finished.
        KScopedLock hold(shell.settingsLock);
        entered.set_value();
        release.get_future().wait();
        shell.LoadStateFrom(settings);
    });
    entered.get_future().wait();
    // Lock(0) does not wait. It answers 1 when another thread holds the lock and 0 when it has
    // taken it.
    EXPECT_EQ(shell.settingsLock.Lock(0), 1);
    release.set_value();
    loader.wait();
    EXPECT_EQ(shell.loads, 1);
    // This call succeeds and takes the lock, so it needs the Unlock below.
    EXPECT_EQ(shell.settingsLock.Lock(0), 0);
    shell.settingsLock.Unlock();
}

// ---------------------------------------------------------------- channel names

TEST(KAudioPluginChannels, ChannelNamesForStereoAndSurround)
{
    // Copies the list into plain strings, so that count, order and texts are compared in one step.
    auto names = [](const KList<KString>& list) {
        std::vector<std::string> out;
        for (const KString& n : list)
            out.push_back(U8(n));
        return out;
    };
    KAudioPlugin plugin;
    // The number counts input groups. The first is the main input and the rest are sidechains,
    // while there is a single output group however many inputs there are.
    plugin.MakeChannelNames(1, false);
    EXPECT_EQ(names(plugin.inputChannelNames), (std::vector<std::string>{"In L", "In R"}));
    EXPECT_EQ(names(plugin.outputChannelNames), (std::vector<std::string>{"Out L", "Out R"}));
    EXPECT_EQ(plugin.channelsPerGroup, 2);

    plugin.MakeChannelNames(2, false);
    EXPECT_EQ(names(plugin.inputChannelNames),
              (std::vector<std::string>{"In L", "In R", "Sidechain L", "Sidechain R"}));
    plugin.MakeChannelNames(3, false);
    // The sidechains are numbered only when there is more than one, and from 1. In stereo the
    // number follows the channel letter.
    EXPECT_EQ(
        names(plugin.inputChannelNames),
        (std::vector<std::string>{"In L", "In R", "Sidechain L 1", "Sidechain R 1", "Sidechain L 2", "Sidechain R 2"}));
    EXPECT_EQ(plugin.GetInputGroupCount(), 3);

    plugin.MakeChannelNames(2, true);
    // Surround groups have eight channels, counted from 0. Two groups give 2 * 8 = 16 input names,
    // and index 8 is the first of the sidechain.
    EXPECT_EQ(plugin.channelsPerGroup, 8);
    ASSERT_EQ(plugin.inputChannelNames.Count(), 16);
    EXPECT_EQ(U8(plugin.inputChannelNames[0]), "In 0");
    EXPECT_EQ(U8(plugin.inputChannelNames[7]), "In 7");
    EXPECT_EQ(U8(plugin.inputChannelNames[8]), "Sidechain 0");
    EXPECT_EQ(U8(plugin.inputChannelNames[15]), "Sidechain 7");
    ASSERT_EQ(plugin.outputChannelNames.Count(), 8);
    EXPECT_EQ(U8(plugin.outputChannelNames[7]), "Out 7");
    plugin.MakeChannelNames(3, true);
    ASSERT_EQ(plugin.inputChannelNames.Count(), 24);
    // With several sidechains the group number comes before the channel number, the other way
    // round than in stereo. Index 23 is group 2, channel 7, as 2 * 8 + 7 = 23.
    EXPECT_EQ(U8(plugin.inputChannelNames[8]), "Sidechain 1 0");
    EXPECT_EQ(U8(plugin.inputChannelNames[23]), "Sidechain 2 7");
    EXPECT_EQ(plugin.GetInputGroupCount(), 3);

    // Never more groups than the 128 channel slots hold.
    plugin.MakeChannelNames(1000, true);
    // 128 slots hold 16 groups of eight, so a request for 1000 groups ends there.
    EXPECT_EQ(plugin.inputChannelNames.Count(), KAudioPlugin::MaxChannels);
    plugin.MakeChannelNames(1000, false);
    // The limit stays at 16 groups in stereo too, which gives 16 * 2 = 32 names and not 128. The
    // same number of groups therefore fits when the plugin changes to surround.
    EXPECT_EQ(plugin.inputChannelNames.Count(), 32);
}
