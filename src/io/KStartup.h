// The start-up values and static objects of the library. They are built in one
// fixed order from one place (KStartup.cpp) when the library loads, before any
// other file's static initialisers, and released in the reverse order when it
// unloads, after the module. Every accessor also works before that (it builds
// the whole sequence first), so nothing depends on the linker's file order.
#pragma once

#include <cstdint>

#include "core/KLock.h"
#include "core/KObjectList.h"
#include "core/KStringList.h"

// [any thread] Runs the load sequence unless it ran (the load-time hook calls it; so does every
// accessor).
void KRunStartup();

// The names of the load steps in the order they ran, for tests and diagnostics.
int32_t KGetStartupLogCount();
const char* KGetStartupLogEntry(int32_t index);

// Told every release step at unload ("release <name>") and the detach step;
// the sink must not raise and must stay valid until the library is gone. For tests.
using KStartupTraceSink = void (*)(const char* text);
void KSetStartupTraceSink(KStartupTraceSink sink);
// Reports one release step to the sink; for static objects of higher layers built by the sequence.
void KTraceStartupRelease(const char* text);

// ---------------------------------------------------------------- values computed at load

// 2^0.25 x 440 = 523.2511306011972 Hz, read by the pitch and note-name texts.
double KGetReferenceFrequency();
// log10(20) and log10(20000): the ends of the equalizer's frequency mapping.
double KGetLog10Of20();
double KGetLog10Of20000();

// The 64-bit clock seed pair: B = t x 0xABCDEF12 and A = (t + 1) x B
// (wrap-around), t = the local time at load in microseconds.
struct KClockSeedPair
{
    uint64_t a;
    uint64_t b;
};
KClockSeedPair KComputeClockSeedPair(int64_t microseconds);
KClockSeedPair KGetClockSeedPair();
// [any thread] Advances word A with x = x * 214013 + 2531011 (one atomic step) and
// returns the new value: the seed of a new signal generator.
uint64_t KNextClockSeed();

// ---------------------------------------------------------------- static objects

// [any thread] The multiparameter lock of the effect shell.
KLock& KGetMultiParameterLock();
// The global object list (owned polymorphic objects, deleted at unload).
KObjectList& KGetGlobalObjectList();
// [any thread] The thread network requests run on (stopped first when the library unloads).
class KNetWorker;
KNetWorker& KGetNetWorker();
// The five global string lists; index 0 is the documentation generator's source list.
enum KGlobalStringListIndex : int32_t
{
    KDocumentationSourceList = 0,
    KGlobalStringListCount = 5,
};
KStringList& KGetGlobalStringList(int32_t index);

// The embedded resource block (the packs built into the library): null and 0
// when the library was linked without one.
const uint8_t* KGetEmbeddedResourceData();
int32_t KGetEmbeddedResourceSize();
