/*
 * Checks the base letter table itself, then the KChar functions and the table search with fixed
 * inputs and results. The table test comes first and covers order and content, while the search is
 * tested on a small table of its own, so a failure there does not depend on the Unicode data.
 */
#include "core/KChar.h"

#include <gtest/gtest.h>

#include "core/KException.h"

TEST(KChar, BaseLetterTableIsTheSortedGeneratedTable)
{
    // Fatal on purpose: the checks below read index 987, the last of 988 entries.
    ASSERT_EQ(KBaseLetterTableSize, 988);
    EXPECT_EQ(KBaseLetterTable[0].code, 0x00C0);
    EXPECT_EQ(KBaseLetterTable[0].value, u'A');
    EXPECT_EQ(KBaseLetterTable[987].code, 0xFB4E);
    EXPECT_EQ(KBaseLetterTable[987].value, 0x05E4);
    // Strictly rising codes also rule out duplicates.
    for (int i = 1; i < KBaseLetterTableSize; ++i)
        ASSERT_LT(KBaseLetterTable[i - 1].code, KBaseLetterTable[i].code) << i;
    for (int i = 0; i < KBaseLetterTableSize; ++i)
    {
        // No Hangul syllables, and no base is itself decomposable further.
        EXPECT_FALSE(KBaseLetterTable[i].code >= 0xAC00 && KBaseLetterTable[i].code <= 0xD7A3);
        // A base that is not itself a code needs no second lookup. Bases below 0xC0 lie under the
        // first code of the table.
        EXPECT_EQ(KUnicodeTable::Find(KBaseLetterTable, 0, KBaseLetterTableSize - 1, KBaseLetterTable[i].value) < 0 ||
                      KBaseLetterTable[i].value < 0xC0,
                  true);
    }
}

TEST(KChar, ToBaseLetter)
{
    struct Case
    {
        char16_t in, out;
    };
    // Characters without an entry come back unchanged, including 0x00BF, one below the first code,
    // and 0xFFFF, beyond the last.
    const Case cases[] = {
        {0x00C0, u'A'},   {0x00C7, u'C'},   {0x00E9, u'e'},   {0x0107, u'c'},   {0x1EA4, u'A'},  // Ấ: two levels down
        {0xFB4E, 0x05E4}, {0x0F73, 0x0F71}, {0x00C6, 0x00C6}, {0x00D8, 0x00D8}, {0x212B, 0x212B},
        {0x1F71, 0x1F71}, {0x0344, 0x0344}, {0xAC00, 0xAC00}, {0x00BF, 0x00BF}, {u'A', u'A'},
        {0x0000, 0x0000}, {0xFFE9, 0xFFE9}, {0xFFFF, 0xFFFF}, {0x0141, 0x0141},
    };
    for (Case c : cases)
        EXPECT_EQ(KChar::ToBaseLetter(c.in), c.out) << std::hex << int(c.in);
}

TEST(KChar, DigitValue)
{
    const char* digits = "0123456789ABCDEFabcdef";
    const int values[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
    for (int i = 0; digits[i]; ++i)
        EXPECT_EQ(KChar::DigitValue(static_cast<char16_t>(digits[i])), values[i]);
    // Mostly the direct neighbours of the valid ranges, such as '/' before '0' and ':' after '9';
    // 0xFF10 and 0xFF41 are fullwidth forms, which do not count as digits.
    for (char16_t bad : {u'g', u'G', u' ', u'/', u':', u'@', u'`', char16_t(0), char16_t(0xFF10), char16_t(0xFF41)})
    {
        try
        {
            KChar::DigitValue(bad);
            ADD_FAILURE() << "no exception for " << int(bad);
        }
        catch (const KException& e)
        {
            EXPECT_EQ(e.GetMessage(), KString("Invalid character to be converted to a number."));
            EXPECT_EQ(e.GetCode(), 0);
            EXPECT_TRUE(e.GetContext().IsEmpty());
        }
    }
}

TEST(KChar, ToCodeText)
{
    // The text is decimal: 0xE9 is 14 * 16 + 9 = 233.
    EXPECT_EQ(KChar::ToCodeText(0x00E9), KString("233"));
    EXPECT_EQ(KChar::ToCodeText(0), KString("0"));
    EXPECT_EQ(KChar::ToCodeText(0xFFFF), KString("65535"));
}

TEST(KUnicodeTable, Find)
{
    const KUnicodeTable::Entry table[] = {{10, 1}, {20, 2}, {30, 3}, {40, 4}, {50, 5}};
    struct Case
    {
        int first, last;
        char16_t key;
        int index;
    };
    // Both bounds are inclusive and the result counts from the table's start: key 40 within 1..3
    // gives 3, not 2. Key 10 exists but lies outside 1..3, and 3..2 is an empty range, so both
    // give -1.
    const Case cases[] = {
        {0, 4, 10, 0},  {0, 4, 50, 4},  {0, 4, 30, 2}, {0, 4, 35, -1}, {0, 4, 5, -1},
        {0, 4, 60, -1}, {1, 3, 10, -1}, {1, 3, 40, 3}, {2, 2, 30, 2},  {3, 2, 30, -1},
    };
    for (Case c : cases)
        EXPECT_EQ(KUnicodeTable::Find(table, c.first, c.last, c.key), c.index) << int(c.key);
    EXPECT_EQ(KUnicodeTable::Find(nullptr, 0, 4, 10), -1);
}
