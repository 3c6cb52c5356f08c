/*
 * Puts zlib between the caller and a target stream: Write deflates the caller's bytes and passes
 * the output on in blocks, while Read pulls compressed blocks from the target and inflates
 * straight into the caller's buffer. The zlib state in zstream lives from a successful Init until
 * Finish, End or destruction, and its absence makes Write and Read raise. A deflating stream needs
 * Finish before End or another Init, since Finish writes the tail of the compressed data.
 */
#include "io/KZlibStream.h"

#include <zlib.h>

#include <algorithm>
#include <new>

#include "core/KException.h"

KZLibStream::KZLibStream() = default;

KZLibStream::KZLibStream(KStream* targetStream, bool deflate, int32_t quality)
{
    Init(targetStream, deflate, quality);
}

// End is not used here because it raises for an unfinished deflating stream, and an exception
// leaving a destructor ends the program.
KZLibStream::~KZLibStream()
{
    // An unfinished deflating stream (an exception is passing, say) is released without a word.
    Release();
    target = nullptr;
}

int KZLibStream::CompressionLevel(int32_t quality)
{
    // Quality 100 gives 99 / 10 = 9, 50 gives 4, and 1 to 10 give 0, which stores without
    // compressing. The clamp catches values such as -50 (-5) and 1000 (99).
    return std::clamp((quality - 1) / 10, 0, 9);
}

void KZLibStream::Release() noexcept
{
    if (zstream == nullptr)
        return;
    // The end call must match the init call, so deflating may not change while zstream exists.
    if (deflating)
        deflateEnd(zstream);
    else
        inflateEnd(zstream);
    delete zstream;
    zstream = nullptr;
}

void KZLibStream::CheckLimit()
{
    if (outputLimit >= 0 && total > outputLimit)
        RaiseInvalidContent(KException::StreamData);
}

void KZLibStream::RaiseInvalidContent(int32_t code)
{
    KRaise("Source compressed stream has invalid content.", code);
}

void KZLibStream::Init(KStream* targetStream, bool deflate, int32_t quality)
{
    // Must come before the assignments: End judges the old stream by the old mode, and when it
    // raises for an unfinished deflating stream, that stream is still intact and can be finished.
    End();
    deflating = deflate;
    target = targetStream;
    total = 0;
    ended = false;
    if (target == nullptr)
        return;

    zstream = new z_stream{};
    zstream->zalloc = Z_NULL;
    zstream->zfree = Z_NULL;
    zstream->opaque = Z_NULL;
    zstream->next_in = Z_NULL;
    zstream->avail_in = 0;
    const int status = deflating ? deflateInit(zstream, CompressionLevel(quality)) : inflateInit(zstream);
    if (status != Z_OK)
    {
        // zlib frees its own state when the initialisation fails.
        delete zstream;
        zstream = nullptr;
        KRaise(deflating ? "Could not initialize deflating." : "Could not initialize inflating.",
               KException::StreamOpen);
    }
}

KStream* KZLibStream::GetSubstream()
{
    return target;
}

void KZLibStream::Write(const void* bytes, int32_t count)
{
    if (count <= 0 || bytes == nullptr)
        return;
    if (!deflating)
        KStream::Write(bytes, count);
    if (zstream == nullptr)
        KRaise("ZLIB stream is not initialized.", KException::StreamState);

    zstream->next_in = static_cast<Bytef*>(const_cast<void*>(bytes));
    zstream->avail_in = static_cast<uInt>(count);
    // A completely filled output buffer may mean that zlib holds more, so the loop goes on until a
    // pass leaves room; by then all the input has been taken.
    do
    {
        zstream->next_out = outputBuffer;
        zstream->avail_out = BlockSize;
        const int status = deflate(zstream, Z_NO_FLUSH);
        if (status == Z_STREAM_ERROR)
            KRaise("ZLIB stream is not initialized.", KException::StreamState);
        const int32_t produced = BlockSize - static_cast<int32_t>(zstream->avail_out);
        if (produced > 0)
            target->Write(outputBuffer, produced);
    } while (zstream->avail_out == 0);
    zstream->next_in = Z_NULL;
    zstream->avail_in = 0;
    total += count;
}

