// KValueNumber: a floating-point or integer number with a range, a default,
// two increments for stepping and a display format, mapped linearly to its
// normalized position. KValueScaleSqr and KValueScalePower<4> put a square- or
// fourth-root curve between any value and its position, giving a knob more
// travel at the low end.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "core/KCharFilter.h"
#include "core/KException.h"
#include "core/KFormatter.h"
#include "core/KScanner.h"
#include "core/KStringUtils.h"
#include "io/KXMLItem.h"
#include "plugin/KValue.h"

// Conversions between doubles and the stored types that never overflow: out
// of range goes to the nearest limit (floats: to infinity), NaN to 0 for integers.
template <class T>
T KNumberFromDouble(double value)
{
    if constexpr (std::is_floating_point_v<T>)
    {
        if constexpr (std::is_same_v<T, float>)
        {
            if (value > std::numeric_limits<float>::max())
                return std::numeric_limits<float>::infinity();
            if (value < -std::numeric_limits<float>::max())
                return -std::numeric_limits<float>::infinity();
        }
        return static_cast<T>(value);
    }
    else
    {
        if (std::isnan(value))
            return T(0);
        if (value >= static_cast<double>(std::numeric_limits<T>::max()))
            return std::numeric_limits<T>::max();
        if (value <= static_cast<double>(std::numeric_limits<T>::min()))
            return std::numeric_limits<T>::min();
        return static_cast<T>(value);
    }
}

// T: stored type; U: the type handed to the formatter and scanner; I: 1 for
// integer semantics; P: 1 when Step moves the normalized position.
template <class T, class U, int I, int P>
class KValueNumber : public KValue
{
public:
    using ValueType = T;
    static constexpr bool IsInteger = I != 0;

    // Own storage, value 0, range 0..100.
    KValueNumber() : KValueNumber(KValueVariable<T>(), T(0), T(100)) {}
    KValueNumber(const KValueVariable<T>& variable, T minimum, T maximum);
    ~KValueNumber() override = default;

    // Floating: six fixed decimals; integer: decimal.
    KString ToText() const override;
    // The text read as a number, written without clamping and without
    // touching assigned.
    void FromText(const KString& text) override;
    bool SetDefault() override;
    bool Store(KXMLItem& element) override;
    // Absent: SetDefault. Present: scanned against "{0}"; one argument gives
    // the value (not clamped), anything else keeps it.
    void Load(const KXMLItem& element) override;
    void LoadDescription(const KXMLItem& element) override;
    const KCharFilter::Interface* GetCharFilter() const override;
    KString FormatValue() const override;
    KContentDataRef GetContentFrom01(double x) const override;
    bool ParseValue(const KString& text) override;
    void Validate() override;
    bool StepAccelerated(int direction, int speed) override;
    bool Step(int amount) override;
    double GetNormalized() const override;
    bool SetNormalized(double x) override;
    int GetStepCount() const override;

    T GetValue() const { return variable.Value(); }
    // Writes the value (assigned), without Validate.
    void SetValue(T value) { variable.Set(value); }
    bool IsAssigned() const { return variable.assigned; }

    KValueVariable<T> variable;
    T minimum;
    T maximum;
    T increment;
    T largestIncrement;
    T defaultValue;
    KString format;

protected:
    // The value of position x by the linear mapping (rounded for integers).
    T ValueAt01(double x) const;
    // The formatter's text of a number with the value's format; a format that
    // cannot be compiled shows the plain number.
    KString FormatNumber(T value) const;
    // Reads one argument of a text scanned against a pattern; false when the
    // scan found no single argument or the argument is not a number.
    static bool ScanNumber(const KString& pattern, const KString& text, T& result);
    // Reads a description attribute as the member's type.
    static T ReadNumber(const KString& text);
    // Saturating conversion into T.
    static T FromDouble(double value) { return KNumberFromDouble<T>(value); }
};

// ---------------------------------------------------------------- template members

template <class T, class U, int I, int P>
KValueNumber<T, U, I, P>::KValueNumber(const KValueVariable<T>& handed, T min, T max)
    : variable(handed),
      minimum(min),
      maximum(max),
      increment(T(0)),
      largestIncrement(T(0)),
      defaultValue(T(0)),
      format("{0}")
{
    if (variable.Value() > maximum)
        variable.Set(maximum);
    if (variable.Value() < minimum)
        variable.Set(minimum);
    // An owner's variable was clamped above; a record of its own gives the
    // value it was handed.
    defaultValue = *handed.target;
    double step = (static_cast<double>(maximum) - static_cast<double>(minimum)) * 0.001;
    if constexpr (IsInteger)
        step = std::trunc(step);
    increment = FromDouble(step);
    if (!(increment > T(0)))
        increment = T(1);
    largestIncrement = FromDouble(10.0 * static_cast<double>(increment));
}

