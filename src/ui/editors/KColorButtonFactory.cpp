/*
 * Makes colour buttons through one replaceable function pointer shared by the whole process, and
 * falls back to a colour select button while none is installed.
 */
#include "ui/editors/KColorButtonFactory.h"

#include "ui/controls/KColorButton.h"
#include "ui/controls/KColorSelectButton.h"

namespace
{
KColorButtonFactory installedFactory = nullptr;
}

KColorButtonFactory KSetColorButtonFactory(KColorButtonFactory factory)
{
    // Handed back so that the caller can restore it later.
    const KColorButtonFactory previous = installedFactory;
    installedFactory = factory;
    return previous;
}

KColorButton* KCreateColorButton(KControl* parent, const KString& id)
{
    if (installedFactory != nullptr)
        return installedFactory(parent, id);
    // By default a click opens the colour editor window.
    return new KColorSelectButton(parent, id);
}
