// The one place where the library's static objects are built at load. Each
// object is a function-local static made by one step of the sequence below, so
// its destructor is registered when it is built and the objects go in exactly
// the reverse order at unload. The load hook at the end of this file runs the
// sequence before the static initialisers of every other file (they all have
// the default priority), and its own destructor, registered after every step,
// runs the detach step first at unload.
#include "io/KStartup.h"

#include <atomic>
#include <cmath>
#include <mutex>

#include "core/KControlInvalidator.h"
#include "core/KDateTime.h"
#include "core/KEventProcessor.h"
#include "io/KModule.h"
#include "io/KNetWorker.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSTime.h"

// The embedded resource block, generated at build time into an object that
// only the plug-in and the test programs link; without it both are absent.
extern "C" const unsigned char KEmbeddedResourceData[] __attribute__((weak, visibility("hidden")));
extern "C" const int32_t KEmbeddedResourceSize __attribute__((weak, visibility("hidden")));
// The palette and the bitmap arrays belong to the graphics layer above; a library that links it
// builds them at their step here, one without it has none.
void KBuildStaticGraphics() __attribute__((weak, visibility("hidden")));

namespace
{
constexpr int MaxLogEntries = 32;
const char* gLog[MaxLogEntries] = {};
std::atomic<int32_t> gLogCount{0};
std::atomic<bool> gStarted{false};
std::atomic<KStartupTraceSink> gTraceSink{nullptr};

double gLog10Of20 = 0.0;
double gLog10Of20000 = 0.0;
double gReferenceFrequency = 0.0;
const uint8_t* gEmbeddedData = nullptr;
int32_t gEmbeddedSize = 0;
std::atomic<uint64_t> gClockSeedA{0};
std::atomic<uint64_t> gClockSeedB{0};

void Record(const char* step)
{
    const int32_t index = gLogCount.load(std::memory_order_relaxed);
    if (index < MaxLogEntries)
    {
        gLog[index] = step;
        gLogCount.store(index + 1, std::memory_order_release);
    }
}

void Trace(const char* text)
{
    if (KStartupTraceSink sink = gTraceSink.load(std::memory_order_acquire))
        sink(text);
}

// A static object of the sequence that reports its release.
template <class T>
struct Built
{
    explicit Built(const char* releaseText) : releaseText(releaseText) {}
    ~Built() { Trace(releaseText); }
    Built(const Built&) = delete;
    Built& operator=(const Built&) = delete;

    const char* releaseText;
    T object;
};

// Stands right behind an object of another file that the sequence builds, so
// its report comes just before that object goes.
struct ReleaseMark
{
    explicit ReleaseMark(const char* text) : text(text) {}
    ~ReleaseMark() { Trace(text); }
    const char* text;
};

struct StringLists
{
    KStringList lists[KGlobalStringListCount];
};

// ---------------------------------------------------------------- the steps

KLock& MultiParameterLock()
{
    static Built<KLock> lock("release multiparameter lock");
    return lock.object;
}

void FrequencyMapping()
{
    gLog10Of20 = std::log10(20.0);
    gLog10Of20000 = std::log10(20000.0);
}

void KRegisterResourcePack()
{
    // A missing weak definition has address zero.
    const unsigned char* data = KEmbeddedResourceData;
    if (data != nullptr && &KEmbeddedResourceSize != nullptr && KEmbeddedResourceSize > 0)
    {
        gEmbeddedData = data;
        gEmbeddedSize = KEmbeddedResourceSize;
    }
}

void DefaultGlobalLock()
{
    // Built here; its owner keeps it until the process ends.
    (void)KGetGlobalLock();
}

void EventProcessor()
{
    (void)KGetEventProcessor();
    static ReleaseMark mark("release event processor");
}

void ReferenceFrequency() { gReferenceFrequency = std::pow(2.0, 0.25) * 440.0; }

// Sockets need no start-up; the thread that network requests run on is made here (it starts
// with its first request).
KNetWorker& NetWorker()
{
    static Built<KNetWorker> worker("release network worker");
    return worker.object;
}

void RandomState() { KSharedRandom::SetState(KOS::MillisecondClock()); }

void ClockSeedPair()
{
    const KClockSeedPair pair = KComputeClockSeedPair(KDateTime::Now().ToMicroseconds());
    gClockSeedB.store(pair.b, std::memory_order_relaxed);
    gClockSeedA.store(pair.a, std::memory_order_relaxed);
}

KStringList& GlobalStringList(int32_t index)
{
    static Built<StringLists> lists("release string lists");
    return lists.object.lists[index];
}

KObjectList& GlobalObjectList()
{
    static Built<KObjectList> list("release object list");
    return list.object;
}

// Built here and not started; the window system starts it.
void ControlInvalidator()
{
    (void)KControlInvalidatorThread::Global();
    static ReleaseMark mark("release control invalidator");
}

void RunSteps()
{
    Record("multiparameter lock");
    MultiParameterLock();
    Record("frequency mapping constants");
    FrequencyMapping();
    // The palette is constant data of the graphics layer.
    Record("palette");
    Record("bitmap array");
    if (&KBuildStaticGraphics != nullptr)
        KBuildStaticGraphics();
    Record("resource pack registration");
    KRegisterResourcePack();
    Record("default global lock");
    DefaultGlobalLock();
    Record("event processor");
    EventProcessor();
    // The codecs and their name index are constant data, built before any code runs.
    Record("codecs");
    Record("reference frequency");
    ReferenceFrequency();
    Record("sockets");
    NetWorker();
    Record("random state");
    RandomState();
    Record("clock seed pair");
    ClockSeedPair();
    Record("string lists");
    GlobalStringList(0);
    Record("object list");
    GlobalObjectList();
    // The element creator registry belongs to the window system.
    Record("element creators");
    Record("control invalidator");
    ControlInvalidator();
    Record("process attach");
    KLibraryAttach();
}

void EnsureStarted()
{
    if (!gStarted.load(std::memory_order_acquire))
        KRunStartup();
}
}  // namespace

