/*
 * Builds a pack in memory by appending each block to one data stream and recording its place in an
 * XML table. The offsets in the table are positions in that stream, so data already added must not
 * move. Saving writes table and data out through one shared layout function, while Build hands
 * copies straight to a pack without serialising.
 */
#include "io/KResourcePackWriter.h"

#include "core/KException.h"
#include "io/KResourcePack.h"
#include "io/KStdFileStream.h"
#include "io/KStream.h"
#include "io/KZLibStream.h"

namespace
{
// Writes the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void PutWord(uint8_t* target, uint32_t value)
{
    target[0] = static_cast<uint8_t>(value);
    target[1] = static_cast<uint8_t>(value >> 8);
    target[2] = static_cast<uint8_t>(value >> 16);
    target[3] = static_cast<uint8_t>(value >> 24);
}

KByteBufferRef Deflate(const void* bytes, int32_t size)
{
    KMemoryStream target;
    KZLibStream deflater(&target, true, 100);
    // Empty input skips the write but is still finished as a stream.
    if (size > 0)
        deflater.Write(bytes, size);
    deflater.Finish();
    deflater.End();
    target.Compact();
    return target.GetBuffer();
}
}  // namespace

KResourcePackWriter::KResourcePackWriter() : table(KResourcePack::TableRootName)
{
    list = table.AddSubItem("resources");
}

int32_t KResourcePackWriter::GetResourceCount() const
{
    int32_t count = 0;
    KXMLItem::PrefixIterator items(list, "resource");
    while (items.Next() != nullptr)
        ++count;
    return count;
}

// A repeated id is not refused; lookup in the finished pack then finds the first.
KXMLItem* KResourcePackWriter::Add(const KString& id, const void* bytes, int32_t size, bool compressed)
{
    if (size < 0 || (size > 0 && bytes == nullptr))
        KRaise("Invalid argument.", KException::BadArgument);
    // Declared outside the branch because stored points into it until the write below.
    KByteBufferRef packed;
    const void* stored = bytes;
    int32_t storedSize = size;
    if (compressed)
    {
        packed = Deflate(bytes, size);
        stored = packed.Data();
        storedSize = packed.Size();
    }
    // The new block starts where the data now ends: after a first block of 10 bytes, the second
    // gets offset 10.
    const int32_t offset = data.Size();
    // Summed in 64 bits, since offset 2,147,483,000 plus 1,000 would overflow int32_t. Raised
    // before data or table change.
    if (int64_t(offset) + storedSize > 0x7FFFFFFF)
        KRaiseDamagedResourcePack("data block too large");
    data.Seek(0, KStream::FromEnd);
    if (storedSize > 0)
        data.Write(stored, storedSize);

    KXMLItem* item = list->AddSubItem("resource");
    item->SetAttribute("id", id);
    item->SetAttributeInt("compressed", compressed ? 1 : 0);
    item->SetAttributeInt("offset", offset);
    // The size is that of the stored bytes, after any compression, because the reader uses it to
    // bound the entry's stream.
    item->SetAttributeInt("size", storedSize);
    return item;
}

KXMLItem* KResourcePackWriter::AddFile(const KString& id, const KString& path, bool compressed)
{
    KStdFileStream file(path, KStdFileStream::FlagRead);
    KMemoryStream content;
    file.CopyTo(content);
    return Add(id, content.GetData(), content.Size(), compressed);
}

// The table is compressed into memory first because its length stands in the header ahead of it.
// data may be null when dataSize is zero.
void KResourcePackWriter::WritePack(KStream& stream, const KXMLItem& table, const void* data, int32_t dataSize)
{
    KMemoryStream compressedTable;
    table.SaveCompressed(compressedTable, "utf-8");
    uint8_t header[12];
    PutWord(header, KResourcePack::HeaderWord);
    PutWord(header + 4, static_cast<uint32_t>(compressedTable.Size()));
    PutWord(header + 8, static_cast<uint32_t>(dataSize));
    stream.Write(header, sizeof header);
    if (compressedTable.Size() > 0)
        stream.Write(compressedTable.GetData(), compressedTable.Size());
    if (dataSize > 0)
        stream.Write(data, dataSize);
}

void KResourcePackWriter::Save(KStream& stream) const { WritePack(stream, table, data.GetData(), data.Size()); }

KByteBufferRef KResourcePackWriter::SaveToBuffer() const
{
    KMemoryStream target;
    Save(target);
    target.Compact();
    return target.GetBuffer();
}

void KResourcePackWriter::Build(KResourcePack& pack) const
{
    // Copied so that later additions to this writer do not touch the pack's block.
    pack.Assign(table, KByteBufferRef::Copy(data.GetData(), data.Size()));
}

// ---------------------------------------------------------------- KResourcePack::Save

void KResourcePack::Save(KStream& stream) const { KResourcePackWriter::WritePack(stream, table, data, dataSize); }
