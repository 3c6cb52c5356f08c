#include "platform/vst3/KVST3Text.h"

namespace KVst3
{

size_t CopyString8(char8* destination, size_t capacity, const char8* source)
{
    if (destination == nullptr || capacity == 0)
        return 0;
    size_t n = 0;
    if (source != nullptr)
        for (; n + 1 < capacity && source[n] != 0; ++n)
            destination[n] = source[n];
    destination[n] = 0;
    return n;
}

size_t CopyString16(char16* destination, size_t capacity, const char16* source)
{
    if (destination == nullptr || capacity == 0)
        return 0;
    size_t n = 0;
    if (source != nullptr)
        for (; n + 1 < capacity && source[n] != 0; ++n)
            destination[n] = source[n];
    destination[n] = 0;
    return n;
}

size_t StringLength16(const char16* text, size_t maximum)
{
    if (text == nullptr)
        return 0;
    size_t n = 0;
    while (n < maximum && text[n] != 0)
        ++n;
    return n;
}

namespace
{
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `s`, advancing it; malformed input gives U+FFFD and consumes one byte.
char32_t DecodeUtf8(const unsigned char*& s)
{
    unsigned char b0 = *s++;
    if (b0 < 0x80)
        return b0;
    int extra = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((b0 & 0xE0) == 0xC0)
    {
        extra = 1;
        cp = b0 & 0x1F;
        minimum = 0x80;
    }
    else if ((b0 & 0xF0) == 0xE0)
    {
        extra = 2;
        cp = b0 & 0x0F;
        minimum = 0x800;
    }
    else if ((b0 & 0xF8) == 0xF0)
    {
        extra = 3;
        cp = b0 & 0x07;
        minimum = 0x10000;
    }
    else
    {
        return kReplacement;
    }
    const unsigned char* p = s;
    for (int i = 0; i < extra; ++i)
    {
        if ((p[i] & 0xC0) != 0x80)
            return kReplacement;  // also stops at the terminator
        cp = cp << 6 | (p[i] & 0x3F);
    }
    s = p + extra;
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return kReplacement;
    return cp;
}
}  // namespace

size_t Utf8ToUtf16(char16* destination, size_t capacity, const char8* source)
{
    if (destination == nullptr || capacity == 0)
        return 0;
    size_t n = 0;
    if (source != nullptr)
    {
        auto* s = reinterpret_cast<const unsigned char*>(source);
        while (*s != 0)
        {
            char32_t cp = DecodeUtf8(s);
            if (cp >= 0x10000)
            {
                if (n + 2 >= capacity)
                    break;
                cp -= 0x10000;
                destination[n++] = static_cast<char16>(0xD800 + (cp >> 10));
                destination[n++] = static_cast<char16>(0xDC00 + (cp & 0x3FF));
            }
            else
            {
                if (n + 1 >= capacity)
                    break;
                destination[n++] = static_cast<char16>(cp);
            }
        }
    }
    destination[n] = 0;
    return n;
}

size_t Utf16ToUtf8(char8* destination, size_t capacity, const char16* source)
{
    if (destination == nullptr || capacity == 0)
        return 0;
    size_t n = 0;
    if (source != nullptr)
    {
        for (size_t i = 0; source[i] != 0; ++i)
        {
            char32_t cp = source[i];
            if (cp >= 0xD800 && cp <= 0xDBFF && source[i + 1] >= 0xDC00 && source[i + 1] <= 0xDFFF)
            {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (source[i + 1] - 0xDC00);
                ++i;
            }
            else if (cp >= 0xD800 && cp <= 0xDFFF)
            {
                cp = kReplacement;
            }
            char8 bytes[4];
            size_t count;
            if (cp < 0x80)
            {
                bytes[0] = static_cast<char8>(cp);
                count = 1;
            }
            else if (cp < 0x800)
            {
                bytes[0] = static_cast<char8>(0xC0 | cp >> 6);
                bytes[1] = static_cast<char8>(0x80 | (cp & 0x3F));
                count = 2;
            }
            else if (cp < 0x10000)
            {
                bytes[0] = static_cast<char8>(0xE0 | cp >> 12);
                bytes[1] = static_cast<char8>(0x80 | ((cp >> 6) & 0x3F));
                bytes[2] = static_cast<char8>(0x80 | (cp & 0x3F));
                count = 3;
            }
            else
            {
                bytes[0] = static_cast<char8>(0xF0 | cp >> 18);
                bytes[1] = static_cast<char8>(0x80 | ((cp >> 12) & 0x3F));
                bytes[2] = static_cast<char8>(0x80 | ((cp >> 6) & 0x3F));
                bytes[3] = static_cast<char8>(0x80 | (cp & 0x3F));
                count = 4;
            }
            if (n + count >= capacity)
                break;
            for (size_t k = 0; k < count; ++k)
                destination[n++] = bytes[k];
        }
    }
    destination[n] = 0;
    return n;
}

}  // namespace KVst3
