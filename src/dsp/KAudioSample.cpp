/*
 * Audio is held as one heap block per channel, and the loaders fill it by opening a file stream
 * and handing it with the sample to a format's reader function. LoadFile picks the loader by
 * extension or tries them in turn. SetSize does the allocating, and Resize, Assign and DecodePCM
 * go through it, so the guard samples and the pairing of block and data pointers are set up in one
 * place. The free functions at the end convert sample values, map amplitudes for drawing and read
 * streams whose length may be unknown.
 */
#include "dsp/KAudioSample.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/KException.h"
#include "core/KFormatter.h"
#include "core/KStringUtils.h"
#include "dsp/KAIFFReader.h"
#include "dsp/KFlacReader.h"
#include "dsp/KKAFReader.h"
#include "dsp/KMpegReader.h"
#include "dsp/KWaveReader.h"
#include "io/KFile.h"
#include "io/KStdFileStream.h"
#include "io/KStream.h"

namespace
{

constexpr double Scale8 = 0.007874015718698502;          // 1/127
// The positive limit maps to 1.0, so the negative one lands just beyond: -32768 gives about
// -1.00003.
constexpr float Scale16 = 3.0518509447574615e-5f;        // 1/32767
constexpr float Scale24 = 1.1920930376163597e-7f;        // 1/8388607
constexpr float Scale32Float = 4.6566134e-10f;           // mono 32-bit integers
constexpr double Scale32Double = 4.656613150633165e-10;  // 32-bit integers of more channels
constexpr int32_t ReadPiece = 65536;

// Built from single bytes, so neither the alignment of p nor the host's byte order matters.
int16_t Int16At(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))); }

int32_t Int24At(const uint8_t* p)
{
    const uint32_t v =
        static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
    // Bytes 00 00 80 give 0x800000; moved up to 0x80000000 and back down with the sign, that is
    // -8388608.
    return static_cast<int32_t>(v << 8) >> 8;  // sign-extended from bit 23
}

int32_t Int32At(const uint8_t* p)
{
    uint32_t v;
    // A copy rather than a pointer cast, because p may be unaligned inside a packed frame.
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap32(v);
    return static_cast<int32_t>(v);
}

float FloatAt(const uint8_t* p) { return std::bit_cast<float>(static_cast<uint32_t>(Int32At(p))); }

// Opens the file for reading and runs one stream reader on it; the stream closes on every path.
template <class Reader>
void LoadThroughFile(KAudioSample& sample, const KString& path, Reader reader)
{
    KStdFileStream stream(path, KStdFileStream::ReadOnly);
    reader(sample, stream);
}

}  // namespace

// ---------------------------------------------------------------- the buffer

KAudioSample::KAudioSample() = default;

KAudioSample::~KAudioSample() { Release(); }

void KAudioSample::Release()
{
    // Walks all the slots rather than the current channel count; deleting a null pointer does
    // nothing, so unused slots and a second call are harmless.
    for (int c = 0; c < MaxChannels; ++c)
    {
        // A channel without a block was handed its data directly.
        delete[](channelBlocks[c] ? channelBlocks[c] : channelData[c]);
        channelBlocks[c] = nullptr;
        channelData[c] = nullptr;
    }
    frames = 0;
    allocatedFrames = 0;
}

void KAudioSample::SetSize(int32_t newChannels, int32_t newFrames)
{
    if (newChannels < 1 || newChannels > MaxChannels || newFrames < 0)
        KRaise("Invalid audio sample size.", KException::BadArgument);
    // An unchanged shape keeps the old samples, so callers that need silence must clear them.
    if (newChannels == channels && newFrames == frames && channelData[0] != nullptr)
        return;
    Release();
    channels = newChannels;
    frames = newFrames;
    // For 100 frames the block has 102 floats: 0 and 101 are the guards, and the channel data
    // starts at block + 1. That is why Release must delete the block and not the data pointer.
    // Zero frames still give a non-null data pointer.
    const size_t blockFloats = static_cast<size_t>(newFrames) + 2;
    for (int c = 0; c < newChannels; ++c)
    {
        float* block = new float[blockFloats];
        block[0] = 0.0f;
        block[blockFloats - 1] = 0.0f;
        channelBlocks[c] = block;
        channelData[c] = block + 1;
    }
    allocatedFrames = newFrames;
}

void KAudioSample::Resize(int32_t newChannels, double newRate, int32_t newFrames, bool clear)
{
    // The tiny tolerance makes practically any change of rate count as a new format, even when the
    // shape stays the same.
    if (newChannels != channels || newFrames != frames || std::fabs(newRate - sampleRate) >= 1e-50 ||
        channelData[0] == nullptr)
    {
        // Clears the data pointers, so SetSize cannot take its early return and really allocates
        // again.
        Release();
        sampleRate = newRate;
        SetSize(newChannels, newFrames);
    }
    if (clear)
        for (int c = 0; c < channels; ++c)
            std::fill_n(channelData[c], frames, 0.0f);
}

