/*
 * Turns a plug-in kind into the matching host; loading happens in the host's constructor, whose
 * HostError passes through.
 */
#include "testhost/KTestHostPlugin.h"

#include "testhost/KTestHostVST2.h"
#include "testhost/KTestHostVST3.h"

namespace KTestHost
{

std::unique_ptr<PluginHost> OpenPlugin(PluginKind kind, const std::string& path)
{
    if (kind == PluginKind::Vst2)
        return std::make_unique<Vst2Host>(path);
    return std::make_unique<Vst3Host>(path);
}

}  // namespace KTestHost
