// The product's state as hosts keep it, through either interface: the "settings" document with every
// part it carries, restoring it in a new instance, its plain form, the older three-band form, and
// damaged states, which must leave an instance with the settings it had.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "integration/KProductSupport.h"
#include "testhost/KTestHostCommand.h"

namespace
{

using namespace KProduct;

// Opens real plug-in instances through a PluginHost, takes the bytes saveState returns, decodes
// them into an XmlNode tree, and checks or edits that tree. Edited trees travel back through
// XmlText and then CompressedState or PlainState into loadState, and the outcome is read from
// parameter values, display texts, the next save or rendered audio. The tests share no instance:
// each opens its own through Open(kind()), so a setting changed in one cannot reach another. Exact
// comparisons are made between instances that have both loaded a document, because loading rounds
// the values to what the text holds.
class ProductState : public BothInterfaces
{
};

// The cast to unsigned char matters: tolower is undefined for negative values, which a plain char
// can hold for bytes above 127. The result is used only for comparing attribute names without
// regard to case.
std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Names come back in document order with duplicates kept, so an index in this list stands for a
// position in the document and can be used for order checks.
std::vector<std::string> ChildNames(const XmlNode& node)
{
    std::vector<std::string> names;
    for (const XmlNode& c : node.children)
        names.push_back(c.name);
    return names;
}

// Settings away from the defaults in every part a host can reach: globals, every band field.
void MoveEverything(PluginHost& host, uint32_t seed)
{
    // A fixed seed gives the same sequence in one run, so two instances moved with the same seed
    // receive identical values. The damaged-state test relies on this for its twin.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (uint32_t id = 0; id < kBandParameterEnd; ++id)
        host.setParameter(id, unit(random));
}

// How closely a parameter comes back from the document: the Q is kept with six decimals, the
// doubles with twelve digits; switches and types exactly.
double Tolerance(PluginKind kind, uint32_t id)
{
    if (id >= kBandParameterEnd)  // the shell's own, left at their defaults here
        return 1e-6;
    // Ids 0 to 2 are the globals. VST 2.4 passes values as 32-bit floats with about seven
    // significant digits, so twelve digits of text lead back to the same float; a VST3 value is a
    // double and may lose its last digits.
    if (id < 3)
        return kind == PluginKind::Vst2 ? 0.0 : 1e-9;
    // After the three globals the bands follow in groups of seven, so the remainder is the field
    // whatever the band. Id 13 gives (13 - 3) % 7 = 3, the Q of the second band.
    switch ((id - 3) % kFieldsPerBand)
    {
    case FieldEnable:
    case FieldType: return 0.0;
    // Six decimals round Q by up to 0.0000005, far coarser than twelve digits, so this field needs
    // the widest margin of the band fields.
    case FieldQ: return 2e-6;
    default: return kind == PluginKind::Vst2 ? 1e-7 : 1e-9;
    }
}

// ---------------------------------------------------------------- the document

TEST_P(ProductState, SettingsDocumentCarriesTheWholeState)
{
    auto host = Open(kind());
    // The first argument counts bands from 0, so this is the third point of the graph checked
    // further down.
    SetPeak(*host, 2, 1000.0, 6.0, 2.0);
    host->setParameter(kGain, OutputGainValue(-3.0));
    const std::vector<uint8_t> state = host->saveState();
    // Stops the test here if the state is too short, since the next check indexes into it.
    ASSERT_GT(state.size(), 2u);
    EXPECT_EQ(state[0], 0x78) << "a zlib stream";
    const std::string text = StateText(state);
    // Searching backwards from position 0 can only match at the very start, so this is a "starts
    // with" test.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << text.substr(0, 80);
    const XmlNode root = XmlReader(text).document();
    EXPECT_EQ(root.name, "settings");

    // Product, shell and effect attributes, held sorted by name whatever order they were written in.
    struct Attribute
    {
        const char* name;
        const char* value;
    };
    // The gain is stored in decibels, not as the 0 to 1 value the host set: OutputGainValue(-3.0)
    // went in and "-3" is written.
    const Attribute expected[] = {
        {"AGC", "0"},
        {"ChannelMode", "Left + Right"},
        {"CurrentPresetIndex", "0"},
        {"halfgain", "0"},
        {"hqupsampling", "1"},
        {"MaxLFOBlockSize", "32"},
        {"parameterdepth", "1"},
        {"parametergain", "-3"},
        {"parametermodeEnum", "Linear-phase"},
        {"parameterSoftSaturation", "0"},
        {"PresetIndex", "0"},
        {"upsampling", "1"},
        {"Version", "461312"},
    };
    for (const Attribute& a : expected)
        EXPECT_EQ(root.value(a.name), a.value) << a.name;
    // Lower case is needed because a plain byte comparison would put "Version" before "halfgain".
    // The strict less-than also rules out two names that differ only in case.
    for (size_t i = 1; i < root.attributes.size(); ++i)
        EXPECT_LT(Lower(root.attributes[i - 1].first), Lower(root.attributes[i].first));
    // Switches at their defaults are not written.
    for (const char* absent : {"Bypass", "ControllersEnabled", "NoteControllersEnabled", "SurroundChannelsEnable",
                               "parametermode", "AutoListenEnabled"})
        EXPECT_EQ(root.attribute(absent), nullptr) << absent;

    // The seven other settings slots, then the shell's and the effect's children.
    const std::vector<std::string> names = ChildNames(root);
    // Seven characters means "Preset" plus one digit, which is what a slot is called. Slot 0 is
    // current here (PresetIndex is 0), and the current slot is not written as a child, so the list
    // starts at Preset1.
    std::vector<std::string> slots;
    for (const std::string& n : names)
        if (n.rfind("Preset", 0) == 0 && n.size() == 7)
            slots.push_back(n);
    EXPECT_EQ(slots,
              (std::vector<std::string>{"Preset1", "Preset2", "Preset3", "Preset4", "Preset5", "Preset6", "Preset7"}));
    // A name that is not found yields names.size(), which would count as last. The order checks
    // therefore mean something only together with the presence checks on the slots and children.
    auto position = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    for (const char* child :
         {"PreviousNextPresetController", "Graph", "Areas", "Analyzer", "MultiParameters", "ActivePreset"})
        EXPECT_EQ(root.count(child), 1u) << child;
    EXPECT_LT(position("Preset7"), position("PreviousNextPresetController"));
    EXPECT_LT(position("PreviousNextPresetController"), position("Graph"));
    EXPECT_LT(position("Graph"), position("Areas"));
    EXPECT_LT(position("Areas"), position("Analyzer"));
    EXPECT_LT(position("Analyzer"), position("MultiParameters"));
    EXPECT_LT(position("MultiParameters"), position("ActivePreset"));
    EXPECT_TRUE(root.child("PreviousNextPresetController")->attributes.empty());  // all at their defaults

    // The bands: band 3 is the Peak set above, band 5 the default one, the others off.
    const XmlNode* graph = root.child("Graph");
    // These two are assertions that end the test, because the lines below dereference the graph
    // and index its children up to 7.
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->count("point"), 8u);
    // Children are in band order, and x is the base-10 logarithm of the frequency, so 1000 Hz is
    // stored as 3; y is the gain in decibels.
    const XmlNode& peak = graph->children[2];
    EXPECT_EQ(peak.value("type"), "Peak");
    EXPECT_EQ(peak.value("q"), "2.000000");
    // A VST 2.4 host hands the frequency over as a float.
    EXPECT_NEAR(std::stod(peak.value("x")), 3.0, kind() == PluginKind::Vst2 ? 1e-7 : 1e-9);
    EXPECT_NEAR(std::stod(peak.value("y")), 6.0, 1e-9);
    EXPECT_EQ(peak.attribute("enabled"), nullptr) << "on is the default of a point";
    EXPECT_EQ(graph->children[4].attribute("enabled"), nullptr);
    // The attribute appears only for a band that is off; its absence means on.
    EXPECT_EQ(graph->children[0].value("enabled"), "0");
    EXPECT_EQ(graph->children[0].value("type"), "LowShelf");
    EXPECT_EQ(graph->children[7].value("type"), "HighShelf");
    // Comparing lengths works because the Q values here have one digit before the point, as in
    // "2.000000" and "0.707107". A Q of 10 would be written one character longer and would need
    // another check.
    for (const XmlNode& point : graph->children)
        EXPECT_EQ(point.value("q").size(), std::string("0.707107").size()) << "six decimals: " << point.value("q");

