// KAnalyzerSettingsPresets: the two preset owners of the analyser settings window, kept by the
// window together with their managers: "KSpectralAnalyzer" keeps whole analyser settings (the
// settings' own store, prefilter and colours included), "KSpectralAnalyzerPrefilter" only the
// prefilter curve. Both read and write the settings under the analyser's lock, held only while
// they read or write; a name prompt and the refresh of the window run outside it.
#pragma once

#include <cstdint>
#include <functional>

#include "core/KEvent.h"
#include "core/KLock.h"
#include "equalizer/KAnalyzerSettings.h"
#include "presets/KPresetManager.h"

class KControl;
class KXMLItem;

class KAnalyzerSettingsPresets
{
public:
    // Brings the analyser's processing in line with loaded settings (its block size, window and
    // prefilter table); runs with the analyser's lock released.
    using Reinitialise = std::function<void()>;

    // The analyser settings as a preset owner.
    class SettingsOwner : public KEventTarget
    {
    public:
        explicit SettingsOwner(KAnalyzerSettingsPresets& presets) : presets_(presets) {}
        // [user-interface] Asks for the name (unless kept), then the settings' store under the
        // lock. False when cancelled.
        bool StorePreset(KXMLItem& preset, int32_t count, KObject* control, bool keepName);
        // [user-interface] The settings' load under the lock (every value brought into its range),
        // then the re-initialisation, the window's layout and notify event. True.
        bool LoadPreset(KXMLItem& preset, KObject* control);

    private:
        KAnalyzerSettingsPresets& presets_;
    };

    // The prefilter curve as a preset owner.
    class PrefilterOwner : public KEventTarget
    {
    public:
        explicit PrefilterOwner(KAnalyzerSettingsPresets& presets) : presets_(presets) {}
        // [user-interface] Asks for the name (unless kept), then the prefilter's points under the
        // lock. False when cancelled.
        bool StorePreset(KXMLItem& preset, int32_t count, KObject* control, bool keepName);
        // [user-interface] The prefilter's points under the lock (inside its ranges, ordered by
        // x), then the re-initialisation (the prefilter table follows the points), the window's
        // layout and notify event. True.
        bool LoadPreset(KXMLItem& preset, KObject* control);

    private:
        KAnalyzerSettingsPresets& presets_;
    };

    using SettingsManager = KPresetManagerT<SettingsOwner>;
    using PrefilterManager = KPresetManagerT<PrefilterOwner>;

    // [user-interface] lock guards the settings (null: nothing guards them); both must outlive
    // this object.
    KAnalyzerSettingsPresets(KAnalyzerSettings& settings, KSynchronizer* lock, Reinitialise reinitialise);
    KAnalyzerSettingsPresets(const KAnalyzerSettingsPresets&) = delete;
    KAnalyzerSettingsPresets& operator=(const KAnalyzerSettingsPresets&) = delete;

    KAnalyzerSettings& GetSettings() const { return settings_; }
    KSynchronizer* GetLock() const { return lock_; }
    SettingsManager& GetSettingsPresets() { return settingsPresets_; }
    PrefilterManager& GetPrefilterPresets() { return prefilterPresets_; }

    // The settings window: laid out again and notified after every load (null: none yet).
    KControl* window = nullptr;
    // What follows a prefilter preset instead of the re-initialisation, when set: a new prefilter
    // curve needs only the compensation table, not new channel states.
    Reinitialise prefilterReinitialise;

private:
    // [user-interface] What follows a load, outside the lock (prefilter: a prefilter preset).
    void Loaded(bool prefilter = false);

    KAnalyzerSettings& settings_;
    KSynchronizer* lock_;
    Reinitialise reinitialise_;
    SettingsOwner settingsOwner_;
    PrefilterOwner prefilterOwner_;
    SettingsManager settingsPresets_;
    PrefilterManager prefilterPresets_;
};
