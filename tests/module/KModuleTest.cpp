// The module and the start-up values of this program's own copy of the framework.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestFiles.h"
#include "common/KTestHome.h"
#include "core/KException.h"
#include "io/KFile.h"
#include "io/KModule.h"
#include "io/KResourcePack.h"
#include "io/KStartup.h"
#include "platform/os/KOSCpu.h"
#include "platform/os/KOSFiles.h"
#include "platform/os/KOSLibrary.h"

namespace
{
// Atomic because one test creates and destroys modules on several threads at once.
std::atomic<int> gCreated{0};
std::atomic<int> gInitialized{0};
std::atomic<int> gDestroyed{0};

// Tallies constructions, initialisations and destructions, so a test can tell one module that was
// kept from a second one made in its place.
class CountingModule : public KModule
{
public:
    CountingModule() { ++gCreated; }
    ~CountingModule() override { ++gDestroyed; }
    void Initialize() override
    {
        ++gInitialized;
        KModule::Initialize();
    }
};

KModule* CreateCountingModule() { return new CountingModule; }

// Every test starts without a module, with a private home, and counts the modules it makes.
class KModuleTest : public ::testing::Test
{
protected:
    // The order matters: a module left over from earlier goes first, and the counters are zeroed
    // last, so that its destruction is not counted against the test about to run.
    void SetUp() override
    {
        KReleaseModuleInstance();
        previous_ = KSetModuleFactory(&CreateCountingModule);
        gCreated = gInitialized = gDestroyed = 0;
    }
    void TearDown() override
    {
        // A test that stopped at a failed assertion may leave instances registered. Both counts
        // are drained first, then the release takes care of a module made by KEnsureModule without
        // any instance, and only then does the earlier factory return.
        while (KGetModuleInstanceCount(KModuleRoadVST2) > 0)
            KRemoveModuleInstance(KModuleRoadVST2);
        while (KGetModuleInstanceCount(KModuleRoadVST3) > 0)
            KRemoveModuleInstance(KModuleRoadVST3);
        KReleaseModuleInstance();
        KSetModuleFactory(previous_);
    }

    KTestHome::PrivateHome folder_;
    // The factory that was in place before SetUp. A test may install yet another one without
    // restoring it, since TearDown goes back to this.
    KModuleFactory previous_ = nullptr;
};

// Every file below resources/<pack> (dot-files left out), by path below the folder.
void CollectFiles(const std::string& root, const std::string& relative, std::vector<std::string>& files)
{
    std::vector<KOS::DirEntry> entries;
    // A fatal assertion leaves only this call, not the recursion above it or the test, so the
    // caller has to ask HasFatalFailure afterwards.
    ASSERT_TRUE(KOS::ListDirectory(relative.empty() ? root : root + "/" + relative, entries)) << root << relative;
    for (const KOS::DirEntry& e : entries)
    {
        if (e.name.empty() || e.name[0] == '.')
            continue;
        // The root stays the same through the recursion while the relative part grows: "a" at the
        // top, then "a/b.png" inside it. Paths in the result therefore never begin with a slash.
        const std::string path = relative.empty() ? e.name : relative + "/" + e.name;
        if (e.isDirectory)
            CollectFiles(root, path, files);
        else
            files.push_back(path);
    }
}

std::vector<std::string> StartupLog()
{
    std::vector<std::string> log;
    for (int32_t i = 0; i < KGetStartupLogCount(); ++i)
        log.push_back(KGetStartupLogEntry(i));
    return log;
}
}  // namespace

// The order in which the library builds its static objects at load.
extern const std::vector<std::string> kExpectedStartupOrder;
// A const object at namespace scope is private to its source file by default. The extern
// declaration just above gives it external linkage, which lets the library test compare against
// the same list.
const std::vector<std::string> kExpectedStartupOrder = {
    "multiparameter lock",
    "frequency mapping constants",
    "palette",
    "bitmap array",
    "resource pack registration",
    "default global lock",
    "event processor",
    "codecs",
    "reference frequency",
    "sockets",
    "random state",
    "clock seed pair",
    "string lists",
    "object list",
    "element creators",
    "control invalidator",
    "process attach",
};

