// KMultiParameter: one of the four macro controls of the plug-in. One value 0..1 drives a list
// of target parameters through a range rule (with inversion and an optional shape), or in Banks
// mode through values interpolated between stored snapshots. In Switch and Trigger modes a ramp
// of the value runs on the audio thread, advanced sub-block by sub-block. Targets can be
// recorded by watching the user move parameters ("smart learn").
//
// Every target list, target field, bank, the learning and the switching state is guarded by the
// global multiparameter lock (KGetMultiParameterLock). Lock order: a window's tree and paint locks,
// then settings, editor, processing, multiparameter lock, then the effect's own lock; nothing here
// takes the processing lock. A paint reads values under the processing lock, so no control is
// touched while a plug-in lock is held: the editor layer shows copies taken under the processing
// lock and rebuilds its controls once the locks are released (OnTargetsRebuilt posts otherwise).
// Mode, value, switch time and bank count are written under the processing lock, which the blocks
// hold while they read them.
// Nothing in Apply, Advance or SyncSwitchState allocates.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/KEnvelope.h"
#include "core/KString.h"
#include "dsp/KEnvelopeComputer.h"
#include "plugin/KParameterInfo.h"

class KXMLStorage;
class KXMLItem;
class KAudioPlugin;
class KAutomationAdapter;
class KMultiParameter;

// What a multiparameter needs of the plug-in it drives.
class KMultiParameterHost
{
public:
    virtual ~KMultiParameterHost() = default;
    virtual int32_t GetParameterCount() = 0;
    // A complete change: the effect recomputes, nothing is sent to the host.
    virtual void SetParameter(int32_t index, double value) = 0;
    virtual double GetParameter(int32_t index) = 0;
    virtual KString GetParameterID(int32_t index) = 0;
    // -1 when no parameter has the name.
    virtual int32_t FindParameterByName(const KString& name) = 0;
    virtual KString GetParameterValueNameFrom01(int32_t /*index*/, double /*value*/) { return KString(); }
    virtual KString GetParameterValueName(int32_t /*index*/) { return KString(); }
    virtual double ParseParameterValueName(int32_t /*index*/, const KString& /*text*/) { return 0.0; }
    // The multiparameter's host parameter re-sends all its values.
    virtual void SendAllAutomation(int32_t /*multiParameter*/) {}
};

// The host over a KAudioPlugin (its SetParameter with flag 0).
class KAudioPluginMultiParameterHost : public KMultiParameterHost
{
public:
    explicit KAudioPluginMultiParameterHost(KAudioPlugin& plugin) : plugin(plugin) {}
    int32_t GetParameterCount() override;
    void SetParameter(int32_t index, double value) override;
    double GetParameter(int32_t index) override;
    KString GetParameterID(int32_t index) override;
    int32_t FindParameterByName(const KString& name) override;
    KString GetParameterValueNameFrom01(int32_t index, double value) override;
    KString GetParameterValueName(int32_t index) override;
    double ParseParameterValueName(int32_t index, const KString& text) override;

    KAudioPlugin& plugin;
};

// One target of a multiparameter.
class KMultiParameterParameter
{
public:
    static constexpr int32_t BankSlots = 33;
    enum RangeMode : int32_t
    {
        UpAndDown = 0,
        FullRange = 1,
        UpOnly = 2,
        DownOnly = 3,
        Interval = 4,
    };
    static const char* const RangeModeNames[5];
    // Case-insensitive; empty or unknown gives 0.
    static int32_t ParseRangeMode(const KString& name);
    // x in -1..1; invert reverses x first.
    static double ApplyRangeMode(double x, double value, double maxValue, double range, int32_t mode, bool invert);

    KMultiParameterParameter();
    KMultiParameterParameter(const KMultiParameterParameter&) = delete;
    KMultiParameterParameter& operator=(const KMultiParameterParameter&) = delete;

