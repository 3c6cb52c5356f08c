// KTextReader: reads lines of text from a stream through a codec.
#pragma once

#include <cstdint>

#include "core/KEncoding.h"
#include "core/KString.h"
#include "io/KStream.h"

class KTextReader
{
public:
    enum : int32_t
    {
        DefaultBufferSize = 4096
    };

    // The codec is KEncoding::FindCodec(encoding) (raises "No codec found for
    // encoding {0}."); its header is read and checked at once (the UTF-16
    // codec requires its byte-order mark). Bytes read ahead into the buffer
    // are not given back to the stream.
    KTextReader(KStream& stream, const KString& encoding, int32_t bufferSize = DefaultBufferSize);
    ~KTextReader();
    KTextReader(const KTextReader&) = delete;
    KTextReader& operator=(const KTextReader&) = delete;

    // The next line without its end (10; a 13 is dropped). False when the
    // data ended before any character.
    bool ReadLine(KString& line);

    KStream& GetStream() const { return *stream; }
    const KEncoding::Codec& GetCodec() const { return *codec; }
    KEncoding::ByteSource& GetSource() { return source; }

private:
    KStream* stream;
    KEncoding::ByteSource source;
    const KEncoding::Codec* codec;
};
