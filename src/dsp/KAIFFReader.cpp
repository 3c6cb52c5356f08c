/*
 * Decodes big-endian AIFF data into a sample by walking the chunks in stream order. COMM sets the
 * format, SSND supplies the samples and ends the read, and other chunks are skipped. The loop ends
 * only by returning after SSND or by an exception. The sample is released first, so a failed load
 * does not bring back its earlier contents.
 */
#include "dsp/KAIFFReader.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/KAudioSample.h"
#include "io/KStream.h"

namespace
{

uint32_t U32At(const uint8_t* p)
{
    // Each byte is widened before the shift; a first byte of 0x80 or more would otherwise overflow
    // a signed int.
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// The 16-bit cast carries the sign: FF FF gives -1, so a negative channel count is caught by the
// range check.
int32_t I16At(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>((p[0] << 8) | p[1])); }

uint32_t ReadU32(KStream& stream)
{
    uint8_t bytes[4];
    stream.ReadExactly(bytes, 4);
    return U32At(bytes);
}

[[noreturn]] void RaiseNotAiff() { KRaiseInvalidSampleFile("The stream is not an AIFF standard file."); }

constexpr double Scale8 = 0.007874015718698502;  // 1/127, as for unsigned 8-bit data

}  // namespace

void LoadAiffSample(KAudioSample& sample, KStream& stream)
{
    sample.Release();
    uint8_t id[4];
    stream.ReadExactly(id, 4);
    if (std::memcmp(id, "FORM", 4) != 0)
        RaiseNotAiff();
    ReadU32(stream);  // the form length
    stream.ReadExactly(id, 4);
    if (std::memcmp(id, "AIFF", 4) != 0)
        RaiseNotAiff();

    bool haveFormat = false;
    stream.ReadExactly(id, 4);
    for (;;)
    {
        const uint32_t length = ReadU32(stream);
        // Signed 64 bits hold every 32-bit length, also after the padding byte is added.
        int64_t rest = length;
        if (std::memcmp(id, "COMM", 4) == 0)
        {
            // Channels are at byte 0, bits at 6 and the 80-bit rate at 8. The frame count at bytes
            // 2 to 5 is not used; frames follow from the length of the sound data.
            uint8_t comm[18];
            stream.ReadExactly(comm, 18);
            const int32_t channels = I16At(comm);
            const int32_t bits = I16At(comm + 6);
            const double rate = KExtended80ToDouble(comm + 8);
            if (length < 18 || channels < 1 || channels > KAudioSample::MaxChannels || !std::isfinite(rate))
                RaiseNotAiff();
            // Half up: the floor, plus one from a fraction of 0.5 on.
            double rounded = std::floor(rate);
            if (rate - rounded >= 0.5)
                rounded += 1.0;
            // A rate of 0.4 rounds to 0 and is refused, while 0.5 rounds to 1 and passes.
            if (rounded < 1.0)
                RaiseNotAiff();
            sample.SetFloatData(false);
            sample.SetBits(bits);
            // No frames yet; their number is known only once SSND is read.
            sample.SetSize(channels, 0);
            sample.SetSampleRate(rounded);
            haveFormat = true;
            // A COMM chunk longer than 18 bytes has its remainder skipped below.
            rest -= 18;
        }
        else if (std::memcmp(id, "SSND", 4) == 0)
        {
            // Sound data before its format cannot be decoded.
            if (!haveFormat)
                RaiseNotAiff();
            const uint32_t offset = ReadU32(stream);
            ReadU32(stream);  // the block size
            // The chunk length includes the 8 bytes of offset and block size: length 1008 with
            // offset 0 leaves 1000 bytes. An offset past the chunk's end turns negative here and
            // is refused, and the upper bound lets the count fit an int32_t.
            const int64_t dataLength = static_cast<int64_t>(length) - offset - 8;
            if (dataLength < 0 || dataLength > INT32_MAX)
                KRaiseInvalidSampleFile("Could not load AIFF samples.");
            KStreamSkip(stream, offset);
            std::vector<uint8_t> data;
            if (!KStreamReadBounded(stream, dataLength, data))
                KRaiseInvalidSampleFile("Could not load AIFF samples.");
            const int32_t bits = sample.GetBits();
            const int32_t channels = sample.GetChannels();
            const int32_t count = static_cast<int32_t>(dataLength);
            if (bits == 8)
            {
                // Signed bytes, on the scale of the other 8-bit data.
                const int32_t frames = count / channels;
                sample.SetSize(channels, frames);
                for (int32_t c = 0; c < channels; ++c)
                {
                    float* out = sample.GetChannelData(c);
                    for (int32_t f = 0; f < frames; ++f)
                        out[f] = static_cast<float>(static_cast<int8_t>(data[static_cast<size_t>(f) * channels + c]) *
                                                    Scale8);
                }
                return;
            }
            // Reverses the bytes of each sample before decoding, so a 24-bit 12 34 56 becomes 56
            // 34 12.
            KSwapSampleBytes(data.data(), count, bits / 8);
            sample.DecodePCM(data.data(), count, bits, channels, false);
            return;
        }
        // Every chunk is padded to an even length.
        KStreamSkip(stream, rest + (length & 1));
        stream.ReadExactly(id, 4);
    }
}