    // Every field except banks and interpolate.
    void Assign(const KMultiParameterParameter& other);
    // Every field.
    void AssignAll(const KMultiParameterParameter& other);
    void Attach(int32_t index, KMultiParameterHost& host);
    // Re-finds the parameter by name; false (and parameter 0) when it is gone.
    bool Resolve(KMultiParameterHost& host);
    void LearnValue(double value);
    bool HasLearnedRange() const;
    // Whether the target is worth keeping: the clean-up's name for HasLearnedRange.
    bool IsUsed() const { return HasLearnedRange(); }
    // The shape's evaluator after the shape changed.
    void RebuildShape();
    // [any thread & multiparameter lock held] The shape at x (stepping back first when x moved
    // back); Apply reads it, also from a block.
    double ShapeAt(double x);

    // The attributes of a "Parameter" element up to the shape (host: the name look-up, may be null).
    void Store(KXMLStorage& context, KMultiParameterHost* host);
    // Store plus, in Banks mode, "Interpolate" and the banks as hexadecimal floats.
    void StoreWithBanks(KXMLStorage& context, const KMultiParameter& owner);

    double GetValue() const { return Value.floatValue.current; }
    double GetMaxValue() const { return MaxValue.floatValue.current; }
    double GetRange() const { return Range.floatValue.current; }

    int32_t parameterIndex = 0;
    KString ParameterName;
    KParameterInfo Value;
    KParameterInfo MaxValue;
    KParameterInfo Range;
    int32_t rangeMode = UpAndDown;
    bool invert = false;
    bool useFirstRange = false;
    bool parameterEnabled = true;
    bool shapeEnabled = false;
    KEnvelope shape;
    std::unique_ptr<KEnvelopeComputer> shapeComputer;
    double learnedMin = -1.0;
    double learnedMax = -1.0;
    bool placeholder = false;
    double attachValue = 0.0;
    std::array<float, BankSlots> banks;
    bool interpolate = true;
    KMultiParameter* owner = nullptr;  // converter owner of Value and MaxValue
};

class KMultiParameter
{
public:
    enum Mode : int32_t
    {
        NormalMode = 0,
        SwitchMode = 1,
        TriggerMode = 2,
        BanksMode = 3,
    };
    enum ValueMode : int32_t
    {
        Percents = 0,
        ByFirstParameter = 1,
    };
    static const char* const ModeNames[4];
    static const char* const ValueModeNames[2];
    static int32_t ParseMode(const KString& name);
    static int32_t ParseValueMode(const KString& name);
    static constexpr int32_t MinBankCount = 2;
    static constexpr int32_t MaxBankCount = 32;
    static constexpr int32_t EditSlots = 3;

    explicit KMultiParameter(KMultiParameterHost* host = nullptr, int32_t index = 0);
    virtual ~KMultiParameter();
    KMultiParameter(const KMultiParameter&) = delete;
    KMultiParameter& operator=(const KMultiParameter&) = delete;

    // Deletes the multiparameter's editor window (the editor layer gives this meaning).
    virtual void CloseEditor() {}
    // After learning started or stopped and after a load: the strip is rebuilt.
    virtual void OnTargetsRebuilt() {}

    void Reset();
    // Reset, and the first target and the edit values as at construction: what a state without
    // this multiparameter loads, so that the loaded state never depends on the one before.
    void ResetAll();
    // The edit values (host copies of targets 2 to 4) from the targets, after a load.
    void SyncEditValues();
    void AddTarget(std::unique_ptr<KMultiParameterParameter> target);
    void InsertTarget(std::unique_ptr<KMultiParameterParameter> target, int32_t position);
    // Deletes the target at position; the first target is only overwritten by the second
    // (or disabled when alone). Raises "Index out of range." outside the list.
    void RemoveTarget(int32_t position);
    void BindTargets();
    int32_t GetTargetCount() const { return static_cast<int32_t>(targets.size()); }
    KMultiParameterParameter& GetTarget(int32_t position);

    // [any thread] Sets every enabled target's parameter from the value (or the ramp position),
    // under the multiparameter lock; from a block too, so it allocates nothing.
    void Apply(bool notify);
    // Host-visible copies of targets 2 to 4 into the targets.
    void UpdateTargets();
    double FirstTargetValue(double x);

    // [audio & processing lock held] Switch and Trigger modes; returns switching.
    bool SyncSwitchState();
    // [any thread] Starts or turns the ramp, under the multiparameter lock.
    void Trigger();
    // [audio & processing lock held] Moves the ramp by sampleCount samples.
    void Advance(int32_t sampleCount);

