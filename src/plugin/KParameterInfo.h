// KParameterInfo: the descriptor of one effect parameter (type, name, storage
// key, range, format, flags and value). The effect owns its descriptors; the
// host parameters made from them only point to them. Also the effect's
// parameter list record and the special descriptors it holds.
#pragma once

#include <cstdint>

#include "core/KList.h"
#include "core/KObject.h"
#include "core/KString.h"
#include "plugin/KProcessState.h"

class KAutomationAdapter;

// Joins two name parts with " - "; an empty part gives the other.
KString KJoinNames(const KString& first, const KString& second);

class KParameterInfo
{
public:
    enum Type : int32_t
    {
        TypeNone = 0,
        TypeFloat = 1,
        TypeInt = 2,
        TypeEnum = 3,
        TypeBool = 4,
        TypeGroup = 5,
        TypeCommand = 6,  // a button in the editor; no host parameter
        TypeString = 7,
    };

    enum Shape : int32_t
    {
        ShapeLinear = 0,
        ShapeSquare = 1,  // value follows x^2
        ShapeFourth = 2,  // value follows x^4
    };

    // Bits of the flag word.
    enum Flag : uint32_t
    {
        FlagExported = 1u << 0,  // the factory makes a host parameter
        FlagOption1 = 1u << 1,
        FlagOption2 = 1u << 2,
        FlagInterpolated = 1u << 3,    // host changes are interpolated across sub-blocks
        FlagInterpolating = 1u << 4,   // set values go to the interpolated member
        FlagDeferredUpdate = 1u << 5,  // a change marks the effect for its full update
        FlagRandomizable = 1u << 6,
        FlagOption7 = 1u << 7,
        FlagPanel8 = 1u << 8,
        FlagOption10 = 1u << 10,
        FlagNewGroup = 1u << 11,  // the factory clears its group name here
        FlagPanel12 = 1u << 12,
        FlagWholeNumbers = 1u << 14,  // a randomized Float is rounded to an integer
        FlagPanel16 = 1u << 16,
        FlagMainOutputGain = 1u << 17,  // main output gain in dB
        FlagOption18 = 1u << 18,

        // The parameter panel's bits: flag bytes 0, 1 and 2 are bytes 0, 1 and 2 of the word.
        FlagBoldLabel = 1u << 1,
        FlagHidden = 1u << 2,
        FlagRelayoutTwin = 1u << 3,  // with FlagHidden: the other panel's control is re-laid out
        FlagJoinGroupMode0 = 1u << 7,
        FlagFramedGroup = 1u << 8,  // a framed group that hosts caption switches
        FlagEnabled = 1u << 10,
        FlagCollapsableGroup = 1u << 12,
        FlagJoinGroupMode1 = 1u << 15,
        FlagJoinGroupMode2 = 1u << 16,
        FlagMainPanelOnly = 1u << 18,
        FlagAdvancedPanelOnly = 1u << 19,
    };
    static constexpr uint32_t DefaultFlags =
        FlagExported | FlagDeferredUpdate | FlagRandomizable | FlagPanel8 | FlagOption10 | FlagOption18;

    // Text conversion in both directions: for an empty text, the text of the
    // descriptor's current value; otherwise the text is parsed into the current
    // value (the double for Float, the int32 for Int and Enum). Returns a text.
    using ConversionFunction = KString (*)(KParameterInfo& descriptor, const KString& text);
    // The action of a command descriptor (type 6), called with the descriptor's parameter index.
    using CommandFunction = void (*)(KParameterInfo& descriptor, int32_t index);

    struct Entry
    {
        int32_t first = 0;
        int32_t second = 0;
    };

    struct FloatArea
    {
        double minimum = 0.0;
        double maximum = 1.0;
        double defaultValue = 0.0;
        double current = 0.0;
        double interpolated = 0.0;
        double committed = 0.0;
        int32_t shape = ShapeLinear;
    };
    struct IntArea
    {
        int32_t minimum = 0;
        int32_t maximum = 1;
        int32_t defaultValue = 0;
        int32_t current = 0;
        int32_t interpolated = 0;
    };
    struct EnumArea
    {
        const char* const* names = nullptr;  // count 8-bit texts
        int32_t count = 0;
        int32_t defaultIndex = 0;
        int32_t current = 0;
    };
    struct BoolArea
    {
        uint8_t defaultValue = 0;
        uint8_t current = 0;
        uint8_t third = 0;
        uint8_t fourth = 0;
    };

