/*
 * Encodes text through a codec into a byte sink that collects it for the stream; Flush or the
 * destructor passes on what is still pending.
 */
#include "io/KTextWriter.h"

#include "core/KException.h"

KTextWriter::KTextWriter(KStream& target, const KString& encoding)
    : stream(&target), codec(&KEncoding::FindCodec(encoding))
{
    sink.Attach(stream, BufferSize);
    // Goes straight to the stream while the sink is still empty, so the header precedes all text.
    codec->WriteHeader(*stream);
}

KTextWriter::~KTextWriter()
{
    // An exception that left a destructor could end the program.
    try
    {
        sink.Flush();
    }
    catch (...)
    {
        // Nothing can be reported from here; callers that care call Flush.
    }
}

void KTextWriter::Write(const KString& text)
{
    if (sink.stream == nullptr)
        sink.Attach(stream, BufferSize);
    codec->EncodeTo(sink, text);
}

void KTextWriter::WriteLine(const KString& text)
{
    if (sink.stream == nullptr)
        sink.Attach(stream, BufferSize);
    codec->WriteLine(sink, text);
}

void KTextWriter::Flush()
{
    if (sink.stream != nullptr)
        sink.Flush();
}
