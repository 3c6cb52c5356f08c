// KValueEnum<E>: a value that chooses one of a fixed list of named states (an
// icon, a cursor, a caption size, a thread priority, a language ...). It
// holds an index 0..N-1, shows it by its name, reads names back without
// regard to case through the enumeration's keyword index, and maps the index
// to the positions k / (N - 1).
//
// Each enumeration contributes only its count and its static name table
// (KEnumNames<E>); the keyword indexes are built once, on the first lookup,
// under std::call_once.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/KKeywordIndex.h"
#include "core/KThread.h"
#include "dsp/KSignalWindow.h"
#include "io/KXMLItem.h"
#include "plugin/KValue.h"

// The enumerations of other subsystems that are shown by name. Declared
// opaque here; their owners define the enumerators with the same underlying type.
enum KStdIcon : int32_t;
enum KStdBitmap : int32_t;
enum KStdCursor : int32_t;
enum KStdFont : int32_t;
enum KStdColor : int32_t;
enum KHorizontalObjectLayout : int32_t;
enum KVerticalObjectLayout : int32_t;
enum KControlType : int32_t;
enum KCaptionType : int32_t;
enum KModalValue : int32_t;
enum KCheckBoxState : int32_t;
enum KSpectralAnalyzerChannelMode : int32_t;

// Keys of the enumerations that belong to classes not declared here (the
// locale, the plug-in adapter's modes). The owning class may specialise
// KEnumNames for its own nested type by deriving from these.
namespace KEnumTag
{
struct LocaleLanguage;
struct LocaleCountry;
struct RangeMode;
struct NoteControllerMode;
struct MultiParameterMode;
struct MultiParameterValueMode;
}  // namespace KEnumTag

// The name table of an enumeration: Count names, Names[i] the name of index
// i, Index the keyword index over them, Unknown the index of an empty or
// unknown name.
template <class E>
struct KEnumNames;

template <int N, int UnknownIndex = 0>
struct KEnumNameTable
{
    static constexpr int Count = N;
    static constexpr int Unknown = UnknownIndex;
};

#define KORVANTA_DECLARE_ENUM_NAMES(E, N, UNKNOWN)                                                                     \
    template <>                                                                                                        \
    struct KEnumNames<E> : KEnumNameTable<N, UNKNOWN>                                                                  \
    {                                                                                                                  \
        static const char* const Names[N];                                                                             \
        static const KKeywordIndex<N> Index;                                                                           \
    }

KORVANTA_DECLARE_ENUM_NAMES(KStdIcon, 53, 0);
KORVANTA_DECLARE_ENUM_NAMES(KStdBitmap, 5, 0);
KORVANTA_DECLARE_ENUM_NAMES(KStdCursor, 14, 0);
KORVANTA_DECLARE_ENUM_NAMES(KStdFont, 8, 0);
KORVANTA_DECLARE_ENUM_NAMES(KStdColor, 8, 0);
KORVANTA_DECLARE_ENUM_NAMES(KHorizontalObjectLayout, 3, 0);
KORVANTA_DECLARE_ENUM_NAMES(KVerticalObjectLayout, 3, 0);
KORVANTA_DECLARE_ENUM_NAMES(KEnumTag::LocaleLanguage, 142, 0);
KORVANTA_DECLARE_ENUM_NAMES(KEnumTag::LocaleCountry, 241, 0);
KORVANTA_DECLARE_ENUM_NAMES(KThread::Priority, 7, 0);
KORVANTA_DECLARE_ENUM_NAMES(KControlType, 22, 0);
KORVANTA_DECLARE_ENUM_NAMES(KCaptionType, 4, 0);
KORVANTA_DECLARE_ENUM_NAMES(KModalValue, 5, 0);
KORVANTA_DECLARE_ENUM_NAMES(KCheckBoxState, 3, 0);
KORVANTA_DECLARE_ENUM_NAMES(KEnumTag::RangeMode, 5, 0);
KORVANTA_DECLARE_ENUM_NAMES(KEnumTag::NoteControllerMode, 6, 0);
KORVANTA_DECLARE_ENUM_NAMES(KEnumTag::MultiParameterMode, 4, 0);
KORVANTA_DECLARE_ENUM_NAMES(KEnumTag::MultiParameterValueMode, 2, 0);
// An empty or unknown name is "Mix".
KORVANTA_DECLARE_ENUM_NAMES(KSpectralAnalyzerChannelMode, 4, 2);
KORVANTA_DECLARE_ENUM_NAMES(KSignalWindowType, 9, 0);

#undef KORVANTA_DECLARE_ENUM_NAMES

// The index of a name (case-insensitive, whole text); Unknown for an empty or
// unknown name.
template <class E>
int KEnumLookup(const KString& text)
{
    using Names = KEnumNames<E>;
    int index = Names::Index.Lookup(text);
    // The index answers 0 for unknown names as well as for the first one.
    if (index == 0 && Names::Unknown != 0 && KStringUtils::CompareNoCase(text, Names::Names[0]) != 0)
        return Names::Unknown;
    return index;
}

// The name of an index; the empty text outside 0..N-1.
template <class E>
KString KEnumName(int64_t index)
{
    using Names = KEnumNames<E>;
    if (index < 0 || index >= Names::Count)
        return KString();
    return KString::FromLiteral(Names::Names[index]);
}

template <class E>
class KValueEnum : public KValue
{
public:
    using Names = KEnumNames<E>;
    static constexpr int N = Names::Count;

    // Own storage at index 0.
    KValueEnum() : KValueEnum(KValueVariable<int>()) {}
    // Binds the variable, brings the index into 0..N-1 (assigned is set) and
    // makes it the default.
    explicit KValueEnum(const KValueVariable<int>& variable);
    ~KValueEnum() override = default;

