/*
 * Turns incoming MIDI events into parameter changes through two tables of 32 records, and saves,
 * loads and edits those tables. A handler first drops malformed input and shifts the channel from
 * 0..15 to 1..16, since 0 in a record means any channel; it then lets an armed row learn the
 * source, sets the targets of the matching records and announces the arrival to the user
 * interface. That announcement crosses threads through two atomics per kind, so its order of steps
 * matters. A saved record names its parameter by text, while a running one uses an index that is
 * looked up again on load.
 */
#include "shell/KMIDIControllers.h"

#include <algorithm>
#include <cmath>

#include "core/KException.h"
#include "core/KLock.h"
#include "core/KStringUtils.h"
#include "io/KXMLItem.h"
#include "plugin/KAudioPlugin.h"
#include "plugin/KMIDIProcessor.h"

namespace
{
// The position in each array is the enum value, so both must keep the same order. The note mode
// names are also written into saved states as text; renaming one makes an older state load as mode
// 0.
const char* const RangeModeNames[] = {"Up and down", "Full range", "Up only", "Down only", "Interval"};
const char* const NoteModeNames[] = {"Linear", "Logarithmic",         "On/Off", "On/Off (all octaves)",
                                     "Switch", "Switch (all octaves)"};

// A linear search that ignores case. An empty or unknown name gives 0, which is also the first
// entry, so a caller can't tell a failed look-up from a real first name.
int32_t FromNames(const char* const* names, int32_t count, const KString& name)
{
    if (name.IsEmpty())
        return 0;
    for (int32_t i = 0; i < count; ++i)
        if (KStringUtils::CompareNoCase(name, 0, KString(names[i]), 0, 2147483647) == 0)
            return i;
    return 0;
}

KString IndexName(int32_t i) { return KString::Printf("%d", static_cast<int>(i)); }

// The GetAttribute call without a name reads the attribute that HasAttribute has just found, so
// the two calls must stay next to each other. The result is only narrowed to 32 bits; callers
// clamp it to their own range.
int32_t ReadInt(KXMLItem& item, const char* name, int32_t absent)
{
    if (!item.HasAttribute(KString(name)))
        return absent;
    return static_cast<int32_t>(KStringUtils::TextToInt64(item.GetAttribute(), 10));
}

double ReadDouble(KXMLItem& item, const char* name, double absent)
{
    if (!item.HasAttribute(KString(name)))
        return absent;
    const double v = KStringUtils::TextToDouble(item.GetAttribute());
    // A text that parses to infinity or NaN counts as absent. The callers' std::clamp would let a
    // NaN through, because every comparison with it is false.
    return std::isfinite(v) ? v : absent;
}

// Written only when it differs from the default.
void WriteDouble(KXMLItem& item, const char* name, double value, double byDefault)
{
    // For a default of 1.0 this is plain equality, as the neighbouring doubles lie about 1e-16
    // away. The attribute is removed rather than skipped, so a value from an earlier store can't
    // survive in the item.
    if (std::fabs(value - byDefault) <= 1e-50)
        item.RemoveAttribute(KString(name));
    else
        item.SetAttributeDouble(KString(name), value);
}

void WriteInt(KXMLItem& item, const char* name, int32_t value, int32_t byDefault)
{
    if (value == byDefault)
        item.RemoveAttribute(KString(name));
    else
        item.SetAttributeInt(KString(name), value);
}

// False is stored as a missing attribute, so the reader has to use 0 as its absent value, as both
// Store methods do.
void WriteBool(KXMLItem& item, const char* name, bool value)
{
    if (value)
        item.SetAttribute(KString(name), KString("1"));
    else
        item.RemoveAttribute(KString(name));
}

int32_t Clamped(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

KString KRangeModeName(int32_t mode) { return mode >= 0 && mode < 5 ? KString(RangeModeNames[mode]) : KString(); }

int32_t KRangeModeFromName(const KString& name) { return FromNames(RangeModeNames, 5, name); }

KString KNoteControllerModeName(int32_t mode)
{
    return mode >= 0 && mode < 6 ? KString(NoteModeNames[mode]) : KString();
}

int32_t KNoteControllerModeFromName(const KString& name) { return FromNames(NoteModeNames, 6, name); }

double KApplyRangeMode(double x, double value, double maxValue, double range, int32_t mode, bool invert)
{
    if (invert)
        x = -x;
    // Moves x from -1..1 to 0..1 for the one-sided modes: -1 gives 0, 0 gives 0.5 and 1 gives 1.
    // Inversion comes first, so it swaps the ends in every mode.
    const double t = (x + 1.0) / 2.0;
    switch (mode)
    {
    case KRangeUpAndDown:
    {
        // The swing is cut to the distance to the nearer edge and stays symmetric around value.
        // With value 0.8 and range 1.0, h is 0.2, so x from -1 to 1 gives 0.6 to 1.0.
        const double h = std::min(value, 1.0 - value);
        return range / 2.0 < h ? value + x * range / 2.0 : value + x * h;
    }
    case KRangeFullRange:
    {
        // Keeps the full width and moves the centre instead. With value 0.9 and range 0.4, d is
        // 0.2 and the centre drops to 0.8, so the result runs from 0.6 to 1.0.
        const double d = range / 2.0;
        const double m = std::min(value, 1.0 - d);
        return (m < d ? d : m) + x * d;
    }
    case KRangeUpOnly: return value + t * std::min(range, 1.0 - value);
    case KRangeDownOnly: return value - t * std::min(range, value);
    // Ignores range. maxValue may lie below value, which makes the result fall as x rises: value
    // 0.8 and maxValue 0.2 give 0.2 at x = 1.
    case KRangeInterval: return value + (maxValue - value) * t;
    default: return value;
    }
}

// ---------------------------------------------------------------- records

KController::KController()
{
    Enabled.InitBool(KString("Enabled"), KString("Enabled"), KString(), false);
    Value.InitFloat(KString("Value"), KString("Value"), KString(), 0.0, 1.0, 0.0);
    MaxValue.InitFloat(KString("MaxValue"), KString("MaxValue"), KString(), 0.0, 1.0, 1.0);
    Range.InitFloat(KString("Range"), KString("Range"), KString(), 0.0, 1.0, 1.0);
    Invert.InitBool(KString("Invert"), KString("Invert"), KString(), false);
}

// Has to stay in step with the member initialisers and the constructor, because StoreControllers
// uses it to make a record that a state doesn't hold equal to a new one. owner is left alone: the
// table's constructor sets it once, and a later load needs it to look up the parameter.
void KController::ResetValues()
{
    SetEnabled(false);
    parameterIndex = 0;
    ParameterName = KString();
    Value.floatValue.current = Value.floatValue.defaultValue;
    MaxValue.floatValue.current = MaxValue.floatValue.defaultValue;
    Range.floatValue.current = Range.floatValue.defaultValue;
    rangeMode = KRangeInterval;
    SetInverted(false);
    channel = 0;
    controller = 1;
}

double KController::Map(double x) const
{
    return KApplyRangeMode(x, Value.floatValue.current, MaxValue.floatValue.current, Range.floatValue.current,
                           rangeMode, IsInverted());
}

void KController::Store(KXMLStorage& context)
{
    // The context must already stand on this record's own element; StoreControllers moves it there
    // before the call.
    KXMLItem& item = *context.GetCurrentItem();
    if (context.IsStoring())
    {
        WriteBool(item, "Enabled", IsEnabled());
        item.SetAttribute(KString("ParameterName"), ParameterName);
        WriteDouble(item, "Value", Value.floatValue.current, 0.0);
        // MaxValue is left out at 0.0, although a new record starts at 1.0. The load below uses
        // the same 0.0 for a missing attribute, so the two numbers can only change together.
        WriteDouble(item, "MaxValue", MaxValue.floatValue.current, 0.0);
        WriteDouble(item, "Range", Range.floatValue.current, 1.0);
        WriteInt(item, "Channel", channel, 0);
        WriteInt(item, "Controller", controller, 1);
        // Holds the rangeMode number, not a flag. It is written every time because a missing
        // attribute loads as KRangeUpOnly, which is not the mode of a new record.
        item.SetAttributeInt(KString("FullRange"), rangeMode);
        WriteBool(item, "Invert", IsInverted());
        return;
    }
    SetEnabled(ReadInt(item, "Enabled", 0) != 0);
    ParameterName = item.GetAttributeOrDefault(KString("ParameterName"), KString());
    // The index itself is never saved, so a state still finds its parameter after the order of
    // parameters changes. An unknown name gives -1, which SetTarget ignores.
    parameterIndex = owner != nullptr ? KMIDIControllers::FindParameterIn(*owner, ParameterName) : -1;
    // Outside data: the record values are positions 0..1 like the host parameters they are.
    Value.floatValue.current = std::clamp(ReadDouble(item, "Value", 0.0), 0.0, 1.0);
    MaxValue.floatValue.current = std::clamp(ReadDouble(item, "MaxValue", 0.0), 0.0, 1.0);
    Range.floatValue.current = std::clamp(ReadDouble(item, "Range", 1.0), 0.0, 1.0);
    // Out-of-range numbers would address nothing or the wrong source.
    channel = Clamped(ReadInt(item, "Channel", 0), 0, 16);
    controller = Clamped(ReadInt(item, "Controller", 1), 0, KSourceVelocityOn);
    rangeMode = ReadInt(item, "FullRange", KRangeUpOnly);
    if (rangeMode < 0 || rangeMode > KRangeInterval)
        rangeMode = 0;
    SetInverted(ReadInt(item, "Invert", 0) != 0);
}

KNoteController::KNoteController()
{
    Enabled.InitBool(KString("Enabled"), KString("Enabled"), KString(), false);
    Value.InitFloat(KString("Value"), KString("Value"), KString(), 0.0, 1.0, 0.0);
    MaxValue.InitFloat(KString("MaxValue"), KString("MaxValue"), KString(), 0.0, 1.0, 1.0);
}

void KNoteController::ResetValues()
{
    SetEnabled(false);
    Value.floatValue.current = Value.floatValue.defaultValue;
    MaxValue.floatValue.current = MaxValue.floatValue.defaultValue;
    parameterIndex = 0;
    ParameterName = KString();
    mode = KNoteLogarithmic;
    channel = 0;
    note = 48;
}

double KNoteController::ComputeValue(int32_t noteNumber, double bend) const
{
    // Note 60 stands for 440 * 2^0.25, about 523.25 Hz, and a bend of 1 adds one semitone. The
    // frequency is then placed in the span 20 to 20000 Hz, which is three decades, hence the
    // division by 3. Note 60 without bend gives d of about 0.473 in Logarithmic mode and about
    // 0.025 in Linear. d scales the way from Value to MaxValue.
    const double f0 = 440.0 * std::pow(2.0, 0.25);
    const double f = f0 * std::pow(2.0, (noteNumber + bend - 60.0) / 12.0);
    const double d = mode == KNoteLogarithmic ? (std::log10(f) - std::log10(20.0)) / 3.0 : (f - 20.0) / 19980.0;
    return Value.floatValue.current + d * (MaxValue.floatValue.current - Value.floatValue.current);
}

void KNoteController::Store(KXMLStorage& context)
{
    KXMLItem& item = *context.GetCurrentItem();
    if (context.IsStoring())
    {
        WriteBool(item, "Enabled", IsEnabled());
        item.SetAttribute(KString("ParameterName"), ParameterName);
        item.SetAttribute(KString("Mode"), KNoteControllerModeName(mode));
        WriteInt(item, "Channel", channel, 0);
        WriteInt(item, "Note", note, 48);
        WriteDouble(item, "Value", Value.floatValue.current, 0.0);
        // The default here is 1.0, unlike the 0.0 of KController, and the load below uses the same
        // number.
        WriteDouble(item, "MaxValue", MaxValue.floatValue.current, 1.0);
        return;
    }
    SetEnabled(ReadInt(item, "Enabled", 0) != 0);
    ParameterName = item.GetAttributeOrDefault(KString("ParameterName"), KString());
    parameterIndex = owner != nullptr ? KMIDIControllers::FindParameterIn(*owner, ParameterName) : -1;
    mode = item.HasAttribute(KString("Mode")) ? KNoteControllerModeFromName(item.GetAttribute()) : KNoteLogarithmic;
    // An attribute that is read but not written here. When present it overrides Mode: a number
    // other than 0 selects Logarithmic, 0 selects Linear.
    if (item.HasAttribute(KString("Logarithmic")))
        mode = KStringUtils::TextToInt64(item.GetAttribute(), 10) != 0 ? KNoteLogarithmic : KNoteLinear;
    channel = Clamped(ReadInt(item, "Channel", 0), 0, 16);
    note = Clamped(ReadInt(item, "Note", 48), 0, 127);
    Value.floatValue.current = std::clamp(ReadDouble(item, "Value", 0.0), 0.0, 1.0);
    MaxValue.floatValue.current = std::clamp(ReadDouble(item, "MaxValue", 1.0), 0.0, 1.0);
}

// ---------------------------------------------------------------- tables

KMIDIControllers::KMIDIControllers(KAudioPlugin& plugin, KMIDIControllerHost* host) : plugin_(plugin), host_(host)
{
    for (int32_t i = 0; i < Count; ++i)
    {
        controllers[i].owner = &plugin;
        noteControllers[i].owner = &plugin;
    }
    controllerArrivals_.wake.AddHandler(this, &KMIDIControllers::OnControllerWake);
    noteArrivals_.wake.AddHandler(this, &KMIDIControllers::OnNoteWake);
}

int32_t KMIDIControllers::FindParameterIn(KAudioPlugin& plugin, const KString& name)
{
    // An empty name stands for parameter 0, the index a new record starts with. -1 is kept for a
    // name that no parameter carries.
    if (name.IsEmpty())
        return 0;
    // Only an exact identifier counts: a guessed neighbour would move the wrong parameter.
    return plugin.FindParameterByID(name);
}

int32_t KMIDIControllers::FindParameter(const KString& name) const { return FindParameterIn(plugin_, name); }

void KMIDIControllers::SetTarget(int32_t index, double value)
{
    // The one gate for writes from the tables: it stops the -1 of an unresolved name and any
    // result that is not finite.
    if (index < 0 || !std::isfinite(value))
        return;
    plugin_.SetParameter(index, value, false);
}

void KMIDIControllers::Arrived(ArrivalSlot& slot, int32_t channel, int32_t number)
{
    if (host_ == nullptr || !host_->HasWindowSystem() || slot.event.GetHandlerCount() == 0)
        return;
    // Packs both numbers into one word so that the reader can't mix the channel of one arrival
    // with the number of another: channel 3 and note 60 become 0x0003003C. It has to be stored
    // before pending is tested, since a wake-up already on its way reads whatever is here by then.
    slot.newest.store(uint32_t(channel) << 16 | uint32_t(number));
    // A wake-up still pending delivers this arrival too.
    if (slot.pending.exchange(true))
        return;
    // If the post fails, the flag must go down again. Otherwise later arrivals would wait for a
    // wake-up that never comes.
    if (!slot.wake.Post(KMIDIArrivalParams{}))
        slot.pending.store(false);
}

void KMIDIControllers::Deliver(ArrivalSlot& slot)
{
    // Cleared first: an arrival from now on posts the next wake-up, so none is lost.
    slot.pending.store(false);
    // Read after the flag is cleared. An arrival that falls between the two steps is delivered
    // here and once more by its own wake-up; in the reverse order it could be missed.
    const uint32_t newest = slot.newest.load();
    KMIDIArrivalParams record;
    record.x = int32_t(newest >> 16);
    record.y = int32_t(newest & 0xffffu);
    slot.event.Fire(record);
}

void KMIDIControllers::OnControllerWake(KMIDIArrivalParams*) { Deliver(controllerArrivals_); }

void KMIDIControllers::OnNoteWake(KMIDIArrivalParams*) { Deliver(noteArrivals_); }

// A row outside 0..31 disarms learning instead of raising an error.
void KMIDIControllers::StartLearning(int32_t row) { learnRow = row >= 0 && row < Count ? row : -1; }

void KMIDIControllers::Learn(int32_t channel, int32_t number)
{
    // Read once into a local, because the user interface may change learnRow while this runs. The
    // row is disarmed before it is filled, so one event teaches one row, and it learns the exact
    // channel rather than 0 for any.
    const int32_t row = learnRow;
    if (row < 0 || row >= Count)
        return;
    learnRow = -1;
    controllers[row].controller = number;
    controllers[row].channel = channel;
}

void KMIDIControllers::ApplyControllers(int32_t channel, int32_t number, double value)
{
    if (!controllersEnabled)
        return;
    // Turns the position 0..1 into -1..1, so 0.25 becomes -0.5. Several rows may match one event;
    // they are applied in table order, so the last one wins when two share a parameter.
    for (KController& c : controllers)
        if (c.IsEnabled() && (c.channel == 0 || c.channel == channel) && c.controller == number)
            SetTarget(c.parameterIndex, c.Map(2.0 * value - 1.0));
}

void KMIDIControllers::OnController(int32_t channel, int32_t number, double value)
{
    // Damaged input reaches nothing: a number outside the control changes and aftertouch, a
    // channel outside 0..15, or a value that is not a position.
    if (channel < 0 || channel > 15 || number < 0 || number > KSourceAftertouch || !std::isfinite(value))
        return;
    value = std::clamp(value, 0.0, 1.0);
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::ProcessMIDIController", [&] {
        // Learning comes before applying, so the event that teaches an enabled row also moves its
        // target at once.
        Learn(channel + 1, number);
        ApplyControllers(channel + 1, number, value);
        if (host_ != nullptr)
            host_->PresetTriggerController(channel + 1, number, value);
        Arrived(controllerArrivals_, channel + 1, number);
    });
}

