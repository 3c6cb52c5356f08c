// The MPEG-1/2/2.5 audio decoder (layers I, II and III) over libmpg123: probes the first frame
// header of a binfile and decodes it to 16-bit little-endian PCM, interleaved for stereo. The
// decoder reads the source sequentially only, so any binfile serves (also a program-stream split).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/mpeg/binfile.h"

namespace mp3dec
{

class ampegdecoder
{
public:
    // What the first frame header says.
    struct header
    {
        int version = 0;     // 1 (MPEG-1), 2 (MPEG-2) or 25 (MPEG-2.5)
        int layer = 0;       // 1, 2 or 3
        int samplerate = 0;  // Hz
        bool stereo = false;
        int bitrate = 0;     // bits per second; 0 for the free format
        int64_t offset = 0;  // of the header from the source's position
    };

    // The bytes the header probe looks ahead at most.
    static constexpr int probebytes = 65536;

    ampegdecoder() = default;
    ~ampegdecoder() { close(); }
    ampegdecoder(const ampegdecoder&) = delete;
    ampegdecoder& operator=(const ampegdecoder&) = delete;

    // [any thread] Finds the first frame header within probebytes of the source's position,
    // looking ahead only (nothing is consumed). A header counts when the frame after it starts
    // with a matching header, or when that frame lies past the bytes there are. For layer III on a
    // seekable source the bit rate is the mean of the first 8 frames found in a row. False when
    // no header is found.
    static bool getheader(binfile& source, header& info);
    // [any thread] The header of four bytes, or false when they are none.
    static bool parseheader(const uint8_t* bytes, header& info);
    // [any thread] The byte size of the frame of a header; 0 for the free format.
    static int framebytes(const uint8_t* bytes);

    // [any thread] Starts decoding the source from its position; bits must be 16. The output has
    // the channel count of the first frame header (later frames are mixed to it). The source
    // must outlive the decoding. False when libmpg123 cannot start or bits is not 16.
    bool open(binfile& source, int bits);
    void close();
    bool isopen() const { return handle_ != nullptr; }

    // [any thread] Up to len bytes of PCM, the bytes in order; the number given, 0 at the end of
    // the stream, -1 when decoding failed before any byte came (no more comes then).
    int read(void* buffer, int len);
    // The output's rate and channel count: from the first header until the first PCM comes.
    int samplerate() const { return samplerate_; }
    int channels() const { return channels_; }

private:
    bool feed();
    int decodemore();

    void* handle_ = nullptr;  // libmpg123's mpg123_handle
    binfile* source_ = nullptr;
    int samplerate_ = 0;
    int channels_ = 0;
    bool sourceended_ = false;
    bool ended_ = false;
    bool formatseen_ = false;
    std::vector<uint8_t> pending_;  // decoded bytes not yet given (a partial sample frame)
    size_t pendingAt_ = 0;
};

}  // namespace mp3dec
