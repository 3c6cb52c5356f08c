/*
 * Replaces the global operator new and delete: the four forms of new defined here count each call
 * and then take memory from malloc, and the delete forms give it back with free.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{

std::atomic<int64_t> allocations{0};

void* Allocate(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc may return null for zero bytes, which the check below would take for exhausted
    // memory.
    if (size == 0)
        size = 1;
    void* p = std::malloc(size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

}  // namespace

int64_t KTestAllocations::Count()
{
    return allocations.load(std::memory_order_relaxed);
}

void* operator new(std::size_t size)
{
    return Allocate(size);
}

void* operator new[](std::size_t size)
{
    return Allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return Allocate(size);
    }
    catch (...)
    {
        // A nothrow new reports failure by null; an exception leaving this noexcept function would
        // end the program.
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return Allocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
