/*
 * Loads a KAF sample in three steps: it checks the fixed-size header, reads the whole payload into
 * a temporary buffer, then converts each channel's integers to floats inside the sample.
 */
#include "dsp/KKAFReader.h"

#include <bit>
#include <cstring>
#include <vector>

#include "dsp/KAudioSample.h"
#include "io/KStream.h"

namespace
{

constexpr int32_t HeaderSize = 60;

uint32_t U32At(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

void LoadKAFSample(KAudioSample& sample, KStream& stream)
{
    // Emptied before the first check, so a load that raises does not leave the former audio
    // behind.
    sample.Release();
    uint8_t header[HeaderSize];
    if (KStreamReadUpTo(stream, header, HeaderSize) < HeaderSize)
        KRaiseInvalidSampleFile("No KAF header found.");
    const int32_t rate = static_cast<int32_t>(U32At(header + 36));
    const int32_t channels = static_cast<int32_t>(U32At(header + 40));
    const int32_t frames = static_cast<int32_t>(U32At(header + 44));
    const float scale = std::bit_cast<float>(U32At(header + 48));
    // Counts above 2147483647 turn negative in the casts, so the tests against zero reject them
    // too.
    if (std::memcmp(header, "KAF1", 4) != 0 || rate <= 0 || channels <= 0 || frames <= 0 ||
        channels > KAudioSample::MaxChannels)
        KRaiseInvalidSampleFile("Invalid KAF header.");

    // The samples are read before anything is sized for them, so a header that claims more than
    // the file holds costs no memory.
    std::vector<uint8_t> data;
    // Multiplied in 64 bits: 2 channels of 300000000 frames take 2400000000 bytes, more than an
    // int32_t holds.
    if (!KStreamReadBounded(stream, static_cast<int64_t>(channels) * frames * 4, data))
        KRaiseInvalidSampleFile("Could not load samples.");

    sample.SetSampleRate(rate);
    sample.SetBits(32);
    sample.SetScale(scale);
    // With a scale of 0.5, the integer 2147483647 becomes 0.5.
    const double factor = static_cast<double>(scale) / 2147483647.0;
    sample.SetSize(channels, frames);
    const uint8_t* p = data.data();
    for (int32_t c = 0; c < channels; ++c)
    {
        float* out = sample.GetChannelData(c);
        for (int32_t f = 0; f < frames; ++f, p += 4)
            out[f] = static_cast<float>(static_cast<int32_t>(U32At(p)) * factor);
    }
}
