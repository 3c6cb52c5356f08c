#include "platform/window/KWinSystem.h"

#include "platform/window/headless/KHeadlessSystem.h"

namespace KWin
{

// Windows in memory until the X11 back end joins: every operation works, nothing is seen.
std::unique_ptr<System> CreateSystem() { return std::make_unique<HeadlessSystem>(); }

}  // namespace KWin
