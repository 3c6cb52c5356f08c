/*
 * Lets one value drive a list of plug-in parameters, its targets, each through a range rule with
 * an optional curve or through stored bank values. Apply takes that value, or in Switch and
 * Trigger mode a position that Trigger starts and Advance moves, and writes the enabled targets
 * through the host interface. The list always keeps its first target, which is overwritten or
 * disabled but not removed, so much of the code reads targets[0] without a check. editValues holds
 * a second copy of the later targets' fields; UpdateTargets carries changes from it and
 * SyncEditValues carries them back. One lock guards the list, and methods take it again while
 * holding it, so it must stay re-entrant.
 */
#include "shell/KMultiParameter.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/KException.h"
#include "core/KLock.h"
#include "core/KStringUtils.h"
#include "equalizer/KAnalyzerSettings.h"
#include "io/KStartup.h"
#include "io/KXMLItem.h"
#include "plugin/KAudioPlugin.h"
#include "plugin/KUnitText.h"

namespace
{

// Far below the spacing of doubles between 0.1 and 1, so a test against it means equality except
// for numbers next to 0.
constexpr double Tiny = 1e-50;

double Clamp01(double v)
{
    // Written as a negated test because a NaN fails every comparison; v < 0.0 would let it pass.
    if (!(v >= 0.0))
        return 0.0;  // also NaN
    return v > 1.0 ? 1.0 : v;
}

// While a descriptor has the interpolating flag, its moving value is the one that counts, not the
// value it is heading for.
double Current(const KParameterInfo& descriptor)
{
    return descriptor.HasFlag(KParameterInfo::FlagInterpolating) ? descriptor.floatValue.interpolated
                                                                 : descriptor.floatValue.current;
}

// Writes both values, so the new one holds at once whichever of them Current picks.
void SetCurrent(KParameterInfo& descriptor, double value)
{
    descriptor.floatValue.current = value;
    descriptor.floatValue.interpolated = value;
}

// A target's value taken over from another target: the descriptor keeps its name, flags and
// the host parameter bound to it.
void CopyValue(KParameterInfo& to, const KParameterInfo& from)
{
    to.floatValue.current = from.floatValue.current;
    to.floatValue.interpolated = from.floatValue.interpolated;
}

// An empty or unknown name gives 0, so such a state loads as the first entry of its table: Normal,
// Percents or Up and down.
int32_t ParseName(const KString& name, const char* const* names, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (KStringUtils::CompareNoCase(name, KString(names[i])) == 0)
            return i;
    return 0;
}

bool ReadBool(const KXMLItem& item, const KString& name, bool fallback)
{
    return item.GetAttributeInt64OrDefault(name, fallback ? 1 : 0) != 0;
}

// The default is a parameter here, so a flag that is true by default is written as "0" when off.
// The reader must pass the same default.
void WriteFlag(KXMLItem& item, const KString& name, bool value, bool defaultValue)
{
    if (value == defaultValue)
        item.RemoveAttribute(name);
    else
        item.SetAttribute(name, value ? KString("1") : KString("0"));
}

void WriteDouble(KXMLItem& item, const KString& name, double value, double defaultValue)
{
    if (std::fabs(value - defaultValue) < Tiny)
        item.RemoveAttribute(name);
    else
        item.SetAttributeDouble(name, value);
}

void WriteText(KXMLItem& item, const KString& name, const KString& value)
{
    if (value.IsEmpty())
        item.RemoveAttribute(name);
    else
        item.SetAttribute(name, value);
}

void InitUnit(KParameterInfo& descriptor, const KString& name, double defaultValue)
{
    descriptor.InitFloat(name, name, KString(), 0.0, 1.0, defaultValue);
    SetCurrent(descriptor, defaultValue);
}

// Stored indexes can be -1 or come from an earlier set of parameters, so they are checked here
// before a target's value or text is asked of or given to the host. It also covers a missing host.
bool ValidIndex(KMultiParameterHost* host, int32_t index)
{
    return host != nullptr && index >= 0 && index < host->GetParameterCount();
}

// Clears a guard flag on every way out.
struct FlagScope
{
    explicit FlagScope(bool& flag) : flag(flag) { flag = true; }
    ~FlagScope() { flag = false; }
    bool& flag;
};

// The multiparameters whose text this thread is making from their first parameter: a first target
// that leads back to one of them shows percents instead of asking it again. Kept per thread, since
// host threads and the editor ask for texts at once.
constexpr int MaxFormatting = 8;
thread_local const KMultiParameter* formatting[MaxFormatting];
thread_local int formattingCount = 0;

bool IsFormatting(const KMultiParameter* m)
{
    for (int i = 0; i < formattingCount; ++i)
        if (formatting[i] == m)
            return true;
    // A full stack counts as already formatting. This keeps FormattingScope inside its array, as
    // the scope does no check of its own: IsFormatting must be asked before one is made.
    return formattingCount >= MaxFormatting;
}

struct FormattingScope
{
    explicit FormattingScope(const KMultiParameter* m) { formatting[formattingCount++] = m; }
    ~FormattingScope() { --formattingCount; }
    FormattingScope(const FormattingScope&) = delete;
    FormattingScope& operator=(const FormattingScope&) = delete;
};

}  // namespace

// ---------------------------------------------------------------- host over a plug-in

