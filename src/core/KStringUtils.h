// Number <-> text conversions and text comparisons. Never depends on the C
// locale: a host running with a comma locale reads and writes the same texts.
#pragma once

#include <cstdint>

#include "core/KString.h"

class KStringUtils
{
public:
    // Digits of the magnitude ("0123456789ABCDEF"), padded in front with `pad`
    // up to minDigits, then '-' for negatives: (-5, 10, 4, '0') gives "-0005".
    // Radix is clamped to 2..16; the whole text never exceeds 63 characters.
    static KString IntToText(int64_t value, int radix = 10, int minDigits = 0, char16_t pad = '0');
    static KString UIntToText(uint64_t value, int radix = 10, int minDigits = 0, char16_t pad = '0');

    // Precision p < 10: p fixed decimals ("%.pf"); p >= 10: p significant
    // digits in general notation ("%.ppg"). p is clamped to 0..99. '.' always.
    static KString DoubleToText(double value, int precision);

    // Optional leading '-', then digits of the radix (radix 10: '0'-'9' only);
    // 64-bit wrap-around. count (when given) gets the characters used, '-' included.
    static int64_t TextToInt64(const KString& text, int radix = 10, int* count = nullptr);
    // Like C atof in the "C" locale: blanks, sign, digits, '.', exponent (also
    // inf/nan/hex forms); 0.0 when nothing parses. Non-ASCII characters end the number.
    static double TextToDouble(const KString& text);

    // Compares at most count characters of a from ia with b from ib; characters
    // mapped to base letters; the first difference as unsigned 16-bit values
    // (a - b); 0 when both end. A position at or past a text's end reads 0.
    static int Compare(const KString& a, int ia, const KString& b, int ib, int count);
    // The same with 'A'-'Z' folded to 'a'-'z' after the base-letter mapping.
    static int CompareNoCase(const KString& a, int ia, const KString& b, int ib, int count);
    // Whole texts.
    static int Compare(const KString& a, const KString& b);
    static int CompareNoCase(const KString& a, const KString& b);

    static KString ToUpper(const KString& text);  // 'a'-'z' only
    static KString ToLower(const KString& text);  // 'A'-'Z' only
};

// The one global instance (the operations are static; this is for callers that want an object).
extern KStringUtils KStringUtilsInstance;

KString KIntegerToString(int64_t value, int radix = 10, int minDigits = 0, char16_t pad = '0');
KString KInt32ToString(int32_t value, int radix = 10, int minDigits = 0, char16_t pad = '0');
KString KUnsignedToString(uint64_t value, int radix = 10, int minDigits = 0, char16_t pad = '0');
// Exactly 8 upper-case hex digits of the value read as unsigned (6699 -> "00001A2B").
KString KHex8ToString(uint32_t value);
KString KDoubleToString(double value, int precision);
