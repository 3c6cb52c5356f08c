/*
 * Compresses what is written to it or decompresses what is read from it, with another stream on
 * the compressed side. Init fixes the direction and starts the codec. When deflating, Write passes
 * the codec's output to the target, and Finish has to follow because the codec holds data back;
 * End raises if that was left out. When inflating, Read fetches blocks from the target until the
 * caller's buffer is full or the compressed data ends. The running total counts uncompressed bytes
 * in both directions.
 */
#include "io/KZLibStream.h"

#include <algorithm>
#include <new>

#include "core/KException.h"

KZLibStream::KZLibStream() = default;

KZLibStream::KZLibStream(KStream* targetStream, bool deflate, int32_t quality) { Init(targetStream, deflate, quality); }

KZLibStream::~KZLibStream()
{
    // An unfinished deflating stream (an exception is passing, say) is released without a word.
    Release();
    target = nullptr;
}

// Integer division gives steps of ten: quality 1 to 10 becomes level 0, 60 becomes 5, and 91 or
// more becomes 9.
int KZLibStream::CompressionLevel(int32_t quality) { return std::clamp((quality - 1) / 10, 0, 9); }

void KZLibStream::Release() noexcept { codec.Stop(); }

void KZLibStream::CheckLimit()
{
    if (outputLimit >= 0 && total > outputLimit)
        RaiseInvalidContent(KException::StreamData);
}

// Truncated data, corrupt data and an exceeded limit share this text; the code is General for the
// first and StreamData for the other two.
void KZLibStream::RaiseInvalidContent(int32_t code) { KRaise("Source compressed stream has invalid content.", code); }

void KZLibStream::Init(KStream* targetStream, bool deflate, int32_t quality)
{
    End();
    deflating = deflate;
    target = targetStream;
    total = 0;
    ended = false;
    if (target == nullptr)
        return;

    if (!codec.Start(deflating, CompressionLevel(quality)))
        KRaise(deflating ? "Could not initialize deflating." : "Could not initialize inflating.",
               KException::StreamOpen);
}

KStream* KZLibStream::GetSubstream() { return target; }

void KZLibStream::Write(const void* bytes, int32_t count)
{
    if (count <= 0 || bytes == nullptr)
        return;
    if (!deflating)
        KStream::Write(bytes, count);
    if (!codec.IsStarted())
        KRaise("ZLIB stream is not initialized.", KException::StreamState);

    codec.SetInput(static_cast<const uint8_t*>(bytes), static_cast<uint32_t>(count));
    // A completely filled block means the codec may have more to give, so the loop repeats until a
    // block has room left.
    do
    {
        codec.SetOutput(outputBuffer, BlockSize);
        if (codec.Run(KZlib::Flush::None) == KZlib::Status::StreamError)
            KRaise("ZLIB stream is not initialized.", KException::StreamState);
        const int32_t produced = BlockSize - static_cast<int32_t>(codec.OutputLeft());
        if (produced > 0)
            target->Write(outputBuffer, produced);
    } while (codec.OutputLeft() == 0);
    // Drops the codec's pointer to the caller's bytes, which need not live beyond this call.
    codec.SetInput(nullptr, 0);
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
    if (!codec.IsStarted())
        KRaise("ZLIB stream is not initialized.", KException::StreamState);

    // Outside data: one byte beyond the limit shows that the data goes on past it.
    int32_t allowed = count;
    // With a limit of 100, a total of 90 and 50 bytes wanted, 11 are allowed. If all 11 arrive,
    // the total is 101 and CheckLimit raises; if the data ends after 10, they are returned.
    if (outputLimit >= 0)
        allowed = static_cast<int32_t>(std::clamp<int64_t>(outputLimit - total + 1, 1, count));

    codec.SetOutput(static_cast<uint8_t*>(buffer), static_cast<uint32_t>(allowed));
    for (;;)
    {
        if (codec.InputLeft() == 0)
        {
            // Whole blocks are requested, so the target's position may end up behind the
            // compressed data. Getting nothing here means the data stopped before its end was
            // recognized.
            const int32_t got = target->Read(inputBuffer, BlockSize);
            if (got <= 0)
                RaiseInvalidContent(KException::General);
            codec.SetInput(inputBuffer, static_cast<uint32_t>(std::min<int32_t>(got, BlockSize)));
        }
        const uint32_t inBefore = codec.InputLeft();
        const uint32_t outBefore = codec.OutputLeft();
        const KZlib::Status status = codec.Run(KZlib::Flush::Sync);
        if (status == KZlib::Status::StreamEnd)
        {
            ended = true;
            const int32_t produced = allowed - static_cast<int32_t>(codec.OutputLeft());
            total += produced;
            CheckLimit();
            return produced;
        }
        if (status == KZlib::Status::DataError || status == KZlib::Status::StreamError)
            RaiseInvalidContent(KException::StreamData);
        // No progress with both input and room left would loop for ever.
        if (status == KZlib::Status::NoProgress && codec.InputLeft() > 0 && codec.OutputLeft() > 0 &&
            codec.InputLeft() == inBefore && codec.OutputLeft() == outBefore)
            RaiseInvalidContent(KException::StreamData);
        if (codec.OutputLeft() == 0)
            break;
    }
    total += allowed;
    CheckLimit();
    return allowed;
}

int64_t KZLibStream::GetPosition() { return total; }

void KZLibStream::Flush()
{
    if (target == nullptr)
        KRaise("ZLIB stream is not initialized.", KException::StreamState);
    // Reaches the target only; bytes the codec still holds come out with Finish.
    target->Flush();
}

bool KZLibStream::IsEndOfStream()
{
    // The target may be exhausted while the codec still has data to give, so when inflating the
    // end is the one Read met in the compressed data.
    if (!deflating)
        return ended;
    if (target == nullptr)
        KRaise("ZLIB stream is not initialized.", KException::StreamState);
    return target->IsEndOfStream();
}

bool KZLibStream::IsOpen() { return true; }

void KZLibStream::End()
{
    if (target == nullptr)
        return;
    if (!deflating)
    {
        Release();
    }
    else if (codec.IsStarted())
    {
        KRaise("ZLIB stream has not been terminated.", KException::StreamData);
    }
    // The target is only forgotten, neither closed nor deleted.
    target = nullptr;
}

void KZLibStream::Finish()
{
    if (!deflating || !codec.IsStarted())
        return;
    codec.SetInput(nullptr, 0);
    KZlib::Status status = KZlib::Status::Ok;
    do
    {
        codec.SetOutput(outputBuffer, BlockSize);
        status = codec.Run(KZlib::Flush::Finish);
        if (status == KZlib::Status::StreamError)
            break;
        const int32_t produced = BlockSize - static_cast<int32_t>(codec.OutputLeft());
        if (produced > 0)
            target->Write(outputBuffer, produced);
    } while (codec.OutputLeft() == 0 && status != KZlib::Status::StreamEnd);
    // Stopping the codec marks the stream as finished: a second Finish does nothing, End passes
    // and a further Write raises.
    codec.Stop();
}