    // The analyser view.
    const XmlNode* analyzer = root.child("Analyzer");
    ASSERT_NE(analyzer, nullptr);
    for (const char* key : {"Enabled", "Pre", "EnableWhenHidden", "WindowType"})
        EXPECT_NE(analyzer->attribute(key), nullptr) << key;

    // A slot holds the effect's and the shell's settings only, as they were at the start.
    const XmlNode* slot = root.child("Preset3");
    ASSERT_NE(slot, nullptr);
    // The live gain was set to -3 above, so 0 here shows that a change to the live settings does
    // not leak into a stored slot.
    EXPECT_EQ(slot->value("parametergain"), "0");
    EXPECT_EQ(slot->value("halfgain"), "0");
    EXPECT_EQ(slot->value("parametermodeEnum"), "Linear-phase");
    for (const char* productOnly :
         {"Version", "upsampling", "hqupsampling", "AGC", "PresetIndex", "ChannelMode", "MaxLFOBlockSize"})
        EXPECT_EQ(slot->attribute(productOnly), nullptr) << productOnly;
    for (const char* child : {"Graph", "Areas", "Analyzer", "MultiParameters", "ActivePreset"})
        EXPECT_EQ(slot->count(child), 1u) << child;
    // Slots do not nest: one slot holds no other slots.
    EXPECT_EQ(slot->count("Preset1"), 0u);
    ASSERT_NE(slot->child("Graph"), nullptr);
    ASSERT_EQ(slot->child("Graph")->count("point"), 8u);
    // The live third band was switched on by SetPeak, while the slot still has it off.
    EXPECT_EQ(slot->child("Graph")->children[2].value("enabled"), "0");
}