void KMIDIControllers::OnAftertouch(int32_t channel, double pressure)
{
    OnController(channel, KSourceAftertouch, pressure);
}

void KMIDIControllers::OnPitchBend(int32_t channel, double bend)
{
    // Has its own path because source 129 lies above the highest number OnController accepts.
    if (channel < 0 || channel > 15 || !std::isfinite(bend))
        return;
    bend = std::clamp(bend, -1.0, 1.0);
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::ProcessPitchBend", [&] {
        const double v = (bend + 1.0) / 2.0;
        Learn(channel + 1, KSourcePitchBend);
        ApplyControllers(channel + 1, KSourcePitchBend, v);
        if (host_ != nullptr)
            host_->PresetTriggerController(channel + 1, KSourcePitchBend, v);
        // While a note is held, a bend also shifts the pitch of the last note that a pitch record
        // took. With no note held, the targets stay where the last note left them.
        if (noteControllersEnabled && heldNoteCount > 0)
            for (KNoteController& n : noteControllers)
                if (n.IsEnabled() && (n.mode == KNoteLinear || n.mode == KNoteLogarithmic) &&
                    (n.channel == 0 || n.channel == channel + 1))
                    SetTarget(n.parameterIndex, n.ComputeValue(lastNote, bend));
        Arrived(controllerArrivals_, channel + 1, KSourcePitchBend);
    });
}