void KAudioSample::Assign(const KAudioSample& other)
{
    if (&other == this)
        return;
    // No clearing is needed, since the loop below writes every frame of every channel.
    Resize(other.channels, other.sampleRate, other.frames, false);
    bits = other.bits;
    floatData = other.floatData;
    scale = other.scale;
    // A source that was never sized has one channel, no frames and a null pointer; this sample
    // then gets an allocated channel of zero frames.
    for (int c = 0; c < channels; ++c)
        if (other.channelData[c] != nullptr)
            std::copy_n(other.channelData[c], frames, channelData[c]);
        else
            std::fill_n(channelData[c], frames, 0.0f);
}

// Only the shape and the samples change here: the sample's rate, bits, float flag and scale stay
// as they were, so the caller sets them. isFloat matters for 32 bits only.
void KAudioSample::DecodePCM(const void* data, int32_t byteCount, int32_t sourceBits, int32_t n, bool isFloat)
{
    if (sourceBits != 8 && sourceBits != 16 && sourceBits != 24 && sourceBits != 32)
        KRaise("Invalid source bitrate.");
    if (n < 1 || n > MaxChannels)
        KRaise("Invalid audio sample size.", KException::BadArgument);
    const int32_t width = sourceBits / 8;
    // An incomplete last frame is dropped: 1003 bytes of 24-bit stereo make 167 frames of 6 bytes,
    // and 1 byte is left over. A negative byte count gives no frames.
    const int64_t count = std::max<int32_t>(byteCount, 0) / (static_cast<int64_t>(n) * width);
    SetSize(n, static_cast<int32_t>(count));
    const auto* bytes = static_cast<const uint8_t*>(data);
    const int32_t frameBytes = n * width;
    for (int32_t c = 0; c < n; ++c)
    {
        float* out = channelData[c];
        // Starts at this channel's value in the first frame; each step of frameBytes then lands on
        // the same channel in the next frame.
        const uint8_t* p = bytes + static_cast<ptrdiff_t>(c) * width;
        switch (sourceBits)
        {
        case 8:
            for (int32_t f = 0; f < frames; ++f, p += frameBytes)
                out[f] = static_cast<float>((static_cast<int32_t>(*p) - 127) * Scale8);
            break;
        case 16:
            for (int32_t f = 0; f < frames; ++f, p += frameBytes)
                out[f] = static_cast<float>(Int16At(p)) * Scale16;
            break;
        case 24:
            for (int32_t f = 0; f < frames; ++f, p += frameBytes)
                out[f] = static_cast<float>(Int24At(p)) * Scale24;
            break;
        default:
            if (isFloat)
            {
                // Mono data has no other channels in between and already has the host's byte
                // order, so the whole run can be copied at once.
                if (n == 1 && std::endian::native == std::endian::little)
                    std::memcpy(out, p, static_cast<size_t>(frames) * 4);
                else
                    for (int32_t f = 0; f < frames; ++f, p += frameBytes)
                        out[f] = FloatAt(p);
            }
            else if (n == 1)
                for (int32_t f = 0; f < frames; ++f, p += frameBytes)
                    out[f] = static_cast<float>(Int32At(p)) * Scale32Float;
            else
                for (int32_t f = 0; f < frames; ++f, p += frameBytes)
                    out[f] = static_cast<float>(Int32At(p) * Scale32Double);
            // The mono integer path rounds to float before scaling, while the path for more
            // channels multiplies in double and rounds once, so equal input can differ slightly
            // between the two.
            break;
        }
    }
}

// ---------------------------------------------------------------- loading

void KAudioSample::LoadWaveFile(const KString& path) { LoadThroughFile(*this, path, LoadWaveSample); }

void KAudioSample::LoadAiffFile(const KString& path) { LoadThroughFile(*this, path, LoadAiffSample); }

void KAudioSample::LoadKAFFile(const KString& path) { LoadThroughFile(*this, path, LoadKAFSample); }

void KAudioSample::LoadMpegFile(const KString& path) { LoadThroughFile(*this, path, LoadMpegSample); }

void KAudioSample::LoadFlacFile(const KString& path) { LoadThroughFile(*this, path, LoadFlacSample); }

