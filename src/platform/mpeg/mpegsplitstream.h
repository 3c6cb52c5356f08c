// The MPEG audio of an MPEG-1 or MPEG-2 program stream: a binfile that gives the payload of the
// packets of one elementary stream, in order, from a program stream read from another binfile.
// Pack headers, system headers and the packets of other streams are passed over; bytes that are
// no packet are scanned past to the next start code. The result cannot seek; its length is
// unknown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/mpeg/binfile.h"

namespace mp3dec
{

class mpegsplitstream : public binfile
{
public:
    // The first MPEG audio stream.
    static constexpr int firstaudiostream = 0xC0;

    mpegsplitstream() = default;
    ~mpegsplitstream() override { close(); }

    // [any thread] Opens the split over a source that is at a pack header (00 00 01 BA) of a
    // program stream, for the packets of stream id streamid (0xBD..0xEF). False when the source
    // does not start with a valid pack header or the id is not a stream id; nothing is read then.
    bool open(binfile& source, int streamid);
    void close();

protected:
    int rawread(void* buffer, int len) override;

private:
    // Scans to the next packet of the stream and makes its payload current; false at the end.
    bool nextpacket();
    int getbyte();
    bool getbytes(uint8_t* bytes, int count);
    bool skipbytes(int count);

    binfile* source_ = nullptr;
    int streamid_ = 0;
    bool ended_ = false;
    std::vector<uint8_t> payload_;
    size_t payloadAt_ = 0;
    uint8_t in_[4096] = {};  // bytes read from the source and not yet parsed
    int inAt_ = 0;
    int inCount_ = 0;
};

}  // namespace mp3dec
