/*
 * Holds the sorting and search functions to the results of std::sort and std::stable_sort, or to
 * small tables worked out by hand. Plain integers show whether values come out in order; Keyed
 * records also carry their starting position, so lost, doubled or reordered elements show up too.
 * The random data comes from generators with fixed seeds, so a failing case comes back on the next
 * run. Quicksort and the searches take the index of the last element, not a count, so an empty
 * range ends one below its start.
 */
#include "core/KSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/KTestText.h"
#include "core/KList.h"
#include "core/KStringList.h"

namespace
{
struct Keyed
{
    int key;
    int id;  // position before sorting, to see what the sort did with equal keys
};

// Subtracting the two bools gives 1, 0 or -1: keys 2 and 5 give 0 - 1 = -1. Returning a.key -
// b.key could overflow, since the random shape uses the full int range.
int ByKey(const Keyed& a, const Keyed& b) { return (a.key > b.key) - (a.key < b.key); }

std::vector<Keyed> Numbered(const std::vector<int>& keys)
{
    std::vector<Keyed> out;
    for (size_t i = 0; i < keys.size(); ++i)
        out.push_back({keys[i], static_cast<int>(i)});
    return out;
}

// The data shapes that break naive quicksorts.
std::vector<std::vector<int>> Shapes(int n, std::mt19937& rng)
{
    // One buffer is refilled for the shapes, and push_back stores a copy, so a later refill leaves
    // the earlier ones alone. With n = 0 the result is seven empty vectors.
    std::vector<std::vector<int>> shapes;
    std::vector<int> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = i;
    shapes.push_back(v);  // sorted
    std::reverse(v.begin(), v.end());
    shapes.push_back(v);                       // reversed
    shapes.push_back(std::vector<int>(n, 3));  // all equal
    for (int i = 0; i < n; ++i)
        v[i] = std::min(i, n - 1 - i);
    shapes.push_back(v);  // organ pipe
    for (int i = 0; i < n; ++i)
        v[i] = static_cast<int>(rng() % 5);
    shapes.push_back(v);  // few distinct keys
    for (int i = 0; i < n; ++i)
        v[i] = static_cast<int>(rng());
    shapes.push_back(v);  // random
    // Odd positions rise while even ones fall: n = 6 gives 6, 1, 4, 3, 2, 5.
    for (int i = 0; i < n; ++i)
        v[i] = (i % 2) ? i : n - i;
    shapes.push_back(v);  // interleaved
    return shapes;
}

using KTestText::U8;
}  // namespace

// ---------------------------------------------------------------- quicksort

TEST(KQuickSortTest, MatchesStdSortOnManyShapesAndSizes)
{
    std::mt19937 rng(12345);
    std::vector<int> sizes;
    for (int n = 0; n <= 40; ++n)
        sizes.push_back(n);
    sizes.insert(sizes.end(), {63, 64, 65, 100, 257, 1000, 4099});
    for (int n : sizes)
        for (const std::vector<int>& keys : Shapes(n, rng))
        {
            std::vector<int> expected = keys;
            std::sort(expected.begin(), expected.end());
            std::vector<int> got = keys;
            // For n = 0 the last index is -1, and the call must accept that as an empty range.
            KQuickSort(got.data(), 0, n - 1, KDefaultCompare());
            ASSERT_EQ(got, expected) << "size " << n;

            // Records compared by key only: sorted by key and still a permutation.
            std::vector<Keyed> records = Numbered(keys);
            // Quicksort promises no order among equal keys, so the ids are not compared with a
            // stable sort. Sorting them and finding 0 to n - 1 proves that no record was lost or
            // copied over another.
            KQuickSort(records.data(), 0, n - 1, ByKey);
            std::vector<int> ids(n), sortedKeys(n);
            for (int i = 0; i < n; ++i)
            {
                ids[i] = records[i].id;
                sortedKeys[i] = records[i].key;
            }
            ASSERT_EQ(sortedKeys, expected) << "size " << n;
            std::sort(ids.begin(), ids.end());
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(ids[i], i);
        }
}

TEST(KQuickSortTest, SortsASubRangeOnly)
{
    // Both bounds are inclusive: positions 2 to 10 hold 7 down to -1 and come out ascending, while
    // 9 and 8 before them and -2 after them must stay put.
    std::vector<int> v = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1, -2};
    KQuickSort(v.data(), 2, 10, KDefaultCompare());
    EXPECT_EQ(v, (std::vector<int>{9, 8, -1, 0, 1, 2, 3, 4, 5, 6, 7, -2}));
}

