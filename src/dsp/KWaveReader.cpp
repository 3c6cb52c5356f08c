/*
 * Loads a RIFF WAVE stream into an audio sample. ReadHeader walks the chunks, keeps the format
 * fields in the reader and stops at the first data byte; LoadWaveSample then sizes the sample, and
 * LoadWaveSamples moves the bytes into it. Streams that cannot report how much is left take a
 * separate path that reads everything before decoding. The reader carries the stream position from
 * one step to the next, so nothing else may move the stream in between.
 */
#include "dsp/KWaveReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/KAudioSample.h"
#include "io/KStream.h"

namespace
{

constexpr int32_t StereoBlockFrames = 512;

uint32_t U32At(const uint8_t* p)
{
    // Assembled byte by byte, so neither the host's byte order nor the alignment of p matters: 44
    // AC 00 00 (hex) gives 44100. The casts come before the shifts because p[3] << 24 could
    // overflow a signed int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The result is sign-extended, so a channel or bit count of 0x8000 or more turns negative and
// fails the range checks in ReadHeader.
int32_t I16At(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))); }

[[noreturn]] void RaiseShortData() { KRaiseInvalidSampleFile("Could not load WAV samples."); }

}  // namespace

KWaveReader::~KWaveReader()
{
    buffer.clear();
    buffer.shrink_to_fit();
    stream = nullptr;
}

void KWaveReader::ReadHeader(KStream& source)
{
    uint8_t header[20];
    if (KStreamReadUpTo(source, header, 12) < 12)
        KRaiseInvalidSampleFile("No WAVe header found.");
    if (std::memcmp(header, "RIFF", 4) != 0)
        KRaiseInvalidSampleFile("The stream is not a RIFF standard file.");
    if (std::memcmp(header + 8, "WAVE", 4) != 0)
        KRaiseInvalidSampleFile("Note a WAVe file.");
    // The loop ends only at a data chunk or through an error; a stream that runs out between
    // chunks fails on the next identifier.
    for (;;)
    {
        uint8_t id[4];
        if (KStreamReadUpTo(source, id, 4) < 4)
            KRaiseInvalidSampleFile("No chunk identifier found.");
        if (std::memcmp(id, "fmt ", 4) == 0)
        {
            // Covers the 4-byte chunk length and the 16 bytes of basic format fields, so the
            // offsets into header below are 4 higher than those within the chunk.
            if (KStreamReadUpTo(source, header, 20) < 20)
                KRaiseInvalidSampleFile("No format chunk found.");
            const uint32_t length = U32At(header);
            const int32_t tag = I16At(header + 4);
            if (tag == 1)
                format = 0;
            else if (tag == 3)
                format = 1;
            else
                KRaiseInvalidSampleFile("Invalid WAVe file format tag contents.");
            channels = I16At(header + 6);
            sampleRate = static_cast<int32_t>(U32At(header + 8));
            bits = I16At(header + 18);
            // A chunk shorter than its fields, no channels, more than a sample holds, a frame
            // narrower than a byte or no rate leave nothing to decode.
            if (length < 16 || channels < 1 || channels > KAudioSample::MaxChannels || bits < 8 || sampleRate <= 0)
                KRaiseInvalidSampleFile("No format chunk found.");
            floatData = format == 1;
            hasFormat = true;
            // Skips what the chunk holds beyond the 16 bytes already read, plus the pad byte that
            // follows an odd length: length 18 skips 2, length 17 skips 1 + 1. The sum is 64-bit
            // because length can use all 32 bits.
            KStreamSkip(source, static_cast<int64_t>(length) - 16 + (length & 1));
        }
        else if (std::memcmp(id, "data", 4) == 0)
        {
            uint8_t lengthBytes[4];
            if (KStreamReadUpTo(source, lengthBytes, 4) < 4)
                KRaiseInvalidSampleFile("No data chunk length found.");
            // Read as signed, so a length of 2 GiB or more becomes negative and is refused along
            // with 0.
            const int32_t length = static_cast<int32_t>(U32At(lengthBytes));
            if (length <= 0)
                KRaiseInvalidSampleFile("Invalid data chunk length.");
            // Samples before any format cannot be decoded.
            if (!hasFormat)
                KRaiseInvalidSampleFile("No format chunk found.");
            remaining = dataLength = length;
            stream = &source;
            return;
        }
        else
        {
            uint8_t lengthBytes[4];
            if (KStreamReadUpTo(source, lengthBytes, 4) < 4)
                KRaiseInvalidSampleFile("No unknown chunk length found.");
            const uint32_t length = U32At(lengthBytes);
            KStreamSkip(source, static_cast<int64_t>(length) + (length & 1));
        }
    }
}

