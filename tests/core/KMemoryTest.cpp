/*
 * Exercises the table of memory functions behind KAllocate, KReallocate and KFree, then the
 * counted handle KByteBufferRef. The table is shared by the whole program, so a test that swaps
 * entries does it through a guard object whose destructor puts the defaults back. The swapped-in
 * functions record their calls in one global, which the test reads after each step. The buffer
 * tests follow the share count through copies, assignments and releases, and check when bytes are
 * shared, copied, borrowed or taken over.
 */
#include "core/KMemory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "core/KException.h"

namespace
{
struct Calls
{
    int allocate = 0;
    int free = 0;
    size_t lastSize = 0;
    void* lastFreed = nullptr;
};
Calls gCalls;

void* CountingAllocate(size_t size)
{
    ++gCalls.allocate;
    gCalls.lastSize = size;
    return std::malloc(size);
}

void CountingFree(void* p)
{
    ++gCalls.free;
    gCalls.lastFreed = p;
    std::free(p);
}

// Replaces entries 1 and 2 with counting ones (entry 3 stays the default,
// which must call back through the current table).
struct CountingTable
{
    // Clears the counters as well as swapping the entries, so each test that declares a
    // CountingTable starts from zero calls.
    CountingTable()
    {
        gCalls = Calls();
        KGetMemoryFunctions().Allocate = &CountingAllocate;
        KGetMemoryFunctions().Free = &CountingFree;
    }
    // Runs even when an ASSERT leaves the test early. Without it, later tests would go on using
    // the counting functions, and the check of the default entries would fail.
    ~CountingTable() { KResetMemoryFunctions(); }
};

// Takes a plain function pointer, so only lambdas without captures can be passed; whatever f
// needs, it must create itself. An exception of another type is not caught here and fails the test
// through GoogleTest.
void ExpectRaises(void (*f)(), const char* message)
{
    try
    {
        f();
        ADD_FAILURE() << "no exception";
    }
    catch (const KException& e)
    {
        EXPECT_EQ(e.GetMessage(), KString(message));
        EXPECT_EQ(e.GetCode(), 0);
    }
}
}  // namespace

TEST(KMemoryFunctions, TableHasFiveEntriesInOrder)
{
    // The size and the offsets are checked while compiling: an added, removed or reordered entry
    // stops the build instead of failing at run time.
    static_assert(sizeof(KMemoryFunctions) == 5 * sizeof(void (*)()));
    static_assert(offsetof(KMemoryFunctions, Allocate) == 0);
    static_assert(offsetof(KMemoryFunctions, Free) == sizeof(void*));
    static_assert(offsetof(KMemoryFunctions, Reallocate) == 2 * sizeof(void*));
    static_assert(offsetof(KMemoryFunctions, FirstHook) == 3 * sizeof(void*));
    static_assert(offsetof(KMemoryFunctions, SecondHook) == 4 * sizeof(void*));
    KMemoryFunctions& t = KGetMemoryFunctions();
    EXPECT_EQ(t.Allocate, &KDefaultAllocate);
    EXPECT_EQ(t.Free, &KDefaultFree);
    EXPECT_EQ(t.Reallocate, &KDefaultReallocate);
    EXPECT_EQ(t.FirstHook, &KDefaultMemoryHook);
    EXPECT_EQ(t.SecondHook, &KDefaultMemoryHook);
    t.FirstHook();
    t.SecondHook();
}

TEST(KMemoryFunctions, DefaultsAllocateAndFree)
{
    void* p = KAllocate(100);
    ASSERT_NE(p, nullptr);
    // Byte 99 is the last of the old block, so finding 0xAB there after growing to 200 shows that
    // the old contents were kept to their end.
    std::memset(p, 0xAB, 100);
    p = KReallocate(p, 200);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(p)[99], 0xAB);
    KFree(p);
    void* zero = KAllocate(0);  // a valid pointer, not a failure
    EXPECT_NE(zero, nullptr);
    KFree(zero);
}

