/*
 * Extracts one elementary stream from an MPEG program stream and offers it as a sequential
 * binfile. rawread() copies from payload_ and calls nextpacket() when that is used up;
 * nextpacket() scans for start codes, passes over what is not wanted and stores the next packet's
 * payload. Its input comes through in_, a block buffer shared by getbyte(), getbytes() and
 * skipbytes(), so the source usually stands further on than the parsing. Once ended_ is set, no
 * more packets are looked for until the next open().
 */
#include "platform/mpeg/mpegsplitstream.h"

#include <algorithm>
#include <cstring>

namespace mp3dec
{

namespace
{
constexpr int kPackStart = 0xBA;
constexpr int kSystemHeader = 0xBB;
constexpr int kProgramEnd = 0xB9;

// Whether four bytes are a pack start code.
bool IsPackHeader(const uint8_t* b) { return b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == kPackStart; }
}  // namespace

bool mpegsplitstream::open(binfile& source, int streamid)
{
    close();
    if (!source.isopen() || &source == this || streamid < 0xBD || streamid > 0xEF)
        return false;
    // Peeking leaves the pack header in place, so nextpacket() parses it again as the first start
    // code.
    uint8_t head[5] = {};
    if (source.peek(head, 5) != 5 || !IsPackHeader(head))
        return false;
    // The byte after the start code tells the two kinds apart: top bits 01 for MPEG-2, 0010 for
    // MPEG-1.
    if ((head[4] & 0xC0) != 0x40 && (head[4] & 0xF0) != 0x20)
        return false;
    source_ = &source;
    streamid_ = streamid;
    ended_ = false;
    openbinfile(moderead, 0, -1);
    return true;
}

void mpegsplitstream::close()
{
    source_ = nullptr;
    ended_ = true;
    payload_.clear();
    payloadAt_ = 0;
    inAt_ = inCount_ = 0;
    closebinfile();
}

// Refills in_ only when every byte in it was taken; -1 means that the source gave no more.
int mpegsplitstream::getbyte()
{
    if (inAt_ == inCount_)
    {
        if (source_ == nullptr)
            return -1;
        inCount_ = std::max(0, source_->read(in_, static_cast<int>(sizeof in_)));
        inAt_ = 0;
        if (inCount_ == 0)
            return -1;
    }
    return in_[inAt_++];
}

bool mpegsplitstream::getbytes(uint8_t* bytes, int count)
{
    while (count > 0)
    {
        // getbyte() is used here just to refill: it leaves inAt_ at 1, and stepping back to 0
        // returns the byte it took.
        if (inAt_ == inCount_ && getbyte() >= 0)
            --inAt_;  // refilled; take the bytes below
        if (inAt_ == inCount_)
            return false;
        const int n = std::min(count, inCount_ - inAt_);
        std::memcpy(bytes, in_ + inAt_, static_cast<size_t>(n));
        inAt_ += n;
        bytes += n;
        count -= n;
    }
    return true;
}

// Steps over bytes block by block; false when the input ends first, with the bytes up to there
// consumed.
bool mpegsplitstream::skipbytes(int count)
{
    while (count > 0)
    {
        if (inAt_ == inCount_ && getbyte() >= 0)
            --inAt_;
        if (inAt_ == inCount_)
            return false;
        const int n = std::min(count, inCount_ - inAt_);
        inAt_ += n;
        count -= n;
    }
    return true;
}

bool mpegsplitstream::nextpacket()
{
    payload_.clear();
    payloadAt_ = 0;
    while (!ended_)
    {
        // Find the next start code 00 00 01 xx.
        int zeros = 0;
        int code = -1;
        for (;;)
        {
            const int b = getbyte();
            if (b < 0)
                break;
            // Any run of two or more zeros before the 1 will do, so 00 00 00 01 C0 is found as
            // well.
            if (b == 0)
                ++zeros;
            else if (b == 1 && zeros >= 2)
            {
                code = getbyte();
                break;
            }
            else
                zeros = 0;
        }
        if (code < 0 || code == kProgramEnd)
        {
            ended_ = true;
            break;
        }
        if (code == kPackStart)
        {
            uint8_t pack[10];
            // When the input ends inside a header, the loop goes round once more, and the failing
            // getbyte() then sets ended_.
            if (!getbytes(pack, 1))
                continue;
            if ((pack[0] & 0xC0) == 0x40)
            {
                // MPEG-2: ten bytes in all, the last one's low bits count the stuffing after it.
                if (getbytes(pack + 1, 9))
                    skipbytes(pack[9] & 7);
            }
            else if ((pack[0] & 0xF0) == 0x20)
                skipbytes(7);  // MPEG-1: eight bytes in all
            continue;
        }
        if (code < kSystemHeader)
            continue;  // not a system start code: look further
        uint8_t size[2];
        if (!getbytes(size, 2))
            continue;
        // The length is big-endian and counts the bytes after it: 07 DD is 2013.
        const int length = size[0] << 8 | size[1];
        if (code != streamid_)
        {
            // Skipping by length matters: the payload of another stream may itself contain 00 00
            // 01 and would be taken for a start code.
            skipbytes(length);
            continue;
        }
        std::vector<uint8_t> packet(static_cast<size_t>(length));
        // A packet cut off by the end of the input is dropped whole.
        if (!getbytes(packet.data(), length))
        {
            ended_ = true;
            break;
        }
        // The packet header: MPEG-2 ('10' marker, header data length), or MPEG-1 (stuffing, buffer
        // size, time stamps).
        size_t at = 0;
        // The third byte counts the optional header bytes after it: with 5 there, the payload
        // starts at 8.
        if (length >= 3 && (packet[0] & 0xC0) == 0x80)
            at = 3 + static_cast<size_t>(packet[2]);
        else
        {
            // Example for MPEG-1: FF FF 40 20 21 has two stuffing bytes (at = 2), a buffer size
            // (at = 4) and one time stamp, so the payload starts at 9.
            while (at < packet.size() && at < 16 && packet[at] == 0xFF)
                ++at;
            if (at < packet.size() && (packet[at] & 0xC0) == 0x40)
                at += 2;
            if (at < packet.size() && (packet[at] & 0xF0) == 0x20)
                at += 5;
            else if (at < packet.size() && (packet[at] & 0xF0) == 0x30)
                at += 10;
            else if (at < packet.size() && packet[at] == 0x0F)
                at += 1;
            else
                at = packet.size() + 1;  // not a valid header: drop the packet
        }
        // Packets without payload end here too, so a true result guarantees at least one byte,
        // which rawread() relies on to advance.
        if (at >= packet.size())
            continue;
        payload_.assign(packet.begin() + static_cast<std::ptrdiff_t>(at), packet.end());
        return true;
    }
    return false;
}

// Joins packets: a request for 150 bytes takes 100 from one payload and 50 from the next. Fewer
// than len come only at the end.
int mpegsplitstream::rawread(void* buffer, int len)
{
    auto* out = static_cast<uint8_t*>(buffer);
    int done = 0;
    while (done < len)
    {
        if (payloadAt_ == payload_.size() && !nextpacket())
            break;
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(len - done), payload_.size() - payloadAt_));
        std::memcpy(out + done, payload_.data() + payloadAt_, static_cast<size_t>(n));
        payloadAt_ += static_cast<size_t>(n);
        done += n;
    }
    return done;
}

}  // namespace mp3dec
