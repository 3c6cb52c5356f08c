/*
 * Checks a multi-channel float sample container and the free routines that turn raw PCM,
 * byte-swapped and 80-bit extended data into floats. The container tests go from allocation
 * through SetSize and Resize to copying with Assign and filling with DecodePCM, which sets the
 * channel count and frame count itself. A channel pointer doubles as the sign of allocation: it is
 * null for a slot without storage, also after a refused call. Decoding is checked first with
 * single values per width, then with whole interleaved layouts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "common/KTestExceptions.h"
#include "dsp/KAudioSample.h"

namespace
{

using KTestExceptions::ExpectException;

TEST(KAudioSampleTest, ConstructionGivesTheDefaults)
{
    KAudioSample s;
    EXPECT_EQ(s.GetFrames(), 0);
    EXPECT_EQ(s.GetChannels(), 1);
    EXPECT_EQ(s.GetSampleRate(), 44100.0);
    EXPECT_EQ(s.GetBits(), 16);
    EXPECT_TRUE(s.IsFloatData());
    EXPECT_EQ(s.GetScale(), 0.0f);
    EXPECT_TRUE(s.GetName().IsEmpty());
    // Walks all MaxChannels slots, not just the one channel reported, since the default count of 1
    // comes without storage.
    for (int c = 0; c < KAudioSample::MaxChannels; ++c)
        EXPECT_EQ(s.GetChannelData(c), nullptr);
}

TEST(KAudioSampleTest, SetSizeAllocatesGuardedChannelsAndKeepsSamplesWhenUnchanged)
{
    KAudioSample s;
    s.SetSize(3, 5);
    EXPECT_EQ(s.GetChannels(), 3);
    EXPECT_EQ(s.GetFrames(), 5);
    EXPECT_EQ(s.GetAllocatedFrames(), 5);
    EXPECT_EQ(s.GetChannelData(3), nullptr);
    for (int c = 0; c < 3; ++c)
    {
        float* d = s.GetChannelData(c);
        ASSERT_NE(d, nullptr);
        // One zero guard sample lies on either side of the frames, so index -1 and index 5 are
        // inside the allocation although only 0 to 4 are frames.
        EXPECT_EQ(d[-1], 0.0f);
        EXPECT_EQ(d[5], 0.0f);
        for (int f = 0; f < 5; ++f)
            d[f] = static_cast<float>(c * 10 + f);
    }
    // A call with the same shape must keep both the block and its content: channel 2, frame 4 was
    // filled with 2 * 10 + 4 = 24.
    float* before = s.GetChannelData(1);
    s.SetSize(3, 5);
    EXPECT_EQ(s.GetChannelData(1), before);
    EXPECT_EQ(s.GetChannelData(2)[4], 24.0f);

    // Release drops the frames and the storage but leaves the sample rate as it was.
    s.Release();
    EXPECT_EQ(s.GetFrames(), 0);
    EXPECT_EQ(s.GetAllocatedFrames(), 0);
    EXPECT_EQ(s.GetChannelData(0), nullptr);
    EXPECT_EQ(s.GetSampleRate(), 44100.0);
}

TEST(KAudioSampleTest, SetSizeRefusesChannelCountsASampleCannotHold)
{
    // 9 is the first count above the limit; the decoding tests below use 8 channels successfully.
    for (int channels : {0, -1, 9, 1000})
    {
        KAudioSample s;
        ExpectException([&] { s.SetSize(channels, 10); }, "Invalid audio sample size.", KException::BadArgument);
        EXPECT_EQ(s.GetChannelData(0), nullptr);
    }
    // The frame count is checked too, with the same message. Zero frames are allowed, as decoding
    // zero bytes shows further down.
    KAudioSample s;
    ExpectException([&] { s.SetSize(1, -1); }, "Invalid audio sample size.", KException::BadArgument);
}

TEST(KAudioSampleTest, ResizeReallocatesOnAnyChangeAndClearsOnRequest)
{
    KAudioSample s;
    s.Resize(2, 48000.0, 4, true);
    EXPECT_EQ(s.GetSampleRate(), 48000.0);
    s.GetChannelData(0)[2] = 0.5f;
    s.GetChannelData(1)[3] = -0.5f;
    // Same shape without the clear flag: the samples written above survive. The next call differs
    // only in the flag and must zero them.
    s.Resize(2, 48000.0, 4, false);
    EXPECT_EQ(s.GetChannelData(0)[2], 0.5f);
    s.Resize(2, 48000.0, 4, true);
    for (int c = 0; c < 2; ++c)
        for (int f = 0; f < 4; ++f)
            EXPECT_EQ(s.GetChannelData(c)[f], 0.0f);
    // Going from two channels to one must also drop the second pointer, or a caller could still
    // reach storage of the old shape.
    s.Resize(1, 22050.0, 7, true);
    EXPECT_EQ(s.GetChannels(), 1);
    EXPECT_EQ(s.GetFrames(), 7);
    EXPECT_EQ(s.GetSampleRate(), 22050.0);
    EXPECT_EQ(s.GetChannelData(1), nullptr);
}

TEST(KAudioSampleTest, AssignCopiesTheFormatAndEveryChannel)
{
    KAudioSample source;
    source.Resize(3, 96000.0, 5, true);
    source.SetBits(24);
    source.SetFloatData(false);
    source.SetScale(0.25f);
    for (int c = 0; c < 3; ++c)
        for (int f = 0; f < 5; ++f)
            source.GetChannelData(c)[f] = static_cast<float>(10 * c + f);
    KAudioSample copy;
    copy.Resize(1, 44100.0, 100, true);  // another shape first: the storage follows the source
    // The name is not part of what Assign copies, so it is set beforehand and must still be there
    // afterwards.
    copy.SetName(KString("mine"));
    copy.Assign(source);
    EXPECT_EQ(copy.GetChannels(), 3);
    EXPECT_EQ(copy.GetFrames(), 5);
    EXPECT_EQ(copy.GetSampleRate(), 96000.0);
    EXPECT_EQ(copy.GetBits(), 24);
    EXPECT_FALSE(copy.IsFloatData());
    EXPECT_EQ(copy.GetScale(), 0.25f);
    EXPECT_EQ(copy.GetName(), KString("mine"));
    for (int c = 0; c < 3; ++c)
    {
        // The copy owns separate storage; equal pointers would mean that both samples share one
        // block.
        EXPECT_NE(copy.GetChannelData(c), source.GetChannelData(c));
        for (int f = 0; f < 5; ++f)
            EXPECT_EQ(copy.GetChannelData(c)[f], 10.0f * c + f);
    }
    // Assigning a sample to itself must not free or clear the channels before they are read; 24 is
    // again channel 2, frame 4.
    copy.Assign(copy);
    EXPECT_EQ(copy.GetChannelData(2)[4], 24.0f);
    // An empty source empties the target as well: no frames, and the default channel count of 1 in
    // place of 3.
    KAudioSample empty;
    copy.Assign(empty);
    EXPECT_EQ(copy.GetFrames(), 0);
    EXPECT_EQ(copy.GetChannels(), 1);
}

// One encoded mono frame and the float it must decode to. The bytes are in little-endian order,
// lowest first.
struct PCMCase
{
    int bits;
    bool isFloat;
    std::vector<uint8_t> bytes;
    float expected;
};

TEST(KAudioSampleTest, DecodePCMUsesTheScaleOfEachWidth)
{
    // The float case takes its bytes from memory with memcpy, which gives the host's own byte
    // order without aliasing a float as bytes.
    float minusHalf = -0.5f;
    std::vector<uint8_t> floatBytes(4);
    std::memcpy(floatBytes.data(), &minusHalf, 4);
    // Each integer width is scaled so that its largest positive value gives 1.0, and the most
    // negative one falls slightly below -1: for 16 bits, 32767 / 32767 = 1 but -32768 / 32767 =
    // -1.00003. Eight bits are unsigned around 127, so 0 gives -127 / 127 = -1 and 255 gives 128 /
    // 127, just above 1. Results are not clamped.
    const PCMCase cases[] = {
        {8, false, {127}, 0.0f},
        {8, false, {128}, 0.007874015718698502f},
        {8, false, {0}, -1.0f},
        {8, false, {255}, static_cast<float>(128 * 0.007874015718698502)},
        {16, false, {0xFF, 0x7F}, 1.0f},
        {16, false, {0x00, 0x80}, -32768 * 3.0518509447574615e-5f},
        {16, false, {0x01, 0x00}, 3.0518509447574615e-5f},
        {24, false, {0xFF, 0xFF, 0x7F}, 1.0f},
        {24, false, {0x00, 0x00, 0x80}, -8388608 * 1.1920930376163597e-7f},
        {32, false, {0xFF, 0xFF, 0xFF, 0x7F}, 2147483647.0f * 4.6566134e-10f},
        {32, false, {0x00, 0x00, 0x00, 0x80}, -2147483648.0f * 4.6566134e-10f},
        {32, true, floatBytes, -0.5f},
    };
    for (const PCMCase& c : cases)
    {
        KAudioSample s;
        s.DecodePCM(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), c.bits, 1, c.isFloat);
        ASSERT_EQ(s.GetFrames(), 1) << c.bits;
        EXPECT_FLOAT_EQ(s.GetChannelData(0)[0], c.expected) << c.bits << " bits, first byte " << int(c.bytes[0]);
    }
    // EXPECT_FLOAT_EQ accepts neighbouring floats and would let exactly -1.0 pass here. The
    // tolerance of 1e-7 is smaller than the float step above 1, about 1.2e-7, so it tells the two
    // apart.
    KAudioSample s;
    const uint8_t low24[] = {0x00, 0x00, 0x80};
    s.DecodePCM(low24, 3, 24, 1, false);
    EXPECT_NEAR(s.GetChannelData(0)[0], -1.0000001f, 1e-7);
}

TEST(KAudioSampleTest, DecodePCMDeinterleavesEveryLayout)
{
    // Three frames of three channels in each width: channel c, frame f holds (f * 3 + c + 1).
    for (int bits : {8, 16, 24, 32})
        for (int channels : {1, 2, 3, 8})
        {
            const int width = bits / 8;
            std::vector<uint8_t> data;
            for (int f = 0; f < 3; ++f)
                for (int c = 0; c < channels; ++c)
                {
                    // Values count up from 1 in interleaved order, so a swapped channel or frame
                    // shows up as a wrong number. With 2 channels, frame 1, channel 1 holds 1 * 2
                    // + 1 + 1 = 4. Eight-bit data is shifted by its centre, 127.
                    int64_t v = f * channels + c + 1;
                    if (bits == 8)
                        v += 127;
                    for (int i = 0; i < width; ++i)
                        data.push_back(static_cast<uint8_t>(v >> (8 * i)));
                }
            KAudioSample s;
            s.DecodePCM(data.data(), static_cast<int32_t>(data.size()), bits, channels, false);
            ASSERT_EQ(s.GetFrames(), 3);
            ASSERT_EQ(s.GetChannels(), channels);
            // The size of one integer step per width. The tolerance below is a fraction of it,
            // because a fixed one would hide errors in 32-bit data, whose step is only about
            // 4.7e-10.
            const double unit = bits == 8    ? 0.007874015718698502
                                : bits == 16 ? 3.0518509447574615e-5
                                : bits == 24 ? 1.1920930376163597e-7
                                             : 4.656613150633165e-10;
            for (int c = 0; c < channels; ++c)
                for (int f = 0; f < 3; ++f)
                    EXPECT_NEAR(s.GetChannelData(c)[f], (f * channels + c + 1) * unit, 1e-6 * unit)
                        << bits << " bits, " << channels << " channels";
        }
}

TEST(KAudioSampleTest, DecodePCMCopiesFloatsOfAnyChannelCount)
{
    for (int channels : {1, 2, 5})
    {
        std::vector<float> values;
        for (int i = 0; i < 11 * channels; ++i)
            values.push_back(static_cast<float>(i) / 7.0f - 0.5f);
        // The length is in bytes, hence the factor 4. Floats are compared exactly because they
        // must be copied without any scaling.
        KAudioSample s;
        s.DecodePCM(values.data(), static_cast<int32_t>(values.size() * 4), 32, channels, true);
        ASSERT_EQ(s.GetFrames(), 11);
        for (int c = 0; c < channels; ++c)
            for (int f = 0; f < 11; ++f)
                EXPECT_EQ(s.GetChannelData(c)[f], values[static_cast<size_t>(f * channels + c)]);
    }
}

TEST(KAudioSampleTest, DecodePCMCountsWholeFramesOnly)
{
    const uint8_t bytes[] = {1, 2, 3};
    KAudioSample s;
    // Three bytes hold one 16-bit frame and a half; the odd byte is dropped.
    s.DecodePCM(bytes, 3, 16, 1, false);
    EXPECT_EQ(s.GetFrames(), 1);
    // Zero bytes still leave the channel allocated with its guards, so the pointer is not null and
    // index 0 is readable.
    s.DecodePCM(bytes, 0, 16, 1, false);
    EXPECT_EQ(s.GetFrames(), 0);
    ASSERT_NE(s.GetChannelData(0), nullptr);
    EXPECT_EQ(s.GetChannelData(0)[0], 0.0f);  // the guard
}

TEST(KAudioSampleTest, DecodePCMRefusesUnknownWidthsBeforeAllocating)
{
    const uint8_t bytes[8] = {};
    for (int bits : {0, 4, 12, 20, 64})
    {
        KAudioSample s;
        ExpectException([&] { s.DecodePCM(bytes, 8, bits, 1, false); }, "Invalid source bitrate.", 0);
        EXPECT_EQ(s.GetChannelData(0), nullptr);
    }
    // The width is valid here, so the call gets past that check and fails on the 9 channels, with
    // the message and code of SetSize.
    KAudioSample s;
    ExpectException([&] { s.DecodePCM(bytes, 8, 16, 9, false); }, "Invalid audio sample size.",
                    KException::BadArgument);
}

TEST(KAudioSampleTest, ConversionRoutines)
{
    const int32_t ints[] = {0, 1, -2, 1000, -1000};
    float out[5];
    KPCMToFloat(out, ints, 5, 0.5f);
    EXPECT_EQ(out[2], -1.0f);
    EXPECT_EQ(out[3], 500.0f);
    const int16_t shorts[] = {-32768, 32767, 4};
    KPCM16ToFloat(out, shorts, 3, 0.25f);
    EXPECT_EQ(out[0], -8192.0f);
    EXPECT_EQ(out[2], 1.0f);

    std::vector<float> source;
    for (int i = 0; i < 19; ++i)  // nine frames and one odd value
        source.push_back(static_cast<float>(i));
    std::vector<float> first(9, -1.0f);
    std::vector<float> second(9, -1.0f);
    // The routine splits pairs: even positions go to the first output, odd ones to the second. Its
    // length counts source values, not frames, so 19 gives 19 / 2 = 9 frames. Writing a tenth
    // would run past both vectors.
    KFloatInterleave(first.data(), second.data(), source.data(), 19);
    for (int f = 0; f < 9; ++f)
    {
        EXPECT_EQ(first[static_cast<size_t>(f)], 2.0f * f);
        EXPECT_EQ(second[static_cast<size_t>(f)], 2.0f * f + 1);
    }

    uint16_t w16[] = {0x1234, 0xABCD};
    // The swap lengths count elements, not bytes.
    KSwap16(w16, 2);
    EXPECT_EQ(w16[0], 0x3412);
    EXPECT_EQ(w16[1], 0xCDAB);
    uint32_t w32[] = {0x12345678u};
    KSwap32(w32, 1);
    EXPECT_EQ(w32[0], 0x78563412u);
}

TEST(KAudioSampleTest, SwapSampleBytesByWidth)
{
    struct Case
    {
        int width;
        int length;
        std::vector<uint8_t> expected;
    };
    // The length is in bytes and only whole samples are reversed: at width 3, seven bytes make two
    // samples and byte 7 stays. Widths 1 and 5 and a length of 0 change nothing.
    const Case cases[] = {
        {2, 7, {2, 1, 4, 3, 6, 5, 7}}, {3, 7, {3, 2, 1, 6, 5, 4, 7}}, {4, 7, {4, 3, 2, 1, 5, 6, 7}},
        {1, 7, {1, 2, 3, 4, 5, 6, 7}}, {5, 7, {1, 2, 3, 4, 5, 6, 7}}, {4, 0, {1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> b = {1, 2, 3, 4, 5, 6, 7};
        KSwapSampleBytes(b.data(), c.length, c.width);
        EXPECT_EQ(b, c.expected) << c.width;
    }
}

TEST(KAudioSampleTest, Extended80)
{
    struct Case
    {
        uint8_t bytes[10];
        double expected;
    };
    // Big-endian: a sign bit, 15 exponent bits with a bias of 16383, then a 64-bit mantissa whose
    // top bit is the integer part. For 44100, 0x400E is 16398, so the exponent is 15, and the
    // leading mantissa word 0xAC44 is 44100 itself. The case with 2^-32 sets the top bit of the
    // lower mantissa half, so it fails if that half is ignored.
    const Case cases[] = {
        {{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 44100.0},
        {{0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}, 48000.0},
        {{0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, 1.0},
        {{0xBF, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, -1.0},
        {{0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 22050.0},
        {{0x3F, 0xFF, 0x80, 0, 0, 0, 0x80, 0, 0, 0}, 1.0 + std::ldexp(1.0, -32)},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KExtended80ToDouble(c.bytes), c.expected);
    const uint8_t infinite[10] = {0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::isinf(KExtended80ToDouble(infinite)));
}

TEST(KAudioSampleTest, AmplitudeTransforms)
{
    struct Case
    {
        int index;
        double x;
        double expected;
    };
    // Indices 0 to 4 select identity, magnitude, square and two decibel scales that map a range
    // ending at 0 dB onto 0 to 1. An input of 0.001 is -60 dB: over 90 dB that gives 30 / 90 =
    // 1/3, over 120 dB it gives 60 / 120 = 0.5. Levels below the range give 0. The indices 7 and
    // -1 fall back to identity.
    const Case cases[] = {
        {0, -0.25, -0.25},     {1, -0.25, 0.25},       {2, -0.5, 0.25},  {3, 1.0, 1.0},
        {3, 0.001, 1.0 / 3.0}, {3, -0.001, 1.0 / 3.0}, {3, 3.0e-5, 0.0}, {4, 1.0, 1.0},
        {4, 0.001, 0.5},       {4, 9.0e-7, 0.0},       {7, -3.0, -3.0},  {-1, 2.0, 2.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(KGetAmplitudeTransform(c.index)(c.x), c.expected, 1e-12) << c.index << " " << c.x;
    EXPECT_EQ(KGetAmplitudeTransform(3), &KAmplitudeDecibel90);
}

}  // namespace
