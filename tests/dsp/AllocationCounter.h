// Counts the calls of the global operator new in this test program, so tests can show
// that the audio path allocates nothing through it.
#pragma once

#include <atomic>
#include <cstdint>

namespace KTestAllocations
{

int64_t Count();

// The operator-new calls made while the scope lived.
class Scope
{
public:
    Scope() : start(Count()) {}
    int64_t Made() const { return Count() - start; }

private:
    int64_t start;
};

}  // namespace KTestAllocations