int32_t KAudioPluginMultiParameterHost::GetParameterCount() { return plugin.GetParameterCount(); }
void KAudioPluginMultiParameterHost::SetParameter(int32_t index, double value)
{
    plugin.SetParameter(index, value, false);
}
double KAudioPluginMultiParameterHost::GetParameter(int32_t index) { return plugin.GetParameter(index); }
KString KAudioPluginMultiParameterHost::GetParameterID(int32_t index) { return plugin.GetParameterID(index); }
int32_t KAudioPluginMultiParameterHost::FindParameterByName(const KString& name)
{
    if (name.IsEmpty())
        return -1;
    // An exact identifier wins over the looser search by words.
    const int32_t byID = plugin.FindParameterByID(name);
    if (byID >= 0)
        return byID;
    // The plug-in's look-up falls back to parameter 0 when no word matches; a target whose
    // parameter is gone must not be bound to it.
    const int32_t found = plugin.FindParameterByName(name);
    if (found < 0 || found >= plugin.GetParameterCount())
        return -1;
    const KString id = plugin.GetParameterID(found);
    const KString shown = plugin.GetParameterName(found);
    int32_t start = 0;
    // Accepts the parameter found only if at least one word of the name occurs in its identifier
    // or shown name. "Old Gain" may bind to "Output Gain" through the word Gain, but "Gain" is
    // refused when the look-up fell back to a parameter "Mix".
    while (start < name.Length())
    {
        int32_t end = name.IndexOf(u' ', start);
        if (end < 0)
            end = name.Length();
        // Doubled spaces give empty words, which say nothing about a match.
        if (end > start)
        {
            const KString word = name.Mid(start, end - start);
            if (id.FindNoCase(word) >= 0 || shown.FindNoCase(word) >= 0)
                return found;
        }
        start = end + 1;
    }
    return -1;
}
KString KAudioPluginMultiParameterHost::GetParameterValueNameFrom01(int32_t index, double value)
{
    return plugin.GetParameterValueNameFrom01(index, value);
}
KString KAudioPluginMultiParameterHost::GetParameterValueName(int32_t index)
{
    return plugin.GetParameterValueName(index);
}
double KAudioPluginMultiParameterHost::ParseParameterValueName(int32_t index, const KString& text)
{
    return plugin.ParseParameterValueName(index, text);
}

// ---------------------------------------------------------------- one target

const char* const KMultiParameterParameter::RangeModeNames[5] = {"Up and down", "Full range", "Up only", "Down only",
                                                                 "Interval"};

int32_t KMultiParameterParameter::ParseRangeMode(const KString& name) { return ParseName(name, RangeModeNames, 5); }

double KMultiParameterParameter::ApplyRangeMode(double x, double value, double maxValue, double range, int32_t mode,
                                                bool invert)
{
    // Gives the same results as KApplyRangeMode of the MIDI tables; a rule changed in one of them
    // has to change in the other to keep it so.
    if (invert)
        x = -x;
    const double t = (x + 1.0) / 2.0;
    switch (mode)
    {
    // The swing is the smallest of half the range and the distances to both edges. With value 0.3
    // and range 1.0 it is 0.3, so the result runs from 0 to 0.6.
    case UpAndDown: return value + x * std::min({range / 2.0, value, 1.0 - value});
    case FullRange:
    {
        // Shifts the centre so that the whole width fits. With value 0.1 and range 0.6 the centre
        // moves to 0.3, and the result again runs from 0 to 0.6.
        const double centre = std::max(range / 2.0, std::min(value, 1.0 - range / 2.0));
        return centre + x * range / 2.0;
    }
    case UpOnly: return value + t * std::min(range, 1.0 - value);
    case DownOnly: return value - t * std::min(range, value);
    // The end may lie below the start, so a learned or typed interval can also run downwards.
    case Interval: return value + t * (maxValue - value);
    default: return value;
    }
}

KMultiParameterParameter::KMultiParameterParameter()
{
    InitUnit(Value, "Value", 0.5);
    // Equal to Value on purpose of the rule in HasLearnedRange: two equal ends mean that no
    // interval has been set.
    InitUnit(MaxValue, "MaxValue", 0.5);
    InitUnit(Range, "Range", 1.0);
    shape.AddEndPoints(0.0, 1.0);
    banks.fill(0.5f);
    // ShapeAt uses the computer without a check, so it has to exist before the constructor ends.
    RebuildShape();
}

void KMultiParameterParameter::Assign(const KMultiParameterParameter& other)
{
    if (&other == this)
        return;
    parameterIndex = other.parameterIndex;
    ParameterName = other.ParameterName;
    CopyValue(Value, other.Value);
    CopyValue(MaxValue, other.MaxValue);
    CopyValue(Range, other.Range);
    rangeMode = other.rangeMode;
    invert = other.invert;
    useFirstRange = other.useFirstRange;
    parameterEnabled = other.parameterEnabled;
    shapeEnabled = other.shapeEnabled;
    shape = other.shape;
    // The computer works from this target's own curve, so copying the shape alone would leave it
    // on the old one.
    RebuildShape();
    learnedMin = other.learnedMin;
    learnedMax = other.learnedMax;
    placeholder = other.placeholder;
    attachValue = other.attachValue;
    // Copies the other target's owner too. Whoever puts the result in a list must set the owner
    // afterwards, as BindTargets and RemoveTargetLocked do.
    owner = other.owner;
}

// Assign leaves out the bank values and their interpolation flag; this one copies them as well.
// Use it when a target moves or is duplicated whole.
void KMultiParameterParameter::AssignAll(const KMultiParameterParameter& other)
{
    Assign(other);
    banks = other.banks;
    interpolate = other.interpolate;
}

void KMultiParameterParameter::Attach(int32_t index, KMultiParameterHost& host)
{
    parameterIndex = index;
    ParameterName = host.GetParameterID(index);
    attachValue = host.GetParameter(index);
}

bool KMultiParameterParameter::Resolve(KMultiParameterHost& host)
{
    parameterIndex = ParameterName.IsEmpty() ? -1 : host.FindParameterByName(ParameterName);
    if (parameterIndex >= 0 && parameterIndex < host.GetParameterCount())
        return true;
    // On failure the target is pointed at parameter 0 and its old name is lost. The caller has to
    // act on the false result and drop or disable it, as ValidateTargets does.
    parameterIndex = 0;
    ParameterName = host.GetParameterID(0);
    return false;
}

void KMultiParameterParameter::LearnValue(double value)
{
    // Values run from 0 to 1 and -1 marks nothing learned, so -0.5 tells the two apart. The first
    // value is only noted. After 0.4, 0.7 and 0.2 the interval is 0.2 to 0.7 and Range is 0.5.
    if (learnedMin < -0.5)
    {
        learnedMin = learnedMax = value;
        return;
    }
    // A parameter that repeats its single value hasn't moved, so its present range rule stays
    // untouched.
    if (std::fabs(learnedMin - value) < Tiny && std::fabs(learnedMax - value) < Tiny)
        return;
    learnedMin = std::min(learnedMin, value);
    learnedMax = std::max(learnedMax, value);
    rangeMode = Interval;
    SetCurrent(Value, learnedMin);
    SetCurrent(MaxValue, learnedMax);
    SetCurrent(Range, learnedMax - learnedMin);
}

