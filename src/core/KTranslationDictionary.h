#pragma once
// The translation dictionary behind KTranslate: entries of text, context and translation in 256
// buckets, each sorted by text and then context without regard to case. None is installed in
// this system, so every text shows as written; a translation plugs in here.
#include <memory>
#include <vector>

#include "core/KString.h"

class KTranslationDictionary
{
public:
    static constexpr int BucketCount = 256;

    KTranslationDictionary() = default;
    virtual ~KTranslationDictionary();
    KTranslationDictionary(const KTranslationDictionary&) = delete;
    KTranslationDictionary& operator=(const KTranslationDictionary&) = delete;

    // True and the translation in result when the text is known in the context. Base: Lookup.
    virtual bool Translate(const KString& text, const KString& context, KString& result) const;

    // [host set-up] Adds the entry, or replaces the translation of an equal one.
    void Add(const KString& text, const KString& context, const KString& translation);
    // [any thread, once set up] The translation of the entry whose text and context equal these
    // without regard to case; else the text.
    KString Lookup(const KString& text, const KString& context) const;
    // Bisection over the bucket's entries first .. last (inclusive), probing the lower middle;
    // the index of the entry equal to the key, or -1.
    int FindEntry(int first, int last, int bucket, const KStringTriple& key) const;

    static int BucketOf(const KString& text, const KString& context)
    {
        return (context.HashNoCase() ^ text.HashNoCase()) & (BucketCount - 1);
    }

private:
    // Text, then context, both without regard to case.
    static int Compare(const KStringTriple& a, const KStringTriple& b);

    std::vector<std::unique_ptr<KStringTriple>> buckets[BucketCount];
};
