#include "dsp/KMpegReader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "dsp/KAudioSample.h"
#include "io/binfileKStream.h"
#include "platform/mpeg/ampegdecoder.h"
#include "platform/mpeg/binfile.h"
#include "platform/mpeg/mpegsplitstream.h"

namespace
{

// The frame sync is searched for this far into a file that starts with something else.
constexpr int SyncScanBytes = 1024;
// An ID3 version 1 tag: 128 bytes at the very end, starting with "TAG".
constexpr int64_t TrailingTagBytes = 128;
// The output buffer starts at most this large and grows with what really decodes.
constexpr int64_t FirstBufferLimit = 16 << 20;
// DecodePCM takes a 32-bit byte count.
constexpr int64_t OutputLimit = INT32_MAX - 64;
constexpr int DecodePiece = 65536;

[[noreturn]] void RaiseBadHeader() { KRaiseInvalidSampleFile("Invalid MPEG header in WAVe file."); }

uint32_t U32LE(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint32_t U32BE(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

uint32_t U16BE(const uint8_t* p) { return (static_cast<uint32_t>(p[0]) << 8) | p[1]; }

// Skips the chunks of a RIFF file up to its "data" chunk; the data chunk's length (negative: to
// the end of the file).
int64_t FindRiffData(mp3dec::binfile& file)
{
    uint8_t header[12];
    if (!file.readall(header, 12))
        RaiseBadHeader();
    for (;;)
    {
        uint8_t chunk[8];
        if (!file.readall(chunk, 8))
            RaiseBadHeader();
        const int32_t length = static_cast<int32_t>(U32LE(chunk + 4));
        if (std::memcmp(chunk, "data", 4) == 0)
            return length;
        if (length < 0)
            RaiseBadHeader();
        // Chunks are padded to an even length; a chunk cut by the end of the file leaves nothing
        // to read for the next identifier.
        file.skip(static_cast<int64_t>(length) + (length & 1));
    }
}

// Moves past the frame sync's first byte, or raises when none comes within the scan range.
void ScanToSync(mp3dec::binfile& file)
{
    for (int skipped = 0;; ++skipped)
    {
        uint8_t pair[2];
        if (file.peek(pair, 2) == 2)
        {
            const uint32_t value = U16BE(pair);
            if (value > 0xFFEF && value != 0xFFFF)
                return;
        }
        if (skipped >= SyncScanBytes || !file.skip(1))
            RaiseBadHeader();
    }
}

// The audio from the current position to the end, without an ID3 version 1 tag there; false when
// the file cannot seek (it is then read to its end as it is).
bool OpenUpToTrailingTag(mp3dec::binfile& file, mp3dec::abinfile& window)
{
    if (!file.seekable() || file.size() < 0)
        return false;
    const int64_t start = file.tell();
    int64_t end = file.size();
    if (end - TrailingTagBytes >= start && file.seek(end - TrailingTagBytes) >= 0)
    {
        uint8_t tag[3];
        if (file.readall(tag, 3) && std::memcmp(tag, "TAG", 3) == 0)
            end -= TrailingTagBytes;
    }
    if (file.seek(start) != start)
        return false;
    return window.open(file, end - start);
}

}  // namespace

void LoadMpegSample(KAudioSample& sample, KStream& stream)
{
    sample.Release();
    mp3dec::binfileKStream file(stream);
    const int64_t totalLength = file.size();
    uint8_t head[4] = {};
    const int headBytes = file.peek(head, 4);

    mp3dec::mpegsplitstream split;
    mp3dec::abinfile window;
    mp3dec::binfile* source = &file;
    bool tagTest = false;
    if (headBytes >= 4 && head[0] == 0 && head[1] == 0 && head[2] == 1 && head[3] == 0xBA)
    {
        if (!split.open(file, mp3dec::mpegsplitstream::firstaudiostream))
            KRaiseInvalidSampleFile("MPEG stream header error.");
        source = &split;
    }
    else if (headBytes >= 4 && std::memcmp(head, "RIFF", 4) == 0)
    {
        const int64_t length = FindRiffData(file);
        // A negative length (as streaming writers leave it) runs to the end of the file.
        if (!window.open(file, length))
            RaiseBadHeader();
        source = &window;
    }
    else if (headBytes >= 4 && std::memcmp(head, "INFO", 4) == 0)
    {
        uint8_t info[8];
        if (!file.readall(info, 8))
            RaiseBadHeader();
        const int32_t length = static_cast<int32_t>(U32BE(info + 4));
        if (length < 0)
            RaiseBadHeader();
        file.skip(length);
        tagTest = true;
    }
    else if (headBytes >= 3 && std::memcmp(head, "ID3", 3) == 0)
    {
        uint8_t tag[10];
        if (!file.readall(tag, 10))
            RaiseBadHeader();
        // Four bytes of seven bits each.
        const int64_t size = (static_cast<int64_t>(tag[6] & 0x7F) << 21) | ((tag[7] & 0x7F) << 14) |
                             ((tag[8] & 0x7F) << 7) | (tag[9] & 0x7F);
        file.skip(size);
        tagTest = true;
    }
    else if (headBytes >= 2 && U16BE(head) >= 0xFFF0)
        tagTest = true;
    else
    {
        ScanToSync(file);
        tagTest = true;
    }
    if (tagTest && OpenUpToTrailingTag(file, window))
        source = &window;

    mp3dec::ampegdecoder::header info;
    if (!mp3dec::ampegdecoder::getheader(*source, info) || info.samplerate <= 0)
        KRaiseInvalidSampleFile("Error initializing MPEG decoder.");
    mp3dec::ampegdecoder decoder;
    if (!decoder.open(*source, 16))
        KRaiseInvalidSampleFile("Error decompressing MPEG stream.");

    const int32_t channels = info.stereo ? 2 : 1;
    const int64_t bytesPerSecond = static_cast<int64_t>(channels) * 2 * info.samplerate;
    // The duration the bit rate promises plus a second to start with; a free-format stream (no
    // bit rate) or a source of unknown length starts with one second. The buffer grows as long as
    // decoded bytes come, so long streams are decoded in full.
    int64_t first = bytesPerSecond;
    if (info.bitrate > 0 && totalLength > 0)
        first = (totalLength * 1000 / (static_cast<int64_t>(info.bitrate) * 128) + 1) * bytesPerSecond;
    first = std::clamp<int64_t>(first, DecodePiece, FirstBufferLimit);
    std::vector<uint8_t> output(static_cast<size_t>(first));
    int64_t decoded = 0;
    for (;;)
    {
        if (decoded == static_cast<int64_t>(output.size()))
        {
            if (decoded >= OutputLimit)
                break;
            output.resize(static_cast<size_t>(std::min<int64_t>(decoded * 2, OutputLimit)));
        }
        const int want =
            static_cast<int>(std::min<int64_t>(DecodePiece, static_cast<int64_t>(output.size()) - decoded));
        const int got = decoder.read(output.data() + decoded, want);
        if (got <= 0)
            break;
        decoded += got;
    }
    decoder.close();

    sample.SetBits(16);
    sample.DecodePCM(output.data(), static_cast<int32_t>(decoded), 16, channels, true);
    sample.SetSampleRate(info.samplerate);
}
