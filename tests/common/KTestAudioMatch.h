#pragma once
// Comparing decoded audio with a reference decoding of the same file (lossy codecs: the two may be
// shifted by the decoders' delays and differ in their last bits).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace KTestAudioMatch
{

// The lag of b against a (b[i + lag] ~ a[i]) within +-range, by the best correlation over the
// first part of channel 0.
inline int BestLag(const std::vector<int16_t>& a, const std::vector<int16_t>& b, int channels, int range)
{
    int best = 0;
    double bestScore = -1e300;
    const long frames = static_cast<long>(std::min(a.size(), b.size()) / channels);
    const long window = std::min<long>(frames - 2 * range, 8192);
    for (int lag = -range; lag <= range; ++lag)
    {
        // Normalised, so a louder stretch of b does not win over the matching one.
        double ab = 0, bb = 0;
        for (long i = range; i < range + window; ++i)
        {
            const double y = b[static_cast<size_t>((i + lag) * channels)];
            ab += static_cast<double>(a[static_cast<size_t>(i * channels)]) * y;
            bb += y * y;
        }
        const double s = bb > 0 ? ab / std::sqrt(bb) : -1e300;
        if (s > bestScore)
        {
            bestScore = s;
            best = lag;
        }
    }
    return best;
}

struct Match
{
    double correlation = 0;
    double relativeRms = 1;
};

inline Match Compare(const std::vector<int16_t>& a, const std::vector<int16_t>& b, int channels, int lag)
{
    double ab = 0, aa = 0, bb = 0, dd = 0;
    const long fa = static_cast<long>(a.size() / channels), fb = static_cast<long>(b.size() / channels);
    for (long i = std::max(0L, -static_cast<long>(lag)); i < fa && i + lag < fb; ++i)
        for (int c = 0; c < channels; ++c)
        {
            const double x = a[static_cast<size_t>(i * channels + c)];
            const double y = b[static_cast<size_t>((i + lag) * channels + c)];
            ab += x * y;
            aa += x * x;
            bb += y * y;
            dd += (x - y) * (x - y);
        }
    Match m;
    if (aa > 0 && bb > 0)
    {
        m.correlation = ab / std::sqrt(aa * bb);
        m.relativeRms = std::sqrt(dd / aa);
    }
    return m;
}

}  // namespace KTestAudioMatch
