/*
 * Sets up grouping and spacing controls entirely in their constructors, with no painting or event
 * code of their own. KContainer takes KPanel's unframed path and then adds its flag.
 */
#include "ui/controls/KPanel.h"

#include <algorithm>

#include "ui/controls/KControlNames.h"

KPanel::KPanel(KControl* parent, const KString& id, bool framed) : KControl(parent, id)
{
    SetControlTypeField(framed ? KControlTypePanel : KControlTypeEmpty);
    SetTabStopFlag(false);
    SetPassiveFlag(true);
    // Comes after the type is set, because the default size depends on it.
    ResetSizeToStyle();
}

KPanel::~KPanel() = default;

KContainer::KContainer(KControl* parent, const KString& id) : KPanel(parent, id, false)
{
    SetFlag(FlagContainer, true);
}

KContainer::~KContainer() = default;

KSpacer::KSpacer(KControl* parent, const KString& id, int32_t width, int32_t height) : KControl(parent, id)
{
    SetControlTypeField(KControlTypeEmpty);
    // A negative gap would shrink its neighbours' cells; it is no gap.
    SetMinimalClientSize(std::max(0, width), std::max(0, height));
    SetLayoutRatio(0, 0);
}

KSpacer::~KSpacer() = default;
