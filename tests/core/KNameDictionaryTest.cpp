/*
 * Tests a dictionary that spreads names over 32 buckets by a hash that ignores case and keeps each
 * bucket sorted, so that a name is found by binary search. Insertions return the index the entry
 * got, and the tests check that order along with lookups in another case. The last tests watch
 * string share counts and a counter of live objects to see that clearing or destroying a container
 * gives up what it holds.
 */
#include "core/KNameDictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{
// Counts its live instances, so a test can tell whether the dictionary deleted the object it was
// given.
struct Owned : KObject
{
    static int alive;
    Owned() { ++alive; }
    ~Owned() override { --alive; }
};
int Owned::alive = 0;

std::vector<std::string> Names(const KNameDictionary::Bucket& bucket)
{
    std::vector<std::string> out;
    for (const auto& e : bucket)
        out.push_back(e.name.ToUTF8());
    return out;
}
}  // namespace

TEST(KNameDictionaryTest, BucketIsTheCaseInsensitiveHashMaskedTo31)
{
    for (const char* name : {"utf-8", "UTF-8", "Windows-1252", "a", "", "a name of more than sixteen characters"})
    {
        const KString s = KString::FromAscii(name);
        // The mask keeps the low five bits of the hash, so bucket numbers run from 0 to 31, for
        // the empty name as well.
        EXPECT_EQ(KNameDictionary::BucketOf(s), s.HashNoCase() & 31) << name;
        EXPECT_EQ(KNameDictionary::BucketOf(s), KNameDictionary::BucketOf(s.ToUpper())) << name;
    }
    KNameDictionary dictionary;
    dictionary.Insert(KString("Latin-1"), 4);
    const auto& bucket = dictionary.GetBucket(KString("latin-1").HashNoCase() & 31);
    ASSERT_EQ(bucket.Count(), 1);
    EXPECT_EQ(bucket[0].value, 4);
}

TEST(KNameDictionaryTest, BucketsStaySortedWithoutRegardToCase)
{
    KNameDictionary dictionary;
    // Naming the bucket bypasses the hash, which puts three unrelated names into one list. ASCII
    // goes before utf8 and returns 0; latin then lands between the two and returns 1.
    EXPECT_EQ(dictionary.InsertIntoBucket(5, KString("utf8"), 1), 0);
    EXPECT_EQ(dictionary.InsertIntoBucket(5, KString("ASCII"), 2), 0);
    EXPECT_EQ(dictionary.InsertIntoBucket(5, KString("latin"), 3), 1);
    EXPECT_EQ(Names(dictionary.GetBucket(5)), (std::vector<std::string>{"ASCII", "latin", "utf8"}));
    EXPECT_EQ(dictionary.Count(), 3);
}

TEST(KNameDictionaryTest, ASecondEqualNameGoesBeforeTheFirst)
{
    KNameDictionary dictionary;
    dictionary.Insert(KString("Gain"), 1);
    const int bucket = KNameDictionary::BucketOf(KString("gain"));
    EXPECT_EQ(dictionary.Insert(KString("GAIN"), 2), 0);
    const auto& list = dictionary.GetBucket(bucket);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0].value, 2);
    EXPECT_EQ(list[1].value, 1);
    int value = 0;
    // Both entries match, and a binary search may stop at either one, so the test does not fix
    // which value comes back.
    EXPECT_TRUE(dictionary.Lookup(KString("gain"), value));
    EXPECT_TRUE(value == 1 || value == 2);
}

// Many names, many of them sharing buckets, all found again without regard to case.
TEST(KNameDictionaryTest, CrowdedBucketsAreSearched)
{
    KNameDictionary dictionary;
    // 400 names over 32 buckets make 12.5 on average, so at least one bucket holds 13 or more.
    std::map<int, int> perBucket;
    for (int i = 0; i < 400; ++i)
    {
        const KString name = KString("Band ") + KIntegerToString(i) + KString(" Gain");
        dictionary.Insert(name, i);
        ++perBucket[KNameDictionary::BucketOf(name)];
    }
    EXPECT_EQ(dictionary.Count(), 400);
    int crowded = 0;
    for (auto [bucket, n] : perBucket)
        crowded = std::max(crowded, n);
    EXPECT_GT(crowded, 12);  // the test means something only with collisions
    for (int i = 0; i < 400; ++i)
    {
        const KString name = KString("BAND ") + KIntegerToString(i) + KString(" gain");
        const auto* e = dictionary.Find(name);
        ASSERT_NE(e, nullptr) << i;
        EXPECT_EQ(e->value, i);
    }
    for (int b = 0; b < KNameDictionary::BucketCount; ++b)
    {
        const auto& list = dictionary.GetBucket(b);
        for (int i = 1; i < list.Count(); ++i)
            ASSERT_LE(KStringUtils::CompareNoCase(list[i - 1].name, list[i].name), 0);
    }
    // The inserted numbers end at 399, so this name is close to the stored ones but absent.
    EXPECT_EQ(dictionary.Find(KString("Band 400 Gain")), nullptr);
    EXPECT_EQ(dictionary.Find(KString("")), nullptr);
    // First index 0 with last index -1 is an empty range, and -1 means not found.
    EXPECT_EQ(KBinarySearchName(dictionary.GetBucket(0), 0, -1, KString("x")), -1);
}

TEST(KNameDictionaryTest, ClearAndDestructionFreeEverything)
{
    Owned::alive = 0;
    const KString name = KString::FromAscii("heap name");
    {
        KNameDictionary dictionary;
        dictionary.Insert(name, 1);
        // One share belongs to the local variable and one to the entry in the dictionary.
        EXPECT_EQ(name.ShareCount(), 2);
        dictionary.OwnedObject() = {KOwnedObjectSlot::Owned, new Owned};
        // Clear has to delete the owned object, set the slot's mode back to 0, give up the name's
        // share and release the memory of each bucket, not just empty it.
        dictionary.Clear();
        EXPECT_EQ(dictionary.Count(), 0);
        EXPECT_EQ(dictionary.OwnedObject().mode, 0);
        EXPECT_EQ(Owned::alive, 0);
        EXPECT_EQ(name.ShareCount(), 1);
        for (int b = 0; b < KNameDictionary::BucketCount; ++b)
            EXPECT_EQ(dictionary.GetBucket(b).Capacity(), 0);

        // Filled again after Clear, so that the destructor has the same work to do at the end of
        // the scope.
        dictionary.Insert(name, 2);
        dictionary.OwnedObject() = {KOwnedObjectSlot::Owned, new Owned};
    }
    EXPECT_EQ(Owned::alive, 0);
    EXPECT_EQ(name.ShareCount(), 1);

    Owned referenced;
    {
        KNameDictionary dictionary;
        // In Referenced mode the dictionary must leave the object alone. It is a local variable,
        // so the counter must still be 1 once the dictionary is gone.
        dictionary.OwnedObject() = {KOwnedObjectSlot::Referenced, &referenced};
    }
    EXPECT_EQ(Owned::alive, 1);
}

TEST(KNameDictionaryTest, NameHashTableReleasesItsStrings)
{
    const KString text = KString::FromAscii("a held text");
    {
        KNameHashTable table;
        table.Insert(KString("one"), text);
        table.Insert(KString("two"), text);
        // One share is the local variable and two are the stored values; the names are other
        // strings and do not count.
        EXPECT_EQ(text.ShareCount(), 3);
        const auto* e = table.Find(KString("TWO"));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->value.ToUTF8(), "a held text");
    }
    EXPECT_EQ(text.ShareCount(), 1);
}