template <class T, class U, int I, int P>
KString KValueNumber<T, U, I, P>::ToText() const
{
    if constexpr (IsInteger)
        return KStringUtils::IntToText(static_cast<int64_t>(variable.Value()));
    else
        return KStringUtils::DoubleToText(static_cast<double>(variable.Value()), 6);
}

template <class T, class U, int I, int P>
void KValueNumber<T, U, I, P>::FromText(const KString& text)
{
    if constexpr (IsInteger)
        variable.Write(static_cast<T>(KStringUtils::TextToInt64(text)));  // modular, as the radix-10 reading
    else
    {
        double v = KStringUtils::TextToDouble(text);
        if (!std::isnan(v))
            variable.Write(FromDouble(v));
    }
}

template <class T, class U, int I, int P>
bool KValueNumber<T, U, I, P>::SetDefault()
{
    T before = variable.Value();
    variable.Set(defaultValue);
    Validate();
    return defaultValue != before;
}

template <class T, class U, int I, int P>
bool KValueNumber<T, U, I, P>::Store(KXMLItem& element)
{
    T v = variable.Value();
    if constexpr (std::is_same_v<T, double>)
        element.SetAttributeDouble(name, v);
    else if constexpr (std::is_same_v<T, float>)
        element.SetAttributeFloat(name, v);
    else if constexpr (sizeof(T) > 4)
        element.SetAttributeInt64(name, static_cast<int64_t>(v));
    else
        element.SetAttributeInt(name, static_cast<int32_t>(v));
    return true;
}

template <class T, class U, int I, int P>
bool KValueNumber<T, U, I, P>::ScanNumber(const KString& pattern, const KString& text, T& result)
{
    try
    {
        KScannerRef scanner(pattern, text);
        if (scanner.Get()->Found() != 1)
            return false;
        if constexpr (IsInteger)
        {
            if constexpr (sizeof(T) > 4)
            {
                int64_t v = 0;
                scanner.ExtractInt64(v);
                result = static_cast<T>(v);
                return true;
            }
            else
            {
                int32_t v = 0;
                scanner.ExtractInt(v);
                // The 32- and 16-bit readings reject an argument without digits.
                if (scanner.Get()->Cursor() != 1)
                    return false;
                result = static_cast<T>(v);
                return true;
            }
        }
        else
        {
            double v = 0.0;
            scanner.ExtractDouble(v);
            if (std::isnan(v))
                return false;
            result = FromDouble(v);
            return true;
        }
    }
    catch (const KException&)
    {
        return false;  // a format that cannot be read parses nothing
    }
}

template <class T, class U, int I, int P>
void KValueNumber<T, U, I, P>::Load(const KXMLItem& element)
{
    int index = element.FindAttribute(name);
    if (index < 0)
    {
        SetDefault();
        return;
    }
    T v;
    if (ScanNumber("{0}", element.GetAttributeAt(index).value, v))
        variable.Set(v);
}

template <class T, class U, int I, int P>
T KValueNumber<T, U, I, P>::ReadNumber(const KString& text)
{
    if constexpr (IsInteger)
        return static_cast<T>(KStringUtils::TextToInt64(text));
    else
    {
        double v = KStringUtils::TextToDouble(text);
        return FromDouble(std::isnan(v) ? 0.0 : v);
    }
}

template <class T, class U, int I, int P>
void KValueNumber<T, U, I, P>::LoadDescription(const KXMLItem& element)
{
    KValue::LoadDescription(element);
    auto attribute = [&](const char* attributeName, KString& text) {
        int index = element.FindAttribute(attributeName);
        if (index < 0)
            return false;
        text = element.GetAttributeAt(index).value;
        return true;
    };
    KString text;
    if (attribute("min", text))
        minimum = ReadNumber(text);
    if (attribute("max", text))
        maximum = ReadNumber(text);
    bool hasDefault = attribute("default", text);
    if (hasDefault)
    {
        defaultValue = ReadNumber(text);
        variable.Set(defaultValue);
    }
    if (attribute("value", text))
    {
        variable.Set(ReadNumber(text));
        if (!hasDefault)
            defaultValue = variable.Value();
    }
    if (attribute("inc", text))
        increment = ReadNumber(text);
    if (attribute("maxinc", text))
        largestIncrement = ReadNumber(text);
    else if (increment > largestIncrement)
        largestIncrement = increment;
    if (attribute("format", text))
        format = text;
}

