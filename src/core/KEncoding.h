// KEncoding: converts between KString's 16-bit text and bytes. A codec turns a
// whole byte block into text and back, reads one line at a time from a
// buffered byte source, and writes text into a buffered byte sink. Codecs are
// static objects found by name (FindCodec) and shared by every thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/KLock.h"
#include "core/KMemory.h"
#include "core/KString.h"

class KEncoding
{
public:
    class Codec;
    class TableCodec;

    // The two services of a byte stream that sources, sinks and headers use.
    // The stream layer's streams provide them; tests use small fakes.
    class ByteStream
    {
    public:
        virtual ~ByteStream();
        // Up to count bytes into buffer; the number read, 0 at the end of the data.
        virtual int32_t Read(void* buffer, int32_t count) = 0;
        // All count bytes, or raises.
        virtual void Write(const void* bytes, int32_t count) = 0;
    };

    // The reader's buffer over a stream. Belongs to one reader; not shared.
    class ByteSource
    {
    public:
        ByteSource() = default;
        ByteSource(ByteStream* stream, int32_t bufferSize) { Attach(stream, bufferSize); }
        ~ByteSource();
        ByteSource(const ByteSource&) = delete;
        ByteSource& operator=(const ByteSource&) = delete;

        // Takes a stream and a fresh empty buffer of bufferSize bytes (at least 1).
        void Attach(ByteStream* stream, int32_t bufferSize);
        // Frees the buffer and forgets the stream.
        void Detach();

        // Makes at least `needed` unread bytes available (needed is capped at
        // the buffer size): unread bytes move to the front, the rest is filled
        // from the stream. Raises "No more data in source stream." (code 256)
        // when a read delivers nothing.
        void Refill(int32_t needed);
        [[noreturn]] static void NoMoreData();

        // The next byte; false at the end of the data (never raises for that).
        bool NextByte(uint8_t& byte)
        {
            if (position >= end && !TryRefill(1))
                return false;
            byte = buffer[position++];
            return true;
        }
        int32_t Available() const { return end - position; }

        ByteStream* stream = nullptr;
        uint8_t* buffer = nullptr;
        int32_t bufferSize = 0;
        int32_t end = 0;       // number of valid bytes in the buffer
        int32_t position = 0;  // next byte to read

    private:
        bool TryRefill(int32_t needed);
    };

    // The writer's buffer over a stream. Belongs to one writer; not shared.
    class ByteSink
    {
    public:
        ByteSink() = default;
        ByteSink(ByteStream* stream, int32_t capacity) { Attach(stream, capacity); }
        ~ByteSink();  // frees the buffer; pending bytes are not written (call Flush)
        ByteSink(const ByteSink&) = delete;
        ByteSink& operator=(const ByteSink&) = delete;

        // Takes a stream and a fresh buffer of capacity bytes (at least 1);
        // pending bytes of an earlier stream are dropped.
        void Attach(ByteStream* stream, int32_t capacity);
        // Writes the pending bytes, sets the count to 0 and detaches from the stream.
        void Flush();
        // Appends bytes that belong to one character: when they do not fit in
        // what is left of the buffer, the buffer is written out first.
        void Put(const uint8_t* bytes, int32_t count);
        void Put(uint8_t byte) { Put(&byte, 1); }

        ByteStream* stream = nullptr;
        uint8_t* buffer = nullptr;
        int32_t capacity = 0;
        int32_t pending = 0;

    private:
        void WritePending();
        void FreeBuffer();
    };

    // The record behind a table codec: its names (first = the codec's name,
    // then aliases, the rest null) and the characters of the bytes 0x80..0xFF
    // (0xFFFD for a byte without a character). Bytes below 0x80 are ASCII.
    struct CodePageData
    {
        const char* names[7];
        char16_t values[128];
    };
    static constexpr int CodePageCount = 27;
    static const CodePageData CodePages[CodePageCount];  // generated (KCodePages.cpp)

