#include "core/KSharedHandle.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

namespace
{

// Counts its own destructions, so a test sees the value go exactly once.
struct Probe
{
    explicit Probe(int* destroyed, int value = 0) : destroyed(destroyed), value(value) {}
    ~Probe() { ++*destroyed; }
    int* destroyed;
    int value;
};

using Handle = KSharedHandle<Probe>;

TEST(KSharedHandle, TheLastHandleDestroysTheValueOnce)
{
    int destroyed = 0;
    {
        Handle a = Handle::Make(&destroyed, 7);
        EXPECT_EQ(a.RefCount(), 1);
        EXPECT_EQ(a.Get()->value, 7);
        Handle b = a;
        Handle c;
        c = b;
        EXPECT_EQ(a.RefCount(), 3);
        EXPECT_EQ(c.Get(), a.Get());
        b.Reset();
        EXPECT_TRUE(b.IsNull());
        EXPECT_EQ(b.Get(), nullptr);
        EXPECT_EQ(b.RefCount(), 0);
        a.Reset();
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(c.RefCount(), 1);
    }
    EXPECT_EQ(destroyed, 1);
}

// Each way of handing a block on, and the count it must leave on the block and on the source.
TEST(KSharedHandle, HandingOnKeepsTheCount)
{
    struct Case
    {
        const char* name;
        void (*handOn)(Handle& source, Handle& target);
        int count;        // on the block afterwards
        bool sourceNull;  // the source after the call
    };
    const Case cases[] = {
        {"copy assignment", [](Handle& s, Handle& t) { t = s; }, 2, false},
        {"move assignment", [](Handle& s, Handle& t) { t = std::move(s); }, 1, true},
        {"move construction",
         [](Handle& s, Handle& t) {
             Handle moved(std::move(s));
             t = moved;
         },
         1, true},
        {"self copy", [](Handle& s, Handle&) { s = *&s; }, 1, false},
        {"self move", [](Handle& s, Handle&) { s = std::move(*&s); }, 1, false},
    };
    for (const Case& c : cases)
    {
        int destroyed = 0;
        int otherDestroyed = 0;
        Handle source = Handle::Make(&destroyed);
        Probe* value = source.Get();
        Handle target = Handle::Make(&otherDestroyed);
        c.handOn(source, target);
        Handle& holder = c.sourceNull ? target : source;
        EXPECT_EQ(holder.Get(), value) << c.name;
        EXPECT_EQ(holder.RefCount(), c.count) << c.name;
        EXPECT_EQ(source.IsNull(), c.sourceNull) << c.name;
        EXPECT_EQ(destroyed, 0) << c.name;
        // The target's own block went with its last handle, unless the case never touched it.
        EXPECT_EQ(otherDestroyed, holder.Get() == target.Get() ? 1 : 0) << c.name;
    }
}

// A move-assigned handle of the same block gives up one reference, not the block.
TEST(KSharedHandle, MoveBetweenHandlesOfOneBlockDropsOneReference)
{
    int destroyed = 0;
    Handle a = Handle::Make(&destroyed);
    Handle b = a;
    b = std::move(a);
    EXPECT_TRUE(a.IsNull());
    EXPECT_EQ(b.RefCount(), 1);
    EXPECT_EQ(destroyed, 0);
}

// Copies made and dropped on several threads at once leave the count where it was.
TEST(KSharedHandle, CountsCopiesFromSeveralThreads)
{
    int destroyed = 0;
    Handle shared = Handle::Make(&destroyed);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i)
            {
                Handle copy = shared;
                Handle other(copy);
                other.Reset();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(shared.RefCount(), 1);
    EXPECT_EQ(destroyed, 0);
    shared.Reset();
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
