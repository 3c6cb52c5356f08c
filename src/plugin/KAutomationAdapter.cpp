/*
 * Lets a host address the plug-in's parameters by one running index. RebuildAutomationIndex gives
 * the registered adapters consecutive index ranges, FindAutomationAdapter searches them, and calls
 * such as SetParameter and GetParameter go through it to a virtual method of the adapter found. In
 * the other direction, an adapter adds firstIndex to a local index and hands the value to its
 * plug-in. Registering adapters or destroying temporary ones does not renumber the rest, so a
 * rebuild must follow. Editor refreshes take a separate path: NeedUpdateEditor queues an adapter
 * under updateLock_, and UpdateEditorParameters later empties the queue.
 */
#include "plugin/KAutomationAdapter.h"

#include <algorithm>
#include <cmath>

#include "core/KException.h"
#include "core/KSharedRandom.h"
#include "core/KSort.h"
#include "core/KStringUtils.h"
#include "plugin/KParameterValue.h"

// Uses bits 16 to 30 of the generator's result. Dividing by 32767, the largest 15-bit number, lets
// both 0.0 and 1.0 come up; 16384, for example, gives about 0.500015.
double KDrawUniform() { return static_cast<double>((KSharedRandom::Advance() >> 16) & 0x7FFFu) / 32767.0; }

// ---------------------------------------------------------------- the adapter base

KAutomationAdapter::~KAutomationAdapter() = default;

void KAutomationAdapter::SetValue(int32_t, double, bool) {}

void KAutomationAdapter::SetValueIfChanged(int32_t index, double value, bool silent)
{
    // The limit is far below the spacing of doubles near ordinary values, so in effect this tests
    // for inequality: 0.5 and the next double differ by about 1e-16 and count as a change. A NaN
    // value fails the comparison and is not set.
    if (std::fabs(value - GetValue(index)) >= 1e-50)
        SetValue(index, value, silent);
}

double KAutomationAdapter::GetValue(int32_t) const { return 0.0; }
void KAutomationAdapter::GetValues(const int32_t* indexes, int32_t count, double* values) const
{
    for (int32_t k = 0; k < count; ++k)
        values[k] = GetValue(indexes[k]);
}
KString KAutomationAdapter::GetName(int32_t) const { return KString(); }
KString KAutomationAdapter::GetShortName(int32_t index) const { return GetName(index); }
// Ignores the index, so all parameters of an adapter share one identifier unless a derived class
// overrides this.
KString KAutomationAdapter::GetIdentifier(int32_t) const { return identifier; }
KString KAutomationAdapter::GetValueName(int32_t) const { return KString(); }
KString KAutomationAdapter::GetValueNameFrom01(int32_t, double) const { return KString(); }

double KAutomationAdapter::ParseValueName(int32_t, const KString& text) const
{
    return KStringUtils::TextToDouble(text);
}

KString KAutomationAdapter::GetUnitsName(int32_t) const { return KString(); }
bool KAutomationAdapter::IsInterpolated(int32_t) const { return false; }
void KAutomationAdapter::SetInterpolating(int32_t, bool) {}
int32_t KAutomationAdapter::GetType(int32_t) const { return 1; }
double KAutomationAdapter::GetDefaultValue(int32_t) const { return 0.5; }
// Asks the virtual GetType, so overriding the type alone also changes this answer. A list of five
// choices (type 3) still gets 0 here; its adapter has to override this method to report 4.
int32_t KAutomationAdapter::GetStepCount(int32_t index) const { return GetType(index) == 4 ? 1 : 0; }
bool KAutomationAdapter::IsList(int32_t index) const { return GetType(index) == 3; }
void KAutomationAdapter::AttachEditor() {}
void KAutomationAdapter::UpdateEditor() {}
bool KAutomationAdapter::IsRandomizable() const { return true; }

void KAutomationAdapter::Randomize(double amount)
{
    KGuarded("KAudioPlugin::AutomationAdapter::Randomize", [&] {
        if (!IsRandomizable())
            return;
        for (int32_t i = 0; i < count; ++i)
        {
            const double u = KDrawUniform();
            // Below 1.0 the draw becomes an offset around the current value: with value 0.9 and
            // amount 0.2, u = 0.25 gives 0.8, while u = 1.0 gives 1.1, which is clamped to 1.0.
            // From 1.0 up, the old value plays no part.
            if (amount < 1.0)
                SetValue(i, KClampNormalized(GetValue(i) + (u - 0.5) * 2.0 * amount), true);
            else
                SetValue(i, u, true);
        }
    });
}

