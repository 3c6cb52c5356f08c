/*
 * These tests drive format registration, the in-process store and the switchable back end through
 * the public clipboard calls. Registered names live in a table shared by the whole process, so the
 * names used here carry a test prefix. The store tests each build their own store and leave the
 * global one alone. The back end test swaps the global pointer and must put the earlier value
 * back. Two tests run threads, collect results in per-thread slots and compare them after the
 * joins.
 */
#include "platform/os/KOSClipboard.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

KOS::ClipboardResult Put(KOS::ClipboardBackend& clipboard, uint32_t format, const std::string& text)
{
    // The length comes from size(), so zero bytes inside the text count and no terminator is
    // added.
    return clipboard.Put(format, text.data(), text.size());
}
}  // namespace

TEST(KOSClipboard, NamesKeepTheirNumbers)
{
    const uint32_t a = KOS::RegisterClipboardFormat("KOSClipboardTest.a");
    const uint32_t b = KOS::RegisterClipboardFormat("KOSClipboardTest.b");
    EXPECT_NE(a, b);
    EXPECT_EQ(KOS::RegisterClipboardFormat("KOSClipboardTest.a"), a);
    EXPECT_NE(KOS::RegisterClipboardFormat("KOSClipboardTest.A"), a);  // the exact spelling counts
    for (uint32_t format : {a, b})
    {
        EXPECT_GE(format, KOS::kFirstRegisteredClipboardFormat);
        EXPECT_NE(format, KOS::kClipboardText);
        EXPECT_NE(format, KOS::kClipboardUnicodeText);
    }
    EXPECT_EQ(KOS::ClipboardFormatName(a), "KOSClipboardTest.a");
    EXPECT_EQ(KOS::ClipboardFormatName(KOS::kClipboardUnicodeText), "");
    EXPECT_EQ(KOS::ClipboardFormatName(0xFFFFFFFFu), "");
    // An empty name yields 0, the same number Put refuses as a format further down.
    EXPECT_EQ(KOS::RegisterClipboardFormat(""), 0u);
}

TEST(KOSClipboard, ThreadsRegisteringOneNameGetOneNumber)
{
    // Sized before the threads start: each thread writes only its own element, so no lock is
    // needed as long as the vector is not resized.
    std::vector<uint32_t> numbers(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < numbers.size(); ++i)
        threads.emplace_back([&numbers, i] {
            for (int n = 0; n < 200; ++n)
                KOS::RegisterClipboardFormat("KOSClipboardTest.thread" + std::to_string(n));
            numbers[i] = KOS::RegisterClipboardFormat("KOSClipboardTest.shared");
        });
    for (std::thread& t : threads)
        t.join();
    // The set collapses equal numbers, so eight equal results leave size 1 and one stray number
    // would make it 2.
    EXPECT_EQ(std::set<uint32_t>(numbers.begin(), numbers.end()).size(), 1u);
    EXPECT_EQ(KOS::ClipboardFormatName(numbers[0]), "KOSClipboardTest.shared");
}

TEST(KOSClipboard, TheStoreHoldsOneFormatAtATime)
{
    KOS::InProcessClipboard store;
    // Filled beforehand so that a failed Get which clears or overwrites its output shows up.
    std::vector<uint8_t> got = Bytes("untouched");
    EXPECT_EQ(store.Get(KOS::kClipboardText, got).status, KOS::ClipboardStatus::NoData);
    EXPECT_EQ(got, Bytes("untouched"));

    // The length 6 is needed: "8-bit" has five characters, and without a count the string would
    // end before the zero byte.
    ASSERT_TRUE(Put(store, KOS::kClipboardText, std::string("8-bit\0", 6)).Ok());
    ASSERT_TRUE(store.Get(KOS::kClipboardText, got).Ok());
    EXPECT_EQ(got, Bytes(std::string("8-bit\0", 6)));

    ASSERT_TRUE(Put(store, KOS::kClipboardUnicodeText, "u").Ok());
    EXPECT_EQ(store.Get(KOS::kClipboardText, got).status, KOS::ClipboardStatus::NoData);
    ASSERT_TRUE(store.Get(KOS::kClipboardUnicodeText, got).Ok());
    EXPECT_EQ(got, Bytes("u"));
}

TEST(KOSClipboard, TheStoreRefusesWhatItCannotHold)
{
    KOS::InProcessClipboard store;
    ASSERT_TRUE(Put(store, KOS::kClipboardText, "kept").Ok());

    KOS::ClipboardResult noFormat = Put(store, 0, "x");
    EXPECT_EQ(noFormat.status, KOS::ClipboardStatus::AccessFailed);
    EXPECT_EQ(noFormat.errorCode, EINVAL);
    EXPECT_EQ(store.Put(KOS::kClipboardText, nullptr, 3).status, KOS::ClipboardStatus::AccessFailed);

    // One byte above the limit, so the smallest refused size is tested.
    const std::vector<uint8_t> huge(KOS::kMaxClipboardBytes + 1);
    KOS::ClipboardResult tooLarge = store.Put(KOS::kClipboardText, huge.data(), huge.size());
    EXPECT_EQ(tooLarge.status, KOS::ClipboardStatus::MemoryFailed);
    EXPECT_EQ(tooLarge.errorCode, ENOMEM);

    // A refused put leaves the content alone.
    std::vector<uint8_t> got;
    ASSERT_TRUE(store.Get(KOS::kClipboardText, got).Ok());
    EXPECT_EQ(got, Bytes("kept"));
}

TEST(KOSClipboard, ABackEndReplacesTheStoreUntilItIsRemoved)
{
    KOS::InProcessClipboard other;
    // The call returns the previous back end. The new one is a local object, so it must be unset
    // before this test returns.
    KOS::ClipboardBackend* before = KOS::SetClipboardBackend(&other);
    EXPECT_EQ(&KOS::Clipboard(), &other);
    ASSERT_TRUE(Put(KOS::Clipboard(), KOS::kClipboardText, "in the other one").Ok());

    // Null selects the built-in store again.
    EXPECT_EQ(KOS::SetClipboardBackend(nullptr), &other);
    KOS::ClipboardBackend& store = KOS::Clipboard();
    EXPECT_NE(&store, &other);
    EXPECT_EQ(&KOS::Clipboard(), &store);  // always the same store
    ASSERT_TRUE(Put(store, KOS::kClipboardText, "in the store").Ok());
    std::vector<uint8_t> got;
    ASSERT_TRUE(other.Get(KOS::kClipboardText, got).Ok());
    EXPECT_EQ(got, Bytes("in the other one"));
    KOS::SetClipboardBackend(before);
}

TEST(KOSClipboard, ConcurrentPutsAndGetsSeeWholeContents)
{
    KOS::InProcessClipboard store;
    // Lengths and letters all differ, so a mixture of two puts equals none of the three.
    const std::string payloads[] = {std::string(1000, 'a'), std::string(3, 'b'), std::string(70000, 'c')};
    std::vector<std::thread> threads;
    std::vector<int> torn(4, 0);
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            std::vector<uint8_t> got;
            for (int n = 0; n < 300; ++n)
            {
                // At n = 0 the threads put payloads 0, 1, 2 and 0. Get may return another thread's
                // put, hence the comparison with all three.
                Put(store, KOS::kClipboardText, payloads[(i + n) % 3]);
                if (!store.Get(KOS::kClipboardText, got).Ok())
                    continue;
                const std::string text(got.begin(), got.end());
                if (text != payloads[0] && text != payloads[1] && text != payloads[2])
                    ++torn[i];
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(torn, std::vector<int>(4, 0));
}