// The MIDI assignments and the multiparameters: an element each, holding only the records in use.
TEST_P(ProductState, SettingsDocumentCarriesMidiControllersAndMultiParameters)
{
    auto host = Open(kind());
    XmlNode root = StateDocument(host->saveState());
    for (const char* name : {"Controllers", "NoteControllers", "MultiParameters"})
    {
        // Ends the test unless the element is there once, since the next line dereferences what
        // child() finds.
        ASSERT_EQ(root.count(name), 1u) << name;
        EXPECT_TRUE(root.child(name)->children.empty()) << name << ": nothing is in use at the start";
    }
    const std::vector<std::string> names = ChildNames(root);
    auto position = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    EXPECT_LT(position("Analyzer"), position("Controllers"));
    EXPECT_LT(position("Controllers"), position("NoteControllers"));
    EXPECT_LT(position("NoteControllers"), position("MultiParameters"));

    // Records in use come back from a document, and go out again.
    for (XmlNode& c : root.children)
    {
        // The records are appended to the child's own list, not to root.children, so the loop's
        // iterators stay valid. The number in an element name identifies the record: "Controller3"
        // must come back under that name even though it is the only one present.
        if (c.name == "Controllers")
            c.children.push_back(XmlNode{"Controller3",
                                         {{"Enabled", "1"},
                                          {"ParameterName", "Gain"},
                                          {"Controller", "7"},
                                          {"Channel", "2"},
                                          {"FullRange", "2"}},
                                         {}});
        else if (c.name == "NoteControllers")
            c.children.push_back(
                XmlNode{"NoteController5", {{"Enabled", "1"}, {"ParameterName", "Gain"}, {"Mode", "Linear"}}, {}});
        else if (c.name == "MultiParameters")
            c.children.push_back(XmlNode{
                "MultiParameter1",
                {{"Name", "Tone"}, {"Enabled", "1"}, {"Mode", "Normal"}, {"ValueMode", "Percents"}, {"Value", "0.25"}},
                {XmlNode{"Parameter", {{"ParameterName", "Gain"}, {"FullRange", "0"}}, {}}}});
    }
    ASSERT_TRUE(host->loadState(CompressedState(XmlText(root))));
    const XmlNode again = StateDocument(host->saveState());
    // The conditional turns a missing parent element into a null pointer, so the assertion below
    // reports it instead of the test crashing.
    const XmlNode* controller = again.child("Controllers") ? again.child("Controllers")->child("Controller3") : nullptr;
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->value("Enabled"), "1");
    EXPECT_EQ(controller->value("Controller"), "7");
    EXPECT_EQ(controller->value("Channel"), "2");
    // Exactly one child shows that the unused records are still left out of the document.
    EXPECT_EQ(again.child("Controllers")->children.size(), 1u);
    const XmlNode* note =
        again.child("NoteControllers") ? again.child("NoteControllers")->child("NoteController5") : nullptr;
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->value("Mode"), "Linear");
    const XmlNode* multi =
        again.child("MultiParameters") ? again.child("MultiParameters")->child("MultiParameter1") : nullptr;
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->value("Name"), "Tone");
    EXPECT_EQ(multi->value("Value"), "0.25");
    EXPECT_EQ(again.child("MultiParameters")->children.size(), 1u);
}