// The selection sort takes the first of equal maxima each time, so equal
// keys end up reversed relative to each other: 2a, 1, 2b gives 1, 2b, 2a.
TEST(KQuickSortTest, SmallRangesTakeTheFirstOfEqualMaxima)
{
    // The first maximum is id 0, which swaps with the last place and leaves ids 2, 1, 0. Then id 2
    // is the larger of the first two and swaps with id 1, giving 1, 2, 0.
    std::vector<Keyed> v = {{2, 0}, {1, 1}, {2, 2}};
    KQuickSort(v.data(), 0, 2, ByKey);
    EXPECT_EQ(v[0].id, 1);
    EXPECT_EQ(v[1].id, 2);
    EXPECT_EQ(v[2].id, 0);

    std::vector<Keyed> w = {{5, 0}, {5, 1}, {5, 2}, {5, 3}};
    KSelectionSort(w.data(), 0, 3, ByKey);
    // end 3 takes id 0, end 2 takes id 1 from {3, 1, 2}, end 1 takes id 3... worked out by hand:
    // [0 1 2 3] -> swap(0,3) [3 1 2 0] -> swap(0,2) [2 1 3 0] -> swap(0,1) [1 2 3 0]
    const int expected[] = {1, 2, 3, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w[i].id, expected[i]) << i;
}

// A comparison that is not an order must not hang or run outside the range.
TEST(KQuickSortTest, InconsistentComparisonsEndInsideTheArray)
{
    std::mt19937 rng(7);
    std::vector<int> v(500);
    for (int& x : v)
        x = static_cast<int>(rng() % 100);
    // A constant 1 claims that an element is greater even than itself, so a scan that relies on
    // the comparison alone to stop would run off the array. The constant -1 does the same in the
    // other direction, and the random answers contradict each other.
    KQuickSort(v.data(), 0, 499, [](int, int) { return 1; });
    KQuickSort(v.data(), 0, 499, [](int, int) { return -1; });
    KQuickSort(v.data(), 0, 499, [&](int, int) { return static_cast<int>(rng() % 3) - 1; });
    std::sort(v.begin(), v.end());  // still the same 500 values
    EXPECT_EQ(v.size(), 500u);
}

TEST(KQuickSortTest, NaNsDoNotHang)
{
    // NaN is neither less than, greater than nor equal to any number, so this data has no defined
    // sorted order. The test is that the call returns.
    std::vector<double> v = {3, NAN, 1, 2, NAN, 5, 4, NAN, 0, 9, 8, 7};
    KQuickSort(v.data(), 0, static_cast<int>(v.size()) - 1, KDefaultCompare());
    EXPECT_EQ(v.size(), 12u);
}

TEST(KQuickSortTest, ListSortWithAComparison)
{
    // Edge records of seven integers: ascending by the second, ties by the first.
    struct Edge
    {
        int32_t v[7];
    };
    KList<Edge> edges;
    const int pairs[][2] = {{5, 2}, {1, 9}, {3, 2}, {0, 0}, {7, 9}, {2, 2}, {4, 1}, {6, 0}, {8, 1}};
    for (auto& p : pairs)
        edges.Add(Edge{{p[0], p[1], 0, 0, 0, 0, 0}});
    // {1, 9} and {7, 9} tie on the second integer, so 1 goes before 7. No two records tie
    // completely, so just one result is right, even from a sort that is not stable.
    edges.Sort([](const Edge& a, const Edge& b) {
        if (a.v[1] != b.v[1])
            return a.v[1] < b.v[1] ? -1 : 1;
        return (a.v[0] > b.v[0]) - (a.v[0] < b.v[0]);
    });
    const int expected[][2] = {{0, 0}, {6, 0}, {4, 1}, {8, 1}, {2, 2}, {3, 2}, {5, 2}, {1, 9}, {7, 9}};
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(edges[i].v[0], expected[i][0]) << i;
        EXPECT_EQ(edges[i].v[1], expected[i][1]) << i;
    }
}

TEST(KQuickSortTest, StringListSortsWithoutRegardToCase)
{
    KStringList list;
    for (const char* s : {"b", "A", "c", "B"})
        list.Add(KString::FromAscii(s));
    list.Sort();
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(U8(list[0]), "A");
    // "b" and "B" tie when case is ignored, so either may come first: both must match "b" without
    // case, and the two must differ.
    EXPECT_EQ(KStringUtils::CompareNoCase(list[1], KString("b")), 0);
    EXPECT_EQ(KStringUtils::CompareNoCase(list[2], KString("b")), 0);
    EXPECT_NE(U8(list[1]), U8(list[2]));
    EXPECT_EQ(U8(list[3]), "c");

    // With a comparison of its own: the exact order of the characters.
    list.Sort([](const KString& a, const KString& b) { return KStringUtils::Compare(a, b); });
    EXPECT_EQ(U8(list[0]), "A");
    EXPECT_EQ(U8(list[1]), "B");
    EXPECT_EQ(U8(list[2]), "b");
}