void KMIDIControllers::OnNote(const KMIDINote& note)
{
    if (note.channel > 15 || note.note > 127 || !std::isfinite(note.velocity))
        return;
    const int32_t c = note.channel + 1;
    const bool on = note.on != 0;
    const double velocity = std::clamp(note.velocity, 0.0, 1.0);
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::ProcessNote", [&] {
        // Only a note-on teaches, and it teaches source 131. Source 130, which also follows
        // note-offs, can't be learned by playing.
        if (on)
            Learn(c, KSourceVelocityOn);
        // Doesn't use ApplyControllers, because one event can match two sources: a note-on reaches
        // records set to 130 and to 131, a note-off only those set to 130.
        if (controllersEnabled)
            for (KController& k : controllers)
                if (k.IsEnabled() && (k.channel == 0 || k.channel == c) &&
                    (k.controller == KSourceVelocityOnOff || (on && k.controller == KSourceVelocityOn)))
                    SetTarget(k.parameterIndex, k.Map(2.0 * velocity - 1.0));
        if (host_ != nullptr)
            host_->PresetTriggerVelocity(c, on);
        Arrived(controllerArrivals_, c, KSourceVelocityOn);
        if (noteControllersEnabled)
            ApplyNoteControllers(c, note);
        Arrived(noteArrivals_, c, note.note);
    });
}

