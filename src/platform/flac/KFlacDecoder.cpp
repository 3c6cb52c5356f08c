/*
 * Runs libFLAC's callback decoder on behalf of a Client. Create makes the native object, Init
 * clears the state of the last run and registers the static callbacks, and ProcessUntilEndOfStream
 * lets libFLAC call them until it stops. Exceptions must not cross libFLAC's C frames, so the
 * callbacks that read, deliver or report keep them in thrown_ for ProcessUntilEndOfStream to throw
 * again. failed_ is the shared stop flag: once it is set, the next read or block aborts the
 * decoding.
 */
#include "platform/flac/KFlacDecoder.h"

#include <FLAC/stream_decoder.h>

namespace KFlac
{

namespace
{
FLAC__StreamDecoder* Native(void* decoder) { return static_cast<FLAC__StreamDecoder*>(decoder); }
}  // namespace

// The C callbacks: each turns libFLAC's call into the client's and keeps every exception inside.
struct Decoder::Callbacks
{
    // data is the this pointer that Init registered, so the Decoder must stay at its address while
    // libFLAC may call back.
    static Decoder& Self(void* data) { return *static_cast<Decoder*>(data); }

    static FLAC__StreamDecoderReadStatus Read(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                              void* data)
    {
        Decoder& d = Self(data);
        if (d.failed_ || *bytes == 0)
        {
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        }
        try
        {
            const size_t asked = *bytes;
            const ReadStatus status = d.client_->Read(buffer, *bytes);
            // A client that reports more than was asked for must not make libFLAC read past its
            // own buffer.
            if (*bytes > asked)
                *bytes = asked;
            switch (status)
            {
            case ReadStatus::Continue:
                // Continue without bytes counts as the end; otherwise libFLAC could keep asking a
                // source that gives nothing.
                return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                                   : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
            case ReadStatus::EndOfStream:
                // Last bytes that arrive together with the end are delivered first; the end itself
                // is reported by a later read that gives none.
                return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                                   : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
            case ReadStatus::Abort: break;
            }
        }
        catch (...)
        {
            d.thrown_ = std::current_exception();
        }
        // Abort and a caught exception both arrive here; only the exception also leaves something
        // in thrown_.
        d.failed_ = true;
        *bytes = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    }

    static FLAC__StreamDecoderSeekStatus Seek(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data)
    {
        Decoder& d = Self(data);
        try
        {
            return d.client_->Seek(offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                           : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
        }
        catch (...)
        {
            // A source that cannot seek is no reason to stop: libFLAC only seeks on request.
            return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
        }
    }

    // Unlike in Read, an exception here or in Length only becomes an error status: failed_ and
    // thrown_ stay as they are.
    static FLAC__StreamDecoderTellStatus Tell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data)
    {
        Decoder& d = Self(data);
        try
        {
            uint64_t at = 0;
            if (!d.client_->Tell(at))
                return FLAC__STREAM_DECODER_TELL_STATUS_UNSUPPORTED;
            *offset = at;
            return FLAC__STREAM_DECODER_TELL_STATUS_OK;
        }
        catch (...)
        {
            return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
        }
    }

    static FLAC__StreamDecoderLengthStatus Length(const FLAC__StreamDecoder*, FLAC__uint64* length, void* data)
    {
        Decoder& d = Self(data);
        try
        {
            uint64_t size = 0;
            if (!d.client_->Length(size))
                return FLAC__STREAM_DECODER_LENGTH_STATUS_UNSUPPORTED;
            *length = size;
            return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
        }
        catch (...)
        {
            return FLAC__STREAM_DECODER_LENGTH_STATUS_ERROR;
        }
    }

    static FLAC__bool Eof(const FLAC__StreamDecoder*, void* data)
    {
        Decoder& d = Self(data);
        // Claims the end after a failure, so that libFLAC does not go on asking the client.
        if (d.failed_)
            return true;
        try
        {
            return d.client_->IsEndOfStream();
        }
        catch (...)
        {
            d.thrown_ = std::current_exception();
            d.failed_ = true;
            return true;
        }
    }

