/*
 * Implements the character filters as small stateless classes behind one interface, with a single
 * constant instance of each that the public pointers at the end expose. A caller asks Accepts
 * about one character at a time and GetKeyGroups for the keys worth offering. The key groups are
 * coarser than the test, so they do not replace it.
 */
#include "core/KCharFilter.h"

namespace
{

constexpr bool IsLetter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

constexpr bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }

class AllFilterClass final : public KCharFilter::Interface
{
public:
    bool Accepts(char16_t) const override { return true; }
    uint8_t GetKeyGroups() const override
    {
        return KCharFilter::KeyLetters | KCharFilter::KeyDigits | KCharFilter::KeyPunctuation | KCharFilter::KeyOthers;
    }
};

class LettersFilterClass final : public KCharFilter::Interface
{
public:
    bool Accepts(char16_t c) const override { return IsLetter(c); }
    uint8_t GetKeyGroups() const override { return KCharFilter::KeyLetters; }
};

class AlphaFilterClass final : public KCharFilter::Interface
{
public:
    bool Accepts(char16_t c) const override { return IsLetter(c) || IsDigit(c) || c == ' ' || c == '-' || c == '.'; }
    uint8_t GetKeyGroups() const override
    {
        // The punctuation group covers exactly the blank, '-' and '.' that Accepts lets through
        // besides letters and digits.
        return KCharFilter::KeyLetters | KCharFilter::KeyDigits | KCharFilter::KeyPunctuation;
    }
};

class AlphaStrictFilterClass final : public KCharFilter::Interface
{
public:
    bool Accepts(char16_t c) const override { return IsLetter(c) || IsDigit(c); }
    uint8_t GetKeyGroups() const override { return KCharFilter::KeyLetters | KCharFilter::KeyDigits; }
};

class IntegerHexaFilterClass final : public KCharFilter::Interface
{
public:
    bool Accepts(char16_t c) const override
    {
        if (IsDigit(c))
            return true;
        // The letters are told by the low byte only.
        const char16_t low = c & 0xFF;
        return (low >= 'a' && low <= 'f') || (low >= 'A' && low <= 'F');
    }
    // The hex group stands here in place of KeyLetters, since the letters beyond f are refused.
    uint8_t GetKeyGroups() const override { return KCharFilter::KeyDigits | KCharFilter::KeyHexLetters; }
};

class IntegerFilterClass final : public KCharFilter::Interface
{
public:
    // The filter sees no position, so "5-3" passes character by character; whether the sign stands
    // in front is for the reader of the whole text to check.
    bool Accepts(char16_t c) const override { return IsDigit(c) || c == '-'; }
    uint8_t GetKeyGroups() const override { return KCharFilter::KeyDigits; }
};

class FloatFilterClass final : public KCharFilter::Interface
{
public:
    bool Accepts(char16_t c) const override { return IsDigit(c) || c == '-' || c == '.'; }
    uint8_t GetKeyGroups() const override { return KCharFilter::KeyDigits | KCharFilter::KeyPunctuation; }
};

// Constant-initialised, so they are usable from any static constructor.
constinit const AllFilterClass allFilter;
// constinit makes the compiler reject an instance that would need run-time initialisation, so a
// filter with such state cannot be added here unnoticed.
constinit const LettersFilterClass lettersFilter;
constinit const AlphaFilterClass alphaFilter;
constinit const AlphaStrictFilterClass alphaStrictFilter;
constinit const IntegerHexaFilterClass integerHexaFilter;
constinit const IntegerFilterClass integerFilter;
constinit const FloatFilterClass floatFilter;

}  // namespace

// Addresses of static objects are constants, so these pointers are also set before any static
// constructor runs.
const KCharFilter::Interface* const KCharFilter::AllFilter = &allFilter;
const KCharFilter::Interface* const KCharFilter::LettersFilter = &lettersFilter;
const KCharFilter::Interface* const KCharFilter::AlphaFilter = &alphaFilter;
const KCharFilter::Interface* const KCharFilter::AlphaStrictFilter = &alphaStrictFilter;
const KCharFilter::Interface* const KCharFilter::IntegerHexaFilter = &integerHexaFilter;
const KCharFilter::Interface* const KCharFilter::IntegerFilter = &integerFilter;
const KCharFilter::Interface* const KCharFilter::FloatFilter = &floatFilter;