bool KMultiParameterParameter::HasLearnedRange() const
{
    // Decides what StopLearning keeps. A placeholder stays only if its parameter moved. Any other
    // target also stays when it received no value at all, so learning more parameters doesn't drop
    // the old ones. One that was touched without moving stays only if it already had an interval.
    if (placeholder)
        return learnedMax - 1e-20 > learnedMin;
    if (learnedMin < -0.5)
        return true;
    if (learnedMax - 1e-20 > learnedMin)
        return true;
    return std::fabs(GetValue() - GetMaxValue()) >= Tiny;
}

void KMultiParameterParameter::RebuildShape()
{
    if (!shapeComputer)
        shapeComputer = std::make_unique<KEnvelopeComputer>(shape);
    else
        shapeComputer->Build(shape);
}

double KMultiParameterParameter::ShapeAt(double x)
{
    // The computer is stepped forward through the curve, so a smaller x needs a seek back first.
    // Reading therefore changes its state, and callers must not do it from two threads at once.
    if (x < shapeComputer->GetLastX())
        shapeComputer->SeekBack(x);
    return shapeComputer->GetValue(x);
}

void KMultiParameterParameter::Store(KXMLStorage& context, KMultiParameterHost* host)
{
    KXMLItem* item = context.GetCurrentItem();
    if (item == nullptr)
        return;
    if (context.IsStoring())
    {
        WriteFlag(*item, "ParameterEnabled", parameterEnabled, true);
        item->SetAttribute("ParameterName", ParameterName);
        WriteDouble(*item, "Value", GetValue(), 0.5);
        // Left out at 1.0, although a new target starts at 0.5. The load below uses 1.0 for a
        // missing attribute, so both must change together.
        WriteDouble(*item, "MaxValue", GetMaxValue(), 1.0);
        WriteDouble(*item, "Range", GetRange(), 1.0);
        item->SetAttributeInt("FullRange", rangeMode);
        WriteFlag(*item, "Invert", invert, false);
        WriteFlag(*item, "UseFirstRange", useFirstRange, false);
        WriteFlag(*item, "ShapeEnabled", shapeEnabled, false);
        item->RemoveSubItems("Shape");
        KStoreAnalyzerEnvelope(true, *item->AddSubItem("Shape"), shape);
        return;
    }
    parameterEnabled = ReadBool(*item, "ParameterEnabled", true);
    ParameterName = item->GetAttributeOrDefault("ParameterName", KString());
    // A name that can't be found leaves -1, which ValidIndex turns away. The name itself is kept
    // and is written again by the next store.
    parameterIndex = -1;
    if (host != nullptr && !ParameterName.IsEmpty())
        parameterIndex = host->FindParameterByName(ParameterName);
    SetCurrent(Value, Clamp01(item->GetAttributeDoubleOrDefault("Value", 0.5)));
    SetCurrent(MaxValue, Clamp01(item->GetAttributeDoubleOrDefault("MaxValue", 1.0)));
    SetCurrent(Range, Clamp01(item->GetAttributeDoubleOrDefault("Range", 1.0)));
    const int64_t mode = item->GetAttributeInt64OrDefault("FullRange", 0);
    // Tested as a 64-bit number before it is narrowed, so a huge number can't wrap round into a
    // valid mode.
    rangeMode = (mode >= UpAndDown && mode <= Interval) ? static_cast<int32_t>(mode) : UpAndDown;
    invert = ReadBool(*item, "Invert", false);
    useFirstRange = ReadBool(*item, "UseFirstRange", false);
    if (KXMLItem* shapeItem = item->FindSubItem("Shape"))
    {
        shapeEnabled = ReadBool(*item, "ShapeEnabled", false);
        // The curve is read into a local and put in place whole. If nothing was read, it gets its
        // end points again, so the computer is not built from an empty curve.
        KEnvelope loaded;
        loaded.AddEndPoints(0.0, 1.0);
        KStoreAnalyzerEnvelope(false, *shapeItem, loaded);
        if (loaded.Count() == 0)
            loaded.AddEndPoints(0.0, 1.0);
        shape = loaded;
        RebuildShape();
    }
}

void KMultiParameterParameter::StoreWithBanks(KXMLStorage& context, const KMultiParameter& multi)
{
    Store(context, multi.host);
    // Relies on the mode and bank count of the multiparameter, so a load has to read those two
    // before any target.
    if (multi.mode != KMultiParameter::BanksMode)
        return;
    KXMLItem* item = context.GetCurrentItem();
    const int32_t count = std::clamp(multi.bankCount, KMultiParameter::MinBankCount, KMultiParameter::MaxBankCount);
    uint8_t bytes[BankSlots * 4];
    if (context.IsStoring())
    {
        WriteFlag(*item, "Interpolate", interpolate, true);
        // Each value is stored as the four bytes of a float, lowest byte first, whatever the
        // machine's byte order: 0.5 has the bits 0x3F000000 and becomes 00 00 00 3F.
        for (int32_t i = 0; i < count; ++i)
        {
            const uint32_t bits = std::bit_cast<uint32_t>(banks[i]);
            for (int b = 0; b < 4; ++b)
                bytes[i * 4 + b] = static_cast<uint8_t>(bits >> (8 * b));
        }
        item->WriteBinary(bytes, count * 4, false);
        return;
    }
    interpolate = ReadBool(*item, "Interpolate", true);
    // Each value takes eight characters of text, two per byte, so four banks need at least 32. The
    // check comes before the read, which expects count * 4 bytes.
    if (item->GetText().Length() < count * 8)
        throw KException("Value doesn't have correct format.");
    item->ReadBinaryInto(bytes, count * 4, false);
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t bits = 0;
        for (int b = 0; b < 4; ++b)
            bits |= static_cast<uint32_t>(bytes[i * 4 + b]) << (8 * b);
        const float value = std::bit_cast<float>(bits);
        banks[i] = static_cast<float>(Clamp01(value));
    }
}

// ---------------------------------------------------------------- one multiparameter

const char* const KMultiParameter::ModeNames[4] = {"Normal", "Switch", "Trigger", "Banks"};
// Both name tables are indexed by the stored number and written to saved states as text, so
// neither order nor spelling can change without affecting older states.
const char* const KMultiParameter::ValueModeNames[2] = {"Percents", "By first parameter"};

