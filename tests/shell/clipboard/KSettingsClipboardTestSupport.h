// What the settings clipboard tests share: instances of the product host in a private home, and
// their settings moved away from where a fresh instance has them.
#pragma once

#include "shell/KKelvaneAudioEffectPlugin.h"
#include "shell/KShellTestSupport.h"

namespace KSettingsClipboardTest
{

// Moves every parameter of the effect away from where a fresh instance has it (the host
// parameters after them, of multiparameters and MIDI controllers, are settings of their own).
inline void Change(KKelvaneAudioEffectPlugin& host)
{
    for (int32_t i = 0; i < host.effect->GetDescriptorCount(); ++i)
        host.SetParameter(i, host.GetParameter(i) < 0.5 ? 0.8 : 0.2, false);
}

}  // namespace KSettingsClipboardTest