template <class T, class U, int I, int P>
const KCharFilter::Interface* KValueNumber<T, U, I, P>::GetCharFilter() const
{
    return IsInteger ? KCharFilter::IntegerFilter : KCharFilter::FloatFilter;
}

template <class T, class U, int I, int P>
KString KValueNumber<T, U, I, P>::FormatNumber(T value) const
{
    try
    {
        KFormatterRef formatter(format);
        if constexpr (IsInteger)
            formatter.ArgInt(static_cast<int64_t>(static_cast<U>(value)));
        else
            formatter.ArgDouble(static_cast<double>(value));
        return formatter.GetText();
    }
    catch (const KException&)
    {
        if constexpr (IsInteger)
            return KStringUtils::IntToText(static_cast<int64_t>(value));
        else
            return KStringUtils::DoubleToText(static_cast<double>(value), 6);
    }
}

template <class T, class U, int I, int P>
KString KValueNumber<T, U, I, P>::FormatValue() const
{
    return FormatNumber(variable.Value());
}

template <class T, class U, int I, int P>
T KValueNumber<T, U, I, P>::ValueAt01(double x) const
{
    double range = static_cast<double>(maximum) - static_cast<double>(minimum);
    if constexpr (IsInteger)
    {
        double offset = std::trunc(range * x + 0.5);
        if (std::isnan(offset))
            offset = 0.0;
        return FromDouble(static_cast<double>(minimum) + offset);
    }
    else
        return FromDouble(static_cast<double>(minimum) + range * x);
}

template <class T, class U, int I, int P>
KContentDataRef KValueNumber<T, U, I, P>::GetContentFrom01(double x) const
{
    return MakeContent(FormatNumber(ValueAt01(x)));
}

template <class T, class U, int I, int P>
bool KValueNumber<T, U, I, P>::ParseValue(const KString& text)
{
    T before = variable.Value();
    T v;
    if (!ScanNumber(format, text, v))
        return false;
    variable.Set(v);
    Validate();
    return variable.Value() != before;
}

template <class T, class U, int I, int P>
void KValueNumber<T, U, I, P>::Validate()
{
    T v = variable.Value();
    bool notANumber = false;
    if constexpr (!IsInteger)
    {
        // A value that is not a number has no place in any range: back to the default.
        if (std::isnan(v))
        {
            notANumber = true;
            v = std::isnan(defaultValue) ? minimum : defaultValue;
        }
    }
    if (v > maximum)
        v = maximum;
    if (v < minimum)
        v = minimum;
    if (notANumber || v != variable.Value())
        variable.Set(v);
}

template <class T, class U, int I, int P>
bool KValueNumber<T, U, I, P>::StepAccelerated(int direction, int speed)
{
    T before = variable.Value();
    double power = std::pow(2.0, static_cast<double>(speed));
    double step;
    if constexpr (IsInteger)
        step = static_cast<double>(increment) * std::trunc(power);
    else
        step = power * static_cast<double>(increment);
    if (step > static_cast<double>(largestIncrement))
        step = static_cast<double>(largestIncrement);
    if (std::isnan(step))  // a zero increment at a huge speed
        step = 0.0;
    variable.Set(FromDouble(static_cast<double>(before) + direction * step));
    Validate();
    return variable.Value() != before;
}

template <class T, class U, int I, int P>
bool KValueNumber<T, U, I, P>::Step(int amount)
{
    T before = variable.Value();
    if constexpr (P != 0)
    {
        double position = GetNormalized() + amount * 0.001;
        if (position < 0.0)
            position = 0.0;
        if (position > 1.0)
            position = 1.0;
        SetNormalized(position);
    }
    else if constexpr (IsInteger)
    {
        if (amount != 0)
        {
            int64_t magnitude = amount < 0 ? -static_cast<int64_t>(amount) : amount;
            int64_t steps = magnitude / 4 > 1 ? magnitude / 4 : 1;
            double delta = static_cast<double>(amount < 0 ? -steps : steps) * static_cast<double>(increment);
            variable.Set(FromDouble(static_cast<double>(before) + delta));
        }
    }
    else
        variable.Set(FromDouble(static_cast<double>(before) + amount * static_cast<double>(increment)));
    Validate();
    return variable.Value() != before;
}