    KParameterInfo();
    // Copies every field, the entry list as a new list; a copy never owns the
    // attached object.
    KParameterInfo(const KParameterInfo& other);
    KParameterInfo& operator=(const KParameterInfo& other);
    ~KParameterInfo();

    void InitFloat(const KString& name, const KString& key, const KString& help, double minimum, double maximum,
                   double defaultValue, const KString& format = KString(), ConversionFunction conversion = nullptr);
    void InitInt(const KString& name, const KString& key, const KString& help, int32_t minimum, int32_t maximum,
                 int32_t defaultValue, const KString& format = KString(), ConversionFunction conversion = nullptr);
    void InitEnum(const KString& name, const KString& key, const KString& help, const char* const* names, int32_t count,
                  int32_t defaultIndex, ConversionFunction conversion = nullptr);
    void InitBool(const KString& name, const KString& key, const KString& help, bool defaultValue, uint8_t third = 0);
    // switchByte: the effect's switch of the group, or null for a group without one.
    void InitGroup(const KString& name, const KString& key, uint8_t* switchByte);

    // Takes over type, name, key, conversion function, format and the current
    // value by type; flags, ranges and defaults stay.
    void Assign(const KParameterInfo& other);
    // Current value into its range (Float, Int) or the index into the names (Enum).
    void ClampValue();
    // Draws a new value from the shared generator (amount 1: anywhere in the
    // range; below 1: around the current value). Nothing unless randomizable
    // or forced.
    void Randomize(bool force, double amount);

    // Identifier part 1 and part 2 joined.
    KString GetFullName() const { return KJoinNames(identifier1, identifier2); }
    bool HasFlag(uint32_t flag) const { return (flags & flag) != 0; }

    // The enumeration name of an index; empty outside the names.
    KString EnumName(int32_t index) const;

    // ---- what the parameter panel reads and writes. Where it lives: the column counts of the
    // three parameter modes in reservedWords[0..2], the position shifts in reservedWords[3..5],
    // the visited mark in reservedWords[6]; the caption-switch byte (Bool) in boolValue.third,
    // the push-button byte (Bool) in boolValue.fourth; the switcher byte (Int) in
    // controlWords[0], the selector byte (Enum) in controlWords[1]; the controls in
    // panelControls. A mode outside 0 to 2 reads 0 and writes nothing.
    uint8_t FlagByte(int byte) const { return byte >= 0 && byte < 4 ? static_cast<uint8_t>(flags >> (8 * byte)) : 0; }
    int32_t GetColumnCount(int32_t mode) const { return ModeOk(mode) ? reservedWords[mode] : 0; }
    void SetColumnCount(int32_t mode, int32_t count)
    {
        if (ModeOk(mode))
            reservedWords[mode] = count;
    }
    int32_t GetPositionShift(int32_t mode) const { return ModeOk(mode) ? reservedWords[3 + mode] : 0; }
    void SetPositionShift(int32_t mode, int32_t shift)
    {
        if (ModeOk(mode))
            reservedWords[3 + mode] = shift;
    }
    bool IsVisited() const { return (reservedWords[6] & 0xFF) != 0; }
    void SetVisited(bool on) { reservedWords[6] = (reservedWords[6] & ~0xFF) | (on ? 1 : 0); }
    bool IsCaptionSwitch() const { return boolValue.third != 0; }
    bool IsPushButton() const { return boolValue.fourth != 0; }
    bool IsSwitcher() const { return (controlWords[0] & 0xFF) != 0; }
    bool IsSelector() const { return (controlWords[1] & 0xFF) != 0; }
    void SetCaptionSwitch(bool on) { boolValue.third = on ? 1 : 0; }
    void SetPushButton(bool on) { boolValue.fourth = on ? 1 : 0; }
    void SetSwitcher(bool on) { controlWords[0] = on ? 1 : 0; }
    void SetSelector(bool on) { controlWords[1] = on ? 1 : 0; }
    // Whether the descriptor joins the previous group in the mode.
    bool JoinsGroup(int32_t mode) const
    {
        static constexpr uint32_t bits[3] = {FlagJoinGroupMode0, FlagJoinGroupMode1, FlagJoinGroupMode2};
        return ModeOk(mode) && HasFlag(bits[mode]);
    }
    // The indentation flag of the layout kind k: bit 7 of byte 0 (k 0), bit 7 of byte 1 (k 1),
    // bit 0 of byte 2 (k 2); false for any other k.
    bool GetLayoutFlag(int32_t k) const { return JoinsGroup(k); }
    // The panel's control slot (main panel or advanced panel); not owned.
    KObject*& ControlSlot(bool advanced) { return panelControls[advanced ? 1 : 0]; }
    KObject* GetControlSlot(bool advanced) const { return panelControls[advanced ? 1 : 0]; }

