/*
 * Checks how a host's whole state turns into an XML document and back, including defaults, bounds,
 * damaged data and versions. Save and Load work on the document directly, while SaveState and
 * LoadState go through a byte stream that has to be rewound between writing and reading. The
 * document holds the whole-state parts (channel mode, bypass, upsampling, the stored slots) plus
 * the settings part, which a preset carries alone. Several tests first put the host into a state
 * that differs from the expected result, so that a load that does nothing fails.
 */
#include <gtest/gtest.h>

#include <string>

#include "io/KMemoryStream.h"
#include "io/KXMLItem.h"
#include "shell/KPluginStateDocument.h"
#include "shell/KShellTestSupport.h"

using namespace KShellTest;

namespace
{
// Tests get their hosts by reference from Make and can hold two at a time.
class StateDocumentTest : public HostFixture
{
protected:
    // Skips the stream and feeds the parsed text straight to LoadStateFrom, so a case can hold
    // attributes that a host would not write itself.
    static void Load(KKelvaneAudioEffectPlugin& host, const std::string& xml)
    {
        auto doc = ParseXml(xml);
        host.LoadStateFrom(*doc);
    }
};
}  // namespace

TEST_F(StateDocumentTest, FreshInstanceWritesTheShellNodes)
{
    auto& host = Make();
    auto doc = Save(host);
    // 461312 is 0x70A00 in decimal, the version a fresh host starts with.
    EXPECT_EQ(Attr(*doc, "Version"), "461312");
    EXPECT_EQ(Attr(*doc, "ChannelMode"), "Left + Right");
    EXPECT_EQ(Attr(*doc, "MaxLFOBlockSize"), "32");
    EXPECT_EQ(Attr(*doc, "upsampling"), "1");
    EXPECT_EQ(Attr(*doc, "hqupsampling"), "1");
    EXPECT_EQ(Attr(*doc, "AGC"), "0");
    EXPECT_EQ(Attr(*doc, "PresetIndex"), "0");
    EXPECT_EQ(Attr(*doc, "CurrentPresetIndex"), "0");
    // Defaults are not written.
    EXPECT_EQ(Attr(*doc, "ControllersEnabled"), "<absent>");
    EXPECT_EQ(Attr(*doc, "NoteControllersEnabled"), "<absent>");
    EXPECT_EQ(Attr(*doc, "Bypass"), "<absent>");
    EXPECT_EQ(Attr(*doc, "SurroundChannelsEnable"), "<absent>");
    const KXMLItem* trigger = doc->FindSubItem(KString("PreviousNextPresetController"));
    ASSERT_NE(trigger, nullptr);
    // The trigger element is written even when it has nothing but defaults to store, so it is
    // present and empty.
    EXPECT_EQ(trigger->GetAttributeCount(), 0);
    // The current slot is the live state: only the other seven are children.
    EXPECT_EQ(doc->FindSubItem(KString("Preset0")), nullptr);
    for (int i = 1; i < 8; ++i)
        EXPECT_NE(doc->FindSubItem(KString::FromUTF8("Preset" + std::to_string(i))), nullptr) << i;
    EXPECT_NE(doc->FindSubItem(KString("MultiParameters")), nullptr);
    EXPECT_NE(doc->FindSubItem(KString("ActivePreset")), nullptr);
}

TEST_F(StateDocumentTest, DocumentWithoutVersionOrLfoLimitLoadsTheOlderDefaults)
{
    auto& host = Make();
    Load(host, "<settings ChannelMode=\"Left\"/>");
    // A missing Version counts as 0x50300 and a missing MaxLFOBlockSize as 256, not as the 32 of a
    // fresh host.
    EXPECT_EQ(host.stateVersion, 0x50300);
    EXPECT_EQ(host.maxLFOBlockSize, 256);
    EXPECT_EQ(host.channelModeRequested, KAudioPlugin::ModeLeft);
    auto doc = Save(host);
    // Saving writes the version that was loaded (0x50300 = 328448), not that of a fresh host. The
    // limit of 256 is left out, and a reload finds it again by the rule above.
    EXPECT_EQ(Attr(*doc, "Version"), "328448");
    EXPECT_EQ(Attr(*doc, "MaxLFOBlockSize"), "<absent>");
}

