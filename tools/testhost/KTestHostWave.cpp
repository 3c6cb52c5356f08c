/*
 * Converts between WAV files in memory and float samples held per channel, and moves whole files
 * to and from disk. Decoding walks the RIFF chunks up to the data chunk, checks the format and
 * only then unpacks the interleaved frames; encoding checks the wave first and then writes a
 * 44-byte header and the frames. Integer samples use the same full scale both ways, so 16-bit and
 * 24-bit samples survive decoding and encoding unchanged. Bytes are put together by shifts,
 * whatever the machine's byte order, and a failed check throws HostError.
 */
#include "testhost/KTestHostWave.h"

#include <cmath>
#include <cstring>
#include <fstream>

#include "testhost/KTestHostPlugin.h"

namespace KTestHost
{

namespace
{

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
// With this tag the real one stands in the sub-format id, further into the format chunk.
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr int kMaxChannels = 256;

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p)
{
    // Each byte is widened to unsigned before its shift: as an int, p[3] << 24 would overflow from
    // 128 on.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(tag[i]));
}

int BytesPerSample(SampleFormat f) { return f == SampleFormat::Pcm16 ? 2 : f == SampleFormat::Pcm24 ? 3 : 4; }

// Clipped and rounded to the integer range of `bits`; NaN becomes silence.
int32_t ToPcm(float v, int bits)
{
    const double scale = bits == 16 ? 32768.0 : 8388608.0;
    // Must come before the clipping: NaN makes both comparisons false and would reach the integer
    // cast, which is undefined for it.
    if (std::isnan(v))
        return 0;
    double s = std::nearbyint(static_cast<double>(v) * scale);
    // The positive end lies one step below full scale: at 16 bits 1.0 gives 32768 and is cut to
    // 32767, while -1.0 gives -32768 and stays. Infinities end at the same limits.
    if (s > scale - 1.0)
        s = scale - 1.0;
    if (s < -scale)
        s = -scale;
    return static_cast<int32_t>(s);
}

}  // namespace

// Chunks other than format and data are skipped, and the walk ends at the first data chunk, so
// whatever follows it is not looked at. The size in the RIFF header is not compared with the real
// one. An empty data chunk is accepted and gives channels of zero frames.
WaveData DecodeWave(const std::vector<uint8_t>& bytes)
{
    const size_t size = bytes.size();
    const uint8_t* data = bytes.data();
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        throw HostError("not a WAV file (no RIFF/WAVE header)");

    bool haveFormat = false;
    uint16_t tag = 0, channels = 0, bits = 0, blockAlign = 0;
    uint32_t rate = 0;
    const uint8_t* samples = nullptr;
    size_t sampleBytes = 0;

    size_t at = 12;
    while (at + 8 <= size)
    {
        const uint8_t* chunk = data + at;
        const size_t chunkSize = Read32(chunk + 4);
        const size_t body = at + 8;
        // The loop condition keeps body at or below size, so the subtraction cannot wrap; body +
        // chunkSize could where size_t has 32 bits.
        if (chunkSize > size - body)
        {
            if (std::memcmp(chunk, "data", 4) == 0)
                throw HostError("WAV data chunk is truncated");
            throw HostError("WAV chunk runs past the end of the file");
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            if (chunkSize < 16)
                throw HostError("WAV format chunk is too short");
            tag = Read16(data + body);
            channels = Read16(data + body + 2);
            rate = Read32(data + body + 4);
            blockAlign = Read16(data + body + 12);
            bits = Read16(data + body + 14);
            if (tag == kFormatExtensible)
            {
                if (chunkSize < 40)
                    throw HostError("WAV extensible format chunk is too short");
                tag = Read16(data + body + 24);  // the first two bytes of the sub-format id
            }
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            if (!haveFormat)
                throw HostError("WAV data chunk comes before the format chunk");
            samples = data + body;
            sampleBytes = chunkSize;
            break;
        }
        // A 5-byte chunk with its body at 20 puts the next header at 26. If the file ends without
        // the padding byte, the position lands one past the end and the loop stops.
        at = body + chunkSize + (chunkSize & 1);  // chunks are padded to even sizes
    }
    if (!haveFormat)
        throw HostError("WAV file has no format chunk");
    if (samples == nullptr)
        throw HostError("WAV file has no data chunk");

    WaveData wave;
    // Tag and width must fit as a pair: 32-bit integer PCM and 64-bit float are both refused.
    if (tag == kFormatPcm && bits == 16)
        wave.format = SampleFormat::Pcm16;
    else if (tag == kFormatPcm && bits == 24)
        wave.format = SampleFormat::Pcm24;
    else if (tag == kFormatFloat && bits == 32)
        wave.format = SampleFormat::Float32;
    else
        throw HostError("WAV sample format not supported (16-bit or 24-bit PCM or 32-bit float only)");
    if (channels == 0 || channels > kMaxChannels)
        throw HostError("WAV channel count out of range");
    if (rate == 0 || rate > 1536000)
        throw HostError("WAV sample rate out of range");
    const int width = BytesPerSample(wave.format);
    // Stereo 24-bit needs 6, so 24-bit samples stored in four bytes each are refused. The check
    // also keeps zero out of the division below, as channels and width are both at least 1 here.
    if (blockAlign != channels * width)
        throw HostError("WAV block alignment does not match the format");
    wave.sampleRate = static_cast<int32_t>(rate);

    // Ten bytes of 16-bit stereo, 4 per frame, give 2 frames.
    const size_t frames = sampleBytes / blockAlign;  // a trailing partial frame is dropped
    wave.channels.assign(channels, std::vector<float>(frames));
    for (size_t f = 0; f < frames; ++f)
    {
        for (size_t c = 0; c < channels; ++c)
        {
            const uint8_t* p = samples + f * blockAlign + c * width;
            float v = 0.0f;
            if (wave.format == SampleFormat::Pcm16)
            {
                // The cast to int16_t restores the sign: 0xFFFF becomes -1, not 65535.
                v = static_cast<float>(static_cast<int16_t>(Read16(p))) / 32768.0f;
            }
            else if (wave.format == SampleFormat::Pcm24)
            {
                int32_t s = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                                 (static_cast<uint32_t>(p[2]) << 16));
                // Extends the sign from bit 23: bytes FF FF FF read as 16777215, and taking off
                // 16777216 gives -1.
                if (s & 0x800000)
                    s -= 0x1000000;
                v = static_cast<float>(s) / 8388608.0f;
            }
            else
            {
                // The bits are taken over as they are, so values beyond full scale are not
                // clipped.
                uint32_t b = Read32(p);
                std::memcpy(&v, &b, 4);
            }
            wave.channels[c][f] = v;
        }
    }
    return wave;
}

