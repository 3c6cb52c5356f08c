// The store of what a host brought while the settings lock was taken: the newest value per
// identifier, the events in order with copies of their bytes, its fixed sizes, and no allocation
// after construction.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/KAllocationCounter.h"
#include "plugin/KDeferredInput.h"

namespace
{

// A plain aggregate, so the tests can write an event as {tag, offset}. The tag is what tells
// events apart once they have been handed on.
struct TestEvent
{
    int32_t tag;
    int32_t offset;
};

using Store = KDeferredInput<TestEvent>;

// Owns copies of what the callbacks received, so a test can compare them after the callbacks have
// returned without relying on the payload pointers.
struct Handed
{
    std::vector<std::pair<uint32_t, double>> changes;
    std::vector<int32_t> tags;
    std::vector<std::vector<uint8_t>> payloads;
    std::vector<std::string> order;  // "c" a change, "e" an event, as handed on
};

// Empties the store into a Handed. Handing on uses the contents up, so a test takes the result
// once and compares that; a second call yields nothing.
Handed HandOn(Store& store)
{
    Handed h;
    store.HandOn(
        [&](uint32_t id, double value) {
            h.changes.emplace_back(id, value);
            h.order.push_back("c");
        },
        [&](const TestEvent& e, const uint8_t* payload, size_t size) {
            h.tags.push_back(e.tag);
            // An event without bytes arrives with size 0, which makes the range empty and records
            // an empty payload. Payloads therefore stay parallel to tags.
            h.payloads.emplace_back(payload, payload + size);
            h.order.push_back("e");
        });
    return h;
}

TEST(KDeferredInput, NewestValuePerIdentifierInTheOrderTheyFirstCame)
{
    Store store;
    store.KeepChange(7, 0.1);
    store.KeepChange(3, 0.2);
    store.KeepChange(7, 0.9);
    store.KeepChange(5, 0.4);
    store.ForgetChange(3);
    store.ForgetChange(42);  // not kept: nothing changes
    const Handed h = HandOn(store);
    // 7 keeps the place of its first arrival but carries its second value, 0.9. Forgetting 3
    // closes the gap without disturbing the order of 7 and 5.
    EXPECT_EQ(h.changes, (std::vector<std::pair<uint32_t, double>>{{7, 0.9}, {5, 0.4}}));
    EXPECT_TRUE(store.IsEmpty());
    EXPECT_TRUE(HandOn(store).order.empty()) << "handed on once";
}

TEST(KDeferredInput, EventsKeepTheirOrderAndCopiesOfTheirBytesAfterTheChanges)
{
    Store store;
    uint8_t bytes[3] = {0xF0, 0x11, 0xF7};
    EXPECT_TRUE(store.KeepEvent({1, 10}));
    EXPECT_TRUE(store.KeepEvent({2, 20}, bytes, sizeof(bytes)));
    store.KeepChange(4, 0.5);
    EXPECT_TRUE(store.KeepEvent({3, 30}, nullptr, 99));  // no bytes to copy: none kept
    bytes[1] = 0x22;                                     // the caller's bytes are its own again
    EXPECT_EQ(store.GetEventCount(), 3);
    const Handed h = HandOn(store);
    // The change was kept between the second and third event and still comes out first: changes go
    // before events, whatever the order of arrival.
    EXPECT_EQ(h.order, (std::vector<std::string>{"c", "e", "e", "e"}));
    EXPECT_EQ(h.tags, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(h.payloads, (std::vector<std::vector<uint8_t>>{{}, {0xF0, 0x11, 0xF7}, {}}));
}

TEST(KDeferredInput, AFullStoreLeavesOutWhatComesLast)
{
    Store store;
    for (uint32_t id = 0; id < Store::ChangeCapacity; ++id)
        store.KeepChange(id, 0.0);
    store.KeepChange(Store::ChangeCapacity, 1.0);  // a new identifier: left out
    store.KeepChange(0, 1.0);                      // one kept already: still the newest
    EXPECT_EQ(store.GetChanges().size(), static_cast<size_t>(Store::ChangeCapacity));
    // Identifier 0 was the first one kept, so it is at the front, and its 0.0 has become 1.0
    // although the store was full.
    EXPECT_EQ(store.GetChanges().front().value, 1.0);

    for (int32_t i = 0; i < Store::EventCapacity; ++i)
        ASSERT_TRUE(store.KeepEvent({i, 0}));
    // A full store reports the refusal through the return value and leaves the count as it was.
    EXPECT_FALSE(store.KeepEvent({-1, 0}));
    EXPECT_EQ(store.GetEventCount(), Store::EventCapacity);

    // The bytes have a size of their own: an event whose bytes no longer fit is left out, a
    // smaller one after it still fits.
    Store bytes;
    // Leaves room for exactly 10 bytes: 11 are refused, 10 fit to the last byte. The refused event
    // must not use up room, or the third would fail too.
    std::vector<uint8_t> big(Store::DataCapacity - 10, 0xAB);
    EXPECT_TRUE(bytes.KeepEvent({1, 0}, big.data(), big.size()));
    EXPECT_FALSE(bytes.KeepEvent({2, 0}, big.data(), 11));
    EXPECT_TRUE(bytes.KeepEvent({3, 0}, big.data(), 10));
    const Handed h = HandOn(bytes);
    EXPECT_EQ(h.tags, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(h.payloads[1].size(), 10u);
}

TEST(KDeferredInput, AStoreWithoutRoomForBytesKeepsEventsThatCarryNone)
{
    // The second template argument sets the room for bytes. With 0, a single byte is already too
    // much, while events without payload still count against the event room alone.
    KDeferredInput<TestEvent, 0> store;
    const uint8_t bytes[1] = {1};
    EXPECT_TRUE(store.KeepEvent({1, 0}));
    EXPECT_FALSE(store.KeepEvent({2, 0}, bytes, 1));
    EXPECT_EQ(store.GetEventCount(), 1);
}

TEST(KDeferredInput, ForgettingTheEventsKeepsTheChanges)
{
    Store store;
    uint8_t bytes[2] = {1, 2};
    store.KeepChange(9, 0.75);
    store.KeepEvent({1, 0}, bytes, 2);
    store.ForgetEvents();
    EXPECT_EQ(store.GetEventCount(), 0);
    EXPECT_FALSE(store.IsEmpty());
    // The bytes' room is free again.
    std::vector<uint8_t> all(Store::DataCapacity, 0x5A);
    // A payload as large as the whole byte room fits only if the two bytes kept earlier were
    // really released.
    EXPECT_TRUE(store.KeepEvent({2, 0}, all.data(), all.size()));
    store.ForgetEvents();
    const Handed h = HandOn(store);
    EXPECT_EQ(h.changes, (std::vector<std::pair<uint32_t, double>>{{9, 0.75}}));
    EXPECT_TRUE(h.tags.empty());
}

TEST(KDeferredInput, SwapExchangesWhatTwoStoresHold)
{
    Store a;
    Store b;
    uint8_t bytes[1] = {7};
    a.KeepChange(1, 0.5);
    a.KeepEvent({1, 0}, bytes, 1);
    a.Swap(b);
    EXPECT_TRUE(a.IsEmpty());
    const Handed h = HandOn(b);
    EXPECT_EQ(h.changes, (std::vector<std::pair<uint32_t, double>>{{1, 0.5}}));
    // The bytes must move along with their event, so the payload is read back through the other
    // store.
    EXPECT_EQ(h.payloads, (std::vector<std::vector<uint8_t>>{{7}}));
}

TEST(KDeferredInput, NothingAllocatesAfterConstruction)
{
    // Without a working counter the difference below would prove nothing, so the test is skipped
    // instead of passing.
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "allocation counting unavailable in this build";
    Store store;
    Store other;
    // Built before the count is taken, so its own allocation stays outside the measured stretch.
    std::vector<uint8_t> bytes(64, 0x42);
    int64_t handed = 0;
    const int64_t before = KTestAllocations::ThreadCount();
    for (int round = 0; round < 3; ++round)
    {
        // The remainder yields five identifiers more than fit and then 0 to 4 once more, so new,
        // refused and repeated identifiers are all measured.
        for (uint32_t id = 0; id < Store::ChangeCapacity + 10; ++id)
            store.KeepChange(id % (Store::ChangeCapacity + 5), 0.5);
        for (int32_t i = 0; i < Store::EventCapacity + 10; ++i)
            store.KeepEvent({i, 0}, bytes.data(), bytes.size());
        store.ForgetChange(3);
        store.Swap(other);
        // The callbacks just count. Collecting into vectors, as the helper above does, would
        // allocate inside the measured stretch.
        other.HandOn([&](uint32_t, double) { ++handed; }, [&](const TestEvent&, const uint8_t*, size_t) { ++handed; });
        store.KeepEvent({1, 0}, bytes.data(), bytes.size());
        store.ForgetEvents();
    }
    EXPECT_EQ(KTestAllocations::ThreadCount() - before, 0);
    // Guards against a loop that allocates nothing because nothing was kept or handed on.
    EXPECT_GT(handed, 0);
}

}  // namespace