void KAutomationAdapter::SendAutomation(int32_t index)
{
    KGuarded("KAudioPlugin::AutomationAdapter::SendAutomation", [&] {
        if (plugin == nullptr)
            return;
        const int32_t host = firstIndex + index;
        // The value is read back through the plug-in by host index, not from GetValue here, so
        // firstIndex has to be current for the right parameter to be read and sent.
        plugin->SendAutomationToHost(host, plugin->GetParameter(host));
    });
}

void KAutomationAdapter::SendAutomationValue(int32_t index, double value)
{
    KGuarded("KAudioPlugin::AutomationAdapter::SendAutomationValue", [&] {
        if (plugin != nullptr)
            plugin->SendAutomationToHost(firstIndex + index, value);
    });
}

void KAutomationAdapter::SendAutomationValueWithChange(int32_t index, double value)
{
    KGuarded("KAudioPlugin::AutomationAdapter::SendAutomationValueWithChange", [&] {
        if (plugin == nullptr)
            return;
        const int32_t host = firstIndex + index;
        // The nudge goes downwards except near zero, which keeps both sends inside 0..1: value 1.0
        // is preceded by 1.0 - 1e-10, and value 0.0 by 1e-10.
        plugin->SendAutomationToHost(host, value > 1e-10 ? value - 1e-10 : value + 1e-10);
        plugin->SendAutomationToHost(host, value);
    });
}

int32_t KAutomationAdapter::SendAllAutomation()
{
    // The count is given up if a send throws: failing after three of eight parameters yields the
    // fallback 0, although three values have gone out.
    return KGuarded("KAudioPlugin::AutomationAdapter::SendAllAutomation", int32_t(0), [&]() -> int32_t {
        if (plugin == nullptr)
            return 0;
        int32_t sent = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            const int32_t host = firstIndex + i;
            plugin->SendAutomationToHost(host, plugin->GetParameter(host));
            ++sent;
        }
        return sent;
    });
}

// ---------------------------------------------------------------- the registry

KAutomationRegistry::~KAutomationRegistry() { ClearAutomationAdapters(); }

// Sets neither plugin nor firstIndex on the adapter. Register an adapter only once, since each
// entry gets its own index range and an owned adapter is deleted when its entry is removed.
void KAutomationRegistry::RegisterAutomationAdapter(KAutomationAdapter* adapter)
{
    if (adapter != nullptr)
        adapters_.Add(adapter);
}