TEST(KStartup, StaticObjectsWereBuiltInOrderBeforeTheTestsRan)
{
    EXPECT_EQ(StartupLog(), kExpectedStartupOrder);
    // The log accepts indices from 0 to count - 1; one step outside at either end gives null
    // instead of an entry.
    EXPECT_EQ(KGetStartupLogEntry(-1), nullptr);
    EXPECT_EQ(KGetStartupLogEntry(KGetStartupLogCount()), nullptr);
    // Running it again changes nothing.
    KRunStartup();
    EXPECT_EQ(StartupLog(), kExpectedStartupOrder);
}

TEST(KStartup, ValuesComputedAtLoad)
{
    // Compared for exact equality, while the two logarithms below may differ by a few units in the
    // last place.
    EXPECT_EQ(KGetReferenceFrequency(), 523.2511306011972);
    EXPECT_DOUBLE_EQ(KGetLog10Of20(), 1.3010299956639813);
    EXPECT_DOUBLE_EQ(KGetLog10Of20000(), 4.3010299956639813);
    EXPECT_NE(KGetEmbeddedResourceData(), nullptr);
    EXPECT_GT(KGetEmbeddedResourceSize(), 12);
    EXPECT_FALSE(KIsDetaching());
    EXPECT_NE(KGetLibraryInstance(), nullptr);
}

// The pair is b = t * k and a = (t + 1) * b, both modulo 2^64. For t = 1 that gives b = k and a =
// 2 * k; for t = -1 the factor t + 1 is 0, so a is 0 while b wraps to 2^64 - k. At INT64_MAX the
// sum t + 1 must be formed unsigned, because the signed addition would overflow.
TEST(KStartup, ClockSeedPairWrapsAround)
{
    struct Case
    {
        int64_t t;
        uint64_t a;
        uint64_t b;
    };
    const uint64_t k = 0xABCDEF12ull;
    const std::vector<Case> cases = {
        {0, 0, 0},
        {1, 2 * k, k},
        {-1, 0, 0 - k},  // t + 1 wraps to 0
        {1000000, 1000001ull * (1000000ull * k), 1000000ull * k},
        {INT64_MAX, (uint64_t(INT64_MAX) + 1) * (uint64_t(INT64_MAX) * k), uint64_t(INT64_MAX) * k},
    };
    for (const Case& c : cases)
    {
        const KClockSeedPair pair = KComputeClockSeedPair(c.t);
        EXPECT_EQ(pair.a, c.a) << c.t;
        EXPECT_EQ(pair.b, c.b) << c.t;
    }
}

TEST(KStartup, EachSeedAdvancesWordAOnce)
{
    const uint64_t before = KGetClockSeedPair().a;
    const uint64_t first = KNextClockSeed();
    // Each draw replaces word a by a * 214013 + 2531011 modulo 2^64 and returns the new value, so
    // a word of 0 would give 2531011. The second draw therefore continues from first, not from
    // before.
    EXPECT_EQ(first, before * 214013u + 2531011u);
    EXPECT_EQ(KNextClockSeed(), first * 214013u + 2531011u);
    EXPECT_EQ(KGetClockSeedPair().b, KGetClockSeedPair().b);

    // Threads that draw at once take distinct steps of the one sequence.
    const uint64_t start = KGetClockSeedPair().a;
    // Constants, so the thread function below can use Draws without capturing it. Together the
    // threads make 4 * 500 = 2000 draws.
    constexpr int Threads = 4;
    constexpr int Draws = 500;
    std::vector<std::thread> threads;
    for (int i = 0; i < Threads; ++i)
        threads.emplace_back([] {
            for (int d = 0; d < Draws; ++d)
                KNextClockSeed();
        });
    for (std::thread& t : threads)
        t.join();
    // The end value depends only on the number of steps, not on which thread took them. Replaying
    // 2000 steps on one thread must reach the same word; an update lost between two threads would
    // leave the sequence short.
    uint64_t expected = start;
    for (int i = 0; i < Threads * Draws; ++i)
        expected = expected * 214013u + 2531011u;
    EXPECT_EQ(KGetClockSeedPair().a, expected);
}

