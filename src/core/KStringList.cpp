/*
 * Cuts texts into lists of pieces, joins lists into one text, reduces pieces to plain letters and
 * digits, and scores how well the words of two texts agree. The scoring relies on most of the
 * rest: it splits both texts at blanks, cleans the two lists and compares what remains. Splitting
 * adds to the list it is given without emptying it first.
 */
#include "core/KStringList.h"

#include <cstdint>
#include <string>

#include "core/KSort.h"
#include "core/KStringUtils.h"

void KStringList::Sort() { KList<KString>::Sort(KCompareNoCase()); }

KString KStringList::Join(const KString& separator) const
{
    if (IsEmpty())
        return KString();
    // Shares the first string's text; copy on write gives the result its own block at the first
    // append, so the list's string stays unchanged.
    KString result = (*this)[0];
    for (int i = 1; i < Count(); ++i)
    {
        result.Append(separator);
        result.Append((*this)[i]);
    }
    return result;
}

void KStringList::CleanWords()
{
    int i = 0;
    // After a removal the next string sits at index i, so i advances only when a string is kept.
    while (i < Count())
    {
        KString& word = (*this)[i];
        word.RemoveBlanks();
        KFilterChars(word, KCharFilter::AlphaStrictFilter);
        // Must precede the digit test: IsDigits is true for "", which would leave a stray blank on
        // the previous string.
        if (word.IsEmpty())
        {
            RemoveAt(i);
            continue;
        }
        // Digits at index 0 have no string to join and stay; "Band", "2", "3" ends as "Band 2 3".
        if (i > 0 && word.IsDigits())
        {
            KString& previous = (*this)[i - 1];
            previous.AppendChar(' ');
            previous.Append(word);
            RemoveAt(i);
            continue;
        }
        ++i;
    }
}

void KFilterChars(KString& text, const KCharFilter::Interface* filter)
{
    if (filter == nullptr)
        return;
    const int length = text.Length();
    int firstDropped = 0;
    while (firstDropped < length && filter->Accepts(text.CharAt(firstDropped)))
        ++firstDropped;
    if (firstDropped == length)
        return;  // nothing to drop: the text (and its sharing) stays as it is
    std::u16string kept;
    kept.reserve(length);
    for (int i = 0; i < length; ++i)
    {
        const char16_t c = text.CharAt(i);
        if (filter->Accepts(c))
            kept.push_back(c);
    }
    if (kept.empty())
        text.Clear();
    else
        text = KString::FromUTF16(kept.data(), static_cast<int>(kept.size()));
}

// ---------------------------------------------------------------- KString members

void KString::Split(char16_t separator, KStringList& list) const
{
    // Leading separators are skipped, so ";;a;;b;" split at ';' gives "a", "", "b", and a text of
    // separators alone adds nothing.
    const int length = Length();
    int pos = 0;
    while (pos < length && CharAt(pos) == separator)
        ++pos;
    if (pos >= length)
        return;
    for (;;)
    {
        const int next = IndexOf(separator, pos);
        if (next < 0)
        {
            list.Add(Mid(pos));
            return;
        }
        // Adjacent separators give an empty piece.
        list.Add(next > pos ? Mid(pos, next - pos) : KString());
        pos = next + 1;
        if (pos >= length)
            return;  // a trailing separator gives no empty last piece
    }
}

// Unlike Split, a separator at the very start gives an empty first piece. It is matched without
// regard to 'A'-'Z' case: "xANDy" split by "and" gives "x", "y".
void KString::SplitByText(const KString& separator, KStringList& list) const
{
    const int length = Length();
    if (length == 0)
        return;
    if (separator.IsEmpty())
    {
        list.Add(*this);
        return;
    }
    int pos = 0;
    for (;;)
    {
        const int next = FindNoCase(separator, pos);
        if (next < 0)
        {
            list.Add(Mid(pos));
            return;
        }
        list.Add(next > pos ? Mid(pos, next - pos) : KString());
        pos = next + separator.Length();
        if (pos >= length)
            return;
    }
}

namespace
{
constexpr int32_t PerfectOverlap = 2147483647;
}

int32_t KString::WordOverlap(const KString& other) const
{
    KStringList a;
    KStringList b;
    Split(' ', a);
    other.Split(' ', b);
    a.CleanWords();
    b.CleanWords();
    const int na = a.Count();
    const int nb = b.Count();
    if (na == 0)
        return PerfectOverlap;

    // A perfect score needs equal case but not equal order: "x y" matches "y x" perfectly, while
    // "Mix" against "mix" scores only 1 below.
    int shared = 0;
    for (int i = 0; i < na; ++i)
        for (int c = 0; c < nb; ++c)
            if (KStringUtils::Compare(a[i], b[c]) == 0)
            {
                ++shared;
                break;
            }
    if (shared >= na && shared >= nb)
        return PerfectOverlap;

    // Runs of words in the same order count with their square. The sum is
    // held below the perfect score however long the texts are.
    int64_t score = 0;
    // Each word of a starts its own runs: "one two three" against "one two four" scores 4 for "one
    // two", then 1 for "two" alone, 5 in total.
    for (int i = 0; i < na; ++i)
    {
        int c = 0;
        while (c < nb)
        {
            if (KStringUtils::CompareNoCase(a[i], b[c]) != 0)
            {
                ++c;
                continue;
            }
            int d = 0;
            while (i + d < na && c + d < nb && KStringUtils::CompareNoCase(a[i + d], b[c + d]) == 0)
                ++d;
            score += int64_t(d) * d;
            if (score >= PerfectOverlap)
                return PerfectOverlap - 1;
            c += d;
        }
    }
    return static_cast<int32_t>(score);
}

int32_t KWordOverlap(const KString& a, const KString& b) { return a.WordOverlap(b); }
