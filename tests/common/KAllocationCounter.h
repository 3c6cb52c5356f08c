// Counts heap allocations of every kind in a test program (malloc, calloc,
// realloc, aligned allocations and so operator new), so tests can show that the
// audio path allocates nothing. KList and the FFT allocate through malloc, which a
// counting operator new alone would miss.
#pragma once

#include <cstdint>

namespace KTestAllocations
{

// False when the build cannot count (the tests then skip).
bool Available();
int64_t Count();
// The allocations the calling thread made: another thread's work does not count.
int64_t ThreadCount();
// The bytes those allocations asked for.
int64_t Bytes();

// The allocations made while the scope lived.
class Scope
{
public:
    Scope() : start(Count()), startBytes(Bytes()) {}
    int64_t Made() const { return Count() - start; }
    int64_t BytesMade() const { return Bytes() - startBytes; }

private:
    int64_t start;
    int64_t startBytes;
};

}  // namespace KTestAllocations
