#include "ui/controls/KOutputGainJob.h"

#include <atomic>
#include <exception>
#include <memory>

#include "core/KString.h"
#include "platform/os/KOSTime.h"
#include "plugin/KContentData.h"
#include "ui/controls/KProgressWindow.h"
#include "ui/window/KWindows.h"
#include "ui/window/style/KStyleNames.h"

namespace
{
std::atomic<KOutputGainJob::Sleep> gSleep{nullptr};

void Pause(uint32_t milliseconds)
{
    if (KOutputGainJob::Sleep sleep = gSleep.load())
        sleep(milliseconds);
    else
        KOS::SleepMilliseconds(milliseconds);
}

// The window layer's forced cursor (-1: none), and the hover state taken again under it.
void ForceCursor(int32_t cursor)
{
    if (KWindows* windows = KGetWindows())
    {
        windows->SetForcedCursor(cursor);
        windows->RefreshHover();
    }
}

// Everything the job changed while it ran, put back in the order of the job's last step. Each
// part runs even when one before it failed, so the AGC is switched back whatever happens; the
// first failure is handed back.
std::exception_ptr Restore(KOutputGainJobHost& host, std::unique_ptr<KProgressWindow>& window) noexcept
{
    std::exception_ptr first;
    const auto run = [&first](auto&& part) {
        try
        {
            part();
        }
        catch (...)
        {
            if (!first)
                first = std::current_exception();
        }
    };
    run([&] { window.reset(); });
    run([] { ForceCursor(-1); });
    run([&] { host.SetAGCRunning(false); });
    run([&] { host.ToggleAGC(); });
    return first;
}
}  // namespace

KOutputGainJob::Sleep KOutputGainJob::SetSleep(Sleep sleep) { return gSleep.exchange(sleep); }

void RunOutputGainJob(KOutputGainJobHost& host)
{
    if (host.IsAGCRunning())
    {
        host.StepAGC();
        return;
    }
    host.SetAGCRunning(true);
    try
    {
        host.ToggleAGC();
    }
    catch (...)
    {
        // The AGC did not switch: nothing to switch back.
        host.SetAGCRunning(false);
        throw;
    }
    std::unique_ptr<KProgressWindow> window;
    try
    {
        ForceCursor(KStdCursorWait);
        KControl* editor = host.GetEditorControl();
        window = std::make_unique<KProgressWindow>(
            KContentDataRef(KString(KOutputGainJob::InfoText), KContentDataRef::ValueDisplayWord), editor, 0.0,
            double(KOutputGainJob::StepCount), 0.0, false, 1, KString());
        window->Show(editor);
        for (int32_t step = 1; step <= KOutputGainJob::StepCount; ++step)
        {
            window->CheckCancelled();
            window->SetProgress(double(step), 0);
            Pause(KOutputGainJob::StepMilliseconds);
        }
        host.StepAGC();
    }
    catch (...)
    {
        // The failure that ended the job is the one the caller hears of.
        Restore(host, window);
        throw;
    }
    if (std::exception_ptr failure = Restore(host, window))
        std::rethrow_exception(failure);
}
