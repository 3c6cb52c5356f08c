// KStringList: the list of strings that splitting, sorting and joining work
// on, and where names are cleaned into words for matching
// (KString::Split, SplitByText and WordOverlap are defined with it).
#pragma once

#include "core/KCharFilter.h"
#include "core/KList.h"
#include "core/KString.h"

class KStringList : public KList<KString>
{
public:
    KStringList() noexcept = default;
    // Shared copies of the other's strings, capacity fitted to the count.
    KStringList(const KStringList& other) = default;
    KStringList(KStringList&& other) noexcept = default;
    KStringList& operator=(const KStringList& other) = default;
    KStringList& operator=(KStringList&& other) noexcept = default;

    // Appends a shared copy; returns the new count.
    int AppendCopy(const KString& text) { return Add(text); }
    // Inserts a shared copy before the first string that does not compare
    // below it without regard to case; returns its index.
    int InsertSorted(const KString& text) { return KList<KString>::InsertSorted(text); }
    // Releases every string and frees the array.
    void Release() { Clear(); }

    // Ascending by KStringUtils::CompareNoCase over the whole texts (not stable).
    void Sort();
    using KList<KString>::Sort;  // Sort(comparison)
    // The strings with the separator between them; "" for an empty list.
    KString Join(const KString& separator) const;
    // Blanks removed and only 'a'-'z', 'A'-'Z', '0'-'9' kept in each string;
    // empty strings dropped; a string of digits joins the one before it
    // with a blank ("Band", "2" -> "Band 2").
    void CleanWords();
};

// Keeps only the characters the filter accepts (a null filter keeps all).
void KFilterChars(KString& text, const KCharFilter::Interface* filter);

// The word-overlap score of a and b (a.WordOverlap(b)); exposed for the
// parameter lookup by name.
int32_t KWordOverlap(const KString& a, const KString& b);
