#pragma once
// Shared by the integration tests that feed the built plug-in bad or unusual input: a private
// configuration folder, a test signal, rendering in given block sizes and state mutation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "common/KTestHome.h"
#include "testhost/KTestHostPlugin.h"
#include "testhost/KTestHostWave.h"

namespace KBadInput
{

inline const std::string kPlugin = KORVANTA_PLUGIN;

// Fuzz rounds of each interface's state test: 10,000 random and mutated states in all, fewer under
// the address sanitizer, whose checks make each load several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kFuzzRounds = 1000;
#else
constexpr int kFuzzRounds = 5000;
#endif

// Every test suite runs with configuration folders of its own, never the user's; a home for the
// whole program covers whatever runs outside such a suite.
using PrivateHome = KTestHome::Suite;
inline ::testing::Environment* const kProgramHome = ::testing::AddGlobalTestEnvironment(new KTestHome::Environment);

// Two channels of tones with a step and a burst, so that every part of a block matters.
inline std::vector<std::vector<float>> Signal(size_t frames, uint32_t seed = 3)
{
    std::vector<std::vector<float>> channels(2, std::vector<float>(frames));
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    for (size_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double>(i);
        channels[0][i] = 0.4f * static_cast<float>(std::sin(0.031 * t)) + noise(random);
        channels[1][i] = 0.3f * static_cast<float>(std::cos(0.0071 * t)) + (i % 5000 < 40 ? 0.5f : -0.05f);
    }
    return channels;
}

// Runs `input` through the host in the given block sizes (repeated until the input is used up).
// The host must have been prepared for the largest of them.
inline std::vector<std::vector<float>> Render(KTestHost::PluginHost& host, const std::vector<std::vector<float>>& input,
                                              const std::vector<int>& blocks)
{
    const size_t frames = input[0].size();
    const int ins = host.inputChannels();
    const int outs = host.outputChannels();
    std::vector<std::vector<float>> output(static_cast<size_t>(outs), std::vector<float>(frames, 0.0f));
    std::vector<float> silence(frames, 0.0f);
    std::vector<const float*> in(static_cast<size_t>(ins));
    std::vector<float*> out(static_cast<size_t>(outs));
    size_t at = 0;
    for (size_t k = 0; at < frames; ++k)
    {
        const size_t n = std::min(frames - at, static_cast<size_t>(blocks[k % blocks.size()]));
        for (int c = 0; c < ins; ++c)
            in[static_cast<size_t>(c)] =
                (static_cast<size_t>(c) < input.size() ? input[static_cast<size_t>(c)].data() : silence.data()) + at;
        for (int c = 0; c < outs; ++c)
            out[static_cast<size_t>(c)] = output[static_cast<size_t>(c)].data() + at;
        host.process(in.data(), out.data(), static_cast<int>(n));
        at += n;
    }
    return output;
}

inline bool AllFinite(const std::vector<std::vector<float>>& channels)
{
    for (const auto& c : channels)
        for (float v : c)
            if (!std::isfinite(v))
                return false;
    return true;
}

// The largest difference between two renderings of the same shape (infinity when the shapes differ).
inline double LargestDifference(const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b)
{
    if (a.size() != b.size())
        return INFINITY;
    double worst = 0.0;
    for (size_t c = 0; c < a.size(); ++c)
    {
        if (a[c].size() != b[c].size())
            return INFINITY;
        for (size_t i = 0; i < a[c].size(); ++i)
            worst = std::max(worst, std::fabs(static_cast<double>(a[c][i]) - b[c][i]));
    }
    return worst;
}

// Seeded block sizes from 1 to 8192, many small ones among them.
inline std::vector<int> RandomBlocks(uint32_t seed, size_t count)
{
    std::mt19937 random(seed);
    std::vector<int> blocks;
    for (size_t i = 0; i < count; ++i)
    {
        switch (random() % 4)
        {
        case 0: blocks.push_back(1 + static_cast<int>(random() % 16)); break;
        case 1: blocks.push_back(1 + static_cast<int>(random() % 700)); break;
        case 2: blocks.push_back(8192); break;
        default: blocks.push_back(1 + static_cast<int>(random() % 8192)); break;
        }
    }
    return blocks;
}

// One mutation of a good saved state: bit flips, a truncation, inserted or overwritten bytes, a
// duplicated stretch, or garbage of a random length (sometimes behind a zlib or XML opening).
inline std::vector<uint8_t> MutateBytes(const std::vector<uint8_t>& good, std::mt19937& random)
{
    std::vector<uint8_t> bytes = good;
    auto pick = [&](size_t n) { return n == 0 ? size_t{0} : static_cast<size_t>(random() % n); };
    auto garbage = [&](size_t n) {
        std::vector<uint8_t> g(n);
        for (auto& b : g)
            b = static_cast<uint8_t>(random());
        return g;
    };
    switch (random() % 8)
    {
    case 0:  // a few flipped bits
    case 1:
        for (int i = 0, n = 1 + static_cast<int>(random() % 8); i < n && !bytes.empty(); ++i)
            bytes[pick(bytes.size())] ^= static_cast<uint8_t>(1u << (random() % 8));
        break;
    case 2:  // truncated
        bytes.resize(pick(bytes.size()));
        break;
    case 3:  // inserted bytes
    {
        const auto extra = garbage(1 + pick(64));
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(pick(bytes.size() + 1)), extra.begin(), extra.end());
        break;
    }
    case 4:  // overwritten stretch
    {
        const size_t at = pick(bytes.size());
        const size_t n = std::min(bytes.size() - at, 1 + pick(32));
        const auto g = garbage(n);
        std::copy(g.begin(), g.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        break;
    }
    case 5:  // a stretch repeated
    {
        const size_t at = pick(bytes.size());
        const size_t n = std::min(bytes.size() - at, 1 + pick(256));
        std::vector<uint8_t> copy(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), copy.begin(), copy.end());
        break;
    }
    case 6:  // garbage behind a zlib header or an XML opening
    {
        bytes = garbage(pick(2048));
        static const std::vector<std::vector<uint8_t>> openings = {{0x78, 0xDA},
                                                                   {0x78, 0x9C},
                                                                   {'<', '?', 'x', 'm', 'l', ' '},
                                                                   {'<', 's', 'e', 't', 't', 'i', 'n', 'g', 's', ' '}};
        const auto& o = openings[pick(openings.size())];
        bytes.insert(bytes.begin(), o.begin(), o.end());
        break;
    }
    default:  // garbage
        bytes = garbage(pick(4096));
        break;
    }
    return bytes;
}