    static FLAC__StreamDecoderWriteStatus Write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                const FLAC__int32* const buffer[], void* data)
    {
        Decoder& d = Self(data);
        if (d.failed_ || !d.haveInfo_)
        {
            // A block before the stream information cannot be placed.
            d.failed_ = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        if (frame->header.channels != d.info_.channels || frame->header.bits_per_sample != d.info_.bitsPerSample)
        {
            // A block that does not match the stream information would leave channels short or
            // values out of range for the client.
            d.failed_ = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        try
        {
            if (d.client_->OnBlock(buffer, d.info_.channels, frame->header.blocksize))
                return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }
        catch (...)
        {
            d.thrown_ = std::current_exception();
        }
        d.failed_ = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }

    static void Metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data)
    {
        Decoder& d = Self(data);
        if (d.failed_ || metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;
        const FLAC__StreamMetadata_StreamInfo& s = metadata->data.stream_info;
        StreamInfo info;
        info.totalSamples = s.total_samples;
        info.sampleRate = s.sample_rate;
        info.channels = s.channels;
        info.bitsPerSample = s.bits_per_sample;
        if (info.channels < 1 || info.channels > kMaxChannels || info.bitsPerSample < 4 || info.bitsPerSample > 32)
        {
            // libFLAC cannot be stopped from here; the next read or block stops it.
            d.failed_ = true;
            return;
        }
        // Kept before the client is told, because Write checks the channels and depth of each
        // block against it.
        d.info_ = info;
        d.haveInfo_ = true;
        try
        {
            if (d.client_->OnStreamInfo(info))
                return;
        }
        catch (...)
        {
            d.thrown_ = std::current_exception();
        }
        d.failed_ = true;
    }

    static void Error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* data)
    {
        Decoder& d = Self(data);
        try
        {
            // A reported error does not set failed_, so a stream with a damaged frame can still
            // decode to the end and count as a success. Only an exception from the client stops
            // it.
            d.client_->OnError(static_cast<int>(status));
        }
        catch (...)
        {
            d.thrown_ = std::current_exception();
            d.failed_ = true;
        }
    }
};

Decoder::~Decoder() { Delete(); }

bool Decoder::Create()
{
    // Frees an earlier decoder first, so calling Create again does not leak; the client is
    // forgotten with it.
    Delete();
    decoder_ = FLAC__stream_decoder_new();
    return decoder_ != nullptr;
}

void Decoder::Delete() noexcept
{
    if (decoder_ == nullptr)
        return;
    FLAC__stream_decoder_delete(Native(decoder_));
    decoder_ = nullptr;
    client_ = nullptr;
}

bool Decoder::SetMd5Checking(bool check)
{
    if (decoder_ == nullptr)
        return false;
    // libFLAC accepts this only before Init, and finishing a run puts the setting back to off, so
    // it has to be set again for each run.
    return FLAC__stream_decoder_set_md5_checking(Native(decoder_), check);
}

InitStatus Decoder::Init(Client& client)
{
    if (decoder_ == nullptr)
        return InitStatus::NoDecoder;
    client_ = &client;
    info_ = StreamInfo{};
    haveInfo_ = false;
    failed_ = false;
    md5Matched_ = true;
    thrown_ = nullptr;
    const FLAC__StreamDecoderInitStatus status = FLAC__stream_decoder_init_stream(
        Native(decoder_), &Callbacks::Read, &Callbacks::Seek, &Callbacks::Tell, &Callbacks::Length, &Callbacks::Eof,
        &Callbacks::Write, &Callbacks::Metadata, &Callbacks::Error, this);
    if (status != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    {
        // Without a client, ProcessUntilEndOfStream returns false instead of running a decoder
        // that did not start.
        client_ = nullptr;
        return InitStatus::Refused;
    }
    return InitStatus::Ok;
}

bool Decoder::ProcessUntilEndOfStream()
{
    if (decoder_ == nullptr || client_ == nullptr)
        return false;
    bool ok = FLAC__stream_decoder_process_until_end_of_stream(Native(decoder_));
    // The state must be read before finishing, which resets it. A run counts as a success only if
    // it stopped at the end of the stream.
    const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(Native(decoder_));
    if (state != FLAC__STREAM_DECODER_END_OF_STREAM)
        ok = false;
    // Finishing checks the MD5 signature and makes the decoder ready for another Init.
    md5Matched_ = FLAC__stream_decoder_finish(Native(decoder_));
    // The client is not used after this point, and another call returns false until the next Init.
    client_ = nullptr;
    if (thrown_)
    {
        // thrown_ is emptied before the throw, so the decoder does not hold on to the exception.
        // libFLAC is already finished by now, so Init can be called again even after a throw.
        std::exception_ptr e = thrown_;
        thrown_ = nullptr;
        std::rethrow_exception(e);
    }
    // Reaching the end is not enough: a failure set by a callback or missing stream information
    // also gives false. An MD5 mismatch does not, and is told by Md5Matched alone.
    return ok && !failed_ && haveInfo_;
}

}  // namespace KFlac
