#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/KException.h"
#include "core/KStringUtils.h"
#include "equalizer/KEqualizerAudioEffectPlugin.h"
#include "io/KXMLItem.h"
#include "shell/KPluginStateDocument.h"
#include "shell/KSettingsSlots.h"
#include "shell/KShellTestSupport.h"

using namespace KShellTest;

namespace
{
// An owner whose whole settings are one number; a slot carrying "fail" cannot be loaded.
class FakeOwner : public KSettingsSlotsOwner
{
public:
    void StoreSlotSettings(KXMLItem& element, bool storing) override
    {
        if (storing)
        {
            ++stores;
            element.SetAttributeInt(KString("v"), value);
            return;
        }
        ++loads;
        if (element.FindAttribute(KString("fail")) >= 0)
        {
            value = -999;  // half loaded
            KRaise(KString("damaged slot"));
        }
        value = KPluginStateDocument::ReadInt(element, KString("v"), -1);
    }
    void SlotLoaded() override { ++notified; }

    int32_t value = 0;
    int stores = 0;
    int loads = 0;
    int notified = 0;
};

int32_t SlotValue(const KSettingsSlots& slots, int32_t i)
{
    return KPluginStateDocument::ReadInt(slots.GetSlot(i), KString("v"), -1);
}
}  // namespace

TEST(SettingsSlots, FillGivesEverySlotTheLiveState)
{
    KSettingsSlots slots;
    FakeOwner owner;
    owner.value = 42;
    slots.Fill(owner);
    EXPECT_EQ(owner.stores, 1);
    for (int i = 0; i < KSettingsSlots::SlotCount; ++i)
        EXPECT_EQ(SlotValue(slots, i), 42) << i;
    EXPECT_EQ(slots.GetCurrent(), 0);
    EXPECT_EQ(slots.GetRequested(), 0);
    EXPECT_EQ(slots.GetPrevious(), -1);
    EXPECT_EQ(KSettingsSlots::SlotLetter(0).ToUTF8(), "A");
    EXPECT_EQ(KSettingsSlots::SlotLetter(7).ToUTF8(), "H");
}

TEST(SettingsSlots, SwitchingKeepsTheLiveStateInTheSlotLeft)
{
    KSettingsSlots slots;
    FakeOwner owner;
    owner.value = 1;
    slots.Fill(owner);
    slots.GetSlot(3).SetAttributeInt(KString("v"), 30);

    // The current slot again: no store, no load, no host notification.
    slots.SetRequested(0);
    EXPECT_FALSE(slots.Switch(owner));
    EXPECT_EQ(owner.stores, 1);
    EXPECT_EQ(owner.loads, 0);
    EXPECT_EQ(owner.notified, 0);

    owner.value = 7;  // the user changed the live state
    slots.SetRequested(3);
    EXPECT_TRUE(slots.Switch(owner));
    EXPECT_EQ(owner.value, 30);
    EXPECT_EQ(SlotValue(slots, 0), 7);
    EXPECT_EQ(slots.GetCurrent(), 3);
    EXPECT_EQ(slots.GetPrevious(), 0);
    EXPECT_EQ(owner.notified, 1);

    // Back to A: the change made in D is kept in D.
    owner.value = 31;
    EXPECT_TRUE(slots.SwitchBack(owner));
    EXPECT_EQ(owner.value, 7);
    EXPECT_EQ(SlotValue(slots, 3), 31);
    EXPECT_EQ(slots.GetPrevious(), 3);
}

TEST(SettingsSlots, AFailedLoadKeepsTheSlotsAndTheLiveState)
{
    KSettingsSlots slots;
    FakeOwner owner;
    owner.value = 5;
    slots.Fill(owner);
    slots.GetSlot(2).SetAttribute(KString("fail"), KString("1"));
    owner.value = 6;
    slots.SetRequested(2);
    EXPECT_THROW(slots.Switch(owner), KException);
    EXPECT_EQ(slots.GetCurrent(), 0);
    EXPECT_EQ(slots.GetRequested(), 0);
    EXPECT_EQ(slots.GetPrevious(), -1);
    EXPECT_EQ(owner.value, 6);  // the state it had, loaded back
    EXPECT_EQ(owner.notified, 0);
    // The next switch stores the right state into A and leaves C as it was.
    slots.SetRequested(1);
    EXPECT_TRUE(slots.Switch(owner));
    EXPECT_EQ(SlotValue(slots, 0), 6);
    EXPECT_GE(slots.GetSlot(2).FindAttribute(KString("fail")), 0);
}