int32_t KMultiParameter::ParseMode(const KString& name) { return ParseName(name, ModeNames, 4); }
int32_t KMultiParameter::ParseValueMode(const KString& name) { return ParseName(name, ValueModeNames, 2); }

KMultiParameter::KMultiParameter(KMultiParameterHost* host, int32_t index) : host(host), index(index)
{
    static const char* const components[3] = {"Value", "MaxValue", "Range"};
    static const double defaults[3] = {0.5, 0.5, 1.0};
    // Slot j belongs to targets[j + 1] and is named "Parameter j + 2", so slot 0 is "Parameter 2".
    // The first target has no slot.
    for (int32_t j = 0; j < EditSlots; ++j)
        for (int32_t c = 0; c < 3; ++c)
        {
            const KString name = KString("Parameter ") + KInt32ToString(j + 2) + KString(" ") + KString(components[c]);
            InitUnit(editValues[j][c], name, defaults[c]);
            lastEditValues[j][c] = defaults[c];
        }
    // The first target must exist before Reset, which writes to targets[0].
    auto first = std::make_unique<KMultiParameterParameter>();
    first->parameterEnabled = false;
    AddTarget(std::move(first));
    Reset();
}

KMultiParameter::~KMultiParameter() = default;

void KMultiParameter::Reset()
{
    {
        KScopedLock hold(KGetMultiParameterLock());
        // Shortens the list to its first target, which is switched off but keeps its other
        // settings. ResetAll clears those too.
        if (targets.size() > 1)
            targets.resize(1);
        targets[0]->parameterEnabled = false;
    }
    Enabled.InitBool("Enabled", "Enabled", KString(), false);
    InitUnit(Value, "Value", 0.5);
    switchTime.InitFloat("Switch time", "Switch time", KString(), 0.0, 60.0, 1.0);
    switchTime.floatValue.shape = KParameterInfo::ShapeSquare;
    SetCurrent(switchTime, 1.0);
    position = 0.0;
    mode = NormalMode;
    valueMode = Percents;
    learning = switching = applying = false;
    bankCount = 4;
    Name = KString();
    Group = KString();
    Info = KString();
}

void KMultiParameter::ResetAll()
{
    Reset();
    {
        KScopedLock hold(KGetMultiParameterLock());
        // A new target is copied into the old one instead of replacing it, so the descriptors keep
        // their names and the host parameters bound to them. The owner comes along with the copy,
        // hence BindTargets.
        const KMultiParameterParameter fresh;
        targets[0]->AssignAll(fresh);
        targets[0]->parameterEnabled = false;
        BindTargets();
    }
    SyncEditValues();
}

void KMultiParameter::SyncEditValues()
{
    static const double defaults[3] = {0.5, 0.5, 1.0};
    KScopedLock hold(KGetMultiParameterLock());
    for (int32_t j = 0; j < EditSlots; ++j)
    {
        // A slot without a target shows the defaults of a new one.
        const KMultiParameterParameter* target = GetTargetCount() > j + 1 ? targets[j + 1].get() : nullptr;
        const double values[3] = {target ? target->GetValue() : defaults[0],
                                  target ? target->GetMaxValue() : defaults[1],
                                  target ? target->GetRange() : defaults[2]};
        for (int32_t c = 0; c < 3; ++c)
        {
            SetCurrent(editValues[j][c], values[c]);
            // The remembered value moves along, so the next UpdateTargets doesn't take this change
            // for an edit of the slot.
            lastEditValues[j][c] = values[c];
        }
    }
}

void KMultiParameter::AddTarget(std::unique_ptr<KMultiParameterParameter> target)
{
    InsertTarget(std::move(target), GetTargetCount());
}

void KMultiParameter::InsertTarget(std::unique_ptr<KMultiParameterParameter> target, int32_t at)
{
    KScopedLock hold(KGetMultiParameterLock());
    // An index equal to the count is allowed and appends, which is how AddTarget uses it.
    if (at < 0 || at > GetTargetCount())
        throw KException("Index out of range.");
    target->owner = this;
    targets.insert(targets.begin() + at, std::move(target));
}

void KMultiParameter::RemoveTarget(int32_t at)
{
    KScopedLock hold(KGetMultiParameterLock());
    if (at < 0 || at >= GetTargetCount())
        throw KException("Index out of range.");
    RemoveTargetLocked(at);
}

// The caller holds the lock and has checked the index. Removing the first target keeps its object:
// from A, B, C the settings of B are copied into A and the second entry is erased, leaving B, C. A
// target that is alone is only disabled.
void KMultiParameter::RemoveTargetLocked(int32_t at)
{
    if (at > 0)
    {
        targets.erase(targets.begin() + at);
        return;
    }
    if (targets.size() > 1)
    {
        targets[0]->AssignAll(*targets[1]);
        targets[0]->owner = this;
        targets.erase(targets.begin() + 1);
    }
    else
        targets[0]->parameterEnabled = false;
}

void KMultiParameter::BindTargets()
{
    for (auto& target : targets)
        target->owner = this;
}

KMultiParameterParameter& KMultiParameter::GetTarget(int32_t at)
{
    if (at < 0 || at >= GetTargetCount())
        throw KException("Index out of range.");
    return *targets[at];
}

// Only stores the value; the targets follow at the next Apply.
void KMultiParameter::SetValue(double value) { SetCurrent(Value, Clamp01(value)); }

double KMultiParameter::GetEditValue(int32_t slot, int32_t component) const
{
    return Current(editValues[slot][component]);
}

void KMultiParameter::UpdateTargets()
{
    KScopedLock hold(KGetMultiParameterLock());
    for (int32_t j = 0; j < EditSlots; ++j)
    {
        if (GetTargetCount() <= j + 1)
            break;
        KMultiParameterParameter& target = *targets[j + 1];
        KParameterInfo* fields[3] = {&target.Value, &target.MaxValue, &target.Range};
        for (int32_t c = 0; c < 3; ++c)
        {
            const double value = Current(editValues[j][c]);
            const double last = lastEditValues[j][c];
            // Only a slot that has changed since the last look is copied, so a field set directly
            // on a target stays until its slot moves. NaN is tested by itself because it would
            // fail the comparison and go unnoticed.
            if (std::isnan(value) || std::isnan(last) || std::fabs(value - last) >= Tiny)
            {
                SetCurrent(*fields[c], value);
                lastEditValues[j][c] = value;
            }
        }
    }
}

