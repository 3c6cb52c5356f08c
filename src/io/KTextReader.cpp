/*
 * Reads text lines by letting a codec, chosen once at construction, decode a buffered byte source.
 */
#include "io/KTextReader.h"

KTextReader::KTextReader(KStream& source_, const KString& encoding, int32_t bufferSize)
    : stream(&source_), codec(&KEncoding::FindCodec(encoding))
{
    // Reads from the stream directly, so it must run before the source starts buffering.
    codec->ReadHeader(*stream);
    source.Attach(stream, bufferSize < 1 ? DefaultBufferSize : bufferSize);
}

KTextReader::~KTextReader() = default;

bool KTextReader::ReadLine(KString& line) { return codec->DecodeLine(source, line); }