void KAutomationRegistry::RebuildAutomationIndex()
{
    if (sortAdapters)
        KCocktailSort(adapters_.Items(), adapters_.Count(),
                      [](const KAutomationAdapter* a, const KAutomationAdapter* b) {
                          // Two comparisons give 1, 0 or -1 without the overflow that subtracting
                          // far-apart orders could cause. Orders 5 and 2 give 1 - 0 = 1, placing
                          // the lower order first.
                          return (a->order > b->order) - (a->order < b->order);
                      });

    int32_t total = 0;
    int32_t visible = 0;
    bool anyInterpolated = false;
    for (KAutomationAdapter* adapter : adapters_)
    {
        // Running sum of the counts before this adapter: counts 3, 0 and 2 give first indices 0, 3
        // and 3 and a total of 5. If the last adapter is temporary, the visible count is 3.
        adapter->firstIndex = total;
        const int32_t n = std::max<int32_t>(adapter->count, 0);
        total += n;
        if (!adapter->temporary)
            visible += n;
        for (int32_t i = 0; i < n; ++i)
            if (adapter->IsInterpolated(i))
                anyInterpolated = true;
    }
    totalCount_ = total;
    visibleCount_ = visible;
    {
        KScopedLock hold(updateLock_);
        // NeedUpdateEditor refuses duplicates, so the queue needs at most one slot per registered
        // adapter and this capacity is enough for appending without allocation.
        updates_.reserve(static_cast<size_t>(adapters_.Count()));
    }
    interpolation_.clear();
    interpolation_.shrink_to_fit();
    interpolated_.clear();
    interpolated_.shrink_to_fit();
    interpolationRuns_.clear();
    interpolationRuns_.shrink_to_fit();
    interpolatedLocals_.clear();
    interpolatedLocals_.shrink_to_fit();
    interpolatedValues_.clear();
    interpolatedValues_.shrink_to_fit();
    // Leaves the tables empty when nothing is interpolated; ReadInterpolatedValues then has no
    // runs to walk and returns an empty vector.
    if (!anyInterpolated)
        return;

    interpolation_.reserve(static_cast<size_t>(total));
    for (int32_t p = 0; p < adapters_.Count(); ++p)
    {
        KAutomationAdapter* adapter = adapters_[p];
        for (int32_t i = 0; i < adapter->count; ++i)
        {
            InterpolationRecord record;
            record.adapter = p;
            record.local = i;
            record.interpolated = adapter->IsInterpolated(i);
            if (record.interpolated)
            {
                // A new run starts at an adapter's first interpolated parameter. Say adapter 0 has
                // three parameters with locals 0 and 2 interpolated, and adapter 1 has two with
                // local 1 interpolated: interpolated_ becomes 0, 2, 4, interpolatedLocals_ 0, 2,
                // 1, and the runs start at 0 and 2 with counts 2 and 1.
                if (interpolationRuns_.empty() || interpolationRuns_.back().adapter != p)
                    interpolationRuns_.push_back({p, static_cast<int32_t>(interpolated_.size()), 0});
                ++interpolationRuns_.back().count;
                // Records are appended in the order in which first indices were assigned, so the
                // table's size before the append equals this parameter's host index.
                interpolated_.push_back(static_cast<int32_t>(interpolation_.size()));
                interpolatedLocals_.push_back(i);
                record.last = adapter->GetValue(i);
            }
            interpolation_.push_back(record);
        }
    }
    // Sized here so that ReadInterpolatedValues can write in place on the audio thread.
    interpolatedValues_.assign(interpolated_.size(), 0.0);
}

// Each run hands its adapter a slice of interpolatedLocals_ and the matching slice of
// interpolatedValues_. The returned reference is to the member itself, so the next call overwrites
// what the caller sees.
const std::vector<double>& KAutomationRegistry::ReadInterpolatedValues()
{
    for (const InterpolationRun& run : interpolationRuns_)
    {
        if (run.adapter < 0 || run.adapter >= adapters_.Count())
            continue;
        adapters_[run.adapter]->GetValues(interpolatedLocals_.data() + run.first, run.count,
                                          interpolatedValues_.data() + run.first);
    }
    return interpolatedValues_;
}

KAutomationAdapter* KAutomationRegistry::FindAutomationAdapter(int32_t hostIndex, int32_t* local,
                                                               int32_t* position) const
{
    if (hostIndex < 0 || hostIndex >= totalCount_ || adapters_.IsEmpty())
        return nullptr;
    // The last adapter whose first index is not above the host index (empty
    // adapters share their neighbour's first index and are stepped over).
    const KAutomationAdapter* const* begin = adapters_.Items();
    const KAutomationAdapter* const* end = begin + adapters_.Count();
    // Relies on first indices that ascend through the list, as a rebuild leaves them. With first
    // indices 0, 3, 3 and counts 3, 0, 2, host index 3 lands on the third adapter at local 0, and
    // host index 2 on the first at local 2.
    const auto it = std::upper_bound(begin, end, hostIndex,
                                     [](int32_t key, const KAutomationAdapter* a) { return key < a->firstIndex; });
    // Possible once leading adapters have been removed without a rebuild: the first one left may
    // start at 3 while host index 1 is still below totalCount_.
    if (it == begin)
        return nullptr;
    const int32_t p = static_cast<int32_t>(it - begin) - 1;
    KAutomationAdapter* adapter = adapters_[p];
    const int32_t l = hostIndex - adapter->firstIndex;
    if (l >= adapter->count)  // stale index after a removal
        return nullptr;
    if (local != nullptr)
        *local = l;
    if (position != nullptr)
        *position = p;
    return adapter;
}

