#pragma once
// KProgressWindow: the window a long operation on the user-interface thread opens while it runs:
// a title strip, up to four nested progress levels (an info line and a bar each), an optional
// Cancel button and elapsed, estimated and remaining times. The operation drives it through
// SetProgress and AddProgress, which keep the window responsive (a repaint and a message pump at
// most every 100 ms) and end the operation with "Processing has been cancelled." once the user
// confirmed the cancel question.
#include <array>
#include <atomic>
#include <cstdint>

#include "core/KEvent.h"
#include "core/KString.h"
#include "plugin/KContentData.h"
#include "ui/controls/KWindow.h"

class KButton;
class KContainer;
class KProgressBar;
class KStatic;

class KProgressWindow : public KWindow
{
public:
    static constexpr int32_t MaxLevels = 4;
    // Forced repaints and message pumps are this far apart at least.
    static constexpr uint64_t RefreshMilliseconds = 100;
    // The statistics are rebuilt this often while the window is shown.
    static constexpr int32_t StatisticsMilliseconds = 1000;

    // A monotonic clock in milliseconds: elapsed times and the repaint pacing. A steady clock
    // unless a test sets its own.
    using Clock = uint64_t (*)();
    // [any thread] Installs the clock (null: the steady clock); the previous one is returned.
    static Clock SetClock(Clock clock);

    // [user-interface] info is the text of level 0; an empty caption gives "Wait please...".
    // Each level's bar runs from minimum to maximum; level 0 starts at start.
    KProgressWindow(const KContentDataRef& info, KControl* owner, double minimum, double maximum, double start,
                    bool cancellable, int32_t levels, const KString& caption);
    ~KProgressWindow() override;

    // [user-interface] Levels clamped to 1 .. 4; the rows below are hidden; laid out again.
    void SetLevelCount(int32_t count);
    int32_t GetLevelCount() const { return levelCount; }
    // [user-interface] Raises "Processing has been cancelled." once the user confirmed Cancel.
    void CheckCancelled();
    // [user-interface] The level's value, clamped to its bar's range; deeper levels start over.
    // A value at the minimum of level 0 restarts the timing.
    void SetProgress(double x, int32_t level);
    // [user-interface] The level's value moved by x.
    void AddProgress(double x, int32_t level);
    // [user-interface] The bars from the values (a finished inner level adds one step to the
    // level above), the statistics, and at most every 100 ms a repaint and a message pump.
    void Refresh();
    // [user-interface] "Elapsed: {0}\nEstimated: {1}\nRemaining: {2}" from the first bar.
    void UpdateText();
    // [user-interface] The window layer handles what is queued for the window.
    void PumpMessages();

    // [any thread] A worker's progress: the latest value of each level reaches the window on the
    // user-interface thread (SetProgress there), however often the worker posts.
    void PostProgress(double x, int32_t level);
    // [any thread] The user confirmed Cancel: a worker polls this instead of CheckCancelled.
    bool IsCancelRequested() const { return cancelRequested.load(std::memory_order_acquire); }

    // The share of a level's range that one finished inner level adds (1 by default).
    void SetStep(int32_t level, double step);
    void SetCustomStatistics(const KString& text);
    // A flag the caller reads as well: Cancel sets it (null: the window's own).
    void SetCancelFlag(bool* flag);
    bool IsCancelled() const { return cancelled; }

    KProgressBar* GetBar(int32_t level) const;
    KStatic* GetInfo(int32_t level) const;
    KStatic* GetStatistics() const { return statistics; }
    KButton* GetCancelButton() const { return cancelButton; }

    // The text of a duration (whole seconds) as the statistics show it.
    static KString FormatDuration(int64_t seconds);

    void Layout() override;
    void OnTimer() override;

private:
    // The Cancel button's handler: the question, and on Yes both flags.
    void OnCancel(KOnClickParams* params);
    // [user-interface] The posted values of the workers into the levels.
    void OnPostedProgress(KOnNotifyParams* params);
    static uint64_t Now();

    int32_t levelCount = 1;
    std::array<KProgressBar*, MaxLevels> bars{};
    std::array<KStatic*, MaxLevels> infos{};
    KButton* cancelButton = nullptr;
    KContainer* statisticsContainer = nullptr;
    KStatic* statistics = nullptr;
    KStatic* customStatistics = nullptr;
    uint64_t startTime = 0;  // milliseconds of the clock
    std::array<double, MaxLevels> steps{1.0, 1.0, 1.0, 1.0};
    std::array<double, MaxLevels> values{};
    bool ownCancelFlag = false;
    bool* cancelFlag = &ownCancelFlag;
    bool cancelled = false;
    bool cancellable = true;
    bool statisticsShown = true;
    KString customText;
    uint64_t lastRefresh = 0;
    bool refreshedOnce = false;
    std::atomic<bool> cancelRequested{false};
    // The latest posted value per level (NaN: none waiting) and whether an event is on its way.
    std::array<std::atomic<double>, MaxLevels> posted;
    std::atomic<bool> postPending{false};
    KEvent<KOnNotifyParams> postedProgress;
};