void KMIDIControllers::ApplyNoteControllers(int32_t c, const KMIDINote& note)
{
    const bool on = note.on != 0;
    // Counted before the records are filtered, so notes on every channel count whether or not a
    // record takes them. OnPitchBend tests this count.
    heldNoteCount += on ? 1 : -1;
    for (KNoteController& n : noteControllers)
    {
        if (!n.IsEnabled() || (n.channel != 0 && n.channel != c))
            continue;
        switch (n.mode)
        {
        case KNoteLinear:
        case KNoteLogarithmic:
            if (on)
            {
                // Includes the present bend, so a note struck with the wheel held off centre
                // starts at the bent pitch. lastNote is kept for later bends.
                SetTarget(n.parameterIndex, n.ComputeValue(note.note, plugin_.pitchBend));
                lastNote = note.note;
            }
            break;
        case KNoteOnOff:
        case KNoteOnOffAllOctaves:
        {
            // The all-octaves form compares pitch classes: a record for note 48 also takes 60 and
            // 36, since each leaves 0 when divided by 12. Note-on sets MaxValue and note-off sets
            // Value.
            const bool match = n.mode == KNoteOnOff ? note.note == n.note : note.note % 12 == n.note % 12;
            if (match)
                SetTarget(n.parameterIndex, on ? n.MaxValue.floatValue.current : n.Value.floatValue.current);
            break;
        }
        case KNoteSwitch:
        case KNoteSwitchAllOctaves:
        {
            const bool match = n.mode == KNoteSwitch ? note.note == n.note : note.note % 12 == n.note % 12;
            // Toggles on note-on only, judged by the parameter's present value, so it also follows
            // changes made elsewhere. The index is checked here because GetParameter runs before
            // SetTarget can reject it.
            if (on && match && n.parameterIndex >= 0)
                SetTarget(n.parameterIndex, plugin_.GetParameter(n.parameterIndex) < 0.5 ? n.MaxValue.floatValue.current
                                                                                         : n.Value.floatValue.current);
            break;
        }
        default: break;
        }
    }
}

