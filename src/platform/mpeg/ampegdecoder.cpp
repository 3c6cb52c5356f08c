/*
 * Reads MPEG audio frame headers and turns the frames into PCM through libmpg123's feed interface.
 * open() peeks at the first header to settle the output's channel count; read() then hands out
 * bytes from pending_ and calls decodemore() whenever that buffer is used up. decodemore() asks
 * libmpg123 for PCM and, when it lacks input, has feed() pull the next block from the source. Two
 * flags steer this: sourceended_ says that no more input comes, ended_ that read() must not decode
 * again. open() has to succeed before read() gives anything.
 */
#include "platform/mpeg/ampegdecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <mpg123.h>
#include <mutex>

namespace mp3dec
{

namespace
{

mpg123_handle* Native(void* handle) { return static_cast<mpg123_handle*>(handle); }

// Kilobits per second by [MPEG-1 ? 0 : 1][layer - 1][index].
const int kBitrates[2][3][16] = {
    {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    },
    {
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
    },
};

// Hz by [version bits][index]; version bits 0 = MPEG-2.5, 2 = MPEG-2, 3 = MPEG-1.
const int kRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};

constexpr size_t kPendingBytes = 32768;
constexpr int kFeedBytes = 16384;
// Decoder calls in a row that neither take input nor give output before decoding is given up.
constexpr int kMaxIdleCalls = 256;

// Bit rate, padding and channel mode may differ between frames of one stream, so they are left out
// of the comparison.
bool SameStream(const ampegdecoder::header& a, const ampegdecoder::header& b)
{
    return a.version == b.version && a.layer == b.layer && a.samplerate == b.samplerate;
}

}  // namespace

// Needs four readable bytes and leaves info untouched on failure. Example: FF FB 90 00 has version
// bits 3 (MPEG-1), layer bits 1 (layer 4 - 1 = 3), bit rate index 9 (128 kbit/s) and rate index 0
// (44100 Hz).
bool ampegdecoder::parseheader(const uint8_t* b, header& info)
{
    if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0)
        return false;
    const int versionBits = (b[1] >> 3) & 3;
    const int layerBits = (b[1] >> 1) & 3;
    const int bitrateIndex = b[2] >> 4;
    const int rateIndex = (b[2] >> 2) & 3;
    // Refusing the reserved values here also keeps the zero row of kRates and a layer of 4 out of
    // the lookups below.
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 15 || rateIndex == 3 || (b[3] & 3) == 2)
        return false;
    header h;
    h.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    h.layer = 4 - layerBits;
    h.samplerate = kRates[versionBits][rateIndex];
    h.stereo = (b[3] >> 6) != 3;
    h.bitrate = kBitrates[h.version == 1 ? 0 : 1][h.layer - 1][bitrateIndex] * 1000;
    info = h;
    return true;
}

// The division is cut to whole bytes: MPEG-1 layer III at 128 kbit/s and 44100 Hz gives 144 x
// 128000 / 44100 = 417, or 418 with padding. Four bytes that are no header give 0 too.
int ampegdecoder::framebytes(const uint8_t* b)
{
    header h;
    if (!parseheader(b, h) || h.bitrate == 0)
        return 0;
    const int padding = (b[2] >> 1) & 1;
    if (h.layer == 1)
        return (12 * h.bitrate / h.samplerate + padding) * 4;
    // Layer III frames of MPEG-2 and 2.5 hold 576 samples instead of 1152, hence 72 in place of
    // 144.
    if (h.layer == 3 && h.version != 1)
        return 72 * h.bitrate / h.samplerate + padding;
    return 144 * h.bitrate / h.samplerate + padding;
}

bool ampegdecoder::getheader(binfile& source, header& info)
{
    std::vector<uint8_t> bytes(probebytes);
    const int n = source.peek(bytes.data(), probebytes);
    for (int i = 0; i + 4 <= n; ++i)
    {
        header first;
        if (!parseheader(&bytes[static_cast<size_t>(i)], first))
            continue;
        const int size = framebytes(&bytes[static_cast<size_t>(i)]);
        // The sync bits can turn up by chance in other data, so the next header must agree. A
        // free-format header has no computed size and is taken without this check.
        if (size > 0 && i + size + 4 <= n)
        {
            header next;
            if (!parseheader(&bytes[static_cast<size_t>(i + size)], next) || !SameStream(first, next))
                continue;
        }
        first.offset = i;
        if (first.layer == 3 && size > 0 && source.seekable())
        {
            // The mean bit rate of the first frames, for streams of varying rate.
            int64_t sum = 0;
            int frames = 0;
            int at = i;
            header h;
            // The first pass takes the frame at i itself. Two frames of 128 and 160 kbit/s give a
            // mean of 144000.
            while (frames < 8 && at + 4 <= n && parseheader(&bytes[static_cast<size_t>(at)], h) &&
                   SameStream(first, h) && framebytes(&bytes[static_cast<size_t>(at)]) > 0)
            {
                sum += h.bitrate;
                ++frames;
                at += framebytes(&bytes[static_cast<size_t>(at)]);
            }
            if (frames > 0)
                first.bitrate = static_cast<int>(sum / frames);
        }
        info = first;
        return true;
    }
    return false;
}