std::vector<uint8_t> EncodeWave(const WaveData& wave)
{
    const size_t channels = wave.channels.size();
    if (channels == 0 || channels > kMaxChannels)
        throw HostError("cannot write a WAV file with this channel count");
    const size_t frames = wave.frames();
    // The writing loop indexes every channel up to frames, so a shorter one would be read past its
    // end.
    for (const std::vector<float>& c : wave.channels)
        if (c.size() != frames)
            throw HostError("cannot write a WAV file whose channels differ in length");
    if (wave.sampleRate <= 0)
        throw HostError("cannot write a WAV file without a sample rate");
    const int width = BytesPerSample(wave.format);
    const uint64_t dataBytes = static_cast<uint64_t>(frames) * channels * width;
    // Sizes are 32-bit fields, and the RIFF size exceeds the data by 36 and perhaps a padding
    // byte; the margin of 64 keeps that sum from wrapping.
    if (dataBytes > 0xFFFFFFFFull - 64)
        throw HostError("audio too long for a WAV file");

    const bool isFloat = wave.format == SampleFormat::Float32;
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(dataBytes) + 44);
    PutTag(out, "RIFF");
    // Counts everything after this field: three mono frames at 24 bits are 9 data bytes, so 36 + 9
    // + 1 = 46 in a file of 54 bytes.
    Put32(out, static_cast<uint32_t>(36 + dataBytes + (dataBytes & 1)));
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, isFloat ? kFormatFloat : kFormatPcm);
    Put16(out, static_cast<uint16_t>(channels));
    Put32(out, static_cast<uint32_t>(wave.sampleRate));
    // Bytes per second: 48000 Hz in 16-bit stereo gives 192000.
    Put32(out, static_cast<uint32_t>(wave.sampleRate) * static_cast<uint32_t>(channels * width));
    Put16(out, static_cast<uint16_t>(channels * width));
    Put16(out, static_cast<uint16_t>(width * 8));
    PutTag(out, "data");
    Put32(out, static_cast<uint32_t>(dataBytes));
    for (size_t f = 0; f < frames; ++f)
    {
        for (size_t c = 0; c < channels; ++c)
        {
            const float v = wave.channels[c][f];
            if (wave.format == SampleFormat::Pcm16)
            {
                Put16(out, static_cast<uint16_t>(ToPcm(v, 16)));
            }
            else if (wave.format == SampleFormat::Pcm24)
            {
                // The low three bytes of the two's complement value are the 24-bit sample: -1 is
                // written as FF FF FF.
                uint32_t s = static_cast<uint32_t>(ToPcm(v, 24));
                for (int i = 0; i < 3; ++i)
                    out.push_back(static_cast<uint8_t>(s >> (8 * i)));
            }
            else
            {
                uint32_t b = 0;
                std::memcpy(&b, &v, 4);
                Put32(out, b);
            }
        }
    }
    // The data chunk's own size leaves this byte out; only the RIFF size includes it.
    if (dataBytes & 1)
        out.push_back(0);
    return out;
}

WaveData ReadWaveFile(const std::string& path)
{
    try
    {
        return DecodeWave(ReadFileBytes(path));
    }
    catch (const HostError& e)
    {
        throw HostError(path + ": " + e.what());
    }
}

// Encoding finishes before the file is opened, so a wave that EncodeWave refuses leaves an
// existing file untouched.
void WriteWaveFile(const std::string& path, const WaveData& wave) { WriteFileBytes(path, EncodeWave(wave)); }

std::vector<uint8_t> ReadFileBytes(const std::string& path, size_t maxBytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw HostError(path + ": cannot open the file");
    in.seekg(0, std::ios::end);
    std::streamoff length = in.tellg();
    // tellg answers -1 when the position cannot be told, for example after a failed seek.
    if (length < 0)
        throw HostError(path + ": cannot read the file");
    // Checked before the buffer is allocated, so an oversized file costs no memory. A length equal
    // to maxBytes still passes.
    if (static_cast<uint64_t>(length) > maxBytes)
        throw HostError(path + ": file too large");
    in.seekg(0, std::ios::beg);
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (length > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), length))
        throw HostError(path + ": cannot read the file");
    return bytes;
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw HostError(path + ": cannot create the file");
    if (!bytes.empty())
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a write that fails only then, as on a full disk,
    // shows in the test below; the destructor would drop that error. The old content is already
    // gone by this point.
    out.close();
    if (!out)
        throw HostError(path + ": cannot write the file");
}

}  // namespace KTestHost
