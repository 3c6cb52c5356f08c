/*
 * Converts single 16-bit characters: ToBaseLetter looks its character up in a sorted table through
 * the binary search in KUnicodeTable::Find, while DigitValue works by range tests and arithmetic
 * alone.
 */
#include "core/KChar.h"

#include "core/KException.h"
#include "core/KStringUtils.h"

int KUnicodeTable::Find(const Entry* table, int first, int last, char16_t key)
{
    if (!table)
        return -1;
    int lo = first, hi = last;
    while (lo <= hi)
    {
        int mid = lo + (hi - lo) / 2;
        char16_t c = table[mid].code;
        if (c == key)
            return mid;
        if (c < key)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

char16_t KChar::ToBaseLetter(char16_t c)
{
    if (c < 0xC0)
        return c;
    // Find takes an inclusive last index, hence the - 1; with a table size of 0 the range is empty
    // and Find returns -1.
    int i = KUnicodeTable::Find(KBaseLetterTable, 0, KBaseLetterTableSize - 1, c);
    return i < 0 ? c : KBaseLetterTable[i].value;
}

int KChar::DigitValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    KRaise("Invalid character to be converted to a number.", KException::General);
}

KString KChar::ToCodeText(char16_t c) { return KStringUtils::IntToText(c, 10, 0, '0'); }