TEST_F(StateDocumentTest, ChannelModeNamesAndTheOlderSurroundSwitch)
{
    struct Case
    {
        const char* attributes;
        int32_t channelsPerGroup;
        int32_t mode;
    };
    // Names match regardless of letter case, and an unknown name falls back to ModeLeftRight.
    // EnableSurroundProcessing set to 1 turns Mono into surround, but surround from either
    // attribute depends on the channels per group: 8 give ModeSurround, 2 give ModeLeftRight.
    const Case cases[] = {
        {"ChannelMode=\"surround\"", 8, KAudioPlugin::ModeSurround},
        {"ChannelMode=\"Quadro\"", 8, KAudioPlugin::ModeLeftRight},
        {"ChannelMode=\"mono + STEREO\"", 2, KAudioPlugin::ModeMidSide},
        {"ChannelMode=\"Mono\" EnableSurroundProcessing=\"1\"", 8, KAudioPlugin::ModeSurround},
        {"ChannelMode=\"Mono\" EnableSurroundProcessing=\"1\"", 2, KAudioPlugin::ModeLeftRight},
        {"ChannelMode=\"Mono\" EnableSurroundProcessing=\"0\"", 8, KAudioPlugin::ModeLeftRight},
        {"ChannelMode=\"Surround\"", 2, KAudioPlugin::ModeLeftRight},
    };
    auto& host = Make();
    for (const Case& c : cases)
    {
        // No case expects ModeRight, so each result must come from the load.
        host.channelModeRequested = KAudioPlugin::ModeRight;
        host.channelsPerGroup = c.channelsPerGroup;
        Load(host, std::string("<settings ") + c.attributes + "/>");
        EXPECT_EQ(host.channelModeRequested, c.mode) << c.attributes << " / " << c.channelsPerGroup;
    }
    host.channelsPerGroup = 2;
}

TEST_F(StateDocumentTest, SurroundFlagsTakeTheGivenCharactersOnly)
{
    auto& host = Make();
    host.channelsPerGroup = 8;
    for (bool& on : host.surroundRequested)
        on = false;
    // Flag 1 starts on to show that a 0 character switches it off.
    host.surroundRequested[1] = true;
    // The three characters reach flags 0 to 2. Flags 3 to 7 have none; they were off before the
    // load and are off after it.
    Load(host, "<settings ChannelMode=\"Surround\" SurroundChannelsEnable=\"101\"/>");
    EXPECT_TRUE(host.surroundRequested[0]);
    EXPECT_FALSE(host.surroundRequested[1]);
    EXPECT_TRUE(host.surroundRequested[2]);
    for (int i = 3; i < 8; ++i)
        EXPECT_FALSE(host.surroundRequested[i]) << i;
    auto doc = Save(host);
    // Saving writes one character for each of the eight flags, so 101 comes back followed by five
    // zeros.
    EXPECT_EQ(Attr(*doc, "SurroundChannelsEnable"), "10100000");
    EXPECT_EQ(Attr(*doc, "ChannelMode"), "Surround");
    host.channelsPerGroup = 2;
}