void KAutomationRegistry::NeedUpdateEditor(KAutomationAdapter* adapter)
{
    KGuarded("KAudioPlugin::NeedUpdateEditor", [&] {
        if (adapter == nullptr)
            return;
        KScopedLock hold(updateLock_);
        // However many values change, an adapter waits in the queue once. After
        // UpdateEditorParameters has taken it, a further change queues it again.
        if (std::find(updates_.begin(), updates_.end(), adapter) == updates_.end())
            updates_.push_back(adapter);
    });
}

int32_t KAutomationRegistry::GetEditorUpdateCount()
{
    KScopedLock hold(updateLock_);
    return static_cast<int32_t>(updates_.size());
}

void KAutomationRegistry::UpdateEditorParameters()
{
    std::vector<KAutomationAdapter*> taken;
    {
        KScopedLock hold(updateLock_);
        // Copied, not swapped, because a swap would give the reserved storage away and the next
        // append would allocate. The refreshes then run without the lock, so threads queueing
        // adapters do not wait for the controls.
        taken = updates_;
        updates_.clear();  // keeps its capacity
    }
    // Each adapter has its own guard, so a failure in one refresh does not keep the others from
    // theirs.
    for (KAutomationAdapter* adapter : taken)
        KGuarded(KHere(), [&] {
            adapter->UpdateEditor();
            // The controls bound to the adapter's host parameters show their new values.
            KRefreshParameterControls(this, adapter->GetFirstIndex(), adapter->count);
        });
}

void KAutomationRegistry::RemoveAt(int32_t position)
{
    KAutomationAdapter* adapter = adapters_[position];
    // The entry leaves the list before the adapter is deleted, so the list does not hold a
    // dangling pointer while the destructor runs. An adapter that is not owned is merely dropped.
    adapters_.RemoveAt(position);
    if (adapter->owned)
        delete adapter;
}

void KAutomationRegistry::DestroyTemporaryAutomationAdapters()
{
    KGuarded("KAudioPlugin::DestroyTemporaryAutomationAdapters", [&] {
        PrepareDestroyTemporaryAdapters();
        {
            KScopedLock hold(updateLock_);
            // Emptied before the deletions so that no queued pointer outlives its adapter. Pending
            // refreshes of permanent adapters are dropped as well.
            updates_.clear();
            ClearEditorUpdateFlags();
        }
        // The table's positions no longer hold once adapters go; the next
        // rebuild makes it again.
        interpolation_.clear();
        interpolated_.clear();
        interpolationRuns_.clear();
        // Walks backwards because a removal shifts only the later positions, which have been
        // checked already. First indices and totals keep their old values until the rebuild.
        for (int32_t p = adapters_.Count() - 1; p >= 0; --p)
            if (adapters_[p]->temporary)
                RemoveAt(p);
        hasTemporaryParameters = false;
    });
}

// Also called by the destructor, where the derived plug-in is already gone, so it calls none of
// the virtual hooks and lets no exception out. The list and both counts end empty even if the loop
// stopped early.
void KAutomationRegistry::ClearAutomationAdapters()
{
    try
    {
        {
            KScopedLock hold(updateLock_);
            updates_.clear();
        }
        interpolation_.clear();
        interpolated_.clear();
        interpolationRuns_.clear();
        while (!adapters_.IsEmpty())
            RemoveAt(adapters_.Count() - 1);
    }
    catch (const KException&)
    {
    }
    catch (...)
    {
        KReportGuardFailure("ClearAutomationAdapters");
    }
    adapters_.Clear();
    totalCount_ = 0;
    visibleCount_ = 0;
}

void KAutomationRegistry::SendAutomationToHost(int32_t, double) {}

// ---------------------------------------------------------------- routing by host index

void KAutomationRegistry::SetParameter(int32_t hostIndex, double value, bool silent)
{
    KGuarded("KAudioPlugin::SetParameter", [&] {
        int32_t local = 0;
        // The value is passed on unclamped; limiting it is up to the adapter's SetValue.
        if (KAutomationAdapter* a = FindAutomationAdapter(hostIndex, &local))
            a->SetValue(local, value, silent);
    });
}