TEST(KStartup, GlobalListsAreThere)
{
    // The list is shared by the whole program. The new entry lands at index count, and removing
    // that index leaves the list as it was for the other tests.
    KStringList& sources = KGetGlobalStringList(KDocumentationSourceList);
    const int32_t count = sources.Count();
    sources.Add("GENDOC_EQ.txt");
    EXPECT_EQ(KGetGlobalStringList(KDocumentationSourceList).Count(), count + 1);
    sources.RemoveAt(count);
    EXPECT_NE(&KGetGlobalStringList(1), &sources);
    // Valid indices run from 0 to KGlobalStringListCount - 1, so the count itself is already out
    // of range.
    EXPECT_THROW(KGetGlobalStringList(KGlobalStringListCount), KException);
    EXPECT_THROW(KGetGlobalStringList(-1), KException);
    // Repeated calls must give the same object, not a new one each time.
    EXPECT_EQ(&KGetGlobalObjectList(), &KGetGlobalObjectList());
    EXPECT_EQ(&KGetMultiParameterLock(), &KGetMultiParameterLock());
}

TEST(KStartup, ProcessorFeaturesComeFromTheProcessor)
{
    const KOS::CpuFeatures f = KOS::DetectCpuFeatures();
    const KProcessorFeatures& g = KGetProcessorFeatures();
    EXPECT_EQ(g.sse, f.sse);
    EXPECT_EQ(g.sse2, f.sse2);
    EXPECT_EQ(g.sse3, f.sse3);
    EXPECT_EQ(g.ssse3, f.ssse3);
    EXPECT_EQ(g.sse41, f.sse41);
    EXPECT_EQ(g.sse42, f.sse42);
#if defined(__x86_64__)
    // SSE2 belongs to the x86-64 baseline, so a false here would mean that detection itself
    // failed.
    EXPECT_TRUE(g.sse2);
#endif
}

TEST_F(KModuleTest, TwoEnsureCallsCreateAndInitialiseOneModule)
{
    // Asking for the module does not create it; that takes KEnsureModule or a first instance.
    EXPECT_EQ(KGetModule(), nullptr);
    KEnsureModule();
    KModule* first = KGetModule();
    ASSERT_NE(first, nullptr);
    KEnsureModule();
    EXPECT_EQ(KGetModule(), first);
    EXPECT_EQ(gCreated, 1);
    EXPECT_EQ(gInitialized, 1);
    EXPECT_EQ(first->GetInstance(), KGetLibraryInstance());
    EXPECT_EQ(first->GetDocumentationFolderName().ToUTF8(), "Doc");
}

// Releasing is harmless with nothing to release, which SetUp and TearDown rely on when they call
// it unconditionally.
TEST_F(KModuleTest, ReleaseWithoutAModuleDoesNothing)
{
    KReleaseModuleInstance();
    KReleaseModuleInstance();
    EXPECT_EQ(KGetModule(), nullptr);
    EXPECT_EQ(gDestroyed, 0);
}

TEST_F(KModuleTest, ModuleIsNamedAfterThisProgram)
{
    KEnsureModule();
    KModule* module = KGetModule();
    ASSERT_NE(module, nullptr);
    // The module reports its path with links resolved, so the expected path has to be resolved too
    // before the two can match.
    const std::string own = KOS::RealPath(KORVANTA_BINARY_DIR "/test_module");
    EXPECT_EQ(module->GetName().ToUTF8(), own);
    EXPECT_EQ(module->GetDataFolderName().ToUTF8(), "test_module");
}