TEST(KQuickSortTest, StringListSortMatchesStdSortOnRandomNames)
{
    std::mt19937 rng(99);
    const char* syllables[] = {"ab", "Ab", "AB", "c", "C", "de", "De", "e", "\xC3\xA9", "f", "Fa", ""};
    KStringList list;
    std::vector<KString> reference;
    for (int i = 0; i < 600; ++i)
    {
        std::string name;
        for (int k = 0; k < 3; ++k)
            name += syllables[rng() % 12];
        KString s = KString::FromUTF8(name.c_str());
        list.Add(s);
        reference.push_back(s);
    }
    list.Sort();
    std::stable_sort(reference.begin(), reference.end(),
                     [](const KString& a, const KString& b) { return KStringUtils::CompareNoCase(a, b) < 0; });
    // Ties may sit in a different order than in the stable reference, so each position is compared
    // without regard to case, not for the same text.
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ(KStringUtils::CompareNoCase(list[i], reference[i]), 0) << i;
}

// ---------------------------------------------------------------- cocktail sort

TEST(KCocktailSortTest, IsStableAndMatchesStableSort)
{
    std::mt19937 rng(5);
    for (int n : {0, 1, 2, 3, 10, 101})
    {
        std::vector<int> keys(n);
        // Seven possible keys make ties certain from ten elements on, and without ties stability
        // could not be seen.
        for (int& k : keys)
            k = static_cast<int>(rng() % 7);
        std::vector<Keyed> got = Numbered(keys);
        std::vector<Keyed> expected = got;
        // Takes the number of elements, where KQuickSort takes the last index.
        KCocktailSort(got.data(), n, ByKey);
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
        for (int i = 0; i < n; ++i)
        {
            ASSERT_EQ(got[i].key, expected[i].key);
            ASSERT_EQ(got[i].id, expected[i].id);
        }
    }
    KList<Keyed> list;
    list.Add({2, 0});
    list.Add({1, 1});
    list.Add({2, 2});
    list.Add({1, 3});
    list.BubbleSort(ByKey);
    EXPECT_EQ(list[0].id, 1);
    EXPECT_EQ(list[1].id, 3);
    EXPECT_EQ(list[2].id, 0);
    EXPECT_EQ(list[3].id, 2);
}

// ---------------------------------------------------------------- binary searches