double KMultiParameter::BankValue(const KMultiParameterParameter& target, double v) const
{
    const int32_t count = std::clamp(bankCount, MinBankCount, MaxBankCount);
    // With 4 banks and v = 0.5, x is 1.5: interpolation gives the mean of banks 1 and 2, and
    // without it bank 2 is taken, as halves go up.
    const double x = (count - 1) * Clamp01(v);
    // Limited to the last slot but one, because the interpolation also reads slot i + 1, even when
    // f is 0.
    const int32_t i = std::clamp(static_cast<int32_t>(std::trunc(x)), 0, KMultiParameterParameter::BankSlots - 2);
    const double f = x - i;
    if (target.interpolate)
        return target.banks[i] * (1.0 - f) + target.banks[i + 1] * f;
    const double lower = std::floor(x);
    const int32_t nearest = static_cast<int32_t>(x - lower >= 0.5 ? lower + 1.0 : lower);
    return target.banks[std::clamp(nearest, 0, KMultiParameterParameter::BankSlots - 1)];
}

double KMultiParameter::TargetValue(KMultiParameterParameter& target, int32_t k, double v)
{
    // The curve is applied first and the range rule second, after 0..1 is stretched to -1..1.
    // Reading the curve and targets[0] needs the lock, which the callers hold.
    const double g = target.shapeEnabled ? target.ShapeAt(v) : v;
    // Borrows value, end, width and mode from the first target; the inversion stays the target's
    // own.
    const KMultiParameterParameter& range = (k > 0 && target.useFirstRange) ? *targets[0] : target;
    return KMultiParameterParameter::ApplyRangeMode(2.0 * g - 1.0, range.GetValue(), range.GetMaxValue(),
                                                    range.GetRange(), range.rangeMode, target.invert);
}

void KMultiParameter::Apply(bool notify)
{
    // A target may be a parameter that leads back to this multiparameter. The applying flag ends
    // such a loop at the second entry. During learning nothing is written, so that the values
    // learned are not this object's own.
    if (learning || applying)
        return;
    FlagScope guard(applying);
    const double v = Clamp01((mode == SwitchMode || mode == TriggerMode) ? position : GetValue());
    KScopedLock hold(KGetMultiParameterLock());
    if (mode == BanksMode)
    {
        for (auto& target : targets)
            if (target->parameterEnabled && ValidIndex(host, target->parameterIndex))
                host->SetParameter(target->parameterIndex, BankValue(*target, v));
    }
    else
    {
        // Takes over slot edits before the ranges are used. Banks mode skips this because it reads
        // no range.
        UpdateTargets();
        for (int32_t k = 0; k < GetTargetCount(); ++k)
        {
            KMultiParameterParameter& target = *targets[k];
            if (target.parameterEnabled && ValidIndex(host, target.parameterIndex))
                host->SetParameter(target.parameterIndex, TargetValue(target, k, v));
        }
    }
    if (notify && host != nullptr)
        host->SendAllAutomation(index);
}

double KMultiParameter::FirstTargetValue(double x)
{
    // In Banks mode the position is returned as it is; callers that need the stored value ask
    // BankValue.
    if (mode == BanksMode)
        return x;
    KScopedLock hold(KGetMultiParameterLock());
    UpdateTargets();
    return TargetValue(*targets[0], 0, x);
}

// While moving, the state is the end it is heading for, not the half it is in; at rest it is read
// from the position.
bool KMultiParameter::SwitchOn() const { return switching ? direction > 0.0 : position >= 0.5; }

void KMultiParameter::Trigger()
{
    KScopedLock hold(KGetMultiParameterLock());
    // From rest it sets off towards the other end. A second call on the way reverses a switch; a
    // trigger on its way back turns up again, and one still rising takes no notice.
    if (!switching)
    {
        switching = true;
        direction = position < 0.5 ? 1.0 : -1.0;
    }
    else if (mode == SwitchMode)
        direction = -direction;
    else if (mode == TriggerMode && direction < 0.0)
        direction = 1.0;
    // Value shows the new state of a switch at once, before the position arrives. In Trigger mode
    // it drops back to 0, so the next press can be told apart.
    SetCurrent(Value, (mode == SwitchMode && SwitchOn()) ? 1.0 : 0.0);
}

bool KMultiParameter::SyncSwitchState()
{
    if (mode != SwitchMode && mode != TriggerMode)
        return false;
    const bool on = mode == SwitchMode && SwitchOn();
    // Starts a move only when Value and state disagree. In Trigger mode the state counts as off,
    // so a Value of 0.5 or more fires once and Trigger then resets it.
    if ((GetValue() >= 0.5) != on)
        Trigger();
    return switching;
}

void KMultiParameter::Advance(int32_t sampleCount)
{
    if (learning)
        return;
    KScopedLock hold(KGetMultiParameterLock());
    UpdateTargets();
    if (switching && sampleCount > 0)
    {
        // A switch time or sample rate of 0 jumps straight to the end (infinite step).
        position += direction * static_cast<double>(sampleCount) / (GetSwitchTime() * sampleRate);
        // With a switch time of 2 seconds at 48000 Hz, a block of 480 samples moves the position
        // by 0.005, so the whole way takes 200 blocks. Both modes come to rest at 0.
        if (position < 0.0)
        {
            position = 0.0;
            switching = false;
        }
        else if (position > 1.0)
        {
            // A switch stops here. A trigger turns round and runs back to 0, where the branch
            // above ends it.
            position = 1.0;
            if (mode == SwitchMode)
                switching = false;
            else if (mode == TriggerMode)
                direction = -direction;
        }
        else if (std::isnan(position))
        {
            // A NaN fails both tests above and would stay for good, so the move is ended at the
            // side it was heading for.
            position = direction > 0.0 ? 1.0 : 0.0;
            switching = false;
        }
    }
    Apply(false);
}

// ---------------------------------------------------------------- texts

int32_t KMultiParameter::FirstTargetIndex() const
{
    // Host threads ask for the texts while learning or an edit replaces the targets.
    KScopedLock hold(KGetMultiParameterLock());
    return targets[0]->parameterIndex;
}