// ---------------------------------------------------------------- state

void KMIDIControllers::StoreControllers(KXMLStorage& context)
{
    // The loops move the context's current item from child to child. It is put back after each
    // record, and once more after the guarded block in case an exception left it on a child.
    KXMLItem* const saved = context.GetCurrentItem();
    if (saved == nullptr)
        return;
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::StoreControllers", [&] {
        KXMLItem* list = saved->ObtainSubItem(KString("Controllers"));
        for (int32_t i = 0; i < Count; ++i)
        {
            // These names count from 0, Controller0 to Controller31, while the host parameters of
            // the same records count from 1.
            const KString name = KString("Controller") + IndexName(i);
            if (context.IsStoring())
            {
                // The old element goes first, and a disabled record writes no new one. On load the
                // missing element leads to ResetValues, so the settings of a disabled record are
                // not kept.
                list->RemoveSubItems(name);
                if (!controllers[i].IsEnabled())
                    continue;
                context.SetCurrentItem(list->AddSubItem(name));
                controllers[i].Store(context);
            }
            else if (KXMLItem* child = list->FindSubItem(name))
            {
                context.SetCurrentItem(child);
                controllers[i].Store(context);
            }
            else
                controllers[i].ResetValues();
            context.SetCurrentItem(saved);
        }
        list = saved->ObtainSubItem(KString("NoteControllers"));
        for (int32_t i = 0; i < Count; ++i)
        {
            const KString name = KString("NoteController") + IndexName(i);
            if (context.IsStoring())
            {
                list->RemoveSubItems(name);
                if (!noteControllers[i].IsEnabled())
                    continue;
                context.SetCurrentItem(list->AddSubItem(name));
                noteControllers[i].Store(context);
            }
            else if (KXMLItem* child = list->FindSubItem(name))
            {
                context.SetCurrentItem(child);
                noteControllers[i].Store(context);
            }
            else
                noteControllers[i].ResetValues();
            context.SetCurrentItem(saved);
        }
    });
    context.SetCurrentItem(saved);
}