TEST(KMemoryFunctions, FreeingNullRaises)
{
    ExpectRaises([] { KFree(nullptr); }, "NULL cannot be released.");
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(KMemoryFunctions, AllocationFailureRaisesOutOfMemory)
{
    // The sanitizer's allocator stops the program on such a request, so this
    // runs in the plain build only.
    ExpectRaises([] { KAllocate(SIZE_MAX / 2); }, "Out of memory.");
    ExpectRaises(
        [] {
            void* p = KAllocate(8);
            try
            {
                KReallocate(p, SIZE_MAX / 2);
            }
            catch (...)
            {
                KFree(p);  // the old block is untouched by the failure
                throw;
            }
        },
        "Out of memory.");
}
#endif

TEST(KMemoryFunctions, ReallocateUsesTheCurrentTable)
{
    CountingTable table;
    // Null with size 0 asks for nothing: neither table function may be called.
    EXPECT_EQ(KReallocate(nullptr, 0), nullptr);
    EXPECT_EQ(gCalls.allocate, 0);
    EXPECT_EQ(gCalls.free, 0);

    // With a null pointer the call turns into an allocation through the table, and the size
    // arrives there unchanged.
    void* p = KReallocate(nullptr, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(gCalls.allocate, 1);
    EXPECT_EQ(gCalls.lastSize, 16u);

    p = KReallocate(p, 64);  // a real resize goes to the C run-time
    EXPECT_EQ(gCalls.allocate, 1);

    // Size 0 turns into a release through the table. The null result is not stored in p, so p
    // still has the old address to compare with lastFreed.
    EXPECT_EQ(KReallocate(p, 0), nullptr);
    EXPECT_EQ(gCalls.free, 1);
    EXPECT_EQ(gCalls.lastFreed, p);
}

TEST(KByteBufferRef, CreateShareAndRelease)
{
    // An empty buffer is not a null handle: it has a block with a count of 1, though no bytes,
    // while the null handle further down reports a count of 0.
    KByteBufferRef a = KByteBufferRef::Create();
    EXPECT_FALSE(a.IsNull());
    EXPECT_EQ(a.RefCount(), 1);
    EXPECT_EQ(a.Size(), 0);
    EXPECT_EQ(a.Data(), nullptr);

    KByteBufferRef b = a.AddRef();
    EXPECT_TRUE(b.SameBlock(a));
    EXPECT_EQ(a.RefCount(), 2);
    {
        KByteBufferRef c(a);
        EXPECT_EQ(a.RefCount(), 3);
    }
    EXPECT_EQ(a.RefCount(), 2);
    b.Release();
    EXPECT_TRUE(b.IsNull());
    EXPECT_EQ(a.RefCount(), 1);
    b.Release();  // a null handle does nothing

    KByteBufferRef& alias = a;
    // The count is 1 here, so an assignment that let go of the old block before taking the new one
    // would destroy the block it is about to keep.
    a = alias;  // assigning to itself keeps the block
    EXPECT_EQ(a.RefCount(), 1);
    KByteBufferRef d;
    d.Assign(a);
    EXPECT_EQ(a.RefCount(), 2);
    d.Assign(KByteBufferRef());
    EXPECT_TRUE(d.IsNull());
    EXPECT_EQ(a.RefCount(), 1);

    KByteBufferRef null;
    EXPECT_EQ(null.RefCount(), 0);
    EXPECT_EQ(null.Size(), 0);
    EXPECT_EQ(null.Buffer(), nullptr);
}

TEST(KByteBufferRef, NotOwnedStorageSurvivesTheLastRelease)
{
    // Stack storage: freeing it would crash (or be caught by the sanitizer).
    unsigned char storage[32] = {1, 2, 3};
    {
        // Two handles share the borrowed storage and both end with this scope, so the last release
        // happens before storage is read again.
        KByteBufferRef r = KByteBufferRef::Wrap(storage, sizeof storage);
        EXPECT_FALSE(r.IsOwned());
        EXPECT_EQ(r.Data(), storage);
        EXPECT_EQ(r.Size(), 32);
        KByteBufferRef s = r;
    }
    EXPECT_EQ(storage[2], 3);
    unsigned char palette[1024] = {};
    KByteBufferRef p = KByteBufferRef::WrapStatic1024(palette);
    EXPECT_EQ(p.Size(), 1024);
    EXPECT_FALSE(p.IsOwned());
}

TEST(KByteBufferRef, OwnedForms)
{
    KByteBufferRef z = KByteBufferRef::Allocate(8);
    ASSERT_EQ(z.Size(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(z.Data()[i], 0);
    const char text[] = "bytes";
    KByteBufferRef c = KByteBufferRef::Copy(text, 5);
    EXPECT_NE(c.Data(), reinterpret_cast<const uint8_t*>(text));
    EXPECT_EQ(std::memcmp(c.Data(), text, 5), 0);
    void* m = std::malloc(4);
    // Adopt takes over the malloc block without copying it. The handle now has to free it, so the
    // test must not.
    KByteBufferRef a = KByteBufferRef::Adopt(m, 4);
    EXPECT_EQ(a.Data(), m);
    EXPECT_TRUE(a.IsOwned());
    // A negative size, or a null pointer with a positive size, gives an empty buffer instead of an
    // error.
    EXPECT_EQ(KByteBufferRef::Allocate(-3).Size(), 0);
    EXPECT_EQ(KByteBufferRef::Wrap(nullptr, 10).Size(), 0);
}

TEST(KByteBufferRef, MakeUniqueAndResizeNeverTouchSharedBytes)
{
    KByteBufferRef a = KByteBufferRef::Copy("abcd", 4);
    KByteBufferRef b = a;
    // The block has two holders, so b must move to its own copy before growing. a keeps its 4
    // bytes, and the 2 bytes added to b are zero.
    b.Resize(6);
    EXPECT_FALSE(b.SameBlock(a));
    EXPECT_EQ(a.Size(), 4);
    EXPECT_EQ(std::memcmp(a.Data(), "abcd", 4), 0);
    ASSERT_EQ(b.Size(), 6);
    EXPECT_EQ(std::memcmp(b.Data(), "abcd\0\0", 6), 0);

    unsigned char borrowed[3] = {7, 8, 9};
    KByteBufferRef w = KByteBufferRef::Wrap(borrowed, 3);
    // One handle alone is not enough to keep the bytes in place: borrowed storage is copied too,
    // so the write through w leaves borrowed[0] at 7.
    w.MakeUnique();
    EXPECT_TRUE(w.IsOwned());
    EXPECT_NE(w.Data(), borrowed);
    w.Data()[0] = 0;
    EXPECT_EQ(borrowed[0], 7);

    KByteBufferRef n;
    n.MakeUnique();
    EXPECT_FALSE(n.IsNull());
    n.Resize(2);
    EXPECT_EQ(n.Size(), 2);
    n.Resize(0);
    EXPECT_EQ(n.Size(), 0);
    EXPECT_EQ(n.Data(), nullptr);

    KByteBufferRef solo = KByteBufferRef::Copy("xy", 2);
    const uint8_t* before = solo.Data();
    // A sole holder of owned bytes already has them to itself, so nothing is copied and the
    // address stays the same.
    solo.MakeUnique();
    EXPECT_EQ(solo.Data(), before);
}

TEST(KByteBufferRef, HandlesMoveBetweenThreads)
{
    KByteBufferRef shared = KByteBufferRef::Copy("data", 4);
    std::vector<std::thread> threads;
    // Each thread gets a handle of its own, so the threads have only the block and its count in
    // common, never a handle.
    std::vector<KByteBufferRef> starts(8, shared);
    for (size_t t = 0; t < starts.size(); ++t)
        threads.emplace_back([&starts, t] {
            KByteBufferRef mine = std::move(starts[t]);
            for (int i = 0; i < 5000; ++i)
            {
                KByteBufferRef copy = mine;
                KByteBufferRef other;
                other.Assign(copy);
            }
        });
    for (auto& th : threads)
        th.join();
    // starts still exists here, so a count of 1 also shows that moving out of its elements left
    // them without a share.
    EXPECT_EQ(shared.RefCount(), 1);
}
