#include "io/KXMLDocument.h"

#include "core/KException.h"
#include "io/KMemoryStream.h"
#include "io/KStdFileStream.h"
#include "io/KStream.h"
#include "io/KTextWriter.h"
#include "io/KXMLWriter.h"
#include "io/KZLibStream.h"

namespace
{
// Passes reads through and keeps the first two bytes that came by, so a
// failed compressed attempt can tell whether the data was zlib at all.
class HeaderRecorder final : public KDispatchStream
{
public:
    explicit HeaderRecorder(KStream& target) : KDispatchStream(&target) {}

    int32_t Read(void* buffer, int32_t count) override
    {
        const int32_t got = Target().Read(buffer, count);
        const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
        for (int32_t i = 0; i < got && seen < 2; ++i)
            header[seen++] = bytes[i];
        return got;
    }
    bool IsEndOfStream() override { return Target().IsEndOfStream(); }
    void Flush() override { Target().Flush(); }

    bool LooksCompressed() const { return seen == 2 && KXMLDocument::IsZlibHeader(header[0], header[1]); }

private:
    uint8_t header[2] = {};
    int seen = 0;
};

KString Declaration(const KString& encoding)
{
    KString line("<?xml version=\"1.0\" encoding=\"");
    line.Append(encoding);
    line.Append("\"?>");
    return line;
}
}  // namespace

bool KXMLDocument::IsZlibHeader(uint8_t first, uint8_t second)
{
    // Method 8 (deflate), window at most 32 KiB, check bits making the pair a multiple of 31.
    return (first & 0x0F) == 8 && (first >> 4) <= 7 && ((first << 8) | second) % 31 == 0;
}

KByteBufferRef KXMLDocument::SaveToBuffer(const KXMLItem& item, bool compressed, const KString& encoding)
{
    KMemoryStream stream;
    if (compressed)
        item.SaveCompressed(stream, encoding);
    else
        item.Write(stream, true, encoding);
    stream.Compact();
    return stream.GetBuffer();
}

bool KXMLDocument::LoadFromBuffer(KXMLItem& item, const void* data, int32_t size)
{
    KMemoryStream stream;
    if (data != nullptr && size > 0)
        stream.Attach(data, size);
    const bool result = item.LoadFromStream(stream);
    stream.Clear();
    return result;
}

// ---------------------------------------------------------------- KXMLItem documents

void KXMLItem::Write(KStream& stream, bool compact, const KString& encoding) const
{
    KTextWriter writer(stream, encoding);
    writer.WriteLine(Declaration(encoding));
    KXMLWriter treeWriter(writer);
    if (compact)
        treeWriter.WriteCompact(*this, 0);
    else
        treeWriter.WriteIndented(*this, 0);
    writer.Flush();
}

void KXMLItem::SaveToFile(const KString& path, bool compact, const KString& encoding) const
{
    // A temporary file renamed over the old one: a failed save never destroys it.
    KSafeFileStream file(path);
    Write(file, compact, encoding);
    file.Commit();
}

void KXMLItem::SaveCompressed(KStream& stream, const KString& encoding) const
{
    KZLibStream deflater(&stream, true, 100);
    Write(deflater, true, encoding);
    deflater.Finish();
    deflater.End();
}

void KXMLItem::SaveCompressedFile(const KString& path, const KString& encoding) const
{
    KSafeFileStream file(path);
    SaveCompressed(file, encoding);
    file.Commit();
}

bool KXMLItem::LoadFromFile(const KString& path)
{
    KStdFileStream file(path, KStdFileStream::FlagRead);
    return Parse(file);
}

bool KXMLItem::LoadFromStream(KStream& stream, bool whole)
{
    const int64_t start = stream.GetPosition();
    HeaderRecorder recorder(stream);
    try
    {
        KZLibStream inflater(&recorder, false);
        inflater.SetOutputLimit(MaxInflatedSize);
        if (Parse(inflater, whole))
        {
            inflater.End();
            return true;
        }
        // Valid zlib data without a single tag: reading its bytes as text cannot help.
        if (recorder.LooksCompressed())
            return false;
    }
    catch (const KException&)
    {
        // Damaged compressed data is reported as such, not as the garbage
        // that its bytes would give when read as text.
        if (recorder.LooksCompressed())
            throw;
    }
    stream.Seek(start, KStream::FromStart);
    return Parse(stream, whole);
}
