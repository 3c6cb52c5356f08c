#include "platform/window/KWinSystem.h"

#include "platform/window/headless/KHeadlessSystem.h"
#include "platform/window/x11/KX11System.h"

namespace KWin
{

// X11 when a display opens; otherwise windows in memory: every operation works, nothing is seen.
std::unique_ptr<System> CreateSystem()
{
    if (std::unique_ptr<X11System> x11 = X11System::Open())
        return x11;
    return std::make_unique<HeadlessSystem>();
}

}  // namespace KWin