bool ampegdecoder::open(binfile& source, int bits)
{
    // Closing first means that a failed open leaves the decoder closed, not on its former source.
    close();
    if (bits != 16 || !source.isopen())
        return false;
    static std::once_flag started;
    std::call_once(started, [] { mpg123_init(); });
    int error = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &error);
    if (mh == nullptr)
        return false;
    header first;
    const bool probed = getheader(source, first);
    // With a single channel count allowed, libmpg123 mixes later frames to it. Without a probed
    // header both are allowed and the first decoded format decides.
    const int channels = probed ? (first.stereo ? MPG123_STEREO : MPG123_MONO) : (MPG123_MONO | MPG123_STEREO);
    // The default output formats are cleared so that only the 16-bit ones added below remain;
    // decodemore() takes any other encoding as a failure.
    bool ok = mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0) == MPG123_OK && mpg123_format_none(mh) == MPG123_OK;
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t r = 0; ok && r < count; ++r)
        ok = mpg123_format(mh, rates[r], channels, MPG123_ENC_SIGNED_16) == MPG123_OK;
    if (!ok || mpg123_open_feed(mh) != MPG123_OK)
    {
        mpg123_delete(mh);
        return false;
    }
    handle_ = mh;
    source_ = &source;
    samplerate_ = probed ? first.samplerate : 0;
    channels_ = probed ? (first.stereo ? 2 : 1) : 0;
    sourceended_ = false;
    ended_ = false;
    formatseen_ = false;
    // Allocates the full buffer up front; resize(0) keeps the capacity while pending_ starts
    // empty.
    pending_.assign(kPendingBytes, 0);
    pending_.resize(0);
    pendingAt_ = 0;
    return true;
}

void ampegdecoder::close()
{
    if (handle_ != nullptr)
    {
        mpg123_close(Native(handle_));
        mpg123_delete(Native(handle_));
    }
    handle_ = nullptr;
    source_ = nullptr;
    ended_ = true;
    pending_.clear();
    pendingAt_ = 0;
}

// False has two meanings that decodemore() tells apart by sourceended_: set when the source gave
// nothing more, clear when libmpg123 refused the block.
bool ampegdecoder::feed()
{
    if (sourceended_ || source_ == nullptr)
        return false;
    uint8_t bytes[kFeedBytes];
    const int n = source_->read(bytes, kFeedBytes);
    if (n <= 0)
    {
        sourceended_ = true;
        return false;
    }
    return mpg123_feed(Native(handle_), bytes, static_cast<size_t>(n)) == MPG123_OK;
}

// Call it only when pending_ is used up, as its content is overwritten. Gives the new byte count,
// 0 at the end and -1 on failure.
int ampegdecoder::decodemore()
{
    mpg123_handle* mh = Native(handle_);
    for (int idle = 0; idle < kMaxIdleCalls; ++idle)
    {
        pending_.resize(kPendingBytes);
        size_t done = 0;
        const int rc = mpg123_read(mh, pending_.data(), pending_.size(), &done);
        pending_.resize(std::min(done, kPendingBytes));
        pendingAt_ = 0;
        // PCM is handed on before rc is looked at, so bytes that arrive together with a request
        // for more input are not lost.
        if (!pending_.empty())
        {
            if constexpr (std::endian::native == std::endian::big)
                for (size_t i = 0; i + 1 < pending_.size(); i += 2)
                    std::swap(pending_[i], pending_[i + 1]);
            return static_cast<int>(pending_.size());
        }
        switch (rc)
        {
        case MPG123_NEED_MORE:
            if (!feed())
                return sourceended_ ? 0 : -1;
            // The loop's ++idle makes this 0: taking input counts as progress and restarts the
            // limit.
            idle = -1;
            break;
        case MPG123_NEW_FORMAT:
        {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK || encoding != MPG123_ENC_SIGNED_16)
                return -1;
            if (formatseen_ && rate != samplerate_)
                return 0;  // another stream follows at another rate: this one has ended
            samplerate_ = static_cast<int>(rate);
            channels_ = channels;
            formatseen_ = true;
            break;
        }
        case MPG123_OK: break;
        case MPG123_DONE: return 0;
        default: return -1;
        }
    }
    return -1;
}

int ampegdecoder::read(void* buffer, int len)
{
    if (handle_ == nullptr || len <= 0 || buffer == nullptr)
        return handle_ == nullptr ? -1 : 0;
    auto* out = static_cast<uint8_t*>(buffer);
    int done = 0;
    while (done < len)
    {
        if (pendingAt_ == pending_.size())
        {
            if (ended_)
                break;
            const int n = decodemore();
            if (n <= 0)
            {
                ended_ = true;
                // A failure after some bytes still gives those bytes; as ended_ is set, the next
                // call returns 0, not -1.
                if (n < 0 && done == 0)
                    return -1;
                break;
            }
        }
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(len - done), pending_.size() - pendingAt_));
        std::memcpy(out + done, pending_.data() + pendingAt_, static_cast<size_t>(n));
        pendingAt_ += static_cast<size_t>(n);
        done += n;
    }
    return done;
}

}  // namespace mp3dec
