// One 16-bit character and its conversions; the sorted 16-bit key/value tables
// (base letters) that the comparisons use.
#pragma once

#include <cstdint>

#include "core/KString.h"

// Sorted tables of {16-bit key, 16-bit value} and their binary search.
struct KUnicodeTable
{
    struct Entry
    {
        char16_t code;
        char16_t value;
    };
    // Index of key within table[first..last] (inclusive, sorted by code), or -1.
    static int Find(const Entry* table, int first, int last, char16_t key);
};

// Characters from U+00C0 up whose canonical decomposition starts with a base
// letter, mapped to that letter (Unicode 3.2 data, generated table).
extern const KUnicodeTable::Entry KBaseLetterTable[];
extern const int KBaseLetterTableSize;  // 988

class KChar
{
public:
    KChar() = default;
    KChar(char16_t c) : value(c) {}  // NOLINT: implicit on purpose
    operator char16_t() const { return value; }

    // Base letter of characters >= 0xC0 found in the table; all others unchanged.
    static char16_t ToBaseLetter(char16_t c);
    // '0'-'9', 'A'-'F', 'a'-'f' -> 0..15; anything else raises KException
    // "Invalid character to be converted to a number." (code 0).
    static int DigitValue(char16_t c);
    // Decimal text of the code (U+00E9 gives "233").
    static KString ToCodeText(char16_t c);

    static bool IsAsciiUpper(char16_t c) { return c >= 'A' && c <= 'Z'; }
    static bool IsAsciiLower(char16_t c) { return c >= 'a' && c <= 'z'; }
    static char16_t ToAsciiLower(char16_t c) { return IsAsciiUpper(c) ? static_cast<char16_t>(c + 32) : c; }
    static char16_t ToAsciiUpper(char16_t c) { return IsAsciiLower(c) ? static_cast<char16_t>(c - 32) : c; }
    // Widens an 8-bit text byte the way literals are read (0xE9 -> 0xFFE9).
    static char16_t FromByte(char b) { return static_cast<char16_t>(static_cast<int16_t>(static_cast<int8_t>(b))); }

    char16_t value = 0;
};
