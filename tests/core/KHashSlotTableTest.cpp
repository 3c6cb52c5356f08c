/*
 * Checks small open-addressing hash tables of 8, 16 and 64 slots with int32 keys. A key's four
 * bytes are folded into a home slot, Insert walks forward from there to a free slot, and Find
 * follows the same walk. The payload may own an object; a static counter of live objects shows
 * that owned ones are deleted with the table, on Clear, and when Insert refuses the entry.
 */
#include "core/KHashSlotTable.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Counts live instances. The counter is shared by the tests, so those that use it reset it to 0
// first.
struct Counted : KObject
{
    static int alive;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
};
int Counted::alive = 0;

// Going through uint8_t stops a negative char from spreading its sign over the other bytes, and
// shifting unsigned values keeps the top byte clear of signed overflow. Tag('W', '3', 'W', 'D') is
// 0x44573357.
constexpr int32_t Tag(char a, char b, char c, char d)
{
    // The bytes in memory order are the four characters (little-endian).
    return static_cast<int32_t>(
        static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
        static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

// Runs the callable and returns "message / code" of a KException, or "no exception" if it returns
// normally. Other exception types pass through.
template <class F>
std::string MessageOf(F&& f)
{
    try
    {
        f();
    }
    catch (const KException& e)
    {
        return e.GetMessage().ToUTF8() + " / " + std::to_string(e.GetCode());
    }
    return "no exception";
}
}  // namespace

TEST(KHashSlotTableTest, HomeSlotFoldsTheFourBytes)
{
    struct Case
    {
        int32_t key;
        int slot8, slot16, slot64;
    };
    // The four bytes are combined by XOR and the low bits are kept. For the last key the two 'W'
    // cancel, leaving 0x33 ^ 0x44 = 0x77: slot 7 of 8, 7 of 16 and 55 of 64.
    const Case cases[] = {
        {0, 0, 0, 0},
        {5, 5, 5, 5},
        {0x01020304, 4, 4, 4},    // 4 ^ 3 ^ 2 ^ 1 = 4
        {0x00000F00, 7, 15, 15},  // only the second byte
        {0x3F000000, 7, 15, 63},  // only the top byte
        {-1, 0, 0, 0},            // 0xFF four times
        {static_cast<int32_t>(0x80000001u), 1, 1, 0x81 & 63},
        {Tag('W', '3', 'W', 'D'), ('W' ^ '3' ^ 'W' ^ 'D') & 7, ('W' ^ '3' ^ 'W' ^ 'D') & 15,
         ('W' ^ '3' ^ 'W' ^ 'D') & 63},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(KHashSlotTable8::HomeSlot(c.key), c.slot8) << c.key;
        EXPECT_EQ(KHashSlotTable16::HomeSlot(c.key), c.slot16) << c.key;
        EXPECT_EQ(KHashSlotTable64::HomeSlot(c.key), c.slot64) << c.key;
    }
}

TEST(KHashSlotTableTest, CollisionsProbeForwardWithWrapAround)
{
    KHashSlotTable16 table;
    int values[4] = {};
    // 15, 31 and 0x0F00 + 0 all start at slot 15; the next ones wrap to 0 and 1.
    table.Insert(15, {nullptr, 1});
    table.Insert(31, {nullptr, 2});
    table.Insert(0x0F00, {nullptr, 3});
    table.Insert(0, {nullptr, 4});  // home 0 is taken by 31, goes on to 2
    EXPECT_EQ(table[15].key, 15);
    EXPECT_EQ(table[0].key, 31);
    EXPECT_EQ(table[1].key, 0x0F00);
    EXPECT_EQ(table[2].key, 0);
    for (int32_t key : {15, 31, 0x0F00, 0})
    {
        auto* e = table.Find(key);
        ASSERT_NE(e, nullptr) << key;
        // Stores the key under its payload number, so the checks below show that each key brought
        // back its own payload.
        values[e->payload.value - 1] = key;
    }
    EXPECT_EQ(values[0], 15);
    EXPECT_EQ(values[3], 0);
    // 47 is 0x2F, so the walk passes 15, 0, 1 and 2 and ends at the free slot 3.
    EXPECT_EQ(table.Find(47), nullptr);  // also starts at 15, is not there
    EXPECT_EQ(table.Find(-1), nullptr);
    EXPECT_EQ(table.UsedCount(), 4);

    // Copies of a table without owned objects are plain copies.
    KHashSlotTable16 copy(table);
    EXPECT_EQ(copy.Find(0x0F00)->payload.value, 3);
}

TEST(KHashSlotTableTest, DuplicateKeysAreKeptAndTheFirstIsFound)
{
    KHashSlotTable64 table;
    table.Insert(7, {1, nullptr});
    table.Insert(7, {2, nullptr});
    EXPECT_EQ(table.UsedCount(), 2);
    EXPECT_EQ(table.Find(7)->payload.value, 1);
    EXPECT_EQ(table[8].key, 7);
}

TEST(KHashSlotTableTest, OwnedObjectsAreDeletedWithTheTable)
{
    Counted::alive = 0;
    // Lives outside the block, so it must be the one instance left when the table is gone.
    Counted referenced;
    {
        KHashSlotTable8 table;
        table.Insert(Tag('W', '3', 'C', 'D'), {KOwnedObjectSlot::Owned, new Counted});
        table.Insert(Tag('K', 'B', 'C', 'P'), {KOwnedObjectSlot::Owned, new Counted});
        // 'W3CD' folds to 0x63 and so also starts at slot 3; this entry goes on to slot 4.
        table.Insert(3, {KOwnedObjectSlot::Referenced, &referenced});
        EXPECT_EQ(Counted::alive, 3);
        auto* e = table.Find(Tag('K', 'B', 'C', 'P'));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->payload.mode, KOwnedObjectSlot::Owned);
    }
    EXPECT_EQ(Counted::alive, 1);

    KHashSlotTable8 table;
    table.Insert(1, {KOwnedObjectSlot::Owned, new Counted});
    table.Clear();
    EXPECT_EQ(Counted::alive, 1);
    EXPECT_EQ(table.UsedCount(), 0);
    EXPECT_EQ(table.Find(1), nullptr);
}

// A full table would probe for ever; it refuses the entry instead, and the
// object given to it is not leaked.
TEST(KHashSlotTableTest, AFullTableRefusesAnotherEntry)
{
    Counted::alive = 0;
    {
        KHashSlotTable8 table;
        // The keys 0, 8, ... 56 all start at slot 0, so the last one lands in slot 7 after seven
        // steps.
        for (int i = 0; i < 8; ++i)
            table.Insert(i * 8, {KOwnedObjectSlot::Owned, new Counted});
        EXPECT_EQ(table.UsedCount(), 8);
        EXPECT_EQ(MessageOf([&] {
                      table.Insert(100, {KOwnedObjectSlot::Owned, new Counted});
                  }),
                  "Hash slot table is full. / 0");
        EXPECT_EQ(Counted::alive, 8);
        // With no free slot to stop at, the search for a missing key must end after one round.
        EXPECT_EQ(table.Find(100), nullptr);
        EXPECT_NE(table.Find(56), nullptr);
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(KHashSlotTableTest, TheFreeKeyIsRefused)
{
    Counted::alive = 0;
    KHashSlotTable8 table;
    EXPECT_EQ(MessageOf([&] {
                  table.Insert(-1, {KOwnedObjectSlot::Owned, new Counted});
              }),
              "Invalid hash slot key. / 0");
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(table.UsedCount(), 0);
}
