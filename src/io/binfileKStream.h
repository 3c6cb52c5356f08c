// mp3dec::binfileKStream: a KStream (not owned) as the byte source of the MPEG audio decoder
// classes. The source starts at the stream's position when it is made and ends at the stream's
// end; a stream whose size is unknown is read sequentially. Errors of the stream end the source
// (the decoder classes are not written for exceptions): reads give 0 and seeks fail from then on,
// and failed() tells. Peeks read the stream ahead: while the adapter is in use the stream is read
// through it only.
#pragma once

#include <cstdint>

#include "io/KStream.h"
#include "platform/mpeg/binfile.h"

namespace mp3dec
{

class binfileKStream : public binfile
{
public:
    // [any thread] Over the stream from its current position.
    explicit binfileKStream(KStream& stream);
    ~binfileKStream() override = default;

    KStream& stream() const { return input.GetStream(); }
    // Whether the stream raised while it was read or moved.
    bool failed() const { return failed_; }

protected:
    int rawread(void* buffer, int len) override;
    int64_t rawseek(int64_t pos) override;

private:
    KStreamDecoderInput input;
    bool failed_ = false;
};

}  // namespace mp3dec
