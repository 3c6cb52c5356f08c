// KMIDIControllers: the plug-in's MIDI assignments. 32 controller records map a control change,
// aftertouch, pitch bend or note velocity onto one parameter through a range rule; 32 note
// records map a played note's pitch, or one note used as a switch, onto one parameter.
//
// The product host owns one instance and forwards its four MIDI handlers to it after the base
// MIDI processing ran (see OnController, OnAftertouch, OnPitchBend, OnNote).
//
// The On... handlers run on the audio thread and allocate nothing (an arrival is announced only
// while a handler is bound to its event, and a flood of them costs one delivery per
// user-interface turn: the newest arrival of each kind is kept in atomics and one wake-up at most
// is pending; it fires the event with the newest). The handlers take no lock themselves: the
// host roads call them with the tables' lock (GetLock) held, taken on the audio thread only by a
// try that never waits; what finds it taken is kept for a later block (VST3) or left out (VST 2.4
// events), so a handler never sees a record half written by a load or the MIDI settings window.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/KEvent.h"
#include "core/KString.h"
#include "plugin/KParameterInfo.h"

class KAudioPlugin;
class KLock;
class KXMLItem;
class KXMLStorage;
struct KMIDINote;

enum KRangeMode : int32_t
{
    KRangeUpAndDown = 0,
    KRangeFullRange = 1,
    KRangeUpOnly = 2,
    KRangeDownOnly = 3,
    KRangeInterval = 4,
};

enum KNoteControllerMode : int32_t
{
    KNoteLinear = 0,
    KNoteLogarithmic = 1,
    KNoteOnOff = 2,
    KNoteOnOffAllOctaves = 3,
    KNoteSwitch = 4,
    KNoteSwitchAllOctaves = 5,
};

// Names as shown and parsed; parsing ignores case, and an unknown or empty name gives 0.
KString KRangeModeName(int32_t mode);
int32_t KRangeModeFromName(const KString& name);
KString KNoteControllerModeName(int32_t mode);
int32_t KNoteControllerModeFromName(const KString& name);

// Position x in -1..1 to a target value. Not clamped.
double KApplyRangeMode(double x, double value, double maxValue, double range, int32_t mode, bool invert);

// Source numbers above the 128 control changes.
enum KControllerSource : int32_t
{
    KSourceAftertouch = 128,
    KSourcePitchBend = 129,
    KSourceVelocityOnOff = 130,
    KSourceVelocityOn = 131,
};

struct KController
{
    KController();

    KParameterInfo Enabled;
    int32_t parameterIndex = 0;
    KString ParameterName;
    KParameterInfo Value;
    KParameterInfo MaxValue;
    KParameterInfo Range;
    int32_t rangeMode = KRangeInterval;
    KParameterInfo Invert;
    int32_t channel = 0;     // 0 any, else 1..16
    int32_t controller = 1;  // 0..131
    KAudioPlugin* owner = nullptr;

    bool IsEnabled() const { return Enabled.boolValue.current != 0; }
    void SetEnabled(bool on) { Enabled.boolValue.current = on ? 1 : 0; }
    bool IsInverted() const { return Invert.boolValue.current != 0; }
    void SetInverted(bool on) { Invert.boolValue.current = on ? 1 : 0; }
    double Map(double x) const;
    // One "ControllerN" element.
    void Store(KXMLStorage& context);
    // Every field back to its value at construction; the descriptors keep their names and the
    // host parameters bound to them.
    void ResetValues();
};

struct KNoteController
{
    KNoteController();

    KParameterInfo Enabled;
    KParameterInfo Value;
    KParameterInfo MaxValue;
    int32_t parameterIndex = 0;
    KString ParameterName;
    int32_t mode = KNoteLogarithmic;
    KAudioPlugin* owner = nullptr;
    int32_t channel = 0;
    int32_t note = 48;

    bool IsEnabled() const { return Enabled.boolValue.current != 0; }
    void SetEnabled(bool on) { Enabled.boolValue.current = on ? 1 : 0; }
    // The target for a note and a bend of -1..1 (one semitone), Linear or Logarithmic.
    double ComputeValue(int32_t noteNumber, double bend) const;
    void Store(KXMLStorage& context);
    // As KController::ResetValues.
    void ResetValues();
};

// Arrival of a controller or note: x = channel 1..16, y = controller number or note.
struct KMIDIArrivalParams : KOnNotifyParams
{
    int32_t x = 0;
    int32_t y = 0;
};

