// A library built from the framework, loaded and unloaded as a host does it.
// The address sanitizer build runs the leak checker over the whole program,
// so the repeated load / use / unload below must leave nothing behind.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/KTestFiles.h"
#include "common/KTestHTTPServer.h"
#include "common/KTestHome.h"
#include "core/KException.h"
#include "io/KLibraryHandle.h"
#include "io/KModule.h"
#include "io/KStartup.h"
#include "platform/os/KOSFiles.h"
#include "platform/os/KOSLibrary.h"

extern const std::vector<std::string> kExpectedStartupOrder;

namespace
{
const std::string kLibrary = KORVANTA_MODULE_TEST_LIBRARY;

std::mutex gTraceLock;
std::vector<std::string> gTrace;

void RecordTrace(const char* text)
{
    std::lock_guard<std::mutex> guard(gTraceLock);
    gTrace.push_back(text);
}

// The probes the library exports.
struct Probes
{
    int32_t (*startupLog)(char*, int32_t) = nullptr;
    void (*setTraceSink)(KStartupTraceSink) = nullptr;
    int32_t (*addInstance)(int32_t) = nullptr;
    int32_t (*removeInstance)(int32_t) = nullptr;
    int32_t (*hasModule)() = nullptr;
    const void* (*moduleAddress)() = nullptr;
    int32_t (*moduleName)(char*, int32_t) = nullptr;
    int32_t (*dataFolderName)(char*, int32_t) = nullptr;
    int32_t (*builtInPackCount)(const char*) = nullptr;
    double (*referenceFrequency)() = nullptr;
    int32_t (*isDetaching)() = nullptr;
    uint32_t (*paletteColor)(int32_t) = nullptr;
};

template <class F>
void Find(void* library, const char* name, F& target)
{
    target = reinterpret_cast<F>(KOS::FindSymbol(library, name));
    ASSERT_NE(target, nullptr) << name;
}

void FindProbes(void* library, Probes& p)
{
    Find(library, "KTestLibStartupLog", p.startupLog);
    Find(library, "KTestLibSetTraceSink", p.setTraceSink);
    Find(library, "KTestLibAddInstance", p.addInstance);
    Find(library, "KTestLibRemoveInstance", p.removeInstance);
    Find(library, "KTestLibHasModule", p.hasModule);
    Find(library, "KTestLibModuleAddress", p.moduleAddress);
    Find(library, "KTestLibModuleName", p.moduleName);
    Find(library, "KTestLibDataFolderName", p.dataFolderName);
    Find(library, "KTestLibBuiltInPackCount", p.builtInPackCount);
    Find(library, "KTestLibReferenceFrequency", p.referenceFrequency);
    Find(library, "KTestLibPaletteColor", p.paletteColor);
    Find(library, "KTestLibIsDetaching", p.isDetaching);
}

std::string Text(int32_t (*probe)(char*, int32_t))
{
    char buffer[4096];
    const int32_t n = probe(buffer, sizeof buffer);
    return n < 0 ? std::string("(none)") : std::string(buffer);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

class KModuleLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::lock_guard<std::mutex> guard(gTraceLock);
        gTrace.clear();
    }
    void TearDown() override {}

    std::vector<std::string> TakeTrace()
    {
        std::lock_guard<std::mutex> guard(gTraceLock);
        std::vector<std::string> trace;
        trace.swap(gTrace);
        return trace;
    }

    KTestHome::PrivateHome folder_;
};

// What the library reports as it unloads: the detach step (which releases the
// module), then its static objects in the reverse order of their building.
const std::vector<std::string> kExpectedUnload = {
    "detach",
    "release control invalidator",
    "release object list",
    "release string lists",
    "release network worker",
    "release event processor",
    "release bitmap array",
    "release point graph bitmaps",
    "release multiparameter lock",
};
}  // namespace

TEST_F(KModuleLibraryTest, LoadUseAndUnloadThreeTimes)
{
    const std::string expectedName = KOS::RealPath(kLibrary);
    ASSERT_FALSE(expectedName.empty()) << kLibrary;
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        void* library = KOS::LoadLibrary(kLibrary);
        ASSERT_NE(library, nullptr) << KOS::LastLibraryError();
        Probes p;
        FindProbes(library, p);
        if (HasFatalFailure())
            return;

        // A fresh copy of the static objects every time, built in order.
        EXPECT_EQ(Lines(Text(p.startupLog)), kExpectedStartupOrder);
        EXPECT_EQ(p.referenceFrequency(), 523.2511306011972);
        // The graph palette: red at value 120, then an orange hue at value 60; the tenth repeats the second.
        EXPECT_EQ(p.paletteColor(0), 0xFF784949u);
        EXPECT_EQ(p.paletteColor(1), 0xFF3C3624u);
        EXPECT_EQ(p.paletteColor(9), 0xFF3C3624u);
        EXPECT_EQ(p.isDetaching(), 0);

        // The module comes with the first instance, not with the load.
        EXPECT_EQ(p.hasModule(), 0);
        EXPECT_EQ(Text(p.moduleName), "(none)");
        ASSERT_EQ(p.addInstance(KModuleRoadVST2), 0);
        ASSERT_EQ(p.hasModule(), 1);
        const void* module = p.moduleAddress();
        EXPECT_EQ(Text(p.moduleName), expectedName);
        EXPECT_EQ(Text(p.dataFolderName), "KModuleTestLib");
        EXPECT_GE(p.builtInPackCount("kstyle"), 1);
        EXPECT_EQ(p.builtInPackCount("KPRESETS"), -1);  // the presets are one XML document, not a pack
        EXPECT_EQ(p.builtInPackCount("nosuchpack"), -1);

        // A second instance (of the other road) shares it; it goes with the last one.
        ASSERT_EQ(p.addInstance(KModuleRoadVST3), 0);
        EXPECT_EQ(p.moduleAddress(), module);
        ASSERT_EQ(p.removeInstance(KModuleRoadVST2), 0);
        EXPECT_EQ(p.hasModule(), 1);
        ASSERT_EQ(p.removeInstance(KModuleRoadVST3), 0);
        EXPECT_EQ(p.hasModule(), 0);

        // The last round unloads with an instance still alive: the detach step releases the module.
        if (round == 2)
        {
            ASSERT_EQ(p.addInstance(KModuleRoadVST2), 0);
        }

        p.setTraceSink(&RecordTrace);
        ASSERT_TRUE(KOS::FreeLibrary(library)) << KOS::LastLibraryError();
        EXPECT_EQ(TakeTrace(), kExpectedUnload);
    }
}

