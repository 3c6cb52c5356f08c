// The product's editor until the equalizer's own exists: one panel, built by the user-interface
// loader from the description below, with knobs for the output gain and band 1's frequency, gain
// and Q and a switcher for band 1's filter type, each bound to the host parameter of its name.
#pragma once

#include "core/KString.h"

class KAudioPlugin;
class KControl;
class KParameterControlBindings;

// The description: a "top" layout with the panel, the panel a grid of three columns.
const char* KStandInEditorDescription();

// [user-interface & editor lock held] Builds the description's controls into root, labels the knobs
// and binds every control to its parameter through bindings. The controls a plug-in lacks the
// parameter of stay unbound. Answers how many were bound.
int32_t KBuildStandInEditor(KControl* root, KAudioPlugin* plugin, KParameterControlBindings& bindings);
