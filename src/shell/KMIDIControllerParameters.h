// KMIDIControllerParameters: the record values of the MIDI assignments as host parameters, and
// the MIDI entries a VST3 host sees.
//
// For controller n (1..32): "Controller n Enabled/Value/MaxValue/Range/Invert" in the group
// "MIDI controllers"; for note controller n: "Note controller n Enabled/Value/MaxValue" in the
// group "MIDI note controllers". The prefix is written into the descriptors' own names.
#pragma once

#include <cstdint>

#include "core/KString.h"

class KAutomationRegistry;
class KMIDIControllers;
class ParameterBaseCustom;

namespace KMIDIControllerParameters
{
constexpr int32_t ControllerParameterCount = 5;
constexpr int32_t NoteControllerParameterCount = 3;
constexpr int32_t FlagWord = 73;
constexpr int32_t TotalCount = 32 * ControllerParameterCount + 32 * NoteControllerParameterCount;

// Makes the 256 parameters in order and registers them with the plug-in. Run once.
void Create(KAutomationRegistry& plugin, KMIDIControllers& tables);

}  // namespace KMIDIControllerParameters