// ---------------------------------------------------------------- commands

KLock& KMIDIControllers::GetLock() const { return plugin_.settingsLock; }

int32_t KMIDIControllers::AttachMIDIController(const KString& parameterName)
{
    // A host thread may be loading a state into the records meanwhile.
    KScopedLock tables(GetLock());
    // Rows that were left enabled while the table was off would start to act as soon as it is
    // switched on, so they are all disabled first.
    if (!controllersEnabled)
    {
        controllersEnabled = true;
        for (KController& c : controllers)
            c.SetEnabled(false);
    }
    for (int32_t i = 0; i < Count; ++i)
        if (KStringUtils::CompareNoCase(controllers[i].ParameterName, 0, parameterName, 0, 2147483647) == 0 &&
            !controllers[i].ParameterName.IsEmpty())
        {
            StartLearning(i);
            return i;
        }
    for (int32_t i = 0; i < Count; ++i)
    {
        KController& c = controllers[i];
        if (c.IsEnabled())
            continue;
        c.ParameterName = parameterName;
        c.parameterIndex = FindParameter(parameterName);
        // The row may hold settings from earlier use, so they are set one by one. Range is left
        // alone because Interval mode doesn't read it.
        c.Value.floatValue.current = 0.0;
        c.MaxValue.floatValue.current = 1.0;
        c.channel = 0;
        c.controller = 1;
        c.SetInverted(false);
        c.rangeMode = KRangeInterval;
        c.SetEnabled(true);
        StartLearning(i);
        return i;
    }
    throw KException(KString("Sorry, all controllers are already in use."));
}

void KMIDIControllers::AssignMultiParameterControllers(const KString* const multiParameterNames, int32_t count)
{
    // Leaves channel, controller and the enabled state as they are; the loop below gives its rows
    // a controller number afterwards.
    auto prepare = [this](KController& c, const KString& name) {
        c.ParameterName = name;
        c.Value.floatValue.current = 0.0;
        c.MaxValue.floatValue.current = 1.0;
        c.rangeMode = KRangeInterval;
        c.parameterIndex = FindParameter(name);
    };
    if (!controllers[0].IsEnabled())
        prepare(controllers[0], KString("MultiParameter 1"));
    int32_t i = 1;
    // m counts the multiparameters and i the rows. An unnamed one uses up no row: when only the
    // second has a name, row 1 gets "MultiParameter 2" and controller 21. An enabled row is left
    // as it is, but it still uses up its turn.
    for (int32_t m = 0; m < count && i < Count; ++m)
    {
        if (multiParameterNames == nullptr || multiParameterNames[m].IsEmpty())
            continue;
        if (!controllers[i].IsEnabled())
        {
            prepare(controllers[i], KString("MultiParameter ") + IndexName(m + 1));
            controllers[i].controller = 20 + i;
        }
        ++i;
    }
}
