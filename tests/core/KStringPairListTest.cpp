/*
 * Checks three things about name/text pairs: the order that sorted insertion produces, the
 * bisection over an index range, and the lookup in a hash table. Probe wraps the bisection and
 * notes which pairs it compares, so tests can check the path and length of a search as well as its
 * result. The bisection needs names in case-insensitive order, so lists are built with AddSorted,
 * or with Add from names already in order. The last test compares table lookups with a linear
 * search over the same data.
 */
#include "core/KStringPairList.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{

KStringPairList ListOf(std::initializer_list<const char*> names)
{
    KStringPairList list;
    for (const char* name : names)
        list.AddSorted(KString::FromAscii(name), KString::FromAscii(name) + KString::FromAscii(" text"));
    return list;
}

// FindNoCase with a comparison that records the index of every pair it is asked about.
struct Probe
{
    // Indexes in the order of the comparisons. Find doesn't clear them, so each case starts with a
    // new Probe.
    std::vector<int> compared;

    // The default -2 for hi stands for the last index of the list. -1 can't play that part,
    // because the empty range 0..-1 passes it as a real bound.
    int Find(const KStringPairList& list, const char* name, int lo = 0, int hi = -2)
    {
        if (hi == -2)
            hi = list.Count() - 1;
        return KStringPairList::FindNoCase(lo, hi, list, KString::FromAscii(name),
                                           [&](const KString& pairName, const KString& wanted) {
                                               compared.push_back(IndexOf(list, pairName));
                                               return KStringUtils::CompareNoCase(pairName, wanted);
                                           });
    }

    // Finds the pair by the address of its name, not by its text, so equal names stay distinct.
    // This relies on the search handing the list's own string to the comparison; a copy would give
    // -100, which matches no expected index.
    static int IndexOf(const KStringPairList& list, const KString& pairName)
    {
        for (int i = 0; i < list.Count(); ++i)
            if (&list[i].name == &pairName)
                return i;
        return -100;
    }
};

TEST(KStringPairListTest, AddSortedKeepsCaseInsensitiveOrderAndPutsEqualNamesInFront)
{
    KStringPairList list;
    list.AddSorted(KString("Delta"), KString("1"));
    list.AddSorted(KString("alpha"), KString("2"));
    list.AddSorted(KString("Charlie"), KString("3"));
    // The returned value is the index of the new pair: "ALPHA" goes ahead of its equal "alpha", so
    // it lands at 0.
    EXPECT_EQ(list.AddSorted(KString("ALPHA"), KString("4")), 0);
    list.AddSorted(KString("bravo"), KString("5"));
    std::vector<std::string> order;
    for (const KStringPair& p : list)
        order.push_back(p.name.ToUTF8() + "=" + p.value.ToUTF8());
    EXPECT_EQ(order, (std::vector<std::string>{"ALPHA=4", "alpha=2", "bravo=5", "Charlie=3", "Delta=1"}));
}