int32_t KZLibStream::Read(void* buffer, int32_t count)
{
    if (count <= 0 || buffer == nullptr)
        return 0;
    if (deflating)
        return KStream::Read(buffer, count);
    if (ended)
        return 0;
    if (zstream == nullptr)
        KRaise("ZLIB stream is not initialized.", KException::StreamState);

    // Outside data: one byte beyond the limit shows that the data goes on past it.
    int32_t allowed = count;
    // With a limit of 100, 96 bytes out and a count of 50, allowed is 5. Data ending at 100 then
    // passes, while a fifth byte makes total 101 and CheckLimit raises.
    if (outputLimit >= 0)
        allowed = static_cast<int32_t>(std::clamp<int64_t>(outputLimit - total + 1, 1, count));

    zstream->next_out = static_cast<Bytef*>(buffer);
    zstream->avail_out = static_cast<uInt>(allowed);
    for (;;)
    {
        // Input left from an earlier Read is used up first. Blocks are fetched whole, so the
        // target may end up standing past the end of the compressed data.
        if (zstream->avail_in == 0)
        {
            const int32_t got = target->Read(inputBuffer, BlockSize);
            if (got <= 0)
                RaiseInvalidContent(KException::General);
            zstream->next_in = inputBuffer;
            zstream->avail_in = static_cast<uInt>(std::min<int32_t>(got, BlockSize));
        }
        const uInt inBefore = zstream->avail_in;
        const uInt outBefore = zstream->avail_out;
        const int status = inflate(zstream, Z_SYNC_FLUSH);
        if (status == Z_STREAM_END)
        {
            ended = true;
            const int32_t produced = allowed - static_cast<int32_t>(zstream->avail_out);
            total += produced;
            CheckLimit();
            return produced;
        }
        if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_STREAM_ERROR)
            RaiseInvalidContent(KException::StreamData);
        // No progress with both input and room left would loop for ever.
        if (status == Z_BUF_ERROR && zstream->avail_in > 0 && zstream->avail_out > 0 &&
            zstream->avail_in == inBefore && zstream->avail_out == outBefore)
            RaiseInvalidContent(KException::StreamData);
        if (zstream->avail_out == 0)
            break;
    }
    // Reached only with the room used up. A request shortened by the limit has now passed it and
    // raises, so a normal return here gives the full count.
    total += allowed;
    CheckLimit();
    return allowed;
}

int64_t KZLibStream::GetPosition()
{
    return total;
}

void KZLibStream::Flush()
{
    if (target == nullptr)
        KRaise("ZLIB stream is not initialized.", KException::StreamState);
    target->Flush();
}

bool KZLibStream::IsEndOfStream()
{
    if (!deflating)
        return ended;
    if (target == nullptr)
        KRaise("ZLIB stream is not initialized.", KException::StreamState);
    return target->IsEndOfStream();
}

bool KZLibStream::IsOpen()
{
    return true;
}

void KZLibStream::End()
{
    if (target == nullptr)
        return;
    if (!deflating)
    {
        Release();
    }
    else if (zstream != nullptr)
    {
        // Raised before anything is cleared, so the caller can still call Finish and then End.
        KRaise("ZLIB stream has not been terminated.", KException::StreamData);
    }
    zstream = nullptr;
    target = nullptr;
}

void KZLibStream::Finish()
{
    if (!deflating || zstream == nullptr)
        return;
    zstream->next_in = Z_NULL;
    zstream->avail_in = 0;
    int status = Z_OK;
    do
    {
        zstream->next_out = outputBuffer;
        zstream->avail_out = BlockSize;
        status = deflate(zstream, Z_FINISH);
        if (status == Z_STREAM_ERROR)
            break;
        const int32_t produced = BlockSize - static_cast<int32_t>(zstream->avail_out);
        if (produced > 0)
            target->Write(outputBuffer, produced);
    } while (zstream->avail_out == 0 && status != Z_STREAM_END);
    // The target stays set, so End is still due; a second Finish does nothing.
    deflateEnd(zstream);
    delete zstream;
    zstream = nullptr;
}
