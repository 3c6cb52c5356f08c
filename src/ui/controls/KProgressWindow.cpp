/*
 * Keeps a window alive while a long operation runs and feeds it progress. SetProgress stores a
 * level's value and calls Refresh, which folds the inner levels into the outer ones, updates the
 * times and now and then pumps messages. A Cancel click handled by that pump only sets flags; the
 * operation's next call into the window raises the exception. Worker threads use PostProgress
 * instead, which leaves values in atomic slots and has one event carry them to the user-interface
 * thread.
 */
#include "ui/controls/KProgressWindow.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include "core/KEventProcessor.h"
#include "core/KException.h"
#include "core/KFormatter.h"
#include "plugin/KUnitText.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KPanelGradient.h"
#include "ui/controls/KProgressBar.h"
#include "ui/controls/KStatic.h"
#include "ui/window/KWindowSystem.h"
#include "ui/window/layout/KLayoutClient.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/style/KStyleNames.h"

namespace
{
// Null stands for the steady clock. Shared by all windows, hence atomic.
std::atomic<KProgressWindow::Clock> gClock{nullptr};

// Text shown as one value line (format 24), made private in the default format.
KContentDataRef StatisticsContent(const KString& text)
{
    KContentDataRef content(text, KContentDataRef::ValueDisplayWord);
    content.Edit().textFormat = KContentData::DefaultTextFormat;
    return content;
}

// A level out of range is moved to the nearest one: -1 becomes 0, 9 becomes 3.
int32_t ClampLevel(int32_t level) { return std::clamp(level, 0, KProgressWindow::MaxLevels - 1); }
}  // namespace

KProgressWindow::Clock KProgressWindow::SetClock(Clock clock) { return gClock.exchange(clock); }

