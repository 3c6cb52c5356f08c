/*
 * Compares each shared filter with a predicate written here over all 65536 UTF-16 code units, so a
 * character wrongly accepted fails just like one wrongly refused. The first test walks a table
 * pairing filters with predicates and key group bits; the second pins single characters and reads
 * a flag computed during static initialisation.
 */
#include "core/KCharFilter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

namespace
{

// A filter used by a static initialiser must already be in place.
const bool kAcceptedAtStartUp = KCharFilter::FloatFilter->Accepts('.') && !KCharFilter::FloatFilter->Accepts('e');

bool InSet(char16_t c, const char* set)
{
    // Both guards matter: strchr would match the string's own terminator for 0, and without the
    // limit of 128 the cast would keep just the low byte, so U+0141 would pass as 0x41 'A'.
    return c != 0 && c < 128 && std::strchr(set, static_cast<char>(c)) != nullptr;
}

const char* const kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
const char* const kDigits = "0123456789";

struct FilterCase
{
    const char* name;
    const KCharFilter::Interface* filter;
    std::function<bool(char16_t)> accepts;
    uint8_t keyGroups;
};

TEST(KCharFilter, EachFilterAcceptsExactlyItsCharacters)
{
    const FilterCase cases[] = {
        {"AllFilter", KCharFilter::AllFilter, [](char16_t) { return true; }, 0x17},
        {"LettersFilter", KCharFilter::LettersFilter, [](char16_t c) { return InSet(c, kLetters); }, 0x01},
        {"AlphaFilter", KCharFilter::AlphaFilter,
         [](char16_t c) { return InSet(c, kLetters) || InSet(c, kDigits) || InSet(c, " -."); }, 0x07},
        {"AlphaStrictFilter", KCharFilter::AlphaStrictFilter,
         [](char16_t c) { return InSet(c, kLetters) || InSet(c, kDigits); }, 0x03},
        // Digits on the whole code, letters on the low byte only.
        {"IntegerHexaFilter", KCharFilter::IntegerHexaFilter,
         [](char16_t c) { return InSet(c, kDigits) || InSet(c & 0xFF, "abcdefABCDEF"); }, 0x0A},
        {"IntegerFilter", KCharFilter::IntegerFilter, [](char16_t c) { return InSet(c, kDigits) || c == '-'; }, 0x02},
        {"FloatFilter", KCharFilter::FloatFilter, [](char16_t c) { return InSet(c, kDigits) || InSet(c, "-."); }, 0x06},
    };
    std::set<const KCharFilter::Interface*> distinct;
    for (const FilterCase& f : cases)
    {
        ASSERT_NE(f.filter, nullptr) << f.name;
        distinct.insert(f.filter);
        EXPECT_EQ(f.filter->GetKeyGroups(), f.keyGroups) << f.name;
        // The counter is wider than char16_t, which would wrap from 0xFFFF to 0 and never end the
        // loop. The first mismatch ends the whole test, later filters included.
        for (unsigned c = 0; c <= 0xFFFF; ++c)
            ASSERT_EQ(f.filter->Accepts(static_cast<char16_t>(c)), f.accepts(static_cast<char16_t>(c)))
                << f.name << " U+" << std::hex << c;
    }
    // Two names for one filter object would collapse in the set and give fewer than 7.
    EXPECT_EQ(distinct.size(), 7u);
}

TEST(KCharFilter, NamedCases)
{
    EXPECT_FALSE(KCharFilter::FloatFilter->Accepts('e'));
    EXPECT_FALSE(KCharFilter::FloatFilter->Accepts('+'));
    EXPECT_FALSE(KCharFilter::FloatFilter->Accepts(','));
    EXPECT_TRUE(KCharFilter::IntegerHexaFilter->Accepts('F'));
    EXPECT_TRUE(KCharFilter::IntegerHexaFilter->Accepts('7'));
    EXPECT_FALSE(KCharFilter::IntegerHexaFilter->Accepts('g'));
    EXPECT_FALSE(KCharFilter::IntegerHexaFilter->Accepts('-'));
    // Low-byte letters: U+0146 ends in 0x46 'F'; U+0130 ends in '0' but is no digit.
    EXPECT_TRUE(KCharFilter::IntegerHexaFilter->Accepts(u'\u0146'));
    EXPECT_FALSE(KCharFilter::IntegerHexaFilter->Accepts(u'\u0130'));
    EXPECT_FALSE(KCharFilter::LettersFilter->Accepts(u'\u00E9'));
    EXPECT_TRUE(KCharFilter::AllFilter->Accepts(0));
    EXPECT_FALSE(KCharFilter::AlphaFilter->Accepts('\t'));
    // Computed before main, so it shows what the filter answered that early; calling Accepts here
    // would not.
    EXPECT_TRUE(kAcceptedAtStartUp);
}

}  // namespace