TEST_F(KModuleLibraryTest, TwoCopiesKeepTheirOwnStaticObjectsAndModules)
{
    const std::string copy = folder_ / "Eq.so";
    {
        const std::string bytes = KTestFiles::ReadText(kLibrary);
        ASSERT_FALSE(bytes.empty());
        KTestFiles::WriteText(copy, bytes);
    }
    void* first = KOS::LoadLibrary(kLibrary);
    ASSERT_NE(first, nullptr) << KOS::LastLibraryError();
    void* second = KOS::LoadLibrary(copy);
    ASSERT_NE(second, nullptr) << KOS::LastLibraryError();
    Probes a;
    Probes b;
    FindProbes(first, a);
    FindProbes(second, b);
    if (!HasFatalFailure())
    {
        ASSERT_EQ(a.addInstance(KModuleRoadVST2), 0);
        EXPECT_EQ(b.hasModule(), 0);
        ASSERT_EQ(b.addInstance(KModuleRoadVST2), 0);
        EXPECT_NE(a.moduleAddress(), b.moduleAddress());
        EXPECT_EQ(Text(b.moduleName), KOS::RealPath(copy));
        EXPECT_EQ(Text(b.dataFolderName), "Eq");
        EXPECT_EQ(Text(a.dataFolderName), "KModuleTestLib");
        EXPECT_EQ(Lines(Text(b.startupLog)), kExpectedStartupOrder);
        // Our own program's module is a third one, untouched by both.
        EXPECT_EQ(KGetModule(), nullptr);
        ASSERT_EQ(b.removeInstance(KModuleRoadVST2), 0);
        EXPECT_EQ(b.hasModule(), 0);
        EXPECT_EQ(a.hasModule(), 1);
        ASSERT_EQ(a.removeInstance(KModuleRoadVST2), 0);
    }
    EXPECT_TRUE(KOS::FreeLibrary(second));
    EXPECT_TRUE(KOS::FreeLibrary(first));
}

TEST_F(KModuleLibraryTest, ModuleTalksToALoadedFrameworkLibrary)
{
    KEnsureModule();
    KModule* host = KGetModule();
    ASSERT_NE(host, nullptr);
    {
        KLibraryHandle handle;
        handle.Load(KString::FromUTF8(kLibrary));
        host->DLLLoaded(handle);
        KModule* remote = handle.GetServiceTable();
        ASSERT_NE(remote, nullptr);
        EXPECT_NE(remote, host);
        // The library's module bears the name the host gave it.
        EXPECT_EQ(remote->GetName().ToUTF8(), kLibrary);

        int32_t value = 41;
        EXPECT_EQ(handle.CallService("KTestEcho", &value), 42);
        EXPECT_EQ(handle.CallService("ktestecho", &value), 42);
        EXPECT_EQ(handle.CallService("KRegisterAllPlugins", const_cast<char*>("/tmp")), -1);
        EXPECT_EQ(handle.CallService("KNoSuchService", &value), -1);
        EXPECT_EQ(handle.GetFunction("KNoSuchExport"), nullptr);

        // Telling the module again hands over the same library module.
        host->DLLLoaded(handle);
        EXPECT_EQ(handle.GetServiceTable(), remote);
    }
    // The handle freed the library; the host's global lock is its own again.
    EXPECT_NE(KGetGlobalLock(), nullptr);
    KReleaseModuleInstance();
}

namespace
{
// Threads of this process now.
size_t ThreadCount()
{
    std::vector<KOS::DirEntry> entries;
    KOS::ListDirectory("/proc/self/task", entries);
    return entries.size();
}
}  // namespace

// A request that hangs on the library's network worker does not hold up the unload: the library
// stops its worker first thing, the request ends at its next wait slice, and no thread is left.
TEST_F(KModuleLibraryTest, UnloadingWhileARequestHangsLeavesNoThread)
{
    KTestNet::HTTPServer server(KTestNet::NeverAnswer());
    const size_t before = ThreadCount();
    void* library = KOS::LoadLibrary(kLibrary);
    ASSERT_NE(library, nullptr) << KOS::LastLibraryError();
    int32_t (*start)(const char*) = nullptr;
    int32_t (*running)() = nullptr;
    Find(library, "KTestLibStartSubmission", start);
    Find(library, "KTestLibNetWorkerRunning", running);
    EXPECT_EQ(running(), 0) << "no thread before the first request";
    ASSERT_EQ(start(server.URL("/submitnoteprog.php").c_str()), 0);
    ASSERT_TRUE(server.WaitForRequests(1)) << "the request reached the server";
    EXPECT_EQ(running(), 1);
    // The worker, and the server's thread for the connection.
    const size_t during = ThreadCount();
    EXPECT_GE(during, before + 2);

    ASSERT_TRUE(KOS::FreeLibrary(library)) << KOS::LastLibraryError();
    EXPECT_LE(ThreadCount(), during - 1) << "the worker was joined";
}
