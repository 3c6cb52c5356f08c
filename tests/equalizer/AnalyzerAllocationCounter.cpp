/*
 * Keeps one process-wide atomic total of heap requests, raised through Note() and read by Count(),
 * so callers compare two readings instead of resetting it. Under the address or thread sanitizer a
 * hook reports allocations; in other builds the malloc family is defined here, counts, and
 * forwards to glibc's internal entry points. Available() tells whether counting is in place.
 */
#include "AnalyzerAllocationCounter.h"

#include <atomic>
#include <cstddef>

namespace
{

std::atomic<int64_t> made{0};

inline void Note()
{
    // Relaxed order is enough: the addition is atomic and no other data is published through the
    // total.
    made.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                          void (*onFree)(const volatile void*));

namespace
{

void OnMalloc(const volatile void*, size_t)
{
    Note();
}

void OnFree(const volatile void*) {}

// Set during static initialisation, where a nonzero return means the hook was accepted. Requests
// made before that are not counted.
const bool hooked = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;

}  // namespace

bool KAnalyzerAllocations::Available()
{
    return hooked;
}

#else

// glibc's allocator under its own names; the program's malloc family counts and
// hands over to it.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t size)
{
    Note();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    Note();
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size)
{
    Note();
    return __libc_realloc(block, size);
}

void free(void* block)
{
    __libc_free(block);
}

void* memalign(size_t alignment, size_t size)
{
    Note();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    Note();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size)
{
    Note();
    void* block = __libc_memalign(alignment, size);
    // Failure is reported through the return value, and *result stays untouched.
    if (block == nullptr)
        return 12;  // ENOMEM
    *result = block;
    return 0;
}
}

bool KAnalyzerAllocations::Available()
{
    return true;
}

#endif

int64_t KAnalyzerAllocations::Count()
{
    return made.load(std::memory_order_relaxed);
}
