#include "plugin/KValueList.h"

#include <cmath>
#include <limits>

#include "core/KStringUtils.h"

namespace
{
// trunc(y) as an int, saturated; NaN gives 0.
int TruncToInt(double y)
{
    if (std::isnan(y))
        return 0;
    if (y >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (y <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(y);
}
}  // namespace

template <class Name, class Names, class Index>
KValueList<Name, Names, Index>::KValueList(const KValueVariable<Index>& handed, Names list, int nameCount)
    : names(NamesAccess::From(list)), count(nameCount), defaultIndex(0), variable(handed)
{
    Index index = variable.Value();
    if (index > count - 1)
        index = count - 1;
    if (index < 0)
        index = 0;
    variable.Set(index);
    defaultIndex = index;
}

template <class Name, class Names, class Index>
bool KValueList<Name, Names, Index>::SetDefault()
{
    Index before = variable.Value();
    variable.Set(defaultIndex);
    Validate();
    return variable.Value() != before;
}

template <class Name, class Names, class Index>
KContentDataRef KValueList<Name, Names, Index>::GetContentFrom01(double x) const
{
    int index = TruncToInt((count - 1) * x + 0.5);
    if (index > count - 1)
        index = count - 1;
    if (index < 0)
        index = 0;
    return MakeContent(NameAt(index));
}

template <class Name, class Names, class Index>
bool KValueList<Name, Names, Index>::ParseValue(const KString& text)
{
    for (int i = 0; i < count; ++i)
    {
        if (KStringUtils::CompareNoCase(NameAt(i), text) != 0)
            continue;
        Index before = variable.Value();
        variable.Set(i);
        return i != before;
    }
    return false;
}

template <class Name, class Names, class Index>
void KValueList<Name, Names, Index>::Validate()
{
    Index index = variable.Value();
    if (count <= 0 || index < 0)
        index = 0;
    else if (index >= count)
        index = count - 1;
    if (index != variable.Value())
        variable.Set(index);
}

template <class Name, class Names, class Index>
bool KValueList<Name, Names, Index>::MoveBy(int64_t delta)
{
    Index before = variable.Value();
    int64_t moved = static_cast<int64_t>(before) + delta;
    if (moved > std::numeric_limits<Index>::max())
        moved = std::numeric_limits<Index>::max();
    if (moved < std::numeric_limits<Index>::min())
        moved = std::numeric_limits<Index>::min();
    variable.Set(static_cast<Index>(moved));
    Validate();
    return variable.Value() != before;
}

template <class Name, class Names, class Index>
bool KValueList<Name, Names, Index>::StepAccelerated(int direction, int /*speed*/)
{
    return MoveBy(direction);
}

template <class Name, class Names, class Index>
bool KValueList<Name, Names, Index>::Step(int amount)
{
    return MoveBy(amount);
}

template <class Name, class Names, class Index>
double KValueList<Name, Names, Index>::GetNormalized() const
{
    if (count < 2)
        return 0.0;
    return static_cast<double>(variable.Value()) / (count - 1);
}

template <class Name, class Names, class Index>
bool KValueList<Name, Names, Index>::SetNormalized(double x)
{
    Index index = TruncToInt((count - 1) * x + 0.5);
    if (index == variable.Value())
    {
        Validate();
        return false;
    }
    variable.Set(index);
    Validate();
    return true;
}

template <class Name, class Names, class Index>
bool KValueList<Name, Names, Index>::SetStepIndex(int index)
{
    Index before = variable.Value();
    variable.Set(index);
    return variable.Value() != before;
}

template class KValueList<const char*, const char* const*, int>;
template class KValueList<KString, const KStringList&, int>;