TEST(SettingsSlots, ProgramChangesAndTheBackCommandPickSlots)
{
    KSettingsSlots slots;
    FakeOwner owner;
    slots.Fill(owner);
    // No previous slot yet: "A/B" goes to B.
    EXPECT_TRUE(slots.SwitchBack(owner));
    EXPECT_EQ(slots.GetCurrent(), 1);
    EXPECT_TRUE(slots.SelectProgram(owner, 10));
    EXPECT_EQ(slots.GetCurrent(), 2);
    EXPECT_TRUE(slots.SelectProgram(owner, 127));
    EXPECT_EQ(slots.GetCurrent(), 7);
    slots.SetRequested(50);
    EXPECT_EQ(slots.GetRequested(), 7);
    slots.SetRequested(-4);
    EXPECT_EQ(slots.GetRequested(), 0);
}

TEST(SettingsSlots, DocumentCarriesTheOtherSlotsOnly)
{
    KSettingsSlots slots;
    FakeOwner owner;
    slots.Fill(owner);
    for (int i = 0; i < 8; ++i)
        slots.GetSlot(i).SetAttributeInt(KString("v"), 100 + i);
    slots.SetRequested(2);
    owner.value = 102;
    ASSERT_TRUE(slots.Switch(owner));

    KXMLItem doc(KString("settings"));
    {
        KXMLStorage context(&doc, 1);
        slots.Store(context);
    }
    EXPECT_EQ(Attr(doc, "PresetIndex"), "2");
    EXPECT_EQ(doc.FindSubItem(KString("Preset2")), nullptr);
    const KXMLItem* five = doc.FindSubItem(KString("Preset5"));
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(Attr(*five, "v"), "105");

    // Loading: the current slot's child is ignored, missing children keep their slot.
    auto loaded = ParseXml("<settings PresetIndex=\"2\"><Preset2 v=\"9\"/><Preset4 v=\"44\"/></settings>");
    for (int i = 0; i < 8; ++i)
        slots.GetSlot(i).SetAttributeInt(KString("v"), i);
    KXMLStorage context(loaded.get(), 0);
    slots.Store(context);
    EXPECT_EQ(slots.GetCurrent(), 2);
    EXPECT_EQ(SlotValue(slots, 2), 2);
    EXPECT_EQ(SlotValue(slots, 4), 44);
    EXPECT_EQ(SlotValue(slots, 5), 5);
}

TEST(SettingsSlots, PresetIndexOutsideTheSlotsKeepsTheCurrentSlot)
{
    for (const char* text : {"8", "-1", "2147483648", "x"})
    {
        KSettingsSlots slots;
        FakeOwner owner;
        slots.Fill(owner);
        slots.SetRequested(3);
        ASSERT_TRUE(slots.Switch(owner));
        KXMLItem doc(KString("settings"));
        doc.SetAttribute(KString("PresetIndex"), KString::FromUTF8(text));
        KXMLStorage context(&doc, 0);
        slots.Store(context);
        EXPECT_EQ(slots.GetCurrent(), std::string(text) == "x" ? 0 : 3) << text;
        EXPECT_EQ(slots.GetRequested(), slots.GetCurrent());
    }
}

// ---------------------------------------------------------------- morph

namespace
{
using KShellTest::RecordingHostAdapter;

class SettingsMorphTest : public HostFixture
{
protected:
    int32_t FindParameter(KKelvaneAudioEffectPlugin& host, const char* name)
    {
        for (int32_t i = 0; i < host.GetParameterCount(); ++i)
            if (host.GetParameterName(i).ToUTF8() == name)
                return i;
        return -1;
    }
    // Slots A to D hold the live state with the gain parameter at the given values; E is current.
    void PrepareCorners(KKelvaneAudioEffectPlugin& host, int32_t gain, const double (&values)[4])
    {
        host.settingsSlots.SetRequested(4);
        host.OnChangePreset();
        ASSERT_EQ(host.settingsSlots.GetCurrent(), 4);
        const double live = host.GetParameter(gain);
        for (int32_t k = 0; k < 4; ++k)
        {
            host.SetParameter(gain, values[k], false);
            host.StoreSlotSettings(host.settingsSlots.GetSlot(k), true);
        }
        host.SetParameter(gain, live, false);
    }
};
}  // namespace

TEST(SettingsMorph, StartPositionFollowsTheCurrentSlot)
{
    struct Case
    {
        int32_t slot;
        double x, y;
    };
    const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}, {4, 0.5, 0.5}, {5, 0.5, 0.5}, {7, 0.5, 0.5}};
    for (const Case& c : cases)
    {
        double x = -1, y = -1;
        KSettingsMorph::StartPosition(c.slot, x, y);
        EXPECT_EQ(x, c.x) << c.slot;
        EXPECT_EQ(y, c.y) << c.slot;
    }
    // The corners give their own value, the centre the mean.
    EXPECT_DOUBLE_EQ(KSettingsMorph::Mix(0.1, 0.2, 0.4, 0.8, 0, 0), 0.1);
    EXPECT_DOUBLE_EQ(KSettingsMorph::Mix(0.1, 0.2, 0.4, 0.8, 1, 0), 0.2);
    EXPECT_DOUBLE_EQ(KSettingsMorph::Mix(0.1, 0.2, 0.4, 0.8, 0, 1), 0.4);
    EXPECT_DOUBLE_EQ(KSettingsMorph::Mix(0.1, 0.2, 0.4, 0.8, 1, 1), 0.8);
    EXPECT_DOUBLE_EQ(KSettingsMorph::Mix(0.1, 0.2, 0.4, 0.8, 0.5, 0.5), 0.375);
}

