#pragma once
// Loading damaged sample files: a reader must either raise one of its own messages or give a sound
// sample (channels in range, guard samples untouched, no more samples than the bytes can hold),
// on a stream that knows its size and on one that cannot tell it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "common/KTestSampleFiles.h"
#include "core/KException.h"
#include "dsp/KAudioSample.h"

namespace KTestDamagedLoads
{

using Reader = std::function<void(KAudioSample&, KStream&)>;

struct Limits
{
    int maxChannels = KAudioSample::MaxChannels;
    // Samples of all channels at most samplesPerByte · bytes + extraSamples; 0: no bound.
    int64_t samplesPerByte = 0;
    int64_t extraSamples = 0;
};

inline void CheckLoadOn(KStream& stream, const Reader& reader, const KTestSampleFiles::Bytes& bytes,
                        const std::set<std::string>& messages, const std::string& what, const Limits& limits)
{
    KAudioSample s;
    try
    {
        reader(s, stream);
    }
    catch (const KException& e)
    {
        EXPECT_TRUE(messages.count(e.GetMessage().ToUTF8())) << what << ": " << e.GetMessage().ToUTF8();
        return;
    }
    catch (...)
    {
        ADD_FAILURE() << what << ": an exception of another kind";
        return;
    }
    ASSERT_GE(s.GetChannels(), 1) << what;
    ASSERT_LE(s.GetChannels(), limits.maxChannels) << what;
    ASSERT_GE(s.GetFrames(), 0) << what;
    if (limits.samplesPerByte > 0)
    {
        ASSERT_LE(static_cast<int64_t>(s.GetFrames()) * s.GetChannels(),
                  limits.samplesPerByte * static_cast<int64_t>(bytes.size()) + limits.extraSamples)
            << what;
    }
    for (int c = 0; c < s.GetChannels(); ++c)
    {
        const float* d = s.GetChannelData(c);
        ASSERT_NE(d, nullptr) << what;
        EXPECT_EQ(d[-1], 0.0f) << what;
        EXPECT_EQ(d[s.GetFrames()], 0.0f) << what;
    }
}

// The bytes through the reader on a memory stream and on a read-only stream without a size.
inline void CheckDamagedLoad(const Reader& reader, const KTestSampleFiles::Bytes& bytes,
                             const std::set<std::string>& messages, const std::string& what,
                             const Limits& limits = Limits())
{
    KTestSampleFiles::Stream stream(bytes);
    CheckLoadOn(stream, reader, bytes, messages, what, limits);
    KTestSampleFiles::ReadOnlyStream pipe(bytes);
    CheckLoadOn(pipe, reader, bytes, messages, what + ", read-only stream", limits);
}

}  // namespace KTestDamagedLoads
