/*
 * Serves the decoder's raw reads and seeks from a KStream, and remembers the first failure so that
 * later calls no longer reach the stream.
 */
#include "io/binfileKStream.h"

#include "core/KException.h"

namespace mp3dec
{

binfileKStream::binfileKStream(KStream& stream) : input(stream)
{
    int64_t start = 0;
    if (input.GetLength() >= 0)
    {
        try
        {
            start = stream.GetPosition();
        }
        catch (const KException&)
        {
            start = -1;
        }
    }
    // A stream of 1000 bytes standing at 200 opens with start 200 and length 800; without a usable
    // length or position it is read sequentially.
    if (input.GetLength() >= 0 && start >= 0 && start <= input.GetLength())
        openbinfile(modereadseek, start, input.GetLength() - start);
    else
        openbinfile(moderead, 0, -1);
}

int binfileKStream::rawread(void* buffer, int len)
{
    if (failed_)
        return 0;
    const int32_t n = input.RawRead(buffer, len);
    if (n < 0)
    {
        failed_ = true;
        return 0;
    }
    return n;
}

int64_t binfileKStream::rawseek(int64_t pos)
{
    if (failed_)
        return -1;
    const int64_t at = input.RawSeek(pos);
    if (at < 0)
        failed_ = true;
    return at;
}

}  // namespace mp3dec
