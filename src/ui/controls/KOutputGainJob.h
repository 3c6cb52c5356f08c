#pragma once
// The automatic output gain job: the AGC measures the output for about four seconds while a
// progress window counts 40 steps of 100 ms on the user-interface thread, then one AGC step
// applies what it found. The product host supplies the AGC through KOutputGainJobHost.
#include <cstdint>

class KControl;

class KOutputGainJobHost
{
public:
    virtual ~KOutputGainJobHost() = default;

    // [user-interface] A measurement is under way.
    virtual bool IsAGCRunning() const = 0;
    virtual void SetAGCRunning(bool running) = 0;
    // [user-interface] Switches the AGC between measuring and not.
    virtual void ToggleAGC() = 0;
    // [user-interface] One AGC step with the host's AGC state.
    virtual void StepAGC() = 0;
    // [user-interface] The editor control that owns the progress window (null: none).
    virtual KControl* GetEditorControl() = 0;
};

namespace KOutputGainJob
{
constexpr int32_t StepCount = 40;
constexpr uint32_t StepMilliseconds = 100;
constexpr const char* InfoText = "Computing optimal output gain using AGC";

// The pause between two steps. The system's sleep unless a test sets its own.
using Sleep = void (*)(uint32_t milliseconds);
// [any thread] Installs the pause (null: the system's sleep); the previous one is returned.
Sleep SetSleep(Sleep sleep);
}  // namespace KOutputGainJob

// [user-interface] With a measurement under way, only the AGC step. Otherwise the AGC is switched
// on, the wait cursor shown and the progress window counts the steps; then the AGC step, and the
// window, the cursor, the running flag and the AGC are put back. A failure on the way (the
// exception goes on to the caller) puts them back too, without the step, so the AGC is never left
// measuring.
void RunOutputGainJob(KOutputGainJobHost& host);
