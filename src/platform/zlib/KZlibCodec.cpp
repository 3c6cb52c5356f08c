/*
 * Holds one zlib stream on the heap behind an opaque pointer and drives it step by step. Start
 * fixes the direction, SetInput and SetOutput point the stream at the caller's memory, and Run
 * takes one step and maps zlib's result to Status; InputLeft and OutputLeft then tell how much is
 * left over. With no stream running, the setters do nothing, the counts are 0 and Run gives
 * StreamError.
 */
#include "platform/zlib/KZlibCodec.h"

#include <zlib.h>

namespace KZlib
{

namespace
{
z_stream* Stream(void* state) { return static_cast<z_stream*>(state); }
}  // namespace

Codec::~Codec() { Stop(); }

bool Codec::Start(bool deflating, int level)
{
    Stop();
    auto* z = new z_stream{};
    z->zalloc = Z_NULL;
    z->zfree = Z_NULL;
    z->opaque = Z_NULL;
    z->next_in = Z_NULL;
    z->avail_in = 0;
    const int status = deflating ? deflateInit(z, level) : inflateInit(z);
    if (status != Z_OK)
    {
        // zlib frees its own state when the initialisation fails.
        delete z;
        return false;
    }
    state_ = z;
    deflating_ = deflating;
    return true;
}

void Codec::Stop() noexcept
{
    if (state_ == nullptr)
        return;
    // Each direction has its own end function, so deflating_ must still be the value Start set for
    // this stream.
    if (deflating_)
        deflateEnd(Stream(state_));
    else
        inflateEnd(Stream(state_));
    delete Stream(state_);
    state_ = nullptr;
}

void Codec::SetInput(const uint8_t* bytes, uint32_t count)
{
    if (state_ == nullptr)
        return;
    // zlib keeps this pointer between calls, so the bytes must stay valid while Run consumes them.
    Stream(state_)->next_in = const_cast<Bytef*>(bytes);
    Stream(state_)->avail_in = bytes != nullptr ? count : 0;
}

void Codec::SetOutput(uint8_t* bytes, uint32_t count)
{
    if (state_ == nullptr)
        return;
    Stream(state_)->next_out = bytes;
    Stream(state_)->avail_out = bytes != nullptr ? count : 0;
}

uint32_t Codec::InputLeft() const { return state_ != nullptr ? Stream(state_)->avail_in : 0; }

uint32_t Codec::OutputLeft() const { return state_ != nullptr ? Stream(state_)->avail_out : 0; }

Status Codec::Run(Flush flush)
{
    if (state_ == nullptr)
        return Status::StreamError;
    int mode = Z_NO_FLUSH;
    if (flush == Flush::Sync)
        mode = Z_SYNC_FLUSH;
    else if (flush == Flush::Finish)
        mode = Z_FINISH;
    const int status = deflating_ ? deflate(Stream(state_), mode) : inflate(Stream(state_), mode);
    switch (status)
    {
    case Z_OK: return Status::Ok;
    case Z_STREAM_END: return Status::StreamEnd;
    // Not fatal in zlib: with more input or output room the same stream can go on.
    case Z_BUF_ERROR: return Status::NoProgress;
    case Z_STREAM_ERROR: return Status::StreamError;
    default: return Status::DataError;  // Z_NEED_DICT, Z_DATA_ERROR, Z_MEM_ERROR
    }
}

}  // namespace KZlib