TEST_P(ProductState, BypassIsPartOfTheDocument)
{
    // Only the host parameter is missing in VST 2.4; the "Bypass" attribute itself is tested for
    // both interfaces among the shell switches.
    if (kind() == PluginKind::Vst2)
        GTEST_SKIP() << "VST 2.4 offers no bypass to the host";
    auto host = Open(kind());
    // 32767 is the id under which the VST3 interface offers the bypass. It lies outside the range
    // MoveEverything covers, so that helper never touches it.
    host->setParameter(32767, 1.0);
    const XmlNode root = StateDocument(host->saveState());
    EXPECT_EQ(root.value("Bypass"), "1");
    auto other = Open(kind());
    ASSERT_TRUE(other->loadState(host->saveState()));
    EXPECT_EQ(other->getParameter(32767), 1.0);
}

// ---------------------------------------------------------------- restoring

TEST_P(ProductState, NewInstanceRestoresEveryParameter)
{
    for (uint32_t seed : {1u, 2u, 3u})
    {
        SCOPED_TRACE(seed);
        auto host = Open(kind());
        MoveEverything(*host, seed);
        // The mode is not a host parameter, so MoveEverything cannot reach it. Seeds 1, 2 and 3
        // give modes 1, 2 and 0, so three different modes are tried.
        ASSERT_TRUE(SetMode(*host, static_cast<int>(seed % 3)));
        const std::vector<uint8_t> saved = host->saveState();

        auto other = Open(kind());
        ASSERT_TRUE(other->loadState(saved));
        // Both lists are compared index by index, which is why their sizes must be equal first.
        const auto a = OwnParameters(*host);
        const auto b = OwnParameters(*other);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
        {
            if (a[i].name.rfind("Preset trigger", 0) == 0)
                continue;  // momentary, not a setting
            EXPECT_NEAR(b[i].value, a[i].value, Tolerance(kind(), a[i].id)) << a[i].name;
            EXPECT_EQ(b[i].display, a[i].display) << a[i].name;
        }
        EXPECT_EQ(StateDocument(other->saveState()).value("parametermodeEnum"), kModeNames[seed % 3]);
        // Saved again, the document is the same, byte for byte.
        EXPECT_EQ(other->saveState(), saved);

        // And both sound the same.
        const auto input = KBadInput::Signal(kLatency + 4096, seed);
        // The input is 4096 samples longer than kLatency, so the output holds processed signal
        // after the delay and not just the leading silence.
        host->prepare(44100.0, 1024);
        other->prepare(44100.0, 1024);
        const auto x = KBadInput::Render(*host, input, {1024});
        const auto y = KBadInput::Render(*other, input, {1024});
        EXPECT_TRUE(KBadInput::AllFinite(x));
        // A small difference is allowed because host still has the values as they were set, while
        // other has them as rounded in the document.
        EXPECT_LE(KBadInput::LargestDifference(x, y), 1e-4);
    }
}

