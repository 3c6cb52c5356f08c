// Automation adapters: the pieces of the plug-in that the host sees as one flat,
// numbered list of normalized values in 0..1. Each adapter owns a contiguous run
// of host indices and answers every per-parameter question for it by local index
// 0..count-1. KAutomationRegistry is the plug-in's side: the adapter list, the
// index from host indices to adapters, editor updates and temporary adapters.
//
// The plug-in object nests the adapter as KAudioPlugin::AutomationAdapter
// (`using AutomationAdapter = KAutomationAdapter;`) and takes the registry as a
// base, so an adapter's plug-in pointer is the plug-in itself.
#pragma once

#include <cstdint>
#include <vector>

#include "core/KEvent.h"
#include "core/KList.h"
#include "core/KLock.h"
#include "core/KString.h"

class KAutomationRegistry;

// The layer that both sides of the automation interface derive through: the
// plug-in over its MIDI processor, every adapter over an event target. Each side
// declares its own operations (the plug-in's take host indices, an adapter's
// take local indices).
template <class T>
class KAudioPluginAutomation : public T
{
public:
    using T::T;
};

// Clamps a normalized value into [0, 1]; NaN becomes 0 so that no host ever sees it.
inline double KClampNormalized(double x)
{
    if (!(x >= 0.0))
        return 0.0;
    return x > 1.0 ? 1.0 : x;
}

// One draw of the shared generator: ((state >> 16) & 0x7FFF) / 32767.
double KDrawUniform();

class KAutomationAdapter : public KAudioPluginAutomation<KEventTarget>
{
public:
    KAutomationAdapter() = default;
    KAutomationAdapter(const KAutomationAdapter&) = delete;
    KAutomationAdapter& operator=(const KAutomationAdapter&) = delete;
    ~KAutomationAdapter() override;

    // [any thread] The first two operations of the shared interface have no behaviour in
    // adapters.
    virtual int32_t GetAutomationCount() const { return 0; }
    virtual void AutomationChanged() {}

    // [any thread] The per-index operations, by local index (the host's parameter calls, the
    // block's automation and interpolation, the editor). Adapters take no lock of their own:
    // the data behind them is locked where it is reached (the effect's lock).
    virtual void SetValue(int32_t index, double value, bool silent);
    // [any thread] SetValue only when |value - GetValue(index)| >= 1e-50.
    virtual void SetValueIfChanged(int32_t index, double value, bool silent);
    // [any thread]
    virtual double GetValue(int32_t index) const;
    // [any thread] GetValue of count indexes at once (values[k] for indexes[k]); an adapter whose
    // data sits behind a lock takes it once for all of them. By default one GetValue each.
    virtual void GetValues(const int32_t* indexes, int32_t count, double* values) const;
    virtual KString GetName(int32_t index) const;
    virtual KString GetShortName(int32_t index) const;   // GetName
    virtual KString GetIdentifier(int32_t index) const;  // the identifier field
    virtual KString GetValueName(int32_t index) const;
    virtual KString GetValueNameFrom01(int32_t index, double value) const;
    // [any thread] The text read as a double.
    virtual double ParseValueName(int32_t index, const KString& text) const;
    // [any thread]
    virtual KString GetUnitsName(int32_t index) const;
    virtual bool IsInterpolated(int32_t index) const;
    // [audio & processing lock held] The block's interpolation starts or ends for the index.
    virtual void SetInterpolating(int32_t index, bool on);
    // [any thread] 1 Float, 2 Int, 3 Enum, 4 Bool/switch.
    virtual int32_t GetType(int32_t index) const;
    // [any thread]
    virtual double GetDefaultValue(int32_t index) const;  // 0.5
    // [any thread] The value's steps as a host lists them: 0 continuous, 1 a switch, choices - 1
    // for a list of choices. By default a switch (type 4) has 1, anything else 0.
    virtual int32_t GetStepCount(int32_t index) const;
    // [any thread] Whether the steps are named choices (type 3 by default).
    virtual bool IsList(int32_t index) const;
    // [user-interface & editor lock held] Binds the editor's change events so edits reach the
    // host; runs where the editor is built.
    virtual void AttachEditor();
    // [user-interface] Refreshes the editor's controls (from the editor-update event).
    virtual void UpdateEditor();
    // [any thread]
    virtual bool IsRandomizable() const;
    // [any thread] Moves every value by up to +-amount (amount < 1) or draws it anew; silent.
    virtual void Randomize(double amount);

    // [any thread] Sending to the host through the plug-in; nothing without a plug-in.
    void SendAutomation(int32_t index);
    // [any thread]
    void SendAutomationValue(int32_t index, double value);
    // [any thread] Sends value -+ 1e-10 first, so that the host sees a change even when the
    // value equals what it last recorded.
    void SendAutomationValueWithChange(int32_t index, double value);
    // [any thread] Sends every parameter's current value; the number sent (0 after a failure).
    int32_t SendAllAutomation();

    int32_t GetCount() const { return count; }
    int32_t GetFirstIndex() const { return firstIndex; }

    int32_t count = 1;
    int32_t firstIndex = 0;                 // set when the plug-in rebuilds its index
    bool owned = true;                      // deleted by the plug-in on removal
    bool temporary = false;                 // from the effect's further lists
    KAutomationRegistry* plugin = nullptr;  // the plug-in the adapter sends to
    KString prefix;
    KString identifier;
    int32_t order = 0;
};

