/*
 * Converts numbers to text and back and compares texts, without consulting the C locale. Integers
 * of either sign are reduced to an unsigned magnitude and share one digit writer; floating-point
 * values go through std::to_chars and std::from_chars, with the C-style extras such as blanks,
 * signs and range errors handled around the call. The four comparisons run one template, which
 * differs only in whether case is folded. The free functions at the end just forward to the class,
 * and no call keeps state for the next.
 */
#include "core/KStringUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include "core/KChar.h"

KStringUtils KStringUtilsInstance;

namespace
{
constexpr char kDigits[] = "0123456789ABCDEF";
constexpr int kMaxConversionChars = 63;

// Digits come out lowest first and are copied in reverse behind the sign and padding: 255 in radix
// 16 with minDigits 4 collects "FF", adds two pads and gives "00FF".
KString DigitsToText(uint64_t magnitude, bool negative, int radix, int minDigits, char16_t pad)
{
    radix = std::clamp(radix, 2, 16);
    // 64 binary digits are possible, so the digit buffer is larger than the
    // 63-character limit, which only bounds the padding.
    char digits[66];
    int n = 0;
    // The loop runs at least once, so 0 gives the digit "0" and not an empty text.
    do
    {
        digits[n++] = kDigits[magnitude % static_cast<uint64_t>(radix)];
        magnitude /= static_cast<uint64_t>(radix);
    } while (magnitude != 0);

    int sign = negative ? 1 : 0;
    // Padding fills only what the sign and digits leave of 63 characters: -5 with minDigits 100
    // gets 61 pads, not 99. Longer digit strings get none, so the longest text, '-' with 64 binary
    // digits, still fits in out.
    int padCount = std::max(0, minDigits - n);
    padCount = std::min(padCount, std::max(0, kMaxConversionChars - sign - n));

    char16_t out[70];
    int k = 0;
    if (negative)
        out[k++] = '-';
    for (int i = 0; i < padCount; ++i)
        out[k++] = pad;
    while (n > 0)
        out[k++] = static_cast<char16_t>(digits[--n]);
    return KString::FromUTF16(out, k);
}

inline char16_t MappedAt(const KString& s, int i) { return KChar::ToBaseLetter(s.CharAt(i)); }

template <bool NoCase>
int CompareImpl(const KString& a, int ia, const KString& b, int ib, int count)
{
    // A negative start is moved to 0 without shortening count.
    ia = std::max(ia, 0);
    ib = std::max(ib, 0);
    for (int k = 0; k < count; ++k)
    {
        // Positions at or past the end read 0, like the terminator.
        char16_t ca = ia + k < a.Length() ? MappedAt(a, ia + k) : 0;
        char16_t cb = ib + k < b.Length() ? MappedAt(b, ib + k) : 0;
        // Folding follows the base-letter mapping, so an upper-case letter that the mapping yields
        // is folded too.
        if (NoCase)
        {
            ca = KChar::ToAsciiLower(ca);
            cb = KChar::ToAsciiLower(cb);
        }
        if (ca != cb)
            return static_cast<int>(ca) - static_cast<int>(cb);
        // Both texts end here, or both hold a zero unit, which ends the comparison in the same
        // way.
        if (ca == 0)
            return 0;
    }
    return 0;
}

// The six characters that C's isspace accepts in the "C" locale.
bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsDigitOf(char c, bool hex)
{
    return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

// For a number text that does not fit a double: whether it is too large
// (infinity, as the C run-time answers) rather than too small (zero).
bool OverflowsUp(const char* p, const char* end, bool hex)
{
    int64_t magnitude = 0;  // position of the first significant digit, in digits
    bool seenSignificant = false;
    bool afterPoint = false;
    for (; p < end && (IsDigitOf(*p, hex) || *p == '.'); ++p)
    {
        if (*p == '.')
        {
            afterPoint = true;
            continue;
        }
        if (!seenSignificant && *p == '0')
        {
            if (afterPoint)
                --magnitude;
            continue;
        }
        seenSignificant = true;
        if (!afterPoint)
            ++magnitude;
    }
    int64_t exponent = 0;
    bool negative = false;
    // In hex the loop above has already taken any 'e' as a digit, so only 'p' can start the
    // exponent there.
    if (p < end && (*p == 'e' || *p == 'E' || *p == 'p' || *p == 'P'))
    {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            negative = *p++ == '-';
        // The cap keeps a long run of exponent digits from overflowing int64_t, yet stays far
        // above any digit count an int-length text can reach.
        for (; p < end && *p >= '0' && *p <= '9'; ++p)
            exponent = std::min<int64_t>(exponent * 10 + (*p - '0'), int64_t(1) << 40);
    }
    if (negative)
        exponent = -exponent;
    // A hex digit is worth four binary places and the 'p' exponent counts powers of two, hence the
    // factor 4.
    return (hex ? 4 * magnitude : magnitude) + exponent > 0;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Tests a prefix only, so "inf" also matches "infinity". The word must be given in lower case,
// since only the text is folded.
bool StartsNoCase(const char* p, const char* end, const char* word)
{
    for (; *word; ++word, ++p)
    {
        if (p >= end)
            return false;
        char c = *p;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
        if (c != *word)
            return false;
    }
    return true;
}
}  // namespace

KString KStringUtils::IntToText(int64_t value, int radix, int minDigits, char16_t pad)
{
    // Negating in unsigned arithmetic keeps the smallest value well defined.
    uint64_t magnitude = value < 0 ? uint64_t(0) - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return DigitsToText(magnitude, value < 0, radix, minDigits, pad);
}

KString KStringUtils::UIntToText(uint64_t value, int radix, int minDigits, char16_t pad)
{
    return DigitsToText(value, false, radix, minDigits, pad);
}

// 2.5 gives "2.50" with precision 2 but "2.5" with precision 10, as general notation drops
// trailing zeros.
KString KStringUtils::DoubleToText(double value, int precision)
{
    precision = std::clamp(precision, 0, 99);
    // Worst case: 309 integer digits, sign, point and 99 decimals.
    char buffer[512];
    std::to_chars_result r =
        precision < 10 ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision)
                       : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    if (r.ec != std::errc())
        return KString();
    // std::to_chars writes no terminator, so the length has to be passed.
    return KString::FromAscii(buffer, static_cast<int>(r.ptr - buffer));
}

// Blanks and '+' are not skipped: " 5" gives 0 with a count of 0. "12ab" in radix 10 gives 12 with
// a count of 2, and "-" alone gives 0 with a count of 1.
int64_t KStringUtils::TextToInt64(const KString& text, int radix, int* count)
{
    int i = 0;
    bool negative = false;
    if (text.CharAt(0) == '-')
    {
        negative = true;
        i = 1;
    }
    uint64_t v = 0;
    int length = text.Length();
    if (radix == 10)
    {
        while (i < length)
        {
            char16_t c = text.CharAt(i);
            if (c < '0' || c > '9')
                break;
            v = v * 10u + static_cast<uint64_t>(c - '0');
            ++i;
        }
    }
    else
    {
        while (i < length)
        {
            char16_t c = text.CharAt(i);
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else
                break;
            // A digit too big for the radix ends the number: "19" in radix 8 reads as 1.
            if (d >= radix)
                break;
            v = v * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d);
            ++i;
        }
    }
    if (count)
        *count = i;
    // Negating while unsigned wraps instead of overflowing, so "-9223372036854775808" reads back
    // as the smallest int64_t.
    if (negative)
        v = uint64_t(0) - v;
    return static_cast<int64_t>(v);
}