    KString FormatValue(double x);
    KString GetValueText();
    // [any thread] The first target's parameter index, read under the multiparameter lock.
    int32_t FirstTargetIndex() const;
    void SetValueFromText(const KString& text);
    // What SetValueFromText reads from the text, without applying it: Parsed with the new value
    // in value, NotParsed when nothing would change, ApplyOnly when only Apply (true) would run.
    enum TextResult : int32_t
    {
        NotParsed = 0,
        Parsed = 1,
        ApplyOnly = 2,
    };
    TextResult ValueFromText(const KString& text, double& value);
    double FindValueForFirstTarget(double target, double low, double high, double tolerance);
    // banks[bank] of every target := its parameter's current value.
    void SaveBank(int32_t bank);

    void StartLearning(bool fromScratch);
    // [any thread] A parameter change sent to the host (mostly the editor's); under the
    // multiparameter lock.
    void LearnParameter(int32_t parameterIndex, double value);
    void StopLearning();
    void ValidateTargets();

    // The multiparameter element, both directions.
    void Store(KXMLStorage& context);
    void Assign(const KMultiParameter& other);
    // The clipboard form: the multiparameter stored into a new document whose root is
    // "MultiParameter" (the caller puts it on the clipboard as "utf-8" XML).
    std::unique_ptr<KXMLStorage> CopyToClipboardDocument();
    // Loads from a pasted document's root (its name does not matter).
    void PasteFromClipboardElement(KXMLItem& root);

    double GetValue() const { return Value.floatValue.current; }
    void SetValue(double value);
    double GetSwitchTime() const { return switchTime.floatValue.current; }
    void SetSwitchTime(double seconds) { switchTime.floatValue.current = seconds; }
    double GetEditValue(int32_t slot, int32_t component) const;
    KParameterInfo& EditValue(int32_t slot, int32_t component) { return editValues[slot][component]; }

    KMultiParameterHost* host = nullptr;
    std::vector<std::unique_ptr<KMultiParameterParameter>> targets;
    // Slot j (targets j + 1), component Value, MaxValue, Range.
    KParameterInfo editValues[EditSlots][3];
    double lastEditValues[EditSlots][3];
    std::atomic<bool> learning{false};  // read by the audio thread
    bool fromScratch = false;

    KString Name;
    KString Group;
    KString Info;
    KParameterInfo Enabled;
    KParameterInfo Value;
    // The host parameter made for Value (owned by the plug-in); null before it exists.
    KAutomationAdapter* automationAdapter = nullptr;
    int32_t valueMode = Percents;
    std::atomic<bool> switching{false};
    double position = 0.0;
    double direction = 1.0;
    double sampleRate = 0.0;
    KParameterInfo switchTime;
    int32_t index = 0;
    bool applying = false;
    int32_t mode = NormalMode;
    int32_t bankCount = 4;

private:
    void RemoveTargetLocked(int32_t position);
    double BankValue(const KMultiParameterParameter& target, double v) const;
    double TargetValue(KMultiParameterParameter& target, int32_t k, double v);
    bool SwitchOn() const;
};

// The four multiparameters of a plug-in and the block hooks that drive them.
class KMultiParameterSet
{
public:
    static constexpr int32_t Count = 4;

    explicit KMultiParameterSet(KMultiParameterHost* host = nullptr);
    KMultiParameter& operator[](int32_t i) { return *items[i]; }
    // Replaces a multiparameter (derived kinds of the editor layer); the index is kept.
    void Replace(int32_t i, std::unique_ptr<KMultiParameter> item);

    // [audio & processing lock held] Once per block: syncs every switch; true when one moves and
    // is not learning.
    bool SyncSwitching();
    // [audio & processing lock held] Per sub-block: advances the moving ones.
    void Advance(int32_t sampleCount);
    // [any thread & editor and processing locks held] From InitProcessing.
    void SetSampleRate(double rate);
    // [any thread] Offers a change sent to the host to all four, in order.
    void LearnParameter(int32_t parameterIndex, double value);
    void ValidateTargets();
    // The numbered children "MultiParameter" + (first + i) of the context's element.
    void Store(KXMLStorage& context, int32_t first = 0);

    std::array<std::unique_ptr<KMultiParameter>, Count> items;
};