TEST_P(ProductState, PlainDocumentIsReadLikeTheCompressedOne)
{
    auto host = Open(kind());
    MoveEverything(*host, 9);
    const std::vector<uint8_t> saved = host->saveState();
    const std::string text = StateText(saved);

    // Two fresh instances are compared with each other and not with host: both read the same text,
    // so their values must match exactly, without the rounding margin that host would need.
    auto compressed = Open(kind());
    auto plain = Open(kind());
    ASSERT_TRUE(compressed->loadState(saved));
    ASSERT_TRUE(plain->loadState(PlainState(text)));
    const auto a = OwnParameters(*compressed);
    const auto b = OwnParameters(*plain);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i].value, b[i].value) << a[i].name;
    // An instance that read plain text still saves the compressed form, with the same bytes as the
    // original save.
    EXPECT_EQ(plain->saveState(), saved);
}

// The current slot comes from the document; the slots it carries replace the instance's.
TEST_P(ProductState, SlotsTravelWithTheDocument)
{
    auto host = Open(kind());
    XmlNode root = StateDocument(host->saveState());
    // This makes slot 2 the current one, although the document was saved with slot 0 current and
    // therefore carries a Preset2 child and no Preset0.
    root.set("PresetIndex", "2");
    for (XmlNode& c : root.children)
        if (c.name == "Preset5")
            c.set("parametergain", "7.5");
    // A separate instance is used so that the edited slot can have come only from the document.
    auto other = Open(kind());
    ASSERT_TRUE(other->loadState(CompressedState(XmlText(root))));
    const XmlNode again = StateDocument(other->saveState());
    EXPECT_EQ(again.value("PresetIndex"), "2");
    EXPECT_EQ(again.count("Preset2"), 0u) << "the current slot is the live state";
    // Slot 0 is no longer current, so it is now written as a child like the other stored slots.
    EXPECT_EQ(again.count("Preset0"), 1u);
    ASSERT_NE(again.child("Preset5"), nullptr);
    EXPECT_EQ(again.child("Preset5")->value("parametergain"), "7.5");
    // The neighbouring slot keeps its gain, so the edit reached slot 5 alone.
    EXPECT_EQ(again.child("Preset4")->value("parametergain"), "0");
    // An index beyond the eight slots keeps the current one.
    root.set("PresetIndex", "12");
    // An index out of range does not make the load fail; the index is ignored and the rest of the
    // document is accepted.
    ASSERT_TRUE(other->loadState(CompressedState(XmlText(root))));
    EXPECT_EQ(StateDocument(other->saveState()).value("PresetIndex"), "2");
}

// The shell's own switches as a document sets them, and as the instance writes them back.
TEST_P(ProductState, ShellSwitchesComeFromTheDocument)
{
    struct Case
    {
        std::vector<std::pair<const char*, const char*>> set;      // attributes given (empty value: removed)
        std::vector<std::pair<const char*, const char*>> written;  // what the next save holds ("": absent)
    };
    // A known channel mode is matched without regard to case and written back in its own spelling,
    // so "mono" becomes "Mono". An unknown or unsupported mode falls back to "Left + Right", and
    // the load still succeeds.
    const Case cases[] = {
        {{{"ChannelMode", "mono"}}, {{"ChannelMode", "Mono"}}},
        {{{"ChannelMode", "Mono + Stereo"}}, {{"ChannelMode", "Mono + Stereo"}}},
        {{{"ChannelMode", "Quadro"}}, {{"ChannelMode", "Left + Right"}}},
        // Surround needs more than two channels per bus.
        {{{"ChannelMode", "Surround"}, {"SurroundChannelsEnable", "101"}},
         {{"ChannelMode", "Left + Right"}, {"SurroundChannelsEnable", ""}}},
        {{{"ChannelMode", "Mono"}, {"EnableSurroundProcessing", "1"}}, {{"ChannelMode", "Left + Right"}}},
        {{{"Version", ""}}, {{"Version", "328448"}}},
        {{{"MaxLFOBlockSize", ""}}, {{"MaxLFOBlockSize", ""}}},  // 256, the default when missing
        {{{"MaxLFOBlockSize", "64"}}, {{"MaxLFOBlockSize", "64"}}},
        {{{"ControllersEnabled", "1"}, {"NoteControllersEnabled", "1"}},
         {{"ControllersEnabled", "1"}, {"NoteControllersEnabled", "1"}}},
        {{{"hqupsampling", ""}}, {{"hqupsampling", "1"}}},
        {{{"hqupsampling", "0"}}, {{"hqupsampling", "0"}}},
        {{{"AGC", "1"}}, {{"AGC", "1"}}},
        {{{"upsampling", "2"}}, {{"upsampling", "2"}}},
        {{{"Bypass", "1"}}, {{"Bypass", "1"}}},
    };
    for (const Case& c : cases)
    {
        // Every case needs at least one entry in set, because the first one labels the trace.
        SCOPED_TRACE(std::string(c.set[0].first) + "=" + c.set[0].second);
        // A new instance per case keeps a switch set by one case from showing up in the next.
        // Starting from its own saved document means that only the listed attributes differ from
        // the defaults.
        auto host = Open(kind());
        XmlNode root = StateDocument(host->saveState());
        for (const auto& [key, value] : c.set)
        {
            if (*value == 0)
                root.remove(key);
            else
                root.set(key, value);
        }
        ASSERT_TRUE(host->loadState(CompressedState(XmlText(root))));
        const XmlNode again = StateDocument(host->saveState());
        for (const auto& [key, value] : c.written)
        {
            if (*value == 0)
                EXPECT_EQ(again.attribute(key), nullptr) << key;
            else
                EXPECT_EQ(again.value(key), value) << key;
        }
        // The effect's settings are untouched by the shell's switches.
        EXPECT_EQ(again.value("parametermodeEnum"), "Linear-phase");
        EXPECT_EQ(Describe(*host, BandParameter(4, FieldEnable)).display, "On");
    }
}