void KAudioSample::LoadFile(const KString& path)
{
    using Loader = void (KAudioSample::*)(const KString&);
    const KString extension = KFile::GetExtension(path);
    Loader chosen = nullptr;
    // For AIFF only the first three letters are compared, so aiff and aifc match as well.
    if (KStringUtils::CompareNoCase(extension, "mp3") == 0)
        chosen = &KAudioSample::LoadMpegFile;
    else if (KStringUtils::CompareNoCase(extension, "flac") == 0)
        chosen = &KAudioSample::LoadFlacFile;
    else if (KStringUtils::CompareNoCase(extension, "wav") == 0)
        chosen = &KAudioSample::LoadWavFile;
    else if (extension.Length() >= 3 && KStringUtils::CompareNoCase(extension, 0, "aif", 0, 3) == 0)
        chosen = &KAudioSample::LoadAiffFile;
    else if (KStringUtils::CompareNoCase(extension, "kaf") == 0)
        chosen = &KAudioSample::LoadKAFFile;

    // A known extension settles the choice: if its reader raises, the exception goes to the caller
    // and no other reader is tried.
    if (chosen)
        (this->*chosen)(path);
    else
    {
        // The first reader that does not raise wins, so the order decides for a file that several
        // would accept.
        static const Loader order[] = {&KAudioSample::LoadWavFile, &KAudioSample::LoadAiffFile,
                                       &KAudioSample::LoadKAFFile, &KAudioSample::LoadFlacFile,
                                       &KAudioSample::LoadMpegFile};
        bool loaded = false;
        for (Loader loader : order)
        {
            // Only a KException means "try the next one"; an exception of another type leaves
            // LoadFile at once.
            try
            {
                (this->*loader)(path);
                loaded = true;
                break;
            }
            catch (const KException&)
            {
            }
        }
        // The message was translated before the path went in, hence the untranslated raise.
        if (!loaded)
            KRaiseUntranslated(KFormatterRef(KTranslate("Unknown audio format {0}.")).Arg(path).GetText());
    }
    // Checked after both routes, since a reader may succeed and still deliver no frames.
    if (frames < 1)
        KRaise("Empty audio file.");
}

// ---------------------------------------------------------------- conversions

void KPCMToFloat(float* destination, const int32_t* source, int32_t count, float scale)
{
    // The integer becomes a float first, so values needing more than 24 significant bits are
    // rounded before the scaling.
    for (int32_t i = 0; i < count; ++i)
        destination[i] = static_cast<float>(source[i]) * scale;
}

void KPCM16ToFloat(float* destination, const int16_t* source, int32_t count, float scale)
{
    for (int32_t i = 0; i < count; ++i)
        destination[i] = static_cast<float>(source[i]) * scale;
}

void KFloatInterleave(float* first, float* second, const float* source, int32_t valueCount)
{
    // An odd last word has no partner and is ignored: 7 words give 3 pairs.
    const int32_t count = valueCount / 2;
    int32_t f = 0;
    // Takes four pairs per round; with 6 pairs, this loop handles 0 to 3 and the next one 4 and 5.
    for (; f + 4 <= count; f += 4)
    {
        const float* s = source + 2 * f;
        first[f] = s[0];
        second[f] = s[1];
        first[f + 1] = s[2];
        second[f + 1] = s[3];
        first[f + 2] = s[4];
        second[f + 2] = s[5];
        first[f + 3] = s[6];
        second[f + 3] = s[7];
    }
    for (; f < count; ++f)
    {
        first[f] = source[2 * f];
        second[f] = source[2 * f + 1];
    }
}

void KSwap16(uint16_t* values, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        values[i] = __builtin_bswap16(values[i]);
}

void KSwap32(uint32_t* values, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        values[i] = __builtin_bswap32(values[i]);
}

void KSwapSampleBytes(void* data, int32_t byteLength, int32_t bytesPerSample)
{
    // Byte-wise, so the buffer needs no alignment.
    auto* bytes = static_cast<uint8_t*>(data);
    if (byteLength <= 0 || bytesPerSample < 2 || bytesPerSample > 4)
        return;
    // Bytes after the last whole sample stay as they are: 10 bytes of 3-byte samples swap 9.
    const int32_t count = byteLength / bytesPerSample;
    for (int32_t i = 0; i < count; ++i)
    {
        uint8_t* p = bytes + static_cast<ptrdiff_t>(i) * bytesPerSample;
        std::reverse(p, p + bytesPerSample);
    }
}