// The plug-in's adapter registry.
class KAutomationRegistry
{
public:
    // One record per host parameter while any parameter is interpolated.
    struct InterpolationRecord
    {
        int32_t adapter = 0;  // position in the adapter list
        int32_t local = 0;
        double last = 0.0;
        double target = 0.0;
        double running = 0.0;
        double step = 0.0;
        bool interpolated = false;
        bool changing = false;
    };

    KAutomationRegistry() = default;
    KAutomationRegistry(const KAutomationRegistry&) = delete;
    KAutomationRegistry& operator=(const KAutomationRegistry&) = delete;
    // Removes every adapter, deleting the owned ones.
    virtual ~KAutomationRegistry();

    // [host set-up] Appends the adapter; its first index is valid from the next rebuild on.
    void RegisterAutomationAdapter(KAutomationAdapter* adapter);
    // [host set-up] Sorts (with the sort switch), assigns first indices, counts, and builds
    // the interpolation table. The adapter list must not change while hosts call.
    void RebuildAutomationIndex();
    // The adapter covering a host index and the local index in it; null (and
    // nothing changed) for an index no adapter covers.
    KAutomationAdapter* FindAutomationAdapter(int32_t hostIndex, int32_t* local = nullptr,
                                              int32_t* position = nullptr) const;

    // [any thread] Queues the adapter's UpdateEditor once (update-list lock only).
    void NeedUpdateEditor(KAutomationAdapter* adapter);
    // [user-interface] Takes the queued adapters and updates each, in order.
    void UpdateEditorParameters();
    // [any thread & settings lock held] Removes the temporary adapters, last first, deleting
    // the owned ones (a state load replaces them).
    void DestroyTemporaryAutomationAdapters();
    // [host set-up] Removes every adapter, last first, deleting the owned ones.
    void ClearAutomationAdapters();

    // The plug-in's hooks.
    // [any thread] Hands a value to the active host adapter.
    virtual void SendAutomationToHost(int32_t hostIndex, double value);
    // [any thread & settings lock held] The first step of DestroyTemporaryAutomationAdapters.
    virtual void PrepareDestroyTemporaryAdapters() {}
    // [any thread & settings lock held] The same, under the update-list lock.
    virtual void ClearEditorUpdateFlags() {}

    // [any thread] Routing of the shared automation interface by host index. Each runs
    // guarded; a host index no adapter covers is refused without effect and
    // the getters answer their neutral result.
    virtual void SetParameter(int32_t hostIndex, double value, bool silent);
    virtual void SetParameterIfChanged(int32_t hostIndex, double value, bool silent);
    virtual double GetParameter(int32_t hostIndex);
    virtual KString GetParameterName(int32_t hostIndex);
    virtual KString GetParameterValueName(int32_t hostIndex);
    virtual KString GetParameterValueNameFrom01(int32_t hostIndex, double value);
    virtual double ParseParameterValueName(int32_t hostIndex, const KString& text);
    virtual KString GetParameterUnitsName(int32_t hostIndex);
    virtual int32_t GetParameterType(int32_t hostIndex);
    virtual double GetParameterDefaultValue(int32_t hostIndex);
    // [any thread] The adapter's GetStepCount and IsList; 0 and false for an index none covers.
    int32_t GetParameterStepCount(int32_t hostIndex);
    bool IsParameterList(int32_t hostIndex);

    int32_t GetAdapterCount() const { return adapters_.Count(); }
    KAutomationAdapter* GetAdapter(int32_t position) const { return adapters_[position]; }
    int32_t GetTotalParameterCount() const { return totalCount_; }
    int32_t GetVisibleParameterCount() const { return visibleCount_; }
    // [any thread] Read by the automation-update thread.
    int32_t GetEditorUpdateCount();
    const std::vector<InterpolationRecord>& GetInterpolationTable() const { return interpolation_; }
    std::vector<InterpolationRecord>& GetInterpolationTable() { return interpolation_; }
    const std::vector<int32_t>& GetInterpolatedPositions() const { return interpolated_; }
    // [audio & processing lock held] The current value of every interpolated parameter, in the order
    // of GetInterpolatedPositions: one GetValues call per adapter. Allocates nothing.
    const std::vector<double>& ReadInterpolatedValues();

    bool sortAdapters = false;  // the sort switch
    bool hasTemporaryParameters = false;

private:
    void RemoveAt(int32_t position);

    KList<KAutomationAdapter*> adapters_;
    int32_t totalCount_ = 0;
    int32_t visibleCount_ = 0;
    KLock updateLock_;
    // Reserved for every adapter when the index is rebuilt: the audio thread only appends.
    std::vector<KAutomationAdapter*> updates_;
    std::vector<InterpolationRecord> interpolation_;
    std::vector<int32_t> interpolated_;
    // The interpolated parameters by adapter: runs of interpolated_ that share one adapter, the
    // local index of each entry, and the values ReadInterpolatedValues last read.
    struct InterpolationRun
    {
        int32_t adapter = 0;
        int32_t first = 0;
        int32_t count = 0;
    };
    std::vector<InterpolationRun> interpolationRuns_;
    std::vector<int32_t> interpolatedLocals_;
    std::vector<double> interpolatedValues_;
};
