#pragma once
// The presets of one parameter group of a plug-in: the owner KPresetManagerPluginGroupBase names
// the plug-in and the group's first descriptor; a preset holds the group's parameters as
// KPlugin::SaveParameterGroup writes them (named by the user). KPresetManagerPluginGroup is the
// manager and its owner in one object, which a group descriptor carries as its attached object;
// the parameter panel then gives the group its "Random" button and a one-button preset bar.
#include <cstdint>

#include "core/KString.h"
#include "io/KXMLItem.h"
#include "plugin/KPlugin.h"
#include "presets/KPresetManager.h"

class KPresetManagerPluginGroupBase
{
public:
    // [user-interface] The group's parameters from the plain element (the plug-in updates itself
    // and tells its host); true.
    bool LoadPreset(KXMLItem& preset, KObject* control);
    // [user-interface] Asks for the name (unless kept), then the group's parameters. False when
    // cancelled or without a plug-in.
    bool StorePreset(KXMLItem& preset, int32_t count, KObject* control, bool keepName);

    KPlugin* plugin = nullptr;  // not owned
    int32_t group = -1;         // the index of the group's descriptor
};

class KPresetManagerPluginGroup : public KPresetManagerT<KPresetManagerPluginGroupBase>
{
public:
    // The group sets the manager's name: the stem of its presets file.
    KPresetManagerPluginGroup(KPlugin* plugin, int32_t group, const KString& presetsName);
    KPresetManagerPluginGroup(const KPresetManagerPluginGroup&) = delete;
    KPresetManagerPluginGroup& operator=(const KPresetManagerPluginGroup&) = delete;

    KPresetManagerPluginGroupBase groupOwner;
};

// [host set-up] Groups of the parameter panel whose descriptor carries a preset manager get its
// "Random" button and its preset bar (presets button only, direct).
void KInstallGroupPresetBars();
