/*
 * Connects two preset managers to one set of analyser settings, one for the whole and one for the
 * prefilter curve. Each owner stores or loads its part under the shared lock, and both kinds of
 * load end in Loaded, which runs the matching callback and then refreshes the window.
 */
#include "presets/KAnalyzerSettingsPresets.h"

#include <utility>

#include "io/KXMLItem.h"
#include "ui/controls/KControl.h"

KAnalyzerSettingsPresets::KAnalyzerSettingsPresets(KAnalyzerSettings& settings, KSynchronizer* lock,
                                                   Reinitialise reinitialise)
    : settings_(settings),
      lock_(lock),
      reinitialise_(std::move(reinitialise)),
      settingsOwner_(*this),
      prefilterOwner_(*this)
{
    settingsPresets_.name = KString("KSpectralAnalyzer");
    settingsPresets_.owner = &settingsOwner_;
    prefilterPresets_.name = KString("KSpectralAnalyzerPrefilter");
    prefilterPresets_.owner = &prefilterOwner_;
}

void KAnalyzerSettingsPresets::Loaded(bool prefilter)
{
    // A prefilter preset falls back to the general callback when no prefilter callback is set, so
    // the analyser still follows the new curve.
    if (prefilter && prefilterReinitialise)
        prefilterReinitialise();
    else if (reinitialise_)
        reinitialise_();
    if (window != nullptr)
    {
        window->UpdateLayout();
        window->PostNotify();
    }
}

// ---------------------------------------------------------------- the analyser settings

bool KAnalyzerSettingsPresets::SettingsOwner::StorePreset(KXMLItem& preset, int32_t count, KObject* control,
                                                          bool keepName)
{
    // The prompt comes before the lock because it waits for the user, and a cancel leaves the
    // preset's settings unwritten.
    if (!KPromptNewPresetName(preset, count, control, keepName))
        return false;
    KScopedLock hold(presets_.lock_);
    presets_.settings_.StoreSettings(true, preset);
    return true;
}

bool KAnalyzerSettingsPresets::SettingsOwner::LoadPreset(KXMLItem& preset, KObject*)
{
    {
        // The inner scope ends the lock before Loaded: the settings window's callback takes the
        // same lock again to copy the values it shows.
        KScopedLock hold(presets_.lock_);
        presets_.settings_.StoreSettings(false, preset);
    }
    presets_.Loaded();
    return true;
}

// ---------------------------------------------------------------- the prefilter curve

bool KAnalyzerSettingsPresets::PrefilterOwner::StorePreset(KXMLItem& preset, int32_t count, KObject* control,
                                                           bool keepName)
{
    if (!KPromptNewPresetName(preset, count, control, keepName))
        return false;
    KScopedLock hold(presets_.lock_);
    KStoreAnalyzerEnvelope(true, preset, presets_.settings_.Prefilter);
    return true;
}

bool KAnalyzerSettingsPresets::PrefilterOwner::LoadPreset(KXMLItem& preset, KObject*)
{
    {
        KScopedLock hold(presets_.lock_);
        KStoreAnalyzerEnvelope(false, preset, presets_.settings_.Prefilter);
    }
    presets_.Loaded(true);
    return true;
}
