#pragma once
// How the preset manager "KSignalGenerator" reaches its owner, a signal generator: a preset is the
// generator's XML form (its Store element) under the name the user gives it. The editor that owns
// the manager refreshes itself on the manager's change event.
#include <cstdint>

#include "dsp/KSignalGenerator.h"
#include "io/KXMLItem.h"
#include "presets/KPresetManager.h"

template <>
struct KPresetOwnerTraits<KSignalGenerator>
{
    static constexpr bool LoadCounts = false;
    // [user-interface] The generator reads the element and recomputes its table.
    static bool Load(KSignalGenerator& owner, KXMLItem& preset, KObject* /*control*/)
    {
        owner.LoadFromXml(preset);
        return true;
    }
    // [user-interface] Asks for the name (unless kept), then the generator writes itself.
    static bool Store(KSignalGenerator& owner, KXMLItem& preset, int32_t count, KObject* control, bool keepName)
    {
        if (!KPromptNewPresetName(preset, count, control, keepName))
            return false;
        owner.Store(preset);
        return true;
    }
};

using KSignalGeneratorPresetManager = KPresetManagerT<KSignalGenerator>;