// What the tables need from the plug-in around them beyond parameter access.
class KMIDIControllerHost
{
public:
    virtual ~KMIDIControllerHost() = default;
    // [audio] The preset-switch trigger on a controller value (channel 1..16).
    virtual void PresetTriggerController(int32_t /*channel*/, int32_t /*number*/, double /*value*/) {}
    // [audio] A velocity source reached the trigger: whether the trigger listens to it is the
    // host's.
    virtual void PresetTriggerVelocity(int32_t /*channel*/, bool /*noteOn*/) {}
    // The rule for PresetTriggerVelocity: a trigger set to 130 steps on every note-on and
    // note-off, one set to 131 on note-ons only; channel 0 listens to all.
    static bool VelocityReachesTrigger(bool triggerEnabled, int32_t triggerChannel, int32_t triggerController,
                                       int32_t channel, bool noteOn)
    {
        return triggerEnabled && (triggerChannel == 0 || triggerChannel == channel) &&
               (triggerController == 130 || (noteOn && triggerController == 131));
    }
    // [any thread] Whether a window system exists (arrival events are posted only then).
    virtual bool HasWindowSystem() { return false; }
};

class KMIDIControllers : public KEventTarget
{
public:
    static constexpr int32_t Count = 32;

    // plugin: the parameters the records drive; host: optional (trigger, window system).
    explicit KMIDIControllers(KAudioPlugin& plugin, KMIDIControllerHost* host = nullptr);
    KMIDIControllers(const KMIDIControllers&) = delete;
    KMIDIControllers& operator=(const KMIDIControllers&) = delete;

    // ------------------------------------------------------------ handlers
    // [audio & settings lock held] channel 0..15 as decoded; number 0..128 (128 from a host's
    // aftertouch parameter).
    void OnController(int32_t channel, int32_t number, double value);
    void OnAftertouch(int32_t channel, double pressure);
    void OnPitchBend(int32_t channel, double bend);
    void OnNote(const KMIDINote& note);
    // [audio] Every enabled record of the source on the channel (1..16) sets its target.
    void ApplyControllers(int32_t channel, int32_t number, double value);

    // ------------------------------------------------------------ state
    // [any thread] The tables' lock: the plug-in's settings lock, which a state load holds while it
    // rewrites the records. The user-interface thread takes it around every edit and around every
    // copy it shows; the audio thread only tries it (around the handlers, the host parameters of
    // the records and the MIDI entries) and never waits for it.
    KLock& GetLock() const;
    // [any thread & settings lock held] "Controllers" and "NoteControllers" below the context's
    // item. Swallows KException. A record the document does not hold loads as a new (disabled)
    // record, so that a loaded state never depends on what the tables held before.
    void StoreControllers(KXMLStorage& context);

    // ------------------------------------------------------------ editing
    // [user-interface] Binds a free record to the parameter (or finds the one bound already) and
    // answers its row, under the tables' lock; raises KException "Sorry, all controllers are
    // already in use.".
    int32_t AttachMIDIController(const KString& parameterName);
    // [user-interface] Prepares rows for the named multiparameters (names[i] empty: unnamed);
    // enables nothing.
    void AssignMultiParameterControllers(const KString* const multiParameterNames, int32_t count);
    // [user-interface] Learning: while armed, the next controller that arrives (on the audio
    // thread) becomes the row's source.
    void StartLearning(int32_t row);
    void StopLearning() { learnRow = -1; }
    bool IsLearning() const { return learnRow >= 0; }
    // The lookup of a name; -1 when none matches, 0 for an empty name.
    int32_t FindParameter(const KString& name) const;
    static int32_t FindParameterIn(KAudioPlugin& plugin, const KString& name);

    KController controllers[Count];
    KNoteController noteControllers[Count];
    bool controllersEnabled = false;
    bool noteControllersEnabled = false;
    int32_t heldNoteCount = 0;
    uint8_t lastNote = 0;
    // [user-interface] The newest arrival (x: channel 1..16, y: the number), fired from the
    // wake-up the audio thread posted.
    KEvent<KMIDIArrivalParams> onMIDIController;
    KEvent<KMIDIArrivalParams> onMIDINote;

private:
    // The newest arrival of one kind and its one pending wake-up.
    struct ArrivalSlot
    {
        explicit ArrivalSlot(KEvent<KMIDIArrivalParams>& announced) : event(announced) {}
        KEvent<KMIDIArrivalParams>& event;
        std::atomic<uint32_t> newest{0};  // channel << 16 | number
        std::atomic<bool> pending{false};
        KEvent<KMIDIArrivalParams> wake;
    };
    void SetTarget(int32_t index, double value);
    // [audio]
    void Arrived(ArrivalSlot& slot, int32_t channel, int32_t number);
    // [user-interface]
    void OnControllerWake(KMIDIArrivalParams*);
    void OnNoteWake(KMIDIArrivalParams*);
    static void Deliver(ArrivalSlot& slot);
    void Learn(int32_t channel, int32_t number);
    void ApplyNoteControllers(int32_t channel, const KMIDINote& note);

    KAudioPlugin& plugin_;
    KMIDIControllerHost* host_;
    volatile int32_t learnRow = -1;
    // Last: their wake-ups end before anything else goes.
    ArrivalSlot controllerArrivals_{onMIDIController};
    ArrivalSlot noteArrivals_{onMIDINote};
};
