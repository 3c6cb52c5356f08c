// KTextWriter: writes text to a stream through a codec, buffered in 1024 bytes.
#pragma once

#include <cstdint>

#include "core/KEncoding.h"
#include "core/KString.h"
#include "io/KStream.h"

class KTextWriter
{
public:
    enum : int32_t
    {
        BufferSize = 1024
    };

    // The codec is KEncoding::FindCodec(encoding) (raises "No codec found for
    // encoding {0}."); its header (the UTF-16 byte-order mark) is written at once.
    KTextWriter(KStream& stream, const KString& encoding);
    // Writes the pending bytes. A failure here cannot be reported: call Flush
    // first wherever a lost write matters.
    ~KTextWriter();
    KTextWriter(const KTextWriter&) = delete;
    KTextWriter& operator=(const KTextWriter&) = delete;

    // The encoded text (no line end).
    void Write(const KString& text);
    // The encoded text and one line feed.
    void WriteLine(const KString& text);
    // Writes the pending bytes to the stream with one Write (raises as the stream does).
    void Flush();

    KStream& GetStream() const { return *stream; }
    const KEncoding::Codec& GetCodec() const { return *codec; }

private:
    KStream* stream;
    KEncoding::ByteSink sink;
    const KEncoding::Codec* codec;
};
