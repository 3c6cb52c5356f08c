// Character filters: static predicates that decide which characters an edit
// field or a text cleaner accepts. One immutable instance of each exists;
// users hold a pointer to it (KCharFilter::FloatFilter, ...).
#pragma once

#include <cstdint>

class KCharFilter
{
public:
    class Interface
    {
    public:
        constexpr Interface() = default;
        virtual bool Accepts(char16_t character) const = 0;
        // The key groups an on-screen keyboard offers for the filter.
        virtual uint8_t GetKeyGroups() const = 0;
        virtual ~Interface() = default;

    protected:
        Interface(const Interface&) = default;
        Interface& operator=(const Interface&) = default;
    };

    // Key-group bits.
    enum : uint8_t
    {
        KeyLetters = 0x01,
        KeyDigits = 0x02,
        KeyPunctuation = 0x04,  // blank, '-' and '.'
        KeyHexLetters = 0x08,
        KeyOthers = 0x10,
    };

    static const Interface* const AllFilter;          // every character
    static const Interface* const LettersFilter;      // 'a'-'z', 'A'-'Z'
    static const Interface* const AlphaFilter;        // letters, digits, blank, '-', '.'
    static const Interface* const AlphaStrictFilter;  // letters, digits
    static const Interface* const IntegerHexaFilter;  // digits; 'a'-'f', 'A'-'F' by the low byte
    static const Interface* const IntegerFilter;      // digits, '-'
    static const Interface* const FloatFilter;        // digits, '-', '.'
};