KString KMultiParameter::FormatValue(double x)
{
    const int32_t count = std::clamp(bankCount, MinBankCount, MaxBankCount);
    // Banks are counted from 1 for display: with 4 banks, 0.5 reads as 2.5.
    const auto bankText = [&] { return KDoubleToString(x * (count - 1) + 1.0, 2); };
    if (valueMode == Percents)
        return mode == BanksMode ? bankText() : KFormatPercents(x);
    if (valueMode != ByFirstParameter)
        return KString();
    const int32_t first = FirstTargetIndex();
    // The text falls back to a number if this thread is already making it further up, or if the
    // first target has no valid parameter.
    if (IsFormatting(this) || !ValidIndex(host, first))
        return mode == BanksMode ? bankText() : KFormatPercents(x);
    FormattingScope guard(this);
    double value = 0.0;
    {
        KScopedLock hold(KGetMultiParameterLock());
        value = mode == BanksMode ? BankValue(*targets[0], x) : FirstTargetValue(x);
    }
    // Asked after the lock is released, since the plug-in's readers take the processing lock,
    // which has to come before this one.
    return host->GetParameterValueNameFrom01(first, value);
}

KString KMultiParameter::GetValueText()
{
    if (valueMode == ByFirstParameter)
    {
        const int32_t first = FirstTargetIndex();
        // Shows the text of the parameter's present value, not one worked out from the position,
        // so it also follows changes made directly to that parameter.
        if (ValidIndex(host, first))
            return host->GetParameterValueName(first);
        return mode == BanksMode ? FormatValue(GetValue()) : KFormatPercents(GetValue());
    }
    return FormatValue(GetValue());
}

// Halves the interval until the first target's value meets the one wanted. It returns the closest
// lower end even when the value can't be reached, so the caller has to check the result. It needs
// a value that only rises or only falls between low and high.
double KMultiParameter::FindValueForFirstTarget(double target, double low, double high, double tolerance)
{
    double lo = low;
    double hi = high;
    double fLo = FirstTargetValue(lo);
    // The cap is needed because neighbouring doubles near 1 lie about 1e-16 apart, so the width
    // may never get down to 1e-20.
    for (int guard = 0; guard < 200; ++guard)
    {
        if (std::fabs(fLo - target) <= tolerance || hi - lo <= 1e-20)
            break;
        const double mid = (lo + hi) / 2.0;
        const double fMid = FirstTargetValue(mid);
        // Works for rising and falling curves: true when the target lies between fLo and fMid.
        // With fLo 0.8, target 0.5 and fMid 0.4 both sides are false, so the upper half is
        // dropped.
        if ((fLo < target) == (fMid > target))
            hi = mid;
        else
        {
            lo = mid;
            fLo = fMid;
        }
    }
    return lo;
}

KMultiParameter::TextResult KMultiParameter::ValueFromText(const KString& text, double& a)
{
    const int32_t count = std::clamp(bankCount, MinBankCount, MaxBankCount);
    const int32_t first = FirstTargetIndex();
    a = GetValue();
    if (mode == BanksMode && valueMode == Percents)
        a = (KStringUtils::TextToDouble(text) - 1.0) / (count - 1);
    else if (mode == BanksMode && valueMode == ByFirstParameter)
    {
        if (!ValidIndex(host, first))
            return NotParsed;
        // Parsed before the lock is taken, in the same order of locks as in FormatValue.
        const double b = host->ParseParameterValueName(first, text);
        bool found = false;
        {
            KScopedLock hold(KGetMultiParameterLock());
            const auto& banks = targets[0]->banks;
            for (int32_t i = 1; i < count && !found; ++i)
            {
                const double p = banks[i - 1];
                const double q = banks[i];
                // Takes the first pair of neighbours that encloses the value. With 4 banks
                // starting 0.2, 0.6, a value of 0.5 lies three quarters of the way along the first
                // pair and gives 0.75 / 3 = 0.25. Equal neighbours give their lower bank, which
                // avoids a division by zero.
                if (std::min(p, q) <= b + Tiny && b <= std::max(p, q) + Tiny)
                {
                    a = (i - 1 + (std::fabs(p - q) < Tiny ? 0.0 : (b - p) / (q - p))) / (count - 1);
                    found = true;
                }
            }
        }
        // No pair reaches the value: the position stays as it was, and the targets are only
        // written again.
        if (!found)
            return ApplyOnly;
    }
    else if (valueMode == Percents)
        a = KStringUtils::TextToDouble(text) * 0.01;
    else if (valueMode == ByFirstParameter)
    {
        if (!ValidIndex(host, first))
            return NotParsed;
        const double r = host->ParseParameterValueName(first, text);
        const double c = FindValueForFirstTarget(r, 0.0, 1.0, 1e-10);
        // Rejects a text outside what the first target can reach. The negated test also rejects a
        // NaN.
        if (!(std::fabs(r - FirstTargetValue(c)) < 1e-8))
            return NotParsed;
        a = c;
    }
    else
        return NotParsed;
    a = Clamp01(a);
    return Parsed;
}

void KMultiParameter::SetValueFromText(const KString& text)
{
    double a = 0.0;
    switch (ValueFromText(text, a))
    {
    case Parsed:
        SetValue(a);
        Apply(true);
        break;
    case ApplyOnly: Apply(true); break;
    default: break;
    }
}

void KMultiParameter::SaveBank(int32_t bank)
{
    // The limit is the number of slots, not the present bank count, so a bank beyond the count can
    // be filled too.
    if (bank < 0 || bank >= KMultiParameterParameter::BankSlots)
        throw KException("Index out of range.");
    KScopedLock hold(KGetMultiParameterLock());
    for (auto& target : targets)
        if (ValidIndex(host, target->parameterIndex))
            target->banks[bank] = static_cast<float>(host->GetParameter(target->parameterIndex));
}

// ---------------------------------------------------------------- smart learn

void KMultiParameter::StartLearning(bool clear)
{
    CloseEditor();
    {
        KScopedLock hold(KGetMultiParameterLock());
        learning = true;
        fromScratch = clear;
        if (clear)
        {
            // Starting from scratch keeps only the first target and marks it as a placeholder, so
            // it goes at the end unless its own parameter is moved.
            targets.resize(1);
            targets[0]->learnedMin = targets[0]->learnedMax = -1.0;
            targets[0]->placeholder = true;
        }
        else
            for (auto& target : targets)
            {
                // The existing targets keep their ranges. With -1 as a mark, those whose
                // parameters stay untouched survive StopLearning.
                target->learnedMin = target->learnedMax = -1.0;
                target->placeholder = false;
            }
    }
    OnTargetsRebuilt();
}

