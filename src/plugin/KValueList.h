// KValueList: a value whose current value is an index into a list of names
// handed in by its owner (presets, styles, channels, anything known only at
// run time). The stored and shown form is the name, so a stored value
// survives a reordering of the list as long as the name stays.
//
// The owner keeps the names alive and unchanged for the life of the value.
// No name outside the table (or past the end of a string list) is ever read:
// an index outside it shows the empty text.
#pragma once

#include <cstdint>

#include "core/KStringList.h"
#include "plugin/KValue.h"

// How a value list reaches its names.
template <class Names>
struct KValueListNames;

template <>
struct KValueListNames<const char* const*>
{
    using Pointer = const char* const*;
    static Pointer From(const char* const* table) { return table; }
    static KString At(Pointer names, int index, int count)
    {
        if (!names || index < 0 || index >= count || !names[index])
            return KString();
        return KString::FromLiteral(names[index]);
    }
};

template <>
struct KValueListNames<const KStringList&>
{
    using Pointer = const KStringList*;
    static Pointer From(const KStringList& list) { return &list; }
    static KString At(Pointer names, int index, int count)
    {
        if (!names || index < 0 || index >= count || index >= names->Count())
            return KString();
        return (*names)[index];
    }
};

template <class Name, class Names, class Index>
class KValueList : public KValue
{
public:
    using NamesAccess = KValueListNames<Names>;

    // The index becomes min(count - 1, index), 0 when that is negative;
    // assigned is set; the default is this index.
    KValueList(const KValueVariable<Index>& variable, Names names, int count);
    ~KValueList() override = default;

    // FormatValue (the owner's text hook is not consulted).
    KString ToText() const override { return FormatValue(); }
    // ParseValue, without Validate.
    void FromText(const KString& text) override { ParseValue(text); }
    bool SetDefault() override;
    const KCharFilter::Interface* GetCharFilter() const override { return KCharFilter::AllFilter; }
    // The name at the current index; the empty text for count 0.
    KString FormatValue() const override { return NameAt(static_cast<int>(variable.Value())); }
    // The name at trunc((count - 1) x + 0.5); a position outside [0, 1] gives
    // the first or the last name.
    KContentDataRef GetContentFrom01(double x) const override;
    // The first name equal to the whole text (ignoring case) gives the index.
    bool ParseValue(const KString& text) override;
    void Validate() override;
    bool StepAccelerated(int direction, int speed) override;
    bool Step(int amount) override;
    double GetNormalized() const override;
    bool SetNormalized(double x) override;
    int GetStepCount() const override { return count; }
    KContentDataRef GetStepContent(int index) const override { return MakeContent(NameAt(index)); }
    // The index without Validate; assigned is set.
    bool SetStepIndex(int index) override;

    Index GetIndex() const { return variable.Value(); }
    KString NameAt(int index) const { return NamesAccess::At(names, index, count); }

    typename NamesAccess::Pointer names;
    int32_t count;
    int32_t defaultIndex;
    KValueVariable<Index> variable;

private:
    // index + delta, saturated, then Validate; true when it changed.
    bool MoveBy(int64_t delta);
};

using KValueNameList = KValueList<const char*, const char* const*, int>;
using KValueStringList = KValueList<KString, const KStringList&, int>;

extern template class KValueList<const char*, const char* const*, int>;
extern template class KValueList<KString, const KStringList&, int>;
