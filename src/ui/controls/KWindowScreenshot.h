// Where a window's screenshots go: SaveScreenshot's folder and the name its numbered files start with.
#pragma once

#include "core/KString.h"

// The module's name without "Kelvane " (a name given as a library path gives the file's title).
KString KScreenshotBaseName();
// "Screenshots" in the user's data folder of the module.
KString KScreenshotFolder();