TEST_F(SettingsMorphTest, HandleAtACornerGivesThatSlotAndTheCentreTheMean)
{
    auto& host = Make();
    RecordingHostAdapter recorder;
    host.hostAdapter = &recorder;
    const int32_t gain = FindParameter(host, "Gain");
    ASSERT_GE(gain, 0);
    const double values[4] = {0.25, 0.5, 0.625, 1.0};
    PrepareCorners(host, gain, values);
    const double live = host.GetParameter(gain);

    KSettingsMorph morph(host.settingsSlots, host, host);
    morph.Open();
    EXPECT_DOUBLE_EQ(morph.GetX(), 0.5);  // slot E
    EXPECT_DOUBLE_EQ(morph.GetY(), 0.5);
    ASSERT_EQ(morph.GetParameterCount(), host.GetParameterCount());
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_NEAR(morph.GetCorner(gain, k), values[k], 1e-9) << k;
    // Reading the corners left the live state as it was.
    EXPECT_NEAR(host.GetParameter(gain), live, 1e-9);

    struct Case
    {
        double x, y, expected;
    };
    const Case cases[] = {{0, 0, 0.25},        {1, 0, 0.5},    {0, 1, 0.625},  {1, 1, 1.0},
                          {0.5, 0.5, 0.59375}, {-3, 7, 0.625}, {0.5, 0, 0.375}};
    for (const Case& c : cases)
    {
        recorder.sent.clear();
        // Only the gain differs between the corners: nothing else is set or sent.
        EXPECT_EQ(morph.MoveTo(c.x, c.y), 1) << c.x << "," << c.y;
        EXPECT_NEAR(host.GetParameter(gain), c.expected, 1e-6);
        ASSERT_EQ(recorder.sent.size(), 1u);
        EXPECT_EQ(recorder.sent[0].first, gain);
        EXPECT_NEAR(recorder.sent[0].second, c.expected, 1e-9);
        // The same place again sets nothing.
        recorder.sent.clear();
        EXPECT_EQ(morph.MoveTo(c.x, c.y), 0);
        EXPECT_TRUE(recorder.sent.empty());
    }
    // The processing follows the morphed value.
    auto* effect = dynamic_cast<KEqualizerAudioEffectPlugin*>(host.GetEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_NEAR(effect->descriptors[KEqualizerParameterGain].floatValue.current, -24.0 + 48.0 * 0.375, 1e-6);

    morph.Cancel();
    EXPECT_NEAR(host.GetParameter(gain), live, 1e-9);
    host.hostAdapter = nullptr;
}

TEST_F(SettingsMorphTest, MorphKeptInSlotELeavesTheCornerIntact)
{
    auto& host = Make();
    const int32_t gain = FindParameter(host, "Gain");
    ASSERT_GE(gain, 0);
    // C is current with its own settings; the morph starts at its corner.
    host.SetParameter(gain, 0.3, false);
    host.settingsSlots.SetRequested(2);
    host.OnChangePreset();
    host.SetParameter(gain, 0.9, false);
    const double beforeMorph = host.GetParameter(gain);

    KSettingsMorph morph(host.settingsSlots, host, host);
    morph.Open();
    EXPECT_DOUBLE_EQ(morph.GetX(), 0.0);
    EXPECT_DOUBLE_EQ(morph.GetY(), 1.0);
    // The corner C is the live state of the moment the morph opened.
    EXPECT_NEAR(morph.GetCorner(gain, 2), beforeMorph, 1e-9);
    EXPECT_NEAR(morph.GetCorner(gain, 0), 0.3, 1e-9);
    morph.MoveTo(0.0, 0.0);
    EXPECT_NEAR(host.GetParameter(gain), 0.3, 1e-6);

    // Kept in E: E is current with the morphed settings, C holds those from before the morph.
    host.settingsSlots.MoveLiveStateTo(4);
    EXPECT_EQ(host.settingsSlots.GetCurrent(), 4);
    EXPECT_EQ(host.settingsSlots.GetPrevious(), 2);
    EXPECT_NEAR(host.GetParameter(gain), 0.3, 1e-6);
    host.settingsSlots.SetRequested(2);
    host.OnChangePreset();
    EXPECT_NEAR(host.GetParameter(gain), beforeMorph, 1e-9);
}