void KMultiParameter::LearnParameter(int32_t parameterIndex, double value)
{
    if (!learning)
        return;
    // Must be called with the lock held, as it walks the list.
    const auto find = [&]() -> KMultiParameterParameter* {
        for (auto& target : targets)
            if (target->parameterIndex == parameterIndex)
                return target.get();
        return nullptr;
    };
    {
        KScopedLock hold(KGetMultiParameterLock());
        if (KMultiParameterParameter* found = find())
        {
            found->LearnValue(value);
            return;
        }
    }
    // A new target reads its parameter's name and value from the plug-in, whose readers take the
    // processing lock: that comes before the multiparameter lock, so it is done outside it.
    auto fresh = std::make_unique<KMultiParameterParameter>();
    if (host != nullptr)
        fresh->Attach(parameterIndex, *host);
    else
        fresh->parameterIndex = parameterIndex;
    KScopedLock hold(KGetMultiParameterLock());
    // The lock was free while the target was being made, so learning may have ended or another
    // thread may have added the same parameter. Both are tested again; without this the list could
    // hold a parameter twice.
    if (!learning)
        return;
    KMultiParameterParameter* found = find();
    if (found == nullptr)
    {
        auto target = std::move(fresh);
        // Attach doesn't set the range. With both ends equal and no placeholder mark, StopLearning
        // removes the target if its parameter never moves.
        SetCurrent(target->Value, 0.5);
        SetCurrent(target->MaxValue, 0.5);
        target->learnedMin = target->learnedMax = -1.0;
        target->placeholder = false;
        found = target.get();
        AddTarget(std::move(target));
    }
    found->LearnValue(value);
}

void KMultiParameter::StopLearning()
{
    {
        KScopedLock hold(KGetMultiParameterLock());
        learning = false;
        int32_t i = 0;
        // The index moves on only when a target stays, since a removal puts the next one in its
        // place. From an unmoved placeholder, a moved A and a new but unmoved B, only A remains,
        // now as the first target.
        while (i < GetTargetCount())
        {
            KMultiParameterParameter& target = *targets[i];
            if (target.HasLearnedRange())
            {
                target.parameterEnabled = true;
                ++i;
            }
            else if (i > 0)
                targets.erase(targets.begin() + i);
            else if (GetTargetCount() > 1)
                RemoveTargetLocked(0);  // the second moves up; look at position 0 again
            else
            {
                target.parameterEnabled = false;
                ++i;
            }
        }
    }
    // Called after the lock is released, as at the end of StartLearning.
    OnTargetsRebuilt();
}

void KMultiParameter::ValidateTargets()
{
    if (host == nullptr)
        return;
    KScopedLock hold(KGetMultiParameterLock());
    int32_t i = 0;
    while (i < GetTargetCount())
    {
        // The same walk as in StopLearning. A target that fails here already points at parameter
        // 0, so it must be erased or, when it is the last one, disabled.
        if (targets[i]->Resolve(*host))
            ++i;
        else if (i > 0)
            targets.erase(targets.begin() + i);
        else if (GetTargetCount() > 1)
        {
            RemoveTargetLocked(0);
            i = 0;
        }
        else
        {
            targets[0]->parameterEnabled = false;
            ++i;
        }
    }
}

// ---------------------------------------------------------------- state

void KMultiParameter::Store(KXMLStorage& context)
{
    KXMLItem* item = context.GetCurrentItem();
    if (item == nullptr)
        return;
    if (context.IsStoring())
    {
        WriteText(*item, "Name", Name);
        WriteFlag(*item, "Enabled", Enabled.boolValue.current != 0, false);
        WriteText(*item, "Group", Group);
        WriteText(*item, "Info", Info);
        item->SetAttribute("Mode", KString(ModeNames[std::clamp(mode, 0, 3)]));
        item->SetAttribute("ValueMode", KString(ValueModeNames[std::clamp(valueMode, 0, 1)]));
        WriteDouble(*item, "SwitchTime", GetSwitchTime(), 1.0);
        // Written every time, while the load sets the value only if the attribute is present. An
        // element without it leaves the present value.
        item->SetAttributeDouble("Value", GetValue());
        WriteDouble(*item, "DefaultValue", Value.floatValue.defaultValue, 0.5);
        if (mode == BanksMode)
        {
            if (bankCount == 4)
                item->RemoveAttribute("BankCount");
            else
                item->SetAttributeInt("BankCount", bankCount);
        }
        KScopedLock hold(KGetMultiParameterLock());
        for (auto& target : targets)
        {
            // Parameter elements are added without removing older ones, so the caller has to pass
            // a new element, as the set's Store does.
            KXMLStorage child(item->AddSubItem("Parameter"), 1);
            target->StoreWithBanks(child, *this);
        }
        return;
    }
    Name = item->GetAttributeOrDefault("Name", KString());
    Enabled.boolValue.current = ReadBool(*item, "Enabled", false) ? 1 : 0;
    Group = item->GetAttributeOrDefault("Group", KString());
    Info = item->GetAttributeOrDefault("Info", KString());
    // Mode and bank count have to be known before the targets are read, because StoreWithBanks
    // uses both to find out how much bank data to expect.
    mode = ParseMode(item->GetAttributeOrDefault("Mode", KString()));
    valueMode = ParseValueMode(item->GetAttributeOrDefault("ValueMode", KString()));
    const double seconds = item->GetAttributeDoubleOrDefault("SwitchTime", 1.0);
    // A NaN would pass through std::clamp, so a time that is not finite becomes 1 second first.
    SetSwitchTime(std::isfinite(seconds) ? std::clamp(seconds, 0.0, 60.0) : 1.0);
    if (item->FindAttribute("Value") >= 0)
        SetValue(item->GetAttributeDoubleOrDefault("Value", GetValue()));
    Value.floatValue.defaultValue = Clamp01(item->GetAttributeDoubleOrDefault("DefaultValue", 0.5));
    if (mode == BanksMode)
    {
        // Banks hold 33 values and need two to interpolate between.
        const int64_t count = item->GetAttributeInt64OrDefault("BankCount", 4);
        bankCount = static_cast<int32_t>(std::clamp<int64_t>(count, MinBankCount, MaxBankCount));
    }
    {
        KScopedLock hold(KGetMultiParameterLock());
        targets.resize(1);
        if (item->FindSubItem("Parameter") != nullptr)
        {
            KXMLItem::Iterator children(item, "Parameter");
            bool firstLoaded = false;
            while (KXMLItem* child = children.Next())
            {
                auto target = std::make_unique<KMultiParameterParameter>();
                KXMLStorage childContext(child, 0);
                target->StoreWithBanks(childContext, *this);
                if (!firstLoaded)
                {
                    // The first element is copied into the existing first target, which keeps its
                    // descriptors; the others are appended as new objects.
                    targets[0]->AssignAll(*target);
                    firstLoaded = true;
                }
                else
                    targets.push_back(std::move(target));
            }
        }
        else
        {
            // Without Parameter elements, the fields of a single target are read from the
            // multiparameter's own element.
            KXMLStorage own(item, 0);
            targets[0]->StoreWithBanks(own, *this);
        }
        BindTargets();
        learning = false;
        switching = false;
        // Puts a switch at rest on the side its value shows, so the next SyncSwitchState finds
        // nothing to start.
        position = GetValue() >= 0.5 ? 1.0 : 0.0;
    }
    // The slots still hold the values from before the load; this brings them in line with the new
    // targets.
    SyncEditValues();
    OnTargetsRebuilt();
}