TEST_F(StateDocumentTest, MissingSwitchesReadAsTheirDefaults)
{
    auto& host = Make();
    // Saving with the switches on shows that values other than the defaults are written, and it
    // gives the load further down something to reset.
    host.midiControllers.controllersEnabled = true;
    host.midiControllers.noteControllersEnabled = true;
    host.bypass = true;
    host.presetTrigger.enabled = true;
    host.presetTrigger.controller = 20;
    auto doc = Save(host);
    EXPECT_EQ(Attr(*doc, "ControllersEnabled"), "1");
    EXPECT_EQ(Attr(*doc, "Bypass"), "1");
    const KXMLItem* trigger = doc->FindSubItem(KString("PreviousNextPresetController"));
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(Attr(*trigger, "Enabled"), "1");
    EXPECT_EQ(Attr(*trigger, "Controller"), "20");

    // Turned off first because the load is expected to turn it on.
    host.shellSwitches.activePresetsEdit = false;
    // An attribute left out on saving means the default, so loading has to reset it. If the old
    // value stayed, a state saved with bypass off could not switch off a bypass that is on.
    Load(host, "<settings/>");
    EXPECT_FALSE(host.midiControllers.controllersEnabled);
    EXPECT_FALSE(host.midiControllers.noteControllersEnabled);
    EXPECT_FALSE(host.bypass);
    EXPECT_FALSE(host.presetTrigger.enabled);
    // The whole trigger element is missing from this document; its controller goes from 20 back to
    // 0.
    EXPECT_EQ(host.presetTrigger.controller, 0);
    // No "ActivePreset" child: the edit mode goes on.
    EXPECT_TRUE(host.shellSwitches.activePresetsEdit);
}

TEST_F(StateDocumentTest, HostDataOutsideItsRangeIsBounded)
{
    auto& host = Make();
    struct Case
    {
        const char* xml;
        int32_t upsampling;
        int32_t slot;
        int32_t lfo;
        int32_t controller;
    };
    // Upsampling is clamped to 1..4 (0 gives 1, 1000 gives 4) and the controller to 0..131 (500
    // gives 131, -3 gives 0). The LFO block size has a lower bound of 1. A slot index outside 0..7
    // is not clamped but becomes 0, so 9 gives 0 and not 7. Text after a leading number is
    // ignored: 3x reads as 3 and 64abc as 64.
    const Case cases[] = {
        {"<settings upsampling=\"0\" PresetIndex=\"9\" MaxLFOBlockSize=\"0\">"
         "<PreviousNextPresetController Controller=\"500\" Channel=\"99\"/></settings>",
         1, 0, 1, 131},
        {"<settings upsampling=\"1000\" PresetIndex=\"-1\" MaxLFOBlockSize=\"-5\">"
         "<PreviousNextPresetController Controller=\"-3\"/></settings>",
         4, 0, 1, 0},
        {"<settings upsampling=\"3x\" PresetIndex=\"7\" MaxLFOBlockSize=\"64abc\"/>", 3, 7, 64, 0},
    };
    for (const Case& c : cases)
    {
        Load(host, c.xml);
        EXPECT_EQ(host.upsampling.GetValue(), c.upsampling) << c.xml;
        // The load must update the factor too, not just the setting it follows.
        EXPECT_EQ(host.oversamplingFactor, c.upsampling) << c.xml;
        EXPECT_EQ(host.settingsSlots.GetCurrent(), c.slot) << c.xml;
        EXPECT_EQ(host.maxLFOBlockSize, c.lfo) << c.xml;
        EXPECT_EQ(host.presetTrigger.controller, c.controller) << c.xml;
        // Channel 99 has to end up within 0..16; the exact value is left open.
        EXPECT_GE(host.presetTrigger.channel, 0);
        EXPECT_LE(host.presetTrigger.channel, 16);
    }
}

