// A control whose next paint, once armed, waits at a gate: it holds the user-interface thread inside
// a paint of the window it lies in until the test opens the gate.
#pragma once

#include <atomic>

#include "common/KTestGate.h"
#include "core/KString.h"
#include "ui/controls/KControl.h"

class KTestHeldPaint : public KControl
{
public:
    KTestHeldPaint(KControl* parent, KTestGate& gate) : KControl(parent, KString("heldPaint")), gate(gate) {}
    void Paint(KDrawer*) override
    {
        if (armed.exchange(false))
            gate.Wait();
    }
    std::atomic<bool> armed{false};

private:
    KTestGate& gate;
};