// The format stores its leading 1 bit explicitly, so the 64-bit mantissa is used as it stands, in
// two halves. For 44100 the exponent is 0x400E, which is 15 above the bias of 16383, and high is
// 0xAC440000; scaled by 2^(15 - 31) that gives 0xAC44, or 44100.
double KExtended80ToDouble(const uint8_t b[10])
{
    const int exponent = ((b[0] & 0x7F) << 8) | b[1];
    const uint32_t high = (static_cast<uint32_t>(b[2]) << 24) | (static_cast<uint32_t>(b[3]) << 16) |
                          (static_cast<uint32_t>(b[4]) << 8) | b[5];
    const uint32_t low = (static_cast<uint32_t>(b[6]) << 24) | (static_cast<uint32_t>(b[7]) << 16) |
                         (static_cast<uint32_t>(b[8]) << 8) | b[9];
    double value;
    // The highest exponent stands for both infinity and not-a-number, and both become HUGE_VAL
    // here. The sign is applied at the end to whichever value results.
    if (exponent == 0 && high == 0 && low == 0)
        value = 0.0;
    else if (exponent == 0x7FFF)
        value = HUGE_VAL;
    else
        value = std::ldexp(static_cast<double>(high), exponent - 16383 - 31) +
                std::ldexp(static_cast<double>(low), exponent - 16383 - 63);
    return (b[0] & 0x80) ? -value : value;
}

double KAmplitudeLinear(double x) { return x; }

double KAmplitudeAbs(double x) { return std::fabs(x); }

double KAmplitudeSquare(double x) { return x * x; }

// Maps -90 dB to 0 dB onto 0 to 1, dropping the sign: 0.1 is -20 dB and gives about 0.78. The
// threshold is the amplitude at -90 dB; it keeps zero away from the logarithm and the result from
// going negative. Amplitudes above 1 give more than 1.
double KAmplitudeDecibel90(double x)
{
    const double a = std::fabs(x);
    return a < 3.16227766e-5 ? 0.0 : 20.0 * std::log10(a) / 90.0 + 1.0;
}

// The same mapping over 120 dB: 0.001 is -60 dB and gives 0.5.
double KAmplitudeDecibel120(double x)
{
    const double a = std::fabs(x);
    return a < 1e-6 ? 0.0 : 20.0 * std::log10(a) / 120.0 + 1.0;
}

KAmplitudeTransform KGetAmplitudeTransform(int32_t index)
{
    static const KAmplitudeTransform transforms[] = {KAmplitudeLinear, KAmplitudeAbs, KAmplitudeSquare,
                                                     KAmplitudeDecibel90, KAmplitudeDecibel120};
    return index >= 0 && index < 5 ? transforms[index] : KAmplitudeLinear;
}

// ---------------------------------------------------------------- reader helpers

void KRaiseInvalidSampleFile(const char* detail) { KStream::RaiseInvalidContents(detail); }

int64_t KStreamBytesLeft(KStream& stream) { return KStream::BytesLeft(stream); }

void KStreamSkip(KStream& stream, int64_t count)
{
    // A zero or negative count from a file header can therefore never move the stream backwards.
    if (count <= 0)
        return;
    int64_t size = -1;
    int64_t position = -1;
    // A stream that cannot report its size or position may raise; the skip then falls back to a
    // relative seek.
    try
    {
        size = stream.GetSize();
        position = stream.GetPosition();
    }
    catch (const KException&)
    {
        size = -1;
    }
    // With size 1000 and position 990, a skip of 50 stops at 1000.
    if (size >= 0 && position >= 0)
        stream.Seek(std::min(size, position + count), KStream::FromStart);
    else
        stream.Seek(count, KStream::FromCurrent);
}

bool KStreamReadBounded(KStream& stream, int64_t count, std::vector<uint8_t>& data)
{
    data.clear();
    const int64_t left = KStreamBytesLeft(stream);
    // Rejects a count larger than the rest of the file before any memory is taken. An unknown
    // length (-1) passes, and the loop below finds the end instead.
    if (count < 0 || (left >= 0 && count > left))
        return false;
    // 150000 bytes arrive as pieces of 65536, 65536 and 18928, so a false count on a stream of
    // unknown length costs at most one piece beyond what was read.
    while (static_cast<int64_t>(data.size()) < count)
    {
        const int32_t piece =
            static_cast<int32_t>(std::min<int64_t>(ReadPiece, count - static_cast<int64_t>(data.size())));
        const size_t at = data.size();
        data.resize(at + static_cast<size_t>(piece));
        int32_t got = 0;
        while (got < piece)
        {
            const int32_t n = stream.Read(data.data() + at + got, piece - got);
            // The piece was sized in advance, so after a false result data.size() does not tell
            // how many bytes arrived.
            if (n <= 0)
                return false;
            got += n;
        }
    }
    return true;
}

int32_t KStreamReadUpTo(KStream& stream, void* buffer, int32_t count)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    int32_t total = 0;
    while (total < count)
    {
        const int32_t got = stream.Read(bytes + total, count - total);
        // Short reads are continued; only a read that brings nothing ends the loop, and the bytes
        // gathered so far still count.
        if (got <= 0)
            break;
        total += got;
    }
    return total;
}