void KRunStartup()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RunSteps();
        gStarted.store(true, std::memory_order_release);
    });
}

int32_t KGetStartupLogCount() { return gLogCount.load(std::memory_order_acquire); }

const char* KGetStartupLogEntry(int32_t index)
{
    return index >= 0 && index < KGetStartupLogCount() ? gLog[index] : nullptr;
}

void KSetStartupTraceSink(KStartupTraceSink sink) { gTraceSink.store(sink, std::memory_order_release); }

void KTraceStartupRelease(const char* text) { Trace(text); }

double KGetReferenceFrequency()
{
    EnsureStarted();
    return gReferenceFrequency;
}

double KGetLog10Of20()
{
    EnsureStarted();
    return gLog10Of20;
}

double KGetLog10Of20000()
{
    EnsureStarted();
    return gLog10Of20000;
}

KClockSeedPair KComputeClockSeedPair(int64_t microseconds)
{
    const uint64_t t = static_cast<uint64_t>(microseconds);
    const uint64_t b = t * 0xABCDEF12ull;
    const uint64_t a = (t + 1) * b;
    return {a, b};
}

KClockSeedPair KGetClockSeedPair()
{
    EnsureStarted();
    return {gClockSeedA.load(std::memory_order_relaxed), gClockSeedB.load(std::memory_order_relaxed)};
}

uint64_t KNextClockSeed()
{
    EnsureStarted();
    uint64_t x = gClockSeedA.load(std::memory_order_relaxed);
    uint64_t next;
    do
        next = x * 214013u + 2531011u;
    while (!gClockSeedA.compare_exchange_weak(x, next, std::memory_order_relaxed));
    return next;
}

KLock& KGetMultiParameterLock()
{
    EnsureStarted();
    return MultiParameterLock();
}

KObjectList& KGetGlobalObjectList()
{
    EnsureStarted();
    return GlobalObjectList();
}

KNetWorker& KGetNetWorker()
{
    EnsureStarted();
    return NetWorker();
}

KStringList& KGetGlobalStringList(int32_t index)
{
    EnsureStarted();
    if (index < 0 || index >= KGlobalStringListCount)
        KRaiseIndexOutOfRange();
    return GlobalStringList(index);
}

const uint8_t* KGetEmbeddedResourceData()
{
    EnsureStarted();
    return gEmbeddedData;
}

int32_t KGetEmbeddedResourceSize()
{
    EnsureStarted();
    return gEmbeddedSize;
}

// ---------------------------------------------------------------- load and unload

namespace
{
struct LoadHook
{
    LoadHook() { KRunStartup(); }
    ~LoadHook()
    {
        Trace("detach");
        // First of all: a request still running may use anything released below.
        NetWorker().Stop();
        KLibraryDetach();
    }
};

// Priority 101 is the first that programs may use: before every initialiser of default priority.
__attribute__((init_priority(101))) LoadHook gLoadHook;
}  // namespace