// Takes the longest number at the front and ignores the rest: " -1.5e2 kg" gives -150.
double KStringUtils::TextToDouble(const KString& text)
{
    // The 8-bit form, cut at the first character that cannot belong to a
    // number text (zero, or anything outside ASCII).
    std::string s;
    s.reserve(static_cast<size_t>(text.Length()));
    for (int i = 0; i < text.Length(); ++i)
    {
        char16_t c = text.CharAt(i);
        // Literal bytes from 0x80 up are sign-extended by CharAt (0xE9 reads 0xFFE9), so this test
        // stops at them too.
        if (c == 0 || c >= 0x80)
            break;
        s.push_back(static_cast<char>(c));
    }
    const char* p = s.data();
    const char* end = p + s.size();
    while (p < end && IsCSpace(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
    {
        negative = *p == '-';
        ++p;
    }
    // The sign is applied by multiplication at the end, so "-0" keeps its sign and gives -0.0.
    double sign = negative ? -1.0 : 1.0;
    if (StartsNoCase(p, end, "inf"))
        return sign * std::numeric_limits<double>::infinity();
    if (StartsNoCase(p, end, "nan"))
        return sign * std::numeric_limits<double>::quiet_NaN();

    std::chars_format format = std::chars_format::general;
    // std::from_chars reads hex digits without a "0x" prefix, so it is checked and skipped here;
    // "0x1.8p1" gives 3.
    if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
    {
        const char* q = p + 2;
        bool hexDigit = q < end && (IsHexDigit(*q) || (*q == '.' && q + 1 < end && IsHexDigit(q[1])));
        if (!hexDigit)
            return sign * 0.0;  // "0x" alone reads as the number 0
        p = q;
        format = std::chars_format::hex;
    }
    // from_chars accepts no sign of its own here; the sign was taken above.
    if (p >= end || *p == '+' || *p == '-')
        return 0.0;
    double value = 0.0;
    std::from_chars_result r = std::from_chars(p, end, value, format);
    if (r.ec == std::errc::invalid_argument)
        return 0.0;
    // std::from_chars leaves value untouched on a range error, so the result is chosen from the
    // text it matched, which ends at r.ptr.
    if (r.ec == std::errc::result_out_of_range)
        value = OverflowsUp(p, r.ptr, format == std::chars_format::hex) ? std::numeric_limits<double>::infinity() : 0.0;
    return sign * value;
}

int KStringUtils::Compare(const KString& a, int ia, const KString& b, int ib, int count)
{
    return CompareImpl<false>(a, ia, b, ib, count);
}

int KStringUtils::CompareNoCase(const KString& a, int ia, const KString& b, int ib, int count)
{
    return CompareImpl<true>(a, ia, b, ib, count);
}

// Counting one position past the longer text lets the comparison end at a difference or a shared
// zero, not by running out of count.
int KStringUtils::Compare(const KString& a, const KString& b)
{
    return CompareImpl<false>(a, 0, b, 0, std::max(a.Length(), b.Length()) + 1);
}

int KStringUtils::CompareNoCase(const KString& a, const KString& b)
{
    return CompareImpl<true>(a, 0, b, 0, std::max(a.Length(), b.Length()) + 1);
}

KString KStringUtils::ToUpper(const KString& text) { return text.ToUpper(); }

KString KStringUtils::ToLower(const KString& text) { return text.ToLower(); }

KString KIntegerToString(int64_t value, int radix, int minDigits, char16_t pad)
{
    return KStringUtils::IntToText(value, radix, minDigits, pad);
}

KString KInt32ToString(int32_t value, int radix, int minDigits, char16_t pad)
{
    // Widening keeps the sign, so -1 in radix 16 gives "-1", not "FFFFFFFF".
    return KStringUtils::IntToText(static_cast<int64_t>(value), radix, minDigits, pad);
}

KString KUnsignedToString(uint64_t value, int radix, int minDigits, char16_t pad)
{
    return KStringUtils::UIntToText(value, radix, minDigits, pad);
}

KString KHex8ToString(uint32_t value) { return KStringUtils::UIntToText(value, 16, 8, '0'); }

KString KDoubleToString(double value, int precision) { return KStringUtils::DoubleToText(value, precision); }