uint64_t KProgressWindow::Now()
{
    // Loaded once, so a SetClock on another thread cannot turn the pointer null between the test
    // and the call.
    if (Clock clock = gClock.load())
        return clock();
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

KProgressWindow::KProgressWindow(const KContentDataRef& info, KControl* owner, double minimum, double maximum,
                                 double start, bool withCancel, int32_t levels, const KString& caption)
    : KWindow(owner, KString(), caption.IsEmpty() ? KTranslate(KString("Wait please...")) : caption, 0)
{
    InitWindow();
    {
        TreeLock guard(this, TreeLockExclusive);
        SetShowHelp(4);
        SetCaptionTypeField(KCaptionTypeNone);
    }
    // The title strip: the info text as one centred line in the large font.
    KContentDataRef title = info.AddRef();
    // Edit works on a private copy, so the info line of level 0, built from the same content
    // below, keeps its own font.
    title.Edit().font = KStdFontLarge3;
    auto* gradient = new KPanelGradientBlack(this, KString("gradient"), title, true);
    (new KLayoutTop(this))->AttachControl(gradient);

    cancelButton = new KButton(
        this, KString("cancel"),
        KContentDataRef::FromTextAndIcon(KTranslate(KString("Cancel")), KStdIconCancel, KContentData::PictureLeft),
        this, &KProgressWindow::OnCancel);
    cancelButton->SetVisible(withCancel);
    (new KLayoutBottom(this))->AttachControl(cancelButton);

    statisticsContainer = new KContainer(this, KString("StatisticsContainer"));
    (new KLayoutBottom(this))->AttachControl(statisticsContainer);
    auto* picture =
        new KStatic(statisticsContainer, KString("image"), KContentDataRef::FromStdBitmap(KStdBitmapNotice, 0), false);
    statistics = new KStatic(statisticsContainer, KString("Statistics"), StatisticsContent(KString()), false);
    customStatistics =
        new KStatic(statisticsContainer, KString("CustomStatistics"), StatisticsContent(KString()), false);
    {
        TreeLock guard(this, TreeLockExclusive);
        statistics->SetMinimalClientSize(250, 0);
    }
    auto* row = new KLayoutLeft(statisticsContainer);
    row->AttachControl(picture);
    row->AttachControl(statistics);
    row->AttachControl(customStatistics);

    auto* column = new KLayoutVertical(this);
    // All MaxLevels rows are built, whatever the level count, so the arrays hold no null
    // afterwards and SetLevelCount has only to show or hide.
    for (int32_t i = 0; i < MaxLevels; ++i)
    {
        infos[size_t(i)] =
            new KStatic(this, KString("info"), i == 0 ? info.AddRef() : KContentDataRef::MakeEmpty(), true);
        bars[size_t(i)] = new KProgressBar(this, KString("progress"), minimum, maximum);
        // The bounds are put in order first because std::clamp needs low <= high and a bar may run
        // downwards: from 100 to 0, a start of 120 becomes 100.
        values[size_t(i)] =
            i == 0 ? std::clamp(start, std::min(minimum, maximum), std::max(minimum, maximum)) : minimum;
        {
            TreeLock guard(this, TreeLockExclusive);
            infos[size_t(i)]->SetLayoutRatio(100, infos[size_t(i)]->GetLayoutRatioY());
            infos[size_t(i)]->SetLayoutBorder(10, 10);
            infos[size_t(i)]->SetMinimalClientSize(0, 40);
            bars[size_t(i)]->SetLayoutBorder(3, 3);
        }
        bars[size_t(i)]->SetValue(values[size_t(i)]);
        column->AttachControl(infos[size_t(i)]);
        column->AttachControl(bars[size_t(i)]);
    }
    SetLevelCount(levels);
    cancellable = true;
    statisticsShown = true;
    statisticsContainer->SetVisible(true);
    startTime = Now();
    // The three lines are there before the window measures itself.
    UpdateText();
    // NaN marks an empty slot. The slots are emptied before the handler is attached, since it
    // would take any other number for posted progress.
    for (std::atomic<double>& value : posted)
        value.store(std::nan(""), std::memory_order_relaxed);
    postedProgress.AddHandler(this, &KProgressWindow::OnPostedProgress);
}

KProgressWindow::~KProgressWindow()
{
    // A progress still posted reaches no window.
    if (KEventProcessor* processor = KGetEventProcessor())
        processor->RemoveEvent(&postedProgress);
}

void KProgressWindow::PostProgress(double x, int32_t level)
{
    // NaN is the mark of an empty slot and cannot be posted as a value.
    if (std::isnan(x))
        return;
    // The value is stored before the flag is tested, so an event already on its way can still pick
    // it up.
    posted[size_t(ClampLevel(level))].store(x, std::memory_order_release);
    // One event on its way carries every value posted until it runs.
    if (!postPending.exchange(true, std::memory_order_acq_rel))
        postedProgress.Post(KOnNotifyParams{});
}

void KProgressWindow::OnPostedProgress(KOnNotifyParams*)
{
    // Cleared before the slots are read. Cleared afterwards, a value stored in between would find
    // the flag set, post no event and stay in its slot.
    postPending.store(false, std::memory_order_release);
    // Outer levels go first because SetProgress resets the deeper ones: with 2 posted for level 0
    // and 5 for level 1, the reverse order would wipe out the 5.
    for (int32_t level = 0; level < MaxLevels; ++level)
    {
        // Reading and emptying are one step, so a value posted at the same moment is either taken
        // now or left for the next event.
        const double x = posted[size_t(level)].exchange(std::nan(""), std::memory_order_acq_rel);
        if (std::isnan(x))
            continue;
        // A cancelled window takes no more: the worker learns it through IsCancelRequested.
        if (IsCancelRequested())
            return;
        try
        {
            SetProgress(x, level);
        }
        catch (const KException&)
        {
            // Cancelled through the caller's own flag: the worker stops on its side.
            return;
        }
    }
}

void KProgressWindow::SetLevelCount(int32_t count)
{
    {
        TreeLock guard(this, TreeLockExclusive);
        levelCount = std::clamp(count, 1, MaxLevels);
        for (int32_t i = 0; i < MaxLevels; ++i)
        {
            infos[size_t(i)]->SetVisible(i < levelCount);
            bars[size_t(i)]->SetVisible(i < levelCount);
        }
    }
    // Laid out after the lock scope above has ended.
    UpdateLayout();
}

void KProgressWindow::CheckCancelled()
{
    if (cancellable && cancelFlag != nullptr && *cancelFlag)
        KRaise(KString("Processing has been cancelled."));
}

void KProgressWindow::SetProgress(double x, int32_t level)
{
    CheckCancelled();
    level = ClampLevel(level);
    const KProgressBar* bar = bars[size_t(level)];
    const double low = std::min(bar->GetMinimum(), bar->GetMaximum());
    const double high = std::max(bar->GetMinimum(), bar->GetMaximum());
    // A value that is no number changes nothing.
    if (std::isnan(x))
        return;
    x = std::clamp(x, low, high);
    // Tested before the early return below, so setting the minimum again restarts the timing even
    // if the value does not change.
    if (x == bar->GetMinimum() && statisticsShown && level == 0)
        startTime = Now();
    // An unchanged value skips Refresh, and with it the repaint and the message pump.
    if (std::fabs(values[size_t(level)] - x) < 1e-50)
        return;
    values[size_t(level)] = x;
    for (int32_t deeper = level + 1; deeper < MaxLevels; ++deeper)
        values[size_t(deeper)] = bars[size_t(deeper)]->GetMinimum();
    Refresh();
}

void KProgressWindow::AddProgress(double x, int32_t level)
{
    CheckCancelled();
    level = ClampLevel(level);
    // SetProgress clamps the sum: 95 plus 10 in a range up to 100 gives 100.
    SetProgress(values[size_t(level)] + x, level);
}

void KProgressWindow::Refresh()
{
    CheckCancelled();
    double carry = 0.0;
    // From the innermost visible level outwards, each bar's position is carried into the next.
    // With an inner bar at 0.5, an outer value of 3 in 0 to 10 and a step of 1, the outer bar
    // shows 3.5. Only the bar gets the sum; values stays as set, so repeated calls do not add the
    // share twice.
    for (int32_t level = levelCount - 1; level >= 0; --level)
    {
        KProgressBar* bar = bars[size_t(level)];
        bar->SetValue(values[size_t(level)] + carry * steps[size_t(level)]);
        carry = bar->GetPosition();
    }
    UpdateText();
    const uint64_t now = Now();
    // The first call passes whatever the clock says. After a refresh at 1000, a call at 1060 stops
    // here and one at 1100 goes on.
    if (refreshedOnce && now - lastRefresh < RefreshMilliseconds)
        return;
    // Noted before the pump, because a handled message can lead back into Refresh; the inner call
    // then finds a recent time and does not pump again at once.
    refreshedOnce = true;
    lastRefresh = now;
    UpdateNow();
    PumpMessages();
}

KString KProgressWindow::FormatDuration(int64_t seconds) { return KFormatDuration(seconds); }

void KProgressWindow::UpdateText()
{
    if (!statisticsShown)
        return;
    const double p = std::clamp(bars[0]->GetPosition(), 0.0, 1.0);
    const int64_t elapsed = int64_t((Now() - startTime) / 1000);
    KString estimatedText, remainingText;
    // Near zero the quotient would be meaningless, so both texts stay empty. With 30 seconds
    // elapsed at position 0.25, the estimate is 120 and the remainder 90.
    if (p > 1e-8)
    {
        const int64_t estimated = int64_t(std::trunc(double(elapsed) / p));
        estimatedText = FormatDuration(estimated);
        remainingText = FormatDuration(estimated - elapsed);
    }
    const KString text = KFormatterRef(KTranslate(KString("Elapsed: {0}\nEstimated: {1}\nRemaining: {2}")))
                             .Arg(FormatDuration(elapsed))
                             .Arg(estimatedText)
                             .Arg(remainingText)
                             .GetText();
    statistics->SetContent(StatisticsContent(text));
    if (!customText.IsEmpty())
        customStatistics->SetContent(StatisticsContent(customText));
}

void KProgressWindow::PumpMessages()
{
    if (KWindowSystem* system = KGetControlServices().GetWindowSystem())
        system->PumpMessages(0);
}

// The step is in units of the level's own value: at 40 with a step of 20, an inner bar at half
// shows 50. A step that is not finite is ignored.
void KProgressWindow::SetStep(int32_t level, double step)
{
    if (std::isfinite(step))
        steps[size_t(ClampLevel(level))] = step;
}

// Only stored here; the next UpdateText puts it on the window.
void KProgressWindow::SetCustomStatistics(const KString& text) { customText = text; }

// The pointer itself is kept, so the caller's flag must live as long as the window may read or set
// it.
void KProgressWindow::SetCancelFlag(bool* flag) { cancelFlag = flag != nullptr ? flag : &ownCancelFlag; }

// A level out of range gives null here and is not clamped as in the setters. Hidden levels are
// returned too.
KProgressBar* KProgressWindow::GetBar(int32_t level) const
{
    return level >= 0 && level < MaxLevels ? bars[size_t(level)] : nullptr;
}

KStatic* KProgressWindow::GetInfo(int32_t level) const
{
    return level >= 0 && level < MaxLevels ? infos[size_t(level)] : nullptr;
}

void KProgressWindow::Layout()
{
    KWindow::Layout();
    if (statisticsShown)
        StartTimer(StatisticsMilliseconds);
    else
        StopTimer();
    Refresh();
    UpdateText();
}

// UpdateText makes no cancel check, so the timer does not raise the cancel exception.
void KProgressWindow::OnTimer() { UpdateText(); }

void KProgressWindow::OnCancel(KOnClickParams*)
{
    // "No" is the default: a stray Enter lets the operation go on.
    if (!KAskQuestion(KTranslate(KString("Are you sure you want to cancel the operation?")), this, 0, KString()))
        return;
    // This flag stops the operation through CheckCancelled; cancelRequested below is the one
    // worker threads can read.
    if (cancelFlag != nullptr)
        *cancelFlag = true;
    cancelled = true;
    cancelRequested.store(true, std::memory_order_release);
}