// A zlib stream's content; empty when it is none.
inline std::vector<uint8_t> Inflate(const std::vector<uint8_t>& bytes)
{
    for (uLongf size = 1 << 16; size <= (uLongf{1} << 24); size *= 4)
    {
        std::vector<uint8_t> out(size);
        uLongf length = size;
        const int result = uncompress(out.data(), &length, bytes.data(), static_cast<uLong>(bytes.size()));
        if (result == Z_OK)
        {
            out.resize(length);
            return out;
        }
        if (result != Z_BUF_ERROR)
            break;
    }
    return {};
}

inline std::vector<uint8_t> Deflate(const std::vector<uint8_t>& bytes)
{
    uLongf length = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<uint8_t> out(length);
    if (compress(out.data(), &length, bytes.data(), static_cast<uLong>(bytes.size())) != Z_OK)
        return {};
    out.resize(length);
    return out;
}

// A mutation of a good saved state. A compressed state is also mutated inside, so that the damage
// reaches what reads the content and not only the decompressor: then it is handed plain or
// compressed again.
inline std::vector<uint8_t> Mutate(const std::vector<uint8_t>& good, std::mt19937& random)
{
    static thread_local std::vector<uint8_t> lastGood, content;
    if (good != lastGood)
    {
        lastGood = good;
        content = good.size() > 2 && good[0] == 0x78 ? Inflate(good) : std::vector<uint8_t>{};
    }
    if (content.empty() || random() % 2 == 0)
        return MutateBytes(good, random);
    std::vector<uint8_t> inner = MutateBytes(content, random);
    if (random() % 2 == 0)
        return inner;
    std::vector<uint8_t> packed = Deflate(inner);
    return packed.empty() ? inner : packed;
}

}  // namespace KBadInput
