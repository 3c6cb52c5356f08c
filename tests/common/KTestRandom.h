// Seeded test signals: the same values on every run and every machine (std::mt19937 is specified
// to the bit), so a failure can be replayed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace KTestRandom
{

// n values spread evenly over [low, high).
inline std::vector<float> Random(size_t n, uint32_t seed, float low = -1.0f, float high = 1.0f)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(low, high);
    std::vector<float> v(n);
    for (float& x : v)
        x = dist(rng);
    return v;
}

// White noise of the given peak amplitude.
inline std::vector<float> Noise(size_t n, uint32_t seed, float amplitude)
{
    return Random(n, seed, -amplitude, amplitude);
}

}  // namespace KTestRandom
