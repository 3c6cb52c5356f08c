#include "core/KScanner.h"

#include <algorithm>
#include <limits>

#include "core/KFormatter.h"
#include "core/KStringUtils.h"

namespace
{

bool IsBlank(char16_t c) { return c >= 1 && c <= 32; }

}  // namespace

void KScanner::Scan(const KString& pattern, const KString& text)
{
    for (Slot& s : slots)
        s = Slot();
    input = text;
    found = 0;
    used = 0;
    cursor = 0;

    const int plen = pattern.Length();
    const int slen = input.Length();
    int j = 0;
    int i = 0;
    while (j < plen && i < slen)
    {
        char16_t c = pattern.CharAt(j);
        if (c == '{' && j + 1 < plen && pattern.CharAt(j + 1) == '{')
        {
            if (input.CharAt(i) != '{')
                return;
            ++i;
            j += 2;
            continue;
        }
        if (c == '{')
        {
            const KFormatter::Placeholder ph = KFormatter::ReadPlaceholder(pattern, j, j);
            Slot& slot = slots[ph.number];
            slot.flags |= ph.flags & (HexFlag | SignFlag);
            ++found;
            used = std::max(used, ph.number + 1);
            const int start = i;
            if (j < plen && !IsBlank(pattern.CharAt(j)))
            {
                const char16_t stop = pattern.CharAt(j);
                while (i < slen && input.CharAt(i) != stop)
                    ++i;
            }
            else
            {
                while (i < slen && !IsBlank(input.CharAt(i)))
                    ++i;
            }
            slot.text = input.Mid(start, i - start);
            continue;
        }
        if (c == '}')
        {
            ++j;  // quotes the next character; a final '}' ends the pattern
            if (j >= plen)
                return;
            c = pattern.CharAt(j);
        }
        if (IsBlank(c))
        {
            // One pattern blank (or a run of them) matches a run of input blanks.
            if (!IsBlank(input.CharAt(i)))
                return;
            ++j;
            while (j < plen && IsBlank(pattern.CharAt(j)))
                ++j;
            while (i < slen && IsBlank(input.CharAt(i)))
                ++i;
            continue;
        }
        if (input.CharAt(i) != c)
            return;
        ++i;
        ++j;
    }
}

bool KScanner::NextInt(int64_t& value, bool stopWithoutDigits)
{
    if (cursor >= found)
        return false;
    const Slot& slot = slots[cursor];
    int count = 0;
    value = KStringUtils::TextToInt64(slot.text, (slot.flags & HexFlag) ? 16 : 10, &count);
    if (stopWithoutDigits && count == 0)
        found = cursor;
    else
        ++cursor;
    return true;
}

bool KScanner::NextDouble(double& value)
{
    if (cursor >= found)
        return false;
    value = KStringUtils::TextToDouble(slots[cursor].text);
    ++cursor;
    return true;
}

// ---------------------------------------------------------------- KScannerRef

KScannerRef::KScannerRef(const KString& pattern, const KString& input) : handle_(KSharedHandle<KScanner>::Make())
{
    handle_.Get()->Scan(pattern, input);
}

template <class T>
KScannerRef& KScannerRef::ExtractNarrow(T& value)
{
    int64_t v = 0;
    if (KScanner* scanner = handle_.Get(); scanner && scanner->NextInt(v, true))
        value = static_cast<T>(v);  // two's complement narrowing
    return *this;
}

KScannerRef& KScannerRef::ExtractInt64(int64_t& value)
{
    int64_t v = 0;
    if (KScanner* scanner = handle_.Get(); scanner && scanner->NextInt(v, false))
        value = v;
    return *this;
}

KScannerRef& KScannerRef::ExtractInt(int32_t& value) { return ExtractNarrow(value); }
KScannerRef& KScannerRef::ExtractInt(uint32_t& value) { return ExtractNarrow(value); }
KScannerRef& KScannerRef::ExtractShort(int16_t& value) { return ExtractNarrow(value); }
KScannerRef& KScannerRef::ExtractShort(uint16_t& value) { return ExtractNarrow(value); }
KScannerRef& KScannerRef::ExtractByte(int8_t& value) { return ExtractNarrow(value); }
KScannerRef& KScannerRef::ExtractByte(uint8_t& value) { return ExtractNarrow(value); }

KScannerRef& KScannerRef::ExtractDouble(double& value)
{
    double v = 0;
    if (KScanner* scanner = handle_.Get(); scanner && scanner->NextDouble(v))
        value = v;
    return *this;
}

KScannerRef& KScannerRef::ExtractFloat(float& value)
{
    double v = 0;
    if (KScanner* scanner = handle_.Get(); scanner && scanner->NextDouble(v))
    {
        // Out of float range the conversion is undefined; go to infinity as IEEE rounding would.
        if (v > std::numeric_limits<float>::max())
            value = std::numeric_limits<float>::infinity();
        else if (v < -std::numeric_limits<float>::max())
            value = -std::numeric_limits<float>::infinity();
        else
            value = static_cast<float>(v);
    }
    return *this;
}