TEST_F(KModuleTest, ANamedModuleKeepsItsNameAndTakesTheFileTitle)
{
    // A local module, made without the factory. The name has to be set before Initialize, which
    // then keeps it and derives the data folder from the file title: "/x/Plugins/Eq.so" gives
    // "Eq".
    CountingModule module;
    module.SetName("/x/Plugins/Eq.so");
    module.Initialize();
    EXPECT_EQ(module.GetName().ToUTF8(), "/x/Plugins/Eq.so");
    EXPECT_EQ(module.GetDataFolderName().ToUTF8(), "Eq");
}

TEST_F(KModuleTest, ModuleIsMadeAgainAfterRelease)
{
    KEnsureModule();
    ASSERT_NE(KGetModule(), nullptr);
    KReleaseModuleInstance();
    EXPECT_EQ(KGetModule(), nullptr);
    // The release destroys the module at once, and the next KEnsureModule builds a second one
    // through the same factory, which brings gCreated to 2.
    EXPECT_EQ(gDestroyed, 1);
    KEnsureModule();
    EXPECT_NE(KGetModule(), nullptr);
    EXPECT_EQ(gCreated, 2);
}

TEST_F(KModuleTest, EmbeddedPacksAreFoundByName)
{
    KEnsureModule();
    KModule* module = KGetModule();
    ASSERT_NE(module, nullptr);
    KResourcePack& resources = module->GetResources();
    EXPECT_NE(resources.FindResource("kstyle"), nullptr);
    // Resource names are matched without regard to case: this spelling and the "kpresets" further
    // down both find the presets.
    EXPECT_NE(resources.FindResource("KPresets"), nullptr);

    KResourcePack style;
    ASSERT_TRUE(module->LoadBuiltInPack("kstyle", style));
    // The style's definition is the root of its table; the images are its resources.
    EXPECT_TRUE(style.GetTable().HasAttribute("iconcolor"));
    EXPECT_NE(style.FindResource("iconleft"), nullptr);

    // The built-in presets are one XML document, not a pack.
    KResource* presets = resources.FindResource("kpresets");
    ASSERT_NE(presets, nullptr);
    const KByteBufferRef presetText = presets->ReadAll();
    // Guards the next line, which reads five bytes straight from the buffer.
    ASSERT_GT(presetText.Size(), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(presetText.Data()), 5), "<?xml");

    KResourcePack none;
    EXPECT_FALSE(module->LoadBuiltInPack("nosuchpack", none));
}

TEST_F(KModuleTest, EmbeddedPacksHoldEveryResourceFileUnchanged)
{
    KEnsureModule();
    KModule* module = KGetModule();
    ASSERT_NE(module, nullptr);
    const std::string fixtures = KORVANTA_FIXTURES;
    // Cuts the fixture path back to the source root: "/src/tests/fixtures" becomes
    // "/src/resources/".
    const std::string resourceRoot = fixtures.substr(0, fixtures.rfind("/tests/fixtures")) + "/resources/";
    const KByteBufferRef presets = module->GetResources().GetResource("kpresets")->ReadAll();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(presets.Data()), static_cast<size_t>(presets.Size())),
              KTestFiles::ReadText(resourceRoot + "kpresets.xml"));
    for (const std::string name : {"kstyle"})
    {
        SCOPED_TRACE(name);
        // The style's folder is written at build time.
        const std::string root = std::string(KORVANTA_BINARY_DIR) + "/generated/" + name;
        std::vector<std::string> files;
        CollectFiles(root, "", files);
        // Without this check a failed listing would go on with an incomplete set of files and
        // report misleading differences.
        if (HasFatalFailure())
            return;
        KResourcePack pack;
        ASSERT_TRUE(module->LoadBuiltInPack(KString::FromUTF8(name), pack));
        // Equal counts rule out extra resources in the pack, while the loop below finds those that
        // are missing or changed.
        EXPECT_EQ(pack.GetResourceCount(), static_cast<int32_t>(files.size()));
        for (const std::string& file : files)
        {
            // The id is the path without its extension, and a dot counts only in the last
            // component: "img/left.png" gives "img/left", but "a.b/left" stays whole. Without a
            // slash, rfind gives npos and adding 1 wraps to 0, so "left.png" still loses its
            // extension.
            const std::string id = file.substr(
                0, file.rfind('.') == std::string::npos || file.rfind('.') < file.rfind('/') + 1 ? file.size()
                                                                                                 : file.rfind('.'));
            KResource* r = pack.FindResource(KString::FromUTF8(id));
            ASSERT_NE(r, nullptr) << file;
            // The id drops the extension, so the full relative path is kept in this attribute.
            EXPECT_EQ(r->GetElement()->GetAttributeOrDefault("filename", "").ToUTF8(), file);
            const KByteBufferRef content = r->ReadAll();
            const std::string bytes = KTestFiles::ReadText(root + "/" + file);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(content.Data()), static_cast<size_t>(content.Size())),
                      bytes)
                << file;
        }
    }
}

