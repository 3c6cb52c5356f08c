/*
 * Stores translations in hash buckets, each sorted by one comparison that insertion and search
 * share. Add and Translate choose the bucket with the same hash, then find the place in it by
 * bisection, so hash and comparison must agree on which texts are equal. No lock is taken, so Add
 * must not run while another thread looks something up.
 */
#include "core/KTranslationDictionary.h"

#include <algorithm>
#include <climits>

#include "core/KStringUtils.h"

KTranslationDictionary::~KTranslationDictionary() = default;

int KTranslationDictionary::Compare(const KStringTriple& a, const KStringTriple& b)
{
    // The translation takes no part, so a search key with an empty third string can equal a stored
    // entry.
    const int byText = KStringUtils::CompareNoCase(a.first, 0, b.first, 0, INT_MAX);
    return byText != 0 ? byText : KStringUtils::CompareNoCase(a.second, 0, b.second, 0, INT_MAX);
}

bool KTranslationDictionary::Translate(const KString& text, const KString& context, KString& result) const
{
    const KStringTriple key(text, context, KString());
    const int bucket = BucketOf(text, context);
    // An empty bucket gives last = -1, which FindEntry answers with -1.
    const int index = FindEntry(0, static_cast<int>(buckets[bucket].size()) - 1, bucket, key);
    if (index < 0)
        return false;
    result = buckets[bucket][static_cast<size_t>(index)]->third;
    return true;
}

KString KTranslationDictionary::Lookup(const KString& text, const KString& context) const
{
    KString result;
    // Goes through the virtual Translate, so an override decides here too.
    return Translate(text, context, result) ? result : text;
}

int KTranslationDictionary::FindEntry(int first, int last, int bucket, const KStringTriple& key) const
{
    const auto& entries = buckets[bucket];
    if (first < 0 || last >= static_cast<int>(entries.size()))
        return -1;
    while (last - first + 1 >= 2)
    {
        const int n = last - first + 1;
        // Entries 0 to 3 probe 1, entries 0 to 4 probe 2.
        const int probe = first + (n % 2 == 1 ? n / 2 : n / 2 - 1);
        const int order = Compare(*entries[static_cast<size_t>(probe)], key);
        if (order == 0)
            return probe;
        if (order < 0)
            first = probe + 1;
        else
            last = probe - 1;
    }
    // The loop leaves an empty range or one entry not yet compared. From 0 to 1 it probes 0, then
    // leaves either entry 1 or nothing.
    if (last < first)
        return -1;
    return Compare(*entries[static_cast<size_t>(first)], key) == 0 ? first : -1;
}

void KTranslationDictionary::Add(const KString& text, const KString& context, const KString& translation)
{
    auto entry = std::make_unique<KStringTriple>(text, context, translation);
    auto& entries = buckets[BucketOf(text, context)];
    auto at = std::lower_bound(entries.begin(), entries.end(), entry,
                               [](const auto& a, const auto& b) { return Compare(*a, *b) < 0; });
    // Replacing in place keeps equal entries out of a bucket; the text keeps the spelling of its
    // first Add.
    if (at != entries.end() && Compare(**at, *entry) == 0)
        (*at)->third = translation;
    else
        entries.insert(at, std::move(entry));
}