TEST(KStringPairListTest, FirstComparisonIsAtTheLowerMiddle)
{
    // The expected index is (count - 1) / 2 rounded down: 4 pairs span 0..3 and start at 1, 5
    // pairs span 0..4 and start at 2.
    const struct
    {
        int count;
        int firstIndex;
    } cases[] = {{1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 3}, {8, 3}};
    const char* names[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
    for (const auto& c : cases)
    {
        KStringPairList list;
        for (int i = 0; i < c.count; ++i)
            list.AddSorted(KString::FromAscii(names[i]), KString());
        Probe probe;
        probe.Find(list, "zzz");
        // Must stop the test here, since front() on an empty vector is undefined.
        ASSERT_FALSE(probe.compared.empty()) << c.count;
        EXPECT_EQ(probe.compared.front(), c.firstIndex) << "pairs: " << c.count;
    }
}

TEST(KStringPairListTest, EmptyRangeMakesNoComparison)
{
    // The ranges are empty for different reasons: 2..1 is reversed, 5..9 starts past the last
    // index 2, and 0..4 has no pairs behind it.
    const struct
    {
        int pairs;
        int lo;
        int hi;
    } cases[] = {{0, 0, -1}, {3, 2, 1}, {3, 5, 9}, {0, 0, 4}};
    for (const auto& c : cases)
    {
        KStringPairList list;
        for (int i = 0; i < c.pairs; ++i)
            list.AddSorted(KString::FromAscii(std::string(1, char('a' + i)).c_str()), KString());
        Probe probe;
        // "a" is present in the lists of three, so -1 comes from the range and not from a missing
        // name.
        EXPECT_EQ(probe.Find(list, "a", c.lo, c.hi), -1);
        EXPECT_TRUE(probe.compared.empty()) << c.pairs << " " << c.lo << ".." << c.hi;
    }
}

TEST(KStringPairListTest, MixedCaseIsFoundAndOneLetterMoreIsNot)
{
    const KStringPairList list = ListOf({"Bandwidth", "Gain", "OutputGain", "Quality", "ViewType"});
    // The misses differ from a stored name by one letter at the end, longer or shorter, so a
    // comparison that stops at the shorter text would fail here.
    const struct
    {
        const char* name;
        int index;
    } cases[] = {
        {"outputgain", 2}, {"OUTPUTGAIN", 2},   {"OutputGain", 2}, {"oUtPuTgAiN", 2}, {"viewtype", 4},
        {"BANDWIDTH", 0},  {"OutputGains", -1}, {"Gainx", -1},     {"OutputGai", -1}, {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KStringPairList::FindNoCase(0, list.Count() - 1, list, KString::FromAscii(c.name)), c.index)
            << c.name;
}

TEST(KStringPairListTest, NamesOutsideTheListEndAfterAboutLog2Comparisons)
{
    for (int count : {1, 2, 5, 16, 31, 100, 1000})
    {
        KStringPairList list;
        for (int i = 0; i < count; ++i)
        {
            // Zero padding makes text order equal to number order, so plain Add yields a sorted
            // list.
            char name[16];
            std::snprintf(name, sizeof name, "m%05d", i);
            list.Add(KStringPair{KString::FromAscii(name), KString()});
        }
        // Each comparison at least halves the range: 5 pairs allow 2 + 1 = 3 comparisons, 1000
        // pairs allow 9 + 1 = 10.
        const int bound = int(std::floor(std::log2(double(count)))) + 1;
        // These fall before the first name, after the last, and directly behind "m00000", so
        // searches run out at both ends and inside.
        for (const char* outside : {"a", "z", "m00000x"})
        {
            Probe probe;
            const int found = probe.Find(list, outside);
            EXPECT_EQ(found, -1) << outside;
            EXPECT_LE(int(probe.compared.size()), bound) << count << " " << outside;
            EXPECT_GE(int(probe.compared.size()), 1) << count << " " << outside;
        }
    }
}

TEST(KStringPairListTest, OfEqualNamesTheOneTheBisectionMeetsFirstIsReturned)
{
    // Three spellings of one name at 1, 2 and 3: the first middle of 0..4 is 2.
    KStringPairList list;
    // Add keeps the spellings in the given order; AddSorted would put each later one in front of
    // its equals.
    for (const char* name : {"alpha", "Gain", "GAIN", "gain", "zulu"})
        list.Add(KStringPair{KString::FromAscii(name), KString::FromAscii(name)});
    EXPECT_EQ(KStringPairList::FindNoCase(0, 4, list, KString("gAiN")), 2);
    // In 0..1 the first middle is 0 ("alpha", below), then 1.
    EXPECT_EQ(KStringPairList::FindNoCase(0, 1, list, KString("gain")), 1);
}

TEST(KStringPairListTest, StaleBoundsAreCutToTheList)
{
    const KStringPairList list = ListOf({"a", "b", "c"});
    // Uncut bounds would leave the list: looking for "d" in 3..10 would next read index 6, and "a"
    // in -5..1 would read a negative one.
    EXPECT_EQ(KStringPairList::FindNoCase(-5, 10, list, KString("c")), 2);
    EXPECT_EQ(KStringPairList::FindNoCase(-5, 10, list, KString("a")), 0);
    EXPECT_EQ(KStringPairList::FindNoCase(-5, 10, list, KString("d")), -1);
}

// Random names in a table of 32 buckets: every lookup agrees with a plain linear search.
TEST(KStringPairListTest, TableLookupEqualsALinearSearchOverRandomNames)
{
    // The fixed seed repeats the same names on each run, so a failure can be reproduced.
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> length(0, 20);
    std::uniform_int_distribution<int> letter(0, 61);
    auto randomName = [&] {
        std::string s(size_t(length(rng)), ' ');
        for (char& ch : s)
        {
            const int v = letter(rng);
            // 0..25 give small letters, 26..51 capitals and 52..61 digits; 30 becomes 'E' and 55
            // becomes '3'.
            ch = v < 26 ? char('a' + v) : v < 52 ? char('A' + v - 26) : char('0' + v - 52);
        }
        return s;
    };
    KNameHashTable table;
    std::vector<std::pair<std::string, std::string>> all;
    // 600 entries in 32 buckets average almost 19 per bucket, so lookups have to tell apart names
    // that share one.
    for (int i = 0; i < 600; ++i)
    {
        const std::string name = randomName();
        const std::string text = "text " + std::to_string(i);
        table.Insert(KString::FromAscii(name.c_str()), KString::FromAscii(text.c_str()));
        all.emplace_back(name, text);
    }
    // Every text stored under a name equal to the probe without regard to case.
    auto linear = [&](const KString& name) {
        // A set, because short random names can repeat without regard to case, and the lookup may
        // return the text of whichever it meets.
        std::set<std::string> texts;
        for (const auto& [n, t] : all)
            if (KStringUtils::CompareNoCase(KString::FromAscii(n.c_str()), name) == 0)
                texts.insert(t);
        return texts;
    };
    std::vector<std::string> probes;
    for (const auto& entry : all)
    {
        probes.push_back(entry.first);
        std::string upper = entry.first, lower = entry.first;
        for (char& ch : upper)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        for (char& ch : lower)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        probes.push_back(upper);
        probes.push_back(lower);
        probes.push_back(entry.first + "x");
    }
    for (int i = 0; i < 2000; ++i)
        probes.push_back(randomName());
    int found = 0;
    for (const std::string& probe : probes)
    {
        const KString name = KString::FromAscii(probe.c_str());
        const KString* text = KStringPairList::FindText(table, name);
        const std::set<std::string> expected = linear(name);
        // Checks hits and misses alike, and stops the test before a wrong result could be used
        // below.
        ASSERT_EQ(text != nullptr, !expected.empty()) << probe;
        if (text == nullptr)
            continue;
        ++found;
        EXPECT_EQ(expected.count(text->ToUTF8()), 1u) << probe;
    }
    // The 600 names are probed in three spellings that must be found, which gives 1800; the "x"
    // forms and the extra random names can only add to that.
    EXPECT_GE(found, 1800);
}

}  // namespace
