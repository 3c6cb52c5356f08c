#include "ui/window/style/KStyleConfigurator.h"

#include <atomic>

namespace
{
std::atomic<KBaseStyleConfigurator> baseConfigurator{nullptr};
std::atomic<KTexturedStyleConfigurator> texturedConfigurator{nullptr};
}  // namespace

KBaseStyleConfigurator KSetBaseStyleConfigurator(KBaseStyleConfigurator configurator)
{
    return baseConfigurator.exchange(configurator);
}

KTexturedStyleConfigurator KSetTexturedStyleConfigurator(KTexturedStyleConfigurator configurator)
{
    return texturedConfigurator.exchange(configurator);
}

KBaseStyleConfigurator KGetBaseStyleConfigurator() { return baseConfigurator.load(); }

KTexturedStyleConfigurator KGetTexturedStyleConfigurator() { return texturedConfigurator.load(); }
