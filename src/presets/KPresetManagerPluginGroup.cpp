/*
 * Passes preset loads and stores to the plug-in's parameter group routines, refusing both while no
 * plug-in or group index is set, and registers the builder that adds the random button and preset
 * bar.
 */
#include "presets/KPresetManagerPluginGroup.h"

#include "plugin/KParameterInfo.h"
#include "ui/controls/KPanel.h"
#include "ui/editors/KPluginParameters.h"

bool KPresetManagerPluginGroupBase::LoadPreset(KXMLItem& preset, KObject* /*control*/)
{
    if (plugin == nullptr || group < 0)
        return false;
    plugin->LoadParameterGroup(group, &preset);
    return true;
}

bool KPresetManagerPluginGroupBase::StorePreset(KXMLItem& preset, int32_t count, KObject* control, bool keepName)
{
    if (plugin == nullptr || group < 0)
        return false;
    // The name is settled before the parameters are written, so a cancelled prompt saves nothing.
    if (!KPromptNewPresetName(preset, count, control, keepName))
        return false;
    plugin->SaveParameterGroup(group, &preset);
    return true;
}

KPresetManagerPluginGroup::KPresetManagerPluginGroup(KPlugin* plugin, int32_t group, const KString& presetsName)
{
    groupOwner.plugin = plugin;
    groupOwner.group = group;
    name = presetsName;
    // The base class keeps this member's address, so a copied manager would still point at the
    // first one's owner.
    owner = &groupOwner;
}

void KInstallGroupPresetBars()
{
    KPluginParameters::SetGroupPresetsBuilder([](KPanel* group, KParameterInfo& info) {
        auto* presets = dynamic_cast<KPresetManagerBase*>(info.attached);
        if (presets == nullptr || group == nullptr)
            return;
        presets->CreateRandomButton(group);
        presets->CreatePresetBar(group, false, false);
    });
}