    bool SetDefault() override;
    // "id"; then "default" (default and index), "value" (index, and the
    // default when there was no "default"); then Validate.
    void LoadDescription(const KXMLItem& element) override;
    // The empty text for an index outside 0..N-1.
    KString FormatValue() const override { return KEnumName<E>(variable.Value()); }
    // The name of trunc(x (N - 1) + 0.5); the empty text outside the table.
    KContentDataRef GetContentFrom01(double x) const override { return MakeContent(KEnumName<E>(IndexAt01(x))); }
    // Not clamped here; ParseValueName validates afterwards.
    bool ParseValue(const KString& text) override;
    void Validate() override;
    bool StepAccelerated(int direction, int /*speed*/) override { return MoveBy(direction); }
    bool Step(int amount) override { return MoveBy(amount); }
    double GetNormalized() const override;
    bool SetNormalized(double x) override;
    int GetStepCount() const override { return N; }
    KContentDataRef GetStepContent(int index) const override { return MakeContent(KEnumName<E>(index)); }
    // Not clamped: the caller passes 0..N-1.
    bool SetStepIndex(int index) override;

    int GetIndex() const { return variable.Value(); }

    KValueVariable<int> variable;
    int32_t defaultIndex;

private:
    static int64_t IndexAt01(double x)
    {
        double y = std::trunc(x * (N - 1) + 0.5);
        if (std::isnan(y))
            return 0;
        if (y > 1e9)
            return std::numeric_limits<int>::max();
        if (y < -1e9)
            return std::numeric_limits<int>::min();
        return static_cast<int64_t>(y);
    }
    bool MoveBy(int64_t delta);
};

template <class E>
KValueEnum<E>::KValueEnum(const KValueVariable<int>& handed) : variable(handed), defaultIndex(0)
{
    int index = variable.Value();
    if (index < 0)
        index = 0;
    if (index > N - 1)
        index = N - 1;
    variable.Set(index);
    defaultIndex = index;
}

template <class E>
bool KValueEnum<E>::SetDefault()
{
    int before = variable.Value();
    variable.Set(defaultIndex);
    Validate();
    return variable.Value() != before;
}

template <class E>
void KValueEnum<E>::LoadDescription(const KXMLItem& element)
{
    KValue::LoadDescription(element);
    int index = element.FindAttribute("default");
    bool hasDefault = index >= 0;
    if (hasDefault)
    {
        defaultIndex = KEnumLookup<E>(element.GetAttributeAt(index).value);
        variable.Set(defaultIndex);
    }
    index = element.FindAttribute("value");
    if (index >= 0)
    {
        variable.Set(KEnumLookup<E>(element.GetAttributeAt(index).value));
        if (!hasDefault)
            defaultIndex = variable.Value();
    }
    Validate();
}

template <class E>
bool KValueEnum<E>::ParseValue(const KString& text)
{
    int index = KEnumLookup<E>(text);
    int before = variable.Value();
    variable.Set(index);
    return index != before;
}

template <class E>
void KValueEnum<E>::Validate()
{
    int index = variable.Value();
    if (index < 0)
        index = 0;
    if (index > N - 1)
        index = N - 1;
    if (index != variable.Value())
        variable.Set(index);
}

template <class E>
bool KValueEnum<E>::MoveBy(int64_t delta)
{
    int before = variable.Value();
    int64_t moved = static_cast<int64_t>(before) + delta;
    if (moved > std::numeric_limits<int>::max())
        moved = std::numeric_limits<int>::max();
    if (moved < std::numeric_limits<int>::min())
        moved = std::numeric_limits<int>::min();
    variable.Set(static_cast<int>(moved));
    Validate();
    return variable.Value() != before;
}

template <class E>
double KValueEnum<E>::GetNormalized() const
{
    if (N < 2)
        return 0.0;
    return static_cast<double>(variable.Value()) / (N - 1);
}

template <class E>
bool KValueEnum<E>::SetNormalized(double x)
{
    int index = static_cast<int>(IndexAt01(x));
    int before = variable.Value();
    variable.Set(before);  // assigned
    if (index == before)
    {
        Validate();
        return false;
    }
    variable.Set(index);
    Validate();
    return true;
}

template <class E>
bool KValueEnum<E>::SetStepIndex(int index)
{
    int before = variable.Value();
    variable.Set(index);
    return index != before;
}

extern template class KValueEnum<KStdIcon>;
extern template class KValueEnum<KStdBitmap>;
extern template class KValueEnum<KStdCursor>;
extern template class KValueEnum<KStdFont>;
extern template class KValueEnum<KStdColor>;
extern template class KValueEnum<KHorizontalObjectLayout>;
extern template class KValueEnum<KVerticalObjectLayout>;
extern template class KValueEnum<KEnumTag::LocaleLanguage>;
extern template class KValueEnum<KEnumTag::LocaleCountry>;
extern template class KValueEnum<KThread::Priority>;
extern template class KValueEnum<KControlType>;
extern template class KValueEnum<KCaptionType>;
extern template class KValueEnum<KModalValue>;
extern template class KValueEnum<KCheckBoxState>;
extern template class KValueEnum<KEnumTag::RangeMode>;
extern template class KValueEnum<KEnumTag::NoteControllerMode>;
extern template class KValueEnum<KEnumTag::MultiParameterMode>;
extern template class KValueEnum<KEnumTag::MultiParameterValueMode>;
extern template class KValueEnum<KSpectralAnalyzerChannelMode>;
extern template class KValueEnum<KSignalWindowType>;
