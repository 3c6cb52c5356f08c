// KStream: the abstract byte stream every reader and writer of the system works
// on, and KDispatchStream, the base of the filter streams that forward to
// another stream.
//
// A stream class overrides only the services it supports; every other service
// raises KException "Service "{0}" is not implemented." (code 1) naming it.
// Streams are not synchronised: one thread uses a stream at a time.
#pragma once

#include <cstdint>

#include "core/KEncoding.h"
#include "core/KObjectList.h"  // KObject
#include "core/KString.h"

class KStream : public KObject, public KEncoding::ByteStream
{
public:
    // Seek origins.
    enum SeekOrigin : int32_t
    {
        FromStart = 0,
        FromCurrent = 1,
        FromEnd = 2,
    };

    // ReadLine results.
    enum ReadLineResult : int32_t
    {
        LineComplete = 0,  // the line's end was found, or the data ended after at least one byte
        LineCut = 1,       // the buffer filled first; the rest of the line stays unread
        NoMoreData = 2,    // nothing was read: the data had ended
    };

    // Fixed chunk sizes of the operations built on the services.
    enum : int32_t
    {
        ZeroChunk = 1024,
        CopyChunk = 4096,
        SeekChunk = 1024,
        HexChunk = 128,
        TextChunk = 256,
    };

    KStream() = default;
    ~KStream() override;

    // ---- the fifteen services, in slot order

    // The stream this one works on. Base: raises, "return substream".
    virtual KStream* GetSubstream();
    // Writes all count bytes. Base: raises, "write to stream".
    void Write(const void* bytes, int32_t count) override;
    // Writes count zero bytes through Write, at most 1024 per call.
    virtual void WriteZeros(int64_t count);
    // Up to count bytes; the number read (0 at the end). Base: raises, "read from stream".
    int32_t Read(void* buffer, int32_t count) override;
    // One line into an 8-bit buffer of bufferSize bytes (the terminating zero
    // counts); a ReadLineResult. Base: byte by byte through Read: 0 and 10 end
    // the line, 13 is skipped.
    virtual int32_t ReadLine(char* buffer, int32_t bufferSize);
    // The UTF-8 bytes of the text, no terminator, through Write.
    virtual void WriteString(const KString& text);
    // WriteString, then one line feed (10).
    virtual void WriteLine(const KString& text);
    // origin: a SeekOrigin. Base: forward only, by reading and discarding;
    // backwards raises (code 1, "backward seek in a stream"); another origin
    // raises "Invalid seek origin." (code 2).
    virtual void Seek(int64_t offset, int32_t origin);
    // Base: raises, "get stream position".
    virtual int64_t GetPosition();
    // Base: raises, "flush stream".
    virtual void Flush();
    // Base: raises, "end of stream test".
    virtual bool IsEndOfStream();
    // Cuts the stream at the current position. Base: raises, "truncate stream".
    virtual void Truncate();
    // Base: raises, "stream size detection".
    virtual int64_t GetSize();
    // Base: true.
    virtual bool IsOpen();

    // ---- operations built on the services

    // Reads up to 4096 bytes at a time and writes them to target, until a read
    // gives fewer than 4096.
    void CopyTo(KStream& target);
    // The rest of the stream (from offset 0 when fromStart) as upper-case
    // hexadecimal text, two digits per byte, high nibble first.
    KString ReadHex(bool fromStart);
    // One byte per pair of hexadecimal digits (either case); a final odd
    // character is ignored. A non-digit raises "Invalid character to be
    // converted to a number." (code 0).
    void WriteHex(const KString& text);
    // The rest of the stream (from offset 0 when fromStart) as text: zero bytes
    // become line feeds, bytes are widened with sign extension, and the control
    // characters 1-8 and 11-31 are removed.
    KString ReadText(bool fromStart);
    // Raises "Could not read required data from stream." (code 256): for
    // readers whose Read gave fewer bytes than the format needs.
    [[noreturn]] static void RaiseReadError();
    // Raises "Invalid file contents. " followed by the detail, both translated (code 256): for
    // readers that meet data their format does not allow.
    [[noreturn]] static void RaiseInvalidContents(const char* detail);
    // The bytes between the stream's position and its end; -1 when the stream cannot tell.
    static int64_t BytesLeft(KStream& stream);

    // Reads exactly count bytes or raises RaiseReadError (a helper for format readers).
    void ReadExactly(void* buffer, int32_t count);
    // One line of any stream through its ReadLine, in pieces of TextChunk bytes (appended while
    // ReadLine reports a cut line), bytes widened as 8-bit text. False only when the stream had
    // ended and nothing was read.
    static bool ReadTextLine(KStream& stream, KString& text);

protected:
    KStream(const KStream&) = default;
    KStream& operator=(const KStream&) = default;
};

// The base of streams that forward to a target stream. The target is never owned.
class KDispatchStream : public KStream
{
public:
    explicit KDispatchStream(KStream* target = nullptr) : target(target) {}
    ~KDispatchStream() override;

    KStream* GetTarget() const { return target; }
    void SetTarget(KStream* stream) { target = stream; }

protected:
    // The target, or raises "Stream has no target stream." (code 258).
    KStream& Target() const;

    KStream* target;
};

// Feeds a decoder kit that pulls raw bytes itself (the MPEG audio decoder)
// from a stream (not owned). The kit's callbacks are C code: these never
// raise; a stream error answers -1.
class KStreamDecoderInput
{
public:
    // Measures the stream's length (GetSize; -1 when it has none).
    explicit KStreamDecoderInput(KStream& stream);

    KStream& GetStream() const { return *stream; }
    int64_t GetLength() const { return length; }
    // Read(buffer, count): the count read, or -1.
    int32_t RawRead(void* buffer, int32_t count) noexcept;
    // Reads, then seeks back by what was read: the count, or -1.
    int32_t RawPeek(void* buffer, int32_t count) noexcept;
    // Seek(position, from the start), then the position reached, or -1.
    int64_t RawSeek(int64_t position) noexcept;

private:
    KStream* stream;
    int64_t length = -1;
};
