#include "common/KAllocationCounter.h"

#include <atomic>
#include <cstddef>

namespace
{

std::atomic<int64_t> allocations{0};
std::atomic<int64_t> bytes{0};
// Per thread as well, so that a test can tell one thread's allocations from its neighbours'.
// Constant-initialised in the program itself: reaching it never allocates.
thread_local int64_t threadAllocations = 0;

void Counted(size_t size)
{
    ++threadAllocations;
    allocations.fetch_add(1, std::memory_order_relaxed);
    bytes.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

// The sanitizer owns malloc; it calls a hook for every allocation.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));

namespace
{

void MallocHook(const volatile void*, size_t size) { Counted(size); }

void FreeHook(const volatile void*) {}

const bool installed = __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook) != 0;

}  // namespace

bool KTestAllocations::Available() { return installed; }

#else

// The C library's own allocator under its internal names: the program's malloc
// family counts and forwards to it.
extern "C"
{
    void* __libc_malloc(size_t);
    void* __libc_calloc(size_t, size_t);
    void* __libc_realloc(void*, size_t);
    void* __libc_memalign(size_t, size_t);
    void __libc_free(void*);

    void* malloc(size_t size)
    {
        Counted(size);
        return __libc_malloc(size);
    }

    void* calloc(size_t n, size_t size)
    {
        Counted(n * size);
        return __libc_calloc(n, size);
    }

    void* realloc(void* p, size_t size)
    {
        Counted(size);
        return __libc_realloc(p, size);
    }

    void free(void* p) { __libc_free(p); }

    void* memalign(size_t alignment, size_t size)
    {
        Counted(size);
        return __libc_memalign(alignment, size);
    }

    void* aligned_alloc(size_t alignment, size_t size)
    {
        Counted(size);
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** out, size_t alignment, size_t size)
    {
        Counted(size);
        void* p = __libc_memalign(alignment, size);
        if (p == nullptr)
            return 12;  // ENOMEM
        *out = p;
        return 0;
    }
}

bool KTestAllocations::Available() { return true; }

#endif

int64_t KTestAllocations::Count() { return allocations.load(std::memory_order_relaxed); }

int64_t KTestAllocations::Bytes() { return bytes.load(std::memory_order_relaxed); }

int64_t KTestAllocations::ThreadCount() { return threadAllocations; }
