#include "presets/KPresetManager.h"

KPresetManagerBase::~KPresetManagerBase() = default;

void KPresetManagerBase::Randomize(void*) {}
