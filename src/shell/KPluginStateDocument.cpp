/*
 * Moves the shell's settings between its fields and the XML element that the storage context
 * currently points to. One set of functions serves both directions: the context tells whether it
 * is storing, and small attribute helpers then either write a value or read it back. The fields
 * arrive as references, so a load changes the shell's own variables even through a const record.
 * Without a current element, the functions that take a context do nothing. Several loaded values
 * are brought into range right after they are read.
 */
#include "shell/KPluginStateDocument.h"

#include <algorithm>

#include "core/KException.h"
#include "core/KStringUtils.h"
#include "io/KXMLItem.h"
#include "plugin/KAudioPlugin.h"
#include "shell/KMIDIControllers.h"

int32_t KPluginStateDocument::TextToInt(const KString& text)
{
    // Parsed in 64 bits and then clamped, because a plain cast would wrap: 3000000000 becomes
    // 2147483647, not a negative number.
    const int64_t value = KStringUtils::TextToInt64(text, 10);
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int32_t KPluginStateDocument::ReadInt(const KXMLItem& item, const KString& name, int32_t fallback)
{
    const int found = item.FindAttribute(name);
    // The fallback covers only a missing attribute. One that is present but empty goes through
    // TextToInt and gives 0, whatever the fallback is.
    if (found < 0)
        return fallback;
    return TextToInt(item.GetAttributeAt(found).value);
}

void KPluginStateDocument::StoreIntDefault(KXMLItem& item, bool storing, const KString& name, int32_t& value,
                                           int32_t defaultValue)
{
    if (storing)
    {
        // Removing matters when the element already carries the attribute from an earlier store:
        // left in place, the old value would come back on the next load instead of the default.
        if (value == defaultValue)
            item.RemoveAttribute(name);
        else
            item.SetAttributeInt(name, value);
        return;
    }
    // A missing attribute overwrites the field with the default, so loading a sparse document also
    // resets what was set before.
    value = ReadInt(item, name, defaultValue);
}

void KPluginStateDocument::StoreBoolDefault(KXMLItem& item, bool storing, const KString& name, bool& value,
                                            bool defaultValue)
{
    // Goes through an integer so that both helpers share one rule for defaults. On load any number
    // other than 0 counts as true, so "2" reads as true.
    int32_t number = value ? 1 : 0;
    StoreIntDefault(item, storing, name, number, defaultValue ? 1 : 0);
    if (!storing)
        value = number != 0;
}

void KPluginStateDocument::StoreIntAlways(KXMLItem& item, bool storing, const KString& name, int32_t& value)
{
    if (storing)
        item.SetAttributeInt(name, value);
    else
        value = ReadInt(item, name, value);
}

// The order of steps matters on load: the channel mode decides whether the surround flags are
// read, the older surround switch may then replace the mode, and the check against the channel
// count comes after both.
void KPluginStateDocument::StoreAdapterNodes(const KShellStateFields& plugin, KShellStateSwitches& switches,
                                             KXMLStorage& context)
{
    KXMLItem* item = context.GetCurrentItem();
    if (item == nullptr)
        return;
    const bool storing = context.IsStoring();
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::Store", [&] {
        if (storing)
            item->SetAttributeInt(KString("Version"), plugin.stateVersion);
        else
            plugin.stateVersion = ReadInt(*item, KString("Version"), MissingVersion);

        const KString modeName("ChannelMode");
        if (storing)
        {
            item->SetAttribute(modeName, KAudioPlugin::ChannelModeStoredName(plugin.runtime.channelModeRequested));
        }
        else if (item->FindAttribute(modeName) >= 0)
        {
            // A name the parser does not know gives a negative mode and falls back to left/right.
            // Without the attribute the requested mode stays as it was.
            const int32_t mode = KAudioPlugin::ParseChannelModeName(item->GetAttributeOrDefault(modeName, KString()));
            plugin.runtime.channelModeRequested = mode >= 0 ? mode : KAudioPlugin::ModeLeftRight;
        }

        const KString surroundName("SurroundChannelsEnable");
        if (plugin.runtime.channelModeRequested == KAudioPlugin::ModeSurround)
        {
            if (storing)
            {
                // One character per surround channel, '1' for on and '0' for off, in channel
                // order.
                std::string flags;
                for (bool on : plugin.runtime.surroundRequested)
                    flags += on ? '1' : '0';
                item->SetAttribute(surroundName, KString::FromUTF8(flags));
            }
            else
            {
                const KString flags = item->GetAttributeOrDefault(surroundName, KString());
                // The shorter of the two lengths bounds the loop: surplus characters are ignored,
                // and channels beyond a short text keep their flags. With "10" only the first two
                // channels change, to on and off.
                const int32_t count = std::min<int32_t>(KAudioPlugin::SurroundChannels, flags.Length());
                for (int32_t i = 0; i < count; ++i)
                    plugin.runtime.surroundRequested[i] = flags[i] != u'0';
            }
        }

        if (!storing)
        {
            // Read after ChannelMode, so where this attribute is present it wins: nonzero asks for
            // surround, 0 for left/right. It is only read here, never written.
            const KString older("EnableSurroundProcessing");
            if (item->FindAttribute(older) >= 0)
                plugin.runtime.channelModeRequested =
                    ReadInt(*item, older, 0) != 0 ? KAudioPlugin::ModeSurround : KAudioPlugin::ModeLeftRight;
        }
        // Surround needs eight channels per bus.
        if (plugin.runtime.channelModeRequested == KAudioPlugin::ModeSurround && plugin.runtime.channelsPerGroup <= 2)
            plugin.runtime.channelModeRequested = KAudioPlugin::ModeLeftRight;

        StoreBoolDefault(*item, storing, KString("ControllersEnabled"), switches.controllersEnabled, false);
        StoreBoolDefault(*item, storing, KString("NoteControllersEnabled"), switches.noteControllersEnabled, false);

        KXMLItem* trigger = item->ObtainSubItem(KString("PreviousNextPresetController"));
        StoreBoolDefault(*trigger, storing, KString("Enabled"), plugin.triggerEnabled, false);
        StoreIntDefault(*trigger, storing, KString("Controller"), plugin.triggerController, 0);
        StoreIntDefault(*trigger, storing, KString("Channel"), plugin.triggerChannel, 0);
        if (!storing)
        {
            // A control change number or one of the sources above them (aftertouch, pitch bend,
            // velocity), and a MIDI channel (0: any).
            plugin.triggerController = std::clamp(plugin.triggerController, 0, int32_t(KSourceVelocityOn));
            // Channel 99 becomes 16, and a negative one becomes 0, which matches any channel.
            plugin.triggerChannel = std::clamp(plugin.triggerChannel, 0, 16);
        }

        StoreBoolDefault(*item, storing, KString("Bypass"), plugin.runtime.bypass, false);
        StoreIntDefault(*item, storing, KString("MaxLFOBlockSize"), plugin.maxLFOBlockSize,
                        StoredDefaultMaxLFOBlockSize);
        // A missing attribute has already given 256 here; a stored 0 becomes 1 and 100000 becomes
        // 65536.
        if (!storing)
            plugin.maxLFOBlockSize = std::clamp(plugin.maxLFOBlockSize, MinMaxLFOBlockSize, MaxMaxLFOBlockSize);
    });
}

