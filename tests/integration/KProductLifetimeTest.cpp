// Many instances in one process, through either interface, as a host session makes and drops them:
// each works while several live side by side, and when the last is gone no thread of theirs runs and
// the library is no longer mapped. (The sanitizer build checks at exit that nothing leaked.)
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "integration/KProductSupport.h"

namespace
{

using namespace KProduct;

class ProductLifetime : public BothInterfaces
{
};

size_t ThreadCount()
{
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    {
        (void)entry;
        ++n;
    }
    return n;
}

// Whether the plug-in library is mapped into this process.
bool LibraryMapped()
{
    const std::string path = std::filesystem::canonical(kPlugin).string();
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0)
            return true;
    return false;
}

TEST_P(ProductLifetime, HundredInstancesComeAndGoAndLeaveNoThreadBehind)
{
    const size_t threadsBefore = ThreadCount();
    const auto input = KBadInput::Signal(512, 8);
    constexpr int kInstances = 100;
    constexpr size_t kAliveAtOnce = 5;

    std::deque<std::unique_ptr<PluginHost>> alive;
    size_t mostAlive = 0;
    for (int i = 0; i < kInstances; ++i)
    {
        SCOPED_TRACE(i);
        alive.push_back(Open(kind()));
        PluginHost& host = *alive.back();
        SetPeak(host, i % kBands, 200.0 + 40.0 * i, 6.0, 1.0);
        host.prepare(44100.0, 256);
        const auto output = KBadInput::Render(host, input, {256});
        ASSERT_TRUE(KBadInput::AllFinite(output));
        ASSERT_FALSE(host.saveState().empty());
        mostAlive = std::max(mostAlive, alive.size());
        if (alive.size() == kAliveAtOnce)
        {
            // Dropped in either order: the oldest, or every other one from the newest.
            if (i % 2 == 0)
                alive.pop_front();
            else
                alive.erase(alive.end() - 2);
        }
    }
    EXPECT_EQ(mostAlive, kAliveAtOnce);
    // The survivors still work after so many others came and went.
    for (auto& host : alive)
        EXPECT_TRUE(KBadInput::AllFinite(KBadInput::Render(*host, input, {256})));
    alive.clear();

    EXPECT_EQ(ThreadCount(), threadsBefore) << "threads left running";

    // Made again after all were gone, an instance works as the first did.
    {
        auto again = Open(kind());
        EXPECT_EQ(again->latency(), kLatency);
        EXPECT_EQ(Describe(*again, BandParameter(4, FieldEnable)).display, "On");
    }
    EXPECT_EQ(ThreadCount(), threadsBefore);
}

// A host that closes the last instance on its own thread (as hosts do, on their main thread) can
// unload the library: nothing of it stays mapped while that thread goes on.
TEST_P(ProductLifetime, LibraryIsUnloadedWithTheLastInstance)
{
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        {
            auto first = Open(kind());
            auto second = Open(kind());
            first->prepare(44100.0, 256);
            EXPECT_TRUE(KBadInput::AllFinite(KBadInput::Render(*first, KBadInput::Signal(512, 8), {256})));
            EXPECT_TRUE(LibraryMapped());
        }
        EXPECT_FALSE(LibraryMapped()) << "the library stayed loaded";
    }
}

INSTANTIATE_TEST_SUITE_P(BothInterfaces, ProductLifetime, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3),
                         KindTestName);

}  // namespace