TEST_F(StateDocumentTest, WholeStateRoundTripsThroughTheHostStream)
{
    auto& first = Make();
    first.SetParameter(0, 0.8, true);
    first.bypass = true;
    first.gainCompensationRequested = true;
    first.upsampling.SetValue(3);
    // Brings oversamplingFactor in line with the value just set. The second host has to reach the
    // same factor through the load alone.
    first.UpdateUpsamplingFactor();
    first.highQualityResampling = false;
    first.presetTrigger.enabled = true;
    first.presetTrigger.channel = 3;
    first.midiControllers.controllersEnabled = true;
    // Make slot D different from the live state.
    first.settingsSlots.GetSlot(3).SetAttribute(KString("marker"), KString("D"));
    // Read back from the host, so the comparison does not depend on how exactly it holds 0.8.
    const double gain = first.GetParameter(0);

    KMemoryStream stream;
    first.SaveState(stream);
    // Writing moved the position to the end; without the rewind the load would find no data.
    stream.Seek(0, KStream::FromStart);

    auto& second = Make();
    ASSERT_TRUE(second.LoadState(stream));
    EXPECT_NEAR(second.GetParameter(0), gain, 1e-9);
    EXPECT_TRUE(second.bypass);
    EXPECT_TRUE(second.gainCompensationRequested);
    EXPECT_EQ(second.upsampling.GetValue(), 3);
    EXPECT_EQ(second.oversamplingFactor, 3);
    EXPECT_FALSE(second.highQualityResampling);
    EXPECT_TRUE(second.presetTrigger.enabled);
    EXPECT_EQ(second.presetTrigger.channel, 3);
    EXPECT_TRUE(second.midiControllers.controllersEnabled);
    // Slot 3 is not the current one, so it travels as the child Preset3.
    EXPECT_EQ(Attr(second.settingsSlots.GetSlot(3), "marker"), "D");
    // Comparing both complete documents also catches parts that have no check of their own above.
    EXPECT_TRUE(SameTree(*Save(first), *Save(second)));
}

TEST_F(StateDocumentTest, CorruptStateIsRefusedAndThePreviousStateKept)
{
    auto& host = Make();
    host.SetParameter(0, 0.3, true);
    host.bypass = true;
    const double gain = host.GetParameter(0);
    auto before = Save(host);

    KMemoryStream good;
    host.SaveState(good);
    const int64_t size = good.GetSize();
    // One of the damaged inputs is half of these bytes, so there must be something to cut.
    ASSERT_GT(size, 8);
    std::string bytes(static_cast<size_t>(size), '\0');
    good.Seek(0, KStream::FromStart);
    ASSERT_EQ(good.Read(bytes.data(), static_cast<int32_t>(size)), static_cast<int32_t>(size));

    // Four ways to fail: data behind a zlib header (78 9c) that does not inflate, a real state cut
    // in half, XML text that ends inside its first tag, and an empty stream.
    const std::string damaged[] = {
        std::string("\x78\x9c garbage that is no deflate stream"),
        bytes.substr(0, bytes.size() / 2),       // cut in the middle
        std::string("<settings Version=\"1\""),  // plain but unterminated
        std::string(),
    };
    for (const std::string& data : damaged)
    {
        // The same host takes each damaged stream in turn and is compared with the document from
        // before the first one, so even a partly applied state would show.
        KMemoryStream stream;
        if (!data.empty())
            stream.Write(data.data(), static_cast<int32_t>(data.size()));
        stream.Seek(0, KStream::FromStart);
        EXPECT_FALSE(host.LoadState(stream)) << data.size();
        EXPECT_NEAR(host.GetParameter(0), gain, 1e-12);
        EXPECT_TRUE(host.bypass);
        EXPECT_TRUE(SameTree(*before, *Save(host)));
    }
}

TEST_F(StateDocumentTest, APresetLeavesTheWholeStatePartsAlone)
{
    auto& host = Make();
    host.SetParameter(0, 0.9, true);
    auto preset = SaveSettingsOnly(host);
    // A preset carries the settings only.
    EXPECT_EQ(Attr(*preset, "Bypass"), "<absent>");
    EXPECT_EQ(Attr(*preset, "ChannelMode"), "<absent>");
    EXPECT_EQ(Attr(*preset, "upsampling"), "<absent>");
    EXPECT_EQ(Attr(*preset, "PresetIndex"), "<absent>");
    // Unlike PresetIndex, CurrentPresetIndex belongs to the settings part, so a preset has it too.
    EXPECT_EQ(Attr(*preset, "CurrentPresetIndex"), "0");

    // Moves the host away from the state the preset was taken in: parameter 0 must come back,
    // while everything set after it must stay.
    host.SetParameter(0, 0.1, true);
    host.bypass = true;
    host.channelModeRequested = KAudioPlugin::ModeRight;
    host.upsampling.SetValue(2);
    host.UpdateUpsamplingFactor();
    host.settingsSlots.GetSlot(5).SetAttribute(KString("marker"), KString("F"));
    KXMLStorage context(preset.get(), 0);
    // StoreSettings reads from the element here: parameter 0 is 0.1 before the call and the
    // preset's 0.9 after it.
    host.StoreSettings(context);
    EXPECT_NEAR(host.GetParameter(0), 0.9, 1e-6);
    EXPECT_TRUE(host.bypass);
    EXPECT_EQ(host.channelModeRequested, KAudioPlugin::ModeRight);
    EXPECT_EQ(host.oversamplingFactor, 2);
    EXPECT_EQ(Attr(host.settingsSlots.GetSlot(5), "marker"), "F");
}