void LoadWaveSamples(KWaveReader& reader, KAudioSample& sample)
{
    if (reader.remaining <= 0 || reader.stream == nullptr)
    {
        sample.Release();
        return;
    }
    KStream& stream = *reader.stream;
    const int32_t width = reader.bits / 8;
    const int32_t channels = sample.GetChannels();
    const int64_t wanted = static_cast<int64_t>(sample.GetFrames()) * channels * width;
    // Bounded by what the sample can hold as well as by the chunk, so the direct reads below stay
    // within the channel arrays.
    const int32_t length = static_cast<int32_t>(std::min<int64_t>(reader.remaining, wanted));
    const int64_t left = KStreamBytesLeft(stream);
    // Only 32-bit float data with the sample's own channel layout can skip DecodePCM; other
    // formats, and streams with an unknown end, go through the buffer.
    const bool floatDirect =
        reader.floatData && reader.bits == 32 && left >= 0 && channels == reader.channels && channels <= 2;
    // Checked before the first read, so a chunk known to be cut short fails without writing part
    // of the sample.
    if (left >= 0 && length > left)
        RaiseShortData();

    if (floatDirect && channels == 1)
    {
        if (KStreamReadUpTo(stream, sample.GetChannelData(0), length) < length)
            RaiseShortData();
    }
    else if (floatDirect)
    {
        float block[StereoBlockFrames * 2];
        float* first = sample.GetChannelData(0);
        float* second = sample.GetChannelData(1);
        const int32_t total = length / 8;
        for (int32_t done = 0; done < total;)
        {
            // The stack block holds 512 stereo frames of 8 bytes, so 1200 frames pass as 512, 512
            // and 176. KFloatInterleave is given the number of values, twice the number of frames.
            const int32_t count = std::min(StereoBlockFrames, total - done);
            if (KStreamReadUpTo(stream, block, count * 8) < count * 8)
                RaiseShortData();
            KFloatInterleave(first + done, second + done, block, count * 2);
            done += count;
        }
    }
    else
    {
        // The buffer grows only with the bytes that really arrive.
        if (!KStreamReadBounded(stream, length, reader.buffer))
            RaiseShortData();
        sample.DecodePCM(reader.buffer.data(), length, reader.bits, reader.channels, reader.floatData);
    }
    // Keeps the count of unread data bytes, so a further call with the same reader continues from
    // there and releases the sample once nothing remains.
    reader.remaining -= length;
}

void LoadWaveSample(KAudioSample& sample, KStream& stream)
{
    sample.Release();
    KWaveReader reader;
    reader.ReadHeader(stream);
    sample.SetBits(reader.bits);
    sample.SetFloatData(reader.format == 1);
    // ReadHeader has ensured at least 8 bits and one channel, so the divisor is not 0. An
    // incomplete last frame is dropped: 1001 bytes of 16-bit stereo give 250 frames.
    const int32_t frames = reader.dataLength / ((reader.bits / 8) * reader.channels);
    if (reader.channels != sample.GetChannels() || frames != sample.GetFrames() ||
        std::fabs(reader.sampleRate - sample.GetSampleRate()) >= 1e-50 || sample.GetChannelData(0) == nullptr)
    {
        sample.Release();
        sample.SetSampleRate(reader.sampleRate);
        // Nothing is allocated for samples the file does not hold.
        const int64_t left = KStreamBytesLeft(stream);
        const int64_t frameBytes = static_cast<int64_t>(reader.bits / 8) * reader.channels;
        if (left >= 0 && static_cast<int64_t>(frames) * frameBytes > left)
            RaiseShortData();
        // LoadWaveSamples takes its byte count from the sample's dimensions, so they must be set
        // before it runs. With an unknown end the frame count in the header is not yet confirmed
        // by data, so 0 is used.
        sample.SetSize(reader.channels, left >= 0 ? frames : 0);
    }
    if (KStreamBytesLeft(stream) < 0)
    {
        // A stream that cannot tell its end: the data is read first, then sized.
        if (!KStreamReadBounded(stream, static_cast<int64_t>(frames) * (reader.bits / 8) * reader.channels,
                                reader.buffer))
            RaiseShortData();
        sample.DecodePCM(reader.buffer.data(), static_cast<int32_t>(reader.buffer.size()), reader.bits, reader.channels,
                         reader.floatData);
        return;
    }
    LoadWaveSamples(reader, sample);
}
