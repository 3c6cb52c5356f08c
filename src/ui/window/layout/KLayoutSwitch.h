#pragma once
// KLayoutSwitch: several controls share one place and only the first visible one is shown there.
// The size pass counts every control, visible or not, so switching between them never changes the
// owner's minimal size.
#include "ui/window/layout/KLayout.h"

class KLayoutSwitch : public KLayout
{
public:
    // [user-interface]
    explicit KLayoutSwitch(KControl* owner) : KLayout(owner) {}

    KRect GetClientArea(KControl* owner, const KRect& rect) override;
    void Arrange(KControl* owner, KLayoutSizes& sizes, const SizeComputer& computer) override;
    // The OR of all its controls' flags, visible or not.
    int32_t GetStretchFlags() override;

    // [user-interface] Shows the control and hides every other one the switch places (all of them
    // for none), with the root's open flag off meanwhile, so that nothing moves the focus, lays out
    // or repaints on the way; with relayout the parent is laid out once afterwards. Exclusive lock.
    void ShowOnly(KControl* control, bool relayout);
};
