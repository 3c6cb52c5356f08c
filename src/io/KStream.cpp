/*
 * Gives the stream services their default behaviour and builds line, text, hexadecimal and copy
 * operations on top of them. Services without a usable default raise, so a class that overrides
 * Read alone already gets line reading, copying and reading the rest as text. The chunked loops
 * take a read shorter than the chunk as the end of the data, so an overriding Read should fill the
 * request while data remains. At the end, an adapter turns exceptions into -1 for decoders that
 * call back from C.
 */
#include "io/KStream.h"

#include <algorithm>
#include <cstring>

#include "core/KChar.h"
#include "core/KException.h"

namespace
{
const char HexDigits[] = "0123456789ABCDEF";
}

KStream::~KStream() = default;

KStream* KStream::GetSubstream() { KRaiseNotImplemented("return substream"); }

void KStream::Write(const void*, int32_t) { KRaiseNotImplemented("write to stream"); }

// Splits the count over one shared zero block: 2500 becomes writes of 1024, 1024 and 452. Zero or
// a negative count writes nothing.
void KStream::WriteZeros(int64_t count)
{
    static const uint8_t zeros[ZeroChunk] = {};
    while (count > 0)
    {
        int32_t chunk = static_cast<int32_t>(std::min<int64_t>(count, ZeroChunk));
        Write(zeros, chunk);
        count -= chunk;
    }
}

int32_t KStream::Read(void*, int32_t) { KRaiseNotImplemented("read from stream"); }

int32_t KStream::ReadLine(char* buffer, int32_t bufferSize)
{
    if (buffer == nullptr || bufferSize < 1)
        KRaise("Invalid buffer size.", KException::BadArgument);
    // Turns into LineComplete with the first stored byte, so a last line without a terminator is
    // still delivered, and only the call after it reports NoMoreData.
    int32_t result = NoMoreData;
    int32_t stored = 0;
    // One place is kept for the terminating zero; a bufferSize of 1 therefore stores nothing and
    // reports LineCut.
    while (stored < bufferSize - 1)
    {
        uint8_t byte = 0;
        if (Read(&byte, 1) < 1)
        {
            buffer[stored] = 0;
            return result;
        }
        if (byte == 0 || byte == 10)
        {
            buffer[stored] = 0;
            return LineComplete;
        }
        if (byte == 13)
            continue;
        buffer[stored++] = static_cast<char>(byte);
        result = LineComplete;
    }
    buffer[stored] = 0;
    // A line that fits exactly is also reported as cut, because its end has not been read yet.
    // With a buffer of 4, "abc" and its line feed give "abc" cut, then an empty complete line.
    return LineCut;
}