void KMultiParameter::Assign(const KMultiParameter& other)
{
    if (&other == this)
        return;
    {
        KScopedLock hold(KGetMultiParameterLock());
        // The list is brought to the same length at its end, so targets that exist on both sides
        // keep their objects and descriptors.
        while (GetTargetCount() > other.GetTargetCount() && GetTargetCount() > 1)
            targets.pop_back();
        while (GetTargetCount() < other.GetTargetCount())
            targets.push_back(std::make_unique<KMultiParameterParameter>());
        for (int32_t i = 0; i < GetTargetCount(); ++i)
            targets[i]->AssignAll(*other.targets[i]);
        // AssignAll has just copied the other object's owner into each target.
        BindTargets();
        learning = other.learning.load();
        fromScratch = other.fromScratch;
    }
    Name = other.Name;
    Group = other.Group;
    Info = other.Info;
    Enabled = other.Enabled;
    Value = other.Value;
    valueMode = other.valueMode;
    switching = other.switching.load();
    position = other.position;
    direction = other.direction;
    sampleRate = other.sampleRate;
    switchTime = other.switchTime;
    // The flag belongs to a running Apply, so it is not taken over from the other object.
    applying = false;
    mode = other.mode;
    bankCount = other.bankCount;
}

std::unique_ptr<KXMLStorage> KMultiParameter::CopyToClipboardDocument()
{
    auto document = std::make_unique<KXMLStorage>(KString("MultiParameter"));
    KScopedLock hold(KGetMultiParameterLock());
    Store(*document);
    return document;
}

void KMultiParameter::PasteFromClipboardElement(KXMLItem& root)
{
    // Held over the whole load, so a thread that takes the lock can't meet the new mode together
    // with the old targets. Store takes it again inside.
    KScopedLock hold(KGetMultiParameterLock());
    KXMLStorage context(&root, 0);
    Store(context);
}

// ---------------------------------------------------------------- the four

KMultiParameterSet::KMultiParameterSet(KMultiParameterHost* host)
{
    for (int32_t i = 0; i < Count; ++i)
        items[i] = std::make_unique<KMultiParameter>(host, i);
}

void KMultiParameterSet::Replace(int32_t i, std::unique_ptr<KMultiParameter> item)
{
    if (i < 0 || i >= Count || !item)
        throw KException("Index out of range.");
    // The index is what Apply hands to SendAllAutomation, so it must match the new place in the
    // set.
    item->index = i;
    items[i] = std::move(item);
}

bool KMultiParameterSet::SyncSwitching()
{
    bool any = false;
    // Goes through all items without stopping early, because SyncSwitchState also starts moves. An
    // item that is learning is still synchronised but doesn't count, as Advance would skip it.
    for (auto& item : items)
        if (item->SyncSwitchState() && !item->learning)
            any = true;
    return any;
}

void KMultiParameterSet::Advance(int32_t sampleCount)
{
    // Leaves out items at rest, so their targets are not written again with each block and can be
    // changed by other means.
    for (auto& item : items)
        if (item->switching && !item->learning &&
            (item->mode == KMultiParameter::SwitchMode || item->mode == KMultiParameter::TriggerMode))
            item->Advance(sampleCount);
}

void KMultiParameterSet::SetSampleRate(double rate)
{
    for (auto& item : items)
        item->sampleRate = rate;
}

void KMultiParameterSet::LearnParameter(int32_t parameterIndex, double value)
{
    // Passed to each item; those that are not learning ignore it.
    for (auto& item : items)
        item->LearnParameter(parameterIndex, value);
}

void KMultiParameterSet::ValidateTargets()
{
    for (auto& item : items)
        item->ValidateTargets();
}

void KMultiParameterSet::Store(KXMLStorage& context, int32_t first)
{
    KXMLItem* element = context.GetCurrentItem();
    if (element == nullptr)
        return;
    for (int32_t i = 0; i < Count; ++i)
    {
        KMultiParameter& item = *items[i];
        // first is the number of the first element, so the same set can be stored under names that
        // start at another number: with first = 1, item 0 is MultiParameter1.
        const KString name = KString("MultiParameter") + KInt32ToString(first + i);
        if (context.IsStoring())
        {
            // The old element is removed even if the item is now unused. An item with one disabled
            // target writes nothing, and its missing element makes a load reset it completely, so
            // nothing from the earlier state remains.
            element->RemoveSubItems(name);
            const bool used =
                item.GetTargetCount() > 1 || (item.GetTargetCount() == 1 && item.targets[0]->parameterEnabled);
            if (!used)
                continue;
            KXMLStorage child(element->AddSubItem(name), 1);
            item.Store(child);
        }
        else if (KXMLItem* child = element->FindSubItem(name))
        {
            KXMLStorage childContext(child, 0);
            item.Store(childContext);
        }
        else
            item.ResetAll();
    }
}
