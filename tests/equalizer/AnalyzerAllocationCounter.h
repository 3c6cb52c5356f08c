// Counts every heap allocation made in this test program (the malloc family, which
// operator new, KList and the FFT all end in), so tests can show that the analyser's
// audio-side work allocates nothing. Under a sanitizer the count comes from its
// allocation hook.
#pragma once

#include <cstdint>

namespace KAnalyzerAllocations
{

// False when this build cannot count; tests then skip.
bool Available();
int64_t Count();

class Scope
{
public:
    Scope() : start(Count()) {}
    int64_t Made() const { return Count() - start; }

private:
    int64_t start;
};

}  // namespace KAnalyzerAllocations
