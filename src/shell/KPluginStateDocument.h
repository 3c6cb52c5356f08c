// KPluginStateDocument: the shell's nodes of the plug-in's "settings" document, in both
// directions. The product host calls these from its Store and StoreSettings:
//
//   StoreAdapterNodes     version, channel and surround mode, MIDI switches, the preset-trigger
//                         controller, bypass and the LFO block limit (whole state only);
//   StoreStandardSettings the parts that follow the effect's own nodes in every settings element
//                         (state, presets, settings slots): MIDI controllers and multiparameters
//                         through the hooks, then the active-preset state and the preset index.
//
// Values with a default are written only when they differ from it (and removed otherwise); a
// missing attribute reads as its default. Everything read here is outside input: values that
// index or size something are bounded before they are used.
#pragma once

#include <cstdint>

#include "core/KString.h"

class KXMLItem;
class KXMLStorage;
class KAudioPlugin;

// The fields of the shell that the document reads and writes besides the runtime's own.
struct KShellStateFields
{
    KAudioPlugin& runtime;
    int32_t& stateVersion;
    bool& triggerEnabled;
    int32_t& triggerController;
    int32_t& triggerChannel;  // 0: any
    int32_t& maxLFOBlockSize;
    int32_t& currentPresetIndex;
};

// The switches of the shell that the state carries and whose subsystems (MIDI controllers,
// active presets) keep them. Held by the product host until those subsystems hold their own.
struct KShellStateSwitches
{
    bool controllersEnabled = false;
    bool noteControllersEnabled = false;
    bool activePresetsEdit = false;
    int32_t currentActivePreset = 0;
};

// What StoreStandardSettings hands on to the subsystems that store their own children.
class KStandardSettingsHooks
{
public:
    virtual ~KStandardSettingsHooks() = default;
    // [any thread & settings lock held] "Controllers" and "NoteControllers".
    virtual void StoreControllers(KXMLStorage& /*context*/) {}
    // [any thread & settings lock held] The "MultiParameters" child (created in both directions
    // before this is called).
    virtual void StoreMultiParameters(KXMLStorage& /*context*/, KXMLItem& /*multiParameters*/) {}
};

class KPluginStateDocument
{
public:
    // The version of documents that carry none.
    static constexpr int32_t MissingVersion = 0x50300;
    // The LFO block limit that is not written.
    static constexpr int32_t StoredDefaultMaxLFOBlockSize = 256;
    // Bounds of a loaded LFO block limit (a sub-block never exceeds it; 0 would never advance).
    static constexpr int32_t MinMaxLFOBlockSize = 1;
    static constexpr int32_t MaxMaxLFOBlockSize = 65536;

    // Nodes 6 to 14 of the root element.
    static void StoreAdapterNodes(const KShellStateFields& plugin, KShellStateSwitches& switches, KXMLStorage& context);
    // [any thread & settings lock held] Controllers, multiparameters, active presets, current
    // preset index, in that order.
    static void StoreStandardSettings(const KShellStateFields& plugin, KShellStateSwitches& switches,
                                      KStandardSettingsHooks& hooks, KXMLStorage& context);
    static void StoreActivePresets(KShellStateSwitches& switches, KXMLStorage& context);
    static void StoreCurrentPresetIndex(const KShellStateFields& plugin, KXMLStorage& context);

    // ---- shared helpers
    // Decimal, stopping at the first non-digit; empty reads as 0; kept inside int32.
    static int32_t TextToInt(const KString& text);
    // Present: its integer; missing: fallback.
    static int32_t ReadInt(const KXMLItem& item, const KString& name, int32_t fallback);
    // Default-removed integer / bool in both directions.
    static void StoreIntDefault(KXMLItem& item, bool storing, const KString& name, int32_t& value,
                                int32_t defaultValue);
    static void StoreBoolDefault(KXMLItem& item, bool storing, const KString& name, bool& value, bool defaultValue);
    // Always written; missing on load leaves the value.
    static void StoreIntAlways(KXMLItem& item, bool storing, const KString& name, int32_t& value);
};
