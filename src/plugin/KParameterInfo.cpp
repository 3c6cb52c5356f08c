/*
 * Holds one parameter's description and value, and does the arithmetic between its own units and
 * the normalized 0..1. Going out, a value becomes a position in its range and then passes the
 * inverse shape; coming in, the shape is applied first and the range after it. The Init functions
 * set up a type, Assign carries over a value, and Randomize draws one and finishes with
 * ClampValue. Copies share the pointers they carry, and at most the original owns the attached
 * object.
 */
#include "plugin/KParameterInfo.h"

#include <cmath>
#include <limits>

#include "core/KSharedRandom.h"
#include "plugin/KAutomationAdapter.h"
#include "plugin/KUnitText.h"  // KRoundHalfUp

// The separator appears only between two non-empty parts, so a missing part leaves no stray dash.
KString KJoinNames(const KString& first, const KString& second)
{
    if (first.IsEmpty())
        return second;
    if (second.IsEmpty())
        return first;
    KString joined(first);
    joined.Append(" - ");
    joined.Append(second);
    return joined;
}

namespace
{
// Shapes keep 0 and 1 in place and bend what lies between: 0.5 becomes 0.25 with the square and
// 0.0625 with the fourth power. An unknown shape is linear.
double ApplyShape(int32_t shape, double s)
{
    switch (shape)
    {
    case KParameterInfo::ShapeSquare: return s * s;
    case KParameterInfo::ShapeFourth: return (s * s) * (s * s);
    default: return s;
    }
}

// Undoes ApplyShape, so a new shape needs a case in both. The input must not be negative, or the
// root is not a number; Position guarantees that for its caller.
double InverseShape(int32_t shape, double t)
{
    switch (shape)
    {
    case KParameterInfo::ShapeSquare: return std::sqrt(t);
    case KParameterInfo::ShapeFourth: return std::sqrt(std::sqrt(t));
    default: return t;
    }
}

int32_t ToInt32(int64_t y)
{
    if (y < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    if (y > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(y);
}

// The limits are tested before the cast because converting an out-of-range double to int32_t is
// undefined. The negated comparison also catches NaN, which becomes the minimum.
int32_t ToInt32(double y)
{
    if (!(y >= static_cast<double>(std::numeric_limits<int32_t>::min())))
        return std::numeric_limits<int32_t>::min();
    if (y > static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(y);
}

// (value - minimum) / (maximum - minimum) in [0, 1]; 0 for an empty range.
double Position(double value, double minimum, double maximum)
{
    // A maximum below the minimum works as well, since both differences change sign: 7 in the
    // range 10 to 0 gives -3 / -10 = 0.3.
    const double range = maximum - minimum;
    if (!(std::fabs(range) > 0.0))
        return 0.0;
    return KClampNormalized((value - minimum) / range);
}
}  // namespace

KParameterInfo::KParameterInfo() = default;

// The copy points at the same attached object but does not own it, so the temporary copies made
// for texts and parsing can be destroyed without deleting it. A new field has to be added here and
// in operator=.
KParameterInfo::KParameterInfo(const KParameterInfo& other)
    : flags(other.flags),
      type(other.type),
      name(other.name),
      key(other.key),
      help(other.help),
      identifier2(other.identifier2),
      identifier1(other.identifier1),
      entries(other.entries),
      reserved(other.reserved),
      conversion(other.conversion),
      format(other.format),
      order(other.order),
      floatValue(other.floatValue),
      intValue(other.intValue),
      enumValue(other.enumValue),
      boolValue(other.boolValue),
      groupSwitch(other.groupSwitch),
      attached(other.attached),
      ownsAttached(false),
      stringValue(other.stringValue),
      customParameter(other.customParameter),
      command(other.command)
{
    for (int i = 0; i < 7; ++i)
        reservedWords[i] = other.reservedWords[i];
    controlWords[0] = other.controlWords[0];
    controlWords[1] = other.controlWords[1];
}

KParameterInfo& KParameterInfo::operator=(const KParameterInfo& other)
{
    if (this == &other)
        return *this;
    // Still the owner when the other names the object this one owns.
    const bool keepOwnership = ownsAttached && attached != nullptr && attached == other.attached;
    // The old object is deleted only if owned and about to be replaced; when both sides name the
    // same one, deleting it would leave the new pointer dangling.
    if (ownsAttached && attached != nullptr && attached != other.attached)
        delete attached;
    flags = other.flags;
    type = other.type;
    name = other.name;
    key = other.key;
    help = other.help;
    identifier2 = other.identifier2;
    identifier1 = other.identifier1;
    entries = other.entries;
    reserved = other.reserved;
    conversion = other.conversion;
    format = other.format;
    order = other.order;
    floatValue = other.floatValue;
    intValue = other.intValue;
    enumValue = other.enumValue;
    boolValue = other.boolValue;
    groupSwitch = other.groupSwitch;
    attached = other.attached;
    ownsAttached = keepOwnership;
    for (int i = 0; i < 7; ++i)
        reservedWords[i] = other.reservedWords[i];
    stringValue = other.stringValue;
    controlWords[0] = other.controlWords[0];
    controlWords[1] = other.controlWords[1];
    customParameter = other.customParameter;
    command = other.command;
    return *this;
}

KParameterInfo::~KParameterInfo()
{
    if (ownsAttached && attached != nullptr)
        delete attached;
    attached = nullptr;
}

// Sets the range, default and starting value but not the flags, order or shape, which keep what
// they held.
void KParameterInfo::InitFloat(const KString& n, const KString& k, const KString& h, double minimum, double maximum,
                               double defaultValue, const KString& f, ConversionFunction c)
{
    type = TypeFloat;
    name = n;
    key = k;
    help = h;
    format = f;
    conversion = c;
    floatValue.minimum = minimum;
    floatValue.maximum = maximum;
    floatValue.defaultValue = defaultValue;
    floatValue.current = defaultValue;
    floatValue.committed = defaultValue;
}

void KParameterInfo::InitInt(const KString& n, const KString& k, const KString& h, int32_t minimum, int32_t maximum,
                             int32_t defaultValue, const KString& f, ConversionFunction c)
{
    type = TypeInt;
    name = n;
    key = k;
    help = h;
    format = f;
    conversion = c;
    intValue.minimum = minimum;
    intValue.maximum = maximum;
    intValue.defaultValue = defaultValue;
    intValue.current = defaultValue;
    intValue.interpolated = defaultValue;
}

void KParameterInfo::InitEnum(const KString& n, const KString& k, const KString& h, const char* const* names,
                              int32_t count, int32_t defaultIndex, ConversionFunction c)
{
    type = TypeEnum;
    name = n;
    key = k;
    help = h;
    conversion = c;
    // Only the pointer is kept, so the name table must outlive the descriptor and its copies.
    enumValue.names = names;
    // Zero for a missing table or a count below 1, so loops up to count do not touch a null table.
    enumValue.count = names != nullptr && count > 0 ? count : 0;
    enumValue.defaultIndex = defaultIndex;
    enumValue.current = defaultIndex;
}

void KParameterInfo::InitBool(const KString& n, const KString& k, const KString& h, bool defaultValue, uint8_t third)
{
    type = TypeBool;
    name = n;
    key = k;
    help = h;
    boolValue.defaultValue = defaultValue ? 1 : 0;
    boolValue.current = boolValue.defaultValue;
    boolValue.third = third;
    boolValue.fourth = 0;
}

void KParameterInfo::InitGroup(const KString& n, const KString& k, uint8_t* switchByte)
{
    type = TypeGroup;
    name = n;
    key = k;
    // The switch lives outside the descriptor and must outlive it. Null is allowed and means a
    // group that only names, for which the factory makes no parameter.
    groupSwitch = switchByte;
}

// Takes over the type, names, conversion, format and current value, while range, default and flags
// stay the target's own. The value is not fitted to that range here; ClampValue does that.
void KParameterInfo::Assign(const KParameterInfo& other)
{
    if (this == &other)
        return;
    type = other.type;
    name = other.name;
    key = other.key;
    conversion = other.conversion;
    format = other.format;
    switch (other.type)
    {
    case TypeFloat: floatValue.current = other.floatValue.current; break;
    case TypeInt: intValue.current = other.intValue.current; break;
    case TypeEnum: enumValue.current = other.enumValue.current; break;
    case TypeBool: boolValue.current = other.boolValue.current; break;
    case TypeString: stringValue = other.stringValue; break;
    case TypeGroup:
        // Copies the switch state, not the pointer, so each descriptor keeps its own byte.
        if (groupSwitch != nullptr && other.groupSwitch != nullptr)
            *groupSwitch = *other.groupSwitch;
        break;
    default: break;
    }
}

void KParameterInfo::ClampValue()
{
    switch (type)
    {
    case TypeFloat:
        if (floatValue.current < floatValue.minimum)
            floatValue.current = floatValue.minimum;
        if (floatValue.current > floatValue.maximum)
            floatValue.current = floatValue.maximum;
        break;
    case TypeInt:
        if (intValue.current < intValue.minimum)
            intValue.current = intValue.minimum;
        if (intValue.current > intValue.maximum)
            intValue.current = intValue.maximum;
        break;
    case TypeEnum:
        // The upper limit comes first: with no entries it yields -1, which the lower test then
        // lifts to 0.
        if (enumValue.current > enumValue.count - 1)
            enumValue.current = enumValue.count - 1;
        if (enumValue.current < 0)
            enumValue.current = 0;
        break;
    default: break;
    }
}

// An index outside the table, a missing table or a null entry gives an empty string.
KString KParameterInfo::EnumName(int32_t index) const
{
    if (enumValue.names == nullptr || index < 0 || index >= enumValue.count || enumValue.names[index] == nullptr)
        return KString();
    return KString::FromAscii(enumValue.names[index]);
}

// Example with the square shape and a range of 0 to 200: 50 is at position 0.25, whose root is
// 0.5. FloatFromNormalized(0.5) squares back to 0.25 and returns 50.
double KParameterInfo::FloatToNormalized(double value) const
{
    return KClampNormalized(InverseShape(floatValue.shape, Position(value, floatValue.minimum, floatValue.maximum)));
}

double KParameterInfo::FloatFromNormalized(double x) const
{
    const double s = ApplyShape(floatValue.shape, KClampNormalized(x));
    return floatValue.minimum + s * (floatValue.maximum - floatValue.minimum);
}

// Takes a double so that ParseInt can pass numbers beyond 32 bits and have them clamped.
double KParameterInfo::IntToNormalized(double value) const
{
    return Position(value, intValue.minimum, intValue.maximum);
}

int32_t KParameterInfo::IntFromNormalized(double x) const
{
    // Computed in double because the width of a full int32_t range does not fit in int32_t.
    // Example: -10 to 10 with x = 0.73 gives -10 + 14.6 = 4.6, stored as 5.
    const double minimum = intValue.minimum;
    const double y = minimum + (static_cast<double>(intValue.maximum) - minimum) * KClampNormalized(x);
    return ToInt32(KRoundHalfUp(y));
}

double KParameterInfo::EnumToNormalized(double index) const
{
    // A single entry has no step to divide by, so it sits at 0.
    if (enumValue.count < 2)
        return 0.0;
    return KClampNormalized(index / (enumValue.count - 1));
}

int32_t KParameterInfo::EnumFromNormalized(double x) const
{
    if (enumValue.count < 1)
        return 0;
    // Splits 0..1 into count equal bands. With 4 entries, x = 0.3 gives 1.2 - 0.5 = 0.7, which
    // rounds to 1; x = 1 gives 3.5, which rounds to 4 and is limited to 3. EnumToNormalized's
    // value for an index falls inside that index's band, so the two round-trip.
    const int32_t i = ToInt32(KRoundHalfUp(enumValue.count * KClampNormalized(x) - 0.5));
    return i < 0 ? 0 : (i > enumValue.count - 1 ? enumValue.count - 1 : i);
}

// An amount of 1 draws from the whole range; any other amount moves the current value by up to
// that share of the range either way. force skips the permission flag.
void KParameterInfo::Randomize(bool force, double amount)
{
    if (!force && !HasFlag(FlagRandomizable))
        return;
    const bool partial = std::fabs(amount - 1.0) >= 1e-50;
    // Switches have no small step, so below an amount of 0.5 they are left alone.
    const bool small = amount + 1e-50 < 0.5;
    switch (type)
    {
    case TypeFloat:
    {
        const double u = KDrawUniform();
        double c = u;
        // The step is taken on the normalized scale, so it follows the shape. From 0.5 with amount
        // 0.2 and u = 0.75, the result is 0.5 + 0.3 - 0.2 = 0.6.
        if (partial)
            c = KClampNormalized(FloatToNormalized(floatValue.current) + u * 2.0 * amount - amount);
        double v = floatValue.minimum + ApplyShape(floatValue.shape, c) * (floatValue.maximum - floatValue.minimum);
        // Rounding can leave a range with fractional limits, such as 9.6 to 10 with a maximum of
        // 9.6; ClampValue brings it back.
        if (HasFlag(FlagWholeNumbers))
            v = static_cast<double>(KRoundHalfUp(v));
        floatValue.current = v;
        break;
    }
    case TypeInt:
    {
        const double u = KDrawUniform();
        const double range = static_cast<double>(intValue.maximum) - intValue.minimum;
        if (partial)
        {
            const double a = amount * range;
            // Added in 64 bits so that a value near the int32_t limit cannot overflow. With a
            // range of 100, amount 0.1 and u = 0.75, the value moves by 15 - 10 = 5.
            intValue.current = ToInt32(int64_t(intValue.current) + KRoundHalfUp(u * 2.0 * a - a));
        }
        else
            intValue.current = ToInt32(KRoundHalfUp(intValue.minimum + u * range));
        break;
    }
    case TypeEnum:
    {
        const double u = KDrawUniform();
        if (partial)
        {
            const double a = amount * enumValue.count;
            enumValue.current = ToInt32(int64_t(enumValue.current) + KRoundHalfUp(u * 2.0 * a - a));
        }
        else
            enumValue.current = ToInt32(std::trunc(u * enumValue.count));
        break;
    }
    case TypeBool:
        if (!small)
            boolValue.current = static_cast<uint8_t>(KSharedRandom::DrawBit());
        break;
    case TypeGroup:
        if (!small && groupSwitch != nullptr)
            *groupSwitch = static_cast<uint8_t>(KSharedRandom::DrawBit());
        break;
    default: break;
    }
    // Partial steps for integers and enumerations can go past either end, so the range is restored
    // here.
    ClampValue();
    // Follows the clamp, so that committed equals the value finally kept.
    if (type == TypeFloat)
        floatValue.committed = floatValue.current;
}