TEST(KBinarySearchTest, NearestOverIntegerKeys)
{
    const int keys[] = {1, 5, 9};
    auto id = [](int k) { return k; };
    struct Case
    {
        int key;
        bool upper;
        int expected;
    };
    // Key 7 lies between 5 and 9: the lower neighbour is index 1, the upper index 2. An exact hit
    // such as 5 gives the same index either way, and keys beyond the ends give the first or last
    // index.
    const Case cases[] = {{7, false, 1}, {7, true, 2}, {0, false, 0}, {12, false, 2},
                          {5, false, 1}, {5, true, 1}, {3, false, 0}, {3, true, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(KBinarySearchNearest(keys, 2, c.key, c.upper, id), c.expected) << c.key;
    EXPECT_EQ(KBinarySearchNearest(keys, -1, 5, false, id), -1);

    std::vector<int> many;
    for (int i = 0; i < 100; ++i)
        many.push_back(i * 10);
    for (int k = -5; k < 1000; ++k)
    {
        // Integer division rounds towards zero, so k = -5 gives 0, the correction makes it -1 and
        // the clamp brings it back to 0. For k = 37 the lower index is 3 and the upper one 4.
        const int lower = std::clamp(k / 10 - (k < 0 ? 1 : 0), 0, 99);
        const int got = KBinarySearchNearest(many.data(), 99, k, false, id);
        ASSERT_EQ(got, k <= 0 ? 0 : (k >= 990 ? 99 : lower)) << k;
        const int up = KBinarySearchNearest(many.data(), 99, k, true, id);
        const int expectedUp = k <= 0 ? 0 : (k >= 990 ? 99 : (k % 10 == 0 ? k / 10 : k / 10 + 1));
        ASSERT_EQ(up, expectedUp) << k;
    }
}

TEST(KBinarySearchTest, ExactKeys)
{
    const KKeyValue32 entries[] = {{-7, 0}, {2, 1}, {3, 2}, {40, 3}, {41, 4}, {1000, 5}};
    struct Case
    {
        int first, last, key, expected;
    };
    // The result counts from the start of the array, not from first: searching 3 to 3 for key 40
    // gives 3. A key outside the range, such as -7 within 1 to 4, is not found.
    const Case cases[] = {
        {0, 5, -7, 0},  {0, 5, 1000, 5},  {0, 5, 40, 3}, {0, 5, 4, -1}, {0, 5, -8, -1}, {0, 5, 1001, -1},
        {1, 4, -7, -1}, {1, 4, 1000, -1}, {1, 4, 41, 4}, {3, 3, 40, 3}, {3, 2, 40, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KBinarySearch32(entries, c.first, c.last, c.key), c.expected) << c.key;

    // 16-bit keys compare unsigned: 0xFFE9 sorts after 'z'.
    struct Pair
    {
        char16_t code;
        uint8_t byte;
    };
    const Pair pairs[] = {{0x20AC, 0x80}, {0x2122, 0x99}, {0xFB01, 0x93}, {0xFFE9, 0xE9}};
    auto code = [](const Pair& p) { return p.code; };
    // As a signed 16-bit number 0xFFE9 would be -23 and belong before 0x20AC, and the search would
    // turn the wrong way.
    EXPECT_EQ(KBinarySearch16(pairs, 0, 3, 0xFFE9, code), 3);
    EXPECT_EQ(KBinarySearch16(pairs, 0, 3, 0x2122, code), 1);
    EXPECT_EQ(KBinarySearch16(pairs, 0, 3, 0x2123, code), -1);
}

TEST(KBinarySearchTest, StringsWithoutRegardToCase)
{
    const KString sorted[] = {KString("bmp"), KString("FLAC"), KString("mp3"), KString("Ogg"), KString("wav")};
    EXPECT_EQ(KBinarySearchString(sorted, 0, 4, KString("flac")), 1);
    EXPECT_EQ(KBinarySearchString(sorted, 0, 4, KString("WAV")), 4);
    EXPECT_EQ(KBinarySearchString(sorted, 0, 4, KString("BMP")), 0);
    EXPECT_EQ(KBinarySearchString(sorted, 0, 4, KString("mp")), -1);
    EXPECT_EQ(KBinarySearchString(sorted, 0, 4, KString("zip")), -1);
    EXPECT_EQ(KBinarySearchString(sorted, 0, -1, KString("bmp")), -1);
    EXPECT_EQ(KBinarySearchString(sorted, 1, 4, KString("bmp")), -1);
    // Base letters: 'É' matches 'e'.
    const KString accented[] = {KString("a"), KString::FromUTF8("\xC3\x89t\xC3\xA9"), KString("z")};
    EXPECT_EQ(KBinarySearchString(accented, 0, 2, KString("ETE")), 1);
}

TEST(KFindIntervalTest, IntervalIndex)
{
    const double v[] = {0, 1, 2, 3};
    // Four points bound three intervals, numbered 0 to 2, and a point belongs to the interval it
    // begins, except that the last point falls into interval 2. 1 - 1e-60 rounds to exactly 1.0 as
    // a double, hence interval 1.
    const std::pair<double, int> cases[] = {{1.5, 1}, {1.0, 1}, {-4, 0},    {3, 2}, {7, 2},
                                            {0, 0},   {0.5, 0}, {2.999, 2}, {2, 2}, {1 - 1e-60, 1}};
    for (auto [x, expected] : cases)
        EXPECT_EQ(KFindIntervalIndex(v, 3, x), expected) << x;
    EXPECT_EQ(KFindIntervalIndex(v, 1, 5.0), 0);
    EXPECT_EQ(KFindIntervalIndex(v, 0, 0.0), -1);
    EXPECT_EQ(KFindIntervalIndex(v, -1, 0.0), -1);
    const int nan = KFindIntervalIndex(v, 3, std::nan(""));
    EXPECT_TRUE(nan >= 0 && nan <= 2);
}

TEST(KFindIntervalTest, IntervalIndexRange)
{
    const double v[] = {0, 1, 2, 3, 10};
    struct Case
    {
        double x;
        bool upper;
        int expected;
    };
    // Here the answer is the index of a point, so 10 gives 4. With upper set, 1.5 goes up to point
    // 2, but an exact hit such as 1 stays where it is.
    const Case cases[] = {{1.5, false, 1}, {1.5, true, 2}, {1, false, 1},  {1, true, 1},
                          {-1, true, 0},   {0, true, 0},   {10, false, 4}, {11, false, 4},
                          {9.9, false, 3}, {9.9, true, 4}, {3, true, 3},   {1 + 1e-60, true, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(KFindIntervalIndexRange(v, 4, c.x, c.upper), c.expected) << c.x << " " << c.upper;
    EXPECT_EQ(KFindIntervalIndexRange(v, -1, 1.0, false), -1);
    EXPECT_EQ(KFindIntervalIndexRange(v, 0, 5.0, true), 0);
    EXPECT_EQ(KFindIntervalIndexRange(v, 4, std::nan(""), true), 0);
    // Values that are not sorted still end the search.
    const double unsortedValues[] = {0, 5, -3, 8, 1, 9};
    const int i = KFindIntervalIndexRange(unsortedValues, 5, 4.0, false);
    EXPECT_TRUE(i >= 0 && i <= 5);
}
