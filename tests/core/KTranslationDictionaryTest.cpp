/*
 * Checks that a dictionary of text, context and translation finds entries regardless of case and
 * gives back the asked text itself when nothing matches. The first two tests use a local
 * dictionary. The last goes through the one shared by KTranslate, so its order matters: look up
 * with none installed, install, look up, delete.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/KException.h"
#include "core/KTranslationDictionary.h"

namespace
{

std::string U8(const KString& s) { return s.ToUTF8(); }

TEST(KTranslationDictionary, TextsAndContextsWithoutRegardToCase)
{
    KTranslationDictionary d;
    d.Add(KString("Close"), KString(), KString("Schliessen"));
    d.Add(KString("Close"), KString("Menu"), KString("Beenden"));
    EXPECT_EQ(U8(d.Lookup(KString("close"), KString())), "Schliessen");
    EXPECT_EQ(U8(d.Lookup(KString("CLOSE"), KString("menu"))), "Beenden");
    EXPECT_EQ(U8(d.Lookup(KString("Close"), KString("Window"))), "Close");  // another context: itself
    EXPECT_EQ(U8(d.Lookup(KString("Open"), KString())), "Open");
    d.Add(KString("close"), KString(), KString("Zu"));  // an equal entry is replaced
    EXPECT_EQ(U8(d.Lookup(KString("Close"), KString())), "Zu");
}

TEST(KTranslationDictionary, EveryEntryOfCrowdedBucketsIsFound)
{
    KTranslationDictionary d;
    constexpr int Count = 3000;  // about a dozen per bucket, in every order of insertion
    for (int i = 0; i < Count; ++i)
    {
        // 7919 shares no factor with 3000, so k takes each value from 0 to 2999 once, in scattered
        // order: 0, 1919, 838 and so on.
        const int k = (i * 7919) % Count;
        d.Add(KString::FromUTF8("text " + std::to_string(k)), KString::FromUTF8(std::to_string(k % 3)),
              KString::FromUTF8("t" + std::to_string(k)));
    }
    for (int k = 0; k < Count; ++k)
    {
        const KString text = KString::FromUTF8("TEXT " + std::to_string(k));
        ASSERT_EQ(U8(d.Lookup(text, KString::FromUTF8(std::to_string(k % 3)))), "t" + std::to_string(k));
        ASSERT_EQ(U8(d.Lookup(text, KString("x"))), "TEXT " + std::to_string(k));
    }
    // This entry was added above (k = 1, context 1 % 3 = 1), so the -1 results below come from the
    // ranges and not from a missing key.
    const KStringTriple key(KString("text 1"), KString("1"), KString());
    const int bucket = KTranslationDictionary::BucketOf(key.first, key.second);
    EXPECT_EQ(d.FindEntry(0, -1, bucket, key), -1);      // an empty range
    EXPECT_EQ(d.FindEntry(5, 100000, bucket, key), -1);  // a range past the bucket
}

TEST(KTranslationDictionary, KTranslateUsesTheInstalledDictionary)
{
    EXPECT_EQ(U8(KTranslate(KString("Close"))), "Close");
    auto* d = new KTranslationDictionary;
    d->Add(KString("Close"), KString(), KString("Fermer"));
    KInstallTranslationDictionary(d);
    EXPECT_EQ(U8(KTranslate(KString("close"))), "Fermer");
    EXPECT_EQ(U8(KTranslate(KString("close"), KString("other"))), "close");
    // d is not touched after this call, and the lookup below must fall back to the text as asked.
    KDeleteTranslationDictionary();
    EXPECT_EQ(U8(KTranslate(KString("close"))), "close");
}

}  // namespace