TEST_P(ProductState, TestHostRoundTripPasses)
{
    auto host = Open(kind());
    std::vector<std::string> args = {kind() == PluginKind::Vst2 ? "--vst2" : "--vst3", kPlugin};
    // The preset triggers are momentary and not settings, so the round trip must be told not to
    // expect them back.
    for (uint32_t id : TriggerParameters(kind(), *host))
    {
        args.push_back("--not-in-state");
        args.push_back(std::to_string(id));
    }
    // The ids follow the band layout: 17 is 3 + 2 * 7, the switch of the third band, and 20 is
    // three fields further, its Q. Both leave their defaults, so the round trip has something to
    // restore.
    args.insert(args.end(), {"--set", "20=0.3", "--set", "17=1", "roundtrip-state"});
    std::ostringstream out, err;
    EXPECT_EQ(KTestHost::RunTestHost(args, out, err), KTestHost::kExitOk) << err.str();
    EXPECT_EQ(out.str(), "state round trip ok\n");
}

// ---------------------------------------------------------------- the older three-band form

struct LegacyBand
{
    // Counted from 0, unlike the band numbers in the test's name; the other members are display
    // texts, compared character by character.
    int band;
    const char* frequency;
    const char* gain;
    const char* q;
    const char* type;
};

TEST_P(ProductState, OlderThreeBandDocumentSetsBandsOneFiveAndEight)
{
    struct Case
    {
        const char* document;
        std::vector<LegacyBand> bands;  // bands 1, 5 and 8 as they are shown afterwards
    };
    // Frequencies are base-10 logarithms: 3.9 gives 7943 Hz and 2.5 gives 316 Hz. In the first
    // case the gain 3 is shown as +6.00 dB because "halfgain" is missing; in the second,
    // "halfgain" is 0 and -3 stays -3.00 dB. The shelf keys choose between a shelf and a Peak for
    // the outer bands, while the middle band is a Peak in all three cases.
    const Case cases[] = {
        // Without "halfgain" the older gains are doubled.
        {"<settings parameterlowshelf=\"1\" parameterlowfreq=\"2\" parameterlowgain=\"3\" parameterlowq=\"5\" "
         "parameterhighshelf=\"0\" parameterhighfreq=\"3.9\" parameterhighgain=\"-4\" parameterhighq=\"3\" "
         "parametermidfreq=\"3\" parametermiddlegain=\"2.5\" parametermiddleq=\"2\"/>",
         {{0, "100 Hz", "+6.00 dB", "5.000000", "Low-shelf"},
          {4, "1000 Hz", "+5.00 dB", "2.000000", "Peak"},
          {7, "7943 Hz", "-8.00 dB", "3.000000", "Peak"}}},
        {"<settings halfgain=\"0\" parameterlowshelf=\"0\" parameterlowfreq=\"2.5\" parameterlowgain=\"-3\" "
         "parameterlowq=\"1\" parameterhighshelf=\"1\" parameterhighfreq=\"4\" parameterhighgain=\"4\" "
         "parameterhighq=\"0.5\" parametermidfreq=\"3.3\" parametermiddlegain=\"-1\" parametermiddleq=\"7\"/>",
         {{0, "316 Hz", "-3.00 dB", "1.000000", "Peak"},
          {4, "1995 Hz", "-1.00 dB", "7.000000", "Peak"},
          {7, "10.0 kHz", "+4.00 dB", "0.500000", "High-shelf"}}},
        // Only the key that marks the form: the others take their defaults, the frequencies 1 kHz.
        {"<settings halfgain=\"0\" parameterhighfreq=\"3.5\"/>",
         {{0, "1000 Hz", "0.00 dB", "1.000000", "Peak"},
          {4, "1000 Hz", "0.00 dB", "1.000000", "Peak"},
          {7, "3162 Hz", "0.00 dB", "1.000000", "Peak"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.document);
        // The older form must be accepted both as plain text and inside a compressed stream, with
        // the same result.
        for (bool compressed : {false, true})
        {
            auto host = Open(kind());
            SetPeak(*host, 2, 500.0, 3.0, 1.0);  // a band the document does not name is switched off
            const std::string text = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + c.document;
            ASSERT_TRUE(host->loadState(compressed ? CompressedState(text) : PlainState(text)));
            for (int b = 0; b < kBands; ++b)
            {
                SCOPED_TRACE("band " + std::to_string(b + 1));
                const auto found =
                    std::find_if(c.bands.begin(), c.bands.end(), [&](const LegacyBand& l) { return l.band == b; });
                EXPECT_EQ(Describe(*host, BandParameter(b, FieldEnable)).display,
                          found != c.bands.end() ? "On" : "Off");
                // For a band the document does not name, only the switch is specified; its other
                // fields are not checked.
                if (found == c.bands.end())
                    continue;
                EXPECT_EQ(Describe(*host, BandParameter(b, FieldFrequency)).display, found->frequency);
                EXPECT_EQ(Describe(*host, BandParameter(b, FieldGain)).display, found->gain);
                EXPECT_EQ(Describe(*host, BandParameter(b, FieldQ)).display, found->q);
                EXPECT_EQ(Describe(*host, BandParameter(b, FieldType)).display, found->type);
            }
            // Written back in today's form, with "halfgain" 0, and read again alike.
            const std::vector<uint8_t> now = host->saveState();
            const XmlNode root = StateDocument(now);
            // The doubling has been applied once by now. Writing "halfgain" as 0 is what keeps the
            // next load from doubling the gains again.
            EXPECT_EQ(root.value("halfgain"), "0");
            EXPECT_EQ(root.attribute("parameterhighfreq"), nullptr);
            auto other = Open(kind());
            ASSERT_TRUE(other->loadState(now));
            // Starts at 3 to leave out the globals and compares display texts, so differences
            // below the shown digits do not count.
            for (uint32_t id = 3; id < kBandParameterEnd; ++id)
                EXPECT_EQ(Describe(*other, id).display, Describe(*host, id).display) << id;
        }
    }
}

// ---------------------------------------------------------------- damaged states

TEST_P(ProductState, CorruptOrTruncatedStateKeepsThePreviousSettings)
{
    auto host = Open(kind());
    auto twin = Open(kind());
    std::vector<uint8_t> good;
    for (PluginHost* h : {host.get(), twin.get()})
    {
        // Both instances get the same seed, so good, which the second pass overwrites, stands for
        // either of them. The later check of host's save against good depends on that.
        MoveEverything(*h, 5);
        good = h->saveState();
        ASSERT_TRUE(h->loadState(good));  // from here on both hold what the document gives back
    }
    // Taken after the reload, so it holds the document's rounded values and can be compared
    // exactly.
    const auto before = OwnParameters(*host);
    const std::string text = StateText(good);

    std::vector<std::pair<std::string, std::vector<uint8_t>>> damaged;
    damaged.emplace_back("compressed, cut in half", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2));
    // A zlib stream ends with a four-byte Adler-32 checksum. Without it all the data can still be
    // inflated, so the load has to notice that the stream never finished.
    damaged.emplace_back("compressed, last bytes missing", std::vector<uint8_t>(good.begin(), good.end() - 4));
    damaged.emplace_back("plain, cut inside an element", PlainState(text.substr(0, text.size() * 2 / 3)));
    // Only the closing tag is missing: every setting is present and readable, yet the document
    // must be refused as a whole.
    damaged.emplace_back("plain, cut before the end tag", PlainState(text.substr(0, text.rfind("</settings>"))));
    damaged.emplace_back("plain, cut after a whole slot",
                         PlainState(text.substr(0, text.find("</Preset3>") + std::string("</Preset3>").size())));
    // Here the compressed stream is intact and the text inside is cut, so the refusal has to come
    // from reading the XML and not from inflating.
    damaged.emplace_back("compressed, cut after a whole slot",
                         CompressedState(text.substr(0, text.find("</Preset3>") + std::string("</Preset3>").size())));
    // The first document is complete and valid; a reader that stopped at its end tag would accept
    // this state. The extra gain of 5 must not be taken over either.
    damaged.emplace_back("plain, something behind the document", PlainState(text + "<settings parametergain=\"5\"/>"));
    damaged.emplace_back("compressed, cut plain text", CompressedState(text.substr(0, text.size() / 3)));
    std::vector<uint8_t> flipped = good;
    // Starting at byte 10 leaves the two-byte zlib header alone, so the damage lies further into
    // the stream. The XOR with 0x21 flips two bits in every seventh byte.
    for (size_t i = 10; i < flipped.size(); i += 7)
        flipped[i] ^= 0x21;
    damaged.emplace_back("compressed, bits flipped", flipped);
    // The two bytes form a valid header by zlib's rule, since 0x78DA is 30938, a multiple of 31.
    // The failure must therefore come from the missing data.
    damaged.emplace_back("zlib header and nothing", std::vector<uint8_t>{0x78, 0xDA});
    damaged.emplace_back("not a document", PlainState("settings, but not as XML"));
    damaged.emplace_back("two roots", PlainState("<settings parametergain=\"5\"/><settings/>"));
    damaged.emplace_back("unclosed attribute", PlainState("<settings parametergain=\"5/>"));

    const auto input = KBadInput::Signal(kLatency + 2048, 4);
    for (const auto& [what, bytes] : damaged)
    {
        SCOPED_TRACE(what);
        // The same host takes all the damaged states in turn without being reset, so a trace left
        // by one of them would also show in the checks after the next.
        EXPECT_FALSE(host->loadState(bytes));
        const auto after = OwnParameters(*host);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i)
            ASSERT_EQ(after[i].value, before[i].value) << before[i].name;
        // The saved bytes also cover what the parameter list does not show, such as the stored
        // slots and the processing mode.
        EXPECT_EQ(host->saveState(), good);
    }
    // Still working, and as its twin that never saw the damage.
    host->prepare(44100.0, 512);
    twin->prepare(44100.0, 512);
    const auto a = KBadInput::Render(*host, input, {512});
    const auto b = KBadInput::Render(*twin, input, {512});
    EXPECT_TRUE(KBadInput::AllFinite(a));
    // Exactly zero is expected, since both instances loaded the same document and render the same
    // blocks.
    EXPECT_EQ(KBadInput::LargestDifference(a, b), 0.0);
    // Compares the output with two channels of silence as long as the input; without this, two
    // silent instances would pass the check above.
    EXPECT_GT(KBadInput::LargestDifference(a, std::vector<std::vector<float>>(2, std::vector<float>(input[0].size()))),
              1e-3);
    // A refused load must not block later ones: a good state is still accepted afterwards.
    EXPECT_TRUE(host->loadState(good));
}

// The TEST_P bodies run only through this instantiation, once per listed kind; a new interface
// would be added to these values.
INSTANTIATE_TEST_SUITE_P(BothInterfaces, ProductState, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3),
                         KindTestName);

}  // namespace