template <class T, class U, int I, int P>
double KValueNumber<T, U, I, P>::GetNormalized() const
{
    if (minimum == maximum)
        return 0.0;
    double x = (static_cast<double>(variable.Value()) - static_cast<double>(minimum)) /
               (static_cast<double>(maximum) - static_cast<double>(minimum));
    if (std::isnan(x))
        return 0.0;
    if (x < 0.0)
        return 0.0;
    if (x > 1.0)
        return 1.0;
    return x;
}

template <class T, class U, int I, int P>
bool KValueNumber<T, U, I, P>::SetNormalized(double x)
{
    T v = ValueAt01(x);
    if (v == variable.Value())
    {
        Validate();
        return false;
    }
    variable.Set(v);
    Validate();
    return true;
}

template <class T, class U, int I, int P>
int KValueNumber<T, U, I, P>::GetStepCount() const
{
    if constexpr (IsInteger)
        return KNumberFromDouble<int>(static_cast<double>(maximum) - static_cast<double>(minimum) + 1.0);
    else
        return 0;
}

extern template class KValueNumber<double, double, 0, 0>;
extern template class KValueNumber<float, double, 0, 0>;
extern template class KValueNumber<double, double, 0, 1>;
extern template class KValueNumber<int, int, 1, 0>;
extern template class KValueNumber<short, int, 1, 0>;
extern template class KValueNumber<long long, long long, 1, 0>;

// ---------------------------------------------------------------- curve wrappers

// Square-root curve over an inner value: position = sqrt(inner position).
// Everything but the mapping goes to the inner value (its name, hook,
// storage and texts). The inner value must not be null.
class KValueScaleSqr : public KValue
{
public:
    KValueScaleSqr(KValue* inner, int ownsInner) : inner(inner), ownsInner(ownsInner) {}
    // Deletes the inner value first when it owns it.
    ~KValueScaleSqr() override;

    KString ToText() const override { return inner->ToText(); }
    void FromText(const KString& text) override { inner->FromText(text); }
    bool SetDefault() override { return inner->SetDefault(); }
    bool Store(KXMLItem& element) override { return inner->Store(element); }
    void Load(const KXMLItem& element) override { inner->Load(element); }
    void LoadDescription(const KXMLItem& element) override { inner->LoadDescription(element); }
    const KCharFilter::Interface* GetCharFilter() const override { return inner->GetCharFilter(); }
    KString GetValueName() const override { return inner->GetValueName(); }
    KString FormatValue() const override { return inner->GetValueName(); }
    KContentDataRef GetContent() const override { return MakeContent(GetValueName()); }
    KContentDataRef GetContentFrom01(double x) const override { return inner->GetContentFrom01(ToInner(x)); }
    bool ParseValueName(const KString& text) override { return inner->ParseValueName(text); }
    bool ParseValue(const KString& text) override { return inner->ParseValueName(text); }
    void Validate() override { inner->Validate(); }
    bool StepAccelerated(int direction, int speed) override { return inner->StepAccelerated(direction, speed); }
    bool Step(int amount) override;
    double GetNormalized() const override { return FromInner(inner->GetNormalized()); }
    bool SetNormalized(double x) override { return inner->SetNormalized(ToInner(x)); }
    int GetStepCount() const override { return inner->GetStepCount(); }
    KContentDataRef GetStepContent(int index) const override { return inner->GetStepContent(index); }
    void* GetAuxiliary() const override { return nullptr; }
    bool SetStepIndex(int index) override { return inner->SetStepIndex(index); }

    KValue* GetInner() const { return inner; }

    KValue* inner;
    int ownsInner;

protected:
    // Own position -> inner position, and back.
    virtual double ToInner(double x) const { return x * x; }
    virtual double FromInner(double p) const { return std::sqrt(p); }
};

template <int N>
class KValueScalePower;

// Fourth-root curve: position = inner position ^ 0.25.
template <>
class KValueScalePower<4> : public KValueScaleSqr
{
public:
    KValueScalePower(KValue* inner, int ownsInner) : KValueScaleSqr(inner, ownsInner) {}

protected:
    double ToInner(double x) const override
    {
        double s = x * x;
        return s * s;
    }
    double FromInner(double p) const override { return std::pow(p, 0.25); }
};