TEST_F(StateDocumentTest, TriggerControllerKeepsEverySourceNumber)
{
    // 0..127 are control changes; 128 aftertouch, 129 pitch bend, 130 and 131 the velocities.
    struct Case
    {
        int32_t controller;
        int32_t channel;
    };
    // Covers both ends of the control change range, the four extra sources, and channels from 0 up
    // to 16.
    const Case cases[] = {{0, 0}, {1, 16}, {127, 1}, {128, 2}, {129, 0}, {130, 5}, {131, 0}};
    auto& source = Make();
    auto& target = Make();
    for (const Case& c : cases)
    {
        source.presetTrigger.enabled = true;
        source.presetTrigger.controller = c.controller;
        source.presetTrigger.channel = c.channel;
        // -1 is no source number, so the case with controller 0 also proves that the value was
        // loaded.
        target.presetTrigger.controller = -1;
        KMemoryStream stream;
        source.SaveState(stream);
        stream.Seek(0, KStream::FromStart);
        ASSERT_TRUE(target.LoadState(stream));
        EXPECT_TRUE(target.presetTrigger.enabled) << c.controller;
        EXPECT_EQ(target.presetTrigger.controller, c.controller);
        EXPECT_EQ(target.presetTrigger.channel, c.channel) << c.controller;
    }
}

TEST_F(StateDocumentTest, TheDocumentsVersionReachesTheProcessingContext)
{
    auto& host = Make();
    // A fresh host already gives its own version to the processing state; the loads below have to
    // replace it.
    EXPECT_EQ(host.processState.trailing0, 0x70A00);
    struct Case
    {
        const char* xml;
        int32_t version;
    };
    // The attribute is decimal: 461312 is 0x70A00 and 393216 is 0x60000. Without it the older
    // 0x50300 applies.
    const Case cases[] = {
        {"<settings/>", 0x50300},
        {"<settings Version=\"461312\"/>", 0x70A00},
        {"<settings Version=\"393216\"/>", 0x60000},
    };
    for (const Case& c : cases)
    {
        Load(host, c.xml);
        EXPECT_EQ(host.stateVersion, c.version) << c.xml;
        EXPECT_EQ(host.processState.trailing0, c.version) << c.xml;
    }
}

TEST_F(StateDocumentTest, ChildrenComeInTheOrderOfTheCalls)
{
    // Joins the child names in document order with a space after each one, which is why the
    // expected strings end in a space.
    const auto names = [](const KXMLItem& item) {
        std::string list;
        for (int i = 0; i < item.GetSubItemCount(); ++i)
            list += item.GetSubItemAt(i)->GetName().ToUTF8() + " ";
        return list;
    };
    // In a whole state these children follow the slots and the trigger, so both expectations can
    // share this list.
    const std::string settings = "Graph Areas Analyzer Controllers NoteControllers MultiParameters ActivePreset ";
    auto& host = Make();
    auto doc = Save(host);
    EXPECT_EQ(names(*doc),
              "Preset1 Preset2 Preset3 Preset4 Preset5 Preset6 Preset7 PreviousNextPresetController " + settings);
    // A settings element (preset, slot) holds the settings part only.
    EXPECT_EQ(names(*SaveSettingsOnly(host)), settings);
    // Loaded and written again: the same order.
    host.LoadStateFrom(*doc);
    EXPECT_TRUE(SameTree(*doc, *Save(host)));
}