// Each road has its own count, and the module lives until both are zero. The counts go from 2 and
// 1 to 0 and 1, where the module stays, and then to 0 and 0, where it is destroyed.
TEST_F(KModuleTest, InstancesOfBothRoadsKeepTheModule)
{
    KAddModuleInstance(KModuleRoadVST2);
    KModule* module = KGetModule();
    ASSERT_NE(module, nullptr);
    KAddModuleInstance(KModuleRoadVST3);
    KAddModuleInstance(KModuleRoadVST2);
    EXPECT_EQ(KGetModule(), module);
    EXPECT_EQ(KGetModuleInstanceCount(KModuleRoadVST2), 2);
    EXPECT_EQ(KGetModuleInstanceCount(KModuleRoadVST3), 1);

    KRemoveModuleInstance(KModuleRoadVST2);
    KRemoveModuleInstance(KModuleRoadVST2);
    EXPECT_EQ(KGetModule(), module);  // the VST3 instance still needs it
    KRemoveModuleInstance(KModuleRoadVST3);
    EXPECT_EQ(KGetModule(), nullptr);
    EXPECT_EQ(gCreated, 1);
    EXPECT_EQ(gDestroyed, 1);

    // KModuleRoadCount is one past the last road. Adding and removing both reject an invalid road
    // with an exception.
    EXPECT_THROW(KAddModuleInstance(KModuleRoadCount), KException);
    EXPECT_THROW(KRemoveModuleInstance(-1), KException);
}

