/*
 * Turns a packed byte block into named, readable entries. A loader clears the old state, reads the
 * header, parses the table, sets the data pointer and size, and then builds the index, which
 * depends on all of these. Entries hold pointers into the table and the data block rather than
 * copies, so both must outlive them. Lookups hand out entries that the pack still owns, and
 * reading one moves the stream position shared by its readers.
 */
#include "io/KResourcePack.h"

#include <algorithm>
#include <memory>

#include "core/KException.h"
#include "core/KFormatter.h"
#include "core/KStringUtils.h"
#include "io/KStdFileStream.h"
#include "io/KStream.h"
#include "io/KXMLDocument.h"

namespace
{
// The template is translated before the name goes in, so the lookup sees the constant text with
// its {0}; the finished text is therefore raised untranslated.
[[noreturn]] void RaiseWithName(const char* message, const KString& name, int32_t code = KException::General)
{
    KRaiseUntranslated(KFormatterRef(KTranslate(message)).Arg(name).GetText(), code);
}

// Assembled unsigned so that a set top bit is not shifted into a sign. Bytes 10 02 00 00 (hex)
// give 528; FF FF FF FF gives -1, which ReadHeader refuses as a length.
int32_t LittleEndianWord(const uint8_t* bytes)
{
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                                (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
}

// Exactly size bytes from the stream into a fresh owned buffer. The buffer
// grows with what actually arrives, so a header that promises more than the
// stream holds fails at the end of the data, not by allocating the promise.
KByteBufferRef ReadBlock(KStream& source, int32_t size)
{
    constexpr int32_t FirstChunk = 1 << 20;
    // A size of zero skips the loop, so nothing is read from the stream.
    KByteBufferRef block = KByteBufferRef::Allocate(std::min(size, FirstChunk));
    int32_t got = 0;
    while (got < size)
    {
        // Doubles only when the buffer is full, capped at size: for 2,500,000 bytes it goes
        // 1,048,576, 2,097,152, 2,500,000. The product is 64-bit because doubling past 1 GiB would
        // overflow int32_t.
        if (got == block.Size())
            block.Resize(static_cast<int32_t>(std::min<int64_t>(size, int64_t(got) * 2)));
        const int32_t n = source.Read(block.Data() + got, block.Size() - got);
        if (n <= 0)
            KStream::RaiseReadError();
        got += n;
    }
    return block;
}
}  // namespace

// Both the frame and the inserted phrase are translated, each on its own, so what must be a
// translatable constant text.
void KRaiseDamagedResourcePack(const char* what)
{
    KRaiseUntranslated(KFormatterRef(KTranslate("Resource pack is damaged: {0}.")).Arg(KTranslate(what)).GetText(),
                       KException::StreamData);
}

// ---------------------------------------------------------------- KResource

// The stored bytes are let go before the zlib stream that may still read from them.
KResource::~KResource() { memoryStream.Clear(); }

KMemoryStream& KResource::GetMemoryStream()
{
    if (IsCompressed())
        KRaise("Attempt to attach compressed resource using memory-stream.");
    memoryStream.Seek(0, KStream::FromStart);
    return memoryStream;
}

// Calling this again restarts the shared stream, so a reader still part-way through loses its
// place.
KStream& KResource::OpenStream(int32_t quality)
{
    // The inflater takes its input from the memory stream's current position, so the rewind must
    // come before it starts.
    memoryStream.Seek(0, KStream::FromStart);
    if (!IsCompressed())
        return memoryStream;
    zlibStream.Init(&memoryStream, false, quality);
    zlibStream.SetOutputLimit(KXMLItem::MaxInflatedSize);
    return zlibStream;
}

// Collects chunks until a read gives zero or less. It goes through OpenStream, so it disturbs any
// other reader of this entry.
KByteBufferRef KResource::ReadAll()
{
    KStream& source = OpenStream();
    KMemoryStream target;
    uint8_t chunk[KStream::CopyChunk];
    for (;;)
    {
        const int32_t n = source.Read(chunk, sizeof chunk);
        if (n <= 0)
            break;
        target.Write(chunk, n);
    }
    if (IsCompressed())
        zlibStream.End();
    target.Compact();
    return target.GetBuffer();
}

// ---------------------------------------------------------------- KResourcePack

KResourcePack::~KResourcePack() { Clear(); }

// Entries go first because they point into the table and the data; the owned buffer goes last,
// after nothing refers to it. A borrowed block is merely forgotten.
void KResourcePack::Clear() noexcept
{
    resources.Clear();
    table.Clear();
    data = nullptr;
    dataSize = 0;
    ownedData.Release();
}

void KResourcePack::ReadHeader(KStream& source, int32_t& tableSize, int32_t& blockSize)
{
    uint8_t header[12];
    source.ReadExactly(header, sizeof header);
    // The first word carries nothing for the reader.
    tableSize = LittleEndianWord(header + 4);
    blockSize = LittleEndianWord(header + 8);
    if (tableSize < 0)
        KRaiseDamagedResourcePack("negative table length");
    if (blockSize < 0)
        KRaiseDamagedResourcePack("negative data length");
}

void KResourcePack::ParseTable(const void* bytes, int32_t size) { KXMLDocument::LoadFromBuffer(table, bytes, size); }

// Works by moving the source's position over header and table, and keeps a pointer to what
// follows.
void KResourcePack::LoadFromMemory(KMemoryStream& source)
{
    Clear();
    int32_t tableSize = 0;
    int32_t blockSize = 0;
    ReadHeader(source, tableSize, blockSize);

    // Compared with what is left rather than added to the position, so a huge length cannot
    // overflow. A 100-byte source read from 0 has 88 bytes after the header; a table of 60 leaves
    // at most 28 for the data.
    if (tableSize > source.Size() - source.Position())
        KStream::RaiseReadError();
    ParseTable(source.GetCurrentData(), tableSize);
    source.Seek(tableSize, KStream::FromCurrent);

    if (blockSize > source.Size() - source.Position())
        KStream::RaiseReadError();
    data = blockSize > 0 ? source.GetCurrentData() : nullptr;
    dataSize = blockSize;
    BuildIndex();
}

void KResourcePack::LoadFromMemory(const void* bytes, int32_t size)
{
    // This stream may be local because the entries refer to the caller's bytes, not to the stream.
    KMemoryStream source;
    source.Attach(bytes, size);
    LoadFromMemory(source);
}

void KResourcePack::Load(KStream& source)
{
    Clear();
    int32_t tableSize = 0;
    int32_t blockSize = 0;
    ReadHeader(source, tableSize, blockSize);

    {
        // The inner scope releases the raw table bytes before the data block is read, so the two
        // buffers are not held together.
        KByteBufferRef tableBytes = ReadBlock(source, tableSize);
        ParseTable(tableBytes.Data(), tableSize);
    }
    ownedData = ReadBlock(source, blockSize);
    data = ownedData.Data();
    dataSize = blockSize;
    BuildIndex();
}

void KResourcePack::LoadFile(const KString& path)
{
    KStdFileStream file(path, KStdFileStream::FlagRead);
    Load(file);
}

// Neither argument may be this pack's own table or buffer, since Clear empties those before the
// arguments are used.
void KResourcePack::Assign(const KXMLItem& newTable, const KByteBufferRef& newData)
{
    Clear();
    table.Assign(newTable);
    ownedData = newData.IsNull() ? KByteBufferRef::Create() : newData;
    data = ownedData.Data();
    dataSize = ownedData.Size();
    BuildIndex();
}

// Appends to the list without emptying it, so it must run on a cleared list; a second run would
// enter each resource twice.
void KResourcePack::BuildIndex()
{
    KXMLItem* list = table.ObtainSubItem("resources");
    KXMLItem::PrefixIterator items(list, "resource");
    while (KXMLItem* item = items.Next())
    {
        auto entry = std::make_unique<KResource>();
        entry->element = item;
        entry->name = item->GetRequiredAttribute("id");
        entry->compressed = item->GetAttributeInt64OrDefault("compressed", 0) != 0 ? 1 : 0;
        const int64_t size = item->GetRequiredAttributeInt64("size");
        const int64_t offset = item->GetRequiredAttributeInt64("offset");
        // Testing offset first keeps the subtraction from going negative, and no sum is formed
        // that could overflow. With 100 data bytes, offset 90 and size 20 is refused as 20 > 10,
        // while offset 100 with size 0 passes. The casts to int32_t below rely on this check.
        if (offset < 0 || offset > dataSize || size < 0 || size > dataSize - offset)
            RaiseWithName("Resource ({0}) does not lie inside the data block of its pack.", entry->name,
                          KException::StreamData);
        entry->storedSize = static_cast<int32_t>(size);
        entry->memoryStream.Attach(size > 0 ? data + offset : nullptr, static_cast<int32_t>(size));
        resources.Add(entry.release());
    }
}

// Scans in table order, so with duplicate names the later ones are reached only by index. The
// rewind also affects anyone already reading that entry.
KResource* KResourcePack::FindResource(const KString& name)
{
    for (KResource* entry : resources)
    {
        if (KStringUtils::CompareNoCase(entry->name, name) == 0)
        {
            entry->memoryStream.Seek(0, KStream::FromStart);
            return entry;
        }
    }
    return nullptr;
}

// Leaves stream positions alone, unlike FindResource, so it can be asked while an entry is being
// read.
bool KResourcePack::HasResource(const KString& name) const
{
    for (const KResource* entry : resources)
        if (KStringUtils::CompareNoCase(entry->name, name) == 0)
            return true;
    return false;
}

KResource* KResourcePack::GetResource(const KString& name)
{
    KResource* entry = FindResource(name);
    if (entry == nullptr)
        RaiseWithName("Cannot find requested resource ({0}).", name);
    return entry;
}