    // Abstract codec; no state of its own.
    class Codec
    {
    public:
        virtual ~Codec();
        // "ascii", "utf8", "utf16" or the code page's first name.
        virtual KString Name() const = 0;
        // The text of a whole byte block.
        virtual KString Decode(const uint8_t* bytes, int32_t count) const = 0;
        KString Decode(const KByteBufferRef& block) const { return Decode(block.Data(), block.Size()); }
        // A new owned buffer with the encoded text, then one zero byte (UTF-16:
        // one zero unit) when terminator is set.
        virtual KByteBufferRef Encode(const KString& text, bool terminator) const = 0;
        // Reads and checks a byte-order mark from the stream; nothing for codecs without one.
        virtual void ReadHeader(ByteStream& stream) const;
        // Writes the byte-order mark; nothing for codecs without one.
        virtual void WriteHeader(ByteStream& stream) const;
        // One line: ends at a character 0 or 10 (not part of the line); 13 is
        // dropped. False only when the data ended before any character.
        virtual bool DecodeLine(ByteSource& source, KString& line) const = 0;
        // Appends the encoded text to the sink.
        virtual void EncodeTo(ByteSink& sink, const KString& text) const = 0;
        // The text and one line feed, through EncodeTo.
        void WriteLine(ByteSink& sink, const KString& text) const;
    };

    class ASCIICodec final : public Codec
    {
    public:
        constexpr ASCIICodec() = default;
        KString Name() const override;
        KString Decode(const uint8_t* bytes, int32_t count) const override;
        using Codec::Decode;
        KByteBufferRef Encode(const KString& text, bool terminator) const override;
        bool DecodeLine(ByteSource& source, KString& line) const override;
        void EncodeTo(ByteSink& sink, const KString& text) const override;
    };

    class UTF8Codec final : public Codec
    {
    public:
        constexpr UTF8Codec() = default;
        KString Name() const override;
        KString Decode(const uint8_t* bytes, int32_t count) const override;
        using Codec::Decode;
        KByteBufferRef Encode(const KString& text, bool terminator) const override;
        bool DecodeLine(ByteSource& source, KString& line) const override;
        void EncodeTo(ByteSink& sink, const KString& text) const override;
    };

    class UTF16Codec final : public Codec
    {
    public:
        constexpr UTF16Codec() = default;
        KString Name() const override;
        KString Decode(const uint8_t* bytes, int32_t count) const override;
        using Codec::Decode;
        KByteBufferRef Encode(const KString& text, bool terminator) const override;
        void ReadHeader(ByteStream& stream) const override;
        void WriteHeader(ByteStream& stream) const override;
        bool DecodeLine(ByteSource& source, KString& line) const override;
        void EncodeTo(ByteSink& sink, const KString& text) const override;
    };

    class TableCodec final : public Codec
    {
    public:
        constexpr explicit TableCodec(const CodePageData* page) : page_(page) {}
        KString Name() const override;
        KString Decode(const uint8_t* bytes, int32_t count) const override;
        using Codec::Decode;
        KByteBufferRef Encode(const KString& text, bool terminator) const override;
        bool DecodeLine(ByteSource& source, KString& line) const override;
        void EncodeTo(ByteSink& sink, const KString& text) const override;

        const CodePageData& Page() const { return *page_; }
        // [any thread] The byte of a character (0x80..0xFF) from the reverse index, or -1. The
        // first use builds the index under its lock.
        int ByteOf(char16_t character) const;
        // [any thread] Pairs in the reverse index: 0 until it is built, then 128.
        int IndexSize() const;
        // [host set-up] Drops the reverse index (module shut-down); the next use rebuilds it.
        void ClearIndex();

    private:
        struct Pair
        {
            char16_t code;
            uint8_t byte;
        };
        void EnsureIndex() const;
        bool EncodeChar(char16_t c, uint8_t& byte) const;

        const CodePageData* page_;
        // 32 buckets (code AND 31), each sorted by code, stored one after the other.
        mutable Pair pairs_[128] = {};
        mutable uint8_t bucketStart_[33] = {};
        mutable int indexSize_ = 0;
        mutable std::atomic<bool> built_{false};
        mutable KLock buildLock_;
    };

    // The one instance of each codec.
    static const Codec& ASCII();
    static const Codec& UTF8();
    static const Codec& UTF16();
    static const TableCodec& CodePage(int index);  // 0..CodePageCount-1

    // [any thread] The codec of a name, compared without regard to case: "" gives ASCII;
    // "utf8"/"utf-8" UTF-8; "utf16"/"utf-16" UTF-16; any name or alias of a
    // code page its table codec. Any other name raises KException
    // "No codec found for encoding {0}." (code 0).
    static const Codec& FindCodec(const KString& name);

    // [host set-up] Clears the name index of FindCodec and every reverse index (module
    // shut-down). Later calls build them again.
    static void ClearIndexes();
};
