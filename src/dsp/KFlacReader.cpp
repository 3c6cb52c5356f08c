/*
 * Decodes a FLAC stream into a float sample in two phases. While LoadFlacSample runs the decoder,
 * the decoder calls back into KFlacReader, which feeds it bytes, checks the stream information and
 * appends scaled integers per channel. The stream information has to come before the blocks,
 * because OnBlock relies on the count, channels and multiplier stored from it. Conversion to float
 * starts only after the decoder is deleted. Stream exceptions in the positioning calls become a
 * false answer, while a refused or failed decode ends in a raised error.
 */
#include "dsp/KFlacReader.h"

#include <algorithm>
#include <climits>

#include "core/KException.h"
#include "dsp/KAudioSample.h"
#include "io/KStream.h"

namespace
{

// About 2^-31, which maps the full 32-bit range onto -1 .. 1. A 16-bit sample of 16384 is first
// multiplied by 65536 to 1073741824 and then comes out as about 0.5.
constexpr float Scale32 = 4.6566134e-10f;
constexpr int32_t MinRate = 11000;
constexpr int32_t MaxRate = 9999999;
// The sample keeps a guard on either side of its frames.
constexpr int64_t MaxFrames = INT32_MAX - 2;

}  // namespace

KFlac::ReadStatus KFlacReader::Read(uint8_t* buffer, size_t& bytes)
{
    if (bytes == 0)
        return KFlac::ReadStatus::Abort;
    // The stream counts in int32_t, so a larger request is cut; the decoder learns the real number
    // through bytes.
    const int32_t want = static_cast<int32_t>(std::min<size_t>(bytes, INT32_MAX));
    const int32_t got = stream->Read(buffer, want);
    bytes = got > 0 ? static_cast<size_t>(got) : 0;
    return bytes == 0 ? KFlac::ReadStatus::EndOfStream : KFlac::ReadStatus::Continue;
}

bool KFlacReader::Seek(uint64_t offset)
{
    try
    {
        // Without the limit, an offset above INT64_MAX would turn negative in the cast.
        stream->Seek(static_cast<int64_t>(std::min<uint64_t>(offset, INT64_MAX)), KStream::FromStart);
    }
    catch (const KException&)
    {
        return false;
    }
    return true;
}

// Streams that cannot tell their position or size (pipes) answer "unknown" rather than failing
// the load.
bool KFlacReader::Tell(uint64_t& offset)
{
    try
    {
        const int64_t position = stream->GetPosition();
        if (position < 0)
            return false;
        offset = static_cast<uint64_t>(position);
        return true;
    }
    catch (const KException&)
    {
        return false;
    }
}

bool KFlacReader::Length(uint64_t& length)
{
    try
    {
        const int64_t size = stream->GetSize();
        if (size < 0)
            return false;
        length = static_cast<uint64_t>(size);
        return true;
    }
    catch (const KException&)
    {
        return false;
    }
}

bool KFlacReader::IsEndOfStream()
{
    try
    {
        return stream->IsEndOfStream();
    }
    catch (const KException&)
    {
        return false;
    }
}

bool KFlacReader::OnStreamInfo(const KFlac::StreamInfo& info)
{
    // A count of 3000000000 becomes -1294967296 here, which IsAcceptable refuses as not positive.
    totalSamples = static_cast<int32_t>(static_cast<uint32_t>(info.totalSamples));
    sampleRate = static_cast<int32_t>(std::min<uint32_t>(info.sampleRate, INT32_MAX));
    channels = static_cast<int32_t>(std::min<uint32_t>(info.channels, INT32_MAX));
    bits = static_cast<int32_t>(std::min<uint32_t>(info.bitsPerSample, INT32_MAX));
    multiplier = bits == 8 ? 1 << 24 : bits == 16 ? 1 << 16 : bits == 24 ? 1 << 8 : 1;
    // A stream the sample cannot hold is not decoded at all.
    return IsAcceptable();
}

bool KFlacReader::IsAcceptable() const
{
    return bits >= 8 && bits <= 64 && totalSamples > 0 && sampleRate >= MinRate && sampleRate <= MaxRate &&
           channels >= 1 && channels <= static_cast<int32_t>(KFlac::kMaxChannels);
}

bool KFlacReader::OnBlock(const int32_t* const* samples, uint32_t blockChannels, uint32_t samplesPerChannel)
{
    // Frames past the stream information's count are not kept, so a small file that claims
    // little but expands to much cannot take up memory without end.
    const int64_t have = static_cast<int64_t>(channelData[0].size());
    const int64_t limit = std::min<int64_t>(MaxFrames, static_cast<uint32_t>(totalSamples));
    // With 1000 frames announced and 900 held, a block of 4096 adds 100; once the limit is
    // reached, take stays 0.
    const int64_t take = std::min<int64_t>(samplesPerChannel, std::max<int64_t>(0, limit - have));
    const uint32_t count = std::min<uint32_t>(blockChannels, static_cast<uint32_t>(channels));
    for (uint32_t c = 0; c < count && c < KFlac::kMaxChannels; ++c)
    {
        std::vector<int32_t>& out = channelData[c];
        const int32_t* in = samples[c];
        // The product is formed unsigned because shifting a negative sample up must not overflow a
        // signed type: -1 at 8 bits becomes 0xFF000000, which is -16777216.
        if (multiplier == 1)
            out.insert(out.end(), in, in + take);
        else
            for (int64_t i = 0; i < take; ++i)
                out.push_back(static_cast<int32_t>(static_cast<uint32_t>(in[i]) * static_cast<uint32_t>(multiplier)));
    }
    return true;
}

void LoadFlacSample(KAudioSample& sample, KStream& stream)
{
    // Released first, so a load that raises does not leave the previous audio in place.
    sample.Release();
    KFlac::Decoder decoder;
    if (!decoder.Create())
        KRaise("Error allocating flac decoder.");
    decoder.SetMd5Checking(true);
    KFlacReader reader(stream);
    if (decoder.Init(reader) != KFlac::InitStatus::Ok)
    {
        decoder.Delete();
        KRaise("Error initializing flac decoder.");
    }
    const bool decoded = decoder.ProcessUntilEndOfStream();
    decoder.Delete();
    // The second test also catches a stream that never delivered its information: bits is then
    // still 0.
    if (!decoded || !reader.IsAcceptable())
        KRaise("Could not load flac file.");

    // The length comes from what was decoded, not from the announced count, which may be larger.
    const int32_t frames = static_cast<int32_t>(reader.channelData[0].size());
    sample.SetBits(reader.bits);
    sample.Resize(reader.channels, reader.sampleRate, frames, false);
    for (int32_t c = 0; c < reader.channels; ++c)
    {
        std::vector<int32_t>& data = reader.channelData[c];
        // A channel that came short (a damaged block) is padded with silence.
        data.resize(static_cast<size_t>(frames), 0);
        KPCMToFloat(sample.GetChannelData(c), data.data(), frames, Scale32);
        // Swapping with an empty vector frees this channel's integers at once, so memory falls as
        // the conversion proceeds.
        std::vector<int32_t>().swap(data);
    }
}