void KAutomationRegistry::SetParameterIfChanged(int32_t hostIndex, double value, bool silent)
{
    KGuarded("KAudioPlugin::SetParameterIfChanged", [&] {
        int32_t local = 0;
        if (KAutomationAdapter* a = FindAutomationAdapter(hostIndex, &local))
            a->SetValueIfChanged(local, value, silent);
    });
}

double KAutomationRegistry::GetParameter(int32_t hostIndex)
{
    // The neutral result appears twice, here and in the getters below: as KGuarded's argument for
    // a call that fails, and inside the lambda for an index without an adapter. Keep the two equal
    // when changing one.
    return KGuarded("KAudioPlugin::GetParameter", 0.0, [&] {
        int32_t local = 0;
        const KAutomationAdapter* a = FindAutomationAdapter(hostIndex, &local);
        return a ? a->GetValue(local) : 0.0;
    });
}

KString KAutomationRegistry::GetParameterName(int32_t hostIndex)
{
    return KGuarded("KAudioPlugin::GetParameterName", KString(), [&] {
        int32_t local = 0;
        const KAutomationAdapter* a = FindAutomationAdapter(hostIndex, &local);
        return a ? a->GetName(local) : KString();
    });
}

KString KAutomationRegistry::GetParameterValueName(int32_t hostIndex)
{
    return KGuarded("KAudioPlugin::GetParameterValueName", KString(), [&] {
        int32_t local = 0;
        const KAutomationAdapter* a = FindAutomationAdapter(hostIndex, &local);
        return a ? a->GetValueName(local) : KString();
    });
}

KString KAutomationRegistry::GetParameterValueNameFrom01(int32_t hostIndex, double value)
{
    return KGuarded("KAudioPlugin::GetParameterValueNameFrom01", KString(), [&] {
        int32_t local = 0;
        const KAutomationAdapter* a = FindAutomationAdapter(hostIndex, &local);
        return a ? a->GetValueNameFrom01(local, value) : KString();
    });
}

double KAutomationRegistry::ParseParameterValueName(int32_t hostIndex, const KString& text)
{
    return KGuarded("KAudioPlugin::ParseParameterValueName", 0.0, [&] {
        int32_t local = 0;
        const KAutomationAdapter* a = FindAutomationAdapter(hostIndex, &local);
        return a ? a->ParseValueName(local, text) : 0.0;
    });
}

KString KAutomationRegistry::GetParameterUnitsName(int32_t hostIndex)
{
    return KGuarded("KAudioPlugin::GetParameterUnitsName", KString(), [&] {
        int32_t local = 0;
        const KAutomationAdapter* a = FindAutomationAdapter(hostIndex, &local);
        return a ? a->GetUnitsName(local) : KString();
    });
}

int32_t KAutomationRegistry::GetParameterType(int32_t hostIndex)
{
    return KGuarded("KAudioPlugin::GetParameterType", int32_t(1), [&] {
        int32_t local = 0;
        const KAutomationAdapter* a = FindAutomationAdapter(hostIndex, &local);
        return a ? a->GetType(local) : int32_t(1);
    });
}

double KAutomationRegistry::GetParameterDefaultValue(int32_t hostIndex)
{
    return KGuarded("KAudioPlugin::GetParameterDefaultValue", 0.5, [&] {
        int32_t local = 0;
        const KAutomationAdapter* a = FindAutomationAdapter(hostIndex, &local);
        return a ? a->GetDefaultValue(local) : 0.5;
    });
}

int32_t KAutomationRegistry::GetParameterStepCount(int32_t hostIndex)
{
    return KGuarded("KAudioPlugin::GetParameterStepCount", int32_t(0), [&] {
        int32_t local = 0;
        const KAutomationAdapter* a = FindAutomationAdapter(hostIndex, &local);
        // A negative step count from an adapter is reported as 0, that is, as continuous.
        return a ? std::max<int32_t>(a->GetStepCount(local), 0) : int32_t(0);
    });
}

bool KAutomationRegistry::IsParameterList(int32_t hostIndex)
{
    return KGuarded("KAudioPlugin::IsParameterList", false, [&] {
        int32_t local = 0;
        const KAutomationAdapter* a = FindAutomationAdapter(hostIndex, &local);
        return a != nullptr && a->IsList(local);
    });
}
