#include <gtest/gtest.h>

#include <string>

#include "core/KException.h"
#include "core/KStringUtils.h"
#include "io/KXmlElement.h"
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
