#pragma once
// KWindowMenu: a free-form pop-up window used as a menu of buttons. Shown modally over an owner,
// it answers the modal value of the button that was clicked; values below FirstChoice (closing by
// Escape, deactivation or a click outside) mean that nothing was chosen.
#include <cstdint>

#include "core/KString.h"
#include "ui/controls/KWindow.h"

class KWindowMenu : public KWindow
{
public:
    // The modal values of the buttons start here.
    static constexpr int32_t FirstChoice = 100;
    static bool IsChoice(int32_t result) { return result >= FirstChoice; }

    // [user-interface] A window without owner or caption that closes when deactivated.
    explicit KWindowMenu(const KString& id);
    ~KWindowMenu() override;

    // A press outside the window closes it with 2 (the window holds the pointer while open).
    int32_t PreviewEvent(KControl* child, KSystemEvent& event) override;
    int32_t OnEvent(KSystemEvent& event) override;
};
