#pragma once
// Integer attributes of descriptions and saved control states, read the forgiving way: an absent
// attribute gives the default, and a number beyond 32 bits saturates instead of wrapping round.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/KString.h"
#include "core/KStringUtils.h"
#include "io/KXMLItem.h"

inline int32_t KReadIntAttribute(const KXMLItem* element, const char* name, int32_t defaultValue)
{
    if (element == nullptr)
        return defaultValue;
    const int index = element->FindAttribute(KString::FromLiteral(name));
    if (index < 0)
        return defaultValue;
    const KString& text = element->GetAttributeAt(index).value;
    // Long digit runs wrap in 64 bits; eleven digits already lie beyond every 32-bit value.
    const bool negative = text.Length() > 0 && text[0] == u'-';
    int digits = 0;
    for (int i = negative ? 1 : 0; i < text.Length() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        ++digits;
    if (digits > 11)
        return negative ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    const int64_t value = KStringUtils::TextToInt64(text);
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