    // Normalized mappings. Every result lies in [0, 1]; an empty range or a
    // one-name enumeration gives 0. Values from x are clamped into the range.
    double FloatToNormalized(double value) const;  // with the shape
    double FloatFromNormalized(double x) const;
    double IntToNormalized(double value) const;
    int32_t IntFromNormalized(double x) const;  // half up
    double EnumToNormalized(double index) const;
    int32_t EnumFromNormalized(double x) const;

    uint32_t flags = DefaultFlags;
    int32_t type = TypeNone;
    KString name;
    KString key;
    KString help;
    KString identifier2;
    KString identifier1;
    KList<Entry> entries;
    int32_t reserved = 0;
    ConversionFunction conversion = nullptr;
    KString format;
    int32_t order = 0;

    FloatArea floatValue;
    IntArea intValue;
    EnumArea enumValue;
    BoolArea boolValue;
    uint8_t* groupSwitch = nullptr;  // owned by the effect

    KObject* attached = nullptr;
    bool ownsAttached = true;
    int32_t reservedWords[7] = {};
    KString stringValue;
    int32_t controlWords[2] = {};
    KAutomationAdapter* customParameter = nullptr;
    CommandFunction command = nullptr;  // type 6
    KObject* panelControls[2] = {};     // not copied: a copy has no controls

private:
    static bool ModeOk(int32_t mode) { return mode >= 0 && mode < 3; }
};

// A special descriptor: an editable object (signal generator, ADSR, envelope,
// envelope graph) or a ready-made adapter that the host automates through many
// parameters.
struct KSpecialParameterInfo
{
    enum Type : int32_t
    {
        SignalGenerator = 0,
        SignalGeneratorWithHarmonics = 1,
        ADSR = 2,
        Envelope = 3,
        EnvelopeGraph = 4,
        ReadyAdapter = 5,
    };

    int32_t type = SignalGenerator;
    KString name;
    KString identifier2;
    KString identifier1;
    int32_t reserved[3] = {};
    // KSignalGenerator, KADSR, KEnvelope or KEnvelopeGraphBase by type; for type 5
    // the KAutomationAdapter itself.
    void* object = nullptr;
    KObject** editor = nullptr;  // where the effect keeps the object's editor control
    KObject** graph = nullptr;   // type 3: the graph control to repaint
    int32_t order = 0;
};

// The effect's parameter list: the record its dispatcher hands out on operation 2.
struct KParameterList
{
    enum : uint8_t
    {
        DefaultFlags = 0x22,
        FlagToPlugin = 1u << 6,
        FlagFurtherLists = 1u << 7,  // the further lists are in use (temporary parameters)
    };

    KParameterList() = default;
    // It points into itself (activeProcessState), so it stays where it was made.
    KParameterList(const KParameterList&) = delete;
    KParameterList& operator=(const KParameterList&) = delete;

    uint8_t flags = DefaultFlags;
    uint8_t moreFlags[3] = {};  // the other bytes of the flag word
    KParameterInfo* descriptors = nullptr;
    int32_t count = 0;
    KSpecialParameterInfo* specials = nullptr;
    int32_t specialCount = 0;
    KList<KParameterInfo*> further;
    KList<KSpecialParameterInfo*> furtherSpecials;

    // The rest of the record, with the values hosts find in a new one; what they mean is
    // up to the host side that reads them.
    int32_t words[8] = {};
    int32_t counts[3] = {1, 1, 1};
    int32_t word = 0;
    int32_t spare = 0;  // cleared, so that no reader ever sees an indeterminate value
    KProcessState processState;
    KProcessState* activeProcessState = &processState;  // the state in use
    int32_t index = -1;
    int32_t offset = 0;
    int32_t limit = INT32_MAX;
    double gains[8] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
};