void KPluginStateDocument::StoreStandardSettings(const KShellStateFields& plugin, KShellStateSwitches& switches,
                                                 KStandardSettingsHooks& hooks, KXMLStorage& context)
{
    KXMLItem* item = context.GetCurrentItem();
    if (item == nullptr)
        return;
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::StoreStandardSettings", [&] {
        hooks.StoreControllers(context);
        // The multiparameters run in a guard of their own inside the outer one, apart from the
        // active presets and the preset index that follow.
        KGuarded("KAudioEffectPluginToAudioPluginAdapter::StoreMultiParameters", [&] {
            KXMLItem* multi = item->ObtainSubItem(KString("MultiParameters"));
            hooks.StoreMultiParameters(context, *multi);
        });
        StoreActivePresets(switches, context);
        StoreCurrentPresetIndex(plugin, context);
    });
}

void KPluginStateDocument::StoreActivePresets(KShellStateSwitches& switches, KXMLStorage& context)
{
    KXMLItem* item = context.GetCurrentItem();
    if (item == nullptr)
        return;
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::StoreActivePresets", [&] {
        const KString name("ActivePreset");
        // Asked before ObtainSubItem, which would create the node and hide that it was missing. A
        // document without the node turns editing on and leaves the current active preset alone,
        // whereas a node that merely lacks "Edit" reads as off.
        if (!context.IsStoring() && !item->HasSubItem(name))
        {
            switches.activePresetsEdit = true;
            return;
        }
        KXMLItem* child = item->ObtainSubItem(name);
        StoreBoolDefault(*child, context.IsStoring(), KString("Edit"), switches.activePresetsEdit, false);
        StoreIntDefault(*child, context.IsStoring(), KString("CurrentActivePreset"), switches.currentActivePreset, 0);
    });
}

void KPluginStateDocument::StoreCurrentPresetIndex(const KShellStateFields& plugin, KXMLStorage& context)
{
    KXMLItem* item = context.GetCurrentItem();
    if (item == nullptr)
        return;
    // Unlike the values with defaults, this index is written even when it is 0, and a document
    // without it keeps the index the shell has now.
    StoreIntAlways(*item, context.IsStoring(), KString("CurrentPresetIndex"), plugin.currentPresetIndex);
    // An index into the presets file: the preset stepping wraps any value >= 0.
    if (plugin.currentPresetIndex < 0)
        plugin.currentPresetIndex = 0;
}