void KStream::WriteString(const KString& text)
{
    std::string bytes = text.ToUTF8();
    if (!bytes.empty())
        Write(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void KStream::WriteLine(const KString& text)
{
    WriteString(text);
    const uint8_t lineFeed = 10;
    Write(&lineFeed, 1);
}

void KStream::Seek(int64_t offset, int32_t origin)
{
    // Turns each origin into a distance from the current position: offset -10 from the end, with
    // size 100 and position 40, gives 50 bytes to skip. FromCurrent asks for neither position nor
    // size, so it works on streams that offer only Read.
    int64_t distance = 0;
    switch (origin)
    {
    case FromStart: distance = offset - GetPosition(); break;
    case FromCurrent: distance = offset; break;
    case FromEnd: distance = offset + GetSize() - GetPosition(); break;
    default: KRaise("Invalid seek origin.", KException::BadArgument);
    }
    if (distance < 0)
        KRaiseNotImplemented("backward seek in a stream");
    uint8_t discard[SeekChunk];
    while (distance > 0)
    {
        int32_t chunk = static_cast<int32_t>(std::min<int64_t>(distance, SeekChunk));
        int32_t got = Read(discard, chunk);
        // The data ended first: the seek stops there without raising, so callers that care must
        // compare the position.
        if (got < chunk)
            return;
        distance -= chunk;
    }
}

int64_t KStream::GetPosition() { KRaiseNotImplemented("get stream position"); }

void KStream::Flush() { KRaiseNotImplemented("flush stream"); }

bool KStream::IsEndOfStream() { KRaiseNotImplemented("end of stream test"); }

void KStream::Truncate() { KRaiseNotImplemented("truncate stream"); }

int64_t KStream::GetSize() { KRaiseNotImplemented("stream size detection"); }

bool KStream::IsOpen() { return true; }

void KStream::CopyTo(KStream& target)
{
    uint8_t chunk[CopyChunk];
    for (;;)
    {
        int32_t got = Read(chunk, CopyChunk);
        if (got > 0)
            target.Write(chunk, got);
        // 10000 bytes arrive as 4096, 4096 and 1808, and the last count ends the loop. Exactly
        // 4096 bytes take a second read, which gives 0.
        if (got < CopyChunk)
            return;
    }
}

KString KStream::ReadHex(bool fromStart)
{
    if (fromStart)
        Seek(0, FromStart);
    KString result;
    uint8_t chunk[HexChunk];
    char16_t text[HexChunk * 2];
    for (;;)
    {
        int32_t got = Read(chunk, HexChunk);
        for (int32_t i = 0; i < got; ++i)
        {
            // Byte 0x3F becomes "3" and "F"; text holds two characters for each byte of the chunk.
            text[2 * i] = static_cast<char16_t>(HexDigits[chunk[i] >> 4]);
            text[2 * i + 1] = static_cast<char16_t>(HexDigits[chunk[i] & 15]);
        }
        if (got > 0)
            result.Append(text, got * 2);
        if (got < HexChunk)
            return result;
    }
}

void KStream::WriteHex(const KString& text)
{
    uint8_t chunk[HexChunk];
    int32_t pending = 0;
    const int pairs = text.Length() / 2;
    for (int i = 0; i < pairs; ++i)
    {
        int high = 0;
        int low = 0;
        // DigitValue raises on a character that is no digit. For "41G2" the byte 0x41 is still
        // written before the exception goes on to the caller.
        try
        {
            high = KChar::DigitValue(text.CharAt(2 * i));
            low = KChar::DigitValue(text.CharAt(2 * i + 1));
        }
        catch (...)
        {
            // The bytes before the bad pair are written, as a byte-by-byte writer would have.
            if (pending > 0)
                Write(chunk, pending);
            throw;
        }
        // "3F" gives 3 << 4 | 15 = 63. A full chunk is written at once, so pending stays below
        // HexChunk at the top of each turn.
        chunk[pending++] = static_cast<uint8_t>((high << 4) | low);
        if (pending == HexChunk)
        {
            Write(chunk, pending);
            pending = 0;
        }
    }
    if (pending > 0)
        Write(chunk, pending);
}

KString KStream::ReadText(bool fromStart)
{
    if (fromStart)
        Seek(0, FromStart);
    KString result;
    uint8_t chunk[TextChunk];
    char16_t text[TextChunk];
    for (;;)
    {
        int32_t got = Read(chunk, TextChunk);
        for (int32_t i = 0; i < got; ++i)
        {
            // Zero bytes become line feeds, which the RemoveControlChars call below keeps, so
            // zero-terminated pieces end up on lines of their own.
            uint8_t byte = chunk[i] == 0 ? uint8_t(10) : chunk[i];
            // The cast through int8_t extends the sign: byte 0x41 stays 0x0041, but 0xE9 becomes
            // 0xFFE9, not 0x00E9.
            text[i] = static_cast<char16_t>(static_cast<int16_t>(static_cast<int8_t>(byte)));
        }
        if (got > 0)
            result.Append(text, got);
        if (got < TextChunk)
            break;
    }
    result.RemoveControlChars();
    return result;
}

void KStream::RaiseReadError() { KRaise("Could not read required data from stream.", KException::StreamData); }

int64_t KStream::BytesLeft(KStream& stream)
{
    try
    {
        const int64_t size = stream.GetSize();
        const int64_t position = stream.GetPosition();
        // A size of -1 or a position past the end also answers -1, so callers never get a wrong
        // negative count.
        return size >= position && position >= 0 ? size - position : -1;
    }
    catch (const KException&)
    {
        return -1;
    }
}

void KStream::RaiseInvalidContents(const char* detail)
{
    // The two parts are translated separately and then joined, so the joined text must be raised
    // without another translation.
    KString message = KTranslate("Invalid file contents. ");
    message.Append(KTranslate(detail));
    KRaiseUntranslated(message, KException::StreamData);
}

// Unlike the chunked loops, this accepts short reads: 100 bytes may arrive as 60 and then 40. Only
// a read that gives nothing raises, and by then the buffer may be partly filled.
void KStream::ReadExactly(void* buffer, int32_t count)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (count > 0)
    {
        int32_t got = Read(bytes, count);
        if (got <= 0)
            RaiseReadError();
        bytes += got;
        count -= got;
    }
}

bool KStream::ReadTextLine(KStream& stream, KString& text)
{
    text.Clear();
    char piece[TextChunk];
    int32_t result = stream.ReadLine(piece, TextChunk);
    if (result == NoMoreData)
        return false;
    // A piece holds up to 255 characters and a zero, so a line of 300 arrives as 255 (cut) and 45
    // (complete).
    for (;;)
    {
        text.Append(piece);
        if (result != LineCut)
            return true;
        result = stream.ReadLine(piece, TextChunk);
        // The data ended right after a cut piece; text already holds that piece, so the line
        // counts as read.
        if (result == NoMoreData)
            return true;
    }
}

// ---------------------------------------------------------------- KDispatchStream

KDispatchStream::~KDispatchStream() = default;

// Checked on every use, because SetTarget can set the target to null at any time.
KStream& KDispatchStream::Target() const
{
    if (target == nullptr)
        KRaise("Stream has no target stream.", KException::StreamState);
    return *target;
}

// ---------------------------------------------------------------- KStreamDecoderInput

KStreamDecoderInput::KStreamDecoderInput(KStream& source) : stream(&source)
{
    // Measured once, so growth of the stream later on does not show in length. A stream without a
    // size keeps -1 and can still be decoded.
    try
    {
        length = stream->GetSize();
    }
    catch (const KException&)
    {
        length = -1;
    }
}

int32_t KStreamDecoderInput::RawRead(void* buffer, int32_t count) noexcept
{
    // Catches everything, not only KException: any exception leaving a noexcept function ends the
    // program.
    try
    {
        return stream->Read(buffer, count);
    }
    catch (...)
    {
        return -1;
    }
}

// Needs a stream whose Seek can go backwards. The base Seek refuses that, and its exception
// becomes -1 here.
int32_t KStreamDecoderInput::RawPeek(void* buffer, int32_t count) noexcept
{
    try
    {
        const int32_t got = stream->Read(buffer, count);
        if (got > 0)
            stream->Seek(-static_cast<int64_t>(got), KStream::FromCurrent);
        return got;
    }
    catch (...)
    {
        return -1;
    }
}

int64_t KStreamDecoderInput::RawSeek(int64_t position) noexcept
{
    try
    {
        stream->Seek(position, KStream::FromStart);
        // The position is asked for again because a seek may stop early at the end of the data
        // without raising.
        return stream->GetPosition();
    }
    catch (...)
    {
        return -1;
    }
}