TEST_F(KModuleTest, InstancesMadeOnManyThreadsShareOneModule)
{
    constexpr int Threads = 8;
    constexpr int Rounds = 50;
    // Workers only count what went wrong; the check happens on the main thread after all of them
    // have been joined.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < Threads; ++i)
        threads.emplace_back([i, &mismatches] {
            // Even and odd threads take different roads, four on each, so additions and removals
            // on both counts interleave.
            const int32_t road = i % 2;
            for (int r = 0; r < Rounds; ++r)
            {
                KAddModuleInstance(road);
                {
                    // While this instance lives, the module stays.
                    KScopedLock lock(KGetModuleLock());
                    if (KGetModule() == nullptr)
                        ++mismatches;
                }
                KRemoveModuleInstance(road);
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(KGetModule(), nullptr);
    EXPECT_EQ(KGetModuleInstanceCount(KModuleRoadVST2), 0);
    EXPECT_EQ(KGetModuleInstanceCount(KModuleRoadVST3), 0);
    // The number of modules depends on timing, since one goes whenever both counts happen to reach
    // zero and the next instance makes another. Only the balance is fixed: each one made was
    // initialised once and destroyed.
    EXPECT_EQ(gCreated.load(), gDestroyed.load());
    EXPECT_EQ(gCreated.load(), gInitialized.load());
}

TEST_F(KModuleTest, FrameworkHostInitialisationNamesTheModule)
{
    KLock hostLock;
    KLibraryInitRecord record;
    // Hands the program its own allocator table back, so taking the record does not change how
    // memory is managed during the test.
    record.memoryFunctions = KGetMemoryFunctions();
    record.globalLock = &hostLock;
    record.name = "/x/Host/Eq.so";
    KModule* module = KLibraryDLLInitializeCore(&record);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module, KGetModule());
    EXPECT_EQ(module->GetName().ToUTF8(), "/x/Host/Eq.so");
    EXPECT_EQ(module->GetDataFolderName().ToUTF8(), "Eq");
    EXPECT_EQ(KGetGlobalLock(), &hostLock);

    // A second call only takes the table and the lock again and answers the same module.
    KLock otherLock;
    record.globalLock = &otherLock;
    record.name = "/other/Name.so";
    // The module exists already, so the new name in the record is ignored while the new lock is
    // taken over.
    EXPECT_EQ(KLibraryDLLInitializeCore(&record), module);
    EXPECT_EQ(KGetGlobalLock(), &otherLock);
    EXPECT_EQ(module->GetName().ToUTF8(), "/x/Host/Eq.so");
    EXPECT_EQ(gCreated, 1);

    // Both locks are locals of this test. The global pointer has to let go of otherLock before it
    // goes out of scope, or later users would lock a dead object.
    KSetGlobalLock(nullptr);
    EXPECT_EQ(KLibraryDLLInitializeCore(nullptr), nullptr);
}

TEST_F(KModuleTest, FrameworkHostRecordWithoutAllocatorChangesNothing)
{
    const KMemoryFunctions before = KGetMemoryFunctions();
    KLock hostLock;
    KLibraryInitRecord record;
    record.memoryFunctions = before;
    // One missing function makes the whole record unacceptable. The call must refuse it before
    // taking over anything, so the allocator, the global lock and the absent module all stay as
    // they were.
    record.memoryFunctions.Free = nullptr;
    record.globalLock = &hostLock;
    EXPECT_EQ(KLibraryDLLInitializeCore(&record), nullptr);
    EXPECT_EQ(KGetModule(), nullptr);
    EXPECT_EQ(KGetMemoryFunctions().Free, before.Free);
    EXPECT_NE(KGetGlobalLock(), &hostLock);
}

TEST_F(KModuleTest, FailingModuleCreationLeavesNoModule)
{
    // The lambda needs its return type spelled out because its body returns no value. Neither
    // KEnsureModule nor the host entry point lets the exception out: the first leaves no module,
    // the second answers null.
    KSetModuleFactory([]() -> KModule* { KRaise("no module today"); });
    KEnsureModule();
    EXPECT_EQ(KGetModule(), nullptr);
    KLibraryInitRecord record;
    record.memoryFunctions = KGetMemoryFunctions();
    EXPECT_EQ(KLibraryDLLInitializeCore(&record), nullptr);
    KSetGlobalLock(nullptr);
}

TEST(KModuleResources, BuiltInPacksAreThereAndNothingIsReported)
{
    // Capturing starts before the module is built, so output from its constructor or from
    // Initialize would be caught as well.
    testing::internal::CaptureStderr();
    KModule module;
    module.Initialize();
    EXPECT_TRUE(module.HasRequiredResources());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(KModuleResources, MissingPacksAreReportedOnStandardError)
{
    KModule module;
    module.Initialize();
    // Emptying the packs after Initialize stands for an installation without its resources; the
    // check looks at the current contents, not at a result stored earlier.
    module.GetResources().Clear();
    EXPECT_FALSE(module.HasRequiredResources());
    // Capturing begins only now, so the text compared below is the output of the report call
    // alone, up to its final newline.
    testing::internal::CaptureStderr();
    KReportMissingResources();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Could not load required resources. The software hasn't been installed correctly. Please reinstall "
              "the software and contact our support if it won't help.\n");
}
